/*
 * Loads baked visibility data, answers camera, box and shadow queries against it, and builds that
 * data. The builder gathers boxes and visibility entries into one block of bytes; LoadTome checks
 * such a block and keeps an aligned copy that later calls read in place. A camera query finds the
 * cell holding the camera, walks that cell's entries past open gates, and fills index lists and,
 * on request, an occlusion buffer. Box tests and shadow caster queries then read that buffer.
 * Where the data cannot decide, the box tests answer visible.
 */
#include "Platform/OcclusionKit/OcclusionKit.h"

#include "Platform/OcclusionKit/OcclusionKitFormat.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace OcclusionKit
{
namespace occlusionkit_detail
{
using namespace format;

const uint8_t* BytesOf(const Tome* tome) { return reinterpret_cast<const uint8_t*>(tome); }
const Header& HeaderOf(const Tome* tome) { return *reinterpret_cast<const Header*>(tome); }
const ObjectRecord* ObjectsOf(const Tome* tome) { return reinterpret_cast<const ObjectRecord*>(BytesOf(tome) + HeaderOf(tome).objectTable); }
const ObjectRecord* GatesOf(const Tome* tome) { return reinterpret_cast<const ObjectRecord*>(BytesOf(tome) + HeaderOf(tome).gateTable); }
const CellRecord* CellsOf(const Tome* tome) { return reinterpret_cast<const CellRecord*>(BytesOf(tome) + HeaderOf(tome).cellTable); }
const EntryRecord* EntriesOf(const Tome* tome) { return reinterpret_cast<const EntryRecord*>(BytesOf(tome) + HeaderOf(tome).entryTable); }

// A table must start on a 4-byte boundary after the header and end within the block. The end is
// computed in 64 bits: offset 4294967292 plus 16 bytes of records would wrap to 12 in 32 bits and
// appear to fit.
bool TableFits(uint32_t offset, uint32_t count, size_t recordSize, uint32_t total)
{
    return offset % 4 == 0 && offset >= sizeof(Header) && count <= kMaxRecordCount &&
           static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * recordSize <= total;
}

bool BoxIsSound(const float minimum[3], const float maximum[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(minimum[axis]) || !std::isfinite(maximum[axis]) || minimum[axis] > maximum[axis])
            return false;
    return true;
}

bool RangeFits(uint32_t first, uint32_t count, uint32_t total) { return static_cast<uint64_t>(first) + count <= total; }

// -1 marks an entry that depends on no gate; other negative values are refused.
bool GateIsSound(int32_t gate, uint32_t gateCount) { return gate == -1 || (gate >= 0 && static_cast<uint32_t>(gate) < gateCount); }

// Everything a query reads is checked once here, so the queries index the tables freely.
bool RecordsAreSound(const Tome* tome)
{
    const Header& h = HeaderOf(tome);
    if (!BoxIsSound(h.spaceMinimum, h.spaceMaximum))
        return false;
    for (uint32_t i = 0; i < h.objectCount; ++i)
        if (!BoxIsSound(ObjectsOf(tome)[i].minimum, ObjectsOf(tome)[i].maximum))
            return false;
    for (uint32_t i = 0; i < h.gateCount; ++i)
        if (!BoxIsSound(GatesOf(tome)[i].minimum, GatesOf(tome)[i].maximum))
            return false;
    const EntryRecord* entries = EntriesOf(tome);
    for (uint32_t c = 0; c < h.cellCount; ++c)
    {
        const CellRecord& cell = CellsOf(tome)[c];
        // Both ranges are checked before the loops below follow them, so neither loop reads past
        // the entry table.
        if (!BoxIsSound(cell.minimum, cell.maximum) || !RangeFits(cell.firstObjectEntry, cell.objectEntryCount, h.entryCount) ||
            !RangeFits(cell.firstCellEntry, cell.cellEntryCount, h.entryCount))
            return false;
        for (uint32_t e = 0; e < cell.objectEntryCount; ++e)
        {
            const EntryRecord& entry = entries[cell.firstObjectEntry + e];
            if (entry.index >= h.objectCount || !GateIsSound(entry.gate, h.gateCount))
                return false;
        }
        for (uint32_t e = 0; e < cell.cellEntryCount; ++e)
        {
            const EntryRecord& entry = entries[cell.firstCellEntry + e];
            if (entry.index >= h.cellCount || !GateIsSound(entry.gate, h.gateCount))
                return false;
        }
    }
    return true;
}

// Boxes that merely touch count as overlapping: 0 to 1 and 1 to 2 overlap, 0 to 1 and 1.5 to 2 do
// not.
bool Overlaps(const float aMin[3], const float aMax[3], const float bMin[3], const float bMax[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (aMax[axis] < bMin[axis] || aMin[axis] > bMax[axis])
            return false;
    return true;
}

// Boundaries are included. Passing one point as both corners makes this a point test, which is how
// FindCell uses it.
bool Inside(const float minimum[3], const float maximum[3], const float outerMin[3], const float outerMax[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (minimum[axis] < outerMin[axis] || maximum[axis] > outerMax[axis])
            return false;
    return true;
}

// Centre and extent to minimum and maximum; false for a box that is not made of numbers.
bool ToMinMax(const float center[3], const float extent[3], float minimum[3], float maximum[3])
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // The absolute value lets a negative extent describe the same box: centre 5 with extent -2
        // gives 3 to 7.
        minimum[axis] = center[axis] - std::fabs(extent[axis]);
        maximum[axis] = center[axis] + std::fabs(extent[axis]);
        if (!std::isfinite(minimum[axis]) || !std::isfinite(maximum[axis]))
            return false;
    }
    return true;
}

constexpr uint32_t kQueryMagic = 0x5952514Fu; // "OQRY"
} // namespace occlusionkit_detail

using namespace occlusionkit_detail;

// Lives at the start of a block the caller supplies and borrows what it points to. The tome, gate
// states and visible cell array must stay valid for as long as the query is used.
struct Query
{
    uint32_t magic;
    const Tome* tome;
    const uint32_t* gateStates;
    // Optional; when set, it receives 1 or 0 for the cells in the job's share, indexed by cell
    // number.
    int32_t* visibleCells;
    uint8_t* scratch; // the rest of the caller's block: the marks of a camera query
    size_t scratchSize;
};

// ---- Tomes ----
const Tome* LoadTome(const void* bytes, size_t size, LoadResult* result)
{
    auto refuse = [result](LoadResult why) -> const Tome* {
        if (result != nullptr)
            *result = why;
        return nullptr;
    };
    // Eight bytes cover the magic and version, which are read before the full header so that an
    // older layout can be recognised even if its block is smaller than today's header.
    if (bytes == nullptr || size < 8)
        return refuse(kLoadDamaged);
    uint32_t magic = 0, version = 0;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&version, static_cast<const uint8_t*>(bytes) + 4, 4);
    if (magic != kTomeMagic)
        return refuse(kLoadDamaged);
    // Versions from 1 up to, but not including, the current one are reported as deprecated;
    // version 0 and newer versions fall through to damaged.
    if (version >= 1 && version < kTomeVersion)
        return refuse(kLoadDeprecated);
    // Offsets and totalSize are 32-bit fields, so larger blocks are refused, which also makes the
    // cast below lossless.
    if (version != kTomeVersion || size < sizeof(Header) || size > UINT32_MAX)
        return refuse(kLoadDamaged);
    Header h;
    std::memcpy(&h, bytes, sizeof(h));
    const uint32_t total = static_cast<uint32_t>(size);
    // The stored total must equal the size passed in, so a truncated or padded block is refused.
    if (h.totalSize != total || !TableFits(h.objectTable, h.objectCount, sizeof(ObjectRecord), total) ||
        !TableFits(h.gateTable, h.gateCount, sizeof(ObjectRecord), total) || !TableFits(h.cellTable, h.cellCount, sizeof(CellRecord), total) ||
        !TableFits(h.entryTable, h.entryCount, sizeof(EntryRecord), total))
        return refuse(kLoadDamaged);
    // The records are read in place from the kit's own aligned copy.
    void* copy = AllocateMemory(size, 16, kMemCulling, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Running out of memory is reported with the same code as bad data.
    if (copy == nullptr)
        return refuse(kLoadDamaged);
    std::memcpy(copy, bytes, size);
    const Tome* tome = static_cast<const Tome*>(copy);
    // The checks run on the private copy, so later changes to the caller's bytes cannot undo them.
    // Until they pass the caller does not own the copy, and it must be freed here.
    if (!RecordsAreSound(tome))
    {
        FreeMemory(copy, kMemCulling);
        return refuse(kLoadDamaged);
    }
    if (result != nullptr)
        *result = kLoadOk;
    return tome;
}

// The handle is the allocation itself, so one call frees header and tables together. Queries and
// occlusion buffers hold the bare pointer and must not be used for tests afterwards.
void ReleaseTome(const Tome* tome)
{
    if (tome != nullptr)
        FreeMemory(const_cast<Tome*>(tome), kMemCulling);
}

// A null tome reports zero here and in the counts below. GetObjectUserId and GetGateUserId rely on
// that: with a count of 0 the range check fails for any index, so they return -1 before touching a
// table.
size_t GetTomeSize(const Tome* tome) { return tome != nullptr ? HeaderOf(tome).totalSize : 0; }
const void* GetTomeBytes(const Tome* tome) { return tome; }
int32_t GetObjectCount(const Tome* tome) { return tome != nullptr ? static_cast<int32_t>(HeaderOf(tome).objectCount) : 0; }
int32_t GetClusterCount(const Tome* tome) { return tome != nullptr ? static_cast<int32_t>(HeaderOf(tome).cellCount) : 0; }
int32_t GetGateCount(const Tome* tome) { return tome != nullptr ? static_cast<int32_t>(HeaderOf(tome).gateCount) : 0; }

int32_t GetObjectUserId(const Tome* tome, int32_t object)
{
    if (object < 0 || object >= GetObjectCount(tome))
        return -1;
    return ObjectsOf(tome)[object].userId;
}

int32_t GetGateUserId(const Tome* tome, int32_t gate)
{
    if (gate < 0 || gate >= GetGateCount(tome))
        return -1;
    return GatesOf(tome)[gate].userId;
}

// ---- Gate states ----
size_t GetGateStateSize(const Tome* tome) { return (static_cast<size_t>(GetGateCount(tome)) + 31) / 32 * 4; }

void InitGateStates(const Tome* tome, uint32_t* states)
{
    if (states == nullptr)
        return;
    const int32_t gates = GetGateCount(tome);
    // States are stored in whole 32-bit words: 33 gates need (33 + 31) / 32 * 4 = 8 bytes.
    // Clearing first also gives the unused bits of the last word a fixed value.
    std::memset(states, 0, GetGateStateSize(tome));
    for (int32_t gate = 0; gate < gates; ++gate)
        SetGateState(states, gate, true);
}

void SetGateState(uint32_t* states, int32_t gate, bool open)
{
    if (states == nullptr || gate < 0)
        return;
    // The low five bits of the number choose the bit and the rest choose the word: gate 37 is bit
    // 5 of word 1.
    const uint32_t bit = 1u << (gate & 31);
    if (open)
        states[gate >> 5] |= bit;
    else
        states[gate >> 5] &= ~bit;
}

bool GetGateState(const uint32_t* states, int32_t gate)
{
    // Without a state array, or for a negative gate, the answer is open, so missing states do not
    // hide anything.
    if (states == nullptr || gate < 0)
        return true;
    return (states[gate >> 5] & (1u << (gate & 31))) != 0;
}

// ---- Queries ----
Query* CreateQuery(void* block, size_t blockSize, const Tome* tome, const uint32_t* gateStates, int32_t* visibleCells)
{
    // The size is rounded up to a multiple of 16, so a 40-byte Query would take 48, and the
    // scratch area begins there.
    const size_t headerSize = (sizeof(Query) + 15) & ~size_t(15);
    // A block with room for the header alone is accepted; QueryCameraVisibility checks later
    // whether the scratch area can hold the marks.
    if (block == nullptr || tome == nullptr || blockSize < headerSize || reinterpret_cast<uintptr_t>(block) % alignof(Query) != 0)
        return nullptr;
    // Placement new builds the query inside the caller's block, so nothing is allocated,
    // DestroyQuery just runs the destructor, and the block stays with the caller.
    Query* query = new (block) Query();
    query->magic = kQueryMagic;
    query->tome = tome;
    query->gateStates = gateStates;
    query->visibleCells = visibleCells;
    query->scratch = static_cast<uint8_t*>(block) + headerSize;
    query->scratchSize = blockSize - headerSize;
    return query;
}

void DestroyQuery(Query* query)
{
    if (query != nullptr)
        query->~Query();
}

namespace occlusionkit_detail
{
// Six clip planes taken from the culling matrix, plus the caller's extra planes, which are
// borrowed and must outlive this object. The first three floats of a plane are a normal pointing
// inward and the fourth is its offset.
struct Frustum
{
    float planes[6][4];
    const float* extra;
    int32_t extraCount;

    explicit Frustum(const Camera& camera) : extra(camera.extraPlanes), extraCount(camera.extraPlaneCount)
    {
        // Rows of the column-major matrix: clip x, y and z lie within [-w, w].
        const float* m = camera.cullingMatrix;
        auto row = [m](int r, int k) { return m[k * 4 + r]; };
        for (int k = 0; k < 4; ++k)
        {
            // The condition -w <= x is the same as w + x >= 0, so the plane is row 3 plus row 0; x
            // <= w gives row 3 minus row 0. The y and z pairs follow the same pattern.
            planes[0][k] = row(3, k) + row(0, k);
            planes[1][k] = row(3, k) - row(0, k);
            planes[2][k] = row(3, k) + row(1, k);
            planes[3][k] = row(3, k) - row(1, k);
            planes[4][k] = row(3, k) + row(2, k);
            planes[5][k] = row(3, k) - row(2, k);
        }
    }
    // Measures the box corner farthest along the plane's normal; if even that one is behind the
    // plane, the whole box is. For the plane x - 5 >= 0 and a box from x 2 to 6, centre 4 and half
    // size 2 give -5 + 4 + 2 = 1, so the box is kept. Only the sign matters, so normals need not
    // have unit length. A NaN distance compares false and keeps the box.
    static bool Outside(const float* plane, const float minimum[3], const float maximum[3])
    {
        float distance = plane[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const float center = 0.5f * (minimum[axis] + maximum[axis]);
            const float half = 0.5f * (maximum[axis] - minimum[axis]);
            distance += plane[axis] * center + std::fabs(plane[axis]) * half;
        }
        return distance < 0.0f;
    }
    // A box is rejected when it lies fully behind one single plane, so a box outside near an edge
    // or corner of the frustum may still be kept.
    bool Contains(const float minimum[3], const float maximum[3]) const
    {
        for (const float* plane : planes)
            if (Outside(plane, minimum, maximum))
                return false;
        for (int32_t i = 0; i < extraCount; ++i)
            if (Outside(extra + 4 * i, minimum, maximum))
                return false;
        return true;
    }
};

// Cells are searched in table order and the first match wins, so a point on a shared face belongs
// to the lower-numbered cell.
int32_t FindCell(const Tome* tome, const float position[3])
{
    const Header& h = HeaderOf(tome);
    for (uint32_t c = 0; c < h.cellCount; ++c)
        if (Inside(position, position, CellsOf(tome)[c].minimum, CellsOf(tome)[c].maximum))
            return static_cast<int32_t>(c);
    return -1;
}

bool GateOpen(const Query& query, uint32_t flags, int32_t gate)
{
    return gate < 0 || (flags & kQueryIgnoreGates) != 0 || GetGateState(query.gateStates, gate);
}

// Bits are packed eight to a byte, lowest first: index 10 is bit 2 of byte 1. The marks and the
// occlusion buffer share this layout.
bool TestBit(const uint8_t* bits, uint32_t i) { return (bits[i >> 3] & (1u << (i & 7))) != 0; }
void SetBit(uint8_t* bits, uint32_t i) { bits[i >> 3] = static_cast<uint8_t>(bits[i >> 3] | (1u << (i & 7))); }
void ClearBit(uint8_t* bits, uint32_t i) { bits[i >> 3] = static_cast<uint8_t>(bits[i >> 3] & ~(1u << (i & 7))); }

// Start of a job's share; the next job's start is its end, so shares meet without gaps or overlap.
// With 10 items and 3 jobs the starts are 0, 3 and 6 and the last end is 10. The product is taken
// in 64 bits so that large counts do not overflow.
uint32_t ShareBegin(uint32_t count, int32_t job, int32_t jobs) { return static_cast<uint32_t>(static_cast<uint64_t>(count) * job / jobs); }

// Room is checked for the whole share up front, so the query loops can append without testing
// capacity. The order of the tests keeps the subtraction from going negative.
bool HasRoom(const IndexList& list, uint32_t needed)
{
    return list.indices != nullptr && list.count >= 0 && list.count <= list.capacity &&
           static_cast<uint64_t>(list.capacity - list.count) >= needed;
}
} // namespace occlusionkit_detail

// Handles one job's share of objects and cells and appends to the caller's lists, whose counts are
// not reset here. The checks that can fail come before the first write, so a failed call leaves
// lists, marks and buffer as they were.
int32_t QueryCameraVisibility(Query* query, uint32_t flags, Visibility& visibility, const Camera& camera, int32_t jobIndex, int32_t jobCount)
{
    if (query == nullptr || query->magic != kQueryMagic || visibility.objects == nullptr || visibility.clusters == nullptr)
        return kQueryFailed;
    if (jobCount < 1 || jobIndex < 0 || jobIndex >= jobCount || camera.extraPlaneCount < 0 ||
        (camera.extraPlaneCount > 0 && camera.extraPlanes == nullptr))
        return kQueryFailed;
    // NaN makes both comparisons in Inside false, so such a position would seem to lie in the
    // first cell.
    for (float p : camera.position)
        if (!std::isfinite(p))
            return kQueryFailed;
    const Tome* tome = query->tome;
    const Header& h = HeaderOf(tome);
    const uint32_t objectBegin = ShareBegin(h.objectCount, jobIndex, jobCount), objectEnd = ShareBegin(h.objectCount, jobIndex + 1, jobCount);
    const uint32_t cellBegin = ShareBegin(h.cellCount, jobIndex, jobCount), cellEnd = ShareBegin(h.cellCount, jobIndex + 1, jobCount);
    if (!HasRoom(*visibility.objects, objectEnd - objectBegin) || !HasRoom(*visibility.clusters, cellEnd - cellBegin))
        return kQueryFailed;
    // The marks: one bit per object and per cell, so an object listed through two gates is
    // listed once.
    const size_t objectMarkBytes = (static_cast<size_t>(h.objectCount) + 7) / 8;
    // With 10 objects and 9 cells the marks take 2 + 2 bytes. They cover the whole tome, not just
    // this job's share, so the scratch area needs the full size for any job count.
    const size_t cellMarkBytes = (static_cast<size_t>(h.cellCount) + 7) / 8;
    if (objectMarkBytes + cellMarkBytes > query->scratchSize)
        return kQueryFailed;
    uint8_t* objectMarks = query->scratch;
    uint8_t* cellMarks = query->scratch + objectMarkBytes;
    // A query can be used again, and object marks left from an earlier call would make this one
    // skip those objects.
    std::memset(query->scratch, 0, objectMarkBytes + cellMarkBytes);

    const Frustum frustum(camera);
    const ObjectRecord* objects = ObjectsOf(tome);
    const CellRecord* cells = CellsOf(tome);
    const EntryRecord* entries = EntriesOf(tome);
    const int32_t cameraCell = FindCell(tome, camera.position);
    IndexList& visibleObjects = *visibility.objects;
    if (cameraCell < 0)
    {
        // Outside the baked space nothing is known to be hidden.
        for (uint32_t o = objectBegin; o < objectEnd; ++o)
            if (frustum.Contains(objects[o].minimum, objects[o].maximum))
                visibleObjects.indices[visibleObjects.count++] = static_cast<int32_t>(o);
        for (uint32_t c = cellBegin; c < cellEnd; ++c)
            SetBit(cellMarks, c);
    }
    else
    {
        const CellRecord& cell = cells[cameraCell];
        for (uint32_t e = 0; e < cell.objectEntryCount; ++e)
        {
            const EntryRecord& entry = entries[cell.firstObjectEntry + e];
            if (entry.index < objectBegin || entry.index >= objectEnd || TestBit(objectMarks, entry.index) || !GateOpen(*query, flags, entry.gate))
                continue;
            // Marked only after its gate let it through, so an entry behind a closed gate does not
            // block a later entry for the same object through an open one. Marking before the
            // frustum test avoids repeating that test, whose result would be the same.
            SetBit(objectMarks, entry.index);
            if (frustum.Contains(objects[entry.index].minimum, objects[entry.index].maximum))
                visibleObjects.indices[visibleObjects.count++] = static_cast<int32_t>(entry.index);
        }
        // The camera's own cell is visible even if its entry list does not name it.
        if (static_cast<uint32_t>(cameraCell) >= cellBegin && static_cast<uint32_t>(cameraCell) < cellEnd)
            SetBit(cellMarks, static_cast<uint32_t>(cameraCell));
        for (uint32_t e = 0; e < cell.cellEntryCount; ++e)
        {
            const EntryRecord& entry = entries[cell.firstCellEntry + e];
            if (entry.index >= cellBegin && entry.index < cellEnd && GateOpen(*query, flags, entry.gate))
                SetBit(cellMarks, entry.index);
        }
    }
    IndexList& visibleCells = *visibility.clusters;
    // Walking the marks lists a cell once, in ascending order, however many entries named it.
    // Cells are not tested against the frustum.
    for (uint32_t c = cellBegin; c < cellEnd; ++c)
    {
        const bool seen = TestBit(cellMarks, c);
        if (seen)
            visibleCells.indices[visibleCells.count++] = static_cast<int32_t>(c);
        if (query->visibleCells != nullptr)
            query->visibleCells[c] = seen ? 1 : 0;
    }

    if ((flags & kQueryWriteOcclusionBuffer) != 0 && visibility.occlusionBuffer != nullptr)
    {
        OcclusionBufferHeader* header = static_cast<OcclusionBufferHeader*>(visibility.occlusionBuffer);
        uint8_t* bits = static_cast<uint8_t*>(visibility.occlusionBuffer) + sizeof(OcclusionBufferHeader);
        header->tag = kOcclusionBufferTag;
        header->tome = tome;
        header->cellCount = h.cellCount;
        // Without a camera cell, or with more cells than the buffer has bits for, the mode alone
        // says that everything is visible and no bits are written.
        header->mode = cameraCell < 0 || h.cellCount > kOcclusionBufferCellCapacity ? kEverythingVisible : kVisibleCells;
        if (header->mode == kVisibleCells)
            for (uint32_t c = cellBegin; c < cellEnd; ++c)
            {
                // Bits are cleared as well as set, because the buffer is not wiped first and may
                // hold the result of an earlier query.
                if (TestBit(cellMarks, c))
                    SetBit(bits, c);
                else
                    ClearBit(bits, c);
            }
    }
    return kQueryOk;
}

void CopyVisibleObjects(const Visibility& visibility, IndexList& out)
{
    out.count = 0;
    if (visibility.objects == nullptr || out.indices == nullptr)
        return;
    // Indices beyond the destination's capacity are dropped. A negative capacity is raised to 0
    // first, since clamp needs an upper limit no smaller than its lower one.
    const int32_t count = std::clamp(visibility.objects->count, 0, std::max(out.capacity, 0));
    std::copy(visibility.objects->indices, visibility.objects->indices + count, out.indices);
    out.count = count;
}

// Errs towards true: a missing query, a box without finite bounds, or one reaching beyond the
// baked space counts as visible. Otherwise the answer is false only when the box touches some
// baked cell but none of the listed ones.
bool IsBoxInVisibleClusters(const Query* query, const IndexList& clusters, const float center[3], const float extent[3])
{
    float minimum[3], maximum[3];
    if (query == nullptr || !ToMinMax(center, extent, minimum, maximum))
        return true;
    const Tome* tome = query->tome;
    const Header& h = HeaderOf(tome);
    if (!Inside(minimum, maximum, h.spaceMinimum, h.spaceMaximum))
        return true;
    const CellRecord* cells = CellsOf(tome);
    bool inSomeCell = false;
    for (uint32_t c = 0; c < h.cellCount && !inSomeCell; ++c)
        inSomeCell = Overlaps(minimum, maximum, cells[c].minimum, cells[c].maximum);
    // Gaps between the baked cells are not known to be hidden.
    if (!inSomeCell)
        return true;
    for (int32_t i = 0; i < clusters.count && clusters.indices != nullptr; ++i)
    {
        const int32_t c = clusters.indices[i];
        if (c >= 0 && static_cast<uint32_t>(c) < h.cellCount && Overlaps(minimum, maximum, cells[c].minimum, cells[c].maximum))
            return true;
    }
    return false;
}

// ---- Box tests ----
namespace occlusionkit_detail
{
// Puts one box around the caster and its corners pushed away from the light, then looks for a
// receiver touching it. With direction (0, -1, 0) and range 10, a caster from y 4 to 5 is swept to
// y -6 to 5.
bool CasterReachesReceivers(const ShadowCasterHeader& header, const float* receivers, const float minimum[3], const float maximum[3])
{
    // The caster's box swept away from the light as far as the light reaches.
    float sweptMin[3] = { minimum[0], minimum[1], minimum[2] };
    float sweptMax[3] = { maximum[0], maximum[1], maximum[2] };
    auto extend = [&](const float point[3]) {
        for (int axis = 0; axis < 3; ++axis)
        {
            sweptMin[axis] = std::min(sweptMin[axis], point[axis]);
            sweptMax[axis] = std::max(sweptMax[axis], point[axis]);
        }
    };
    for (int corner = 0; corner < 8; ++corner)
    {
        // The low three bits choose minimum or maximum per axis: corner 5 takes maximum x, minimum
        // y and maximum z.
        const float c[3] = { (corner & 1) ? maximum[0] : minimum[0], (corner & 2) ? maximum[1] : minimum[1], (corner & 4) ? maximum[2] : minimum[2] };
        float far[3];
        if (header.kind == 0)
        {
            for (int axis = 0; axis < 3; ++axis)
                far[axis] = c[axis] + header.direction[axis] * header.range;
        }
        else
        {
            const float v[3] = { c[0] - header.position[0], c[1] - header.position[1], c[2] - header.position[2] };
            const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (length < 1e-6f)
                return true; // the light sits on the caster: anything may be shadowed
            // The corner moves along the ray from the light until it is range away from it. A
            // corner already farther out stays in place, because the larger distance is used:
            // range 10 and length 12 keep 12.
            for (int axis = 0; axis < 3; ++axis)
                far[axis] = header.position[axis] + v[axis] / length * std::max(header.range, length);
        }
        extend(far);
    }
    // A receiver is six floats, minimum then maximum. With no receivers the result is false, as
    // there is nothing to shadow.
    for (uint32_t r = 0; r < header.receiverCount; ++r)
        if (Overlaps(sweptMin, sweptMax, receivers + 6 * r, receivers + 6 * r + 3))
            return true;
    return false;
}
} // namespace occlusionkit_detail

// Takes either kind of block and tells them apart by the tag in the first word. A null buffer, a
// box without finite bounds or an unknown tag gives true.
bool IsBoxVisible(const void* buffer, const float center[3], const float extent[3])
{
    float minimum[3], maximum[3];
    if (buffer == nullptr || !ToMinMax(center, extent, minimum, maximum))
        return true;
    uint32_t tag = 0;
    std::memcpy(&tag, buffer, 4);
    if (tag == kShadowCasterTag)
    {
        const ShadowCasterHeader& header = *static_cast<const ShadowCasterHeader*>(buffer);
        if (header.mode == kEverythingVisible)
            return true;
        const float* receivers = reinterpret_cast<const float*>(static_cast<const uint8_t*>(buffer) + sizeof(ShadowCasterHeader));
        return CasterReachesReceivers(header, receivers, minimum, maximum);
    }
    const OcclusionBufferHeader& header = *static_cast<const OcclusionBufferHeader*>(buffer);
    if (tag != kOcclusionBufferTag || header.mode != kVisibleCells || header.tome == nullptr)
        return true;
    const Tome* tome = header.tome;
    const Header& h = HeaderOf(tome);
    if (!Inside(minimum, maximum, h.spaceMinimum, h.spaceMaximum))
        return true;
    const uint8_t* bits = static_cast<const uint8_t*>(buffer) + sizeof(OcclusionBufferHeader);
    const CellRecord* cells = CellsOf(tome);
    bool inSomeCell = false;
    for (uint32_t c = 0; c < h.cellCount; ++c)
    {
        if (!Overlaps(minimum, maximum, cells[c].minimum, cells[c].maximum))
            continue;
        if (TestBit(bits, c))
            return true;
        // The box touches a cell that is not visible, so false becomes possible. A box touching no
        // cell lies in a gap between them and counts as visible.
        inSomeCell = true;
    }
    return !inSomeCell;
}

// Afterwards a cell is visible in the target if either buffer had it visible. A null argument
// leaves the target unchanged.
void CombineOcclusionBuffers(void* into, const void* from)
{
    if (into == nullptr || from == nullptr)
        return;
    OcclusionBufferHeader& target = *static_cast<OcclusionBufferHeader*>(into);
    const OcclusionBufferHeader& source = *static_cast<const OcclusionBufferHeader*>(from);
    // A buffer that was never filled (or another kind of block) answers everything visible,
    // and so does the union with it.
    if (target.tag != kOcclusionBufferTag || target.mode != kVisibleCells)
        return;
    // Bits can be merged only if they number the same cells, so a source from another tome or in
    // another mode turns the target into everything visible.
    if (source.tag != kOcclusionBufferTag || source.mode != kVisibleCells || source.tome != target.tome || source.cellCount != target.cellCount)
    {
        target.mode = kEverythingVisible;
        return;
    }
    uint8_t* bits = static_cast<uint8_t*>(into) + sizeof(OcclusionBufferHeader);
    const uint8_t* other = static_cast<const uint8_t*>(from) + sizeof(OcclusionBufferHeader);
    const size_t bytes = (static_cast<size_t>(target.cellCount) + 7) / 8;
    for (size_t i = 0; i < bytes; ++i)
        bits[i] = static_cast<uint8_t>(bits[i] | other[i]);
}

void InitShadowCasterBlock(void* block, size_t size)
{
    if (block == nullptr || size < sizeof(ShadowCasterHeader))
        return;
    std::memset(block, 0, std::min(size, kShadowCasterBlockSize));
    ShadowCasterHeader& header = *static_cast<ShadowCasterHeader*>(block);
    header.tag = kShadowCasterTag;
    header.mode = kEverythingVisible; // no query yet: every caster passes
}

// Stores the receiver boxes that IsBoxVisible later tests casters against. The mode starts as
// everything visible and changes only at the very end, so an early return leaves a block that
// passes casters instead of rejecting them on partial data.
void QueryShadowCasters(const Query* query, void* block, const Visibility& camera, const ShadowLight& light, const float* pointPairs, int32_t pairCount)
{
    if (block == nullptr)
        return;
    ShadowCasterHeader& header = *static_cast<ShadowCasterHeader*>(block);
    header.tag = kShadowCasterTag;
    header.mode = kEverythingVisible;
    header.receiverCount = 0;
    if (query == nullptr || pairCount < 0 || (pairCount > 0 && pointPairs == nullptr) || !std::isfinite(light.range) || light.range <= 0.0f)
        return;
    header.kind = light.kind == 0 ? 0 : 1;
    for (int axis = 0; axis < 3; ++axis)
    {
        header.position[axis] = light.position[axis];
        header.direction[axis] = light.direction[axis];
    }
    const float length = std::sqrt(light.direction[0] * light.direction[0] + light.direction[1] * light.direction[1] + light.direction[2] * light.direction[2]);
    // The negated test refuses a NaN length too. Only kind 0 needs a usable direction; kind 1
    // works from the position.
    if (header.kind == 0 && !(length > 1e-6f && std::isfinite(length)))
        return;
    for (int axis = 0; axis < 3 && header.kind == 0; ++axis)
        header.direction[axis] /= length;
    for (float p : header.position)
        if (!std::isfinite(p))
            return;
    header.range = light.range;
    float* receivers = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + sizeof(ShadowCasterHeader));
    uint32_t kept = 0;
    for (int32_t i = 0; i < pairCount; ++i)
    {
        const float* pair = pointPairs + 6 * i;
        if (!BoxIsSound(pair, pair + 3))
            return; // a receiver that cannot be placed: every caster passes
        // A receiver the camera cannot see needs no shadow.
        const float center[3] = { 0.5f * (pair[0] + pair[3]), 0.5f * (pair[1] + pair[4]), 0.5f * (pair[2] + pair[5]) };
        const float extent[3] = { 0.5f * (pair[3] - pair[0]), 0.5f * (pair[4] - pair[1]), 0.5f * (pair[5] - pair[2]) };
        // IsBoxVisible answers true for a null buffer, so without an occlusion result the receiver
        // is kept.
        if (!IsBoxVisible(camera.occlusionBuffer, center, extent))
            continue;
        // The block is full. Giving up with the mode still at everything visible is necessary,
        // since a shortened list would reject casters that reach only the receivers left out.
        if (kept == kShadowCasterReceiverCapacity)
            return;
        std::copy(pair, pair + 6, receivers + 6 * kept);
        ++kept;
    }
    // The baked objects the camera sees receive shadows too; the tome holds their boxes.
    if (camera.objects != nullptr && camera.objects->indices != nullptr && query->tome != nullptr)
    {
        const ObjectRecord* objects = ObjectsOf(query->tome);
        const int32_t objectCount = static_cast<int32_t>(HeaderOf(query->tome).objectCount);
        const int32_t listed = std::min(camera.objects->count, camera.objects->capacity);
        for (int32_t i = 0; i < listed; ++i)
        {
            const int32_t object = camera.objects->indices[i];
            if (object < 0 || object >= objectCount)
                continue;
            if (kept == kShadowCasterReceiverCapacity)
                return;
            std::copy(objects[object].minimum, objects[object].minimum + 3, receivers + 6 * kept);
            std::copy(objects[object].maximum, objects[object].maximum + 3, receivers + 6 * kept + 3);
            ++kept;
        }
    }
    // A count of 0 is a valid result, meaning no receiver needs a shadow, unlike the early
    // returns, which pass casters.
    header.receiverCount = kept;
    header.mode = kVisibleCells;
}

