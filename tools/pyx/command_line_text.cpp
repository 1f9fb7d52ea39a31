/*
 * Converts between UTF-8 and UTF-16 through the platform object; a conversion that yields no value
 * comes back as an empty string, just as empty input does.
 */
#include "command_line_text.h"

#include "platform/platform.h"

namespace pyx {

using lumenpyx::platform::CodePage;
using lumenpyx::platform::CurrentPlatform;

std::u16string TextOfArgument(std::string_view utf8) {
    if (utf8.empty()) {
        return std::u16string();
    }
    return CurrentPlatform().MultiByteToUtf16(CodePage::utf8, utf8).value_or(std::u16string());
}

std::string Utf8Of(std::u16string_view text) {
    if (text.empty()) {
        return std::string();
    }
    return CurrentPlatform().Utf16ToUtf8(text).value_or(std::string());
}

}  // namespace pyx
