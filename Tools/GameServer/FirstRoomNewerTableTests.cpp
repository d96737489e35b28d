// The first card room's dealer table over the newer protocol: the requests it refuses (the room's
// error, no chip moved), rounds from the sit through the bets, the play and the settling to the
// next round's bets on the clock, the double, split and insurance by the rules, every round's
// record against the ledger with no chip lost or made, two players at one table, and a leaver's
// chips going back.
#include "Tools/GameServer/FirstRoomNewerTable.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Network/TableCommand.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace firstroomnewertabletests
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace RK = Game::Room1Literals::RequestKinds;
namespace B = Game::BetViewLiterals;
using gameserver::FirstRoomMessage;
using gameserver::FirstRoomNewerTable;
using gameserver::RequestValue;
using Table = FirstRoomNewerTable;
using Messages = FirstRoomNewerTable::Messages;

const std::string kRoom = GameLiterals::FirstRoomNewer::kRoomName;
const char* Kind(int32_t kind) { return R1::kMessageKinds[kind]; }
std::string Request(int32_t kind) { return RK::kNames[kind]; }
constexpr int32_t kSettledA = 17, kSettledB = 18, kRoundStart = 13, kInitialCards = 14, kBetPlaced = 12, kTimerStart = 16, kSeatCleared = 8;

std::vector<RequestValue> SeatValues(int32_t seat) { return { { K::kSeat, 4, std::to_string(seat) } }; }

bool IsRefusal(const Messages& messages)
{
    return messages.size() == 1 && messages[0].command == Kind(1) && !messages[0].toRoom &&
           messages[0].params->GetInt(K::kErrorCode) == Table::kGeneralError;
}
bool Has(const Messages& messages, int32_t kind)
{
    return std::any_of(messages.begin(), messages.end(), [&](const FirstRoomMessage& m) { return m.command == Kind(kind); });
}
const FirstRoomMessage* Last(const Messages& messages, int32_t kind)
{
    const FirstRoomMessage* found = nullptr;
    for (const FirstRoomMessage& m : messages)
        if (m.command == Kind(kind))
            found = &m;
    return found;
}
std::vector<int32_t> Ints(const TypedArrayRef& array)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; array && i < array->Size(); ++i)
        values.push_back(array->GetInt(i));
    return values;
}
// The room's card code as the dealer's card.
gameserver::Card CardOf(int32_t code) { return gameserver::MakeCard((code % 13 + 12) % 13, code / 13); }
std::vector<gameserver::Card> CardsOf(const std::vector<int32_t>& codes)
{
    std::vector<gameserver::Card> cards;
    for (int32_t code : codes)
        cards.push_back(CardOf(code));
    return cards;
}

struct Fixture
{
    gameserver::Ledger ledger;
    Table table{ 7 };
    int64_t now = 1000;
    std::vector<std::string> users = { "dana", "eric" };

    Fixture() { table.Joined(ledger, users[0], kRoom); }

    Messages Ask(const std::string& user, const std::string& command, const std::vector<RequestValue>& values)
    {
        return table.Answer(ledger, user, kRoom, command, values, now);
    }
    Messages Sit(const std::string& user, int32_t seat, const std::string& buyIn = std::to_string(Table::kBuyIn))
    {
        return Ask(user, Request(RK::kSitDown), { { K::kSeat, 4, std::to_string(seat) }, { K::kBuyIn, 7, buyIn } });
    }
    Messages Bet(const std::string& user, int32_t seat, const std::string& amount)
    {
        return Ask(user, B::kNewerBetCommand, { { B::kNewerBetAmountKey, 7, amount }, { B::kNewerBetSeatKey, 4, std::to_string(seat) } });
    }
    Messages Act(const std::string& user, int32_t kind, int32_t seat) { return Ask(user, Request(kind), SeatValues(seat)); }
    // The clock moves on by ms; what the table says then.
    Messages Wait(int64_t ms)
    {
        now += ms;
        Messages all;
        for (auto& [room, messages] : table.Tick(ledger, now))
            for (FirstRoomMessage& m : messages)
                all.push_back(std::move(m));
        return all;
    }
    // Every chip of the room: the players', the bots' and the house's balances and what the
    // table holds of each.
    int64_t Chips() const
    {
        std::vector<std::string> accounts = users;
        accounts.push_back(Table::HouseAccount(kRoom));
        accounts.push_back(Table::BotAccount(kRoom, 1));
        accounts.push_back(Table::BotAccount(kRoom, 2));
        int64_t sum = 0;
        for (const std::string& account : accounts)
            sum += ledger.Balance(account) + table.Held(account);
        return sum;
    }
    // The turn after the messages: the last one that names it.
    static int32_t Turn(const Messages& messages)
    {
        int32_t turn = -1;
        for (const FirstRoomMessage& m : messages)
            if (m.params && m.params->ContainsKey(K::kTurnSeat))
                turn = m.params->GetInt(K::kTurnSeat);
        return turn;
    }
    // Stands on every hand of the seat until the round is settled.
    Messages StandOut(const std::string& user, int32_t seat, Messages so)
    {
        for (int i = 0; i < 4 && !Has(so, kSettledA) && !Has(so, kSettledB); ++i)
        {
            Messages more = Act(user, RK::kActionB, seat);
            EXPECT_FALSE(IsRefusal(more)) << "a stand at the turn";
            so.insert(so.end(), more.begin(), more.end());
        }
        return so;
    }
};

