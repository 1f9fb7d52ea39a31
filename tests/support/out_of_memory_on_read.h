// A platform whose file reads run out of memory: the allocation failure must leave the
// component's cycle as an exception, with every lock released on the way.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "platform/platform_wrapper.h"

namespace lumenpyx::testing {

class OutOfMemoryOnRead : public platform::PlatformWrapper {
  public:
    using PlatformWrapper::PlatformWrapper;
    platform::ReadFileStatus ReadWholeFile(const std::u16string&, std::uint64_t,
                                           std::string&) override {
        ++reads;
        throw std::bad_alloc();
    }
    int reads = 0;
};

}  // namespace lumenpyx::testing
