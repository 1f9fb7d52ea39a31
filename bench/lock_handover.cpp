// How soon a waiter in another process holds the record lock after its holder lets go, for
// both builds (the Windows one under Wine):
//
//   lock_handover [ROUNDS]                       (41)
//
// The program starts itself again as the holder, which takes the lock, keeps it 30 ms, notes
// the moment it starts to let go and takes it again 30 ms later. This process waits meanwhile:
// each round it first makes sure the lock is held (a free lock is let go of and tried again),
// then waits for it and notes the moment it holds it. A handover is that moment less the
// holder's last release before it. Prints the median, the fastest and the slowest, in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/child_process.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx {
namespace {

using platform::FileLockAnswer;
using platform::FileLockStatus;

constexpr std::uint32_t waitMilliseconds = 5000;

double NowMilliseconds() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::u16string LockPath(const std::filesystem::path& folder) {
    return (folder / "pyxrecord.json.lock").u16string();
}

int Hold(const std::filesystem::path& folder, int rounds) {
    std::ofstream releases(folder / "releases.txt");
    for (int round = 0; round < rounds; ++round) {
        FileLockAnswer answer =
            platform::SystemPlatform().LockFile(LockPath(folder), waitMilliseconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const double release = NowMilliseconds();
        answer.lock.reset();
        releases << std::to_string(release) << '\n' << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return 0;
}

std::vector<double> Wait(const std::filesystem::path& folder, int rounds) {
    std::vector<double> taken;
    while (static_cast<int>(taken.size()) < rounds) {
        FileLockAnswer probe = platform::SystemPlatform().LockFile(LockPath(folder), 0);
        if (probe.status == FileLockStatus::held) {
            probe.lock.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        FileLockAnswer answer =
            platform::SystemPlatform().LockFile(LockPath(folder), waitMilliseconds);
        if (answer.status == FileLockStatus::held) {
            taken.push_back(NowMilliseconds());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        answer.lock.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return taken;
}

int Measure(const char* program, int rounds) {
    testing::ScopedTemporaryDirectory folder;
    std::vector<double> taken;
    {
        // The holder goes on a little longer than the waiter needs it.
        testing::ChildProcess holder(std::filesystem::absolute(program),
                                     {"hold", folder.Path().string(), std::to_string(rounds * 3)});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        taken = Wait(folder.Path(), rounds);
        holder.Kill();
        holder.Wait();
    }
    std::vector<double> releases;
    std::ifstream file(folder.Path() / "releases.txt");
    for (double release = 0; file >> release;) {
        releases.push_back(release);
    }
    std::vector<double> handovers;
    for (const double moment : taken) {
        const auto after = std::upper_bound(releases.begin(), releases.end(), moment);
        if (after != releases.begin()) {
            handovers.push_back(moment - *(after - 1));
        }
    }
    if (handovers.empty()) {
        std::fprintf(stderr, "lock_handover: no handover seen\n");
        return 1;
    }
    std::sort(handovers.begin(), handovers.end());
    std::printf("handovers %zu: median %.3f ms, fastest %.3f ms, slowest %.3f ms\n",
                handovers.size(), handovers[handovers.size() / 2], handovers.front(),
                handovers.back());
    return 0;
}

}  // namespace
}  // namespace lumenpyx

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "hold") {
        return lumenpyx::Hold(argv[2], std::atoi(argv[3]));
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 41;
    return lumenpyx::Measure(argv[0], rounds > 0 ? rounds : 41);
}
