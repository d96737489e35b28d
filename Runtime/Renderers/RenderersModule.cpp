#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Lighting/RenderSettings.h"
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
    // The render settings' after-cull entry, once however often the module starts: this module
    // starts first, so the entry stands before those the later modules' managers add (the
    // terrain manager's).
    CallbackList<const SceneCullingOutput&, const SceneNodeLists&, const CulledRendererLists&>& list = GetGlobalCallbacks().cullingResultsReady;
    list.Unregister(&RenderSettings::OnCullingResults);
    list.Register(&RenderSettings::OnCullingResults);
}

void CleanupRenderersModule()
{
    GetGlobalCallbacks().cullingResultsReady.Unregister(&RenderSettings::OnCullingResults);
    CleanupRendererAnimationBindings();
    DestroyTextureObjectIDMap();
}
