// The PnJson value tree: owned values of six kinds, the non-owning Handle through which callers
// read and build a tree, and the Document that owns a tree and keeps the last parse error.
//
// Navigation creates what is missing: Member and Element add null values on the way and turn a
// value of the wrong kind into the container asked for, so the same calls read a parsed
// configuration and build a record to be written. The library takes no locks: a document and
// its values are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "json/arena.h"

namespace PnJson {

// The type code every value carries. 0 and 6 name no kind; 0 is also the type of an empty
// handle.
enum ValueType : std::int32_t {
    TypeNull = 1,
    TypeObject = 2,
    TypeBool = 3,
    TypeString = 4,
    TypeLong = 5,
    TypeArray = 7,
};

class Value;
struct Cursor;
struct PendingItem;
class TreeReader;

// A parse error: code 0 is none; line and column are 1-based, -1 when there is none.
class Error {
  public:
    virtual ~Error() = default;

    std::int32_t code = 0;
    std::int32_t line = -1;
    std::int32_t column = -1;
};

// A view of one value in a tree owned elsewhere; copied by value, owns nothing. The empty
// handle references no value, and every operation on it answers empty, 0, false or null.
// A handle stays valid while its value exists; the handle on which Member, Element, SetString
// or SetInt is called follows any replacement they make.
class Handle {
  public:
    Handle() = default;
    Handle(Value* parentValue, Value* referencedValue)
        : parent(parentValue), value(referencedValue) {}
    Handle(const Handle&) = default;
    Handle& operator=(const Handle&) = default;
    virtual ~Handle() = default;

    // The object member of this key, added as null when missing. A value of another kind that
    // sits in a container is first replaced there by an empty object. A null key answers the
    // empty handle.
    Handle Member(const char16_t* key);
    // The array element at index, padding the array with nulls up to it. A value of another
    // kind that sits in a container is first replaced there by an empty array.
    Handle Element(std::int32_t index);
    // Elements of an array, members of an object, else 0.
    std::int32_t Size() const;
    // True when the value is an object with this key; creates nothing.
    bool HasMember(const char16_t* key) const;
    bool IsEmpty() const { return value == nullptr; }
    // The value's type code; 0 for the empty handle.
    std::int32_t Type() const;
    // The text of a string value; null for any other kind.
    const char16_t* AsString() const;
    // The number of a ValueLong; 0 for any other kind (a bool is not a number).
    std::int32_t AsInt() const;
    // Store a string or a number in the place this handle refers to, replacing the value there
    // unless it already has that kind. A root or an empty handle is left alone.
    void SetString(const char16_t* text);
    void SetInt(std::int32_t number);

    Value* parent = nullptr;  // the container holding value; null for a root
    Value* value = nullptr;   // null for the empty handle
};

// Text held by a value: zero-terminated UTF-16 units in storage of the holder's arena, or of
// the heap for a value without one, after a header with their count. It owns nothing by itself:
// the string value or object that holds it gives the storage back. One pointer, so that a
// member entry and a string value stay small.
class StoredText {
  public:
    StoredText() = default;

    // A copy of the units; the empty text takes no storage.
    static StoredText Copy(Arena* arena, std::u16string_view units);
    // As Copy, for a copy that several keys of one tree share: Release leaves its storage to
    // the arena's Clear.
    static StoredText Shared(Arena* arena, std::u16string_view units);
    // Gives the storage back, unless it is shared; the text is empty afterwards.
    void Release(Arena* arena) noexcept;

    std::u16string_view View() const { return {units, Header() & lengthBits}; }
    const char16_t* Units() const { return units; }
    operator std::u16string_view() const { return View(); }
    operator std::u16string() const { return std::u16string(View()); }
    friend bool operator==(const StoredText& text, std::u16string_view other) {
        return text.View() == other;
    }

  private:
    // The header: the count of units, and whether the storage is shared.
    static constexpr std::uint32_t sharedBit = std::uint32_t{1} << 31;
    static constexpr std::uint32_t lengthBits = sharedBit - 1;
    static constexpr std::size_t headerSize = sizeof(std::uint32_t);
    struct EmptyStorage {
        std::uint32_t header;
        char16_t units[1];
    };
    static const EmptyStorage empty;

    static StoredText CopyWithHeader(Arena* arena, std::u16string_view units, std::uint32_t flags);
    std::uint32_t Header() const {
        std::uint32_t header;
        std::memcpy(&header, reinterpret_cast<const unsigned char*>(units) - headerSize,
                    headerSize);
        return header;
    }

