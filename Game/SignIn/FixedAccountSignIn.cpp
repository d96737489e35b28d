#include "Game/SignIn/FixedAccountSignIn.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/QueryString.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Home/TableJoinAnswer.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Game
{
namespace fixedaccount_detail
{
// One form post to the web sign-in address; the request's error text ("" on success). Not in the
// anonymous namespace: the sign-in coroutine's frame holds one.
struct PostOutcome
{
    bool done = false;
    std::string error;
};
} // namespace fixedaccount_detail
using fixedaccount_detail::PostOutcome;

namespace
{
namespace F = GameLiterals::FixedAccount;
namespace api = OrvexEngine;

void Warn(const std::string& text)
{
    api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

void Error(const std::string& text)
{
    api::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}

std::string Utf8(const ScriptRef<ScriptString>& text)
{
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& [name, value] : fields)
    {
        if (!body.empty())
            body += '&';
        body += name + "=" + Utf8(api::WWW::EscapeUrl(ScriptStringNew(value.c_str()).Get()));
    }
    return body;
}

ScriptCoroutine Post(std::string body, std::shared_ptr<PostOutcome> outcome)
{
    auto headers = std::make_shared<WebHeaders>();
    (*headers)["Content-Type"] = "application/x-www-form-urlencoded";
    const std::string address = SessionManager::GetInstance()->GetUrl() + F::kWebPath;
    ScriptRef<ScriptObject> nested(SessionManager::SendWebRequest(address, std::make_shared<const WebQuery>(),
                                                                  std::make_shared<const std::string>(std::move(body)), headers,
                                                                  [outcome](api::WWW* request) {
                                                                      outcome->error = Utf8(request->get_error());
                                                                      outcome->done = true;
                                                                  })
                                       .ToEnumerator()
                                       .Get());
    co_yield nested;
}

std::string ConfigValue(const QueryValues& values, const char* name, const char* fallback)
{
    const std::optional<std::string> value = values.Get(name);
    return value && !value->empty() ? *value : std::string(fallback);
}
} // namespace

std::optional<FixedAccountSettings> FixedAccountSettings::Parse(const std::string& text)
{
    std::string joined = text;
    for (char& c : joined)
        if (c == '\n' || c == '\r')
            c = '&';
    const QueryValues values = ParseQueryString(joined);
    FixedAccountSettings settings;
    settings.user = ConfigValue(values, F::kConfigUser, "");
    if (settings.user.empty())
        return std::nullopt;
    settings.webPassword = ConfigValue(values, F::kConfigWebPassword, "");
    settings.serverPassword = ConfigValue(values, F::kConfigServerPassword, "");
    settings.code = ConfigValue(values, F::kConfigCode, "");
    settings.host = ConfigValue(values, F::kConfigHost, F::kDefaultHost);
    settings.port = ParseDecimalInt32(ConfigValue(values, F::kConfigPort, "")).value_or(F::kDefaultPort);
    settings.room = ConfigValue(values, F::kConfigRoom, F::kDefaultRoom);
    settings.scene = ConfigValue(values, F::kConfigScene, F::kDefaultScene);
    return settings;
}

std::optional<FixedAccountSettings>& FixedAccountSettings::Override()
{
    static std::optional<FixedAccountSettings> settings;
    return settings;
}

std::optional<FixedAccountSettings> FixedAccountSettings::Load()
{
    if (Override())
        return Override();
    const char* path = std::getenv(F::kConfigVariable);
    if (path == nullptr || path[0] == '\0')
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}

void FixedAccountSignIn::Awake()
{
    api::Application::set_targetFrameRate(60);
    api::Application::set_runInBackground(true);
}

void FixedAccountSignIn::Start()
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    events->Attach();
    ScriptRef<FixedAccountSignIn> self(this);
    events->RoomJoinedCallback = [self](const LegacyRoomPtr& room) {
        if (self)
            self->OnRoomJoined(room);
    };
    const std::optional<FixedAccountSettings> settings = FixedAccountSettings::Load();
    if (!settings)
    {
        Error(F::kNotConfiguredLog);
        return;
    }
    StartCoroutine(WebSignIn(*settings));
}

void FixedAccountSignIn::OnDestroy()
{
    if (NetworkEvents* events = NetworkEvents::GetInstance())
        events->RoomJoinedCallback = nullptr;
    if (m_ReplyAttached && SessionManager::HasInstance())
        SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Remove(m_ReplyToken);
    m_ReplyAttached = false;
}

