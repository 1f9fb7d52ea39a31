/*
 * Sends one record through a client that lives only for the call. The format declaration goes
 * first, then one value for each declared column, in the declared order.
 */
#include "report/report_strategy.h"

#include <string>

#include "report/quill_client_wrap.h"

namespace lumenpyx {
namespace {

// Passed whole; the system never parses it.
constexpr char16_t tableDeclaration[] =
    u"merv_abtest_strategy:5645 layerid:string curver:byte consistent:bit strategyid:byte "
    u"ver:byte";

// The version of the record layout.
constexpr std::int32_t recordVersion = 1;

}  // namespace

void ReportStrategy(const std::u16string& layerId, std::int32_t curver, std::int32_t consistent,
                    std::int32_t strategyId) {
    // The wrapper owns the client, so it must stay in scope until the last Add call; its
    // destructor releases the client on both exits.
    JQuillNoTrelFileWrap wrap;
    IQuillClient2* client = wrap.Client();
    if (client == nullptr) {
        return;
    }
    client->SetFormat(QuillText(tableDeclaration));
    client->AddString(QuillText(u"layerid"), QuillText(layerId));
    client->AddInt(QuillText(u"curver"), curver);
    client->AddInt(QuillText(u"consistent"), consistent);
    client->AddInt(QuillText(u"strategyid"), strategyId);
    client->AddInt(QuillText(u"ver"), recordVersion);
}

}  // namespace lumenpyx
