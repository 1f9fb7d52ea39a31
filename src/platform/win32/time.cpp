#include "platform/win32/win32_platform.h"

#include <ctime>

namespace lumenpyx::platform::win32 {
namespace {

// The largest value _mktime64 answers (3001-01-01 07:59:59 UTC, which the runtime's documents
// call the end of the year 3000). Some runtimes check only the year field and let hours or days
// that roll over carry the result past it, so the bound is applied here as well.
constexpr std::int64_t latestConvertibleMoment = 32535244799;

}  // namespace

CalendarFields Win32Platform::LocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return CalendarFields{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                          now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

std::int64_t Win32Platform::UtcSeconds() {
    return _time64(nullptr);
}

std::int64_t Win32Platform::LocalTimeToSeconds(const BrokenDownTime& time) {
    std::tm fields{};
    fields.tm_sec = time.second;
    fields.tm_min = time.minute;
    fields.tm_hour = time.hour;
    fields.tm_mday = time.dayOfMonth;
    fields.tm_mon = time.month;
    fields.tm_year = time.year;
    fields.tm_wday = time.dayOfWeek;
    fields.tm_yday = time.dayOfYear;
    fields.tm_isdst = time.daylightSaving;
    const std::int64_t seconds = _mktime64(&fields);
    if (seconds < 0 || seconds > latestConvertibleMoment) {
        return -1;
    }
    return seconds;
}

std::uint32_t Win32Platform::CurrentThreadId() {
    return GetCurrentThreadId();
}

}  // namespace lumenpyx::platform::win32
