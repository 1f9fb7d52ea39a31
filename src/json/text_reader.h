// Reads a text item by item with the steps of json/grammar.h, the grammar Document::Parse
// follows, building no tree: for a reader that keeps a few values of a large text and skips the
// rest. It answers only whether each step read; error codes and positions are the parser's.
//
// The units are UTF-16 (char16_t) or UTF-8 bytes (char) that ValidUtf8Length accepted; a
// string's bytes are decoded as they are read.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "json/grammar.h"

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

template <typename Unit>
class TextReader {
  public:
    // The text's units before its first zero; text[length] must be readable and zero.
    TextReader(const Unit* text, std::int32_t length) : grammar(text, text + std::max(length, 0)) {}

    // Skips blanks; the unit there, or 0 at the end of the text.
    char16_t PeekAfterBlanks() {
        grammar.SkipBlanks();
        return grammar.Current();
    }
    // Skips blanks; the kind of value that starts there.
    ItemKind PeekItem() {
        grammar.SkipBlanks();
        return grammar.KindAt();
    }

    using Opening = typename Grammar<Unit>::Opening;
    using Following = typename Grammar<Unit>::Following;

    // Skips blanks; whether a value of the kind starts there (told by its first unit alone, as
    // PeekItem tells it), nothing consumed.
    template <ItemKind kind>
    bool PeekIs() {
        grammar.SkipBlanks();
        if constexpr (kind == ItemKind::number) {
            return grammar.Current() == u'-' || IsDigitUnit(grammar.Current());
        } else {
            static_assert(kind != ItemKind::boolean && kind != ItemKind::none,
                          "a kind that the one unit it stands for tells");
            return grammar.Current() == static_cast<char16_t>(kind);
        }
    }

    // "[" after blanks (a container nested past the parser's limit fails).
    Opening OpenArray() { return Open(u'[', u']', errorArrayExpected); }
    Following NextInArray() { return Next(u']'); }
    // "{" after blanks; with items, ReadKey reads the first key.
    Opening OpenObject() { return Open(u'{', u'}', errorObjectExpected); }
    Following NextInObject() { return Next(u'}'); }
    // A member's key and the colon after it; matched is the index of the key among the names,
    // an array of texts known when compiling (ASCII, without a zero unit, a quotation mark or a
    // backslash), names.size() when it is none of them.
    template <const auto& names>
    bool ReadKey(std::size_t& matched);

    // The values, each after blanks. A string is read into text unless it is null.
    bool ReadString(std::u16string* text) {
        grammar.SkipBlanks();
        if (text == nullptr) {
            SkippedString skipped;
            return grammar.String(skipped);
        }
        DecodedString decoded{*text};
        return grammar.String(decoded);
    }
    bool ReadInteger(std::int32_t& number) {
        grammar.SkipBlanks();
        return grammar.Integer(number);
    }
    // The integer where PeekIs<ItemKind::number>() answered true, its blanks skipped already.
    bool ReadPeekedInteger(std::int32_t& number) { return grammar.Integer(number); }
    // Any value, nested containers included, checked as the parser checks it.
    bool SkipItem();

    // The ASCII text's units exactly as they stand, no blank skipped before them: for a reader
    // that expects a layout and reads the text by the steps above where it finds another. The
    // caller keeps the grammar: brackets read so count no nesting, and a bracket, quote or
    // colon read so must be followed by more of the expected text.
    bool ReadExactly(std::string_view text);
    // The same for a text known when compiling, which the bytes of a UTF-8 text are compared
    // with a word at a time, in a few instructions and without a call.
    template <const std::string_view& text>
    bool ReadExactly();
    // Where the reader stands, with what its steps recorded, to come back to.
    using Place = Grammar<Unit>;
    Place Here() const { return grammar; }
    void ReturnTo(const Place& place) { grammar = place; }

