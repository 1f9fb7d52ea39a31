// pyx lint: reads a configuration or a record as the component does and lists every way in
// which the component would read it otherwise than its author probably meant.
//
// The verdicts (does it parse, is a layer dropped, what a field reads as) come from the
// component's own decoder, parser and reader; the positions come from the tools' scan of the
// same text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenpyx::authoring {

enum class Severity { warning, error };

struct Finding {
    std::int32_t line = 1;
    std::int32_t column = 1;
    Severity severity = Severity::error;
    // What kind of finding it is, such as "missing-consistent": stable, for --allow and tools.
    std::string id;
    std::optional<std::u16string> layer;         // the layer it concerns, when one
    std::string message;                         // UTF-8
    std::optional<std::int32_t> parseErrorCode;  // the component's code, for a parse error
};

// The largest file the component's load takes.
inline constexpr std::uint64_t largestReadableFile = 0xFFFFFFFFu;

// The findings for a file's bytes, in the order of the text where the order is the text's.
std::vector<Finding> LintBytes(std::string_view bytes);
// The findings for the file at the path; a file that cannot be read is one error that says why.
std::vector<Finding> LintFile(const std::u16string& path);

// The one error of a file that cannot be read (id "unreadable-file"), for the reason given.
Finding UnreadableFileFinding(const std::string& reason);

// Why nothing can be read at the path ("it does not exist", "it is a directory"), or nothing
// when a file is there.
std::optional<std::string> UnreadableReason(const std::u16string& path);

// The data files a folder holds, as the component names them: its own pyxconfig.json,
// pyxconfigTid.json and pyxrecord.json (a data folder or an override folder) and those of its
// "data" folder (a data directory), each that exists as a file. The folder's path ends in a
// separator.
std::vector<std::u16string> DataFilesIn(const std::u16string& folder);

// The name an author gives --allow to accept the finding: its id, then ":" and the layer id
// when it concerns a layer.
std::string AllowanceName(const Finding& finding);
// True when the allowance names the finding: its id alone (every such finding) or its
// AllowanceName (that layer's only).
bool Accepts(const std::string& allowance, const Finding& finding);
// True when one of the allowances accepts the finding.
bool IsAllowed(const Finding& finding, const std::vector<std::string>& allowances);

// "FILE:LINE:COLUMN: error: message [allowance name]", the form compilers use; with colour,
// the severity in the colours compilers give it (ANSI bold red or magenta).
std::string FindingLine(std::string_view fileName, const Finding& finding, bool colour = false);
// exitClean without findings, exitTrouble when the file could not be read, exitFindings otherwise.
int LintExitCode(const std::vector<Finding>& findings);

}  // namespace lumenpyx::authoring
