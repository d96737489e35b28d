// CanvasUpdateRegistry: the process-wide queues of canvas elements that must rebuild, and the
// one update pass that runs them when the engine is about to render its canvases: the layout
// stages over the layout queue (shallowest elements first), the culling of every clipper, then
// the graphic stages over the graphic queue. Elements queue themselves whenever something that
// affects their layout or look changes, so each rebuilds once a frame however often it changed.
// Main thread (the engine raises the will-render event there; the two flags guard against
// re-entrant use from inside a pass).
#pragma once

#include "UI/Core/CanvasUpdate.h"

namespace OrvexEngine::UI
{
class CanvasUpdateRegistry
{
public:
    // Made at first use; its constructor subscribes the pass to the canvases' will-render event
    // for the rest of the process.
    static CanvasUpdateRegistry& instance();

    static void RegisterCanvasElementForLayoutRebuild(ScriptObject* element) { TryRegisterCanvasElementForLayoutRebuild(element); }
    // False when already queued. Accepted at any time, also during the layout stages.
    static bool TryRegisterCanvasElementForLayoutRebuild(ScriptObject* element);
    static void RegisterCanvasElementForGraphicRebuild(ScriptObject* element) { TryRegisterCanvasElementForGraphicRebuild(element); }
    // Refused, with a logged error, during the graphic stages; false when already queued.
    static bool TryRegisterCanvasElementForGraphicRebuild(ScriptObject* element);
    // Leaves both queues, each refused with a logged error during its own stages.
    static void UnRegisterCanvasElementForRebuild(ScriptObject* element);
    static bool IsRebuildingLayout() { return instance().m_PerformingLayoutUpdate; }
    static bool IsRebuildingGraphics() { return instance().m_PerformingGraphicUpdate; }

    // The update pass; the engine's will-render event calls it.
    static void PerformUpdate();

    // Ancestors of the transform; 0 for none or a destroyed one.
    static int32_t ParentCount(Transform* child);
    // Shallow elements before deep ones.
    static int32_t SortLayoutList(const CanvasElement& x, const CanvasElement& y);

    const IndexedSet<CanvasElement>& GetLayoutRebuildQueue() const { return m_LayoutRebuildQueue; }
    const IndexedSet<CanvasElement>& GetGraphicRebuildQueue() const { return m_GraphicRebuildQueue; }

private:
    CanvasUpdateRegistry();
    bool InternalRegisterCanvasElementForLayoutRebuild(const CanvasElement& element);
    bool InternalRegisterCanvasElementForGraphicRebuild(const CanvasElement& element);
    void InternalUnRegisterCanvasElementForLayoutRebuild(const CanvasElement& element);
    void InternalUnRegisterCanvasElementForGraphicRebuild(const CanvasElement& element);
    void CleanInvalidItems();
    void RunStages(IndexedSet<CanvasElement>& queue, CanvasUpdate first, CanvasUpdate last);
    static bool ObjectValidForUpdate(const CanvasElement& element);

    bool m_PerformingLayoutUpdate = false;
    bool m_PerformingGraphicUpdate = false;
    IndexedSet<CanvasElement> m_LayoutRebuildQueue;
    IndexedSet<CanvasElement> m_GraphicRebuildQueue;
};

void RegisterCanvasUpdateRegistryClass();
} // namespace OrvexEngine::UI
