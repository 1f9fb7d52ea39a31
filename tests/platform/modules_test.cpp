// Library loading by the system backend, with the test library built beside this program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "platform/platform.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::platform {
namespace {

constexpr char16_t moduleName[] = u"platform_test_module.dll";
// Its twin exports the same function as twinSymbol, and no answerSymbol.
constexpr char16_t twinModuleName[] = u"platform_test_module_twin.dll";
constexpr char answerSymbol[] = "PlatformTestModuleAnswer";
constexpr char twinSymbol[] = "PlatformTestModuleTwinAnswer";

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

// A copy of the test library under another file name, loaded from a folder of its own, is found
// as GetModuleHandleW finds it: by its file name in any case, ".dll" meant when the name has no
// extension. Natively the copy keeps the library's soname,
// platform_test_module.dll, which is no file name of it.
TEST(ModulesTest, ALoadedModuleIsFoundByItsOwnFileNameInAnyCase) {
    testing::ScopedTemporaryDirectory directory;
    std::filesystem::copy_file(std::filesystem::path(TestProgramDirectory()) / moduleName,
                               directory.Path() / "renamed_test_module.dll");
    Platform& platform = SystemPlatform();
    const ModuleHandle copy = platform.LoadModule(directory.Text() + u"renamed_test_module.dll");
    ASSERT_NE(copy, nullptr);

    for (const std::u16string name :
         {u"renamed_test_module.dll", u"RENAMED_test_Module.DLL", u"renamed_test_module"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(platform.FindLoadedModule(name), copy);
    }
    // The original library, if an earlier test loaded it, or none: never the copy by its soname.
    EXPECT_NE(platform.FindLoadedModule(moduleName), copy);
    for (const std::u16string name : {u"renamed_test_module.dl", u"enamed_test_module.dll",
                                      u"renamed_test_module.dll.x", u""}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(platform.FindLoadedModule(name), nullptr);
    }
    // Asking again finds the same module: looking it up leaves it loaded.
    EXPECT_EQ(platform.FindLoadedModule(u"renamed_test_module.dll"), copy);
}

// The same name asked again and again, as the reporter search asks on every report: each answer
// is that of the moment, whatever was loaded or asked for in between.
TEST(ModulesTest, RepeatedLookUpsSeeEachLoadAtOnce) {
    testing::ScopedTemporaryDirectory directory;
    const std::filesystem::path original =
        std::filesystem::path(TestProgramDirectory()) / moduleName;
    std::filesystem::copy_file(original, directory.Path() / "first_repeated_module.dll");
    std::filesystem::copy_file(original, directory.Path() / "second_repeated_module.dll");
    Platform& platform = SystemPlatform();

    for (int ask = 0; ask < 3; ++ask) {
        EXPECT_EQ(platform.FindLoadedModule(u"first_repeated_module.dll"), nullptr);
        EXPECT_EQ(platform.FindLoadedModule(u"second_repeated_module.dll"), nullptr);
    }
    const ModuleHandle first = platform.LoadModule(directory.Text() + u"first_repeated_module.dll");
    ASSERT_NE(first, nullptr);
    for (int ask = 0; ask < 3; ++ask) {
        EXPECT_EQ(platform.FindLoadedModule(u"first_repeated_module.dll"), first);
        EXPECT_EQ(platform.FindLoadedModule(u"FIRST_repeated_module"), first);
        EXPECT_EQ(platform.FindLoadedModule(u"second_repeated_module.dll"), nullptr);
    }
    const ModuleHandle second =
        platform.LoadModule(directory.Text() + u"second_repeated_module.dll");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(platform.FindLoadedModule(u"second_repeated_module.dll"), second);
    EXPECT_EQ(platform.FindLoadedModule(u"first_repeated_module.dll"), first);
    EXPECT_EQ(platform.FindLoadedModule(u"second_repeated_module.dll"), second);
}

int AnswerOf(void* symbol) {
    return symbol == nullptr ? -1 : reinterpret_cast<Answer>(symbol)();
}

// Look-ups in turn, as the reporter's client is looked up on every report: each answers for its
// own module and name, whatever was loaded or asked for before, on every thread.
TEST(ModulesTest, EachSymbolLookUpAnswersForItsModuleAndName) {
    testing::ScopedTemporaryDirectory directory;
    const std::filesystem::path built(TestProgramDirectory());
    std::filesystem::copy_file(built / moduleName, directory.Path() / "looked_up_module.dll");
    std::filesystem::copy_file(built / twinModuleName, directory.Path() / "looked_up_twin.dll");
    Platform& platform = SystemPlatform();
    const ModuleHandle module = platform.LoadModule(directory.Text() + u"looked_up_module.dll");
    ASSERT_NE(module, nullptr);

    // One buffer for every name, so that only its text tells one look-up from the next.
    char name[80] = {};
    const auto ask = [&](ModuleHandle in, const std::string& text) {
        std::strcpy(name, text.c_str());
        return AnswerOf(platform.FindSymbol(in, name));
    };
    const std::string longName = std::string(answerSymbol) + std::string(50, 'x');
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ask(module, answerSymbol), 42);
        EXPECT_EQ(ask(module, answerSymbol), 42);
        EXPECT_EQ(ask(module, "NoSuchSymbolOfThatLength"), -1);
        EXPECT_EQ(ask(module, answerSymbol), 42);
        EXPECT_EQ(ask(module, longName), -1);
        EXPECT_EQ(ask(module, longName), -1);
    }

