#include "plan_command.h"

#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "data_directory.h"
#include "refresh_plan.h"

namespace pyx {
namespace {

const char* const planUsage =
    "usage: pyx plan --data-dir DIR [--config FILE]\n"
    "\n"
    "A dry run of the next refresh on the machine whose data directory is DIR: for every\n"
    "layer, whether the next Initialize keeps its recorded strategy, redraws it (new, ver\n"
    "changed, or recorded with consistent 0, with the split to expect) or drops it. Nothing\n"
    "is written and nothing is reported.\n"
    "\n"
    "  --data-dir DIR   the data directory (the record is DIR/data/pyxrecord.json)\n"
    "  --config FILE    the configuration to plan with (default: the file the component\n"
    "                   would choose now, see pyx show)\n"
    "  -h, --help       this text\n"
    "\n"
    "The exit code is 0 on success, 1 when DIR is not a directory, 2 for a wrong command\n"
    "line.\n";

}  // namespace

int PlanCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--config"});
    if (options.help) {
        std::fputs(planUsage, stdout);
        return 0;
    }
    const auto directory = options.values.find("--data-dir");
    std::string error = options.error;
    if (error.empty() && !options.operands.empty()) {
        error = "unexpected argument " + options.operands.front();
    }
    if (error.empty() && directory == options.values.end()) {
        error = "--data-dir is required";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "pyx plan: %s\nTry 'pyx plan --help'.\n", error.c_str());
        return 2;
    }
    const std::u16string dataDirectory = TextOfArgument(directory->second);
    if (const auto problem = DataDirectoryProblem(dataDirectory)) {
        std::fprintf(stderr, "pyx plan: %s\n", problem->c_str());
        return 1;
    }
    const DataFiles files = DataFilesOf(dataDirectory);
    const auto config = options.values.find("--config");
    const std::u16string configuration =
        config != options.values.end() ? TextOfArgument(config->second) : files.configuration;
    std::fputs(RefreshPlanText(PlanRefresh(files.record, configuration)).c_str(), stdout);
    return 0;
}

}  // namespace pyx
