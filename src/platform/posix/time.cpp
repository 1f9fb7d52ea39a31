/*
 * Answers clock, local-time and thread queries from the C library and the system, copying results
 * into the platform's own field types. Both conversions follow the process's time zone, and a
 * failed one shows in the returned value.
 */
#include "platform/posix/posix_platform.h"

#include <time.h>
#include <unistd.h>

namespace lumenpyx::platform::posix {
namespace {

// The largest answer of the Windows runtime's conversion: 3001-01-01 07:59:59 UTC, which its
// documents call the end of the year 3000.
constexpr std::int64_t latestConvertibleSeconds = 32535244799;

}  // namespace

CalendarFields PosixPlatform::LocalTime() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    CalendarFields fields;
    // When the conversion fails, the caller gets the fields as they were constructed.
    if (::localtime_r(&now.tv_sec, &local) == nullptr) {
        return fields;
    }
    // The library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    fields.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    fields.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    fields.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    fields.day = static_cast<std::uint16_t>(local.tm_mday);
    fields.hour = static_cast<std::uint16_t>(local.tm_hour);
    fields.minute = static_cast<std::uint16_t>(local.tm_min);
    fields.second = static_cast<std::uint16_t>(local.tm_sec);
    fields.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return fields;
}

std::int64_t PosixPlatform::UtcSeconds() {
    return static_cast<std::int64_t>(::time(nullptr));
}

std::int64_t PosixPlatform::LocalTimeToSeconds(const BrokenDownTime& time) {
    struct tm fields {};
    fields.tm_sec = time.second;
    fields.tm_min = time.minute;
    fields.tm_hour = time.hour;
    fields.tm_mday = time.dayOfMonth;
    fields.tm_mon = time.month;
    fields.tm_year = time.year;
    fields.tm_wday = time.dayOfWeek;
    fields.tm_yday = time.dayOfYear;
    fields.tm_isdst = time.daylightSaving;
    // mktime reads the fields as local time and ignores the weekday and the day of the year.
    const auto seconds = static_cast<std::int64_t>(::mktime(&fields));
    // Times before 1970 or past the limit answer -1, the same value as a failed conversion.
    return seconds < 0 || seconds > latestConvertibleSeconds ? -1 : seconds;
}

std::uint32_t PosixPlatform::CurrentThreadId() {
    return static_cast<std::uint32_t>(::gettid());
}

}  // namespace lumenpyx::platform::posix
