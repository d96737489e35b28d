// The newer client's connection carried from one scene to the next. The lobby's login flow
// signs in and joins a table's room, then hands its client over as the table scene loads; that
// scene's connection manager takes it as it wakes, so the table plays on the session and in the
// room the lobby opened, with no second sign-in. One client waits at a time: a second hand-over
// closes and drops the first. Main thread.
#pragma once

#include <memory>

class ServerClientFacade;

namespace Game
{
struct LoginFlow;

namespace ConnectionHandOver
{
// The flow's client goes to the waiting slot (the flow keeps no client, and is no longer
// signed in); false when the flow has none.
bool TakeFromLoginFlow(LoginFlow& flow);
void Keep(std::unique_ptr<ServerClientFacade> client);
// The waiting client, which leaves the slot; null when none waits.
std::unique_ptr<ServerClientFacade> Take();
// The waiting client, left in place; null when none waits.
ServerClientFacade* Waiting();
// Closes and destroys a waiting client.
void Drop();
} // namespace ConnectionHandOver
} // namespace Game
