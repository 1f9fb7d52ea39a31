#include "json/parser.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>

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

// The units that end a string's plain run: the quotation mark, the backslash and the zero that
// may be the end of the text. Every unit above the backslash goes on.
struct RunEnds {
    constexpr RunEnds() {
        ends[0] = true;
        ends[u'"'] = true;
        ends[u'\\'] = true;
    }
    bool ends[u'\\' + 1] = {};
};

constexpr RunEnds runEnds;

bool EndsRun(char16_t unit) {
    return unit <= u'\\' && runEnds.ends[unit];
}

bool ErrorRecorded(const Cursor& cursor) {
    return cursor.error.column != -1;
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
    PendingItems(ItemStack<Item>& itemStack, Arena* containerArena)
        : stack(itemStack), arena(containerArena), base(itemStack.Size()) {}
    ~PendingItems() {
        for (Item& item : *this) {
            Discard(arena, item);
        }
        stack.Truncate(base);
    }
    PendingItems(const PendingItems&) = delete;
    PendingItems& operator=(const PendingItems&) = delete;

    std::size_t Count() const { return stack.Size() - base; }
    Item* begin() { return stack.Data() + base; }
    Item* end() { return stack.Data() + stack.Size(); }
    template <typename... Parts>
    void Add(Parts... parts) {
        stack.Push(parts...);
    }
    // The last item pushed: nested containers have dropped theirs by the time they return.
    Item& Last() { return stack.Last(); }
    // Drops the items from the stack once the container has taken them.
    void Taken() { stack.Truncate(base); }

  private:
    ItemStack<Item>& stack;
    Arena* arena;
    std::size_t base;
};

bool KeyBefore(const PendingItem& first, const PendingItem& second) {
    return first.key.View() < second.key.View();
}

// A text that ends in a zero unit where its length says, as the reader needs: the text itself,
// or, when the unit at that length is no zero (a length shorter than the text), a copy of the
// units before it.
class TerminatedText {
  public:
    TerminatedText(const char16_t* text, std::int32_t length)
        : units(text[length] == 0 ? text : Copied(text, length)) {}

    const char16_t* Units() const { return units; }

  private:
    const char16_t* Copied(const char16_t* text, std::int32_t length) {
        copy.assign(text, static_cast<std::size_t>(length));
        return copy.c_str();
    }

    std::u16string copy;
    const char16_t* units;
};

}  // namespace

// Reads one text into a tree of values, each kind by a function of its own, sharing the cursor's
// error, depth, pending items and scratch text. The position is a pointer, and a zero unit at or
// after limit is the end of the text: a text whose length is not known is not measured first, and
// one whose length is known holds a zero there. A zero before limit is a unit like any other.
class TreeReader {
  public:
    TreeReader(Cursor& parseCursor, const char16_t* start, const char16_t* textLimit)
        : cursor(parseCursor), at(start), limit(textLimit) {}

    const char16_t* Position() const { return at; }

    // Reads the value as its kind's Parse does.
    int Read(Value& value) {
        switch (value.type) {
            case TypeNull:
                return Read(static_cast<ValueNull&>(value));
            case TypeObject:
                return Read(static_cast<ValueObject&>(value));
            case TypeBool:
                return Read(static_cast<ValueBool&>(value));
            case TypeString:
                return Read(static_cast<ValueString&>(value));
            case TypeLong:
                return Read(static_cast<ValueLong&>(value));
            case TypeArray:
                return Read(static_cast<ValueArray&>(value));
            default:
                return 0;
        }
    }

    int Read(ValueNull&) { return Literal(u"null") ? 1 : 0; }

    int Read(ValueLong& value) { return Integer(value.number); }

    int Read(ValueBool& value) {
        if (Literal(u"true")) {
            value.flag = 1;
            return 1;
        }
        if (Literal(u"false")) {
            value.flag = 0;
            return 1;
        }
        return 0;
    }

    int Read(ValueString& value) {
        std::u16string_view units;
        if (QuotedString(units) == 0) {
            return 0;
        }
        StoredText copy = StoredText::Copy(value.arena, units);
        value.text.Release(value.arena);
        value.text = copy;
        return 1;
    }

