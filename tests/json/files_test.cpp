/*
 * Checks how documents travel between files and trees: loading picks a decoding by the byte order
 * mark and parses up to the first zero, and saving writes the tree as UTF-8 behind a mark, making
 * missing parent directories first and replacing the file whole. Some tests use real files in a
 * temporary directory. Others install an in-memory platform, often wrapped in layers that record
 * calls or make a chosen one fail. In those the installing scope is declared after the platforms
 * it points to, so it is destroyed before them.
 */
#include "json/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/value.h"
#include "platform/platform.h"
#include "platform/platform_wrapper.h"
#include "support/failing_platform.h"
#include "support/memory_platform.h"
#include "support/scoped_temporary_directory.h"

namespace PnJson {
namespace {

using lumenpyx::platform::ScopedPlatform;
using lumenpyx::testing::FailingPlatform;
using lumenpyx::testing::FailureMode;
using lumenpyx::testing::MemoryPlatform;
using lumenpyx::testing::Operation;
using lumenpyx::testing::ScopedTemporaryDirectory;

using namespace std::string_literals;

// Names the rows of both parameterized suites, whatever their row type, as long as it has a name
// member. Googletest wants these names unique within a suite and made of letters, digits and
// underscores.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& caseInfo) const {
        return caseInfo.param.name;
    }
};

const std::string byteOrderMark = "\xEF\xBB\xBF";

// Binary mode keeps line ends and zero bytes as given, and truncation drops whatever the file held
// before.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file also reads as an empty string, so a test that expects no bytes has to check
// separately that the file exists.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::u16string Compact(const Document& document) {
    std::u16string text;
    // Without a root there is no value to write through; the empty text then stands for "no tree",
    // which the load cases rely on.
    if (!document.IsEmpty()) {
        document.value->Write(text, 0, 0, 0);
    }
    return text;
}

// The record of one layer; its text is what the writer makes of it.
void BuildRecord(Document& document) {
    Handle layer = document.Element(0);
    layer.Member(u"id").SetString(u"L1");
    // One character above Latin-1 and one inside it, because the writer treats them differently:
    // the first is stored as it is, the second as an escape.
    layer.Member(u"name").SetString(u"\u4e2d\u00e9");
    layer.Member(u"strategies").Element(1).Member(u"id").SetInt(4);
}

// An empty tree does double duty: it is the expected text and also says that the load must answer
// 0. Only then is code compared.
struct LoadCase {
    const char* name;
    std::string bytes;
    std::u16string tree;  // compact text of the root; empty when the load fails
    std::int32_t code;    // the error kept after a failed load
};

class LoadFileTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFileTest, DecodesByTheByteOrderMark) {
    const LoadCase& testCase = GetParam();
    ScopedTemporaryDirectory directory;
    WriteBytes(directory.Path() / "data.json", testCase.bytes);
    Document document;
    const std::u16string path = directory.Text() + u"data.json";
    // The expected answer comes from the row's tree: "[1]" expects 1, an empty text expects 0.
    EXPECT_EQ(document.LoadFile(path.c_str()), testCase.tree.empty() ? 0 : 1);
    EXPECT_EQ(Compact(document), testCase.tree);
    if (testCase.tree.empty()) {
        EXPECT_EQ(document.error.code, testCase.code);
    }
}

