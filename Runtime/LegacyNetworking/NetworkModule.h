// The network module's engine hooks. The legacy networking is game managers and components
// (NetworkManager, MasterServerInterface), so the module publishes no interface and stores no
// player-loop slot; its clean-up still empties what the module owns: its slot (65), its
// interface pointer and its pause-state entry. Main thread: engine start and clean-up.
#pragma once

// One hook each into the engine callbacks' type registration, initialise and clean-up lists.
void RegisterNetworkModule();
