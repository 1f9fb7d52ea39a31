#include "platform/posix/native_path.h"

#include "platform/text_conversion.h"

namespace lumenpyx::platform::posix {

std::string NativePath(const std::u16string& path) {
    std::string native = EncodeUtf8(path);
    for (char& byte : native) {
        if (byte == '\\') {
            byte = '/';
        }
    }
    return native;
}

}  // namespace lumenpyx::platform::posix
