#include "engine/experiment_manager.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <latch>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/thread/exceptions.hpp>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#endif

namespace {

// Set only inside the child processes below: makes the nothrow allocation of the manager fail.
std::atomic<bool> refuseNothrowAllocation{false};

}  // namespace

#if !defined(_WIN32)
namespace {

// Set only inside a child process below: makes the initialisation of a mutex fail for want of
// memory.
std::atomic<bool> refuseMutexInitialisation{false};

}  // namespace

// The manager's mutex initialises itself in its constructor, which throws when that fails; this
// replacement lets a test make it fail. Otherwise it forwards to the C library's.
extern "C" int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
    if (refuseMutexInitialisation.load()) {
        return ENOMEM;
    }
    using Initialise = int (*)(pthread_mutex_t*, const pthread_mutexattr_t*);
    static const Initialise library =
        reinterpret_cast<Initialise>(::dlsym(RTLD_NEXT, "pthread_mutex_init"));
    return library(mutex, attributes);
}
#endif

// The product allocates the manager with the nothrow form; this replacement lets a test refuse
// it. Otherwise it allocates as the library does, so that the matching delete frees it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (refuseNothrowAllocation.load()) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace lumenpyx {
namespace {

// The instance variable is process-wide and lives until exit, so every case that needs it
// untouched runs in a fresh child process of its own (a re-executed test program, on Linux
// as on Windows) and reports through its exit code.
class InstanceTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void BuildConcurrently() {
    constexpr int threadCount = 32;
    std::latch ready(threadCount);
    std::vector<ExperimentManager*> managers(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            ready.arrive_and_wait();
            managers[t] = ExperimentManager::Instance();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (ExperimentManager* manager : managers) {
        if (manager == nullptr || manager != managers.front()) {
            std::_Exit(1);
        }
    }
    if (ExperimentManager::Instance() != managers.front()) {
        std::_Exit(2);
    }
    std::_Exit(0);
}

TEST_F(InstanceTest, ThreadsCallingAtOnceShareOneManager) {
    EXPECT_EXIT(BuildConcurrently(), ::testing::ExitedWithCode(0), "");
}

void BuildAfterAllocationFailure() {
    refuseNothrowAllocation = true;
    if (ExperimentManager::Instance() != nullptr) {
        std::_Exit(1);
    }
    // The variable went back to no manager: this call builds again instead of waiting.
    if (ExperimentManager::Instance() != nullptr) {
        std::_Exit(2);
    }
    refuseNothrowAllocation = false;
    ExperimentManager* manager = ExperimentManager::Instance();
    if (manager == nullptr) {
        std::_Exit(3);
    }
    if (ExperimentManager::Instance() != manager) {
        std::_Exit(4);
    }
    std::_Exit(0);
}

TEST_F(InstanceTest, AllocationFailureAnswersNullAndALaterCallRetries) {
    EXPECT_EXIT(BuildAfterAllocationFailure(), ::testing::ExitedWithCode(0), "");
}

#if !defined(_WIN32)
void BuildAfterConstructorFailure() {
    refuseMutexInitialisation = true;
    try {
        ExperimentManager::Instance();
        std::_Exit(1);
    } catch (const boost::thread_resource_error&) {
    }
    refuseMutexInitialisation = false;
    // A variable left "being built" would make the next call wait for ever.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(2);
    }).detach();
    ExperimentManager* manager = ExperimentManager::Instance();
    if (manager == nullptr) {
        std::_Exit(3);
    }
    if (ExperimentManager::Instance() != manager) {
        std::_Exit(4);
    }
    std::_Exit(0);
}
#endif

TEST_F(InstanceTest, ConstructorFailurePassesItsErrorOnAndALaterCallBuilds) {
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows form of the manager's mutex has a constructor that cannot fail";
#else
    EXPECT_EXIT(BuildAfterConstructorFailure(), ::testing::ExitedWithCode(0), "");
#endif
}

// Registered before the manager is built, so it runs after the manager's teardown: a manager
// asked for then must be a new, empty one.
void CheckTornDown() {
    ExperimentManager* manager = ExperimentManager::Instance();
    std::_Exit(manager != nullptr && manager->layers.empty() ? 0 : 1);
}

void TearDownAtExit() {
    std::atexit(CheckTornDown);
    ExperimentManager::Instance()->layers[u"L"].ver = 1;
    std::exit(2);
}

TEST_F(InstanceTest, TeardownAtExitDestroysTheManagerAndResetsTheVariable) {
    EXPECT_EXIT(TearDownAtExit(), ::testing::ExitedWithCode(0), "");
}

TEST(Instance, AnswersTheSameManagerEveryTime) {
    ExperimentManager* manager = ExperimentManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ExperimentManager::Instance(), manager);
}

TEST(ExperimentManager, NewManagerIsEmpty) {
    ExperimentManager manager;
    EXPECT_TRUE(manager.layers.empty());
    EXPECT_EQ(manager.started.load(), 0);
    EXPECT_TRUE(manager.dataDir.empty());
    EXPECT_TRUE(manager.lock.try_lock());
    manager.lock.unlock();
}

}  // namespace
}  // namespace lumenpyx
