// The second card room's table on the local game server: the thirteen-card game
// (ThirteenCardRules.h) against the house's banker at seat 4, played round after round in each
// room whose name begins with kRoomPrefix. One player plays a room's table at a time, on seat 1,
// 2 or 3; as he sits, seeded bots take the two other seats. The player's seat brings BuyInOf his
// balance from the ledger to the table, the rest staying off it (a bot's brings its balance, up to
// kBuyIn); they go back when the
// seat goes (a stand-up, a move to another room, the player's link closing).
//
// A round: the bets open (RoundNumber, BetTimerStarted) for kBetSeconds. The player's bet (whole,
// within the limits, its three-fold covered by his chips at the table, as a sweep of three rows
// loses three bets) leaves his chips (RoundReset, BetPlaced) and the bots bet with it; then, for
// kSideBetSeconds, he may offer the other seats a side bet of kSideBet (SendAmount: the bot
// accepts a covered one, SideBetOffered and SideBetAccepted; both stakes are held) and take a
// bot's (each bot offers him one by a seeded draw as he bets: SideBetOffered; confirmAmount with
// the pair takes it, SideBetAccepted; his own offer to that bot takes it too). The betting
// closes then, or at the countdown's end: every seat with a bet and the banker are dealt thirteen
// cards (BetTimerStopped, BetsOpened, InitialDeal with the player's own cards alone); the bots and
// the banker arrange at once (HandArranged). A player without a bet at the countdown's end sits
// the round out: the bots' round is dealt at once, played and settled kDealSeconds later (once
// the room's deal has played) and the next round's bets open after its result. The player's arrangement (ArrangementSubmitted: the hand's indexes 1 to 13 by slot) is
// taken when it keeps the row order; his submission (HandArranged), or the arranging time's end
// (his hand then laid as a bot lays one), reveals and settles the round against the house's
// account: the rows shown (ActionsClosed), the seats' row categories and every result, the side
// bets' in the second results (HandsRevealed: the banker's rows named as the seats' are), the chips moved (SeatSettled for a win, BankCollected for a loss), the seats' chips
// (SeatInfoText); the result stays on the table for kResultSeconds (the room names the rows one
// after another before it shows the results), then leaves it (RoundReset) as the next round's bets
// open, so that the bet panel opens over a cleared table and never over the results. The clock is
// the server's (Tick); the timed replies go to the seated player.
//
// Every request the table cannot take (a seat taken, the banker's or outside the room, a second
// seat or player, a bet out of turn, outside the limits, over the cover or no whole number, a side
// bet out of turn, not the room's amount, to a seat not in the round, a second one with a seat or
// over either seat's cover, an acceptance of no pending offer or of another amount, an
// arrangement out of turn, malformed or
// breaking the row order, a submission without a taken arrangement, a stand-up of no seat) gets
// the room's ErrorMessage and moves no chip; a submission without a taken arrangement is dealt the
// hand again so that the panel opens anew. The replies are JSON texts for the asking user only.
// Runs on the server's event-loop thread only.
#pragma once

#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Tools/GameServer/CardRoomLimits.h"
#include "Tools/GameServer/Dealer/Deck.h"
#include "Tools/GameServer/Dealer/ThirteenCardRules.h"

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

class SecondRoomTable
{
public:
    static constexpr const char* kRoomPrefix = GameLiterals::CardRooms::kRooms[2].name;
    static constexpr int32_t kSeats = 4;
    static constexpr int32_t kBankerSeat = 4;
    // The limits the room's details give the room (the lobby's entry reads them).
    static constexpr int64_t kMinBet = kCardRoomLimits.minimum;
    static constexpr int64_t kMaxBet = kCardRoomLimits.maximum;
    // A bet must be covered this many times by the seat's chips (a sweep loses three bets).
    static constexpr int64_t kCover = 3;
    static constexpr int64_t kMinCover = kMinBet * kCover;
    static constexpr int64_t kBuyIn = 30000;
    // The countdown of the bets (the player who lets it run out sits the round out), the time
    // left for side bets once the player's bet is in, and the arranging time.
    static constexpr int32_t kBetSeconds = 15;
    static constexpr int32_t kSideBetSeconds = 5;
    static constexpr int32_t kArrangeSeconds = 60;
    // How long a settled round's result stays before the next round's bets open.
    static constexpr int32_t kResultSeconds = 8;
    // A round the player sits out is revealed once the room's deal (2.5 s of card backs flying to
    // the seats) has played: revealed with the deal, the rows were named under the flying cards.
    static constexpr int32_t kDealSeconds = 3;
    // The side bet the room offers between two seats (the room's details carry it); each side's
    // stake is covered three times as a bet is.
    static constexpr int64_t kSideBet = 1000;
    static constexpr int64_t kHouseBank = 1000000;
    static constexpr size_t kKeptRounds = 10000;
    static constexpr const char kNotice[] = "Rows of 5, 5 and 3, each no stronger than the one before\nEach row against the banker's: one bet";

