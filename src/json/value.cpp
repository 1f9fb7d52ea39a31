/*
 * Keeps a JSON tree in memory and edits it in place through handles that pair a value with its
 * parent container. Asking a handle for a member, an element or a new scalar replaces a value of
 * the wrong type inside its container, and missing members and elements are added as nulls. Object
 * entries stay sorted by key for binary search, and each child records its place so that it can be
 * found again without a scan. Storage comes from the container's arena when it has one; a document
 * drops an all-arena tree by clearing that arena, and deletes any other tree value by value first.
 */
#include "json/value.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace PnJson {
namespace {

// RetypeChild on the container that holds child; null when the container is neither kind.
Value* RetypeInContainer(Value* container, Value* child, std::int32_t type) {
    if (container->type == TypeObject) {
        return static_cast<ValueObject*>(container)->RetypeChild(child, type);
    }
    if (container->type == TypeArray) {
        return static_cast<ValueArray*>(container)->RetypeChild(child, type);
    }
    return nullptr;
}

// Gives operator delete the size to hand back to the arena, so each type has to name the same
// class here as in CreateValueIn.
std::size_t SizeOfKind(std::int32_t type) {
    switch (type) {
        case TypeNull:
            return sizeof(ValueNull);
        case TypeObject:
            return sizeof(ValueObject);
        case TypeBool:
            return sizeof(ValueBool);
        case TypeString:
            return sizeof(ValueString);
        case TypeLong:
            return sizeof(ValueLong);
        case TypeArray:
            return sizeof(ValueArray);
        default:
            return 0;
    }
}

// An unknown type gives null, which callers must test. The new value knows its parent, but its
// place is still to be set by the container that takes it.
Value* CreateValueIn(Arena* arena, std::int32_t type, Value* parent) {
    switch (type) {
        case TypeNull:
            return CreateValueOfKind<ValueNull>(parent, arena);
        case TypeObject:
            return CreateValueOfKind<ValueObject>(parent, arena);
        case TypeBool:
            return CreateValueOfKind<ValueBool>(parent, arena);
        case TypeString:
            return CreateValueOfKind<ValueString>(parent, arena);
        case TypeLong:
            return CreateValueOfKind<ValueLong>(parent, arena);
        case TypeArray:
            return CreateValueOfKind<ValueArray>(parent, arena);
        default:
            return nullptr;
    }
}

// A value that the container does not hold yet comes from its arena, or from nowhere else.
void NoteOwner(const Value& container, const Value& value) {
    Arena* const arena = container.HoldingArena();
    // Document::ReplaceRoot asks the arena for this note. Without it a value from elsewhere inside
    // an arena tree would be dropped with the arena and its own storage never released. A
    // container without an arena has nothing to note.
    if (arena != nullptr && value.HoldingArena() != arena) {
        arena->NoteForeignValue();
    }
}

// Compares unit by unit, so "Z" (0x5A) comes before "a" (0x61). Insertion and lookup must use this
// one order, or the binary searches miss members that exist.
bool KeyLess(const MemberEntry& entry, std::u16string_view key) {
    return entry.first.View() < key;
}

}  // namespace

// A header of 0 and a terminating zero, laid out like a stored text; Release frees nothing where
// the header is 0.
const StoredText::EmptyStorage StoredText::empty = {0, {0}};

// Lays out one block: a 32-bit header holding the length and the flags, the units, then a zero
// unit. The text points at the units, past the header. "ab" takes headerSize plus 6 bytes, with a
// header of 2 when no flag is set.
StoredText StoredText::CopyWithHeader(Arena* arena, std::u16string_view units,
                                      std::uint32_t flags) {
    StoredText text;
    if (units.empty()) {
        return text;
    }
    // A longer length would spill into the header's flag bits.
    if (units.size() > lengthBits) {
        throw std::bad_alloc();
    }
    const std::uint32_t header = static_cast<std::uint32_t>(units.size()) | flags;
    auto* storage = static_cast<unsigned char*>(
        AcquireStorage(arena, headerSize + (units.size() + 1) * sizeof(char16_t)));
    std::memcpy(storage, &header, headerSize);
    auto* copy = reinterpret_cast<char16_t*>(storage + headerSize);
    std::memcpy(copy, units.data(), units.size() * sizeof(char16_t));
    copy[units.size()] = 0;
    text.units = copy;
    return text;
}

