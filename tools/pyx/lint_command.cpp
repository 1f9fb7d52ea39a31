#include "lint_command.h"

#include <algorithm>
#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "json_output.h"
#include "lint.h"
#include "output_colour.h"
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
    "mark, text after the root). FILE - reads standard input.\n"
    "\n"
    "  --allow ID          accept a finding on purpose: ID as shown in brackets accepts it for\n"
    "                      that layer (percentages-below-100:banner), the part before ':' every\n"
    "                      finding of its kind; may be repeated\n"
    "  --format text|json  json prints one document: {\"command\": \"lint\", \"findings\": [...],\n"
    "                      \"exitCode\": N}\n"
    "  -h, --help          this text\n"
    "\n"
    "Example:\n"
    "  pyx lint --allow percentages-below-100:upgrade-banner-rollout data/pyxconfig.json\n"
    "\n"
    "The exit code is 0 when every file is clean, 1 with warnings only, 2 with an error or a\n"
    "wrong command line; accepted findings count for nothing.\n";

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

}  // namespace

int LintCommand(const std::vector<std::string>& arguments) {
    const auto options = ParseCommandOptions(arguments, {"--allow", "--format"});
    if (options.help) {
        std::fputs(lintUsage, stdout);
        return 0;
    }
    const std::optional<OutputFormat> format = FormatOption(options);
    std::string error = options.error;
    if (error.empty() && !format.has_value()) {
        error = "--format takes text or json";
    }
    if (error.empty() && options.operands.empty()) {
        error = "no FILE given";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "pyx lint: %s\nTry 'pyx lint --help'.\n", error.c_str());
        return 2;
    }
    const auto allowed = options.allValues.find("--allow");
    const std::vector<std::string> allowances =
        allowed != options.allValues.end() ? allowed->second : std::vector<std::string>{};
    const bool colour = *format == OutputFormat::text && ColourWanted();
    int exitCode = 0;
    JsonValue findingsJson = JsonValue::Array();
    for (const std::string& file : options.operands) {
        const bool standardInput = file == "-";
        const std::string name = standardInput ? "<stdin>" : file;
        std::vector<Finding> findings = standardInput
                                            ? LintBytes(lumenpyx::platform::StandardInputBytes())
                                            : LintFile(TextOfArgument(file));
        findings.erase(
            std::remove_if(findings.begin(), findings.end(),
                           [&](const Finding& finding) { return IsAllowed(finding, allowances); }),
            findings.end());
        for (const auto& finding : findings) {
            if (*format == OutputFormat::json) {
                findingsJson.Append(FindingJson(name, finding));
            } else {
                std::printf("%s\n", FindingLine(name, finding, colour).c_str());
            }
        }
        exitCode = std::max(exitCode, LintExitCode(findings));
    }
    if (*format == OutputFormat::json) {
        JsonValue document = JsonValue::Object();
        document.Set("command", JsonValue::String("lint"))
            .Set("findings", std::move(findingsJson))
            .Set("exitCode", JsonValue::Integer(exitCode));
        std::fputs(document.Text().c_str(), stdout);
    }
    return exitCode;
}

}  // namespace pyx
