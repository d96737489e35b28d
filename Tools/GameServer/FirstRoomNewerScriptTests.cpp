// The first room's table over the newer protocol: which requests it answers and where, the sit's
// refusals and its opening deal, the actions of the seat holding the turn, a seat freed by a
// leaver, and the room's state as a joining user gets it.
#include "Tools/GameServer/FirstRoomNewerScript.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

namespace firstroomnewertests
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace RK = Game::Room1Literals::RequestKinds;
using gameserver::FirstRoomMessage;
using gameserver::FirstRoomNewerScript;
using gameserver::RequestValue;
using Script = FirstRoomNewerScript;

const std::string kRoom = GameLiterals::FirstRoomNewer::kRoomName;
// The tests give kinds by their place in the list: 1 refusal, 2 card dealt, 3 insurance, 5 seated,
// 6 split, 7 acknowledgement, 8 seat cleared, 9 room state, 10 dealer's card, 12 bet, 14 opening
// deal, 15 double down. The script's own enum is not visible here.
const char* Kind(int32_t kind) { return R1::kMessageKinds[kind]; }
std::string Request(int32_t kind) { return RK::kNames[kind]; }

// An action carries the seat number, which the script compares with the seat the user really
// holds.
std::vector<RequestValue> Seat(int32_t seat) { return { { K::kSeat, 4, std::to_string(seat) } }; }
// Takes both values as text so that a case can send what no number could express, such as an empty
// buy-in.
std::vector<RequestValue> Sit(const std::string& seat, const std::string& buyIn)
{
    return { { K::kSeat, 4, seat }, { K::kBuyIn, 7, buyIn } };
}
// Comparing the whole list of names checks the count and the order of the messages at once.
std::vector<std::string> Commands(const std::vector<FirstRoomMessage>& messages)
{
    std::vector<std::string> commands;
    for (const FirstRoomMessage& message : messages)
        commands.push_back(message.command);
    return commands;
}
// A missing array gives an empty list, the same as an array without entries. Where the difference
// matters, test for the key first.
std::vector<int32_t> Ints(const TypedArrayRef& array)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; array && i < array->Size(); ++i)
        values.push_back(array->GetInt(i));
    return values;
}
// A refusal is one message to the asking user with the general code. An empty answer is not a
// refusal: that is what requests outside the room get.
bool IsRefusal(const std::vector<FirstRoomMessage>& messages)
{
    return messages.size() == 1 && messages[0].command == Kind(1) && !messages[0].toRoom &&
           messages[0].params->GetInt(K::kErrorCode) == Script::kGeneralError;
}

TEST(FirstRoomNewerScript, OnlyTheRoomsRequestsInItsRoomAreAnswered)
{
    for (int32_t kind : { RK::kSitDown, RK::kActionA, RK::kActionB, RK::kActionC, RK::kActionD, RK::kActionE, RK::kDoubleDown, RK::kChat })
        EXPECT_TRUE(Script::Handles(Request(kind))) << Request(kind);
    // Near misses of a request name: other case, a trailing space, a missing prefix, nothing at
    // all.
    for (const char* other : { "r1sitdown", "R1SitDown ", "SitDown", "Chat", "", "R1RoomState" })
        EXPECT_FALSE(Script::Handles(other)) << other;
    // In other rooms the script stays silent instead of refusing, and the same user is then
    // answered in the right room.
    Script script;
    EXPECT_TRUE(script.Answer("ann", "Table 1", Request(RK::kSitDown), Sit("1", "2000")).empty()) << "another room's table";
    EXPECT_TRUE(script.Joined("ann", "Lobby").empty());
    EXPECT_TRUE(script.Left("ann", "Table 1").empty());
    ASSERT_EQ(Commands(script.Joined("ann", kRoom)), std::vector<std::string>{ Kind(9) });
}

