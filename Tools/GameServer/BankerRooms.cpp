#include "Tools/GameServer/BankerRooms.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"

#include <algorithm>

namespace gameserver
{
namespace bankerrooms
{
const std::vector<BankerRound> kNoRounds;
constexpr size_t kKeptRounds = 10000;
} // namespace bankerrooms

std::optional<int64_t> BankerField(const std::map<std::string, std::string>& fields, const char* key)
{
    auto found = fields.find(key);
    if (found == fields.end())
        return std::nullopt;
    return ParseAmount(found->second);
}

bool BankerRooms::AddRoom(const std::string& name, const TableRules& rules, int64_t now)
{
    if (HasRoom(name))
        return false;
    Room& room = m_Rooms[name];
    room.name = name;
    room.three = rules.kind == TableKind::BankerThree;
    TableRules tableRules = rules;
    // The banker table's winner banner stands for its time and its fade after the result; the
    // next round waits a second more, as the table's client reads the result a frame or two
    // after the server sends it. Its number, count-down and bets beside the banner read as that
    // round's result ("ANN won 500" by the next round's "Your bet 500").
    if (!room.three)
        tableRules.winnerPauseMs =
            int64_t((GameLiterals::TableA::kWinnerBannerSeconds + GameLiterals::TableA::kWinnerBannerFadeSeconds) * 1000.0f) + kWinnerPauseMarginMs;
    room.table = std::make_unique<BankerTable>(tableRules);
    const int seats = BankerRules::SeatsOf(room.table->Rules().kind);
    // The bank and the bots sit under plain names; their money is the room's accounts of them.
    room.banker = "Banker";
    // The house's bank: its own balance, once, of which a tenth is on the table at a time.
    const std::string bankAccount = HouseSeatAccount(name, room.banker);
    m_Ledger->SetBalance(bankAccount, kBankroll);
    const int64_t bank = kBankroll / 10;
    if (m_Ledger->Debit(bankAccount, bank) && room.table->SeatBanker(room.banker, bank))
        room.users[bankAccount] = true;
    // The bots take the seats from the last one down: the bottom seat, the first, stays free for
    // the player who comes in.
    const int bots = std::min(rules.bots, seats - 2);
    for (int i = 1, seat = seats - 1; i <= bots; ++i, --seat)
    {
        if (seat == BankerRules::kBankerSeat)
            --seat;
        const std::string bot = "bot" + std::to_string(i);
        room.bots.push_back(bot);
        Sit(room, bot, seat, true);
    }
    room.table->Advance(now);
    Speak(room);
    return true;
}

bool BankerRooms::IsHouseSeat(const Room& room, const std::string& name)
{
    return name == room.banker || std::find(room.bots.begin(), room.bots.end(), name) != room.bots.end();
}

std::string BankerRooms::AccountOf(const Room& room, const std::string& name)
{
    return IsHouseSeat(room, name) ? HouseSeatAccount(room.name, name) : name;
}

std::string BankerRooms::Account(const std::string& room, const std::string& name) const
{
    auto found = m_Rooms.find(room);
    return found == m_Rooms.end() ? name : AccountOf(found->second, name);
}

const BankerTable* BankerRooms::Table(const std::string& room) const
{
    auto found = m_Rooms.find(room);
    return found == m_Rooms.end() ? nullptr : found->second.table.get();
}

int BankerRooms::Sit(Room& room, const std::string& user, int seat, bool bot)
{
    BankerTable& table = *room.table;
    // The seat takes the top buy-in, or what the balance covers; the table refuses less than
    // its smallest buy-in.
    const std::string account = AccountOf(room, user);
    const int64_t amount = std::min(table.Rules().maxBuyIn, m_Ledger->Balance(account));
    const int taken = table.Sit(user, seat, std::max<int64_t>(amount, 0), bot);
    if (taken < 0)
        return -1;
    m_Ledger->Debit(account, amount);
    room.users[account] = true;
    return taken;
}

void BankerRooms::Watch(Room& room, const std::string& user)
{
    if (std::find(room.watchers.begin(), room.watchers.end(), user) != room.watchers.end())
        return;
    room.watchers.push_back(user);
    for (const std::string& reply : room.three ? TableCSpeaker::State(*room.table) : BankerTableSpeaker::State(*room.table, kHouseJackpot))
        m_Push(user, reply);
}

bool BankerRooms::Request(const std::string& user, const std::string& roomName, const std::string& command,
                          const std::map<std::string, std::string>& fields, int64_t now)
{
    namespace AL = GameLiterals::TableA;
    namespace RL = Game::RoomLiterals;
    auto found = m_Rooms.find(roomName);
    if (found == m_Rooms.end())
        return false;
    if (found->second.three)
    {
        namespace TC = GameLiterals::TableC;
        namespace F = GameLiterals::FifthRoom;
        if (command != TC::CmdTakeSeat && command != TC::CmdSeatRequest && command != TC::CmdShowCards && command != F::kSeatFormBetCommand &&
            command != RL::kRoomActPlaceBet && command != GameLiterals::TableExits::kTableCommand)
            return false;
    }
    const bool ours = found->second.three || command == AL::CmdTakeSeat || command == AL::CmdLeaveSeatRequest || command == RL::kRoomActPlaceBet || command == AL::CmdAutoOption ||
                      command == AL::CmdRevealCards;
    if (!ours)
        return false; // the lobby's and the session's requests in the room stay the extension's
    Room& room = found->second;
    // A player signed in under the name of the room's bank or one of its bots speaks for no
    // seat of the house: his requests there are dropped.
    if (IsHouseSeat(room, user))
        return true;
    BankerTable& table = *room.table;
    // A request in one banker room ends the user's watch of the others.
    for (auto& [other, kept] : m_Rooms)
        if (&kept != &room)
        {
            kept.table->Leave(user);
            kept.watchers.erase(std::remove(kept.watchers.begin(), kept.watchers.end(), user), kept.watchers.end());
            Speak(kept);
        }
    Watch(room, user);
    if (room.three)
        TableCRequest(room, user, command, fields);
    else if (command == AL::CmdTakeSeat)
    {
        // The seat asked for counts from 1; a missing or malformed one is refused as taken.
        const std::optional<int64_t> seat = BankerField(fields, AL::KeySeatNumber);
        const int index = seat && *seat >= 1 && *seat <= BankerRules::kSeats ? int(*seat - 1) : BankerRules::kSeats;
        Sit(room, user, index, false);
    }
    else if (command == AL::CmdLeaveSeatRequest)
        table.Leave(user);
    else if (command == RL::kRoomActPlaceBet)
    {
        const std::optional<int64_t> amount = BankerField(fields, RL::kParamBetAmount);
        table.Bet(user, amount ? *amount : 0);
    }
    else if (command == AL::CmdAutoOption)
    {
        const std::optional<int64_t> option = BankerField(fields, AL::KeyAutoOption);
        table.SetAutoOption(user, option && *option >= 0 && *option <= 3 ? int(*option) : 0);
    }
    table.Advance(now);
    Speak(room);
    return true;
}

bool BankerRooms::TableCRequest(Room& room, const std::string& user, const std::string& command, const std::map<std::string, std::string>& fields)
{
    namespace TC = GameLiterals::TableC;
    namespace F = GameLiterals::FifthRoom;
    namespace RL = Game::RoomLiterals;
    BankerTable& table = *room.table;
    const int seats = int(table.Seats().size());
    if (command == TC::CmdTakeSeat)
    {
        // The seat asked for counts from 1; a missing or malformed one is refused as taken.
        const std::optional<int64_t> seat = BankerField(fields, TC::KeyChosenSeat);
        const int index = seat && *seat >= 1 && *seat <= seats ? int(*seat - 1) : seats;
        return Sit(room, user, index, false) >= 0;
    }
    if (command == TC::CmdSeatRequest || command == GameLiterals::TableExits::kTableCommand)
    {
        // The seated player's request about his seat, or the room dialog's command (its stand-up
        // and its way back to the lobby): he stands up (after the round when his bet is in play).
        // Anyone else is refused, which also lifts the loading overlay the dialog raised.
        if (table.SeatOf(user) < 0)
        {
            m_Push(user, TableCSpeaker::Refusal(BankerEvent{}));
            return false;
        }
        table.Leave(user);
        return true;
    }
    // The bet comes in two forms: the betting panel's confirm (its amount under the rooms' bet
    // key) and the raise panel's seat form (the remote control's room command).
    if (command == F::kSeatFormBetCommand || command == RL::kRoomActPlaceBet)
    {
        const std::optional<int64_t> amount = BankerField(fields, command == RL::kRoomActPlaceBet ? RL::kParamBetAmount : F::kKeyAmountSeatForm);
        return table.Bet(user, amount ? *amount : 0);
    }
    // Show my cards: only a seat holding this round's cards, before the next round clears them.
    const int seat = table.SeatOf(user);
    if (seat < 0 || seat == BankerRules::kBankerSeat || !table.InRound() || table.Seats()[size_t(seat)].card1 == table.NoCard())
    {
        m_Push(user, TableCSpeaker::Refusal(BankerEvent{}));
        return false;
    }
    const std::string shown = TableCSpeaker::ShowCards(table, seat);
    for (const std::string& watcher : room.watchers)
        m_Push(watcher, shown);
    return true;
}

void BankerRooms::TopUps(Room& room)
{
    BankerTable& table = *room.table;
    if (table.InRound())
        return;
    // A broke bot buys back in from its own balance; the bank refills to its tenth.
    for (const std::string& bot : room.bots)
    {
        const int seat = table.SeatOf(bot);
        if (seat < 0 || table.Seats()[size_t(seat)].stack >= BankerRules::MinBet(table.Rules()))
            continue;
        const std::string account = AccountOf(room, bot);
        const int64_t amount = std::min(table.Rules().maxBuyIn, m_Ledger->Balance(account));
        if (amount >= table.Rules().minBuyIn && m_Ledger->Debit(account, amount))
            table.TopUp(seat, amount);
    }
    const int bank = table.SeatOf(room.banker);
    if (bank >= 0)
    {
        const std::string account = AccountOf(room, room.banker);
        const int64_t need = std::min(kBankroll / 10 - table.Seats()[size_t(bank)].stack, m_Ledger->Balance(account));
        if (need > 0 && m_Ledger->Debit(account, need))
            table.TopUp(bank, need);
    }
}

void BankerRooms::Tick(int64_t now)
{
    for (auto& [name, room] : m_Rooms)
    {
        TopUps(room);
        room.table->Advance(now);
        Speak(room);
        if (room.three)
            for (const BankerSpoken& spoken : room.tableC.Clock(*room.table, now))
                for (const std::string& watcher : room.watchers)
                    m_Push(watcher, spoken.text);
    }
}

bool BankerRooms::DealRounds(const std::string& room, int count)
{
    auto found = m_Rooms.find(room);
    if (found == m_Rooms.end())
        return false;
    found->second.table->DealRounds(count);
    return true;
}

bool BankerRooms::CloseBetting(const std::string& room, int64_t now)
{
    auto found = m_Rooms.find(room);
    if (found == m_Rooms.end() || !found->second.table->CloseBetting(now))
        return false;
    Speak(found->second);
    return true;
}

void BankerRooms::Gone(const std::string& user)
{
    for (auto& [name, room] : m_Rooms)
    {
        if (IsHouseSeat(room, user))
            continue;
        room.table->Leave(user);
        room.watchers.erase(std::remove(room.watchers.begin(), room.watchers.end(), user), room.watchers.end());
        Speak(room);
    }
}

void BankerRooms::Speak(Room& room)
{
    BankerTable& table = *room.table;
    for (const BankerEvent& e : table.TakeEvents())
    {
        if (e.type == BankerEventType::StoodUp)
            m_Ledger->Credit(AccountOf(room, e.name), e.amount);
        if (e.type == BankerEventType::Refused)
        {
            m_Push(e.name, room.three ? TableCSpeaker::Refusal(e) : BankerTableSpeaker::Refusal(e));
            continue;
        }
        for (const BankerSpoken& spoken : room.three ? room.tableC.Speak(e, table) : room.speaker.Speak(e, table))
            for (const std::string& watcher : room.watchers)
            {
                const int own = table.SeatOf(watcher);
                const bool dealt = own >= 0 && own != BankerRules::kBankerSeat && table.Seats()[size_t(own)].card1 != table.NoCard();
                if (spoken.seat == -1 || (spoken.seat == kUndealt && !dealt) || (spoken.seat >= 0 && (spoken.seat == own) != spoken.others))
                    m_Push(watcher, spoken.text);
            }
    }
    for (BankerRound& r : table.TakeRecords())
        room.rounds.push_back(r);
    if (room.rounds.size() > bankerrooms::kKeptRounds)
        room.rounds.erase(room.rounds.begin(), room.rounds.begin() + std::ptrdiff_t(room.rounds.size() - bankerrooms::kKeptRounds));
}

const std::vector<BankerRound>& BankerRooms::Rounds(const std::string& room) const
{
    auto found = m_Rooms.find(room);
    return found == m_Rooms.end() ? bankerrooms::kNoRounds : found->second.rounds;
}

int64_t BankerRooms::ChipsInPlay(const std::string& name) const
{
    auto found = m_Rooms.find(name);
    if (found == m_Rooms.end())
        return 0;
    int64_t total = found->second.table->ChipsOnTable();
    for (const auto& [user, seen] : found->second.users)
        total += m_Ledger->Balance(user);
    return total;
}
} // namespace gameserver
