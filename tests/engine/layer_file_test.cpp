// The layers read straight from a file against the layers ReadLayers reads from the document
// LoadFile makes of the same file: the answer, the table and the log lines must be the same for
// every text, valid or not, in every encoding a file may have.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document_schema.h"
#include "engine/layer_file.h"
#include "engine/record_bytes.h"
#include "engine/record_layout.h"
#include "engine_fixture.h"
#include "json/files.h"
#include "json/value.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

using namespace std::string_literals;
using testing::EngineFixture;

constexpr char16_t path[] = u"C:\\data\\layers.json";

struct Reading {
    std::optional<bool> answer;
    LayerTable table;
    std::vector<std::u16string> logLines;
};

// The log lines written since count lines were there.
std::vector<std::u16string> LinesSince(const EngineFixture& fixture, std::size_t count) {
    const std::vector<std::u16string> lines = fixture.LogLines();
    return std::vector<std::u16string>(lines.begin() + static_cast<std::ptrdiff_t>(count),
                                       lines.end());
}

Reading ReadStraight(const EngineFixture& fixture) {
    Reading reading;
    const std::size_t before = fixture.LogLines().size();
    reading.answer = ReadLayerFile(path, reading.table);
    reading.logLines = LinesSince(fixture, before);
    return reading;
}

Reading ReadThroughTheTree(const EngineFixture& fixture) {
    Reading reading;
    const std::size_t before = fixture.LogLines().size();
    PnJson::Document document;
    if (document.LoadFile(path) != 0) {
        reading.answer = ReadLayers(document, reading.table);
    }
    reading.logLines = LinesSince(fixture, before);
    return reading;
}

void ExpectSameStrategies(const std::vector<StrategyEntry>& a,
                          const std::vector<StrategyEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t index = 0; index < a.size(); ++index) {
        EXPECT_EQ(a[index].id, b[index].id);
        EXPECT_EQ(a[index].hit, b[index].hit);
        EXPECT_EQ(a[index].name, b[index].name);
        EXPECT_EQ(a[index].percentage, b[index].percentage);
    }
}

void ExpectSameReading(const Reading& straight, const Reading& tree) {
    EXPECT_EQ(straight.answer, tree.answer);
    EXPECT_EQ(straight.logLines, tree.logLines);
    ASSERT_EQ(straight.table.size(), tree.table.size());
    for (auto left = straight.table.begin(), right = tree.table.begin();
         left != straight.table.end(); ++left, ++right) {
        EXPECT_EQ(left->first, right->first);
        const LayerEntry& a = left->second;
        const LayerEntry& b = right->second;
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.ver, b.ver);
        EXPECT_EQ(a.consistent, b.consistent);
        EXPECT_EQ(a.stamp, b.stamp);
        ExpectSameStrategies(a.strategies, b.strategies);
    }
}

// The bytes of a file holding the text: UTF-8 after its mark, UTF-16 little-endian after its
// mark, and the same UTF-8 bytes without a mark, read in the ANSI code page.
std::vector<std::string> Encodings(const std::string& utf8) {
    const std::u16string units = platform::DecodeUtf8(utf8);
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : units) {
        utf16.push_back(static_cast<char>(unit & 0xFF));
        utf16.push_back(static_cast<char>(unit >> 8));
    }
    return {"\xEF\xBB\xBF" + utf8, utf16, utf8};
}

std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

const std::string layer =
    R"({"id":"L","ver":2,"consistent":1,"strategies":[{"id":7,"percentage":100}]})";

