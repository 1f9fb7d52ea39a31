#include "engine/experiment_manager.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

namespace lumenpyx {
namespace {

// The process-wide instance variable: no manager, a manager being built, or its address.
constexpr std::uintptr_t noManager = 0;
constexpr std::uintptr_t managerBeingBuilt = 1;
std::atomic<std::uintptr_t> instanceVariable{noManager};

ExperimentManager* AsManager(std::uintptr_t value) {
    return reinterpret_cast<ExperimentManager*>(value);
}

bool HoldsManager(std::uintptr_t value) {
    return value != noManager && value != managerBeingBuilt;
}

// Runs from the at-exit list: at process exit, or in the DLL when the module is unloaded.
void DestroyInstance() {
    const std::uintptr_t value = instanceVariable.load(std::memory_order_acquire);
    if (HoldsManager(value)) {
        delete AsManager(value);
    }
    instanceVariable.store(noManager, std::memory_order_release);
}

}  // namespace

ExperimentManager* ExperimentManager::Instance() {
    std::uintptr_t value = instanceVariable.load(std::memory_order_acquire);
    if (HoldsManager(value)) {
        return AsManager(value);
    }
    std::uintptr_t expected = noManager;
    if (!instanceVariable.compare_exchange_strong(
            expected, managerBeingBuilt, std::memory_order_acq_rel, std::memory_order_acquire)) {
        // Another thread builds the manager, or has built it: wait for its result, which is
        // null when it could not allocate one.
        while ((value = instanceVariable.load(std::memory_order_acquire)) == managerBeingBuilt) {
            std::this_thread::yield();
        }
        return AsManager(value);
    }
    ExperimentManager* manager = nullptr;
    try {
        manager = new (std::nothrow) ExperimentManager;
    } catch (...) {
        // The constructor failed (the mutex's resource error): the exception goes on, but the
        // variable must not stay "being built", or every later caller would wait forever.
        instanceVariable.store(noManager, std::memory_order_release);
        throw;
    }
    instanceVariable.store(reinterpret_cast<std::uintptr_t>(manager), std::memory_order_release);
    if (manager != nullptr) {
        std::atexit(DestroyInstance);
    }
    return manager;
}

}  // namespace lumenpyx
