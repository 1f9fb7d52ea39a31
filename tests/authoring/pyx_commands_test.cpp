// The authoring commands through the built pyx, as an author runs them.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/record_lock.h"
#include "exit_codes.h"
#include "json/value.h"
#include "lumenpyx/version.h"
#include "platform/platform.h"
#include "support/registry_fixture.h"
#include "support/run_child.h"
#include "support/scoped_environment_variable.h"
#include "support/scoped_temporary_directory.h"
#include "support/waiting_pipe.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

using testing::ChildResult;
using testing::RunChild;
using testing::ScopedEnvironmentVariable;

// Runs the built pyx as a child process and checks what an author would see: the exit code, the
// text on standard output and standard error, and the files left behind. A test writes
// configurations, records or assertion files into a temporary folder, names them on the command
// line, then compares the printed text or walks the printed JSON. Separate runs share no memory,
// so what force, run and reset hand to one another lies in the data folder, and the order of those
// runs within a test matters. Some tests also hold a pipe or the record lock in the test process
// while the child runs.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a child can open the file. Binary mode keeps bytes such as 0x0D 0x0A and 0x1A as given on
    // Windows too. An existing file is truncated, which lets a test write the same path again with
    // other content.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The u8string of a path has char8_t units, so the bytes are copied one by one into a plain
// string. Command lines and expected messages both go through this function, so a path compares
// equal to what pyx prints whatever the system's narrow encoding or separator is.
std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another. Test input
// goes into directory, while scratch is handed to RunChild, which keeps the helper's folder apart
// from the folders the commands read and list.
class PyxCommandsTest : public ::testing::Test {
  protected:
    // Starts a new process per call and waits for its result, so a file written before the call is
    // seen by pyx and a file pyx changed can be read right after it. A failing command is no error
    // here: its exit code comes back in the result for the test to judge.
    ChildResult Pyx(const std::vector<std::string>& arguments) {
        return RunChild(LUMENPYX_AUTHORING_PYX, arguments, scratch.Path());
    }

    // pyx with a file as its standard input; its output only.
    std::string PyxReading(const std::filesystem::path& input,
                           const std::vector<std::string>& arguments, int& exitCode) {
        const ChildResult result =
            RunChild(LUMENPYX_AUTHORING_PYX, arguments, scratch.Path(), input);
        // Standard error is dropped here, so a caller that needs the error text has to use
        // RunChild itself. The code is stored before the output is returned, so callers check it
        // in a statement after the one that makes the call.
        exitCode = result.exitCode;
        return result.output;
    }

    testing::ScopedTemporaryDirectory directory;
    testing::ScopedTemporaryDirectory scratch;
};

// One layer whose percentages add up to 100 and which has an integer "consistent", so lint finds
// nothing in it. The strategies take the draws in the order listed: 0 to 69 give strategy 7 and 70
// to 99 give strategy 3. Several tests depend on that boundary and on ver being 1.
constexpr const char* seventyThirty =
    R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "percentage": 70}, )"
    R"({"id": 3, "percentage": 30}]}])";

