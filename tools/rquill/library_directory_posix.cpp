/*
 * Asks the dynamic loader which file contains this very function and cuts its path after the last
 * slash; a path without one gives empty text.
 */
#include <dlfcn.h>

#include "library_directory.h"

namespace rquill {

std::string LibraryDirectory() {
    Dl_info information{};
    if (dladdr(reinterpret_cast<void*>(&LibraryDirectory), &information) == 0 ||
        information.dli_fname == nullptr) {
        return {};
    }
    const std::string path(information.dli_fname);
    const std::size_t last = path.find_last_of('/');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

}  // namespace rquill
