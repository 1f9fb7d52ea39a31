/*
 * A lock its holding thread may enter again, made from a recursive pthread mutex kept behind
 * Implementation. Each Enter needs its own Leave on the same thread; other threads get in only
 * after the last one.
 */
#include <pthread.h>

#include <system_error>

#include "platform/platform.h"

namespace lumenpyx::platform {

struct ReentrantLock::Implementation {
    pthread_mutex_t mutex;
};

ReentrantLock::ReentrantLock() : implementation(std::make_unique<Implementation>()) {
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = ::pthread_mutex_init(&implementation->mutex, &attributes);
    ::pthread_mutexattr_destroy(&attributes);
    // pthread functions return their error code instead of setting errno, so result itself goes
    // into the exception.
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), "ReentrantLock");
    }
}

ReentrantLock::~ReentrantLock() {
    ::pthread_mutex_destroy(&implementation->mutex);
}

void ReentrantLock::Enter() {
    ::pthread_mutex_lock(&implementation->mutex);
}

void ReentrantLock::Leave() {
    ::pthread_mutex_unlock(&implementation->mutex);
}

}  // namespace lumenpyx::platform
