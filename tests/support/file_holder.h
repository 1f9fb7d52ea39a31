// A second program that holds a file open as a virus scanner or an indexer does: for reading,
// letting others read it but neither write, rename nor delete it (the program is
// tests/reliability/holder/file_holder.cpp). Windows refuses to rename over a file so held.
#pragma once

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::testing {

class FileHolder {
  public:
    // Starts the holder and returns once it holds the file open, or has ended without it. It
    // holds the file for the milliseconds given, or, for "forever", until it is killed.
    FileHolder(const std::filesystem::path& file, const std::string& milliseconds);

    bool Holds() { return !holder.HasEnded(); }
    // The holder's exit code once it let go by itself: 0, or 1 when it could not open the file.
    int Wait() { return holder.Wait(); }

  private:
    ScopedTemporaryDirectory scratch;
    ChildProcess holder;
};

}  // namespace lumenpyx::testing
