#include "Tools/GameServer/TableScreenSpeaker.h"

#include "Game/Literals/GameLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

namespace tablescreenspeakertests
{
namespace lit = GameLiterals::TableScreen;

// A dealer whose every event is spoken to ann and bob (seated) and cy (watching), with a bot.
struct Room
{
    Room()
        : dealer([] {
              gameserver::TableRules r;
              r.seats = 6;
              r.minBuyIn = 100;
              r.maxBuyIn = 5000;
              r.botDelayMs = 100;
              r.handPauseMs = 1000;
              r.seed = 7;
              return r;
          }())
    {
        dealer.Sit("ann", 1000, false, 0);
        dealer.Sit("bob", 1000, false, 0);
        dealer.Sit("bot1", 1000, true, 0);
        Speak();
    }
    void Speak()
    {
        for (const gameserver::DealerEvent& e : dealer.TakeEvents())
            for (gameserver::SpokenReply& r : speaker.Speak(e, { "ann", "bob", "cy" }))
                sent.push_back(std::move(r));
    }
    // Calls or checks for whoever is to act, until the street changes or the hand ends.
    void PlayStreet()
    {
        const gameserver::Street street = dealer.CurrentStreet();
        for (int i = 0; i < 20 && dealer.InHand() && dealer.CurrentStreet() == street; ++i)
        {
            const int turn = dealer.TurnSeat();
            if (turn >= 0 && !dealer.Seats()[size_t(turn)].bot)
                dealer.Act(dealer.Seats()[size_t(turn)].name, { gameserver::RequestKind::Call, 0 }, now);
            now += 200;
            dealer.Advance(now);
            Speak();
        }
    }
    std::vector<gameserver::SpokenReply> To(const std::string& user, const char* command) const
    {
        std::vector<gameserver::SpokenReply> out;
        for (const auto& r : sent)
            if (r.user == user && r.command == command)
                out.push_back(r);
        return out;
    }
    gameserver::TableDealer dealer;
    gameserver::TableScreenSpeaker speaker;
    std::vector<gameserver::SpokenReply> sent;
    int64_t now = 0;
};

TypedObjectRef Data(const gameserver::SpokenReply& r)
{
    return r.params->GetObject(lit::kKeyData);
}
} // namespace tablescreenspeakertests

TEST(DealerTableScreenSpeaker, CodesAreWhatTheScreenReads)
{
    using gameserver::ActionKind;
    using S = gameserver::TableScreenSpeaker;
    struct Case
    {
        ActionKind action;
        int32_t code;
    };
    const Case actions[] = { { ActionKind::Ante, 1 }, { ActionKind::SmallBlind, 2 }, { ActionKind::BigBlind, 2 }, { ActionKind::Check, 4 },
                             { ActionKind::Call, 5 }, { ActionKind::Raise, 6 }, { ActionKind::Bet, 7 }, { ActionKind::AllIn, 8 }, { ActionKind::Fold, 9 } };
    for (const Case& c : actions)
        EXPECT_EQ(S::ActionCode(c.action), c.code) << int(c.action);
    struct OptionCase
    {
        const char* name;
        gameserver::ActionOptions options;
        int64_t stack;
        int32_t code;
    };
    const OptionCase options[] = {
        { "bet", { true, 0, true, 10, 1000 }, 1000, 4 },
        { "check only", { true, 0, false, 0, 0 }, 1000, 1 },
        { "raise", { false, 20, true, 40, 1000 }, 1000, 2 },
        { "call, not reopened", { false, 20, false, 0, 0 }, 1000, 3 },
        { "the call is all in", { false, 300, false, 0, 0 }, 300, 5 },
    };
    for (const OptionCase& c : options)
        EXPECT_EQ(S::OptionCode(c.options, c.stack), c.code) << c.name;
    // suit x 100000 + rank, suits 1-4 (clubs first), ranks 2-14.
    EXPECT_EQ(S::CardCode(gameserver::MakeCard(0, 0)), 100002);
    EXPECT_EQ(S::CardCode(gameserver::MakeCard(12, 0)), 100014);
    EXPECT_EQ(S::CardCode(gameserver::MakeCard(11, 3)), 400013);
}

