// A scan of JSON text that records where each value stands, for the authoring tools' messages.
// It reads with the component's own grammar (json/grammar.h: the same root rules, blanks,
// literals, integers, escapes and nesting limit) but decides nothing: what a value reads as is
// left to the component's parser and reader. It runs only in the tools, never on the
// component's path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenpyx::authoring {

// 1-based; the column counts UTF-16 code units, as the component's parse errors do.
struct TextPosition {
    std::int32_t line = 1;
    std::int32_t column = 1;
};

// The position of offset in text, counted as the component counts its error positions.
TextPosition PositionOf(std::u16string_view text, std::int32_t offset);

enum class ScannedKind { null, boolean, string, integer, array, object };

struct ScannedMember;

struct ScannedValue {
    ScannedKind kind = ScannedKind::null;
    std::int32_t offset = 0;             // first code unit
    std::int32_t end = 0;                // one past the last code unit
    std::vector<ScannedValue> elements;  // of an array
    std::vector<ScannedMember> members;  // of an object, in the order of the text

    // The member of this key that the component keeps (the last duplicate), or null.
    const ScannedValue* Member(std::u16string_view key) const;
    // Where that member's key starts, or the value's own offset when there is no such member.
    std::int32_t KeyOffset(std::u16string_view key) const;
};

struct ScannedMember {
    std::u16string key;  // escapes decoded
    std::int32_t keyOffset = 0;
    ScannedValue value;
};

struct ScanResult {
    std::optional<ScannedValue> root;  // empty when the text does not scan
    // The first non-blank code unit after the root, when there is one.
    std::optional<std::int32_t> textAfterRoot;
    // The first container opened deeper than the component's nesting limit.
    std::optional<std::int32_t> tooDeep;
};

ScanResult ScanText(std::u16string_view text);

// "an object", "a string", ... for messages.
const char* KindName(ScannedKind kind);

}  // namespace lumenpyx::authoring
