/*
 * Builds the game server out of its parts and gives callers on other threads a way in. The
 * constructor makes one event loop, the protocol services on it, one shared ledger and the table
 * houses, then joins them with hooks, so that a request goes from a service through a hook to the
 * screens or the banker rooms and replies go back through the services. Start opens the configured
 * ports and starts the loop last; Stop ends the WebSocket side first, then stands the seats up and
 * ends the loop. Most public methods hand a lambda to the loop's Call and wait, which is why the
 * lambdas may capture locals by reference. Table time comes from ClockMs, which follows either the
 * steady clock or a clock moved by AdvanceClock.
 */
#include "Tools/GameServer/GameServer.h"

#include "Tools/GameServer/BankerRooms.h"
#include "Tools/GameServer/BinaryProtocolService.h"
#include "Tools/GameServer/BinaryTunnelService.h"
#include "Tools/GameServer/BinaryWebSocketService.h"
#include "Tools/GameServer/LegacyProtocolService.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/TableHouse.h"
#include "Tools/GameServer/TablesFile.h"
#include "Tools/GameServer/TableScreenScript.h"
#include "Tools/GameServer/ThreeCardScreenScript.h"

#include <algorithm>

namespace gameserver
{
// The order of construction matters: the services take the loop by reference, the tunnel takes the
// older service's handler, and the WebSocket endpoint takes the binary service. The hooks are set
// last, when the objects they reach exist. They capture this, so the server must stay at one
// address. Listening is left to Start.
GameServer::GameServer(GameServerOptions options) : m_Options(std::move(options))
{
    m_Loop = std::make_unique<ServerLoop>(m_Options.limits);
    m_Service = std::make_unique<BinaryProtocolService>(*m_Loop, m_Options);
    m_Legacy = std::make_unique<LegacyProtocolService>(*m_Loop, m_Options);
    m_Tunnel = std::make_unique<BinaryTunnelService>(*m_Loop, m_Options.host, &m_Legacy->TunnelHandler());
    // JSON texts are longer than the binary bodies they stand for.
    const size_t maxWebSocketBytes = size_t(m_Options.maxMessageSize) * 4 + 4096;
    // The limit grows with the binary one: the default of 100000 bytes gives 100000 * 4 + 4096 =
    // 404096. The size_t cast comes before the multiplication, so a large setting does not
    // overflow 32-bit arithmetic on a 64-bit build.
    m_WebSocket = std::make_unique<BinaryWebSocketService>(*m_Loop, *m_Service, maxWebSocketBytes);
    // Each protocol's service has its own extension; a user's balance is one, in one ledger.
    m_Ledger = std::make_shared<Ledger>();
    // The opening balances go in before the ledger is given its file and before the services share
    // it.
    for (const auto& [user, balance] : m_Options.startBalances)
        m_Ledger->SetBalance(user, balance);
    m_Ledger->KeepIn(m_Options.ledgerFile);
    m_Service->Extension().ShareLedger(m_Ledger);
    m_Legacy->Extension().ShareLedger(m_Ledger);
    m_Legacy->Extension().SeedCardRooms(m_Options.seed);
    m_Legacy->Extension().SetFirstRoomPause(m_Options.firstRoomPauseMs);
    m_Legacy->Extension().SetFifthRoomPause(m_Options.fifthRoomPauseMs);
    m_House = std::make_unique<TableHouse>(m_Ledger);
    // The push goes through m_Legacy, which already exists here; the lambda reads the member at
    // each call.
    m_Banker = std::make_unique<BankerRooms>(m_Ledger, [this](const std::string& user, const std::string& json) { m_Legacy->PushJson(user, json); });
    for (size_t i = 0; i < m_Options.rooms.size(); ++i)
    {
        const RoomConfig& room = m_Options.rooms[i];
        if (!room.dealer)
            continue;
        TableRules rules = room.table;
        // The room's index keeps rooms with equal table seeds apart. Server seed 1, table seed 5
        // and index 2 give 1000003 + 5 + 2 = 1000010. The index counts the rooms without a dealer
        // too, so inserting or reordering rooms changes the decks of those after them.
        rules.seed = m_Options.seed * 1000003u + rules.seed + i;
        if (rules.kind == TableKind::Banker || rules.kind == TableKind::BankerThree)
            m_Banker->AddRoom(room.name, rules, 0);
        else
            m_House->AddTable(room.name, rules, 0);
    }
    // The first table screen speaks to the dealer rooms over the binary protocol; the dealer
    // clocks count milliseconds from the server's start.
    // Table A2 speaks to them over the older protocol.
    m_Screens = std::make_unique<DealerScreens>(
        *m_House, *m_Ledger,
        [this](const std::string& user, const std::string& command, const std::shared_ptr<TypedObject>& params) {
            m_Service->PushExtension(user, command, params);
        },
        [this](const std::string& user, const LegacyDataObject& reply) { m_Legacy->PushObject(user, reply); });
    // A2 is the default in RoomConfig and needs no call here; just the dealer rooms set to another
    // older table are announced to the screens.
    for (const RoomConfig& room : m_Options.rooms)
        if (room.dealer && room.olderTable != OlderTable::A2)
            m_Screens->SpeakOlderTable(room.name, room.olderTable);
    // The hold'em table learns who sits at a dealer room from its join's players.
    m_Legacy->Extension().SetSeatedLookup([this](const std::string& room) {
        // A room without a dealer gives an empty list. Free seats are skipped but the others keep
        // their own index: with seats 0 and 2 taken, the list holds numbers 0 and 2, not 0 and 1.
        // The balance is looked up under the account the house gives for the seat's name, which
        // need not be that name.
        std::vector<LobbySeatedPlayer> seated;
        if (const TableDealer* dealer = m_House->Dealer(room))
            for (size_t i = 0; i < dealer->Seats().size(); ++i)
            {
                const DealerSeat& seat = dealer->Seats()[i];
                if (seat.occupied)
                    seated.push_back({ seat.name, int(i), seat.stack, m_Ledger->Balance(m_House->Account(room, seat.name)) });
            }
        return seated;
    });
    // A seat left during a hand folds and keeps its stack until the hand is over: the lobby's
    // balance counts it already.
    m_Legacy->Extension().SetReturningLookup([this](const std::string& user) { return m_House->Returning(user); });
    // This is the zero of the undriven clock, so it is set before the hooks that read it. Time
    // therefore counts from construction, not from Start.
    m_Started = std::chrono::steady_clock::now();
    // Turns a time point into table milliseconds. The hooks below keep their own copy, since this
    // local ends with the constructor.
    auto since = [this](std::chrono::steady_clock::time_point now) { return ClockMs(now); };
    // The tick uses the time the loop passes in, while the request hooks below read the steady
    // clock when the request arrives. With a driven clock that is not released, both give the same
    // standing value, however often the loop ticks.
    m_Service->SetTickHook([this, since](std::chrono::steady_clock::time_point now) { TickTables(since(now)); });
    m_Service->SetClock([this] { return ClockMs(std::chrono::steady_clock::now()); });
    m_Service->SetDealerHook([this, since](const std::string& user, const std::string& room, const std::string& command,
                                           const std::vector<RequestValue>& values, std::vector<TableScreenReply>* replies) {
        return m_Screens->Request(user, room, command, values, replies, since(std::chrono::steady_clock::now()));
    });
    m_Service->SetGoneHook([this, since](const std::string& user) { m_Screens->Gone(user, since(std::chrono::steady_clock::now())); });
    m_Legacy->SetDealerHook([this, since](const std::string& user, const std::string& room, const std::string& command,
                                          const std::map<std::string, std::string>& fields) {
        return m_Screens->LegacyRequest(user, room, command, fields, since(std::chrono::steady_clock::now()));
    });
    // One departure is told to each part that may hold a seat for the user over the older
    // protocol, as this hook gets a user name and no room.
    m_Legacy->SetGoneHook([this, since](const std::string& user) {
        m_Screens->Gone(user, since(std::chrono::steady_clock::now()));
        m_Banker->Gone(user);
        m_Legacy->Extension().LeaveFifthRoom(user);
        m_Legacy->Extension().LeaveSecondRoom(user);
        m_Legacy->Extension().LeaveFourthRoom(user);
    });
    // The banker rooms' table speaks JSON over the older protocol.
    m_Legacy->SetJsonDealerHook([this, since](const std::string& user, const std::string& room, const std::string& command,
                                              const std::map<std::string, std::string>& fields) {
        return m_Banker->Request(user, room, command, fields, since(std::chrono::steady_clock::now()));
    });
}

std::vector<HandRecord> GameServer::TableHands(const std::string& room) const
{
    std::vector<HandRecord> hands;
    m_Loop->Call([&] { hands = m_House->Hands(room); });
    return hands;
}

// The banker rooms are asked first; a name they don't know goes to the house, whose answer then
// decides whether the room was found.
bool GameServer::DealHands(const std::string& room, int count)
{
    bool found = false;
    m_Loop->Call([&] { found = m_Banker->HasRoom(room) ? m_Banker->DealRounds(room, count) : m_House->DealHands(room, count); });
    return found;
}

// The time is read inside the loop call, because ClockMs depends on driven-clock fields that the
// loop thread changes.
bool GameServer::CloseBetting(const std::string& room)
{
    bool closed = false;
    m_Loop->Call([&] { closed = m_Banker->CloseBetting(room, ClockMs(std::chrono::steady_clock::now())); });
    return closed;
}

// The dealer flag wins over the name: a dealer room that bears a scripted table's name still shows
// the figures of its own rules. Other rooms are matched by exact name, and no match gives an empty
// optional.
std::optional<RowStakes> RoomRowStakes(const RoomConfig& room)
{
    if (room.dealer)
        return RowStakesOf(room.table);
    if (room.name == TableScreenScript::kTableName)
        return TableScreenScript::kRowStakes;
    if (room.name == ThreeCardScreenScript::kTableName)
        return ThreeCardScreenScript::kRowStakes;
    return std::nullopt;
}

// Gathers the whole record anew each time and compares its text with the last one written, so no
// table has to report a change. It runs on the loop with each tick, and once in Start before the
// loop thread exists.
void GameServer::KeepTablesFile()
{
    if (m_Options.tablesFile.empty())
        return;
    TablesRecord tables;
    for (const RoomConfig& room : m_Options.rooms)
    {
        // The entry is made before any table is looked for, so a room with no table at all is
        // still listed.
        TableSeats& seats = tables[room.name];
        // The dealer and banker branches fill in just the counts and keep these stakes. The last
        // two branches assign the whole record and so replace the stakes as well.
        seats.stakes = RoomRowStakes(room);
        if (const TableDealer* dealer = m_House->Dealer(room.name))
        {
            seats.seats = int(dealer->Seats().size());
            seats.seated = 0;
            for (const DealerSeat& seat : dealer->Seats())
                seats.seated += seat.occupied ? 1 : 0;
        }
        else if (const BankerTable* banker = m_Banker->Table(room.name))
        {
            // The seats taken at the bank's table: the bank's own among them, as the table shows it.
            seats.seats = int(banker->Seats().size());
            seats.seated = 0;
            for (const BankerSeat& seat : banker->Seats())
                seats.seated += seat.occupied ? 1 : 0;
        }
        else if (const std::optional<TableSeats> scripted = m_Service->ScriptedSeats(room.name))
            seats = *scripted;
        else if (const auto cardRoom = m_Legacy->Extension().CardRoomSeats(room.name))
            seats = TableSeats{ cardRoom->first, cardRoom->second, std::nullopt };
    }
    const std::string text = TablesFileText(tables);
    // The text is remembered after a successful write alone, so a failed write is tried again at
    // the next call even if nothing has changed since.
    if (text != m_TablesWritten && WriteTablesFile(m_Options.tablesFile, text))
        m_TablesWritten = text;
}

// The file is brought up to date before the timers run, so a seat that changes in this tick shows
// in the file from the next one. The card rooms' Tick calls return pairs of user and reply, and
// the sending is done here.
void GameServer::TickTables(int64_t now)
{
    KeepTablesFile();
    m_Service->TickFirstRoom(now);
    m_Screens->Tick(now);
    m_Banker->Tick(now);
    for (const auto& [user, reply] : m_Legacy->Extension().TickFifthRoom(now))
        m_Legacy->PushJson(user, reply);
    for (const auto& [user, reply] : m_Legacy->Extension().TickFourthRoom(now))
        m_Legacy->PushJson(user, reply);
    for (const auto& [user, reply] : m_Legacy->Extension().TickSecondRoom(now))
        m_Legacy->PushJson(user, reply);
    for (const auto& [user, reply] : m_Legacy->Extension().TickFirstRoom(now))
        m_Legacy->PushJson(user, reply);
}

// The true returned tells that the clock is a driven one, not that it moved: after ReleaseClock
// the call changes nothing and still returns true.
bool GameServer::AdvanceClock(int64_t ms)
{
    if (!m_Options.drivenClock)
        return false;
    m_Loop->Call([&] {
        // A released clock keeps its own pace: what still moves it comes too late to count.
        if (m_ClockReleased)
            return;
        // A negative step counts as 0, so the clock can't run backwards; the tables are still
        // ticked.
        m_DrivenMs += std::max<int64_t>(ms, 0);
        // The whole step is one tick at the new time: from 0, a step of 5000 gives a single tick
        // at 5000 and none in between.
        TickTables(m_DrivenMs);
    });
    return true;
}

void GameServer::ReleaseClock()
{
    if (!m_Options.drivenClock)
        return;
    m_Loop->Call([&] {
        // A second release must not set m_ReleasedAt again, or the time that passed since the
        // first would be lost and the clock would fall back to m_DrivenMs.
        if (m_ClockReleased)
            return;
        m_ClockReleased = true;
        m_ReleasedAt = std::chrono::steady_clock::now();
    });
}

int64_t GameServer::ClockNow() const
{
    int64_t now = 0;
    m_Loop->Call([&] { now = ClockMs(std::chrono::steady_clock::now()); });
    return now;
}

// To be called on the loop thread once the loop runs, as the driven fields are changed there
// without a lock.
int64_t GameServer::ClockMs(std::chrono::steady_clock::time_point at) const
{
    // Driven to 3000 and released, the clock reads 3250 a quarter of a second later. A time point
    // taken just before the release would give a negative difference; the max holds the reading at
    // m_DrivenMs instead.
    if (m_Options.drivenClock && m_ClockReleased)
        return m_DrivenMs + std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(at - m_ReleasedAt).count());
    if (m_Options.drivenClock)
        return m_DrivenMs;
    return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(at - m_Started).count());
}

