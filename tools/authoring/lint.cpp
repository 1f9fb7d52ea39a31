/*
 * Reports, by line and column, what the engine's parser and reader would make of a layer file.
 * LintFile gets the bytes, LintBytes decodes them, and a Linter runs over the text. It holds two
 * views of that text against each other: the scan gives kinds and offsets as written, while
 * ReadLayers and the trial draws give the values the engine arrives at. Only a text that parses
 * gets the checks on layers and strategies. The functions at the end match findings against
 * allowances, print them and turn them into an exit code.
 */
#include "lint.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "draw_outcomes.h"
#include "dry_run.h"
#include "engine/document_schema.h"
#include "exit_codes.h"
#include "json/files.h"
#include "json/parser.h"
#include "json/value.h"
#include "key_suggestion.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "text_positions.h"
#include "text_scanner.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// Zero bytes after a file's bytes, as the component's load puts them.
constexpr std::size_t terminatingZeros = 4;
// Values up to this many code units are quoted in messages; longer ones are named by kind.
constexpr std::size_t quotedValueLength = 24;

// Where a parse error is reported and what it says, in words. The component's position is where
// its parser stopped; for a trailing comma that is the closing bracket after it, so the
// comma is named instead.
struct ParseErrorReport {
    // Counts UTF-16 code units of the decoded text, not bytes of the file.
    std::int32_t offset = 0;
    std::string words;
};

