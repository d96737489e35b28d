// The second room's table: a round from the seat through the bets, the deal, the player's
// arrangement and its submission to the settling and the next round's bets; every round settled
// by the rules through the ledger with no chip lost or made; the requests it refuses (the room's
// error, no chip moved), an arrangement that breaks the row order among them; one seed one run;
// leaving in a round playing it out; the clock closing the bets (a player without a bet sits the
// round out) and ending the arranging time; side bets held with the bets and settled between the
// two seats' rows.
#include "Tools/GameServer/SecondRoomTable.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace secondroomtabletests
{
namespace R2 = Game::Room2Literals;
namespace L = Game::RoomLiterals;
using gameserver::Card;
using gameserver::SecondRoomTable;
using gameserver::ThirteenCardRules;
using Params = std::map<std::string, std::string>;
const std::string kRoom = SecondRoomTable::kRoomPrefix;

rapidjson::Document Parsed(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    return document;
}

const std::string* Find(const std::vector<std::string>& replies, const char* command)
{
    for (const std::string& reply : replies)
        if (gameserver::JsonReplyCommands({ reply })[0] == command)
            return &reply;
    return nullptr;
}

const std::string* FindLast(const std::vector<std::string>& replies, const char* command)
{
    const std::string* last = nullptr;
    for (const std::string& reply : replies)
        if (gameserver::JsonReplyCommands({ reply })[0] == command)
            last = &reply;
    return last;
}

struct Fixture
{
    gameserver::Ledger ledger;
    SecondRoomTable table{ 7 };
    std::string user = "dana";
    std::vector<Card> dealt; // the player's cards of the running round, in dealt order
    int64_t now = 0;

    std::vector<std::string> Ask(const char* command, Params params) { return table.Replies(ledger, kRoom, user, command, params); }
    // The server's clock moved on: the replies it gave the player.
    std::vector<std::string> Tick(int64_t ms)
    {
        now += ms;
        std::vector<std::string> replies;
        for (auto& [to, reply] : table.Tick(ledger, now))
        {
            EXPECT_EQ(to, user);
            replies.push_back(reply);
        }
        TakeDeal(replies, seated);
        return replies;
    }
    void TakeDeal(const std::vector<std::string>& replies, int32_t seat)
    {
        if (const std::string* deal = Find(replies, R2::kCommands[6]))
        {
            const rapidjson::Document d = Parsed(*deal);
            dealt.clear();
            for (int c = 0; c < 13; ++c)
                dealt.push_back(SecondRoomTable::FromWire(d[("cards" + std::to_string(c)).c_str()][rapidjson::SizeType(seat - 1)].GetInt()));
        }
    }
    int32_t seated = 0;
    // The bet alone (the side bets' time still running).
    std::vector<std::string> BetOnly(int32_t seat, const std::string& amount)
    {
        seated = seat;
        return Ask(L::kRoomActPlaceBet, { { L::kParamSeatNumber, std::to_string(seat) }, { L::kParamBetAmount, amount } });
    }
    std::vector<std::string> Offer(const std::string& first, const std::string& second, const std::string& amount)
    {
        namespace A = Game::AmountPanelLiterals;
        return Ask(A::kRoomCmdSendAmount, { { A::kSendKeyPartyA, first }, { A::kSendKeyPartyB, second }, { A::kSendKeyAmount, amount } });
    }
    std::vector<std::string> Sit(int32_t seat) { return Ask(R2::kSitRequest, { { R2::kKeySeat, std::to_string(seat) }, { R2::kKeyName, user } }); }
    // The bet and, when it was taken, the deal once the side bets' time has passed.
    std::vector<std::string> Bet(int32_t seat, const std::string& amount)
    {
        std::vector<std::string> replies = BetOnly(seat, amount);
        if (gameserver::JsonReplyCommands(replies) == std::vector<std::string>{ R2::kCommands[19] })
            return replies;
        for (std::string& reply : Tick(int64_t(SecondRoomTable::kSideBetSeconds) * 1000))
            replies.push_back(std::move(reply));
        return replies;
    }
    // The hand indexes (1 to 13) laying the dealt cards into the rows.
    std::string IndexesOf(const ThirteenCardRules::Rows& rows) const
    {
        std::string text;
        for (const auto& row : rows)
            for (Card c : row)
                text += (text.empty() ? "" : ",") + std::to_string(std::find(dealt.begin(), dealt.end(), c) - dealt.begin() + 1);
        return text;
    }
    std::string Legal() const
    {
        std::mt19937_64 roll(3);
        return IndexesOf(ThirteenCardRules::BotArrangement(dealt, roll));
    }
    // An arrangement breaking the row order (shuffled until one does).
    std::string Foul() const
    {
        std::vector<Card> cards = dealt;
        std::mt19937_64 roll(5);
        for (;;)
        {
            std::shuffle(cards.begin(), cards.end(), roll);
            const ThirteenCardRules::Rows rows = ThirteenCardRules::FromSlots(cards);
            if (!ThirteenCardRules::InOrder(rows))
                return IndexesOf(rows);
        }
    }
    std::vector<std::string> Arrange(int32_t seat, const std::string& indexes)
    {
        return Ask(R2::kArrangementSubmitted, { { R2::kKeySeat, std::to_string(seat) }, { R2::kKeyCards, indexes } });
    }
    std::vector<std::string> Submit(int32_t seat) { return Ask(R2::kHandArranged, { { R2::kKeySeat, std::to_string(seat) }, { R2::kKeyName, user } }); }
    int64_t Chips() const
    {
        int64_t sum = ledger.Balance(user) + table.Held(user) + ledger.Balance(SecondRoomTable::HouseAccount(kRoom));
        for (int32_t bot = 1; bot <= 2; ++bot)
            sum += ledger.Balance(SecondRoomTable::BotAccount(kRoom, bot)) + table.Held(SecondRoomTable::BotAccount(kRoom, bot));
        return sum;
    }
};
} // namespace secondroomtabletests

