/*
 * Turns a canvas's list of render items into ordered draw batches, with the work split between the
 * calling thread and jobs. UpdateCanvas goes down the canvas tree from parent to child, gathers
 * renderers through CollectRenderers when they changed, and hands the items to BuildBatches. That
 * fills one BuildJob record and schedules InstructionJob per block of items; FinishJob then packs,
 * sorts and splits the visible instructions into CanvasBatchData. The record, the scratch lists
 * and the batch data belong to the jobs until the batch fence completes, so code that changes them
 * has to wait for it first.
 */
#include "Runtime/UI/CanvasBatch.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/CanvasDepthGrid.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace UI
{
namespace canvasbatch_detail
{
// Set by InitializeCanvasBatchProperties, which has to run before the first build, since FillSheet
// keys its sheet values with them.
FastPropertyName s_MainTex, s_MainTexTexelSize, s_AlphaTex, s_TextureSampleAdd, s_UseClipRect, s_ClipRect;

// Sizes the fixed arrays in BuildJob; BuildBatches clamps its job count to this, so raising the
// clamp alone would overrun them.
constexpr int kMaxJobs = 16;
constexpr int kPrefetchItems = 8;

// What one instruction block reports to Combine. The counts and bounds cover only instructions
// that passed BuildInstruction.
struct BlockResult
{
    // Doubles as the next free slot in the block's region while the block runs.
    int32_t visible = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    CanvasBounds bounds; // of every visible instruction
    CanvasBounds drawn; // of the visible ones that are not nested canvases: what the runs draw
};

// Everything one build's jobs share; the batch data keeps it for its next build
// (CanvasBuildJobSlot), its two lists keeping their room.
struct BuildJob
{
    // Back to the state of a fresh record, the lists emptied but not freed.
    void Reset()
    {
        items = nullptr;
        itemCount = 0;
        materialLive.clear();
        params = CanvasBatchParams();
        alphaByte = 255;
        linear = false;
        jobCount = 0;
        for (BlockResult& block : blocks)
            block = BlockResult();
        // The ranges and region starts are not reset: BuildBatches rewrites them for the blocks it
        // is going to use.
        scratch = nullptr;
        sorted.clear();
        merged = CanvasBounds();
        drawn = CanvasBounds();
        out = nullptr;
    }

    // Borrowed from the caller of BuildBatches; the list must stay in place and unchanged until
    // the batch fence completes.
    const CanvasRenderItem* items = nullptr;
    int32_t itemCount = 0;
    // Per item, bit k: material k resolves to a live object. Filled on the main thread, since
    // the object map may change while the jobs run.
    dynamic_array<uint8_t> materialLive{ kMemDefault };
    CanvasBatchParams params;
    uint8_t alphaByte = 255;
    bool linear = false;
    int32_t jobCount = 0;
    BlockRange ranges[kMaxJobs];
    size_t regionStart[kMaxJobs]; // each block's first instruction slot
    BlockResult blocks[kMaxJobs];
    // The batch data's scratch lists: per item and submesh slot (at least one per item) what the
    // sort and the batch split compare (the depth grid's record, whose index is the order index)
    // and where it comes from; after the combine, the visible instructions packed in order.
    CanvasBatchScratch* scratch = nullptr;
    dynamic_array<int32_t> sorted{ kMemDefault }; // the draw order, as positions in the lists
    // Includes nested canvases that share a block with visible vertices; used only to size the
    // sorting bucket.
    CanvasBounds merged;
    // Excludes nested canvases; GenerateBatches publishes it as the batch data's bounds.
    CanvasBounds drawn;
    CanvasBatchData* out = nullptr;
};

// Infinite or NaN edges are refused because BucketSize converts the extent to an integer, which
// has no defined result for them.
bool BoundsValid(const CanvasBounds& b) { return !b.IsEmpty() && std::isfinite(b.min.x) && std::isfinite(b.max.x) && std::isfinite(b.min.y) && std::isfinite(b.max.y); }

// Instruction k of the item into g and the vertex run it draws with; false (nothing written)
// when it is invisible.
bool BuildInstruction(const BuildJob& job, const CanvasRenderItem& item, int itemIndex, int k, CanvasRenderInstruction& g, CanvasVertexRun& run)
{
    // InstructionJob asks for k = 0 even when the item has no submesh, so the submesh arrays may
    // only be read behind this test.
    const bool hasSubMesh = k < item.subMeshCount;
    if (!item.nestedCanvas)
    {
        const CanvasBounds& w = item.worldBounds;
        // Both sides must be empty: a line with width but no height still counts as visible.
        const bool empty2D = w.min.x >= w.max.x && w.min.y >= w.max.y;
        const bool live = hasSubMesh && ((job.materialLive[static_cast<size_t>(itemIndex)] >> k) & 1) != 0;
        // The comparisons are written as !(x > 0) so that a NaN colour alpha or group alpha also
        // hides the item. Nested canvases skip this whole test, because their instruction only
        // marks a place in the order.
        if ((job.params.screenSpace && empty2D) || item.meshData == nullptr || !hasSubMesh || item.subMeshes[k].vertexCount == 0 ||
            item.subMeshes[k].indexCount == 0 || item.cull || !(item.color[3] > 0) || !(item.groupAlpha > 0) || !live)
            return false;
    }
    g.material = hasSubMesh ? item.materialIDs[k] : 0;
    g.mainTexture = item.textureID;
    g.alphaTexture = item.alphaTextureID;
    std::memcpy(g.texelSize, item.textureInfo, sizeof(g.texelSize));
    // A placeholder: the real index is the position in the packed list, known only after Combine,
    // and SortInstructions writes it.
    g.instructionIndex = 0;
    std::memcpy(g.lowerBox, item.rectMin, sizeof(g.lowerBox));
    std::memcpy(g.upperBox, item.rectMax, sizeof(g.upperBox));
    std::memcpy(g.clipRect, item.clipRect, sizeof(g.clipRect));
    g.sampleAdd = item.alphaOnlyTexture;
    g.clip = item.clipping;
    g.noGeometry = item.nestedCanvas;
    g.orderable = item.flat;
    if (item.nestedCanvas)
    {
        run = CanvasVertexRun(); // draws none
        return true;
    }
    const SubMesh& subMesh = item.subMeshes[k];
    run.meshData = item.meshData;
    run.firstVertex = subMesh.firstVertex;
    run.vertexCount = subMesh.vertexCount;
    run.firstByte = subMesh.firstByte;
    run.indexCount = subMesh.indexCount;
    run.matrix = item.matrix;
    // Only the three colour channels go through the gamma conversion; alpha is a coverage factor
    // and stays as it is.
    for (int c = 0; c < 3; ++c)
        run.color[c] = job.linear ? CanvasGammaToLinear(item.color[c]) : item.color[c];
    // The canvas alpha arrives rounded to a byte. With byte 128, colour alpha 1 and group alpha
    // 0.5 the result is 128 / 255 x 0.5, about 0.251.
    run.color[3] = job.alphaByte / 255.0f * item.color[3] * item.groupAlpha;
    // Filled in by GenerateBatches once the run's sub-batch is known.
    run.baseVertex = 0;
    run.valid = 1;
    return true;
}

// Writes only inside the block's own region of the scratch lists, which is why the blocks need no
// locking. Visible instructions are laid down without gaps: a rejected one leaves its slot to be
// taken by the next.
void InstructionJob(void* userData, unsigned block)
{
    BuildJob& job = *static_cast<BuildJob*>(userData);
    const BlockRange& range = job.ranges[block];
    CanvasRenderInstruction* instructions = job.scratch->instructions.data() + job.regionStart[block];
    CanvasVertexRun* runs = job.scratch->runs.data() + job.regionStart[block];
    // Kept here and stored once: the blocks' results share cache lines.
    BlockResult result;
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const CanvasRenderItem& item = job.items[i];
        // The lower bound of 1 gives a nested canvas without submeshes its one instruction.
        // BuildBatches reserves slots by the same rule; if the two differed, a block could write
        // into its neighbour's region.
        const int count = std::clamp(item.subMeshCount, 1, kCanvasMaxSubMeshes);
        for (int k = 0; k < count; ++k)
        {
            if (!BuildInstruction(job, item, static_cast<int>(i), k, instructions[result.visible], runs[result.visible]))
                continue;
            // A nested canvas with no submesh has nothing to count here, though it is still a
            // visible instruction.
            if (k < item.subMeshCount)
            {
                result.vertices += item.subMeshes[k].vertexCount;
                result.indices += item.subMeshes[k].indexCount;
            }
            result.bounds.Encapsulate(item.worldBounds);
            if (!item.nestedCanvas)
                result.drawn.Encapsulate(item.worldBounds);
            ++result.visible;
        }
    }
    job.blocks[block] = result;
}

// Packs the blocks' visible instructions together in block order, in place: each block's
// region starts at or after the packed end, so moving down never overwrites what is still to
// move.
void Combine(BuildJob& job)
{
    // End of the packed part so far. With regions starting at 0, 10 and 25 and 4, 10 and 3 visible
    // instructions, block 1 moves from 10 to 4, block 2 from 25 to 14, and 17 remain.
    size_t packed = 0;
    for (int b = 0; b < job.jobCount; ++b)
    {
        const BlockResult& result = job.blocks[b];
        const size_t start = job.regionStart[b];
        const size_t count = static_cast<size_t>(result.visible);
        // A block already in place is skipped, as the first one is. The others need memmove, since
        // source and target can overlap: in the example, slots 10 to 19 go to 4 to 13.
        if (start != packed && count > 0)
        {
            CanvasRenderInstruction* instructions = job.scratch->instructions.data();
            CanvasVertexRun* runs = job.scratch->runs.data();
            std::memmove(static_cast<void*>(instructions + packed), instructions + start, count * sizeof(CanvasRenderInstruction));
            std::memmove(static_cast<void*>(runs + packed), runs + start, count * sizeof(CanvasVertexRun));
        }
        packed += count;
        // A block whose visible instructions carry no vertices, such as one of nested canvases
        // alone, does not widen the bounds that size the bucket.
        if (result.vertices != 0)
            job.merged.Encapsulate(result.bounds);
        job.drawn.Encapsulate(result.drawn);
    }
    // From here the list sizes are the visible count, which the bucket size and the sort rely on.
    job.scratch->instructions.resize_uninitialized(packed);
    job.scratch->runs.resize_uninitialized(packed);
}

// The order indices (positions in the packed list), the depths through the grid, then the draw
// order as positions.
void SortInstructions(BuildJob& job, int32_t bucket)
{
    const size_t n = job.scratch->instructions.size();
    CanvasRenderInstruction* list = job.scratch->instructions.data();
    dynamic_array<CanvasDrawKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(n);
    CanvasDepthGrid depthGrid;
    // Starts below zero so that a nested or tilted instruction in first place gets depth 0.
    int32_t greatest = -1;
    bool inRun = false;
    int32_t lastRunDepth = 0;
    for (size_t i = 0; i < n; ++i)
    {
        CanvasRenderInstruction& in = list[i];
        in.instructionIndex = static_cast<int32_t>(i);
        int32_t depth;
        // Flat geometry gets its depth from the grid, which may let it share a depth with others.
        // Anything else goes one above the greatest depth so far, so it stays behind or in front
        // of its neighbours exactly as listed.
        if (in.orderable && !in.noGeometry)
        {
            if (inRun)
            {
                // Nothing placed before a nested or tilted run may batch with what follows it.
                depthGrid.Clear();
                // If flat items reached depth 1 and a nested canvas and a tilted item then took 2
                // and 3, the grid starts again at 4.
                depthGrid.m_BaseDepth = lastRunDepth + 1;
                inRun = false;
            }
            depth = depthGrid.PlaceInstruction(in, list, bucket);
        }
        else
        {
            depth = greatest + 1;
            inRun = true;
            lastRunDepth = depth;
        }
        greatest = std::max(greatest, depth);
        // Material and texture follow the depth, so that instructions free to swap places end up
        // next to those they can be batched with.
        keys[i] = CanvasDrawKey{ depth, in.material, static_cast<uint32_t>(in.mainTexture) };
    }
    job.sorted.resize_uninitialized(n);
    SortCanvasDrawOrder(keys.data(), n, job.sorted.data());
}

// Must run after Combine, whose merged bounds and packed list it reads. Takes the larger of the
// canvas's own bucket size and the normalized share of the content's longer side: 0.1 of 1920
// units gives 192, which wins over a canvas bucket of 100.
int32_t BucketSize(const BuildJob& job)
{
    // Stands when nothing is visible or the bounds are unusable.
    int32_t bucket = 120;
    if (!job.scratch->instructions.empty() && BoundsValid(job.merged))
    {
        const float extent = std::max(job.merged.max.x - job.merged.min.x, job.merged.max.y - job.merged.min.y);
        bucket = static_cast<int32_t>(job.params.bucketNormalizedSize * extent);
    }
    return std::max(std::max(job.params.bucketSize, bucket), 1);
}

// Decides whether n can be drawn with the sheet filled from f, the first instruction of the
// sub-batch. Comparing with the first one instead of the previous one keeps small clip differences
// from adding up along the sub-batch.
bool SameDrawState(const CanvasRenderInstruction& f, const CanvasRenderInstruction& n)
{
    if (n.noGeometry || n.material != f.material || n.clip != f.clip || n.mainTexture != f.mainTexture || n.sampleAdd != f.sampleAdd)
        return false;
    // Rectangles matter only when clipping is on; the clip flags are already known to be equal.
    // The negated comparison also splits on a NaN difference.
    if (f.clip)
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(n.clipRect[i] - f.clipRect[i]) <= 0.000001f))
                return false;
    return true;
}

