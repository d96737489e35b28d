// The GI module's start and shutdown: the kit's allocator, the one manager behind the engine's
// GI interface, the per-frame slot, the meta-pass services and the output-format update.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GI/Enlighten/GIDebugView.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/RenderGlue/MetaPassReadback.h"
#include "Runtime/Renderers/LightmapSettings.h"

#include <new>

namespace gimodule_detail
{
EnlightenRuntimeManager* s_Manager = nullptr;
Geo::AnsiAllocator* s_Allocator = nullptr;
// The shutdown entry stays once registered: a stop removing itself while the list runs would
// make the list skip the entry after it. A later start does not add it twice.
void RegisterShutdownOnce()
{
    CallbackList<>& shutdown = GetGlobalCallbacks().beforeCleanupEngine;
    for (uint32_t i = 0; i < shutdown.GetCount(); ++i)
        if (shutdown.GetEntry(i).function == &CleanupGIModule && !shutdown.GetEntry(i).takesUserData)
            return;
    shutdown.Register(&CleanupGIModule);
}
} // namespace gimodule_detail

using namespace gimodule_detail;

EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return s_Manager; }

void SetEnlightenRuntimeManagerForTests(EnlightenRuntimeManager* manager) { s_Manager = manager; }

namespace gimodule_detail
{
// What the lighting code asks of the runtime, answered by the current manager (none: nothing to
// wait for, the 8-bit store).
bool SystemsUpToDate() { return s_Manager == nullptr || s_Manager->AreAllSystemsReady(); }
bool LightmapsUseRGB9e5() { return s_Manager != nullptr && IsOutputFormatRGB9e5(); }
void DrawOverlayAfterCamera()
{
    if (HasGIOverlay())
        DrawGIOverlay(GetGIOverlay());
}
} // namespace gimodule_detail

void InstallGIRuntimeQueries(bool install)
{
    SetGlobalIlluminationSystemsUpToDateQuery(install ? &SystemsUpToDate : nullptr);
    SetRealtimeLightmapsRGB9e5Query(install ? &LightmapsUseRGB9e5 : nullptr);
    SetCameraGIOverlayRenderer(install ? &DrawOverlayAfterCamera : nullptr);
}

void GlobalIlluminationUpdate()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void RegisterGIModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NoModuleTypesToRegister);
    callbacks.initializeModules.Register(&InitializeGIModule);
    callbacks.cleanupModules.Register(&CleanupGIModule);
}

void StartGIModuleAndJoinModuleTable()
{
    // The module registration then enters its three hooks with the other modules' (at once,
    // when it already ran).
    AddEngineModule(&RegisterGIModule);
    InitializeGIModule();
}

void InitializeGIModule()
{
    if (s_Manager != nullptr)
        return;
    s_Allocator = ORVEX_NEW(Geo::AnsiAllocator, kMemGI)();
    Geo::SetMemoryAllocator(s_Allocator);

    void* block = AllocateMemory(sizeof(EnlightenRuntimeManager), 16, kMemGI, 0, __FILE__, __LINE__);
    try
    {
        s_Manager = new (block) EnlightenRuntimeManager();
    }
    catch (...)
    {
        FreeMemory(block, kMemGI);
        throw;
    }
    SetGIRuntimeManager(s_Manager);
    if (renderglue::GetMetaPassServices() == nullptr)
        renderglue::SetMetaPassServices(&GetGIMetaPassServices());

    RegisterShutdownOnce();
    GetPlayerLoopCallbacks()[kPlayerLoopGlobalIlluminationUpdate] = &GlobalIlluminationUpdate;
    GetGraphicsCapsFinishedCallbacks().Register(&UpdateGIOutputFormat);
    InstallGIRuntimeQueries(true);
}

void CleanupGIModule()
{
    if (s_Manager == nullptr)
        return;
    if (GetGIRuntimeManager() == s_Manager)
        SetGIRuntimeManager(nullptr);
    if (renderglue::GetMetaPassServices() == &GetGIMetaPassServices())
        renderglue::SetMetaPassServices(nullptr);
    if (GetPlayerLoopCallbacks()[kPlayerLoopGlobalIlluminationUpdate] == &GlobalIlluminationUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopGlobalIlluminationUpdate] = nullptr;
    InstallGIRuntimeQueries(false);
    DestroyGIOverlay();
    s_Manager->EnlightenRuntimeManager::~EnlightenRuntimeManager();
    FreeMemory(s_Manager, kMemGI);
    s_Manager = nullptr;
    Geo::SetMemoryAllocator(nullptr);
    ORVEX_DELETE(s_Allocator, kMemGI);
    s_Allocator = nullptr;
    GetGraphicsCapsFinishedCallbacks().Unregister(&UpdateGIOutputFormat);
}
