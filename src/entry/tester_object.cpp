/*
 * Forwards a host's calls to the process-wide engine and keeps the object alive by its reference
 * count. A missing engine or an exception becomes an ordinary answer, 1 from Initialize and 0 from
 * QueryStrategy, so a host cannot tell it from a plain result.
 */
#include "entry/tester_object.h"

#include <cstring>

#include "engine/experiment_manager.h"

namespace lumenpyx {

bool SameGuid(const LumenpyxGuid& left, const LumenpyxGuid& right) {
    return std::memcmp(&left, &right, sizeof(LumenpyxGuid)) == 0;
}

int32_t JABTesterImpl::Initialize(const LumenpyxChar* dataDirectory) try {
    ExperimentManager* manager = ExperimentManager::Instance();
    if (manager == nullptr) {
        return 1;
    }
    return manager->Start(reinterpret_cast<const char16_t*>(dataDirectory));
} catch (...) {
    return 1;
}

int32_t JABTesterImpl::Uninitialize() try {
    ExperimentManager::Instance();
    return 1;
} catch (...) {
    return 1;
}

int32_t JABTesterImpl::QueryStrategy(const LumenpyxChar* layerId) try {
    ExperimentManager* manager = ExperimentManager::Instance();
    if (manager == nullptr) {
        return 0;
    }
    return manager->QueryStrategy(reinterpret_cast<const char16_t*>(layerId));
} catch (...) {
    return 0;
}

template <typename Implementation>
int32_t JComObject<Implementation>::QueryInterface(const LumenpyxGuid* iid, void** out) {
    if (out == nullptr) {
        return LUMENPYX_E_INVALIDARG;
    }
    if (iid != nullptr &&
        (SameGuid(*iid, IID_IJABTester) || SameGuid(*iid, LUMENPYX_IID_IUnknown))) {
        *out = static_cast<IJABTester*>(this);
        // The pointer handed out carries its own reference, which the caller must give back with
        // Release.
        AddRef();
        return LUMENPYX_S_OK;
    }
    *out = nullptr;
    return LUMENPYX_E_NOINTERFACE;
}

// Relaxed order is enough, as adding a reference publishes no other data. fetch_add returns the
// old count, hence the + 1.
template <typename Implementation>
uint32_t JComObject<Implementation>::AddRef() {
    return static_cast<uint32_t>(referenceCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

template <typename Implementation>
uint32_t JComObject<Implementation>::Release() {
    // The decision rests on the decrement's own result: a second read could see another
    // thread's change.
    const int32_t remaining = referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining != 0) {
        return static_cast<uint32_t>(remaining);
    }
    // The acquire-release decrement makes what other threads did before their own Release visible
    // here, ahead of the destruction.
    delete this;
    return 0;
}

// The template's bodies are in this source, so other sources link against this instantiation.
template class JComObject<JABTesterImpl>;

}  // namespace lumenpyx
