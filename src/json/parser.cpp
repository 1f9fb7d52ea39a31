#include "json/parser.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/text_conversion.h"

namespace PnJson {
namespace {

bool IsBlank(char16_t unit) {
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ';
}

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// True when the text at the cursor starts with the literal; the comparison stops at the first
// difference, so it never reads past the terminating zero.
bool StartsWith(const Cursor& cursor, std::u16string_view literal) {
    if (cursor.remaining < static_cast<std::int32_t>(literal.size())) {
        return false;
    }
    return std::equal(literal.begin(), literal.end(), cursor.text + cursor.pos);
}

// Counts one more open container for the life of a container's Parse; refuses past the limit.
class NestingLevel {
  public:
    explicit NestingLevel(Cursor& parseCursor)
        : cursor(parseCursor), entered(parseCursor.depth < maxNestingDepth) {
        if (entered) {
            ++cursor.depth;
        }
    }
    ~NestingLevel() {
        if (entered) {
            --cursor.depth;
        }
    }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    bool Entered() const { return entered; }

  private:
    Cursor& cursor;
    bool entered;
};

bool ErrorRecorded(const Cursor& cursor) {
    return cursor.error.column != -1;
}

// Creates and parses the next item of a container; null when none was read (the error, if
// any, is in the cursor).
std::unique_ptr<Value> ParseItem(Cursor& cursor, Value* container) {
    std::unique_ptr<Value> item(CreateValueAt(cursor, container));
    if (item != nullptr && item->Parse(cursor) == 0) {
        item.reset();
    }
    return item;
}

}  // namespace

Cursor::Cursor(const char16_t* wholeText) : text(wholeText != nullptr ? wholeText : u"") {
    const std::size_t length = std::char_traits<char16_t>::length(text);
    remaining = static_cast<std::int32_t>(
        std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
}

void SkipWhitespace(Cursor& cursor) {
    while (!cursor.AtEnd() && IsBlank(cursor.Current())) {
        cursor.Advance(1);
    }
}

void SetError(Cursor& cursor, std::int32_t position, std::int32_t code) {
    std::int32_t line = 1;
    std::int32_t column = 1;
    for (std::int32_t index = 0; index < position; ++index) {
        if (cursor.text[index] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    cursor.error.code = code;
    cursor.error.line = line;
    cursor.error.column = column;
}

Value* CreateValueAt(Cursor& cursor, Value* parent) {
    SkipWhitespace(cursor);
    if (cursor.AtEnd()) {
        return nullptr;
    }
    const char16_t unit = cursor.Current();
    switch (unit) {
        case u'"':
            return CreateValue(TypeString, parent);
        case u'[':
            return CreateValue(TypeArray, parent);
        case u't':
        case u'f':
            return CreateValue(TypeBool, parent);
        case u'n':
            return CreateValue(TypeNull, parent);
        case u'{':
            return CreateValue(TypeObject, parent);
        default:
            if (unit == u'-' || IsDigit(unit)) {
                return CreateValue(TypeLong, parent);
            }
            return nullptr;
    }
}

char16_t DecodeEscape(const char16_t* at) {
    switch (*at) {
        case u'"':
            return u'"';
        case u'/':
            return u'/';
        case u'\\':
            return u'\\';
        case u'b':
            return 8;
        case u'f':
            return 12;
        case u'n':
            return 10;
        case u'r':
            return 13;
        case u't':
            return 9;
        case u'u': {
            // Digit by digit: the terminating zero is no digit, so a short escape stops there.
            unsigned unit = 0;
            for (int digit = 1; digit <= 4; ++digit) {
                const int digitValue = lumenpyx::platform::HexDigitValue(at[digit]);
                if (digitValue < 0) {
                    return 0;
                }
                unit = unit * 16 + static_cast<unsigned>(digitValue);
            }
            return static_cast<char16_t>(unit);
        }
        default:
            return 0;
    }
}

int ParseString(Cursor& cursor, std::u16string& out) {
    SkipWhitespace(cursor);
    if (cursor.AtLastIndex() || cursor.Current() != u'"') {
        SetError(cursor, cursor.pos, errorStringExpected);
        return 0;
    }
    cursor.Advance(1);
    out.clear();
    while (!cursor.AtEnd() && cursor.Current() != u'"') {
        if (cursor.Current() == u'\\') {
            const char16_t* letter = cursor.text + cursor.pos + 1;
            const char16_t unit = DecodeEscape(letter);
            if (unit == 0) {
                SetError(cursor, cursor.pos + 1, errorInvalidEscape);
                return 0;
            }
            out.push_back(unit);
            cursor.Advance(*letter == u'u' ? 6 : 2);
            continue;
        }
        // A run of plain units goes in at once.
        const char16_t* start = cursor.text + cursor.pos;
        std::int32_t length = 0;
        while (length < cursor.remaining && start[length] != u'"' && start[length] != u'\\') {
            ++length;
        }
        out.append(start, static_cast<std::size_t>(length));
        cursor.Advance(length);
    }
    if (cursor.AtEnd()) {
        SetError(cursor, cursor.pos, errorStringUnclosed);
        return 0;
    }
    cursor.Advance(1);
    return 1;
}

int ParseInteger(Cursor& cursor, std::int32_t& out) {
    out = 0;
    bool negative = false;
    if (!cursor.AtEnd() && cursor.Current() == u'-') {
        cursor.Advance(1);
        if (cursor.AtEnd()) {
            SetError(cursor, cursor.pos, errorNumberCutShort);
            return 0;
        }
        negative = true;
    }
    // Unsigned arithmetic wraps as the 32-bit two's complement reading requires.
    std::uint32_t number = 0;
    bool anyDigit = false;
    while (!cursor.AtEnd() && IsDigit(cursor.Current())) {
        number = number * 10u + static_cast<std::uint32_t>(cursor.Current() - u'0');
        anyDigit = true;
        cursor.Advance(1);
    }
    if (!anyDigit) {
        return 0;
    }
    if (negative) {
        number = 0u - number;
    }
    out = static_cast<std::int32_t>(number);
    return 1;
}

int ValueNull::Parse(Cursor& cursor) {
    if (!StartsWith(cursor, u"null")) {
        return 0;
    }
    cursor.Advance(4);
    return 1;
}

int ValueBool::Parse(Cursor& cursor) {
    if (StartsWith(cursor, u"true")) {
        flag = 1;
        cursor.Advance(4);
        return 1;
    }
    if (StartsWith(cursor, u"false")) {
        flag = 0;
        cursor.Advance(5);
        return 1;
    }
    return 0;
}

int ValueString::Parse(Cursor& cursor) {
    return ParseString(cursor, text);
}

int ValueLong::Parse(Cursor& cursor) {
    return ParseInteger(cursor, number);
}

int ValueArray::Parse(Cursor& cursor) {
    NestingLevel level(cursor);
    if (!level.Entered()) {
        return 0;
    }
    SkipWhitespace(cursor);
    if (cursor.AtLastIndex() || cursor.Current() != u'[') {
        SetError(cursor, cursor.pos, errorArrayExpected);
        return 0;
    }
    cursor.Advance(1);
    SkipWhitespace(cursor);
    if (!cursor.AtEnd() && cursor.Current() == u']') {
        cursor.Advance(1);
        return 1;
    }
    for (;;) {
        std::unique_ptr<Value> element = ParseItem(cursor, this);
        const bool read = element != nullptr;
        if (read) {
            Append(std::move(element));
        }
        if (ErrorRecorded(cursor)) {
            return 0;
        }
        if (!read) {
            SetError(cursor, cursor.pos, errorValueMissing);
            return 0;
        }
        SkipWhitespace(cursor);
        if (!cursor.AtEnd() && cursor.Current() == u']') {
            cursor.Advance(1);
            return 1;
        }
        if (cursor.AtEnd() || cursor.Current() != u',') {
            SetError(cursor, cursor.pos, errorSeparatorExpected);
            return 0;
        }
        cursor.Advance(1);
    }
}

int ValueObject::Parse(Cursor& cursor) {
    NestingLevel level(cursor);
    if (!level.Entered()) {
        return 0;
    }
    SkipWhitespace(cursor);
    if (cursor.AtLastIndex() || cursor.Current() != u'{') {
        SetError(cursor, cursor.pos, errorObjectExpected);
        return 0;
    }
    cursor.Advance(1);
    SkipWhitespace(cursor);
    if (!cursor.AtEnd() && cursor.Current() == u'}') {
        cursor.Advance(1);
        return 1;
    }
    std::u16string key;
    if (ParseString(cursor, key) == 0) {
        return 0;
    }
    for (;;) {
        SkipWhitespace(cursor);
        if (cursor.AtLastIndex() || cursor.Current() != u':') {
            SetError(cursor, cursor.pos, errorColonExpected);
            return 0;
        }
        cursor.Advance(1);
        std::unique_ptr<Value> member = ParseItem(cursor, this);
        const bool read = member != nullptr;
        if (read) {
            Store(std::move(key), std::move(member));
        }
        if (ErrorRecorded(cursor)) {
            return 0;
        }
        if (!read) {
            SetError(cursor, cursor.pos, errorValueMissing);
            return 0;
        }
        SkipWhitespace(cursor);
        if (!cursor.AtEnd() && cursor.Current() == u'}') {
            cursor.Advance(1);
            return 1;
        }
        if (cursor.AtEnd() || cursor.Current() != u',') {
            SetError(cursor, cursor.pos, errorSeparatorExpected);
            return 0;
        }
        cursor.Advance(1);
        key.clear();
        if (ParseString(cursor, key) == 0) {
            return 0;
        }
    }
}

int Document::Parse(const char16_t* text) {
    error = Error();
    static constexpr std::int32_t rootKinds[] = {TypeBool, TypeLong, TypeString, TypeArray,
                                                 TypeObject};
    const Cursor start(text);
    for (const std::int32_t kind : rootKinds) {
        Cursor cursor(start.text, start.remaining);
        ReplaceRoot(CreateValue(kind, nullptr));
        if (value != nullptr && value->Parse(cursor) != 0) {
            return 1;
        }
        error = cursor.error;
        ReplaceRoot(nullptr);
    }
    return 0;
}

}  // namespace PnJson
