// The record written straight from the table against the record written through the document
// tree (WriteLayer, then SaveFile): the same bytes, the same reports and log lines in the same
// order, the same answer, for the table of every record fixture and for random tables.
#include "engine/record_bytes.h"

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document_schema.h"
#include "engine_fixture.h"
#include "json/files.h"
#include "json/value.h"
#include "support/file_bytes.h"

namespace lumenpyx {
namespace {

using testing::EngineFixture;

constexpr const char16_t* recordPath = u"C:\\work\\data\\pyxrecord.json";

// What a save leaves behind and what it said on the way.
struct SaveOutcome {
    int answer = 0;
    std::optional<std::string> bytes;
    testing::ReporterCalls reports;
    std::vector<std::u16string> logLines;
    std::vector<std::size_t> logLinesAtEachReport;
};

bool operator==(const SaveOutcome& left, const SaveOutcome& right) {
    return left.answer == right.answer && left.bytes == right.bytes &&
           left.reports == right.reports && left.logLines == right.logLines &&
           left.logLinesAtEachReport == right.logLinesAtEachReport;
}

std::ostream& operator<<(std::ostream& out, const SaveOutcome& outcome) {
    return out << "answer " << outcome.answer << ", " << outcome.reports.size() << " reports, "
               << outcome.logLines.size() << " log lines, bytes:\n"
               << outcome.bytes.value_or("<none>");
}

template <class Save>
SaveOutcome Saved(Save save) {
    EngineFixture fixture;
    SaveOutcome outcome;
    outcome.answer = save();
    outcome.bytes = fixture.Platform().FileBytes(recordPath);
    outcome.reports = EngineFixture::Calls();
    outcome.logLines = fixture.LogLines();
    outcome.logLinesAtEachReport = EngineFixture::LogLineCountsAtInit();
    return outcome;
}

SaveOutcome SavedThroughTheTree(const LayerTable& layers) {
    return Saved([&layers] {
        PnJson::Document document;
        int index = 0;
        for (const auto& [id, layer] : layers) {
            WriteLayer(layer, document.Element(index++));
        }
        return document.SaveFile(recordPath);
    });
}

SaveOutcome SavedStraight(const LayerTable& layers) {
    return Saved([&layers] { return PnJson::SaveFileBytes(recordPath, RecordBytes(layers)); });
}

// Whether the fixtures meet the writer's escape of a surrogate without its partner.
bool HasLoneSurrogate(std::u16string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.size() &&
            text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF) {
            ++index;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

bool HasLoneSurrogate(const LayerTable& layers) {
    for (const auto& [id, layer] : layers) {
        if (HasLoneSurrogate(layer.id)) {
            return true;
        }
        for (const StrategyEntry& strategy : layer.strategies) {
            if (HasLoneSurrogate(strategy.name)) {
                return true;
            }
        }
    }
    return false;
}

// The table a record of these bytes loads as.
LayerTable TableOf(const std::string& bytes) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform scope(memory);
    memory.AddFile(recordPath, bytes);
    PnJson::Document document;
    LayerTable layers;
    if (document.LoadFile(recordPath) != 0) {
        ReadLayers(document, layers);
    }
    return layers;
}

// Every file that the tests and the fuzzers read as a record or a configuration; the cycle
// fuzzer's inputs hold both, split by its separator.
std::vector<std::pair<std::string, std::string>> FixtureFiles() {
    const std::filesystem::path tests(LUMENPYX_TESTS_SOURCE_DIR);
    const std::filesystem::path corpus = tests.parent_path() / "fuzz" / "corpus";
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::filesystem::path& folder :
         {tests / "bad_input", corpus / "cycle_fuzzer", corpus / "json_decode_fuzzer"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string bytes = testing::ReadBytes(entry.path()).value();
            const std::string name =
                folder.filename().string() + "/" + entry.path().filename().string();
            const std::size_t separator = bytes.find("#record#");
            if (separator == std::string::npos) {
                files.emplace_back(name, bytes);
            } else {
                files.emplace_back(name + " (configuration)", bytes.substr(0, separator));
                files.emplace_back(name + " (record)", bytes.substr(separator + 8));
            }
        }
    }
    return files;
}

TEST(RecordBytesTest, EveryFixtureSavesAsThroughTheTree) {
    const std::vector<std::pair<std::string, std::string>> files = FixtureFiles();
    ASSERT_GT(files.size(), 20u);
    std::size_t withLayers = 0;
    std::size_t withLoneSurrogates = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const LayerTable layers = TableOf(bytes);
        withLayers += layers.empty() ? 0 : 1;
        const SaveOutcome straight = SavedStraight(layers);
        withLoneSurrogates += HasLoneSurrogate(layers) ? 1 : 0;
        EXPECT_EQ(straight, SavedThroughTheTree(layers));
    }
    EXPECT_GT(withLoneSurrogates, 0u);
    EXPECT_GT(withLayers, 5u) << "too few fixtures hold a layer";
}

