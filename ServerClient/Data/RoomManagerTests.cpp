/*
 * Checks how rooms are decoded from their positional wire arrays and how RoomManager finds,
 * merges, renames and drops them. RoomWire builds an array whose length picks the outcome: 8
 * elements are refused, 9 or 11 give a plain room and 14 give an area room. The manager tests skip
 * the wire, build rooms through MakeRoom and compare shared pointers to see whether the manager
 * still holds the same object. Managers and rooms are locals, so no test leaves state for another.
 */
#include "ServerClient/Data/RoomManager.h"

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"

#include <gtest/gtest.h>

namespace
{
// A room's wire array with the given number of elements (at least 8).
TypedArrayRef RoomWire(int elements, bool spectators, int variables = 0)
{
    auto array = TypedArray::NewInstance();
    array->AddInt(21);
    array->AddText("Table 21");
    array->AddText("holdem");
    array->AddBool(spectators);
    array->AddBool(true);
    array->AddBool(false);
    // Elements 6 and 7 are the user count and the user limit; they travel as shorts and are read
    // back below as 4 and 9.
    array->Add(TypedValueKind::Short, int16_t{ 4 });
    array->Add(TypedValueKind::Short, int16_t{ 9 });
    // With exactly 8 elements the variable list at element 8 is left out, which the decoder must
    // refuse. An empty list still counts as a list, so variables = 0 gives a valid room.
    if (elements > 8)
    {
        auto list = TypedArray::NewInstance();
        for (int i = 0; i < variables; ++i)
            list->AddArray(RoomVariable("rv" + std::to_string(i), int32_t{ i }).ToTypedArray());
        array->AddArray(list);
    }
    // Elements 9 and 10 hold twice their index, 18 and 20, so reading the spectator count and
    // limit in the wrong order would show.
    for (int i = 9; i < elements && i < 11; ++i)
        array->Add(TypedValueKind::Short, int16_t(i * 2));
    auto vector = [](std::initializer_list<AnyValue> parts) {
        auto v = TypedArray::NewInstance();
        // Values held in alternative 7 of AnyValue are tagged Double and the rest Int, so one
        // vector can mix kinds: { 1.5, 2, 3 } becomes a Double followed by two Ints.
        for (const AnyValue& p : parts)
            v->Add(p.index() == 7 ? TypedValueKind::Double : TypedValueKind::Int, p);
        return v;
    };
    // The checks stack: 14 elements pass all three and put vectors at elements 11, 12 and 13,
    // while 13 elements stop after the second.
    if (elements >= 12)
        array->AddArray(vector({ int32_t{ 1 }, int32_t{ 2 }, int32_t{ 3 } }));
    if (elements >= 13)
        array->AddArray(vector({ 1.5, int32_t{ 2 }, int32_t{ 3 } }));
    if (elements >= 14)
        array->AddArray(vector({ int32_t{ 7 }, 8.5 }));
    return array;
}

ServerRoomRef MakeRoom(int32_t id, const std::string& name, const std::string& group)
{
    return std::make_shared<ServerRoom>(id, name, group);
}
}

