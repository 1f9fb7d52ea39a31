/*
 * Checks ReportStrategy by the exact sequence of calls that reaches a client. The cases on the
 * in-memory platform compare the global list calls with an expected list, and the cases on disk
 * read the trace and spool files that the built reporter writes. In memory the client is either a
 * class derived from IQuillClient2 or a hand-laid table of functions, handed out by a fake
 * GetExportInterface export. The exports are plain functions without context, so the list, the
 * clients and the switches for refusals are globals and have to be set before each report.
 */
#include "report/report_strategy.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

#include "lumenpyx/quill_client.h"
#include "report/reporter_on_disk.h"
#include "support/memory_platform.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using testing::MemoryPlatform;

// Expected whole as the argument of SetFormat; the adjacent literals join into one string. Its
// fields stand in the order in which the Add calls must follow.
const std::string declaration =
    "merv_abtest_strategy:5645 layerid:string curver:byte consistent:bit strategyid:byte "
    "ver:byte";

// Every call a reporter receives, as text, in order.
std::vector<std::string> calls;

// Gives pure ASCII text, so records can be compared and printed anywhere. The text must end in a
// zero unit, which is where the loop stops, and a null pointer is not allowed.
std::string Utf8(const QuillChar* text) {
    std::string bytes;
    for (const auto* unit = reinterpret_cast<const char16_t*>(text); *unit != 0; ++unit) {
        if (*unit < 0x80) {
            bytes += static_cast<char>(*unit);
        } else {
            // The number is decimal: U+00E9 becomes "<U+233>". It is written per UTF-16 unit, so a
            // character outside the basic plane would give two such marks.
            bytes += "<U+" + std::to_string(static_cast<unsigned>(*unit)) + ">";
        }
    }
    return bytes;
}

// Records each call it gets as one line of text. The reserved slots go through Unused, so a call
// that strays into one of them adds a line no expected list contains and the comparison fails.
class FakeClient final : public IQuillClient2 {
  public:
    // What Init answers: 1 lets the report go on, 0 refuses it.
    std::int32_t initResult = 1;

