/*
 * Pins down the INI dialect that IniFile accepts, first on text in memory and then on files on
 * disk. Parse sorts lines into headers and key lines and fills the sections map, with
 * currentSection carrying the target section from one line to the next. Load decodes a file's
 * bytes and passes the text through the same rules, and GetDataValue then answers from the section
 * "data". The file tests write real files into a temporary directory.
 */
#include "locations/ini_file.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using Sections = std::map<std::u16string, std::map<std::u16string, std::u16string>>;

struct ParseCase {
    const char* name;
    std::u16string text;
    // The expected return of Parse: one bad line after the first bracket rejects the text.
    bool accepted;
    Sections sections;  // also what a rejected text leaves behind
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ParseCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class IniParseTest : public ::testing::TestWithParam<ParseCase> {};

// The sections are compared for rejected texts too, because Parse stops at the bad line and
// doesn't roll back: "[s]\na=1\nbad\nb=2" returns false with a stored and b never reached.
TEST_P(IniParseTest, ClassifiesEveryLine) {
    const ParseCase& testCase = GetParam();
    IniFile ini;
    EXPECT_EQ(ini.Parse(testCase.text), testCase.accepted);
    EXPECT_EQ(ini.sections, testCase.sections);
}

// Everything before the first "[" is dropped, even within a line, so "x = [1]" starts at "[1]".
// From there a nonblank line is a header if it is closed by "]", and otherwise needs an "=" with a
// key before it. Two trims apply: the whole line loses Unicode white space at its ends, while
// names, keys and values lose only spaces. So "a\t=\t1" keeps both tabs, yet a tab at the end of a
// line goes.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniParseTest,
    ::testing::Values(
        ParseCase{"HeaderAndKeyMatchWithoutCase",
                  u"[Data]\nConfigPath = C:\\x",
                  true,
                  {{u"data", {{u"configpath", u"C:\\x"}}}}},
        ParseCase{"NoBracketAtAll", u"configPath=C:\\x\n", false, {}},
        ParseCase{"TextBeforeTheFirstBracketIsIgnoredWithinALine",
                  u"x = [1]\nk=v",
                  true,
                  {{u"1", {{u"k", u"v"}}}}},
        ParseCase{"LinesBeforeTheFirstBracketAreIgnored",
                  u"garbage\n; no equals\n[s]\nk=v",
                  true,
                  {{u"s", {{u"k", u"v"}}}}},
        ParseCase{"HeaderWithoutKeysAddsNoSection", u"[s]\n", true, {}},
        ParseCase{"SemicolonLineRejects", u"[s]\n; comment", false, {}},
        ParseCase{"HashIsAnOrdinaryCharacter", u"[s]\n#a=b", true, {{u"s", {{u"#a", u"b"}}}}},
        ParseCase{"EmptyHeaderRejects", u"[]\nk=v", false, {}},
        ParseCase{"HeaderOfSpacesRejects", u"[   ]\nk=v", false, {}},
        ParseCase{"HeaderLosesOuterSpacesOnly", u"[ a b ]\nk=v", true, {{u"a b", {{u"k", u"v"}}}}},
        ParseCase{"HeaderKeepsATabInside", u"[\ts]\nk=v", true, {{u"\ts", {{u"k", u"v"}}}}},
        ParseCase{"BracketsInsideAHeaderBelongToTheName",
                  u"[[x]]\nk=v",
                  true,
                  {{u"[x]", {{u"k", u"v"}}}}},
        ParseCase{"LoneOpeningBracketRejects", u"[", false, {}},
        ParseCase{"UnclosedHeaderIsAKeyLine",
                  u"[a=b\n[s]\nc=d",
                  true,
                  {{u"", {{u"[a", u"b"}}}, {u"s", {{u"c", u"d"}}}}},
        ParseCase{"UnclosedHeaderWithoutEqualsRejects", u"[s]\n[x", false, {}},
        ParseCase{"FurtherEqualsBelongToTheValue", u"[s]\na=b=c", true, {{u"s", {{u"a", u"b=c"}}}}},
        ParseCase{"EmptyValue", u"[s]\na=", true, {{u"s", {{u"a", u""}}}}},
        ParseCase{"EmptyKeyRejects", u"[s]\n=a", false, {}},
        ParseCase{"KeyOfSpacesRejects", u"[s]\n   = a", false, {}},
        ParseCase{"TabsAroundEqualsStay", u"[s]\na\t=\t1", true, {{u"s", {{u"a\t", u"\t1"}}}}},
        ParseCase{"LastDuplicateWins", u"[s]\nk=1\nK=2", true, {{u"s", {{u"k", u"2"}}}}},
        ParseCase{"RepeatedHeaderContinuesTheSection",
                  u"[S]\na=1\n[t]\nb=2\n[s]\nc=3",
                  true,
                  {{u"s", {{u"a", u"1"}, {u"c", u"3"}}}, {u"t", {{u"b", u"2"}}}}},
        ParseCase{"ValueKeepsCaseAndInnerSpaces",
                  u"[s]\nPath = C:\\My Dir  \t",
                  true,
                  {{u"s", {{u"path", u"C:\\My Dir"}}}}},
        ParseCase{"EmptyAndBlankLinesAreSkipped",
                  u"[s]\n\n \t \n\nk=v\n\n",
                  true,
                  {{u"s", {{u"k", u"v"}}}}},
        ParseCase{"UnicodeWhiteSpaceIsTrimmed",
                  u"[s]\n\u3000\u00A0k=v\u2003\x0085",
                  true,
                  {{u"s", {{u"k", u"v"}}}}},
        ParseCase{"ByteOrderMarkInsideALineIsText",
                  u"[s]\n\uFEFFk=v",
                  true,
                  {{u"s", {{u"\uFEFFk", u"v"}}}}},
        ParseCase{"OnlyAToZAreLowerCased",
                  u"[\u00C4B]\n\u00C4K=V",
                  true,
                  {{u"\u00C4b", {{u"\u00C4k", u"V"}}}}},
        ParseCase{
            "LinesBeforeARejectedOneStay", u"[s]\na=1\nbad\nb=2", false, {{u"s", {{u"a", u"1"}}}}}),
    [](const ::testing::TestParamInfo<ParseCase>& caseInfo) {
        // Becomes part of the test's name, so each case name must be unique and made of letters,
        // digits or underscores.
        return std::string(caseInfo.param.name);
    });