// The files are given in both orders, clean before warned and broken before warned, so an exit
// code taken from the first or the last file alone would fail one of the cases. A warning and a
// parse error both end in 1; a command line without a file ends in 2.
TEST_F(PyxCommandsTest, LintPrintsFindingsAndAnswersTheWorstVerdict) {
    const auto clean = directory.Path() / "clean.json";
    const auto warned = directory.Path() / "warned.json";
    const auto broken = directory.Path() / "broken.json";
    WriteFile(clean, seventyThirty);
    // The value true starts at column 38, counted from 1, which is the position the warning below
    // has to name: the finding points at the value and not at the key, which starts at column 24.
    WriteFile(warned, R"([{"id": "a", "ver": 1, "consistent": true, "strategies": [{"id": 1, )"
                      R"("percentage": 100}]}])");
    // The comma is the third character, so the parse error is expected at 1:3, on the comma itself
    // and not on the bracket after it.
    WriteFile(broken, "[1,]");

    const ChildResult onlyClean = Pyx({"lint", Utf8Path(clean)});
    EXPECT_EQ(onlyClean.exitCode, 0);
    EXPECT_EQ(onlyClean.output, "");

    const ChildResult withWarning = Pyx({"lint", Utf8Path(clean), Utf8Path(warned)});
    EXPECT_EQ(withWarning.exitCode, 1);
    EXPECT_EQ(withWarning.output, Utf8Path(warned) +
                                      ":1:38: warning: \"consistent\" is true, not an integer: it "
                                      "reads as 0 [not-an-integer:a]\n");

    const ChildResult withError = Pyx({"lint", Utf8Path(broken), Utf8Path(warned)});
    EXPECT_EQ(withError.exitCode, 1);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // output begins with this text. The rest of the output, with the findings of the second file,
    // is left open.
    EXPECT_EQ(withError.output.rfind(Utf8Path(broken) + ":1:3: error: a trailing comma: no value "
                                                        "follows ','",
                                     0),
              0u)
        << withError.output;

    EXPECT_EQ(Pyx({"lint"}).exitCode, 2);
    const ChildResult help = Pyx({"lint", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(
        help.output.rfind("usage: pyx lint [--allow ID]... [--format text|json] FILE...\n", 0), 0u);
}

// Covers the report for a fixed seed, the default seed and the refusals. The seed makes the draws
// repeatable, so the same arguments have to give the same text, and exact comparison of two runs
// is possible.
TEST_F(PyxCommandsTest, SimulateShowsTheSplit) {
    const auto file = directory.Path() / "pyxconfig.json";
    WriteFile(file, seventyThirty);
    // The seed is the second of the first simulated start, which the heading repeats. The layer
    // named by --bump exists in the file; the cases at the end show that a name it lacks is
    // refused.
    const ChildResult result = Pyx(
        {"simulate", Utf8Path(file), "--machines", "10000", "--seed", "1700000000", "--bump", "L"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.output.rfind("Simulated 10000 machines, seed 1700000000 (the first start "
                                  "second), over 86400 seconds.\n\nLayer \"L\" (ver 1, consistent "
                                  "1)\n",
                                  0),
              0u)
        << result.output;
    // The search stops before the chi-square figure, so the verdict is pinned but not the
    // statistic, which would change with any change to how the starts are laid out.
    EXPECT_NE(result.output.find("  consistent with the configuration (chi-square "),
              std::string::npos);
    // Without --seed the run is the same every time, and says which seed it used.
    EXPECT_EQ(Pyx({"simulate", Utf8Path(file)}).output,
              Pyx({"simulate", "--seed=1700000000", Utf8Path(file)}).output);
    EXPECT_NE(result.output.find("version bump: "), std::string::npos);

    // Three ways in which there is nothing to simulate: a layer to bump that the file lacks, no
    // machines, and no file. They answer 2 and not 1, since no finding about the configuration
    // could be made.
    EXPECT_EQ(Pyx({"simulate", Utf8Path(file), "--bump", "missing"}).exitCode, 2);
    EXPECT_EQ(Pyx({"simulate", Utf8Path(file), "--machines", "0"}).exitCode, 2);
    EXPECT_EQ(Pyx({"simulate", Utf8Path(directory.Path() / "none.json")}).exitCode, 2);
}

// The value of --data-dir is the folder above "data", not the folder with the files. The record
// marks strategy 7 with hit 1 and names it, while the configuration has the same ids, percentages
// and ver but no names.
TEST_F(PyxCommandsTest, PlanAndShowOnADataDirectory) {
    WriteFile(directory.Path() / "data" / "pyxrecord.json",
              R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "name": "big", )"
              R"("hit": 1, "percentage": 70}, {"id": 3, "hit": 0, "percentage": 30}]}])");
    WriteFile(directory.Path() / "data" / "pyxconfig.json", seventyThirty);
    const std::string data = Utf8Path(directory.Path());

    const ChildResult plan = Pyx({"plan", "--data-dir", data});
    EXPECT_EQ(plan.exitCode, 0) << plan.errors;
    // The name "big" stands only in the record, so its appearance here shows that plan reports the
    // recorded layer. The layer is kept because both sides have ver 1 and consistent 1.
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
    // The row ends in a line break right after the name, so a further column or trailing spaces
    // would fail the match. Strategy 7 is shown because it has hit 1 in the record; strategy 3 has
    // hit 0.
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
    // The same path is first named and then written as an ordinary file, which gives the second
    // case: something that exists but is no directory has a message of its own.
    const std::string file = Utf8Path(directory.Path() / "pyxconfig.json");
    WriteFile(directory.Path() / "pyxconfig.json", seventyThirty);
    for (const char* command : {"plan", "show"}) {
        const ChildResult notThere = Pyx({command, "--data-dir", missing});
        EXPECT_EQ(notThere.exitCode, 2) << command;
        // The refusal goes to standard error alone. A script that reads standard output gets
        // nothing it could take for the plan of an empty machine.
        EXPECT_EQ(notThere.output, "") << command;
        EXPECT_EQ(notThere.errors, std::string("pyx ") + command + ": the data directory " +
                                       missing + " does not exist\n");
        const ChildResult aFile = Pyx({command, "--data-dir", file});
        EXPECT_EQ(aFile.exitCode, 2) << command;
        EXPECT_EQ(aFile.errors,
                  std::string("pyx ") + command + ": " + file + " is not a directory\n");
    }
}

// The JSON document a command printed, read with the component's own parser.
class PrintedDocument {
  public:
    // Widening char by char is right for ASCII only: a byte above 0x7F would become one wrong unit
    // where UTF-8 needs decoding. A text that contains other characters needs a real conversion
    // before it comes here. The parser reports success as a value other than 0.
    explicit PrintedDocument(const std::string& text) {
        const std::u16string wide(text.begin(), text.end());  // the tests print ASCII
        parsed = document.Parse(wide.c_str()) != 0;
    }
    bool Parsed() const { return parsed; }
    // Tests assert Parsed() first and show the raw output if it is false, since the members of a
    // document that failed to parse say nothing about the command. The object is kept as a named
    // local while handles taken from it are in use.
    PnJson::Handle Root() { return document; }

  private:
    PnJson::Document document;
    bool parsed = false;
};

// Standard input is read as bytes: a UTF-16 text whose units hold the bytes 0x1A (end of file to
// a text-mode read) or 0x0D 0x0A (a line break to one) reads as the file itself does.
TEST_F(PyxCommandsTest, LintReadsStandardInputAsTheFileItsBytesWouldBe) {
    // In little-endian order U+011A is the bytes 1A 01 and U+0A0D is the bytes 0D 0A, so both
    // troublesome sequences lie inside the layer id. A text-mode read would stop at the first or
    // shorten the second, and the remaining bytes would no longer pair up into units.
    const std::u16string text =
        u"[{\"id\": \"\u011A\u0A0D\", \"ver\": 1, \"consistent\": 1, \"strategies\": "
        u"[{\"id\": 7, \"percentage\": 100}]}]\r\n";
    // FF FE is the UTF-16 byte order mark for little-endian text. The literal holds no zero byte,
    // so building the string from it loses nothing; the zero bytes of the ASCII units are appended
    // one at a time below.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        // The low byte goes first to match the mark: 0x011A is written as 0x1A and then 0x01.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const auto file = directory.Path() / "utf16.json";
    WriteFile(file, bytes);

    // The run on the named file sets the standard for the piped run: both have to give no output
    // and exit code 0 for the same bytes.
    const ChildResult named = Pyx({"lint", Utf8Path(file)});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.output, "");
    // Starts at a value that is not expected below, so the check would fail if the helper did not
    // store the child's code.
    int exitCode = -1;
    // A single dash in place of a file name makes lint read standard input.
    EXPECT_EQ(PyxReading(file, {"lint", "-"}, exitCode), "");
    EXPECT_EQ(exitCode, 0);
}

TEST_F(PyxCommandsTest, LintReadsStandardInputAcceptsFindingsAndPrintsJson) {
    const auto file = directory.Path() / "rollout.json";
    // Two layers with one flaw each. Layer r adds up to 20, which leaves 80 of the 100 draws
    // without a strategy; layer s adds up to 100 but has no "consistent". Allowing one finding
    // therefore leaves exactly the other to check.
    WriteFile(file, R"([{"id": "r", "ver": 1, "consistent": 1, "strategies": [{"id": 1, )"
                    R"("percentage": 20}]}, {"id": "s", "ver": 1, "strategies": [{"id": 2, )"
                    R"("percentage": 100}]}])");
    int exitCode = 0;
    const std::string piped = PyxReading(file, {"lint", "-"}, exitCode);
    EXPECT_EQ(exitCode, 1);
    // Column 41 is the "strategies" key of layer r. Column 87 is the opening brace of layer s,
    // because a missing key has no position of its own. Standard input appears as <stdin> where a
    // file name would stand.
    EXPECT_EQ(piped,
              "<stdin>:1:41: warning: the percentages of layer \"r\" add up to 20: with a chance "
              "of 80% no strategy is drawn and the host gets 0 [percentages-below-100:r]\n"
              "<stdin>:1:87: warning: layer \"s\" has no \"consistent\": it reads as 0, so the "
              "layer is drawn again at every start of the host [missing-consistent:s]\n");

    // Both spellings of an option are used, with an equals sign and as two arguments, and both
    // scopes of an allowance: an id with a layer, and an id alone, which covers the finding in
    // whichever layer it occurs. Accepted findings are not printed and do not count for the exit
    // code.
    const ChildResult allowed = Pyx({"lint", "--allow=percentages-below-100:r", "--allow",
                                     "missing-consistent", Utf8Path(file)});
    EXPECT_EQ(allowed.exitCode, 0);
    EXPECT_EQ(allowed.output, "");

    const ChildResult json =
        Pyx({"lint", "--format", "json", "--allow", "missing-consistent:s", Utf8Path(file)});
    EXPECT_EQ(json.exitCode, 1);
    PrintedDocument document(json.output);
    ASSERT_TRUE(document.Parsed()) << json.output;
    PnJson::Handle root = document.Root();
    EXPECT_EQ(std::u16string(root.Member(u"command").AsString()), u"lint");
    EXPECT_EQ(root.Member(u"exitCode").AsInt(), 1);
    // An ASSERT and not an EXPECT, because the lines after it read element 0, which exists only if
    // there is a finding. The allowance for layer s leaves the one of layer r.
    ASSERT_EQ(root.Member(u"findings").Size(), 1);
    PnJson::Handle finding = root.Member(u"findings").Element(0);
    EXPECT_EQ(finding.Member(u"line").AsInt(), 1);
    EXPECT_EQ(finding.Member(u"column").AsInt(), 41);
    EXPECT_EQ(std::u16string(finding.Member(u"severity").AsString()), u"warning");
    EXPECT_EQ(std::u16string(finding.Member(u"id").AsString()), u"percentages-below-100");
    EXPECT_EQ(std::u16string(finding.Member(u"layer").AsString()), u"r");
    // This finding comes from the content of a document that parsed, so there is no parser code.
    // The key is still expected, with null as its value.
    EXPECT_EQ(finding.Member(u"parserCode").Type(), PnJson::TypeNull);

    // The folder exists and holds rollout.json, but that is none of the names lint looks for in a
    // folder. With the JSON format the trouble is reported as a finding inside the document, so a
    // reader of the document gets the reason and not just exit code 2.
    const ChildResult parseError = Pyx({"lint", "--format=json", Utf8Path(directory.Path())});
    EXPECT_EQ(parseError.exitCode, 2);
    PrintedDocument unreadable(parseError.output);
    ASSERT_TRUE(unreadable.Parsed()) << parseError.output;
    EXPECT_EQ(std::u16string(
                  unreadable.Root().Member(u"findings").Element(0).Member(u"message").AsString()),
              u"the file cannot be read: it is a directory without data files (pyxconfig.json, "
              u"pyxconfigTid.json, pyxrecord.json, or a data folder with them)");
}

// Ties the example to the linter: the first run shows that it does have a finding, the second that
// the one allowance covers what is printed. A new flaw in the example, or a renamed layer, makes
// the second run fail.
TEST_F(PyxCommandsTest, TheBundledExampleLintsCleanWithItsIntendedRolloutDeclared) {
    const std::string example =
        Utf8Path(testing::TestSourceFile("../examples/data/pyxconfig.json"));
    const ChildResult undeclared = Pyx({"lint", example});
    EXPECT_EQ(undeclared.exitCode, 1);
    const ChildResult declared =
        Pyx({"lint", "--allow", "percentages-below-100:upgrade-banner-rollout", example});
    EXPECT_EQ(declared.exitCode, 0) << declared.output;
    EXPECT_EQ(declared.output, "");
}

// Starts without a record, so the first force has to create one. Layer L draws 50 to 50, so a
// start that ignored the forced record could still agree by chance; forcing 7 and then 8 and
// starting twice after each makes that less likely. Layer Z has consistent 0 and serves the
// refusal further down.
TEST_F(PyxCommandsTest, ForceAndResetAreKeptByTheNextStartOfTheLibrary) {
    WriteFile(directory.Path() / "data" / "pyxconfig.json",
              R"([{"id": "L", "ver": 4, "consistent": 1, "strategies": [{"id": 7, "name": "a", )"
              R"("percentage": 50}, {"id": 8, "name": "b", "percentage": 50}]},)"
              R"({"id": "Z", "ver": 1, "consistent": 0, "strategies": [{"id": 9, )"
              R"("percentage": 100}]}])");
    const std::string data = Utf8Path(directory.Path());
    // The first round names the strategy by its id and the second by its name, "b", which is id 8.
    // The second round also has to replace the choice the first round left in the record.
    for (const char* strategy : {"7", "b"}) {
        const ChildResult forced = Pyx({"force", "--data-dir", data, "L", strategy});
        ASSERT_EQ(forced.exitCode, 0) << forced.errors;
        // The first character tells the rounds apart: "7" expects strategy 7 with the name "a",
        // and "b" expects strategy 8.
        const std::string kept =
            std::string("stays ") + (strategy[0] == '7' ? "7 \"a\"" : "8 \"b\"");
        const std::size_t row = forced.output.find("\n  L      keep    same ver 4 ");
        ASSERT_NE(row, std::string::npos) << forced.output;
        // Cuts out the row of layer L. The match begins with a line break at row, so the text
        // starts at row + 1 and runs up to, but not including, the next line break. Searching in
        // this row alone keeps a match in another layer's row from passing the test.
        const std::string line =
            forced.output.substr(row + 1, forced.output.find('\n', row + 1) - row - 1);
        EXPECT_NE(line.find(kept), std::string::npos) << forced.output;
        // A real start of the library answers the forced strategy, and keeps it.
        for (int start = 0; start < 2; ++start) {
            // The first pass reads the record as force wrote it, the second reads it after a start
            // of the library has had it in hand. Both have to show the forced strategy.
            const ChildResult run = Pyx({"run", "--data-dir", data, "L"});
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_NE(run.output.find(std::string("\n  L      ") +
                                      (strategy[0] == '7' ? "7         a" : "8         b")),
                      std::string::npos)
                << run.output;
        }
    }
    const ChildResult noLayer = Pyx({"force", "--data-dir", data, "M", "7"});
    EXPECT_EQ(noLayer.exitCode, 2);
    // The message lists the layers that do exist and suggests a near one, so the author can
    // correct the name without opening the file. Exact comparison also shows that nothing else is
    // said on standard error.
    EXPECT_EQ(noLayer.errors,
              "pyx force: the configuration has no layer \"M\" (did you mean \"L\"?); its "
              "layers: \"L\", \"Z\"\n");
    const ChildResult noStrategy = Pyx({"force", "--data-dir", data, "L", "c"});
    EXPECT_EQ(noStrategy.exitCode, 2);
    EXPECT_EQ(noStrategy.errors,
              "pyx force: layer \"L\" has no strategy with the id or name "
              "\"c\"; its strategies: 7 \"a\", 8 \"b\"\n");
    // A layer with consistent 0 is drawn again at every start, so a recorded choice would not
    // last. Force refuses it although the layer and its strategy exist.
    const ChildResult inconsistent = Pyx({"force", "--data-dir", data, "Z", "9"});
    EXPECT_EQ(inconsistent.exitCode, 2);
    EXPECT_NE(inconsistent.errors.find("consistent 0"), std::string::npos);
    EXPECT_EQ(Pyx({"force", "--data-dir", data, "L"}).exitCode, 2);

    // Removes one layer from the record, after which the plan treats it as a layer this machine
    // has not met, and draws it. The order counts: the next call needs this one to have succeeded.
    const ChildResult reset = Pyx({"reset", "--data-dir", data, "L"});
    ASSERT_EQ(reset.exitCode, 0) << reset.errors;
    EXPECT_NE(reset.output.find("  L      redraw  new on this machine"), std::string::npos)
        << reset.output;
    EXPECT_EQ(Pyx({"reset", "--data-dir", data, "L"}).exitCode, 2);  // no longer recorded
    // Without a layer the whole record is reset, which succeeds even right after a refused reset.
    EXPECT_EQ(Pyx({"reset", "--data-dir", data}).exitCode, 0);
    // The record is emptied and not deleted: file_size throws for a file that does not exist, so
    // this line checks both that the file is there and that it has no bytes.
    EXPECT_EQ(std::filesystem::file_size(directory.Path() / "data" / "pyxrecord.json"), 0u);
}

TEST_F(PyxCommandsTest, PlanNamesEditsThatDoNotArriveAndRefusesAMissingConfig) {
    WriteFile(directory.Path() / "data" / "pyxrecord.json",
              R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "hit": 1, )"
              R"("percentage": 70}, {"id": 3, "hit": 0, "percentage": 30}]}])");
    const auto edited = directory.Path() / "edited.json";
    // The percentages move from 70 and 30 to 50 and 50 while ver stays 1. The machine has the
    // layer on record under the same ver, so it keeps the recorded percentages and neither change
    // reaches it.
    WriteFile(edited, R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, )"
                      R"("percentage": 50}, {"id": 3, "percentage": 50}]}])");
    const std::string data = Utf8Path(directory.Path());
    // The configuration comes from --config; this test writes none into the data folder. The exit
    // code is 0 although an edit is lost: plan describes what a machine will do, while diff
    // answers 1 for the same edit.
    const ChildResult plan = Pyx({"plan", "--data-dir", data, "--config", Utf8Path(edited)});
    EXPECT_EQ(plan.exitCode, 0) << plan.errors;
    EXPECT_NE(plan.output.find("  L: edit not delivered: bump ver (strategy 7 percentage 70 -> "
                               "50, strategy 3 percentage 30 -> 50; this machine keeps the "
                               "recorded layer under ver 1)\n"),
              std::string::npos)
        << plan.output;

    // The same run with the equals spelling of the options, so both ways to write them are covered
    // by one pair of files.
    const ChildResult json =
        Pyx({"plan", "--data-dir=" + data, "--config=" + Utf8Path(edited), "--format=json"});
    PrintedDocument document(json.output);
    ASSERT_TRUE(document.Parsed()) << json.output;
    PnJson::Handle layer = document.Root().Member(u"layers").Element(0);
    EXPECT_EQ(std::u16string(layer.Member(u"action").AsString()), u"keep");
    EXPECT_EQ(layer.Member(u"strategy").AsInt(), 7);
    // One entry for each strategy whose percentage changed, 7 and 3, although they belong to one
    // layer.
    EXPECT_EQ(layer.Member(u"undeliveredEdits").Size(), 2);
    EXPECT_EQ(std::u16string(document.Root().Member(u"configuration").Member(u"status").AsString()),
              u"read");

    const auto broken = directory.Path() / "broken.json";
    WriteFile(broken, "[1,]");
    const ChildResult missing =
        Pyx({"plan", "--data-dir", data, "--config", Utf8Path(directory.Path() / "none.json")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.errors, "pyx plan: --config " + Utf8Path(directory.Path() / "none.json") +
                                  ": it does not exist\n");
    // A file that does not parse is a finding for lint and gives 1 there. Here it keeps the
    // command from making a plan, so the answer is 2, as for a file that is missing.
    const ChildResult unparsed = Pyx({"plan", "--data-dir", data, "--config", Utf8Path(broken)});
    EXPECT_EQ(unparsed.exitCode, 2);
    EXPECT_NE(unparsed.errors.find("does not parse"), std::string::npos);
}

