/*
 * Places canvas instructions one by one into square cells and derives the depth of each from the
 * earlier ones in the cells it covers. Placement turns the bounds into a half-open range of cells,
 * finds or creates each through a hash table, takes the greatest depth they answer, and only then
 * stores the instruction in all of them. The order of placement therefore decides the result. The
 * table and the last-cell memo both refer to cells by index into one array, so clearing has to
 * reset them together.
 */
#include "Runtime/Objects/CanvasDepthGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace canvasdepthgrid_detail
{
// Floor of each lane: truncate toward zero, then one less where that went up.
int64_t FloorLane(float q)
{
    // For -1.5 the truncation gives -1, which is greater, so the result is -2; 1.5 stays at 1.
    const float t = std::trunc(q);
    return static_cast<int64_t>(t > q ? t - 1.0f : t);
}

// The floors of the four lanes over s at once (x0, y0, -x1, -y1) where every quotient is below
// 2^30 in size, as FloorLane gives them; false otherwise.
inline bool FloorQuotients(const float* lanes, float s, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1)
{
#if defined(__SSE2__)
    const __m128 q = _mm_div_ps(_mm_loadu_ps(lanes), _mm_set1_ps(s));
    // Clearing the sign bit gives the absolute value. The limit below keeps the conversion to
    // int32 and the later step down by one in range, and a NaN lane fails the compare.
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), q);
    if (_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(1073741824.0f))) != 0xF)
        return false;
    const __m128i t = _mm_cvttps_epi32(q);
    // Truncation went up for negative fractions: one less there (the compare gives -1).
    const __m128i f = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), q)));
    alignas(16) int32_t floors[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(floors), f);
    x0 = floors[0];
    y0 = floors[1];
    // The lane holds -x1, so negating its floor rounds x1 up: 150 over a cell size of 100 gives
    // -1.5, floor -2, end 2.
    x1 = -static_cast<int64_t>(floors[2]);
    y1 = -static_cast<int64_t>(floors[3]);
    return true;
#else
    (void)lanes;
    (void)s;
    (void)x0;
    (void)y0;
    (void)x1;
    (void)y1;
    // Without SSE2 the caller always takes the FloorLane path.
    return false;
#endif
}

// Instructions whose bounds are not finite, or that would cover more cells than this, stay out
// of the grid: they get the base depth and are seen by no later instruction.
constexpr int64_t kMaxCoveredCells = 1 << 16;

// The casts through uint32_t keep a negative y from sign-extending over x's half, so different
// cells get different keys.
uint64_t PackKey(const DepthCellKey& key) { return (static_cast<uint64_t>(static_cast<uint32_t>(key.x)) << 32) | static_cast<uint32_t>(key.y); }

size_t HashKey(uint64_t key, size_t mask)
{
    // Multiplication carries only upwards, so x, held in the upper half, would not reach the low
    // bits the mask keeps; the shifted xor brings it down. The mask must be a power of two less
    // one.
    const uint64_t h = key * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29)) & mask;
}

// The depth of one overlapping entry folded into the cell's answer: the highest overlapped
// depth, and whether anything at that depth breaks the batch (a higher one starts again).
inline void Consider(const CanvasSortEntry& e, const CanvasRenderInstruction& n, const CanvasRenderInstruction* instructions, int32_t& best,
                     bool& breaks)
{
    const int32_t d = e.depth;
    // Lower depths cannot matter, and once the best depth breaks, another entry there changes
    // nothing. With a breaking entry at depth 1 and a fitting one at 2, the answer is 2 without a
    // break.
    if (d < best || (d == best && breaks))
        return;
    best = d;
    breaks = CanvasInstructionsBreakBatch(instructions[e.instructionIndex], n);
}
} // namespace canvasdepthgrid_detail

using namespace canvasdepthgrid_detail;

