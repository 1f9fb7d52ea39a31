#include "show_command.h"

#include <cstdio>
#include <optional>

#include "command_line_text.h"
#include "command_options.h"
#include "config_choice.h"
#include "data_directory.h"
#include "dry_run.h"
#include "layer_file.h"
#include "utf8_text.h"

namespace pyx {
namespace {

const char* const showUsage =
    "usage: pyx show [--data-dir DIR]\n"
    "\n"
    "Prints the machine's record as a table (layer, ver, consistent, the drawn strategy and\n"
    "its name) and which configuration file the component would read now and why: the\n"
    "override directory from the registry or the settings file, pyxconfigTid.json or\n"
    "pyxconfig.json, and the last-write times compared. Nothing is written.\n"
    "\n"
    "  --data-dir DIR   the data directory (default: pyx's own directory, as the component\n"
    "                   takes the host's when Initialize gets none)\n"
    "  -h, --help       this text\n"
    "\n"
    "The exit code is 0 on success, 1 when DIR is not a directory, 2 for a wrong command\n"
    "line.\n";

}  // namespace

int ShowCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--data-dir"});
    if (options.help) {
        std::fputs(showUsage, stdout);
        return 0;
    }
    std::string error = options.error;
    if (error.empty() && !options.operands.empty()) {
        error = "unexpected argument " + options.operands.front();
    }
    if (!error.empty()) {
        std::fprintf(stderr, "pyx show: %s\nTry 'pyx show --help'.\n", error.c_str());
        return 2;
    }
    const auto directory = options.values.find("--data-dir");
    if (directory != options.values.end()) {
        if (const auto problem = DataDirectoryProblem(TextOfArgument(directory->second))) {
            std::fprintf(stderr, "pyx show: %s\n", problem->c_str());
            return 1;
        }
    }
    const DataFiles files =
        DataFilesOf(directory != options.values.end()
                        ? std::optional<std::u16string>(TextOfArgument(directory->second))
                        : std::nullopt);
    LayerFile record;
    {
        const DryRun dryRun;
        record = ReadLayerFile(files.record);
    }
    std::printf("Record %s (%s):\n%s\n%s", PathText(files.record).c_str(),
                StatusText(record.status), RecordTableText(record.layers).c_str(),
                ConfigChoiceText(ExplainConfigChoice(files.defaultConfiguration)).c_str());
    return 0;
}

}  // namespace pyx
