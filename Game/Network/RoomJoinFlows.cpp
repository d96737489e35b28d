/*
 * Takes the player from a tapped lobby row into a named room, and holds the reconnection steps
 * that the numbered-table row uses too. Kinds 1, 2, 5, 6 and 7 share one path: Join calls
 * ReconnectOrJoin, which runs JoinSteps at once or after Reconnect has moved the session to the
 * row's host. JoinSteps clears the kind's flag, sends the normalised room name and starts a
 * coroutine that waits for the flag and then announces the player. Kind 4 picks one of two clients
 * by port, and its newer path ends in loading a table scene. Replies arrive through shared flags
 * and fields, so each is reset before the request it answers.
 */
#include "Game/Network/RoomJoinFlows.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Commands.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Network/TablePayloads.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Transport/Requests.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace Game
{
namespace Literals = GameLiterals::Network;

namespace RoomJoinFlowSupport
{
namespace
{
std::string LowerCase(const std::string& text) { return LowerCaseRoot(text); }

// Text of blanks and line breaks alone gives an empty string. For " ab " the first kept position
// is 1 and the last is 2, so two characters are copied.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void Warn(const std::string& prefix, const std::string& value)
{
    OrvexEngine::Debug::LogWarning(ScriptStringNew((prefix + value).c_str()).Get());
}

void Log(const std::string& prefix, const std::string& value)
{
    OrvexEngine::Debug::Log(ScriptStringNew((prefix + value).c_str()).Get());
}

void JoinFlowClickSound() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }
void JoinFlowShowLoading() { UIManager::GetInstance()->ShowLoading(false, true); }
LegacyServerClient& SessionClient() { return SessionManager::GetInstance()->GetClient(); }

// The row joins its room by the normalised name and waits for the confirmation.
void JoinAndAnnounce(OrvexEngine::MonoBehaviour* row, const std::string& name, bool* flag)
{
    // The room joined now is the older client's: the table exits and the room dialog send over
    // the client of the room entered last, which a card room of the newer client may have been.
    RoomController1::UseNewerClient = false;
    // The caller must have cleared the flag before this point; a true left from an earlier join
    // would let the announcement go out before the new room is entered.
    SessionClient().JoinRoom(name);
    // The coroutine keeps the bare pointer across frames. The callers pass a flag from
    // RoomJoinFlags, which doesn't belong to the row.
    row->StartCoroutine(AnnounceWhenJoined(ScriptRef<OrvexEngine::MonoBehaviour>(row), flag));
}
} // namespace

std::string Utf8OrEmpty(const ScriptString* text)
{
    return text != nullptr ? ScriptStringToUtf8(text) : std::string();
}

// A missing label is an error and raises, while a label whose text is null reads as an empty
// string.
std::string LabelText(OrvexEngine::UI::Text* label)
{
    if (label == nullptr)
        RaiseNullReferenceError();
    return Utf8OrEmpty(label->get_text().Get());
}

// Rules A, B and C exclude one another: B is tried only when A replaced nothing, and C only when B
// replaced nothing either and the caller allows it. The text is lower-cased first, so the rules
// work on lower-case names, and the first letter is raised at the end.
std::string NormaliseName(const std::string& text, bool ruleC, bool ruleD)
{
    std::string name = LowerCase(text);
    if (!ReplaceAll(name, Literals::kRuleAFind, Literals::kRuleAReplace))
        if (!ReplaceAll(name, Literals::kRuleBFind, Literals::kRuleBReplace) && ruleC)
            ReplaceAll(name, Literals::kRuleCFind, Literals::kRuleCReplace);
    // Rule D stands apart from the chain above: it looks at the name as A, B or C left it and may
    // apply on top of one of them.
    if (ruleD && name.find(Literals::kRuleDWhen) != std::string::npos)
        ReplaceAll(name, Literals::kRuleDFind, Literals::kRuleDReplace);
    return GameUtility::CapitalizeFirst(name);
}

// Unlike NormaliseName, the result stays in lower case in two of three cases: after a rule A
// replacement, and when the rule E text is absent. The first letter is raised only when that text
// is found.
std::string NormaliseKind1Name(const std::string& text)
{
    std::string name = LowerCase(text);
    if (ReplaceAll(name, Literals::kRuleAFind, Literals::kRuleAReplace))
        return name;
    if (name.find(Literals::kRuleEWhen) != std::string::npos)
        return GameUtility::CapitalizeFirst(name);
    return name;
}

// The parameters are taken by value because the body goes on after the caller's expression has
// ended, when a reference to a temporary host string would dangle. Reconnecting is still true on
// return; the caller clears it once its own join is sent.
ScriptCoroutine Reconnect(ScriptRef<OrvexEngine::MonoBehaviour> row, std::string host, int32_t port, ReconnectOptions options)
{
    SessionManager* session = SessionManager::GetInstance();
    // Step 1.
    session->Reconnecting = true;
    session->GetClient().Disconnect();
    // Step 2.
    while (session->Connected)
        co_yield ScriptRef<ScriptObject>();
    // Reached only after the old connection has reported itself closed. Without that wait,
    // Connected would still be true from the old host and step 3 would pass at once.
    session->SetHost(host);
    session->Port = port;
    session->SetSettingsValue(host);
    if (options.hostLine)
        Log(host + Literals::kHostPortSeparator, std::to_string(port));
    session->ConnectClient();
    // Step 3.
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    if (options.warnOnConnect)
        Warn(Literals::kReconnectedLine, std::string());
    // The value may be left from the earlier host, so it is cleared before the login is sent and
    // the next wait ends on the new reply.
    session->LoggedIn = false;
    session->GetClient().SendLogin(session->Zone, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), session->GetLoginCredential());
    // Step 4.
    while (!session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    // An optional hook, skipped when empty. It runs while signed in but before the lobby room is
    // requested.
    if (options.afterSignIn)
        options.afterSignIn();
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Reset before the request, because the wait below ends on any non-null room, including one
    // joined earlier.
    events->JoinedRoom = nullptr;
    session->GetClient().JoinRoom(NetworkEvents::LobbyRoomName);
    // The wait of step 5; the caller goes on from there.
    while (!events->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();
    (void)row;
}

void Announce()
{
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    // Read once so that both messages go to the same room. Announce must run after the join is
    // confirmed, when the active room is the one just entered.
    const int32_t room = client.GetActiveRoomId();
    LegacyTable first;
    first.emplace_back(LegacyKey(std::string(Literals::kAnnounceKeyVersion)), LegacyValue(session->GetGameVersion()));
    client.SendExtensionMessage(session->ExtensionName, Literals::kAnnounceCommandA, first, LegacyLiterals::kJsonFormat, room);
    LegacyTable second;
    second.emplace_back(LegacyKey(std::string(Literals::kAnnounceKeyPlayer)), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
    client.SendExtensionMessage(session->ExtensionName, Literals::kAnnounceCommandB, second, LegacyLiterals::kJsonFormat, room);
}

// Polls the flag while yielding, then announces once and ends. The flag is only read here, so the
// next join has to clear it.
ScriptCoroutine AnnounceWhenJoined(ScriptRef<OrvexEngine::MonoBehaviour> row, bool* flag)
{
    while (!*flag)
        co_yield ScriptRef<ScriptObject>();
    Announce();
    (void)row;
}
} // namespace RoomJoinFlowSupport

using namespace RoomJoinFlowSupport;

namespace
{
std::string RowHost(const RoomJoinRow& row) { return Utf8OrEmpty(row.Host.Get()); }
// An exact comparison of the host texts. A row with no Host reads as an empty string and so
// differs from a session that has one.
bool OnAnotherHost(const RoomJoinRow& row) { return SessionManager::GetInstance()->GetHost() != RowHost(row); }

// The member's reconnection: the shared steps, then the join in its reconnection form.
template<class Member>
ScriptCoroutine ReconnectThenJoin(Member* member)
{
    ScriptRef<OrvexEngine::MonoBehaviour> row(member);
    {
        ScriptRef<ScriptObject> nested(Reconnect(row, RowHost(*member), member->Port, ReconnectOptions{}).ToEnumerator().Get());
        co_yield nested;
    }
    RoomJoinFlowSupport::JoinFlowShowLoading();
    // Passing true selects the reconnection form, which changes what is logged and, for kind 5,
    // which name rules apply.
    member->JoinSteps(true);
    // Cleared after JoinSteps has sent the room join, since Reconnect leaves it set.
    SessionManager::GetInstance()->Reconnecting = false;
    RoomJoinFlowSupport::JoinFlowShowLoading();
}
// A row on another server reconnects there first (its coroutine joins after); a row on this
// server joins at once, the kinds that say so showing the loading view again before.
template<class Member>
void ReconnectOrJoin(Member* member, bool loadingAgain)
{
    // Runs exactly one of two ways to JoinSteps: through the coroutine with true, or directly with
    // false. Member must provide Host, Port, ReconnectAndJoin and JoinSteps.
    if (OnAnotherHost(*member))
    {
        member->StartCoroutine(member->ReconnectAndJoin());
        return;
    }
    // Kinds 1, 2 and 5 ask for this second showing; kinds 6 and 7 pass false and keep the one from
    // their Join.
    if (loadingAgain)
        RoomJoinFlowSupport::JoinFlowShowLoading();
    member->JoinSteps(false);
}
} // namespace

// ---- Kind 1 --------------------------------------------------------------------------------------

bool& RoomJoinFlow1::Joined() { return RoomJoinFlags::Flow1; }

void RoomJoinFlow1::Join()
{
    JoinFlowClickSound();
    RoomJoinFlowSupport::JoinFlowShowLoading();
    ReconnectOrJoin(this, true);
}

ScriptCoroutine RoomJoinFlow1::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow1::JoinSteps(bool reconnecting)
{
    Joined() = false;
    const std::string label = LabelText(RoomLabel.Get());
    std::string name = NormaliseKind1Name(label);
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Two strings are built from one label here: the display form, kept in DisplayName and
    // SelectedName, and the normalised form with its own suffix, which is sent as the room name.
    // Both are trimmed first so that no blank ends up before the suffix.
    if (LabelText(RoomKindLabel.Get()) == Literals::kKind1SuffixKind)
    {
        const std::string display = Trimmed(label) + Literals::kKind1DisplaySuffix;
        DisplayName = ScriptStringNew(display.c_str());
        name = Trimmed(name) + Literals::kKind1NameSuffix;
        events->SelectedName = display;
        if (!reconnecting)
            Warn(Literals::kJoinWarnPrefix, events->SelectedName);
    }
    else
        events->SelectedName = label;
    Warn(Literals::kJoinWarnPrefix, label);
    JoinAndAnnounce(this, name, &Joined());
}

// ---- Kinds 2 and 3 -------------------------------------------------------------------------------

bool& RoomJoinFlow2::Joined() { return RoomJoinFlags::Flow2; }

void RoomJoinFlow2::Join()
{
    JoinFlowClickSound();
    RoomJoinFlowSupport::JoinFlowShowLoading();
    ReconnectOrJoin(this, true);
}

ScriptCoroutine RoomJoinFlow2::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow2::JoinSteps(bool reconnecting)
{
    const std::string label = LabelText(RoomLabel.Get());
    if (!reconnecting)
        Warn(Literals::kJoinWarnPrefix, label);
    // The key keeps the label as shown on the row; the normalised name below is what the server
    // receives.
    NetworkEvents::GetInstance()->GroupE.Key = label;
    Joined() = false;
    const std::string name = NormaliseName(label, false, false);
    if (reconnecting)
        Warn(Literals::kJoinWarnPrefix, name);
    else
        Log(Literals::kJoinLogPrefix, name);
    JoinAndAnnounce(this, name, &Joined());
}

// ---- Kind 4 --------------------------------------------------------------------------------------

bool& RoomJoinFlow4::Joined() { return RoomJoinFlags::Flow4; }

// Accepts digits alone, with no sign or blank, and writes port only on success, so a caller's
// earlier value survives a refusal. "65536" passes the digit check and fails the range; "0" fails
// it too.
bool RoomJoinFlow4::ParsePort(const std::string& text, int32_t& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    int32_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        // "443" builds up as 4, 44, 443. With at most five digits the value can't pass 99999, so
        // it never overflows.
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

void RoomJoinFlow4::Join()
{
    JoinFlowClickSound();
    RoomJoinFlowSupport::JoinFlowShowLoading();
    const std::string label = LabelText(RoomLabel.Get());
    NetworkEvents::GetInstance()->GroupF.Key = label;
    // Cleared before either coroutine starts; the older client's path waits on this flag without
    // resetting it again.
    Joined() = false;
    const std::string name = NormaliseName(label, false, false);
    const bool newer = Port == NewerClientPort;
    // Written for both outcomes, so a value left by the room entered before can't steer this one.
    RoomController1::UseNewerClient = newer;
    if (newer)
        StartCoroutine(JoinOverNewerClient(RowHost(*this), Port, name));
    else
        StartCoroutine(JoinOverLegacyClient(RowHost(*this), Port, name));
}

// Does its own reconnection instead of calling Reconnect: when the host is unchanged the whole
// block is skipped and the flow starts at the lobby room. Reconnecting is cleared as soon as the
// login is confirmed, before any room is joined.
ScriptCoroutine RoomJoinFlow4::JoinOverLegacyClient(std::string host, int32_t port, std::string name)
{
    SessionManager* session = SessionManager::GetInstance();
    if (session->GetHost() != host)
    {
        session->Reconnecting = true;
        session->GetClient().Disconnect();
        while (session->Connected)
            co_yield ScriptRef<ScriptObject>();
        session->SetHost(host);
        session->Port = port;
        session->SetSettingsValue(host);
        session->ConnectClient();
        while (!session->Connected)
            co_yield ScriptRef<ScriptObject>();
        session->LoggedIn = false;
        session->GetClient().SendLogin(session->Zone, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), session->GetLoginCredential());
        while (!session->LoggedIn)
            co_yield ScriptRef<ScriptObject>();
        session->Reconnecting = false;
    }
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Runs on both paths, so even a session already on this host enters the lobby room again
    // before the named room.
    events->JoinedRoom = nullptr;
    session->GetClient().JoinRoom(NetworkEvents::LobbyRoomName);
    while (!events->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();
    // Sent only after the lobby join is confirmed. The wait for the flag follows here, so Announce
    // is called directly and AnnounceWhenJoined isn't needed.
    session->GetClient().JoinRoom(name);
    while (!Joined())
        co_yield ScriptRef<ScriptObject>();
    Announce();
}

namespace
{
// For steps that can't go on without a login flow: a missing one raises. The teardown uses
// FindInstance instead, where its absence is normal.
LoginFlow& SceneLoginFlow()
{
    LoginFlow* flow = LoginFlow::GetInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    return *flow;
}

// A flow that has no client yet counts as not connected, so callers needn't check for one.
bool FlowConnected(const LoginFlow& flow) { return flow.GetClient() != nullptr && flow.GetClient()->IsConnected(); }

// The table scene a newer-server room plays: a three-card room's (its name's prefix in any
// letter case) the three-card table screen, the first card room's (its name exactly) that room's
// scene, every other room the first table screen.
std::string Kind4NewerTableScene(const std::string& roomName)
{
    // Tested before the prefix and with exact letter case, so this room keeps its own scene
    // whatever the prefix rule would say.
    if (roomName == GameLiterals::FirstRoomNewer::kRoomName)
        return GameLiterals::CardRooms::kRooms[0].scene;
    const std::string prefix = LowerCase(GameLiterals::ThreeCardScene::kRoomPrefix);
    // rfind with position 0 can match only at the start, which makes it a prefix test; both sides
    // are lower-cased first.
    return LowerCase(roomName).rfind(prefix, 0) == 0 ? GameLiterals::ThreeCardScene::kSceneName : Literals::kKind4TableScene;
}

// A stake part of the stakes label: the thousands marker removed (the value then counts in
// thousands), group separators allowed.
double StakeValue(const std::string& part)
{
    std::string text = part;
    // The result is kept because the marker is gone once it is removed: 2 with the marker parses
    // as 2 and returns 2000, while 2 without it returns 2.
    const bool thousands = ReplaceAll(text, Literals::kThousandsMarker, "");
    const double value = GameUtility::ParseNumber(text);
    return thousands ? value * 1000.0 : value;
}
} // namespace

ScriptCoroutine RoomJoinFlow4::JoinOverNewerClient(std::string host, int32_t port, std::string name)
{
    {
        LoginFlow& flow = SceneLoginFlow();
        // Three starting states meet at the wait for loggedIn below. An unconnected flow gets its
        // credentials and address first and then connects; a connected one that isn't signed in
        // only logs in; a signed-in one goes straight on.
        if (!FlowConnected(flow))
        {
            SessionManager* session = SessionManager::GetInstance();
            flow.userName = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName();
            flow.password = session->GetLoginCredential();
            flow.roomKey = session->GetLoginCredential();
            flow.host = host;
            flow.port = port;
            flow.Connect();
            // The flow is looked up again on every pass instead of through the reference above, so
            // the wait doesn't hold on to one instance across frames.
            while (!FlowConnected(SceneLoginFlow()))
                co_yield ScriptRef<ScriptObject>();
        }
        else if (!flow.loggedIn)
            flow.Login();
    }
    while (!SceneLoginFlow().loggedIn)
        co_yield ScriptRef<ScriptObject>();
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Listed once per row: a second tap of the row replaces its handler, other rows' and
    // other screens' handlers stay; the row's teardown takes its handler back.
    events->Callback.Remove(this);
    // The handler captures a bare pointer to the row, so it must not outlive the row. It is
    // removed when it has run, and OnDestroy removes it if it never does.
    events->Callback.Add(this, [row = this](const std::any& room) { row->OnNewerRoomJoined(room); });
    // Done before the join request is sent, so the types are in place when the room's first
    // replies arrive.
    RegisterReplyTypes();
    // The first card room sends its snapshot with the join, while this scene still drains the
    // connection: the room's scene finds it waiting.
    if (name == GameLiterals::FirstRoomNewer::kRoomName)
    {
        // The room's balance line starts as the account's, as the older client's card rooms do.
        GlobalSettings::lastWinAmount = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount();
        // Drops a snapshot left from an earlier visit, so whatever the room's scene finds there
        // belongs to this join.
        events->PendingSnapshot.reset();
        SceneLoginFlow().GetReplyTypes()[Room1Messages::kKindNames[Room1Messages::kSnapshotKind]] = Room1Messages::TypeOf(Room1Messages::kSnapshotKind);
    }
    RoomJoinRequest request{ RoomReference(name) };
    SceneLoginFlow().GetClient()->Send(request);
}

void RoomJoinFlow4::OnNewerRoomJoined(const std::any& room)
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    // The pointer form of any_cast gives null for a value of another type instead of throwing.
    // That case and an empty shared_ptr both raise the null reference error.
    const auto* joined = std::any_cast<std::shared_ptr<ServerRoom>>(&room);
    if (joined == nullptr || !*joined)
        RaiseNullReferenceError();
    events->SelectedId = (*joined)->Id();
    // Once per subscription (the list keeps the running handler alive until it returns).
    events->Callback.Remove(this);
    auto record = std::make_shared<TableRecord4>();
    events->GroupF.Selection = record;
    // The limits come from one number either way: a RecordLimit of 50 gives 500 and 5000. Without
    // ready amounts the same four fields are read from the row's labels.
    if (HasRecordAmounts)
    {
        record->LowerLimit = RecordLimit * 10.0;
        record->UpperLimit = RecordLimit * 100.0;
        record->FirstStake = RecordFirstStake;
        record->SecondStake = RecordSecondStake;
    }
    else
        ReadAmountLabels(*record);
    // The table scene plays on this connection: signed in and in the room (its manager takes it).
    if (LoginFlow* flow = LoginFlow::FindInstance())
        ConnectionHandOver::TakeFromLoginFlow(*flow);
    // Requested last, when the selected id, the table record and the connection are all in place
    // for the next scene. The scene is chosen by the name of the room actually joined, not by the
    // row's label.
    LoadSceneAsync(Kind4NewerTableScene((*joined)->Name()));
}

void RoomJoinFlow4::ReadAmountLabels(TableRecord4& record) const
{
    const std::string stakes = LabelText(StakesLabel.Get());
    std::vector<std::string> parts;
    // Splits at every slash and always adds at least one part: "1/2" gives "1" up to position 1,
    // then starts at 2 and takes the rest. Text without a slash gives a single part.
    for (size_t at = 0;;)
    {
        const size_t slash = stakes.find('/', at);
        parts.push_back(stakes.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    // Two parts are required; further ones are ignored.
    if (parts.size() < 2)
        RaiseIndexOutOfRangeException("The stakes label '%s' has no second part.", stakes.c_str());
    const double first = StakeValue(Trimmed(parts[0]));
    const double second = StakeValue(Trimmed(parts[1]));
    const double limit = GameUtility::ParseNumber(LabelText(LimitLabel.Get()));
    // The record is written only after all three numbers have been read. A limit of 20 gives 200
    // and 2000.
    record.LowerLimit = limit * 10.0;
    record.UpperLimit = limit * 100.0;
    record.FirstStake = first;
    record.SecondStake = second;
}

// Assigns by reply name, so calling it again for a second tap overwrites the same two entries
// instead of adding more.
void RoomJoinFlowSupport::PutTableReplyTypes(LoginFlow& flow)
{
    flow.GetReplyTypes()[ReplyKindName(ReplyKind::Chat)] = ReplyType::Of<ChatReply>();
    flow.GetReplyTypes()[ReplyKindName(ReplyKind::Balance)] = ReplyType::Of<BalanceReply>();
}

// The counterpart of PutTableReplyTypes, with the same two keys. The entries belong to the flow
// and not to a row, and erasing an absent key does nothing.
void RoomJoinFlowSupport::TakeTableReplyTypes(LoginFlow& flow)
{
    flow.GetReplyTypes().erase(ReplyKindName(ReplyKind::Chat));
    flow.GetReplyTypes().erase(ReplyKindName(ReplyKind::Balance));
}

void RoomJoinFlow4::RegisterReplyTypes() { RoomJoinFlowSupport::PutTableReplyTypes(SceneLoginFlow()); }

// Takes back both things that the newer path leaves outside the row: its handler in the callback
// list and the reply types. Either may never have been added, as when the row wasn't tapped.
void RoomJoinFlow4::OnDestroy()
{
    NetworkEvents::GetInstance()->Callback.Remove(this);
    UnregisterReplyTypes();
}

void RoomJoinFlow4::UnregisterReplyTypes()
{
    // The row's teardown: quietly nothing when the scene's login flow is already gone.
    LoginFlow* flow = LoginFlow::FindInstance();
    if (flow == nullptr)
        return;
    RoomJoinFlowSupport::TakeTableReplyTypes(*flow);
}

// ---- Kind 5 --------------------------------------------------------------------------------------

bool& RoomJoinFlow5::Joined() { return RoomJoinFlags::Flow5; }

void RoomJoinFlow5::Join()
{
    JoinFlowClickSound();
    RoomJoinFlowSupport::JoinFlowShowLoading();
    // Set before the host check, so the table size is known on the direct path and on the
    // reconnection path alike.
    RoomController2::SetTableSize(ReadTableSize());
    ReconnectOrJoin(this, true);
}

ScriptCoroutine RoomJoinFlow5::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow5::JoinSteps(bool reconnecting)
{
    const std::string label = LabelText(RoomLabel.Get());
    if (reconnecting)
        Warn(Literals::kJoinWarnPrefix, label);
    NetworkEvents::GetInstance()->GroupG.Key = label;
    Joined() = false;
    // Rule C belongs to the tap path only.
    const std::string name = NormaliseName(label, !reconnecting, false);
    Log(Literals::kJoinLogPrefix, name);
    JoinAndAnnounce(this, name, &Joined());
}

// Reads the number after the first slash, so "2/6" gives 6. A missing label, empty text or text
// with no slash gives the default of 4, but a second part that is no number gives 0, and callers
// must expect both.
int32_t RoomJoinFlow5::ReadTableSize()
{
    // Unlike LabelText, a missing label isn't an error here: it falls back to the default.
    if (!OrvexEngine::Object::op_Implicit(OccupancyLabel.Get()))
        return 4;
    const std::string text = Utf8OrEmpty(OccupancyLabel->get_text().Get());
    if (text.empty())
        return 4;
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return 4;
    const size_t next = text.find('/', slash + 1);
    // For "3/6/9" the slashes are at 1 and 3, so the part starts at 2 and has 3 - 1 - 1 = 1
    // character, the 6.
    const std::string second = text.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
    int32_t value = 0;
    const char* first = second.data();
    const char* last = second.data() + second.size();
    // Nothing is trimmed, so "3/ 6" stops at the blank and gives 0, as does a number too large for
    // int32_t. One leading plus is stepped over because from_chars doesn't accept it.
    const auto result = std::from_chars(first + (first != last && *first == '+' ? 1 : 0), last, value);
    if (result.ec != std::errc() || result.ptr != last || second.empty())
        return 0;
    return value;
}

// ---- Kinds 6 and 7 ---------------------------------------------------------------------------------

bool& RoomJoinFlow6::Joined() { return RoomJoinFlags::Flow6; }

void RoomJoinFlow6::Join()
{
    RoomJoinFlowSupport::JoinFlowShowLoading();
    // The label is read for the log alone; the room is chosen by RoomName in JoinSteps. A missing
    // label still raises here and stops the join.
    Warn(Literals::kJoinWarnPrefix, LabelText(RoomLabel.Get()));
    ReconnectOrJoin(this, false);
}

ScriptCoroutine RoomJoinFlow6::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow6::JoinSteps(bool reconnecting)
{
    const std::string roomName = Utf8OrEmpty(RoomName.Get());
    NetworkEvents::GetInstance()->GroupH.Key = roomName;
    Joined() = false;
    // Rule D is switched on for kinds 6 and 7, while kinds 2, 4 and 5 leave it off.
    const std::string name = NormaliseName(roomName, false, true);
    if (reconnecting)
        Warn(Literals::kJoinReconnectWarnPrefix, name);
    else
        Log(Literals::kJoinLogPrefix, name);
    JoinAndAnnounce(this, name, &Joined());
}

bool& RoomJoinFlow7::Joined() { return RoomJoinFlags::Flow7; }

void RoomJoinFlow7::Join()
{
    RoomJoinFlowSupport::JoinFlowShowLoading();
    JoinFlowClickSound();
    Warn(Literals::kJoinWarnPrefix, LabelText(RoomLabel.Get()));
    ReconnectOrJoin(this, false);
}

ScriptCoroutine RoomJoinFlow7::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow7::JoinSteps(bool reconnecting)
{
    // Follows the steps of kind 6 with its own key group and flag, so the two kinds don't
    // overwrite each other's state. A null RoomName becomes an empty string.
    const std::string roomName = Utf8OrEmpty(RoomName.Get());
    NetworkEvents::GetInstance()->GroupI.Key = roomName;
    if (reconnecting)
        OrvexEngine::Debug::LogError(ScriptStringNew(roomName.c_str()).Get());
    Joined() = false;
    const std::string name = NormaliseName(roomName, false, true);
    if (reconnecting)
        Warn(Literals::kJoinWarnPrefix, name);
    else
        Log(Literals::kJoinLogPrefix, name);
    JoinAndAnnounce(this, name, &Joined());
}

// ---- Registration ------------------------------------------------------------------------------------

namespace
{
// Registers what every row kind shares and returns the class, so the caller can add the fields of
// one kind. The offsets are taken from RoomJoinRow, which is why one template serves all of them.
template<class Member>
ScriptClass* RegisterRoomRow(ScriptImage* image, const char* name)
{
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<Member>(image, "", name, OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* text = OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>();
    if (text != nullptr)
        ScriptAddField(klass, "RoomLabel", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinRow::RoomLabel));
    ScriptAddField(klass, "Host", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinRow::Host));
    ScriptAddField(klass, "Port", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinRow::Port));
    ScriptAddVoidMethod<Member, &Member::Join>(klass, "Join");
    // Checked at compile time: a kind without ReconnectAndJoin is registered without that
    // coroutine instead of failing to build.
    if constexpr (requires { &Member::ReconnectAndJoin; })
        ScriptAddCoroutineMethod<Member, &Member::ReconnectAndJoin>(klass, "ReconnectAndJoin");
    return klass;
}
} // namespace

void RegisterRoomJoinFlowClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class stands for the whole set: when it exists, all the others are taken as
    // registered too.
    if (ScriptClassFromName(image, "", "RoomJoinFlow1") != nullptr)
        return;
    // The row's own labels are serialized fields, so a row made from its list's prefab reads its
    // own texts.
    ScriptClass* text = OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>();
    ScriptClass* kind1 = RegisterRoomRow<RoomJoinFlow1>(image, "RoomJoinFlow1");
    RegisterRoomRow<RoomJoinFlow2>(image, "RoomJoinFlow2");
    ScriptClass* kind4 = RegisterRoomRow<RoomJoinFlow4>(image, "RoomJoinFlow4");
    // Kind 4 alone leaves a handler and reply types behind, so it alone needs the runtime to call
    // its teardown.
    ScriptAddVoidMethod<RoomJoinFlow4, &RoomJoinFlow4::OnDestroy>(kind4, "OnDestroy");
    ScriptClass* kind5 = RegisterRoomRow<RoomJoinFlow5>(image, "RoomJoinFlow5");
    ScriptClass* kind6 = RegisterRoomRow<RoomJoinFlow6>(image, "RoomJoinFlow6");
    ScriptClass* kind7 = RegisterRoomRow<RoomJoinFlow7>(image, "RoomJoinFlow7");
    // The same condition as in RegisterRoomRow: without the Text class no label field is added for
    // any kind.
    if (text != nullptr)
    {
        ScriptAddField(kind1, "RoomKindLabel", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow1::RoomKindLabel));
        ScriptAddField(kind4, "StakesLabel", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow4::StakesLabel));
        ScriptAddField(kind4, "LimitLabel", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow4::LimitLabel));
        ScriptAddField(kind5, "OccupancyLabel", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow5::OccupancyLabel));
    }
    // RoomName is a string and not a label, so kinds 6 and 7 get it even when the Text class is
    // missing.
    const ScriptType name = ScriptTypeOf(ScriptGetCorlibClasses().string);
    ScriptAddField(kind6, "RoomName", name, kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow6::RoomName));
    ScriptAddField(kind7, "RoomName", name, kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow7::RoomName));
}
} // namespace Game
