// The DLL's entry point: every notification is accepted and nothing is done; the engine is
// built on first use and torn down by the module's at-exit list.
extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* reserved) {
    static_cast<void>(module);
    static_cast<void>(reason);
    static_cast<void>(reserved);
    return 1;
}
