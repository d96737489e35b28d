// The fifth card room's table on the local game server: the game of FifthRoomRules.h played
// round after round in the room kRoomName (and its kind's other rooms, IsRoom), one player beside two seeded bots (seats 2 and 5; the
// player takes seat 1, 3, 4 or 6). A seat brings its buy-in (the buy-in panel's amount: whole,
// within kMinBuyIn..kMaxBuyIn, covered by the balance) from the ledger to the table; it goes back
// when the seat goes. A bot short of the ante buys in again from its balance between rounds. The
// user's ledger balance goes to him (BalanceChanged) as the room opens and after his seat went
// with its chips, so the room's line and the header show the ledger's figure; while he sits they
// keep the figure he sat down from.
//
// A round: the round number, RoundStarted (every seat's ante on the table), the first deal of
// three cards (InitialDeal, each player sees his own), a betting round, the fourth card
// (FinalDeal), a betting round, PotCollected, the Showdown and the winner's take (WinnerShown),
// then the seats' stacks (RoundReset). The betting starts at the seat after the round's button
// (which moves a seat each round); the bots act at once, in their turns; the player acts through
// the room's requests (check, call, fold, allIn, the bet panel's seatBet or raise), each answered
// with the action's reply (its next seat, the player's amount to call less the minimum bet as
// the room reads it, the least raise, the seats' bets and stacks). The next round opens the
// table's pause after a showdown (Tick), while the player sits: kNextRoundMs unless SetPause
// gave it another.
//
// Every request the table cannot take (a seat that is taken, not offered or not the user's, a
// second seat, a buy-in outside the limits or over the balance, an action out of turn or after
// the round ended, a raise under the least raise or over the chips, no whole number) gets the
// room's notice and moves no chip. The replies are JSON texts for the asking user only; the timed
// round's go to the seated player through Tick. Runs on the server's event-loop thread only.
#pragma once

