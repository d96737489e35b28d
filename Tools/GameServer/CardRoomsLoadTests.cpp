// Load: twenty tables of the third card room (and, below, of the others), one older-protocol
// client seated at each, play round after round side by side for ten seconds of real time, each client betting when the bets
// open, ending its turn when it comes and opening the next round after the result. No link drops,
// every table settles rounds, each round's record chains the client's chips and the house gains
// what the seats lose. The rate is printed for the record; nothing is asserted about speed.
#include "Tools/GameServer/GameServer.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/FirstRoomNewerTable.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace cardroomsloadtests
{
namespace L = Game::RoomLiterals;
using gameserver::ThirdRoomTable;
// One client per table: this count sizes both the server's room list and the players vector, and
// the index i ties a player to its room, so the two loops in a test must run over the same range.
constexpr int kTables = 20;
// How long the rounds are played once everyone is seated. The wait runs its full length, so this
// adds directly to a test's run time.
constexpr std::chrono::seconds kPlayTime{ 10 };
// Upper bound for each waiting phase, not a delay: pump returns as soon as its condition holds, so
// a generous limit costs time only when something fails to arrive.
constexpr std::chrono::milliseconds kPhaseLimit{ 60000 };

// One client with what its event handlers have learned so far. The handlers keep a reference to
// the Player and write these plain fields without a lock, so a Player must stay at its address
// while its client lives, and the handlers must run on the same thread as the checks.
struct Player
{
    std::unique_ptr<LegacyServerClient> client = std::make_unique<LegacyServerClient>();
    std::string user, room;
    int32_t seat = 1;
    // Progress marks for the start-up phases, set by the handlers. Each phase waits until the mark
    // is set for all players before the next request goes out.
    bool connected = false, signedIn = false, listed = false, joined = false, seated = false;
    // Results this client has received. It also picks the next bet's size and action, and at the
    // end it must equal the number of records the server kept for the room.
    int rounds = 0;
    // Counts connection-lost events, so that a link that drops and is noticed midway still fails
    // the check after the play.
    int lost = 0;

    // The active room's id is read at the moment of sending, so a table command belongs after the
    // join has been answered; sent earlier, it would not carry the table's room.
    void Send(const char* command, LegacyTable params) { client->SendExtensionMessage("poker", command, params, LegacyLiterals::kJsonFormat, client->GetActiveRoomId()); }
    // The key is a parameter because commands name the seat differently, for example
    // kParamSeatNumber for a bet and kParamActingSeat for an action. The result is a fresh
    // one-pair table that callers extend with further pairs.
    LegacyTable Seat(const char* key) const { return { { std::string(key), LegacyValue(int32_t(seat)) } }; }
};
} // namespace cardroomsloadtests

