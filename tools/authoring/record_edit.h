// pyx force and pyx reset: QA's edits of a machine's record, written through the component's
// own writer and atomic replace, so that the next start of the host keeps what they set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/layer_entry.h"
#include "platform/platform.h"

namespace lumenpyx::authoring {

// Sets the layer in the record as the next start keeps it: the configured layer's ver and
// strategies, consistent 1, and the hit on the strategy named by its id or its name. Answers
// why it cannot (the configuration has no such layer or strategy, naming what it has and the
// layer most likely meant; the layer is configured with consistent 0, so every start draws it
// again; the strategy's id is held by another strategy of the layer too, naming both), leaving
// the record as it was.
std::optional<std::string> ForceStrategy(LayerTable& record, const LayerTable& configuration,
                                         const std::u16string& layerId,
                                         const std::string& strategy);

// Removes the layers from the record (every layer when none is named), so that the next start
// draws them afresh. Answers why it cannot (a named layer is not in the record, naming what it
// has and the layer most likely meant), leaving the record as it was.
std::optional<std::string> ResetLayers(LayerTable& record, const std::vector<std::u16string>& ids);

// The record at the path as an edit starts from it: no layers when there is none, or when the
// next start would not use it (it does not parse, holds no valid layer). Answers why, when the
// record is there but its bytes cannot be read: an edit would then replace what it never saw.
std::optional<std::string> ReadRecordForEdit(const std::u16string& path, LayerTable& layers);

// Why a write of the record failed, as the system said it right after the failure.
struct WriteFailure {
    std::optional<std::string> reason;  // the system's words, when it gave any
    bool accessDenied = false;          // most likely another user's file or folder
};

// Writes the layers as the record of the data directory with the component's SaveRecord, on a
// platform that passes only file and directory writes to writeTo: no log, no registry key, no
// reporter. True when the record was replaced; on false, failure (when given) says why.
bool WriteRecord(const std::u16string& dataDirectory, const LayerTable& layers,
                 platform::Platform& writeTo, WriteFailure* failure = nullptr);

}  // namespace lumenpyx::authoring
