/*
 * Injects failures in front of a real or wrapped platform. An operation first passes through
 * NextCallFails, which numbers the call and compares it with the plan kept for that operation; the
 * override then answers a failure value or forwards to PlatformWrapper. Append files are wrapped
 * as well, so their writes and flushes run through the same counters. Counts, plans and the read
 * failure status share one mutex, which is released before a call is forwarded, so a slow target
 * does not block other threads' bookkeeping.
 */
#include "support/failing_platform.h"

#include <utility>

namespace lumenpyx::testing {

using namespace platform;

// An append file whose writes and flushes are counted and can fail like any operation.
class FailingPlatform::FailingAppendFile : public AppendFile {
  public:
    // Takes over the opened file but only refers to the platform, which must therefore outlive
    // every append file it hands out.
    FailingAppendFile(FailingPlatform& failingPlatform, std::unique_ptr<AppendFile> wrapped)
        : owner(failingPlatform), target(std::move(wrapped)) {}

    bool Write(std::string_view bytes) override {
        // Writes are numbered across all append files of the wrapper, not per file: with two files
        // open, the second write overall may belong to either.
        if (owner.NextCallFails(Operation::appendWrite)) {
            return false;
        }
        return target->Write(bytes);
    }

    bool Flush() override {
        // Counted apart from writes, so a test can let the bytes through and fail only the flush
        // after them.
        if (owner.NextCallFails(Operation::appendFlush)) {
            return false;
        }
        return target->Flush();
    }

  private:
    FailingPlatform& owner;
    std::unique_ptr<AppendFile> target;
};

void FailingPlatform::FailCall(Operation operation, std::size_t callNumber, FailureMode mode) {
    std::lock_guard<std::mutex> guard(mutex);
    // Replaces any earlier plan for the operation; there is one at a time. Counting does not
    // restart, so after five calls a plan for call 3 never fires with once, while with fromThenOn
    // it already fails the sixth.
    plans[static_cast<std::size_t>(operation)] = Plan{callNumber, mode};
}

void FailingPlatform::Heal(Operation operation) {
    std::lock_guard<std::mutex> guard(mutex);
    // An empty plan has call number 0, which matches no call. The count is kept, so later plans
    // still number from the wrapper's first call.
    plans[static_cast<std::size_t>(operation)] = Plan{};
}

void FailingPlatform::SetReadFailure(ReadFileStatus status) {
    std::lock_guard<std::mutex> guard(mutex);
    readFailure = status;
}

std::size_t FailingPlatform::CallCount(Operation operation) const {
    std::lock_guard<std::mutex> guard(mutex);
    return callCounts[static_cast<std::size_t>(operation)];
}

// Counting and comparing happen under one lock, so two threads never get the same number and a
// once plan fails exactly one call. Callers must not hold the mutex, which is not recursive.
bool FailingPlatform::NextCallFails(Operation operation) {
    std::lock_guard<std::mutex> guard(mutex);
    const auto index = static_cast<std::size_t>(operation);
    // Incremented before the comparison, so the first call is number 1, and failed calls count
    // too.
    const std::size_t callNumber = ++callCounts[index];
    const Plan& plan = plans[index];
    if (plan.callNumber == 0) {
        return false;
    }
    // With call number 3, once answers false, false, true, false; fromThenOn answers false, false,
    // true, true.
    return plan.mode == FailureMode::once ? callNumber == plan.callNumber
                                          : callNumber >= plan.callNumber;
}

ReadFileStatus FailingPlatform::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                              std::string& bytes) {
    if (NextCallFails(Operation::readWholeFile)) {
        // The mutex is taken anew because NextCallFails has already released it; SetReadFailure
        // may run on another thread. The caller's bytes are left as they were.
        std::lock_guard<std::mutex> guard(mutex);
        return readFailure;
    }
    return PlatformWrapper::ReadWholeFile(path, sizeLimit, bytes);
}

ReplaceFileResult FailingPlatform::ReplaceFile(const std::u16string& path, std::string_view bytes) {
    if (NextCallFails(Operation::replaceFile)) {
        // Nothing reaches the target, so a file already at the path keeps its old contents.
        return {ReplaceStep::replace, 0};
    }
    return PlatformWrapper::ReplaceFile(path, bytes);
}

std::optional<FileAttributes> FailingPlatform::QueryAttributes(const std::u16string& path) {
    if (NextCallFails(Operation::queryAttributes)) {
        return std::nullopt;
    }
    return PlatformWrapper::QueryAttributes(path);
}

std::optional<FoundFile> FailingPlatform::FindFile(const std::u16string& path) {
    if (NextCallFails(Operation::findFile)) {
        return std::nullopt;
    }
    return PlatformWrapper::FindFile(path);
}

bool FailingPlatform::CreateDirectory(const std::u16string& path) {
    // NextCallFails has to stand on the left: it counts every call, and its answer keeps a failing
    // one from creating the folder.
    return !NextCallFails(Operation::createDirectory) && PlatformWrapper::CreateDirectory(path);
}

