// RoomJoinFlow0, the kind-0 lobby row: a tap asks the lobby room's extension to seat the player
// at the row's numbered table (one XML extension command on the older game-server client), or,
// for a locked table, opens the password panel and sends the command once a password is
// submitted. A row on another host reconnects first, starts the keep-alive, enters the lobby
// room and runs the session-start and table-list commands before the join. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <optional>

namespace OrvexEngine
{
struct GameObject;
namespace UI
{
struct Text;
}
} // namespace OrvexEngine

namespace Game
{
struct RoomJoinFlow0 : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> TableLabel;
    ScriptRef<OrvexEngine::UI::Text> PasswordField;
    ScriptRef<OrvexEngine::GameObject> PasswordPanel;
    bool Locked;
    ScriptRef<ScriptString> Host;
    int32_t Port;
    ScriptRef<ScriptString> Password;

    void Join();
    void SubmitPassword();
    void HidePasswordPanel();
    // withPassword: the join after the reconnection carries KP too (a submission started it).
    ScriptCoroutine ReconnectAndJoinTable(bool withPassword);

    // The table number of the label; raises the format error when the text is no integer.
    int32_t TableNumber();
    // The join-table parameters in their order: KT, (KP,) KU, KS.
    LegacyTable JoinTableParameters(bool withPassword);

private:
    void SendJoinTable(bool withPassword);
};

void RegisterRoomJoinFlow0Class();
} // namespace Game
