#include "json/parser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>

namespace PnJson {
namespace {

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

// Keys mostly differ in their first unit, which an empty key (its terminating zero) passes as
// the least of all.
bool KeyBefore(const PendingItem& first, const PendingItem& second) {
    const char16_t firstUnit = first.key.Units()[0];
    const char16_t secondUnit = second.key.Units()[0];
    if (firstUnit != secondUnit) {
        return firstUnit < secondUnit;
    }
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

// The value class of a kind of item.
template <typename Make>
Value* ForKind(ItemKind kind, Make make) {
    switch (kind) {
        case ItemKind::string:
            return make(std::type_identity<ValueString>());
        case ItemKind::number:
            return make(std::type_identity<ValueLong>());
        case ItemKind::boolean:
            return make(std::type_identity<ValueBool>());
        case ItemKind::null:
            return make(std::type_identity<ValueNull>());
        case ItemKind::array:
            return make(std::type_identity<ValueArray>());
        case ItemKind::object:
            return make(std::type_identity<ValueObject>());
        case ItemKind::none:
            break;
    }
    return nullptr;
}

std::int32_t TypeOf(ItemKind kind) {
    switch (kind) {
        case ItemKind::string:
            return TypeString;
        case ItemKind::number:
            return TypeLong;
        case ItemKind::boolean:
            return TypeBool;
        case ItemKind::null:
            return TypeNull;
        case ItemKind::array:
            return TypeArray;
        case ItemKind::object:
            return TypeObject;
        case ItemKind::none:
            break;
    }
    return 0;
}

// A string's units as the grammar hands them over: a view into the text itself when the string
// has no escape, else decoded into the cursor's scratch text. The view's data stays null until
// the opening quotation mark was read.
class StringUnits {
  public:
    explicit StringUnits(std::u16string& scratchText) : scratch(scratchText) {}

    void Plain(const char16_t* first, const char16_t* last) {
        units = std::u16string_view(first, static_cast<std::size_t>(last - first));
    }
    void Run(const char16_t* first, const char16_t* last) {
        if (units.data() != scratch.data()) {
            scratch.clear();
        }
        scratch.append(first, last);
        units = scratch;
    }
    void Escaped(char16_t unit) {
        scratch.push_back(unit);
        units = scratch;
    }
    std::u16string_view View() const { return units; }

  private:
    std::u16string& scratch;
    std::u16string_view units;
};

// The keys one parse has read, so that the objects of a tree share one copy of each key in its
// arena: a record repeats the same few keys in every layer. It keeps up to keptKeys of them;
// keys past those are copied for their object alone.
class SharedKeys {
  public:
    explicit SharedKeys(Arena& keysArena) : arena(keysArena) {}

    // The arena's copy of the key, made on its first reading.
    StoredText Share(std::u16string_view key) {
        if (key.empty()) {
            return StoredText();
        }
        const std::uint32_t hash = Hash(key);
        if (slots != nullptr) {
            for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
                const Slot& slot = slots[at];
                if (Free(slot)) {
                    break;
                }
                if (slot.hash == hash && SameUnits(slot.text.View(), key)) {
                    return slot.text;
                }
            }
        }
        if (used == keptKeys) {
            return StoredText::Copy(&arena, key);
        }
        if (2 * (used + 1) > mask + 1 || slots == nullptr) {
            Grow();
        }
        const StoredText text = StoredText::Shared(&arena, key);
        Put(Slot{hash, text});
        ++used;
        return text;
    }

    // Forgets the keys, as the arena's Clear frees them.
    void Forget() noexcept {
        slots.reset();
        mask = 0;
        used = 0;
    }

  private:
    struct Slot {
        std::uint32_t hash = 0;
        StoredText text;  // empty in a free slot
    };

    static constexpr std::size_t keptKeys = 1024;
    static constexpr std::size_t firstSlots = 64;

    // Of a non-empty key: its length and three of its units, mixed. Keys that agree there are
    // told apart by comparing them; a hash of every unit cost more than the copy it saves.
    static std::uint32_t Hash(std::u16string_view key) {
        const auto length = static_cast<std::uint32_t>(key.size());
        std::uint32_t hash = length * 0x9E3779B1u;
        hash ^= key.front() | (std::uint32_t{key.back()} << 16);
        hash = (hash ^ key[length / 2]) * 0x85EBCA6Bu;
        return hash ^ (hash >> 15);
    }

    // A slot holds no key while its text is the empty one, which takes no storage.
    static bool Free(const Slot& slot) { return slot.text.Units() == StoredText().Units(); }

    // Equal units compare as equal bytes, and a comparison of bytes is quicker than one of units
    // in their order.
    static bool SameUnits(std::u16string_view first, std::u16string_view second) {
        return first.size() == second.size() &&
               std::memcmp(first.data(), second.data(), first.size() * sizeof(char16_t)) == 0;
    }

    void Put(const Slot& placed) noexcept {
        std::size_t at = placed.hash & mask;
        while (!Free(slots[at])) {
            at = (at + 1) & mask;
        }
        slots[at] = placed;
    }

    void Grow() {
        const std::size_t count = slots == nullptr ? firstSlots : 2 * (mask + 1);
        std::unique_ptr<Slot[]> older = std::move(slots);
        const std::size_t olderCount = older == nullptr ? 0 : mask + 1;
        slots = std::make_unique<Slot[]>(count);
        mask = count - 1;
        for (std::size_t index = 0; index < olderCount; ++index) {
            if (!Free(older[index])) {
                Put(older[index]);
            }
        }
    }

    Arena& arena;
    std::unique_ptr<Slot[]> slots;
    std::size_t mask = 0;
    std::size_t used = 0;
};

}  // namespace

// Reads one text into a tree of values with the grammar's steps, each kind by a function of its
// own, sharing the cursor's pending items and scratch text. The error the grammar records goes
// into the cursor with RecordError.
class TreeReader {
  public:
    // The values read are made in the arena (on the heap without one), the keys shared through
    // keys where there are any.
    TreeReader(Cursor& parseCursor, const char16_t* start, const char16_t* textLimit,
               Arena* valuesArena, SharedKeys* sharedKeys = nullptr)
        : cursor(parseCursor),
          grammar(start, textLimit, parseCursor.depth, parseCursor.error.column != -1),
          arena(valuesArena),
          keys(sharedKeys) {}

