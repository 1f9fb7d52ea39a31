// A library the module tests load and look symbols up in.
extern "C" LUMENPYX_TEST_MODULE_EXPORT int PlatformTestModuleAnswer() {
    return 42;
}
