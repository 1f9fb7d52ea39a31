// Malformed configurations and records, each run through a real host process on a real data
// directory: the host never crashes, Initialize answers 1, and a good record is never lost.
// When only the configuration is bad and names no usable layer, the record stays byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "json/value.h"
#include "reliability/data_directory.h"
#include "reliability/host_answers.h"
#include "support/file_bytes.h"

namespace lumenpyx::testing {
namespace {

// With the first id 70, the good layers layer-0 to layer-3 must answer 70, 71, 72 and 73.
constexpr int goodLayerCount = 4;
constexpr int goodFirstStrategyId = 70;
// A few megabytes: far beyond any real configuration.
constexpr std::size_t hugeStringLength = 3 * 1024 * 1024;

// value() throws when there are no bytes to give, so an unreadable corpus file fails its test
// instead of passing as an empty input.
std::string CorpusFile(const char* name) {
    return ReadBytes(std::filesystem::path(LUMENPYX_TESTS_SOURCE_DIR) / "bad_input" / name).value();
}

struct BadInput {
    const char* name;
    // A function rather than a string, so that files are read and the huge strings built only when
    // a test runs, not while GoogleTest registers the parameters.
    std::function<std::string()> bytes;
    // True when a configuration of these bytes still names a usable layer, so the merge may
    // rightly change the record; such a record must still be whole afterwards.
    bool namesUsableLayer;
};

// The lambda keeps only the pointer to the file name, so file must outlive the registration;
// string literals do.
BadInput FromCorpus(const char* name, const char* file, bool namesUsableLayer = false) {
    return {name, [file] { return CorpusFile(file); }, namesUsableLayer};
}

std::vector<std::string> GoodLayers() {
    std::vector<std::string> layers;
    for (int index = 0; index < goodLayerCount; ++index) {
        layers.push_back(LayerName(index));
    }
    return layers;
}

// Holds only for runs that asked for GoodLayers(): at() throws for a layer without an answer,
// which fails the test as well.
void ExpectGoodAnswers(const HostAnswers& answers) {
    EXPECT_EQ(answers.exitCode, 0);
    EXPECT_EQ(answers.initialize, 1);
    for (int index = 0; index < goodLayerCount; ++index) {
        EXPECT_EQ(answers.strategies.at(LayerName(index)), goodFirstStrategyId + index);
    }
}

// Checks only that the record parses as JSON, not which layers it holds.
bool RecordLoads(const DataDirectory& data) {
    PnJson::Document record;
    return record.LoadFile((data.RecordPath()).u16string().c_str()) != 0;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {
  protected:
    // One installation serves all tests of a suite. BadRecordEntryTest inherits these functions
    // and the same static pointer; suites run one after another, so each makes its own host and
    // clears the pointer for the next.
    static void SetUpTestSuite() { host = new HostInstallation(InstallReliabilityHost()); }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }

    // The record a good configuration alone gives, on a fresh data directory.
    static std::string GoodRecord(const DataDirectory& data) {
        // Leaves this configuration in place as well as the record, and
        // AsRecordIsReplacedFromTheConfiguration depends on that for its second run.
        data.WriteConfiguration(CertainConfiguration(goodLayerCount, 1, goodFirstStrategyId));
        ExpectGoodAnswers(RunForAnswers(*host, data.Root(), GoodLayers()));
        return data.RecordBytes().value_or("");
    }

    static HostInstallation* host;
    // GoogleTest builds a new fixture object for each test, so no test sees another's
    // configuration or record.
    ScopedTemporaryDirectory work;
};

HostInstallation* BadInputTest::host = nullptr;

TEST_P(BadInputTest, AsConfigurationKeepsTheRecord) {
    const DataDirectory data(work.Path());
    const std::string record = GoodRecord(data);
    // Stops when the first run saved nothing, as the comparison below needs a real record to start
    // from.
    ASSERT_FALSE(record.empty());

    // Overwrites the good configuration, so in the second run the strategies 70 to 73 can come
    // only from the record.
    data.WriteConfiguration(GetParam().bytes());
    const HostAnswers answers = RunForAnswers(*host, data.Root(), GoodLayers());
    EXPECT_EQ(answers.exitCode, 0);
    EXPECT_EQ(answers.initialize, 1);
    // A usable layer may be merged into the record, which rules out comparing bytes; here the
    // record only has to parse.
    if (GetParam().namesUsableLayer) {
        EXPECT_TRUE(RecordLoads(data));
    } else {
        // RecordBytes() is an optional, and an empty one never equals a string, so a deleted
        // record fails here too.
        EXPECT_EQ(data.RecordBytes(), record);
        ExpectGoodAnswers(answers);
    }
}

TEST_P(BadInputTest, AsRecordIsReplacedFromTheConfiguration) {
    const DataDirectory data(work.Path());
    const std::string goodRecord = GoodRecord(data);

    // Only the record is spoiled. Every draw from the good configuration is certain (percentage
    // 100), so the rebuilt record can be expected to match the first one byte for byte.
    data.WriteRecord(GetParam().bytes());
    ExpectGoodAnswers(RunForAnswers(*host, data.Root(), GoodLayers()));
    EXPECT_EQ(data.RecordBytes(), goodRecord);
}

// Each input runs through both tests above, though namesUsableLayer matters only to the first. The
// names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Corpus, BadInputTest,
    ::testing::Values(
        FromCorpus("Truncated", "truncated.json"), FromCorpus("BinaryNoise", "binary_noise.bin"),
        FromCorpus("HugeNumbers", "huge_numbers.json", true),
        FromCorpus("Utf16WithoutByteOrderMark", "utf16_without_byte_order_mark.json"),
        FromCorpus("Utf16BigEndian", "utf16_big_endian.json"),
        FromCorpus("DeepArrayNesting", "deep_nesting.json"),
        FromCorpus("DeepObjectNesting", "deep_object_nesting.json"),
        FromCorpus("WrongTypes", "wrong_types.json", true), FromCorpus("Empty", "empty.json"),
        FromCorpus("ByteOrderMarkOnly", "byte_order_mark_only.json"),
        FromCorpus("ZeroBytes", "zero_bytes.bin"),
        FromCorpus("UnterminatedString", "unterminated_string.json"),
        FromCorpus("LoneSurrogates", "lone_surrogates.json", true),
        FromCorpus("GarbageAfterZeroByte", "trailing_garbage.json", true),
        BadInput{"HugeString", [] { return "[\"" + std::string(hugeStringLength, 'x') + "\"]"; },
                 false},
        BadInput{"HugeStrategyName",
                 [] {
                     // A well-formed layer in which only the length of the strategy name is
                     // extreme. Its id, bad-0, is none of the good layers, so it cannot stand in
                     // for one of their answers.
                     return "[{\"id\":\"bad-0\",\"ver\":1,\"consistent\":1,\"strategies\":[{\"id\":"
                            "1,\"name\":\"" +
                            std::string(hugeStringLength, 'n') + "\",\"percentage\":100}]}]";
                 },
                 true}),
    [](const auto& param) { return std::string(param.param.name); });

// Borrows the host, the work directory and GoodRecord, but its tests are plain TEST_F without a
// parameter, so they must not call GetParam().
class BadRecordEntryTest : public BadInputTest {};

TEST_F(BadRecordEntryTest, RecordThatIsADirectory) {
    const DataDirectory data(work.Path());
    data.WriteConfiguration(CertainConfiguration(goodLayerCount, 1, goodFirstStrategyId));
    // The child keeps the directory from being empty, so neither a rename over it nor a simple
    // remove can clear the way for a record file.
    std::filesystem::create_directories(data.RecordPath() / "inside");

    // The answers must be right even though the record's path cannot take a file.
    ExpectGoodAnswers(RunForAnswers(*host, data.Root(), GoodLayers()));
    EXPECT_TRUE(std::filesystem::is_directory(data.RecordPath() / "inside"));
}

TEST_F(BadRecordEntryTest, ReadOnlyRecordStaysWhole) {
    const DataDirectory data(work.Path());
    const std::string record = GoodRecord(data);
    // Takes the write permission from everyone; on Windows this amounts to the read-only
    // attribute.
    std::filesystem::permissions(data.RecordPath(),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);

    ExpectGoodAnswers(RunForAnswers(*host, data.Root(), GoodLayers()));
    EXPECT_EQ(data.RecordBytes(), record);
    // Gives the permission back so that the temporary directory can be removed, since Windows may
    // refuse to delete a read-only file.
    std::filesystem::permissions(data.RecordPath(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

}  // namespace
}  // namespace lumenpyx::testing
