/*
 * Feeds small .reg texts to the parser and checks the map of keys and values that comes back, then
 * checks the functions that fold key paths, decode and encode the text, and append a section.
 * Tests of single lines wrap them with ParseLines, which supplies the header and one section, and
 * look the outcome up with FindValue. Expected strings go through StringData, so data is compared
 * as raw bytes and not as text. The tests share constants and helpers but no state, so they can
 * run in any order.
 */
#include "platform/registry_file_format.h"

#include <gtest/gtest.h>

#include <string>

namespace lumenpyx::platform {
namespace {

// The section that ParseLines opens, in the folded form under which parsed keys are stored. Change
// one with the other, or the lookups by this path find nothing.
constexpr char16_t key[] = u"hkey_current_user\\software\\t";

// Puts the low byte of each unit first whatever the host's byte order: U+00E9 becomes E9 00.
std::string Utf16Data(const std::u16string& text) {
    std::string data;
    for (const char16_t unit : text) {
        data.push_back(static_cast<char>(unit & 0xFF));
        data.push_back(static_cast<char>(unit >> 8));
    }
    return data;
}

// Parsed string data ends with its terminator, so u"text" stands for 10 bytes, not 8.
std::string StringData(const std::u16string& text) {
    return Utf16Data(text + u'\0');
}

// The body starts right after the section's line end, so its first line is read as a value of that
// section. Without the header line the parser would read nothing at all.
RegistryFile ParseLines(const std::string& body) {
    return ParseRegistryFile(
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n" + body);
}

// Folds the value name but not keyPath, which must arrive in lower case with the long root name.
// The result points into file, so the file must outlive it. Null means a missing key or a missing
// value, without telling which.
const RegistryFileValue* FindValue(const RegistryFile& file, const std::u16string& keyPath,
                                   const std::u16string& name) {
    const auto found = file.keys.find(keyPath);
    if (found == file.keys.end()) {
        return nullptr;
    }
    const auto value = found->second.values.find(FoldRegistryValueName(name));
    return value == found->second.values.end() ? nullptr : &value->second;
}

TEST(RegistryFileFormatTest, ValueLinesOfEveryForm) {
    struct ValueCase {
        const char* line;
        std::u16string name;
        std::uint32_t type;
        std::string data;
    };
    const ValueCase cases[] = {
        {"\"s\"=\"text\"", u"s", 1, StringData(u"text")},
        {"@=\"default\"", u"", 1, StringData(u"default")},
        {"\"a\\\"b\\\\c\"=\"x\\\\y\\\"z\"", u"a\"b\\c", 1, StringData(u"x\\y\"z")},
        {"\"path\"=\"C:\\\\\"", u"path", 1, StringData(u"C:\\")},
        {"\"other escape\"=\"a\\nb\"", u"other escape", 1, StringData(u"a\\nb")},
        {"\"d\"=dword:ffffffff", u"d", 4, std::string("\xff\xff\xff\xff")},
        {"\"short dword\"=dword:1", u"short dword", 4, std::string("\x01\0\0\0", 4)},
        {"\"b\"=hex:01,ab,FF", u"b", 3, std::string("\x01\xab\xff")},
        {"\"empty binary\"=hex:", u"empty binary", 3, ""},
        {"\"q\"=hex(b):01,00,00,00,00,00,00,00", u"q", 11, std::string("\x01\0\0\0\0\0\0\0", 8)},
        {"\"e\"=hex(2):41,00,00,00", u"e", 2, std::string("A\0\0\0", 4)},
        {"\"m\"=hex(7):41,00,00,00,00,00", u"m", 7, std::string("A\0\0\0\0\0", 6)},
        {"\"n\"=hex(0):", u"n", 0, ""},
        {"\"spaced\" = \"kept\"", u"spaced", 1, StringData(u"kept")},
        {"\"unicode\"=\"caf\xC3\xA9\"", u"unicode", 1, StringData(u"caf\u00E9")},
    };
    for (const ValueCase& valueCase : cases) {
        SCOPED_TRACE(valueCase.line);
        const RegistryFile file = ParseLines(std::string(valueCase.line) + "\r\n");
        const RegistryFileValue* value = FindValue(file, key, valueCase.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, valueCase.type);
        EXPECT_EQ(value->data, valueCase.data);
    }
}

TEST(RegistryFileFormatTest, MalformedLinesAreSkippedAndTheRestIsRead) {
    // Each line breaks one rule. For example, 123456789 has nine hex digits where a dword holds
    // eight, hex:01,,02 has an empty element, and the last line is not valid UTF-8.
    const char* malformed[] = {
        "\"unterminated=\"x\"",  "\"no equals\" \"x\"",
        "\"s\"=\"unterminated",  "\"s\"=\"text\" trailing",
        "\"d\"=dword:123456789", "\"d\"=dword:xyz",
        "\"d\"=dword:",          "\"b\"=hex:1,2,zz",
        "\"b\"=hex:123",         "\"b\"=hex:01,,02",
        "\"t\"=hex(zz):01",      "\"t\"=hex(2:01",
        "\"u\"=unknown:1",       "name=\"unquoted\"",
        "=\"no name\"",          "\"\xFF\xFE\"",
    };
    for (const char* line : malformed) {
        SCOPED_TRACE(line);
        // A good line on either side shows that the parser takes up again at the next line instead
        // of giving up.
        const RegistryFile file =
            ParseLines("\"before\"=dword:1\r\n" + std::string(line) + "\r\n\"after\"=dword:2\r\n");
        ASSERT_NE(FindValue(file, key, u"before"), nullptr);
        ASSERT_NE(FindValue(file, key, u"after"), nullptr);
        // Exactly two values means that the malformed line left nothing behind under some other
        // name.
        EXPECT_EQ(file.keys.at(key).values.size(), 2u);
    }
}

TEST(RegistryFileFormatTest, ValuesOutsideAValidSectionAreDropped) {
    // Three values have no valid section: one stands before the first section, one follows an
    // unknown root, and one follows a header without its closing bracket. That broken header also
    // ends the section before it, so "lost too" must not land in Software\Y.
    const RegistryFile file = ParseRegistryFile(
        "REGEDIT4\n\"orphan\"=dword:1\n[HKEY_SOMEWHERE\\x]\n\"lost\"=dword:1\n"
        "[HKLM\\Software\\Y]\n[HKLM\\Unterminated\n\"lost too\"=dword:1\n"
        "[HKLM\\Software\\Y]\n\"kept\"=dword:1\n");
    EXPECT_TRUE(file.hasHeader);
    EXPECT_NE(FindValue(file, u"hkey_local_machine\\software\\y", u"kept"), nullptr);
    // Counts over the whole file, since a value kept by mistake could sit under a key that no
    // lookup here would name.
    std::size_t valueCount = 0;
    for (const auto& entry : file.keys) {
        valueCount += entry.second.values.size();
    }
    EXPECT_EQ(valueCount, 1u);
}

TEST(RegistryFileFormatTest, WithoutAHeaderNothingIsRead) {
    for (const char* text :
         {"", "[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=dword:1\n",
          "Windows Registry Editor Version 4.00\n[HKCU\\x]\n", "\x01\x02garbage"}) {
        const RegistryFile file = ParseRegistryFile(text);
        EXPECT_FALSE(file.hasHeader);
        EXPECT_TRUE(file.keys.empty());
    }
}

TEST(RegistryFileFormatTest, CommentsBlankLinesAndContinuations) {
    // A backslash at the end of a hex line joins the next line to it, and the indentation of that
    // next line is dropped. Three lines thus give the five bytes of "long".
    const RegistryFile file = ParseLines(
        "; a comment \"x\"=dword:1\r\n"
        "\r\n"
        "   \"indented\"=dword:3\r\n"
        "\"long\"=hex:01,02,\\\r\n"
        "  03,04,\\\r\n"
        "  05\r\n"
        "\"next\"=dword:4\r\n");
    ASSERT_NE(FindValue(file, key, u"long"), nullptr);
    EXPECT_EQ(FindValue(file, key, u"long")->data, "\x01\x02\x03\x04\x05");
    EXPECT_NE(FindValue(file, key, u"indented"), nullptr);
    EXPECT_NE(FindValue(file, key, u"next"), nullptr);
    // The three are "indented", "long" and "next"; the x within the comment line must not be among
    // them.
    EXPECT_EQ(file.keys.at(key).values.size(), 3u);
}

TEST(RegistryFileFormatTest, DeletionsOfValuesAndKeys) {
    // "GONE"=- removes the value set as "gone" just above, as names fold. The deleted section
    // opens no key of its own, so the value after it is dropped and does not bring A\X back.
    const RegistryFile file = ParseRegistryFile(
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_CURRENT_USER\\A\\B]\n\"v\"=dword:1\n\"gone\"=dword:1\n\"GONE\"=-\n"
        "[HKEY_CURRENT_USER\\A\\B\\C]\n"
        "[HKEY_CURRENT_USER\\A\\B C]\n"
        "[HKEY_CURRENT_USER\\A\\X]\n"
        "[-HKEY_CURRENT_USER\\a\\x]\n"
        "\"after deletion\"=dword:1\n");
    EXPECT_NE(FindValue(file, u"hkey_current_user\\a\\b", u"v"), nullptr);
    EXPECT_EQ(FindValue(file, u"hkey_current_user\\a\\b", u"gone"), nullptr);
    EXPECT_EQ(file.keys.count(u"hkey_current_user\\a\\x"), 0u);
    EXPECT_EQ(file.keys.count(u"hkey_current_user\\a\\b\\c"), 1u);

    // Deleting A\B takes A\B\C with it but must spare A\B C, which merely begins with the same
    // letters. A match by plain prefix, without the separator, would remove it too.
    const RegistryFile deeper =
        ParseRegistryFile("REGEDIT4\n[HKCU\\A\\B\\C]\n[HKCU\\A\\B C]\n[-HKCU\\A\\B]\n");
    EXPECT_EQ(deeper.keys.count(u"hkey_current_user\\a\\b"), 0u);
    EXPECT_EQ(deeper.keys.count(u"hkey_current_user\\a\\b\\c"), 0u);
    EXPECT_EQ(deeper.keys.count(u"hkey_current_user\\a\\b c"), 1u);
    EXPECT_EQ(deeper.keys.count(u"hkey_current_user\\a"), 1u);
}

TEST(RegistryFileFormatTest, SectionsAddTheirParentsAndLastValueWins) {
    // Both headers name one key, despite the trailing backslash, the case and the short root. "v"
    // and "V" are then one value, and the later 2 replaces the 1.
    const RegistryFile file = ParseRegistryFile(
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Deep\\Er\\]\n\"v\"=dword:1\n"
        "[hkcu\\SOFTWARE\\deep\\er]\n\"V\"=dword:2\n");
    for (const std::u16string path :
         {u"hkey_current_user", u"hkey_current_user\\software",
          u"hkey_current_user\\software\\deep", u"hkey_current_user\\software\\deep\\er"}) {
        EXPECT_EQ(file.keys.count(path), 1u);
    }
    const RegistryFileValue* value =
        FindValue(file, u"hkey_current_user\\software\\deep\\er", u"v");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, std::string("\x02\0\0\0", 4));
}

