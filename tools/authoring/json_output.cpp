/*
 * Builds a JSON tree by value and renders it as indented text. The factories fix a value's kind,
 * Append and Set fill it, and Text walks the tree through the recursive Write. Arrays and objects
 * share one list of children; an object also keeps a parallel list of keys that Write indexes
 * alongside, so Append belongs to arrays and Set to objects.
 */
#include "json_output.h"

#include <cmath>
#include <cstdio>

namespace lumenpyx::authoring {
namespace {

void WriteString(std::string& text, const std::string& utf8) {
    text += '"';
    for (const char byte : utf8) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
        // character below 0x20. Such bytes are copied unchanged.
        const auto unit = static_cast<unsigned char>(byte);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += byte;
        } else if (byte == '\n') {
            text += "\\n";
        } else if (unit < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unit);
            text += escape;
        } else {
            text += byte;
        }
    }
    text += '"';
}

void Indent(std::string& text, int depth) {
    text += '\n';
    text.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

JsonValue JsonValue::Boolean(bool value) {
    JsonValue json;
    json.kind = Kind::boolean;
    json.boolean = value;
    return json;
}

JsonValue JsonValue::Integer(std::int64_t value) {
    JsonValue json;
    json.kind = Kind::integer;
    json.integer = value;
    return json;
}

JsonValue JsonValue::Number(double value) {
    JsonValue json;
    json.kind = Kind::number;
    json.number = value;
    return json;
}

JsonValue JsonValue::String(std::string utf8) {
    JsonValue json;
    json.kind = Kind::string;
    json.string = std::move(utf8);
    return json;
}

JsonValue JsonValue::Array() {
    JsonValue json;
    json.kind = Kind::array;
    return json;
}

JsonValue JsonValue::Object() {
    JsonValue json;
    json.kind = Kind::object;
    return json;
}

JsonValue& JsonValue::Append(JsonValue element) {
    values.push_back(std::move(element));
    return *this;
}

JsonValue& JsonValue::Set(std::string key, JsonValue value) {
    // Duplicates are not looked for: a key set twice is written twice.
    keys.push_back(std::move(key));
    values.push_back(std::move(value));
    return *this;
}

std::string JsonValue::Text() const {
    std::string text;
    Write(text, 0);
    return text + "\n";
}

void JsonValue::Write(std::string& text, int depth) const {
    switch (kind) {
        case Kind::null:
            text += "null";
            return;
        case Kind::boolean:
            text += boolean ? "true" : "false";
            return;
        case Kind::integer:
            text += std::to_string(integer);
            return;
        case Kind::number: {
            // JSON has no infinity or NaN; neither is a figure a tool reports.
            char figure[32];
            // Ten significant digits without trailing zeros: 12.5 stays 12.5 and a third becomes
            // 0.3333333333.
            std::snprintf(figure, sizeof figure, "%.10g", std::isfinite(number) ? number : 0.0);
            text += figure;
            return;
        }
        case Kind::string:
            WriteString(text, string);
            return;
        case Kind::array:
        case Kind::object:
            break;
    }
    const bool object = kind == Kind::object;
    // Without this case an empty container would be spread over two lines.
    if (values.empty()) {
        text += object ? "{}" : "[]";
        return;
    }
    text += object ? '{' : '[';
    for (std::size_t index = 0; index < values.size(); ++index) {
        Indent(text, depth + 1);
        if (object) {
            WriteString(text, keys[index]);
            text += ": ";
        }
        values[index].Write(text, depth + 1);
        if (index + 1 < values.size()) {
            text += ',';
        }
    }
    // The closing bracket stands at the container's own depth, two spaces left of its members.
    Indent(text, depth);
    text += object ? '}' : ']';
}

}  // namespace lumenpyx::authoring
