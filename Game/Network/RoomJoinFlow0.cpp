/*
 * Turns a tap on a numbered table row, or a submitted password, into one join-table command for
 * the number read from the row's label. Join and SubmitPassword both compare the session's host
 * with the row's: equal hosts send at once through SendJoinTable, while a different host starts
 * the ReconnectAndJoinTable coroutine, which ends in the same SendJoinTable. The coroutine learns
 * of replies by polling the player's SessionKey and the TableListReceived flag, so it resets each
 * of them before sending the command whose answer fills it. The registration function at the end
 * exposes the fields and the three tap handlers to the script runtime.
 */
#include "Game/Network/RoomJoinFlow0.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Home/RoomPasswordPrompt.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Graphics/Text.h"

#include <charconv>

namespace Game
{
namespace
{
namespace Literals = GameLiterals::Network;

void TableFlowWarn(const std::string& text)
{
    OrvexEngine::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

// The room id is read at the moment of sending, so the command goes to whichever room is active
// then. The lobby room must therefore be joined before the first command of a reconnection.
void SendKindZeroCommand(const char* command, const LegacyTable& params)
{
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    client.SendExtensionMessage(Literals::kLegacyExtensionName, command, params, LegacyLiterals::kXmlFormat, client.GetActiveRoomId());
}

LegacyTable PlatformOnly()
{
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(Literals::kKeyPlatform)), LegacyValue(SessionManager::GetInstance()->GetPlatformTag()));
    return params;
}
} // namespace

// Spaces and tabs around the number are skipped, and a leading plus is stepped over by hand
// because from_chars accepts a minus but no plus: " +12 " gives 12. A label of blanks leaves first
// equal to last and raises.
int32_t RoomJoinFlow0::TableNumber()
{
    const std::string text = RoomJoinFlowSupport::LabelText(TableLabel.Get());
    int32_t number = 0;
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    const char* first = begin == std::string::npos ? text.data() : text.data() + begin;
    const char* last = end == std::string::npos ? text.data() : text.data() + end + 1;
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, number);
    // from_chars stops at the first character it can't use, so the end pointer must also be
    // checked: "7a" reads 7 but stops before the a and raises. A number too large for int32_t sets
    // ec and raises the same error.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().formatException, "Input string was not in a correct format.", nullptr));
    return number;
}

LegacyTable RoomJoinFlow0::JoinTableParameters(bool withPassword)
{
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(Literals::kKeyTable)), LegacyValue(TableNumber()));
    // The password is read from the field when the table is built, so it must be stored before
    // this call. A null Password is sent as an empty string.
    if (withPassword)
        params.emplace_back(LegacyKey(std::string(Literals::kKeyPassword)), LegacyValue(RoomJoinFlowSupport::Utf8OrEmpty(Password.Get())));
    params.emplace_back(LegacyKey(std::string(Literals::kKeySessionKey)), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey));
    params.emplace_back(LegacyKey(std::string(Literals::kKeyPlatform)), LegacyValue(SessionManager::GetInstance()->GetPlatformTag()));
    return params;
}

void RoomJoinFlow0::SendJoinTable(bool withPassword)
{
    // Built first on purpose: a label that is no number raises here, before SelectedId changes and
    // before anything is sent.
    const LegacyTable params = JoinTableParameters(withPassword);
    NetworkEvents::GetInstance()->SelectedId = TableNumber();
    SendKindZeroCommand(Literals::kJoinTableCommand, params);
}

void RoomJoinFlow0::Join()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    // A locked row stops at the panel: no loading view, no host check and no command.
    // SubmitPassword makes the host check later.
    if (Locked)
    {
        if (!PasswordPanel)
            RaiseNullReferenceError();
        PasswordPanel->SetActive(true);
        TablePasswordPanel* panel = TablePasswordPanel::GetInstance();
        // The panel object and its script instance are both required and raise when absent,
        // whereas the prompt further down is optional and is skipped when missing or destroyed.
        if (panel == nullptr)
            RaiseNullReferenceError();
        panel->SetPendingRow(this);
        // The panel's prompt (its OK and cancel) registered on the activation: it enters the
        // table for this row.
        if (RoomPasswordPrompt* prompt = RoomPasswordPrompt::GetInstance(); prompt != nullptr && IsAlive(prompt))
            prompt->SetRoom(this);
        return;
    }
    UIManager::GetInstance()->ShowLoading(false, true);
    if (SessionManager::GetInstance()->GetHost() != RoomJoinFlowSupport::Utf8OrEmpty(Host.Get()))
    {
        StartCoroutine(ReconnectAndJoinTable(false));
        return;
    }
    TableFlowWarn(Literals::kTableWarnPrefix + RoomJoinFlowSupport::LabelText(TableLabel.Get()));
    SendJoinTable(false);
}

