// The refresh cycle: read the record, merge the configuration into it, rewrite the record.
#include <optional>
#include <utility>

#include "diagnostics/diagnostic_log.h"
#include "engine/data_files.h"
#include "engine/experiment_manager.h"
#include "engine/layer_file.h"
#include "engine/record_bytes.h"
#include "engine/record_lock.h"
#include "json/files.h"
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
    if (dataDirectory != nullptr) {
        dataDir = dataDirectory;
    } else if (std::optional<std::u16string> hostDirectory = HostExeDirectory()) {
        dataDir = std::move(*hostDirectory);
    } else {
        // Without the host's folder there is no data directory: no file is read or written
        // anywhere else in its place, and the table stays empty, as after a cycle without
        // files. The log lies in that folder too, so it has no file to say so.
        return 1;
    }
    EnsureTrailingSeparator(dataDir);
    Refresh();
    // This was the process's only cycle: the table is final. A cycle that threw publishes
    // nothing, and queries go on taking the lock.
    layersPublished.store(true, std::memory_order_release);
    return 1;
}

// The cycle holds a lock file beside the record, so that the processes of the machine that
// share the record take turns and each reads what the one before it saved: processes started
// together then keep the first one's draws. Where the lock cannot be had (no data folder yet,
// no access) the cycle runs alone without a word, as before; only a wait that ran out is logged.
// Temporary files that killed saves left are removed under the lock alone, so that a process
// which stopped waiting never touches the files of the one it stopped waiting for. The reports
// read the saved table alone, so they follow the lock's release: the next process need not wait
// for them, and they still say and log what they always did, in the same order.
void ExperimentManager::Refresh() {
    boost::mutex::scoped_lock scope(lock);
    TakeTurnWithRecord();
    ReportRecord();
}

void ExperimentManager::TakeTurnWithRecord() {
    const std::u16string recordPath = RecordFilePath(dataDir);
    const platform::FileLockAnswer recordLock = platform::CurrentPlatform().LockFile(
        RecordLockPath(recordPath), recordLockWaitMilliseconds);
    if (recordLock.status == platform::FileLockStatus::timedOut) {
        LogLine(u"wait for abtest record lock timed out");
    }
    LoadRecord();
    UpdateFromConfig();
    if (recordLock.status == platform::FileLockStatus::held) {
        platform::CurrentPlatform().RemoveStaleTemporaryFiles(recordPath);
    }
    WriteRecord();
}

bool ExperimentManager::LoadRecord() {
    LogLine(u"begin load local abtest record");
    layers.clear();
    return ReadDataFile(recordFile, layers);
}

bool ExperimentManager::ReadDataFile(std::int32_t index, LayerTable& table) {
    const std::u16string path = DataFilePath(*this, index);
    if (!platform::CurrentPlatform().QueryAttributes(path).has_value()) {
        LogLine(u"local abtest record file not found");
        return false;
    }
    const std::optional<bool> read = ReadLayerFile(path.c_str(), table);
    if (!read.has_value()) {
        // "prase" is the log text readers of the log match on: keep the misspelling.
        LogLine(u"local abtest record file prase failed");
        return false;
    }
    return *read;
}

bool ExperimentManager::UpdateFromConfig() {
    LogLine(u"begin update local abtest record");
    LayerTable configuration;
    if (!ReadDataFile(configurationFile, configuration)) {
        return false;
    }
    MergeConfiguration(configuration);
    return true;
}

bool ExperimentManager::SaveRecord() {
    const bool saved = WriteRecord();
    ReportRecord();
    return saved;
}

bool ExperimentManager::WriteRecord() {
    // Straight from the table: the document WriteLayer would build, its UTF-16 text and the
    // UTF-8 copy of it are never held at once.
    const std::string bytes = UnreportedRecordBytes(layers);
    return PnJson::SaveFileBytes(RecordFilePath(dataDir).c_str(), bytes) != 0;
}

void ExperimentManager::ReportRecord() {
    ReportRecordedStrategies(layers);
    LogDataFilePath(RecordFilePath(dataDir));
}

}  // namespace lumenpyx
