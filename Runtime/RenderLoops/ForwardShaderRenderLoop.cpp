#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbeContext.h"
#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderLoopLighting.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DrawState.h"
#include "Runtime/RenderLoops/ForwardProbeSetup.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shadows/ForwardLightLists.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Shadows/ForwardShadows.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace renderjob_detail;

namespace forwardloop_detail
{
AmbientProbeQuery s_AmbientProbe = nullptr;

// Render-path slots of a runtime shader's path subshaders.
constexpr int kSlotVertex = 0, kSlotVertexLM = 1, kSlotForward = 2;
// Object flags of the pass selection.
constexpr uint32_t kObjectLightmapped = 1u << 0, kObjectVertexLit = 1u << 1, kObjectNoForwardAdd = 1u << 3,
                   kObjectOnlyDirectional = 1u << 4, kObjectProbeLit = 1u << 2;
// Loop flags: bit 1 dynamic batching, bit 2 always set, bit 4 a grab pass captures the screen.
constexpr uint32_t kLoopDynamicBatching = 1u << 1, kLoopAlways = 1u << 2, kLoopGrabCapture = 1u << 4;

// The loop of one list; the device releases it after its jobs (ReleaseRenderLoopArgument).
class ForwardShaderRenderLoop : public ThreadSharedObject
{
public:
    static ForwardShaderRenderLoop* Create()
    {
        void* block = AllocateLabelled(sizeof(ForwardShaderRenderLoop), kMemTempJobAlloc, alignof(ForwardShaderRenderLoop), __FILE__, __LINE__);
        return block != nullptr ? new (block) ForwardShaderRenderLoop() : nullptr;
    }
    ~ForwardShaderRenderLoop() override
    {
        if (context != nullptr)
            context->Release();
        if (lightmaps != nullptr)
            lightmaps->Release();
    }

    RenderLoopContext* context = nullptr; // one reference
    dynamic_array<RenderObjectData> objects{ kMemTempJobAlloc };
    dynamic_array<uint32_t> lightOffsets{ kMemTempJobAlloc };
    // Blocks are read in place: the buffer and every block in it start at the block's alignment.
    dynamic_array<uint8_t, alignof(ForwardLightsBlock)> lightBuffer{ kMemTempJobAlloc };
    dynamic_array<RenderPassData> passes{ kMemTempJobAlloc };
    dynamic_array<ForwardSortKey> sortKeys{ kMemTempJobAlloc };
    uint32_t loopFlags = 0; // kLoopDynamicBatching, kLoopAlways, kLoopGrabCapture
    bool graphicsJobs = false; // the player runs graphics jobs
    // The grab passes of the list, prepared while it is built. The render jobs copy through it:
    // a loop with a grab that captures the screen runs one job, the only one that writes it.
    mutable ShaderLab::GrabTextureCache grabCache{ kMemTempJobAlloc };
    bool opaque = true;
    // What the light set-ups of the jobs take from the main thread.
    const Texture* defaultSpotCookie = nullptr;
    const Texture* defaultPointCookie = nullptr;
    RectInt pixelViewport{ 0, 0, 0, 0 };
    bool offsetLightScissor = true; // false when rendering into intermediate eye textures
    // Probe values and callback nodes (Runtime/RenderLoops/ForwardProbeSetup.h).
    ForwardCallbackNodes callbackNodes;
    ForwardProbeVolumes volumes;
    const SharedRendererScene* scene = nullptr; // the context's: the nodes' reflection-probe records
    // The lightmap textures of this render (one reference), for the nodes with a lightmap index.
    SharedLightmapSettingsData* lightmaps = nullptr;
    // The lights' shadow state: the add passes set up their light's, then give the base passes
    // back the main shadowed light's (the first shadow-casting main light of the objects' light
    // blocks; -1 none) when it has a map this render.
    Camera* camera = nullptr;
    const CullResults* results = nullptr;
    int32_t mainShadowedLight = -1;
    bool mainLightShadows = false;
    // Some shadow map is in use this render, and the camera's shadow range: only receivers
    // inside it draw with a light's shadows.
    bool shadowsInUse = false;
    ShadowCullData shadowRange{};

    bool InShadowRange(const RenderNode& node) const
    {
        return shadowsInUse && (node.data.flags & kRendererReceiveShadows) != 0 && IsWithinShadowRange(shadowRange, node.worldAABB);
    }
    // The lightmap settings' shadow-mask mode is 1: lights baked into the shadow mask mix it
    // with their realtime shadows.
    bool shadowMaskMixing = false;
    LightingEnvironment lighting;

    const ForwardLightsBlock& Block(uint32_t object) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(lightBuffer.data() + lightOffsets[object]);
    }

private:
    ForwardShaderRenderLoop() = default;
};

// One render job's slice of the sorted pass list.
struct ForwardShaderRenderLoopScratch : GfxDeviceAsyncCommandArgs
{
    RenderLoopContext* context = nullptr; // one reference, dropped by the after-run clean-up
    GlobalShaderContext shaderContext;
    uint32_t first = 0, end = 0;
    int32_t firstQueue = 0, endQueue = 0;
    int32_t startQueue = 0; // the callback nodes' current queue when the slice starts
    int targetWidth = 0, targetHeight = 0;
    bool last = false;

    static void AfterRun(GfxDeviceAsyncCommandArgs* self)
    {
        ForwardShaderRenderLoopScratch* scratch = static_cast<ForwardShaderRenderLoopScratch*>(self);
        if (scratch->context != nullptr)
            scratch->context->Release();
        scratch->context = nullptr;
    }
};

bool SameLightBlocks(const ForwardLightsBlock& a, const ForwardLightsBlock& b)
{
    if (&a == &b)
        return true;
    auto near = [](float x, float y) { return std::fabs(x - y) < 1e-6f; };
    if (a.mainLight != b.mainLight || !near(a.mainLightOcclusion, b.mainLightOcclusion) || a.additionalLightCount != b.additionalLightCount ||
        a.vertexLightCount != b.vertexLightCount || !near(a.lastAdditionalLightFade, b.lastAdditionalLightFade) ||
        !near(a.lastVertexLightFade, b.lastVertexLightFade))
        return false;
    const int lights = a.additionalLightCount + a.vertexLightCount;
    for (int i = 0; i < lights; ++i)
        if (a.GetLights()[i] != b.GetLights()[i] || !near(a.GetOcclusionFactors()[i], b.GetOcclusionFactors()[i]))
            return false;
    return true;
}

