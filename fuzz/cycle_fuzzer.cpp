// One whole refresh cycle on arbitrary files: the input is the configuration's bytes, the
// separator, then the record's bytes (no separator: configuration only). A fresh manager runs
// the cycle on an in-memory data directory. Afterwards every answer comes from the table, the
// record written straight from the table holds the bytes the document tree writes for it, and
// it reads back as exactly that table, so the next process keeps every draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic_log.h"
#include "engine/document_schema.h"
#include "engine/experiment_manager.h"
#include "json/files.h"
#include "json/value.h"
#include "support/memory_platform.h"

namespace {

constexpr std::string_view separator = "#record#";
constexpr char16_t dataDirectory[] = u"C:\\data\\";
constexpr char16_t configurationPath[] = u"C:\\data\\data\\pyxconfig.json";
constexpr char16_t recordPath[] = u"C:\\data\\data\\pyxrecord.json";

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
    lumenpyx::DiagnosticLog::ResetForTesting();
    return 0;
}
