#include "lint.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "draw_outcomes.h"
#include "dry_run.h"
#include "engine/document_schema.h"
#include "json/files.h"
#include "json/parser.h"
#include "json/value.h"
#include "platform/platform.h"
#include "text_scanner.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// Zero bytes after a file's bytes, as the component's load puts them.
constexpr std::size_t terminatingZeros = 4;
// The largest file the component's load takes.
constexpr std::uint64_t largestFileSize = 0xFFFFFFFFu;
// Values up to this many code units are quoted in messages; longer ones are named by kind.
constexpr std::size_t quotedValueLength = 24;

const char* ParseErrorText(std::int32_t code) {
    switch (code) {
        case PnJson::errorObjectExpected:
            return "no JSON value starts here";
        case PnJson::errorStringExpected:
            return "a quoted key or string was expected";
        case PnJson::errorStringUnclosed:
            return "a string is not closed";
        case PnJson::errorNumberCutShort:
            return "the text ends after '-'";
        case PnJson::errorColonExpected:
            return "':' was expected after the key";
        case PnJson::errorSeparatorExpected:
            return "',' or a closing bracket was expected (fractions, exponents and comments "
                   "are not read)";
        case PnJson::errorInvalidEscape:
            return "the backslash starts no valid escape";
        case PnJson::errorValueMissing:
            return "a value was expected (a trailing comma, a misspelt literal, or nesting "
                   "deeper than 256 levels)";
        case PnJson::errorArrayExpected:
            return "'[' was expected";
        default:
            return "the text does not parse";
    }
}

// The document keeps the error of its last root attempt, the object one. For a text that
// starts as an array or a string, the component's attempt of that kind tells where it really
// goes wrong.
PnJson::Error ParseErrorOf(const std::u16string& text, const PnJson::Document& document) {
    const std::size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string::npos || (text[first] != u'[' && text[first] != u'"')) {
        return document.error;
    }
    PnJson::Cursor cursor(text.c_str());
    if (text[first] == u'[') {
        PnJson::ValueArray(nullptr).Parse(cursor);
    } else {
        PnJson::ValueString(nullptr).Parse(cursor);
    }
    return cursor.error;
}

// An integer literal without its leading zeros and without the sign of a zero, as the number
// it stands for is written in decimal.
std::string CanonicalInteger(std::u16string_view literal) {
    const bool negative = !literal.empty() && literal.front() == u'-';
    const std::size_t digits = literal.find_first_not_of(u"-0");
    if (digits == std::u16string_view::npos) {
        return "0";
    }
    std::string text = negative ? "-" : "";
    for (const char16_t digit : literal.substr(digits)) {
        text.push_back(static_cast<char>(digit));
    }
    return text;
}

std::string LayerName(const std::u16string& id) {
    return id.empty() ? "the layer with the empty id" : "layer " + Quoted(id);
}

std::string StrategyName(const StrategyEntry& strategy) {
    std::string name = "strategy " + std::to_string(strategy.id);
    if (!strategy.name.empty()) {
        name += " " + Quoted(strategy.name);
    }
    return name;
}

// One root element read alone by the component's reader.
struct ElementReading {
    std::u16string id;   // the id the reader takes for it
    bool taken = false;  // the reader keeps the layer
    LayerEntry layer;    // what it reads, when taken
};

class Linter {
  public:
    explicit Linter(std::u16string decodedText) : text(std::move(decodedText)) {}

    std::vector<Finding> Run(std::string_view bytes) {
        CheckEncoding(bytes);
        const ScanResult scan = ScanText(text);
        PnJson::Document document;
        if (document.Parse(text.c_str()) == 0) {
            if (scan.tooDeep.has_value()) {
                Add(*scan.tooDeep, Severity::error,
                    "containers nested deeper than " + std::to_string(PnJson::maxNestingDepth) +
                        " levels: the parse fails here");
            }
            const PnJson::Error error = ParseErrorOf(text, document);
            AddAt({error.line, error.column}, Severity::error,
                  "the text does not parse (error code " + std::to_string(error.code) + ": " +
                      ParseErrorText(error.code) + "): the component ignores the whole file");
            return Sorted();
        }
        // The component parsed the text, so its scan by the same grammar succeeds.
        if (!scan.root.has_value()) {
            return Sorted();
        }
        if (scan.textAfterRoot.has_value()) {
            Add(*scan.textAfterRoot, Severity::warning, "text after the root value is never read");
        }
        CheckRoot(document, *scan.root);
        return Sorted();
    }

  private:
    void Add(std::int32_t offset, Severity severity, std::string message) {
        AddAt(PositionOf(text, offset), severity, std::move(message));
    }

