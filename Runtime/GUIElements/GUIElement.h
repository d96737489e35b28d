// Legacy screen-space GUI elements: flat pictures and texts drawn over the picture of every
// camera that carries a GUILayer. GUIElement is their abstract base; every enabled element is
// kept (by instance ID) in the one process-wide GUIElementManager, whose changes wait in a queue
// until the next GUILayer render applies them. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

struct GlobalShaderContext;
class PoolAllocator;

class GUIElement : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    static constexpr int32_t kClassID = 133;

    explicit GUIElement(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GUIElement() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Queue an add or a removal: the set changes at the next GUILayer render.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element for one camera; cameraRect is the camera's pixel rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect, GlobalShaderContext& passContext) = 0;
    // The element's rectangle in pixels from the camera rectangle's origin, y up.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Left and bottom edges inside, right and top outside; NaN anywhere misses.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

struct PendingElementChange
{
    bool add;
    int32_t instanceID;
};

// An ordered set of signed instance IDs whose nodes are 32-byte pool blocks: each node holds up
// to five IDs in ascending order, the nodes are chained in ascending order. The GUI has a few
// dozen elements at most, so a walk over the chain is as quick as a tree and its nodes fit the
// pool's block.
class GUIElementSet
{
public:
    struct Node
    {
        static constexpr int kCapacity = 5;
        Node* next;
        int32_t count;
        int32_t ids[kCapacity];
    };
    static_assert(sizeof(Node) <= 32, "a node is one pool block");

    explicit GUIElementSet(PoolAllocator& pool) : m_Pool(pool) {}
    ~GUIElementSet() { Clear(); }
    GUIElementSet(const GUIElementSet&) = delete;
    GUIElementSet& operator=(const GUIElementSet&) = delete;

    void Insert(int32_t id);
    void Erase(int32_t id);
    bool Contains(int32_t id) const;
    bool Empty() const { return m_First == nullptr; }
    size_t Size() const;
    void Clear();

    template<class F>
    void ForEach(F&& f) const
    {
        for (const Node* n = m_First; n != nullptr; n = n->next)
            for (int32_t i = 0; i < n->count; ++i)
                f(n->ids[i]);
    }

private:
    Node* NewNode();
    PoolAllocator& m_Pool;
    Node* m_First = nullptr;
};

// The pool behind the element set ("mempoolalloc": 32-byte blocks, 32 KiB bubbles, alignment 16),
// made once for the process and entered in the core's list of pools.
PoolAllocator& GetGUIElementSetPool();

class GUIElementManager
{
public:
    GUIElementManager();

    void QueueChange(bool add, int32_t instanceID) { m_PendingChanges.push_back(PendingElementChange{ add, instanceID }); }
    // Applies the queued changes in order and empties the queue (its capacity kept).
    void ApplyPendingChanges();

    const GUIElementSet& GetElements() const { return m_Elements; }
    const dynamic_array<PendingElementChange>& GetPendingChanges() const { return m_PendingChanges; }

private:
    GUIElementSet m_Elements;
    dynamic_array<PendingElementChange> m_PendingChanges;
};

// Null outside the GUILayer class's lifetime (its initialise hook makes it, clean-up destroys it).
GUIElementManager* GetGUIElementManager();
void CreateGUIElementManager();
void DestroyGUIElementManager();

// The element an instance ID names, loading it when it is stored; null when destroyed.
GUIElement* ResolveGUIElement(int32_t instanceID);
