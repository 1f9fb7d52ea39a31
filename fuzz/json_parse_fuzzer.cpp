// Document::Parse on arbitrary UTF-16 text (the input's bytes as little-endian code units).
// Whatever parses must write out and parse back to the same text, the parse of the text with
// its length given must answer as the parse that measures it, and the pull reader, in UTF-16
// and in UTF-8, must accept exactly the array-rooted texts that parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/text_reader.h"
#include "json/value.h"
#include "platform/text_conversion.h"

namespace {

bool SameError(const PnJson::Error& first, const PnJson::Error& second) {
    return first.code == second.code && first.line == second.line && first.column == second.column;
}

template <typename Unit>
bool PullReaderReads(const std::basic_string<Unit>& text) {
    PnJson::TextReader<Unit> reader(text.c_str(), static_cast<std::int32_t>(text.size()));
    return reader.PeekItem() == PnJson::ItemKind::array && reader.SkipItem();
}

// The pull reader reads only array roots; the engine hands any other text to the parser.
bool PullReaderAgrees(const std::u16string& text, bool parsed) {
    const std::size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string::npos || text[first] != u'[') {
        return true;
    }
    if (PullReaderReads(text) != parsed) {
        return false;
    }
    const std::string bytes = lumenpyx::platform::EncodeUtf8(text);
    return PnJson::ValidUtf8Length(bytes) != static_cast<std::int32_t>(bytes.size()) ||
           PullReaderReads(bytes) == parsed;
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
        !SameError(measured.error, document.error) || measured.ToText() != document.ToText() ||
        !PullReaderAgrees(text.substr(0, static_cast<std::size_t>(length)), parsed != 0)) {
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
