// The operating-system services the component uses, on UTF-16 strings.
//
// One abstract interface with one backend per operating system (win32/, posix/), chosen by the
// build. Nothing outside src/platform/ includes a system header. Tests install a double of this
// interface with ScopedPlatform; the product always runs on SystemPlatform().
//
// Every operation may be called from any thread unless it says otherwise. No operation throws
// for an expected failure; allocation failures propagate as std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// <windows.h> defines CreateDirectory and ReplaceFile as macros for CreateDirectoryW and
// ReplaceFileW. A unit that included it would see, declare and define operations of other names
// than every other unit, so the names are taken back here; the Win32 backend includes
// <windows.h> before this header and calls the ...W functions by their full names.
#if defined(_WIN32)
#undef CreateDirectory
#undef ReplaceFile
#endif

namespace lumenpyx::platform {

// MAX_PATH: the UTF-16 units of the classic Win32 path buffer, its terminating zero included.
inline constexpr std::uint32_t maxPathUnits = 260;

// How often and how long the Windows backend tries a file operation again that another
// program's open handle refuses (scanners, indexers and backup tools open a fresh file for a
// moment): up to 10 tries, waiting 25 ms times the number of the try before the next, so at
// most 1125 ms of waiting in all for one read or one replacement.
namespace held_file_retry {
inline constexpr std::uint32_t tries = 10;
inline constexpr std::uint32_t waitStepMilliseconds = 25;
}  // namespace held_file_retry

// Calendar fields in the layout of the Win32 SYSTEMTIME record.
struct CalendarFields {
    std::uint16_t year = 0;
    std::uint16_t month = 0;  // 1 to 12
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;  // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// A broken-down time in the layout of the C runtime's struct tm.
struct BrokenDownTime {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int dayOfMonth = 1;
    int month = 0;  // 0 to 11
    int year = 0;   // years since 1900
    int dayOfWeek = 0;
    int dayOfYear = 0;
    int daylightSaving = 0;
};

struct FileAttributes {
    bool directory = false;
    bool readOnly = false;
};

// What a directory search (FindFirstFileW) tells of one entry.
struct FoundFile {
    std::uint64_t size = 0;
    bool directory = false;
    // The last-write time in UTC; empty when the system could not convert it.
    std::optional<CalendarFields> lastWriteUtc;
};

enum class ReadFileStatus {
    ok,
    cannotOpen,  // missing, no access, held open for writing by someone else, or no regular
                 // file (a FIFO, a named pipe, a device)
    tooLarge,    // larger than the caller's limit
    readFailed,  // the read failed or delivered fewer bytes than the size
};

// A whole file's bytes as a read leaves them: the storage is not zeroed before the read fills
// it, and a zero byte follows the bytes.
class FileBuffer {
  public:
    // Room for size bytes (their values unset) and the zero byte after them, in place of what
    // was held.
    char* Resize(std::size_t size) {
        Clear();
        storage.reset(new char[size + 1]);
        storage[size] = '\0';
        length = size;
        return storage.get();
    }
    void Clear() {
        storage.reset();
        length = 0;
    }
    std::string_view Bytes() const { return {storage ? storage.get() : "", length}; }

  private:
    std::unique_ptr<char[]> storage;
    std::size_t length = 0;
};

// The steps of a replacement, in the order they are taken.
enum class ReplaceStep {
    none,           // nothing failed: the file was replaced
    temporaryFile,  // the temporary file beside the target could not be created
    write,          // the bytes could not all be written into it
    flush,          // they could not be flushed to disk, or closing the file reported an error
    replace,        // the temporary file could not be renamed over the target
};

// What ReplaceFile did: true when the file was replaced; otherwise the step that failed and the
// system's error code of it (Windows: GetLastError; POSIX: errno), 0 when the system told none.
struct ReplaceFileResult {
    ReplaceStep failedStep = ReplaceStep::none;
    std::uint32_t systemError = 0;