    // One settled seat of a round (the banker's included, without a bet): its account, bet, units
    // against the banker (-3 to 3; the banker's is minus the seats'), its net result in chips, its
    // chips before the bet and after the settling, its rows' wire codes and category codes.
    struct SeatResult
    {
        std::string account;
        int32_t seat = 0;
        int64_t bet = 0;
        int32_t units = 0;
        int64_t net = 0;
        int64_t chipsBefore = 0;
        int64_t chipsAfter = 0;
        std::array<std::vector<int32_t>, 3> rows;
        std::array<std::string, 3> codes;
        int64_t side = 0; // the net of its side bets (chipsAfter = chipsBefore + net + side)
    };
    // A side bet of the round: the offering and the offered seat, the stake of each and the
    // first seat's units against the second's rows (what it won of the other, in stakes).
    struct SideBet
    {
        int32_t first = 0;
        int32_t second = 0;
        int64_t amount = 0;
        int32_t units = 0;
    };
    struct RoundRecord
    {
        int32_t round = 0;
        std::vector<SeatResult> seats; // the seats with a bet, in seat order
        std::vector<SideBet> sides;
        SeatResult banker;
        int64_t houseBefore = 0;
        int64_t houseAfter = 0;
    };

    explicit SecondRoomTable(uint64_t seed = 1) : m_Seed(seed) {}
    void Reseed(uint64_t seed) { m_Seed = seed; }

    // The replies to one of the user's commands in the room, in order.
    std::vector<std::string> Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                     const std::map<std::string, std::string>& params);
    // The user left the room or the server: a running round is played out, the seats go.
    void Leave(Ledger& ledger, const std::string& user);
    // The server's clock (milliseconds): the bets that close and the arranging times that end by
    // now, and the replies they give the tables' players.
    std::vector<std::pair<std::string, std::string>> Tick(Ledger& ledger, int64_t now);

    std::vector<RoundRecord> Rounds(const std::string& room) const;
    // The chips the tables hold of an account (at the table and in a running bet).
    int64_t Held(const std::string& account) const;
    static bool IsRoom(const std::string& room) { return room.rfind(kRoomPrefix, 0) == 0; }
    static std::string BotAccount(const std::string& room, int32_t bot);
    static std::string HouseAccount(const std::string& room);
    // The category code the room shows for a row.
    static const char* RowCode(ThirteenCardRules::Category category);
    // The dealer's card as the room's card code (the room counts a suit's ranks from the ace) and
    // back.
    static int32_t WireCode(Card card);
    static Card FromWire(int32_t code);

private:
    enum class Phase
    {
        Idle,
        Betting,
        Dealing,
        Arranging,
        Result,
    };
    struct Hand
    {
        std::string account;
        std::string name;
        bool bot = false;
        int64_t chips = 0;
        int64_t bet = 0;
        int64_t sideHeld = 0; // the stakes of its side bets, held with the bet
        int64_t before = 0;
        std::vector<Card> dealt; // in dealt order
        std::optional<ThirteenCardRules::Rows> rows;
    };
    struct Table
    {
        std::string room;
        Deck deck{ 1 };
        std::mt19937_64 bots;
        std::mt19937_64 offerDraws; // the bots' side-bet offers (apart, so they change no other draw)
        std::array<std::optional<Hand>, kSeats> seats; // the banker's at index kBankerSeat - 1
        Phase phase = Phase::Idle;
        int64_t closesAt = -1; // the betting's or the arranging time's end; -1: none
        bool betsIn = false;   // the player's and the bots' bets of the round are in
        std::vector<SideBet> sides;
        std::vector<SideBet> offers; // the bots' offers to the player, until taken or the deal
        int32_t round = 0;
        std::string user;
        int32_t userSeat = 0;
        std::vector<RoundRecord> rounds;
    };
    Table& TableOf(Ledger& ledger, const std::string& room);
    void OpenBets(Table& table, std::vector<std::string>& replies);
    // The settled round's result shows until kResultSeconds have passed (Tick then opens the bets).
    void HoldResult(Table& table);
    // The round's bets (the player's, when he bets, and the bots'), then the deal once the
    // betting closes, and the round played out of a player who sat it out or ran out of time.
    void PlaceBets(Ledger& ledger, Table& table, int64_t amount, std::vector<std::string>& replies);
    void CloseBets(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    void PlayOut(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    std::vector<std::string> SideOffer(Table& table, Hand& own, const std::map<std::string, std::string>& params);
    std::vector<std::string> SideAccept(Table& table, Hand& own, const std::map<std::string, std::string>& params);
    // Holds both stakes of a side bet both seats' chips cover; false (nothing held) otherwise.
    static bool HoldSide(Hand& first, Hand& second, int64_t amount);
    void Settle(Ledger& ledger, Table& table, std::vector<std::string>& replies);
    // The seats' names and chips (the banker's: the house's bank, or the amount given).
    std::string Reset(const Table& table, Ledger& ledger, std::optional<int64_t> bankerShown = std::nullopt) const;
    // The player's own dealt cards (InitialDeal), or every arranged seat's rows (ActionsClosed).
    std::string Deal(const Table& table, bool ownOnly) const;
    static bool BuyIn(Ledger& ledger, Hand& hand);

public:
    // The chips a seat brings from a balance: kBuyIn at most and two thirds of the balance at most,
    // in whole least bets, so that a third stays off the table (a seat that took the whole balance
    // left the player nothing there); a balance that covers no more than the least bet's cover
    // brings that cover. Below kMinCover: none (the seat is refused).
    static int64_t BuyInOf(int64_t balance);

private:
    void FreeSeats(Ledger& ledger, Table& table, std::vector<std::string>& replies);

    uint64_t m_Seed;
    int64_t m_Now = 0;
    std::map<std::string, Table> m_Tables;
};
} // namespace gameserver
