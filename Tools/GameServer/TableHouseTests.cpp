#include "Tools/GameServer/TableHouse.h"

#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace tablehousetests
{
gameserver::TableRules Rules(int bots)
{
    gameserver::TableRules r;
    r.seats = 6;
    r.bots = bots;
    r.botDelayMs = 200;
    r.turnMs = 5000;
    r.handPauseMs = 500;
    r.minBuyIn = 100;
    r.maxBuyIn = 1000;
    r.seed = 7;
    return r;
}
} // namespace tablehousetests

TEST(GameServerTableHouse, ASitDownMovesTheBuyInFromTheBalanceOrIsRefused)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    ledger->SetBalance("ann", 800);
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", t::Rules(0), 0));
    EXPECT_FALSE(house.AddTable("Dealer 1", t::Rules(0), 0));
    struct Case
    {
        const char* room;
        int64_t amount;
        int seat;
        int64_t balance;
    };
    const Case cases[] = {
        { "Dealer 1", -300, -1, 800 },   // a negative buy-in adds no chips
        { "Dealer 1", 0, -1, 800 },
        { "Dealer 1", 50, -1, 800 },     // under the room's smallest buy-in
        { "Dealer 1", 900, -1, 800 },    // past the balance
        { "Nowhere", 300, -1, 800 },
        { "Dealer 1", 300, 0, 500 },
        { "Dealer 1", 300, -1, 500 },    // already seated
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.room) + " " + std::to_string(c.amount));
        EXPECT_EQ(house.Sit(c.room, "ann", c.amount, 0), c.seat);
        EXPECT_EQ(ledger->Balance("ann"), c.balance);
    }
    // Between hands a leave brings the stack straight back.
    house.Leave("Dealer 1", "ann", 0);
    EXPECT_EQ(ledger->Balance("ann"), 800);
}

TEST(GameServerTableHouse, BotsAndAPlayerKeepEveryChipAndEachHandIsRecorded)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", t::Rules(3), 0));
    ASSERT_TRUE(house.AddTable("Dealer 2", [] { auto r = tablehousetests::Rules(2); r.kind = gameserver::TableKind::ThreeCard; r.ante = 20; return r; }(), 0));
    ASSERT_EQ(house.Dealer("Dealer 1")->Seats()[0].name, "bot1");
    EXPECT_EQ(ledger->Balance("bot1@Dealer 1"), gameserver::Ledger::kDefaultBalance - 1000);
    ASSERT_GE(house.Sit("Dealer 1", "ann", 500, 0), 0);
    const int64_t chips = house.ChipsInPlay();
    int64_t now = 0;
    // ann times out of her turns (a check or a fold each) and sits out after two.
    for (int step = 0; step < 2000 && house.Hands("Dealer 1").size() < 12; ++step)
    {
        now += 250;
        house.Tick(now);
        ASSERT_EQ(house.ChipsInPlay(), chips);
    }
    ASSERT_GE(house.Hands("Dealer 1").size(), 12u);
    EXPECT_GE(house.Hands("Dealer 2").size(), 1u);
    for (const char* room : { "Dealer 1", "Dealer 2" })
        for (const gameserver::HandRecord& r : house.Hands(room))
        {
            const int64_t put = std::accumulate(r.contributions.begin(), r.contributions.end(), int64_t(0));
            int64_t paid = r.returned;
            for (const gameserver::PotPayout& p : r.payouts)
                paid += p.amount;
            EXPECT_EQ(put, paid);
        }
    // A drop: the stack comes back to the balance, at once or after the pause that follows the hand.
    const int64_t before = ledger->Balance("ann");
    house.Drop("ann", now);
    for (int step = 0; step < 400 && house.Dealer("Dealer 1")->SeatOf("ann") >= 0; ++step)
    {
        now += 250;
        house.Tick(now);
    }
    EXPECT_EQ(house.Dealer("Dealer 1")->SeatOf("ann"), -1);
    EXPECT_EQ(house.ChipsInPlay(), chips);
    int stoodUp = 0;
    for (const gameserver::HouseEvent& e : house.TakeEvents())
        if (e.event.type == gameserver::DealerEventType::StoodUp && e.event.name == "ann" && e.room == "Dealer 1")
        {
            ++stoodUp;
            EXPECT_EQ(ledger->Balance("ann"), before + e.event.amount);
        }
    EXPECT_EQ(stoodUp, 1);
}

