#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Textures/Texture.h"

void RegisterRenderersModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NoModuleTypesToRegister);
    callbacks.initializeModules.Register(&InitializeRenderersModule);
    callbacks.cleanupModules.Register(&CleanupRenderersModule);
}

void InitializeRenderersModule()
{
    CreateTextureObjectIDMap();
}

void CleanupRenderersModule()
{
    CleanupRendererAnimationBindings();
    DestroyTextureObjectIDMap();
}
