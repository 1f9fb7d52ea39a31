// The PnJson text writer: every value kind appends its own text through Value::Write. The
// pretty layout is fixed to the byte: CR LF line breaks, " : " between key and value, ", "
// between the elements of a multi-line array and members in key order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace PnJson {

// Quotation mark, the text with JSON escapes, quotation mark. Units 1 to 31 without a short
// escape and 127 to 255 become "\u00XX"; units from 256 up stay as they are.
void WriteQuoted(std::u16string& out, std::u16string_view text);
// Appends count spaces; none when count is 0 or less.
void AppendSpaces(std::u16string& out, std::int32_t count);

}  // namespace PnJson
