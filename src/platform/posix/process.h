// Facts of the running process on POSIX: its executable and the user's configuration folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumenpyx::platform::posix {

// The executable's path as the system names it (/proc/self/exe); empty when unreadable.
std::optional<std::string> NativeExecutablePath();
// The executable's path in a buffer of 260 UTF-16 units: see Platform::ExecutablePath.
std::uint32_t ExecutablePath(std::u16string& path);
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; no final "/".
bool RoamingAppDataFolder(std::u16string& folder);

}  // namespace lumenpyx::platform::posix