    int Integer(std::int32_t& out) {
        out = 0;
        bool negative = false;
        if (*at == u'-') {
            ++at;
            if (AtEnd()) {
                Fail(errorNumberCutShort);
                return 0;
            }
            negative = true;
        }
        // Unsigned arithmetic wraps as the 32-bit two's complement reading requires.
        std::uint32_t number = 0;
        const char16_t* digit = at;
        while (IsDigit(*digit)) {
            number = number * 10u + static_cast<std::uint32_t>(*digit - u'0');
            ++digit;
        }
        if (digit == at) {
            return 0;
        }
        at = digit;
        if (negative) {
            number = 0u - number;
        }
        out = static_cast<std::int32_t>(number);
        return 1;
    }

    int Read(ValueArray& array) {
        NestingLevel level(cursor);
        if (!level.Entered()) {
            return 0;
        }
        SkipBlanks();
        if (*at != u'[' || AtLastIndex()) {
            Fail(errorArrayExpected);
            return 0;
        }
        ++at;
        SkipBlanks();
        if (*at == u']') {
            ++at;
            return 1;
        }
        PendingItems<Value*> items(cursor.pendingElements, array.arena);
        int parsed = 0;
        for (;;) {
            Value* element = Item(array);
            if (element != nullptr) {
                element->place =
                    Place{array.count + static_cast<std::int32_t>(items.Count()), nullptr};
                items.Add(element);
            }
            const int following = FollowItem(element, u']');
            if (following != itemFollows) {
                parsed = following;
                break;
            }
        }
        // The elements read are the array's, also when a later one failed.
        array.TakeElements(items.begin(), items.end());
        items.Taken();
        return parsed;
    }

    // What follows an item of a container: 1 past its closing bracket, 0 with an error recorded
    // (the item's own, or none read, or no separator), itemFollows past a separator.
    static constexpr int itemFollows = -1;
    int FollowItem(const Value* item, char16_t closing) {
        if (ErrorRecorded(cursor)) {
            return 0;
        }
        if (item == nullptr) {
            Fail(errorValueMissing);
            return 0;
        }
        SkipBlanks();
        if (*at == closing) {
            ++at;
            return 1;
        }
        if (*at != u',') {
            Fail(errorSeparatorExpected);
            return 0;
        }
        ++at;
        return itemFollows;
    }

    int Read(ValueObject& object) {
        NestingLevel level(cursor);
        if (!level.Entered()) {
            return 0;
        }
        SkipBlanks();
        if (*at != u'{' || AtLastIndex()) {
            Fail(errorObjectExpected);
            return 0;
        }
        ++at;
        SkipBlanks();
        if (*at == u'}') {
            ++at;
            return 1;
        }
        PendingItems<PendingItem> items(cursor.pendingMembers, object.arena);
        std::u16string_view key;
        if (QuotedString(key) == 0) {
            return 0;
        }
        items.Add(StoredText::Copy(object.arena, key), nullptr);
        int parsed = 0;
        for (;;) {
            SkipBlanks();
            if (*at != u':' || AtLastIndex()) {
                Fail(errorColonExpected);
                break;
            }
            ++at;
            Value* member = Item(object);
            items.Last().value = member;
            const int following = FollowItem(member, u'}');
            if (following != itemFollows) {
                parsed = following;
                break;
            }
            if (QuotedString(key) == 0) {
                break;
            }
            items.Add(StoredText::Copy(object.arena, key), nullptr);
        }
        // The members read are the object's, also when a later one failed.
        object.TakeMembers(items.begin(), items.end());
        items.Taken();
        return parsed;
    }

