#include "platform/posix/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/native_path.h"
#include "platform/read_storage.h"
#include "platform/temporary_file_name.h"

namespace lumenpyx::platform::posix {
namespace {

std::atomic<std::uint32_t> temporaryFileCounter{0};

// Closes a descriptor when the scope ends.
class ScopedDescriptor {
  public:
    explicit ScopedDescriptor(int openedDescriptor) : descriptor(openedDescriptor) {}
    ~ScopedDescriptor() { Close(); }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

    int Get() const { return descriptor; }
    bool Valid() const { return descriptor >= 0; }
    // Hands the descriptor to the caller, who closes it.
    int Release() { return std::exchange(descriptor, -1); }
    // False when closing reported an error (for a written file: data may be lost).
    bool Close() {
        if (descriptor < 0) {
            return true;
        }
        const bool closed = ::close(descriptor) == 0;
        descriptor = -1;
        return closed;
    }

  private:
    int descriptor;
};

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::int64_t MillisecondsOf(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// The bytes of a file of /proc, whose size the system does not tell; empty when unreadable.
std::optional<std::string> ReadProcessFile(const std::string& nativePath) {
    ScopedDescriptor file(::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// When the process started: its start in clock ticks since boot (the 22nd field of
// /proc/PID/stat, counted after the name in parentheses, which may hold spaces) added to the
// moment of boot. Empty when the system does not tell.
std::optional<std::int64_t> ProcessStartMilliseconds(std::uint32_t processId) {
    const std::optional<std::string> status =
        ReadProcessFile("/proc/" + std::to_string(processId) + "/stat");
    const std::size_t nameEnd = status ? status->rfind(')') : std::string::npos;
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    // The space after the name opens the 3rd field; the 19th space after it opens the 22nd.
    std::size_t field = nameEnd + 1;
    for (int skipped = 0; skipped < 19 && field != std::string::npos; ++skipped) {
        field = status->find(' ', field + 1);
    }
    if (field == std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(status->c_str() + field + 1, &end, 10);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    timespec sinceBoot{};
    if (end == status->c_str() + field + 1 || ticksPerSecond <= 0 ||
        ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
        return std::nullopt;
    }
    const std::int64_t bootMilliseconds = MillisecondsOf(now) - MillisecondsOf(sinceBoot);
    return bootMilliseconds + static_cast<std::int64_t>(
                                  ticks * 1000 / static_cast<unsigned long long>(ticksPerSecond));
}

// Ended only when no process of that id runs; one of another user still counts as running.
ProcessLife LifeOfProcess(std::uint32_t processId) {
    ProcessLife life;
    if (processId == 0 || processId > static_cast<std::uint32_t>(INT_MAX)) {
        return life;
    }
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) {
        life.ended = true;
        return life;
    }
    life.startMilliseconds = ProcessStartMilliseconds(processId);
    return life;
}

std::string FileNameOf(const std::string& nativePath) {
    const std::size_t separator = nativePath.rfind('/');
    return separator == std::string::npos ? nativePath : nativePath.substr(separator + 1);
}

std::string FolderOf(const std::string& nativePath) {
    const std::size_t separator = nativePath.rfind('/');
    if (separator == std::string::npos) {
        return ".";
    }
    return separator == 0 ? "/" : nativePath.substr(0, separator);
}

// Opens without waiting: a FIFO would block open() until its other end appears, and a device is
// no file to read or log into. Anything but a regular file is refused and closed at once; the
// descriptor then blocks as usual again.
int OpenRegularFile(const std::string& nativePath, int flags, mode_t mode = 0) {
    ScopedDescriptor opened(::open(nativePath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    if (!opened.Valid()) {
        return -1;
    }
    struct stat status {};
    const int statusFlags = ::fcntl(opened.Get(), F_GETFL);
    if (::fstat(opened.Get(), &status) != 0 || !S_ISREG(status.st_mode) || statusFlags < 0 ||
        ::fcntl(opened.Get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return opened.Release();
}

bool SyncFolder(const std::string& folder) {
    ScopedDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.Valid() && ::fsync(directory.Get()) == 0;
}

// A file nobody may write is read-only, as Windows sees it. Windows neither writes into one
// nor renames over it, administrators included, so root is refused here too.
bool IsReadOnlyFile(const std::string& nativePath) {
    struct stat status {};
    return ::stat(nativePath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Writes each piece straight into the file, and keeps the error of the write that failed.
class DescriptorSink final : public ByteSink {
  public:
    explicit DescriptorSink(int openedDescriptor) : descriptor(openedDescriptor) {}

    bool Take(std::string_view piece) override {
        if (WriteAll(descriptor, piece)) {
            return true;
        }
        error = errno;
        return false;
    }

    int error = 0;

  private:
    int descriptor;
};

// A temporary file's name, removed when the scope ends unless it was renamed, so that neither
// a failed step nor an exception from the bytes' source leaves it behind.
class TemporaryName {
  public:
    explicit TemporaryName(std::string createdPath) : path(std::move(createdPath)) {}
    ~TemporaryName() {
        if (!renamed) {
            ::unlink(path.c_str());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const std::string& Path() const { return path; }
    void Renamed() { renamed = true; }

  private:
    std::string path;
    bool renamed = false;
};

// The files that renames left to their caller replaced, each held open until the caller's
// FlushFolder of its folder. The system tears a replaced file down (its cached pages, its
// blocks) when its last descriptor closes; without a holder that falls inside the rename, while
// the caller may hold a lock that others wait for.
class ReplacedFiles {
  public:
    ~ReplacedFiles() {
        for (const HeldFile& file : held) {
            ::close(file.descriptor);
        }
    }

    // The rename is done by now, so nothing may fail it: without room to note the file, it is
    // let go of at once, and its teardown costs what it always did.
    void Hold(const std::string& folder, int descriptor) {
        const std::lock_guard<std::mutex> guard(mutex);
        try {
            held.push_back({folder, descriptor});
        } catch (const std::bad_alloc&) {
            ::close(descriptor);
        }
    }

    void Release(const std::string& folder) {
        std::vector<int> released;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            for (auto file = held.begin(); file != held.end();) {
                if (file->folder == folder) {
                    released.push_back(file->descriptor);
                    file = held.erase(file);
                } else {
                    ++file;
                }
            }
        }
        for (const int descriptor : released) {
            ::close(descriptor);
        }
    }

  private:
    struct HeldFile {
        std::string folder;
        int descriptor;
    };
    std::mutex mutex;
    std::vector<HeldFile> held;
};

ReplacedFiles& HeldReplacedFiles() {
    static ReplacedFiles files;
    return files;
}

// Reads a whole regular file into fresh storage, which replaces the caller's only when every
// byte was read.
template <class Storage>
ReadFileStatus ReadWholeRegularFile(const std::string& nativePath, std::uint64_t sizeLimit,
                                    Storage& bytes) {
    ScopedDescriptor file(OpenRegularFile(nativePath, O_RDONLY));
    if (!file.Valid()) {
        return ReadFileStatus::cannotOpen;
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return ReadFileStatus::cannotOpen;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > sizeLimit) {
        return ReadFileStatus::tooLarge;
    }
    Storage content;
    char* const start = RoomFor(content, static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(file.Get(), start + filled, size - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return ReadFileStatus::readFailed;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes = std::move(content);
    return ReadFileStatus::ok;
}

class PosixAppendFile : public AppendFile {
  public:
    explicit PosixAppendFile(int openedDescriptor) : descriptor(openedDescriptor) {}

    bool Write(std::string_view bytes) override { return WriteAll(descriptor.Get(), bytes); }
    // Every Write goes straight to the system, so nothing is held back here.
    bool Flush() override { return true; }

  private:
    ScopedDescriptor descriptor;
};

}  // namespace

ReadFileStatus PosixPlatform::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                            std::string& bytes) {
    return ReadWholeNativeFile(NativePath(path), sizeLimit, bytes);
}

ReadFileStatus PosixPlatform::ReadWholeFileInto(const std::u16string& path, std::uint64_t sizeLimit,
                                                FileBuffer& buffer) {
    return ReadWholeRegularFile(NativePath(path), sizeLimit, buffer);
}

ReadFileStatus ReadWholeNativeFile(const std::string& nativePath, std::uint64_t sizeLimit,
                                   std::string& bytes) {
    return ReadWholeRegularFile(nativePath, sizeLimit, bytes);
}

ReplaceFileResult ReplaceNativeFile(const std::string& nativePath, std::string_view bytes) {
    return ReplaceNativeFileFrom(nativePath, BytesInOnePiece(bytes), RenameDurability::flushFolder);
}

ReplaceFileResult ReplaceNativeFileFrom(const std::string& nativePath, const ByteSource& bytes,
                                        RenameDurability durability) {
    if (IsReadOnlyFile(nativePath)) {
        return {ReplaceStep::replace, EACCES};
    }
    const std::string folder = FolderOf(nativePath);
    const std::string fileName = FileNameOf(nativePath);
    std::string temporaryPath;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporaryPath = folder + "/" +
                        TemporaryFileName(fileName, static_cast<std::uint32_t>(::getpid()),
                                          temporaryFileCounter++);
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        return {ReplaceStep::temporaryFile, static_cast<std::uint32_t>(errno)};
    }
    // Declared first, so that the descriptor is closed before the name is removed.
    TemporaryName temporaryName(std::move(temporaryPath));
    ScopedDescriptor temporary(descriptor);
    DescriptorSink written(temporary.Get());
    ReplaceFileResult result;
    if (!bytes.WriteTo(written)) {
        result = {ReplaceStep::write, static_cast<std::uint32_t>(written.error)};
    } else if (::fsync(temporary.Get()) != 0) {
        result = {ReplaceStep::flush, static_cast<std::uint32_t>(errno)};
    }
    if (!temporary.Close() && result) {
        result = {ReplaceStep::flush, static_cast<std::uint32_t>(errno)};
    }
    // Held only where it is a regular file, opened never through a link: a rename over it then
    // leaves its teardown to the caller's FlushFolder.
    ScopedDescriptor replaced(result && durability == RenameDurability::leftToCaller
                                  ? OpenRegularFile(nativePath, O_RDONLY | O_NOFOLLOW)
                                  : -1);
    if (result && ::rename(temporaryName.Path().c_str(), nativePath.c_str()) != 0) {
        result = {ReplaceStep::replace, static_cast<std::uint32_t>(errno)};
    }
    if (!result) {
        return result;
    }
    temporaryName.Renamed();
    if (replaced.Valid()) {
        HeldReplacedFiles().Hold(folder, replaced.Release());
    }
    // The rename is only durable once the folder itself is on disk; a failure here does not
    // undo the replacement, which is already whole either way.
    if (durability == RenameDurability::flushFolder) {
        SyncFolder(folder);
    }
    return result;
}

ReplaceFileResult PosixPlatform::ReplaceFile(const std::u16string& path, std::string_view bytes) {
    return ReplaceNativeFile(NativePath(path), bytes);
}

ReplaceFileResult PosixPlatform::ReplaceFileFrom(const std::u16string& path,
                                                 const ByteSource& bytes,
                                                 RenameDurability durability) {
    return ReplaceNativeFileFrom(NativePath(path), bytes, durability);
}

void PosixPlatform::FlushFolder(const std::u16string& path) {
    const std::string folder = FolderOf(NativePath(path));
    SyncFolder(folder);
    HeldReplacedFiles().Release(folder);
}

std::size_t RemoveStaleNativeTemporaryFiles(const std::string& nativePath) {
    const std::string folder = FolderOf(nativePath);
    const std::string fileName = FileNameOf(nativePath);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return 0;
    }
    std::vector<NativeFolderEntry> entries;
    while (const dirent* found = ::readdir(directory)) {
        struct stat status {};
        // Only names of the file's temporary files are looked at, and never through a link.
        if (TemporaryFileProcess(fileName, found->d_name).has_value() &&
            ::fstatat(::dirfd(directory), found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entries.push_back(
                {found->d_name, S_ISREG(status.st_mode), MillisecondsOf(status.st_mtim)});
        }
    }
    std::size_t removed = 0;
    // unlinkat removes the name itself, never what a link there names.
    for (const std::string& name : SelectStaleTemporaryFiles(fileName, entries, LifeOfProcess)) {
        removed += ::unlinkat(::dirfd(directory), name.c_str(), 0) == 0 ? 1 : 0;
    }
    ::closedir(directory);
    return removed;
}

std::size_t PosixPlatform::RemoveStaleTemporaryFiles(const std::u16string& path) {
    return RemoveStaleNativeTemporaryFiles(NativePath(path));
}

std::optional<FileAttributes> PosixPlatform::QueryAttributes(const std::u16string& path) {
    struct stat status {};
    if (::stat(NativePath(path).c_str(), &status) != 0) {
        return std::nullopt;
    }
    FileAttributes attributes;
    attributes.directory = S_ISDIR(status.st_mode);
    // Windows' read-only attribute: nobody may write the entry.
    attributes.readOnly = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return attributes;
}

std::optional<FoundFile> PosixPlatform::FindFile(const std::u16string& path) {
    struct stat status {};
    if (::stat(NativePath(path).c_str(), &status) != 0) {
        return std::nullopt;
    }
    FoundFile found;
    found.directory = S_ISDIR(status.st_mode);
    found.size = found.directory ? 0 : static_cast<std::uint64_t>(status.st_size);
    struct tm fields {};
    if (::gmtime_r(&status.st_mtime, &fields) != nullptr) {
        CalendarFields utc;
        utc.year = static_cast<std::uint16_t>(fields.tm_year + 1900);
        utc.month = static_cast<std::uint16_t>(fields.tm_mon + 1);
        utc.dayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
        utc.day = static_cast<std::uint16_t>(fields.tm_mday);
        utc.hour = static_cast<std::uint16_t>(fields.tm_hour);
        utc.minute = static_cast<std::uint16_t>(fields.tm_min);
        utc.second = static_cast<std::uint16_t>(fields.tm_sec);
        found.lastWriteUtc = utc;
    }
    return found;
}

bool PosixPlatform::CreateDirectory(const std::u16string& path) {
    return ::mkdir(NativePath(path).c_str(), 0777) == 0;
}

std::unique_ptr<AppendFile> PosixPlatform::OpenAppendFile(const std::u16string& path,
                                                          bool truncate) {
    const std::string nativePath = NativePath(path);
    if (IsReadOnlyFile(nativePath)) {
        return nullptr;
    }
    const int flags = O_WRONLY | O_CREAT | O_APPEND | (truncate ? O_TRUNC : 0);
    const int descriptor = OpenRegularFile(nativePath, flags, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::make_unique<PosixAppendFile>(descriptor);
}

}  // namespace lumenpyx::platform::posix
