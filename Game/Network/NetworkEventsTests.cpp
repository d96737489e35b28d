// The shared room-event store: handler attachment, what a room join records and confirms, room
// lists, and the lobby's selections.
#include "Game/Network/NetworkEvents.h"

#include "Game/Lobby/LobbyController.h"
#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

using namespace Game;
using namespace gametest;

namespace networkeventstests
{
// The store reads only the id and the name of a room, so the other constructor arguments are the
// same for all tests.
LegacyRoomPtr MakeRoom(int32_t id, const char* name)
{
    return std::make_shared<LegacyRoom>(id, name, 10, 0, false, true, false, false);
}
} // namespace networkeventstests

using namespace networkeventstests;

TEST(NetworkEvents, AttachSubscribesOnceAndAlwaysClearsTheJoinedRoom)
{
    GameScope scope;
    LegacyServerClient client;
    NetworkEvents events;
    events.Attach(client);
    // The repeated call must find Subscribed set and add nothing, which the counts of 1 below
    // confirm.
    events.Attach(client);
    EXPECT_EQ(client.Handlers().RoomJoined().Count(), 1u);
    EXPECT_EQ(client.Handlers().RoomLeft().Count(), 1u);
    client.Handlers().RoomJoined().Invoke(MakeRoom(3, "Lobby"));
    ASSERT_NE(events.JoinedRoom, nullptr);
    // Still subscribed, so the only effect left to this call is clearing JoinedRoom.
    events.Attach(client);
    EXPECT_EQ(events.JoinedRoom, nullptr);
    events.Reset();
    EXPECT_FALSE(events.Subscribed);
    EXPECT_EQ(client.Handlers().RoomJoined().Count(), 0u);
    // Reset cleared Subscribed, so this call subscribes afresh and the count is 1 again.
    events.Attach(client);
    EXPECT_EQ(client.Handlers().RoomList().Count(), 1u);
    // The handlers capture events, which is destroyed before client because locals go in reverse
    // order, so they are taken off first.
    events.Reset();
}

TEST(NetworkEvents, ARoomJoinSetsTheFlagOfTheSelectedKindOnlyInALobbyScene)
{
    struct Case
    {
        const char* name;
        const char* scene;
        const char* room;
        int32_t kind;
        bool flagSet;
        // The value -1 is the member's initial one and means that the join did not record an id.
        int32_t joinedRoomId;
    };
    // Kind 2 owns Flow2, the flag watched here. Row 1 passes both the scene and the name check and
    // sets it; row 2 stops at the room name, after the id was stored; row 3 gets no flag for kind
    // 0; row 4 fails the scene check, so even the id stays at -1.
    const Case cases[] = {
        { "a table room in the lobby scene", "Lobby", "Texas 1", 2, true, 7 },
        { "the lobby room itself", "Lobby", "Lobby", 2, false, 7 },
        { "a kind without a flag", "LobbyTables", "Texas 1", 0, false, 7 },
        { "another scene", "Table", "Texas 1", 2, false, -1 },
    };
    GameScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scene has to be in place before the join is invoked, because the handler reads its
        // name at that moment.
        ActiveSceneNamed scene(c.scene);
        LegacyServerClient client;
        NetworkEvents events;
        events.Attach(client);
        LobbyController::currentGameKind = c.kind;
        // The flag is static and outlives a case: without this line the true from the first row
        // would carry over into the second, which expects false.
        RoomJoinFlags::Flow2 = false;
        int callbacks = 0;
        events.RoomJoinedCallback = [&](const LegacyRoomPtr&) { ++callbacks; };
        LogCapture log;
        client.Handlers().RoomJoined().Invoke(MakeRoom(7, c.room));
        EXPECT_EQ(RoomJoinFlags::Flow2, c.flagSet);
        EXPECT_EQ(events.JoinedRoomId, c.joinedRoomId);
        // The outside callback is told of each join once, whatever the scene, the room name or the
        // kind.
        EXPECT_EQ(callbacks, 1);
        ASSERT_NE(events.JoinedRoom, nullptr);
        EXPECT_EQ(events.JoinedRoom->GetId(), 7);
        events.Reset();
    }
}

