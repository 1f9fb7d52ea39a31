// The engine's hot paths: the strategy query on the table a cycle published and on a table not
// yet published (under the manager's lock), beside a bare map lookup on the same table (the
// floor), and the merge of a large configuration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "configuration_text.h"
#include "engine/experiment_manager.h"
#include "platform/platform.h"
#include "support/memory_platform.h"

namespace lumenpyx {
namespace {

constexpr int queriedLayerCount = 100;

std::u16string LayerId(int index) {
    const std::string text = "layer-" + std::to_string(index);
    return std::u16string(text.begin(), text.end());
}

LayerEntry ConfiguredLayer(int index) {
    LayerEntry layer;
    layer.id = LayerId(index);
    layer.ver = 1;
    for (std::int32_t id = 1; id <= 2; ++id) {
        StrategyEntry strategy;
        strategy.id = index * 10 + id;
        strategy.name = u"strategy";
        strategy.percentage = 50;
        layer.strategies.push_back(strategy);
    }
    return layer;
}

LayerTable Configuration(int layerCount) {
    LayerTable table;
    for (int i = 0; i < layerCount; ++i) {
        LayerEntry layer = ConfiguredLayer(i);
        table.emplace(layer.id, std::move(layer));
    }
    return table;
}

// Two managers with the same table, each shared by every benchmark thread as the process-wide
// one is: one started as Initialize starts it, whose cycle publishes the table, and one whose
// table was copied in unpublished, as a query before or during the cycle finds it.
struct QueriedManagers {
    QueriedManagers() {
        memory.AddFile(u"C:\\bench\\data\\pyxconfig.json", ConfigurationText(queriedLayerCount));
        const platform::ScopedPlatform scope(memory);
        published.Start(u"C:\\bench\\");
        unpublished.layers = published.layers;
    }
    testing::MemoryPlatform memory;
    ExperimentManager published;
    ExperimentManager unpublished;
};

QueriedManagers& Managers() {
    static QueriedManagers managers;
    return managers;
}

std::vector<std::u16string> QueriedIds() {
    std::vector<std::u16string> ids;
    for (int i = 0; i < queriedLayerCount; i += 7) {
        ids.push_back(LayerId(i));
    }
    return ids;
}

void QueryInTurn(benchmark::State& state, ExperimentManager& manager) {
    if (manager.layers.size() != queriedLayerCount) {
        state.SkipWithError("the cycle did not read the configuration");
        return;
    }
    const std::vector<std::u16string> ids = QueriedIds();
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.QueryStrategy(ids[next % ids.size()].c_str()));
        ++next;
    }
}

// After Initialize: the published table, read without the lock.
void BM_QueryStrategy(benchmark::State& state) {
    QueryInTurn(state, Managers().published);
}
BENCHMARK(BM_QueryStrategy)->Threads(1)->Threads(8)->UseRealTime();

// Before the table is published: the lock, the lookup and the hit scan, as every query was
// answered before queries read the published table.
void BM_QueryStrategyUnpublished(benchmark::State& state) {
    QueryInTurn(state, Managers().unpublished);
}
BENCHMARK(BM_QueryStrategyUnpublished)->Threads(1)->Threads(8)->UseRealTime();

// The floor: the same lookup on the same table without the lock or the hit scan.
void BM_MapFind(benchmark::State& state) {
    const LayerTable& layers = Managers().published.layers;
    const std::vector<std::u16string> ids = QueriedIds();
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(layers.find(std::u16string_view(ids[next % ids.size()])));
        ++next;
    }
}
BENCHMARK(BM_MapFind)->Threads(1)->Threads(8)->UseRealTime();

// Every configured layer is new: each is inserted and drawn.
void BM_MergeConfigurationAllDrawn(benchmark::State& state) {
    const LayerTable configuration = Configuration(static_cast<int>(state.range(0)));
    ExperimentManager manager;
    for (auto _ : state) {
        state.PauseTiming();
        manager.layers.clear();
        state.ResumeTiming();
        manager.MergeConfiguration(configuration);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeConfigurationAllDrawn)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every configured layer is in the table with its version: each is kept.
void BM_MergeConfigurationAllKept(benchmark::State& state) {
    const LayerTable configuration = Configuration(static_cast<int>(state.range(0)));
    ExperimentManager manager;
    manager.MergeConfiguration(configuration);
    for (auto _ : state) {
        manager.MergeConfiguration(configuration);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeConfigurationAllKept)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumenpyx

BENCHMARK_MAIN();
