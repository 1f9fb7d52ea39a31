// The log switch: at module load the host product is told from the host executable's path and
// that product's "needWriteLog" registry value decides whether the diagnostics log is on.
#pragma once

#include <cstdint>
#include <string>

namespace lumenpyx {

enum HostProduct : std::int32_t {
    HostAntivirus = 0,  // also the answer when no product matches
    HostQuarn = 1,
    HostAmbrel = 2,
    HostSprale = 3,
    HostDunrel = 5,
    HostVorpa = 6,
    HostOstrum = 7,
    HostVemble = 8,
};

// 1 when the host product's switch asks for the log, else 0.
std::int32_t ReadLogSwitch();

// The host product, detected on the first call and kept for the life of the process.
HostProduct GetHostProduct();

// The first product of the product table whose installation directory holds the host
// executable; HostAntivirus when none does.
HostProduct DetectHostProduct();

// True when the executable path begins with the install directory's text, both lower-cased
// (A to Z only) and stripped of trailing "\". A text test: no separator is required after the
// directory, and "/" is no separator.
bool IsUnderInstallPath(std::u16string installDirectory, std::u16string executablePath);

// The local-machine key that holds the product's "needWriteLog" value.
std::u16string SwitchKey(HostProduct product);

// The switch value under that key: the key is created when missing (a refused create reads as
// off) and only a nonzero REG_DWORD is on.
std::int32_t ReadSwitchValue(const std::u16string& switchKey);

}  // namespace lumenpyx
