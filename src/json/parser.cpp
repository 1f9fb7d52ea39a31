#include "json/parser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/text_conversion.h"

namespace PnJson {
namespace {

bool IsBlank(char16_t unit) {
    constexpr std::uint64_t blanks = (std::uint64_t{1} << u'\t') | (std::uint64_t{1} << u'\n') |
                                     (std::uint64_t{1} << u'\r') | (std::uint64_t{1} << u' ');
    return unit <= u' ' && ((blanks >> unit) & 1) != 0;
}

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// SkipWhitespace, inline for the parser itself: blanks stand between almost all tokens.
inline void SkipBlanks(Cursor& cursor) {
    const char16_t* const start = cursor.text + cursor.pos;
    const char16_t* const end = start + std::max(cursor.remaining, 0);
    const char16_t* at = start;
    // Indentation is long runs of spaces after a line break: four at a time where the text
    // has four more units.
    static constexpr char16_t fourSpaces[] = {u' ', u' ', u' ', u' '};
    for (;;) {
        while (end - at >= 4 && std::memcmp(at, fourSpaces, sizeof(fourSpaces)) == 0) {
            at += 4;
        }
        if (at == end || !IsBlank(*at)) {
            break;
        }
        ++at;
    }
    cursor.Advance(static_cast<std::int32_t>(at - start));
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
Value* ParseItem(Cursor& cursor, Value* container) {
    std::unique_ptr<Value> item(CreateValueAt(cursor, container));
    if (item != nullptr && item->Parse(cursor) == 0) {
        item.reset();
    }
    return item.release();
}

// Destroys an item a container did not take.
void Discard(Arena*, Value* element) {
    delete element;
}

void Discard(Arena* arena, PendingItem& member) {
    member.key.Release(arena);
    delete member.value;
}

// The pending items of one container's Parse on its stack in the cursor. Whatever it has not
// taken when the Parse ends, by an exception, is destroyed.
template <typename Item>
class PendingItems {
  public:
    PendingItems(std::vector<Item>& itemStack, Arena* containerArena)
        : stack(itemStack), arena(containerArena), base(itemStack.size()) {}
    ~PendingItems() {
        for (std::size_t index = base; index < stack.size(); ++index) {
            Discard(arena, stack[index]);
        }
        stack.resize(base);
    }
    PendingItems(const PendingItems&) = delete;
    PendingItems& operator=(const PendingItems&) = delete;

    std::size_t Count() const { return stack.size() - base; }
    Item* begin() { return stack.data() + base; }
    Item* end() { return stack.data() + stack.size(); }
    void Push(const Item& item) { stack.push_back(item); }
    // The last item pushed: nested containers have dropped theirs by the time they return.
    Item& Last() { return stack.back(); }
    // Drops the items from the stack once the container has taken them.
    void Taken() { stack.resize(base); }

  private:
    std::vector<Item>& stack;
    Arena* arena;
    std::size_t base;
};

bool KeyBefore(const PendingItem& first, const PendingItem& second) {
    return first.key.View() < second.key.View();
}

// A quoted string at the cursor. Its units are left in units: a view into the text itself when
// the string has no escape, else into the cursor's scratch text. 0 with the error recorded;
// units then holds what was read (and its data stays null when no quotation mark was).
int ReadString(Cursor& cursor, std::u16string_view& units) {
    SkipBlanks(cursor);
    if (cursor.AtLastIndex() || cursor.Current() != u'"') {
        SetError(cursor, cursor.pos, errorStringExpected);
        return 0;
    }
    cursor.Advance(1);
    const char16_t* const start = cursor.text + cursor.pos;
    const char16_t* const end = start + cursor.remaining;
    const char16_t* at = start;
    while (at != end && *at != u'"' && *at != u'\\') {
        ++at;
    }
    if (at != end && *at == u'"') {
        units = std::u16string_view(start, static_cast<std::size_t>(at - start));
        cursor.Advance(static_cast<std::int32_t>(at - start) + 1);
        return 1;
    }
    std::u16string& decoded = cursor.scratch;
    decoded.assign(start, at);
    cursor.Advance(static_cast<std::int32_t>(at - start));
    while (!cursor.AtEnd() && cursor.Current() != u'"') {
        if (cursor.Current() == u'\\') {
            const char16_t* letter = cursor.text + cursor.pos + 1;
            const char16_t unit = DecodeEscape(letter);
            if (unit == 0) {
                units = decoded;
                SetError(cursor, cursor.pos + 1, errorInvalidEscape);
                return 0;
            }
            decoded.push_back(unit);
            cursor.Advance(*letter == u'u' ? 6 : 2);
            continue;
        }
        // A run of plain units goes in at once.
        const char16_t* run = cursor.text + cursor.pos;
        std::int32_t length = 0;
        while (length < cursor.remaining && run[length] != u'"' && run[length] != u'\\') {
            ++length;
        }
        decoded.append(run, static_cast<std::size_t>(length));
        cursor.Advance(length);
    }
    units = decoded;
    if (cursor.AtEnd()) {
        SetError(cursor, cursor.pos, errorStringUnclosed);
        return 0;
    }
    cursor.Advance(1);
    return 1;
}

}  // namespace

Cursor::Cursor(const char16_t* wholeText) : text(wholeText != nullptr ? wholeText : u"") {
    const std::size_t length = std::char_traits<char16_t>::length(text);
    remaining = static_cast<std::int32_t>(
        std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
}

void SkipWhitespace(Cursor& cursor) {
    SkipBlanks(cursor);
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
    SkipBlanks(cursor);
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
    std::u16string_view units;
    const int read = ReadString(cursor, units);
    if (read != 0 || units.data() != nullptr) {
        out.assign(units);
    }
    return read;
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
    const char16_t* const digits = cursor.text + cursor.pos;
    const char16_t* const end = digits + std::max(cursor.remaining, 0);
    const char16_t* at = digits;
    while (at != end && IsDigit(*at)) {
        number = number * 10u + static_cast<std::uint32_t>(*at - u'0');
        ++at;
    }
    if (at == digits) {
        return 0;
    }
    cursor.Advance(static_cast<std::int32_t>(at - digits));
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
    std::u16string_view units;
    if (ReadString(cursor, units) == 0) {
        return 0;
    }
    StoredText copy = StoredText::Copy(arena, units);
    text.Release(arena);
    text = copy;
    return 1;
}

int ValueLong::Parse(Cursor& cursor) {
    return ParseInteger(cursor, number);
}

int ValueArray::Parse(Cursor& cursor) {
    NestingLevel level(cursor);
    if (!level.Entered()) {
        return 0;
    }
    SkipBlanks(cursor);
    if (cursor.AtLastIndex() || cursor.Current() != u'[') {
        SetError(cursor, cursor.pos, errorArrayExpected);
        return 0;
    }
    cursor.Advance(1);
    SkipBlanks(cursor);
    if (!cursor.AtEnd() && cursor.Current() == u']') {
        cursor.Advance(1);
        return 1;
    }
    PendingItems<Value*> items(cursor.pendingElements, arena);
    int parsed = 0;
    for (;;) {
        Value* element = ParseItem(cursor, this);
        if (element != nullptr) {
            element->place = Place{count + static_cast<std::int32_t>(items.Count()), nullptr};
            items.Push(element);
        }
        if (ErrorRecorded(cursor)) {
            break;
        }
        if (element == nullptr) {
            SetError(cursor, cursor.pos, errorValueMissing);
            break;
        }
        SkipBlanks(cursor);
        if (!cursor.AtEnd() && cursor.Current() == u']') {
            cursor.Advance(1);
            parsed = 1;
            break;
        }
        if (cursor.AtEnd() || cursor.Current() != u',') {
            SetError(cursor, cursor.pos, errorSeparatorExpected);
            break;
        }
        cursor.Advance(1);
    }
    // The elements read are the array's, also when a later one failed.
    Reserve(static_cast<std::size_t>(count) + items.Count());
    for (Value* element : items) {
        elements[count++] = element;
    }
    items.Taken();
    return parsed;
}

int ValueObject::Parse(Cursor& cursor) {
    NestingLevel level(cursor);
    if (!level.Entered()) {
        return 0;
    }
    SkipBlanks(cursor);
    if (cursor.AtLastIndex() || cursor.Current() != u'{') {
        SetError(cursor, cursor.pos, errorObjectExpected);
        return 0;
    }
    cursor.Advance(1);
    SkipBlanks(cursor);
    if (!cursor.AtEnd() && cursor.Current() == u'}') {
        cursor.Advance(1);
        return 1;
    }
    PendingItems<PendingItem> items(cursor.pendingMembers, arena);
    std::u16string_view key;
    if (ReadString(cursor, key) == 0) {
        return 0;
    }
    items.Push(PendingItem{StoredText::Copy(arena, key), nullptr});
    int parsed = 0;
    for (;;) {
        SkipBlanks(cursor);
        if (cursor.AtLastIndex() || cursor.Current() != u':') {
            SetError(cursor, cursor.pos, errorColonExpected);
            break;
        }
        cursor.Advance(1);
        Value* member = ParseItem(cursor, this);
        items.Last().value = member;
        if (ErrorRecorded(cursor)) {
            break;
        }
        if (member == nullptr) {
            SetError(cursor, cursor.pos, errorValueMissing);
            break;
        }
        SkipBlanks(cursor);
        if (!cursor.AtEnd() && cursor.Current() == u'}') {
            cursor.Advance(1);
            parsed = 1;
            break;
        }
        if (cursor.AtEnd() || cursor.Current() != u',') {
            SetError(cursor, cursor.pos, errorSeparatorExpected);
            break;
        }
        cursor.Advance(1);
        if (ReadString(cursor, key) == 0) {
            break;
        }
        items.Push(PendingItem{StoredText::Copy(arena, key), nullptr});
    }
    // The members read are the object's, also when a later one failed.
    TakeMembers(items.begin(), items.end());
    items.Taken();
    return parsed;
}

void ValueObject::TakeMembers(PendingItem* first, PendingItem* last) {
    // A key whose value was not read, where a parse failed, is dropped with its storage.
    if (first != last && (last - 1)->value == nullptr) {
        --last;
        last->key.Release(arena);
        *last = PendingItem{};
    }
    if (first == last) {
        return;
    }
    // Texts written by this library list the keys in order already, each once. Others are
    // sorted, keeping the text's order among equal keys so that the last duplicate wins.
    PendingItem* kept = last;
    if (std::adjacent_find(first, last, [](const PendingItem& before, const PendingItem& after) {
            return !KeyBefore(before, after);
        }) != last) {
        std::stable_sort(first, last, KeyBefore);
        kept = first;
        for (PendingItem* item = first; item != last; ++item) {
            PendingItem taken = *item;
            *item = PendingItem{};
            if (item + 1 != last && taken.key.View() == (item + 1)->key.View()) {
                taken.key.Release(arena);
                delete taken.value;
            } else {
                *kept++ = taken;
            }
        }
    }
    const auto added = static_cast<std::int32_t>(kept - first);
    if (count == 0) {
        auto* storage = static_cast<MemberEntry*>(
            AcquireStorage(arena, static_cast<std::size_t>(added) * sizeof(MemberEntry)));
        ReleaseStorage(arena, entries, static_cast<std::size_t>(capacity) * sizeof(MemberEntry));
        for (std::int32_t index = 0; index < added; ++index) {
            new (&storage[index])
                MemberEntry(first[index].key, std::unique_ptr<Value>(first[index].value));
            first[index] = PendingItem{};
        }
        entries = storage;
        count = added;
        capacity = added;
        PlaceMembersFrom(0);
        return;
    }
    // Read into an object that has members already: each is stored as Store would.
    for (PendingItem* item = first; item != kept; ++item) {
        MemberEntry* entry = LowerBound(item->key);
        if (entry != entries + count && entry->first == item->key.View()) {
            entry->second.reset(item->value);
            entry->second->place = Place{0, entry};
            item->key.Release(arena);
        } else {
            const auto at = static_cast<std::int32_t>(entry - entries);
            MakeRoomForOne();
            Insert(at, item->key, std::unique_ptr<Value>(item->value));
        }
        *item = PendingItem{};
    }
}

int Document::Parse(const char16_t* text) {
    const Cursor whole(text);
    return Parse(whole.text, whole.remaining);
}

int Document::Parse(const char16_t* text, std::int32_t length) {
    error = Error();
    static constexpr std::int32_t rootKinds[] = {TypeBool, TypeLong, TypeString, TypeArray,
                                                 TypeObject};
    const std::int32_t total = text != nullptr ? std::max(length, 0) : 0;
    // One cursor for every attempt, so that its pending items and scratch text keep their room.
    Cursor cursor(text != nullptr ? text : u"", total);
    for (const std::int32_t kind : rootKinds) {
        cursor.pos = 0;
        cursor.remaining = total;
        cursor.error = Error();
        ReplaceRoot(nullptr);
        value = CreateRoot(kind);
        if (value != nullptr && value->Parse(cursor) != 0) {
            return 1;
        }
        error = cursor.error;
        ReplaceRoot(nullptr);
    }
    return 0;
}

}  // namespace PnJson
