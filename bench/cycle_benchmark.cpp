// The whole refresh cycle as a host pays for it: Initialize's work (a fresh manager on a real
// temporary data directory, the real platform) for growing layer counts, beside the floor, a
// program part that only reads both files and writes the record's bytes, and the reading of
// both files into their tables alone. Also the reporter search that every strategy pays when
// no reporter is installed, the memory the cycle holds at its peak beside the size of the
// record it writes, and last the cycle again with the do-nothing reporter loaded, which pays
// the reporter's calls but no reporter's own work.
//
// Run with LUMENPYX_REGISTRY and XDG_CONFIG_HOME pointing into a scratch folder, so that the
// cycle's registry and settings lookups never touch the user's own. A loaded library is never
// unloaded, so the benchmarks without a reporter run first, in the order registered here; each
// of them refuses to run once the do-nothing reporter is loaded.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "configuration_text.h"
#include "engine/experiment_manager.h"
#include "engine/layer_file.h"
#include "engine/layer_report.h"
#include "json/value.h"
#include "platform/platform.h"
#include "support/scoped_temporary_directory.h"

namespace {

// Every allocation of the program passes through here, so the bytes held at the peak of one
// cycle can be read off beside those held before it.
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void CountAllocation(std::size_t size) {
    const std::size_t held = heldBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
    }
}

}  // namespace

// The size is kept in front of each block so that delete can count it back. GCC sees the
// replaced operators inlined into standard containers and takes malloc and free here for a
// mismatch with new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    constexpr std::size_t header = alignof(std::max_align_t);
    void* block = std::malloc(size + header);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    CountAllocation(size);
    return static_cast<char*>(block) + header;
}

void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    constexpr std::size_t header = alignof(std::max_align_t);
    void* block = static_cast<char*>(pointer) - header;
    heldBytes.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}
#pragma GCC diagnostic pop

namespace lumenpyx {
namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A data directory with the configuration of that many layers and the record one cycle left.
class CycleData {
  public:
    explicit CycleData(std::int64_t layerCount) {
        WriteFile(folder.Path() / "data" / "pyxconfig.json", ConfigurationText(layerCount));
        RunCycle();
    }
    void RunCycle() const {
        ExperimentManager manager;
        manager.Start(folder.Text().c_str());
    }
    std::u16string File(const char16_t* name) const { return folder.Text() + name; }
    std::uintmax_t RecordSize() const {
        return std::filesystem::file_size(folder.Path() / "data" / "pyxrecord.json");
    }

