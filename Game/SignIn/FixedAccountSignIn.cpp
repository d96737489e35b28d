/*
 * Runs an unattended sign-in as two chained coroutines: Start loads the settings and launches
 * WebSignIn, which posts the forms and, once both succeed, launches ConnectAndJoin for the game
 * server. The steps meet in the shared SessionManager: the reply handler raises commandFlag, the
 * room list raises LoggedIn, and ConnectAndJoin polls both before it joins. The reply handler must
 * therefore be attached before the login is sent. OnDestroy takes back the callbacks registered
 * along the way.
 */
#include "Game/SignIn/FixedAccountSignIn.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/RuntimeSettings.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/SignIn/WebForms.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Home/TableJoinAnswer.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace
{
namespace F = GameLiterals::FixedAccount;
namespace api = OrvexEngine;

void FixedAccountWarn(const std::string& text)
{
    api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

void FixedAccountError(const std::string& text)
{
    api::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}
} // namespace

std::optional<FixedAccountSettings> FixedAccountSettings::Parse(const std::string& text)
{
    return FromValues(ParseSettingsText(text));
}

std::optional<FixedAccountSettings> FixedAccountSettings::FromValues(const QueryValues& values)
{
    FixedAccountSettings settings;
    settings.user = SettingsValue(values, F::kConfigUser, "");
    // An empty user name counts the same as a missing one and voids the whole configuration. The
    // passwords and the code may be empty and are passed on as they are.
    if (settings.user.empty())
        return std::nullopt;
    settings.webPassword = SettingsValue(values, F::kConfigWebPassword, "");
    settings.serverPassword = SettingsValue(values, F::kConfigServerPassword, "");
    settings.code = SettingsValue(values, F::kConfigCode, "");
    settings.host = SettingsValue(values, F::kConfigHost, F::kDefaultHost);
    // A port that is no number gives the default too: "port=x" reads as kDefaultPort.
    settings.port = SettingsPort(values, F::kConfigPort, F::kDefaultPort);
    settings.room = SettingsValue(values, F::kConfigRoom, F::kDefaultRoom);
    settings.scene = SettingsValue(values, F::kConfigScene, F::kDefaultScene);
    settings.web = SettingsValue(values, F::kConfigWeb, "");
    return settings;
}

// Returns a reference to one process-wide value, so callers set and clear it by assignment. It
// stays in force for later loads until it is reset.
std::optional<FixedAccountSettings>& FixedAccountSettings::Override()
{
    static std::optional<FixedAccountSettings> settings;
    return settings;
}

std::optional<FixedAccountSettings> FixedAccountSettings::Load()
{
    // The override wins outright: the settings file is not even read, and the two are not merged.
    if (Override())
        return Override();
    const std::optional<QueryValues> values = LoadSettingsFile(F::kConfigVariable);
    return values ? FromValues(*values) : std::nullopt;
}

void FixedAccountSignIn::Awake()
{
    api::Application::set_targetFrameRate(60);
    // Lets frames go on while the application is not in front; the sign-in's coroutines advance
    // only with frames.
    api::Application::set_runInBackground(true);
}

void FixedAccountSignIn::Start()
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    events->Attach();
    // The callback holds a checked reference instead of the bare pointer, because NetworkEvents
    // can outlive this component; once the component is gone the callback does nothing.
    ScriptRef<FixedAccountSignIn> self(this);
    events->RoomJoinedCallback = [self](const LegacyRoomPtr& room) {
        if (self)
            self->OnRoomJoined(room);
    };
    const std::optional<FixedAccountSettings> settings = FixedAccountSettings::Load();
    if (!settings)
    {
        FixedAccountError(F::kNotConfiguredLog);
        return;
    }
    if (!settings->web.empty())
    {
        // A run without the sign-in screen's version check: the configured service.
        SessionManager* session = SessionManager::GetInstance();
        // An existing record is kept and only its base address changes. The record also matters
        // later: SetPingAddress in ConnectAndJoin fails with a null-reference error without it.
        // When no web address is configured, the record must already be there.
        if (!session->config)
        {
            session->config = std::make_shared<SessionConfig>();
            session->config->requestPath = GameLiterals::Services::kWebRequestPath;
        }
        session->SetBaseUrl(settings->web);
    }
    // The coroutine takes the settings by value, so it has its own copy after this method has
    // returned.
    StartCoroutine(WebSignIn(*settings));
}

void FixedAccountSignIn::OnDestroy()
{
    if (NetworkEvents* events = NetworkEvents::GetInstance())
        events->RoomJoinedCallback = nullptr;
    // The token means something only after a handler was added, and the session may already be
    // gone when this component is destroyed.
    if (m_ReplyAttached && SessionManager::HasInstance())
        SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Remove(m_ReplyToken);
    m_ReplyAttached = false;
}

