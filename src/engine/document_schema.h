// The layout shared by the configuration and the record: an array of layer objects, each with
// a non-empty array of strategy objects.
#pragma once

#include <vector>

#include "engine/layer_entry.h"

namespace PnJson {
class Document;
class Handle;
}  // namespace PnJson

namespace lumenpyx {

// Reads every layer of the document into the table (which is not cleared first); a malformed
// layer is skipped with a log line. True when the table is non-empty afterwards.
bool ReadLayers(PnJson::Document& document, LayerTable& table);
// Appends one entry per element of a layer's "strategies"; true when the vector is non-empty.
bool ReadStrategies(PnJson::Handle strategies, std::vector<StrategyEntry>& entries);
// Writes the layer into an element of the record's root array and reports each strategy.
void WriteLayer(const LayerEntry& layer, PnJson::Handle element);
void WriteStrategy(const StrategyEntry& strategy, PnJson::Handle element);
// What follows the writing of each strategy of a saved layer: the strategy's report, then its
// log line.
void ReportWrittenStrategy(const LayerEntry& layer, const StrategyEntry& strategy);

}  // namespace lumenpyx
