/*
 * Draws the opaque shadow casters of a scene as a depth pass, or its renderers with a replacement
 * shader, and runs a camera's depth and depth-normals textures through those two passes. Each
 * entry point turns nodes or listed objects into items, dropping slots that cannot draw, and hands
 * the vector to RunPass. RunPass sorts the items, cuts them into contiguous ranges and runs
 * DepthJob or ReplacementJob on each range with its own copy of the shader context. The node
 * queue, the item vector and the view are shared by the jobs and only read, so they must stay
 * unchanged until the jobs have ended.
 */
#include "Runtime/RenderLoops/DepthAndReplacementPasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DrawState.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace renderjob_detail;

namespace depthpass_detail
{
// Sets how many jobs RunPass asks for: count / 256 + 1, so the average range stays below 256 items
// unless the device allows fewer jobs.
constexpr int kItemsPerJob = 256;

// Keeps the top ten bits of the float: sign, exponent and the first mantissa bit, which gives two
// buckets per power of two. 1.0 falls in bucket 254, 1.5 in 255 and 2.0 in 256. Negative distances
// have the sign bit set, so they land after the positive ones, and among them a greater magnitude
// gives a higher bucket.
uint32_t DistanceBucket(float distance)
{
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&bits, &distance, 4);
    return bits >> 22;
}

// The slot's own queue wins when it is zero or more; a negative value defers to the shader. With
// no shader, or one without a runtime part, the result is 2000.
int32_t SlotQueue(const RenderNodeMaterial& slot, Shader* shader)
{
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->queue : 2000;
}

// A pass and its items: what the render jobs read.
template<class Item>
struct PassRun
{
    // The scene and the items are borrowed, not owned. RunPass keeps this struct on its stack, so
    // no job may use it after RunPass returns.
    SharedRendererScene* scene;
    const std::vector<Item>* items;
    Matrix4x4f view;
    bool dynamicBatching;
    int32_t shadowProjection; // the quality level's, for the casters' shadow keywords
    bool graphicsJobs;        // draws recorded on workers are never combined
};

// One job's private state. Keywords are switched while drawing, so each job needs its own context
// copy; first and count give its slice of the sorted items.
template<class Item>
struct PassScratch : GfxDeviceAsyncCommandArgs
{
    GlobalShaderContext shaderContext;
    uint32_t first = 0, count = 0;
};

// The shadow-caster pass a depth item draws with, or null.
ShaderLab::Pass* CasterPass(const DepthPassItem& item, int32_t* passIndex)
{
    // MakeDepthItem makes the same lookup with a null index to test that a pass exists; here the
    // job also needs the pass index for its draw state.
    return item.shader != nullptr ? item.shader->GetShadowCasterPassToUse(item.subShaderIndex, passIndex) : nullptr;
}

// Maps a material slot to a submesh. In a static batch, slots past the last submesh reuse that
// last one: with first submesh 5, count 2 and slot 3, the result is 5 + 1 = 6. A count of zero
// means no static batch, and the slot is added unclamped.
uint32_t ItemSubMesh(const RenderNode& node, uint32_t materialIndex)
{
    const uint32_t count = node.data.staticBatchSubMeshCount;
    return node.data.staticBatchFirstSubMesh + (count != 0 ? std::min(materialIndex, count - 1u) : materialIndex);
}