std::vector<BankerRound> GameServer::BankerRounds(const std::string& room) const
{
    std::vector<BankerRound> rounds;
    m_Loop->Call([&] { rounds = m_Banker->Rounds(room); });
    return rounds;
}

// The room's kind decides who counts the chips: the banker rooms if they know the name, otherwise
// the house.
int64_t GameServer::TableChips(const std::string& room) const
{
    int64_t chips = 0;
    m_Loop->Call([&] { chips = m_Banker->HasRoom(room) ? m_Banker->ChipsInPlay(room) : m_House->ChipsInPlay(room); });
    return chips;
}

bool GameServer::Seated(const std::string& room, const std::string& userName) const
{
    bool seated = false;
    m_Loop->Call([&] {
        const TableDealer* dealer = m_House->Dealer(room);
        // SeatOf gives a negative number for a name without a seat. A room the house has no dealer
        // for, a banker room among them, answers false.
        seated = dealer != nullptr && dealer->SeatOf(userName) >= 0;
    });
    return seated;
}

std::vector<ThirdRoomTable::RoundRecord> GameServer::ThirdRoomRounds(const std::string& room) const
{
    std::vector<ThirdRoomTable::RoundRecord> rounds;
    m_Loop->Call([&] { rounds = m_Legacy->Extension().ThirdRoom().Rounds(room); });
    return rounds;
}

