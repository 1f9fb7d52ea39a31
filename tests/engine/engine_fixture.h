// A memory platform with the diagnostics log switched on and a fake reporter library loaded,
// for tests of the document schema and the refresh cycle.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/memory_platform.h"

namespace lumenpyx::testing {

// The data directory the cycle's tests run on, and its two data files.
inline const std::u16string dataDirectory = u"C:\\work\\";
inline const std::u16string recordPath = u"C:\\work\\data\\pyxrecord.json";
inline const std::u16string configurationPath = u"C:\\work\\data\\pyxconfig.json";

// One report as the fake reporter saw it: the calls in order, as text.
using ReporterCalls = std::vector<std::string>;

class EngineFixture {
  public:
    EngineFixture();
    ~EngineFixture();
    EngineFixture(const EngineFixture&) = delete;
    EngineFixture& operator=(const EngineFixture&) = delete;

    MemoryPlatform& Platform() { return memory; }
    const MemoryPlatform& Platform() const { return memory; }
    // The statements logged so far, without their prefix and line end.
    std::vector<std::u16string> LogLines() const;
    // Every call the fake reporter's clients received, in order, one text per call.
    static const ReporterCalls& Calls();
    // For each client's Init, in order: how many statements the log held at that moment.
    static const std::vector<std::size_t>& LogLineCountsAtInit();
    // For each client's Init, in order: how many file locks the memory platform had granted
    // and not yet released at that moment.
    static const std::vector<std::size_t>& HeldLockCountsAtInit();

    static constexpr const char16_t* hostDirectory = u"C:\\host\\";

  private:
    MemoryPlatform memory;
    platform::ScopedPlatform scope;
    std::int32_t previousLogEnabled;
    const EngineFixture* previousActive;
};

}  // namespace lumenpyx::testing
