// The writer's escapes of a string's units, shared by the document's UTF-16 text and the UTF-8
// bytes of a record written straight from its table, so that both give the same file.
#pragma once

#include <cstddef>
#include <string_view>

namespace PnJson {

// The letter of a unit's two-character escape ("\n"), or 0 when it has none.
constexpr char16_t ShortEscape(char16_t unit) {
    switch (unit) {
        case 8:
            return u'b';
        case 9:
            return u't';
        case 10:
            return u'n';
        case 12:
            return u'f';
        case 13:
            return u'r';
        case u'"':
            return u'"';
        case u'/':
            return u'/';
        case u'\\':
            return u'\\';
        default:
            return 0;
    }
}

// The units below 256 written as "\u" and four lower-case hex digits: the controls without a
// short escape, and 127 to 255.
constexpr bool NeedsHexEscape(char16_t unit) {
    return (unit >= 1 && unit <= 31) || (unit >= 127 && unit <= 255);
}

constexpr bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A surrogate without its partner beside it has no UTF-8 form: written as it is, the saved file
// would hold U+FFFD and read back as another text, so it takes a "\u" escape too.
constexpr bool IsLoneSurrogateAt(std::u16string_view text, std::size_t position) {
    const char16_t unit = text[position];
    if (IsHighSurrogate(unit)) {
        return position + 1 == text.size() || !IsLowSurrogate(text[position + 1]);
    }
    return IsLowSurrogate(unit) && (position == 0 || !IsHighSurrogate(text[position - 1]));
}

}  // namespace PnJson
