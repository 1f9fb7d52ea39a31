#include "json/files.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>

#include "json/text_reader.h"
#include "json/value.h"
#include "platform/platform.h"
#include "platform/text_conversion.h"

namespace PnJson {
namespace {

using lumenpyx::platform::CodePage;
using lumenpyx::platform::CurrentPlatform;

// One row of the encodings a file may be in, searched in order when loading.
struct Encoding {
    std::string_view mark;
    // The multi-byte code page; empty for UTF-16 little-endian, taken unit by unit.
    std::optional<CodePage> codePage;
};

constexpr Encoding encodings[] = {
    {utf8ByteOrderMark, CodePage::utf8},
    {"\xFF\xFE", std::nullopt},
    {"", CodePage::ansi},
};

// The size limit of a read: the 32-bit size a file's length is taken as.
constexpr std::uint64_t largestFileSize = 0xFFFFFFFFu;

// No mark holds a zero byte, so bytes shorter than a mark never match it, with or without the
// zeros that follow them in a read buffer.
const Encoding& EncodingOf(std::string_view bytes) {
    for (const Encoding& encoding : encodings) {
        if (bytes.starts_with(encoding.mark)) {
            return encoding;
        }
    }
    return encodings[std::size(encodings) - 1];
}

// The bytes in a zeroed buffer before its first zero unit, counted in whole units from its
// start: they hold the mark and all of the data, up to its first zero byte, of every row.
std::size_t LengthBeforeZeroUnit(const char* bytes) {
    std::size_t length = 0;
    while (bytes[length] != '\0' || bytes[length + 1] != '\0') {
        length += 2;
    }
    return length;
}

// The text of the data after the mark, up to the first zero byte (zero unit for UTF-16).
std::optional<std::u16string> DecodeData(const Encoding& encoding, std::string_view data) {
    if (!encoding.codePage.has_value()) {
        return lumenpyx::platform::DecodeUtf16LittleEndianString(data);
    }
    return CurrentPlatform().MultiByteToUtf16(*encoding.codePage, data.substr(0, data.find('\0')));
}

// The length of the UTF-8 text the bytes hold as they are, or -1: after the mark when they are
// well-formed; without a mark when they are ASCII, which every ANSI code page reads as ASCII.
std::int32_t Utf8TextLength(std::string_view bytes) {
    const Encoding& encoding = EncodingOf(bytes);
    if (encoding.codePage == CodePage::utf8) {
        return ValidUtf8Length(bytes.substr(encoding.mark.size()));
    }
    if (encoding.codePage == CodePage::ansi) {
        const std::string_view text = bytes.substr(0, bytes.find('\0'));
        if (IsAscii(text) &&
            text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return static_cast<std::int32_t>(text.size());
        }
    }
    return -1;
}

// The units the parse reads: those before the first zero unit, which ends a text for the parse,
// at most as many as a position counts. The platform's decoding might answer a zero unit for
// bytes without one, so the text is searched for it rather than trusted.
std::int32_t ParsedLength(std::u16string_view text) {
    const std::size_t zero = text.find(u'\0');
    const std::size_t length = zero == std::u16string_view::npos ? text.size() : zero;
    return static_cast<std::int32_t>(
        std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
}

// The whole file's bytes, in storage not zeroed first; empty when it cannot be read or no memory
// is left for them, which sets tooLarge when given, as does a file larger than a read takes.
std::optional<lumenpyx::platform::FileBuffer> ReadBytes(const char16_t* path,
                                                        bool* tooLarge = nullptr) {
    lumenpyx::platform::FileBuffer buffer;
    lumenpyx::platform::ReadFileStatus status = lumenpyx::platform::ReadFileStatus::ok;
    try {
        status = CurrentPlatform().ReadWholeFileInto(path, largestFileSize, buffer);
    } catch (const std::bad_alloc&) {
        status = lumenpyx::platform::ReadFileStatus::tooLarge;
    }
    if (tooLarge != nullptr) {
        *tooLarge = status == lumenpyx::platform::ReadFileStatus::tooLarge;
    }
    if (status != lumenpyx::platform::ReadFileStatus::ok) {
        return std::nullopt;
    }
    return buffer;
}

// Replaces the file by the bytes; empty bytes leave it empty and answer 0.
int ReplaceWithBytes(const char16_t* path, std::string_view bytes,
                     lumenpyx::platform::ReplaceFileResult* replaced = nullptr) {
    const lumenpyx::platform::ReplaceFileResult result = CurrentPlatform().ReplaceFile(path, bytes);
    if (replaced != nullptr) {
        *replaced = result;
    }
    return result && !bytes.empty() ? 1 : 0;
}

}  // namespace

std::optional<FileText> FileText::Read(const char16_t* path, bool* tooLarge) {
    std::optional<lumenpyx::platform::FileBuffer> bytes = ReadBytes(path, tooLarge);
    if (!bytes.has_value()) {
        return std::nullopt;
    }
    FileText text;
    text.utf8Start = EncodingOf(bytes->Bytes()).mark.size();
    text.utf8Length = Utf8TextLength(bytes->Bytes());
    if (text.utf8Length < 0) {
        // Decoded at once, and the bytes go before anything reads the text.
        text.units = DecodeBytes(bytes->Bytes());
        if (!text.units.has_value()) {
            return std::nullopt;
        }
    } else {
        text.bytes = std::move(*bytes);
    }
    return text;
}

std::string_view FileText::Utf8() const {
    if (utf8Length < 0) {
        return {};
    }
    return bytes.Bytes().substr(utf8Start, static_cast<std::size_t>(utf8Length));
}

std::optional<std::u16string_view> FileText::Units() {
    if (!units.has_value()) {
        units = DecodeBytes(bytes.Bytes());
        bytes.Clear();
        utf8Length = -1;
        if (!units.has_value()) {
            return std::nullopt;
        }
    }
    return std::u16string_view(*units).substr(0, static_cast<std::size_t>(ParsedLength(*units)));
}

int EnsureParentDirectories(const char16_t* path) {
    if (path == nullptr) {
        return 0;
    }
    const std::u16string_view whole(path);
    // Index 3 is just past a drive prefix such as "C:\".
    for (std::size_t index = 3; index < whole.size(); ++index) {
        if (whole[index] != u'\\') {
            continue;
        }
        const std::u16string prefix(whole.substr(0, index + 1));
        if (!CurrentPlatform().QueryAttributes(prefix).has_value()) {
            CurrentPlatform().CreateDirectory(prefix);
        }
    }
    return 1;
}

std::optional<std::u16string> DecodeText(const char* bytes) {
    return DecodeBytes(std::string_view(bytes, LengthBeforeZeroUnit(bytes)));
}

std::optional<std::u16string> DecodeBytes(std::string_view bytes) {
    const Encoding& encoding = EncodingOf(bytes);
    return DecodeData(encoding, bytes.substr(encoding.mark.size()));
}

std::optional<std::string> EncodeText(const char16_t* text) {
    const std::optional<std::string> converted =
        CurrentPlatform().Utf16ToUtf8(text != nullptr ? std::u16string_view(text) : u"");
    if (!converted.has_value()) {
        return std::nullopt;
    }
    // One buffer sized once for the mark and the text: inserting the mark in front of the text
    // would move all of it into a larger one.
    std::string bytes;
    bytes.reserve(utf8ByteOrderMark.size() + converted->size());
    bytes.append(utf8ByteOrderMark).append(*converted);
    return bytes;
}

int SaveFileBytes(const char16_t* path, std::string_view bytes,
                  lumenpyx::platform::ReplaceFileResult* replaced) {
    if (path == nullptr) {
        return 0;
    }
    EnsureParentDirectories(path);
    return ReplaceWithBytes(path, bytes, replaced);
}

lumenpyx::platform::ReplaceFileResult SaveFileFrom(
    const char16_t* path, const lumenpyx::platform::ByteSource& bytes,
    lumenpyx::platform::RenameDurability durability) {
    if (path == nullptr) {
        return {};
    }
    EnsureParentDirectories(path);
    return CurrentPlatform().ReplaceFileFrom(path, bytes, durability);
}

int Document::LoadFile(const char16_t* path) {
    ReplaceRoot(nullptr);
    error = Error();
    if (path == nullptr) {
        return 0;
    }
    // The whole tree is built from units, so the bytes are decoded at once, without the check
    // that would keep them as UTF-8, and go before the parse.
    std::optional<std::u16string> text;
    if (std::optional<lumenpyx::platform::FileBuffer> bytes = ReadBytes(path)) {
        text = DecodeBytes(bytes->Bytes());
    }
    if (!text.has_value()) {
        return 0;
    }
    return Parse(text->c_str(), ParsedLength(*text));
}

int Document::SaveFile(const char16_t* path) const {
    if (path == nullptr) {
        return 0;
    }
    EnsureParentDirectories(path);
    const std::u16string text = ToText();
    // Without a root the text is empty, and so are the bytes: the file is still left existing.
    const std::optional<std::string> bytes =
        text.empty() ? std::optional<std::string>(std::string()) : EncodeText(text.c_str());
    if (!bytes.has_value()) {
        return 0;
    }
    return ReplaceWithBytes(path, *bytes);
}

}  // namespace PnJson