TEST(GameServerTableHouse, TheServersTicksPlayADealerRoomsBotHands)
{
    gameserver::GameServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.seed = 7;
    gameserver::RoomConfig room;
    room.name = "Dealer 1";
    room.dealer = true;
    room.table = tablehousetests::Rules(3);
    room.table.botDelayMs = 0;
    room.table.handPauseMs = 0;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    // About ten ticks a second, a whole hand each; the bound is only for a table that never
    // deals, however loaded the machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (server.TableHands("Dealer 1").size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<gameserver::HandRecord> hands = server.TableHands("Dealer 1");
    ASSERT_GE(hands.size(), 3u);
    for (size_t i = 0; i < hands.size(); ++i)
        EXPECT_EQ(hands[i].handNumber, int(i) + 1);
    EXPECT_TRUE(server.TableHands("Lobby").empty());
    // The bots' buy-ins left their balances in the one ledger.
    EXPECT_LT(server.Balance("bot1@Dealer 1"), gameserver::Ledger::kDefaultBalance);
    server.Stop();
}

TEST(GameServerTableHouse, ATopUpMovesChipsFromTheBalanceBetweenHandsOnly)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    ledger->SetBalance("ann", 900);
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", t::Rules(1), 0));
    ASSERT_GE(house.Sit("Dealer 1", "ann", 300, 0), 0);
    const int64_t chips = house.ChipsInPlay();
    struct Case
    {
        const char* what;
        const char* room;
        int64_t amount;
        bool ok;
        int64_t stack;
    };
    const Case cases[] = {
        { "a negative amount", "Dealer 1", -50, false, 300 },
        { "nothing", "Dealer 1", 0, false, 300 },
        { "past the top buy-in", "Dealer 1", 701, false, 300 },
        { "no such table", "Nowhere", 100, false, 300 },
        { "a rebuy", "Dealer 1", 200, true, 500 },
        { "past the balance", "Dealer 1", 450, false, 500 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(house.TopUp(c.room, "ann", c.amount), c.ok);
        const int seat = house.Dealer("Dealer 1")->SeatOf("ann");
        EXPECT_EQ(house.Dealer("Dealer 1")->Seats()[size_t(seat)].stack, c.stack);
        EXPECT_EQ(ledger->Balance("ann"), 900 - c.stack);
        EXPECT_EQ(house.ChipsInPlay(), chips);
    }
    // In a hand she is dealt in, nothing moves.
    house.Tick(1);
    ASSERT_TRUE(house.Dealer("Dealer 1")->InHand());
    EXPECT_FALSE(house.TopUp("Dealer 1", "ann", 100));
    EXPECT_EQ(ledger->Balance("ann"), 400);
}

