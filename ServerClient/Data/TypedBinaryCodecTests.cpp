/*
 * Checks the binary codec from both ends: typed objects are encoded and compared with hand-written
 * bytes, and hand-written bodies are decoded and compared with the expected values or error types.
 * Most tests go through the object's own ToBinary and FromBinary, while malformed bodies go
 * through Decode, which calls the shared codec directly. Two small serialisable classes exercise
 * the class-instance form. They can be decoded only while a ClassRegistration is alive, because
 * the codec finds a class by the name in the body. The last test ties the format to stored corpus
 * files, so a change in the encoding shows up there as well.
 */
#include "ServerClient/Data/TypedBinaryCodec.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerSerializable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include "Runtime/Testing/HostileInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace
{
// Taking ints lets a table mix numbers such as 0xFF with characters such as 'k' without a cast at
// each place. Each value is cut to its low 8 bits, so 256 would silently become 0.
std::vector<uint8_t> Hex(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

TypedObjectRef Decode(const std::vector<uint8_t>& bytes)
{
    WireBuffer buffer(bytes);
    return TypedBinaryCodec::Instance().DecodeObject(buffer);
}

// An encoding error leaves this helper before any decoding starts, so a test that expects an
// exception from it has to know which half raises it.
TypedObjectRef RoundTrip(const TypedObject& object)
{
    WireBuffer buffer = object.ToBinary();
    return TypedObject::FromBinary(buffer);
}

// A serialisable class for the class-instance form.
class SeatInfo : public ServerSerializable
{
public:
    std::string name;
    int32_t seat = 0;
    double stack = 0;
    // Makes the class recursive, so one instance can carry another. A null pointer ends the chain.
    std::shared_ptr<SeatInfo> next;

    // Must equal the name given to RegisterServerSerializable, since this text goes into the body
    // and is what the decoder looks up.
    std::string ServerClassName() const override { return "Orvex.Tests.SeatInfo"; }
    // The order here is the order of the field list in the encoded form. Each name must be known
    // to both the getter and the setter below.
    std::vector<std::string> ServerFieldNames() const override { return { "name", "seat", "stack", "next" }; }
    // A name that is not one of the first three falls through to next, so an unknown field is not
    // reported here. The explicit ClassInstanceRef selects the instance alternative of AnyValue,
    // and a null next then travels as a null reference rather than as std::monostate.
    AnyValue GetServerField(const std::string& field) const override
    {
        if (field == "name")
            return name;
        if (field == "seat")
            return seat;
        if (field == "stack")
            return stack;
        return ClassInstanceRef(next);
    }
    // Returns false for a name the class lacks, which lets the decoder skip that field. A value of
    // another type makes std::get throw std::bad_variant_access. An empty next becomes null, and
    // an instance of a different class also ends as null through the dynamic cast.
    bool SetServerField(const std::string& field, const AnyValue& value) override
    {
        if (field == "name")
            name = std::get<std::string>(value);
        else if (field == "seat")
            seat = std::get<int32_t>(value);
        else if (field == "stack")
            stack = std::get<double>(value);
        else if (field == "next")
            next = IsEmptyValue(value) ? nullptr : std::dynamic_pointer_cast<SeatInfo>(std::get<ClassInstanceRef>(value));
        else
            return false;
        return true;
    }
};

// A class whose fields are a text, a 32-bit integer and a plain list.
class HandInfo : public ServerSerializable
{
public:
    std::string player;
    int32_t chips = 0;
    // May be null. The getter then hands out a null list reference, and the setter turns an empty
    // value back into null.
    PlainListRef cards;

    std::string ServerClassName() const override { return "Orvex.Tests.HandInfo"; }
    std::vector<std::string> ServerFieldNames() const override { return { "player", "chips", "cards" }; }
    // As in SeatInfo, the last field doubles as the answer for names that match nothing.
    AnyValue GetServerField(const std::string& field) const override
    {
        if (field == "player")
            return player;
        if (field == "chips")
            return chips;
        return cards;
    }
    // The alternatives are matched exactly: chips accepts an int32_t and not an int64_t, even for
    // a small number.
    bool SetServerField(const std::string& field, const AnyValue& value) override
    {
        if (field == "player")
            player = std::get<std::string>(value);
        else if (field == "chips")
            chips = std::get<int32_t>(value);
        else if (field == "cards")
            cards = IsEmptyValue(value) ? nullptr : std::get<PlainListRef>(value);
        else
            return false;
        return true;
    }
};

// Keeps both test classes registered for the length of a scope. Since a failed ASSERT returns from
// the test early, the removal sits in the destructor, so that no registration leaks into the next
// test.
class ClassRegistration
{
public:
    ClassRegistration()
    {
        // The factories return empty instances; decoding then fills them field by field through
        // SetServerField.
        RegisterServerSerializable("Orvex.Tests.SeatInfo", [] { return std::make_shared<SeatInfo>(); });
        RegisterServerSerializable("Orvex.Tests.HandInfo", [] { return std::make_shared<HandInfo>(); });
    }
    ~ClassRegistration()
    {
        UnregisterServerSerializable("Orvex.Tests.SeatInfo");
        UnregisterServerSerializable("Orvex.Tests.HandInfo");
    }
};

// A body with every kind, used by the round-trip, truncation and corpus tests.
TypedObjectRef EveryKindObject()
{
    // The same nested object is placed both in the array and directly in the outer object, so it
    // is encoded twice and comes back as two separate values. No class instance is included, so
    // this body decodes without a ClassRegistration.
    auto nested = TypedObject::NewInstance();
    nested->PutText("inner", "yes");
    auto array = TypedArray::NewInstance();
    array->AddInt(1);
    array->AddText("two");
    array->AddNull();
    array->AddObject(nested);
    auto object = TypedObject::NewInstance();
    object->PutNull("null");
    object->PutBool("bool", true);
    object->PutByte("byte", 200);
    object->PutShort("short", -300);
    object->PutInt("int", -70000);
    // The smallest 64-bit number has only its top bit set, so a lost sign or a swapped byte order
    // would show.
    object->PutLong("long", std::numeric_limits<int64_t>::min());
    object->PutFloat("float", 2.5f);
    object->PutDouble("double", -0.125);
    // The accented letter takes two UTF-8 bytes, so the text has 4 characters but a byte count of
    // 5. A codec counting characters would cut it short.
    object->PutText("text", "t\xC3\xA9xt");
    object->PutBoolArray("bools", std::vector<bool>{ true, false, true });
    object->PutByteArray("bytes", std::make_shared<WireBuffer>(Hex({ 0, 255, 7 })));
    object->PutShortArray("shorts", std::vector<int16_t>{ -1, 32767 });
    object->PutIntArray("ints", std::vector<int32_t>{ 1, -2, 3 });
    // 2^40 does not fit in 32 bits, so a narrowed element would come back changed.
    object->PutLongArray("longs", std::vector<int64_t>{ 1LL << 40 });
    object->PutFloatArray("floats", std::vector<float>{ 0.5f, -1.0f });
    object->PutDoubleArray("doubles", std::vector<double>{ 1e300 });
    object->PutTextArray("texts", std::vector<std::string>{ "a", "", "c" });
    object->PutArray("array", array);
    object->PutObject("object", nested);
    // At 40000 bytes this is over the 32767 limit of a short text, so it can be sent only in the
    // long form.
    object->PutLongText("longtext", std::string(40000, 'L'));
    return object;
}
}

TEST(TypedBinaryCodec, WorkedExampleEncodesToElevenBytes)
{
    TypedObject object;
    object.PutInt("a", 5);
    // Read from the left: 0x12 is kind 18 (object), 00 01 one entry, 00 01 a key of one byte, 61
    // the letter a, 04 the kind of a 32-bit integer, and the last four bytes the number 5.
    EXPECT_EQ(Hex({ 0x12, 0x00, 0x01, 0x00, 0x01, 0x61, 0x04, 0x00, 0x00, 0x00, 0x05 }), object.ToBinary().Bytes());
}

TEST(TypedBinaryCodec, ScalarKindsHaveTheirWireBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(TypedObject&)> put;
        std::vector<uint8_t> valueBytes; // after the key "k"
    };
    // Numbers are big-endian: -2 as a short is FF FE, and 258 as a long ends in 01 02 because 258
    // = 1 * 256 + 2. A byte array has a 4-byte count (0, 0, 0, 2), unlike the other arrays with
    // their 2-byte count. The long text likewise has a 4-byte length where the ordinary text has
    // 2.
    const Case cases[] = {
        { "null", [](TypedObject& o) { o.PutNull("k"); }, Hex({ 0 }) },
        { "bool", [](TypedObject& o) { o.PutBool("k", true); }, Hex({ 1, 1 }) },
        { "byte", [](TypedObject& o) { o.PutByte("k", 0x80); }, Hex({ 2, 0x80 }) },
        { "short", [](TypedObject& o) { o.PutShort("k", -2); }, Hex({ 3, 0xFF, 0xFE }) },
        { "long", [](TypedObject& o) { o.PutLong("k", 258); }, Hex({ 5, 0, 0, 0, 0, 0, 0, 1, 2 }) },
        { "float", [](TypedObject& o) { o.PutFloat("k", 1.0f); }, Hex({ 6, 0x3F, 0x80, 0, 0 }) },
        { "double", [](TypedObject& o) { o.PutDouble("k", 2.0); }, Hex({ 7, 0x40, 0, 0, 0, 0, 0, 0, 0 }) },
        { "text", [](TypedObject& o) { o.PutText("k", "hi"); }, Hex({ 8, 0, 2, 'h', 'i' }) },
        { "long text", [](TypedObject& o) { o.PutLongText("k", "hi"); }, Hex({ 20, 0, 0, 0, 2, 'h', 'i' }) },
        { "bool array", [](TypedObject& o) { o.PutBoolArray("k", std::vector<bool>{ true, false }); }, Hex({ 9, 0, 2, 1, 0 }) },
        { "byte array", [](TypedObject& o) { o.PutByteArray("k", std::make_shared<WireBuffer>(Hex({ 9, 8 }))); },
          Hex({ 10, 0, 0, 0, 2, 9, 8 }) },
        { "short array", [](TypedObject& o) { o.PutShortArray("k", std::vector<int16_t>{ 1 }); }, Hex({ 11, 0, 1, 0, 1 }) },
        { "int array", [](TypedObject& o) { o.PutIntArray("k", std::vector<int32_t>{ 1 }); }, Hex({ 12, 0, 1, 0, 0, 0, 1 }) },
        { "text array", [](TypedObject& o) { o.PutTextArray("k", std::vector<std::string>{ "a" }); },
          Hex({ 16, 0, 1, 0, 1, 'a' }) },
        { "empty array", [](TypedObject& o) { o.PutArray("k", TypedArray::NewInstance()); }, Hex({ 17, 0, 0 }) },
        { "empty object", [](TypedObject& o) { o.PutObject("k", TypedObject::NewInstance()); }, Hex({ 18, 0, 0 }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedObject object;
        c.put(object);
        // The prefix shared by the cases: an object, one entry, a key of length 1, and 'k'. The
        // expected bytes of a case follow it, starting with the kind byte.
        std::vector<uint8_t> expected = Hex({ 18, 0, 1, 0, 1, 'k' });
        expected.insert(expected.end(), c.valueBytes.begin(), c.valueBytes.end());
        EXPECT_EQ(expected, object.ToBinary().Bytes());
    }
}

TEST(TypedBinaryCodec, EveryKindRoundTrips)
{
    TypedObjectRef original = EveryKindObject();
    TypedObjectRef decoded = RoundTrip(*original);
    // GetKeys is compared as a sequence, so the order of the entries has to survive too. The test
    // stops here on a difference, since the loop below looks the original's keys up in the decoded
    // object.
    ASSERT_EQ(original->GetKeys(), decoded->GetKeys());
    for (const std::string& key : original->GetKeys())
    {
        SCOPED_TRACE(key);
        int32_t kind = original->GetValue(key).Kind();
        // The long form is a matter of the wire only: kind 20 is decoded as an ordinary text, kind
        // 8. The other kinds must come back unchanged.
        int32_t expectedKind = kind == static_cast<int32_t>(TypedValueKind::LongText) ? 8 : kind;
        EXPECT_EQ(expectedKind, decoded->GetValue(key).Kind());
    }
    EXPECT_TRUE(decoded->IsNull("null"));
    EXPECT_TRUE(decoded->GetBool("bool"));
    EXPECT_EQ(200, decoded->GetByte("byte"));
    EXPECT_EQ(-300, decoded->GetShort("short"));
    EXPECT_EQ(-70000, decoded->GetInt("int"));
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), decoded->GetLong("long"));
    EXPECT_EQ(2.5f, decoded->GetFloat("float"));
    EXPECT_EQ(-0.125, decoded->GetDouble("double"));
    EXPECT_EQ("t\xC3\xA9xt", decoded->GetText("text"));
    EXPECT_EQ((std::vector<bool>{ true, false, true }), *std::get<BoolArrayRef>(decoded->GetRaw("bools")));
    auto bytes = std::get<WireBufferRef>(decoded->GetRaw("bytes"));
    EXPECT_EQ(Hex({ 0, 255, 7 }), bytes->Bytes());
    // The decoded byte buffer stands at its start, so a receiver can read it at once without
    // rewinding.
    EXPECT_EQ(0, bytes->Position());
    EXPECT_EQ((std::vector<int16_t>{ -1, 32767 }), *std::get<ShortArrayRef>(decoded->GetRaw("shorts")));
    EXPECT_EQ((std::vector<int32_t>{ 1, -2, 3 }), *decoded->GetIntArray("ints"));
    EXPECT_EQ((std::vector<int64_t>{ 1LL << 40 }), *std::get<LongArrayRef>(decoded->GetRaw("longs")));
    EXPECT_EQ((std::vector<float>{ 0.5f, -1.0f }), *std::get<FloatArrayRef>(decoded->GetRaw("floats")));
    EXPECT_EQ((std::vector<double>{ 1e300 }), *std::get<DoubleArrayRef>(decoded->GetRaw("doubles")));
    EXPECT_EQ((std::vector<std::string>{ "a", "", "c" }), *decoded->GetTextArray("texts"));
    TypedArrayRef array = decoded->GetArray("array");
    // Checked with ASSERT because the lines below index elements 0 to 3.
    ASSERT_EQ(4, array->Size());
    EXPECT_EQ(1, array->GetInt(0));
    EXPECT_EQ("two", array->GetText(1));
    EXPECT_TRUE(array->IsNull(2));
    EXPECT_EQ("yes", array->GetObject(3)->GetText("inner"));
    EXPECT_EQ("yes", decoded->GetObject("object")->GetText("inner"));
    EXPECT_EQ(std::string(40000, 'L'), decoded->GetText("longtext"));
    // Encoding is deterministic: the decoded object encodes like the original, long text aside.
    original->PutText("longtext", "short");
    // The decoded long text now has kind 8, and its 40000 bytes would raise FormatError if encoded
    // again. With the same short text on both sides, the whole bodies can be compared.
    decoded->PutText("longtext", "short");
    EXPECT_EQ(original->ToBinary().Bytes(), decoded->ToBinary().Bytes());
}

