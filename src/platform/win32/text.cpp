/*
 * Converts text between UTF-16 and a code page or UTF-8. Both directions convert into a buffer
 * sized for the worst case, ask for the exact size only if that was too small, and cut the result
 * to the units written. An empty input gives an empty text, while nullopt means failure.
 */
#include "platform/win32/win32_platform.h"

#include <climits>

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

// MultiByteToUtf16 casts the enumerator straight to the system's page number, so the values must
// agree. CP_THREAD_ACP is the ANSI page of the calling thread, so the result can differ between
// threads.
static_assert(static_cast<UINT>(CodePage::ansi) == CP_THREAD_ACP &&
              static_cast<UINT>(CodePage::utf8) == CP_UTF8);

// UTF-8 needs at most three bytes for one UTF-16 unit (four for a pair of two).
constexpr std::size_t utf8BytesPerUnit = 3;

}  // namespace

std::optional<std::u16string> Win32Platform::MultiByteToUtf16(CodePage codePage,
                                                              std::string_view bytes) {
    std::u16string text;
    // The system call treats a length of 0 as an error, so empty input must return before it.
    if (bytes.empty()) {
        return text;
    }
    if (bytes.size() > INT_MAX) {
        return std::nullopt;
    }
    const UINT page = static_cast<UINT>(codePage);
    const int byteCount = static_cast<int>(bytes.size());
    // No code page makes more units than bytes, so the first call fits; the size query stays
    // for a system that answers otherwise.
    text.resize(bytes.size());
    int units = MultiByteToWideChar(page, 0, bytes.data(), byteCount, WideBuffer(text),
                                    static_cast<int>(text.size()));
    if (units == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        units = MultiByteToWideChar(page, 0, bytes.data(), byteCount, nullptr, 0);
        if (units > 0) {
            text.resize(static_cast<std::size_t>(units));
            units = MultiByteToWideChar(page, 0, bytes.data(), byteCount, WideBuffer(text), units);
        }
    }
    if (units <= 0) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(units));
    return text;
}

std::optional<std::string> Win32Platform::Utf16ToUtf8(std::u16string_view text) {
    std::string bytes;
    if (text.empty()) {
        return bytes;
    }
    // Keeps the tripled size within an int: 715827882 units, the most let through, need 2147483646
    // bytes.
    if (text.size() > INT_MAX / utf8BytesPerUnit) {
        return std::nullopt;
    }
    const int unitCount = static_cast<int>(text.size());
    bytes.resize(text.size() * utf8BytesPerUnit);
    int written = WideCharToMultiByte(CP_UTF8, 0, WideUnits(text), unitCount, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, nullptr);
    if (written == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        written = WideCharToMultiByte(CP_UTF8, 0, WideUnits(text), unitCount, nullptr, 0, nullptr,
                                      nullptr);
        if (written > 0) {
            bytes.resize(static_cast<std::size_t>(written));
            written = WideCharToMultiByte(CP_UTF8, 0, WideUnits(text), unitCount, bytes.data(),
                                          written, nullptr, nullptr);
        }
    }
    if (written <= 0) {
        return std::nullopt;
    }
    // Drops the unused reserve: a lone euro sign fills its three bytes, but a surrogate pair
    // reserves six and uses four.
    bytes.resize(static_cast<std::size_t>(written));
    return bytes;
}

}  // namespace lumenpyx::platform::win32
