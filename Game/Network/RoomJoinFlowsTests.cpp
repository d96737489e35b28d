// The lobby's room-join flows: name normalisation, the table size, and a tap on a row against
// two local game servers on 127.0.0.1 (the session on the first, the row's room on the second).
#include "Game/Network/RoomJoinFlows.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Lobby/LobbySettings.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Game;
using namespace gametest;

namespace roomjoinflowstests
{
std::unique_ptr<gameserver::GameServer> StartLegacyServer()
{
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.push_back({ "Omaha holdem", "tables", 9, "" });
    return clienttest::StartServer(options);
}

std::vector<std::string> Steps(const std::vector<gameserver::GameCommandRecord>& records)
{
    std::vector<std::string> steps;
    for (const auto& r : records)
        steps.push_back(r.kind + " " + r.detail);
    return steps;
}
} // namespace roomjoinflowstests

using namespace roomjoinflowstests;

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
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoomJoinFlowSupport::NormaliseName(c.text, c.ruleC, c.ruleD), c.expected);
    }
    EXPECT_EQ(RoomJoinFlowSupport::NormaliseKind1Name("Texas"), "texas") << "neither rule: lower case";
    EXPECT_EQ(RoomJoinFlowSupport::NormaliseKind1Name("Poker night"), "Poker night");
    EXPECT_EQ(bindingstest::Catch([] { RoomJoinFlowSupport::NormaliseName("", false, false); }).className, "System.ArgumentException");
}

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
    LobbySettings::SelectedGameKind = 2;
    PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "alice";

    SessionManager* session = SessionManager::GetInstance();
    session->SetHost("localhost");
    session->Port = first->LegacyPort();
    session->gameVersion = "1.2.3";
    session->ConnectClient();
    ASSERT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
    session->GetClient().SendLogin(session->Zone, "alice", "");
    ASSERT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
    NetworkEvents::GetInstance()->Attach();

    auto* row = scope.AddScript<RoomJoinFlow2>(GameClass("RoomJoinFlow2"));
    row->RoomLabel = GameScope::Label("Omaha Hold'em");
    row->Host = ScriptStringNew("LOCALHOST");
    row->Port = second->LegacyPort();
    row->Join();
    EXPECT_TRUE(session->Reconnecting);
    ASSERT_TRUE(FramesUntil(scope, [&] { return second->GameRecords("alice").size() >= 5; }));
    const std::vector<std::string> expected = {
        "signIn alice", "join Lobby", "join Omaha holdem", "command enterRoom", "command playerInfo",
    };
    const auto records = second->GameRecords("alice");
    EXPECT_EQ(Steps(records), expected);
    EXPECT_EQ(records[3].params.at("ver"), "1.2.3");
    EXPECT_EQ(records[4].params.at("name"), "alice");
    EXPECT_FALSE(session->Reconnecting);
    EXPECT_EQ(session->GetHost(), "LOCALHOST");
    EXPECT_EQ(NetworkEvents::GetInstance()->GroupE.Key, "Omaha Hold'em");
    EXPECT_TRUE(RoomJoinFlow2::Joined());
    session->GetClient().Disconnect();
}