    explicit operator bool() const { return failedStep == ReplaceStep::none; }
};

// Whether a replacement makes its rename durable itself, or leaves that to the caller's later
// FlushFolder of the path (so that it can happen after a lock is released).
enum class RenameDurability {
    flushFolder,
    leftToCaller,
};

// Takes bytes piece by piece, in order.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // False when the piece could not be taken whole: the bytes stop there. The piece's storage
    // is the source's, valid during the call alone.
    virtual bool Take(std::string_view piece) = 0;
};

// Bytes laid out piece by piece as they are handed over, so that they are never all held at
// once.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Hands every piece to the sink, in order, stopping at the first the sink refuses; false
    // then. The same bytes on every call.
    virtual bool WriteTo(ByteSink& sink) const = 0;
};

// Bytes already held whole, handed over as one piece.
class BytesInOnePiece final : public ByteSource {
  public:
    explicit BytesInOnePiece(std::string_view whole) : bytes(whole) {}
    bool WriteTo(ByteSink& sink) const override { return sink.Take(bytes); }

  private:
    std::string_view bytes;
};

// Holds every piece it takes, in order, as one string.
class CollectedBytes final : public ByteSink {
  public:
    bool Take(std::string_view piece) override {
        bytes.append(piece);
        return true;
    }

    std::string bytes;
};

// Code pages of the multi-byte conversions.
enum class CodePage : std::uint32_t {
    ansi = 3,  // the calling thread's ANSI code page (POSIX: Windows-1252, fixed)
    utf8 = 65001,
};

enum class RegistryRoot {
    currentUser,   // HKEY_CURRENT_USER
    localMachine,  // HKEY_LOCAL_MACHINE
};

// Access rights, with the values of the Win32 constants.
namespace registry_access {
inline constexpr std::uint32_t read = 0x20019;        // KEY_READ
inline constexpr std::uint32_t write = 0x20006;       // KEY_WRITE
inline constexpr std::uint32_t wow64View32 = 0x0200;  // KEY_WOW64_32KEY
}  // namespace registry_access

// Value types, with the values of the Win32 constants.
namespace registry_type {
inline constexpr std::uint32_t none = 0;          // REG_NONE
inline constexpr std::uint32_t string = 1;        // REG_SZ
inline constexpr std::uint32_t expandString = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t binary = 3;        // REG_BINARY
inline constexpr std::uint32_t dword = 4;         // REG_DWORD
inline constexpr std::uint32_t qword = 11;        // REG_QWORD
}  // namespace registry_type

// An open registry key; 0 is no key.
using RegistryKey = std::uintptr_t;

enum class RegistryQueryStatus {
    ok,
    notFound,  // no value of that name (or the key is not open)
    moreData,  // the data do not fit the capacity; type and size are still told
    failed,
};

struct RegistryValue {
    std::uint32_t type = registry_type::none;
    std::uint32_t size = 0;  // bytes of data stored in the registry
    std::string data;        // the data bytes; filled only when the query answers ok
};

// A loaded library; null is none.
using ModuleHandle = void*;

// A file opened for appending text, such as the diagnostics log. Closed when destroyed.
class AppendFile {
  public:
    virtual ~AppendFile() = default;
    // Appends the bytes at the end of the file; false when not all of them were written.
    virtual bool Write(std::string_view bytes) = 0;
    // Hands what was written to the operating system.
    virtual bool Flush() = 0;
};

// An exclusive lock on a file, held until the object is destroyed.
class FileLock {
  public:
    virtual ~FileLock() = default;
};

enum class FileLockStatus {
    held,
    timedOut,    // another holder kept it for the whole wait
    cannotOpen,  // missing folder, no access, or not a regular file with one name
};

struct FileLockAnswer {
    FileLockStatus status = FileLockStatus::cannotOpen;
    std::unique_ptr<FileLock> lock;  // set exactly when the status is held
};

class Platform {
  public:
    virtual ~Platform() = default;

