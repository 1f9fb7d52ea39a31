// The data files of a data directory, as the component forms their paths.
#pragma once

#include <optional>
#include <string>

namespace lumenpyx::authoring {

struct DataFiles {
    std::u16string directory;  // with its trailing separator
    std::u16string record;
    std::u16string defaultConfiguration;  // before the override choice
    std::u16string configuration;         // after it
};

// Why a data directory given on the command line cannot be one (it does not exist, or is a
// file), or nothing. The component would take it all the same and find no files there, which
// hides a mistyped path.
std::optional<std::string> DataDirectoryProblem(const std::u16string& directory);

// A hint when the directory given looks like the "data" folder inside a data directory (it is
// named data, holds pyxconfig.json or pyxrecord.json and has no data folder of its own): the
// component would look in DIR/data and find nothing there. Names the folder above it.
std::optional<std::string> DataFolderHint(const std::u16string& directory);

// Without a directory, the host executable's directory, as the component takes it.
DataFiles DataFilesOf(const std::optional<std::u16string>& dataDirectory);

}  // namespace lumenpyx::authoring
