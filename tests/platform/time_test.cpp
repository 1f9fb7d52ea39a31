// Clock, local-time conversion and thread ids of the system backend.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "platform/platform.h"
#include "support/time_zone.h"
#include "support/wine.h"

namespace lumenpyx::platform {
namespace {

BrokenDownTime Fields(int year, int month, int day, int hour, int minute, int second,
                      int daylightSaving = 0) {
    BrokenDownTime time;
    time.year = year - 1900;
    time.month = month - 1;
    time.dayOfMonth = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.daylightSaving = daylightSaving;
    return time;
}

TEST(TimeTest, UtcSecondsIsTheRuntimeClock) {
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t seconds = SystemPlatform().UtcSeconds();
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(TimeTest, LocalTimeFieldsAreInRange) {
    const CalendarFields now = SystemPlatform().LocalTime();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LE(now.dayOfWeek, 6);
    EXPECT_LE(now.hour, 23);
    EXPECT_LE(now.minute, 59);
    EXPECT_LE(now.second, 59);
    EXPECT_LE(now.milliseconds, 999);
}

TEST(TimeTest, MomentsOutsideTheRangeAnswerMinusOne) {
    // A day's margin keeps these outside the range in every zone.
    Platform& platform = SystemPlatform();
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(1969, 12, 30, 0, 0, 0)), -1);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(1900, 1, 1, 0, 0, 0)), -1);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(3001, 1, 2, 0, 0, 0)), -1);
}

TEST(TimeTest, FieldsRollOverAndDaysAreApartByTheirSeconds) {
    Platform& platform = SystemPlatform();
    // January, far from any daylight-saving change in every zone.
    const std::int64_t first = platform.LocalTimeToSeconds(Fields(2024, 1, 10, 12, 0, 0));
    ASSERT_GT(first, 0);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(2024, 1, 11, 12, 0, 0)), first + 86400);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(2024, 1, 10, 12, 0, 61)), first + 61);
    // Day 32 of January is the first of February.
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(2024, 1, 32, 12, 0, 0)),
              platform.LocalTimeToSeconds(Fields(2024, 2, 1, 12, 0, 0)));
}

// Central European Time, UTC+1, with summer time at UTC+2.
constexpr const char* centralEuropeanZone = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(TimeTest, SummerFieldsDeclaredStandardTimeUseTheStandardOffset) {
    testing::ScopedTimeZone zone(centralEuropeanZone);
    ASSERT_TRUE(zone.IsSet());
    Platform& platform = SystemPlatform();
    // 2024-07-01 12:00 at UTC+1 is 11:00 UTC; declared as summer time (UTC+2) it is 10:00 UTC.
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(2024, 7, 1, 12, 0, 0, 0)), 1719831600);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(2024, 7, 1, 12, 0, 0, 1)), 1719828000);
    // In winter the standard offset holds anyway.
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(2024, 1, 1, 1, 0, 0, 0)), 1704067200);
    // The largest answer, 32535244799, is 3001-01-01 07:59:59 UTC (the Windows runtime's end
    // of the year 3000), 08:59:59 here; hours rolling over from the last day of 3000 reach it
    // and may not pass it.
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(3000, 12, 31, 32, 59, 59)), 32535244799);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(3000, 12, 31, 33, 0, 0)), -1);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(3001, 1, 1, 9, 0, 0)), -1);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(1970, 1, 1, 1, 0, 0)), 0);
    EXPECT_EQ(platform.LocalTimeToSeconds(Fields(1970, 1, 1, 0, 59, 59)), -1);
}

TEST(TimeTest, TheLastMomentIsReachedFromTheFieldsOfTheYear3001) {
    if (testing::RunsUnderWine()) {
        GTEST_SKIP() << "Wine's _mktime64 rejects every year past 3000 outright, where Windows' "
                        "answers up to 32535244799";
    }
    testing::ScopedTimeZone zone(centralEuropeanZone);
    ASSERT_TRUE(zone.IsSet());
    EXPECT_EQ(SystemPlatform().LocalTimeToSeconds(Fields(3001, 1, 1, 8, 59, 59)), 32535244799);
}

TEST(TimeTest, ThreadIdsAreStablePerThreadAndDiffer) {
    Platform& platform = SystemPlatform();
    const std::uint32_t mine = platform.CurrentThreadId();
    EXPECT_EQ(platform.CurrentThreadId(), mine);
    std::uint32_t other = mine;
    std::thread([&] { other = platform.CurrentThreadId(); }).join();
    EXPECT_NE(other, mine);
    EXPECT_NE(mine, 0u);
}

}  // namespace
}  // namespace lumenpyx::platform
