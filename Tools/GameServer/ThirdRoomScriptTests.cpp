// The local game server's third-room table: which requests it answers and with which replies
// (a seat the table offers, a whole amount within the stake, a balance), what the replies carry
// for the room to read (the user at his seat, the stake, the opening cards with the dealer's
// hidden one, the second card) and the room's details for the lobby's announce.
#include "Tools/GameServer/ThirdRoomScript.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/JsonReplyText.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace thirdroomscripttests
{
namespace L = Game::RoomLiterals;
using gameserver::ThirdRoomScript;
using Params = std::map<std::string, std::string>;

// Reduces the replies to their commands, so that one comparison covers which replies came, how
// many and in what order.
std::vector<std::string> CommandsOf(const std::vector<std::string>& replies) { return gameserver::JsonReplyCommands(replies); }

// Parse copies the strings into the document, so the result may outlive a temporary reply text. A
// parse error is not reported here; it shows when a test reads a member.
rapidjson::Document Parsed(const std::string& reply)
{
    rapidjson::Document document;
    document.Parse(reply.c_str());
    return document;
}

// Runs each row through one Replies call and compares the commands only; what the replies carry is
// the next test's concern. The calls share no state, so a bet or a leave needs no sitting down
// before it and the rows can stand in any order.
TEST(ThirdRoomScript, OnlyTheTablesSeatsAndWholeAmountsAreAnswered)
{
    struct Case
    {
        const char* name;
        const char* command;
        Params params;
        int64_t balance;
        // The expected commands in order; an empty list means that the request must be refused.
        std::vector<std::string> replies;
    };
    // The two lists that several rows share: taking a seat gives two replies, a bet gives three. A
    // reply added to either branch of Replies has to be added here too.
    const std::vector<std::string> seated = { L::kRoomCmdPlayerSeated, L::kRoomCmdBetCountdown };
    const std::vector<std::string> bet = { L::kRoomCmdPlayerBet, L::kRoomCmdDealCards, L::kRoomCmdNextTurn };
    // The rows stand on both sides of each limit: seats 1 and 8 pass while 0 and 9 fail, and a bet
    // of 1000 passes while 1001 fails. Seats 2 and 4 are within the range but not offered to
    // players. "5x" and "2.5" show that a text with a number only at its start is refused whole.
    // The info text and the player's announce are answered without any seat.
    const Case cases[] = {
        { "seat 1", L::kRoomActSitDown, { { L::kParamSeatNumber, "1" } }, 5000, seated },
        { "seat 8", L::kRoomActSitDown, { { L::kParamSeatNumber, "8" } }, 5000, seated },
        { "seat 2 has no chip spot", L::kRoomActSitDown, { { L::kParamSeatNumber, "2" } }, 5000, {} },
        { "the dealer's seat", L::kRoomActSitDown, { { L::kParamSeatNumber, "4" } }, 5000, {} },
        { "seat 9", L::kRoomActSitDown, { { L::kParamSeatNumber, "9" } }, 5000, {} },
        { "seat 0", L::kRoomActSitDown, { { L::kParamSeatNumber, "0" } }, 5000, {} },
        { "a seat that is no number", L::kRoomActSitDown, { { L::kParamSeatNumber, "5x" } }, 5000, {} },
        { "no seat", L::kRoomActSitDown, {}, 5000, {} },
        { "no balance", L::kRoomActSitDown, { { L::kParamSeatNumber, "5" } }, 0, {} },
        { "a bet", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "500" } }, 5000, bet },
        { "a bet of the whole stake", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "1000" } }, 5000, bet },
        { "a bet over the stake", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "1001" } }, 5000, {} },
        { "a zero bet", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "0" } }, 5000, {} },
        { "a negative bet", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "-5" } }, 5000, {} },
        { "a fractional bet", L::kRoomActPlaceBet, { { L::kParamSeatNumber, "6" }, { L::kParamBetAmount, "2.5" } }, 5000, {} },
        { "the turn action", L::kRoomActTurnAction, { { L::kParamActingSeat, "1" } }, 5000, { L::kRoomCmdCardDealt } },
        { "the turn's end", L::kRoomCmdTurnAfterAction, { { L::kParamActingSeat, "1" } }, 5000, { L::kRoomCmdTurnAfterAction } },
        { "leaving", L::kRoomActLeaveSeat, { { L::kParamActingSeat, "7" } }, 5000, { L::kRoomCmdPlayerLeftSeat } },
        { "leaving the dealer's seat", L::kRoomActLeaveSeat, { { L::kParamActingSeat, "4" } }, 5000, {} },
        { "the info text", L::kRoomCmdInfoText, {}, 5000, { L::kRoomCmdInfoText } },
        { "the lobby's announce of the player", GameLiterals::Network::kAnnounceCommandB, { { GameLiterals::Network::kAnnounceKeyPlayer, "dana" } }, 5000,
          { GameLiterals::Lobby::kResetTableCommand } },
        { "the lobby's announce of the version", GameLiterals::Network::kAnnounceCommandA, {}, 5000, {} },
        { "another command", "Unknown", { { L::kParamSeatNumber, "1" } }, 5000, {} },
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure message; it lasts for one pass of the loop, so names do
        // not pile up.
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(CommandsOf(ThirdRoomScript::Replies("dana", c.command, c.params, c.balance)), c.replies);
    }
}

