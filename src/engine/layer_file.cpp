#include "engine/layer_file.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostic_log.h"
#include "engine/document_schema.h"
#include "engine/record_layout.h"
#include "json/files.h"
#include "json/text_reader.h"
#include "json/value.h"

namespace lumenpyx {
namespace {

using PnJson::ItemKind;
using namespace recordLayout;

// One element of the root array as ReadLayers takes it: of each key the last member counts,
// and what is not an object reads as an empty one.
struct LayerElement {
    std::u16string id;
    std::int32_t ver = 0;
    std::int32_t consistent = 0;
    bool strategiesValid = false;
    std::vector<StrategyEntry> strategies;

    void Clear() {
        id.clear();
        ver = 0;
        consistent = 0;
        strategiesValid = false;
        strategies.clear();
    }
};

enum class TextReading { notAnArray, failed, read };

// A layer as written from its opening bracket on: the reader stands there, blanks skipped.
constexpr std::string_view layerOpening = layerStart.substr(layerStart.find('{'));

// The keys read from a layer and from a strategy, in the order of the indexes below.
constexpr std::array<std::u16string_view, 4> layerKeys = {u"id", u"ver", u"consistent",
                                                          u"strategies"};
enum LayerKey : std::size_t { layerId, layerVer, layerConsistent, layerStrategies };
constexpr std::array<std::u16string_view, 4> strategyKeys = {u"id", u"name", u"percentage", u"hit"};
// An object whose members are all skipped.
constexpr std::array<std::u16string_view, 0> noKeys = {};
enum StrategyKey : std::size_t { strategyId, strategyName, strategyPercentage, strategyHit };

template <typename Unit>
class LayerTextReader {
  public:
    using Reader = PnJson::TextReader<Unit>;

    LayerTextReader(const Unit* text, std::int32_t length) : reader(text, length) {}

    // The root array's layers into the table; the count of layers dropped for their strategies
    // in invalidStrategies.
    TextReading ReadRoot(LayerTable& table, int& invalidStrategies, LayerFileReading& counts) {
        if (reader.PeekAfterBlanks() != u'[') {
            return TextReading::notAnArray;
        }
        const typename Reader::Opening opening = reader.OpenArray();
        if (opening != Reader::Opening::items) {
            return opening == Reader::Opening::empty ? TextReading::read : TextReading::failed;
        }
        LayerElement element;
        stored = table.end();
        for (;;) {
            if (ReadElementAsWritten(element)) {
                ++counts.elementsAsWritten;
            } else {
                ++counts.elementsInGeneral;
                if (!ReadElement(element)) {
                    return TextReading::failed;
                }
            }
            if (!Store(element, table)) {
                ++invalidStrategies;
            }
            const typename Reader::Following following = reader.NextInArray();
            if (following != Reader::Following::item) {
                return following == Reader::Following::closed ? TextReading::read
                                                              : TextReading::failed;
            }
        }
    }

  private:
    // As ReadLayers stores an element: false when its strategies drop it, and any earlier layer
    // of its id with it.
    bool Store(LayerElement& element, LayerTable& table) {
        if (!element.strategiesValid) {
            table.erase(element.id);
            stored = table.end();
            return false;
        }
        stored = table.try_emplace(PlaceFor(element.id, table), element.id);
        LayerEntry& entry = stored->second;
        entry.id = element.id;
        entry.ver = element.ver;
        entry.consistent = element.consistent;
        // Sized once, as ReadStrategies sizes it; the element's list keeps its room for the next.
        const auto first = std::make_move_iterator(element.strategies.begin());
        const auto last = std::make_move_iterator(element.strategies.end());
        if (entry.strategies.capacity() == 0) {
            // The layer's first entry: exactly its strategies, in one step.
            entry.strategies.assign(first, last);
        } else {
            ReserveStrategies(entry.strategies, element.strategies.size());
            entry.strategies.insert(entry.strategies.end(), first, last);
        }
        return true;
    }

