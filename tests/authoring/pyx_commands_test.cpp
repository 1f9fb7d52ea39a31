// The authoring commands through the built pyx, as an author runs them.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_child.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::authoring {
namespace {

using testing::ChildResult;
using testing::RunChild;

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class PyxCommandsTest : public ::testing::Test {
  protected:
    ChildResult Pyx(const std::vector<std::string>& arguments) {
        return RunChild(LUMENPYX_AUTHORING_PYX, arguments, scratch.Path());
    }

    testing::ScopedTemporaryDirectory directory;
    testing::ScopedTemporaryDirectory scratch;
};

constexpr const char* seventyThirty =
    R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "percentage": 70}, )"
    R"({"id": 3, "percentage": 30}]}])";

TEST_F(PyxCommandsTest, LintPrintsFindingsAndAnswersTheWorstVerdict) {
    const auto clean = directory.Path() / "clean.json";
    const auto warned = directory.Path() / "warned.json";
    const auto broken = directory.Path() / "broken.json";
    WriteFile(clean, seventyThirty);
    WriteFile(warned, R"([{"id": "a", "ver": 1, "consistent": true, "strategies": [{"id": 1, )"
                      R"("percentage": 100}]}])");
    WriteFile(broken, "[1,]");

    const ChildResult onlyClean = Pyx({"lint", Utf8Path(clean)});
    EXPECT_EQ(onlyClean.exitCode, 0);
    EXPECT_EQ(onlyClean.output, "");

    const ChildResult withWarning = Pyx({"lint", Utf8Path(clean), Utf8Path(warned)});
    EXPECT_EQ(withWarning.exitCode, 1);
    EXPECT_EQ(withWarning.output, Utf8Path(warned) +
                                      ":1:38: warning: \"consistent\" is true, not an integer: it "
                                      "reads as 0\n");

    const ChildResult withError = Pyx({"lint", Utf8Path(broken), Utf8Path(warned)});
    EXPECT_EQ(withError.exitCode, 2);
    EXPECT_EQ(withError.output.rfind(Utf8Path(broken) + ":1:4: error: the text does not parse "
                                                        "(error code 9",
                                     0),
              0u)
        << withError.output;

    EXPECT_EQ(Pyx({"lint"}).exitCode, 2);
    const ChildResult help = Pyx({"lint", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: pyx lint FILE...\n", 0), 0u);
}

TEST_F(PyxCommandsTest, SimulateShowsTheSplit) {
    const auto file = directory.Path() / "pyxconfig.json";
    WriteFile(file, seventyThirty);
    const ChildResult result = Pyx(
        {"simulate", Utf8Path(file), "--machines", "10000", "--seed", "1700000000", "--bump", "L"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output.rfind("Simulated 10000 machines starting from second 1700000000 "
                                  "over 86400 seconds.\n\nLayer \"L\" (ver 1, consistent 1)\n",
                                  0),
              0u)
        << result.output;
    EXPECT_NE(result.output.find("version bump: "), std::string::npos);

    EXPECT_EQ(Pyx({"simulate", Utf8Path(file), "--bump", "missing"}).exitCode, 2);
    EXPECT_EQ(Pyx({"simulate", Utf8Path(file), "--machines", "0"}).exitCode, 2);
    EXPECT_EQ(Pyx({"simulate", Utf8Path(directory.Path() / "none.json")}).exitCode, 1);
}

TEST_F(PyxCommandsTest, PlanAndShowOnADataDirectory) {
    WriteFile(directory.Path() / "data" / "pyxrecord.json",
              R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "name": "big", )"
              R"("hit": 1, "percentage": 70}, {"id": 3, "hit": 0, "percentage": 30}]}])");
    WriteFile(directory.Path() / "data" / "pyxconfig.json", seventyThirty);
    const std::string data = Utf8Path(directory.Path());

    const ChildResult plan = Pyx({"plan", "--data-dir", data});
    EXPECT_EQ(plan.exitCode, 0) << plan.errors;
    EXPECT_NE(plan.output.find("\n  L      keep    same ver 1  stays 7 \"big\"\n"),
              std::string::npos)
        << plan.output;
    EXPECT_EQ(Pyx({"plan"}).exitCode, 2);
    // Paths read as the system writes them, not with the component's backslashes.
    EXPECT_NE(plan.output.find(Utf8Path(directory.Path() / "data" / "pyxrecord.json")),
              std::string::npos)
        << plan.output;

    const ChildResult show = Pyx({"show", "--data-dir", data});
    EXPECT_EQ(show.exitCode, 0) << show.errors;
    EXPECT_NE(show.output.find("  layer  ver  consistent  strategy  name\n"
                               "  L      1    1           7         big\n"),
              std::string::npos)
        << show.output;
    EXPECT_NE(show.output.find("Configuration file the component would read now:\n"),
              std::string::npos);
    EXPECT_NE(show.output.find(Utf8Path(directory.Path() / "data" / "pyxconfig.json")),
              std::string::npos)
        << show.output;
    // Nothing was written: the record is still the one the test wrote.
    EXPECT_EQ(
        std::filesystem::file_size(directory.Path() / "data" / "pyxrecord.json"),
        std::string(
            R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "name": "big", )"
            R"("hit": 1, "percentage": 70}, {"id": 3, "hit": 0, "percentage": 30}]}])")
            .size());
}

TEST_F(PyxCommandsTest, PlanAndShowRefuseADataDirectoryThatIsNotOne) {
    // A mistyped directory would otherwise read as a machine without files.
    const std::string missing = Utf8Path(directory.Path() / "mistyped");
    const std::string file = Utf8Path(directory.Path() / "pyxconfig.json");
    WriteFile(directory.Path() / "pyxconfig.json", seventyThirty);
    for (const char* command : {"plan", "show"}) {
        const ChildResult notThere = Pyx({command, "--data-dir", missing});
        EXPECT_EQ(notThere.exitCode, 1) << command;
        EXPECT_EQ(notThere.output, "") << command;
        EXPECT_EQ(notThere.errors, std::string("pyx ") + command + ": the data directory " +
                                       missing + " does not exist\n");
        const ChildResult aFile = Pyx({command, "--data-dir", file});
        EXPECT_EQ(aFile.exitCode, 1) << command;
        EXPECT_EQ(aFile.errors,
                  std::string("pyx ") + command + ": " + file + " is not a directory\n");
    }
}

}  // namespace
}  // namespace lumenpyx::authoring
