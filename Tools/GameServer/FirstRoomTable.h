// The first card room's table on the local game server over the older protocol: twenty-one
// (TwentyOneRules.h) against the house at seat 4, with the player's double, split and insurance,
// played round after round in the room "Card room 1" (and in rooms named after it with a space and
// more, which the load tests use). One player plays a room's table at a time, beside two seeded
// bots (seats 6 and 8; one that falls under the minimum bet is bought back in from the house's
// account when the bets open); the player takes any other seat but the house's. The bets come from the
// ledger's balances and the table holds them until the settling pays them out of, or loses them
// to, the house's account, so the ledger and the table together always hold what they held.
//
// A round: the bets open (RoundReset, RoundNumber, BetTimerStarted); the player's bet (whole,
// within kLimits, covered by his balance) leaves his balance, the bots bet, and every seat with a
// bet gets two cards, the house one face down (its first) and one up (its second; InitialDeal).
// The player plays first: hit (TurnChanged), stand (ActionAckB), double (DoubledDown: two cards,
// the bet again, one card, the hand stands), split (ActionD: two cards of one rank, once, the bet
// again for the second hand, each hand gets its second card), insurance (ActionC: the house shows
// an ace, two cards, before any other choice, half the bet). A hand at 21 or over ends; a natural ends the turn at
// once. Then the bots play, the house turns its card over (BankerCardShown) and draws to 17, and
// the seats are settled (SeatSettled when something comes back, BankCollected when all is lost,
// WinnerShown: the player's own result first, a loss too, then the other seats' wins;
// BalanceChanged), and the turn goes to nobody (TurnChanged to seat 0), which takes the player's
// choices away. The result stays the table's pause (kNextRoundMs unless SetPause gave it
// another), then the next round's bets open (Tick); a hit or
// stand sent meanwhile opens them at once. Leaving plays a running round out first (the player stands).
//
// Every request the table cannot take (a seat taken, the house's, not a number, a second seat or
// player, a bet out of turn, outside the limits or over the balance, a choice the rules or the
// moment forbid, another seat's request, a request with no seat) gets the room's ErrorMessage and
// moves no chip. The replies are JSON texts for the asking user only. Runs on the server's
// event-loop thread only.
#pragma once

