// Reads a text item by item with the grammar Document::Parse follows, building no tree: for a
// reader that keeps a few values of a large text and skips the rest. It answers only whether
// each step read; error codes and positions are the parser's alone.
//
// The units are UTF-16 (char16_t) or UTF-8 bytes (char) that ValidUtf8Length accepted: every
// character the grammar looks at is ASCII, so a byte stands where its unit would, and a
// string's bytes are decoded as they are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace PnJson {

// The bytes of a UTF-8 text before its first zero byte when all of them are well-formed UTF-8
// (no overlong form, surrogate or value past U+10FFFF), which every decoder turns into the same
// units; -1 otherwise, or when the length does not fit a text position.
std::int32_t ValidUtf8Length(std::string_view bytes);

// What the next value is, told by its first character as the parser tells it.
enum class ItemKind { none, string, number, literal, array, object };

template <typename Unit>
class TextReader {
  public:
    // The text's units before its first zero; text[length] must be readable and zero.
    TextReader(const Unit* text, std::int32_t length);

    // Skips blanks; the unit there, or 0 at the end of the text.
    char16_t PeekAfterBlanks();
    // Skips blanks; the kind of value that starts there.
    ItemKind PeekItem();

    // How a container begins: with its closing bracket at once, or with an item.
    enum class Opening { failed, empty, items };
    // How an item of a container is followed: by a separator and another item, or by the
    // closing bracket.
    enum class Following { failed, item, closed };

    // "[" after blanks (a container nested past the parser's limit fails).
    Opening OpenArray();
    Following NextInArray();
    // "{" after blanks; with items, ReadKey reads the first key.
    Opening OpenObject();
    Following NextInObject();
    // A member's key (into key unless it is null) and the colon after it.
    bool ReadKey(std::u16string* key);

    // The values, each after blanks. A string is read into text unless it is null.
    bool ReadString(std::u16string* text);
    bool ReadInteger(std::int32_t& number);
    // Any value, nested containers included, checked as the parser checks it.
    bool SkipItem();

  private:
    bool AtEnd() const { return remaining <= 0; }
    bool AtLastIndex() const { return remaining == 1; }
    static char16_t Widen(char16_t unit) { return unit; }
    static char16_t Widen(char unit) { return static_cast<unsigned char>(unit); }
    char16_t Current() const { return Widen(*at); }
    void Advance(std::int32_t count) {
        at += count;
        remaining -= count;
    }
    void SkipBlanks();
    bool Enter();
    bool SkipLiteral();

    const Unit* at;
    std::int32_t remaining;
    std::int32_t depth = 0;
};

extern template class TextReader<char16_t>;
extern template class TextReader<char>;

}  // namespace PnJson
