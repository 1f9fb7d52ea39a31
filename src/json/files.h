// PnJson file access: a whole file decoded by its byte-order mark, and a document saved as
// UTF-8 with a byte-order mark. The operating system is reached only through the platform
// layer; Document::LoadFile and Document::SaveFile are defined with these helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PnJson {

// The mark a saved file starts with, before its UTF-8 text.
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Creates each missing directory of a file path: every prefix that ends in "\" at index 3 or
// later (so a drive such as "C:\" is never tried), left to right. The last component is never
// created; failures to create are ignored. 0 only for a null path.
int EnsureParentDirectories(const char16_t* path);

// The text of a whole file's bytes, which must be followed by at least three zero bytes: UTF-8
// after EF BB BF, UTF-16 little-endian after FF FE, else the ANSI code page. The text ends at
// the first zero byte (zero unit for UTF-16). Empty when the system refuses the conversion.
std::optional<std::u16string> DecodeText(const char* bytes);
// The same for the bytes alone, read as if zero bytes followed them: an odd final byte of
// UTF-16 data is one unit with a zero high byte.
std::optional<std::u16string> DecodeBytes(std::string_view bytes);

// The bytes of a saved file: EF BB BF, then the text as UTF-8 without a terminating zero.
// Empty when the system refuses the conversion. A null text counts as empty text.
std::optional<std::string> EncodeText(const char16_t* text);

// Saves a file's bytes as SaveFile saves a document's: the missing directories of the path are
// created, then the file is replaced by the bytes. Empty bytes stand for a document without a
// root: the file is left existing and empty, and the answer is 0. 0 for a null path or a
// failed replace, else 1.
int SaveFileBytes(const char16_t* path, std::string_view bytes);

}  // namespace PnJson
