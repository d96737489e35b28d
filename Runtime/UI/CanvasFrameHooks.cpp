/*
 * Connects canvas work to the player loop. FillCanvasFrameHooks puts the passes into the callback
 * table and registers the camera-cull callback; ClearCanvasFrameHooks undoes both. The passes
 * defined here walk a copy of the manager's root list, so a canvas may be added, removed or
 * reordered while a pass runs. Drawing and hand-over to cameras are only registered here, not
 * carried out.
 */
#include "Runtime/UI/CanvasFrameHooks.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/ReusedVector.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasDrawing.h"

#include <vector>

namespace UI
{
namespace canvasframehooks_detail
{
CanvasScriptCall s_WillRenderScriptCall = nullptr;

const std::vector<Canvas*> s_NoRoots;

// The roots a pass walks; the pass copies them (ReusedCopy): layout and updates may move
// canvases within the list.
const std::vector<Canvas*>& Roots()
{
    // Before the manager exists this yields the shared empty list, so the passes simply do
    // nothing.
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRootCanvases() : s_NoRoots;
}

// Must name the same entries that FillCanvasFrameHooks sets: ClearCanvasFrameHooks walks this
// array, and an entry left out would keep its hook after cleanup.
constexpr PlayerLoopEntry kFilledEntries[] = { kPlayerLoopCanvasEarlyUpdate,         kPlayerLoopCanvasLateUpdate,
                                               kPlayerLoopCanvasPreRenderHookFirst,  kPlayerLoopCanvasPreRenderHookSecond,
                                               kPlayerLoopCanvasDisplayRenderHook,   kPlayerLoopCanvasRenderHookFirst,
                                               kPlayerLoopCanvasRenderHookSecond };
} // namespace canvasframehooks_detail

using namespace canvasframehooks_detail;

void SetWillRenderCanvasesScriptCall(CanvasScriptCall call) { s_WillRenderScriptCall = call; }

void RelayoutCanvases()
{
    for (Canvas* canvas : ReusedCopy<Canvas*>(Roots()))
        canvas->UpdateCanvasRectTransform(false);
}

void PlaceCameraCanvases()
{
    for (Canvas* canvas : ReusedCopy<Canvas*>(Roots()))
        if (canvas->GetRenderMode() == kRenderModeScreenSpaceCamera)
            canvas->PlaceInFrontOfCamera();
}

void WillRenderCanvases()
{
    // Runs before the root list is copied, so canvases that scripts create or remove in this call
    // are already reflected in the pass below.
    if (s_WillRenderScriptCall != nullptr)
        s_WillRenderScriptCall();
    // Root status is checked again because the copy can be stale: updating one canvas may turn a
    // later one into a nested canvas, which is then skipped.
    for (Canvas* canvas : ReusedCopy<Canvas*>(Roots()))
        if (GetCanvasManager().IsRootCanvas(*canvas))
            UpdateCanvas(*canvas, false);
}

void FillCanvasFrameHooks()
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table[kPlayerLoopCanvasEarlyUpdate] = &RelayoutCanvases;
    table[kPlayerLoopCanvasLateUpdate] = &RelayoutCanvases;
    table[kPlayerLoopCanvasPreRenderHookFirst] = &PlaceCameraCanvases;
    table[kPlayerLoopCanvasPreRenderHookSecond] = &WillRenderCanvases;
    // This hook takes the display number as its argument, so it is stored through StoreIndexedHook
    // rather than by plain assignment.
    table.StoreIndexedHook(kPlayerLoopCanvasDisplayRenderHook, &DrawOverlayCanvases);
    table[kPlayerLoopCanvasRenderHookFirst] = &EmitCanvasesToOffscreenCameras;
    table[kPlayerLoopCanvasRenderHookSecond] = &EmitCanvasesToOnscreenCameras;
    GetGlobalCallbacks().cameraWillCull.Register(&EmitCanvasesForCamera);
}

void ClearCanvasFrameHooks()
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (PlayerLoopEntry entry : kFilledEntries)
        table[entry] = nullptr;
    GetGlobalCallbacks().cameraWillCull.Unregister(&EmitCanvasesForCamera);
}
} // namespace UI