TEST(TypedBinaryCodec, ArraysEncodeWithKind17First)
{
    TypedArray array;
    array.AddBool(false);
    // The cast to int16_t matters: a plain 7 would be stored as a 32-bit integer and refused for
    // the kind Short.
    array.Add(TypedValueKind::Short, int16_t{ 7 });
    WireBuffer buffer = TypedBinaryCodec::Instance().EncodeArray(array);
    // 17 is the array kind and 0, 2 the count. Then come the bool as 1, 0 and the short as 3, 0,
    // 7; elements have a kind byte but no key.
    EXPECT_EQ(Hex({ 17, 0, 2, 1, 0, 3, 0, 7 }), buffer.Bytes());
    TypedArrayRef back = TypedBinaryCodec::Instance().ReadArray(buffer);
    EXPECT_EQ(7, back->GetShort(1));
    // Reading uses up exactly what was written: 1 kind byte, 2 count bytes, 2 for the bool and 3
    // for the short make 8.
    EXPECT_EQ(8, buffer.Position());
}

TEST(TypedBinaryCodec, MalformedBodiesRaiseTheirErrorKinds)
{
    // Stands for the exception types, which EXPECT_THROW needs at compile time; the switch below
    // maps each value to its class. EXPECT_THROW also accepts types derived from the one named.
    enum Expect { Codec, General, Range, Overflow };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> body;
        Expect error;
    };
    // The error depends on where reading fails. A body of two bytes or less fails before its kind
    // is looked at, while { 17, 0, 0 } is long enough and fails on the kind. "missing entries"
    // promises two entries and holds one, so the second key runs off the end. A length with the
    // top bit set is an OverflowError for a long text but a negative count, hence a
    // ServerCodecError, for a byte array. Bytes left over after the object are an error as well.
    const Case cases[] = {
        { "empty body", {}, Codec },
        { "two bytes", Hex({ 18, 0 }), Codec },
        { "array first", Hex({ 17, 0, 0 }), Codec },
        { "text first", Hex({ 8, 0, 0 }), Codec },
        { "negative entry count", Hex({ 18, 0xFF, 0xFF }), Codec },
        { "kind 19 as a value", Hex({ 18, 0, 1, 0, 1, 'k', 19 }), General },
        { "kind 19 inside an array", Hex({ 18, 0, 1, 0, 1, 'k', 17, 0, 2, 0, 19 }), General },
        { "kind 21", Hex({ 18, 0, 1, 0, 1, 'k', 21 }), General },
        { "kind 255", Hex({ 18, 0, 1, 0, 1, 'k', 255 }), General },
        { "negative array count", Hex({ 18, 0, 1, 0, 1, 'k', 17, 0x80, 0 }), Codec },
        { "negative plain-array count", Hex({ 18, 0, 1, 0, 1, 'k', 12, 0xFF, 0xFE }), Codec },
        { "negative byte count", Hex({ 18, 0, 1, 0, 1, 'k', 10, 0xFF, 0, 0, 0 }), Codec },
        { "nested object wrong kind", Hex({ 18, 0, 1, 0, 1, 'k', 18, 0xFF, 0xFF }), Codec },
        { "missing entries", Hex({ 18, 0, 2, 0, 1, 'k', 0 }), Range },
        { "short int", Hex({ 18, 0, 1, 0, 1, 'k', 4, 0, 0 }), Range },
        { "key past end", Hex({ 18, 0, 1, 0, 9, 'k' }), Range },
        { "byte array past end", Hex({ 18, 0, 1, 0, 1, 'k', 10, 0x7F, 0xFF, 0xFF, 0xFF, 1 }), Range },
        { "long text past end", Hex({ 18, 0, 1, 0, 1, 'k', 20, 0x7F, 0xFF, 0xFF, 0xFF }), Range },
        { "text length 2^31", Hex({ 18, 0, 1, 0, 1, 'k', 20, 0x80, 0, 0, 0, 'x' }), Overflow },
        { "byte count 2^31", Hex({ 18, 0, 1, 0, 1, 'k', 10, 0x80, 0, 0, 0, 1 }), Codec },
        { "bytes after the object", Hex({ 18, 0, 1, 0, 1, 'k', 2, 1, 0xAA, 0xBB }), Codec },
        { "a NUL after the object", Hex({ 18, 0, 1, 0, 1, 'k', 2, 1, 0 }), Codec },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        switch (c.error)
        {
        case Codec: EXPECT_THROW(Decode(c.body), ServerCodecError); break;
        case General: EXPECT_THROW(Decode(c.body), ServerClientError); break;
        case Range: EXPECT_THROW(Decode(c.body), OutOfRangeError); break;
        case Overflow: EXPECT_THROW(Decode(c.body), OverflowError); break;
        }
    }
}