TEST(FirstRoomNewerScript, ASitIsRefusedOffTheTableAtTakenSeatsAndWithoutAGoodBuyIn)
{
    struct Case
    {
        const char* name;
        const char* seat;
        const char* buyIn;
        bool refused;
    };
    // The last two buy-ins sit on either side of the limit: 99 cannot pay the opening bet of 100,
    // while 100 pays it and leaves no chips.
    const Case cases[] = {
        { "a free seat", "3", "2000", false },
        { "seat 0", "0", "2000", true },
        { "past the table", "7", "2000", true },
        { "a negative seat", "-1", "2000", true },
        { "the dealer's seat", "4", "2000", true },
        { "no buy-in", "3", "", true },
        { "a buy-in of nothing", "3", "0", true },
        { "a negative buy-in", "3", "-500", true },
        { "a buy-in that is no number", "3", "nan", true },
        { "less than the opening bet", "3", "99", true },
        { "the opening bet exactly", "3", "100", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new script for each case, since a seat taken in one case would refuse the next for the
        // wrong reason.
        Script script;
        const auto answer = script.Answer("ann", kRoom, Request(RK::kSitDown), Sit(c.seat, c.buyIn));
        EXPECT_EQ(IsRefusal(answer), c.refused);
        // An accepted sit starts with the seated message, so a silent answer fails the case too.
        EXPECT_EQ(!answer.empty() && answer[0].command == Kind(5), !c.refused);
    }
    // Here one script is shared, because these refusals depend on who sat before. Bob's last sit
    // also shows that being refused at seat 3 did not leave him holding a seat.
    Script script;
    ASSERT_FALSE(IsRefusal(script.Answer("ann", kRoom, Request(RK::kSitDown), Sit("3", "2000"))));
    EXPECT_TRUE(IsRefusal(script.Answer("ann", kRoom, Request(RK::kSitDown), Sit("5", "2000")))) << "a second seat";
    EXPECT_TRUE(IsRefusal(script.Answer("bob", kRoom, Request(RK::kSitDown), Sit("3", "2000")))) << "a taken seat";
    EXPECT_FALSE(IsRefusal(script.Answer("bob", kRoom, Request(RK::kSitDown), Sit("5", "2000"))));
}

TEST(FirstRoomNewerScript, TheSitSeatsBetsAndDealsEverySeatedHandAgainstTheDealer)
{
    Script script;
    // Bob sits first and so takes the first two cards of the shoe; Ann gets the third and fourth
    // although her seat number is lower.
    script.Answer("bob", kRoom, Request(RK::kSitDown), Sit("5", "3000"));
    const auto answer = script.Answer("ann", kRoom, Request(RK::kSitDown), Sit("3", "2500.75"));
    ASSERT_EQ(Commands(answer), (std::vector<std::string>{ Kind(5), Kind(12), Kind(14) }));
    for (const FirstRoomMessage& message : answer)
        EXPECT_TRUE(message.toRoom) << message.command << ": the whole room sees the table change";
    const TypedObject& seated = *answer[0].params;
    EXPECT_EQ(seated.GetText(K::kPlayerName).value_or(""), "ann");
    EXPECT_EQ(seated.GetInt(K::kSeat), 3);
    EXPECT_EQ(seated.GetInt(K::kChips), 2500) << "whole chips of the buy-in";
    EXPECT_TRUE(seated.GetArray(K::kListA));
    EXPECT_EQ(answer[1].params->GetInt(K::kBet), Script::kOpeningBet);
    EXPECT_EQ(answer[1].params->GetInt(K::kChips), 2500 - Script::kOpeningBet);

    const TypedObject& deal = *answer[2].params;
    EXPECT_EQ(deal.GetInt(K::kTurnSeat), 3);
    const std::vector<int32_t>& shoe = Script::Shoe();
    // Listed by seat, so index 3 is the dealer's seat 4. The opening deal does send the face-down
    // marker, unlike the room's state.
    const std::vector<std::vector<int32_t>> hands = {
        {}, {}, { shoe[2], shoe[3] }, { Script::kDealerUpCard, Script::kFaceDown }, { shoe[0], shoe[1] }, {},
    };
    for (int32_t seat = 1; seat <= Script::kSeats; ++seat)
    {
        ASSERT_TRUE(deal.ContainsKey(std::to_string(seat))) << "every seat's list keeps its place: " << seat;
        EXPECT_EQ(Ints(deal.GetArray(std::to_string(seat))), hands[size_t(seat - 1)]) << seat;
    }
    // Ann's cards 9 and 6 count 10 + 7 = 17, and Bob's 7 and 20 count 8 + 8 = 16. Free seats count
    // 0.
    EXPECT_EQ(Ints(deal.GetArray(K::kHandValues)),
              (std::vector<int32_t>{ 0, 0, Script::HandValue(hands[2]), 10, Script::HandValue(hands[4]), 0 }))
        << "the dealer's value counts the up card only";
}

TEST(FirstRoomNewerScript, HandValuesCountAnAceAsElevenWhileTheHandStaysAt21)
{
    struct Case
    {
        std::vector<int32_t> cards;
        int32_t value;
    };
    // An ace with a king makes 21. Two aces make 12, as only one can count 11. An ace, a six and a
    // ten stay at 17, since 27 would be over. The fourth hand has no ace and goes over at 22.
    const Case cases[] = {
        { { 0, 12 }, 21 }, { { 0, 13 }, 12 }, { { 0, 5, 9 }, 17 }, { { 11, 10, 1 }, 22 }, { { 8, 6 }, 16 }, { {}, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Script::HandValue(c.cards), c.value) << ::testing::PrintToString(c.cards);
}

// "ann" at seat 3 holding the turn, "bob" at seat 5 dealt before her.
struct SeatedTable
{
    Script script;
    // The order of the sits matters: each sit takes the turn, so Ann has to come last to hold it,
    // and Bob has to come first to get the pair that the split needs.
    SeatedTable()
    {
        script.Answer("bob", kRoom, Request(RK::kSitDown), Sit("5", "3000"));
        script.Answer("ann", kRoom, Request(RK::kSitDown), Sit("3", "2000"));
    }
    std::vector<FirstRoomMessage> Ann(int32_t kind, int32_t seat = 3) { return script.Answer("ann", kRoom, Request(kind), Seat(seat)); }
    // Cleo has no seat, and joining changes nothing at the table, so this can be read at any
    // point. Each call builds a new state; one fetched earlier does not follow later changes.
    TypedObjectRef State() { return script.Joined("cleo", kRoom).at(0).params; }
};

TEST(FirstRoomNewerScript, OnlyTheSeatHoldingTheTurnActs)
{
    struct Case
    {
        const char* name;
        const char* user;
        int32_t seat;
    };
    // Each case fails a different part of the check: Cleo holds no seat, Ann names a seat that is
    // not hers, and Bob names his own seat while the turn is at 3.
    const Case cases[] = { { "a standing user", "cleo", 1 }, { "another seat's number", "ann", 5 }, { "a seat without the turn", "bob", 5 } };
    for (const Case& c : cases)
        for (int32_t kind : { RK::kActionA, RK::kActionB, RK::kActionC, RK::kActionD, RK::kActionE, RK::kDoubleDown })
        {
            SCOPED_TRACE(std::string(c.name) + " " + Request(kind));
            // A new table for every action, so that no action can affect the outcome of the next.
            SeatedTable t;
            EXPECT_TRUE(IsRefusal(t.script.Answer(c.user, kRoom, Request(kind), Seat(c.seat))));
        }
}

TEST(FirstRoomNewerScript, TheActionsPlayTheHandAndTheDealerTurnsItsCardAtItsTurn)
{
    const std::vector<int32_t>& shoe = Script::Shoe();
    {
        SCOPED_TRACE("a card: the turn stays under 21");
        SeatedTable t;
        const auto answer = t.Ann(RK::kActionA);
        ASSERT_EQ(Commands(answer), std::vector<std::string>{ Kind(2) });
        // The two opening hands used up four cards, so the next is at index 4. It counts 3 and
        // takes Ann from 17 to 20, which keeps her turn.
        EXPECT_EQ(answer[0].params->GetInt(K::kCard), shoe[4]);
        EXPECT_EQ(answer[0].params->GetInt(K::kHandValue), Script::HandValue({ shoe[2], shoe[3], shoe[4] }));
        EXPECT_EQ(answer[0].params->GetInt(K::kSeat), 3);
        EXPECT_EQ(answer[0].params->GetInt(K::kTurnSeat), 3);
        EXPECT_EQ(answer[0].params->GetInt(K::kHandIndex), 0);
    }
    {
        SCOPED_TRACE("standing: the turn goes to the next hand, then to the dealer");
        SeatedTable t;
        auto answer = t.Ann(RK::kActionB);
        ASSERT_EQ(Commands(answer), std::vector<std::string>{ Kind(7) });
        // The turn passes over the dealer's seat 4 while a later seat still holds cards.
        EXPECT_EQ(answer[0].params->GetInt(K::kTurnSeat), 5);
        EXPECT_TRUE(IsRefusal(t.Ann(RK::kActionB))) << "the turn has gone";
        answer = t.script.Answer("bob", kRoom, Request(RK::kActionB), Seat(5));
        // Seat 6 has no cards, so Bob's stand brings the turn to the dealer, and the reveal
        // follows the acknowledgement in the same answer.
        ASSERT_EQ(Commands(answer), (std::vector<std::string>{ Kind(7), Kind(10) }));
        EXPECT_EQ(answer[0].params->GetInt(K::kTurnSeat), Script::kDealerSeat);
        EXPECT_EQ(answer[1].params->GetInt(K::kCard), Script::kDealerHidden);
        EXPECT_EQ(answer[1].params->GetInt(K::kHandValue), Script::HandValue({ Script::kDealerUpCard, Script::kDealerHidden }));
        // With the marker gone, the state lists both of the dealer's cards.
        EXPECT_EQ(Ints(t.State()->GetArray("4")), (std::vector<int32_t>{ Script::kDealerUpCard, Script::kDealerHidden })) << "turned over for good";
    }
    {
        SCOPED_TRACE("insurance: half the bet");
        SeatedTable t;
        const auto answer = t.Ann(RK::kActionC);
        ASSERT_EQ(Commands(answer), std::vector<std::string>{ Kind(3) });
        EXPECT_EQ(answer[0].params->GetInt(K::kInsurance), Script::kOpeningBet / 2);
        // 2000 less the bet of 100 and the insurance of 50 leaves 1850.
        EXPECT_EQ(answer[0].params->GetInt(K::kChips), 2000 - Script::kOpeningBet - Script::kOpeningBet / 2);
    }
    {
        SCOPED_TRACE("a split of bob's pair, once");
        SeatedTable t;
        // Ann stands first because Bob can act only once the turn is his.
        t.Ann(RK::kActionB);
        auto answer = t.script.Answer("bob", kRoom, Request(RK::kActionD), Seat(5));
        ASSERT_EQ(Commands(answer), std::vector<std::string>{ Kind(6) });
        EXPECT_EQ(answer[0].params->GetInt(K::kCard), shoe[0]);
        EXPECT_EQ(answer[0].params->GetInt(K::kSplitCard), shoe[1]);
        EXPECT_EQ(answer[0].params->GetInt(K::kHandValue), Script::HandValue({ shoe[0] }));
        EXPECT_EQ(answer[0].params->GetInt(K::kSplitValue), Script::HandValue({ shoe[1] }));
        // His hand is down to one card after the first split, so there is no pair to divide.
        EXPECT_TRUE(IsRefusal(t.script.Answer("bob", kRoom, Request(RK::kActionD), Seat(5)))) << "split already";
    }
    {
        SCOPED_TRACE("no split without a pair");
        SeatedTable t;
        // Ann's cards count 10 and 7.
        EXPECT_TRUE(IsRefusal(t.Ann(RK::kActionD)));
    }
    {
        SCOPED_TRACE("double down: the bet doubles, one card, the turn goes on");
        SeatedTable t;
        const auto answer = t.Ann(RK::kDoubleDown);
        // There is no dealer's card in this answer, because Bob still has a hand to play after
        // her.
        ASSERT_EQ(Commands(answer), (std::vector<std::string>{ Kind(12), Kind(2), Kind(15) }));
        EXPECT_EQ(answer[0].params->GetInt(K::kBet), 2 * Script::kOpeningBet);
        // The second 100 comes out of the chips: 1900 becomes 1800.
        EXPECT_EQ(answer[0].params->GetInt(K::kChips), 2000 - 2 * Script::kOpeningBet);
        EXPECT_EQ(answer[2].params->GetInt(K::kSeat), 3);
        EXPECT_EQ(answer[2].params->GetInt(K::kTurnSeat), 5);
    }
    {
        SCOPED_TRACE("action E is acknowledged with the turn kept");
        SeatedTable t;
        const auto answer = t.Ann(RK::kActionE);
        ASSERT_EQ(Commands(answer), std::vector<std::string>{ Kind(7) });
        EXPECT_EQ(answer[0].params->GetInt(K::kTurnSeat), 3);
    }
}

TEST(FirstRoomNewerScript, ChatGoesToTheRoomAsTheChatLine)
{
    // Ann never sat down here; chat is open to users without a seat.
    Script script;
    const auto answer = script.Answer("ann", kRoom, Request(RK::kChat), { { K::kChatText, 8, "good luck" } });
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].command, GameLiterals::Tables::kChatReplyName);
    EXPECT_TRUE(answer[0].toRoom);
    EXPECT_EQ(answer[0].params->GetText(GameLiterals::Tables::kMessageKey).value_or(""), "good luck");
    EXPECT_EQ(answer[0].params->GetText(GameLiterals::Tables::kSenderKey).value_or(""), "ann");
}

