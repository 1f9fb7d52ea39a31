/*
 * Runs the call on the caller's thread while a guard thread waits for its end and, once the
 * patience is over, releases the pipe's waiters.
 */
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/waiting_pipe.h"

namespace lumenpyx::testing {

bool ReturnsWithoutWaitingOn(WaitingPipe& pipe, std::chrono::milliseconds patience,
                             const std::function<void()>& call) {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool freed = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a call that returned before the guard began to wait, whose
        // notification nobody heard.
        if (!returned.wait_for(lock, patience, [&done] { return done; })) {
            freed = true;
            pipe.ReleaseWaiters();
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    guard.join();
    // Read without the mutex, as the joined guard can no longer write it.
    return !freed;
}

}  // namespace lumenpyx::testing
