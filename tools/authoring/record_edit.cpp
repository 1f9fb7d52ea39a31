/*
 * Edits a record held in memory as a LayerTable and moves it between that table and the disk.
 * ReadRecordForEdit fills the table, ForceStrategy or ResetLayers changes it, and WriteRecord
 * passes it to ExperimentManager's SaveRecord under a platform that narrows what may be written.
 * The reading and editing functions return nothing on success and otherwise the message for the
 * user. Both edits make all their checks before touching the record, so a refused edit leaves the
 * table as it was.
 */
#include "record_edit.h"

#include <boost/thread/mutex.hpp>

#include "command_options.h"
#include "dry_run.h"
#include "engine/data_files.h"
#include "engine/experiment_manager.h"
#include "key_suggestion.h"
#include "layer_file.h"
#include "lint.h"
#include "platform/system_error.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// Passes the record's write and the creation of its folder through; refuses the rest as a dry
// run does.
class RecordWritingPlatform : public DryRunPlatform {
  public:
    using DryRunPlatform::DryRunPlatform;

    // Naming PlatformWrapper in the call goes past the refusal in DryRunPlatform; calling the
    // direct base instead would leave the record unwritten.
    platform::ReplaceFileResult ReplaceFile(const std::u16string& path,
                                            std::string_view bytes) override {
        return PlatformWrapper::ReplaceFile(path, bytes);
    }
    bool CreateDirectory(const std::u16string& path) override {
        return PlatformWrapper::CreateDirectory(path);
    }
};

// ' (did you mean "L"?)' when a layer of the table is near the id.
std::string LayerSuggestion(const std::u16string& id, const LayerTable& layers) {
    // The views point into the table's own keys, so they hold only while the table is unchanged.
    std::vector<std::u16string_view> known;
    for (const auto& entry : layers) {
        known.push_back(entry.first);
    }
    const auto meant = SuggestedKey(id, known);
    return meant.has_value() ? " (did you mean " + Quoted(*meant) + "?)" : "";
}

// The quoted ids in the table's order, or "none", so that a message ending in this list is never
// left with nothing after its colon.
std::string LayerList(const LayerTable& layers) {
    std::string list;
    for (const auto& [id, layer] : layers) {
        list += (list.empty() ? "" : ", ") + Quoted(id);
    }
    return list.empty() ? "none" : list;
}

// "7" or "7 \"big\"".
std::string StrategyName(const StrategyEntry& strategy) {
    return std::to_string(strategy.id) + (strategy.name.empty() ? "" : " " + Quoted(strategy.name));
}

std::string StrategyList(const LayerEntry& layer) {
    std::string list;
    for (const StrategyEntry& strategy : layer.strategies) {
        list += (list.empty() ? "" : ", ") + StrategyName(strategy);
    }
    return list;
}

}  // namespace

// Puts a copy of the configured layer into the record, marked so that only the chosen strategy is
// hit. An entry the record already had for the layer is replaced whole, not merged.
std::optional<std::string> ForceStrategy(LayerTable& record, const LayerTable& configuration,
                                         const std::u16string& layerId,
                                         const std::string& strategy) {
    const auto configured = configuration.find(layerId);
    if (configured == configuration.end()) {
        return "the configuration has no layer " + Quoted(layerId) +
               LayerSuggestion(layerId, configuration) +
               "; its layers: " + LayerList(configuration);
    }
    LayerEntry forced = configured->second;
    if (forced.consistent == 0) {
        return "layer " + Quoted(layerId) +
               " is configured with consistent 0: every start draws it again, so it cannot be "
               "forced";
    }
    // Ids go before names. With strategies 1 "7" and 7 "big", the text "7" chooses the second by
    // its id, and the loop over names then never runs. While chosen equals the number of
    // strategies, nothing has matched yet; each loop stops at its first match.
    const std::optional<std::int64_t> id = IntegerOption(strategy, INT32_MIN);
    std::size_t chosen = forced.strategies.size();
    for (std::size_t index = 0;
         index < forced.strategies.size() && chosen == forced.strategies.size(); ++index) {
        if (id.has_value() && forced.strategies[index].id == *id) {
            chosen = index;
        }
    }
    for (std::size_t index = 0;
         index < forced.strategies.size() && chosen == forced.strategies.size(); ++index) {
        if (Utf8(forced.strategies[index].name) == strategy) {
            chosen = index;
        }
    }
    // Also reached for a layer without strategies, where both loops end at once.
    if (chosen == forced.strategies.size()) {
        return "layer " + Quoted(layerId) + " has no strategy with the id or name \"" + strategy +
               "\"; its strategies: " + StrategyList(forced);
    }
    // The host is answered the id, so of two strategies with one id it could not be told which
    // one was forced.
    for (std::size_t index = 0; index < forced.strategies.size(); ++index) {
        if (index != chosen && forced.strategies[index].id == forced.strategies[chosen].id) {
            // Puts the pair in the layer's order for the message: a strategy chosen by name at
            // index 2 that shares its id with index 0 gives first 0 and second 2.
            const auto [first, second] = std::minmax(index, chosen);
            return "layer " + Quoted(layerId) + " holds strategy id " +
                   std::to_string(forced.strategies[chosen].id) + " twice (" +
                   StrategyName(forced.strategies[first]) + " and " +
                   StrategyName(forced.strategies[second]) +
                   "): the host cannot tell them apart, so neither can be forced; give them "
                   "ids of their own";
        }
    }
    forced.consistent = 1;
    for (std::size_t index = 0; index < forced.strategies.size(); ++index) {
        // Written for every strategy, so a hit carried over from the configuration cannot remain
        // beside the chosen one.
        forced.strategies[index].hit = index == chosen ? 1 : 0;
    }
    record[layerId] = std::move(forced);
    return std::nullopt;
}

