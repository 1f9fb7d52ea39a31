/*
 * Copies the host and the library into one temporary folder, runs the host there as a child
 * process and parses the answers it leaves. DataDirectory supplies the directory such a run works
 * on, reading and writing its configuration and record through WriteBytes and ReadBytes.
 * CertainConfiguration generates a configuration whose answers a test can predict.
 */
#include "installed_host.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "child_process.h"
#include "platform/platform.h"

namespace lumenpyx::testing {
namespace {

// The test program's own folder, where the build puts the reliability host; the library is
// built in src/entry/ of the same build tree.
std::filesystem::path TestProgramFolder() {
    std::u16string program;
    platform::SystemPlatform().ExecutablePath(program);
    return std::filesystem::path(program).parent_path();
}

}  // namespace

InstalledHost::InstalledHost() {
    const std::filesystem::path built = TestProgramFolder();
    std::filesystem::copy_file(built / LUMENPYX_RELIABILITY_HOST_FILE_NAME, Program());
    // The host looks for the library beside its own executable, so both copies share a folder.
    // From a test program in build/tests, the source is build/src/entry.
    std::filesystem::copy_file(built.parent_path() / "src" / "entry" / LUMENPYX_LIBRARY_FILE_NAME,
                               folder.Path() / LUMENPYX_LIBRARY_FILE_NAME);
}

std::filesystem::path InstalledHost::Program() const {
    return folder.Path() / LUMENPYX_RELIABILITY_HOST_FILE_NAME;
}

std::vector<std::string> InstalledHost::Arguments(const std::filesystem::path& dataDirectory) {
    return {(dataDirectory / "").string(), "-"};
}

HostAnswers InstalledHost::Run(const std::filesystem::path& dataDirectory,
                               const std::vector<std::string>& layers) const {
    const std::filesystem::path answersPath = folder.Path() / "answers.txt";
    // Answers of an earlier run must not pass for this one's when the host ends without writing.
    std::filesystem::remove(answersPath);
    std::vector<std::string> arguments{(dataDirectory / "").string(), answersPath.string()};
    arguments.insert(arguments.end(), layers.begin(), layers.end());

    HostAnswers answers;
    ChildProcess child(Program(), arguments);
    // The host closes its answers file before it ends, so waiting first avoids reading
    // half-written answers.
    answers.exitCode = child.Wait();
    std::ifstream file(answersPath);
    std::string name;
    int value = 0;
    if (file >> name >> value && name == "initialize") {
        answers.initialize = value;
        // The lines "initialize 1" and "layer-0 500" give initialize 1 and strategies {layer-0:
        // 500}; reading stops at the first pair that does not parse.
        while (file >> name >> value) {
            answers.strategies[name] = value;
        }
    }
    return answers;
}

DataDirectory::DataDirectory(std::filesystem::path rootPath) : root(std::move(rootPath)) {
    // Uses the member, as the parameter has been moved from. Directories that already exist are
    // kept.
    std::filesystem::create_directories(root / "data");
}

void DataDirectory::WriteConfiguration(const std::string& bytes) const {
    WriteBytes(ConfigurationPath(), bytes);
}

void DataDirectory::WriteRecord(const std::string& bytes) const {
    WriteBytes(RecordPath(), bytes);
}

std::optional<std::string> DataDirectory::RecordBytes() const {
    if (!std::filesystem::is_regular_file(RecordPath())) {
        return std::nullopt;
    }
    return ReadBytes(RecordPath());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps line ends unconverted on Windows, and truncation leaves no tail of a
    // longer earlier file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // An empty file gives an empty string, distinct from the nullopt of a file that cannot be
    // opened.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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
        // With 3 layers, version 2 and first id 20, layer-2 gets strategy 22. Zero layers give
        // "[]".
        text << (index == 0 ? "" : ",") << "{\"id\":\"" << LayerName(index) << "\",\"ver\":" << ver
             << ",\"consistent\":1,\"strategies\":[{\"id\":" << firstStrategyId + index
             << ",\"name\":\"" << name << "\",\"percentage\":100}]}";
    }
    text << "]";
    return text.str();
}

}  // namespace lumenpyx::testing
