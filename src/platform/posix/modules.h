// Shared libraries on POSIX, through the dynamic loader.
#pragma once

#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform::posix {

// A library of this file name (its soname) already in the process; no reference is kept.
ModuleHandle FindLoadedModule(const std::u16string& fileName);
// An absolute path loads exactly that file. A relative path is tried under the executable's
// folder and, when it is a bare name, through the loader's own search; the current directory
// is never tried on purpose.
ModuleHandle LoadModule(const std::u16string& path);
void* FindSymbol(ModuleHandle module, const char* name);

}  // namespace lumenpyx::platform::posix
