// LayoutRebuilder: the canvas element that rebuilds the layout under one layout root, and the
// marking that finds that root. A change below a layout group marks the topmost rect transform
// of the unbroken chain of enabled layout groups above it; a rect without a group above it is
// marked only when it controls its own layout. Rebuilders come from a pool and return to it when
// their layout is complete; the update registry queues each root once a pass (rebuilders compare
// by their root's hash). A rebuild computes the horizontal inputs (children first), sets the horizontal
// layout (parents first, self-sizing controllers before groups), then the same vertically.
// Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/CanvasUpdate.h"
#include "UI/EventSystem/ObjectPool.h"

namespace OrvexEngine::UI
{
struct ILayoutController
{
    struct Ops
    {
        void (*SetLayoutHorizontal)(ScriptObject* self);
        void (*SetLayoutVertical)(ScriptObject* self);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.SetLayoutHorizontal = [](ScriptObject* s) { static_cast<T*>(s)->SetLayoutHorizontal(); };
            ops.SetLayoutVertical = [](ScriptObject* s) { static_cast<T*>(s)->SetLayoutVertical(); };
        }
    };
};

// A controller that lays out its children (derives from ILayoutController).
struct ILayoutGroup
{
    using Ops = ILayoutController::Ops;
};

struct LayoutRebuilder : ScriptObject
{
    ScriptRef<RectTransform> m_ToRebuild;
    int32_t m_CachedHashFromTransform;

    static ScriptRef<LayoutRebuilder> New();
    static EventSystems::ObjectPool<ScriptRef<LayoutRebuilder>>& s_Rebuilders();

    void Initialize(RectTransform* controller);
    void Clear();

    // Finds the layout root above the rect and queues its rebuild; nothing for a null or
    // destroyed rect.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Lays the root out at once with a pooled rebuilder; nothing is queued.
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // The listener of the rect transforms' reapply-driven-properties event, subscribed when the
    // rebuilders' pool is made: the engine's driven rect is marked for a layout rebuild.
    static void ReapplyDrivenProperties(RectTransform* driven);

    // ICanvasElement.
    void Rebuild(CanvasUpdate executing);
    ScriptRef<Transform> get_transform() { return ScriptRef<Transform>(m_ToRebuild.Get()); }
    void LayoutComplete();
    void GraphicUpdateComplete() {}
    bool IsDestroyed() { return Object::CompareObjects(m_ToRebuild.Get(), nullptr); }
    // Equal when the hashes are (a rebuilder given back to the pool keeps its hash, below).
    bool CanvasElementEquals(ScriptObject* other);
    // "(Layout Rebuilder for) " and the target's text.
    ScriptRef<ScriptString> ToString();
    size_t CanvasElementHash() { return size_t(uint32_t(m_CachedHashFromTransform)); }

private:
    static void MarkLayoutRootForRebuild(RectTransform* controller);
    // Fills the list with the enabled components of the rect that implement the interface.
    static void EnabledComponentsOf(RectTransform* rect, ScriptClass* interfaceClass, ScriptList* components);
    static void PerformLayoutControl(RectTransform* rect, bool horizontal);
    // Bottom-up: children's layout inputs before their parent's; a rect without any layout
    // element or group (enabled or not) ends the walk.
    static void PerformLayoutCalculation(RectTransform* rect, bool horizontal);
};

void RegisterLayoutClasses();
} // namespace OrvexEngine::UI