// Texts that take every turn of both readings. A layer object sits at depth 2, so a member
// holding n nested arrays reaches depth 2 + n, against the parser's limit of 256.
const std::vector<std::string> texts = {
    // Records as the component writes them, and configurations as authors do.
    "[\r\n    {\r\n        \"consistent\": 1,\r\n        \"id\": \"layer-a\",\r\n"
    "        \"strategies\": [\r\n            {\r\n                \"hit\": 1,\r\n"
    "                \"id\": 11,\r\n                \"name\": \"control\",\r\n"
    "                \"percentage\": 50\r\n            },\r\n            {\r\n"
    "                \"hit\": 0,\r\n                \"id\": 12,\r\n"
    "                \"name\": \"variant\",\r\n                \"percentage\": 50\r\n"
    "            }\r\n        ],\r\n        \"ver\": 3\r\n    }\r\n]",
    "\t[ " + layer + " ,\n" +
        R"({"id":"b","ver":-1,"consistent":0,"strategies":[{"id":1,"name":"x","percentage":60,"hit":1},{"id":2,"percentage":40}]}])",
    // Roots.
    "",
    "   ",
    "[]",
    " [ ] ",
    "[",
    "[ ",
    "]",
    "5",
    "-",
    "\"text\"",
    "true",
    "null",
    "{",
    R"({"a":{"strategies":[{}]},"b":1,"c":[]})",
    "{}",
    "[] trailing",
    "[1] ,",
    "[" + layer + "]x",
    // Elements and strategies of every kind.
    R"([{"id":"L","strategies":[]}])",
    R"([{"id":"L"}])",
    R"([{"id":"L","strategies":{}}])",
    R"([{"id":"L","strategies":5}])",
    R"([{"id":"L","strategies":"s"}])",
    R"([{"id":"L","strategies":{"id":5,"percentage":100}}])",
    R"([{"id":"L","strategies":{"a":[1,{"b":null}],"c":"d"}}])",
    R"([{"id":"L","strategies":[12,"s",null,true,[1],{}]}])",
    R"([{"id":"L","ver":1,"strategies":[{"id":1}]},{"id":"L","ver":2,"consistent":1,"strategies":[{"id":2}]}])",
    R"([{"id":"L","strategies":[{"id":1}]},{"id":"L","strategies":[]}])",
    R"([{"id":"","strategies":[{"id":1}]},3])",
    R"([3,{"id":"","strategies":[{"id":1}]}])",
    R"([{"ver":4,"strategies":[{"id":9}]}])",
    "[3]",
    "[\"L\"," + layer + "]",
    "[null,true,false,[],{}]",
    R"([{"id":"L","ver":"3","consistent":true,"strategies":[{"id":"1","percentage":"50","hit":true,"name":7}]}])",
    R"([{"id":5,"strategies":[{"id":1}]}])",
    // The last of duplicate keys counts.
    R"([{"id":"a","id":"b","ver":1,"ver":2,"strategies":[{"id":1}],"strategies":[{"id":2},{"id":3}]}])",
    R"([{"id":"a","strategies":[{"id":1}],"strategies":[]}])",
    R"([{"id":"a","strategies":[],"strategies":[{"id":1,"id":4,"name":"x","name":5}]}])",
    R"([{"strategies":[{"id":1}],"id":"z","extra":{"id":"no","strategies":[]}}])",
    // Escapes in keys and texts.
    R"([{"\u0069d":"k","str\u0061tegies":[{"n\u0061me":"\u00e9\n\t\"\\\/\b\f\r","id":1}]}])",
    R"([{"id":"\ud800x","strategies":[{"name":"\udc00\ud83d\ude00","id":1}]}])",
    R"([{"id":"\x","strategies":[{"id":1}]}])",
    R"([{"id":"\u12","strategies":[]}])",
    R"([{"id":"\u0000","strategies":[{"id":1}]}])",
    R"([{"id":"a\)",
    "[\"\\",
    // Numbers.
    R"([{"id":"n","ver":-0,"consistent":01,"strategies":[{"id":4294967297,"percentage":-2147483649}]}])",
    R"([{"id":"n","ver":1.5,"strategies":[{"id":1}]}])",
    R"([{"id":"n","ver":1e3,"strategies":[]}])",
    R"([{"id":"n","ver":-x,"strategies":[]}])",
    R"([{"id":"n","ver":-)",
    "[-]",
    "[--1]",
    // Literals, separators and cut texts.
    "[tru]",
    "[nul]",
    "[truex]",
    "[true false]",
    "[falsey]",
    "[1,]",
    "[,1]",
    "[1 2]",
    R"([{"id" "a"}])",
    R"([{"id":}])",
    R"([{"id":"a",}])",
    R"([{,}])",
    R"([{"id":"a"])",
    R"([{"id":"a")",
    "[{\"",
    "[{\"id\"",
    "[{\"id\":",
    "[{",
    "[\"",
    "[\"abc",
    "[{\"id\":\"a\"}",
    "[{\"id\":\"a\"} ",
    "[" + layer,
    "[" + layer + ",",
    // Blank runs of every length and kind, across and up to the end of the text, and the
    // characters below a space that are not blanks.
    "[\r\n \t\r\n        \t   {\"id\" \t\r\n : \"a\" ,\r\n\r\n                \"strategies\"\n:[ {"
    "}\t\t\t\t\t\t\t\t]}\r\n\t]",
    "[]       ",
    "[]        ",
    "[]         ",
    "[       ",
    "[{\"id\":\"a\",\"strategies\":[{}]}      \r\n\t]",
    "[\f]",
    "[\v]",
    "[ \x01 ]",
    "[        \x1F]",
    "[       \f" + layer + "]",
    // Keys that begin as a name does, or that a name begins, and keys cut inside a name.
    R"([{"i":1,"idx":2,"ve":3,"verx":4,"consistentx":5,"strategie":6,"id":"k","strategies":[{"nam":1,"names":2,"hitx":3,"h":4,"i":5}]}])",
    R"([{"i\u0064":"k","strategies":[{"i\d":1}]}])",
    "[{\"i",
    "[{\"id",
    "[{\"ver",
    "[{\"strategies",
    "[{\"id\":\"a\",\"strategies\":[{\"percentage",
    // Nesting at the parser's limit and past it.
    "[{\"x\":" + Nested(254) + ",\"id\":\"deep\",\"strategies\":[{}]}]",
    "[{\"x\":" + Nested(255) + ",\"id\":\"deep\",\"strategies\":[{}]}]",
    "[{\"id\":\"deep\",\"strategies\":[{\"x\":" + Nested(252) + "}]}]",
    "[{\"id\":\"deep\",\"strategies\":[{\"x\":" + Nested(253) + "}]}]",
    Nested(256),
    Nested(257),
    // Texts outside ASCII, and zero bytes, which end a text.
    "[{\"id\":\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\",\"strategies\":[{\"name\":\"\xE2\x82\xAC\"}]"
    "}]",
    "[{\"id\":\"a\xFF\xFE b\",\"strategies\":[{\"name\":\"\xC0\x80\xED\xA0\x80\"}]}]",
    "[{\"id\":\"\xE2\x82\",\"strategies\":[{}]}]",
    "[" + layer + "]\0[x"s,
    "[{\"id\":\"a\0b\",\"strategies\":[{}]}]"s,
    "\0[]"s,
};

