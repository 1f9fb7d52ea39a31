#include "json/writer.h"

#include "json/value.h"

namespace PnJson {
namespace {

constexpr std::u16string_view lineBreak = u"\r\n";

// The short escape letter of a unit, or 0 when it has none.
constexpr char16_t ShortEscape(char16_t unit) {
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

constexpr bool NeedsHexEscape(char16_t unit) {
    return (unit >= 1 && unit <= 31) || (unit >= 127 && unit <= 255);
}

// Which of the units below 256 are written as they are; every unit from 256 up is.
struct PlainUnits {
    constexpr PlainUnits() {
        for (unsigned unit = 0; unit < 256; ++unit) {
            plain[unit] = ShortEscape(static_cast<char16_t>(unit)) == 0 &&
                          !NeedsHexEscape(static_cast<char16_t>(unit));
        }
    }
    bool plain[256] = {};
};

constexpr PlainUnits plainUnits;

bool WrittenAsItIs(char16_t unit) {
    return unit >= 256 || plainUnits.plain[unit];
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

std::size_t Spaces(std::int32_t count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t QuotedLength(std::u16string_view text) {
    std::size_t length = 2;
    for (const char16_t unit : text) {
        length += WrittenAsItIs(unit) ? 1 : (ShortEscape(unit) != 0 ? 2 : 6);
    }
    return length;
}

std::size_t DecimalLength(std::int32_t number) {
    std::size_t length = number < 0 ? 2 : 1;
    for (std::int32_t rest = number / 10; rest != 0; rest /= 10) {
        ++length;
    }
    return length;
}

bool SpreadsOverLines(const ValueArray& array) {
    const std::int32_t count = array.Count();
    return count > 1 || (count == 1 && (array.ElementAt(0)->type == TypeObject ||
                                        array.ElementAt(0)->type == TypeArray));
}

// The number of units Write appends for the value, so that the text is allocated once.
std::size_t WrittenLength(const Value& value, int pretty, int indent, int step) {
    switch (value.type) {
        case TypeNull:
            return 4;
        case TypeBool:
            return static_cast<const ValueBool&>(value).flag == 1 ? 4 : 5;
        case TypeString:
            return QuotedLength(static_cast<const ValueString&>(value).text);
        case TypeLong:
            return DecimalLength(static_cast<const ValueLong&>(value).number);
        case TypeObject: {
            const Members& members = static_cast<const ValueObject&>(value).Entries();
            std::size_t length = 2 + (pretty != 0 ? 2 + Spaces(indent) : 0);
            for (const auto& member : members) {
                length += (pretty != 0 ? Spaces(indent + step) + 3 + 2 : 1) +
                          QuotedLength(member.first) +
                          WrittenLength(*member.second, pretty, indent + step, step) + 1;
            }
            // The last member has no comma.
            return members.empty() ? length : length - 1;
        }
        case TypeArray: {
            const auto& array = static_cast<const ValueArray&>(value);
            const bool lines = pretty != 0 && SpreadsOverLines(array);
            const std::int32_t count = array.Count();
            std::size_t length = 2 + (lines ? 4 + Spaces(indent) : 0);
            for (std::int32_t index = 0; index < count; ++index) {
                length += (lines ? (index > 0 ? 2 : 0) + Spaces(indent + step) : 0) +
                          WrittenLength(*array.ElementAt(index), pretty, indent + step, step);
                if (index + 1 < count) {
                    length += pretty != 0 ? 2 : 1;
                }
            }
            return length;
        }
        default:
            return 0;
    }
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
    const bool lines = pretty != 0 && SpreadsOverLines(*this);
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
    if (value == nullptr) {
        return text;
    }
    text.reserve(WrittenLength(*value, 1, 0, 4));
    if (value->Write(text, 1, 0, 4) == 0) {
        text.clear();
    }
    return text;
}

}  // namespace PnJson
