#include "record_edit.h"

#include <boost/thread/mutex.hpp>

#include "command_options.h"
#include "dry_run.h"
#include "engine/data_files.h"
#include "engine/experiment_manager.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// Passes the record's write and the creation of its folder through; refuses the rest as a dry
// run does.
class RecordWritingPlatform : public DryRunPlatform {
  public:
    using DryRunPlatform::DryRunPlatform;

    platform::ReplaceFileResult ReplaceFile(const std::u16string& path,
                                            std::string_view bytes) override {
        return PlatformWrapper::ReplaceFile(path, bytes);
    }
    bool CreateDirectory(const std::u16string& path) override {
        return PlatformWrapper::CreateDirectory(path);
    }
};

std::string LayerList(const LayerTable& layers) {
    std::string list;
    for (const auto& [id, layer] : layers) {
        list += (list.empty() ? "" : ", ") + Quoted(id);
    }
    return list.empty() ? "none" : list;
}

std::string StrategyList(const LayerEntry& layer) {
    std::string list;
    for (const StrategyEntry& strategy : layer.strategies) {
        list += (list.empty() ? "" : ", ") + std::to_string(strategy.id);
        if (!strategy.name.empty()) {
            list += " " + Quoted(strategy.name);
        }
    }
    return list;
}

}  // namespace

std::optional<std::string> ForceStrategy(LayerTable& record, const LayerTable& configuration,
                                         const std::u16string& layerId,
                                         const std::string& strategy) {
    const auto configured = configuration.find(layerId);
    if (configured == configuration.end()) {
        return "the configuration has no layer " + Quoted(layerId) +
               "; its layers: " + LayerList(configuration);
    }
    LayerEntry forced = configured->second;
    if (forced.consistent == 0) {
        return "layer " + Quoted(layerId) +
               " is configured with consistent 0: every start draws it again, so it cannot be "
               "forced";
    }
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
    if (chosen == forced.strategies.size()) {
        return "layer " + Quoted(layerId) + " has no strategy with the id or name \"" + strategy +
               "\"; its strategies: " + StrategyList(forced);
    }
    forced.consistent = 1;
    for (std::size_t index = 0; index < forced.strategies.size(); ++index) {
        forced.strategies[index].hit = index == chosen ? 1 : 0;
    }
    record[layerId] = std::move(forced);
    return std::nullopt;
}

std::optional<std::string> ResetLayers(LayerTable& record, const std::vector<std::u16string>& ids) {
    for (const std::u16string& id : ids) {
        if (record.find(id) == record.end()) {
            return "the record has no layer " + Quoted(id) + "; its layers: " + LayerList(record);
        }
    }
    if (ids.empty()) {
        record.clear();
    }
    for (const std::u16string& id : ids) {
        record.erase(id);
    }
    return std::nullopt;
}

bool WriteRecord(const std::u16string& dataDirectory, const LayerTable& layers,
                 platform::Platform& writeTo) {
    const DryRun quiet;
    RecordWritingPlatform recordWriting(writeTo);
    const platform::ScopedPlatform scope(recordWriting);
    ExperimentManager manager;
    manager.dataDir = dataDirectory;
    manager.layers = layers;
    const boost::mutex::scoped_lock lock(manager.lock);
    if (manager.SaveRecord()) {
        return true;
    }
    // A record without layers is the component's empty file, which SaveRecord reports as not
    // saved although it replaced the file.
    const auto written = platform::CurrentPlatform().FindFile(DataFilePath(manager, 0));
    return layers.empty() && written.has_value() && !written->directory && written->size == 0;
}

}  // namespace lumenpyx::authoring
