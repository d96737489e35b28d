// The 2D physics library's broad-phase: a dynamic bounding-volume tree of "fat" boxes (the real
// box grown by a margin and stretched along its motion), balanced by local rotations, that
// answers box queries and ray casts; and the broad-phase over it, which remembers the proxies
// created or moved since the last pair search and reports each new overlapping pair once, in
// ascending (proxyIdA, proxyIdB) order. One thread per broad-phase.
#pragma once

#include "Runtime/Physics2D/Library/b2Shape.h"

#include <cstring>

constexpr int32_t b2_nullNode = -1;

struct b2TreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }

    b2AABB aabb; // fat box
    void* userData;
    // The parent, or the next free node while the node is free.
    int32_t parent;
    int32_t child1;
    int32_t child2;
    // 0 for a leaf, -1 for a free node.
    int32_t height;
};

// A stack that starts in place and moves to the general heap, doubling, when it overflows.
template<typename T, int N>
class b2GrowableStack
{
public:
    b2GrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    void Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(b2Alloc(size_t(m_capacity) * sizeof(T)));
            std::memcpy(m_stack, old, size_t(m_count) * sizeof(T));
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count++] = element;
    }
    T Pop() { return m_stack[--m_count]; }
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    T* m_stack;
    T m_array[N];
    int32_t m_count;
    int32_t m_capacity;
};

class b2DynamicTree
{
public:
    static constexpr int32_t kInitialCapacity = 16;
    static constexpr int32_t kQueryStackSize = 256;

    b2DynamicTree();
    ~b2DynamicTree();
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    // False (and nothing changes) when the fat box still contains aabb.
    bool MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void* GetUserData(int32_t proxyId) const { return m_nodes[proxyId].userData; }
    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_nodes[proxyId].aabb; }

    // callback->QueryCallback(proxyId) for every leaf whose fat box overlaps aabb; a false
    // return stops the walk.
    template<typename T>
    void Query(T* callback, const b2AABB& aabb) const;

    // callback->RayCastCallback(input, proxyId) for every leaf the ray may hit: 0 ends the
    // cast, a positive value clips the ray to that fraction, a negative one changes nothing.
    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    int32_t GetNodeCount() const { return m_nodeCount; }
    int32_t GetNodeCapacity() const { return m_nodeCapacity; }
    int32_t GetInsertionCount() const { return m_insertionCount; }
    int32_t GetRoot() const { return m_root; }
    // Height of the root, 0 for an empty tree.
    int32_t GetHeight() const { return m_root == b2_nullNode ? 0 : m_nodes[m_root].height; }
    const b2TreeNode& GetNode(int32_t id) const { return m_nodes[id]; }

private:
    int32_t AllocateNode();
    void FreeNode(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    int32_t Balance(int32_t index);

    int32_t m_root;
    b2TreeNode* m_nodes;
    int32_t m_nodeCount;
    int32_t m_nodeCapacity;
    int32_t m_freeList;
    int32_t m_insertionCount;
};

struct b2Pair
{
    int32_t proxyIdA;
    int32_t proxyIdB;
};

class b2BroadPhase
{
public:
    static constexpr int32_t kInitialBufferCapacity = 16;

    b2BroadPhase();
    ~b2BroadPhase();
    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    void MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    // Forces a new pair search for an unchanged proxy.
    void TouchProxy(int32_t proxyId) { BufferMove(proxyId); }

    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int32_t GetProxyCount() const { return m_proxyCount; }
    int32_t GetMoveCount() const { return m_moveCount; }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // The pair search: callback->AddPair(userDataA, userDataB) once for every distinct pair
    // of overlapping fat boxes in which a moved proxy takes part. Empties the move buffer.
    template<typename T>
    void UpdatePairs(T* callback);

    template<typename T>
    void Query(T* callback, const b2AABB& aabb) const { m_tree.Query(callback, aabb); }
    template<typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const { m_tree.RayCast(callback, input); }

    // Pair search query callback.
    bool QueryCallback(int32_t proxyId);

private:
    void BufferMove(int32_t proxyId);
    // Gathers the pairs of the moved proxies (sorted, duplicates kept) and empties the buffer.
    void CollectPairs();

    b2DynamicTree m_tree;
    int32_t m_proxyCount;
    int32_t* m_moveBuffer;
    int32_t m_moveCapacity;
    int32_t m_moveCount;
    b2Pair* m_pairBuffer;
    int32_t m_pairCapacity;
    int32_t m_pairCount;
    int32_t m_queryProxyId;
};

template<typename T>
void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    b2GrowableStack<int32_t, kQueryStackSize> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, aabb))
            continue;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return;
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template<typename T>
void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    const b2Vec2 p1 = input.p1;
    const b2Vec2 p2 = input.p2;
    const b2Vec2 r = b2Normalized(p2 - p1);
    // v is perpendicular to the segment: a box whose centre lies farther from the ray's
    // line than its extent along v cannot be crossed.
    const b2Vec2 v = b2Cross(1.0f, r);
    const b2Vec2 absV = b2Abs(v);

    float maxFraction = input.maxFraction;
    b2AABB segmentAABB;
    {
        const b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<int32_t, kQueryStackSize> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;
        const b2Vec2 c = node->aabb.GetCenter();
        const b2Vec2 h = node->aabb.GetExtents();
        const float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(absV, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            const float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                const b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template<typename T>
void b2BroadPhase::UpdatePairs(T* callback)
{
    CollectPairs();
    for (int32_t i = 0; i < m_pairCount;)
    {
        const b2Pair* primary = m_pairBuffer + i;
        callback->AddPair(m_tree.GetUserData(primary->proxyIdA), m_tree.GetUserData(primary->proxyIdB));
        ++i;
        while (i < m_pairCount && m_pairBuffer[i].proxyIdA == primary->proxyIdA && m_pairBuffer[i].proxyIdB == primary->proxyIdB)
            ++i;
    }
}
