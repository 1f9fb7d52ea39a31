#include "json/writer.h"

#include "json/value.h"

namespace PnJson {
namespace {

constexpr std::u16string_view lineBreak = u"\r\n";

// The short escape letter of a unit, or 0 when it has none.
char16_t ShortEscape(char16_t unit) {
    switch (unit) {
        case 8:
            return u'b';
        case 9:
            return u't';
        case 10:
            return u'n';
        case 12:
            return u'f';
        case 13:
            return u'r';
        case u'"':
            return u'"';
        case u'/':
            return u'/';
        case u'\\':
            return u'\\';
        default:
            return 0;
    }
}

bool NeedsHexEscape(char16_t unit) {
    return (unit >= 1 && unit <= 31) || (unit >= 127 && unit <= 255);
}

bool WrittenAsItIs(char16_t unit) {
    return ShortEscape(unit) == 0 && !NeedsHexEscape(unit);
}

void AppendHexEscape(std::u16string& out, char16_t unit) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    const char16_t escape[] = {u'\\',
                               u'u',
                               digits[(unit >> 12) & 0xF],
                               digits[(unit >> 8) & 0xF],
                               digits[(unit >> 4) & 0xF],
                               digits[unit & 0xF]};
    out.append(escape, 6);
}

void AppendDecimal(std::u16string& out, std::int32_t number) {
    char16_t digits[12];
    std::size_t start = sizeof(digits) / sizeof(digits[0]);
    // The magnitude as unsigned, so that the most negative number has one too.
    std::uint32_t magnitude =
        number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    do {
        digits[--start] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) {
        digits[--start] = u'-';
    }
    out.append(digits + start, sizeof(digits) / sizeof(digits[0]) - start);
}

}  // namespace

void WriteQuoted(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t runEnd = index;
        while (runEnd < text.size() && WrittenAsItIs(text[runEnd])) {
            ++runEnd;
        }
        out.append(text.substr(index, runEnd - index));
        if (runEnd == text.size()) {
            break;
        }
        const char16_t unit = text[runEnd];
        const char16_t letter = ShortEscape(unit);
        if (letter != 0) {
            out.push_back(u'\\');
            out.push_back(letter);
        } else {
            AppendHexEscape(out, unit);
        }
        index = runEnd + 1;
    }
    out.push_back(u'"');
}

void AppendSpaces(std::u16string& out, std::int32_t count) {
    if (count > 0) {
        out.append(static_cast<std::size_t>(count), u' ');
    }
}

int ValueNull::Write(std::u16string& out, int, int, int) const {
    out.append(u"null");
    return 1;
}

int ValueBool::Write(std::u16string& out, int, int, int) const {
    out.append(flag == 1 ? u"true" : u"false");
    return 1;
}

int ValueString::Write(std::u16string& out, int, int, int) const {
    WriteQuoted(out, text);
    return 1;
}

int ValueLong::Write(std::u16string& out, int, int, int) const {
    AppendDecimal(out, number);
    return 1;
}

int ValueObject::Write(std::u16string& out, int pretty, int indent, int step) const {
    out.push_back(u'{');
    if (pretty != 0) {
        out.append(lineBreak);
    }
    for (auto member = members.begin(); member != members.end();) {
        if (pretty != 0) {
            AppendSpaces(out, indent + step);
        }
        WriteQuoted(out, member->first);
        out.append(pretty != 0 ? u" : " : u":");
        member->second->Write(out, pretty, indent + step, step);
        if (++member != members.end()) {
            out.push_back(u',');
        }
        if (pretty != 0) {
            out.append(lineBreak);
        }
    }
    if (pretty != 0) {
        AppendSpaces(out, indent);
    }
    out.push_back(u'}');
    return 1;
}

int ValueArray::Write(std::u16string& out, int pretty, int indent, int step) const {
    const std::size_t count = elements.size();
    // One element is enough to spread over lines when it is a container itself.
    const bool multiLine =
        count > 1 ||
        (count == 1 && (elements[0]->type == TypeObject || elements[0]->type == TypeArray));
    const bool lines = pretty != 0 && multiLine;
    out.push_back(u'[');
    if (lines) {
        out.append(lineBreak);
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (lines) {
            if (index > 0) {
                out.append(lineBreak);
            }
            AppendSpaces(out, indent + step);
        }
        elements[index]->Write(out, pretty, indent + step, step);
        if (index + 1 < count) {
            out.push_back(u',');
            if (pretty != 0) {
                out.push_back(u' ');
            }
        }
    }
    if (lines) {
        out.append(lineBreak);
        AppendSpaces(out, indent);
    }
    out.push_back(u']');
    return 1;
}

std::u16string Document::ToText() const {
    std::u16string text;
    if (value != nullptr && value->Write(text, 1, 0, 4) == 0) {
        text.clear();
    }
    return text;
}

}  // namespace PnJson