// Draws one range of sorted depth items, gathering neighbours with the same state into a batch.
// The batch state starts afresh in each job, so nothing is joined across the border between two
// ranges.
void DepthJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    PassScratch<DepthPassItem>& scratch = *static_cast<PassScratch<DepthPassItem>*>(args);
    const PassRun<DepthPassItem>& run = *static_cast<const PassRun<DepthPassItem>*>(userData);
    GfxDevice& device = *scratch.device;
    const RenderNode* nodes = run.scene->GetRenderNodeQueue().GetNodes();
    // A function-local static is initialised once even when several jobs arrive here together, so
    // the name lookup is not repeated.
    static const int shadowBias = BuiltinVector("orvex_LightShadowBias");
    device.SetViewMatrix(run.view);
    // Zeroed before the draws so that no bias left from an earlier shadow map reaches the caster
    // shaders.
    SetBuiltinVector(device, shadowBias, 0, 0, 0, 0);
    BatchRenderer batch(device, nodes, run.dynamicBatching, true, run.graphicsJobs || scratch.shaderContext.batchingOff, &scratch.shaderContext);
    LodFadeTracker lodFade(batch);
    lodFade.Reset();
    // The shadow-caster passes draw as into a directional light's hard shadow map.
    SetShadowKeywords(scratch.shaderContext, kLightDirectional, 1 /* hard */, run.shadowProjection, false, false);
    DrawState previous;
    bool first = true;
    // The slice is half open: first is included, first + count is not.
    for (uint32_t i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const DepthPassItem& item = (*run.items)[i];
        const RenderNode& node = nodes[item.nodeIndex];
        const SharedMaterialData* shared = node.materials[item.materialIndex].shared;
        int32_t passIndex = -1;
        ShaderLab::Pass* pass = CasterPass(item, &passIndex);
        // A skipped item leaves the previous state and the open batch alone, so the items on
        // either side of it can still join.
        if (pass == nullptr || shared == nullptr)
            continue;
        DrawState state;
        state.material = shared;
        state.shader = item.shader;
        state.pass = passIndex;
        // The index stays in the low 15 bits, and the mirroring and fade flags are ORed on top.
        // Two items with the same pass but different flags therefore differ in state and do not
        // share a batch.
        state.subShader = static_cast<uint32_t>(item.subShaderIndex) & 0x7FFFu;
        if (node.transformType & 4u)
            state.subShader |= kDrawStateOddNegativeScale;
        // A fade of exactly 0 means no fading. The sign is kept as a flag of its own, so -0.5 and
        // 0.5 give different states.
        if (node.lodFade != 0.0f)
            state.subShader |= kDrawStateLodFadeActive | (node.lodFade < 0.0f ? kDrawStateLodFadeNegative : 0u);
        lodFade.Update(node.lodFade);
        // A new batch starts for the first item, on a change of state, or when the batch renderer
        // refuses the node. The first flag is tested before the comparison because the previous
        // state holds nothing usable until one item has been set up.
        if (first || CompareDrawState(previous, state) != kDrawStateSame || batch.NeedsNewBatch(node, node.drawFlags) != kBatchJoins)
        {
            // The gathered draws belong to the old state, so they must go out before the keywords,
            // the transform sign and the pass change below.
            batch.Flush();
            first = false;
            previous = state;
            SetLodFadeKeywords(scratch.shaderContext, node.lodFade);
            SetWorldTransformSign(device, (node.transformType & 4u) != 0);
            if (batch.ApplyShaderPass(scratch.shaderContext, *shared, item.shader, *pass, node.drawFlags, false) < 0)
            {
                first = true; // nothing joins a pass that cannot draw
                continue;
            }
        }
        // Reached both by an item that opened a batch and by one that joined it; the draw itself
        // waits for a flush.
        batch.Add(item.nodeIndex, ItemSubMesh(node, item.materialIndex));
    }
    // Sends out the last batch, which no later state change would flush.
    batch.Flush();
    scratch.shaderContext.keywords.Disable(kKeywordInstancingOn);
    ClearShadowKeywords(scratch.shaderContext);
}

// Draws one range of replacement items one object at a time, in sorted order. All passes of an
// item's subshader are drawn before the next item starts, so the order chosen by ReplacementLess
// holds between objects.
void ReplacementJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    PassScratch<ReplacementPassItem>& scratch = *static_cast<PassScratch<ReplacementPassItem>*>(args);
    const PassRun<ReplacementPassItem>& run = *static_cast<const PassRun<ReplacementPassItem>*>(userData);
    GfxDevice& device = *scratch.device;
    const RenderNode* nodes = run.scene->GetRenderNodeQueue().GetNodes();
    device.SetViewMatrix(run.view);
    BatchRenderer batch(device, nodes, run.dynamicBatching, true, run.graphicsJobs || scratch.shaderContext.batchingOff, &scratch.shaderContext);
    for (uint32_t i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const ReplacementPassItem& item = (*run.items)[i];
        const RenderNode& node = nodes[item.nodeIndex];
        const SharedMaterialData* shared = node.materials[item.materialIndex].shared;
        const ShaderLab::RuntimeShader* runtime = item.shader->GetRuntimeShader();
        // item.shader needs no null test, as the entry points return early without a replacement
        // shader. The index is checked against the current subshader count before it is used.
        if (shared == nullptr || runtime == nullptr || item.subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        // Set for every item, including those with a fade of 0, since otherwise the fade of the
        // item before would carry over.
        SetLodFadeDirect(device, scratch.shaderContext, item.lodFade);
        SetWorldTransformSign(device, (node.transformType & 4u) != 0);
        // Every pass of the replacement subshader, for this object alone.
        const ShaderLab::SubShader* sub = runtime->GetSubShader(item.subShaderIndex);
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
            batch.RenderSingle(scratch.shaderContext, *shared, item.shader, *sub->GetPass(p), item.nodeIndex, ItemSubMesh(node, item.materialIndex));
    }
    // As every render job leaves it: no batching (instanced drawing) in progress.
    scratch.shaderContext.keywords.Disable(kKeywordInstancingOn);
}

