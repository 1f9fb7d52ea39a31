#include "platform/posix/posix_platform.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>

#include "platform/posix/native_path.h"
#include "platform/text_conversion.h"

namespace lumenpyx::platform::posix {
namespace {

bool SameFileName(std::string_view loaded, std::string_view wanted) {
    if (loaded.size() != wanted.size()) {
        return false;
    }
    for (std::size_t index = 0; index < loaded.size(); ++index) {
        if (FoldAsciiCase(static_cast<unsigned char>(loaded[index])) !=
            FoldAsciiCase(static_cast<unsigned char>(wanted[index]))) {
            return false;
        }
    }
    return true;
}

// Equal units, compared as bytes.
bool SameUnits(std::u16string_view left, std::u16string_view right) {
    return left.size() == right.size() &&
           std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0;
}

// The loader's counts of objects added and removed so far: while both stay, the set of loaded
// objects is the one an earlier walk saw.
struct LoaderGeneration {
    unsigned long long adds = 0;
    unsigned long long subs = 0;
    bool operator==(const LoaderGeneration&) const = default;
};

// The last bare-name look-up and its answer, kept for as long as the loader's generation stays.
// The reporter search asks for the same name on every report.
struct LoadedModuleAnswer {
    std::mutex mutex;
    bool known = false;
    std::u16string fileName;
    LoaderGeneration generation;
    ModuleHandle handle = nullptr;
};

LoadedModuleAnswer& TheLastLoadedModuleAnswer() {
    static LoadedModuleAnswer answer;
    return answer;
}

int ReadGeneration(dl_phdr_info* info, std::size_t, void* context) {
    auto* generation = static_cast<LoaderGeneration*>(context);
    generation->adds = info->dlpi_adds;
    generation->subs = info->dlpi_subs;
    return 1;
}

LoaderGeneration CurrentGeneration() {
    LoaderGeneration generation;
    ::dl_iterate_phdr(ReadGeneration, &generation);
    return generation;
}

// The last symbol looked up and its answer, for as long as the loader's generation stays.
struct LastSymbolAnswer {
    std::mutex mutex;
    bool known = false;
    ModuleHandle module = nullptr;
    char name[64] = {};  // with its terminating zero; a longer name is not kept
    LoaderGeneration generation;
    void* symbol = nullptr;
};

LastSymbolAnswer& TheLastSymbolAnswer() {
    static LastSymbolAnswer answer;
    return answer;
}

// Whether dlsym's answer is the same on every thread for as long as the module stays: none, or
// an address inside the module's own object. A thread-local variable's address lies in the
// asking thread's storage instead, and a symbol of one of its dependencies in that object.
bool AnswerHoldsForEveryThread(ModuleHandle module, void* symbol) {
    if (symbol == nullptr) {
        return true;
    }
    Dl_info info{};
    void* object = nullptr;
    return ::dladdr1(symbol, &info, &object, RTLD_DL_LINKMAP) != 0 && object == module;
}

// The program's own handle; taking it adds a reference to the program, which stays anyway.
ModuleHandle ProgramHandle() {
    static ModuleHandle const program = ::dlopen(nullptr, RTLD_NOW);
    return program;
}

struct LoadedObjectSearch {
    std::string_view fileName;
    std::string path;  // of the first loaded object of that file name; empty when none
};

int MatchLoadedObject(dl_phdr_info* info, std::size_t, void* context) {
    auto* search = static_cast<LoadedObjectSearch*>(context);
    const char* name = info->dlpi_name;
    // The program itself has an empty name; it is looked up by no file name.
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    const char* separator = std::strrchr(name, '/');
    if (!SameFileName(separator == nullptr ? name : separator + 1, search->fileName)) {
        return 0;
    }
    search->path = name;
    return 1;
}

// The handle of the loaded object at exactly that path, without adding a reference.
ModuleHandle HandleOfLoaded(const std::string& path) {
    // RTLD_NOLOAD on a name with a "/" only compares it with the loaded objects; it still
    // counts a reference, so it is given back: the library stays loaded.
    void* module = ::dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
    if (module != nullptr) {
        ::dlclose(module);
    }
    return module;
}

// As Windows names a module: without an extension, ".dll" is meant.
std::string ModuleFileName(std::string name) {
    if (name.find('.') == std::string::npos) {
        name += ".dll";
    }
    return name;
}

// dlopen of a path at which nothing exists fails after several microseconds; a stat tells the
// same in a fraction of that, and the reporter search asks for missing paths on every report.
// A path with a "$" is left to the loader, which expands $ORIGIN and the like in it.
void* OpenPath(const std::string& path) {
    struct stat entry {};
    if (path.find('$') == std::string::npos && ::stat(path.c_str(), &entry) != 0) {
        return nullptr;
    }
    return ::dlopen(path.c_str(), RTLD_NOW);
}

}  // namespace

// As GetModuleHandleW: a bare name matches the file name of a loaded object, without regard to
// ASCII case and with ".dll" meant when it has no extension, and runs no library search (glibc's
// dlopen of a bare name would run it whole).
ModuleHandle PosixPlatform::FindLoadedModule(const std::u16string& fileName) {
    LoadedModuleAnswer& last = TheLastLoadedModuleAnswer();
    // Only a bare name's answer is kept, so a name asked again is answered before any
    // conversion of it.
    const std::lock_guard<std::mutex> guard(last.mutex);
    const LoaderGeneration generation = CurrentGeneration();
    if (last.known && last.generation == generation && SameUnits(last.fileName, fileName)) {
        return last.handle;
    }
    const std::string native = NativePath(fileName);
    if (native.empty()) {
        return nullptr;
    }
    if (native.find('/') != std::string::npos) {
        return HandleOfLoaded(native);
    }
    const std::string wanted = ModuleFileName(native);
    LoadedObjectSearch search{wanted, {}};
    // The loader's list may not be entered again from the callback, so the handle is taken
    // once the walk is over.
    ::dl_iterate_phdr(MatchLoadedObject, &search);
    const ModuleHandle handle = search.path.empty() ? nullptr : HandleOfLoaded(search.path);
    // Kept only when no object came or went during the look-up.
    last.known = CurrentGeneration() == generation;
    last.fileName = fileName;
    last.generation = generation;
    last.handle = handle;
    return handle;
}

ModuleHandle PosixPlatform::LoadModule(const std::u16string& path) {
    const std::string native = NativePath(path);
    if (native.empty()) {
        return nullptr;
    }
    if (native.front() == '/') {
        return OpenPath(native);
    }
    if (const std::optional<std::string>& executable = NativeExecutablePath()) {
        const std::size_t separator = executable->rfind('/');
        if (separator != std::string::npos) {
            std::string besideExecutable;
            besideExecutable.reserve(separator + 1 + native.size());
            besideExecutable.append(*executable, 0, separator + 1).append(native);
            if (void* module = OpenPath(besideExecutable)) {
                return module;
            }
        }
    }
    // A name with a "/" in it would be opened relative to the current directory.
    if (native.find('/') != std::string::npos) {
        return nullptr;
    }
    return ::dlopen(native.c_str(), RTLD_NOW);
}

// As GetProcAddress, which answers from the module's export table: the answer of the last
// look-up on this thread is given again for the same handle and name while the loader's
// generation stays. That is exact: while no object was loaded or unloaded, the handle names the
// same object, and dlsym searches that object and its dependencies, a list fixed when it was
// loaded. Two handles search the global scope instead, which a promotion to RTLD_GLOBAL widens
// without a load: RTLD_NEXT and the program's own; their answers are never kept. Per thread,
// since dlsym answers a thread-local variable's address for the calling thread.
void* PosixPlatform::FindSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    LastSymbolAnswer& last = TheLastSymbolAnswer();
    const std::lock_guard<std::mutex> guard(last.mutex);
    const LoaderGeneration generation = CurrentGeneration();
    if (last.known && last.module == module && last.generation == generation &&
        std::strcmp(last.name, name) == 0) {
        return last.symbol;
    }
    void* symbol = ::dlsym(module, name);
    // The generation read before the look-up: an object loaded or unloaded during it shows as a
    // change at the next call.
    const std::size_t length = std::strlen(name);
    last.known = length < sizeof last.name && module != RTLD_NEXT && module != ProgramHandle() &&
                 AnswerHoldsForEveryThread(module, symbol);
    if (last.known) {
        std::memcpy(last.name, name, length + 1);
        last.module = module;
        last.generation = generation;
        last.symbol = symbol;
    }
    return symbol;
}

}  // namespace lumenpyx::platform::posix