void SetCanvasInstructionBounds(CanvasRenderInstruction& n, float xMin, float yMin, float xMax, float yMax)
{
    // With the maxima negated, overlap becomes the same "upper greater than lower" test in all
    // four lanes: -xMin > -xMax of the other box means xMin < its xMax.
    const float lower[4] = { xMin, yMin, -xMax, -yMax };
    const float upper[4] = { xMax, yMax, -xMin, -yMin };
    std::memcpy(n.lowerBox, lower, sizeof(lower));
    std::memcpy(n.upperBox, upper, sizeof(upper));
}

bool CanvasInstructionsBreakBatch(const CanvasRenderInstruction& a, const CanvasRenderInstruction& b)
{
    if (&a == &b)
        return false;
    // Only b's flags are looked at, so the order of the arguments matters.
    if (!b.orderable || b.noGeometry)
        return true;
    if (a.material != b.material || a.clip != b.clip || a.mainTexture != b.mainTexture || a.sampleAdd != b.sampleAdd)
        return true;
    // The clip flags are already known to agree, so this is the case where neither clips and the
    // rectangles are irrelevant.
    if (!a.clip && !b.clip)
        return false;
    // Written as a negated "<=" so that a NaN difference counts as a break.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a.clipRect[i] - b.clipRect[i]) <= 1e-6f))
            return true;
    return false;
}

size_t CanvasDepthGrid::FindOrCreateCellIndex(const DepthCellKey& key)
{
    const uint64_t packed = PackKey(key);
    // A negative m_LastCell means that nothing is remembered; the key alone could not tell, since
    // 0 is the valid key of cell (0, 0).
    if (m_LastCell >= 0 && packed == m_LastKey)
        return static_cast<size_t>(m_LastCell);
    const size_t index = FindOrCreateCellSlot(packed);
    m_LastKey = packed;
    m_LastCell = static_cast<int32_t>(index);
    return index;
}

size_t CanvasDepthGrid::FindOrCreateCellSlot(uint64_t packed)
{
    // Growing ahead of the insertion keeps at least half the slots empty, which is what ends the
    // probe loops. A table of 64 takes 32 cells; the 33rd doubles it. The mask is read afterwards
    // because growth changes it.
    if (2 * (m_Cells.size() + 1) > m_Table.size())
        GrowTable();
    const size_t mask = m_Table.size() - 1;
    for (size_t i = HashKey(packed, mask);; i = (i + 1) & mask)
    {
        CellSlot& slot = m_Table[i];
        // Emptiness is judged by the cell number, as Clear leaves old keys in the slots.
        if (slot.cell < 0)
        {
            slot.key = packed;
            slot.cell = static_cast<int32_t>(m_Cells.size());
            m_Cells.emplace_back();
            return static_cast<size_t>(slot.cell);
        }
        if (slot.key == packed)
            return static_cast<size_t>(slot.cell);
    }
}

// Slots depend on the mask, so each used one is hashed anew. Cell numbers are carried over
// unchanged, so indices already handed out stay valid.
void CanvasDepthGrid::GrowTable()
{
    const size_t size = m_Table.empty() ? 64 : 2 * m_Table.size();
    dynamic_array<CellSlot> table(kMemTempAlloc);
    table.resize_initialized(size, CellSlot{ 0, -1 });
    const size_t mask = size - 1;
    for (const CellSlot& old : m_Table)
        if (old.cell >= 0)
        {
            size_t i = HashKey(old.key, mask);
            while (table[i].cell >= 0)
                i = (i + 1) & mask;
            table[i] = old;
        }
    m_Table = std::move(table);
}

const DepthCell* CanvasDepthGrid::FindCell(const DepthCellKey& key) const
{
    // An empty table would make the mask wrap round to the largest size_t.
    if (m_Table.empty())
        return nullptr;
    const uint64_t packed = PackKey(key);
    const size_t mask = m_Table.size() - 1;
    for (size_t i = HashKey(packed, mask);; i = (i + 1) & mask)
    {
        const CellSlot& slot = m_Table[i];
        if (slot.cell < 0)
            return nullptr;
        if (slot.key == packed)
            return &m_Cells[static_cast<size_t>(slot.cell)];
    }
}

