// The built development reporter on the real backends: copies of rquill.dll in temporary
// folders, a host executable placed in one of them, and the reporter's environment settings.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_wrapper.h"
#include "support/scoped_environment_variable.h"

namespace lumenpyx::testing {

// The real platform, except that the host executable lives in a chosen folder and, unless
// told otherwise, no rquill.dll counts as loaded yet: every copy an earlier case loaded stays
// in the process, and the search's first step would answer it.
class ReporterOnDisk : public platform::PlatformWrapper {
  public:
    explicit ReporterOnDisk(std::u16string executablePath)
        : PlatformWrapper(platform::SystemPlatform()), executable(std::move(executablePath)) {}

    bool findLoadedModules = false;
    std::vector<std::pair<std::u16string, platform::ModuleHandle>> loads;

    std::uint32_t ExecutablePath(std::u16string& path) override {
        path = executable;
        return static_cast<std::uint32_t>(path.size());
    }
    platform::ModuleHandle FindLoadedModule(const std::u16string& fileName) override {
        return findLoadedModules ? PlatformWrapper::FindLoadedModule(fileName) : nullptr;
    }
    platform::ModuleHandle LoadModule(const std::u16string& path) override {
        platform::ModuleHandle module = PlatformWrapper::LoadModule(path);
        loads.emplace_back(path, module);
        return module;
    }

  private:
    std::u16string executable;
};

// The rquill.dll of this build, beside the tests folder in the build tree.
inline std::filesystem::path BuiltReporter() {
    std::u16string testProgram;
    platform::SystemPlatform().ExecutablePath(testProgram);
    return std::filesystem::path(testProgram).parent_path().parent_path() / "tools" / "rquill" /
           "rquill.dll";
}

inline void CopyReporterTo(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BuiltReporter(), folder / "rquill.dll");
}

}  // namespace lumenpyx::testing
