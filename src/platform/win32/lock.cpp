/*
 * Builds the reentrant lock on a critical section, which its owning thread may enter again. Each
 * Enter needs a Leave from the same thread, and destruction needs the lock free.
 */
#include <windows.h>

#include "platform/platform.h"

namespace lumenpyx::platform {

struct ReentrantLock::Implementation {
    CRITICAL_SECTION section;
};

ReentrantLock::ReentrantLock() : implementation(std::make_unique<Implementation>()) {
    InitializeCriticalSection(&implementation->section);
}

ReentrantLock::~ReentrantLock() {
    DeleteCriticalSection(&implementation->section);
}

void ReentrantLock::Enter() {
    EnterCriticalSection(&implementation->section);
}

void ReentrantLock::Leave() {
    LeaveCriticalSection(&implementation->section);
}

}  // namespace lumenpyx::platform
