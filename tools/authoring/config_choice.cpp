/*
 * Explains which configuration file gets chosen and why, and lays out a record of layers as a
 * table. ExplainConfigChoice follows the search for an override from the registry to the shared
 * settings file, notes the candidate and its time, and takes the final answer from
 * ChooseConfigFile. ConfigChoiceText then puts those findings into words without looking anything
 * up again. When the settings file does not load, SettingsFileRejection goes through the reading
 * once more to name the step that failed.
 */
#include "config_choice.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "dry_run.h"
#include "engine/experiment_manager.h"
#include "locations/config_file_choice.h"
#include "locations/data_locations.h"
#include "locations/ini_file.h"
#include "platform/platform.h"
#include "text_columns.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

constexpr char16_t configPathName[] = u"configPath";

}  // namespace

// A time of 0 stands for a file whose time could not be had, so it is never shown as a date.
std::string FileTimeText(std::int64_t time) {
    if (time == 0) {
        return "0 (missing or unreadable)";
    }
    const std::time_t seconds = static_cast<std::time_t>(time);
    const std::tm* local = std::localtime(&seconds);
    char text[64] = "";
    // A time that localtime cannot convert, or a text that does not fit, falls back to the bare
    // number.
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0) {
        return std::to_string(time);
    }
    return std::string(text) + " local (" + std::to_string(time) + ")";
}

// Gives the first reason that applies, or an empty text when every step succeeds. The order
// matters, as each step works on what the one before it produced.
std::string SettingsFileRejection(const std::u16string& path) {
    const auto attributes = platform::CurrentPlatform().QueryAttributes(path);
    if (!attributes.has_value()) {
        return "it is missing";
    }
    std::string bytes;
    // A directory is turned away before any attempt to read it.
    if (attributes->directory || !IniFile::ReadWholeFile(path, bytes)) {
        return "it cannot be read whole";
    }
    if (bytes.size() < IniFile::smallestFileSize) {
        return "it is shorter than " + std::to_string(IniFile::smallestFileSize) + " bytes";
    }
    // The reader's own steps: the UTF-8 text before the first zero byte, CR read as LF.
    const std::string_view beforeZero(bytes.data(), std::min(bytes.find('\0'), bytes.size()));
    // Stays empty when there is nothing to decode, so that missing text and text that cannot be
    // decoded get the same answer below.
    std::optional<std::u16string> decoded;
    if (!beforeZero.empty()) {
        decoded =
            platform::CurrentPlatform().MultiByteToUtf16(platform::CodePage::utf8, beforeZero);
    }
    if (!decoded.has_value() || decoded->empty()) {
        return "it holds no text before its first zero byte";
    }
    std::u16string& text = *decoded;
    // Whatever stands before the first "[" is skipped and cannot cause a rejection.
    std::size_t position = text.find(u'[');
    if (position == std::u16string::npos) {
        return "it has no \"[\": no section starts";
    }
    const std::u16string original = text;
    std::replace(text.begin(), text.end(), u'\r', u'\n');
    IniFile reader;
    for (;;) {
        const std::size_t lineFeed = text.find(u'\n', position);
        // A line is passed on with its LF; the last one may have none.
        const std::size_t end = lineFeed == std::u16string::npos ? text.size() : lineFeed + 1;
        if (!reader.ProcessLine(text.substr(position, end - position))) {
            const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                             original.begin(), original.begin() + position, u'\n'));
            std::u16string shown = original.substr(position, end - position);
            // For a line of nothing but line ends the search gives npos, and npos + 1 is 0, so the
            // whole text is erased.
            shown.erase(shown.find_last_not_of(u"\r\n") + 1);
            return "line " + std::to_string(line) + " (" + Quoted(shown) +
                   ") is neither \"[section]\" nor \"key=value\"";
        }
        // Ends here even when the text closes with a LF, so the reader is not handed an empty
        // piece after it.
        if (end == text.size()) {
            return "";
        }
        position = end;
    }
}

