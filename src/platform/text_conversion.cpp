/*
 * Converts between UTF-16 text and bytes in UTF-8, Windows-1252 or UTF-16LE by plain arithmetic,
 * with no state kept between calls. Malformed UTF-8 and unpaired surrogates do not fail a
 * conversion: DecodeUtf8 and EncodeUtf8 put U+FFFD in their place and go on. Each conversion sizes
 * its result before filling it, so the count and the writes must agree. EncodeUtf8 walks its text
 * through CharacterAt, and Utf8Length measures what WriteUtf8 then writes.
 */
#include "platform/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumenpyx::platform {
namespace {

constexpr char16_t replacementCharacter = u'\uFFFD';

// The casts to unsigned char matter where char is signed: a low byte of 0xAC would otherwise
// extend to 0xFFAC and swamp the high byte. Low 0xAC with high 0x20 gives 0x20AC.
char16_t LittleEndianUnit(char low, char high) {
    return static_cast<char16_t>(static_cast<unsigned char>(low) |
                                 (static_cast<unsigned char>(high) << 8));
}

// The unit whose low byte is at the index; an odd last byte has a zero high byte.
char16_t UnitAt(std::string_view bytes, std::size_t index) {
    return LittleEndianUnit(bytes[index], index + 1 < bytes.size() ? bytes[index + 1] : '\0');
}

bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The range the second byte of a sequence must fall in; it narrows for the leads that would
// otherwise allow overlong forms, surrogates or values past U+10FFFF.
struct SecondByteRange {
    unsigned char low;
    unsigned char high;
};

// E0 followed by less than A0 would encode a value below U+0800, and F0 followed by less than 90
// one below U+10000, both overlong. ED A0 would begin the surrogates at U+D800, and F4 90 would be
// U+110000.
SecondByteRange SecondByteRangeOf(unsigned char lead) {
    switch (lead) {
        case 0xE0:
            return {0xA0, 0xBF};
        case 0xED:
            return {0x80, 0x9F};
        case 0xF0:
            return {0x90, 0xBF};
        case 0xF4:
            return {0x80, 0x8F};
        default:
            return {0x80, 0xBF};
    }
}

// Bytes that follow the lead in a well-formed sequence; 0 for a byte that cannot lead one.
int ContinuationCountOf(unsigned char lead) {
    // C0 and C1 are left out because they could only spell values below 0x80, which take one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    // F5 and above are left out: F5 would already start at 0x140000.
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

// Writes one or two units and answers the position after them. The value must not exceed U+10FFFF,
// which the lead and second-byte checks in DecodeUtf8 ensure.
char16_t* PutCodePoint(char16_t* out, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        *out++ = static_cast<char16_t>(codePoint);
        return out;
    }
    // What is left fits in 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which gives
    // D83D and DE00.
    codePoint -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return out;
}

// The characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> windows1252High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool IsSurrogate(std::uint32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

// The position must be below the text's size; only the look at the following unit is checked
// against the end.
Utf16Character CharacterAt(std::u16string_view text, std::size_t position) {
    const char16_t unit = text[position];
    if (IsHighSurrogate(unit) && position + 1 < text.size() && IsLowSurrogate(text[position + 1])) {
        // Undoes the split into surrogates: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return {0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                    (static_cast<std::uint32_t>(text[position + 1]) - 0xDC00),
                2};
    }
    return {unit, 1};
}