StoredText StoredText::Copy(Arena* arena, std::u16string_view units) {
    return CopyWithHeader(arena, units, 0);
}

// The same copy with sharedBit in its header, so that Release forgets the text without freeing the
// block.
StoredText StoredText::Shared(Arena* arena, std::u16string_view units) {
    return CopyWithHeader(arena, units, sharedBit);
}

// Works out the block's size from the header, which is the bare length once sharedBit is known to
// be clear; it must match the size that CopyWithHeader acquired. Resetting to the empty text makes
// a second call harmless.
void StoredText::Release(Arena* arena) noexcept {
    const std::uint32_t header = Header();
    if (header != 0 && (header & sharedBit) == 0) {
        ReleaseStorage(
            arena,
            const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(units)) - headerSize,
            headerSize + (std::size_t{header} + 1) * sizeof(char16_t));
    }
    *this = StoredText();
}

// A destroying delete gets the object still alive and must run the destructor itself. The arena,
// offset and size are read beforehand because they are members of the object or depend on them.
void Value::operator delete(Value* deleted, std::destroying_delete_t) {
    Arena* const valueArena = deleted->HoldingArena();
    const std::uint32_t blockOffset = deleted->blockOffset;
    const std::size_t bytes = SizeOfKind(deleted->type);
    deleted->~Value();
    if (valueArena == nullptr) {
        ::operator delete(deleted);
    } else {
        valueArena->ReleaseValue(deleted, bytes, blockOffset);
    }
}

// The new value shares its parent's arena but is not stored in the parent; without a parent it
// belongs to no arena.
Value* CreateValue(std::int32_t type, Value* parent) {
    return CreateValueIn(parent != nullptr ? parent->HoldingArena() : nullptr, type, parent);
}

// Finds the member or adds it as null. A value that is not an object is first replaced by an empty
// one in its parent, which deletes the old value and its contents, so pointers to it must not be
// used afterwards. Without a parent there is no slot to replace it in, and the handle returned is
// empty.
Handle Handle::Member(const char16_t* key) {
    if (value == nullptr || key == nullptr) {
        return Handle();
    }
    if (value->type != TypeObject) {
        if (parent == nullptr) {
            return Handle();
        }
        value = RetypeInContainer(parent, value, TypeObject);
        if (value == nullptr) {
            return Handle();
        }
    }
    return static_cast<ValueObject*>(value)->FindOrAddMember(key);
}

Handle Handle::Element(std::int32_t index) {
    if (value == nullptr) {
        return Handle();
    }
    if (value->type != TypeArray) {
        if (parent == nullptr) {
            return Handle();
        }
        value = RetypeInContainer(parent, value, TypeArray);
        if (value == nullptr) {
            return Handle();
        }
    }
    // Tested after the retyping, so a negative index too leaves an array behind.
    if (index < 0) {
        return Handle();
    }
    auto* array = static_cast<ValueArray*>(value);
    if (index >= array->Count()) {
        // No storage holds a count past the largest index: the padding cannot grow that far.
        if (index == std::numeric_limits<std::int32_t>::max()) {
            throw std::bad_alloc();
        }
        // Fills the gap with nulls: index 5 in an array of 2 grows it to 6, adding elements 2 to
        // 5.
        array->Resize(index + 1);
    }
    return Handle(array, array->ElementAt(index));
}

std::int32_t Handle::Size() const {
    if (value == nullptr) {
        return 0;
    }
    if (value->type == TypeArray) {
        return static_cast<const ValueArray*>(value)->Count();
    }
    if (value->type == TypeObject) {
        return static_cast<std::int32_t>(static_cast<const ValueObject*>(value)->Entries().size());
    }
    return 0;
}

