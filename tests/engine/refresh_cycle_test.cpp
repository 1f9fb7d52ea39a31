/*
 * Runs whole start cycles of the manager on an in-memory platform and compares what each leaves
 * behind: the layer table, the record's exact bytes, the log lines and the reporter calls. A test
 * first adds the record and configuration it wants, then calls Start, which loads the record,
 * updates it from the configuration, saves it and reports. A later process is played by a second
 * manager on the same platform, so the record file is what carries the draw over. Tests that need
 * a different host or several cases build a fixture of their own inside the test.
 */
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/experiment_manager.h"
#include "engine_fixture.h"
#include "platform/platform.h"
#include "support/out_of_memory_on_read.h"

namespace lumenpyx {
namespace {

using testing::EngineFixture;

using testing::configurationPath;
using testing::dataDirectory;
using testing::recordPath;
// The three bytes a record that holds layers starts with. A record saved from an empty table has
// no bytes at all, not even these.
const std::string bom = "\xEF\xBB\xBF";

// L2 stands before L1, so a table or report in the file's order would differ from one in id order.
// L2 has one strategy at 100 and is certain to get 3, while L1 splits evenly between 7 and 8, so
// tests accept either or compare two runs.
const char* const twoLayerConfiguration =
    R"([{"id":"L2","ver":1,"consistent":1,"strategies":[{"id":3,"name":"only","percentage":100}]},
        {"id":"L1","ver":1,"consistent":1,"strategies":[{"id":7,"percentage":50},{"id":8,"percentage":50}]}])";

// The record a single-strategy layer gets: deterministic whatever the draw.
std::string SingleStrategyRecord(const std::string& id, int ver, int consistent, int strategy) {
    // The layout is matched byte for byte: members in alphabetical order, CRLF line ends, four
    // spaces a level and no line end after the closing bracket. A strategy without a name is still
    // written with an empty one. The id is pasted in unescaped, so callers must pass one that JSON
    // needs no escape for.
    return bom +
           "[\r\n"
           "    {\r\n"
           "        \"consistent\" : " +
           std::to_string(consistent) +
           ",\r\n"
           "        \"id\" : \"" +
           id +
           "\",\r\n"
           "        \"strategies\" : [\r\n"
           "            {\r\n"
           "                \"hit\" : 1,\r\n"
           "                \"id\" : " +
           std::to_string(strategy) +
           ",\r\n"
           "                \"name\" : \"\",\r\n"
           "                \"percentage\" : 100\r\n"
           "            }\r\n"
           "        ],\r\n"
           "        \"ver\" : " +
           std::to_string(ver) +
           "\r\n"
           "    }\r\n"
           "]";
}

// The manager is declared after the fixture, so it is built once the memory platform exists and
// destroyed before it goes.
class RefreshCycleTest : public ::testing::Test {
  protected:
    // The answer 1 says little about the cycle: a failed save and a repeated start give it too.
    // Tests therefore check the table, the record or the log afterwards.
    void Run() { EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1); }
    std::string Record() const {
        return fixture.Platform().FileBytes(recordPath).value_or("<none>");
    }

    EngineFixture fixture;
    ExperimentManager manager;
};

TEST_F(RefreshCycleTest, FirstRunDrawsEveryConfiguredLayerAndReportsEveryStrategy) {
    fixture.Platform().AddFile(configurationPath, twoLayerConfiguration);
    Run();

    ASSERT_EQ(manager.layers.size(), 2u);
    // The table is ordered by id, so L1 comes first although the configuration lists it second.
    EXPECT_EQ(manager.layers.begin()->first, u"L1");
    EXPECT_EQ(manager.QueryStrategy(u"L2"), 3);
    const std::int32_t drawn = manager.QueryStrategy(u"L1");
    EXPECT_TRUE(drawn == 7 || drawn == 8) << drawn;

    std::vector<std::string> strategies;
    for (const std::string& call : EngineFixture::Calls()) {
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test. The prefix is 18 characters long, so substr(18) leaves just the number.
        if (call.rfind("AddInt strategyid ", 0) == 0) {
            strategies.push_back(call.substr(18));
        }
    }
    // Both strategies of L1 are reported, the one not drawn as well, and then that of L2: the
    // reports follow the table's order.
    EXPECT_EQ(strategies, (std::vector<std::string>{"7", "8", "3"}));
    EXPECT_EQ(Record().substr(0, 3), bom);
}

