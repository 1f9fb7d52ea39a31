// The registry operations of the system backend, on one .reg fixture that both builds import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "support/registry_fixture.h"

namespace lumenpyx::platform {
namespace {

using testing::RegistryFixture;
using testing::TestSourceFile;

// The path below the root, without the root's name, because the platform calls take the root as an
// argument of its own.
constexpr char16_t fixtureKey[] = u"Software\\lumenpyx-tests\\Fixture";

std::string Utf16Data(const std::u16string& text) {
    std::string data;
    for (const char16_t unit : text) {
        data.push_back(static_cast<char>(unit & 0xFF));
        data.push_back(static_cast<char>(unit >> 8));
    }
    return data;
}

// The terminator counts in both the data and the size reported, so an empty string is a value of
// two bytes.
std::string StringData(const std::u16string& text) {
    return Utf16Data(text + u'\0');
}

// GoogleTest builds a new object for each test, so every test starts from a fixture constructed
// for it alone.
class RegistryTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test reports missing values
    // when the import itself went wrong.
    void SetUp() override { ASSERT_TRUE(fixture.Imported()); }

    RegistryFixture fixture{TestSourceFile("platform/registry_fixture.reg"),
                            "Software\\lumenpyx-tests"};
    Platform& platform = SystemPlatform();
};

// The expected size has no field of its own: it is the length of data, which therefore has to
// include a string's terminator.
struct ValueCase {
    const char* label;
    std::u16string name;
    std::uint32_t type;
    std::string data;
};

TEST_F(RegistryTest, ValuesReadBackWithTheirTypesAndBytes) {
    // Numbers are spelt low byte first: 2a 00 00 00 is 42, and the qword is 0x0102030405060708.
    // The continued list starts with a zero byte, so its length of 20 must be given or the
    // expected data would be empty.
    const ValueCase cases[] = {
        {"default value", u"", registry_type::string, StringData(u"default value")},
        {"string", u"Text", registry_type::string, StringData(u"plain text")},
        {"escapes", u"Escaped", registry_type::string, StringData(u"C:\\dir\\\"quoted\"")},
        {"empty string", u"Empty", registry_type::string, StringData(u"")},
        {"dword", u"Number", registry_type::dword, std::string("\x2a\0\0\0", 4)},
        {"qword", u"Big", registry_type::qword, std::string("\x08\x07\x06\x05\x04\x03\x02\x01")},
        {"binary", u"Blob", registry_type::binary, std::string("\xde\xad\xbe\xef")},
        {"expand string", u"Expand", registry_type::expandString, StringData(u"%A%")},
        {"name in other case", u"MIXEDcase", registry_type::string, StringData(u"found")},
        {"continued hex list", u"Long", registry_type::binary,
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                     "\x10\x11\x12\x13",
                     20)},
    };
    ScopedRegistryKey key;
    ASSERT_TRUE(key.Hold(
        platform.OpenRegistryKey(RegistryRoot::currentUser, fixtureKey, registry_access::read)));
    for (const ValueCase& valueCase : cases) {
        SCOPED_TRACE(valueCase.label);
        RegistryValue value;
        // The capacity of 1024 bytes is above the size of every case, so the status has to be ok
        // and never moreData.
        ASSERT_EQ(platform.QueryRegistryValue(key.Get(), valueCase.name, 1024, value),
                  RegistryQueryStatus::ok);
        EXPECT_EQ(value.type, valueCase.type);
        EXPECT_EQ(value.size, valueCase.data.size());
        EXPECT_EQ(value.data, valueCase.data);
    }
}

