// The tester object a host gets from DllGetClassObject: a reference count and a method table,
// every method forwarding to the one process-wide engine.
#pragma once

#include <atomic>
#include <cstdint>

#include "lumenpyx/tester.h"

namespace lumenpyx {

// Slots 3 to 5: the engine's operations. No C++ exception may leave them: a host built with
// another compiler cannot catch one, so it would end the host process.
class JABTesterImpl : public IJABTester {
  public:
    int32_t LUMENPYX_STDCALL Initialize(const LumenpyxChar* dataDirectory) override;
    int32_t LUMENPYX_STDCALL Uninitialize() override;
    int32_t LUMENPYX_STDCALL QueryStrategy(const LumenpyxChar* layerId) override;
};

// Slots 0 to 2 and the reference count, which starts at 0.
template <typename Implementation>
class JComObject : public Implementation {
  public:
    int32_t LUMENPYX_STDCALL QueryInterface(const LumenpyxGuid* iid, void** out) override;
    uint32_t LUMENPYX_STDCALL AddRef() override;
    uint32_t LUMENPYX_STDCALL Release() override;

  protected:
    virtual ~JComObject() = default;

  private:
    std::atomic<int32_t> referenceCount{0};
};

// The concrete class DllGetClassObject creates.
template <typename Implementation>
class JDllComObject final : public JComObject<Implementation> {};

// GUIDs compare as sixteen raw bytes.
bool SameGuid(const LumenpyxGuid& left, const LumenpyxGuid& right);

}  // namespace lumenpyx
