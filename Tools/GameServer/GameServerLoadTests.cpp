// Load: 200 clients on 127.0.0.1 sign in, join rooms and each exchange 100 extension
// messages with the server. Every client must get every answer, in the order it sent them.
// The rate is printed for the record; nothing is asserted about speed.
#include "Tools/GameServer/GameServer.h"

#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace gameserverloadtests_detail
{
namespace Type = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;
using namespace clienttest;

constexpr int kClients = 200;
constexpr int kMessagesPerClient = 100;
constexpr int kRooms = 10;
constexpr std::chrono::milliseconds kPhaseLimit{60000};

struct Client
{
    std::unique_ptr<ServerClientFacade> facade = std::make_unique<ServerClientFacade>();
    bool connected = false;
    bool failed = false;
    bool signedIn = false;
    bool joined = false;
    std::vector<int32_t> received; // sequence numbers, in arrival order
};

TEST(GameServerLoad, TwoHundredClientsExchangeExtensionMessagesWithoutLossOrReordering)
{
    gameserver::GameServerOptions options;
    options.rooms.clear();
    for (int r = 0; r < kRooms; ++r)
        options.rooms.push_back({"Load " + std::to_string(r), "load", 100, ""});
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    std::vector<Client> clients(kClients);
    std::vector<ServerClientFacade*> all;
    for (int i = 0; i < kClients; ++i)
    {
        Client& c = clients[i];
        all.push_back(c.facade.get());
        c.facade->SetUseHttpTunnel(false);
        c.facade->AddEventListener(Type::kConnection, MakeListener(&c, 1, [&c](ServerEvent& e) {
                                       (*e.Param<bool>(EventKey::kSuccess) ? c.connected : c.failed) = true;
                                   }));
        c.facade->AddEventListener(Type::kSignIn, MakeListener(&c, 2, [&c](ServerEvent&) { c.signedIn = true; }));
        c.facade->AddEventListener(Type::kRoomJoined, MakeListener(&c, 3, [&c](ServerEvent&) { c.joined = true; }));
        c.facade->AddEventListener(Type::kExtensionResponse, MakeListener(&c, 4, [&c](ServerEvent& e) {
                                       auto params = *e.Param<TypedObjectPtr>(EventKey::kParameters);
                                       c.received.push_back(params->GetInt("seq"));
                                   }));
        c.facade->Connect(std::string("127.0.0.1"), server->Port());
    }
    auto count = [&](bool Client::*flag) {
        int n = 0;
        for (const Client& c : clients)
            n += c.*flag ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(PumpUntil(all, [&] { return count(&Client::connected) + count(&Client::failed) == kClients; }, kPhaseLimit));
    ASSERT_EQ(count(&Client::connected), kClients);

    for (int i = 0; i < kClients; ++i)
    {
        SignInRequest signIn("load" + std::to_string(i), std::nullopt, std::string("Poker"));
        clients[i].facade->Send(signIn);
    }
    ASSERT_TRUE(PumpUntil(all, [&] { return count(&Client::signedIn) == kClients; }, kPhaseLimit));

    for (int i = 0; i < kClients; ++i)
    {
        RoomJoinRequest join(std::string("Load " + std::to_string(i % kRooms)));
        clients[i].facade->Send(join);
    }
    ASSERT_TRUE(PumpUntil(all, [&] { return count(&Client::joined) == kClients; }, kPhaseLimit));

    const auto start = std::chrono::steady_clock::now();
    for (int m = 0; m < kMessagesPerClient; ++m)
        for (int i = 0; i < kClients; ++i)
        {
            auto params = TypedObject::NewInstance();
            params->PutInt("seq", m);
            params->PutText("from", "load" + std::to_string(i));
            ExtensionCommandRequest echo(std::string("echo"), params, clients[i].facade->GetLastJoinedRoom());
            clients[i].facade->Send(echo);
        }
    const bool complete = PumpUntil(all, [&] {
        for (const Client& c : clients)
            if (c.received.size() < size_t(kMessagesPerClient))
                return false;
        return true;
    }, kPhaseLimit);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ load     ] %d clients x %d extension round trips: %.0f messages/s\n", kClients, kMessagesPerClient,
                2.0 * kClients * kMessagesPerClient / (seconds > 0 ? seconds : 1e-9));
    ASSERT_TRUE(complete);
    std::vector<int32_t> expected(kMessagesPerClient);
    for (int m = 0; m < kMessagesPerClient; ++m)
        expected[m] = m;
    for (int i = 0; i < kClients; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(clients[i].received, expected);
    }
    const gameserver::GameServerStats stats = server->Stats();
    EXPECT_EQ(stats.requestsByAction.at(ProtocolLiterals::SystemAction::kExtension), kClients * kMessagesPerClient);
    EXPECT_EQ(stats.badPackets, 0);
    for (Client& c : clients)
        c.facade->Disconnect();
}
} // namespace gameserverloadtests_detail
