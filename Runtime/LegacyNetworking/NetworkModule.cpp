#include "Runtime/LegacyNetworking/NetworkModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace networkmodule_detail
{
// The module's pause-state entry. Nothing registers it in this program (the network
// manager has no pause work); the clean-up removes it all the same, as every module's
// clean-up removes its entries, and removing one never registered changes nothing.
void OnPauseStateChanged(bool) {}

void NothingToDo() {}

void CleanupNetworkModule()
{
    // The initialise's work undone in reverse: the entries, the module's slot, its pointer.
    GetGlobalCallbacks().pauseStateChanged.Unregister(&OnPauseStateChanged);
    GetPlayerLoopCallbacks()[kPlayerLoopSlot65] = nullptr;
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
