// A FIFO in place of any file the component reads or appends to: the host still ends at once,
// and the component takes the way it takes for a file it cannot read. Each run is a child host
// with a deadline, so that a component that waits fails the case instead of hanging the suite.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "end_to_end/support/expected_files.h"
#include "report/reporter_on_disk.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/host_installation.h"
#include "support/waiting_pipe.h"

namespace lumenpyx::testing {
namespace {

#if defined(_WIN32)
// Windows has no FIFO in its file system. A data directory under \\.\pipe\ names nothing that
// GetFileAttributesW finds (Wine answers no attributes for a pipe), so the cycle never opens
// one, and the settings and log folders come from the shell and the executable; the backend's
// own test refuses named pipes and devices directly.
TEST(NotAFile, FifoInPlaceOfAnyFileIsTakenForAnUnreadableFile) {
    GTEST_SKIP() << "no FIFO in the Windows file system";
}
#else
// Far beyond a run's few milliseconds, and still short of a hung suite.
constexpr auto deadline = std::chrono::seconds(30);

// One layer, version 1, with strategy 1 in the record; version 2 with strategy 2 in the
// configuration. The host answers 2 when the configuration was read, 1 when only the record was.
const std::string record = RecordBytes({{"L", 1, 1, {{1, "", 1, 100}}}});
const std::string configuration = RecordBytes({{"L", 2, 1, {{2, "", 0, 100}}}});

struct Place {
    const char* name;
    // Where the FIFO goes, under the installation and the folders of the run.
    std::function<std::filesystem::path(const HostInstallation&, const std::filesystem::path&)>
        fifo;
    std::string registry;  // the .reg file's sections, after its header
    const char* answer;    // what the host prints: the fallback of an unreadable file
};

std::string RegistryFile(const std::string& sections) {
    return "Windows Registry Editor Version 5.00\r\n\r\n" + sections;
}

TEST(NotAFile, FifoInPlaceOfAnyFileIsTakenForAnUnreadableFile) {
    const std::string logSwitchOn =
        "[HKEY_LOCAL_MACHINE\\Software\\Fernwick\\antivirus\\sysopt]\r\n"
        "\"needWriteLog\"=dword:00000001\r\n";
    const Place places[] = {
        {"record",
         [](const HostInstallation& host, const std::filesystem::path&) {
             return host.DataFilePath("pyxrecord.json");
         },
         logSwitchOn, "L 2\n"},
        {"configuration",
         [](const HostInstallation& host, const std::filesystem::path&) {
             return host.DataFilePath("pyxconfig.json");
         },
         logSwitchOn, "L 1\n"},
        // The newer candidate is chosen by its time, then cannot be read: the record stays.
        {"override candidate",
         [](const HostInstallation&, const std::filesystem::path& work) {
             return work / "override" / "pyxconfigTid.json";
         },
         "[HKEY_CURRENT_USER\\Software\\vorpa\\apps]\r\n\"configPath\"=\"@OVERRIDE@\"\r\n",
         "L 1\n"},
        // An unreadable settings file gives no override: the default configuration is read.
        {"settings file",
         [](const HostInstallation&, const std::filesystem::path& work) {
             return work / "config" / "vorpa" / "data" / "wallpaper" / "interactive.ini";
         },
         "", "L 2\n"},
        {"registry file",
         [](const HostInstallation&, const std::filesystem::path& work) {
             return work / "registry.reg";
         },
         "", "L 2\n"},
        {"log file",
         [](const HostInstallation& host, const std::filesystem::path&) {
             return host.HostFolder() / "log" / "lumenpyx.log";
         },
         logSwitchOn, "L 2\n"},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const HostInstallation host(BuiltFile(LUMENPYX_E2E_EXAMPLE_HOST));
        ScopedTemporaryDirectory work;
        std::filesystem::create_directories(host.HostFolder() / "log");
        std::filesystem::create_directories(work.Path() / "override");
        std::filesystem::create_directories(work.Path() / "config" / "vorpa" / "data" /
                                            "wallpaper");
        const std::filesystem::path fifoPath = place.fifo(host, work.Path());
        if (fifoPath != host.DataFilePath("pyxrecord.json")) {
            host.WriteDataFile("pyxrecord.json", record);
        }
        if (fifoPath != host.DataFilePath("pyxconfig.json")) {
            host.WriteDataFile("pyxconfig.json", configuration);
            // Older than every candidate, so that a candidate's time wins the choice.
            std::filesystem::last_write_time(
                host.DataFilePath("pyxconfig.json"),
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        std::string registry = place.registry;
        if (const std::size_t at = registry.find("@OVERRIDE@"); at != std::string::npos) {
            registry.replace(at, 10, (work.Path() / "override").string());
        }
        const std::filesystem::path registryPath = work.Path() / "registry.reg";
        const WaitingPipe fifo(fifoPath);
        if (fifoPath != registryPath) {
            WriteBytes(registryPath, RegistryFile(registry));
        }
        const ScopedEnvironmentVariable registryVariable("LUMENPYX_REGISTRY",
                                                         registryPath.string());
        const ScopedEnvironmentVariable settingsFolder("XDG_CONFIG_HOME",
                                                       (work.Path() / "config").string());

        const StandardFiles output{work.Path() / "output.txt", work.Path() / "errors.txt", {}};
        ChildProcess child(host.HostProgram(), {(host.DataDirectory() / "").string(), "L"}, output);
        const auto giveUp = std::chrono::steady_clock::now() + deadline;
        while (!child.HasEnded() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const bool ended = child.HasEnded();
        EXPECT_TRUE(ended) << "the host waited on the FIFO";
        if (!ended) {
            child.Kill();
            continue;
        }
        EXPECT_EQ(child.Wait(), 0);
        EXPECT_EQ(ReadBytes(output.output).value_or(""), place.answer);
    }
}
#endif

}  // namespace
}  // namespace lumenpyx::testing
