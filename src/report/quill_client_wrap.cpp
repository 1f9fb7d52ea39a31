/*
 * Obtains a reporter client through a chain in which each step can end in null: module, exported
 * symbol, created object, successful Init. The constructor runs the chain once, and the destructor
 * releases what it yielded.
 */
#include "report/quill_client_wrap.h"

#include <bit>

#include "report/reporter_library.h"

namespace lumenpyx {

// CreateClient reads module, so module has to be set before the body runs.
JQuillNoTrelFileWrap::JQuillNoTrelFileWrap() : module(LocateReporterLibrary()) {
    client = CreateClient();
}

JQuillNoTrelFileWrap::~JQuillNoTrelFileWrap() {
    if (client != nullptr) {
        client->Release();
    }
}

const char16_t* JQuillNoTrelFileWrap::GetInterfaceName() {
    return u"IQuillClient2";
}

IQuillClient2* JQuillNoTrelFileWrap::CreateClient() {
    if (module == nullptr) {
        return nullptr;
    }
    void* symbol = platform::CurrentPlatform().FindSymbol(module, "GetExportInterface");
    if (symbol == nullptr) {
        return nullptr;
    }
    const auto getExportInterface = std::bit_cast<QuillGetExportInterface>(symbol);
    IQuillClient2* created = getExportInterface(QuillText(GetInterfaceName()));
    if (created == nullptr) {
        return nullptr;
    }
    if (created->Init() == 0) {
        created->Release();
        return nullptr;
    }
    return created;
}

}  // namespace lumenpyx
