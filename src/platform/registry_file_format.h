// The text format of registry export files (.reg), as regedit writes them, read into a tree of
// keys and typed values; no operating-system calls, so it runs on any input.
//
// Accepted: a first line "Windows Registry Editor Version 5.00" or "REGEDIT4"; "[key]" (adds
// the key and its parents) and "[-key]" (deletes it with its subkeys); "name"=data and @=data
// (the default value); "name"=- (deletes the value); strings in quotes with the \\ and \"
// escapes; dword:, hex:, hex(N): data; lines continued by a final "\"; ";" comments; blank
// lines. Text is UTF-16LE with a byte-order mark, or UTF-8 with or without one. A malformed
// line is skipped. Key and value names match without regard to ASCII case; the roots
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE may be written HKCU and HKLM.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumenpyx::platform {

struct RegistryFileValue {
    std::uint32_t type = 0;
    std::string data;  // the bytes the registry stores (strings: UTF-16LE with a final NUL)
};

struct RegistryFileKey {
    std::map<std::u16string, RegistryFileValue> values;  // by folded name; "" is the default
};

struct RegistryFile {
    bool hasHeader = false;  // false: not a registry file, nothing in it was read
    // By folded path with the root in long form, e.g. u"hkey_current_user\\software\\vorpa".
    std::map<std::u16string, RegistryFileKey> keys;
};

enum class RegistryFileEncoding { utf8, utf8WithByteOrderMark, utf16LittleEndian };

// The text of the bytes and how it was encoded.
struct RegistryFileText {
    std::u16string text;
    RegistryFileEncoding encoding = RegistryFileEncoding::utf8;
};

RegistryFileText DecodeRegistryFileText(std::string_view bytes);
// Bytes of a text in an encoding (UTF-16LE and UTF-8 with a byte-order mark carry it).
std::string EncodeRegistryFileText(std::u16string_view text, RegistryFileEncoding encoding);

RegistryFile ParseRegistryFile(std::string_view bytes);

// The lookup form of a key path: case folded, the root in long form, no final "\"; empty when
// the path does not start with a known root.
std::u16string FoldRegistryKeyPath(std::u16string_view path);
// The lookup form of a value name.
std::u16string FoldRegistryValueName(std::u16string_view name);

// The bytes of the file with a section for the key path added at its end, in the file's own
// encoding; everything it held is kept as it was. A missing file (nullopt) becomes a new
// UTF-16LE file with the header. Empty when the bytes are not a registry file.
std::optional<std::string> AddRegistryFileSection(std::optional<std::string_view> bytes,
                                                  std::u16string_view keyPath);

}  // namespace lumenpyx::platform