TEST(TypedBinaryCodec, NestingAMillionDeepIsRefusedOnASmallStack)
{
    // An object holding an object under "k", and an array whose one element is an array: each
    // level is a few bytes, so a packet can ask for far more recursion than a stack holds.
    const size_t kLevels = 1000000;
    // Each level opens a container and promises one value, which is the next level. A million
    // levels take 6 MB for objects and 3 MB for arrays.
    const std::vector<uint8_t> objectLevel = { 18, 0, 1, 0, 1, 'k' };
    const std::vector<uint8_t> arrayLevel = { 17, 0, 1 };
    struct Case
    {
        const char* name;
        // A body must start with an object, so the array case first opens one and hangs the arrays
        // under its key; the object case needs no such start.
        std::vector<uint8_t> head;
        const std::vector<uint8_t>& level;
    };
    const Case cases[] = {
        { "objects", {}, objectLevel },
        { "arrays", { 18, 0, 1, 0, 1, 'k' }, arrayLevel },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body = c.head;
        // The levels are not closed by a final value. The depth limit therefore has to act long
        // before the end of the body is reached, or the error would be of another type.
        body.reserve(body.size() + kLevels * c.level.size());
        for (size_t i = 0; i < kLevels; ++i)
            body.insert(body.end(), c.level.begin(), c.level.end());
        // This text stays if Decode returns normally, so the check below fails with a readable
        // message.
        std::string error = "not refused";
        // The exception is caught inside the callback and only its text is carried out, so the
        // check itself runs after the callback has ended.
        RunOnSmallStack([&] {
            try
            {
                Decode(body);
            }
            catch (const ServerCodecError& e)
            {
                error = e.what();
            }
        });
        // Looking for the limit in the message tells this refusal apart from other
        // ServerCodecErrors, such as a wrong first kind.
        EXPECT_NE(error.find("deeper than " + std::to_string(kMaxTypedNestingDepth)), std::string::npos) << error;
    }
}

