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

// The objects of a parse share one copy of each key. Storage given back is taken again by the
// next request of its size, so a shared key that an object's end gave back would be overwritten
// by the next key or text of that size, under the objects still using it.
TEST(TreeStorageTest, KeysSharedByAParseOutliveTheObjectsThatGoFirst) {
    struct SharedCase {
        const char16_t* text;
        const char16_t* written;  // compact, after the steps below
    };
    for (const SharedCase shared :
         {SharedCase{u"[{\"a\":1,\"bc\":2},{\"a\":3,\"bc\":4}]",
                     u"[5,{\"a\":3,\"bc\":4,\"q\":\"t\",\"yz\":\"t\"}]"},
          // The duplicate dropped by the parse shares its key with the member kept.
          SharedCase{u"[7,{\"a\":1,\"a\":3,\"bc\":2,\"bc\":4}]",
                     u"[5,{\"a\":3,\"bc\":4,\"q\":\"t\",\"yz\":\"t\"}]"}}) {
        SCOPED_TRACE(std::string(shared.text,
                                 shared.text + std::char_traits<char16_t>::length(shared.text)));
        Document document;
        ASSERT_EQ(document.Parse(shared.text), 1);
        document.Element(0).SetInt(5);
        Handle kept = document.Element(1);
        kept.Member(u"q").SetString(u"t");
        kept.Member(u"yz").SetString(u"t");
        EXPECT_EQ(Compact(document), shared.written);
        ExpectMembersPlaced(kept);
    }
}

TEST(TreeStorageTest, ObjectsOfAParseShareTheirKeys) {
    Document document;
    ASSERT_EQ(document.Parse(u"[{\"id\":1,\"name\":\"x\"},{\"name\":\"y\",\"id\":2}]"), 1);
    const Members first = static_cast<const ValueObject*>(document.Element(0).value)->Entries();
    const Members second = static_cast<const ValueObject*>(document.Element(1).value)->Entries();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[0].first.Units(), second[0].first.Units());
    EXPECT_EQ(first[1].first.Units(), second[1].first.Units());
}

// Past the number of keys a parse shares, keys are copied for their object alone and given back
// with it; the sanitizer build sees a key freed twice or never.
TEST(TreeStorageTest, ManyDistinctKeysAllReadAndGoWithTheirObjects) {
    std::u16string text = u"[{";
    std::vector<std::u16string> keys;
    for (int index = 0; index < 1500; ++index) {
        std::u16string key = u"key";
        for (const char digit : std::to_string(10000 + index)) {
            key.push_back(static_cast<char16_t>(digit));
        }
        text += (index == 0 ? u"\"" : u",\"") + key + u"\":" + key.substr(4) + u"";
        keys.push_back(key);
    }
    text += u"},{\"key10000\":1}]";
    Document document;
    ASSERT_EQ(document.Parse(text.c_str()), 1);
    Handle many = document.Element(0);
    EXPECT_EQ(KeysOf(many), keys);
    EXPECT_EQ(many.Member(u"key11499").AsInt(), 1499);
    ExpectMembersPlaced(many);
    document.Element(0).SetInt(0);
    // Keys and texts of every size are asked for again after the object gave its keys back.
    Handle other = document.Element(1);
    for (std::size_t index = 0; index < keys.size(); index += 7) {
        other.Member(keys[index].c_str()).SetString(keys[index].c_str());
    }
    EXPECT_EQ(std::u16string(other.Member(u"key11498").AsString()), u"key11498");
    EXPECT_EQ(other.Member(u"key10000").AsString(), std::u16string(u"key10000"));
    EXPECT_EQ(other.Size(), 215);
}

// A value finds its arena through the block that holds it, also when it took the room of a
// value given back in an older block: what it makes then comes from the same arena.
TEST(TreeStorageTest, ValuesInReusedRoomStillBelongToTheirDocument) {
    Document document;
    document.Element(0);
    Handle root = document;
    for (std::int32_t index = 0; index < 5000; ++index) {
        root.Element(index).SetInt(index);
    }
    Arena* const arena = root.Element(4999).value->HoldingArena();
    ASSERT_NE(arena, nullptr);
    // The first numbers lie in the first blocks; their strings and objects take their room.
    for (std::int32_t index = 0; index < 20; ++index) {
        root.Element(index).SetString(u"s");
        EXPECT_EQ(root.Element(index).value->HoldingArena(), arena);
        root.Element(index).Member(u"k").Element(1).SetInt(index);
        EXPECT_EQ(root.Element(index).value->HoldingArena(), arena);
        EXPECT_EQ(root.Element(index).Member(u"k").Element(1).value->HoldingArena(), arena);
    }
    EXPECT_EQ(Compact(root.Element(3)), u"{\"k\":[null,3]}");
    const ValueNull own(nullptr);
    EXPECT_EQ(own.HoldingArena(), nullptr);
    const std::unique_ptr<Value> made(CreateValue(TypeObject, nullptr));
    EXPECT_EQ(made->HoldingArena(), nullptr);
}

// A member whose place does not name an entry of its object, whole, is found by the scan or
// not at all, and nothing is read through that place.
TEST(TreeStorageTest, ObjectRetypeChildChecksTheMembersPlace) {
    Document document;
    ASSERT_EQ(document.Parse(u"{\"a\":1,\"b\":2}"), 1);
    auto& object = *static_cast<ValueObject*>(document.value);
    Value* second = object.Entries()[1].second.get();
    const auto* firstEntry = &object.Entries()[0];
    second->place = Place::InObject(firstEntry);
    Value* replaced = object.RetypeChild(second, TypeString);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->place.member, &object.Entries()[1]);
    ValueNull impostor(&object);
    impostor.place.index = 1;
    EXPECT_EQ(object.RetypeChild(&impostor, TypeLong), nullptr);
    impostor.place = Place::InObject(reinterpret_cast<const MemberEntry*>(
        reinterpret_cast<const char*>(firstEntry) + sizeof(void*)));
    EXPECT_EQ(object.RetypeChild(&impostor, TypeLong), nullptr);
    EXPECT_EQ(Compact(document), u"{\"a\":1,\"b\":\"\"}");
}

}  // namespace
}  // namespace PnJson
