#include "platform/posix/posix_platform.h"

#include <iconv.h>

#include <cerrno>

#include "platform/text_conversion.h"

namespace lumenpyx::platform::posix {
namespace {

// Closes a conversion descriptor when the scope ends.
class ScopedConversion {
  public:
    ScopedConversion() : descriptor(::iconv_open("UTF-16LE", "WINDOWS-1252")) {}
    ~ScopedConversion() {
        if (Valid()) {
            ::iconv_close(descriptor);
        }
    }
    ScopedConversion(const ScopedConversion&) = delete;
    ScopedConversion& operator=(const ScopedConversion&) = delete;

    bool Valid() const { return descriptor != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return descriptor; }

  private:
    iconv_t descriptor;
};

std::optional<std::u16string> Windows1252ToUtf16(std::string_view bytes) {
    ScopedConversion conversion;
    if (!conversion.Valid()) {
        return std::nullopt;
    }
    std::string input(bytes);
    std::string output(input.size() * 2, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    while (inLeft > 0) {
        if (::iconv(conversion.Get(), &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL) {
            return std::nullopt;
        }
        // glibc leaves the five unassigned bytes unmapped; Windows maps each to the control
        // character of the same value.
        *out++ = *in++;
        *out++ = '\0';
        --inLeft;
        outLeft -= 2;
    }
    output.resize(output.size() - outLeft);
    return DecodeUtf16LittleEndian(output);
}

}  // namespace

std::optional<std::u16string> PosixPlatform::MultiByteToUtf16(CodePage codePage,
                                                              std::string_view bytes) {
    switch (codePage) {
        case CodePage::utf8:
            return DecodeUtf8(bytes);
        case CodePage::ansi:
            return Windows1252ToUtf16(bytes);
    }
    return std::nullopt;
}

std::optional<std::string> PosixPlatform::Utf16ToUtf8(std::u16string_view text) {
    return EncodeUtf8(text);
}

}  // namespace lumenpyx::platform::posix