    // A library loaded in between: the first still answers its own, the new one its own.
    const ModuleHandle twin = platform.LoadModule(directory.Text() + u"looked_up_twin.dll");
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(ask(module, answerSymbol), 42);
    EXPECT_EQ(ask(twin, answerSymbol), -1);
    EXPECT_EQ(ask(twin, twinSymbol), 42);
    EXPECT_EQ(ask(twin, twinSymbol), 42);
    EXPECT_EQ(ask(module, twinSymbol), -1);
    EXPECT_EQ(ask(module, answerSymbol), 42);
    EXPECT_EQ(AnswerOf(platform.FindSymbol(nullptr, answerSymbol)), -1);
    EXPECT_EQ(AnswerOf(platform.FindSymbol(module, nullptr)), -1);

    int onOtherThread[2] = {};
    std::thread([&] {
        onOtherThread[0] = AnswerOf(platform.FindSymbol(twin, twinSymbol));
        onOtherThread[1] = AnswerOf(platform.FindSymbol(module, answerSymbol));
    }).join();
    EXPECT_EQ(onOtherThread[0], 42);
    EXPECT_EQ(onOtherThread[1], 42);
    EXPECT_EQ(ask(module, answerSymbol), 42);
}

#if !defined(_WIN32)
// A thread's own variable has an address of each thread's: the answer given to one thread is
// never given to another.
TEST(ModulesTest, AThreadsOwnVariableIsAnsweredForTheAskingThread) {
    testing::ScopedTemporaryDirectory directory;
    std::filesystem::copy_file(std::filesystem::path(TestProgramDirectory()) / moduleName,
                               directory.Path() / "thread_value_module.dll");
    Platform& platform = SystemPlatform();
    const ModuleHandle module = platform.LoadModule(directory.Text() + u"thread_value_module.dll");
    ASSERT_NE(module, nullptr);
    constexpr const char* threadValue = "PlatformTestModuleThreadValue";
    void* onThisThread = platform.FindSymbol(module, threadValue);
    ASSERT_NE(onThisThread, nullptr);
    EXPECT_EQ(platform.FindSymbol(module, threadValue), onThisThread);
    void* onOtherThread = nullptr;
    void* askedAgain = nullptr;
    std::thread([&] {
        onOtherThread = platform.FindSymbol(module, threadValue);
        askedAgain = platform.FindSymbol(module, threadValue);
    }).join();
    EXPECT_NE(onOtherThread, nullptr);
    EXPECT_NE(onOtherThread, onThisThread);
    EXPECT_EQ(askedAgain, onOtherThread);
    EXPECT_EQ(platform.FindSymbol(module, threadValue), onThisThread);
}
#endif

#if !defined(_WIN32)
// The platform unloads nothing; here dlclose stands in for a host that unloads a library, and
// the loader often gives the next library loaded the handle the unloaded one had. Natively
// only: the Windows backend asks GetProcAddress on every call.
TEST(ModulesTest, ALibraryUnloadedInBetweenIsLookedUpAfresh) {
    testing::ScopedTemporaryDirectory directory;
    const std::filesystem::path built(TestProgramDirectory());
    std::filesystem::create_directory(directory.Path() / "a");
    std::filesystem::create_directory(directory.Path() / "b");
    std::filesystem::copy_file(built / moduleName, directory.Path() / "a" / "unloaded.dll");
    std::filesystem::copy_file(built / twinModuleName, directory.Path() / "b" / "unloaded.dll");
    Platform& platform = SystemPlatform();

    const ModuleHandle first = platform.LoadModule(directory.Text() + u"a\\unloaded.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AnswerOf(platform.FindSymbol(first, answerSymbol)), 42);
    ASSERT_EQ(::dlclose(first), 0);
    const std::string firstPath = (directory.Path() / "a" / "unloaded.dll").string();
    ASSERT_EQ(::dlopen(firstPath.c_str(), RTLD_NOLOAD | RTLD_NOW), nullptr) << "still loaded";

    const ModuleHandle second = platform.LoadModule(directory.Text() + u"b\\unloaded.dll");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(platform.FindSymbol(second, answerSymbol), nullptr);
    EXPECT_EQ(AnswerOf(platform.FindSymbol(second, twinSymbol)), 42);
}

// The program's own handle searches every library loaded globally, and a library already loaded
// becomes global without a load: each look-up through that handle is answered afresh.
TEST(ModulesTest, TheProgramsHandleSeesALibraryMadeGlobal) {
    testing::ScopedTemporaryDirectory directory;
    std::filesystem::copy_file(std::filesystem::path(TestProgramDirectory()) / moduleName,
                               directory.Path() / "made_global.dll");
    Platform& platform = SystemPlatform();
    ASSERT_NE(platform.LoadModule(directory.Text() + u"made_global.dll"), nullptr);
    void* program = ::dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(platform.FindSymbol(program, answerSymbol), nullptr);

    const std::string path = (directory.Path() / "made_global.dll").string();
    void* promoted = ::dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(promoted, nullptr);
    EXPECT_EQ(AnswerOf(platform.FindSymbol(program, answerSymbol)), 42);
}
#endif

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
