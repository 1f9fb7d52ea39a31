// The least a start without a reporter can cost, as a whole process to time beside the host's:
// both data files read whole and the record's bytes written back (the files-only floor of the
// cycle), then for each report the look-ups the reporter search cannot skip and that all fail
// here, through the same platform operations the search uses: the three loads and, with
// --registry, the read of the antivirus key's "ProgramPath" value. Nothing else of the search
// runs: no loaded-module check, no executable path cut and joined per report.
//
// With --lock the files' work takes the record's lock as the host's cycle does: the reads and
// the replacement under it, the folder's flush after its release. Processes started together
// then take turns with nothing but the files' work in each turn: the floor of such a burst.
//
//   search_limit APP_FOLDER REPORTS [--registry] [--lock]
//
// APP_FOLDER is the folder that holds data/pyxconfig.json and data/pyxrecord.json, as the
// host is given it; REPORTS the number of strategies the record holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/record_lock.h"
#include "platform/platform.h"
#include "platform/text_conversion.h"

namespace lumenpyx {
namespace {

// Reads both data files whole and writes the record's bytes back.
bool RewriteRecord(platform::Platform& system, const std::u16string& folder, bool locked) {
    const std::u16string recordPath = folder + u"/data/pyxrecord.json";
    std::string record;
    std::string configuration;
    const auto read = [&] {
        return system.ReadWholeFile(recordPath, UINT64_MAX, record) ==
                   platform::ReadFileStatus::ok &&
               system.ReadWholeFile(folder + u"/data/pyxconfig.json", UINT64_MAX, configuration) ==
                   platform::ReadFileStatus::ok;
    };
    if (!locked) {
        return read() && system.ReplaceFile(recordPath, record);
    }
    bool written = false;
    {
        const platform::FileLockAnswer recordLock =
            system.LockFile(RecordLockPath(recordPath), recordLockWaitMilliseconds);
        written = read() && system.ReplaceFileFrom(recordPath, platform::BytesInOnePiece(record),
                                                   platform::RenameDurability::leftToCaller);
    }
    if (written) {
        system.FlushFolder(recordPath);
    }
    return written;
}

int Run(const std::u16string& folder, long reports, bool readRegistry, bool locked) {
    platform::Platform& system = platform::SystemPlatform();
    if (!RewriteRecord(system, folder, locked)) {
        std::fputs("search_limit: the data files cannot be read or written\n", stderr);
        return 1;
    }
    std::u16string executable;
    system.ExecutablePath(executable);
    const std::u16string directory = executable.substr(0, executable.find_last_of(u"\\/") + 1);
    const std::u16string underInstallation = directory + u"operation\\cas\\rquill.dll";
    const std::u16string beside = directory + u"rquill.dll";
    const std::u16string relative = u"operation\\cas\\rquill.dll";
    const std::u16string antivirusKey = u"SOFTWARE\\fernwick\\Antivirus";
    const std::u16string programPath = u"ProgramPath";
    constexpr std::uint32_t programPathCapacityBytes = 516;
    long found = 0;
    for (long report = 0; report < reports; ++report) {
        found += system.LoadModule(underInstallation) != nullptr;
        found += system.LoadModule(beside) != nullptr;
        platform::RegistryValue value;
        found +=
            readRegistry && system.ReadRegistryValue(platform::RegistryRoot::localMachine,
                                                     antivirusKey, platform::registry_access::read,
                                                     programPath, programPathCapacityBytes,
                                                     value) == platform::RegistryQueryStatus::ok;
        found += system.LoadModule(relative) != nullptr;
    }
    return found == 0 ? 0 : 1;
}

}  // namespace
}  // namespace lumenpyx

int main(int argc, char** argv) {
    bool readRegistry = false;
    bool locked = false;
    bool known = argc >= 3;
    for (int option = 3; option < argc && known; ++option) {
        if (std::strcmp(argv[option], "--registry") == 0 && !readRegistry) {
            readRegistry = true;
        } else if (std::strcmp(argv[option], "--lock") == 0 && !locked) {
            locked = true;
        } else {
            known = false;
        }
    }
    if (!known) {
        std::fputs("usage: search_limit APP_FOLDER REPORTS [--registry] [--lock]\n", stderr);
        return 2;
    }
    return lumenpyx::Run(lumenpyx::platform::DecodeUtf8(argv[1]), std::atol(argv[2]), readRegistry,
                         locked);
}
