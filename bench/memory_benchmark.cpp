// The memory the refresh cycle holds at its peak, beside the size of the record it writes: for
// the whole cycle and for each of its steps (loading the record, reading and merging the
// configuration, saving the record), on a real temporary data directory and the real platform,
// with no reporter installed.
//
// Every block of the heap is counted, however it is taken: malloc, calloc, realloc and the
// aligned forms are replaced here by counting forwards to glibc's own (operator new and any
// arena reach the heap through them), each block at its usable size. Under a sanitizer, which
// replaces the allocator itself, nothing is counted and the benchmarks say so.
//
// Run with LUMENPYX_REGISTRY and XDG_CONFIG_HOME pointing into a scratch folder, so that the
// cycle's registry and settings lookups never touch the user's own.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "configuration_text.h"
#include "engine/experiment_manager.h"
#include "support/scoped_temporary_directory.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMENPYX_COUNTS_HEAP 0
#else
#define LUMENPYX_COUNTS_HEAP 1
#endif

namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

#if LUMENPYX_COUNTS_HEAP
void Taken(void* block) {
    if (block == nullptr) {
        return;
    }
    const std::size_t held =
        heldBytes.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
    }
}

void Given(void* block) {
    if (block != nullptr) {
        heldBytes.fetch_sub(malloc_usable_size(block));
    }
}
#endif

}  // namespace

#if LUMENPYX_COUNTS_HEAP
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    void* block = __libc_malloc(size);
    Taken(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    Taken(block);
    return block;
}

void* realloc(void* block, std::size_t size) noexcept {
    const std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0) {
        // Refused: the old block is still held as it was.
        return nullptr;
    }
    heldBytes.fetch_sub(before);
    Taken(moved);
    return moved;
}

void free(void* block) noexcept {
    Given(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    Taken(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}
}
#endif

namespace lumenpyx {
namespace {

// A data directory with the configuration of that many layers, each with two strategies of 50,
// and the record one cycle left: every later cycle keeps every layer and rewrites the record
// with the same content.
class CycleData {
  public:
    explicit CycleData(std::int64_t layerCount) {
        const std::filesystem::path data = folder.Path() / "data";
        std::filesystem::create_directories(data);
        std::ofstream(data / "pyxconfig.json", std::ios::binary) << ConfigurationText(layerCount);
        ExperimentManager manager;
        manager.Start(folder.Text().c_str());
    }
    const std::u16string& Directory() const { return directory; }
    std::uintmax_t RecordSize() const {
        return std::filesystem::file_size(folder.Path() / "data" / "pyxrecord.json");
    }

  private:
    testing::ScopedTemporaryDirectory folder;
    std::u16string directory = folder.Text();
};

// Bytes held at the peak of the work above those held before it.
template <class Work>
std::size_t PeakAbove(Work work) {
    const std::size_t before = heldBytes.load();
    peakBytes.store(before);
    work();
    return peakBytes.load() - before;
}

void SetCounters(benchmark::State& state, std::size_t peak, const CycleData& data) {
    if (!LUMENPYX_COUNTS_HEAP) {
        state.SkipWithError("the heap is not counted under a sanitizer");
        return;
    }
    const auto recordBytes = static_cast<double>(data.RecordSize());
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["record_bytes"] = recordBytes;
    state.counters["peak_per_record_byte"] = static_cast<double>(peak) / recordBytes;
}

// The whole cycle of Initialize.
void BM_CyclePeak(benchmark::State& state) {
    const CycleData data(state.range(0));
    std::size_t peak = 0;
    for (auto _ : state) {
        peak = PeakAbove([&data] {
            ExperimentManager manager;
            manager.Start(data.Directory().c_str());
        });
    }
    SetCounters(state, peak, data);
}
BENCHMARK(BM_CyclePeak)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One step of the cycle on a manager that has run the steps before it; the table the earlier
// steps left counts as held before the step.
enum class Step { loadRecord, updateFromConfig, saveRecord };

void BM_StepPeak(benchmark::State& state, Step step) {
    const CycleData data(state.range(0));
    std::size_t peak = 0;
    std::size_t heldBefore = 0;
    for (auto _ : state) {
        const std::size_t start = heldBytes.load();
        ExperimentManager manager;
        manager.dataDir = data.Directory();
        if (step != Step::loadRecord) {
            manager.LoadRecord();
        }
        if (step == Step::saveRecord) {
            manager.UpdateFromConfig();
        }
        heldBefore = heldBytes.load() - start;
        peak = PeakAbove([&manager, step] {
            switch (step) {
                case Step::loadRecord:
                    manager.LoadRecord();
                    break;
                case Step::updateFromConfig:
                    manager.UpdateFromConfig();
                    break;
                case Step::saveRecord:
                    manager.SaveRecord();
                    break;
            }
        });
    }
    SetCounters(state, peak, data);
    // What the steps before left: the table.
    state.counters["held_before_bytes"] = static_cast<double>(heldBefore);
}
BENCHMARK_CAPTURE(BM_StepPeak, LoadRecord, Step::loadRecord)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StepPeak, UpdateFromConfig, Step::updateFromConfig)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StepPeak, SaveRecord, Step::saveRecord)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumenpyx

BENCHMARK_MAIN();
