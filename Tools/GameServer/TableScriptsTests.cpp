// The game server's scripted hold'em and three-card tables: what each request is answered with,
// for a user who sits, acts through the streets or folds, asks for a seat that is not there, and
// which table answers a taken seat by the room the user joined.
#include "Tools/GameServer/CardRoomLimits.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/TableBScript.h"
#include "Tools/GameServer/TableCScript.h"

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace tablescriptstests
{
namespace TCL = GameLiterals::TableControllers;
namespace TC = GameLiterals::TableC;
using gameserver::TableBScript;
using gameserver::TableCScript;
using Params = std::map<std::string, std::string>;

// Each reply as its command, with its event when it has one ("event:command").
std::vector<std::string> Commands(const std::vector<LegacyDataObject>& replies)
{
    std::vector<std::string> out;
    for (const LegacyDataObject& reply : replies)
    {
        const std::string* command = reply.GetString(TCL::TextZeroAmount);
        const std::string* event = reply.GetString(TCL::KeyEvent);
        out.push_back((event != nullptr ? *event + ":" : std::string()) + (command != nullptr ? *command : std::string("?")));
    }
    return out;
}

std::string Seat(const char* command) { return std::string(TCL::KeySeatNumber) + ":" + command; }

const LegacyDataObject* Find(const std::vector<LegacyDataObject>& replies, const char* command)
{
    for (const LegacyDataObject& reply : replies)
        if (const std::string* name = reply.GetString(TCL::TextZeroAmount); name != nullptr && *name == command)
            return &reply;
    return nullptr;
}

Params Action(const char* code) { return { { TCL::KeyActionCode, code }, { TCL::KeyBetAmount, "0" } }; }

TEST(TableBScript, ASitPlaysTheHandStreetByStreet)
{
    struct Step
    {
        const char* command;
        Params params;
        std::vector<std::string> replies;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<std::string> sit = { TCL::CmdBuyInInfo, Seat(TCL::CmdPlayerSat), Seat(TCL::CmdPlayerSat), TCL::CmdNewHand, TCL::CmdPots,
                                           TCL::CmdOwnCards,  TCL::CmdTurn,               TCL::CmdActionLimits };
    const auto street = [](const char* card) {
        return std::vector<std::string>{ TCL::LocCall, TCL::LocCall, card, TCL::CmdTurn, TCL::CmdActionLimits };
    };
    const std::vector<Case> cases = {
        { "an action before sitting gets nothing", { { TCL::KeyAction, Action(TCL::ActionCall), {} } } },
        { "the table's other requests get nothing", { { TCL::CmdJoinNotice, {}, {} }, { TCL::CmdAutoTopUp, {}, {} } } },
        { "checks to the river, then the hand is won",
          { { TCL::CmdSitDown2, {}, sit },
            { TCL::KeyAction, Action(TCL::ActionCall), street(TCL::CmdFlop) },
            { TCL::KeyAction, Action(TCL::ActionCall), street(TCL::CmdTurnCard) },
            { TCL::KeyAction, Action(TCL::ActionCall), street(TCL::CmdRiverCard) },
            { TCL::KeyAction, Action(TCL::ActionCall), { TCL::LocCall, TCL::LocCall, TCL::CmdHandWon } },
            { TCL::KeyAction, Action(TCL::ActionCall), {} } } },
        { "a fold ends the hand",
          { { TCL::CmdSitDown2, {}, sit },
            { TCL::KeyAction, Action(TCL::ActionFold), { TCL::LocFold, TCL::CmdHandWon } },
            { TCL::KeyAction, Action(TCL::ActionFold), {} } } },
        { "an unknown action code changes nothing",
          { { TCL::CmdSitDown2, {}, sit },
            { TCL::KeyAction, Action("z"), {} },
            { TCL::KeyAction, {}, {} },
            { TCL::KeyAction, Action(TCL::ActionCall), street(TCL::CmdFlop) } } },
        { "sitting twice gets the seat notice",
          { { TCL::CmdSitDown2, {}, sit }, { TCL::CmdSitDown2, {}, { Seat(TCL::CmdNotice) } } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableBScript script;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(Commands(script.Answer("alice", 10000, c.steps[i].command, c.steps[i].params)), c.steps[i].replies);
        }
    }
}

TEST(TableBScript, TheSitSeatsTheUserWithTheBuyInAndDealsTheOwnCards)
{
    TableBScript script;
    const std::vector<LegacyDataObject> replies = script.Answer("alice", 8000, TCL::CmdSitDown2, {});
    ASSERT_EQ(replies.size(), 8u);
    EXPECT_EQ(replies[0].GetNumber(TCL::CardRank2), 8000.0);
    // The user's seat reply: the name, the stack, the seat as text and the balance left.
    const LegacyDataObject& own = replies[2];
    EXPECT_EQ(*own.GetString(TCL::CardRank2), "alice");
    EXPECT_EQ(own.GetNumber(TCL::CardRank4), TableBScript::kStack);
    EXPECT_EQ(*own.GetString(TCL::CardRank5), std::to_string(TableBScript::kUserSeat));
    EXPECT_EQ(own.GetNumber(TCL::CardRank8), 8000.0 - TableBScript::kStack);
    // Its three top-up amounts, so the seat's top-up choices read amounts and not "0 0 0".
    ASSERT_NE(own.GetString(TCL::KeyTopUpLevels), nullptr);
    EXPECT_EQ(*own.GetString(TCL::KeyTopUpLevels), "500*1000*2000");
    EXPECT_EQ(*replies[1].GetString(TCL::CardRank5), std::to_string(TableBScript::kBotSeat));
    const LegacyDataObject* cards = Find(replies, TCL::CmdOwnCards);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->GetNumber(TCL::CardRank2), TableBScript::kUserSeat);
    EXPECT_EQ(*cards->GetString(TCL::CardRank3), std::to_string(TableBScript::kOwnCards[0].rank));
    EXPECT_EQ(*cards->GetString(TCL::CardRank6), std::to_string(TableBScript::kOwnCards[1].suit));
    const LegacyDataObject* turn = Find(replies, TCL::CmdTurn);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->GetNumber(TCL::CardRank2), TableBScript::kUserSeat);

    const std::vector<LegacyDataObject> flop = script.Answer("alice", 8000, TCL::KeyAction, Action(TCL::ActionCall));
    const LegacyDataObject* board = Find(flop, TCL::CmdFlop);
    ASSERT_NE(board, nullptr);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(*board->GetString(std::to_string(2 + 2 * i)), std::to_string(TableBScript::kBoard[i].rank));
        EXPECT_EQ(*board->GetString(std::to_string(3 + 2 * i)), std::to_string(TableBScript::kBoard[i].suit));
    }
    // Each user's hand is their own.
    EXPECT_EQ(Commands(script.Answer("bob", 8000, TCL::KeyAction, Action(TCL::ActionCall))), std::vector<std::string>{});
}