TEST(TypedBinaryCodec, ErrorMessagesNameTheNumbers)
{
    struct Case
    {
        std::vector<uint8_t> body;
        const char* named;
    };
    // The numbers to find are the body length 2, the first kind 17, the unknown kind 19, and the
    // count -2, which is FF FE read as a signed short.
    const Case cases[] = {
        { Hex({ 18, 0 }), "2" },
        { Hex({ 17, 0, 0 }), "17" },
        { Hex({ 18, 0, 1, 0, 1, 'k', 19 }), "19" },
        { Hex({ 18, 0xFF, 0xFE }), "-2" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        try
        {
            // The cases raise different error classes, ServerCodecError and, for kind 19,
            // ServerClientError, so the handler catches their common base. ADD_FAILURE does not
            // throw, so a missing error is recorded and the loop goes on.
            Decode(c.body);
            ADD_FAILURE() << "no error";
        }
        catch (const ServerError& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.named)) << e.what();
        }
    }
}

TEST(TypedBinaryCodec, EveryTruncationOfAValidBodyIsOutOfRange)
{
    TypedObjectRef object = EveryKindObject();
    // Replaces the 40000-byte text but keeps kind 20 in the body. With the long one, the loop
    // below would decode more than 40000 prefixes.
    object->PutLongText("longtext", "x");
    std::vector<uint8_t> body = object->ToBinary().Bytes();
    // Starts at 3 because a body of 2 bytes or less raises ServerCodecError instead. At length 3
    // the kind and the entry count are complete and the first key is missing. The full length is
    // left out, as that body is valid.
    for (size_t length = 3; length < body.size(); ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_THROW(Decode(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length))),
                     OutOfRangeError);
    }
}

