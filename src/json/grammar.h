// The one JSON grammar of PnJson: blanks, literals, integers, strings with their escapes, the
// brackets, separators and colons of containers, the nesting limit, the error codes and where
// they are recorded. Every reader of JSON text is built on it and adds only what it does with
// the values: the parser builds a tree, the pull reader keeps a few values of a large text, the
// authoring scanner records where each value stands.
//
// The units are UTF-16 (char16_t) or UTF-8 bytes (char): every character the grammar looks at
// is ASCII, so a byte stands where its unit would.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/text_conversion.h"

namespace PnJson {

// Codes recorded in Error::code.
enum ErrorCode : std::int32_t {
    errorObjectExpected = 1,     // no "{" (or "{" as the last character)
    errorStringExpected = 3,     // no quotation mark (or one as the last character)
    errorStringUnclosed = 4,     // the text ends inside a string
    errorNumberCutShort = 5,     // "-" as the last character
    errorColonExpected = 6,      // no ":" after a key (or ":" as the last character)
    errorSeparatorExpected = 7,  // neither "," nor the closing bracket after an item
    errorInvalidEscape = 8,      // a backslash starts no escape, or it decodes to 0
    errorValueMissing = 9,       // an item failed without recording an error of its own
    errorArrayExpected = 10,     // no "[" (or "[" as the last character)
};

// Containers nested deeper than this fail without an error of their own, so the enclosing
// container records errorValueMissing; a read never exhausts the stack.
inline constexpr std::int32_t maxNestingDepth = 256;

// What the next value is, told by its first character. Each kind is the unit that starts it (a
// digit stands for every number), so that a switch over kinds is a few comparisons, as over the
// units themselves, rather than a jump through a table that the mix of kinds in a text keeps
// mispredicting.
enum class ItemKind : char16_t {
    none = 0,
    string = u'"',
    number = u'0',
    boolean = u't',
    null = u'n',
    array = u'[',
    object = u'{',
};

// The kinds a root is tried as, in this order, each from the start of the text: bools and
// integers skip no blanks before them, the others do.
inline constexpr ItemKind rootKinds[] = {ItemKind::boolean, ItemKind::number, ItemKind::string,
                                         ItemKind::array, ItemKind::object};

// Whether a kind's reading skips blanks before it: a bool's and an integer's do not.
constexpr bool ReadAfterBlanks(ItemKind kind) {
    return kind != ItemKind::boolean && kind != ItemKind::number;
}

inline bool IsBlankUnit(char16_t unit) {
    constexpr std::uint64_t blanks = (std::uint64_t{1} << u'\t') | (std::uint64_t{1} << u'\n') |
                                     (std::uint64_t{1} << u'\r') | (std::uint64_t{1} << u' ');
    return unit <= u' ' && ((blanks >> unit) & 1) != 0;
}

inline bool IsDigitUnit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

inline char16_t Widen(char16_t unit) {
    return unit;
}
inline char16_t Widen(char unit) {
    return static_cast<unsigned char>(unit);
}

// The code unit of the escape whose letter is at letter (the character after the backslash);
// 0 when invalid, which "\u0000" is too. Digit by digit: the text's terminating zero is no
// digit, so a short escape stops there.
template <typename Unit>
char16_t EscapedUnitAt(const Unit* letter) {
    switch (Widen(*letter)) {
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
            unsigned unit = 0;
            for (int digit = 1; digit <= 4; ++digit) {
                const int digitValue = lumenpyx::platform::HexDigitValue(Widen(letter[digit]));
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

// A string's units dropped as they are read.
struct SkippedString {
    template <typename Unit>
    void Plain(const Unit*, const Unit*) {}
    template <typename Unit>
    void Run(const Unit*, const Unit*) {}
    void Escaped(char16_t) {}
};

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

// The units that end a string's plain run: the quotation mark, the backslash and the zero that
// may be the end of the text. Every unit above the backslash goes on.
struct StringRunEnds {
    constexpr StringRunEnds() {
        ends[0] = true;
        ends[u'"'] = true;
        ends[u'\\'] = true;
    }
    bool ends[u'\\' + 1] = {};
};
inline constexpr StringRunEnds stringRunEnds;

// The grammar's steps over one text. The text ends at the first zero unit at or after limit,
// and a zero before limit is a unit like any other: a text whose length is not known is not
// measured first (limit at its start), and one whose length is known holds a zero there. Every
// step looks at the units one by one up to the first that does not fit, so none reads past
// that zero.
//
// UTF-8 bytes are read with their length known: their blanks are looked at eight at a time up
// to limit.
//
// A failing step records its code and position (the last failure wins); a step that fails
// without a code (a literal or an integer without digits, a container past the nesting limit)
// leaves it to the enclosing container, which then records errorValueMissing.
template <typename Unit>
class Grammar {
  public:
    Grammar(const Unit* start, const Unit* textLimit, std::int32_t startDepth = 0,
            bool errorBefore = false)
        : at(start), limit(textLimit), depth(startDepth), recorded(errorBefore) {}

    const Unit* Position() const { return at; }
    const Unit* Limit() const { return limit; }
    void MoveTo(const Unit* position) { at = position; }

    bool AtEnd() const { return *at == 0 && at >= limit; }
    // The position holds the text's last unit.
    bool AtLastIndex() const { return !AtEnd() && at[1] == 0 && at + 1 >= limit; }
    // The unit at the position, 0 at the end of the text.
    char16_t Current() const { return Widen(*at); }

    // Whether a step has failed with a code (or the caller had an error before this read), and
    // the last code and position recorded.
    bool ErrorRecorded() const { return recorded; }
    std::int32_t ErrorCode() const { return code; }
    const Unit* ErrorPosition() const { return errorAt; }
    // Where the first container past the nesting limit would have opened, or null.
    const Unit* TooDeepAt() const { return tooDeep; }

    // Advances over tab, line feed, carriage return and space. In UTF-8 bytes (the engine's
    // reading of its files) most tokens follow one another at once or after one space (around a
    // colon), so only a longer run starts the walk over it; UTF-16 units start it at once, which
    // measured faster in the parse.
    void SkipBlanks() {
        if constexpr (sizeof(Unit) == 1) {
            if (Current() > u' ') {
                return;
            }
            if (Current() == u' ' && Widen(at[1]) > u' ') {
                ++at;
                return;
            }
        }
        SkipBlankRun();
    }

    // The kind of value the unit at the position starts; nothing is consumed.
    ItemKind KindAt() const {
        switch (Current()) {
            case u'"':
                return ItemKind::string;
            case u'[':
                return ItemKind::array;
            case u'{':
                return ItemKind::object;
            case u't':
            case u'f':
                return ItemKind::boolean;
            case u'n':
                return ItemKind::null;
            default:
                return Current() == u'-' || IsDigitUnit(Current()) ? ItemKind::number
                                                                   : ItemKind::none;
        }
    }

    // True, past the literal, when the text at the position starts with it (case-sensitive, no
    // blank skipped, the unit after it not looked at).
    bool Literal(std::u16string_view literal) {
        for (std::size_t index = 0; index < literal.size(); ++index) {
            if (Widen(at[index]) != literal[index]) {
                return false;
            }
        }
        at += literal.size();
        return true;
    }

    bool Null() { return Literal(u"null"); }

    bool Bool(std::int32_t& flag) {
        if (Literal(u"true")) {
            flag = 1;
            return true;
        }
        if (Literal(u"false")) {
            flag = 0;
            return true;
        }
        return false;
    }

    // An optionally negative decimal integer at the position, no blank skipped, with 32-bit
    // two's complement wrap-around. Without digits it fails with no code, just past a "-"; a
    // "-" as the last unit records errorNumberCutShort at the end.
    bool Integer(std::int32_t& out) {
        out = 0;
        bool negative = false;
        if (Current() == u'-') {
            ++at;
            if (AtEnd()) {
                Fail(errorNumberCutShort);
                return false;
            }
            negative = true;
        }
        // Unsigned arithmetic wraps as the 32-bit two's complement reading requires.
        std::uint32_t number = 0;
        const Unit* digit = at;
        while (IsDigitUnit(Widen(*digit))) {
            number = number * 10u + static_cast<std::uint32_t>(Widen(*digit) - u'0');
            ++digit;
        }
        if (digit == at) {
            return false;
        }
        at = digit;
        out = static_cast<std::int32_t>(negative ? 0u - number : number);
        return true;
    }

    // A quoted string after blanks, its units handed to the sink: a string without escapes
    // with Plain(first, last); any other with Run(first, last) for each run of plain units (the
    // first, perhaps empty, before anything else) and Escaped(unit) for each escape decoded.
    // Records errorStringExpected, errorStringUnclosed or errorInvalidEscape.
    template <typename Sink>
    bool String(Sink& sink) {
        SkipBlanks();
        if (Current() != u'"' || AtLastIndex()) {
            Fail(errorStringExpected);
            return false;
        }
        ++at;
        const Unit* run = at;
        SkipRun();
        if (Current() == u'"') {
            sink.Plain(run, at);
            ++at;
            return true;
        }
        for (;;) {
            sink.Run(run, at);
            if (Current() == u'"') {
                ++at;
                return true;
            }
            if (AtEnd()) {
                Fail(errorStringUnclosed);
                return false;
            }
            const char16_t unit = EscapedUnitAt(at + 1);
            if (unit == 0) {
                FailAt(at + 1, errorInvalidEscape);
                return false;
            }
            sink.Escaped(unit);
            at += Widen(at[1]) == u'u' ? 6 : 2;
            run = at;
            SkipRun();
        }
    }

    // One more open container; false, with no code, past the nesting limit.
    bool Enter() {
        if (depth >= maxNestingDepth) {
            if (tooDeep == nullptr) {
                tooDeep = at;
            }
            return false;
        }
        ++depth;
        return true;
    }
    void Leave() { --depth; }
    std::int32_t Depth() const { return depth; }

    // How a container begins: with its closing bracket at once, or with an item.
    enum class Opening { failed, empty, items };
    // How an item of a container is followed: by a separator and another item, or by the
    // closing bracket.
    enum class Following { failed, item, closed };

    // The opening bracket after blanks (missing: openingCode), then blanks and perhaps the
    // closing bracket.
    Opening Open(char16_t opening, char16_t closing, std::int32_t openingCode) {
        SkipBlanks();
        if (Current() != opening || AtLastIndex()) {
            Fail(openingCode);
            return Opening::failed;
        }
        ++at;
        SkipBlanks();
        if (Current() == closing) {
            ++at;
            return Opening::empty;
        }
        return Opening::items;
    }

    // After blanks, the closing bracket or a separator; errorSeparatorExpected otherwise.
    Following Next(char16_t closing) {
        SkipBlanks();
        if (Current() == closing) {
            ++at;
            return Following::closed;
        }
        if (Current() != u',') {
            Fail(errorSeparatorExpected);
            return Following::failed;
        }
        ++at;
        return Following::item;
    }

    // The colon after a member's key, after blanks; errorColonExpected otherwise.
    bool Colon() {
        SkipBlanks();
        if (Current() != u':' || AtLastIndex()) {
            Fail(errorColonExpected);
            return false;
        }
        ++at;
        return true;
    }

    // An array, each element read by readItem() (true when it read one). A container stops at
    // the first error recorded, also when the item itself answered true.
    template <typename ReadItem>
    bool Array(ReadItem readItem) {
        if (!Enter()) {
            return false;
        }
        const bool read = ArrayItems(readItem);
        Leave();
        return read;
    }

    // An object, each key read by readKey() (which reads a string) and each value by
    // readValue().
    template <typename ReadKey, typename ReadValue>
    bool Object(ReadKey readKey, ReadValue readValue) {
        if (!Enter()) {
            return false;
        }
        const bool read = ObjectMembers(readKey, readValue);
        Leave();
        return read;
    }

    void Fail(std::int32_t failure) { FailAt(at, failure); }
    void FailAt(const Unit* position, std::int32_t failure) {
        recorded = true;
        code = failure;
        errorAt = position;
    }

  private:
    template <typename ReadItem>
    bool ArrayItems(ReadItem& readItem) {
        const Opening opening = Open(u'[', u']', errorArrayExpected);
        if (opening != Opening::items) {
            return opening == Opening::empty;
        }
        for (;;) {
            const Following following = AfterItem(readItem(), u']');
            if (following != Following::item) {
                return following == Following::closed;
            }
        }
    }

    template <typename ReadKey, typename ReadValue>
    bool ObjectMembers(ReadKey& readKey, ReadValue& readValue) {
        const Opening opening = Open(u'{', u'}', errorObjectExpected);
        if (opening != Opening::items) {
            return opening == Opening::empty;
        }
        // One call of each reader, so that both inline into the loop.
        for (;;) {
            if (!readKey() || !Colon()) {
                return false;
            }
            const Following following = AfterItem(readValue(), u'}');
            if (following != Following::item) {
                return following == Following::closed;
            }
        }
    }

    Following AfterItem(bool read, char16_t closing) {
        if (recorded) {
            return Following::failed;
        }
        if (!read) {
            Fail(errorValueMissing);
            return Following::failed;
        }
        return Next(closing);
    }

    void SkipBlankRun() {
        const Unit* position = at;
        if constexpr (sizeof(Unit) == 1) {
            // A line break with its indentation, or the space around a colon, in a step or three
            // of eight bytes each, wherever the text has eight more before its limit.
            while (limit - position >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, position, sizeof(word));
                if (const std::uint64_t nonBlank = NonBlankBytes(word); nonBlank != 0) {
                    at = position + FirstMarkedByte(nonBlank);
                    return;
                }
                position += 8;
            }
        } else {
            // Indentation is long runs of spaces: four units at a time. Each unit is looked at
            // only after the one before it was a space, so the end is never passed.
            for (;;) {
                while (position[0] == u' ' && position[1] == u' ' && position[2] == u' ' &&
                       position[3] == u' ') {
                    position += 4;
                }
                if (!IsBlankUnit(*position)) {
                    at = position;
                    return;
                }
                ++position;
            }
        }
        while (IsBlankUnit(Widen(*position))) {
            ++position;
        }
        at = position;
    }

    static bool EndsRun(char16_t unit) { return unit <= u'\\' && stringRunEnds.ends[unit]; }

    // Past a string's plain units, up to a quotation mark, a backslash or the end of the text.
    void SkipRun() {
        // On a copy of the position, which the compiler keeps in a register.
        const Unit* unit = at;
        for (;;) {
            while (!EndsRun(Widen(*unit))) {
                ++unit;
            }
            if (*unit != 0 || unit >= limit) {
                break;
            }
            ++unit;
        }
        at = unit;
    }

    const Unit* at;
    const Unit* limit;
    std::int32_t depth;
    bool recorded;
    std::int32_t code = 0;
    const Unit* errorAt = nullptr;
    const Unit* tooDeep = nullptr;
};

}  // namespace PnJson
