#include "Tools/GameServer/TableScreenSpeaker.h"

#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/GameExtension.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include "Tools/GameServer/Dealer/Testing/DealerPlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    void PlayStreet() { dealertesting::PlayStreet(dealer, now, [this] { Speak(); }); }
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
    for (size_t n = 0; n < results.size(); ++n)
    {
        const auto& r = results[n];
        EXPECT_EQ(t::Data(r)->GetInt(t::lit::kKeyPot), int32_t(n) + 1) << "the screen counts pots from 1";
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

// The first table's periphery in a dealer room: the best hand to its owner only once the board
// is out, the chips of a rebuy to everyone, the rebuy refused in a hand, the chat with the
// sender's seat, the sit-back.
TEST(DealerTableScreenSpeaker, BestHandsRebuysChatAndSitBackReachTheirWatchers)
{
    namespace t = tablescreenspeakertests;
    namespace lit = t::lit;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house(ledger);
    gameserver::TableRules rules;
    rules.bots = 1;
    rules.botDelayMs = 100;
    rules.handPauseMs = 1000;
    rules.turnMs = 1000;
    rules.minBuyIn = 100;
    rules.maxBuyIn = 1000;
    rules.seed = 7;
    ASSERT_TRUE(house.AddTable("Dealer 1", rules, 0));
    std::vector<gameserver::SpokenReply> pushed;
    gameserver::DealerScreens screens(house, *ledger, [&](const std::string& user, const std::string& command, const std::shared_ptr<TypedObject>& params) {
        pushed.push_back({ user, command, params });
    });
    auto v = [](const char* key, const std::string& text) { return gameserver::RequestValue{ key, 8, text }; };
    auto ask = [&](const std::string& user, const char* command, std::vector<gameserver::RequestValue> values, int64_t now) {
        std::vector<gameserver::TableScreenReply> replies;
        EXPECT_TRUE(screens.Request(user, "Dealer 1", command, values, &replies, now));
        return replies;
    };
    auto to = [&](const std::string& user, const char* command) {
        std::vector<gameserver::SpokenReply> out;
        for (const auto& r : pushed)
            if (r.user == user && r.command == command)
                out.push_back(r);
        return out;
    };
    ask("cy", lit::kCmdTableState, {}, 0);
    ask("ann", lit::kCmdSitDown, { v(lit::kKeyChips, "500") }, 0);
    // The chat carries the sender's seat (0: not seated) to every watcher.
    ask("ann", lit::kCmdChat, { v(lit::kKeyChatText, "hello") }, 0);
    ask("cy", lit::kCmdChat, { v(lit::kKeyChatText, "hi") }, 0);
    for (const char* user : { "ann", "cy" })
    {
        const auto chats = to(user, lit::kCmdChat);
        ASSERT_EQ(chats.size(), 2u) << user;
        EXPECT_EQ(t::Data(chats[0])->GetInt(lit::kKeySeat), 2);
        EXPECT_EQ(t::Data(chats[0])->GetText(lit::kKeyChatText), std::optional<std::string>("hello"));
        EXPECT_EQ(t::Data(chats[1])->GetInt(lit::kKeySeat), 0);
    }
    // A rebuy between hands: the chips reach every watcher; 0 declines; past the balance fails.
    struct Case
    {
        const char* chips;
        int32_t status;
        size_t chipReplies;
    };
    // A taken rebuy is followed by the balance it left (the declining 0 and a refusal by nothing).
    const Case cases[] = { { "300", 0, 1 }, { "0", 0, 1 }, { "9999", 1, 1 }, { "12abc", 1, 1 }, { "-5", 1, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chips);
        const auto replies = ask("ann", lit::kCmdRebuy, { v(lit::kKeyChips, c.chips) }, 0);
        const bool bought = c.status == 0 && std::string(c.chips) != "0";
        ASSERT_EQ(replies.size(), bought ? 2u : 1u);
        EXPECT_EQ(replies[0].params->GetInt(lit::kKeyStatus), c.status);
        if (bought)
        {
            EXPECT_EQ(replies[1].command, lit::kCmdGetBalance);
            EXPECT_EQ(replies[1].params->GetObject(lit::kKeyData)->GetDouble(lit::kKeyBalance), double(ledger->Balance("ann")));
        }
        ASSERT_EQ(to("cy", lit::kCmdPlayerChips).size(), c.chipReplies);
        EXPECT_EQ(t::Data(to("cy", lit::kCmdPlayerChips)[0])->GetDouble(lit::kKeyChips), 800.0);
    }
    EXPECT_EQ(ledger->Balance("ann"), gameserver::Ledger::kDefaultBalance - 800);
    // In a hand the rebuy is refused; the best hand comes with each board card, ann's alone.
    int64_t now = 0;
    for (int step = 0; step < 400 && house.Dealer("Dealer 1")->CurrentStreet() != gameserver::Street::Flop; ++step)
    {
        now += 100;
        if (house.Dealer("Dealer 1")->TurnSeat() == house.Dealer("Dealer 1")->SeatOf("ann"))
            ask("ann", lit::kCmdPlayerAction, { v(lit::kKeyAction, lit::kActionCall) }, now);
        screens.Tick(now);
    }
    ASSERT_EQ(house.Dealer("Dealer 1")->CurrentStreet(), gameserver::Street::Flop);
    EXPECT_EQ(ask("ann", lit::kCmdRebuy, { v(lit::kKeyChips, "100") }, now)[0].params->GetInt(lit::kKeyStatus), 1);
    EXPECT_TRUE(to("cy", lit::kCmdBestHand).empty());
    const auto best = to("ann", lit::kCmdBestHand);
    ASSERT_EQ(best.size(), 1u);
    const gameserver::DealerSeat& own = house.Dealer("Dealer 1")->Seats()[size_t(house.Dealer("Dealer 1")->SeatOf("ann"))];
    std::vector<gameserver::Card> cards = own.hole;
    cards.insert(cards.end(), house.Dealer("Dealer 1")->Board().begin(), house.Dealer("Dealer 1")->Board().end());
    gameserver::Card five[5];
    const gameserver::HandValue value = gameserver::HandEvaluator::BestFive(cards.data(), 5, five);
    EXPECT_EQ(t::Data(best[0])->GetInt(lit::kKeySeat), house.Dealer("Dealer 1")->SeatOf("ann") + 1);
    EXPECT_EQ(t::Data(best[0])->GetInt(lit::kKeyHandRank), gameserver::ValueCategory(value));
    std::vector<int32_t> codes;
    for (gameserver::Card c : five)
        codes.push_back(gameserver::TableScreenSpeaker::CardCode(c));
    EXPECT_EQ(*t::Data(best[0])->GetIntArray(lit::kKeyBestCards), codes);
    // Silent, ann times out twice and sits out; her sit-back reaches the watchers.
    for (int step = 0; step < 2000 && !house.Dealer("Dealer 1")->Seats()[size_t(house.Dealer("Dealer 1")->SeatOf("ann"))].sittingOut; ++step)
    {
        now += 100;
        screens.Tick(now);
    }
    // Every sit back she hears (and no answer of its own) names her seat: the screen reads each
    // as a seat sitting back, and one at no seat would be read at a seat that is not there.
    const int32_t annSeat = house.Dealer("Dealer 1")->SeatOf("ann") + 1;
    for (const auto& answer : ask("ann", lit::kCmdSitBack, {}, now))
        EXPECT_NE(answer.command, lit::kCmdSitBack) << "a sit back answered without its seat";
    for (const char* watcher : { "cy", "ann" })
    {
        SCOPED_TRACE(watcher);
        const auto back = to(watcher, lit::kCmdSitBack);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(t::Data(back[0])->GetText(lit::kKeyPlayerName), std::optional<std::string>("ann"));
        EXPECT_EQ(t::Data(back[0])->GetInt(lit::kKeySeat), annSeat);
    }
}

// A seat taken moves the buy-in from the ledger and answers the ledger's new balance, as the
// balance request does (the screen's balance label shows only what such a reply brings); a
// refused sit-down changes nothing and answers its refusal alone.
TEST(DealerTableScreenSpeaker, ASitDownAnswersTheBalanceItLeft)
{
    namespace t = tablescreenspeakertests;
    namespace lit = t::lit;
    struct Case
    {
        const char* chips;
        bool seated;
    };
    const Case cases[] = { { "500", true }, { "200", true }, { "199", false }, { "2001", false }, { "12abc", false }, { "-5", false }, { "", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chips);
        auto ledger = std::make_shared<gameserver::Ledger>();
        gameserver::TableHouse house(ledger);
        gameserver::TableRules rules;
        rules.bots = 1;
        ASSERT_TRUE(house.AddTable("Dealer 1", rules, 0));
        gameserver::DealerScreens screens(house, *ledger, [](const std::string&, const std::string&, const std::shared_ptr<TypedObject>&) {});
        std::vector<gameserver::TableScreenReply> replies;
        ASSERT_TRUE(screens.Request("ann", "Dealer 1", lit::kCmdSitDown, { gameserver::RequestValue{ lit::kKeyChips, 8, c.chips } }, &replies, 0));
        ASSERT_EQ(replies.size(), 1u);
        const int64_t left = c.seated ? gameserver::Ledger::kDefaultBalance - std::strtoll(c.chips, nullptr, 10) : gameserver::Ledger::kDefaultBalance;
        EXPECT_EQ(ledger->Balance("ann"), left);
        EXPECT_EQ(house.Dealer("Dealer 1")->SeatOf("ann") >= 0, c.seated);
        if (c.seated)
        {
            EXPECT_EQ(replies[0].command, lit::kCmdGetBalance);
            EXPECT_EQ(replies[0].params->GetInt(lit::kKeyStatus), 0);
            EXPECT_EQ(replies[0].params->GetObject(lit::kKeyData)->GetDouble(lit::kKeyBalance), double(left));
        }
        else
        {
            EXPECT_EQ(replies[0].command, lit::kCmdSitDown);
            EXPECT_NE(replies[0].params->GetInt(lit::kKeyStatus), 0);
        }
    }
}

// Once a betting round closes with nobody left who can bet (every seat in the hand all in but one
// at most), each seat's hand is turned up to every watcher but its owner (the seat-cards reply,
// the cards as dealt) before the next board card; a hand bet to the river turns none up before
// its result.
TEST(DealerTableScreenSpeaker, HandsAllInTurnUpBeforeTheBoardRunsOut)
{
    namespace t = tablescreenspeakertests;
    struct Case
    {
        const char* name;
        gameserver::RequestKind answer;
        bool turnedUp;
    };
    const Case cases[] = {
        { "all in before the flop", gameserver::RequestKind::AllIn, true },
        { "called to the river", gameserver::RequestKind::Call, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        t::Room room;
        room.dealer.Advance(0);
        room.Speak();
        ASSERT_TRUE(room.dealer.InHand());
        std::map<int32_t, std::vector<int32_t>> dealt; // by the screen's seat number
        for (const auto& s : room.dealer.Seats())
            if (s.occupied)
                dealt[room.dealer.SeatOf(s.name) + 1] = gameserver::TableScreenSpeaker::CardCodes(s.hole);
        // The players answer every turn so (an all in refused calls), the bot as it likes.
        for (int step = 0; step < 200 && room.dealer.InHand(); ++step)
        {
            const int turn = room.dealer.TurnSeat();
            if (turn >= 0 && !room.dealer.Seats()[size_t(turn)].bot)
            {
                const std::string name = room.dealer.Seats()[size_t(turn)].name;
                if (!room.dealer.Act(name, { c.answer, 0 }, room.now))
                    room.dealer.Act(name, { gameserver::RequestKind::Call, 0 }, room.now);
            }
            room.now += 200;
            room.dealer.Advance(room.now);
            room.Speak();
        }
        ASSERT_FALSE(room.dealer.InHand());
        // What the watcher heard, in order: the seats turned up, the first board, the result.
        std::map<int32_t, std::vector<int32_t>> shown;
        size_t shownAt = room.sent.size(), boardAt = room.sent.size(), resultAt = room.sent.size();
        for (size_t i = 0; i < room.sent.size(); ++i)
        {
            const gameserver::SpokenReply& r = room.sent[i];
            if (r.user != "cy")
                continue;
            if (r.command == std::string(t::lit::kCmdSeatCards))
            {
                shownAt = std::min(shownAt, i);
                shown[t::Data(r)->GetInt(t::lit::kKeySeat)] = *t::Data(r)->GetIntArray(t::lit::kKeyCards);
            }
            if (r.command == std::string(t::lit::kCmdBoardCards))
                boardAt = std::min(boardAt, i);
            if (r.command == std::string(t::lit::kCmdHandResult))
                resultAt = std::min(resultAt, i);
        }
        ASSERT_LT(resultAt, room.sent.size()) << "the hand had no result";
        if (!c.turnedUp)
        {
            EXPECT_TRUE(shown.empty()) << "hands turned up while the betting was open";
            continue;
        }
        ASSERT_LT(shownAt, room.sent.size()) << "no hand was turned up";
        EXPECT_LT(shownAt, boardAt) << "the board ran out to hands face down";
        ASSERT_GE(shown.size(), 2u);
        for (const auto& [seat, cards] : shown)
        {
            SCOPED_TRACE(seat);
            EXPECT_EQ(cards, dealt[seat]);
        }
        // Each player heard his own cards once, as they were dealt, and the others' turned up.
        for (const char* user : { "ann", "bob" })
        {
            const int32_t own = room.dealer.SeatOf(user) + 1;
            int ownHeard = 0;
            for (const auto& r : room.To(user, t::lit::kCmdSeatCards))
                ownHeard += t::Data(r)->GetInt(t::lit::kKeySeat) == own ? 1 : 0;
            EXPECT_EQ(ownHeard, 1) << user;
            EXPECT_EQ(room.To(user, t::lit::kCmdSeatCards).size(), 1u + shown.size() - shown.count(own)) << user;
        }
    }
}
