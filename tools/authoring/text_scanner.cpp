#include "text_scanner.h"

#include "json/parser.h"
#include "platform/text_conversion.h"

namespace lumenpyx::authoring {
namespace {

bool IsBlank(char16_t unit) {
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ';
}

class Scanner {
  public:
    explicit Scanner(std::u16string_view scanned) : text(scanned) {}

    ScanResult Scan() {
        ScanResult result;
        ScannedValue root;
        // Bools and integers are tried at the very start, the other kinds after blanks.
        const bool startsBare = !text.empty() && (text[0] == u't' || text[0] == u'f' ||
                                                  text[0] == u'-' || IsDigit(text[0]));
        if (!startsBare) {
            SkipBlanks();
            if (Current() != u'"' && Current() != u'[' && Current() != u'{') {
                return result;
            }
        }
        if (Value(root, 0)) {
            SkipBlanks();
            if (pos < text.size()) {
                result.textAfterRoot = static_cast<std::int32_t>(pos);
            }
            result.root = std::move(root);
        }
        result.tooDeep = tooDeep;
        return result;
    }

  private:
    static bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

    bool AtEnd() const { return pos >= text.size(); }
    char16_t Current() const { return AtEnd() ? u'\0' : text[pos]; }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(text[pos])) {
            ++pos;
        }
    }

    bool Literal(std::u16string_view literal) {
        if (text.substr(pos, literal.size()) != literal) {
            return false;
        }
        pos += literal.size();
        return true;
    }

    bool Value(ScannedValue& value, std::int32_t depth) {
        value.offset = static_cast<std::int32_t>(pos);
        bool read = false;
        switch (Current()) {
            case u'"':
                value.kind = ScannedKind::string;
                read = String(nullptr);
                break;
            case u'[':
                value.kind = ScannedKind::array;
                read = Container(value, depth);
                break;
            case u'{':
                value.kind = ScannedKind::object;
                read = Container(value, depth);
                break;
            case u't':
            case u'f':
                value.kind = ScannedKind::boolean;
                read = Literal(u"true") || Literal(u"false");
                break;
            case u'n':
                value.kind = ScannedKind::null;
                read = Literal(u"null");
                break;
            default:
                value.kind = ScannedKind::integer;
                read = Integer();
                break;
        }
        value.end = static_cast<std::int32_t>(pos);
        return read;
    }

    bool Integer() {
        if (Current() == u'-') {
            ++pos;
        }
        const std::size_t first = pos;
        while (!AtEnd() && IsDigit(text[pos])) {
            ++pos;
        }
        return pos > first;
    }

    // A quoted string at pos; its decoded text into out when out is not null.
    bool String(std::u16string* out) {
        if (pos + 1 >= text.size() || text[pos] != u'"') {
            return false;
        }
        ++pos;
        while (!AtEnd() && text[pos] != u'"') {
            char16_t unit = text[pos];
            if (unit == u'\\') {
                const std::size_t length = EscapeLength();
                if (length == 0) {
                    return false;
                }
                unit = DecodedEscape();
                pos += length;
            } else {
                ++pos;
            }
            if (out != nullptr) {
                out->push_back(unit);
            }
        }
        if (AtEnd()) {
            return false;
        }
        ++pos;
        return true;
    }

    // The code units of the escape at pos (a backslash), or 0 when it is not valid.
    std::size_t EscapeLength() const {
        if (pos + 1 >= text.size()) {
            return 0;
        }
        if (text[pos + 1] != u'u') {
            return std::u16string_view(u"\"/\\bfnrt").find(text[pos + 1]) ==
                           std::u16string_view::npos
                       ? 0
                       : 2;
        }
        if (pos + 6 > text.size()) {
            return 0;
        }
        for (std::size_t index = pos + 2; index < pos + 6; ++index) {
            if (lumenpyx::platform::HexDigitValue(text[index]) < 0) {
                return 0;
            }
        }
        return DecodedEscape() == 0 ? 0 : 6;
    }

    char16_t DecodedEscape() const {
        switch (text[pos + 1]) {
            case u'b':
                return u'\b';
            case u'f':
                return u'\f';
            case u'n':
                return u'\n';
            case u'r':
                return u'\r';
            case u't':
                return u'\t';
            case u'u': {
                unsigned unit = 0;
                for (std::size_t index = pos + 2; index < pos + 6; ++index) {
                    unit = unit * 16 +
                           static_cast<unsigned>(lumenpyx::platform::HexDigitValue(text[index]));
                }
                return static_cast<char16_t>(unit);
            }
            default:
                return text[pos + 1];
        }
    }

    // An array or an object at pos, its elements or members recorded.
    bool Container(ScannedValue& value, std::int32_t depth) {
        if (depth >= PnJson::maxNestingDepth) {
            if (!tooDeep.has_value()) {
                tooDeep = static_cast<std::int32_t>(pos);
            }
            return false;
        }
        const bool object = value.kind == ScannedKind::object;
        const char16_t closing = object ? u'}' : u']';
        if (pos + 1 >= text.size()) {
            return false;
        }
        ++pos;
        SkipBlanks();
        if (Current() == closing) {
            ++pos;
            return true;
        }
        for (;;) {
            if (object) {
                ScannedMember member;
                SkipBlanks();
                member.keyOffset = static_cast<std::int32_t>(pos);
                if (!String(&member.key)) {
                    return false;
                }
                SkipBlanks();
                if (Current() != u':' || pos + 1 >= text.size()) {
                    return false;
                }
                ++pos;
                SkipBlanks();
                if (!Value(member.value, depth + 1)) {
                    return false;
                }
                value.members.push_back(std::move(member));
            } else {
                ScannedValue element;
                SkipBlanks();
                if (!Value(element, depth + 1)) {
                    return false;
                }
                value.elements.push_back(std::move(element));
            }
            SkipBlanks();
            if (Current() == closing) {
                ++pos;
                return true;
            }
            if (Current() != u',') {
                return false;
            }
            ++pos;
        }
    }

    std::u16string_view text;
    std::size_t pos = 0;
    std::optional<std::int32_t> tooDeep;
};

}  // namespace

TextPosition PositionOf(std::u16string_view text, std::int32_t offset) {
    TextPosition position;
    for (std::int32_t index = 0; index < offset && index < static_cast<std::int32_t>(text.size());
         ++index) {
        if (text[index] == u'\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

const ScannedValue* ScannedValue::Member(std::u16string_view key) const {
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
        if (member->key == key) {
            return &member->value;
        }
    }
    return nullptr;
}

std::int32_t ScannedValue::KeyOffset(std::u16string_view key) const {
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
        if (member->key == key) {
            return member->keyOffset;
        }
    }
    return offset;
}

ScanResult ScanText(std::u16string_view text) {
    return Scanner(text).Scan();
}

const char* KindName(ScannedKind kind) {
    switch (kind) {
        case ScannedKind::null:
            return "null";
        case ScannedKind::boolean:
            return "a bool";
        case ScannedKind::string:
            return "a string";
        case ScannedKind::integer:
            return "an integer";
        case ScannedKind::array:
            return "an array";
        case ScannedKind::object:
            return "an object";
    }
    return "a value";
}

}  // namespace lumenpyx::authoring
