/*
 * Builds and changes value trees through Document and Handle, and through ValueArray and
 * ValueObject directly, then checks the structure left behind. Asking for an element or member
 * creates it as null where it is missing, and a setter or a further step down turns that null into
 * the kind needed. The handle used for such a call follows the replacement, so it can go on being
 * used. A stored value also carries its parent and its place, an index or a pointer to its entry,
 * and both must still be right after a container grows or a child is replaced.
 */
#include "json/value.h"

#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace PnJson {
namespace {

// The cast checks nothing, so the handle must already hold an object; a null or an array here
// would be read as the wrong class.
std::vector<std::u16string> KeysOf(const Handle& object) {
    std::vector<std::u16string> keys;
    for (const auto& member : static_cast<const ValueObject*>(object.value)->Entries()) {
        keys.push_back(member.first);
    }
    return keys;
}

// The handle must hold an array, as the cast is unchecked. The reference is to the tree's own
// array, so changes made through it show in the document.
ValueArray& ArrayOf(const Handle& handle) {
    return *static_cast<ValueArray*>(handle.value);
}

struct KindCase {
    std::int32_t type;
    bool made;
};

class CreateValueTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(CreateValueTest, MakesOnlyTheKindsOfTheTable) {
    const KindCase& kind = GetParam();
    // The container only lends its address as the parent. The new value is not put into it and
    // belongs to the unique_ptr, which is destroyed before the container because it is declared
    // later.
    ValueArray container(nullptr);
    std::unique_ptr<Value> made(CreateValue(kind.type, &container));
    if (!kind.made) {
        EXPECT_EQ(made, nullptr);
        return;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type, kind.type);
    EXPECT_EQ(made->parent, &container);
    EXPECT_EQ(made->value, made.get());
    // A value that no container has stored yet has a zero place; storing it is what fills the
    // place in.
    EXPECT_EQ(made->place.index, 0);
    EXPECT_EQ(made->place.member, nullptr);
    // Initial payloads: false, empty text, 0, empty containers.
    EXPECT_EQ(made->Size(), 0);
    // The readers can be called on a value of another kind: they answer 0 or null instead of
    // failing. A string answers a non-null pointer even when empty, so null from AsString means
    // "not a string".
    EXPECT_EQ(made->AsInt(), 0);
    if (kind.type == TypeString) {
        EXPECT_EQ(std::u16string(made->AsString()), u"");
    } else {
        EXPECT_EQ(made->AsString(), nullptr);
    }
    if (kind.type == TypeBool) {
        EXPECT_EQ(static_cast<ValueBool*>(made.get())->flag, 0);
    }
}

// Code 0 must make nothing, because an empty handle reports 0 as its type.
INSTANTIATE_TEST_SUITE_P(TypeCodes, CreateValueTest,
                         ::testing::Values(KindCase{TypeNull, true}, KindCase{TypeObject, true},
                                           KindCase{TypeBool, true}, KindCase{TypeString, true},
                                           KindCase{TypeLong, true}, KindCase{TypeArray, true},
                                           KindCase{0, false}, KindCase{6, false},
                                           KindCase{8, false}, KindCase{-1, false}));

TEST(HandleTest, EmptyHandleAnswersEmptyEverywhere) {
    Handle empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Type(), 0);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.AsString(), nullptr);
    EXPECT_EQ(empty.AsInt(), 0);
    EXPECT_FALSE(empty.HasMember(u"id"));
    EXPECT_TRUE(empty.Member(u"id").IsEmpty());
    EXPECT_TRUE(empty.Element(0).IsEmpty());
    // With no value behind the handle there is nothing to replace, so the setters leave it empty
    // instead of making a value.
    empty.SetString(u"x");
    empty.SetInt(1);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(HandleTest, ElementPadsTheArrayWithNullsUpToTheIndex) {
    Document document;
    // On an empty document this makes the array root and pads it to two nulls, indexes 0 and 1.
    document.Element(1);
    ASSERT_EQ(document.Size(), 2);
    Handle root = document;
    // The array holds two elements, so index 5 adds four, at 2 to 5, and the handle names the last
    // of them.
    const Handle fifth = root.Element(5);
    EXPECT_EQ(document.Size(), 6);
    const ValueArray& array = ArrayOf(document);
    EXPECT_EQ(fifth.value, array.ElementAt(5));
    EXPECT_EQ(fifth.parent, document.value);
    for (std::int32_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(array.ElementAt(index)->type, TypeNull);
        EXPECT_EQ(array.ElementAt(index)->place.index, index);
        EXPECT_EQ(array.ElementAt(index)->parent, document.value);
    }
}