// Unlike Member, neither adds the key nor changes the value's type.
bool Handle::HasMember(const char16_t* key) const {
    if (value == nullptr || key == nullptr || value->type != TypeObject) {
        return false;
    }
    const Members members = static_cast<const ValueObject*>(value)->Entries();
    const std::u16string_view wanted(key);
    const auto found = std::lower_bound(members.begin(), members.end(), wanted, KeyLess);
    return found != members.end() && found->first == wanted;
}

std::int32_t Handle::Type() const {
    return value == nullptr ? 0 : value->type;
}

const char16_t* Handle::AsString() const {
    if (value == nullptr || value->type != TypeString) {
        return nullptr;
    }
    return static_cast<const ValueString*>(value)->text.Units();
}

std::int32_t Handle::AsInt() const {
    if (value == nullptr || value->type != TypeLong) {
        return 0;
    }
    return static_cast<const ValueLong*>(value)->number;
}

// Works through the parent even when the type already fits, so a handle without one does nothing.
// The handle moves to the replacement value, as the old one is deleted.
void Handle::SetString(const char16_t* text) {
    if (parent == nullptr || value == nullptr) {
        return;
    }
    value = RetypeInContainer(parent, value, TypeString);
    if (value != nullptr) {
        static_cast<ValueString*>(value)->SetString(text);
    }
}

void Handle::SetInt(std::int32_t number) {
    if (parent == nullptr || value == nullptr) {
        return;
    }
    value = RetypeInContainer(parent, value, TypeLong);
    if (value != nullptr) {
        static_cast<ValueLong*>(value)->number = number;
    }
}

ValueString::~ValueString() {
    text.Release(HoldingArena());
}

void ValueString::SetString(const char16_t* newText) {
    Arena* const arena = HoldingArena();
    // Copied before the old text is released: newText may point into that text, and if the copy
    // throws, the old text is kept.
    StoredText copy = StoredText::Copy(arena, newText == nullptr ? std::u16string_view() : newText);
    text.Release(arena);
    text = copy;
}

ValueArray::~ValueArray() {
    for (std::int32_t index = 0; index < count; ++index) {
        delete elements[index];
    }
    ReleaseStorage(HoldingArena(), elements, static_cast<std::size_t>(capacity) * sizeof(Value*));
}

void ValueArray::Reserve(std::size_t total) {
    const auto current = static_cast<std::size_t>(capacity);
    if (total <= current) {
        return;
    }
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (total > largest || total > static_cast<std::size_t>(-1) / sizeof(Value*)) {
        throw std::bad_alloc();
    }
    // Grows by growthStep, capped at the largest index type value, unless the total asked for is
    // larger still, which is then taken exactly.
    const std::size_t grown =
        std::max(total, std::min(current + static_cast<std::size_t>(growthStep), largest));
    Arena* const arena = HoldingArena();
    auto** storage = static_cast<Value**>(AcquireStorage(arena, grown * sizeof(Value*)));
    // Just the pointers move; the elements keep their addresses and indexes, so their places need
    // no update.
    if (count > 0) {
        std::memcpy(storage, elements, static_cast<std::size_t>(count) * sizeof(Value*));
    }
    ReleaseStorage(arena, elements, current * sizeof(Value*));
    elements = storage;
    capacity = static_cast<std::int32_t>(grown);
}

// The element must not be null. Room is made first, while the element is still owned by its
// pointer, so a failed allocation does not leak it or change the array.
void ValueArray::Append(std::unique_ptr<Value> element) {
    Reserve(static_cast<std::size_t>(count) + 1);
    NoteOwner(*this, *element);
    element->parent = this;
    element->place = Place::InArray(count);
    elements[count++] = element.release();
}