// Both readings of the bytes in every encoding, in a fixture of their own.
void ExpectSameReadingInEveryEncoding(const std::string& text) {
    for (const std::string& bytes : Encodings(text)) {
        SCOPED_TRACE(bytes);
        EngineFixture fixture;
        fixture.Platform().AddFile(path, bytes);
        const Reading straight = ReadStraight(fixture);
        const Reading tree = ReadThroughTheTree(fixture);
        ExpectSameReading(straight, tree);
    }
}

TEST(LayerFileTest, ReadsEveryTextAsTheTreeDoes) {
    for (const std::string& text : texts) {
        ExpectSameReadingInEveryEncoding(text);
    }
}

// A root array of layers with these ids, in this order; an id starting with "!" stands for an
// entry of that id whose strategies drop it. The strategy's id is the element's place.
std::string LayersWithIds(const std::vector<std::string>& ids) {
    std::string text = "[";
    for (std::size_t place = 0; place < ids.size(); ++place) {
        const bool dropped = ids[place].front() == '!';
        text += (place == 0 ? "{\"id\":\"" : ",{\"id\":\"") +
                (dropped ? ids[place].substr(1) : ids[place]) + "\",\"strategies\":" +
                (dropped ? "[]" : "[{\"id\":" + std::to_string(place) + "}]") + "}";
    }
    return text + "]";
}

std::vector<std::string> NumberedIds(int count) {
    std::vector<std::string> ids;
    for (int index = 0; index < count; ++index) {
        ids.push_back("layer-" + std::to_string(index));
    }
    return ids;
}

// Ids in every order the place of each is found in: after the one stored before, elsewhere, at
// an entry of the same id, and after a dropped layer.
TEST(LayerFileTest, LayersInAnyOrderOfIdsAreReadAsTheTreeDoes) {
    std::vector<std::string> descending = NumberedIds(40);
    std::reverse(descending.begin(), descending.end());
    const std::vector<std::vector<std::string>> orders = {
        {"a", "b", "c", "d"},
        {"d", "c", "b", "a"},
        NumberedIds(130),
        descending,
        {"b", "d", "f", "c", "e", "a", "g"},
        {"a", "b", "a", "c", "b", "a"},
        {"b", "b", "b", "a", "a"},
        {"a", "b", "!b", "c", "b", "a"},
        {"a", "b", "c", "!a", "b", "a", "d"},
        {"!x", "a", "!a", "!a", "a"},
        {"layer-1", "layer-10", "layer-2", "!layer-10", "layer-11", "layer-100", "layer-1"},
    };
    for (const std::vector<std::string>& ids : orders) {
        ExpectSameReadingInEveryEncoding(LayersWithIds(ids));
    }
}

