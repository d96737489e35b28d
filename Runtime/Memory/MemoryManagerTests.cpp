#include "Runtime/Memory/MemoryManager.h"

#include <gtest/gtest.h>

TEST(MemoryManager, LabelNames)
{
    EXPECT_STREQ("GfxDevice", GetMemoryLabelName(kMemGfxDevice));
    EXPECT_STREQ("Custom", GetMemoryLabelName(111));
    EXPECT_STREQ("Custom", GetMemoryLabelName(132));
    EXPECT_STREQ("AssetReference", GetMemoryLabelName(131));
}