// Compares two configurations without any machine's record, so it can run where no data folder
// exists. The edited and bumped files hold the same percentages and differ in ver alone, which
// isolates ver as what decides between lost and delivered.
TEST_F(PyxCommandsTest, DiffStopsAReviewOnAnEditThatIsNotDelivered) {
    const auto old = directory.Path() / "old.json";
    const auto edited = directory.Path() / "edited.json";
    const auto bumped = directory.Path() / "bumped.json";
    WriteFile(old, seventyThirty);
    WriteFile(edited, R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, )"
                      R"("percentage": 50}, {"id": 3, "percentage": 50}]}])");
    WriteFile(bumped, R"([{"id": "L", "ver": 2, "consistent": 1, "strategies": [{"id": 7, )"
                      R"("percentage": 50}, {"id": 3, "percentage": 50}]}])");

    // The old file comes first, and the order has a meaning: the text below reads 70 -> 50, from
    // the first file to the second.
    const ChildResult lost = Pyx({"diff", Utf8Path(old), Utf8Path(edited)});
    EXPECT_EQ(lost.exitCode, 1) << lost.errors;
    EXPECT_NE(lost.output.find("  L      keep        same ver 1: edit not delivered\n"),
              std::string::npos)
        << lost.output;
    EXPECT_NE(lost.output.find("\n  L: strategy 7 percentage 70 -> 50, strategy 3 percentage 30 "
                               "-> 50\n"),
              std::string::npos)
        << lost.output;

    // With ver going from 1 to 2 the layer is drawn again with the new percentages, so the edit
    // arrives and the exit code is 0 even though the files differ.
    const ChildResult delivered = Pyx({"diff", Utf8Path(old), Utf8Path(bumped)});
    EXPECT_EQ(delivered.exitCode, 0) << delivered.errors;
    EXPECT_NE(delivered.output.find("  L      redraw      ver 1 -> 2\n"), std::string::npos)
        << delivered.output;

    const ChildResult json = Pyx({"diff", "--format=json", Utf8Path(old), Utf8Path(edited)});
    EXPECT_EQ(json.exitCode, 1);
    PrintedDocument document(json.output);
    ASSERT_TRUE(document.Parsed()) << json.output;
    EXPECT_EQ(std::u16string(document.Root().Member(u"command").AsString()), u"diff");
    // Counts layers and not edits: one layer is affected here, while its undeliveredEdits below
    // holds two entries, for strategies 7 and 3.
    EXPECT_EQ(document.Root().Member(u"undelivered").AsInt(), 1);
    EXPECT_EQ(document.Root().Member(u"exitCode").AsInt(), 1);
    PnJson::Handle layer = document.Root().Member(u"layers").Element(0);
    EXPECT_EQ(std::u16string(layer.Member(u"action").AsString()), u"keep");
    EXPECT_EQ(layer.Member(u"undeliveredEdits").Size(), 2);

    // The command could not do its job: 2, whatever the files would have shown.
    const auto broken = directory.Path() / "broken.json";
    WriteFile(broken, "[1,]");
    const std::string missing = Utf8Path(directory.Path() / "none.json");
    // The missing file is the first argument here and the unusable file is the second one below,
    // so both positions are checked for their own failure.
    const ChildResult notThere = Pyx({"diff", missing, Utf8Path(edited)});
    EXPECT_EQ(notThere.exitCode, 2);
    EXPECT_EQ(notThere.errors, "pyx diff: " + missing + ": it does not exist\n");
    const ChildResult unparsed = Pyx({"diff", Utf8Path(old), Utf8Path(broken)});
    EXPECT_EQ(unparsed.exitCode, 2);
    EXPECT_NE(unparsed.errors.find("does not parse"), std::string::npos) << unparsed.errors;
    EXPECT_EQ(Pyx({"diff", Utf8Path(old)}).exitCode, 2);
    EXPECT_EQ(Pyx({"diff", "--format", "xml", Utf8Path(old), Utf8Path(edited)}).exitCode, 2);
}

