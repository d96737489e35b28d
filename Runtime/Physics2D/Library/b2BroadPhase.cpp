/*
 * Keeps tree nodes in one array and links them by index, so a proxy id is the index of its leaf
 * and stays valid when the array grows. Creating, moving and destroying proxies comes down to
 * InsertLeaf and RemoveLeaf, which repair boxes, heights and balance on the way up to the root.
 * The broad-phase buffers the ids of created, reinserted and touched proxies. CollectPairs then
 * queries the tree with the fat box of each buffered id, and the tree calls QueryCallback for the
 * hits, with m_queryProxyId telling it which proxy is asking.
 */
#include "Runtime/Physics2D/Library/b2BroadPhase.h"

#include <algorithm>
#include <cassert>

// Tree.

b2DynamicTree::b2DynamicTree()
{
    m_root = b2_nullNode;
    m_nodeCapacity = kInitialCapacity;
    m_nodeCount = 0;
    m_nodes = static_cast<b2TreeNode*>(b2Alloc(size_t(m_nodeCapacity) * sizeof(b2TreeNode)));
    std::memset(m_nodes, 0, size_t(m_nodeCapacity) * sizeof(b2TreeNode));
    // Threads the free list through the parent fields: 0 leads to 1, 1 to 2, and the last node
    // ends the list with b2_nullNode.
    for (int32_t i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].parent = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].parent = b2_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
    m_insertionCount = 0;
}

b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_nodes);
}

// Pops the head of the free list, doubling the array first when the list is empty. Growth moves
// m_nodes, so a pointer or reference to a node taken before this call may dangle after it; callers
// hold indices instead.
int32_t b2DynamicTree::AllocateNode()
{
    if (m_freeList == b2_nullNode)
    {
        assert(m_nodeCount == m_nodeCapacity);
        b2TreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<b2TreeNode*>(b2Alloc(size_t(m_nodeCapacity) * sizeof(b2TreeNode)));
        std::memcpy(m_nodes, oldNodes, size_t(m_nodeCount) * sizeof(b2TreeNode));
        b2Free(oldNodes);
        // Only the new upper half goes on the free list. The copied nodes keep their indices, so
        // the links between them and the ids held outside remain correct.
        for (int32_t i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].parent = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].parent = b2_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }
    const int32_t nodeId = m_freeList;
    m_freeList = m_nodes[nodeId].parent;
    b2TreeNode& node = m_nodes[nodeId];
    node.parent = b2_nullNode;
    // A null child1 is what IsLeaf tests, so a fresh node counts as a leaf until InsertLeaf gives
    // it children.
    node.child1 = b2_nullNode;
    node.child2 = b2_nullNode;
    node.height = 0;
    node.userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

// Pushes the node on the head of the free list, so the id freed last is handed out first. This
// overwrites parent, so a caller that still needs that link has to read it beforehand.
void b2DynamicTree::FreeNode(int32_t nodeId)
{
    assert(nodeId >= 0 && nodeId < m_nodeCapacity && m_nodeCount > 0);
    m_nodes[nodeId].parent = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int32_t b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int32_t proxyId = AllocateNode();
    const b2Vec2 r(b2::kAABBExtension, b2::kAABBExtension);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int32_t proxyId)
{
    assert(proxyId >= 0 && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf());
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

// Keeps the proxy's id: the leaf is unlinked and reinserted, not freed. RemoveLeaf releases the
// leaf's parent and InsertLeaf takes one node back, so a move does not grow the array; a lone leaf
// at the root needs neither.
bool b2DynamicTree::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    assert(proxyId >= 0 && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf());
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;

    RemoveLeaf(proxyId);

    // Grow by the margin, then stretch ahead of the motion so that the next moves are free.
    b2AABB fat;
    const b2Vec2 r(b2::kAABBExtension, b2::kAABBExtension);
    fat.lowerBound = aabb.lowerBound - r;
    fat.upperBound = aabb.upperBound + r;
    // Only the side facing the motion is stretched. With a margin of 0.1 and a multiplier of 2, a
    // box from -2 to -1 displaced by -3 gets d = -6: its lower bound becomes -2.1 - 6 = -8.1 and
    // its upper bound stays at -0.9.
    const b2Vec2 d = b2::kAABBMultiplier * displacement;
    if (d.x < 0.0f)
        fat.lowerBound.x += d.x;
    else
        fat.upperBound.x += d.x;
    if (d.y < 0.0f)
        fat.lowerBound.y += d.y;
    else
        fat.upperBound.y += d.y;
    m_nodes[proxyId].aabb = fat;

    InsertLeaf(proxyId);
    return true;
}

