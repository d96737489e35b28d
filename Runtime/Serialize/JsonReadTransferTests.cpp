/*
 * Checks how JSON text becomes field values through JsonReadTransfer: number, text and array
 * conversions, absent members, renames, stored versions, refusals and a full write-and-read round
 * trip. In most tests ReadJsonText parses a text and runs a small struct's Transfer over it, then
 * returns an error string that is empty on success. Fields start from a value that differs from
 * the expected one where it matters, which separates a member converted to zero from a field left
 * alone. Two tests build the reader directly to look at its state or at the caller's buffer, and
 * one checks only the memory layout of GUIStyleValue.
 */
#include "Runtime/Serialize/JsonReadTransfer.h"

#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/ScriptNativeValues.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/JsonTestSupport.h"
#include "Runtime/Testing/HostileInput.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace
{
// Reads one member value as a T by pasting it unescaped into {"v":...}. The caller therefore
// supplies raw JSON: a string needs its own quotes, and "1, \"v\":2" yields an object with two
// members named v. A refused text fails the calling test but does not stop it; whatever v holds is
// still returned.
template<class T>
T ReadOneField(const std::string& member, T initial = T(), uint32_t meta = 0, uint32_t flags = 0)
{
    JsonOneField<T> root;
    // Set before the read because the reader leaves the field as it is when it skips it or rejects
    // the node; a result equal to initial then means nothing was written.
    root.v = initial;
    root.meta = meta;
    const std::string error = ReadJsonText("{\"v\":" + member + "}", root, flags);
    EXPECT_EQ(error, "");
    return root.v;
}

// Nested type for the rename test. The string from GetTypeString becomes the current type name
// while the object is read, so it must match the name given to the rename registry.
struct RenameProbe
{
    int32_t m_New = -1;
    static const char* GetTypeString() { return "JsonRenameProbe"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_New, "m_New");
    }
};

// Has the same field m_New at the root and one level down, and gives the root no type string, so
// one text shows where a former name is honoured and where it is not.
struct RenameRoot
{
    int32_t m_New = -1;
    RenameProbe nested;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_New, "m_New");
        transfer.Transfer(nested, "nested");
    }
};

// Records the version the reader reports for the object being read. The start value -100 matches
// no expected version, so a Transfer that never ran cannot pass.
struct VersionProbe
{
    int stored = -100;
    static const char* GetTypeString() { return "VersionProbe"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Decided at compile time: StoredVersion is called only for back ends with kIsJsonTransfer
        // set, so the others need not have it. Each back end run over this struct must still
        // define the constant.
        if constexpr (T::kIsJsonTransfer)
        {
            if (transfer.IsReading())
                stored = transfer.StoredVersion();
        }
    }
};

// One field for each conversion path of the reader. The same Transfer list drives writing and
// reading, so names and meta flags agree on both sides. The defaults differ from what the
// round-trip test stores, otherwise a field that was never read would go unnoticed.
struct AllKinds
{
    bool flag = false;
    uint8_t byteBool = 0;
    int8_t small = 0;
    uint16_t character = 0;
    int32_t number = 0;
    uint32_t unsignedNumber = 0;
    int64_t big = 0;
    uint64_t hex = 0;
    float single = 0;
    double precise = 0;
    core::string text;
    Vector3f position = Vector3f(0, 0, 0);
    Rectf rect;
    BitField mask;
    Matrix4x4f matrix = Matrix4x4f::identity;
    dynamic_array<core::string> names = dynamic_array<core::string>(kMemTempAlloc);
    dynamic_array<uint8_t> booleans = dynamic_array<uint8_t>(kMemTempAlloc);
    PPtr<Object> reference;
    AnimationCurve curve;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(byteBool, "byteBool", kIntegerAsBool);
        transfer.Transfer(small, "small");
        transfer.Transfer(character, "character", kScriptChar);
        transfer.Transfer(number, "number");
        transfer.Transfer(unsignedNumber, "unsignedNumber");
        transfer.Transfer(big, "big");
        // The hex form needs the flag on both sides: without it the reader would take the written
        // text through its plain 64-bit conversion.
        transfer.Transfer(hex, "hex", kTransferHex64);
        transfer.Transfer(single, "single");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(text, "text");
        transfer.Transfer(position, "position");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(names, "names");
        // The flag is given to the array but serves its elements: ReadSequence copies the top meta
        // flags for each element, so a true literal becomes 1 instead of going through
        // ReadInteger.
        transfer.Transfer(booleans, "booleans", kIntegerAsBool);
        transfer.Transfer(reference, "reference");
        transfer.Transfer(curve, "curve");
    }
};
} // namespace

