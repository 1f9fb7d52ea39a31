// The manager's data files: the record (index 0) and the configuration (index 1) in its data
// directory.
#pragma once

#include <cstdint>
#include <string>

#include "engine/experiment_manager.h"
#include "locations/data_locations.h"

namespace lumenpyx {

inline std::u16string DataFilePath(const ExperimentManager& manager, std::int32_t index) {
    return DataFilePath(std::u16string_view(manager.dataDir), index);
}

}  // namespace lumenpyx
