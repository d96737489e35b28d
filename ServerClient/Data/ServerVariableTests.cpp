/*
 * Checks how ServerVariable and its four derived types settle a kind, hand out a value and travel
 * as a TypedArray. The tests build variables from plain values or hand-made wire arrays, then read
 * them back through the getters, ToTypedArray or ToString. They keep apart two things a variable
 * carries side by side: the kind number, which selects the wire element, and the stored value,
 * whose real type decides what the getters do.
 */
#include "ServerClient/Data/ServerVariable.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedBinaryCodec.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

TEST(ServerVariable, KindIsDerivedFromTheValueType)
{
    struct Case
    {
        const char* name;
        AnyValue value;
        int32_t kind; // -1: refused
    };
    // A null TypedObjectRef counts as an empty value and gives kind 0, not 5. The two JSON
    // containers are refused because the kind is derived for exactly TypedObject and TypedArray,
    // not for types built on them.
    const Case cases[] = {
        { "none", std::monostate{}, 0 },
        { "bool", true, 1 },
        { "int", int32_t{ 3 }, 2 },
        { "double", 2.5, 3 },
        { "text", std::string("x"), 4 },
        { "object", TypedObject::NewInstance(), 5 },
        { "array", TypedArray::NewInstance(), 6 },
        { "null object", TypedObjectRef(), 0 },
        { "long", int64_t{ 3 }, -1 },
        { "float", 1.0f, -1 },
        { "byte", uint8_t{ 1 }, -1 },
        { "json object", std::static_pointer_cast<TypedObject>(JsonTypedObject::NewInstance()), -1 },
        { "json array", std::static_pointer_cast<TypedArray>(JsonTypedArray::NewInstance()), -1 },
        { "int array", std::make_shared<std::vector<int32_t>>(), -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.kind < 0)
        {
            // The constructor itself throws, so a refused value leaves no variable whose kind
            // could be compared.
            EXPECT_THROW(ServerVariable("v", c.value), ServerClientError);
            continue;
        }
        ServerVariable variable("v", c.value);
        EXPECT_EQ(c.kind, variable.Kind());
        EXPECT_EQ(c.kind == 0, variable.IsNull());
    }
}

TEST(ServerVariable, RefusedValueIsStoredButKeepsThePreviousKind)
{
    ServerVariable variable("v", int32_t{ 1 });
    try
    {
        // SetValue stores before it derives, so after the throw the variable holds the 64-bit 9
        // beside kind 2, which came from the earlier 32-bit 1.
        variable.SetValue(int64_t{ 9 });
        FAIL() << "no error";
    }
    catch (const ServerClientError& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Int64"));
    }
    EXPECT_EQ(2, variable.Kind());
    EXPECT_EQ(9, std::get<int64_t>(variable.Value()));
}

TEST(ServerVariable, ExplicitKindIsTrustedUntilRead)
{
    // Kind 2 stands for a 32-bit integer but the value has 64 bits. The constructor accepts the
    // pair; the mismatch shows when GetInt or ToTypedArray needs the value as that kind.
    ServerVariable variable("v", int64_t{ 5 }, 2);
    EXPECT_EQ(2, variable.Kind());
    EXPECT_THROW(variable.GetInt(), InvalidCastError);
    EXPECT_THROW(variable.ToTypedArray(), InvalidCastError);
    // A negative kind derives it.
    EXPECT_EQ(4, ServerVariable("v", std::string("t"), -1).Kind());
    // A JSON object with kind 5 encodes normally.
    auto json = JsonTypedObject::NewInstance();
    json->PutInt("a", 1);
    // The explicit 5 is needed here, since deriving the kind would refuse a JsonTypedObject.
    ServerVariable withKind("v", std::static_pointer_cast<TypedObject>(json), 5);
    TypedArrayRef wire = withKind.ToTypedArray();
    EXPECT_EQ(1, wire->GetObject(2)->GetInt("a"));
    EXPECT_NO_THROW(TypedBinaryCodec::Instance().EncodeArray(*wire));
}

TEST(ServerVariable, TypedGettersLookAtTheValue)
{
    ServerVariable number("v", 1.5);
    EXPECT_EQ(1.5, number.GetDouble());
    EXPECT_THROW(number.GetInt(), InvalidCastError);
    EXPECT_THROW(number.GetBool(), InvalidCastError);
    // Text and container getters answer another type with nothing, where the scalar getters throw.
    EXPECT_EQ(std::nullopt, number.GetText());
    EXPECT_EQ(nullptr, number.GetObject());
    ServerVariable empty("v", std::monostate{});
    EXPECT_THROW(empty.GetBool(), NullValueError);
    auto json = JsonTypedObject::NewInstance();
    ServerVariable derived("v", std::static_pointer_cast<TypedObject>(json), 5);
    EXPECT_EQ(json, derived.GetObject());
}

