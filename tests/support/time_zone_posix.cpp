/*
 * Sets TZ for the whole process and has the C library read it again, then puts back the earlier
 * value, or its absence, on destruction.
 */
#include <time.h>

#include <cstdlib>

#include "support/time_zone.h"

namespace lumenpyx::testing {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* current = std::getenv("TZ")) {
        // Copied, since setenv may invalidate the text getenv returned.
        previous = current;
    }
    set = ::setenv("TZ", zone.c_str(), 1) == 0;
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous) {
        ::setenv("TZ", previous->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace lumenpyx::testing
