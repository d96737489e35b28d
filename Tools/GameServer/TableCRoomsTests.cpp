#include "Tools/GameServer/BankerRooms.h"
#include "Tools/GameServer/Testing/BankerFuzzing.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <random>

namespace tablecroomstests
{
using namespace gameserver;
namespace TC = GameLiterals::TableC;
namespace F = GameLiterals::FifthRoom;
namespace RL = Game::RoomLiterals;

TableRules Rules()
{
    TableRules rules;
    rules.kind = TableKind::BankerThree;
    rules.minBet = 100;
    rules.maxBet = 5000;
    rules.minBuyIn = 1000;
    rules.maxBuyIn = 10000;
    rules.turnMs = 10000;
    rules.botDelayMs = 500;
    rules.handPauseMs = 4000;
    rules.bots = 2;
    rules.seed = 5;
    return rules;
}

struct Pushed
{
    std::string user;
    std::string command;
    rapidjson::Document json;
};

// Table C's room "Three Card 1" with its bank and two bots, every push kept in order.
struct Room
{
    static constexpr const char* kName = "Three Card 1";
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
    explicit Room(const TableRules& rules = Rules()) { EXPECT_TRUE(rooms.AddRoom(kName, rules, 0)); }
    bool Ask(const std::string& user, const char* command, std::map<std::string, std::string> fields, int64_t now = 0)
    {
        return rooms.Request(user, kName, command, fields, now);
    }
    const BankerTable& Table() const { return *rooms.Table(kName); }
    std::vector<std::shared_ptr<Pushed>> To(const std::string& user, const char* command) const
    {
        std::vector<std::shared_ptr<Pushed>> out;
        for (const auto& p : pushed)
            if (p->user == user && p->command == command)
                out.push_back(p);
        return out;
    }
    // Runs the clock until the betting time is open (false when it never opens).
    bool UntilBetting(int64_t& now)
    {
        for (int step = 0; step < 200 && !Table().Betting(); ++step)
            rooms.Tick(now += 250);
        return Table().Betting();
    }
};
} // namespace tablecroomstests

