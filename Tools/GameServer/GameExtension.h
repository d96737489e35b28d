// The game's server extension on the local game server: the command handlers both protocols
// ask before their echo (which stays for unknown commands), and a record of each user's sign-in,
// room joins and commands, in arrival order, for the tests. Older protocol: the sign-in reply
// after the system answer, the two announce commands, session-start (answered with a session
// key), table-list and join-table; the table entry's balance request (answered with the
// balance), table-ready and table-join (answered with the table's entry); after a sign-in, the
// home screen's replies (its sign-in reply, the server list, the balance update and the amount
// levels). Newer protocol: the
// table commands are answered, besides their echo, by the chat line (a chat command) and the
// balance update (the sit-down and bet commands); typed requests are left to the echo, but for
// the first table screen's, which TableScreenScript answers. The lobby's replies of both formats
// are LobbyServerReplies.h's.
// Runs on the server's event-loop thread only.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"
#include "Tools/GameServer/FifthRoomTable.h"
#include "Tools/GameServer/FourthRoomTable.h"
#include "Tools/GameServer/FirstRoomTable.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Tools/GameServer/SecondRoomTable.h"
#include "Tools/GameServer/TableBScript.h"
#include "Tools/GameServer/ThirdRoomTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gameserver
{
// One value of a newer-protocol request as it came: its key, its value kind (the codec's kind
// number: 1 bool, 4 int32, 7 double, 8 text, ...) and its text ("true"/"false", the number, the
// text itself; empty for a null, an array or an object).
struct RequestValue
{
    std::string key;
    int32_t kind = 0;
    std::string text;
    bool operator==(const RequestValue&) const = default;
};

// One recorded step of a user: "signIn", "join" (detail: the room name) or an extension command
// (detail: the command name) with its parameters' texts by key; a newer-protocol command also
// keeps every value with its kind, in put order.
struct GameCommandRecord
{
    std::string kind;   // "signIn", "join" or "command"
    std::string detail;
    std::map<std::string, std::string> params;
    std::vector<RequestValue> values;
};

// The extension commands among records, in order: all of them, or only those named name.
std::vector<GameCommandRecord> CommandRecords(const std::vector<GameCommandRecord>& records, const std::string& name = {});
// The names of the extension commands among records, in order.
std::vector<std::string> CommandNames(const std::vector<GameCommandRecord>& records);

// An extension reply of the newer protocol: its command and its text and 64-bit values.
struct NewerReply
{
    std::string command;
    std::map<std::string, std::string> texts;
    std::map<std::string, int64_t> longs;
};

class GameExtension
{
public:
    void NoteSignIn(const std::string& user);
    // A room join; tableRoom is false for a room of the server's default group (the lobby's).
    void NoteRoomJoin(const std::string& user, const std::string& room, bool tableRoom = true);
    // An extension command of the older protocol: recorded; the extra entries to add to the
    // echoed answer (session-start's session key), or nothing.
    std::map<std::string, std::string> HandleLegacyCommand(const std::string& user, const std::string& command,
                                                           const std::map<std::string, std::string>& params);
    // The extension's sign-in reply, sent after the system answer: its command and fields.
    std::map<std::string, std::string> SignInReply(const std::string& user, bool success, const std::string& error) const;

    // A command of the newer protocol (parameters: the texts of its integer and text values;
    // values: all of its values in put order): recorded. The answer is the error flag the
    // echoed reply gains: the server switch with a positive number is accepted (false); any
    // other switch number and every other command are echoed as they came (nothing).
    std::optional<bool> HandleNewerCommand(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params,
                                           std::vector<RequestValue> values = {});

    // The replies a table command of the newer protocol gets after its echo: the chat line back
    // to the sender, or the user's chips at the table after a sit-down (the buy-in, moved from
    // the ledger's balance) or a bet (taken from them); a sit-down or bet with a missing,
    // malformed, negative or uncovered amount changes nothing and gets none. Other commands: none.
    std::vector<NewerReply> TableReplies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params);

    // The home screen's replies after a successful sign-in of the older protocol, in the
    // data-object format: its sign-in reply, the server list (this server, at address) and the
    // balance update; then the amount-levels reply's JSON object (the amount as a grouped text).
    std::vector<LegacyDataObject> HomeReplies(const std::string& user, const std::string& address) const;
    std::string AmountLevelsJson(const std::string& user) const;
    // The JSON replies a JSON command gets after its echo: the three-card table's scripted round
    // while the user's last joined room is one of its rooms, else the banker table's scripted
    // hand (both tables take a seat with the same command); then the lobby's, the fifth room's,
    // the first room's and, in the third room's rooms, the third room's table (FifthRoomScript.h,
    // FirstRoomScript.h, ThirdRoomTable.h); the first card room's table (FirstRoomTable.h) plays
    // room 1 whole, the second room's table its own rooms (SecondRoomTable.h), the one-deal
    // SecondRoomScript.h answers that room's requests elsewhere; the fourth room's table
    // (FourthRoomTable.h) plays its rooms.
    std::vector<std::string> JsonReplies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params);
    // The data-object replies a data-object command gets after its echo (the hold'em table's
    // scripted hand while the user is in one of its rooms, the lobby's).
    std::vector<LegacyDataObject> ObjectReplies(const std::string& user, const std::string& command,
                                                const std::map<std::string, std::string>& params);
    // The JSON replies a data-object command gets after those: the fifth room's raise, which its
    // bet panel sends in the data-object format, is its table's.
    std::vector<std::string> ObjectCommandJsonReplies(const std::string& user, const std::string& command,
                                                      const std::map<std::string, std::string>& params);
    // The name of the room the user joined last (empty before any join).
    std::string LastRoom(const std::string& user) const;
    // The hold'em table plays in the table rooms but the three-card ones: true when the room the
    // user joined last is one of them (false before any join and in the lobby's room).
    bool InTableBRoom(const std::string& user) const;

    std::vector<GameCommandRecord> Records(const std::string& user) const;
    // The session's keep-alive pair is counted apart from the records (it arrives every minute,
    // between the game's steps): each entry is the command and the token it carried, "cmd tk".
    std::vector<std::string> KeepAlives(const std::string& user) const;

    // The user's balance in the ledger, which the older protocol's balance request answers
    // (kDefaultLegacyBalance until set).
    int64_t LegacyBalance(const std::string& user) const;
    void SetLegacyBalance(const std::string& user, int64_t balance);
    static constexpr int64_t kDefaultLegacyBalance = Ledger::kDefaultBalance;
    // The ledger is the extension's own until the server gives every protocol's extension the
    // same one.
    void ShareLedger(std::shared_ptr<Ledger> ledger) { m_Ledger = std::move(ledger); }
    Ledger& SharedLedger() { return *m_Ledger; }

    // What the hand that answers a seat taken at the fifth room's table deals the user: the call
    // base, the raise (minRaise) and the chips (FifthRoomScript.h); maxRaise is not sent.
    struct TurnTerms
    {
        int64_t call = 0;
        int64_t minRaise = 200;
        int64_t maxRaise = 5000;
        int64_t chips = 5000;
    };
    TurnTerms Turn(const std::string& user) const;

    // The third room's tables (their settled rounds) and their seed.
    const ThirdRoomTable& ThirdRoom() const { return m_ThirdRoom; }
    // The seats taken at the third or fourth room's table of the room, and its seats; nothing for
    // another room.
    std::optional<std::pair<int32_t, int32_t>> CardRoomSeats(const std::string& room) const
    {
        if (ThirdRoomTable::IsRoom(room))
            return std::make_pair(m_ThirdRoom.SeatedCount(room), ThirdRoomTable::kSeats);
        if (FourthRoomTable::IsRoom(room))
            return std::make_pair(m_FourthRoom.SeatedCount(room), FourthRoomTable::kSeats);
        return std::nullopt;
    }
    void SeedCardRooms(uint64_t seed)
    {
        m_ThirdRoom.Reseed(seed);
        m_FirstRoom.Reseed(seed);
        m_FifthRoom.Reseed(seed);
        m_SecondRoom.Reseed(seed);
        m_FourthRoom.Reseed(seed);
    }
    // The first card room's tables over the older protocol.
    const FirstRoomTable& FirstRoom() const { return m_FirstRoom; }
    // Its clock: the settled rounds whose next round opens (the replies for their users).
    std::vector<std::pair<std::string, std::string>> TickFirstRoom(int64_t now) { return m_FirstRoom.Tick(*m_Ledger, now); }
    void SetFirstRoomPause(int64_t ms) { m_FirstRoom.SetPause(ms); }
    // The second room's tables.
    const SecondRoomTable& SecondRoom() const { return m_SecondRoom; }
    // Its clock: the bets that close and the arranging times that end (the replies for their users).
    std::vector<std::pair<std::string, std::string>> TickSecondRoom(int64_t now) { return m_SecondRoom.Tick(*m_Ledger, now); }
    // The fifth room's table (FifthRoomTable.h): its rounds, its clock (the replies of the rounds
    // it opens, for their users) and a user's end of session.
    const FifthRoomTable& FifthRoom() const { return m_FifthRoom; }
    std::vector<std::pair<std::string, std::string>> TickFifthRoom(int64_t now) { return m_FifthRoom.Tick(*m_Ledger, now); }
    void SetFifthRoomPause(int64_t ms) { m_FifthRoom.SetPause(ms); }
    void LeaveFifthRoom(const std::string& user) { m_FifthRoom.Leave(*m_Ledger, user); }
    // The second card room's seat goes with the user's link: its chips go back to the ledger.
    void LeaveSecondRoom(const std::string& user) { m_SecondRoom.Leave(*m_Ledger, user); }
    // The fourth room's tables (FourthRoomTable.h): their rounds, their clock and a user's end of
    // session.
    const FourthRoomTable& FourthRoom() const { return m_FourthRoom; }
    std::vector<std::pair<std::string, std::string>> TickFourthRoom(int64_t now) { return m_FourthRoom.Tick(*m_Ledger, now); }
    void LeaveFourthRoom(const std::string& user) { m_FourthRoom.Leave(*m_Ledger, user); }
    void SetTurn(const std::string& user, const TurnTerms& terms);
    // Who sits at a room's table (a dealer room's, by its name) when a kind-0 join names it: the
    // join's players list them. Unset, or an empty answer: the joining user alone.
    using SeatedLookup = std::function<std::vector<LobbySeatedPlayer>(const std::string& room)>;
    void SetSeatedLookup(SeatedLookup lookup) { m_SeatedAt = std::move(lookup); }
    // The chips of the user's dealer seats left during a hand: each stack comes back to the
    // ledger only once its hand is over, after the lobby asked for the balance. Unset: none.
    using ReturningLookup = std::function<int64_t(const std::string& user)>;
    void SetReturningLookup(ReturningLookup lookup) { m_Returning = std::move(lookup); }

