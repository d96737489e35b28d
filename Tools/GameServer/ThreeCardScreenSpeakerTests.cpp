#include "Tools/GameServer/ThreeCardScreenSpeaker.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/Dealer/Testing/DealerPlay.h"

#include <gtest/gtest.h>

// A three-card hand of ann, bob and a bot spoken to them and to cy (watching): the first two
// cards and the third reach their owner alone, the third after the first round, the options
// only the actor, and the winners take what the hand's record pays.
TEST(DealerThreeCardScreenSpeaker, CardsReachTheirOwnerInTurnAndTheWinnersTakeThePayouts)
{
    namespace lit = GameLiterals::ThreeCardTable;
    gameserver::TableRules rules;
    rules.kind = gameserver::TableKind::ThreeCard;
    rules.ante = 10;
    rules.minBuyIn = 100;
    rules.botDelayMs = 100;
    rules.seed = 7;
    gameserver::TableDealer dealer(rules);
    gameserver::ThreeCardScreenSpeaker speaker(rules);
    std::vector<gameserver::SpokenReply> sent;
    auto speak = [&] {
        for (const gameserver::DealerEvent& e : dealer.TakeEvents())
            for (gameserver::SpokenReply& r : speaker.Speak(e, { "ann", "bob", "cy" }))
                sent.push_back(std::move(r));
    };
    dealer.Sit("ann", 1000, false, 0);
    dealer.Sit("bob", 1000, false, 0);
    dealer.Sit("bot1", 1000, true, 0);
    int64_t now = 0;
    dealer.Advance(now);
    speak();
    for (int street = 0; street < 3 && dealer.InHand(); ++street)
        dealertesting::PlayStreet(dealer, now, speak);
    ASSERT_FALSE(dealer.InHand());
    const std::vector<gameserver::HandRecord> records = dealer.TakeRecords();
    ASSERT_EQ(records.size(), 1u);

    auto data = [](const gameserver::SpokenReply& r) { return r.params->GetObject(GameLiterals::TableScreen::kKeyData); };
    const std::map<std::string, int32_t> seats = { { "ann", 1 }, { "bob", 2 }, { "cy", 0 } };
    double won = 0.0;
    for (const auto& [user, seat] : seats)
    {
        SCOPED_TRACE(user);
        bool collected = false;
        size_t thirdOwn = 0, thirdOthers = 0;
        std::string lastTurnTo;
        for (const gameserver::SpokenReply& r : sent)
        {
            if (r.user != user)
                continue;
            ASSERT_EQ(r.params->GetInt(lit::kKeyStatus), 0);
            const TypedObjectRef d = data(r);
            ASSERT_TRUE(d);
            if (r.command == lit::kCmdMyCards)
            {
                EXPECT_EQ(d->GetInt(lit::kKeySeat), seat) << "only the own cards";
                EXPECT_EQ(d->GetIntArray(lit::kKeyCards)->size(), 2u);
            }
            else if (r.command == lit::kCmdCollectBets)
                collected = true;
            else if (r.command == lit::kCmdThirdCard)
            {
                EXPECT_TRUE(collected) << "the third card after the first round";
                const bool own = d->GetInt(lit::kKeySeat) == seat;
                EXPECT_EQ(d->GetIntArray(lit::kKeyCards)->size(), own ? 3u : 0u);
                (own ? thirdOwn : thirdOthers) += 1;
            }
            else if (r.command == lit::kCmdTurnStart)
                lastTurnTo = d->GetInt(lit::kKeySeat) == seat ? user : std::string();
            else if (r.command == lit::kCmdActionOptions)
                EXPECT_EQ(lastTurnTo, user) << "the options follow the own turn only";
            else if (r.command == lit::kCmdWinners && user == "cy")
            {
                const TypedArrayRef winners = d->GetArray(GameLiterals::TableScreen::kTextWinners);
                ASSERT_TRUE(winners);
                for (int32_t w = 0; w < winners->Size(); ++w)
                {
                    won += winners->GetObject(w)->GetDouble(lit::kKeyWinAmount);
                    EXPECT_GE(winners->GetObject(w)->GetInt(lit::kKeyPot), 1) << "pots count from 1";
                }
            }
        }
        EXPECT_EQ(thirdOwn, seat > 0 ? 1u : 0u);
        EXPECT_GE(thirdOthers, 1u);
    }
    int64_t paid = 0;
    for (const gameserver::PotPayout& p : records[0].payouts)
        paid += p.amount;
    EXPECT_EQ(won, double(paid));

    // The state answer: the table and its players, no cards between hands.
    const std::vector<gameserver::SpokenReply> state = gameserver::ThreeCardScreenSpeaker::State(dealer, "ann");
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].command, lit::kCmdTableState);
    EXPECT_EQ(data(state[0])->GetArray(lit::kKeyPlayers)->Size(), 3);
    EXPECT_FALSE(data(state[0])->ContainsKey(lit::kKeyHandNumber)) << "no hand under way";
    for (int32_t i = 0; i < data(state[0])->GetArray(lit::kKeyPlayers)->Size(); ++i)
        EXPECT_FALSE(data(state[0])->GetArray(lit::kKeyPlayers)->GetObject(i)->GetIntArray(lit::kKeyCards)) << "no cards between hands";
    EXPECT_EQ(data(state[0])->GetDouble(lit::kKeyStepBase), 10.0);
    // The auto-rebuy amounts: the bottom, the middle and the top of the buy-in range.
    ASSERT_NE(data(state[0])->GetIntArray(lit::kKeyAutoRebuyAmounts), nullptr);
    EXPECT_EQ(*data(state[0])->GetIntArray(lit::kKeyAutoRebuyAmounts),
              (std::vector<int32_t>{ int32_t(dealer.Rules().minBuyIn), int32_t((dealer.Rules().minBuyIn + dealer.Rules().maxBuyIn) / 2), int32_t(dealer.Rules().maxBuyIn) }));
}

