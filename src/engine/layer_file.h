// Reads a data file's layers straight into a table. A text whose root is an array is read item
// by item, without the document tree, since only a few values of each layer are kept; any other
// text goes through the tree. Either way the table, the answer and the log lines are those of
// ReadLayers on the document Document::LoadFile makes of the file.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/layer_entry.h"

namespace lumenpyx {

// Empty when the file cannot be read or its text does not parse, and the table is left empty;
// else whether the table holds a layer. REQUIRES: the table is empty.
std::optional<bool> ReadLayerFile(const char16_t* path, LayerTable& table);

// How the elements of a root array were read: in the layout a record is written in, or by the
// general reading once that layout did not match. Tests and measurements read it. And whether
// the file was too large to read (FileText::Read), which the cycle logs.
struct LayerFileReading {
    std::size_t elementsAsWritten = 0;
    std::size_t elementsInGeneral = 0;
    bool tooLarge = false;
};
std::optional<bool> ReadLayerFile(const char16_t* path, LayerTable& table,
                                  LayerFileReading& reading);

}  // namespace lumenpyx
