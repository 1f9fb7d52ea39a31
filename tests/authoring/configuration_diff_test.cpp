/*
 * Checks the comparison of two configuration files, which predicts for each layer what a machine
 * that drew under the old file does at its next start with the new one: keep, redraw or drop. A
 * layer is kept when its old consistent is 1 and its ver is unchanged; an edit to a kept layer is
 * lost and counts as a finding. The tests write both texts into an in-memory platform, run the
 * comparison and check the plan, its text or its JSON.
 */
#include "configuration_diff.h"

#include <string>

#include <gtest/gtest.h>

#include "support/memory_platform.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

constexpr const char16_t* oldPath = u"C:\\review\\old.json";
constexpr const char16_t* newPath = u"C:\\review\\new.json";

// The strategies go in as raw JSON and the id is not escaped, so the caller must pass text that is
// valid where it lands.
std::string Layer(const char* id, int ver, int consistent, const char* strategies) {
    return std::string(R"({"id": ")") + id + R"(", "ver": )" + std::to_string(ver) +
           R"(, "consistent": )" + std::to_string(consistent) + R"(, "strategies": )" + strategies +
           "}";
}

// halves and skewed hold the same ids and names in the same order; swapping one for the other
// edits the percentages alone.
constexpr const char* halves =
    R"([{"id": 1, "name": "a", "percentage": 50}, {"id": 2, "percentage": 50}])";
constexpr const char* skewed =
    R"([{"id": 1, "name": "a", "percentage": 80}, {"id": 2, "percentage": 20}])";

class ConfigurationDiffTest : public ::testing::Test {
  protected:
    ConfigurationDiffTest() : scope(memory) {}

    // Both paths are fixed, so a test that calls this again relies on the new texts taking the
    // place of the former ones.
    RefreshPlan Diff(const std::string& oldText, const std::string& newText) {
        memory.AddFile(oldPath, oldText);
        memory.AddFile(newPath, newText);
        return DiffConfigurations(oldPath, newPath);
    }

    testing::MemoryPlatform memory;
    platform::ScopedPlatform scope;
};

TEST_F(ConfigurationDiffTest, SaysPerLayerWhatTheMachinesDoAndWhichEditsAreLost) {
    // D is missing from the new file and N from the old one. E, V and Z all get the skewed
    // percentages, but V also raises ver and Z has consistent 0, so those two are drawn again and
    // E alone loses its edit.
    const RefreshPlan diff =
        Diff("[" + Layer("D", 1, 1, halves) + "," + Layer("E", 1, 1, halves) + "," +
                 Layer("K", 1, 1, halves) + "," + Layer("V", 1, 1, halves) + "," +
                 Layer("Z", 1, 0, halves) + "]",
             "[" + Layer("E", 1, 1, skewed) + "," + Layer("K", 1, 1, halves) + "," +
                 Layer("N", 1, 1, halves) + "," + Layer("V", 2, 1, skewed) + "," +
                 Layer("Z", 1, 0, skewed) + "]");
    EXPECT_EQ(UndeliveredLayerCount(diff), 1u);
    EXPECT_TRUE(DiffHasFindings(diff));
    EXPECT_EQ(ConfigurationDiffText(diff),
              "old: " + PathText(oldPath) + " (read)\n" + "new: " + PathText(newPath) +
                  " (read)\n"
                  "\n"
                  "  layer  next start  why\n"
                  "  D      drop        no longer configured: removed from every record\n"
                  "  E      keep        same ver 1: edit not delivered\n"
                  "  K      keep        same ver 1, unchanged\n"
                  "  N      redraw      new layer\n"
                  "  V      redraw      ver 1 -> 2\n"
                  "  Z      redraw      old consistent 0: drawn again at every start\n"
                  "\n"
                  "Edits that will not be delivered: machines keep what they drew under the same "
                  "ver; raise ver to redraw the layer with them.\n"
                  "  E: strategy 1 percentage 50 -> 80, strategy 2 percentage 50 -> 20\n");

    // The 1 is passed in and comes back as exitCode; undelivered is also 1 here, but it comes from
    // the plan, where E is the one lost edit.
    const std::string json = ConfigurationDiffJson(diff, 1).Text();
    EXPECT_NE(json.find("      \"layer\": \"E\",\n      \"action\": \"keep\",\n      \"reason\": "
                        "\"same-ver\",\n      \"oldVer\": 1,\n      \"newVer\": 1,\n      "
                        "\"undeliveredEdits\": [\n        \"strategy 1 percentage 50 -> 80\",\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("      \"layer\": \"N\",\n      \"action\": \"redraw\",\n      \"reason\": "
                        "\"new\",\n      \"oldVer\": null,\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("  \"undelivered\": 1,\n  \"exitCode\": 1\n}\n"), std::string::npos)
        << json;
}

// What decides is the merge: the old file's consistent and ver, not whether the text changed.
TEST_F(ConfigurationDiffTest, AnEditIsLostExactlyWhenTheMergeKeepsTheOldLayer) {
    struct Case {
        std::string oldLayer;
        std::string newLayer;
        LayerPlan::Verdict verdict;
        bool lost;
    };
    // lost needs both a kept layer and a difference: the first row is kept but identical, the
    // third differs but is redrawn. A new name and a mere change of order count as differences
    // too, although the percentages stay equal.
    const Case cases[] = {
        {Layer("L", 1, 1, halves), Layer("L", 1, 1, halves), LayerPlan::Verdict::keep, false},
        {Layer("L", 1, 1, halves), Layer("L", 1, 1, skewed), LayerPlan::Verdict::keep, true},
        {Layer("L", 1, 1, halves), Layer("L", 2, 1, skewed), LayerPlan::Verdict::redraw, false},
        // Drawn at every start: the edit arrives with the next one.
        {Layer("L", 1, 0, halves), Layer("L", 1, 0, skewed), LayerPlan::Verdict::redraw, false},
        {Layer("L", 1, 0, halves), Layer("L", 1, 1, halves), LayerPlan::Verdict::redraw, false},
        // Turning consistent off under the same ver does not reach a machine that keeps it.
        {Layer("L", 1, 1, halves), Layer("L", 1, 0, halves), LayerPlan::Verdict::keep, true},
        {Layer("L", 1, 1, halves),
         Layer("L", 1, 1,
               R"([{"id": 1, "name": "b", "percentage": 50}, {"id": 2, "percentage": 50}])"),
         LayerPlan::Verdict::keep, true},
        {Layer("L", 1, 1, halves),
         Layer("L", 1, 1,
               R"([{"id": 2, "percentage": 50}, {"id": 1, "name": "a", "percentage": 50}])"),
         LayerPlan::Verdict::keep, true},
        {Layer("L", 1, 1, halves), Layer("M", 1, 1, halves), LayerPlan::Verdict::drop, false},
    };
    for (const Case& testCase : cases) {
        const RefreshPlan diff = Diff("[" + testCase.oldLayer + "]", "[" + testCase.newLayer + "]");
        // front() on an empty container is undefined, so this has to stop the test first.
        ASSERT_FALSE(diff.layers.empty());
        // In the last case front() must be the dropped L; M is new and would be a redraw.
        EXPECT_EQ(diff.layers.front().verdict, testCase.verdict) << testCase.newLayer;
        EXPECT_EQ(UndeliveredLayerCount(diff), testCase.lost ? 1u : 0u) << testCase.newLayer;
        EXPECT_EQ(DiffHasFindings(diff), testCase.lost) << testCase.newLayer;
    }
}

TEST_F(ConfigurationDiffTest, ANewFileTheComponentDoesNotUseDeliversNothing) {
    // The empty array holds no layer, so the component ignores the new file and machines keep L.
    // Had the new file held some other layer instead, L would be dropped.
    const RefreshPlan diff = Diff("[" + Layer("L", 1, 1, halves) + "]", "[]");
    EXPECT_EQ(diff.configurationStatus, LayerFile::Status::noLayer);
    EXPECT_TRUE(DiffHasFindings(diff));
    EXPECT_NE(ConfigurationDiffText(diff).find("\nThe component does not use the new "
                                               "configuration: every machine keeps what it has, "
                                               "and no edit is delivered.\n"),
              std::string::npos);

    // Machines whose old file gave them nothing draw every layer of the new one.
    const RefreshPlan fromNothing = Diff("[]", "[" + Layer("L", 1, 1, halves) + "]");
    ASSERT_EQ(fromNothing.layers.size(), 1u);
    EXPECT_EQ(fromNothing.layers[0].reason, LayerPlan::Reason::newLayer);
    EXPECT_FALSE(DiffHasFindings(fromNothing));
}

}  // namespace
}  // namespace lumenpyx::authoring
