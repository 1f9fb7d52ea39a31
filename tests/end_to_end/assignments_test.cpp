// Assignments kept across processes: the example host started again and again on the same
// data directory, the record's bytes and the reporter's calls checked after every process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "end_to_end/support/expected_files.h"
#include "support/host_installation.h"

namespace lumenpyx::testing {
namespace {

const std::string config = "pyxconfig.json";
const std::string record = "pyxrecord.json";

// Percentage 100 always wins and percentage 0 never does: these draws are certain.
const LayerData alphaConfigured{"alpha", 1, 1, {{7, "only", 0, 100}}};
// The two numbers after a layer's name are ver and consistent; a strategy is id, name, hit and
// percentage. A draw changes nothing but hit, here from 0 to 1.
const LayerData alphaDrawn{"alpha", 1, 1, {{7, "only", 1, 100}}};
// Percentage 0 leaves hit at 0, so the same value serves as gamma's configuration and as its drawn
// state.
const LayerData gammaDrawn{"gamma", 2, 1, {{5, "never", 0, 0}}};
const LayerData betaConfigured{"beta", 1, 1, {{3, "left", 0, 50}, {4, "right", 0, 50}}};

// Each test has its own host installation. Processes started by one test share its data directory,
// so the record is what carries a draw from one to the next.
class Assignments : public ::testing::Test {
  protected:
    Assignments() : host(BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST)) {}

    // One process: Initialize on the data directory, then a query of each layer.
    std::string Run(const std::vector<std::string>& layers) {
        std::vector<std::string> arguments{host.DataDirectory().string()};
        arguments.insert(arguments.end(), layers.begin(), layers.end());
        const ChildResult result = host.Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        return result.output;
    }

    // The replacement text keeps a missing record apart from one that exists and is empty.
    std::string Record() const { return host.DataFile(record).value_or("(missing)"); }

    HostInstallation host;
};

// A strategy that was not hit is reported too, as gamma's is here, while asking for an unknown
// layer gives 0 and adds nothing to the record or the reports.
TEST_F(Assignments, FirstDrawWritesTheRecordAndReportsEveryStrategy) {
    host.WriteDataFile(config, RecordBytes({alphaConfigured, gammaDrawn}));

    EXPECT_EQ(Run({"alpha", "gamma", "unknown"}), "alpha 7\ngamma 0\nunknown 0\n");
    EXPECT_EQ(Record(), RecordBytes({alphaDrawn, gammaDrawn}));
    EXPECT_EQ(host.TraceLines(), ReportTrace({alphaDrawn, gammaDrawn}));
    EXPECT_EQ(host.SpoolLines().size(), 2u);
}

TEST_F(Assignments, LaterProcessesKeepTheDrawsByteForByte) {
    host.WriteDataFile(config, RecordBytes({alphaConfigured, betaConfigured}));
    const std::string firstAnswers = Run({"alpha", "beta"});
    const std::string firstRecord = Record();
    const std::vector<std::string> firstTrace = host.TraceLines();

    // One of beta's two halves was drawn; the answer names the one the record marks.
    const bool left = firstAnswers == "alpha 7\nbeta 3\n";
    ASSERT_TRUE(left || firstAnswers == "alpha 7\nbeta 4\n") << firstAnswers;
    // Which half wins is open, so the expected layer is built from the answer: "beta 3" puts the
    // hit on left, "beta 4" on right.
    const LayerData betaDrawn{
        "beta", 1, 1, {{3, "left", left ? 1 : 0, 50}, {4, "right", left ? 0 : 1, 50}}};
    EXPECT_EQ(firstRecord, RecordBytes({alphaDrawn, betaDrawn}));
    EXPECT_EQ(firstTrace, ReportTrace({alphaDrawn, betaDrawn}));

    // If beta were drawn again each time, three more draws would all repeat the first one with a
    // chance of 1 in 8, so a single run could miss it by luck. The trace stays equal to the first
    // one and does not grow: each process reports the kept draws once more.
    for (int process = 2; process <= 4; ++process) {
        SCOPED_TRACE("process " + std::to_string(process));
        EXPECT_EQ(Run({"alpha", "beta"}), firstAnswers);
        EXPECT_EQ(Record(), firstRecord);
        EXPECT_EQ(host.TraceLines(), firstTrace);
    }
}

TEST_F(Assignments, VersionBumpRedrawsThatLayerOnly) {
    // beta's record says "right" although its configuration now gives "left" everything: a
    // kept layer keeps its recorded strategies, whatever the configuration says besides ver.
    const LayerData betaRecorded{"beta", 1, 1, {{3, "left", 0, 50}, {4, "right", 1, 50}}};
    host.WriteDataFile(record, RecordBytes({alphaDrawn, betaRecorded}));
    // Both ver and the strategy change, so the answer 8 can come only from the new configuration.
    // The old strategy 7 must vanish from the record.
    const LayerData alphaVersion2{"alpha", 2, 1, {{8, "replacement", 0, 100}}};
    const LayerData betaChanged{"beta", 1, 1, {{3, "left", 0, 100}, {4, "right", 0, 0}}};
    host.WriteDataFile(config, RecordBytes({alphaVersion2, betaChanged}));

    EXPECT_EQ(Run({"alpha", "beta"}), "alpha 8\nbeta 4\n");
    const LayerData alphaRedrawn{"alpha", 2, 1, {{8, "replacement", 1, 100}}};
    EXPECT_EQ(Record(), RecordBytes({alphaRedrawn, betaRecorded}));
    EXPECT_EQ(host.TraceLines(), ReportTrace({alphaRedrawn, betaRecorded}));
}

struct ConsistentCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::int32_t recorded;    // consistent in the record
    std::int32_t configured;  // consistent in the configuration
    bool redrawn;
};

