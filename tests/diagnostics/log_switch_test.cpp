/*
 * Pins down how the host product is found in the registry and how that product's switch turns the
 * log on. Detection goes through registry rows in a fixed order, reads an installation directory
 * from each, and takes the first one that is a prefix of the executable's path; with no match the
 * answer is HostAntivirus. SwitchKey maps a product to the key where ReadSwitchValue looks for
 * needWriteLog. A ScopedPlatform has to be in place before the calls: the tests install an
 * in-memory platform with its own registry, and the last fixture works on the real registry
 * instead.
 */
#include "diagnostics/log_switch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform_wrapper.h"
#include "support/memory_platform.h"
#include "support/registry_fixture.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using platform::RegistryRoot;
using testing::MemoryPlatform;
namespace registry_access = platform::registry_access;
namespace registry_type = platform::registry_type;

// Keeps one byte per UTF-16 unit, so U+00C4 comes out as the single byte C4 and not as UTF-8. That
// is enough for trace messages, but the result must not be compared as text.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST(IsUnderInstallPath, ComparesLowerCasedTextWithoutTrailingBackslashes) {
    struct Case {
        std::u16string installDirectory;
        std::u16string executablePath;
        bool under;
    };
    // Both texts are lower-cased from A to Z and lose their trailing backslashes, then the
    // directory must match from the first character. "C:\Av\\\" becomes "c:\av", a prefix of
    // "c:\av\host.exe", while "D:\C:\Av\host.exe" contains the directory too late to count. An
    // empty directory would be a prefix of everything, so it has to be refused separately.
    const Case cases[] = {
        {u"C:\\Program Files\\Av", u"C:\\Program Files\\Av\\host.exe", true},
        {u"c:\\PROGRAM files\\aV\\", u"C:\\Program Files\\Av\\bin\\host.exe", true},
        {u"C:\\Av\\\\\\", u"C:\\Av\\host.exe", true},
        {u"C:\\Av", u"C:\\Av", true},
        {u"C:\\Av\\", u"C:\\Av\\\\", true},
        // A text test: the sibling whose name starts with the directory's matches.
        {u"C:\\X", u"C:\\XY\\host.exe", true},
        {u"C:/Av", u"C:\\Av\\host.exe", false},
        {u"C:\\Av", u"D:\\C:\\Av\\host.exe", false},
        {u"C:\\Other", u"C:\\Av\\host.exe", false},
        {u"C:\\Av\\bin", u"C:\\Av", false},
        // Only A to Z change case.
        {u"C:\\\u00C4", u"C:\\\u00E4\\host.exe", false},
        {u"", u"C:\\Av\\host.exe", false},
        {u"C:\\Av", u"", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Narrow(test.installDirectory) + " / " + Narrow(test.executablePath));
        EXPECT_EQ(IsUnderInstallPath(test.installDirectory, test.executablePath), test.under);
    }
}

// The other six products share the sysopt key, so a switch set there applies to each of them.
TEST(SwitchKey, OnlyAmbrelAndDunrelHaveTheirOwn) {
    const std::u16string sysopt = u"Software\\Fernwick\\antivirus\\sysopt";
    const std::vector<std::pair<HostProduct, std::u16string>> cases = {
        {HostAntivirus, sysopt},
        {HostQuarn, sysopt},
        {HostAmbrel, u"SOFTWARE\\Tessal\\Ambrel"},
        {HostSprale, sysopt},
        {HostDunrel, u"SOFTWARE\\dunrel"},
        {HostVorpa, sysopt},
        {HostOstrum, sysopt},
        {HostVemble, sysopt},
    };
    for (const auto& [product, key] : cases) {
        SCOPED_TRACE(product);
        EXPECT_EQ(SwitchKey(product), key);
    }
}

// One expected step of the detection: the key and value that hold a product's installation
// directory, and the exact access mask the key must be opened with.
struct ProductRow {
    HostProduct product;
    std::u16string key;
    std::u16string value;
    std::uint32_t access;
};