    // --- Files. Paths are as the component forms them; POSIX turns every "\" into "/".

    // Opens an existing file for reading and reads it whole. Others may read, write, rename and
    // delete the file meanwhile. A file larger than sizeLimit answers tooLarge without being
    // read. Only a regular (disk) file is read; anything else answers cannotOpen at once,
    // without waiting on it. Windows: an open that another program's handle refuses
    // (ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION) is tried again as
    // held_file_retry says before it answers cannotOpen.
    virtual ReadFileStatus ReadWholeFile(const std::u16string& path, std::uint64_t sizeLimit,
                                         std::string& bytes) = 0;
    // ReadWholeFile into storage that is not zeroed first, with the same bytes and answers; the
    // buffer is left as it was unless the answer is ok. This default reads with ReadWholeFile
    // and copies, so that a variant overriding ReadWholeFile alone sees every read; the backends
    // read straight into the buffer.
    virtual ReadFileStatus ReadWholeFileInto(const std::u16string& path, std::uint64_t sizeLimit,
                                             FileBuffer& buffer);

    // Replaces the file's contents with the bytes, atomically: they are written to a temporary
    // file in the same folder, flushed to disk and renamed over the file. On failure the
    // previous file is whole, the answer names the failed step, and no temporary file is left
    // (unless another program holds it open past the retries; RemoveStaleTemporaryFiles takes
    // it later). The folder must exist. A read-only file is not replaced: the replace step
    // fails with the system's "access denied" (ERROR_ACCESS_DENIED, EACCES). The temporary file
    // is named as TemporaryFileName says, so that one a killed process left can be told from
    // the rest and removed. Windows: the temporary file's creation and the rename are tried
    // again while another program's handle refuses them (the errors of ReadWholeFile), within
    // one held_file_retry budget for the whole replacement.
    virtual ReplaceFileResult ReplaceFile(const std::u16string& path, std::string_view bytes) = 0;

    // ReplaceFile of the bytes the source hands over, written into the temporary file as they
    // come, with the same steps and answers: a piece that cannot be written fails the write
    // step. With leftToCaller the rename is not made durable here: a later FlushFolder of the
    // path does that (Windows' rename is written through, so there it has nothing to wait for).
    // An exception from the source leaves the previous file whole and no temporary file. This
    // default collects the bytes and calls ReplaceFile, so that a variant overriding ReplaceFile
    // alone sees every replacement; the backends write the pieces as they come.
    virtual ReplaceFileResult ReplaceFileFrom(const std::u16string& path, const ByteSource& bytes,
                                              RenameDurability durability);

    // Makes the renames ReplaceFileFrom did in the folder of the path durable. POSIX: flushes
    // the folder; a failure is ignored, as the replacements are whole either way. Then lets go
    // of the files those renames replaced: POSIX holds each open from its rename on, so that
    // its teardown by the system falls here, after the caller's lock, and not in the rename.
    // Windows: nothing, as MoveFileExW with MOVEFILE_WRITE_THROUGH returns only once the
    // rename is on disk.
    virtual void FlushFolder(const std::u16string& path) = 0;

    // GetFileAttributesW: empty when nothing exists at the path.
    virtual std::optional<FileAttributes> QueryAttributes(const std::u16string& path) = 0;

    // FindFirstFileW on the path (no wildcards are used): the entry found, or empty.
    virtual std::optional<FoundFile> FindFile(const std::u16string& path) = 0;

    // CreateDirectoryW without security attributes: false when it was not created.
    virtual bool CreateDirectory(const std::u16string& path) = 0;

    // Opens a file for appending, creating it when missing; truncate empties it first.
    // Null when it cannot be opened (missing folder, read-only, locked) and, at once without
    // waiting on it, when something other than a regular (disk) file is at the path.
    virtual std::unique_ptr<AppendFile> OpenAppendFile(const std::u16string& path,
                                                       bool truncate) = 0;