    // A quoted string at the position. Its units are left in units: a view into the text itself
    // when the string has no escape, else into the cursor's scratch text. 0 with the error
    // recorded; units then holds what was read (and its data stays null when no quotation mark
    // was).
    int QuotedString(std::u16string_view& units) {
        SkipBlanks();
        if (*at != u'"' || AtLastIndex()) {
            Fail(errorStringExpected);
            return 0;
        }
        ++at;
        const char16_t* const start = at;
        SkipRun();
        if (*at == u'"') {
            units = std::u16string_view(start, static_cast<std::size_t>(at - start));
            ++at;
            return 1;
        }
        std::u16string& decoded = cursor.scratch;
        decoded.assign(start, at);
        while (!AtEnd() && *at != u'"') {
            if (*at == u'\\') {
                const char16_t unit = DecodeEscape(at + 1);
                if (unit == 0) {
                    units = decoded;
                    FailAt(at + 1, errorInvalidEscape);
                    return 0;
                }
                decoded.push_back(unit);
                at += at[1] == u'u' ? 6 : 2;
                continue;
            }
            // A run of plain units goes in at once.
            const char16_t* const run = at;
            SkipRun();
            decoded.append(run, at);
        }
        units = decoded;
        if (AtEnd()) {
            Fail(errorStringUnclosed);
            return 0;
        }
        ++at;
        return 1;
    }

    // After blanks, an empty value of the kind the next character starts, or null; consumes
    // nothing more.
    Value* KindAt(Value* parent) {
        SkipBlanks();
        return ForKindAt([parent](auto kind) -> Value* {
            return CreateValueOfKind<typename decltype(kind)::type>(parent);
        });
    }

    // Advances over tab, line feed, carriage return and space.
    void SkipBlanks() {
        // Indentation is long runs of spaces after a line break: four at a time. Each unit is
        // looked at only after the one before it was a space, so the end is never passed.
        const char16_t* unit = at;
        for (;;) {
            while (unit[0] == u' ' && unit[1] == u' ' && unit[2] == u' ' && unit[3] == u' ') {
                unit += 4;
            }
            if (!IsBlank(*unit)) {
                break;
            }
            ++unit;
        }
        at = unit;
    }

  private:
    bool AtEnd() const { return *at == 0 && at >= limit; }
    // The position holds the text's last unit.
    bool AtLastIndex() const { return !AtEnd() && at[1] == 0 && at + 1 >= limit; }

    void Fail(std::int32_t code) { FailAt(at, code); }
    void FailAt(const char16_t* position, std::int32_t code) {
        SetError(cursor, static_cast<std::int32_t>(position - cursor.text), code);
    }

    // True, past the literal, when the text at the position starts with it; the comparison stops
    // at the first difference, so it never reads past the end.
    bool Literal(std::u16string_view literal) {
        for (std::size_t index = 0; index < literal.size(); ++index) {
            if (at[index] != literal[index]) {
                return false;
            }
        }
        at += literal.size();
        return true;
    }

    // Past the string's units up to a quotation mark, a backslash or the end of the text.
    void SkipRun() {
        // On a copy of the position, which the compiler keeps in a register.
        const char16_t* unit = at;
        for (;;) {
            while (!EndsRun(*unit)) {
                ++unit;
            }
            if (*unit != 0 || unit >= limit) {
                break;
            }
            ++unit;
        }
        at = unit;
    }

    // Calls make with the value class that the unit at the position starts, as a type identity;
    // null when it starts none.
    template <typename Make>
    Value* ForKindAt(Make make) {
        switch (*at) {
            case u'"':
                return make(std::type_identity<ValueString>());
            case u'[':
                return make(std::type_identity<ValueArray>());
            case u't':
            case u'f':
                return make(std::type_identity<ValueBool>());
            case u'n':
                return make(std::type_identity<ValueNull>());
            case u'{':
                return make(std::type_identity<ValueObject>());
            default:
                if (*at == u'-' || IsDigit(*at)) {
                    return make(std::type_identity<ValueLong>());
                }
                return nullptr;
        }
    }

    // Creates and reads the next item of a container; null when none was read (the error, if
    // any, is in the cursor).
    Value* Item(Value& container) {
        SkipBlanks();
        return ForKindAt([this, &container](auto kind) -> Value* {
            using Kind = typename decltype(kind)::type;
            std::unique_ptr<Kind> item(CreateValueOfKind<Kind>(&container));
            if (item != nullptr && Read(*item) == 0) {
                item.reset();
            }
            return item.release();
        });
    }

    Cursor& cursor;
    const char16_t* at;
    const char16_t* const limit;
};