    // Where the id goes or stands. A record lists its layers in the table's order, and the
    // ids of a configuration mostly follow the one before in it ("layer-9", then "layer-10"
    // after "layer-1"): so the place after the layer stored last is tried first, and only when
    // the id does not fit there is the table searched.
    LayerTable::iterator PlaceFor(const std::u16string& id, LayerTable& table) const {
        const IdOrder less;
        const LayerTable::iterator after = stored == table.end() ? table.end() : std::next(stored);
        const bool fitsBefore = after == table.begin() || less(std::prev(after)->first, id);
        const bool fitsAfter = after == table.end() || !less(after->first, id);
        return fitsBefore && fitsAfter ? after : table.lower_bound(id);
    }

    // An element in the layout the record is written in, taken by the fixed text between its
    // values; false, with the reader where it was, when the element is laid out otherwise (a
    // configuration's, an edited record's, a layer without strategies). Each value is read as
    // ReadElement reads it, and every key appears once, so both give the same element. The
    // element sits at the second level, far below the nesting limit, which is not counted here.
    bool ReadElementAsWritten(LayerElement& element) {
        const typename Reader::Place start = reader.Here();
        element.Clear();
        if (reader.PeekItem() == ItemKind::object && reader.template ReadExactly<layerOpening>() &&
            reader.ReadInteger(element.consistent) &&
            reader.template ReadExactly<beforeLayerId>() && reader.ReadString(&element.id) &&
            reader.template ReadExactly<beforeStrategies>() &&
            reader.template ReadExactly<strategiesStart>() && ReadStrategiesAsWritten(element) &&
            reader.template ReadExactly<beforeVer>() && reader.ReadInteger(element.ver) &&
            reader.template ReadExactly<layerEnd>()) {
            element.strategiesValid = true;
            return true;
        }
        reader.ReturnTo(start);
        return false;
    }

    // The strategies of an element as written, through the array's closing bracket.
    bool ReadStrategiesAsWritten(LayerElement& element) {
        for (;;) {
            StrategyEntry& strategy = element.strategies.emplace_back();
            if (!reader.template ReadExactly<strategyStart>() ||
                !reader.ReadInteger(strategy.hit) ||
                !reader.template ReadExactly<beforeStrategyId>() ||
                !reader.ReadInteger(strategy.id) || !reader.template ReadExactly<beforeName>() ||
                !reader.ReadString(&strategy.name) ||
                !reader.template ReadExactly<beforePercentage>() ||
                !reader.ReadInteger(strategy.percentage) ||
                !reader.template ReadExactly<strategyEnd>()) {
                return false;
            }
            if (!reader.template ReadExactly<betweenElements>()) {
                return reader.template ReadExactly<strategiesEnd>();
            }
        }
    }

    bool ReadElement(LayerElement& element) {
        element.Clear();
        return ReadObject<layerKeys>([&](std::size_t key) {
            switch (key) {
                case layerId:
                    return ReadTextOrSkip(element.id);
                case layerVer:
                    return ReadNumberOrSkip(element.ver);
                case layerConsistent:
                    return ReadNumberOrSkip(element.consistent);
                case layerStrategies:
                    return ReadStrategies(element);
                default:
                    return reader.SkipItem();
            }
        });
    }

    // A layer's strategies: every element of an array, and a single one of default values for
    // an object that has members, as navigation turns such an object into an array of one.
    bool ReadStrategies(LayerElement& element) {
        element.strategies.clear();
        element.strategiesValid = false;
        const ItemKind kind = reader.PeekItem();
        if (kind == ItemKind::object) {
            const typename Reader::Opening opening = reader.OpenObject();
            if (opening != Reader::Opening::items) {
                return opening == Reader::Opening::empty;
            }
            element.strategies.emplace_back();
            element.strategiesValid = true;
            return ReadMembers<noKeys>([&](std::size_t) { return reader.SkipItem(); });
        }
        if (kind != ItemKind::array) {
            return reader.SkipItem();
        }
        const typename Reader::Opening opening = reader.OpenArray();
        if (opening != Reader::Opening::items) {
            return opening == Reader::Opening::empty;
        }
        element.strategiesValid = true;
        for (;;) {
            StrategyEntry& strategy = element.strategies.emplace_back();
            if (!ReadStrategy(strategy)) {
                return false;
            }
            const typename Reader::Following following = reader.NextInArray();
            if (following != Reader::Following::item) {
                return following == Reader::Following::closed;
            }
        }
    }

