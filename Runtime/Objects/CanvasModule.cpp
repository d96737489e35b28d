/*
 * Gives each of the engine's three module phases an empty canvas function to call;
 * RegisterCanvasModule passes their addresses and runs none of them itself.
 */
#include "Runtime/Objects/CanvasModule.h"

#include "Runtime/Core/EngineCallbacks.h"

namespace canvasmodule_detail
{
void RegisterCanvasTypes() {}
void InitializeCanvasModule() {}
void CleanupCanvasModule() {}
} // namespace canvasmodule_detail

void RegisterCanvasModule()
{
    using namespace canvasmodule_detail;
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&RegisterCanvasTypes);
    callbacks.initializeModules.Register(&InitializeCanvasModule);
    callbacks.cleanupModules.Register(&CleanupCanvasModule);
}
