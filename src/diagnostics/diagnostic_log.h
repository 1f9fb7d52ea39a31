// The diagnostics log. A statement is written as
//     if (logEnabled) DiagnosticLog::Acquire().Append(u"text").Append(number).EndLine();
// Acquire holds the log's re-entrant lock until EndLine, on the same thread, so one statement
// forms one line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx {

// Non-zero when the host product switched the log on; set once at module load.
extern std::int32_t logEnabled;

class DiagnosticLog {
  public:
    static DiagnosticLog& Acquire();
    DiagnosticLog& Append(std::u16string_view text);
    DiagnosticLog& Append(std::int32_t number);
    DiagnosticLog& EndLine();

    // For tests only, which need a process that has not logged yet: tears the log down as
    // module unload does (when it was built) and creates a fresh lock.
    static void ResetForTesting();

    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

  private:
    DiagnosticLog() = default;

    // Builds the log object's file on first use: finds the path, applies the size rule,
    // opens the file and writes the separator.
    void OpenLogFile();
    void WritePrefix();
    // Adds UTF-8 bytes to the statement as the runtime's text mode would store them: "\n" as
    // CR LF.
    void WriteText(std::string_view bytes);
    // Hands what was gathered to the file and flushes it.
    void FlushPending();
    static void Teardown();

    std::int32_t lineStarted = 0;
    std::unique_ptr<platform::AppendFile> file;  // null when opening failed
    std::u16string path;                         // empty when the executable path was unusable
    // Bytes not yet handed to the file: a statement reaches it whole, in one write, at EndLine.
    std::string pending;
};

}  // namespace lumenpyx
