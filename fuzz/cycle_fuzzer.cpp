// One whole refresh cycle on arbitrary files: the input is the configuration's bytes, the
// separator, then the record's bytes (no separator: configuration only). Each file's layers read
// straight from it are first compared with those ReadLayers reads from its document (answer,
// table and log lines). A fresh manager then runs
// the cycle on an in-memory data directory. Afterwards every answer comes from the table, the
// record written straight from the table holds the bytes the document tree writes for it, and
// it reads back as exactly that table, so the next process keeps every draw, both ways alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic_log.h"
#include "engine/document_schema.h"
#include "engine/experiment_manager.h"
#include "engine/layer_file.h"
#include "json/files.h"
#include "json/value.h"
#include "support/memory_platform.h"

namespace {

constexpr std::string_view separator = "#record#";
constexpr char16_t dataDirectory[] = u"C:\\data\\";
constexpr char16_t configurationPath[] = u"C:\\data\\data\\pyxconfig.json";
constexpr char16_t recordPath[] = u"C:\\data\\data\\pyxrecord.json";
constexpr char16_t logPath[] = u"C:\\host\\log\\lumenpyx.log";

// The record's bytes as the document tree writes them: WriteLayer for each layer, then the
// saved file's bytes of its text.
std::string TreeRecordBytes(const lumenpyx::LayerTable& table) {
    PnJson::Document document;
    int index = 0;
    for (const auto& [id, layer] : table) {
        lumenpyx::WriteLayer(layer, document.Element(index++));
    }
    const std::u16string text = document.ToText();
    return text.empty() ? std::string() : PnJson::EncodeText(text.c_str()).value();
}

bool SameStrategies(const lumenpyx::LayerEntry& left, const lumenpyx::LayerEntry& right) {
    if (left.strategies.size() != right.strategies.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.strategies.size(); ++i) {
        const lumenpyx::StrategyEntry& a = left.strategies[i];
        const lumenpyx::StrategyEntry& b = right.strategies[i];
        if (a.id != b.id || (a.hit != 0) != (b.hit != 0) || a.name != b.name ||
            a.percentage != b.percentage) {
            return false;
        }
    }
    return true;
}

bool SameTables(const lumenpyx::LayerTable& left, const lumenpyx::LayerTable& right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (const auto& [id, layer] : left) {
        const auto found = right.find(id);
        if (found == right.end() || found->second.ver != layer.ver ||
            found->second.consistent != layer.consistent || !SameStrategies(layer, found->second)) {
            return false;
        }
    }
    return true;
}

// The log's bytes so far.
std::string LogBytes(const lumenpyx::testing::MemoryPlatform& memory) {
    return memory.FileBytes(logPath).value_or(std::string());
}

// The statements the log gained since it held before bytes, each told by its prefix's "|~": the
// log's first statement brings the file's header lines with it.
std::size_t StatementsAdded(const lumenpyx::testing::MemoryPlatform& memory, std::size_t before) {
    const std::string added = LogBytes(memory).substr(before);
    std::size_t count = 0;
    for (std::size_t at = added.find("|~"); at != std::string::npos;
         at = added.find("|~", at + 2)) {
        ++count;
    }
    return count;
}

// The file's layers read straight from it and through its document agree, log lines included.
void CompareReadings(lumenpyx::testing::MemoryPlatform& memory, const char16_t* path) {
    const std::size_t straightBefore = LogBytes(memory).size();
    lumenpyx::LayerTable straight;
    const std::optional<bool> straightAnswer = lumenpyx::ReadLayerFile(path, straight);
    const std::size_t straightStatements = StatementsAdded(memory, straightBefore);

    const std::size_t treeBefore = LogBytes(memory).size();
    lumenpyx::LayerTable tree;
    std::optional<bool> treeAnswer;
    PnJson::Document document;
    if (document.LoadFile(path) != 0) {
        treeAnswer = lumenpyx::ReadLayers(document, tree);
    }
    if (straightAnswer != treeAnswer || !SameTables(straight, tree) ||
        straightStatements != StatementsAdded(memory, treeBefore)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(separator);

    lumenpyx::testing::MemoryPlatform memory;
    lumenpyx::platform::ScopedPlatform scope(memory);
    memory.SetExecutablePath(u"C:\\host\\host.exe");
    memory.AddDirectory(u"C:\\host\\log");
    memory.AddFile(configurationPath, std::string(input.substr(0, split)));
    if (split != std::string_view::npos) {
        memory.AddFile(recordPath, std::string(input.substr(split + separator.size())));
    }
    lumenpyx::DiagnosticLog::ResetForTesting();
    lumenpyx::logEnabled = 1;
    CompareReadings(memory, configurationPath);
    CompareReadings(memory, recordPath);

    lumenpyx::ExperimentManager manager;
    if (manager.Start(dataDirectory) != 1) {
        std::abort();
    }
    for (const auto& [id, layer] : manager.layers) {
        if (manager.QueryStrategy(id.c_str()) != lumenpyx::FirstHitStrategy(layer)) {
            std::abort();
        }
    }

    // The record written straight from the table is the one the tree would have written.
    if (memory.FileBytes(recordPath) != TreeRecordBytes(manager.layers)) {
        std::abort();
    }

    PnJson::Document record;
    lumenpyx::LayerTable reread;
    const bool loaded = record.LoadFile(recordPath) != 0;
    if (manager.layers.empty()) {
        if (loaded) {
            std::abort();
        }
    } else if (!loaded || !lumenpyx::ReadLayers(record, reread) ||
               !SameTables(manager.layers, reread)) {
        std::abort();
    }
    // The record as written is read straight in its own layout, as its document reads.
    CompareReadings(memory, recordPath);
    lumenpyx::DiagnosticLog::ResetForTesting();
    return 0;
}