// A settled round against the table's chips: each seat's chips moved by its stakes and payout,
// which are what the rules pay for its hands against the house's; the house's account by what the
// seats lost and won.
void CheckRecord(const Table::RoundRecord& record)
{
    int64_t houseTook = 0;
    for (const gameserver::FirstRoomTable::SeatResult& s : record.seats)
    {
        SCOPED_TRACE(s.account);
        EXPECT_EQ(s.balanceAfter, s.balanceBefore - s.staked + s.paid);
        EXPECT_GT(s.staked, 0);
        std::vector<std::vector<gameserver::Card>> hands;
        for (const std::vector<int32_t>& hand : s.hands)
            hands.push_back(CardsOf(hand));
        int64_t bets = s.staked - s.insurance;
        std::vector<int64_t> each(hands.size(), hands.empty() ? 0 : bets / int64_t(hands.size()));
        EXPECT_EQ(s.paid, gameserver::FirstRoomTable::SeatPayout(CardsOf(record.houseCards), hands, each, s.insurance));
        houseTook += s.staked - s.paid;
    }
    EXPECT_EQ(record.houseAfter - record.houseBefore, houseTook);
    // The house stood on 17 or more, or every hand had gone over.
    const int house = gameserver::TwentyOneRules::Count(CardsOf(record.houseCards)).value;
    bool standing = false;
    for (const auto& s : record.seats)
        for (const auto& hand : s.hands)
            standing = standing || !gameserver::TwentyOneRules::IsBust(CardsOf(hand));
    if (standing)
    {
        EXPECT_GE(house, gameserver::TwentyOneRules::kHouseStands);
    }
}
} // namespace firstroomnewertabletests

TEST(FirstRoomNewerTable, TakesTheRoomsRequestsAndTheBetInItsRoomsOnly)
{
    namespace t = firstroomnewertabletests;
    EXPECT_TRUE(t::Table::Handles(t::B::kNewerBetCommand));
    EXPECT_TRUE(t::Table::Handles(t::Request(t::RK::kActionA)));
    EXPECT_FALSE(t::Table::Handles("PlaceBet"));
    EXPECT_TRUE(t::Table::Handles(Game::TableCommandName(Game::TableCommand::LeaveTable))) << "the tables' stand-up";
    EXPECT_TRUE(t::Table::PlaysIn(t::kRoom));
    EXPECT_TRUE(t::Table::PlaysIn(t::kRoom + " 12"));
    EXPECT_FALSE(t::Table::PlaysIn(t::kRoom + "x"));
    t::Fixture f;
    EXPECT_TRUE(f.table.Answer(f.ledger, "dana", "Table 1", t::Request(t::RK::kSitDown), {}, f.now).empty());
    // The joining user's state carries the limits the room's bet panel checks, and the bots.
    const t::Messages joined = f.table.Joined(f.ledger, "dana", t::kRoom);
    ASSERT_EQ(joined.size(), 1u);
    const auto& state = *joined[0].params;
    EXPECT_EQ(state.GetInt(t::K::kMinBet), t::Table::kLimits.minimum);
    EXPECT_EQ(state.GetInt(t::K::kMaxBet), t::Table::kLimits.maximum);
    EXPECT_EQ(state.GetInt(t::K::kBuyIn), t::Table::kBuyIn);
    TypedArrayRef names = state.GetArray(t::K::kNames);
    ASSERT_EQ(names->Size(), t::Table::kSeats);
    EXPECT_EQ(names->GetText(t::Table::kDealerSeat - 1).value_or(""), GameLiterals::FirstRoomNewer::kDealerName);
    for (int32_t bot : t::Table::kBotSeats)
        EXPECT_FALSE(names->GetText(bot - 1).value_or("").empty()) << "a bot at server seat " << bot;
    // No seat is to play at the idle table: the turn names none of its seats (the room reads 0 as
    // server seat 1, whose turn ring lit before any card was dealt).
    const int32_t turn = state.GetInt(t::K::kTurnSeat);
    EXPECT_TRUE(turn < 0 || turn > t::Table::kSeats) << "the idle table's turn at server seat " << turn;
}

