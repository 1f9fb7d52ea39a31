// The JSON documents the tools print with --format json: a small value tree and its text.
// Field order is the order of insertion, so a document reads as its documentation lists it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumenpyx::authoring {

class JsonValue {
  public:
    enum class Kind { null, boolean, integer, number, string, array, object };

    JsonValue() = default;
    static JsonValue Boolean(bool value);
    static JsonValue Integer(std::int64_t value);
    static JsonValue Number(double value);
    static JsonValue String(std::string utf8);
    static JsonValue Array();
    static JsonValue Object();

    // An array's next element; answers this array.
    JsonValue& Append(JsonValue element);
    // An object's next member; answers this object.
    JsonValue& Set(std::string key, JsonValue value);

    // Two-space indentation, one member or element per line, a line feed at the end.
    std::string Text() const;

  private:
    void Write(std::string& text, int depth) const;

    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string string;
    std::vector<std::string> keys;
    std::vector<JsonValue> values;
};

}  // namespace lumenpyx::authoring
