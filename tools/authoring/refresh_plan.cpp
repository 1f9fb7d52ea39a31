/*
 * Works out what becomes of each layer by running the component's own merge on a copy of the
 * record whose hits were overwritten with a marker: a layer that still carries it was kept, one
 * without it was drawn anew, and one gone from the copy was dropped. The path overload reads the
 * files and passes them to the overload that does this. The finished plan is a sorted list that
 * RefreshPlanText lays out as header, table and notes.
 */
#include "refresh_plan.h"

#include <algorithm>

#include <boost/thread/mutex.hpp>

#include "dry_run.h"
#include "engine/experiment_manager.h"
#include "text_columns.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// A hit value the draw never sets: a recorded strategy that still carries it after the merge
// was kept, not replaced.
constexpr std::int32_t untouchedHit = -0x4B1D;

// Meant for a layer the merge has drawn anew. Reaching the last return means the ver is unchanged,
// which leaves a recorded consistent 0 as the cause; that value itself is not read here.
LayerPlan::Reason ReasonOf(const LayerTable& record, const LayerEntry& configured) {
    const auto recorded = record.find(configured.id);
    if (recorded == record.end()) {
        return LayerPlan::Reason::newLayer;
    }
    if (recorded->second.ver != configured.ver) {
        return LayerPlan::Reason::versionChanged;
    }
    return LayerPlan::Reason::recordedInconsistent;
}

// Recorded ver 3 and configured ver 4 give "ver 3 -> 4"; a layer without a reason gives an empty
// text.
std::string ReasonText(const LayerPlan& layer) {
    switch (layer.reason) {
        case LayerPlan::Reason::newLayer:
            return "new on this machine";
        case LayerPlan::Reason::versionChanged:
            return "ver " + std::to_string(layer.recordedVer) + " -> " +
                   std::to_string(layer.configuredVer);
        case LayerPlan::Reason::recordedInconsistent:
            return "recorded with consistent 0";
        case LayerPlan::Reason::none:
            break;
    }
    return "";
}

std::string DrawnText(const std::vector<StrategyEntry>& strategies) {
    const std::int32_t index = AnsweredIndex(strategies);
    if (index < 0) {
        return "none";
    }
    const StrategyEntry& strategy = strategies[index];
    return std::to_string(strategy.id) + (strategy.name.empty() ? "" : " " + Quoted(strategy.name));
}

// Pairs strategies and split.answered by position, so both must come from the same list. Shares of
// 30 and 50 for ids 1 and 2 with 20 left over read "1: 30%, 2: 50%, none: 20%".
std::string SplitText(const LayerPlan& layer) {
    std::string text;
    for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
        text += (text.empty() ? "" : ", ") + std::to_string(layer.strategies[index].id) + ": " +
                std::to_string(layer.split.answered[index]) + "%";
    }
    if (layer.split.nothingHit > 0) {
        text += ", none: " + std::to_string(layer.split.nothingHit) + "%";
    }
    return text;
}

// What of the configured layer a machine that keeps the recorded one does not get.
std::vector<std::string> UndeliveredEdits(const LayerEntry& recorded,
                                          const LayerEntry& configured) {
    std::vector<std::string> edits;
    const auto findId = [](const std::vector<StrategyEntry>& strategies, std::int32_t id) {
        return std::find_if(strategies.begin(), strategies.end(),
                            [id](const StrategyEntry& strategy) { return strategy.id == id; });
    };
    for (const StrategyEntry& strategy : configured.strategies) {
        const auto kept = findId(recorded.strategies, strategy.id);
        if (kept == recorded.strategies.end()) {
            edits.push_back("strategy " + std::to_string(strategy.id) + " added");
            continue;
        }
        if (kept->name != strategy.name) {
            edits.push_back("strategy " + std::to_string(strategy.id) + " renamed " +
                            Quoted(kept->name) + " -> " + Quoted(strategy.name));
        }
        if (kept->percentage != strategy.percentage) {
            edits.push_back("strategy " + std::to_string(strategy.id) + " percentage " +
                            std::to_string(kept->percentage) + " -> " +
                            std::to_string(strategy.percentage));
        }
    }
    for (const StrategyEntry& strategy : recorded.strategies) {
        if (findId(configured.strategies, strategy.id) == configured.strategies.end()) {
            edits.push_back("strategy " + std::to_string(strategy.id) + " removed");
        }
    }
    // Order matters because the draw lays the slices one after another. It is compared when
    // nothing else differs, since an added or removed strategy shifts the places by itself. The
    // size test keeps the index within both lists: with a repeated id, 1, 1, 2 against 1, 2 can
    // yield no edit and still differ in length.
    if (edits.empty() && recorded.strategies.size() == configured.strategies.size()) {
        for (std::size_t index = 0; index < recorded.strategies.size(); ++index) {
            if (recorded.strategies[index].id != configured.strategies[index].id) {
                edits.push_back("strategies reordered");
                break;
            }
        }
    }
    // Has to follow the order test, which wants an empty list: added earlier, a change of
    // consistent would hide a reordering.
    if (recorded.consistent != configured.consistent) {
        edits.push_back("consistent " + std::to_string(recorded.consistent) + " -> " +
                        std::to_string(configured.consistent));
    }
    return edits;
}

}  // namespace