    bool ReadStrategy(StrategyEntry& strategy) {
        return ReadObject<strategyKeys>([&](std::size_t key) {
            switch (key) {
                case strategyId:
                    return ReadNumberOrSkip(strategy.id);
                case strategyName:
                    return ReadTextOrSkip(strategy.name);
                case strategyPercentage:
                    return ReadNumberOrSkip(strategy.percentage);
                case strategyHit:
                    return ReadNumberOrSkip(strategy.hit);
                default:
                    return reader.SkipItem();
            }
        });
    }

    // An object, each member's value read by readMember given its key's index among the keys;
    // any other value is skipped, as it reads as an empty object.
    template <const auto& keys, typename ReadMember>
    bool ReadObject(ReadMember readMember) {
        if (!reader.template PeekIs<ItemKind::object>()) {
            return reader.SkipItem();
        }
        const typename Reader::Opening opening = reader.OpenObject();
        if (opening != Reader::Opening::items) {
            return opening == Reader::Opening::empty;
        }
        return ReadMembers<keys>(readMember);
    }

    // The members of an opened object with items, through its closing bracket.
    template <const auto& keys, typename ReadMember>
    bool ReadMembers(ReadMember readMember) {
        for (;;) {
            std::size_t key = keys.size();
            if (!reader.template ReadKey<keys>(key) || !readMember(key)) {
                return false;
            }
            const typename Reader::Following following = reader.NextInObject();
            if (following != Reader::Following::item) {
                return following == Reader::Following::closed;
            }
        }
    }

    // A number as AsInt reads it: any other value reads as 0.
    bool ReadNumberOrSkip(std::int32_t& number) {
        if (reader.template PeekIs<ItemKind::number>()) {
            return reader.ReadPeekedInteger(number);
        }
        number = 0;
        return reader.SkipItem();
    }

    // A text as AsString reads it: any other value reads as the empty text.
    bool ReadTextOrSkip(std::u16string& text) {
        if (reader.template PeekIs<ItemKind::string>()) {
            return reader.ReadString(&text);
        }
        text.clear();
        return reader.SkipItem();
    }

    Reader reader;
    // The entry the last element went into; the table's end before the first, or once an
    // element dropped a layer.
    LayerTable::iterator stored;
};

template <typename Unit>
TextReading ReadLayerText(const Unit* text, std::size_t length, LayerTable& table,
                          LayerFileReading& counts) {
    int invalidStrategies = 0;
    LayerTextReader<Unit> layerReader(text, static_cast<std::int32_t>(length));
    const TextReading reading = layerReader.ReadRoot(table, invalidStrategies, counts);
    if (reading == TextReading::failed) {
        table.clear();
        return reading;
    }
    // ReadLayers logs each dropped layer as it goes; here the text is known to parse first.
    for (int line = 0; line < invalidStrategies && logEnabled; ++line) {
        DiagnosticLog::Acquire().Append(u"json strategies not valid").EndLine();
    }
    return reading;
}

}  // namespace

std::optional<bool> ReadLayerFile(const char16_t* path, LayerTable& table) {
    LayerFileReading reading;
    return ReadLayerFile(path, table, reading);
}

std::optional<bool> ReadLayerFile(const char16_t* path, LayerTable& table,
                                  LayerFileReading& counts) {
    std::optional<PnJson::FileText> file = PnJson::FileText::Read(path, &counts.tooLarge);
    if (!file.has_value()) {
        return std::nullopt;
    }
    TextReading reading = TextReading::notAnArray;
    if (file->IsUtf8()) {
        const std::string_view text = file->Utf8();
        reading = ReadLayerText(text.data(), text.size(), table, counts);
    } else if (const std::optional<std::u16string_view> text = file->Units()) {
        reading = ReadLayerText(text->data(), text->size(), table, counts);
    }
    if (reading != TextReading::notAnArray) {
        return reading == TextReading::read ? std::optional<bool>(!table.empty()) : std::nullopt;
    }
    const std::optional<std::u16string_view> text = file->Units();
    PnJson::Document document;
    if (!text.has_value() ||
        document.Parse(text->data(), static_cast<std::int32_t>(text->size())) == 0) {
        return std::nullopt;
    }
    return ReadLayers(document, table);
}

}  // namespace lumenpyx
