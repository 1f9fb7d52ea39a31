#include "platform/win32/win32_platform.h"

namespace lumenpyx::platform {

// Built on first use, so other objects' static initialisers may call it; destroyed at unload
// after everything that first used it later.
Platform& SystemPlatform() {
    static win32::Win32Platform backend;
    return backend;
}

}  // namespace lumenpyx::platform
