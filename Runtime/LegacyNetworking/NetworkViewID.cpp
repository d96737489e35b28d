/*
 * Converts view IDs to text and to a bit-packed form of 16 or 32 bits, and hands out allocated IDs
 * from numbered batches. The leading bits of the packed form give its size and the ID's type, so
 * the writer and ReadViewIDCompact must agree on every width. The allocator relies on one relation
 * throughout: batch index = ID / batch size.
 */
#include "Runtime/LegacyNetworking/NetworkViewID.h"

#include <algorithm>
#include <cstdio>

void NetworkViewID::ToString(char (&buffer)[128]) const
{
    if (IsSceneID())
        std::snprintf(buffer, sizeof(buffer), "SceneID: %u Level Prefix: %u", m_ID, levelPrefix);
    else
        std::snprintf(buffer, sizeof(buffer), "AllocatedID: %u", m_ID);
}

// The limits are what remains of 32 bits after the 3 leading ones: 15 + 14 for a scene ID, 29 for
// an allocated one.
bool CanWriteViewIDCompact(const NetworkViewID& id)
{
    if (id.IsSceneID())
        return id.m_ID <= 0x3FFF && id.levelPrefix <= 0x7FFF;
    return id.m_ID <= 0x1FFFFFFF;
}

// Forms (prefix bits, payload): scene short 00 + prefix 4 + id 10; allocated short 01 + id 14;
// scene long 100 + prefix 15 + id 14; allocated long 101 + id 29.
bool WriteViewIDCompact(const NetworkViewID& id, netkit::BitStream& stream)
{
    // Tested before the first WriteBits, so a refused ID leaves the stream as it was.
    if (!CanWriteViewIDCompact(id))
        return false;
    if (id.IsSceneID())
    {
        // Both fields must fit the short form. Prefix 15 with ID 1023 takes 2 + 4 + 10 = 16 bits,
        // while prefix 16 with the same ID needs 32.
        if (id.m_ID < 1024 && id.levelPrefix <= 15)
        {
            stream.WriteBits(0, 2);
            stream.WriteBits(id.levelPrefix, 4);
            stream.WriteBits(id.m_ID, 10);
        }
        else
        {
            stream.WriteBits(0x4, 3);
            stream.WriteBits(id.levelPrefix, 15);
            stream.WriteBits(id.m_ID, 14);
        }
        return true;
    }
    if (id.m_ID <= 0x3FFF)
    {
        stream.WriteBits(0x1, 2);
        stream.WriteBits(id.m_ID, 14);
    }
    else
    {
        stream.WriteBits(0x5, 3);
        stream.WriteBits(id.m_ID, 29);
    }
    return true;
}

bool ReadViewIDCompact(NetworkViewID& id, netkit::BitStream& stream)
{
    id = NetworkViewID();
    // The smallest form has 16 bits, so anything shorter fails before a bit is consumed, with the
    // ID already cleared.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    stream.ReadBit(bit);
    int size = 16;
    if (bit)
    {
        stream.ReadBit(bit);
        // A second size bit follows only when the first is set. Leading bits 101 therefore mean
        // long, 32 bits, allocated. Two bits are consumed by now, so the 32-bit form needs 30
        // more.
        size = bit ? 64 : 32;
        if (stream.GetNumberOfUnreadBits() < size_t(size - 2))
            return false;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    id.m_Type = allocated ? NetworkViewID::kAllocatedID : NetworkViewID::kSceneID;
    uint64_t prefix = 0, value = 0;
    switch (size)
    {
    case 16:
        if (allocated)
            stream.ReadBits(value, 14);
        else
        {
            stream.ReadBits(prefix, 4);
            stream.ReadBits(value, 10);
        }
        break;
    case 32:
        if (allocated)
            stream.ReadBits(value, 29);
        else
        {
            stream.ReadBits(prefix, 15);
            stream.ReadBits(value, 14);
        }
        break;
    default:
        // The 64-bit form carries no payload this version reads: the ID stays zero, typed.
        break;
    }
    id.levelPrefix = uint32_t(prefix);
    id.m_ID = uint32_t(value);
    return true;
}

void ViewIDAllocator::Initialize(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayerID, int32_t ownPlayerID)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
}

// The index is the player's position in the owner table, so entries must never be removed or
// reordered.
uint32_t ViewIDAllocator::AllocateBatch(int32_t player)
{
    m_BatchOwners.push_back(player);
    return uint32_t(m_BatchOwners.size() - 1);
}

void ViewIDAllocator::AddBatch(uint32_t index)
{
    m_OwnBatches.push_back(index);
    // Batch 3 with size 50 covers IDs 150 to 199.
    m_FreeRanges.push_back(FreeRange{ index * m_BatchSize, m_BatchSize });
}

int32_t ViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayerID;
    const uint32_t batch = m_BatchSize == 0 ? 0 : id.m_ID / m_BatchSize;
    // A peer without batches of its own answers from the owner table, with -1 past its end. A peer
    // that has some knows only those, and attributes every other ID to the server player.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayerID;
    return m_ServerPlayerID;
}

bool ViewIDAllocator::AllocateViewID(NetworkViewID& id)
{
    // Ranges are used up in the order they were added, and emptied ones stay in the list and are
    // skipped. IDs are not returned to a range; on failure the output is unchanged.
    for (FreeRange& range : m_FreeRanges)
        if (range.count > 0)
        {
            id = NetworkViewID::Allocated(range.first);
            ++range.first;
            --range.count;
            return true;
        }
    return false;
}
