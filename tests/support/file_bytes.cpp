/*
 * Moves whole files through binary streams, so that line ends and other bytes pass unchanged on
 * Windows too.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace lumenpyx::testing {

std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // An empty file gives an empty string, not an empty optional.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace lumenpyx::testing