TEST_F(RefreshCycleTest, SecondProcessKeepsTheDrawAndRewritesTheSameRecord) {
    fixture.Platform().AddFile(configurationPath, twoLayerConfiguration);
    Run();
    const std::string first = Record();

    // A new manager has its own start flag and an empty table, so its Start runs a full cycle and
    // can know the first draw from the record alone.
    ExperimentManager next;
    // Another clock and seed: a kept layer must not draw at all.
    fixture.Platform().SetUtcSeconds(1800000123);
    EXPECT_EQ(next.Start(dataDirectory.c_str()), 1);
    EXPECT_EQ(Record(), first);
    EXPECT_EQ(next.QueryStrategy(u"L1"), manager.QueryStrategy(u"L1"));
}

TEST_F(RefreshCycleTest, LayerIdWithALoneSurrogateKeepsItsDrawInTheNextProcess) {
    fixture.Platform().AddFile(
        configurationPath,
        R"([{"id":"\ud800x","ver":1,"consistent":1,"strategies":[{"id":7,"percentage":50},)"
        R"({"id":8,"percentage":50}]}])");
    Run();
    // Built from single units, because a string literal cannot spell a surrogate without its
    // partner.
    const std::u16string id = {char16_t(0xD800), u'x'};
    const std::string first = Record();
    // The id must reach the file as an escape. If it were replaced or dropped there, the next load
    // would find another id, and the layer would count as new and be drawn again.
    EXPECT_NE(first.find("\"id\" : \"\\ud800x\""), std::string::npos) << first;

    // Another clock and seed: a redraw would show as a changed record sooner or later.
    for (const std::int64_t seconds : {1800000123, 1800000124, 1800000125}) {
        // With two equal strategies a redraw gives the old one about half the time, so a single
        // further run would prove little.
        ExperimentManager next;
        fixture.Platform().SetUtcSeconds(seconds);
        EXPECT_EQ(next.Start(dataDirectory.c_str()), 1);
        EXPECT_EQ(Record(), first);
        EXPECT_EQ(next.QueryStrategy(id.c_str()), manager.QueryStrategy(id.c_str()));
    }
}

TEST_F(RefreshCycleTest, VersionBumpRedrawsOnlyThatLayer) {
    // Strategy 5 is in the old record and not in the new configuration, so the answer 6 can come
    // only from a fresh draw at version 2.
    fixture.Platform().AddFile(recordPath, SingleStrategyRecord("A", 1, 1, 5));
    fixture.Platform().AddFile(
        configurationPath,
        R"([{"id":"A","ver":2,"consistent":1,"strategies":[{"id":6,"percentage":100}]}])");
    Run();
    EXPECT_EQ(manager.QueryStrategy(u"A"), 6);
    EXPECT_EQ(Record(), SingleStrategyRecord("A", 2, 1, 6));
}

TEST_F(RefreshCycleTest, ConfigurationWithoutALayerDropsItFromTableAndRecord) {
    fixture.Platform().AddFile(configurationPath, twoLayerConfiguration);
    Run();
    // The first run has put both layers in the record. The configuration is now replaced by one
    // without L1, so the next manager loads L1 and must then drop it.
    fixture.Platform().AddFile(
        configurationPath,
        R"([{"id":"L2","ver":1,"consistent":1,"strategies":[{"id":3,"percentage":100}]}])");
    ExperimentManager next;
    next.Start(dataDirectory.c_str());
    EXPECT_EQ(next.layers.count(u"L1"), 0u);
    EXPECT_EQ(next.QueryStrategy(u"L1"), 0);
    EXPECT_EQ(Record().find("L1"), std::string::npos);
}

