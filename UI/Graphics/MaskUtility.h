// What masking and clipping share. IClippable: a graphic a rect mask clips (it re-finds its rect
// mask, takes a clip rectangle, is culled); IMaskable: a graphic whose stencil depth follows the
// masks above it. MaskUtility: the hierarchy queries (the stencil depth between a transform and
// its sort root, the sort root canvas, the rect mask that clips a graphic, the chain of rect masks
// that clips a rect mask) and the notifications that make everything below a mask recompute its
// masking or clipping. Working lists come from the list pools. Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"

namespace OrvexEngine::UI
{
struct RectMask2D;

struct IClippable
{
    struct Ops
    {
        void (*RecalculateClipping)(ScriptObject* self);
        void (*Cull)(ScriptObject* self, Rect clipRect, bool validRect);
        void (*SetClipRect)(ScriptObject* self, Rect value, bool validRect);
        ScriptRef<RectTransform> (*get_rectTransform)(ScriptObject* self);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.RecalculateClipping = [](ScriptObject* s) { static_cast<T*>(s)->RecalculateClipping(); };
            ops.Cull = [](ScriptObject* s, Rect r, bool v) { static_cast<T*>(s)->Cull(r, v); };
            ops.SetClipRect = [](ScriptObject* s, Rect r, bool v) { static_cast<T*>(s)->SetClipRect(r, v); };
            ops.get_rectTransform = [](ScriptObject* s) { return static_cast<T*>(s)->get_rectTransform(); };
        }
    };
};

struct IMaskable
{
    struct Ops
    {
        void (*RecalculateMasking)(ScriptObject* self);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.RecalculateMasking = [](ScriptObject* s) { static_cast<T*>(s)->RecalculateMasking(); };
        }
    };
};

struct MaskUtility
{
    // Every IMaskable below the mask's object (inactive objects skipped, the mask's own object
    // left out) recomputes its stencil depth.
    static void NotifyStencilStateChanged(Component* mask);
    // Every IClippable below re-finds its rect mask.
    static void NotifyRectMaskStateChanged(Component* mask);
    // The nearest canvas from the start up that overrides sorting, else the topmost; null without one.
    static ScriptRef<Transform> FindSortRootCanvas(Transform* start);
    // Enabled masks with an active graphic above the transform, one a level, up to and including
    // the stop transform.
    static int32_t GetStencilDepth(Transform* transform, Transform* stopAfter);
    static bool IsDescendantOrSelf(Transform* father, Transform* child);
    // The nearest enabled rect mask above the clippable's object that no sorting canvas between
    // them hides; null when there is none.
    static ScriptRef<RectMask2D> FindClippingRectMask(ScriptObject* clippable, RectTransform* clippableRect);
    // The rect masks that clip the clipper, outermost first and the clipper itself last.
    static void CollectRectMasksForClip(RectMask2D* clipper, std::vector<ScriptRef<RectMask2D>>& masks);
};

void RegisterMaskingInterfaces();
} // namespace OrvexEngine::UI