// Five rounds at table C: the user bets through the bet panel's request each round; the bank and
// the bots play beside her. After each round the room's chips are whole, her stack is her buy-in
// plus what the rounds earned her, and the next round opens. Her three cards reach her alone; the
// showdown's scores are the hands' points mod 10 and her settlement is the bank's pay or
// collection of her bet.
TEST(TableCRooms, FiveRoundsSettleThroughTheLedgerAndEachDealtHandReachesItsOwnPlayerAlone)
{
    namespace t = tablecroomstests;
    t::Room r;
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdTakeSeat, { { t::TC::KeyName, "ANN" }, { t::TC::KeyChosenSeat, "2" } }));
    ASSERT_TRUE(r.Ask("BOB", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "1" } }));
    ASSERT_EQ(r.Table().SeatOf("ANN"), 1);
    EXPECT_EQ(r.ledger->Balance("ANN"), 0); // the whole default balance went to the table
    const int64_t chips = r.rooms.ChipsInPlay(t::Room::kName);
    int64_t now = 0;
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(r.UntilBetting(now));
        // The betting panel's bet and the seat form's take turns: the table takes both.
        if (round % 2 == 0)
            EXPECT_TRUE(r.Ask("ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" }, { t::RL::kParamPlayerName, "ANN" }, { t::RL::kParamSeatNumber, "2" } }, now));
        else
            EXPECT_TRUE(r.Ask("ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "500" }, { "seat", "2" } }, now));
        const size_t before = r.rooms.Rounds(t::Room::kName).size();
        for (int step = 0; step < 200 && r.rooms.Rounds(t::Room::kName).size() == before; ++step)
        {
            r.rooms.Tick(now += 250);
            EXPECT_EQ(r.rooms.ChipsInPlay(t::Room::kName), chips);
        }
        ASSERT_EQ(r.rooms.Rounds(t::Room::kName).size(), before + 1);
        int64_t expected = gameserver::Ledger::kDefaultBalance;
        for (const gameserver::BankerRound& done : r.rooms.Rounds(t::Room::kName))
            expected += done.earned[1];
        EXPECT_EQ(r.Table().Seats()[1].stack, expected);
    }
    ASSERT_TRUE(r.UntilBetting(now)) << "no sixth round";

    const auto annCards = r.To("ANN", t::TC::CmdMyCards);
    ASSERT_EQ(annCards.size(), 5u);
    for (const auto& p : annCards)
        for (const char* key : { t::TC::KeyCards1, t::TC::KeyCards2, t::TC::KeyCards3 })
        {
            const rapidjson::Value& cards = p->json[key];
            ASSERT_EQ(cards.Size(), 6u);
            for (rapidjson::SizeType seat = 0; seat < 6; ++seat)
                EXPECT_EQ(cards[seat].GetInt() == gameserver::BankerRules::kThreeNoCard, seat != 1) << key << " seat " << seat;
        }
    EXPECT_TRUE(r.To("BOB", t::TC::CmdMyCards).empty()) << "BOB never bet";
    const auto shown = r.To("BOB", t::TC::CmdRevealAll);
    ASSERT_EQ(shown.size(), 5u);
    for (const auto& p : shown)
    {
        const rapidjson::Value& d = p->json;
        ASSERT_EQ(d[t::TC::KeyScores].Size(), 6u);
        for (rapidjson::SizeType seat : { rapidjson::SizeType(1), rapidjson::SizeType(gameserver::BankerRules::kBankerSeat) })
            EXPECT_EQ(d[t::TC::KeyScores][seat].GetInt(),
                      gameserver::BankerRules::ThreeValue(d[t::TC::KeyCards1][seat].GetInt(), d[t::TC::KeyCards2][seat].GetInt(), d[t::TC::KeyCards3][seat].GetInt()));
    }
    int settled = 0;
    for (const char* command : { t::TC::CmdPayout, t::TC::CmdCollect })
        for (const auto& p : r.To("BOB", command))
            if (p->json[t::TC::KeySeat].GetInt() == 2)
            {
                ++settled;
                EXPECT_EQ(p->json[t::TC::KeyAmount].GetDouble(), 500.0);
            }
    EXPECT_EQ(settled, 5);
    EXPECT_EQ(r.To("ANN", t::TC::CmdRoundOver).size(), 5u);
    // Her seat request stands her up and gives her stack back.
    const int64_t stack = r.Table().Seats()[1].stack;
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdSeatRequest, { { t::TC::KeySeatNo, "2" } }, now));
    EXPECT_EQ(r.ledger->Balance("ANN"), stack);
    EXPECT_EQ(r.To("BOB", t::TC::CmdPlayerLeft).size(), 1u);
    EXPECT_EQ(r.rooms.ChipsInPlay(t::Room::kName), chips);
}

