// The documents of --format json: what pyx plan, show and simulate print as text, with stable
// field names (docs/configuration.md lists them).
#pragma once

#include "config_choice.h"
#include "json_output.h"
#include "layer_file.h"
#include "refresh_plan.h"
#include "simulation.h"

namespace lumenpyx::authoring {

JsonValue RefreshPlanJson(const RefreshPlan& plan);
JsonValue ShowJson(const std::u16string& recordPath, const LayerFile& record,
                   const ConfigChoice& choice);
JsonValue SimulationJson(const Simulation& simulation);

// {"path", "status"} of a file the command read.
JsonValue FileJson(const std::u16string& path, LayerFile::Status status);

// Why a layer is kept, redrawn or dropped: "same-ver", "new", "ver-changed",
// "recorded-inconsistent" or "no-longer-configured".
const char* PlanReasonName(const LayerPlan& layer);

// "missing", "unparsed", "no-layer" or "read".
const char* StatusName(LayerFile::Status status);

}  // namespace lumenpyx::authoring