void ValueArray::Resize(std::int32_t total) {
    if (total <= count) {
        return;
    }
    Reserve(static_cast<std::size_t>(total));
    Arena* const arena = HoldingArena();
    while (count < total) {
        Value* padding = CreateValueIn(arena, TypeNull, this);
        if (padding == nullptr) {
            throw std::bad_alloc();
        }
        padding->place = Place::InArray(count);
        // Counted one at a time, so that a throw part way leaves an array whose counted slots are
        // all filled.
        elements[count++] = padding;
    }
}

Value* ValueArray::RetypeChild(Value* child, std::int32_t newType) {
    if (child == nullptr) {
        return nullptr;
    }
    if (child->type == newType) {
        return child;
    }
    // The child's own place is checked first; the scan finds the same slot when it is stale.
    std::int32_t index = child->place.index;
    // The order matters: the index means something here if this array is the parent, and must be
    // in range before the slot is read.
    if (child->parent != this || index < 0 || index >= count || elements[index] != child) {
        Value** const last = elements + count;
        Value** const found = std::find(elements, last, child);
        if (found == last) {
            return nullptr;
        }
        index = static_cast<std::int32_t>(found - elements);
    }
    Value* replacement = CreateValueIn(HoldingArena(), newType, this);
    if (replacement == nullptr) {
        return nullptr;
    }
    replacement->place = Place::InArray(index);
    elements[index] = replacement;
    delete child;
    return replacement;
}

ValueObject::~ValueObject() {
    Arena* const arena = HoldingArena();
    // Members are deleted while all the entries and keys still stand; the second loop then ends
    // the entries by hand, since the storage is raw memory.
    for (std::int32_t index = 0; index < count; ++index) {
        entries[index].second.reset();
    }
    for (std::int32_t index = 0; index < count; ++index) {
        entries[index].first.Release(arena);
        entries[index].~MemberEntry();
    }
    ReleaseStorage(arena, entries, static_cast<std::size_t>(capacity) * sizeof(MemberEntry));
}

// The first entry whose key is not less than the key, or the end. With "a" and "c" stored, "b"
// gives entry 1, which is also where it would be inserted.
MemberEntry* ValueObject::LowerBound(std::u16string_view key) const {
    return std::lower_bound(entries, entries + count, key, KeyLess);
}

// Members point back at their entries, so this must follow whatever shifts or moves entries.
void ValueObject::PlaceMembersFrom(std::int32_t first) {
    for (std::int32_t index = first; index < count; ++index) {
        entries[index].second->place = Place::InObject(&entries[index]);
    }
}

// May move all entries to new storage (capacity 0, 4, 8, ...), which makes earlier entry pointers
// invalid; callers keep an index across it.
void ValueObject::MakeRoomForOne() {
    if (count < capacity) {
        return;
    }
    // Objects have no growth rule of their own: doubling keeps adding members linear.
    const std::int32_t grown = capacity == 0 ? 4 : capacity * 2;
    Arena* const arena = HoldingArena();
    auto* storage = static_cast<MemberEntry*>(
        AcquireStorage(arena, static_cast<std::size_t>(grown) * sizeof(MemberEntry)));
    for (std::int32_t index = 0; index < count; ++index) {
        new (&storage[index]) MemberEntry(std::move(entries[index]));
        entries[index].~MemberEntry();
    }
    ReleaseStorage(arena, entries, static_cast<std::size_t>(capacity) * sizeof(MemberEntry));
    entries = storage;
    capacity = grown;
    PlaceMembersFrom(0);
}

// Needs a free slot, so MakeRoomForOne comes first. The slot at count is raw memory and has to be
// constructed, while the others are assigned. Putting b at 1 among a, c, d constructs d in slot 3,
// moves c to slot 2 and assigns b to slot 1.
MemberEntry* ValueObject::Insert(std::int32_t at, StoredText key,
                                 std::unique_ptr<Value> member) noexcept {
    if (at == count) {
        new (&entries[count]) MemberEntry(key, std::move(member));
    } else {
        new (&entries[count]) MemberEntry(std::move(entries[count - 1]));
        std::move_backward(entries + at, entries + count - 1, entries + count);
        entries[at] = MemberEntry(key, std::move(member));
    }
    ++count;
    PlaceMembersFrom(at);
    return &entries[at];
}

