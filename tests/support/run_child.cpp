/*
 * Runs a program to its end with its streams in files under the scratch folder, then returns the
 * exit code and both texts; the file names are fixed, so concurrent calls need separate scratch
 * folders.
 */
#include "support/run_child.h"

#include "support/child_process.h"
#include "support/file_bytes.h"

namespace lumenpyx::testing {
namespace {

// A Windows child writes its text output with CR LF; the tests read lines as LF alone.
std::string TextLines(std::string text) {
    for (std::size_t found = text.find("\r\n"); found != std::string::npos;
         found = text.find("\r\n", found)) {
        // Erases the CR alone, leaving found at the LF: "a\r\r\nb" becomes "a\r\nb", as the search
        // never steps back.
        text.erase(found, 1);
    }
    return text;
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch, const std::filesystem::path& input) {
    const StandardFiles files{scratch / "child-output.txt", scratch / "child-errors.txt", input};
    ChildResult result;
    result.exitCode = ChildProcess(program, arguments, files).Wait();
    result.output = TextLines(ReadBytes(files.output).value_or(""));
    result.errors = TextLines(ReadBytes(files.errors).value_or(""));
    std::filesystem::remove(files.output);
    std::filesystem::remove(files.errors);
    return result;
}

}  // namespace lumenpyx::testing
