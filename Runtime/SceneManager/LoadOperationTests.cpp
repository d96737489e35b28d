#include "Runtime/SceneManager/AsyncOperation.h"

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
