// A fresh directory on the real disk for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace lumenpyx::testing {

class ScopedTemporaryDirectory {
  public:
    ScopedTemporaryDirectory();
    ~ScopedTemporaryDirectory();
    ScopedTemporaryDirectory(const ScopedTemporaryDirectory&) = delete;
    ScopedTemporaryDirectory& operator=(const ScopedTemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // The directory as the component's UTF-16 text, with a final separator.
    std::u16string Text() const;

  private:
    std::filesystem::path path;
};

}  // namespace lumenpyx::testing