TEST(RegistryFileFormatTest, EncodingsAreRecognised) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n"
        u"\"s\"=\"caf\u00E9\"\r\n";
    for (const RegistryFileEncoding encoding :
         {RegistryFileEncoding::utf8, RegistryFileEncoding::utf8WithByteOrderMark,
          RegistryFileEncoding::utf16LittleEndian}) {
        // The é takes the bytes C3 A9 in UTF-8 and E9 00 in UTF-16, yet the parsed data must come
        // out the same.
        const std::string bytes = EncodeRegistryFileText(text, encoding);
        EXPECT_EQ(DecodeRegistryFileText(bytes).encoding, encoding);
        const RegistryFile file = ParseRegistryFile(bytes);
        const RegistryFileValue* value = FindValue(file, key, u"s");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data, StringData(u"caf\u00E9"));
    }
}

TEST(RegistryFileFormatTest, FoldedKeyPaths) {
    EXPECT_EQ(FoldRegistryKeyPath(u"HKCU\\Software\\X\\"), u"hkey_current_user\\software\\x");
    EXPECT_EQ(FoldRegistryKeyPath(u"HKEY_LOCAL_MACHINE"), u"hkey_local_machine");
    EXPECT_EQ(FoldRegistryKeyPath(u"HKLM\\A"), u"hkey_local_machine\\a");
    // An empty result tells that the path does not start with a known root. The root must match as
    // a whole component, so HKLMX fails, and a leading backslash makes that component empty.
    EXPECT_EQ(FoldRegistryKeyPath(u"Software\\X"), u"");
    EXPECT_EQ(FoldRegistryKeyPath(u""), u"");
    EXPECT_EQ(FoldRegistryKeyPath(u" hKeY_CuRrEnT_uSeR\\SOFTWARE\\\\ "),
              u"hkey_current_user\\software");
    EXPECT_EQ(FoldRegistryKeyPath(u"HKLMX\\A"), u"");
    EXPECT_EQ(FoldRegistryKeyPath(u"\\HKLM"), u"");
}

