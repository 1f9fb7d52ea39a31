/*
 * Converts layers between JSON elements and table entries, in both directions. Reading walks the
 * root's elements, checks that each has usable strategies before filling its entry, and hands the
 * strategies on to be read one by one. Writing stores the same member names that reading looks up,
 * so a change to a name must be made on both sides. Each strategy written is also reported and,
 * when the log is on, logged.
 */
#include "engine/document_schema.h"

#include <algorithm>

#include "diagnostics/diagnostic_log.h"
#include "engine/layer_report.h"
#include "json/value.h"

namespace lumenpyx {
namespace {

void LogLine(std::u16string_view text) {
    if (logEnabled) {
        DiagnosticLog::Acquire().Append(text).EndLine();
    }
}

// A null pointer must not reach the std::u16string constructor, so absent text becomes an empty
// string.
std::u16string TextOrEmpty(const char16_t* text) {
    return text != nullptr ? text : u"";
}

}  // namespace

bool ReadLayers(PnJson::Document& document, LayerTable& table) {
    if (document.IsEmpty()) {
        LogLine(u"not found layers key");
        return false;
    }
    // The size is taken again for every element: navigation may change what the root holds.
    for (int i = 0; i < document.Size(); ++i) {
        // Through the handle, not Document::Element, which would give an object root an array.
        PnJson::Handle element = static_cast<PnJson::Handle&>(document).Element(i);
        if (element.IsEmpty()) {
            LogLine(u"json layer not valid");
            continue;
        }
        const std::u16string id = TextOrEmpty(element.Member(u"id").AsString());
        // Creates the entry, or finds the one an earlier element with the same id made. For such a
        // repeated id the later ver and consistent replace the earlier ones, while its strategies
        // are appended to those already there.
        LayerEntry& entry = table[id];
        PnJson::Handle strategies = element.Member(u"strategies");
        const int type = strategies.Type();
        if (strategies.IsEmpty() || (type != PnJson::TypeArray && type != PnJson::TypeObject) ||
            strategies.Size() <= 0) {
            LogLine(u"json strategies not valid");
            // Takes out the entry made above, so that a layer without strategies does not count in
            // the final emptiness test. The entry reference is dangling from here on, and the
            // continue keeps it from being used.
            table.erase(id);
            continue;
        }
        entry.id = id;
        entry.ver = element.Member(u"ver").AsInt();
        entry.consistent = element.Member(u"consistent").AsInt();
        ReadStrategies(strategies, entry.strategies);
    }
    return !table.empty();
}

bool ReadStrategies(PnJson::Handle strategies, std::vector<StrategyEntry>& entries) {
    // Sized once; the loop still asks for the size on every element, as the caller does.
    ReserveStrategies(entries, static_cast<std::size_t>(std::max(strategies.Size(), 0)));
    for (int i = 0; i < strategies.Size(); ++i) {
        PnJson::Handle element = strategies.Element(i);
        StrategyEntry entry;
        entry.id = element.Member(u"id").AsInt();
        entry.name = TextOrEmpty(element.Member(u"name").AsString());
        // Without a "hit" member the entry keeps the value StrategyEntry gives it by default.
        entry.percentage = element.Member(u"percentage").AsInt();
        // HasMember, not Member: the test must not add a "hit" member.
        if (element.Type() == PnJson::TypeObject && element.HasMember(u"hit")) {
            entry.hit = element.Member(u"hit").AsInt();
        }
        entries.push_back(std::move(entry));
    }
    return !entries.empty();
}

void WriteLayer(const LayerEntry& layer, PnJson::Handle element) {
    element.Member(u"id").SetString(layer.id.c_str());
    element.Member(u"ver").SetInt(layer.ver);
    element.Member(u"consistent").SetInt(layer.consistent);
    PnJson::Handle strategies = element.Member(u"strategies");
    // The position in the vector becomes the position in the array, and each strategy is reported
    // only after its members are written.
    for (std::size_t j = 0; j < layer.strategies.size(); ++j) {
        const StrategyEntry& strategy = layer.strategies[j];
        WriteStrategy(strategy, strategies.Element(static_cast<int>(j)));
        ReportWrittenStrategy(layer, strategy);
    }
}

void ReportWrittenStrategy(const LayerEntry& layer, const StrategyEntry& strategy) {
    ReportStrategy(layer, layer.ver, layer.consistent, strategy.id);
    if (logEnabled) {
        // The whole chain is one statement under the log's lock, giving a line such as "layer : a
        // strategy : 3" for layer "a" and strategy 3.
        DiagnosticLog::Acquire()
            .Append(u"layer : ")
            .Append(layer.id)
            .Append(u" strategy : ")
            .Append(strategy.id)
            .EndLine();
    }
}

void WriteStrategy(const StrategyEntry& strategy, PnJson::Handle element) {
    element.Member(u"id").SetInt(strategy.id);
    element.Member(u"name").SetString(strategy.name.c_str());
    // Written even when the element read earlier had no "hit", so a layer read back from this
    // output has the member.
    element.Member(u"hit").SetInt(strategy.hit);
    element.Member(u"percentage").SetInt(strategy.percentage);
}

}  // namespace lumenpyx