// These are the four blanks JSON allows between tokens. Any other space character counts as text
// and stops the walk back in DescribeParseError.
bool IsBlankUnit(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// The offset of a 1-based line and column, counted as PositionOf counts them.
std::int32_t OffsetOf(std::u16string_view text, std::int32_t line, std::int32_t column) {
    std::int32_t offset = 0;
    for (std::int32_t current = 1;
         current < line && offset < static_cast<std::int32_t>(text.size()); ++offset) {
        if (text[offset] == u'\n') {
            ++current;
        }
    }
    // An error may stand at the very end of the text, so the result can equal the text's size.
    // Callers must test it before using it as an index.
    return std::min(offset + column - 1, static_cast<std::int32_t>(text.size()));
}

// Works from the parser's code and two units of the text: the one where the parser stopped and the
// nearest non-blank one before it. Either is U+0000 when there is none, which matches none of the
// tests below.
ParseErrorReport DescribeParseError(std::u16string_view text, const PnJson::Error& error) {
    ParseErrorReport report{OffsetOf(text, error.line, error.column), ""};
    const char16_t at =
        report.offset < static_cast<std::int32_t>(text.size()) ? text[report.offset] : u'\0';
    std::int32_t before = report.offset - 1;
    while (before >= 0 && IsBlankUnit(text[before])) {
        --before;
    }
    const char16_t previous = before >= 0 ? text[before] : u'\0';
    switch (error.code) {
        case PnJson::errorObjectExpected:
            report.words = text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos
                               ? "the file holds no JSON value"
                               : "no JSON value starts here";
            break;
        case PnJson::errorStringExpected:
            report.words = previous == u','
                               ? "a trailing comma: a quoted key must follow ','"
                               : "a quoted key was expected (keys are in double quotation marks)";
            // For {"a":1,} the parser stops at the brace, offset 7, and the report moves back to
            // the comma at offset 6.
            if (previous == u',') {
                report.offset = before;
            }
            break;
        case PnJson::errorStringUnclosed:
            report.words = "a string is not closed: the text ends inside it";
            break;
        case PnJson::errorNumberCutShort:
            report.words = "the text ends after '-'";
            break;
        case PnJson::errorColonExpected:
            report.words = "':' was expected after the key";
            break;
        case PnJson::errorSeparatorExpected:
            // In 1.5 the parser takes 1 as a whole number and then meets '.' where a separator
            // belongs. The unit at the stop therefore tells a fraction from a forgotten comma.
            if (at == u'.' || at == u'e' || at == u'E') {
                report.words = "a fraction or an exponent: numbers are whole numbers only";
            } else if (at == u'/') {
                report.words = "a comment: JSON has none";
            } else {
                report.words = "',' or a closing bracket was expected";
            }
            break;
        case PnJson::errorInvalidEscape:
            report.words = "the backslash starts no valid escape";
            break;
        case PnJson::errorValueMissing:
            // The same trailing comma inside an array: for [1,] the stop is at offset 3 and the
            // report goes to offset 2.
            if (previous == u',') {
                report.offset = before;
                report.words = "a trailing comma: no value follows ','";
            } else if (at == u'/') {
                report.words = "a comment: JSON has none";
            } else {
                report.words =
                    "a value was expected here (a misspelt literal such as True or "
                    "nul, a fraction, or nesting deeper than 256 levels)";
            }
            break;
        case PnJson::errorArrayExpected:
            report.words = "'[' was expected";
            break;
        default:
            report.words = "the text does not parse here";
            break;
    }
    return report;
}

// The document keeps the error of its last root attempt, the object one. For a text that
// starts as an array or a string, the component's attempt of that kind tells where it really
// goes wrong.
PnJson::Error ParseErrorOf(const std::u16string& text, const PnJson::Document& document) {
    // The first non-blank unit decides which attempt counts. A blank text, or one that starts in
    // any other way, keeps the document's own error.
    const std::size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == std::u16string::npos || (text[first] != u'[' && text[first] != u'"')) {
        return document.error;
    }
    PnJson::Cursor cursor(text.c_str());
    // Only the error left in the cursor is wanted. The parsed value is a temporary and is gone at
    // the end of its statement.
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
    // A minus sign stands only at the front of a literal, so one search skips it together with the
    // leading zeros: -007 becomes -7, while -0 and 000 find no digit and become 0.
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

// One linter serves one run over one text, since Sorted moves the findings out. The member text
// has to stay declared before positions, which is built from it: members are initialised in order
// of declaration.
class Linter {
  public:
    explicit Linter(std::u16string decodedText) : text(std::move(decodedText)), positions(text) {}

    // The bytes serve only the encoding check; everything after it works on the decoded text. That
    // check comes before the parse, so its warning is also given for a text that does not parse.
    std::vector<Finding> Run(std::string_view bytes) {
        CheckEncoding(bytes);
        const ScanResult scan = ScanText(text);
        PnJson::Document document;
        if (document.Parse(text.c_str()) == 0) {
            // This finding is added to the parse error below and does not replace it: it names the
            // limit that was passed, which the parser's code alone does not tell.
            if (scan.tooDeep.has_value()) {
                Add(*scan.tooDeep, Severity::error, "too-deep",
                    "containers nested deeper than " + std::to_string(PnJson::maxNestingDepth) +
                        " levels: the parse fails here");
            }
            const PnJson::Error error = ParseErrorOf(text, document);
            const ParseErrorReport report = DescribeParseError(text, error);
            Add(report.offset, Severity::error, "parse-error",
                report.words +
                    ": the text does not parse and the component ignores the whole "
                    "file");
            // AddAt leaves the code unset, so it is put on the finding just added. This has to
            // happen before Sorted, after which the last finding may be another one.
            findings.back().parseErrorCode = error.code;
            return Sorted();
        }
        // The component parsed the text, so its scan by the same grammar succeeds.
        if (!scan.root.has_value()) {
            return Sorted();
        }
        if (scan.textAfterRoot.has_value()) {
            Add(*scan.textAfterRoot, Severity::warning, "text-after-root",
                "text after the root value is never read");
        }
        CheckRoot(document, *scan.root);
        return Sorted();
    }

  private:
    void Add(std::int32_t offset, Severity severity, std::string id, std::string message) {
        AddAt(positions.Of(offset), severity, std::move(id), std::move(message));
    }

    void AddAt(TextPosition position, Severity severity, std::string id, std::string message) {
        // The finding takes a copy of currentLayer as it is now, so a check must not start before
        // the layer is set. While none is set, the finding concerns the file as a whole.
        findings.push_back({position.line, position.column, severity, std::move(id), currentLayer,
                            std::move(message), std::nullopt});
    }

    std::string PositionText(std::int32_t offset) const {
        const TextPosition position = positions.Of(offset);
        return std::to_string(position.line) + ":" + std::to_string(position.column);
    }

    std::vector<Finding> Sorted() {
        // The checks go element by element and then id by id, which is not the order of the text.
        // Being stable, the sort keeps findings at the same position in the order they were added.
        std::stable_sort(
            findings.begin(), findings.end(), [](const Finding& left, const Finding& right) {
                return std::tie(left.line, left.column) < std::tie(right.line, right.column);
            });
        return std::move(findings);
    }

    // Without a byte-order mark the bytes are read through the ANSI code page. Everything
    // before the first non-ASCII byte is ASCII, so its byte offset is its text offset.
    void CheckEncoding(std::string_view bytes) {
        // These are the byte-order marks of UTF-8 and little-endian UTF-16. On a file shorter than
        // a mark, substr answers what there is, and the comparison fails as it should.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE") {
            return;
        }
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // never reach 0x80.
        const auto nonAscii = std::find_if(bytes.begin(), bytes.end(), [](char byte) {
            return static_cast<unsigned char>(byte) >= 0x80;
        });
        // DecodeText takes the bytes as zero-terminated, so a zero ahead of the first non-ASCII
        // byte ends the text before it. What lies behind is not read and earns no warning.
        if (nonAscii == bytes.end() || std::find(bytes.begin(), nonAscii, '\0') != nonAscii) {
            return;
        }
        Add(static_cast<std::int32_t>(nonAscii - bytes.begin()), Severity::warning,
            "non-ascii-without-bom",
            "non-ASCII text in a file without a byte-order mark is read through the ANSI code "
            "page, not as UTF-8: save the file as UTF-8 with a byte-order mark");
    }

    // Quotes a value as it is written in the file, not as the reader understood it. Containers are
    // named by kind however short they are, and so is a literal of 25 units or more.
    std::string Describe(const ScannedValue& value) const {
        const std::u16string_view raw =
            std::u16string_view(text).substr(value.offset, value.end - value.offset);
        if (value.kind == ScannedKind::object || value.kind == ScannedKind::array ||
            raw.size() > quotedValueLength) {
            return KindName(value.kind);
        }
        return Utf8(raw);
    }

    // Reads the root twice: once whole, for the table the engine ends up with, and once element by
    // element, to tell which element brings about what. Each element is then checked by itself,
    // and after that the elements that share an id are checked together.
    void CheckRoot(PnJson::Document& document, const ScannedValue& root) {
        if (document.Type() != PnJson::TypeArray) {
            Add(root.offset, Severity::error, "root-not-array",
                std::string("the root is ") + KindName(root.kind) +
                    ", not an array: no layer is read and the component ignores the file");
            return;
        }
        LayerTable table;
        ReadLayers(document, table);
        if (root.elements.empty()) {
            Add(root.offset, Severity::error, "empty-root",
                "the root array is empty: no layer is read and the component ignores the file");
            return;
        }
        // Set before the first CheckLayer call, which words a refused layer by it: when the whole
        // file is ignored, no layer is dropped from a record.
        fileIgnored = table.empty();
        if (fileIgnored) {
            Add(root.offset, Severity::error, "no-valid-layer",
                "no layer is valid: the component ignores the file, so every machine keeps "
                "its record and nothing is dropped");
        }
        std::vector<ElementReading> readings;
        std::map<std::u16string, std::vector<std::size_t>> elementsById;
        // All elements are read before one is checked, because the message for a refused layer may
        // name a later element. Indices are added in file order, so each list in elementsById
        // ascends, and the checks by id rely on that for what is earlier and later.
        for (std::size_t index = 0; index < root.elements.size(); ++index) {
            readings.push_back(ReadAlone(root.elements[index]));
            elementsById[readings.back().id].push_back(index);
        }
        const std::vector<std::optional<std::size_t>> laterTaken =
            LaterTakenWithSameId(readings, elementsById);
        for (std::size_t index = 0; index < root.elements.size(); ++index) {
            currentLayer = readings[index].id;
            CheckLayer(root.elements[index], readings[index],
                       laterTaken[index].has_value()
                           ? std::optional(PositionText(root.elements[*laterTaken[index]].offset))
                           : std::nullopt);
        }
        for (const auto& [id, indices] : elementsById) {
            currentLayer = id;
            CheckSameId(root, readings, indices);
            const auto layer = table.find(id);
            // An id absent from the table ended as dropped, so there is no joined layer whose
            // percentages could be judged.
            if (layer != table.end()) {
                CheckPercentages(root, readings, indices, layer->second);
            }
        }
        currentLayer.reset();
    }

    ElementReading ReadAlone(const ScannedValue& element) const {
        // The brackets make the element a root array of its own, so the reader sees it without
        // neighbours that share its id: {"id":"a"} becomes [{"id":"a"}].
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
            // A refused element leaves nothing in the table, so its id is fetched from the
            // document instead. When there is no string to fetch, the element is grouped under the
            // empty id.
            PnJson::Handle root = document;
            const char16_t* id = root.Element(0).Member(u"id").AsString();
            reading.id = id != nullptr ? id : u"";
        }
        return reading;
    }

    // For each element, the first later element with the same id that the reader takes: the one
    // the layer is read afresh from. One walk back through each id's elements.
    static std::vector<std::optional<std::size_t>> LaterTakenWithSameId(
        const std::vector<ElementReading>& readings,
        const std::map<std::u16string, std::vector<std::size_t>>& elementsById) {
        std::vector<std::optional<std::size_t>> laterTaken(readings.size());
        for (const auto& [id, indices] : elementsById) {
            std::optional<std::size_t> nearest;
            for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
                // Stored before nearest is updated, so that an element never names itself. With
                // elements 0 and 2 taken and 1 refused, the answers are 2, 2 and none.
                laterTaken[*index] = nearest;
                if (readings[*index].taken) {
                    nearest = *index;
                }
            }
        }
        return laterTaken;
    }

    // Compares one element as written with what the reader made of it alone, and returns early
    // once nothing further can be checked. The text in readAgainAt is the line and column of a
    // later valid entry; it only changes how a refused layer is worded.
    void CheckLayer(const ScannedValue& element, const ElementReading& reading,
                    const std::optional<std::string>& readAgainAt) {
        const std::string name = LayerName(reading.id);
        if (element.kind != ScannedKind::object) {
            Add(element.offset, Severity::error, "layer-not-object",
                std::string("a layer that is ") + KindName(element.kind) +
                    ", not an object, is dropped");
            return;
        }
        const ScannedValue* id = element.Member(u"id");
        if (id == nullptr) {
            Add(element.offset, Severity::warning, "missing-id",
                "a layer without \"id\" is stored under the empty id");
        } else if (id->kind != ScannedKind::string) {
            Add(id->offset, Severity::warning, "id-not-string",
                "\"id\" is " + Describe(*id) +
                    ", not a string: the layer is stored under the empty id");
        } else {
            CheckSurrogates(id->offset, reading.id,
                            "the layer id holds an unpaired UTF-16 surrogate ",
                            ": records written by earlier versions of lumenpyx lose it (they save "
                            "U+FFFD instead), so on those machines the next start does not find "
                            "the layer it recorded and draws it again at every start");
        }
        // Runs for refused layers too, so their unknown keys are still reported. The answer
        // matters only if "strategies" is missing: it then gives the misspelling as the cause.
        const std::optional<ScannedMember> misspeltStrategies =
            CheckUnknownKeys(element, true, u"strategies");
        const ScannedValue* strategies = element.Member(u"strategies");
        const std::int32_t strategiesOffset = element.KeyOffset(u"strategies");
        // The reader tells only that it refused the layer, so the cause is worked out from the
        // scan. An array or object is taken to have been refused for being empty.
        if (!reading.taken) {
            std::string reason;
            if (strategies == nullptr && misspeltStrategies.has_value()) {
                reason = "its \"strategies\" is misspelt as " + Quoted(misspeltStrategies->key) +
                         " at " + PositionText(misspeltStrategies->keyOffset);
            } else if (strategies == nullptr) {
                reason = "it has no \"strategies\"";
            } else if (strategies->kind == ScannedKind::array) {
                reason = "\"strategies\" is empty";
            } else if (strategies->kind == ScannedKind::object) {
                reason = "\"strategies\" is an empty object";
            } else {
                reason = "\"strategies\" is " + Describe(*strategies) + ", not an array";
            }
            std::string message;
            // The order of these tests matters. An ignored file changes no record, whatever else
            // holds; failing that, a later valid entry brings the layer back; only when neither
            // applies is the layer really dropped.
            if (fileIgnored) {
                message = name + " is not read: " + reason;
            } else if (readAgainAt.has_value()) {
                message = name + " given here is not read: " + reason +
                          "; the layer is read afresh from its later entry at " + *readAgainAt;
            } else {
                message = name + " is dropped, also from every machine's record: " + reason;
            }
            Add(strategiesOffset, Severity::error, "layer-dropped", std::move(message));
            return;
        }
        CheckInteger(element, u"ver", reading.layer.ver);
        CheckInteger(element, u"consistent", reading.layer.consistent);
        if (element.Member(u"ver") == nullptr) {
            Add(element.offset, Severity::warning, "missing-ver",
                name + " has no \"ver\": it reads as 0");
        }
        if (element.Member(u"consistent") == nullptr) {
            Add(element.offset, Severity::warning, "missing-consistent",
                name +
                    " has no \"consistent\": it reads as 0, so the layer is drawn again at "
                    "every start of the host");
        }
        // The pointer is used without a test: this relies on the reader refusing a layer without
        // "strategies", and refused layers have returned above.
        if (strategies->kind == ScannedKind::object) {
            Add(strategiesOffset, Severity::error, "strategies-object",
                name +
                    ": \"strategies\" is an object, not an array: it reads as one strategy "
                    "with id 0 and percentage 0, so no machine is ever assigned");
            return;
        }
        std::map<std::int32_t, std::int32_t> offsetById;
        // Scanned and read strategies are paired by index. That requires the reader to make one
        // entry for each element of the array, also for an element that is not an object.
        for (std::size_t index = 0; index < strategies->elements.size(); ++index) {
            const ScannedValue& strategy = strategies->elements[index];
            const StrategyEntry& read = reading.layer.strategies[index];
            CheckStrategy(strategy, read, name);
            const ScannedValue* strategyId = strategy.Member(u"id");
            // An id that is missing or of another kind is a matter for CheckStrategy. Counted
            // here, several such strategies would be called duplicates of an id that nobody wrote.
            if (strategyId == nullptr || strategyId->kind != ScannedKind::integer) {
                continue;
            }
            // An existing entry stays as it is, so of three equal ids the second and the third
            // both point to the first. Ids are compared as read: two different literals that wrap
            // to the same 32-bit value count as duplicates.
            const auto [earlier, first] = offsetById.emplace(read.id, strategyId->offset);
            if (!first) {
                Add(strategyId->offset, Severity::warning, "duplicate-strategy-id",
                    "strategy id " + std::to_string(read.id) + " is given twice in " + name +
                        " (also at " + PositionText(earlier->second) +
                        "): the host cannot tell the two strategies apart");
            }
        }
    }

    // Warns about every key of the object that the component does not read, naming the key it
    // most likely meant; answers the member whose key was meant as wanted, if any.
    std::optional<ScannedMember> CheckUnknownKeys(const ScannedValue& object, bool layer,
                                                  std::u16string_view wanted) {
        const std::vector<std::u16string_view>& known = layer ? layerKeys : strategyKeys;
        const std::vector<std::u16string_view>& others = layer ? strategyKeys : layerKeys;
        std::optional<ScannedMember> misspelt;
        const bool wantedMissing = object.Member(wanted) == nullptr;
        for (const ScannedMember& member : object.members) {
            // The comparison is exact, so Ver is unknown; SuggestedKey ignores case and then
            // offers ver at distance 0.
            if (std::find(known.begin(), known.end(), member.key) != known.end()) {
                continue;
            }
            std::string advice;
            // A near key is looked for first. For hit in a layer the nearest layer key, id, is two
            // edits away and the limit for three units is one, so the branch below gets to say
            // that it is a strategy's key.
            if (const auto meant = SuggestedKey(member.key, known)) {
                advice = ": did you mean " + Quoted(*meant) + "?";
                // Beside a correctly written key a misspelling explains nothing, so it is answered
                // only when the wanted key is missing. If several members were meant as that key,
                // the last one is answered.
                if (*meant == wanted && wantedMissing) {
                    misspelt = member;
                }
            } else if (std::find(others.begin(), others.end(), member.key) != others.end()) {
                advice = layer ? ": it is a strategy's key, not a layer's"
                               : ": it is a layer's key, not a strategy's";
            }
            Add(member.keyOffset, Severity::warning, "unknown-key",
                "the component does not read the key " + Quoted(member.key) + " in a " +
                    (layer ? "layer" : "strategy") + advice);
        }
        return misspelt;
    }

    // Records written by lumenpyx before it wrote such units as escapes hold U+FFFD in their
    // place, so the text read back is another one.
    void CheckSurrogates(std::int32_t offset, std::u16string_view value, const std::string& what,
                         const std::string& consequence) {
        for (std::size_t index = 0; index < value.size(); ++index) {
            const char16_t unit = value[index];
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            // A high unit with a low one behind it is a proper pair. Stepping over both keeps the
            // low half from being taken for a lone one in the next round: D83D DE00 passes, D83D
            // alone is reported.
            if (high && index + 1 < value.size() && value[index + 1] >= 0xDC00 &&
                value[index + 1] <= 0xDFFF) {
                ++index;
                continue;
            }
            if (high || low) {
                char code[8];
                std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(unit));
                Add(offset, Severity::warning, "unpaired-surrogate",
                    what + "(\\u" + code + ")" + consequence);
                // One finding for each text is enough, since its consequence is the same for
                // further units.
                return;
            }
        }
    }

    void CheckStrategy(const ScannedValue& element, const StrategyEntry& strategy,
                       const std::string& layerName) {
        if (element.kind != ScannedKind::object) {
            Add(element.offset, Severity::warning, "strategy-not-object",
                "a strategy of " + layerName + " is " + Describe(element) +
                    ", not an object: it reads as id 0 with percentage 0");
            return;
        }
        // The answer is dropped: unlike in a layer, no later message depends on which key was
        // misspelt.
        CheckUnknownKeys(element, false, u"");
        CheckInteger(element, u"id", strategy.id);
        CheckInteger(element, u"percentage", strategy.percentage);
        CheckInteger(element, u"hit", strategy.hit);
        if (element.Member(u"percentage") == nullptr) {
            Add(element.offset, Severity::warning, "missing-percentage",
                StrategyName(strategy) + " of " + layerName +
                    " has no \"percentage\": it reads as 0, so it is never drawn");
        }
        if (const ScannedValue* name = element.Member(u"name");
            name != nullptr && name->kind == ScannedKind::string) {
            CheckSurrogates(name->offset, strategy.name,
                            "the name of strategy " + std::to_string(strategy.id) +
                                " holds an unpaired UTF-16 surrogate ",
                            ": records written by earlier versions of lumenpyx lose it (they save "
                            "U+FFFD instead)");
        }
        const ScannedValue* id = element.Member(u"id");
        // The id is tested as read, so a literal that wraps to 0, such as 4294967296, is caught
        // too. An id of another kind is left out because CheckInteger has already told what it
        // reads as.
        if (strategy.id == 0 && (id == nullptr || id->kind == ScannedKind::integer)) {
            Add(id != nullptr ? id->offset : element.offset, Severity::warning, "strategy-id-zero",
                "strategy id 0 in " + layerName +
                    ": the host cannot tell it from no strategy drawn");
        }
    }

    // A key that holds a value other than an integer reads as the value the reader gave, and so
    // does an integer outside 32 bits, which the parser wraps.
    void CheckInteger(const ScannedValue& object, std::u16string_view key, std::int32_t read) {
        // A missing key is no matter for this check. The callers report it where its absence has
        // an effect, and they word that effect.
        const ScannedValue* value = object.Member(key);
        if (value == nullptr) {
            return;
        }
        if (value->kind == ScannedKind::integer) {
            // Comparing as text avoids converting the literal, so its length does not matter.
            // 4294967297 reads as 1 and the texts differ, while 007 is first brought to 7 and
            // matches.
            const std::string literal = CanonicalInteger(
                std::u16string_view(text).substr(value->offset, value->end - value->offset));
            if (literal != std::to_string(read)) {
                Add(value->offset, Severity::warning, "integer-wrapped",
                    Quoted(key) + " is " + literal + ", outside the 32-bit range: it reads as " +
                        std::to_string(read));
            }
            return;
        }
        Add(value->offset, Severity::warning, "not-an-integer",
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
            Add(root.elements[indices[later]].offset, Severity::warning, "duplicate-layer-id",
                "duplicate id: " + name + " is also given at " +
                    PositionText(root.elements[previous].offset) +
                    "; the component joins them into one layer with the strategies of both and "
                    "\"ver\" and \"consistent\" of this later one");
        }
        // The first invalid element after each one, found in one walk back.
        std::vector<std::optional<std::size_t>> erasedBy(indices.size());
        // The test compares before it lowers position, so the body sees the last position down to
        // 1 and fills the entry before each. For taken, taken, refused the entries become the
        // third element's index twice and none for the last.
        for (std::size_t position = indices.size(); position-- > 1;) {
            erasedBy[position - 1] =
                readings[indices[position]].taken ? erasedBy[position] : indices[position];
        }
        for (std::size_t position = 0; position < indices.size(); ++position) {
            // Only an element that was read can be erased. A refused one already has its own error
            // from CheckLayer.
            if (readings[indices[position]].taken && erasedBy[position].has_value()) {
                Add(root.elements[indices[position]].offset, Severity::error, "layer-erased",
                    name + " given here is erased by the invalid layer with the same id at " +
                        PositionText(root.elements[*erasedBy[position]].offset));
            }
        }
    }

    // Judges the layer as joined from all its elements, not each element alone. The scanned
    // strategies are gathered in file order, so that an index means the same strategy in
    // strategyValues, in layer.strategies and in the split.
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
            // An object reads as one strategy with no array element behind it, which would upset
            // the pairing by index. CheckLayer has already reported it, so the percentages are
            // left alone.
            if (strategies->kind == ScannedKind::object) {
                return;
            }
            // Ends on the last element that was read, so findings about the total point to the
            // "strategies" key of the last part joined.
            strategiesOffset = element.KeyOffset(u"strategies");
            for (const ScannedValue& strategy : strategies->elements) {
                strategyValues.push_back(&strategy);
            }
        }
        const std::string name = LayerName(layer.id);
        // The draw is run for all 100 numbers, so each count in the split can be quoted as a
        // percentage as it stands.
        const ExpectedSplit split = SplitOf(layer.strategies);
        // Wider than the percentages: two values near the 32-bit limit would already overflow a
        // 32-bit sum.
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
            // The count of several hits belongs to the layer as a whole, so each negative
            // percentage in the same layer gets the same effect text.
            std::string effect =
                split.severalHit > 0
                    ? "so for " + std::to_string(split.severalHit) +
                          "% of machines two strategies are drawn and the host gets the earlier"
                    : "and it never wins";
            Add(percentage != nullptr ? percentage->offset : strategyValues[index]->offset,
                Severity::warning, "negative-percentage",
                "negative percentage " + std::to_string(strategy.percentage) + " in " + name +
                    ": the later slices move down, " + effect);
        }
        const std::string total =
            "the percentages of " + name + " add up to " + std::to_string(sum);
        // Asks the draw and not the sum, as negative percentages can make the sum a poor guide to
        // how many numbers hit nothing. This finding and the next do not exclude each other.
        if (split.nothingHit > 0) {
            Add(strategiesOffset, Severity::warning, "percentages-below-100",
                total + ": with a chance of " + std::to_string(split.nothingHit) +
                    "% no strategy is drawn and the host gets 0");
        }
        if (sum > drawNumbers) {
            std::string lost;
            for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
                const StrategyEntry& strategy = layer.strategies[index];
                // Names only strategies that get less than they ask for. With percentage 70 and 40
                // numbers that hit it, the text says 40% instead of 70%; with none, that it can
                // never be drawn.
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
            Add(strategiesOffset, Severity::warning, "percentages-above-100",
                total + ": what lies beyond 99 is never drawn" + lost);
        }
    }

    // All offsets in the scan and in the checks count code units of this text, so it must not
    // change during a run.
    std::u16string text;
    TextPositions positions;
    std::vector<Finding> findings;
    // Has to agree with the keys the reader looks up, or a key in use would be reported as
    // unknown. The order counts as well: SuggestedKey prefers the earlier of two equally near
    // keys.
    const std::vector<std::u16string_view> layerKeys = {u"id", u"ver", u"consistent",
                                                        u"strategies"};
    const std::vector<std::u16string_view> strategyKeys = {u"id", u"name", u"percentage", u"hit"};
    // The layer the findings being added concern.
    std::optional<std::u16string> currentLayer;
    // No layer is valid, so nothing is dropped from any record.
    bool fileIgnored = false;
};

}  // namespace

