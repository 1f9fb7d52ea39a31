// The writer's text of strings and numbers written straight as the UTF-8 bytes of a saved file,
// for a caller that lays out a document's text itself without building the tree or its UTF-16
// text. Each piece is measured first and then written through a pointer, so that the caller
// sizes its buffer once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace PnJson {

// Quotation mark, the text with the writer's escapes, quotation mark, in UTF-8: the bytes a
// saved file holds for WriteQuoted's text. A surrogate without its partner is written as
// "\u" and four lower-case hex digits, as the writer's other "\u" escapes.
std::size_t QuotedUtf8Length(std::u16string_view text);
// Writes the quoted text at out; answers the position after it.
char* WriteQuotedUtf8(char* out, std::u16string_view text);

// The number in decimal, as the writer writes a ValueLong.
std::size_t DecimalLength(std::int32_t number);
char* WriteDecimal(char* out, std::int32_t number);

}  // namespace PnJson
