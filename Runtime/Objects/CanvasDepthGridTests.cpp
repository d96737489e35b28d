#include "Runtime/Objects/CanvasDepthGrid.h"

#include "Runtime/Objects/AssetUser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace canvasdepthgrid_tests
{
CanvasRenderInstruction Instruction(int32_t index, float xMin, float yMin, float xMax, float yMax, int32_t material = 1)
{
    CanvasRenderInstruction n{};
    n.instructionIndex = index;
    n.material = material;
    n.mainTexture = 7;
    n.orderable = 1;
    SetCanvasInstructionBounds(n, xMin, yMin, xMax, yMax);
    return n;
}

struct Recorder : AssetUser
{
    std::vector<std::string>* log;
    std::string name;
    void OnAssetDeleted() override { log->push_back(name + ":deleted"); }
    void OnAssetChanged() override { log->push_back(name + ":changed"); }
};
} // namespace canvasdepthgrid_tests

using namespace canvasdepthgrid_tests;

TEST(CanvasDepthGrid, DepthsFollowOverlapAndBatchCompatibility)
{
    struct Case
    {
        const char* name;
        std::vector<CanvasRenderInstruction> instructions;
        std::vector<int32_t> depths;
    };
    const Case cases[] = {
        { "sharing only an edge", { Instruction(0, 0, 0, 10, 10), Instruction(1, 10, 0, 20, 10, 2) }, { 0, 0 } },
        { "overlap, same batch", { Instruction(0, 0, 0, 10, 10), Instruction(1, 5, 5, 15, 15) }, { 0, 0 } },
        { "overlap, other material", { Instruction(0, 0, 0, 10, 10), Instruction(1, 5, 5, 15, 15, 2) }, { 0, 1 } },
        // Only the highest overlapping depth is tested: the incompatible depth-0 one is ignored.
        { "highest depth only",
          { Instruction(0, 0, 0, 10, 10, 2), Instruction(1, 0, 0, 10, 10, 3), Instruction(2, 0, 0, 10, 10, 2), Instruction(3, 0, 0, 10, 10, 2) },
          { 0, 1, 2, 2 } },
        // A maximum equal to its minimum on a cell border covers no cell.
        { "empty on a border", { Instruction(0, 100, 0, 100, 10), Instruction(1, 0, 0, 200, 10, 2) }, { 0, 0 } },
        { "non-finite bounds stay out", { Instruction(0, -INFINITY, 0, 10, 10), Instruction(1, 0, 0, 10, 10, 2) }, { 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CanvasDepthGrid grid;
        std::vector<int32_t> depths;
        for (const CanvasRenderInstruction& n : c.instructions)
            depths.push_back(grid.PlaceInstruction(n, c.instructions.data(), 100));
        EXPECT_EQ(c.depths, depths);
    }
}

TEST(CanvasDepthGrid, CoveredCellsAndTheBaseDepth)
{
    CanvasDepthGrid grid;
    grid.m_BaseDepth = 5;
    const CanvasRenderInstruction n[] = { Instruction(0, -0.5f, -0.5f, 0.5f, 0.5f), Instruction(1, 0, 0, 2, 1, 2) };
    EXPECT_EQ(5, grid.PlaceInstruction(n[0], n, 1));
    EXPECT_EQ(4u, grid.GetCellCount());
    for (int x = -1; x <= 0; ++x)
        for (int y = -1; y <= 0; ++y)
            EXPECT_NE(nullptr, grid.FindCell(DepthCellKey{ x, y }));
    // Spans cells (0,0) and (1,0); overlaps the first in (0,0) only; both entries hold the max.
    EXPECT_EQ(6, grid.PlaceInstruction(n[1], n, 1));
    EXPECT_EQ(nullptr, grid.FindCell(DepthCellKey{ 2, 0 }));
    const DepthCell* right = grid.FindCell(DepthCellKey{ 1, 0 });
    ASSERT_NE(nullptr, right);
    ASSERT_EQ(1u, right->m_Entries.size());
    EXPECT_EQ(1, right->m_Entries[0].depth);
    grid.Clear();
    EXPECT_EQ(0u, grid.GetCellCount());
}

TEST(CanvasDepthGrid, BatchBreakRules)
{
    CanvasRenderInstruction a = Instruction(0, 0, 0, 1, 1);
    CanvasRenderInstruction b = a;
    EXPECT_FALSE(CanvasInstructionsBreakBatch(a, a));
    EXPECT_FALSE(CanvasInstructionsBreakBatch(a, b));
    b.alphaTexture = 3; // not compared
    EXPECT_FALSE(CanvasInstructionsBreakBatch(a, b));
    a.clip = b.clip = 1;
    b.clipRect[2] = 1e-7f;
    EXPECT_FALSE(CanvasInstructionsBreakBatch(a, b));
    b.clipRect[2] = NAN;
    EXPECT_TRUE(CanvasInstructionsBreakBatch(a, b));
    b = a;
    b.noGeometry = 1;
    EXPECT_TRUE(CanvasInstructionsBreakBatch(a, b));
}

TEST(AssetUserList, NotifiesInListOrderByKind)
{
    std::vector<std::string> log;
    Recorder first, second;
    first.log = second.log = &log;
    first.name = "first";
    second.name = "second";
    AssetUserListNode firstNode, secondNode;
    firstNode.user = &first;
    secondNode.user = &second;
    AssetUserList list;
    NotifyAssetUsers(list, kAssetDeleted);
    EXPECT_TRUE(log.empty());
    list.PushBack(firstNode);
    list.PushBack(secondNode);
    NotifyAssetUsers(list, 2);
    EXPECT_TRUE(log.empty());
    NotifyAssetUsers(list, kAssetChanged);
    NotifyAndClearAssetUsers(list, kAssetDeleted);
    EXPECT_EQ((std::vector<std::string>{ "first:changed", "second:changed", "first:deleted", "second:deleted" }), log);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(firstNode.IsInList());
}