    const char16_t* Position() const { return grammar.Position(); }

    // The line and column of the error recorded in this read, if one was, into the cursor.
    void RecordError() {
        if (grammar.ErrorPosition() != nullptr) {
            SetError(cursor, static_cast<std::int32_t>(grammar.ErrorPosition() - cursor.text),
                     grammar.ErrorCode());
        }
    }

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

    int Read(ValueNull&) { return grammar.Null() ? 1 : 0; }

    int Read(ValueLong& value) { return Integer(value.number); }

    int Read(ValueBool& value) { return grammar.Bool(value.flag) ? 1 : 0; }

    int Read(ValueString& value) {
        std::u16string_view units;
        if (QuotedString(units) == 0) {
            return 0;
        }
        StoredText copy = StoredText::Copy(arena, units);
        value.text.Release(arena);
        value.text = copy;
        return 1;
    }

    int Integer(std::int32_t& out) { return grammar.Integer(out) ? 1 : 0; }

    int Read(ValueArray& array) {
        PendingItems<Value*> items(cursor.pendingElements, arena);
        const bool read = grammar.Array([this, &array, &items] {
            Value* element = Item(array);
            if (element != nullptr) {
                element->place =
                    Place::InArray(array.count + static_cast<std::int32_t>(items.Count()));
                items.Add(element);
            }
            return element != nullptr;
        });
        // The elements read are the array's, also when a later one failed.
        array.TakeElements(items.begin(), items.end());
        items.Taken();
        return read ? 1 : 0;
    }

    int Read(ValueObject& object) {
        PendingItems<PendingItem> items(cursor.pendingMembers, arena);
        const bool read = grammar.Object(
            [this, &items] {
                std::u16string_view key;
                if (QuotedString(key) == 0) {
                    return false;
                }
                items.Add(keys != nullptr ? keys->Share(key) : StoredText::Copy(arena, key),
                          nullptr);
                return true;
            },
            [this, &object, &items] {
                Value* member = Item(object);
                items.Last().value = member;
                return member != nullptr;
            });
        // The members read are the object's, also when a later one failed.
        object.TakeMembers(items.begin(), items.end());
        items.Taken();
        return read ? 1 : 0;
    }

    // A quoted string at the position. Its units are left in units: a view into the text itself
    // when the string has no escape, else into the cursor's scratch text. 0 with the error
    // recorded; units then holds what was read (and its data stays null when no quotation mark
    // was).
    int QuotedString(std::u16string_view& units) {
        StringUnits read(cursor.scratch);
        const bool closed = grammar.String(read);
        units = read.View();
        return closed ? 1 : 0;
    }

