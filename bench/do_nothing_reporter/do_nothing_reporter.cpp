// The reporter's export and one client that keeps nothing: every slot answers at once, Init
// and the field calls with success. The client has no state, so the one object serves every
// record on every thread, and Release has nothing to free.
#include <cstdint>

#include "lumenpyx/quill_client.h"

namespace {

class DoNothingClient final : public IQuillClient2 {
  public:
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved0() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Init() override { return 1; }
    std::int32_t LUMENPYX_QUILL_STDCALL Release() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved3() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved4() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL AddInt(const QuillChar*, std::int32_t) override {
        return 1;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL AddString(const QuillChar*, const QuillChar*) override {
        return 1;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved7() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved8() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved9() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved10() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved11() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved12() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved13() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved14() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved15() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved16() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved17() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL SetFormat(const QuillChar*) override { return 1; }
};

DoNothingClient client;

}  // namespace

// Answers the client whatever the interface name: lumenpyx asks only for "IQuillClient2".
extern "C" LUMENPYX_QUILL_EXPORT IQuillClient2* LUMENPYX_QUILL_CDECL
GetExportInterface(const QuillChar*) {
    return &client;
}