std::vector<Finding> LintBytes(std::string_view bytes) {
    // Held until the findings are complete, because the reading and the trial draws run the
    // engine's own code, which must not write or log here.
    const DryRun dryRun;
    // DecodeText is given no length and depends on the zeros to find the end. They go on a copy,
    // as the view belongs to the caller and Run still examines the bytes without them.
    std::string terminated(bytes);
    terminated.append(terminatingZeros, '\0');
    std::optional<std::u16string> text = PnJson::DecodeText(terminated.data());
    if (!text.has_value()) {
        // Without decoded text there is nothing to point into, so the finding stands at the start
        // of the file.
        return {{1, 1, Severity::error, "unconvertible-bytes", std::nullopt,
                 "the system refuses to convert the file's bytes: the component ignores the "
                 "whole file",
                 std::nullopt}};
    }
    return Linter(std::move(*text)).Run(bytes);
}

// A file that cannot be read gives a list with a single finding, not a separate kind of failure.
// Callers thus handle one result, and LintExitCode recognises the case by the finding's id.
std::vector<Finding> LintFile(const std::u16string& path) {
    std::optional<std::string> reason = UnreadableReason(path);
    std::string bytes;
    if (!reason.has_value()) {
        // Cleared so that, after a failed read, LastErrorText cannot tell of an error left from an
        // earlier call.
        platform::ClearLastError();
        switch (platform::CurrentPlatform().ReadWholeFile(path, largestReadableFile, bytes)) {
            case platform::ReadFileStatus::ok:
                return LintBytes(bytes);
            case platform::ReadFileStatus::tooLarge:
                reason = "it is larger than the component reads (4 GiB)";
                break;
            case platform::ReadFileStatus::readFailed:
                reason = "reading it failed: " +
                         platform::LastErrorText().value_or("it ended before its size");
                break;
            case platform::ReadFileStatus::cannotOpen:
                // The reader tells only that it could not open the file; the system tells why.
                reason = "it cannot be opened: " + platform::ReadingProblem(path).value_or(
                                                       "another program holds it open for writing");
                break;
        }
    }
    // The successful read has returned, so the reason was set either by the attribute test or by
    // the switch.
    return {UnreadableFileFinding(reason.value_or(""))};
}

