/*
 * Records 16-byte-aligned addresses as single bits in four-level radix trees, one tree per 4 GiB
 * region, found through the upper 32 address bits. Insert claims a region slot and then creates
 * missing nodes on the way down, while Remove clears the bit and frees emptied nodes on the way
 * up. Contains walks the same path without changing anything. Each node counts its set bits or
 * non-null children, and a count of zero is what releases it, either to the spare of its level or
 * to the heap.
 */
#include "Runtime/Memory/AllocatedPointerTree.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/BaseAllocator.h"

#include <cstdlib>
#include <cstring>

struct AllocatedPointerTree::Leaf
{
    // 16 words of 32 bits, each bit standing for 16 bytes, make a leaf cover 8 KiB.
    uint32_t words[16]; // bits 9..12 pick the word, bits 4..8 the bit
    uint32_t count;
};

struct AllocatedPointerTree::Level3
{
    // 32 leaves of 8 KiB cover 256 KiB; the next level spans 32 MiB and the root the full 4 GiB.
    Leaf* children[32]; // bits 13..17
    uint32_t count;
};

struct AllocatedPointerTree::Level2
{
    Level3* children[128]; // bits 18..24
    uint32_t count;
};

struct AllocatedPointerTree::Root
{
    Level2* children[128]; // bits 25..31
    uint32_t count;
};

namespace pointertree_detail
{
struct Path
{
    uint32_t i1, i2, i3, word, bit;
};

// The low four bits are dropped. For 0x12345670 the result is i1 9, i2 13, i3 2, word 11 and bit
// 7.
inline Path Split(uintptr_t address)
{
    const uint32_t low = static_cast<uint32_t>(address);
    return { (low >> 25) & 127, (low >> 18) & 127, (low >> 13) & 31, (low >> 9) & 15, (low >> 4) & 31 };
}

// One emptied node per level is kept for reuse (zeroed), so that a region whose last block
// comes and goes does not calloc and free its whole path each time.
template<class T>
T* NewNode(size_t& bytes, T*& spare)
{
    T* node = spare;
    if (node != nullptr)
        spare = nullptr;
    else
        node = static_cast<T*>(LowLevelCalloc(1, sizeof(T)));
    // Reused and fresh nodes are both counted here, since FreeNode subtracts the size even when it
    // keeps the node as the spare. A failed allocation leaves the total alone.
    if (node != nullptr)
        bytes += sizeof(T);
    return node;
}

// The node is passed by value, so the caller must null the parent's pointer itself. Otherwise the
// parent would still lead to a node that is freed or handed out again.
template<class T>
void FreeNode(T* node, size_t& bytes, T*& spare)
{
    // A node whose count fell to 0 is all zero already (the count tracks its non-null
    // children or set bits), so the spare needs no clearing.
    bytes -= sizeof(T);
    if (spare == nullptr)
        spare = node;
    else
        std::free(node);
}
}

// Nodes may reach the spares here with their contents still set. That does no harm because nothing
// is taken from the spares again before they are freed below.
AllocatedPointerTree::~AllocatedPointerTree()
{
    using namespace pointertree_detail;
    for (int r = 0; r < kRegionCount; ++r)
    {
        Root* root = m_Roots[r];
        if (root == nullptr)
            continue;
        for (Level2* l2 : root->children)
        {
            if (l2 == nullptr)
                continue;
            for (Level3* l3 : l2->children)
            {
                if (l3 == nullptr)
                    continue;
                for (Leaf* leaf : l3->children)
                    if (leaf != nullptr)
                        FreeNode(leaf, m_NodeBytes, m_SpareLeaf);
                FreeNode(l3, m_NodeBytes, m_SpareLevel3);
            }
            FreeNode(l2, m_NodeBytes, m_SpareLevel2);
        }
        FreeNode(root, m_NodeBytes, m_SpareRoot);
        m_Roots[r] = nullptr;
    }
    std::free(m_SpareLeaf);
    std::free(m_SpareLevel3);
    std::free(m_SpareLevel2);
    std::free(m_SpareRoot);
}

