/*
 * Makes a directory under the system's temporary folder, its name built from a random number and a
 * process-wide counter, and removes it with its contents on destruction.
 */
#include "support/scoped_temporary_directory.h"

#include <atomic>
#include <chrono>
#include <random>
#include <system_error>

namespace lumenpyx::testing {
namespace {

std::atomic<unsigned> directoryCounter{0};

}  // namespace

ScopedTemporaryDirectory::ScopedTemporaryDirectory() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937_64 generator(static_cast<unsigned long long>(ticks) ^ std::random_device{}());
    for (;;) {
        path = std::filesystem::temp_directory_path() /
               ("lumenpyx-test-" + std::to_string(generator() % 1000000000ULL) + "-" +
                std::to_string(directoryCounter++));
        std::error_code error;
        // The call answers false for a name already taken, so the loop draws another and the
        // object never adopts a directory it did not make.
        if (std::filesystem::create_directory(path, error)) {
            return;
        }
    }
}

ScopedTemporaryDirectory::~ScopedTemporaryDirectory() {
    std::error_code error;
    // The error_code form reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(path, error);
}

std::u16string ScopedTemporaryDirectory::Text() const {
    // Appending an empty component adds the final separator.
    std::u16string text = (path / "").u16string();
    return text;
}

}  // namespace lumenpyx::testing