// The tables' stand-up (table command 2) clears the player's seat and gives his chips back while
// no hand of his is in play.
TEST(FirstRoomNewerTable, TheTablesStandUpGivesTheSeatAndItsChipsBack)
{
    namespace t = firstroomnewertabletests;
    t::Fixture f;
    f.Sit("dana", 2);
    ASSERT_LT(f.ledger.Balance("dana"), gameserver::Ledger::kDefaultBalance);
    const t::Messages stood = f.Ask("dana", Game::TableCommandName(Game::TableCommand::LeaveTable), {});
    const t::FirstRoomMessage* cleared = t::Last(stood, t::kSeatCleared);
    ASSERT_NE(cleared, nullptr) << "the seat-cleared message";
    EXPECT_EQ(cleared->params->GetInt(t::K::kSeat), 2);
    EXPECT_EQ(f.ledger.Balance("dana"), gameserver::Ledger::kDefaultBalance);
    EXPECT_EQ(f.table.Held("dana"), 0);
}

TEST(FirstRoomNewerTable, RefusesWhatTheTableCannotTakeAndMovesNoChip)
{
    namespace t = firstroomnewertabletests;
    t::Fixture f;
    const int64_t chips = f.Chips();
    const std::string buyIn = std::to_string(t::Table::kBuyIn);
    // The sits: the house's seat, a bot's, no such seat, no number, buy-ins that are no amount,
    // under the minimum, over the limit or over the balance.
    struct Sit
    {
        std::string seat, buyIn;
    };
    for (const Sit& sit : std::vector<Sit>{ { "4", buyIn }, { "1", buyIn }, { "6", buyIn }, { "0", buyIn }, { "7", buyIn }, { "-2", buyIn }, { "x", buyIn },
                                            { "", buyIn }, { "2", "" }, { "2", "abc" }, { "2", "2500.5" }, { "2", "nan" }, { "2", "-5000" },
                                            { "2", "999" }, { "2", "100001" }, { "2", "20000" } })
    {
        SCOPED_TRACE(sit.seat + " / " + sit.buyIn);
        EXPECT_TRUE(t::IsRefusal(f.Ask("dana", t::Request(t::RK::kSitDown), { { t::K::kSeat, 4, sit.seat }, { t::K::kBuyIn, 7, sit.buyIn } })));
        EXPECT_EQ(f.Chips(), chips);
    }
    // Before any seat: a bet and the actions.
    EXPECT_TRUE(t::IsRefusal(f.Bet("dana", 2, "1000")));
    EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionA, 2)));

    ASSERT_TRUE(t::Has(f.Sit("dana", 2), t::kTimerStart)) << "the first sit opens the bets";
    EXPECT_EQ(f.ledger.Balance("dana"), gameserver::Ledger::kDefaultBalance - t::Table::kBuyIn);
    EXPECT_TRUE(t::IsRefusal(f.Sit("dana", 3))) << "a second seat";
    EXPECT_TRUE(t::IsRefusal(f.Sit("eric", 2))) << "a taken seat";
    // Bets outside the limits, over the chips, no amount, another seat's; the actions before the deal.
    for (const char* amount : { "999", "20001", "0", "-1000", "1000.5", "", "1e3x", "abc" })
        EXPECT_TRUE(t::IsRefusal(f.Bet("dana", 2, amount))) << amount;
    EXPECT_TRUE(t::IsRefusal(f.Bet("dana", 3, "1000"))) << "another seat";
    EXPECT_TRUE(t::IsRefusal(f.Bet("eric", 2, "1000"))) << "someone not seated";
    EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionB, 2))) << "a stand in the betting";
    EXPECT_EQ(f.Chips(), chips);

    // The bet goes out and the round deals; a second bet, another seat's choice, a choice out of
    // turn are refused.
    const t::Messages dealt = f.Bet("dana", 2, "1000");
    ASSERT_TRUE(t::Has(dealt, t::kInitialCards));
    EXPECT_TRUE(t::IsRefusal(f.Bet("dana", 2, "1000"))) << "a second bet";
    EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionB, 3))) << "another seat's";
    EXPECT_TRUE(t::IsRefusal(f.Act("eric", t::RK::kActionB, 2))) << "not the seat's player";
    EXPECT_EQ(f.Chips(), chips);
    // Played out: after the round's end the choices are refused until the next bets.
    const t::Messages settled = f.StandOut("dana", 2, dealt);
    ASSERT_TRUE(t::Has(settled, t::kSettledA) || t::Has(settled, t::kSettledB));
    for (int32_t kind : { t::RK::kActionA, t::RK::kActionB, t::RK::kActionC, t::RK::kActionD, t::RK::kDoubleDown })
        EXPECT_TRUE(t::IsRefusal(f.Act("dana", kind, 2))) << t::Request(kind);
    EXPECT_TRUE(t::IsRefusal(f.Bet("dana", 2, "1000"))) << "a bet while the result shows";
    EXPECT_EQ(f.Chips(), chips);
}