// Each rect offset must start at the byte where the previous one ends, in the order border,
// margin, padding, overflow. Reordering these members, or putting a field or padding between them,
// fails here.
TEST(GUIStyleValue, TheRectOffsetsLieInTheOrderTheyAreIndexedAndStored)
{
    const GUIStyleValue style;
    const RectOffsetValue* const order[] = { &style.border, &style.margin, &style.padding, &style.overflow };
    for (size_t i = 1; i < std::size(order); ++i)
    {
        EXPECT_EQ(reinterpret_cast<const char*>(order[i - 1]) + sizeof(RectOffsetValue), reinterpret_cast<const char*>(order[i])) << i;
    }
}

// The start value 99 shows that null, literals, objects and arrays write 0 and do not leave the
// field alone. Whole numbers keep their low 32 bits: 3000000000 - 4294967296 = -1294967296.
// Numbers with a fraction or exponent differ: 2.9 is cut to 2, negative ones such as -2.5 give 0,
// and 1e20 ends with all bits set, which is -1 in an int32_t.
TEST(JsonReadTransfer, IntegersConvertByTheFormsRules)
{
    struct Case
    {
        const char* member;
        int32_t expected;
    };
    const Case cases[] = {
        {"7", 7},           {"-7", -7},     {"2.9", 2},         {"-2.5", 0},   {"\"42abc\"", 42}, {"\" 12\"", 12},
        {"\"x\"", 0},       {"null", 0},    {"true", 0},        {"{}", 0},     {"[1]", 0},        {"1e3", 1000},
        {"3000000000", -1294967296},        {"1e20", -1},       {"-1e20", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(ReadOneField<int32_t>(c.member, 99), c.expected);
    }
}

// The low bits that remain are 300 - 256 = 44 and 70000 - 65536 = 4464. In contrast, 5e9 stops at
// the largest 32-bit value; keeping low bits would have given 705032704.
TEST(JsonReadTransfer, NarrowAndUnsignedFieldsKeepLowBits)
{
    EXPECT_EQ(ReadOneField<uint8_t>("-1"), 0);           // negative number in an unsigned view
    EXPECT_EQ(ReadOneField<uint8_t>("300"), 44);         // cut to the field's width
    EXPECT_EQ(ReadOneField<int8_t>("-1"), -1);
    EXPECT_EQ(ReadOneField<int16_t>("70000"), 4464);
    EXPECT_EQ(ReadOneField<uint32_t>("5e9"), 4294967295u);
    EXPECT_EQ(ReadOneField<uint8_t>("true", 5, kIntegerAsBool), 1);
    EXPECT_EQ(ReadOneField<uint8_t>("false", 5, kIntegerAsBool), 0);
    EXPECT_EQ(ReadOneField<uint8_t>("true", 5), 0); // only script booleans take literals
    // Only a true or false node takes the boolean path; a number goes through ReadInteger even
    // with the flag, so 2 stays 2 and is not reduced to 1.
    EXPECT_EQ(ReadOneField<uint8_t>("2", 5, kIntegerAsBool), 2);
}

TEST(JsonReadTransfer, BooleansFloatsAndStrings)
{
    struct BoolCase
    {
        const char* member;
        bool expected;
    };
    for (const BoolCase& c : {BoolCase{"true", true}, BoolCase{"\"TrUe\"", true}, BoolCase{"\"yes\"", false},
                              BoolCase{"2", true}, BoolCase{"0.0", false}, BoolCase{"null", false}, BoolCase{"[]", false}})
    {
        SCOPED_TRACE(c.member);
        // Starts from the opposite value, so a false result has to be written by the reader and
        // cannot be a leftover.
        EXPECT_EQ(ReadOneField<bool>(c.member, !c.expected), c.expected);
    }

    struct FloatCase
    {
        const char* member;
        float expected;
    };
    // Text and number nodes follow different rules. The text "1e3" stops at the e and gives 1,
    // while the number 1e3 gives 1000. Leading blanks are not skipped in float text, so " 1" gives
    // 0, although the integer conversion reads " 12" as 12. Trailing characters are ignored.
    for (const FloatCase& c : {FloatCase{"\"1e3\"", 1.0f}, FloatCase{"1e3", 1000.0f}, FloatCase{"\" 1\"", 0.0f},
                               FloatCase{"\"-2.5x\"", -2.5f}, FloatCase{"true", 0.0f}, FloatCase{"-Infinity", -INFINITY}})
    {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(ReadOneField<float>(c.member, 7.0f), c.expected);
    }
    // NaN compares unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(ReadOneField<double>("NaN")));
    EXPECT_EQ(ReadOneField<double>("Inf"), INFINITY);

    struct StringCase
    {
        const char* member;
        const char* expected;
    };
    // Numbers turn into text: integers keep all their digits up to the largest uint64_t, and
    // fractions get six decimals. Null and objects give an empty text and replace "old". Escapes
    // are decoded to UTF-8, with a surrogate pair joined into one four-byte character. The
    // comparison is of C strings, so it ends at the first NUL.
    for (const StringCase& c : {StringCase{"true", "true"}, StringCase{"-5", "-5"}, StringCase{"3000000000", "3000000000"},
                                StringCase{"-3000000000", "-3000000000"}, StringCase{"18446744073709551615", "18446744073709551615"},
                                StringCase{"1.5", "1.500000"}, StringCase{"null", ""}, StringCase{"{}", ""},
                                StringCase{"\"a\\u0000b\"", "a"}, StringCase{"\"\\u00e9\"", "\xc3\xa9"},
                                StringCase{"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80"}})
    {
        SCOPED_TRACE(c.member);
        EXPECT_STREQ(ReadOneField<core::string>(c.member, core::string("old")).c_str(), c.expected);
    }
}

// The hex form lists bytes from the lowest up: "01" followed by zeros is 1, and a leading "FE"
// puts the cleared bit into the lowest byte. A plain -1 keeps its bits in a uint64_t, unlike in
// the narrower unsigned fields, where it becomes 0.
TEST(JsonReadTransfer, SixtyFourBitValues)
{
    EXPECT_EQ(ReadOneField<uint64_t>("\"0100000000000000\"", 0, kTransferHex64), 1u);
    EXPECT_EQ(ReadOneField<uint64_t>("\"FEFFFFFFFFFFFFFF\"", 0, kTransferHex64), ~1ull);
    EXPECT_EQ(ReadOneField<uint64_t>("-1"), ~0ull); // keeps the two's-complement bits
    EXPECT_EQ(ReadOneField<int64_t>("-9000000000"), -9000000000ll);
    EXPECT_EQ(ReadOneField<uint64_t>("18446744073709551615"), ~0ull);
    // Writes and reads back with the same flag, so the byte order of writer and reader must agree,
    // for negative values and for a high bit too.
    for (int64_t value : {int64_t(0), int64_t(-1), int64_t(-123456789012345), int64_t(1) << 62})
    {
        SCOPED_TRACE(value);
        const std::string text = WriteOneField(value, kTransferHex64);
        JsonOneField<int64_t> root;
        root.meta = kTransferHex64;
        ASSERT_EQ(ReadJsonText(text, root), "");
        EXPECT_EQ(root.v, value);
    }
}

// The messages are compared word for word, so a change of wording breaks this test. "[1]" and "5"
// are well-formed JSON and fail only the later root check, hence their message without the parse
// error prefix. A comment is refused as a missing member name, as is a trailing comma.
TEST(JsonReadTransfer, BadTextIsRefusedWithTheLibrarysMessage)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {" \t\r\n", "JSON parse error: The document is empty."},
        {"[1]", "JSON must represent an object type."},
        {"5", "JSON must represent an object type."},
        {"{} {}", "JSON parse error: The document root must not follow by other values."},
        {"{\"a\":1,}", "JSON parse error: Missing a name for object member."},
        {"{\"a\" 1}", "JSON parse error: Missing a colon after a name of object member."},
        {"{\"a\":[1 2]}", "JSON parse error: Missing a comma or ']' after an array element."},
        {"{/*c*/}", "JSON parse error: Missing a name for object member."},
        {"{\"a\":\"\\ud800\"}", "JSON parse error: The surrogate pair in string is invalid."},
        {"{\"a\":\"\\q\"}", "JSON parse error: Invalid escape character in string."},
        {"{\"a\":\"abc", "JSON parse error: Missing a closing quotation mark in string."},
        {"{\"a\":1.}", "JSON parse error: Miss fraction part in number."},
        {"{\"a\":1e}", "JSON parse error: Miss exponent in number."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        JsonOneField<int32_t> root;
        EXPECT_EQ(ReadJsonText(c.text, root), c.error);
    }
    // Code 18 has no message of its own and gets the fallback text; 0 is the code of a successful
    // parse.
    EXPECT_STREQ(GetJsonParseErrorMessage(18), "Unknown error.");
    EXPECT_STREQ(GetJsonParseErrorMessage(0), "No error.");
}

