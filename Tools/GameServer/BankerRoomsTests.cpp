#include "Tools/GameServer/BankerRooms.h"
#include "Tools/GameServer/Testing/BankerFuzzing.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <random>

namespace bankerroomstests
{
using namespace gameserver;
namespace AL = GameLiterals::TableA;
namespace RL = Game::RoomLiterals;

TableRules Rules(int bots) { return BankerTestRules(bots, 3); }

struct Pushed
{
    std::string user;
    std::string command;
    rapidjson::Document json;
};

// A banker room "Bank" with its bots, every push kept in order.
struct Rooms
{
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
    std::vector<std::shared_ptr<Pushed>> pushed;
    BankerRooms rooms{ ledger, [this](const std::string& user, const std::string& json) {
                          auto p = std::make_shared<Pushed>();
                          p->user = user;
                          p->json.Parse(json.c_str());
                          EXPECT_FALSE(p->json.HasParseError()) << json;
                          p->command = p->json.IsObject() && p->json.HasMember("_cmd") ? p->json["_cmd"].GetString() : std::string();
                          pushed.push_back(p);
                      } };
    explicit Rooms(int bots = 3) { EXPECT_TRUE(rooms.AddRoom("Bank", Rules(bots), 0)); }
    bool Ask(const std::string& user, const char* command, std::map<std::string, std::string> fields, int64_t now = 0)
    {
        return rooms.Request(user, "Bank", command, fields, now);
    }
    std::vector<std::shared_ptr<Pushed>> To(const std::string& user, const char* command) const
    {
        std::vector<std::shared_ptr<Pushed>> out;
        for (const auto& p : pushed)
            if (p->user == user && p->command == command)
                out.push_back(p);
        return out;
    }
    // ANN, seated at seat 5, bets 500 in each of `count` rounds of the bank's table: the clock
    // runs on until each round's betting opens, and after her bet until its round is recorded.
    void PlayRoundsBettingFiveHundred(int count)
    {
        ASSERT_TRUE(Ask("ANN", AL::CmdTakeSeat, { { AL::KeySeatNumber, "5" } }));
        int64_t now = 0;
        for (int round = 0; round < count; ++round)
        {
            for (int step = 0; step < 100 && !rooms.Table("Bank")->Betting(); ++step)
                rooms.Tick(now += 250);
            ASSERT_TRUE(rooms.Table("Bank")->Betting());
            EXPECT_TRUE(Ask("ANN", RL::kRoomActPlaceBet, { { RL::kParamBetAmount, "500" }, { "name", "ANN" }, { "seat", "5" } }, now));
            const size_t before = rooms.Rounds("Bank").size();
            for (int step = 0; step < 100 && rooms.Rounds("Bank").size() == before; ++step)
                rooms.Tick(now += 250);
        }
    }
};
} // namespace bankerroomstests

// A seat request makes the user a watcher: he is shown the table (the jackpot, the bank and the
// bots at their seats) and then his own sit-down at the seat asked for, with the top buy-in from
// his balance.
TEST(BankerRooms, ASeatRequestShowsTheTableAndSeatsTheUserWithTheBuyInFromHisBalance)
{
    namespace t = bankerroomstests;
    t::Rooms r;
    ASSERT_TRUE(r.Ask("ANN", t::AL::CmdTakeSeat, { { t::AL::KeyPlayerName, "ANN" }, { t::AL::KeySeatNumber, "1" } }));
    const auto sits = r.To("ANN", t::AL::CmdSitDown);
    ASSERT_EQ(sits.size(), 5u); // the bank, three bots, himself
    // The bank at its seat, the bots from the last seat down.
    std::map<int, std::string> seated;
    for (const auto& s : sits)
        seated[s->json["seat"].GetInt()] = s->json["name"].GetString();
    EXPECT_EQ(seated, (std::map<int, std::string>{ { 1, "ANN" }, { 4, "Banker" }, { 6, "bot3" }, { 7, "bot2" }, { 8, "bot1" } }));
    // The house's seats show plain names; what each took to the table left the room's account.
    for (const auto& s : sits)
    {
        const std::string name = s->json["name"].GetString();
        if (name == "ANN")
            continue;
        const int64_t start = name == "Banker" ? gameserver::BankerRooms::kBankroll : gameserver::Ledger::kDefaultBalance;
        EXPECT_EQ(r.ledger->Balance(r.rooms.Account("Bank", name)) + int64_t(s->json["amount"].GetDouble()), start) << name;
        EXPECT_EQ(r.rooms.Account("Bank", name), name + "@Bank");
    }
    EXPECT_EQ(std::string(sits.back()->json["name"].GetString()), "ANN");
    EXPECT_EQ(sits.back()->json["seat"].GetInt(), 1);
    EXPECT_EQ(sits.back()->json["amount"].GetDouble(), 10000.0);
    EXPECT_EQ(r.ledger->Balance("ANN"), 0);
    EXPECT_EQ(r.To("ANN", t::AL::CmdJackpotAmount).size(), 1u);
    // Requests that are not the table's stay the extension's.
    EXPECT_FALSE(r.Ask("ANN", "keepAlive", {}));
    EXPECT_FALSE(r.rooms.Request("ANN", "Lobby", t::AL::CmdTakeSeat, {}, 0));
}