// The shadow-mask state of the light a pass draws with: its mask channel, the mask keywords and
// the node's mask texture. Without lightmap settings nothing is baked and the keyword stays off.
void SetLightShadowMaskState(const ForwardShaderRenderLoop& loop, const ActiveLight* light, const RenderNode& node, GlobalShaderContext& shaderContext,
                             GfxDevice& device)
{
    static const int32_t shadowMask = ShaderKeywordRegistry::FindOrAdd("SHADOWS_SHADOWMASK");
    if (light == nullptr || light->lightData == nullptr || loop.lightmaps == nullptr)
    {
        shaderContext.keywords.Disable(shadowMask);
        return;
    }
    SetupShadowMaskShaderState(device, loop.shadowMaskMixing, *light->lightData, *loop.lightmaps, node.data.lightmapIndex, shaderContext);
}

// The forward-add pass of one object: for each additional pixel light of its block, that light's
// constants and keywords (its intensity scaled by its occlusion factor, the last one also by the
// block's fade), the pass applied for them, and one draw of the object; lights with a position
// draw only inside their screen rectangle. A light with a map this render gets its shadow state
// (SetupLightShadows reads the camera's map cache and writes the main device's built-ins: the
// devices run the render jobs on the recording thread, GfxDevice::ExecuteAsync); the passes
// after the add pass get the main light's back.
void DrawForwardAddLights(const ForwardShaderRenderLoop& loop, const ForwardLightsBlock& block, ShaderLab::Pass& pass, const SharedMaterialData& material,
                          const RenderObjectData& object, const RenderNode& node, bool inShadowRange, ForwardLightShaderState& lightState,
                          GlobalShaderContext& shaderContext, GfxDevice& device, BatchRenderer& batch, bool scissor, const RectInt& scissorRect)
{
    const int32_t count = block.additionalLightCount;
    const ActiveLight* const* lights = block.GetLights();
    const float* factors = block.GetOcclusionFactors();
    for (int32_t i = 0; i < count; ++i)
    {
        const ActiveLight& light = *lights[i];
        const float multiplier = factors[i] * (i == count - 1 ? block.lastAdditionalLightFade : 1.0f);
        const Texture* cookie = light.hasCookie ? static_cast<Texture*>(light.lightData->m_Cookie) : nullptr;
        SetupForwardAddLight(light, lightState, cookie, loop.defaultSpotCookie, loop.defaultPointCookie, multiplier);
        SetLightShadowMaskState(loop, &light, node, shaderContext, device);
        if (inShadowRange && loop.camera != nullptr && loop.results != nullptr && light.shadowSlot >= 0)
            SetupLightShadows(*loop.camera, *loop.results, static_cast<int32_t>(&light - loop.results->activeLights.records.data()), shaderContext);
        else
            ClearShadowKeywords(shaderContext);
        const bool local = light.type != kLightDirectional;
        if (local)
            SetScissorFromViewportRect(light.screenRects, false, 0, loop.pixelViewport, loop.offsetLightScissor, device);
        batch.RenderSingle(shaderContext, material, object.shader, pass, object.nodeIndex, object.submesh);
        if (local)
            SetOrDisableScissor(scissor, scissorRect, device);
    }
    // The passes after this one are lit by the main light again.
    if (count > 0)
    {
        if (loop.mainLightShadows)
            SetupLightShadows(*loop.camera, *loop.results, loop.mainShadowedLight, shaderContext);
        else
            ClearShadowKeywords(shaderContext);
    }
}

void RenderJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(args);
    const ForwardShaderRenderLoop& loop = *static_cast<const ForwardShaderRenderLoop*>(userData);
    GfxDevice& device = *scratch.device;
    const RenderLoopContext& context = *scratch.context;
    if (context.m_Queue == nullptr)
        return;
    const RenderNode* nodes = context.m_Queue->GetNodes();

    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    BatchRenderer batch(device, nodes, (loop.loopFlags & kLoopDynamicBatching) != 0, (loop.loopFlags & kLoopAlways) != 0,
                        loop.graphicsJobs || scratch.shaderContext.batchingOff, &scratch.shaderContext);
    // A grab copies the target as this job's draws have left it, through the device that runs them.
    if ((loop.loopFlags & kLoopGrabCapture) != 0)
        loop.grabCache.SetCopyDevice(&device);
    static const float kZeroSH[27] = {};
    // Per-object values: set only when they change, after the pending draws went out.
    SphericalHarmonicsTracker harmonics(batch);
    LightmapScaleOffsetTracker lightmapScaleOffsets(batch);
    LodFadeTracker lodFade(batch);
    harmonics.Reset();
    lightmapScaleOffsets.Reset();
    lodFade.Reset();

    DrawState previous;
    // The lightmap indices whose textures and keywords are set (none yet), and the scale and
    // offsets the draws read.
    uint32_t lightmapWord = 0xFFFFFFFFu;
    Vector4f lightmapMatrixST(0, 0, 0, 0); // none set yet
    const ForwardLightsBlock* previousBlock = nullptr;
    bool afterForwardAdd = false;
    float worldSign = 0.0f;

    ForwardProbeTracker probes;
    probes.ResetVolume(device, loop.volumes);
    const ReflectionProbeBlendData noProbes{}; // without a scene
    BatchRunContext callbackRun;
    callbackRun.device = &device;
    callbackRun.nodes = nodes;
    callbackRun.prepareMeshDrawBuffers = &PrepareMeshNodeBuffers;
    callbackRun.defaultChannelMask = GetGraphicsCapabilities().defaultChannelMask;
    callbackRun.shaderContext = &scratch.shaderContext;
    const ForwardCallbackNodes& callbacks = loop.callbackNodes;
    size_t callbackCursor = callbacks.FirstFor(scratch.startQueue, scratch.firstQueue);
    int32_t currentQueue = scratch.startQueue;
    // The callback nodes up to a queue (or, at the end, below it) go out; the pass state they
    // leave is not the previous object's, so the next object applies its pass again.
    auto drawCallbacksUpTo = [&](int32_t queue, bool includingQueue) {
        auto due = [&] { return callbackCursor < callbacks.nodes.size() && (includingQueue ? callbacks.queues[callbackCursor] <= queue : callbacks.queues[callbackCursor] < queue); };
        if (!due())
            return;
        batch.Flush();
        // The objects' instancing variant is theirs: a callback node chooses its own programs.
        scratch.shaderContext.keywords.Disable(kKeywordInstancingOn);
        while (due())
            DrawCallbackNode(callbackRun, callbacks.nodes[callbackCursor++]);
        previousBlock = nullptr;
        worldSign = 0.0f;
    };

    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const RenderPassData& entry = loop.passes[i];
        const RenderObjectData& object = loop.objects[entry.objectIndex];
        const RenderNode& node = nodes[object.nodeIndex];
        // A rise of the queue first draws the callback nodes of queues up to the object's own.
        if (object.queue > currentQueue)
        {
            drawCallbacksUpTo(object.queue, true);
            currentQueue = object.queue;
        }
        if (entry.pass->kind == ShaderLab::kPassKindGrab)
        {
            // What was drawn so far goes out before the copy; the next entry applies its pass
            // again. A grab that could not be prepared copies nothing (the pool and the cameras
            // are not a render job's to use).
            batch.Flush();
            if ((entry.passWord & kPassWordGrabCapture) != 0)
                GrabPass::GrabCached(entry.pass->grabTextureName, scratch.shaderContext, loop.grabCache);
            previousBlock = nullptr;
            continue;
        }
        const RenderNodeMaterial& slot = node.materials[object.materialIndex];
        const int32_t passType = static_cast<int32_t>((entry.passWord & kPassWordTypeMask) >> kPassWordTypeShift);
        const ForwardLightsBlock& block = loop.Block(entry.objectIndex);

        DrawState state;
        state.material = slot.shared;
        state.shader = object.shader;
        state.pass = static_cast<int32_t>(entry.passWord & kPassWordIndexMask);
        state.subShader = static_cast<uint32_t>(object.subShaderIndex) & 0x7FFFu;
        if (node.transformType & 4u)
            state.subShader |= kDrawStateOddNegativeScale;
        if (node.lodFade != 0.0f)
            state.subShader |= kDrawStateLodFadeActive | (node.lodFade < 0.0f ? kDrawStateLodFadeNegative : 0u);
        const bool inShadowRange = loop.InShadowRange(node);
        if (inShadowRange)
            state.subShader |= kDrawStateInShadowRange;
        state.SetLightmapIndices(node.data.lightmapIndex, node.data.dynamicLightmapIndex);

        // Lightmapped and probe-lit objects carry per-object values an instance cannot.
        const uint32_t drawFlags = (entry.passWord & kPassWordLightmappedOrProbes) != 0 ? node.drawFlags & ~uint32_t(kRenderNodeMayInstance) : node.drawFlags;
        bool change = passType == kPassForwardAdd || afterForwardAdd || previousBlock == nullptr || CompareDrawState(previous, state) != kDrawStateSame ||
                      !SameLightBlocks(block, *previousBlock) || batch.NeedsNewBatch(node, drawFlags) != kBatchJoins;
        afterForwardAdd = passType == kPassForwardAdd;

        // Per-object values. Forward-base passes take the block's coefficients, every other
        // pass zeros.
        harmonics.Update(passType == kPassForwardBase ? block.sh : kZeroSH);
        const float sign = (node.transformType & 4u) ? -1.0f : 1.0f;
        if (sign != worldSign)
        {
            batch.Flush();
            worldSign = sign;
            SetWorldTransformSign(device, sign < 0.0f);
            change = true;
        }
        // The node's probes: its proxy volume (when the scene has probes) and its reflection probes.
        if (loop.volumes.sceneHasProbes)
        {
            const int32_t volume = node.data.GetLightProbeUsage() == kLightProbeUsageProxyVolume ? node.lightProbeProxyVolumeIndex : 0xFFFF;
            change = probes.UpdateVolume(batch, volume, loop.volumes) || change;
        }
        const ReflectionProbeBlendData& blend = loop.scene != nullptr ? loop.scene->GetReflectionProbeBlend(object.nodeIndex) : noProbes;
        change = probes.UpdateReflection(batch, blend) || change;
        // The node's lightmaps (baked and realtime): their textures and keywords when the indices
        // change, their scale and offset when those do; draws of other values never join a run.
        const uint32_t word = static_cast<uint32_t>(node.data.lightmapIndex) << 16 | node.data.dynamicLightmapIndex;
        if (loop.lightmaps != nullptr && word != lightmapWord)
        {
            batch.Flush();
            lightmapWord = word;
            SetupLightmapShaderState(device, *loop.lightmaps, node.data.lightmapIndex, node.data.dynamicLightmapIndex, scratch.shaderContext);
            change = true;
        }
        lightmapScaleOffsets.Update(node);
        if (passType == kPassVertexLM || passType == kPassVertexLMRGBM)
        {
            const Vector4f matrixST = LightmapMatrixScaleOffset(node);
            if (!(matrixST == lightmapMatrixST))
            {
                batch.Flush();
                lightmapMatrixST = matrixST;
                SetLightmapMatrix(node, batch);
            }
        }
        lodFade.Update(node.lodFade);

        const SharedMaterialData* shared = slot.shared;
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        ShaderLab::Pass* pass = nullptr;
        if (shared != nullptr && runtime != nullptr && object.subShaderIndex >= 0 && object.subShaderIndex < runtime->GetSubShaderCount())
            pass = runtime->GetSubShader(object.subShaderIndex)->GetPass(state.pass);
        ForwardLightShaderState lightState{ device.GetBuiltinParamValues(), scratch.shaderContext.keywords, scratch.shaderContext.properties };

        if (passType == kPassForwardAdd)
        {
            // One draw of this object alone per further pixel light, each added onto the base.
            batch.Flush();
            previous = state;
            previousBlock = &block;
            SetLodFadeKeywords(scratch.shaderContext, node.lodFade);
            // Every further shadow-casting light with a map gives a receiver in range its shadow
            // state, whatever the subshader's additive pass samples.
            if (pass != nullptr)
                DrawForwardAddLights(loop, block, *pass, *shared, object, node, inShadowRange, lightState, scratch.shaderContext, device, batch,
                                     scissor, scissorRect);
            continue;
        }
        if (change)
        {
            batch.Flush();
            previous = state;
            previousBlock = &block;
            // A fading object draws its LOD-fade variant; the state key keeps fading and
            // non-fading objects apart.
            SetLodFadeKeywords(scratch.shaderContext, node.lodFade);
            if (passType == kPassForwardBase)
            {
                if (block.mainLight == nullptr)
                    SetLightKeywords(-1, false, lightState.keywords); // no light variant left from an add pass
                SetupForwardBaseLights(block, lightState, loop.defaultSpotCookie, loop.defaultPointCookie);
                // The main light's shadows (or another shadowed main light's map) for a receiver
                // in the shadow range; none for the rest.
                bool shadowed = false;
                if (inShadowRange && block.mainLight != nullptr && block.mainLight->shadowSlot >= 0 && loop.camera != nullptr && loop.results != nullptr)
                {
                    const int32_t index = static_cast<int32_t>(block.mainLight - loop.results->activeLights.records.data());
                    shadowed = index == loop.mainShadowedLight
                                   ? loop.mainLightShadows && SetupLightShadows(*loop.camera, *loop.results, index, scratch.shaderContext)
                                   : SetupLightShadows(*loop.camera, *loop.results, index, scratch.shaderContext);
                }
                if (!shadowed)
                    ClearShadowKeywords(scratch.shaderContext);
                SetLightShadowMaskState(loop, block.mainLight, node, scratch.shaderContext, device);
            }
            else if (passType == kPassAlways)
                SetupVertexLights(0, nullptr, lightState);
            else if (passType == kPassVertex || passType == kPassVertexLM || passType == kPassVertexLMRGBM)
            {
                Matrix4x4f identity;
                identity.SetIdentity();
                device.SetWorldMatrix(identity);
                SetupVertexLightsFromBlock(block, lightState);
            }
            // A pass that cannot draw takes the draws after it until the next change: none of them draws.
            if (pass != nullptr)
                batch.ApplyShaderPass(scratch.shaderContext, *shared, object.shader, *pass, drawFlags, (entry.passWord & kPassWordMultiPass) != 0);
            else
                batch.ResetPass();
        }
        batch.Add(object.nodeIndex, object.submesh);
    }
    batch.Flush();
    scratch.shaderContext.keywords.Disable(kKeywordInstancingOn);
    device.SetOddNegativeScale(false);
    // The list's last objects' shadows and scissor are theirs alone: the callback nodes after
    // them draw unshadowed, with the winding and scissor the list began with.
    ClearShadowKeywords(scratch.shaderContext);
    if (scissor)
        device.SetScissorRect(scissorRect);
    else
        device.DisableScissor();
    if (scratch.last)
        drawCallbacksUpTo(scratch.endQueue, false);
}

