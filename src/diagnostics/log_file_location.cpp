#include "diagnostics/log_file_location.h"

namespace lumenpyx {
namespace {

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

// The directory part of the path with a final "\", as the shell's path functions make it.
std::u16string ShellDirectoryOf(std::u16string_view executablePath) {
    const std::size_t last = executablePath.find_last_of(u"\\/");
    if (last == std::u16string_view::npos) {
        return {};
    }
    std::size_t kept = last;
    const bool leadingRoot = last == 0;
    const bool driveRoot = last == 2 && executablePath[1] == u':';
    if (leadingRoot || driveRoot) {
        kept = last + 1;
    }
    std::u16string directory(executablePath.substr(0, kept));
    if (!directory.empty() && !IsSeparator(directory.back())) {
        directory += u'\\';
    }
    return directory;
}

}  // namespace

std::u16string LogFilePath(std::u16string_view executablePath) {
    return ShellDirectoryOf(executablePath) + u"log\\lumenpyx.log";
}

}  // namespace lumenpyx
