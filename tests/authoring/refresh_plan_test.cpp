/*
 * Checks the plan that compares recorded layers with configured ones and decides whether each is
 * kept, redrawn or dropped. The fixture puts both files into a memory platform; a test replaces or
 * removes one of them, calls PlanRefresh with the two paths, and checks the resulting layers,
 * their reasons and the text made from them. Planning must only read: the files stay byte for byte
 * the same and no registry key is created. The last test covers how the data file paths are formed
 * from a directory.
 */
#include "refresh_plan.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "data_directory.h"
#include "support/memory_platform.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// Both paths must equal what DataFilesOf forms for C:\m, since the last test compares them.
constexpr const char16_t* recordPath = u"C:\\m\\data\\pyxrecord.json";
constexpr const char16_t* configurationPath = u"C:\\m\\data\\pyxconfig.json";

// K is kept, V changed its ver, Z was recorded with consistent 0, D is no longer configured.
constexpr const char* record =
    "\xEF\xBB\xBF["
    R"({"id": "D", "ver": 1, "consistent": 1, "strategies": [{"id": 5, "hit": 1, "percentage": 100}]},)"
    R"({"id": "K", "ver": 1, "consistent": 1, "strategies": [{"id": 1, "name": "one", "hit": 1, "percentage": 50}, {"id": 2, "hit": 0, "percentage": 50}]},)"
    R"({"id": "V", "ver": 1, "consistent": 1, "strategies": [{"id": 3, "hit": 1, "percentage": 100}]},)"
    R"({"id": "Z", "ver": 1, "consistent": 0, "strategies": [{"id": 4, "hit": 1, "percentage": 100}]}])";

// N is new; K's percentages changed without a new ver, which keeps the recorded ones.
constexpr const char* configuration =
    "["
    R"({"id": "K", "ver": 1, "consistent": 1, "strategies": [{"id": 1, "percentage": 10}, {"id": 2, "percentage": 90}]},)"
    R"({"id": "N", "ver": 1, "consistent": 1, "strategies": [{"id": 6, "percentage": 30}, {"id": 7, "percentage": 30}]},)"
    R"({"id": "V", "ver": 2, "consistent": 1, "strategies": [{"id": 3, "percentage": 70}, {"id": 8, "percentage": 30}]},)"
    R"({"id": "Z", "ver": 1, "consistent": 1, "strategies": [{"id": 4, "percentage": 100}]}])";

// Each test gets its own platform with both files in place, so replacing or removing one does not
// reach another test.
class RefreshPlanTest : public ::testing::Test {
  protected:
    RefreshPlanTest() : scope(memory) {
        memory.AddFile(recordPath, record);
        memory.AddFile(configurationPath, configuration);
    }

    // The platform is declared before the scope that refers to it: members are built in this order
    // and destroyed in reverse, so the scope ends while the platform still exists.
    testing::MemoryPlatform memory;
    platform::ScopedPlatform scope;
};

