// Reads a text item by item with the grammar Document::Parse follows, building no tree: for a
// reader that keeps a few values of a large text and skips the rest. It answers only whether
// each step read; error codes and positions are the parser's alone.
//
// The units are UTF-16 (char16_t) or UTF-8 bytes (char) that ValidUtf8Length accepted: every
// character the grammar looks at is ASCII, so a byte stands where its unit would, and a
// string's bytes are decoded as they are read.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "json/parser.h"

namespace PnJson {

// The bytes of a UTF-8 text before its first zero byte when all of them are well-formed UTF-8
// (no overlong form, surrogate or value past U+10FFFF), which every decoder turns into the same
// units; -1 otherwise, or when the length does not fit a text position.
std::int32_t ValidUtf8Length(std::string_view bytes);
// True when every byte is ASCII.
bool IsAscii(std::string_view bytes);

// Appends a run of a string's units without escapes to the text, decoding UTF-8 bytes.
void AppendStringUnits(std::u16string& text, const char16_t* run, std::int32_t count);
void AppendStringUnits(std::u16string& text, const char* run, std::int32_t count);
// The unit of the escape whose letter is at letter, as the parser decodes it; 0 when invalid.
char16_t EscapedUnit(const char16_t* letter);
char16_t EscapedUnit(const char* letter);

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
    Opening OpenArray() { return Open(u'[', u']'); }
    Following NextInArray() { return Next(u']'); }
    // "{" after blanks; with items, ReadKey reads the first key.
    Opening OpenObject() { return Open(u'{', u'}'); }
    Following NextInObject() { return Next(u'}'); }
    // A member's key and the colon after it; matched is the index of the key among the names
    // (which are ASCII, without a zero unit), names.size() when it is none of them.
    bool ReadKey(std::span<const std::u16string_view> names, std::size_t& matched);

    // The values, each after blanks. A string is read into text unless it is null.
    bool ReadString(std::u16string* text);
    bool ReadInteger(std::int32_t& number);
    // Any value, nested containers included, checked as the parser checks it.
    bool SkipItem();

    // The ASCII text's units exactly as they stand, no blank skipped before them: for a reader
    // that expects a layout and reads the text by the steps above where it finds another. The
    // caller keeps the grammar: brackets read so count no nesting, and a bracket, quote or
    // colon read so must be followed by more of the expected text.
    bool ReadExactly(std::string_view text);
    // Where the reader stands, to come back to.
    struct Place {
        const Unit* at;
        std::int32_t remaining;
        std::int32_t depth;
    };
    Place Here() const { return {at, remaining, depth}; }
    void ReturnTo(const Place& place) {
        at = place.at;
        remaining = place.remaining;
        depth = place.depth;
    }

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
    // Most tokens follow one another at once or after one space (around a colon): only a
    // longer run of blanks starts the walk over it. The unit after the text's last is its zero.
    void SkipBlanks() {
        if (remaining > 0 && Widen(*at) <= u' ') {
            if (Widen(*at) == u' ' && Widen(at[1]) > u' ') {
                Advance(1);
            } else {
                SkipBlankRun();
            }
        }
    }
    void SkipBlankRun();
    bool Enter();
    // A container's opening bracket, and what follows an item in it.
    Opening Open(char16_t opening, char16_t closing);
    Following Next(char16_t closing);
    bool SkipLiteral();
    // The colon after a member's key.
    bool ReadColon();

    // True when the units start with the name. Its units are not zero and the text ends with
    // one, so the units looked at, one by one up to the first that differs, are the text's.
    static bool StartsWith(const Unit* units, std::u16string_view name) {
        for (std::size_t index = 0; index < name.size(); ++index) {
            if (Widen(units[index]) != name[index]) {
                return false;
            }
        }
        return true;
    }
    // The index of the units among the names, names.size() when none.
    template <typename Other>
    static std::size_t Match(std::span<const std::u16string_view> names, const Other* units,
                             std::size_t count);

    const Unit* at;
    std::int32_t remaining;
    std::int32_t depth = 0;
    std::u16string scratch;  // a key with escapes, decoded
};

// Defined here, so that a reader's calls inline into the loop that makes them.

inline bool IsBlankUnit(char16_t unit) {
    constexpr std::uint64_t blanks = (std::uint64_t{1} << u'\t') | (std::uint64_t{1} << u'\n') |
                                     (std::uint64_t{1} << u'\r') | (std::uint64_t{1} << u' ');
    return unit <= u' ' && ((blanks >> unit) & 1) != 0;
}

inline bool IsDigitUnit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

template <typename Unit>
TextReader<Unit>::TextReader(const Unit* text, std::int32_t length)
    : at(text), remaining(std::max(length, 0)) {}