TEST(HandleTest, ExistingElementIsAnsweredWithoutGrowth) {
    Document document;
    document.Element(2).SetInt(9);
    EXPECT_EQ(document.Element(2).AsInt(), 9);
    EXPECT_EQ(document.Size(), 3);
}

// A negative index answers an empty handle and does not grow the array.
TEST(HandleTest, NegativeIndexOnAnArrayChangesNothing) {
    Document document;
    document.Element(1);
    EXPECT_TRUE(document.Element(-1).IsEmpty());
    EXPECT_EQ(document.Size(), 2);
}

TEST(HandleTest, IndexPastTheLargestCountRaisesOutOfMemory) {
    Document document;
    document.Element(1);
    // The largest index would need a count one higher than 32 signed bits can hold. The exception
    // has to come before the array is touched, which the unchanged size confirms.
    EXPECT_THROW(document.Element(std::numeric_limits<std::int32_t>::max()), std::bad_alloc);
    EXPECT_EQ(document.Size(), 2);
}

TEST(HandleTest, NegativeIndexStillTurnsAMemberIntoAnArrayFirst) {
    Document document;
    Handle member = document.Element(0).Member(u"list");
    member.SetString(u"text");
    // The change of kind comes before the check of the index: the text is lost and an empty array
    // takes its place, although the answer is an empty handle. Callers cannot count on a bad index
    // leaving a member alone.
    EXPECT_TRUE(member.Element(-1).IsEmpty());
    EXPECT_EQ(member.Type(), TypeArray);
    EXPECT_EQ(member.Size(), 0);
    EXPECT_EQ(document.Element(0).Member(u"list").Type(), TypeArray);
}

TEST(HandleTest, MemberAddsAMissingKeyAsNull) {
    Document document;
    Handle object = document.Element(0);
    // The first key turns the null element into an object, so the next one is added to an object
    // that already has a member.
    object.Member(u"a");
    ASSERT_EQ(object.Size(), 1);
    const Handle id = object.Member(u"id");
    EXPECT_EQ(object.Size(), 2);
    EXPECT_EQ(id.Type(), TypeNull);
    EXPECT_EQ(id.parent, object.value);
    // The place points at the object's own entry, so the key can be read from the value without a
    // search.
    ASSERT_NE(id.value->place.member, nullptr);
    EXPECT_EQ(id.value->place.member->first, u"id");
    // Asking again answers the same member.
    EXPECT_EQ(object.Member(u"id").value, id.value);
    EXPECT_EQ(object.Size(), 2);
}

TEST(HandleTest, MemberReplacesAStringMemberByAnEmptyObject) {
    Document document;
    Handle member = document.Element(0).Member(u"id");
    member.SetString(u"L1");
    // The text gives way to an object with the single member x. Both the handle and the parent's
    // entry must name the new object, or later writes through the handle would miss the tree.
    const Handle inner = member.Member(u"x");
    EXPECT_EQ(member.Type(), TypeObject);
    EXPECT_EQ(member.Size(), 1);
    EXPECT_EQ(inner.parent, member.value);
    EXPECT_EQ(document.Element(0).Member(u"id").value, member.value);
}