// "command" of each JSON reply text.
std::vector<std::string> JsonCommands(const std::vector<std::string>& replies)
{
    std::vector<std::string> out;
    for (const std::string& text : replies)
    {
        rapidjson::Document document;
        document.Parse(text.c_str());
        out.push_back(document.IsObject() && document.HasMember("_cmd") ? document["_cmd"].GetString() : "?");
    }
    return out;
}

TEST(TableCScript, ATakenSeatPlaysOneRoundAndOtherSeatsGetTheNotice)
{
    const std::vector<std::string> round = { TC::CmdSeatTaken, TC::CmdBankerStack, TC::CmdNewRound, TC::CmdBetCountdown, TC::LocBet,  TC::CmdBetsPlaced,
                                             TC::CmdMyCards,   TC::CmdCountdown,    TC::CmdRevealAll, TC::CmdPayout,     TC::CmdRoundOver };
    struct Case
    {
        const char* name;
        const char* command;
        Params params;
        std::vector<std::string> replies;
    };
    const std::vector<Case> cases = {
        { "seat 1", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "1" } }, round },
        { "seat 6", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "6" } }, round },
        { "the banker's seat", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "4" } }, { TC::CmdMessage } },
        { "seat 0", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "0" } }, { TC::CmdMessage } },
        { "past the table", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "7" } }, { TC::CmdMessage } },
        { "not a number", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "2x" } }, { TC::CmdMessage } },
        { "no seat", TC::CmdTakeSeat, {}, { TC::CmdMessage } },
        { "another command", TC::CmdSeatRequest, { { TC::KeyChosenSeat, "1" } }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonCommands(TableCScript::Replies("alice", c.command, c.params)), c.replies);
    }
}

