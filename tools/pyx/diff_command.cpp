/*
 * Compares two configuration files named on the command line and prints the outcome as text or
 * JSON. DiffCommand checks the options first, then both files through UnusableReason, and only
 * then builds the RefreshPlan that decides both the output and the exit code. Usage and file
 * errors go to stderr with exitTrouble and leave stdout empty, even when json was asked for.
 */
#include "diff_command.h"

#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "configuration_diff.h"
#include "exit_codes.h"
#include "layer_file.h"
#include "lint.h"

namespace pyx {
namespace {

const char* const diffUsage =
    "usage: pyx diff OLD NEW [--format text|json]\n"
    "\n"
    "Reviews a change of the configuration without a machine: for every layer, what the\n"
    "machines that run the configuration OLD do at their next start once they get NEW. A\n"
    "layer is redrawn everywhere (new, ver changed, or drawn at every start because OLD has\n"
    "consistent 0), dropped (no longer configured), or kept. A kept layer that NEW edits\n"
    "under the same ver (strategies added, removed or reordered, a name, a percentage or\n"
    "consistent changed) is named with the edit: no machine that has the layer gets it\n"
    "until ver is raised. The answer comes from the component's own reader and merge.\n"
    "\n"
    "  --format text|json  json prints one document: {\"command\": \"diff\", \"old\": ...,\n"
    "                      \"new\": ..., \"layers\": [...], \"undelivered\": N, \"exitCode\": N}\n"
    "  -h, --help          this text\n"
    "\n"
    "Example:\n"
    "  pyx diff released/pyxconfig.json data/pyxconfig.json\n"
    "\n"
    "The exit code is 0 when every edit is delivered, 1 when one is not (or the component\n"
    "would not use NEW at all), 2 for a wrong command line or a file that is missing or does\n"
    "not parse.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "pyx diff: %s\nTry 'pyx diff --help'.\n", message.c_str());
    return lumenpyx::authoring::exitTrouble;
}

// Why the file cannot be compared, or nothing when it can.
std::optional<std::string> UnusableReason(const std::u16string& path) {
    // Reading problems are reported first, because the status check below singles out only text
    // that does not parse; any other status passes and is left to the comparison.
    if (std::optional<std::string> reason = lumenpyx::authoring::UnreadableReason(path)) {
        return reason;
    }
    const auto status = lumenpyx::authoring::ReadLayerFile(path).status;
    if (status == lumenpyx::authoring::LayerFile::Status::unparsed) {
        return "it " + lumenpyx::authoring::StatusWithReason(path, status);
    }
    return std::nullopt;
}

}  // namespace

int DiffCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--format"});
    // Help is tested before the error, so when both are set the help text is printed and the exit
    // code is exitClean.
    if (options.help) {
        std::fputs(diffUsage, stdout);
        return exitClean;
    }
    if (!options.error.empty()) {
        return UsageError(options.error);
    }
    const std::optional<OutputFormat> format = FormatOption(options);
    if (!format.has_value()) {
        return UsageError("--format takes text or json");
    }
    if (options.operands.size() != 2) {
        return UsageError("give two files, OLD and NEW");
    }
    // The files are checked in the order given and the first unusable one ends the command, so
    // when both are bad only OLD is named. The message shows the operand as typed, not the
    // converted path.
    for (const std::string& file : options.operands) {
        if (const std::optional<std::string> reason = UnusableReason(TextOfArgument(file))) {
            std::fprintf(stderr, "pyx diff: %s: %s\n", file.c_str(), reason->c_str());
            return exitTrouble;
        }
    }
    const RefreshPlan diff = DiffConfigurations(TextOfArgument(options.operands[0]),
                                                TextOfArgument(options.operands[1]));
    // Computed before printing, because the JSON document carries the same code that the process
    // returns.
    const int exitCode = DiffHasFindings(diff) ? exitFindings : exitClean;
    // Any temporary string behind c_str() lives until the end of this full expression, so it must
    // be consumed here and the pointer not kept for later.
    std::fputs(*format == OutputFormat::json ? ConfigurationDiffJson(diff, exitCode).Text().c_str()
                                             : ConfigurationDiffText(diff).c_str(),
               stdout);
    return exitCode;
}

}  // namespace pyx
