#include <cstdlib>

#include "support/registry_fixture.h"

namespace lumenpyx::testing {
namespace {

int RunTool(const std::string& commandLine) {
    return std::system(commandLine.c_str());
}

// The component's machine keys lie in the 32-bit view in both builds: a 64-bit test program
// imports its fixtures with the 32-bit regedit and deletes them in that view.
const bool sixtyFourBit = sizeof(void*) == 8;
const char* const regedit = sixtyFourBit ? "%SystemRoot%\\SysWOW64\\regedit.exe" : "regedit";
const char* const machineView = sixtyFourBit ? " /reg:32" : "";

}  // namespace

struct RegistryFixture::State {
    std::string removeAtEnd;
};

RegistryFixture::RegistryFixture(const std::filesystem::path& regFile,
                                 const std::string& removeAtEnd)
    : state(std::make_unique<State>()) {
    state->removeAtEnd = removeAtEnd;
    const std::string file = std::filesystem::absolute(regFile).make_preferred().string();
    // cmd does not wait for a windowed program such as regedit unless told to.
    imported = RunTool(std::string("start /wait ") + regedit + " /S \"" + file + "\"") == 0;
}

RegistryFixture::~RegistryFixture() {
    for (const char* root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        RunTool(std::string("reg delete \"") + root + "\\" + state->removeAtEnd + "\" /f" +
                machineView + " >NUL 2>&1");
    }
}

std::filesystem::path TestSourceFile(const std::string& relativePath) {
    // The source folder is a Unix path; the Windows runtime reaches it through drive Z:.
    return std::filesystem::absolute(std::filesystem::path(LUMENPYX_TESTS_SOURCE_DIR) /
                                     relativePath)
        .make_preferred();
}

}  // namespace lumenpyx::testing
