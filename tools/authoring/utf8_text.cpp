#include "utf8_text.h"

#include "platform/platform.h"

namespace lumenpyx::authoring {

std::string Utf8(std::u16string_view text) {
    std::string bytes;
    if (!text.empty()) {
        platform::CurrentPlatform().Utf16ToUtf8(text, bytes);
    }
    return bytes;
}

std::string Quoted(std::u16string_view text) {
    return "\"" + Utf8(text) + "\"";
}

}  // namespace lumenpyx::authoring