// Returns the number of items handed to the jobs, which includes items a job then skips. It sorts
// the caller's vector in place.
template<class Item>
int RunPass(SharedRendererScene& scene, std::vector<Item>& items, const Matrix4x4f& view, bool dynamicBatching, const GlobalShaderContext& context,
            GfxDeviceAsyncFunc job, bool (*less)(const Item&, const Item&))
{
    // Past this point there is at least one item and a device, which the job split and the device
    // calls below rely on.
    if (items.empty() || !IsGfxDeviceCreated())
        return 0;
    // The sort runs as one job; the draws wait for it.
    struct Sort
    {
        std::vector<Item>* items;
        bool (*less)(const Item&, const Item&);
        static void Run(void* data)
        {
            Sort& s = *static_cast<Sort*>(data);
            SortRenderPassData(s.items->data(), s.items->data() + s.items->size(), s.less);
        }
    } sort{ &items, less };
    if (HasJobQueue())
    {
        JobFence fence;
        ScheduleJob(fence, &Sort::Run, &sort);
        // The sort data lives on this stack frame and the jobs read the sorted vector, so the
        // fence has to complete before anything else happens.
        CompleteJobFence(fence);
    }
    else
        Sort::Run(&sort);

    GfxDevice& device = *GetMainGfxDevice();
    const int count = static_cast<int>(items.size());
    // The outer max keeps the count at one or more, so the division below cannot be by zero. With
    // 1000 items and a device that allows 8 jobs, min(8, 1000 / 256 + 1) gives 4 jobs of 250.
    const int jobCount = std::max(1, std::min(device.GetRenderJobCount(), count / kItemsPerJob + 1));
    const int perJob = count / jobCount;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    // Without quality settings the shadow projection falls back to 1. Only DepthJob reads that
    // field.
    PassRun<Item> run{ &scene, &items, view, dynamicBatching, quality != nullptr ? quality->GetCurrent().shadowProjection : 1, GraphicsJobsEnabled() };
    std::vector<PassScratch<Item>*> scratches(static_cast<size_t>(jobCount));
    // The device takes pointers to the base type; each job casts its pointer back to the scratch
    // type it was built as, so job and Item must match.
    std::vector<GfxDeviceAsyncCommandArgs*> args(static_cast<size_t>(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        PassScratch<Item>* s = ORVEX_NEW(PassScratch<Item>, kMemTempJobAlloc)();
        context.CopyTo(s->shaderContext);
        s->first = static_cast<uint32_t>(j * perJob);
        // The last job also takes the remainder. With 1000 items and 3 jobs, perJob is 333 and the
        // ranges hold 333, 333 and 334 items.
        s->count = static_cast<uint32_t>(j == jobCount - 1 ? count - j * perJob : perJob);
        scratches[static_cast<size_t>(j)] = s;
        args[static_cast<size_t>(j)] = s;
    }
    // The scratches are deleted and the stack data goes away right after this call, so it must not
    // return before the jobs are done with them.
    device.ExecuteAsync(jobCount, job, args.data(), &run, JobFence());
    for (PassScratch<Item>* s : scratches)
        ORVEX_DELETE(s, kMemTempJobAlloc);
    return count;
}

// Items with equal keys are ordered by slot, which gives the slots of one node a fixed order when
// their keys coincide.
bool DepthLess(const DepthPassItem& a, const DepthPassItem& b)
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.materialIndex < b.materialIndex;
}

// Layering outranks the depth key, so state and distance order items only within one layer. On
// equal keys the higher batchOrder comes first, the reverse of the two ascending tests above.
bool ReplacementLess(const ReplacementPassItem& a, const ReplacementPassItem& b)
{
    if (a.layering != b.layering)
        return a.layering < b.layering;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.batchOrder > b.batchOrder;
}

