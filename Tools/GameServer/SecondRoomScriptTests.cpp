// The local game server's second-room hand: which requests it answers, and what the replies
// carry for the room to read (the seat, the user at his seat index, his cards, the reveal).
#include "Tools/GameServer/SecondRoomScript.h"
#include "Tools/GameServer/JsonReplyText.h"

#include "Game/Rooms/Room2/RoomController2Literals.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace secondroomscripttests
{
namespace R2 = Game::Room2Literals;
using gameserver::SecondRoomScript;

// Keeps only the commands, so a case can state its expected replies as a short list in sending
// order.
std::vector<std::string> CommandsOf(const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies); }

// Covers both the seat range and the name rule: a sit without a name gets nothing, while a
// stand-up without one is answered. The expected commands are spelled out as texts instead of
// taken from kCommands, so a changed index or literal there fails the test.
TEST(SecondRoomScript, OnlyTheRoomsRequestsWithASeatOfTheRoomAreAnswered)
{
    struct Case
    {
        const char* command;
        const char* seat; // nullptr: no seat key
        bool named;
        std::vector<std::string> replies;
    };
    // Seats 1 and 4 are the range's ends, 0 and 5 their outside neighbours. The notice is the one
    // request answered without a seat. The last two cases have a valid seat and still expect
    // silence, as their commands are not ones the script handles.
    const Case cases[] = {
        { R2::kSitRequest, "1", true, { "SeatTaken", "RoundNumber", "InitialDeal" } },
        { R2::kSitRequest, "4", true, { "SeatTaken", "RoundNumber", "InitialDeal" } },
        { R2::kSitRequest, "4", false, {} },
        { R2::kSitRequest, "0", true, {} },
        { R2::kSitRequest, "5", true, {} },
        { R2::kSitRequest, "2x", true, {} },
        { R2::kSitRequest, nullptr, true, {} },
        { R2::kHandArranged, "3", true, { "HandArranged", "ActionsClosed", "HandsRevealed" } },
        { R2::kStandUp, "3", false, { "SeatLeft" } },
        { R2::kRoomNotice, nullptr, false, { "RoomNotice" } },
        { "standUp", "3", false, {} },
        { R2::kArrangementSubmitted, "3", false, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + (c.seat ? c.seat : "(none)"));
        std::map<std::string, std::string> params;
        // A null seat means no key at all rather than an empty text.
        if (c.seat != nullptr)
            params[R2::kKeySeat] = c.seat;
        // Added only for named cases, so the sit's need for the key is tested apart from its seat.
        if (c.named)
            params[R2::kKeyName] = "dana";
        EXPECT_EQ(CommandsOf(SecondRoomScript::Replies("dana", c.command, params)), c.replies);
    }
}

// Runs the sit and then the arranged hand for seat 3, so the user's entries are expected at index
// 2 and other seats must show the fillers.
TEST(SecondRoomScript, TheHandSeatsTheUserAndDealsAndRevealsHisCardsAtHisSeatIndex)
{
    const std::map<std::string, std::string> params = { { R2::kKeySeat, "3" }, { R2::kKeyName, "dana" } };
    const std::vector<std::string> sit = SecondRoomScript::Replies("dana", R2::kSitRequest, params);
    // A wrong count ends the test before the replies are indexed.
    ASSERT_EQ(sit.size(), 3u);
    rapidjson::Document seat, round, deal;
    seat.Parse(sit[0].c_str());
    round.Parse(sit[1].c_str());
    deal.Parse(sit[2].c_str());
    EXPECT_EQ(seat["seat"].GetInt(), 3);
    // Wrapping one side in std::string compares the characters; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(seat["name"].GetString(), std::string("dana"));
    EXPECT_EQ(seat["amount"].GetDouble(), SecondRoomScript::kBuyIn);
    ASSERT_EQ(round["names"].Size(), 4u);
    EXPECT_EQ(round["names"][2].GetString(), std::string("dana"));
    EXPECT_EQ(round["names"][0].GetString(), std::string(""));
    // Each of the thirteen lists holds one card per seat: for c = 1, index 2 must hold 13 and
    // index 0 kNoCard.
    for (int32_t c = 0; c < 13; ++c)
    {
        const rapidjson::Value& list = deal[("cards" + std::to_string(c)).c_str()];
        ASSERT_EQ(list.Size(), 4u);
        EXPECT_EQ(list[2].GetInt(), SecondRoomScript::kOwnCards[c]);
        EXPECT_EQ(list[0].GetInt(), R2::kNoCard);
    }

    // The same parameters serve again, as the script reads only the seat from them here and keeps
    // nothing from the sit.
    const std::vector<std::string> arranged = SecondRoomScript::Replies("dana", R2::kHandArranged, params);
    ASSERT_EQ(arranged.size(), 3u);
    rapidjson::Document reveal;
    // The reveal is the last of the three replies, after the arranged status and the cards shown.
    reveal.Parse(arranged[2].c_str());
    EXPECT_EQ(reveal["marks"][2].GetString(), std::string("1"));
    EXPECT_EQ(reveal["marks"][1].GetString(), std::string(""));
    EXPECT_EQ(reveal["results"][2].GetDouble(), SecondRoomScript::kWin);
    EXPECT_EQ(reveal["rows3"][2].GetString(), std::string(R2::kHandCodes[4]));
}
} // namespace secondroomscripttests