#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Tools/GameServer/Dealer/Deck.h"
#include "Tools/GameServer/Ledger.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gameserver
{
class Ledger;

class FifthRoomTable
{
public:
    static constexpr const char* kRoomName = GameLiterals::CardRooms::kRooms[1].name;
    static constexpr int32_t kSeats = 6;
    // The room's stakes as the lobby's row gives them: the ante its first, the minimum bet its
    // second; the buy-in ten and a hundred times its limit (the room state the lobby sets).
    static constexpr int64_t kAnte = 10;
    static constexpr int64_t kMinBet = 20;
    static constexpr int64_t kMinBuyIn = 400;
    static constexpr int64_t kMaxBuyIn = 4000;
    static constexpr int64_t kBotBuyIn = 2000;
    static constexpr int32_t kBotSeats[2] = { 2, 5 };
    static constexpr int64_t kNextRoundMs = 3000;
    static constexpr size_t kKeptRounds = 10000;
    static constexpr const char kNoticeText[] = "Ante 10, bets from 20: the best back pair wins";
    static constexpr const char kRefusalText[] = "The table cannot take that now";

    // One seat of a settled round: its account, its chips before the ante and after the payout,
    // what it put into the pot and what it took, its cards (the room's codes) and whether it
    // folded.
    struct SeatResult
    {
        std::string account;
        int32_t seat = 0;
        int64_t chipsBefore = 0;
        int64_t put = 0;
        int64_t won = 0;
        int64_t chipsAfter = 0;
        std::vector<int32_t> cards;
        bool folded = false;
    };
    struct RoundRecord
    {
        int32_t round = 0;
        int32_t winnerSeat = 0; // 1-based
        int64_t pot = 0;
        bool shown = false; // false when every other seat folded
        std::vector<SeatResult> seats;
    };

    explicit FifthRoomTable(uint64_t seed = 1) : m_Seed(seed) {}
    void Reseed(uint64_t seed) { m_Seed = seed; }
    // How long a settled round's result stands before the next round opens (milliseconds of
    // the server's clock; a round already settled keeps the pause it was given).
    void SetPause(int64_t ms) { m_PauseMs = ms; }

    // The room, and any room whose name is the room's and more after a space (more tables of
    // the room's game, as the load tests open them); each has a table of its own.
    static bool IsRoom(const std::string& room)
    {
        const std::string name = kRoomName;
        return room == name || (room.size() > name.size() + 1 && room.compare(0, name.size() + 1, name + " ") == 0);
    }
    // Whether the command is one of the table's requests (the room's other commands are not
    // its own).
    static bool IsCommand(const std::string& command);

    // The replies to one of the user's requests in the room, in order.
    std::vector<std::string> Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                     const std::map<std::string, std::string>& params);
    // The server's clock (milliseconds): opens the rounds that are due; the replies go to the
    // named users.
    std::vector<std::pair<std::string, std::string>> Tick(Ledger& ledger, int64_t now);
    // The user left the room or the server: his hand folds, the round is played out, the seat
    // goes with its chips.
    void Leave(Ledger& ledger, const std::string& user);

    std::vector<RoundRecord> Rounds(const std::string& room) const;
    // The chips the table holds of an account (its stack and what it put into a running pot).
    int64_t Held(const std::string& user) const;
    static std::string BotAccount(const std::string& room, int32_t bot) { return HouseSeatAccount(room, "bot" + std::to_string(bot)); }

private:
    enum class Phase
    {
        Idle,    // nobody plays
        First,   // the betting after the first deal
        Second,  // the betting after the fourth card
        Over,    // the result stays on the table until the next round
    };
    struct Hand
    {
        std::string account;
        std::string name;
        bool bot = false;
        int64_t chips = 0;
        int64_t before = 0;
        int64_t put = 0;    // into this round's pot
        int64_t street = 0; // in this betting round
        bool inHand = false;
        bool folded = false;
        bool acted = false;
        bool raised = false; // a bot raises once a betting round
        std::vector<int32_t> cards;
    };
    struct Table
    {
        std::string room;
        Deck deck{ 1 };
        std::mt19937_64 bots;
        std::array<std::optional<Hand>, kSeats> seats;
        Phase phase = Phase::Idle;
        int32_t round = 0;
        int32_t button = 0; // 0-based
        int32_t toAct = -1; // 0-based; -1 nobody
        int64_t toMatch = 0;
        int64_t lastRaise = kMinBet;
        int64_t nextRoundAt = -1;
        std::string user;
        int32_t userSeat = -1; // 0-based
        std::vector<RoundRecord> rounds;
    };
    Table& TableOf(Ledger& ledger, const std::string& room);
    void StartRound(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    // Applies an action of the seat (kind: the request's command; amount: the chips a bet or
    // raise adds); the reply's command, or nothing when the table refuses it.
    const char* Act(Table& table, int32_t seat, const std::string& kind, int64_t amount);
    const char* BotTurn(Table& table, int32_t seat);
    // Writes the actor's reply (none without a command) once the next turn is known and plays the
    // bots' turns up to the player's or to the round's end.
    void Proceed(Table& table, int32_t actor, const char* command, std::vector<std::string>& replies);
    void FinalDeal(Table& table, int64_t collected, std::vector<std::string>& replies);
    // Settles the pots through the seats' chips (the ledger keeps only what is off the table).
    void Finish(Table& table, bool shown, std::vector<std::string>& replies);
    // The player's seat goes (his hand folds first); his chips go back to his balance.
    void Stand(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    int32_t NextToAct(const Table& table, int32_t after) const;
    std::string ActionReply(const Table& table, const char* command, int32_t actor, const std::vector<double>& bets, int64_t owed,
                            int64_t least) const;
    std::string Stacks(const Table& table, const char* command) const;
    static std::vector<double> StreetBets(const Table& table);
    int64_t OwedBy(const Table& table, int32_t seat) const;
    int64_t LeastRaise(const Table& table, int32_t seat) const;
    static bool BuyIn(Ledger& ledger, Hand& hand, int64_t amount);

    uint64_t m_Seed;
    int64_t m_PauseMs = kNextRoundMs;
    int64_t m_Now = 0;
    std::map<std::string, Table> m_Tables;
};
} // namespace gameserver
