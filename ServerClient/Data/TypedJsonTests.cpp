/*
 * Checks the JSON side of the typed containers, from text to object and from object back to text.
 * Texts go in through TypedObject::FromJson, and the tests look at the kind each value gets, at
 * the getters of the result and at the error raised for refused input. For output, objects filled
 * with the Put methods are compared with exact JSON strings, so key order and number formatting
 * count as well. The last test looks at the plain table that ToJson writes from. Cases run from
 * tables under SCOPED_TRACE, which puts the failing case into the report.
 */
#include "ServerClient/Data/TypedBinaryCodec.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include "Runtime/Testing/HostileInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

TEST(TypedJson, NumbersAndObjectsGetTheirKinds)
{
    struct Case
    {
        const char* json;
        TypedValueKind kind;
    };
    // An integer literal takes the smallest kind that holds it: -2147483648 still fits Int,
    // 3000000000 is past 2147483647 and becomes Long, and 18446744073709551615 is past the 64-bit
    // signed range and becomes Double. A fraction or an exponent gives Double even for whole
    // values such as 1.0 and 1e2. An empty object reads as Null, whereas an empty array stays an
    // Array.
    const Case cases[] = {
        { R"({"v":5})", TypedValueKind::Int },
        { R"({"v":-2147483648})", TypedValueKind::Int },
        { R"({"v":3000000000})", TypedValueKind::Long },
        { R"({"v":1099511627776})", TypedValueKind::Long },
        { R"({"v":-9223372036854775808})", TypedValueKind::Long },
        { R"({"v":18446744073709551615})", TypedValueKind::Double },
        { R"({"v":1.0})", TypedValueKind::Double },
        { R"({"v":1e2})", TypedValueKind::Double },
        { R"({"v":"t"})", TypedValueKind::Text },
        { R"({"v":true})", TypedValueKind::Bool },
        { R"({"v":null})", TypedValueKind::Null },
        { R"({"v":{}})", TypedValueKind::Null },
        { R"({"v":{"w":1}})", TypedValueKind::Object },
        { R"({"v":[]})", TypedValueKind::Array },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        auto object = TypedObject::FromJson(c.json);
        EXPECT_EQ(static_cast<int32_t>(c.kind), object->GetValue("v").Kind());
    }
    auto nested = TypedObject::FromJson(R"({"o":{"a":[1,{"b":2}]}})");
    // Nested containers must be the JSON variants too, or the lenient getters would stop working
    // one level down.
    ASSERT_TRUE(std::dynamic_pointer_cast<JsonTypedObject>(nested->GetObject("o")));
    TypedArrayRef list = nested->GetObject("o")->GetArray("a");
    ASSERT_TRUE(std::dynamic_pointer_cast<JsonTypedArray>(list));
    EXPECT_EQ(2, list->GetObject(1)->GetInt("b"));
}

TEST(TypedJson, LenientGettersReadJsonNumbers)
{
    // The value 0.5 has an exact binary form, so the float comparison below needs no tolerance.
    // 5000000000 does not fit 32 bits, so GetLong is tried on a stored Long as well as on the Int
    // behind "small".
    auto object = TypedObject::FromJson(R"({"small":7,"ratio":0.5,"big":5000000000})");
    EXPECT_EQ(7, object->GetByte("small"));
    EXPECT_EQ(7, object->GetShort("small"));
    EXPECT_EQ(7, object->GetLong("small"));
    EXPECT_EQ(0.5f, object->GetFloat("ratio"));
    EXPECT_EQ(5000000000LL, object->GetLong("big"));
    // The same value in a plain object is strict.
    TypedObject strict;
    strict.PutInt("small", 7);
    EXPECT_THROW(strict.GetByte("small"), InvalidCastError);
}

