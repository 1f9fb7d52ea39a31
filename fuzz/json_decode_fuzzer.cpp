// DecodeText and Parse on the raw bytes of a file, as a load does. Whatever parses must save as
// bytes that decode and parse again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "json/files.h"
#include "json/value.h"

namespace {

// The zero bytes a load puts after a file's bytes.
constexpr std::size_t terminatingZeros = 4;

std::optional<std::u16string> Decode(std::string bytes) {
    bytes.append(terminatingZeros, '\0');
    return PnJson::DecodeText(bytes.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::u16string> text =
        Decode(std::string(reinterpret_cast<const char*>(data), size));
    if (!text.has_value()) {
        return 0;
    }
    PnJson::Document document;
    if (document.Parse(text->c_str()) == 0) {
        return 0;
    }
    const std::u16string written = document.ToText();
    const std::optional<std::string> saved = PnJson::EncodeText(written.c_str());
    if (!saved.has_value()) {
        std::abort();
    }
    const std::optional<std::u16string> reread = Decode(*saved);
    PnJson::Document again;
    if (!reread.has_value() || again.Parse(reread->c_str()) == 0) {
        std::abort();
    }
    return 0;
}
