// The killable child process the host tests run: when the system cannot tell how a child ended,
// the wait ends in an error the test sees, instead of never ending.
#include <gtest/gtest.h>

#include <system_error>
#include <thread>

#include "support/child_process.h"

// Only POSIX lets a child be reaped behind its parent's back (with SIGCHLD ignored the system
// reaps it and waitpid answers ECHILD); an open Windows process handle always answers.
#ifndef _WIN32
#include <signal.h>

namespace lumenpyx::testing {
namespace {

class ChildReapedBySystemTest : public ::testing::Test {
  protected:
    ChildReapedBySystemTest() : previous(::signal(SIGCHLD, SIG_IGN)) {}
    ~ChildReapedBySystemTest() override { ::signal(SIGCHLD, previous); }

  private:
    decltype(SIG_DFL) previous;
};

TEST_F(ChildReapedBySystemTest, WaitFailsAndTheChildCountsAsEnded) {
    ChildProcess child("/bin/sh", {"-c", "exit 3"});
    EXPECT_THROW(child.Wait(), std::system_error);
    EXPECT_EQ(child.Wait(), -1);
}

TEST_F(ChildReapedBySystemTest, PollingFails) {
    ChildProcess child("/bin/sh", {"-c", "exit 3"});
    EXPECT_THROW(
        while (!child.HasEnded()) { std::this_thread::yield(); }, std::system_error);
}

}  // namespace
}  // namespace lumenpyx::testing
#endif
