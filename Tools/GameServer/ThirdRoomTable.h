// The third card room's table on the local game server: the twenty-one game (TwentyOneRules.h)
// against the house at seat 4, played round after round in each room whose name begins with
// kRoomPrefix. One player plays a room's table at a time, beside two seeded bots
// (seats 5 and 7); the player takes seat 1, 6 or 8. A seat brings kBuyIn chips (or the whole
// balance when smaller, at least the minimum bet) from the ledger to the table; they go back when
// the seat goes. A bot whose chips fall under the minimum buys in again from its balance.
//
// A round: the bets open (NewRound, RoundNumber, BetCountdown); the player's bet (whole, within
// kMinBet..kMaxBet, covered by his chips at the table) leaves his chips and the bots bet; every
// seat with a bet and the house get one card (DealCards). The player's turn comes first: the turn
// action draws a card (the first draw is his second card), ending the turn stands (with one card
// he gets his second first); 21 or more ends it. Then each bot draws its cards, the house draws to
// 17, and the bets are settled against the house's account in the ledger: SeatPaid /
// SeatCollected per seat, Winner, Balances (each seat's chips, the house's bank at the house's
// seat). The result stays on the table until the player ends his turn once more, which opens the
// next round's bets. Leaving the seat during a round stands the hand and plays the round out
// first.
//
// Every request the table cannot take (a seat that is taken, not offered or not the user's, a
// second seat or player, a bet out of turn, outside the limits, over the chips or no whole
// number, a side bet outside the bet limits or that the chips do not cover beside the bet, an action
// outside the player's turn) gets the room's Notice and moves no chip.
//
// The player's side bet rides beside his main bet (none, or within the bet limits): it pays even
// money (the stake back and as much again) when the seat's first two cards are a pair (one rank),
// and goes to the house otherwise. Each bet is settled by its own outcome: a seat's SeatCollected
// takes the stakes of its bets that bring nothing back, then its SeatPaid gives what the others
// bring back (the stake with the win). The replies are JSON texts for the asking user only. Runs on the server's event-loop
// thread only.
#pragma once

#include "Game/Rooms/Room3/RoomController3Literals.h"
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

class ThirdRoomTable
{
public:
    static constexpr const char* kRoomPrefix = Game::Room3Literals::kRoomNamePrefix;
    static constexpr int64_t kMinBet = 100;
    static constexpr int64_t kMaxBet = 1000;
    static constexpr int64_t kBuyIn = 10000;
    static constexpr int32_t kCountdownSeconds = 10;
    static constexpr int32_t kBotSeats[2] = { 5, 7 };
    static constexpr int32_t kSeats = 8;
    // The house's seat and the name it shows: the table seats the house there with its bank,
    // as a player, when it seats the bots (under another name to a user of that name:
    // HouseNameFor).
    static constexpr int32_t kHouseSeat = 4;
    static constexpr const char kHouseName[] = "Dealer";
    // The house's account starts with this much on a ledger that never saw it.
    static constexpr int64_t kHouseBank = 1000000;
    // The rounds each room keeps (the latest).
    static constexpr size_t kKeptRounds = 10000;
    // The room shows its bet limits in thousands ("Minimum bet 0.1K"): the info line names them
    // in that form, so one amount reads one way on the screen.
    static constexpr const char kInfoText[] = "Dealer stands on 17\nNatural pays 3 to 2\nBets from 0.1K to 1K";

    // One settled seat of a round: its account, bet, what the settling paid it for the bet (0 when
    // lost), its side bet and what that paid, and its chips at the table before the bets and after
    // the payouts; the cards are the wire's codes.
    struct SeatResult
    {
        std::string account;
        int32_t seat = 0;
        int64_t bet = 0;
        int64_t paid = 0;
        int64_t side = 0;
        int64_t sidePaid = 0;
        int64_t chipsBefore = 0;
        int64_t chipsAfter = 0;
        std::vector<int32_t> cards;
    };
    struct RoundRecord
    {
        int32_t round = 0;
        std::vector<SeatResult> seats;
        std::vector<int32_t> houseCards;
        int64_t houseBefore = 0;
        int64_t houseAfter = 0;
    };

    explicit ThirdRoomTable(uint64_t seed = 1) : m_Seed(seed) {}
    void Reseed(uint64_t seed) { m_Seed = seed; }

    // The replies to one of the user's commands in the room (the announce and the info request
    // included), in order.
    std::vector<std::string> Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                     const std::map<std::string, std::string>& params);
    // The user left the room or the server: a running round is played out, the seat goes.
    void Leave(Ledger& ledger, const std::string& user);
    // The room dialog's command (its stand-up and its way back to the lobby): the user's seat in
    // the room goes as his leave of it would go; a user without a seat there gets the notice.
    std::vector<std::string> GiveUpSeat(Ledger& ledger, const std::string& room, const std::string& user);

    // The settled rounds of a room, in order, and the chips the table holds of an account (its
    // chips at the table and its bet while a round runs).
    std::vector<RoundRecord> Rounds(const std::string& room) const;
    // The seats taken at the room's table: its two bots (seated as the table opens) and the
    // player; the house deals from a seat of its own, which no one can take.
    int32_t SeatedCount(const std::string& room) const;
    int64_t Held(const std::string& user) const;
    // What a side bet brings back for the seat's cards: twice the stake for a pair of first cards.
    static int64_t SidePayout(const std::vector<Card>& cards, int64_t side);
    // Whether the room is one of the table's (its name begins with the prefix).
    static bool IsRoom(const std::string& room) { return room.rfind(kRoomPrefix, 0) == 0; }
    // Whether the table offers the 1-based seat to players: seats 2 and 3 have no chip spots at
    // this table, seat 4 is the house's.
    static bool IsPlayerSeat(int32_t seat) { return seat == 1 || (seat >= 5 && seat <= 8); }
    // The account names of the room's bots and house.
    static std::string BotAccount(const std::string& room, int32_t bot);
    static std::string HouseAccount(const std::string& room);
    // A dealer's card as the room's card code (the room counts a suit's ranks from the ace).
    static int32_t WireCode(Card card);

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
        std::string account;
        std::string name;
        bool bot = false;
        int64_t chips = 0;
        int64_t bet = 0;
        int64_t side = 0;
        int64_t before = 0;
        std::vector<Card> cards;
    };
    struct Table
    {
        std::string room;
        Deck deck{ 1 };
        std::mt19937_64 bots;
        std::array<std::optional<Hand>, kSeats> seats;
        std::vector<Card> house;
        Phase phase = Phase::Idle;
        int32_t round = 0;
        std::string user;
        int32_t userSeat = 0; // 1-based; 0 while nobody plays
        std::vector<RoundRecord> rounds;
    };
    Table& TableOf(Ledger& ledger, const std::string& room);
    void OpenBets(Table& table, std::vector<std::string>& replies);
    void PlaceBets(Ledger& ledger, Table& table, int64_t amount, int64_t side, std::vector<std::string>& replies);
    void DealTo(Table& table, int32_t seat, int32_t next, std::vector<std::string>& replies);
    void FinishRound(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    static std::string Balances(Ledger& ledger, const Table& table);
    // Brings chips to the seat from the account's balance (up to kBuyIn); false when under the
    // minimum bet.
    static bool BuyIn(Ledger& ledger, Hand& hand);

    uint64_t m_Seed;
    std::map<std::string, Table> m_Tables;
};
} // namespace gameserver
