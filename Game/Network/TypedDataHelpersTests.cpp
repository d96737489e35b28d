// The tolerant number readers over arrays and older-client data objects, and the data-object
// printout.
#include "Game/Network/TypedDataHelpers.h"

#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"

#include <gtest/gtest.h>

#include <map>

using namespace Game;
using namespace gametest;

// One array holds an element of each interesting kind, and each case names an index, the number
// expected from it and how many warnings that read may log.
TEST(TypedDataHelpers, ReadArrayNumberByElementKind)
{
    GameScope scope;
    auto array = std::make_shared<TypedArray>();
    array->AddInt(7);
    array->AddText(std::string("2.5"));
    array->AddText(std::string("abc"));
    array->AddBool(true);
    array->AddByte(9);
    array->AddDouble(-1.5);
    // The content would parse as 4.5, yet case 6 expects 0 with no warning: the stored kind
    // decides whether an element is read as a number, not what its text looks like.
    array->Add(TypedValueKind::LongText, AnyValue(std::string("4.5")));
    struct Case
    {
        int32_t index;
        double expected;
        // Seven elements were added, so index 7 is one past the end and -1 is below the start;
        // both give 0 silently. Only index 2, the text "abc", costs a warning.
        size_t warnings;
    } cases[] = { { 0, 7, 0 }, { 1, 2.5, 0 }, { 2, 0, 1 }, { 3, 0, 0 }, { 4, 9, 0 }, { 5, -1.5, 0 }, { 6, 0, 0 }, { 7, 0, 0 }, { -1, 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // A fresh capture for each case keeps one case's warning out of the next one's count.
        LogCapture log;
        EXPECT_EQ(TypedDataHelpers::ReadArrayNumber(array.get(), c.index), c.expected);
        EXPECT_EQ(log.Count("TypedDataHelpers"), c.warnings);
    }
    EXPECT_EQ(TypedDataHelpers::ReadArrayNumber(nullptr, 0), 0.0);
}

// Covers the split between values that are quietly no number and texts that fail to parse: "flag"
// gives 0 with no warning, while "word" gives 0 with one.
TEST(TypedDataHelpers, ReadLegacyNumberByValueType)
{
    GameScope scope;
    LegacyDataObject object;
    object.Put(std::string("int"), LegacyValue(int32_t(4)));
    object.Put(std::string("double"), LegacyValue(2.25));
    object.Put(std::string("text"), LegacyValue(std::string("12")));
    object.Put(std::string("word"), LegacyValue(std::string("twelve")));
    object.Put(std::string("flag"), LegacyValue(true));
    struct Case
    {
        const char* key;
        double expected;
        size_t warnings;
    } cases[] = { { "int", 4, 0 }, { "double", 2.25, 0 }, { "text", 12, 0 }, { "word", 0, 1 }, { "flag", 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        LogCapture log;
        EXPECT_EQ(TypedDataHelpers::ReadLegacyNumber(object, c.key), c.expected);
        EXPECT_EQ(log.Count("TypedDataHelpers"), c.warnings);
    }
    // A missing key stays out of the table because it raises instead of returning a number, so
    // there is no value or warning count to compare.
    EXPECT_EQ(bindingstest::Catch([&] { TypedDataHelpers::ReadLegacyNumber(object, "missing"); }).className, "System.NullReferenceException");
}

TEST(TypedDataHelpers, PrintLegacyObjectIndentsNestedObjects)
{
    GameScope scope;
    // A null object and an object without keys both print as empty text, so the printout alone
    // does not tell them apart.
    EXPECT_EQ(TypedDataHelpers::PrintLegacyObject(nullptr, 0), "");
    LegacyDataObject empty;
    EXPECT_EQ(TypedDataHelpers::PrintLegacyObject(&empty, 0), "");
    auto inner = std::make_shared<LegacyDataObject>();
    inner->Put(std::string("n"), LegacyValue(int32_t(1)));
    LegacyDataObject outer;
    outer.Put(std::string("child"), LegacyValue(inner));
    // The outer line contributes its label and a line break, the recursive call adds the tabbed
    // "Int32 n = 1" with its own line break, and the outer line then closes with another. That is
    // why the text ends in two.
    EXPECT_EQ(TypedDataHelpers::PrintLegacyObject(&outer, 0), "LegacyDataObject child = \n\tInt32 n = 1\n\n");
    std::map<std::string, int> table;
    // Evaluated from the inside out: "a" becomes 1, is overwritten with 2, and then removing the
    // absent "b" changes nothing, which leaves 2 under "a".
    TypedDataHelpers::RemoveEntry(TypedDataHelpers::SetEntry(TypedDataHelpers::SetEntry(table, "a", 1), "a", 2), "b");
    EXPECT_EQ(table.at("a"), 2);
}

// Puts one value through each chaining helper, then checks the stored kind under each key, so a
// helper that writes the wrong kind is reported by its key name.
TEST(TypedDataHelpers, PutHelpersChainEveryKindIntoOneObject)
{
    GameScope scope;
    TypedObjectRef target = TypedObject::NewInstance();
    namespace H = TypedDataHelpers;
    // This pointer stays fixed while the chained one is reassigned after each put; comparing the
    // two at the end shows that the chain came back to the same object.
    TypedObject* t = target.get();
    // Each helper hands back the object it wrote into, so every put goes through the previous one's result.
    TypedObject* o = t;
    o = &H::WithValue(o, "value", TypedValue(TypedValueKind::Int, int32_t(3)));
    o = &H::WithBool(o, "bool", true);
    o = &H::WithBoolArray(o, "bools", { true, false });
    o = &H::WithByte(o, "byte", 200);
    o = &H::WithByteArray(o, "bytes", std::make_shared<WireBuffer>());
    o = &H::WithShort(o, "short", int16_t(-4));
    o = &H::WithShortArray(o, "shorts", { int16_t(1) });
    o = &H::WithDouble(o, "double", 2.5);
    o = &H::WithDoubleArray(o, "doubles", { 1.5 });
    o = &H::WithFloat(o, "float", 0.5f);
    o = &H::WithFloatArray(o, "floats", { 0.25f });
    o = &H::WithInt(o, "int", 7);
    o = &H::WithIntArray(o, "ints", { 1, 2 });
    o = &H::WithLong(o, "long", int64_t(1) << 40);
    o = &H::WithLongArray(o, "longs", { int64_t(9) });
    o = &H::WithNull(o, "null");
    o = &H::WithArray(o, "array", TypedArray::NewInstance());
    o = &H::WithObject(o, "object", TypedObject::NewInstance());
    o = &H::WithText(o, "text", std::string("word"));
    o = &H::WithTextArray(o, "texts", { std::string("a") });
    o = &H::WithLongText(o, "longText", std::string("long"));
    // A null class instance must still be stored as ClassInstance, distinct from the Null kind
    // that WithNull writes.
    o = &H::WithClass(o, "class", nullptr);
    EXPECT_EQ(o, t);
    struct Case
    {
        const char* key;
        TypedValueKind kind;
    } cases[] = {
        { "value", TypedValueKind::Int },         { "bool", TypedValueKind::Bool },
        { "bools", TypedValueKind::BoolArray },   { "byte", TypedValueKind::Byte },
        { "bytes", TypedValueKind::ByteArray },   { "short", TypedValueKind::Short },
        { "shorts", TypedValueKind::ShortArray }, { "double", TypedValueKind::Double },
        { "doubles", TypedValueKind::DoubleArray }, { "float", TypedValueKind::Float },
        { "floats", TypedValueKind::FloatArray }, { "int", TypedValueKind::Int },
        { "ints", TypedValueKind::IntArray },     { "long", TypedValueKind::Long },
        { "longs", TypedValueKind::LongArray },   { "null", TypedValueKind::Null },
        { "array", TypedValueKind::Array },       { "object", TypedValueKind::Object },
        { "text", TypedValueKind::Text },         { "texts", TypedValueKind::TextArray },
        { "longText", TypedValueKind::LongText }, { "class", TypedValueKind::ClassInstance },
    };
    // The 22 puts use 22 different keys, so an equal size means that none was dropped or merged. A
    // new put needs its row in the table as well, or this assertion stops the test before the
    // kinds are compared.
    ASSERT_EQ(target->Size(), int32_t(std::size(cases)));
    for (const Case& c : cases)
        EXPECT_EQ(target->GetValue(c.key).Kind(), int32_t(c.kind)) << c.key;
    EXPECT_EQ(target->GetInt("int"), 7);
    EXPECT_EQ(target->GetText("text"), std::optional<std::string>("word"));
    // 1 shifted left by 40 is 1099511627776, too large for 32 bits but exact in a double, so plain
    // equality holds and a narrowing read would show.
    EXPECT_EQ(H::ReadNumber(t, "long"), double(int64_t(1) << 40));
    // With no object to write into, a put raises the null-reference error instead of returning.
    EXPECT_EQ(bindingstest::Catch([] { H::WithInt(nullptr, "k", 1); }).className, "System.NullReferenceException");
}
