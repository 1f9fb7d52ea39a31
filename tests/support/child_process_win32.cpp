// The Windows half of the child process: CreateProcessW, TerminateProcess, the process handle.
#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "platform/text_conversion.h"
#include "support/child_process.h"

namespace lumenpyx::testing {
namespace {

// Killed children answer this exit code, which a program never returns on its own here.
constexpr UINT killedExitCode = 0xDEAD;

// The quoting CommandLineToArgvW and the runtime undo: quotes around, backslashes before a
// quote doubled, other backslashes literal.
std::wstring Quoted(const std::wstring& argument) {
    // Backslashes are only counted as they are met and written when the next character, or the
    // end, shows whether they stand before a quote. Every argument is quoted, so an empty one
    // still arrives as an argument.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three and then the quote: two read back as the
        // backslash, the third escapes the quote. In a\b the single backslash stays single.
        quoted.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(character);
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Arguments are UTF-8, so that those outside the ANSI code page arrive whole.
std::wstring Wide(const std::string& utf8) {
    const std::u16string text = platform::DecodeUtf8(utf8);
    // The copy below moves unit by unit, which keeps surrogate pairs intact only while both types
    // are equally wide.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return std::wstring(text.begin(), text.end());
}

// A file the child inherits as one of its standard handles: written afresh, or read.
class InheritedFile {
  public:
    enum class Use { write, read };

    InheritedFile(const std::filesystem::path& path, Use use) {
        // Handles are not inheritable by default; without this the child could not use the one
        // passed in its startup data.
        SECURITY_ATTRIBUTES attributes{};
        attributes.nLength = sizeof(attributes);
        attributes.bInheritHandle = TRUE;
        // Writing creates the file or empties an existing one; reading needs the file to be there
        // already.
        const bool written = use == Use::write;
        handle = CreateFileW(path.wstring().c_str(), written ? GENERIC_WRITE : GENERIC_READ,
                             FILE_SHARE_READ, &attributes, written ? CREATE_ALWAYS : OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // The destructor does not run when the constructor throws, so CloseHandle never gets the
        // invalid value.
        if (handle == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("CreateFileW failed for a child's standard stream");
        }
    }
    ~InheritedFile() { CloseHandle(handle); }
    // A copy would close the same handle a second time.
    InheritedFile(const InheritedFile&) = delete;
    InheritedFile& operator=(const InheritedFile&) = delete;

    HANDLE Handle() const { return handle; }

  private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

}  // namespace

struct ChildProcess::Process {
    // Owned from a successful CreateProcessW until the destructor of ChildProcess; reaping leaves
    // it open.
    HANDLE handle = nullptr;
    bool reaped = false;
    int exitCode = -1;

    [[noreturn]] void Lost(const char* what) {
        // Read before anything else can replace the thread's last error.
        const DWORD error = GetLastError();
        reaped = true;
        exitCode = -1;
        throw std::system_error(static_cast<int>(error), std::system_category(), what);
    }
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::optional<StandardFiles>& standardFiles)
    : process(std::make_unique<Process>()) {
    // The program comes first because the child takes the first word of the command line as its
    // own name.
    std::wstring commandLine = Quoted(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(Wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // These close the test program's handles when the constructor ends, whether it returns or
    // throws. By then a started child has inherited its own.
    std::optional<InheritedFile> output;
    std::optional<InheritedFile> errors;
    std::optional<InheritedFile> input;
    if (standardFiles) {
        output.emplace(standardFiles->output, InheritedFile::Use::write);
        errors.emplace(standardFiles->errors, InheritedFile::Use::write);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // STARTF_USESTDHANDLES applies to all three streams, so the test program's input must be
        // passed on explicitly when no input file is named.
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        if (!standardFiles->input.empty()) {
            input.emplace(standardFiles->input, InheritedFile::Use::read);
            startup.hStdInput = input->Handle();
        }
        startup.hStdOutput = output->Handle();
        startup.hStdError = errors->Handle();
    }
    PROCESS_INFORMATION information{};
    // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
    // is switched on only when there are stream files to hand over.
    if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr,
                        standardFiles ? TRUE : FALSE, 0, nullptr, nullptr, &startup,
                        &information)) {
        throw std::runtime_error("CreateProcessW failed");
    }
    // Only the process handle is needed later; closing the thread's handle does not stop the
    // thread.
    CloseHandle(information.hThread);
    process->handle = information.hProcess;
}

ChildProcess::~ChildProcess() {
    // Must come before CloseHandle, since both killing and waiting use the handle.
    KillAndReap();
    CloseHandle(process->handle);
}

void ChildProcess::Kill() {
    if (!process->reaped) {
        TerminateProcess(process->handle, killedExitCode);
    }
}

bool ChildProcess::HasEnded() {
    if (!process->reaped) {
        // A zero timeout only polls; WAIT_TIMEOUT falls through both tests and leaves the child
        // counted as running.
        const DWORD answer = WaitForSingleObject(process->handle, 0);
        if (answer == WAIT_FAILED) {
            process->Lost("WaitForSingleObject failed");
        }
        if (answer == WAIT_OBJECT_0) {
            // The handle stays signalled once the process has ended, so this returns without
            // blocking and records the exit code in one place.
            Wait();
        }
    }
    return process->reaped;
}

int ChildProcess::Wait() {
    if (!process->reaped) {
        DWORD code = 0;
        if (WaitForSingleObject(process->handle, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process->handle, &code)) {
            process->Lost("waiting for the child failed");
        }
        process->reaped = true;
        // A child ended by Kill carries 0xDEAD and gives -1; one that returned 3 gives 3.
        process->exitCode = code == killedExitCode ? -1 : static_cast<int>(code);
    }
    return process->exitCode;
}

}  // namespace lumenpyx::testing
