/*
 * Compares CanvasDepthGrid with a slow, direct model of the same rules, then pins single rules
 * with small hand-made cases. Instruction builds the boxes, PlainGrid places them into an ordered
 * map of cells, and the random test feeds both grids the same boxes in the same order, because a
 * box's depth depends on what was placed before it. The later tests check the base depth, batch
 * breaking on its own, and how a list of asset users is notified and emptied.
 */
#include "Runtime/Objects/CanvasDepthGrid.h"

#include "Runtime/Objects/AssetUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace canvasdepthgrid_tests
{
// The index must equal the instruction's position in the array later passed to the grid, because
// stored entries find their box again through it. Texture and orderable flag are the same for each
// call, so a test changes them itself where they matter.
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

// Logs into a list shared by several users, so the order of calls across them can be compared. The
// log pointer has no initial value and must be set before the first notification.
struct Recorder : AssetUser
{
    std::vector<std::string>* log;
    std::string name;
    void OnAssetDeleted() override { log->push_back(name + ":deleted"); }
    void OnAssetChanged() override { log->push_back(name + ":changed"); }
};
// The grid's rules written out plainly: an ordered map of cells holding every placed box, each
// cell's answer from the list of overlapping entries at the highest depth.
class PlainGrid
{
public:
    // Returns the depth of n and stores it in the covered cells. A box with a non-finite lane, no
    // covered cell or more than 65536 covered cells returns 0 and is not stored, so later boxes
    // never meet it.
    int32_t Place(const CanvasRenderInstruction& n, const CanvasRenderInstruction* all, int32_t cellSize)
    {
        const float s = static_cast<float>(cellSize);
        for (float lane : n.lowerBox)
            if (!std::isfinite(lane))
                return 0;
        const int64_t x0 = static_cast<int64_t>(std::floor(n.lowerBox[0] / s)), y0 = static_cast<int64_t>(std::floor(n.lowerBox[1] / s));
        // Lanes 2 and 3 hold negated maxima, so minus the floor is the ceiling of the maximum and
        // the cell range is half open. With cell size 100 and a maximum of 10, the floor of -0.1
        // is -1 and x1 is 1; a maximum of exactly 100 also gives 1, so a box ending on a border
        // stays out of the next cell.
        const int64_t x1 = -static_cast<int64_t>(std::floor(n.lowerBox[2] / s)), y1 = -static_cast<int64_t>(std::floor(n.lowerBox[3] / s));
        if (x1 <= x0 || y1 <= y0 || (x1 - x0) * (y1 - y0) > (1 << 16))
            return 0;
        int32_t depth = 0;
        for (int64_t x = x0; x < x1; ++x)
            for (int64_t y = y0; y < y1; ++y)
            {
                std::vector<int32_t> candidates;
                int32_t best = -1;
                for (const Entry& e : m_Cells[{ x, y }])
                {
                    const CanvasRenderInstruction& a = all[e.index];
                    bool overlaps = true;
                    // The strict comparison means that boxes sharing just an edge do not overlap.
                    // Negated lanes let minimum and maximum tests use the same form.
                    for (int l = 0; l < 4; ++l)
                        overlaps = overlaps && n.upperBox[l] > a.lowerBox[l];
                    if (!overlaps || e.depth < best)
                        continue;
                    // A higher depth makes the boxes gathered so far irrelevant. Entries at an
                    // equal depth pile up, and one incompatible box among them is enough to push n
                    // a level higher.
                    if (e.depth > best)
                        candidates.clear();
                    best = e.depth;
                    candidates.push_back(e.index);
                }
                int32_t d = 0;
                if (best >= 0)
                {
                    d = best;
                    for (int32_t c : candidates)
                        if (CanvasInstructionsBreakBatch(all[c], n))
                            d = best + 1;
                }
                depth = std::max(depth, d);
            }
        // Storing waits until the maximum over the covered cells is known, because each cell gets
        // that final depth and not its own local answer.
        for (int64_t x = x0; x < x1; ++x)
            for (int64_t y = y0; y < y1; ++y)
                m_Cells[{ x, y }].push_back(Entry{ n.instructionIndex, depth });
        return depth;
    }

    struct Entry
    {
        int32_t index;
        int32_t depth;
    };
    std::map<std::pair<int64_t, int64_t>, std::vector<Entry>> m_Cells;
};
} // namespace canvasdepthgrid_tests

using namespace canvasdepthgrid_tests;

