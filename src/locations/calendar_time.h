// Calendar dates and times of day as one comparable count of seconds.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace lumenpyx {

// Seconds since 1970-01-01 00:00:00 UTC of the fields read as local standard time. Fields out
// of range are clamped one by one; a day past the month's end rolls into the next month.
// Answers -1 when the conversion fails (a moment before 1970 or beyond the converter's range).
std::int64_t CalendarToTime64(const platform::CalendarFields& fields);

// The moment that stands in for a conversion that failed: 2000-01-01 00:00:00.
std::int64_t FallbackTime();

class JTime {
  public:
    // The largest accepted result, one less than the converter's largest 64-bit time.
    static constexpr std::int64_t upperBound = 32535244798;

    JTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
          std::uint16_t minute, std::uint16_t second);
    // Virtual without a base on purpose: the object's layout begins with this vtable slot.
    virtual ~JTime() = default;

    // From 0 to upperBound, or FallbackTime() when the fields did not convert into that range.
    std::int64_t time;
};

}  // namespace lumenpyx
