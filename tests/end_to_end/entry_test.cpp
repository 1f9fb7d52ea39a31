// The exported function and the tester interface, through the built library loaded into this
// test program by its absolute path, as a host loads it. The engine is process-wide, so only
// one test here starts it, and it checks the state before and after in its own order.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "end_to_end/c_host/c_host.h"
#include "end_to_end/support/expected_files.h"
#include "lumenpyx/tester.h"
#include "platform/platform.h"
#include "support/host_installation.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {
namespace {

// Gives null when the load or the lookup fails, so each test asserts the result before calling
// through it. The module handle is not freed here, so the library stays loaded from one test to
// the next.
LumenpyxDllGetClassObject LoadedExport() {
    auto& platform = platform::SystemPlatform();
    platform::ModuleHandle module =
        platform.LoadModule(BuiltFile(LUMENPYX_E2E_LIBRARY).u16string());
    void* symbol = module != nullptr ? platform.FindSymbol(module, "DllGetClassObject") : nullptr;
    return std::bit_cast<LumenpyxDllGetClassObject>(symbol);
}

// The caller owns the one reference it gets. A failed creation is only recorded, not fatal.
IJABTester* NewTester(LumenpyxDllGetClassObject getClassObject) {
    void* out = nullptr;
    EXPECT_EQ(getClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &out), LUMENPYX_S_OK);
    return static_cast<IJABTester*>(out);
}

// Only the pointer type changes and nothing is copied, so the text must stay alive during the call
// that reads it.
const LumenpyxChar* Text(const char16_t* text) {
    return reinterpret_cast<const LumenpyxChar*>(text);
}

// Matches neither the class id nor an interface id the tests ask for, so it serves as the unknown
// id in both roles.
constexpr LumenpyxGuid otherGuid = {0x12345678u, 0x9ABCu, 0xDEF0u, {1, 2, 3, 4, 5, 6, 7, 8}};

// One call of the export and what it must answer. The name becomes part of the test's name, so it
// must be unique and hold only letters and digits.
struct ExportCase {
    const char* name;
    const LumenpyxGuid* classId;
    const LumenpyxGuid* interfaceId;
    bool nullOut;
    std::int32_t result;
    bool outBecomesNull;  // else: untouched on failure, the object on success
};

class ExportOfLoadedLibrary : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportOfLoadedLibrary, AnswersAndOutPointer) {
    const ExportCase& test = GetParam();
    const LumenpyxDllGetClassObject getClassObject = LoadedExport();
    ASSERT_NE(getClassObject, nullptr);
    // A marker that is neither null nor an object, so the test can tell a pointer left alone from
    // one set to null. It is compared, never dereferenced.
    void* const untouched = std::bit_cast<void*>(std::uintptr_t{0x5A5A});
    void* out = untouched;
    // With nullOut the variable is not passed at all and keeps the marker, so those rows test the
    // result code alone.
    EXPECT_EQ(getClassObject(test.classId, test.interfaceId, test.nullOut ? nullptr : &out),
              test.result);
    if (test.result == LUMENPYX_S_OK) {
        ASSERT_NE(out, untouched);
        ASSERT_NE(out, nullptr);
        // A count of 0 after one Release shows that the export handed over exactly one reference.
        EXPECT_EQ(static_cast<IJABTester*>(out)->Release(), 0u);
    } else {
        EXPECT_EQ(out, test.outBecomesNull ? nullptr : untouched);
    }
}

// The rows also fix the order of the checks: another class with a null out pointer answers E_FAIL,
// not E_INVALIDARG, so the class id is judged first. A wrong class leaves the out pointer alone,
// while a refused interface sets it to null. IUnknown is refused here, though QueryInterface on a
// tester grants it.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ExportOfLoadedLibrary,
    ::testing::Values(
        ExportCase{"NullClassTester", &LUMENPYX_CLSID_NULL, &IID_IJABTester, false, LUMENPYX_S_OK,
                   false},
        ExportCase{"OtherClassTester", &otherGuid, &IID_IJABTester, false, LUMENPYX_E_FAIL, false},
        ExportCase{"OtherClassNullOut", &otherGuid, &IID_IJABTester, true, LUMENPYX_E_FAIL, false},
        ExportCase{"NullClassNullOut", &LUMENPYX_CLSID_NULL, &IID_IJABTester, true,
                   LUMENPYX_E_INVALIDARG, false},
        ExportCase{"NullClassUnknown", &LUMENPYX_CLSID_NULL, &LUMENPYX_IID_IUnknown, false,
                   LUMENPYX_E_NOINTERFACE, true},
        ExportCase{"NullClassOtherInterface", &LUMENPYX_CLSID_NULL, &otherGuid, false,
                   LUMENPYX_E_NOINTERFACE, true}),
    [](const ::testing::TestParamInfo<ExportCase>& param) { return param.param.name; });

