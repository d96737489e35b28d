/*
 * Checks the JSON writer mainly by comparing the whole text it prints, so field order, number form
 * and white space are tested together. Table cases write one value under the name "v" through
 * WriteOneField, while other tests drive a JsonWriteTransfer by hand to reach open fields,
 * repeated names, storage growth and writes after the end. Where a refusal or a silent path
 * matters, a LogCapture made before the writer counts the messages.
 */
#include "Runtime/Serialize/JsonWriteTransfer.h"

#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/JsonTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTypeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Its Transfer can be called with a writer directly, which puts the three members in the root with
// no enclosing "v". The value 1.5 is exact in binary, so it prints without a tail of digits.
struct ThreeFields
{
    int32_t i = 5;
    float f = 1.5f;
    core::string s = "a";
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(i, "i");
        transfer.Transfer(f, "f");
        transfer.Transfer(s, "s");
    }
};

// Writes nothing, so its text shows the empty object that WriteField makes before it calls the
// fill step.
struct NoFields
{
    static const char* GetTypeString() { return "NoFields"; }
    template<class T>
    void Transfer(T&) {}
};

} // namespace

TEST(JsonWriteTransfer, CompactAndPrettyTextKeepFieldOrder)
{
    ThreeFields fields;
    EXPECT_EQ(WriteJsonText(fields, false), "{\"i\":5,\"f\":1.5,\"s\":\"a\"}");
    // Pretty text has a space after each colon and no line break after the closing brace.
    EXPECT_EQ(WriteJsonText(fields, true), "{\n    \"i\": 5,\n    \"f\": 1.5,\n    \"s\": \"a\"\n}");
}

