// pyx run as a user runs it: pyx copied into a folder with the built component and
// rquill.dll, its exit codes, its messages and the tables it prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "end_to_end/support/expected_files.h"
#include "report/reporter_on_disk.h"
#include "support/host_installation.h"

namespace lumenpyx::testing {
namespace {

using Spool = HostInstallation::Spool;

// The printed lines, each split at its blanks.
std::vector<std::vector<std::string>> Rows(const std::string& output) {
    // A row holds the words of one printed line, so column widths and padding do not matter to the
    // tests. A blank line becomes an empty row, and a cell with a blank inside it becomes several
    // words.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) {
            row.push_back(word);
        }
        rows.push_back(row);
    }
    return rows;
}

// The whole line has to match: a missing, extra or reordered word makes a row differ. That keeps
// the layer row "alpha 7 only 1 1" apart from the report row "alpha 1 1 7 1".
bool HasRow(const std::string& output, const std::vector<std::string>& row) {
    for (const auto& printed : Rows(output)) {
        if (printed == row) {
            return true;
        }
    }
    return false;
}

class PyxRun : public ::testing::Test {
  protected:
    PyxRun() : pyx(BuiltFile(LUMENPYX_E2E_PYX)) {
        // Two layers with opposite outcomes: alpha's only strategy has percentage 100 and is
        // drawn, gamma's has percentage 0 and is not. Both start with hit 0, so a later hit of 1
        // shows that the run drew the strategy. The expectations below depend on these numbers.
        pyx.WriteDataFile("pyxconfig.json", RecordBytes({{"alpha", 1, 1, {{7, "only", 0, 100}}},
                                                         {"gamma", 2, 1, {{5, "never", 0, 0}}}}));
    }

    // Takes the arguments by value because "run" is put in front of them. Callers pass only what
    // follows the command.
    ChildResult Run(std::vector<std::string> arguments, Spool spool = Spool::fresh) {
        arguments.insert(arguments.begin(), "run");
        return pyx.Run(arguments, spool);
    }

    std::string DataDirectory() const { return pyx.DataDirectory().string(); }

    HostInstallation pyx;
};

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    bool onStandardOutput;  // else on stderr
    // A part of the expected message, not the whole output.
    const char* text;
};

// PyxRun already derives from ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PyxCommandLine : public PyxRun, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(PyxCommandLine, ExitCodeAndMessage) {
    const CommandLineCase& test = GetParam();
    // Calls pyx.Run directly, since the cases cover lines with no command, with an unknown one and
    // with a bare --help, which the fixture's Run would turn into "run" lines.
    const ChildResult result = pyx.Run(test.arguments);
    EXPECT_EQ(result.exitCode, test.exitCode) << result.output << result.errors;
    // Only the stream named by the case is searched, so the right message on the wrong stream
    // fails. On failure both streams are printed.
    EXPECT_NE((test.onStandardOutput ? result.output : result.errors).find(test.text),
              std::string::npos)
        << "stdout:\n"
        << result.output << "stderr:\n"
        << result.errors;
}

// Help that was asked for goes to stdout with exit code 0; a wrong command line is answered on
// stderr with 2. The case names become part of the test names, so they must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, PyxCommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, true, "load the component as a host does"},
        CommandLineCase{"NoCommand", {}, 2, false, "usage: pyx COMMAND"},
        CommandLineCase{
            "UnknownCommand", {"frobnicate"}, 2, false, "pyx: unknown command 'frobnicate'"},
        CommandLineCase{"RunHelp",
                        {"run", "--help"},
                        0,
                        true,
                        "usage: pyx run [--data-dir DIR] [--library PATH] [LAYER...]"},
        CommandLineCase{
            "UnknownOption", {"run", "--bogus"}, 2, false, "pyx run: unknown option --bogus"},
        CommandLineCase{"OptionWithoutValue",
                        {"run", "--data-dir"},
                        2,
                        false,
                        "pyx run: --data-dir needs a value"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& param) { return param.param.name; });

struct FailureCase {
    const char* name;
    // Arguments after "run", with "{data}" standing for the data directory and "{host}" for
    // pyx's folder.
    std::vector<std::string> arguments;
    // A part of what pyx prints on stderr.
    const char* message;
};

class PyxFailure : public PyxRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PyxFailure, ClearMessageAndTheExitCodeOfTrouble) {
    std::vector<std::string> arguments;
    // Copied, not referenced, because the marks are replaced in place while the parameter itself
    // is const.
    for (std::string argument : GetParam().arguments) {
        // The first pair spells out its type so that the list's element type can be deduced; the
        // second is converted to it.
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"{data}", DataDirectory()},
              {"{host}", pyx.HostFolder().string()}}) {
            // Matches a mark only at the start of an argument. For "{data}/missing" the six
            // characters of the mark are dropped and the data directory is put before "/missing".
            if (argument.rfind(mark, 0) == 0) {
                argument = value + argument.substr(mark.size());
            }
        }
        arguments.push_back(argument);
    }
    const ChildResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.errors.find(GetParam().message), std::string::npos) << result.errors;
    EXPECT_FALSE(pyx.DataFile("pyxrecord.json").has_value()) << "the component did not run";
}

