// A program that holds a file open as a virus scanner or an indexer does: for reading, letting
// others read it but neither write, rename nor delete it.
//
//   file_holder FILE READY_FILE MILLISECONDS|forever
//
// Once the file is open it creates READY_FILE, then keeps the file open for the time given (or
// until it is killed) and ends. Exit code 1 when the file cannot be opened.
#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: file_holder FILE READY_FILE MILLISECONDS|forever\n");
        return 2;
    }
#if defined(_WIN32)
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
#else
    const int file = ::open(argv[1], O_RDONLY);
    if (file < 0) {
        return 1;
    }
#endif
    std::FILE* ready = std::fopen(argv[2], "wb");
    if (ready == nullptr) {
        return 1;
    }
    std::fclose(ready);
    if (std::strcmp(argv[3], "forever") == 0) {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
#if defined(_WIN32)
    CloseHandle(file);
#else
    ::close(file);
#endif
    return 0;
}
