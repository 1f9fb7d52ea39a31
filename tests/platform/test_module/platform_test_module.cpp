// A library the module tests load and look symbols up in; its twin exports the same function
// under another name.
extern "C" LUMENPYX_TEST_MODULE_EXPORT int LUMENPYX_TEST_MODULE_SYMBOL() {
    return 42;
}

#if !defined(_WIN32)
// A variable of each thread's own, whose address dlsym answers for the asking thread.
extern "C" {
LUMENPYX_TEST_MODULE_EXPORT thread_local int PlatformTestModuleThreadValue;
}
#endif
