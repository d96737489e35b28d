#include "ServerClient/Data/TypedObject.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/WireBuffer.h"

#include <gtest/gtest.h>

#include <functional>

TEST(TypedObject, KeysKeepFirstInsertionOrder)
{
    TypedObject object;
    object.PutInt("a", 1);
    object.PutInt("b", 2);
    object.PutText("a", "second");
    EXPECT_EQ((std::vector<std::string>{ "a", "b" }), object.GetKeys());
    EXPECT_EQ("second", object.GetText("a"));
    EXPECT_EQ(static_cast<int32_t>(TypedValueKind::Text), object.GetValue("a").Kind());
    EXPECT_EQ(2, object.Size());
}

TEST(TypedObject, MissingKeysGiveDefaultsExceptGetValue)
{
    TypedObject object;
    EXPECT_EQ(std::nullopt, object.GetText("x"));
    EXPECT_EQ(0, object.GetInt("x"));
    EXPECT_FALSE(object.GetBool("x"));
    EXPECT_EQ(0.0, object.GetDouble("x"));
    EXPECT_EQ(nullptr, object.GetArray("x"));
    EXPECT_EQ(nullptr, object.GetObject("x"));
    EXPECT_EQ(nullptr, object.GetIntArray("x"));
    EXPECT_TRUE(IsEmptyValue(object.GetRaw("x")));
    EXPECT_TRUE(object.IsNull("x"));
    EXPECT_FALSE(object.ContainsKey("x"));
    EXPECT_THROW(object.GetValue("x"), KeyNotFoundError);
}

// Each stored value type reads only through its own getter.
TEST(TypedObject, NumericGettersDemandTheExactStoredType)
{
    using Getter = std::function<void(const TypedObject&)>;
    const std::pair<const char*, Getter> getters[] = {
        { "bool", [](const TypedObject& o) { o.GetBool("k"); } },
        { "byte", [](const TypedObject& o) { o.GetByte("k"); } },
        { "short", [](const TypedObject& o) { o.GetShort("k"); } },
        { "int", [](const TypedObject& o) { o.GetInt("k"); } },
        { "long", [](const TypedObject& o) { o.GetLong("k"); } },
        { "float", [](const TypedObject& o) { o.GetFloat("k"); } },
        { "double", [](const TypedObject& o) { o.GetDouble("k"); } },
    };
    const std::function<void(TypedObject&)> puts[] = {
        [](TypedObject& o) { o.PutBool("k", true); },  [](TypedObject& o) { o.PutByte("k", 1); },
        [](TypedObject& o) { o.PutShort("k", 1); },    [](TypedObject& o) { o.PutInt("k", 1); },
        [](TypedObject& o) { o.PutLong("k", 1); },     [](TypedObject& o) { o.PutFloat("k", 1); },
        [](TypedObject& o) { o.PutDouble("k", 1); },
    };
    for (size_t stored = 0; stored < std::size(puts); ++stored)
    {
        TypedObject object;
        puts[stored](object);
        for (size_t read = 0; read < std::size(getters); ++read)
        {
            SCOPED_TRACE(std::string(getters[stored].first) + " read as " + getters[read].first);
            if (stored == read)
                EXPECT_NO_THROW(getters[read].second(object));
            else
                EXPECT_THROW(getters[read].second(object), InvalidCastError);
        }
    }
}

TEST(TypedObject, EmptyValuesReadAsNullForReferencesAndFailForNumbers)
{
    TypedObject object;
    object.PutText("t", std::nullopt);
    object.PutObject("o", nullptr);
    object.PutNull("n");
    EXPECT_TRUE(object.IsNull("t"));
    EXPECT_TRUE(object.IsNull("o"));
    EXPECT_EQ(std::nullopt, object.GetText("t"));
    EXPECT_EQ(nullptr, object.GetObject("o"));
    EXPECT_THROW(object.GetInt("n"), NullValueError);
    EXPECT_THROW(object.GetBool("t"), NullValueError);
    // References of another type are a cast error, not null.
    object.PutInt("i", 1);
    EXPECT_THROW(object.GetText("i"), InvalidCastError);
    EXPECT_THROW(object.GetArray("i"), InvalidCastError);
    object.PutTextArray("texts", std::vector<std::string>{ "a" });
    EXPECT_THROW(object.GetIntArray("texts"), InvalidCastError);
    EXPECT_EQ("a", object.GetTextArray("texts")->at(0));
}

