// The registry on POSIX: a .reg file at $LUMENPYX_REGISTRY, default
// ~/.config/lumenpyx/registry.reg, read afresh on every operation so that edits by other
// processes show at once. Creating a key adds its section to the file, which is replaced
// atomically. Access rights are accepted and not checked: a file has no per-key security.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform::posix {

bool OpenRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                     RegistryKey& key);
bool CreateRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                       RegistryKey& key);
RegistryQueryStatus QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                       std::uint32_t capacityBytes, RegistryValue& value);
void CloseRegistryKey(RegistryKey key);

}  // namespace lumenpyx::platform::posix
