// Initialize's cycle and the parts of the reporter search, timed in process, for the Windows
// build under Wine, where Google Benchmark is not built:
//
//   initialize_timing [LAYERS [RUNS]]
//
// The cycle is a fresh ExperimentManager::Start on a temporary data directory whose record
// already holds every configured layer, as in cycle_benchmark.cpp. Whether a reporter is found
// depends on the folder the program runs from: put rquill.dll beside it to time the cycle with
// the development reporter.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/experiment_manager.h"
#include "engine/layer_report.h"
#include "platform/platform.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using Clock = std::chrono::steady_clock;

std::string Configuration(int layerCount) {
    std::ostringstream text;
    text << "[\n";
    for (int index = 0; index < layerCount; ++index) {
        text << (index == 0 ? "" : ",\n") << "{\"id\":\"layer-" << index
             << "\",\"ver\":1,\"consistent\":1,\"strategies\":[{\"id\":" << 2 * index
             << ",\"name\":\"control\",\"percentage\":50},{\"id\":" << 2 * index + 1
             << ",\"name\":\"variant\",\"percentage\":50}]}";
    }
    text << "\n]";
    return text.str();
}

void RunCycle(const std::u16string& folder) {
    ExperimentManager manager;
    manager.Start(folder.c_str());
}

template <typename Body>
void TimePerCall(const char* what, int count, Body&& body) {
    const Clock::time_point start = Clock::now();
    for (int call = 0; call < count; ++call) {
        body();
    }
    const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    std::printf("%s: %.1f us\n", what, elapsed.count() / count);
}

void TimeSearchParts() {
    platform::Platform& system = platform::SystemPlatform();
    LayerEntry layer;
    layer.id = u"layer-0";
    layer.ver = 1;
    TimePerCall("one report (the whole search)", 50, [&] { ReportStrategy(layer, 1, 1, 7); });
    TimePerCall("FindLoadedModule rquill.dll", 50, [&] { system.FindLoadedModule(u"rquill.dll"); });
    std::u16string executable;
    TimePerCall("ExecutablePath", 200, [&] { system.ExecutablePath(executable); });
    const std::u16string folder = executable.substr(0, executable.find_last_of(u"\\/") + 1);
    TimePerCall("LoadModule of an absolute path, nothing there", 50,
                [&] { system.LoadModule(folder + u"operation\\cas\\rquill.dll"); });
    TimePerCall("LoadModule of a relative path, nothing there", 50,
                [&] { system.LoadModule(u"operation\\cas\\rquill.dll"); });
    TimePerCall("OpenRegistryKey of the missing antivirus key", 50, [&] {
        platform::ScopedRegistryKey key;
        key.Hold(system.OpenRegistryKey(platform::RegistryRoot::localMachine,
                                        u"SOFTWARE\\fernwick\\Antivirus",
                                        platform::registry_access::read));
    });
}

}  // namespace
}  // namespace lumenpyx

int main(int argc, char** argv) {
    const int layers = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const lumenpyx::testing::ScopedTemporaryDirectory root;
    std::filesystem::create_directories(root.Path() / "data");
    std::ofstream(root.Path() / "data" / "pyxconfig.json", std::ios::binary)
        << lumenpyx::Configuration(layers);
    // The first cycle writes the record that the timed ones keep.
    lumenpyx::RunCycle(root.Text());
    for (int run = 0; run < runs; ++run) {
        const lumenpyx::Clock::time_point start = lumenpyx::Clock::now();
        lumenpyx::RunCycle(root.Text());
        const std::chrono::duration<double> elapsed = lumenpyx::Clock::now() - start;
        std::printf("Initialize's cycle, %d layers: %.3f s\n", layers, elapsed.count());
    }
    lumenpyx::TimeSearchParts();
    return 0;
}