// ---- Baking ----
int32_t TomeBuilder::AddObject(int32_t userId, const float minimum[3], const float maximum[3])
{
    Record record{ userId, {} };
    std::copy(minimum, minimum + 3, record.box.minimum);
    std::copy(maximum, maximum + 3, record.box.maximum);
    m_Objects.push_back(record);
    // The position in the list becomes the index in the baked table, and that is what visibility
    // entries must name; userId is just carried along.
    return static_cast<int32_t>(m_Objects.size() - 1);
}

int32_t TomeBuilder::AddGate(int32_t userId, const float minimum[3], const float maximum[3])
{
    Record record{ userId, {} };
    std::copy(minimum, minimum + 3, record.box.minimum);
    std::copy(maximum, maximum + 3, record.box.maximum);
    m_Gates.push_back(record);
    return static_cast<int32_t>(m_Gates.size() - 1);
}

int32_t TomeBuilder::AddCell(const float minimum[3], const float maximum[3])
{
    Box box{};
    std::copy(minimum, minimum + 3, box.minimum);
    std::copy(maximum, maximum + 3, box.maximum);
    m_Cells.push_back(box);
    return static_cast<int32_t>(m_Cells.size() - 1);
}

// Indices are not checked here. Build drops entries whose cell does not exist, and LoadTome
// refuses a block whose entries name a missing object, cell or gate.
void TomeBuilder::AddVisibleObject(int32_t cell, int32_t object, int32_t gate) { m_VisibleObjects.push_back(Visible{ cell, object, gate }); }
void TomeBuilder::AddVisibleCell(int32_t cell, int32_t otherCell, int32_t gate) { m_VisibleCells.push_back(Visible{ cell, otherCell, gate }); }

