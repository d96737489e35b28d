// The lobby's room-join flows: name normalisation, the table size, and a tap on a row against
// two local game servers on 127.0.0.1 (the session on the first, the row's room on the second).
#include "Game/Network/RoomJoinFlows.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Commands.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Network/TableCommand.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Game;
using namespace gametest;

namespace roomjoinflowstests
{
// Asking for port 0 and reading the real port back from LegacyPort() lets a test run two of these
// servers at once. The room carries the normalised name, so a row labelled "Omaha Hold'em" gets in
// only if its text was normalised before the join was sent.
std::unique_ptr<gameserver::GameServer> StartLegacyServer()
{
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.push_back({ "Omaha holdem", "tables", 9, "" });
    return clienttest::StartServer(options);
}

// Flattens each record to its kind and detail, so one comparison covers both the steps and their
// order: kind "join" with detail "Lobby" becomes "join Lobby". The parameters are dropped here,
// and tests that need them read the records themselves.
std::vector<std::string> Steps(const std::vector<gameserver::GameCommandRecord>& records)
{
    std::vector<std::string> steps;
    for (const auto& r : records)
        steps.push_back(r.kind + " " + r.detail);
    return steps;
}
} // namespace roomjoinflowstests

using namespace roomjoinflowstests;

// The cases come in pairs that show where a rule stops. "sit & go" loses its blanks and sign with
// ruleC but keeps them without it. With ruleD the double blank goes from "big  table" yet stays in
// "big  room", so the rule is no general squeezing of blanks.
TEST(RoomJoinFlows, NameNormalisation)
{
    GameScope scope;
    struct Case
    {
        const char* text;
        bool ruleC, ruleD;
        const char* expected;
    } cases[] = {
        { "Omaha Hold'em", false, false, "Omaha holdem" },
        { "SIT-GO", false, false, "Sit go" },
        { "sit & go", true, false, "Sitgo" },
        { "sit & go", false, false, "Sit & go" },
        { "big  table", false, true, "Big table" },
        { "big  room", false, true, "Big  room" },
        // Capitals outside ASCII are lowered too, the first one raised again.
        { "ÉTOILE ÉCLAT", false, false, "Étoile éclat" },
        { "SALLE ÀÉÖ", false, false, "Salle àéö" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoomJoinFlowSupport::NormaliseName(c.text, c.ruleC, c.ruleD), c.expected);
    }
    // Unlike NormaliseName, this function does not raise the first letter at the end: "Texas"
    // comes back fully lowered, while "Poker night" keeps its capital.
    EXPECT_EQ(RoomJoinFlowSupport::NormaliseKind1Name("Texas"), "texas") << "neither rule: lower case";
    EXPECT_EQ(RoomJoinFlowSupport::NormaliseKind1Name("Poker night"), "Poker night");
    EXPECT_EQ(RoomJoinFlowSupport::NormaliseKind1Name("ÉTÉ"), "été") << "lower case beyond ASCII";
    EXPECT_EQ(bindingstest::Catch([] { RoomJoinFlowSupport::NormaliseName("", false, false); }).className, "System.ArgumentException");
}

// One row serves all the cases and only its label changes. The number is the part after the first
// slash, so "1/2/3" gives 2. "3" has no second part and falls back to 4, while "3/x" has one that
// is no number and gives 0.
TEST(RoomJoinFlows, ReadTableSize)
{
    GameScope scope;
    auto* row = scope.AddScript<RoomJoinFlow5>(GameClass("RoomJoinFlow5"));
    struct Case
    {
        const char* text; // null: no label
        int32_t expected;
    } cases[] = { { "3/5", 5 }, { "3", 4 }, { "3/x", 0 }, { "", 4 }, { "1/2/3", 2 }, { nullptr, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "<none>");
        row->OccupancyLabel = c.text ? GameScope::Label(c.text) : nullptr;
        // A label without its engine object counts as destroyed: give the live cases one.
        if (c.text != nullptr)
            row->OccupancyLabel->m_CachedPtr = row->m_CachedPtr;
        EXPECT_EQ(row->ReadTableSize(), c.expected);
        // The engine object is the row's and was only lent to the label, so the pointer is cleared
        // before the next case replaces the label.
        if (row->OccupancyLabel)
            row->OccupancyLabel->m_CachedPtr = nullptr;
    }
}