std::unique_ptr<AppendFile> FailingPlatform::OpenAppendFile(const std::u16string& path,
                                                            bool truncate) {
    if (NextCallFails(Operation::openAppendFile)) {
        return nullptr;
    }
    std::unique_ptr<AppendFile> file = PlatformWrapper::OpenAppendFile(path, truncate);
    // A failure of the target itself is passed on as null; wrapped, it would look like an open
    // file and its first write would use a null pointer.
    if (file == nullptr) {
        return nullptr;
    }
    // The wrapper brings later writes and flushes back to this object's counters.
    return std::make_unique<FailingAppendFile>(*this, std::move(file));
}

FileLockAnswer FailingPlatform::LockFile(const std::u16string& path,
                                         std::uint32_t waitMilliseconds) {
    if (NextCallFails(Operation::lockFile)) {
        return FileLockAnswer{};
    }
    return PlatformWrapper::LockFile(path, waitMilliseconds);
}

std::size_t FailingPlatform::RemoveStaleTemporaryFiles(const std::u16string& path) {
    return NextCallFails(Operation::removeStaleTemporaryFiles)
               ? 0
               : PlatformWrapper::RemoveStaleTemporaryFiles(path);
}

std::uint32_t FailingPlatform::ExecutablePath(std::u16string& path) {
    if (NextCallFails(Operation::executablePath)) {
        // The path is left untouched; only the returned length tells of the failure.
        return 0;
    }
    return PlatformWrapper::ExecutablePath(path);
}

std::optional<std::u16string> FailingPlatform::RoamingAppDataFolder() {
    if (NextCallFails(Operation::roamingAppDataFolder)) {
        return std::nullopt;
    }
    return PlatformWrapper::RoamingAppDataFolder();
}

std::optional<RegistryKey> FailingPlatform::OpenRegistryKey(RegistryRoot root,
                                                            const std::u16string& subKey,
                                                            std::uint32_t access) {
    if (NextCallFails(Operation::openRegistryKey)) {
        return std::nullopt;
    }
    return PlatformWrapper::OpenRegistryKey(root, subKey, access);
}

std::optional<RegistryKey> FailingPlatform::CreateRegistryKey(RegistryRoot root,
                                                              const std::u16string& subKey,
                                                              std::uint32_t access) {
    if (NextCallFails(Operation::createRegistryKey)) {
        return std::nullopt;
    }
    return PlatformWrapper::CreateRegistryKey(root, subKey, access);
}

RegistryQueryStatus FailingPlatform::QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                                        std::uint32_t capacityBytes,
                                                        RegistryValue& value) {
    if (NextCallFails(Operation::queryRegistryValue)) {
        // The value is not written, so the caller must go by the status.
        return RegistryQueryStatus::failed;
    }
    return PlatformWrapper::QueryRegistryValue(key, name, capacityBytes, value);
}

void FailingPlatform::CloseRegistryKey(RegistryKey key) {
    // The answer is ignored on purpose: the key is closed even if a plan exists, so no handle
    // stays open because of a test.
    NextCallFails(Operation::closeRegistryKey);
    PlatformWrapper::CloseRegistryKey(key);
}

ModuleHandle FailingPlatform::FindLoadedModule(const std::u16string& fileName) {
    if (NextCallFails(Operation::findLoadedModule)) {
        // Gives the same answer as a module that is not loaded, which lets a test push a search on
        // to its next step.
        return nullptr;
    }
    return PlatformWrapper::FindLoadedModule(fileName);
}

ModuleHandle FailingPlatform::LoadModule(const std::u16string& path) {
    if (NextCallFails(Operation::loadModule)) {
        return nullptr;
    }
    return PlatformWrapper::LoadModule(path);
}

void* FailingPlatform::FindSymbol(ModuleHandle module, const char* name) {
    if (NextCallFails(Operation::findSymbol)) {
        return nullptr;
    }
    return PlatformWrapper::FindSymbol(module, name);
}

CalendarFields FailingPlatform::LocalTime() {
    // There is no failure value to give, so the call is counted and always forwarded.
    NextCallFails(Operation::localTime);
    return PlatformWrapper::LocalTime();
}

std::int64_t FailingPlatform::UtcSeconds() {
    NextCallFails(Operation::utcSeconds);
    return PlatformWrapper::UtcSeconds();
}

std::int64_t FailingPlatform::LocalTimeToSeconds(const BrokenDownTime& time) {
    if (NextCallFails(Operation::localTimeToSeconds)) {
        // Returned without consulting the target, whatever the time passed in.
        return -1;
    }
    return PlatformWrapper::LocalTimeToSeconds(time);
}

std::uint32_t FailingPlatform::CurrentThreadId() {
    NextCallFails(Operation::currentThreadId);
    return PlatformWrapper::CurrentThreadId();
}

std::optional<std::u16string> FailingPlatform::MultiByteToUtf16(CodePage codePage,
                                                                std::string_view bytes) {
    if (NextCallFails(Operation::multiByteToUtf16)) {
        // An empty optional differs from a converted empty text, which holds an empty string.
        return std::nullopt;
    }
    return PlatformWrapper::MultiByteToUtf16(codePage, bytes);
}

std::optional<std::string> FailingPlatform::Utf16ToUtf8(std::u16string_view text) {
    if (NextCallFails(Operation::utf16ToUtf8)) {
        return std::nullopt;
    }
    return PlatformWrapper::Utf16ToUtf8(text);
}

}  // namespace lumenpyx::testing