TEST(RegistryFileFormatTest, AddedSectionKeepsEverythingTheFileHeld) {
    // Ends within a continued hex value and without a line end, the hardest place to append: the
    // new header must not be read as part of "b".
    const std::string original =
        "Windows Registry Editor Version 5.00\r\n\r\n; kept comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\T]\r\n\"s\"=\"x\"\r\n\"b\"=hex:01,\\\r\n  02";
    for (const RegistryFileEncoding encoding :
         {RegistryFileEncoding::utf8, RegistryFileEncoding::utf8WithByteOrderMark,
          RegistryFileEncoding::utf16LittleEndian}) {
        const std::string bytes =
            EncodeRegistryFileText(DecodeRegistryFileText(original).text, encoding);
        const std::optional<std::string> updated =
            AddRegistryFileSection(bytes, u"HKEY_CURRENT_USER\\Software\\New\\Key");
        ASSERT_TRUE(updated);
        // The old bytes stand unchanged at the start, in the file's own encoding.
        EXPECT_EQ(updated->compare(0, bytes.size(), bytes), 0);
        const RegistryFileText text = DecodeRegistryFileText(*updated);
        EXPECT_EQ(text.encoding, encoding);
        // Starts with the old last digits, to show that one line end closes the old line and a
        // second makes the blank line.
        const std::u16string added = u"02\r\n\r\n[HKEY_CURRENT_USER\\Software\\New\\Key]\r\n";
        // Stops here if the text is too short, as the unsigned subtraction below would wrap round.
        ASSERT_GE(text.text.size(), added.size());
        EXPECT_EQ(text.text.substr(text.text.size() - added.size()), added);
        const RegistryFile file = ParseRegistryFile(*updated);
        EXPECT_EQ(file.keys.count(u"hkey_current_user\\software\\new\\key"), 1u);
        ASSERT_NE(FindValue(file, key, u"b"), nullptr);
        EXPECT_EQ(FindValue(file, key, u"b")->data, "\x01\x02");
        EXPECT_NE(FindValue(file, key, u"s"), nullptr);
    }
}