    void AddAt(TextPosition position, Severity severity, std::string message) {
        findings.push_back({position.line, position.column, severity, std::move(message)});
    }

    std::string PositionText(std::int32_t offset) const {
        const TextPosition position = PositionOf(text, offset);
        return std::to_string(position.line) + ":" + std::to_string(position.column);
    }

    std::vector<Finding> Sorted() {
        std::stable_sort(
            findings.begin(), findings.end(), [](const Finding& left, const Finding& right) {
                return std::tie(left.line, left.column) < std::tie(right.line, right.column);
            });
        return std::move(findings);
    }

    // Without a byte-order mark the bytes are read through the ANSI code page. Everything
    // before the first non-ASCII byte is ASCII, so its byte offset is its text offset.
    void CheckEncoding(std::string_view bytes) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE") {
            return;
        }
        const auto nonAscii = std::find_if(bytes.begin(), bytes.end(), [](char byte) {
            return static_cast<unsigned char>(byte) >= 0x80;
        });
        if (nonAscii == bytes.end() || std::find(bytes.begin(), nonAscii, '\0') != nonAscii) {
            return;
        }
        Add(static_cast<std::int32_t>(nonAscii - bytes.begin()), Severity::warning,
            "non-ASCII text in a file without a byte-order mark is read through the ANSI code "
            "page, not as UTF-8: save the file as UTF-8 with a byte-order mark");
    }

    std::string Describe(const ScannedValue& value) const {
        const std::u16string_view raw =
            std::u16string_view(text).substr(value.offset, value.end - value.offset);
        if (value.kind == ScannedKind::object || value.kind == ScannedKind::array ||
            raw.size() > quotedValueLength) {
            return KindName(value.kind);
        }
        return Utf8(raw);
    }

    void CheckRoot(PnJson::Document& document, const ScannedValue& root) {
        if (document.Type() != PnJson::TypeArray) {
            Add(root.offset, Severity::error,
                std::string("the root is ") + KindName(root.kind) +
                    ", not an array: no layer is read and the component ignores the file");
            return;
        }
        LayerTable table;
        ReadLayers(document, table);
        if (root.elements.empty()) {
            Add(root.offset, Severity::error,
                "the root array is empty: no layer is read and the component ignores the file");
            return;
        }
        fileIgnored = table.empty();
        if (fileIgnored) {
            Add(root.offset, Severity::error,
                "no layer is valid: the component ignores the file, so every machine keeps "
                "its record and nothing is dropped");
        }
        std::vector<ElementReading> readings;
        std::map<std::u16string, std::vector<std::size_t>> elementsById;
        for (std::size_t index = 0; index < root.elements.size(); ++index) {
            readings.push_back(ReadAlone(root.elements[index]));
            elementsById[readings.back().id].push_back(index);
        }
        for (std::size_t index = 0; index < root.elements.size(); ++index) {
            CheckLayer(root.elements[index], readings[index],
                       LaterValidWithSameId(root, readings, elementsById, index));
        }
        for (const auto& [id, indices] : elementsById) {
            CheckSameId(root, readings, indices);
            const auto layer = table.find(id);
            if (layer != table.end()) {
                CheckPercentages(root, readings, indices, layer->second);
            }
        }
    }

    ElementReading ReadAlone(const ScannedValue& element) const {
        const std::u16string single =
            u"[" + text.substr(element.offset, element.end - element.offset) + u"]";
        PnJson::Document document;
        document.Parse(single.c_str());
        ElementReading reading;
        LayerTable table;
        reading.taken = ReadLayers(document, table);
        if (reading.taken) {
            reading.id = table.begin()->first;
            reading.layer = table.begin()->second;
        } else {
            PnJson::Handle root = document;
            const char16_t* id = root.Element(0).Member(u"id").AsString();
            reading.id = id != nullptr ? id : u"";
        }
        return reading;
    }

    // Where a later element with the same id is read afresh, as "LINE:COLUMN".
    std::optional<std::string> LaterValidWithSameId(
        const ScannedValue& root, const std::vector<ElementReading>& readings,
        const std::map<std::u16string, std::vector<std::size_t>>& elementsById,
        std::size_t index) const {
        for (const std::size_t later : elementsById.at(readings[index].id)) {
            if (later > index && readings[later].taken) {
                return PositionText(root.elements[later].offset);
            }
        }
        return std::nullopt;
    }

    void CheckLayer(const ScannedValue& element, const ElementReading& reading,
                    const std::optional<std::string>& readAgainAt) {
        const std::string name = LayerName(reading.id);
        if (element.kind != ScannedKind::object) {
            Add(element.offset, Severity::error,
                std::string("a layer that is ") + KindName(element.kind) +
                    ", not an object, is dropped");
            return;
        }
        const ScannedValue* id = element.Member(u"id");
        if (id == nullptr) {
            Add(element.offset, Severity::warning,
                "a layer without \"id\" is stored under the empty id");
        } else if (id->kind != ScannedKind::string) {
            Add(id->offset, Severity::warning,
                "\"id\" is " + Describe(*id) +
                    ", not a string: the layer is stored under the empty id");
        }
        const ScannedValue* strategies = element.Member(u"strategies");
        const std::int32_t strategiesOffset = element.KeyOffset(u"strategies");
        if (!reading.taken) {
            std::string reason;
            if (strategies == nullptr) {
                reason = "it has no \"strategies\"";
            } else if (strategies->kind == ScannedKind::array) {
                reason = "\"strategies\" is empty";
            } else if (strategies->kind == ScannedKind::object) {
                reason = "\"strategies\" is an empty object";
            } else {
                reason = "\"strategies\" is " + Describe(*strategies) + ", not an array";
            }
            std::string message;
            if (fileIgnored) {
                message = name + " is not read: " + reason;
            } else if (readAgainAt.has_value()) {
                message = name + " given here is not read: " + reason +
                          "; the layer is read afresh from its later entry at " + *readAgainAt;
            } else {
                message = name + " is dropped, also from every machine's record: " + reason;
            }
            Add(strategiesOffset, Severity::error, std::move(message));
            return;
        }
        CheckInteger(element, u"ver", reading.layer.ver);
        CheckInteger(element, u"consistent", reading.layer.consistent);
        if (strategies->kind == ScannedKind::object) {
            Add(strategiesOffset, Severity::error,
                name +
                    ": \"strategies\" is an object, not an array: it reads as one strategy "
                    "with id 0 and percentage 0, so no machine is ever assigned");
            return;
        }
        for (std::size_t index = 0; index < strategies->elements.size(); ++index) {
            CheckStrategy(strategies->elements[index], reading.layer.strategies[index], name);
        }
    }

    void CheckStrategy(const ScannedValue& element, const StrategyEntry& strategy,
                       const std::string& layerName) {
        if (element.kind != ScannedKind::object) {
            Add(element.offset, Severity::warning,
                "a strategy of " + layerName + " is " + Describe(element) +
                    ", not an object: it reads as id 0 with percentage 0");
            return;
        }
        CheckInteger(element, u"id", strategy.id);
        CheckInteger(element, u"percentage", strategy.percentage);
        CheckInteger(element, u"hit", strategy.hit);
        const ScannedValue* id = element.Member(u"id");
        if (strategy.id == 0 && (id == nullptr || id->kind == ScannedKind::integer)) {
            Add(id != nullptr ? id->offset : element.offset, Severity::warning,
                "strategy id 0 in " + layerName +
                    ": the host cannot tell it from no strategy drawn");
        }
    }

    // A key that holds a value other than an integer reads as the value the reader gave, and so
    // does an integer outside 32 bits, which the parser wraps.
    void CheckInteger(const ScannedValue& object, std::u16string_view key, std::int32_t read) {
        const ScannedValue* value = object.Member(key);
        if (value == nullptr) {
            return;
        }
        if (value->kind == ScannedKind::integer) {
            const std::string literal = CanonicalInteger(
                std::u16string_view(text).substr(value->offset, value->end - value->offset));
            if (literal != std::to_string(read)) {
                Add(value->offset, Severity::warning,
                    Quoted(key) + " is " + literal + ", outside the 32-bit range: it reads as " +
                        std::to_string(read));
            }
            return;
        }
        Add(value->offset, Severity::warning,
            Quoted(key) + " is " + Describe(*value) + ", not an integer: it reads as " +
                std::to_string(read));
    }

    // Elements that share an id form one layer: later ones add their strategies, and an
    // invalid one erases everything before it.
    void CheckSameId(const ScannedValue& root, const std::vector<ElementReading>& readings,
                     const std::vector<std::size_t>& indices) {
        if (indices.size() < 2) {
            return;
        }
        const std::string name = LayerName(readings[indices[0]].id);
        // A valid element joins the one before it only when that one was valid too; after an
        // invalid one the layer starts afresh, which the invalid one's error says.
        for (std::size_t later = 1; later < indices.size(); ++later) {
            const std::size_t previous = indices[later - 1];
            if (!readings[indices[later]].taken || !readings[previous].taken) {
                continue;
            }
            Add(root.elements[indices[later]].offset, Severity::warning,
                "duplicate id: " + name + " is also given at " +
                    PositionText(root.elements[previous].offset) +
                    "; the component joins them into one layer with the strategies of both and "
                    "\"ver\" and \"consistent\" of this later one");
        }
        for (std::size_t position = 0; position < indices.size(); ++position) {
            if (!readings[indices[position]].taken) {
                continue;
            }
            for (std::size_t later = position + 1; later < indices.size(); ++later) {
                if (!readings[indices[later]].taken) {
                    Add(root.elements[indices[position]].offset, Severity::error,
                        name + " given here is erased by the invalid layer with the same id at " +
                            PositionText(root.elements[indices[later]].offset));
                    break;
                }
            }
        }
    }

    void CheckPercentages(const ScannedValue& root, const std::vector<ElementReading>& readings,
                          const std::vector<std::size_t>& indices, const LayerEntry& layer) {
        // The strategies of the layer come from the valid elements after the last invalid one.
        std::vector<const ScannedValue*> strategyValues;
        std::int32_t strategiesOffset = 0;
        for (const std::size_t index : indices) {
            const ScannedValue& element = root.elements[index];
            if (!readings[index].taken) {
                strategyValues.clear();
                continue;
            }
            const ScannedValue* strategies = element.Member(u"strategies");
            if (strategies->kind == ScannedKind::object) {
                return;
            }
            strategiesOffset = element.KeyOffset(u"strategies");
            for (const ScannedValue& strategy : strategies->elements) {
                strategyValues.push_back(&strategy);
            }
        }
        const std::string name = LayerName(layer.id);
        const ExpectedSplit split = SplitOf(layer.strategies);
        std::int64_t sum = 0;
        for (const StrategyEntry& strategy : layer.strategies) {
            sum += strategy.percentage;
        }
        for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
            const StrategyEntry& strategy = layer.strategies[index];
            if (strategy.percentage >= 0) {
                continue;
            }
            const ScannedValue* percentage = strategyValues[index]->Member(u"percentage");
            std::string effect =
                split.severalHit > 0
                    ? "so for " + std::to_string(split.severalHit) +
                          "% of machines two strategies are drawn and the host gets the earlier"
                    : "and it never wins";
            Add(percentage != nullptr ? percentage->offset : strategyValues[index]->offset,
                Severity::warning,
                "negative percentage " + std::to_string(strategy.percentage) + " in " + name +
                    ": the later slices move down, " + effect);
        }
        const std::string total =
            "the percentages of " + name + " add up to " + std::to_string(sum);
        if (split.nothingHit > 0) {
            Add(strategiesOffset, Severity::warning,
                total + ": with a chance of " + std::to_string(split.nothingHit) +
                    "% no strategy is drawn and the host gets 0");
        }
        if (sum > drawNumbers) {
            std::string lost;
            for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
                const StrategyEntry& strategy = layer.strategies[index];
                if (strategy.percentage <= 0 || split.hit[index] >= strategy.percentage) {
                    continue;
                }
                lost += lost.empty() ? "; " : ", ";
                lost += StrategyName(strategy) +
                        (split.hit[index] == 0
                             ? " can never be drawn"
                             : " is drawn for " + std::to_string(split.hit[index]) +
                                   "% instead of " + std::to_string(strategy.percentage) + "%");
            }
            Add(strategiesOffset, Severity::warning,
                total + ": what lies beyond 99 is never drawn" + lost);
        }
    }

    std::u16string text;
    std::vector<Finding> findings;
    // No layer is valid, so nothing is dropped from any record.
    bool fileIgnored = false;
};

}  // namespace

