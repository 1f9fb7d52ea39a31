#include "json/writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "json/escapes.h"
#include "json/value.h"

namespace PnJson {
namespace {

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

// Units written as they are: all from 256 up but a surrogate without its partner.
bool WrittenAsItIs(std::u16string_view text, std::size_t position) {
    const char16_t unit = text[position];
    if (unit < 256) {
        return plainUnits.plain[unit];
    }
    return (unit < 0xD800 || unit > 0xDFFF) || !IsLoneSurrogateAt(text, position);
}

std::size_t SpaceCount(std::int32_t count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool SpreadsOverLines(const ValueArray& array) {
    const std::int32_t count = array.Count();
    return count > 1 || (count == 1 && (array.ElementAt(0)->type == TypeObject ||
                                        array.ElementAt(0)->type == TypeArray));
}

// Units written once through a pointer into room that grows by doubling, so that the tree is
// walked once and no room is filled before it is written.
class TextWriter {
  public:
    // The units written so far.
    std::u16string_view Text() const {
        return std::u16string_view(units.get(), static_cast<std::size_t>(at - units.get()));
    }

    void Units(std::u16string_view text) {
        Reserve(text.size());
        // Unit by unit: these are a few units of punctuation or a literal.
        for (const char16_t unit : text) {
            *at++ = unit;
        }
    }
    void Unit(char16_t unit) {
        Reserve(1);
        *at++ = unit;
    }
    // Indentation four units at a time: short runs do not pay for a general copy.
    void Spaces(std::int32_t count) {
        static constexpr char16_t fourSpaces[] = {u' ', u' ', u' ', u' '};
        Reserve(SpaceCount(count));
        for (; count >= 4; count -= 4) {
            std::memcpy(at, fourSpaces, sizeof(fourSpaces));
            at += 4;
        }
        for (; count > 0; --count) {
            *at++ = u' ';
        }
    }
    void LineBreak() {
        Reserve(2);
        at[0] = u'\r';
        at[1] = u'\n';
        at += 2;
    }

    void Quoted(std::u16string_view text) {
        static constexpr char16_t digits[] = u"0123456789abcdef";
        // Every unit takes at most the six of its hexadecimal escape.
        Reserve(2 + 6 * text.size());
        char16_t* out = at;
        *out++ = u'"';
        // Units are copied as they are checked: most strings are short keys, for which a
        // separate copy of each run costs more than the units themselves.
        for (std::size_t position = 0; position < text.size(); ++position) {
            const char16_t unit = text[position];
            if (WrittenAsItIs(text, position)) {
                *out++ = unit;
                continue;
            }
            out[0] = u'\\';
            const char16_t letter = ShortEscape(unit);
            if (letter != 0) {
                out[1] = letter;
                out += 2;
            } else {
                out[1] = u'u';
                out[2] = digits[(unit >> 12) & 0xF];
                out[3] = digits[(unit >> 8) & 0xF];
                out[4] = digits[(unit >> 4) & 0xF];
                out[5] = digits[unit & 0xF];
                out += 6;
            }
        }
        *out++ = u'"';
        at = out;
    }

    void Decimal(std::int32_t number) {
        char16_t reversed[12];
        Reserve(std::size(reversed));
        std::size_t length = 0;
        // The magnitude as unsigned, so that the most negative number has one too.
        std::uint32_t magnitude = number < 0 ? 0u - static_cast<std::uint32_t>(number)
                                             : static_cast<std::uint32_t>(number);
        do {
            reversed[length++] = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0) {
            *at++ = u'-';
        }
        while (length > 0) {
            *at++ = reversed[--length];
        }
    }

    void Write(const Value& value, int pretty, int indent, int step) {
        switch (value.type) {
            case TypeNull:
                Units(u"null");
                return;
            case TypeBool:
                Units(static_cast<const ValueBool&>(value).flag == 1 ? u"true" : u"false");
                return;
            case TypeString:
                Quoted(static_cast<const ValueString&>(value).text);
                return;
            case TypeLong:
                Decimal(static_cast<const ValueLong&>(value).number);
                return;
            case TypeObject:
                Object(static_cast<const ValueObject&>(value), pretty, indent, step);
                return;
            case TypeArray:
                Array(static_cast<const ValueArray&>(value), pretty, indent, step);
                return;
            default:
                return;
        }
    }

    void Object(const ValueObject& object, int pretty, int indent, int step) {
        const Members members = object.Entries();
        Unit(u'{');
        if (pretty != 0) {
            LineBreak();
        }
        for (std::size_t index = 0; index < members.size(); ++index) {
            if (pretty != 0) {
                Spaces(indent + step);
            }
            Quoted(members[index].first);
            Units(pretty != 0 ? u" : " : u":");
            Write(*members[index].second, pretty, indent + step, step);
            if (index + 1 < members.size()) {
                Unit(u',');
            }
            if (pretty != 0) {
                LineBreak();
            }
        }
        if (pretty != 0) {
            Spaces(indent);
        }
        Unit(u'}');
    }

    void Array(const ValueArray& array, int pretty, int indent, int step) {
        const std::int32_t count = array.Count();
        const bool lines = pretty != 0 && SpreadsOverLines(array);
        Unit(u'[');
        if (lines) {
            LineBreak();
        }
        for (std::int32_t index = 0; index < count; ++index) {
            if (lines) {
                if (index > 0) {
                    LineBreak();
                }
                Spaces(indent + step);
            }
            Write(*array.ElementAt(index), pretty, indent + step, step);
            if (index + 1 < count) {
                Unit(u',');
                if (pretty != 0) {
                    Unit(u' ');
                }
            }
        }
        if (lines) {
            LineBreak();
            Spaces(indent);
        }
        Unit(u']');
    }

  private:
    // Makes room for count more units after at.
    void Reserve(std::size_t count) {
        if (static_cast<std::size_t>(end - at) >= count) {
            return;
        }
        const std::size_t size = static_cast<std::size_t>(at - units.get());
        const std::size_t capacity =
            std::max({static_cast<std::size_t>(end - units.get()) * 2, size + count, firstRoom});
        // Left uninitialised: every unit is written before it is read.
        std::unique_ptr<char16_t[]> grown(new char16_t[capacity]);
        std::copy(units.get(), at, grown.get());
        units = std::move(grown);
        at = units.get() + size;
        end = units.get() + capacity;
    }

    static constexpr std::size_t firstRoom = 256;

    std::unique_ptr<char16_t[]> units;
    char16_t* at = nullptr;
    char16_t* end = nullptr;
};

// Appends the value's text, written whole first so that out grows once.
void AppendValue(std::u16string& out, const Value& value, int pretty, int indent, int step) {
    TextWriter writer;
    writer.Write(value, pretty, indent, step);
    out.append(writer.Text());
}

}  // namespace

void WriteQuoted(std::u16string& out, std::u16string_view text) {
    TextWriter writer;
    writer.Quoted(text);
    out.append(writer.Text());
}

void AppendSpaces(std::u16string& out, std::int32_t count) {
    if (count > 0) {
        out.append(static_cast<std::size_t>(count), u' ');
    }
}

int ValueNull::Write(std::u16string& out, int pretty, int indent, int step) const {
    AppendValue(out, *this, pretty, indent, step);
    return 1;
}

int ValueBool::Write(std::u16string& out, int pretty, int indent, int step) const {
    AppendValue(out, *this, pretty, indent, step);
    return 1;
}

int ValueString::Write(std::u16string& out, int pretty, int indent, int step) const {
    AppendValue(out, *this, pretty, indent, step);
    return 1;
}

int ValueLong::Write(std::u16string& out, int pretty, int indent, int step) const {
    AppendValue(out, *this, pretty, indent, step);
    return 1;
}

int ValueObject::Write(std::u16string& out, int pretty, int indent, int step) const {
    AppendValue(out, *this, pretty, indent, step);
    return 1;
}

int ValueArray::Write(std::u16string& out, int pretty, int indent, int step) const {
    AppendValue(out, *this, pretty, indent, step);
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
