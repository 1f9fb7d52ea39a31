/*
 * Checks both directions between JSON documents and layers in memory. ReadLayers fills a table
 * from a parsed document and is tested mainly through a list of cases that fix its result, its
 * table and its log lines. WriteLayer puts a layer into a document and also reports and logs each
 * strategy, so its tests look at the text, the reporter calls and the log. A last test joins the
 * two by reading back what was written.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document_schema.h"
#include "engine_fixture.h"
#include "json/value.h"

namespace lumenpyx {
namespace {

using testing::EngineFixture;

// The cases fill this by position: id, hit, name, percentage. Swapping the integer members would
// still compile and silently change what the cases mean.
struct ExpectedStrategy {
    std::int32_t id;
    std::int32_t hit;
    std::u16string name;
    std::int32_t percentage;
};

struct ExpectedLayer {
    std::u16string id;
    std::int32_t ver;
    std::int32_t consistent;
    std::vector<ExpectedStrategy> strategies;
};

struct ReadCase {
    const char* name;
    const char16_t* text;
    bool result;
    // Listed in the table's order, by ascending id, not in the document's order.
    std::vector<ExpectedLayer> layers;
    std::vector<std::u16string> logLines;
};

class ReadLayersTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLayersTest, ReadsWhatTheComponentKeeps) {
    const ReadCase& test = GetParam();
    // Created before the reading starts, since the log lines are taken from it at the end.
    EngineFixture fixture;
    PnJson::Document document;
    document.Parse(test.text);
    LayerTable table;

    EXPECT_EQ(ReadLayers(document, table), test.result);

    // Stops here on a different size, because the loop below advances an iterator over the table
    // once for each expected layer.
    ASSERT_EQ(table.size(), test.layers.size());
    auto entry = table.begin();
    for (const ExpectedLayer& expected : test.layers) {
        // Narrows each UTF-16 unit to a char, which is enough for the ASCII ids used here.
        SCOPED_TRACE(std::string(expected.id.begin(), expected.id.end()));
        // The id is held twice, as the table's key and inside the entry, and the two must agree.
        EXPECT_EQ(entry->first, expected.id);
        EXPECT_EQ(entry->second.id, expected.id);
        EXPECT_EQ(entry->second.ver, expected.ver);
        EXPECT_EQ(entry->second.consistent, expected.consistent);
        // No case has a stamp in its document; the field must be 0 after reading.
        EXPECT_EQ(entry->second.stamp, 0);
        // The loop below indexes both lists, so their sizes have to agree first.
        ASSERT_EQ(entry->second.strategies.size(), expected.strategies.size());
        for (std::size_t i = 0; i < expected.strategies.size(); ++i) {
            const StrategyEntry& strategy = entry->second.strategies[i];
            EXPECT_EQ(strategy.id, expected.strategies[i].id);
            EXPECT_EQ(strategy.hit, expected.strategies[i].hit);
            EXPECT_EQ(strategy.name, expected.strategies[i].name);
            EXPECT_EQ(strategy.percentage, expected.strategies[i].percentage);
        }
        ++entry;
    }
    // The complete log is compared, so a case with no expected lines also proves that nothing was
    // logged.
    EXPECT_EQ(fixture.LogLines(), test.logLines);
}

// The result is true exactly when a layer remains in the table, even if other elements were
// refused. Layers with the same id share one entry: strategies are appended and the later ver and
// consistent win, so strategies 1 and 2 under "L" end as one layer with ver 2. A later element
// without usable strategies removes the entry, earlier strategies included. Values of the wrong
// kind read as defaults: ver "3" and consistent true both give 0. An empty or scalar root logs
// nothing, while an object root logs a line for each member.
const ReadCase readCases[] = {
    {"WellFormedLayers",
     uR"([{"id":"b","ver":2,"consistent":1,"strategies":[{"id":7,"name":"x","percentage":50,"hit":1},
         {"id":8,"percentage":50}]},
         {"id":"a","ver":1,"consistent":0,"strategies":[{"id":3,"percentage":100}]}])",
     true,
     {{u"a", 1, 0, {{3, 0, u"", 100}}}, {u"b", 2, 1, {{7, 1, u"x", 50}, {8, 0, u"", 50}}}},
     {}},
    {"EmptyRoot", u"[]", false, {}, {}},
    {"NumberRoot", u"5", false, {}, {}},
    {"StringRoot", u"\"text\"", false, {}, {}},
    {"BoolRoot", u"true", false, {}, {}},
    {"ObjectRootOneLinePerMember",
     uR"({"a":{"strategies":[{}]},"b":1,"c":[]})",
     false,
     {},
     {u"json layer not valid", u"json layer not valid", u"json layer not valid"}},
    {"EmptyStrategies",
     uR"([{"id":"L","strategies":[]}])",
     false,
     {},
     {u"json strategies not valid"}},
    {"MissingStrategies", uR"([{"id":"L"}])", false, {}, {u"json strategies not valid"}},
    {"EmptyStrategiesObject",
     uR"([{"id":"L","strategies":{}}])",
     false,
     {},
     {u"json strategies not valid"}},
    {"StrategiesOfAnotherKind",
     uR"([{"id":"L","strategies":5}])",
     false,
     {},
     {u"json strategies not valid"}},
    {"DuplicateIdsAppendStrategies",
     uR"([{"id":"L","ver":1,"consistent":0,"strategies":[{"id":1}]},
         {"id":"L","ver":2,"consistent":1,"strategies":[{"id":2}]}])",
     true,
     {{u"L", 2, 1, {{1, 0, u"", 0}, {2, 0, u"", 0}}}},
     {}},
    {"InvalidDuplicateErasesEarlierElement",
     uR"([{"id":"L","strategies":[{"id":1}]},{"id":"L","strategies":[]}])",
     false,
     {},
     {u"json strategies not valid"}},
    {"MissingIdIsTheEmptyId",
     uR"([{"ver":4,"strategies":[{"id":9}]}])",
     true,
     {{u"", 4, 0, {{9, 0, u"", 0}}}},
     {}},
    {"NumberElementReadsAsEmptyObject", u"[3]", false, {}, {u"json strategies not valid"}},
    {"StringElementReadsAsEmptyObject",
     uR"(["L",{"id":"M","strategies":[{"id":2}]}])",
     true,
     {{u"M", 0, 0, {{2, 0, u"", 0}}}},
     {u"json strategies not valid"}},
    {"StrategiesObjectGivesOneDefaultStrategy",
     uR"([{"id":"L","strategies":{"id":5,"percentage":100}}])",
     true,
     {{u"L", 0, 0, {{0, 0, u"", 0}}}},
     {}},
    {"NumberStrategyTakesDefaults",
     uR"([{"id":"L","strategies":[12]}])",
     true,
     {{u"L", 0, 0, {{0, 0, u"", 0}}}},
     {}},
    {"NonIntegersReadAsZero",
     uR"([{"id":"L","ver":"3","consistent":true,"strategies":[{"id":"1","percentage":"50","hit":true,"name":7}]}])",
     true,
     {{u"L", 0, 0, {{0, 0, u"", 0}}}},
     {}},
};

// The prefix makes this suite Documents/ReadLayersTest, so the plain tests below can use the name
// ReadLayersTest without clashing with its fixture class.
INSTANTIATE_TEST_SUITE_P(Documents, ReadLayersTest, ::testing::ValuesIn(readCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The document is never parsed and so has no root. Unlike the empty array among the cases, which
// is refused silently, this logs a line.
TEST(ReadLayersTest, DocumentWithoutRootLogsAndReadsNothing) {
    EngineFixture fixture;
    PnJson::Document document;
    LayerTable table;
    EXPECT_FALSE(ReadLayers(document, table));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(fixture.LogLines(), std::vector<std::u16string>{u"not found layers key"});
}

// Reading adds to the table and does not clear it: "old" stays beside "new", which makes two. A
// caller who wants only the document's layers must start with an empty table.
TEST(ReadLayersTest, KeepsWhatTheTableAlreadyHeld) {
    EngineFixture fixture;
    PnJson::Document document;
    document.Parse(uR"([{"id":"new","strategies":[{"id":1}]}])");
    LayerTable table;
    table[u"old"].id = u"old";
    EXPECT_TRUE(ReadLayers(document, table));
    EXPECT_EQ(table.size(), 2u);
}

// Two strategies that differ in each field, so that a swapped or repeated strategy shows up in the
// tests below.
LayerEntry SampleLayer() {
    LayerEntry layer;
    layer.id = u"L";
    layer.ver = 3;
    layer.consistent = 1;
    layer.strategies = {{7, 1, u"a", 50}, {8, 0, u"b", 50}};
    return layer;
}

// Members come out in alphabetical order, whatever order they were set in. The text has no
// byte-order mark, and the comma between two strategies is followed by a blank before the line
// end.
TEST(WriteLayerTest, WritesTheRecordLayoutInKeyOrder) {
    EngineFixture fixture;
    PnJson::Document document;
    // Writing to element 0 of a fresh document makes its root an array, hence the outer brackets
    // in the expected text.
    WriteLayer(SampleLayer(), document.Element(0));
    EXPECT_EQ(document.ToText(),
              u"[\r\n"
              u"    {\r\n"
              u"        \"consistent\" : 1,\r\n"
              u"        \"id\" : \"L\",\r\n"
              u"        \"strategies\" : [\r\n"
              u"            {\r\n"
              u"                \"hit\" : 1,\r\n"
              u"                \"id\" : 7,\r\n"
              u"                \"name\" : \"a\",\r\n"
              u"                \"percentage\" : 50\r\n"
              u"            }, \r\n"
              u"            {\r\n"
              u"                \"hit\" : 0,\r\n"
              u"                \"id\" : 8,\r\n"
              u"                \"name\" : \"b\",\r\n"
              u"                \"percentage\" : 50\r\n"
              u"            }\r\n"
              u"        ],\r\n"
              u"        \"ver\" : 3\r\n"
              u"    }\r\n"
              u"]");
}

TEST(WriteLayerTest, ReportsAndLogsEveryStrategyInOrder) {
    EngineFixture fixture;
    PnJson::Document document;
    WriteLayer(SampleLayer(), document.Element(0));

    const std::string declaration =
        "SetFormat merv_abtest_strategy:5645 layerid:string curver:byte consistent:bit "
        "strategyid:byte ver:byte";
    // Each strategy is reported in a round of its own from Init to Release, with the layer's
    // values repeated. curver is the layer's version 3, while ver is 1 in both rounds; only
    // strategyid changes, from 7 to 8.
    const testing::ReporterCalls expected = {"Init",
                                             declaration,
                                             "AddString layerid L",
                                             "AddInt curver 3",
                                             "AddInt consistent 1",
                                             "AddInt strategyid 7",
                                             "AddInt ver 1",
                                             "Release",
                                             "Init",
                                             declaration,
                                             "AddString layerid L",
                                             "AddInt curver 3",
                                             "AddInt consistent 1",
                                             "AddInt strategyid 8",
                                             "AddInt ver 1",
                                             "Release"};
    EXPECT_EQ(EngineFixture::Calls(), expected);
    EXPECT_EQ(fixture.LogLines(),
              (std::vector<std::u16string>{u"layer : L strategy : 7", u"layer : L strategy : 8"}));
    // Each strategy's line follows its report: the second report starts after the first line.
    EXPECT_EQ(EngineFixture::LogLineCountsAtInit(), (std::vector<std::size_t>{0, 1}));
}

// Guards the agreement between writer and reader: a member name changed on one side only would
// come back as a default value.
TEST(WriteLayerTest, WrittenLayerReadsBackEqual) {
    EngineFixture fixture;
    PnJson::Document written;
    WriteLayer(SampleLayer(), written.Element(0));
    PnJson::Document read;
    // Parse answers 1 on success. Without a parsed document the rest of the test would have
    // nothing to compare.
    ASSERT_EQ(read.Parse(written.ToText().c_str()), 1);
    LayerTable table;
    ASSERT_TRUE(ReadLayers(read, table));
    // The lookup by id already proves the key, so only the other fields are compared below.
    const LayerEntry& layer = table.at(u"L");
    const LayerEntry expected = SampleLayer();
    EXPECT_EQ(layer.ver, expected.ver);
    EXPECT_EQ(layer.consistent, expected.consistent);
    // Has to hold before the loop, which indexes two strategies on each side.
    ASSERT_EQ(layer.strategies.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(layer.strategies[i].id, expected.strategies[i].id);
        EXPECT_EQ(layer.strategies[i].hit, expected.strategies[i].hit);
        EXPECT_EQ(layer.strategies[i].name, expected.strategies[i].name);
        EXPECT_EQ(layer.strategies[i].percentage, expected.strategies[i].percentage);
    }
}

}  // namespace
}  // namespace lumenpyx
