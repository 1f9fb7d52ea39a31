// What the cycle tells when the record cannot be saved, or is too large to read, or the cycle
// runs out of memory: one line each, in its place among the cycle's lines, with the record on
// disk left as it was.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/experiment_manager.h"
#include "engine/record_bytes.h"
#include "engine_fixture.h"
#include "platform/platform.h"
#include "platform/platform_wrapper.h"

namespace lumenpyx {
namespace {

using testing::EngineFixture;

using testing::configurationPath;
using testing::dataDirectory;
using testing::recordPath;
const char* const configuration =
    R"([{"id":"A","ver":1,"consistent":1,"strategies":[{"id":4,"percentage":100}]}])";
const std::string oldRecord =
    "\xEF\xBB\xBF[{\"consistent\":1,\"id\":\"A\",\"strategies\":[{\"hit\":1,\"id\":4,"
    "\"percentage\":100}],\"ver\":1}]";

// The lines of a cycle on both files, the record read and rewritten, before anything is added.
// The cycle's lines up to the write, then those of the reports that follow it.
std::vector<std::u16string> LinesBeforeTheReports() {
    return {u"begin load local abtest record", u"get json file path : " + recordPath,
            u"begin update local abtest record", u"get json file path : " + configurationPath};
}

std::vector<std::u16string> CycleLines() {
    std::vector<std::u16string> lines = LinesBeforeTheReports();
    lines.push_back(u"layer : A strategy : 4");
    lines.push_back(u"get json file path : " + recordPath);
    return lines;
}

// Every replacement fails with the result given; the log file is still the memory platform's.
class RefusedReplace : public platform::PlatformWrapper {
  public:
    RefusedReplace(platform::Platform& wrapped, platform::ReplaceFileResult refusal)
        : PlatformWrapper(wrapped), result(refusal) {}
    platform::ReplaceFileResult ReplaceFile(const std::u16string&, std::string_view) override {
        return result;
    }

  private:
    platform::ReplaceFileResult result;
};

struct SaveFailureCase {
    platform::ReplaceStep step;
    std::uint32_t systemError;
    const char16_t* line;
};

TEST(RecordFileFailuresTest, AFailedSaveLogsItsStepAndErrorCodeLast) {
    for (const SaveFailureCase& test : {
             SaveFailureCase{platform::ReplaceStep::temporaryFile, 5,
                             u"save local abtest record failed : temporary file error 5"},
             SaveFailureCase{platform::ReplaceStep::write, 112,
                             u"save local abtest record failed : write error 112"},
             SaveFailureCase{platform::ReplaceStep::flush, 1117,
                             u"save local abtest record failed : flush error 1117"},
             SaveFailureCase{platform::ReplaceStep::replace, 32,
                             u"save local abtest record failed : replace error 32"},
         }) {
        SCOPED_TRACE(test.systemError);
        EngineFixture fixture;
        fixture.Platform().AddFile(recordPath, oldRecord);
        fixture.Platform().AddFile(configurationPath, configuration);
        RefusedReplace failing(fixture.Platform(), {test.step, test.systemError});
        platform::ScopedPlatform installed(failing);

        ExperimentManager manager;
        EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);
        std::vector<std::u16string> expected = CycleLines();
        expected.push_back(test.line);
        EXPECT_EQ(fixture.LogLines(), expected);
        EXPECT_EQ(fixture.Platform().FileBytes(recordPath), oldRecord);
        EXPECT_EQ(manager.QueryStrategy(u"A"), 4);
    }
}

// The record goes to disk piece by piece: a disk that fills in its second piece fails the write
// step with the system's code, and the old record stays whole.
TEST(RecordFileFailuresTest, AWriteFailingInTheSecondPieceLeavesTheOldRecord) {
    EngineFixture fixture;
    fixture.Platform().AddFile(recordPath, oldRecord);
    std::string manyLayers = "[";
    for (int index = 0; index < 600; ++index) {
        manyLayers += (index == 0 ? "" : ",") + std::string("{\"id\":\"layer-") +
                      std::to_string(index) +
                      "\",\"ver\":1,\"consistent\":1,\"strategies\":[{\"id\":4,"
                      "\"percentage\":100}]}";
    }
    fixture.Platform().AddFile(configurationPath, manyLayers + "]");
    fixture.Platform().SetReplacementWriteLimit(recordChunkBytes + 1);

    ExperimentManager manager;
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);
    ASSERT_GT(UnreportedRecordBytes(manager.layers).size(), 2 * recordChunkBytes);
    const std::vector<std::u16string> lines = fixture.LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), u"save local abtest record failed : write error 112");
    EXPECT_EQ(fixture.Platform().FileBytes(recordPath), oldRecord);
    EXPECT_EQ(manager.QueryStrategy(u"layer-599"), 4);
}

