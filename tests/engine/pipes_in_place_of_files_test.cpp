// A pipe in place of any file the cycle reads or the log appends to, on both builds: the files
// live in the memory platform, and the one path under test opens a real FIFO (POSIX) or named
// pipe (Windows) through the system backend. The cycle must end at once and take the way it
// takes for a file it cannot read.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "engine/experiment_manager.h"
#include "engine_fixture.h"
#include "platform/platform_wrapper.h"
#include "support/scoped_temporary_directory.h"
#include "support/waiting_pipe.h"

namespace lumenpyx {
namespace {

using platform::RegistryRoot;
using testing::EngineFixture;
using testing::MemoryPlatform;
using testing::WaitingPipe;

using testing::configurationPath;
using testing::dataDirectory;
using testing::recordPath;
const std::u16string candidatePath = u"C:\\override\\pyxconfigTid.json";
const std::u16string settingsPath =
    u"C:\\Users\\user\\AppData\\Roaming\\vorpa\\data\\wallpaper\\interactive.ini";
const std::u16string logPath = std::u16string(EngineFixture::hostDirectory) + u"log\\lumenpyx.log";

// Version 1 with strategy 1 in the record, version 2 with strategy 2 in the configuration:
// the layer answers 2 when the configuration was merged, 1 when only the record was read.
const char* const record =
    R"([{"id":"L","ver":1,"consistent":1,"strategies":[{"id":1,"hit":1,"percentage":100}]}])";
const char* const configuration =
    R"([{"id":"L","ver":2,"consistent":1,"strategies":[{"id":2,"percentage":100}]}])";

// The memory platform's files, but reading or appending to one path opens the pipe instead.
class OnePathIsAPipe : public platform::PlatformWrapper {
  public:
    OnePathIsAPipe(MemoryPlatform& memory, std::u16string replaced, std::u16string pipe)
        : PlatformWrapper(memory), replacedPath(std::move(replaced)), pipePath(std::move(pipe)) {}

    platform::ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                           std::string& bytes) override {
        return path == replacedPath
                   ? platform::SystemPlatform().ReadWholeFile(pipePath, sizeLimit, bytes)
                   : PlatformWrapper::ReadWholeFile(path, sizeLimit, bytes);
    }
    std::unique_ptr<platform::AppendFile> OpenAppendFile(const std::u16string& path,
                                                         bool truncate) override {
        return path == replacedPath ? platform::SystemPlatform().OpenAppendFile(pipePath, truncate)
                                    : PlatformWrapper::OpenAppendFile(path, truncate);
    }

  private:
    std::u16string replacedPath;
    std::u16string pipePath;
};

TEST(PipesInPlaceOfFiles, EachIsTakenForAFileThatCannotBeRead) {
    struct Place {
        const char* name;
        std::u16string path;
        std::int32_t answer;  // the fallback of a file that cannot be read
    };
    const Place places[] = {
        {"record", recordPath, 2},
        {"configuration", configurationPath, 1},
        // The newer candidate wins the choice by its time, then cannot be read.
        {"override candidate", candidatePath, 1},
        // An unreadable settings file answers no override: the default configuration is read.
        {"settings file", settingsPath, 2},
        {"log file", logPath, 2},
    };
    constexpr auto watchdog = std::chrono::seconds(10);
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        testing::ScopedTemporaryDirectory folder;
        WaitingPipe pipe(testing::WaitingPipePath(folder.Path(), "pipe"));
        EngineFixture fixture;
        MemoryPlatform& memory = fixture.Platform();
        memory.AddFile(recordPath, record);
        memory.AddFile(configurationPath, configuration);
        memory.SetLastWriteUtc(configurationPath, platform::CalendarFields{2020, 1, 3, 1});
        memory.AddFile(place.path, "");
        if (place.path == candidatePath) {
            memory.SetRegistryString(RegistryRoot::currentUser, u"Software\\vorpa\\apps",
                                     u"configPath", u"C:\\override");
        }
        OnePathIsAPipe redirected(memory, place.path, pipe.Path().u16string());
        platform::ScopedPlatform installed(redirected);

        ExperimentManager manager;
        std::future<std::int32_t> started = std::async(
            std::launch::async, [&manager] { return manager.Start(dataDirectory.c_str()); });
        const bool finished = started.wait_for(watchdog) == std::future_status::ready;
        if (!finished) {
            pipe.ReleaseWaiters();
        }
        EXPECT_TRUE(finished) << "the cycle waited on the pipe";
        EXPECT_EQ(started.get(), 1);
        EXPECT_EQ(manager.QueryStrategy(u"L"), place.answer);
        if (place.path == logPath) {
            EXPECT_TRUE(fixture.LogLines().empty());
        }
    }
}

}  // namespace
}  // namespace lumenpyx