// The player's seat brings two thirds of his balance in whole least bets, at most the table's
// buy-in, and the rest stays in the ledger: only a balance that covers one least bet and no more
// goes to the table whole, and one that does not cover it buys no seat.
TEST(SecondRoomTable, TheSeatBringsItsBuyInAndTheBalanceKeepsTheRest)
{
    namespace t = secondroomtabletests;
    struct Case
    {
        int64_t balance;
        int64_t brought; // 0: the seat is refused
    } cases[] = {
        { 50000, t::SecondRoomTable::kBuyIn }, { 10000, 6000 }, { 8930, 5000 }, { 4000, t::SecondRoomTable::kMinCover },
        { t::SecondRoomTable::kMinCover, t::SecondRoomTable::kMinCover }, { t::SecondRoomTable::kMinCover - 1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("balance " + std::to_string(c.balance));
        t::Fixture f;
        f.ledger.SetBalance(f.user, c.balance);
        f.Ask(t::R2::kRoomNotice, {});
        const std::vector<std::string> sat = f.Sit(2);
        EXPECT_EQ(f.table.Held(f.user), c.brought);
        EXPECT_EQ(f.ledger.Balance(f.user), c.balance - c.brought);
        if (c.brought == 0)
        {
            EXPECT_EQ(gameserver::JsonReplyCommands(sat), std::vector<std::string>{ t::R2::kCommands[19] });
            continue;
        }
        ASSERT_FALSE(sat.empty());
        const rapidjson::Document seat = t::Parsed(sat[0]);
        EXPECT_EQ(seat["amount"].GetDouble(), double(c.brought)) << "the seat shows the chips it brought";
    }
}

TEST(SecondRoomTable, ARoundRunsFromTheSeatThroughTheArrangementToTheSettlingAndTheNextBets)
{
    namespace t = secondroomtabletests;
    t::Fixture f;
    f.ledger.SetBalance(f.user, 50000);
    const std::vector<std::string> notice = f.Ask(t::R2::kRoomNotice, {});
    EXPECT_EQ(gameserver::JsonReplyCommands(notice), (std::vector<std::string>{ "RoomNotice", "SeatTaken" })) << "the banker sits from the start";
    const int64_t start = f.Chips();

    EXPECT_EQ(gameserver::JsonReplyCommands(f.Sit(2)), (std::vector<std::string>{ "SeatTaken", "SeatTaken", "SeatTaken", "RoundReset", "RoundNumber", "BetTimerStarted" }));
    EXPECT_EQ(f.ledger.Balance(f.user), 50000 - t::SecondRoomTable::kBuyIn) << "the buy-in left the balance";
    EXPECT_EQ(f.table.Held(f.user), t::SecondRoomTable::kBuyIn);

    const std::vector<std::string> bet = f.Bet(2, "2000");
    const std::vector<std::string> commands = gameserver::JsonReplyCommands(bet);
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(commands[0], "RoundReset");
    EXPECT_EQ(commands[1], "BetPlaced");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "HandArranged"), 3) << "the two bots and the banker arrange at once";
    ASSERT_EQ(f.dealt.size(), 13u);
    const std::vector<t::Card> firstDeal = f.dealt;
    const rapidjson::Document deal = t::Parsed(*t::Find(bet, t::R2::kCommands[6]));
    for (rapidjson::SizeType k = 0; k < 4; ++k)
    {
        if (k != 1)
        {
            EXPECT_EQ(deal["cards0"][k].GetInt(), t::R2::kNoCard) << "another seat's card shown at " << k;
        }
    }
    EXPECT_EQ(f.Chips(), start);

    EXPECT_TRUE(f.Arrange(2, f.Legal()).empty()) << "a legal arrangement is taken without a reply";
    const std::vector<std::string> settled = f.Submit(2);
    const std::vector<std::string> after = gameserver::JsonReplyCommands(settled);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "HandArranged");
    EXPECT_EQ(after.back(), "SeatInfoText") << "the result ends the answer";
    EXPECT_EQ(std::count(after.begin(), after.end(), "BetTimerStarted"), 0) << "the next round's bets opened over the result";
    // The rows face up, then every seat's rows and result, the banker's named as the seats' are.
    const std::vector<std::string> order = { "HandArranged", "RoundReset", "BetTimerStopped", "ActionsClosed", "HandsRevealed" };
    ASSERT_GT(after.size(), order.size() + 1);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + long(order.size())), order);
    EXPECT_EQ(std::count(after.begin(), after.end(), "HandsRevealed"), 1);
    // The result stays its time; then it leaves the table as the next round's bets open, so the
    // bet panel opens over a cleared table.
    EXPECT_TRUE(f.Tick(int64_t(t::SecondRoomTable::kResultSeconds) * 1000 - 1).empty());
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Tick(1)), (std::vector<std::string>{ "RoundReset", "RoundNumber", "BetTimerStarted" }));
    const rapidjson::Document bankerRows = t::Parsed(*t::Find(settled, "HandsRevealed"));
    EXPECT_EQ(std::string(bankerRows["marks"][3].GetString()), "1");
    EXPECT_EQ(f.Chips(), start) << "a chip was lost or made";

    // The record and what the replies showed agree, and the chips moved as the rules score it.
    const std::vector<t::SecondRoomTable::RoundRecord> rounds = f.table.Rounds(t::kRoom);
    ASSERT_EQ(rounds.size(), 1u);
    const t::SecondRoomTable::RoundRecord& r = rounds[0];
    const rapidjson::Document revealed = t::Parsed(*t::FindLast(settled, "HandsRevealed"));
    const rapidjson::Document shown = t::Parsed(*t::Find(settled, "ActionsClosed"));
    auto rowsOf = [](const t::SecondRoomTable::SeatResult& s) {
        t::ThirteenCardRules::Rows rows;
        for (size_t row = 0; row < 3; ++row)
            for (int32_t code : s.rows[row])
                rows[row].push_back(t::SecondRoomTable::FromWire(code));
        return rows;
    };
    int64_t seatsNet = 0;
    for (const t::SecondRoomTable::SeatResult& s : r.seats)
    {
        SCOPED_TRACE(s.account);
        EXPECT_TRUE(t::ThirteenCardRules::InOrder(rowsOf(s)));
        EXPECT_EQ(s.units, t::ThirteenCardRules::Units(rowsOf(s), rowsOf(r.banker)));
        EXPECT_EQ(s.net, s.bet * s.units);
        EXPECT_EQ(s.chipsAfter, s.chipsBefore + s.net);
        EXPECT_EQ(revealed["results"][rapidjson::SizeType(s.seat - 1)].GetDouble(), double(s.net));
        EXPECT_EQ(revealed["flags"][rapidjson::SizeType(s.seat - 1)].GetInt(), s.units == 0 ? -1 : 0);
        EXPECT_EQ(revealed["rows1"][rapidjson::SizeType(s.seat - 1)].GetString(), s.codes[0]);
        EXPECT_EQ(std::string(revealed["marks"][rapidjson::SizeType(s.seat - 1)].GetString()), "1");
        EXPECT_EQ(shown["cards12"][rapidjson::SizeType(s.seat - 1)].GetInt(), s.rows[2][2]);
        seatsNet += s.net;
    }
    const auto own = std::find_if(r.seats.begin(), r.seats.end(), [&](const auto& s) { return s.account == f.user; });
    ASSERT_NE(own, r.seats.end());
    EXPECT_EQ(own->bet, 2000);
    EXPECT_EQ(own->chipsBefore, t::SecondRoomTable::kBuyIn);
    EXPECT_EQ(f.table.Held(f.user), own->chipsAfter);
    // The banker's rows carry their names, as its record has them.
    const char* rowKeys[] = { "rows1", "rows2", "rows3" };
    for (size_t row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(rowKeys[row]);
        EXPECT_FALSE(r.banker.codes[row].empty());
        EXPECT_EQ(std::string(revealed[rowKeys[row]][rapidjson::SizeType(t::SecondRoomTable::kBankerSeat - 1)].GetString()), r.banker.codes[row]);
    }
    EXPECT_EQ(r.houseAfter - r.houseBefore, -seatsNet) << "the banker won what the seats lost";
    EXPECT_EQ(r.banker.net, -seatsNet);
    EXPECT_EQ(revealed["results"][3].GetDouble(), double(-seatsNet));

    // Five more rounds, each from the last one's chips.
    for (int round = 2; round <= 6; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NE(t::Find(f.Bet(2, "1000"), "InitialDeal"), nullptr);
        EXPECT_TRUE(f.Arrange(2, f.Legal()).empty());
        ASSERT_NE(t::Find(f.Submit(2), "HandsRevealed"), nullptr);
        EXPECT_EQ(f.Chips(), start);
        f.Tick(int64_t(t::SecondRoomTable::kResultSeconds) * 1000);
    }
    const std::vector<t::SecondRoomTable::RoundRecord> six = f.table.Rounds(t::kRoom);
    ASSERT_EQ(six.size(), 6u);
    for (size_t i = 1; i < six.size(); ++i)
    {
        const auto mine = std::find_if(six[i].seats.begin(), six[i].seats.end(), [&](const auto& s) { return s.account == f.user; });
        const auto last = std::find_if(six[i - 1].seats.begin(), six[i - 1].seats.end(), [&](const auto& s) { return s.account == f.user; });
        EXPECT_EQ(mine->chipsBefore, last->chipsAfter);
    }
    // The same seed deals the same rounds.
    t::Fixture again;
    again.ledger.SetBalance(again.user, 50000);
    again.Sit(2);
    again.Bet(2, "2000");
    EXPECT_EQ(again.dealt, firstDeal);
}

