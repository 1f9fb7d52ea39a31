// The development reporter's spool file during one run: where rquill.dll appends a JSON line
// per reported record, and the lines it appended since the run began.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pyx {

class ReporterSpool {
  public:
    // Keeps the file that $RQUILL_SPOOL names, when set, and only watches what is appended to
    // it. Otherwise points RQUILL_SPOOL at a fresh temporary file, removed again at the end.
    // Must be made before the reporter is first used in the process.
    ReporterSpool();
    ~ReporterSpool();
    ReporterSpool(const ReporterSpool&) = delete;
    ReporterSpool& operator=(const ReporterSpool&) = delete;

    const std::filesystem::path& Path() const { return path; }
    bool Temporary() const { return temporary; }
    // The lines appended since the object was made, without their line ends.
    std::vector<std::string> NewLines() const;

  private:
    std::filesystem::path path;
    bool temporary = false;
    std::uint64_t startSize = 0;
};

}  // namespace pyx
