// The temporary files of a replacement: named so that any process tells them from the rest,
// and removed later only when the process that wrote them has ended.

// <windows.h> before platform.h, which takes back the names its macros rename.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/temporary_file_name.h"
#include "support/file_bytes.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::platform {
namespace {

std::uint32_t OwnProcessId() {
#if defined(_WIN32)
    return GetCurrentProcessId();
#else
    return static_cast<std::uint32_t>(::getpid());
#endif
}

// No system hands out a process id this large (Linux stops at 2^22, Windows ids stay far
// below), so no process of it runs.
constexpr std::uint32_t endedProcess = 0x3ffffffc;

TEST(TemporaryFileNameTest, NamesTheFileTheProcessAndTheSerial) {
    EXPECT_EQ(TemporaryFileName(std::string_view("pyxrecord.json"), 0x1f40, 0),
              "pyxrecord.json.1f40-0.tmp");
    EXPECT_EQ(TemporaryFileName(std::u16string_view(u"r.json"), 0xffffffff, 0xabc),
              u"r.json.ffffffff-abc.tmp");
}

TEST(TemporaryFileNameTest, OnlyItsOwnNamesAreRecognised) {
    struct Case {
        const char* candidate;
        std::optional<std::uint32_t> process;
    };
    for (const Case& test : {
             Case{"pyxrecord.json.1f40-0.tmp", 0x1f40},
             Case{"pyxrecord.json.ffffffff-ffffffff.tmp", 0xffffffff},
             Case{"pyxrecord.json.0-0.tmp", 0},
             Case{"pyxrecord.json", std::nullopt},
             Case{"pyxrecord.json.lock", std::nullopt},
             Case{"pyxrecord.json.tmp", std::nullopt},
             Case{"pyxrecord.json.-0.tmp", std::nullopt},
             Case{"pyxrecord.json.1f40-.tmp", std::nullopt},
             Case{"pyxrecord.json.1f40.tmp", std::nullopt},
             Case{"pyxrecord.json.1F40-0.tmp", std::nullopt},
             Case{"pyxrecord.json.1f40-0.tmpx", std::nullopt},
             Case{"pyxrecord.json.123456789-0.tmp", std::nullopt},
             Case{"pyxrecord.jsonx1f40-0.tmp", std::nullopt},
             Case{"pyxconfig.json.1f40-0.tmp", std::nullopt},
             Case{"xpyxrecord.json.1f40-0.tmp", std::nullopt},
         }) {
        EXPECT_EQ(TemporaryFileProcess(std::string_view("pyxrecord.json"), test.candidate),
                  test.process)
            << test.candidate;
        const std::string candidate(test.candidate);
        EXPECT_EQ(TemporaryFileProcess(std::u16string_view(u"pyxrecord.json"),
                                       std::u16string(candidate.begin(), candidate.end())),
                  test.process)
            << test.candidate;
    }
}

// The sweep's choice, away from any system: which entries are temporary files that a process
// left when it ended in the middle of a replacement.
TEST(SelectStaleTemporaryFilesTest, ChoosesFilesOfEndedAndEarlierProcesses) {
    constexpr std::int64_t start = 1'700'000'000'000;
    constexpr std::int64_t margin = earlierProcessMarginMilliseconds;
    const ProcessLife ended{true, std::nullopt};
    const ProcessLife runningSince{false, start};
    const ProcessLife runningOfUnknownStart{false, std::nullopt};
    struct Case {
        const char16_t* name;
        bool regularFile;
        std::int64_t lastWrite;
        ProcessLife life;
        bool stale;
    };
    for (const Case& test : {
             Case{u"pyxrecord.json.1f40-0.tmp", true, start, ended, true},
             Case{u"pyxrecord.json.1f40-0.tmp", true, start + 60'000, ended, true},
             // A running process's own files are never older than the process.
             Case{u"pyxrecord.json.1f40-0.tmp", true, start, runningSince, false},
             Case{u"pyxrecord.json.1f40-0.tmp", true, start + 5, runningSince, false},
             // Written by an earlier process of the same id (a container's process 1): stale
             // once it lies the whole margin before the running one's start.
             Case{u"pyxrecord.json.1-0.tmp", true, start - margin, runningSince, true},
             Case{u"pyxrecord.json.1-0.tmp", true, start - margin - 86'400'000, runningSince, true},
             Case{u"pyxrecord.json.1-0.tmp", true, start - margin + 1, runningSince, false},
             Case{u"pyxrecord.json.1-0.tmp", true, start - margin - 1, runningOfUnknownStart,
                  false},
             // A link, a reparse point or a folder of such a name is never taken.
             Case{u"pyxrecord.json.1f40-0.tmp", false, start, ended, false},
             Case{u"pyxrecord.json.1-0.tmp", false, start - margin - 1, runningSince, false},
             // Names of other files, or none of a temporary file, are never taken.
             Case{u"pyxconfig.json.1f40-0.tmp", true, start, ended, false},
             Case{u"pyxrecord.json", true, start, ended, false},
             Case{u"pyxrecord.json.lock", true, start, ended, false},
             Case{u"pyxrecord.json.1F40-0.tmp", true, start, ended, false},
         }) {
        SCOPED_TRACE(
            std::string(test.name, test.name + std::char_traits<char16_t>::length(test.name)));
        std::vector<std::uint32_t> asked;
        const auto lifeOf = [&](std::uint32_t processId) {
            asked.push_back(processId);
            return test.life;
        };
        const std::vector<FolderEntry> entries = {{test.name, test.regularFile, test.lastWrite}};
        const std::vector<std::u16string> stale =
            SelectStaleTemporaryFiles(u"pyxrecord.json", entries, lifeOf);
        EXPECT_EQ(stale, test.stale ? std::vector<std::u16string>{test.name}
                                    : std::vector<std::u16string>{});
        // The system is asked only about the writer a temporary name of the file names.
        const std::optional<std::uint32_t> writer =
            TemporaryFileProcess(std::u16string_view(u"pyxrecord.json"), test.name);
        EXPECT_EQ(asked, writer && test.regularFile ? std::vector<std::uint32_t>{*writer}
                                                    : std::vector<std::uint32_t>{});
        // The narrow names of the POSIX backend are chosen alike.
        const std::string narrow(test.name,
                                 test.name + std::char_traits<char16_t>::length(test.name));
        const std::vector<NativeFolderEntry> nativeEntries = {
            {narrow, test.regularFile, test.lastWrite}};
        EXPECT_EQ(SelectStaleTemporaryFiles("pyxrecord.json", nativeEntries, lifeOf),
                  test.stale ? std::vector<std::string>{narrow} : std::vector<std::string>{});
    }
}

TEST(SelectStaleTemporaryFilesTest, KeepsTheOrderOfTheEntries) {
    const std::vector<FolderEntry> entries = {
        {u"r.json.3-0.tmp", true, 0}, {u"r.json.1-0.tmp", true, 0}, {u"r.json.2-0.tmp", true, 0}};
    const auto lifeOf = [](std::uint32_t processId) {
        return ProcessLife{processId != 1, std::nullopt};
    };
    EXPECT_EQ(SelectStaleTemporaryFiles(u"r.json", entries, lifeOf),
              (std::vector<std::u16string>{u"r.json.3-0.tmp", u"r.json.2-0.tmp"}));
}

std::set<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(RemoveStaleTemporaryFilesTest, RemovesOnlyTheFileOfAnEndedProcess) {
    testing::ScopedTemporaryDirectory directory;
    const std::string stale =
        TemporaryFileName(std::string_view("pyxrecord.json"), endedProcess, 3);
    const std::string live =
        TemporaryFileName(std::string_view("pyxrecord.json"), OwnProcessId(), 0);
    const std::string otherFile =
        TemporaryFileName(std::string_view("pyxconfig.json"), endedProcess, 0);
    for (const std::string& name : {stale, live, otherFile, std::string("pyxrecord.json"),
                                    std::string("pyxrecord.json.lock")}) {
        testing::WriteBytes(directory.Path() / name, "bytes");
    }
    EXPECT_EQ(SystemPlatform().RemoveStaleTemporaryFiles(directory.Text() + u"pyxrecord.json"), 1u);
    const std::set<std::string> left = {live, otherFile, "pyxrecord.json", "pyxrecord.json.lock"};
    EXPECT_EQ(EntriesOf(directory.Path()), left);
}

#if defined(_WIN32)
// The Unix path Wine maps a Windows path to; empty when not under Wine.
std::string UnixPathUnderWine(const std::filesystem::path& path) {
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) {
        return {};
    }
    char* name = std::bit_cast<UnixFileName>(found)(path.wstring().c_str());
    if (name == nullptr) {
        return {};
    }
    std::string unixPath(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unixPath;
}
#endif

#if defined(_WIN32)
// Runs a Unix program under Wine, which starts it as it starts any program but cannot wait on
// it (its handle never signals); the caller waits for what it does instead. The arguments are
// plain: no quoting is needed.
bool StartUnixProgram(const wchar_t* program, const std::vector<std::string>& arguments) {
    std::wstring commandLine = std::filesystem::path(program).filename().wstring();
    for (const std::string& argument : arguments) {
        commandLine += L" " + std::filesystem::path(argument).wstring();
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started) == 0) {
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

// Waits up to ten seconds for whether something is at the path (a link to a file that exists).
bool WaitForEntry(const std::filesystem::path& path, bool present) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(path) != present &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::filesystem::exists(path) == present;
}
#endif

// A symbolic link to a file, removed with the object. Wine makes none itself, and its
// DeleteFileW would delete the target through it, so there the Unix ln and rm make and remove
// it.
class SymbolicLink {
  public:
    SymbolicLink(const std::filesystem::path& target, const std::filesystem::path& at) : link(at) {
        std::error_code error;
        std::filesystem::create_symlink(target, link, error);
        made = !error;
#if defined(_WIN32)
        unixLink = UnixPathUnderWine(link);
        const std::string unixTarget = UnixPathUnderWine(target);
        if (!made && !unixLink.empty() && !unixTarget.empty()) {
            made = StartUnixProgram(L"Z:\\bin\\ln", {"-s", unixTarget, unixLink}) &&
                   WaitForEntry(link, true);
        }
#endif
    }
    ~SymbolicLink() {
#if defined(_WIN32)
        if (made && !unixLink.empty() && StartUnixProgram(L"Z:\\bin\\rm", {"-f", unixLink})) {
            WaitForEntry(link, false);
            return;
        }
#endif
        std::error_code error;
        std::filesystem::remove(link, error);
    }
    SymbolicLink(const SymbolicLink&) = delete;
    SymbolicLink& operator=(const SymbolicLink&) = delete;

    // False when the system makes no symbolic link here.
    bool Made() const {
        return made;
    }

  private:
    std::filesystem::path link;
    bool made = false;
#if defined(_WIN32)
    std::string unixLink;
#endif
};

// Wine's DeleteFileW follows a Unix link and deletes what it names; POSIX unlink removes the
// link. Either way neither the link nor its target is touched.
TEST(RemoveStaleTemporaryFilesTest, ALinkNamedAsAStaleFileIsLeftWithItsTarget) {
    testing::ScopedTemporaryDirectory directory;
    testing::WriteBytes(directory.Path() / "victim", "kept");
    const std::string link = TemporaryFileName(std::string_view("pyxrecord.json"), endedProcess, 0);
    const SymbolicLink symbolicLink(directory.Path() / "victim", directory.Path() / link);
    if (!symbolicLink.Made()) {
        GTEST_SKIP() << "the system makes no symbolic link here";
    }
    EXPECT_EQ(SystemPlatform().RemoveStaleTemporaryFiles(directory.Text() + u"pyxrecord.json"), 0u);
    EXPECT_EQ(EntriesOf(directory.Path()), (std::set<std::string>{link, "victim"}));
    EXPECT_EQ(testing::ReadBytes(directory.Path() / "victim"), "kept");
}

// A file of this process's id written before it started was left by an earlier process of the
// same id, as a container's process 1 is at every start.
TEST(RemoveStaleTemporaryFilesTest, RemovesTheFileOfAnEarlierProcessOfTheOwnId) {
    testing::ScopedTemporaryDirectory directory;
    const std::string earlier =
        TemporaryFileName(std::string_view("pyxrecord.json"), OwnProcessId(), 7);
    const std::string live =
        TemporaryFileName(std::string_view("pyxrecord.json"), OwnProcessId(), 8);
    testing::WriteBytes(directory.Path() / earlier, "bytes");
    testing::WriteBytes(directory.Path() / live, "bytes");
    std::filesystem::last_write_time(
        directory.Path() / earlier,
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
    EXPECT_EQ(SystemPlatform().RemoveStaleTemporaryFiles(directory.Text() + u"pyxrecord.json"), 1u);
    EXPECT_EQ(EntriesOf(directory.Path()), std::set<std::string>{live});
}

TEST(RemoveStaleTemporaryFilesTest, MissingFolderRemovesNothing) {
    testing::ScopedTemporaryDirectory directory;
    EXPECT_EQ(
        SystemPlatform().RemoveStaleTemporaryFiles(directory.Text() + u"missing\\pyxrecord.json"),
        0u);
}

TEST(RemoveStaleTemporaryFilesTest, AReplacementLeavesNoTemporaryFile) {
    testing::ScopedTemporaryDirectory directory;
    ASSERT_TRUE(SystemPlatform().ReplaceFile(directory.Text() + u"pyxrecord.json", "new"));
    EXPECT_EQ(EntriesOf(directory.Path()), std::set<std::string>{"pyxrecord.json"});
}

}  // namespace
}  // namespace lumenpyx::platform
