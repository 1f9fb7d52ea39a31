// The library's one export.
#include <new>
#include <string>

#include "lumenpyx/quill_client.h"
#include "record_text.h"
#include "reporter_client.h"

// Each accepted request creates a new client that belongs to the caller, whose call to Release
// deletes it.
extern "C" LUMENPYX_QUILL_EXPORT IQuillClient2* LUMENPYX_QUILL_CDECL
GetExportInterface(const QuillChar* interfaceName) {
    try {
        rquill::ClientSettings settings = rquill::SettingsFromEnvironment();
        const std::string name = rquill::Utf8Of(interfaceName);
        // Traced before the name is compared, so that a request for an unknown interface shows up
        // too.
        rquill::Trace(settings.tracePath, "export\tGetExportInterface\t" + name);
        if (name != "IQuillClient2") {
            return nullptr;
        }
        return new rquill::ReporterClient(std::move(settings));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