// Bytes outside ASCII, well-formed or not, at every place of the blocks that long runs of ASCII
// are checked in, and at the text's end.
TEST(LayerFileTest, BytesOutsideAsciiAfterLongAsciiRunsAreReadAsTheTreeDoes) {
    for (std::size_t run = 0; run < 80; ++run) {
        SCOPED_TRACE(run);
        const std::string start = "[{\"id\":\"" + std::string(run, 'a');
        ExpectSameReadingInEveryEncoding(start + "\xC3\xA9\",\"strategies\":[{}]}]");
        ExpectSameReadingInEveryEncoding(start + "\xFF\",\"strategies\":[{}]}]");
        ExpectSameReadingInEveryEncoding(start + "\",\"strategies\":[{}]}]\xF0\x9F\x98");
    }
}

// Every key read one unit away from a wanted key: each unit changed (to another letter, to a
// quote's escape and to a letter outside ASCII), one cut off and one added. Each is compared a
// word at a time where the text has room after it and unit by unit where it ends soon after,
// so each stands in a long text and at the end of one.
TEST(LayerFileTest, KeysOneUnitAwayFromAWantedKeyAreReadAsTheTreeDoes) {
    const std::vector<std::string> names = {"id",   "ver",        "consistent", "strategies",
                                            "name", "percentage", "hit"};
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        keys.push_back(name);
        keys.push_back(name.substr(1));
        keys.push_back(name.substr(0, name.size() - 1));
        keys.push_back(name + "s");
        for (std::size_t at = 0; at < name.size(); ++at) {
            for (const std::string unit : {"X", "\\\"", "\xC3\xA9"}) {
                keys.push_back(name.substr(0, at) + unit + name.substr(at + 1));
            }
        }
    }
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const std::string member = "\"" + key + "\":5";
        ExpectSameReadingInEveryEncoding("[{\"id\":\"a\"," + member +
                                         ",\"strategies\":[{\"id\":1," + member +
                                         ",\"name\":\"long enough\"}]}]");
        ExpectSameReadingInEveryEncoding("[{\"strategies\":[{" + member + "}]," + member + "}]");
        ExpectSameReadingInEveryEncoding("[{\"id\":\"a\",\"strategies\":[{" + member + "}]}]");
        ExpectSameReadingInEveryEncoding("[{\"" + key + "\"");
        ExpectSameReadingInEveryEncoding("[{\"" + key);
    }
}

// A record as the component writes it, then cut at every byte, with a blank put in before every
// byte, with every byte replaced and with each piece of its layout taken out where it first
// stands: the layout read first, and every way out of it.
TEST(LayerFileTest, ReadsAWrittenRecordAndEveryChangeOfItAsTheTreeDoes) {
    std::string record;
    {
        EngineFixture fixture;
        LayerTable layers;
        layers[u"a\"\\\u00e9\U0001F600"] = {
            u"a\"\\\u00e9\U0001F600", 3, 1, {{11, 1, u"control", 50}, {-12, 0, u"", 2147483647}}};
        layers[u"b"] = {u"b", -1, 0, {{1, 0, u"x", 100}}};
        layers[u"c"] = {u"c", 1, 1, {}};
        record = RecordBytes(layers).substr(PnJson::utf8ByteOrderMark.size());
    }
    ExpectSameReadingInEveryEncoding(record);
    for (std::size_t index = 0; index < record.size(); ++index) {
        SCOPED_TRACE(index);
        ExpectSameReadingInEveryEncoding(record.substr(0, index));
        ExpectSameReadingInEveryEncoding(record.substr(0, index) + " " + record.substr(index));
        ExpectSameReadingInEveryEncoding(record.substr(0, index) + "x" + record.substr(index + 1));
    }
    using namespace recordLayout;
    for (const std::string_view piece :
         {recordStart, betweenElements, recordEnd, layerStart, beforeLayerId, beforeStrategies,
          beforeVer, layerEnd, strategiesStart, strategiesEnd, noStrategies, strategyStart,
          beforeStrategyId, beforeName, beforePercentage, strategyEnd}) {
        SCOPED_TRACE(piece);
        std::string changed = record;
        ExpectSameReadingInEveryEncoding(changed.erase(changed.find(piece), piece.size()));
    }
}

