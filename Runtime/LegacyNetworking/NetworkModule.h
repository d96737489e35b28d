// The network module's engine hooks. The legacy networking is game managers and components
// (NetworkManager, MasterServerInterface), so the module publishes no interface and stores no
// player-loop slot; its clean-up empties only what the module owns: its interface pointer and
// its pause-state entry. It leaves the player-loop slots alone (slot 65 is the tween kit's
// step). Main thread: engine start and clean-up.
#pragma once

// One hook each into the engine callbacks' type registration, initialise and clean-up lists.
void RegisterNetworkModule();