TEST(ServerRoom, FromTypedArrayReadsTheWireForm)
{
    struct Case
    {
        const char* name;
        int elements;
        bool spectators;
        int32_t spectatorCount;
        int32_t maxSpectators;
    };
    // The last two rows send the same 18 and 20; with spectators off both figures must be ignored
    // and stay 0.
    const Case cases[] = {
        { "nine, spectators on", 9, true, 0, 0 },
        { "eleven, spectators on", 11, true, 18, 20 },
        { "eleven, spectators off", 11, false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServerRoomRef room = ServerRoom::FromTypedArray(*RoomWire(c.elements, c.spectators, 2));
        EXPECT_EQ(nullptr, std::dynamic_pointer_cast<AreaRoom>(room));
        EXPECT_EQ(21, room->Id());
        EXPECT_EQ("Table 21", room->Name());
        EXPECT_EQ("holdem", room->GroupId());
        EXPECT_EQ(c.spectators, room->SpectatorsEnabled());
        EXPECT_TRUE(room->FlagB());
        EXPECT_FALSE(room->FlagC());
        EXPECT_EQ(4, room->UserCount());
        EXPECT_EQ(9, room->MaxUsers());
        EXPECT_EQ(c.spectatorCount, room->SpectatorCount());
        EXPECT_EQ(c.maxSpectators, room->MaxSpectators());
        // Capacity is the user limit plus the spectator limit: 9 + 20 = 29 in the second row, 9 in
        // the others.
        EXPECT_EQ(9 + c.maxSpectators, room->Capacity());
        EXPECT_EQ(2u, room->VariableList().size());
        EXPECT_TRUE(room->IsManaged());
        EXPECT_FALSE(room->IsJoined());
    }
    EXPECT_THROW(ServerRoom::FromTypedArray(*RoomWire(8, false)), NullValueError);
    EXPECT_TRUE(ServerRoom::FromTypedArray(*RoomWire(9, false, 0))->VariableList().empty());
}

TEST(AreaRoom, FourteenElementsMakeAnAreaRoom)
{
    auto area = std::dynamic_pointer_cast<AreaRoom>(ServerRoom::FromTypedArray(*RoomWire(14, false)));
    // ASSERT ends the test here if the cast gave null; EXPECT would carry on and dereference it
    // below.
    ASSERT_TRUE(area);
    ASSERT_TRUE(area->VectorA());
    EXPECT_FALSE(area->VectorA()->IsFloat());
    EXPECT_EQ((std::vector<int32_t>{ 1, 2, 3 }), area->VectorA()->ToIntArray());
    ASSERT_TRUE(area->VectorB());
    EXPECT_TRUE(area->VectorB()->IsFloat());
    EXPECT_EQ((std::vector<float>{ 1.5f, 2, 3 }), area->VectorB()->ToFloatArray());
    ASSERT_TRUE(area->VectorC());
    // The wire held only { 7, 8.5 }. The leading Int makes the vector integral, 8.5 rounds to the
    // even 8, and the absent third component reads as 0.
    EXPECT_EQ((std::vector<int32_t>{ 7, 8, 0 }), area->VectorC()->ToIntArray());

    // Element 13 null: vector A only.
    TypedArrayRef wire = RoomWire(13, true);
    // RoomWire(13) fills elements 0 to 12, so this null lands at 13 and brings the size to the 14
    // of an area room. Vector B is present at element 12 yet is dropped together with C.
    wire->AddNull();
    auto onlyA = std::dynamic_pointer_cast<AreaRoom>(ServerRoom::FromTypedArray(*wire));
    ASSERT_TRUE(onlyA);
    EXPECT_TRUE(onlyA->VectorA());
    EXPECT_FALSE(onlyA->VectorB());
    EXPECT_FALSE(onlyA->VectorC());
}

TEST(AreaVector, FromValueRules)
{
    auto typed = [](std::initializer_list<TypedValue> parts) {
        auto array = TypedArray::NewInstance();
        for (const TypedValue& p : parts)
            array->AddValue(p);
        return AnyValue(array);
    };
    TypedValue d15(TypedValueKind::Double, 1.5), d25(TypedValueKind::Double, 2.5), i1(TypedValueKind::Int, int32_t{ 1 }),
        i2(TypedValueKind::Int, int32_t{ 2 }), i3(TypedValueKind::Int, int32_t{ 3 });
    // The kind of the first component decides for the whole vector: a leading Double turns the
    // Ints 2 and 3 into floats.
    auto floats = AreaVector::FromValue(typed({ d15, i2, i3 }));
    EXPECT_TRUE(floats->IsFloat());
    EXPECT_EQ((std::vector<float>{ 1.5f, 2, 3 }), floats->ToFloatArray());
    // A float vector does not convert on request; its integer form is all zeros.
    EXPECT_EQ((std::vector<int32_t>{ 0, 0, 0 }), floats->ToIntArray());
    auto ints = AreaVector::FromValue(typed({ i1, d25, i3 }));
    EXPECT_FALSE(ints->IsFloat());
    EXPECT_EQ((std::vector<int32_t>{ 1, 2, 3 }), ints->ToIntArray()); // 2.5 rounds to even
    // A missing third component becomes 0, but a single component is too few and raises.
    EXPECT_EQ((std::vector<int32_t>{ 1, 2, 0 }), AreaVector::FromValue(typed({ i1, i2 }))->ToIntArray());
    EXPECT_THROW(AreaVector::FromValue(typed({ i1 })), OutOfRangeError);

    // Native vectors are held to stricter rules than typed arrays: two ints are refused here
    // although two typed Ints pass above, and a vector of double is refused while int32_t and
    // float are accepted.
    EXPECT_THROW(AreaVector::FromValue(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{ 1, 2 })), ArgumentError);
    EXPECT_FALSE(AreaVector::FromValue(std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{ 1, 2, 3 }))->IsFloat());
    EXPECT_TRUE(AreaVector::FromValue(std::make_shared<std::vector<float>>(std::vector<float>{ 1, 2, 3 }))->IsFloat());
    EXPECT_THROW(AreaVector::FromValue(std::make_shared<std::vector<double>>(std::vector<double>{ 1, 2, 3 })), ArgumentError);
    EXPECT_THROW(AreaVector::FromValue(int32_t{ 1 }), ArgumentError);
}

