#include "data_directory.h"

#include "dry_run.h"
#include "engine/data_files.h"
#include "engine/experiment_manager.h"
#include "locations/data_locations.h"
#include "platform/platform.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {

std::optional<std::string> DataDirectoryProblem(const std::u16string& directory) {
    const auto attributes = platform::CurrentPlatform().QueryAttributes(directory);
    if (!attributes.has_value()) {
        return "the data directory " + PathText(directory) + " does not exist";
    }
    if (!attributes->directory) {
        return PathText(directory) + " is not a directory";
    }
    return std::nullopt;
}

DataFiles DataFilesOf(const std::optional<std::u16string>& dataDirectory) {
    const DryRun dryRun;
    ExperimentManager manager;
    // A folder unknown to the component (a cut path) is shown as an unreadable path is.
    manager.dataDir =
        dataDirectory.has_value() ? *dataDirectory : HostExeDirectory().value_or(std::u16string());
    EnsureTrailingSeparator(manager.dataDir);
    DataFiles files;
    files.directory = manager.dataDir;
    files.record = DataFilePath(manager, 0);
    files.defaultConfiguration = manager.dataDir + u"data\\pyxconfig.json";
    files.configuration = DataFilePath(manager, 1);
    return files;
}

}  // namespace lumenpyx::authoring