// The view-space z of a point, that is the matrix's third row times (c, 1), and not its distance
// from the camera. With a third row of (0, 0, 1, -5), the point (1, 2, 8) gives 3. The sign is
// kept.
float ViewDepth(const Matrix4x4f& view, const Vector3f& c)
{
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// A non-zero static submesh count is what marks a node as statically batched. A slot without
// shared material data sorts with material key 0.
uint64_t ItemSortKey(int32_t subShader, const RenderNode& node, const SharedMaterialData* shared, float distance)
{
    return MakeDepthSortKey(subShader, node.data.staticBatchSubMeshCount != 0, node.staticBatchKey, distance, shared != nullptr ? shared->stateKey : 0u,
                            node.data.staticBatchFirstSubMesh);
}

// A depth item for a node's slot, unless the slot is transparent, has no subshader or casts no
// shadows.
bool MakeDepthItem(const RenderNode& node, uint32_t nodeIndex, uint32_t slot, float distance, const ReplacementShaderData& replacement, DepthPassItem& out)
{
    const RenderNodeMaterial& material = node.materials[slot];
    Shader* shader = material.shared != nullptr ? material.shared->shader : nullptr;
    // The queue tested is that of the slot's own material and shader, even when a replacement
    // shader will do the drawing.
    if (shader == nullptr || SlotQueue(material, shader) > kLastOpaqueRenderQueue)
        return false;
    const int32_t subShader = FindReplacementSubShader(shader, replacement, material.shared);
    if (subShader < 0)
        return false;
    out.shader = replacement.shader != nullptr ? replacement.shader : shader;
    out.subShaderIndex = subShader;
    // The test uses the shader that will draw, so a replacement shader without a usable caster
    // pass drops the slot. By now out is partly written; callers may use it only when the result
    // is true.
    if (out.shader->GetShadowCasterPassToUse(subShader, nullptr) == nullptr)
        return false; // casts no shadows, or no caster pass of its own nor a fallback one
    out.nodeIndex = nodeIndex;
    out.materialIndex = slot;
    out.sortKey = ItemSortKey(subShader, node, material.shared, distance);
    return true;
}

// Unlike MakeDepthItem, this tests neither the render queue nor a caster pass, so transparent
// slots get an item too. A slot without a shader is still passed to the subshader lookup, which
// decides by returning a negative index.
bool MakeReplacementItem(const RenderNode& node, uint32_t nodeIndex, uint32_t slot, float distance, Shader* replacement, ShaderTagID tag,
                         ReplacementPassItem& out)
{
    const SharedMaterialData* shared = node.materials[slot].shared;
    Shader* shader = shared != nullptr ? shared->shader : nullptr;
    const int32_t subShader = FindReplacementSubShader(shader, ReplacementShaderData{ replacement, tag }, shared);
    if (subShader < 0)
        return false;
    out.nodeIndex = nodeIndex;
    out.subShaderIndex = subShader;
    out.shader = replacement;
    out.materialIndex = slot;
    // The fade, layering and batch order are copied into the item so that the comparison and the
    // fade setup need not go back to the node.
    out.lodFade = node.lodFade;
    out.layering = node.data.sortingKey;
    out.sortingGroupWord = node.data.sortingGroupKey;
    out.batchOrder = node.batchOrder;
    out.sortKey = ItemSortKey(subShader, node, shared, distance);
    return true;
}

// As in the forward loop: the build's switch (on when no build settings are loaded), the
// caller's flag and the pass state's batching-off flag, and never while graphics jobs record the
// draws on workers.
bool DynamicBatchingFor(uint32_t flags, const GlobalShaderContext& context)
{
    const BuildSettings* build = GameManagerExists(kBuildSettingsSlot) ? &GetBuildSettings() : nullptr;
    return (flags & kDepthPassNoDynamicBatching) == 0 && !context.batchingOff && !GraphicsJobsEnabled() && (build == nullptr || build->enableDynamicBatching);
}
} // namespace depthpass_detail

using namespace depthpass_detail;

