/*
 * Runs the poker tables of a server by room name, moving chips between the shared ledger and each
 * table's dealer. A buy-in or top-up debits an account as the dealer takes the chips, and they
 * come back when the dealer reports a seat stood up. Calls that change seats or play end in
 * Collect, which pays those returns and gathers events and hand records for the caller. Tick
 * drives the rest: refills between hands, standing up broke players, then the dealer's own clock.
 * Close hands the stacks back, after which no one is seated or dealt to.
 */
#include "Tools/GameServer/TableHouse.h"

#include <algorithm>

namespace gameserver
{
namespace tablehouse
{
// Hands returns a reference, so an unknown room needs an empty list that outlives the call.
const std::vector<HandRecord> kNoHands;
// A room keeps its latest hands only: a demo server's bots play all day.
constexpr size_t kKeptHands = 10000;
} // namespace tablehouse

TableHouse::TableHouse(std::shared_ptr<Ledger> ledger) : m_Ledger(std::move(ledger))
{
}

// The dealer is built and the bot seats checked before the room enters m_Tables, so a refusal
// leaves no half-made table behind.
bool TableHouse::AddTable(const std::string& room, const TableRules& rules, int64_t now)
{
    if (HasTable(room))
        return false;
    auto dealer = std::make_unique<TableDealer>(rules);
    // Bot seats come from the command line or straight from a test's rules: a seat past the
    // table or named twice would leave a bot listed with no seat, so the table is refused.
    const int seatCount = dealer->Rules().seats;
    // Each seat is searched for among those before it: with seats 3, 1, 3 the third entry finds
    // the first and the table is refused.
    for (size_t i = 0; i < rules.botSeats.size(); ++i)
        if (rules.botSeats[i] < 0 || rules.botSeats[i] >= seatCount ||
            std::find(rules.botSeats.begin(), rules.botSeats.begin() + std::ptrdiff_t(i), rules.botSeats[i]) != rules.botSeats.begin() + std::ptrdiff_t(i))
            return false;
    Table& table = m_Tables[room];
    table.room = room;
    table.dealer = std::move(dealer);
    // Named seats decide the number of bots and rules.bots is then ignored: seats 2 and 5 give
    // bot1 at 2 and bot2 at 5. With none named, each bot passes -1 as its wanted seat.
    const int bots = std::min(rules.botSeats.empty() ? rules.bots : int(rules.botSeats.size()), table.dealer->Rules().seats);
    for (int i = 1; i <= bots; ++i)
    {
        // The seat shows the bot's plain name; its money is the room's account of it.
        const std::string name = "bot" + std::to_string(i);
        // The name must be listed before SitAt runs: IsBot looks it up here, and without it the
        // buy-in would be charged to a player's account of the same name. AccountOf also needs
        // table.room, set above.
        table.bots.push_back(name);
        SitAt(table, name, std::min(rules.maxBuyIn, m_Ledger->Balance(AccountOf(table, name))), now,
              rules.botSeats.empty() ? -1 : rules.botSeats[size_t(i - 1)], kBrokeSeatMs);
    }
    return true;
}

bool TableHouse::IsBot(const Table& table, const std::string& name)
{
    return std::find(table.bots.begin(), table.bots.end(), name) != table.bots.end();
}

// Ledger calls go by this account while dealer calls go by the plain name; mixing the two would
// pay or charge the wrong balance for a bot.
std::string TableHouse::AccountOf(const Table& table, const std::string& name) const
{
    return IsBot(table, name) ? HouseSeatAccount(table.room, name) : name;
}

std::string TableHouse::Account(const std::string& room, const std::string& name) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? name : AccountOf(found->second, name);
}

std::vector<std::string> TableHouse::Rooms() const
{
    std::vector<std::string> rooms;
    for (const auto& [room, table] : m_Tables)
        rooms.push_back(room);
    return rooms;
}

// The table keeps ownership of the dealer; null means there is no such room.
const TableDealer* TableHouse::Dealer(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? nullptr : found->second.dealer.get();
}