TEST(TypedBinaryCodec, ReceivedFormsThatEncodingNeverMakes)
{
    // A long text comes back as a text; a short text may use the whole 16-bit length.
    TypedObjectRef longText = Decode(Hex({ 18, 0, 1, 0, 1, 'k', 20, 0, 0, 0, 2, 'h', 'i' }));
    EXPECT_EQ(static_cast<int32_t>(TypedValueKind::Text), longText->GetValue("k").Kind());
    EXPECT_EQ("hi", longText->GetText("k"));

    // 0x9C40 is 40000. Read as a signed short it would be negative, so this shows that a received
    // text length is taken as unsigned, although encoding stops at 32767.
    std::vector<uint8_t> big = Hex({ 18, 0, 1, 0, 1, 'k', 8, 0x9C, 0x40 });
    big.insert(big.end(), 40000, 'z');
    EXPECT_EQ(40000u, Decode(big)->GetText("k")->size());

    // Only the byte 1 is true.
    TypedObjectRef flags = Decode(Hex({ 18, 0, 2, 0, 1, 'a', 1, 2, 0, 1, 'b', 9, 0, 2, 1, 2 }));
    // Both entries hold a byte 2: as the value of "a" it reads as false, and in the array { 1, 2 }
    // it turns the second element false.
    EXPECT_FALSE(flags->GetBool("a"));
    EXPECT_EQ((std::vector<bool>{ true, false }), *std::get<BoolArrayRef>(flags->GetRaw("b")));

    // A repeated key keeps its first place and takes the later value.
    TypedObjectRef repeated = Decode(Hex({ 18, 0, 3, 0, 1, 'a', 2, 1, 0, 1, 'b', 2, 2, 0, 1, 'a', 2, 3 }));
    // The body sends a = 1, b = 2, a = 3. The result has two keys, with a still first and holding
    // 3.
    EXPECT_EQ((std::vector<std::string>{ "a", "b" }), repeated->GetKeys());
    EXPECT_EQ(3, repeated->GetByte("a"));
}

