#include "json/writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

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

// Writes count spaces at out; answers the position after them. Four units at a time: short runs
// do not pay for a general copy.
char16_t* SpacesAt(char16_t* out, std::int32_t count) {
    static constexpr char16_t fourSpaces[] = {u' ', u' ', u' ', u' '};
    for (; count >= 4; count -= 4) {
        std::memcpy(out, fourSpaces, sizeof(fourSpaces));
        out += 4;
    }
    for (; count > 0; --count) {
        *out++ = u' ';
    }
    return out;
}

// The units of a quoted string at most: every unit takes at most the six of its hex escape.
std::size_t QuotedRoom(std::u16string_view text) {
    return 2 + 6 * text.size();
}

// Writes the quoted text at out; answers the position after it.
char16_t* QuotedAt(char16_t* out, std::u16string_view text) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    *out++ = u'"';
    // Units are copied as they are checked: most strings are short keys, for which a separate
    // copy of each run costs more than the units themselves.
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
    return out;
}

// The units of a decimal number at most: a sign and ten digits.
constexpr std::size_t decimalRoom = 11;

char16_t* DecimalAt(char16_t* out, std::int32_t number) {
    char16_t reversed[decimalRoom];
    std::size_t length = 0;
    // The magnitude as unsigned, so that the most negative number has one too.
    std::uint32_t magnitude =
        number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    do {
        reversed[length++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) {
        *out++ = u'-';
    }
    while (length > 0) {
        *out++ = reversed[--length];
    }
    return out;
}

char16_t* UnitsAt(char16_t* out, std::u16string_view text) {
    // Unit by unit: these are a few units of punctuation or a literal.
    for (const char16_t unit : text) {
        *out++ = unit;
    }
    return out;
}

char16_t* LineBreakAt(char16_t* out) {
    out[0] = u'\r';
    out[1] = u'\n';
    return out + 2;
}

// Units written through a pointer into room of the writer's own, the tree walked once. The
// room comes in pieces that are kept as they fill, so that nothing written is copied until the
// whole text goes into its string, once.
class TextWriter {
  public:
    // Appends everything written to out, which grows once.
    void AppendTo(std::u16string& out) const {
        std::size_t total = Used();
        for (const Piece& piece : filled) {
            total += piece.used;
        }
        out.reserve(out.size() + total);
        for (const Piece& piece : filled) {
            out.append(piece.units.get(), piece.used);
        }
        out.append(current.get(), Used());
    }

    void Quoted(std::u16string_view text) { at = QuotedAt(Room(QuotedRoom(text)), text); }

    void Write(const Value& value, int pretty, int indent, int step) {
        switch (value.type) {
            case TypeNull:
                at = UnitsAt(Room(4), u"null");
                return;
            case TypeBool:
                at = UnitsAt(Room(5),
                             static_cast<const ValueBool&>(value).flag == 1 ? u"true" : u"false");
                return;
            case TypeString:
                Quoted(static_cast<const ValueString&>(value).text);
                return;
            case TypeLong:
                at = DecimalAt(Room(decimalRoom), static_cast<const ValueLong&>(value).number);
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

  private:
    struct Piece {
        std::unique_ptr<char16_t[]> units;
        std::size_t used;
    };

    void Object(const ValueObject& object, int pretty, int indent, int step) {
        const Members members = object.Entries();
        const std::int32_t inner = pretty != 0 ? indent + step : 0;
        // Each line's fixed units at most: its indentation, " : ", and "," with a line break.
        const std::size_t lineRoom = SpaceCount(inner) + 6;
        char16_t* out = Room(3);
        *out++ = u'{';
        if (pretty != 0) {
            out = LineBreakAt(out);
        }
        at = out;
        for (std::size_t index = 0; index < members.size(); ++index) {
            const std::u16string_view key = members[index].first;
            out = Room(lineRoom + QuotedRoom(key));
            out = SpacesAt(out, inner);
            out = QuotedAt(out, key);
            at = UnitsAt(out, pretty != 0 ? u" : " : u":");
            Write(*members[index].second, pretty, indent + step, step);
            out = Room(3);
            if (index + 1 < members.size()) {
                *out++ = u',';
            }
            if (pretty != 0) {
                out = LineBreakAt(out);
            }
            at = out;
        }
        out = Room(SpaceCount(pretty != 0 ? indent : 0) + 1);
        if (pretty != 0) {
            out = SpacesAt(out, indent);
        }
        *out++ = u'}';
        at = out;
    }

    void Array(const ValueArray& array, int pretty, int indent, int step) {
        const std::int32_t count = array.Count();
        const bool lines = pretty != 0 && SpreadsOverLines(array);
        const std::int32_t inner = lines ? indent + step : 0;
        // Before an element at most: the line break, and its indentation.
        const std::size_t elementRoom = SpaceCount(inner) + 2;
        at = UnitsAt(Room(1), u"[");
        for (std::int32_t index = 0; index < count; ++index) {
            if (lines) {
                at = SpacesAt(LineBreakAt(Room(elementRoom)), inner);
            }
            Write(*array.ElementAt(index), pretty, indent + step, step);
            if (index + 1 < count) {
                at = UnitsAt(Room(2), pretty != 0 ? u", " : u",");
            }
        }
        char16_t* out = Room(SpaceCount(lines ? indent : 0) + 3);
        if (lines) {
            out = SpacesAt(LineBreakAt(out), indent);
        }
        *out++ = u']';
        at = out;
    }

    std::size_t Used() const { return static_cast<std::size_t>(at - current.get()); }

    // Room for count more units at at.
    char16_t* Room(std::size_t count) {
        if (static_cast<std::size_t>(end - at) < count) {
            NewPiece(count);
        }
        return at;
    }

    void NewPiece(std::size_t count) {
        const std::size_t size = std::max(nextPieceSize, count);
        // Left uninitialised: every unit is written before it is read.
        std::unique_ptr<char16_t[]> units(new char16_t[size]);
        if (current != nullptr) {
            const std::size_t used = Used();
            filled.push_back(Piece{std::move(current), used});
        }
        current = std::move(units);
        at = current.get();
        end = at + size;
        nextPieceSize = std::min(nextPieceSize * 2, largestPieceSize);
    }

    // Pieces double up to this many units, which the heap hands out from memory it keeps
    // rather than mapping them afresh.
    static constexpr std::size_t largestPieceSize = std::size_t{32} << 10;

    std::vector<Piece> filled;
    std::unique_ptr<char16_t[]> current;
    char16_t* at = nullptr;
    char16_t* end = nullptr;
    std::size_t nextPieceSize = 256;
};

// Appends the value's text, written whole first so that out grows once.
void AppendValue(std::u16string& out, const Value& value, int pretty, int indent, int step) {
    TextWriter writer;
    writer.Write(value, pretty, indent, step);
    writer.AppendTo(out);
}

}  // namespace

void WriteQuoted(std::u16string& out, std::u16string_view text) {
    TextWriter writer;
    writer.Quoted(text);
    writer.AppendTo(out);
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