// The s suffix keeps zero bytes that a plain literal would end at. An octal escape takes at most
// three digits, so \0001 is a zero byte followed by the digit 1. In OddFinalByteIsAUnit the
// closing bracket lacks its high byte and still counts as a whole unit, so the array is complete.
// Half a UTF-8 mark is no mark: its bytes become text in front of the bracket, and the parse
// fails.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFileTest,
    ::testing::Values(
        LoadCase{"Utf8Mark", byteOrderMark + "[1]", u"[1]", 0},
        LoadCase{"Utf16LittleEndianMark", "\xFF\xFE[\0001\000]\000"s, u"[1]", 0},
        LoadCase{"NoMark", "[1]", u"[1]", 0},
        LoadCase{"ZeroByteEndsTheText", "[1]\0[garbage"s, u"[1]", 0},
        LoadCase{"Utf8ZeroByteEndsTheText", byteOrderMark + "[1]\0x"s, u"[1]", 0},
        LoadCase{"ZeroUnitEndsUtf16Text", "\xFF\xFE[\0001\000]\000\0\0x\0"s, u"[1]", 0},
        LoadCase{"OddFinalByteIsAUnit", "\xFF\xFE[\0001\000]"s, u"[1]", 0},
        LoadCase{"Utf8TextAfterTheMark", byteOrderMark + "[\"\xE4\xB8\xAD\"]", u"[\"\u4e2d\"]", 0},
        LoadCase{"Utf16TextAfterTheMark", "\xFF\xFE[\0\"\0\x2D\x4E\"\0]\0"s, u"[\"\u4e2d\"]", 0},
        LoadCase{"BlanksBeforeTheRoot", "\r\n [1]", u"[1]", 0}, LoadCase{"EmptyFile", "", u"", 1},
        LoadCase{"OnlyTheMark", byteOrderMark, u"", 1},
        LoadCase{"Utf16MarkOnly", "\xFF\xFE", u"", 1},
        // No row for big-endian UTF-16: the mark is read as ANSI text and fails to parse.
        LoadCase{"BigEndianFallsToAnsi", "\xFE\xFF\0[\0001\0]"s, u"", 1},
        LoadCase{"PartOfTheUtf8MarkIsText", "\xEF\xBB[1]", u"", 1},
        LoadCase{"NoRootInTheText", byteOrderMark + "null", u"", 1}),
    CaseName());

TEST(LoadFileTest, Utf8WithoutMarkIsReadInTheAnsiCodePage) {
    ScopedTemporaryDirectory directory;
    // The bytes are valid UTF-8 for one character, but without a mark they are not taken as UTF-8.
    WriteBytes(directory.Path() / "data.json", "[\"\xC3\xA9\"]");
    Document document;
    const std::u16string path = directory.Text() + u"data.json";
    ASSERT_EQ(document.LoadFile(path.c_str()), 1);
    // Two characters of the ANSI code page, not the one UTF-8 character.
    EXPECT_EQ(std::u16string(document.Element(0).AsString()), u"\u00c3\u00a9");
}

// A zero mid-text cuts the text short: the load fails where the parse of the text before the
// zero fails, at the same code, line and column.
TEST(LoadFileTest, ZeroMidTextFailsAsTheTextBeforeIt) {
    struct Cut {
        std::string bytes;
        std::u16string before;  // the text before the zero
    };
    // In the UTF-16 row the zero high bytes of ordinary letters do not end the text; only the unit
    // whose two bytes are both zero does, right after the letter a. What follows would have
    // completed the object, so the failure comes from the cut.
    for (const Cut& cut : {Cut{byteOrderMark + "{\r\n \"a\" : 1\0}"s, u"{\r\n \"a\" : 1"},
                           Cut{"[\"ab\0\"]"s, u"[\"ab"},
                           Cut{"\xFF\xFE{\0\n\0\"\0a\0\0\0\"\0:\0001\0}\0"s, u"{\n\"a"}}) {
        SCOPED_TRACE(std::string(cut.bytes.begin(), cut.bytes.end()));
        ScopedTemporaryDirectory directory;
        WriteBytes(directory.Path() / "data.json", cut.bytes);
        Document loaded;
        const std::u16string path = directory.Text() + u"data.json";
        EXPECT_EQ(loaded.LoadFile(path.c_str()), 0);
        Document parsed;
        // Parsing the shortened text supplies the expected error, so no positions are written down
        // here.
        EXPECT_EQ(parsed.Parse(cut.before.c_str()), 0);
        // A load that fails before parsing keeps code 0. Requiring another code here makes sure
        // the comparison below is between two parse errors.
        EXPECT_NE(parsed.error.code, 0);
        EXPECT_EQ(loaded.error.code, parsed.error.code);
        EXPECT_EQ(loaded.error.line, parsed.error.line);
        EXPECT_EQ(loaded.error.column, parsed.error.column);
    }
}

