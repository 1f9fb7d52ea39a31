// pyx show's account of which configuration file the component would read now and why: the
// component's own choice, traced step by step through the same functions it calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/layer_entry.h"

namespace lumenpyx::authoring {

struct ConfigChoice {
    enum class Source { none, registry, settingsFile };

    std::u16string defaultPath;
    Source source = Source::none;
    std::u16string settingsPath;       // the settings file looked at when the registry had nothing
    bool settingsHasKey = false;       // the settings file has "configPath" in section "data"
    std::string settingsRejection;     // why the component ignores the settings file, if it does
    std::u16string overrideDirectory;  // as read, before its separator is added
    std::u16string preferredPath;      // ...pyxconfigTid.json
    std::u16string plainPath;          // ...pyxconfig.json
    bool preferredIsCandidate = false;
    std::int64_t candidateTime = 0;  // 0: missing or unreadable
    std::int64_t defaultTime = 0;
    std::u16string chosenPath;  // what the component's own choice answers
};

// Why the component's settings reader rejects the file, in words: missing, unreadable, too short,
// not UTF-8 text, no section, or the first line that is neither "[section]" nor "key=value",
// named by number and text. Empty when it accepts the file.
std::string SettingsFileRejection(const std::u16string& path);

// "2026-12-23 18:04:05 local (1766513045)": a file time as local date and time, with the
// seconds the component compares; "0 (missing or unreadable)" for 0.
std::string FileTimeText(std::int64_t time);

// REQUIRES: no other thread uses the platform.
ConfigChoice ExplainConfigChoice(const std::u16string& defaultPath);
std::string ConfigChoiceText(const ConfigChoice& choice);

// The record as a table: layer, ver, consistent, drawn strategy and its name.
std::string RecordTableText(const LayerTable& record);

}  // namespace lumenpyx::authoring
