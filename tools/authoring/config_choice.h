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
    std::u16string overrideDirectory;  // as read, before its separator is added
    std::u16string preferredPath;      // ...pyxconfigTid.json
    std::u16string plainPath;          // ...pyxconfig.json
    bool preferredIsCandidate = false;
    std::int64_t candidateTime = 0;  // 0: missing or unreadable
    std::int64_t defaultTime = 0;
    std::u16string chosenPath;  // what the component's own choice answers
};

// REQUIRES: no other thread uses the platform.
ConfigChoice ExplainConfigChoice(const std::u16string& defaultPath);
std::string ConfigChoiceText(const ConfigChoice& choice);

// The record as a table: layer, ver, consistent, drawn strategy and its name.
std::string RecordTableText(const LayerTable& record);

}  // namespace lumenpyx::authoring