TEST(TableCScript, TheRoundDealsTheUsersCardsAtTheirSeatAndPaysThem)
{
    const std::vector<std::string> replies = TableCScript::Replies("alice", TC::CmdTakeSeat, { { TC::KeyChosenSeat, "2" } });
    ASSERT_EQ(replies.size(), 11u);
    rapidjson::Document seat, cards, payout;
    seat.Parse(replies[0].c_str());
    cards.Parse(replies[6].c_str());
    payout.Parse(replies[9].c_str());
    EXPECT_EQ(seat[TC::KeySeat].GetInt(), 2);
    EXPECT_STREQ(seat[TC::KeyName].GetString(), "alice");
    EXPECT_STREQ(cards[TC::KeyNames][1].GetString(), "alice");
    EXPECT_EQ(cards[TC::KeyCards1].Size(), rapidjson::SizeType(TableCScript::kSeats));
    const char* keys[3] = { TC::KeyCards1, TC::KeyCards2, TC::KeyCards3 };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(cards[keys[k]][1].GetInt(), TableCScript::kOwnCards[k]);
        EXPECT_EQ(cards[keys[k]][0].GetInt(), 52);
    }
    EXPECT_EQ(payout[TC::KeySeat].GetInt(), 2);
    EXPECT_EQ(payout[TC::KeyAmount].GetDouble(), TableCScript::kPayout);
}

// Both tables take a seat with the same command: the room the user joined last chooses the table.
TEST(TableScripts, TheJoinedRoomChoosesWhichTableAnswersATakenSeat)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rooms;
        Params params;
        std::string first; // the first reply's command
    };
    const std::vector<Case> cases = {
        { "no room joined: the banker table", {}, { { GameLiterals::TableA::KeySeatNumber, "2" } }, GameLiterals::TableA::CmdSitDown },
        { "a table room: the banker table", { "Lobby", "Table 1" }, { { GameLiterals::TableA::KeySeatNumber, "2" } }, GameLiterals::TableA::CmdSitDown },
        { "a three-card room", { "Lobby", "Three Card 1" }, { { TC::KeyChosenSeat, "2" } }, TC::CmdSeatTaken },
        { "a three-card room as the lobby's join names it", { "Lobby", "Three card 1" }, { { TC::KeyChosenSeat, "2" } }, TC::CmdSeatTaken },
        { "a room that only begins alike", { "Lobby", "Three" }, { { GameLiterals::TableA::KeySeatNumber, "2" } }, GameLiterals::TableA::CmdSitDown },
        { "back from a three-card room", { "Three Card 1", "Lobby", "Table 2" }, { { GameLiterals::TableA::KeySeatNumber, "2" } },
          GameLiterals::TableA::CmdSitDown },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gameserver::GameExtension extension;
        for (const std::string& room : c.rooms)
            extension.NoteRoomJoin("alice", room);
        const std::vector<std::string> replies = JsonCommands(extension.JsonReplies("alice", TC::CmdTakeSeat, c.params));
        ASSERT_FALSE(replies.empty());
        EXPECT_EQ(replies[0], c.first);
        EXPECT_EQ(extension.LastRoom("alice"), c.rooms.empty() ? std::string() : c.rooms.back());
    }
}

// A kind-4 row's join announces the player in the joined room: a three-card room answers with the
// room's details (the lobby's entry into table C's scene), and so does a card room (rooms 1, 5
// and 2, by their exact names); any other room with nothing of them.
TEST(TableScripts, TheAnnounceInAThreeCardRoomOrACardRoomAnswersTheRoomsDetails)
{
    struct Case
    {
        const char* room;
        bool details;
        bool betLimits; // the details carry the room's bet limits
    };
    for (const Case& c : { Case{ "Three card 1", true, false }, Case{ "Three Card 2", true, false }, Case{ "Table 1", false, false },
                           Case{ "Lobby", false, false }, Case{ "Card room 1", true, true }, Case{ "Card room 5", true, false },
                           Case{ "Card room 2", true, true }, Case{ "Card room 3", false, false }, Case{ "card room 1", false, false } })
    {
        SCOPED_TRACE(c.room);
        gameserver::GameExtension extension;
        extension.NoteRoomJoin("alice", c.room);
        const std::vector<std::string> replies = JsonCommands(extension.JsonReplies("alice", GameLiterals::Network::kAnnounceCommandB, {}));
        EXPECT_EQ(std::count(replies.begin(), replies.end(), std::string(GameLiterals::Lobby::kResetTableCommand)), c.details ? 1 : 0);
        for (const std::string& reply : extension.JsonReplies("alice", GameLiterals::Network::kAnnounceCommandB, {}))
        {
            rapidjson::Document details;
            details.Parse(reply.c_str());
            if (!details.IsObject() || !details.HasMember("settingA") || !details.HasMember("settingB"))
                continue;
            EXPECT_EQ(details["settingA"].GetDouble(), c.betLimits ? double(gameserver::kCardRoomLimits.minimum) : 0.0);
            EXPECT_EQ(details["settingB"].GetDouble(), c.betLimits ? double(gameserver::kCardRoomLimits.maximum) : 1.0);
        }
        // The announce's first command is answered by neither.
        EXPECT_TRUE(JsonCommands(extension.JsonReplies("alice", GameLiterals::Network::kAnnounceCommandA, {})).empty());
    }
}
} // namespace tablescriptstests