// Replacement goes by id. The first list stores 1 = a and 2 = b; the second holds only 2 = c, so
// two rooms remain, with room 1 untouched and room 2 now named c.
TEST(NetworkEvents, RoomListsReplaceStoredRooms)
{
    GameScope scope;
    LegacyServerClient client;
    NetworkEvents events;
    events.Attach(client);
    auto first = std::make_shared<LegacyRoomTable>();
    (*first)[1] = MakeRoom(1, "a");
    (*first)[2] = MakeRoom(2, "b");
    client.Handlers().RoomList().Invoke(first);
    auto second = std::make_shared<LegacyRoomTable>();
    (*second)[2] = MakeRoom(2, "c");
    client.Handlers().RoomList().Invoke(second);
    ASSERT_EQ(events.GetRooms().size(), 2u);
    EXPECT_EQ(events.GetRooms()[2]->GetName(), "c");
    LogCapture log;
    // A null table raises inside the handler, which catches and logs it, so Invoke returns
    // normally and the stored rooms stay.
    client.Handlers().RoomList().Invoke(nullptr);
    EXPECT_EQ(events.GetRooms().size(), 2u) << "a failed list keeps what was stored";
    EXPECT_TRUE(log.Contains("room list failed"));
    // The line gives the failure's message, then its detail: the failure's kind and message.
    EXPECT_TRUE(log.Contains("System.NullReferenceException")) << "the failure's detail";
    events.Reset();
}