TEST_F(RefreshCycleTest, MissingOrEmptyConfigurationKeepsAndResavesTheRecord) {
    // The cast gives both elements one type; a bare nullptr beside a string literal would leave
    // the list's type undeducible.
    for (const char* configuration : {static_cast<const char*>(nullptr), "[]"}) {
        SCOPED_TRACE(configuration == nullptr ? "missing" : configuration);
        // A fresh platform for each pass, so the record rewritten by the first is not the input of
        // the second.
        EngineFixture local;
        if (configuration != nullptr) {
            local.Platform().AddFile(configurationPath, configuration);
        }
        // A record in another layout than the writer's: it is re-serialised.
        local.Platform().AddFile(
            recordPath,
            R"([{"strategies":[{"percentage":100,"id":5,"hit":1}],"id":"A","ver":1,"consistent":1}])");
        ExperimentManager cycle;
        cycle.Start(dataDirectory.c_str());
        EXPECT_EQ(cycle.QueryStrategy(u"A"), 5);
        // The input has no name, no byte order mark and another member order, so equality here
        // shows that the record was written anew and not merely left alone.
        EXPECT_EQ(local.Platform().FileBytes(recordPath), SingleStrategyRecord("A", 1, 1, 5));
    }
}

TEST_F(RefreshCycleTest, NeitherFileLeavesAnEmptyRecord) {
    Run();
    EXPECT_TRUE(manager.layers.empty());
    EXPECT_EQ(Record(), "");
}

TEST_F(RefreshCycleTest, UnparseableRecordMeansAFreshDraw) {
    fixture.Platform().AddFile(recordPath, "[{\"id\":");
    fixture.Platform().AddFile(
        configurationPath,
        R"([{"id":"A","ver":1,"consistent":1,"strategies":[{"id":4,"percentage":100}]}])");
    Run();
    // The cut-off record counts as an empty table: the cycle goes on, draws from the configuration
    // and overwrites the bad file.
    EXPECT_EQ(Record(), SingleStrategyRecord("A", 1, 1, 4));
    const std::vector<std::u16string> lines = fixture.LogLines();
    // Stops the test before the index below could run past the end of a shorter log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], u"local abtest record file prase failed");
}

TEST_F(RefreshCycleTest, LogLinesOfAFullCycleInOrder) {
    fixture.Platform().AddFile(recordPath, SingleStrategyRecord("A", 1, 1, 5));
    Run();
    // The configuration is missing, yet the layer kept from the record still gets its strategy
    // line, between the configuration's message and the path of the save.
    const std::vector<std::u16string> expected = {
        u"begin load local abtest record",     u"get json file path : " + recordPath,
        u"begin update local abtest record",   u"get json file path : " + configurationPath,
        u"local abtest record file not found", u"layer : A strategy : 5",
        u"get json file path : " + recordPath,
    };
    EXPECT_EQ(fixture.LogLines(), expected);
}

// What each file gives decides which of the conditional lines appear, always in the cycle's
// order: the record's messages before "begin update", the configuration's after its path.
struct LogOrderCase {
    const char* name;
    const char* record;         // null: no file
    const char* configuration;  // null: no file
    // Puts a directory where the configuration file belongs; such a case leaves the configuration
    // null.
    bool configurationIsDirectory;
    // The complete log of the cycle, compared as a whole, so an extra line fails the case as a
    // missing one does.
    std::vector<std::u16string> lines;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const LogOrderCase& logOrder, std::ostream* out) {
    *out << logOrder.name;
}

class RefreshCycleLogOrder : public ::testing::TestWithParam<LogOrderCase> {};

