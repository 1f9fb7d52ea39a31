// The choice of the configuration file: the default one, or a newer one in an override
// directory published in the registry or in another product's settings file.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx {

// The configuration file to read: the override file when it was written later than the
// default file, else the default path. Reads the sources anew on every call.
std::u16string ChooseConfigFile(const std::u16string& defaultPath);

// The override directory, from the registry, else from the settings file (fallback when the
// settings file lacks the key). True when a source answered; out is meaningful only then.
bool ReadConfigPath(const std::u16string& name, const std::u16string& fallback,
                    std::u16string& out);

// The text value of that name under HKEY_CURRENT_USER "Software\vorpa\apps", which is created
// when missing. False for a missing, non-text, too long or malformed value, and when the key
// can be neither opened nor created.
bool ReadConfigPathFromRegistry(const std::u16string& name, std::u16string& out);

// The other product's settings file under the roaming application-data folder.
std::u16string SharedSettingsPath();

// The file's last-write time (UTC fields as a JTime); 0 for an empty path, a missing file, a
// directory or an unconvertible time.
std::int64_t LastWriteTime(const std::u16string& path);

}  // namespace lumenpyx