// The plan joins both files: D is only recorded, N is only configured, and K, V and Z are in both,
// which gives five layers in order of id.
TEST_F(RefreshPlanTest, EveryLayerKeptRedrawnOrDroppedWithItsReason) {
    const RefreshPlan plan = PlanRefresh(recordPath, configurationPath);
    EXPECT_EQ(plan.recordStatus, LayerFile::Status::read);
    EXPECT_EQ(plan.configurationStatus, LayerFile::Status::read);
    using Verdict = LayerPlan::Verdict;
    using Reason = LayerPlan::Reason;
    struct Expected {
        std::u16string id;
        Verdict verdict;
        Reason reason;
        // One percentage for each strategy, in order. K expects the recorded 50 and 50, not the
        // configured 10 and 90, because its ver is unchanged.
        std::vector<std::int32_t> answered;
    };
    const Expected expected[] = {
        {u"D", Verdict::drop, Reason::none, {}},
        {u"K", Verdict::keep, Reason::none, {50, 50}},
        {u"N", Verdict::redraw, Reason::newLayer, {30, 30}},
        {u"V", Verdict::redraw, Reason::versionChanged, {70, 30}},
        {u"Z", Verdict::redraw, Reason::recordedInconsistent, {100}},
    };
    // The loop indexes both lists together, so a different size has to end the test here.
    ASSERT_EQ(plan.layers.size(), std::size(expected));
    for (std::size_t index = 0; index < plan.layers.size(); ++index) {
        const LayerPlan& layer = plan.layers[index];
        EXPECT_EQ(layer.id, expected[index].id);
        EXPECT_EQ(layer.verdict, expected[index].verdict) << index;
        EXPECT_EQ(layer.reason, expected[index].reason) << index;
        // D has no configured strategies to draw from, so its split is not compared.
        if (layer.verdict != Verdict::drop) {
            EXPECT_EQ(layer.split.answered, expected[index].answered) << index;
        }
    }
    // A kept layer keeps the recorded strategies and draw.
    EXPECT_EQ(plan.layers[1].strategies[0].hit, 1);
    // The configuration gives strategy 1 no name, so "one" can only come from the record.
    EXPECT_EQ(plan.layers[1].strategies[0].name, u"one");
    EXPECT_EQ(plan.layers[3].recordedVer, 1);
    EXPECT_EQ(plan.layers[3].configuredVer, 2);

    // Pins the whole text, column widths included. N's strategies add up to 30 + 30 = 60, so the
    // text shows the remaining 40% as none; V's 70 + 30 leaves nothing over and has no such part.
    // K's configured edits are listed below the table because its ver did not change.
    EXPECT_EQ(RefreshPlanText(plan),
              "record:        " + PathText(u"C:\\m\\data\\pyxrecord.json") +
                  " (read)\n"
                  "configuration: " +
                  PathText(u"C:\\m\\data\\pyxconfig.json") +
                  " (read)\n"
                  "\n"
                  "  layer  action  why                         strategy\n"
                  "  D      drop    no longer configured\n"
                  "  K      keep    same ver 1                  stays 1 \"one\"\n"
                  "  N      redraw  new on this machine         expect 6: 30%, 7: 30%, none: 40%\n"
                  "  V      redraw  ver 1 -> 2                  expect 3: 70%, 8: 30%\n"
                  "  Z      redraw  recorded with consistent 0  expect 4: 100%\n"
                  "\n"
                  "  K: edit not delivered: bump ver (strategy 1 renamed \"one\" -> \"\", "
                  "strategy 1 percentage 50 -> 10, strategy 2 percentage 50 -> 90; this machine "
                  "keeps the recorded layer under ver 1)\n");
}

// K keeps ver 1 in each case, so it is kept whatever else changes, and the differences appear only
// as undelivered edits.
TEST_F(RefreshPlanTest, EditsUnderAnUnchangedVerAreNamed) {
    struct Case {
        const char* strategies;  // K's configured strategies
        const char* consistent;
        std::vector<std::string> edits;
    };
    // The first case matches the record and gives no edit. Edits to strategies still configured
    // come before removed ones, as in the fourth case, where strategy 2 is named before strategy
    // 1. The last case changes only the order, which counts as an edit too.
    const Case cases[] = {
        {R"([{"id": 1, "name": "one", "percentage": 50}, {"id": 2, "percentage": 50}])", "1", {}},
        {R"([{"id": 1, "name": "one", "percentage": 50}, {"id": 2, "percentage": 50}])",
         "0",
         {"consistent 1 -> 0"}},
        {R"([{"id": 1, "name": "one", "percentage": 50}, {"id": 2, "percentage": 25},)"
         R"( {"id": 9, "percentage": 25}])",
         "1",
         {"strategy 2 percentage 50 -> 25", "strategy 9 added"}},
        {R"([{"id": 2, "percentage": 100}])",
         "1",
         {"strategy 2 percentage 50 -> 100", "strategy 1 removed"}},
        {R"([{"id": 2, "percentage": 50}, {"id": 1, "name": "one", "percentage": 50}])",
         "1",
         {"strategies reordered"}},
    };
    for (const Case& testCase : cases) {
        // This takes the place of the fixture's configuration and holds K alone, so K is looked up
        // by id and not by a fixed index.
        memory.AddFile(configurationPath, std::string(R"([{"id": "K", "ver": 1, "consistent": )") +
                                              testCase.consistent + R"(, "strategies": )" +
                                              testCase.strategies + "}]");
        const RefreshPlan plan = PlanRefresh(recordPath, configurationPath);
        const auto kept = std::find_if(plan.layers.begin(), plan.layers.end(),
                                       [](const LayerPlan& layer) { return layer.id == u"K"; });
        // Stops before the iterator is dereferenced if K is not in the plan.
        ASSERT_NE(kept, plan.layers.end());
        EXPECT_EQ(kept->verdict, LayerPlan::Verdict::keep);
        EXPECT_EQ(kept->undeliveredEdits, testCase.edits) << testCase.strategies;
    }
}

