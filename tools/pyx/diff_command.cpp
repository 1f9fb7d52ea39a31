#include "diff_command.h"

#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "configuration_diff.h"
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
    return 2;  // the command could not do its job
}

// Why the file cannot be compared, or nothing when it can.
std::optional<std::string> UnusableReason(const std::u16string& path) {
    if (std::optional<std::string> reason = lumenpyx::authoring::UnreadableReason(path)) {
        return reason;
    }
    if (lumenpyx::authoring::ReadLayerFile(path).status ==
        lumenpyx::authoring::LayerFile::Status::unparsed) {
        return "it cannot be read or does not parse (pyx lint tells why)";
    }
    return std::nullopt;
}

}  // namespace

// Exit codes as every pyx command answers them: 0 clean, 1 findings, 2 the command could not
// do its job (usage, unreadable input).
int DiffCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--format"});
    if (options.help) {
        std::fputs(diffUsage, stdout);
        return 0;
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
    for (const std::string& file : options.operands) {
        if (const std::optional<std::string> reason = UnusableReason(TextOfArgument(file))) {
            std::fprintf(stderr, "pyx diff: %s: %s\n", file.c_str(), reason->c_str());
            return 2;  // the command could not do its job
        }
    }
    const RefreshPlan diff = DiffConfigurations(TextOfArgument(options.operands[0]),
                                                TextOfArgument(options.operands[1]));
    const int exitCode = DiffHasFindings(diff) ? 1 : 0;  // 1: findings
    std::fputs(*format == OutputFormat::json ? ConfigurationDiffJson(diff, exitCode).Text().c_str()
                                             : ConfigurationDiffText(diff).c_str(),
               stdout);
    return exitCode;
}

}  // namespace pyx