TEST(ServerVariable, WireFormsPerType)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<ServerVariable> variable;
        int32_t size;
    };
    // The sizes in the table are name, kind and value, so 3, plus one element per flag: 5 for a
    // room variable and 4 for a user variable. Kind 9 has no value element, which leaves 2.
    auto room = std::make_shared<RoomVariable>("r", int32_t{ 7 });
    room->SetFirstFlag(true);
    auto user = std::make_shared<UserVariable>("u", true);
    user->SetFirstFlag(true);
    const Case cases[] = {
        { "room", room, 5 },
        { "user", user, 4 },
        { "buddy", std::make_shared<BuddyVariable>("b", std::string("x")), 3 },
        { "item", std::make_shared<AreaItemVariable>("i", 2.0), 3 },
        { "empty", std::make_shared<BuddyVariable>("n", std::monostate{}), 3 },
        { "unknown kind", std::make_shared<BuddyVariable>("k", int32_t{ 1 }, 9), 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedArrayRef wire = c.variable->ToTypedArray();
        ASSERT_EQ(c.size, wire->Size());
        EXPECT_EQ(c.variable->Name(), wire->GetText(0));
        // The element must be a real Byte, because GetByte on a plain TypedArray refuses an Int
        // element.
        EXPECT_EQ(static_cast<int32_t>(TypedValueKind::Byte), wire->GetValueAt(1).Kind());
        EXPECT_EQ(c.variable->Kind(), wire->GetByte(1));
    }
    TypedArrayRef roomWire = room->ToTypedArray();
    EXPECT_EQ(7, roomWire->GetInt(2));
    EXPECT_TRUE(roomWire->GetBool(3));
    EXPECT_FALSE(roomWire->GetBool(4));
    TypedArrayRef emptyWire = cases[4].variable->ToTypedArray();
    // IsNull is also true past the end; the size of 3 checked in the loop shows that a Null
    // element is really there.
    EXPECT_TRUE(emptyWire->IsNull(2));
}

TEST(ServerVariable, FromTypedArrayReadsFlagsWhenPresent)
{
    // Builds name, kind 2 and value 11, then a true flag for each element from index 3 on: wire(3)
    // has no flag, wire(5) has two.
    auto wire = [](int elements) {
        auto array = TypedArray::NewInstance();
        array->AddText("name");
        array->AddByte(2);
        array->AddInt(11);
        for (int i = 3; i < elements; ++i)
            array->AddBool(true);
        return array;
    };
    auto user3 = UserVariable::FromTypedArray(*wire(3));
    EXPECT_FALSE(user3->FirstFlag());
    EXPECT_EQ(11, user3->GetInt());
    EXPECT_TRUE(UserVariable::FromTypedArray(*wire(4))->FirstFlag());
    auto room4 = RoomVariable::FromTypedArray(*wire(4));
    EXPECT_TRUE(room4->FirstFlag());
    EXPECT_FALSE(room4->SecondFlag());
    EXPECT_TRUE(RoomVariable::FromTypedArray(*wire(5))->SecondFlag());
    // Flags may be missing but the value may not: an array with only name and kind is refused.
    auto two = TypedArray::NewInstance();
    two->AddText("n");
    two->AddByte(1);
    EXPECT_THROW(BuddyVariable::FromTypedArray(*two), OutOfRangeError);
    // A kind the client does not know is kept, and not sent back with a value.
    auto unknown = wire(3);
    auto odd = TypedArray::NewInstance();
    odd->AddText("odd");
    odd->AddByte(9);
    odd->AddInt(1);
    auto variable = AreaItemVariable::FromTypedArray(*odd);
    EXPECT_EQ(9, variable->Kind());
    // Only name and kind byte remain, as no value element is defined for kind 9.
    EXPECT_EQ(2, variable->ToTypedArray()->Size());
    // A kind element of another type fails in the getter.
    auto badKind = TypedArray::NewInstance();
    badKind->AddText("n");
    badKind->AddInt(1);
    badKind->AddInt(1);
    EXPECT_THROW(BuddyVariable::FromTypedArray(*badKind), InvalidCastError);
}

TEST(ServerVariable, TextFormsNameTheParts)
{
    RoomVariable room("seats", int32_t{ 9 });
    room.SetFirstFlag(true);
    std::string text = room.ToString();
    EXPECT_NE(std::string::npos, text.find("seats"));
    EXPECT_NE(std::string::npos, text.find("Int"));
    EXPECT_NE(std::string::npos, text.find("9"));
    EXPECT_NE(std::string::npos, text.find("true"));
    // Buddy variables carry no flags, so their text must not mention one.
    EXPECT_EQ(std::string::npos, BuddyVariable("b", true).ToString().find("flag"));
}
