// The lobby rows' room-join flows, one behaviour per game kind (1, 2 and 3, 4, 5, 6, 7): a tap
// joins the row's room on the older game-server client (kind 4 on the newer client, through the
// scene's login flow, when its row's port is the newer client's); when the session is on another host the
// row first reconnects, signs in again and enters the lobby room there; once the server confirms
// the join, the row announces the player to the room's extension with two commands. Every wait
// is a condition polled once a frame, on the row's coroutines; no time-outs. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <any>
#include <functional>
#include <string>

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct LoginFlow;
struct TableRecord4;

// The steps every member shares.
namespace RoomJoinFlowSupport
{
// The room name sent to the server, from the row's name text: lower-cased, rule A or else B
// (or else C when ruleC), rule D when ruleD, then the first character upper-cased (an empty
// name raises the argument error).
std::string NormaliseName(const std::string& text, bool ruleC, bool ruleD);
// Kind 1: rule A, or else rule E; the suffix rule is the member's.
std::string NormaliseKind1Name(const std::string& text);
// The text of a row's label (a missing label raises the null-reference error).
std::string LabelText(OrvexEngine::UI::Text* label);
std::string Utf8OrEmpty(const ScriptString* text);
// The table replies a newer-client table scene reads (the chat line and the balance update) in a
// login flow's reply-type table, and out of it again: the lobby's row while it joins, the first
// card room while it plays.
void PutTableReplyTypes(LoginFlow& flow);
void TakeTableReplyTypes(LoginFlow& flow);

// The reconnection shared by the rows: disconnect, wait for the drop, switch host and port,
// connect, wait, sign in, wait; then the join part of the member. afterSignIn runs once the
// sign-in is confirmed (kind 0 starts its keep-alive there); hostLine logs host:port (kind 0);
// warnOnConnect writes the fixed warning once connected (the room rows).
struct ReconnectOptions
{
    bool warnOnConnect = true;
    bool hostLine = false;
    std::function<void()> afterSignIn;
};
ScriptCoroutine Reconnect(ScriptRef<OrvexEngine::MonoBehaviour> row, std::string host, int32_t port, ReconnectOptions options);
// Waits until the flag is set, then sends commands A and B to the session's extension.
ScriptCoroutine AnnounceWhenJoined(ScriptRef<OrvexEngine::MonoBehaviour> row, bool* flag);
void Announce();
} // namespace RoomJoinFlowSupport

// The fields every room row has; each member adds its own.
struct RoomJoinRow : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> RoomLabel;
    ScriptRef<ScriptString> Host;
    int32_t Port;
};

struct RoomJoinFlow1 : RoomJoinRow
{
    ScriptRef<OrvexEngine::UI::Text> RoomKindLabel;
    ScriptRef<ScriptString> DisplayName;
    static bool& Joined();
    void Join();
    ScriptCoroutine ReconnectAndJoin();
    void JoinSteps(bool reconnecting);
};

struct RoomJoinFlow2 : RoomJoinRow
{
    static bool& Joined();
    void Join();
    ScriptCoroutine ReconnectAndJoin();
    void JoinSteps(bool reconnecting);
};

// Kind 4: over the older client (the shared reconnection in one coroutine, the lobby room
// entered again even on the same host) or, when the row's port is the newer client's, over the
// login flow: connect and sign in when needed, then join the room; once the newer client
// confirms the join, the row fills the selected kind-4 record from its stakes and limit labels,
// hands the login flow's connection over to the table scene (ConnectionHandOver) and loads it.
struct RoomJoinFlow4 : RoomJoinRow
{
    ScriptRef<OrvexEngine::UI::Text> StakesLabel;
    ScriptRef<OrvexEngine::UI::Text> LimitLabel;
    // The row's own amounts (its stakes and limit), which the lobby's builders write with the
    // row's address: the labels show 1,000 and more abbreviated ("2K", "1.2K"), which no reading
    // gives back exactly. A row the builders never wrote reads its labels.
    double RecordFirstStake;
    double RecordSecondStake;
    double RecordLimit;
    bool HasRecordAmounts;
    // The newer client's port: a row on it joins over the login flow. A run setting (the
    // Player's --newer-game-port), 9933 unless the run names another.
    static inline int32_t NewerClientPort = 9933;
    // A port of 1 to 65535 in decimal digits; false (the port unchanged) otherwise.
    static bool ParsePort(const std::string& text, int32_t& port);
    static bool& Joined();
    void Join();
    ScriptCoroutine JoinOverLegacyClient(std::string host, int32_t port, std::string name);
    ScriptCoroutine JoinOverNewerClient(std::string host, int32_t port, std::string name);
    // The newer client's joined room (a ServerRoom reference in the value).
    void OnNewerRoomJoined(const std::any& room);
    // The stakes ("1K/2K", group separators allowed) and the limit (a plain number) from the
    // labels: the index-out-of-range failure without a second stake, the format failure for a
    // text that is no number.
    void ReadAmountLabels(TableRecord4& record) const;
    // The table replies (chat, balance) in the login flow's reply-type table, from the join
    // request until the row goes away.
    void RegisterReplyTypes();
    void UnregisterReplyTypes();
    // Teardown: the join handler and the reply types go.
    void OnDestroy();

};

struct RoomJoinFlow5 : RoomJoinRow
{
    ScriptRef<OrvexEngine::UI::Text> OccupancyLabel;
    static bool& Joined();
    void Join();
    ScriptCoroutine ReconnectAndJoin();
    void JoinSteps(bool reconnecting);
    // The table size from the occupancy label ("3/5" gives 5); 4 without a usable text, 0
    // when the second part is no number.
    int32_t ReadTableSize();
};

struct RoomJoinFlow6 : RoomJoinRow
{
    ScriptRef<ScriptString> RoomName;
    static bool& Joined();
    void Join();
    ScriptCoroutine ReconnectAndJoin();
    void JoinSteps(bool reconnecting);
};

struct RoomJoinFlow7 : RoomJoinRow
{
    ScriptRef<ScriptString> RoomName;
    static bool& Joined();
    void Join();
    ScriptCoroutine ReconnectAndJoin();
    void JoinSteps(bool reconnecting);
};

// Registers the members' script classes (part of RegisterGameScriptClasses).
void RegisterRoomJoinFlowClasses();
} // namespace Game
