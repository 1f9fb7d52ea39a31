// The data directory a run works on, on the real disk, and the configurations the tests write
// into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumenpyx::testing {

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

// A configuration of layers "layer-0", "layer-1", ... each with one strategy of percentage 100
// (so every draw is certain): strategy id firstStrategyId + layer index, a name of nameLength
// characters, and the given version.
std::string CertainConfiguration(int layerCount, std::int32_t ver, std::int32_t firstStrategyId,
                                 std::size_t nameLength = 8);
std::string LayerName(int index);

}  // namespace lumenpyx::testing