TEST(TypedObject, ContainersAreSharedNotCopied)
{
    auto inner = TypedObject::NewInstance();
    auto list = TypedArray::NewInstance();
    auto ints = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{ 1 });
    TypedObject outer;
    outer.PutObject("inner", inner);
    outer.PutArray("list", list);
    outer.PutIntArray("ints", ints);
    inner->PutInt("late", 3);
    list->AddInt(4);
    ints->push_back(2);
    EXPECT_EQ(3, outer.GetObject("inner")->GetInt("late"));
    EXPECT_EQ(4, outer.GetArray("list")->GetInt(0));
    EXPECT_EQ(2u, outer.GetIntArray("ints")->size());
    EXPECT_EQ(inner, outer.GetObject("inner"));
}

TEST(TypedObject, DumpsShowKindsKeysAndValues)
{
    TypedObject empty;
    EXPECT_EQ("{}", empty.GetDump(false));

    TypedObject one;
    one.PutText("name", "Ann");
    EXPECT_EQ("{(text) name: Ann}", one.GetDump(false));

    TypedObject many;
    many.PutInt("a", 5);
    many.PutBool("b", false);
    many.PutIntArray("c", std::vector<int32_t>{ 1, 2 });
    auto list = TypedArray::NewInstance();
    list->AddNull();
    list->AddDouble(0.5);
    many.PutArray("d", list);
    many.PutNull("e");
    EXPECT_EQ("{(int) a: 5;(bool) b: false;(intarray) c: [1, 2];(array) d: {(null) null;(double) 0.5};(null) e: }",
              many.GetDump(false));
    EXPECT_EQ("\n\t(int) a: 5\n\t(bool) b: false\n\t(intarray) c: [1, 2]\n\t(array) d: \n\t\t(null) null\n\t\t(double) 0.5\n\t"
              "\n\t(null) e: \n",
              many.GetDump());

    TypedArray withNullText;
    withNullText.AddText(std::nullopt);
    EXPECT_THROW(withNullText.GetDump(false), NullValueError);
}

TEST(TypedObject, HexDumpIsOfTheEncoding)
{
    TypedObject object;
    object.PutInt("a", 5);
    EXPECT_EQ("Binary size: 11\n12 00 01 00 01 61 04 00 00 00 05 " + std::string(15, ' ') + "\t.....a.....     \n",
              object.GetHexDump());
}

TEST(TypedArray, IndexRules)
{
    TypedArray array;
    array.AddInt(7);
    EXPECT_EQ(0, array.GetInt(1));
    EXPECT_EQ(std::nullopt, array.GetText(1));
    EXPECT_THROW(array.GetInt(-1), OutOfRangeError);
    EXPECT_THROW(array.GetValueAt(1), OutOfRangeError);
    EXPECT_THROW(array.GetElementAt(-1), OutOfRangeError);
    EXPECT_THROW(array.IsNull(-1), OutOfRangeError);
    EXPECT_TRUE(array.IsNull(1));
    EXPECT_FALSE(array.IsNull(0));
    EXPECT_EQ(7, std::get<int32_t>(array.GetElementAt(0)));
}

TEST(TypedArray, NullTextIsNullInObjectsButNotInArrays)
{
    // The array asks the kind, the object the value.
    TypedArray array;
    array.AddText(std::nullopt);
    EXPECT_FALSE(array.IsNull(0));
    EXPECT_EQ(std::nullopt, array.GetText(0));
    TypedObject object;
    object.PutText("t", std::nullopt);
    EXPECT_TRUE(object.IsNull("t"));
}

TEST(TypedArray, EnumeratorWalksTheLiveArray)
{
    TypedArray array;
    TypedArrayEnumerator e = array.GetEnumerator();
    EXPECT_THROW(e.Current(), InvalidOperationError);
    EXPECT_FALSE(e.MoveNext());
    array.AddInt(1);
    array.AddText("x");
    e.Reset();
    EXPECT_TRUE(e.MoveNext());
    EXPECT_EQ(1, std::get<int32_t>(e.Current()));
    EXPECT_TRUE(e.MoveNext());
    EXPECT_EQ("x", std::get<std::string>(e.Current()));
    EXPECT_FALSE(e.MoveNext());
    EXPECT_THROW(e.Current(), InvalidOperationError);
    EXPECT_FALSE(e.MoveNext());
    // The enumerator reads the live array: an element appended once it stood at the end is
    // where it stands, and the next step moves past it.
    array.AddBool(true);
    EXPECT_TRUE(std::get<bool>(e.Current()));
    EXPECT_FALSE(e.MoveNext());
}

