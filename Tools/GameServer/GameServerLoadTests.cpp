// Load: 200 clients on 127.0.0.1 sign in, join rooms and each exchange 100 extension
// messages with the server. Every client must get every answer, in the order it sent them.
// And 50 dealer tables of five bots and one seated test client each, ten at each table the dealer
// speaks to (the first table screen, the second table screen and the three-card screen on the
// newer protocol, tables A2 and B on the older one), play for twenty seconds: every hand a client saw
// start ends once, hand numbers run on, the chips of every table stay the same and no link drops.
// Fifty banker rooms, half of them table C's three-card rooms, play twenty seconds of rounds
// alike. The rates are printed for the record; nothing is asserted about speed.
#include "Tools/GameServer/GameServer.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Tools/GameServer/Dealer/BankerTable.h"
#include "Tools/GameServer/Dealer/TableDealer.h"

#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <thread>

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

// Each table's client on its way in: connected, signed in, given the room list, in its room.
struct ClientSteps
{
    std::vector<bool> connected, signedIn, listed, joined;

    explicit ClientSteps(int tables) : connected(size_t(tables), false), signedIn(size_t(tables), false), listed(size_t(tables), false), joined(size_t(tables), false) {}
    // Table t's older-protocol client reports its steps here (a dropped link adds to lost), its
    // events queued for the test's pump.
    void Watch(LegacyServerClient& client, int t, int& lost)
    {
        client.QueueEvents = true;
        client.TunnelFallback = false;
        client.Handlers().ConnectionResult().Add([this, t](bool success, const std::string&) { connected[size_t(t)] = success; });
        client.Handlers().SignInResult().Add([this, t](bool success, const std::string&, const std::string&) { signedIn[size_t(t)] = success; });
        client.Handlers().RoomList().Add([this, t](const LegacyRoomTablePtr&) { listed[size_t(t)] = true; });
        client.Handlers().RoomJoined().Add([this, t](const LegacyRoomPtr&) { joined[size_t(t)] = true; });
        client.Handlers().ConnectionLost().Add([&lost] { ++lost; });
    }
    static bool All(const std::vector<bool>& flags) { return std::find(flags.begin(), flags.end(), false) == flags.end(); }
};

constexpr int kDealerTables = 50;
constexpr int kBotsPerTable = 5;
// Long enough for hundreds of hands at every table (their pauses are a tenth of a second), the
// chips looked at four times on the way.
constexpr std::chrono::seconds kPlayTime{20};

// The table each dealer room's client sits at: table t is of kind t % 5.
enum class LoadTable
{
    FirstScreen,
    A2,
    SecondScreen,
    B,
    ThreeCard,
};
constexpr LoadTable kLoadTables[] = { LoadTable::FirstScreen, LoadTable::A2, LoadTable::SecondScreen, LoadTable::B, LoadTable::ThreeCard };

// A newer-protocol table's words for what the load client does and watches: its sit-down (and the
// key its seated reply names the player under), a hand's start (and its number's key, or none:
// the client then counts the hands itself), the hand's end, the turn's options and the action.
// onceAHand: the end comes exactly once a hand, so a second one means a start was lost.
struct NewerWords
{
    const char* sitDown;
    const char* seatedName;
    const char* handStart;
    const char* handNumber;
    const char* handEnd;
    const char* options;
    const char* action;
    const char* actionKey;
    const char* call;
    bool onceAHand;
};