// Five rounds on the clock: each round's bets open (its number and the countdown), the bet deals,
// the player stands, the house plays and settles; every record holds against the rules and the
// ledger, and the table keeps every chip.
TEST(FirstRoomNewerTable, PlaysRoundAfterRoundOnTheClockAndKeepsEveryChip)
{
    namespace t = firstroomnewertabletests;
    t::Fixture f;
    f.ledger.SetBalance("dana", 100000);
    const int64_t chips = f.Chips();
    t::Messages opened = f.Sit("dana", 3, "50000");
    for (int32_t round = 1; round <= 5; ++round)
    {
        SCOPED_TRACE(round);
        const t::FirstRoomMessage* start = t::Last(opened, t::kRoundStart);
        ASSERT_NE(start, nullptr) << "the round's bets open";
        EXPECT_EQ(start->params->GetInt(t::K::kRound), round);
        ASSERT_NE(t::Last(opened, t::kTimerStart), nullptr);
        EXPECT_EQ(t::Last(opened, t::kTimerStart)->params->GetInt(t::K::kSeconds), t::Table::kCountdownSeconds);
        // The turn passes to no seat in the bets (the house's, from its play, stayed lit).
        const t::FirstRoomMessage* passed = t::Last(opened, 7);
        ASSERT_NE(passed, nullptr) << "the turn is not passed on as the bets open";
        const int32_t turn = passed->params->GetInt(t::K::kTurnSeat);
        EXPECT_TRUE(turn < 0 || turn > t::Table::kSeats) << "the bets' turn at server seat " << turn;
        const t::Messages dealt = f.Bet("dana", 3, std::to_string(1000 * round));
        const t::FirstRoomMessage* deal = t::Last(dealt, t::kInitialCards);
        ASSERT_NE(deal, nullptr);
        const std::vector<int32_t> dealer = t::Ints(deal->params->GetArray(std::to_string(t::Table::kDealerSeat)));
        ASSERT_EQ(dealer.size(), 2u);
        EXPECT_EQ(dealer[1], t::Table::kFaceDown) << "the house's second card lies face down";
        EXPECT_EQ(t::Ints(deal->params->GetArray("3")).size(), 2u);
        const t::Messages settled = f.StandOut("dana", 3, dealt);
        ASSERT_TRUE(t::Has(settled, t::kSettledA) || t::Has(settled, t::kSettledB));
        EXPECT_TRUE(t::Has(settled, 10)) << "the house turned its card over";
        EXPECT_EQ(f.Chips(), chips);
        const auto rounds = f.table.Rounds(t::kRoom);
        ASSERT_EQ(rounds.size(), size_t(round));
        t::CheckRecord(rounds.back());
        // The player's settle message carries his chips as the record has them.
        const auto own = std::find_if(rounds.back().seats.begin(), rounds.back().seats.end(), [](const auto& s) { return s.account == "dana"; });
        ASSERT_NE(own, rounds.back().seats.end());
        EXPECT_EQ(own->staked, 1000 * round);
        EXPECT_EQ(f.table.Held("dana"), own->balanceAfter);
        EXPECT_TRUE(f.Wait(t::Table::kResultMs - 1).empty()) << "the result stays";
        opened = f.Wait(1);
    }
    // The bots bet and played beside the player.
    int bots = 0;
    for (const auto& record : f.table.Rounds(t::kRoom))
        for (const auto& s : record.seats)
            bots += s.account != "dana" ? 1 : 0;
    EXPECT_GT(bots, 0);
    // Leaving outside a round gives his chips back; the ledger is whole.
    f.table.Left(f.ledger, "dana", t::kRoom, f.now);
    EXPECT_EQ(f.table.Held("dana"), 0);
    EXPECT_EQ(f.Chips(), chips);
}