Finding UnreadableFileFinding(const std::string& reason) {
    return {1,
            1,
            Severity::error,
            "unreadable-file",
            std::nullopt,
            "the file cannot be read: " + reason,
            std::nullopt};
}

std::vector<std::u16string> DataFilesIn(const std::u16string& folder) {
    std::vector<std::u16string> files;
    for (const std::u16string_view below : {u"", u"data\\"}) {
        for (const std::u16string_view name :
             {u"pyxconfig.json", u"pyxconfigTid.json", u"pyxrecord.json"}) {
            std::u16string path = folder;
            // The names are appended directly, so a folder that is not empty has to end with its
            // separator. Files in the folder itself come before those in data, each group in the
            // order listed.
            path.append(below).append(name);
            const auto attributes = platform::CurrentPlatform().QueryAttributes(path);
            if (attributes.has_value() && !attributes->directory) {
                files.push_back(std::move(path));
            }
        }
    }
    return files;
}

std::optional<std::string> UnreadableReason(const std::u16string& path) {
    // Passing this test does not mean that the file can be opened. LintFile still meets that
    // failure when it reads.
    const auto attributes = platform::CurrentPlatform().QueryAttributes(path);
    if (!attributes.has_value()) {
        // Windows finds no attributes for a named pipe or a device, which do exist.
        if (platform::ReadingProblem(path) == platform::notARegularFile) {
            return "it cannot be opened: " + std::string(platform::notARegularFile);
        }
        return "it does not exist";
    }
    if (attributes->directory) {
        return "it is a directory";
    }
    return std::nullopt;
}

