// Text conversions that need no operating system: shared by the POSIX backend, the test doubles
// and every subsystem that reads text from bytes, so that all of them decode exactly alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumenpyx::platform {

// UTF-8 to UTF-16. Every maximal ill-formed part of the bytes (a stray byte, a sequence cut
// short, an overlong form, an encoded surrogate or a value past U+10FFFF) becomes one U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes);

// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// One character of UTF-16 text: a high surrogate followed by a low one is one character of two
// units; any other unit, a surrogate without its partner included, is one of its own value.
struct Utf16Character {
    std::uint32_t codePoint;
    std::size_t units;
};
Utf16Character CharacterAt(std::u16string_view text, std::size_t position);
bool IsSurrogate(std::uint32_t codePoint);

// The UTF-8 form of one code point below U+110000: its length, and the bytes written at out
// (answers the position after them). A surrogate's value is encoded like any other.
std::size_t Utf8Length(std::uint32_t codePoint);
char* WriteUtf8(char* out, std::uint32_t codePoint);

// Windows-1252 to UTF-16. The five bytes that code page leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same value, as Windows maps them.
std::u16string DecodeWindows1252(std::string_view bytes);

// UTF-16LE to UTF-16: the bytes in pairs, low byte first. An odd last byte, half a unit, is
// left out.
std::u16string DecodeUtf16LittleEndian(std::string_view bytes);

// A UTF-16LE string as it lies in a zeroed buffer: its units up to the first zero unit (or all
// of them when there is none). An odd last byte pairs with the zero that follows it there.
std::u16string DecodeUtf16LittleEndianString(std::string_view bytes);

// "A" to "Z" become "a" to "z"; every other unit stays, as in the C locale.
char16_t FoldAsciiCase(char16_t unit);
std::u16string FoldAsciiCase(std::u16string_view text);

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other unit.
int HexDigitValue(char16_t unit);

}  // namespace lumenpyx::platform
