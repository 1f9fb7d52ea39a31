// Library loading by the system backend, with the test library built beside this program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::platform {
namespace {

constexpr char16_t moduleName[] = u"platform_test_module.dll";

// The folder of this test program, with its final separator.
std::u16string TestProgramDirectory() {
    std::u16string path;
    SystemPlatform().ExecutablePath(path);
    return path.substr(0, path.find_last_of(u"\\/") + 1);
}

using Answer = int (*)();

// One test, because a loaded library stays loaded for the rest of the process.
TEST(ModulesTest, LoadsByAbsolutePathFindsSymbolsAndIsFoundLoadedAfterwards) {
    Platform& platform = SystemPlatform();
    EXPECT_EQ(platform.FindLoadedModule(moduleName), nullptr);

    const ModuleHandle module = platform.LoadModule(TestProgramDirectory() + moduleName);
    ASSERT_NE(module, nullptr);
    void* symbol = platform.FindSymbol(module, "PlatformTestModuleAnswer");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(reinterpret_cast<Answer>(symbol)(), 42);
    EXPECT_EQ(platform.FindSymbol(module, "NoSuchSymbol"), nullptr);

    EXPECT_EQ(platform.FindLoadedModule(moduleName), module);
    // A bare name is looked for in the application's directory.
    EXPECT_EQ(platform.LoadModule(moduleName), module);
}

TEST(ModulesTest, NeverLoadsThroughTheCurrentDirectory) {
    testing::ScopedTemporaryDirectory directory;
    const std::filesystem::path original =
        std::filesystem::path(TestProgramDirectory()) / moduleName;
    std::filesystem::copy_file(original, directory.Path() / "current_directory_module.dll");
    std::filesystem::create_directory(directory.Path() / "sub");
    std::filesystem::copy_file(original, directory.Path() / "sub" / "nested_module.dll");

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.Path());
    const ModuleHandle bare = SystemPlatform().LoadModule(u"current_directory_module.dll");
    const ModuleHandle relative = SystemPlatform().LoadModule(u"sub\\nested_module.dll");
    std::filesystem::current_path(previous);

    EXPECT_EQ(bare, nullptr);
    EXPECT_EQ(relative, nullptr);
}

TEST(ModulesTest, MissingLibrariesAreNotLoaded) {
    Platform& platform = SystemPlatform();
    EXPECT_EQ(platform.FindLoadedModule(u"no_such_module.dll"), nullptr);
    EXPECT_EQ(platform.LoadModule(u"no_such_module.dll"), nullptr);
    EXPECT_EQ(platform.LoadModule(TestProgramDirectory() + u"no_such_module.dll"), nullptr);
    EXPECT_EQ(platform.LoadModule(u""), nullptr);
}

}  // namespace
}  // namespace lumenpyx::platform