// Reads the binary service's own first-room dealer. FirstRoomRounds asks the older protocol's
// extension instead, so a round played over one protocol is looked for in the matching method.
std::vector<FirstRoomTable::RoundRecord> GameServer::FirstRoomNewerRounds(const std::string& room) const
{
    std::vector<FirstRoomTable::RoundRecord> rounds;
    m_Loop->Call([&] { rounds = m_Service->FirstRoomDealer().Rounds(room); });
    return rounds;
}

// Takes the ledger account, where the fifth and fourth rooms' methods take a user.
int64_t GameServer::FirstRoomNewerHeld(const std::string& account) const
{
    int64_t held = 0;
    m_Loop->Call([&] { held = m_Service->FirstRoomDealer().Held(account); });
    return held;
}

std::vector<FirstRoomTable::RoundRecord> GameServer::FirstRoomRounds(const std::string& room) const
{
    std::vector<FirstRoomTable::RoundRecord> rounds;
    m_Loop->Call([&] { rounds = m_Legacy->Extension().FirstRoom().Rounds(room); });
    return rounds;
}

std::vector<FifthRoomTable::RoundRecord> GameServer::FifthRoomRounds(const std::string& room) const
{
    std::vector<FifthRoomTable::RoundRecord> rounds;
    m_Loop->Call([&] { rounds = m_Legacy->Extension().FifthRoom().Rounds(room); });
    return rounds;
}

