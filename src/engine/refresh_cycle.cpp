// The refresh cycle: read the record, merge the configuration into it, rewrite the record.
#include "diagnostics/diagnostic_log.h"
#include "engine/data_files.h"
#include "engine/document_schema.h"
#include "engine/experiment_manager.h"
#include "engine/record_bytes.h"
#include "json/files.h"
#include "json/value.h"
#include "locations/data_locations.h"
#include "platform/platform.h"

namespace lumenpyx {
namespace {

constexpr std::int32_t recordFile = 0;
constexpr std::int32_t configurationFile = 1;

void LogLine(std::u16string_view text) {
    if (logEnabled) {
        DiagnosticLog::Acquire().Append(text).EndLine();
    }
}

}  // namespace

std::int32_t ExperimentManager::Start(const char16_t* dataDirectory) {
    if (started.exchange(1) != 0) {
        return 1;
    }
    dataDir = dataDirectory != nullptr ? std::u16string(dataDirectory) : HostExeDirectory();
    EnsureTrailingSeparator(dataDir);
    Refresh();
    return 1;
}

void ExperimentManager::Refresh() {
    boost::mutex::scoped_lock scope(lock);
    LoadRecord();
    UpdateFromConfig();
    SaveRecord();
}

bool ExperimentManager::LoadRecord() {
    LogLine(u"begin load local abtest record");
    layers.clear();
    PnJson::Document document;
    if (!ReadDataFile(recordFile, document)) {
        return false;
    }
    return ReadLayers(document, layers);
}

bool ExperimentManager::ReadDataFile(std::int32_t index, PnJson::Document& document) {
    const std::u16string path = DataFilePath(*this, index);
    if (!platform::CurrentPlatform().QueryAttributes(path).has_value()) {
        LogLine(u"local abtest record file not found");
        return false;
    }
    if (document.LoadFile(path.c_str()) == 0) {
        // "prase" is the log text readers of the log match on: keep the misspelling.
        LogLine(u"local abtest record file prase failed");
        return false;
    }
    return true;
}

bool ExperimentManager::UpdateFromConfig() {
    LogLine(u"begin update local abtest record");
    PnJson::Document document;
    if (!ReadDataFile(configurationFile, document)) {
        return false;
    }
    LayerTable configuration;
    if (!ReadLayers(document, configuration)) {
        return false;
    }
    MergeConfiguration(configuration);
    return true;
}

bool ExperimentManager::SaveRecord() {
    // Straight from the table: the document WriteLayer would build, its UTF-16 text and the
    // UTF-8 copy of it are never held at once.
    const std::string bytes = RecordBytes(layers);
    const std::u16string path = DataFilePath(*this, recordFile);
    return PnJson::SaveFileBytes(path.c_str(), bytes) != 0;
}

}  // namespace lumenpyx