// What the room reads each seat's chips from: every settle message names the seat it settles (the
// seat itself when something came back, the turn's seat when the house took all) with the chips
// the round's record leaves it, and the house's bank after it, the round's last one the house's
// balance; a bot that fell under the minimum and is bought in again from the house sits again in
// the next round's bets, its seat message carrying its new chips. Rounds are played until both
// happened (a seeded run).
TEST(FirstRoomNewerTable, TheSettlesAndABotsNewBuyInTellTheRoomEverySeatsChips)
{
    namespace t = firstroomnewertabletests;
    t::Fixture f;
    f.ledger.SetBalance("dana", 100000);
    t::Messages opened = f.Sit("dana", 3, "50000");
    size_t settles = 0, rebuys = 0;
    for (int32_t round = 1; round <= 60 && (rebuys == 0 || round <= 3); ++round)
    {
        SCOPED_TRACE(round);
        std::map<int32_t, int64_t> holds;
        for (const int32_t bot : t::Table::kBotSeats)
            holds[bot] = f.table.Held(t::Table::BotAccount(t::kRoom, bot == t::Table::kBotSeats[0] ? 1 : 2));
        for (const t::FirstRoomMessage& m : opened)
        {
            // A seat message in the bets (beside the player's own sit): a bot sits again with what
            // it holds now.
            if (m.command != t::Kind(5) || (round == 1 && m.params->GetInt(t::K::kSeat) == 3))
                continue;
            const int32_t seat = m.params->GetInt(t::K::kSeat);
            ASSERT_TRUE(seat == t::Table::kBotSeats[0] || seat == t::Table::kBotSeats[1]) << seat;
            EXPECT_EQ(m.params->GetText(t::K::kPlayerName).value_or(""), t::Table::BotName(seat));
            EXPECT_EQ(m.params->GetInt(t::K::kChips), holds[seat]);
            EXPECT_GE(holds[seat], t::Table::kLimits.minimum);
            const auto cleared = std::find_if(opened.begin(), opened.end(), [&](const t::FirstRoomMessage& c) {
                return c.command == t::Kind(t::kSeatCleared) && c.params->GetInt(t::K::kSeat) == seat;
            });
            EXPECT_TRUE(cleared != opened.end() && &*cleared < &m) << "the seat is cleared before it is taken again";
            ++rebuys;
        }
        const t::Messages settled = f.StandOut("dana", 3, f.Bet("dana", 3, "1000"));
        const auto rounds = f.table.Rounds(t::kRoom);
        ASSERT_EQ(rounds.size(), size_t(round));
        const t::Table::RoundRecord& record = rounds.back();
        int64_t bank = -1;
        size_t told = 0;
        for (const t::FirstRoomMessage& m : settled)
        {
            if (m.command != t::Kind(t::kSettledA) && m.command != t::Kind(t::kSettledB))
                continue;
            const int32_t seat = m.command == t::Kind(t::kSettledA) ? m.params->GetInt(t::K::kSeat) : m.params->GetInt(t::K::kTurnSeat);
            const auto result = std::find_if(record.seats.begin(), record.seats.end(), [&](const auto& s) { return s.seat == seat; });
            ASSERT_NE(result, record.seats.end()) << "a settle for seat " << seat;
            EXPECT_EQ(m.params->GetInt(t::K::kChips), result->balanceAfter) << "seat " << seat;
            bank = m.params->GetInt(t::K::kDealerAmount);
            ++told;
        }
        EXPECT_EQ(told, record.seats.size()) << "one settle a seat with a bet";
        EXPECT_EQ(bank, record.houseAfter) << "the last settle's bank";
        settles += told;
        opened = f.Wait(t::Table::kResultMs);
    }
    EXPECT_GT(settles, 0u);
    EXPECT_GT(rebuys, 0u) << "no bot was bought in again";
}

