// pyx lint: reads a configuration or a record as the component does and lists every way in
// which the component would read it otherwise than its author probably meant.
//
// The verdicts (does it parse, is a layer dropped, what a field reads as) come from the
// component's own decoder, parser and reader; the positions come from the tools' scan of the
// same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumenpyx::authoring {

enum class Severity { warning, error };

struct Finding {
    std::int32_t line = 1;
    std::int32_t column = 1;
    Severity severity = Severity::error;
    std::string message;  // UTF-8
};

// The findings for a file's bytes, in the order of the text where the order is the text's.
std::vector<Finding> LintBytes(std::string_view bytes);
// The findings for the file at the path; a file that cannot be read is one error.
std::vector<Finding> LintFile(const std::u16string& path);

// "FILE:LINE:COLUMN: error: message", the form compilers use.
std::string FindingLine(std::string_view fileName, const Finding& finding);
// 0 without findings, 1 with warnings only, 2 with an error.
int LintExitCode(const std::vector<Finding>& findings);

}  // namespace lumenpyx::authoring
