/*
 * Collects the instance IDs of enabled elements in a sorted set that changes only when queued adds
 * and removals are applied. Elements put their changes into the manager's queue,
 * ApplyPendingChanges replays them into the set, and users of the set turn each ID back into an
 * object through ResolveGUIElement. The set is a chain of small sorted nodes taken from a
 * process-wide pool, and its walks rely on no node being empty.
 */
#include "Runtime/GUIElements/GUIElement.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cmath>
#include <mutex>

ORVEX_DEFINE_OBJECT_CLASS(GUIElement)

namespace guielement_detail
{
GUIElementManager* s_Manager = nullptr;
} // namespace guielement_detail

GUIElement::GUIElement(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
GUIElement::~GUIElement() = default;

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    // These steps fix the order of the fields in the stored data, so reading and writing agree
    // only while the order stays the same.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(GUIElement)

void GUIElement::AddToManager()
{
    // Without a manager the change is dropped, not kept for a manager created later.
    if (GUIElementManager* manager = GetGUIElementManager())
        manager->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (GUIElementManager* manager = GetGUIElementManager())
        manager->QueueChange(false, GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // Comparisons with NaN are false, so a NaN point or rectangle misses.
    return r.x <= point.x && r.y <= point.y && point.x < r.x + r.width && point.y < r.y + r.height;
}

// ---- The element set --------------------------------------------------------------------------
GUIElementSet::Node* GUIElementSet::NewNode()
{
    // The pool hands out raw memory, so the link and count are set here. The ids stay unset; only
    // the first count entries may be read.
    Node* node = static_cast<Node*>(m_Pool.Allocate(sizeof(Node)));
    node->next = nullptr;
    node->count = 0;
    return node;
}

void GUIElementSet::Insert(int32_t id)
{
    if (m_First == nullptr)
    {
        m_First = NewNode();
        m_First->ids[0] = id;
        m_First->count = 1;
        return;
    }
    // The first node whose last ID is not below the new one takes it; else the last node. No
    // node is ever empty (an erase frees a node it empties).
    Node* node = m_First;
    // With nodes 1 2 3 and 7 9, the ID 5 passes the first node, as 3 is below 5, and goes to the
    // front of the second.
    while (node->next != nullptr && node->ids[node->count - 1] < id)
        node = node->next;
    int32_t at = 0;
    while (at < node->count && node->ids[at] < id)
        ++at;
    // Checked before the split, so a repeated ID never divides a full node.
    if (at < node->count && node->ids[at] == id)
        return;
    if (node->count == Node::kCapacity)
    {
        // Split: the upper IDs move to a new node after this one.
        constexpr int32_t keep = Node::kCapacity / 2 + 1;
        // keep is 5 / 2 + 1 = 3, so two IDs move up. Adding 6 to 1 2 3 4 5 leaves 1 2 3 and, with
        // at going from 5 to 2, makes 4 5 6. When at equals keep, the new ID goes to the end of
        // the lower node, which still has room.
        Node* upper = NewNode();
        upper->count = node->count - keep;
        for (int32_t i = 0; i < upper->count; ++i)
            upper->ids[i] = node->ids[keep + i];
        node->count = keep;
        upper->next = node->next;
        node->next = upper;
        if (at > keep)
        {
            node = upper;
            at -= keep;
        }
    }
    // Moves from the end downwards so that no ID is overwritten before it is copied.
    for (int32_t i = node->count; i > at; --i)
        node->ids[i] = node->ids[i - 1];
    node->ids[at] = id;
    ++node->count;
}

void GUIElementSet::Erase(int32_t id)
{
    Node* previous = nullptr;
    for (Node* node = m_First; node != nullptr; previous = node, node = node->next)
    {
        // A node whose last ID is lower cannot hold the ID. The first node that passes this test
        // is the only candidate, so the search ends there even without a match.
        if (node->ids[node->count - 1] < id)
            continue;
        for (int32_t at = 0; at < node->count; ++at)
        {
            if (node->ids[at] != id)
                continue;
            for (int32_t i = at + 1; i < node->count; ++i)
                node->ids[i - 1] = node->ids[i];
            // An emptied node must leave the chain at once: the walks read ids[count - 1], which
            // would be index -1.
            if (--node->count == 0)
            {
                (previous != nullptr ? previous->next : m_First) = node->next;
                m_Pool.Deallocate(node);
            }
            return;
        }
        return;
    }
}

bool GUIElementSet::Contains(int32_t id) const
{
    bool found = false;
    ForEach([&](int32_t v) { found = found || v == id; });
    return found;
}

size_t GUIElementSet::Size() const
{
    size_t n = 0;
    for (const Node* node = m_First; node != nullptr; node = node->next)
        n += static_cast<size_t>(node->count);
    return n;
}

void GUIElementSet::Clear()
{
    while (m_First != nullptr)
    {
        Node* next = m_First->next;
        m_Pool.Deallocate(m_First);
        m_First = next;
    }
}

PoolAllocator& GetGUIElementSetPool()
{
    // Made again after the registry's cleanup destroyed it, for an engine started anew.
    static std::mutex s_Lock;
    static PoolAllocator* s_Pool = nullptr;
    // The lock covers both the check and the creation, so two threads cannot each make a pool.
    std::lock_guard<std::mutex> lock(s_Lock);
    if (s_Pool == nullptr)
    {
        s_Pool = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(kMemPoolAlloc, false, "mempoolalloc", 32, 32 * 1024, 16);
        // The registry gets the address of s_Pool as well as the pool; a later call makes a new
        // pool only once that pointer is null again.
        RegisterPool(s_Pool, &s_Pool);
    }
    return *s_Pool;
}

// ---- The manager ------------------------------------------------------------------------------
GUIElementManager::GUIElementManager() : m_Elements(GetGUIElementSetPool()), m_PendingChanges(kMemRenderer) {}

// Order decides the result: add then remove leaves the ID out, remove then add leaves it in.
// Repeated adds and removals of absent IDs change nothing.
void GUIElementManager::ApplyPendingChanges()
{
    for (const PendingElementChange& change : m_PendingChanges)
    {
        if (change.add)
            m_Elements.Insert(change.instanceID);
        else
            m_Elements.Erase(change.instanceID);
    }
    m_PendingChanges.clear();
}

GUIElementManager* GetGUIElementManager() { return guielement_detail::s_Manager; }

void CreateGUIElementManager()
{
    if (guielement_detail::s_Manager == nullptr)
        guielement_detail::s_Manager = ORVEX_NEW(GUIElementManager, kMemRenderer)();
}

void DestroyGUIElementManager()
{
    if (guielement_detail::s_Manager != nullptr)
        ORVEX_DELETE(guielement_detail::s_Manager, kMemRenderer);
    // Reset so that elements disabled later find no manager, and so that a new one can be created.
    guielement_detail::s_Manager = nullptr;
}

GUIElement* ResolveGUIElement(int32_t instanceID) { return PPtr<GUIElement>::Dereference(instanceID); }