TEST_P(RefreshCycleLogOrder, ConditionalLinesInTheirPlaces) {
    const LogOrderCase& test = GetParam();
    EngineFixture fixture;
    if (test.record != nullptr) {
        fixture.Platform().AddFile(recordPath, test.record);
    }
    if (test.configuration != nullptr) {
        fixture.Platform().AddFile(configurationPath, test.configuration);
    }
    if (test.configurationIsDirectory) {
        fixture.Platform().AddDirectory(configurationPath);
    }
    ExperimentManager manager;
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);
    EXPECT_EQ(fixture.LogLines(), test.lines);
}

// B has no strategies, so it adds "json strategies not valid" and gets no layer line, while A
// after it is still drawn: one bad layer does not stop the rest.
const char* const oneLayerConfiguration =
    R"([{"id":"B"},{"id":"A","ver":1,"consistent":1,"strategies":[{"id":4,"percentage":100}]}])";

// Both files share the "not found" and "prase failed" texts, so only the place of a line tells
// which file it is about. A layer with an empty strategies list is refused like one without the
// member, and an object whose member is the number 1 gives "json layer not valid".
INSTANTIATE_TEST_SUITE_P(
    Files, RefreshCycleLogOrder,
    ::testing::Values(
        LogOrderCase{
            "NeitherFile",
            nullptr,
            nullptr,
            false,
            {u"begin load local abtest record", u"get json file path : " + recordPath,
             u"local abtest record file not found", u"begin update local abtest record",
             u"get json file path : " + configurationPath, u"local abtest record file not found",
             u"get json file path : " + recordPath}},
        LogOrderCase{
            "MalformedRecordLayerUnparseableConfiguration",
            R"([{"id":"X","strategies":[]}])",
            "[{\"id\":",
            false,
            {u"begin load local abtest record", u"get json file path : " + recordPath,
             u"json strategies not valid", u"begin update local abtest record",
             u"get json file path : " + configurationPath, u"local abtest record file prase failed",
             u"get json file path : " + recordPath}},
        LogOrderCase{"MalformedLayersInBoth",
                     R"({"a":1})",
                     oneLayerConfiguration,
                     false,
                     {u"begin load local abtest record", u"get json file path : " + recordPath,
                      u"json layer not valid", u"begin update local abtest record",
                      u"get json file path : " + configurationPath, u"json strategies not valid",
                      u"layer : A strategy : 4", u"get json file path : " + recordPath}},
        // Something exists at the path, so it is not "not found"; reading it fails.
        LogOrderCase{
            "DirectoryAtTheConfigurationPath",
            nullptr,
            nullptr,
            true,
            {u"begin load local abtest record", u"get json file path : " + recordPath,
             u"local abtest record file not found", u"begin update local abtest record",
             u"get json file path : " + configurationPath, u"local abtest record file prase failed",
             u"get json file path : " + recordPath}}),
    [](const ::testing::TestParamInfo<LogOrderCase>& caseInfo) {
        // The name becomes part of the test's name, so it must be unique among the cases and made
        // of letters and digits.
        return std::string(caseInfo.param.name);
    });

TEST_F(RefreshCycleTest, OnlyTheFirstStartWorksAndItsDirectoryStays) {
    Run();
    fixture.Platform().AddFile(
        u"C:\\other\\data\\pyxconfig.json",
        R"([{"id":"A","ver":1,"consistent":1,"strategies":[{"id":4,"percentage":100}]}])");
    // The second Start answers 1 like the first but reads nothing: layer A of the other directory
    // would otherwise show up in the table.
    EXPECT_EQ(manager.Start(u"C:\\other"), 1);
    EXPECT_EQ(manager.dataDir, dataDirectory);
    EXPECT_TRUE(manager.layers.empty());
}

