#include <gtest/gtest.h>

#include "engine/experiment_manager.h"
#include "entry/class_object.h"
#include "lumenpyx/tester.h"
#include "support/memory_platform.h"

namespace lumenpyx {
namespace {

constexpr LumenpyxGuid otherGuid = {0x12345678u, 0x1u, 0x2u, {1, 2, 3, 4, 5, 6, 7, 8}};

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
    void* sentinel = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5A5A));
    void* out = sentinel;
    const int32_t result =
        DllGetClassObject(test.classId, test.interfaceId, test.nullOut ? nullptr : &out);
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(out != sentinel, test.outWritten);
    if (test.outWritten) {
        EXPECT_EQ(out == nullptr, test.outNull);
    }
    if (result == LUMENPYX_S_OK) {
        EXPECT_EQ(static_cast<IJABTester*>(out)->Release(), 0u);
    }
}

const ClassObjectCase classObjectCases[] = {
    {"OtherClassFails", &otherGuid, &IID_IJABTester, false, LUMENPYX_E_FAIL, false, false},
    {"OtherClassFailsWhateverTheInterface", &IID_IJABTester, &otherGuid, false, LUMENPYX_E_FAIL,
     false, false},
    {"OtherClassWithNullOutFails", &otherGuid, &IID_IJABTester, true, LUMENPYX_E_FAIL, false,
     false},
    {"NullOutIsInvalid", &LUMENPYX_CLSID_NULL, &IID_IJABTester, true, LUMENPYX_E_INVALIDARG, false,
     false},
    {"UnknownIsNotOfferedHere", &LUMENPYX_CLSID_NULL, &LUMENPYX_IID_IUnknown, false,
     LUMENPYX_E_NOINTERFACE, true, true},
    {"OtherInterface", &LUMENPYX_CLSID_NULL, &otherGuid, false, LUMENPYX_E_NOINTERFACE, true, true},
    {"Tester", &LUMENPYX_CLSID_NULL, &IID_IJABTester, false, LUMENPYX_S_OK, true, false},
};

INSTANTIATE_TEST_SUITE_P(Guids, ClassObjectTest, ::testing::ValuesIn(classObjectCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

IJABTester* NewTester() {
    void* out = nullptr;
    EXPECT_EQ(DllGetClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &out), LUMENPYX_S_OK);
    return static_cast<IJABTester*>(out);
}

TEST(TesterObjectTest, EveryCallMakesANewObjectWithCountOne) {
    IJABTester* first = NewTester();
    IJABTester* second = NewTester();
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
    void* other = tester;
    EXPECT_EQ(tester->QueryInterface(&otherGuid, &other), LUMENPYX_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(tester->QueryInterface(&IID_IJABTester, nullptr), LUMENPYX_E_INVALIDARG);
    // Two references were added by the successful queries.
    EXPECT_EQ(tester->Release(), 2u);
    EXPECT_EQ(tester->Release(), 1u);
    EXPECT_EQ(tester->Release(), 0u);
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
    EXPECT_EQ(first->Release(), 0u);

    IJABTester* second = NewTester();
    EXPECT_EQ(second->QueryStrategy(reinterpret_cast<const LumenpyxChar*>(u"L")), 4);
    EXPECT_EQ(second->Initialize(reinterpret_cast<const LumenpyxChar*>(u"C:\\elsewhere")), 1);
    EXPECT_EQ(second->Uninitialize(), 1);
    EXPECT_EQ(second->QueryStrategy(reinterpret_cast<const LumenpyxChar*>(u"L")), 4);
    EXPECT_EQ(second->QueryStrategy(nullptr), 0);
    EXPECT_EQ(ExperimentManager::Instance()->dataDir, u"C:\\d\\");
    EXPECT_EQ(second->Release(), 0u);
}

}  // namespace
}  // namespace lumenpyx