// The count-downs the table is sent follow the table's clock: from the betting's opening each
// second left of the betting time as it turns (10, 9 ... 1), every bet before its 0, then the
// seconds of the wait from the deal to the showdown (2, 1) before the hands are shown. Sent only
// their first values, the table had to count on its own frames' clock, which ran ahead of the
// betting time wherever the frames came faster than the seconds.
TEST(TableCRooms, TheCountdownsTheTableIsSentAreTheSecondsLeftOnTheTablesClock)
{
    namespace t = tablecroomstests;
    gameserver::TableRules rules = t::Rules();
    rules.botDelayMs = 1000;
    t::Room r(rules);
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdTakeSeat, { { t::TC::KeyName, "ANN" }, { t::TC::KeyChosenSeat, "2" } }));
    // Her watch, each reply with the clock's time of the tick that sent it (the server ticks
    // every 100 ms).
    struct Heard
    {
        int64_t at;
        std::string command;
        int32_t value;
    };
    std::vector<Heard> heard;
    int64_t now = 0;
    size_t read = 0;
    const auto note = [&] {
        for (; read < r.pushed.size(); ++read)
        {
            const t::Pushed& p = *r.pushed[read];
            if (p.user == "ANN")
                heard.push_back({ now, p.command, p.json.HasMember(t::TC::KeyValue) ? p.json[t::TC::KeyValue].GetInt() : -1 });
        }
    };
    for (int round = 0; round < 3; ++round)
    {
        // A round's betting opens within a minute of the table's clock.
        for (int step = 0; step < 600 && !r.Table().Betting(); ++step)
        {
            r.rooms.Tick(now += 100);
            note();
        }
        ASSERT_TRUE(r.Table().Betting()) << "round " << round << " never opened its betting";
        EXPECT_TRUE(r.Ask("ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" }, { t::RL::kParamPlayerName, "ANN" }, { t::RL::kParamSeatNumber, "2" } }, now));
        note();
        const size_t before = r.rooms.Rounds(t::Room::kName).size();
        for (int step = 0; step < 400 && r.rooms.Rounds(t::Room::kName).size() == before; ++step)
        {
            r.rooms.Tick(now += 100);
            note();
        }
    }
    const int32_t betting = int32_t(rules.turnMs / 1000), waiting = int32_t(rules.botDelayMs * 2 / 1000);
    int rounds = 0;
    for (size_t at = 0; at < heard.size(); ++at)
    {
        if (heard[at].command != t::TC::CmdNewRound)
            continue;
        SCOPED_TRACE("round " + std::to_string(++rounds));
        std::vector<int32_t> counted, waited;
        int64_t opened = -1;
        bool closed = false, shown = false;
        for (size_t next = at + 1; next < heard.size() && heard[next].command != t::TC::CmdNewRound && !shown; ++next)
        {
            const Heard& h = heard[next];
            if (h.command == t::TC::CmdBetCountdown)
            {
                opened = opened < 0 ? h.at : opened;
                counted.push_back(h.value);
                closed = h.value == 0;
                // Sent at the first tick once the second ran out, by then the seconds left.
                if (h.value > 0)
                {
                    EXPECT_GE(h.at, opened + int64_t(betting - h.value) * 1000) << h.value;
                    EXPECT_LT(h.at, opened + int64_t(betting - h.value) * 1000 + 100) << h.value;
                }
            }
            else if (h.command == t::TC::LocBet)
                EXPECT_FALSE(closed) << "a bet came after the count-down's 0";
            else if (h.command == t::TC::CmdCountdown)
                waited.push_back(h.value);
            else if (h.command == t::TC::CmdRevealAll)
                shown = true;
        }
        std::vector<int32_t> seconds, wait;
        for (int32_t v = betting; v >= 0; --v)
            seconds.push_back(v);
        for (int32_t v = waiting; v > 0; --v)
            wait.push_back(v);
        EXPECT_EQ(counted, seconds);
        EXPECT_EQ(waited, wait);
        EXPECT_TRUE(shown);
    }
    EXPECT_EQ(rounds, 3);
}

