/*
 * Checks the search for rquill.dll together with the path and registry helpers beside it.
 * LocateReporterLibrary runs against an in-memory platform, where the whole list of find and load
 * requests is compared, and against real files, where ReporterOnDisk keeps each attempted load
 * with its result. AppendBounded, CutToDirectory and ReadProgramPath are tested alone at their
 * length limits and separators. The functions take no platform argument, so a case that touches
 * modules or the registry first installs its own. Copies of the reporter loaded from disk outlast
 * a test, so the order of the tests matters.
 */
#include "report/reporter_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/reporter_on_disk.h"
#include "support/memory_platform.h"
#include "support/registry_fixture.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using platform::RegistryRoot;
using testing::MemoryPlatform;
namespace registry_type = platform::registry_type;

// Keeps only the low byte of each unit, so it is right for ASCII alone. It serves failure
// messages, never a comparison.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Defined first so that it runs before any case has loaded a copy of the reporter.
TEST(LocateReporterLibraryOnDisk, NeverLoadsFromTheCurrentDirectory) {
    testing::ScopedTemporaryDirectory host;
    testing::ScopedTemporaryDirectory current;
    // Copies lie both directly in the current directory and under operation\cas, so the bare name
    // and the relative path would each find one if the current directory were searched.
    testing::CopyReporterTo(current.Path());
    testing::CopyReporterTo(current.Path() / "operation" / "cas");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(current.Path());
    // The host's folder holds no copy, so no step of the search has a proper place to succeed.
    testing::ReporterOnDisk system(host.Text() + u"host.exe");
    platform::ScopedPlatform installed(system);

    const platform::ModuleHandle module = LocateReporterLibrary();
    // The current directory belongs to the whole process. It is put back before the first
    // assertion, since a failing ASSERT leaves the test at once.
    std::filesystem::current_path(previous);

    EXPECT_EQ(module, nullptr);
    ASSERT_FALSE(system.loads.empty());
    // The relative path was really tried as the last step, so the null result comes from a load
    // that failed and not from a step left out.
    EXPECT_EQ(system.loads.back().first, u"operation\\cas\\rquill.dll");
    for (const auto& [path, loaded] : system.loads) {
        EXPECT_EQ(loaded, nullptr) << Narrow(path);
    }
}

TEST(LocateReporterLibraryOnDisk, FindsTheCopyOfEachPlace) {
    struct Case {
        const char* name;
        std::filesystem::path folder;  // below the host's folder
        std::u16string loadedFrom;     // after the host's folder
    };
    const Case cases[] = {
        {"under operation\\cas", std::filesystem::path("operation") / "cas",
         u"operation\\cas\\rquill.dll"},
        {"beside the executable", std::filesystem::path(), u"rquill.dll"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testing::ScopedTemporaryDirectory host;
        // An empty folder leaves the host's own folder as the destination.
        testing::CopyReporterTo(host.Path() / test.folder);
        testing::ReporterOnDisk system(host.Text() + u"host.exe");
        platform::ScopedPlatform installed(system);

        const platform::ModuleHandle module = LocateReporterLibrary();

        ASSERT_NE(module, nullptr);
        ASSERT_FALSE(system.loads.empty());
        // The search cuts the executable's path at its last separator and adds "\".
        const std::u16string hostFolder = host.Text().substr(0, host.Text().size() - 1);
        // Where the system separates with "/", a host folder "/tmp/h/" is thus expected as
        // "/tmp/h\rquill.dll".
        EXPECT_EQ(system.loads.back().first, hostFolder + u"\\" + test.loadedFrom);
        // The successful load is the last one recorded: the search stops at its first hit.
        EXPECT_EQ(system.loads.back().second, module);
        EXPECT_NE(system.FindSymbol(module, "GetExportInterface"), nullptr);
    }
}

TEST(LocateReporterLibraryOnDisk, UsesAModuleAlreadyLoaded) {
    testing::ScopedTemporaryDirectory elsewhere;
    testing::CopyReporterTo(elsewhere.Path());
    // Loaded through the system platform directly, so this load does not appear in system.loads,
    // which must stay empty below.
    ASSERT_NE(platform::SystemPlatform().LoadModule(elsewhere.Text() + u"rquill.dll"), nullptr);
    testing::ScopedTemporaryDirectory host;
    testing::ReporterOnDisk system(host.Text() + u"host.exe");
    // Lets the search see modules the process already holds. The other cases on disk leave it
    // unset, because copies loaded by earlier tests would end their search at the first step.
    system.findLoadedModules = true;
    platform::ScopedPlatform installed(system);

    EXPECT_NE(LocateReporterLibrary(), nullptr);
    EXPECT_TRUE(system.loads.empty());
}

TEST(AppendBounded, KeepsWhatFitsInFiveHundredTwentyUnits) {
    struct Case {
        std::size_t existing;
        std::size_t appended;
        std::size_t resulting;
    };
    // The buffer counts 520 units with its terminator, so 519 remain for text. From 495 units, 24
    // more fit exactly; from 500 only 19 of the 24 are kept; at 519 nothing is added.
    const Case cases[] = {
        {0, 24, 24}, {495, 24, 519}, {500, 24, 519}, {519, 1, 519}, {0, 600, 519},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.existing);
        std::u16string buffer(test.existing, u'a');
        AppendBounded(buffer, std::u16string(test.appended, u'b'));
        EXPECT_EQ(buffer.size(), test.resulting);
        // The first "b" must follow directly after the existing text, which shows that the old
        // content is kept and the new text is what gets cut. When nothing fits there is no "b" at
        // all.
        EXPECT_EQ(buffer.find(u'b'),
                  test.existing < test.resulting ? test.existing : std::u16string::npos);
    }
}

