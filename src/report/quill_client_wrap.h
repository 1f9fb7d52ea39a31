// One use of the reporter library: its module and, when one could be had, a usable client.
#pragma once

#include <string>

#include "lumenpyx/quill_client.h"
#include "platform/platform.h"

namespace lumenpyx {

class JQuillNoTrelFileWrap final {
  public:
    // Locates the library and creates the client.
    JQuillNoTrelFileWrap();
    // Releases the client, when there is one.
    ~JQuillNoTrelFileWrap();
    JQuillNoTrelFileWrap(const JQuillNoTrelFileWrap&) = delete;
    JQuillNoTrelFileWrap& operator=(const JQuillNoTrelFileWrap&) = delete;

    // Virtual in a final class on purpose: the wrapper's layout has this one vtable slot. The
    // name is a constant, zero-terminated: nothing is made or freed for it on each report.
    virtual const char16_t* GetInterfaceName();

    // Null when there is no usable client.
    IQuillClient2* Client() const { return client; }

  private:
    // The client of the library's GetExportInterface whose Init answered nonzero; a client
    // whose Init answered 0 is released at once.
    IQuillClient2* CreateClient();

    platform::ModuleHandle module = nullptr;
    IQuillClient2* client = nullptr;
};

// The reporter's strings are UTF-16 units, whatever the character type of the build.
inline const QuillChar* QuillText(const char16_t* text) {
    return reinterpret_cast<const QuillChar*>(text);
}

inline const QuillChar* QuillText(const std::u16string& text) {
    return QuillText(text.c_str());
}

}  // namespace lumenpyx
