#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/read_storage.h"
#include "platform/temporary_file_name.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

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

// Milliseconds since 1970-01-01 00:00:00 UTC of a file time (100 ns units since 1601).
std::int64_t MillisecondsOf(const FILETIME& time) {
    constexpr std::int64_t unitsPerMillisecond = 10000;
    constexpr std::int64_t millisecondsFrom1601To1970 = 11644473600000;
    const std::uint64_t units =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<std::int64_t>(units / unitsPerMillisecond) - millisecondsFrom1601To1970;
}

// Ended only when no process of that id runs. One the system will not show (another user's, in
// another session) still counts as running, of an unknown start.
ProcessLife LifeOfProcess(std::uint32_t processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    ProcessLife life;
    if (process == nullptr) {
        life.ended = GetLastError() == ERROR_INVALID_PARAMETER;
        return life;
    }
    life.ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    FILETIME creation, exit, kernel, user;
    if (!life.ended && GetProcessTimes(process, &creation, &exit, &kernel, &user) != 0) {
        life.startMilliseconds = MillisecondsOf(creation);
    }
    CloseHandle(process);
    return life;
}

// Tries an operation again that another program's open handle refused, with growing waits, as
// held_file_retry says; one object is the budget of one read or one replacement.
class HeldFileRetry {
  public:
    // After a refusal with the error: false when it is no refusal of that kind (a directory
    // at the path is refused with "access denied" for good) or the tries are spent; else waits
    // and answers true.
    bool WaitToTryAgain(DWORD error, const std::u16string& path) {
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION &&
             error != ERROR_LOCK_VIOLATION) ||
            waits + 1 >= held_file_retry::tries || IsDirectory(path)) {
            return false;
        }
        ++waits;
        Sleep(held_file_retry::waitStepMilliseconds * waits);
        return true;
    }

  private:
    static bool IsDirectory(const std::u16string& path) {
        const DWORD attributes = GetFileAttributesW(WideText(path));
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    std::uint32_t waits = 0;
};

// Creates a new temporary file beside the target; an invalid handle when none could be made,
// with the system's error code in error.
HANDLE CreateTemporaryFile(const std::u16string& path, HeldFileRetry& retry,
                           std::u16string& temporaryPath, DWORD& error) {
    constexpr std::uint32_t names = 64;
    temporaryPath = TemporaryNameFor(path);
    for (std::uint32_t named = 1;;) {
        HANDLE file = CreateFileW(WideText(temporaryPath), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            if (named == names) {
                break;
            }
            temporaryPath = TemporaryNameFor(path);
            ++named;
        } else if (!retry.WaitToTryAgain(error, temporaryPath)) {
            break;
        }
    }
    temporaryPath.clear();
    return INVALID_HANDLE_VALUE;
}