TEST(CutToDirectory, CutsAtTheLastSeparatorAndEndsInOne) {
    struct Case {
        std::u16string path;
        bool cut;
        std::u16string result;
    };
    // The last separator goes with all that follows it, and a backslash is added unless the rest
    // still ends in a separator. So "C:\dir\\host.exe" is left as "C:\dir\" and gets no second
    // one, "C:\dir/" counts as ended, and "/opt/host" gains a backslash. Without any separator the
    // answer is false and the text stays as it was.
    const Case cases[] = {
        {u"C:\\Program Files\\Host\\host.exe", true, u"C:\\Program Files\\Host\\"},
        {u"C:\\host.exe", true, u"C:\\"},
        {u"C:\\dir\\\\host.exe", true, u"C:\\dir\\"},
        {u"C:\\dir/\\host.exe", true, u"C:\\dir/"},
        {u"/opt/host/host", true, u"/opt/host\\"},
        {u"C:\\dir\\", true, u"C:\\dir\\"},
        {u"host.exe", false, u"host.exe"},
        {u"", false, u""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Narrow(test.path));
        std::u16string buffer = test.path;
        EXPECT_EQ(CutToDirectory(buffer), test.cut);
        EXPECT_EQ(buffer, test.result);
    }
}

// The .reg text written further down spells out the same key, so the two have to change together.
constexpr char16_t antivirusKey[] = u"SOFTWARE\\fernwick\\Antivirus";