TEST(FirstRoomNewerScript, TheStateHoldsSeatsStakesCardsAndTheTurnAndALeaverFreesTheSeat)
{
    SeatedTable t;
    // The third card makes the state differ from the opening deal, which cuts each hand to two
    // cards; the state has to list all three.
    t.Ann(RK::kActionA);
    TypedObjectRef state = t.State();
    ASSERT_TRUE(state->GetArray(K::kNames));
    std::vector<std::string> names;
    for (int32_t i = 0; i < state->GetArray(K::kNames)->Size(); ++i)
        names.push_back(state->GetArray(K::kNames)->GetText(i).value_or("?"));
    EXPECT_EQ(names, (std::vector<std::string>{ "", "", "ann", GameLiterals::FirstRoomNewer::kDealerName, "bob", "" }));
    // The stakes are read under the key named for chips, and the chips under the key named for the
    // bet, as the snapshot writes them.
    EXPECT_EQ(Ints(state->GetArray(K::kChips)), (std::vector<int32_t>{ 0, 0, 100, 0, 100, 0 })) << "the stakes";
    EXPECT_EQ(Ints(state->GetArray(K::kBet)), (std::vector<int32_t>{ 0, 0, 1900, 0, 2900, 0 })) << "the chips";
    const std::vector<int32_t>& shoe = Script::Shoe();
    EXPECT_EQ(Ints(state->GetArray("3")), (std::vector<int32_t>{ shoe[2], shoe[3], shoe[4] }));
    EXPECT_EQ(Ints(state->GetArray("4")), std::vector<int32_t>{ Script::kDealerUpCard })
        << "the face-down card stays off the list: the room lays one beside the dealer's single card";
    // Index 3 is the dealer's seat, where the king alone counts 10.
    EXPECT_EQ(Ints(state->GetArray(K::kHandValues))[3], 10) << "the face-down card does not count";
    EXPECT_EQ(Ints(state->GetArray(K::kHandValues))[2], Script::HandValue({ shoe[2], shoe[3], shoe[4] }));
    EXPECT_EQ(state->GetInt(K::kTurnSeat), 3);
    EXPECT_EQ(state->GetInt(K::kMinBet), Script::kMinBet);
    EXPECT_EQ(state->GetInt(K::kMaxBet), Script::kMaxBet);
    EXPECT_EQ(state->GetInt(K::kBuyIn), Script::kBuyIn);
    EXPECT_EQ(state->GetInt(K::kThirdLimit), Script::kThirdLimit);
    EXPECT_EQ(state->GetInt(K::kRound), 1);

    EXPECT_TRUE(t.script.Left("cleo", kRoom).empty()) << "no seat, nothing to tell";
    const auto left = t.script.Left("ann", kRoom);
    // The order matters: the room is told that the seat is free before it is told who plays next.
    ASSERT_EQ(Commands(left), (std::vector<std::string>{ Kind(8), Kind(7) })) << "the seat freed, then the turn she held goes on";
    EXPECT_EQ(left[0].params->GetInt(K::kSeat), 3);
    EXPECT_EQ(left[0].params->GetText(K::kPlayerName).value_or(""), "ann");
    EXPECT_EQ(left[1].params->GetInt(K::kTurnSeat), 5);
    // Fetched again, because the state read above still shows Ann at her seat.
    state = t.State();
    EXPECT_EQ(state->GetArray(K::kNames)->GetText(2).value_or("?"), "");
    EXPECT_TRUE(Ints(state->GetArray("3")).empty());
    EXPECT_FALSE(IsRefusal(t.script.Answer("cleo", kRoom, Request(RK::kSitDown), Sit("3", "2000")))) << "the seat is free again";
}
} // namespace firstroomnewertests