int64_t GameServer::FifthRoomHeld(const std::string& user) const
{
    int64_t held = 0;
    m_Loop->Call([&] { held = m_Legacy->Extension().FifthRoom().Held(user); });
    return held;
}

std::vector<FourthRoomTable::RoundRecord> GameServer::FourthRoomRounds(const std::string& room) const
{
    std::vector<FourthRoomTable::RoundRecord> rounds;
    m_Loop->Call([&] { rounds = m_Legacy->Extension().FourthRoom().Rounds(room); });
    return rounds;
}

int64_t GameServer::FourthRoomHeld(const std::string& user) const
{
    int64_t held = 0;
    m_Loop->Call([&] { held = m_Legacy->Extension().FourthRoom().Held(user); });
    return held;
}

std::vector<SecondRoomTable::RoundRecord> GameServer::SecondRoomRounds(const std::string& room) const
{
    std::vector<SecondRoomTable::RoundRecord> rounds;
    m_Loop->Call([&] { rounds = m_Legacy->Extension().SecondRoom().Rounds(room); });
    return rounds;
}

int64_t GameServer::SecondRoomHeld(const std::string& account) const
{
    int64_t held = 0;
    m_Loop->Call([&] { held = m_Legacy->Extension().SecondRoom().Held(account); });
    return held;
}

