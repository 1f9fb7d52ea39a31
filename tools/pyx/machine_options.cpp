/*
 * Turns --data-dir and --config into the paths of one machine's files, or into a problem flagged
 * as a usage error or not. The data directory is settled first and supplies all three fields; an
 * explicit --config then replaces only the configuration path. Since files may already be filled
 * when a --config problem is returned, callers must test the result before using it.
 */
#include "machine_options.h"

#include <cstdio>

#include "command_line_text.h"
#include "data_directory.h"
#include "layer_file.h"
#include "lint.h"
#include "platform/system_error.h"

namespace pyx {

using namespace lumenpyx::authoring;

std::optional<MachineFilesProblem> ResolveMachineFiles(const char* command,
                                                       const CommandOptions& options,
                                                       MachineFiles& files) {
    const auto directory = options.values.find("--data-dir");
    if (directory == options.values.end()) {
        return MachineFilesProblem{"--data-dir is required", true};
    }
    const std::u16string dataDirectory = TextOfArgument(directory->second);
    if (const auto problem = DataDirectoryProblem(dataDirectory)) {
        return MachineFilesProblem{*problem, false};
    }
    // A hint does not stop the command: the directory is still used as given.
    if (const auto hint = DataFolderHint(dataDirectory)) {
        std::fprintf(stderr, "pyx %s: note: %s\n", command, hint->c_str());
    }
    const DataFiles data = DataFilesOf(dataDirectory);
    files.dataDirectory = data.directory;
    files.record = data.record;
    files.configuration = data.configuration;
    const auto config = options.values.find("--config");
    if (config == options.values.end()) {
        return std::nullopt;
    }
    files.configuration = TextOfArgument(config->second);
    // The first reason found wins, and the file is parsed only when no reading problem came up. A
    // status other than unparsed is accepted.
    std::optional<std::string> reason = UnreadableReason(files.configuration);
    if (!reason.has_value()) {
        reason = lumenpyx::platform::ReadingProblem(files.configuration);
    }
    if (!reason.has_value() &&
        ReadLayerFile(files.configuration).status == LayerFile::Status::unparsed) {
        reason = "it does not parse (pyx lint tells why)";
    }
    if (reason.has_value()) {
        return MachineFilesProblem{"--config " + config->second + ": " + *reason, false};
    }
    return std::nullopt;
}

}  // namespace pyx
