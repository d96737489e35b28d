#include "Runtime/SceneManager/AsyncOperation.h"

#include "Runtime/Memory/BaseAllocator.h"

#include <gtest/gtest.h>

// The ID list is labelled, not seeded: a label in braces once became its first instance ID.
TEST(LoadOperationList, AFreshLoadOperationHoldsNoInstanceIDs)
{
    LoadOperation* operation = new LoadOperation();
    EXPECT_TRUE(operation->m_InstanceIDs.empty());
    operation->m_InstanceIDs.push_back(4);
    EXPECT_EQ(1u, operation->m_InstanceIDs.size());
    operation->Release();
}

namespace
{
// Remembers where it was stored: the queue copies each pushed value into its block.
struct StoredAt
{
    const void* where = nullptr;
    StoredAt() = default;
    StoredAt(const StoredAt&) = default;
    StoredAt& operator=(const StoredAt& other)
    {
        where = other.where != nullptr ? other.where : this;
        return *this;
    }
};
} // namespace

// The queue's blocks are serialization memory; the first item sits right after the block's
// two link words.
TEST(IntegrationQueue, BlocksAreAllocatedAsSerializationMemory)
{
    BaseAllocator* serialization = GetMemoryManager().GetAllocator(kMemSerialization);
    ASSERT_NE(serialization, GetMemoryManager().GetAllocator(kMemNewDelete));
    IntegrationQueue<StoredAt, 256> queue;
    queue.Push(StoredAt());
    StoredAt front;
    ASSERT_TRUE(queue.Front(front));
    const void* block = static_cast<const char*>(front.where) - 2 * sizeof(void*);
    EXPECT_TRUE(serialization->Contains(block));
    queue.FreeAll();
    EXPECT_TRUE(queue.Empty());
}
