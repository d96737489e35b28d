// The fourth card room's table on the local game server: the game of FourthRoomRules.h against
// the house at seat 4, played round after round in each room whose name begins with the room's
// label. One player plays a room's table at a time, beside two seeded bots (seats 3 and 7); the
// player takes seat 1, 2, 5, 6 or 8. A seat brings kBuyIn chips (or the whole balance when
// smaller, at least the minimum bet) from the ledger to the table; they go back when the seat
// goes. A bot short of the smallest option buys in again from its balance.
//
// A round: the bets open (NewRound, RoundNumber, BetCountdown with the house at seat 4). The
// player bets through the bet entry (PlaceBet: whole, kMinBet..kMaxBet, covered by his chips at
// the table) or through a bet option (BetOption 1 to 3: 100, 500 or 1,000); his bet leaves his
// chips, the bots bet their options, every seat with a bet and the house get two cards face down
// (PlayerBet per seat, BetsCommitted, DealCards with each seat's win). The player shows his hand
// (RevealSeatCards), which shows every hand (TurnsDone) and settles the bets against the house's
// account in the ledger (SeatCollected / SeatPaid per seat, Winner, Balances: each seat's chips,
// the house's bank at the house's seat). kNextRoundMs later (Tick) the round is over (RoundOver)
// and the next one's bets open.
//
// The option the room sends as it deals (the toggle left on, or 0) is the player's standing
// choice: when the next round's bets open, that option is bet for him at once when his chips
// cover it; 0 leaves the bet to him. Leaving the seat during a round shows the hands and settles
// it first.
//
// Every request the table cannot take (a seat that is taken, not offered or not the user's, a
// second seat or player, a bet or option out of turn, outside the limits, over the chips or no
// whole number, a show outside the dealt round) gets the room's Notice and moves no chip. The
// replies are JSON texts for the asking user only; the timed ones go to the seated player
// through Tick. Runs on the server's event-loop thread only.
#pragma once

#include "Game/Rooms/Room4/RoomController4Literals.h"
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

class FourthRoomTable
{
public:
    static constexpr const char* kRoomPrefix = Game::Room4Literals::kRoomLabelText;
    static constexpr int32_t kSeats = 8;
    static constexpr int32_t kHouseSeat = 4;
    // The name the house's seat shows (another to a user of that name: HouseNameFor).
    static constexpr const char kHouseName[] = "Dealer";
    static constexpr int64_t kBuyIn = 10000;
    static constexpr int32_t kCountdownSeconds = 10;
    static constexpr int32_t kBotSeats[2] = { 3, 7 };
    static constexpr int64_t kHouseBank = 1000000;
    static constexpr int64_t kNextRoundMs = 3000;
    static constexpr size_t kKeptRounds = 10000;
    static constexpr const char kInfoText[] = "Two cards against the house: the last digit of the points wins\nBets from 100 to 1,000";

    // One settled seat of a round: its account, bet, what the settling paid it (0 lost, the bet
    // on a tie), its chips before the bet and after the payout, its two cards (the room's codes)
    // and their points.
    struct SeatResult
    {
        std::string account;
        int32_t seat = 0;
        int64_t bet = 0;
        int64_t paid = 0;
        int64_t chipsBefore = 0;
        int64_t chipsAfter = 0;
        std::vector<int32_t> cards;
        int32_t points = 0;
    };
    struct RoundRecord
    {
        int32_t round = 0;
        std::vector<SeatResult> seats;
        std::vector<int32_t> houseCards;
        int64_t houseBefore = 0;
        int64_t houseAfter = 0;
    };

    explicit FourthRoomTable(uint64_t seed = 1) : m_Seed(seed) {}
    void Reseed(uint64_t seed) { m_Seed = seed; }

    static bool IsRoom(const std::string& room) { return room.rfind(kRoomPrefix, 0) == 0; }
    // Whether the table offers the 1-based seat to the player (not the house's, not a bot's).
    static bool IsPlayerSeat(int32_t seat);
    static std::string BotAccount(const std::string& room, int32_t bot) { return HouseSeatAccount(room, "bot" + std::to_string(bot)); }
    static std::string HouseAccount(const std::string& room) { return "house@" + room; }

    // The replies to one of the user's commands in the room (the announce and the info request
    // included), in order.
    std::vector<std::string> Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                     const std::map<std::string, std::string>& params);
    // The server's clock (milliseconds): ends the shown rounds that are due and opens the next;
    // the replies go to the named users.
    std::vector<std::pair<std::string, std::string>> Tick(Ledger& ledger, int64_t now);
    // The user left the room or the server: a dealt round is settled, the seat goes.
    void Leave(Ledger& ledger, const std::string& user);
    // The room dialog's command (its stand-up and its way back to the lobby): the user's seat in
    // the room goes as his leave of it would go; a user without a seat there gets the notice.
    std::vector<std::string> GiveUpSeat(Ledger& ledger, const std::string& room, const std::string& user);

    std::vector<RoundRecord> Rounds(const std::string& room) const;
    // The seats taken at the room's table: its two bots (seated as the table opens) and the
    // player; the house deals from a seat of its own, which no one can take.
    int32_t SeatedCount(const std::string& room) const;
    // The chips the table holds of an account (its chips at the table and its running bet).
    int64_t Held(const std::string& user) const;

private:
    enum class Phase
    {
        Idle,    // nobody plays
        Betting, // the bets are open
        Dealt,   // the cards are out, face down
        Over,    // the hands are shown and settled; the next round opens at nextRoundAt
    };
    struct Hand
    {
        std::string account;
        std::string name;
        bool bot = false;
        int64_t chips = 0;
        int64_t bet = 0;
        int64_t before = 0;
        std::vector<int32_t> cards;
    };
    struct Table
    {
        std::string room;
        Deck deck{ 1 };
        std::mt19937_64 bots;
        std::array<std::optional<Hand>, kSeats> seats;
        std::vector<int32_t> house;
        Phase phase = Phase::Idle;
        int32_t round = 0;
        int32_t standing = 0; // the player's standing option (0 none)
        int64_t nextRoundAt = -1;
        std::string user;
        int32_t userSeat = 0; // 1-based; 0 while nobody plays
        std::vector<RoundRecord> rounds;
    };
    Table& TableOf(Ledger& ledger, const std::string& room);
    void OpenBets(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    void PlaceBets(Ledger& ledger, Table& table, int64_t amount, std::vector<std::string>& replies);
    void Settle(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    static std::string Balances(Ledger& ledger, const Table& table);
    static bool BuyIn(Ledger& ledger, Hand& hand);

    uint64_t m_Seed;
    int64_t m_Now = 0;
    std::map<std::string, Table> m_Tables;
};
} // namespace gameserver
