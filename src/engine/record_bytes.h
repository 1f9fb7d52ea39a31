// The record file's bytes written straight from the layer table: the bytes Document::SaveFile
// writes for the document that WriteLayer builds from the table, without that document or its
// UTF-16 text, so a save holds the table and the bytes alone.
#pragma once

#include <string>

#include "engine/layer_entry.h"

namespace lumenpyx {

// The mark and the record's UTF-8 text, in table order, in the writer's layout. Each strategy
// is reported and logged on the way, in the order WriteLayer reports and logs them. Empty for
// an empty table, as the text of a document without a root is.
std::string RecordBytes(const LayerTable& layers);

}  // namespace lumenpyx
