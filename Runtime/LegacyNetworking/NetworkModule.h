// The network module's engine hooks. The legacy networking is game managers and components
// (NetworkManager, MasterServerInterface), so the module publishes no interface and stores no
// player-loop function; its clean-up empties what the module owns: its pause-state entry, its
// player-loop slot 65 and its interface pointer. Main thread: engine start and clean-up.
#pragma once

// One hook each into the engine callbacks' type registration, initialise and clean-up lists.
void RegisterNetworkModule();
