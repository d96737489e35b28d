// The local game server's fifth-room hand: which seat commands it answers, and what the three
// replies carry for the table to read (whole seat numbers, the user at its seat index, the cards).
#include "Tools/GameServer/FifthRoomScript.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Tables/RoomController5Literals.h"
#include "Tools/GameServer/JsonReplyText.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace fifthroomscripttests
{
namespace F = GameLiterals::FifthRoom;
using gameserver::FifthRoomScript;

// Reduces the replies to their command names, so that one comparison checks both which replies
// came and their order.
std::vector<std::string> CommandsOf(const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies); }

// Covers both ends of the seat range and the numbers just outside it, a number with a trailing
// letter, an empty text, an absent key, and a valid seat sent with another command.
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
        // The cases share one assertion, so the trace names the command and seat that failed.
        SCOPED_TRACE(std::string(c.command) + " " + (c.seat ? c.seat : "(none)"));
        std::map<std::string, std::string> params;
        // A null seat leaves the key out altogether, which takes a different path from a key with
        // an empty text.
        if (c.seat != nullptr)
            params[GameLiterals::TableExits::kKeySeat] = c.seat;
        const std::vector<std::string> replies = FifthRoomScript::Replies("dana", c.command, params, {});
        // Stays empty for a refused case, so the same comparison also proves that nothing was
        // sent.
        std::vector<std::string> expected;
        if (c.answered)
            expected = { F::kSeatTakenReply, F::kBetsOpenedReply, F::kInitialDealReply };
        EXPECT_EQ(CommandsOf(replies), expected);
    }
}

// The terms differ from the defaults (0, 200, 5000), so a reply that ignored them would fail. Seat
// 4 must appear as index 3 in the lists.
TEST(FifthRoomScript, TheHandSeatsTheUserAndDealsTheirCardsAtTheirSeatIndex)
{
    const std::vector<std::string> replies =
        FifthRoomScript::Replies("dana", F::kSitCommand, { { GameLiterals::TableExits::kKeySeat, "4" } }, FifthRoomScript::Terms{ 150, 300, 2500 });
    // Stops the test here, since the lines below index the replies directly.
    ASSERT_EQ(replies.size(), 3u);
    rapidjson::Document seat, bets, deal;
    seat.Parse(replies[0].c_str());
    bets.Parse(replies[1].c_str());
    deal.Parse(replies[2].c_str());
    ASSERT_TRUE(seat["seat"].IsInt()) << "the table reads whole seat numbers only";
    EXPECT_EQ(seat["seat"].GetInt(), 4);
    // No buy-in amount was sent, so the chips of the terms are expected.
    EXPECT_EQ(seat["amount"].GetDouble(), 2500.0);
    EXPECT_STREQ(seat["name"].GetString(), "dana");
    ASSERT_TRUE(bets["next"].IsInt());
    EXPECT_EQ(bets["next"].GetInt(), 4) << "the user's turn";
    EXPECT_STREQ(bets["names"][3].GetString(), "dana");
    EXPECT_STREQ(deal["names"][3].GetString(), "dana");
    EXPECT_EQ(deal["callBase"].GetDouble(), 150.0);
    EXPECT_EQ(deal["raise"].GetDouble(), 300.0);
    for (int k = 0; k < 3; ++k)
    {
        const rapidjson::Value& cards = deal[("cards" + std::to_string(k + 1)).c_str()];
        // The size is asserted before the seats are indexed.
        ASSERT_EQ(cards.Size(), 6u);
        EXPECT_EQ(cards[3].GetInt(), FifthRoomScript::kOwnCards[k]) << k;
        EXPECT_EQ(cards[0].GetInt(), F::kNoCardCode) << "nobody else holds cards";
    }
    EXPECT_EQ(deal["firstValues"][3].GetInt(), FifthRoomScript::kOwnValues[0]);
}
} // namespace fifthroomscripttests
