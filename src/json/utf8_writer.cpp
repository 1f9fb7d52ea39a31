#include "json/utf8_writer.h"

#include <charconv>

#include "json/escapes.h"
#include "platform/text_conversion.h"

namespace PnJson {
namespace {

using lumenpyx::platform::CharacterAt;
using lumenpyx::platform::IsSurrogate;
using lumenpyx::platform::Utf16Character;

// The letter of the writer's two-character escape of a character; 0 when it has none.
char ShortEscapeLetter(std::uint32_t codePoint) {
    return codePoint < 128 ? static_cast<char>(ShortEscape(static_cast<char16_t>(codePoint))) : 0;
}

// Characters the writer gives a "\u" escape; a surrogate here is one without its partner, since
// a pair is one character of its own.
bool TakesHexEscape(std::uint32_t codePoint) {
    return (codePoint < 256 && NeedsHexEscape(static_cast<char16_t>(codePoint))) ||
           IsSurrogate(codePoint);
}

// A unit written as the one byte of its own value: printable ASCII without an escape. Ids and
// names are mostly such units, which need no look at their neighbours.
constexpr bool IsPlainAscii(char16_t unit) {
    return unit >= u' ' && unit < 127 && ShortEscape(unit) == 0;
}

constexpr std::size_t shortEscapeLength = 2;
constexpr std::size_t hexEscapeLength = 6;

std::size_t WrittenLength(std::uint32_t codePoint) {
    if (ShortEscapeLetter(codePoint) != 0) {
        return shortEscapeLength;
    }
    if (TakesHexEscape(codePoint)) {
        return hexEscapeLength;
    }
    return lumenpyx::platform::Utf8Length(codePoint);
}

char* WriteCharacter(char* out, std::uint32_t codePoint) {
    if (const char letter = ShortEscapeLetter(codePoint); letter != 0) {
        *out++ = '\\';
        *out++ = letter;
        return out;
    }
    if (TakesHexEscape(codePoint)) {
        static constexpr char digits[] = "0123456789abcdef";
        *out++ = '\\';
        *out++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) {
            *out++ = digits[(codePoint >> shift) & 0xF];
        }
        return out;
    }
    return lumenpyx::platform::WriteUtf8(out, codePoint);
}

// The longest decimal of a 32-bit number: a sign and ten digits.
constexpr std::size_t longestDecimal = 11;

}  // namespace

std::size_t QuotedUtf8Length(std::u16string_view text) {
    std::size_t length = 2;
    for (std::size_t position = 0; position < text.size();) {
        if (IsPlainAscii(text[position])) {
            ++length;
            ++position;
            continue;
        }
        const Utf16Character character = CharacterAt(text, position);
        length += WrittenLength(character.codePoint);
        position += character.units;
    }
    return length;
}

char* WriteQuotedUtf8(char* out, std::u16string_view text) {
    *out++ = '"';
    for (std::size_t position = 0; position < text.size();) {
        if (IsPlainAscii(text[position])) {
            *out++ = static_cast<char>(text[position++]);
            continue;
        }
        const Utf16Character character = CharacterAt(text, position);
        out = WriteCharacter(out, character.codePoint);
        position += character.units;
    }
    *out++ = '"';
    return out;
}

// Counted, not written: a sign, then one digit and one more for each power of ten reached.
std::size_t DecimalLength(std::int32_t number) {
    const auto bits = static_cast<std::uint32_t>(number);
    std::uint32_t magnitude = number < 0 ? 0u - bits : bits;
    std::size_t length = number < 0 ? 2 : 1;
    for (; magnitude >= 10; magnitude /= 10) {
        ++length;
    }
    return length;
}

char* WriteDecimal(char* out, std::int32_t number) {
    return std::to_chars(out, out + longestDecimal, number).ptr;
}

}  // namespace PnJson
