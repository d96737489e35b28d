// Network view IDs: the three-field ID every networked view carries on all peers, its compact
// 16- or 32-bit stream form and text form, and the allocator that hands allocated IDs out in
// batches (the server owns the ID space and records which player got which batch). Main
// thread.
#pragma once

#include "Platform/NetKit/BitStream.h"

#include <cstdint>
#include <vector>

struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t m_ID = 0;
    int32_t m_Type = 0; // 1 scene ID, 0 allocated ID

    enum : int32_t
    {
        kAllocatedID = 0,
        kSceneID = 1,
    };

    static NetworkViewID Scene(uint32_t levelPrefix, uint32_t id) { return NetworkViewID{ levelPrefix, id, kSceneID }; }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{ 0, id, kAllocatedID }; }

    bool IsSceneID() const { return m_Type == kSceneID; }
    bool operator==(const NetworkViewID& o) const { return levelPrefix == o.levelPrefix && m_ID == o.m_ID && m_Type == o.m_Type; }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u", into a 128-byte buffer.
    void ToString(char (&buffer)[128]) const;
};

// Whether the compact form can carry the ID (allocated IDs below 2^29, scene IDs within the
// long scene form).
bool CanWriteViewIDCompact(const NetworkViewID& id);
// Writes 16 or 32 bits; an ID beyond the forms is refused (nothing written, false).
bool WriteViewIDCompact(const NetworkViewID& id, netkit::BitStream& stream);
// Clears the ID, then reads it; false when too few bits remain.
bool ReadViewIDCompact(NetworkViewID& id, netkit::BitStream& stream);

class ViewIDAllocator
{
public:
    ViewIDAllocator() { Initialize(50, 100, 0, -1); }

    void Initialize(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayerID, int32_t ownPlayerID);
    // Server: the player owns the next batch; returns its index.
    uint32_t AllocateBatch(int32_t player);
    // Client: a batch received from the server.
    void AddBatch(uint32_t index);
    int32_t FindOwner(const NetworkViewID& id) const;
    // Takes the next free allocated ID of this peer; false when none is left.
    bool AllocateViewID(NetworkViewID& id);

    uint32_t GetBatchSize() const { return m_BatchSize; }
    void SetBatchSize(uint32_t size) { m_BatchSize = size; }
    uint32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    // The initial batches a server hands a new client: ((minimum - 1) / batch size) + 1.
    uint32_t InitialBatchCount() const { return m_BatchSize == 0 ? 0 : (m_MinimumAvailable == 0 ? 0 : (m_MinimumAvailable - 1) / m_BatchSize) + 1; }
    void SetOwnPlayerID(int32_t id) { m_OwnPlayerID = id; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }

private:
    struct FreeRange
    {
        uint32_t first;
        uint32_t count;
    };
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<FreeRange> m_FreeRanges;
    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumAvailable = 100;
    int32_t m_ServerPlayerID = 0;
    int32_t m_OwnPlayerID = -1;
};
