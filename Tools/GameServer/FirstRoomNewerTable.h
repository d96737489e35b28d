// The first card room's table on the local game server over the newer protocol: the same
// twenty-one against the house as the older protocol's table (FirstRoomTable.h, TwentyOneRules.h),
// spoken in the room's message kinds, played round after round in the room "First room newer"
// (and in rooms named after it with a space and more, which the load tests use).
//
// Six server seats, the house dealing at server seat 4 (the room's dealer seat) and two seeded bots
// at server seats 1 and 6; players take the others, several at a time. A sit takes the buy-in out
// of the player's ledger balance into the seat's chips, which the table holds until the player
// leaves; the bets come out of those chips and the settling pays the house's account what a seat
// loses and out of it what a seat wins, so the ledger and the table together always hold what
// they held. A bot whose chips fall under the minimum bet is bought in again from the house.
//
// A round: the bets open (R1RoundStart, R1BetTimerStart with the countdown); each player's bet
// (R1Bet: whole, within kLimits, covered by the seat's chips) goes on the table (R1BetPlaced).
// When every seated player has bet, or the countdown has run out with a bet on the table, the
// bets close (R1BetTimerStop), the bots bet and every seat with a bet gets two cards, the house
// one up and one face down (R1InitialCards). The seats play in server order: hit (R1ActionA,
// R1CardDealt), stand (R1ActionB, R1ActionAck), double (R1DoubleDown: two cards, the bet again,
// one card, the hand stands), split (R1ActionD: two cards of one rank, once, the bet again for
// the second hand, each hand its second card), insurance (R1ActionC: the house shows an ace, two
// cards, before any other choice, half the bet). A hand at 21 or over ends. The bots play by the
// rules' bot choice; then the house turns its card over (R1DealerCard), draws to 17 and the seats
// are settled (R1SettledA for a seat that gets something back, R1SettledB when the house takes
// all). The result stays kResultMs; then the next round's bets open while a player is seated.
// With no bet at the countdown's end the countdown starts again.
//
// A request the table cannot take (a seat taken, the house's, a second seat, a buy-in missing or
// over the balance, a bet out of the betting, a second bet, a bet outside the limits or over the
// chips, a choice out of turn, from another seat, after the round ended or that the rules forbid,
// a malformed field) gets the room's server error with the general code and moves no chip. A
// player who leaves during a round stands; his chips go back to his balance when the round is
// settled (at once outside a round, his bet with them). Runs on the server's event-loop thread
// only; `now` is a steady clock in milliseconds.
#pragma once