void FillSheet(ShaderPropertySheet& sheet, const CanvasRenderInstruction& f)
{
    sheet.Clear(true);
    // Matches the six properties set below.
    sheet.ReserveProperties(6);
    sheet.SetTextureID(s_MainTex, f.mainTexture, kTexDim2D, 0);
    sheet.SetVector(s_MainTexTexelSize, f.texelSize);
    sheet.SetTextureID(s_AlphaTex, f.alphaTexture, kTexDim2D, 0);
    // For an alpha-only texture the three colour channels get 1 and alpha gets 0, so a shader
    // adding this to its sample leaves the sampled alpha as it was.
    const float sampleAdd[4] = { f.sampleAdd ? 1.0f : 0.0f, f.sampleAdd ? 1.0f : 0.0f, f.sampleAdd ? 1.0f : 0.0f, 0.0f };
    sheet.SetVector(s_TextureSampleAdd, sampleAdd);
    sheet.SetFloat(s_UseClipRect, f.clip ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // The stored rectangle is position and size, the shader's is minimum and maximum: (10, 20,
    // 100, 50) becomes (10, 20, 110, 70). Without clipping the infinite edges keep everything
    // inside, even for a shader that ignores the flag.
    const float clip[4] = { f.clip ? f.clipRect[0] : -inf, f.clip ? f.clipRect[1] : -inf, f.clip ? f.clipRect[0] + f.clipRect[2] : inf,
                            f.clip ? f.clipRect[1] + f.clipRect[3] : inf };
    sheet.SetVector(s_ClipRect, clip);
}

// Hands out the next record, reusing those left from earlier builds together with their sheets.
// The returned reference holds only until the next call, because growing the list may move the
// records.
CanvasSubBatch& OpenSubBatch(CanvasBatchData& data, const CanvasRenderInstruction& f)
{
    if (data.subBatchesInUse == static_cast<int32_t>(data.subBatches.size()))
        data.subBatches.push_back(CanvasSubBatch());
    CanvasSubBatch& sub = data.subBatches[data.subBatchesInUse++];
    // A count other than 1 means someone else still holds the sheet. Refilling it would change the
    // values under that holder, so this record gives up its reference and gets a new sheet.
    if (sub.sheet != nullptr && sub.sheet->GetRefCount() != 1)
    {
        sub.sheet->Release(kMemShader);
        sub.sheet = nullptr;
    }
    if (sub.sheet == nullptr)
        sub.sheet = ShaderPropertySheet::Create(kMemShader);
    FillSheet(*sub.sheet, f);
    return sub;
}

// The references of the valid runs: one count per stretch of consecutive runs sharing a mesh
// record, taken at once and listed for their release, instead of an atomic operation per run.
class RunReferences
{
public:
    explicit RunReferences(dynamic_array<CanvasMeshReferences>& list) : m_List(list) {}
    // Flushes the last stretch, which no later change of mesh would do; the reference list is
    // complete only once this object is gone.
    ~RunReferences() { Flush(); }
    // Runs using meshes A, A, B, A give three entries: A twice, B once, A once. A mesh may be
    // listed more than once, and the release adds up all the same.
    void Add(SharedMeshData* data)
    {
        if (data != m_Data)
        {
            Flush();
            m_Data = data;
        }
        ++m_Count;
    }

private:
    void Flush()
    {
        if (m_Data != nullptr && m_Count > 0)
        {
            m_Data->Retain(m_Count);
            m_List.push_back(CanvasMeshReferences{ m_Data, m_Count });
        }
        m_Count = 0;
    }
    dynamic_array<CanvasMeshReferences>& m_List;
    SharedMeshData* m_Data = nullptr;
    int32_t m_Count = 0;
};

// The batches and sub-batches from the sorted list, and the vertex runs in draw order.
void GenerateBatches(BuildJob& job)
{
    CanvasBatchData& data = *job.out;
    const CanvasRenderInstruction* list = job.scratch->instructions.data();
    const CanvasVertexRun* runs = job.scratch->runs.data();
    const int32_t* order = job.sorted.data();
    const size_t n = job.sorted.size();
    // One entry per sorted instruction, nested canvases included, so a position in this list
    // equals the position in the draw order.
    data.vertexRuns.resize_uninitialized(n);
    CanvasVertexRun* out = data.vertexRuns.data();
    // Each valid run holds a reference of its own; the items hold theirs until the fence.
    RunReferences references(data.runReferences);
    uint32_t vertexTotal = 0, indexTotal = 0;
    size_t i = 0;
    while (i < n)
    {
        CanvasBatch batch{};
        if (list[order[i]].noGeometry)
        {
            // Such a batch has no sub-batches of its own; it marks where the nested canvas is
            // drawn among its parent's batches.
            batch.nestedCanvas = 1;
            data.batches.push_back(batch);
            out[i] = runs[order[i]]; // not valid
            ++i;
            continue;
        }
        batch.materialID = list[order[i]].material;
        batch.firstSubBatch = data.subBatchesInUse;
        // A batch reaches as far as the material stays the same and no nested canvas comes
        // between, whatever the depths. The inner loop then cuts it into sub-batches by draw state
        // and vertex count.
        size_t end = i;
        while (end < n && !list[order[end]].noGeometry && list[order[end]].material == batch.materialID)
            ++end;
        while (i < end)
        {
            const CanvasRenderInstruction& f = list[order[i]];
            CanvasSubBatch& sub = OpenSubBatch(data, f);
            uint32_t vertices = 0, indices = 0;
            const size_t first = i;
            for (size_t j = first; j < end; ++j)
            {
                const CanvasVertexRun& source = runs[order[j]];
                // The first run is taken without a test, so each sub-batch holds at least one run
                // and the outer loop moves on even when a single run exceeds the limit.
                if (j != first && (!SameDrawState(f, list[order[j]]) || vertices + source.vertexCount > kCanvasMaxSubBatchVertices))
                    break;
                // After a break this is the run that did not fit, which opens the next sub-batch.
                i = j + 1;
                out[j] = source;
                // Every run of a sub-batch gets the sub-batch's base vertex, not its own first
                // vertex, because the total moves on only after the loop.
                out[j].baseVertex = static_cast<int32_t>(vertexTotal);
                references.Add(source.meshData);
                vertices += source.vertexCount;
                indices += source.indexCount;
            }
            sub.topology = kPrimitiveTriangles;
            // Indices take two bytes each: after 36 earlier indices the sub-batch starts at byte
            // 72.
            sub.firstIndexByte = 2 * indexTotal;
            sub.indexCount = indices;
            sub.baseVertex = static_cast<int32_t>(vertexTotal);
            sub.firstVertex = 0;
            sub.vertexCount = vertices;
            vertexTotal += vertices;
            indexTotal += indices;
            ++batch.subBatchCount;
        }
        data.batches.push_back(batch);
    }
    data.bounds = job.drawn;
}

// After the last instruction block, on its thread: the combine, the sort and the batches. One
// job, so that the three steps, which each need all of the one before, cost no hand-overs.
void FinishJob(void* userData)
{
    BuildJob& job = *static_cast<BuildJob*>(userData);
    Combine(job);
    // The bucket size depends on Combine's results, so it can't be worked out any earlier than
    // this.
    SortInstructions(job, BucketSize(job));
    GenerateBatches(job);
}

// Gives back what RunReferences took. The jobs must be finished, since they read meshes through
// these runs; clearing the list makes a second call release nothing.
void ReleaseVertexRuns(CanvasBatchData& data)
{
    for (const CanvasMeshReferences& held : data.runReferences)
        held.meshData->Release(held.count);
    data.runReferences.clear();
    data.vertexRuns.clear();
}

bool HasRectTransform(const Canvas& canvas)
{
    const Transform* t = canvas.GetTransformPtr();
    return t != nullptr && t->Is<RectTransform>();
}
} // namespace canvasbatch_detail