// The high bit of each of the word's bytes that is not a blank, the others clear. A byte is
// zero exactly when neither its high bit nor, after adding 0x7F to its low seven bits, the carry
// into that bit is set; no byte carries into the next.
inline std::uint64_t NonBlankBytes(std::uint64_t word) {
    constexpr std::uint64_t lowBits = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    constexpr std::uint64_t everyByte = 0x0101010101010101u;
    const auto nonZeroBytes = [](std::uint64_t bytes) {
        return (((bytes & lowBits) + lowBits) | bytes) & highBits;
    };
    return nonZeroBytes(word ^ (everyByte * ' ')) & nonZeroBytes(word ^ (everyByte * '\t')) &
           nonZeroBytes(word ^ (everyByte * '\n')) & nonZeroBytes(word ^ (everyByte * '\r'));
}

// The index of the first byte in memory whose high bit the mask has set. REQUIRES: one is.
inline int FirstMarkedByte(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(mask) / 8;
    } else {
        return std::countl_zero(mask) / 8;
    }
}

template <typename Unit>
void TextReader<Unit>::SkipBlankRun() {
    const Unit* const end = at + remaining;
    const Unit* position = at;
    if constexpr (sizeof(Unit) == 1) {
        // A line break with its indentation, or the space around a colon, in a step or three of
        // eight bytes each, wherever the text has eight more.
        while (end - position >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, position, sizeof(word));
            if (const std::uint64_t nonBlank = NonBlankBytes(word); nonBlank != 0) {
                Advance(static_cast<std::int32_t>(position - at) + FirstMarkedByte(nonBlank));
                return;
            }
            position += 8;
        }
        while (position != end && IsBlankUnit(Widen(*position))) {
            ++position;
        }
    } else {
        // Indentation is long runs of spaces: four units at a time, where the text has four more.
        for (;;) {
            while (end - position >= 4 && position[0] == ' ' && position[1] == ' ' &&
                   position[2] == ' ' && position[3] == ' ') {
                position += 4;
            }
            if (position == end || !IsBlankUnit(Widen(*position))) {
                break;
            }
            ++position;
        }
    }
    Advance(static_cast<std::int32_t>(position - at));
}

template <typename Unit>
char16_t TextReader<Unit>::PeekAfterBlanks() {
    SkipBlanks();
    return AtEnd() ? u'\0' : Current();
}

template <typename Unit>
ItemKind TextReader<Unit>::PeekItem() {
    SkipBlanks();
    if (AtEnd()) {
        return ItemKind::none;
    }
    const char16_t unit = Current();
    switch (unit) {
        case u'"':
            return ItemKind::string;
        case u'[':
            return ItemKind::array;
        case u'{':
            return ItemKind::object;
        case u't':
        case u'f':
        case u'n':
            return ItemKind::literal;
        default:
            return unit == u'-' || IsDigitUnit(unit) ? ItemKind::number : ItemKind::none;
    }
}

template <typename Unit>
bool TextReader<Unit>::Enter() {
    if (depth >= maxNestingDepth) {
        return false;
    }
    ++depth;
    return true;
}

template <typename Unit>
typename TextReader<Unit>::Opening TextReader<Unit>::Open(char16_t opening, char16_t closing) {
    if (!Enter()) {
        return Opening::failed;
    }
    SkipBlanks();
    if (AtLastIndex() || Current() != opening) {
        return Opening::failed;
    }
    Advance(1);
    SkipBlanks();
    if (!AtEnd() && Current() == closing) {
        Advance(1);
        --depth;
        return Opening::empty;
    }
    return Opening::items;
}

template <typename Unit>
typename TextReader<Unit>::Following TextReader<Unit>::Next(char16_t closing) {
    SkipBlanks();
    if (!AtEnd() && Current() == closing) {
        Advance(1);
        --depth;
        return Following::closed;
    }
    if (AtEnd() || Current() != u',') {
        return Following::failed;
    }
    Advance(1);
    return Following::item;
}

template <typename Unit>
template <typename Other>
std::size_t TextReader<Unit>::Match(std::span<const std::u16string_view> names, const Other* units,
                                    std::size_t count) {
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::u16string_view name = names[index];
        if (name.size() == count &&
            std::equal(name.begin(), name.end(), units,
                       [](char16_t wanted, Other unit) { return wanted == Widen(unit); })) {
            return index;
        }
    }
    return names.size();
}