#include "Tools/GameServer/CardRoomLimits.h"
#include "Tools/GameServer/Dealer/Deck.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace gameserver
{
class Ledger;

class FirstRoomTable
{
public:
    static constexpr CardRoomLimits kLimits = kCardRoomLimits;
    static constexpr int32_t kSeats = 8;
    static constexpr int32_t kHouseSeat = 4;
    static constexpr int32_t kBotSeats[2] = { 6, 8 };
    static constexpr int32_t kCountdownSeconds = 10;
    // How long a settled round's result stays before the next round's bets open: the winner's
    // banner stands 4 s and fades in 1 s.
    static constexpr int64_t kNextRoundMs = 6000;
    // The house's account starts with this much on a ledger that never saw it.
    static constexpr int64_t kHouseBank = 10000000;
    // What a bot holds when it comes to the table, and what the house buys it back in to when it
    // falls under the minimum bet.
    static constexpr int64_t kBotStake = 10000;
    static constexpr size_t kKeptRounds = 10000;

    // One settled seat of a round: its account, everything it staked (bets, doubles, splits and
    // insurance), what the settling paid back (0 when all was lost), its balance before the
    // round's bets and after the payout, and its hands' cards as the room's codes.
    struct SeatResult
    {
        std::string account;
        int32_t seat = 0;
        int64_t staked = 0;
        int64_t insurance = 0;
        int64_t paid = 0;
        int64_t balanceBefore = 0;
        int64_t balanceAfter = 0;
        std::vector<std::vector<int32_t>> hands;
    };
    struct RoundRecord
    {
        int32_t round = 0;
        std::vector<SeatResult> seats;
        std::vector<int32_t> houseCards;
        int64_t houseBefore = 0;
        int64_t houseAfter = 0;
    };

    explicit FirstRoomTable(uint64_t seed = 1) : m_Seed(seed) {}
    void Reseed(uint64_t seed) { m_Seed = seed; }
    // How long a settled round's result stands before the next round's bets open (milliseconds
    // of the server's clock; a round already settled keeps the pause it was given).
    void SetPause(int64_t ms) { m_PauseMs = ms; }

    // Whether the table plays the room.
    static bool IsRoom(const std::string& room);
    // The replies to one of the user's commands in the room, in order.
    std::vector<std::string> Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                     const std::map<std::string, std::string>& params);
    // The room dialog's command (its way back to the lobby and its stand-up): the user's seat is
    // given back as the stand-up gives it; a user without the seat hears that he left the table,
    // which lifts the loading overlay the dialog raised.
    std::vector<std::string> GiveUpSeat(Ledger& ledger, const std::string& room, const std::string& user);
    // The user left the room or the server: a running round is played out, the seat goes.
    void Leave(Ledger& ledger, const std::string& user);
    // The table's clock (milliseconds): the settled rounds whose result has stood the pause
    // open their next round's bets (the replies, for their users).
    std::vector<std::pair<std::string, std::string>> Tick(Ledger& ledger, int64_t now);

    std::vector<RoundRecord> Rounds(const std::string& room) const;
    // The chips the table holds of an account (its stakes while a round runs).
    int64_t Held(const std::string& user) const;
    static std::string BotAccount(const std::string& room, int32_t bot);
    static std::string HouseAccount(const std::string& room);
    // What a settled seat gets back for its hands (one, two after a split: no natural then, each
    // with its bet) and its insurance, against the house's cards.
    static int64_t SeatPayout(const std::vector<Card>& house, const std::vector<std::vector<Card>>& hands, const std::vector<int64_t>& bets,
                              int64_t insurance);

private:
    enum class Phase
    {
        Idle,
        Betting,
        Playing,
        Over,
    };
    struct Hand
    {
        std::vector<Card> cards;
        int64_t bet = 0;
        bool done = false;
    };
    struct Seat
    {
        std::string account;
        std::string name;
        bool bot = false;
        std::vector<Hand> hands; // one, two after a split; none while sitting a round out
        size_t active = 0;
        int64_t insurance = 0;
        bool chose = false; // made a choice this round (insurance comes before any)
        int64_t before = 0;
    };
    struct Table
    {
        std::string room;
        Deck deck{ 1 };
        std::mt19937_64 bots;
        std::array<std::optional<Seat>, kSeats> seats;
        std::vector<Card> house;
        Phase phase = Phase::Idle;
        int32_t round = 0;
        std::string user;
        int32_t userSeat = 0; // 1-based; 0 while nobody plays
        std::vector<RoundRecord> rounds;
        int64_t nextRoundAt = -1; // while the result stands: when the next round's bets open
    };
    Table& TableOf(Ledger& ledger, const std::string& room);
    void OpenBets(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    void PlaceBets(Ledger& ledger, Table& table, int64_t amount, std::vector<std::string>& replies);
    // The user's choices, each answered; false when the moment or the rules forbid it.
    bool Hit(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    bool Stand(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    bool Double(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    bool Split(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    bool Insure(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    // The user's turn moves on from a finished hand: to his second hand, or the round plays out.
    void NextHand(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    void FinishRound(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    // The player's seat given back: a hand in play played out as it stands, the table idle.
    void FreeSeat(Ledger& ledger, Table& table);
    // The card dealt message of a seat's hand (the house's at kHouseSeat).
    std::string CardDealt(const Table& table, int32_t seat, size_t hand, int32_t turn) const;
    static std::string Balance(Ledger& ledger, const std::string& user);

    uint64_t m_Seed;
    int64_t m_PauseMs = kNextRoundMs;
    std::map<std::string, Table> m_Tables;
    int64_t m_Now = 0; // the clock's last tick
};
} // namespace gameserver
