/*
 * Runs the component once from the outside and sets its answers beside its record. RunCommand
 * settles the library and the data directory, makes the spool before it loads the reporter and the
 * component, calls Initialize, and only then reads the record, asks for the strategies and
 * collects the new spool lines. Text and JSON output are built from the same answers and lines.
 * Notes and warnings go to stderr, which leaves stdout to the one document in JSON mode.
 */
#include "run_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "command_failure.h"
#include "command_line_text.h"
#include "command_options.h"
#include "companion_libraries.h"
#include "data_directory.h"
#include "engine/document_schema.h"
#include "engine/layer_entry.h"
#include "exit_codes.h"
#include "json/value.h"
#include "json_output.h"
#include "key_suggestion.h"
#include "locations/data_locations.h"
#include "platform/platform.h"
#include "reporter_spool.h"
#include "spool_record.h"
#include "tester_library.h"
#include "text_table.h"

namespace pyx {

const char* const runUsage =
    "usage: pyx run [--data-dir DIR] [--library PATH] [LAYER...] [--format text|json]\n"
    "\n"
    "Loads the component as a host does, calls Initialize once and prints the strategy of\n"
    "each LAYER (of every layer in the record when none is named), then the records that the\n"
    "development reporter rquill.dll received during the run.\n"
    "\n"
    "  --data-dir DIR   the data directory handed to Initialize (its files are\n"
    "                   DIR/data/pyxconfig.json and DIR/data/pyxrecord.json); without it\n"
    "                   Initialize gets null and the component uses pyx's own directory\n"
    "  --library PATH   the library to load (default: " LUMENPYX_LIBRARY_FILE_NAME
    " beside pyx)\n"
    "  --format text|json  json prints one document: {\"command\": \"run\", \"library\":\n"
    "                   ..., \"layers\": [...], \"unknownLayers\": [...], \"reports\": [...],\n"
    "                   \"exitCode\": N} (docs/configuration.md lists the fields)\n"
    "  -h, --help       this text\n"
    "\n"
    "The library, unless given, and the development reporter rquill.dll are looked for beside\n"
    "pyx, then in the package's library folder (lib/ beside bin/ in the Linux package).\n"
    "\n"
    "Example:\n"
    "  pyx run --data-dir /tmp/machine checkout-button-color\n"
    "\n"
    "RQUILL_SPOOL, when set, names the reporter's spool file; otherwise a temporary one is\n"
    "used for the run. The exit code is 0 on success, 1 when a LAYER named is not in the\n"
    "record (the host is answered 0 for it), 2 when the library, its export or the data\n"
    "directory is unusable, or for a wrong command line.\n";

namespace {

using lumenpyx::authoring::JsonValue;

// The optionals keep "not given" apart from a value: without a data directory Initialize is handed
// null, and without a library the default one is searched for.
struct RunOptions {
    std::optional<std::u16string> dataDirectory;
    std::optional<std::u16string> library;
    std::vector<std::u16string> layers;
    bool help = false;
    bool json = false;
};

int Failure(const std::string& message, bool usage, bool json) {
    return CommandFailure("run", message, usage, json);
}

// Answers an exit code when the command line is wrong.
std::optional<int> ParseOptions(const std::vector<std::string>& arguments, RunOptions& options) {
    const auto parsed = lumenpyx::authoring::ParseCommandOptions(
        arguments, {"--data-dir", "--library", "--format"});
    const auto format = lumenpyx::authoring::FormatOption(parsed);
    options.json = format == lumenpyx::authoring::OutputFormat::json;
    // Errors are judged before help is looked at, so a wrong option beside --help is still a
    // failure here, unlike in pyx force and pyx reset.
    if (!parsed.error.empty()) {
        return Failure(parsed.error, true, options.json);
    }
    if (!format.has_value()) {
        return Failure("--format takes text or json", true, false);
    }
    options.help = parsed.help;
    for (const auto& [name, value] : parsed.values) {
        // An empty value, as in --data-dir "", is refused at this point because RunCommand later
        // looks at the last character of the directory, which an empty string does not have.
        if (value.empty()) {
            return Failure(name + " needs a value", true, options.json);
        }
        // The format was dealt with above, so a name that is not --data-dir must be --library.
        // Another option added to the list above needs a branch of its own, or its value would end
        // up as the library.
        if (name != "--format") {
            (name == "--data-dir" ? options.dataDirectory : options.library) =
                TextOfArgument(value);
        }
    }
    for (const std::string& operand : parsed.operands) {
        options.layers.push_back(TextOfArgument(operand));
    }
    return std::nullopt;
}

// A relative path is resolved against the current directory of pyx, so what is printed and handed
// on is the full path. On Windows make_preferred also turns forward slashes into backslashes; on
// Linux it changes nothing.
std::u16string Absolute(const std::u16string& path) {
    return std::filesystem::absolute(std::filesystem::path(path)).make_preferred().u16string();
}

// The record path as the component forms it, with the data directory's own separator.
std::u16string RecordPath(const std::u16string& dataDirectory) {
    // The directory must not be empty and must end in a separator, since its last character is
    // reused: "/tmp/machine/" gives "/tmp/machine/data/pyxrecord.json", and a directory ending in
    // a backslash gets a backslash before the file name too.
    const char16_t separator = dataDirectory.back();
    return dataDirectory + u"data" + separator + u"pyxrecord.json";
}

lumenpyx::LayerTable ReadRecord(const std::u16string& recordPath) {
    lumenpyx::LayerTable layers;
    PnJson::Document document;
    // A record that is absent or does not load gives an empty table, not a failure. The run goes
    // on, and each layer named on the command line is then reported as unknown. Asking for the
    // attributes first keeps LoadFile from being called when there is no file.
    if (lumenpyx::platform::CurrentPlatform().QueryAttributes(recordPath).has_value() &&
        document.LoadFile(recordPath.c_str()) != 0) {
        lumenpyx::ReadLayers(document, layers);
    }
    return layers;
}

std::string NameOfStrategy(const lumenpyx::LayerEntry& layer, std::int32_t strategyId) {
    for (const auto& strategy : layer.strategies) {
        // The hit is required as well as the id: a strategy that the record lists but did not draw
        // must not lend its name to the answer.
        if (strategy.hit != 0 && strategy.id == strategyId) {
            return Utf8Of(strategy.name);
        }
    }
    return "";
}

// One layer as the host was answered for it, beside what the record says of it.
struct LayerAnswer {
    std::u16string id;
    std::int32_t strategy = 0;
    // Points into the table given to AskLayers, so that table must outlive the answers and stay
    // unchanged while they are in use.
    const lumenpyx::LayerEntry* recorded = nullptr;  // null when the record lacks it
};

std::vector<LayerAnswer> AskLayers(IJABTester& tester, const std::vector<std::u16string>& named,
                                   const lumenpyx::LayerTable& record) {
    std::vector<std::u16string> ids = named;
    // Without names the record supplies the ids. Names that were given keep their order and their
    // duplicates, so a layer named twice is asked for twice and gets two rows.
    if (ids.empty()) {
        for (const auto& entry : record) {
            ids.push_back(entry.first);
        }
    }
    std::vector<LayerAnswer> answers;
    for (const auto& id : ids) {
        const auto found = record.find(id);
        // The component is asked even for an id the record lacks, so the output shows its real
        // answer and not an assumed 0.
        answers.push_back({id, tester.QueryStrategy(InterfaceText(id)),
                           found != record.end() ? &found->second : nullptr});
    }
    return answers;
}

// The record's layer nearest to an id it lacks, if one is near.
std::optional<std::string> SuggestedLayer(const std::u16string& id,
                                          const lumenpyx::LayerTable& record) {
    std::vector<std::u16string_view> known;
    for (const auto& entry : record) {
        known.push_back(entry.first);
    }
    const auto meant = lumenpyx::authoring::SuggestedKey(id, known);
    return meant.has_value() ? std::optional<std::string>(Utf8Of(*meant)) : std::nullopt;
}

void PrintLayers(const std::vector<LayerAnswer>& answers) {
    // This happens only when no layer was named and the record is empty or could not be read,
    // because each named layer gives an answer.
    if (answers.empty()) {
        std::printf("\nThe record holds no layers.\n");
        return;
    }
    TextTable table({"layer", "strategy", "name", "ver", "consistent"});
    for (const LayerAnswer& answer : answers) {
        // Without an entry there is no ver or consistent to show, hence the dashes; the strategy
        // is still printed as answered.
        if (answer.recorded == nullptr) {
            table.AddRow({Utf8Of(answer.id), std::to_string(answer.strategy), "", "-", "-"});
            continue;
        }
        const lumenpyx::LayerEntry& layer = *answer.recorded;
        // The name column has three cases: strategy 0 gives "(none drawn)", an id the record has a
        // hit on gives that strategy's name, and any other id leaves the column blank, which shows
        // that answer and record disagree.
        table.AddRow(
            {Utf8Of(answer.id), std::to_string(answer.strategy),
             answer.strategy != 0 ? NameOfStrategy(layer, answer.strategy) : "(none drawn)",
             std::to_string(layer.ver), std::to_string(layer.consistent)});
    }
    std::printf("\nLayers (strategy 0: none drawn or not configured)\n%s", table.Text().c_str());
}

void PrintReports(const std::vector<std::string>& lines) {
    std::printf("\nReports received by the development reporter: %zu\n", lines.size());
    if (lines.empty()) {
        std::printf("  (none: no layer to report, no rquill.dll found, or its Init answered 0)\n");
        return;
    }
    // The table is made at the first readable line, whose fields give the header and whose
    // declaration is printed above it. Later lines add only their values, so the columns rely on
    // the readable lines of a run having the same fields in the same order.
    std::optional<TextTable> table;
    std::string declaration;
    for (const std::string& line : lines) {
        const std::optional<SpoolRecord> record = ParseSpoolRecord(line);
        if (!record.has_value()) {
            // Unreadable lines are printed as they are met and so stand above the table, which is
            // printed after the loop. They are included in the count already given.
            std::printf("  unreadable spool line: %s\n", line.c_str());
            continue;
        }
        if (!table.has_value()) {
            declaration = record->declaration;
            std::vector<std::string> header;
            for (const auto& field : record->fields) {
                header.push_back(field.first);
            }
            table.emplace(header);
        }
        std::vector<std::string> row;
        for (const auto& field : record->fields) {
            row.push_back(field.second);
        }
        table->AddRow(row);
    }
    if (table.has_value()) {
        std::printf("  table: %s\n%s", declaration.c_str(), table->Text().c_str());
    }
}

// Unlike the text table, this keeps the cases apart by type: the name is a default JsonValue when
// the layer is not in the record or the strategy is 0, but an empty string when the answer is,
// say, 12 and the record has no hit on 12.
JsonValue LayersJson(const std::vector<LayerAnswer>& answers) {
    JsonValue layers = JsonValue::Array();
    for (const LayerAnswer& answer : answers) {
        const lumenpyx::LayerEntry* layer = answer.recorded;
        JsonValue json = JsonValue::Object();
        json.Set("id", JsonValue::String(Utf8Of(answer.id)))
            .Set("strategy", JsonValue::Integer(answer.strategy))
            .Set("name", layer != nullptr && answer.strategy != 0
                             ? JsonValue::String(NameOfStrategy(*layer, answer.strategy))
                             : JsonValue())
            .Set("inRecord", JsonValue::Boolean(layer != nullptr))
            .Set("ver", layer != nullptr ? JsonValue::Integer(layer->ver) : JsonValue())
            .Set("consistent",
                 layer != nullptr ? JsonValue::Integer(layer->consistent) : JsonValue());
        layers.Append(std::move(json));
    }
    return layers;
}

// Each spool line as {"table": ..., "fields": {...}}, or {"unreadable": line}.
JsonValue ReportsJson(const std::vector<std::string>& lines) {
    JsonValue reports = JsonValue::Array();
    for (const std::string& line : lines) {
        JsonValue report = JsonValue::Object();
        // Each report carries its own declaration and field names, so lines with different fields
        // can stand side by side, and an unreadable line keeps its place in the order of the
        // spool.
        if (const std::optional<SpoolRecord> record = ParseSpoolRecord(line)) {
            JsonValue fields = JsonValue::Object();
            for (const auto& [name, value] : record->fields) {
                fields.Set(name, JsonValue::String(value));
            }
            report.Set("table", JsonValue::String(record->declaration))
                .Set("fields", std::move(fields));
        } else {
            report.Set("unreadable", JsonValue::String(line));
        }
        reports.Append(std::move(report));
    }
    return reports;
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments) {
    using lumenpyx::authoring::exitClean;
    using lumenpyx::authoring::exitFindings;
    RunOptions options;
    if (const std::optional<int> exitCode = ParseOptions(arguments, options)) {
        return *exitCode;
    }
    if (options.help) {
        std::fputs(runUsage, stdout);
        return exitClean;
    }

    // Not found in pyx's folders, the path beside pyx is the one a failure names.
    const std::u16string library =
        options.library.has_value()
            ? Absolute(*options.library)
            : FindCompanion(u"" LUMENPYX_LIBRARY_FILE_NAME)
                  .value_or(lumenpyx::HostExeDirectory().value_or(std::u16string()) +
                            u"" LUMENPYX_LIBRARY_FILE_NAME);

    std::u16string dataDirectory;
    if (options.dataDirectory.has_value()) {
        dataDirectory = Absolute(*options.dataDirectory);
        // Only a directory that was given is checked. A problem ends the run before anything is
        // loaded, while a hint is merely noted and the run goes on.
        if (const auto problem = lumenpyx::authoring::DataDirectoryProblem(dataDirectory)) {
            return Failure(*problem, false, options.json);
        }
        if (const auto hint = lumenpyx::authoring::DataFolderHint(dataDirectory)) {
            std::fprintf(stderr, "pyx run: note: %s\n", hint->c_str());
        }
    } else {
        // This path serves to find and show the record; Initialize is still given null in this
        // case.
        dataDirectory = lumenpyx::HostExeDirectory().value_or(std::u16string());
        if (dataDirectory.empty()) {
            return Failure("cannot tell pyx's own directory; give --data-dir", false, options.json);
        }
    }
    // The component would add a backslash; the system's own separator reads better.
    if (dataDirectory.back() != u'\\' && dataDirectory.back() != u'/') {
        dataDirectory += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    }
    // This has to follow the step that adds the separator, because RecordPath copies the last
    // character. On Linux "/tmp/machine" has become "/tmp/machine/" by now; a path that ended in
    // either slash was left alone.
    const std::u16string recordPath = RecordPath(dataDirectory);

    // The order of these three statements matters: the spool sets RQUILL_SPOOL, then the reporter
    // is loaded, then the component that reports to it. Locals are destroyed in reverse, so the
    // component object goes before the spool removes its temporary file.
    const ReporterSpool spool;
    LoadCompanionReporter();
    const TesterLibrary component(library);
    // The advice to give --library is added only when the default library was looked for; someone
    // who named a file gets just the problem.
    if (component.Tester() == nullptr) {
        return Failure(
            component.Problem() + (options.library.has_value() ? "" : "; give --library FILE"),
            false, options.json);
    }
    if (!options.json) {
        std::printf("library         %s\n", Utf8Of(library).c_str());
        std::printf("data directory  %s%s\n", Utf8Of(dataDirectory).c_str(),
                    options.dataDirectory.has_value() ? "" : " (Initialize given null)");
        std::printf("record          %s\n", Utf8Of(recordPath).c_str());
        std::printf("reporter spool  %s%s\n", Utf8Of(spool.Path().u16string()).c_str(),
                    spool.Temporary() ? " (temporary)" : "");
    }

    IJABTester& tester = *component.Tester();
    if (options.dataDirectory.has_value()) {
        tester.Initialize(InterfaceText(dataDirectory));
    } else {
        tester.Initialize(nullptr);
    }

    // The start may rewrite the record, so it is read only after Initialize. A table read earlier
    // could name strategies that no longer match the answers.
    const lumenpyx::LayerTable record = ReadRecord(recordPath);
    const std::vector<LayerAnswer> answers = AskLayers(tester, options.layers, record);
    // Taken after the questions, so lines appended during Initialize and during the queries are
    // both included.
    const std::vector<std::string> reports = spool.NewLines();
    int exitCode = exitClean;
    JsonValue unknownJson = JsonValue::Array();
    // When no layer was named, the ids came from the record itself, so this loop finds nothing and
    // the exit code stays exitClean.
    for (const LayerAnswer& answer : answers) {
        if (answer.recorded != nullptr) {
            continue;
        }
        // An unknown layer is a finding, not a failure: the loop goes on, and the answers for the
        // other layers are still printed.
        exitCode = exitFindings;
        const std::optional<std::string> meant = SuggestedLayer(answer.id, record);
        // The string built for the suggestion is a temporary that lives until the end of this
        // statement, long enough for fprintf to read it. Moving its c_str() into a variable
        // beforehand would leave a dangling pointer.
        std::fprintf(stderr, "pyx run: the record has no layer \"%s\"%s: the host is answered 0\n",
                     Utf8Of(answer.id).c_str(),
                     meant.has_value() ? (" (did you mean \"" + *meant + "\"?)").c_str() : "");
        JsonValue unknown = JsonValue::Object();
        unknown.Set("id", JsonValue::String(Utf8Of(answer.id)))
            .Set("didYouMean", meant.has_value() ? JsonValue::String(*meant) : JsonValue());
        unknownJson.Append(std::move(unknown));
    }
    if (!options.json) {
        PrintLayers(answers);
        PrintReports(reports);
        return exitCode;
    }
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String("run"))
        .Set("library", JsonValue::String(Utf8Of(library)))
        .Set("dataDirectory", JsonValue::String(Utf8Of(dataDirectory)))
        .Set("initializeGivenNull", JsonValue::Boolean(!options.dataDirectory.has_value()))
        .Set("record", JsonValue::String(Utf8Of(recordPath)))
        .Set("reporterSpool", JsonValue::String(Utf8Of(spool.Path().u16string())))
        .Set("layers", LayersJson(answers))
        .Set("unknownLayers", std::move(unknownJson))
        .Set("reports", ReportsJson(reports))
        .Set("exitCode", JsonValue::Integer(exitCode));
    std::fputs(document.Text().c_str(), stdout);
    return exitCode;
}

}  // namespace pyx
