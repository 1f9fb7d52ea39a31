#include "record_edit_command.h"

#include <cstdio>

#include "command_line_text.h"
#include "command_options.h"
#include "layer_file.h"
#include "machine_options.h"
#include "platform/platform.h"
#include "record_edit.h"
#include "refresh_plan.h"
#include "utf8_text.h"

namespace pyx {
namespace {

using namespace lumenpyx::authoring;
using lumenpyx::LayerTable;

const char* const forceUsage =
    "usage: pyx force --data-dir DIR [--config FILE] LAYER STRATEGY\n"
    "\n"
    "A QA tool: writes the record of the machine whose data directory is DIR so that the next\n"
    "start of the host keeps STRATEGY (an id or a name) for LAYER: the layer's configured\n"
    "ver, consistent 1 and the hit on that strategy, through the component's own writer and\n"
    "atomic replace. The other layers of the record stay. Then prints what the next start\n"
    "will do, as pyx plan does. A layer configured with consistent 0 cannot be forced (every\n"
    "start draws it again), and a later ver bump of the layer ends the force.\n"
    "\n"
    "  --data-dir DIR   the data directory (the record is DIR/data/pyxrecord.json)\n"
    "  --config FILE    the configuration that has LAYER (default: the file the component\n"
    "                   would choose now, see pyx show)\n"
    "  -h, --help       this text\n"
    "\n"
    "Example:\n"
    "  pyx force --data-dir C:\\ProgramData\\Product checkout-button-color 12\n"
    "\n"
    "The exit code is 0 when the record was written, 1 when the configuration has no such\n"
    "layer or strategy, the layer cannot be forced, DIR is not a directory or the write\n"
    "failed, 2 for a wrong command line or a --config that is missing or does not parse.\n";

const char* const resetUsage =
    "usage: pyx reset --data-dir DIR [--config FILE] [LAYER...]\n"
    "\n"
    "A QA tool: removes each LAYER (every layer when none is named) from the record of the\n"
    "machine whose data directory is DIR, through the component's own writer and atomic\n"
    "replace, so that the next start of the host draws it afresh. Then prints what the next\n"
    "start will do, as pyx plan does.\n"
    "\n"
    "  --data-dir DIR   the data directory (the record is DIR/data/pyxrecord.json)\n"
    "  --config FILE    the configuration to show the next start with (default: the file the\n"
    "                   component would choose now)\n"
    "  -h, --help       this text\n"
    "\n"
    "Example:\n"
    "  pyx reset --data-dir C:\\ProgramData\\Product onboarding-tour\n"
    "\n"
    "The exit code is 0 when the record was written, 1 when a LAYER is not in the record, DIR\n"
    "is not a directory or the write failed, 2 for a wrong command line or a --config that is\n"
    "missing or does not parse.\n";

// The record as the next start reads it: an unusable one is no record at all.
LayerTable RecordLayers(const std::u16string& path) {
    LayerFile record = ReadLayerFile(path);
    return record.status == LayerFile::Status::read ? std::move(record.layers) : LayerTable{};
}

int Finish(const char* command, const MachineFiles& files, const LayerTable& record) {
    if (!WriteRecord(files.dataDirectory, record, lumenpyx::platform::SystemPlatform())) {
        std::fprintf(stderr, "pyx %s: the record %s could not be written\n", command,
                     PathText(files.record).c_str());
        return 1;
    }
    std::printf("Wrote %s. The next start:\n", PathText(files.record).c_str());
    std::fputs(RefreshPlanText(PlanRefresh(files.record, files.configuration)).c_str(), stdout);
    return 0;
}

int UsageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "pyx %s: %s\nTry 'pyx %s --help'.\n", command, message.c_str(), command);
    return 2;
}

}  // namespace

int ForceCommand(const std::vector<std::string>& arguments) {
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--config"});
    if (options.help) {
        std::fputs(forceUsage, stdout);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError("force", options.error);
    }
    if (options.operands.size() != 2) {
        return UsageError("force", "give LAYER and STRATEGY");
    }
    MachineFiles files;
    if (const auto exitCode = ResolveMachineFiles("force", options, files)) {
        return *exitCode;
    }
    const LayerFile configuration = ReadLayerFile(files.configuration);
    if (configuration.status != LayerFile::Status::read) {
        std::fprintf(stderr,
                     "pyx force: the configuration %s %s: the next start would not use it\n",
                     PathText(files.configuration).c_str(), StatusText(configuration.status));
        return 1;
    }
    LayerTable record = RecordLayers(files.record);
    if (const auto problem =
            ForceStrategy(record, configuration.layers, TextOfArgument(options.operands[0]),
                          options.operands[1])) {
        std::fprintf(stderr, "pyx force: %s\n", problem->c_str());
        return 1;
    }
    return Finish("force", files, record);
}

int ResetCommand(const std::vector<std::string>& arguments) {
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--config"});
    if (options.help) {
        std::fputs(resetUsage, stdout);
        return 0;
    }
    if (!options.error.empty()) {
        return UsageError("reset", options.error);
    }
    MachineFiles files;
    if (const auto exitCode = ResolveMachineFiles("reset", options, files)) {
        return *exitCode;
    }
    std::vector<std::u16string> layers;
    for (const std::string& operand : options.operands) {
        layers.push_back(TextOfArgument(operand));
    }
    LayerTable record = RecordLayers(files.record);
    if (const auto problem = ResetLayers(record, layers)) {
        std::fprintf(stderr, "pyx reset: %s\n", problem->c_str());
        return 1;
    }
    return Finish("reset", files, record);
}

}  // namespace pyx