// Removes the named layers from the record, or all layers when no ids are given. One unknown id
// refuses the whole request.
std::optional<std::string> ResetLayers(LayerTable& record, const std::vector<std::u16string>& ids) {
    for (const std::u16string& id : ids) {
        if (record.find(id) == record.end()) {
            return "the record has no layer " + Quoted(id) + LayerSuggestion(id, record) +
                   "; its layers: " + LayerList(record);
        }
    }
    if (ids.empty()) {
        record.clear();
    }
    for (const std::u16string& id : ids) {
        // An id given twice does no harm: the second erase finds nothing.
        record.erase(id);
    }
    return std::nullopt;
}

// Returns true once the record on disk matches the layers. The failure is filled in only when the
// result is false, and may be null.
bool WriteRecord(const std::u16string& dataDirectory, const LayerTable& layers,
                 platform::Platform& writeTo, WriteFailure* failure) {
    const DryRun quiet;
    RecordWritingPlatform recordWriting(writeTo);
    // Declared after recordWriting so that it is destroyed first, while the platform it refers to
    // still exists.
    const platform::ScopedPlatform scope(recordWriting);
    ExperimentManager manager;
    manager.dataDir = dataDirectory;
    manager.layers = layers;
    const boost::mutex::scoped_lock lock(manager.lock);
    // Without this, an error left by an earlier call could be reported as the reason for a failed
    // save.
    platform::ClearLastError();
    if (manager.SaveRecord()) {
        return true;
    }
    // Taken before anything else is asked of the system.
    WriteFailure failed{platform::LastErrorText(), platform::LastErrorIsAccessDenied()};
    // A record without layers is the component's empty file, which SaveRecord reports as not
    // saved although it replaced the file.
    const auto written = platform::CurrentPlatform().FindFile(DataFilePath(manager, 0));
    // Only an empty table and a file of zero bytes count as success here; if the old record still
    // has its bytes, the failure stands.
    if (layers.empty() && written.has_value() && !written->directory && written->size == 0) {
        return true;
    }
    if (failure != nullptr) {
        *failure = std::move(failed);
    }
    return false;
}

// Fills the table from the record at the path. A record that does not exist yet is no error: the
// table is left empty, ready for a first edit.
std::optional<std::string> ReadRecordForEdit(const std::u16string& path, LayerTable& layers) {
    layers.clear();
    if (const auto reason = UnreadableReason(path)) {
        // Tells apart the two cases UnreadableReason covers: something that is there but is no
        // file, such as a directory, is an error, while nothing at the path is an empty record.
        if (platform::CurrentPlatform().QueryAttributes(path).has_value()) {
            return "the record " + PathText(path) + " cannot be read: " + *reason;
        }
        return std::nullopt;
    }
    // The bytes are not used afterwards. This read serves to give each kind of failure its own
    // message before ReadLayerFile goes to the path itself.
    std::string bytes;
    switch (platform::CurrentPlatform().ReadWholeFile(path, largestReadableFile, bytes)) {
        case platform::ReadFileStatus::ok:
            break;
        case platform::ReadFileStatus::tooLarge:
            return "the record " + PathText(path) + " is larger than the component reads (4 GiB)";
        case platform::ReadFileStatus::readFailed:
            return "reading the record " + PathText(path) + " failed";
        case platform::ReadFileStatus::cannotOpen:
            return "the record " + PathText(path) + " cannot be read: " +
                   platform::ReadingProblem(path).value_or(
                       "another program holds it open for writing") +
                   " (another user's record: run pyx as the user the host runs as)";
    }
    LayerFile record = ReadLayerFile(path);
    // With any other status the table stays empty, as cleared at the start, and the call still
    // succeeds.
    if (record.status == LayerFile::Status::read) {
        layers = std::move(record.layers);
    }
    return std::nullopt;
}

}  // namespace lumenpyx::authoring