TEST(SecondRoomTable, RequestsTheTableCannotTakeGetTheRoomsErrorAndMoveNoChip)
{
    namespace t = secondroomtabletests;
    t::Fixture f;
    f.ledger.SetBalance(f.user, 50000);
    f.Ask(t::R2::kRoomNotice, {});
    const int64_t start = f.Chips();
    const std::string refused = t::R2::kCommands[19];
    auto refusedAlone = [&](const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies) == std::vector<std::string>{ refused }; };
    struct Sit
    {
        const char* seat;
        bool named;
    };
    for (const Sit& c : { Sit{ "4", true }, Sit{ "0", true }, Sit{ "5", true }, Sit{ "1x", true }, Sit{ "", true }, Sit{ "1", false } })
    {
        SCOPED_TRACE(c.seat);
        t::Params params{ { t::R2::kKeySeat, c.seat } };
        if (c.named)
            params[t::R2::kKeyName] = f.user;
        EXPECT_TRUE(refusedAlone(f.Ask(t::R2::kSitRequest, params)));
    }
    EXPECT_TRUE(refusedAlone(f.Bet(1, "1000"))) << "a bet before the seat";
    EXPECT_TRUE(refusedAlone(f.Submit(1))) << "a submission before the seat";
    ASSERT_FALSE(refusedAlone(f.Sit(1)));
    EXPECT_TRUE(refusedAlone(f.Sit(3))) << "a second seat";
    EXPECT_TRUE(refusedAlone(f.table.Replies(f.ledger, t::kRoom, "eve", t::R2::kSitRequest, { { t::R2::kKeySeat, "2" }, { t::R2::kKeyName, "eve" } })))
        << "a second player";
    EXPECT_EQ(f.ledger.Balance("eve"), gameserver::Ledger::kDefaultBalance);
    const int64_t held = f.table.Held(f.user);
    // Bets out of the limits, over the cover, no whole number, from another seat or with a side bet.
    for (const char* amount : { "999", "20001", "-1000", "1000.5", "abc", "" })
    {
        SCOPED_TRACE(amount);
        EXPECT_TRUE(refusedAlone(f.Bet(1, amount)));
    }
    EXPECT_TRUE(refusedAlone(f.Bet(2, "1000"))) << "a bot's seat";
    EXPECT_TRUE(refusedAlone(f.table.Replies(f.ledger, t::kRoom, "eve", t::L::kRoomActPlaceBet, { { t::L::kParamSeatNumber, "1" }, { t::L::kParamBetAmount, "1000" } })))
        << "another user's bet on the player's seat";
    EXPECT_TRUE(refusedAlone(f.Ask(t::L::kRoomActPlaceBet, { { t::L::kParamSeatNumber, "1" }, { t::L::kParamBetAmount, "1000" }, { t::L::kParamSideBetAmount, "5" } })));
    EXPECT_TRUE(refusedAlone(f.Ask(Game::AmountPanelLiterals::kRoomCmdSendAmount, { { "partyA", "1" }, { "partyB", "2" }, { "amount", "100" } })));
    EXPECT_TRUE(refusedAlone(f.Arrange(1, "1,2,3,4,5,6,7,8,9,10,11,12,13"))) << "an arrangement before the deal";
    EXPECT_EQ(f.table.Held(f.user), held);
    EXPECT_EQ(f.Chips(), start);

    // Over the cover: the chips must cover three bets.
    f.Bet(1, std::to_string(held / 3 + 1)); // refused, or (limit) refused by the maximum
    ASSERT_NE(t::Find(f.Bet(1, "1000"), "InitialDeal"), nullptr);
    EXPECT_TRUE(refusedAlone(f.Bet(1, "1000"))) << "a second bet in the round";
    for (const std::string& cards : { std::string("1,2,3,4,5,6,7,8,9,10,11,12"), std::string("1,1,2,3,4,5,6,7,8,9,10,11,12"),
                                      std::string("0,1,2,3,4,5,6,7,8,9,10,11,12"), std::string("1,2,3,4,5,6,7,8,9,10,11,12,14"), std::string("") })
    {
        SCOPED_TRACE(cards);
        EXPECT_TRUE(refusedAlone(f.Arrange(1, cards)));
    }
    // An arrangement breaking the row order is refused; submitting without one deals the hand
    // again (the panel opens anew) and settles nothing.
    EXPECT_TRUE(refusedAlone(f.Arrange(1, f.Foul())));
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Submit(1)), (std::vector<std::string>{ refused, "InitialDeal" }));
    EXPECT_TRUE(f.table.Rounds(t::kRoom).empty());
    // A legal one after a foul one replaces it; a foul one after a legal one leaves none taken.
    EXPECT_TRUE(f.Arrange(1, f.Legal()).empty());
    EXPECT_TRUE(refusedAlone(f.Arrange(1, f.Foul())));
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Submit(1)), (std::vector<std::string>{ refused, "InitialDeal" }));
    EXPECT_EQ(f.Chips(), start);
    EXPECT_TRUE(f.Arrange(1, f.Legal()).empty());
    ASSERT_NE(t::Find(f.Submit(1), "HandsRevealed"), nullptr);
    // After the round: an arrangement or a submission is out of turn.
    EXPECT_TRUE(refusedAlone(f.Arrange(1, f.Legal())));
    EXPECT_TRUE(refusedAlone(f.Submit(1)));
    EXPECT_EQ(f.table.Rounds(t::kRoom).size(), 1u);
    EXPECT_EQ(f.Chips(), start);
}

