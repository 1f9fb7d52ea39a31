/*
 * Text reaches the spool in two steps: Utf8Of turns the caller's UTF-16 into UTF-8, and JsonString
 * quotes that for a JSON line. AppendCodePoint does the byte work for the first step.
 */
#include "record_text.h"

#include <cstdint>
#include <cstdio>

namespace rquill {
namespace {

// Splits the code point into groups of six bits behind a lead byte that tells the length: U+20AC
// becomes E2 82 AC. Surrogates are not checked here; Utf8Of must replace them beforehand.
void AppendCodePoint(std::string& bytes, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | codePoint >> 6);
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | codePoint >> 12);
        bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | codePoint >> 18);
        bytes += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::string Utf8Of(const QuillChar* text) {
    std::string bytes;
    if (text == nullptr) {
        return bytes;
    }
    for (std::size_t index = 0; text[index] != 0; ++index) {
        const auto unit = static_cast<std::uint32_t>(static_cast<char16_t>(text[index]));
        // Reading one unit ahead stays inside the string, because the current unit is not the
        // terminator. At the end next is 0, which is no low surrogate.
        const auto next = static_cast<std::uint32_t>(static_cast<char16_t>(text[index + 1]));
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            // D83D DE00 gives 10000 + F400 + 200 = 1F600 in hex. The extra increment skips the
            // second half, which would otherwise be taken for a lone surrogate.
            AppendCodePoint(bytes, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++index;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendCodePoint(bytes, 0xFFFD);
        } else {
            AppendCodePoint(bytes, unit);
        }
    }
    return bytes;
}

std::string JsonString(const std::string& utf8) {
    std::string literal = "\"";
    for (const char byte : utf8) {
        switch (byte) {
            case '"':
                literal += "\\\"";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(byte) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(byte)));
                    literal += escape;
                } else {
                    literal += byte;
                }
        }
    }
    literal += '"';
    return literal;
}

}  // namespace rquill
