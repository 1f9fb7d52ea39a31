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

// Why the options name no machine's files.
struct MachineFilesProblem {
    std::string message;
    bool usage = false;  // the command line is wrong: point at --help
};

// The files, or why not: a missing --data-dir, a DIR that is not a directory, or an explicit
// --config that is missing, cannot be read or does not parse (the author named it, so going on
// without it would mislead). A DIR that looks like the data folder itself gets a note on standard
// error, as "pyx COMMAND: note: ...".
std::optional<MachineFilesProblem> ResolveMachineFiles(
    const char* command, const lumenpyx::authoring::CommandOptions& options, MachineFiles& files);

}  // namespace pyx