TEST(LoadFileTest, MissingFileFailsBeforeParsing) {
    ScopedTemporaryDirectory directory;
    Document document;
    // Gives the document a root first, to show that a failed load drops the old tree instead of
    // keeping it.
    ASSERT_EQ(document.Parse(u"[1]"), 1);
    const std::u16string path = directory.Text() + u"missing.json";
    EXPECT_EQ(document.LoadFile(path.c_str()), 0);
    EXPECT_TRUE(document.IsEmpty());
    // Code 0 with line and column -1 is how a caller tells a file that was never parsed from one
    // with a syntax error.
    EXPECT_EQ(document.error.code, 0);
    EXPECT_EQ(document.error.line, -1);
    EXPECT_EQ(document.error.column, -1);
    EXPECT_EQ(document.LoadFile(nullptr), 0);
}

TEST(SaveFileTest, WritesTheMarkAndUtf8Text) {
    ScopedTemporaryDirectory directory;
    Document document;
    ASSERT_EQ(document.Parse(u"[1]"), 1);
    const std::u16string path = directory.Text() + u"record.json";
    EXPECT_EQ(document.SaveFile(path.c_str()), 1);
    EXPECT_EQ(ReadBytes(directory.Path() / "record.json"), "\xEF\xBB\xBF[1]");
}

TEST(SaveFileTest, NonAsciiAboveLatin1IsUtf8AndLatin1IsEscaped) {
    ScopedTemporaryDirectory directory;
    Document document;
    ASSERT_EQ(document.Parse(u"[\"\u4e2d\u00e9\"]"), 1);
    const std::u16string path = directory.Text() + u"record.json";
    EXPECT_EQ(document.SaveFile(path.c_str()), 1);
    // The first character becomes three UTF-8 bytes, while the Latin-1 one becomes a six-character
    // ASCII escape.
    EXPECT_EQ(ReadBytes(directory.Path() / "record.json"), "\xEF\xBB\xBF[\"\xE4\xB8\xAD\\u00e9\"]");
}

TEST(SaveFileTest, SavedRecordLoadsBackTheSameTree) {
    ScopedTemporaryDirectory directory;
    Document saved;
    BuildRecord(saved);
    const std::u16string path = directory.Text() + u"record.json";
    ASSERT_EQ(saved.SaveFile(path.c_str()), 1);
    const std::optional<std::string> expected =
        lumenpyx::platform::CurrentPlatform().Utf16ToUtf8(saved.ToText());
    // Fatal, because the next line reads the optional's value.
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(ReadBytes(directory.Path() / "record.json"), byteOrderMark + *expected);
    Document loaded;
    ASSERT_EQ(loaded.LoadFile(path.c_str()), 1);
    // Compares the written text of both trees, which covers the escaped and the unescaped
    // character on the way back in.
    EXPECT_EQ(loaded.ToText(), saved.ToText());
}

