#include "Game/Network/RoomJoinFlows.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/RoomControllers.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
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
bool ReplaceEveryMatch(std::string& text, const std::string& find, const std::string& replace)
{
    if (find.empty() || text.find(find) == std::string::npos)
        return false;
    std::string out;
    size_t at = 0;
    for (size_t found; (found = text.find(find, at)) != std::string::npos; at = found + find.size())
        out += text.substr(at, found - at) + replace;
    out += text.substr(at);
    text = std::move(out);
    return true;
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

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

void ClickSound() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }
void ShowLoading() { UIManager::GetInstance()->ShowLoading(false, true); }
LegacyServerClient& SessionClient() { return SessionManager::GetInstance()->GetClient(); }

// The row joins its room by the normalised name and waits for the confirmation.
void JoinAndAnnounce(OrvexEngine::MonoBehaviour* row, const std::string& name, bool* flag)
{
    SessionClient().JoinRoom(name);
    row->StartCoroutine(AnnounceWhenJoined(ScriptRef<OrvexEngine::MonoBehaviour>(row), flag));
}
} // namespace

std::string Utf8OrEmpty(const ScriptString* text)
{
    return text != nullptr ? ScriptStringToUtf8(text) : std::string();
}

std::string LabelText(OrvexEngine::UI::Text* label)
{
    if (label == nullptr)
        RaiseNullReferenceError();
    return Utf8OrEmpty(label->get_text().Get());
}

std::string NormaliseName(const std::string& text, bool ruleC, bool ruleD)
{
    std::string name = LowerCase(text);
    if (!ReplaceEveryMatch(name, Literals::kRuleAFind, Literals::kRuleAReplace))
        if (!ReplaceEveryMatch(name, Literals::kRuleBFind, Literals::kRuleBReplace) && ruleC)
            ReplaceEveryMatch(name, Literals::kRuleCFind, Literals::kRuleCReplace);
    if (ruleD && name.find(Literals::kRuleDWhen) != std::string::npos)
        ReplaceEveryMatch(name, Literals::kRuleDFind, Literals::kRuleDReplace);
    return CapitalizeFirst(name);
}

std::string NormaliseKind1Name(const std::string& text)
{
    std::string name = LowerCase(text);
    if (ReplaceEveryMatch(name, Literals::kRuleAFind, Literals::kRuleAReplace))
        return name;
    if (name.find(Literals::kRuleEWhen) != std::string::npos)
        return CapitalizeFirst(name);
    return name;
}

ScriptCoroutine Reconnect(ScriptRef<OrvexEngine::MonoBehaviour> row, std::string host, int32_t port, ReconnectOptions options)
{
    SessionManager* session = SessionManager::GetInstance();
    // Step 1.
    session->Reconnecting = true;
    session->GetClient().Disconnect();
    // Step 2.
    while (session->Connected)
        co_yield ScriptRef<ScriptObject>();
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
    session->LoggedIn = false;
    session->GetClient().SendLogin(session->Zone, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), session->GetLoginCredential());
    // Step 4.
    while (!session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    if (options.afterSignIn)
        options.afterSignIn();
    NetworkEvents* events = NetworkEvents::GetInstance();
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
    const int32_t room = client.GetActiveRoomId();
    LegacyTable first;
    first.emplace_back(LegacyKey(std::string(Literals::kAnnounceKeyVersion)), LegacyValue(session->GetGameVersion()));
    client.SendExtensionMessage(session->ExtensionName, Literals::kAnnounceCommandA, first, LegacyLiterals::kJsonFormat, room);
    LegacyTable second;
    second.emplace_back(LegacyKey(std::string(Literals::kAnnounceKeyPlayer)), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
    client.SendExtensionMessage(session->ExtensionName, Literals::kAnnounceCommandB, second, LegacyLiterals::kJsonFormat, room);
}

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
    RoomJoinFlowSupport::ShowLoading();
    member->JoinSteps(true);
    SessionManager::GetInstance()->Reconnecting = false;
    RoomJoinFlowSupport::ShowLoading();
}
// A row on another server reconnects there first (its coroutine joins after); a row on this
// server joins at once, the kinds that say so showing the loading view again before.
template<class Member>
void ReconnectOrJoin(Member* member, bool loadingAgain)
{
    if (OnAnotherHost(*member))
    {
        member->StartCoroutine(member->ReconnectAndJoin());
        return;
    }
    if (loadingAgain)
        RoomJoinFlowSupport::ShowLoading();
    member->JoinSteps(false);
}
} // namespace

