// The seam's UTF-16 strings handed to and taken from the ...W functions, whose wchar_t has the
// same 16-bit units on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumenpyx::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Win32 wide character is one UTF-16 unit");

inline const wchar_t* WideText(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline const wchar_t* WideUnits(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

inline wchar_t* WideBuffer(std::u16string& text) {
    return reinterpret_cast<wchar_t*>(text.data());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace lumenpyx::platform::win32