namespace {

// Points the cursor at the text being read, for the lines that its errors count, and back at
// the caller's text afterwards.
class ReadText {
  public:
    ReadText(Cursor& readCursor, const char16_t* text)
        : cursor(readCursor), given(readCursor.text) {
        cursor.text = text;
    }
    ~ReadText() { cursor.text = given; }
    ReadText(const ReadText&) = delete;
    ReadText& operator=(const ReadText&) = delete;

  private:
    Cursor& cursor;
    const char16_t* given;
};

// Runs the read at the cursor's position and leaves the cursor where the reader stopped.
template <typename Read>
int ReadAtCursor(Cursor& cursor, Read read) {
    const std::int32_t length = cursor.pos + std::max(cursor.remaining, 0);
    const TerminatedText text(cursor.text, length);
    const ReadText reading(cursor, text.Units());
    TreeReader reader(cursor, cursor.text + cursor.pos, cursor.text + length);
    const int answer = read(reader);
    cursor.pos = static_cast<std::int32_t>(reader.Position() - cursor.text);
    cursor.remaining = length - cursor.pos;
    return answer;
}

}  // namespace

Cursor::Cursor(const char16_t* wholeText) : text(wholeText != nullptr ? wholeText : u"") {
    const std::size_t length = std::char_traits<char16_t>::length(text);
    remaining = static_cast<std::int32_t>(
        std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
}

void SkipWhitespace(Cursor& cursor) {
    ReadAtCursor(cursor, [](TreeReader& reader) {
        reader.SkipBlanks();
        return 1;
    });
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
    Value* made = nullptr;
    ReadAtCursor(cursor, [&made, parent](TreeReader& reader) {
        made = reader.KindAt(parent);
        return 1;
    });
    return made;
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
    return ReadAtCursor(cursor, [&out](TreeReader& reader) {
        std::u16string_view units;
        const int read = reader.QuotedString(units);
        if (read != 0 || units.data() != nullptr) {
            out.assign(units);
        }
        return read;
    });
}

int ParseInteger(Cursor& cursor, std::int32_t& out) {
    return ReadAtCursor(cursor, [&out](TreeReader& reader) { return reader.Integer(out); });
}

int ValueNull::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueBool::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueString::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueLong::Parse(Cursor& cursor) {
    return ParseInteger(cursor, number);
}

int ValueArray::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueObject::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, [this](TreeReader& reader) { return reader.Read(*this); });
}

void ValueArray::TakeElements(Value* const* first, Value* const* last) {
    Reserve(static_cast<std::size_t>(count) + static_cast<std::size_t>(last - first));
    for (; first != last; ++first) {
        elements[count++] = *first;
    }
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
            MemberEntry* entry = new (&storage[index])
                MemberEntry(first[index].key, std::unique_ptr<Value>(first[index].value));
            first[index].value->place = Place{0, entry};
            first[index] = PendingItem{};
        }
        entries = storage;
        count = added;
        capacity = added;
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
    const char16_t* const units = text != nullptr ? text : u"";
    // The text ends at its first zero unit, which the parse finds as it comes to it.
    return ParseRoot(units, units);
}

int Document::Parse(const char16_t* text, std::int32_t length) {
    const std::int32_t total = text != nullptr ? std::max(length, 0) : 0;
    const TerminatedText units(text != nullptr ? text : u"", total);
    return ParseRoot(units.Units(), units.Units() + total);
}

int Document::ParseRoot(const char16_t* text, const char16_t* limit) {
    error = Error();
    static constexpr std::int32_t rootKinds[] = {TypeBool, TypeLong, TypeString, TypeArray,
                                                 TypeObject};
    // One cursor for every attempt, so that its pending items and scratch text keep their room.
    // The reader keeps the position; the cursor's own is not used.
    Cursor cursor(text, 0);
    for (const std::int32_t kind : rootKinds) {
        cursor.error = Error();
        ReplaceRoot(nullptr);
        value = CreateRoot(kind);
        if (value != nullptr) {
            TreeReader reader(cursor, text, limit);
            if (reader.Read(*value) != 0) {
                return 1;
            }
        }
        error = cursor.error;
        ReplaceRoot(nullptr);
    }
    return 0;
}

}  // namespace PnJson