TEST(AreaRoom, ItemsById)
{
    AreaRoom room(1, "area", "g");
    auto wire = TypedArray::NewInstance();
    // An item's wire form is its id at element 0 and the list of its variables at element 1.
    wire->AddInt(5);
    auto variables = TypedArray::NewInstance();
    variables->AddArray(AreaItemVariable("color", std::string("red")).ToTypedArray());
    wire->AddArray(variables);
    AreaItemRef item = AreaItem::FromTypedArray(*wire);
    EXPECT_EQ("red", item->GetVariable("color")->GetText());
    room.AddItem(item);
    // The id alone makes a duplicate: this is a different object, and the lookup below must still
    // return the first item.
    EXPECT_THROW(room.AddItem(std::make_shared<AreaItem>(5)), DuplicateKeyError);
    EXPECT_EQ(item, room.GetItem(5));
    EXPECT_EQ(nullptr, room.GetItem(6));
    EXPECT_TRUE(room.RemoveItem(5));
    EXPECT_FALSE(room.RemoveItem(5));
    // Setting a variable that holds no value deletes the one of that name, whereas a null pointer
    // is an error.
    item->SetVariable(std::make_shared<AreaItemVariable>("color", std::monostate{}));
    EXPECT_EQ(nullptr, item->GetVariable("color"));
    EXPECT_THROW(item->SetVariable(nullptr), NullValueError);
}

TEST(ServerRoom, VariablesAndManager)
{
    ServerRoom room(1, "r", "g");
    room.SetVariables({ std::make_shared<RoomVariable>("a", int32_t{ 1 }), std::make_shared<RoomVariable>("b", true) });
    // The valueless "a" removes the stored "a", leaving "b" as the only variable.
    room.SetVariable(std::make_shared<RoomVariable>("a", std::monostate{}));
    ASSERT_EQ(1u, room.VariableList().size());
    EXPECT_EQ("b", room.VariableList()[0]->Name());
    EXPECT_THROW(room.SetVariable(nullptr), NullValueError);
    RoomManager first(nullptr), second(nullptr);
    room.SetRoomManager(&first);
    // A room that has a manager refuses a different one, and the failed call leaves the first in
    // place.
    EXPECT_THROW(room.SetRoomManager(&second), ServerClientError);
    EXPECT_EQ(&first, room.GetRoomManager());
}

TEST(RoomManager, ReplaceRoomMergesIntoTheHeldRoom)
{
    RoomManager manager(nullptr);
    ServerRoomRef held = MakeRoom(1, "old name", "g");
    held->SetMaxUsers(6);
    held->SetVariable(std::make_shared<RoomVariable>("stale", int32_t{ 1 }));
    held->AddUser(std::make_shared<ServerUser>(1, "leaver"));
    manager.AddRoom(held);

    // Same id as the held room but every other property differs, so the checks below show which
    // side wins for each.
    ServerRoomRef fresh = MakeRoom(1, "new name", "other");
    fresh->SetMaxUsers(9);
    fresh->SetVariable(std::make_shared<RoomVariable>("fresh", int32_t{ 2 }));
    auto joiner = std::make_shared<ServerUser>(2, "joiner");
    fresh->AddUser(joiner);

    ServerRoomRef result = manager.ReplaceRoom(fresh);
    // The held object survives, so pointers taken earlier stay current. It keeps its own name and
    // user limit, while its variables and users are replaced by those of the fresh room, not added
    // to them.
    EXPECT_EQ(held, result);
    EXPECT_EQ("old name", result->Name());
    EXPECT_EQ(6, result->MaxUsers());
    ASSERT_EQ(1u, result->VariableList().size());
    EXPECT_EQ("fresh", result->VariableList()[0]->Name());
    ASSERT_EQ(1u, result->UserList().size());
    EXPECT_EQ(joiner, result->UserList()[0]);

    ServerRoomRef other = MakeRoom(2, "two", "g");
    // Id 2 is not held yet, so there is nothing to merge: the passed room itself is stored, and
    // the false argument leaves it unmanaged.
    EXPECT_EQ(other, manager.ReplaceRoom(other, false));
    EXPECT_FALSE(other->IsManaged());
    EXPECT_EQ(other, manager.GetRoomById(2));
}