TEST(JsonReadTransfer, HostileShapesAreRefusedWithTheirError)
{
    for (const HostileJsonShape& shape : HostileJsonShapes())
    {
        SCOPED_TRACE(shape.name);
        std::string error;
        JsonOneField<int32_t> root;
        // The lambda writes error and root by reference, and error is compared right after, so the
        // call has to finish the read before it returns.
        RunOnSmallStack([&] { error = ReadJsonText(shape.text, root); });
        // The library's refusals keep its message (the script API's own texts); a bound names the
        // text's source, the bound and the offset.
        if (shape.code >= kOutsideJsonTooLarge)
            EXPECT_EQ(error, "JSON parse error: Script JSON: " + OutsideJsonCodeText(shape.code) + " at offset " + std::to_string(shape.offset));
        else
            EXPECT_EQ(error, std::string("JSON parse error: ") + GetJsonParseErrorMessage(shape.code));
    }
}

// JSON requires control characters in a string to be escaped, so the raw byte 0x01 must give an
// error; the wording is left open.
TEST(JsonReadTransfer, RawControlCharacterInAStringIsRefused)
{
    JsonOneField<core::string> root;
    EXPECT_NE(ReadJsonText("{\"v\":\"a\x01\"}", root), "");
}

TEST(JsonReadTransfer, MissingAndDuplicateMembers)
{
    EXPECT_EQ(ReadOneField<int32_t>("1, \"v\":2"), 1); // the first of equal names wins
    // Names match by case: "V" does not fill v. The same root is read twice, and 9 must survive
    // both the unrelated members and the empty object.
    JsonOneField<int32_t> root;
    root.v = 9;
    EXPECT_EQ(ReadJsonText("{\"V\":1, \"other\":2}", root), "");
    EXPECT_EQ(root.v, 9);
    EXPECT_EQ(ReadJsonText("{}", root), "");
    EXPECT_EQ(root.v, 9);
}

