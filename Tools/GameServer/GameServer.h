// The local game server: speaks the binary game-server protocol on TCP for the client tests
// and the demo run. It stands on the client's own codec and packet header code, so the two
// cannot drift. One event-loop thread does all the work; the public operations may be called
// from any thread (they run on the loop and wait for it).
#pragma once

#include "Tools/GameServer/Dealer/TableRules.h"
#include "Tools/GameServer/OlderTableWords.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/ServerLoop.h"
#include "Tools/GameServer/TablesFile.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TypedObject;

namespace gameserver
{
class BinaryProtocolService;
class LegacyProtocolService;
class BinaryTunnelService;
class BinaryWebSocketService;
class TableHouse;
class DealerScreens;
class BankerRooms;
struct HandRecord;
struct BankerRound;

// The group of the server's table rooms (the lobby's room is of another): the scripted screens'
// tables play in these alone.
inline constexpr char kTableRoomGroup[] = "tables";

struct RoomConfig
{
    std::string name;
    std::string group = "default";
    int32_t maxUsers = 50;
    std::string password; // empty: the room is open
    // A dealer room: its table's rules (the seed is mixed with the server's).
    bool dealer = false;
    TableRules table{};
    // The older-protocol table a hold'em dealer room speaks to.
    OlderTable olderTable = OlderTable::A2;
};
// The figures the lobby's row of the room shows, as its table plays them: a dealer room's from its
// rules, the newer protocol's scripted tables' from their scripts; none for a room whose table
// sets none here (its lobby record keeps its own). What the server writes in its tables file.
std::optional<RowStakes> RoomRowStakes(const RoomConfig& room);

struct GameServerOptions
{
    std::string host = "127.0.0.1";
    uint16_t port = 9933;            // 0: the system picks one (tests)
    std::string realm = "Poker";     // the one realm users sign in to
    int32_t compressionThreshold = 1024;
    int32_t maxMessageSize = 100000;
    int32_t reconnectionSeconds = 0; // offered at sign-in; a dropped session is kept this long
    // Known users and their passwords; a name not listed signs in with any password.
    std::map<std::string, std::string> passwords;
    std::vector<RoomConfig> rooms = {{"Lobby", "default", 500, ""}, {"Table 1", kTableRoomGroup, 9, ""},
                                     {"Table 2", kTableRoomGroup, 9, ""}, {"Table 3", kTableRoomGroup, 9, ""}};
    ServerLoopLimits limits;
    // The dealer tables' seed: one seed, one run of decks.
    uint64_t seed = 1;
    // Where the ledger keeps every balance for the local web service to read (Ledger::KeepIn);
    // empty: nowhere.
    std::string ledgerFile;
    // Where the server writes the rooms it runs and the players seated at each dealer room's
    // table as they change (TablesFile.h), for the local web service's lobby lists; empty:
    // nowhere.
    std::string tablesFile;
    // Balances the ledger starts with, by user name (a user not listed starts at
    // Ledger::kDefaultBalance): a local run's account may hold more than one top buy-in.
    std::map<std::string, int64_t> startBalances;
    // The older text protocol and its HTTP tunnel: -1 off, 0 the system picks (tests).
    int32_t legacyPort = -1;
    int32_t legacyHttpPort = -1;
    // The binary protocol's HTTP tunnel: -1 off, 0 the system picks (tests). On the older
    // protocol's HTTP port (the same number, 0 included) it shares that one listener.
    int32_t tunnelPort = -1;
    // The binary protocol's WebSocket endpoint (JSON packets in text frames): -1 off, 0 the
    // system picks (tests).
    int32_t webSocketPort = -1;
    // The first card room over the binary protocol answers with its one scripted deal (a fixed
    // shoe, FirstRoomNewerScript.h) instead of the dealer's rounds: for the tests that need it.
    bool scriptedFirstRoom = false;
    // The dealer tables' clock (turn time-outs, bots' delays, the pauses, betting times): false
    // the server's own steady clock; true a clock that stands at 0 until AdvanceClock moves it,
    // so a test, not the machine's speed, decides when a turn runs out.
    bool drivenClock = false;
    // How long the first and fifth card rooms' settled rounds stand before their next rounds open
    // (the older protocol's tables; milliseconds of the dealer tables' clock). A run on the
    // server's own clock that samples the result by a Player's frames may ask for more than a
    // player needs: on a slow machine a few seconds are few frames (a road whose Player drives
    // the clock needs no more: its seconds are frames).
    int64_t firstRoomPauseMs = FirstRoomTable::kNextRoundMs;
    int64_t fifthRoomPauseMs = FifthRoomTable::kNextRoundMs;
    // Not empty: the data-object confirmation of an accepted sign-in is an error answer with
    // this message (the extension refuses what the protocol accepted), for the tests of the
    // clients that wait on it.
    std::string signInConfirmationError;
    // Room-list requests wait unanswered until ReleaseRoomLists: for the tests of the clients
    // that must not join a room before the list is in.
    bool holdRoomLists = false;
};

// What the older-protocol side received, for the tests (the last 256 of each).
struct LegacyServerRecord
{
    std::vector<std::string> messages;      // every message text, from both sides
    std::vector<std::string> tunnelBodies;  // HTTP request bodies as received
    std::vector<std::string> signedInNames; // in sign-in order
    std::vector<std::string> errors;        // requests dropped as malformed
};

// Counts the server keeps for the tests and the log.
struct GameServerStats
{
    std::map<int32_t, int64_t> requestsByAction; // system actions by id; extension commands as 13
    int64_t packetsIn = 0;
    int64_t packetsOut = 0;
    int64_t badPackets = 0;
    int32_t connections = 0;
    int32_t signedIn = 0;
};

class GameServer
{
public:
    explicit GameServer(GameServerOptions options = {});
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    uint16_t Port() const { return m_Port; }
    // The file the ledger keeps its balances in (GameServerOptions::ledgerFile), empty for none.
    const std::string& LedgerFile() const { return m_Options.ledgerFile; }
    const std::string& TablesFile() const { return m_Options.tablesFile; }

