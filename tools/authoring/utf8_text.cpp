/*
 * Converts the component's UTF-16 texts and paths to UTF-8 for output, with Utf8 doing the
 * conversion for the other two.
 */
#include "utf8_text.h"

#include <algorithm>
#include <filesystem>

#include "platform/platform.h"

namespace lumenpyx::authoring {

std::string Utf8(std::u16string_view text) {
    if (text.empty()) {
        return std::string();
    }
    // A failed conversion gives an empty string, so Quoted then shows just a pair of quotation
    // marks.
    return platform::CurrentPlatform().Utf16ToUtf8(text).value_or(std::string());
}

std::string PathText(std::u16string_view path) {
    std::u16string text(path);
    constexpr auto separator = static_cast<char16_t>(std::filesystem::path::preferred_separator);
    std::replace(text.begin(), text.end(), u'\\', separator);
    return Utf8(text);
}

std::string Quoted(std::u16string_view text) {
    return "\"" + Utf8(text) + "\"";
}

}  // namespace lumenpyx::authoring