int32_t CanvasDepthGrid::ComputeCellDepth(const DepthCell& cell, const CanvasRenderInstruction& n, const CanvasRenderInstruction* instructions)
{
    // An entry overlaps when the new upper box is greater in all four lanes: one strict "greater
    // than" per lane, so touching edges and NaN lanes do not overlap.
    int32_t best = -1;
    bool breaks = false;
    const CanvasSortEntry* entries = cell.m_Entries.data();
    const DepthBoxBlock* blocks = cell.m_Boxes.data();
    const size_t blockCount = cell.m_Boxes.size();
#if defined(__SSE2__)
    const __m128 upper = _mm_loadu_ps(n.upperBox);
    const __m128 ux = _mm_set1_ps(n.upperBox[0]);
    const __m128 uy = _mm_set1_ps(n.upperBox[1]);
    const __m128 uz = _mm_set1_ps(n.upperBox[2]);
    const __m128 uw = _mm_set1_ps(n.upperBox[3]);
    const DepthGroupBox* groups = cell.m_Groups.data();
    for (size_t g = 0, groupCount = cell.m_Groups.size(); g < groupCount; ++g)
    {
        // The group holds the least lower value per lane, so failing against it in one lane means
        // failing against each entry of the group in that lane.
        if (_mm_movemask_ps(_mm_cmpgt_ps(upper, _mm_loadu_ps(groups[g].lanes))) != 0xF)
            continue;
        // The last group may hold fewer than four blocks.
        const size_t end = std::min(blockCount, (g + 1) * kDepthGroupBlocks);
        for (size_t b = g * kDepthGroupBlocks; b < end; ++b)
        {
            const DepthBoxBlock& block = blocks[b];
            const __m128 x = _mm_cmpgt_ps(ux, _mm_loadu_ps(block.lanes[0]));
            const __m128 y = _mm_cmpgt_ps(uy, _mm_loadu_ps(block.lanes[1]));
            const __m128 z = _mm_cmpgt_ps(uz, _mm_loadu_ps(block.lanes[2]));
            const __m128 w = _mm_cmpgt_ps(uw, _mm_loadu_ps(block.lanes[3]));
            // Bit j stands for entry 4 * b + j. The NaN places of a partly filled block set no
            // bit, which keeps the index inside m_Entries.
            unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), _mm_and_ps(z, w))));
            while (mask != 0)
            {
                const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
                // Clears the lowest set bit: a mask of binary 1010 visits entry 1, then entry 3.
                mask &= mask - 1;
                Consider(entries[4 * b + j], n, instructions, best, breaks);
            }
        }
    }
#else
    for (size_t b = 0; b < blockCount; ++b)
    {
        const DepthBoxBlock& block = blocks[b];
        for (int j = 0; j < 4; ++j)
            if (n.upperBox[0] > block.lanes[0][j] && n.upperBox[1] > block.lanes[1][j] && n.upperBox[2] > block.lanes[2][j] &&
                n.upperBox[3] > block.lanes[3][j])
                Consider(entries[4 * b + static_cast<size_t>(j)], n, instructions, best, breaks);
    }
#endif
    // No overlap gives 0. With a highest overlapped depth of 2, the answer is 2 when the batch
    // holds and 3 when it breaks.
    if (best < 0)
        return 0;
    return breaks ? best + 1 : best;
}

