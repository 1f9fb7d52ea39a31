// The POSIX registry keeps the .reg file it parsed while the file's identity stays the same:
// every change to the file, by this process or any other, must still show at the next call.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "support/scoped_temporary_directory.h"
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/registry_file_change.h"
#endif

namespace lumenpyx::platform {
namespace {

constexpr char16_t cachedKey[] = u"Software\\lumenpyx-tests\\Cache";

// The same length for both, so that only the content tells them apart.
std::string RegistryText(const std::string& value) {
    return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\lumenpyx-tests"
           "\\Cache]\n\"Value\"=\"" +
           value + "\"\n";
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An ASCII string value's text, without its terminating zero.
std::string AsciiText(const RegistryValue& value) {
    std::string text;
    for (std::size_t index = 0; index + 2 < value.data.size(); index += 2) {
        text.push_back(value.data[index]);
    }
    return text;
}

// The value's text, or empty when the key or the value is missing.
std::optional<std::string> QueryValue() {
    Platform& platform = SystemPlatform();
    ScopedRegistryKey key;
    if (!key.Hold(platform.OpenRegistryKey(RegistryRoot::currentUser, cachedKey,
                                           registry_access::read))) {
        return std::nullopt;
    }
    RegistryValue value;
    if (platform.QueryRegistryValue(key.Get(), u"Value", 1024, value) != RegistryQueryStatus::ok) {
        return std::nullopt;
    }
    return AsciiText(value);
}

// The same, read in one call.
std::optional<std::string> ReadValue() {
    RegistryValue value;
    if (SystemPlatform().ReadRegistryValue(RegistryRoot::currentUser, cachedKey,
                                           registry_access::read, u"Value", 1024,
                                           value) != RegistryQueryStatus::ok) {
        return std::nullopt;
    }
    return AsciiText(value);
}

class RegistryFileCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "the Windows registry is the system's own, read live on every call";
#else
        if (const char* previous = std::getenv("LUMENPYX_REGISTRY")) {
            previousRegistry = previous;
        }
        WriteFile(File(), RegistryText("one"));
        ASSERT_EQ(::setenv("LUMENPYX_REGISTRY", File().c_str(), 1), 0);
        // A file changed within a step of the clock is read again on every call; past it, the
        // parsed file is kept, and that is what these tests watch.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(QueryValue(), "one");
        ASSERT_EQ(QueryValue(), "one");
#endif
    }
    void TearDown() override {
#if !defined(_WIN32)
        if (previousRegistry) {
            ::setenv("LUMENPYX_REGISTRY", previousRegistry->c_str(), 1);
        } else {
            ::unsetenv("LUMENPYX_REGISTRY");
        }
#endif
    }
    std::filesystem::path File() const {
        return directory.Path() / "registry.reg";
    }

    testing::ScopedTemporaryDirectory directory;
    std::optional<std::string> previousRegistry;
};

TEST_F(RegistryFileCacheTest, EveryChangeToTheFileShowsAtTheNextCall) {
    struct ChangeCase {
        const char* label;
        std::function<void(const std::filesystem::path&)> change;
        std::optional<std::string> expected;
    };
    const ChangeCase cases[] = {
        {"rewritten in place, same size, modification time put back",
         [](const std::filesystem::path& file) {
             const auto modified = std::filesystem::last_write_time(file);
             WriteFile(file, RegistryText("two"));
             std::filesystem::last_write_time(file, modified);
         },
         "two"},
        {"replaced by another file of the same size and modification time",
         [](const std::filesystem::path& file) {
             const std::filesystem::path other = file.parent_path() / "other.reg";
             WriteFile(other, RegistryText("two"));
             std::filesystem::last_write_time(other, std::filesystem::last_write_time(file));
             std::filesystem::rename(other, file);
         },
         "two"},
        {"grown", [](const std::filesystem::path& file) { WriteFile(file, RegistryText("three")); },
         "three"},
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); },
         std::nullopt},
        {"emptied", [](const std::filesystem::path& file) { WriteFile(file, ""); }, std::nullopt},
    };
    for (const ChangeCase& changeCase : cases) {
        SCOPED_TRACE(changeCase.label);
        WriteFile(File(), RegistryText("one"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(QueryValue(), "one");
        changeCase.change(File());
        EXPECT_EQ(QueryValue(), changeCase.expected);
    }
    // The read in one call keeps what it looked up only as long as the parsed file.
    for (const ChangeCase& changeCase : cases) {
        SCOPED_TRACE(std::string("read in one call: ") + changeCase.label);
        WriteFile(File(), RegistryText("one"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(ReadValue(), "one");
        ASSERT_EQ(ReadValue(), "one");
        changeCase.change(File());
        EXPECT_EQ(ReadValue(), changeCase.expected);
    }
}

// Rewrites in quick succession, each of the same size, within a step of the coarse clock of
// the one before: every call after a rewrite sees its value. File systems that stamp every
// write apart show each change in the times anyway; the rule for the others is checked on its
// own below.
TEST_F(RegistryFileCacheTest, RewritesAtOnceWithTheSameSizeShowEachTime) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string value = round % 2 == 0 ? "two" : "one";
        WriteFile(File(), RegistryText(value));
        EXPECT_EQ(QueryValue(), value);
        EXPECT_EQ(QueryValue(), value);
    }
}

#if !defined(_WIN32)
// Bytes changed through a shared mapping of a page already written leave the file's times as
// they were, as a write within a step of a coarse clock does. A file whose times are ahead of
// the clock may change so at any time: every call reads it again and sees each value.
TEST_F(RegistryFileCacheTest, AFileWithTimesAheadOfTheClockIsReadOnEveryCall) {
    const std::string text = RegistryText("one");
    const std::size_t valueAt = text.find("\"one\"") + 1;
    const int file = ::open(File().c_str(), O_RDWR);
    ASSERT_GE(file, 0);
    void* mapping = ::mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    char* bytes = static_cast<char*>(mapping);
    // The page is written once before the times are set, so later writes do not move them.
    bytes[valueAt] = 'o';
    timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[1]), 0);
    times[1].tv_sec += 3600;
    ASSERT_EQ(::futimens(file, times), 0);
    ASSERT_EQ(QueryValue(), "one");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string value = round % 2 == 0 ? "two" : "one";
        std::copy(value.begin(), value.end(), bytes + valueAt);
        EXPECT_EQ(QueryValue(), value);
    }
    ::munmap(mapping, text.size());
    ::close(file);
}

