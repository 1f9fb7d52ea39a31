/*
 * Works out the executable's path from the /proc link and the configuration folder from the
 * environment. The link is read once into a function-local static; its UTF-16 form is decoded once
 * from that and cut to the caller's buffer on each call. The folder is worked out afresh each
 * time.
 */
#include "platform/posix/posix_platform.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/executable_path.h"
#include "platform/text_conversion.h"

namespace lumenpyx::platform::posix {
namespace {

std::string WithoutFinalSeparators(std::string path) {
    // Stops at one character, so the root "/" stays as it is.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> ReadExecutableLink() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::nullopt;
        }
        // readlink cuts a long path silently and adds no terminator, so a full buffer may hold
        // only part of it: a length of 256 in 256 bytes tries again with 512, while 255 is taken
        // as whole.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// The executable does not change while the process runs, so the link is read once.
const std::optional<std::string>& NativeExecutablePath() {
    static const std::optional<std::string> path = ReadExecutableLink();
    return path;
}

std::uint32_t PosixPlatform::ExecutablePath(std::u16string& path) {
    // Decoded once as well; empty when unreadable.
    static const std::u16string text = [] {
        const std::optional<std::string>& native = NativeExecutablePath();
        return native ? DecodeUtf8(*native) : std::u16string();
    }();
    return CutToPathBuffer(text, path);
}

std::optional<std::u16string> PosixPlatform::RoamingAppDataFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative value counts as unset and falls through to HOME.
    if (configHome != nullptr && configHome[0] == '/') {
        return DecodeUtf8(WithoutFinalSeparators(configHome));
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return std::nullopt;
    }
    return DecodeUtf8(WithoutFinalSeparators(home) + "/.config");
}

}  // namespace lumenpyx::platform::posix