TEST(TesterOfLoadedLibrary, QueryInterfaceAndReferenceCount) {
    const LumenpyxDllGetClassObject getClassObject = LoadedExport();
    ASSERT_NE(getClassObject, nullptr);
    IJABTester* first = NewTester(getClassObject);
    IJABTester* second = NewTester(getClassObject);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);

    void* unknown = nullptr;
    void* tester = nullptr;
    // Each successful query adds a reference: 1 from creation becomes 3 after these two.
    EXPECT_EQ(first->QueryInterface(&LUMENPYX_IID_IUnknown, &unknown), LUMENPYX_S_OK);
    EXPECT_EQ(first->QueryInterface(&IID_IJABTester, &tester), LUMENPYX_S_OK);
    EXPECT_EQ(unknown, first);
    EXPECT_EQ(tester, first);
    // Starts as a valid pointer, so that null afterwards proves the failed query cleared it.
    void* other = first;
    EXPECT_EQ(first->QueryInterface(&otherGuid, &other), LUMENPYX_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(first->QueryInterface(&IID_IJABTester, nullptr), LUMENPYX_E_INVALIDARG);

    // The two failed queries added nothing, so AddRef goes from 3 to 4 and four releases bring the
    // count to 0.
    EXPECT_EQ(first->AddRef(), 4u);
    EXPECT_EQ(first->Release(), 3u);
    EXPECT_EQ(first->Release(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    // Still at its first reference after all the calls on the other object: each tester counts for
    // itself.
    EXPECT_EQ(second->Release(), 0u);
}

// All tester objects of a process act on one engine, which outlives them and starts once.
TEST(TesterOfLoadedLibrary, OneEngineForEveryObjectOfTheProcess) {
    const LumenpyxDllGetClassObject getClassObject = LoadedExport();
    ASSERT_NE(getClassObject, nullptr);
    ScopedTemporaryDirectory first;
    ScopedTemporaryDirectory second;
    for (const auto* folder : {&first, &second}) {
        std::filesystem::create_directories(folder->Path() / "data");
    }
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // Initialize reads it. The strategies differ, 7 here and 8 in the second folder, so an answer
    // tells which configuration was used.
    std::ofstream(first.Path() / "data" / "pyxconfig.json", std::ios::binary)
        << RecordBytes({{"alpha", 1, 1, {{7, "only", 0, 100}}}});
    std::ofstream(second.Path() / "data" / "pyxconfig.json", std::ios::binary)
        << RecordBytes({{"alpha", 1, 1, {{8, "other", 0, 100}}}});

    IJABTester* starter = NewTester(getClassObject);
    IJABTester* asker = NewTester(getClassObject);
    ASSERT_NE(starter, nullptr);
    ASSERT_NE(asker, nullptr);
    EXPECT_EQ(asker->QueryStrategy(Text(u"alpha")), 0) << "before Initialize";

    EXPECT_EQ(starter->Initialize(Text(first.Text().c_str())), 1);
    EXPECT_EQ(asker->QueryStrategy(Text(u"alpha")), 7);
    EXPECT_EQ(starter->Release(), 0u);
    EXPECT_EQ(asker->QueryStrategy(Text(u"alpha")), 7) << "after another object went";

    EXPECT_EQ(asker->Uninitialize(), 1);
    EXPECT_EQ(asker->QueryStrategy(Text(u"alpha")), 7) << "after Uninitialize";
    // The repeated call also answers 1, so its result cannot show that it did nothing. The
    // strategy staying 7 instead of 8, and no record in the second folder, do.
    EXPECT_EQ(asker->Initialize(Text(second.Text().c_str())), 1);
    EXPECT_EQ(asker->QueryStrategy(Text(u"alpha")), 7) << "after a second Initialize";
    EXPECT_FALSE(std::filesystem::exists(second.Path() / "data" / "pyxrecord.json"));
    EXPECT_EQ(asker->Release(), 0u);

    // No tester is left at this point, so a 7 can only come from state that outlives the objects.
    IJABTester* later = NewTester(getClassObject);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->QueryStrategy(Text(u"alpha")), 7) << "object made after all were released";
    // Layer names are case-sensitive, and an unknown or null layer answers 0.
    EXPECT_EQ(later->QueryStrategy(Text(u"ALPHA")), 0);
    EXPECT_EQ(later->QueryStrategy(nullptr), 0);
    EXPECT_EQ(later->Release(), 0u);
}

// A C host reaches the same slots through lpVtbl and gets the same answers as a C++ host.
TEST(TesterOfLoadedLibrary, CHostCallsTheSameSlots) {
    const LumenpyxDllGetClassObject getClassObject = LoadedExport();
    ASSERT_NE(getClassObject, nullptr);
    IJABTester* cppHost = NewTester(getClassObject);
    ASSERT_NE(cppHost, nullptr);

    const CHostAnswers answers = AskFromC(getClassObject, Text(u"alpha"));

    EXPECT_EQ(answers.getClassObject, LUMENPYX_S_OK);
    EXPECT_EQ(answers.addRef, 2u);
    EXPECT_EQ(answers.queryUnknown, LUMENPYX_S_OK);
    EXPECT_EQ(answers.sameObject, 1);
    EXPECT_EQ(answers.uninitialize, 1);
    // The answer depends on whether an earlier test in this process started the engine, so it is
    // compared with the C++ host's answer and not with a fixed number.
    EXPECT_EQ(answers.strategy, cppHost->QueryStrategy(Text(u"alpha")));
    EXPECT_EQ(answers.lastRelease, 0u);
    EXPECT_EQ(cppHost->Release(), 0u);
}

}  // namespace
}  // namespace lumenpyx::testing
