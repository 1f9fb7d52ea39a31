// pyx: the host tool of lumenpyx. Each subcommand is a unit of its own (<command>_command.h).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "diff_command.h"
#include "lint_command.h"
#include "lumenpyx/version.h"
#include "plan_command.h"
#include "record_edit_command.h"
#include "run_command.h"
#include "show_command.h"
#include "simulate_command.h"
#include "test_command.h"

namespace {

struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string>& arguments);
};

constexpr Command commands[] = {
    {"run", "load the component as a host does, initialise it and show the assignments",
     pyx::RunCommand},
    {"lint", "check configuration and record files as the component reads them", pyx::LintCommand},
    {"simulate", "the split a configuration gives over many simulated machines",
     pyx::SimulateCommand},
    {"plan", "what the next refresh would keep, redraw or drop on a machine", pyx::PlanCommand},
    {"diff", "what the machines running OLD do at their next start once they get NEW",
     pyx::DiffCommand},
    {"show", "a machine's record and the configuration file the component would choose",
     pyx::ShowCommand},
    {"test", "check an author's assertions about a configuration (FILE.tests.json)",
     pyx::TestCommand},
    {"force", "QA: write a machine's record so that its next start keeps a chosen strategy",
     pyx::ForceCommand},
    {"reset", "QA: remove layers from a machine's record so that its next start draws them",
     pyx::ResetCommand},
};

const Command* FindCommand(std::string_view name) {
    for (const Command& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

void PrintUsage(std::FILE* stream) {
    std::fputs(
        "usage: pyx COMMAND [ARGUMENTS...]\n"
        "       pyx help COMMAND\n"
        "       pyx --version\n"
        "\n"
        "Commands:\n",
        stream);
    for (const Command& command : commands) {
        std::fprintf(stream, "  %-9.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fputs("\n'pyx COMMAND --help' describes a command.\n", stream);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "--version") {
        std::printf("pyx (lumenpyx) %s\n", LUMENPYX_VERSION_STRING);
        return 0;
    }
    if (name == "help" && argc == 3) {
        if (const Command* command = FindCommand(argv[2])) {
            return command->run({"--help"});
        }
        std::fprintf(stderr, "pyx: unknown command '%s'\n\n", argv[2]);
        PrintUsage(stderr);
        return 2;
    }
    if (name == "-h" || name == "--help" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (const Command* command = FindCommand(name)) {
        return command->run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "pyx: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