int TableHouse::Sit(const std::string& room, const std::string& user, int64_t amount, int64_t now, int wanted, int64_t rebuyWindowMs)
{
    // A player signed in under a bot's name of the room speaks for no bot there: the name is
    // the bot's at this table.
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || IsBot(found->second, user))
        return -1;
    return SitAt(found->second, user, amount, now, wanted, rebuyWindowMs);
}

// Shared by players and by AddTable's bots, which Sit would turn away. Returns the seat, or a
// negative number when refused.
int TableHouse::SitAt(Table& table, const std::string& user, int64_t amount, int64_t now, int wanted, int64_t rebuyWindowMs)
{
    // A closed house seats no one: its tables will never deal again.
    const std::string account = AccountOf(table, user);
    if (m_Closed || amount <= 0 || amount > m_Ledger->Balance(account))
        return -1;
    // The dealer is asked first, so a refused seat costs nothing; the balance check above is what
    // lets the debit after it go unchecked.
    const int seat = table.dealer->Sit(user, amount, IsBot(table, user), now, wanted);
    if (seat >= 0)
    {
        m_Ledger->Debit(account, amount);
        // Accounts stay listed after their owner leaves, because ChipsInPlay must go on counting
        // the chips they took away.
        m_Users[account] = true;
        table.users[account] = true;
        // Only a window other than the default is stored. The erase clears one left from an
        // earlier sit-down, so StandUpBroke falls back to kBrokeSeatMs.
        if (rebuyWindowMs != kBrokeSeatMs)
            table.rebuyWindows[user] = rebuyWindowMs;
        else
            table.rebuyWindows.erase(user);
    }
    Collect(table.room, table);
    return seat;
}

// No chips are paid here: the credit waits for the dealer's StoodUp event, in this Collect or a
// later one. Until then Returning reports the stack of a seat marked as leaving.
void TableHouse::Leave(const std::string& room, const std::string& user, int64_t now)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || IsBot(found->second, user))
        return;
    found->second.dealer->Leave(user, now);
    Collect(room, found->second);
}

void TableHouse::Drop(const std::string& user, int64_t now)
{
    for (auto& [room, table] : m_Tables)
        if (!IsBot(table, user) && table.dealer->SeatOf(user) >= 0)
        {
            table.dealer->Leave(user, now);
            Collect(room, table);
        }
}

bool TableHouse::Act(const std::string& room, const std::string& user, const ActionRequest& request, int64_t now)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || IsBot(found->second, user))
        return false;
    const bool ok = found->second.dealer->Act(user, request, now);
    Collect(room, found->second);
    return ok;
}

void TableHouse::SitBack(const std::string& room, const std::string& user)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || IsBot(found->second, user))
        return;
    found->second.dealer->SitBack(user);
    Collect(room, found->second);
}

bool TableHouse::TopUp(const std::string& room, const std::string& user, int64_t amount)
{
    auto found = m_Tables.find(room);
    if (m_Closed || found == m_Tables.end() || IsBot(found->second, user))
        return false;
    const bool ok = MoveToStack(found->second, user, amount);
    Collect(room, found->second);
    return ok;
}

bool TableHouse::DealHands(const std::string& room, int count)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end())
        return false;
    found->second.dealer->DealHands(count);
    return true;
}

// Moves no chips: the amount is the stack to fill up to, not a sum to add, and TopUpArmed applies
// it between hands. Zero or less disarms it.
void TableHouse::ArmTopUp(const std::string& room, const std::string& user, int64_t amount)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || IsBot(found->second, user))
        return;
    if (amount > 0)
        found->second.topUps[user] = amount;
    else
        found->second.topUps.erase(user);
}

// The debit comes first, so the dealer never gets chips the account could not cover; if the dealer
// refuses them, the same amount is credited back.
bool TableHouse::MoveToStack(Table& table, const std::string& user, int64_t amount)
{
    const std::string account = AccountOf(table, user);
    if (amount <= 0 || !m_Ledger->Debit(account, amount))
        return false;
    if (table.dealer->TopUp(user, amount))
        return true;
    m_Ledger->Credit(account, amount);
    return false;
}

