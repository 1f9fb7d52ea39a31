/*
 * Reads one spooled line back into a declaration and a list of name and value texts.
 * ParseSpoolRecord checks the shape from the outside in and gives up the whole line at the first
 * mismatch, so a caller never gets a partly filled record. TextOfValue flattens each field's
 * value.
 */
#include "spool_record.h"

#include "command_line_text.h"
#include "json/value.h"

namespace pyx {
namespace {

// A value that is neither a string nor a long becomes "?" and does not reject the record; the
// number 37 becomes "37".
std::string TextOfValue(const PnJson::Handle& value) {
    switch (value.Type()) {
        case PnJson::TypeString:
            return Utf8Of(value.AsString());
        case PnJson::TypeLong:
            return std::to_string(value.AsInt());
        default:
            return "?";
    }
}

}  // namespace

std::optional<SpoolRecord> ParseSpoolRecord(const std::string& utf8Line) {
    PnJson::Document document;
    const std::u16string text = TextOfArgument(utf8Line);
    // The order matters: members are asked for only once the text has parsed and proved to be an
    // object. Members other than these two are ignored.
    if (document.Parse(text.c_str()) == 0 || document.Type() != PnJson::TypeObject ||
        !document.HasMember(u"declaration") || !document.HasMember(u"fields")) {
        return std::nullopt;
    }
    SpoolRecord record;
    const char16_t* declaration = document.Member(u"declaration").AsString();
    if (declaration == nullptr) {
        return std::nullopt;
    }
    record.declaration = Utf8Of(declaration);
    PnJson::Handle fields = document.Member(u"fields");
    if (fields.Type() != PnJson::TypeArray) {
        return std::nullopt;
    }
    for (std::int32_t index = 0; index < fields.Size(); ++index) {
        PnJson::Handle field = fields.Element(index);
        // A field must be a pair: ["ver",2] is stored as "ver" and "2", while ["ver"] alone
        // rejects the whole line.
        if (field.Type() != PnJson::TypeArray || field.Size() != 2) {
            return std::nullopt;
        }
        const char16_t* name = field.Element(0).AsString();
        if (name == nullptr) {
            return std::nullopt;
        }
        record.fields.emplace_back(Utf8Of(name), TextOfValue(field.Element(1)));
    }
    return record;
}

}  // namespace pyx