    // Takes an exclusive lock on the file at the path, creating the file (never its folder)
    // when missing, and waits up to waitMilliseconds while someone else holds it; a waiter
    // takes it as soon as the holder lets go. The lock is shared by every process of the
    // machine, whatever its user or session, and the system frees it when its holder ends,
    // killed or not; a child forked without exec does not keep it. A file this call creates
    // may be locked by every user, whatever the umask. A link at the path (symbolic, a reparse
    // point or a second name of a file) is neither followed nor created through: cannotOpen.
    // The file is left in place afterwards: removing it would race with the next locker, who
    // may have it open already.
    virtual FileLockAnswer LockFile(const std::u16string& path, std::uint32_t waitMilliseconds) = 0;

    // Removes the temporary files beside the path that ReplaceFile of that path left when its
    // process ended in the middle of it, as SelectStaleTemporaryFiles chooses them: those whose
    // process has ended, and those older than the running process of their id (an earlier
    // process of the same id wrote them). A symbolic link, a reparse point or anything else
    // that is no regular file is never removed, nor anything through it. Answers how many were
    // removed.
    virtual std::size_t RemoveStaleTemporaryFiles(const std::u16string& path) = 0;

    // --- The process.

    // GetModuleFileNameW of the process's executable into a buffer of maxPathUnits units.
    // Answers the length that call answers: 0 on failure; maxPathUnits when the path was cut,
    // and path then holds its first maxPathUnits - 1 units; otherwise the path's length.
    virtual std::uint32_t ExecutablePath(std::u16string& path) = 0;

    // SHGetFolderPathW(CSIDL_APPDATA, SHGFP_TYPE_CURRENT): the current user's roaming
    // application-data folder, without a final separator. Empty when the shell has none.
    // POSIX: $XDG_CONFIG_HOME, else $HOME/.config.
    virtual std::optional<std::u16string> RoamingAppDataFolder() = 0;

    // --- The registry. POSIX: a .reg file at $LUMENPYX_REGISTRY, default
    // ~/.config/lumenpyx/registry.reg; names match without regard to ASCII case.

