/*
 * Loads a layer file with the engine's own loader and reader, sorts the outcome into a status and
 * puts that status into words.
 */
#include "layer_file.h"

#include "engine/document_schema.h"
#include "json/value.h"
#include "platform/platform.h"
#include "platform/system_error.h"

namespace lumenpyx::authoring {

LayerFile ReadLayerFile(const std::u16string& path) {
    LayerFile file;
    // Tested first, so that an absent file keeps the default status missing and is not counted as
    // unparsed.
    if (!platform::CurrentPlatform().QueryAttributes(path).has_value()) {
        return file;
    }
    PnJson::Document document;
    if (document.LoadFile(path.c_str()) == 0) {
        file.status = LayerFile::Status::unparsed;
        return file;
    }
    file.status =
        ReadLayers(document, file.layers) ? LayerFile::Status::read : LayerFile::Status::noLayer;
    return file;
}

const char* StatusText(LayerFile::Status status) {
    switch (status) {
        case LayerFile::Status::missing:
            return "not found";
        case LayerFile::Status::unparsed:
            return "unreadable or does not parse";
        case LayerFile::Status::noLayer:
            return "holds no valid layer";
        case LayerFile::Status::read:
            return "read";
    }
    return "";
}

std::string StatusWithReason(const std::u16string& path, LayerFile::Status status) {
    // Only this status has two causes to tell apart; the others are worded by StatusText alone.
    if (status != LayerFile::Status::unparsed) {
        return StatusText(status);
    }
    // The path is probed anew here, so the answer tells of the file as it is now, not as it was at
    // the load.
    if (const auto problem = platform::ReadingProblem(path)) {
        return "cannot be read: " + *problem;
    }
    return "does not parse (pyx lint tells why)";
}

}  // namespace lumenpyx::authoring
