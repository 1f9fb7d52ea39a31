/*
 * Turns JSON text into a tree of values with their offsets, and an offset into a line and column.
 * ScanText makes a new Scanner for each root kind until one reads. The Scanner drives the grammar,
 * whose callbacks recurse through Item, Value and Read and append each finished element or member
 * to its parent. Offsets are distances from the start of the one buffer the Scanner points into. A
 * failed attempt leaves no tree, but the nesting-limit offset it met stays in the result.
 */
#include "text_scanner.h"

#include <cstddef>
#include <utility>

#include "json/grammar.h"

namespace lumenpyx::authoring {
namespace {

using PnJson::ItemKind;

// A key's units, escapes decoded.
struct KeyText {
    std::u16string& text;
    void Plain(const char16_t* first, const char16_t* last) { text.append(first, last); }
    void Run(const char16_t* first, const char16_t* last) { text.append(first, last); }
    void Escaped(char16_t unit) { text.push_back(unit); }
};

// One attempt to read the root as one kind, with the component's grammar over the text as its
// parse reads it (up to the first zero unit), recording where each value stands.
class Scanner {
  public:
    // Keeps a pointer into scanned without copying it, so the string must outlive the scanner.
    explicit Scanner(const std::u16string& scanned) : text(scanned.c_str()), grammar(text, text) {}

    bool Root(ItemKind kind, ScannedValue& root) {
        // For a kind that does not allow blanks before the root, a leading blank is left for the
        // grammar to meet.
        if (PnJson::ReadAfterBlanks(kind)) {
            grammar.SkipBlanks();
        }
        return Value(kind, root);
    }

    std::int32_t Offset() const { return static_cast<std::int32_t>(grammar.Position() - text); }
    std::optional<std::int32_t> TooDeep() const {
        if (grammar.TooDeepAt() == nullptr) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(grammar.TooDeepAt() - text);
    }

  private:
    bool Item(ScannedValue& value) {
        grammar.SkipBlanks();
        return Value(grammar.KindAt(), value);
    }

    // Callers skip blanks first where they are allowed, so the offset is that of the value's first
    // unit. The end is set even when the read fails, and then marks where the grammar stopped.
    bool Value(ItemKind kind, ScannedValue& value) {
        value.offset = Offset();
        const bool read = Read(kind, value);
        value.end = Offset();
        return read;
    }

    // Keeps only the kind and the children; a decoded number or flag is dropped, as only its place
    // matters here.
    bool Read(ItemKind kind, ScannedValue& value) {
        switch (kind) {
            case ItemKind::string: {
                value.kind = ScannedKind::string;
                PnJson::SkippedString skipped;
                return grammar.String(skipped);
            }
            case ItemKind::number: {
                value.kind = ScannedKind::integer;
                std::int32_t number = 0;
                return grammar.Integer(number);
            }
            case ItemKind::boolean: {
                value.kind = ScannedKind::boolean;
                std::int32_t flag = 0;
                return grammar.Bool(flag);
            }
            case ItemKind::null:
                value.kind = ScannedKind::null;
                return grammar.Null();
            case ItemKind::array:
                value.kind = ScannedKind::array;
                return grammar.Array([this, &value] {
                    ScannedValue element;
                    if (!Item(element)) {
                        return false;
                    }
                    value.elements.push_back(std::move(element));
                    return true;
                });
            case ItemKind::object: {
                value.kind = ScannedKind::object;
                // Shared by both callbacks: the first fills the key, the second adds the value and
                // moves the member out, so each key must start from a fresh one.
                ScannedMember member;
                return grammar.Object(
                    [this, &member] {
                        member = ScannedMember();
                        grammar.SkipBlanks();
                        member.keyOffset = Offset();
                        KeyText key{member.key};
                        return grammar.String(key);
                    },
                    [this, &value, &member] {
                        if (!Item(member.value)) {
                            return false;
                        }
                        value.members.push_back(std::move(member));
                        return true;
                    });
            }
            case ItemKind::none:
                break;
        }
        return false;
    }

    const char16_t* text;
    PnJson::Grammar<char16_t> grammar;
};

bool IsBlank(char16_t unit) {
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ';
}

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

// Searches from the back, so in {"a":1,"a":2} the 2 is found. The pointer leads into members and
// is valid only while that vector is unchanged.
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
    // The root is tried as each kind in the component's order, each attempt from the start.
    const std::u16string terminated(text);
    ScanResult result;
    for (const ItemKind kind : PnJson::rootKinds) {
        Scanner scanner(terminated);
        ScannedValue root;
        const bool read = scanner.Root(kind, root);
        // The first attempt that goes too deep sets this, and later attempts do not overwrite it,
        // even one that succeeds.
        if (!result.tooDeep.has_value()) {
            result.tooDeep = scanner.TooDeep();
        }
        if (!read) {
            continue;
        }
        // Measured against the whole text, not just the part before a zero unit, so a zero after
        // the root counts as text too. With an object root in "{} x", after moves from 2 past the
        // blank to 3.
        auto after = static_cast<std::size_t>(scanner.Offset());
        while (after < text.size() && IsBlank(text[after])) {
            ++after;
        }
        if (after < text.size()) {
            result.textAfterRoot = static_cast<std::int32_t>(after);
        }
        result.root = std::move(root);
        break;
    }
    return result;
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
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return "a value";
}

}  // namespace lumenpyx::authoring
