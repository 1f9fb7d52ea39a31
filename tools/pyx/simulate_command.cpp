#include "simulate_command.h"

#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "layer_file.h"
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
    "missing, does not parse or holds no usable layer.\n";

int UsageError(const std::string& message) {
    std::fprintf(stderr, "pyx simulate: %s\nTry 'pyx simulate --help'.\n", message.c_str());
    return 2;  // the command could not do its job
}

}  // namespace

// Exit codes as every pyx command answers them: 0 clean, 1 findings, 2 the command could not
// do its job (usage, unreadable input).
int SimulateCommand(const std::vector<std::string>& arguments) {
    using namespace lumenpyx::authoring;
    const auto options =
        ParseCommandOptions(arguments, {"--machines", "--seed", "--window", "--bump", "--format"});
    if (options.help) {
        std::fputs(simulateUsage, stdout);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError(options.error);
    }
    const std::optional<OutputFormat> format = FormatOption(options);
    if (!format.has_value()) {
        return UsageError("--format takes text or json");
    }
    if (options.operands.size() != 1) {
        return UsageError("give exactly one FILE");
    }
    SimulationOptions simulation;
    const std::pair<const char*, std::int64_t*> integers[] = {{"--machines", &simulation.machines},
                                                              {"--seed", &simulation.firstSecond},
                                                              {"--window", &simulation.window}};
    for (const auto& [name, target] : integers) {
        const auto given = options.values.find(name);
        if (given == options.values.end()) {
            continue;
        }
        const auto value = IntegerOption(given->second, std::string(name) == "--seed" ? 0 : 1);
        if (!value.has_value()) {
            return UsageError(std::string(name) + " needs a " +
                              (std::string(name) == "--seed" ? "non-negative" : "positive") +
                              " integer");
        }
        *target = *value;
    }
    const auto bump = options.values.find("--bump");
    if (bump != options.values.end()) {
        simulation.bumpLayer = TextOfArgument(bump->second);
    }
    const std::string& file = options.operands.front();
    const LayerFile configuration = ReadLayerFile(TextOfArgument(file));
    if (configuration.status != LayerFile::Status::read) {
        std::fprintf(stderr, "pyx simulate: %s: %s (pyx lint tells why)\n", file.c_str(),
                     StatusText(configuration.status));
        return 2;  // the command could not do its job
    }
    if (simulation.bumpLayer.has_value() &&
        configuration.layers.find(*simulation.bumpLayer) == configuration.layers.end()) {
        return UsageError("--bump: no layer " + bump->second + " in " + file);
    }
    Simulation result = Simulate(configuration.layers, simulation);
    result.dropped = DroppedLayers(TextOfArgument(file), configuration.layers);
    std::fputs(*format == OutputFormat::json ? SimulationJson(result).Text().c_str()
                                             : SimulationText(result).c_str(),
               stdout);
    return SimulationHasFindings(result) ? 1 : 0;  // 1: findings
}

}  // namespace pyx
