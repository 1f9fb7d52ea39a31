// pyx diff: what a change of the configuration does to the machines that run the old one. Each
// such machine's record holds the old configuration's layers, so its next start is the merge of
// the new configuration into that record: the refresh plan of the old file as the record.
#pragma once

#include <cstddef>
#include <string>

#include "json_output.h"
#include "refresh_plan.h"

namespace lumenpyx::authoring {

// The plan's record is the old configuration, its configuration the new one.
// REQUIRES: no other thread uses the platform.
RefreshPlan DiffConfigurations(const std::u16string& oldPath, const std::u16string& newPath);

// Layers kept under the same ver although the new configuration edits them: the machines do not
// get the edit until ver is raised.
std::size_t UndeliveredLayerCount(const RefreshPlan& diff);

// A finding stops a review: an edit that is not delivered, or a new configuration the component
// does not use at all.
bool DiffHasFindings(const RefreshPlan& diff);

// Per layer what the machines do on their next start, then the edits that are not delivered.
std::string ConfigurationDiffText(const RefreshPlan& diff);

// {"command": "diff", "old": {...}, "new": {...}, "layers": [...], "undelivered", "exitCode"}.
JsonValue ConfigurationDiffJson(const RefreshPlan& diff, int exitCode);

}  // namespace lumenpyx::authoring