TEST_F(PyxCommandsTest, SimulateSaysWhereTheConfigurationIsNotWhatTheDrawGives) {
    const auto file = directory.Path() / "pyxconfig.json";
    // Layer O adds up to 140. Strategy 1 takes draws 0 to 69, and strategy 2 would take 70 to 139,
    // but draws end at 99, so it gets 30 of 100 and not 70. Layer X has no strategies, so nothing
    // can be drawn for it and it is dropped.
    WriteFile(file, R"([{"id": "O", "ver": 1, "consistent": 1, "strategies": [{"id": 1, )"
                    R"("percentage": 70}, {"id": 2, "percentage": 70}]}, {"id": "X", "ver": 1, )"
                    R"("consistent": 1, "strategies": []}])");
    const ChildResult text = Pyx({"simulate", Utf8Path(file), "--machines", "1000"});
    // Both flaws are findings about a configuration that was read and simulated, hence 1 and not
    // 2.
    EXPECT_EQ(text.exitCode, 1) << text.errors;
    EXPECT_NE(text.output.find("  differs from the configuration:\n    strategy 2: configured "
                               "70%, drawn 30%\n"),
              std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("\n  layer \"X\" is dropped, also from every machine's record: "),
              std::string::npos)
        << text.output;

    // The document holds fractions, which the component's parser does not read: its fields are
    // found in the text.
    const ChildResult json = Pyx(
        {"simulate", Utf8Path(file), "--machines", "1000", "--window", "10", "--format", "json"});
    EXPECT_EQ(json.exitCode, 1);
    // The fragments contain line breaks and indentation, so they pin the layout and the order of
    // neighbouring keys as well as the values. With --window 10 the document reports 10 start
    // seconds and marks the run as clumped.
    for (const char* field : {"\n  \"startSeconds\": 10,\n  \"clumped\": true,\n",
                              "\n      \"verdict\": \"differs from the configuration\",\n      "
                              "\"partings\": [\n        "
                              "\"strategy 2: configured 70%, drawn 30%\",\n",
                              "\n  \"dropped\": [\n    {\n      \"layer\": \"X\",\n"}) {
        EXPECT_NE(json.output.find(field), std::string::npos) << field << json.output;
    }
}

TEST_F(PyxCommandsTest, ShowAndSimulatePrintJson) {
    // No record is written, so this is the state of a machine before its first start. Show treats
    // that as an ordinary answer: status "missing" and exit code 0.
    WriteFile(directory.Path() / "data" / "pyxconfig.json", seventyThirty);
    const ChildResult show =
        Pyx({"show", "--data-dir", Utf8Path(directory.Path()), "--format", "json"});
    EXPECT_EQ(show.exitCode, 0) << show.errors;
    PrintedDocument shown(show.output);
    ASSERT_TRUE(shown.Parsed()) << show.output;
    EXPECT_EQ(std::u16string(shown.Root().Member(u"record").Member(u"status").AsString()),
              u"missing");
    // The type is checked and the value is not. TypeLong means that the number was read as a
    // 64-bit integer and not as TypeInt.
    EXPECT_EQ(shown.Root().Member(u"choice").Member(u"default").Member(u"time").Type(),
              PnJson::TypeLong);

    const ChildResult simulate =
        Pyx({"simulate", Utf8Path(directory.Path() / "data" / "pyxconfig.json"), "--machines",
             "1000", "--format", "json"});
    PrintedDocument simulated(simulate.output);
    ASSERT_TRUE(simulated.Parsed()) << simulate.output;
    // No seed was given, so the default has to appear in the document, which lets a reader repeat
    // the run.
    EXPECT_EQ(simulated.Root().Member(u"seed").AsInt(), 1700000000);
    PnJson::Handle layer = simulated.Root().Member(u"layers").Element(0);
    EXPECT_EQ(std::u16string(layer.Member(u"verdict").AsString()),
              u"consistent with the configuration");
    EXPECT_EQ(layer.Member(u"strategies").Element(0).Member(u"configuredPercent").AsInt(), 70);
    // The percentages add up to 100, so each of the 1000 machines gets one of the two strategies
    // and the counts have to add up to 1000. The split between them is left to the verdict above.
    EXPECT_EQ(layer.Member(u"strategies").Element(0).Member(u"count").AsInt() +
                  layer.Member(u"strategies").Element(1).Member(u"count").AsInt(),
              1000);
}

TEST_F(PyxCommandsTest, TestChecksAssertionsAgainstTheMergeAndDraw) {
    // Runs the example's own assertion file. The expected count of 10 means that adding or
    // removing an assertion there requires a change here.
    const ChildResult example =
        Pyx({"test", Utf8Path(testing::TestSourceFile("../examples/pyxconfig.tests.json"))});
    EXPECT_EQ(example.exitCode, 0) << example.output;
    EXPECT_NE(example.output.find(": 10 assertion(s), 0 failed\n"), std::string::npos)
        << example.output;

    // The assertion file names "conf/c.json", and this folder lies beside the assertion file. The
    // path is therefore taken from the folder of the assertion file and not from where pyx was
    // started.
    WriteFile(directory.Path() / "conf" / "c.json", seventyThirty);
    const auto tests = directory.Path() / "c.tests.json";
    WriteFile(tests,
              "{\"configuration\": \"conf/c.json\", \"assertions\": [\n"
              R"( {"layer": "L", "draw": 69, "strategy": 7},)"
              "\n"
              R"( {"layer": "L", "draws": [60, 99], "strategy": 3},)"
              "\n"
              R"( {"layer": "L", "recordVer": 2, "action": "keep"},)"
              "\n"
              R"( {"layer": "L", "recordVer": 1, "recordConsistent": 0, "action": "keep"},)"
              "\n"
              R"( {"layer": "gone", "recordVer": 1, "action": "drop"},)"
              "\n"
              R"( {"layer": "L", "draw": 100, "strategy": 7},)"
              "\n"
              R"( {"layer": "L", "strategi": 7}]})");
    const ChildResult failed = Pyx({"test", Utf8Path(tests)});
    EXPECT_EQ(failed.exitCode, 1);
    const std::string file = Utf8Path(tests);
    // A range fails at its first wrong draw, r = 60. A record with ver 2 is redrawn under ver 1,
    // so a lower number in the configuration also counts as a change, and so does consistent 0
    // against 1. Draw 100 is outside 0 to 99. The unknown key is reported at its own column, 17. A
    // malformed assertion does not stop the ones after it.
    EXPECT_EQ(failed.output,
              file +
                  ":3:2: fail: layer \"L\" with every draw r from 60 to 99 gives strategy 3: r "
                  "= 60 gives strategy 7\n" +
                  file +
                  ":4:2: fail: on a machine whose record has layer \"L\" with ver 2 (consistent "
                  "1), the next start does keep: it does redraw\n" +
                  file +
                  ":5:2: fail: on a machine whose record has layer \"L\" with ver 1 (consistent "
                  "0), the next start does keep: it does redraw\n" +
                  file +
                  ":7:2: fail: a draw assertion has \"draw\" (0 to 99) or \"draws\" [from, to], "
                  "and \"strategy\" (an integer, 0 for none)\n" +
                  file + ":8:17: fail: unknown key \"strategi\" in an assertion\n" + file +
                  ": 7 assertion(s), 5 failed\n");

    WriteFile(tests, R"({"configuration": "missing.json", "assertions": []})");
    // An assertion file without a usable configuration cannot be checked, so the answer is 2. The
    // error points at column 19, where the value of "configuration" starts, and it is printed on
    // standard output like the failures.
    const ChildResult unusable = Pyx({"test", Utf8Path(tests)});
    EXPECT_EQ(unusable.exitCode, 2);
    EXPECT_NE(unusable.output.find(":1:19: error: the configuration "), std::string::npos)
        << unusable.output;
}

// The placeholders of a command line in a table of cases: {dir} the test's folder.
std::vector<std::string> Expanded(const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder) {
    std::vector<std::string> expanded;
    // Takes a copy of the argument, because the table of cases is const and the replacement
    // changes the string in place.
    for (std::string argument : arguments) {
        const std::size_t mark = argument.find("{dir}");
        if (mark != std::string::npos) {
            // Five is the length of "{dir}". One occurrence per argument is replaced; a case with
            // two in the same argument would need a loop here. The rest of the argument stays, so
            // "{dir}/clean.json" becomes a path below the folder.
            argument.replace(mark, 5, Utf8Path(folder));
        }
        expanded.push_back(argument);
    }
    return expanded;
}

