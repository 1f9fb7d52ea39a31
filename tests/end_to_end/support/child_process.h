// Runs a program as a child process and waits for it, as a user starts a host from a shell.
// Under Wine the child is started by the Windows test program itself, so it runs in the same
// prefix and sees the same registry and the test program's environment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumenpyx::testing {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not end normally
    std::string output;
    std::string errors;
};

// Each argument reaches the child as one argument, spaces included; stdout and stderr are
// gathered through files in the scratch folder, their line ends read as LF.
ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch);

// The shell's quoting of one argument; defined by each build's half of this unit.
std::string QuotedForShell(const std::string& argument);
// Runs a UTF-8 command line through the system's shell; the command's exit code, or -1.
int RunShellCommand(const std::string& command);

}  // namespace lumenpyx::testing