void RoomJoinFlow0::SubmitPassword()
{
    const std::string typed = RoomJoinFlowSupport::LabelText(PasswordField.Get());
    // Tested before Password is written, so an empty submission leaves the stored value as it was.
    // The text isn't trimmed, so a password of spaces counts as typed.
    if (typed.empty())
    {
        UIManager::GetInstance()->ShowMessage(Localization::Get(Literals::kEmptyPasswordKey));
        return;
    }
    // Kept on the row because the reconnection path reads it only when it builds the join, many
    // frames after this method has returned.
    Password = ScriptStringNew(typed.c_str());
    if (SessionManager::GetInstance()->GetHost() != RoomJoinFlowSupport::Utf8OrEmpty(Host.Get()))
    {
        StartCoroutine(ReconnectAndJoinTable(true));
        return;
    }
    TableFlowWarn(Literals::kTableWarnPrefix + RoomJoinFlowSupport::LabelText(TableLabel.Get()));
    SendJoinTable(true);
}

void RoomJoinFlow0::HidePasswordPanel()
{
    if (!PasswordPanel)
        RaiseNullReferenceError();
    PasswordPanel->SetActive(false);
}

// Reconnect covers steps 1 to 4 and the wait for the lobby room; this coroutine takes over from
// there. Each wait yields an empty reference until the awaited state appears.
ScriptCoroutine RoomJoinFlow0::ReconnectAndJoinTable(bool withPassword)
{
    ScriptRef<OrvexEngine::MonoBehaviour> row(this);
    SessionManager* session = SessionManager::GetInstance();
    {
        RoomJoinFlowSupport::ReconnectOptions options;
        options.warnOnConnect = false;
        options.hostLine = true;
        // Runs once the login is confirmed and before the lobby room is requested.
        options.afterSignIn = [session] { session->StartKeepAlive(); };
        ScriptRef<ScriptObject> nested(RoomJoinFlowSupport::Reconnect(row, RoomJoinFlowSupport::Utf8OrEmpty(Host.Get()), Port, options).ToEnumerator().Get());
        // Yielding the nested enumerator holds this coroutine until Reconnect has finished, so the
        // commands below find the lobby room active.
        co_yield nested;
    }
    // Step 5: the session-start command, answered with the session key.
    PlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The wait below ends on a non-empty key, so a key left from the earlier host would end it
    // before the new server has answered.
    player->SessionKey.clear();
    {
        LegacyTable params;
        params.emplace_back(LegacyKey(std::string(Literals::kKeyCommand)), LegacyValue(std::string(Literals::kSessionStartCommand)));
        params.emplace_back(LegacyKey(std::string(Literals::kKeyClient)), LegacyValue(std::string(Literals::kClientValue)));
        params.emplace_back(LegacyKey(std::string(Literals::kKeyPlatform)), LegacyValue(session->GetPlatformTag()));
        SendKindZeroCommand(Literals::kSessionStartCommand, params);
    }
    // Step 6: the table list.
    while (player->SessionKey.empty())
        co_yield ScriptRef<ScriptObject>();
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Reset before the request goes out: a flag left from an earlier list would end the next wait
    // at once, and a reset after sending could wipe out the answer.
    events->TableListReceived = false;
    SendKindZeroCommand(Literals::kTableListCommand, PlatformOnly());
    // Step 7: the join.
    while (!events->TableListReceived)
        co_yield ScriptRef<ScriptObject>();
    bool sent = false;
    // An exception leaving the coroutine here would skip the line that clears Reconnecting, so a
    // failed join is logged and the flow goes on to its end.
    try
    {
        SendJoinTable(withPassword);
        sent = true;
    }
    catch (const ScriptExceptionError&)
    {
        // A label that is no number ends the join; the session is no longer reconnecting.
        OrvexEngine::Debug::LogError(ScriptStringNew((std::string(Literals::kTableLabelNotANumber) + RoomJoinFlowSupport::LabelText(TableLabel.Get())).c_str()).Get());
    }
    // Reconnect sets this flag and leaves it set for its caller, so it is cleared here whether or
    // not the join was sent.
    session->Reconnecting = false;
    if (sent)
        UIManager::GetInstance()->ShowLoading(false, true);
}

void RegisterRoomJoinFlow0Class()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class by name and returns, so the fields and methods are added once.
    if (ScriptClassFromName(image, "", "RoomJoinFlow0") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<RoomJoinFlow0>(image, "", "RoomJoinFlow0", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Without a registered Text class the two label fields are left out and the rest of the row is
    // still registered.
    if (ScriptClass* text = OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>())
    {
        ScriptAddField(klass, "TableLabel", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow0::TableLabel));
        ScriptAddField(klass, "PasswordField", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow0::PasswordField));
    }
    ScriptAddField(klass, "PasswordPanel", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&RoomJoinFlow0::PasswordPanel));
    ScriptAddField(klass, "Locked", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow0::Locked));
    ScriptAddField(klass, "Host", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow0::Host));
    ScriptAddField(klass, "Port", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow0::Port));
    ScriptAddField(klass, "Password", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomJoinFlow0::Password));
    // The names are plain strings, so renaming a C++ method leaves its script name unchanged.
    // ReconnectAndJoinTable isn't listed because the row starts it directly from C++.
    ScriptAddVoidMethod<RoomJoinFlow0, &RoomJoinFlow0::Join>(klass, "Join");
    ScriptAddVoidMethod<RoomJoinFlow0, &RoomJoinFlow0::SubmitPassword>(klass, "SubmitPassword");
    ScriptAddVoidMethod<RoomJoinFlow0, &RoomJoinFlow0::HidePasswordPanel>(klass, "HidePasswordPanel");
}
} // namespace Game