// The 32-bit registry view matters on 64-bit Windows, where 32-bit and 64-bit programs see
// different contents below HKEY_LOCAL_MACHINE\SOFTWARE.
constexpr std::uint32_t viewThirtyTwo = registry_access::read | registry_access::wow64View32;
constexpr std::uint32_t readWrite = registry_access::read | registry_access::write;

// The order is part of the expectation. A test below takes the rows up to the match as the exact
// list of keys to be opened, so moving a row here without moving it in the detection fails that
// test.
const std::vector<ProductRow> productRows = {
    {HostAntivirus, u"SOFTWARE\\fernwick\\Antivirus", u"ProgramPath", viewThirtyTwo},
    {HostAmbrel, u"SOFTWARE\\Tessal\\Ambrel", u"AppPath", readWrite},
    {HostDunrel, u"SOFTWARE\\dunrel", u"ProgramPath", viewThirtyTwo},
    {HostVorpa, u"SOFTWARE\\nelo\\vorpa", u"ProgramPath", viewThirtyTwo},
    {HostQuarn, u"SOFTWARE\\Quarn", u"Install Path", readWrite},
    {HostSprale, u"SOFTWARE\\fernwick\\Sprale", u"WorkPath", viewThirtyTwo},
    {HostOstrum, u"SOFTWARE\\nelo\\ostrum", u"ProgramPath", viewThirtyTwo},
    {HostVemble, u"SOFTWARE\\vemble", u"ProgramPath", viewThirtyTwo},
};

// Throws for a product without a row, so a gap in the table fails the test at once and does not
// pass as "not installed". The returned reference points into productRows and stays valid
// throughout the run.
const ProductRow& RowOf(HostProduct product) {
    for (const ProductRow& row : productRows) {
        if (row.product == product) {
            return row;
        }
    }
    throw std::logic_error("no such product");
}

// An unknown key gives 0 and does not stop the test; the comparison of the key list then shows
// which key was unexpected.
std::uint32_t AccessOfKey(const std::u16string& key) {
    for (const ProductRow& row : productRows) {
        if (row.key == key) {
            return row.access;
        }
    }
    return 0;
}

// Puts an in-memory platform in place for the whole test, with the executable two levels below
// C:\Products. Tests that loop over cases put a new platform on top of it for each case, so that
// no value or recorded request carries over.
class DetectHostProductTest : public ::testing::Test {
  protected:
    DetectHostProductTest() : installed(memory) {
        memory.SetExecutablePath(u"C:\\Products\\Host\\bin\\host.exe");
    }

    // Stores the directory exactly where the product's row looks for it. Nothing is checked here,
    // so an empty directory is stored as well.
    void Install(HostProduct product, const std::u16string& directory,
                 std::uint32_t type = registry_type::string) {
        const ProductRow& row = RowOf(product);
        memory.SetRegistryString(RegistryRoot::localMachine, row.key, row.value, directory, type);
    }

    // The order of these two members matters: installed is built from memory, so memory must be
    // constructed first and destroyed last.
    MemoryPlatform memory;
    platform::ScopedPlatform installed;
};

TEST_F(DetectHostProductTest, EachRowOpensItsKeyWithItsAccessAndMatches) {
    for (const ProductRow& row : productRows) {
        SCOPED_TRACE(row.product);
        MemoryPlatform fresh;
        platform::ScopedPlatform freshInstalled(fresh);
        fresh.SetExecutablePath(u"C:\\Products\\Host\\bin\\host.exe");
        // Only this row has a value, so each earlier row must be tried and passed over before the
        // detection gets here.
        fresh.SetRegistryString(RegistryRoot::localMachine, row.key, row.value,
                                u"C:\\Products\\Host");

        EXPECT_EQ(DetectHostProduct(), row.product);

        // Every row before the match was tried, in order, with its own access.
        const std::vector<MemoryPlatform::RegistryRequest> requests = fresh.RegistryRequests();
        std::vector<std::u16string> keys;
        for (const MemoryPlatform::RegistryRequest& request : requests) {
            EXPECT_FALSE(request.create);
            EXPECT_EQ(request.root, RegistryRoot::localMachine);
            EXPECT_EQ(request.access, AccessOfKey(request.subKey));
            keys.push_back(request.subKey);
        }
        // For HostDunrel, the third row, the list is the antivirus, Ambrel and dunrel keys. A
        // further key would mean that the detection went on after its match.
        std::vector<std::u16string> expected;
        for (const ProductRow& tried : productRows) {
            expected.push_back(tried.key);
            if (tried.product == row.product) {
                break;
            }
        }
        EXPECT_EQ(keys, expected);
        // Each key that was opened has been closed again, including those of the rows that did not
        // match.
        EXPECT_EQ(fresh.OpenRegistryKeyCount(), 0U);
    }
}