    const char16_t* units = empty.units;
};

// An object member as its object stores it: the key and the owned value.
using MemberEntry = std::pair<StoredText, std::unique_ptr<Value>>;

// Where a value sits in its container: its index in an array, or its member entry in an
// object; the container's kind tells which of the two. One of them at a time, so that a value
// keeps one word for its place. Zero for a root and for a value not yet placed.
union Place {
    std::int32_t index;
    const MemberEntry* member = nullptr;

    static Place InArray(std::int32_t elementIndex) {
        Place place;
        place.index = elementIndex;
        return place;
    }
    static Place InObject(const MemberEntry* entry) {
        Place place;
        place.member = entry;
        return place;
    }
};

// A value; its own Handle part refers to itself, so a value stands wherever a handle does.
// Values are made by CreateValue and owned by their container or document. A value of a
// document lives in the document's arena, and so do its texts and its container storage; a
// value made without an arena has all of them on the heap. The constructors take the offset
// that the arena answered for the value's room, 0 (the default) for a value of its own.
class Value : public Handle {
  public:
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() override = default;

    // Deleting a value of an arena destroys it in place: its memory goes with the arena.
    static void operator delete(Value* deleted, std::destroying_delete_t);

    // Reads this value's text at the cursor; 1 with the cursor past the value, or 0.
    virtual int Parse(Cursor& cursor) = 0;
    // Appends this value's text; pretty selects the line layout, indent is the spaces before
    // a closing bracket line and step the spaces added per level. Always answers 1.
    virtual int Write(std::u16string& out, int pretty, int indent, int step) const = 0;

    // The arena that holds the value; null for a value on the heap.
    Arena* HoldingArena() const {
        return blockOffset == 0 ? nullptr : Arena::OwnerOf(this, blockOffset);
    }

    const std::int32_t type;
    // The distance from the start of the arena block that holds the value, where the block
    // names its arena; 0 for a value on the heap. It fills the room the type leaves before the
    // place.
    const std::uint32_t blockOffset;
    Place place;

  protected:
    Value(std::int32_t typeCode, Value* parentValue, std::uint32_t offsetInBlock)
        : Handle(parentValue, this), type(typeCode), blockOffset(offsetInBlock) {}
};

class ValueNull final : public Value {
  public:
    explicit ValueNull(Value* parentValue, std::uint32_t offsetInBlock = 0)
        : Value(TypeNull, parentValue, offsetInBlock) {}
    int Parse(Cursor& cursor) override;
    int Write(std::u16string& out, int pretty, int indent, int step) const override;
};

class ValueBool final : public Value {
  public:
    explicit ValueBool(Value* parentValue, std::uint32_t offsetInBlock = 0)
        : Value(TypeBool, parentValue, offsetInBlock) {}
    int Parse(Cursor& cursor) override;
    int Write(std::u16string& out, int pretty, int indent, int step) const override;

    std::int32_t flag = 0;  // 1 true, 0 false
};

class ValueString final : public Value {
  public:
    explicit ValueString(Value* parentValue, std::uint32_t offsetInBlock = 0)
        : Value(TypeString, parentValue, offsetInBlock) {}
    ~ValueString() override;
    int Parse(Cursor& cursor) override;
    int Write(std::u16string& out, int pretty, int indent, int step) const override;

    // A null text stores the empty text.
    void SetString(const char16_t* newText);

    StoredText text;
};

class ValueLong final : public Value {
  public:
    explicit ValueLong(Value* parentValue, std::uint32_t offsetInBlock = 0)
        : Value(TypeLong, parentValue, offsetInBlock) {}
    int Parse(Cursor& cursor) override;
    int Write(std::u16string& out, int pretty, int indent, int step) const override;

    std::int32_t number = 0;
};

class ValueArray final : public Value {
  public:
    // Storage grows by this many elements at least.
    static constexpr std::int32_t growthStep = 5;

    explicit ValueArray(Value* parentValue, std::uint32_t offsetInBlock = 0)
        : Value(TypeArray, parentValue, offsetInBlock) {}
    ~ValueArray() override;
    int Parse(Cursor& cursor) override;
    int Write(std::u16string& out, int pretty, int indent, int step) const override;

    // Replaces child by a fresh value of the type in the same place and destroys child; answers
    // child itself when it already has the type, null (nothing changed) when child is not an
    // element here or no value of the type can be made.
    Value* RetypeChild(Value* child, std::int32_t newType);
    // Grows the array to count elements with new nulls; a smaller count changes nothing.
    void Resize(std::int32_t count);
    // Adds the value as the last element, taking ownership.
    void Append(std::unique_ptr<Value> element);

    std::int32_t Count() const { return count; }
    std::int32_t Capacity() const { return capacity; }
    Value* ElementAt(std::int32_t index) const { return elements[index]; }

