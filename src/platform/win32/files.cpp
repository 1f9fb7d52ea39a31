#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/temporary_file_name.h"
#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

// Closes a file handle when the scope ends, unless it was released.
class ScopedFileHandle {
  public:
    explicit ScopedFileHandle(HANDLE owned) : handle(owned) {}
    ~ScopedFileHandle() {
        if (IsOpen()) {
            CloseHandle(handle);
        }
    }
    ScopedFileHandle(const ScopedFileHandle&) = delete;
    ScopedFileHandle& operator=(const ScopedFileHandle&) = delete;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle; }
    // Closes the handle now and tells whether the system accepted that.
    bool Close() {
        HANDLE closing = handle;
        handle = INVALID_HANDLE_VALUE;
        return CloseHandle(closing) != 0;
    }

  private:
    HANDLE handle;
};

// WriteFile takes a 32-bit count, so larger data go in pieces; any short piece fails the write.
bool WriteAll(HANDLE file, std::string_view bytes) {
    constexpr std::size_t largestPiece = 0x40000000;
    while (!bytes.empty()) {
        const DWORD pieceSize = static_cast<DWORD>(std::min(bytes.size(), largestPiece));
        DWORD written = 0;
        if (WriteFile(file, bytes.data(), pieceSize, &written, nullptr) == 0 ||
            written != pieceSize) {
            return false;
        }
        bytes.remove_prefix(pieceSize);
    }
    return true;
}

// The folder part of a path, its final separator included; empty when it has none.
std::u16string FolderOf(const std::u16string& path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

// A name beside the target that no other writer picks at the same moment: the process id tells
// processes apart, the counter the attempts within one process.
std::u16string TemporaryNameFor(const std::u16string& path) {
    static std::atomic<std::uint32_t> counter{0};
    const std::uint32_t serial = counter.fetch_add(1, std::memory_order_relaxed);
    const std::u16string folder = FolderOf(path);
    return folder + TemporaryFileName(std::u16string_view(path).substr(folder.size()),
                                      GetCurrentProcessId(), serial);
}

// True only when no process of that id runs. One the system will not show (another user's, in
// another session) still counts as running.
bool ProcessHasEnded(std::uint32_t processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Creates a new temporary file beside the target; an invalid handle when none could be made.
HANDLE CreateTemporaryFile(const std::u16string& path, std::u16string& temporaryPath) {
    constexpr std::uint32_t attempts = 64;
    for (std::uint32_t attempt = 0; attempt < attempts; ++attempt) {
        temporaryPath = TemporaryNameFor(path);
        HANDLE file = CreateFileW(WideText(temporaryPath), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    temporaryPath.clear();
    return INVALID_HANDLE_VALUE;
}

class Win32AppendFile final : public AppendFile {
  public:
    explicit Win32AppendFile(HANDLE opened) : file(opened) {}

    bool Write(std::string_view bytes) override { return WriteAll(file.Get(), bytes); }
    // WriteFile keeps nothing in the process: the bytes are the system's already. A disk sync
    // per log line would cost the host far more than the log is worth.
    bool Flush() override { return true; }

  private:
    ScopedFileHandle file;
};

// Only a disk file is read or appended to: a named pipe (\\.\pipe\...) would make a read
// wait for its other end, and a device (CON, NUL, COM1) is no file. Closes what it refuses.
HANDLE DiskFileOnly(HANDLE opened) {
    if (opened != INVALID_HANDLE_VALUE && GetFileType(opened) != FILE_TYPE_DISK) {
        CloseHandle(opened);
        return INVALID_HANDLE_VALUE;
    }
    return opened;
}

// Windows refuses to write into a read-only file or to rename over it, administrators too;
// Wine lets a process that may write the Unix file do both, so the attribute is asked first.
bool IsReadOnlyFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

ReadFileStatus Win32Platform::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                            std::string& bytes) {
    ScopedFileHandle file(
        DiskFileOnly(CreateFileW(WideText(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file.IsOpen()) {
        return ReadFileStatus::cannotOpen;
    }
    LARGE_INTEGER size;
    if (GetFileSizeEx(file.Get(), &size) == 0) {
        return ReadFileStatus::readFailed;
    }
    const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
    if (fileSize > sizeLimit) {
        return ReadFileStatus::tooLarge;
    }
    std::string content;
    // One ReadFile moves at most a 32-bit count, and the process could not hold more anyway.
    if (fileSize > MAXDWORD || fileSize > content.max_size()) {
        return ReadFileStatus::tooLarge;
    }
    content.resize(static_cast<std::size_t>(fileSize));
    DWORD read = 0;
    if (ReadFile(file.Get(), content.data(), static_cast<DWORD>(fileSize), &read, nullptr) == 0 ||
        read != fileSize) {
        return ReadFileStatus::readFailed;
    }
    bytes = std::move(content);
    return ReadFileStatus::ok;
}

bool Win32Platform::ReplaceFile(const std::u16string& path, std::string_view bytes) {
    if (IsReadOnlyFile(path)) {
        return false;
    }
    std::u16string temporaryPath;
    ScopedFileHandle temporary(CreateTemporaryFile(path, temporaryPath));
    if (!temporary.IsOpen()) {
        return false;
    }
    const bool written = WriteAll(temporary.Get(), bytes) && FlushFileBuffers(temporary.Get()) != 0;
    const bool closed = temporary.Close();
    if (written && closed &&
        MoveFileExW(WideText(temporaryPath), WideText(path),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    DeleteFileW(WideText(temporaryPath));
    return false;
}

std::size_t Win32Platform::RemoveStaleTemporaryFiles(const std::u16string& path) {
    const std::u16string folder = FolderOf(path);
    const std::u16string_view fileName = std::u16string_view(path).substr(folder.size());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideText(folder + std::u16string(fileName) + u".*.tmp"), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::size_t removed = 0;
    const std::uint32_t ownProcess = GetCurrentProcessId();
    do {
        const std::u16string name =
            FromWide(found.cFileName, std::char_traits<wchar_t>::length(found.cFileName));
        const std::optional<std::uint32_t> writer = TemporaryFileProcess(fileName, name);
        if (writer.has_value() && *writer != ownProcess && ProcessHasEnded(*writer) &&
            DeleteFileW(WideText(folder + name)) != 0) {
            ++removed;
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return removed;
}

std::optional<FileAttributes> Win32Platform::QueryAttributes(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    FileAttributes result;
    result.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    result.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return result;
}

std::optional<FoundFile> Win32Platform::FindFile(const std::u16string& path) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(WideText(path), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    FindClose(search);
    FoundFile found;
    found.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    found.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    SYSTEMTIME utc;
    if (FileTimeToSystemTime(&data.ftLastWriteTime, &utc) != 0) {
        found.lastWriteUtc =
            CalendarFields{utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                           utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    }
    return found;
}

bool Win32Platform::CreateDirectory(const std::u16string& path) {
    return CreateDirectoryW(WideText(path), nullptr) != 0;
}

std::unique_ptr<AppendFile> Win32Platform::OpenAppendFile(const std::u16string& path,
                                                          bool truncate) {
    if (IsReadOnlyFile(path)) {
        return nullptr;
    }
    // Append-only access makes every write land at the end of the file; emptying it first needs
    // full write access. Other writers are let in, as the runtime's fopen does, so that two
    // processes can log at once.
    HANDLE file = DiskFileOnly(
        CreateFileW(WideText(path), truncate ? GENERIC_WRITE : FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    try {
        return std::make_unique<Win32AppendFile>(file);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
}

}  // namespace lumenpyx::platform::win32
