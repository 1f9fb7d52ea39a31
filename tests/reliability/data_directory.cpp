/*
 * Gives the reliability tests their files on disk: a directory object writes and reads the
 * configuration and the record as raw bytes, so malformed content passes through unchanged, and a
 * builder makes well-formed configurations whose draws are certain.
 */
#include "reliability/data_directory.h"

#include <sstream>

#include "support/file_bytes.h"

namespace lumenpyx::testing {

DataDirectory::DataDirectory(std::filesystem::path rootPath) : root(std::move(rootPath)) {
    // Writing a file does not create its folder. A folder that already exists is no error, so a
    // root can be used again.
    std::filesystem::create_directories(root / "data");
}

void DataDirectory::WriteConfiguration(const std::string& bytes) const {
    WriteBytes(ConfigurationPath(), bytes);
}

void DataDirectory::WriteRecord(const std::string& bytes) const {
    WriteBytes(RecordPath(), bytes);
}

std::optional<std::string> DataDirectory::RecordBytes() const {
    // Also false for a directory at the record's path, which is then not read.
    if (!std::filesystem::is_regular_file(RecordPath())) {
        return std::nullopt;
    }
    return ReadBytes(RecordPath());
}

std::string LayerName(int index) {
    return "layer-" + std::to_string(index);
}

std::string CertainConfiguration(int layerCount, std::int32_t ver, std::int32_t firstStrategyId,
                                 std::size_t nameLength) {
    std::ostringstream text;
    text << "[";
    const std::string name(nameLength, 'n');
    for (int index = 0; index < layerCount; ++index) {
        // With two layers, version 1 and first id 70, this writes layer-0 with strategy 70, a
        // comma, and layer-1 with strategy 71. No layers give [].
        text << (index == 0 ? "" : ",") << "{\"id\":\"" << LayerName(index) << "\",\"ver\":" << ver
             << ",\"consistent\":1,\"strategies\":[{\"id\":" << firstStrategyId + index
             << ",\"name\":\"" << name << "\",\"percentage\":100}]}";
    }
    text << "]";
    return text.str();
}

}  // namespace lumenpyx::testing