// Follows one player at seat 5 through sitting down, betting and the turn action, reading the
// values in each reply. Seat 5 is index 4 in every per-seat list.
TEST(ThirdRoomScript, TheRepliesSeatTheSessionsUserAndDealHisCards)
{
    // The request carries another player's name and the balance of 700 is under the stake of 1000,
    // so one call checks both whose name is used and the smaller amount.
    const auto seat = ThirdRoomScript::Replies("dana", L::kRoomActSitDown, { { L::kParamSeatNumber, "5" }, { L::kParamPlayerName, "mallory" } }, 700);
    // A fatal check, because the lines below index the list and would read past its end if the
    // request were refused.
    ASSERT_EQ(seat.size(), 2u);
    const rapidjson::Document seated = Parsed(seat[0]);
    EXPECT_EQ(seated["seatNumber"].GetInt(), 5);
    // The std::string makes this compare the text; two char pointers would be compared by address.
    EXPECT_EQ(seated["playerName"].GetString(), std::string("dana")) << "the session's user, not the name the request carries";
    EXPECT_EQ(seated["amount"].GetDouble(), 700.0) << "a balance under the stake brings all of it";
    // The other side of the minimum: of a balance of 9000 only the stake of 1000 comes to the
    // table.
    EXPECT_EQ(Parsed(ThirdRoomScript::Replies("dana", L::kRoomActSitDown, { { L::kParamSeatNumber, "5" } }, 9000)[0])["amount"].GetDouble(),
              double(ThirdRoomScript::kStake));

    const auto bet = ThirdRoomScript::Replies("dana", L::kRoomActPlaceBet,
                                              { { L::kParamSeatNumber, "5" }, { L::kParamBetAmount, "400" }, { L::kParamSideBetAmount, "100" } }, 5000);
    ASSERT_EQ(bet.size(), 3u);
    const rapidjson::Document placed = Parsed(bet[0]);
    // The size is checked before the entries are read; the list covers all eight seats, not only
    // those offered to players.
    ASSERT_EQ(placed["mainBets"].Size(), 8u);
    EXPECT_EQ(placed["mainBets"][4].GetDouble(), 400.0);
    EXPECT_EQ(placed["sideBets"][4].GetDouble(), 100.0);
    // An entry of another seat stays 0, so the bet was not written to the whole list.
    EXPECT_EQ(placed["mainBets"][0].GetDouble(), 0.0);
    const rapidjson::Document deal = Parsed(bet[1]);
    ASSERT_EQ(deal["hands"].Size(), 8u);
    // Only index 4 holds the first card, code 9. The dealer's index 3 is 52 like the empty seats.
    for (rapidjson::SizeType i = 0; i < 8; ++i)
        EXPECT_EQ(deal["hands"][i].GetInt(), i == 4 ? ThirdRoomScript::kOwnCards[0] : 52) << "seat index " << i << " (the dealer's 52 is his hidden card)";
    EXPECT_EQ(Parsed(bet[2])["nextSeatNumber"].GetInt(), 5);

    // This call knows nothing of the bet above; the script answers as if the first card had been
    // dealt.
    const rapidjson::Document dealt = Parsed(ThirdRoomScript::Replies("dana", L::kRoomActTurnAction, { { L::kParamActingSeat, "5" } }, 5000)[0]);
    EXPECT_EQ(dealt["seatNumber"].GetInt(), 5);
    EXPECT_EQ(dealt["cardCode1"].GetInt(), ThirdRoomScript::kOwnCards[1]) << "the card for a hand of one";
    // The hand is worth 20: code 9 is a ten, and code 23 has rank 23 % 13 = 10, a jack, which
    // counts ten.
    EXPECT_EQ(dealt["dealValue"].GetInt(), ThirdRoomScript::kOwnTotal);
}

} // namespace thirdroomscripttests
