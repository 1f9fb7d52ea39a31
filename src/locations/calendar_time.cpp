#include "locations/calendar_time.h"

namespace lumenpyx {
namespace {

constexpr int brokenDownYearOffset = 1900;
// The year 2000 in the broken-down record.
constexpr int substituteYear = 100;
// Calendar years 1900 to 2999.
constexpr int lastBrokenDownYear = 1099;

int ClampOrReplace(int value, int lowest, int highest, int replacement) {
    return value < lowest || value > highest ? replacement : value;
}

}  // namespace

std::int64_t CalendarToTime64(const platform::CalendarFields& fields) {
    platform::BrokenDownTime time;
    time.second = ClampOrReplace(fields.second, 0, 59, 0);
    time.minute = ClampOrReplace(fields.minute, 0, 59, 0);
    time.hour = ClampOrReplace(fields.hour, 0, 23, 0);
    time.dayOfMonth = ClampOrReplace(fields.day, 1, 31, 1);
    time.month = ClampOrReplace(fields.month - 1, 0, 11, 0);
    time.year =
        ClampOrReplace(fields.year - brokenDownYearOffset, 0, lastBrokenDownYear, substituteYear);
    time.dayOfWeek = fields.dayOfWeek;
    time.dayOfYear = 0;
    // Daylight saving declared not in effect: the zone's standard offset applies all year.
    time.daylightSaving = 0;
    return platform::CurrentPlatform().LocalTimeToSeconds(time);
}

std::int64_t FallbackTime() {
    platform::CalendarFields fields;
    fields.year = 2000;
    fields.month = 1;
    fields.day = 1;
    return CalendarToTime64(fields);
}

JTime::JTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
             std::uint16_t minute, std::uint16_t second) {
    platform::CalendarFields fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    const std::int64_t converted = CalendarToTime64(fields);
    // Taken as unsigned, a failed conversion (-1) and anything past the bound are both too large.
    time = static_cast<std::uint64_t>(converted) > static_cast<std::uint64_t>(upperBound)
               ? FallbackTime()
               : converted;
}

}  // namespace lumenpyx
