#include "Tools/GameServer/Table2ScreenSpeaker.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/TableScreenSpeaker.h"
#include "Tools/GameServer/Testing/Table2ScreenFuzzing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>

namespace table2screenspeakertests
{
namespace lit = GameLiterals::TableViews;
constexpr const char kRoom[] = "Second table";

std::shared_ptr<TypedObject> Data(const std::shared_ptr<TypedObject>& envelope)
{
    return envelope->GetObject(lit::kKeyReplyData);
}

gameserver::RequestValue V(const char* key, const std::string& text)
{
    return { key, 4, text };
}

// A dealer room of the second table: two bots, blinds 10/20, buy-ins 1,000 to 5,000; ann and cy
// watch it, every push kept.
struct Table
{
    std::shared_ptr<gameserver::Ledger> ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house{ ledger };
    std::vector<gameserver::SpokenReply> pushed;
    gameserver::DealerScreens screens{ house, *ledger, [this](const std::string& user, const std::string& command, const std::shared_ptr<TypedObject>& params) {
                                          pushed.push_back({ user, command, params });
                                      } };
    int64_t now = 0;
    explicit Table(uint64_t seed = 7)
    {
        gameserver::TableRules rules;
        rules.bots = 2;
        rules.smallBlind = 10;
        rules.bigBlind = 20;
        rules.minBuyIn = 1000;
        rules.maxBuyIn = 5000;
        rules.botDelayMs = 100;
        rules.handPauseMs = 500;
        rules.turnMs = 5000;
        rules.seed = seed;
        house.AddTable(kRoom, rules, 0);
    }
    std::vector<gameserver::TableScreenReply> Ask(const std::string& user, const char* command, std::vector<gameserver::RequestValue> values = {})
    {
        std::vector<gameserver::TableScreenReply> replies;
        EXPECT_TRUE(screens.Request(user, kRoom, command, values, &replies, now)) << command;
        return replies;
    }
    std::vector<gameserver::SpokenReply> To(const std::string& user, const char* command) const
    {
        std::vector<gameserver::SpokenReply> out;
        for (const auto& r : pushed)
            if (r.user == user && r.command == command)
                out.push_back(r);
        return out;
    }
    const gameserver::TableDealer& Dealer() const { return *house.Dealer(kRoom); }
};
} // namespace table2screenspeakertests

// The state answer carries the room's name, stakes and limits (not a script's), and seats the
// bots; a tapped seat is the seat taken.
TEST(DealerTable2Screen, TheStateCarriesTheRoomsStakesAndATappedSeatIsTaken)
{
    namespace t = table2screenspeakertests;
    namespace lit = t::lit;
    t::Table table;
    const auto state = table.Ask("ann", lit::kCmdTableState);
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(state[0].command, lit::kCmdTableState);
    const auto data = t::Data(state[0].params);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetText(lit::kKeyTableName), std::optional<std::string>(t::kRoom));
    EXPECT_EQ(data->GetDouble(lit::kKeyMinBuyIn), 1000.0);
    EXPECT_EQ(data->GetDouble(lit::kKeyMaxBuyIn), 5000.0);
    const auto limits = data->GetObject(lit::kKeyLimits);
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->GetDouble(lit::kKeyLimitA), 10.0);
    EXPECT_EQ(limits->GetDouble(lit::kKeyLimitB), 20.0);
    EXPECT_EQ(limits->GetDouble(lit::kKeyLimitC), 1000.0);
    EXPECT_EQ(limits->GetDouble(lit::kKeyLimitD), 5000.0);
    EXPECT_EQ(data->GetArray(lit::kKeyPlayers)->Size(), 2);

    // The seat's answer is the seat request's, with the balance the buy-in left (the seated reply
    // reaches every watcher as the dealer's event).
    const auto sat = table.Ask("ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5"), t::V(lit::kKeyChips, "2000") });
    ASSERT_EQ(sat.size(), 1u);
    EXPECT_EQ(sat[0].command, lit::kCmdSeatRequest);
    EXPECT_EQ(t::Data(sat[0].params)->GetDouble(lit::kKeyBalance), double(gameserver::Ledger::kDefaultBalance - 2000));
    EXPECT_EQ(table.Dealer().SeatOf("ann"), 4);
    std::vector<gameserver::SpokenReply> seated;
    for (const auto& r : table.To("ann", lit::kCmdSitDown))
        if (t::Data(r.params)->GetText(lit::kKeyPlayerName) == std::optional<std::string>("ann"))
            seated.push_back(r);
    ASSERT_EQ(seated.size(), 1u);
    EXPECT_EQ(t::Data(seated[0].params)->GetInt(lit::kKeySeat), 5);
    EXPECT_EQ(t::Data(seated[0].params)->GetDouble(lit::kKeyChips), 2000.0);
    EXPECT_EQ(table.ledger->Balance("ann"), gameserver::Ledger::kDefaultBalance - 2000);
}

