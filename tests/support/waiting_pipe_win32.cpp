// The Windows half of the waiting pipe: a named pipe this process serves.
#include <windows.h>

#include <stdexcept>

#include "support/waiting_pipe.h"

namespace lumenpyx::testing {

struct WaitingPipe::Ends {
    HANDLE server = INVALID_HANDLE_VALUE;
};

WaitingPipe::WaitingPipe(const std::filesystem::path& pipePath)
    : path(pipePath), ends(std::make_unique<Ends>()) {
    // One instance: the first client takes it, a second one would find the pipe busy.
    ends->server = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                    4096, 4096, 0, nullptr);
    if (ends->server == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot serve the pipe " + path.string());
    }
}

WaitingPipe::~WaitingPipe() {
    ReleaseWaiters();
}

void WaitingPipe::ReleaseWaiters() {
    // A client's read waiting for data fails once the server's end is gone.
    if (ends->server != INVALID_HANDLE_VALUE) {
        DisconnectNamedPipe(ends->server);
        CloseHandle(ends->server);
        ends->server = INVALID_HANDLE_VALUE;
    }
}

std::filesystem::path WaitingPipePath(const std::filesystem::path&, const std::string& name) {
    return std::filesystem::path(L"\\\\.\\pipe\\lumenpyx-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::filesystem::path(name).wstring());
}

}  // namespace lumenpyx::testing
