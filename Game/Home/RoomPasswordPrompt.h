// RoomPasswordPrompt, the prompt of a protected room of the kind-0 lobby: the room's row
// (RoomJoinFlow0) activates the prompt and hands itself over; OK enters the room through the
// server switch (prompt variant), always reconnecting to the room's server, even the current
// one. Cancel closes the prompt, which stops a running switch; the switch's manual-disconnect
// flag is cleared then, so later connection losses are reported. Main thread.
#pragma once

#include "Game/Home/ServerSwitch.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>

namespace OrvexEngine::UI
{
struct InputField;
}

namespace Game
{
struct RoomJoinFlow0;

struct RoomPasswordPrompt : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> passwordInput;
    ScriptRef<RoomJoinFlow0> room;
    ScriptRef<ScriptString> password;

    static RoomPasswordPrompt* GetInstance();
    // On enable: this prompt becomes the instance and its field is emptied.
    void Register();
    void OnEnable() { Register(); }
    RoomPasswordPrompt* SetRoom(RoomJoinFlow0* row);
    void Confirm();
    void Cancel();
    void OnDisable();

    // The running switch (tests read its step).
    std::shared_ptr<ServerSwitchState> switchState;
};

void RegisterRoomPasswordPromptClass();
} // namespace Game