// What the table shows of each seat's stack (the amount of the last seat reply that named the
// seat, the only reply it reads a seat's stack from) is its chips off the bets, as the ledger has
// them, read where the table reads each reply in order: at each bet (a bet's figure shows over
// chips it left), at each showdown, whose hands and settlements come once the winners' seats are
// named with their pay (the table shows the result through the pause, and the stacks lagged it
// until the next round's opening), and whenever the room names a seat at all. Her stand-up
// then gives back what her seat showed.
TEST(TableCRooms, TheStacksTheSeatsAreNamedWithAreTheirChipsOffTheBetsAtEachBetAndResult)
{
    namespace t = tablecroomstests;
    t::Room r;
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdTakeSeat, { { t::TC::KeyName, "ANN" }, { t::TC::KeyChosenSeat, "2" } }));
    int64_t now = 0;
    for (int round = 0; round < 6; ++round)
    {
        ASSERT_TRUE(r.UntilBetting(now));
        EXPECT_TRUE(r.Ask("ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" }, { t::RL::kParamPlayerName, "ANN" }, { t::RL::kParamSeatNumber, "2" } }, now));
        const size_t before = r.rooms.Rounds(t::Room::kName).size();
        for (int step = 0; step < 200 && r.rooms.Rounds(t::Room::kName).size() == before; ++step)
            r.rooms.Tick(now += 250);
    }
    const std::vector<gameserver::BankerRound>& rounds = r.rooms.Rounds(t::Room::kName);
    ASSERT_EQ(rounds.size(), 6u);
    // Her watch of the room, read in order: each seat's stack as last named, and at the opening.
    std::map<int, int64_t> shown, opening;
    size_t results = 0, bets = 0, won = 0;
    for (const auto& p : r.pushed)
    {
        if (p->user != "ANN")
            continue;
        const rapidjson::Value& d = p->json;
        if (p->command == t::TC::CmdSeatTaken)
            shown[d[t::TC::KeySeat].GetInt() - 1] = int64_t(d[t::TC::KeyAmount].GetDouble());
        else if (p->command == t::TC::CmdNewRound)
            opening = shown;
        else if (p->command == t::TC::LocBet)
        {
            const int seat = d[t::TC::KeySeat].GetInt() - 1;
            SCOPED_TRACE("a bet of seat " + std::to_string(seat));
            ++bets;
            EXPECT_EQ(shown[seat], opening[seat] - int64_t(d[t::TC::KeyAmounts][rapidjson::SizeType(seat)].GetDouble()));
        }
        else if (p->command == t::TC::CmdRevealAll && results < rounds.size())
        {
            const gameserver::BankerRound& round = rounds[results++];
            SCOPED_TRACE("the showdown of round " + std::to_string(round.round));
            for (size_t seat = 0; seat < round.bets.size(); ++seat)
                if (int(seat) != gameserver::BankerRules::kBankerSeat && round.bets[seat] > 0)
                {
                    SCOPED_TRACE(seat);
                    EXPECT_EQ(shown[int(seat)], round.stacksAfter[seat]);
                    won += round.earned[seat] > 0 ? 1 : 0;
                }
        }
    }
    EXPECT_EQ(results, rounds.size());
    EXPECT_GE(bets, rounds.size());
    EXPECT_GT(won, 0u) << "no bet won: a winner's stack was never named at a result";
    const int64_t stack = r.Table().Seats()[1].stack;
    EXPECT_EQ(shown[1], stack);
    ASSERT_TRUE(r.UntilBetting(now));
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdSeatRequest, { { t::TC::KeySeatNo, "2" } }, now));
    EXPECT_EQ(r.ledger->Balance("ANN"), shown[1]);
}

// Showing one's cards turns them face up for the whole table while the round holds them; before
// the deal, or for a seat without cards, the sender gets the table's notice.
TEST(TableCRooms, ShownCardsReachEveryoneOnlyWhileTheSeatHoldsThisRoundsCards)
{
    namespace t = tablecroomstests;
    t::Room r;
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "3" } }));
    ASSERT_TRUE(r.Ask("BOB", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "1" } }));
    int64_t now = 0;
    ASSERT_TRUE(r.UntilBetting(now));
    EXPECT_TRUE(r.Ask("ANN", t::TC::CmdShowCards, { { t::TC::KeySeatNo, "3" } }, now)) << "the room's request, though refused";
    EXPECT_EQ(r.To("ANN", t::TC::CmdMessage).size(), 1u);
    ASSERT_TRUE(r.Ask("ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "200" } }, now));
    for (int step = 0; step < 200 && r.To("ANN", t::TC::CmdMyCards).empty(); ++step)
        r.rooms.Tick(now += 250);
    ASSERT_EQ(r.To("ANN", t::TC::CmdMyCards).size(), 1u);
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdShowCards, { { t::TC::KeySeatNo, "3" } }, now));
    const auto shown = r.To("BOB", t::TC::CmdShowCards);
    ASSERT_EQ(shown.size(), 1u);
    const gameserver::BankerSeat& ann = r.Table().Seats()[2];
    EXPECT_EQ(shown[0]->json[t::TC::KeySeat].GetInt(), 3);
    EXPECT_EQ(shown[0]->json[t::TC::KeyCard1].GetInt(), ann.card1);
    EXPECT_EQ(shown[0]->json[t::TC::KeyCard3].GetInt(), ann.card3);
    r.Ask("BOB", t::TC::CmdShowCards, { { t::TC::KeySeatNo, "1" } }, now); // BOB holds no cards
    EXPECT_EQ(r.To("BOB", t::TC::CmdMessage).size(), 1u);
}

