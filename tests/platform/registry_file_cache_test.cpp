// The POSIX registry keeps the .reg file it parsed while the file's identity stays the same:
// every change to the file, by this process or any other, must still show at the next call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/scoped_temporary_directory.h"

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
    std::string text;
    for (std::size_t index = 0; index + 2 < value.data.size(); index += 2) {
        text.push_back(value.data[index]);
    }
    return text;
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
}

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

}  // namespace
}  // namespace lumenpyx::platform