NewerWords WordsOf(LoadTable table)
{
    namespace TS = GameLiterals::TableScreen;
    namespace TV = GameLiterals::TableViews;
    namespace TC = GameLiterals::ThreeCardTable;
    if (table == LoadTable::SecondScreen)
        return { TV::kCmdSitDown, TV::kKeyPlayerName, TV::kCmdNewHand, nullptr, TV::kCmdShowdown, TV::kCmdYourOptions, TV::kCmdPlayerAction, TV::kKeyAction, TV::kActionCall, true };
    if (table == LoadTable::ThreeCard)
        return { TC::kCmdSitDown, TC::kKeyUserName, TC::kCmdHandStart, nullptr, TC::kCmdWinners, TC::kCmdActionOptions, TC::kCmdPlayerAction, TC::kKeyAction, TC::kActionCall, true };
    return { TS::kCmdSitDown, TS::kKeyUserName, TS::kCmdHandStart, TS::kKeyHandNumber, TS::kCmdHandResult, TS::kCmdActionOptions, TS::kCmdPlayerAction, TS::kKeyAction, TS::kActionCall, false };
}

// One seated test client's view of its table: each hand it saw start and end, by number.
struct TableView
{
    std::string user;
    std::string room;
    bool seated = false;
    int current = -1;
    std::map<int, std::pair<bool, bool>> hands; // number: started, ended
    bool frozen = false;                        // between hands after the run: nothing more kept
    int lost = 0;
    int ended = 0; // ends of a hand already ended, where the end comes once a hand

    // hand: the hand's number, or -1 where the table sends none (the next one counted here).
    void Start(int hand)
    {
        if (frozen)
            return;
        current = hand >= 0 ? hand : current < 0 ? 1 : current + 1;
        hands[current].first = true;
    }
    void End(bool stopping, bool onceAHand = false)
    {
        if (frozen || current < 0)
            return;
        ended += onceAHand && hands[current].second ? 1 : 0;
        hands[current].second = true;
        frozen = stopping;
    }
};