// A header is stored as written, and the first key line after it lower-cases currentSection in
// place. That is also why a header without keys leaves no entry in the map.
TEST(IniFileTest, AddValueLowerCasesTheCurrentSectionItself) {
    IniFile ini;
    ASSERT_TRUE(ini.Parse(u"[MiXed]\n"));
    EXPECT_EQ(ini.currentSection, u"MiXed");
    ASSERT_TRUE(ini.Parse(u"[MiXed]\nk=v"));
    EXPECT_EQ(ini.currentSection, u"mixed");
}

TEST(IniFileTest, GetDataValueAnswersFromSectionDataOnly) {
    struct Case {
        std::u16string text;
        std::u16string key;
        std::u16string answer;
    };
    // The key asked for is matched without case. A key that is present but empty answers with the
    // empty text, not the default. The key "a\t" is not found as "a", because the tab before "="
    // stays part of it.
    const Case cases[] = {
        {u"[DATA]\nconfigPath=C:\\x", u"CONFIGPATH", u"C:\\x"},
        {u"[data]\nconfigPath=", u"configPath", u""},
        {u"[other]\nconfigPath=C:\\x", u"configPath", u"default"},
        {u"[data]\nsomethingElse=C:\\x", u"configPath", u"default"},
        {u"[data ]\nconfigPath=C:\\x", u"configPath", u"C:\\x"},
        {u"[data]\na\t=1", u"a", u"default"},
    };
    for (const Case& testCase : cases) {
        IniFile ini;
        ASSERT_TRUE(ini.Parse(testCase.text));
        EXPECT_EQ(ini.GetDataValue(testCase.key, u"default"), testCase.answer);
    }
}

class IniLoadTest : public ::testing::Test {
  protected:
    std::u16string Write(const std::string& bytes) {
        const std::filesystem::path file = directory.Path() / "interactive.ini";
        // Binary mode keeps line ends as given on Windows too, and truncation removes the previous
        // case's bytes. The stream is a temporary, so the file is closed before the path is
        // returned.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return directory.Text() + u"interactive.ini";
    }

    testing::ScopedTemporaryDirectory directory;
};

