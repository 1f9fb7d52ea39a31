// Text as it crosses the command line: arguments and printed paths are UTF-8, the component's
// text is UTF-16. Both directions go through the platform layer's converters.
#pragma once

#include <string>
#include <string_view>

#include "lumenpyx/tester.h"

namespace pyx {

std::u16string TextOfArgument(std::string_view utf8);
std::string Utf8Of(std::u16string_view text);

// The component's interface takes its own 16-bit character type; both builds' types hold the
// same UTF-16 units as char16_t.
inline const LumenpyxChar* InterfaceText(const std::u16string& text) {
    static_assert(sizeof(LumenpyxChar) == sizeof(char16_t));
    return reinterpret_cast<const LumenpyxChar*>(text.c_str());
}

}  // namespace pyx