  private:
    testing::ScopedTemporaryDirectory folder;
};

constexpr char16_t reporterFileName[] = u"rquill.dll";

// True when a reporter library is loaded in the process, as the cycle's search sees it.
bool ReporterLoaded() {
    return platform::SystemPlatform().FindLoadedModule(reporterFileName) != nullptr;
}

// For the benchmarks without a reporter: true when none is loaded, else the benchmark is
// skipped.
bool NoReporterLoaded(benchmark::State& state) {
    if (ReporterLoaded()) {
        state.SkipWithError("a reporter library is loaded: run without the do-nothing reporter");
        return false;
    }
    return true;
}

void RunCycles(benchmark::State& state, const CycleData& data) {
    for (auto _ : state) {
        data.RunCycle();
    }
    state.counters["layers/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// Initialize's cycle in the common case: the record holds every configured layer already, so
// every layer is kept and the record is rewritten with the same content.
void BM_InitializeCycle(benchmark::State& state) {
    const CycleData data(state.range(0));
    if (NoReporterLoaded(state)) {
        RunCycles(state, data);
    }
}
BENCHMARK(BM_InitializeCycle)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// The floor: the same files read whole and the record's bytes written, through the same platform
// operations, with no JSON, no merge and no report.
void BM_FilesOnlyFloor(benchmark::State& state) {
    const CycleData data(state.range(0));
    platform::Platform& system = platform::SystemPlatform();
    const std::u16string configurationPath = data.File(u"data\\pyxconfig.json");
    const std::u16string recordPath = data.File(u"data\\pyxrecord.json");
    std::string configuration;
    std::string record;
    for (auto _ : state) {
        system.ReadWholeFile(recordPath, UINT64_MAX, record);
        system.ReadWholeFile(configurationPath, UINT64_MAX, configuration);
        system.ReplaceFile(recordPath, record);
    }
}
BENCHMARK(BM_FilesOnlyFloor)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// Of the cycle, the reading of both data files into their tables and the tables' teardown,
// as the cycle reads them: the record, then the configuration.
void BM_ReadDataFiles(benchmark::State& state) {
    const CycleData data(state.range(0));
    const std::u16string recordPath = data.File(u"data\\pyxrecord.json");
    const std::u16string configurationPath = data.File(u"data\\pyxconfig.json");
    for (auto _ : state) {
        LayerTable record;
        LayerTable configuration;
        benchmark::DoNotOptimize(ReadLayerFile(recordPath.c_str(), record));
        benchmark::DoNotOptimize(ReadLayerFile(configurationPath.c_str(), configuration));
    }
}
BENCHMARK(BM_ReadDataFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One strategy's report when no reporter is installed anywhere: the whole search, each time.
void BM_ReportStrategyWithoutReporter(benchmark::State& state) {
    LayerEntry layer;
    layer.id = u"layer-0";
    layer.ver = 1;
    if (!NoReporterLoaded(state)) {
        return;
    }
    for (auto _ : state) {
        ReportStrategy(layer, 1, 1, 7);
    }
}
BENCHMARK(BM_ReportStrategyWithoutReporter)->Unit(benchmark::kMicrosecond);

// Bytes held at the cycle's peak above those held before it, beside the record's size.
void BM_PeakMemoryOfCycle(benchmark::State& state) {
    const CycleData data(state.range(0));
    std::size_t peakAbove = 0;
    for (auto _ : state) {
        const std::size_t before = heldBytes.load();
        peakBytes.store(before);
        data.RunCycle();
        peakAbove = peakBytes.load() - before;
    }
    state.counters["peak_bytes"] = static_cast<double>(peakAbove);
    state.counters["record_bytes"] = static_cast<double>(data.RecordSize());
    state.counters["peak_per_record_byte"] =
        static_cast<double>(peakAbove) / static_cast<double>(data.RecordSize());
}
BENCHMARK(BM_PeakMemoryOfCycle)->Arg(100)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Of that peak, the record as a document tree alone: its file loaded, then its text produced.
void BM_PeakMemoryOfRecordDocument(benchmark::State& state) {
    const CycleData data(state.range(0));
    const std::u16string recordPath = data.File(u"data\\pyxrecord.json");
    std::size_t treeBytes = 0;
    std::size_t peakAbove = 0;
    for (auto _ : state) {
        const std::size_t before = heldBytes.load();
        peakBytes.store(before);
        PnJson::Document record;
        record.LoadFile(recordPath.c_str());
        treeBytes = heldBytes.load() - before;
        benchmark::DoNotOptimize(record.ToText());
        peakAbove = peakBytes.load() - before;
    }
    state.counters["tree_bytes"] = static_cast<double>(treeBytes);
    state.counters["tree_and_text_peak_bytes"] = static_cast<double>(peakAbove);
}
BENCHMARK(BM_PeakMemoryOfRecordDocument)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Loads the do-nothing reporter once; true when the cycle's search will find it and its export.
bool LoadDoNothingReporter() {
    static const bool loaded = [] {
        platform::Platform& system = platform::SystemPlatform();
        system.LoadModule(std::filesystem::path(DO_NOTHING_REPORTER_PATH).u16string());
        const platform::ModuleHandle module = system.FindLoadedModule(reporterFileName);
        return module != nullptr && system.FindSymbol(module, "GetExportInterface") != nullptr;
    }();
    return loaded;
}

// The same cycle with a reporter installed that answers every call at once: what is left is
// the component's own work, the search's first look for a loaded library included.
void BM_InitializeCycleWithDoNothingReporter(benchmark::State& state) {
    const CycleData data(state.range(0));
    if (!LoadDoNothingReporter()) {
        state.SkipWithError("the do-nothing reporter did not load");
        return;
    }
    RunCycles(state, data);
}
BENCHMARK(BM_InitializeCycleWithDoNothingReporter)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumenpyx

BENCHMARK_MAIN();