// The state answer during a hand names the hand and gives each seat in it its cards: a player
// who comes in during the hand (cy, watching) sees every seat's backs, a seated asker (ann) her
// own cards and the others' backs (between hands it carries neither: the payouts' case).
TEST(DealerThreeCardScreenSpeaker, TheStateDuringAHandNamesItAndGivesTheSeatsInItTheirCards)
{
    namespace lit = GameLiterals::ThreeCardTable;
    gameserver::TableRules rules;
    rules.kind = gameserver::TableKind::ThreeCard;
    rules.ante = 10;
    rules.minBuyIn = 100;
    rules.botDelayMs = 100;
    rules.seed = 7;
    gameserver::TableDealer dealer(rules);
    dealer.Sit("ann", 1000, false, 0);
    dealer.Sit("bob", 1000, false, 0);
    int64_t now = 0;
    dealer.Advance(now);
    ASSERT_TRUE(dealer.InHand());
    auto data = [](const gameserver::SpokenReply& r) { return r.params->GetObject(GameLiterals::TableScreen::kKeyData); };
    struct Case
    {
        const char* asker;
        int32_t ownSeat; // the asker's seat (1-based), 0 for none
    };
    for (const Case& c : { Case{ "cy", 0 }, Case{ "ann", dealer.SeatOf("ann") + 1 } })
    {
        SCOPED_TRACE(c.asker);
        const std::vector<gameserver::SpokenReply> state = gameserver::ThreeCardScreenSpeaker::State(dealer, c.asker);
        ASSERT_FALSE(state.empty());
        const TypedObjectRef d = data(state[0]);
        ASSERT_TRUE(d->ContainsKey(lit::kKeyHandNumber));
        EXPECT_EQ(d->GetInt(lit::kKeyHandNumber), dealer.HandNumber());
        const TypedArrayRef players = d->GetArray(lit::kKeyPlayers);
        ASSERT_EQ(players->Size(), 2);
        for (int32_t i = 0; i < players->Size(); ++i)
        {
            const TypedObjectRef p = players->GetObject(i);
            const int32_t seat = p->GetInt(lit::kKeySeat);
            const IntArrayRef cards = p->GetIntArray(lit::kKeyCards);
            ASSERT_TRUE(cards) << "seat " << seat;
            const std::vector<int32_t> expected = seat == c.ownSeat ? gameserver::TableScreenSpeaker::CardCodes(dealer.Seats()[size_t(seat - 1)].hole)
                                                                    : std::vector<int32_t>(dealer.Seats()[size_t(seat - 1)].hole.size(), 0);
            EXPECT_EQ(*cards, expected) << "seat " << seat;
            EXPECT_EQ(cards->size(), 2u);
        }
    }
}

// Each seat's action and each turn's options go out in the screen's own codes, the ones it
// labels the seat by (a bet reads BET, a fold FOLD) and offers the buttons by.
TEST(DealerThreeCardScreenSpeaker, ActionsAndOptionsGoOutInTheScreensCodes)
{
    namespace lit = GameLiterals::ThreeCardTable;
    gameserver::TableRules rules;
    rules.kind = gameserver::TableKind::ThreeCard;
    gameserver::ThreeCardScreenSpeaker speaker(rules);
    TypedObjectRef last;
    auto spoken = [&](const gameserver::DealerEvent& e, const std::string& command) {
        for (const gameserver::SpokenReply& r : speaker.Speak(e, { "ann" }))
            if (r.command == command)
            {
                last = r.params->GetObject(GameLiterals::TableScreen::kKeyData);
                return last->GetInt(lit::kKeyType);
            }
        return -1;
    };
    using K = gameserver::ActionKind;
    const struct
    {
        K action;
        int32_t code;
    } actions[] = { { K::SmallBlind, 4 }, { K::BigBlind, 5 }, { K::Ante, 6 }, { K::Check, 7 }, { K::Call, 8 },
                    { K::Raise, 9 }, { K::Bet, 10 }, { K::AllIn, 11 }, { K::Fold, 12 } };
    for (const auto& c : actions)
    {
        gameserver::DealerEvent e;
        e.type = gameserver::DealerEventType::ActionTaken;
        e.seat = 0;
        e.name = "ann";
        e.action = c.action;
        EXPECT_EQ(spoken(e, lit::kCmdPlayerAction), c.code) << int(c.action);
    }
    const struct
    {
        bool canCheck;
        bool canRaise;
        int64_t toCall;
        int32_t code;
    } options[] = { { true, true, 0, 10 }, { true, false, 0, 7 }, { false, true, 50, 9 }, { false, false, 50, 8 }, { false, false, 400, 11 }, { false, true, 500, 11 } };
    for (const auto& c : options)
    {
        gameserver::DealerEvent e;
        e.type = gameserver::DealerEventType::TurnStarted;
        e.seat = 0;
        e.name = "ann";
        e.amount = 400; // the stack
        e.options.canCheck = c.canCheck;
        e.options.canRaise = c.canRaise;
        e.options.toCall = c.toCall;
        e.options.raiseMin = 20;
        e.options.raiseMax = 400;
        EXPECT_EQ(spoken(e, lit::kCmdActionOptions), c.code) << c.canCheck << c.canRaise << " to call " << c.toCall;
        // No raise range where no raise is offered: the check-only buttons would offer one.
        EXPECT_EQ(last->GetDouble(lit::kKeyRaiseMin), c.canRaise ? 20.0 : 0.0);
        EXPECT_EQ(last->GetDouble(lit::kKeyRaiseMax), c.canRaise ? 400.0 : 0.0);
    }
}
