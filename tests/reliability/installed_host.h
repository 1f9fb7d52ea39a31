// The reliability host and the built library copied into a temporary folder, as a product
// installs them, and the data directory a run works on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {

struct HostAnswers {
    int exitCode = -1;    // -1: killed or crashed
    int initialize = -1;  // what Initialize answered; -1 when the answers file is missing
    std::map<std::string, int> strategies;
};

class InstalledHost {
  public:
    InstalledHost();

    std::filesystem::path Program() const;
    // The host's arguments for a run on the data directory that writes no answers.
    static std::vector<std::string> Arguments(const std::filesystem::path& dataDirectory);
    // Runs the host to its end and reads what it answered.
    HostAnswers Run(const std::filesystem::path& dataDirectory,
                    const std::vector<std::string>& layers) const;

  private:
    ScopedTemporaryDirectory folder;
};

// The two files of a data directory on the real disk.
class DataDirectory {
  public:
    explicit DataDirectory(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root; }
    std::filesystem::path ConfigurationPath() const { return root / "data" / "pyxconfig.json"; }
    std::filesystem::path RecordPath() const { return root / "data" / "pyxrecord.json"; }
    void WriteConfiguration(const std::string& bytes) const;
    void WriteRecord(const std::string& bytes) const;
    // Empty when no regular file is at the record's path.
    std::optional<std::string> RecordBytes() const;

  private:
    std::filesystem::path root;
};

void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::optional<std::string> ReadBytes(const std::filesystem::path& path);

// A configuration of layers "layer-0", "layer-1", ... each with one strategy of percentage 100
// (so every draw is certain): strategy id firstStrategyId + layer index, a name of nameLength
// characters, and the given version.
std::string CertainConfiguration(int layerCount, std::int32_t ver, std::int32_t firstStrategyId,
                                 std::size_t nameLength = 8);
std::string LayerName(int index);

}  // namespace lumenpyx::testing