int64_t GameServer::Balance(const std::string& userName) const
{
    int64_t balance = 0;
    m_Loop->Call([&] { balance = m_Ledger->Balance(userName); });
    return balance;
}

std::vector<int64_t> GameServer::BalanceHistory(const std::string& userName) const
{
    std::vector<int64_t> history;
    m_Loop->Call([&] { history = m_Ledger->History(userName); });
    return history;
}

// Both services' extensions hold this same ledger, so the new balance is the one seen over either
// protocol.
void GameServer::SetBalance(const std::string& userName, int64_t balance)
{
    m_Loop->Call([&] { m_Ledger->SetBalance(userName, balance); });
}

// Stops before the members are destroyed, while the services, the house and the ledger that Stop
// relies on still exist.
GameServer::~GameServer()
{
    Stop();
}

// Each negative port setting leaves its endpoint off. The steps before the last line run on the
// caller's thread, with the loop not yet started. A failed listen returns false at once; on a loop
// already running, the call returns true and changes nothing.
bool GameServer::Start(std::string* error)
{
    if (m_Loop->IsRunning())
        return true;
    m_Listener = m_Loop->Listen(m_Options.host, m_Options.port, m_Service.get(), error);
    if (m_Listener < 0)
        return false;
    // The port is read back from the listener, because a setting of 0 lets the system choose.
    // Resume and the tunnel below need the real number.
    m_Port = m_Loop->ListenerPort(m_Listener);
    if (m_Options.legacyPort >= 0)
    {
        const int legacy = m_Loop->Listen(m_Options.host, uint16_t(m_Options.legacyPort), m_Legacy.get(), error);
        if (legacy < 0)
            return false;
        m_LegacyPort = m_Loop->ListenerPort(legacy);
        m_Legacy->SetListenPort(m_LegacyPort);
    }
    m_Tunnel->SetBinaryPort(m_Port);
    // Equal settings mean one listener for both, so the second listen on a taken port is avoided.
    // This covers 0 and 0, where two listens would get two different ports; -1 and -1 is not
    // shared, as both are off.
    const bool sharedHttp = m_Options.tunnelPort >= 0 && m_Options.tunnelPort == m_Options.legacyHttpPort;
    if (m_Options.tunnelPort >= 0)
    {
        const int tunnel = m_Loop->Listen(m_Options.host, uint16_t(m_Options.tunnelPort), m_Tunnel.get(), error);
        if (tunnel < 0)
            return false;
        m_TunnelPort = m_Loop->ListenerPort(tunnel);
        if (sharedHttp)
            m_LegacyHttpPort = m_TunnelPort;
    }
    if (m_Options.legacyHttpPort >= 0 && !sharedHttp)
    {
        // With a port of its own, the older protocol's HTTP handler listens directly instead of
        // being reached through the binary tunnel.
        const int http =
            m_Loop->Listen(m_Options.host, uint16_t(m_Options.legacyHttpPort), &m_Legacy->TunnelHandler(), error);
        if (http < 0)
            return false;
        m_LegacyHttpPort = m_Loop->ListenerPort(http);
    }
    if (m_Options.webSocketPort >= 0)
    {
        if (!m_WebSocket->Start(m_Options.host, uint16_t(m_Options.webSocketPort), error))
            return false;
        m_WebSocketPort = m_WebSocket->Port();
    }
    // The web service may list the tables as soon as the server listens.
    KeepTablesFile();
    // Last, so that the first tick finds the listeners and port numbers in place.
    return m_Loop->Start();
}

