// Where this reporter library was loaded from.
#pragma once

#include <string>

namespace rquill {

// The directory of the loaded rquill.dll in the file-name encoding of the C runtime's fopen,
// with a final separator; empty when the system cannot tell.
std::string LibraryDirectory();

}  // namespace rquill
