// The form of a component path that the operating system is handed.
#pragma once

#include <string>

namespace lumenpyx::platform::posix {

// UTF-8 with every "\" turned into "/".
std::string NativePath(const std::u16string& path);

}  // namespace lumenpyx::platform::posix
