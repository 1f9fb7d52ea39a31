/*
 * Exercises the exported factory function and the reference-counted object it hands out: the
 * answer for each mix of ids and out pointer, the counts, the method table and the failures. Tests
 * that need an object take it from NewTester and release it down to zero, so the last count also
 * shows that no reference was left over. The engine behind the objects is one per process and its
 * start can be spent only once, so one test starts it here and the test of a failing start runs in
 * a child process. A global flag switches the replaced allocation.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/experiment_manager.h"
#include "entry/class_object.h"
#include "lumenpyx/tester.h"
#include "support/memory_platform.h"
#include "support/out_of_memory_on_read.h"

namespace {

// Set only by the allocation test: makes the nothrow allocation of a tester object fail.
std::atomic<bool> refuseNothrowAllocation{false};

}  // namespace

// The tester object is allocated with the nothrow form; this replacement lets a test refuse it.
// Otherwise it allocates as the library does, so that the matching delete frees it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (refuseNothrowAllocation.load()) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        // The function is noexcept, so an exception leaving it would end the process; failure has
        // to become null here.
        return nullptr;
    }
}

namespace lumenpyx {
namespace {

constexpr LumenpyxGuid otherGuid = {0x12345678u, 0x1u, 0x2u, {1, 2, 3, 4, 5, 6, 7, 8}};

// One call and its expected outcome. outNull is compared only when outWritten is set. With nullOut
// the local pointer is never handed over, so those rows expect it unwritten.
struct ClassObjectCase {
    const char* name;
    const LumenpyxGuid* classId;
    const LumenpyxGuid* interfaceId;
    bool nullOut;
    int32_t result;
    bool outWritten;  // the out pointer's target changed
    bool outNull;     // and holds null
};

class ClassObjectTest : public ::testing::TestWithParam<ClassObjectCase> {};

TEST_P(ClassObjectTest, AnswersAndOutPointer) {
    const ClassObjectCase& test = GetParam();
    // A value that is neither null nor an object tells "left alone" from "set to null". It is only
    // compared, never read through.
    void* sentinel = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5A5A));
    void* out = sentinel;
    const int32_t result =
        DllGetClassObject(test.classId, test.interfaceId, test.nullOut ? nullptr : &out);
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(out != sentinel, test.outWritten);
    if (test.outWritten) {
        EXPECT_EQ(out == nullptr, test.outNull);
    }
    // Tests the actual result, not the expected one, so a wrong answer never leads to a call
    // through the sentinel. A count of zero shows that the caller was given exactly one reference.
    if (result == LUMENPYX_S_OK) {
        EXPECT_EQ(static_cast<IJABTester*>(out)->Release(), 0u);
    }
}

// The rows pin the order of the checks: class id, then out pointer, then interface id. A foreign
// class with a null out pointer therefore fails with E_FAIL, not E_INVALIDARG. A refused class
// leaves the out pointer alone, while a refused interface sets it to null. The base interface is
// refused here although QueryInterface on the object grants it.
const ClassObjectCase classObjectCases[] = {
    {"OtherClassFails", &otherGuid, &IID_IJABTester, false, LUMENPYX_E_FAIL, false, false},
    {"OtherClassFailsWhateverTheInterface", &IID_IJABTester, &otherGuid, false, LUMENPYX_E_FAIL,
     false, false},
    {"OtherClassWithNullOutFails", &otherGuid, &IID_IJABTester, true, LUMENPYX_E_FAIL, false,
     false},
    {"NullOutIsInvalid", &LUMENPYX_CLSID_NULL, &IID_IJABTester, true, LUMENPYX_E_INVALIDARG, false,
     false},
    // The out pointer is checked before the interface id.
    {"NullOutIsInvalidWhateverTheInterface", &LUMENPYX_CLSID_NULL, &otherGuid, true,
     LUMENPYX_E_INVALIDARG, false, false},
    // Missing ids are refused as ids that do not match, not read through.
    {"NullClassIdFails", nullptr, &IID_IJABTester, false, LUMENPYX_E_FAIL, false, false},
    {"NullInterfaceIdIsNoInterface", &LUMENPYX_CLSID_NULL, nullptr, false, LUMENPYX_E_NOINTERFACE,
     true, true},
    {"UnknownIsNotOfferedHere", &LUMENPYX_CLSID_NULL, &LUMENPYX_IID_IUnknown, false,
     LUMENPYX_E_NOINTERFACE, true, true},
    {"OtherInterface", &LUMENPYX_CLSID_NULL, &otherGuid, false, LUMENPYX_E_NOINTERFACE, true, true},
    {"Tester", &LUMENPYX_CLSID_NULL, &IID_IJABTester, false, LUMENPYX_S_OK, true, false},
};

INSTANTIATE_TEST_SUITE_P(Guids, ClassObjectTest, ::testing::ValuesIn(classObjectCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The caller owns the one reference and must release it. The check is non-fatal because
// googletest's fatal assertions need a function that returns void.
IJABTester* NewTester() {
    void* out = nullptr;
    EXPECT_EQ(DllGetClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &out), LUMENPYX_S_OK);
    return static_cast<IJABTester*>(out);
}

TEST(TesterObjectTest, EveryCallMakesANewObjectWithCountOne) {
    IJABTester* first = NewTester();
    IJABTester* second = NewTester();
    // Both objects are alive at this point, so different addresses prove two objects and not one
    // address used twice.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

TEST(TesterObjectTest, QueryInterfaceGivesTheSameObjectForBothInterfaces) {
    IJABTester* tester = NewTester();
    void* asTester = nullptr;
    void* asUnknown = nullptr;
    EXPECT_EQ(tester->QueryInterface(&IID_IJABTester, &asTester), LUMENPYX_S_OK);
    EXPECT_EQ(tester->QueryInterface(&LUMENPYX_IID_IUnknown, &asUnknown), LUMENPYX_S_OK);
    EXPECT_EQ(asTester, tester);
    EXPECT_EQ(asUnknown, tester);
    // Starts out non-null, so that the null written by the refusal shows.
    void* other = tester;
    EXPECT_EQ(tester->QueryInterface(&otherGuid, &other), LUMENPYX_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Refused even though the id is known. Neither refusal may add a reference: the count is 1 at
    // first and 3 after the two grants, so the first Release below must answer 2.
    EXPECT_EQ(tester->QueryInterface(&IID_IJABTester, nullptr), LUMENPYX_E_INVALIDARG);
    // Two references were added by the successful queries.
    EXPECT_EQ(tester->Release(), 2u);
    EXPECT_EQ(tester->Release(), 1u);
    EXPECT_EQ(tester->Release(), 0u);
}

TEST(TesterObjectTest, QueryInterfaceWithoutAnIdIsNoInterface) {
    IJABTester* tester = NewTester();
    void* out = tester;
    EXPECT_EQ(tester->QueryInterface(nullptr, &out), LUMENPYX_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(tester->Release(), 0u);
}

TEST(TesterObjectTest, InterfaceIdsInTheirStandardMemoryLayout) {
    struct GuidCase {
        const LumenpyxGuid* guid;
        std::array<std::uint8_t, 16> bytes;
    };
    for (const GuidCase& test : {
             GuidCase{&IID_IJABTester,
                      {0x9F, 0x17, 0x66, 0xB5, 0x13, 0x46, 0xB0, 0x48, 0x9B, 0x1B, 0x55, 0xBB, 0x0B,
                       0x92, 0x71, 0x1B}},
             GuidCase{&LUMENPYX_IID_IUnknown,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
             GuidCase{&LUMENPYX_CLSID_NULL, {}},
         }) {
        // Fatal, because the copy below reads sixteen bytes from the id whatever its real size.
        ASSERT_EQ(sizeof(*test.guid), test.bytes.size());
        std::array<std::uint8_t, 16> stored{};
        // Raw bytes are compared, not fields, so field order, padding and byte order all count.
        std::memcpy(stored.data(), test.guid, stored.size());
        EXPECT_EQ(stored, test.bytes);
    }
}

// A host reaches the methods through the slots of the method table, calling each with the
// interface pointer as its first argument in the platform's interface convention.
TEST(TesterObjectTest, MethodTableSlotsInInterfaceOrder) {
    using QueryInterfaceSlot =
        std::int32_t(LUMENPYX_STDCALL*)(IJABTester*, const LumenpyxGuid*, void**);
    using CountSlot = std::uint32_t(LUMENPYX_STDCALL*)(IJABTester*);
    using UninitializeSlot = std::int32_t(LUMENPYX_STDCALL*)(IJABTester*);
    using QueryStrategySlot = std::int32_t(LUMENPYX_STDCALL*)(IJABTester*, const LumenpyxChar*);

    IJABTester* tester = NewTester();
    // The object's first word points to its method table, which is read here as a plain array of
    // pointers.
    void* const* slots = *reinterpret_cast<void* const* const*>(tester);
    void* unknown = nullptr;
    // The count starts at 1; this query makes it 2, slot 1 makes it 3, and the three calls of slot
    // 2 bring it to 2, 1 and 0.
    EXPECT_EQ(std::bit_cast<QueryInterfaceSlot>(slots[0])(tester, &LUMENPYX_IID_IUnknown, &unknown),
              LUMENPYX_S_OK);
    EXPECT_EQ(unknown, tester);
    EXPECT_EQ(std::bit_cast<CountSlot>(slots[1])(tester), 3u);
    EXPECT_EQ(std::bit_cast<CountSlot>(slots[2])(tester), 2u);
    // Answers 1 although this object was never initialized.
    EXPECT_EQ(std::bit_cast<UninitializeSlot>(slots[4])(tester), 1);
    // No configuration in these tests names this layer, so 0 is right whether or not the engine
    // has started.
    EXPECT_EQ(std::bit_cast<QueryStrategySlot>(slots[5])(
                  tester, reinterpret_cast<const LumenpyxChar*>(u"no such layer")),
              0);
    EXPECT_EQ(std::bit_cast<CountSlot>(slots[2])(tester), 1u);
    EXPECT_EQ(std::bit_cast<CountSlot>(slots[2])(tester), 0u);
}

TEST(TesterObjectTest, NoMemoryForTheObjectIsOutOfMemory) {
    void* const untouched = std::bit_cast<void*>(std::uintptr_t{0x5A5A});
    void* out = untouched;
    // The replacement serves the whole program, so the flag is up for this one call only and is
    // lowered before any check runs.
    refuseNothrowAllocation = true;
    const std::int32_t result = DllGetClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &out);
    refuseNothrowAllocation = false;
    EXPECT_EQ(result, LUMENPYX_E_OUTOFMEMORY);
    EXPECT_EQ(out, untouched);
}

// Runs in a child process of its own, which has no engine yet; reports through its exit code.
void InitializeThroughAnException() {
    testing::MemoryPlatform memory;
    memory.AddFile(
        u"C:\\d\\data\\pyxconfig.json",
        R"([{"id":"L","ver":1,"consistent":1,"strategies":[{"id":4,"percentage":100}]}])");
    testing::OutOfMemoryOnRead failing(memory);
    platform::ScopedPlatform scope(failing);
    IJABTester* tester = NewTester();
    // The exception from the read must stay inside Initialize, which still answers 1. Each failed
    // step leaves with its own exit code, so the parent can tell which one broke.
    if (tester->Initialize(reinterpret_cast<const LumenpyxChar*>(u"C:\\d")) != 1) {
        std::_Exit(1);
    }
    // One read shows that the start really got as far as the file. The layer then answers 0, where
    // the same configuration gives 4 once it has loaded.
    if (failing.reads != 1 ||
        tester->QueryStrategy(reinterpret_cast<const LumenpyxChar*>(u"L")) != 0) {
        std::_Exit(2);
    }
    // The start is spent: a second Initialize reads nothing.
    if (tester->Initialize(reinterpret_cast<const LumenpyxChar*>(u"C:\\d")) != 1 ||
        failing.reads != 1) {
        std::_Exit(3);
    }
    // _Exit skips static destructors and exit handlers, so the code depends on the last Release
    // alone.
    std::_Exit(tester->Release() == 0u ? 0 : 4);
}

TEST(TesterObjectTest, InitializeAnswersOneWhenTheCycleThrows) {
    // This style runs the test program afresh for the child instead of only forking, so no engine
    // started earlier in this process is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InitializeThroughAnException(), ::testing::ExitedWithCode(0), "");
}

// The whole engine once per process: one test drives Initialize through two objects.
TEST(TesterObjectTest, ObjectsShareOneEngineThatOutlivesThem) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform scope(memory);
    memory.AddFile(
        u"C:\\d\\data\\pyxconfig.json",
        R"([{"id":"L","ver":1,"consistent":1,"strategies":[{"id":4,"percentage":100}]}])");

    IJABTester* first = NewTester();
    EXPECT_EQ(first->QueryStrategy(reinterpret_cast<const LumenpyxChar*>(u"L")), 0);
    EXPECT_EQ(first->Initialize(reinterpret_cast<const LumenpyxChar*>(u"C:\\d")), 1);
    // The last reference goes while the engine is running; the next object must still find it.
    EXPECT_EQ(first->Release(), 0u);

    IJABTester* second = NewTester();
    // Strategy 4 has 100 percent of the layer, so the answer does not depend on how a user is
    // assigned.
    EXPECT_EQ(second->QueryStrategy(reinterpret_cast<const LumenpyxChar*>(u"L")), 4);
    // Answers 1 but changes nothing: the data directory checked below is still that of the first
    // call, with a backslash added at its end.
    EXPECT_EQ(second->Initialize(reinterpret_cast<const LumenpyxChar*>(u"C:\\elsewhere")), 1);
    EXPECT_EQ(second->Uninitialize(), 1);
    // Uninitialize answered 1, yet the loaded strategies stay in force.
    EXPECT_EQ(second->QueryStrategy(reinterpret_cast<const LumenpyxChar*>(u"L")), 4);
    EXPECT_EQ(second->QueryStrategy(nullptr), 0);
    EXPECT_EQ(ExperimentManager::Instance()->dataDir, u"C:\\d\\");
    EXPECT_EQ(second->Release(), 0u);
}

}  // namespace
}  // namespace lumenpyx