TEST(GameServerLoad, FiftyDealerTablesOfBotsAndAClientEachPlayAtEveryTableTheDealerSpeaksTo)
{
    namespace lit = GameLiterals::TableScreen;
    namespace A2L = GameLiterals::TableA2;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    for (int t = 0; t < kDealerTables; ++t)
    {
        gameserver::RoomConfig room{ "Load table " + std::to_string(t), "tables", 20, "" };
        room.dealer = true;
        room.table.bots = kBotsPerTable;
        room.table.botDelayMs = 0;
        room.table.handPauseMs = 100;
        room.table.turnMs = 600000; // the clients answer every turn; nobody times out
        room.table.seed = uint64_t(t + 1);
        const LoadTable table = kLoadTables[t % 5];
        if (table == LoadTable::B)
            room.olderTable = gameserver::OlderTable::B;
        if (table == LoadTable::ThreeCard)
        {
            room.table.kind = gameserver::TableKind::ThreeCard;
            room.table.ante = 10;
        }
        options.rooms.push_back(room);
    }
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;
    const int64_t tableChips = int64_t(kBotsPerTable + 1) * gameserver::Ledger::kDefaultBalance;

    // The first, second and three-card screens' tables have a newer client, tables A2 and B an
    // older one.
    std::vector<TableView> views(kDealerTables);
    bool stopping = false;
    std::vector<std::unique_ptr<ServerClientFacade>> newer;
    std::vector<std::unique_ptr<LegacyServerClient>> older;
    std::vector<int> newerTable, olderTable;
    ClientSteps steps(kDealerTables);
    for (int t = 0; t < kDealerTables; ++t)
    {
        TableView& view = views[size_t(t)];
        view.user = "player" + std::to_string(t);
        view.room = "Load table " + std::to_string(t);
        const LoadTable table = kLoadTables[t % 5];
        if (table != LoadTable::A2 && table != LoadTable::B)
        {
            newer.push_back(std::make_unique<ServerClientFacade>());
            newerTable.push_back(t);
            ServerClientFacade& facade = *newer.back();
            const NewerWords words = WordsOf(table);
            facade.SetUseHttpTunnel(false);
            facade.AddEventListener(Type::kConnection, MakeListener(&view, 1, [&, t](ServerEvent& e) { steps.connected[size_t(t)] = *e.Param<bool>(EventKey::kSuccess); }));
            facade.AddEventListener(Type::kSignIn, MakeListener(&view, 2, [&, t](ServerEvent&) { steps.signedIn[size_t(t)] = steps.listed[size_t(t)] = true; }));
            facade.AddEventListener(Type::kRoomJoined, MakeListener(&view, 3, [&, t](ServerEvent&) { steps.joined[size_t(t)] = true; }));
            facade.AddEventListener(Type::kConnectionLost, MakeListener(&view, 4, [&view](ServerEvent&) { ++view.lost; }));
            facade.AddEventListener(Type::kExtensionResponse, MakeListener(&view, 5, [&view, &facade, &stopping, words, table](ServerEvent& e) {
                const std::optional<std::string>* named = e.Param<std::optional<std::string>>(EventKey::kCommand);
                const std::string command = named && *named ? **named : std::string();
                const TypedObjectPtr envelope = *e.Param<TypedObjectPtr>(EventKey::kParameters);
                const TypedObjectRef data = envelope ? envelope->GetObject(lit::kKeyData) : nullptr;
                if (!data)
                    return;
                if (command == words.sitDown && data->GetText(words.seatedName) == std::optional<std::string>(view.user))
                    view.seated = true;
                else if (command == words.handStart)
                    view.Start(words.handNumber ? data->GetInt(words.handNumber) : -1);
                // The second table's showdown comes once a pot won: the main pot's ends the hand.
                else if (command == words.handEnd &&
                         (table != LoadTable::SecondScreen || data->GetInt(GameLiterals::TableViews::kKeyPotIndex) == 1))
                    view.End(stopping, words.onceAHand);
                else if (command == words.options)
                {
                    auto call = TypedObject::NewInstance();
                    call->PutText(words.actionKey, std::string(words.call));
                    ExtensionCommandRequest request(std::string(words.action), call, facade.GetLastJoinedRoom());
                    facade.Send(request);
                }
            }));
            facade.Connect(std::string("127.0.0.1"), server->Port());
        }
        else
        {
            older.push_back(std::make_unique<LegacyServerClient>());
            olderTable.push_back(t);
            LegacyServerClient& client = *older.back();
            steps.Watch(client, t, view.lost);
            client.Handlers().ExtensionResponse().Add([&view, &client, &stopping](const std::any& payload, const std::string&) {
                const LegacyDataObjectPtr* object = std::any_cast<LegacyDataObjectPtr>(&payload);
                if (object == nullptr || (*object)->GetString(std::string(A2L::KeyReplyTo)))
                    return;
                const LegacyDataObject& r = **object;
                const std::string* command = r.GetString(std::string(A2L::LitEmptyAmount));
                if (command == nullptr)
                    return;
                // Table A2's words or table B's.
                namespace TCL = GameLiterals::TableControllers;
                if ((*command == A2L::CmdSeated || *command == TCL::CmdPlayerSat) && r.GetString(std::string(A2L::Key2)) &&
                    *r.GetString(std::string(A2L::Key2)) == view.user)
                    view.seated = true;
                else if (*command == A2L::CmdNewHand && r.GetString(std::string(A2L::Key4)))
                    view.Start(std::stoi(*r.GetString(std::string(A2L::Key4))));
                else if (*command == A2L::CmdWinner || *command == A2L::CmdRoundEnd || *command == TCL::TextWinners || *command == TCL::CmdHandWon)
                    view.End(stopping);
                else if (*command == A2L::CmdBetLimits || *command == TCL::CmdActionLimits)
                    client.SendExtensionMessage("poker", A2L::KeyAction,
                                                LegacyTable{ { std::string(A2L::KeyCommand), std::string(A2L::KeyAction) },
                                                             { std::string(A2L::KeyActionCode), std::string(A2L::ActionCall) } },
                                                LegacyLiterals::kXmlFormat, client.GetActiveRoomId());
            });
            client.Connect("127.0.0.1", server->LegacyPort());
        }
    }
    std::vector<ServerClientFacade*> facades;
    for (auto& f : newer)
        facades.push_back(f.get());
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return PumpUntil(facades, [&] {
            for (auto& c : older)
                c->ProcessEvents();
            return done();
        }, limit);
    };
    ASSERT_TRUE(pump([&] { return ClientSteps::All(steps.connected); }, kPhaseLimit));
    for (size_t i = 0; i < newer.size(); ++i)
    {
        SignInRequest signIn(views[size_t(newerTable[i])].user, std::nullopt, std::string("Poker"));
        newer[i]->Send(signIn);
    }
    for (size_t i = 0; i < older.size(); ++i)
        older[i]->SendLogin("Poker", views[size_t(olderTable[i])].user, "pw");
    ASSERT_TRUE(pump([&] { return ClientSteps::All(steps.signedIn) && ClientSteps::All(steps.listed); }, kPhaseLimit));
    for (size_t i = 0; i < newer.size(); ++i)
    {
        RoomJoinRequest join(views[size_t(newerTable[i])].room);
        newer[i]->Send(join);
    }
    for (size_t i = 0; i < older.size(); ++i)
        older[i]->JoinRoom(views[size_t(olderTable[i])].room);
    ASSERT_TRUE(pump([&] { return ClientSteps::All(steps.joined); }, kPhaseLimit));
    for (size_t i = 0; i < newer.size(); ++i)
    {
        // The top buy-in; the second table's sit-down names its seat, the one the bots left free.
        const LoadTable table = kLoadTables[newerTable[i] % 5];
        auto sit = TypedObject::NewInstance();
        sit->PutInt(lit::kKeyChips, 2000);
        if (table == LoadTable::SecondScreen)
            sit->PutInt(GameLiterals::TableViews::kKeySeat, kBotsPerTable + 1);
        ExtensionCommandRequest request(std::string(WordsOf(table).sitDown), sit, newer[i]->GetLastJoinedRoom());
        newer[i]->Send(request);
    }
    for (size_t i = 0; i < older.size(); ++i)
        older[i]->SendExtensionMessage("poker", A2L::TC::CmdSitDown2, LegacyTable{ { std::string(A2L::KeyCommand), std::string(A2L::TC::CmdSitDown2) } },
                                       LegacyLiterals::kXmlFormat, older[i]->GetActiveRoomId());
    ASSERT_TRUE(pump([&] { return std::all_of(views.begin(), views.end(), [](const TableView& v) { return v.seated; }); }, kPhaseLimit));

    // The play, the chips of every table looked at every few seconds.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kPlayTime)
    {
        pump([] { return false; }, std::chrono::milliseconds(5000));
        for (const TableView& v : views)
            ASSERT_EQ(server->TableChips(v.room), tableChips) << v.room;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each client stops keeping count at the end of the hand it is in; one between hands stops
    // at once (a table whose players have all gone broke deals no further hand to end).
    stopping = true;
    for (TableView& v : views)
        v.frozen = v.current < 0 || v.hands[v.current].second;
    ASSERT_TRUE(pump([&] { return std::all_of(views.begin(), views.end(), [](const TableView& v) { return v.frozen; }); }, kPhaseLimit));
    size_t hands = 0;
    for (const TableView& v : views)
    {
        SCOPED_TRACE(v.room);
        EXPECT_EQ(v.lost, 0) << "no link dropped";
        EXPECT_EQ(v.ended, 0) << "a hand's end came twice: the next hand's start was lost";
        EXPECT_EQ(server->TableChips(v.room), tableChips);
        ASSERT_FALSE(v.hands.empty());
        // Every hand seen started and ended, and the numbers run on without a gap.
        int expected = v.hands.begin()->first;
        for (const auto& [number, seen] : v.hands)
        {
            EXPECT_EQ(number, expected++);
            EXPECT_TRUE(seen.first && seen.second) << "hand " << number;
        }
        const std::vector<gameserver::HandRecord> records = server->TableHands(v.room);
        ASSERT_GE(records.size(), size_t(v.hands.rbegin()->first));
        for (size_t i = 0; i < records.size(); ++i)
        {
            const gameserver::HandRecord& r = records[i];
            EXPECT_EQ(r.handNumber, int(i) + 1);
            const int64_t put = std::accumulate(r.contributions.begin(), r.contributions.end(), int64_t(0));
            int64_t paid = r.returned;
            for (const gameserver::PotPayout& p : r.payouts)
                paid += p.amount;
            EXPECT_EQ(put, std::accumulate(r.pots.begin(), r.pots.end(), int64_t(0)) + r.returned);
            EXPECT_EQ(put, paid);
        }
        hands += v.hands.size();
    }
    std::printf("[ load     ] %d dealer tables, one client each (%zu newer, %zu older): %.1f hands/s seen by the clients\n", kDealerTables,
                newer.size(), older.size(), double(hands) / seconds);
    for (auto& f : newer)
        f->Disconnect();
    for (auto& c : older)
        c->Disconnect();
}

