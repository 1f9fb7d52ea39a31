#include "support/wine.h"

#include "platform/platform.h"

namespace lumenpyx::testing {

bool RunsUnderWine() {
    platform::Platform& system = platform::SystemPlatform();
    // Wine's ntdll exports its version; Windows' has no such symbol.
    const platform::ModuleHandle ntdll = system.FindLoadedModule(u"ntdll.dll");
    return ntdll != nullptr && system.FindSymbol(ntdll, "wine_get_version") != nullptr;
}

}  // namespace lumenpyx::testing