// cellSize must be above zero, as the bounds are divided by it. The instructions array must stay
// indexable by the instructionIndex of everything placed since the last Clear.
int32_t CanvasDepthGrid::PlaceInstruction(const CanvasRenderInstruction& n, const CanvasRenderInstruction* instructions, int32_t cellSize)
{
    const float s = static_cast<float>(cellSize);
    for (float lane : n.lowerBox)
        if (!std::isfinite(lane))
            return m_BaseDepth;
    int64_t x0, y0, x1, y1;
    if (!FloorQuotients(n.lowerBox, s, x0, y0, x1, y1))
    {
        x0 = FloorLane(n.lowerBox[0] / s);
        y0 = FloorLane(n.lowerBox[1] / s);
        x1 = -FloorLane(n.lowerBox[2] / s);
        y1 = -FloorLane(n.lowerBox[3] / s);
    }
    if (x1 <= x0 || y1 <= y0)
        return m_BaseDepth;
    // Each side is limited before the product is formed, so that product is at most 2^32 and
    // cannot overflow. The int32 limits protect the narrowing casts into the cell key.
    if ((x1 - x0) > kMaxCoveredCells || (y1 - y0) > kMaxCoveredCells || (x1 - x0) * (y1 - y0) > kMaxCoveredCells || x0 < INT32_MIN ||
        x1 > INT32_MAX || y0 < INT32_MIN || y1 > INT32_MAX)
        return m_BaseDepth;
    // Most instructions cover a few cells: those are kept without an allocation. Cells are held
    // by index, since creating one may move the others.
    constexpr size_t kInlineCells = 16;
    uint32_t inlineCells[kInlineCells];
    dynamic_array<uint32_t> moreCells(kMemTempAlloc);
    const size_t cellCount = static_cast<size_t>((x1 - x0) * (y1 - y0));
    if (cellCount > kInlineCells)
        moreCells.resize_uninitialized(cellCount);
    uint32_t* covered = cellCount > kInlineCells ? moreCells.data() : inlineCells;
    size_t placed = 0;
    int32_t depth = 0;
    // All cells are asked before any is written, because the stored entry needs the final depth,
    // the same in each cell.
    for (int64_t x = x0; x < x1; ++x)
        for (int64_t y = y0; y < y1; ++y)
        {
            const size_t index = FindOrCreateCellIndex(DepthCellKey{ static_cast<int32_t>(x), static_cast<int32_t>(y) });
            const int32_t d = ComputeCellDepth(m_Cells[index], n, instructions);
            covered[placed++] = static_cast<uint32_t>(index);
            depth = d > depth ? d : depth;
        }
    // The stored depth leaves m_BaseDepth out; it is added only to the returned value, so
    // comparisons between entries stay relative to it.
    const CanvasSortEntry entry{ n.instructionIndex, depth, n.material, n.mainTexture,
                                 { n.texelSize[0], n.texelSize[1], n.texelSize[2], n.texelSize[3] } };
    for (size_t c = 0; c < placed; ++c)
    {
        DepthCell& cell = m_Cells[covered[c]];
        const size_t count = cell.m_Entries.size();
        // Entry 16 opens group 1; entries 17 to 31 only lower its lanes.
        if (count % (4 * kDepthGroupBlocks) == 0)
            std::memcpy(cell.m_Groups.emplace_back().lanes, n.lowerBox, sizeof(n.lowerBox));
        else
        {
            float* least = cell.m_Groups.back().lanes;
            for (int l = 0; l < 4; ++l)
                least[l] = std::min(least[l], n.lowerBox[l]);
        }
        // With 5 entries present, the new one takes place 1 of block 1, matching its index in
        // m_Entries.
        const size_t place = count & 3;
        if (place == 0)
        {
            DepthBoxBlock& block = cell.m_Boxes.emplace_back();
            const float nan = std::numeric_limits<float>::quiet_NaN();
            for (auto& lane : block.lanes)
                for (float& v : lane)
                    v = nan;
        }
        DepthBoxBlock& block = cell.m_Boxes.back();
        for (int l = 0; l < 4; ++l)
            block.lanes[l][place] = n.lowerBox[l];
        cell.m_Entries.push_back(entry);
    }
    return depth + m_BaseDepth;
}

void CanvasDepthGrid::Clear()
{
    m_Cells.clear();
    // Without this the memo could hand out the index of a cell that was just removed. m_BaseDepth
    // is left as it is.
    m_LastCell = -1;
    // The table keeps its size for the next run of the same sort.
    for (CellSlot& slot : m_Table)
        slot.cell = -1;
}