    // After blanks, an empty value of the kind the next character starts, or null; consumes
    // nothing more.
    Value* KindAt(Value* parent) {
        grammar.SkipBlanks();
        return ForKind(grammar.KindAt(), [this, parent](auto kind) -> Value* {
            return CreateValueOfKind<typename decltype(kind)::type>(parent, arena);
        });
    }

    void SkipBlanks() { grammar.SkipBlanks(); }

  private:
    // Creates and reads the next item of a container; null when none was read (the error, if
    // any, is in the grammar).
    Value* Item(Value& container) {
        grammar.SkipBlanks();
        return ForKind(grammar.KindAt(), [this, &container](auto kind) -> Value* {
            using Kind = typename decltype(kind)::type;
            std::unique_ptr<Kind> item(CreateValueOfKind<Kind>(&container, arena));
            if (item != nullptr && Read(*item) == 0) {
                item.reset();
            }
            return item.release();
        });
    }

    Cursor& cursor;
    Grammar<char16_t> grammar;
    Arena* arena;
    SharedKeys* keys;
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
// Values it makes come from the arena, or from the heap without one.
template <typename Read>
int ReadAtCursor(Cursor& cursor, Arena* arena, Read read) {
    const std::int32_t length = cursor.pos + std::max(cursor.remaining, 0);
    const TerminatedText text(cursor.text, length);
    const ReadText reading(cursor, text.Units());
    TreeReader reader(cursor, cursor.text + cursor.pos, cursor.text + length, arena);
    const int answer = read(reader);
    reader.RecordError();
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
    ReadAtCursor(cursor, nullptr, [](TreeReader& reader) {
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
    ReadAtCursor(cursor, parent != nullptr ? parent->HoldingArena() : nullptr,
                 [&made, parent](TreeReader& reader) {
                     made = reader.KindAt(parent);
                     return 1;
                 });
    return made;
}

char16_t DecodeEscape(const char16_t* at) {
    return EscapedUnitAt(at);
}

int ParseString(Cursor& cursor, std::u16string& out) {
    return ReadAtCursor(cursor, nullptr, [&out](TreeReader& reader) {
        std::u16string_view units;
        const int read = reader.QuotedString(units);
        if (read != 0 || units.data() != nullptr) {
            out.assign(units);
        }
        return read;
    });
}

int ParseInteger(Cursor& cursor, std::int32_t& out) {
    return ReadAtCursor(cursor, nullptr,
                        [&out](TreeReader& reader) { return reader.Integer(out); });
}

int ValueNull::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, HoldingArena(),
                        [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueBool::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, HoldingArena(),
                        [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueString::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, HoldingArena(),
                        [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueLong::Parse(Cursor& cursor) {
    return ParseInteger(cursor, number);
}

int ValueArray::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, HoldingArena(),
                        [this](TreeReader& reader) { return reader.Read(*this); });
}

int ValueObject::Parse(Cursor& cursor) {
    return ReadAtCursor(cursor, HoldingArena(),
                        [this](TreeReader& reader) { return reader.Read(*this); });
}

void ValueArray::TakeElements(Value* const* first, Value* const* last) {
    Reserve(static_cast<std::size_t>(count) + static_cast<std::size_t>(last - first));
    for (; first != last; ++first) {
        elements[count++] = *first;
    }
}

void ValueObject::TakeMembers(PendingItem* first, PendingItem* last) {
    Arena* const arena = HoldingArena();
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
            first[index].value->place = Place::InObject(entry);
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
            entry->second->place = Place::InObject(entry);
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
    // One cursor for every attempt, so that its pending items and scratch text keep their room.
    // The reader keeps the position; the cursor's own is not used.
    Cursor cursor(text, 0);
    SharedKeys keys(arena);
    for (const ItemKind kind : rootKinds) {
        cursor.error = Error();
        ReplaceRoot(nullptr);
        keys.Forget();
        value = CreateRoot(TypeOf(kind));
        if (value != nullptr) {
            TreeReader reader(cursor, text, limit, &arena, &keys);
            const int read = reader.Read(*value);
            reader.RecordError();
            if (read != 0) {
                return 1;
            }
        }
        error = cursor.error;
        ReplaceRoot(nullptr);
    }
    return 0;
}

}  // namespace PnJson