void TomeBuilder::SetSpace(const float minimum[3], const float maximum[3])
{
    std::copy(minimum, minimum + 3, m_Space.minimum);
    std::copy(maximum, maximum + 3, m_Space.maximum);
    m_HasSpace = true;
}

// Lays out header, objects, gates, cells and entries back to back, each table starting where the
// previous one ends. The version is written as given, and LoadTome accepts only kTomeVersion.
std::vector<uint8_t> TomeBuilder::Build(uint32_t version) const
{
    Header h{};
    h.magic = kTomeMagic;
    h.version = version;
    h.objectCount = static_cast<uint32_t>(m_Objects.size());
    h.gateCount = static_cast<uint32_t>(m_Gates.size());
    h.cellCount = static_cast<uint32_t>(m_Cells.size());
    h.entryCount = static_cast<uint32_t>(m_VisibleObjects.size() + m_VisibleCells.size());
    h.objectTable = sizeof(Header);
    h.gateTable = h.objectTable + h.objectCount * static_cast<uint32_t>(sizeof(ObjectRecord));
    h.cellTable = h.gateTable + h.gateCount * static_cast<uint32_t>(sizeof(ObjectRecord));
    h.entryTable = h.cellTable + h.cellCount * static_cast<uint32_t>(sizeof(CellRecord));
    h.totalSize = h.entryTable + h.entryCount * static_cast<uint32_t>(sizeof(EntryRecord));
    Box space = m_Space;
    if (!m_HasSpace)
    {
        // Starting from the first cell keeps the origin out of the union: cells from 5 to 6 and 8
        // to 9 give 5 to 9, not 0 to 9. Without cells the space is a point at the origin.
        space = m_Cells.empty() ? Box{} : m_Cells[0];
        for (const Box& cell : m_Cells)
            for (int axis = 0; axis < 3; ++axis)
            {
                space.minimum[axis] = std::min(space.minimum[axis], cell.minimum[axis]);
                space.maximum[axis] = std::max(space.maximum[axis], cell.maximum[axis]);
            }
    }
    std::copy(space.minimum, space.minimum + 3, h.spaceMinimum);
    std::copy(space.maximum, space.maximum + 3, h.spaceMaximum);

    std::vector<uint8_t> bytes(h.totalSize, 0);
    std::memcpy(bytes.data(), &h, sizeof(h));
    auto writeRecords = [&bytes](uint32_t offset, const std::vector<Record>& records) {
        for (size_t i = 0; i < records.size(); ++i)
        {
            ObjectRecord out{ records[i].userId, {}, {} };
            std::copy(records[i].box.minimum, records[i].box.minimum + 3, out.minimum);
            std::copy(records[i].box.maximum, records[i].box.maximum + 3, out.maximum);
            std::memcpy(bytes.data() + offset + i * sizeof(ObjectRecord), &out, sizeof(out));
        }
    };
    writeRecords(h.objectTable, m_Objects);
    writeRecords(h.gateTable, m_Gates);
    // Each cell's lists are contiguous runs of the entry table, in the order they were added.
    uint32_t next = 0;
    std::vector<CellRecord> cells(m_Cells.size());
    // The counter next carries over between calls, so a run begins where the last one stopped. If
    // cell 0 has 2 object entries and 1 cell entry, its runs start at 0 and 2, and those of cell 1
    // begin at 3.
    auto writeEntries = [&](const std::vector<Visible>& visible, size_t cell, uint32_t& first, uint32_t& count) {
        first = next;
        count = 0;
        for (const Visible& v : visible)
            if (v.cell == static_cast<int32_t>(cell))
            {
                const EntryRecord entry{ static_cast<uint32_t>(v.index), v.gate };
                std::memcpy(bytes.data() + h.entryTable + next * sizeof(EntryRecord), &entry, sizeof(entry));
                ++next;
                ++count;
            }
    };
    for (size_t c = 0; c < m_Cells.size(); ++c)
    {
        std::copy(m_Cells[c].minimum, m_Cells[c].minimum + 3, cells[c].minimum);
        std::copy(m_Cells[c].maximum, m_Cells[c].maximum + 3, cells[c].maximum);
        writeEntries(m_VisibleObjects, c, cells[c].firstObjectEntry, cells[c].objectEntryCount);
        writeEntries(m_VisibleCells, c, cells[c].firstCellEntry, cells[c].cellEntryCount);
        std::memcpy(bytes.data() + h.cellTable + c * sizeof(CellRecord), &cells[c], sizeof(CellRecord));
    }
    // Entries naming no baked cell are dropped: the header keeps only what was written.
    if (next != h.entryCount)
    {
        // LoadTome requires totalSize to equal the block's size, so both shrink together. The
        // entry table comes last, so cutting the tail moves no other table: with 5 entries added
        // and 4 written, one record goes. The header was already copied in and must be written
        // again.
        h.entryCount = next;
        h.totalSize = h.entryTable + next * static_cast<uint32_t>(sizeof(EntryRecord));
        bytes.resize(h.totalSize);
        std::memcpy(bytes.data(), &h, sizeof(h));
    }
    return bytes;
}
} // namespace OcclusionKit
