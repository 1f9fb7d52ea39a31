#include "support/time_zone.h"

namespace lumenpyx::testing {

// Under Wine the runtime's zone is the host's; a zone cannot be chosen from inside the test.
ScopedTimeZone::ScopedTimeZone(const std::string&) {}

ScopedTimeZone::~ScopedTimeZone() = default;

}  // namespace lumenpyx::testing
