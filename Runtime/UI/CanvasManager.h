// The process-wide list of root canvases (enabled, active canvases without a parent canvas, or
// overriding sorting), kept in draw order, and the renderers waiting at each canvas to copy
// their changes into its render items. Created with the canvas class, destroyed with it.
// Main thread.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    // Joins the list before the first canvas whose sorting canvas has a greater sorting order;
    // at the end when none has, or when the canvas is not an overlay. Listed once only.
    void AddRootCanvas(Canvas& canvas);
    void RemoveRootCanvas(Canvas& canvas);
    void SortRootCanvases();
    // The index in the root list; the list length when absent.
    int GetRenderOrder(const Canvas& canvas) const;
    bool IsRootCanvas(const Canvas& canvas) const;
    const std::vector<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }

    // A renderer joins the set of its canvas only while that canvas's game object is active.
    void MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    // A canvas leaving the root list or a child list forgets its waiting renderers.
    void ForgetCanvas(Canvas& canvas) { m_DirtyRenderers.erase(&canvas); }
    // The canvas's waiting renderers in address order, each once; null when none waits.
    const std::vector<CanvasRenderer*>* FindDirtyRenderers(Canvas& canvas) const;
    // Every waiting renderer of the canvas, in address order, copies its changes into its items.
    void SyncDirtyRenderers(Canvas& canvas);

private:
    std::vector<Canvas*> m_RootCanvases;
    // Per canvas, its waiting renderers sorted by address; a canvas's list stays (emptied, its
    // room kept) after its renderers sync, so that the renderers marked every frame allocate nothing.
    std::map<Canvas*, std::vector<CanvasRenderer*>> m_DirtyRenderers;
};

// Whether a goes before b in the root list: lower effective mode first; camera canvases by
// greater plane distance, overlays by lower sorting order; else, and on ties, lower instance ID.
bool CanvasRootOrderLess(const Canvas* a, const Canvas* b);
// Whether nested canvas a goes before b among its parent's render items.
bool CanvasChildOrderLess(const Canvas* a, const Canvas* b);

CanvasManager& GetCanvasManager();
CanvasManager* GetCanvasManagerPtr();
void CreateCanvasManager();
void DestroyCanvasManager();
} // namespace UI