ScriptCoroutine FixedAccountSignIn::WebSignIn(FixedAccountSettings settings)
{
    ScriptRef<FixedAccountSignIn> self(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    // The answers' texts are not read, nor logged: only the outcome of each post decides.
    for (const auto& fields : { std::vector<std::pair<std::string, std::string>>{ { F::kFieldUser, settings.user },
                                                                                   { F::kFieldPassword, settings.webPassword } },
                                std::vector<std::pair<std::string, std::string>>{ { F::kFieldCode, settings.code } } })
    {
        auto outcome = std::make_shared<PostOutcome>();
        {
            ScriptRef<ScriptObject> nested(Post(FormBody(fields), outcome).ToEnumerator().Get());
            co_yield nested;
        }
        if (!outcome->error.empty())
        {
            Error(F::kWebFailedLog + outcome->error);
            co_yield ScriptRef<ScriptObject>();
            co_return;
        }
        Warn(F::kWebAnsweredLog);
    }
    UIManager::GetInstance()->HideLoading(true);
    SessionManager* session = SessionManager::GetInstance();
    session->Zone = F::kZone;
    session->ExtensionName = F::kExtensionName;
    if (!self->m_ReplyAttached)
    {
        self->m_ReplyToken = session->GetClient().Handlers().ExtensionResponse().Add(&FixedAccountSignIn::OnReply);
        self->m_ReplyAttached = true;
    }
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
    session->SetSettingsValue(settings.host);
    Warn(settings.host + ":" + std::to_string(settings.port));
    session->ConnectClient();
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    Warn(F::kConnectingLog);
    session->LoggedIn = false;
    session->GetClient().SendLogin(session->Zone, settings.user, settings.serverPassword);
    while (!session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    // As the server switch: the keep-alive once the server has accepted the sign-in.
    session->StartKeepAlive();
    session->GetClient().JoinRoom(LegacyKey(settings.room));
    co_yield NewWaitForSeconds(2.0f);
    LoadSceneAsync(settings.scene);
    UIManager::GetInstance()->HideLoading(true);
}

void FixedAccountSignIn::OnRoomJoined(const LegacyRoomPtr& room)
{
    if (!room)
        return;
    Warn(F::kUsersLog + std::to_string(room->GetUserCount()));
    if (room->GetUserCount() < 1)
        return;
    const std::string& self = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName();
    for (const auto& [id, user] : room->GetUsers())
    {
        if (!user || user->GetName() == self)
            continue;
        Warn(user->GetName());
        Warn(F::kUserFlagLog + std::string(user->GetExtraFlag() ? "True" : "False"));
    }
}

void FixedAccountSignIn::OnReply(const std::any& object, const std::string& format)
{
    Warn(F::kReplyFormatLog + format);
    if (format == LegacyLiterals::kJsonFormat)
        return; // the fixed account's commands are answered in the data-object format
    const auto* held = std::any_cast<LegacyDataObjectPtr>(&object);
    if (held == nullptr || !*held)
        return;
    const LegacyDataObject& data = **held;
    auto text = [&data](const char* key) {
        const LegacyValue value = data.Get(LegacyKey(std::string(key)));
        return value.Is<std::string>() ? value.As<std::string>() : std::string();
    };
    const std::string command = text(GameLiterals::Server::kReplyCommandKey);
    if (command == GameLiterals::Server::kSignInSuccessCommand)
        Warn(F::kSignInConfirmedLog);
    Warn(F::kReplyCommandLog + command);
    UIManager* ui = UIManager::GetInstance();
    if (text(F::kStatusKey) == F::kStatusError)
    {
        const std::string message = text(F::kMessageKey);
        Error(message);
        if (message.find(F::kErrorFragment1) != std::string::npos)
        {
            ui->ShowMessage(Localization::Get(F::kFragment1MessageKey));
            return;
        }
        if (message.find(F::kErrorFragment2) != std::string::npos)
        {
            ui->ShowMessage(Localization::Get(message));
            return;
        }
        ui->ShowMessageWithCallback(Localization::Get(message), [] { return true; });
    }
    if (command.empty())
        return;
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    if (command == GameLiterals::Server::kSignInSuccessCommand)
        session->LoggedIn = true;
    else if (command == GameLiterals::Home::kTableReadyReplyCommand)
        events->ReplyFlag = true;
    else if (command == GameLiterals::Home::kTableJoinedReplyCommand)
    {
        api::Debug::Log(ScriptStringNew(F::kTableJoinLog).Get());
        if (text(F::kStatusKey) != F::kStatusSuccess)
        {
            ui->HideLoading(true);
            session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
            return;
        }
        const LegacyValue players = data.Get(LegacyKey(std::string(F::kPlayersKey)));
        if (players.Is<LegacyDataObjectPtr>() && players.As<LegacyDataObjectPtr>() &&
            players.As<LegacyDataObjectPtr>()->GetCount() >= kTablePlayerEntries)
            ReadTablePlayers(*players.As<LegacyDataObjectPtr>());
        auto settings = std::make_shared<RoomSettings>();
        settings->Name = F::kSettingsName;
        settings->Number = 92;
        settings->FirstLow = 500.0;
        settings->FirstHigh = 5000.0;
        settings->SecondLow = 1000.0;
        settings->SecondHigh = 100000.0;
        settings->Count = 6;
        settings->Host = session->GetHost();
        settings->Port = 9339;
        events->Settings = settings;
        events->SettingsFromLobby = false;
    }
    else if (command == F::kReturnCommand)
        ui->HideLoading(true);
}

void RegisterFixedAccountSignInClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "FixedAccountSignIn") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<FixedAccountSignIn>(image, "", "FixedAccountSignIn", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<FixedAccountSignIn, &FixedAccountSignIn::Awake>(klass, "Awake");
    ScriptAddVoidMethod<FixedAccountSignIn, &FixedAccountSignIn::Start>(klass, "Start");
    ScriptAddVoidMethod<FixedAccountSignIn, &FixedAccountSignIn::OnDestroy>(klass, "OnDestroy");
}
} // namespace Game