// Below the root, Member would turn an array into an object. The root keeps its kind, and its
// elements with it.
TEST(HandleTest, MemberOnAnArrayRootAnswersEmpty) {
    Document document;
    document.Element(0);
    EXPECT_TRUE(document.Member(u"id").IsEmpty());
    EXPECT_EQ(document.Type(), TypeArray);
    EXPECT_EQ(document.Size(), 1);
}

// The same rule the other way round: an object root is not turned into an array.
TEST(HandleTest, ElementOnANonArrayRootAnswersEmpty) {
    Document document;
    ASSERT_EQ(document.Parse(u"{\"a\":1}"), 1);
    EXPECT_TRUE(document.Element(0).IsEmpty());
    EXPECT_EQ(document.Type(), TypeObject);
}

// A null key is no key at all, unlike the empty text, which is a valid key and gets a member of
// its own.
TEST(HandleTest, NullKeyCreatesNothing) {
    Document document;
    Handle object = document.Element(0);
    object.Member(u"a");
    EXPECT_TRUE(object.Member(nullptr).IsEmpty());
    EXPECT_FALSE(object.HasMember(nullptr));
    EXPECT_EQ(object.Size(), 1);
}

TEST(HandleTest, HasMemberCreatesNothing) {
    Document document;
    Handle object = document.Element(0);
    object.Member(u"id");
    EXPECT_FALSE(object.HasMember(u"hit"));
    EXPECT_TRUE(object.HasMember(u"id"));
    EXPECT_EQ(object.Size(), 1);
    // Element(1) does add a null to the array, but HasMember then simply answers false for it.
    EXPECT_FALSE(document.Element(1).HasMember(u"id"));
}

TEST(HandleTest, SetIntKeepsTheNumberObjectOnceMade) {
    Document document;
    Handle member = document.Element(0).Member(u"ver");
    member.SetInt(7);
    // The first SetInt replaces the null by a number; the second writes into that same number. The
    // address is kept to prove it, since other handles to the number stay valid only if it is not
    // replaced.
    const Value* made = member.value;
    EXPECT_EQ(member.Type(), TypeLong);
    EXPECT_EQ(member.AsInt(), 7);
    member.SetInt(8);
    EXPECT_EQ(member.value, made);
    EXPECT_EQ(document.Element(0).Member(u"ver").AsInt(), 8);
}

TEST(HandleTest, SetStringOfNullStoresTheEmptyText) {
    Document document;
    Handle member = document.Element(0).Member(u"id");
    member.SetString(u"before");
    // Null counts as the empty text, so the member stays a string and does not become null.
    member.SetString(nullptr);
    ASSERT_NE(member.AsString(), nullptr);
    EXPECT_EQ(std::u16string(member.AsString()), u"");
}

TEST(HandleTest, SetStringReplacesAnArrayElement) {
    Document document;
    Handle element = document.Element(1);
    element.SetString(u"b");
    EXPECT_EQ(std::u16string(document.Element(1).AsString()), u"b");
    // The replacement takes over the index of the null it replaced, and its neighbour at 0 is left
    // as it was.
    EXPECT_EQ(element.value->place.index, 1);
    EXPECT_EQ(document.Element(0).Type(), TypeNull);
}

// A root has no parent whose slot could take a new value, so both setters leave the parsed array
// in place.
TEST(HandleTest, RootCannotBeAssigned) {
    Document document;
    ASSERT_EQ(document.Parse(u"[1]"), 1);
    document.SetInt(5);
    document.SetString(u"x");
    EXPECT_EQ(document.Type(), TypeArray);
}