// Deletes a plain file of the folder at the moment of the deletion, never what a link names:
// the handle is opened on the name itself and checked before it is marked for deletion. Wine
// reports a Unix symbolic link as the file it names, and deletes that file through it, so the
// path the system resolved for the handle must still be the name in the folder.
bool DeleteRegularFile(const std::u16string& folder, const std::u16string& name) {
    ScopedFileHandle directory(
        CreateFileW(WideText(folder.empty() ? u"." : folder), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ScopedFileHandle file(
        CreateFileW(WideText(folder + name), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!directory.IsOpen() || !file.IsOpen() || GetFileType(file.Get()) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(file.Get(), &information) == 0 ||
        (information.dwFileAttributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return false;
    }
    const std::u16string folderPath = FinalPathOf(directory.Get());
    if (folderPath.empty() ||
        !SameUnitsIgnoringCase(FinalPathOf(file.Get()),
                               folderPath + (folderPath.back() == u'\\' ? u"" : u"\\") + name)) {
        return false;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != 0;
}

// Writes each piece straight into the file, and keeps the error of the write that failed.
class HandleSink final : public ByteSink {
  public:
    explicit HandleSink(HANDLE openedFile) : file(openedFile) {}

    bool Take(std::string_view piece) override {
        if (WriteAll(file, piece)) {
            return true;
        }
        error = GetLastError();
        return false;
    }

    DWORD error = 0;

  private:
    HANDLE file;
};

// A scanner may hold the fresh temporary file itself; what is left past the tries is taken by
// a later sweep, once this process has ended.
void DeleteTemporaryFile(const std::u16string& temporaryPath, HeldFileRetry& retry) {
    while (DeleteFileW(WideText(temporaryPath)) == 0 &&
           retry.WaitToTryAgain(GetLastError(), temporaryPath)) {
    }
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

// Reads a whole disk file into fresh storage, which replaces the caller's only when every byte
// was read.
template <class Storage>
ReadFileStatus ReadWholeDiskFile(const std::u16string& path, std::uint64_t sizeLimit,
                                 Storage& bytes) {
    HeldFileRetry retry;
    HANDLE opened = INVALID_HANDLE_VALUE;
    do {
        opened = CreateFileW(WideText(path), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } while (opened == INVALID_HANDLE_VALUE && retry.WaitToTryAgain(GetLastError(), path));
    ScopedFileHandle file(DiskFileOnly(opened));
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
    // One ReadFile moves at most a 32-bit count, and the process could not hold more anyway.
    if (fileSize > MAXDWORD || fileSize > std::string().max_size()) {
        return ReadFileStatus::tooLarge;
    }
    Storage content;
    char* const start = RoomFor(content, static_cast<std::size_t>(fileSize));
    DWORD read = 0;
    if (ReadFile(file.Get(), start, static_cast<DWORD>(fileSize), &read, nullptr) == 0 ||
        read != fileSize) {
        return ReadFileStatus::readFailed;
    }
    bytes = std::move(content);
    return ReadFileStatus::ok;
}

}  // namespace

ReadFileStatus Win32Platform::ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                            std::string& bytes) {
    return ReadWholeDiskFile(path, sizeLimit, bytes);
}

ReadFileStatus Win32Platform::ReadWholeFileInto(const std::u16string& path, std::uint64_t sizeLimit,
                                                FileBuffer& buffer) {
    return ReadWholeDiskFile(path, sizeLimit, buffer);
}

ReplaceFileResult Win32Platform::ReplaceFile(const std::u16string& path, std::string_view bytes) {
    return ReplaceFileFrom(path, BytesInOnePiece(bytes), RenameDurability::flushFolder);
}

// MOVEFILE_WRITE_THROUGH returns once the rename is on disk, so every durability is met here.
ReplaceFileResult Win32Platform::ReplaceFileFrom(const std::u16string& path,
                                                 const ByteSource& bytes,
                                                 RenameDurability /*durability*/) {
    if (IsReadOnlyFile(path)) {
        return {ReplaceStep::replace, ERROR_ACCESS_DENIED};
    }
    HeldFileRetry retry;
    std::u16string temporaryPath;
    DWORD error = 0;
    ScopedFileHandle temporary(CreateTemporaryFile(path, retry, temporaryPath, error));
    if (!temporary.IsOpen()) {
        return {ReplaceStep::temporaryFile, error};
    }
    ReplaceFileResult result;
    HandleSink written(temporary.Get());
    bool allWritten = false;
    try {
        allWritten = bytes.WriteTo(written);
    } catch (...) {
        temporary.Close();
        DeleteTemporaryFile(temporaryPath, retry);
        throw;
    }
    if (!allWritten) {
        result = {ReplaceStep::write, written.error};
    } else if (FlushFileBuffers(temporary.Get()) == 0) {
        result = {ReplaceStep::flush, GetLastError()};
    }
    if (!temporary.Close() && result) {
        result = {ReplaceStep::flush, GetLastError()};
    }
    if (result) {
        while (MoveFileExW(WideText(temporaryPath), WideText(path),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            error = GetLastError();
            if (!retry.WaitToTryAgain(error, path)) {
                result = {ReplaceStep::replace, error};
                break;
            }
        }
        if (result) {
            return result;
        }
    }
    DeleteTemporaryFile(temporaryPath, retry);
    return result;
}

void Win32Platform::FlushFolder(const std::u16string& /*path*/) {}

std::size_t Win32Platform::RemoveStaleTemporaryFiles(const std::u16string& path) {
    const std::u16string folder = FolderOf(path);
    const std::u16string_view fileName = std::u16string_view(path).substr(folder.size());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideText(folder + std::u16string(fileName) + u".*.tmp"), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::vector<FolderEntry> entries;
    do {
        FolderEntry entry;
        entry.name = FromWide(found.cFileName, std::char_traits<wchar_t>::length(found.cFileName));
        entry.regularFile =
            (found.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                                       FILE_ATTRIBUTE_DEVICE)) == 0;
        entry.lastWriteMilliseconds = MillisecondsOf(found.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::size_t removed = 0;
    for (const std::u16string& name : SelectStaleTemporaryFiles(fileName, entries, LifeOfProcess)) {
        removed += DeleteRegularFile(folder, name) ? 1 : 0;
    }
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
