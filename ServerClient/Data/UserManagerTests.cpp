/*
 * Exercises user parsing, user variables, the plain and counting user tables, and their use from
 * two threads. Most table tests hang a recording facade on the manager, so that a warning travels
 * through the real logger and ends up in a list that can be counted. Users are built directly or
 * from a hand-made wire array, and the expectations rely on object identity as well as on ids,
 * since several users here share one id.
 */
#include "ServerClient/Data/UserManager.h"

#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/TypedArray.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Stands in for the facade: it owns a real logger and records what the logger dispatches, with its
// level.
class WarningFacade : public ServerFacadeLink
{
public:
    WarningFacade() : logger(this) {}
    ServerLogger& GetLogger() override { return logger; }
    void DispatchLogEvent(int32_t level, const std::string& message) override { events.emplace_back(level, message); }
    size_t Warnings() const
    {
        size_t count = 0;
        // Adds 1 for each event of level 300, the level this helper counts as a warning; other
        // levels add 0.
        for (const auto& e : events)
            count += e.first == 300;
        return count;
    }

    ServerLogger logger;
    std::vector<std::pair<int32_t, std::string>> events;
};

// Keeps the library's console lines out of the test output.
class QuietStdout
{
public:
    // Google Test allows one stdout capture at a time, so a test holds a single instance. Declared
    // first, it is destroyed last and still covers output from the other objects' destructors.
    QuietStdout() { testing::internal::CaptureStdout(); }
    ~QuietStdout() { testing::internal::GetCapturedStdout(); }
};

// Builds the array in the order the parser reads it: id, name, level 3, player id 5, then the
// variable list. With variables at 2 the list holds v0 = 0 and v1 = 1.
TypedArrayRef UserWire(int32_t id, const std::string& name, bool withVariables, int variables = 0)
{
    auto array = TypedArray::NewInstance();
    array->AddInt(id);
    array->AddText(name);
    array->Add(TypedValueKind::Short, int16_t{ 3 });
    array->Add(TypedValueKind::Short, int16_t{ 5 });
    // Without the flag the fifth element is absent altogether, which differs from an empty list:
    // the parser accepts the empty list and throws on the missing one.
    if (withVariables)
    {
        auto list = TypedArray::NewInstance();
        for (int i = 0; i < variables; ++i)
            list->AddArray(UserVariable("v" + std::to_string(i), int32_t{ i }).ToTypedArray());
        array->AddArray(list);
    }
    return array;
}
}

TEST(ServerUser, FromTypedArrayReadsLevelPlayerIdAndVariables)
{
    ServerRoom room(12, "table", "poker");
    auto user = ServerUser::FromTypedArray(*UserWire(4, "ann", true, 2), &room);
    EXPECT_EQ(4, user->Id());
    EXPECT_EQ("ann", user->Name());
    EXPECT_FALSE(user->IsItMe());
    EXPECT_EQ(3, user->Level());
    // The player id is kept per room, so it is asked for with the id of the room given to the
    // parser, 12.
    EXPECT_EQ(5, user->GetPlayerId(12));
    EXPECT_EQ(2u, user->VariableList().size());
    EXPECT_EQ(1, user->GetVariable("v1")->GetInt());

    // With no room there is nothing to file the player id under, so the lookup gives nullopt while
    // parsing still succeeds.
    auto noRoom = ServerUser::FromTypedArray(*UserWire(4, "ann", true), nullptr);
    EXPECT_EQ(std::nullopt, noRoom->GetPlayerId(12));
    EXPECT_THROW(ServerUser::FromTypedArray(*UserWire(4, "ann", false), &room), NullValueError);
}

TEST(ServerUser, VariablesOfKindNullRemove)
{
    ServerUser user(1, "bob");
    user.SetVariable(std::make_shared<UserVariable>("chips", int32_t{ 100 }));
    user.SetVariable(std::make_shared<UserVariable>("chips", int32_t{ 50 }));
    EXPECT_EQ(50, user.GetVariable("chips")->GetInt());
    // A variable holding monostate acts as a deletion of that name, here of the value 50 that had
    // replaced 100.
    user.SetVariable(std::make_shared<UserVariable>("chips", std::monostate{}));
    EXPECT_EQ(nullptr, user.GetVariable("chips"));
    user.SetVariable(nullptr);
    EXPECT_TRUE(user.VariableList().empty());
}

TEST(ServerUser, ManagerIsSetOnce)
{
    // The cast picks a constructor; a bare nullptr would fit both the facade and the room
    // overload.
    UserManager first(static_cast<ServerFacadeLink*>(nullptr));
    UserManager second(static_cast<ServerFacadeLink*>(nullptr));
    ServerUser user(1, "bob", true);
    user.SetUserManager(&first);
    // A try block instead of EXPECT_THROW, so that the message can be checked for the user's name.
    try
    {
        user.SetUserManager(&second);
        FAIL() << "no error";
    }
    catch (const ServerClientError& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("bob"));
    }
    // The refused second call must leave the first manager in place.
    EXPECT_EQ(&first, user.GetUserManager());
}