ConfigChoice ExplainConfigChoice(const std::u16string& defaultPath) {
    // Stays alive until the function returns, so that it spans each lookup below, ChooseConfigFile
    // included.
    const DryRun dryRun;
    ConfigChoice choice;
    choice.defaultPath = defaultPath;
    choice.defaultTime = LastWriteTime(defaultPath);
    // A registry value settles the matter: the settings file is then not looked at and
    // settingsPath is left unfilled.
    if (ReadConfigPathFromRegistry(configPathName, choice.overrideDirectory)) {
        choice.source = ConfigChoice::Source::registry;
    } else {
        choice.settingsPath = SharedSettingsPath();
        IniFile settings;
        if (!settings.Load(choice.settingsPath)) {
            // Found by reading the file a second time, so a file changed in between may give a
            // reason that differs from what Load met, or none.
            choice.settingsRejection = SettingsFileRejection(choice.settingsPath);
        } else {
            choice.source = ConfigChoice::Source::settingsFile;
            choice.overrideDirectory = settings.GetDataValue(configPathName, u"");
            // A missing key and an empty value both come out as empty text, so the section is
            // searched as well to tell them apart, with the key in lower case.
            const auto section = settings.sections.find(u"data");
            choice.settingsHasKey =
                section != settings.sections.end() && section->second.count(u"configpath") != 0;
        }
    }
    if (choice.source != ConfigChoice::Source::none) {
        // The separator goes onto a copy, so that the report quotes the override as it was found.
        std::u16string directory = choice.overrideDirectory;
        EnsureTrailingSeparator(directory);
        choice.preferredPath = directory + u"pyxconfigTid.json";
        choice.plainPath = directory + u"pyxconfig.json";
        // The preferred name counts only when it exists and is no directory. Otherwise the plain
        // name becomes the candidate without a check that it exists, and its time tells whether it
        // does.
        const auto attributes = platform::CurrentPlatform().QueryAttributes(choice.preferredPath);
        choice.preferredIsCandidate = attributes.has_value() && !attributes->directory;
        choice.candidateTime =
            LastWriteTime(choice.preferredIsCandidate ? choice.preferredPath : choice.plainPath);
    }
    // Asked for separately and not worked out from the fields above, which only serve to explain
    // it.
    choice.chosenPath = ChooseConfigFile(defaultPath);
    return choice;
}

std::string ConfigChoiceText(const ConfigChoice& choice) {
    std::string text =
        "Configuration file the component would read now:\n  " + PathText(choice.chosenPath) + "\n";
    text += "  default file:  " + PathText(choice.defaultPath) + ", time " +
            FileTimeText(choice.defaultTime) + "\n";
    switch (choice.source) {
        case ConfigChoice::Source::none:
            text +=
                "  override:      none (no registry value HKCU\\Software\\vorpa\\apps "
                "\"configPath\", and the settings file " +
                PathText(choice.settingsPath) + " is ignored: " + choice.settingsRejection + ")\n";
            // Without an override there is no candidate, so the lines about one are left out.
            return text;
        case ConfigChoice::Source::registry:
            text += "  override:      registry HKCU\\Software\\vorpa\\apps \"configPath\" = " +
                    Quoted(choice.overrideDirectory) + "\n";
            break;
        case ConfigChoice::Source::settingsFile:
            text +=
                "  override:      settings file " + PathText(choice.settingsPath) +
                (choice.settingsHasKey ? ", [data] configPath = " + Quoted(choice.overrideDirectory)
                                       : ", without [data] configPath: the empty directory") +
                "\n";
            break;
    }
    // Must pick by the same flag as ExplainConfigChoice did for candidateTime, or the line would
    // pair one file's path with the other's time.
    const std::u16string& candidate =
        choice.preferredIsCandidate ? choice.preferredPath : choice.plainPath;
    text += std::string("  candidate:     ") + PathText(candidate) +
            (choice.preferredIsCandidate ? " (pyxconfigTid.json exists)"
                                         : " (no pyxconfigTid.json file)") +
            ", time " + FileTimeText(choice.candidateTime) + "\n";
    // The candidate has to be strictly later. With both times at 100 the default file stays, and a
    // missing candidate with time 0 loses to any default file dated after 1970 began.
    text += choice.candidateTime > choice.defaultTime
                ? "  chosen:        the candidate, written later than the default file\n"
                : "  chosen:        the default file: the candidate is not written later\n";
    return text;
}

std::string RecordTableText(const LayerTable& record) {
    if (record.empty()) {
        return "  (no layers)\n";
    }
    std::vector<std::vector<std::string>> rows = {
        {"layer", "ver", "consistent", "strategy", "name"}};
    for (const auto& [id, layer] : record) {
        const std::int32_t drawn = FirstHitStrategy(layer);
        std::string name;
        // The name comes from the first strategy with a hit, and later hits are not shown. It
        // stays empty when none was hit.
        for (const StrategyEntry& strategy : layer.strategies) {
            if (strategy.hit != 0) {
                name = Utf8(strategy.name);
                break;
            }
        }
        // A 0 is marked "(none)" only if no name was found either; beside a name it is printed as
        // a plain number.
        rows.push_back({Utf8(id), std::to_string(layer.ver), std::to_string(layer.consistent),
                        drawn == 0 && name.empty() ? "0 (none)" : std::to_string(drawn), name});
    }
    return AlignedRows(rows);
}

}  // namespace lumenpyx::authoring