TEST(RoomManager, GroupsAndRemoval)
{
    RoomManager manager(nullptr);
    ServerRoomRef joined = MakeRoom(1, "joined", "g");
    joined->SetIsJoined(true);
    ServerRoomRef idle = MakeRoom(2, "idle", "g");
    ServerRoomRef elsewhere = MakeRoom(3, "elsewhere", "h");
    manager.AddRoom(joined);
    manager.AddRoom(idle);
    manager.AddRoom(elsewhere);
    EXPECT_EQ((std::vector<std::string>{ "g", "h" }), manager.Groups());
    EXPECT_EQ(2u, manager.GetRoomListFromGroup("g").size());
    EXPECT_EQ(1u, manager.GetJoinedRooms().size());

    // Removing a group drops its rooms that are not joined. A joined room can still be found by id
    // but turns unmanaged, and goes only with the explicit RemoveRoom below.
    manager.RemoveGroup("g");
    EXPECT_FALSE(manager.ContainsGroup("g"));
    EXPECT_EQ(nullptr, manager.GetRoomById(2));
    EXPECT_EQ(joined, manager.GetRoomById(1));
    EXPECT_FALSE(joined->IsManaged());
    manager.RemoveRoom(joined);
    EXPECT_EQ(nullptr, manager.GetRoomById(1));
    EXPECT_EQ(nullptr, manager.GetRoomByName("joined"));
    manager.RemoveRoom(joined); // absent: no error

    manager.AddGroup("x");
    // Adding a name twice takes two removals to undo: the group is still there after the first
    // RemoveGroup and gone after the second.
    manager.AddGroup("x");
    manager.RemoveGroup("x");
    EXPECT_TRUE(manager.ContainsGroup("x"));
    manager.RemoveGroup("x");
    EXPECT_FALSE(manager.ContainsGroup("x"));
}

TEST(RoomManager, RenamesAndUserQueries)
{
    RoomManager manager(nullptr);
    ServerRoomRef a = MakeRoom(1, "a", "g");
    ServerRoomRef b = MakeRoom(2, "b", "g");
    manager.AddRoom(a);
    manager.AddRoom(b);
    // Renaming to the same name must not lose the entry in the name lookup.
    manager.ChangeRoomName(a, "a");
    EXPECT_EQ(a, manager.GetRoomByName("a"));
    manager.ChangeRoomName(a, "renamed");
    EXPECT_EQ(nullptr, manager.GetRoomByName("a"));
    EXPECT_EQ(a, manager.GetRoomByName("renamed"));
    manager.ChangeFlagC(a, true);
    // The arguments are the user and spectator limits, so the capacity becomes 10 + 5 = 15.
    manager.ChangeRoomCapacity(a, 10, 5);
    EXPECT_TRUE(a->FlagC());
    EXPECT_EQ(15, a->Capacity());

    auto user = std::make_shared<ServerUser>(9, "u");
    a->AddUser(user);
    b->AddUser(user);
    EXPECT_EQ(2u, manager.GetUserRooms(user).size());
    EXPECT_TRUE(user->IsJoinedInRoom(*a));
    // One call takes the user out of both rooms, so the manager's query and the user's own view
    // must agree.
    manager.RemoveUser(user);
    EXPECT_TRUE(manager.GetUserRooms(user).empty());
    EXPECT_FALSE(user->IsJoinedInRoom(*a));
}