template <typename Unit>
bool TextReader<Unit>::ReadKey(std::span<const std::u16string_view> names, std::size_t& matched) {
    SkipBlanks();
    if (AtLastIndex() || Current() != u'"') {
        return false;
    }
    // Most keys are one of the names as they stand, without an escape: each name is compared
    // where the key lies, then the closing quote after it; no text is searched for its end.
    const Unit* const start = at + 1;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::u16string_view name = names[index];
        if (StartsWith(start, name) && start[name.size()] == '"') {
            matched = index;
            Advance(static_cast<std::int32_t>(name.size()) + 2);
            return ReadColon();
        }
    }
    // Any other key is found where it ends, and decoded first if it holds an escape.
    const Unit* const end = at + remaining;
    const Unit* run = start;
    while (run != end && *run != '"' && *run != '\\') {
        ++run;
    }
    if (run != end && *run == '"') {
        matched = names.size();
        Advance(static_cast<std::int32_t>(run - at) + 1);
    } else {
        if (!ReadString(&scratch)) {
            return false;
        }
        matched = Match(names, scratch.data(), scratch.size());
    }
    return ReadColon();
}

template <typename Unit>
bool TextReader<Unit>::ReadColon() {
    SkipBlanks();
    if (AtLastIndex() || Current() != u':') {
        return false;
    }
    Advance(1);
    return true;
}

template <typename Unit>
bool TextReader<Unit>::ReadString(std::u16string* text) {
    SkipBlanks();
    if (AtLastIndex() || Current() != u'"') {
        return false;
    }
    Advance(1);
    if (text != nullptr) {
        text->clear();
    }
    for (;;) {
        const Unit* const end = at + remaining;
        const Unit* run = at;
        while (run != end && *run != '"' && *run != '\\') {
            ++run;
        }
        const auto length = static_cast<std::int32_t>(run - at);
        if (text != nullptr) {
            AppendStringUnits(*text, at, length);
        }
        Advance(length);
        if (AtEnd()) {
            return false;
        }
        if (Current() == u'"') {
            Advance(1);
            return true;
        }
        const Unit* const letter = at + 1;
        const char16_t unit = EscapedUnit(letter);
        if (unit == 0) {
            return false;
        }
        if (text != nullptr) {
            text->push_back(unit);
        }
        Advance(*letter == 'u' ? 6 : 2);
    }
}

template <typename Unit>
bool TextReader<Unit>::ReadInteger(std::int32_t& number) {
    SkipBlanks();
    number = 0;
    bool negative = false;
    if (!AtEnd() && Current() == u'-') {
        Advance(1);
        if (AtEnd()) {
            return false;
        }
        negative = true;
    }
    // Unsigned arithmetic wraps as the 32-bit two's complement reading requires.
    std::uint32_t value = 0;
    std::int32_t digits = 0;
    while (digits < remaining && IsDigitUnit(Widen(at[digits]))) {
        value = value * 10u + static_cast<std::uint32_t>(at[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    Advance(digits);
    number = static_cast<std::int32_t>(negative ? 0u - value : value);
    return true;
}

template <typename Unit>
bool TextReader<Unit>::ReadExactly(std::string_view text) {
    if (remaining < static_cast<std::int32_t>(text.size())) {
        return false;
    }
    if constexpr (sizeof(Unit) == 1) {
        if (std::memcmp(at, text.data(), text.size()) != 0) {
            return false;
        }
    } else if (!std::equal(text.begin(), text.end(), at, [](char wanted, Unit unit) {
                   return unit == static_cast<Unit>(wanted);
               })) {
        return false;
    }
    Advance(static_cast<std::int32_t>(text.size()));
    return true;
}

template <typename Unit>
bool TextReader<Unit>::SkipLiteral() {
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (remaining >= static_cast<std::int32_t>(literal.size()) &&
            std::equal(literal.begin(), literal.end(), at,
                       [](char wanted, Unit unit) { return unit == static_cast<Unit>(wanted); })) {
            Advance(static_cast<std::int32_t>(literal.size()));
            return true;
        }
    }
    return false;
}

template <typename Unit>
bool TextReader<Unit>::SkipItem() {
    switch (PeekItem()) {
        case ItemKind::string:
            return ReadString(nullptr);
        case ItemKind::number: {
            std::int32_t number = 0;
            return ReadInteger(number);
        }
        case ItemKind::literal:
            return SkipLiteral();
        case ItemKind::array: {
            Opening opening = OpenArray();
            if (opening != Opening::items) {
                return opening == Opening::empty;
            }
            for (;;) {
                if (!SkipItem()) {
                    return false;
                }
                const Following following = NextInArray();
                if (following != Following::item) {
                    return following == Following::closed;
                }
            }
        }
        case ItemKind::object: {
            Opening opening = OpenObject();
            if (opening != Opening::items) {
                return opening == Opening::empty;
            }
            std::size_t ignored = 0;
            for (;;) {
                if (!ReadKey({}, ignored) || !SkipItem()) {
                    return false;
                }
                const Following following = NextInObject();
                if (following != Following::item) {
                    return following == Following::closed;
                }
            }
        }
        case ItemKind::none:
            break;
    }
    return false;
}

}  // namespace PnJson