// Requests the table may not take now get the screen's refusal, and the dealer's seats and the
// ledger stay as they were.
TEST(DealerTable2Screen, RequestsTheTableMayNotTakeAreRefusedAndChangeNothing)
{
    namespace t = table2screenspeakertests;
    namespace lit = t::lit;
    t::Table table;
    table.Ask("ann", lit::kCmdTableState);
    table.Ask("bob", lit::kCmdSitDown, { t::V(lit::kKeySeat, "4"), t::V(lit::kKeyChips, "1000") });
    table.ledger->SetBalance("cy", 1500);
    struct Case
    {
        const char* name;
        const char* user;
        const char* command;
        std::vector<gameserver::RequestValue> values;
        const char* reply;
        int32_t status;
    };
    const Case cases[] = {
        { "a bot's seat", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "1"), t::V(lit::kKeyChips, "1000") }, lit::kCmdSitDown, 4 },
        { "bob's seat", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "4"), t::V(lit::kKeyChips, "1000") }, lit::kCmdSitDown, 4 },
        { "a seat past the table", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "7"), t::V(lit::kKeyChips, "1000") }, lit::kCmdSitDown, 4 },
        { "seat 0", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "0"), t::V(lit::kKeyChips, "1000") }, lit::kCmdSitDown, 4 },
        { "a buy-in below the table's", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5"), t::V(lit::kKeyChips, "999") }, lit::kCmdSitDown, 501 },
        { "a buy-in above the table's", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5"), t::V(lit::kKeyChips, "5001") }, lit::kCmdSitDown, 501 },
        { "past the balance", "cy", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5"), t::V(lit::kKeyChips, "2000") }, lit::kCmdSitDown, 400 },
        { "no chips", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5") }, lit::kCmdSitDown, 500 },
        { "chips not a number", "ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5"), t::V(lit::kKeyChips, "12x") }, lit::kCmdSitDown, 500 },
        { "a second seat", "bob", lit::kCmdSitDown, { t::V(lit::kKeySeat, "5"), t::V(lit::kKeyChips, "1000") }, lit::kCmdSitDown, 502 },
        { "an action unseated", "ann", lit::kCmdPlayerAction, { t::V(lit::kKeyAction, lit::kActionCall) }, lit::kCmdRequestRefused, 1 },
        { "an unknown action", "bob", lit::kCmdPlayerAction, { t::V(lit::kKeyAction, "shove") }, lit::kCmdPlayerAction, 1 },
        { "an action out of turn", "bob", lit::kCmdPlayerAction, { t::V(lit::kKeyAction, lit::kActionFold) }, lit::kCmdPlayerAction, 1 },
        { "chips bought unseated", "ann", lit::kCmdBuyChips, { t::V(lit::kKeyChips, "100") }, lit::kCmdRequestRefused, 1 },
        { "chips past the top buy-in", "bob", lit::kCmdBuyChips, { t::V(lit::kKeyChips, "4001") }, lit::kCmdRequestRefused, 1 },
        { "a negative purchase", "bob", lit::kCmdBuyChips, { t::V(lit::kKeyChips, "-50") }, lit::kCmdRequestRefused, 1 },
        { "a sticker without its set", "bob", lit::kCmdSticker, { t::V(lit::kKeySticker, "smile") }, lit::kCmdRequestRefused, 1 },
        { "a chat line unseated", "ann", lit::kCmdChat, { t::V(lit::kKeyChatText, "hi") }, lit::kCmdRequestRefused, 1 },
    };
    const int64_t chips = table.house.ChipsInPlay();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t pushedBefore = table.pushed.size();
        const auto replies = table.Ask(c.user, c.command, c.values);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].command, c.reply);
        EXPECT_EQ(replies[0].params->GetInt(lit::kKeyStatus), c.status);
        EXPECT_EQ(table.pushed.size(), pushedBefore) << "nothing reached the watchers";
        EXPECT_EQ(table.Dealer().SeatOf("ann"), -1);
        EXPECT_EQ(table.Dealer().SeatOf("cy"), -1);
        EXPECT_EQ(table.Dealer().SeatOf("bob"), 3);
        EXPECT_EQ(table.Dealer().Seats()[3].stack, 1000);
        EXPECT_EQ(table.house.ChipsInPlay(), chips);
    }
    EXPECT_EQ(table.ledger->Balance("ann"), gameserver::Ledger::kDefaultBalance);
    EXPECT_EQ(table.ledger->Balance("cy"), 1500);
}