TEST(RoomJoinFlows, ARowOnAHostDifferingInLetterCaseReconnectsSignsInJoinsAndAnnounces)
{
    GameScope scope;
    ActiveSceneNamed lobby("Lobby");
    auto first = StartLegacyServer();
    auto second = StartLegacyServer();
    ASSERT_TRUE(first && second);
    LobbyController::currentGameKind = 2;
    PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "alice";

    SessionManager* session = SessionManager::GetInstance();
    // The session is on "localhost" and the row below names "LOCALHOST". The row is expected to
    // take that spelling for another host, and the second server's own port then shows which
    // server it reached.
    session->SetHost("localhost");
    session->Port = first->LegacyPort();
    session->gameVersion = "1.2.3";
    session->ConnectClient();
    // Each stage is awaited before the next begins, because the sign-in needs an open connection.
    // ASSERT ends the test here, since nothing after it means anything without the connection.
    ASSERT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
    session->GetClient().SendLogin(session->Zone, "alice", "");
    ASSERT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
    NetworkEvents::GetInstance()->Attach();

    auto* row = scope.AddScript<RoomJoinFlow2>(GameClass("RoomJoinFlow2"));
    row->RoomLabel = GameScope::Label("Omaha Hold'em");
    row->Host = ScriptStringNew("LOCALHOST");
    row->Port = second->LegacyPort();
    RoomController1::UseNewerClient = true; // the room entered before was a card room of the newer client
    row->Join();
    // Checked before a single frame has run: Join itself raises the flag, and the reconnection
    // then carries on over the following frames. By the time the announcement has arrived the flag
    // is down again.
    EXPECT_TRUE(session->Reconnecting);
    // Five records make up the full sequence: the sign-in, the lobby, the room and the two
    // commands. Waiting for the fifth means the last command has arrived, and the exact comparison
    // below also fails on a step that is repeated or out of order.
    ASSERT_TRUE(FramesUntil(scope, [&] { return second->GameRecords("alice").size() >= 5; }));
    const std::vector<std::string> expected = {
        "signIn alice", "join Lobby", "join Omaha holdem", "command enterRoom", "command playerInfo",
    };
    const auto records = second->GameRecords("alice");
    EXPECT_EQ(Steps(records), expected);
    // The version comes from the session's gameVersion and the name from the local player, both
    // set before the tap. Records 3 and 4 are the two commands, so these lines rely on the order
    // just compared.
    EXPECT_EQ(records[3].params.at("ver"), "1.2.3");
    EXPECT_EQ(records[4].params.at("name"), "alice");
    EXPECT_FALSE(session->Reconnecting);
    EXPECT_EQ(session->GetHost(), "LOCALHOST");
    // The key keeps the label's text as shown, although the server was sent the normalised "Omaha
    // holdem".
    EXPECT_EQ(NetworkEvents::GetInstance()->GroupE.Key, "Omaha Hold'em");
    EXPECT_TRUE(RoomJoinFlow2::Joined());
    // The room's exits go over the client it was joined through.
    auto* exits = scope.AddScript<TableExitButtons>(GameClass("TableExitButtons"));
    // UseNewerClient was true before the tap. The stand-up command can reach the older server only
    // if the join switched the exits back to the older client.
    exits->StandUp();
    ASSERT_TRUE(FramesUntil(scope, [&] { return second->GameRecords("alice").size() >= 6; }));
    EXPECT_EQ(Steps(second->GameRecords("alice")).back(), "command standUp");
    // The session comes from GetInstance() and is not one of this test's locals, so its connection
    // is closed by hand before the two servers go out of scope.
    session->GetClient().Disconnect();
}

namespace roomjoinflowstests
{
// The kind-4 join's scene loads recorded; at its end the newer join's hand-over, port and mode are
// put back.
struct Kind4JoinState
{
    SceneLoadsRecorded scenes;
    // Being a destructor, this also runs when a failed ASSERT leaves the test early. The tests
    // declare the state after the GameScope, so it is destroyed first and the cleanup still has a
    // live scope.
    ~Kind4JoinState()
    {
        ConnectionHandOver::Drop();
        // NewerClientPort is static and would carry a test server's port into later tests. The
        // number has to match the initial value in the header.
        RoomJoinFlow4::NewerClientPort = 9933;
        RoomController1::UseNewerClient = false;
    }
};

// HasRecordAmounts is not set here, so the row takes its stakes and limit from the labels and not
// from its own amounts. The defaults read as stakes of 1,000 and 2,500 and a limit of 50.
RoomJoinFlow4* Kind4Row(GameScope& scope, const char* label, const std::string& host, int32_t port)
{
    auto* row = scope.AddScript<RoomJoinFlow4>(GameClass("RoomJoinFlow4"));
    row->RoomLabel = GameScope::Label(label);
    row->StakesLabel = GameScope::Label("1K/2.5K");
    row->LimitLabel = GameScope::Label("50");
    row->Host = ScriptStringNew(host.c_str());
    row->Port = port;
    return row;
}
} // namespace roomjoinflowstests

