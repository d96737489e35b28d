#include "Runtime/LegacyNetworking/NetworkModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

namespace networkmodule_detail
{
// The module's pause-state entry. Nothing registers it in this program (the network
// manager has no pause work); the clean-up removes it all the same, as every module's
// clean-up removes its entries, and removing one never registered changes nothing.
void OnPauseStateChanged(bool) {}

void NothingToDo() {}

void CleanupNetworkModule()
{
    GetGlobalCallbacks().pauseStateChanged.Unregister(&OnPauseStateChanged);
    // The module never stores a player-loop function, so it leaves every slot as it is: slot 65
    // belongs to the tween kit's step, and emptying it here would stop running tweens after an
    // engine clean-up and any restart in the same process.
    SetNetworkModule(nullptr);
}
} // namespace networkmodule_detail

void RegisterNetworkModule()
{
    using namespace networkmodule_detail;
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NothingToDo);
    callbacks.initializeModules.Register(&NothingToDo);
    callbacks.cleanupModules.Register(&CleanupNetworkModule);
}