// An armed top-up stays armed after it pays, so it refills the stack before each later hand, until
// it is disarmed or its player has no seat.
void TableHouse::TopUpArmed(Table& table)
{
    TableDealer& dealer = *table.dealer;
    if (dealer.InHand())
        return;
    for (auto it = table.topUps.begin(); it != table.topUps.end();)
    {
        const int seat = dealer.SeatOf(it->first);
        if (seat < 0)
        {
            it = table.topUps.erase(it);
            continue;
        }
        const int64_t target = std::min(it->second, dealer.Rules().maxBuyIn);
        // Armed for 5000 at a table with a top buy-in of 2000, a stack of 1500 needs 500; with a
        // balance of 300 it gets 300. A stack already above the target gives a negative need and
        // is left alone.
        const int64_t need = std::min(target - dealer.Seats()[size_t(seat)].stack, m_Ledger->Balance(AccountOf(table, it->first)));
        if (need > 0)
            MoveToStack(table, it->first, need);
        ++it;
    }
}

void TableHouse::Tick(int64_t now)
{
    // Once closed, no bot buys back in and no hand is dealt.
    if (m_Closed)
        return;
    for (auto& [room, table] : m_Tables)
    {
        // Both refills come before StandUpBroke, and the dealer advances last, so it works from
        // stacks and seats already settled.
        TopUpBots(table);
        TopUpArmed(table);
        StandUpBroke(table, now);
        table.dealer->Advance(now);
        Collect(room, table);
    }
}

void TableHouse::TopUpBots(Table& table)
{
    // A broke bot buys back in between hands from its own balance.
    TableDealer& dealer = *table.dealer;
    if (dealer.InHand())
        return;
    for (const std::string& bot : table.bots)
    {
        const int seat = dealer.SeatOf(bot);
        if (seat < 0 || dealer.Seats()[size_t(seat)].stack > 0)
            continue;
        // Bots play on the house's money: one whose balance no longer covers the smallest
        // buy-in is given the top one.
        const std::string account = AccountOf(table, bot);
        // With buy-ins from 100 to 1000, a bot holding 30 is credited 1000, buys in for 1000 and
        // keeps 30. The credit is new money, so it is added to refilled, which ChipsInPlay
        // subtracts to keep its total level.
        if (m_Ledger->Balance(account) < dealer.Rules().minBuyIn)
        {
            m_Ledger->Credit(account, dealer.Rules().maxBuyIn);
            table.refilled += dealer.Rules().maxBuyIn;
        }
        MoveToStack(table, bot, std::min(dealer.Rules().maxBuyIn, m_Ledger->Balance(account)));
    }
}

void TableHouse::StandUpBroke(Table& table, int64_t now)
{
    // Between hands only; a rebuy or an armed top-up within the window keeps the seat (the
    // armed top-up is made before this in the same tick, so a window of 0 still lets it).
    TableDealer& dealer = *table.dealer;
    if (dealer.InHand())
        return;
    // Only the first sight of an empty stack is timed; without the count check each tick would
    // restart the wait and the seat would never be given up.
    for (const DealerSeat& s : dealer.Seats())
        if (s.occupied && !s.bot && s.stack == 0 && table.broke.count(s.name) == 0)
            table.broke[s.name] = now;
    for (auto it = table.broke.begin(); it != table.broke.end();)
    {
        const int seat = dealer.SeatOf(it->first);
        auto window = table.rebuyWindows.find(it->first);
        const int64_t waits = window == table.rebuyWindows.end() ? kBrokeSeatMs : window->second;
        // A seat already given up or a stack filled again ends the wait, so going broke later
        // starts a new one.
        if (seat < 0 || dealer.Seats()[size_t(seat)].stack > 0)
            it = table.broke.erase(it);
        else if (now - it->second >= waits)
        {
            // The name is copied because erasing the entry destroys the key it refers to.
            const std::string user = it->first;
            it = table.broke.erase(it);
            dealer.Leave(user, now);
        }
        else
            ++it;
    }
}