// HostAntivirus is both the first row and the answer when nothing matches, so the cases that
// expect it without installing it test the fallback.
TEST_F(DetectHostProductTest, FirstMatchingRowWins) {
    struct Case {
        const char* name;
        std::vector<std::pair<HostProduct, std::u16string>> installations;
        HostProduct expected;
    };
    // The two cases with several matches list the later row first and give it the longer
    // directory. A detection that went by insertion order or by the closest directory would answer
    // HostVorpa and HostQuarn, and fail.
    const Case cases[] = {
        {"nothing installed", {}, HostAntivirus},
        {"host outside every installation",
         {{HostAmbrel, u"C:\\Ambrel"}, {HostVemble, u"D:\\Products"}},
         HostAntivirus},
        {"under the antivirus and vorpa",
         {{HostVorpa, u"C:\\Products\\Host"}, {HostAntivirus, u"C:\\Products"}},
         HostAntivirus},
        {"under quarn and ambrel: ambrel's row comes first",
         {{HostQuarn, u"C:\\Products\\Host\\bin"}, {HostAmbrel, u"C:\\Products"}},
         HostAmbrel},
        {"under vorpa only", {{HostVorpa, u"c:\\products\\host\\"}}, HostVorpa},
        {"prefix of a sibling directory", {{HostSprale, u"C:\\Products\\Ho"}}, HostSprale},
        {"directory with \"/\" separators", {{HostDunrel, u"C:/Products/Host"}}, HostAntivirus},
        {"empty directory skips the row",
         {{HostAmbrel, u""}, {HostOstrum, u"C:\\Products"}},
         HostOstrum},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryPlatform fresh;
        platform::ScopedPlatform freshInstalled(fresh);
        fresh.SetExecutablePath(u"C:\\Products\\Host\\bin\\host.exe");
        for (const auto& [product, directory] : test.installations) {
            const ProductRow& row = RowOf(product);
            fresh.SetRegistryString(RegistryRoot::localMachine, row.key, row.value, directory);
        }
        EXPECT_EQ(DetectHostProduct(), test.expected);
    }
}

