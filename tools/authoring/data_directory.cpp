/*
 * Judges a directory named on a command line and forms the paths of the data files the engine
 * would use for it. The two checks only query attributes and answer a text or nothing. DataFilesOf
 * does not call them, so a caller that wants a mistyped path reported runs them itself.
 */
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

std::optional<std::string> DataFolderHint(const std::u16string& directory) {
    std::u16string folder = directory;
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) {
        folder.pop_back();
    }
    const std::size_t separator = folder.find_last_of(u"\\/");
    const std::u16string name =
        folder.substr(separator == std::u16string::npos ? 0 : separator + 1);
    // Setting bit 0x20 folds ASCII case: D (0x44) becomes d (0x64), so Data and DATA match too.
    if (name.size() != 4 || (name[0] | 0x20) != u'd' || (name[1] | 0x20) != u'a' ||
        (name[2] | 0x20) != u't' || (name[3] | 0x20) != u'a') {
        return std::nullopt;
    }
    platform::Platform& system = platform::CurrentPlatform();
    const std::u16string inside = folder + u"\\";
    const bool holdsDataFiles = system.QueryAttributes(inside + u"pyxconfig.json").has_value() ||
                                system.QueryAttributes(inside + u"pyxrecord.json").has_value();
    if (!holdsDataFiles || system.QueryAttributes(inside + u"data").has_value()) {
        return std::nullopt;
    }
    // C:\game\data gives C:\game, \data keeps its root separator, and a bare data gives the
    // current directory.
    const std::u16string above =
        separator == std::u16string::npos ? u"." : folder.substr(0, separator == 0 ? 1 : separator);
    return PathText(directory) +
           " looks like the data folder itself (it holds the data files): DIR is the folder "
           "above it, --data-dir " +
           PathText(above);
}

DataFiles DataFilesOf(const std::optional<std::u16string>& dataDirectory) {
    // Built first and so destroyed last: writes stay refused while the manager lives.
    const DryRun dryRun;
    ExperimentManager manager;
    // A folder unknown to the component (a cut path) is shown as an unreadable path is.
    manager.dataDir =
        dataDirectory.has_value() ? *dataDirectory : HostExeDirectory().value_or(std::u16string());
    // The default path below is appended straight to this text.
    EnsureTrailingSeparator(manager.dataDir);
    DataFiles files;
    files.directory = manager.dataDir;
    files.record = DataFilePath(manager, 0);
    files.defaultConfiguration = manager.dataDir + u"data\\pyxconfig.json";
    files.configuration = DataFilePath(manager, 1);
    return files;
}

}  // namespace lumenpyx::authoring
