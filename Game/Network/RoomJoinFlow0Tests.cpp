// The kind-0 table row against the local game server on 127.0.0.1: what a tap, a locked tap, a
// password submission and a reconnection send, and in which order.
#include "Game/Network/RoomJoinFlow0.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Game;
using namespace gametest;

namespace roomjoinflow0tests
{
std::vector<std::string> Commands(const std::vector<gameserver::GameCommandRecord>& records)
{
    return gameserver::CommandNames(records);
}

// The record gives its parameters sorted by key, not in the order sent: a join sent as t, sk, pf
// reads back as pf, sk, t. The sending order is therefore checked on JoinTableParameters itself.
std::vector<std::string> Keys(const gameserver::GameCommandRecord& record)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.params)
        keys.push_back(key);
    return keys;
}

// The session signed in to a server on 127.0.0.1 and in its lobby room, and a kind-0 row.
struct TableFixture
{
    // Declared first and so destroyed last: the row's scope outlives the server, which goes away
    // after the destructor body has disconnected the client.
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = nullptr;
    RoomJoinFlow0* row = nullptr;

    // Each request is followed by a wait for the state that the next one needs: connected, then
    // logged in, then in the lobby room. The row's commands go to the active room, so a test must
    // not start before the last wait ends.
    explicit TableFixture(const char* label = "5")
    {
        gameserver::GameServerOptions options;
        // Port 0 lets the server pick a free port; the session and the row both read the real one
        // from LegacyPort().
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "bob";
        // The fixture runs no session-start command, so the key that a join must carry is set by
        // hand.
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey = "key-1";
        session = SessionManager::GetInstance();
        session->SetHost("127.0.0.1");
        session->Port = server->LegacyPort();
        session->platformTag = "linux";
        session->ConnectClient();
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
        session->GetClient().SendLogin(session->Zone, "bob", "");
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
        NetworkEvents::GetInstance()->Attach();
        session->GetClient().JoinRoom(NetworkEvents::LobbyRoomName);
        EXPECT_TRUE(FramesUntil(scope, [&] { return NetworkEvents::GetInstance()->JoinedRoom != nullptr; }));
        row = scope.AddScript<RoomJoinFlow0>(GameClass("RoomJoinFlow0"));
        row->TableLabel = GameScope::Label(label);
        // The same text as the session's host, so a tap sends directly. The reconnection test
        // replaces it.
        row->Host = ScriptStringNew("127.0.0.1");
        row->Port = server->LegacyPort();
    }
    ~TableFixture() { session->GetClient().Disconnect(); }
};
} // namespace roomjoinflow0tests

using namespace roomjoinflow0tests;

TEST(RoomJoinFlow0, JoinTableParametersInTheirOrder)
{
    TableFixture f;
    f.row->Password = ScriptStringNew("secret");
    // The second case shows the place of the password, between the table and the session key, not
    // at the end.
    struct Case
    {
        bool withPassword;
        std::vector<std::string> keys;
    } cases[] = { { false, { "t", "sk", "pf" } }, { true, { "t", "pw", "sk", "pf" } } };
    for (const Case& c : cases)
    {
        std::vector<std::string> keys;
        for (const auto& [key, value] : f.row->JoinTableParameters(c.withPassword))
            keys.push_back(std::get<std::string>(key));
        EXPECT_EQ(keys, c.keys);
    }
    // Parsing stops at the x before any digit, so TableNumber raises instead of returning 0.
    f.row->TableLabel = GameScope::Label("x7");
    EXPECT_EQ(bindingstest::Catch([&] { f.row->TableNumber(); }).className, "System.FormatException");
}