TEST(RoomJoinFlow4, OnTheOlderClientARowOnAnotherServerSignsInEntersTheLobbyJoinsAndAnnounces)
{
    GameScope scope;
    Kind4JoinState state;
    ActiveSceneNamed lobby("Lobby");
    auto first = StartLegacyServer();
    auto second = StartLegacyServer();
    ASSERT_TRUE(first && second);
    LobbyController::currentGameKind = 4;
    PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dora";
    SessionManager* session = SessionManager::GetInstance();
    session->SetHost("localhost");
    session->Port = first->LegacyPort();
    session->ConnectClient();
    ASSERT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
    session->GetClient().SendLogin(session->Zone, "dora", "");
    ASSERT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
    NetworkEvents::GetInstance()->Attach();

    RoomJoinFlow4* row = Kind4Row(scope, "Omaha Hold'em", "127.0.0.1", second->LegacyPort());
    row->Join();
    // The row's port is the older server's and NewerClientPort was left alone, so Join picks the
    // older client and clears this flag at once.
    EXPECT_FALSE(RoomController1::UseNewerClient);
    ASSERT_TRUE(FramesUntil(scope, [&] { return second->GameRecords("dora").size() >= 5; }));
    const std::vector<std::string> expected = {
        "signIn dora", "join Lobby", "join Omaha holdem", "command enterRoom", "command playerInfo",
    };
    EXPECT_EQ(Steps(second->GameRecords("dora")), expected);
    EXPECT_FALSE(session->Reconnecting);
    EXPECT_EQ(NetworkEvents::GetInstance()->GroupF.Key, "Omaha Hold'em");
    EXPECT_TRUE(RequestedScenes().empty()) << "the older client's path loads no scene itself";
    session->GetClient().Disconnect();
}

TEST(RoomJoinFlow4, OnTheNewerClientTheRowSignsInThroughTheLoginFlowAndFillsTheKind4Record)
{
    GameScope scope;
    Kind4JoinState state;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    // Join chooses the client by comparing the row's port with this setting, so it has to be in
    // place before the tap.
    RoomJoinFlow4::NewerClientPort = server->Port();
    PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "erik";
    // The flow is not passed to the row. The row looks for it in the scene, so it has to exist
    // before Join is called.
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    NetworkEvents* events = NetworkEvents::GetInstance();
    // A value other than the joined room's id, so the later comparison shows that the join wrote
    // it.
    events->SelectedId = -1;

    RoomJoinFlow4* row = Kind4Row(scope, "TABLE 1", "127.0.0.1", server->Port());
    row->Join();
    EXPECT_TRUE(RoomController1::UseNewerClient);
    // Loading the scene is the join's last step, so once a load is requested the record is filled
    // and the connection handed over.
    ASSERT_TRUE(FramesUntil(scope, [&] { return !RequestedScenes().empty(); }));
    EXPECT_EQ(flow->userName, "erik");
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ GameLiterals::Network::kKind4TableScene });
    // The signed-in connection, in the joined room, waits for the table scene's manager.
    EXPECT_EQ(flow->GetClient(), nullptr);
    EXPECT_FALSE(flow->loggedIn);
    ServerClientFacade* handed = ConnectionHandOver::Waiting();
    ASSERT_NE(handed, nullptr);
    EXPECT_TRUE(handed->IsConnected());
    ASSERT_NE(handed->GetLastJoinedRoom(), nullptr);
    EXPECT_EQ(handed->GetLastJoinedRoom()->Name(), "Table 1");
    EXPECT_EQ(events->SelectedId, handed->GetLastJoinedRoom()->Id());
    ASSERT_TRUE(events->GroupF.Selection);
    const TableRecord4& record = *events->GroupF.Selection;
    // The limits are multiples of the limit label: 50 gives 500 for the lower one (times 10) and
    // 5,000 for the upper one (times 100).
    EXPECT_DOUBLE_EQ(record.LowerLimit, 500.0);
    EXPECT_DOUBLE_EQ(record.UpperLimit, 5000.0);
    EXPECT_DOUBLE_EQ(record.FirstStake, 1000.0);
    EXPECT_DOUBLE_EQ(record.SecondStake, 2500.0);
    EXPECT_FALSE(events->Callback.Contains(row)) << "the handler runs once per join";
    EXPECT_EQ(flow->GetReplyTypes().count(ReplyKindName(ReplyKind::Chat)), 1u);
    EXPECT_EQ(flow->GetReplyTypes().count(ReplyKindName(ReplyKind::Balance)), 1u);
    row->OnDestroy();
    EXPECT_TRUE(flow->GetReplyTypes().empty()) << "the row's teardown takes its reply types back";
}

