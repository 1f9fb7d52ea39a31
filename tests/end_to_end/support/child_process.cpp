/*
 * Builds one shell command line from a program and its arguments, runs it, and hands back the exit
 * code with both output streams as text. The quoting and the call to the shell come from the
 * platform's own unit.
 */
#include "end_to_end/support/child_process.h"

#include <fstream>
#include <iterator>

namespace lumenpyx::testing {
namespace {

// A file that cannot be opened reads as an empty string.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A Windows child writes its text output with CR LF; the tests read lines as LF alone.
std::string TextLines(std::string text) {
    for (std::size_t found = text.find("\r\n"); found != std::string::npos;
         found = text.find("\r\n", found)) {
        // Drops only the CR, and the search goes on from the LF now at that place. A CR without an
        // LF stays.
        text.erase(found, 1);
    }
    return text;
}

}  // namespace

// The file names in the scratch folder are fixed, so two children must not share that folder at
// the same time.
ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch) {
    const std::filesystem::path outputFile = scratch / "child-output.txt";
    const std::filesystem::path errorFile = scratch / "child-errors.txt";
    std::string command = QuotedForShell(program.string());
    for (const std::string& argument : arguments) {
        command += " " + QuotedForShell(argument);
    }
    command +=
        " >" + QuotedForShell(outputFile.string()) + " 2>" + QuotedForShell(errorFile.string());
    ChildResult result;
    result.exitCode = RunShellCommand(command);
    result.output = TextLines(Contents(outputFile));
    result.errors = TextLines(Contents(errorFile));
    std::filesystem::remove(outputFile);
    std::filesystem::remove(errorFile);
    return result;
}

}  // namespace lumenpyx::testing
