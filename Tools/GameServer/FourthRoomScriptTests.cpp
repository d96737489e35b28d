// The local game server's fourth-room answers: which commands and values it answers, in which
// rooms, and what the replies carry for the room to read.
#include "Tools/GameServer/FourthRoomScript.h"
#include "Tools/GameServer/JsonReplyText.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Game/Rooms/RoomController4Literals.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace fourthroomscripttests
{
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using gameserver::FourthRoomScript;

// Keeps each reply's command and drops its values, so a case below compares which commands come
// back and in what order.
std::vector<std::string> CommandsOf(const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies); }

// The cases are judged by the commands alone; the values inside the replies are the next test's
// matter. A request that is refused is expected to give no reply at all, not an error text.
TEST(FourthRoomScript, OnlyTheRoomsCommandsWithValuesInRangeAreAnswered)
{
    // One sit-down brings all five in this order: the seat, the countdown, the bet, the committed
    // bets and the deal. The next test reads the replies by index and depends on the same order.
    const std::vector<std::string> kSeatAndDeal = { L::kRoomCmdPlayerSeated, L::kRoomCmdBetCountdown, L::kRoomCmdPlayerBet, L::kRoomCmdBetsCommitted,
                                                    L::kRoomCmdDealCards };
    struct Case
    {
        const char* name;
        const char* command;
        // Values are text, as the script takes them, which lets a case send a malformed number
        // such as "2x".
        std::map<std::string, std::string> params;
        // Compared as a whole vector, so order and count matter; empty means unanswered.
        std::vector<std::string> answered;
    };
    // The seat cases sit on both sides of each limit: 1 and 8 are answered, 0 and 9 are not. "2x"
    // shows that a leading digit isn't enough, and a missing seat counts as a bad one. Leaving and
    // the announce are answered with a command other than the one sent.
    const Case cases[] = {
        { "sit at 1", R4::kRoomActSitDown, { { L::kParamSeatNumber, "1" } }, kSeatAndDeal },
        { "sit at 8", R4::kRoomActSitDown, { { L::kParamSeatNumber, "8" } }, kSeatAndDeal },
        { "sit at 9", R4::kRoomActSitDown, { { L::kParamSeatNumber, "9" } }, {} },
        { "sit at 0", R4::kRoomActSitDown, { { L::kParamSeatNumber, "0" } }, {} },
        { "sit at 2x", R4::kRoomActSitDown, { { L::kParamSeatNumber, "2x" } }, {} },
        { "sit without a seat", R4::kRoomActSitDown, {}, {} },
        { "option 2", R4::kRoomActBetOption, { { R4::kParamActingSeat, "3" }, { R4::kParamOptionChoice, "2" } }, { L::kRoomCmdPlayerBet } },
        { "option 0", R4::kRoomActBetOption, { { R4::kParamActingSeat, "3" }, { R4::kParamOptionChoice, "0" } }, {} },
        { "option 4", R4::kRoomActBetOption, { { R4::kParamActingSeat, "3" }, { R4::kParamOptionChoice, "4" } }, {} },
        { "show the hand", R4::kRoomCmdRevealSeatCards, { { R4::kParamActingSeat, "5" } }, { R4::kRoomCmdRevealSeatCards } },
        { "show a hand at seat 0", R4::kRoomCmdRevealSeatCards, { { R4::kParamActingSeat, "0" } }, {} },
        { "leave", R4::kRoomActLeaveSeat, { { R4::kParamActingSeat, "5" } }, { L::kRoomCmdPlayerLeftSeat } },
        { "the info text", L::kRoomCmdInfoText, {}, { L::kRoomCmdInfoText } },
        { "another command", L::kRoomActPlaceBet, { { R4::kParamActingSeat, "5" } }, {} },
        { "the join's announce", GameLiterals::Network::kAnnounceCommandB, {}, { GameLiterals::Lobby::kResetTableCommand } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The option case acts for seat 3, which no case sat down at, so the answer must not
        // depend on an earlier sit-down.
        EXPECT_EQ(CommandsOf(FourthRoomScript::Replies("dana", c.command, c.params, 900.0)), c.answered);
    }
    EXPECT_TRUE(FourthRoomScript::IsRoom(std::string(R4::kRoomLabelText) + " Tiles"));
    EXPECT_FALSE(FourthRoomScript::IsRoom("Lobby"));
    // The label has to open the room's name; containing it further on is not enough.
    EXPECT_FALSE(FourthRoomScript::IsRoom(std::string("The ") + R4::kRoomLabelText));
}

TEST(FourthRoomScript, TheRepliesCarryTheUserTheSeatTheBetAndTheTiles)
{
    rapidjson::Document seat, countdown, bet, tiles;
    const auto sat = FourthRoomScript::Replies("dana", R4::kRoomActSitDown, { { L::kParamSeatNumber, "6" } }, 900.0);
    // An ASSERT, as the lines below index up to sat[4] and a shorter list must end the test here.
    ASSERT_EQ(sat.size(), 5u);
    seat.Parse(sat[0].c_str());
    EXPECT_EQ(seat["seatNumber"].GetInt(), 6);
    // The seat's amount is the balance passed in to Replies.
    EXPECT_EQ(seat["amount"].GetDouble(), 900.0);
    EXPECT_STREQ(seat["playerName"].GetString(), "dana");
    countdown.Parse(sat[1].c_str());
    EXPECT_EQ(countdown["dealerSeatNumber"].GetInt(), FourthRoomScript::kDealerSeatNumber);
    // Only the sign is checked, so the countdown's length may change freely.
    EXPECT_GT(countdown["value"].GetInt(), 0);
    // The deal: only the user's seat bets (his own bet first) and holds tiles (28 is no card).
    rapidjson::Document ownBet, committed, dealt;
    ownBet.Parse(sat[2].c_str());
    committed.Parse(sat[3].c_str());
    dealt.Parse(sat[4].c_str());
    EXPECT_EQ(ownBet["seatNumber"].GetInt(), 6);
    ASSERT_EQ(ownBet["bets"].Size(), 8u);
    ASSERT_EQ(committed["amounts"].Size(), 8u);
    ASSERT_EQ(dealt["cards1"].Size(), 8u);
    for (rapidjson::SizeType i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // Seats count from 1 and the arrays from 0, so seat 6 is entry 5.
        const bool own = i == 5;
        // Sitting down alone places the first option's amount; no bet command was sent.
        EXPECT_EQ(committed["amounts"][i].GetDouble(), own ? FourthRoomScript::kOptionAmounts[0] : 0.0);
        EXPECT_EQ(ownBet["bets"][i].GetDouble(), own ? FourthRoomScript::kOptionAmounts[0] : 0.0);
        EXPECT_STREQ(committed["playerNames"][i].GetString(), own ? "dana" : "");
        EXPECT_EQ(dealt["cards1"][i].GetInt(), own ? FourthRoomScript::kOwnTiles[0] : R4::kNoCard);
        EXPECT_EQ(dealt["cards2"][i].GetInt(), own ? FourthRoomScript::kOwnTiles[1] : R4::kNoCard);
        EXPECT_EQ(dealt["points"][i].GetInt(), own ? FourthRoomScript::kOwnPoints : 0);
        EXPECT_STREQ(dealt["playerNames"][i].GetString(), own ? "dana" : "");
    }

    const auto bets = FourthRoomScript::Replies("dana", R4::kRoomActBetOption, { { R4::kParamActingSeat, "6" }, { R4::kParamOptionChoice, "3" } }, 900.0);
    ASSERT_EQ(bets.size(), 1u);
    bet.Parse(bets[0].c_str());
    ASSERT_EQ(bet["bets"].Size(), 8u);
    // Options count from 1 as well: choice 3 takes kOptionAmounts[2], and only entry 5 carries it.
    for (rapidjson::SizeType i = 0; i < 8; ++i)
        EXPECT_EQ(bet["bets"][i].GetDouble(), i == 5 ? FourthRoomScript::kOptionAmounts[2] : 0.0) << i;

    const auto shown = FourthRoomScript::Replies("dana", R4::kRoomCmdRevealSeatCards, { { R4::kParamActingSeat, "6" } }, 900.0);
    ASSERT_EQ(shown.size(), 1u);
    tiles.Parse(shown[0].c_str());
    EXPECT_EQ(tiles["seatNumber"].GetInt(), 6);
    // The shown hand must match the tiles dealt at the sit-down, here as single values instead of
    // an entry per seat.
    EXPECT_EQ(tiles["card1"].GetInt(), FourthRoomScript::kOwnTiles[0]);
    EXPECT_EQ(tiles["card2"].GetInt(), FourthRoomScript::kOwnTiles[1]);
    EXPECT_EQ(tiles["points"].GetInt(), FourthRoomScript::kOwnPoints);
}
} // namespace fourthroomscripttests