// Names asked in turn, each spelt in other cases: every answer is that of the name asked, never
// that of the name before it.
TEST_F(RegistryTest, EachNameAskedInTurnReadsItsOwnValue) {
    struct NameCase {
        std::u16string name;
        std::optional<std::string> data;  // empty when not found
    };
    // The order is part of the test. Textx and Tex are one letter longer and shorter than a name
    // that was just found, which would expose a comparison by prefix, and names that were found
    // come back after others that were not.
    const NameCase cases[] = {
        {u"Text", StringData(u"plain text")},
        {u"TEXT", StringData(u"plain text")},
        {u"Number", std::string("\x2a\0\0\0", 4)},
        {u"text", StringData(u"plain text")},
        {u"Textx", std::nullopt},
        {u"Tex", std::nullopt},
        {u"mixedcase", StringData(u"found")},
        {u"Text", StringData(u"plain text")},
    };
    ScopedRegistryKey key;
    ASSERT_TRUE(key.Hold(
        platform.OpenRegistryKey(RegistryRoot::currentUser, fixtureKey, registry_access::read)));
    for (const NameCase& nameCase : cases) {
        SCOPED_TRACE(std::string(nameCase.name.begin(), nameCase.name.end()));
        RegistryValue value;
        EXPECT_EQ(platform.QueryRegistryValue(key.Get(), nameCase.name, 1024, value),
                  nameCase.data ? RegistryQueryStatus::ok : RegistryQueryStatus::notFound);
        // A name that is not found must leave the data empty, which value_or turns into the same
        // comparison.
        EXPECT_EQ(value.data, nameCase.data.value_or(""));
        RegistryValue read;
        // Asks the same through the path of the key while the handle above is still held, so both
        // ways of reading go through the same run of names.
        EXPECT_EQ(platform.ReadRegistryValue(RegistryRoot::currentUser, fixtureKey,
                                             registry_access::read, nameCase.name, 1024, read),
                  nameCase.data ? RegistryQueryStatus::ok : RegistryQueryStatus::notFound);
        EXPECT_EQ(read.data, nameCase.data.value_or(""));
    }
}

// Long holds 20 bytes, so 19 is one too few and 20 just enough: the limit is inclusive. The
// refused query still reports the size, from which a caller can ask again with room enough.
TEST_F(RegistryTest, DataLargerThanTheCapacityTellTypeAndSizeOnly) {
    ScopedRegistryKey key;
    ASSERT_TRUE(key.Hold(
        platform.OpenRegistryKey(RegistryRoot::currentUser, fixtureKey, registry_access::read)));
    RegistryValue value;
    EXPECT_EQ(platform.QueryRegistryValue(key.Get(), u"Long", 19, value),
              RegistryQueryStatus::moreData);
    EXPECT_EQ(value.type, registry_type::binary);
    EXPECT_EQ(value.size, 20u);

    RegistryValue exact;
    EXPECT_EQ(platform.QueryRegistryValue(key.Get(), u"Long", 20, exact), RegistryQueryStatus::ok);
    EXPECT_EQ(exact.data.size(), 20u);
}

TEST_F(RegistryTest, MissingAndDeletedValuesAreNotFound) {
    ScopedRegistryKey key;
    ASSERT_TRUE(key.Hold(
        platform.OpenRegistryKey(RegistryRoot::currentUser, fixtureKey, registry_access::read)));
    for (const std::u16string name : {u"NoSuchValue", u"Removed"}) {
        // A value that held an earlier answer keeps nothing of it.
        RegistryValue value;
        // Fills the value first, since the checks below would pass on a fresh object even if the
        // query left its output untouched.
        ASSERT_EQ(platform.QueryRegistryValue(key.Get(), u"Text", 1024, value),
                  RegistryQueryStatus::ok);
        EXPECT_EQ(platform.QueryRegistryValue(key.Get(), name, 1024, value),
                  RegistryQueryStatus::notFound);
        EXPECT_EQ(value.type, registry_type::none);
        EXPECT_EQ(value.size, 0u);
        EXPECT_EQ(value.data, "");
    }
}

