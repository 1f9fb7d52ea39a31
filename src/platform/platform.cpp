/*
 * Holds the one platform pointer the process goes through, and builds combined operations from
 * simpler Platform calls. CurrentPlatform falls back to SystemPlatform while nothing is installed;
 * ScopedPlatform installs another for its lifetime.
 */
#include "platform/platform.h"

#include <atomic>
#include <cstring>

namespace lumenpyx::platform {
namespace {

std::atomic<Platform*> installedPlatform{nullptr};

}  // namespace

Platform& CurrentPlatform() {
    // Acquire pairs with the release in ScopedPlatform, so a thread that sees the pointer also
    // sees the object's earlier setup.
    Platform* installed = installedPlatform.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : SystemPlatform();
}

std::optional<RegistryQueryStatus> Platform::ReadRegistryValue(
    RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
    const std::u16string& name, std::uint32_t capacityBytes, RegistryValue& value) {
    value = RegistryValue{};
    const std::optional<RegistryKey> key = OpenRegistryKey(root, subKey, access);
    // An empty answer means the key did not open; a status means it did and the value was queried.
    if (!key) {
        return std::nullopt;
    }
    const RegistryQueryStatus status = QueryRegistryValue(*key, name, capacityBytes, value);
    CloseRegistryKey(*key);
    return status;
}

ReadFileStatus Platform::ReadWholeFileInto(const std::u16string& path, std::uint64_t sizeLimit,
                                           FileBuffer& buffer) {
    std::string bytes;
    const ReadFileStatus status = ReadWholeFile(path, sizeLimit, bytes);
    if (status == ReadFileStatus::ok) {
        // The buffer is resized only after a successful read, so a failure leaves it as it was.
        std::memcpy(buffer.Resize(bytes.size()), bytes.data(), bytes.size());
    }
    return status;
}

ReplaceFileResult Platform::ReplaceFileFrom(const std::u16string& path, const ByteSource& bytes,
                                            RenameDurability /*durability*/) {
    // ReplaceFile makes its rename durable itself, which every durability allows.
    CollectedBytes collected;
    // The source is collected in full first, so one that stops early never reaches ReplaceFile.
    if (!bytes.WriteTo(collected)) {
        // The source stopped by itself: the system told no error.
        return {ReplaceStep::write, 0};
    }
    return ReplaceFile(path, collected.bytes);
}

ScopedPlatform::ScopedPlatform(Platform& platform)
    : previous(installedPlatform.exchange(&platform, std::memory_order_acq_rel)) {}

ScopedPlatform::~ScopedPlatform() {
    // Nested scopes must end in reverse order, because each puts back the pointer it found.
    installedPlatform.store(previous, std::memory_order_release);
}

}  // namespace lumenpyx::platform