RefreshPlan PlanRefresh(const std::u16string& recordPath, const std::u16string& configurationPath) {
    // Covers the reading of the files, which happens before the overload creates a DryRun of its
    // own. The overload leaves both paths empty, so they are filled in afterwards.
    const DryRun dryRun;
    RefreshPlan plan = PlanRefresh(ReadLayerFile(recordPath), ReadLayerFile(configurationPath));
    plan.recordPath = recordPath;
    plan.configurationPath = configurationPath;
    return plan;
}

RefreshPlan PlanRefresh(const LayerFile& record, const LayerFile& configuration) {
    const DryRun dryRun;
    RefreshPlan plan;
    plan.recordStatus = record.status;
    plan.configurationStatus = configuration.status;

    ExperimentManager manager;
    manager.layers = record.layers;
    // The marker goes on the copy alone; record keeps the real hits, which the plan needs later
    // for the layers that stay.
    for (auto& [id, layer] : manager.layers) {
        for (StrategyEntry& strategy : layer.strategies) {
            strategy.hit = untouchedHit;
        }
    }
    // Without a usable configuration the merge is skipped, every marker survives and all recorded
    // layers come out as kept. The merge runs with manager.lock held.
    if (configuration.status == LayerFile::Status::read) {
        const boost::mutex::scoped_lock scope(manager.lock);
        manager.MergeConfiguration(configuration.layers);
    }
    for (const auto& [id, recorded] : record.layers) {
        if (manager.layers.find(id) == manager.layers.end()) {
            LayerPlan layer;
            layer.id = id;
            layer.verdict = LayerPlan::Verdict::drop;
            layer.recordedVer = recorded.ver;
            layer.strategies = recorded.strategies;
            plan.layers.push_back(std::move(layer));
        }
    }
    for (const auto& [id, merged] : manager.layers) {
        LayerPlan layer;
        layer.id = id;
        layer.configuredVer = merged.ver;
        const auto recorded = record.layers.find(id);
        // One strategy is enough to look at, since the marker was put on all strategies of a
        // recorded layer. front() needs a layer with at least one strategy.
        const bool kept = merged.strategies.front().hit == untouchedHit;
        if (kept) {
            // Taken from the record and not from merged, whose hits are the marker here.
            layer.strategies = recorded->second.strategies;
            const auto configured = configuration.layers.find(id);
            if (configured != configuration.layers.end()) {
                layer.undeliveredEdits = UndeliveredEdits(recorded->second, configured->second);
            }
        } else {
            layer.verdict = LayerPlan::Verdict::redraw;
            layer.reason = ReasonOf(record.layers, merged);
            // A redrawn layer has to be in the configuration; at() would throw for an id it lacks.
            layer.strategies = configuration.layers.at(id).strategies;
        }
        if (recorded != record.layers.end()) {
            layer.recordedVer = recorded->second.ver;
        }
        layer.split = SplitOf(layer.strategies);
        plan.layers.push_back(std::move(layer));
    }
    // Dropped layers were appended first, so the list is not yet in id order: with a and c merged
    // and b dropped, b stands at the front.
    std::sort(plan.layers.begin(), plan.layers.end(),
              [](const LayerPlan& left, const LayerPlan& right) { return left.id < right.id; });
    return plan;
}

std::string RefreshPlanText(const RefreshPlan& plan) {
    std::string text = "record:        " + PathText(plan.recordPath) + " (" +
                       StatusWithReason(plan.recordPath, plan.recordStatus) + ")\n" +
                       "configuration: " + PathText(plan.configurationPath) + " (" +
                       StatusWithReason(plan.configurationPath, plan.configurationStatus) + ")\n";
    if (plan.configurationStatus != LayerFile::Status::read) {
        text += "The configuration is not used: every recorded layer is kept as it is.\n";
    }
    if (plan.layers.empty()) {
        return text + "\nNo layer: the record stays empty.\n";
    }
    std::vector<std::vector<std::string>> rows = {{"layer", "action", "why", "strategy"}};
    std::string notes;
    for (const LayerPlan& layer : plan.layers) {
        // Notes are gathered in the same pass as the rows but printed below the table, so a long
        // list of edits does not stretch a column.
        if (!layer.undeliveredEdits.empty()) {
            std::string edits;
            for (const std::string& edit : layer.undeliveredEdits) {
                edits += (edits.empty() ? "" : ", ") + edit;
            }
            notes += "  " + Utf8(layer.id) + ": edit not delivered: bump ver (" + edits +
                     "; this machine keeps the recorded layer under ver " +
                     std::to_string(layer.recordedVer) + ")\n";
        }
        switch (layer.verdict) {
            case LayerPlan::Verdict::keep:
                rows.push_back({Utf8(layer.id), "keep",
                                "same ver " + std::to_string(layer.recordedVer),
                                "stays " + DrawnText(layer.strategies)});
                break;
            case LayerPlan::Verdict::redraw:
                rows.push_back(
                    {Utf8(layer.id), "redraw", ReasonText(layer), "expect " + SplitText(layer)});
                break;
            case LayerPlan::Verdict::drop:
                rows.push_back({Utf8(layer.id), "drop", "no longer configured", ""});
                break;
        }
    }
    return text + "\n" + AlignedRows(rows) + (notes.empty() ? "" : "\n" + notes);
}

// The empty text after the switch is for a value outside the enum; without a default label a
// compiler can point out an enumerator that has no case.
const char* VerdictName(LayerPlan::Verdict verdict) {
    switch (verdict) {
        case LayerPlan::Verdict::keep:
            return "keep";
        case LayerPlan::Verdict::redraw:
            return "redraw";
        case LayerPlan::Verdict::drop:
            return "drop";
    }
    return "";
}

}  // namespace lumenpyx::authoring