// How much of a probe-lit object's baked light occlusion its lights keep: all of it (1) with a
// proxy volume; with the distance shadow mask (mode 2), all of it beyond the realtime shadows and
// none near the camera, blended over the last fifth of the shadow distance b before the fade
// distance c; with any other mode none (0).
float ShadowMaskOcclusionOffset(const RenderNode& node, int32_t shadowMaskMode, const Vector3f& cameraPosition, float b, float c)
{
    if (node.lightProbeProxyVolumeIndex != -1)
        return 1.0f;
    if (shadowMaskMode != 2)
        return 0.0f;
    float v = 1.0f;
    if (c > 0.0f && b > 0.0f)
    {
        const float d = Magnitude(node.worldAABB.m_Center - cameraPosition);
        v = (d - c + 0.2f * b) / (0.2f * b);
    }
    return v < 0.0f ? 1.0f : 1.0f - std::min(v, 1.0f);
}

// The loop's sort job.
struct SortJob
{
    ForwardShaderRenderLoop* loop;
    ForwardPassOrder order;
    static void Run(void* data)
    {
        SortJob& job = *static_cast<SortJob*>(data);
        dynamic_array<RenderPassData>& passes = job.loop->passes;
        if (!job.order.opaque)
        {
            SortRenderPassData(passes.data(), passes.data() + passes.size(), job.order);
            return;
        }
        // The opaque order sorts the passes' packed keys, then puts the passes in their order.
        struct Entry
        {
            ForwardOpaqueOrderKey key;
            uint32_t pass;
        };
        dynamic_array<Entry> entries(kMemTempJobAlloc);
        entries.resize_uninitialized(passes.size());
        for (size_t i = 0; i < passes.size(); ++i)
        {
            const RenderPassData& p = passes[i];
            entries[i].key = MakeForwardOpaqueOrderKey(job.order.objects[p.objectIndex], job.order.keys[p.objectIndex], p, job.order.frontToBack);
            entries[i].pass = static_cast<uint32_t>(i);
        }
        SortRenderPassData(entries.data(), entries.data() + entries.size(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        dynamic_array<RenderPassData> sorted(kMemTempJobAlloc);
        sorted.resize_uninitialized(passes.size());
        for (size_t i = 0; i < entries.size(); ++i)
            sorted[i] = passes[entries[i].pass];
        passes.swap(sorted);
    }
};
} // namespace forwardloop_detail

using namespace forwardloop_detail;

void SetAmbientProbeQuery(AmbientProbeQuery query) { s_AmbientProbe = query; }
AmbientProbeQuery GetAmbientProbeQuery() { return s_AmbientProbe; }

bool IsPassAccepted(bool softVegetation, uint32_t passFlags, int32_t passType, bool lightmapped, bool rgbmLightmaps, bool vertexLit,
                    bool hasAdditionalLights, const SharedMaterialData* material)
{
    if (!PassFlagsAllowedBySoftVegetation(passFlags, softVegetation))
        return false;
    bool accepted;
    if (vertexLit)
        accepted = passType == kPassAlways || (passType == kPassVertex && !lightmapped) || (passType == kPassVertexLM && lightmapped && !rgbmLightmaps) ||
                   (passType == kPassVertexLMRGBM && lightmapped && rgbmLightmaps);
    else
        accepted = passType == kPassAlways || passType == kPassForwardBase || (passType == kPassForwardAdd && hasAdditionalLights);
    if (!accepted || material == nullptr)
        return accepted;
    const ShaderTagID tag = GetPassTypeTag(passType);
    for (ShaderTagID disabled : material->disabledShaderPasses)
        if (disabled == tag)
            return false;
    return true;
}

// ---- Sort orders ------------------------------------------------------------------------------
namespace forwardloop_detail
{
inline uint32_t TopByte(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits >> 24;
}
inline int32_t ShaderID(const RenderObjectData& o) { return o.shader != nullptr ? o.shader->GetInstanceID() : 0; }

#define ORVEX_ORDER(x, y)                                                                                                                            \
    do                                                                                                                                               \
    {                                                                                                                                                \
        if ((x) != (y))                                                                                                                              \
            return (x) < (y);                                                                                                                        \
    } while (0)

// Statically batched before the rest; for two of them the state key, the batch key and the
// first submesh; 2 when neither is batched (the caller goes on).
inline int StaticBatchOrder(const RenderObjectData& a, const RenderObjectData& b, const ForwardSortKey& ka, const ForwardSortKey& kb)
{
    if (ka.staticBatched != kb.staticBatched)
        return ka.staticBatched != 0 ? 1 : 0;
    if (ka.staticBatched == 0)
        return 2;
    if (a.stateKey != b.stateKey)
        return a.stateKey < b.stateKey;
    if (ka.staticBatchKey != kb.staticBatchKey)
        return static_cast<int32_t>(ka.staticBatchKey) < static_cast<int32_t>(kb.staticBatchKey);
    if (ka.firstSubMesh != kb.firstSubMesh)
        return ka.firstSubMesh < kb.firstSubMesh;
    return 0;
}
} // namespace forwardloop_detail

void FillForwardSortKeys(const RenderObjectData* objects, size_t count, const RenderNode* nodes, ForwardSortKey* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[objects[i].nodeIndex];
        out[i].lightmapWord = static_cast<uint32_t>(node.data.lightmapIndex) << 16 | node.data.dynamicLightmapIndex;
        out[i].staticBatchKey = node.staticBatchKey;
        out[i].firstSubMesh = node.data.staticBatchFirstSubMesh;
        out[i].batchOrder = node.batchOrder;
        out[i].staticBatched = node.data.staticBatchSubMeshCount != 0 ? 1u : 0u;
    }
}

