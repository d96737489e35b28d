// FixedAccountSignIn: a scene component that signs a configured account in without any user
// input: two engine form posts through the engine's web request to the web service (the account,
// then its numeric code), then the older game-server client on the configured host (port 4455 by
// default): sign-in, the keep-alive, the configured room once the room list is in, and the next
// scene. The account, its passwords and its code are run-time configuration outside the
// repository (FixedAccountSettings::Load); no log line carries them (the service's answers, bare
// words, are logged). The extension replies during the flow are read by OnReply (the
// handler it shares with the viewer, Game/Home/ExtensionReplies.h).
// Main thread.
#pragma once

#include "Game/Helpers/QueryString.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyRoom.h"

#include <any>
#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
struct FixedAccountSettings
{
    std::string user;
    std::string webPassword;
    std::string serverPassword;
    std::string code; // six decimal digits
    std::string host;
    int32_t port = 0;
    std::string room;
    std::string scene;
    std::string web; // the web service's base address; empty: the session's

    // The settings of a name=value text ('&' or line breaks between pairs); nothing without a
    // user name. Host, port, room and scene have defaults.
    static std::optional<FixedAccountSettings> Parse(const std::string& text);
    static std::optional<FixedAccountSettings> FromValues(const QueryValues& values);
    // The override when set (tests), else the file the configuration variable names; nothing
    // when neither gives settings.
    static std::optional<FixedAccountSettings> Load();
    static std::optional<FixedAccountSettings>& Override();
};

struct FixedAccountSignIn : OrvexEngine::MonoBehaviour
{
    void Awake();
    void Start();
    void OnDestroy();
    void OnRoomJoined(const LegacyRoomPtr& room);
    ScriptCoroutine WebSignIn(FixedAccountSettings settings);
    ScriptCoroutine ConnectAndJoin(FixedAccountSettings settings);

    // One extension reply (data and its format name).
    static void OnReply(const std::any& data, const std::string& format);

private:
    int32_t m_ReplyToken = 0;
    bool m_ReplyAttached = false;
};

void RegisterFixedAccountSignInClass();
} // namespace Game
