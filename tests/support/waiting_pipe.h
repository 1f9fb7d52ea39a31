// Something at a path that is no file and that a careless open or read waits on for ever: a FIFO
// without a writer (POSIX) or a named pipe that this process serves and never writes to
// (Windows; the path is then \\.\pipe\NAME). Removed with the object.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lumenpyx::testing {

class WaitingPipe {
  public:
    // POSIX: makes a FIFO at the path. Windows: serves the pipe of that path, which must lie
    // under \\.\pipe\. Throws std::runtime_error when the system refuses.
    explicit WaitingPipe(const std::filesystem::path& path);
    ~WaitingPipe();
    WaitingPipe(const WaitingPipe&) = delete;
    WaitingPipe& operator=(const WaitingPipe&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Frees whoever waits on the pipe (an open waiting for the other end, a read waiting for
    // data), so that a test whose code under test waits can still end.
    void ReleaseWaiters();

  private:
    std::filesystem::path path;
    struct Ends;
    std::unique_ptr<Ends> ends;
};

// Runs the call; should it not have returned within the patience, frees the pipe's waiters so
// that it can. True when it returned without that help.
bool ReturnsWithoutWaitingOn(WaitingPipe& pipe, std::chrono::milliseconds patience,
                             const std::function<void()>& call);

// Where a test may make a waiting pipe of that name: POSIX in the folder, Windows in the pipe
// namespace under a name no other process uses.
std::filesystem::path WaitingPipePath(const std::filesystem::path& folder, const std::string& name);

}  // namespace lumenpyx::testing
