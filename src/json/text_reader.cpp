#include "json/text_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace PnJson {
namespace {

// Bytes looked at in one step where the text is ASCII: eight words, or-ed together before
// their high bits are tested once.
constexpr std::size_t asciiWords = 8;
constexpr std::size_t asciiBlock = asciiWords * sizeof(std::uint64_t);
constexpr std::uint64_t highBits = 0x8080808080808080u;

std::uint64_t WordAt(const unsigned char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

template <std::size_t... word>
std::uint64_t OrOfWords(const unsigned char* bytes, std::index_sequence<word...>) {
    return (WordAt(bytes + word * sizeof(std::uint64_t)) | ...);
}

// True when the asciiBlock bytes there are ASCII.
bool IsAsciiBlock(const unsigned char* bytes) {
    return (OrOfWords(bytes, std::make_index_sequence<asciiWords>()) & highBits) == 0;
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

}  // namespace

bool IsAscii(std::string_view bytes) {
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t index = 0;
    for (; bytes.size() - index >= asciiBlock; index += asciiBlock) {
        if (!IsAsciiBlock(data + index)) {
            return false;
        }
    }
    return std::all_of(data + index, data + bytes.size(),
                       [](unsigned char byte) { return byte < 0x80; });
}

void AppendStringUnits(std::u16string& text, const char16_t* at, std::int32_t count) {
    text.append(at, static_cast<std::size_t>(count));
}

void AppendStringUnits(std::u16string& text, const char* at, std::int32_t count) {
    // Sized once for the most units the bytes can make (one per byte), then cut to those made.
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(count));
    char16_t* out = text.data() + start;
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    const auto* const end = bytes + count;
    while (bytes != end) {
        const unsigned lead = *bytes;
        if (lead < 0x80) {
            *out++ = static_cast<char16_t>(lead);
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
            *out++ = static_cast<char16_t>(0xD800 + (point >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(point);
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
}

std::int32_t ValidUtf8Length(std::string_view bytes) {
    const std::size_t zero = bytes.find('\0');
    const std::size_t length = zero == std::string_view::npos ? bytes.size() : zero;
    if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return -1;
    }
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t index = 0;
    while (index < length) {
        // A block, then a word of ASCII bytes at a time: the text is mostly ASCII.
        if (length - index >= asciiBlock && IsAsciiBlock(data + index)) {
            index += asciiBlock;
            continue;
        }
        if (length - index >= sizeof(std::uint64_t) && (WordAt(data + index) & highBits) == 0) {
            index += sizeof(std::uint64_t);
            continue;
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

}  // namespace PnJson