TEST(SaveFileTest, ReplacesLongerContentsWhole) {
    ScopedTemporaryDirectory directory;
    // Far longer than the six bytes saved over it; writing in place without cutting the file would
    // leave a tail of x.
    WriteBytes(directory.Path() / "record.json", std::string(4096, 'x'));
    Document document;
    ASSERT_EQ(document.Parse(u"[2]"), 1);
    const std::u16string path = directory.Text() + u"record.json";
    EXPECT_EQ(document.SaveFile(path.c_str()), 1);
    EXPECT_EQ(ReadBytes(directory.Path() / "record.json"), "\xEF\xBB\xBF[2]");
    // Nothing else, such as a temporary file, is left beside it.
    const auto entries = std::distance(std::filesystem::directory_iterator(directory.Path()),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST(SaveFileTest, DocumentWithoutRootLeavesAnEmptyFile) {
    ScopedTemporaryDirectory directory;
    WriteBytes(directory.Path() / "record.json", "\xEF\xBB\xBF[1]");
    const Document document;
    const std::u16string existing = directory.Text() + u"record.json";
    // Answers 0 like a failure, yet the file is emptied, so the previous contents are lost. A
    // caller cannot take 0 to mean that the file is unchanged.
    EXPECT_EQ(document.SaveFile(existing.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(directory.Path() / "record.json"));
    EXPECT_EQ(ReadBytes(directory.Path() / "record.json"), "");
    const std::u16string fresh = directory.Text() + u"fresh.json";
    // The same holds for a new path: the answer is 0 and an empty file appears.
    EXPECT_EQ(document.SaveFile(fresh.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(directory.Path() / "fresh.json"));
}

TEST(SaveFileTest, CreatesMissingDirectoriesOfThePath) {
    ScopedTemporaryDirectory directory;
    Document document;
    ASSERT_EQ(document.Parse(u"[1]"), 1);
    // The path handed over uses backslashes, the separator the directory step looks for.
    const std::u16string path = directory.Text() + u"a\\b\\c.json";
    EXPECT_EQ(document.SaveFile(path.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(directory.Path() / "a" / "b"));
    EXPECT_EQ(ReadBytes(directory.Path() / "a" / "b" / "c.json"), "\xEF\xBB\xBF[1]");
    EXPECT_EQ(document.SaveFile(nullptr), 0);
}

// Records the directory operations on their way to an in-memory platform.
class DirectoryRecorder : public lumenpyx::platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;

    std::optional<lumenpyx::platform::FileAttributes> QueryAttributes(
        const std::u16string& path) override {
        // Noted before it is passed on, so a call that fails further down is recorded too.
        queried.push_back(path);
        return PlatformWrapper::QueryAttributes(path);
    }
    bool CreateDirectory(const std::u16string& path) override {
        created.push_back(path);
        return PlatformWrapper::CreateDirectory(path);
    }

    // Paths in call order, exactly as passed, with the trailing backslash.
    std::vector<std::u16string> queried;
    std::vector<std::u16string> created;
};

// Both lists are compared whole and in order. created holds those of the queried paths that were
// not there yet.
struct DirectoryCase {
    const char* name;
    std::u16string path;
    std::u16string existing;  // a directory there before, or empty
    std::vector<std::u16string> queried;
    std::vector<std::u16string> created;
};

class EnsureParentDirectoriesTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(EnsureParentDirectoriesTest, TriesEachBackslashFromIndexThree) {
    const DirectoryCase& testCase = GetParam();
    MemoryPlatform memory;
    if (!testCase.existing.empty()) {
        // Goes straight to the memory platform, so this setup leaves no trace in the recorder.
        memory.AddDirectory(testCase.existing);
    }
    DirectoryRecorder recorder(memory);
    ScopedPlatform installed(recorder);
    // The answer is 1 even when the path has no directory to make, as for an empty path or a drive
    // alone.
    EXPECT_EQ(EnsureParentDirectories(testCase.path.c_str()), 1);
    EXPECT_EQ(recorder.queried, testCase.queried);
    EXPECT_EQ(recorder.created, testCase.created);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EnsureParentDirectoriesTest,
    ::testing::Values(DirectoryCase{"TwoMissingLevels",
                                    u"C:\\a\\b\\c.json",
                                    u"",
                                    {u"C:\\a\\", u"C:\\a\\b\\"},
                                    {u"C:\\a\\", u"C:\\a\\b\\"}},
                      DirectoryCase{"ExistingLevelIsNotCreated",
                                    u"C:\\a\\b\\c.json",
                                    u"C:\\a",
                                    {u"C:\\a\\", u"C:\\a\\b\\"},
                                    {u"C:\\a\\b\\"}},
                      DirectoryCase{"NetworkPathTriesTheServer",
                                    u"\\\\server\\share\\x.json",
                                    u"",
                                    {u"\\\\server\\", u"\\\\server\\share\\"},
                                    {u"\\\\server\\", u"\\\\server\\share\\"}},
                      DirectoryCase{"SlashSeparatesNothing", u"C:/a/b.json", u"", {}, {}},
                      DirectoryCase{"DriveAlone", u"C:\\", u"", {}, {}},
                      DirectoryCase{"FileInTheDriveRoot", u"C:\\c.json", u"", {}, {}},
                      DirectoryCase{"EmptyPath", u"", u"", {}, {}},
                      DirectoryCase{
                          "BackslashAtIndexThree", u"abc\\d", u"", {u"abc\\"}, {u"abc\\"}}),
    CaseName());

TEST(EnsureParentDirectoriesTest, GoesOnWhenADirectoryCannotBeCreated) {
    MemoryPlatform memory;
    DirectoryRecorder recorder(memory);
    FailingPlatform failing(recorder);
    // Every creation fails from the first on. Two calls are still counted below, one for each
    // level, so a failed level does not stop the walk and does not change the answer.
    failing.FailCall(Operation::createDirectory, 1, FailureMode::fromThenOn);
    ScopedPlatform installed(failing);
    EXPECT_EQ(EnsureParentDirectories(u"C:\\a\\b\\c.json"), 1);
    EXPECT_EQ(failing.CallCount(Operation::createDirectory), 2u);
    EXPECT_EQ(EnsureParentDirectories(nullptr), 0);
}

TEST(SaveFileFaultTest, FailedReplaceLeavesThePreviousFileWhole) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\data\\record.json", "\xEF\xBB\xBF[1]");
    FailingPlatform failing(memory);
    // Only the first replacement fails; the second save in this test gets through on the same
    // platform.
    failing.FailCall(Operation::replaceFile, 1);
    ScopedPlatform installed(failing);
    Document document;
    BuildRecord(document);
    EXPECT_EQ(document.SaveFile(u"C:\\data\\record.json"), 0);
    // The old bytes survive because the new contents reach the path only through the replace
    // operation, never by writing into the existing file.
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\record.json"), "\xEF\xBB\xBF[1]");
    // The next save goes through.
    EXPECT_EQ(document.SaveFile(u"C:\\data\\record.json"), 1);
    EXPECT_NE(memory.FileBytes(u"C:\\data\\record.json"), "\xEF\xBB\xBF[1]");
}

TEST(SaveFileFaultTest, ReadOnlyFileIsAFailedSave) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\data\\record.json", "old");
    // Replacement has to respect the read-only mark rather than remove the file and write a new
    // one.
    memory.SetReadOnly(u"C:\\data\\record.json", true);
    ScopedPlatform installed(memory);
    Document document;
    BuildRecord(document);
    EXPECT_EQ(document.SaveFile(u"C:\\data\\record.json"), 0);
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\record.json"), "old");
}

TEST(SaveFileFaultTest, RefusedConversionWritesNothing) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\data\\record.json", "old");
    FailingPlatform failing(memory);
    failing.FailCall(Operation::utf16ToUtf8, 1);
    ScopedPlatform installed(failing);
    Document document;
    BuildRecord(document);
    EXPECT_EQ(document.SaveFile(u"C:\\data\\record.json"), 0);
    // Conversion comes before any change to the file, so a refusal there leaves nothing half done.
    EXPECT_EQ(failing.CallCount(Operation::replaceFile), 0u);
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\record.json"), "old");
}

TEST(SaveFileFaultTest, DocumentWithoutRootReplacesWithNoBytes) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\data\\record.json", "old");
    FailingPlatform failing(memory);
    ScopedPlatform installed(failing);
    const Document document;
    EXPECT_EQ(document.SaveFile(u"C:\\data\\record.json"), 0);
    // The file is replaced once, with no bytes and without a conversion: not even the mark is
    // written. The answer is 0 although this replacement succeeded.
    EXPECT_EQ(failing.CallCount(Operation::replaceFile), 1u);
    EXPECT_EQ(failing.CallCount(Operation::utf16ToUtf8), 0u);
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\record.json"), "");
}

