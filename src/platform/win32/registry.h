// The registry through the advapi32 functions; an open HKEY travels as the RegistryKey integer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform::win32 {

bool OpenRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                     RegistryKey& key);
bool CreateRegistryKey(RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
                       RegistryKey& key);
RegistryQueryStatus QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                       std::uint32_t capacityBytes, RegistryValue& value);
void CloseRegistryKey(RegistryKey key);

}  // namespace lumenpyx::platform::win32
