/*
 * Checks how calendar fields become seconds since 1970, looking both at the fields passed to the
 * platform's converter and at the value that comes back. Fields outside their range are replaced
 * before the conversion, and an answer outside the accepted range gives way to a fallback moment.
 * The first half installs memory platforms that record the fields or dictate the answer, while the
 * second half runs the real converter with TZ set to a known zone. Expected values come mostly
 * from CivilSeconds, which works from the calendar alone and so stays independent of the code
 * under test.
 */
#include "locations/calendar_time.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/memory_platform.h"

namespace lumenpyx {
namespace {

// Months count from 1 and years are written in full. The members are int so that a table can name
// values such as month 13 before they are narrowed to 16 bits.
struct Fields {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Counts seconds from 1970 as if the fields were UTC: whole days times 86400, plus the time of
// day. 2000-01-01 00:00:00 is day 10957, which gives 946684800. The fields must name a real date,
// since nothing here clamps them; tests subtract the zone's offset from the result.
std::int64_t CivilSeconds(const Fields& fields) {
    using namespace std::chrono;
    const sys_days date{year{fields.year} / month{static_cast<unsigned>(fields.month)} /
                        day{static_cast<unsigned>(fields.day)}};
    return date.time_since_epoch().count() * 86400 + fields.hour * 3600 + fields.minute * 60 +
           fields.second;
}

// Narrows to JTime's 16-bit parameters, so a value has to lie between 0 and 65535 to arrive
// unchanged.
JTime MakeTime(const Fields& fields) {
    return JTime(static_cast<std::uint16_t>(fields.year), static_cast<std::uint16_t>(fields.month),
                 static_cast<std::uint16_t>(fields.day), static_cast<std::uint16_t>(fields.hour),
                 static_cast<std::uint16_t>(fields.minute),
                 static_cast<std::uint16_t>(fields.second));
}

// Keeps what the converter was handed, so the clamps can be seen field by field.
class RecordingPlatform : public testing::MemoryPlatform {
  public:
    std::int64_t LocalTimeToSeconds(const platform::BrokenDownTime& time) override {
        // Stored before the call is passed on, and overwritten by a later call, so a test sees the
        // fields of the last conversion.
        handed = time;
        return MemoryPlatform::LocalTimeToSeconds(time);
    }
    std::optional<platform::BrokenDownTime> handed;
};

struct ClampCase {
    const char* name;
    Fields given;
    platform::BrokenDownTime expected;  // second, minute, hour, day, month, year
};

// GoogleTest finds this by argument lookup and prints the case's name rather than the bytes of the
// struct.
void PrintTo(const ClampCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class CalendarClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(CalendarClampTest, HandsClampedFieldsToTheConverter) {
    RecordingPlatform recording;
    platform::ScopedPlatform installed(recording);
    const ClampCase& testCase = GetParam();
    platform::CalendarFields fields;
    fields.year = static_cast<std::uint16_t>(testCase.given.year);
    fields.month = static_cast<std::uint16_t>(testCase.given.month);
    // The weekday has to reach the converter as given, even where the date is replaced and no
    // longer falls on it.
    fields.dayOfWeek = 3;
    fields.day = static_cast<std::uint16_t>(testCase.given.day);
    fields.hour = static_cast<std::uint16_t>(testCase.given.hour);
    fields.minute = static_cast<std::uint16_t>(testCase.given.minute);
    fields.second = static_cast<std::uint16_t>(testCase.given.second);
    // Must not round the second up: a given second of 30 is still expected as 30.
    fields.milliseconds = 999;

    CalendarToTime64(fields);

    ASSERT_TRUE(recording.handed.has_value());
    const platform::BrokenDownTime& handed = *recording.handed;
    EXPECT_EQ(handed.second, testCase.expected.second);
    EXPECT_EQ(handed.minute, testCase.expected.minute);
    EXPECT_EQ(handed.hour, testCase.expected.hour);
    EXPECT_EQ(handed.dayOfMonth, testCase.expected.dayOfMonth);
    EXPECT_EQ(handed.month, testCase.expected.month);
    EXPECT_EQ(handed.year, testCase.expected.year);
    EXPECT_EQ(handed.dayOfWeek, 3);
    EXPECT_EQ(handed.dayOfYear, 0);
    // With this flag at zero a July time counts as standard time, which
    // SummerUsesTheStandardOffset checks on the real converter.
    EXPECT_EQ(handed.daylightSaving, 0);
}

// Takes the fields in the converter's order, seconds first, with months from 0 and years from
// 1900: July 2024 is month 6, year 124.
platform::BrokenDownTime Tm(int second, int minute, int hour, int day, int month, int year) {
    platform::BrokenDownTime time;
    time.second = second;
    time.minute = minute;
    time.hour = hour;
    time.dayOfMonth = day;
    time.month = month;
    time.year = year;
    return time;
}

// A field beyond its range does not stop at the nearest limit but falls to its lowest value,
// without carrying: minute 60 becomes 0 while the hour stays 13, and day 32 becomes 1. The year is
// the exception, as 1899, 3000 and 0 turn into 2000, held as 100. Days up to 31 pass whatever the
// month, so 31 April goes on as it is.
INSTANTIATE_TEST_SUITE_P(
    Fields, CalendarClampTest,
    ::testing::Values(ClampCase{"InRange", {2024, 7, 15, 13, 45, 30}, Tm(30, 45, 13, 15, 6, 124)},
                      ClampCase{"Upper", {2999, 12, 31, 23, 59, 59}, Tm(59, 59, 23, 31, 11, 1099)},
                      ClampCase{"Lower", {1900, 1, 1, 0, 0, 0}, Tm(0, 0, 0, 1, 0, 0)},
                      ClampCase{"Second60", {2024, 7, 15, 13, 45, 60}, Tm(0, 45, 13, 15, 6, 124)},
                      ClampCase{"Minute60", {2024, 7, 15, 13, 60, 30}, Tm(30, 0, 13, 15, 6, 124)},
                      ClampCase{"Hour24", {2024, 7, 15, 24, 45, 30}, Tm(30, 45, 0, 15, 6, 124)},
                      ClampCase{"Day0", {2024, 7, 0, 13, 45, 30}, Tm(30, 45, 13, 1, 6, 124)},
                      ClampCase{"Day32", {2024, 7, 32, 13, 45, 30}, Tm(30, 45, 13, 1, 6, 124)},
                      ClampCase{"Day31InAprilIsLeftToTheConverter",
                                {2024, 4, 31, 0, 0, 0},
                                Tm(0, 0, 0, 31, 3, 124)},
                      ClampCase{"Month0", {2024, 0, 15, 13, 45, 30}, Tm(30, 45, 13, 15, 0, 124)},
                      ClampCase{"Month13", {2024, 13, 15, 13, 45, 30}, Tm(30, 45, 13, 15, 0, 124)},
                      ClampCase{"Year1899", {1899, 7, 15, 13, 45, 30}, Tm(30, 45, 13, 15, 6, 100)},
                      ClampCase{"Year3000", {3000, 7, 15, 13, 45, 30}, Tm(30, 45, 13, 15, 6, 100)},
                      ClampCase{"Year0", {0, 7, 15, 13, 45, 30}, Tm(30, 45, 13, 15, 6, 100)},
                      ClampCase{"AllAtTheirLimit",
                                {65535, 65535, 65535, 65535, 65535, 65535},
                                Tm(0, 0, 0, 1, 0, 100)}),
    [](const ::testing::TestParamInfo<ClampCase>& caseInfo) {
        // Becomes part of the test's name, so it must be unique within the table and consist of
        // letters, digits or underscores.
        return std::string(caseInfo.param.name);
    });

// Noon in a zone two hours ahead of UTC is 10:00 UTC, so 7200 comes off. The fallback is local
// midnight too and therefore moves with the zone.
TEST(JTimeTest, ConvertsWithTheZonesOffset) {
    testing::MemoryPlatform memory;
    platform::ScopedPlatform installed(memory);
    memory.SetUtcOffsetSeconds(2 * 3600);

    EXPECT_EQ(JTime(2024, 7, 15, 12, 0, 0).time, CivilSeconds({2024, 7, 15, 12, 0, 0}) - 7200);
    EXPECT_EQ(FallbackTime(), CivilSeconds({2000, 1, 1, 0, 0, 0}) - 7200);
}

// The converter's answers decide between the value and the fallback moment.
class ConverterAnswerPlatform : public testing::MemoryPlatform {
  public:
    std::int64_t LocalTimeToSeconds(const platform::BrokenDownTime& time) override {
        // Year 100 marks the request for the fallback moment. The test below asks for 2024, which
        // arrives as 124 and gets `answer`.
        return time.year == 100 ? fallback : answer;
    }
    std::int64_t answer = 0;
    std::int64_t fallback = 946684800;
};

TEST(JTimeTest, KeepsOnlyAnswersFromZeroToTheUpperBound) {
    struct Case {
        std::int64_t answer;
        bool kept;
    };
    // Zero is the lowest answer kept and the upper bound is exclusive: 32535244798 survives,
    // 32535244799 does not. The -1 with which mktime reports failure is dropped along with the
    // other negative answers.
    const Case cases[] = {{0, true},   {1, true},   {32535244798, true}, {32535244799, false},
                          {-1, false}, {-2, false}, {INT64_MIN, false},  {INT64_MAX, false}};
    ConverterAnswerPlatform converter;
    platform::ScopedPlatform installed(converter);
    for (const Case& testCase : cases) {
        converter.answer = testCase.answer;
        EXPECT_EQ(JTime(2024, 7, 15, 0, 0, 0).time, testCase.kept ? testCase.answer : 946684800)
            << testCase.answer;
    }
}

// The real converter in Central European time, which observes daylight saving. Both runtimes
// read the zone from TZ when tzset runs. Apart from the offset check, the expectations are
// measured from the converter's own answer for 2000-01-01.
class RealCalendarTimeTest : public ::testing::Test {
  protected:
    // The zone has to be set before FallbackTime runs, because `offset` is read off its result.
    // The old value is copied, since the pointer from getenv need not stay valid once the
    // environment changes.
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        previousZone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        SetZone("TZ=CET-1CEST,M3.5.0,M10.5.0/3");
        offset = CivilSeconds({2000, 1, 1, 0, 0, 0}) - FallbackTime();
    }
    void TearDown() override { SetZone(previousZone ? "TZ=" + *previousZone : "TZ="); }

    static void SetZone(const std::string& assignment) {
        // putenv keeps the text it is given, so it must outlive the process's use of it.
        static std::string storage[2];
        // The two slots take turns, so the string being assigned is not the one the environment
        // still points to. With a single string, the assignment could change or free the text of
        // the live TZ entry.
        static int next = 0;
        storage[next] = assignment;
        putenv(storage[next].data());
        next = 1 - next;
        tzset();
    }

    std::optional<std::string> previousZone;
    std::int64_t offset = 0;
};

// Shows replacement and rollover together. Hour 24 with minute 30 becomes 00:30 of the same day,
// whereas 31 April and 29 February 2023 reach the converter and roll over to the first of the next
// month. The 1970 row gives 129600 - 3600 = 126000; local midnight on 1 January would give -3600
// and so the fallback.
TEST_F(RealCalendarTimeTest, ConvertsTheClampedAndRolledOverMoment) {
    struct Case {
        Fields given;
        Fields meant;
    };
    const Case cases[] = {
        {{2024, 7, 15, 13, 45, 30}, {2024, 7, 15, 13, 45, 30}},
        {{2024, 0, 15, 13, 45, 30}, {2024, 1, 15, 13, 45, 30}},
        {{2024, 13, 15, 13, 45, 30}, {2024, 1, 15, 13, 45, 30}},
        {{2024, 4, 0, 10, 0, 0}, {2024, 4, 1, 10, 0, 0}},
        {{2024, 4, 31, 10, 0, 0}, {2024, 5, 1, 10, 0, 0}},
        {{2023, 2, 29, 10, 0, 0}, {2023, 3, 1, 10, 0, 0}},
        {{2024, 2, 29, 10, 0, 0}, {2024, 2, 29, 10, 0, 0}},
        {{2024, 7, 15, 24, 30, 0}, {2024, 7, 15, 0, 30, 0}},
        {{2024, 7, 15, 13, 45, 60}, {2024, 7, 15, 13, 45, 0}},
        {{1899, 7, 15, 13, 45, 30}, {2000, 7, 15, 13, 45, 30}},
        {{3000, 7, 15, 13, 45, 30}, {2000, 7, 15, 13, 45, 30}},
        {{2999, 12, 31, 23, 59, 59}, {2999, 12, 31, 23, 59, 59}},
        {{1970, 1, 2, 12, 0, 0}, {1970, 1, 2, 12, 0, 0}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(MakeTime(testCase.given).time, CivilSeconds(testCase.meant) - offset)
            << testCase.given.year << "-" << testCase.given.month << "-" << testCase.given.day
            << " " << testCase.given.hour << ":" << testCase.given.minute << ":"
            << testCase.given.second;
    }
}

// One hour comes off in July as well; with daylight saving applied, noon would be 10:00 UTC.
TEST_F(RealCalendarTimeTest, AppliesTheZonesStandardOffset) {
    EXPECT_EQ(offset, 3600);
    EXPECT_EQ(JTime(2024, 7, 15, 12, 0, 0).time, CivilSeconds({2024, 7, 15, 11, 0, 0}));
}

// Equal offsets leave the plain distance of 182 days, 15724800 seconds. Summer time would make it
// 3600 shorter.
TEST_F(RealCalendarTimeTest, SummerUsesTheStandardOffset) {
    const std::int64_t january = JTime(2024, 1, 15, 12, 0, 0).time;
    const std::int64_t july = JTime(2024, 7, 15, 12, 0, 0).time;
    EXPECT_EQ(july - january,
              CivilSeconds({2024, 7, 15, 12, 0, 0}) - CivilSeconds({2024, 1, 15, 12, 0, 0}));
}

// Both years pass the range check on the fields, so it is the converter's negative answer that
// leads to the fallback.
TEST_F(RealCalendarTimeTest, MomentsBefore1970GiveTheFallback) {
    EXPECT_EQ(JTime(1969, 6, 1, 12, 0, 0).time, FallbackTime());
    EXPECT_EQ(JTime(1900, 1, 1, 0, 0, 0).time, FallbackTime());
}

TEST_F(RealCalendarTimeTest, FallbackIsTheStartOf2000) {
    EXPECT_EQ(JTime(2000, 1, 1, 0, 0, 0).time, FallbackTime());
    // If the conversion failed on both sides, the equality above would still hold, hence the check
    // on the sign.
    EXPECT_GT(FallbackTime(), 0);
}

TEST_F(RealCalendarTimeTest, OneSecondApartAcrossAYearsEnd) {
    EXPECT_EQ(JTime(2001, 1, 1, 0, 0, 0).time - JTime(2000, 12, 31, 23, 59, 59).time, 1);
}

}  // namespace
}  // namespace lumenpyx
