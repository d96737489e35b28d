// The dealer tables' driven clock: it stands until the test (or a road's Player) moves it, the
// first card room over the newer protocol keeps its time by it like the other dealer tables, and
// once released it runs on from where it stood.
#include "Tools/GameServer/GameServer.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/FirstRoomNewerTable.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(GameServerClock, ADrivenClockStandsUntilMovedAndRunsOnFromWhereItStoodOnceReleased)
{
    gameserver::GameServerOptions options;
    options.drivenClock = true;
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->ClockNow(), 0);
    ASSERT_TRUE(server->AdvanceClock(1500));
    ASSERT_TRUE(server->AdvanceClock(-20)) << "a step back is no step";
    EXPECT_EQ(server->ClockNow(), 1500);
    server->ReleaseClock();
    const int64_t released = server->ClockNow();
    EXPECT_GE(released, 1500);
    // What would still move it comes too late: it keeps its own pace, far short of a day's step.
    ASSERT_TRUE(server->AdvanceClock(86400000));
    EXPECT_LT(server->ClockNow(), released + 86400000);
    EXPECT_GE(server->ClockNow(), released);

    // A server on its own clock is not driven.
    auto own = clienttest::StartServer({});
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->AdvanceClock(1000));
}

// The first card room's countdown runs on the dealer tables' clock: on a driven clock it ends
// when the clock has moved its seconds on, before a request sent after the move is answered (the
// countdown with nobody's bet starts again), and not at all while the clock stands.
TEST(GameServerClock, TheNewerFirstCardRoomsCountdownRunsOnTheDrivenClock)
{
    namespace R1 = Game::Room1Literals;
    namespace K = Game::Room1Literals::Keys;
    namespace RK = Game::Room1Literals::RequestKinds;
    namespace Type = ProtocolLiterals::ClientEventType;
    namespace EventKey = ProtocolLiterals::ClientEventKey;
    using gameserver::FirstRoomNewerTable;
    const std::string room = GameLiterals::FirstRoomNewer::kRoomName;
    gameserver::GameServerOptions options;
    options.drivenClock = true;
    options.rooms.push_back({ room, "tables", 9, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;
    ServerClientFacade facade;
    // The messages of the room in the order they came: the countdowns' starts and the chat lines.
    std::vector<std::string> heard;
    bool joined = false, seated = false;
    facade.AddEventListener(Type::kRoomJoined, clienttest::MakeListener(&facade, 1, [&](ServerEvent&) { joined = true; }));
    facade.AddEventListener(Type::kExtensionResponse, clienttest::MakeListener(&facade, 2, [&](ServerEvent& e) {
        const std::optional<std::string>* named = e.Param<std::optional<std::string>>(EventKey::kCommand);
        const std::string command = named && *named ? **named : std::string();
        const TypedObjectPtr data = *e.Param<TypedObjectPtr>(EventKey::kParameters);
        if (command == R1::kMessageKinds[5] && data && data->GetText(K::kPlayerName) == std::optional<std::string>("kim"))
            seated = true;
        if (command == R1::kMessageKinds[16] || command == GameLiterals::Tables::kChatReplyName)
            heard.push_back(command);
    }));
    ASSERT_TRUE(clienttest::ConnectAndSignIn(facade, server->Port(), "kim"));
    RoomJoinRequest join(room);
    facade.Send(join);
    ASSERT_TRUE(clienttest::PumpUntil(facade, [&] { return joined; }));
    const auto send = [&facade](int32_t kind, const std::shared_ptr<TypedObject>& params) {
        ExtensionCommandRequest request(RK::kNames[kind], params);
        facade.Send(request);
    };
    auto sit = TypedObject::NewInstance();
    sit->PutInt(K::kSeat, 2);
    sit->PutDouble(K::kBuyIn, double(FirstRoomNewerTable::kBuyIn));
    send(RK::kSitDown, sit);
    const auto chat = [&](const char* text) {
        auto line = TypedObject::NewInstance();
        line->PutText(K::kChatText, std::string(text));
        send(RK::kChat, line);
        const size_t lines = std::count(heard.begin(), heard.end(), GameLiterals::Tables::kChatReplyName);
        EXPECT_TRUE(clienttest::PumpUntil(facade, [&] { return size_t(std::count(heard.begin(), heard.end(), GameLiterals::Tables::kChatReplyName)) > lines; }));
    };
    // The sit opens the bets: the countdown's start, then a chat line answered while it runs.
    chat("first");
    ASSERT_TRUE(seated);
    const std::vector<std::string> opened = heard;
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), GameLiterals::Tables::kChatReplyName);
    const size_t starts = size_t(std::count(opened.begin(), opened.end(), R1::kMessageKinds[16]));
    EXPECT_GE(starts, 1u);
    ASSERT_TRUE(server->AdvanceClock(int64_t(FirstRoomNewerTable::kCountdownSeconds) * 1000 - 1));
    chat("second");
    EXPECT_EQ(size_t(std::count(heard.begin(), heard.end(), R1::kMessageKinds[16])), starts) << "the countdown ended before its seconds";
    ASSERT_TRUE(server->AdvanceClock(1));
    chat("third");
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(size_t(std::count(heard.begin(), heard.end(), R1::kMessageKinds[16])), starts + 1) << "the countdown did not start again";
    EXPECT_EQ(heard[heard.size() - 2], R1::kMessageKinds[16]) << "the countdown's new start came after the line sent later";
}