  private:
    friend class TreeReader;

    // Makes room for total elements, growing the storage by one step or to total.
    void Reserve(std::size_t total);
    // Takes the elements a parse has read; defined with the parser.
    void TakeElements(Value* const* first, Value* const* last);

    Value** elements = nullptr;  // owned, count of them in storage for capacity
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};

// Members in ascending order of their keys' UTF-16 code units taken as unsigned numbers; a
// prefix sorts first. That is the order of std::u16string_view's comparison.
using Members = std::span<const MemberEntry>;

class ValueObject final : public Value {
  public:
    explicit ValueObject(Value* parentValue, std::uint32_t offsetInBlock = 0)
        : Value(TypeObject, parentValue, offsetInBlock) {}
    ~ValueObject() override;
    int Parse(Cursor& cursor) override;
    int Write(std::u16string& out, int pretty, int indent, int step) const override;

    // As ValueArray::RetypeChild, for a member value.
    Value* RetypeChild(Value* child, std::int32_t newType);
    // The member of this key; when missing, a new null stored under a copy of the key.
    Handle FindOrAddMember(const char16_t* key);
    // Stores the value under the key, taking ownership; an existing member's value is replaced.
    void Store(std::u16string key, std::unique_ptr<Value> member);

    Members Entries() const { return {entries, static_cast<std::size_t>(count)}; }

  private:
    friend class TreeReader;

    // The first entry whose key is not less than the key.
    MemberEntry* LowerBound(std::u16string_view key) const;
    // Makes room for one more entry.
    void MakeRoomForOne();
    // Puts a new entry at the index, moving the later ones up; answers the new entry. There
    // must be room for it.
    MemberEntry* Insert(std::int32_t at, StoredText key, std::unique_ptr<Value> member) noexcept;
    // Takes the members a parse has read, in the text's order; defined with the parser.
    void TakeMembers(PendingItem* first, PendingItem* last);
    // Points every member's place from first on at its entry again.
    void PlaceMembersFrom(std::int32_t first);

    MemberEntry* entries = nullptr;  // sorted by key, count of them in storage for capacity
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};

// A fresh value of the type with the given container (null for a root), or null for a code
// that names no kind or when no memory is left. The value comes from the container's arena,
// if it has one, and must not outlive it.
Value* CreateValue(std::int32_t type, Value* parent);

// A fresh value of the class in the arena, or on the heap without one; null when no memory is
// left.
template <typename Kind>
Kind* CreateValueOfKind(Value* parent, Arena* arena) {
    if (arena == nullptr) {
        void* storage = ::operator new(sizeof(Kind), std::nothrow);
        return storage == nullptr ? nullptr : new (storage) Kind(parent);
    }
    const Arena::ValueRoom room = arena->TryAllocateValue(sizeof(Kind));
    return room.storage == nullptr ? nullptr : new (room.storage) Kind(parent, room.blockOffset);
}
// As CreateValue, for a kind known where it is asked for.
template <typename Kind>
Kind* CreateValueOfKind(Value* parent) {
    return CreateValueOfKind<Kind>(parent, parent != nullptr ? parent->HoldingArena() : nullptr);
}

// Owns a tree: value is the root (null when there is none), parent is always null. Member and
// the other handle operations act on the root, which is never replaced by them.
class Document : public Handle {
  public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() override;

    // Makes an empty array the root when there is none, then answers Handle::Element on it.
    Handle Element(std::int32_t index);

    // Reads the text as the root; 1 on success, 0 with error set. Defined with the parser.
    int Parse(const char16_t* text);
    // As Parse, for a text whose length (the units before its terminating zero) is known.
    int Parse(const char16_t* text, std::int32_t length);
    // The root in the pretty layout; empty without a root. Defined with the writer.
    std::u16string ToText() const;
    // Reads, decodes and parses a file; 1 when a root was read. Defined with the file access.
    int LoadFile(const char16_t* path);
    // Replaces the file with the text as UTF-8 with a byte-order mark; 1 when written whole.
    int SaveFile(const char16_t* path) const;

    Error error;

  private:
    // Tries the root kinds in order on a text that ends at its first zero unit at or after
    // limit. Defined with the parser.
    int ParseRoot(const char16_t* text, const char16_t* limit);
    // Destroys the root, if any, and takes the new one.
    void ReplaceRoot(Value* root);
    // A fresh value of the type with no parent, in the document's arena.
    Value* CreateRoot(std::int32_t type);

    // Holds the tree: dropped whole, unless values from elsewhere were put into it.
    Arena arena;
};

}  // namespace PnJson