// Objects of 12 entries and more are decoded with their lookup index built once: repeated keys
// and lookups must still come out as when the entries are put one by one.
TEST(TypedBinaryCodec, LargeReceivedObjectsKeepOrderRepeatsAndLookups)
{
    // repeatedAt is the index of a key that is sent a second time at the end, or -1 for none. The
    // sizes 11 and 12 lie on either side of the point where the index is built, and the repeats
    // hit an early key as well as the last one.
    struct Case { int entries; int repeatedAt; };
    const Case cases[] = { { 11, -1 }, { 12, -1 }, { 40, -1 }, { 12, 11 }, { 40, 3 }, { 40, 39 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, repeat at " << c.repeatedAt);
        auto expected = TypedObject::NewInstance();
        WireBuffer body;
        body.WriteByte(18);
        // The count is the number of entries on the wire, not of distinct keys: 40 keys with one
        // repeat are announced as 41.
        body.WriteShort(static_cast<int16_t>(c.entries + (c.repeatedAt >= 0 ? 1 : 0)));
        for (int i = 0; i < c.entries; ++i)
        {
            const std::string key = "key" + std::to_string(i);
            body.WriteText(key);
            body.WriteByte(4);
            // Each key gets a different value, so a lookup that lands on the wrong entry is
            // noticed. The repeat below writes -1, which no i * 7 can equal.
            body.WriteInt(i * 7);
            expected->PutInt(key, i * 7);
        }
        if (c.repeatedAt >= 0)
        {
            const std::string key = "key" + std::to_string(c.repeatedAt);
            body.WriteText(key);
            body.WriteByte(4);
            body.WriteInt(-1);
            expected->PutInt(key, -1);
        }
        TypedObjectRef decoded = TypedBinaryCodec::Instance().DecodeObject(body);
        EXPECT_EQ(expected->GetKeys(), decoded->GetKeys());
        for (const std::string& key : expected->GetKeys())
            EXPECT_EQ(expected->GetInt(key), decoded->GetInt(key)) << key;
        // The first number that was not used, such as "key12" for 12 entries, must not be found.
        EXPECT_FALSE(decoded->ContainsKey("key" + std::to_string(c.entries)));
        // Still one entry a key after more puts.
        decoded->PutInt("key0", 5);
        decoded->PutInt("extra", 6);
        // "key0" replaces an existing entry and only "extra" adds one. For 40 keys with a repeat
        // that gives 41, whereas a duplicate left in the object would make 42.
        EXPECT_EQ(c.entries + 1, decoded->Size());
        EXPECT_EQ(5, decoded->GetInt("key0"));
    }
}

TEST(TypedBinaryCodec, ShortTextLimitAppliesToValuesKeysAndTextArrays)
{
    struct Case
    {
        const char* name;
        std::function<void(TypedObject&, const std::string&)> put;
    };
    // The limit holds wherever a text has a 16-bit length: as a value, as an entry's key and as an
    // element of a text array.
    const Case cases[] = {
        { "value", [](TypedObject& o, const std::string& t) { o.PutText("k", t); } },
        { "key", [](TypedObject& o, const std::string& t) { o.PutInt(t, 1); } },
        { "text array", [](TypedObject& o, const std::string& t) { o.PutTextArray("k", std::vector<std::string>{ t }); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedObject fits;
        c.put(fits, std::string(32767, 'a'));
        std::vector<uint8_t> body = fits.ToBinary().Bytes();
        const uint8_t limit[] = { 0x7F, 0xFF };
        // Looks for the length bytes 7F FF, which is 32767, somewhere in the body. The text
        // consists of the byte 61 throughout, so its content cannot produce a false match.
        EXPECT_NE(body.end(), std::search(body.begin(), body.end(), std::begin(limit), std::end(limit)));
        EXPECT_NO_THROW(RoundTrip(fits));

        TypedObject tooLong;
        // One byte over the limit. Encoding must fail rather than switch to the long form, and the
        // message has to name the limit.
        c.put(tooLong, std::string(32768, 'a'));
        try
        {
            tooLong.ToBinary();
            ADD_FAILURE() << "no error";
        }
        catch (const FormatError& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("32767")) << e.what();
        }
    }
    // The long form is taken only when asked for.
    TypedObject longText;
    longText.PutLongText("k", std::string(32768, 'a'));
    EXPECT_EQ(32768u, RoundTrip(longText)->GetText("k")->size());
}

TEST(TypedBinaryCodec, CountsAbove32767AreOverflow)
{
    // The keys are the numbers as text and so all differ; repeated keys would merge and keep the
    // count below the limit.
    TypedObject wide;
    for (int i = 0; i < 32768; ++i)
        wide.PutNull(std::to_string(i));
    EXPECT_THROW(wide.ToBinary(), OverflowError);

    TypedObject longArray;
    longArray.PutIntArray("k", std::vector<int32_t>(32768, 1));
    EXPECT_THROW(longArray.ToBinary(), OverflowError);

    TypedObject fits;
    // 32767 is the largest count a signed 16-bit field can hold, so this is the last size that
    // works.
    fits.PutIntArray("k", std::vector<int32_t>(32767, 1));
    EXPECT_EQ(32767u, RoundTrip(fits)->GetIntArray("k")->size());
}

TEST(TypedBinaryCodec, ValuesThatDoNotFitTheirKindAreRefused)
{
    enum Expect { Cast, Null, ArgNull, Codec };
    struct Case
    {
        const char* name;
        int32_t kind;
        AnyValue value;
        Expect error;
    };
    // A value must have exactly the type of its kind: a short is not widened to an int, nor a
    // float to a double. An empty value raises NullValueError for numbers, arrays, containers and
    // buffers but ArgumentNullError for the two text kinds. An unknown kind is reported even when
    // the value is empty, as with -1.
    const Case cases[] = {
        { "short as int", 4, int16_t{ 1 }, Cast },
        { "int as byte", 2, int32_t{ 1 }, Cast },
        { "float as double", 7, 1.0f, Cast },
        { "int as text", 8, int32_t{ 1 }, Cast },
        { "object as array", 17, TypedObject::NewInstance(), Cast },
        { "ints as shorts", 11, std::make_shared<std::vector<int32_t>>(), Cast },
        { "text as long text ok but int not", 20, int64_t{ 1 }, Cast },
        { "empty int", 4, std::monostate{}, Null },
        { "empty int array", 12, std::monostate{}, Null },
        { "empty object", 18, std::monostate{}, Null },
        { "empty buffer", 10, std::monostate{}, Null },
        { "empty text", 8, std::monostate{}, ArgNull },
        { "empty long text", 20, std::monostate{}, ArgNull },
        { "kind 21", 21, int32_t{ 1 }, Codec },
        { "kind -1", -1, std::monostate{}, Codec },
        { "kind 19 with a number", 19, int32_t{ 1 }, Codec },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The buffer starts with one byte of its own, so the check after a failure can tell a
        // return to the earlier length from a buffer that was simply emptied.
        WireBuffer target(Hex({ 0xAB }));
        auto encode = [&] { TypedBinaryCodec::Instance().EncodeValue(target, c.kind, c.value); };
        switch (c.error)
        {
        case Cast: EXPECT_THROW(encode(), InvalidCastError); break;
        case Null: EXPECT_THROW(encode(), NullValueError); break;
        case ArgNull: EXPECT_THROW(encode(), ArgumentNullError); break;
        case Codec: EXPECT_THROW(encode(), ServerCodecError); break;
        }
        // A failed encoding leaves no partial bytes behind.
        EXPECT_EQ(Hex({ 0xAB }), target.Bytes());
    }
    // An empty value of kind 0 is fine, and kind 0 writes no payload whatever it holds.
    WireBuffer target;
    TypedBinaryCodec::Instance().EncodeValue(target, 0, std::monostate{});
    TypedBinaryCodec::Instance().EncodeValue(target, 0, int32_t{ 5 });
    // Each of the two calls adds a single kind byte, and the 5 is not written.
    EXPECT_EQ(Hex({ 0, 0 }), target.Bytes());
}

TEST(TypedBinaryCodec, FailedNestedEncodingLeavesTheTargetUnchanged)
{
    auto inner = TypedObject::NewInstance();
    inner->PutInt("fine", 1);
    // PutValue accepts a text labelled as kind 4, so the mismatch comes to light only when
    // encoding. "fine" stands before it, so the failure strikes after a good entry has been
    // handled.
    inner->PutValue("bad", TypedValue(4, std::string("not an int")));
    WireBuffer target;
    target.WriteInt(7);
    EXPECT_THROW(TypedBinaryCodec::Instance().EncodeValue(target, 18, inner), InvalidCastError);
    // Only the four bytes of the 7 written beforehand remain; neither the kind byte 18 nor the
    // entry "fine" may be left behind.
    EXPECT_EQ(Hex({ 0, 0, 0, 7 }), target.Bytes());
}

TEST(TypedBinaryCodec, JsonContainersEncodeLikeTheirBases)
{
    auto json = JsonTypedObject::NewInstance();
    json->PutInt("a", 5);
    auto jsonArray = JsonTypedArray::NewInstance();
    jsonArray->AddInt(1);
    TypedObject holder;
    holder.PutObject("o", json);
    holder.PutArray("l", jsonArray);
    // The body has no separate kind for JSON containers: they go out as kinds 18 and 17 and are
    // read back through the ordinary getters.
    TypedObjectRef back = RoundTrip(holder);
    EXPECT_EQ(5, back->GetObject("o")->GetInt("a"));
    EXPECT_EQ(1, back->GetArray("l")->GetInt(0));
}

TEST(TypedBinaryCodec, NestingBeyondTheLimitIsRefusedNotFollowed)
{
    // Builds an object whose "k" holds arrays nested depth times, each with one element; the final
    // 0 is a null that fills the innermost one. Apart from its depth the body is valid, so only
    // the nesting limit can refuse it.
    auto nestedBody = [](int depth) {
        std::vector<uint8_t> body = Hex({ 18, 0, 1, 0, 1, 'k' });
        for (int i = 0; i < depth; ++i)
            body.insert(body.end(), { 17, 0, 1 });
        body.push_back(0);
        return body;
    };
    EXPECT_NO_THROW(Decode(nestedBody(100)));
    EXPECT_THROW(Decode(nestedBody(100000)), ServerCodecError);

    // A container that holds itself cannot be encoded or dumped, but fails cleanly.
    auto cyclic = TypedObject::NewInstance();
    // The object now holds a reference to itself, so following it would have no end; the depth
    // limit is what stops the encoder.
    cyclic->PutObject("self", cyclic);
    EXPECT_THROW(cyclic->ToBinary(), ServerCodecError);
    EXPECT_THROW(cyclic->GetDump(false), ServerClientError);
    cyclic->PutNull("self"); // break the cycle so the object is freed
}

TEST(TypedBinaryCodec, ClassInstancesTravelAsObjects)
{
    // Needed for the decoding half: without it the class name in the body would be unknown and the
    // decode would fail.
    ClassRegistration registration;
    auto seat = std::make_shared<SeatInfo>();
    seat->name = "dealer";
    seat->seat = 4;
    seat->stack = 1250.5;
    // A second instance inside the first checks that the conversion repeats for nested fields. Its
    // own next stays null.
    seat->next = std::make_shared<SeatInfo>();
    seat->next->name = "next";
    TypedObject object;
    object.PutClassInstance("seat", seat);
    WireBuffer body = object.ToBinary();

    // On the wire: an ordinary object with the class name and the field list.
    WireBuffer copy(body.Bytes());
    // The reads below step over the outer kind, the entry count and the key to reach the value's
    // kind byte. They run on a copy, so the position of body is untouched for the decode that
    // follows.
    copy.SetPosition(0);
    copy.ReadByte();
    copy.ReadShort();
    copy.ReadText();
    EXPECT_EQ(18, copy.ReadByte());

    TypedObjectRef decoded = TypedObject::FromBinary(body);
    TypedValue value = decoded->GetValue("seat");
    // The body carried kind 18, yet the value comes back as a class instance: the decoder
    // recognises the form by its keys and builds the object from the registered class.
    ASSERT_EQ(static_cast<int32_t>(TypedValueKind::ClassInstance), value.Kind());
    auto back = std::dynamic_pointer_cast<SeatInfo>(std::get<ClassInstanceRef>(value.Value()));
    ASSERT_TRUE(back);
    EXPECT_EQ("dealer", back->name);
    EXPECT_EQ(4, back->seat);
    EXPECT_EQ(1250.5, back->stack);
    ASSERT_TRUE(back->next);
    EXPECT_EQ("next", back->next->name);
    EXPECT_FALSE(back->next->next);
}

TEST(TypedBinaryCodec, ClassInstanceFormEdgeCases)
{
    ClassRegistration registration;
    const TypedBinaryCodec& codec = TypedBinaryCodec::Instance();
    // Builds the class-instance form by hand: the class name under "$C" and, under "$F", an array
    // with one object holding the field name in "N" and the number 9 in "V". This allows class and
    // field names that encoding a real instance would not give.
    auto form = [](const std::string& className, const std::string& fieldName) {
        auto field = TypedObject::NewInstance();
        field->PutText(TypedBinaryCodec::FieldNameKey, fieldName);
        field->PutInt(TypedBinaryCodec::FieldValueKey, 9);
        auto fields = TypedArray::NewInstance();
        fields->AddObject(field);
        auto object = TypedObject::NewInstance();
        object->PutText(TypedBinaryCodec::ClassNameKey, className);
        object->PutArray(TypedBinaryCodec::FieldListKey, fields);
        return object;
    };
    // A field the class lacks is skipped.
    TypedObject holder;
    // SetServerField returns false for this name. The instance is still created, with its fields
    // at their defaults.
    holder.PutObject("v", form("Orvex.Tests.SeatInfo", "unknownField"));
    TypedObjectRef decoded = RoundTrip(holder);
    EXPECT_EQ(static_cast<int32_t>(TypedValueKind::ClassInstance), decoded->GetValue("v").Kind());
    // An unknown class fails the whole body.
    TypedObject unknown;
    unknown.PutObject("v", form("No.Such.Class", "seat"));
    EXPECT_THROW(RoundTrip(unknown), ServerCodecError);
    // Only the class-name key: a plain object.
    auto nameOnly = TypedObject::NewInstance();
    // Without the field list the object does not count as a class instance, even though the class
    // it names is registered.
    nameOnly->PutText(TypedBinaryCodec::ClassNameKey, "Orvex.Tests.SeatInfo");
    TypedObject plain;
    plain.PutObject("v", nameOnly);
    EXPECT_EQ(static_cast<int32_t>(TypedValueKind::Object), RoundTrip(plain)->GetValue("v").Kind());
    // Field values the form cannot carry.
    EXPECT_FALSE(codec.WrapPlainValue(std::make_shared<std::vector<int32_t>>()).has_value());
    EXPECT_EQ(5, codec.WrapPlainValue(int64_t{ 1 })->Kind());
    // The direct call is stricter than decoding: an object without a field list is an error here,
    // while a decoded body keeps it as a plain object.
    EXPECT_THROW(codec.ObjectToClassInstance(*nameOnly), ServerCodecError);
}

TEST(TypedBinaryCodec, ClassInstanceWithAListFieldRoundTrips)
{
    ClassRegistration registration;
    auto hand = std::make_shared<HandInfo>();
    hand->player = "ana";
    hand->chips = 1500;
    // The elements are given as int32_t because the checks at the end read them back with
    // std::get<int32_t>.
    hand->cards = std::make_shared<PlainList>(PlainList{ int32_t{ 12 }, int32_t{ 51 } });
    TypedObject object;
    object.PutClassInstance("hand", hand);

    // The form: class name, then one field object per field in the class's order.
    TypedObjectRef form = TypedBinaryCodec::Instance().ClassInstanceToObject(hand);
    EXPECT_EQ("Orvex.Tests.HandInfo", form->GetText(TypedBinaryCodec::ClassNameKey));
    TypedArrayRef fields = form->GetArray(TypedBinaryCodec::FieldListKey);
    ASSERT_EQ(3, fields->Size());
    const char* names[] = { "player", "chips", "cards" };
    // In the order of the fields: 8 for the text, 4 for the 32-bit integer and 17 for the list,
    // which becomes a typed array.
    const int32_t kinds[] = { 8, 4, 17 };
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(names[i], fields->GetObject(i)->GetText(TypedBinaryCodec::FieldNameKey));
        EXPECT_EQ(kinds[i], fields->GetObject(i)->GetValue(TypedBinaryCodec::FieldValueKey).Kind());
    }

    TypedObjectRef decoded = RoundTrip(object);
    TypedValue value = decoded->GetValue("hand");
    ASSERT_EQ(static_cast<int32_t>(TypedValueKind::ClassInstance), value.Kind());
    auto back = std::dynamic_pointer_cast<HandInfo>(std::get<ClassInstanceRef>(value.Value()));
    ASSERT_TRUE(back);
    EXPECT_EQ("ana", back->player);
    EXPECT_EQ(1500, back->chips);
    ASSERT_TRUE(back->cards);
    ASSERT_EQ(2u, back->cards->items.size());
    EXPECT_EQ(12, std::get<int32_t>(back->cards->items[0]));
    EXPECT_EQ(51, std::get<int32_t>(back->cards->items[1]));

    // A plain typed array in the field cannot be sent.
    struct IntArrayField : HandInfo
    {
        // Only cards is changed to a type that WrapPlainValue answers with nothing; the other
        // fields keep their usual values.
        AnyValue GetServerField(const std::string& field) const override
        {
            if (field == "cards")
                return std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{ 1 });
            return HandInfo::GetServerField(field);
        }
    };
    // For a lone value WrapPlainValue just returns nothing, but within an instance the same value
    // raises an error, so the field is not dropped unnoticed.
    EXPECT_THROW(TypedBinaryCodec::Instance().ClassInstanceToObject(std::make_shared<IntArrayField>()), ServerCodecError);
}

