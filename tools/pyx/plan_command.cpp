/*
 * Prints what the next refresh would do to one machine's layers, as text or JSON. PlanCommand
 * checks the options, lets ResolveMachineFiles fill in the paths, and hands record and
 * configuration to PlanRefresh. Errors go to stderr with exitTrouble and leave stdout empty. A
 * finished plan gives exitClean whatever it holds, so a script has to read the output to learn of
 * redrawn or dropped layers.
 */
#include "plan_command.h"

#include <cstdio>

#include "command_options.h"
#include "exit_codes.h"
#include "machine_options.h"
#include "refresh_plan.h"
#include "report_json.h"

namespace pyx {
namespace {

const char* const planUsage =
    "usage: pyx plan --data-dir DIR [--config FILE] [--format text|json]\n"
    "\n"
    "A dry run of the next refresh on the machine whose data directory is DIR: for every\n"
    "layer, whether the next Initialize keeps its recorded strategy, redraws it (new, ver\n"
    "changed, or recorded with consistent 0, with the split to expect) or drops it. A kept\n"
    "layer whose configuration changed under the same ver (strategies added or removed, a\n"
    "name, a percentage or consistent changed) is named: the machine does not get that edit\n"
    "until ver is raised. Nothing is written and nothing is reported.\n"
    "\n"
    "  --data-dir DIR      the data directory (the record is DIR/data/pyxrecord.json)\n"
    "  --config FILE       the configuration to plan with (default: the file the component\n"
    "                      would choose now, see pyx show)\n"
    "  --format text|json  json prints one document: {\"command\": \"plan\", \"record\": ...,\n"
    "                      \"configuration\": ..., \"layers\": [...]}\n"
    "  -h, --help          this text\n"
    "\n"
    "Example:\n"
    "  pyx plan --data-dir /tmp/machine --config data/pyxconfig.json\n"
    "\n"
    "The exit code is 0 on success, 2 when DIR is not a directory, for a --config that is\n"
    "missing, cannot be read or does not parse, or for a wrong command line.\n";

}  // namespace

int PlanCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--config", "--format"});
    // Tested before any error, so asking for help needs no --data-dir.
    if (options.help) {
        std::fputs(planUsage, stdout);
        return exitClean;
    }
    const std::optional<OutputFormat> format = FormatOption(options);
    std::string error = options.error;
    if (error.empty() && !format.has_value()) {
        error = "--format takes text or json";
    }
    // The machine is named by options alone, so a bare word is refused: pyx plan a.json stops with
    // "unexpected argument a.json". An earlier error takes precedence over this one.
    if (error.empty() && !options.operands.empty()) {
        error = "unexpected argument " + options.operands.front();
    }
    if (!error.empty()) {
        std::fprintf(stderr, "pyx plan: %s\nTry 'pyx plan --help'.\n", error.c_str());
        return exitTrouble;
    }
    MachineFiles files;
    // The paths in files count only when no problem comes back. The command's name is passed along
    // for the note that may be printed on the way.
    if (const auto problem = ResolveMachineFiles("plan", options, files)) {
        // The pointer to --help follows only a wrong command line: a missing --data-dir gets it, a
        // --config that does not parse does not.
        std::fprintf(stderr, "pyx plan: %s\n%s", problem->message.c_str(),
                     problem->usage ? "Try 'pyx plan --help'.\n" : "");
        return exitTrouble;
    }
    const RefreshPlan plan = PlanRefresh(files.record, files.configuration);
    std::fputs(*format == OutputFormat::json ? RefreshPlanJson(plan).Text().c_str()
                                             : RefreshPlanText(plan).c_str(),
               stdout);
    return exitClean;
}

}  // namespace pyx
