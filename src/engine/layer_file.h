// Reads a data file's layers straight into a table. A text whose root is an array is read item
// by item, without the document tree, since only a few values of each layer are kept; any other
// text goes through the tree. Either way the table, the answer and the log lines are those of
// ReadLayers on the document Document::LoadFile makes of the file.
#pragma once

#include <optional>

#include "engine/layer_entry.h"

namespace lumenpyx {

// Empty when the file cannot be read or its text does not parse, and the table is left empty;
// else whether the table holds a layer. REQUIRES: the table is empty.
std::optional<bool> ReadLayerFile(const char16_t* path, LayerTable& table);

}  // namespace lumenpyx