void GameServer::Stop()
{
    // The WebSocket thread posts to the loop: it ends first.
    m_WebSocket->Stop();
    // The dealer rooms' seats stand up before the loop ends, their stacks (and a hand in play's
    // bets, the hand called off) back in the ledger: a run that ended in a hand left the player's
    // chips on the table, and the ledger's file never had them. A loop that never ran leaves the
    // house to the caller alone, after the stop.
    if (m_Loop->IsRunning())
        m_Loop->Call([this] { m_House->Close(); });
    // After this no loop thread touches the house, so the Close below can run on the caller's
    // thread.
    m_Loop->Stop();
    m_House->Close();
}

// Concerns the main binary listener alone; the listeners of the older protocol, the tunnel and the
// WebSocket endpoint stay open. Closing and dropping share one loop call, with the listener closed
// first, so a dropped client can't connect again in between.
void GameServer::Suspend()
{
    m_Loop->Call([this] {
        m_Loop->CloseListener(m_Listener);
        // The negative value marks the server as suspended; Resume goes by it.
        m_Listener = -1;
        m_Service->DropAll();
    });
}

bool GameServer::Resume(std::string* error)
{
    bool ok = false;
    m_Loop->Call([&] {
        // Still listening counts as success, so Resume without a Suspend does no harm and opens no
        // second listener.
        if (m_Listener >= 0)
        {
            ok = true;
            return;
        }
        // Uses m_Port rather than the option, which may be 0 and would then bring a port the
        // clients don't know. If this fails, m_Listener stays negative and Resume can be tried
        // again.
        m_Listener = m_Loop->Listen(m_Options.host, m_Port, m_Service.get(), error);
        ok = m_Listener >= 0;
    });
    return ok;
}

