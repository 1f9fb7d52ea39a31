// The options that name one machine's files, shared by plan, force and reset: --data-dir DIR
// (required) and --config FILE (default: the file the component would choose now).
#pragma once

#include <optional>
#include <string>

#include "command_options.h"

namespace pyx {

struct MachineFiles {
    std::u16string dataDirectory;  // with its trailing separator
    std::u16string record;
    std::u16string configuration;
};

// The files, or the exit code after the reason was printed as "pyx COMMAND: ...": 2 for a
// missing --data-dir or an explicit --config that is missing or does not parse (the author
// named it, so planning without it would mislead), 1 for a DIR that is not a directory.
std::optional<int> ResolveMachineFiles(const char* command,
                                       const lumenpyx::authoring::CommandOptions& options,
                                       MachineFiles& files);

}  // namespace pyx