  private:
    // A string's units in place of the text's, UTF-8 bytes decoded; the text is emptied when the
    // opening quotation mark was read.
    struct DecodedString {
        std::u16string& text;
        bool started = false;
        void Plain(const Unit* first, const Unit* last) { Run(first, last); }
        void Run(const Unit* first, const Unit* last) {
            if (!started) {
                text.clear();
                started = true;
            }
            if (first != last) {
                AppendStringUnits(text, first, static_cast<std::int32_t>(last - first));
            }
        }
        void Escaped(char16_t unit) { text.push_back(unit); }
    };
    // A key's units, decoded only when it holds an escape: a key without one that is none of the
    // names was passed by the comparison with each.
    struct KeyUnits {
        std::u16string& text;
        bool escaped = false;
        void Plain(const Unit*, const Unit*) {}
        void Run(const Unit* first, const Unit* last) {
            if (!escaped) {
                text.clear();
                escaped = true;
            }
            AppendStringUnits(text, first, static_cast<std::int32_t>(last - first));
        }
        void Escaped(char16_t unit) { text.push_back(unit); }
    };

    Opening Open(char16_t opening, char16_t closing, std::int32_t code) {
        if (!grammar.Enter()) {
            return Opening::failed;
        }
        const Opening opened = grammar.Open(opening, closing, code);
        if (opened == Opening::empty) {
            grammar.Leave();
        }
        return opened;
    }
    Following Next(char16_t closing) {
        const Following following = grammar.Next(closing);
        if (following == Following::closed) {
            grammar.Leave();
        }
        return following;
    }

    static constexpr std::size_t unitsInWord = sizeof(std::uint64_t) / sizeof(Unit);
    static std::uint64_t WordAt(const Unit* units) {
        std::uint64_t word = 0;
        std::memcpy(&word, units, sizeof(word));
        return word;
    }
    // The word whose units in memory are unitAt(first), unitAt(first + 1), ...
    template <typename UnitAt>
    static constexpr std::uint64_t WordOf(UnitAt unitAt, std::size_t first) {
        std::array<Unit, unitsInWord> units{};
        for (std::size_t index = 0; index < unitsInWord; ++index) {
            units[index] = unitAt(first + index);
        }
        return std::bit_cast<std::uint64_t>(units);
    }
    // True when the units at start are the name and the quotation mark after it. Where the text
    // has room before its limit they are compared a word at a time (the last word overlapping
    // the one before it, or masked when all fit in one); else one by one up to the first that
    // differs, which is at the latest the text's terminating zero.
    template <const auto& names, std::size_t index>
    bool QuotedNameAt(const Unit* start) const {
        constexpr std::u16string_view name = names[index];
        constexpr std::size_t count = name.size() + 1;
        constexpr auto unitAt = [](std::size_t at) {
            return static_cast<Unit>(at < names[index].size() ? names[index][at] : u'"');
        };
        static_assert(std::ranges::all_of(name, [](char16_t unit) {
            return unit != 0 && unit < 0x80 && unit != u'"' && unit != u'\\';
        }));
        if (grammar.Limit() - start >= static_cast<std::ptrdiff_t>(std::max(count, unitsInWord))) {
            if constexpr (count <= unitsInWord) {
                constexpr auto inName = [unitAt](std::size_t at) {
                    return at < count ? unitAt(at) : Unit{0};
                };
                constexpr auto maskAt = [](std::size_t at) {
                    return at < count ? static_cast<Unit>(~Unit{0}) : Unit{0};
                };
                constexpr std::uint64_t wanted = WordOf(inName, 0);
                constexpr std::uint64_t mask = WordOf(maskAt, 0);
                return (WordAt(start) & mask) == wanted;
            } else {
                // The words at 0, unitsInWord, ... before the last, then the last.
                constexpr std::size_t words = (count - 1) / unitsInWord + 1;
                constexpr std::array<std::uint64_t, words> wanted = [unitAt] {
                    std::array<std::uint64_t, words> each{};
                    for (std::size_t word = 0; word + 1 < words; ++word) {
                        each[word] = WordOf(unitAt, word * unitsInWord);
                    }
                    each[words - 1] = WordOf(unitAt, count - unitsInWord);
                    return each;
                }();
                std::uint64_t differ = WordAt(start + count - unitsInWord) ^ wanted[words - 1];
                [&]<std::size_t... word>(std::index_sequence<word...>) {
                    ((differ |= WordAt(start + word * unitsInWord) ^ wanted[word]), ...);
                }
                (std::make_index_sequence<words - 1>());
                return differ == 0;
            }
        }
        for (std::size_t at = 0; at < count; ++at) {
            if (start[at] != unitAt(at)) {
                return false;
            }
        }
        return true;
    }
    // The index of the units among the names, names.size() when none.
    template <typename Other>
    static std::size_t Match(std::span<const std::u16string_view> names, const Other* units,
                             std::size_t count);