// Requests table C may not send now get the table's notice, sent to the sender alone, and leave the
// table and the ledger as they were.
TEST(TableCRooms, BadRequestsGetTheNoticeAndLeaveTheRoomWhole)
{
    namespace t = tablecroomstests;
    t::Room r;
    ASSERT_TRUE(r.Ask("ANN", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "2" } }));
    int64_t now = 0;
    const int64_t chips = r.rooms.ChipsInPlay(t::Room::kName);
    struct Case
    {
        const char* name;
        const char* user;
        const char* command;
        std::map<std::string, std::string> fields;
        int when; // 0 any time, 1 in the betting time, 2 outside it
    };
    const Case cases[] = {
        { "the banker's seat", "CAT", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "4" } }, 0 },
        { "a seat past the table", "CAT", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "7" } }, 0 },
        { "seat zero", "CAT", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "0" } }, 0 },
        { "a malformed seat", "CAT", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "2x" } }, 0 },
        { "no seat at all", "CAT", t::TC::CmdTakeSeat, {}, 0 },
        { "a taken seat", "CAT", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "2" } }, 0 },
        { "a second seat", "ANN", t::TC::CmdTakeSeat, { { t::TC::KeyChosenSeat, "1" } }, 0 },
        { "a bet outside the betting time", "ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "500" } }, 2 },
        { "a bet under the least", "ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "99" } }, 1 },
        { "a bet over the most", "ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "5001" } }, 1 },
        { "a malformed bet", "ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "1e3" } }, 1 },
        { "a negative bet", "ANN", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "-500" } }, 1 },
        { "a bet from no seat", "CAT", t::F::kSeatFormBetCommand, { { t::F::kKeyAmountSeatForm, "500" } }, 1 },
        { "a panel bet outside the betting time", "ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" } }, 2 },
        { "a panel bet over the most", "ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "5001" } }, 1 },
        { "a malformed panel bet", "ANN", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "5oo" } }, 1 },
        { "a panel bet without its amount", "ANN", t::RL::kRoomActPlaceBet, {}, 1 },
        { "a panel bet from no seat", "CAT", t::RL::kRoomActPlaceBet, { { t::RL::kParamBetAmount, "500" } }, 1 },
        { "a stand-up from no seat", "CAT", t::TC::CmdSeatRequest, { { t::TC::KeySeatNo, "2" } }, 0 },
        { "cards shown from no seat", "CAT", t::TC::CmdShowCards, { { t::TC::KeySeatNo, "2" } }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.when == 1)
        {
            ASSERT_TRUE(r.UntilBetting(now));
        }
        for (int step = 0; c.when == 2 && step < 200 && r.Table().Betting(); ++step)
            r.rooms.Tick(now += 250);
        ASSERT_FALSE(c.when == 2 && r.Table().Betting());
        const size_t notices = r.To(c.user, t::TC::CmdMessage).size();
        const size_t all = r.pushed.size();
        const int64_t bets = r.Table().BetsInPlay();
        r.Ask(c.user, c.command, c.fields, now);
        EXPECT_EQ(r.To(c.user, t::TC::CmdMessage).size(), notices + 1);
        for (size_t i = all; i < r.pushed.size(); ++i)
            EXPECT_TRUE(r.pushed[i]->command != t::TC::CmdMessage || r.pushed[i]->user == c.user);
        EXPECT_EQ(r.Table().BetsInPlay(), bets);
        EXPECT_EQ(r.Table().SeatOf("ANN"), 1);
        EXPECT_EQ(r.Table().SeatOf("CAT"), -1);
        EXPECT_EQ(r.rooms.ChipsInPlay(t::Room::kName), chips);
    }
}

// Random table C requests (any seat and amount texts, seat requests, shown cards, drops and clock
// steps): the chips stay whole, no stack or bet leaves its limits and a seat's own three cards
// reach its player alone (a broken rule aborts).
TEST(TableCRooms, RandomRequestsKeepTheRoomWhole)
{
    std::mt19937 random(17);
    for (int run = 0; run < 40; ++run)
    {
        std::vector<uint8_t> bytes(3000);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        gameserver::fuzzing::FuzzBankerRooms(bytes.data(), bytes.size(), true);
    }
}