using namespace canvasbatch_detail;

// The sRGB curve below 1: 0.5 gives about 0.214. Exactly 1 stays exactly 1, and brighter values
// follow a plain 2.2 power, so 2 gives about 4.59. Negative input takes the linear piece and keeps
// its sign.
float CanvasGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Writes the positions of the keys to order, sorted by depth, then material, then texture, with
// equal keys left in input order. Depths must not be negative, since they are used as unsigned
// numbers; order needs room for count entries. Few distinct numbers are counted directly, the
// usual rest is radix sorted, and a comparison sort covers numbers too wide to pack.
void SortCanvasDrawOrder(const CanvasDrawKey* keys, size_t count, int32_t* order)
{
    constexpr uint64_t kDirectCountLimit = 2048;
    if (count == 0)
        return;
    // The distinct (material, texture) states, numbered as they first appear through an
    // open-addressed table; neighbouring keys mostly share one, which skips the table.
    auto pack = [](int32_t material, uint32_t texture) { return (static_cast<uint64_t>(static_cast<uint32_t>(material)) << 32) | texture; };
    dynamic_array<uint32_t> stateOf(kMemTempJobAlloc);
    stateOf.resize_uninitialized(count);
    dynamic_array<uint64_t> states(kMemTempJobAlloc); // packed material and texture
    dynamic_array<int32_t> table(kMemTempJobAlloc); // state + 1, 0 for an empty slot
    // The size must remain a power of two, as the slot mask is the size less one.
    table.resize_initialized(64, 0);
    // The slot holding the state, or the empty slot where it belongs.
    auto slotOf = [&](uint64_t packed) {
        const size_t mask = table.size() - 1;
        const uint64_t h = packed * 0x9E3779B97F4A7C15ull;
        size_t slot = static_cast<size_t>(h ^ (h >> 31)) & mask;
        // Linear probing. It ends because the table is kept at most half full, so an empty slot
        // always exists.
        while (table[slot] != 0 && states[static_cast<size_t>(table[slot] - 1)] != packed)
            slot = (slot + 1) & mask;
        return slot;
    };
    int32_t maxDepth = 0;
    uint64_t lastPacked = 0;
    uint32_t lastState = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasDrawKey& key = keys[i];
        maxDepth = std::max(maxDepth, key.depth);
        const uint64_t packed = pack(key.material, key.texture);
        // The first key needs its own test: material 0 with texture 0 packs to 0, the start value
        // of lastPacked, and would otherwise pass as already numbered.
        if (i == 0 || packed != lastPacked)
        {
            size_t slot = slotOf(packed);
            if (table[slot] == 0)
            {
                states.push_back(packed);
                table[slot] = static_cast<int32_t>(states.size());
                // With 64 slots the 33rd state doubles the table to 128. Every state then moves,
                // so the slot found before is stale and is looked up again.
                if (2 * states.size() > table.size())
                {
                    const size_t size = 2 * table.size();
                    table.clear();
                    table.resize_initialized(size, 0);
                    for (size_t s = 0; s < states.size(); ++s)
                        table[slotOf(states[s])] = static_cast<int32_t>(s + 1);
                    slot = slotOf(packed);
                }
            }
            lastPacked = packed;
            lastState = static_cast<uint32_t>(table[slot] - 1);
        }
        stateOf[i] = lastState;
    }
    // Each state's rank in (material, texture) order.
    const size_t stateCount = states.size();
    dynamic_array<uint32_t> rank(kMemTempJobAlloc);
    rank.resize_uninitialized(stateCount);
    {
        dynamic_array<uint32_t> byOrder(kMemTempJobAlloc);
        byOrder.resize_uninitialized(stateCount);
        for (size_t s = 0; s < stateCount; ++s)
            byOrder[s] = static_cast<uint32_t>(s);
        // Material as a signed number, then texture as an unsigned one.
        auto ordered = [](uint64_t packed) { return packed ^ (uint64_t(1) << 63); };
        // Flipping the top bit puts material -1 (high half 0xFFFFFFFF, now 0x7FFFFFFF) before
        // material 0 (now 0x80000000). The states are distinct, so an unstable sort has no ties to
        // disturb.
        std::sort(byOrder.begin(), byOrder.end(), [&](uint32_t a, uint32_t b) { return ordered(states[a]) < ordered(states[b]); });
        for (size_t r = 0; r < stateCount; ++r)
            rank[byOrder[r]] = static_cast<uint32_t>(r);
    }
    // One number per key, depth x states + rank, above the key's position: a stable radix sort
    // over the number's bits leaves equal numbers in position order.
    const uint64_t maxNumber = static_cast<uint64_t>(maxDepth) * stateCount + (stateCount - 1);
    // Zero is handled apart because __builtin_clzll is undefined for it. A greatest depth of 3
    // with 5 states gives 3 x 5 + 4 = 19, which takes 5 bits; 1000 keys have positions up to 999
    // and take 10.
    const int numberBits = maxNumber == 0 ? 0 : 64 - __builtin_clzll(maxNumber);
    const int positionBits = count <= 1 ? 0 : 64 - __builtin_clzll(static_cast<uint64_t>(count - 1));
    if (maxNumber < kDirectCountLimit)
    {
        // Few numbers: one counting pass over them, in position order, is the whole sort.
        uint32_t counts[kDirectCountLimit];
        std::memset(counts, 0, sizeof(uint32_t) * (maxNumber + 1));
        for (size_t i = 0; i < count; ++i)
        {
            // The state is overwritten by the full number, so stateOf no longer holds states after
            // this loop.
            stateOf[i] = static_cast<uint32_t>(keys[i].depth) * static_cast<uint32_t>(stateCount) + rank[stateOf[i]];
            ++counts[stateOf[i]];
        }
        // Turns counts into first output slots: counts 2, 0, 3 become 0, 2, 2. Each key then takes
        // its number's slot and moves it on by one.
        uint32_t sum = 0;
        for (uint64_t d = 0; d <= maxNumber; ++d)
        {
            const uint32_t c = counts[d];
            counts[d] = sum;
            sum += c;
        }
        for (size_t i = 0; i < count; ++i)
            order[counts[stateOf[i]]++] = static_cast<int32_t>(i);
        return;
    }
    // Number and position no longer fit one 64-bit value, which the radix sort below depends on.
    if (numberBits + positionBits > 64)
    {
        // Beyond any canvas: a comparison sort of the positions.
        for (size_t i = 0; i < count; ++i)
            order[i] = static_cast<int32_t>(i);
        std::stable_sort(order, order + count, [&](int32_t a, int32_t b) {
            const uint64_t na = static_cast<uint64_t>(keys[a].depth) * stateCount + rank[stateOf[static_cast<size_t>(a)]];
            const uint64_t nb = static_cast<uint64_t>(keys[b].depth) * stateCount + rank[stateOf[static_cast<size_t>(b)]];
            return na < nb;
        });
        return;
    }
    dynamic_array<uint64_t> values(kMemTempJobAlloc), spare(kMemTempJobAlloc);
    values.resize_uninitialized(count);
    spare.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t number = static_cast<uint64_t>(keys[i].depth) * stateCount + rank[stateOf[i]];
        // Number 19 at position 7 with 10 position bits becomes 19 x 1024 + 7 = 19463. The sort
        // can move this single value and still recover the position.
        values[i] = positionBits == 0 ? number : (number << positionBits) | i;
    }
    constexpr int kDigitBits = 11;
    uint32_t counts[1u << kDigitBits];
    uint64_t* from = values.data();
    uint64_t* to = spare.data();
    // Goes from the lowest digit up and starts above the position bits, which are already in
    // order. A 15-bit number takes two passes, of 11 and 4 bits.
    for (int shift = positionBits; shift < positionBits + numberBits; shift += kDigitBits)
    {
        const int bits = std::min(kDigitBits, positionBits + numberBits - shift);
        const uint64_t digitMask = (uint64_t(1) << bits) - 1;
        std::memset(counts, 0, sizeof(uint32_t) << bits);
        for (size_t i = 0; i < count; ++i)
            ++counts[(from[i] >> shift) & digitMask];
        // Skipping leaves the two buffers unswapped, so from still points at the latest order.
        if (counts[(from[0] >> shift) & digitMask] == count)
            continue; // one digit throughout: the pass would move nothing
        uint32_t sum = 0;
        for (size_t d = 0; d <= digitMask; ++d)
        {
            const uint32_t c = counts[d];
            counts[d] = sum;
            sum += c;
        }
        for (size_t i = 0; i < count; ++i)
            to[counts[(from[i] >> shift) & digitMask]++] = from[i];
        // The result is in from after the last pass, whichever of the two lists that is.
        std::swap(from, to);
    }
    const uint64_t positionMask = positionBits == 0 ? 0 : (uint64_t(1) << positionBits) - 1;
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<int32_t>(from[i] & positionMask);
}