#include "Tools/GameServer/FirstRoomNewerScript.h"
#include "Tools/GameServer/FirstRoomTable.h"
#include "Tools/GameServer/Dealer/Deck.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gameserver
{
class Ledger;

class FirstRoomNewerTable
{
public:
    using Messages = std::vector<FirstRoomMessage>;
    using RoundRecord = FirstRoomTable::RoundRecord;

    static constexpr int32_t kSeats = 6;
    static constexpr int32_t kDealerSeat = 4;
    static constexpr int32_t kBotSeats[2] = { 1, 6 };
    static constexpr CardRoomLimits kLimits = FirstRoomTable::kLimits;
    // The buy-in the room offers (its seat request sends it), and the most a sit may bring.
    static constexpr int32_t kBuyIn = 5000;
    static constexpr int32_t kBuyInLimit = 100000;
    static constexpr int32_t kCountdownSeconds = FirstRoomTable::kCountdownSeconds;
    static constexpr int64_t kResultMs = 4000;
    static constexpr int32_t kGeneralError = FirstRoomNewerScript::kGeneralError;
    static constexpr int32_t kFaceDown = 52;
    static constexpr size_t kKeptRounds = FirstRoomTable::kKeptRounds;

    explicit FirstRoomNewerTable(uint64_t seed = 1) : m_Seed(seed) {}
    void Reseed(uint64_t seed) { m_Seed = seed; }

    // Whether the command is one of the room's requests (its actions, chat and bet).
    static bool Handles(const std::string& command);
    // Whether the table plays the room of that name.
    static bool PlaysIn(const std::string& room);

    // The user entered the room: the table's state (with the bet limits and the buy-in), to him.
    Messages Joined(Ledger& ledger, const std::string& user, const std::string& room);
    // One request of the user in the room.
    Messages Answer(Ledger& ledger, const std::string& user, const std::string& room, const std::string& command,
                    const std::vector<RequestValue>& values, int64_t now);
    // The user left the room (or is gone).
    Messages Left(Ledger& ledger, const std::string& user, const std::string& room, int64_t now);
    // The clock: countdowns that ran out and results that were shown long enough, by room.
    std::vector<std::pair<std::string, Messages>> Tick(Ledger& ledger, int64_t now);

    std::vector<RoundRecord> Rounds(const std::string& room) const;
    // The seats taken at the room's table: its two bots (seated as the table opens) and the
    // players; the house deals from a seat of its own, which no one can take.
    int32_t SeatedCount(const std::string& room) const;
    // The chips the tables hold of an account (its seat's chips and stakes).
    int64_t Held(const std::string& account) const;
    static std::string BotAccount(const std::string& room, int32_t bot);
    // The name a bot shows under, by its server seat.
    static std::string BotName(int32_t number);
    static std::string HouseAccount(const std::string& room) { return FirstRoomTable::HouseAccount(room); }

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
        std::string account; // empty: free
        bool bot = false;
        bool gone = false; // left during the round: stands, settled, then freed
        int64_t chips = 0;
        std::vector<Hand> hands; // one, two after a split; none while sitting the round out
        size_t active = 0;
        int64_t insurance = 0;
        bool chose = false;
        int64_t before = 0;
    };
    struct Table
    {
        std::string room;
        Deck deck{ 1 };
        std::mt19937_64 bots;
        std::array<Seat, kSeats> seats{};
        std::vector<Card> house;
        Phase phase = Phase::Idle;
        int32_t round = 0;
        int32_t turn = 0;
        int64_t deadline = 0;
        std::vector<RoundRecord> rounds;
    };

    Table& TableOf(Ledger& ledger, const std::string& room);
    static Seat& At(Table& table, int32_t number) { return table.seats[size_t(number - 1)]; }
    static int32_t SeatOf(const Table& table, const std::string& user);
    static bool AnyPlayer(const Table& table);
    static int64_t Staked(const Seat& seat);
    std::shared_ptr<TypedObject> Snapshot(Ledger& ledger, const Table& table) const;

    void OpenBets(Ledger& ledger, Table& table, int64_t now, Messages& out);
    void Deal(Table& table, Messages& out);
    // The turn goes to the next hand to play: the bots play theirs, the house plays and the round
    // is settled when no hand is left.
    void Advance(Ledger& ledger, Table& table, int64_t now, Messages& out);
    void PlayBot(Table& table, int32_t number, Messages& out);
    void Settle(Ledger& ledger, Table& table, int64_t now, Messages& out);
    // The seat's active hand is done: its next hand, or the turn moves on.
    void EndHand(Table& table, int32_t number);
    static int32_t NextTurn(const Table& table);
    void CardDealt(const Table& table, int32_t number, size_t hand, Card card, Messages& out) const;
    void FreeSeat(Ledger& ledger, Table& table, int32_t number);

    Messages Sit(Ledger& ledger, Table& table, const std::string& user, const std::vector<RequestValue>& values, int64_t now);
    Messages Bet(Ledger& ledger, Table& table, const std::string& user, const std::vector<RequestValue>& values, int64_t now);
    Messages Act(Ledger& ledger, Table& table, const std::string& user, const std::string& command, const std::vector<RequestValue>& values,
                 int64_t now);

    uint64_t m_Seed;
    std::map<std::string, Table> m_Tables;
};
} // namespace gameserver
