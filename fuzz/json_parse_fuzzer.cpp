// Document::Parse on arbitrary UTF-16 text (the input's bytes as little-endian code units).
// Whatever parses must write out and parse back to the same text, and the parse of the text
// with its length given must answer as the parse that measures it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/value.h"

namespace {

bool SameError(const PnJson::Error& first, const PnJson::Error& second) {
    return first.code == second.code && first.line == second.line && first.column == second.column;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (std::size_t index = 0; index + 1 < size; index += 2) {
        text.push_back(static_cast<char16_t>(data[index] | (data[index + 1] << 8)));
    }
    PnJson::Document document;
    const int parsed = document.Parse(text.c_str());
    PnJson::Document measured;
    const auto length = static_cast<std::int32_t>(std::char_traits<char16_t>::length(text.c_str()));
    if (measured.Parse(text.c_str(), length) != parsed ||
        !SameError(measured.error, document.error) || measured.ToText() != document.ToText()) {
        std::abort();
    }
    if (parsed == 0) {
        if (!document.IsEmpty() || document.error.code == 0) {
            std::abort();
        }
        return 0;
    }
    const std::u16string written = document.ToText();
    PnJson::Document reread;
    if (reread.Parse(written.c_str()) == 0 || reread.ToText() != written) {
        std::abort();
    }
    return 0;
}
