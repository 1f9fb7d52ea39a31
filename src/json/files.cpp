#include "json/files.h"

#include <cstdint>
#include <iterator>
#include <new>
#include <string_view>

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
    {"\xEF\xBB\xBF", CodePage::utf8},
    {"\xFF\xFE", std::nullopt},
    {"", CodePage::ansi},
};

// Zero bytes put after a file's bytes: enough to end the text in every encoding, the odd
// final byte of UTF-16 data included.
constexpr std::size_t terminatingZeros = 4;

// The size limit of a read: the 32-bit size a file's length is taken as.
constexpr std::uint64_t largestFileSize = 0xFFFFFFFFu;

// The mark is compared byte by byte, so a shorter buffer fails at its terminating zero.
bool StartsWithMark(const char* bytes, std::string_view mark) {
    for (std::size_t index = 0; index < mark.size(); ++index) {
        if (bytes[index] != mark[index]) {
            return false;
        }
    }
    return true;
}

const Encoding& EncodingOf(const char* bytes) {
    for (const Encoding& encoding : encodings) {
        if (StartsWithMark(bytes, encoding.mark)) {
            return encoding;
        }
    }
    return encodings[std::size(encodings) - 1];
}

// The text of UTF-16LE units in a buffer that ends in a zero unit.
std::u16string LittleEndianUnits(const char* bytes) {
    std::size_t length = 0;
    while (bytes[length] != '\0' || bytes[length + 1] != '\0') {
        length += 2;
    }
    return lumenpyx::platform::DecodeUtf16LittleEndian(std::string_view(bytes, length));
}

// Reads the whole file followed by the terminating zeros; false when it cannot be read or no
// memory is left for it.
bool ReadWithTerminatingZeros(const char16_t* path, std::string& bytes) {
    try {
        if (CurrentPlatform().ReadWholeFile(path, largestFileSize, bytes) !=
            lumenpyx::platform::ReadFileStatus::ok) {
            return false;
        }
        bytes.append(terminatingZeros, '\0');
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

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
    const Encoding& encoding = EncodingOf(bytes);
    const char* data = bytes + encoding.mark.size();
    if (!encoding.codePage.has_value()) {
        return LittleEndianUnits(data);
    }
    return CurrentPlatform().MultiByteToUtf16(*encoding.codePage, std::string_view(data));
}

std::optional<std::string> EncodeText(const char16_t* text) {
    std::optional<std::string> bytes =
        CurrentPlatform().Utf16ToUtf8(text != nullptr ? std::u16string_view(text) : u"");
    if (!bytes.has_value()) {
        return std::nullopt;
    }
    for (const Encoding& encoding : encodings) {
        if (encoding.codePage == CodePage::utf8) {
            bytes->insert(0, encoding.mark);
            break;
        }
    }
    return bytes;
}

int Document::LoadFile(const char16_t* path) {
    ReplaceRoot(nullptr);
    error = Error();
    if (path == nullptr) {
        return 0;
    }
    std::string bytes;
    if (!ReadWithTerminatingZeros(path, bytes)) {
        return 0;
    }
    const std::optional<std::u16string> text = DecodeText(bytes.data());
    if (!text.has_value()) {
        return 0;
    }
    return Parse(text->c_str());
}

int Document::SaveFile(const char16_t* path) const {
    if (path == nullptr) {
        return 0;
    }
    EnsureParentDirectories(path);
    const std::u16string text = ToText();
    if (text.empty()) {
        // Without a root the file is still left existing and empty.
        CurrentPlatform().ReplaceFile(path, {});
        return 0;
    }
    const std::optional<std::string> bytes = EncodeText(text.c_str());
    if (!bytes.has_value()) {
        return 0;
    }
    return CurrentPlatform().ReplaceFile(path, *bytes) ? 1 : 0;
}

}  // namespace PnJson
