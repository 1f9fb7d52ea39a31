/*
 * Watches one spool file for the length of a run: the constructor settles which file it is and
 * where its new part begins, NewLines reads the file again and cuts what lies past that point into
 * lines, and the destructor removes a temporary file. A fresh path is passed on through the
 * process's environment, so the object must exist before the reporter looks there.
 */
#include "reporter_spool.h"

#include <chrono>
#include <cstdlib>
#include <list>
#include <random>
#include <system_error>

#include "platform/platform.h"

namespace pyx {
namespace {

using lumenpyx::platform::CurrentPlatform;
using lumenpyx::platform::ReadFileStatus;

// The spool is a development file; a larger one is not worth showing.
constexpr std::uint64_t largestSpool = 256u * 1024u * 1024u;

// A missing, oversized or otherwise unreadable file gives an empty string, so a spool that does
// not exist yet counts as size 0.
std::string FileBytes(const std::filesystem::path& path) {
    std::string bytes;
    if (CurrentPlatform().ReadWholeFile(path.u16string(), largestSpool, bytes) !=
        ReadFileStatus::ok) {
        bytes.clear();
    }
    return bytes;
}

// Only a free name is chosen; the file is not created. On an error exists answers false, which
// ends the loop instead of drawing names forever.
std::filesystem::path FreshTemporaryFile() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = std::filesystem::current_path();
    }
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937_64 generator(static_cast<unsigned long long>(ticks) ^ std::random_device{}());
    for (;;) {
        std::filesystem::path candidate =
            folder / ("pyx-spool-" + std::to_string(generator() % 1000000000ULL) + ".jsonl");
        if (!std::filesystem::exists(candidate, error)) {
            return candidate;
        }
    }
}

// putenv keeps the string itself, so it must live until the process ends.
void SetEnvironmentVariable(const std::string& name, const std::string& value) {
    static std::list<std::string> assignments;
    assignments.push_back(name + "=" + value);
    putenv(assignments.back().data());
}

}  // namespace

ReporterSpool::ReporterSpool() {
    const char* chosen = std::getenv("RQUILL_SPOOL");
    // A variable that is set but empty counts as unset.
    if (chosen != nullptr && *chosen != '\0') {
        path = chosen;
        startSize = FileBytes(path).size();
        return;
    }
    // The start size stays 0 here, so every line of the temporary file is new.
    path = FreshTemporaryFile();
    temporary = true;
    SetEnvironmentVariable("RQUILL_SPOOL", path.string());
}

ReporterSpool::~ReporterSpool() {
    if (temporary) {
        // The form with an error code does not throw, which matters in a destructor; the file may
        // also never have been created.
        std::error_code error;
        std::filesystem::remove(path, error);
    }
}

std::vector<std::string> ReporterSpool::NewLines() const {
    const std::string bytes = FileBytes(path);
    std::vector<std::string> lines;
    // A file that shrank was started afresh by someone else: all of it is new.
    std::size_t begin = bytes.size() >= startSize ? static_cast<std::size_t>(startSize) : 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        // A last line without a line end still counts. Blank lines are dropped, so "a\r\n\nb"
        // gives "a" and "b".
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        begin = end + 1;
    }
    return lines;
}

}  // namespace pyx
