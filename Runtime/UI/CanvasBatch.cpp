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
FastPropertyName s_MainTex, s_MainTexTexelSize, s_AlphaTex, s_TextureSampleAdd, s_UseClipRect, s_ClipRect;

constexpr int kMaxJobs = 16;

struct BlockResult
{
    int32_t visible = 0;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    CanvasBounds bounds;
};

// Everything one build's jobs share; the batch job, the last of them, frees it.
struct BuildJob
{
    const CanvasRenderItem* items = nullptr;
    int32_t itemCount = 0;
    // Per item and submesh: the material resolved to a live object. Filled on the main thread,
    // since the object map may change while the jobs run.
    dynamic_array<uint8_t> materialLive{ kMemTempJobAlloc };
    CanvasBatchParams params;
    uint8_t alphaByte = 255;
    bool linear = false;
    int32_t jobCount = 0;
    BlockRange ranges[kMaxJobs];
    size_t regionStart[kMaxJobs]; // each block's first instruction slot
    BlockResult blocks[kMaxJobs];
    // One slot per item and submesh (at least one per item); after the combine, the visible
    // instructions packed in order, which the sort orders by index.
    dynamic_array<CanvasInstruction> instructions{ kMemTempJobAlloc };
    dynamic_array<int32_t> sorted{ kMemTempJobAlloc };
    CanvasBounds merged;
    CanvasBatchData* out = nullptr;
};

bool BoundsValid(const CanvasBounds& b) { return !b.IsEmpty() && std::isfinite(b.min.x) && std::isfinite(b.max.x) && std::isfinite(b.min.y) && std::isfinite(b.max.y); }

void BuildInstruction(const BuildJob& job, const CanvasRenderItem& item, int itemIndex, int k, CanvasInstruction& n)
{
    const bool hasSubMesh = k < item.subMeshCount;
    n.materialID = hasSubMesh ? item.materialIDs[k] : 0;
    n.subMesh = hasSubMesh ? item.subMeshes[k] : SubMesh();
    n.textureID = item.textureID;
    n.alphaTextureID = item.alphaTextureID;
    std::memcpy(n.textureInfo, item.textureInfo, sizeof(n.textureInfo));
    n.meshData = item.meshData;
    n.orderIndex = 0;
    n.matrix = item.matrix;
    std::memcpy(n.rectMin, item.rectMin, sizeof(n.rectMin));
    std::memcpy(n.rectMax, item.rectMax, sizeof(n.rectMax));
    n.worldBounds = item.worldBounds;
    std::memcpy(n.color, item.color, sizeof(n.color));
    n.groupAlpha = item.groupAlpha;
    std::memcpy(n.clipRect, item.clipRect, sizeof(n.clipRect));
    n.alphaOnly = item.alphaOnlyTexture;
    n.clipping = item.clipping;
    n.nested = item.nestedCanvas;
    n.flat = item.flat;
    n.cull = item.cull;
    n.visible = 1;
    if (n.nested)
        return;
    const bool empty2D = n.worldBounds.min.x >= n.worldBounds.max.x && n.worldBounds.min.y >= n.worldBounds.max.y;
    const bool live = hasSubMesh && job.materialLive[static_cast<size_t>(itemIndex) * kCanvasMaxSubMeshes + k] != 0;
    if ((job.params.screenSpace && empty2D) || n.meshData == nullptr || n.subMesh.vertexCount == 0 || n.subMesh.indexCount == 0 || n.cull ||
        !(n.color[3] > 0) || !(n.groupAlpha > 0) || !live)
        n.visible = 0;
}

void InstructionJob(void* userData, unsigned block)
{
    BuildJob& job = *static_cast<BuildJob*>(userData);
    const BlockRange& range = job.ranges[block];
    BlockResult& result = job.blocks[block];
    CanvasInstruction* region = job.instructions.data() + job.regionStart[block];
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
    {
        const CanvasRenderItem& item = job.items[i];
        const int count = std::clamp(item.subMeshCount, 1, kCanvasMaxSubMeshes);
        for (int k = 0; k < count; ++k)
        {
            CanvasInstruction& n = region[result.visible];
            BuildInstruction(job, item, static_cast<int>(i), k, n);
            if (!n.visible)
                continue;
            if (n.meshData != nullptr)
                n.meshData->Retain();
            result.vertices += n.subMesh.vertexCount;
            result.indices += n.subMesh.indexCount;
            result.bounds.Encapsulate(n.worldBounds);
            ++result.visible;
        }
    }
}

