// A host program installed as a product installs it: copied into a fresh folder together with
// the built component and, unless told otherwise, rquill.dll (the component finds the reporter,
// its log and its default data directory from the host executable), a data directory beside
// it, and the development reporter recording every call of each run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/run_child.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {

// A file of this build's tree, by the path CMake gave, in a form the test program opens.
std::filesystem::path BuiltFile(const char* path);

class HostInstallation {
  public:
    // Whether the development reporter is installed beside the host.
    enum class Reporter { installed, absent };

    explicit HostInstallation(const std::filesystem::path& hostProgram,
                              Reporter reporter = Reporter::installed);

    const std::filesystem::path& HostFolder() const { return hostFolder; }
    const std::filesystem::path& HostProgram() const { return hostProgram; }
    // The folder handed to Initialize; its files are in data/ below it.
    const std::filesystem::path& DataDirectory() const { return dataDirectory; }
    std::filesystem::path DataFilePath(const std::string& name) const;

    void WriteDataFile(const std::string& name, const std::string& bytes) const;
    void RemoveDataFile(const std::string& name) const;
    // Empty when the file is missing.
    std::optional<std::string> DataFile(const std::string& name) const;

    // How a run finds RQUILL_SPOOL: pointing at SpoolPath() emptied first, at SpoolPath() as
    // it is, or unset.
    enum class Spool { fresh, kept, unset };

    // One process of the host, with the reporter's trace started afresh for it.
    ChildResult Run(const std::vector<std::string>& arguments, Spool spool = Spool::fresh) const;
    // What the reporter recorded during the last run: every call, and the records it kept.
    std::vector<std::string> TraceLines() const;
    std::vector<std::string> SpoolLines() const;
    const std::filesystem::path& SpoolPath() const { return spoolPath; }

  private:
    ScopedTemporaryDirectory root;
    std::filesystem::path hostFolder;
    std::filesystem::path hostProgram;
    std::filesystem::path dataDirectory;
    std::filesystem::path tracePath;
    std::filesystem::path spoolPath;
};

}  // namespace lumenpyx::testing
