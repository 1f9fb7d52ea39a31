// The diagnostics log of the built library in a host's process: switched on in the registry,
// written to log\lumenpyx.log beside the host executable, one line per statement in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/support/expected_files.h"
#include "support/file_bytes.h"
#include "support/file_holder.h"
#include "support/host_installation.h"
#include "support/registry_fixture.h"

namespace lumenpyx::testing {
namespace {

// The statements' texts, without the time and thread prefix; "=" for the separator.
std::vector<std::string> Statements(const std::string& log) {
    static const std::regex prefix(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\|~\d{4,}\| )");
    std::vector<std::string> texts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "every line ends in CR LF";
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::smatch match;
        if (line == std::string(69, '=')) {
            texts.push_back("=");
        } else if (std::regex_search(line, match, prefix)) {
            texts.push_back(match.suffix());
        } else {
            EXPECT_TRUE(line.empty()) << "unexpected line: " << line;
        }
    }
    return texts;
}

// The log folder, a record holding "alpha" at ver 1 and a configuration raising it to ver 2, so
// the start draws it again and saves; answers the record's bytes.
std::string WriteLogFolderAndRaisedVersion(const HostInstallation& host) {
    std::filesystem::create_directories(host.HostFolder() / "log");
    const std::string oldRecord = RecordBytes({{"alpha", 1, 1, {{7, "only", 1, 100}}}});
    host.WriteDataFile("pyxrecord.json", oldRecord);
    host.WriteDataFile("pyxconfig.json", RecordBytes({{"alpha", 2, 1, {{8, "only", 0, 100}}}}));
    return oldRecord;
}

// The statements of that start's cycle, up to the reports and the record's path after them.
std::vector<std::string> RaisedVersionCycleStatements(const HostInstallation& host) {
    const std::string directory = host.DataDirectory().string() + "\\";
    const std::string recordPath = "get json file path : " + directory + "data\\pyxrecord.json";
    return {"=",
            "begin load local abtest record",
            recordPath,
            "begin update local abtest record",
            "get json file path : " + directory + "data\\pyxconfig.json",
            "layer : alpha strategy : 8",
            recordPath};
}

// The log's statements after its byte-order mark.
std::vector<std::string> LogStatements(const HostInstallation& host) {
    const std::string log = ReadBytes(host.HostFolder() / "log" / "lumenpyx.log").value_or("");
    return Statements(log.substr(std::min<std::size_t>(log.size(), 3)));
}

TEST(DiagnosticsLogOfLoadedLibrary, OneCycleInEveryProcessWhenSwitchedOn) {
    const RegistryFixture registry(TestSourceFile("end_to_end/log_switch_on.reg"),
                                   "Software\\Fernwick\\antivirus\\sysopt");
    ASSERT_TRUE(registry.Imported());
    const HostInstallation host(BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST));
    std::filesystem::create_directories(host.HostFolder() / "log");
    host.WriteDataFile("pyxconfig.json", RecordBytes({{"alpha", 1, 1, {{7, "only", 0, 100}}}}));

    // The component joins the directory it was given and its relative paths as they are.
    const std::string directory = host.DataDirectory().string() + "\\";
    const std::string recordPath = "get json file path : " + directory + "data\\pyxrecord.json";
    const std::string configPath = "get json file path : " + directory + "data\\pyxconfig.json";
    const std::vector<std::string> cycle = {"=",
                                            "begin load local abtest record",
                                            recordPath,
                                            "local abtest record file not found",
                                            "begin update local abtest record",
                                            configPath,
                                            "layer : alpha strategy : 7",
                                            recordPath};
    for (int process = 1; process <= 2; ++process) {
        SCOPED_TRACE("process " + std::to_string(process));
        const ChildResult result = host.Run({host.DataDirectory().string(), "alpha"});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.output, "alpha 7\n");
    }
    // The second process found the record, so its cycle has no "not found" line.
    std::vector<std::string> expected = cycle;
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(cycle.size()) + 3);

    const std::string log = ReadBytes(host.HostFolder() / "log" / "lumenpyx.log").value_or("");
    ASSERT_EQ(log.rfind("\xEF\xBB\xBF", 0), 0u) << "a new log starts with a byte-order mark";
    EXPECT_EQ(Statements(log.substr(3)), expected);
}

TEST(DiagnosticsLogOfLoadedLibrary, NoFileWhenNotSwitchedOn) {
    const HostInstallation host(BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST));
    std::filesystem::create_directories(host.HostFolder() / "log");
    const ChildResult result = host.Run({host.DataDirectory().string(), "alpha"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_FALSE(std::filesystem::exists(host.HostFolder() / "log" / "lumenpyx.log"));
}

// A record nobody may write is not replaced, by Windows nor here: the save fails at its last
// step, with the system's "access denied", and says so last.
TEST(DiagnosticsLogOfLoadedLibrary, AFailedSaveLeavesOneLineWithItsStepAndErrorCode) {
    const RegistryFixture registry(TestSourceFile("end_to_end/log_switch_on.reg"),
                                   "Software\\Fernwick\\antivirus\\sysopt");
    ASSERT_TRUE(registry.Imported());
    const HostInstallation host(BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST));
    const std::string oldRecord = WriteLogFolderAndRaisedVersion(host);
    const std::filesystem::path record = host.DataFilePath("pyxrecord.json");
    std::filesystem::permissions(record,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);

    const ChildResult result = host.Run({host.DataDirectory().string(), "alpha"});
    std::filesystem::permissions(record, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "alpha 8\n");
    EXPECT_EQ(host.DataFile("pyxrecord.json"), oldRecord);

#if defined(_WIN32)
    const std::string accessDenied = "5";  // ERROR_ACCESS_DENIED
#else
    const std::string accessDenied = "13";  // EACCES
#endif
    std::vector<std::string> expected = RaisedVersionCycleStatements(host);
    expected.push_back("save local abtest record failed : replace error " + accessDenied);
    EXPECT_EQ(LogStatements(host), expected);
}

// A second program holds the record open for the whole start, as a scanner might: Windows
// refuses the rename past every try, and the log tells why the new draw did not stay. POSIX
// renames over a held file, so there the save lands without a line.
TEST(DiagnosticsLogOfLoadedLibrary, ARecordHeldForTheWholeStartLeavesOneLineWithItsErrorCode) {
    const RegistryFixture registry(TestSourceFile("end_to_end/log_switch_on.reg"),
                                   "Software\\Fernwick\\antivirus\\sysopt");
    ASSERT_TRUE(registry.Imported());
    const HostInstallation host(BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST));
    const std::string oldRecord = WriteLogFolderAndRaisedVersion(host);

    FileHolder holder(host.DataFilePath("pyxrecord.json"), "forever");
    ASSERT_TRUE(holder.Holds());
    const ChildResult result = host.Run({host.DataDirectory().string(), "alpha"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "alpha 8\n");

    std::vector<std::string> expected = RaisedVersionCycleStatements(host);
#if defined(_WIN32)
    expected.push_back("save local abtest record failed : replace error 5");  // access denied
    EXPECT_EQ(host.DataFile("pyxrecord.json"), oldRecord);
#else
    EXPECT_NE(host.DataFile("pyxrecord.json"), oldRecord);
#endif
    EXPECT_EQ(LogStatements(host), expected);
}

}  // namespace
}  // namespace lumenpyx::testing
