#include "platform/posix/native_path.h"

#include <algorithm>

#include "platform/text_conversion.h"

namespace lumenpyx::platform::posix {

std::string NativePath(const std::u16string& path) {
    // An ASCII path, the common case, in one pass: a unit to a byte, "\" to "/".
    if (std::all_of(path.begin(), path.end(), [](char16_t unit) { return unit < 0x80; })) {
        std::string native(path.size(), '\0');
        std::transform(path.begin(), path.end(), native.begin(),
                       [](char16_t unit) { return unit == u'\\' ? '/' : static_cast<char>(unit); });
        return native;
    }
    std::string native = EncodeUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

}  // namespace lumenpyx::platform::posix
