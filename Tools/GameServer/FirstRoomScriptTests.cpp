// The local game server's first room: which sit commands it answers, and what the seat and the
// opening deal carry for the room to read (whole seat numbers, the user's cards and value at the
// seat's index, the dealer seat's up and hidden cards, the turn at the user's seat).
#include "Tools/GameServer/FirstRoomScript.h"

#include "Game/Rooms/RoomController1Literals.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace firstroomscripttests
{
namespace R1 = Game::Room1Literals;
using gameserver::FirstRoomScript;

// Boils the replies down to their commands, so one comparison checks their number, kind and order.
// A text that is no object or lacks a command becomes "?", which fails the comparison instead of
// dropping out of it.
std::vector<std::string> CommandsOf(const std::vector<std::string>& replies)
{
    std::vector<std::string> commands;
    for (const std::string& reply : replies)
    {
        rapidjson::Document document;
        document.Parse(reply.c_str());
        // IsObject comes first because RapidJSON asserts when HasMember is called on anything
        // else, such as the null left by a failed parse.
        commands.push_back(document.IsObject() && document.HasMember("_cmd") ? document["_cmd"].GetString() : "?");
    }
    return commands;
}

// Covers both edges of the seat range (1 and 8 answered, 0 and 9 not), text that is no whole
// number, a missing key, and commands other than the sit.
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
        // A null seat is swapped for text, since adding a null pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.command) + " " + (c.seat ? c.seat : "(none)"));
        std::map<std::string, std::string> params{ { R1::Requests::kKeyName, "dana" } };
        // Leaving the key out is a different case from sending it with empty text; both are in the
        // list.
        if (c.seat != nullptr)
            params[R1::Requests::kKeySeatNumber] = c.seat;
        std::vector<std::string> expected;
        if (c.answered)
            expected = { R1::kCommands[0], R1::kCommands[6] };
        EXPECT_EQ(CommandsOf(FirstRoomScript::Replies("dana", c.command, params, 5000)), expected);
    }
}

TEST(FirstRoomScript, TheSitSeatsTheUserAndDealsAtTheSeatsIndexAgainstTheDealer)
{
    const std::vector<std::string> replies = FirstRoomScript::Replies("dana", R1::Requests::kSitDown, { { R1::Requests::kKeySeatNumber, "6" } }, 2500);
    // Asserted rather than expected, because the lines below index both replies.
    ASSERT_EQ(replies.size(), 2u);
    rapidjson::Document seat, deal;
    seat.Parse(replies[0].c_str());
    deal.Parse(replies[1].c_str());
    // GetInt needs an int value, so the type is asserted before it is read.
    ASSERT_TRUE(seat["seat"].IsInt()) << "the room reads whole seat numbers only";
    EXPECT_EQ(seat["seat"].GetInt(), 6);
    EXPECT_EQ(seat["amount"].GetDouble(), 2500.0);
    EXPECT_STREQ(seat["name"].GetString(), "dana");
    EXPECT_EQ(deal["turn"].GetInt(), 6) << "the user's turn";
    EXPECT_EQ(deal["dealerValue"].GetInt(), FirstRoomScript::kDealerValue);
    const rapidjson::Value& first = deal["first"];
    const rapidjson::Value& second = deal["second"];
    const rapidjson::Value& values = deal["values"];
    // The sizes are asserted before the loop below indexes eight places in each list.
    ASSERT_EQ(first.Size(), 8u);
    ASSERT_EQ(second.Size(), 8u);
    ASSERT_EQ(values.Size(), 8u);
    for (int32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // Seat 6 was asked for, and the lists count from 0, so its cards are at index 5.
        if (i == 5)
        {
            EXPECT_EQ(first[i].GetInt(), FirstRoomScript::kOwnCards[0]);
            EXPECT_EQ(second[i].GetInt(), FirstRoomScript::kOwnCards[1]);
            EXPECT_EQ(values[i].GetInt(), FirstRoomScript::kOwnValue);
        }
        else if (i == FirstRoomScript::kDealerSeatIndex)
        {
            EXPECT_EQ(first[i].GetInt(), FirstRoomScript::kDealerCard);
            EXPECT_EQ(second[i].GetInt(), FirstRoomScript::kHiddenCard) << "the dealer's second card is dealt face down";
        }
        else
        {
            EXPECT_EQ(first[i].GetInt(), FirstRoomScript::kNoCard);
            EXPECT_EQ(second[i].GetInt(), FirstRoomScript::kNoCard);
        }
    }
}
} // namespace firstroomscripttests