TEST_F(RegistryTest, KeysOpenWithoutRegardToCaseAndOnlyWhenPresent) {
    struct KeyCase {
        RegistryRoot root;
        std::u16string subKey;
        bool present;
    };
    // Fixture exists only under the current user and Machine only under the local machine. The
    // last case has the path of an existing key under the wrong root, so an answer that ignored
    // the root would show.
    const KeyCase cases[] = {
        {RegistryRoot::currentUser, u"SOFTWARE\\LUMENPYX-TESTS\\fixture", true},
        {RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Fixture\\Child", true},
        {RegistryRoot::currentUser, u"Software\\lumenpyx-tests", true},
        {RegistryRoot::localMachine, u"Software\\lumenpyx-tests\\Machine", true},
        {RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Gone", false},
        {RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Missing", false},
        {RegistryRoot::localMachine, u"Software\\lumenpyx-tests\\Fixture", false},
    };
    // The 32-bit view is the only one a 32-bit process has; asking for it changes nothing.
    for (const std::uint32_t access :
         {registry_access::read, registry_access::read | registry_access::wow64View32}) {
        for (const KeyCase& keyCase : cases) {
            SCOPED_TRACE(std::string(keyCase.subKey.begin(), keyCase.subKey.end()));
            const std::optional<RegistryKey> key =
                platform.OpenRegistryKey(keyCase.root, keyCase.subKey, access);
            EXPECT_EQ(key.has_value(), keyCase.present);
            // The check above does not end the test when it fails, so the handle is closed
            // whenever there is one, even for a key that should have been absent.
            if (key.has_value()) {
                platform.CloseRegistryKey(*key);
            }
        }
    }
}

// The read in one call answers as its open, query and close do, whichever key is asked for in
// turn: a key or a value looked up just before is no answer for another.
TEST_F(RegistryTest, ReadingAValueInOneCallAnswersAsOpeningAndQueryingIt) {
    struct ReadCase {
        const char* label;
        RegistryRoot root;
        std::u16string subKey;
        std::u16string name;
        std::uint32_t capacityBytes;
    };
    // Neighbouring cases often differ in one thing only: the value, the case of the path, the
    // capacity or the root. An answer remembered from the case before would then be wrong, so keep
    // the order when adding cases. The last one repeats the first after the missing keys.
    const ReadCase cases[] = {
        {"string", RegistryRoot::currentUser, fixtureKey, u"Text", 1024},
        {"same key, other value", RegistryRoot::currentUser, fixtureKey, u"Number", 1024},
        {"same key in other case", RegistryRoot::currentUser, u"SOFTWARE\\LUMENPYX-TESTS\\fixture",
         u"MIXEDcase", 1024},
        {"missing value", RegistryRoot::currentUser, fixtureKey, u"NoSuchValue", 1024},
        {"deleted value", RegistryRoot::currentUser, fixtureKey, u"Removed", 1024},
        {"larger than the capacity", RegistryRoot::currentUser, fixtureKey, u"Long", 19},
        {"exactly the capacity", RegistryRoot::currentUser, fixtureKey, u"Long", 20},
        {"subkey", RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Fixture\\Child", u"Inner",
         1024},
        {"key without values", RegistryRoot::currentUser, u"Software\\lumenpyx-tests", u"Text",
         1024},
        {"other root", RegistryRoot::localMachine, u"Software\\lumenpyx-tests\\Machine", u"Switch",
         1024},
        {"same path under the other root", RegistryRoot::localMachine, fixtureKey, u"Text", 1024},
        {"deleted key", RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Gone", u"Value",
         1024},
        {"missing key", RegistryRoot::currentUser, u"Software\\lumenpyx-tests\\Missing", u"Text",
         1024},
        {"the first key again", RegistryRoot::currentUser, fixtureKey, u"Text", 1024},
    };
    for (const ReadCase& readCase : cases) {
        SCOPED_TRACE(readCase.label);
        // Stays empty when the key does not open, which sets a missing key apart from notFound for
        // a missing value. The read in one call has to make the same distinction.
        std::optional<RegistryQueryStatus> expectedStatus;
        RegistryValue expected;
        {
            // The steps taken one by one supply the expected answer, so this test proves agreement
            // only; that the contents are right is for the tests above to show. The inner scope
            // ends before the single call, which thus has to open the key for itself.
            ScopedRegistryKey key;
            if (key.Hold(platform.OpenRegistryKey(readCase.root, readCase.subKey,
                                                  registry_access::read))) {
                expectedStatus = platform.QueryRegistryValue(key.Get(), readCase.name,
                                                             readCase.capacityBytes, expected);
            }
        }
        // A value that held an earlier answer keeps nothing of it.
        RegistryValue value{registry_type::dword, 4, std::string("\1\2\3\4", 4)};
        EXPECT_EQ(platform.ReadRegistryValue(readCase.root, readCase.subKey, registry_access::read,
                                             readCase.name, readCase.capacityBytes, value),
                  expectedStatus);
        EXPECT_EQ(value.type, expected.type);
        EXPECT_EQ(value.size, expected.size);
        EXPECT_EQ(value.data, expected.data);
    }
}

TEST_F(RegistryTest, CreatedKeyOpensLaterAndKeepsTheRest) {
    // Two levels are new here, Created and Deep, and a single call has to make both.
    const std::u16string created = u"Software\\lumenpyx-tests\\Created\\Deep";
    const std::optional<RegistryKey> key = platform.CreateRegistryKey(
        RegistryRoot::currentUser, created, registry_access::read | registry_access::write);
    ASSERT_TRUE(key.has_value());
    // Closed before the key is looked up again, so that finding it shows that it outlives the
    // handle that created it.
    platform.CloseRegistryKey(*key);

    // The parent is opened as well, because no call ever names it as a key to create.
    for (const std::u16string& subKey :
         {created, std::u16string(u"Software\\lumenpyx-tests\\Created")}) {
        const std::optional<RegistryKey> reopened =
            platform.OpenRegistryKey(RegistryRoot::currentUser, subKey, registry_access::read);
        EXPECT_TRUE(reopened.has_value());
        platform.CloseRegistryKey(reopened.value_or(0));
    }
    const std::optional<RegistryKey> opened =
        platform.OpenRegistryKey(RegistryRoot::currentUser, fixtureKey, registry_access::read);
    ASSERT_TRUE(opened.has_value());
    const RegistryKey fixtureHandle = *opened;
    RegistryValue value;
    // Reads a value of the fixture after the creation, to show that adding a key did not lose what
    // was there. The capacity of 4 is exactly the size of a dword.
    EXPECT_EQ(platform.QueryRegistryValue(fixtureHandle, u"Number", 4, value),
              RegistryQueryStatus::ok);
    EXPECT_EQ(value.data, std::string("\x2a\0\0\0", 4));
    platform.CloseRegistryKey(fixtureHandle);
}

TEST_F(RegistryTest, CreatingAnExistingKeyOpensIt) {
    const std::optional<RegistryKey> created =
        platform.CreateRegistryKey(RegistryRoot::localMachine, u"Software\\lumenpyx-tests\\Machine",
                                   registry_access::read | registry_access::write);
    ASSERT_TRUE(created.has_value());
    const RegistryKey key = *created;
    RegistryValue value;
    // Switch was there before the call, so reading it through the returned handle shows that the
    // existing key was opened and not replaced by an empty one.
    EXPECT_EQ(platform.QueryRegistryValue(key, u"Switch", 4, value), RegistryQueryStatus::ok);
    EXPECT_EQ(value.type, registry_type::dword);
    // This handle is closed by hand. The checks before it are EXPECT, which go on after a failure;
    // an ASSERT there would leave the test with the handle open.
    platform.CloseRegistryKey(key);
}

// The views of a 64-bit Windows registry, written apart with reg.exe: HKEY_LOCAL_MACHINE is read
// and created in the 32-bit view by both builds, so they answer alike on one machine; the current
// user's Software key is one key in both views. A 32-bit system has one view, where both writes
// land and the later one, the 32-bit view's, stays.
class RegistryViewTest : public ::testing::Test {
  protected:
    // Narrow text, because it goes into command lines for reg.exe. The tests spell the same path
    // again as UTF-16 for the platform calls, and the two must stay alike.
    static constexpr char viewKey[] = "Software\\lumenpyx-tests\\Views";

    void SetUp() override {
#if !defined(_WIN32)
        GTEST_SKIP() << "the registry file of the POSIX backend has no views";
#endif
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp, and without this return the reg
        // commands would be run on systems that do not have them.
        if (IsSkipped()) {
            return;
        }
        // Deletes the tree in both views, as a test may have written to either. The exit codes are
        // ignored: where both views share a key, the second deletion finds nothing left. The /f
        // switch stops reg.exe from waiting for a confirmation.
        for (const char* root : {"HKCU", "HKLM"}) {
            for (const char* view : {"32", "64"}) {
                Reg(std::string("delete ") + root + "\\Software\\lumenpyx-tests /f /reg:" + view);
            }
        }
    }

    // Gives back the status of the command, 0 when reg.exe succeeded. The text goes into the
    // shell's command line as it stands, so the caller has to quote any argument with spaces in
    // it.
    static int Reg(const std::string& arguments) {
        return std::system(("reg " + arguments + " >NUL 2>&1").c_str());
    }
    // ASSERT needs a function that returns void, and its failure leaves this helper only: the
    // calling test goes on and then fails on the value it reads. No type is given, so reg.exe
    // writes a string, which is why the tests compare with StringData.
    static void WriteInView(const char* root, const char* view, const std::string& data) {
        ASSERT_EQ(Reg(std::string("add ") + root + "\\" + viewKey + " /v Which /d \"" + data +
                      "\" /f /reg:" + view),
                  0);
    }
    // Returns empty data if the key or the value is missing. Even an empty string would hold its
    // terminator, so a failed read cannot pass for a written value.
    std::string ReadWhich(RegistryRoot root, std::uint32_t access) {
        ScopedRegistryKey key;
        RegistryValue value;
        if (key.Hold(platform.OpenRegistryKey(root, u"Software\\lumenpyx-tests\\Views", access))) {
            platform.QueryRegistryValue(key.Get(), u"Which", 1024, value);
        }
        return value.data;
    }

    Platform& platform = SystemPlatform();
};

TEST_F(RegistryViewTest, MachineValuesAreReadFromTheThirtyTwoBitView) {
    WriteInView("HKLM", "64", "64-bit view");
    WriteInView("HKLM", "32", "32-bit view");
    // The access with write is included because opening a key to change it must reach the same
    // view as opening it to read; otherwise a program would not find its own changes.
    for (const std::uint32_t access :
         {registry_access::read, registry_access::read | registry_access::wow64View32,
          registry_access::read | registry_access::write}) {
        SCOPED_TRACE(access);
        EXPECT_EQ(ReadWhich(RegistryRoot::localMachine, access), StringData(u"32-bit view"));
    }
}

TEST_F(RegistryViewTest, MachineKeysAreCreatedInTheThirtyTwoBitView) {
    ScopedRegistryKey key;
    ASSERT_TRUE(key.Hold(
        platform.CreateRegistryKey(RegistryRoot::localMachine, u"Software\\lumenpyx-tests\\Views",
                                   registry_access::read | registry_access::write)));
    // Closed first, so that reg.exe, a process of its own, finds the key by its path with no
    // handle held here.
    key.Close();
    const std::string query = std::string("query HKLM\\") + viewKey + " /reg:";
    EXPECT_EQ(Reg(query + "32"), 0);
    // The size of a pointer tells a 64-bit build, which runs only where both views exist. A 32-bit
    // build may be on a system with a single view, where the second query would rightly succeed.
    // The check also relies on the TearDown of earlier tests, since a key they left in the 64-bit
    // view would make it fail.
    if (sizeof(void*) == 8) {
        EXPECT_NE(Reg(query + "64"), 0) << "the key was created in the 64-bit view as well";
    }
}

TEST_F(RegistryViewTest, CurrentUserValuesAreOneForBothViews) {
    for (const char* view : {"64", "32"}) {
        SCOPED_TRACE(view);
        // The text names the view it was written through, so the second round cannot pass on the
        // value left by the first.
        const std::string written = std::string("written in the ") + view + "-bit view";
        WriteInView("HKCU", view, written);
        // Widens character by character, which is right only because the text is plain ASCII.
        const std::u16string expected(written.begin(), written.end());
        EXPECT_EQ(ReadWhich(RegistryRoot::currentUser, registry_access::read),
                  StringData(expected));
    }
}

}  // namespace
}  // namespace lumenpyx::platform
