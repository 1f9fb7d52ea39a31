#include "platform/win32/win32_platform.h"

#include <climits>

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

static_assert(static_cast<UINT>(CodePage::ansi) == CP_THREAD_ACP &&
              static_cast<UINT>(CodePage::utf8) == CP_UTF8);

// UTF-8 needs at most three bytes for one UTF-16 unit (four for a pair of two).
constexpr std::size_t utf8BytesPerUnit = 3;

}  // namespace

bool Win32Platform::MultiByteToUtf16(CodePage codePage, std::string_view bytes,
                                     std::u16string& text) {
    text.clear();
    if (bytes.empty()) {
        return true;
    }
    if (bytes.size() > INT_MAX) {
        return false;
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
        text.clear();
        return false;
    }
    text.resize(static_cast<std::size_t>(units));
    return true;
}

bool Win32Platform::Utf16ToUtf8(std::u16string_view text, std::string& bytes) {
    bytes.clear();
    if (text.empty()) {
        return true;
    }
    if (text.size() > INT_MAX / utf8BytesPerUnit) {
        return false;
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
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(written));
    return true;
}

}  // namespace lumenpyx::platform::win32