// Walks down to a sibling, puts a new inner node in the sibling's place with the sibling and the
// leaf as children, then climbs to the root. The leaf's box must be set beforehand; its parent
// link is overwritten here.
void b2DynamicTree::InsertLeaf(int32_t leaf)
{
    ++m_insertionCount;
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    // Find the best sibling by the perimeter cost of the boxes the insertion would grow.
    const b2AABB leafAABB = m_nodes[leaf].aabb;
    int32_t index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;
        const float area = m_nodes[index].aabb.GetPerimeter();
        b2AABB combined;
        combined.Combine(m_nodes[index].aabb, leafAABB);
        const float combinedArea = combined.GetPerimeter();
        // Cost of a new parent for this node and the leaf.
        const float cost = 2.0f * combinedArea;
        // Cost of pushing the leaf further down the tree.
        const float inheritanceCost = 2.0f * (combinedArea - area);

        // A leaf child would need a new parent, costing the whole combined perimeter; an inner
        // child costs only its growth. Say this node grows from 10 to 12: cost is 24 and
        // inheritanceCost 4. A leaf child with a combined perimeter of 9 costs 13, an inner child
        // growing from 6 to 8 costs 6, so the walk goes on into the inner child.
        auto descendCost = [&](int32_t child) {
            b2AABB box;
            box.Combine(leafAABB, m_nodes[child].aabb);
            if (m_nodes[child].IsLeaf())
                return box.GetPerimeter() + inheritanceCost;
            return (box.GetPerimeter() - m_nodes[child].aabb.GetPerimeter()) + inheritanceCost;
        };
        const float cost1 = descendCost(child1);
        const float cost2 = descendCost(child2);
        // Stopping must be strictly cheaper than both children; on a tie the walk goes further
        // down. Equal child costs choose child2.
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }
    const int32_t sibling = index;

    const int32_t oldParent = m_nodes[sibling].parent;
    const int32_t newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    // The leaf has height 0, so the sibling's height is the larger of the two.
    m_nodes[newParent].height = m_nodes[sibling].height + 1;
    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    index = m_nodes[leaf].parent;
    // Balance runs first and returns whichever node now tops this subtree; that node's height and
    // box are then rebuilt from its children. The climb relies on this order, since each level
    // reads child heights the previous step has just corrected.
    while (index != b2_nullNode)
    {
        index = Balance(index);
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        index = m_nodes[index].parent;
    }
}

// Unlinks the leaf and frees its parent, which would be left with one child; the sibling moves up
// into the parent's place. The leaf node itself stays allocated, for DestroyProxy to free or
// MoveProxy to reinsert.
void b2DynamicTree::RemoveLeaf(int32_t leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }
    const int32_t parent = m_nodes[leaf].parent;
    // Read before FreeNode(parent), which reuses this field as the free list link.
    const int32_t grandParent = m_nodes[parent].parent;
    const int32_t sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    // The sibling becomes the root. Its own box and height are unaffected by the removal, so there
    // is nothing to climb.
    if (grandParent == b2_nullNode)
    {
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
        return;
    }

    if (m_nodes[grandParent].child1 == parent)
        m_nodes[grandParent].child1 = sibling;
    else
        m_nodes[grandParent].child2 = sibling;
    m_nodes[sibling].parent = grandParent;
    FreeNode(parent);

    int32_t index = grandParent;
    // Losing a leaf can shorten the subtree at several levels, so every ancestor is rebalanced and
    // refreshed, not just the nearest one.
    while (index != b2_nullNode)
    {
        index = Balance(index);
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        index = m_nodes[index].parent;
    }
}