// Skipping takes both the field's debug meta and the reader's ignore flag. With both, the field
// keeps its 1 although the member is present; with the meta alone it becomes 5.
TEST(JsonReadTransfer, DebugFieldsAreSkippedWhenAsked)
{
    EXPECT_EQ(ReadOneField<int32_t>("5", 1, kDebugPropertyMask, kIgnoreDebugPropertiesForJson), 1);
    EXPECT_EQ(ReadOneField<int32_t>("5", 1, kDebugPropertyMask, 0), 5);
}

// Starts from three elements. Arrays set the size, growing to 5 or shrinking to 1, and null
// empties the container. A number, object or string logs one message and leaves the elements, yet
// the read as a whole still reports no error.
TEST(JsonReadTransfer, SequencesFollowTheArrayOrStayOnBadKinds)
{
    struct Case
    {
        const char* member;
        size_t expectedSize;
        bool expectError;
    };
    const Case cases[] = {
        {"[1,2,3,4,5]", 5, false}, {"[7]", 1, false}, {"[]", 0, false}, {"null", 0, false},
        {"5", 3, true},            {"{}", 3, true},   {"\"abc\"", 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        LogCapture log;
        dynamic_array<int32_t> initial(kMemTempAlloc);
        initial.push_back(10);
        initial.push_back(20);
        initial.push_back(30);
        const dynamic_array<int32_t> values = ReadOneField(c.member, initial);
        EXPECT_EQ(values.size(), c.expectedSize);
        EXPECT_EQ(log.Count("Unexpected node type."), c.expectError ? 1u : 0u);
        // No array in the table has three elements, so size 3 marks the rejected kinds; the last
        // old element must still be there.
        if (c.expectedSize == 3)
        {
            EXPECT_EQ(values[2], 30);
        }
    }
    {
        // Elements owning storage: a shorter array leaves a container of exactly its size;
        // plain numbers keep their storage.
        JsonOneField<dynamic_array<core::string>> texts;
        for (const char* text : { "one", "two", "three", "four" })
            texts.v.push_back(core::string(text));
        EXPECT_EQ(ReadJsonText("{\"v\":[\"x\"]}", texts, 0), "");
        ASSERT_EQ(texts.v.size(), 1u);
        EXPECT_STREQ(texts.v[0].c_str(), "x");
        EXPECT_EQ(texts.v.capacity(), 1u);
        // RectOffsetValue is named explicitly in kRebuiltWhenShrunk, so going from three elements
        // to one must rebuild the container with capacity 1, as for texts.
        JsonOneField<dynamic_array<RectOffsetValue>> offsets;
        offsets.v.resize(3);
        EXPECT_EQ(ReadJsonText("{\"v\":[{\"m_Left\":1,\"m_Right\":2,\"m_Top\":3,\"m_Bottom\":4}]}", offsets, 0), "");
        ASSERT_EQ(offsets.v.size(), 1u);
        EXPECT_EQ(offsets.v[0].m_Bottom, 4);
        EXPECT_EQ(offsets.v.capacity(), 1u);
        JsonOneField<dynamic_array<int32_t>> numbers;
        for (int32_t value : { 9, 9, 9, 9 })
            numbers.v.push_back(value);
        // Taken before the read, because the capacity that push_back leaves is not assumed.
        // Shrinking plain integers only resizes, so this number must stay the same.
        const size_t capacity = numbers.v.capacity();
        EXPECT_EQ(ReadJsonText("{\"v\":[1]}", numbers, 0), "");
        EXPECT_EQ(numbers.v.size(), 1u);
        EXPECT_EQ(numbers.v.capacity(), capacity);
    }
    // Elements are converted one at a time by the string rules, so a number and a literal in a
    // text array become "5" and "true" without rejecting the array.
    dynamic_array<core::string> names = ReadOneField<dynamic_array<core::string>>("[\"a\", 5, true]");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[1].c_str(), "5");
    EXPECT_STREQ(names[2].c_str(), "true");
}