TEST_F(RefreshCycleTest, ExceptionLeavesStartWithTheLockFreeAndTheStartDone) {
    fixture.Platform().AddFile(configurationPath, twoLayerConfiguration);
    testing::OutOfMemoryOnRead failing(fixture.Platform());
    // Declared after the failing platform, so the previous one is back in force before the failing
    // one is destroyed.
    platform::ScopedPlatform installed(failing);

    EXPECT_THROW(manager.Start(dataDirectory.c_str()), std::bad_alloc);
    EXPECT_EQ(failing.reads, 1);
    // The start counts as done although its cycle threw.
    EXPECT_EQ(manager.started.load(), 1);
    // try_lock does not wait, so it can ask whether the exception freed the mutex without blocking
    // on it.
    ASSERT_TRUE(manager.lock.try_lock());
    manager.lock.unlock();
    // The cycle is not tried again.
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);
    // Still one read: the second Start returned before touching a file.
    EXPECT_EQ(failing.reads, 1);
    EXPECT_TRUE(manager.layers.empty());
}

TEST_F(RefreshCycleTest, DataDirectoryGetsItsSeparatorOrTheHostDirectory) {
    struct Case {
        const char16_t* argument;
        std::u16string dataDir;
    };
    // Null takes the host's folder, but an empty string does not: it just gets the separator. A
    // forward slash at the end counts as one and is kept, so nothing is added to "D:/data/".
    for (const Case& test : {Case{nullptr, u"C:\\host\\"}, Case{u"", u"\\"},
                             Case{u"D:/data/", u"D:/data/"}, Case{u"D:\\data", u"D:\\data\\"}}) {
        ExperimentManager cycle;
        cycle.Start(test.argument);
        EXPECT_EQ(cycle.dataDir, test.dataDir);
    }
}

// A host path that filled the 260-unit buffer arrives cut, and its last separator names an
// ancestor of the host's folder. Initialize(NULL) then has no data directory: it reads and
// writes nothing there, and reports nothing. 259 units still give the host's folder.
TEST_F(RefreshCycleTest, HostDirectoryOfACutExecutablePathIsNoDataDirectory) {
    struct Case {
        const char* name;
        std::u16string executablePath;
        std::u16string cutFolder;  // the folder the path names up to its last separator
        bool cycleRuns;
    };
    // 3 + 300 + 1 units make a folder of 304, so a cut at 260 falls inside the long name and the
    // last separator left is the one after "C:".
    const std::u16string longFolder = u"C:\\" + std::u16string(300, u'a') + u"\\";
    // 3 + 247 + 1 units and the 8 of "host.exe" make 259, the longest path that still arrives
    // whole.
    const std::u16string longestFolder = u"C:\\" + std::u16string(247, u'b') + u"\\";
    for (const Case& test : {Case{"cut", longFolder + u"host.exe", u"C:\\", false},
                             Case{"259 units", longestFolder + u"host.exe", longestFolder, true}}) {
        SCOPED_TRACE(test.name);
        EngineFixture cutHost;
        cutHost.Platform().SetExecutablePath(test.executablePath);
        const std::u16string configuration = test.cutFolder + u"data\\pyxconfig.json";
        const std::u16string record = test.cutFolder + u"data\\pyxrecord.json";
        // The configuration lies in the very folder the cut path would name, so a cycle wrongly
        // run there would find L2 and answer 3 instead of 0.
        cutHost.Platform().AddFile(configuration, twoLayerConfiguration);

        ExperimentManager cycle;
        EXPECT_EQ(cycle.Start(nullptr), 1);

        EXPECT_EQ(cycle.started.load(), 1);
        EXPECT_EQ(cycle.QueryStrategy(u"L2"), test.cycleRuns ? 3 : 0);
        EXPECT_EQ(cutHost.Platform().FileBytes(record).has_value(), test.cycleRuns);
        EXPECT_EQ(EngineFixture::Calls().empty(), !test.cycleRuns);
        if (!test.cycleRuns) {
            EXPECT_TRUE(cycle.dataDir.empty());
            // The cycle stops before the registry is asked for anything, not just before the
            // files.
            EXPECT_TRUE(cutHost.Platform().RegistryRequests().empty());
        }
    }
}

}  // namespace
}  // namespace lumenpyx