TEST(GameServerTableHouse, AnArmedTopUpRefillsTheStackBetweenHandsUntilDisarmed)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    ledger->SetBalance("ann", 2000);
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", t::Rules(2), 0));
    ASSERT_GE(house.Sit("Dealer 1", "ann", 400, 0), 0);
    house.ArmTopUp("Dealer 1", "ann", 800);
    const int64_t chips = house.ChipsInPlay();
    int64_t now = 0;
    // Before the first hand the stack is brought up to 800, and after every hand that left it
    // lower; ann calls whenever it is her turn.
    int refills = 0;
    const int seat = house.Dealer("Dealer 1")->SeatOf("ann");
    for (int step = 0; step < 4000 && house.Hands("Dealer 1").size() < 8; ++step)
    {
        now += 250;
        if (house.Dealer("Dealer 1")->TurnSeat() == seat)
            house.Act("Dealer 1", "ann", { gameserver::RequestKind::Call, 0 }, now);
        house.Tick(now);
        ASSERT_EQ(house.ChipsInPlay(), chips);
        for (const gameserver::HouseEvent& e : house.TakeEvents())
            if (e.event.type == gameserver::DealerEventType::ToppedUp && e.event.name == "ann")
            {
                ++refills;
                EXPECT_EQ(e.event.amount, 800) << "the stack after the top-up";
            }
    }
    ASSERT_GE(house.Hands("Dealer 1").size(), 8u);
    EXPECT_GE(refills, 2);
    // Disarmed, a smaller stack stays as it is.
    house.ArmTopUp("Dealer 1", "ann", 0);
    const size_t hands = house.Hands("Dealer 1").size();
    for (int step = 0; step < 4000 && house.Hands("Dealer 1").size() < hands + 4; ++step)
    {
        now += 250;
        house.Tick(now);
        for (const gameserver::HouseEvent& e : house.TakeEvents())
            EXPECT_FALSE(e.event.type == gameserver::DealerEventType::ToppedUp && e.event.name == "ann");
    }
    EXPECT_EQ(house.ChipsInPlay(), chips);
}

// Busts at a table of small stacks: bots whose balances are spent are refilled and buy back in,
// so hands keep being dealt; a seat with no chips is never dealt in; the player who goes all in
// every turn and busts keeps her seat (at 0, no chips back) for the rebuy window, then stands up.
TEST(GameServerTableHouse, BustsKeepTheTableDealingAndNoSeatWithoutChipsIsDealt)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableRules rules = t::Rules(3);
    rules.smallBlind = 25;
    rules.bigBlind = 50;
    rules.minBuyIn = 100;
    rules.maxBuyIn = 100;
    for (const char* bot : { "bot1@Dealer 1", "bot2@Dealer 1", "bot3@Dealer 1" })
        ledger->SetBalance(bot, 100); // one buy-in each, nothing left after it
    ledger->SetBalance("ann", 100);
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", rules, 0));
    const int annSeat = house.Sit("Dealer 1", "ann", 100, 0);
    ASSERT_GE(annSeat, 0);
    int64_t now = 0;
    int64_t bustedAt = -1;
    bool stoodUp = false;
    int botBuyIns = 0;
    std::map<int, int64_t> chips, atStart;
    for (int step = 0; step < 20000 && house.Hands("Dealer 1").size() < 60; ++step)
    {
        now += 100;
        const gameserver::TableDealer& dealer = *house.Dealer("Dealer 1");
        if (dealer.InHand() && dealer.TurnSeat() >= 0 && dealer.Seats()[size_t(dealer.TurnSeat())].name == "ann")
        {
            // All in; a call where nobody is left to answer a raise.
            if (!house.Act("Dealer 1", "ann", { gameserver::RequestKind::AllIn, 0 }, now))
            {
                ASSERT_TRUE(house.Act("Dealer 1", "ann", { gameserver::RequestKind::Call, 0 }, now));
            }
        }
        house.Tick(now);
        for (const gameserver::HouseEvent& e : house.TakeEvents())
        {
            // The seats' chips as the events tell them, and as they stood when each hand began.
            using Type = gameserver::DealerEventType;
            if (e.event.type == Type::Seated || e.event.type == Type::ToppedUp)
                chips[e.event.seat] = e.event.amount;
            if (e.event.type == Type::HandEnded)
                for (size_t i = 0; i < e.event.stacks.size(); ++i)
                    chips[int(i)] = e.event.stacks[i];
            if (e.event.type == Type::StoodUp)
                chips.erase(e.event.seat);
            if (e.event.type == Type::HandStarted)
                atStart = chips;
            if (e.event.type == Type::HoleCards)
            {
                EXPECT_GT(atStart[e.event.seat], 0) << "seat " << e.event.seat << " dealt in without chips";
            }
            if (e.event.type == gameserver::DealerEventType::ToppedUp && e.event.name.rfind("bot", 0) == 0)
                ++botBuyIns;
            if (e.event.type == gameserver::DealerEventType::StoodUp && e.event.name == "ann")
            {
                EXPECT_EQ(e.event.amount, 0);
                ASSERT_GE(bustedAt, 0) << "ann stood up before she was broke";
                EXPECT_GE(now - bustedAt, gameserver::TableHouse::kBrokeSeatMs);
                stoodUp = true;
            }
        }
        const int seat = dealer.SeatOf("ann");
        if (bustedAt < 0 && seat >= 0 && !dealer.InHand() && dealer.Seats()[size_t(seat)].stack == 0)
            bustedAt = now;
    }
    EXPECT_GE(house.Hands("Dealer 1").size(), 60u) << "the table stopped dealing";
    EXPECT_GT(botBuyIns, 0) << "no broke bot bought back in";
    ASSERT_GE(bustedAt, 0) << "ann never busted";
    EXPECT_TRUE(stoodUp) << "ann's empty seat never stood up";
    EXPECT_EQ(house.Dealer("Dealer 1")->SeatOf("ann"), -1);
    EXPECT_EQ(ledger->Balance("ann"), 0);
}

