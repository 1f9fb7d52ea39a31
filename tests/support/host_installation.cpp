/*
 * Lays out a temporary folder with copies of a host program and the libraries it loads, runs the
 * copied host there and reads back what the run left behind. The constructor does the copying, and
 * each run then hands the child its trace and spool paths through environment variables. Those two
 * files stay until a later run removes them, so their lines should be read before the next run.
 */
#include "support/host_installation.h"

#include <sstream>

#include "report/reporter_on_disk.h"
#include "support/file_bytes.h"

namespace lumenpyx::testing {
namespace {

// A missing file gives no lines, the same as an empty one. A newline at the very end adds no empty
// line, while blank lines in between are kept.
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream stream(ReadBytes(path).value_or(""));
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::filesystem::path BuiltFile(const char* path) {
    // CMake gives Unix paths; the Windows runtime reaches them through drive Z:.
    return std::filesystem::absolute(std::filesystem::path(path)).make_preferred();
}

// The initialisers rely on the declaration order in the class: root comes first, and hostFolder
// comes before hostProgram, which is built from it.
HostInstallation::HostInstallation(const std::filesystem::path& program, Reporter reporter)
    : hostFolder(root.Path() / "host"),
      hostProgram(hostFolder / program.filename()),
      dataDirectory(root.Path() / "app"),
      tracePath(root.Path() / "rquill-trace.txt"),
      spoolPath(root.Path() / "rquill-spool.jsonl") {
    // The folders must exist first, since copy_file does not create them.
    std::filesystem::create_directories(hostFolder);
    std::filesystem::create_directories(dataDirectory / "data");
    std::filesystem::copy_file(program, hostProgram);
    // Under the name hosts load, which on Linux is the versioned file's link.
    std::filesystem::copy_file(BuiltFile(LUMENPYX_TEST_LIBRARY),
                               hostFolder / LUMENPYX_TEST_LIBRARY_FILE_NAME);
    if (reporter == Reporter::installed) {
        std::filesystem::copy_file(BuiltFile(LUMENPYX_TEST_REPORTER), hostFolder / "rquill.dll");
    }
}

std::filesystem::path HostInstallation::DataFilePath(const std::string& name) const {
    return dataDirectory / "data" / name;
}

void HostInstallation::WriteDataFile(const std::string& name, const std::string& bytes) const {
    WriteBytes(DataFilePath(name), bytes);
}

void HostInstallation::RemoveDataFile(const std::string& name) const {
    std::filesystem::remove(DataFilePath(name));
}

std::optional<std::string> HostInstallation::DataFile(const std::string& name) const {
    return ReadBytes(DataFilePath(name));
}

ChildResult HostInstallation::Run(const std::vector<std::string>& arguments, Spool spool) const {
    std::filesystem::remove(tracePath);
    if (spool == Spool::fresh) {
        std::filesystem::remove(spoolPath);
    }
    // Both variables are named locals so that they last until RunChild returns.
    const ScopedEnvironmentVariable trace("RQUILL_TRACE", tracePath.string());
    // An empty value counts as unset for the reporter and for pyx.
    const ScopedEnvironmentVariable spoolVariable(
        "RQUILL_SPOOL", spool == Spool::unset ? std::string() : spoolPath.string());
    return RunChild(hostProgram, arguments, root.Path());
}

std::vector<std::string> HostInstallation::TraceLines() const {
    return Lines(tracePath);
}

std::vector<std::string> HostInstallation::SpoolLines() const {
    return Lines(spoolPath);
}

}  // namespace lumenpyx::testing
