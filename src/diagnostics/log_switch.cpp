/*
 * Decides whether the log is on by matching the host executable's path against installation
 * directories stored in the registry, then reading a switch value under the key of the product
 * found. The product table is walked in order, each row giving a directory or an empty string, and
 * a row that gives none is passed over. The detected product is kept for later calls, while the
 * switch value is read afresh each time. Failures along the way lead to the fallback product or to
 * a switch that reads as off.
 */
#include "diagnostics/log_switch.h"

#include <array>

#include "platform/platform.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

using platform::RegistryRoot;
namespace registry_access = platform::registry_access;
namespace registry_type = platform::registry_type;

struct ProductRow {
    HostProduct product;
    const char16_t* key;
    const char16_t* value;
    std::uint32_t access;
};

// The view flag makes a 64-bit process look in the 32-bit registry view as well. Rows with
// readWrite name no view and so use the process's own; they also need write access, and a refused
// open makes the row yield nothing.
constexpr std::uint32_t readThirtyTwoBitView = registry_access::read | registry_access::wow64View32;
constexpr std::uint32_t readWrite = registry_access::read | registry_access::write;

// Tried in this order; the first match wins.
constexpr std::array<ProductRow, 8> productTable{{
    {HostAntivirus, u"SOFTWARE\\fernwick\\Antivirus", u"ProgramPath", readThirtyTwoBitView},
    {HostAmbrel, u"SOFTWARE\\Tessal\\Ambrel", u"AppPath", readWrite},
    {HostDunrel, u"SOFTWARE\\dunrel", u"ProgramPath", readThirtyTwoBitView},
    {HostVorpa, u"SOFTWARE\\nelo\\vorpa", u"ProgramPath", readThirtyTwoBitView},
    {HostQuarn, u"SOFTWARE\\Quarn", u"Install Path", readWrite},
    {HostSprale, u"SOFTWARE\\fernwick\\Sprale", u"WorkPath", readThirtyTwoBitView},
    {HostOstrum, u"SOFTWARE\\nelo\\ostrum", u"ProgramPath", readThirtyTwoBitView},
    {HostVemble, u"SOFTWARE\\vemble", u"ProgramPath", readThirtyTwoBitView},
}};

// A path buffer with the terminating zero.
constexpr std::uint32_t installDirectoryCapacityBytes = platform::maxPathUnits * sizeof(char16_t);

// The row's installation directory, or empty when the row yields none.
std::u16string ReadInstallDirectory(const ProductRow& row) {
    platform::Platform& system = platform::CurrentPlatform();
    platform::ScopedRegistryKey key;
    if (!key.Hold(system.OpenRegistryKey(RegistryRoot::localMachine, row.key, row.access))) {
        return {};
    }
    platform::RegistryValue value;
    if (system.QueryRegistryValue(key.Get(), row.value, installDirectoryCapacityBytes, value) !=
        platform::RegistryQueryStatus::ok) {
        return {};
    }
    const bool stringType =
        value.type == registry_type::string || value.type == registry_type::expandString;
    const std::string& data = value.data;
    // The bytes must form whole UTF-16 units ending in a zero unit. "C:" stored as 43 00 3A 00 00
    // 00 passes; the same text without its last two bytes, or with an odd byte count, is refused.
    const bool terminated = data.size() >= 2 && data.size() % 2 == 0 &&
                            data[data.size() - 1] == '\0' && data[data.size() - 2] == '\0';
    if (!stringType || !terminated) {
        return {};
    }
    return platform::DecodeUtf16LittleEndianString(data);
}

void RemoveTrailingBackslashes(std::u16string& text) {
    while (!text.empty() && text.back() == u'\\') {
        text.pop_back();
    }
}

}  // namespace

std::int32_t ReadLogSwitch() {
    return ReadSwitchValue(SwitchKey(GetHostProduct()));
}

HostProduct GetHostProduct() {
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait for the result.
    static const HostProduct product = DetectHostProduct();
    return product;
}

HostProduct DetectHostProduct() {
    std::u16string executablePath;
    if (platform::CurrentPlatform().ExecutablePath(executablePath) == 0) {
        // With an empty path IsUnderInstallPath answers false for each row, so a failed lookup
        // ends in the fallback below.
        executablePath.clear();
    }
    for (const ProductRow& row : productTable) {
        const std::u16string installDirectory = ReadInstallDirectory(row);
        if (!installDirectory.empty() && IsUnderInstallPath(installDirectory, executablePath)) {
            return row.product;
        }
    }
    return HostAntivirus;
}

// Both parameters are copies, folded and stripped in place. "C:\Quarn\" becomes "c:\quarn", which
// begins "c:\quarn\bin\host.exe", so that pair matches.
bool IsUnderInstallPath(std::u16string installDirectory, std::u16string executablePath) {
    if (installDirectory.empty() || executablePath.empty()) {
        return false;
    }
    installDirectory = platform::FoldAsciiCase(installDirectory);
    executablePath = platform::FoldAsciiCase(executablePath);
    RemoveTrailingBackslashes(installDirectory);
    RemoveTrailingBackslashes(executablePath);
    return executablePath.starts_with(installDirectory);
}

std::u16string SwitchKey(HostProduct product) {
    switch (product) {
        case HostAmbrel:
            return u"SOFTWARE\\Tessal\\Ambrel";
        case HostDunrel:
            return u"SOFTWARE\\dunrel";
        // Products without a case of their own share this key with HostAntivirus.
        default:
            return u"Software\\Fernwick\\antivirus\\sysopt";
    }
}

std::int32_t ReadSwitchValue(const std::u16string& switchKey) {
    platform::Platform& system = platform::CurrentPlatform();
    platform::ScopedRegistryKey key;
    if (!key.Hold(system.CreateRegistryKey(RegistryRoot::localMachine, switchKey,
                                           registry_access::read | registry_access::write))) {
        return 0;
    }
    platform::RegistryValue value;
    if (system.QueryRegistryValue(key.Get(), u"needWriteLog", 4, value) !=
            platform::RegistryQueryStatus::ok ||
        value.type != registry_type::dword) {
        return 0;
    }
    // Testing each byte makes the answer 1 for a number of any size: 256, stored as 00 01 00 00,
    // is on.
    for (const char byte : value.data) {
        if (byte != '\0') {
            return 1;
        }
    }
    return 0;
}

}  // namespace lumenpyx
