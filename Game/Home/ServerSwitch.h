// The server switch: enters a room that lives on another server of the older game-server
// client. It drops the session's connection, connects to the room's host and port, signs in
// again as the local player, joins the shared lobby room, asks for the balance and table-ready,
// and sends the table-join with the room number and password. The table itself opens later,
// from the lobby's reply handling, while NetworkEvents holds the pending table number set here.
//
// A coroutine on the screen behaviour that started it (the room creation form, the password
// prompt): it is resumed once a frame while it waits and stops with its owner. Every wait lasts
// until its condition holds; a condition that already holds costs no frame. The session's
// manual-disconnect flag (SessionManager::Reconnecting) is set for the whole switch, so the loss
// it causes is no failure; a switch that ends early clears it again (ServerSwitchState), so
// that later losses are reported. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Game
{
enum class ServerSwitchVariant
{
    Form,   // the room creation form: leaves the loading overlay shown when it has sent the join
    Prompt, // the password prompt: it showed the overlay; the switch hides it at the end
};

// What the switch reads, each when the step that uses it runs: host and port at step 1, the
// room number text at steps 0 and 6, the password at step 6.
struct ServerSwitchInputs
{
    ServerSwitchVariant variant = ServerSwitchVariant::Form;
    std::function<std::string()> host;
    std::function<int32_t()> port;
    std::function<std::string()> roomNumberText;
    std::function<std::string()> password;
};

// The step a running switch has reached (0 to 6, -1 once finished or abandoned). The owner keeps
// it and calls Abandon when it stops the switch (deactivation, a cancel): a switch that has set
// the manual-disconnect flag and not finished clears it there.
struct ServerSwitchState
{
    int32_t step = 0;
    bool ownsManualDisconnect = false;

    bool Running() const { return step >= 0; }
    void Abandon();
};

// The switch routine; state is shared with the owner (a fresh record per switch).
ScriptCoroutine RunServerSwitch(ScriptRef<OrvexEngine::MonoBehaviour> owner, ServerSwitchInputs inputs,
                                std::shared_ptr<ServerSwitchState> state);
} // namespace Game