ForwardOpaqueOrderKey MakeForwardOpaqueOrderKey(const RenderObjectData& object, const ForwardSortKey& key, const RenderPassData& pass, bool frontToBack)
{
    // Signed fields are offset so that unsigned word order is their order; descending fields are
    // complemented.
    const uint64_t notFirst = (pass.passWord & kPassWordFirstPass) != 0 ? 0u : 1u;
    const uint64_t notBatched = key.staticBatched != 0 ? 0u : 1u;
    ForwardOpaqueOrderKey k;
    k.words[0] = static_cast<uint64_t>(object.layering) << 32 | static_cast<uint64_t>(static_cast<uint16_t>(object.queue) ^ 0x8000u) << 16 |
                 notFirst << 15 | notBatched << 14;
    if (key.staticBatched != 0)
    {
        // Batched passes: state key, batch key and first submesh, then equal.
        k.words[1] = static_cast<uint64_t>(object.stateKey) << 32 | (key.staticBatchKey ^ 0x80000000u);
        k.words[2] = key.firstSubMesh;
        k.words[3] = 0;
        k.words[4] = 0;
        return k;
    }
    if (frontToBack)
        k.words[0] |= TopByte(object.distance);
    k.words[1] = static_cast<uint64_t>(key.lightmapWord) << 32 | (static_cast<uint32_t>(ShaderID(object)) ^ 0x80000000u);
    k.words[2] = static_cast<uint64_t>(object.stateKey) << 32 | (pass.passWord & kPassWordIndexMask);
    // Farther first within equal keys: the distance descends (0 and -0 are one distance).
    const float distance = object.distance == 0.0f ? 0.0f : object.distance;
    uint32_t bits;
    std::memcpy(&bits, &distance, 4);
    const uint32_t ascending = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    k.words[3] = static_cast<uint64_t>(~object.staticBatchWord) << 32 | ~ascending;
    k.words[4] = static_cast<uint64_t>(0xFFFFu - (static_cast<uint16_t>(key.batchOrder) ^ 0x8000u)) << 32 | pass.objectIndex;
    return k;
}

bool ForwardPassOrder::OpaqueLess(const RenderPassData& pa, const RenderPassData& pb) const
{
    return MakeForwardOpaqueOrderKey(objects[pa.objectIndex], keys[pa.objectIndex], pa, frontToBack) <
           MakeForwardOpaqueOrderKey(objects[pb.objectIndex], keys[pb.objectIndex], pb, frontToBack);
}

bool ForwardPassOrder::TransparentLess(const RenderPassData& pa, const RenderPassData& pb) const
{
    const RenderObjectData& a = objects[pa.objectIndex];
    const RenderObjectData& b = objects[pb.objectIndex];
    const ForwardSortKey& na = keys[pa.objectIndex];
    const ForwardSortKey& nb = keys[pb.objectIndex];
    ORVEX_ORDER(a.layering, b.layering);
    ORVEX_ORDER(a.queue, b.queue);
    ORVEX_ORDER(a.distance, b.distance);
    // Entries outside any sorting group compare equal here.
    if (!(a.sortingGroupWord >= 0xFFFFF000u && b.sortingGroupWord >= 0xFFFFF000u))
        ORVEX_ORDER(a.sortingGroupWord, b.sortingGroupWord);
    ORVEX_ORDER(na.batchOrder, nb.batchOrder);
    if (a.nodeIndex == b.nodeIndex && a.stateKey != b.stateKey)
        ORVEX_ORDER(a.materialIndex, b.materialIndex);
    const bool fa = (pa.passWord & kPassWordFirstPass) != 0, fb = (pb.passWord & kPassWordFirstPass) != 0;
    if (fa != fb)
        return fa;
    const int batched = StaticBatchOrder(a, b, na, nb);
    if (batched != 2)
        return batched == 1;
    if (frontToBack)
        ORVEX_ORDER(TopByte(a.distance), TopByte(b.distance));
    ORVEX_ORDER(na.lightmapWord, nb.lightmapWord);
    if (a.shader != b.shader)
        ORVEX_ORDER(ShaderID(a), ShaderID(b));
    ORVEX_ORDER(a.stateKey, b.stateKey);
    ORVEX_ORDER(pa.passWord & kPassWordIndexMask, pb.passWord & kPassWordIndexMask);
    return pa.objectIndex < pb.objectIndex;
}
#undef ORVEX_ORDER

// ---- The loop ---------------------------------------------------------------------------------
// One shadow receiver's bounds, given to the lights its block lights it with: the first
// shadow-casting main light met becomes the main shadowed light; each shadow-casting main light
// takes the bounds, and so does each shadow-casting additional per-pixel light other than the
// main shadowed one when the object's additive pass samples shadows.
void AddShadowReceiver(const ForwardLightsBlock& block, const ActiveLights& lights, const AABB& bounds, bool addPassShadows, int32_t& mainShadowedLight,
                       dynamic_array<MinMaxAABB>& receiverBounds)
{
    auto indexOf = [&lights](const ActiveLight* light) { return static_cast<int32_t>(light - lights.records.data()); };
    auto grow = [&](int32_t index) {
        if (index < 0 || static_cast<size_t>(index) >= receiverBounds.size())
            return;
        receiverBounds[static_cast<size_t>(index)].Encapsulate(bounds.GetMin());
        receiverBounds[static_cast<size_t>(index)].Encapsulate(bounds.GetMax());
    };
    if (block.mainLight != nullptr && block.mainLight->shadowSlot >= 0)
    {
        const int32_t index = indexOf(block.mainLight);
        if (mainShadowedLight < 0)
            mainShadowedLight = index;
        grow(index);
    }
    if (!addPassShadows)
        return;
    const ActiveLight* const* additional = block.GetLights();
    for (int32_t i = 0; i < block.additionalLightCount; ++i)
        if (additional[i] != nullptr && additional[i]->shadowSlot >= 0 && indexOf(additional[i]) != mainShadowedLight)
            grow(indexOf(additional[i]));
}

