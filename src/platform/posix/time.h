// Clock, local time and threads on POSIX; the local zone is the C library's (TZ).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace lumenpyx::platform::posix {

CalendarFields LocalTime();
std::int64_t UtcSeconds();
std::int64_t LocalTimeToSeconds(const BrokenDownTime& time);
std::uint32_t CurrentThreadId();

}  // namespace lumenpyx::platform::posix
