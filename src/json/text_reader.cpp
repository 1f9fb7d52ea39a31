#include "json/text_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "json/parser.h"

namespace PnJson {
namespace {

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at the start of the bytes, or 0.
std::size_t SequenceLength(const unsigned char* bytes, std::size_t available) {
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        secondHigh = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (available < length || bytes[1] < secondLow || bytes[1] > secondHigh) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        if (!IsContinuation(bytes[index])) {
            return 0;
        }
    }
    return length;
}

// The escape's unit for a letter in UTF-16 or in UTF-8 bytes: the bytes the parser's decoding
// may look at (the letter and four digits, up to a zero) are widened first.
char16_t EscapedUnit(const char16_t* letter) {
    return DecodeEscape(letter);
}

char16_t EscapedUnit(const char* letter) {
    char16_t units[6] = {};
    for (int index = 0; index < 5 && letter[index] != '\0'; ++index) {
        units[index] = static_cast<unsigned char>(letter[index]);
    }
    return DecodeEscape(units);
}

// Appends the first count units of a run without escapes to the text, decoding UTF-8 bytes.
void AppendRun(std::u16string& text, const char16_t* at, std::int32_t count) {
    text.append(at, static_cast<std::size_t>(count));
}

void AppendRun(std::u16string& text, const char* at, std::int32_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    const auto* const end = bytes + count;
    while (bytes != end) {
        const unsigned lead = *bytes;
        if (lead < 0x80) {
            text.push_back(static_cast<char16_t>(lead));
            ++bytes;
            continue;
        }
        // Well-formed: the lead tells the length, every continuation adds six bits.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::uint32_t point = lead & (0x7Fu >> length);
        for (int index = 1; index < length; ++index) {
            point = (point << 6) | (bytes[index] & 0x3Fu);
        }
        bytes += length;
        if (point >= 0x10000) {
            point -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(point));
        }
    }
}

}  // namespace

std::int32_t ValidUtf8Length(std::string_view bytes) {
    const std::size_t zero = bytes.find('\0');
    const std::size_t length = zero == std::string_view::npos ? bytes.size() : zero;
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return -1;
    }
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t index = 0;
    while (index < length) {
        // Eight ASCII bytes at a time: the text is mostly ASCII.
        std::uint64_t word = 0;
        if (length - index >= sizeof(word)) {
            std::memcpy(&word, data + index, sizeof(word));
            if ((word & 0x8080808080808080u) == 0) {
                index += sizeof(word);
                continue;
            }
        }
        if (data[index] < 0x80) {
            ++index;
            continue;
        }
        const std::size_t sequence = SequenceLength(data + index, length - index);
        if (sequence == 0) {
            return -1;
        }
        index += sequence;
    }
    return static_cast<std::int32_t>(length);
}

template <typename Unit>
TextReader<Unit>::TextReader(const Unit* text, std::int32_t length)
    : at(text), remaining(std::max(length, 0)) {}

template <typename Unit>
void TextReader<Unit>::SkipBlanks() {
    while (!AtEnd()) {
        const char16_t unit = Current();
        if (unit != u' ' && unit != u'\n' && unit != u'\r' && unit != u'\t') {
            return;
        }
        Advance(1);
    }
}

template <typename Unit>
char16_t TextReader<Unit>::PeekAfterBlanks() {
    SkipBlanks();
    return AtEnd() ? u'\0' : Current();
}

template <typename Unit>
ItemKind TextReader<Unit>::PeekItem() {
    SkipBlanks();
    if (AtEnd()) {
        return ItemKind::none;
    }
    const char16_t unit = Current();
    switch (unit) {
        case u'"':
            return ItemKind::string;
        case u'[':
            return ItemKind::array;
        case u'{':
            return ItemKind::object;
        case u't':
        case u'f':
        case u'n':
            return ItemKind::literal;
        default:
            return unit == u'-' || IsDigit(unit) ? ItemKind::number : ItemKind::none;
    }
}

template <typename Unit>
bool TextReader<Unit>::Enter() {
    if (depth >= maxNestingDepth) {
        return false;
    }
    ++depth;
    return true;
}

template <typename Unit>
typename TextReader<Unit>::Opening TextReader<Unit>::OpenArray() {
    if (!Enter()) {
        return Opening::failed;
    }
    SkipBlanks();
    if (AtLastIndex() || Current() != u'[') {
        return Opening::failed;
    }
    Advance(1);
    SkipBlanks();
    if (!AtEnd() && Current() == u']') {
        Advance(1);
        --depth;
        return Opening::empty;
    }
    return Opening::items;
}

