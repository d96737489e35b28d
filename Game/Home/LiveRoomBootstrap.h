// LiveRoomBootstrap: the live-room viewer's start-up. Without any user input it keeps the device
// awake, signs the configured viewer account in to the older game server, joins the viewer's room
// and then starts the scene's media player. The account and where it signs in are run-time
// configuration outside the repository (ViewerSettings::Load); the password goes into the sign-in
// request and nowhere else. The server's replies are read by OnReply (the handler it shares with
// the fixed-account sign-in, Game/Home/ExtensionReplies.h).
//
// MessageLogger writes every text message of a MessageRelay to the log. Main thread.
#pragma once

#include "Game/Helpers/QueryString.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <any>
#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
struct MessageRelay;

struct ViewerSettings
{
    std::string user;
    std::string password;
    std::string host;
    int32_t port = 0;
    std::string zone;
    std::string extension; // empty: the session's default
    std::string room;
    std::string media;       // the media address, for a player that has none of its own
    std::string returnScene; // loaded by the return command while a table is pending

    // The settings of name=value pairs; nothing without a user name. All but the account have
    // defaults (port 9339).
    static std::optional<ViewerSettings> FromValues(const QueryValues& values);
    // The override when set (tests), else the file the configuration variable names.
    static std::optional<ViewerSettings> Load();
    static std::optional<ViewerSettings>& Override();
};

struct LiveRoomBootstrap : OrvexEngine::MonoBehaviour
{
    ScriptRef<mediaplayer::MediaPlayer> mediaPlayer; // stored; else the scene's, else one made here
    // The viewer account, settings of the component (stored): a user name set here signs in with
    // this account in place of the settings file's. The game's scenes leave both empty, so that
    // no password is shipped in a scene; the run's settings file gives the account then.
    ScriptRef<ScriptString> userName;
    ScriptRef<ScriptString> password;

    void Start();
    // Removes the reply handler Start added.
    void OnDestroy();
    ScriptCoroutine ConnectAndJoin(ViewerSettings settings);
    // The player's frame size: one log line for each new size.
    void OnVideoSize(mediaplayer::MediaPlayer* player);

    // One extension reply (data and its format name).
    static void OnReply(const std::any& data, const std::string& format);
    // The return scene the handler loads (the configured one of the last start).
    static std::string& ReturnScene();

private:
    mediaplayer::MediaPlayer* FindPlayer();
    int32_t m_ReplyToken = 0;
    bool m_ReplyAttached = false;
};

struct MessageLogger : OrvexEngine::MonoBehaviour
{
    ScriptRef<MessageRelay> relay; // stored

    // Adds OnMessage to the relay's message event (a missing relay is a null reference).
    void Start();
    void OnMessage(const std::string& message);
};

void RegisterLiveRoomBootstrapClasses();
} // namespace Game
