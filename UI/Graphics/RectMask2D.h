// RectMask2D: clips every maskable graphic below it to its rectangle without the stencil buffer.
// It is one of the clipper registry's clippers while enabled; each pass intersects its rectangle
// (in its topmost canvas's space) with those of the rect masks above it, hands the result to its
// targets when it changed, and culls the targets that lie outside. Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/IndexedSet.h"
#include "UI/EventSystem/UIBehaviour.h"

#include <vector>

namespace OrvexEngine::UI
{
// A rect transform's rectangle in a canvas's local space, through reused corner arrays.
struct CanvasRectCalculator
{
    Vector3 m_WorldCorners[4];
    Vector3 m_CanvasCorners[4];
    ScriptRef<ScriptArray> m_CornerArray;
    // The all-zero rect for a null canvas.
    Rect GetCanvasRect(RectTransform* t, Canvas* c);
};

struct RectMask2D : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    // Not stored.
    CanvasRectCalculator m_RectCalculator;
    ScriptRef<RectTransform> m_RectTransform;
    IndexedSet<ScriptRef<ScriptObject>> m_ClipTargets;
    bool m_ShouldRecalculateClipRects = false;
    std::vector<ScriptRef<RectMask2D>> m_Clippers;
    Rect m_LastClipRectCanvasSpace;
    bool m_LastValidClipRect = false;
    bool m_ForceClip = false;

    ScriptRef<RectTransform> get_rectTransform();
    // The rectangle in its topmost canvas's space; the all-zero rect without a canvas.
    Rect get_canvasRect();
    Rect get_clipRect() const { return m_LastClipRectCanvasSpace; }
    bool get_clipRectValid() const { return m_LastValidClipRect; }
    int32_t ClipTargetCount() const { return m_ClipTargets.Count(); }

    // IClipper.
    void PerformClipping();
    // Null targets are ignored; both force the next pass to hand the rect to every target.
    void AddClippable(ScriptObject* clippable);
    // The target's clipping is switched off.
    void RemoveClippable(ScriptObject* clippable);
    // ICanvasRaycastFilter.
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged() { m_ShouldRecalculateClipRects = true; }
    void OnCanvasHierarchyChanged() { m_ShouldRecalculateClipRects = true; }
};

void RegisterRectMask2DClass();
} // namespace OrvexEngine::UI