// Fifty banker rooms (the house's bank and three bots each) with one older client seated in each,
// the even rooms banker table A's, the odd ones table C's three-card rooms, each client speaking
// its table's JSON: it bets as each betting time opens, a different amount each round. For twenty
// seconds every round a client saw open ends (with table A's balances, table C's round over), its
// bets are all placed and settled against the bank (won or lost whole), the chips of every room
// stay the same and no link drops.
constexpr int kBankerTables = 50;
constexpr std::chrono::seconds kBankerPlayTime{20};

struct BankerView
{
    std::string user;
    std::string room;
    bool three = false; // table C's room: its rounds counted here, the table sends no number
    bool seated = false;
    int round = 0;                        // the last round number shown
    std::map<int, std::pair<bool, bool>> rounds; // number: opened, ended
    std::map<int, int64_t> bets;          // number: the bet confirmed
    int refused = 0;
    bool frozen = false;
    int lost = 0;
};

TEST(GameServerLoad, FiftyBankerRoomsOfBotsAndAClientEachPlayRoundsOverJsonAtTablesAAndC)
{
    namespace AL = GameLiterals::TableA;
    namespace TC = GameLiterals::TableC;
    namespace F = GameLiterals::FifthRoom;
    namespace RL = Game::RoomLiterals;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    for (int t = 0; t < kBankerTables; ++t)
    {
        gameserver::RoomConfig room{ "Load bank " + std::to_string(t), "tables", 20, "" };
        room.dealer = true;
        room.table.kind = t % 2 == 0 ? gameserver::TableKind::Banker : gameserver::TableKind::BankerThree;
        room.table.bots = 3;
        room.table.minBet = 100;
        room.table.maxBet = 1000;
        room.table.minBuyIn = 1000;
        room.table.maxBuyIn = 10000;
        // The betting time runs on the server's own clock while a hundred parties share the
        // machine: a generous 3 s, so that a stall of a loaded machine does not land a bet sent
        // as the betting opened after it closed (a 400 ms window refused one bet in most rooms
        // under a parallel build).
        room.table.turnMs = 3000;
        room.table.botDelayMs = 50;
        room.table.handPauseMs = 100;
        room.table.seed = uint64_t(t + 1);
        options.rooms.push_back(room);
    }
    auto server = StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;
    std::vector<BankerView> views(kBankerTables);
    std::vector<std::unique_ptr<LegacyServerClient>> clients;
    ClientSteps steps(kBankerTables);
    bool stopping = false;
    for (int t = 0; t < kBankerTables; ++t)
    {
        BankerView& view = views[size_t(t)];
        view.user = "banker-player" + std::to_string(t);
        view.room = "Load bank " + std::to_string(t);
        view.three = t % 2 == 1;
        clients.push_back(std::make_unique<LegacyServerClient>());
        LegacyServerClient& client = *clients.back();
        steps.Watch(client, t, view.lost);
        client.Handlers().ExtensionResponse().Add([&view, &client, &stopping](const std::any& payload, const std::string&) {
            const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&payload);
            if (json == nullptr || !(*json)->document.IsObject() || !(*json)->document.HasMember("_cmd") || !(*json)->document["_cmd"].IsString())
                return;
            const rapidjson::Value& r = (*json)->document;
            const std::string command = r["_cmd"].GetString();
            if (view.three)
            {
                // Table C: the new round opens the betting; the bet panel's request bets 100 to
                // 500; the round over ends the round.
                if (command == TC::CmdSeatTaken && r[TC::KeyName].IsString() && r[TC::KeyName].GetString() == view.user)
                    view.seated = true;
                else if (command == TC::CmdNewRound && view.seated && !view.frozen && !stopping)
                {
                    view.rounds[++view.round].first = true;
                    const int64_t amount = 100 * (1 + view.round % 5);
                    client.SendExtensionMessage("poker", F::kSeatFormBetCommand,
                                                LegacyTable{ { std::string(F::kKeyAmountSeatForm), std::to_string(amount) }, { std::string(TC::KeySeat), std::string("1") } },
                                                LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
                }
                else if (command == TC::LocBet && r[TC::KeySeat].GetInt() == 1 && !view.frozen)
                    view.bets[view.round] = int64_t(r[TC::KeyAmounts][0].GetDouble());
                else if (command == TC::CmdMessage)
                    ++view.refused;
                else if (command == TC::CmdRoundOver && !view.frozen)
                {
                    if (view.rounds.count(view.round))
                        view.rounds[view.round].second = true;
                    view.frozen = stopping;
                }
                return;
            }
            if (command == AL::CmdSitDown && r["name"].IsString() && r["name"].GetString() == view.user)
                view.seated = true;
            else if (command == AL::CmdRoundNumber && !view.frozen)
                view.round = r["round"].GetInt();
            else if (command == AL::CmdBetCountdown && view.seated && !view.frozen && !stopping)
            {
                // A bet of 100 to 500 as the betting opens.
                view.rounds[view.round].first = true;
                const int64_t amount = 100 * (1 + view.round % 5);
                client.SendExtensionMessage("poker", RL::kRoomActPlaceBet,
                                            LegacyTable{ { std::string(RL::kParamBetAmount), std::to_string(amount) }, { std::string(RL::kParamPlayerName), view.user },
                                                         { std::string(RL::kParamSeatNumber), std::string("1") } },
                                            LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
            }
            else if (command == AL::CmdBetPlaced && r["seat"].GetInt() == 1 && !view.frozen)
                view.bets[view.round] = int64_t(r["bets"][0].GetDouble());
            else if (command == AL::CmdServerMessage)
                ++view.refused;
            else if (command == AL::CmdBalances && !view.frozen)
            {
                if (view.rounds.count(view.round))
                    view.rounds[view.round].second = true;
                view.frozen = stopping;
            }
        });
        client.Connect("127.0.0.1", server->LegacyPort());
    }
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return PumpUntil(std::vector<ServerClientFacade*>{}, [&] {
            for (auto& c : clients)
                c->ProcessEvents();
            return done();
        }, limit);
    };
    ASSERT_TRUE(pump([&] { return ClientSteps::All(steps.connected); }, kPhaseLimit));
    for (size_t i = 0; i < clients.size(); ++i)
        clients[i]->SendLogin("Poker", views[i].user, "pw");
    ASSERT_TRUE(pump([&] { return ClientSteps::All(steps.signedIn) && ClientSteps::All(steps.listed); }, kPhaseLimit));
    for (size_t i = 0; i < clients.size(); ++i)
        clients[i]->JoinRoom(views[i].room);
    ASSERT_TRUE(pump([&] { return ClientSteps::All(steps.joined); }, kPhaseLimit));
    for (size_t i = 0; i < clients.size(); ++i)
        if (views[i].three)
            clients[i]->SendExtensionMessage("poker", TC::CmdTakeSeat, LegacyTable{ { std::string(TC::KeyName), views[i].user }, { std::string(TC::KeyChosenSeat), std::string("1") } },
                                             LegacyLiterals::kJsonFormat, clients[i]->GetActiveRoomId());
        else
            clients[i]->SendExtensionMessage("poker", AL::CmdTakeSeat, LegacyTable{ { std::string(AL::KeyPlayerName), views[i].user }, { std::string(AL::KeySeatNumber), std::string("1") } },
                                             LegacyLiterals::kJsonFormat, clients[i]->GetActiveRoomId());
    ASSERT_TRUE(pump([&] { return std::all_of(views.begin(), views.end(), [](const BankerView& v) { return v.seated; }); }, kPhaseLimit));
    // Each room's chips: its bank's, its bots' and its player's, on the table and in the ledger.
    std::map<std::string, int64_t> chips;
    for (const BankerView& v : views)
        chips[v.room] = server->TableChips(v.room);

    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kBankerPlayTime)
    {
        pump([] { return false; }, std::chrono::milliseconds(5000));
        for (const BankerView& v : views)
            ASSERT_EQ(server->TableChips(v.room), chips[v.room]) << v.room;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each client stops keeping count at the end of the round it is in.
    stopping = true;
    for (BankerView& v : views)
        v.frozen = v.frozen || v.rounds.empty() || v.rounds.rbegin()->second.second;
    ASSERT_TRUE(pump([&] { return std::all_of(views.begin(), views.end(), [](const BankerView& v) { return v.frozen; }); }, kPhaseLimit));
    size_t rounds = 0;
    for (const BankerView& v : views)
    {
        SCOPED_TRACE(v.room);
        EXPECT_EQ(v.lost, 0) << "no link dropped";
        EXPECT_EQ(v.refused, 0) << "a bet in the betting time, within the limits, was refused";
        EXPECT_EQ(server->TableChips(v.room), chips[v.room]);
        ASSERT_GE(v.rounds.size(), 3u);
        int expected = v.rounds.begin()->first;
        for (const auto& [number, seen] : v.rounds)
        {
            EXPECT_EQ(number, expected++);
            EXPECT_TRUE(seen.first && seen.second) << "round " << number;
        }
        // The server's rounds: the client's confirmed bets all there, each settled whole.
        std::map<int, int64_t> settled;
        std::vector<int64_t> settledInOrder;
        for (const gameserver::BankerRound& r : server->BankerRounds(v.room))
        {
            for (size_t seat = 0; seat < r.bets.size(); ++seat)
            {
                EXPECT_EQ(std::abs(r.earned[seat]), r.bets[seat]) << "round " << r.round << " seat " << seat;
            }
            if (r.bets[0] > 0)
            {
                settled[r.round] = r.bets[0];
                settledInOrder.push_back(r.bets[0]);
            }
        }
        if (v.three)
        {
            // The client numbered table C's rounds itself: its bets, in order, are the bets the
            // server settled for its seat (it bet in every round it saw open until the end).
            std::vector<int64_t> bet;
            for (const auto& [number, amount] : v.bets)
                bet.push_back(amount);
            EXPECT_EQ(bet, settledInOrder);
        }
        else
            for (const auto& [number, bet] : v.bets)
            {
                const bool ended = v.rounds.count(number) && v.rounds.at(number).second;
                EXPECT_TRUE(!ended || settled[number] == bet) << "round " << number << ": " << settled[number] << " settled, " << bet << " bet";
            }
        rounds += v.rounds.size();
    }
    std::printf("[ load     ] %d banker rooms, one older client each: %.1f rounds/s seen by the clients\n", kBankerTables, double(rounds) / seconds);
    for (auto& c : clients)
        c->Disconnect();
}
} // namespace gameserverloadtests_detail
