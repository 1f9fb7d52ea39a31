// PnJson file access: a whole file decoded by its byte-order mark, and a document saved as
// UTF-8 with a byte-order mark. The operating system is reached only through the platform
// layer; Document::LoadFile and Document::SaveFile are defined with these helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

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

// A whole file's text, read once. Where every decoding of the bytes gives the same units, UTF-8
// after the mark and ASCII alone without one (the same in every ANSI code page), they are kept
// as they are for a reader of UTF-8; other bytes are decoded at once, as LoadFile decodes them.
class FileText {
  public:
    // Empty when the file cannot be read, no memory is left for it or the system refuses to
    // decode it. When given, tooLarge is set to whether the file was larger than a read takes
    // or than the memory left for its bytes.
    static std::optional<FileText> Read(const char16_t* path, bool* tooLarge = nullptr);

    // True when the text is kept as UTF-8 bytes.
    bool IsUtf8() const { return utf8Length >= 0; }
    // The UTF-8 text's bytes, before the first zero byte (which follows them); empty when the
    // text is units.
    std::string_view Utf8() const;
    // The units a parse reads: those before the first zero unit, at most as many as a position
    // counts. UTF-8 bytes are decoded now and dropped; empty when the system refuses that.
    std::optional<std::u16string_view> Units();

  private:
    // The file's bytes as read, not zeroed first; a zero byte follows them.
    lumenpyx::platform::FileBuffer bytes;
    std::size_t utf8Start = 0;     // the mark's length, if any
    std::int32_t utf8Length = -1;  // -1 when the text is units
    std::optional<std::u16string> units;
};

// Saves a file's bytes as SaveFile saves a document's: the missing directories of the path are
// created, then the file is replaced by the bytes. Empty bytes stand for a document without a
// root: the file is left existing and empty, and the answer is 0. 0 for a null path or a
// failed replace, else 1. When given, replaced receives what the replacement answered (for a
// null path: nothing failed, nothing was tried).
int SaveFileBytes(const char16_t* path, std::string_view bytes,
                  lumenpyx::platform::ReplaceFileResult* replaced = nullptr);

// SaveFileBytes of the bytes a source hands over, written as they come, with the rename's
// durability as the platform's ReplaceFileFrom takes it; answers what the replacement answered
// (for a null path: nothing failed, nothing was tried).
lumenpyx::platform::ReplaceFileResult SaveFileFrom(const char16_t* path,
                                                   const lumenpyx::platform::ByteSource& bytes,
                                                   lumenpyx::platform::RenameDurability durability);

}  // namespace PnJson