AllocatedPointerTree::Root* AllocatedPointerTree::FindRoot(uint32_t upper) const
{
    if (upper == 0)
        return m_Roots[0];
    // A hint of 0 cannot match here: m_Upper[0] is never written and stays 0, while upper is
    // nonzero at this point.
    if (m_Roots[m_LastSlot] != nullptr && m_Upper[m_LastSlot] == upper)
        return m_Roots[m_LastSlot];
    for (int r = 1; r < kRegionCount; ++r)
        if (m_Roots[r] != nullptr && m_Upper[r] == upper)
            return m_Roots[r];
    return nullptr;
}

// Returns the slot by reference, possibly still null, so that Insert can store a new root in it.
// The hint moves only here; FindRoot and Remove just read it.
AllocatedPointerTree::Root*& AllocatedPointerTree::ClaimRoot(uint32_t upper, bool& full)
{
    full = false;
    // Addresses below 4 GiB always use slot 0; higher regions never take it, so a low block
    // can never land in a slot that belongs to another region.
    if (upper == 0)
        return m_Roots[0];
    // Most blocks fall into the region of the previous one. The hint's slot is the only one
    // that can hold this region: any other claim for it would have moved the hint.
    if (m_LastSlot != 0 && m_Upper[m_LastSlot] == upper)
        return m_Roots[m_LastSlot];
    int freeSlot = -1;
    for (int r = 1; r < kRegionCount; ++r)
    {
        // A slot is free exactly when its root is null, whatever m_Upper still says. The scan goes
        // on past the first free slot because the region may already live in a later one, and two
        // roots for one region would split its records.
        if (m_Roots[r] != nullptr)
        {
            if (m_Upper[r] == upper)
            {
                m_LastSlot = r;
                return m_Roots[r];
            }
        }
        else if (freeSlot < 0)
            freeSlot = r;
    }
    if (freeSlot < 0)
    {
        // Slot 0 is returned only because a reference must refer to something; the caller has to
        // test full before using it.
        full = true;
        return m_Roots[0];
    }
    m_Upper[freeSlot] = upper;
    m_LastSlot = freeSlot;
    return m_Roots[freeSlot];
}

void AllocatedPointerTree::ReportInsertFailure(InsertResult result)
{
    // kNoNodeMemory passes through without a message.
    if (result == kRegionsFull)
        LogMessage("Using memoryadresses from more that 16GB of memory", 0, "", __LINE__, kLogModeError);
}

AllocatedPointerTree::InsertResult AllocatedPointerTree::Insert(const void* p)
{
    using namespace pointertree_detail;
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    bool full;
    // Widening to 64 bits first keeps the shift by 32 defined where pointers have 32 bits; upper
    // is then 0.
    Root*& root = ClaimRoot(static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32), full);
    if (full)
        return kRegionsFull;
    const Path path = Split(address);
    if (root == nullptr && (root = NewNode<Root>(m_NodeBytes, m_SpareRoot)) == nullptr)
        return kNoNodeMemory;
    Level2*& l2 = root->children[path.i1];
    if (l2 == nullptr)
    {
        // l2 is still null here, so only the root may need undoing.
        if ((l2 = NewNode<Level2>(m_NodeBytes, m_SpareLevel2)) == nullptr)
            goto undoRoot;
        ++root->count;
    }
    {
        // The inner block keeps these references out of scope at the labels, as a goto may not
        // jump over their initialisation.
        Level3*& l3 = l2->children[path.i2];
        if (l3 == nullptr)
        {
            if ((l3 = NewNode<Level3>(m_NodeBytes, m_SpareLevel3)) == nullptr)
                goto undoL2;
            ++l2->count;
        }
        Leaf*& leaf = l3->children[path.i3];
        if (leaf == nullptr)
        {
            if ((leaf = NewNode<Leaf>(m_NodeBytes, m_SpareLeaf)) == nullptr)
            {
                // A count of 0 means this call created l3, because a node already in the tree has
                // at least one child. Older nodes are left as they were.
                if (l3->count == 0)
                {
                    FreeNode(l3, m_NodeBytes, m_SpareLevel3);
                    l3 = nullptr;
                    --l2->count;
                }
                goto undoL2;
            }
            ++l3->count;
        }
        const uint32_t mask = 1u << path.bit;
        // Inserting a recorded address again must not raise the count, or a single Remove would
        // leave the leaf at 1 with no bits set and it would never be released.
        if ((leaf->words[path.word] & mask) == 0)
        {
            leaf->words[path.word] |= mask;
            ++leaf->count;
        }
        return kInserted;
    }