// Bad requests get the protocol's refusal, to the sender alone, and the ledger stays whole.
TEST(BankerRooms, BadRequestsAreRefusedToTheSenderAndTheChipsStayWhole)
{
    namespace t = bankerroomstests;
    struct Case
    {
        const char* what;
        const char* command;
        std::map<std::string, std::string> fields;
        const char* refusal;
    };
    const Case cases[] = {
        { "the bank's seat", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "4" } }, t::AL::CmdSeatRefused },
        { "a taken seat", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "8" } }, t::AL::CmdSeatRefused },
        { "seat nought", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "0" } }, t::AL::CmdSeatRefused },
        { "seat nine", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "9" } }, t::AL::CmdSeatRefused },
        { "a seat that is no number", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "6x" } }, t::AL::CmdSeatRefused },
        { "no seat", t::AL::CmdTakeSeat, {}, t::AL::CmdSeatRefused },
        { "a bet unseated", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" } }, t::AL::CmdServerMessage },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        t::Rooms r;
        const int64_t chips = r.rooms.ChipsInPlay("Bank");
        EXPECT_TRUE(r.Ask("EVE", c.command, c.fields));
        EXPECT_EQ(r.To("EVE", c.refusal).size(), 1u);
        EXPECT_TRUE(r.To("EVE", t::AL::CmdSitDown).size() == 4u) << "only the table's seats";
        EXPECT_EQ(r.ledger->Balance("EVE"), gameserver::Ledger::kDefaultBalance);
        EXPECT_EQ(r.rooms.ChipsInPlay("Bank"), chips);
    }
    // Seated, bets outside the betting time or the limits, or malformed, are refused likewise.
    const char* bets[] = { "99", "5001", "", "abc", "-100", "1e3" };
    for (const char* amount : bets)
    {
        SCOPED_TRACE(amount);
        t::Rooms r(0);
        ASSERT_TRUE(r.Ask("ANN", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "1" } }));
        r.rooms.Tick(0);
        const int64_t chips = r.rooms.ChipsInPlay("Bank");
        EXPECT_TRUE(r.Ask("ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, amount } }));
        EXPECT_EQ(r.To("ANN", t::AL::CmdServerMessage).size(), 1u);
        EXPECT_TRUE(r.To("ANN", t::AL::CmdBetPlaced).empty());
        EXPECT_EQ(r.rooms.Table("Bank")->BetsInPlay(), 0);
        EXPECT_EQ(r.rooms.ChipsInPlay("Bank"), chips);
    }
}

