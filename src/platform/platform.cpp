#include "platform/platform.h"

#include <atomic>

namespace lumenpyx::platform {
namespace {

std::atomic<Platform*> installedPlatform{nullptr};

}  // namespace

Platform& CurrentPlatform() {
    Platform* installed = installedPlatform.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : SystemPlatform();
}

ScopedPlatform::ScopedPlatform(Platform& platform)
    : previous(installedPlatform.exchange(&platform, std::memory_order_acq_rel)) {}

ScopedPlatform::~ScopedPlatform() {
    installedPlatform.store(previous, std::memory_order_release);
}

}  // namespace lumenpyx::platform