// A seat left during a hand folds and keeps its stack until the hand and the pause after it are
// over: until then the house counts it as on its way back (what the lobby's balance answer adds),
// and what the ledger gets back then is that stack; between hands, and once it is back, nothing.
TEST(GameServerTableHouse, AStackLeftDuringAHandIsCountedAsReturningUntilTheLedgerHasIt)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Three card 2", [] { auto r = tablehousetests::Rules(2); r.kind = gameserver::TableKind::ThreeCard; r.ante = 10; return r; }(), 0));
    const int seat = house.Sit("Three card 2", "ann", 400, 0);
    ASSERT_GE(seat, 0);
    EXPECT_EQ(house.Returning("ann"), 0) << "seated, nothing is on its way back";
    int64_t now = 0;
    const gameserver::TableDealer* dealer = house.Dealer("Three card 2");
    for (int step = 0; step < 400 && !(dealer->InHand() && dealer->Seats()[size_t(seat)].inHand); ++step)
    {
        now += 50;
        house.Tick(now);
    }
    ASSERT_TRUE(dealer->InHand() && dealer->Seats()[size_t(seat)].inHand) << "no hand dealt her in";
    const int64_t before = ledger->Balance("ann");
    house.Leave("Three card 2", "ann", now);
    ASSERT_EQ(dealer->SeatOf("ann"), seat) << "the hand in play keeps her seat";
    const int64_t returning = house.Returning("ann");
    EXPECT_EQ(returning, dealer->Seats()[size_t(seat)].stack);
    EXPECT_GT(returning, 0);
    EXPECT_EQ(house.Returning("bob"), 0) << "another user's";
    for (int step = 0; step < 400 && dealer->SeatOf("ann") >= 0; ++step)
    {
        now += 50;
        house.Tick(now);
        if (dealer->SeatOf("ann") >= 0)
        {
            EXPECT_EQ(house.Returning("ann"), returning) << "the folded stack changes no more";
        }
    }
    ASSERT_EQ(dealer->SeatOf("ann"), -1);
    EXPECT_EQ(ledger->Balance("ann"), before + returning) << "the ledger got back what was counted";
    EXPECT_EQ(house.Returning("ann"), 0);
}

