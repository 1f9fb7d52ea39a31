#include "test_command.h"

#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "configuration_tests.h"
#include "exit_codes.h"
#include "output_colour.h"

namespace pyx {
namespace {

const char* const testUsage =
    "usage: pyx test FILE.tests.json...\n"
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
    "layer with that ver (\"recordConsistent\" 0 records it with consistent 0; without\n"
    "\"recordVer\" the machine has no record of it) does \"keep\", \"redraw\" or \"drop\" at its\n"
    "next start. docs/configuration.md describes the format.\n"
    "\n"
    "  -h, --help   this text\n"
    "\n"
    "Example:\n"
    "  pyx test examples/pyxconfig.tests.json\n"
    "\n"
    "The exit code is 0 when every assertion holds, 1 when one fails, 2 when a tests file or\n"
    "its configuration cannot be used, or for a wrong command line.\n";

}  // namespace

int TestCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options = ParseCommandOptions(arguments, {});
    if (options.help) {
        std::fputs(testUsage, stdout);
        return exitClean;
    }
    if (!options.error.empty() || options.operands.empty()) {
        std::fprintf(stderr, "pyx test: %s\nTry 'pyx test --help'.\n",
                     options.error.empty() ? "no FILE given" : options.error.c_str());
        return exitTrouble;
    }
    const bool colour = ColourWanted();
    int exitCode = exitClean;
    for (const std::string& file : options.operands) {
        const ConfigurationTestRun run = RunConfigurationTests(TextOfArgument(file));
        if (!run.problem.empty()) {
            std::printf("%s:%d:%d: %s: %s\n", file.c_str(), run.problemPosition.line,
                        run.problemPosition.column, ErrorColoured("error", colour).c_str(),
                        run.problem.c_str());
            exitCode = exitTrouble;
            continue;
        }
        std::size_t failed = 0;
        for (const AssertionResult& result : run.results) {
            if (!result.passed) {
                ++failed;
                std::printf("%s:%d:%d: %s: %s\n", file.c_str(), result.position.line,
                            result.position.column, ErrorColoured("fail", colour).c_str(),
                            result.description.c_str());
            }
        }
        std::printf("%s: %zu assertion(s), %zu failed\n", file.c_str(), run.results.size(), failed);
        if (failed > 0 && exitCode == exitClean) {
            exitCode = exitFindings;
        }
    }
    return exitCode;
}

}  // namespace pyx
