/*
 * Picks the configuration path by comparing write times: an override file wins only when it is
 * newer than the default one. ChooseConfigFile gets the override directory from ReadConfigPath,
 * which asks the registry first and turns to the ini file only when the registry gives no usable
 * value. A missing candidate loses, because LastWriteTime gives it 0 and the comparison is strict.
 * Nothing is cached between calls, but a lookup can create the registry key.
 */
#include "locations/config_file_choice.h"

#include "locations/calendar_time.h"
#include "locations/data_locations.h"
#include "locations/ini_file.h"
#include "platform/platform.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

constexpr char16_t configPathName[] = u"configPath";
constexpr char16_t preferredOverrideFile[] = u"pyxconfigTid.json";
constexpr char16_t plainOverrideFile[] = u"pyxconfig.json";
constexpr char16_t appsKey[] = u"Software\\vorpa\\apps";
constexpr char16_t settingsFileUnderAppData[] = u"\\vorpa\\data\\wallpaper\\interactive.ini";

// 259 characters and the terminating NUL.
constexpr std::uint32_t configPathCapacityBytes = platform::maxPathUnits * sizeof(char16_t);

bool IsTextValue(const platform::RegistryValue& value) {
    if (value.type != platform::registry_type::string &&
        value.type != platform::registry_type::expandString) {
        return false;
    }
    // The check below reads the last two bytes, so the size must be even and match the bytes held.
    if (value.size % 2 != 0 || value.data.size() != value.size) {
        return false;
    }
    // An empty value passes as empty text; any other must end in a UTF-16 NUL. "C:" takes 6 bytes,
    // of which bytes 4 and 5 must be zero.
    return value.size == 0 ||
           (value.data[value.size - 1] == '\0' && value.data[value.size - 2] == '\0');
}

}  // namespace

std::u16string ChooseConfigFile(const std::u16string& defaultPath) {
    std::u16string directory;
    if (!ReadConfigPath(configPathName, u"", directory)) {
        return defaultPath;
    }
    EnsureTrailingSeparator(directory);
    const std::u16string plain = directory + plainOverrideFile;
    const std::u16string preferred = directory + preferredOverrideFile;
    const auto preferredAttributes = platform::CurrentPlatform().QueryAttributes(preferred);
    // The preferred name wins by existing as a file, even when the plain one is newer; the two
    // overrides are not compared by time.
    const std::u16string& candidate =
        preferredAttributes && !preferredAttributes->directory ? preferred : plain;
    // Equal times keep the default, for instance two files written within the same second.
    return LastWriteTime(candidate) > LastWriteTime(defaultPath) ? candidate : defaultPath;
}

bool ReadConfigPath(const std::u16string& name, const std::u16string& fallback,
                    std::u16string& out) {
    if (ReadConfigPathFromRegistry(name, out)) {
        return true;
    }
    IniFile settings;
    if (!settings.Load(SharedSettingsPath())) {
        return false;
    }
    out = settings.GetDataValue(name, fallback);
    return true;
}

bool ReadConfigPathFromRegistry(const std::u16string& name, std::u16string& out) {
    platform::Platform& system = platform::CurrentPlatform();
    platform::ScopedRegistryKey key;
    // The key is created, with write access added, only after opening it for reading has failed.
    if (!key.Hold(system.OpenRegistryKey(platform::RegistryRoot::currentUser, appsKey,
                                         platform::registry_access::read)) &&
        !key.Hold(system.CreateRegistryKey(
            platform::RegistryRoot::currentUser, appsKey,
            platform::registry_access::read | platform::registry_access::write))) {
        // Nothing could be read, so the registry did not answer and the settings file decides.
        return false;
    }
    platform::RegistryValue value;
    const bool read = system.QueryRegistryValue(key.Get(), name, configPathCapacityBytes, value) ==
                          platform::RegistryQueryStatus::ok &&
                      IsTextValue(value);
    // A rejected value empties out, whereas the return above leaves it untouched.
    out = read ? platform::DecodeUtf16LittleEndianString(value.data) : std::u16string();
    return read;
}

std::u16string SharedSettingsPath() {
    return platform::CurrentPlatform().RoamingAppDataFolder().value_or(std::u16string()) +
           settingsFileUnderAppData;
}

std::int64_t LastWriteTime(const std::u16string& path) {
    if (path.empty()) {
        return 0;
    }
    platform::Platform& system = platform::CurrentPlatform();
    const auto attributes = system.QueryAttributes(path);
    if (!attributes || attributes->directory) {
        return 0;
    }
    const auto found = system.FindFile(path);
    if (!found || !found->lastWriteUtc) {
        return 0;
    }
    const platform::CalendarFields& fields = *found->lastWriteUtc;
    // The UTC fields are converted as if they were local time. Both compared files go through the
    // same conversion, so only the order of the results matters, not their absolute value.
    return JTime(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second)
        .time;
}

}  // namespace lumenpyx