// ---- Kind 1 --------------------------------------------------------------------------------------

bool& RoomJoinFlow1::Joined() { return RoomJoinFlags::Flow1; }

void RoomJoinFlow1::Join()
{
    ClickSound();
    RoomJoinFlowSupport::ShowLoading();
    ReconnectOrJoin(this, true);
}

ScriptCoroutine RoomJoinFlow1::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow1::JoinSteps(bool reconnecting)
{
    Joined() = false;
    const std::string label = LabelText(RoomLabel.Get());
    std::string name = NormaliseKind1Name(label);
    NetworkEvents* events = NetworkEvents::GetInstance();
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
    ClickSound();
    RoomJoinFlowSupport::ShowLoading();
    ReconnectOrJoin(this, true);
}

ScriptCoroutine RoomJoinFlow2::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow2::JoinSteps(bool reconnecting)
{
    const std::string label = LabelText(RoomLabel.Get());
    if (!reconnecting)
        Warn(Literals::kJoinWarnPrefix, label);
    NetworkEvents::GetInstance()->GroupE.Key = label;
    Joined() = false;
    const std::string name = NormaliseName(label, false, false);
    if (reconnecting)
        Warn(Literals::kJoinWarnPrefix, name);
    else
        Log(Literals::kJoinLogPrefix, name);
    JoinAndAnnounce(this, name, &Joined());
}

// ---- Kind 5 --------------------------------------------------------------------------------------

bool& RoomJoinFlow5::Joined() { return RoomJoinFlags::Flow5; }

void RoomJoinFlow5::Join()
{
    ClickSound();
    RoomJoinFlowSupport::ShowLoading();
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

int32_t RoomJoinFlow5::ReadTableSize()
{
    if (!OrvexEngine::Object::op_Implicit(OccupancyLabel.Get()))
        return 4;
    const std::string text = Utf8OrEmpty(OccupancyLabel->get_text().Get());
    if (text.empty())
        return 4;
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return 4;
    const size_t next = text.find('/', slash + 1);
    const std::string second = text.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
    int32_t value = 0;
    const char* first = second.data();
    const char* last = second.data() + second.size();
    const auto result = std::from_chars(first + (first != last && *first == '+' ? 1 : 0), last, value);
    if (result.ec != std::errc() || result.ptr != last || second.empty())
        return 0;
    return value;
}

// ---- Kinds 6 and 7 ---------------------------------------------------------------------------------

bool& RoomJoinFlow6::Joined() { return RoomJoinFlags::Flow6; }

void RoomJoinFlow6::Join()
{
    RoomJoinFlowSupport::ShowLoading();
    Warn(Literals::kJoinWarnPrefix, LabelText(RoomLabel.Get()));
    ReconnectOrJoin(this, false);
}

ScriptCoroutine RoomJoinFlow6::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow6::JoinSteps(bool reconnecting)
{
    const std::string roomName = Utf8OrEmpty(RoomName.Get());
    NetworkEvents::GetInstance()->GroupH.Key = roomName;
    Joined() = false;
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
    RoomJoinFlowSupport::ShowLoading();
    ClickSound();
    Warn(Literals::kJoinWarnPrefix, LabelText(RoomLabel.Get()));
    ReconnectOrJoin(this, false);
}

ScriptCoroutine RoomJoinFlow7::ReconnectAndJoin() { return ReconnectThenJoin(this); }

void RoomJoinFlow7::JoinSteps(bool reconnecting)
{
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
    ScriptAddCoroutineMethod<Member, &Member::ReconnectAndJoin>(klass, "ReconnectAndJoin");
    return klass;
}
} // namespace

void RegisterRoomJoinFlowClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "RoomJoinFlow1") != nullptr)
        return;
    RegisterRoomRow<RoomJoinFlow1>(image, "RoomJoinFlow1");
    RegisterRoomRow<RoomJoinFlow2>(image, "RoomJoinFlow2");
    RegisterRoomRow<RoomJoinFlow5>(image, "RoomJoinFlow5");
    RegisterRoomRow<RoomJoinFlow6>(image, "RoomJoinFlow6");
    RegisterRoomRow<RoomJoinFlow7>(image, "RoomJoinFlow7");
}
} // namespace Game
