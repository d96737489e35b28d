// The spatial index of the canvas batch sorter: the canvas plane in square cells, each holding
// the instructions placed there, so that a new instruction is tested only against the earlier
// instructions in the cells it covers. It sits directly on the highest instructions it
// overlaps: at their depth when it can share a batch with all of them, one above otherwise.
// All memory is temporary and lives for one sort. One thread (the sorting one).
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <map>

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

struct DepthBoxPair
{
    float lower[4];
    float upper[4];
};

struct DepthCell
{
    dynamic_array<CanvasSortEntry> m_Entries{ kMemTempAlloc };
    dynamic_array<DepthBoxPair> m_Boxes{ kMemTempAlloc };
};

// The map's nodes come from the temporary allocator, 16-byte aligned.
void* AllocateDepthGridNode(size_t bytes);
void FreeDepthGridNode(void* node);
template<class T>
struct TempAllocAllocator
{
    typedef T value_type;
    TempAllocAllocator() = default;
    template<class U>
    TempAllocAllocator(const TempAllocAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateDepthGridNode(n * sizeof(T))); }
    void deallocate(T* p, size_t) { FreeDepthGridNode(p); }
    template<class U>
    bool operator==(const TempAllocAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const TempAllocAllocator<U>&) const { return false; }
};

class CanvasDepthGrid
{
public:
    CanvasDepthGrid() = default;
    ~CanvasDepthGrid() { Clear(); }
    CanvasDepthGrid(const CanvasDepthGrid&) = delete;
    CanvasDepthGrid& operator=(const CanvasDepthGrid&) = delete;

    int32_t PlaceInstruction(const CanvasRenderInstruction& instruction, const CanvasRenderInstruction* instructions, int32_t cellSize);
    DepthCell& FindOrCreateCell(const DepthCellKey& key);
    static int32_t ComputeCellDepth(const DepthCell& cell, const CanvasRenderInstruction& instruction, const CanvasRenderInstruction* instructions);
    void Clear();

    int32_t m_BaseDepth = 0;
    size_t GetCellCount() const { return m_Cells.size(); }
    const DepthCell* FindCell(const DepthCellKey& key) const;

private:
    std::map<DepthCellKey, DepthCell, std::less<DepthCellKey>, TempAllocAllocator<std::pair<const DepthCellKey, DepthCell>>> m_Cells;
};