TEST(TypedBinaryCodec, PlainValuesWrapAndUnwrap)
{
    const TypedBinaryCodec& codec = TypedBinaryCodec::Instance();
    // A table becomes an object, a list an array, element by element.
    auto table = std::make_shared<PlainTable>();
    // The number is an int16_t and must become kind 3, and come back as an int16_t further down:
    // neither direction widens it.
    table->Set("n", int16_t{ 7 });
    table->Set("l", std::make_shared<PlainList>(PlainList{ std::string("x"), true }));
    std::optional<TypedValue> wrapped = codec.WrapPlainValue(table);
    ASSERT_TRUE(wrapped);
    ASSERT_EQ(18, wrapped->Kind());
    auto object = std::get<TypedObjectRef>(wrapped->Value());
    EXPECT_EQ(3, object->GetValue("n").Kind());
    EXPECT_EQ(17, object->GetValue("l").Kind());
    EXPECT_EQ("x", object->GetArray("l")->GetText(0));

    // Unwrapping gives plain containers back.
    AnyValue plain = codec.UnwrapValue(*wrapped);
    auto back = std::get<PlainTableRef>(plain);
    EXPECT_EQ(7, std::get<int16_t>(*back->Find("n")));
    EXPECT_TRUE(std::get<bool>(std::get<PlainListRef>(*back->Find("l"))->items[1]));

    // An element or entry that cannot be wrapped names itself.
    struct Case
    {
        const char* name;
        AnyValue value;
    };
    auto badTable = std::make_shared<PlainTable>();
    badTable->Set("ints", std::make_shared<std::vector<int32_t>>());
    // A typed array on its own gives an empty optional, but inside a list or table it raises
    // ServerCodecError, as leaving it out would change the container.
    const Case failing[] = {
        { "list with a typed array", std::make_shared<PlainList>(PlainList{ std::make_shared<std::vector<bool>>() }) },
        { "table with a typed array", badTable },
    };
    for (const Case& c : failing)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(codec.WrapPlainValue(c.value), ServerCodecError);
    }
    // Plain typed arrays and typed containers are not field values.
    EXPECT_FALSE(codec.WrapPlainValue(TypedArray::NewInstance()).has_value());
    EXPECT_FALSE(codec.WrapPlainValue(std::make_shared<WireBuffer>()).has_value());
    // Kinds 9..16 unwrap to nothing.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        codec.UnwrapValue(TypedValue(TypedValueKind::IntArray, std::make_shared<std::vector<int32_t>>()))));
}