TEST(RegistryFileChangeTest, AFileChangedWithinTheClocksMarginMayChangeUnseen) {
    constexpr long millisecond = 1'000'000;
    const timespec step{0, 4 * millisecond};
    const timespec readAt{1000, 500 * millisecond};
    struct MarginCase {
        const char* label;
        timespec modified;
        timespec changed;
        timespec clockStep;
        bool mayChangeUnseen;
    };
    const MarginCase cases[] = {
        {"changed just before the reading", {990, 0}, {1000, 499 * millisecond}, step, true},
        {"changed a nanosecond short of two steps back",
         {990, 1},
         {1000, 492 * millisecond + 1},
         step,
         true},
        {"changed two steps back", {990, 1}, {1000, 492 * millisecond}, step, false},
        {"modified just before, changed long ago", {1000, 499 * millisecond}, {990, 1}, step, true},
        {"both long ago", {990, 1}, {990, 1}, step, false},
        {"changed after the reading", {990, 1}, {1001, 1}, step, true},
        {"whole seconds, half a second back", {1000, 0}, {1000, 0}, step, true},
        {"whole seconds, just short of a second and two steps back",
         {999, 0},
         {999, 0},
         {0, 250 * millisecond + 1},
         true},
        {"whole seconds, a second and two steps back",
         {999, 0},
         {999, 0},
         {0, 250 * millisecond},
         false},
        {"one time in whole seconds, half a second back", {1000, 0}, {1000, 1}, step, false},
        {"a clock of whole seconds, a second back",
         {999, 1},
         {999, 500 * millisecond},
         {1, 0},
         true},
    };
    for (const MarginCase& marginCase : cases) {
        SCOPED_TRACE(marginCase.label);
        EXPECT_EQ(posix::FileMayChangeUnseen(marginCase.modified, marginCase.changed, readAt,
                                             marginCase.clockStep),
                  marginCase.mayChangeUnseen);
    }
}
#endif

TEST_F(RegistryFileCacheTest, AKeyThisProcessCreatesOpensAtOnce) {
    Platform& platform = SystemPlatform();
    const std::u16string created = std::u16string(cachedKey) + u"\\Created";
    ASSERT_FALSE(platform.OpenRegistryKey(RegistryRoot::currentUser, created, registry_access::read)
                     .has_value());
    platform.CloseRegistryKey(
        platform.CreateRegistryKey(RegistryRoot::currentUser, created, registry_access::write)
            .value_or(0));
    const std::optional<RegistryKey> opened =
        platform.OpenRegistryKey(RegistryRoot::currentUser, created, registry_access::read);
    EXPECT_TRUE(opened.has_value());
    platform.CloseRegistryKey(opened.value_or(0));
    EXPECT_EQ(QueryValue(), "one");
}

// Queries from several threads while the file is replaced under them: each sees one whole file.
TEST_F(RegistryFileCacheTest, QueriesFromManyThreadsSeeOneWholeFile) {
    std::vector<std::thread> readers;
    std::vector<std::vector<std::optional<std::string>>> answers(4);
    for (auto& seen : answers) {
        readers.emplace_back([&seen] {
            for (int round = 0; round < 200; ++round) {
                seen.push_back(QueryValue());
            }
        });
    }
    const std::filesystem::path other = directory.Path() / "other.reg";
    for (int round = 0; round < 50; ++round) {
        WriteFile(other, RegistryText(round % 2 == 0 ? "two" : "one"));
        std::filesystem::rename(other, File());
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (const auto& seen : answers) {
        for (const std::optional<std::string>& answer : seen) {
            EXPECT_TRUE(answer == "one" || answer == "two");
        }
    }
}

// The file is rewritten through a temporary file beside it, as the record is: what a killed
// rewrite left there is removed at the next one, and a link of such a name is left alone.
TEST_F(RegistryFileCacheTest, ARewriteSweepsWhatAKilledRewriteLeft) {
    // No system hands out this process id, so its writer has ended.
    const std::string left = TemporaryFileName(std::string_view("registry.reg"), 0x3ffffffc, 0);
    const std::string link = TemporaryFileName(std::string_view("registry.reg"), 0x3ffffffd, 0);
    WriteFile(directory.Path() / left, "half a file");
    WriteFile(directory.Path() / "victim", "kept");
    std::filesystem::create_symlink(directory.Path() / "victim", directory.Path() / link);

    ScopedRegistryKey created;
    ASSERT_TRUE(created.Hold(SystemPlatform().CreateRegistryKey(
        RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Created", registry_access::write)));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"registry.reg", link, "victim"}));
    EXPECT_EQ(QueryValue(), "one");
}

}  // namespace
}  // namespace lumenpyx::platform