// One scheme for every command: 0 clean, 1 findings, 2 when the command could not do its job.
TEST_F(PyxCommandsTest, EveryCommandAnswersCleanFindingsOrTrouble) {
    WriteFile(directory.Path() / "clean.json", seventyThirty);
    WriteFile(directory.Path() / "warned.json",
              R"([{"id": "a", "ver": 1, "strategies": [{"id": 1, "percentage": 100}]}])");
    WriteFile(directory.Path() / "broken.json", "[1,]");
    // The data folder gets a configuration but no record. The reset case below relies on this,
    // since it expects that layer L is not on record.
    WriteFile(directory.Path() / "data" / "pyxconfig.json", seventyThirty);
    WriteFile(directory.Path() / "c.tests.json",
              R"({"configuration": "clean.json", "assertions": [{"layer": "L", "draw": 0, )"
              R"("strategy": 3}]})");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* errorsHold;  // a phrase of standard error; empty: nothing is said there
    };
    const char* const dir = "{dir}";
    // Broken input is a finding for lint, while a missing file is trouble. Both leave standard
    // error empty for lint and test, whereas the other commands put their reason there. The
    // assertion file claims strategy 3 for draw 0, which gives 7, so the test command has one
    // failure to report.
    const Case cases[] = {
        {{"lint", "{dir}/clean.json"}, exitClean, ""},
        {{"lint", "{dir}/warned.json"}, exitFindings, ""},
        {{"lint", "{dir}/broken.json"}, exitFindings, ""},
        {{"lint", "{dir}/missing.json"}, exitTrouble, ""},
        {{"lint", "--frmat", "json", "{dir}/clean.json"},
         exitTrouble,
         "pyx lint: unknown option --frmat; did you mean --format?\n"},
        {{"--frmat"}, exitTrouble, "pyx: unknown option '--frmat'; did you mean --format?"},
        {{"lnit"}, exitTrouble, "pyx: unknown command 'lnit'; did you mean lint?"},
        {{"test", "{dir}/c.tests.json"}, exitFindings, ""},
        {{"test", "{dir}/missing.tests.json"}, exitTrouble, ""},
        {{"simulate", "{dir}/clean.json", "--machines", "10"}, exitClean, ""},
        {{"simulate", "{dir}/missing.json"}, exitTrouble, "missing.json: it does not exist\n"},
        {{"plan", "--data-dri", dir}, exitTrouble, "did you mean --data-dir?"},
        {{"plan", "--data-dir", "{dir}/missing"}, exitTrouble, " does not exist\n"},
        {{"show", "--data-dir", "{dir}/missing"}, exitTrouble, " does not exist\n"},
        {{"force", "--data-dir", dir, "LL", "7"},
         exitTrouble,
         "pyx force: the configuration has no layer \"LL\" (did you mean \"L\"?)"},
        {{"reset", "--data-dir", dir, "L"}, exitTrouble, "the record has no layer \"L\""},
        {{"run", "--data-dir", "{dir}/missing"}, exitTrouble, " does not exist\n"},
    };
    for (const Case& testCase : cases) {
        const std::vector<std::string> arguments = Expanded(testCase.arguments, directory.Path());
        const ChildResult result = Pyx(arguments);
        const std::string shown = ::testing::PrintToString(arguments);
        EXPECT_EQ(result.exitCode, testCase.exitCode) << shown << "\n" << result.errors;
        // An empty phrase is handled apart because searching for an empty string succeeds in any
        // text. Here it means the stronger demand that nothing at all was written to standard
        // error.
        if (testCase.errorsHold[0] == '\0') {
            EXPECT_EQ(result.errors, "") << shown;
        } else {
            EXPECT_NE(result.errors.find(testCase.errorsHold), std::string::npos) << shown << "\n"
                                                                                  << result.errors;
        }
    }
    const ChildResult help = Pyx({"help"});
    EXPECT_NE(help.output.find("Exit codes, the same for every command:\n  0  clean"),
              std::string::npos)
        << help.output;
}

TEST_F(PyxCommandsTest, AnAllowanceThatAcceptsNoFindingIsAWarningNamingIt) {
    const auto file = directory.Path() / "c.json";
    WriteFile(file, R"([{"id": "r", "ver": 1, "consistent": 1, "strategies": [{"id": 1, )"
                    R"("percentage": 20}]}])");
    // The first allowance accepts the finding of layer r, so nothing is printed as a finding. The
    // second names a layer that does not occur, and that alone raises the exit code to 1, which
    // keeps a mistyped or outdated allowance from going unnoticed.
    const ChildResult text = Pyx({"lint", "--allow", "percentages-below-100:r", "--allow",
                                  "percentages-below-100:typo", Utf8Path(file)});
    EXPECT_EQ(text.exitCode, exitFindings);
    EXPECT_EQ(text.output, "");
    EXPECT_EQ(text.errors,
              "pyx lint: warning: --allow percentages-below-100:typo accepts no finding\n");

    // An id without a layer accepts the finding in r. The misspelt id accepts nothing, and in JSON
    // it is listed under unmatchedAllowances, so the document can have no findings and still carry
    // exit code 1.
    const ChildResult json = Pyx({"lint", "--format=json", "--allow", "percentages-below-100",
                                  "--allow", "missing-vr", Utf8Path(file)});
    EXPECT_EQ(json.exitCode, exitFindings);
    PrintedDocument document(json.output);
    ASSERT_TRUE(document.Parsed()) << json.output;
    EXPECT_EQ(document.Root().Member(u"findings").Size(), 0);
    ASSERT_EQ(document.Root().Member(u"unmatchedAllowances").Size(), 1);
    EXPECT_EQ(std::u16string(document.Root().Member(u"unmatchedAllowances").Element(0).AsString()),
              u"missing-vr");
    EXPECT_EQ(document.Root().Member(u"exitCode").AsInt(), exitFindings);

    // An allowance that accepts a finding in one file of several is used.
    WriteFile(directory.Path() / "clean.json", seventyThirty);
    // The first file has nothing to accept and the second does. Whether an allowance was used is
    // thus decided over the whole run and not per file; otherwise the clean file would bring a
    // warning.
    const ChildResult several = Pyx({"lint", "--allow", "percentages-below-100",
                                     Utf8Path(directory.Path() / "clean.json"), Utf8Path(file)});
    EXPECT_EQ(several.exitCode, exitClean) << several.errors;
    EXPECT_EQ(several.errors, "");
}

TEST_F(PyxCommandsTest, LintOfAFolderLintsTheDataFilesInIt) {
    const auto data = directory.Path() / "machine" / "data";
    WriteFile(data / "pyxconfig.json",
              R"([{"id": "a", "ver": 1, "strategies": [{"id": 1, "percentage": 100}]}])");
    WriteFile(data / "pyxrecord.json", "[1,]");
    // This text is not JSON, so if lint took up every file in the folder it would show up as an
    // error with this file's name.
    WriteFile(data / "notes.json", "not read");
    // Both the folder above the data folder and the data folder itself are accepted, and they have
    // to lead to the same two files and the same paths in the output.
    for (const auto& folder : {directory.Path() / "machine", data}) {
        const ChildResult result = Pyx({"lint", Utf8Path(folder)});
        EXPECT_EQ(result.exitCode, exitFindings) << result.output;
        // The configuration is reported before the record. Column 2 is the brace of the layer that
        // lacks "consistent". The parse error in the record follows on a line of its own, so a
        // warning in one file does not stop the reading of the next.
        EXPECT_EQ(result.output.rfind(Utf8Path(data / "pyxconfig.json") + ":1:2: warning: ", 0), 0u)
            << result.output;
        EXPECT_NE(result.output.find("\n" + Utf8Path(data / "pyxrecord.json") + ":1:3: error: "),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("notes.json"), std::string::npos) << result.output;
    }
    // A folder with nothing to lint is trouble and not a clean result, so a wrong path in a build
    // script does not pass as success.
    std::filesystem::create_directories(directory.Path() / "empty");
    const ChildResult empty = Pyx({"lint", Utf8Path(directory.Path() / "empty")});
    EXPECT_EQ(empty.exitCode, exitTrouble);
    EXPECT_NE(empty.output.find("it is a directory without data files"), std::string::npos)
        << empty.output;
}

TEST_F(PyxCommandsTest, ADataDirectoryNamingTheDataFolderItselfGetsAHint) {
    WriteFile(directory.Path() / "data" / "pyxconfig.json", seventyThirty);
    // The hint repeats the path given and spells out the option to use instead, with the parent
    // folder filled in.
    const std::string expected =
        "note: " + Utf8Path(directory.Path() / "data") +
        " looks like the data folder itself (it holds the data files): DIR is the folder above "
        "it, --data-dir " +
        Utf8Path(directory.Path()) + "\n";
    for (const char* command : {"plan", "show"}) {
        const ChildResult inside =
            Pyx({command, "--data-dir", Utf8Path(directory.Path() / "data")});
        // The hint changes neither the exit code nor the run: the folder exists, so the command
        // goes on as for a machine without files. The run with the parent folder has to say
        // nothing, which shows that the hint depends on which folder was named.
        EXPECT_EQ(inside.exitCode, exitClean) << command << inside.errors;
        EXPECT_EQ(inside.errors, std::string("pyx ") + command + ": " + expected);
        EXPECT_EQ(Pyx({command, "--data-dir", Utf8Path(directory.Path())}).errors, "") << command;
    }
}

