/*
 * Checks the text a JSON document is written as: members in the order they were set and not sorted
 * ("z" before "a"), two spaces per level, and a line end after the last bracket.
 */
#include "json_output.h"

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

TEST(JsonOutputTest, MembersInOrderEscapesAndEmptyContainers) {
    JsonValue inner = JsonValue::Array();
    // A default JsonValue is written as null.
    inner.Append(JsonValue::Integer(-3)).Append(JsonValue::Number(0.25)).Append(JsonValue());
    JsonValue document = JsonValue::Object();
    document.Set("z", JsonValue::String("a \"q\" \\ \n\x01 caf\xC3\xA9"))
        .Set("a", std::move(inner))
        .Set("empty", JsonValue::Array())
        .Set("none", JsonValue::Object())
        .Set("yes", JsonValue::Boolean(true));
    EXPECT_EQ(document.Text(),
              "{\n"
              "  \"z\": \"a \\\"q\\\" \\\\ \\n\\u0001 caf\xC3\xA9\",\n"
              "  \"a\": [\n"
              "    -3,\n"
              "    0.25,\n"
              "    null\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"none\": {},\n"
              "  \"yes\": true\n"
              "}\n");
}

}  // namespace
}  // namespace lumenpyx::authoring