TEST(UserManager, SameIdReplacesWithAWarning)
{
    QuietStdout quiet;
    WarningFacade facade;
    UserManager manager(&facade);
    auto first = std::make_shared<ServerUser>(7, "ann");
    auto second = std::make_shared<ServerUser>(7, "ann");
    manager.AddUser(first);
    manager.AddUser(second);
    // Only the second add finds id 7 taken. Both users are also named ann, so the name entry is
    // replaced too and the first object is gone from both tables.
    EXPECT_EQ(1u, facade.Warnings());
    EXPECT_EQ(second, manager.GetUserById(7));
    EXPECT_FALSE(manager.ContainsUser(first));
    EXPECT_TRUE(manager.ContainsUser(second));

    // Different names: the id table holds the second, the name table both.
    auto renamed = std::make_shared<ServerUser>(7, "anna");
    manager.AddUser(renamed);
    EXPECT_EQ(renamed, manager.GetUserById(7));
    EXPECT_TRUE(manager.ContainsUser(second));
    EXPECT_TRUE(manager.ContainsUser(renamed));
    // UserList reads the id table, hence one user although two names are stored.
    EXPECT_EQ(1u, manager.UserList().size());

    EXPECT_EQ(nullptr, manager.GetUserById(99));
    manager.RemoveUser(std::make_shared<ServerUser>(99, "nobody"));
    manager.ClearAll();
    EXPECT_TRUE(manager.UserList().empty());
    // ContainsUser searches the name table, so this checks that ClearAll emptied that one as well
    // as the id table.
    EXPECT_FALSE(manager.ContainsUser(second));
}

TEST(UserManager, RoomTablesWarnThroughTheRoomManagersFacade)
{
    QuietStdout quiet;
    WarningFacade facade;
    RoomManager rooms(&facade);
    auto room = std::make_shared<ServerRoom>(1, "r", "g");
    room->AddUser(std::make_shared<ServerUser>(3, "a"));
    room->AddUser(std::make_shared<ServerUser>(3, "a"));
    EXPECT_EQ(0u, facade.Warnings()); // no room manager yet: dropped
    room->SetRoomManager(&rooms);
    // A third object with id 3 collides like the second did, but now the warning can reach the
    // facade.
    room->AddUser(std::make_shared<ServerUser>(3, "a"));
    EXPECT_EQ(1u, facade.Warnings());
}

TEST(GlobalUserManager, CountsRoomMemberships)
{
    QuietStdout quiet;
    WarningFacade facade;
    GlobalUserManager manager(&facade);
    auto user = std::make_shared<ServerUser>(1, "ann");
    for (int i = 0; i < 3; ++i)
        manager.AddUser(user);
    EXPECT_EQ(3, manager.ReferenceCount(user));
    // Goes through the virtual RemoveUser, which counts down: 3 to 2 to 1, with the user still
    // listed. The third call reaches 0 and removes it.
    manager.RemoveUser(user);
    manager.RemoveUser(user);
    EXPECT_EQ(user, manager.GetUserById(1));
    EXPECT_EQ(1, manager.ReferenceCount(user));
    manager.RemoveUser(user);
    EXPECT_EQ(nullptr, manager.GetUserById(1));
    EXPECT_EQ(-1, manager.ReferenceCount(user));
    EXPECT_EQ(0u, facade.Warnings());

    // Not counted any more: a warning and no change.
    manager.ReleaseUser(user, false);
    EXPECT_EQ(1u, facade.Warnings());

    // Disconnected: removed at once whatever the count.
    manager.AddUser(user);
    manager.AddUser(user);
    // The count is 2 at this point, so an ordinary release would have kept the user.
    manager.ReleaseUser(user, true);
    EXPECT_EQ(nullptr, manager.GetUserById(1));
    EXPECT_EQ(-1, manager.ReferenceCount(user));

    // Two objects with the same id are counted apart.
    auto twin = std::make_shared<ServerUser>(1, "ann");
    manager.AddUser(user);
    manager.AddUser(twin);
    EXPECT_EQ(1, manager.ReferenceCount(user));
    EXPECT_EQ(1, manager.ReferenceCount(twin));
    // The id table has one slot for id 1, and the later add holds it.
    EXPECT_EQ(twin, manager.GetUserById(1));
}

// The reader makes 200 x 20 = 4000 add and release pairs while this thread looks up, lists and
// clears. With a null facade, warnings are dropped.
TEST(GlobalUserManager, ReaderThreadAddsWhileTheGameReads)
{
    GlobalUserManager manager(nullptr);
    std::thread reader([&] {
        for (int round = 0; round < 200; ++round)
            for (int id = 0; id < 20; ++id)
            {
                auto user = std::make_shared<ServerUser>(id, "u" + std::to_string(id));
                manager.AddUser(user);
                manager.ReleaseUser(user, true);
            }
    });
    // The sum depends on timing and is not checked; the reads matter only for running alongside
    // the writes.
    size_t seen = 0;
    for (int round = 0; round < 2000; ++round)
    {
        seen += manager.GetUserById(round % 20) != nullptr;
        seen += manager.UserList().size();
        if (round % 100 == 0)
            manager.ClearAll();
    }
    // Must come before the checks and before the manager goes out of scope, because the thread
    // uses it by reference.
    reader.join();
    // Every user was released as disconnected after its add, so nothing is left.
    EXPECT_TRUE(manager.UserList().empty());
    for (int id = 0; id < 20; ++id)
        EXPECT_FALSE(manager.ContainsUserId(id));
    (void)seen;
}
