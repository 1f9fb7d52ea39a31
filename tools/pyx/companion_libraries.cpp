/*
 * Builds the list of folders around the running executable and probes them in order for a library
 * file, the executable's own folder first. FindCompanion joins folder and name by plain
 * concatenation, so it relies on the final separator that CompanionFolders adds.
 * LoadCompanionReporter loads the first match by its full path and does nothing when there is
 * none.
 */
#include "companion_libraries.h"

#include <filesystem>
#include <utility>

#include "platform/executable_path.h"
#include "platform/platform.h"

namespace pyx {

std::vector<std::u16string> CompanionFolders() {
    std::u16string executable;
    if (lumenpyx::platform::WholeExecutablePath(executable) !=
        lumenpyx::platform::ExecutablePathState::whole) {
        return {};
    }
    const std::filesystem::path own = std::filesystem::path(executable).parent_path();
    std::vector<std::filesystem::path> folders{own};
    // Relative to pyx's folder, empty where the libraries are installed beside it.
    const std::filesystem::path installed(LUMENPYX_INSTALLED_LIBRARY_FOLDER);
    if (!installed.empty()) {
        // With own as /opt/pyx/bin and an installed value of ../lib this gives /opt/pyx/lib;
        // lexically_normal works on the text alone and follows no symbolic links.
        folders.push_back((own / installed).lexically_normal());
    }
    std::vector<std::u16string> texts;
    for (std::filesystem::path& folder : folders) {
        folder.make_preferred();
        std::u16string text = folder.u16string();
        // A root folder such as / already ends in a separator and must not get a second one.
        if (text.empty() ||
            text.back() != static_cast<char16_t>(std::filesystem::path::preferred_separator)) {
            text += static_cast<char16_t>(std::filesystem::path::preferred_separator);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::optional<std::u16string> FindCompanion(const std::u16string& fileName) {
    auto& platform = lumenpyx::platform::SystemPlatform();
    for (const std::u16string& folder : CompanionFolders()) {
        const std::u16string path = folder + fileName;
        if (const auto attributes = platform.QueryAttributes(path);
            attributes.has_value() && !attributes->directory) {
            return path;
        }
    }
    return std::nullopt;
}

void LoadCompanionReporter() {
    if (const std::optional<std::u16string> reporter = FindCompanion(u"rquill.dll")) {
        lumenpyx::platform::SystemPlatform().LoadModule(*reporter);
    }
}

}  // namespace pyx
