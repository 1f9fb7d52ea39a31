// The cycle's machine-wide lock on the record: held from the load to the save, waited for with
// a bound, the only shelter of the removal of stale temporary files, and released before the
// reports.
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/experiment_manager.h"
#include "engine_fixture.h"
#include "platform/platform.h"
#include "platform/platform_wrapper.h"
#include "support/out_of_memory_on_read.h"

namespace lumenpyx {
namespace {

using testing::EngineFixture;

using testing::dataDirectory;
using testing::recordPath;
const std::u16string lockPath = u"C:\\work\\data\\pyxrecord.json.lock";
using testing::configurationPath;
const char* const configuration =
    R"([{"id":"A","ver":1,"consistent":1,"strategies":[{"id":5,"percentage":100}]}])";

// Notes, at each file step of the cycle, how many locks the memory platform has granted and
// not yet released.
class LockWitness : public platform::PlatformWrapper {
  public:
    explicit LockWitness(testing::MemoryPlatform& memoryPlatform)
        : PlatformWrapper(memoryPlatform), memory(memoryPlatform) {}

    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override {
        steps.push_back("read " + std::to_string(memory.HeldLockCount()));
        return PlatformWrapper::ReadWholeFile(path, sizeLimit, bytes);
    }
    std::size_t RemoveStaleTemporaryFiles(const std::u16string& path) override {
        steps.push_back("remove stale " + std::to_string(memory.HeldLockCount()));
        return PlatformWrapper::RemoveStaleTemporaryFiles(path);
    }
    platform::ReplaceFileResult ReplaceFile(const std::u16string& path,
                                            std::string_view bytes) override {
        steps.push_back("replace " + std::to_string(memory.HeldLockCount()));
        return PlatformWrapper::ReplaceFile(path, bytes);
    }

    std::vector<std::string> steps;

  private:
    testing::MemoryPlatform& memory;
};

TEST(RecordLockTest, HeldFromTheLoadToTheSaveAndReleasedAfter) {
    EngineFixture fixture;
    fixture.Platform().AddFile(recordPath, "[]");
    fixture.Platform().AddFile(configurationPath, configuration);
    LockWitness witness(fixture.Platform());
    platform::ScopedPlatform installed(witness);
    ExperimentManager manager;
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);

    const std::vector<std::pair<std::u16string, std::uint32_t>> requests = {{lockPath, 5000}};
    EXPECT_EQ(fixture.Platform().LockRequests(), requests);
    // The record, the shared settings file and the configuration are read under it.
    const std::vector<std::string> steps = {"read 1", "read 1", "read 1", "remove stale 1",
                                            "replace 1"};
    EXPECT_EQ(witness.steps, steps);
    EXPECT_EQ(fixture.Platform().StaleRemovalRequests(), std::vector<std::u16string>{recordPath});
    EXPECT_EQ(fixture.Platform().HeldLockCount(), 0u);
    EXPECT_EQ(manager.QueryStrategy(u"A"), 5);
}

// The reports read the saved table alone: a process waiting for the record must not wait for
// them too. Each strategy's report starts with its client's Init.
TEST(RecordLockTest, ReleasedBeforeTheReports) {
    EngineFixture fixture;
    fixture.Platform().AddFile(
        configurationPath,
        R"([{"id":"A","ver":1,"consistent":1,"strategies":[{"id":5,"percentage":50},)"
        R"({"id":6,"percentage":50}]},)"
        R"({"id":"B","ver":2,"consistent":0,"strategies":[{"id":7,"percentage":100}]}])");
    ExperimentManager manager;
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);

    EXPECT_EQ(fixture.Platform().LockRequests().size(), 1u);
    EXPECT_EQ(EngineFixture::HeldLockCountsAtInit(), std::vector<std::size_t>(3, 0));
    EXPECT_EQ(manager.QueryStrategy(u"B"), 7);
}

// Notes how each replacement leaves its rename's durability, and when the folder is flushed:
// how many locks are held then and how many reports were made before it.
class DurabilityWitness : public platform::PlatformWrapper {
  public:
    explicit DurabilityWitness(testing::MemoryPlatform& memoryPlatform)
        : PlatformWrapper(memoryPlatform), memory(memoryPlatform) {}

    platform::ReplaceFileResult ReplaceFileFrom(const std::u16string& path,
                                                const platform::ByteSource& bytes,
                                                platform::RenameDurability durability) override {
        steps.push_back(durability == platform::RenameDurability::flushFolder
                            ? "replace, folder flushed"
                            : "replace, folder left");
        return memory.ReplaceFileFrom(path, bytes, durability);
    }
    void FlushFolder(const std::u16string& path) override {
        steps.push_back("flush folder, " + std::to_string(memory.HeldLockCount()) +
                        " locks held, " + std::to_string(EngineFixture::Calls().size()) +
                        " reporter calls before");
        PlatformWrapper::FlushFolder(path);
    }