TEST(SaveFileFaultTest, MissingDirectoriesAreMadeBeforeTheFile) {
    MemoryPlatform memory;
    ScopedPlatform installed(memory);
    Document document;
    BuildRecord(document);
    EXPECT_EQ(document.SaveFile(u"C:\\a\\b\\c.json"), 1);
    // Each level is checked by itself, since the parent has to exist before the directory below
    // it.
    EXPECT_TRUE(memory.DirectoryExists(u"C:\\a"));
    EXPECT_TRUE(memory.DirectoryExists(u"C:\\a\\b"));
    ASSERT_TRUE(memory.FileBytes(u"C:\\a\\b\\c.json").has_value());
}

// Runs out of memory while the file is read.
class ExhaustedReader : public lumenpyx::platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;

    lumenpyx::platform::ReadFileStatus ReadWholeFile(const std::u16string&, std::uint64_t,
                                                     std::string&) override {
        // Stands for a buffer that cannot be had, and throws whatever path is asked for.
        throw std::bad_alloc();
    }
};

TEST(LoadFileFaultTest, FailuresBeforeParsingAnswerZeroWithoutError) {
    // readStatus matters only in the rows that fail the read. In the conversion row the read
    // succeeds and the value goes unused.
    struct Fault {
        const char* name;
        Operation operation;
        lumenpyx::platform::ReadFileStatus readStatus;
    };
    for (const Fault& fault : {Fault{"ReadFails", Operation::readWholeFile,
                                     lumenpyx::platform::ReadFileStatus::readFailed},
                               Fault{"CannotOpen", Operation::readWholeFile,
                                     lumenpyx::platform::ReadFileStatus::cannotOpen},
                               Fault{"ConversionRefused", Operation::multiByteToUtf16,
                                     lumenpyx::platform::ReadFileStatus::cannotOpen}}) {
        SCOPED_TRACE(fault.name);
        MemoryPlatform memory;
        memory.AddFile(u"C:\\data\\record.json", "\xEF\xBB\xBF[1]");
        FailingPlatform failing(memory);
        // Sets which status a failed read reports; the next call decides which operation fails and
        // when.
        failing.SetReadFailure(fault.readStatus);
        failing.FailCall(fault.operation, 1);
        ScopedPlatform installed(failing);
        Document document;
        // All three faults must look the same as a missing file: answer 0, no root, code 0 and
        // column -1.
        EXPECT_EQ(document.LoadFile(u"C:\\data\\record.json"), 0);
        EXPECT_TRUE(document.IsEmpty());
        EXPECT_EQ(document.error.code, 0);
        EXPECT_EQ(document.error.column, -1);
    }
}