// The server's records add up over the whole test: one after the tap, two after the submission,
// and still two after the empty password and the locked tap. The order of the parts matters for
// these counts.
TEST(RoomJoinFlow0, TapsAndSubmissionsOnTheSessionsHost)
{
    TableFixture f;
    ASSERT_TRUE(f.server);
    // An unlocked tap: one join-table with KT, KU, KS.
    f.row->Join();
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return Commands(f.server->GameRecords("bob")).size() == 1; }));
    auto records = f.server->GameRecords("bob");
    EXPECT_EQ(records.back().detail, "joinTable");
    EXPECT_EQ(Keys(records.back()), (std::vector<std::string>{ "pf", "sk", "t" }));
    EXPECT_EQ(records.back().params.at("t"), "5");
    EXPECT_EQ(records.back().params.at("sk"), "key-1");
    // SendJoinTable stores the number parsed from the label "5", so this holds without any reply
    // from the server.
    EXPECT_EQ(NetworkEvents::GetInstance()->SelectedId, 5);

    // A submission carries the password.
    f.row->PasswordField = GameScope::Label("secret");
    f.row->SubmitPassword();
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return Commands(f.server->GameRecords("bob")).size() == 2; }));
    records = f.server->GameRecords("bob");
    EXPECT_EQ(records.back().params.at("pw"), "secret");

    // An empty password shows the message and sends nothing.
    f.row->PasswordField = GameScope::Label("");
    // The count is taken just before the call, so the check is on the growth by one and not on a
    // total.
    const size_t messages = UIManager::GetInstance()->messages.size();
    f.row->SubmitPassword();
    EXPECT_EQ(UIManager::GetInstance()->messages.size(), messages + 1);

    // A locked tap opens the panel, hands it the row and sends nothing.
    ::GameObject* panelObject = nullptr;
    // The script must exist before the locked tap, because Join raises a null reference error when
    // there is no panel instance.
    f.scope.AddScript<TablePasswordPanel>(GameClass("TablePasswordPanel"), true, &panelObject);
    ScriptRef<OrvexEngine::GameObject> passwordPanel = f.scope.MakeObject("PasswordPanel");
    // Starts inactive, so the later check on get_activeSelf proves that Join switched it on.
    passwordPanel->SetActive(false);
    f.row->PasswordPanel = passwordPanel;
    f.row->Locked = true;
    // Both counters are noted before the tap: a locked tap still plays the click but must not show
    // the loading view.
    const int32_t shows = UIManager::GetInstance()->loadingShows;
    const int32_t clicks = SoundController::GetInstance()->played;
    f.row->Join();
    EXPECT_TRUE(passwordPanel->get_activeSelf());
    EXPECT_EQ(TablePasswordPanel::GetInstance()->pendingRow.Get(), f.row);
    EXPECT_EQ(UIManager::GetInstance()->loadingShows, shows) << "no overlay";
    EXPECT_EQ(SoundController::GetInstance()->played, clicks + 1);
    // Gives a command sent by mistake a few frames to reach the server before the count is checked
    // again.
    f.scope.Frames(5);
    EXPECT_EQ(Commands(f.server->GameRecords("bob")).size(), 2u);
}

// Each case builds a new fixture and a second server. The row labelled "VII" passes through the
// same reconnection and fails at the number, so its list ends one command earlier.
TEST(RoomJoinFlow0, AReconnectionRunsSessionStartAndTableListBeforeTheJoin)
{
    struct Case
    {
        const char* name;
        const char* label;
        std::vector<std::string> commands;
    } cases[] = {
        { "a numbered table", "7", { "startSession", "tableList", "joinTable" } },
        { "a label that is no number", "VII", { "startSession", "tableList" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableFixture f(c.label);
        ASSERT_TRUE(f.server);
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        auto other = clienttest::StartServer(options);
        ASSERT_TRUE(other);
        f.row->Host = ScriptStringNew("localhost");
        f.row->Port = other->LegacyPort();
        const int32_t keepAlives = f.session->keepAliveStarts;
        // Created before the tap so that it is already capturing when the label error is logged.
        LogCapture log;
        f.row->Join();
        PlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        NetworkEvents* events = NetworkEvents::GetInstance();
        // The lobby's reply handling stands in here: the session key, then the table list.
        const size_t expected = c.commands.size();
        // The condition also drives the flow, as it is evaluated again while frames run. One
        // record means that session start has arrived, so the key is filled in; two mean that the
        // table list was asked for, so its flag is set. For "VII" the count of two is reached
        // before the label is parsed, so the test also waits for Reconnecting to clear.
        ASSERT_TRUE(FramesUntil(f.scope, [&] {
            const auto commands = Commands(other->GameRecords("bob"));
            if (commands.size() == 1 && player->SessionKey.empty())
                player->SessionKey = "key-2";
            if (commands.size() == 2)
                events->TableListReceived = true;
            return commands.size() == expected && !f.session->Reconnecting;
        }));
        // Extra frames let a surplus command show up, which the exact comparison of the list would
        // then catch.
        f.scope.Frames(3);
        EXPECT_EQ(Commands(other->GameRecords("bob")), c.commands);
        EXPECT_EQ(f.session->keepAliveStarts, keepAlives + 1);
        EXPECT_FALSE(f.session->Reconnecting);
        if (expected == 2)
        {
            EXPECT_TRUE(log.Contains("VII")) << "the label is logged";
        }
    }
}
