// The spatial index of the canvas batch sorter: the canvas plane in square cells, each holding
// the instructions placed there, so that a new instruction is tested only against the earlier
// instructions in the cells it covers. It sits directly on the highest instructions it
// overlaps: at their depth when it can share a batch with all of them, one above otherwise.
// All memory is temporary and lives for one sort. One thread (the sorting one).
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

// One render instruction of a canvas batch, the fields the grid and the batch test read.
struct CanvasRenderInstruction
{
    int32_t material;
    int32_t mainTexture;
    int32_t alphaTexture;
    float texelSize[4];
    int32_t instructionIndex;
    float lowerBox[4]; // xmin, ymin, -xmax, -ymax
    float upperBox[4]; // xmax, ymax, -xmin, -ymin
    float clipRect[4]; // x, y, width, height
    uint8_t sampleAdd;
    uint8_t clip;
    uint8_t noGeometry;
    uint8_t orderable;
};

// Sets both boxes from the bounds.
void SetCanvasInstructionBounds(CanvasRenderInstruction& instruction, float xMin, float yMin, float xMax, float yMax);

// Whether B cannot join the batch of the earlier A.
bool CanvasInstructionsBreakBatch(const CanvasRenderInstruction& a, const CanvasRenderInstruction& b);

struct CanvasSortEntry
{
    int32_t instructionIndex;
    int32_t depth;
    int32_t material;
    int32_t mainTexture;
    float texelSize[4];
};

struct DepthCellKey
{
    int32_t x;
    int32_t y;
    bool operator<(const DepthCellKey& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// The lower boxes of four consecutive entries of a cell, lane by lane (lanes[l][j] is lane l of
// entry j), so that one four-wide compare per lane tests four entries. The places of a last
// block that hold no entry are NaN, which overlaps nothing. The scan reads only lower boxes:
// the new instruction's upper box is compared with them.
struct alignas(16) DepthBoxBlock
{
    float lanes[4][4];
};

// Per run of kDepthGroupBlocks blocks, the lane-wise least of their lower boxes: a new box that
// is not greater than it in every lane overlaps none of the run, which is then skipped.
constexpr size_t kDepthGroupBlocks = 4;

struct alignas(16) DepthGroupBox
{
    float lanes[4];
};

struct DepthCell
{
    dynamic_array<CanvasSortEntry> m_Entries{ kMemTempAlloc }; // in placement order
    dynamic_array<DepthBoxBlock> m_Boxes{ kMemTempAlloc }; // entry i is place i % 4 of block i / 4
    dynamic_array<DepthGroupBox> m_Groups{ kMemTempAlloc }; // group g covers blocks 4g..4g+3
};

class CanvasDepthGrid
{
public:
    CanvasDepthGrid() = default;
    ~CanvasDepthGrid() { Clear(); }
    CanvasDepthGrid(const CanvasDepthGrid&) = delete;
    CanvasDepthGrid& operator=(const CanvasDepthGrid&) = delete;

    int32_t PlaceInstruction(const CanvasRenderInstruction& instruction, const CanvasRenderInstruction* instructions, int32_t cellSize);
    // The reference stays valid until the next cell is created.
    DepthCell& FindOrCreateCell(const DepthCellKey& key) { return m_Cells[FindOrCreateCellIndex(key)]; }
    static int32_t ComputeCellDepth(const DepthCell& cell, const CanvasRenderInstruction& instruction, const CanvasRenderInstruction* instructions);
    void Clear();

    int32_t m_BaseDepth = 0;
    size_t GetCellCount() const { return m_Cells.size(); }
    const DepthCell* FindCell(const DepthCellKey& key) const;

private:
    // Cells are found through an open-addressed hash table of their keys: no result depends on
    // the order of the cells, only on which instructions share one.
    struct CellSlot
    {
        uint64_t key;
        int32_t cell; // -1: empty
    };
    size_t FindOrCreateCellIndex(const DepthCellKey& key);
    size_t FindOrCreateCellSlot(uint64_t packedKey);
    void GrowTable();

    dynamic_array<DepthCell> m_Cells{ kMemTempAlloc };
    dynamic_array<CellSlot> m_Table{ kMemTempAlloc }; // a power of two, at most half full
    // The cell found last: neighbouring instructions mostly fall in the same one.
    uint64_t m_LastKey = 0;
    int32_t m_LastCell = -1;
};