TEST(LoadFileFaultTest, FileBeyondThirtyTwoBitsIsNotRead) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\data\\record.json", "[1]");
    // This is 2 to the power of 32, one more than a 32-bit size can hold. The stored bytes are a
    // valid three-byte document, so the refusal comes from the reported size alone.
    memory.SetReportedSize(u"C:\\data\\record.json", 0x100000000ull);
    ScopedPlatform installed(memory);
    Document document;
    EXPECT_EQ(document.LoadFile(u"C:\\data\\record.json"), 0);
    EXPECT_EQ(document.error.code, 0);
}

TEST(LoadFileFaultTest, NoMemoryForTheFileAnswersZero) {
    MemoryPlatform memory;
    ExhaustedReader exhausted(memory);
    ScopedPlatform installed(exhausted);
    Document document;
    // The exception must not leave LoadFile. The file was never added to the memory platform,
    // because the reader throws before looking for it.
    EXPECT_EQ(document.LoadFile(u"C:\\data\\record.json"), 0);
    EXPECT_TRUE(document.IsEmpty());
}

TEST(TextCodingTest, DecodeTextEndsAtTheFirstZero) {
    MemoryPlatform memory;
    ScopedPlatform installed(memory);
    // Rows cover both marks, half of each, and text with no mark, which goes through the ANSI code
    // page: byte 80 becomes the euro sign there.
    struct Decoding {
        std::string bytes;  // without the zeros that follow
        std::u16string text;
    };
    for (const Decoding& decoding : {Decoding{"", u""}, Decoding{"\xEF\xBB\xBF", u""},
                                     Decoding{"\xEF\xBB\xBF"
                                              "a\0b"s,
                                              u"a"},
                                     Decoding{"\xEF\xBB", u"\u00ef\u00bb"},
                                     Decoding{"\xFF\xFE"
                                              "a\0b\0"s,
                                              u"ab"},
                                     Decoding{"\xFF\xFE"
                                              "a"s,
                                              u"a"},
                                     Decoding{"\xFF", u"\u00ff"}, Decoding{"\x80", u"\u20ac"}}) {
        SCOPED_TRACE(decoding.bytes);
        // DecodeText gets no length, so the buffer must bring its own end. Four zeros are enough
        // for either unit width: after the UTF-16 mark and a lone "a", the first zero completes
        // that unit and the next two form the zero unit that ends the text.
        const std::string buffer = decoding.bytes + std::string(4, '\0');
        EXPECT_EQ(DecodeText(buffer.data()), decoding.text);
    }
}