namespace tablescriptstests
{
// Table B's sit and action are answered only while the user is in one of its rooms: a table room
// of the server that is no three-card room. The lobby's room, a three-card room or no room at all
// get none of the hand (and a hand begun in a table room is not played on from the lobby).
TEST(TableScripts, TableBsSitAndActionAreAnsweredOnlyInItsRooms)
{
    struct Join
    {
        const char* room;
        bool tableRoom;
    };
    struct Case
    {
        const char* name;
        std::vector<Join> beforeSit;
        std::vector<Join> beforeAction;
        bool sitAnswered;
        bool actionAnswered;
    };
    const std::vector<Case> cases = {
        { "no room joined", {}, {}, false, false },
        { "the lobby's room", { { "Lobby", false } }, {}, false, false },
        { "a table room", { { "Lobby", false }, { "Royal Flush", true } }, {}, true, true },
        { "a three-card room", { { "Lobby", false }, { "Three Card 1", true } }, {}, false, false },
        { "back in the lobby after the sit", { { "Royal Flush", true } }, { { "Lobby", false } }, true, false },
        { "a three-card room after the sit", { { "Royal Flush", true } }, { { "Three card 1", true } }, true, false },
        { "another table room after the lobby", { { "Lobby", false } }, { { "Table 2", true } }, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gameserver::GameExtension extension;
        for (const Join& join : c.beforeSit)
            extension.NoteRoomJoin("alice", join.room, join.tableRoom);
        const std::vector<std::string> sit = Commands(extension.ObjectReplies("alice", TCL::CmdSitDown2, {}));
        EXPECT_EQ(!sit.empty() && sit[0] == TCL::CmdBuyInInfo, c.sitAnswered) << ::testing::PrintToString(sit);
        for (const Join& join : c.beforeAction)
            extension.NoteRoomJoin("alice", join.room, join.tableRoom);
        const std::vector<std::string> action = Commands(extension.ObjectReplies("alice", TCL::KeyAction, Action(TCL::ActionCall)));
        EXPECT_EQ(std::count(action.begin(), action.end(), std::string(TCL::CmdFlop)), c.actionAnswered ? 1 : 0) << ::testing::PrintToString(action);
        if (!c.sitAnswered && !c.actionAnswered)
        {
            EXPECT_TRUE(sit.empty() && action.empty());
        }
    }
}
} // namespace tablescriptstests

// The lobby's balance answer after a table left during a hand: the seat's stack comes back to the
// ledger only once the hand is over, after the lobby asked, so the answer counts it already (the
// lobby read 9,600 while the ledger held 9,882 a moment later). With no stack on its way back it
// is the ledger's balance.
TEST(GameExtensionLobby, TheLobbysBalanceCountsTheStackOnItsWayBackFromATableLeftDuringAHand)
{
    namespace LL = GameLiterals::Lobby;
    const struct
    {
        const char* name;
        int64_t returning;
        const char* amount;
    } cases[] = { { "no seat left", 0, "9,600" }, { "a seat left with 282 chips", 282, "9,882" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gameserver::GameExtension extension;
        extension.SetLegacyBalance("alice", 9600);
        extension.SetReturningLookup([&c](const std::string& user) { return user == "alice" ? c.returning : 0; });
        const std::vector<std::string> replies = extension.JsonReplies("alice", LL::kBalanceJsonCommand, {});
        ASSERT_EQ(tablescriptstests::JsonCommands(replies), std::vector<std::string>{ LL::kBalanceJsonCommand });
        rapidjson::Document document;
        document.Parse(replies[0].c_str());
        ASSERT_TRUE(document.IsObject() && document.HasMember("amount"));
        EXPECT_EQ(std::string(document["amount"].GetString()), c.amount);
        // The ledger itself is not touched: the stack is credited when the hand is over.
        EXPECT_EQ(extension.LegacyBalance("alice"), 9600);
    }
}
