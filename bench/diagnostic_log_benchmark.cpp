// Cost of one log statement (lock, prefix, items, flush) on the real disk, and of reporting one
// strategy when no reporter library can be found (the whole search runs every time).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "diagnostics/diagnostic_log.h"
#include "engine/layer_entry.h"
#include "engine/layer_report.h"
#include "platform/platform.h"
#include "platform/platform_wrapper.h"
#include "support/scoped_temporary_directory.h"

namespace {

using lumenpyx::DiagnosticLog;

// Wraps the system platform and changes one answer, the executable's path, so that code asking
// where the program runs is led into a benchmark's temporary folder. No host.exe is created there;
// only the path text matters.
class ExecutableInFolder : public lumenpyx::platform::PlatformWrapper {
  public:
    explicit ExecutableInFolder(std::u16string executablePath)
        : PlatformWrapper(lumenpyx::platform::SystemPlatform()),
          executable(std::move(executablePath)) {}

    std::uint32_t ExecutablePath(std::u16string& path) override {
        path = executable;
        // The length counts UTF-16 units without a terminator: C:\t\host.exe gives 13.
        return static_cast<std::uint32_t>(path.size());
    }

  private:
    std::u16string executable;
};

// Declaration order matters: locals are destroyed in reverse, so the platform is uninstalled
// before the wrapper it refers to goes away, and the folder goes last.
void LogStatement(benchmark::State& state) {
    lumenpyx::testing::ScopedTemporaryDirectory folder;
    std::filesystem::create_directory(folder.Path() / "log");
    ExecutableInFolder system(folder.Text() + u"host.exe");
    lumenpyx::platform::ScopedPlatform installed(system);
    // The library may call this function several times while choosing an iteration count, each
    // time with a new folder, so log state from an earlier call must not carry over.
    DiagnosticLog::ResetForTesting();
    for (auto _ : state) {
        DiagnosticLog::Acquire()
            .Append(u"layer : ")
            .Append(u"homepage_banner")
            .Append(u" strategy : ")
            .Append(12)
            .EndLine();
    }
    // Runs while the folder and the installed platform still exist.
    DiagnosticLog::ResetForTesting();
}
BENCHMARK(LogStatement);

// Differs from LogStatement in leaving out the log folder, and appends two items instead of four.
void LogStatementWithoutFile(benchmark::State& state) {
    lumenpyx::testing::ScopedTemporaryDirectory folder;
    ExecutableInFolder system(folder.Text() + u"host.exe");
    lumenpyx::platform::ScopedPlatform installed(system);
    DiagnosticLog::ResetForTesting();
    for (auto _ : state) {
        DiagnosticLog::Acquire().Append(u"layer : ").Append(12).EndLine();
    }
    DiagnosticLog::ResetForTesting();
}
BENCHMARK(LogStatementWithoutFile);

void ReportWithoutReporter(benchmark::State& state) {
    lumenpyx::testing::ScopedTemporaryDirectory folder;
    ExecutableInFolder system(folder.Text() + u"host.exe");
    lumenpyx::platform::ScopedPlatform installed(system);
    // Built once outside the loop, so its string's construction is not timed.
    const lumenpyx::LayerEntry layer{u"homepage_banner", 3, 1, {}, 0};
    for (auto _ : state) {
        lumenpyx::ReportStrategy(layer, 3, 1, 12);
    }
}
BENCHMARK(ReportWithoutReporter);

}  // namespace

BENCHMARK_MAIN();