// The member v exists, so the field counts as read, but the number 5 has no members to fill the
// vector from and the old components stay. DidReadLastField thus tells whether the member was
// found, not whether a value changed.
TEST(JsonReadTransfer, ValueTypeMemberOfAnotherKindKeepsTheValueButCountsAsRead)
{
    JsonReadTransfer reader("{\"v\":5}", 0, kMemTempAlloc, "Test");
    ASSERT_EQ(reader.GetParseErrorCode(), 0);
    Vector3f position(1, 2, 3);
    reader.Transfer(position, "v");
    EXPECT_TRUE(reader.DidReadLastField());
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.z, 3.0f);
    reader.Transfer(position, "absent");
    EXPECT_FALSE(reader.DidReadLastField());
}

// An object without the member counts as version 1. Other kinds follow the integer conversion: the
// text "2" gives 2, 2.7 is cut to 2 and true gives 0.
TEST(JsonReadTransfer, StoredVersionsOfEveryKind)
{
    struct Case
    {
        const char* member;
        int expected;
    };
    const Case cases[] = {
        {"{}", 1}, {"{\"serializedVersion\":\"2\"}", 2}, {"{\"serializedVersion\":2}", 2},
        {"{\"serializedVersion\":2.7}", 2}, {"{\"serializedVersion\":true}", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(ReadOneField<VersionProbe>(c.member).stored, c.expected);
    }
}

// An absent version means 1, and there 32 becomes 0xFFFF0020 and 65313, which is 0xFF21, becomes
// 0xFFFFFF21. With version 2 the 32 is kept. The value 16 is kept although it has no version
// either, so the version alone does not decide.
TEST(JsonReadTransfer, OldBitFieldsSetTheirUpperBits)
{
    struct Case
    {
        const char* member;
        uint32_t expected;
    };
    const Case cases[] = {
        {"{\"m_Bits\":32}", 0xFFFF0020u},
        {"{\"serializedVersion\":\"1\",\"m_Bits\":65313}", 0xFFFFFF21u},
        {"{\"serializedVersion\":\"2\",\"m_Bits\":32}", 32u},
        {"{\"m_Bits\":16}", 16u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(ReadOneField<BitField>(c.member).m_Bits, c.expected);
    }
}

TEST(JsonReadTransfer, RenamesApplyInsideNamedNestedObjectsOnly)
{
    GetFieldRenameRegistry().Add("JsonRenameProbe", "m_Old", "m_New");
    struct Case
    {
        const char* text;
        int32_t root;
        int32_t nested;
    };
    // The root keeps -1 in the first case because its m_Old is not mapped. In the other two the
    // nested object holds both names, and the exact name wins whichever comes first; the former
    // name is only a fallback.
    const Case cases[] = {
        {"{\"m_Old\":1, \"nested\":{\"m_Old\":2}}", -1, 2},
        {"{\"nested\":{\"m_Old\":2, \"m_New\":3}}", -1, 3},
        {"{\"nested\":{\"m_New\":3, \"m_Old\":2}}", -1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RenameRoot root;
        ASSERT_EQ(ReadJsonText(c.text, root), "");
        EXPECT_EQ(root.m_New, c.root);
        EXPECT_EQ(root.nested.m_New, c.nested);
    }
    // The probe's rename stays: the registry holds the renames every class registered at
    // start-up, and no other class is named like the probe.
}

// The text contains an escape because decoding it in place would overwrite the buffer. The copy is
// taken before the reader is built, since parsing happens in the constructor; the value must still
// come out with a real line break.
TEST(JsonReadTransfer, ReadingLeavesTheCallersTextAsItIs)
{
    char text[] = "{\"v\":\"a\\nb\"}";
    const std::string before = text;
    JsonReadTransfer reading(text, 0, kMemTempAlloc, "Test");
    EXPECT_EQ(std::string(text), before);
    core::string value;
    reading.Transfer(value, "v");
    EXPECT_STREQ(value.c_str(), "a\nb");
}

// Values are picked to need their full form: 4000000000 does not fit an int32_t, -(2^40) needs 64
// bits, 0.1f and 1.0 / 3.0 must come back exactly, and the text has quotes and a non-ASCII
// character. An empty name must stay an element of its array.
TEST(JsonReadTransfer, WhatTheWriterWritesReadsBack)
{
    AllKinds source;
    source.flag = true;
    source.byteBool = 1;
    source.small = -3;
    source.character = 0x263A;
    source.number = -123456;
    source.unsignedNumber = 4000000000u;
    source.big = -(int64_t(1) << 40);
    source.hex = 0x0123456789abcdefull;
    source.single = 0.1f;
    source.precise = 1.0 / 3.0;
    source.text = "h\xc3\xa9llo \"w\"";
    source.position = Vector3f(1.5f, -2, 3);
    source.rect = Rectf(1, 2, 3, 4);
    source.mask.m_Bits = 0x20; // version 2 is written: no upper bits on the way back
    source.matrix.m_Data[4] = 9;
    source.names.push_back(core::string("a"));
    source.names.push_back(core::string(""));
    source.booleans.push_back(1);
    source.booleans.push_back(0);
    source.reference = PPtr<Object>(-8);
    source.curve.AddKey(Keyframe(0, 1, 0, 0));
    source.curve.AddKey(Keyframe(1, 2, 0.5f, 0.5f));
    const std::string text = WriteJsonText(source, true);

    AllKinds copy;
    ASSERT_EQ(ReadJsonText(text, copy), "");
    EXPECT_EQ(copy.flag, true);
    EXPECT_EQ(copy.byteBool, 1);
    EXPECT_EQ(copy.small, -3);
    EXPECT_EQ(copy.character, 0x263A);
    EXPECT_EQ(copy.number, -123456);
    EXPECT_EQ(copy.unsignedNumber, 4000000000u);
    EXPECT_EQ(copy.big, source.big);
    EXPECT_EQ(copy.hex, source.hex);
    EXPECT_EQ(copy.single, 0.1f);
    EXPECT_EQ(copy.precise, source.precise);
    EXPECT_STREQ(copy.text.c_str(), source.text.c_str());
    EXPECT_EQ(copy.position.y, -2.0f);
    EXPECT_TRUE(copy.rect == source.rect);
    EXPECT_EQ(copy.mask.m_Bits, 0x20u);
    EXPECT_EQ(copy.matrix.m_Data[4], 9.0f);
    ASSERT_EQ(copy.names.size(), 2u);
    EXPECT_STREQ(copy.names[0].c_str(), "a");
    ASSERT_EQ(copy.booleans.size(), 2u);
    EXPECT_EQ(copy.booleans[0], 1);
    EXPECT_EQ(copy.reference.GetInstanceID(), -8);
    ASSERT_EQ(copy.curve.GetKeyCount(), 2);
    EXPECT_EQ(copy.curve.GetKey(1).inSlope, 0.5f);
    // And the second text equals the first.
    EXPECT_EQ(WriteJsonText(copy, true), text);
}