TEST_F(IniLoadTest, DecodesTheFileBeforeParsing) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loaded;
        std::u16string value;  // of key k in section data
    };
    using namespace std::string_literals;
    // The s suffix keeps bytes after a zero, where a plain literal would end. In the UTF-16 case
    // the text ends at the zero right after "[", and a lone bracket is rejected. "[a]" loads
    // without any key, so its expected value is just the default passed below.
    const Case cases[] = {
        {"LineFeeds", "[data]\nk=v\n", true, u"v"},
        {"CarriageReturnLineFeeds", "[data]\r\nx=1\r\nk=v\r\n", true, u"v"},
        {"LoneCarriageReturns", "[data]\rx=1\rk=v\r", true, u"v"},
        {"ByteOrderMark", "\xEF\xBB\xBF[data]\nk=v", true, u"v"},
        {"Utf8", "[data]\nk=C:\\\xC3\xA9t\xC3\xA9\n", true, u"C:\\\u00E9t\u00E9"},
        {"InvalidUtf8IsReplaced", "[data]\nk=\xFF", true, u"\uFFFD"},
        {"TextEndsAtTheFirstZeroByte", "[data]\nk=v\0no equals here"s, true, u"v"},
        {"ZeroByteFirst", "\0[data]\nk=v"s, false, u""},
        {"Utf16IsNotRead", "\xFF\xFE[\0d\0]\0"s, false, u""},
        {"TwoBytes", "[]", false, u""},
        {"ThreeBytes", "[a]", true, u""},
        {"Empty", "", false, u""},
        {"RejectedLine", "[data]\nk=v\nbad\n", false, u""},
    };
    for (const Case& testCase : cases) {
        IniFile ini;
        EXPECT_EQ(ini.Load(Write(testCase.bytes)), testCase.loaded) << testCase.name;
        // The value is compared only after a successful load; for a rejected file just the return
        // value counts.
        if (testCase.loaded) {
            EXPECT_EQ(ini.GetDataValue(u"k", u""), testCase.value) << testCase.name;
        }
    }
}

TEST_F(IniLoadTest, AcceptsFilesUpToTheSizeLimit) {
    const std::string head = "[data]\nk=";
    // The limit covers the whole file: the head takes 9 bytes, so the value has largestFileSize -
    // 9 letters. One more byte and the load fails.
    const std::string atLimit = head + std::string(IniFile::largestFileSize - head.size(), 'v');
    IniFile ini;
    ASSERT_TRUE(ini.Load(Write(atLimit)));
    EXPECT_EQ(ini.GetDataValue(u"k", u"").size(), IniFile::largestFileSize - head.size());
    EXPECT_FALSE(ini.Load(Write(atLimit + "v")));
}

TEST_F(IniLoadTest, MissingFileIsRejected) {
    IniFile ini;
    EXPECT_FALSE(ini.Load(directory.Text() + u"missing.ini"));
}

TEST_F(IniLoadTest, LoadReplacesEarlierContents) {
    IniFile ini;
    ASSERT_TRUE(ini.Load(Write("[data]\nfirst=1\n")));
    ASSERT_TRUE(ini.Load(Write("[data]\nsecond=2\n")));
    EXPECT_EQ(ini.sections, (Sections{{u"data", {{u"second", u"2"}}}}));
    // A load that fails for want of a file still empties the sections, so a caller can't go on
    // reading the earlier values.
    EXPECT_FALSE(ini.Load(directory.Text() + u"missing.ini"));
    EXPECT_TRUE(ini.sections.empty());
}

// Load empties only the sections: a first key line of the next file, before any header of
// its own, still lands in the section the previous file ended in.
TEST_F(IniLoadTest, LoadKeepsTheCurrentSection) {
    IniFile ini;
    ASSERT_TRUE(ini.Load(Write("[Data]\nfirst=1\n")));
    // The "[" is needed because text before the first bracket is dropped; with no "]" the line is
    // no header but the key "[k". It goes to "data", already lower-cased by the first file's key
    // line.
    ASSERT_TRUE(ini.Load(Write("[k=2\n")));
    EXPECT_EQ(ini.currentSection, u"data");
    EXPECT_EQ(ini.sections, (Sections{{u"data", {{u"[k", u"2"}}}}));
}

}  // namespace
}  // namespace lumenpyx
