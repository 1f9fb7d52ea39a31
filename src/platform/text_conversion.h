// Text conversions that need no operating system, shared by the POSIX backend and the test
// doubles so that both decode exactly alike.
#pragma once

#include <string>
#include <string_view>

namespace lumenpyx::platform {

// UTF-8 to UTF-16. Every maximal ill-formed part of the bytes (a stray byte, a sequence cut
// short, an overlong form, an encoded surrogate or a value past U+10FFFF) becomes one U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes);

// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

// Windows-1252 to UTF-16. The five bytes that code page leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same value, as Windows maps them.
std::u16string DecodeWindows1252(std::string_view bytes);

}  // namespace lumenpyx::platform
