// The reporter search that every strategy's report runs while no reporter is installed, whole
// and in its parts: the loaded-module check, the executable's path, the registry lookup of the
// antivirus folder (on a registry file that exists and holds keys) and a failed load. Last, a
// report to the do-nothing reporter, loaded by that case and found loaded by every report: the
// search's first step and the client's creation, with the reporter's own work left out. Once it
// is loaded the cases without a reporter cannot run, and say so.
//
// Run with LUMENPYX_REGISTRY pointing into a scratch folder: the benchmark creates keys there
// and would otherwise write into the user's own registry file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/layer_report.h"
#include "platform/platform.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

// A registry file of an ordinary size: a few dozen keys besides the one the search opens, which
// is there without the value the search asks for, as the log switch's look-up leaves it.
void FillRegistry() {
    platform::Platform& system = platform::SystemPlatform();
    system.CloseRegistryKey(system
                                .CreateRegistryKey(platform::RegistryRoot::localMachine,
                                                   u"SOFTWARE\\fernwick\\Antivirus\\sysopt",
                                                   platform::registry_access::write)
                                .value_or(0));
    for (int index = 0; index < 40; ++index) {
        const std::u16string subKey = u"SOFTWARE\\lumenpyx-bench\\Key" +
                                      std::u16string(1, static_cast<char16_t>(u'A' + index));
        system.CloseRegistryKey(system
                                    .CreateRegistryKey(platform::RegistryRoot::localMachine, subKey,
                                                       platform::registry_access::write)
                                    .value_or(0));
    }
}

// One strategy of one layer reported on every iteration.
void ReportInTurn(benchmark::State& state) {
    LayerEntry layer;
    layer.id = u"layer-0";
    layer.ver = 1;
    for (auto _ : state) {
        ReportStrategy(layer, 1, 1, 7);
    }
}

bool ReporterLoaded() {
    return platform::SystemPlatform().FindLoadedModule(u"rquill.dll") != nullptr;
}

void BM_ReportStrategyWithoutReporter(benchmark::State& state) {
    if (ReporterLoaded()) {
        state.SkipWithError("the reporter is loaded: run this case apart");
        return;
    }
    ReportInTurn(state);
}
BENCHMARK(BM_ReportStrategyWithoutReporter)->Unit(benchmark::kMicrosecond);

void BM_FindLoadedModuleMissing(benchmark::State& state) {
    platform::Platform& system = platform::SystemPlatform();
    const std::u16string name = u"rquill.dll";
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.FindLoadedModule(name));
    }
}
BENCHMARK(BM_FindLoadedModuleMissing)->Unit(benchmark::kMicrosecond);

void BM_ExecutablePath(benchmark::State& state) {
    platform::Platform& system = platform::SystemPlatform();
    std::u16string path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.ExecutablePath(path));
    }
}
BENCHMARK(BM_ExecutablePath)->Unit(benchmark::kMicrosecond);

// The look-up the search makes: the antivirus key, there without its value, read in one call.
void BM_ReadMissingRegistryValue(benchmark::State& state) {
    platform::Platform& system = platform::SystemPlatform();
    const std::u16string subKey = u"SOFTWARE\\fernwick\\Antivirus";
    platform::RegistryValue value;
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.ReadRegistryValue(platform::RegistryRoot::localMachine,
                                                          subKey, platform::registry_access::read,
                                                          u"ProgramPath", 516, value));
    }
}
BENCHMARK(BM_ReadMissingRegistryValue)->Unit(benchmark::kMicrosecond);

// An open of a key that the file does not hold.
void BM_OpenMissingRegistryKey(benchmark::State& state) {
    platform::Platform& system = platform::SystemPlatform();
    const std::u16string subKey = u"SOFTWARE\\fernwick\\Missing";
    for (auto _ : state) {
        platform::ScopedRegistryKey key;
        benchmark::DoNotOptimize(key.Hold(system.OpenRegistryKey(
            platform::RegistryRoot::localMachine, subKey, platform::registry_access::read)));
    }
}
BENCHMARK(BM_OpenMissingRegistryKey)->Unit(benchmark::kMicrosecond);

// An open and a query of a key that exists, as a lookup that finds its value pays.
void BM_OpenAndQueryRegistryKey(benchmark::State& state) {
    platform::Platform& system = platform::SystemPlatform();
    const std::u16string subKey = u"SOFTWARE\\lumenpyx-bench\\KeyA";
    platform::RegistryValue value;
    for (auto _ : state) {
        platform::ScopedRegistryKey key;
        key.Hold(system.OpenRegistryKey(platform::RegistryRoot::localMachine, subKey,
                                        platform::registry_access::read));
        benchmark::DoNotOptimize(system.QueryRegistryValue(key.Get(), u"ProgramPath", 516, value));
    }
}
BENCHMARK(BM_OpenAndQueryRegistryKey)->Unit(benchmark::kMicrosecond);

void BM_LoadMissingModule(benchmark::State& state) {
    platform::Platform& system = platform::SystemPlatform();
    const std::u16string path = u"operation\\cas\\rquill.dll";
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.LoadModule(path));
    }
}
BENCHMARK(BM_LoadMissingModule)->Unit(benchmark::kMicrosecond);

void BM_ReportStrategyWithReporter(benchmark::State& state) {
    if (platform::SystemPlatform().LoadModule(platform::DecodeUtf8(DO_NOTHING_REPORTER_PATH)) ==
        nullptr) {
        state.SkipWithError("the do-nothing reporter cannot be loaded");
        return;
    }
    ReportInTurn(state);
}
BENCHMARK(BM_ReportStrategyWithReporter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumenpyx

int main(int argc, char** argv) {
    const char* registry = std::getenv("LUMENPYX_REGISTRY");
    if (registry == nullptr || registry[0] == '\0') {
        std::fputs("Set LUMENPYX_REGISTRY to a file in a scratch folder first.\n", stderr);
        return 2;
    }
    lumenpyx::FillRegistry();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