class RecordedConsistent : public Assignments,
                           public ::testing::WithParamInterface<ConsistentCase> {};

// The record holds a draw that hit nothing although the one strategy now has 100: only a
// redraw can set the hit, and the record's own consistent decides whether one happens.
TEST_P(RecordedConsistent, DecidesWhetherTheLayerIsDrawnAgain) {
    const ConsistentCase& test = GetParam();
    host.WriteDataFile(record, RecordBytes({{"omega", 1, test.recorded, {{9, "all", 0, 100}}}}));
    host.WriteDataFile(config, RecordBytes({{"omega", 1, test.configured, {{9, "all", 0, 100}}}}));

    EXPECT_EQ(Run({"omega"}), test.redrawn ? "omega 9\n" : "omega 0\n");
    // A redrawn layer takes consistent from the configuration, a kept one holds on to its recorded
    // flag. Recorded 0 and configured 1 gives "omega 9" and a record with 1; recorded 1 and
    // configured 0 gives "omega 0" and the record stays at 1.
    const LayerData expected{"omega",
                             1,
                             test.redrawn ? test.configured : test.recorded,
                             {{9, "all", test.redrawn ? 1 : 0, 100}}};
    EXPECT_EQ(Record(), RecordBytes({expected}));
    EXPECT_EQ(host.TraceLines(), ReportTrace({expected}));
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, RecordedConsistent,
    ::testing::Values(ConsistentCase{"KeptWhenRecordedConsistent", 1, 1, false},
                      ConsistentCase{"KeptWhenOnlyTheConfigurationTurnsItOff", 1, 0, false},
                      ConsistentCase{"RedrawnWhenRecordedNotConsistent", 0, 0, true},
                      ConsistentCase{"RedrawnAndTakesTheConfiguredFlag", 0, 1, true}),
    [](const ::testing::TestParamInfo<ConsistentCase>& param) { return param.param.name; });

// The record written by one process still says consistent 0, and that makes the next one draw
// again. The test does not ask for differing answers, since four fair draws agree in 1 of 8 runs.
TEST_F(Assignments, NotConsistentLayerIsDrawnInEveryProcessAndOnlyItsHitChanges) {
    const LayerData flip{"flip", 1, 0, {{1, "heads", 0, 50}, {2, "tails", 0, 50}}};
    host.WriteDataFile(config, RecordBytes({flip}));
    for (int process = 1; process <= 4; ++process) {
        SCOPED_TRACE("process " + std::to_string(process));
        const std::string answer = Run({"flip"});
        const bool heads = answer == "flip 1\n";
        // Has to stop the test: any other answer would be taken for tails in the expected layer
        // below.
        ASSERT_TRUE(heads || answer == "flip 2\n") << answer;
        const LayerData drawn{
            "flip", 1, 0, {{1, "heads", heads ? 1 : 0, 50}, {2, "tails", heads ? 0 : 1, 50}}};
        EXPECT_EQ(Record(), RecordBytes({drawn}));
        EXPECT_EQ(host.TraceLines(), ReportTrace({drawn}));
    }
}

TEST_F(Assignments, LayerDroppedFromTheConfigurationLeavesTableAndRecord) {
    host.WriteDataFile(config, RecordBytes({alphaConfigured, gammaDrawn}));
    // No layer is queried; Initialize alone draws both layers and writes them to the record.
    Run({});
    host.WriteDataFile(config, RecordBytes({alphaConfigured}));

    // A gamma without a hit would also answer 0, so it is the record and the trace that show the
    // layer is gone.
    EXPECT_EQ(Run({"alpha", "gamma"}), "alpha 7\ngamma 0\n");
    EXPECT_EQ(Record(), RecordBytes({alphaDrawn}));
    EXPECT_EQ(host.TraceLines(), ReportTrace({alphaDrawn}));
}