TEST(TypedBinaryCodec, CorpusFilesAreTheGeneratedBodies)
{
    // The fuzz target's seed corpus: a few valid bodies. Set ORVEX_WRITE_CODEC_CORPUS to
    // rewrite them after a format change.
    std::string dir = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/Testing/CodecCorpus/";
    TypedObject small;
    small.PutInt("a", 5);
    TypedObjectRef every = EveryKindObject();
    // Keeps the long form, kind 20, in the corpus without storing 40000 bytes.
    every->PutLongText("longtext", "long");
    TypedObject request;
    request.PutByte("c", 1);
    request.PutShort("a", 13);
    auto params = TypedObject::NewInstance();
    params->PutText("cmd", "table.state");
    params->PutIntArray("seats", std::vector<int32_t>{ 1, 2, 3 });
    request.PutObject("p", params);
    // These are plain pointers, valid because the three objects live until the end of the test.
    const std::pair<const char*, const TypedObject*> bodies[] = {
        { "small.bin", &small }, { "every-kind.bin", every.get() }, { "request.bin", &request } };
    for (const auto& [name, object] : bodies)
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = object->ToBinary().Bytes();
        if (std::getenv("ORVEX_WRITE_CODEC_CORPUS"))
        {
            // The stream is closed at the end of this block, so the bytes are in the file before
            // it is read back below. Opening it does not create the directory, which has to exist
            // already.
            std::ofstream out(dir + name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // A missing file reads as empty and so fails the comparison instead of passing unnoticed.
        std::ifstream in(dir + name, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, stored);
    }
}