// Must follow the dealer calls that can stand a seat up, since this is where a leaver's chips
// reach the ledger. Taking the events empties the dealer's list, so each is paid once.
void TableHouse::Collect(const std::string& room, Table& table)
{
    for (DealerEvent& e : table.dealer->TakeEvents())
    {
        if (e.type == DealerEventType::StoodUp)
        {
            m_Ledger->Credit(AccountOf(table, e.name), e.amount);
            // The window belongs to one stay at the table; the next sit-down sets its own.
            table.rebuyWindows.erase(e.name);
        }
        m_Events.push_back({ room, std::move(e) });
    }
    for (HandRecord& r : table.dealer->TakeRecords())
        table.hands.push_back(std::move(r));
    // The oldest go first: with 10003 hands held, the first 3 are dropped.
    if (table.hands.size() > tablehouse::kKeptHands)
        table.hands.erase(table.hands.begin(), table.hands.begin() + std::ptrdiff_t(table.hands.size() - tablehouse::kKeptHands));
}

std::vector<HouseEvent> TableHouse::TakeEvents()
{
    std::vector<HouseEvent> out;
    out.swap(m_Events);
    return out;
}

// The reference is to the live list, which Collect extends and trims, so a caller should not hold
// iterators into it across other calls.
const std::vector<HandRecord>& TableHouse::Hands(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? tablehouse::kNoHands : found->second.hands;
}

// Balances of everyone who ever sat, plus chips on the tables, less the house's refills: buy-ins,
// pots and leaving only move chips within this sum, so a change in it shows chips made or lost.
// m_Users is keyed by account, so a player at two tables counts once.
int64_t TableHouse::ChipsInPlay() const
{
    int64_t total = 0;
    for (const auto& [user, seen] : m_Users)
        total += m_Ledger->Balance(user);
    // After Close the stacks are back in the ledger, and counting the dealers' chips as well would
    // risk counting them twice.
    for (const auto& [room, table] : m_Tables)
        total += (m_Closed ? 0 : table.dealer->ChipsOnTable()) - table.refilled;
    return total;
}

int64_t TableHouse::HouseRefills(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? 0 : found->second.refilled;
}

// Chips of a player who has left but whose seat the dealer still holds; they are not in the ledger
// balance yet. Summed over every room.
int64_t TableHouse::Returning(const std::string& user) const
{
    int64_t returning = 0;
    for (const auto& [room, table] : m_Tables)
        for (const DealerSeat& seat : table.dealer->Seats())
            if (seat.occupied && seat.leaving && seat.name == user && !IsBot(table, user))
                returning += seat.stack;
    return returning;
}

void TableHouse::Close()
{
    if (m_Closed)
        return;
    m_Closed = true;
    for (auto& [room, table] : m_Tables)
    {
        TableDealer& dealer = *table.dealer;
        // The hand is called off first because a leave during one may not free the seat at once,
        // and the stacks must return now.
        dealer.CallOffHand();
        std::vector<std::string> seated;
        // The names are gathered before anyone leaves, as each leave changes the seats this loop
        // reads.
        for (const DealerSeat& s : dealer.Seats())
            if (s.occupied)
                seated.push_back(s.name);
        // Between hands now: each leave stands the seat up at once.
        for (const std::string& name : seated)
            dealer.Leave(name, 0);
        table.broke.clear();
        Collect(room, table);
    }
}

// Uses the whole balance of each account seen in this room, so a player who has sat in two rooms
// counts in both and the rooms' figures need not add up to the house total.
int64_t TableHouse::ChipsInPlay(const std::string& room) const
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end())
        return 0;
    int64_t total = (m_Closed ? 0 : found->second.dealer->ChipsOnTable()) - found->second.refilled;
    for (const auto& [user, seen] : found->second.users)
        total += m_Ledger->Balance(user);
    return total;
}
} // namespace gameserver
