/*
 * Reads a machine's record, works out which configuration file the component would choose now, and
 * prints both as text or as one JSON document. ShowCommand settles the command line first, checks
 * a data directory that was given, and derives the file paths from it. The state of the record is
 * part of the output, so a record that is missing or cannot be read is shown as such and does not
 * fail the command.
 */
#include "show_command.h"

#include <cstdio>
#include <optional>

#include "command_line_text.h"
#include "command_options.h"
#include "config_choice.h"
#include "data_directory.h"
#include "dry_run.h"
#include "exit_codes.h"
#include "layer_file.h"
#include "report_json.h"
#include "utf8_text.h"

namespace pyx {
namespace {

const char* const showUsage =
    "usage: pyx show [--data-dir DIR] [--format text|json]\n"
    "\n"
    "Prints the machine's record as a table (layer, ver, consistent, the drawn strategy and\n"
    "its name) and which configuration file the component would read now and why: the\n"
    "override directory from the registry or the settings file, pyxconfigTid.json or\n"
    "pyxconfig.json, and the last-write times compared (as local date and time); when the\n"
    "settings file is ignored, the line the component rejects and why. Nothing is written.\n"
    "\n"
    "  --data-dir DIR   the data directory (default: pyx's own directory, as the component\n"
    "                   takes the host's when Initialize gets none)\n"
    "  --format text|json  json prints one document: {\"command\": \"show\", \"record\": ...,\n"
    "                   \"choice\": ...}\n"
    "  -h, --help       this text\n"
    "\n"
    "Example:\n"
    "  pyx show --data-dir /tmp/machine\n"
    "\n"
    "The exit code is 0 on success, 1 when DIR is not a directory, 2 for a wrong command\n"
    "line.\n";

}  // namespace

int ShowCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--format"});
    if (options.help) {
        std::fputs(showUsage, stdout);
        return exitClean;
    }
    const std::optional<OutputFormat> format = FormatOption(options);
    // The three checks share this variable and the first to fail keeps its message: a parse error
    // hides a wrong format, which hides a stray operand. Once the block that prints it is passed,
    // the format is known to have a value, which the later *format relies on.
    std::string error = options.error;
    if (error.empty() && !format.has_value()) {
        error = "--format takes text or json";
    }
    if (error.empty() && !options.operands.empty()) {
        error = "unexpected argument " + options.operands.front();
    }
    if (!error.empty()) {
        std::fprintf(stderr, "pyx show: %s\nTry 'pyx show --help'.\n", error.c_str());
        return exitTrouble;
    }
    const auto directory = options.values.find("--data-dir");
    // Without the option there is nothing to check, and DataFilesOf is handed no directory and
    // settles the default itself.
    if (directory != options.values.end()) {
        if (const auto problem = DataDirectoryProblem(TextOfArgument(directory->second))) {
            std::fprintf(stderr, "pyx show: %s\n", problem->c_str());
            return exitTrouble;
        }
        if (const auto hint = DataFolderHint(TextOfArgument(directory->second))) {
            std::fprintf(stderr, "pyx show: note: %s\n", hint->c_str());
        }
    }
    const DataFiles files =
        DataFilesOf(directory != options.values.end()
                        ? std::optional<std::u16string>(TextOfArgument(directory->second))
                        : std::nullopt);
    // Declared outside the block because the content is printed after the DryRun object is gone;
    // that object covers just the reading of the record.
    LayerFile record;
    {
        const DryRun dryRun;
        record = ReadLayerFile(files.record);
    }
    // The explanation starts from the default configuration's path, since whether an override
    // replaces it is part of what is explained.
    const ConfigChoice choice = ExplainConfigChoice(files.defaultConfiguration);
    if (*format == OutputFormat::json) {
        std::fputs(ShowJson(files.record, record, choice).Text().c_str(), stdout);
        return exitClean;
    }
    // The status stands beside the path, so an empty table can be told from a record that could
    // not be read; neither changes the exit code.
    std::printf("Record %s (%s):\n%s\n%s", PathText(files.record).c_str(),
                StatusWithReason(files.record, record.status).c_str(),
                RecordTableText(record.layers).c_str(), ConfigChoiceText(choice).c_str());
    return exitClean;
}

}  // namespace pyx