// A record as RecordBytes writes it is read in its own layout, element by element, without the
// general reading; a layer written without strategies, and a configuration's layout, take the
// general reading.
TEST(LayerFileTest, AWrittenRecordIsReadInItsOwnLayout) {
    struct LayoutCase {
        const char* label;
        LayerTable layers;
        std::size_t elementsInGeneral;
    };
    LayerTable many;
    for (int index = 0; index < 40; ++index) {
        const std::u16string id = u"layer-" + platform::DecodeUtf8(std::to_string(index));
        many[id] = {id, index, index % 2, {{index, 1, u"control", 50}, {-index, 0, u"b", 50}}};
    }
    const std::u16string odd = u"a\"\\\u00e9\U0001F600\n";
    const LayoutCase cases[] = {
        {"one layer, one strategy", {{u"L", {u"L", 2, 1, {{7, 0, u"", 100}}}}}, 0},
        {"escapes, text outside ASCII and numbers at their limits",
         {{odd,
           {odd,
            -2147483647 - 1,
            2147483647,
            {{11, 1, u"control\t\u00e9", 50}, {-12, 0, u"\U0001F600", 2147483647}}}}},
         0},
        {"forty layers", many, 0},
        {"a layer without strategies among others",
         {{u"a", {u"a", 1, 1, {{1, 1, u"x", 100}}}},
          {u"b", {u"b", 1, 1, {}}},
          {u"c", {u"c", 1, 1, {{2, 0, u"y", 100}}}}},
         1},
    };
    for (const LayoutCase& layoutCase : cases) {
        SCOPED_TRACE(layoutCase.label);
        EngineFixture fixture;
        fixture.Platform().AddFile(path, RecordBytes(layoutCase.layers));
        LayerTable table;
        LayerFileReading reading;
        EXPECT_EQ(ReadLayerFile(path, table, reading), true);
        EXPECT_EQ(reading.elementsInGeneral, layoutCase.elementsInGeneral);
        EXPECT_EQ(reading.elementsAsWritten + reading.elementsInGeneral, layoutCase.layers.size());
        // What either reading took is what was written; a layer without strategies is dropped.
        for (const auto& [id, written] : layoutCase.layers) {
            SCOPED_TRACE(platform::EncodeUtf8(id));
            if (written.strategies.empty()) {
                EXPECT_EQ(table.count(id), 0u);
                continue;
            }
            ASSERT_EQ(table.count(id), 1u);
            const LayerEntry& read = table.at(id);
            EXPECT_EQ(read.ver, written.ver);
            EXPECT_EQ(read.consistent, written.consistent);
            ExpectSameStrategies(read.strategies, written.strategies);
        }
    }
    EngineFixture fixture;
    fixture.Platform().AddFile(path, "[" + layer + "," + layer + "]");
    LayerTable table;
    LayerFileReading reading;
    EXPECT_EQ(ReadLayerFile(path, table, reading), true);
    EXPECT_EQ(reading.elementsAsWritten, 0u);
    EXPECT_EQ(reading.elementsInGeneral, 2u);
}

TEST(LayerFileTest, ReadsTheLayersOfAWellFormedFile) {
    EngineFixture fixture;
    fixture.Platform().AddFile(
        path, "\xEF\xBB\xBF[" + layer + R"(,{"id":"b","strategies":[{"id":1,"name":"\u00e9"}]}])");
    LayerTable table;
    EXPECT_EQ(ReadLayerFile(path, table), true);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(u"L").ver, 2);
    EXPECT_EQ(table.at(u"L").consistent, 1);
    EXPECT_EQ(table.at(u"L").strategies.at(0).id, 7);
    EXPECT_EQ(table.at(u"L").strategies.at(0).percentage, 100);
    EXPECT_EQ(table.at(u"b").strategies.at(0).name, u"\u00e9");
    EXPECT_TRUE(fixture.LogLines().empty());
}

TEST(LayerFileTest, MissingFileAndFailedParseLeaveTheTableEmpty) {
    EngineFixture fixture;
    LayerTable table;
    EXPECT_EQ(ReadLayerFile(path, table), std::nullopt);
    fixture.Platform().AddFile(path, "[" + layer + "," + layer + ",");
    EXPECT_EQ(ReadLayerFile(path, table), std::nullopt);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(fixture.LogLines().empty());
}

}  // namespace
}  // namespace lumenpyx