TEST(TextCodingTest, EncodeTextStartsWithTheMark) {
    MemoryPlatform memory;
    ScopedPlatform installed(memory);
    EXPECT_EQ(EncodeText(u""), byteOrderMark);
    // A null text counts as an empty one and gives the mark alone.
    EXPECT_EQ(EncodeText(nullptr), byteOrderMark);
    EXPECT_EQ(EncodeText(u"[\u4e2d]"), byteOrderMark + "[\xE4\xB8\xAD]");
    memory.RefuseTextConversion(true);
    // A refused conversion is reported as no value, which keeps it apart from an empty text.
    EXPECT_EQ(EncodeText(u"[1]"), std::nullopt);
    const std::string buffer(4, '\0');
    // Even a text of no characters goes through the conversion, so the refusal shows here too.
    EXPECT_EQ(DecodeText(buffer.data()), std::nullopt);
}

TEST(TextCodingTest, DecodeBytesReadsAsIfZerosFollowed) {
    MemoryPlatform memory;
    ScopedPlatform installed(memory);
    // The short inputs matter most: with one or two bytes, a test for a three-byte mark would
    // reach past the end, and an odd byte after the UTF-16 mark has no partner. DecodeBytes must
    // treat what lies beyond the end as zeros.
    for (const std::string& bytes :
         {""s, "\xEF\xBB\xBF"s, "\xEF\xBB\xBF[1]"s,
          "\xEF\xBB\xBF"
          "a\0b"s,
          "\xEF\xBB"s, "\xEF"s,
          "\xFF\xFE"
          "a\0b\0"s,
          "\xFF\xFE"
          "a"s,
          "\xFF\xFE"
          "a\0\0"s,
          "\xFF\xFE"
          "a\0\0\0b\0"s,
          "\xFF\xFE"s, "\xFF"s, "\x80"s, "[1]\0[x"s, "\xFE\xFF\0[\0001\0]"s}) {
        SCOPED_TRACE(bytes);
        const std::string terminated = bytes + std::string(4, '\0');
        // DecodeText on the same bytes with real zeros behind them supplies the expected answer,
        // so both functions must change together.
        EXPECT_EQ(DecodeBytes(bytes), DecodeText(terminated.data()));
    }
    memory.RefuseTextConversion(true);
    EXPECT_EQ(DecodeBytes("[1]"), std::nullopt);
}

TEST(SaveFileBytesTest, SavesAsSaveFileDoes) {
    MemoryPlatform memory;
    memory.AddFile(u"C:\\data\\record.json", "old");
    DirectoryRecorder recorder(memory);
    FailingPlatform failing(recorder);
    ScopedPlatform installed(failing);
    EXPECT_EQ(SaveFileBytes(u"C:\\data\\a\\record.json", "\xEF\xBB\xBF[1]"), 1);
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\a\\record.json"), "\xEF\xBB\xBF[1]");
    // Only the missing level is made; C:\data is already there because of the file added above.
    EXPECT_EQ(recorder.created, std::vector<std::u16string>{u"C:\\data\\a\\"});
    // No bytes stand for a document without a root.
    EXPECT_EQ(SaveFileBytes(u"C:\\data\\record.json", ""), 0);
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\record.json"), "");
    // Calls are numbered from the platform's first one, so the next replacement is the count so
    // far plus one.
    failing.FailCall(Operation::replaceFile, failing.CallCount(Operation::replaceFile) + 1);
    EXPECT_EQ(SaveFileBytes(u"C:\\data\\a\\record.json", "\xEF\xBB\xBF[2]"), 0);
    // The failed save leaves the bytes of the first one in place.
    EXPECT_EQ(memory.FileBytes(u"C:\\data\\a\\record.json"), "\xEF\xBB\xBF[1]");
    EXPECT_EQ(SaveFileBytes(nullptr, "\xEF\xBB\xBF[1]"), 0);
    // The bytes are stored as given, mark included, so the caller has to encode them beforehand.
    EXPECT_EQ(failing.CallCount(Operation::utf16ToUtf8), 0u);
}

}  // namespace
}  // namespace PnJson
