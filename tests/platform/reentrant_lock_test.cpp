/*
 * Checks that a ReentrantLock entered twice by one thread stays closed to others until it is left
 * twice, and that it keeps increments from several threads whole.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace lumenpyx::platform {
namespace {

TEST(ReentrantLockTest, OwnerEntersAgainAndOthersWaitUntilItLeavesFully) {
    ReentrantLock lock;
    lock.Enter();
    lock.Enter();
    // Atomic, because this thread checks it while the other may still be running.
    std::atomic<bool> otherEntered{false};
    std::thread other([&] {
        lock.Enter();
        otherEntered = true;
        lock.Leave();
    });
    lock.Leave();
    // Still held once: the other thread cannot have entered yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherEntered);
    // Must come before the join: the other thread waits in Enter until this second Leave, so
    // joining first would never return.
    lock.Leave();
    other.join();
    EXPECT_TRUE(otherEntered);
}

TEST(ReentrantLockTest, KeepsCountersWholeAcrossThreads) {
    ReentrantLock lock;
    // A plain long, so only the lock keeps two threads from losing an increment.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int step = 0; step < 10000; ++step) {
                lock.Enter();
                lock.Enter();
                ++counter;
                lock.Leave();
                lock.Leave();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads times 10000 steps; the joins above let it be read without the lock.
    EXPECT_EQ(counter, 40000);
}

}  // namespace
}  // namespace lumenpyx::platform
