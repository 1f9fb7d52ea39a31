/*
 * Builds the paths of the data files from a directory the caller passes in, and finds the host
 * executable's own directory. DataFilePath joins the directory and a fixed relative name, lets
 * ChooseConfigFile replace the configuration path, and logs the result. The directory is joined as
 * it stands, so it must already end in a separator.
 */
#include "locations/data_locations.h"

#include "diagnostics/diagnostic_log.h"
#include "locations/config_file_choice.h"
#include "platform/executable_path.h"
#include "platform/platform.h"

namespace lumenpyx {
namespace {

constexpr char16_t recordFile[] = u"data\\pyxrecord.json";
constexpr char16_t configurationFile[] = u"data\\pyxconfig.json";

}  // namespace

std::optional<std::u16string> HostExeDirectory() {
    std::u16string path;
    switch (platform::WholeExecutablePath(path)) {
        case platform::ExecutablePathState::unreadable:
            return std::u16string();
        // A path that filled the buffer was cut: its last separator lies in an ancestor folder.
        case platform::ExecutablePathState::cut:
            return std::nullopt;
        case platform::ExecutablePathState::whole:
            break;
    }
    // A backslash anywhere wins over a later slash.
    std::size_t separator = path.rfind(u'\\');
    if (separator == std::u16string::npos) {
        separator = path.rfind(u'/');
    }
    // The separator is kept: "C:\app\x.exe" has it at 6, so the first 7 units, "C:\app\", are
    // returned.
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

void EnsureTrailingSeparator(std::u16string& text) {
    // The empty test comes first because back() must not be called on an empty string.
    if (text.empty() || (text.back() != u'\\' && text.back() != u'/')) {
        text.push_back(u'\\');
    }
}

std::u16string RecordFilePath(std::u16string_view dataDirectory) {
    return std::u16string(dataDirectory) + recordFile;
}

std::u16string DataFilePath(std::u16string_view dataDirectory, std::int32_t index) {
    std::u16string path(dataDirectory);
    if (index == 0) {
        path = RecordFilePath(dataDirectory);
    } else if (index == 1) {
        path += configurationFile;
        path = ChooseConfigFile(path);
    }
    // Logged after the override choice, so the line names the file that was really chosen.
    LogDataFilePath(path);
    return path;
}

void LogDataFilePath(std::u16string_view path) {
    if (logEnabled) {
        DiagnosticLog::Acquire().Append(u"get json file path : ").Append(path).EndLine();
    }
}

}  // namespace lumenpyx
