// A library the module tests load and look symbols up in; its twin exports the same function
// under another name.
extern "C" LUMENPYX_TEST_MODULE_EXPORT int LUMENPYX_TEST_MODULE_SYMBOL() {
    return 42;
}