// Lays each unit out low byte first, as Windows stores registry strings: "D" becomes 44 00. Zero
// units are copied as well, so a terminator in the text counts towards the size of the value.
std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(ReadProgramPath, AcceptsOnlyAStringOfSixTo516Bytes) {
    // With its terminator this makes 258 units, or 516 bytes, the largest size accepted. One more
    // character gives 518 and is refused.
    const std::u16string longest(257, u'p');
    struct Case {
        const char* name;
        std::uint32_t type;
        // The stored bytes, terminator included: two characters make 6 bytes and are read, one
        // makes 4 and is refused. The terminator is added as a separate string because a zero
        // inside a literal would end its conversion to u16string.
        std::string data;
        bool read;
        std::u16string result;
    };
    const Case cases[] = {
        {"without separator", registry_type::string, Utf16Bytes(u"D:\\Av" + std::u16string(1, 0)),
         true, u"D:\\Av\\"},
        {"with \"\\\"", registry_type::string, Utf16Bytes(u"D:\\Av\\" + std::u16string(1, 0)), true,
         u"D:\\Av\\"},
        {"with \"/\"", registry_type::string, Utf16Bytes(u"D:/Av/" + std::u16string(1, 0)), true,
         u"D:/Av/"},
        {"two characters", registry_type::string, Utf16Bytes(u"D:" + std::u16string(1, 0)), true,
         u"D:\\"},
        {"one character", registry_type::string, Utf16Bytes(u"D" + std::u16string(1, 0)), false,
         u""},
        {"257 characters", registry_type::string, Utf16Bytes(longest + u'\0'), true,
         longest + u"\\"},
        {"258 characters", registry_type::string, Utf16Bytes(longest + u"p" + u'\0'), false, u""},
        {"REG_EXPAND_SZ", registry_type::expandString, Utf16Bytes(u"D:\\Av" + std::u16string(1, 0)),
         false, u""},
        {"REG_BINARY", registry_type::binary, Utf16Bytes(u"D:\\Av" + std::u16string(1, 0)), false,
         u""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryPlatform memory;
        platform::ScopedPlatform installed(memory);
        memory.SetRegistryValue(RegistryRoot::localMachine, antivirusKey, u"ProgramPath", test.type,
                                test.data);
        std::u16string buffer;

        EXPECT_EQ(ReadProgramPath(buffer), test.read);
        // After a refusal the content of the buffer is left unchecked, so callers should go by the
        // return value alone.
        if (test.read) {
            EXPECT_EQ(buffer, test.result);
        }
        const std::vector<MemoryPlatform::RegistryRequest> requests = memory.RegistryRequests();
        ASSERT_EQ(requests.size(), 1U);
        // The key is opened for reading and never created, so looking for the path leaves no trace
        // in the registry.
        EXPECT_FALSE(requests[0].create);
        EXPECT_EQ(requests[0].root, RegistryRoot::localMachine);
        EXPECT_EQ(requests[0].subKey, antivirusKey);
        EXPECT_EQ(requests[0].access, platform::registry_access::read);
        // Checked for the refused values too: the key is closed on every outcome.
        EXPECT_EQ(memory.OpenRegistryKeyCount(), 0U);
    }
}

TEST(ReadProgramPath, MissingKeyOrValueReadsNothing) {
    MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    std::u16string buffer;
    // Here the key itself is missing; after the next step it exists but has no value, so it is
    // opened and must be closed again.
    EXPECT_FALSE(ReadProgramPath(buffer));

    memory.AddRegistryKey(RegistryRoot::localMachine, antivirusKey);
    EXPECT_FALSE(ReadProgramPath(buffer));
    EXPECT_EQ(memory.OpenRegistryKeyCount(), 0U);
}

using Requests = std::vector<std::pair<char, std::u16string>>;  // 'f' find, 'l' load

// Flattens the requests to pairs in the order they were made, so a whole search can be compared
// with one literal list.
Requests RequestsOf(const MemoryPlatform& memory) {
    Requests requests;
    for (const MemoryPlatform::ModuleRequest& request : memory.ModuleRequests()) {
        requests.emplace_back(request.load ? 'l' : 'f', request.name);
    }
    return requests;
}

// These expected paths follow from the executable path that the loop below sets before each
// arrangement.
const std::u16string underExecutable = u"C:\\Program Files\\Host\\operation\\cas\\rquill.dll";
const std::u16string besideExecutable = u"C:\\Program Files\\Host\\rquill.dll";
const std::u16string underAntivirus = u"D:\\Av\\operation\\cas\\rquill.dll";
const std::u16string relative = u"operation\\cas\\rquill.dll";

// The order is: a find by name, operation\cas under the executable's folder, that folder itself,
// operation\cas under the ProgramPath, and the relative path. A step that cannot build its path
// makes no request, which is why the lists without a ProgramPath go straight on to the relative
// one.
TEST(LocateReporterLibrary, TriesTheFiveStepsInOrder) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryPlatform&);
        std::u16string foundAt;  // empty: none
        Requests requests;
    };
    const Case cases[] = {
        {"already loaded from anywhere",
         [](MemoryPlatform& fake) {
             // The name differs in case from the one asked for and must still match. The loadable
             // copy beside it shows that a loaded module wins without any load.
             fake.AddLoadedModule(u"E:\\Elsewhere\\RQUILL.DLL", {});
             fake.AddLoadableModule(underExecutable, {});
         },
         u"E:\\Elsewhere\\RQUILL.DLL",
         {{'f', u"rquill.dll"}}},
        {"under the executable's operation\\cas",
         [](MemoryPlatform& fake) {
             // Both places hold a copy, so the request list shows which of them is preferred.
             fake.AddLoadableModule(underExecutable, {});
             fake.AddLoadableModule(besideExecutable, {});
         },
         underExecutable,
         {{'f', u"rquill.dll"}, {'l', underExecutable}}},
        {"beside the executable",
         [](MemoryPlatform& fake) { fake.AddLoadableModule(besideExecutable, {}); },
         besideExecutable,
         {{'f', u"rquill.dll"}, {'l', underExecutable}, {'l', besideExecutable}}},
        {"under the antivirus ProgramPath",
         [](MemoryPlatform& fake) {
             // Stored without a final separator, which the search has to add before it appends
             // operation\cas.
             fake.SetRegistryString(platform::RegistryRoot::localMachine, antivirusKey,
                                    u"ProgramPath", u"D:\\Av");
             fake.AddLoadableModule(underAntivirus, {});
         },
         underAntivirus,
         {{'f', u"rquill.dll"},
          {'l', underExecutable},
          {'l', besideExecutable},
          {'l', underAntivirus}}},
        {"relative path last",
         [](MemoryPlatform& fake) { fake.AddLoadableModule(relative, {}); },
         relative,
         {{'f', u"rquill.dll"}, {'l', underExecutable}, {'l', besideExecutable}, {'l', relative}}},
        {"none found",
         [](MemoryPlatform&) {},
         u"",
         {{'f', u"rquill.dll"}, {'l', underExecutable}, {'l', besideExecutable}, {'l', relative}}},
        {"executable path unreadable: the bare name",
         [](MemoryPlatform& fake) { fake.ForceExecutablePathAnswer(0); },
         u"",
         {{'f', u"rquill.dll"}, {'l', u"rquill.dll"}, {'l', relative}}},
        // A cut path names an ancestor of the host's folder: neither of its two steps runs,
        // the bare name goes to the system's search, and the registry step stays.
        {"executable path cut: the ancestor is never tried",
         [](MemoryPlatform& fake) {
             // The path has 3 + 300 + 9 = 312 units, too many for the buffer. The cut falls inside
             // the run of "a", so the last separator left would be the one after "C:".
             fake.SetExecutablePath(u"C:\\" + std::u16string(300, u'a') + u"\\host.exe");
             // These copies lie exactly where a search from the cut path would look. Loading
             // either would mean taking a library from a folder that is not the host's.
             fake.AddLoadableModule(u"C:\\operation\\cas\\rquill.dll", {});
             fake.AddLoadableModule(u"C:\\rquill.dll", {});
         },
         u"",
         {{'f', u"rquill.dll"}, {'l', u"rquill.dll"}, {'l', relative}}},
        {"executable path cut: the antivirus ProgramPath",
         [](MemoryPlatform& fake) {
             // The same 312 units as above, but with a ProgramPath: losing the executable's folder
             // must not stop the registry step.
             fake.SetExecutablePath(u"C:\\" + std::u16string(300, u'a') + u"\\host.exe");
             fake.SetRegistryString(platform::RegistryRoot::localMachine, antivirusKey,
                                    u"ProgramPath", u"D:\\Av");
             fake.AddLoadableModule(underAntivirus, {});
         },
         underAntivirus,
         {{'f', u"rquill.dll"}, {'l', u"rquill.dll"}, {'l', underAntivirus}}},
        {"executable path of 259 units: its own folder",
         [](MemoryPlatform& fake) {
             // The folder has 3 + 247 = 250 units and "\host.exe" adds 9, which makes 259. A path
             // of this length still counts as whole, so its folder is used.
             const std::u16string folder = u"C:\\" + std::u16string(247, u'c');
             fake.SetExecutablePath(folder + u"\\host.exe");
             fake.AddLoadableModule(folder + u"\\operation\\cas\\rquill.dll", {});
         },
         u"C:\\" + std::u16string(247, u'c') + u"\\operation\\cas\\rquill.dll",
         {{'f', u"rquill.dll"},
          {'l', u"C:\\" + std::u16string(247, u'c') + u"\\operation\\cas\\rquill.dll"}}},
        {"executable path without separator",
         [](MemoryPlatform& fake) { fake.SetExecutablePath(u"host.exe"); },
         u"",
         {{'f', u"rquill.dll"}, {'l', u"host.exerquill.dll"}, {'l', relative}}},
        {"POSIX executable path",
         [](MemoryPlatform& fake) { fake.SetExecutablePath(u"/opt/host/host"); },
         u"",
         {{'f', u"rquill.dll"},
          {'l', u"/opt/host\\operation\\cas\\rquill.dll"},
          {'l', u"/opt/host\\rquill.dll"},
          {'l', relative}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryPlatform memory;
        platform::ScopedPlatform installed(memory);
        // Set before the arrangement runs, so that a case can replace it.
        memory.SetExecutablePath(u"C:\\Program Files\\Host\\host.exe");
        test.arrange(memory);

        const platform::ModuleHandle module = LocateReporterLibrary();

        // Compared as a whole, so an extra, missing or reordered request fails. For "host.exe"
        // there is no separator to cut at: the operation\cas step drops out and the library name
        // is joined to the uncut text, giving "host.exerquill.dll".
        EXPECT_EQ(RequestsOf(memory), test.requests);
        if (test.foundAt.empty()) {
            EXPECT_EQ(module, nullptr);
        } else {
            ASSERT_NE(module, nullptr);
            // Looks the module up by file name, the part after the last backslash, such as
            // "RQUILL.DLL". This comes after the requests were compared, so the lookup cannot
            // disturb that list.
            EXPECT_EQ(static_cast<const void*>(module),
                      memory.FindLoadedModule(test.foundAt.substr(test.foundAt.rfind(u'\\') + 1)));
        }
    }
}

TEST(LocateReporterLibrary, LaterSearchesFindTheLoadedLibrary) {
    MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    const platform::ModuleHandle loadable = memory.AddLoadableModule(besideExecutable, {});
    ASSERT_EQ(LocateReporterLibrary(), loadable);
    // The first search leaves three requests behind: the find and two loads. Only what comes after
    // them belongs to the second search.
    const std::size_t before = memory.ModuleRequests().size();

    EXPECT_EQ(LocateReporterLibrary(), loadable);
    const Requests requests = RequestsOf(memory);
    // A single find is enough now; the loads are not repeated.
    EXPECT_EQ(Requests(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end()),
              (Requests{{'f', u"rquill.dll"}}));
}

// A .reg file that sets the antivirus "ProgramPath" to the folder.
std::filesystem::path WriteProgramPathFixture(const std::filesystem::path& regFolder,
                                              const std::u16string& programPath) {
    std::u16string escaped;
    for (const char16_t unit : programPath) {
        // Inside a quoted .reg string a backslash or quote needs a backslash before it, so D:\Av
        // is written as D:\\Av.
        if (unit == u'\\' || unit == u'"') {
            escaped += u'\\';
        }
        escaped += unit;
    }
    // The leading U+FEFF becomes the bytes FF FE, which mark the file as little-endian UTF-16.
    const std::u16string text =
        u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\fernwick\\Antivirus]\r\n"
        u"\"ProgramPath\"=\"" +
        escaped + u"\"\r\n\r\n";
    const std::filesystem::path path = regFolder / "program_path.reg";
    // Binary mode matters, because translating line ends would slip single bytes between the
    // two-byte units. The temporary stream closes at the end of the statement, so the file is
    // complete when its path is returned.
    std::ofstream(path, std::ios::binary) << Utf16Bytes(text);
    return path;
}

