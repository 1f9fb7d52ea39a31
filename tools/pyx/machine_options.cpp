#include "machine_options.h"

#include <cstdio>

#include "command_line_text.h"
#include "data_directory.h"
#include "layer_file.h"
#include "lint.h"

namespace pyx {

using namespace lumenpyx::authoring;

std::optional<int> ResolveMachineFiles(const char* command, const CommandOptions& options,
                                       MachineFiles& files) {
    const auto directory = options.values.find("--data-dir");
    if (directory == options.values.end()) {
        std::fprintf(stderr, "pyx %s: --data-dir is required\nTry 'pyx %s --help'.\n", command,
                     command);
        return 2;
    }
    const std::u16string dataDirectory = TextOfArgument(directory->second);
    if (const auto problem = DataDirectoryProblem(dataDirectory)) {
        std::fprintf(stderr, "pyx %s: %s\n", command, problem->c_str());
        return 1;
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
    std::optional<std::string> reason = UnreadableReason(files.configuration);
    if (!reason.has_value() &&
        ReadLayerFile(files.configuration).status == LayerFile::Status::unparsed) {
        reason = "it cannot be read or does not parse (pyx lint tells why)";
    }
    if (reason.has_value()) {
        std::fprintf(stderr, "pyx %s: --config %s: %s\n", command, config->second.c_str(),
                     reason->c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace pyx