// Unwinds from the bottom up, dropping only nodes left without children, so a failed insert leaves
// the tree as it was.
undoL2:
    if (l2->count == 0)
    {
        FreeNode(l2, m_NodeBytes, m_SpareLevel2);
        l2 = nullptr;
        --root->count;
    }
undoRoot:
    if (root->count == 0)
    {
        FreeNode(root, m_NodeBytes, m_SpareRoot);
        root = nullptr;
    }
    return kNoNodeMemory;
}

// An address that was not recorded is ignored at whichever level its path ends, before any count
// changes.
void AllocatedPointerTree::Remove(const void* p)
{
    using namespace pointertree_detail;
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uint32_t upper = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    int slot = -1;
    if (upper == 0)
        slot = 0;
    else if (m_Roots[m_LastSlot] != nullptr && m_Upper[m_LastSlot] == upper)
        slot = m_LastSlot;
    else
        for (int r = 1; r < kRegionCount && slot < 0; ++r)
            if (m_Roots[r] != nullptr && m_Upper[r] == upper)
                slot = r;
    if (slot < 0 || m_Roots[slot] == nullptr)
        return;
    Root*& root = m_Roots[slot];
    const Path path = Split(address);
    Level2*& l2 = root->children[path.i1];
    if (l2 == nullptr)
        return;
    Level3*& l3 = l2->children[path.i2];
    if (l3 == nullptr)
        return;
    Leaf*& leaf = l3->children[path.i3];
    if (leaf == nullptr)
        return;
    const uint32_t mask = 1u << path.bit;
    if ((leaf->words[path.word] & mask) == 0)
        return;
    // The bit is cleared before the count can release the leaf, which keeps the promise that a
    // spare is all zero. Likewise each parent pointer below is nulled before the parent's own
    // count is tested.
    leaf->words[path.word] &= ~mask;
    if (--leaf->count != 0)
        return;
    FreeNode(leaf, m_NodeBytes, m_SpareLeaf);
    leaf = nullptr;
    if (--l3->count != 0)
        return;
    FreeNode(l3, m_NodeBytes, m_SpareLevel3);
    l3 = nullptr;
    if (--l2->count != 0)
        return;
    FreeNode(l2, m_NodeBytes, m_SpareLevel2);
    l2 = nullptr;
    if (--root->count != 0)
        return;
    FreeNode(root, m_NodeBytes, m_SpareRoot);
    root = nullptr;
}

bool AllocatedPointerTree::Contains(const void* p) const
{
    using namespace pointertree_detail;
    // Split ignores the low four bits, so without the test below 0x1008 would be answered as if it
    // were 0x1000.
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // Every recorded block starts on a 16-byte boundary; anything else is an interior pointer.
    if ((address & 15) != 0)
        return false;
    const Root* root = FindRoot(static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
    if (root == nullptr)
        return false;
    const Path path = Split(address);
    const Level2* l2 = root->children[path.i1];
    if (l2 == nullptr)
        return false;
    const Level3* l3 = l2->children[path.i2];
    if (l3 == nullptr)
        return false;
    const Leaf* leaf = l3->children[path.i3];
    return leaf != nullptr && (leaf->words[path.word] & (1u << path.bit)) != 0;
}