// The rules' bot seats place each bot at its seat, in the names' order, the lowest free seats
// left to the players; without them the bots take the lowest seats.
TEST(GameServerTableHouse, BotsSitAtTheRulesBotSeatsOrElseInTheLowestSeats)
{
    namespace t = tablehousetests;
    struct Case
    {
        const char* name;
        std::vector<int> botSeats;
        int bots;
        std::vector<std::string> seated; // by seat, "" free
        int playerSeat;
    };
    const Case cases[] = {
        { "lowest", {}, 2, { "bot1", "bot2", "", "", "", "", "", "", "" }, 2 },
        { "given", { 0, 6, 7 }, 1, { "bot1", "", "", "", "", "", "bot2", "bot3", "" }, 1 },
        { "far first", { 8, 2 }, 0, { "", "", "bot2", "", "", "", "", "", "bot1" }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto ledger = std::make_shared<gameserver::Ledger>();
        gameserver::TableHouse house(ledger);
        gameserver::TableRules rules = t::Rules(c.bots);
        rules.seats = 9;
        rules.botSeats = c.botSeats;
        ASSERT_TRUE(house.AddTable("Dealer", rules, 0));
        EXPECT_EQ(house.Sit("Dealer", "ann", 500, 0), c.playerSeat);
        const std::vector<gameserver::DealerSeat>& seats = house.Dealer("Dealer")->Seats();
        ASSERT_EQ(seats.size(), c.seated.size());
        for (size_t seat = 0; seat < seats.size(); ++seat)
            if (int(seat) != c.playerSeat)
            {
                EXPECT_EQ(seats[seat].occupied ? seats[seat].name : "", c.seated[seat]) << "seat " << seat;
            }
    }
    // Rules set in code, not by the command line: a bot seat past the table or named twice
    // refuses the table rather than listing a bot with no seat.
    for (const std::vector<int>& bad : { std::vector<int>{ 0, 9 }, std::vector<int>{ 3, 3 }, std::vector<int>{ -1 } })
    {
        auto ledger = std::make_shared<gameserver::Ledger>();
        gameserver::TableHouse house(ledger);
        gameserver::TableRules rules = t::Rules(0);
        rules.seats = 9;
        rules.botSeats = bad;
        EXPECT_FALSE(house.AddTable("Dealer", rules, 0)) << bad.front();
        EXPECT_FALSE(house.HasTable("Dealer"));
    }
}

// The house closes in the middle of a hand (the server stops): the hand is called off, every seat
// taking back what it put in, and every seat stands up, so the ledger holds each player's and
// bot's balance as before the sit-down and no chip is left on a table. A hand left in play kept
// the player's stack and bets on the table, and the ledger never had them back.
TEST(GameServerTableHouse, ClosingTheHouseInAHandGivesEveryStackAndBetBackToTheLedger)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", t::Rules(2), 0));
    const gameserver::TableDealer* dealer = house.Dealer("Dealer 1");
    std::map<std::string, int64_t> before; // each seated name's balance before its buy-in
    for (const gameserver::DealerSeat& s : dealer->Seats())
        if (s.occupied)
            before[s.name] = ledger->Balance(house.Account("Dealer 1", s.name)) + s.stack;
    before["ann"] = ledger->Balance("ann");
    const int seat = house.Sit("Dealer 1", "ann", 400, 0);
    ASSERT_GE(seat, 0);
    const int64_t chips = house.ChipsInPlay();
    // In a hand, with chips in the middle: the blinds and the first actions.
    int64_t now = 0;
    const auto inMiddle = [&] {
        int64_t put = 0;
        for (const gameserver::DealerSeat& s : dealer->Seats())
            put += s.contributed;
        return dealer->InHand() && dealer->Seats()[size_t(seat)].inHand && dealer->Seats()[size_t(seat)].contributed > 0 && put > 0;
    };
    for (int step = 0; step < 400 && !inMiddle(); ++step)
    {
        now += 50;
        house.Tick(now);
    }
    ASSERT_TRUE(inMiddle()) << "no hand put her chips in";
    ASSERT_LT(ledger->Balance("ann"), before["ann"]);
    house.Close();
    EXPECT_FALSE(dealer->InHand());
    for (const auto& [name, balance] : before)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(dealer->SeatOf(name), -1) << "still seated";
        EXPECT_EQ(ledger->Balance(house.Account("Dealer 1", name)), balance) << "her buy-in, bets included, back in the ledger";
    }
    EXPECT_EQ(dealer->ChipsOnTable(), 0);
    EXPECT_EQ(house.ChipsInPlay(), chips) << "no chip made or lost";
}