    // Drops every connection and stops listening; sessions kept for reconnection stay kept.
    void Suspend();
    // Listens again on the same port.
    bool Resume(std::string* error = nullptr);

    // Sends a disconnection notice (reason index 0..2) to the named user and closes its link.
    bool Kick(const std::string& userName, uint8_t reasonIndex);
    // Sends the named user a newer-protocol extension message it did not ask for (a scripted
    // push: command and parameter object); false when the user is not connected.
    bool PushExtension(const std::string& userName, const std::string& command, const std::shared_ptr<TypedObject>& params);

    GameServerStats Stats() const;

    // Waits until every client connection to the server's listeners has closed and everything
    // read before each close was handled (ServerLoop::WaitForPeersGone): what a client sent last
    // before it went can reach the server after the client's process has ended, so a test reads
    // the records of a finished client only after this. A binary tunnel session's link is the
    // server's own and stays until its session ends; the WebSocket endpoint's links are not
    // waited for. The limit only bounds a client that never closes: false when it passed.
    bool WaitForClientsGone(std::chrono::milliseconds limit) const;

    // The one ledger both protocols' services keep balances in.
    int64_t Balance(const std::string& userName) const;
    void SetBalance(const std::string& userName, int64_t balance);
    // Every balance the user has held in the ledger, in order (Ledger::History).
    std::vector<int64_t> BalanceHistory(const std::string& userName) const;
    // The finished hands of a dealer room, in order (the latest 10,000).
    std::vector<HandRecord> TableHands(const std::string& room) const;
    // A dealer room whose rules deal no hands (TableRules::dealsHands false) deals the next
    // count hands (a banker room: opens the next count rounds), each at the first tick when it
    // is due (TableDealer::DealHands, BankerTable::DealRounds): a test holds the table between
    // hands for as long as its checks take. false for no such room.
    bool DealHands(const std::string& room, int count);
    // A banker room's betting ends now (BankerTable::CloseBetting): a test whose betting time is
    // longer than it takes closes it once its bets are in. false for no banker room betting.
    bool CloseBetting(const std::string& room);
    // Moves a driven clock (GameServerOptions::drivenClock) on by ms; the tables' timers that
    // came due have run when it returns (what they said is queued on the links, in order).
    // false on the server's own clock.
    bool AdvanceClock(int64_t ms);
    // A driven clock runs on from where it stands at the pace of the server's own clock, as if
    // it had never been driven (what drives it is gone: a road's Player has exited and its seat's
    // last hand must still end). Nothing on the server's own clock.
    void ReleaseClock();
    // What the dealer tables' clock reads now (milliseconds from the server's start, or the
    // driven clock's).
    int64_t ClockNow() const;
    // The finished rounds of a banker room, in order (the latest 10,000).
    std::vector<BankerRound> BankerRounds(const std::string& room) const;
    // A dealer room's chips: the balances of everyone who sat at its table plus the chips on
    // it (stacks, bets, pots); play never changes it.
    int64_t TableChips(const std::string& room) const;
    // Whether the user holds a seat at a dealer room's hold'em or three-card table: a seat whose
    // player left in a hand holds it until the pause after the hand is over.
    bool Seated(const std::string& room, const std::string& userName) const;
    // The settled rounds of a third-room table (the older protocol's), in order.
    std::vector<ThirdRoomTable::RoundRecord> ThirdRoomRounds(const std::string& room) const;
    // The settled rounds of a first card room's table (the older protocol's), in order.
    std::vector<FirstRoomTable::RoundRecord> FirstRoomRounds(const std::string& room) const;
    // The same over the binary protocol, and the chips its tables hold of an account (its seat's
    // chips and stakes).
    std::vector<FirstRoomTable::RoundRecord> FirstRoomNewerRounds(const std::string& room) const;
    int64_t FirstRoomNewerHeld(const std::string& account) const;
    // The fifth room's settled rounds, in order, and the chips its table holds of a user.
    std::vector<FifthRoomTable::RoundRecord> FifthRoomRounds(const std::string& room) const;
    int64_t FifthRoomHeld(const std::string& user) const;
    // The fourth room's settled rounds, in order, and the chips its tables hold of a user.
    std::vector<FourthRoomTable::RoundRecord> FourthRoomRounds(const std::string& room) const;
    int64_t FourthRoomHeld(const std::string& user) const;
    // The second card room's settled rounds, and the chips its tables hold of an account.
    std::vector<SecondRoomTable::RoundRecord> SecondRoomRounds(const std::string& room) const;
    int64_t SecondRoomHeld(const std::string& account) const;

