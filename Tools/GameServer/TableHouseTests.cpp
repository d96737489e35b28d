#include "Tools/GameServer/TableHouse.h"

#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <thread>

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
    ASSERT_EQ(house.Dealer("Dealer 1")->Seats()[0].name, "bot1@Dealer 1");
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
    // About ten ticks a second, a whole hand each.
    for (int i = 0; i < 100 && server.TableHands("Dealer 1").size() < 3; ++i)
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