TEST(RecordFileFailuresTest, AnEmptyTableAddsNoLine) {
    EngineFixture fixture;
    ExperimentManager manager;
    manager.Start(dataDirectory.c_str());
    // Without layers the record is left empty and the save answers failure, as always; that is
    // no failure of the file.
    EXPECT_EQ(fixture.LogLines(), (std::vector<std::u16string>{
                                      u"begin load local abtest record",
                                      u"get json file path : " + recordPath,
                                      u"local abtest record file not found",
                                      u"begin update local abtest record",
                                      u"get json file path : " + configurationPath,
                                      u"local abtest record file not found",
                                      u"get json file path : " + recordPath,
                                  }));
    EXPECT_EQ(fixture.Platform().FileBytes(recordPath), "");
}

// Reads of one file run out of memory for its bytes, as a record of hundreds of megabytes does
// in a 32-bit host.
class OutOfMemoryForFile : public platform::PlatformWrapper {
  public:
    OutOfMemoryForFile(platform::Platform& wrapped, std::u16string path)
        : PlatformWrapper(wrapped), largePath(std::move(path)) {}
    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override {
        if (path == largePath) {
            throw std::bad_alloc();
        }
        return PlatformWrapper::ReadWholeFile(path, sizeLimit, bytes);
    }

  private:
    std::u16string largePath;
};

// The line a record too large to read adds, before its usual line.
void ExpectTooLargeLines(const EngineFixture& fixture) {
    const std::vector<std::u16string> lines = fixture.LogLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], u"local abtest record file too large");
    EXPECT_EQ(lines[3], u"local abtest record file prase failed");
    EXPECT_EQ(lines[4], u"begin update local abtest record");
}

TEST(RecordFileFailuresTest, ARecordLargerThanAReadTakesIsLoggedBeforeItsParseFailure) {
    EngineFixture fixture;
    fixture.Platform().AddFile(recordPath, oldRecord);
    fixture.Platform().AddFile(configurationPath, configuration);
    fixture.Platform().SetReportedSize(recordPath, 0x100000000);
    ExperimentManager manager;
    manager.Start(dataDirectory.c_str());
    ExpectTooLargeLines(fixture);
}

TEST(RecordFileFailuresTest, ARecordLargerThanTheMemoryLeftIsLoggedBeforeItsParseFailure) {
    EngineFixture fixture;
    fixture.Platform().AddFile(recordPath, oldRecord);
    fixture.Platform().AddFile(configurationPath, configuration);
    OutOfMemoryForFile failing(fixture.Platform(), recordPath);
    platform::ScopedPlatform installed(failing);
    ExperimentManager manager;
    manager.Start(dataDirectory.c_str());
    ExpectTooLargeLines(fixture);
}

// The save runs out of memory: the exception leaves the cycle as before, after one line. The
// reports follow the write, so none is made.
class OutOfMemoryOnReplace : public platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;
    platform::ReplaceFileResult ReplaceFile(const std::u16string&, std::string_view) override {
        throw std::bad_alloc();
    }
};

TEST(RecordFileFailuresTest, ACycleOutOfMemoryLogsOneLineAndLeavesTheRecord) {
    EngineFixture fixture;
    fixture.Platform().AddFile(recordPath, oldRecord);
    fixture.Platform().AddFile(configurationPath, configuration);
    OutOfMemoryOnReplace failing(fixture.Platform());
    platform::ScopedPlatform installed(failing);

    ExperimentManager manager;
    EXPECT_THROW(manager.Start(dataDirectory.c_str()), std::bad_alloc);
    std::vector<std::u16string> expected = LinesBeforeTheReports();
    expected.push_back(u"refresh local abtest record out of memory");
    EXPECT_EQ(fixture.LogLines(), expected);
    EXPECT_EQ(fixture.Platform().FileBytes(recordPath), oldRecord);
}

}  // namespace
}  // namespace lumenpyx