    // The older protocol's ports (0 while it is off) and record.
    uint16_t LegacyPort() const { return m_LegacyPort; }
    uint16_t LegacyHttpPort() const { return m_LegacyHttpPort; }
    LegacyServerRecord LegacyRecord() const;
    // What the game's extension recorded of the user, the older protocol's steps first, each
    // protocol's in arrival order.
    std::vector<GameCommandRecord> GameRecords(const std::string& userName) const;
    // The terms of the hand the older protocol answers the user's seat taken at the fifth room with.
    void SetTurnTerms(const std::string& userName, const GameExtension::TurnTerms& terms);
    // The older protocol's keep-alive pair of the user, "command token" each.
    std::vector<std::string> KeepAlives(const std::string& userName) const;
    // Answers the room-list requests held so far (holdRoomLists), and every later one at once.
    void ReleaseRoomLists();

    // The binary protocol's HTTP tunnel port (0 while it is off), its request bodies as
    // received, and a way to end every tunnel session.
    uint16_t TunnelPort() const { return m_TunnelPort; }
    std::vector<std::string> TunnelBodies() const;
    void DropTunnelSessions();

    // The WebSocket endpoint's port (0 while it is off), its text frames as received (the
    // last 256), the closing handshake with every WebSocket link, and one binary frame to each.
    uint16_t WebSocketPort() const { return m_WebSocketPort; }
    std::vector<std::string> WebSocketTexts() const;
    void CloseWebSocketLinks();
    void SendWebSocketBinary(const std::vector<uint8_t>& bytes);

private:
    // The dealer tables' clock: milliseconds since the server was made, or the driven clock's.
    int64_t ClockMs(std::chrono::steady_clock::time_point at) const;
    // Runs the tables' timers at the clock's now.
    void TickTables(int64_t now);
    // Writes the tables file when what it would hold changed (loop thread).
    void KeepTablesFile();
    std::string m_TablesWritten;

    GameServerOptions m_Options;
    std::chrono::steady_clock::time_point m_Started; // the dealer tables' clock's zero
    int64_t m_DrivenMs = 0;                           // the driven clock, read on the loop
    // Once released, the driven clock is m_DrivenMs plus the real time since then (loop thread).
    bool m_ClockReleased = false;
    std::chrono::steady_clock::time_point m_ReleasedAt;
    std::unique_ptr<ServerLoop> m_Loop;
    std::shared_ptr<Ledger> m_Ledger;
    std::unique_ptr<TableHouse> m_House;
    std::unique_ptr<DealerScreens> m_Screens;
    std::unique_ptr<BankerRooms> m_Banker;
    std::unique_ptr<BinaryProtocolService> m_Service;
    int m_Listener = -1;
    uint16_t m_Port = 0;
    std::unique_ptr<LegacyProtocolService> m_Legacy;
    uint16_t m_LegacyPort = 0;
    uint16_t m_LegacyHttpPort = 0;
    std::unique_ptr<BinaryTunnelService> m_Tunnel;
    uint16_t m_TunnelPort = 0;
    std::unique_ptr<BinaryWebSocketService> m_WebSocket;
    uint16_t m_WebSocketPort = 0;
};
} // namespace gameserver
