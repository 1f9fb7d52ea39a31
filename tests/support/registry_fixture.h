// Puts the keys and values of a .reg file into the registry that SystemPlatform() reads, for
// the life of the object: on POSIX by pointing $LUMENPYX_REGISTRY at a private copy of the
// file, on Windows by importing it with regedit and deleting the imported tree afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace lumenpyx::testing {

class RegistryFixture {
  public:
    // removeAtEnd: the key under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE that holds everything
    // the file adds (Windows deletes it at the end; POSIX drops the whole copy).
    RegistryFixture(const std::filesystem::path& regFile, const std::string& removeAtEnd);
    ~RegistryFixture();
    RegistryFixture(const RegistryFixture&) = delete;
    RegistryFixture& operator=(const RegistryFixture&) = delete;

    bool Imported() const { return imported; }

  private:
    struct State;
    std::unique_ptr<State> state;
    bool imported = false;
};

// The path of a file in the tests' source folder, e.g. "platform/registry_fixture.reg", in a
// form the test program's own file functions accept.
std::filesystem::path TestSourceFile(const std::string& relativePath);

}  // namespace lumenpyx::testing
