/*
 * Holds the one platform object, built on the first call.
 */
#include "platform/posix/posix_platform.h"

namespace lumenpyx::platform {

Platform& SystemPlatform() {
    static posix::PosixPlatform platform;
    return platform;
}

}  // namespace lumenpyx::platform
