// The record file's bytes written straight from the layer table: the bytes Document::SaveFile
// writes for the document that WriteLayer builds from the table, without that document or its
// UTF-16 text, so a save holds the table and the bytes alone.
#pragma once

#include <string>

#include "engine/layer_entry.h"

namespace lumenpyx {

// The mark and the record's UTF-8 text, in table order, in the writer's layout. Empty for an
// empty table, as the text of a document without a root is. Reports nothing.
std::string UnreportedRecordBytes(const LayerTable& layers);

// Reports and logs each strategy of the table, in the order WriteLayer reports and logs them
// while the tree is built: table order, each layer's strategies in turn.
void ReportRecordedStrategies(const LayerTable& layers);

// UnreportedRecordBytes, with each strategy reported and logged as ReportRecordedStrategies
// does: what saving the document WriteLayer builds says and writes.
std::string RecordBytes(const LayerTable& layers);

}  // namespace lumenpyx