// Rounds with the user betting: his bet is shown to all, his own cards to him alone until the
// showdown, each bet settled by the bank's pay or collection, the winners named, every stack in
// the balances; the room's chips never change, and the user stands up with his stack back in his
// balance.
TEST(BankerRooms, RoundsSettleThroughTheLedgerAndTheUserSeesOnlyHisOwnCardsBeforeTheShowdown)
{
    namespace t = bankerroomstests;
    t::Rooms r;
    ASSERT_TRUE(r.Ask("ANN", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "5" } }));
    ASSERT_TRUE(r.Ask("BOB", t::AL::CmdTakeSeat, { { t::AL::KeySeatNumber, "2" } }));
    const int64_t chips = r.rooms.ChipsInPlay("Bank");
    int64_t now = 0;
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        for (int step = 0; step < 100 && !r.rooms.Table("Bank")->Betting(); ++step)
            r.rooms.Tick(now += 250);
        ASSERT_TRUE(r.rooms.Table("Bank")->Betting());
        EXPECT_TRUE(r.Ask("ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" }, { "name", "ANN" }, { "seat", "5" } }, now));
        const size_t before = r.rooms.Rounds("Bank").size();
        for (int step = 0; step < 100 && r.rooms.Rounds("Bank").size() == before; ++step)
        {
            r.rooms.Tick(now += 250);
            EXPECT_EQ(r.rooms.ChipsInPlay("Bank"), chips);
        }
        ASSERT_EQ(r.rooms.Rounds("Bank").size(), before + 1);
    }
    EXPECT_EQ(r.rooms.Rounds("Bank").size(), 6u);
    // ANN's deal shows her two cards and value, BOB's (who did not bet) none, and every other seat
    // face down.
    const auto annDeals = r.To("ANN", t::AL::CmdDealCards);
    ASSERT_EQ(annDeals.size(), 6u);
    const auto bobDeals = r.To("BOB", t::AL::CmdDealCards);
    ASSERT_EQ(bobDeals.size(), 6u);
    for (size_t i = 0; i < annDeals.size(); ++i)
    {
        const rapidjson::Value& cards = annDeals[i]->json["cards1"];
        ASSERT_EQ(cards.Size(), 8u);
        EXPECT_NE(cards[4].GetInt(), t::AL::kNoCard);
        for (rapidjson::SizeType seat = 0; seat < 8; ++seat)
            EXPECT_TRUE(seat == 4 || cards[seat].GetInt() == t::AL::kNoCard) << seat;
        for (rapidjson::SizeType seat = 0; seat < 8; ++seat)
            EXPECT_EQ(bobDeals[i]->json["cards1"][seat].GetInt(), t::AL::kNoCard) << seat;
    }
    // Each of ANN's rounds: her bet shown, the showdown, and the bank's pay or collection of 500.
    EXPECT_EQ(r.To("ANN", t::AL::CmdRevealAll).size(), 6u);
    int settled = 0;
    for (const char* command : { t::AL::CmdBankerPays, t::AL::CmdBankerCollects })
        for (const auto& p : r.To("ANN", command))
            if (p->json["seat"].GetInt() == 5)
            {
                ++settled;
                EXPECT_EQ(p->json["amount"].GetDouble(), 500.0);
            }
    EXPECT_EQ(settled, 6);
    // The balances after each round agree with the round's records.
    const auto balances = r.To("ANN", t::AL::CmdBalances);
    ASSERT_GE(balances.size(), 6u);
    const std::vector<gameserver::BankerRound>& records = r.rooms.Rounds("Bank");
    EXPECT_EQ(std::string(balances.back()->json["amount5"].GetString()), std::to_string(records.back().stacksAfter[4]));
    EXPECT_EQ(std::string(balances.back()->json["amount4"].GetString()), std::to_string(records.back().stacksAfter[3]));
    int64_t expected = 10000;
    for (const gameserver::BankerRound& round : records)
        expected += round.earned[4];
    EXPECT_EQ(records.back().stacksAfter[4], expected);
    EXPECT_FALSE(r.To("ANN", t::AL::CmdRoundNumber).empty());
    // The table reads only its own seat's stack from the balances: the others see ANN's stack in
    // her seat's sit-down again as a round opens after it changed; she is never seated again.
    int annSeated = 0;
    std::vector<double> shownToBob;
    for (const auto& p : r.pushed)
        if (p->command == t::AL::CmdSitDown && p->json["seat"].GetInt() == 5)
        {
            if (p->user == "ANN")
                ++annSeated;
            else if (p->user == "BOB")
                shownToBob.push_back(p->json["amount"].GetDouble());
        }
    EXPECT_EQ(annSeated, 1);
    ASSERT_GE(shownToBob.size(), 2u);
    for (size_t i = 1; i < shownToBob.size(); ++i)
        EXPECT_NE(shownToBob[i], shownToBob[i - 1]);
    bool agrees = false;
    for (const gameserver::BankerRound& round : records)
        agrees = agrees || double(round.stacksAfter[4]) == shownToBob.back();
    EXPECT_TRUE(agrees) << shownToBob.back();
    // Standing up gives the stack back.
    ASSERT_TRUE(r.Ask("ANN", t::AL::CmdLeaveSeatRequest, { { t::AL::KeySeat, "5" } }, now));
    EXPECT_EQ(r.ledger->Balance("ANN"), expected);
    EXPECT_EQ(r.To("BOB", t::AL::CmdLeaveSeat).size(), 1u);
    EXPECT_EQ(r.rooms.ChipsInPlay("Bank"), chips);
}

