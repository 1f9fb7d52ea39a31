// A configuration or record file read into a layer table as the refresh cycle reads it.
#pragma once

#include <string>

#include "engine/layer_entry.h"

namespace lumenpyx::authoring {

struct LayerFile {
    enum class Status {
        missing,   // nothing exists at the path
        unparsed,  // the file cannot be read, or its text does not parse
        noLayer,   // parsed, but no layer is valid: the cycle does not use the file
        read,
    };
    Status status = Status::missing;
    LayerTable layers;
};

// The existence test, the load and the reader of the component, in the cycle's order.
LayerFile ReadLayerFile(const std::u16string& path);

// "not found", "does not parse", ... for messages.
const char* StatusText(LayerFile::Status status);

// StatusText, where the file could not be read with the system's reason for it: "cannot be read:
// Permission denied", or "does not parse (pyx lint tells why)".
std::string StatusWithReason(const std::u16string& path, LayerFile::Status status);

}  // namespace lumenpyx::authoring