// The first card room's server answers the join with the room's snapshot while the lobby still
// drains the connection: the row's join keeps it for the room's scene, which it then loads.
TEST(RoomJoinFlow4, TheFirstCardRoomsJoinKeepsTheSnapshotSentWithItAndOpensTheRoomsScene)
{
    GameScope scope;
    Kind4JoinState state;
    gameserver::GameServerOptions options;
    options.rooms.push_back({ GameLiterals::FirstRoomNewer::kRoomName, "tables", 9, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    RoomJoinFlow4::NewerClientPort = server->Port();
    PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "erik";
    LoginFlow* flow = scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    NetworkEvents* events = NetworkEvents::GetInstance();
    // The events object is shared between tests, and a snapshot left by an earlier one would
    // satisfy the final check without anything having arrived.
    events->PendingSnapshot.reset();

    RoomJoinFlow4* row = Kind4Row(scope, GameLiterals::FirstRoomNewer::kRoomName, "127.0.0.1", server->Port());
    row->Join();
    ASSERT_TRUE(FramesUntil(scope, [&] { return !RequestedScenes().empty(); }));
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ GameLiterals::CardRooms::kRooms[0].scene });
    EXPECT_EQ(flow->GetClient(), nullptr) << "the connection waits for the room's scene";
    ASSERT_NE(ConnectionHandOver::Waiting(), nullptr);
    EXPECT_EQ(ConnectionHandOver::Waiting()->GetLastJoinedRoom()->Name(), GameLiterals::FirstRoomNewer::kRoomName);
    // The snapshot follows the join's answer: drained with it, the lobby's flow kept it; still on
    // its way, the flow that takes the connection over with the room's kinds reads it.
    if (!events->PendingSnapshot)
    {
        // This local flow plays the part of the room scene's own flow. The snapshot's reply type
        // is entered before the first Update, because a message drained without its type in the
        // table could not be read as a snapshot.
        LoginFlow room;
        room.Adopt(ConnectionHandOver::Take());
        EXPECT_TRUE(room.loggedIn) << "signed in as the lobby left it";
        room.GetReplyTypes()[Room1Messages::kKindNames[Room1Messages::kSnapshotKind]] = Room1Messages::TypeOf(Room1Messages::kSnapshotKind);
        // The local flow was not added to the scope, so running frames does not update it. The
        // condition calls Update itself each time it is checked.
        EXPECT_TRUE(FramesUntil(scope, [&] {
            room.Update();
            return events->PendingSnapshot != nullptr;
        }));
        room.Reset();
    }
    ASSERT_TRUE(events->PendingSnapshot) << "the snapshot sent with the join reaches the room";
    EXPECT_EQ(events->PendingSnapshot->names.size(), 6u) << "the room's six server seats";
    events->PendingSnapshot.reset();
}

