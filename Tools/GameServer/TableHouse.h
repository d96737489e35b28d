// The game server's dealer tables, one per dealer room, over the server's one ledger: a
// sit-down's buy-in leaves the user's balance for the seat, the stack comes back to it when
// the seat stands up (a leave, a drop, the end of the hand a leaver was in), and the bots are
// users of the ledger too, buying in (and back in when broke) from their own balances, which the
// house refills when they no longer cover a buy-in, so that a table never stops for want of
// players. A player left without chips keeps the seat for his screen's rebuy window, then stands
// up (a screen with no rebuy offer has none: the seat stands up as the hand that emptied it ends).
// Every finished hand's record is kept by room. No I/O: the caller's speakers turn the events into
// replies and its tick drives the clocks. Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/Ledger.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gameserver
{
struct HouseEvent
{
    std::string room;
    DealerEvent event;
};

class TableHouse
{
public:
    // How long a player's seat left without chips after a hand waits for a rebuy (the first
    // table screen's offer counts the same seconds down) before it stands up.
    static constexpr int64_t kBrokeSeatMs = 20000;

    explicit TableHouse(std::shared_ptr<Ledger> ledger);

    // A dealer room and its bots, seated at once under their plain names ("bot1" ...) at the top
    // buy-in (or what their balance covers), at the rules' bot seats when given; each bot's money
    // is the room's account of it (HouseSeatAccount: "bot1@room"). false when the room already
    // has a table.
    bool AddTable(const std::string& room, const TableRules& rules, int64_t now);
    bool HasTable(const std::string& room) const { return m_Tables.count(room) != 0; }
    std::vector<std::string> Rooms() const;
    // The room's dealer, or nullptr.
    const TableDealer* Dealer(const std::string& room) const;
    // The ledger account of a name seated (or to be seated) in the room: a bot's is the room's
    // account of it, anyone else's is the name itself.
    std::string Account(const std::string& room, const std::string& name) const;

    // The seat taken with amount moved from the user's balance, or -1 (no such table, an amount
    // outside the buy-ins or past the balance, the user seated or the table full). wanted: the
    // seat asked for (0-based; refused when taken), -1 the lowest free one. rebuyWindowMs: how
    // long the seat waits once without chips between hands (0: no wait, for a screen that offers
    // no rebuy); a human player is never refilled by the house. A user under the name of one of
    // the room's bots is refused, and so are that name's leave, drop, actions and top-ups: the
    // name at that table is the bot's.
    int Sit(const std::string& room, const std::string& user, int64_t amount, int64_t now, int wanted = -1,
            int64_t rebuyWindowMs = kBrokeSeatMs);
    // A leave or a dropped connection: the stack goes back at once between hands, after the
    // hand otherwise.
    void Leave(const std::string& room, const std::string& user, int64_t now);
    // A dropped connection leaves every table the user sits at.
    void Drop(const std::string& user, int64_t now);
    bool Act(const std::string& room, const std::string& user, const ActionRequest& request, int64_t now);
    void SitBack(const std::string& room, const std::string& user);
    // Adds amount from the balance to the user's stack between hands (a rebuy); false, nothing
    // moved, in a hand, past the top buy-in or the balance.
    bool TopUp(const std::string& room, const std::string& user, int64_t amount);
    // Between hands the user's stack is brought back up to amount (capped at the top buy-in and
    // the balance); 0 disarms. A seat that stands up disarms too.
    void ArmTopUp(const std::string& room, const std::string& user, int64_t amount);
    // The room's table, whose rules deal no hands, deals the next count hands
    // (TableDealer::DealHands); false when the room has no table.
    bool DealHands(const std::string& room, int count);
    void Tick(int64_t now);
    std::vector<HouseEvent> TakeEvents();
    // The room's finished hands, in order (the latest 10,000).
    const std::vector<HandRecord>& Hands(const std::string& room) const;
    // Balances of every user the house has seen plus every table's chips, less what the house
    // gave broke bots: unchanged by play.
    int64_t ChipsInPlay() const;
    // The same for one room: the balances of everyone who sat at its table plus its chips, less
    // the house's refills of its bots.
    int64_t ChipsInPlay(const std::string& room) const;
    // The stacks of the user's seats left during a hand: each such seat folds and keeps its stack
    // until the hand and the pause after it are over, when the ledger gets it back (0 when none).
    int64_t Returning(const std::string& user) const;
    // The house closes (the server stops): every table's hand in play is called off, each seat
    // taking back what it put in, and every seat stands up, its stack going back to its balance
    // (and the ledger's file), as no hand end or stand-up will come to do it: a road that ended
    // mid-hand left the player's stack on a table nobody would deal again. Once only; the chips
    // in play are the balances alone after it.
    void Close();
    // What the house has given the room's broke bots so far.
    int64_t HouseRefills(const std::string& room) const;

private:
    struct Table
    {
        std::string room;
        std::unique_ptr<TableDealer> dealer;
        std::vector<std::string> bots;
        std::vector<HandRecord> hands;
        std::map<std::string, int64_t> topUps; // armed, by user
        std::map<std::string, bool> users;     // every account seated here
        std::map<std::string, int64_t> broke;  // players without chips, since when
        std::map<std::string, int64_t> rebuyWindows; // by seated user, when not kBrokeSeatMs
        int64_t refilled = 0;                  // what the house gave this table's broke bots
    };
    void Collect(const std::string& room, Table& table);
    void TopUpBots(Table& table);
    void TopUpArmed(Table& table);
    void StandUpBroke(Table& table, int64_t now);
    bool MoveToStack(Table& table, const std::string& user, int64_t amount);
    int SitAt(Table& table, const std::string& user, int64_t amount, int64_t now, int wanted, int64_t rebuyWindowMs);
    static bool IsBot(const Table& table, const std::string& name);
    std::string AccountOf(const Table& table, const std::string& name) const;

    std::shared_ptr<Ledger> m_Ledger;
    std::map<std::string, Table> m_Tables;
    std::map<std::string, bool> m_Users; // every account the house moved chips for
    std::vector<HouseEvent> m_Events;
    bool m_Closed = false;
};
} // namespace gameserver