// What the banker table shows of each seat's stack, read from the replies as a seated watcher's
// table reads them in order (a seat's sit-down for the other seats, the balances for his own), is
// the seat's chips off its bets: with the bets down (at the deal's start) each seat's bet gone
// from what it had as the round opened, and at the showdown what the round left every seat that
// bet and the bank (his own with the result's balances, which end the result's replies). The
// seats the result paid are seated again before the reveals, never between them and the
// result's end (a seat seated again loses its cards). The other seats' stacks kept their bets
// through the round and the result until the next round opened.
TEST(BankerRooms, TheStacksAWatcherReadsAreTheSeatsChipsOffTheBetsWithTheBetsDownAndAtTheShowdown)
{
    namespace t = bankerroomstests;
    t::Rooms r;
    r.PlayRoundsBettingFiveHundred(8);
    const std::vector<gameserver::BankerRound>& records = r.rooms.Rounds("Bank");
    ASSERT_EQ(records.size(), 8u);
    std::map<int, int64_t> shown, opening; // by seat index
    size_t deals = 0, showdowns = 0, paid = 0;
    bool revealed = false;
    for (const auto& p : r.pushed)
    {
        if (p->user != "ANN")
            continue;
        const rapidjson::Value& d = p->json;
        if (p->command == t::AL::CmdSitDown)
        {
            EXPECT_FALSE(revealed) << "a seat seated again after the reveals loses its shown cards";
            shown[d["seat"].GetInt() - 1] = int64_t(d["amount"].GetDouble());
        }
        else if (p->command == t::AL::CmdBalances)
        {
            shown[4] = std::stoll(d["amount5"].GetString());
            if (revealed)
            {
                EXPECT_EQ(shown[4], records[showdowns - 1].stacksAfter[4]) << "her seat through round " << records[showdowns - 1].round << "'s result";
            }
            revealed = false;
        }
        else if (p->command == t::AL::CmdCountdownStart)
            opening = shown;
        else if (p->command == t::AL::CmdDealStart && deals < records.size())
        {
            const gameserver::BankerRound& round = records[deals++];
            SCOPED_TRACE("the deal of round " + std::to_string(round.round));
            for (size_t seat = 0; seat < round.bets.size(); ++seat)
                if (round.bets[seat] > 0)
                {
                    EXPECT_EQ(shown[int(seat)], opening[int(seat)] - round.bets[seat]) << "seat " << seat;
                }
        }
        else if (p->command == t::AL::CmdRevealAll && showdowns < records.size())
        {
            revealed = true;
            const gameserver::BankerRound& round = records[showdowns++];
            SCOPED_TRACE("the showdown of round " + std::to_string(round.round));
            for (size_t seat = 0; seat < round.bets.size(); ++seat)
                if (seat != 4 && (round.bets[seat] > 0 || int(seat) == gameserver::BankerRules::kBankerSeat))
                {
                    EXPECT_EQ(shown[int(seat)], round.stacksAfter[seat]) << "seat " << seat;
                    paid += round.earned[seat] > 0 ? 1 : 0;
                }
        }
    }
    EXPECT_EQ(deals, records.size());
    EXPECT_EQ(showdowns, records.size());
    EXPECT_GT(paid, 0u) << "no bet won: a paid seat's stack was never read at a showdown";
}

// Random requests (any seat and amount texts, stand-ups, drops and clock steps): the room's chips
// stay whole, no stack or bet leaves its limits, every reply is a JSON command and a deal's cards
// reach their own seat's player only (a broken rule aborts).
TEST(BankerRooms, RandomRequestsKeepTheRoomWhole)
{
    std::mt19937 random(11);
    for (int run = 0; run < 40; ++run)
    {
        std::vector<uint8_t> bytes(3000);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        gameserver::fuzzing::FuzzBankerRooms(bytes.data(), bytes.size());
    }
}

// Every bet a round records reaches a watcher as a bet-placed reply for its seat with its amount,
// the bots' fixed stakes too: the table finds a fixed stake's seat by the name its plate shows,
// cut short, so a stake sent by the full name showed at no seat.
TEST(BankerRooms, EveryBetARoundRecordsReachesAWatcherAsItsSeatsBet)
{
    namespace t = bankerroomstests;
    t::Rooms r;
    // Enough rounds for the bots to put the fixed stake down (one round in six each).
    r.PlayRoundsBettingFiveHundred(24);
    const std::vector<gameserver::BankerRound>& records = r.rooms.Rounds("Bank");
    ASSERT_EQ(records.size(), 24u);
    // The bets shown in each round, by seat index: the last bet-placed reply before its deal.
    std::vector<std::map<int, int64_t>> shown(1);
    for (const auto& p : r.pushed)
    {
        if (p->user != "ANN")
            continue;
        if (p->command == t::AL::CmdBetPlaced)
        {
            const int seat = p->json["seat"].GetInt() - 1;
            shown.back()[seat] = int64_t(p->json["bets"][rapidjson::SizeType(seat)].GetDouble());
        }
        else if (p->command == t::AL::CmdDealStart)
            shown.emplace_back();
    }
    ASSERT_GE(shown.size(), records.size());
    size_t stakes = 0;
    for (size_t k = 0; k < records.size(); ++k)
    {
        SCOPED_TRACE("round " + std::to_string(records[k].round));
        for (size_t seat = 0; seat < records[k].bets.size(); ++seat)
        {
            if (records[k].bets[seat] <= 0)
                continue;
            stakes += records[k].bets[seat] == gameserver::BankerRules::kFixedBet ? 1 : 0;
            EXPECT_EQ(shown[k][int(seat)], records[k].bets[seat]) << "seat " << seat << "'s bet never showed";
        }
    }
    EXPECT_GT(stakes, 0u) << "no bot put the fixed stake down";
}
