#include "run_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "command_line_text.h"
#include "command_options.h"
#include "companion_libraries.h"
#include "data_directory.h"
#include "engine/document_schema.h"
#include "engine/layer_entry.h"
#include "json/value.h"
#include "locations/data_locations.h"
#include "platform/platform.h"
#include "reporter_spool.h"
#include "spool_record.h"
#include "tester_library.h"
#include "text_table.h"

namespace pyx {

const char* const runUsage =
    "usage: pyx run [--data-dir DIR] [--library PATH] [LAYER...]\n"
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
    "  -h, --help       this text\n"
    "\n"
    "The library, unless given, and the development reporter rquill.dll are looked for beside\n"
    "pyx, then in the package's library folder (lib/ beside bin/ in the Linux package).\n"
    "\n"
    "Example:\n"
    "  pyx run --data-dir /tmp/machine checkout-button-color\n"
    "\n"
    "RQUILL_SPOOL, when set, names the reporter's spool file; otherwise a temporary one is\n"
    "used for the run. The exit code is 0 on success, 1 when the library, its export or the\n"
    "data directory is unusable, 2 for a wrong command line.\n";

namespace {

struct RunOptions {
    std::optional<std::u16string> dataDirectory;
    std::optional<std::u16string> library;
    std::vector<std::u16string> layers;
    bool help = false;
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "pyx run: %s\nTry 'pyx run --help'.\n", message.c_str());
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "pyx run: %s\n", message.c_str());
    return 1;
}

// Answers an exit code when the command line is wrong.
std::optional<int> ParseOptions(const std::vector<std::string>& arguments, RunOptions& options) {
    const auto parsed =
        lumenpyx::authoring::ParseCommandOptions(arguments, {"--data-dir", "--library"});
    if (!parsed.error.empty()) {
        return UsageError(parsed.error);
    }
    options.help = parsed.help;
    for (const auto& [name, value] : parsed.values) {
        if (value.empty()) {
            return UsageError(name + " needs a value");
        }
        (name == "--data-dir" ? options.dataDirectory : options.library) = TextOfArgument(value);
    }
    for (const std::string& operand : parsed.operands) {
        options.layers.push_back(TextOfArgument(operand));
    }
    return std::nullopt;
}

std::u16string Absolute(const std::u16string& path) {
    return std::filesystem::absolute(std::filesystem::path(path)).make_preferred().u16string();
}

// The record path as the component forms it, with the data directory's own separator.
std::u16string RecordPath(const std::u16string& dataDirectory) {
    const char16_t separator = dataDirectory.back();
    return dataDirectory + u"data" + separator + u"pyxrecord.json";
}

lumenpyx::LayerTable ReadRecord(const std::u16string& recordPath) {
    lumenpyx::LayerTable layers;
    PnJson::Document document;
    if (lumenpyx::platform::CurrentPlatform().QueryAttributes(recordPath).has_value() &&
        document.LoadFile(recordPath.c_str()) != 0) {
        lumenpyx::ReadLayers(document, layers);
    }
    return layers;
}

std::string NameOfStrategy(const lumenpyx::LayerEntry& layer, std::int32_t strategyId) {
    for (const auto& strategy : layer.strategies) {
        if (strategy.hit != 0 && strategy.id == strategyId) {
            return Utf8Of(strategy.name);
        }
    }
    return "";
}

void PrintLayers(IJABTester& tester, const std::vector<std::u16string>& named,
                 const lumenpyx::LayerTable& record) {
    std::vector<std::u16string> ids = named;
    if (ids.empty()) {
        for (const auto& entry : record) {
            ids.push_back(entry.first);
        }
    }
    if (ids.empty()) {
        std::printf("\nThe record holds no layers.\n");
        return;
    }
    TextTable table({"layer", "strategy", "name", "ver", "consistent"});
    for (const auto& id : ids) {
        const std::int32_t strategy = tester.QueryStrategy(InterfaceText(id));
        const auto found = record.find(id);
        if (found == record.end()) {
            table.AddRow({Utf8Of(id), std::to_string(strategy), "", "-", "-"});
            continue;
        }
        const lumenpyx::LayerEntry& layer = found->second;
        table.AddRow({Utf8Of(id), std::to_string(strategy),
                      strategy != 0 ? NameOfStrategy(layer, strategy) : "(none drawn)",
                      std::to_string(layer.ver), std::to_string(layer.consistent)});
    }
    std::printf("\nLayers (strategy 0: none drawn or not configured)\n%s", table.Text().c_str());
}

void PrintReports(const ReporterSpool& spool) {
    const std::vector<std::string> lines = spool.NewLines();
    std::printf("\nReports received by the development reporter: %zu\n", lines.size());
    if (lines.empty()) {
        std::printf("  (none: no layer to report, no rquill.dll found, or its Init answered 0)\n");
        return;
    }
    std::optional<TextTable> table;
    std::string declaration;
    for (const std::string& line : lines) {
        const std::optional<SpoolRecord> record = ParseSpoolRecord(line);
        if (!record.has_value()) {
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

}  // namespace

int RunCommand(const std::vector<std::string>& arguments) {
    RunOptions options;
    if (const std::optional<int> exitCode = ParseOptions(arguments, options)) {
        return *exitCode;
    }
    if (options.help) {
        std::fputs(runUsage, stdout);
        return 0;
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
        if (const auto problem = lumenpyx::authoring::DataDirectoryProblem(dataDirectory)) {
            return Failure(*problem);
        }
    } else {
        dataDirectory = lumenpyx::HostExeDirectory().value_or(std::u16string());
        if (dataDirectory.empty()) {
            return Failure("cannot tell pyx's own directory; give --data-dir");
        }
    }
    // The component would add a backslash; the system's own separator reads better.
    if (dataDirectory.back() != u'\\' && dataDirectory.back() != u'/') {
        dataDirectory += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    }
    const std::u16string recordPath = RecordPath(dataDirectory);

    const ReporterSpool spool;
    LoadCompanionReporter();
    const TesterLibrary component(library);
    if (component.Tester() == nullptr) {
        return Failure(component.Problem());
    }
    std::printf("library         %s\n", Utf8Of(library).c_str());
    std::printf("data directory  %s%s\n", Utf8Of(dataDirectory).c_str(),
                options.dataDirectory.has_value() ? "" : " (Initialize given null)");
    std::printf("record          %s\n", Utf8Of(recordPath).c_str());
    std::printf("reporter spool  %s%s\n", Utf8Of(spool.Path().u16string()).c_str(),
                spool.Temporary() ? " (temporary)" : "");

    IJABTester& tester = *component.Tester();
    if (options.dataDirectory.has_value()) {
        tester.Initialize(InterfaceText(dataDirectory));
    } else {
        tester.Initialize(nullptr);
    }

    PrintLayers(tester, options.layers, ReadRecord(recordPath));
    PrintReports(spool);
    return 0;
}

}  // namespace pyx