// Packs the blocks' visible instructions together in block order, in place: each block's
// region starts at or after the packed end, so moving down never overwrites what is still to
// move.
void CombineJob(void* userData)
{
    BuildJob& job = *static_cast<BuildJob*>(userData);
    size_t packed = 0;
    for (int b = 0; b < job.jobCount; ++b)
    {
        const BlockResult& result = job.blocks[b];
        const size_t start = job.regionStart[b];
        if (start != packed && result.visible > 0)
            std::memmove(static_cast<void*>(job.instructions.data() + packed), job.instructions.data() + start,
                         static_cast<size_t>(result.visible) * sizeof(CanvasInstruction));
        packed += static_cast<size_t>(result.visible);
        if (result.vertices != 0)
            job.merged.Encapsulate(result.bounds);
    }
    job.instructions.resize_uninitialized(packed);
    for (size_t i = 0; i < packed; ++i)
        job.instructions[i].orderIndex = static_cast<int32_t>(i);
}

void ToGridInstruction(const CanvasInstruction& n, CanvasRenderInstruction& g)
{
    g.material = n.materialID;
    g.mainTexture = n.textureID;
    g.alphaTexture = n.alphaTextureID;
    std::memcpy(g.texelSize, n.textureInfo, sizeof(g.texelSize));
    g.instructionIndex = n.orderIndex;
    std::memcpy(g.lowerBox, n.rectMin, sizeof(g.lowerBox));
    std::memcpy(g.upperBox, n.rectMax, sizeof(g.upperBox));
    std::memcpy(g.clipRect, n.clipRect, sizeof(g.clipRect));
    g.sampleAdd = n.alphaOnly;
    g.clip = n.clipping;
    g.noGeometry = n.nested;
    g.orderable = n.flat;
}

struct SortKey
{
    int32_t orderIndex;
    int32_t depth;
    int32_t material;
    uint32_t texture;
};

// The draw order of the instructions (their order indices are their positions), as indices.
void SortInstructions(const dynamic_array<CanvasInstruction>& input, dynamic_array<int32_t>& output, int32_t bucket)
{
    const size_t n = input.size();
    dynamic_array<CanvasRenderInstruction> grid(kMemTempJobAlloc);
    grid.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        ToGridInstruction(input[i], grid[i]);
    dynamic_array<SortKey> keys(kMemTempJobAlloc);
    keys.reserve(n);
    CanvasDepthGrid depthGrid;
    int32_t greatest = -1;
    bool inRun = false;
    int32_t lastRunDepth = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const CanvasInstruction& in = input[i];
        int32_t depth;
        if (in.flat && !in.nested)
        {
            if (inRun)
            {
                // Nothing placed before a nested or tilted run may batch with what follows it.
                depthGrid.Clear();
                depthGrid.m_BaseDepth = lastRunDepth + 1;
                inRun = false;
            }
            depth = depthGrid.PlaceInstruction(grid[i], grid.data(), bucket);
        }
        else
        {
            depth = greatest + 1;
            inRun = true;
            lastRunDepth = depth;
        }
        greatest = std::max(greatest, depth);
        keys.push_back(SortKey{ in.orderIndex, depth, in.materialID, static_cast<uint32_t>(in.textureID) });
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.depth != b.depth)
            return a.depth < b.depth;
        if (a.material != b.material)
            return a.material < b.material;
        if (a.texture != b.texture)
            return a.texture < b.texture;
        return a.orderIndex < b.orderIndex;
    });
    output.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        output[i] = keys[i].orderIndex;
}

void SortJob(void* userData)
{
    BuildJob& job = *static_cast<BuildJob*>(userData);
    int32_t bucket = 120;
    if (!job.instructions.empty() && BoundsValid(job.merged))
    {
        const float extent = std::max(job.merged.max.x - job.merged.min.x, job.merged.max.y - job.merged.min.y);
        bucket = static_cast<int32_t>(job.params.bucketNormalizedSize * extent);
    }
    bucket = std::max(std::max(job.params.bucketSize, bucket), 1);
    SortInstructions(job.instructions, job.sorted, bucket);
}

bool SameDrawState(const CanvasInstruction& f, const CanvasInstruction& n)
{
    if (n.nested || n.materialID != f.materialID || n.clipping != f.clipping || n.textureID != f.textureID || n.alphaOnly != f.alphaOnly)
        return false;
    if (f.clipping)
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(n.clipRect[i] - f.clipRect[i]) <= 0.000001f))
                return false;
    return true;
}