TEST(SecondRoomTable, LeavingInARoundPlaysItOutAndGivesEveryChipBack)
{
    namespace t = secondroomtabletests;
    for (const bool standUp : { true, false })
    {
        SCOPED_TRACE(standUp ? "stand-up" : "left the room");
        t::Fixture f;
        f.ledger.SetBalance(f.user, 50000);
        f.Ask(t::R2::kRoomNotice, {});
        const int64_t start = f.Chips();
        f.Sit(3);
        ASSERT_NE(t::Find(f.Bet(3, "5000"), "InitialDeal"), nullptr);
        if (standUp)
        {
            const std::vector<std::string> left = f.Ask(t::R2::kStandUp, { { t::R2::kKeySeat, "3" } });
            EXPECT_EQ(std::count(left.begin(), left.end(), left.empty() ? "" : left.back()), 1);
            EXPECT_EQ(gameserver::JsonReplyCommands(left), (std::vector<std::string>{ "SeatLeft", "SeatLeft", "SeatLeft" }));
        }
        else
            f.table.Leave(f.ledger, f.user);
        ASSERT_EQ(f.table.Rounds(t::kRoom).size(), 1u) << "the round was played out";
        EXPECT_EQ(f.table.Held(f.user), 0);
        EXPECT_EQ(f.Chips(), start);
        const std::vector<t::SecondRoomTable::RoundRecord> rounds = f.table.Rounds(t::kRoom);
        const auto& own = rounds[0].seats;
        const auto mine = std::find_if(own.begin(), own.end(), [&](const auto& s) { return s.account == f.user; });
        ASSERT_NE(mine, own.end());
        EXPECT_EQ(f.ledger.Balance(f.user), 50000 + mine->net);
        // The seat is free again for the next player.
        EXPECT_NE(t::Find(f.table.Replies(f.ledger, t::kRoom, "eve", t::R2::kSitRequest, { { t::R2::kKeySeat, "1" }, { t::R2::kKeyName, "eve" } }), "RoundNumber"),
                  nullptr);
    }
}