// The handler is called directly, without a server. Blanks around a number and group separators
// are accepted, a third part is ignored ("1,500/3K/9" gives 1500 and 3000), and the second stake
// may be smaller than the first ("0.5K/1" gives 500 and 1).
TEST(RoomJoinFlow4, TheJoinedHandlerReadsTheStakesAndTheLimit)
{
    GameScope scope;
    Kind4JoinState state;
    struct Case
    {
        const char* stakes;
        const char* limit;
        // The lower limit is ten times the limit label: "20" gives 200 and "1,000" gives 10000.
        // Failing cases carry zeros that are not compared.
        double first, second, lower; // when loaded
        const char* failure;         // the failure's class, or null
    } cases[] = {
        { "1K/2K", "20", 1000, 2000, 200, nullptr },
        { " 50 / 100 ", "1,000", 50, 100, 10000, nullptr },
        { "1,500/3K/9", "5", 1500, 3000, 50, nullptr },
        { "0.5K/1", "1", 500, 1, 10, nullptr },
        { "500", "20", 0, 0, 0, "System.IndexOutOfRangeException" },
        { "a/b", "20", 0, 0, 0, "System.FormatException" },
        { "1/2", "x", 0, 0, 0, "System.FormatException" },
    };
    NetworkEvents* events = NetworkEvents::GetInstance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stakes);
        RequestedScenes().clear();
        RoomJoinFlow4* row = Kind4Row(scope, "T", "h", 1);
        row->StakesLabel = GameScope::Label(c.stakes);
        row->LimitLabel = GameScope::Label(c.limit);
        events->GroupF.Selection = nullptr;
        // std::any is read back by its exact type, so the value has to hold a shared pointer to
        // ServerRoom, as make_shared returns here.
        auto room = std::make_shared<ServerRoom>(42, "T", "tables");
        auto failure = bindingstest::Catch([&] { row->OnNewerRoomJoined(std::any(room)); });
        EXPECT_EQ(events->SelectedId, 42);
        ASSERT_TRUE(events->GroupF.Selection) << "the fresh record is in place before the labels are read";
        if (c.failure != nullptr)
        {
            EXPECT_EQ(failure.className, c.failure);
            // The labels are read before the scene is requested, so an unreadable amount leaves
            // the player in the lobby and no table opens on a half-filled record.
            EXPECT_TRUE(RequestedScenes().empty());
            continue;
        }
        EXPECT_TRUE(failure.className.empty()) << failure.className;
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->FirstStake, c.first);
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->SecondStake, c.second);
        EXPECT_DOUBLE_EQ(events->GroupF.Selection->LowerLimit, c.lower);
        EXPECT_EQ(RequestedScenes().size(), 1u);
    }
}

// The joined room's name picks the table scene: a three-card room's prefix in any letter case
// gives the three-card screen, every other name the first table screen.
TEST(RoomJoinFlow4, AThreeCardRoomOpensTheThreeCardScreenTheFirstCardRoomItsSceneAndAnyOtherTheTableScreen)
{
    GameScope scope;
    Kind4JoinState state;
    struct Case
    {
        const char* room;
        const char* scene;
    } cases[] = {
        { "Three card 2", GameLiterals::ThreeCardScene::kSceneName }, { "THREE CARD", GameLiterals::ThreeCardScene::kSceneName },
        { "Table 1", GameLiterals::Network::kKind4TableScene },         { "Threecard 2", GameLiterals::Network::kKind4TableScene },
        { "My three card", GameLiterals::Network::kKind4TableScene },   { "", GameLiterals::Network::kKind4TableScene },
        { GameLiterals::FirstRoomNewer::kRoomName, GameLiterals::CardRooms::kRooms[0].scene },
        { "FIRST ROOM NEWER", GameLiterals::Network::kKind4TableScene }, // the room's name exactly
        { GameLiterals::CardRooms::kRooms[0].name, GameLiterals::Network::kKind4TableScene }, // the older server's room
    };
    // The near misses mark the limits of the match: "Threecard 2" lacks the blank and "My three
    // card" does not begin with the prefix. The first card room is compared letter for letter, so
    // its name in capitals opens the table screen.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.room);
        RequestedScenes().clear();
        RoomJoinFlow4* row = Kind4Row(scope, "T", "h", 1);
        // The amounts must be readable even though this test does not check them, because the
        // handler would otherwise fail before it picks a scene.
        row->StakesLabel = GameScope::Label("1K/2K");
        row->LimitLabel = GameScope::Label("20");
        row->OnNewerRoomJoined(std::any(std::make_shared<ServerRoom>(7, c.room, "tables")));
        EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ c.scene });
    }
}

// The run's newer-client port, as the Player's option gives it: decimal digits, 1 to 65535.
TEST(RoomJoinFlow4, TheNewerClientPortSettingTakesOnlyAPortOf1To65535)
{
    struct Case
    {
        const char* text;
        bool taken;
        int32_t port; // after the call (7 when refused: left as it was)
    } cases[] = {
        { "9933", true, 9933 }, { "1", true, 1 },       { "65535", true, 65535 }, { "00080", true, 80 },
        { "0", false, 7 },      { "65536", false, 7 },  { "", false, 7 },         { "-1", false, 7 },
        { "99 ", false, 7 },    { "123456", false, 7 }, { "0x50", false, 7 },     { "+80", false, 7 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // None of the accepted texts gives 7, so finding it afterwards shows that a refused text
        // left the port untouched. "65536" is one past the range, and "00080" shows that leading
        // zeros are allowed.
        int32_t port = 7;
        EXPECT_EQ(RoomJoinFlow4::ParsePort(c.text, port), c.taken);
        EXPECT_EQ(port, c.port);
    }
}
