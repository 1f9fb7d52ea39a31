// pyx plan: what the next refresh would do to a machine's record, found by running the
// component's merge on a copy of the record. Nothing is written and nothing is reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw_outcomes.h"
#include "engine/layer_entry.h"
#include "layer_file.h"

namespace lumenpyx::authoring {

struct LayerPlan {
    enum class Verdict { keep, redraw, drop };
    enum class Reason { none, newLayer, versionChanged, recordedInconsistent };

    std::u16string id;
    Verdict verdict = Verdict::keep;
    Reason reason = Reason::none;  // why a layer is redrawn
    std::int32_t recordedVer = 0;
    std::int32_t configuredVer = 0;
    // The strategies the layer will have: the record's when kept, the configuration's when
    // redrawn, with the split the draw gives them.
    std::vector<StrategyEntry> strategies;
    ExpectedSplit split;
    // For a kept layer: how the configuration differs from what the record keeps under the same
    // ver (strategies added or removed, a name or percentage changed, consistent changed); none of
    // it reaches a machine that already has the layer until ver is raised.
    std::vector<std::string> undeliveredEdits;
};

struct RefreshPlan {
    std::u16string recordPath;
    std::u16string configurationPath;
    LayerFile::Status recordStatus = LayerFile::Status::missing;
    LayerFile::Status configurationStatus = LayerFile::Status::missing;
    // When the configuration is not used, every recorded layer is kept as it is.
    std::vector<LayerPlan> layers;  // in ascending id order
};

RefreshPlan PlanRefresh(const std::u16string& recordPath, const std::u16string& configurationPath);
// The same for files already read; the plan's paths stay empty.
RefreshPlan PlanRefresh(const LayerFile& record, const LayerFile& configuration);

std::string RefreshPlanText(const RefreshPlan& plan);

// The verdict's word in pyx's output and in the assertions of configuration tests: "keep",
// "redraw" or "drop".
const char* VerdictName(LayerPlan::Verdict verdict);

}  // namespace lumenpyx::authoring