    std::vector<std::string> steps;

  private:
    testing::MemoryPlatform& memory;
};

// The cycle's write leaves the folder's flush until the lock is released, and makes it before
// the reports, so that the record is durable before the start returns. A failed write renamed
// nothing, so nothing is flushed.
TEST(RecordLockTest, FolderFlushedAfterTheReleaseAndBeforeTheReports) {
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull);
        EngineFixture fixture;
        fixture.Platform().AddFile(configurationPath, configuration);
        if (diskFull) {
            fixture.Platform().SetReplacementWriteLimit(0);
        }
        DurabilityWitness witness(fixture.Platform());
        platform::ScopedPlatform installed(witness);
        ExperimentManager manager;
        EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);

        std::vector<std::string> expected = {"replace, folder left"};
        if (!diskFull) {
            expected.push_back("flush folder, 0 locks held, 0 reporter calls before");
        }
        EXPECT_EQ(witness.steps, expected);
        EXPECT_FALSE(EngineFixture::Calls().empty());
        EXPECT_EQ(
            fixture.Platform().FolderFlushRequests(),
            diskFull ? std::vector<std::u16string>{} : std::vector<std::u16string>{recordPath});
    }
}

// A save outside the cycle (the authoring tools' edits) takes no lock of its own: its rename is
// made durable with the replacement.
TEST(RecordLockTest, SaveOutsideTheCycleFlushesTheFolderWithTheReplacement) {
    EngineFixture fixture;
    DurabilityWitness witness(fixture.Platform());
    platform::ScopedPlatform installed(witness);
    ExperimentManager manager;
    manager.Start(dataDirectory.c_str());
    witness.steps.clear();
    const std::u16string id = u"A";
    manager.layers[id].id = id;
    EXPECT_TRUE(manager.SaveRecord());
    EXPECT_EQ(witness.steps, std::vector<std::string>{"replace, folder flushed"});
}

TEST(RecordLockTest, ReleasedWhenAnExceptionLeavesTheCycle) {
    EngineFixture fixture;
    fixture.Platform().AddFile(configurationPath, configuration);
    testing::OutOfMemoryOnRead failing(fixture.Platform());
    platform::ScopedPlatform installed(failing);
    ExperimentManager manager;
    EXPECT_THROW(manager.Start(dataDirectory.c_str()), std::bad_alloc);
    EXPECT_EQ(fixture.Platform().LockRequests().size(), 1u);
    EXPECT_EQ(fixture.Platform().HeldLockCount(), 0u);
}

// A lock file that cannot be opened, as in a folder that denies access.
class UnopenableLock : public platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;
    platform::FileLockAnswer LockFile(const std::u16string&, std::uint32_t) override {
        return platform::FileLockAnswer{};
    }
};

// Without the lock the cycle runs as it always did: the same log lines, the same record; only
// a wait that ran out says so, first. Stale temporary files are then left for a later cycle.
struct UnlockedCase {
    const char* name;
    bool heldElsewhere;  // else the lock file cannot be opened at all
    std::vector<std::u16string> firstLines;
};

class RecordLockUnavailable : public ::testing::TestWithParam<UnlockedCase> {};

TEST_P(RecordLockUnavailable, CycleRunsAsWithoutALock) {
    const UnlockedCase& test = GetParam();
    EngineFixture fixture;
    fixture.Platform().AddFile(configurationPath, configuration);
    UnopenableLock unopenable(fixture.Platform());
    if (test.heldElsewhere) {
        fixture.Platform().HoldLockElsewhere(lockPath);
    }
    platform::ScopedPlatform installed(
        test.heldElsewhere ? static_cast<platform::Platform&>(fixture.Platform()) : unopenable);
    ExperimentManager manager;
    EXPECT_EQ(manager.Start(dataDirectory.c_str()), 1);

    std::vector<std::u16string> expected = test.firstLines;
    const std::vector<std::u16string> cycle = {u"begin load local abtest record",
                                               u"get json file path : " + recordPath,
                                               u"local abtest record file not found",
                                               u"begin update local abtest record",
                                               u"get json file path : " + configurationPath,
                                               u"layer : A strategy : 5",
                                               u"get json file path : " + recordPath};
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(fixture.LogLines(), expected);
    EXPECT_TRUE(fixture.Platform().StaleRemovalRequests().empty());
    EXPECT_TRUE(fixture.Platform().FileBytes(recordPath).has_value());
    EXPECT_EQ(manager.QueryStrategy(u"A"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLockUnavailable,
    ::testing::Values(UnlockedCase{"WaitRanOut", true, {u"wait for abtest record lock timed out"}},
                      UnlockedCase{"CannotBeOpened", false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lumenpyx
