// The diagnostics log. A statement is written as
//     if (logEnabled) DiagnosticLog::Acquire().Append(u"text").Append(number).EndLine();
// Acquire holds the log's re-entrant lock until EndLine, on the same thread, so one statement
// forms one line.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumenpyx {

// Non-zero when the host product switched the log on; set once at module load.
extern std::int32_t logEnabled;

class DiagnosticLog {
  public:
    static DiagnosticLog& Acquire();
    DiagnosticLog& Append(std::u16string_view text);
    DiagnosticLog& Append(std::int32_t number);
    DiagnosticLog& EndLine();
};

}  // namespace lumenpyx