// Hands played by requests, round after round: each hand starts with the new-hand push, the
// hole cards reach their owner alone, the options only the seat whose turn it is, the showdown
// pays what the hand's record pays (a shown hand with its two cards and the board), and the
// stacks pushed at the hand's end are the dealer's, which the ledger's balance completes.
TEST(DealerTable2Screen, HandsPlayedByRequestsAddUpWithTheRecordsAndTheLedger)
{
    namespace t = table2screenspeakertests;
    namespace lit = t::lit;
    t::Table table(11);
    table.Ask("ann", lit::kCmdTableState);
    table.Ask("cy", lit::kCmdTableState);
    table.Ask("ann", lit::kCmdSitDown, { t::V(lit::kKeySeat, "3"), t::V(lit::kKeyChips, "3000") });
    const int64_t total = table.house.ChipsInPlay();
    size_t hands = 0;
    // ann calls (or checks) every turn but folds every third one.
    int turns = 0;
    // The next hand's push waits out the room's hand pause after a hand's end, so that the
    // screen's showdown is seen before the next deal.
    int64_t endedAt = -1;
    size_t newHands = 0, ended = 0;
    auto noteEnd = [&] {
        if (table.house.Hands(t::kRoom).size() != ended)
        {
            ended = table.house.Hands(t::kRoom).size();
            endedAt = table.now;
        }
    };
    for (int step = 0; step < 20000 && hands < 6; ++step)
    {
        const gameserver::TableDealer& dealer = table.Dealer();
        if (dealer.InHand() && dealer.TurnSeat() == dealer.SeatOf("ann"))
        {
            const bool fold = ++turns % 3 == 0;
            // A taken action is acknowledged with status 0 (the screen's overlay goes).
            const auto replies = table.Ask("ann", lit::kCmdPlayerAction, { t::V(lit::kKeyAction, fold ? lit::kActionFold : lit::kActionCall) });
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0].command, lit::kCmdRequestRefused);
            EXPECT_EQ(replies[0].params->GetInt(lit::kKeyStatus), 0);
            noteEnd(); // ann's action may end the hand
        }
        table.now += 50;
        table.screens.Tick(table.now);
        noteEnd();
        if (const size_t started = table.To("ann", lit::kCmdNewHand).size(); started != newHands)
        {
            newHands = started;
            if (endedAt >= 0)
            {
                EXPECT_GE(table.now - endedAt, table.Dealer().Rules().handPauseMs) << "the next hand came before the pause ended";
            }
        }
        const std::vector<gameserver::HandRecord>& records = table.house.Hands(t::kRoom);
        if (records.size() == hands)
            continue;
        hands = records.size();
        const gameserver::HandRecord& record = records.back();
        SCOPED_TRACE("hand " + std::to_string(record.handNumber));
        EXPECT_EQ(table.house.ChipsInPlay(), total) << "the ledger and the table hold every chip";
        // What the watchers were told of the hand, from its new-hand push on.
        for (const char* user : { "ann", "cy" })
        {
            SCOPED_TRACE(user);
            size_t from = 0;
            for (size_t i = 0; i < table.pushed.size(); ++i)
                if (table.pushed[i].user == user && table.pushed[i].command == std::string(lit::kCmdNewHand))
                    from = i;
            double paid = 0.0;
            std::map<int32_t, double> stacks;
            int32_t turnSeat = 0;
            for (size_t i = from; i < table.pushed.size(); ++i)
            {
                const gameserver::SpokenReply& r = table.pushed[i];
                if (r.user != user)
                    continue;
                ASSERT_EQ(r.params->GetInt(lit::kKeyStatus), 0) << r.command;
                const auto data = t::Data(r.params);
                ASSERT_TRUE(data) << r.command;
                if (r.command == lit::kCmdDeal && data->GetInt(lit::kKeySeat) == lit::kBoardSeat)
                    continue; // the board's cards, to every watcher
                if (r.command == lit::kCmdDeal && (std::string(user) == "cy" || data->GetIntArray(lit::kKeyCards)->empty()))
                {
                    // A watcher dealt nothing this hand (cy, or ann sitting out): the deal of no
                    // cards, which shows him the backs of the seats dealt in.
                    EXPECT_TRUE(data->GetIntArray(lit::kKeyCards)->empty()) << "hole cards to their owner only";
                    const int32_t seat = data->GetInt(lit::kKeySeat);
                    EXPECT_GE(seat, 1);
                    EXPECT_LE(seat, table.Dealer().Rules().seats);
                }
                else if (r.command == lit::kCmdDeal)
                {
                    EXPECT_EQ(std::string(user), "ann") << "hole cards to their owner only";
                    EXPECT_EQ(data->GetInt(lit::kKeySeat), 3);
                    EXPECT_EQ(data->GetIntArray(lit::kKeyCards)->size(), 2u);
                }
                else if (r.command == lit::kCmdTurn)
                    turnSeat = data->GetInt(lit::kKeySeat);
                else if (r.command == lit::kCmdYourOptions)
                    EXPECT_EQ(turnSeat, 3) << "the options follow the own turn only";
                else if (r.command == lit::kCmdShowdown)
                {
                    EXPECT_GE(data->GetInt(lit::kKeyPotIndex), 1) << "pots count from 1";
                    const TypedArrayRef winners = data->GetArray(lit::kKeyWinners);
                    ASSERT_TRUE(winners);
                    for (int32_t w = 0; w < winners->Size(); ++w)
                    {
                        const auto winner = winners->GetObject(w);
                        paid += winner->GetDouble(lit::kKeyWon);
                        if (winner->ContainsKey(lit::kKeyHandRank))
                        {
                            EXPECT_EQ(winner->GetIntArray(lit::kKeyCards)->size(), 2u + record.board.size()) << "two cards and the board";
                        }
                    }
                }
                else if (r.command == lit::kCmdStackChanged)
                    stacks[data->GetInt(lit::kKeySeat)] = data->GetDouble(lit::kKeyChips);
            }
            double recorded = 0.0;
            for (const gameserver::PotPayout& p : record.payouts)
                recorded += double(p.amount);
            EXPECT_EQ(paid, recorded);
            for (const auto& [seat, stack] : stacks)
                EXPECT_EQ(stack, double(record.stacksAfter[size_t(seat - 1)])) << "seat " << seat;
            EXPECT_EQ(stacks.count(3), record.contributions[2] > 0 || record.stacksAfter[2] > 0 ? 1u : 0u);
        }
    }
    EXPECT_GE(hands, 6u) << "the next hands started";
    // The ledger: leaving between hands gives the stack back.
    for (int step = 0; step < 2000 && table.Dealer().InHand(); ++step)
    {
        if (table.Dealer().TurnSeat() == table.Dealer().SeatOf("ann"))
            table.Ask("ann", lit::kCmdPlayerAction, { t::V(lit::kKeyAction, lit::kActionFold) });
        table.now += 50;
        table.screens.Tick(table.now);
    }
    const int64_t stack = table.Dealer().Seats()[2].stack;
    table.Ask("ann", lit::kCmdStandUp);
    EXPECT_EQ(table.Dealer().SeatOf("ann"), -1);
    EXPECT_EQ(table.ledger->Balance("ann"), gameserver::Ledger::kDefaultBalance - 3000 + stack);
    ASSERT_FALSE(table.To("cy", lit::kCmdStandUp).empty());
    EXPECT_EQ(table.house.ChipsInPlay(), total);
}

