// The refresh cycle: read the record, merge the configuration into it, rewrite the record.
#include <new>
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

std::u16string_view StepName(platform::ReplaceStep step) {
    switch (step) {
        case platform::ReplaceStep::temporaryFile:
            return u"temporary file";
        case platform::ReplaceStep::write:
            return u"write";
        case platform::ReplaceStep::flush:
            return u"flush";
        case platform::ReplaceStep::replace:
        case platform::ReplaceStep::none:
            break;
    }
    return u"replace";
}

// The record on disk is whole either way; the line tells an operator why the draws did not stay.
void LogSaveFailure(const platform::ReplaceFileResult& replaced) {
    if (logEnabled) {
        DiagnosticLog::Acquire()
            .Append(u"save local abtest record failed : ")
            .Append(StepName(replaced.failedStep))
            .Append(u" error ")
            .Append(static_cast<std::int32_t>(replaced.systemError))
            .EndLine();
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
    try {
        Refresh();
    } catch (const std::bad_alloc&) {
        // The cycle ends here and saves nothing: the record on disk stays as it was.
        LogLine(u"refresh local abtest record out of memory");
        throw;
    }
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
// for them, and they still say and log what they always did, in the same order. A failed save's
// line comes last, where the save's own look-up of the record's path has always ended the cycle.
// The folder's flush, which makes the new record's name durable, follows the release too: the
// record is whole on disk either way, and the next process reads it at once.
void ExperimentManager::Refresh() {
    boost::mutex::scoped_lock scope(lock);
    const platform::ReplaceFileResult written = TakeTurnWithRecord();
    if (written) {
        platform::CurrentPlatform().FlushFolder(RecordFilePath(dataDir));
    }
    ReportRecord();
    if (!written) {
        LogSaveFailure(written);
    }
}

platform::ReplaceFileResult ExperimentManager::TakeTurnWithRecord() {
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
    return WriteRecord(platform::RenameDurability::leftToCaller);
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
    LayerFileReading reading;
    const std::optional<bool> read = ReadLayerFile(path.c_str(), table, reading);
    if (!read.has_value()) {
        if (reading.tooLarge) {
            LogLine(u"local abtest record file too large");
        }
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
    const platform::ReplaceFileResult written =
        WriteRecord(platform::RenameDurability::flushFolder);
    ReportRecord();
    if (!written) {
        LogSaveFailure(written);
    }
    // An empty table leaves an empty record and answers false, as a document without a root
    // does when it is saved.
    return written && !layers.empty();
}

platform::ReplaceFileResult ExperimentManager::WriteRecord(platform::RenameDurability durability) {
    // Straight from the table, piece by piece into the temporary file: neither the document
    // WriteLayer would build, nor its text, nor the whole record's bytes are ever held.
    return PnJson::SaveFileFrom(RecordFilePath(dataDir).c_str(), RecordByteSource(layers),
                                durability);
}

void ExperimentManager::ReportRecord() {
    ReportRecordedStrategies(layers);
    LogDataFilePath(RecordFilePath(dataDir));
}

}  // namespace lumenpyx