TEST(JsonWriteTransfer, ScalarsPrintInTheirJsonForm)
{
    struct Case
    {
        const char* what;
        std::string actual;
        const char* expected;
    };
    // Standard JSON has no form for NaN or the infinities; the expected texts spell them as bare
    // words, without quotes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Floats are widened to double before printing, so 0.1f shows the digits of the nearest float.
    // A byte becomes a boolean only under kIntegerAsBool. The hex rows list bytes in memory order,
    // lowest first: 1 is 01 and seven 00 bytes, -2 is fe and seven ff bytes. The last string holds
    // five characters, but WriteValue measures it with strnlen, which stops at 2, so "cd" is not
    // written.
    const Case cases[] = {
        {"float 0.1 shows its double digits", WriteOneField(0.1f), "{\"v\":0.10000000149011612}"},
        {"whole float keeps .0", WriteOneField(2.0f), "{\"v\":2.0}"},
        {"zero double", WriteOneField(0.0), "{\"v\":0.0}"},
        {"NaN", WriteOneField(nan), "{\"v\":NaN}"},
        {"Infinity", WriteOneField(inf), "{\"v\":Infinity}"},
        {"-Infinity", WriteOneField(-inf), "{\"v\":-Infinity}"},
        {"bool", WriteOneField(true), "{\"v\":true}"},
        {"byte as number", WriteOneField(uint8_t(1)), "{\"v\":1}"},
        {"byte as boolean", WriteOneField(uint8_t(1), kIntegerAsBool), "{\"v\":true}"},
        {"byte zero as boolean", WriteOneField(uint8_t(0), kIntegerAsBool), "{\"v\":false}"},
        {"negative SInt8", WriteOneField(int8_t(-1)), "{\"v\":-1}"},
        {"char as its code unit", WriteOneField(uint16_t(65), kScriptChar), "{\"v\":65}"},
        {"unsigned int max", WriteOneField(uint32_t(4294967295u)), "{\"v\":4294967295}"},
        {"SInt64 as number", WriteOneField(int64_t(-5)), "{\"v\":-5}"},
        {"UInt64 max as number", WriteOneField(uint64_t(~0ull)), "{\"v\":18446744073709551615}"},
        {"hex 64-bit 1", WriteOneField(uint64_t(1), kTransferHex64), "{\"v\":\"0100000000000000\"}"},
        {"hex 64-bit -2", WriteOneField(int64_t(-2), kTransferHex64), "{\"v\":\"feffffffffffffff\"}"},
        {"string escapes", WriteOneField(core::string("q\"b\\\x01\n")), "{\"v\":\"q\\\"b\\\\\\u0001\\n\"}"},
        {"string ends at NUL", WriteOneField(core::string("ab\0cd", 5, kMemString)), "{\"v\":\"ab\"}"},
    };
    for (const Case& c : cases)
    {
        // The writes already ran while the table was built, so this label is what ties a failed
        // comparison to its row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(JsonWriteTransfer, ValueTypesWriteTheirMembersAndVersions)
{
    struct Case
    {
        const char* what;
        std::string actual;
        const char* expected;
    };
    Matrix4x4f matrix;
    // Each element holds its own index, so a printed number tells which element was read. Row r,
    // column c is element r + 4 * c: e01 prints 4 and e10 prints 1.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(i);
    dynamic_array<int32_t> empty(kMemTempAlloc);
    dynamic_array<Vector2f> points(kMemTempAlloc);
    points.push_back(Vector2f(1, 2));
    points.push_back(Vector2f(3, 4));
    BitField mask;
    mask.m_Bits = 7;
    // Kept in a variable because its row compares just the first 57 characters: 6 for the opening,
    // 10 each for e00, e01, e02 and e10, and 11 for e03, whose value has two digits before the
    // point.
    std::string matrixText = WriteOneField(matrix);
    // A version is a string and comes before the members, because WriteValue calls WriteVersion
    // ahead of TransferFields; types whose version is not above 1, such as Vector3f, print none.
    // The reference row runs without kTransferFileReferences, so the instance ID appears unchanged
    // as m_FileID.
    const Case cases[] = {
        {"Rectf has its version first", WriteOneField(Rectf(1, 2, 3, 4)),
         "{\"v\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}}"},
        {"BitField", WriteOneField(mask), "{\"v\":{\"serializedVersion\":\"2\",\"m_Bits\":7}}"},
        {"Vector3f", WriteOneField(Vector3f(1, 2, 3)), "{\"v\":{\"x\":1.0,\"y\":2.0,\"z\":3.0}}"},
        {"float colour", WriteOneField(TestColorRGBA{1, 0.5f, 0, 1}), "{\"v\":{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0}}"},
        {"8-bit colour", WriteOneField(TestColor32{255, 0, 16, 1}), "{\"v\":{\"r\":255,\"g\":0,\"b\":16,\"a\":1}}"},
        {"AABB", WriteOneField(TestAABB{Vector3f(1, 2, 3), Vector3f(0, 0, 1)}),
         "{\"v\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"m_Extent\":{\"x\":0.0,\"y\":0.0,\"z\":1.0}}}"},
        {"empty sequence", WriteOneField(empty), "{\"v\":[]}"},
        {"sequence of value types", WriteOneField(points), "{\"v\":[{\"x\":1.0,\"y\":2.0},{\"x\":3.0,\"y\":4.0}]}"},
        {"type without fields", WriteOneField(NoFields()), "{\"v\":{}}"},
        {"reference by instance ID", WriteOneField(PPtr<Object>(-42)), "{\"v\":{\"m_FileID\":-42,\"m_PathID\":0}}"},
        {"matrix e01 is element 4, e10 element 1", matrixText.substr(0, 57),
         "{\"v\":{\"e00\":0.0,\"e01\":4.0,\"e02\":8.0,\"e03\":12.0,\"e10\":1.0,"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(JsonWriteTransfer, VectorsQuaternionAndColourFlagTheirOwnEntry)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        uint32_t expected;
    };
    // These flags are ORed into the value's own stack entry before its members are transferred, so
    // x and y inherit them. Rectf and the matrix add nothing. For Vector2f the flag comes from the
    // special case in ValueTypeMetaFlags, which the zero check after the loop confirms.
    const Case cases[] = {
        {"Vector2f", JsonWriteTransfer::ValueTypeMetaFlags<Vector2f>(), kTransferAsArrayEntryNameInMetaFiles},
        {"Vector3f", JsonWriteTransfer::ValueTypeMetaFlags<Vector3f>(), kTransferAsArrayEntryNameInMetaFiles},
        {"Vector4f", JsonWriteTransfer::ValueTypeMetaFlags<Vector4f>(), kTransferAsArrayEntryNameInMetaFiles},
        {"Quaternionf", JsonWriteTransfer::ValueTypeMetaFlags<Quaternionf>(), kTransferAsArrayEntryNameInMetaFiles},
        {"float colour", JsonWriteTransfer::ValueTypeMetaFlags<TestColorRGBA>(), kTransferAsArrayEntryNameInMetaFiles},
        {"Rectf", JsonWriteTransfer::ValueTypeMetaFlags<Rectf>(), 0u},
        {"Matrix4x4f", JsonWriteTransfer::ValueTypeMetaFlags<Matrix4x4f>(), 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.flags, c.expected);
    }
    // The type tree's Vector2f node keeps no flag of its own; the entry's flag leaves the text alone.
    EXPECT_EQ(SerializeTraits<Vector2f>::GetNodeMetaFlags(), 0u);
    EXPECT_EQ(WriteOneField(Vector2f(1, 2)), "{\"v\":{\"x\":1.0,\"y\":2.0}}");
}

TEST(JsonWriteTransfer, BooleanAndByteArraysDiffer)
{
    dynamic_array<uint8_t> values(kMemTempAlloc);
    values.push_back(1);
    values.push_back(0);
    // The flag is given for the array, but it reaches the bytes because WriteElements passes the
    // top stack entry on as the meta flags of each element.
    EXPECT_EQ(WriteOneField(values, kIntegerAsBool), "{\"v\":[true,false]}");
    EXPECT_EQ(WriteOneField(values), "{\"v\":[1,0]}");
}

TEST(JsonWriteTransfer, DebugFieldsAreLeftOutOnlyWhenAsked)
{
    // The field is left out only when its own flags and the writer's flags both ask for it.
    // BeginField then returns before a node is made, so not even the name appears.
    EXPECT_EQ(WriteOneField(int32_t(3), kDebugPropertyMask, kIgnoreDebugPropertiesForJson), "{}");
    EXPECT_EQ(WriteOneField(int32_t(3), kDebugPropertyMask, 0), "{\"v\":3}");
}

TEST(JsonWriteTransfer, NamesWrittenTwiceAppearTwice)
{
    JsonWriteTransfer writer(0);
    int32_t a = 1, b = 2;
    // Unlike SetVersion, a field write does not look for a member of the same name, so the second
    // "x" neither replaces the first nor is refused.
    writer.Transfer(a, "x");
    writer.Transfer(b, "x");
    core::string text;
    writer.Print(text, false);
    EXPECT_STREQ(text.c_str(), "{\"x\":1,\"x\":2}");
}

// A version is attached like any field: a member of an object under "serializedVersion", the
// next element of an array (whose elements have no names).
TEST(JsonWriteTransfer, AVersionIsAttachedToItsParentLikeAField)
{
    struct Case
    {
        bool inArray;
        const char* expected;
    };
    // The version is the text "3" while the field is the number 1, so the two stay distinguishable
    // in the array, where both names are lost.
    const Case cases[] = {
        { false, "{\"o\":{\"serializedVersion\":\"3\",\"x\":1}}" },
        { true, "{\"o\":[\"3\",1]}" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        JsonWriteTransfer writer(0);
        int32_t one = 1;
        // Stops the test if the field is refused, since the End call below needs one that was
        // really opened.
        ASSERT_TRUE(c.inArray ? writer.BeginArrayField("o", 0) : writer.BeginObjectField("o", 0));
        writer.WriteVersion(3);
        writer.Transfer(one, "x");
        if (c.inArray)
            writer.EndArrayField();
        else
            writer.EndObjectField();
        core::string text;
        writer.Print(text, false);
        EXPECT_STREQ(text.c_str(), c.expected) << "in array: " << c.inArray;
        EXPECT_EQ(log.Count("Unexpected node type."), 0u);
    }
}

TEST(JsonWriteTransfer, PrettyEmptyContainers)
{
    JsonWriteTransfer writer(0);
    dynamic_array<int32_t> empty(kMemTempAlloc);
    NoFields none;
    // A sequence of no elements still becomes an array, because WriteElements calls SetArray
    // before its loop. Neither empty container gets a line break between its brackets.
    writer.Transfer(empty, "a");
    writer.Transfer(none, "o");
    core::string text;
    writer.Print(text, true);
    EXPECT_STREQ(text.c_str(), "{\n    \"a\": [],\n    \"o\": {}\n}");
}

// Once the document has been taken its building stack is closed and gone: a field, a nested
// object or a version written afterwards is refused with a message, and the document (printed
// again) stays as it was.
TEST(JsonWriteTransfer, WritesAfterTheDocumentIsTakenAreRefused)
{
    LogCapture log;
    JsonWriteTransfer writer(0);
    ThreeFields fields;
    // Called on the writer itself, so the members land in the root.
    fields.Transfer(writer);
    core::string before;
    // Printing takes the document, which is what closes the writer for the calls below.
    writer.Print(before, false);
    ASSERT_STREQ(before.c_str(), "{\"i\":5,\"f\":1.5,\"s\":\"a\"}");

    int32_t late = 9;
    writer.Transfer(late, "late");
    writer.WriteVersion(4);
    // No End call follows, as a refused Begin leaves nothing to close.
    EXPECT_FALSE(writer.BeginObjectField("o", 0));
    EXPECT_FALSE(writer.BeginArrayField("a", 0));
    // One message for each of the four calls. BeginArrayField goes through BeginObjectField, so it
    // too is refused once and not twice.
    EXPECT_EQ(log.Count("The JSON document is finished: no field can be added to it."), 4u);

    core::string after;
    writer.Print(after, false);
    EXPECT_STREQ(after.c_str(), before.c_str());
    // The refusals come before AttachToParent is reached, so its message must not appear.
    EXPECT_EQ(log.Count("Unexpected node type."), 0u);
}

// Each object and array node takes room for 16 entries when its first one comes and grows by
// half whenever it is full; the text holds every member and element in the order written,
// past each growth. The object's room is read from the document's pool (a member is a name
// and a value; short names and numbers take nothing more), the array's from the node itself.
TEST(JsonWriteTransfer, MemberAndElementStorageStartsAt16AndGrowsByHalf)
{
    struct Case
    {
        int count;
        size_t capacity;
    };
    // The counts lie on both sides of each growth. From 16 the next capacity is 16 + 17 / 2 = 24,
    // then 24 + 25 / 2 = 36, then 36 + 37 / 2 = 54, in whole-number division. So 16 entries still
    // fit the first block and the 17th forces 24; 37 is the first count past 36.
    const Case cases[] = { { 1, 16 }, { 16, 16 }, { 17, 24 }, { 24, 24 }, { 25, 36 }, { 37, 54 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " entries");
        // The three expected texts grow in one loop, so the root, array and nested cases hold the
        // same numbers in the same order.
        std::string members = "{", elements = "{\"v\":[", nested = "{\"o\":{";
        std::vector<std::string> names;
        for (int i = 0; i < c.count; ++i)
        {
            // The longest name is "m36", short enough for RapidJSON to keep inside the value
            // itself, so no name takes space from the pool.
            names.push_back("m" + std::to_string(i));
            const std::string sep = i == 0 ? "" : ",";
            members += sep + "\"" + names.back() + "\":" + std::to_string(i);
            elements += sep + std::to_string(i);
            nested += sep + "\"" + names.back() + "\":" + std::to_string(i);
        }
        members += "}";
        elements += "]}";
        nested += "}}";

        JsonWriteTransfer atRoot(0);
        for (int i = 0; i < c.count; ++i)
            atRoot.Transfer(i, names[i].c_str());
        atRoot.GetDocument();
        // With 17 members the pool holds 24 slots, not 16 + 24: nothing else was taken from it in
        // between, so the member block can be extended in place. A longer name or a string value
        // would add to this size and break the equality.
        EXPECT_EQ(atRoot.GetAllocator().Size(), c.capacity * sizeof(JsonValue::Member));
        core::string text;
        atRoot.Print(text, false);
        EXPECT_STREQ(text.c_str(), members.c_str());

        JsonOneField<dynamic_array<int32_t>> array;
        array.v = dynamic_array<int32_t>(kMemTempAlloc);
        for (int i = 0; i < c.count; ++i)
            array.v.push_back(i);
        JsonWriteTransfer inArray(0);
        array.Transfer(inArray);
        // The array grew while it was a separate node. Attaching it moves its storage along, so
        // the capacity can still be read from the member in the document.
        EXPECT_EQ(inArray.GetDocument()["v"].Capacity(), c.capacity);
        inArray.Print(text, false);
        EXPECT_STREQ(text.c_str(), elements.c_str());

        JsonWriteTransfer inObject(0);
        // Here the members grow inside a slot of m_OpenFields, and EndObjectField then moves the
        // filled node into the root.
        ASSERT_TRUE(inObject.BeginObjectField("o", 0));
        for (int i = 0; i < c.count; ++i)
            inObject.Transfer(i, names[i].c_str());
        inObject.EndObjectField();
        inObject.Print(text, false);
        EXPECT_STREQ(text.c_str(), nested.c_str());
    }
}

// A node is placed only in an object (a member under a copy of the name) or an array (its
// next element, the name unused); any other parent, such as a scalar node of the taken
// document, logs "Unexpected node type." and the node is dropped, the document unchanged.
TEST(JsonWriteTransfer, AttachToParentPlacesNodesInObjectsAndArraysOnly)
{
    struct Case
    {
        const char* parent;
        const char* expected;
        size_t errors;
    };
    // Shared by the four scalar parents, whose refused node must leave this text as it was.
    const char* const kBefore = "{\"o\":{},\"a\":[],\"i\":5,\"f\":1.5,\"s\":\"a\",\"b\":true}";
    const Case cases[] = {
        { "o", "{\"o\":{\"x\":7},\"a\":[],\"i\":5,\"f\":1.5,\"s\":\"a\",\"b\":true}", 0 },
        { "a", "{\"o\":{},\"a\":[7],\"i\":5,\"f\":1.5,\"s\":\"a\",\"b\":true}", 0 },
        { "i", kBefore, 1 },
        { "f", kBefore, 1 },
        { "s", kBefore, 1 },
        { "b", kBefore, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parent);
        LogCapture log;
        JsonWriteTransfer writer(0);
        NoFields none;
        dynamic_array<int32_t> empty(kMemTempAlloc);
        ThreeFields three;
        bool yes = true;
        // One member of each kind, written in the order kBefore lists them. The names match the
        // parent column, which is used to look the parent up.
        writer.Transfer(none, "o");
        writer.Transfer(empty, "a");
        three.Transfer(writer);
        writer.Transfer(yes, "b");
        JsonValue node(7);
        // GetDocument finishes the writer, yet the node can still be placed, because
        // AttachToParent tests the kind of parent and not m_Finished. This is the way to offer it
        // a scalar parent, as field writes made by a fill step go into an object or array.
        writer.AttachToParent(writer.GetDocument()[c.parent], "x", node);
        core::string text;
        writer.Print(text, false);
        EXPECT_STREQ(text.c_str(), c.expected);
        EXPECT_EQ(log.Count("Unexpected node type."), c.errors);
    }
}

// Taking the document attaches the fields a caller left open where they were begun; ending
// them afterwards changes nothing and logs nothing.
TEST(JsonWriteTransfer, FieldsLeftOpenAreAttachedWhenTheDocumentIsTaken)
{
    LogCapture log;
    JsonWriteTransfer writer(0);
    int32_t one = 1, two = 2;
    // Neither this field nor the array inside it is ended before the first Print.
    ASSERT_TRUE(writer.BeginObjectField("o", 0));
    writer.Transfer(one, "x");
    ASSERT_TRUE(writer.BeginArrayField("a", 0));
    // The name is not used, since the current node is the array "a".
    writer.Transfer(two, "data");
    core::string before;
    // GetDocument attaches "a" to "o" first and "o" to the root second, which is why the 2 is
    // kept.
    writer.Print(before, false);
    EXPECT_STREQ(before.c_str(), "{\"o\":{\"x\":1,\"a\":[2]}}");

    // With no open field left, each of these calls just removes a leftover flag entry and returns
    // before LeaveNode, so nothing is attached a second time.
    writer.EndArrayField();
    writer.EndObjectField();
    core::string after;
    writer.Print(after, false);
    EXPECT_STREQ(after.c_str(), before.c_str());
    // Stricter than counting one message: nothing at all may have been logged, either by taking
    // the document or by the late End calls.
    EXPECT_TRUE(log.Entries().empty());
}