// The double, the split and the insurance, in the first rounds (of one seeded run) that offer
// them: each takes its stake out of the seat's chips, the rules forbid them where they do, and
// the settling pays what the rules say.
TEST(FirstRoomNewerTable, DoubleSplitAndInsuranceTakeTheirStakesWhereTheRulesAllowThem)
{
    namespace t = firstroomnewertabletests;
    t::Fixture f;
    f.ledger.SetBalance("dana", 200000);
    const int64_t chips = f.Chips();
    ASSERT_FALSE(t::IsRefusal(f.Sit("dana", 2, "100000")));
    bool doubled = false, split = false, insured = false;
    for (int round = 0; round < 400 && !(doubled && split && insured); ++round)
    {
        SCOPED_TRACE(round);
        t::Messages dealt = f.Bet("dana", 2, "1000");
        const t::FirstRoomMessage* deal = t::Last(dealt, t::kInitialCards);
        ASSERT_NE(deal, nullptr);
        const std::vector<int32_t> own = t::Ints(deal->params->GetArray("2"));
        const int32_t up = t::Ints(deal->params->GetArray("4"))[0];
        const bool turn = t::Fixture::Turn(dealt) == 2;
        const int64_t held = f.table.Held("dana");
        t::Messages played = dealt;
        if (turn && up % 13 == 0 && !insured)
        {
            const t::Messages taken = f.Act("dana", t::RK::kActionC, 2);
            ASSERT_TRUE(t::Has(taken, 3)) << "insurance with the house showing an ace";
            EXPECT_EQ(taken[0].params->GetInt(t::K::kInsurance), 500);
            EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionC, 2))) << "insured twice";
            insured = true;
        }
        else if (turn && up % 13 != 0)
        {
            EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionC, 2))) << "no ace up";
        }
        if (turn && own[0] % 13 == own[1] % 13 && !split)
        {
            const t::Messages taken = f.Act("dana", t::RK::kActionD, 2);
            ASSERT_TRUE(t::Has(taken, 6));
            EXPECT_EQ(f.table.Held("dana"), held) << "the second bet moves from the chips to the table";
            EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kDoubleDown, 2))) << "no double after the split";
            EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionD, 2))) << "split once";
            played.insert(played.end(), taken.begin(), taken.end());
            split = true;
        }
        else if (turn && own[0] % 13 != own[1] % 13)
        {
            EXPECT_TRUE(t::IsRefusal(f.Act("dana", t::RK::kActionD, 2))) << "no pair";
            if (!doubled)
            {
                const t::Messages taken = f.Act("dana", t::RK::kDoubleDown, 2);
                ASSERT_TRUE(t::Has(taken, 15));
                const t::FirstRoomMessage* bet = t::Last(taken, t::kBetPlaced);
                ASSERT_NE(bet, nullptr);
                EXPECT_EQ(bet->params->GetInt(t::K::kBet), 2000);
                EXPECT_NE(t::Fixture::Turn(taken), 2) << "the doubled hand stands";
                played.insert(played.end(), taken.begin(), taken.end());
                doubled = true;
            }
        }
        if (f.Turn(played) == 2)
            played = f.StandOut("dana", 2, played);
        ASSERT_TRUE(t::Has(played, t::kSettledA) || t::Has(played, t::kSettledB));
        t::CheckRecord(f.table.Rounds(t::kRoom).back());
        EXPECT_EQ(f.Chips(), chips);
        ASSERT_TRUE(t::Has(f.Wait(t::Table::kResultMs), t::kRoundStart));
    }
    EXPECT_TRUE(doubled && split && insured) << "the seeded run offered each choice";
    const auto rounds = f.table.Rounds(t::kRoom);
    EXPECT_TRUE(std::any_of(rounds.begin(), rounds.end(), [](const auto& r) {
        return std::any_of(r.seats.begin(), r.seats.end(), [](const auto& s) { return s.account == "dana" && s.hands.size() == 2 && s.staked == 2000; });
    })) << "a split round staked two bets";
}