TEST(HandleTest, ReadersAnswerOnlyForTheirOwnKind) {
    Document document;
    ASSERT_EQ(document.Parse(u"{\"flag\":true,\"n\":3,\"s\":\"t\"}"), 1);
    // A true flag does not read as 1: AsInt answers for numbers only.
    EXPECT_EQ(document.Member(u"flag").AsInt(), 0);
    EXPECT_EQ(document.Member(u"n").AsString(), nullptr);
    EXPECT_EQ(document.Member(u"n").AsInt(), 3);
    EXPECT_EQ(document.Member(u"s").AsInt(), 0);
    EXPECT_EQ(document.Member(u"n").Size(), 0);
}

TEST(HandleTest, EngineWriteSequenceBuildsARecord) {
    Document document;
    Handle layer = document.Element(0);
    layer.Member(u"id").SetString(u"L1");
    // This handle starts on a null. Asking it for Element(1) makes an array with a null at 0, and
    // the handle follows, so it can be read below without being fetched again.
    Handle strategies = layer.Member(u"strategies");
    strategies.Element(1).Member(u"id").SetInt(4);
    EXPECT_EQ(document.Element(0).Type(), TypeObject);
    EXPECT_EQ(strategies.Type(), TypeArray);
    EXPECT_EQ(strategies.Size(), 2);
    EXPECT_EQ(strategies.Element(0).Type(), TypeNull);
    EXPECT_EQ(strategies.Element(1).Member(u"id").AsInt(), 4);
}

TEST(ValueObjectTest, KeysEnumerateInCodeUnitOrder) {
    Document document;
    Handle object = document.Element(0);
    // The keys are added out of order, so an object that merely kept the order of insertion would
    // fail.
    for (const char16_t* key :
         {u"alpha", u"Zeta", u"beta", u"alp", u"", u"\uFFFF", u"\U0001F600", u"\u00e9"}) {
        object.Member(key);
    }
    // Upper case before lower case, a prefix first, and code units compared as unsigned 16-bit
    // numbers: a surrogate (0xD83D) sorts before U+FFFF although its code point is higher.
    const std::vector<std::u16string> expected = {u"",     u"Zeta",   u"alp",        u"alpha",
                                                  u"beta", u"\u00e9", u"\U0001F600", u"\uFFFF"};
    EXPECT_EQ(KeysOf(object), expected);
}

TEST(ValueObjectTest, StoreUnderAnExistingKeyReplacesTheValue) {
    ValueObject object(nullptr);
    object.Store(u"a", std::make_unique<ValueNull>(nullptr));
    auto number = std::make_unique<ValueLong>(nullptr);
    number->number = 2;
    // The raw pointer is taken before the move empties the unique_ptr. It shows that Store keeps
    // the very value it was given and sets its parent, null until then, and its place.
    Value* stored = number.get();
    object.Store(u"a", std::move(number));
    ASSERT_EQ(object.Entries().size(), 1u);
    EXPECT_EQ(object.Entries().begin()->second.get(), stored);
    EXPECT_EQ(stored->parent, &object);
    EXPECT_EQ(stored->place.member, &*object.Entries().begin());
}

TEST(ValueObjectTest, RetypeChildKeepsTheKey) {
    Document document;
    Handle object = document.Element(0);
    const Handle member = object.Member(u"k");
    // Called directly, RetypeChild updates the tree but not the handle: member still names the old
    // value, so the checks go through object and the returned pointer.
    Value* replaced = static_cast<ValueObject*>(object.value)->RetypeChild(member.value, TypeLong);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->type, TypeLong);
    EXPECT_EQ(object.Member(u"k").value, replaced);
    EXPECT_EQ(replaced->place.member->first, u"k");
    EXPECT_EQ(replaced->parent, object.value);
}

// Asking for the type a value already has answers the value itself, with its text intact, instead
// of a fresh empty one.
TEST(ValueArrayTest, RetypeChildOfTheSameTypeKeepsThePayload) {
    Document document;
    Handle element = document.Element(0);
    element.SetString(u"kept");
    Value* same = ArrayOf(document).RetypeChild(element.value, TypeString);
    EXPECT_EQ(same, element.value);
    EXPECT_EQ(std::u16string(same->AsString()), u"kept");
}

