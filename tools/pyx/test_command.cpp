/*
 * Runs each tests file named on the command line and reports the outcome as text, JSON or JUnit
 * XML. Every file yields a ConfigurationTestRun that holds either a problem, which makes the file
 * unusable, or a list of assertion results. PrintText and ExitCodeOf both look at the problem
 * first and at the results only without one. Text appears file by file, whereas the other two
 * formats are written once after the last file.
 */
#include "test_command.h"

#include <algorithm>
#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "configuration_test_report.h"
#include "configuration_tests.h"
#include "exit_codes.h"
#include "output_colour.h"

namespace pyx {
namespace {

const char* const testUsage =
    "usage: pyx test [--format text|json|junit] FILE.tests.json...\n"
    "\n"
    "Checks the assertions an author wrote about a configuration against the component's\n"
    "reader, merge and draw, and prints one line per failed assertion, FILE:LINE:COLUMN:\n"
    "fail: what was asserted: what happens instead, then a count. A tests file is\n"
    "\n"
    "  {\"configuration\": \"pyxconfig.json\",\n"
    "   \"assertions\": [\n"
    "     {\"layer\": \"L\", \"draw\": 37, \"strategy\": 11},\n"
    "     {\"layer\": \"L\", \"draws\": [90, 99], \"strategy\": 0},\n"
    "     {\"layer\": \"L\", \"recordVer\": 2, \"action\": \"keep\"}]}\n"
    "\n"
    "with the configuration's path relative to the tests file: draw r (0 to 99) gives the\n"
    "strategy (0: none); every draw in [from, to] does; a machine whose record holds the\n"
    "layer with that ver (and the configuration's consistent, or \"recordConsistent\"; without\n"
    "\"recordVer\" the machine has no record of it) does \"keep\", \"redraw\" or \"drop\" at its\n"
    "next start. docs/configuration.md describes the format.\n"
    "\n"
    "  --format text|json|junit  json prints one document: {\"command\": \"test\", \"files\":\n"
    "                            [...], \"exitCode\": N}; junit prints JUnit XML for CI, a\n"
    "                            testcase per assertion\n"
    "  -h, --help                this text\n"
    "\n"
    "Example:\n"
    "  pyx test --format junit examples/pyxconfig.tests.json > pyx-tests.xml\n"
    "\n"
    "The exit code is 0 when every assertion holds, 1 when one fails, 2 when a tests file or\n"
    "its configuration cannot be used, or for a wrong command line.\n";

enum class Report { text, json, junit };

// A file that could not be used gets a single error line at the problem's position and no count,
// since its results say nothing about the assertions. Otherwise the failed assertions are listed
// and the count line follows even when none failed, for example "a.tests.json: 3 assertion(s), 1
// failed".
void PrintText(const lumenpyx::authoring::ConfigurationTestFile& file, bool colour) {
    using lumenpyx::authoring::AssertionResult;
    const lumenpyx::authoring::ConfigurationTestRun& run = file.run;
    if (!run.problem.empty()) {
        std::printf("%s:%d:%d: %s: %s\n", file.name.c_str(), run.problemPosition.line,
                    run.problemPosition.column, ErrorColoured("error", colour).c_str(),
                    run.problem.c_str());
        return;
    }
    std::size_t failed = 0;
    for (const AssertionResult& result : run.results) {
        if (!result.Passed()) {
            ++failed;
            std::printf("%s:%d:%d: %s: %s\n", file.name.c_str(), result.position.line,
                        result.position.column, ErrorColoured("fail", colour).c_str(),
                        result.Description().c_str());
        }
    }
    std::printf("%s: %zu assertion(s), %zu failed\n", file.name.c_str(), run.results.size(),
                failed);
}

// A problem outranks the results, and a single failed assertion is enough for exitFindings. A run
// with no problem and no results counts as clean.
int ExitCodeOf(const lumenpyx::authoring::ConfigurationTestRun& run) {
    if (!run.problem.empty()) {
        return lumenpyx::authoring::exitTrouble;
    }
    for (const lumenpyx::authoring::AssertionResult& result : run.results) {
        if (!result.Passed()) {
            return lumenpyx::authoring::exitFindings;
        }
    }
    return lumenpyx::authoring::exitClean;
}

}  // namespace

int TestCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {"--format"});
    if (options.help) {
        std::fputs(testUsage, stdout);
        return exitClean;
    }
    // A copy, because the checks below may add their own message. Each of them writes only while
    // the text is still empty, so the first mistake found is the one reported: the parser's, then
    // the format, then the missing file.
    std::string error = options.error;
    Report report = Report::text;
    if (const auto format = options.values.find("--format"); format != options.values.end()) {
        if (format->second == "json") {
            report = Report::json;
        } else if (format->second == "junit") {
            report = Report::junit;
        } else if (format->second != "text" && error.empty()) {
            error = "--format takes text, json or junit";
        }
    }
    if (error.empty() && options.operands.empty()) {
        error = "no FILE given";
    }
    if (!error.empty()) {
        // A wrong command line is reported as plain text on stderr whatever --format says, so
        // stdout stays empty for a program that reads the report.
        std::fprintf(stderr, "pyx test: %s\nTry 'pyx test --help'.\n", error.c_str());
        return exitTrouble;
    }
    // Colour is considered for the text report only; escape codes would spoil JSON or XML.
    const bool colour = report == Report::text && ColourWanted();
    std::vector<ConfigurationTestFile> files;
    int exitCode = exitClean;
    for (const std::string& file : options.operands) {
        // The name is stored as typed for use in messages, while the run gets the converted path.
        files.push_back({file, RunConfigurationTests(TextOfArgument(file))});
        // The worst file decides. Taking the maximum works because the codes rise with severity, 0
        // clean, 1 findings, 2 trouble: files that give 1, 2 and 0 end in 2. The loop goes on
        // after a failure, so later files are still checked and reported.
        exitCode = std::max(exitCode, ExitCodeOf(files.back().run));
        if (report == Report::text) {
            PrintText(files.back(), colour);
        }
    }
    // The JSON document has to wait for the loop, because it carries the final exit code as well
    // as all the files.
    if (report == Report::json) {
        std::fputs(ConfigurationTestsJson(files, exitCode).Text().c_str(), stdout);
    } else if (report == Report::junit) {
        std::fputs(ConfigurationTestsJunit(files).c_str(), stdout);
    }
    return exitCode;
}

}  // namespace pyx