private:
    std::vector<LobbySeatedPlayer> SeatedAtJoin(const std::string& command, const std::map<std::string, std::string>& params) const;
    // The balance a lobby request's answer carries: the ledger's, and for the lobby's balance
    // request with the stacks already counted that are on their way back from a table left
    // during a hand (it would read less than the ledger holds once the hand is over).
    int64_t LobbyBalance(const std::string& user, const std::string& command) const;

    std::map<std::string, std::vector<GameCommandRecord>> m_Records;
    std::map<std::string, std::vector<std::string>> m_KeepAlives;
    std::map<std::string, bool> m_InTableRoom; // the last join's tableRoom, by user
    int32_t m_NextSessionKey = 1;
    int64_t m_NextBalanceId = 1;
    std::shared_ptr<Ledger> m_Ledger = std::make_shared<Ledger>();
    std::map<std::string, TurnTerms> m_Turns;
    TableBScript m_TableB;
    ThirdRoomTable m_ThirdRoom;
    FirstRoomTable m_FirstRoom;
    FifthRoomTable m_FifthRoom;
    SecondRoomTable m_SecondRoom;
    FourthRoomTable m_FourthRoom;
    SeatedLookup m_SeatedAt;
    ReturningLookup m_Returning;
};
} // namespace gameserver