// Random layouts on a coarse lattice (so that edges meet, boxes lie on cell borders, or have no
// width), of two materials, two textures and two clip states, against the plain rules: every
// depth and every cell's entries agree, for cell sizes from 1 to 50.
TEST(CanvasDepthGrid, RandomLayoutsMatchThePlainRules)
{
    std::mt19937 random(36);
    for (int32_t cellSize : { 1, 3, 7, 50 })
        for (int round = 0; round < 12; ++round)
        {
            SCOPED_TRACE(testing::Message() << "cell size " << cellSize << ", round " << round);
            const int count = 1 + static_cast<int>(random() % 600);
            const float extent = static_cast<float>(cellSize) * (2.0f + static_cast<float>(random() % 6));
            std::vector<CanvasRenderInstruction> instructions;
            for (int i = 0; i < count; ++i)
            {
                // Positions run from -8 to 32 lattice steps. The remainder is cast to int before 8
                // is taken off, since an unsigned subtraction would wrap instead of going
                // negative. With cell size 1 and the smallest extent, 2, a step is 0.0625 and
                // positions span -0.5 to 2.
                auto coordinate = [&] { return static_cast<float>(static_cast<int>(random() % 41) - 8) * extent / 32.0f; };
                const float x = coordinate(), y = coordinate();
                const float w = static_cast<float>(random() % 9) * extent / 32.0f, h = static_cast<float>(random() % 9) * extent / 32.0f;
                CanvasRenderInstruction n = Instruction(i, x, y, x + w, y + h, 1 + static_cast<int32_t>(random() % 2));
                n.mainTexture = 1 + static_cast<int32_t>(random() % 2);
                n.clip = random() % 4 == 0;
                n.clipRect[0] = static_cast<float>(random() % 2);
                instructions.push_back(n);
            }
            CanvasDepthGrid grid;
            PlainGrid plain;
            for (const CanvasRenderInstruction& n : instructions)
                ASSERT_EQ(plain.Place(n, instructions.data(), cellSize), grid.PlaceInstruction(n, instructions.data(), cellSize))
                    << "instruction " << n.instructionIndex;
            ASSERT_EQ(plain.m_Cells.size() - static_cast<size_t>(std::count_if(plain.m_Cells.begin(), plain.m_Cells.end(),
                                                                                 [](const auto& cell) { return cell.second.empty(); })),
                      grid.GetCellCount());
            for (const auto& [key, entries] : plain.m_Cells)
            {
                if (entries.empty())
                    continue;
                const DepthCell* cell = grid.FindCell(DepthCellKey{ static_cast<int32_t>(key.first), static_cast<int32_t>(key.second) });
                ASSERT_NE(nullptr, cell);
                ASSERT_EQ(entries.size(), cell->m_Entries.size());
                for (size_t e = 0; e < entries.size(); ++e)
                {
                    EXPECT_EQ(entries[e].index, cell->m_Entries[e].instructionIndex);
                    EXPECT_EQ(entries[e].depth, cell->m_Entries[e].depth);
                }
            }
        }
}

TEST(CanvasDepthGrid, DepthsFollowOverlapAndBatchCompatibility)
{
    struct Case
    {
        const char* name;
        std::vector<CanvasRenderInstruction> instructions;
        std::vector<int32_t> depths;
    };
    // In the highest depth case, materials 2, 3, 2, 2 give 0, then 1 over the incompatible box,
    // then 2 over material 3; the last box matches the one at depth 2 and stays there. In the
    // border case, with cell size 100, the empty box runs from cell 1 up to cell 1, so nothing is
    // stored and the second box gets 0 despite its other material.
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
    // The floor of -0.5 is -1 and the ceiling of 0.5 is 1, so cells -1 and 0 are covered on both
    // axes, four in total. With nothing beneath it, the box gets the base depth itself.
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
    // Entries leave the base out: the call returned 6, which is base 5 plus the stored 1.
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
    // So small a difference keeps the batch, which means clip rectangles are compared with a
    // tolerance. NaN needs care there, because comparisons with it are false and a test for a
    // difference above the tolerance would let it pass.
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
    // The changed notice leaves both nodes linked, so the deleted notice still reaches them before
    // this call unlinks them. The nodes live on the stack and are not owned by the list.
    NotifyAndClearAssetUsers(list, kAssetDeleted);
    EXPECT_EQ((std::vector<std::string>{ "first:changed", "second:changed", "first:deleted", "second:deleted" }), log);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(firstNode.IsInList());
}
