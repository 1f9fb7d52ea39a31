// Sets the local time zone of the test process, where the build can.
#pragma once

#include <optional>
#include <string>

namespace lumenpyx::testing {

// Sets a POSIX TZ zone ("CET-1CEST,M3.5.0,M10.5.0/3") for the life of the object. The Windows
// runtime takes the part before the comma and applies its own daylight-saving rules (those of
// the United States), so a test that must hold on both builds uses moments that both rule sets
// place alike (January, July). IsSet() answers false when the environment refused the zone.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    bool IsSet() const { return set; }

  private:
    std::optional<std::string> previous;
    bool set = false;
};

}  // namespace lumenpyx::testing
