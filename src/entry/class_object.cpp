/*
 * Hands a host a new tester object behind its interface pointer, and turns an exception on the way
 * into an error code, since none may cross the exported C function.
 */
#include <new>

#include "entry/class_object.h"
#include "entry/tester_object.h"

namespace lumenpyx {

int32_t GetClassObject(const LumenpyxGuid* classId, const LumenpyxGuid* interfaceId, void** out) {
    // This check comes before out is looked at, so a call with both wrong gets LUMENPYX_E_FAIL.
    if (classId == nullptr || !SameGuid(*classId, LUMENPYX_CLSID_NULL)) {
        return LUMENPYX_E_FAIL;
    }
    if (out == nullptr) {
        return LUMENPYX_E_INVALIDARG;
    }
    if (interfaceId == nullptr || !SameGuid(*interfaceId, IID_IJABTester)) {
        *out = nullptr;
        return LUMENPYX_E_NOINTERFACE;
    }
    auto* tester = new (std::nothrow) JDllComObject<JABTesterImpl>();
    if (tester == nullptr) {
        return LUMENPYX_E_OUTOFMEMORY;
    }
    // The count starts at 0, so this makes it 1: the caller's own reference, whose Release deletes
    // the object.
    tester->AddRef();
    *out = static_cast<IJABTester*>(tester);
    return LUMENPYX_S_OK;
}

}  // namespace lumenpyx

extern "C" LUMENPYX_EXPORT int32_t LUMENPYX_STDCALL
DllGetClassObject(const LumenpyxGuid* classId, const LumenpyxGuid* interfaceId, void** out) {
    try {
        return lumenpyx::GetClassObject(classId, interfaceId, out);
    } catch (...) {
        return LUMENPYX_E_OUTOFMEMORY;
    }
}
