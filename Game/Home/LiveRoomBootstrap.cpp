/*
 * Signs a viewer account in to the game server, joins one room and then starts a media player,
 * driven by a component's Start. Start settles the settings, copies zone, extension name, return
 * scene and room into shared state, attaches the reply handler and launches the ConnectAndJoin
 * coroutine, which waits frame by frame on flags set elsewhere. The handler must be attached
 * before the coroutine signs in, because the confirmation arrives through it. A second component
 * forwards relay messages to the log, and the function at the end registers both with the script
 * runtime.
 */
#include "Game/Home/LiveRoomBootstrap.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/MessageRelay.h"
#include "Game/Helpers/RuntimeSettings.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Game/UIFramework/Core/Messaging.h"

namespace Game
{
namespace api = OrvexEngine;

namespace liveroom_detail
{
namespace V = GameLiterals::Viewer;
namespace api = OrvexEngine;

void ViewerLog(const std::string& text)
{
    api::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

} // namespace liveroom_detail

std::optional<ViewerSettings> ViewerSettings::FromValues(const QueryValues& values)
{
    namespace V = GameLiterals::Viewer;
    ViewerSettings settings;
    settings.user = SettingsValue(values, V::kConfigUser, "");
    // A user that is present but empty ends here too, since a missing one also reads as the empty
    // string.
    if (settings.user.empty())
        return std::nullopt;
    settings.password = SettingsValue(values, V::kConfigPassword, "");
    settings.host = SettingsValue(values, V::kConfigHost, V::kDefaultHost);
    // Text that gives no usable port falls back to the default: "9400" gives 9400, while "0",
    // "70000", "-5" and "x" give kDefaultPort.
    settings.port = SettingsPort(values, V::kConfigPort, V::kDefaultPort);
    settings.zone = SettingsValue(values, V::kConfigZone, V::kDefaultZone);
    settings.extension = SettingsValue(values, V::kConfigExtension, GameLiterals::Network::kLegacyExtensionName);
    settings.room = SettingsValue(values, V::kConfigRoom, V::kDefaultRoom);
    settings.media = SettingsValue(values, V::kConfigMedia, "");
    settings.returnScene = SettingsValue(values, V::kConfigReturnScene, V::kDefaultReturnScene);
    return settings;
}

std::optional<ViewerSettings>& ViewerSettings::Override()
{
    // One value for the whole process, handed out by reference: callers assign or reset it in
    // place, and it stays in force for later loads until reset.
    static std::optional<ViewerSettings> settings;
    return settings;
}

std::optional<ViewerSettings> ViewerSettings::Load()
{
    if (Override())
        return Override();
    const std::optional<QueryValues> values = LoadSettingsFile(GameLiterals::Viewer::kConfigVariable);
    // Empty both when no settings could be loaded and when they name no user; Start treats the two
    // alike.
    return values ? FromValues(*values) : std::nullopt;
}

std::string& LiveRoomBootstrap::ReturnScene()
{
    // Static because OnReply has no component to ask; the value outlives the viewer that set it.
    static std::string scene = GameLiterals::Viewer::kDefaultReturnScene;
    return scene;
}

void LiveRoomBootstrap::OnReply(const std::any& data, const std::string& format)
{
    HandleExtensionReply(ReplyReaderSettings{ ReplyReader::Viewer, ReturnScene() }, data, format);
}

void LiveRoomBootstrap::Start()
{
    namespace d = liveroom_detail;
    api::Screen::set_sleepTimeout(-1);
    api::Application::set_runInBackground(true);
    std::optional<ViewerSettings> settings = ViewerSettings::Load();
    // An unset reference and an empty string both mean that the component brings no account.
    const std::string user = userName ? ScriptStringToUtf8(userName.Get()) : std::string();
    if (!user.empty())
    {
        // The component's account: with the file's place and room, or the defaults without one.
        if (!settings)
        {
            // A single user pair is enough for FromValues to fill in the defaults. As the name is
            // not empty here, the result holds a value and can be dereferenced below.
            QueryValues values;
            values.pairs.emplace_back(std::string(GameLiterals::Viewer::kConfigUser), user);
            settings = ViewerSettings::FromValues(values);
        }
        settings->user = user;
        // Replaced even when the component has no password, so the file's password is never sent
        // with the component's user.
        settings->password = password ? ScriptStringToUtf8(password.Get()) : std::string();
    }
    if (!settings)
    {
        d::ViewerLog(GameLiterals::Viewer::kNotConfiguredLog);
        return;
    }
    SessionManager* session = SessionManager::GetInstance();
    session->Zone = settings->zone;
    session->ExtensionName = settings->extension;
    ReturnScene() = settings->returnScene;
    // Removed again when the viewer goes: a handler left behind would read every reply once more
    // for each later start of the scene (a refused table-join would send one join each).
    if (!m_ReplyAttached)
    {
        m_ReplyToken = session->GetClient().Handlers().ExtensionResponse().Add(&LiveRoomBootstrap::OnReply);
        m_ReplyAttached = true;
    }
    NetworkEvents::LobbyRoomName = settings->room;
    // The coroutine takes its own copy of the settings, because this local ends with Start while
    // the routine is still waiting.
    StartCoroutine(ConnectAndJoin(*settings));
}

void LiveRoomBootstrap::OnDestroy()
{
    // The session manager may already be gone at teardown; then there is no handler list to reach
    // and only the flag is cleared.
    if (m_ReplyAttached && SessionManager::HasInstance())
        SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Remove(m_ReplyToken);
    m_ReplyAttached = false;
}

// Stores whichever player it settles on in mediaPlayer, so a later call returns the same one for
// as long as it lives.
mediaplayer::MediaPlayer* LiveRoomBootstrap::FindPlayer()
{
    if (IsAlive(mediaPlayer.Get()))
        return mediaPlayer.Get();
    ScriptTypeObject* type = ScriptClassGetTypeObject(mediaplayer::MediaPlayerClass());
    ScriptRef<api::Object> found = api::Object::FindObjectOfType(type);
    if (IsAlive(found.Get()))
        mediaPlayer = ScriptRef<mediaplayer::MediaPlayer>(static_cast<mediaplayer::MediaPlayer*>(found.Get()));
    else
        mediaPlayer = ScriptRef<mediaplayer::MediaPlayer>(static_cast<mediaplayer::MediaPlayer*>(get_gameObject()->AddComponent(type).Get()));
    return mediaPlayer.Get();
}

// Runs connect, sign-in, join and playback strictly in turn. The waits have no time limit: after a
// refused sign-in it keeps yielding until the component is destroyed, and no join is sent.
ScriptCoroutine LiveRoomBootstrap::ConnectAndJoin(ViewerSettings settings)
{
    ScriptRef<LiveRoomBootstrap> self(this);
    SessionManager* session = SessionManager::GetInstance();
    session->SetHost(settings.host);
    session->Port = settings.port;
    // The session's ping then measures the server being joined and not a previously configured
    // address.
    session->SetPingAddress(settings.host);
    session->ConnectClient();
    while (!session->Connected)
        co_yield ScriptRef<ScriptObject>();
    // A confirmation or a room list of an earlier session must not count: both are cleared
    // before the sign-in.
    session->commandFlag = false;
    session->LoggedIn = false;
    session->GetClient().SendLogin(session->Zone, settings.user, settings.password);
    NetworkEvents* events = NetworkEvents::GetInstance();
    events->Attach();
    // The viewer's reply handler raises the flag when the server confirms this sign-in; the
    // older client joins no room before it has the room list, which follows the sign-in reply,
    // so the session's own sign-in state (set once the list is in) is waited for too.
    while (!session->commandFlag || !session->LoggedIn)
        co_yield ScriptRef<ScriptObject>();
    // Only a join that completes after this request counts.
    events->JoinedRoom = nullptr;
    // The room name is read from the shared field at this moment, not from settings, so a change
    // made during the waits decides which room is joined.
    session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
    while (!events->JoinedRoom)
        co_yield ScriptRef<ScriptObject>();
    mediaplayer::MediaPlayer* player = self->FindPlayer();
    if (player == nullptr)
        RaiseNullReferenceError();
    // An address already on the player wins; the configured media only fills a missing or empty
    // one.
    if (!player->Address || ScriptStringToUtf8(player->Address.Get()).empty())
        player->Address = ScriptStringNew(settings.media.c_str());
    // The listener is found by name and parameter count, so "OnVideoSize" must match the name
    // registered below. It is added before Play so that the first frame size is reported too.
    ScriptClass* klass = api::ScriptClassOf<LiveRoomBootstrap>();
    player->FrameSizeChanged->AddListener(
        api::EventCallback<mediaplayer::MediaPlayer*>::Create(self.Get(), api::FindOwnMethod(klass, "OnVideoSize", 1)).Get());
    liveroom_detail::ViewerLog(GameLiterals::Viewer::kPlayingLog + NetworkEvents::LobbyRoomName);
    player->Play();
}

// A clip of 16 by 8 pixels logs the prefix followed by "16x8".
void LiveRoomBootstrap::OnVideoSize(mediaplayer::MediaPlayer* player)
{
    if (player != nullptr)
        liveroom_detail::ViewerLog(GameLiterals::Viewer::kVideoSizeLog + std::to_string(player->GetFrameWidth()) + "x" +
                                   std::to_string(player->GetFrameHeight()));
}

void MessageLogger::Start()
{
    MessageRelay* source = relay.Get();
    if (!IsAlive(source))
        RaiseNullReferenceError();
    // The handler can be called after either object is destroyed, so it holds references to both
    // and tests them on each message. The password check also runs per message, so a relay
    // switched to password input goes quiet in the log from its next text on.
    ScriptRef<MessageLogger> self(this);
    ScriptRef<MessageRelay> from(source);
    source->AddMessageHandler([self, from](const std::string& message) {
        // A password's text is never written to the log.
        if (IsAlive(self.Get()) && !(IsAlive(from.Get()) && from->IsPasswordInput()))
            self->OnMessage(message);
    });
}

void MessageLogger::OnMessage(const std::string& message)
{
    liveroom_detail::ViewerLog(GameLiterals::Viewer::kMessageLogPrefix + message);
}

void RegisterLiveRoomBootstrapClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class stands for the whole set: once it is found, a repeated call registers
    // nothing again.
    if (ScriptClassFromName(image, "", "LiveRoomBootstrap") != nullptr)
        return;
    // Must come before the viewer's fields, since mediaPlayer is declared with the media player's
    // class as its type.
    mediaplayer::RegisterMediaPlayerClasses();
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* viewer = api::RegisterScriptClassOf<LiveRoomBootstrap>(image, "", "LiveRoomBootstrap", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(viewer, "mediaPlayer", ScriptTypeOf(mediaplayer::MediaPlayerClass()), pub, ScriptFieldOffset(&LiveRoomBootstrap::mediaPlayer));
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    ScriptAddField(viewer, "userName", ScriptTypeOf(corlib.string), pub, ScriptFieldOffset(&LiveRoomBootstrap::userName));
    ScriptAddField(viewer, "password", ScriptTypeOf(corlib.string), pub, ScriptFieldOffset(&LiveRoomBootstrap::password));
    ScriptAddVoidMethod<LiveRoomBootstrap, &LiveRoomBootstrap::Start>(viewer, "Start");
    ScriptAddVoidMethod<LiveRoomBootstrap, &LiveRoomBootstrap::OnDestroy>(viewer, "OnDestroy");
    api::AddScriptMethod<&LiveRoomBootstrap::OnVideoSize>(viewer, "OnVideoSize");
    ScriptClass* relay = MessageRelayClass();
    ScriptClass* logger = api::RegisterScriptClassOf<MessageLogger>(image, "", "MessageLogger", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(logger, "relay", ScriptTypeOf(relay), pub, ScriptFieldOffset(&MessageLogger::relay));
    // OnMessage needs no entry here, because the handler added in Start calls it directly from
    // C++.
    ScriptAddVoidMethod<MessageLogger, &MessageLogger::Start>(logger, "Start");
}
} // namespace Game