// Two players at one table: the deal waits for both bets (or the countdown, which deals those who
// bet); a newcomer in the betting gets the running countdown; the turns go in server order; one
// who leaves in a round stands, and his chips go back when the round is settled.
TEST(FirstRoomNewerTable, TwoPlayersShareTheRoundsAndALeaverGetsHisChipsBack)
{
    namespace t = firstroomnewertabletests;
    t::Fixture f;
    const int64_t chips = f.Chips();
    f.Sit("dana", 2);
    f.now += 4000;
    const t::Messages joined = f.Sit("eric", 5);
    const t::FirstRoomMessage* timer = t::Last(joined, t::kTimerStart);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->toRoom);
    EXPECT_EQ(timer->params->GetInt(t::K::kSeconds), t::Table::kCountdownSeconds - 4);
    EXPECT_FALSE(t::Has(f.Bet("dana", 2, "2000"), t::kInitialCards)) << "the deal waits for the other player";
    const t::Messages dealt = f.Bet("eric", 5, "3000");
    ASSERT_TRUE(t::Has(dealt, t::kInitialCards));
    // Server seat 1 (a bot) plays first, then dana at 2: eric's choice waits for his turn.
    if (f.Turn(dealt) == 2)
    {
        EXPECT_TRUE(t::IsRefusal(f.Act("eric", t::RK::kActionB, 5)));
    }
    // Eric leaves in the round: his hand stands; dana plays the round out.
    f.table.Left(f.ledger, "eric", t::kRoom, f.now);
    EXPECT_GT(f.table.Held("eric"), 0) << "his stake stays in the round";
    t::Messages played = dealt;
    if (f.Turn(played) == 2)
        played = f.StandOut("dana", 2, played);
    const auto rounds = f.table.Rounds(t::kRoom);
    ASSERT_EQ(rounds.size(), 1u);
    t::CheckRecord(rounds[0]);
    EXPECT_EQ(f.table.Held("eric"), 0) << "the settled leaver's chips went back";
    const auto eric = std::find_if(rounds[0].seats.begin(), rounds[0].seats.end(), [](const auto& s) { return s.account == "eric"; });
    ASSERT_NE(eric, rounds[0].seats.end());
    EXPECT_EQ(f.ledger.Balance("eric"), gameserver::Ledger::kDefaultBalance - t::Table::kBuyIn + eric->balanceAfter);
    EXPECT_EQ(f.Chips(), chips);

    // Next round: nobody bets and the countdown starts again; a bet then deals at the countdown.
    ASSERT_TRUE(t::Has(f.Wait(t::Table::kResultMs), t::kRoundStart));
    const t::Messages again = f.Wait(int64_t(t::Table::kCountdownSeconds) * 1000);
    EXPECT_TRUE(t::Has(again, t::kTimerStart) && !t::Has(again, t::kInitialCards));
    f.Sit("eric", 5);
    EXPECT_FALSE(t::Has(f.Bet("dana", 2, "1000"), t::kInitialCards));
    EXPECT_TRUE(t::Has(f.Wait(int64_t(t::Table::kCountdownSeconds) * 1000), t::kInitialCards)) << "the countdown deals the bets on the table";
    EXPECT_EQ(f.Chips(), chips);
}
