/*
 * Both commands take one path: the command line is parsed and checked, the machine's files are
 * resolved, and EditRecord then takes the record lock, reads the record, applies the edit in
 * memory, writes the result and prints the plan of the next start. The commands differ in the edit
 * they hand over as a lambda, and force also reads the configuration beforehand. Failures go
 * through Trouble, which carries the chosen output format along. The lock and the write name the
 * system's platform explicitly, because the rest of the process runs on a dry-run platform.
 */
#include "record_edit_command.h"

#include <cstdio>

#include "command_failure.h"
#include "command_line_text.h"
#include "command_options.h"
#include "engine/record_lock.h"
#include "exit_codes.h"
#include "layer_file.h"
#include "machine_options.h"
#include "platform/platform.h"
#include "record_edit.h"
#include "refresh_plan.h"
#include "report_json.h"
#include "utf8_text.h"

namespace pyx {
namespace {

using namespace lumenpyx::authoring;
using lumenpyx::LayerTable;

const char* const forceUsage =
    "usage: pyx force --data-dir DIR [--config FILE] [--format text|json] LAYER STRATEGY\n"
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
    "  --format text|json  json prints one document: {\"command\": ..., \"record\": ...,\n"
    "                   \"nextStart\": {the document of pyx plan}, \"exitCode\": N}; a failure\n"
    "                   {\"command\": ..., \"error\": ..., \"exitCode\": 2}\n"
    "  -h, --help       this text\n"
    "\n"
    "Example:\n"
    "  pyx force --data-dir C:\\ProgramData\\Product checkout-button-color 12\n"
    "\n"
    "The record is read and written under its lock (DIR/data/pyxrecord.json.lock), as a\n"
    "host's start takes it; a record that is there but cannot be read is left as it is.\n"
    "\n"
    "The exit code is 0 when the record was written, 2 when it was not: the configuration\n"
    "has no such layer or strategy, the layer cannot be forced, DIR is not a directory, the\n"
    "record cannot be read or written, or for a wrong command line.\n";

const char* const resetUsage =
    "usage: pyx reset --data-dir DIR [--config FILE] [--format text|json] [LAYER...]\n"
    "\n"
    "A QA tool: removes each LAYER (every layer when none is named) from the record of the\n"
    "machine whose data directory is DIR, through the component's own writer and atomic\n"
    "replace, so that the next start of the host draws it afresh. Then prints what the next\n"
    "start will do, as pyx plan does.\n"
    "\n"
    "  --data-dir DIR   the data directory (the record is DIR/data/pyxrecord.json)\n"
    "  --config FILE    the configuration to show the next start with (default: the file the\n"
    "                   component would choose now)\n"
    "  --format text|json  json prints one document: {\"command\": ..., \"record\": ...,\n"
    "                   \"nextStart\": {the document of pyx plan}, \"exitCode\": N}; a failure\n"
    "                   {\"command\": ..., \"error\": ..., \"exitCode\": 2}\n"
    "  -h, --help       this text\n"
    "\n"
    "Example:\n"
    "  pyx reset --data-dir C:\\ProgramData\\Product onboarding-tour\n"
    "\n"
    "The record is read and written under its lock (DIR/data/pyxrecord.json.lock), as a\n"
    "host's start takes it; a record that is there but cannot be read is left as it is.\n"
    "\n"
    "The exit code is 0 when the record was written, 2 when it was not: a LAYER is not in the\n"
    "record, DIR is not a directory, the record cannot be read or written, or for a wrong\n"
    "command line.\n";

// The usage flag marks a mistake in the command line, as opposed to a failure on the machine. Mind
// the order of the two flags: json comes first here, while CommandFailure takes usage first.
int Trouble(const char* command, const std::string& message, bool json, bool usage = false) {
    return CommandFailure(command, message, usage, json);
}

// The options of both commands; answers the exit code when they are wrong.
std::optional<int> CheckOptions(const char* command, const CommandOptions& options, bool& json) {
    // The format is settled before any error is reported, so that a parse error is itself answered
    // in JSON when --format json was given.
    const std::optional<OutputFormat> format = FormatOption(options);
    json = format == OutputFormat::json;
    if (!options.error.empty()) {
        return Trouble(command, options.error, json, true);
    }
    // No value means that the format given is neither of the two, so there is no chosen format to
    // answer in and this failure goes out as text.
    if (!format.has_value()) {
        return Trouble(command, "--format takes text or json", false, true);
    }
    return std::nullopt;
}

// Why the record could not be written, in the system's words, and what likely helps.
std::string WriteProblem(const std::u16string& recordPath, const WriteFailure& failure) {
    std::string problem = "the record " + PathText(recordPath) + " could not be written";
    // A read-only record is looked for first because it has a remedy of its own; the system's
    // reason and the hint about the user are then left out.
    const auto attributes = lumenpyx::platform::CurrentPlatform().QueryAttributes(recordPath);
    if (attributes.has_value() && attributes->readOnly) {
        return problem + ": it is read-only; make it writable first";
    }
    // The reason and the access hint are independent of each other: a failure may have both, one
    // or neither, and with neither the message ends at "could not be written".
    if (failure.reason.has_value()) {
        problem += ": " + *failure.reason;
    }
    if (failure.accessDenied) {
        problem += " (write access to its folder is needed: run pyx as the user the host runs as)";
    }
    return problem;
}

// The record lock as a host's cycle takes it, so that a host starting meanwhile neither
// overwrites the edit nor has it overwritten. Where no lock can be had at all (no data folder
// yet) the edit runs alone, as a cycle does; a holder that keeps it past the cycle's bound stops
// the edit, which unlike a host can simply be run again.
std::optional<std::string> LockRecord(const std::u16string& recordPath,
                                      lumenpyx::platform::FileLockAnswer& answer) {
    // The answer goes into the caller's variable because the lock has to outlast this function:
    // EditRecord keeps it in scope through its read, edit and write.
    answer = lumenpyx::platform::SystemPlatform().LockFile(lumenpyx::RecordLockPath(recordPath),
                                                           lumenpyx::recordLockWaitMilliseconds);
    // Only a timeout stops the edit; with any other status the edit goes on, whether or not a lock
    // is held. The division gives whole seconds for the message, so a bound of 2500 milliseconds
    // would be reported as 2 s.
    if (answer.status == lumenpyx::platform::FileLockStatus::timedOut) {
        return "another process held the record lock " +
               PathText(lumenpyx::RecordLockPath(recordPath)) + " for " +
               std::to_string(lumenpyx::recordLockWaitMilliseconds / 1000) +
               " s (a host starting?): nothing was written; try again";
    }
    return std::nullopt;
}

// Reads the record under its lock, applies the edit and writes it back, then shows the next
// start.
template <typename Edit>
int EditRecord(const char* command, const MachineFiles& files, bool json, Edit edit) {
    {
        // The block bounds the time under the lock. The answer is declared first and so destroyed
        // last, after the write has succeeded or failed. The lock must come before the read: a
        // host that wrote between an unlocked read and the write would lose its changes to the
        // older table written back here.
        lumenpyx::platform::FileLockAnswer lock;
        if (const auto problem = LockRecord(files.record, lock)) {
            return Trouble(command, *problem, json);
        }
        LayerTable record;
        // Returning here keeps the file from being overwritten: a write after a failed read would
        // replace its content with little more than the edited layer.
        if (const auto problem = ReadRecordForEdit(files.record, record)) {
            return Trouble(command, *problem + "; it was left as it is", json);
        }
        // The edit is handed just the table, and a text it returns is a refusal. The file then
        // stays as it was, even if the edit had already changed part of the table.
        if (const std::optional<std::string> problem = edit(record)) {
            return Trouble(command, *problem, json);
        }
        WriteFailure failure;
        // The whole table is written, not a change to it, which is how layers the edit did not
        // touch stay in the record.
        if (!WriteRecord(files.dataDirectory, record, lumenpyx::platform::SystemPlatform(),
                         &failure)) {
            return Trouble(command, WriteProblem(files.record, failure), json);
        }
    }
    // The plan is made from the paths and not from the table in memory, so it describes the record
    // file as just written. It stands outside the block, so the lock is not held while it is made.
    const RefreshPlan plan = PlanRefresh(files.record, files.configuration);
    if (json) {
        JsonValue document = JsonValue::Object();
        // Only a successful write gets this far, so the exit code in the document is a constant;
        // what the plan says has no influence on it.
        document.Set("command", JsonValue::String(command))
            .Set("record", JsonValue::String(PathText(files.record)))
            .Set("nextStart", RefreshPlanJson(plan))
            .Set("exitCode", JsonValue::Integer(exitClean));
        std::fputs(document.Text().c_str(), stdout);
        return exitClean;
    }
    std::printf("Wrote %s. The next start:\n", PathText(files.record).c_str());
    std::fputs(RefreshPlanText(plan).c_str(), stdout);
    return exitClean;
}

}  // namespace

// Help is answered before the options are judged, so --help prints the usage even beside a wrong
// option.
int ForceCommand(const std::vector<std::string>& arguments) {
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--config", "--format"});
    if (options.help) {
        std::fputs(forceUsage, stdout);
        return exitClean;
    }
    bool json = false;
    if (const auto exitCode = CheckOptions("force", options, json)) {
        return *exitCode;
    }
    // The lambda below indexes operands 0 and 1 without a check of its own, so this test has to
    // stay ahead of it.
    if (options.operands.size() != 2) {
        return Trouble("force", "give LAYER and STRATEGY", json, true);
    }
    MachineFiles files;
    if (const auto problem = ResolveMachineFiles("force", options, files)) {
        return Trouble("force", problem->message, json, problem->usage);
    }
    // The configuration is read before EditRecord takes the lock, so an unusable one ends the
    // command without touching the record or holding up a host.
    const LayerFile configuration = ReadLayerFile(files.configuration);
    if (configuration.status != LayerFile::Status::read) {
        return Trouble("force",
                       "the configuration " + PathText(files.configuration) + " " +
                           StatusWithReason(files.configuration, configuration.status) +
                           ": the next start would not use it",
                       json);
    }
    // EditRecord calls the lambda before it returns, so the references captured here are still
    // alive. The layer is converted to the record's UTF-16 text, while the strategy is passed as
    // typed, since it may be an id or a name.
    return EditRecord("force", files, json, [&](LayerTable& record) {
        return ForceStrategy(record, configuration.layers, TextOfArgument(options.operands[0]),
                             options.operands[1]);
    });
}

// Unlike force, reset does not open the configuration itself: its path serves only the plan
// printed after the write, so the edit does not depend on that file.
int ResetCommand(const std::vector<std::string>& arguments) {
    const auto options = ParseCommandOptions(arguments, {"--data-dir", "--config", "--format"});
    if (options.help) {
        std::fputs(resetUsage, stdout);
        return exitClean;
    }
    bool json = false;
    if (const auto exitCode = CheckOptions("reset", options, json)) {
        return *exitCode;
    }
    MachineFiles files;
    if (const auto problem = ResolveMachineFiles("reset", options, files)) {
        return Trouble("reset", problem->message, json, problem->usage);
    }
    // The list may be empty and is passed on as such, meaning every layer: with no operands the
    // whole record is reset, with two operands just those two layers.
    std::vector<std::u16string> layers;
    for (const std::string& operand : options.operands) {
        layers.push_back(TextOfArgument(operand));
    }
    return EditRecord("reset", files, json,
                      [&](LayerTable& record) { return ResetLayers(record, layers); });
}

}  // namespace pyx
