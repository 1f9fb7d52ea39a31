// The library's one export, DllGetClassObject: a new tester object on every call.
#pragma once

#include <cstdint>

#include "lumenpyx/tester.h"

// The shared library marks its export; everywhere else the declaration is plain.
#ifndef LUMENPYX_EXPORT
#define LUMENPYX_EXPORT
#endif

namespace lumenpyx {

// The checks and the creation, in their order: class id, out pointer, interface id, memory.
int32_t GetClassObject(const LumenpyxGuid* classId, const LumenpyxGuid* interfaceId, void** out);

}  // namespace lumenpyx

extern "C" LUMENPYX_EXPORT int32_t LUMENPYX_STDCALL
DllGetClassObject(const LumenpyxGuid* classId, const LumenpyxGuid* interfaceId, void** out);
