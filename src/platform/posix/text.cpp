#include "platform/posix/posix_platform.h"

#include "platform/text_conversion.h"

namespace lumenpyx::platform::posix {

// Both conversions are the portable ones: Windows-1252 stands for the ANSI code page, with the
// five bytes it leaves unassigned mapped as Windows maps them.
std::optional<std::u16string> PosixPlatform::MultiByteToUtf16(CodePage codePage,
                                                              std::string_view bytes) {
    switch (codePage) {
        case CodePage::utf8:
            return DecodeUtf8(bytes);
        case CodePage::ansi:
            return DecodeWindows1252(bytes);
    }
    return std::nullopt;
}

std::optional<std::string> PosixPlatform::Utf16ToUtf8(std::u16string_view text) {
    return EncodeUtf8(text);
}

}  // namespace lumenpyx::platform::posix