// Something that is no file, where a file is named: it is said to be no regular file, not to be
// unreadable for want of permission.
TEST_F(PyxCommandsTest, AFifoIsNotARegularFile) {
    // The pipe object has to outlive the run, since it stands for the path while pyx tries to open
    // it. An open that simply waited for a writer would hang the test, so pyx has to find out what
    // the path is before it reads.
    const testing::WaitingPipe pipe(testing::WaitingPipePath(directory.Path(), "lint.json"));
    const ChildResult result = Pyx({"lint", Utf8Path(pipe.Path())});
    EXPECT_EQ(result.exitCode, exitTrouble);
    EXPECT_EQ(result.output, Utf8Path(pipe.Path()) +
                                 ":1:1: error: the file cannot be read: it cannot be opened: not "
                                 "a regular file [unreadable-file]\n");

    // Every command that reads a named file says the same of it. A pipe of its own for each:
    // on Windows a pipe that one client opened takes no second.
    WriteFile(directory.Path() / "data" / "pyxconfig.json", seventyThirty);
    struct Case {
        std::vector<std::string> arguments;  // "{pipe}" is the pipe's path
        // Tells where the message belongs: the test command reports an unusable assertion file on
        // standard output, the other three commands on standard error.
        bool onStandardOutput;
    };
    const std::string data = Utf8Path(directory.Path());
    const Case cases[] = {
        {{"test", "{pipe}"}, true},
        {{"simulate", "{pipe}"}, false},
        {{"plan", "--data-dir", data, "--config", "{pipe}"}, false},
        {{"diff", "{pipe}", data + "/data/pyxconfig.json"}, false},
    };
    int number = 0;
    for (const Case& testCase : cases) {
        // Created inside the loop, so one case's pipe is gone before the next one is made. The
        // counter is raised before use, which gives the names named1 to named4.
        const testing::WaitingPipe named(
            testing::WaitingPipePath(directory.Path(), "named" + std::to_string(++number)));
        std::vector<std::string> arguments = testCase.arguments;
        // Replaces whole arguments equal to "{pipe}", unlike Expanded, which also replaces a
        // placeholder inside a longer argument.
        std::replace(arguments.begin(), arguments.end(), std::string("{pipe}"),
                     Utf8Path(named.Path()));
        const ChildResult namedResult = Pyx(arguments);
        EXPECT_EQ(namedResult.exitCode, exitTrouble) << arguments[0];
        // The two streams are not joined for the check, so a message that moved to the other
        // stream fails here, while the failure text shows both.
        EXPECT_NE((testCase.onStandardOutput ? namedResult.output : namedResult.errors)
                      .find("not a regular file"),
                  std::string::npos)
            << arguments[0] << "\n"
            << namedResult.output << namedResult.errors;
    }
}

// A record whose one layer the configurations below do not have.
const char* const recordOfLayerK =
    R"([{"id": "K", "ver": 1, "consistent": 1, "strategies": [{"id": 1, "hit": 1, )"
    R"("percentage": 100}]}])";

// Reads the raw bytes, without skipping white space or translating line ends, so a comparison
// shows whether a file was left byte for byte as it was. A file that cannot be opened reads as an
// empty string, which differs from the record the tests compare with.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Two strategies with equal chances and different names, so a test can force either one by id or
// by name. There is no layer K in it, so a record that still holds K was not rewritten from this
// configuration.
const char* const forcedConfiguration =
    R"([{"id": "L", "ver": 4, "consistent": 1, "strategies": [{"id": 7, "name": "a", )"
    R"("percentage": 50}, {"id": 8, "name": "b", "percentage": 50}]}])";

TEST_F(PyxCommandsTest, ForceAndResetLeaveARecordTheyCannotReadAsItIs) {
    // Also creates the data folder, which has to exist before the pipe can be made inside it.
    WriteFile(directory.Path() / "data" / "pyxconfig.json", forcedConfiguration);
#if defined(_WIN32)
    GTEST_SKIP() << "no FIFO in the Windows file system";
#else
    // The pipe takes the place of the record under its real name, so force and reset come upon it
    // as they would upon their ordinary file.
    const testing::WaitingPipe record(directory.Path() / "data" / "pyxrecord.json");
    const std::string data = Utf8Path(directory.Path());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"force", "--data-dir", data, "L", "7"},
          std::vector<std::string>{"reset", "--data-dir", data}}) {
        const ChildResult result = Pyx(arguments);
        EXPECT_EQ(result.exitCode, exitTrouble) << arguments[0];
        EXPECT_EQ(result.output, "") << arguments[0];
        EXPECT_EQ(result.errors, "pyx " + arguments[0] + ": the record " + Utf8Path(record.Path()) +
                                     " cannot be read: not a regular file (another user's "
                                     "record: run pyx as the user the host runs as); it was "
                                     "left as it is\n");
        // A command that wrote a new record over this path would leave a regular file here. That
        // the path is still none shows that the pipe was not replaced.
        EXPECT_FALSE(std::filesystem::is_regular_file(record.Path())) << arguments[0];
    }
#endif
}

// Another user's record that pyx may not read (0600): force would otherwise replace it with one
// that holds only the forced layer.
TEST_F(PyxCommandsTest, ForceRefusesARecordItMayNotRead) {
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX file modes";
#else
    // setpriv starts a program under other user and group ids. It is needed because the test's own
    // user owns the record and could read it whatever the modes for others are.
    const std::filesystem::path setpriv = "/usr/bin/setpriv";
    if (!std::filesystem::exists(setpriv)) {
        GTEST_SKIP() << "no setpriv to run pyx as an unprivileged user";
    }
    using std::filesystem::perms;
    const auto data = directory.Path() / "data";
    WriteFile(data / "pyxconfig.json", forcedConfiguration);
    WriteFile(data / "pyxrecord.json", recordOfLayerK);
    // Everybody may pass and write the folders, so that only the record's own mode stops pyx.
    for (const auto& folder : {directory.Path(), data}) {
        std::filesystem::permissions(folder, perms::all);
    }
    // The configuration is readable by everybody, so a refusal cannot come from the configuration
    // and has to come from the record.
    std::filesystem::permissions(data / "pyxconfig.json",
                                 perms::owner_read | perms::group_read | perms::others_read);
    std::filesystem::permissions(data / "pyxrecord.json", perms::owner_read | perms::owner_write);
    // The same call is made twice, with other file modes in between. Clearing the supplementary
    // groups matters: a group inherited from the test's user could otherwise grant access that the
    // chosen user does not have.
    const auto forceAsNobody = [&] {
        return RunChild(setpriv,
                        {"--reuid=65534", "--regid=65534", "--clear-groups", LUMENPYX_AUTHORING_PYX,
                         "force", "--data-dir", Utf8Path(directory.Path()), "L", "7"},
                        scratch.Path());
    };
    const ChildResult result = forceAsNobody();
    // Changing to another user needs privileges an ordinary account lacks. setpriv then fails
    // before pyx starts, with a message of its own, and the test is skipped since it would say
    // nothing about pyx.
    if (result.errors.find("setpriv: ") == 0) {
        GTEST_SKIP() << "setpriv cannot drop to user 65534 here: " << result.errors;
    }
    EXPECT_EQ(result.exitCode, exitTrouble) << result.output;
    EXPECT_NE(result.errors.find(" cannot be read: Permission denied"), std::string::npos)
        << result.errors;
    // The exit code alone would not show a record that was replaced before the refusal, so the
    // bytes are compared. The test reads them as the owner, whom the mode allows.
    EXPECT_EQ(FileText(data / "pyxrecord.json"), recordOfLayerK);

    // Readable, in a folder the user may not write: the system's reason, and what helps.
    std::filesystem::permissions(data / "pyxrecord.json", perms::all);
    // The folder becomes 0755 while the record itself is open to everybody. The user can read the
    // record and may write to it, so the refusal comes from the folder, and the message has to say
    // that write access to the folder is needed.
    std::filesystem::permissions(data, perms::owner_all | perms::group_read | perms::group_exec |
                                           perms::others_read | perms::others_exec);
    const ChildResult unwritable = forceAsNobody();
    EXPECT_EQ(unwritable.exitCode, exitTrouble) << unwritable.output;
    EXPECT_EQ(unwritable.errors, "pyx force: the record " + Utf8Path(data / "pyxrecord.json") +
                                     " could not be written: Permission denied (write access to "
                                     "its folder is needed: run pyx as the user the host runs "
                                     "as)\n");
#endif
}

