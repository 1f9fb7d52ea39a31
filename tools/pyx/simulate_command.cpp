/*
 * Turns the arguments into SimulationOptions, reads the layers of one configuration file, runs
 * Simulate over them and prints the result on stdout as text or JSON. The checks go from cheap to
 * costly: help, option errors, format, operand count, integers, then the file, and last the --bump
 * layer, which can only be looked up once the layers are read. A refused input leaves through
 * Failure, which is told whether JSON was asked for. The exit code of a finished run comes from
 * the findings in the same result that was printed.
 */
#include "simulate_command.h"

#include <cstdio>

#include "command_failure.h"
#include "command_line_text.h"
#include "command_options.h"
#include "exit_codes.h"
#include "layer_file.h"
#include "lint.h"
#include "report_json.h"
#include "simulation.h"

namespace pyx {
namespace {

const char* const simulateUsage =
    "usage: pyx simulate FILE [--machines N] [--seed S] [--window SECONDS] [--bump LAYER]\n"
    "                         [--format text|json]\n"
    "\n"
    "Runs the component's merge and draw of the configuration FILE for N simulated machines\n"
    "that have no record yet, and prints per layer the split the hosts are answered beside\n"
    "the configured one (configured and effective %, count, observed %, a bar) and a\n"
    "verdict. The verdict compares the split with what the configuration promises, each\n"
    "strategy its percentage: where the draw gives otherwise (percentages above 100, a\n"
    "negative one, a strategy id given twice, shown once) it says \"differs from the\n"
    "configuration\" and names each difference; a chi-square test of the observed split\n"
    "says \"consistent with the configuration\" or \"skewed: p < 0.001\". Layers the\n"
    "component drops are named.\n"
    "The component seeds its draw with the second its host starts, so machine i starts at\n"
    "second S + i * SECONDS / N: machines that start in the same second draw alike. With\n"
    "fewer SECONDS than machines pyx warns, and the test counts start seconds, not machines.\n"
    "\n"
    "  --machines N      simulated machines (default 10000)\n"
    "  --seed S          the first machine's start second (default 1700000000, so that\n"
    "                    runs repeat; the output names the seed used)\n"
    "  --window SECONDS  the span the starts are spread over (default 86400, one day)\n"
    "  --bump LAYER      start every machine again one window later with LAYER's ver raised\n"
    "                    by one, and show the share of machines whose strategy changes\n"
    "  --format text|json  json prints one document: {\"command\": \"simulate\", \"seed\": S,\n"
    "                    \"layers\": [...]}\n"
    "  -h, --help        this text\n"
    "\n"
    "Example:\n"
    "  pyx simulate data/pyxconfig.json --machines 50000 --bump onboarding-tour\n"
    "\n"
    "The exit code is 0 when every layer is as configured, 1 when one differs from the\n"
    "configuration, is skewed or is dropped, 2 for a wrong command line or a FILE that is\n"
    "missing, cannot be read, does not parse or holds no usable layer. With --format json a\n"
    "failure prints its document too: {\"command\": \"simulate\", \"error\": \"...\",\n"
    "\"exitCode\": 2}.\n";

// Binds the command's name for the shared failure path. The usage flag separates a wrong command
// line (true) from a configuration file that cannot be used (false).
int Failure(const std::string& message, bool usage, bool json) {
    return CommandFailure("simulate", message, usage, json);
}

}  // namespace

int SimulateCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options =
        ParseCommandOptions(arguments, {"--machines", "--seed", "--window", "--bump", "--format"});
    // Help is tested before options.error, so when the parser sets help, an error it also recorded
    // goes unreported and the exit code is clean.
    if (options.help) {
        std::fputs(simulateUsage, stdout);
        return exitClean;
    }
    // The format is settled before any error is reported, so that a mistake in another option can
    // already be answered in the form the caller asked for.
    const std::optional<OutputFormat> format = FormatOption(options);
    // An empty optional compares unequal to OutputFormat::json, so a --format value that is not
    // understood is itself reported with json false.
    const bool json = format == OutputFormat::json;
    const auto UsageError = [&](const std::string& message) {
        return Failure(message, true, json);
    };
    if (!options.error.empty()) {
        return UsageError(options.error);
    }
    if (!format.has_value()) {
        return UsageError("--format takes text or json");
    }
    if (options.operands.size() != 1) {
        return UsageError("give exactly one FILE");
    }
    SimulationOptions simulation;
    // Each option is paired with the member it fills, so one loop parses all three. An option that
    // is not given leaves its member at the default of SimulationOptions. The order here also
    // decides which bad value is named first: with both --machines and --window wrong, only
    // --machines is reported.
    const std::pair<const char*, std::int64_t*> integers[] = {{"--machines", &simulation.machines},
                                                              {"--seed", &simulation.firstSecond},
                                                              {"--window", &simulation.window}};
    for (const auto& [name, target] : integers) {
        const auto given = options.values.find(name);
        if (given == options.values.end()) {
            continue;
        }
        // The second argument is the smallest value accepted: --seed 0 is a valid start second,
        // while --machines 0 stops with "--machines needs a positive integer".
        const auto value = IntegerOption(given->second, std::string(name) == "--seed" ? 0 : 1);
        if (!value.has_value()) {
            return UsageError(std::string(name) + " needs a " +
                              (std::string(name) == "--seed" ? "non-negative" : "positive") +
                              " integer");
        }
        *target = *value;
    }
    // The iterator is kept because the check after reading the file quotes bump->second. That use
    // is valid because bumpLayer holds a value only when the option was found.
    const auto bump = options.values.find("--bump");
    if (bump != options.values.end()) {
        simulation.bumpLayer = TextOfArgument(bump->second);
    }
    const std::string& file = options.operands.front();
    const LayerFile configuration = ReadLayerFile(TextOfArgument(file));
    // The most specific reason wins: UnreadableReason is asked first, and only when it has none
    // does the message fall back to the status text. The pointer to pyx lint is added for noLayer
    // alone. Messages show the path as it was typed, while the file functions take its converted
    // form.
    if (configuration.status != LayerFile::Status::read) {
        const std::u16string path = TextOfArgument(file);
        const auto unreadable = UnreadableReason(path);
        return Failure(
            file + ": " +
                (unreadable.has_value() ? *unreadable
                                        : StatusWithReason(path, configuration.status) +
                                              (configuration.status == LayerFile::Status::noLayer
                                                   ? " (pyx lint tells why)"
                                                   : "")),
            false, json);
    }
    // A layer missing from the configuration counts as a usage error, because the command line
    // named it, although the file itself was read without trouble.
    if (simulation.bumpLayer.has_value() &&
        configuration.layers.find(*simulation.bumpLayer) == configuration.layers.end()) {
        return UsageError("--bump: no layer " + bump->second + " in " + file);
    }
    // The result is not const because Simulate is given only the layers that were read, and the
    // dropped ones are added from the file afterwards. This has to happen before the output and
    // the exit code are derived from the result.
    Simulation result = Simulate(configuration.layers, simulation);
    result.dropped = DroppedLayers(TextOfArgument(file), configuration.layers);
    // The strings built in either branch live until the end of this full expression, so the
    // pointer from c_str() stays valid throughout fputs. Dereferencing format is allowed because
    // an empty one has already returned.
    std::fputs(*format == OutputFormat::json ? SimulationJson(result).Text().c_str()
                                             : SimulationText(result).c_str(),
               stdout);
    return SimulationHasFindings(result) ? exitFindings : exitClean;
}

}  // namespace pyx
