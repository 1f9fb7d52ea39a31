/*
 * Runs the lint checks over every operand and turns the findings into text lines or one JSON
 * document. LintOperand expands an operand into named lists of findings; LintCommand then drops
 * those that the --allow values accept, outputs the rest and raises the exit code. Text lines are
 * printed as they come, while JSON is gathered in arrays and written once at the end. Matched
 * allowances are tracked across all operands, so the unmatched ones are known only after the last
 * file.
 */
#include "lint_command.h"

#include <algorithm>
#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "exit_codes.h"
#include "json_output.h"
#include "lint.h"
#include "output_colour.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "utf8_text.h"

namespace pyx {
namespace {

using namespace lumenpyx::authoring;

const char* const lintUsage =
    "usage: pyx lint [--allow ID]... [--format text|json] FILE...\n"
    "\n"
    "Reads each configuration or record FILE as the component reads it and prints one line\n"
    "per finding, FILE:LINE:COLUMN: error|warning: message [ID]. Errors are what the\n"
    "component ignores or drops (a text that does not parse, a root that is not an array, a\n"
    "layer without usable \"strategies\"); warnings are what it reads otherwise than written\n"
    "(a layer without \"ver\" or \"consistent\", keys it does not read, values that read as 0,\n"
    "duplicate layer or strategy ids, percentages that do not add up to 100, negative\n"
    "percentages, strategy id 0, unpaired surrogates, non-ASCII text without a byte-order\n"
    "mark, text after the root). FILE - reads standard input; a folder lints the data files in\n"
    "it (pyxconfig.json, pyxconfigTid.json, pyxrecord.json, and those in its data folder).\n"
    "\n"
    "  --allow ID          accept a finding on purpose: ID as shown in brackets accepts it for\n"
    "                      that layer (percentages-below-100:banner), the part before ':' every\n"
    "                      finding of its kind; may be repeated; one that accepts no finding\n"
    "                      is itself a warning\n"
    "  --format text|json  json prints one document: {\"command\": \"lint\", \"findings\": [...],\n"
    "                      \"unmatchedAllowances\": [...], \"exitCode\": N}\n"
    "  -h, --help          this text\n"
    "\n"
    "Example:\n"
    "  pyx lint --allow percentages-below-100:upgrade-banner-rollout data/pyxconfig.json\n"
    "\n"
    "The exit code is 0 when every file is clean, 1 with findings (errors or warnings, an\n"
    "allowance that accepts nothing), 2 when a FILE cannot be read or for a wrong command\n"
    "line; accepted findings count for nothing.\n";

// The layer and parserCode keys are set even when the finding has no such value; they then hold a
// default-constructed JsonValue, so the set of keys does not vary between findings.
JsonValue FindingJson(const std::string& file, const Finding& finding) {
    JsonValue json = JsonValue::Object();
    json.Set("file", JsonValue::String(file))
        .Set("line", JsonValue::Integer(finding.line))
        .Set("column", JsonValue::Integer(finding.column))
        .Set("severity",
             JsonValue::String(finding.severity == Severity::error ? "error" : "warning"))
        .Set("id", JsonValue::String(finding.id))
        .Set("layer",
             finding.layer.has_value() ? JsonValue::String(Utf8(*finding.layer)) : JsonValue())
        .Set("allow", JsonValue::String(AllowanceName(finding)))
        .Set("message", JsonValue::String(finding.message))
        .Set("parserCode", finding.parseErrorCode.has_value()
                               ? JsonValue::Integer(*finding.parseErrorCode)
                               : JsonValue());
    return json;
}

// Pairs findings with a display name, because one folder operand can yield several files.
struct LintedFile {
    std::string name;  // as the findings name it
    std::vector<Finding> findings;
};

// Standard input, read as a file is, within the same bound.
std::vector<Finding> LintStandardInput() {
    std::string bytes;
    // A false result becomes a finding rather than a separate failure, so it takes the same path
    // through filter, output and exit code as the others.
    if (!lumenpyx::platform::StandardInputBytes(largestReadableFile, bytes)) {
        return {UnreadableFileFinding("it is larger than the component reads (4 GiB)")};
    }
    return LintBytes(bytes);
}

// The files an operand names: standard input, a file, or the data files of a folder.
std::vector<LintedFile> LintOperand(const std::string& operand) {
    // The dash is tested before any path handling, so a file really named - has to be given as ./-
    // instead.
    if (operand == "-") {
        return {{"<stdin>", LintStandardInput()}};
    }
    std::u16string path = TextOfArgument(operand);
    const auto attributes = lumenpyx::platform::CurrentPlatform().QueryAttributes(path);
    // A path without attributes also goes to LintFile, so a missing file is dealt with there and
    // not here.
    if (!attributes.has_value() || !attributes->directory) {
        return {{operand, LintFile(path)}};
    }
    if (path.back() != u'\\' && path.back() != u'/') {
        path += u'\\';
    }
    std::vector<LintedFile> linted;
    for (const std::u16string& file : DataFilesIn(path)) {
        // Named by the file's own path, not by the operand, so that findings from one folder can
        // be told apart.
        linted.push_back({PathText(file), LintFile(file)});
    }
    // A folder with nothing to lint yields a finding, since an empty list would add nothing to the
    // output or the exit code and the operand would pass unnoticed.
    if (linted.empty()) {
        linted.push_back(
            {operand,
             {UnreadableFileFinding("it is a directory without data files (pyxconfig.json, "
                                    "pyxconfigTid.json, pyxrecord.json, or a data folder "
                                    "with them)")}});
    }
    return linted;
}

}  // namespace

int LintCommand(const std::vector<std::string>& arguments) {
    const auto options = ParseCommandOptions(arguments, {"--allow", "--format"});
    if (options.help) {
        std::fputs(lintUsage, stdout);
        return exitClean;
    }
    const std::optional<OutputFormat> format = FormatOption(options);
    // Only the first error is kept: one from the parser comes before a bad format, and that before
    // a missing FILE. Getting past these tests means that format has a value, which each later
    // *format depends on.
    std::string error = options.error;
    if (error.empty() && !format.has_value()) {
        error = "--format takes text or json";
    }
    if (error.empty() && options.operands.empty()) {
        error = "no FILE given";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "pyx lint: %s\nTry 'pyx lint --help'.\n", error.c_str());
        return exitTrouble;
    }
    // The option may be repeated, so the list of all its values is needed; without --allow the
    // list is empty.
    const auto allowed = options.allValues.find("--allow");
    const std::vector<std::string> allowances =
        allowed != options.allValues.end() ? allowed->second : std::vector<std::string>{};
    const bool colour = *format == OutputFormat::text && ColourWanted();
    // Runs parallel to allowances, one flag per index, and outlives the loop over the operands: a
    // match in a single file is enough to count as used.
    std::vector<bool> allowanceUsed(allowances.size(), false);
    int exitCode = exitClean;
    JsonValue findingsJson = JsonValue::Array();
    for (const std::string& operand : options.operands) {
        for (LintedFile& file : LintOperand(operand)) {
            std::vector<Finding>& findings = file.findings;
            // Tells whether a finding is accepted and marks the allowances that do so. The loop
            // does not stop at the first match: with percentages-below-100 and
            // percentages-below-100:banner both given, a finding for banner has to mark both, or
            // the second would be reported as accepting nothing.
            const auto accepted = [&](const Finding& finding) {
                bool any = false;
                for (std::size_t index = 0; index < allowances.size(); ++index) {
                    if (Accepts(allowances[index], finding)) {
                        allowanceUsed[index] = true;
                        any = true;
                    }
                }
                return any;
            };
            // remove_if applies the predicate to each finding, which also fills allowanceUsed.
            // This has to come before the exit code is taken below, so that accepted findings do
            // not count.
            findings.erase(std::remove_if(findings.begin(), findings.end(), accepted),
                           findings.end());
            for (const auto& finding : findings) {
                if (*format == OutputFormat::json) {
                    findingsJson.Append(FindingJson(file.name, finding));
                } else {
                    std::printf("%s\n", FindingLine(file.name, finding, colour).c_str());
                }
            }
            // Keeps the highest code so far: files giving 0, 2 and 1 end in 2. This relies on the
            // codes rising with severity.
            exitCode = std::max(exitCode, LintExitCode(findings));
        }
    }
    // A misspelt allowance would otherwise hide nothing and say nothing.
    JsonValue unmatchedJson = JsonValue::Array();
    for (std::size_t index = 0; index < allowances.size(); ++index) {
        if (allowanceUsed[index]) {
            continue;
        }
        // Raises a clean run to exitFindings but leaves a higher code from an earlier file in
        // place.
        exitCode = std::max(exitCode, exitFindings);
        if (*format == OutputFormat::json) {
            unmatchedJson.Append(JsonValue::String(allowances[index]));
        } else {
            // Goes to stderr, so that standard output holds finding lines only.
            std::fprintf(stderr, "pyx lint: warning: --allow %s accepts no finding\n",
                         allowances[index].c_str());
        }
    }
    // The document is printed even when nothing was found, and only here, once the unmatched
    // allowances have had their say in exitCode.
    if (*format == OutputFormat::json) {
        JsonValue document = JsonValue::Object();
        document.Set("command", JsonValue::String("lint"))
            .Set("findings", std::move(findingsJson))
            .Set("unmatchedAllowances", std::move(unmatchedJson))
            .Set("exitCode", JsonValue::Integer(exitCode));
        std::fputs(document.Text().c_str(), stdout);
    }
    return exitCode;
}

}  // namespace pyx