TEST(TypedJson, BadTextIsRefused)
{
    // Texts of fewer than two characters cannot hold even "{}" and get InvalidOperationError;
    // longer bad texts get ParseError.
    EXPECT_THROW(TypedObject::FromJson("{"), InvalidOperationError);
    EXPECT_THROW(TypedObject::FromJson(""), InvalidOperationError);
    // "[1,2]" and "\"text\"" are valid JSON but not objects, and the \xFF byte is not valid UTF-8.
    // The others break the grammar or carry text after the closing brace.
    const char* malformed[] = { "{\"a\":}", "[1,2]", "\"text\"", "{\"a\":1} trailing", "{\"a\":\"\xFF\"}", "{'a':1}" };
    for (const char* text : malformed)
    {
        SCOPED_TRACE(text);
        EXPECT_THROW(TypedObject::FromJson(text), ParseError);
    }
    // Hostile nesting is refused before the parse.
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The brackets are balanced, so the depth is the only ground for refusing this text.
    EXPECT_THROW(TypedObject::FromJson(deep), ParseError);
}

TEST(TypedJson, HostileShapesAreRefusedWithTheirOffset)
{
    for (const HostileJsonShape& shape : HostileJsonShapes())
    {
        SCOPED_TRACE(shape.name);
        // This start value survives when nothing is thrown, and then both searches below fail and
        // print it.
        std::string error = "not refused";
        // The small stack makes deep recursion in the decoder show up here. The exception is
        // caught inside the callable, and only its message is carried out.
        RunOnSmallStack([&] {
            try
            {
                TypedObject::FromJson(shape.text);
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
        });
        // Texts too short to hold an object are refused before the parse, with their own error.
        if (shape.text.size() <= 1)
            continue;
        EXPECT_NE(error.find("Typed JSON: "), std::string::npos) << error;
        EXPECT_NE(error.find(" at offset " + std::to_string(shape.offset)), std::string::npos) << error;
    }
}

TEST(TypedJson, ObjectsWriteKeysInOrder)
{
    TypedObject object;
    object.PutInt("z", 5);
    auto list = TypedArray::NewInstance();
    list->AddInt(1);
    list->AddText("x");
    list->AddNull();
    object.PutArray("a", list);
    // "z" comes before "a" because keys are written in insertion order, not sorted.
    EXPECT_EQ(R"({"z":5,"a":[1,"x",null]})", object.ToJson());
}

TEST(TypedJson, EveryKindHasAJsonForm)
{
    struct Case
    {
        const char* name;
        std::function<void(TypedObject&)> put;
        // A null json marks a case whose ToJson must throw.
        const char* json;
    };
    // The float 0.1f must print as 0.1, not as the longer digits of its double value, and the
    // whole double 2.0 keeps its ".0", without which it would read back as Int. NaN has no JSON
    // form and becomes null.
    const Case cases[] = {
        { "bool", [](TypedObject& o) { o.PutBool("k", false); }, R"({"k":false})" },
        { "byte", [](TypedObject& o) { o.PutByte("k", 255); }, R"({"k":255})" },
        { "short", [](TypedObject& o) { o.PutShort("k", -3); }, R"({"k":-3})" },
        { "long", [](TypedObject& o) { o.PutLong("k", -5000000000LL); }, R"({"k":-5000000000})" },
        { "float", [](TypedObject& o) { o.PutFloat("k", 0.1f); }, R"({"k":0.1})" },
        { "double whole", [](TypedObject& o) { o.PutDouble("k", 2.0); }, R"({"k":2.0})" },
        { "double nan", [](TypedObject& o) { o.PutDouble("k", NAN); }, R"({"k":null})" },
        { "text", [](TypedObject& o) { o.PutText("k", "q\"\n"); }, R"({"k":"q\"\n"})" },
        { "null text", [](TypedObject& o) { o.PutText("k", std::nullopt); }, R"({"k":null})" },
        { "long text", [](TypedObject& o) { o.PutLongText("k", "l"); }, R"({"k":"l"})" },
        { "bools", [](TypedObject& o) { o.PutBoolArray("k", std::vector<bool>{ true }); }, R"({"k":[true]})" },
        { "bytes", [](TypedObject& o) { o.PutByteArray("k", std::make_shared<WireBuffer>(std::vector<uint8_t>{ 1, 2 })); },
          R"({"k":[1,2]})" },
        { "ints", [](TypedObject& o) { o.PutIntArray("k", std::vector<int32_t>{ 1, -1 }); }, R"({"k":[1,-1]})" },
        { "doubles", [](TypedObject& o) { o.PutDoubleArray("k", std::vector<double>{ 0.5 }); }, R"({"k":[0.5]})" },
        { "texts", [](TypedObject& o) { o.PutTextArray("k", std::vector<std::string>{ "a", "b" }); }, R"({"k":["a","b"]})" },
        { "object", [](TypedObject& o) { o.PutObject("k", TypedObject::NewInstance()); }, R"({"k":{}})" },
        { "wrong container", [](TypedObject& o) { o.PutValue("k", TypedValue(18, int32_t{ 1 })); }, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedObject object;
        // Each case gets a fresh object, so the expected text holds the key "k" alone.
        c.put(object);
        if (c.json == nullptr)
        {
            EXPECT_THROW(object.ToJson(), InvalidCastError);
            continue;
        }
        std::string json = object.ToJson();
        EXPECT_EQ(c.json, json);
        // Only acceptance is checked, since the kinds do not survive the trip: a Byte 255 comes
        // back as Int, and an empty object as Null.
        EXPECT_NO_THROW(TypedObject::FromJson(json));
    }
}

TEST(TypedJson, PlainTableMirrorsTheObject)
{
    auto inner = TypedObject::NewInstance();
    inner->PutText("name", "inner");
    auto list = TypedArray::NewInstance();
    list->AddInt(1);
    list->AddObject(inner);
    auto nestedList = TypedArray::NewInstance();
    nestedList->AddBool(true);
    list->AddArray(nestedList);
    TypedObject object;
    object.PutInt("count", 3);
    // The same inner object sits in the object and in the list. Sharing without a cycle is
    // allowed, and the expected text further down writes it out in full both times.
    object.PutObject("inner", inner);
    object.PutArray("list", list);
    object.PutIntArray("ints", std::vector<int32_t>{ 4, 5 });
    object.PutNull("none");

    PlainTableRef table = object.ToPlainTable();
    // A hard assertion, because the next line indexes entries[0].
    ASSERT_EQ(5u, table->Size());
    EXPECT_EQ("count", table->entries[0].first);
    EXPECT_EQ(3, std::get<int32_t>(*table->Find("count")));
    auto innerTable = std::get<PlainTableRef>(*table->Find("inner"));
    EXPECT_EQ("inner", std::get<std::string>(*innerTable->Find("name")));
    auto plainList = std::get<PlainListRef>(*table->Find("list"));
    ASSERT_EQ(3u, plainList->items.size());
    EXPECT_EQ(1, std::get<int32_t>(plainList->items[0]));
    EXPECT_TRUE(std::holds_alternative<PlainTableRef>(plainList->items[1]));
    EXPECT_TRUE(std::get<bool>(std::get<PlainListRef>(plainList->items[2])->items[0]));
    // Plain typed arrays are taken as they are, not copied into lists.
    EXPECT_EQ(object.GetIntArray("ints"), std::get<IntArrayRef>(*table->Find("ints")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*table->Find("none")));

    // The JSON text is the table's.
    EXPECT_EQ(object.ToJson(), TypedBinaryCodec::Instance().ObjectToJson(*table));
    EXPECT_EQ(R"({"count":3,"inner":{"name":"inner"},"list":[1,{"name":"inner"},[true]],"ints":[4,5],"none":null})",
              object.ToJson());

    // A container kind holding something else is an invalid cast, at any depth.
    auto bad = TypedArray::NewInstance();
    bad->AddValue(TypedValue(17, std::string("not an array")));
    TypedObject holder;
    holder.PutArray("bad", bad);
    EXPECT_THROW(holder.ToPlainTable(), InvalidCastError);

    // A container that holds itself fails cleanly instead of recursing without end.
    auto loop = TypedObject::NewInstance();
    loop->PutObject("self", loop);
    EXPECT_THROW(loop->ToPlainTable(), ServerCodecError);
    // Breaks the reference cycle, since an object that owns itself through a shared pointer would
    // never be freed.
    loop->PutNull("self");
}
