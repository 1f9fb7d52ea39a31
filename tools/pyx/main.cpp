// pyx: the host tool of lumenpyx. Each subcommand is a unit of its own (<command>_command.h).
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "diff_command.h"
#include "exit_codes.h"
#include "key_suggestion.h"
#include "lint_command.h"
#include "lumenpyx/version.h"
#include "plan_command.h"
#include "record_edit_command.h"
#include "run_command.h"
#include "show_command.h"
#include "simulate_command.h"
#include "test_command.h"

namespace {

// One row of the command table: the word typed, its line in the usage text, and the function that
// takes the arguments after the word and returns the exit code.
struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string>& arguments);
};

// The one list behind lookup, usage text and suggestions, so a new row shows up in all three. The
// usage text keeps this order and pads names to nine characters; a longer name would push its
// summary out of the column.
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

// What a misspelt first argument most likely meant: a command, pyx's own options, or an option
// of the commands given before the command that takes it.
std::string Suggestion(std::string_view argument) {
    // These options are listed by hand, not taken from the commands, so a new option can be
    // suggested only once it is added here too.
    std::vector<std::u16string> known = {u"--version", u"--help",    u"--format", u"--data-dir",
                                         u"--config",  u"--library", u"--allow",  u"--machines",
                                         u"--seed",    u"--window",  u"--bump"};
    for (const Command& command : commands) {
        // Widens char by char, which is right only because the command names are ASCII.
        known.emplace_back(command.name.begin(), command.name.end());
    }
    // The views point into the strings of known, so known must not change from here on.
    const std::vector<std::u16string_view> views(known.begin(), known.end());
    const auto meant =
        lumenpyx::authoring::SuggestedKey(std::u16string(argument.begin(), argument.end()), views);
    if (!meant.has_value()) {
        return "";
    }
    const std::string text(meant->begin(), meant->end());
    // A command name, --version or --help can stand where the misspelt argument stood, so the
    // question alone is enough. Any other option, say --format, also gets the hint that it belongs
    // after a command.
    if (text.rfind("--", 0) != 0 || text == "--version" || text == "--help") {
        return "; did you mean " + text + "?";
    }
    return "; did you mean " + text + "? (a command's options follow it: pyx COMMAND " + text +
           " ...)";
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : commands) {
        if (command.name == name) {
            // Points into the static table, so the pointer stays valid for the whole run and the
            // caller does not own it.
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
        // A string_view need not end in a null character, so the precision taken from size()
        // bounds what is printed; the * in the format requires an int, hence the casts. The width
        // 9 pads run with six spaces.
        std::fprintf(stream, "  %-9.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fputs(
        "\n'pyx COMMAND --help' describes a command.\n"
        "\n"
        "Exit codes, the same for every command:\n"
        "  0  clean: the command did its job and found nothing to report\n"
        "  1  findings: lint findings, failed assertions, an edit that will not be delivered,\n"
        "     a split unlike the configuration's, a layer named that nothing holds\n"
        "  2  the command could not do its job: a wrong command line, input that cannot be\n"
        "     read or used, a library that does not load, a record that was not written\n",
        stream);
}

// No command ends the process by an exception: what one throws (out of memory above all) is
// said, and the exit code is the one for a command that could not do its job.
int RunCommand(const Command& command, const std::vector<std::string>& arguments) {
    const std::string name(command.name);
    try {
        // Only a normal return passes on the command's own code; each handler below falls through
        // to exitTrouble. bad_alloc has to be caught before std::exception, its base class, or its
        // own message would not be reached.
        return command.run(arguments);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "pyx %s: out of memory\n", name.c_str());
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "pyx %s: %s\n", name.c_str(), exception.what());
    } catch (...) {
        std::fprintf(stderr, "pyx %s: stopped by an unexpected failure\n", name.c_str());
    }
    return lumenpyx::authoring::exitTrouble;
}

}  // namespace

int main(int argc, char** argv) {
    using lumenpyx::authoring::exitClean;
    using lumenpyx::authoring::exitTrouble;
    // A missing command is an error, so the usage text goes to stderr here, whereas help that was
    // asked for goes to stdout with exitClean.
    if (argc < 2) {
        PrintUsage(stderr);
        return exitTrouble;
    }
    const std::string_view name = argv[1];
    if (name == "--version") {
        std::printf("pyx (lumenpyx) %s\n", LUMENPYX_VERSION_STRING);
        return exitClean;
    }
    // Looks up a command only when exactly one word follows help; pyx help alone, or with two or
    // more words, falls through to the general usage text below.
    if (name == "help" && argc == 3) {
        if (const Command* command = FindCommand(argv[2])) {
            // pyx help lint runs the same code as pyx lint --help, so a command's help text is
            // kept in one place.
            return RunCommand(*command, {"--help"});
        }
        std::fprintf(stderr, "pyx: unknown command '%s'\n\n", argv[2]);
        PrintUsage(stderr);
        return exitTrouble;
    }
    if (name == "-h" || name == "--help" || name == "help") {
        PrintUsage(stdout);
        return exitClean;
    }
    if (const Command* command = FindCommand(name)) {
        // Skips the program and the command name: pyx lint a.json passes on just a.json. With argc
        // 2 the range is empty and the command gets no arguments.
        return RunCommand(*command, std::vector<std::string>(argv + 2, argv + argc));
    }
    // A leading dash decides the word used: --formt is called an unknown option, lnt an unknown
    // command. The search from position 0 makes rfind a test of the prefix.
    std::fprintf(stderr, "pyx: unknown %s '%s'%s\n\n",
                 name.rfind("-", 0) == 0 ? "option" : "command", argv[1], Suggestion(name).c_str());
    PrintUsage(stderr);
    return exitTrouble;
}