// Units that every escape, every UTF-8 length and the number forms of the writer meet.
const std::u16string interestingUnits = {
    u'a',
    u'"',
    u'\\',
    u'/',
    u'\b',
    u'\f',
    u'\n',
    u'\r',
    u'\t',
    char16_t(1),
    char16_t(31),
    u' ',
    u'~',
    char16_t(127),
    char16_t(128),
    char16_t(255),
    char16_t(256),
    char16_t(0x7FF),
    char16_t(0x800),
    char16_t(0xFFFF),
    u'\u4e2d',
    u'\u00e9',
};

std::u16string RandomText(std::mt19937& random) {
    std::u16string text;
    const int length = static_cast<int>(random() % 6);
    for (int index = 0; index < length; ++index) {
        switch (random() % 8) {
            case 0:
                text += u"\U0001F600";
                break;
            case 1:
                // A zero unit: the tree takes texts as C strings, up to it.
                text.push_back(random() % 4 == 0 ? u'\0' : u'x');
                break;
            default:
                text.push_back(interestingUnits[random() % interestingUnits.size()]);
        }
    }
    return text;
}

std::int32_t RandomNumber(std::mt19937& random) {
    const std::int32_t extremes[] = {0, 1, -1, 100, 2147483647, -2147483647 - 1};
    return random() % 2 == 0 ? extremes[random() % std::size(extremes)]
                             : static_cast<std::int32_t>(random());
}

LayerTable RandomTable(std::mt19937& random) {
    LayerTable layers;
    const int layerCount = static_cast<int>(random() % 5);
    for (int index = 0; index < layerCount; ++index) {
        const std::u16string key = RandomText(random);
        LayerEntry& layer = layers[key];
        // The record takes the entry's own id, which the table key need not match.
        layer.id = random() % 5 == 0 ? RandomText(random) : key;
        layer.ver = RandomNumber(random);
        layer.consistent = RandomNumber(random);
        // No strategies at all leaves the member null.
        const int strategyCount = static_cast<int>(random() % 4);
        for (int strategy = 0; strategy < strategyCount; ++strategy) {
            layer.strategies.push_back({RandomNumber(random), RandomNumber(random),
                                        RandomText(random), RandomNumber(random)});
        }
    }
    return layers;
}

TEST(RecordBytesTest, RandomTablesSaveAsThroughTheTree) {
    std::mt19937 random(20261223);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const LayerTable layers = RandomTable(random);
        ASSERT_EQ(SavedStraight(layers), SavedThroughTheTree(layers));
    }
}

TEST(RecordBytesTest, EmptyTableLeavesAnEmptyFileAndAnswersZero) {
    const SaveOutcome outcome = SavedStraight({});
    EXPECT_EQ(outcome.answer, 0);
    EXPECT_EQ(outcome.bytes, "");
    EXPECT_TRUE(outcome.reports.empty());
}

// A surrogate without its partner is escaped as the writer escapes other units, on both
// writings, so the record reads back with the very units it was written from.
TEST(RecordBytesTest, LoneSurrogatesAreEscaped) {
    LayerTable layers;
    LayerEntry& layer = layers[u"L"];
    layer.id = u"L";
    StrategyEntry strategy;
    strategy.name = u"a?b?";
    strategy.name[1] = char16_t(0xD800);
    strategy.name[3] = char16_t(0xDC01);
    layer.strategies.push_back(strategy);
    const std::string bytes = RecordBytes(layers);
    EXPECT_NE(bytes.find("\"name\" : \"a\\ud800b\\udc01\""), std::string::npos) << bytes;
    EXPECT_EQ(SavedStraight(layers), SavedThroughTheTree(layers));
    const LayerTable reread = TableOf(bytes);
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread.at(u"L").strategies.at(0).name, layer.strategies[0].name);
}

}  // namespace
}  // namespace lumenpyx
