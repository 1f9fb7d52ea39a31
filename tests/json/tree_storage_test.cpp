// How a tree keeps its values: in its document's arena after a parse and after navigation,
// beside values made on the heap, through reparses and replacements.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/value.h"

namespace PnJson {
namespace {

std::vector<std::u16string> KeysOf(const Handle& object) {
    std::vector<std::u16string> keys;
    for (const auto& member : static_cast<const ValueObject*>(object.value)->Entries()) {
        keys.push_back(member.first);
    }
    return keys;
}

// Every member's place names its own entry, and its parent is the object.
void ExpectMembersPlaced(const Handle& object) {
    for (const auto& member : static_cast<const ValueObject*>(object.value)->Entries()) {
        EXPECT_EQ(member.second->place.member, &member);
        EXPECT_EQ(member.second->parent, object.value);
    }
}

std::u16string Compact(const Handle& handle) {
    std::u16string text;
    handle.value->Write(text, 0, 0, 0);
    return text;
}

TEST(TreeStorageTest, ParsedArrayIsSizedOnceThenGrowsInStepsOfFive) {
    struct Step {
        const char16_t* text;
        std::int32_t parsedCapacity;
        std::int32_t next;  // the element asked for after the parse
        std::int32_t grownCapacity;
    };
    for (const Step step : {Step{u"[1]", 5, 1, 5}, Step{u"[1,2,3,4,5]", 5, 5, 10},
                            Step{u"[1,2,3,4,5,6,7]", 7, 7, 12}, Step{u"[1,2,3]", 5, 20, 21}}) {
        SCOPED_TRACE(
            std::string(step.text, step.text + std::char_traits<char16_t>::length(step.text)));
        Document document;
        ASSERT_EQ(document.Parse(step.text), 1);
        auto& array = *static_cast<ValueArray*>(document.value);
        EXPECT_EQ(array.Capacity(), step.parsedCapacity);
        const std::int32_t parsedCount = array.Count();
        Handle root = document;
        root.Element(step.next).SetInt(9);
        EXPECT_EQ(array.Capacity(), step.grownCapacity);
        EXPECT_EQ(array.Count(), step.next + 1);
        // The parsed elements are kept, and each sits at its index.
        EXPECT_EQ(root.Element(0).AsInt(), 1);
        EXPECT_EQ(root.Element(parsedCount - 1).AsInt(), parsedCount);
        EXPECT_EQ(root.Element(step.next).AsInt(), 9);
        for (std::int32_t index = 0; index < array.Count(); ++index) {
            EXPECT_EQ(array.ElementAt(index)->place.index, index);
        }
    }
}

TEST(TreeStorageTest, EmptyParsedArrayTakesNoStorage) {
    Document document;
    ASSERT_EQ(document.Parse(u"[ ]"), 1);
    EXPECT_EQ(static_cast<ValueArray*>(document.value)->Capacity(), 0);
    document.Element(0);
    EXPECT_EQ(static_cast<ValueArray*>(document.value)->Capacity(), 5);
}

TEST(TreeStorageTest, MembersAddedAfterAParseKeepKeyOrderAndTheirPlaces) {
    Document document;
    ASSERT_EQ(document.Parse(u"[{\"m\":1,\"b\":2,\"x\":3}]"), 1);
    Handle object = document.Element(0);
    Handle b = object.Member(u"b");
    // Enough new keys before and between the parsed ones to move and regrow the entries.
    for (const char16_t* key : {u"z", u"a", u"c", u"n", u"\u00e9", u"A", u"bb", u"y", u"d", u"e",
                                u"f", u"g", u"h", u"i", u"j", u"k", u"l"}) {
        object.Member(key).SetString(key);
    }
    const std::vector<std::u16string> expected = {u"A", u"a", u"b", u"bb", u"c", u"d",     u"e",
                                                  u"f", u"g", u"h", u"i",  u"j", u"k",     u"l",
                                                  u"m", u"n", u"x", u"y",  u"z", u"\u00e9"};
    EXPECT_EQ(KeysOf(object), expected);
    ExpectMembersPlaced(object);
    // A handle taken before the entries moved still replaces its own member.
    b.SetString(u"moved");
    EXPECT_EQ(std::u16string(object.Member(u"b").AsString()), u"moved");
    EXPECT_EQ(object.Member(u"m").AsInt(), 1);
    EXPECT_EQ(object.Member(u"x").AsInt(), 3);
    EXPECT_EQ(object.Size(), 20);
    ExpectMembersPlaced(object);
}

TEST(TreeStorageTest, NavigationTurnsParsedValuesIntoContainers) {
    Document document;
    ASSERT_EQ(document.Parse(u"[\"text\", 5, {\"k\" : \"v\"}]"), 1);
    document.Element(0).Member(u"id").SetInt(1);
    document.Element(1).Element(2).SetString(u"third");
    Handle nested = document.Element(2).Member(u"k");
    nested.Member(u"deeper").Element(0).SetString(u"x");
    EXPECT_EQ(Compact(document),
              u"[{\"id\":1},[null,null,\"third\"],{\"k\":{\"deeper\":[\"x\"]}}]");
}

TEST(TreeStorageTest, ReparseReplacesTheWholeTree) {
    Document document;
    ASSERT_EQ(document.Parse(u"{\"a\":[1,2,3],\"b\":\"long enough to need its own storage\"}"), 1);
    document.Member(u"c").SetString(u"added");
    ASSERT_EQ(document.Parse(u"[7]"), 1);
    EXPECT_EQ(Compact(document), u"[7]");
    // A failed parse leaves no root; navigation then starts a new tree.
    EXPECT_EQ(document.Parse(u"[1,"), 0);
    EXPECT_TRUE(document.IsEmpty());
    document.Element(1).SetString(u"again");
    EXPECT_EQ(Compact(document), u"[null,\"again\"]");
    ASSERT_EQ(document.Parse(u"{\"x\":{}}"), 1);
    EXPECT_EQ(Compact(document), u"{\"x\":{}}");
}

TEST(TreeStorageTest, LengthKnownParsesAsTheTerminatedText) {
    const std::u16string text = u"{\"b\" : [1, \"\\u00e9\"], \"a\" : true}";
    Document terminated;
    Document measured;
    ASSERT_EQ(terminated.Parse(text.c_str()), 1);
    ASSERT_EQ(measured.Parse(text.c_str(), static_cast<std::int32_t>(text.size())), 1);
    EXPECT_EQ(measured.ToText(), terminated.ToText());
    // The error positions are the same as well.
    const std::u16string broken = u"{\"k\" : x}";
    EXPECT_EQ(measured.Parse(broken.c_str(), static_cast<std::int32_t>(broken.size())), 0);
    EXPECT_EQ(measured.error.code, 9);
    EXPECT_EQ(measured.error.column, 8);
    EXPECT_EQ(measured.Parse(nullptr, 5), 0);
    EXPECT_EQ(measured.error.code, 1);
}

TEST(TreeStorageTest, ValuesMadeOnTheHeapGoWithTheTree) {
    Document document;
    ASSERT_EQ(document.Parse(u"[{\"k\":1}]"), 1);
    auto text = std::make_unique<ValueString>(nullptr);
    text->SetString(u"a text of its own, on the heap and long enough for a block");
    static_cast<ValueArray*>(document.value)->Append(std::move(text));
    auto inner = std::make_unique<ValueObject>(nullptr);
    inner->Store(u"list", std::make_unique<ValueArray>(nullptr));
    static_cast<ValueObject*>(document.Element(0).value)->Store(u"inner", std::move(inner));
    document.Element(0).Member(u"inner").Member(u"list").Element(3).SetString(u"deep");
    EXPECT_EQ(Compact(document),
              u"[{\"inner\":{\"list\":[null,null,null,\"deep\"]},\"k\":1},"
              u"\"a text of its own, on the heap and long enough for a block\"]");
    // Replacing and reparsing destroy them; the sanitizer build sees any that leaks.
    document.Element(1).SetInt(2);
    ASSERT_EQ(document.Parse(u"[{\"k\":2}]"), 1);
    static_cast<ValueArray*>(document.value)->Append(std::make_unique<ValueNull>(nullptr));
}

TEST(TreeStorageTest, LongTextsAndLongArraysBuiltStepByStep) {
    Document document;
    const std::u16string longText(5000, u'w');
    document.Element(0);
    Handle root = document;
    for (std::int32_t index = 0; index < 3000; ++index) {
        root.Element(index).SetInt(index);
    }
    root.Element(1).SetString(longText.c_str());
    root.Element(1).SetString(u"short");
    root.Element(2).SetString(longText.c_str());
    const std::u16string written = document.ToText();
    Document reread;
    ASSERT_EQ(reread.Parse(written.c_str()), 1);
    EXPECT_EQ(reread.Size(), 3000);
    EXPECT_EQ(std::u16string(reread.Element(2).AsString()), longText);
    EXPECT_EQ(std::u16string(reread.Element(1).AsString()), u"short");
    EXPECT_EQ(reread.Element(2999).AsInt(), 2999);
    EXPECT_EQ(reread.ToText(), written);
}

}  // namespace
}  // namespace PnJson
