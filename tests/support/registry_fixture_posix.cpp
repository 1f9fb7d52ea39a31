/*
 * Swaps a process-wide environment variable for the fixture's lifetime, so overlapping fixtures
 * must be destroyed in reverse order of construction to bring the first value back.
 */
#include <cstdlib>
#include <optional>
#include <system_error>

#include "support/registry_fixture.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {

struct RegistryFixture::State {
    ScopedTemporaryDirectory directory;
    std::optional<std::string> previousRegistry;
};

RegistryFixture::RegistryFixture(const std::filesystem::path& regFile, const std::string&)
    : state(std::make_unique<State>()) {
    // Copied into a string because the setenv below may invalidate getenv's pointer. An unset
    // variable leaves the optional empty, and the destructor then unsets it.
    if (const char* previous = std::getenv("LUMENPYX_REGISTRY")) {
        state->previousRegistry = previous;
    }
    const std::filesystem::path copy = state->directory.Path() / "registry.reg";
    std::error_code error;
    // A failed copy short-circuits before setenv, leaving the variable as it was.
    imported = std::filesystem::copy_file(regFile, copy, error) &&
               ::setenv("LUMENPYX_REGISTRY", copy.c_str(), 1) == 0;
}

RegistryFixture::~RegistryFixture() {
    if (state->previousRegistry) {
        ::setenv("LUMENPYX_REGISTRY", state->previousRegistry->c_str(), 1);
    } else {
        ::unsetenv("LUMENPYX_REGISTRY");
    }
}

std::filesystem::path TestSourceFile(const std::string& relativePath) {
    return std::filesystem::path(LUMENPYX_TESTS_SOURCE_DIR) / relativePath;
}

}  // namespace lumenpyx::testing
