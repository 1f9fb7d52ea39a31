#include "lint_command.h"

#include <algorithm>
#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "lint.h"

namespace pyx {
namespace {

const char* const lintUsage =
    "usage: pyx lint FILE...\n"
    "\n"
    "Reads each configuration or record FILE as the component reads it and prints one line\n"
    "per finding, FILE:LINE:COLUMN: error|warning: message. Errors are what the component\n"
    "ignores or drops (a text that does not parse, a root that is not an array, a layer\n"
    "without usable \"strategies\"); warnings are what it reads otherwise than written\n"
    "(values that read as 0, duplicate layer ids, percentages that do not add up to 100,\n"
    "negative percentages, strategy id 0, non-ASCII text without a byte-order mark, text\n"
    "after the root).\n"
    "\n"
    "  -h, --help   this text\n"
    "\n"
    "The exit code is 0 when every file is clean, 1 with warnings only, 2 with an error or a\n"
    "wrong command line.\n";

}  // namespace

int LintCommand(const std::vector<std::string>& arguments) {
    const auto options = lumenpyx::authoring::ParseCommandOptions(arguments, {});
    if (options.help) {
        std::fputs(lintUsage, stdout);
        return 0;
    }
    if (!options.error.empty() || options.operands.empty()) {
        std::fprintf(stderr, "pyx lint: %s\nTry 'pyx lint --help'.\n",
                     options.error.empty() ? "no FILE given" : options.error.c_str());
        return 2;
    }
    int exitCode = 0;
    for (const std::string& file : options.operands) {
        const auto findings = lumenpyx::authoring::LintFile(TextOfArgument(file));
        for (const auto& finding : findings) {
            std::printf("%s\n", lumenpyx::authoring::FindingLine(file, finding).c_str());
        }
        exitCode = std::max(exitCode, lumenpyx::authoring::LintExitCode(findings));
    }
    return exitCode;
}

}  // namespace pyx
