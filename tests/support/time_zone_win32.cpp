// The Windows runtime reads TZ in its own form, "tzn[+|-]hh[:mm[:ss]][dzn]", and applies its
// own daylight-saving rules to it; the rules of a POSIX zone after a comma mean nothing to it.
#include <stdlib.h>
#include <time.h>

#include "support/time_zone.h"

namespace lumenpyx::testing {
namespace {

// Sets TZ (removes it when empty) and has the runtime read it again. Wine's _tzset keeps the
// daylight-saving shift of the zone it read before (none for UTC) when it parses TZ, where
// Windows takes the hour that a daylight name in TZ stands for; the hour is set here for both.
bool ApplyZone(const std::string& zone) {
    const bool put = _putenv(("TZ=" + zone).c_str()) == 0;
    _tzset();
    if (!zone.empty()) {
        _dstbias = -3600;
    }
    return put;
}

}  // namespace

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* current = getenv("TZ")) {
        previous = current;
    }
    set = ApplyZone(zone.substr(0, zone.find(',')));
}

ScopedTimeZone::~ScopedTimeZone() {
    ApplyZone(previous.value_or(""));
}

}  // namespace lumenpyx::testing