// The server's stop stands every dealer room's seats up before its loop ends: the ledger's file,
// which the web service answers balances from, then holds each bot's whole balance again, its
// buy-in back and the first hand (its blinds in, its bots slow to act) called off. The stop left
// the buy-ins on the tables and the file without them.
TEST(GameServerTableHouse, TheServersStopGivesTheSeatsStacksBackToTheLedgersFile)
{
    const std::string file = ::testing::TempDir() + "table-house-stop-ledger-" + std::to_string(::getpid()) + ".txt";
    gameserver::GameServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.seed = 7;
    options.ledgerFile = file;
    gameserver::RoomConfig room;
    room.name = "Dealer 1";
    room.dealer = true;
    room.table = tablehousetests::Rules(2);
    room.table.botDelayMs = 600000;
    options.rooms.push_back(room);
    {
        gameserver::GameServer server(options);
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        for (const char* bot : { "bot1@Dealer 1", "bot2@Dealer 1" })
            EXPECT_EQ(gameserver::ReadKeptBalance(file, bot), gameserver::Ledger::kDefaultBalance - room.table.maxBuyIn) << bot << ": seated at the top buy-in";
        server.Stop();
        for (const char* bot : { "bot1@Dealer 1", "bot2@Dealer 1" })
            EXPECT_EQ(gameserver::ReadKeptBalance(file, bot), gameserver::Ledger::kDefaultBalance) << bot << ": its stack back with the stop";
    }
    std::remove(file.c_str());
}

// A player whose link dropped during a hand keeps the seat until the hand ends; a server that
// closes before then gives every seat's chips back (the void hand's bets too), so the ledger
// holds what the player brought to the table.
TEST(GameServerTableHouse, ClosingTheHouseGivesEverySeatsChipsBackToTheLedger)
{
    namespace t = tablehousetests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    ledger->SetBalance("ann", 3000);
    gameserver::TableHouse house(ledger);
    ASSERT_TRUE(house.AddTable("Dealer 1", t::Rules(2), 0));
    const int seat = house.Sit("Dealer 1", "ann", 1000, 0);
    ASSERT_GE(seat, 0);
    const gameserver::TableDealer* dealer = house.Dealer("Dealer 1");
    int64_t now = 0;
    for (int step = 0; step < 400 && !(dealer->InHand() && dealer->Seats()[size_t(seat)].contributed > 0); ++step)
    {
        now += 50;
        house.Tick(now);
    }
    ASSERT_TRUE(dealer->InHand() && dealer->Seats()[size_t(seat)].contributed > 0) << "no hand took her chips";
    ASSERT_TRUE(house.Hands("Dealer 1").empty()) << "the first hand is still running";
    const int64_t chips = house.ChipsInPlay();
    house.Drop("ann", now);
    ASSERT_EQ(dealer->SeatOf("ann"), seat) << "the hand in play keeps her seat";
    EXPECT_EQ(ledger->Balance("ann"), 2000);
    house.Close();
    EXPECT_EQ(ledger->Balance("ann"), 3000) << "her stack and her part of the void hand";
    EXPECT_EQ(house.ChipsInPlay(), chips);
    house.Close();
    EXPECT_EQ(ledger->Balance("ann"), 3000) << "once only";
    // A request that comes between the close and the server's stop puts no chip on a table.
    EXPECT_EQ(house.Sit("Dealer 1", "ann", 1000, now), -1);
    house.Tick(now + 60000);
    EXPECT_FALSE(dealer->InHand());
    EXPECT_EQ(ledger->Balance("ann"), 3000);
    EXPECT_EQ(house.ChipsInPlay(), chips);
}
