// The storage a backend reads a whole file into, made for the file's size: a string is zeroed
// first, a file buffer is not.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform {

inline char* RoomFor(std::string& bytes, std::size_t size) {
    bytes.assign(size, '\0');
    return bytes.data();
}

inline char* RoomFor(FileBuffer& bytes, std::size_t size) {
    return bytes.Resize(size);
}

}  // namespace lumenpyx::platform