ScriptCoroutine FixedAccountSignIn::WebSignIn(FixedAccountSettings settings)
{
    ScriptRef<FixedAccountSignIn> self(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    // Only the outcome of each post decides; the answers' texts are logged, not read (the
    // service answers a word, no credential). The engine's web request fails a post that got no
    // answer and one answered with an HTTP error status alike, with its own error text.
    const std::string address = SessionManager::GetInstance()->GetUrl() + F::kWebPath;
    // The order matters: the account goes first, and the code is sent only if that post succeeded.
    // The forms live as long as the loop, so fields stays valid while the coroutine is suspended.
    for (const FormFields& fields : { FormFields{ { F::kFieldUser, settings.user }, { F::kFieldPassword, settings.webPassword } },
                                      FormFields{ { F::kFieldCode, settings.code } } })
    {
        // Each post gets a fresh outcome, shared with the nested coroutine that fills it in, so no
        // error or text carries over from the first post to the second.
        auto outcome = std::make_shared<FormPostOutcome>();
        {
            ScriptRef<ScriptObject> nested(PostEngineForm(address, fields, outcome).ToEnumerator().Get());
            // Yielding the nested routine suspends this one until the post is finished; the
            // outcome can be read only after that.
            co_yield nested;
        }
        if (!outcome->error.empty())
        {
            FixedAccountError(F::kWebFailedLog + outcome->error);
            co_yield ScriptRef<ScriptObject>();
            co_return;
        }
        FixedAccountWarn(outcome->text);
    }
    UIManager::GetInstance()->HideLoading(true);
    SessionManager* session = SessionManager::GetInstance();
    session->Zone = F::kZone;
    session->ExtensionName = F::kExtensionName;
    // Guards against adding the handler twice, which would handle each reply twice and leave one
    // registration that OnDestroy could not remove.
    if (!self->m_ReplyAttached)
    {
        self->m_ReplyToken = session->GetClient().Handlers().ExtensionResponse().Add(&FixedAccountSignIn::OnReply);
        self->m_ReplyAttached = true;
    }
    // OnRoomJoined compares against this name to leave the account itself out, so it is set before
    // any room is joined.
    PlayerRegistry::GetInstance()->SetLocalPlayer(settings.user, settings.webPassword);
    NetworkEvents::LobbyRoomName.clear();
    StartCoroutine(ConnectAndJoin(settings));
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine FixedAccountSignIn::ConnectAndJoin(FixedAccountSettings settings)
{
    SessionManager* session = SessionManager::GetInstance();
    UIManager::GetInstance()->ShowLoading(false, true);
    session->SetHost(settings.host);
    session->Port = settings.port;
    session->SetPingAddress(settings.host);
    FixedAccountWarn(settings.host + ":" + std::to_string(settings.port));
    FixedAccountWarn(session->GetHost());
    FixedAccountWarn(std::to_string(session->Port));
    FixedAccountWarn(session->settingsValue);
    session->ConnectClient();
    // Tests the connection once per frame; the login below needs a connected client.
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    FixedAccountWarn(F::kConnectingLog);
    // The sign-in flag is cleared first, so a confirmation an earlier screen received does not
    // count; the reply handler sets it on the server's confirmation in the data-object form. The
    // session's sign-in state is cleared too: it rises again on this sign-in's room list.
    session->commandFlag = false;
    session->LoggedIn = false;
    // The game server gets its own password, separate from the one posted to the web service.
    session->GetClient().SendLogin(session->Zone, settings.user, settings.serverPassword);
    session->StartKeepAlive();
    // The older client joins no room before it has the room list, which follows the sign-in
    // reply: a join asked for on the confirmation alone could be dropped.
    while (!session->commandFlag || !session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    session->GetClient().JoinRoom(LegacyKey(settings.room));
    // The two seconds run from the join request. The scene load does not wait for OnRoomJoined,
    // which only logs.
    co_yield NewWaitForSeconds(2.0f);
    SceneLoader::LoadScene(settings.scene);
    UIManager::GetInstance()->HideLoading(true);
}

void FixedAccountSignIn::OnRoomJoined(const LegacyRoomPtr& room)
{
    if (!room)
        return;
    FixedAccountWarn(F::kUsersLog + std::to_string(room->GetUserCount()));
    if (room->GetUserCount() < 1)
        return;
    const std::string& self = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName();
    for (const auto& [id, user] : room->GetUsers())
    {
        // Skips empty entries and the account itself. With the users "fixed" and "anna" in the
        // room and "fixed" as the local player, only "anna" is logged.
        if (!user || user->GetName() == self)
            continue;
        FixedAccountWarn(user->GetName());
        FixedAccountWarn(F::kUserFlagLog + std::string(user->GetExtraFlag() ? "True" : "False"));
    }
}

// Static, so it needs no live component. The shared handler sets commandFlag on the server's
// sign-in confirmation, which releases the wait in ConnectAndJoin; an error that stops the handler
// leaves the flag down, and no room is joined.
void FixedAccountSignIn::OnReply(const std::any& object, const std::string& format)
{
    HandleExtensionReply(ReplyReaderSettings{ ReplyReader::FixedAccount, {} }, object, format);
}

void RegisterFixedAccountSignInClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes a repeated call harmless: the class is registered once per image.
    if (ScriptClassFromName(image, "", "FixedAccountSignIn") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<FixedAccountSignIn>(image, "", "FixedAccountSignIn", api::ScriptClassOf<api::MonoBehaviour>());
    // The script runtime finds these three by name, so the strings must match what it looks up.
    // OnRoomJoined and OnReply are reached through C++ callbacks and need no entry.
    ScriptAddVoidMethod<FixedAccountSignIn, &FixedAccountSignIn::Awake>(klass, "Awake");
    ScriptAddVoidMethod<FixedAccountSignIn, &FixedAccountSignIn::Start>(klass, "Start");
    ScriptAddVoidMethod<FixedAccountSignIn, &FixedAccountSignIn::OnDestroy>(klass, "OnDestroy");
}
} // namespace Game