TEST(ValueArrayTest, RetypeChildChangesNothingWhenItCannot) {
    Document document;
    document.Element(1);
    ValueArray& array = ArrayOf(document);
    // Kept to show that a refused type leaves the very same element in its slot.
    Value* first = array.ElementAt(0);
    // A code outside the table.
    EXPECT_EQ(array.RetypeChild(first, 6), nullptr);
    EXPECT_EQ(array.ElementAt(0), first);
    // A value that is not an element of this array, also one claiming to be.
    ValueNull stranger(nullptr);
    EXPECT_EQ(array.RetypeChild(&stranger, TypeLong), nullptr);
    // The parent is right and index 1 is within the array, so only comparing the element at that
    // index with the child itself can tell them apart. Trusting the place would replace a real
    // element.
    ValueNull impostor(&array);
    impostor.place.index = 1;
    EXPECT_EQ(array.RetypeChild(&impostor, TypeLong), nullptr);
    EXPECT_EQ(array.ElementAt(1)->type, TypeNull);
    EXPECT_EQ(array.RetypeChild(nullptr, TypeLong), nullptr);
}

TEST(ValueArrayTest, RetypeChildFindsAChildWhosePlaceIsStale) {
    Document document;
    document.Element(2);
    ValueArray& array = ArrayOf(document);
    Value* last = array.ElementAt(2);
    // Index 0 now names another element. RetypeChild has to notice this, find the child at 2, and
    // give the replacement the correct index; otherwise element 0 would be overwritten.
    last->place.index = 0;
    Value* replaced = array.RetypeChild(last, TypeBool);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(array.ElementAt(2), replaced);
    EXPECT_EQ(replaced->place.index, 2);
    EXPECT_EQ(array.ElementAt(0)->type, TypeNull);
}

TEST(ValueArrayTest, StorageGrowsInStepsOfFive) {
    ValueArray array(nullptr);
    EXPECT_EQ(array.Capacity(), 0);
    struct Step {
        std::int32_t count;
        std::int32_t capacity;
    };
    // One at a time adds five; asking for more at once takes what is asked.
    for (const Step step :
         {Step{1, 5}, Step{5, 5}, Step{6, 10}, Step{11, 15}, Step{40, 40}, Step{41, 45}}) {
        SCOPED_TRACE(step.count);
        // Growth takes the larger of the old capacity plus five and the count asked for. Going
        // from 5 to 6 gives 10; with a capacity of 15, a count of 40 exceeds 20, so it becomes
        // exactly 40, and 41 then gives 45.
        array.Resize(step.count);
        EXPECT_EQ(array.Count(), step.count);
        EXPECT_EQ(array.Capacity(), step.capacity);
    }
    // Resize only grows: a smaller count is ignored and no element is dropped.
    array.Resize(3);
    EXPECT_EQ(array.Count(), 41);
}

TEST(DocumentTest, ElementOnAnEmptyDocumentMakesAnArrayRoot) {
    Document document;
    EXPECT_TRUE(document.IsEmpty());
    const Handle first = document.Element(0);
    EXPECT_FALSE(document.IsEmpty());
    EXPECT_EQ(document.Type(), TypeArray);
    EXPECT_EQ(document.Size(), 1);
    EXPECT_EQ(first.Type(), TypeNull);
    // A null parent marks the root, both in the value and in the document's handle to it.
    EXPECT_EQ(document.value->parent, nullptr);
    EXPECT_EQ(document.parent, nullptr);
}

TEST(DocumentTest, NewDocumentHasNoError) {
    const Document document;
    // Code 0 stands for no error, and -1 for a position that has not been set.
    EXPECT_EQ(document.error.code, 0);
    EXPECT_EQ(document.error.line, -1);
    EXPECT_EQ(document.error.column, -1);
    EXPECT_TRUE(document.IsEmpty());
}

}  // namespace
}  // namespace PnJson