TEST(SecondRoomTable, TheClockClosesTheBetsAndEndsTheArrangingTimeSoTheTableNeverWaitsOnThePlayer)
{
    namespace t = secondroomtabletests;
    t::Fixture f;
    f.ledger.SetBalance(f.user, 50000);
    f.Ask(t::R2::kRoomNotice, {});
    const int64_t start = f.Chips();
    f.Sit(1);
    f.seated = 1;
    const int64_t chips = f.table.Held(f.user);
    const int64_t countdown = int64_t(t::SecondRoomTable::kBetSeconds) * 1000;

    // The countdown runs out without the player's bet (the bet panel closed): he sits the round
    // out, the bots' round is dealt at once and revealed and settled once the room's deal has
    // played (revealed with the deal, its rows were named under the flying cards), and the next
    // round's bets open after the result.
    EXPECT_TRUE(f.Tick(countdown - 1).empty());
    std::vector<std::string> out = f.Tick(1);
    std::vector<std::string> commands = gameserver::JsonReplyCommands(out);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "BetsOpened"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "HandsRevealed"), 0) << "the round is revealed under its deal";
    EXPECT_TRUE(f.Tick(int64_t(t::SecondRoomTable::kDealSeconds) * 1000 - 1).empty());
    for (std::string& reply : f.Tick(1))
        out.push_back(std::move(reply));
    commands = gameserver::JsonReplyCommands(out);
    ASSERT_GE(commands.size(), 8u);
    EXPECT_EQ(commands[0], "RoundReset");
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "BetTimerStarted"), 0) << "the next round's bets opened over the result";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "InitialDeal"), 0) << "the player is dealt nothing";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "HandsRevealed"), 1);
    // The round's seats alone are in it before the deal, so the room shows the player no backs.
    const rapidjson::Document inRound = t::Parsed(*t::Find(out, "RoundNumber"));
    EXPECT_EQ(std::string(inRound["names"][0].GetString()), "");
    EXPECT_EQ(std::string(inRound["names"][1].GetString()), "Bot 1");
    const rapidjson::Document revealed = t::Parsed(*t::Find(out, "HandsRevealed"));
    EXPECT_EQ(std::string(revealed["marks"][0].GetString()), "");
    const std::vector<t::SecondRoomTable::RoundRecord> rounds = f.table.Rounds(t::kRoom);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(std::count_if(rounds[0].seats.begin(), rounds[0].seats.end(), [&](const auto& s) { return s.account == f.user; }), 0);
    EXPECT_FALSE(rounds[0].seats.empty()) << "the bots played";
    EXPECT_EQ(f.table.Held(f.user), chips) << "no chip of the player moved";
    EXPECT_EQ(f.Chips(), start);

    // The next round's bets open once the result had its time.
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Tick(int64_t(t::SecondRoomTable::kResultSeconds) * 1000)).back(), "BetTimerStarted");

    // The next round the player bets again; his arranging time runs out: his hand is laid as a
    // bot lays one, and the round settles and the next one opens after the result's time.
    ASSERT_NE(t::Find(f.Bet(1, "1000"), "InitialDeal"), nullptr);
    EXPECT_TRUE(f.Tick(int64_t(t::SecondRoomTable::kArrangeSeconds) * 1000 - 1).empty());
    const std::vector<std::string> late = gameserver::JsonReplyCommands(f.Tick(1));
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late.front(), "HandArranged");
    EXPECT_EQ(std::count(late.begin(), late.end(), "BetTimerStarted"), 0);
    EXPECT_EQ(gameserver::JsonReplyCommands(f.Tick(int64_t(t::SecondRoomTable::kResultSeconds) * 1000)).back(), "BetTimerStarted");
    const std::vector<t::SecondRoomTable::RoundRecord> two = f.table.Rounds(t::kRoom);
    ASSERT_EQ(two.size(), 2u);
    const auto mine = std::find_if(two[1].seats.begin(), two[1].seats.end(), [&](const auto& s) { return s.account == f.user; });
    ASSERT_NE(mine, two[1].seats.end());
    EXPECT_EQ(mine->bet, 1000);
    EXPECT_EQ(mine->chipsAfter, mine->chipsBefore + mine->net);
    EXPECT_EQ(f.Chips(), start);
    // A bet in the countdown closes the betting no later than the side bets' time after it.
    EXPECT_FALSE(gameserver::JsonReplyCommands(f.BetOnly(1, "1000")).empty());
    EXPECT_TRUE(f.Tick(int64_t(t::SecondRoomTable::kSideBetSeconds) * 1000 - 1).empty());
    EXPECT_NE(t::Find(f.Tick(1), "InitialDeal"), nullptr);
    EXPECT_EQ(f.Chips(), start);
}