// Runs in barriers: connect, sign in, join and sit are each awaited for all twenty clients before
// the next step. After that the extension handler alone drives play from inside pump, and the test
// thread only keeps pumping. The final part compares what the clients counted with the server's
// round records and ledger.
TEST(GameServerLoad, TwentyCardRoomTablesPlayRoundsSideBySide)
{
    namespace t = cardroomsloadtests;
    namespace L = Game::RoomLiterals;
    using gameserver::ThirdRoomTable;
    gameserver::GameServerOptions options;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the clients ask
    // the server for the port it got.
    options.legacyPort = 0;
    // Drops whatever rooms the options start with, leaving the server with just those added here.
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    // The players build the same name again for p.room. If the two expressions drift apart, the
    // join has no matching room and the wait for joined runs into its limit.
    for (int i = 0; i < t::kTables; ++i)
        options.rooms.push_back({ std::string(ThirdRoomTable::kRoomPrefix) + " load " + std::to_string(i), "tables", 9, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    // Read by reference in the handlers, in the branches that bet and that open a next round. The
    // turn branch ignores it, so a round under way can still finish. It is declared before
    // players, so it outlives the clients whose handlers refer to it.
    bool stopping = false;
    // Built at its full size and never grown: the handlers below capture references to its
    // elements, which a reallocation would leave dangling.
    std::vector<t::Player> players(t::kTables);
    for (int i = 0; i < t::kTables; ++i)
    {
        t::Player& p = players[size_t(i)];
        p.user = "roomplayer" + std::to_string(i);
        p.room = std::string(ThirdRoomTable::kRoomPrefix) + " load " + std::to_string(i);
        // Spreads the clients over seats 1, 6 and 8 so that different places at the table get
        // played. For i = 4, 4 % 3 is 1, which gives seat 6.
        p.seat = i % 3 == 0 ? 1 : i % 3 == 1 ? 6 : 8;
        LegacyServerClient& client = *p.client;
        // Queued events are handed out by ProcessEvents, which pump calls, so the handlers run on
        // the test's thread and can share p and stopping with the checks without a lock. This has
        // to be set before Connect starts producing events.
        client.QueueEvents = true;
        client.TunnelFallback = false;
        client.Handlers().ConnectionResult().Add([&p](bool success, const std::string&) { p.connected = success; });
        client.Handlers().SignInResult().Add([&p](bool success, const std::string&, const std::string&) { p.signedIn = success; });
        client.Handlers().RoomList().Add([&p](const LegacyRoomTablePtr&) { p.listed = true; });
        client.Handlers().RoomJoined().Add([&p](const LegacyRoomPtr&) { p.joined = true; });
        client.Handlers().ConnectionLost().Add([&p] { ++p.lost; });
        // The client's whole play is this reaction to replies: it bets on the countdown, acts on
        // its turn and asks for the next round after a result. Replies it does not know fall
        // through the chain without effect.
        client.Handlers().ExtensionResponse().Add([&p, &stopping](const std::any& payload, const std::string& format) {
            const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&payload);
            // The pointer form of any_cast gives null for another payload type instead of
            // throwing. The order of the tests matters: json is checked before *json is read, and
            // *json before its document.
            if (format != LegacyLiterals::kJsonFormat || json == nullptr || !*json || !(*json)->document.IsObject())
                return;
            const rapidjson::Value& reply = (*json)->document;
            // RapidJSON's operator[] asserts on a missing member, so each lookup on a reply is
            // preceded by HasMember.
            if (!reply.HasMember("_cmd") || !reply["_cmd"].IsString())
                return;
            const std::string command = reply["_cmd"].GetString();
            // Gives -1 when the key is missing or not an int. That value fails both uses below: it
            // is not above 0 for a countdown, and it equals none of the seats used here.
            auto whole = [&](const char* key) { return reply.HasMember(key) && reply[key].IsInt() ? reply[key].GetInt() : -1; };
            // The table announces other seats as well, so the name in the reply must be this
            // client's own before it counts as seated.
            if (command == L::kRoomCmdPlayerSeated && reply.HasMember("playerName") && reply["playerName"].IsString() && p.user == reply["playerName"].GetString())
                p.seated = true;
            else if (command == L::kRoomCmdBetCountdown && whole("value") > 0 && !stopping)
            {
                // Sent for a countdown value above 0; the value 0 that ends the countdown gets no
                // bet.
                LegacyTable bet = p.Seat(L::kParamSeatNumber);
                // The amount walks from 100 to 1000 and starts over: after 0 rounds it is 100,
                // after 9 it is 1000, after 10 it is 100 again. Varying it makes a wrong balance
                // chain show up, which equal bets could hide.
                bet.emplace_back(std::string(L::kParamBetAmount), LegacyValue(int32_t(100 * (1 + p.rounds % 10))));
                p.Send(L::kRoomActPlaceBet, bet);
            }
            else if (command == L::kRoomCmdNextTurn && whole("nextSeatNumber") == p.seat)
                p.Send(p.rounds % 2 == 0 ? L::kRoomCmdTurnAfterAction : L::kRoomActTurnAction, p.Seat(L::kParamActingSeat));
            else if (command == L::kRoomCmdWinner)
            {
                // Counted even while stopping, since the server records that round too and the two
                // counts are compared later. It is raised before the next request, so the
                // following round's bet already uses the new count. The turn command sent below
                // then serves to open the next round.
                ++p.rounds;
                if (!stopping)
                    p.Send(L::kRoomCmdTurnAfterAction, p.Seat(L::kParamActingSeat));
            }
        });
        // Comes after all handlers are attached, so that no event of the connection can arrive
        // without a receiver.
        client.Connect("127.0.0.1", server->LegacyPort());
    }
    // Each pass handles the events of all clients, then tests the condition, then the time, so the
    // condition is tested at least once even with a zero limit. True means it was met and false
    // that the time ran out. A condition that is never true turns the call into playing for a
    // fixed time.
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        // The steady clock cannot be set back or forward, so a change of the system time neither
        // cuts a wait short nor stretches it.
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            // All clients are served in each pass. One left out would stop answering its table,
            // and its rounds would stall although its link is fine.
            for (t::Player& p : players)
                p.client->ProcessEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            // Yields the processor between passes, which leaves it to the server; the price is up
            // to about two milliseconds more per reaction.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    // Takes a pointer to a bool member, so one helper serves all the phases:
    // all(&t::Player::joined) reads p.joined of each player.
    auto all = [&](bool t::Player::*flag) { return std::all_of(players.begin(), players.end(), [flag](const t::Player& p) { return p.*flag; }); };
    // ASSERT ends the test at once on a timeout; the later phases would otherwise each wait out
    // their own limit for the same failure.
    ASSERT_TRUE(pump([&] { return all(&t::Player::connected); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->SendLogin("Poker", p.user, "pw");
    // The room list is awaited along with the sign-in because the next step joins a room by its
    // name.
    ASSERT_TRUE(pump([&] { return all(&t::Player::signedIn) && all(&t::Player::listed); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->JoinRoom(p.room);
    ASSERT_TRUE(pump([&] { return all(&t::Player::joined); }, t::kPhaseLimit));
    for (t::Player& p : players)
    {
        // The player's name is sent along with the seat, and it is the same text as p.user, which
        // the seated reply is compared with. A different name here would leave seated false.
        LegacyTable sit = p.Seat(L::kParamSeatNumber);
        sit.emplace_back(std::string(L::kParamPlayerName), LegacyValue(p.user));
        p.Send(L::kRoomActSitDown, sit);
    }
    ASSERT_TRUE(pump([&] { return all(&t::Player::seated); }, t::kPhaseLimit));

    // Taken after all clients are seated, so connecting, signing in and joining do not lower the
    // printed rate.
    const auto start = std::chrono::steady_clock::now();
    // The condition is never true, so this plays for the full time and returns false by design;
    // the result is therefore not checked.
    pump([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(t::kPlayTime));
    // Measured rather than taken from kPlayTime, since the last pass can end a little after the
    // limit.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stopping = true;
    // A round already under way ends with the client's next turn; none opens after it.
    pump([] { return false; }, std::chrono::milliseconds(500));
    // Each settled round's result reaches its player over the link, later on a loaded machine.
    pump([&] { return std::all_of(players.begin(), players.end(), [&](const t::Player& p) { return server->ThirdRoomRounds(p.room).size() == size_t(p.rounds); }); },
         t::kPhaseLimit);
    int rounds = 0;
    // Runs after the wait that lets each client's count catch up with the server's records. If
    // that wait timed out, the size check in the loop reports which room fell short.
    for (const t::Player& p : players)
    {
        SCOPED_TRACE(p.room);
        EXPECT_EQ(p.lost, 0) << "no link dropped";
        EXPECT_GT(p.rounds, 0);
        const std::vector<ThirdRoomTable::RoundRecord> records = server->ThirdRoomRounds(p.room);
        // An ASSERT, because the chain below needs the complete list: with a round missing on
        // either side the following mismatches would say nothing about the chips.
        ASSERT_EQ(records.size(), size_t(p.rounds)) << "every settled round reached its player";
        // The expected chips of this client before the next record. It starts at the buy-in and
        // moves on to each record's chipsAfter, so a change of chips between two rounds shows at
        // the round that follows it.
        int64_t chips = ThirdRoomTable::kBuyIn;
        for (const ThirdRoomTable::RoundRecord& r : records)
        {
            // Summed over all seats of the round, including those of other accounts. It is
            // negative when the seats together won.
            int64_t lost = 0;
            for (const ThirdRoomTable::SeatResult& s : r.seats)
            {
                // For example, 5000 chips with a bet of 300 and 600 paid must leave 5300. That
                // seat adds 300 - 600 = -300 to lost, so the house has to be 300 lower on its
                // account.
                EXPECT_EQ(s.chipsAfter, s.chipsBefore - s.bet + s.paid) << s.account;
                lost += s.bet - s.paid;
                // Other seats are checked within the round but not chained from one round to the
                // next, because the starting chips are known here for the client alone.
                if (s.account == p.user)
                {
                    EXPECT_EQ(s.chipsBefore, chips) << "round " << r.round;
                    chips = s.chipsAfter;
                }
            }
            EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "round " << r.round;
        }
        // Wins and losses stay in the chips at the table while the client is seated, so the ledger
        // shows just the buy-in taken, however many rounds were played.
        EXPECT_EQ(server->Balance(p.user), gameserver::Ledger::kDefaultBalance - ThirdRoomTable::kBuyIn) << "the rest stays in the ledger";
        rounds += p.rounds;
    }
    std::printf("[ load     ] %d card room tables, one client each: %.1f rounds/s settled\n", t::kTables, double(rounds) / seconds);
    // Left until the checks are done: the expected ledger value assumes that the seat still holds
    // its chips, and a link closed earlier could be counted as lost.
    for (t::Player& p : players)
        p.client->Disconnect();
}

// Load: twenty tables of the first card room, one older-protocol client seated at each, play
// rounds side by side for five seconds: the client bets when the bets open, hits in every other
// round's deal, stands when the turn comes back, and opens the next round after the result. No
// link drops, every table settles rounds, each round's record chains the client's balance and the
// house gains what the seats lose.
TEST(GameServerLoad, TwentyFirstCardRoomTablesPlayRoundsSideBySide)
{
    namespace t = cardroomsloadtests;
    namespace R1 = Game::Room1Literals;
    using gameserver::FirstRoomTable;
    // Set up as in the test above, but here the clients play straight from the ledger's balance,
    // with no buy-in, and a settled mark per table keeps a late reply from being taken for a turn.
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    // Shared by the room list and by p.room, which keeps the two names equal.
    const std::string prefix = std::string(GameLiterals::CardRooms::kRooms[0].name) + " load ";
    for (int i = 0; i < t::kTables; ++i)
        options.rooms.push_back({ prefix + std::to_string(i), "tables", 9, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    bool stopping = false;
    std::vector<t::Player> players(t::kTables);
    // Elements are char because each handler keeps a pointer to its own one, and vector<bool> has
    // no addressable elements. The vector keeps its size, so those pointers stay valid while it
    // lives.
    std::vector<char> over(t::kTables, 0); // each table's round settled, until the next opens
    for (int i = 0; i < t::kTables; ++i)
    {
        t::Player& p = players[size_t(i)];
        p.user = "room1player" + std::to_string(i);
        p.room = prefix + std::to_string(i);
        // Five seats handed out in turn: for i = 7, 7 % 5 is 2, which picks seat 3.
        const int32_t seats[5] = { 1, 2, 3, 5, 7 };
        p.seat = seats[i % 5];
        // Given before the client connects, so the first bet already draws on it. The check at the
        // end starts its chain from the same 10000000, and the two numbers must be changed
        // together.
        server->SetBalance(p.user, 10000000);
        LegacyServerClient& client = *p.client;
        client.QueueEvents = true;
        client.TunnelFallback = false;
        client.Handlers().ConnectionResult().Add([&p](bool success, const std::string&) { p.connected = success; });
        client.Handlers().SignInResult().Add([&p](bool success, const std::string&, const std::string&) { p.signedIn = success; });
        client.Handlers().RoomList().Add([&p](const LegacyRoomTablePtr&) { p.listed = true; });
        client.Handlers().RoomJoined().Add([&p](const LegacyRoomPtr&) { p.joined = true; });
        client.Handlers().ConnectionLost().Add([&p] { ++p.lost; });
        // Guards a command with two uses: kCommands[17] is sent both to end the client's turn and,
        // after a result, to open the next round. The mark is set with the result and cleared by
        // kCommands[3]; in between, a kCommands[14] reply for the seat is not answered, which
        // would otherwise send the opening command a second time.
        char* done = &over[size_t(i)];
        client.Handlers().ExtensionResponse().Add([&p, &stopping, done](const std::any& payload, const std::string& format) {
            const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&payload);
            if (format != LegacyLiterals::kJsonFormat || json == nullptr || !*json || !(*json)->document.IsObject())
                return;
            const rapidjson::Value& reply = (*json)->document;
            if (!reply.HasMember("_cmd") || !reply["_cmd"].IsString())
                return;
            const std::string command = reply["_cmd"].GetString();
            auto whole = [&](const char* key) { return reply.HasMember(key) && reply[key].IsInt() ? reply[key].GetInt() : -1; };
            // All requests of this handler name the seat under the same key, so one table is built
            // up front and the bet extends a copy of it.
            const LegacyTable seat = p.Seat(R1::Requests::kKeySeatNumber);
            // Matched by seat number instead of by name: there is a single client at each table,
            // and the number is the one it asked for.
            if (command == R1::kCommands[0] && whole("seat") == p.seat)
                p.seated = true;
            else if (command == R1::kCommands[3])
                *done = 0;
            else if (command == R1::kCommands[4] && whole("seconds") > 0 && !stopping)
            {
                LegacyTable bet = seat;
                // Runs from 1000 to 5000: 4 rounds played give 5000, 5 give 1000 again. The
                // smallest amount is exactly the minimum in kCardRoomLimits, so a smaller factor
                // would leave the room's limits.
                bet.emplace_back(std::string(Game::RoomLiterals::kParamBetAmount), LegacyValue(int32_t(1000 * (1 + p.rounds % 5))));
                p.Send(Game::RoomLiterals::kRoomActPlaceBet, bet);
            }
            else if (command == R1::kCommands[6] && whole("turn") == p.seat)
                p.Send(p.rounds % 2 == 0 ? R1::kCommands[17] : R1::kCommands[14], seat);
            else if (command == R1::kCommands[14] && whole("seat") == p.seat && !*done)
                p.Send(R1::kCommands[17], seat);
            else if (command == R1::kCommands[25])
            {
                *done = 1;
                // The settled mark is already set at this point, before the request for the next
                // round goes out. While stopping, the round is still counted but no new one is
                // asked for.
                ++p.rounds;
                if (!stopping)
                    p.Send(R1::kCommands[17], seat);
            }
        });
        client.Connect("127.0.0.1", server->LegacyPort());
    }
    auto pump = [&](const std::function<bool()>& finished, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            for (t::Player& p : players)
                p.client->ProcessEvents();
            if (finished())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto all = [&](bool t::Player::*flag) { return std::all_of(players.begin(), players.end(), [flag](const t::Player& p) { return p.*flag; }); };
    ASSERT_TRUE(pump([&] { return all(&t::Player::connected); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->SendLogin("Poker", p.user, "pw");
    ASSERT_TRUE(pump([&] { return all(&t::Player::signedIn) && all(&t::Player::listed); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->JoinRoom(p.room);
    ASSERT_TRUE(pump([&] { return all(&t::Player::joined); }, t::kPhaseLimit));
    for (t::Player& p : players)
    {
        LegacyTable sit = p.Seat(R1::Requests::kKeySeatNumber);
        sit.emplace_back(std::string(R1::Requests::kKeyName), LegacyValue(p.user));
        p.Send(R1::Requests::kSitDown, sit);
    }
    ASSERT_TRUE(pump([&] { return all(&t::Player::seated); }, t::kPhaseLimit));

    const auto start = std::chrono::steady_clock::now();
    // Half the play time of the other tests; as there, the condition never holds and the false
    // result is expected.
    pump([] { return false; }, std::chrono::milliseconds(5000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stopping = true;
    // Keeps serving the clients after the stop, so that a round in progress gets its remaining
    // turns answered and can settle.
    pump([] { return false; }, std::chrono::milliseconds(500));
    // Each settled round's result reaches its player over the link, later on a loaded machine.
    pump([&] { return std::all_of(players.begin(), players.end(), [&](const t::Player& p) { return server->FirstRoomRounds(p.room).size() == size_t(p.rounds); }); },
         t::kPhaseLimit);
    int rounds = 0;
    for (const t::Player& p : players)
    {
        SCOPED_TRACE(p.room);
        EXPECT_EQ(p.lost, 0) << "no link dropped";
        EXPECT_GT(p.rounds, 0);
        const std::vector<FirstRoomTable::RoundRecord> records = server->FirstRoomRounds(p.room);
        ASSERT_EQ(records.size(), size_t(p.rounds)) << "every settled round reached its player";
        // Must equal the balance set for the player before connecting; it then follows each
        // record's balanceAfter.
        int64_t balance = 10000000;
        for (const FirstRoomTable::RoundRecord& r : records)
        {
            int64_t lost = 0;
            for (const FirstRoomTable::SeatResult& s : r.seats)
            {
                // With 10000000 before, 2000 staked and 4000 paid, balanceAfter must be 10002000,
                // and the seat adds -2000 to lost.
                EXPECT_EQ(s.balanceAfter, s.balanceBefore - s.staked + s.paid) << s.account;
                lost += s.staked - s.paid;
                if (s.account == p.user)
                {
                    EXPECT_EQ(s.balanceBefore, balance) << "round " << r.round;
                    balance = s.balanceAfter;
                }
            }
            // The house's change is the mirror of all seats together. If one seat loses 3000 and
            // another wins 2000, lost is 1000 and the house must have risen by 1000.
            EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "round " << r.round;
        }
        // No buy-in is subtracted here: this room settles against the ledger itself, so the ledger
        // must equal the end of the chain.
        EXPECT_EQ(server->Balance(p.user), balance) << "the ledger holds what the last round left";
        rounds += p.rounds;
    }
    std::printf("[ load     ] %d first card room tables, one client each: %.1f rounds/s settled\n", t::kTables, double(rounds) / seconds);
    for (t::Player& p : players)
        p.client->Disconnect();
}

// Load: twenty tables of the fifth card room, one older-protocol client seated at each, play
// round after round side by side for ten seconds of real time (the table opens each next round
// on its clock), each client checking or calling when its turn comes and standing up at the end.
// No link drops, every table settles rounds, each round's record chains the client's chips, the
// pot is what the seats put in and took, and the ledger gets the rest back. The rate is printed
// for the record; nothing is asserted about speed.
namespace fifthroomloadtests
{
namespace FR = GameLiterals::FifthRoom;
namespace X = GameLiterals::TableExits;
using gameserver::FifthRoomTable;
constexpr int kTables = 20;
// Sent with the sit request and used again as the start of the chip chain and in the final ledger
// sum, so all three follow this one value.
constexpr int64_t kBuyIn = 1000;
constexpr std::chrono::seconds kPlayTime{ 10 };
constexpr std::chrono::milliseconds kPhaseLimit{ 60000 };

// Like the Player of the other rooms, with one more mark, standing, which is set on the test's
// side and not by a reply. The same rule holds: handlers refer to it, so it must not move.
struct Player
{
    std::unique_ptr<LegacyServerClient> client = std::make_unique<LegacyServerClient>();
    std::string user, room;
    int32_t seat = 1;
    bool connected = false, signedIn = false, listed = false, joined = false, seated = false, standing = false;
    int rounds = 0;
    int lost = 0;

    void Send(const char* command, LegacyTable params) { client->SendExtensionMessage("poker", command, params, LegacyLiterals::kJsonFormat, client->GetActiveRoomId()); }
    // Takes no key because sitting, acting and standing up all name the seat the same way in this
    // room.
    LegacyTable Seat() const { return { { std::string(X::kKeySeat), LegacyValue(int32_t(seat)) } }; }
};
} // namespace fifthroomloadtests

// There is no stopping flag here: the table starts its rounds by itself, so play ends by the
// clients standing up. That also brings the chips back, which lets the end check compare the
// ledger with the whole chain.
TEST(GameServerLoad, TwentyFifthRoomTablesPlayRoundsSideBySide)
{
    namespace t = fifthroomloadtests;
    using gameserver::FifthRoomTable;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    for (int i = 0; i < t::kTables; ++i)
        options.rooms.push_back({ std::string(FifthRoomTable::kRoomName) + " load " + std::to_string(i), "tables", 6, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    std::vector<t::Player> players(t::kTables);
    for (int i = 0; i < t::kTables; ++i)
    {
        t::Player& p = players[size_t(i)];
        p.user = "fifthplayer" + std::to_string(i);
        p.room = std::string(FifthRoomTable::kRoomName) + " load " + std::to_string(i);
        // Even indexes take seat 3 and odd ones seat 6, the last of the six places given to the
        // room.
        p.seat = i % 2 == 0 ? 3 : 6;
        LegacyServerClient& client = *p.client;
        client.QueueEvents = true;
        client.TunnelFallback = false;
        client.Handlers().ConnectionResult().Add([&p](bool success, const std::string&) { p.connected = success; });
        client.Handlers().SignInResult().Add([&p](bool success, const std::string&, const std::string&) { p.signedIn = success; });
        client.Handlers().RoomList().Add([&p](const LegacyRoomTablePtr&) { p.listed = true; });
        client.Handlers().RoomJoined().Add([&p](const LegacyRoomPtr&) { p.joined = true; });
        client.Handlers().ConnectionLost().Add([&p] { ++p.lost; });
        client.Handlers().ExtensionResponse().Add([&p](const std::any& payload, const std::string& format) {
            const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&payload);
            if (format != LegacyLiterals::kJsonFormat || json == nullptr || !*json || !(*json)->document.IsObject())
                return;
            const rapidjson::Value& reply = (*json)->document;
            if (!reply.HasMember("_cmd") || !reply["_cmd"].IsString())
                return;
            const std::string command = reply["_cmd"].GetString();
            // The name has to match too, since the same command reports other players taking their
            // seats.
            if (command == t::FR::kReplyCommands[0] && reply.HasMember("name") && reply["name"].IsString() && p.user == reply["name"].GetString())
                p.seated = true;
            else if (command == t::FR::kReplyCommands[24])
                ++p.rounds;
            // The player's turn: a round's start or an action naming his seat next; he owes the
            // call base and the minimum bet.
            else if (!p.standing && reply.HasMember("next") && reply["next"].IsInt() && reply["next"].GetInt() == p.seat &&
                     (command == t::FR::kReplyCommands[5] || reply.HasMember("actor")))
            {
                // What is owed is callBase plus the minimum bet. A callBase of exactly minus
                // kMinBet therefore sums to 0 and allows a check, and anything above it needs a
                // call. A reply without a numeric callBase counts as owing nothing.
                const bool owes = reply.HasMember("callBase") && reply["callBase"].IsNumber() &&
                                  reply["callBase"].GetDouble() + double(FifthRoomTable::kMinBet) > 0.0;
                p.Send(owes ? t::FR::kCallCommand : t::FR::kCheckCommand, p.Seat());
            }
        });
        client.Connect("127.0.0.1", server->LegacyPort());
    }
    // Local to each test because it captures that test's players; the order of the steps matters
    // as described at the first one.
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            for (t::Player& p : players)
                p.client->ProcessEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto all = [&](bool t::Player::*flag) { return std::all_of(players.begin(), players.end(), [flag](const t::Player& p) { return p.*flag; }); };
    ASSERT_TRUE(pump([&] { return all(&t::Player::connected); }, cardroomsloadtests::kPhaseLimit));
    for (t::Player& p : players)
        p.client->SendLogin("Poker", p.user, "pw");
    ASSERT_TRUE(pump([&] { return all(&t::Player::signedIn) && all(&t::Player::listed); }, cardroomsloadtests::kPhaseLimit));
    for (t::Player& p : players)
        p.client->JoinRoom(p.room);
    ASSERT_TRUE(pump([&] { return all(&t::Player::joined); }, cardroomsloadtests::kPhaseLimit));
    for (t::Player& p : players)
    {
        LegacyTable sit = p.Seat();
        // Sent as a double, although the table's chips are whole numbers; the cast changes only
        // the type on the wire, since 1000 is exact in a double.
        sit.emplace_back(std::string(t::FR::kKeyBuyInAmount), LegacyValue(double(t::kBuyIn)));
        p.Send(t::FR::kSitCommand, sit);
    }
    ASSERT_TRUE(pump([&] { return all(&t::Player::seated); }, cardroomsloadtests::kPhaseLimit));

    const auto start = std::chrono::steady_clock::now();
    pump([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(t::kPlayTime));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each client stands up: a round under way folds his hand and is played out at once.
    for (t::Player& p : players)
    {
        // Set before the request goes out, so that a turn still waiting in the queue is no longer
        // answered from a seat the client is giving up.
        p.standing = true;
        p.Send(t::X::kStandUpCommand, p.Seat());
    }
    pump([] { return false; }, std::chrono::milliseconds(500));
    // Each settled round's result reaches its player over the link, later on a loaded machine.
    pump([&] { return std::all_of(players.begin(), players.end(), [&](const t::Player& p) { return server->FifthRoomRounds(p.room).size() == size_t(p.rounds); }); },
         cardroomsloadtests::kPhaseLimit);
    int rounds = 0;
    for (const t::Player& p : players)
    {
        SCOPED_TRACE(p.room);
        EXPECT_EQ(p.lost, 0) << "no link dropped";
        EXPECT_GT(p.rounds, 0);
        const std::vector<FifthRoomTable::RoundRecord> records = server->FifthRoomRounds(p.room);
        ASSERT_EQ(records.size(), size_t(p.rounds)) << "every settled round reached its player";
        // Begins at the amount named in the sit request and ends as what the player should take
        // back to the ledger.
        int64_t chips = t::kBuyIn;
        for (const FifthRoomTable::RoundRecord& r : records)
        {
            // Kept as two sums because the table has no bank of its own in this game: what goes
            // into the pot has to come out of it in the same round.
            int64_t put = 0, won = 0;
            for (const FifthRoomTable::SeatResult& s : r.seats)
            {
                // For example, 1000 chips with 50 put in and 120 won must leave 1070.
                EXPECT_EQ(s.chipsAfter, s.chipsBefore - s.put + s.won) << s.account;
                put += s.put;
                won += s.won;
                if (s.account == p.user)
                {
                    EXPECT_EQ(s.chipsBefore, chips) << "round " << r.round;
                    chips = s.chipsAfter;
                }
            }
            // With three seats putting in 50 each, the winners' shares must add up to 150. A
            // remainder lost in splitting a pot would show here.
            EXPECT_EQ(put, won) << "round " << r.round;
        }
        // After the stand-up nothing may stay at the table; otherwise the chips could be missing
        // from the ledger or counted twice in the next check.
        EXPECT_EQ(server->FifthRoomHeld(p.user), 0);
        // A player who ends with 1070 chips must have 70 more than the default balance: 1000 went
        // out with the sit and 1070 came back.
        EXPECT_EQ(server->Balance(p.user), gameserver::Ledger::kDefaultBalance - t::kBuyIn + chips) << "the chips came back to the ledger";
        rounds += p.rounds;
    }
    std::printf("[ load     ] %d fifth room tables, one client each: %.1f rounds/s settled\n", t::kTables, double(rounds) / seconds);
    for (t::Player& p : players)
        p.client->Disconnect();
}

// Load: twenty tables of the second card room side by side, one older-protocol client seated at
// each (seats 1 to 3, the bots beside it), betting when the bets open, laying the dealt thirteen
// cards in a legal order and submitting them, for ten seconds of real time. No link drops, every
// table settles rounds, each round's record chains the client's chips and the banker gains what
// the seats lose.
TEST(GameServerLoad, TwentySecondCardRoomTablesPlayRoundsSideBySide)
{
    namespace t = cardroomsloadtests;
    namespace L = Game::RoomLiterals;
    namespace R2 = Game::Room2Literals;
    using gameserver::SecondRoomTable;
    // Here a client has more to do than bet: it answers the deal with an arrangement and then
    // submits it. The result needs no answer, as no request is sent to open the next round.
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    for (int i = 0; i < t::kTables; ++i)
        options.rooms.push_back({ std::string(SecondRoomTable::kRoomPrefix) + " load " + std::to_string(i), "tables", 4, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    bool stopping = false;
    std::vector<t::Player> players(t::kTables);
    for (int i = 0; i < t::kTables; ++i)
    {
        t::Player& p = players[size_t(i)];
        p.user = "secondplayer" + std::to_string(i);
        p.room = std::string(SecondRoomTable::kRoomPrefix) + " load " + std::to_string(i);
        // Gives seats 1, 2, 3 and then 1 again. The number also selects the client's column in the
        // dealt cards, so it has to stay at 1 or above.
        p.seat = 1 + i % 3;
        LegacyServerClient& client = *p.client;
        client.QueueEvents = true;
        client.TunnelFallback = false;
        client.Handlers().ConnectionResult().Add([&p](bool success, const std::string&) { p.connected = success; });
        client.Handlers().SignInResult().Add([&p](bool success, const std::string&, const std::string&) { p.signedIn = success; });
        client.Handlers().RoomList().Add([&p](const LegacyRoomTablePtr&) { p.listed = true; });
        client.Handlers().RoomJoined().Add([&p](const LegacyRoomPtr&) { p.joined = true; });
        client.Handlers().ConnectionLost().Add([&p] { ++p.lost; });
        client.Handlers().ExtensionResponse().Add([&p, &stopping](const std::any& payload, const std::string& format) {
            const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&payload);
            if (format != LegacyLiterals::kJsonFormat || json == nullptr || !*json || !(*json)->document.IsObject())
                return;
            const rapidjson::Value& reply = (*json)->document;
            if (!reply.HasMember("_cmd") || !reply["_cmd"].IsString())
                return;
            const std::string command = reply["_cmd"].GetString();
            if (command == R2::kCommands[0] && reply.HasMember("name") && reply["name"].IsString() && p.user == reply["name"].GetString())
                p.seated = true;
            else if (command == R2::kCommands[4] && reply.HasMember("seconds") && reply["seconds"].IsInt() && reply["seconds"].GetInt() > 0 && !stopping)
            {
                LegacyTable bet = p.Seat(L::kParamSeatNumber);
                // Steps through 1000, 2000 and 3000: after 5 rounds, 5 % 3 is 2, which gives 3000.
                bet.emplace_back(std::string(L::kParamBetAmount), LegacyValue(int32_t(1000 * (1 + p.rounds % 3))));
                p.Send(L::kRoomActPlaceBet, bet);
            }
            else if (command == R2::kCommands[6])
            {
                // The seat's thirteen cards, laid in a legal order of the client's own.
                std::vector<gameserver::Card> dealt;
                // The deal comes as one array per card position, cards0 to cards12, each indexed
                // by seat from 0. Seat 2 thus reads element 1 of all thirteen arrays. The order in
                // which the cards are collected matters, as the arrangement refers to it by
                // position.
                for (int c = 0; c < 13; ++c)
                    dealt.push_back(SecondRoomTable::FromWire(reply[("cards" + std::to_string(c)).c_str()][rapidjson::SizeType(p.seat - 1)].GetInt()));
                // Seeded with the round count, so the same cards in the same round are arranged
                // the same way on each run.
                std::mt19937_64 choice(uint64_t(p.rounds));
                auto cards = std::make_shared<LegacyList>();
                // The request carries positions within the dealt hand, counted from 1, not the
                // cards themselves: a card found at dealt[4] is sent as 5. This relies on the
                // thirteen cards being distinct, since find returns the first match and a repeated
                // card would give one position twice.
                for (const std::vector<gameserver::Card>& row : gameserver::ThirteenCardRules::BotArrangement(dealt, choice))
                    for (gameserver::Card c : row)
                        cards->push_back(LegacyValue(int32_t(std::find(dealt.begin(), dealt.end(), c) - dealt.begin() + 1)));
                LegacyTable arranged = p.Seat(R2::kKeySeat);
                arranged.emplace_back(std::string(R2::kKeyCards), LegacyValue(cards));
                // The layout goes out before the submission below. In the other order the hand
                // would be submitted before the table had been told the client's layout.
                p.Send(R2::kArrangementSubmitted, arranged);
                LegacyTable submitted = p.Seat(R2::kKeySeat);
                submitted.emplace_back(std::string(R2::kKeyName), LegacyValue(p.user));
                p.Send(R2::kHandArranged, submitted);
            }
            else if (command == R2::kCommands[12])
                ++p.rounds;
        });
        client.Connect("127.0.0.1", server->LegacyPort());
    }
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            for (t::Player& p : players)
                p.client->ProcessEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto all = [&](bool t::Player::*flag) { return std::all_of(players.begin(), players.end(), [flag](const t::Player& p) { return p.*flag; }); };
    ASSERT_TRUE(pump([&] { return all(&t::Player::connected); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->SendLogin("Poker", p.user, "pw");
    ASSERT_TRUE(pump([&] { return all(&t::Player::signedIn) && all(&t::Player::listed); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->JoinRoom(p.room);
    ASSERT_TRUE(pump([&] { return all(&t::Player::joined); }, t::kPhaseLimit));
    for (t::Player& p : players)
    {
        LegacyTable sit = p.Seat(R2::kKeySeat);
        sit.emplace_back(std::string(R2::kKeyName), LegacyValue(p.user));
        p.Send(R2::kSitRequest, sit);
    }
    ASSERT_TRUE(pump([&] { return all(&t::Player::seated); }, t::kPhaseLimit));

    const auto start = std::chrono::steady_clock::now();
    pump([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(t::kPlayTime));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stopping = true;
    // A round already dealt ends with the client's submission; none opens after it.
    pump([] { return false; }, std::chrono::milliseconds(500));
    // Each settled round's result reaches its player over the link, later on a loaded machine.
    pump([&] { return std::all_of(players.begin(), players.end(), [&](const t::Player& p) { return server->SecondRoomRounds(p.room).size() == size_t(p.rounds); }); },
         t::kPhaseLimit);
    int rounds = 0;
    // Derived from the balance by the table's own rule, because the sit request names no amount.
    // The players keep the default balance, so one value fits them all.
    const int64_t buyIn = SecondRoomTable::BuyInOf(gameserver::Ledger::kDefaultBalance);
    for (const t::Player& p : players)
    {
        SCOPED_TRACE(p.room);
        EXPECT_EQ(p.lost, 0) << "no link dropped";
        EXPECT_GT(p.rounds, 0);
        const std::vector<SecondRoomTable::RoundRecord> records = server->SecondRoomRounds(p.room);
        ASSERT_EQ(records.size(), size_t(p.rounds)) << "every settled round reached its player";
        int64_t chips = buyIn;
        for (const SecondRoomTable::RoundRecord& r : records)
        {
            // Counts from the seats' side, so a gain is positive. This is the opposite sign of the
            // lost sums in the other tests, hence the minus in the comparison with the house.
            int64_t net = 0;
            for (const SecondRoomTable::SeatResult& s : r.seats)
            {
                EXPECT_EQ(s.chipsAfter, s.chipsBefore + s.net) << s.account;
                net += s.net;
                if (s.account == p.user)
                {
                    EXPECT_EQ(s.chipsBefore, chips) << "round " << r.round;
                    chips = s.chipsAfter;
                }
            }
            // With seats at +2000, -500 and -3000, net is -1500 and the house must have gained
            // 1500.
            EXPECT_EQ(r.houseAfter - r.houseBefore, -net) << "round " << r.round;
        }
        // The client is still seated, so its chips must be at the table and equal to the end of
        // the chain; the ledger check that follows covers the part that never left it.
        EXPECT_EQ(server->SecondRoomHeld(p.user), chips);
        EXPECT_EQ(server->Balance(p.user), gameserver::Ledger::kDefaultBalance - buyIn) << "the rest stays in the ledger";
        rounds += p.rounds;
    }
    std::printf("[ load     ] %d second card room tables, one client each: %.1f rounds/s settled\n", t::kTables, double(rounds) / seconds);
    for (t::Player& p : players)
        p.client->Disconnect();
}

// Load: twenty tables of the first card room over the newer protocol, one newer-protocol client
// seated at each (beside the table's two bots), play round after round side by side for ten
// seconds of real time: each client bets when the bets open and stands when its turn comes; the
// table deals at its bet and opens each next round on its clock. No link drops, every table
// settles rounds, each round's record chains the seat's chips and the house gains what the seats
// lose, and the ledger and the table together hold the client's chips. The rate is printed for
// the record; nothing is asserted about speed.
namespace firstroomnewerloadtests
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace RK = Game::Room1Literals::RequestKinds;
namespace Type = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;
constexpr int kTables = 20;
// The same seat for all clients, which cannot clash because each sits at its own table.
constexpr int32_t kSeat = 2;
// Set in the ledger before the client connects. Of it, kBuyIn goes to the seat, and the final
// check adds the two parts together again.
constexpr int64_t kBalance = 10000000;
constexpr int32_t kBuyIn = 100000;

// The newer protocol's counterpart of the Player above. The mark acted makes the client answer a
// turn once, since several messages can name the same seat's turn. The listeners hold references
// to it, so it must keep its address.
struct Player
{
    std::unique_ptr<ServerClientFacade> facade = std::make_unique<ServerClientFacade>();
    std::string user, room;
    bool connected = false, signedIn = false, joined = false, seated = false, acted = false;
    int rounds = 0, lost = 0;

    void Send(const std::string& command, const std::shared_ptr<TypedObject>& params)
    {
        ExtensionCommandRequest request(command, params);
        facade->Send(request);
    }
    // Creates a new object on each call, so a caller can add keys, as the sit request does with
    // the buy-in, without changing a request sent earlier.
    std::shared_ptr<TypedObject> SeatParams() const
    {
        auto params = TypedObject::NewInstance();
        params->PutInt(K::kSeat, kSeat);
        return params;
    }
};
} // namespace firstroomnewerloadtests

// Has the same phases as the older-protocol tests, but goes through the facade and the shared
// PumpUntil, and joins a room without waiting for a room list. The listeners play the rounds; the
// table itself opens the next one.
TEST(GameServerLoad, TwentyFirstCardRoomTablesOverTheNewerProtocolPlayRoundsSideBySide)
{
    namespace t = firstroomnewerloadtests;
    using gameserver::FirstRoomNewerTable;
    using clienttest::MakeListener;
    gameserver::GameServerOptions options;
    options.port = 0;
    options.rooms.clear();
    const std::string prefix = std::string(GameLiterals::FirstRoomNewer::kRoomName) + " load ";
    for (int i = 0; i < t::kTables; ++i)
        options.rooms.push_back({ prefix + std::to_string(i), "tables", 9, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    bool stopping = false;
    std::vector<t::Player> players(t::kTables);
    // Plain pointers for PumpUntil; the facades belong to the players, so this list is valid only
    // as long as they are.
    std::vector<ServerClientFacade*> facades;
    for (int i = 0; i < t::kTables; ++i)
    {
        t::Player& p = players[size_t(i)];
        p.user = "newer1player" + std::to_string(i);
        p.room = prefix + std::to_string(i);
        server->SetBalance(p.user, t::kBalance);
        ServerClientFacade& facade = *p.facade;
        facades.push_back(&facade);
        facade.SetUseHttpTunnel(false);
        facade.AddEventListener(t::Type::kConnection, MakeListener(&p, 1, [&p](ServerEvent& e) { p.connected = *e.Param<bool>(t::EventKey::kSuccess); }));
        facade.AddEventListener(t::Type::kSignIn, MakeListener(&p, 2, [&p](ServerEvent&) { p.signedIn = true; }));
        facade.AddEventListener(t::Type::kRoomJoined, MakeListener(&p, 3, [&p](ServerEvent&) { p.joined = true; }));
        facade.AddEventListener(t::Type::kConnectionLost, MakeListener(&p, 4, [&p](ServerEvent&) { ++p.lost; }));
        facade.AddEventListener(t::Type::kExtensionResponse, MakeListener(&p, 5, [&p, &stopping](ServerEvent& e) {
            // The name can be absent in two ways, as a missing parameter or as an empty optional.
            // Both are tested before the double dereference and end as an empty command.
            const std::optional<std::string>* named = e.Param<std::optional<std::string>>(t::EventKey::kCommand);
            const std::string command = named && *named ? **named : std::string();
            const TypedObjectPtr data = *e.Param<TypedObjectPtr>(t::EventKey::kParameters);
            // Stops here when a message has no parameters, since the branches below read data
            // without testing it again.
            if (!data)
                return;
            const auto kind = [&](int32_t k) { return command == t::R1::kMessageKinds[k]; };
            // Compares optional with optional, so a message without a player name is simply
            // unequal and needs no separate test.
            if (kind(5) && data->GetText(t::K::kPlayerName) == std::optional<std::string>(p.user))
                p.seated = true;
            else if (kind(16) && !stopping)
            {
                auto bet = TypedObject::NewInstance();
                // The amount runs from 1000 to 5000 with the round count and is sent as a double,
                // whereas the seat is sent as an int.
                bet->PutDouble(Game::BetViewLiterals::kNewerBetAmountKey, 1000.0 * double(1 + p.rounds % 5));
                bet->PutInt(Game::BetViewLiterals::kNewerBetSeatKey, t::kSeat);
                p.Send(Game::BetViewLiterals::kNewerBetCommand, bet);
            }
            else if (kind(13))
                p.acted = false;
            else if ((kind(17) || kind(18)) && data->GetInt(t::K::kTurnSeat) == t::kSeat)
                ++p.rounds;
            // Stands outside the chain above on purpose: a kind 13 message that names this seat
            // first clears acted there and is then answered here in the same call. Kinds 17 and 18
            // are left out because they carry the seat as part of a result, which has already been
            // counted, and not as a turn.
            if (data->ContainsKey(t::K::kTurnSeat) && data->GetInt(t::K::kTurnSeat) == t::kSeat && !p.acted && !kind(17) && !kind(18))
            {
                // Set before sending, so a further message naming the same turn finds it set and
                // sends nothing.
                p.acted = true;
                p.Send(t::RK::kNames[t::RK::kActionB], p.SeatParams());
            }
        }));
        facade.Connect(std::string("127.0.0.1"), server->Port());
    }
    auto all = [&](bool t::Player::*flag) { return std::all_of(players.begin(), players.end(), [flag](const t::Player& p) { return p.*flag; }); };
    ASSERT_TRUE(clienttest::PumpUntil(facades, [&] { return all(&t::Player::connected); }, cardroomsloadtests::kPhaseLimit));
    for (t::Player& p : players)
    {
        SignInRequest signIn(p.user, std::nullopt, std::string("Poker"));
        p.facade->Send(signIn);
    }
    ASSERT_TRUE(clienttest::PumpUntil(facades, [&] { return all(&t::Player::signedIn); }, cardroomsloadtests::kPhaseLimit));
    for (t::Player& p : players)
    {
        RoomJoinRequest join(p.room);
        p.facade->Send(join);
    }
    ASSERT_TRUE(clienttest::PumpUntil(facades, [&] { return all(&t::Player::joined); }, cardroomsloadtests::kPhaseLimit));
    for (t::Player& p : players)
    {
        auto sit = p.SeatParams();
        // Without this amount the chain below would have no known start: the first record must
        // begin with exactly kBuyIn.
        sit->PutDouble(t::K::kBuyIn, double(t::kBuyIn));
        p.Send(t::RK::kNames[t::RK::kSitDown], sit);
    }
    ASSERT_TRUE(clienttest::PumpUntil(facades, [&] { return all(&t::Player::seated); }, cardroomsloadtests::kPhaseLimit));

    const auto start = std::chrono::steady_clock::now();
    const auto playing = start + std::chrono::seconds(10);
    // The condition is the clock itself, so this ends after ten seconds of play; the twenty-second
    // limit is just a backstop above it.
    clienttest::PumpUntil(facades, [&] { return std::chrono::steady_clock::now() >= playing; }, std::chrono::milliseconds(20000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stopping = true;
    // Half a second more of serving the clients, so turns already open are still answered while no
    // new bets are made.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    clienttest::PumpUntil(facades, [&] { return std::chrono::steady_clock::now() >= settle; }, std::chrono::milliseconds(5000));
    // Each settled round's result reaches its player over the link, later on a loaded machine.
    clienttest::PumpUntil(
        facades,
        [&] { return std::all_of(players.begin(), players.end(), [&](const t::Player& p) { return server->FirstRoomNewerRounds(p.room).size() == size_t(p.rounds); }); },
        cardroomsloadtests::kPhaseLimit);
    int rounds = 0;
    for (const t::Player& p : players)
    {
        SCOPED_TRACE(p.room);
        EXPECT_EQ(p.lost, 0) << "no link dropped";
        EXPECT_GT(p.rounds, 0);
        const std::vector<FirstRoomNewerTable::RoundRecord> records = server->FirstRoomNewerRounds(p.room);
        ASSERT_EQ(records.size(), size_t(p.rounds)) << "every settled round reached its player";
        // The records' balance fields hold the seat's chips in this room: the chain starts from
        // the buy-in, not from the balance set in the ledger.
        int64_t chips = t::kBuyIn;
        for (const FirstRoomNewerTable::RoundRecord& r : records)
        {
            int64_t lost = 0;
            for (const auto& s : r.seats)
            {
                EXPECT_EQ(s.balanceAfter, s.balanceBefore - s.staked + s.paid) << s.account;
                lost += s.staked - s.paid;
                if (s.account == p.user)
                {
                    EXPECT_EQ(s.balanceBefore, chips) << "round " << r.round;
                    chips = s.balanceAfter;
                }
            }
            EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "round " << r.round;
        }
        // Compares the sum, so it holds wherever the chips are at that moment. With 103000 chips
        // at the end of the chain, 9900000 + 103000 = 10003000 must be found in the two places
        // together.
        EXPECT_EQ(server->Balance(p.user) + server->FirstRoomNewerHeld(p.user), t::kBalance - t::kBuyIn + chips) << "the ledger and the seat hold what the rounds left";
        rounds += p.rounds;
    }
    std::printf("[ load     ] %d first card room tables over the newer protocol, one client each: %.1f rounds/s settled\n", t::kTables,
                double(rounds) / seconds);
    for (t::Player& p : players)
        p.facade->Disconnect();
}

// Twenty tables of the fourth card room, one client each: it bets when the bets open (the bet
// entry's request, or an option every third round), shows its hand when the cards come, and the
// server's clock opens each next round three seconds after the settling.
TEST(GameServerLoad, TwentyFourthRoomTablesPlayRoundsSideBySide)
{
    namespace t = cardroomsloadtests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    using gameserver::FourthRoomTable;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.rooms.clear();
    options.rooms.push_back({ "Lobby", "default", 500, "" });
    for (int i = 0; i < t::kTables; ++i)
        options.rooms.push_back({ std::string(FourthRoomTable::kRoomPrefix) + " load " + std::to_string(i), "tables", 9, "" });
    auto server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    LogCapture quiet;

    bool stopping = false;
    std::vector<t::Player> players(t::kTables);
    // Seats are assigned by i % 5, so for i = 13 the remainder 3 gives seat 6.
    const int32_t seats[5] = { 1, 2, 5, 6, 8 };
    for (int i = 0; i < t::kTables; ++i)
    {
        t::Player& p = players[size_t(i)];
        p.user = "fourthplayer" + std::to_string(i);
        p.room = std::string(FourthRoomTable::kRoomPrefix) + " load " + std::to_string(i);
        p.seat = seats[i % 5];
        LegacyServerClient& client = *p.client;
        client.QueueEvents = true;
        client.TunnelFallback = false;
        client.Handlers().ConnectionResult().Add([&p](bool success, const std::string&) { p.connected = success; });
        client.Handlers().SignInResult().Add([&p](bool success, const std::string&, const std::string&) { p.signedIn = success; });
        client.Handlers().RoomList().Add([&p](const LegacyRoomTablePtr&) { p.listed = true; });
        client.Handlers().RoomJoined().Add([&p](const LegacyRoomPtr&) { p.joined = true; });
        client.Handlers().ConnectionLost().Add([&p] { ++p.lost; });
        client.Handlers().ExtensionResponse().Add([&p, &stopping](const std::any& payload, const std::string& format) {
            const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&payload);
            if (format != LegacyLiterals::kJsonFormat || json == nullptr || !*json || !(*json)->document.IsObject())
                return;
            const rapidjson::Value& reply = (*json)->document;
            if (!reply.HasMember("_cmd") || !reply["_cmd"].IsString())
                return;
            const std::string command = reply["_cmd"].GetString();
            if (command == L::kRoomCmdPlayerSeated && reply.HasMember("playerName") && reply["playerName"].IsString() && p.user == reply["playerName"].GetString())
                p.seated = true;
            else if (command == L::kRoomCmdBetCountdown && reply.HasMember("value") && reply["value"].IsInt() && reply["value"].GetInt() > 0 && !stopping)
            {
                // Rounds 3, 6, 9 and so on, counted from 1, are played through the option request,
                // so both ways of betting get settled in one run.
                if (p.rounds % 3 == 2)
                {
                    LegacyTable option = p.Seat(R4::kParamActingSeat);
                    // In this branch p.rounds % 3 is 2, so the choice sent is 3.
                    option.emplace_back(std::string(R4::kParamOptionChoice), LegacyValue(int32_t(1 + p.rounds % 3)));
                    p.Send(R4::kRoomActBetOption, option);
                }
                else
                {
                    LegacyTable bet = p.Seat(L::kParamSeatNumber);
                    // The option rounds are skipped in the sequence: counts 0 and 1 give 100 and
                    // 200, count 2 goes to the option, and count 3 gives 400.
                    bet.emplace_back(std::string(L::kParamBetAmount), LegacyValue(int32_t(100 * (1 + p.rounds % 10))));
                    p.Send(L::kRoomActPlaceBet, bet);
                }
            }
            else if (command == L::kRoomCmdDealCards)
            {
                // The room's own option as the cards come (none on), then the show.
                LegacyTable option = p.Seat(R4::kParamActingSeat);
                // Sent for each deal, also while stopping, because a round already dealt has to be
                // shown before it can settle. The option goes first and the reveal last.
                option.emplace_back(std::string(R4::kParamOptionChoice), LegacyValue(int32_t(0)));
                p.Send(R4::kRoomActBetOption, option);
                p.Send(R4::kRoomCmdRevealSeatCards, p.Seat(R4::kParamActingSeat));
            }
            else if (command == L::kRoomCmdWinner)
                ++p.rounds;
        });
        client.Connect("127.0.0.1", server->LegacyPort());
    }
    auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            for (t::Player& p : players)
                p.client->ProcessEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    auto all = [&](bool t::Player::*flag) { return std::all_of(players.begin(), players.end(), [flag](const t::Player& p) { return p.*flag; }); };
    ASSERT_TRUE(pump([&] { return all(&t::Player::connected); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->SendLogin("Poker", p.user, "pw");
    ASSERT_TRUE(pump([&] { return all(&t::Player::signedIn) && all(&t::Player::listed); }, t::kPhaseLimit));
    for (t::Player& p : players)
        p.client->JoinRoom(p.room);
    ASSERT_TRUE(pump([&] { return all(&t::Player::joined); }, t::kPhaseLimit));
    for (t::Player& p : players)
    {
        LegacyTable sit = p.Seat(L::kParamSeatNumber);
        sit.emplace_back(std::string(L::kParamPlayerName), LegacyValue(p.user));
        p.Send(R4::kRoomActSitDown, sit);
    }
    ASSERT_TRUE(pump([&] { return all(&t::Player::seated); }, t::kPhaseLimit));

    const auto start = std::chrono::steady_clock::now();
    pump([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(t::kPlayTime));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only the betting branch reads this flag; the answers to a deal go on, so a round with a bet
    // in it still reaches its result.
    stopping = true;
    // A round dealt already is shown and settled; the next opens without a bet.
    pump([] { return false; }, std::chrono::milliseconds(500));
    // Each settled round's result reaches its player over the link, later on a loaded machine.
    pump([&] { return std::all_of(players.begin(), players.end(), [&](const t::Player& p) { return server->FourthRoomRounds(p.room).size() == size_t(p.rounds); }); },
         t::kPhaseLimit);
    int rounds = 0;
    for (const t::Player& p : players)
    {
        SCOPED_TRACE(p.room);
        EXPECT_EQ(p.lost, 0) << "no link dropped";
        // One round would need nothing but the sit and a bet. A second one proves that the table
        // went on by itself, since the client sends nothing after a result.
        EXPECT_GT(p.rounds, 1) << "the clock opened a next round";
        const std::vector<FourthRoomTable::RoundRecord> records = server->FourthRoomRounds(p.room);
        ASSERT_EQ(records.size(), size_t(p.rounds)) << "every settled round reached its player";
        int64_t chips = FourthRoomTable::kBuyIn;
        for (const FourthRoomTable::RoundRecord& r : records)
        {
            int64_t lost = 0;
            for (const FourthRoomTable::SeatResult& s : r.seats)
            {
                // A seat with 2000 chips, a bet of 400 and nothing paid must end at 1600 and adds
                // 400 to what the house gains.
                EXPECT_EQ(s.chipsAfter, s.chipsBefore - s.bet + s.paid) << s.account;
                lost += s.bet - s.paid;
                if (s.account == p.user)
                {
                    EXPECT_EQ(s.chipsBefore, chips) << "round " << r.round;
                    chips = s.chipsAfter;
                }
            }
            EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "round " << r.round;
        }
        // Together with the next check this accounts for the whole default balance: the seat holds
        // the chain's last value, and the ledger holds what was not bought in.
        EXPECT_EQ(server->FourthRoomHeld(p.user), chips);
        EXPECT_EQ(server->Balance(p.user), gameserver::Ledger::kDefaultBalance - FourthRoomTable::kBuyIn) << "the rest stays in the ledger";
        rounds += p.rounds;
    }
    std::printf("[ load     ] %d fourth card room tables, one client each: %.1f rounds/s settled\n", t::kTables, double(rounds) / seconds);
    // Done last, while the checks above still see seated players and untouched links.
    for (t::Player& p : players)
        p.client->Disconnect();
}