std::size_t Utf8Length(std::uint32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The branches use the same limits as Utf8Length and must change with them, since out is not
// checked for room. U+20AC is written as E2 82 AC.
char* WriteUtf8(char* out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

std::u16string DecodeUtf8(std::string_view bytes) {
    // No part of the bytes makes more units than it has bytes: the text is sized once for the
    // most and cut to what was written.
    std::u16string text(bytes.size(), u'\0');
    char16_t* out = text.data();
    std::size_t position = 0;
    while (position < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[position]);
        if (lead < 0x80) {
            *out++ = lead;
            ++position;
            continue;
        }
        const int continuationCount = ContinuationCountOf(lead);
        if (continuationCount == 0) {
            *out++ = replacementCharacter;
            ++position;
            continue;
        }
        // Keeps the payload bits of the lead: five, four or three of them for one, two or three
        // continuation bytes. E2 82 AC starts with 2, then becomes 0x82 and finally 0x20AC.
        std::uint32_t codePoint = lead & (0x3F >> continuationCount);
        std::size_t next = position + 1;
        bool complete = true;
        for (int index = 0; index < continuationCount; ++index, ++next) {
            if (next >= bytes.size()) {
                complete = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(bytes[next]);
            const SecondByteRange range =
                index == 0 ? SecondByteRangeOf(lead) : SecondByteRange{0x80, 0xBF};
            if (byte < range.low || byte > range.high || !IsContinuation(byte)) {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        if (complete) {
            out = PutCodePoint(out, codePoint);
        } else {
            *out++ = replacementCharacter;
        }
        // After a failure next stands on the byte that did not fit, which is decoded afresh: E2 82
        // 41 gives one U+FFFD and then "A". It is always past the lead, so the loop ends.
        position = next;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::string EncodeUtf8(std::u16string_view text) {
    // Paths and names are mostly ASCII, which is copied a unit to a byte.
    if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
        // Empty text comes here too, since all_of holds for no units.
        std::string bytes(text.size(), '\0');
        std::transform(text.begin(), text.end(), bytes.begin(),
                       [](char16_t unit) { return static_cast<char>(unit); });
        return bytes;
    }
    // A measuring pass first, so that the bytes are allocated once and at their size.
    std::size_t length = 0;
    for (std::size_t position = 0; position < text.size();) {
        const Utf16Character character = CharacterAt(text, position);
        // CharacterAt has already joined the pairs, so a value in the surrogate range here has no
        // partner. The writing pass makes the same substitution.
        length += Utf8Length(IsSurrogate(character.codePoint) ? replacementCharacter
                                                              : character.codePoint);
        position += character.units;
    }
    std::string bytes(length, '\0');
    char* out = bytes.data();
    for (std::size_t position = 0; position < text.size();) {
        const Utf16Character character = CharacterAt(text, position);
        out = WriteUtf8(
            out, IsSurrogate(character.codePoint) ? replacementCharacter : character.codePoint);
        position += character.units;
    }
    return bytes;
}

std::u16string DecodeWindows1252(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    char16_t* out = text.data();
    for (const char byte : bytes) {
        // Unsigned, so that the table index stays within 0 to 31: byte 0x80 takes entry 0, U+20AC,
        // while 0xE9 stays U+00E9.
        const auto value = static_cast<unsigned char>(byte);
        *out++ = value >= 0x80 && value <= 0x9F ? windows1252High[value - 0x80] : value;
    }
    return text;
}

std::u16string DecodeUtf16LittleEndian(std::string_view bytes) {
    // The division drops an odd last byte and keeps 2 * index + 1 within the bytes: five bytes
    // make two units.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t index = 0; index < text.size(); ++index) {
        text[index] = LittleEndianUnit(bytes[2 * index], bytes[2 * index + 1]);
    }
    return text;
}

std::u16string DecodeUtf16LittleEndianString(std::string_view bytes) {
    std::size_t unitCount = 0;
    // The bound is tested first because UnitAt reads the byte at its index unchecked. The bytes 41
    // 00 42 count as two units, 0x0041 and 0x0042.
    while (2 * unitCount < bytes.size() && UnitAt(bytes, 2 * unitCount) != u'\0') {
        ++unitCount;
    }
    std::u16string text(unitCount, u'\0');
    for (std::size_t index = 0; index < unitCount; ++index) {
        text[index] = UnitAt(bytes, 2 * index);
    }
    return text;
}

char16_t FoldAsciiCase(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Changes units in place in a copy, so the length and every position stay those of the original
// text.
std::u16string FoldAsciiCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) {
        unit = FoldAsciiCase(unit);
    }
    return folded;
}

// Callers must test for -1 before they combine digits into a number.
int HexDigitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') {
        return unit - u'0';
    }
    if (unit >= u'a' && unit <= u'f') {
        return unit - u'a' + 10;
    }
    if (unit >= u'A' && unit <= u'F') {
        return unit - u'A' + 10;
    }
    return -1;
}

}  // namespace lumenpyx::platform