TEST_F(PyxCommandsTest, ForceSaysWhyTheRecordWasNotWritten) {
    const auto data = directory.Path() / "data";
    WriteFile(data / "pyxconfig.json", forcedConfiguration);
    WriteFile(data / "pyxrecord.json", recordOfLayerK);
    using std::filesystem::perms;
    // Removes the write bits and leaves the others as they are, so the record can still be read
    // and the failure belongs to the writing. Mode bits do not stop root from writing, and the
    // refusal is expected for root as well.
    std::filesystem::permissions(data / "pyxrecord.json",
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    const ChildResult result = Pyx({"force", "--data-dir", Utf8Path(directory.Path()), "L", "a"});
    // Write access is given back right after the run. On Windows a read-only file cannot be
    // deleted, so the temporary folder could not be removed otherwise.
    std::filesystem::permissions(data / "pyxrecord.json", perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(result.exitCode, exitTrouble);
    EXPECT_EQ(result.errors, "pyx force: the record " + Utf8Path(data / "pyxrecord.json") +
                                 " could not be written: it is read-only; make it writable "
                                 "first\n");
    EXPECT_EQ(FileText(data / "pyxrecord.json"), recordOfLayerK);
}

// A host's cycle holds the record lock: force waits for it, then writes.
TEST_F(PyxCommandsTest, ForceWaitsForTheRecordLockAHostHolds) {
    WriteFile(directory.Path() / "data" / "pyxconfig.json", forcedConfiguration);
    const std::u16string recordPath = (directory.Path() / "data" / "pyxrecord.json").u16string();
    // The test process takes the same lock file that a host takes for this record, with a wait of
    // 0. The lock has to be held before pyx starts, so the assertion below comes first; without it
    // the timing would mean nothing.
    platform::FileLockAnswer held =
        platform::SystemPlatform().LockFile(RecordLockPath(recordPath), 0);
    ASSERT_EQ(held.status, platform::FileLockStatus::held);
    const auto heldFor = std::chrono::milliseconds(400);
    // Taken after the lock is held and before the thread begins to sleep. The release thus comes
    // at least 400 ms after this point, and the lower bound below cannot fail through slow
    // scheduling.
    const auto start = std::chrono::steady_clock::now();
    std::thread release([&] {
        std::this_thread::sleep_for(heldFor);
        // Gives up the lock from the second thread while the main thread waits for the child. The
        // main thread does not touch held again, so the two do not meet on it.
        held.lock.reset();
    });
    const ChildResult forced = Pyx({"force", "--data-dir", Utf8Path(directory.Path()), "L", "b"});
    // Measured before the join. The join itself waits for the sleeping thread, so a measurement
    // after it would reach 400 ms even if force had not waited.
    const auto waited = std::chrono::steady_clock::now() - start;
    // Has to come before the ASSERT below, which returns from the test when it fails: destroying a
    // thread that was not joined ends the whole test program.
    release.join();
    ASSERT_EQ(forced.exitCode, exitClean) << forced.errors;
    EXPECT_GE(waited, heldFor);
    EXPECT_NE(forced.output.find("stays 8 \"b\""), std::string::npos) << forced.output;
}

// A holder that keeps the lock past a start's whole wait: force writes nothing and says so.
TEST_F(PyxCommandsTest, ForceGivesUpOnALockHeldPastAStartsWait) {
    WriteFile(directory.Path() / "data" / "pyxconfig.json", forcedConfiguration);
    WriteFile(directory.Path() / "data" / "pyxrecord.json", recordOfLayerK);
    const std::u16string recordPath = (directory.Path() / "data" / "pyxrecord.json").u16string();
    // Held until the end of the test, so pyx has to run into its time limit. The message names 5
    // s, so this test takes about that long.
    const platform::FileLockAnswer held =
        platform::SystemPlatform().LockFile(RecordLockPath(recordPath), 0);
    ASSERT_EQ(held.status, platform::FileLockStatus::held);
    const ChildResult forced = Pyx({"force", "--data-dir", Utf8Path(directory.Path()), "L", "a"});
    EXPECT_EQ(forced.exitCode, exitTrouble);
    EXPECT_EQ(forced.output, "");
    EXPECT_EQ(forced.errors, "pyx force: another process held the record lock " +
                                 Utf8Path(directory.Path() / "data" / "pyxrecord.json.lock") +
                                 " for 5 s (a host starting?): nothing was written; try again\n");
    // The old record has to survive in full. Writing in spite of the lock could undo what the
    // holder is about to store.
    EXPECT_EQ(FileText(directory.Path() / "data" / "pyxrecord.json"), recordOfLayerK);
}

TEST_F(PyxCommandsTest, ForceRefusesAStrategyIdTheLayerHoldsTwice) {
    // Strategy id 7 occurs twice under different names, and strategy 9 has percentage 0. The first
    // pair gives the refusals, and the last one a strategy that can still be forced in the same
    // layer.
    WriteFile(directory.Path() / "data" / "pyxconfig.json",
              R"([{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "name": "a", )"
              R"("percentage": 50}, {"id": 7, "name": "b", "percentage": 50}, {"id": 9, )"
              R"("percentage": 0}]}])");
    const std::string data = Utf8Path(directory.Path());
    // The names "a" and "b" are unique but lead to the same id, so they are refused like the id
    // itself, with the same message.
    for (const char* strategy : {"7", "a", "b"}) {
        const ChildResult result = Pyx({"force", "--data-dir", data, "L", strategy});
        EXPECT_EQ(result.exitCode, exitTrouble) << strategy;
        EXPECT_EQ(result.errors,
                  "pyx force: layer \"L\" holds strategy id 7 twice (7 \"a\" and 7 \"b\"): the "
                  "host cannot tell them apart, so neither can be forced; give them ids of their "
                  "own\n")
            << strategy;
    }
    // None of the three refusals may have created a record. The successful force comes after this
    // line, since it does write one.
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "data" / "pyxrecord.json"));
    // The draw cannot give a strategy with percentage 0, yet force accepts it. The doubled id 7
    // blocks its own strategies and not the rest of the layer.
    EXPECT_EQ(Pyx({"force", "--data-dir", data, "L", "9"}).exitCode, exitClean);
}

