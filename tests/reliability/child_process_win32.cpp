// The Windows half of the child process: CreateProcessW, TerminateProcess, the process handle.
#include <windows.h>

#include <stdexcept>

#include "child_process.h"

namespace lumenpyx::testing {
namespace {

// Killed children answer this exit code, which a program never returns on its own here.
constexpr UINT killedExitCode = 0xDEAD;

// The quoting CommandLineToArgvW undoes: quotes around, backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            // Backslashes are held back until the next character shows whether they need doubling.
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the extra one escaping the quote itself:
        // one gives three. Before any other character they stay as they are.
        quoted.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(character);
    }
    // The closing quote follows, so backslashes at the end are doubled, without an extra one.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

// Owns the process handle. While it is open, the exit code stays readable even after the process
// has ended; the destructor closes it.
struct ChildProcess::Process {
    HANDLE handle = nullptr;
    bool reaped = false;
    int exitCode = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
    : process(std::make_unique<Process>()) {
    // The program comes first because the child takes the first item of the command line as its
    // argv[0].
    std::wstring commandLine = Quoted(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(std::filesystem::path(argument).wstring());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION information{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    // The child inherits no handles (FALSE).
    if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &information)) {
        throw std::runtime_error("CreateProcessW failed");
    }
    // Only the process handle is needed later; closing the thread's handle does not affect the
    // running thread.
    CloseHandle(information.hThread);
    process->handle = information.hProcess;
}

ChildProcess::~ChildProcess() {
    if (!process->reaped) {
        Kill();
        // TerminateProcess only starts the termination, so the wait makes sure that the child is
        // gone before its handle is closed.
        Wait();
    }
    CloseHandle(process->handle);
}

void ChildProcess::Kill() {
    if (!process->reaped) {
        TerminateProcess(process->handle, killedExitCode);
    }
}

bool ChildProcess::HasEnded() {
    // A timeout of zero only polls. Once the handle is signalled, Wait() returns without delay and
    // stores the exit code, so that is done in one place.
    if (!process->reaped && WaitForSingleObject(process->handle, 0) == WAIT_OBJECT_0) {
        Wait();
    }
    return process->reaped;
}

int ChildProcess::Wait() {
    if (!process->reaped) {
        WaitForSingleObject(process->handle, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process->handle, &code);
        process->reaped = true;
        // Turns the code given by Kill() into the -1 that callers expect for a killed child.
        process->exitCode = code == killedExitCode ? -1 : static_cast<int>(code);
    }
    return process->exitCode;
}

}  // namespace lumenpyx::testing