// Rotates the taller child of A up when the children's heights differ by more than one.
int32_t b2DynamicTree::Balance(int32_t iA)
{
    // Raw node pointers are usable throughout because nothing here allocates. A's stored height
    // may be out of date when the callers arrive, but the decision to rotate rests on the heights
    // of its children, which are current.
    b2TreeNode* A = m_nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;

    const int32_t iB = A->child1;
    const int32_t iC = A->child2;
    b2TreeNode* B = m_nodes + iB;
    b2TreeNode* C = m_nodes + iC;
    const int32_t balance = C->height - B->height;

    if (balance > 1)
    {
        const int32_t iF = C->child1;
        const int32_t iG = C->child2;
        b2TreeNode* F = m_nodes + iF;
        b2TreeNode* G = m_nodes + iG;

        // C takes A's place and A becomes C's first child. The old parent still refers to iA,
        // which is how the test below finds the link to redirect; without a parent, C becomes the
        // root.
        C->child1 = iA;
        C->parent = A->parent;
        A->parent = iC;
        if (C->parent != b2_nullNode)
        {
            if (m_nodes[C->parent].child1 == iA)
                m_nodes[C->parent].child1 = iC;
            else
                m_nodes[C->parent].child2 = iC;
        }
        else
        {
            m_root = iC;
        }

        // The taller grandchild stays directly under C and the shorter one goes to A, in the slot
        // C left. With B at 0, F at 1 and G at 0, A gets G and height 1, and C ends at height 2
        // where A stood at 3. A is recomputed before C because C's box and height depend on it.
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);
            A->height = 1 + b2Max(B->height, G->height);
            C->height = 1 + b2Max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);
            A->height = 1 + b2Max(B->height, F->height);
            C->height = 1 + b2Max(A->height, G->height);
        }
        return iC;
    }

    // Mirror image of the case above: B rises, and A takes B's shorter child as its child1.
    if (balance < -1)
    {
        const int32_t iD = B->child1;
        const int32_t iE = B->child2;
        b2TreeNode* D = m_nodes + iD;
        b2TreeNode* E = m_nodes + iE;

        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;
        if (B->parent != b2_nullNode)
        {
            if (m_nodes[B->parent].child1 == iA)
                m_nodes[B->parent].child1 = iB;
            else
                m_nodes[B->parent].child2 = iB;
        }
        else
        {
            m_root = iB;
        }

        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);
            A->height = 1 + b2Max(C->height, E->height);
            B->height = 1 + b2Max(A->height, D->height);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);
            A->height = 1 + b2Max(C->height, D->height);
            B->height = 1 + b2Max(A->height, E->height);
        }
        return iB;
    }

    return iA;
}

// Broad-phase.

b2BroadPhase::b2BroadPhase()
{
    m_proxyCount = 0;
    m_moveCapacity = kInitialBufferCapacity;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32_t*>(b2Alloc(size_t(m_moveCapacity) * sizeof(int32_t)));
    m_pairCapacity = kInitialBufferCapacity;
    m_pairCount = 0;
    m_pairBuffer = static_cast<b2Pair*>(b2Alloc(size_t(m_pairCapacity) * sizeof(b2Pair)));
    m_queryProxyId = b2_nullNode;
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

// Buffering the new id makes the next pair search look for its overlaps, without the caller having
// to move it.
int32_t b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int32_t proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32_t proxyId)
{
    // A hole in the move buffer, skipped by the next pair search.
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        // No break after a match, since BufferMove does not look for duplicates and an id may be
        // buffered several times. An entry left behind would query a freed node, or one since
        // reused for another proxy or an inner node.
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = b2_nullNode;
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    // When the fat box has not changed, this proxy can gain no new fat overlap by itself; a
    // neighbour that moves into it is buffered on its own account.
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int32_t proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        int32_t* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int32_t*>(b2Alloc(size_t(m_moveCapacity) * sizeof(int32_t)));
        std::memcpy(m_moveBuffer, oldBuffer, size_t(m_moveCount) * sizeof(int32_t));
        b2Free(oldBuffer);
    }
    m_moveBuffer[m_moveCount++] = proxyId;
}

// Called by the tree for each leaf overlapping the querying proxy's fat box, which includes that
// proxy's own leaf. It returns true in both cases so that the walk visits all overlaps.
bool b2BroadPhase::QueryCallback(int32_t proxyId)
{
    if (proxyId == m_queryProxyId)
        return true;
    if (m_pairCount == m_pairCapacity)
    {
        b2Pair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<b2Pair*>(b2Alloc(size_t(m_pairCapacity) * sizeof(b2Pair)));
        std::memcpy(m_pairBuffer, oldBuffer, size_t(m_pairCount) * sizeof(b2Pair));
        b2Free(oldBuffer);
    }
    // Ordering the two ids gives a pair the same form whichever end found it: 5 finding 2 and 2
    // finding 5 both store (2, 5).
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}

void b2BroadPhase::CollectPairs()
{
    m_pairCount = 0;
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == b2_nullNode)
            continue;
        const b2AABB& fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }
    // Emptied before UpdatePairs reports anything, so a proxy buffered from inside AddPair waits
    // for the next search.
    m_moveCount = 0;
    // Sorting on both ids puts equal pairs side by side, which UpdatePairs relies on to drop
    // duplicates by comparing neighbours. It also makes the report order independent of the order
    // of moves and of the tree's shape.
    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, [](const b2Pair& a, const b2Pair& b) {
        return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB);
    });
}