// The directory has to fit into 260 UTF-16 units including its terminator, so 259 characters are
// the longest accepted text.
TEST_F(DetectHostProductTest, OnlyTerminatedStringsWithinTheBufferAreDirectories) {
    // Gives the bytes as the registry stores text, low byte first: "C" becomes 43 00. The
    // terminator is not added, so each case states its own.
    auto utf16 = [](const std::u16string& text) {
        std::string bytes;
        for (const char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    };
    const std::u16string directory = u"C:\\Products";
    // "C:\Products\" has 12 characters, and 247 times "x" fills it up to 259. With its terminator
    // that makes 260 units, or 520 bytes.
    const std::u16string longest = u"C:\\Products\\" + std::u16string(259 - 12, u'x');
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string data;
        // Empty stands for the usual host.exe below C:\Products\Host.
        std::u16string executable;
        bool accepted;
    };
    // The odd case adds one byte to 24 good ones, and 25 bytes are no whole number of units. In
    // the REG_EXPAND_SZ case the executable path itself contains %PROGRAMFILES%, so the row
    // matches only if the variable is left unexpanded.
    const Case cases[] = {
        {"REG_SZ", registry_type::string, utf16(directory + u'\0'), u"", true},
        {"REG_EXPAND_SZ taken literally", registry_type::expandString,
         utf16(u"%ProgramFiles%\\Av" + std::u16string(1, u'\0')), u"%PROGRAMFILES%\\Av\\host.exe",
         true},
        {"text before an inner zero", registry_type::string,
         utf16(directory + u'\0' + u"ignored" + u'\0'), u"", true},
        {"259 characters", registry_type::string, utf16(longest + u'\0'), longest + u"\\h.exe",
         true},
        {"260 characters", registry_type::string, utf16(longest + u"x" + u'\0'),
         longest + u"x\\h.exe", false},
        {"without terminator", registry_type::string, utf16(directory), u"", false},
        {"odd byte count", registry_type::string, utf16(directory + u'\0') + '\0', u"", false},
        {"REG_BINARY", registry_type::binary, utf16(directory + u'\0'), u"", false},
        {"REG_DWORD", registry_type::dword, std::string(4, '\0'), u"", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryPlatform fresh;
        platform::ScopedPlatform freshInstalled(fresh);
        fresh.SetExecutablePath(test.executable.empty() ? u"C:\\Products\\Host\\host.exe"
                                                        : test.executable);
        const ProductRow& row = RowOf(HostDunrel);
        fresh.SetRegistryValue(RegistryRoot::localMachine, row.key, row.value, test.type,
                               test.data);
        // No other row has a value, so a refused directory shows up as the fallback HostAntivirus.
        EXPECT_EQ(DetectHostProduct(), test.accepted ? HostDunrel : HostAntivirus);
    }
}

// All three directories contain the executable, and the Ambrel row would win. It and the Quarn row
// ask for read and write together, so refusing write alone makes the whole open fail; the Ostrum
// row asks for read only and is reached.
TEST_F(DetectHostProductTest, RefusedWriteAccessSkipsTheRow) {
    Install(HostAmbrel, u"C:\\Products");
    Install(HostQuarn, u"C:\\Products");
    Install(HostOstrum, u"C:\\Products");
    memory.RefuseRegistryAccess(RegistryRoot::localMachine, RowOf(HostAmbrel).key,
                                registry_access::write);
    memory.RefuseRegistryAccess(RegistryRoot::localMachine, RowOf(HostQuarn).key,
                                registry_access::write);

    EXPECT_EQ(DetectHostProduct(), HostOstrum);
}

// The Vorpa directory would match the fixture's path. With an answer of 0 there is no path to
// compare, and an empty path lies under no directory.
TEST_F(DetectHostProductTest, NoRowMatchesWithoutTheExecutablePath) {
    Install(HostVorpa, u"C:\\Products");
    memory.ForceExecutablePathAnswer(0);

    EXPECT_EQ(DetectHostProduct(), HostAntivirus);
}

// A cut path keeps the path's first 259 units, and an installation directory has at most 259:
// the prefix test answers as on the whole path, so a host in a deep folder keeps its switch.
TEST_F(DetectHostProductTest, CutExecutablePathStillLiesUnderItsInstallation) {
    Install(HostVorpa, u"C:\\Products");
    Install(HostOstrum, u"C:\\Other");
    // The whole path has 12 + 300 + 9 = 321 units. Its first 259 still begin with C:\Products,
    // which is all the comparison needs.
    memory.SetExecutablePath(u"C:\\Products\\" + std::u16string(300, u'x') + u"\\host.exe");

    EXPECT_EQ(DetectHostProduct(), HostVorpa);
}

TEST_F(DetectHostProductTest, ProductIsDetectedOnceAtLoad) {
    const HostProduct atLoad = GetHostProduct();
    // Chosen to differ from the product found at load, so that a second detection inside
    // GetHostProduct would change the answer and be noticed.
    const HostProduct other = atLoad == HostAmbrel ? HostDunrel : HostAmbrel;
    Install(other, u"C:\\Products");
    // Without this check the test could pass for the wrong reason: it shows that a detection made
    // now really gives the other product.
    ASSERT_EQ(DetectHostProduct(), other);

    EXPECT_EQ(GetHostProduct(), atLoad);
}

TEST(ReadSwitchValue, OnlyANonzeroDwordSwitchesTheLogOn) {
    const std::u16string key = u"Software\\Fernwick\\antivirus\\sysopt";
    struct Case {
        const char* name;
        // No value means that neither the key nor needWriteLog exists before the call.
        std::optional<std::pair<std::uint32_t, std::string>> value;  // type and data
        std::int32_t expected;
    };
    // The lengths are given explicitly because the data contains zero bytes, at which a plain C
    // string would end. The bytes 00 00 00 80 are 0x80000000, negative as a signed number, so a
    // test for "greater than 0" would get it wrong. The result is 1 or 0, not the stored number:
    // 16 also gives 1.
    const Case cases[] = {
        {"REG_DWORD 1", {{registry_type::dword, std::string("\x01\0\0\0", 4)}}, 1},
        {"REG_DWORD 16", {{registry_type::dword, std::string("\x10\0\0\0", 4)}}, 1},
        {"REG_DWORD high byte", {{registry_type::dword, std::string("\0\0\0\x80", 4)}}, 1},
        {"REG_DWORD 0", {{registry_type::dword, std::string(4, '\0')}}, 0},
        {"REG_SZ \"1\"", {{registry_type::string, std::string("1\0\0\0", 4)}}, 0},
        {"REG_QWORD 1", {{registry_type::qword, std::string("\x01\0\0\0\0\0\0\0", 8)}}, 0},
        {"REG_BINARY 1", {{registry_type::binary, std::string("\x01\0\0\0", 4)}}, 0},
        {"missing", std::nullopt, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryPlatform memory;
        platform::ScopedPlatform installed(memory);
        if (test.value) {
            memory.SetRegistryValue(RegistryRoot::localMachine, key, u"needWriteLog",
                                    test.value->first, test.value->second);
        }

        EXPECT_EQ(ReadSwitchValue(key), test.expected);

        const std::vector<MemoryPlatform::RegistryRequest> requests = memory.RegistryRequests();
        ASSERT_EQ(requests.size(), 1U);
        // Reading the switch goes through a create-or-open call with write access, in contrast to
        // the detection, which never creates a key.
        EXPECT_TRUE(requests[0].create);
        EXPECT_EQ(requests[0].root, RegistryRoot::localMachine);
        EXPECT_EQ(requests[0].subKey, key);
        EXPECT_EQ(requests[0].access, readWrite);
        EXPECT_EQ(memory.OpenRegistryKeyCount(), 0U);
    }
}

// Reading has a side effect: the key exists afterwards, although the answer is 0.
TEST(ReadSwitchValue, MissingKeyIsCreated) {
    MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);

    EXPECT_EQ(ReadSwitchValue(u"SOFTWARE\\dunrel"), 0);
    EXPECT_TRUE(memory.RegistryKeyExists(RegistryRoot::localMachine, u"SOFTWARE\\dunrel"));
}

// In the first half the switch is stored as 1, yet the answer is 0: there is no second attempt
// with read access alone. In the second half the key does not exist and may not be created, which
// gives 0 as well and leaves nothing behind.
TEST(ReadSwitchValue, RefusedCreateMeansNoLog) {
    const std::u16string key = u"SOFTWARE\\Tessal\\Ambrel";
    MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.SetRegistryDword(RegistryRoot::localMachine, key, u"needWriteLog", 1);
    memory.RefuseRegistryAccess(RegistryRoot::localMachine, key, registry_access::write);
    EXPECT_EQ(ReadSwitchValue(key), 0);

    MemoryPlatform missing;
    platform::ScopedPlatform missingInstalled(missing);
    missing.RefuseRegistryCreate(RegistryRoot::localMachine, key);
    EXPECT_EQ(ReadSwitchValue(key), 0);
    EXPECT_FALSE(missing.RegistryKeyExists(RegistryRoot::localMachine, key));
}

// The real registry of the build (the .reg file on POSIX, the Wine prefix's registry on
// Windows), filled from a .reg file that names one product and a few switch values.
class LogSwitchOnRealRegistry : public ::testing::Test {
  protected:
    // WriteFixture uses the folder's path, so folder has to be declared before fixture. It is
    // static because it runs while the members are still being initialized.
    LogSwitchOnRealRegistry() : fixture(WriteFixture(folder.Path()), "SOFTWARE\\dunrel") {}

    // The check stands here and not in the constructor because a fatal GoogleTest failure in SetUp
    // keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(fixture.Imported()); }

    static std::filesystem::path WriteFixture(const std::filesystem::path& folder) {
        const std::u16string text =
            u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"
            u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\dunrel]\r\n"
            u"\"ProgramPath\"=\"C:\\\\Products\\\\Dunrel\\\\\"\r\n"
            u"\"needWriteLog\"=dword:00000010\r\n\r\n"
            u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\dunrel\\cases\\off]\r\n"
            u"\"needWriteLog\"=dword:00000000\r\n\r\n"
            u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\dunrel\\cases\\text]\r\n"
            u"\"needWriteLog\"=\"1\"\r\n\r\n"
            u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\dunrel\\cases\\wide]\r\n"
            u"\"needWriteLog\"=hex(b):01,00,00,00,00,00,00,00\r\n\r\n";
        std::string bytes;
        for (const char16_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        const std::filesystem::path path = folder / "log_switch.reg";
        // Binary mode keeps Windows from turning the \n of each \r\n into another \r\n. The
        // temporary stream closes at the end of this statement, so the file is complete when the
        // path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    testing::ScopedTemporaryDirectory folder;
    testing::RegistryFixture fixture;
};