TEST_F(PyxCommandsTest, ForceAndResetPrintOneJsonDocument) {
    WriteFile(directory.Path() / "data" / "pyxconfig.json", forcedConfiguration);
    const std::string data = Utf8Path(directory.Path());
    const ChildResult forced = Pyx({"force", "--format", "json", "--data-dir", data, "L", "a"});
    EXPECT_EQ(forced.exitCode, exitClean) << forced.errors;
    PrintedDocument written(forced.output);
    ASSERT_TRUE(written.Parsed()) << forced.output;
    EXPECT_EQ(std::u16string(written.Root().Member(u"command").AsString()), u"force");
    // The path is compared as UTF-16 without a detour through narrow text. It tells a script which
    // file was written.
    EXPECT_EQ(std::u16string(written.Root().Member(u"record").AsString()),
              (directory.Path() / "data" / "pyxrecord.json").u16string());
    // The document carries the plan for the next start in the same shape as the plan command, so
    // the effect of force can be checked without a second run.
    PnJson::Handle layer = written.Root().Member(u"nextStart").Member(u"layers").Element(0);
    EXPECT_EQ(std::u16string(layer.Member(u"action").AsString()), u"keep");
    EXPECT_EQ(layer.Member(u"strategy").AsInt(), 7);
    EXPECT_EQ(written.Root().Member(u"exitCode").AsInt(), exitClean);

    struct Case {
        std::vector<std::string> arguments;
        const char* command;
    };
    // The failures come from different stages: a layer not on record, an unknown strategy, a
    // missing data directory, a missing file and a bad number of machines. A caller that asked for
    // JSON has to get a document in each case and not an empty output.
    const Case failures[] = {
        {{"reset", "--format=json", "--data-dir", data, "M"}, "reset"},
        {{"force", "--format=json", "--data-dir", data, "L", "c"}, "force"},
        {{"force", "--format=json", "--data-dir", data + "/missing", "L", "a"}, "force"},
        {{"simulate", "--format=json", data + "/missing.json"}, "simulate"},
        {{"simulate", "--format=json", data + "/data/pyxconfig.json", "--machines", "0"},
         "simulate"},
    };
    for (const Case& failure : failures) {
        const ChildResult result = Pyx(failure.arguments);
        const std::string shown = ::testing::PrintToString(failure.arguments);
        EXPECT_EQ(result.exitCode, exitTrouble) << shown;
        PrintedDocument document(result.output);
        ASSERT_TRUE(document.Parsed()) << shown << result.output;
        EXPECT_EQ(Utf8(document.Root().Member(u"command").AsString()), failure.command) << shown;
        // The document says what standard error says.
        EXPECT_EQ("pyx " + std::string(failure.command) + ": " +
                      Utf8(document.Root().Member(u"error").AsString()) + "\n",
                  result.errors.substr(0, result.errors.find('\n') + 1))
            << shown;
        EXPECT_EQ(document.Root().Member(u"exitCode").AsInt(), exitTrouble) << shown;
    }
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Standard input that does not fit in memory ends with a message, not with an uncaught
// std::bad_alloc: /dev/zero never ends, and the shell's limit stops the read at 512 MiB.
TEST_F(PyxCommandsTest, StandardInputThatDoesNotFitEndsWithAMessage) {
    // The limit is given in KiB, so 524288 is 512 MiB of address space. It is set in the shell,
    // and exec then puts pyx in the shell's place, so pyx inherits the limit and its exit code is
    // the one returned. Sanitized builds reserve far more address space than this and could not
    // start under it.
    const ChildResult result = RunChild(
        "/bin/sh",
        {"-c", std::string("ulimit -v 524288; exec '") + LUMENPYX_AUTHORING_PYX + "' lint -"},
        scratch.Path(), "/dev/zero");
    EXPECT_EQ(result.exitCode, exitTrouble);
    EXPECT_EQ(result.errors, "pyx lint: out of memory\n");
}
#endif

TEST_F(PyxCommandsTest, RunPrintsOneJsonDocumentOfTheLayersAndTheReports) {
    // The percentages 100 and 0 leave nothing to chance: alpha gives strategy 7 whatever is drawn,
    // and gamma gives no strategy. The values below can therefore be exact without fixing a seed.
    WriteFile(directory.Path() / "data" / "pyxconfig.json",
              R"([{"id": "alpha", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "name": )"
              R"("only", "percentage": 100}]}, {"id": "gamma", "ver": 2, "consistent": 1, )"
              R"("strategies": [{"id": 5, "name": "never", "percentage": 0}]}])");
    const ChildResult result =
        Pyx({"run", "--format", "json", "--data-dir", Utf8Path(directory.Path()), "alpha", "gama"});
    // The answer is 1 because "gama" is not a configured layer; alpha on its own gave a strategy.
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    PrintedDocument document(result.output);
    ASSERT_TRUE(document.Parsed()) << result.output;
    PnJson::Handle root = document.Root();
    EXPECT_EQ(std::u16string(root.Member(u"command").AsString()), u"run");
    EXPECT_EQ(root.Member(u"initializeGivenNull").Type(), PnJson::TypeBool);
    // One entry for each layer named on the command line, in that order. The unknown "gama" has an
    // entry too, and gamma, which was not asked for, has none.
    ASSERT_EQ(root.Member(u"layers").Size(), 2);
    PnJson::Handle alpha = root.Member(u"layers").Element(0);
    EXPECT_EQ(std::u16string(alpha.Member(u"id").AsString()), u"alpha");
    EXPECT_EQ(alpha.Member(u"strategy").AsInt(), 7);
    EXPECT_EQ(std::u16string(alpha.Member(u"name").AsString()), u"only");
    EXPECT_EQ(alpha.Member(u"ver").AsInt(), 1);
    PnJson::Handle unknown = root.Member(u"layers").Element(1);
    // An unknown layer reads as strategy 0 with a null ver, as a host that asks for it would get
    // no strategy. The unknownLayers list below is what tells a misspelling from a layer where
    // nothing was drawn.
    EXPECT_EQ(unknown.Member(u"strategy").AsInt(), 0);
    EXPECT_EQ(unknown.Member(u"inRecord").Type(), PnJson::TypeBool);
    EXPECT_EQ(unknown.Member(u"ver").Type(), PnJson::TypeNull);
    ASSERT_EQ(root.Member(u"unknownLayers").Size(), 1);
    EXPECT_EQ(
        std::u16string(root.Member(u"unknownLayers").Element(0).Member(u"didYouMean").AsString()),
        u"gamma");
    // Every strategy of both configured layers is reported, whichever layers were named.
    ASSERT_EQ(root.Member(u"reports").Size(), 2);
    EXPECT_EQ(
        std::u16string(
            root.Member(u"reports").Element(0).Member(u"fields").Member(u"layerid").AsString()),
        u"alpha");
    EXPECT_EQ(root.Member(u"exitCode").AsInt(), 1);
}

TEST_F(PyxCommandsTest, TestReportsEveryAssertionForCi) {
    WriteFile(directory.Path() / "c.json", seventyThirty);
    const auto tests = directory.Path() / "c.tests.json";
    // Three outcomes in a row: draws 0 to 69 all give strategy 7, draw 70 is the first to give
    // strategy 3, and [69, 0] is a range that runs backwards and cannot be checked.
    WriteFile(tests,
              "{\"configuration\": \"c.json\", \"assertions\": [\n"
              R"( {"layer": "L", "draws": [0, 69], "strategy": 7},)"
              "\n"
              R"( {"layer": "L", "draws": [0, 70], "strategy": 7},)"
              "\n"
              R"( {"layer": "L", "draws": [69, 0], "strategy": 7}]})");
    const ChildResult text = Pyx({"test", Utf8Path(tests)});
    EXPECT_EQ(text.exitCode, 1);
    // A failed assertion is reported at its brace, column 2, and an invalid range at the array
    // itself, column 26. The closing count takes both together as 2 failed.
    EXPECT_EQ(text.output, Utf8Path(tests) +
                               ":3:2: fail: layer \"L\" with every draw r from 0 to 70 gives "
                               "strategy 7: r = 70 gives strategy 3\n" +
                               Utf8Path(tests) +
                               ":4:26: fail: \"draws\" [69, 0] runs backwards: give [from, to] "
                               "with from at most to\n" +
                               Utf8Path(tests) + ": 3 assertion(s), 2 failed\n");

    const ChildResult json = Pyx({"test", "--format", "json", Utf8Path(tests)});
    EXPECT_EQ(json.exitCode, 1);
    PrintedDocument document(json.output);
    ASSERT_TRUE(document.Parsed()) << json.output;
    EXPECT_EQ(document.Root().Member(u"exitCode").AsInt(), 1);
    PnJson::Handle assertions = document.Root().Member(u"files").Element(0).Member(u"assertions");
    ASSERT_EQ(assertions.Size(), 3);
    const std::u16string results[] = {u"passed", u"failed", u"invalid"};
    // The document keeps the order of the file and has an entry for the passed assertion as well,
    // which the text format leaves out.
    for (std::int32_t index = 0; index < 3; ++index) {
        EXPECT_EQ(std::u16string(assertions.Element(index).Member(u"result").AsString()),
                  results[index]);
    }

    const ChildResult junit = Pyx({"test", "--format=junit", Utf8Path(tests)});
    EXPECT_EQ(junit.exitCode, 1);
    // JUnit separates what the text counts together: the wrong draw is a failure and the backwards
    // range is an error, so 2 failed becomes failures 1 and errors 1.
    EXPECT_EQ(junit.output.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "
                                 "name=\"pyx test\" tests=\"3\" failures=\"1\" errors=\"1\">\n",
                                 0),
              0u)
        << junit.output;
    EXPECT_NE(junit.output.find("<failure message=\"r = 70 gives strategy 3\">"), std::string::npos)
        << junit.output;
    // The format is called junit although its output is XML, so xml is an unknown value and gives
    // 2.
    EXPECT_EQ(Pyx({"test", "--format", "xml", Utf8Path(tests)}).exitCode, 2);
}

// An option misspelt before the command is named too, whichever command takes it: each option
// a command's help lists, with two of its letters swapped.
TEST_F(PyxCommandsTest, AnyCommandsOptionMisspeltBeforeTheCommandIsNamed) {
    std::vector<std::string> options;
    for (const char* command :
         {"run", "lint", "simulate", "plan", "diff", "show", "test", "force", "reset"}) {
        // The options are read from the help texts, so a new option is covered here without a
        // change to this test, as long as the help lists it at the start of a line after two
        // spaces.
        const std::string help = Pyx({command, "--help"}).output;
        for (std::size_t line = help.find("\n  --"); line != std::string::npos;
             line = help.find("\n  --", line + 1)) {
            // The match begins at the line break, and the two spaces follow it, so the first dash
            // is three places on. In a line "  --data-dir DIR" the name ends at the space before
            // DIR, the first character that is neither a small letter nor a dash.
            const std::size_t start = line + 3;
            const std::size_t end =
                help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", start + 2);
            options.push_back(help.substr(start, end - start));
        }
    }
    // Several commands share options such as --format and --data-dir. Sorting comes first because
    // unique removes equal neighbours only.
    std::sort(options.begin(), options.end());
    options.erase(std::unique(options.begin(), options.end()), options.end());
    // Without this check a change in the help's layout would leave the list empty and the loop
    // below would pass without testing anything.
    ASSERT_FALSE(options.empty());
    for (const std::string& option : options) {
        std::string misspelt = option;
        // Positions 0 and 1 are the dashes, so the second and third letters change places and
        // --format becomes --fromat. An option has to have at least three letters after the dashes
        // for both positions to exist.
        std::swap(misspelt[3], misspelt[4]);
        const ChildResult result = Pyx({misspelt});
        EXPECT_EQ(result.exitCode, exitTrouble) << option;
        EXPECT_NE(result.errors.find("; did you mean " + option + "?"), std::string::npos)
            << option << "\n"
            << result.errors;
    }
}

TEST_F(PyxCommandsTest, VersionHelpAndNoWritesOnAFreshHome) {
    const ChildResult version = Pyx({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("pyx (lumenpyx) ") + LUMENPYX_VERSION_STRING + "\n");
    for (const char* command :
         {"run", "lint", "simulate", "plan", "diff", "show", "test", "force", "reset"}) {
        const ChildResult help = Pyx({"help", command});
        EXPECT_EQ(help.exitCode, 0) << command;
        // The two ways to ask for help have to print the same text, so checking one for its
        // example covers both.
        EXPECT_EQ(help.output, Pyx({command, "--help"}).output) << command;
        EXPECT_NE(help.output.find("\nExample:\n  pyx "), std::string::npos) << command;
    }
    EXPECT_EQ(Pyx({"help", "nothing"}).exitCode, 2);

    // On the POSIX build the registry is a file: a lint must not create it.
    if (std::filesystem::path::preferred_separator == '/') {
        // Neither the file nor its folder exists, so whatever is found at this path later was
        // created by the run.
        const auto registry = directory.Path() / "fresh" / "registry.reg";
        const auto file = directory.Path() / "c.json";
        WriteFile(file, seventyThirty);
        // Set before the child starts, so that pyx would use this path as its registry. The
        // variable lives until the end of the block, which covers the lint.
        const ScopedEnvironmentVariable freshRegistry("LUMENPYX_REGISTRY", Utf8Path(registry));
        EXPECT_EQ(Pyx({"lint", Utf8Path(file)}).exitCode, 0);
        EXPECT_FALSE(std::filesystem::exists(registry));
    }
}

}  // namespace
}  // namespace lumenpyx::authoring