void FillSheet(ShaderPropertySheet& sheet, const CanvasInstruction& f)
{
    sheet.Clear(true);
    sheet.ReserveProperties(6);
    sheet.SetTextureID(s_MainTex, f.textureID, kTexDim2D, 0);
    sheet.SetVector(s_MainTexTexelSize, f.textureInfo);
    sheet.SetTextureID(s_AlphaTex, f.alphaTextureID, kTexDim2D, 0);
    const float sampleAdd[4] = { f.alphaOnly ? 1.0f : 0.0f, f.alphaOnly ? 1.0f : 0.0f, f.alphaOnly ? 1.0f : 0.0f, 0.0f };
    sheet.SetVector(s_TextureSampleAdd, sampleAdd);
    sheet.SetFloat(s_UseClipRect, f.clipping ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float clip[4] = { f.clipping ? f.clipRect[0] : -inf, f.clipping ? f.clipRect[1] : -inf, f.clipping ? f.clipRect[0] + f.clipRect[2] : inf,
                            f.clipping ? f.clipRect[1] + f.clipRect[3] : inf };
    sheet.SetVector(s_ClipRect, clip);
}

CanvasSubBatch& OpenSubBatch(CanvasBatchData& data, const CanvasInstruction& f)
{
    if (data.subBatchesInUse == static_cast<int32_t>(data.subBatches.size()))
        data.subBatches.push_back(CanvasSubBatch());
    CanvasSubBatch& sub = data.subBatches[data.subBatchesInUse++];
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

void GenerateBatches(BuildJob& job)
{
    CanvasBatchData& data = *job.out;
    // The instructions in draw order, through the sort's indices.
    struct SortedList
    {
        const CanvasInstruction* instructions;
        const int32_t* order;
        const CanvasInstruction& operator[](size_t i) const { return instructions[order[i]]; }
    };
    const SortedList list{ job.instructions.data(), job.sorted.data() };
    const size_t n = job.sorted.size();
    data.vertexRuns.resize_initialized(n);
    const float canvasAlpha = job.alphaByte / 255.0f;
    uint32_t vertexTotal = 0, indexTotal = 0;
    size_t i = 0;
    while (i < n)
    {
        CanvasBatch batch{};
        if (list[i].nested)
        {
            batch.nestedCanvas = 1;
            data.batches.push_back(batch);
            ++i;
            continue;
        }
        batch.materialID = list[i].materialID;
        batch.firstSubBatch = data.subBatchesInUse;
        size_t end = i;
        while (end < n && !list[end].nested && list[end].materialID == batch.materialID)
            ++end;
        while (i < end)
        {
            const CanvasInstruction& f = list[i];
            CanvasSubBatch& sub = OpenSubBatch(data, f);
            uint32_t vertices = 0, indices = 0;
            const size_t first = i;
            for (size_t j = first; j < end; ++j)
            {
                const CanvasInstruction& in = list[j];
                if (j != first && (!SameDrawState(f, in) || (in.visible && vertices + in.subMesh.vertexCount > kCanvasMaxSubBatchVertices)))
                    break;
                i = j + 1;
                CanvasVertexRun& run = data.vertexRuns[j];
                if (!in.visible)
                    continue;
                run.meshData = in.meshData;
                run.firstVertex = in.subMesh.firstVertex;
                run.vertexCount = in.subMesh.vertexCount;
                run.firstByte = in.subMesh.firstByte;
                run.indexCount = in.subMesh.indexCount;
                run.matrix = in.matrix;
                for (int c = 0; c < 3; ++c)
                    run.color[c] = job.linear ? CanvasGammaToLinear(in.color[c]) : in.color[c];
                run.color[3] = canvasAlpha * in.color[3] * in.groupAlpha;
                run.baseVertex = static_cast<int32_t>(vertexTotal);
                run.valid = 1;
                vertices += in.subMesh.vertexCount;
                indices += in.subMesh.indexCount;
                data.bounds.Encapsulate(in.worldBounds);
            }
            sub.topology = kPrimitiveTriangles;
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
}

void BatchJob(void* userData)
{
    BuildJob* job = static_cast<BuildJob*>(userData);
    GenerateBatches(*job);
    // Instructions that reached no valid run give their references back here.
    for (size_t i = 0; i < job->sorted.size(); ++i)
    {
        const CanvasInstruction& in = job->instructions[job->sorted[i]];
        if (!job->out->vertexRuns[i].valid && in.visible && in.meshData != nullptr)
            in.meshData->Release();
    }
    ORVEX_DELETE(job, kMemTempJobAlloc);
}

void ReleaseVertexRuns(CanvasBatchData& data)
{
    for (CanvasVertexRun& run : data.vertexRuns)
        if (run.valid && run.meshData != nullptr)
            run.meshData->Release();
    data.vertexRuns.clear();
}

bool HasRectTransform(const Canvas& canvas)
{
    const Transform* t = canvas.GetTransformPtr();
    return t != nullptr && t->Is<RectTransform>();
}
} // namespace canvasbatch_detail

using namespace canvasbatch_detail;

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

void InitializeCanvasBatchProperties()
{
    s_MainTex = FastPropertyName("_MainTex");
    s_MainTexTexelSize = FastPropertyName("_MainTex_TexelSize");
    s_AlphaTex = FastPropertyName("_AlphaTex");
    s_TextureSampleAdd = FastPropertyName("_TextureSampleAdd");
    s_UseClipRect = FastPropertyName("_UseClipRect");
    s_ClipRect = FastPropertyName("_ClipRect");
}

void ReleaseBatchData(CanvasBatchData& data)
{
    SyncCanvasJobs(data);
    ReleaseCanvasBuffers(data);
    for (CanvasSubBatch& sub : data.subBatches)
        if (sub.sheet != nullptr)
            sub.sheet->Release(kMemShader);
    data.subBatches.clear_dealloc();
    data.batches.clear_dealloc();
    ReleaseVertexRuns(data);
    data.subBatchesInUse = 0;
    data.vertexCount = 0;
    data.indexCount = 0;
    data.bounds = CanvasBounds();
}

void BuildBatches(CanvasBatchData& data, int itemCount, const CanvasRenderItem* items, int vertexCount, int indexCount,
                  const CanvasBatchParams& params, float alpha)
{
    SyncCanvasJobs(data);
    data.batches.clear();
    data.subBatchesInUse = 0;
    data.bounds = CanvasBounds();
    ReleaseVertexRuns(data);
    data.vertexCount = vertexCount;
    data.indexCount = indexCount;
    GfxDevice* device = GetMainGfxDevice();
    if (device != nullptr)
        PrepareBuffers(data, *device, vertexCount, indexCount, params.additionalChannels);
    if (itemCount <= 0 || vertexCount <= 0 || indexCount <= 0)
        return;

    BuildJob* job = ORVEX_NEW(BuildJob, kMemTempJobAlloc)();
    job->items = items;
    job->itemCount = itemCount;
    job->params = params;
    job->alphaByte = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    job->linear = GetColorSpace() == 1;
    job->out = &data;
    const int jobCount = std::min(CalculateJobCount(itemCount, kCanvasItemsPerInstructionJob), kMaxJobs);
    job->jobCount = ConfigureBlockRanges(job->ranges, itemCount, jobCount);
    // Liveness per item and submesh, and the instruction slots: each block's region starts
    // after the slots of the items before it. Neighbouring items mostly share a material, so a
    // repeated ID reuses the last answer.
    job->materialLive.resize_initialized(static_cast<size_t>(itemCount) * kCanvasMaxSubMeshes, 0);
    int32_t lastID = 0;
    uint8_t lastLive = 0;
    size_t slots = 0;
    int block = 0;
    for (int i = 0; i < itemCount; ++i)
    {
        if (block < job->jobCount && static_cast<uint64_t>(i) == job->ranges[block].startIndex)
            job->regionStart[block++] = slots;
        const int subMeshes = std::min(items[i].subMeshCount, kCanvasMaxSubMeshes);
        for (int k = 0; k < subMeshes; ++k)
        {
            const int32_t id = items[i].materialIDs[k];
            if (id != lastID) // no object has ID 0, which the start values answer
            {
                lastID = id;
                lastLive = Object::IDToPointer(id) != nullptr ? 1 : 0;
            }
            job->materialLive[static_cast<size_t>(i) * kCanvasMaxSubMeshes + k] = lastLive;
        }
        slots += static_cast<size_t>(std::clamp(items[i].subMeshCount, 1, kCanvasMaxSubMeshes));
    }
    job->instructions.resize_uninitialized(slots);

    JobFence instructions, sorted;
    ScheduleJobForEach(instructions, &InstructionJob, job, job->jobCount, &CombineJob);
    ScheduleJobDepends(sorted, &SortJob, job, instructions);
    const bool linear = job->linear;
    ScheduleJobDepends(data.batchJobFence, &BatchJob, job, sorted);
    if (device != nullptr && data.vertexBuffer != nullptr && data.indexBuffer != nullptr)
        ScheduleCanvasGeometryJob(data, *device, params.additionalChannels, linear);
}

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
            if (renderer->GetHasPopInstruction() && go->IsActive())
                renderer->AttachToCanvas(canvas);
            return;
        }
        Canvas* nested = owner;
        while (nested != nullptr && nested->GetParentCanvas() != &canvas)
            nested = nested->GetParentCanvas();
        // A nested canvas that overrides sorting draws from the root list, not here.
        if (nested != nullptr && !nested->m_OverrideSorting && nested->GetNestedOrder() == -1)
        {
            CanvasRenderData& data = canvas.GetRenderData();
            CanvasRenderItem item;
            item.itemIndex = static_cast<int32_t>(data.renderItems.size());
            const Transform* nestedTransform = nested->GetTransformPtr();
            const Matrix4x4f localToWorld = nestedTransform->GetLocalToWorldMatrix();
            MultiplyMatrices4x4(&nested->GetRootWorldToLocal(), &localToWorld, &item.matrix);
            if (nestedTransform->Is<RectTransform>())
            {
                const RectTransformRect r = const_cast<RectTransform*>(static_cast<const RectTransform*>(nestedTransform))->GetRect();
                item.localBounds.min = Vector3f(r.x, r.y, 0);
                item.localBounds.max = Vector3f(r.x + r.width, r.y + r.height, 0);
            }
            item.UpdateWorldBounds();
            item.nestedCanvas = 1;
            data.renderItems.push_back(item);
            data.rendererSlots.push_back(nullptr);
            nested->SetNestedOrder(static_cast<float>(nestedCounter++));
        }
        return;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectBelow(canvas, transform.GetChild(i), nestedCounter);
}

void NumberDepths(Canvas& canvas, int32_t& counter)
{
    const std::vector<Canvas*>& children = canvas.GetChildren();
    size_t child = 0;
    int32_t position = 0;
    for (CanvasRendererSlot* slot : canvas.GetRenderData().rendererSlots)
    {
        const int32_t itemIndex = slot != nullptr ? slot->itemIndex : position;
        while (itemIndex > position && child < children.size())
        {
            NumberDepths(*children[child++], counter);
            ++position;
        }
        if (slot != nullptr)
            slot->absoluteDepth = counter++;
        ++position;
    }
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
    for (Canvas* child : canvas.GetChildren())
        child->SetNestedOrder(-1);
    int nestedCounter = 0;
    if (Transform* t = canvas.GetTransformPtr())
        CollectBelow(canvas, *t, nestedCounter);
    canvas.SortChildren();
    int32_t counter = 0;
    NumberDepths(const_cast<Canvas&>(canvas.GetSortingCanvas()), counter);
    data.dirtyFlags = static_cast<uint16_t>((data.dirtyFlags & ~kCanvasDirtyRenderers) | kCanvasDirtyBatches);
}

void UpdateCanvas(Canvas& canvas, bool relayout)
{
    CompleteJobFence(canvas.GetBatchData().batchJobFence);
    if (relayout)
        canvas.UpdateCanvasRectTransform(true);
    Canvas* parent = canvas.GetParentCanvas();
    canvas.SetCanvasAlpha(GroupAlpha(canvas.GetTransformPtr(), parent != nullptr ? parent->GetTransformPtr() : nullptr,
                                     parent != nullptr ? parent->GetCanvasAlpha() : 1.0f));
    CanvasRenderData& data = canvas.GetRenderData();
    if (data.dirtyFlags & kCanvasDirtyRenderers)
        CollectRenderers(canvas);
    GetCanvasManager().SyncDirtyRenderers(canvas);
    if (data.dirtyFlags & kCanvasDirtyBatches)
    {
        CanvasBatchParams params;
        params.screenSpace = canvas.GetRenderMode() != kRenderModeWorldSpace ? 1 : 0;
        const float normalized = canvas.GetRootCanvas().m_SortingBucketNormalizedSize;
        params.bucketNormalizedSize = normalized == 0 ? 0.1f : normalized;
        params.bucketSize = GetBucketSize(canvas, params.bucketNormalizedSize);
        params.additionalChannels = canvas.m_AdditionalShaderChannelsFlag;
        const float alpha = canvas.GetCanvasAlpha();
        BuildBatches(canvas.GetBatchData(), alpha > 0 ? static_cast<int>(data.renderItems.size()) : 0, data.renderItems.data(), data.vertexCount,
                     data.indexCount, params, alpha);
        data.dirtyFlags = static_cast<uint16_t>(data.dirtyFlags & ~kCanvasDirtyBatches);
        canvas.MarkBoundsDirtyUp();
    }
    for (Canvas* child : canvas.GetChildren())
        UpdateCanvas(*child, relayout);
}
} // namespace UI