    std::int32_t LUMENPYX_QUILL_STDCALL Reserved0() override { return Unused(0); }
    std::int32_t LUMENPYX_QUILL_STDCALL Init() override {
        // Recorded before the answer is given, so a refused Init still appears in the list.
        calls.push_back("Init");
        return initResult;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Release() override {
        // Only records. The object is a global and must survive its release, because the next
        // report is given the same client.
        calls.push_back("Release");
        return 0;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved3() override { return Unused(3); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved4() override { return Unused(4); }
    std::int32_t LUMENPYX_QUILL_STDCALL AddInt(const QuillChar* name, std::int32_t value) override {
        calls.push_back("AddInt " + Utf8(name) + " " + std::to_string(value));
        return 0;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL AddString(const QuillChar* name,
                                                  const QuillChar* value) override {
        // Both texts are copied into the list during the call, so the caller's pointers need not
        // stay valid afterwards.
        calls.push_back("AddString " + Utf8(name) + " " + Utf8(value));
        return 0;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved7() override { return Unused(7); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved8() override { return Unused(8); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved9() override { return Unused(9); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved10() override { return Unused(10); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved11() override { return Unused(11); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved12() override { return Unused(12); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved13() override { return Unused(13); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved14() override { return Unused(14); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved15() override { return Unused(15); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved16() override { return Unused(16); }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved17() override { return Unused(17); }
    std::int32_t LUMENPYX_QUILL_STDCALL SetFormat(const QuillChar* text) override {
        calls.push_back("SetFormat " + Utf8(text));
        return 0;
    }

  private:
    std::int32_t Unused(int slot) {
        calls.push_back("slot " + std::to_string(slot));
        return 0;
    }
};

FakeClient fakeClient;
bool answerNoClient = false;

// Reaches ReportStrategy as a bare void* symbol address, so the compiler cannot check that
// signature and calling convention match what the caller assumes. Keep both in step with the
// interface header.
IQuillClient2* LUMENPYX_QUILL_CDECL FakeGetExportInterface(const QuillChar* interfaceName) {
    calls.push_back("GetExportInterface " + Utf8(interfaceName));
    return answerNoClient ? nullptr : &fakeClient;
}

// No case here sets an executable path, so this has to agree with the one MemoryPlatform starts
// with.
const std::u16string reporterPath = u"C:\\Program Files\\Host\\operation\\cas\\rquill.dll";

class ReportStrategyTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so this is what keeps the globals changed by
    // one test from reaching the next.
    ReportStrategyTest() : installed(memory) {
        calls.clear();
        fakeClient.initResult = 1;
        answerNoClient = false;
    }

    // Kept out of the constructor so that a test can also run with no library, or with a different
    // export.
    void AddReporter() {
        memory.AddLoadableModule(
            reporterPath, {{"GetExportInterface", std::bit_cast<void*>(&FakeGetExportInterface)}});
    }

    // Must be declared before installed, which is constructed from it. Members are destroyed in
    // reverse order, so the installed reference also ends before the platform it refers to.
    MemoryPlatform memory;
    platform::ScopedPlatform installed;
};

// The full life of one report: nine calls, from asking for the client to its release. Only four
// values vary; "ver" is 1 in each record.
std::vector<std::string> RecordCalls(const std::string& layerId, std::int32_t curver,
                                     std::int32_t consistent, std::int32_t strategyId) {
    return {
        "GetExportInterface IQuillClient2",
        "Init",
        "SetFormat " + declaration,
        "AddString layerid " + layerId,
        "AddInt curver " + std::to_string(curver),
        "AddInt consistent " + std::to_string(consistent),
        "AddInt strategyid " + std::to_string(strategyId),
        "AddInt ver 1",
        "Release",
    };
}

TEST_F(ReportStrategyTest, LayerOfThreeStrategiesGivesThreeRecords) {
    AddReporter();
    for (const std::int32_t strategyId : {11, 12, 13}) {
        ReportStrategy(u"homepage_banner", 4, 1, strategyId);
    }

    // Three reports of nine calls make 27 entries. Each report asks for the client anew and
    // releases it before the next one starts.
    std::vector<std::string> expected;
    for (const std::int32_t id : {11, 12, 13}) {
        const std::vector<std::string> record = RecordCalls("homepage_banner", 4, 1, id);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    EXPECT_EQ(calls, expected);
    // Loaded by the first report and found loaded by the later ones.
    const std::vector<MemoryPlatform::ModuleRequest> requests = memory.ModuleRequests();
    // The first report makes two requests, a find and then a load, and the two later ones make a
    // single find each: 2 + 1 + 1 = 4. The assertion also guards the indexing below.
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_TRUE(requests[1].load);
    EXPECT_EQ(requests[1].name, reporterPath);
    EXPECT_FALSE(requests[2].load);
    EXPECT_FALSE(requests[3].load);
}

TEST_F(ReportStrategyTest, ValuesArePassedAsGiven) {
    AddReporter();
    const std::u16string layerId = u"caf\u00E9";

    // The declaration calls these fields byte and bit, yet 300, 2 and -7 must arrive unchanged: no
    // masking or clamping to the declared width happens on the way.
    ReportStrategy(layerId, 300, 2, -7);
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int, so negating that literal would give a wider type.
    ReportStrategy(layerId, -2147483647 - 1, 0, 2147483647);

    std::vector<std::string> expected = RecordCalls("caf<U+233>", 300, 2, -7);
    const std::vector<std::string> second =
        RecordCalls("caf<U+233>", -2147483647 - 1, 0, 2147483647);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(calls, expected);
}

TEST_F(ReportStrategyTest, RefusedInitGetsOneRelease) {
    AddReporter();
    fakeClient.initResult = 0;

    ReportStrategy(u"L", 1, 1, 5);

    // No SetFormat or Add call may follow the refusal, but the client that was handed out is still
    // released, exactly once.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"GetExportInterface IQuillClient2", "Init", "Release"}));
}

TEST_F(ReportStrategyTest, NothingIsReportedWithoutAClient) {
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain pointer, so the arrangements can use
        // only their argument and the globals.
        void (*arrange)(MemoryPlatform&);
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no library", [](MemoryPlatform&) {}, {}},
        {"library without the export",
         [](MemoryPlatform& fake) {
             // The address only has to be some pointer; the lookup is meant to miss because of the
             // name.
             fake.AddLoadableModule(reporterPath, {{"OtherExport", &fakeClient}});
         },
         {}},
        {"export answers null",
         [](MemoryPlatform& fake) {
             // Stays set until the next fixture is constructed, as the loop does not reset it. A
             // case added after this one would start with the null answer.
             answerNoClient = true;
             fake.AddLoadableModule(
                 reporterPath,
                 {{"GetExportInterface", std::bit_cast<void*>(&FakeGetExportInterface)}});
         },
         {"GetExportInterface IQuillClient2"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new platform per case, so a library added or loaded by one case is not found by the
        // next. It hides the fixture's platform for the length of one pass.
        MemoryPlatform fresh;
        platform::ScopedPlatform freshInstalled(fresh);
        calls.clear();
        test.arrange(fresh);

        ReportStrategy(u"L", 1, 1, 5);

        EXPECT_EQ(calls, test.calls);
    }
}

// A client laid out as a reporter made with another compiler lays it out: an object whose first
// word points to a bare table of 19 entry points, each taking the object first. Every entry
// records its own slot number, so a slot moved in the interface declaration, or a change of its
// calling convention, shows here; clients derived from the declaration cannot show either.
struct BareClient {
    // The only data member, so it sits at the start of the object, where a virtual call looks for
    // its table.
    const void* const* table;
};

std::int32_t bareInitResult = 1;

// The slot is a template argument, because a table entry receives nothing that tells it which slot
// it was called through. Each number thus gets a function of its own.
template <int slot>
std::int32_t LUMENPYX_QUILL_STDCALL BareUnused(BareClient*) {
    calls.push_back(std::to_string(slot));
    return 0;
}
std::int32_t LUMENPYX_QUILL_STDCALL BareInit(BareClient*) {
    calls.push_back("1 Init");
    return bareInitResult;
}
std::int32_t LUMENPYX_QUILL_STDCALL BareRelease(BareClient*) {
    calls.push_back("2 Release");
    return 0;
}
// The first parameter takes the place of the implicit this pointer; the declared arguments follow
// it.
std::int32_t LUMENPYX_QUILL_STDCALL BareAddInt(BareClient*, const QuillChar* name,
                                               std::int32_t value) {
    calls.push_back("5 AddInt " + Utf8(name) + " " + std::to_string(value));
    return 0;
}
std::int32_t LUMENPYX_QUILL_STDCALL BareAddString(BareClient*, const QuillChar* name,
                                                  const QuillChar* value) {
    calls.push_back("6 AddString " + Utf8(name) + " " + Utf8(value));
    return 0;
}
std::int32_t LUMENPYX_QUILL_STDCALL BareSetFormat(BareClient*, const QuillChar* text) {
    calls.push_back("18 SetFormat " + Utf8(text));
    return 0;
}

// The two words before the entries are what this compiler's ABI puts there (offset to top,
// type information), so that the sanitizer's dynamic-type check accepts the object; the entries
// themselves are bare.
struct BareTable {
    std::ptrdiff_t offsetToTop;
    const void* typeInformation;
    // The index is the slot number, 0 to 18, so the order of the initialisers below is itself what
    // the test relies on.
    const void* entries[19];
};

const BareTable bareTable = {
    0,
    &typeid(IQuillClient2),
    {
        std::bit_cast<const void*>(&BareUnused<0>),  std::bit_cast<const void*>(&BareInit),
        std::bit_cast<const void*>(&BareRelease),    std::bit_cast<const void*>(&BareUnused<3>),
        std::bit_cast<const void*>(&BareUnused<4>),  std::bit_cast<const void*>(&BareAddInt),
        std::bit_cast<const void*>(&BareAddString),  std::bit_cast<const void*>(&BareUnused<7>),
        std::bit_cast<const void*>(&BareUnused<8>),  std::bit_cast<const void*>(&BareUnused<9>),
        std::bit_cast<const void*>(&BareUnused<10>), std::bit_cast<const void*>(&BareUnused<11>),
        std::bit_cast<const void*>(&BareUnused<12>), std::bit_cast<const void*>(&BareUnused<13>),
        std::bit_cast<const void*>(&BareUnused<14>), std::bit_cast<const void*>(&BareUnused<15>),
        std::bit_cast<const void*>(&BareUnused<16>), std::bit_cast<const void*>(&BareUnused<17>),
        std::bit_cast<const void*>(&BareSetFormat),
    }};

// Points at the entries and not at the start of the table, so the two leading words lie just
// before the address, at index -2 and -1, where the ABI expects them.
BareClient bareClient{bareTable.entries};

// BareClient is unrelated to the interface, so only a reinterpret_cast can present it as one. The
// call itself is not recorded, which is why the expected lists begin with Init.
IQuillClient2* LUMENPYX_QUILL_CDECL BareGetExportInterface(const QuillChar*) {
    return reinterpret_cast<IQuillClient2*>(&bareClient);
}

TEST_F(ReportStrategyTest, CallsReachTheirSlotNumbers) {
    struct Case {
        const char* name;
        std::int32_t initResult;
        std::vector<std::string> calls;
    };
    // The leading numbers are the slots actually reached, for example 18 for SetFormat and 6 for
    // AddString. Had the declaration lost a slot before SetFormat, the call would land in entry 17
    // and record "17".
    const Case cases[] = {
        {"usable client",
         1,
         {"1 Init", "18 SetFormat " + declaration, "6 AddString layerid L", "5 AddInt curver 2",
          "5 AddInt consistent 1", "5 AddInt strategyid 5", "5 AddInt ver 1", "2 Release"}},
        {"refused Init", 0, {"1 Init", "2 Release"}},
    };
    memory.AddLoadableModule(
        reporterPath, {{"GetExportInterface", std::bit_cast<void*>(&BareGetExportInterface)}});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        bareInitResult = test.initResult;

        ReportStrategy(u"L", 2, 1, 5);

        EXPECT_EQ(calls, test.calls);
    }
}

// A missing file gives an empty list, the same as an empty file. Binary mode keeps a carriage
// return in the line, so a change of line ending would show in the comparison.
std::vector<std::string> LinesOf(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream stream(path, std::ios::binary);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The development reporter, loaded from disk, traces every slot call and spools each record.
class ReportToBuiltReporter : public ::testing::Test {
  protected:
    ReportToBuiltReporter()
        : system(host.Text() + u"host.exe"),
          installed(system),
          trace("RQUILL_TRACE", (host.Path() / "trace.txt").string()),
          spool("RQUILL_SPOOL", (host.Path() / "spool.jsonl").string()) {
        // Puts the library below the folder of host.exe, the first place a load is tried. It has
        // to be there before a test reports.
        testing::CopyReporterTo(host.Path() / "operation" / "cas");
    }

    // Declared first because the paths of all the members below are built from it; it is also
    // destroyed last.
    testing::ScopedTemporaryDirectory host;
    testing::ReporterOnDisk system;
    platform::ScopedPlatform installed;
    testing::ScopedEnvironmentVariable trace;
    testing::ScopedEnvironmentVariable spool;
};

TEST_F(ReportToBuiltReporter, LayerOfThreeStrategies) {
    for (const std::int32_t strategyId : {21, 22, 23}) {
        ReportStrategy(u"search_box", 7, 0, strategyId);
    }

    std::vector<std::string> expectedTrace;
    std::vector<std::regex> expectedSpool;
    for (const std::string id : {"21", "22", "23"}) {
        // Trace lines are separated by tabs: the slot number, or "export" for the exported
        // function, then the name and the arguments.
        const std::vector<std::string> record = {
            "export\tGetExportInterface\tIQuillClient2",
            "1\tInit",
            "18\tSetFormat\t" + declaration,
            "6\tAddString\tlayerid\tsearch_box",
            "5\tAddInt\tcurver\t7",
            "5\tAddInt\tconsistent\t0",
            "5\tAddInt\tstrategyid\t" + id,
            "5\tAddInt\tver\t1",
            "2\tRelease",
        };
        expectedTrace.insert(expectedTrace.end(), record.begin(), record.end());
        // The declaration goes into the pattern unescaped, which works as long as it holds only
        // letters, digits, underscores, colons and spaces. The time differs on each run, so any
        // run of digits is accepted.
        expectedSpool.emplace_back(
            "\\{\"declaration\":\"" + declaration +
            "\",\"fields\":\\[\\[\"layerid\",\"search_box\"\\],\\[\"curver\",7\\],"
            "\\[\"consistent\",0\\],\\[\"strategyid\"," +
            id + "\\],\\[\"ver\",1\\]\\],\"time\":[0-9]+\\}");
    }
    EXPECT_EQ(LinesOf(host.Path() / "trace.txt"), expectedTrace);
    const std::vector<std::string> spooled = LinesOf(host.Path() / "spool.jsonl");
    ASSERT_EQ(spooled.size(), expectedSpool.size());
    for (std::size_t index = 0; index < spooled.size(); ++index) {
        // regex_match has to cover the whole line, so extra text before or after the record fails
        // too.
        EXPECT_TRUE(std::regex_match(spooled[index], expectedSpool[index])) << spooled[index];
    }
}

TEST_F(ReportToBuiltReporter, RefusedInitIsReleasedAndNothingIsSpooled) {
    // Has to be set before the report, since the library itself decides the answer of Init here.
    testing::ScopedEnvironmentVariable initResult("RQUILL_INIT_RESULT", "0");

    ReportStrategy(u"L", 1, 1, 5);

    EXPECT_EQ(LinesOf(host.Path() / "trace.txt"),
              (std::vector<std::string>{"export\tGetExportInterface\tIQuillClient2", "1\tInit",
                                        "2\tRelease"}));
    // Asks for the file itself, because LinesOf could not tell a missing spool from an empty one.
    EXPECT_FALSE(std::filesystem::exists(host.Path() / "spool.jsonl"));
}

TEST_F(ReportToBuiltReporter, StringsReachTheSpoolAsJson) {
    // One text covers the escapes and both UTF-8 cases: a quote, a backslash, a character of one
    // UTF-16 unit and one that needs a surrogate pair.
    ReportStrategy(u"q\"b\\s caf\u00E9 \U0001F600", 1, 1, 5);

    const std::vector<std::string> spooled = LinesOf(host.Path() / "spool.jsonl");
    ASSERT_EQ(spooled.size(), 1U);
    // The quote and backslash arrive escaped, while U+00E9 becomes the bytes C3 A9 and U+1F600
    // becomes F0 9F 98 80. Those bytes need an ordinary literal, since a raw one would keep the
    // escapes as text. Only part of the line is compared because the record also holds a varying
    // time.
    EXPECT_NE(spooled[0].find(R"([["layerid","q\"b\\s caf)"
                              "\xC3\xA9 \xF0\x9F\x98\x80"
                              R"("],["curver",1])"),
              std::string::npos)
        << spooled[0];
}

}  // namespace
}  // namespace lumenpyx
