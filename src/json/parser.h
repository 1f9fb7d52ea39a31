// The PnJson text parser: recursive descent in which every value kind reads its own text
// through Value::Parse, all sharing one Cursor. It accepts objects, arrays, strings with the
// standard escapes, the literals null, true and false, and integers without fraction or
// exponent, stops at the first error and records its code, line and column. The grammar and its
// error codes are those of json/grammar.h; this unit builds the tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "json/grammar.h"
#include "json/value.h"

namespace PnJson {

// A member an object has read and not yet taken.
struct PendingItem {
    PendingItem() = default;
    PendingItem(StoredText itemKey, Value* itemValue) : key(itemKey), value(itemValue) {}

    StoredText key;
    Value* value = nullptr;
};

// The items of the containers being read, innermost last. Its room is kept from one container
// to the next, and an item is made in its place.
template <typename Item>
class ItemStack {
  public:
    std::size_t Size() const { return size; }
    Item* Data() { return items.get(); }
    Item& Last() { return items[size - 1]; }
    template <typename... Parts>
    void Push(Parts... parts) {
        if (size == capacity) {
            Grow();
        }
        items[size++] = Item(parts...);
    }
    // Drops the items from count on; they own nothing by themselves.
    void Truncate(std::size_t count) { size = count; }

  private:
    void Grow() {
        const std::size_t grown = std::max<std::size_t>(16, capacity * 2);
        std::unique_ptr<Item[]> larger(new Item[grown]);
        std::copy(items.get(), items.get() + size, larger.get());
        items = std::move(larger);
        capacity = grown;
    }

    std::unique_ptr<Item[]> items;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// The parse position in a zero-terminated text, where each Parse leaves it: pos + remaining is
// always the text length.
struct Cursor {
    explicit Cursor(const char16_t* wholeText);
    // The text's length already known (the units before its terminating zero); a length
    // shorter than the text ends it there.
    Cursor(const char16_t* wholeText, std::int32_t length) : text(wholeText), remaining(length) {}

    const char16_t* text;
    std::int32_t pos = 0;
    std::int32_t remaining = 0;
    // Its column still being -1 tells that no nested parse has recorded an error yet.
    Error error;
    std::int32_t depth = 0;  // containers open around pos when a Parse starts there
    // The items of the containers being read, innermost last: each container takes its own
    // at its closing bracket and so sizes its storage once.
    ItemStack<Value*> pendingElements;
    ItemStack<PendingItem> pendingMembers;
    // The units of the string being read when it holds escapes.
    std::u16string scratch;
};

// Advances over tab, line feed, carriage return and space.
void SkipWhitespace(Cursor& cursor);
// Records the code with the 1-based line and column of position (columns count code units).
void SetError(Cursor& cursor, std::int32_t position, std::int32_t code);
// After blanks, an empty value of the kind the next character starts, or null; consumes
// nothing more.
Value* CreateValueAt(Cursor& cursor, Value* parent);
// A quoted string (a value or a key) into out; 1, or 0 with the error recorded.
int ParseString(Cursor& cursor, std::u16string& out);
// An optionally negative decimal integer with 32-bit wrap-around; 0 without digits.
int ParseInteger(Cursor& cursor, std::int32_t& out);
// The code unit of the escape whose letter is at at (the character after the backslash);
// 0 when invalid. Reads no further than the text's terminating zero.
char16_t DecodeEscape(const char16_t* at);

}  // namespace PnJson