struct UnusableConfigurationCase {
    const char* name;
    const char* bytes;  // null: no configuration file at all
};

class UnusableConfiguration : public Assignments,
                              public ::testing::WithParamInterface<UnusableConfigurationCase> {};

// The record, written compactly without a byte-order mark, is kept, re-saved in the
// component's own layout and reported again.
TEST_P(UnusableConfiguration, KeepsAndResavesTheRecord) {
    // The second layer has its members in another order and its strategy lacks hit. It must still
    // be read, with the missing hit as 0, and be written back in the usual order.
    host.WriteDataFile(record,
                       "[{\"id\":\"alpha\",\"ver\":1,\"consistent\":1,\"strategies\":"
                       "[{\"id\":7,\"name\":\"only\",\"hit\":1,\"percentage\":100}]},"
                       "{\"strategies\":[{\"percentage\":0,\"id\":5,\"name\":\"never\"}],"
                       "\"consistent\":1,\"id\":\"gamma\",\"ver\":2}]");
    if (GetParam().bytes != nullptr) {
        host.WriteDataFile(config, GetParam().bytes);
    }

    EXPECT_EQ(Run({"alpha", "gamma"}), "alpha 7\ngamma 0\n");
    EXPECT_EQ(Record(), RecordBytes({alphaDrawn, gammaDrawn}));
    EXPECT_EQ(host.TraceLines(), ReportTrace({alphaDrawn, gammaDrawn}));
}

// None of these configurations counts as an instruction to drop layers, unlike one that has usable
// layers and leaves some out. In the last case alpha is named without strategies, and its recorded
// draw survives all the same.
INSTANTIATE_TEST_SUITE_P(EndToEnd, UnusableConfiguration,
                         ::testing::Values(UnusableConfigurationCase{"Missing", nullptr},
                                           UnusableConfigurationCase{"EmptyArray", "[]"},
                                           UnusableConfigurationCase{"Unparseable", "[{\"id\":"},
                                           UnusableConfigurationCase{
                                               "OnlyLayersWithoutStrategies",
                                               "[{\"id\":\"alpha\",\"strategies\":[]}]"}),
                         [](const ::testing::TestParamInfo<UnusableConfigurationCase>& param) {
                             return param.param.name;
                         });

TEST_F(Assignments, NeitherFilePresentCreatesAnEmptyRecordAndReportsNothing) {
    EXPECT_EQ(Run({"alpha"}), "alpha 0\n");
    // The file exists with no bytes in it; a missing one would read "(missing)". The second
    // process then starts from this empty record and must leave it unchanged.
    EXPECT_EQ(Record(), "");
    EXPECT_TRUE(host.TraceLines().empty());

    EXPECT_EQ(Run({"alpha"}), "alpha 0\n");
    EXPECT_EQ(Record(), "");
}

// Nothing of the broken text is kept: the record is replaced as if there had been none.
TEST_F(Assignments, UnparseableRecordMeansEveryLayerIsDrawnAfresh) {
    host.WriteDataFile(record, "{\"this is\": not json");
    host.WriteDataFile(config, RecordBytes({alphaConfigured}));

    EXPECT_EQ(Run({"alpha"}), "alpha 7\n");
    EXPECT_EQ(Record(), RecordBytes({alphaDrawn}));
    EXPECT_EQ(host.TraceLines(), ReportTrace({alphaDrawn}));
}

// Initialize(nullptr): the data directory is the host executable's own folder.
TEST_F(Assignments, NullDataDirectoryIsTheHostFolder) {
    // Created by hand because an ofstream does not create missing folders.
    std::filesystem::create_directories(host.HostFolder() / "data");
    const std::string configured = RecordBytes({alphaConfigured});
    std::ofstream(host.HostFolder() / "data" / config, std::ios::binary) << configured;

    // The example host takes "-" in place of a directory and passes a null pointer to Initialize.
    const ChildResult result = host.Run({"-", "alpha"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output, "alpha 7\n");
    std::ifstream written(host.HostFolder() / "data" / record, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), RecordBytes({alphaDrawn}));
    // The usual data directory must stay without a record, which shows that the null directory did
    // not lead there.
    EXPECT_FALSE(host.DataFile(record).has_value());
}

}  // namespace
}  // namespace lumenpyx::testing