// What a watcher sees of each hand beside the seats: the hand's number with its new-hand push,
// and the board street by street as the deal of no seat (three cards, then one, then one), which
// add up to the hand's recorded board; one who comes in during a hand is told the board so far
// with the table's state.
TEST(DealerTable2Screen, EachHandShowsItsNumberAndItsBoardStreetByStreet)
{
    namespace t = table2screenspeakertests;
    namespace lit = t::lit;
    t::Table table(5);
    table.Ask("cy", lit::kCmdTableState);
    size_t checked = 0;
    bool joinedWithBoard = false;
    for (int step = 0; step < 20000 && checked < 4; ++step)
    {
        table.now += 50;
        table.screens.Tick(table.now);
        const gameserver::TableDealer& dealer = table.Dealer();
        if (!joinedWithBoard && dealer.InHand() && !dealer.Board().empty())
        {
            // A watcher who comes in now gets the board dealt so far after the table's state.
            const auto state = table.Ask("dee", lit::kCmdTableState);
            // (The seats still holding cards and a deal of no cards come before the state.)
            std::vector<int32_t> shown;
            int32_t number = 0;
            for (const auto& r : state)
            {
                if (r.command == lit::kCmdDeal && t::Data(r.params)->GetInt(lit::kKeySeat) == lit::kBoardSeat)
                    shown = *t::Data(r.params)->GetIntArray(lit::kKeyCards);
                if (r.command == lit::kCmdTableState)
                    number = t::Data(r.params)->GetInt(lit::kKeyTableNumber);
            }
            EXPECT_EQ(shown, gameserver::TableScreenSpeaker::CardCodes(dealer.Board()));
            EXPECT_EQ(number, dealer.HandNumber());
            joinedWithBoard = true;
        }
        const std::vector<gameserver::HandRecord>& records = table.house.Hands(t::kRoom);
        if (records.size() == checked)
            continue;
        const gameserver::HandRecord& record = records[checked++];
        SCOPED_TRACE("hand " + std::to_string(record.handNumber));
        // The pushes of the hand: from its new-hand push to the next one.
        std::vector<const gameserver::SpokenReply*> hand;
        size_t started = 0;
        for (const auto& r : table.pushed)
        {
            if (r.user != "cy")
                continue;
            if (r.command == lit::kCmdNewHand)
                ++started;
            if (started == checked)
                hand.push_back(&r);
        }
        std::vector<int32_t> number;
        std::vector<size_t> streets;
        std::vector<int32_t> board;
        for (const gameserver::SpokenReply* r : hand)
        {
            const auto data = t::Data(r->params);
            if (r->command == lit::kCmdTableNumber)
                number.push_back(data->GetInt(lit::kKeyTableNumber));
            if (r->command == lit::kCmdDeal && data->GetIntArray(lit::kKeyCards)->empty())
                continue; // the deal of no cards, which shows a watcher the backs
            if (r->command == lit::kCmdDeal)
            {
                ASSERT_EQ(data->GetInt(lit::kKeySeat), lit::kBoardSeat) << "cy sits nowhere: no hole cards";
                const auto cards = *data->GetIntArray(lit::kKeyCards);
                streets.push_back(cards.size());
                board.insert(board.end(), cards.begin(), cards.end());
            }
        }
        EXPECT_EQ(number, std::vector<int32_t>{ record.handNumber });
        EXPECT_EQ(board, gameserver::TableScreenSpeaker::CardCodes(record.board));
        const std::vector<size_t> full = { 3, 1, 1 };
        EXPECT_EQ(streets, std::vector<size_t>(full.begin(), full.begin() + std::ptrdiff_t(std::min<size_t>(streets.size(), 3))));
    }
    EXPECT_EQ(checked, 4u);
    EXPECT_TRUE(joinedWithBoard);
}

// The fuzz target's run of the table's requests (any command, user, seat, chips and action text
// between clock steps) over a few byte streams: it stops the program on a broken rule (the
// ledger and the table no longer holding every chip, a stack below zero, hole cards to another
// seat), so that reaching the end is the check.
TEST(DealerTable2Screen, RandomRequestsLeaveTheLedgerWholeAndTheCardsWithTheirOwners)
{
    for (uint32_t seed : { 1u, 2u, 3u, 17u, 99u })
    {
        SCOPED_TRACE(seed);
        std::mt19937 generator(seed);
        std::vector<uint8_t> bytes(6000);
        for (uint8_t& b : bytes)
            b = uint8_t(generator());
        gameserver::fuzzing::FuzzTable2ScreenRequests(bytes.data(), bytes.size());
    }
}