// Packs the sort order into 64 bits, most significant first: subshader (8 bits), static batch
// (14), distance bucket (10), material (8), first submesh (8) and the low 16 bits of the batch
// key. Subshader 1, no static batch, distance 1.0, material key 6 and zeros elsewhere give
// 0x01FFFCFE03000000. Each field is masked to its width, so large values wrap rather than spill
// into a neighbour; equal fields therefore do not prove equal materials or batches.
uint64_t MakeDepthSortKey(int32_t subShader, bool staticBatched, uint32_t staticBatchKey, float distance, uint32_t materialKey, uint32_t firstSubMesh)
{
    // Nodes outside a static batch take the highest value, so they sort behind the static batches
    // of the same subshader. Static batches are thus kept together ahead of distance.
    const uint64_t batchHigh = staticBatched ? (staticBatchKey & 0x3FFFu) : 0x3FFFu;
    return (static_cast<uint64_t>(subShader & 0xFF) << 56) | (batchHigh << 42) | (static_cast<uint64_t>(DistanceBucket(distance)) << 32) |
           (static_cast<uint64_t>((materialKey >> 1) & 0xFFu) << 24) | (static_cast<uint64_t>(firstSubMesh & 0xFFu) << 16) | (staticBatchKey & 0xFFFFu);
}

// Builds items from every node in the queue and gives back how many were submitted.
int RenderDepthPassForQueue(SharedRendererScene& scene, const ReplacementShaderData& replacement, uint32_t flags, const GlobalShaderContext& context,
                            const Matrix4x4f& view)
{
    const RenderNodeQueue& queue = scene.GetRenderNodeQueue();
    std::vector<DepthPassItem> items;
    // A starting size only: a node with several materials can add several items, and the vector
    // then grows.
    items.reserve(queue.GetNodeCount());
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // Nodes in this mode are left out of the depth pass, while the replacement walk further
        // down takes them.
        if (node.data.GetShadowCastingMode() == 3)
            continue;
        // Measured once per node from the centre of its bounds, so all its slots share one
        // distance.
        const float distance = ViewDepth(view, node.worldAABB.m_Center);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            DepthPassItem item;
            if (MakeDepthItem(node, n, static_cast<uint32_t>(slot), distance, replacement, item))
                items.push_back(item);
        }
    }
    return RunPass(scene, items, view, DynamicBatchingFor(flags, context), context, &DepthJob, &DepthLess);
}

// Each listed object names one node and one slot and brings its own distance. The list must come
// from this scene, because its node indices are looked up in the scene's queue. The shadow casting
// mode is not tested here.
int RenderDepthPassForList(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene, const ReplacementShaderData& replacement,
                           uint32_t flags, const GlobalShaderContext& context, const Matrix4x4f& view)
{
    const RenderNodeQueue& queue = scene.GetRenderNodeQueue();
    std::vector<DepthPassItem> items;
    items.reserve(objects.size());
    for (const RenderObjectData& o : objects)
    {
        DepthPassItem item;
        if (MakeDepthItem(queue.GetNode(o.nodeIndex), o.nodeIndex, o.materialIndex, o.distance, replacement, item))
            items.push_back(item);
    }
    return RunPass(scene, items, view, DynamicBatchingFor(flags, context), context, &DepthJob, &DepthLess);
}

int RenderReplacementPassForQueue(SharedRendererScene& scene, Shader* replacement, const char* tagName, const GlobalShaderContext& context,
                                  const Matrix4x4f& view)
{
    if (replacement == nullptr)
        return 0;
    // Without a tag name the lookup gets tag 0.
    const ShaderTagID tag = tagName != nullptr ? GetShaderTagID(tagName) : 0;
    const RenderNodeQueue& queue = scene.GetRenderNodeQueue();
    std::vector<ReplacementPassItem> items;
    items.reserve(queue.GetNodeCount());
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        // Shadows-only renderers count here too.
        const RenderNode& node = queue.GetNode(n);
        const float distance = ViewDepth(view, node.worldAABB.m_Center);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            ReplacementPassItem item;
            if (MakeReplacementItem(node, n, static_cast<uint32_t>(slot), distance, replacement, tag, item))
                items.push_back(item);
        }
    }
    // Dynamic batching is passed as off, as ReplacementJob draws each item singly.
    return RunPass(scene, items, view, false, context, &ReplacementJob, &ReplacementLess);
}

