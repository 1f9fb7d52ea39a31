// pyx itself never writes through the component's code unless a command means to: from before
// any other static initialiser of the process, the component's code in pyx runs on a dry-run
// platform. Without it the diagnostics log's switch, read at load, would create its registry key
// (on the POSIX build the registry file) at every start of pyx. pyx force and pyx reset pass their
// record write to the system's platform explicitly, and pyx run loads the component through it;
// the loaded component is a library of its own, on its own platform.
#include "dry_run.h"
#include "platform/platform.h"

namespace {

struct ProcessDryRun {
    lumenpyx::authoring::DryRunPlatform platform{lumenpyx::platform::SystemPlatform()};
    lumenpyx::platform::ScopedPlatform scope{platform};
};

// 101 is the first priority open to programs: before every initialiser of default priority,
// among them the log switch's.
__attribute__((init_priority(101))) ProcessDryRun processDryRun;

}  // namespace