template <typename Unit>
typename TextReader<Unit>::Following TextReader<Unit>::NextInArray() {
    SkipBlanks();
    if (!AtEnd() && Current() == u']') {
        Advance(1);
        --depth;
        return Following::closed;
    }
    if (AtEnd() || Current() != u',') {
        return Following::failed;
    }
    Advance(1);
    return Following::item;
}

template <typename Unit>
typename TextReader<Unit>::Opening TextReader<Unit>::OpenObject() {
    if (!Enter()) {
        return Opening::failed;
    }
    SkipBlanks();
    if (AtLastIndex() || Current() != u'{') {
        return Opening::failed;
    }
    Advance(1);
    SkipBlanks();
    if (!AtEnd() && Current() == u'}') {
        Advance(1);
        --depth;
        return Opening::empty;
    }
    return Opening::items;
}

template <typename Unit>
typename TextReader<Unit>::Following TextReader<Unit>::NextInObject() {
    SkipBlanks();
    if (!AtEnd() && Current() == u'}') {
        Advance(1);
        --depth;
        return Following::closed;
    }
    if (AtEnd() || Current() != u',') {
        return Following::failed;
    }
    Advance(1);
    return Following::item;
}

template <typename Unit>
bool TextReader<Unit>::ReadKey(std::u16string* key) {
    if (!ReadString(key)) {
        return false;
    }
    SkipBlanks();
    if (AtLastIndex() || Current() != u':') {
        return false;
    }
    Advance(1);
    return true;
}

template <typename Unit>
bool TextReader<Unit>::ReadString(std::u16string* text) {
    SkipBlanks();
    if (AtLastIndex() || Current() != u'"') {
        return false;
    }
    Advance(1);
    if (text != nullptr) {
        text->clear();
    }
    for (;;) {
        std::int32_t length = 0;
        while (length < remaining && at[length] != '"' && at[length] != '\\') {
            ++length;
        }
        if (text != nullptr) {
            AppendRun(*text, at, length);
        }
        Advance(length);
        if (AtEnd()) {
            return false;
        }
        if (Current() == u'"') {
            Advance(1);
            return true;
        }
        const Unit* const letter = at + 1;
        const char16_t unit = EscapedUnit(letter);
        if (unit == 0) {
            return false;
        }
        if (text != nullptr) {
            text->push_back(unit);
        }
        Advance(*letter == 'u' ? 6 : 2);
    }
}

template <typename Unit>
bool TextReader<Unit>::ReadInteger(std::int32_t& number) {
    SkipBlanks();
    number = 0;
    bool negative = false;
    if (!AtEnd() && Current() == u'-') {
        Advance(1);
        if (AtEnd()) {
            return false;
        }
        negative = true;
    }
    // Unsigned arithmetic wraps as the 32-bit two's complement reading requires.
    std::uint32_t value = 0;
    std::int32_t digits = 0;
    while (digits < remaining && IsDigit(Widen(at[digits]))) {
        value = value * 10u + static_cast<std::uint32_t>(at[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    Advance(digits);
    number = static_cast<std::int32_t>(negative ? 0u - value : value);
    return true;
}

template <typename Unit>
bool TextReader<Unit>::SkipLiteral() {
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (remaining >= static_cast<std::int32_t>(literal.size()) &&
            std::equal(literal.begin(), literal.end(), at,
                       [](char wanted, Unit unit) { return unit == static_cast<Unit>(wanted); })) {
            Advance(static_cast<std::int32_t>(literal.size()));
            return true;
        }
    }
    return false;
}

template <typename Unit>
bool TextReader<Unit>::SkipItem() {
    switch (PeekItem()) {
        case ItemKind::string:
            return ReadString(nullptr);
        case ItemKind::number: {
            std::int32_t number = 0;
            return ReadInteger(number);
        }
        case ItemKind::literal:
            return SkipLiteral();
        case ItemKind::array: {
            Opening opening = OpenArray();
            if (opening != Opening::items) {
                return opening == Opening::empty;
            }
            for (;;) {
                if (!SkipItem()) {
                    return false;
                }
                const Following following = NextInArray();
                if (following != Following::item) {
                    return following == Following::closed;
                }
            }
        }
        case ItemKind::object: {
            Opening opening = OpenObject();
            if (opening != Opening::items) {
                return opening == Opening::empty;
            }
            for (;;) {
                if (!ReadKey(nullptr) || !SkipItem()) {
                    return false;
                }
                const Following following = NextInObject();
                if (following != Following::item) {
                    return following == Following::closed;
                }
            }
        }
        case ItemKind::none:
            break;
    }
    return false;
}

template class TextReader<char16_t>;
template class TextReader<char>;

}  // namespace PnJson
