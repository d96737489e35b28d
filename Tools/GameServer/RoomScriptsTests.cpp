// The local game server's scripted rooms: which seat commands the fifth room's hand and the first
// room's opening answer, and what their replies carry for the rooms to read (whole seat numbers,
// the user at its seat index, the cards; the first room's dealer seat).
#include "Tools/GameServer/FifthRoomScript.h"
#include "Tools/GameServer/FirstRoomScript.h"
#include "Tools/GameServer/JsonReplyText.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace roomscriptstests
{
namespace F = GameLiterals::FifthRoom;
using gameserver::FifthRoomScript;
using gameserver::FirstRoomScript;
namespace R1 = Game::Room1Literals;

// Reduces replies to their commands, so that one vector comparison checks which replies came, how
// many and in what order.
std::vector<std::string> CommandsOf(const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies); }

// Tries both ends of the seat range, 1 and 6, and their outside neighbours 0 and 7, then a number
// with trailing text, an empty text and a missing key. The last case has a good seat but another
// command, so the seat alone must not earn an answer.
TEST(FifthRoomScript, OnlyASeatOfTheTableIsAnswered)
{
    struct Case
    {
        const char* command;
        const char* seat; // nullptr: no seat key
        bool answered;
    } cases[] = {
        { F::kSitCommand, "1", true }, { F::kSitCommand, "6", true }, { F::kSitCommand, "0", false }, { F::kSitCommand, "7", false },
        { F::kSitCommand, "2x", false }, { F::kSitCommand, "", false }, { F::kSitCommand, nullptr, false }, { F::kCallCommand, "2", false },
    };
    for (const Case& c : cases)
    {
        // The null seat is replaced by a word because appending a null char pointer to a string is
        // undefined.
        SCOPED_TRACE(std::string(c.command) + " " + (c.seat ? c.seat : "(none)"));
        std::map<std::string, std::string> params;
        // A null seat leaves the key out altogether, which keeps the missing key a separate case
        // from the empty text.
        if (c.seat != nullptr)
            params[GameLiterals::TableExits::kKeySeat] = c.seat;
        // The terms stay at their defaults, as only the replies' commands are compared here.
        const std::vector<std::string> replies = FifthRoomScript::Replies("dana", c.command, params, {});
        // Stays empty for an unanswered case: the script is expected to send nothing at all, not a
        // refusal.
        std::vector<std::string> expected;
        if (c.answered)
            expected = { F::kSeatTakenReply, F::kBetsOpenedReply, F::kInitialDealReply };
        EXPECT_EQ(CommandsOf(replies), expected);
    }
}

// Sits at seat 4, so the user's entries are expected at index 3 of each list. The three terms
// differ from one another, so a mix-up would show: 150 must come back as callBase, 300 as raise
// and 2500 as the seat's amount.
TEST(FifthRoomScript, TheHandSeatsTheUserAndDealsTheirCardsAtTheirSeatIndex)
{
    const std::vector<std::string> replies =
        FifthRoomScript::Replies("dana", F::kSitCommand, { { GameLiterals::TableExits::kKeySeat, "4" } }, FifthRoomScript::Terms{ 150, 300, 2500 });
    // Stops the test here on a wrong count, since the lines below index three replies.
    ASSERT_EQ(replies.size(), 3u);
    rapidjson::Document seat, bets, deal;
    seat.Parse(replies[0].c_str());
    bets.Parse(replies[1].c_str());
    deal.Parse(replies[2].c_str());
    // rapidjson's IsInt is false for a number written as 4.0, so this catches a seat sent as a
    // fraction; it also guards the GetInt below, which needs an integer.
    ASSERT_TRUE(seat["seat"].IsInt()) << "the table reads whole seat numbers only";
    EXPECT_EQ(seat["seat"].GetInt(), 4);
    // GetDouble accepts a whole or a fractional number, so the amount may be written either way.
    EXPECT_EQ(seat["amount"].GetDouble(), 2500.0);
    EXPECT_STREQ(seat["name"].GetString(), "dana");
    ASSERT_TRUE(bets["next"].IsInt());
    EXPECT_EQ(bets["next"].GetInt(), 4) << "the user's turn";
    EXPECT_STREQ(bets["names"][3].GetString(), "dana");
    EXPECT_STREQ(deal["names"][3].GetString(), "dana");
    EXPECT_EQ(deal["callBase"].GetDouble(), 150.0);
    EXPECT_EQ(deal["raise"].GetDouble(), 300.0);
    // The keys count from 1 and kOwnCards from 0: k = 0 reads cards1. Each list holds one card for
    // each of the six seats, and index 0 stands in for the seats that are not the user's.
    for (int k = 0; k < 3; ++k)
    {
        const rapidjson::Value& cards = deal[("cards" + std::to_string(k + 1)).c_str()];
        ASSERT_EQ(cards.Size(), 6u);
        EXPECT_EQ(cards[3].GetInt(), FifthRoomScript::kOwnCards[k]) << k;
        EXPECT_EQ(cards[0].GetInt(), F::kNoCardCode) << "nobody else holds cards";
    }
    EXPECT_EQ(deal["firstValues"][3].GetInt(), FifthRoomScript::kOwnValues[0]);
}

