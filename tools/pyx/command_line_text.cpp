#include "command_line_text.h"

#include "platform/platform.h"

namespace pyx {

using lumenpyx::platform::CodePage;
using lumenpyx::platform::CurrentPlatform;

std::u16string TextOfArgument(std::string_view utf8) {
    std::u16string text;
    if (!utf8.empty()) {
        CurrentPlatform().MultiByteToUtf16(CodePage::utf8, utf8, text);
    }
    return text;
}

std::string Utf8Of(std::u16string_view text) {
    std::string bytes;
    if (!text.empty()) {
        CurrentPlatform().Utf16ToUtf8(text, bytes);
    }
    return bytes;
}

}  // namespace pyx