    Grammar<Unit> grammar;
    std::u16string scratch;  // a key with escapes, decoded
};

// Defined here, so that a reader's calls inline into the loop that makes them.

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
template <const auto& names>
bool TextReader<Unit>::ReadKey(std::size_t& matched) {
    grammar.SkipBlanks();
    if (grammar.Current() != u'"' || grammar.AtLastIndex()) {
        return false;
    }
    // Most keys are one of the names as they stand, without an escape: each name and the
    // closing quote after it is compared where the key lies; no text is searched for its end.
    const Unit* const start = grammar.Position() + 1;
    const bool named = [&]<std::size_t... index>(std::index_sequence<index...>) {
        return ((QuotedNameAt<names, index>(start) &&
                 (matched = index, grammar.MoveTo(start + names[index].size() + 1), true)) ||
                ...);
    }
    (std::make_index_sequence<std::size(names)>());
    if (named) {
        return grammar.Colon();
    }
    // Any other key is read by the grammar and, when it holds an escape, matched decoded.
    KeyUnits key{scratch};
    if (!grammar.String(key)) {
        return false;
    }
    matched = key.escaped ? Match(names, scratch.data(), scratch.size()) : std::size(names);
    return grammar.Colon();
}

template <typename Unit>
bool TextReader<Unit>::ReadExactly(std::string_view text) {
    const Unit* const at = grammar.Position();
    if (grammar.Limit() - at < static_cast<std::ptrdiff_t>(text.size())) {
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
    grammar.MoveTo(at + text.size());
    return true;
}

template <typename Unit>
template <const std::string_view& text>
bool TextReader<Unit>::ReadExactly() {
    constexpr std::size_t word = sizeof(std::uint64_t);
    if constexpr (sizeof(Unit) != 1) {
        return ReadExactly(text);
    } else if constexpr (text.size() < word) {
        // A shorter text is the masked first bytes of one word, where the text has a word
        // before its limit.
        const Unit* const at = grammar.Position();
        if (grammar.Limit() - at < static_cast<std::ptrdiff_t>(word)) {
            return ReadExactly(text);
        }
        constexpr auto wanted = [] {
            std::array<char, word> bytes{};
            std::copy(text.begin(), text.end(), bytes.begin());
            return std::bit_cast<std::uint64_t>(bytes);
        }();
        constexpr auto mask = [] {
            std::array<unsigned char, word> bytes{};
            std::fill_n(bytes.begin(), text.size(), static_cast<unsigned char>(0xFF));
            return std::bit_cast<std::uint64_t>(bytes);
        }();
        std::uint64_t value = 0;
        std::memcpy(&value, at, word);
        if ((value & mask) != wanted) {
            return false;
        }
        grammar.MoveTo(at + text.size());
        return true;
    } else {
        const Unit* const at = grammar.Position();
        if (grammar.Limit() - at < static_cast<std::ptrdiff_t>(text.size())) {
            return false;
        }
        const auto wordAt = [](const char* bytes) {
            std::uint64_t value = 0;
            std::memcpy(&value, bytes, word);
            return value;
        };
        // The last word overlaps the one before it unless the text is whole words long.
        std::uint64_t differ =
            wordAt(at + text.size() - word) ^ wordAt(text.data() + text.size() - word);
        for (std::size_t index = 0; index + word < text.size(); index += word) {
            differ |= wordAt(at + index) ^ wordAt(text.data() + index);
        }
        if (differ != 0) {
            return false;
        }
        grammar.MoveTo(at + text.size());
        return true;
    }
}

template <typename Unit>
bool TextReader<Unit>::SkipItem() {
    switch (PeekItem()) {
        case ItemKind::string: {
            SkippedString skipped;
            return grammar.String(skipped);
        }
        case ItemKind::number: {
            std::int32_t number = 0;
            return grammar.Integer(number);
        }
        case ItemKind::boolean: {
            std::int32_t flag = 0;
            return grammar.Bool(flag);
        }
        case ItemKind::null:
            return grammar.Null();
        case ItemKind::array:
            return grammar.Array([this] { return SkipItem(); });
        case ItemKind::object:
            return grammar.Object(
                [this] {
                    SkippedString skipped;
                    return grammar.String(skipped);
                },
                [this] { return SkipItem(); });
        case ItemKind::none:
            break;
    }
    return false;
}

}  // namespace PnJson