std::vector<Finding> LintBytes(std::string_view bytes) {
    const DryRun dryRun;
    std::string terminated(bytes);
    terminated.append(terminatingZeros, '\0');
    std::optional<std::u16string> text = PnJson::DecodeText(terminated.data());
    if (!text.has_value()) {
        return {{1, 1, Severity::error,
                 "the system refuses to convert the file's bytes: the component ignores the "
                 "whole file"}};
    }
    return Linter(std::move(*text)).Run(bytes);
}

std::vector<Finding> LintFile(const std::u16string& path) {
    std::string bytes;
    if (platform::CurrentPlatform().ReadWholeFile(path, largestFileSize, bytes) !=
        platform::ReadFileStatus::ok) {
        return {{1, 1, Severity::error, "the file cannot be read"}};
    }
    return LintBytes(bytes);
}

std::string FindingLine(std::string_view fileName, const Finding& finding) {
    return std::string(fileName) + ":" + std::to_string(finding.line) + ":" +
           std::to_string(finding.column) + ": " +
           (finding.severity == Severity::error ? "error" : "warning") + ": " + finding.message;
}

int LintExitCode(const std::vector<Finding>& findings) {
    int code = 0;
    for (const Finding& finding : findings) {
        code = std::max(code, finding.severity == Severity::error ? 2 : 1);
    }
    return code;
}

}  // namespace lumenpyx::authoring
