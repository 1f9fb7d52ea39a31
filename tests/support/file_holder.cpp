/*
 * Starts the holder program and polls for the ready file that it is told to create in the scratch
 * folder.
 */
#include "support/file_holder.h"

#include <chrono>
#include <thread>

namespace lumenpyx::testing {

FileHolder::FileHolder(const std::filesystem::path& file, const std::string& milliseconds)
    : holder(LUMENPYX_TEST_FILE_HOLDER,
             {file.string(), (scratch.Path() / "ready").string(), milliseconds}) {
    // Checking HasEnded as well keeps a holder that fails early from leaving this loop waiting
    // forever.
    while (!std::filesystem::exists(scratch.Path() / "ready") && !holder.HasEnded()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace lumenpyx::testing
