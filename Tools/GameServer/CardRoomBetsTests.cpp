// The card rooms' bets on the older server: a bet goes out only from the user's own seat, as a
// whole number within the room's limits and the balance; every other bet is refused with the
// room's error and moves no chip; the held bets come back when the seat goes.
#include "Tools/GameServer/CardRoomBets.h"

#include "Game/Rooms/CardRoomsLiterals.h"
#include "Game/Rooms/RoomController1Literals.h"
#include "Game/Rooms/RoomController2Literals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <rapidjson/document.h>

namespace cardroombetstests
{
using gameserver::CardRoomBets;
using gameserver::Ledger;
namespace R1 = Game::Room1Literals;
namespace R2 = Game::Room2Literals;
namespace BetLit = Game::RoomLiterals;

const std::string kFirst = GameLiterals::CardRooms::kRooms[0].name;
const std::string kSecond = GameLiterals::CardRooms::kRooms[2].name;

std::map<std::string, std::string> Bet(const char* seat, const char* amount)
{
    std::map<std::string, std::string> params{ { BetLit::kParamPlayerName, "dana" } };
    if (seat != nullptr)
        params[BetLit::kParamSeatNumber] = seat;
    if (amount != nullptr)
        params[BetLit::kParamBetAmount] = amount;
    return params;
}

// Seats dana at seat 2 of the room (as the room's script answered the sit).
void Seat(CardRoomBets& bets, Ledger& ledger, const std::string& room)
{
    const bool first = room == kFirst;
    std::map<std::string, std::string> params{ { first ? R1::Requests::kKeySeatNumber : R2::kKeySeat, "2" } };
    bets.Replies(ledger, room, "dana", first ? R1::Requests::kSitDown : R2::kSitRequest, params, true);
}

TEST(CardRoomBets, ABetGoesOutOnlyWithinTheLimitsAndTheBalanceFromTheUsersOwnSeat)
{
    struct Case
    {
        const char* label;
        const std::string* room;
        bool seated;
        int64_t balance;
        const char* seat;
        const char* amount;
        std::vector<std::string> replies; // the commands answered
    };
    const std::vector<std::string> placed1{ R1::kCommands[12], R1::kCommands[23] };
    const std::vector<std::string> refused1{ R1::kCommands[26] };
    const std::vector<std::string> placed2{ R2::kCommands[13] };
    const std::vector<std::string> refused2{ R2::kCommands[19] };
    const Case cases[] = {
        { "room 1, the minimum", &kFirst, true, 25000, "2", "1000", placed1 },
        { "room 1, the maximum", &kFirst, true, 25000, "2", "20000", placed1 },
        { "room 1, the whole balance", &kFirst, true, 5000, "2", "5000", placed1 },
        { "room 1, under the minimum", &kFirst, true, 25000, "2", "999", refused1 },
        { "room 1, over the maximum", &kFirst, true, 25000, "2", "20001", refused1 },
        { "room 1, over the balance", &kFirst, true, 5000, "2", "5001", refused1 },
        { "room 1, another seat", &kFirst, true, 25000, "3", "1000", refused1 },
        { "room 1, no seat named", &kFirst, true, 25000, nullptr, "1000", refused1 },
        { "room 1, not seated", &kFirst, false, 25000, "2", "1000", refused1 },
        { "room 1, a fraction", &kFirst, true, 25000, "2", "1000.5", refused1 },
        { "room 1, negative", &kFirst, true, 25000, "2", "-1000", refused1 },
        { "room 1, no amount", &kFirst, true, 25000, "2", nullptr, refused1 },
        { "room 2, the minimum", &kSecond, true, 25000, "2", "1000", placed2 },
        { "room 2, over the maximum", &kSecond, true, 25000, "2", "20001", refused2 },
        { "room 2, over the balance", &kSecond, true, 500, "2", "1000", refused2 },
        { "room 2, not seated", &kSecond, false, 25000, "2", "1000", refused2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Ledger ledger;
        ledger.SetBalance("dana", c.balance);
        CardRoomBets bets;
        if (c.seated)
            Seat(bets, ledger, *c.room);
        const std::vector<std::string> replies = bets.Replies(ledger, *c.room, "dana", BetLit::kRoomActPlaceBet, Bet(c.seat, c.amount), false);
        EXPECT_EQ(gameserver::JsonReplyCommands(replies), c.replies);
        // No chip lost or made: what left the balance is what the table holds.
        EXPECT_EQ(ledger.Balance("dana") + bets.Held("dana"), c.balance);
        const bool placed = c.replies.front() == (*c.room == kFirst ? R1::kCommands[12] : R2::kCommands[13]);
        EXPECT_EQ(bets.Held("dana"), placed ? std::stoll(c.amount) : 0);
        if (!placed)
            continue;
        rapidjson::Document bet;
        bet.Parse(replies[0].c_str());
        ASSERT_TRUE(bet.IsObject());
        EXPECT_EQ(bet["seat"].GetInt(), 2);
        ASSERT_TRUE(bet["amounts"].IsArray());
        EXPECT_EQ(bet["amounts"].Size(), *c.room == kFirst ? 8u : 4u) << "a bet by seat index";
        EXPECT_DOUBLE_EQ(bet["amounts"][1].GetDouble(), double(std::stoll(c.amount)));
        if (*c.room == kFirst)
        {
            rapidjson::Document balance;
            balance.Parse(replies[1].c_str());
            ASSERT_TRUE(balance.IsObject());
            EXPECT_EQ(std::string(balance["balance"].GetString()), std::to_string(c.balance - std::stoll(c.amount)));
        }
    }
}

// The seat's bets of a round count together against the maximum; other rooms and other
// commands are not the table's; the held chips return when the seat goes (a stand-up, a new
// sit, leaving the room).
TEST(CardRoomBets, TheSeatsBetsCountTogetherAndComeBackWhenTheSeatGoes)
{
    Ledger ledger;
    ledger.SetBalance("dana", 50000);
    CardRoomBets bets;
    EXPECT_TRUE(bets.Replies(ledger, "Card room 5", "dana", BetLit::kRoomActPlaceBet, Bet("2", "1000"), false).empty()) << "not a room of this table";
    Seat(bets, ledger, kFirst);
    EXPECT_EQ(bets.SeatOf("dana"), 2);
    EXPECT_EQ(gameserver::JsonReplyCommands(bets.Replies(ledger, kFirst, "dana", BetLit::kRoomActPlaceBet, Bet("2", "15000"), false)).front(), R1::kCommands[12]);
    EXPECT_EQ(gameserver::JsonReplyCommands(bets.Replies(ledger, kFirst, "dana", BetLit::kRoomActPlaceBet, Bet("2", "5001"), false)),
              std::vector<std::string>{ R1::kCommands[26] })
        << "together over the maximum";
    const auto second = bets.Replies(ledger, kFirst, "dana", BetLit::kRoomActPlaceBet, Bet("2", "5000"), false);
    ASSERT_EQ(gameserver::JsonReplyCommands(second).front(), R1::kCommands[12]);
    rapidjson::Document bet;
    bet.Parse(second[0].c_str());
    EXPECT_DOUBLE_EQ(bet["amounts"][1].GetDouble(), 20000.0) << "the seat's whole bet";
    EXPECT_EQ(ledger.Balance("dana"), 30000);
    EXPECT_EQ(gameserver::JsonReplyCommands(bets.Replies(ledger, kSecond, "dana", BetLit::kRoomActPlaceBet, Bet("2", "1000"), false)),
              std::vector<std::string>{ R2::kCommands[19] })
        << "a bet in the other room, where the user has no seat";

    // A sit the room's script did not answer (a taken or bad seat) leaves the seat as it was.
    bets.Replies(ledger, kSecond, "dana", R2::kSitRequest, { { R2::kKeySeat, "9" } }, false);
    EXPECT_EQ(bets.SeatOf("dana"), 2);
    EXPECT_EQ(bets.Held("dana"), 20000);
    // A sit in the second room moves the user: the first room's bets come back.
    Seat(bets, ledger, kSecond);
    EXPECT_EQ(ledger.Balance("dana"), 50000);
    EXPECT_EQ(bets.Held("dana"), 0);
    bets.Replies(ledger, kSecond, "dana", BetLit::kRoomActPlaceBet, Bet("2", "3000"), false);
    bets.Replies(ledger, kSecond, "dana", R2::kStandUp, { { R2::kKeySeat, "2" } }, true);
    EXPECT_EQ(ledger.Balance("dana"), 50000) << "the stand-up gives the held bet back";
    EXPECT_EQ(bets.SeatOf("dana"), 0);
    Seat(bets, ledger, kFirst);
    bets.Replies(ledger, kFirst, "dana", BetLit::kRoomActPlaceBet, Bet("2", "4000"), false);
    bets.Leave(ledger, "dana");
    EXPECT_EQ(ledger.Balance("dana"), 50000) << "leaving the room gives the held bet back";
    EXPECT_EQ(gameserver::JsonReplyCommands(bets.Replies(ledger, kFirst, "dana", BetLit::kRoomActPlaceBet, Bet("2", "1000"), false)),
              std::vector<std::string>{ R1::kCommands[26] })
        << "no seat after leaving";
}

// Through the game extension, as the older server answers: in either card room the sit and the bet
// are answered once (the room's own sit answer, then one BetPlaced), and the bet leaves the ledger
// once; in another room the table takes no bet.
TEST(CardRoomBets, TheExtensionTakesEachRoomsBetOnce)
{
    struct Case
    {
        const std::string* room;
        const char* sit;
        const char* seatKey;
        int64_t after;
        size_t placed; // the BetPlaced replies
    };
    const std::string other = "Table 1";
    const Case cases[] = {
        // Room 1's bets are its dealer table's, whose two bots bet after the user.
        { &kFirst, R1::Requests::kSitDown, R1::Requests::kKeySeatNumber, 9000, 3 },
        // The second room's table plays its bets from the chips its seat brought (the whole
        // balance), its two bots' bets beside the user's.
        { &kSecond, R2::kSitRequest, R2::kKeySeat, 0, 3 },
        { &other, R2::kSitRequest, R2::kKeySeat, 10000, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(*c.room);
        gameserver::GameExtension extension;
        extension.NoteRoomJoin("dana", *c.room);
        extension.SetLegacyBalance("dana", 10000);
        extension.JsonReplies("dana", c.sit, { { c.seatKey, "2" }, { R2::kKeyName, "dana" } });
        const std::vector<std::string> replies = extension.JsonReplies("dana", BetLit::kRoomActPlaceBet, Bet("2", "1000"));
        const std::vector<std::string> commands = gameserver::JsonReplyCommands(replies);
        EXPECT_EQ(size_t(std::count(commands.begin(), commands.end(), std::string(R1::kCommands[12]))), c.placed) << "each seat's BetPlaced once";
        EXPECT_EQ(extension.LegacyBalance("dana"), c.after);
    }
}
} // namespace cardroombetstests