// Changes nothing but the executable path; the other calls go on to the system platform and so
// reach the real registry.
class ExecutableAt : public platform::PlatformWrapper {
  public:
    explicit ExecutableAt(std::u16string executablePath)
        : PlatformWrapper(platform::SystemPlatform()), executable(std::move(executablePath)) {}

    std::uint32_t ExecutablePath(std::u16string& path) override {
        path = executable;
        return static_cast<std::uint32_t>(path.size());
    }

  private:
    std::u16string executable;
};

// The stored directory ends in a backslash and differs from the executable path in case, so both
// must be evened out before the match. The stored switch is 16 and is read as 1.
TEST_F(LogSwitchOnRealRegistry, DetectsTheProductAndReadsItsSwitch) {
    ExecutableAt system(u"c:\\products\\DUNREL\\bin\\host.exe");
    platform::ScopedPlatform installed(system);

    ASSERT_EQ(DetectHostProduct(), HostDunrel);
    EXPECT_EQ(ReadSwitchValue(SwitchKey(HostDunrel)), 1);
}

TEST_F(LogSwitchOnRealRegistry, SwitchValueTypes) {
    const std::vector<std::pair<std::u16string, std::int32_t>> cases = {
        {u"SOFTWARE\\dunrel", 1},
        {u"SOFTWARE\\dunrel\\cases\\off", 0},
        {u"SOFTWARE\\dunrel\\cases\\text", 0},
        {u"SOFTWARE\\dunrel\\cases\\wide", 0},
        {u"SOFTWARE\\dunrel\\cases\\missing", 0},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(Narrow(key));
        EXPECT_EQ(ReadSwitchValue(key), expected);
    }

    // Opened for reading through OpenRegistryKey, not created: it succeeds because the loop above
    // created the key while reading its switch.
    platform::ScopedRegistryKey created;
    EXPECT_TRUE(created.Hold(platform::SystemPlatform().OpenRegistryKey(
        RegistryRoot::localMachine, u"SOFTWARE\\dunrel\\cases\\missing", registry_access::read)));
}

}  // namespace
}  // namespace lumenpyx