void InitializeCanvasBatchProperties()
{
    s_MainTex = FastPropertyName("_MainTex");
    s_MainTexTexelSize = FastPropertyName("_MainTex_TexelSize");
    s_AlphaTex = FastPropertyName("_AlphaTex");
    s_TextureSampleAdd = FastPropertyName("_TextureSampleAdd");
    s_UseClipRect = FastPropertyName("_UseClipRect");
    s_ClipRect = FastPropertyName("_ClipRect");
}

// The job must not be running any more. The pointer is cleared, so a second call does nothing and
// a later build allocates a new record.
void CanvasBuildJobSlot::Free()
{
    if (job != nullptr)
        ORVEX_DELETE(job, kMemDefault);
    job = nullptr;
}

void ReleaseBatchData(CanvasBatchData& data)
{
    // Has to come first: the jobs use the records, lists and buffers freed below.
    SyncCanvasJobs(data);
    data.buildJob.Free();
    data.geometryJobRecord.Free();
    ReleaseCanvasBuffers(data);
    // Goes through all records, not just those in use, since the ones past subBatchesInUse keep
    // sheets from larger builds.
    for (CanvasSubBatch& sub : data.subBatches)
        if (sub.sheet != nullptr)
            sub.sheet->Release(kMemShader);
    data.subBatches.clear_dealloc();
    data.batches.clear_dealloc();
    ReleaseVertexRuns(data);
    data.vertexRuns.clear_dealloc();
    data.runReferences.clear_dealloc();
    data.scratch.instructions.clear_dealloc();
    data.scratch.runs.clear_dealloc();
    data.subBatchesInUse = 0;
    data.vertexCount = 0;
    data.indexCount = 0;
    data.bounds = CanvasBounds();
}

