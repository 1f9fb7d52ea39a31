// The host process and its user: the executable's path and the roaming application-data folder.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx::platform::win32 {

std::uint32_t ExecutablePath(std::u16string& path);
bool RoamingAppDataFolder(std::u16string& folder);

// The directory of the process's executable without a final separator, however long its path;
// empty when the system does not tell it.
std::u16string ExecutableDirectory();

}  // namespace lumenpyx::platform::win32