namespace {

std::string SeverityText(Severity severity, bool colour) {
    const char* word = severity == Severity::error ? "error" : "warning";
    if (!colour) {
        return word;
    }
    // Terminal sequences for bold red and bold magenta. The reset at the end keeps the rest of the
    // line in its normal colour.
    return std::string(severity == Severity::error ? "\x1b[1;31m" : "\x1b[1;35m") + word +
           "\x1b[0m";
}

}  // namespace

std::string AllowanceName(const Finding& finding) {
    // Gives layer-dropped:abc for a finding in layer abc, and the bare id for one about the whole
    // file. A layer with the empty id still gets the colon, which keeps the two apart.
    return finding.layer.has_value() ? finding.id + ":" + Utf8(*finding.layer) : finding.id;
}

bool Accepts(const std::string& allowance, const Finding& finding) {
    // The bare id accepts this kind of finding in any layer, the longer form in one layer only.
    // Both are compared exactly, case included.
    return allowance == finding.id || allowance == AllowanceName(finding);
}

bool IsAllowed(const Finding& finding, const std::vector<std::string>& allowances) {
    return std::any_of(allowances.begin(), allowances.end(),
                       [&](const std::string& allowance) { return Accepts(allowance, finding); });
}

std::string FindingLine(std::string_view fileName, const Finding& finding, bool colour) {
    // The text in brackets starts with the form Accepts takes, so an allowance can be copied from
    // the output. A parser code follows after a semicolon and is not part of it.
    std::string detail = AllowanceName(finding);
    if (finding.parseErrorCode.has_value()) {
        detail += "; parser code " + std::to_string(*finding.parseErrorCode);
    }
    return std::string(fileName) + ":" + std::to_string(finding.line) + ":" +
           std::to_string(finding.column) + ": " + SeverityText(finding.severity, colour) + ": " +
           finding.message + " [" + detail + "]";
}

int LintExitCode(const std::vector<Finding>& findings) {
    int code = exitClean;
    for (const Finding& finding : findings) {
        // Taking the maximum relies on the order of the codes, 0, 1 and 2, so one unreadable file
        // outweighs findings elsewhere. Severity plays no part: a single warning already gives
        // exitFindings.
        code = std::max(code, finding.id == "unreadable-file" ? exitTrouble : exitFindings);
    }
    return code;
}

}  // namespace lumenpyx::authoring
