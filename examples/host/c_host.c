/* The host of cpp_host.cpp written in C, built from include/lumenpyx/ alone: it loads the
 * component beside its own executable, starts the engine on a data directory and prints the
 * strategy assigned to each layer named on the command line, calling through lpVtbl.
 *
 *   c_host DATA_DIRECTORY|- LAYER...      ("-": Initialize(NULL), the host's folder)
 */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L
#endif

#include <lumenpyx/tester.h>
#include <lumenpyx/version.h>

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <locale.h>
#include <uchar.h>
#include <unistd.h>
#endif

enum { textCapacity = 1024 };

/* The command line's UTF-8 as the UTF-16 the interface takes; 0 when it does not fit. */
static int Utf16(const char* utf8, LumenpyxChar* text) {
#ifdef _WIN32
    return MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, textCapacity) != 0;
#else
    mbstate_t state;
    memset(&state, 0, sizeof state);
    const char* end = utf8 + strlen(utf8) + 1;
    size_t used = 0;
    while (used < textCapacity) {
        const size_t result = mbrtoc16(&text[used], utf8, (size_t)(end - utf8), &state);
        if (result == (size_t)-1 || result == (size_t)-2) {
            return 0;
        }
        if (result == 0) {
            return 1;
        }
        if (result != (size_t)-3) {
            utf8 += result;
        }
        ++used;
    }
    return 0;
#endif
}

/* The component's one export, from the library beside this executable; NULL when it is missing. */
static LumenpyxDllGetClassObject LoadComponent(void) {
#ifdef _WIN32
    static const wchar_t fileName[] = L"lumenpyx.dll";
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    wchar_t* folderEnd = length != 0 && length < MAX_PATH ? wcsrchr(path, L'\\') : NULL;
    if (folderEnd == NULL || (size_t)(folderEnd + 1 - path) + wcslen(fileName) >= MAX_PATH) {
        return NULL;
    }
    wcscpy(folderEnd + 1, fileName);
    HMODULE module = LoadLibraryW(path);
    FARPROC symbol = module != NULL ? GetProcAddress(module, "DllGetClassObject") : NULL;
    return (LumenpyxDllGetClassObject)(void (*)(void))symbol;
#else
    static const char fileName[] = "liblumenpyx.so";
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    char* folderEnd = strrchr(path, '/');
    if (folderEnd == NULL || (size_t)(folderEnd + 1 - path) + sizeof fileName > sizeof path) {
        return NULL;
    }
    memcpy(folderEnd + 1, fileName, sizeof fileName);
    void* module = dlopen(path, RTLD_NOW);
    void* symbol = module != NULL ? dlsym(module, "DllGetClassObject") : NULL;
    LumenpyxDllGetClassObject getClassObject;
    memcpy(&getClassObject, &symbol, sizeof getClassObject);
    return getClassObject;
#endif
}

int main(int argc, char** argv) {
#ifndef _WIN32
    /* mbrtoc16 decodes in the locale's character set. */
    setlocale(LC_CTYPE, "C.UTF-8");
#endif
    if (argc < 2) {
        fprintf(stderr, "c_host for lumenpyx %s\nusage: c_host DATA_DIRECTORY|- LAYER...\n",
                LUMENPYX_VERSION_STRING);
        return 2;
    }

    /* A host loads the component by its absolute path, here the folder of its own executable. */
    const LumenpyxDllGetClassObject getClassObject = LoadComponent();
    if (getClassObject == NULL) {
        fprintf(stderr, "c_host: cannot load the lumenpyx library\n");
        return 1;
    }

    /* The class id is GUID_NULL and the only interface offered is IJABTester. */
    void* object = NULL;
    if (getClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &object) != LUMENPYX_S_OK) {
        fprintf(stderr, "c_host: DllGetClassObject failed\n");
        return 1;
    }
    IJABTester* tester = (IJABTester*)object;

    /* Once per process; the engine reads and rewrites DATA_DIRECTORY\data\pyxrecord.json here. */
    static LumenpyxChar text[textCapacity];
    const int hostFolder = strcmp(argv[1], "-") == 0;
    if (!hostFolder && !Utf16(argv[1], text)) {
        fprintf(stderr, "c_host: the data directory is not UTF-8 or too long\n");
        return 1;
    }
    tester->lpVtbl->Initialize(tester, hostFolder ? NULL : text);

    /* Answers come from memory, on any thread; 0 means "show the default experience". */
    for (int index = 2; index < argc; ++index) {
        const int32_t strategy =
            Utf16(argv[index], text) ? tester->lpVtbl->QueryStrategy(tester, text) : 0;
        printf("%s %d\n", argv[index], (int)strategy);
    }

    tester->lpVtbl->Release(tester);
    return 0;
}