// The list form of the replacement pass: the caller has already resolved the tag and supplies each
// object's distance.
int RenderReplacementPassForList(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene, Shader* replacement, ShaderTagID tag,
                                 const GlobalShaderContext& context, const Matrix4x4f& view)
{
    if (replacement == nullptr)
        return 0;
    const RenderNodeQueue& queue = scene.GetRenderNodeQueue();
    std::vector<ReplacementPassItem> items;
    items.reserve(objects.size());
    for (const RenderObjectData& o : objects)
    {
        ReplacementPassItem item;
        if (MakeReplacementItem(queue.GetNode(o.nodeIndex), o.nodeIndex, o.materialIndex, o.distance, replacement, tag, item))
            items.push_back(item);
    }
    return RunPass(scene, items, view, false, context, &ReplacementJob, &ReplacementLess);
}

// ---- The depth and depth-normals step -------------------------------------------------------
DepthAndDepthNormalsResult RenderDepthAndDepthNormals(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                                      const dynamic_array<RenderObjectData>& objects, bool depthIsStandalone, bool skipDepth,
                                                      int32_t restoreMode, const GlobalShaderContext& shaderContext)
{
    DepthAndDepthNormalsResult drawn;
    // A null depth texture ends the whole step, so depth normals are not drawn without one either.
    if (depthTexture == nullptr || objects.empty() || context.m_Camera == nullptr || context.m_SharedScene == nullptr || !IsGfxDeviceCreated())
        return drawn;
    Camera& camera = *context.m_Camera;
    GfxDevice& device = *GetMainGfxDevice();
    // The two values differ only in bit 32, which is left out when restoreMode is 1.
    const uint32_t restoreFlags = restoreMode == 1 ? 4u : 36u;
    const RenderTexture* cameraTarget = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    // Both passes may draw against the camera's own depth surface, so it is looked up before any
    // target changes. Explicit target buffers come first, then the target texture, then the back
    // buffer.
    RenderSurfaceBase* cameraDepth = camera.GetRendersIntoExplicitTargetBuffers() ? camera.GetTargetDepthBuffer()
                                     : cameraTarget != nullptr                   ? cameraTarget->GetDepthSurface()
                                                                                 : device.GetBackBufferDepth();
    const int32_t mode = camera.GetDepthTextureMode();
    // Depth needs the caller's consent, a supported depth format and the camera's request bit.
    // skipDepth does not affect the depth normals below.
    if (!skipDepth && GetGraphicsCapabilities().renderTextureFormatSupported[RenderTexture::kFormatDepth] && (mode & kDepthTextureDepth) != 0)
    {
        if (depthIsStandalone)
            RenderTexture::SetActive(depthTexture);
        else
        {
            // A texture that is not standalone provides just the colour surface and is drawn
            // against the camera's depth surface.
            RenderSurfaceBase* colour = depthTexture->GetColorSurface();
            SetRenderTargetsFromSurfaces(device, 1, &colour, cameraDepth, 0, -1, 0, 0);
        }
        drawn.depthItems = RenderDepthPassForList(objects, *context.m_SharedScene, context.m_DepthReplacement, 0, shaderContext, context.m_ViewMatrix);
        // The pass has changed the render target and the view matrix, so the camera's target is
        // bound again and its setup repeated before anything else draws.
        ActivateCameraTarget(camera);
        context.SetupCameraAgain(restoreFlags);
    }
    const GraphicsSettings* settings = GetGraphicsSettings();
    const BuiltinShaderSettings* record = settings != nullptr ? &settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals) : nullptr;
    // A record switched off (mode 0) names no shader to draw with, whatever it holds.
    Shader* shader = record != nullptr && record->m_Mode != 0 ? PPtr<Shader>::Dereference(record->m_Shader.GetInstanceID()) : nullptr;
    // Independent of the depth part: it needs its own texture, its own request bit and a shader
    // from the graphics settings, and it runs even when depth was skipped.
    if (depthNormalsTexture != nullptr && (mode & kDepthTextureDepthNormals) != 0 && shader != nullptr)
    {
        RenderSurfaceBase* colour = depthNormalsTexture->GetColorSurface();
        SetRenderTargetsFromSurfaces(device, 1, &colour, cameraDepth, 0, -1, 0, 0);
        static const ShaderTagID renderType = GetShaderTagID("RenderType");
        drawn.depthNormalsItems = RenderReplacementPassForList(objects, *context.m_SharedScene, shader, renderType, shaderContext, context.m_ViewMatrix);
        // The same restore as after the depth pass, so the caller gets the camera's target back
        // whichever of the two passes ran.
        ActivateCameraTarget(camera);
        context.SetupCameraAgain(restoreFlags);
    }
    return drawn;
}