// The seat range here is 1 to 8, with 0 and 9 just outside it. 99999999999 is all digits but
// exceeds a 32-bit integer, so it must be refused rather than wrapped into some seat. The
// "sitdown" case carries a good seat and still expects no reply.
TEST(FirstRoomScript, OnlyTheSitAtASeatOfTheRoomIsAnswered)
{
    struct Case
    {
        const char* command;
        const char* seat; // nullptr: no seat key
        bool answered;
    } cases[] = {
        { R1::Requests::kSitDown, "1", true },   { R1::Requests::kSitDown, "8", true },  { R1::Requests::kSitDown, "0", false },
        { R1::Requests::kSitDown, "9", false },  { R1::Requests::kSitDown, "-2", false }, { R1::Requests::kSitDown, "2x", false },
        { R1::Requests::kSitDown, "", false },   { R1::Requests::kSitDown, nullptr, false }, { "sitdown", "2", false },
        { R1::Requests::kActionC, "2", false },  { R1::Requests::kSitDown, "99999999999", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + (c.seat ? c.seat : "(none)"));
        // The name is present in every case, so a missing reply can only come from the command or
        // the seat.
        std::map<std::string, std::string> params{ { R1::Requests::kKeyName, "dana" } };
        if (c.seat != nullptr)
            params[R1::Requests::kKeySeatNumber] = c.seat;
        // An answered sit gives exactly two replies, the seat taken and then the deal.
        std::vector<std::string> expected;
        if (c.answered)
            expected = { R1::kCommands[0], R1::kCommands[6] };
        EXPECT_EQ(CommandsOf(FirstRoomScript::Replies("dana", c.command, params, 5000)), expected);
    }
}

// Sits at seat 6, so the user's cards belong at index 5. The last argument, 2500, must come back
// as the seat's amount.
TEST(FirstRoomScript, TheSitSeatsTheUserAndDealsAtTheSeatsIndexAgainstTheDealer)
{
    const std::vector<std::string> replies = FirstRoomScript::Replies("dana", R1::Requests::kSitDown, { { R1::Requests::kKeySeatNumber, "6" } }, 2500);
    ASSERT_EQ(replies.size(), 2u);
    rapidjson::Document seat, deal;
    seat.Parse(replies[0].c_str());
    deal.Parse(replies[1].c_str());
    ASSERT_TRUE(seat["seat"].IsInt()) << "the room reads whole seat numbers only";
    EXPECT_EQ(seat["seat"].GetInt(), 6);
    EXPECT_EQ(seat["amount"].GetDouble(), 2500.0);
    EXPECT_STREQ(seat["name"].GetString(), "dana");
    EXPECT_EQ(deal["turn"].GetInt(), 6) << "the user's turn";
    EXPECT_EQ(deal["dealerValue"].GetInt(), FirstRoomScript::kDealerValue);
    // These references point into deal, which has to stay alive and unparsed while they are used.
    const rapidjson::Value& first = deal["first"];
    const rapidjson::Value& second = deal["second"];
    const rapidjson::Value& values = deal["values"];
    // The sizes are asserted before the loop because rapidjson does not allow indexing past an
    // array's end.
    ASSERT_EQ(first.Size(), 8u);
    ASSERT_EQ(second.Size(), 8u);
    ASSERT_EQ(values.Size(), 8u);
    // Walks all eight seats, so a card dealt to a wrong seat fails as well as one missing from the
    // right seat.
    for (int32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // Index 5 is seat 6 counted from 0; it is the one index whose hand value is checked.
        if (i == 5)
        {
            EXPECT_EQ(first[i].GetInt(), FirstRoomScript::kOwnCards[0]);
            EXPECT_EQ(second[i].GetInt(), FirstRoomScript::kOwnCards[1]);
            EXPECT_EQ(values[i].GetInt(), FirstRoomScript::kOwnValue);
        }
        else if (i == FirstRoomScript::kDealerSeatIndex)
        {
            EXPECT_EQ(first[i].GetInt(), FirstRoomScript::kHiddenCard) << "the dealer's first card is dealt face down";
            EXPECT_EQ(second[i].GetInt(), FirstRoomScript::kDealerCard) << "the card the dealer shows";
        }
        else
        {
            EXPECT_EQ(first[i].GetInt(), FirstRoomScript::kNoCard);
            EXPECT_EQ(second[i].GetInt(), FirstRoomScript::kNoCard);
        }
    }
}
} // namespace roomscriptstests