bool GameServer::Kick(const std::string& userName, uint8_t reasonIndex)
{
    bool done = false;
    m_Loop->Call([&] { done = m_Service->Kick(userName, reasonIndex); });
    return done;
}

bool GameServer::PushExtension(const std::string& userName, const std::string& command, const std::shared_ptr<TypedObject>& params)
{
    bool done = false;
    m_Loop->Call([&] { done = m_Service->PushExtension(userName, command, params); });
    return done;
}

void GameServer::ReleaseRoomLists()
{
    m_Loop->Call([&] {
        if (m_Legacy)
            m_Legacy->ReleaseRoomLists();
    });
}

std::vector<std::string> GameServer::KeepAlives(const std::string& userName) const
{
    std::vector<std::string> keepAlives;
    m_Loop->Call([&] {
        if (m_Legacy)
            keepAlives = m_Legacy->Extension().KeepAlives(userName);
    });
    return keepAlives;
}

void GameServer::SetTurnTerms(const std::string& userName, const GameExtension::TurnTerms& terms)
{
    m_Loop->Call([&] {
        if (m_Legacy)
            m_Legacy->Extension().SetTurn(userName, terms);
    });
}

// The two lists are joined end to end, not merged by time: a binary command that came before an
// older-protocol one still stands after it.
std::vector<GameCommandRecord> GameServer::GameRecords(const std::string& userName) const
{
    std::vector<GameCommandRecord> records;
    m_Loop->Call([&] {
        if (m_Legacy)
            records = m_Legacy->Extension().Records(userName);
        if (m_Service)
            for (GameCommandRecord& record : m_Service->Extension().Records(userName))
                records.push_back(std::move(record));
    });
    return records;
}

LegacyServerRecord GameServer::LegacyRecord() const
{
    LegacyServerRecord record;
    m_Loop->Call([&] { record = m_Legacy->Record(); });
    return record;
}

// Waits on the caller's thread, not inside Call, which would hold up the loop thread that has to
// handle the closing links.
bool GameServer::WaitForClientsGone(std::chrono::milliseconds limit) const
{
    return m_Loop->WaitForPeersGone(limit);
}

// These are the binary service's counts; what the older protocol received is in LegacyRecord.
GameServerStats GameServer::Stats() const
{
    GameServerStats stats;
    m_Loop->Call([&] { stats = m_Service->Stats(); });
    return stats;
}
} // namespace gameserver

namespace gameserver
{
std::vector<std::string> GameServer::TunnelBodies() const
{
    std::vector<std::string> bodies;
    m_Loop->Call([&] { bodies = m_Tunnel->Bodies(); });
    return bodies;
}

void GameServer::DropTunnelSessions()
{
    m_Loop->Call([&] { m_Tunnel->DropAll(); });
}
} // namespace gameserver

namespace gameserver
{
// Asks the endpoint directly, without going through the loop, unlike the two methods below.
std::vector<std::string> GameServer::WebSocketTexts() const
{
    return m_WebSocket->Texts();
}

void GameServer::CloseWebSocketLinks()
{
    m_Loop->Call([&] { m_WebSocket->CloseAll(); });
}

void GameServer::SendWebSocketBinary(const std::vector<uint8_t>& bytes)
{
    m_Loop->Call([&] { m_WebSocket->SendBinaryToAll(bytes); });
}
} // namespace gameserver