TEST(TypedArray, CopyToCopiesTheWrappers)
{
    TypedArray array;
    array.AddInt(1);
    array.AddText("b");
    std::vector<TypedValue> target(3);
    array.CopyTo(target, 1);
    EXPECT_EQ(0, target[0].Kind());
    EXPECT_EQ(4, target[1].Kind());
    EXPECT_EQ("b", std::get<std::string>(target[2].Value()));
    EXPECT_THROW(array.CopyTo(target, 2), ArgumentError);
    EXPECT_EQ(2, array.Count());
    EXPECT_FALSE(array.IsSynchronized());
    EXPECT_EQ(&array, array.SyncRoot());
}

TEST(JsonTypedContainers, NarrowGettersAreLenient)
{
    struct Case
    {
        int32_t stored;
        int expectByte; // -1: overflow
        int expectShort;
    };
    const Case cases[] = {
        { -1, 255, -1 },        { 255, 255, 255 },       { 256, -1, 256 },   { -256, 0, -256 },
        { -257, -1, -257 },     { 32767, -1, 32767 },    { 40000, -1, -100000 }, { -32768, -1, -32768 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        JsonTypedArray array;
        array.AddInt(c.stored);
        JsonTypedObject object;
        object.PutInt("k", c.stored);
        if (c.expectByte < 0)
        {
            EXPECT_THROW(array.GetByte(0), OverflowError);
            EXPECT_THROW(object.GetByte("k"), OverflowError);
        }
        else
        {
            EXPECT_EQ(c.expectByte, array.GetByte(0));
            EXPECT_EQ(c.expectByte, object.GetByte("k"));
        }
        if (c.expectShort == -100000)
        {
            EXPECT_THROW(array.GetShort(0), OverflowError);
            EXPECT_THROW(object.GetShort("k"), OverflowError);
        }
        else
        {
            EXPECT_EQ(c.expectShort, array.GetShort(0));
            EXPECT_EQ(c.expectShort, object.GetShort("k"));
        }
    }
    // The base containers stay strict.
    TypedArray strict;
    strict.AddInt(1);
    EXPECT_THROW(strict.GetByte(0), InvalidCastError);
}

TEST(JsonTypedContainers, LongFloatAndArrayGetters)
{
    JsonTypedObject object;
    object.PutInt("i", 7);
    object.PutLong("l", 1LL << 40);
    object.PutDouble("d", 0.25);
    object.PutText("t", "x");
    object.PutNull("n");
    EXPECT_EQ(7, object.GetLong("i"));
    EXPECT_EQ(1LL << 40, object.GetLong("l"));
    EXPECT_THROW(object.GetLong("missing"), KeyNotFoundError);
    EXPECT_THROW(object.GetLong("t"), InvalidCastError);
    EXPECT_THROW(object.GetLong("n"), NullValueError);
    EXPECT_EQ(0.25f, object.GetFloat("d"));
    EXPECT_EQ(0, object.GetByte("missing"));

    auto ints = JsonTypedArray::NewInstance();
    ints->AddInt(3);
    ints->AddInt(4);
    auto texts = JsonTypedArray::NewInstance();
    texts->AddText("p");
    object.PutArray("ints", ints);
    object.PutArray("texts", texts);
    EXPECT_EQ((std::vector<int32_t>{ 3, 4 }), *object.GetIntArray("ints"));
    EXPECT_EQ((std::vector<std::string>{ "p" }), *object.GetTextArray("texts"));
    EXPECT_EQ(nullptr, object.GetIntArray("missing"));
    EXPECT_THROW(object.GetIntArray("texts"), InvalidCastError);

    JsonTypedArray array;
    array.AddInt(9);
    EXPECT_EQ(9, array.GetLong(0));
    EXPECT_THROW(array.GetLong(1), OutOfRangeError);
}

TEST(TypedObject, LargeObjectsKeepOrderAndFindEveryKey)
{
    // Past a dozen entries lookups go through the hash index; order and replacement must hold.
    TypedObject object;
    for (int i = 0; i < 1000; ++i)
        object.PutInt("key" + std::to_string(i), i);
    for (int i = 0; i < 1000; i += 2)
        object.PutInt("key" + std::to_string(i), -i);
    ASSERT_EQ(1000, object.Size());
    std::vector<std::string> keys = object.GetKeys();
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ("key" + std::to_string(i), keys[static_cast<size_t>(i)]);
        ASSERT_EQ(i % 2 == 0 ? -i : i, object.GetInt("key" + std::to_string(i)));
    }
    EXPECT_FALSE(object.ContainsKey("key1000"));
    EXPECT_FALSE(object.ContainsKey(""));
    object.PutNull("");
    EXPECT_TRUE(object.ContainsKey(""));
}
