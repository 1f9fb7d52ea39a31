#include "platform/text_conversion.h"

#include <array>
#include <cstdint>

namespace lumenpyx::platform {
namespace {

constexpr char16_t replacementCharacter = u'\uFFFD';

char16_t LittleEndianUnit(char low, char high) {
    return static_cast<char16_t>(static_cast<unsigned char>(low) |
                                 (static_cast<unsigned char>(high) << 8));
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
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return 0;
}

void AppendCodePoint(std::u16string& text, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        text.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUtf8(std::string& bytes, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        bytes.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        bytes.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        bytes.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// The characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> windows1252High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[position]);
        if (lead < 0x80) {
            text.push_back(lead);
            ++position;
            continue;
        }
        const int continuationCount = ContinuationCountOf(lead);
        if (continuationCount == 0) {
            text.push_back(replacementCharacter);
            ++position;
            continue;
        }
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
            AppendCodePoint(text, codePoint);
        } else {
            text.push_back(replacementCharacter);
        }
        position = next;
    }
    return text;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char16_t unit = text[position];
        if (unit >= 0xD800 && unit <= 0xDBFF && position + 1 < text.size() &&
            text[position + 1] >= 0xDC00 && text[position + 1] <= 0xDFFF) {
            const std::uint32_t codePoint =
                0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                (static_cast<std::uint32_t>(text[position + 1]) - 0xDC00);
            AppendUtf8(bytes, codePoint);
            ++position;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(bytes, replacementCharacter);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

std::u16string DecodeWindows1252(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x80 && value <= 0x9F) {
            text.push_back(windows1252High[value - 0x80]);
        } else {
            text.push_back(value);
        }
    }
    return text;
}

std::u16string DecodeUtf16LittleEndian(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        text.push_back(LittleEndianUnit(bytes[index], bytes[index + 1]));
    }
    return text;
}

std::u16string DecodeUtf16LittleEndianString(std::string_view bytes) {
    std::u16string text;
    for (std::size_t index = 0; index < bytes.size(); index += 2) {
        const char16_t unit =
            LittleEndianUnit(bytes[index], index + 1 < bytes.size() ? bytes[index + 1] : '\0');
        if (unit == u'\0') {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

char16_t FoldAsciiCase(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

std::u16string FoldAsciiCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) {
        unit = FoldAsciiCase(unit);
    }
    return folded;
}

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
