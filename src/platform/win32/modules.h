// Loaded libraries: lookup, loading without the current directory, and exported symbols.
#pragma once

#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform::win32 {

ModuleHandle FindLoadedModule(const std::u16string& fileName);
ModuleHandle LoadModule(const std::u16string& path);
void* FindSymbol(ModuleHandle module, const char* name);

}  // namespace lumenpyx::platform::win32
