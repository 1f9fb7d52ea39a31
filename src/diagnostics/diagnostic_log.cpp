#include "diagnostics/diagnostic_log.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "diagnostics/log_file_location.h"
#include "diagnostics/log_switch.h"
#include "platform/executable_path.h"

namespace lumenpyx {
namespace {

// A file larger than this is started afresh by the first statement of a process.
constexpr std::uint64_t largestAppendedSize = 10485760;

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view separator =
    "=====================================================================\n\n";

// Created before logEnabled below (same translation unit, so in this order) and deleted by the
// log's teardown. It stays until the process ends when no statement ever ran.
platform::ReentrantLock* logLock = new platform::ReentrantLock();

DiagnosticLog* logObject = nullptr;
bool teardownRegistered = false;

// An exception (an allocation failure) ends the statement early and goes on to the caller; the
// lock is left on the way, or every other thread that logs would wait for it for ever.
template <typename Action>
void LeaveLockOnException(Action&& action) {
    try {
        action();
    } catch (...) {
        logLock->Leave();
        throw;
    }
}

}  // namespace

std::int32_t logEnabled = ReadLogSwitch();

DiagnosticLog& DiagnosticLog::Acquire() {
    logLock->Enter();
    if (logObject == nullptr) {
        LeaveLockOnException([] {
            std::unique_ptr<DiagnosticLog> built(new DiagnosticLog());
            built->OpenLogFile();
            logObject = built.release();
        });
        if (!teardownRegistered) {
            // Registered at first use, after the module's other static objects were built, so
            // the log is torn down before they are destroyed.
            std::atexit(&DiagnosticLog::Teardown);
            teardownRegistered = true;
        }
    }
    return *logObject;
}

DiagnosticLog& DiagnosticLog::Append(std::u16string_view text) {
    if (file == nullptr) {
        return *this;
    }
    LeaveLockOnException([this, text] {
        WritePrefix();
        // Items are zero-terminated strings: nothing after a NUL is written.
        std::u16string_view item = text;
        const std::size_t end = item.find(u'\0');
        if (end != std::u16string_view::npos) {
            item = item.substr(0, end);
        }
        if (const std::optional<std::string> bytes =
                platform::CurrentPlatform().Utf16ToUtf8(item)) {
            WriteText(*bytes);
        }
    });
    return *this;
}

DiagnosticLog& DiagnosticLog::Append(std::int32_t number) {
    if (file == nullptr) {
        return *this;
    }
    LeaveLockOnException([this, number] {
        WritePrefix();
        WriteText(std::to_string(number));
    });
    return *this;
}

DiagnosticLog& DiagnosticLog::EndLine() {
    if (file != nullptr) {
        LeaveLockOnException([this] {
            WriteText("\n");
            FlushPending();
        });
        lineStarted = 0;
    }
    logLock->Leave();
    return *this;
}

void DiagnosticLog::ResetForTesting() {
    Teardown();
    if (logLock == nullptr) {
        logLock = new platform::ReentrantLock();
    }
}

void DiagnosticLog::OpenLogFile() {
    platform::Platform& system = platform::CurrentPlatform();
    std::u16string executablePath;
    if (platform::WholeExecutablePath(executablePath) != platform::ExecutablePathState::whole) {
        return;
    }
    path = LogFilePath(executablePath);

    const std::optional<platform::FoundFile> found = system.FindFile(path);
    const bool truncate = found.has_value() && found->size > largestAppendedSize;
    const bool emptyAtOpening = !found.has_value() || found->size == 0 || truncate;
    file = system.OpenAppendFile(path, truncate);
    if (file == nullptr) {
        return;
    }
    // Both reach the disk with the first statement's line.
    if (emptyAtOpening) {
        pending = byteOrderMark;
    }
    WriteText(separator);
}

void DiagnosticLog::WritePrefix() {
    if (file == nullptr || lineStarted != 0) {
        return;
    }
    platform::Platform& system = platform::CurrentPlatform();
    const platform::CalendarFields now = system.LocalTime();
    const auto threadId = static_cast<std::int32_t>(system.CurrentThreadId());
    char prefix[96];
    const int length = std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d|~%04d| ",
                                     now.year, now.month, now.day, now.hour, now.minute, now.second,
                                     static_cast<int>(threadId));
    if (length > 0) {
        WriteText(std::string_view(prefix, static_cast<std::size_t>(length)));
    }
    lineStarted = 1;
}

void DiagnosticLog::WriteText(std::string_view bytes) {
    for (const char byte : bytes) {
        if (byte == '\n') {
            pending += '\r';
        }
        pending += byte;
    }
}

void DiagnosticLog::FlushPending() {
    if (!pending.empty()) {
        file->Write(pending);
        pending.clear();
    }
    file->Flush();
}

void DiagnosticLog::Teardown() {
    if (logObject == nullptr) {
        return;
    }
    if (logObject->file != nullptr) {
        logObject->FlushPending();
    }
    delete logObject;
    logObject = nullptr;
    delete logLock;
    logLock = nullptr;
}

}  // namespace lumenpyx