    // RegOpenKeyExW: the open key, never 0; empty when the key is missing or the access is
    // refused.
    virtual std::optional<RegistryKey> OpenRegistryKey(RegistryRoot root,
                                                       const std::u16string& subKey,
                                                       std::uint32_t access) = 0;
    // RegCreateKeyExW with no class, REG_OPTION_NON_VOLATILE and default security: opens the
    // key, creating it (and its parents) when missing. Empty when refused.
    virtual std::optional<RegistryKey> CreateRegistryKey(RegistryRoot root,
                                                         const std::u16string& subKey,
                                                         std::uint32_t access) = 0;
    // RegQueryValueExW of the named value with room for capacityBytes bytes of data. value is
    // reset first on every answer. ok: value holds the type, the size and the data bytes as they
    // are stored (a string keeps or lacks its terminating zero as it was written). moreData: the
    // data are larger than the capacity; value holds the type and the size, no data. notFound:
    // no value of that name, or key is 0 or not open. failed: any other refusal.
    virtual RegistryQueryStatus QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                                   std::uint32_t capacityBytes,
                                                   RegistryValue& value) = 0;
    // RegCloseKey: the key is no longer open once this returns, whatever the system says; a key
    // of 0 is ignored. A key is closed once, by whoever opened or created it.
    virtual void CloseRegistryKey(RegistryKey key) = 0;
    // OpenRegistryKey, QueryRegistryValue of the open key and CloseRegistryKey, in that order:
    // empty when the key cannot be opened, else the query's answer; value is reset first on
    // every answer. A backend may answer the three from one look at the registry, as one call
    // that sees one state of it.
    virtual std::optional<RegistryQueryStatus> ReadRegistryValue(
        RegistryRoot root, const std::u16string& subKey, std::uint32_t access,
        const std::u16string& name, std::uint32_t capacityBytes, RegistryValue& value);

    // --- Libraries.

    // GetModuleHandleW: the library of this file name already loaded in the process, or null.
    // No reference is added.
    virtual ModuleHandle FindLoadedModule(const std::u16string& fileName) = 0;
    // Loads a library. An absolute path loads exactly that file. A relative path or bare name
    // is looked for in the application's directory and then the system directories only, never
    // through the current directory. Null when it cannot be loaded.
    virtual ModuleHandle LoadModule(const std::u16string& path) = 0;
    // GetProcAddress: the exported symbol, or null. POSIX: dlsym, whose last answer is given
    // again for the same handle and name while no object was loaded or unloaded; exact, since
    // the handle then names the same object and the list dlsym searches through it was fixed
    // when it was loaded. Asked afresh every time: the program's handle, whose list grows when
    // a library is made global, and an answer outside the module's own object (a thread's own
    // variable, whose address is the asking thread's; a symbol of a dependency).
    virtual void* FindSymbol(ModuleHandle module, const char* name) = 0;

    // --- Time and threads.

    // GetLocalTime: the local wall-clock time.
    virtual CalendarFields LocalTime() = 0;
    // _time64: seconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t UtcSeconds() = 0;
    // _mktime64: the fields read as local time (daylightSaving as given; out-of-range fields
    // roll over). Answers -1 for a moment before 1970-01-01 00:00:00 UTC or after the
    // runtime's last one, 32535244799 (3001-01-01 07:59:59 UTC), on every backend.
    virtual std::int64_t LocalTimeToSeconds(const BrokenDownTime& time) = 0;
    // GetCurrentThreadId: the operating system's numeric id of the calling thread.
    virtual std::uint32_t CurrentThreadId() = 0;

    // --- Text conversion.

    // MultiByteToWideChar with flags 0: invalid sequences become U+FFFD. The bytes hold no zero
    // byte. Empty when the system refuses the conversion.
    virtual std::optional<std::u16string> MultiByteToUtf16(CodePage codePage,
                                                           std::string_view bytes) = 0;
    // WideCharToMultiByte to UTF-8 with flags 0: a lone surrogate becomes U+FFFD. Empty when the
    // system refuses the conversion.
    virtual std::optional<std::string> Utf16ToUtf8(std::u16string_view text) = 0;
};

// The backend of the operating system the component was built for.
Platform& SystemPlatform();

// The platform the component uses now: SystemPlatform() unless a test installed another.
Platform& CurrentPlatform();

// Installs a platform for the life of the object (tests only). REQUIRES: no other thread is
// inside the component while one is installed or removed.
class ScopedPlatform {
  public:
    explicit ScopedPlatform(Platform& platform);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

  private:
    Platform* previous;
};

// Closes a registry key when the scope ends.
class ScopedRegistryKey {
  public:
    ScopedRegistryKey() = default;
    ~ScopedRegistryKey() { Close(); }
    ScopedRegistryKey(const ScopedRegistryKey&) = delete;
    ScopedRegistryKey& operator=(const ScopedRegistryKey&) = delete;

    // Holds the key an open or create answered, closing the one held before; false, holding
    // none, when it answered none.
    bool Hold(std::optional<RegistryKey> answered) {
        Close();
        key = answered.value_or(0);
        return answered.has_value();
    }
    RegistryKey Get() const { return key; }
    void Close() {
        if (key != 0) {
            CurrentPlatform().CloseRegistryKey(key);
            key = 0;
        }
    }

  private:
    RegistryKey key = 0;
};

// A process-wide lock that its owner may enter again (a critical section).
class ReentrantLock {
  public:
    ReentrantLock();
    ~ReentrantLock();
    ReentrantLock(const ReentrantLock&) = delete;
    ReentrantLock& operator=(const ReentrantLock&) = delete;

    void Enter();
    void Leave();

  private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation;
};

}  // namespace lumenpyx::platform