TEST(RegistryFileFormatTest, AddedSectionStartsAMissingFileAndRefusesAForeignOne) {
    // No bytes at all stand for a missing file, which gets a header and UTF-16. Bytes without a
    // header are refused instead of being extended.
    const std::optional<std::string> created =
        AddRegistryFileSection(std::nullopt, u"HKEY_LOCAL_MACHINE\\Software\\New");
    ASSERT_TRUE(created);
    EXPECT_EQ(DecodeRegistryFileText(*created).encoding, RegistryFileEncoding::utf16LittleEndian);
    EXPECT_EQ(DecodeRegistryFileText(*created).text,
              u"Windows Registry Editor Version 5.00\r\n\r\n"
              u"[HKEY_LOCAL_MACHINE\\Software\\New]\r\n");
    EXPECT_FALSE(AddRegistryFileSection(std::string_view("not a registry file"),
                                        u"HKEY_LOCAL_MACHINE\\Software\\New"));
    const std::optional<std::string> unixLines =
        AddRegistryFileSection(std::string_view("REGEDIT4\n"), u"HKCU\\X");
    ASSERT_TRUE(unixLines);
    // The line ends follow the file's own, and the path is written as given, neither folded nor
    // spelt out. The file already ends its last line, so one line end is enough for the blank
    // line.
    EXPECT_EQ(*unixLines, "REGEDIT4\n\n[HKCU\\X]\n");
}

}  // namespace
}  // namespace lumenpyx::platform
