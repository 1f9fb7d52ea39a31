// Runs a program as a child process to its end and collects what it printed, as a user starts
// a host or a tool from a shell.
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

// Each argument (UTF-8) reaches the child as one argument, spaces included; stdout and stderr
// are gathered through files in the scratch folder, their line ends read as LF. A non-empty
// input is the file the child reads as its standard input.
ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch, const std::filesystem::path& input = {});

}  // namespace lumenpyx::testing
