// The clock, the C runtime's 64-bit local-time conversion, and the calling thread's id.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace lumenpyx::platform::win32 {

CalendarFields LocalTime();
std::int64_t UtcSeconds();
std::int64_t LocalTimeToSeconds(const BrokenDownTime& time);
std::uint32_t CurrentThreadId();

}  // namespace lumenpyx::platform::win32