// The plan itself is ignored; what counts is what the platform saw. The byte comparison includes
// the record's leading byte order mark.
TEST_F(RefreshPlanTest, NothingIsWrittenOrReported) {
    PlanRefresh(recordPath, configurationPath);
    EXPECT_EQ(memory.FileBytes(recordPath), std::string(record));
    EXPECT_EQ(memory.FileBytes(configurationPath), std::string(configuration));
    EXPECT_TRUE(memory.ModuleRequests().empty());
    // Registry reads are allowed, but none may ask for a key to be created.
    for (const auto& request : memory.RegistryRequests()) {
        EXPECT_FALSE(request.create);
    }
}

// With no usable configuration, a recorded layer must not count as no longer configured. So D is
// kept here, and so are V and Z, which the fixture's own configuration would have redrawn.
TEST_F(RefreshPlanTest, AnUnusedConfigurationKeepsEveryRecordedLayer) {
    struct Case {
        const char* text;  // null: no file
        LayerFile::Status status;
    };
    // The trailing comma makes "[1,]" invalid JSON, while "[]" parses but holds no layer; the two
    // get different statuses.
    const Case cases[] = {{nullptr, LayerFile::Status::missing},
                          {"[1,]", LayerFile::Status::unparsed},
                          {"[]", LayerFile::Status::noLayer}};
    for (const Case& testCase : cases) {
        // Removed first so that the null case really has no file, whatever the fixture or an
        // earlier case left there.
        memory.RemoveEntry(configurationPath);
        if (testCase.text != nullptr) {
            memory.AddFile(configurationPath, testCase.text);
        }
        const RefreshPlan plan = PlanRefresh(recordPath, configurationPath);
        EXPECT_EQ(plan.configurationStatus, testCase.status);
        // These are the four recorded layers D, K, V and Z; N is known only to the fixture's
        // configuration and does not appear.
        ASSERT_EQ(plan.layers.size(), 4u);
        for (const LayerPlan& layer : plan.layers) {
            EXPECT_EQ(layer.verdict, LayerPlan::Verdict::keep);
        }
        EXPECT_NE(RefreshPlanText(plan).find("The configuration is not used"), std::string::npos);
    }
}

TEST_F(RefreshPlanTest, WithoutARecordEveryLayerIsNew) {
    memory.RemoveEntry(recordPath);
    const RefreshPlan plan = PlanRefresh(recordPath, configurationPath);
    EXPECT_EQ(plan.recordStatus, LayerFile::Status::missing);
    // Here the four are the configured K, N, V and Z. V and Z now count as new, since there is no
    // recorded ver or consistent left to compare with.
    ASSERT_EQ(plan.layers.size(), 4u);
    for (const LayerPlan& layer : plan.layers) {
        EXPECT_EQ(layer.reason, LayerPlan::Reason::newLayer);
    }
}

TEST_F(RefreshPlanTest, DataFilesAsTheComponentFormsThem) {
    // The directory is given without a trailing backslash, and the result must have one because
    // the file paths are built on it.
    const DataFiles files = DataFilesOf(u"C:\\m");
    EXPECT_EQ(files.directory, u"C:\\m\\");
    EXPECT_EQ(files.record, recordPath);
    EXPECT_EQ(files.defaultConfiguration, configurationPath);
    EXPECT_EQ(files.configuration, configurationPath);
    // Without a directory: the host executable's, as Start takes it.
    EXPECT_EQ(DataFilesOf(std::nullopt).record, u"C:\\Program Files\\Host\\data\\pyxrecord.json");
}

}  // namespace
}  // namespace lumenpyx::authoring