// Starts a build and returns before it is done; the batches may be read only after the batch fence
// completes. Old results are dropped first, so an early return leaves an empty set of batches and
// not the previous one.
void BuildBatches(CanvasBatchData& data, int itemCount, const CanvasRenderItem* items, int vertexCount, int indexCount,
                  const CanvasBatchParams& params, float alpha)
{
    SyncCanvasJobs(data);
    data.batches.clear();
    // Only the count goes back; the records and their sheets remain for OpenSubBatch to reuse.
    data.subBatchesInUse = 0;
    data.bounds = CanvasBounds();
    ReleaseVertexRuns(data);
    data.vertexCount = vertexCount;
    data.indexCount = indexCount;
    GfxDevice* device = GetMainGfxDevice();
    // Without a device the batches are still built, but no buffers are prepared and no geometry
    // job is scheduled.
    if (device != nullptr)
        PrepareBuffers(data, *device, vertexCount, indexCount, params.additionalChannels);
    if (itemCount <= 0 || vertexCount <= 0 || indexCount <= 0)
        return;

    BuildJob* job = data.buildJob.job;
    if (job == nullptr)
        job = data.buildJob.job = ORVEX_NEW(BuildJob, kMemDefault)();
    else
        job->Reset();
    job->items = items;
    job->itemCount = itemCount;
    job->params = params;
    // Clamped and rounded to the nearest step: 0.5 x 255 + 0.5 is 128.
    job->alphaByte = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    job->linear = GetColorSpace() == 1;
    job->out = &data;
    const int jobCount = std::min(CalculateJobCount(itemCount, kCanvasItemsPerInstructionJob), kMaxJobs);
    job->jobCount = ConfigureBlockRanges(job->ranges, itemCount, jobCount);
    // Liveness per item and submesh, and the instruction slots: each block's region starts
    // after the slots of the items before it. Neighbouring items mostly share a material, so a
    // repeated ID reuses the last answer.
    job->materialLive.resize_uninitialized(static_cast<size_t>(itemCount));
    uint8_t* live = job->materialLive.data();
    int32_t lastID = 0;
    bool lastLive = false;
    size_t slots = 0;
    int block = 0;
    for (int i = 0; i < itemCount; ++i)
    {
        // Blocks start at rising item indices, so one pass finds each start. If the first two
        // items have 3 and 0 submeshes, they take 3 slots and 1, and a block starting at the third
        // item begins at slot 4.
        if (block < job->jobCount && static_cast<uint64_t>(i) == job->ranges[block].startIndex)
            job->regionStart[block++] = slots;
        const CanvasRenderItem& item = items[i];
        if (i + kPrefetchItems < itemCount)
            __builtin_prefetch(items[i + kPrefetchItems].materialIDs); // items are large: ask ahead
        const int subMeshes = std::min(item.subMeshCount, kCanvasMaxSubMeshes);
        uint8_t bits = 0;
        for (int k = 0; k < subMeshes; ++k)
        {
            const int32_t id = item.materialIDs[k];
            if (id != lastID) // no object has ID 0, which the start values answer
            {
                lastID = id;
                lastLive = Object::IDToPointer(id) != nullptr;
            }
            // The mask has eight bits, so kCanvasMaxSubMeshes can't go beyond 8 without a wider
            // type.
            bits = static_cast<uint8_t>(bits | (lastLive ? 1u << k : 0u));
        }
        live[i] = bits;
        slots += static_cast<size_t>(std::max(subMeshes, 1));
    }
    job->scratch = &data.scratch;
    // Room for the case that everything is visible. It is made before scheduling because the jobs
    // write through plain pointers and can't grow the lists.
    job->scratch->instructions.resize_uninitialized(slots);
    job->scratch->runs.resize_uninitialized(slots);

    const bool linear = job->linear;
    // FinishJob runs once all blocks are done; the fence stands for the whole chain.
    ScheduleJobForEach(data.batchJobFence, &InstructionJob, job, job->jobCount, &FinishJob);
    if (device != nullptr && data.vertexBuffer != nullptr && data.indexBuffer != nullptr)
        ScheduleCanvasGeometryJob(data, *device, params.additionalChannels, linear);
}