// The directory cases fail on the path: one names nothing, the other names the configuration file
// the fixture wrote. The library cases use a good data directory, so that the library is what
// stops the run. rquill.dll is expected to get past loading and fail on the missing export.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, PyxFailure,
    ::testing::Values(
        FailureCase{"MissingDataDirectory", {"--data-dir", "{data}/missing"}, "does not exist"},
        FailureCase{"DataDirectoryIsAFile",
                    {"--data-dir", "{data}/data/pyxconfig.json"},
                    "is not a directory"},
        FailureCase{"MissingLibrary",
                    {"--data-dir", "{data}", "--library", "{host}/missing.dll"},
                    "cannot load the library"},
        FailureCase{"LibraryWithoutTheExport",
                    {"--data-dir", "{data}", "--library", "{host}/rquill.dll"},
                    "does not export DllGetClassObject"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// Follows one run through its three results: the table of layers, the table of reports and the
// record file.
TEST_F(PyxRun, ShowsEveryRecordedLayerAndTheReports) {
    const ChildResult result = Run({"--data-dir", DataDirectory()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(HasRow(result.output, {"layer", "strategy", "name", "ver", "consistent"}))
        << result.output;
    EXPECT_TRUE(HasRow(result.output, {"alpha", "7", "only", "1", "1"})) << result.output;
    // No strategy was drawn, so the id is 0 and the name cell reads "(none drawn)", which Rows
    // splits into two words. The 2 is gamma's version.
    EXPECT_TRUE(HasRow(result.output, {"gamma", "0", "(none", "drawn)", "2", "1"}))
        << result.output;
    // One report is made for each strategy in the record, drawn or not: one for alpha and one for
    // gamma.
    EXPECT_TRUE(HasRow(result.output,
                       {"Reports", "received", "by", "the", "development", "reporter:", "2"}))
        << result.output;
    EXPECT_TRUE(HasRow(result.output, {"layerid", "curver", "consistent", "strategyid", "ver"}))
        << result.output;
    EXPECT_TRUE(HasRow(result.output, {"alpha", "1", "1", "7", "1"})) << result.output;
    // The report names strategy 5 although the layer table shows 0 for gamma: reports follow the
    // recorded strategies, not the draw. The last 1 is the report's own ver field, while gamma's
    // version 2 stands under curver.
    EXPECT_TRUE(HasRow(result.output, {"gamma", "2", "1", "5", "1"})) << result.output;
    // Only alpha's hit has changed, from 0 to 1. DataFile returns an optional, so an absent record
    // also fails this comparison.
    EXPECT_EQ(pyx.DataFile("pyxrecord.json"), RecordBytes({{"alpha", 1, 1, {{7, "only", 1, 100}}},
                                                           {"gamma", 2, 1, {{5, "never", 0, 0}}}}));
}

TEST_F(PyxRun, NoReportsNamesEveryCause) {
    // A reporter whose Init refuses records nothing; the run must not blame a missing library.
    const ScopedEnvironmentVariable refused("RQUILL_INIT_RESULT", "0");
    // The variable has to be set while the child starts, because the child takes over the test
    // program's environment.
    const ChildResult result = Run({"--data-dir", DataDirectory()});
    // A reporter that refuses is no failure of the run.
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The count and its explanation are matched as one text, so the explanation must stand on the
    // line right after the zero.
    EXPECT_NE(result.output.find("Reports received by the development reporter: 0\n"
                                 "  (none: no layer to report, no rquill.dll found, or its Init "
                                 "answered 0)\n"),
              std::string::npos)
        << result.output;
}

TEST_F(PyxRun, NamedLayersOnlyAndUnknownOnesAsZero) {
    // Words after the options are layer names. Of these three only gamma is in the record.
    const ChildResult result = Run({"--data-dir", DataDirectory(), "gamma", "nope", "alpah"});
    // A layer the record does not hold is a finding: the host is answered 0 for it.
    ASSERT_EQ(result.exitCode, 1) << result.errors;
    // Compares all of stderr, which fixes one line for each unknown name in the order given.
    // "alpah" is close enough to "alpha" to earn a suggestion; "nope" is not.
    EXPECT_EQ(result.errors,
              "pyx run: the record has no layer \"nope\": the host is answered 0\n"
              "pyx run: the record has no layer \"alpah\" (did you mean \"alpha\"?): the host "
              "is answered 0\n");
    EXPECT_TRUE(HasRow(result.output, {"gamma", "0", "(none", "drawn)", "2", "1"}))
        << result.output;
    // An unknown layer still gets its row, with 0 for the strategy and dashes for what the record
    // cannot supply.
    EXPECT_TRUE(HasRow(result.output, {"nope", "0", "-", "-"})) << result.output;
    // alpha is in the record but was not named, so it must not be listed.
    EXPECT_FALSE(HasRow(result.output, {"alpha", "7", "only", "1", "1"})) << result.output;
}

// Without RQUILL_SPOOL pyx gives the reporter a temporary spool of its own and removes it.
TEST_F(PyxRun, TemporarySpoolIsRemovedAfterTheRun) {
    const ChildResult result = Run({"--data-dir", DataDirectory()}, Spool::unset);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::string marker = "reporter spool  ";
    const std::size_t start = result.output.find(marker);
    // If the marker is absent, start is npos and this search gives npos too, so the one check
    // below covers both before the path is cut out.
    const std::size_t end = result.output.find(" (temporary)\n", start);
    ASSERT_NE(end, std::string::npos) << result.output;
    // The path lies between the marker and " (temporary)". With the marker at 0 and a path of six
    // characters, end is 16 + 6 = 22 and the length is 22 - 0 - 16 = 6.
    const std::string spool =
        result.output.substr(start + marker.size(), end - start - marker.size());
    EXPECT_FALSE(std::filesystem::exists(spool)) << spool;
    // The report is still shown, so the spool has to be read before it is removed.
    EXPECT_TRUE(HasRow(result.output, {"alpha", "1", "1", "7", "1"})) << result.output;
    // The installation's own spool path must stay unused when it was not handed to pyx.
    EXPECT_FALSE(std::filesystem::exists(pyx.SpoolPath()));
}

// A spool the user chose keeps its earlier records, and only the new ones are shown.
TEST_F(PyxRun, ChosenSpoolShowsOnlyTheRecordsOfThisRun) {
    const std::string earlier =
        "{\"declaration\":\"merv_abtest_strategy:5645 layerid:string\",\"fields\":"
        "[[\"layerid\",\"earlier-layer\"]],\"time\":1}";
    // The unnamed stream is closed at the end of this statement, so the line is on disk before the
    // child starts. Binary mode keeps the line end a single LF on Windows as well.
    std::ofstream(pyx.SpoolPath(), std::ios::binary) << earlier << "\n";

    const ChildResult result = Run({"--data-dir", DataDirectory()}, Spool::kept);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output.find("earlier-layer"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("(temporary)"), std::string::npos) << result.output;
    // Two, not three: the earlier record is left out of the count as well as out of the table.
    EXPECT_TRUE(HasRow(result.output,
                       {"Reports", "received", "by", "the", "development", "reporter:", "2"}))
        << result.output;
    const std::vector<std::string> spooled = pyx.SpoolLines();
    // One earlier line and two new ones. This must stop the test on failure, because the next line
    // reads the first element.
    ASSERT_EQ(spooled.size(), 3u);
    // The earlier line comes first and unchanged, so new records are appended.
    EXPECT_EQ(spooled[0], earlier);
}

// The system's reason comes with the library that does not load.
TEST_F(PyxRun, ALibraryThatDoesNotLoadIsNamedWithTheLoadersReason) {
    const std::string library = (pyx.HostFolder() / "missing.dll").string();
    const ChildResult result = Run({"--data-dir", DataDirectory(), "--library", library});
    EXPECT_EQ(result.exitCode, 2);
    const std::string named = "pyx run: cannot load the library " + library + ": ";
    // The message must begin with this text; otherwise cutting off its length below would yield
    // something other than the reason.
    ASSERT_EQ(result.errors.rfind(named, 0), 0u) << result.errors;
    const std::string reason = result.errors.substr(named.size());
    // A lone line end would have size 1, so more than that means there is some text.
    EXPECT_GT(reason.size(), 1u) << result.errors;
    EXPECT_EQ(reason.find("the loader gave no reason"), std::string::npos) << result.errors;
    // The library was given, so "give --library" would be no help.
    EXPECT_EQ(reason.find("--library"), std::string::npos) << result.errors;
}

// Arguments arrive and paths are printed as UTF-8 on both builds.
TEST_F(PyxRun, DataDirectoryWithNonAsciiName) {
    // Mixes an accented Latin letter with Cyrillic ones.
    const std::u8string name = u8"donn\u00e9es-\u0434\u0430\u043d\u043d\u044b\u0435";
    const std::filesystem::path directory = pyx.DataDirectory() / name;
    // The configuration is looked for in the "data" folder under the data directory, so the new
    // directory needs the same layout.
    std::filesystem::create_directories(directory / "data");
    std::filesystem::copy_file(pyx.DataFilePath("pyxconfig.json"),
                               directory / "data" / "pyxconfig.json");

    const ChildResult result = Run({"--data-dir", directory.string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // Copies the UTF-8 bytes one by one from char8_t to char, so that they can be searched for in
    // the child's output.
    const std::string printed(name.begin(), name.end());
    EXPECT_NE(result.output.find("data directory  "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(printed), std::string::npos) << result.output;
    EXPECT_TRUE(HasRow(result.output, {"alpha", "7", "only", "1", "1"})) << result.output;
    // The record has to land in the directory that was named, beside the copied configuration.
    EXPECT_TRUE(std::filesystem::exists(directory / "data" / "pyxrecord.json"));
}

}  // namespace
}  // namespace lumenpyx::testing