TEST(NetworkEvents, SelectByIdResolvesInEitherCatalogueAndAMissChangesNothing)
{
    GameScope scope;
    NetworkEvents events;
    events.IdCatalogueA = std::make_shared<TableDirectory0>();
    events.IdCatalogueB = std::make_shared<TableDirectory0>();
    auto inA = std::make_shared<TableRecord0>();
    auto inB = std::make_shared<TableRecord0>();
    inA->Label = "a";
    inB->Label = "b";
    events.IdCatalogueA->Tables[1] = inA;
    events.IdCatalogueB->Tables[2] = inB;
    struct Case
    {
        const char* name;
        int32_t id;
        const char* label;
        bool result;
        // A plain pointer used for comparing identity; inA, inB and the catalogues own the
        // records.
        TableRecord0* selection;
        const char* labelAfter; // of the selection
    };
    // The rows run against one store and build on each other, so their order matters. Row 3 misses
    // id 2 in the first catalogue and finds it in the second: the selection moves to inB, but the
    // empty label gives false and leaves "b". Row 4 then misses in both, and neither inB nor its
    // label changes.
    const Case cases[] = {
        { "miss with no selection yet", 9, "x", false, nullptr, "" },
        { "hit in the first catalogue", 1, "one", true, inA.get(), "one" },
        { "hit in the second catalogue, empty label", 2, "", false, inB.get(), "b" },
        { "miss keeps the previous selection untouched", 9, "nine", false, inB.get(), "b" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        events.SelectedId = c.id;
        EXPECT_EQ(events.SelectById(c.label), c.result);
        EXPECT_EQ(events.IdSelection.get(), c.selection);
        if (c.selection != nullptr)
        {
            EXPECT_EQ(c.selection->Label, c.labelAfter);
        }
    }
    // A new store has no catalogues, so the call raises before any key is looked up.
    NetworkEvents empty;
    EXPECT_EQ(bindingstest::Catch([&] { empty.SelectById("x"); }).className, "System.NullReferenceException");
}

// Covers both templates: SelectE writes a label and answers a bool, while SelectH returns the
// record itself. SelectF, SelectG and SelectI run the same code as SelectH.
TEST(NetworkEvents, GroupSelectionsByKeyText)
{
    GameScope scope;
    NetworkEvents events;
    events.GroupE.Catalogue = std::make_shared<TableDirectory2>();
    events.GroupE.Catalogue->Tables["Omaha"] = std::make_shared<TableRecord2>();
    events.GroupE.Key = "Omaha";
    EXPECT_TRUE(events.SelectE("label"));
    EXPECT_EQ(events.GroupE.Selection->Label, "label");
    events.GroupE.Key = "Nothing";
    LogCapture log;
    EXPECT_FALSE(events.SelectE("other"));
    // The miss must not write "other" into the record that was selected before.
    EXPECT_EQ(events.GroupE.Selection->Label, "label");
    events.GroupH.Catalogue = std::make_shared<TableDirectory6>();
    auto six = std::make_shared<TableRecord6>();
    events.GroupH.Catalogue->Tables["Six"] = six;
    events.GroupH.Key = "Six";
    EXPECT_EQ(events.SelectH(), six);
    events.GroupH.Key = "None";
    EXPECT_EQ(events.SelectH(), six) << "a miss leaves the selection";
}

// What the tables read of the store: the room's name comes from the chosen room's settings, and
// without them from the table room last joined (a kind's table entered from its lobby row has no
// settings: its name line stayed empty), never the lobby room's; the current room is the last
// joined one.
TEST(NetworkEvents, TheRoomNameIsTheChosenRoomsAndTheRoomTheLastJoined)
{
    GameScope scope;
    LegacyServerClient client;
    NetworkEvents events;
    events.Attach(client);
    EXPECT_EQ(events.RoomName(), "");
    EXPECT_EQ(events.Room(), nullptr);
    events.Settings = std::make_shared<RoomSettings>();
    events.Settings->Name = "Table 7";
    EXPECT_EQ(events.RoomName(), "Table 7");
    // JoinedRoom is filled while Settings still decides the name, so dropping the settings next
    // shows the fallback on its own.
    client.Handlers().RoomJoined().Invoke(MakeRoom(4, "Table 7"));
    ASSERT_NE(events.Room(), nullptr);
    EXPECT_EQ(events.Room()->GetId(), 4);
    events.Settings.reset();
    EXPECT_EQ(events.RoomName(), "Table 7") << "the joined table room names it";
    // Room() now holds the lobby room, but RoomName compares its name with LobbyRoomName and
    // answers empty.
    client.Handlers().RoomJoined().Invoke(MakeRoom(1, NetworkEvents::LobbyRoomName.c_str()));
    EXPECT_EQ(events.RoomName(), "") << "the lobby names no table";
}

// The newer client's room join reaches every subscriber: each hears the joined room once per
// subscription, adding an owner's handler again keeps it listed once, and a handler that takes
// itself off while the join is told leaves the others listening.
TEST(NetworkEvents, TheNewerClientsRoomJoinReachesEverySubscriber)
{
    GameScope scope;
    NetworkEvents events;
    // Only the addresses of these two serve, as owner keys; their values are not read.
    int32_t rowOwner = 0, browserOwner = 0;
    std::vector<std::string> heard;
    // Builds a handler that notes its name and the room; with once set it also removes its own
    // entry while Invoke is walking the list. It holds heard and events by reference, so both must
    // outlive the handlers.
    const auto hear = [&](const char* who, bool once) {
        return [&heard, &events, who, once, owner = once ? static_cast<const void*>(&rowOwner) : &browserOwner](const std::any& room) {
            heard.push_back(std::string(who) + " " + std::any_cast<std::string>(room));
            if (once)
                events.Callback.Remove(owner);
        };
    };
    events.Callback.Add(&rowOwner, hear("row", true));
    events.Callback.Add(&browserOwner, hear("browser", false));
    // Taking row off and adding it again puts it behind browser, which is why browser is heard
    // first below.
    events.Callback.Remove(&rowOwner);
    events.Callback.Add(&rowOwner, hear("row", true)); // taken off and added again: listed once
    EXPECT_EQ(events.Callback.Count(), 2u);
    events.Notify(std::any(std::string("Table 1")));
    // Row removed itself during the first notification, so only browser hears this one.
    events.Notify(std::any(std::string("Table 2")));
    EXPECT_EQ(heard, (std::vector<std::string>{"browser Table 1", "row Table 1", "browser Table 2"}));
    EXPECT_FALSE(events.Callback.Contains(&rowOwner));
    EXPECT_TRUE(events.Callback.Contains(&browserOwner));
}
