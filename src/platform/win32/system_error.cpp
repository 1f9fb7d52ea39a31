/*
 * Turns the calling thread's last Win32 error into UTF-8 text and tests whether a path opens for
 * reading as a disk file. The error code belongs to the thread and later system calls may
 * overwrite it, so ask for the text right after the call that failed.
 */
#include <windows.h>

#include "platform/system_error.h"
#include "platform/win32/wide_string.h"

namespace lumenpyx::platform {
namespace {

// FormatMessageW's text of the code, without its closing period and line break.
std::optional<std::string> MessageOf(DWORD code) {
    if (code == ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t buffer[512];
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]), nullptr);
    // Trimming lets the number follow on the same line: "Access is denied." with its line break
    // becomes "Access is denied (error 5)". When the system has no text, length is 0 and only
    // "(error 5)" remains.
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                          buffer[length - 1] == L' ' || buffer[length - 1] == L'.')) {
        --length;
    }
    std::string text;
    if (length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr,
                                             0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size,
                            nullptr, nullptr);
    }
    return text + (text.empty() ? "" : " ") + "(error " + std::to_string(code) + ")";
}

}  // namespace

void ClearLastError() {
    SetLastError(ERROR_SUCCESS);
}

std::optional<std::string> LastErrorText() {
    return MessageOf(GetLastError());
}

bool LastErrorIsAccessDenied() {
    return GetLastError() == ERROR_ACCESS_DENIED;
}

std::optional<std::string> LastLoadErrorText() {
    return LastErrorText();
}

std::optional<std::string> ReadingProblem(const std::u16string& path) {
    const HANDLE file = CreateFileW(win32::WideText(path), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The fallback serves a failed open that left code 0, for which MessageOf gives nothing;
        // nullopt here would tell the caller that the file is readable.
        return MessageOf(GetLastError()).value_or("it cannot be opened");
    }
    // Devices such as NUL and pipes open successfully too, so the handle's type decides.
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!disk) {
        return std::string(notARegularFile);
    }
    return std::nullopt;
}

}  // namespace lumenpyx::platform