TEST(LocateReporterLibraryOnDisk, FindsTheCopyUnderTheProgramPath) {
    testing::ScopedTemporaryDirectory installation;
    testing::CopyReporterTo(installation.Path() / "operation" / "cas");
    // Without its final separator, which the search adds.
    const std::u16string programPath =
        installation.Text().substr(0, installation.Text().size() - 1);
    testing::ScopedTemporaryDirectory regFolder;
    testing::RegistryFixture fixture(WriteProgramPathFixture(regFolder.Path(), programPath),
                                     "SOFTWARE\\fernwick\\Antivirus");
    // Without the imported key the search would miss for a reason that has nothing to do with the
    // code under test.
    ASSERT_TRUE(fixture.Imported());
    testing::ScopedTemporaryDirectory host;
    testing::ReporterOnDisk system(host.Text() + u"host.exe");
    platform::ScopedPlatform installed(system);

    const platform::ModuleHandle module = LocateReporterLibrary();

    ASSERT_NE(module, nullptr);
    // The host's folder is empty, so operation\cas below it and the folder itself are tried and
    // fail first; the ProgramPath is the third load.
    ASSERT_EQ(system.loads.size(), 3U);
    EXPECT_EQ(system.loads.back().first, programPath + u"\\operation\\cas\\rquill.dll");
    EXPECT_EQ(system.loads.back().second, module);
}

}  // namespace
}  // namespace lumenpyx
