#include "Runtime/Objects/CanvasDepthGrid.h"

#include "Runtime/Memory/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <new>

namespace canvasdepthgrid_detail
{
// Floor of each lane: truncate toward zero, then one less where that went up.
int64_t FloorLane(float q)
{
    const float t = std::trunc(q);
    return static_cast<int64_t>(t > q ? t - 1.0f : t);
}

// Instructions whose bounds are not finite, or that would cover more cells than this, stay out
// of the grid: they get the base depth and are seen by no later instruction.
constexpr int64_t kMaxCoveredCells = 1 << 16;
} // namespace canvasdepthgrid_detail

using namespace canvasdepthgrid_detail;

void* AllocateDepthGridNode(size_t bytes)
{
    void* p = AllocateMemory(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void FreeDepthGridNode(void* node) { FreeMemory(node, kMemTempAlloc); }

void SetCanvasInstructionBounds(CanvasRenderInstruction& n, float xMin, float yMin, float xMax, float yMax)
{
    const float lower[4] = { xMin, yMin, -xMax, -yMax };
    const float upper[4] = { xMax, yMax, -xMin, -yMin };
    std::memcpy(n.lowerBox, lower, sizeof(lower));
    std::memcpy(n.upperBox, upper, sizeof(upper));
}

bool CanvasInstructionsBreakBatch(const CanvasRenderInstruction& a, const CanvasRenderInstruction& b)
{
    if (&a == &b)
        return false;
    if (!b.orderable || b.noGeometry)
        return true;
    if (a.material != b.material || a.clip != b.clip || a.mainTexture != b.mainTexture || a.sampleAdd != b.sampleAdd)
        return true;
    if (!a.clip && !b.clip)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a.clipRect[i] - b.clipRect[i]) <= 1e-6f))
            return true;
    return false;
}

DepthCell& CanvasDepthGrid::FindOrCreateCell(const DepthCellKey& key) { return m_Cells[key]; }

const DepthCell* CanvasDepthGrid::FindCell(const DepthCellKey& key) const
{
    auto it = m_Cells.find(key);
    return it != m_Cells.end() ? &it->second : nullptr;
}

int32_t CanvasDepthGrid::ComputeCellDepth(const DepthCell& cell, const CanvasRenderInstruction& n, const CanvasRenderInstruction* instructions)
{
    // The highest overlapped depth, and whether any instruction at that depth breaks the batch:
    // a higher one found later starts the question again.
    int32_t best = -1;
    bool breaks = false;
    const DepthBoxPair* boxes = cell.m_Boxes.data();
    const CanvasSortEntry* entries = cell.m_Entries.data();
    for (size_t i = 0, count = cell.m_Entries.size(); i < count; ++i)
    {
        const DepthBoxPair& e = boxes[i];
        // One four-lane strict "greater than": touching edges and NaN lanes do not overlap.
        if (!(n.upperBox[0] > e.lower[0] && n.upperBox[1] > e.lower[1] && n.upperBox[2] > e.lower[2] && n.upperBox[3] > e.lower[3]))
            continue;
        const int32_t d = entries[i].depth;
        if (d < best || (d == best && breaks))
            continue;
        if (d > best)
            best = d;
        breaks = CanvasInstructionsBreakBatch(instructions[entries[i].instructionIndex], n);
    }
    if (best < 0)
        return 0;
    return breaks ? best + 1 : best;
}

int32_t CanvasDepthGrid::PlaceInstruction(const CanvasRenderInstruction& n, const CanvasRenderInstruction* instructions, int32_t cellSize)
{
    const float s = static_cast<float>(cellSize);
    for (float lane : n.lowerBox)
        if (!std::isfinite(lane))
            return m_BaseDepth;
    const int64_t x0 = FloorLane(n.lowerBox[0] / s);
    const int64_t y0 = FloorLane(n.lowerBox[1] / s);
    const int64_t x1 = -FloorLane(n.lowerBox[2] / s);
    const int64_t y1 = -FloorLane(n.lowerBox[3] / s);
    if (x1 <= x0 || y1 <= y0)
        return m_BaseDepth;
    if ((x1 - x0) > kMaxCoveredCells || (y1 - y0) > kMaxCoveredCells || (x1 - x0) * (y1 - y0) > kMaxCoveredCells || x0 < INT32_MIN ||
        x1 > INT32_MAX || y0 < INT32_MIN || y1 > INT32_MAX)
        return m_BaseDepth;
    // Most instructions cover a few cells: those are kept without an allocation.
    constexpr size_t kInlineCells = 16;
    DepthCell* inlineCells[kInlineCells];
    dynamic_array<DepthCell*> moreCells(kMemTempAlloc);
    const size_t cellCount = static_cast<size_t>((x1 - x0) * (y1 - y0));
    if (cellCount > kInlineCells)
        moreCells.resize_uninitialized(cellCount);
    DepthCell** covered = cellCount > kInlineCells ? moreCells.data() : inlineCells;
    size_t placed = 0;
    int32_t depth = 0;
    for (int64_t x = x0; x < x1; ++x)
        for (int64_t y = y0; y < y1; ++y)
        {
            DepthCell& cell = FindOrCreateCell(DepthCellKey{ static_cast<int32_t>(x), static_cast<int32_t>(y) });
            const int32_t d = ComputeCellDepth(cell, n, instructions);
            covered[placed++] = &cell;
            depth = d > depth ? d : depth;
        }
    for (size_t c = 0; c < placed; ++c)
    {
        DepthCell* cell = covered[c];
        DepthBoxPair pair;
        std::memcpy(pair.lower, n.lowerBox, sizeof(pair.lower));
        std::memcpy(pair.upper, n.upperBox, sizeof(pair.upper));
        cell->m_Boxes.push_back(pair);
        CanvasSortEntry entry{ n.instructionIndex, depth, n.material, n.mainTexture, { n.texelSize[0], n.texelSize[1], n.texelSize[2], n.texelSize[3] } };
        cell->m_Entries.push_back(entry);
    }
    return depth + m_BaseDepth;
}

void CanvasDepthGrid::Clear() { m_Cells.clear(); }