// The longer side of the rectangle times the normalized size, cut to a whole number: 800 x 600 at
// 0.1 gives 80. Tiny or negative sizes give 1, so the result is always a usable cell size.
int GetBucketSize(const Canvas& canvas, float normalizedSize)
{
    if (!HasRectTransform(canvas))
        return 120;
    const Vector2f size = static_cast<const RectTransform*>(canvas.GetTransformPtr())->GetSizeDelta();
    const int bucket = static_cast<int>(std::max(size.x, size.y) * normalizedSize);
    return bucket <= 1 ? 1 : bucket;
}

namespace canvasbatch_detail
{
// Walks the hierarchy depth first, so renderers are attached parent before child and siblings in
// order. An object without a renderer, or an inactive one, adds nothing itself, but its children
// are still visited.
void CollectBelow(Canvas& canvas, Transform& transform, int& nestedCounter)
{
    GameObject* go = transform.GetGameObjectPtr();
    CanvasRenderer* renderer = go != nullptr ? go->QueryComponent<CanvasRenderer>() : nullptr;
    if (renderer != nullptr && go->IsActive())
    {
        Canvas* owner = static_cast<Canvas*>(FindComponentInSelfOrParents(*go, Canvas::GetTypeStatic()));
        if (owner == &canvas)
        {
            renderer->AttachToCanvas(canvas);
            for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
                CollectBelow(canvas, transform.GetChild(i), nestedCounter);
            // Attached a second time after its children, so that the entry for the pop comes
            // behind everything beneath it.
            if (renderer->GetHasPopInstruction() && go->IsActive())
                renderer->AttachToCanvas(canvas);
            return;
        }
        // The owner may lie several canvases down. Climbing finds the one directly under this
        // canvas, or null when the owner isn't below it.
        Canvas* nested = owner;
        while (nested != nullptr && nested->GetParentCanvas() != &canvas)
            nested = nested->GetParentCanvas();
        // A nested canvas that overrides sorting draws from the root list, not here.
        if (nested != nullptr && !nested->m_OverrideSorting && nested->GetNestedOrder() == -1)
        {
            // Reached once per nested canvas: an order of -1 means not yet placed, and setting the
            // order below makes later renderers of the same canvas skip this.
            CanvasRenderData& data = canvas.GetRenderData();
            CanvasRenderItem item;
            item.itemIndex = static_cast<int32_t>(data.renderItems.size());
            const Transform* nestedTransform = nested->GetTransformPtr();
            const Matrix4x4f localToWorld = nestedTransform->GetLocalToWorldMatrix();
            // Takes the nested canvas's local space to the root canvas's local space.
            MultiplyMatrices4x4(&nested->GetRootWorldToLocal(), &localToWorld, &item.matrix);
            if (nestedTransform->Is<RectTransform>())
            {
                const RectTransformRect r = const_cast<RectTransform*>(static_cast<const RectTransform*>(nestedTransform))->GetRect();
                item.localBounds.min = Vector3f(r.x, r.y, 0);
                item.localBounds.max = Vector3f(r.x + r.width, r.y + r.height, 0);
            }
            item.UpdateWorldBounds();
            item.nestedCanvas = 1;
            // No renderer slot: the depth numbering takes a slot whose item index runs past its
            // position as the place where the next child canvas is numbered.
            data.renderItems.push_back(item);
            nested->SetNestedOrder(static_cast<float>(nestedCounter++));
        }
        // The walk stops here, as what lies deeper belongs to the nested canvas and is gathered by
        // its own CollectRenderers.
        return;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectBelow(canvas, transform.GetChild(i), nestedCounter);
}

// Gives the renderers of a whole canvas tree consecutive depths through one shared counter. The
// children must already be sorted, because they are used up in list order.
void NumberDepths(Canvas& canvas, int32_t& counter)
{
    const std::vector<Canvas*>& children = canvas.GetChildren();
    size_t child = 0;
    int32_t position = 0;
    for (CanvasRendererSlot* slot : canvas.GetRenderData().rendererSlots)
    {
        const int32_t itemIndex = slot != nullptr ? slot->itemIndex : position;
        // With slots at item indices 0 and 2, item 1 is a nested canvas. If that child has three
        // renderers, the first slot gets depth 0, the child 1 to 3 and the second slot 4.
        while (itemIndex > position && child < children.size())
        {
            NumberDepths(*children[child++], counter);
            ++position;
        }
        if (slot != nullptr)
            slot->absoluteDepth = counter++;
        ++position;
    }
    // Takes children placed after the last renderer and those with no item in the list, such as
    // canvases that override sorting.
    while (child < children.size())
        NumberDepths(*children[child++], counter);
}
} // namespace canvasbatch_detail

void CollectRenderers(Canvas& canvas)
{
    CanvasRenderData& data = canvas.GetRenderData();
    if ((data.dirtyFlags & kCanvasDirtyRenderers) == 0)
        return;
    canvas.DetachRenderers();
    // Marks the children as not yet placed, which CollectBelow tests before adding an item for
    // one.
    for (Canvas* child : canvas.GetChildren())
        child->SetNestedOrder(-1);
    int nestedCounter = 0;
    if (Transform* t = canvas.GetTransformPtr())
        CollectBelow(canvas, *t, nestedCounter);
    canvas.SortChildren();
    int32_t counter = 0;
    // Numbering starts at the sorting canvas and not at this one, because a change in the number
    // of renderers here shifts the depths of what is drawn later.
    NumberDepths(const_cast<Canvas&>(canvas.GetSortingCanvas()), counter);
    // A changed renderer list always calls for new batches, so one flag is traded for the other.
    data.dirtyFlags = static_cast<uint16_t>((data.dirtyFlags & ~kCanvasDirtyRenderers) | kCanvasDirtyBatches);
}

void UpdateCanvas(Canvas& canvas, bool relayout)
{
    // The last build's jobs may still be reading the item list that the steps below change.
    CompleteJobFence(canvas.GetBatchData().batchJobFence);
    if (relayout)
        canvas.UpdateCanvasRectTransform(true);
    Canvas* parent = canvas.GetParentCanvas();
    // Uses the parent's alpha, which is up to date because parents are updated before the
    // recursion reaches their children.
    canvas.SetCanvasAlpha(GroupAlpha(canvas.GetTransformPtr(), parent != nullptr ? parent->GetTransformPtr() : nullptr,
                                     parent != nullptr ? parent->GetCanvasAlpha() : 1.0f));
    CanvasRenderData& data = canvas.GetRenderData();
    // Has to come before the batch flag is tested, since it sets that flag.
    if (data.dirtyFlags & kCanvasDirtyRenderers)
        CollectRenderers(canvas);
    GetCanvasManager().SyncDirtyRenderers(canvas);
    if (data.dirtyFlags & kCanvasDirtyBatches)
    {
        CanvasBatchParams params;
        params.screenSpace = canvas.GetRenderMode() != kRenderModeWorldSpace ? 1 : 0;
        const float normalized = canvas.GetRootCanvas().m_SortingBucketNormalizedSize;
        // A setting of 0 stands for the default share of 0.1.
        params.bucketNormalizedSize = normalized == 0 ? 0.1f : normalized;
        params.bucketSize = GetBucketSize(canvas, params.bucketNormalizedSize);
        params.additionalChannels = canvas.m_AdditionalShaderChannelsFlag;
        const float alpha = canvas.GetCanvasAlpha();
        // A fully transparent canvas passes no items, which empties its batches without scheduling
        // jobs.
        BuildBatches(canvas.GetBatchData(), alpha > 0 ? static_cast<int>(data.renderItems.size()) : 0, data.renderItems.data(), data.vertexCount,
                     data.indexCount, params, alpha);
        data.dirtyFlags = static_cast<uint16_t>(data.dirtyFlags & ~kCanvasDirtyBatches);
        canvas.MarkBoundsDirtyUp();
    }
    for (Canvas* child : canvas.GetChildren())
        UpdateCanvas(*child, relayout);
}
} // namespace UI