// A receiver whose subshader has no additive pass takes no per-pixel additional light into its
// block, yet a pass of another kind may sample a spot or point light's map: it is a receiver of
// each shadow-casting spot or point light whose range reaches it too.
void AddLocalShadowReceiver(const ActiveLights& lights, const AABB& bounds, dynamic_array<MinMaxAABB>& receiverBounds)
{
    const size_t count = std::min(lights.size(), receiverBounds.size());
    for (size_t i = 0; i < count; ++i)
    {
        const ActiveLight& light = lights[i];
        if (light.shadowSlot < 0 || light.lightData == nullptr || (light.type != kLightSpot && light.type != kLightPoint))
            continue;
        if (!SphereIntersectsAABB(bounds, Sphere(light.lightData->GetWorldPosition(), light.lightData->m_Range)))
            continue;
        receiverBounds[i].Encapsulate(bounds.GetMin());
        receiverBounds[i].Encapsulate(bounds.GetMax());
    }
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool disableDynamicBatching, bool clearFrameBuffer, uint32_t flags)
{
    if (!IsGfxDeviceCreated() || context.m_Camera == nullptr)
        return;
    GfxDevice& device = *GetMainGfxDevice();
    Camera& camera = *context.m_Camera;

    const QualitySettings* quality = GetQualitySettingsIfExists();
    const bool softVegetation = GetSoftVegetation();
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool rgbmLightmaps = caps.shaderLevel >= 30 && caps.hasRGBMLightmaps;
    // Vertex-lit path: every object without its own subshader draws vertex-lit, without lights
    // beyond its vertex lights.
    const bool vertexLitPath = results.sceneCullParameters.renderPath == kRenderPathVertexLit;

    ForwardShaderRenderLoop* loop = ForwardShaderRenderLoop::Create();
    if (loop == nullptr)
        return;
    context.Retain();
    loop->context = &context;
    loop->opaque = opaque;
    loop->objects.assign(objects.begin(), objects.end());
    loop->lightOffsets.resize_uninitialized(objects.size());
    loop->passes.reserve(objects.size());

    loop->volumes.Capture();
    loop->scene = context.m_SharedScene;
    if (context.m_Queue != nullptr && !context.m_SkipCallbackNodes)
        loop->callbackNodes.Build(*context.m_Queue, opaque ? 0 : kLastOpaqueRenderQueue + 1, opaque ? kLastOpaqueRenderQueue + 1 : 5000);

    // The per-node light lists were scheduled by the camera's render; they are read from here on.
    ForwardLightLists* lists = context.m_SharedScene != nullptr ? &context.m_SharedScene->GetForwardLightLists() : nullptr;
    if (lists != nullptr)
        lists->Complete();
    const int32_t pixelLightCount = vertexLitPath ? 0 : (quality != nullptr ? quality->GetCurrent().pixelLightCount : 4);
    loop->lightBuffer.reserve(objects.size() * 168);
    if (const RenderSettings* settings = GetRenderSettings())
        loop->defaultSpotCookie = settings->GetSpotCookie();
    loop->defaultPointCookie = GetAttenuationTexture();
    loop->pixelViewport = RoundRectToRectInt(context.m_PixelViewport);
    loop->offsetLightScissor = context.m_TargetMode != kCameraTargetStereoIntermediate;

    const RenderNode* nodes = context.m_Queue != nullptr ? context.m_Queue->GetNodes() : nullptr;
    LightmapSettings* lightmaps = GetLightmapSettings();
    if (lightmaps != nullptr)
        loop->lightmaps = lightmaps->AcquireSharedData();
    // The probes the queue's nodes sampled (a probes object without probes counts as none), the
    // ambient harmonics and the realtime probes' scale, once for every job of the loop.
    CaptureLightingEnvironment(loop->lighting, lightmaps, GetRenderSettings(), context.m_Queue != nullptr ? context.m_Queue->GetLightProbes() : nullptr);
    const LightProbes* probes = loop->lighting.probes;
    const float* ambient = loop->lighting.ambientSH;
    const float realtimeProbeScale = loop->lighting.indirectOutputScale;
    // The probe-lit objects' baked light occlusion is read at their samples over the same probes.
    LightProbeContext probeContext;
    probeContext.Init(ambient, probes, realtimeProbeScale);
    const int32_t shadowMaskMode = lightmaps != nullptr ? lightmaps->GetShadowMaskMode() : 0;
    loop->shadowMaskMixing = shadowMaskMode == 1;
    // The shadow fade of the cull's shadow view: its distance b and its fade distance c (the fade
    // sphere's radius when it fades by sphere).
    Vector4f fadeCenter(0, 0, 0, 0);
    float fadeDistance = 0.0f, fadeRadius = 0.0f;
    if (results.shadowCulling.valid)
        GetShadowFadeCenterAndRadius(results.shadowCulling.viewInfo, fadeCenter, fadeDistance, fadeRadius);
    const Vector3f cameraPosition = context.m_CameraPosition;
    static_assert(sizeof(LightEntry) == sizeof(LightImportancePair) && offsetof(LightEntry, importance) == offsetof(LightImportancePair, importance),
                  "a node's light list is read as the light assignment's pairs");
    // The shadow receivers, gathered from the objects' light blocks: each shadowed light's bounds
    // (indexed like the cull's active lights) grow by the receivers it lights.
    const bool gatherReceivers = opaque && !vertexLitPath && results.shadowCulling.valid && !results.shadowCulling.lights.empty();
    const ShadowCullData receiverRange = gatherReceivers ? GetShadowCullData(results.shadowCulling.viewInfo) : ShadowCullData{};
    dynamic_array<MinMaxAABB> receiverBounds(kMemTempJobAlloc);
    if (gatherReceivers)
        receiverBounds.resize_initialized(results.activeLights.size(), MinMaxAABB());
    int32_t mainShadowedLight = -1;
    bool haveLastBlock = false;
    uint32_t lastBlockNode = 0, lastBlockFlags = 0, lastBlockOffset = 0;
    for (uint32_t o = 0; o < loop->objects.size(); ++o)
    {
        RenderObjectData& object = loop->objects[o];
        const RenderNode& node = nodes[object.nodeIndex];
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        loop->lightOffsets[o] = 0; // an object without passes never reads its block
        if (runtime == nullptr)
            continue;
        uint32_t objectFlags = 0;
        const bool lightmapped = node.data.lightmapIndex < 0xFFFE;
        if (lightmapped)
            objectFlags |= kObjectLightmapped;
        // Lit by probes only where the scene has probes: elsewhere the object takes the ambient
        // harmonics, as an object that uses no probes does.
        if (NodeSamplesLightProbes(node, probes != nullptr, probes != nullptr))
            objectFlags |= kObjectProbeLit;
        int32_t subShader = object.subShaderIndex;
        if (subShader < 0)
        {
            subShader = vertexLitPath ? -1 : runtime->pathSubShaders[kSlotForward];
            if (subShader < 0)
            {
                const int32_t lit = runtime->pathSubShaders[lightmapped ? kSlotVertexLM : kSlotVertex];
                subShader = lit >= 0 ? lit : runtime->pathSubShaders[kSlotVertex];
                objectFlags |= kObjectVertexLit;
            }
        }
        else if (vertexLitPath)
            objectFlags |= kObjectVertexLit;
        if (subShader < 0 || subShader >= runtime->GetSubShaderCount())
            continue;
        object.subShaderIndex = static_cast<int16_t>(subShader);
        const ShaderLab::SubShader* sub = runtime->GetSubShader(subShader);
        if ((objectFlags & kObjectVertexLit) == 0)
        {
            if (!sub->hasForwardAdd)
                objectFlags |= kObjectNoForwardAdd;
            if (sub->forwardBaseOnlyDirectional)
                objectFlags |= kObjectOnlyDirectional;
        }

        // The object's lights: its node's list, split into main, pixel, vertex and harmonics
        // lights by its flags. The submeshes and materials of one node with the same flags share
        // one block.
        if (haveLastBlock && object.nodeIndex == lastBlockNode && objectFlags == lastBlockFlags)
            loop->lightOffsets[o] = lastBlockOffset;
        else
        {
            int32_t lightCount = 0;
            bool offScreen = false;
            const LightEntry* entries = lists != nullptr ? lists->GetEntries(object.nodeIndex, lightCount, offScreen) : nullptr;
            ForwardLightObject lit;
            lit.layerMask = 1u << (node.layer & 31u);
            lit.worldBounds = node.worldAABB;
            lit.lightProbeUsage = node.data.GetLightProbeUsage();
            SphericalHarmonicsL2 probeSH;
            if ((objectFlags & kObjectProbeLit) != 0)
            {
                NodeProbeHarmonics(*probes, node, realtimeProbeScale, probeSH);
                lit.probeSH = probeSH.sh;
                lit.boundToSingleProbe = (node.data.flags & kRendererOwnProbeSample) != 0;
                lit.probes = &probeContext;
                lit.probeSample = node.lightProbeSample;
            }
            ForwardLightSettings settings;
            settings.flags = objectFlags;
            settings.maxPixelLights = pixelLightCount;
            settings.ambientSH = ambient;
            const float occlusionOffset = ShadowMaskOcclusionOffset(node, shadowMaskMode, cameraPosition, fadeDistance, fadeRadius);
            lastBlockOffset = static_cast<uint32_t>(BuildForwardLightsBlock(loop->lightBuffer, reinterpret_cast<const LightImportancePair*>(entries),
                                                                             lightCount, results.activeLights, lit, offScreen, settings, occlusionOffset));
            haveLastBlock = true;
            lastBlockNode = object.nodeIndex;
            lastBlockFlags = objectFlags;
            loop->lightOffsets[o] = lastBlockOffset;
        }

        const ForwardLightsBlock& block = loop->Block(o);
        if (gatherReceivers && (node.data.flags & kRendererReceiveShadows) != 0 && IsWithinShadowRange(receiverRange, node.worldAABB))
        {
            AddShadowReceiver(block, results.activeLights, node.worldAABB, sub->forwardAddShadows, mainShadowedLight, receiverBounds);
            if (!sub->hasForwardAdd)
                AddLocalShadowReceiver(results.activeLights, node.worldAABB, receiverBounds);
        }
        const SharedMaterialData* material = node.materials[object.materialIndex].shared;
        // Every entry of a multi-pass object says so: the flag goes onto the object's entries
        // once its passes are known.
        const size_t firstEntry = loop->passes.size();
        const bool vertexLit = (objectFlags & kObjectVertexLit) != 0;
        uint32_t objectWord = kPassWordFirstPass;
        if ((objectFlags & (kObjectLightmapped | kObjectProbeLit)) != 0)
            objectWord |= kPassWordLightmappedOrProbes;
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            const ShaderLab::Pass* pass = sub->GetPass(p);
            if (!IsPassAccepted(softVegetation, pass->flags, pass->state.passType, lightmapped, rgbmLightmaps, vertexLit, block.additionalLightCount > 0,
                                material))
                continue;
            uint32_t word = static_cast<uint32_t>(p) | static_cast<uint32_t>(pass->state.passType) << kPassWordTypeShift | objectWord;
            objectWord &= ~kPassWordFirstPass;
            if (pass->kind == ShaderLab::kPassKindGrab && GrabPass::PrepareCached(loop->grabCache, *pass, camera))
            {
                word |= kPassWordGrabCapture;
                loop->loopFlags |= kLoopGrabCapture;
            }
            loop->passes.push_back(RenderPassData{ pass, o, word });
        }
        if (loop->passes.size() - firstEntry > 1)
            for (size_t e = firstEntry; e < loop->passes.size(); ++e)
                loop->passes[e].passWord |= kPassWordMultiPass;
    }

    // Sort on a job and wait for it before drawing.
    const int32_t opaqueSortMode = camera.GetOpaqueSortMode();
    loop->sortKeys.resize_uninitialized(loop->objects.size());
    FillForwardSortKeys(loop->objects.data(), loop->objects.size(), nodes, loop->sortKeys.data());
    SortJob sort{ loop, ForwardPassOrder{ loop->objects.data(), loop->sortKeys.data(), opaqueSortMode == 1 || (opaqueSortMode == 0 && !caps.gl.isPowerVR), opaque } };
    if (HasJobQueue())
    {
        JobFence fence;
        ScheduleJob(fence, &SortJob::Run, &sort);
        CompleteJobFence(fence);
    }
    else
        SortJob::Run(&sort);

    // Some shadow map is in use only when a light is shadowed for a receiver: the main shadowed
    // light or a light whose receivers gave it bounds (receivers are gathered only while the cull
    // has shadowed lights). Otherwise no draw's state tells a receiver in range from any other object.
    bool anyShadowedLight = mainShadowedLight >= 0;
    for (size_t i = 0; i < receiverBounds.size() && i < results.activeLights.size() && !anyShadowedLight; ++i)
        anyShadowedLight = results.activeLights[i].shadowSlot >= 0 && receiverBounds[i].m_Min.x <= receiverBounds[i].m_Max.x;

    // Shadows: the opaque list makes the maps of the cull's shadowed lights (once per camera
    // render), and the main light's shadow state is in place for the base passes.
    bool mainLightShadows = false;
    if (opaque && !vertexLitPath && context.m_Queue != nullptr)
    {
        GlobalShaderContext& shadowState = context.GetPassContext();
        RenderForwardShadowMaps(camera, results, receiverBounds.data(), receiverBounds.size(), shadowState);
        // The maps drew from the lights' views: the camera's viewport, matrices and shader
        // values come back before anything of the camera draws. The loop's own flags are not the
        // camera's render flags; the deferred paths' left-overs keep the state the G-buffer set
        // (the eye's viewport among it).
        if (anyShadowedLight && (flags & kForwardFlagDeferredLeftOvers) == 0)
            context.SetupCameraAgain(Camera::kRenderSetViewport);
        if (mainShadowedLight >= 0)
            mainLightShadows = SetupLightShadows(camera, results, mainShadowedLight, shadowState);
    }
    loop->camera = &camera;
    loop->results = &results;
    loop->mainShadowedLight = mainShadowedLight;
    loop->mainLightShadows = mainLightShadows;
    if (opaque && !vertexLitPath && results.shadowCulling.valid && !results.shadowCulling.lights.empty())
    {
        loop->shadowsInUse = anyShadowedLight;
        loop->shadowRange = GetShadowCullData(results.shadowCulling.viewInfo);
        // Every lit pass of the camera fades its shadows (realtime or baked into the shadow mask)
        // about the same centre, whether or not a light made a map this render.
        renderjob_detail::SetBuiltinVector(device, renderjob_detail::BuiltinVector("orvex_ShadowFadeCenterAndType"), fadeCenter.x, fadeCenter.y,
                                           fadeCenter.z, fadeCenter.w);
    }

    // The lightmaps' decode values, which the jobs' copies of the pass state take.
    if (lightmaps != nullptr)
    {
        float decode[4], dynamicDecode[4];
        lightmaps->GetLightmapDecodeValues(decode);
        lightmaps->GetRealtimeLightmapDecodeValues(dynamicDecode);
        SetLightmapDecodeProperties(decode, dynamicDecode, context.GetPassContext());
    }

    // Rendering.
    device.SetViewMatrix(context.m_ViewMatrix);
    if (clearFrameBuffer)
        camera.ClearNoSkybox(false);
    else
        device.ResetActiveSurfaceFlags();
    // The scene's fog and ambient colours as they are now: the deferred paths switch fog off
    // around their left-overs.
    if (const RenderSettings* settings = GetRenderSettings())
        settings->SetupFogAndAmbient();
    // The deferred left-overs draw into the eye the G-buffer pass already handed over.
    if (opaque && (flags & kForwardFlagDeferredLeftOvers) == 0)
        if (IVRDevice* vr = GetVRDevice())
            vr->SetViewport(camera.GetNormalizedViewportRect());
    // After the clear and the shadow maps: what runs at the event sees the frame's maps, and
    // what it draws stays.
    RunCameraEvent(camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
    loop->loopFlags |= kLoopAlways;
    // Draws that graphics jobs record on workers are never combined: no dynamic batching and no
    // combining in the jobs' batchers, as with the pass state's batching-off flag.
    const GlobalShaderContext& callerContext = context.GetPassContext();
    loop->graphicsJobs = GraphicsJobsEnabled();
    const BuildSettings* build = GameManagerExists(kBuildSettingsSlot) ? &GetBuildSettings() : nullptr;
    if (!disableDynamicBatching && !loop->graphicsJobs && !callerContext.batchingOff && (build == nullptr || build->enableDynamicBatching))
        loop->loopFlags |= kLoopDynamicBatching;

    const int passCount = static_cast<int>(loop->passes.size());
    // A grab of the screen sees everything drawn before it: one job draws the whole list.
    const int jobs = (loop->loopFlags & kLoopGrabCapture) != 0 ? 1 : std::max(device.GetRenderJobCount(), 1);
    const int perJob = std::max(std::max(device.GetMinRenderJobSize(), 1), passCount / jobs + 1);
    const int jobCount = std::max(1, (passCount + perJob - 1) / perJob);
    // The device has run every job when ExecuteAsync returns, so the first few scratches live
    // on this stack frame and only a longer list of jobs takes its scratches from the heap.
    constexpr int kStackScratches = 4;
    alignas(ForwardShaderRenderLoopScratch) unsigned char stackScratches[kStackScratches][sizeof(ForwardShaderRenderLoopScratch)];
    ForwardShaderRenderLoopScratch* stackPointers[kStackScratches];
    GfxDeviceAsyncCommandArgs* stackArgs[kStackScratches];
    std::vector<ForwardShaderRenderLoopScratch*> heapPointers;
    std::vector<GfxDeviceAsyncCommandArgs*> heapArgs;
    ForwardShaderRenderLoopScratch** scratches = stackPointers;
    GfxDeviceAsyncCommandArgs** args = stackArgs;
    if (jobCount > kStackScratches)
    {
        heapPointers.resize(static_cast<size_t>(jobCount));
        heapArgs.resize(static_cast<size_t>(jobCount));
        scratches = heapPointers.data();
        args = heapArgs.data();
    }
    // Each slice starts where the walk of the passes before it left the callback nodes' queue.
    int32_t runningQueue = opaque ? 0 : kLastOpaqueRenderQueue + 1;
    uint32_t walked = 0;
    for (int j = 0; j < jobCount; ++j)
    {
        const uint32_t sliceFirst = static_cast<uint32_t>(std::min(passCount, j * perJob));
        for (; walked < sliceFirst; ++walked)
            runningQueue = std::max<int32_t>(runningQueue, loop->objects[loop->passes[walked].objectIndex].queue);
        ForwardShaderRenderLoopScratch* s = j < kStackScratches ? new (stackScratches[j]) ForwardShaderRenderLoopScratch()
                                                                : ORVEX_NEW(ForwardShaderRenderLoopScratch, kMemTempJobAlloc)();
        callerContext.CopyTo(s->shaderContext);
        context.Retain();
        s->context = &context;
        s->first = static_cast<uint32_t>(std::min(passCount, j * perJob));
        s->end = static_cast<uint32_t>(std::min(passCount, (j + 1) * perJob));
        s->firstQueue = opaque ? 0 : kLastOpaqueRenderQueue + 1;
        s->endQueue = opaque ? kLastOpaqueRenderQueue + 1 : 5000;
        s->startQueue = runningQueue;
        s->targetWidth = device.GetActiveTargetWidth();
        s->targetHeight = device.GetActiveTargetHeight();
        s->last = j == jobCount - 1;
        s->release = &ForwardShaderRenderLoopScratch::AfterRun;
        scratches[j] = s;
        args[j] = s;
    }
    // The device runs the jobs in order and calls each scratch's after-run clean-up.
    device.ExecuteAsync(jobCount, &RenderJob, args, loop, JobFence());
    for (int j = 0; j < jobCount; ++j)
    {
        if (j < kStackScratches)
            scratches[j]->~ForwardShaderRenderLoopScratch();
        else
            ORVEX_DELETE(scratches[j], kMemTempJobAlloc);
    }

    device.SetViewMatrix(context.m_ViewMatrix);
    RunCameraEvent(camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
    if (mainLightShadows)
        ClearShadowKeywords(context.GetPassContext());
    device.ReleaseRenderLoopArgument(loop);
}