TEST(SecondRoomTable, SideBetsAreHeldWithTheBetsAndSettledBetweenTheTwoSeatsRows)
{
    namespace t = secondroomtabletests;
    const std::string refused = t::R2::kCommands[19];
    auto refusedAlone = [&](const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies) == std::vector<std::string>{ refused }; };
    const std::string amount = std::to_string(t::SecondRoomTable::kSideBet);
    // The bots with a whole buy-in, so that their chips cover a side bet beside any bet they draw.
    auto make = [](t::Fixture& f, uint64_t seed) {
        f.table = t::SecondRoomTable(seed);
        f.ledger.SetBalance(f.user, 50000);
        for (int32_t bot = 1; bot <= 2; ++bot)
            f.ledger.SetBalance(t::SecondRoomTable::BotAccount(t::kRoom, bot), 50000);
        f.Ask(t::R2::kRoomNotice, {});
    };
    // The seats whose bots offered the player a side bet as he bet.
    auto offerers = [](const std::vector<std::string>& replies) {
        std::vector<int32_t> seats;
        for (const std::string& reply : replies)
            if (gameserver::JsonReplyCommands({ reply })[0] == "SideBetOffered")
            {
                const rapidjson::Document d = t::Parsed(reply);
                EXPECT_EQ(d["second"].GetInt(), 1) << "a bot offers the player";
                EXPECT_EQ(d["amount"].GetDouble(), double(t::SecondRoomTable::kSideBet));
                seats.push_back(d["first"].GetInt());
            }
        return seats;
    };
    // A seed whose round has one bot offering and one not.
    uint64_t seed = 1;
    for (; seed < 64; ++seed)
    {
        t::Fixture probe;
        make(probe, seed);
        probe.Sit(1);
        if (offerers(probe.BetOnly(1, "2000")).size() == 1)
            break;
    }
    ASSERT_LT(seed, 64u) << "no seed with one bot's offer";
    t::Fixture f;
    make(f, seed);
    const int64_t start = f.Chips();
    f.Sit(1);
    EXPECT_TRUE(refusedAlone(f.Offer("1", "2", amount))) << "an offer before the player's bet";
    const std::vector<int32_t> offered = offerers(f.BetOnly(1, "2000"));
    ASSERT_EQ(offered.size(), 1u);
    const int32_t bySeat = offered[0], toSeat = 5 - bySeat; // the bot that offered, the other one
    const int64_t held = f.table.Held(f.user);

    // The offers and acceptances the table cannot take.
    struct Case
    {
        const char* first;
        const char* second;
        std::string amount;
        const char* why;
    };
    const std::string other = std::to_string(toSeat);
    for (const Case& c : { Case{ "1", other.c_str(), "500", "not the room's amount" }, Case{ "1", other.c_str(), "1000.5", "no whole number" },
                           Case{ "1", other.c_str(), "", "no amount" }, Case{ "2", "3", amount, "another seat's offer" },
                           Case{ "1", "1", amount, "its own seat" }, Case{ "1", "4", amount, "the banker" }, Case{ "1", "0", amount, "no seat" },
                           Case{ "1", "x", amount, "no seat number" } })
    {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(refusedAlone(f.Offer(c.first, c.second, c.amount)));
    }
    auto accept = [&](int32_t pair, const std::string& am) {
        return f.Ask(GameLiterals::UIFramework::kAmountConfirmCommand,
                     { { GameLiterals::UIFramework::kAmountConfirmChoiceKey, std::to_string(pair) }, { GameLiterals::UIFramework::kAmountConfirmAmountKey, am } });
    };
    EXPECT_TRUE(refusedAlone(accept(1 + toSeat, amount))) << "an acceptance of no offer";
    EXPECT_TRUE(refusedAlone(accept(1 + bySeat, "2000"))) << "an acceptance of another amount";
    EXPECT_EQ(f.table.Held(f.user), held);
    EXPECT_EQ(f.Chips(), start);

    // The bot that made no offer takes the player's: both stakes are held.
    const int64_t botHeld = f.table.Held(t::SecondRoomTable::BotAccount(t::kRoom, toSeat - 1));
    const std::vector<std::string> taken = f.Offer("1", other, amount);
    EXPECT_EQ(gameserver::JsonReplyCommands(taken), (std::vector<std::string>{ "SideBetOffered", "SideBetAccepted" }));
    const rapidjson::Document offer = t::Parsed(taken[0]);
    EXPECT_EQ(offer["first"].GetInt(), 1);
    EXPECT_EQ(offer["second"].GetInt(), toSeat);
    EXPECT_EQ(offer["amount"].GetDouble(), double(t::SecondRoomTable::kSideBet));
    EXPECT_EQ(t::Parsed(taken[1])["pair"].GetInt(), 1 + toSeat) << "the pair is the two seat numbers' sum";
    EXPECT_EQ(f.table.Held(f.user), held);
    EXPECT_EQ(f.table.Held(t::SecondRoomTable::BotAccount(t::kRoom, toSeat - 1)), botHeld);
    EXPECT_TRUE(refusedAlone(f.Offer("1", other, amount))) << "a second side bet with the same seat";
    // The player takes the other bot's offer.
    const std::vector<std::string> took = accept(1 + bySeat, amount);
    EXPECT_EQ(gameserver::JsonReplyCommands(took), (std::vector<std::string>{ "SideBetAccepted" }));
    EXPECT_EQ(t::Parsed(took[0])["pair"].GetInt(), 1 + bySeat);
    EXPECT_TRUE(refusedAlone(accept(1 + bySeat, amount))) << "an offer taken twice";
    EXPECT_EQ(f.Chips(), start);

    // The betting closes; a side bet after it is out of turn. The round settles each side bet row
    // by row between its two seats, shown as the seats' second results.
    ASSERT_NE(t::Find(f.Tick(int64_t(t::SecondRoomTable::kSideBetSeconds) * 1000), "InitialDeal"), nullptr);
    EXPECT_TRUE(refusedAlone(f.Offer("1", std::to_string(bySeat), amount))) << "an offer after the deal";
    EXPECT_TRUE(f.Arrange(1, f.Legal()).empty());
    const std::vector<std::string> settled = f.Submit(1);
    ASSERT_NE(t::Find(settled, "HandsRevealed"), nullptr);
    const rapidjson::Document revealed = t::Parsed(*t::Find(settled, "HandsRevealed"));
    const std::vector<t::SecondRoomTable::RoundRecord> rounds = f.table.Rounds(t::kRoom);
    ASSERT_EQ(rounds.size(), 1u);
    ASSERT_EQ(rounds[0].sides.size(), 2u);
    auto seatOf = [&](int32_t seat) { return *std::find_if(rounds[0].seats.begin(), rounds[0].seats.end(), [&](const auto& s) { return s.seat == seat; }); };
    auto rowsOf = [](const t::SecondRoomTable::SeatResult& s) {
        t::ThirteenCardRules::Rows rows;
        for (size_t row = 0; row < 3; ++row)
            for (int32_t code : s.rows[row])
                rows[row].push_back(t::SecondRoomTable::FromWire(code));
        return rows;
    };
    std::map<int32_t, int64_t> sideNet;
    for (const t::SecondRoomTable::SideBet& side : rounds[0].sides)
    {
        EXPECT_EQ(side.amount, t::SecondRoomTable::kSideBet);
        EXPECT_EQ(side.units, t::ThirteenCardRules::Units(rowsOf(seatOf(side.first)), rowsOf(seatOf(side.second))));
        sideNet[side.first] += side.amount * side.units;
        sideNet[side.second] -= side.amount * side.units;
    }
    EXPECT_EQ(rounds[0].sides[1].first, bySeat) << "the bot's offer is the bot's side bet";
    for (const t::SecondRoomTable::SeatResult& s : rounds[0].seats)
    {
        SCOPED_TRACE(s.account);
        EXPECT_EQ(s.side, sideNet[s.seat]);
        EXPECT_EQ(s.chipsAfter, s.chipsBefore + s.net + s.side);
        EXPECT_EQ(revealed["secondResults"][rapidjson::SizeType(s.seat - 1)].GetDouble(), double(s.side));
    }
    EXPECT_EQ(f.table.Held(f.user), seatOf(1).chipsAfter);
    EXPECT_EQ(f.Chips(), start) << "a chip was lost or made";

    // A player whose chips cover his bet but not three side stakes more gets no side bet, and no
    // bot offers him one.
    t::Fixture poor;
    poor.ledger.SetBalance(poor.user, t::SecondRoomTable::kMinCover);
    poor.Ask(t::R2::kRoomNotice, {});
    const int64_t poorStart = poor.Chips();
    poor.Sit(1);
    EXPECT_TRUE(offerers(poor.BetOnly(1, "1000")).empty());
    EXPECT_TRUE(refusedAlone(poor.Offer("1", "2", amount)));
    EXPECT_EQ(poor.Chips(), poorStart);

    // Leaving before the deal: the round is not played, the bets and the side bet's stakes go back.
    t::Fixture gone;
    make(gone, seed);
    const int64_t goneStart = gone.Chips();
    gone.Sit(1);
    ASSERT_FALSE(refusedAlone(gone.BetOnly(1, "1000")));
    const std::vector<std::string> side = gone.Offer("1", std::to_string(bySeat), amount);
    ASSERT_FALSE(side.empty());
    EXPECT_EQ(gameserver::JsonReplyCommands(side).back(), "SideBetAccepted") << "the player's offer takes the bot's own";
    gone.table.Leave(gone.ledger, gone.user);
    EXPECT_TRUE(gone.table.Rounds(t::kRoom).empty());
    EXPECT_EQ(gone.ledger.Balance(gone.user), 50000);
    EXPECT_EQ(gone.table.Held(t::SecondRoomTable::BotAccount(t::kRoom, bySeat - 1)), 0);
    EXPECT_EQ(gone.Chips(), goneStart);
    EXPECT_TRUE(gone.Tick(int64_t(t::SecondRoomTable::kBetSeconds) * 1000).empty()) << "the clock plays no round of a free table";
}