TEST(DealerTableScreenSpeaker, EveryReplyIsEnvelopedAndNoCardShowsBeforeItsTime)
{
    namespace t = tablescreenspeakertests;
    t::Room room;
    room.dealer.Advance(0);
    room.Speak();
    // Hole cards: each player his own, the watcher none.
    ASSERT_EQ(room.To("ann", t::lit::kCmdSeatCards).size(), 1u);
    EXPECT_EQ(t::Data(room.To("ann", t::lit::kCmdSeatCards)[0])->GetInt(t::lit::kKeySeat), 1);
    EXPECT_EQ(t::Data(room.To("bob", t::lit::kCmdSeatCards)[0])->GetInt(t::lit::kKeySeat), 2);
    EXPECT_TRUE(room.To("cy", t::lit::kCmdSeatCards).empty());
    EXPECT_TRUE(room.To("cy", t::lit::kCmdBoardCards).empty());
    // Only the one to act gets the options, after the turn's start.
    const int turn = room.dealer.TurnSeat();
    const std::string actor = room.dealer.Seats()[size_t(turn)].name;
    for (const char* user : { "ann", "bob", "cy" })
        EXPECT_EQ(room.To(user, t::lit::kCmdActionOptions).size(), std::string(user) == actor ? 1u : 0u) << user;
    room.PlayStreet();
    ASSERT_EQ(room.dealer.CurrentStreet(), gameserver::Street::Flop);
    ASSERT_EQ(room.To("cy", t::lit::kCmdBoardCards).size(), 1u);
    EXPECT_EQ(t::Data(room.To("cy", t::lit::kCmdBoardCards)[0])->GetIntArray(t::lit::kKeyBoardCards)->size(), 3u);

    // A state request mid-hand restores the board and the pots, with only the asker's cards.
    const auto state = gameserver::TableScreenSpeaker::State(room.dealer, "Dealer 1", "bob");
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[0].command, t::lit::kCmdTableState);
    const TypedObjectRef snapshot = t::Data(state[0]);
    const auto collected = room.To("cy", t::lit::kCmdCollectPots);
    ASSERT_FALSE(collected.empty());
    EXPECT_EQ(*snapshot->GetIntArray(t::lit::kKeyPots), *t::Data(collected.back())->GetIntArray(t::lit::kKeyPots));
    EXPECT_GE(snapshot->GetIntArray(t::lit::kKeyPots)->at(0), 30);
    EXPECT_EQ(*t::Data(state[1])->GetIntArray(t::lit::kKeyBoardCards), *t::Data(room.To("cy", t::lit::kCmdBoardCards)[0])->GetIntArray(t::lit::kKeyBoardCards));
    const TypedArrayRef players = snapshot->GetArray(t::lit::kKeyPlayers);
    ASSERT_EQ(players->Size(), 3);
    for (int32_t i = 0; i < players->Size(); ++i)
    {
        const TypedObjectRef p = players->GetObject(i);
        const bool own = p->GetText(t::lit::kKeyUserName) == std::optional<std::string>("bob");
        EXPECT_EQ(p->GetIntArray(t::lit::kKeyCards)->size(), own ? 2u : 0u);
    }

    for (int street = 0; street < 4 && room.dealer.InHand(); ++street)
        room.PlayStreet();
    ASSERT_FALSE(room.dealer.InHand());
    for (const auto& r : room.sent)
    {
        SCOPED_TRACE(r.command);
        ASSERT_TRUE(r.params);
        EXPECT_EQ(r.params->GetInt(t::lit::kKeyStatus), 0);
        EXPECT_TRUE(r.params->ContainsKey(t::lit::kKeyMessage));
        ASSERT_TRUE(t::Data(r));
    }
    // What the actions put in is what the results pay out (with any returned bet).
    double put = 0.0;
    for (const auto& r : room.To("cy", t::lit::kCmdPlayerAction))
        put += t::Data(r)->GetDouble(t::lit::kKeyAmount);
    double paid = 0.0;
    const auto results = room.To("cy", t::lit::kCmdHandResult);
    ASSERT_FALSE(results.empty());
    for (const auto& r : results)
    {
        const TypedArrayRef winners = t::Data(r)->GetArray(t::lit::kTextWinners);
        for (int32_t i = 0; i < winners->Size(); ++i)
            paid += winners->GetObject(i)->GetDouble(t::lit::kKeyWinAmount);
    }
    EXPECT_EQ(put, paid);
    // Every card code the watcher saw is a real card.
    for (const auto& r : room.To("cy", t::lit::kCmdBoardCards))
        for (int32_t code : *t::Data(r)->GetIntArray(t::lit::kKeyBoardCards))
        {
            EXPECT_GE(code / 100000, 1);
            EXPECT_LE(code / 100000, 4);
            EXPECT_GE(code % 100000, 2);
            EXPECT_LE(code % 100000, 14);
        }
}