Value* ValueObject::RetypeChild(Value* child, std::int32_t newType) {
    if (child == nullptr) {
        return nullptr;
    }
    if (child->type == newType) {
        return child;
    }
    MemberEntry* entry = nullptr;
    // The child's own place is checked first: it must name one of the entries, whole, as a place
    // set by an array (an index) or a stale one may not.
    const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(child->place.member) -
                                    reinterpret_cast<std::uintptr_t>(entries);
    // The distance is unsigned, so an address below the entries wraps to a huge value and fails
    // the range test. Were an entry 16 bytes and count 3, a distance of 32 would name entry 2,
    // while 20 would fail the remainder test and 48 the range test.
    if (child->parent == this && distance < static_cast<std::size_t>(count) * sizeof(MemberEntry) &&
        distance % sizeof(MemberEntry) == 0 &&
        entries[distance / sizeof(MemberEntry)].second.get() == child) {
        entry = entries + distance / sizeof(MemberEntry);
    } else {
        MemberEntry* const last = entries + count;
        entry = std::find_if(entries, last, [child](const MemberEntry& member) {
            return member.second.get() == child;
        });
        if (entry == last) {
            return nullptr;
        }
    }
    Value* replacement = CreateValueIn(HoldingArena(), newType, this);
    if (replacement == nullptr) {
        return nullptr;
    }
    replacement->place = Place::InObject(entry);
    // Deletes the old child, so it must come after the last use of child.
    entry->second.reset(replacement);
    return replacement;
}

Handle ValueObject::FindOrAddMember(const char16_t* key) {
    const std::u16string_view wanted(key);
    MemberEntry* entry = LowerBound(wanted);
    if (entry == entries + count || entry->first != wanted) {
        const auto at = static_cast<std::int32_t>(entry - entries);
        MakeRoomForOne();
        Arena* const arena = HoldingArena();
        std::unique_ptr<Value> member(CreateValueIn(arena, TypeNull, this));
        if (member == nullptr) {
            throw std::bad_alloc();
        }
        entry = Insert(at, StoredText::Copy(arena, wanted), std::move(member));
    }
    return Handle(this, entry->second.get());
}

// Takes over a member built elsewhere, which must not be null. Under an existing key it replaces
// the old value, which is deleted, and keeps the stored key; otherwise it inserts in key order.
void ValueObject::Store(std::u16string key, std::unique_ptr<Value> member) {
    NoteOwner(*this, *member);
    member->parent = this;
    MemberEntry* entry = LowerBound(key);
    if (entry != entries + count && entry->first == key) {
        entry->second = std::move(member);
        entry->second->place = Place::InObject(entry);
        return;
    }
    const auto at = static_cast<std::int32_t>(entry - entries);
    MakeRoomForOne();
    Insert(at, StoredText::Copy(HoldingArena(), key), std::move(member));
}

Document::~Document() {
    ReplaceRoot(nullptr);
}

void Document::ReplaceRoot(Value* root) {
    // A tree made only of the arena's values goes with the arena, without visiting a value.
    if (value != nullptr && (value->HoldingArena() != &arena || arena.HoldsForeignValues())) {
        delete value;
    }
    value = nullptr;
    // The old tree has to be deleted before this, as its values hand their blocks back to the
    // arena. Since root is stored afterwards, it must not be a value living in this arena.
    arena.Clear();
    value = root;
}

// Makes a value in the document's arena without installing it; Element stores the result itself.
Value* Document::CreateRoot(std::int32_t type) {
    return CreateValueIn(&arena, type, nullptr);
}

Handle Document::Element(std::int32_t index) {
    // A document without a root becomes an array on first use; an existing root is left to
    // Handle::Element.
    if (value == nullptr) {
        value = CreateRoot(TypeArray);
    }
    return Handle::Element(index);
}

}  // namespace PnJson
