#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/RenderLoops/DrawState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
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
constexpr int kMinPassesPerJob = 128;

struct ObjectBuiltins
{
    int lightmapST = BuiltinVector("orvex_LightmapST");
    int dynamicLightmapST = BuiltinVector("orvex_DynamicLightmapST");
    int lodFade = BuiltinVector("orvex_LODFade");
    int worldTransformParams = BuiltinVector("orvex_WorldTransformParams");
    int sh[7] = { BuiltinVector("orvex_SHAr"), BuiltinVector("orvex_SHAg"), BuiltinVector("orvex_SHAb"), BuiltinVector("orvex_SHBr"),
                  BuiltinVector("orvex_SHBg"), BuiltinVector("orvex_SHBb"), BuiltinVector("orvex_SHC") };
};
const ObjectBuiltins& Builtins()
{
    static const ObjectBuiltins s_Builtins;
    return s_Builtins;
}

// The seven spherical-harmonics vectors of 27 coefficients (nine per colour channel).
void SetSphericalHarmonics(GfxDevice& device, const float sh[27])
{
    const ObjectBuiltins& b = Builtins();
    for (int c = 0; c < 3; ++c)
    {
        const float* k = sh + c * 9;
        SetBuiltinVector(device, b.sh[c], k[3], k[1], k[2], k[0] - k[6]);
        SetBuiltinVector(device, b.sh[3 + c], k[4], k[5], 3.0f * k[6], k[7]);
    }
    SetBuiltinVector(device, b.sh[6], sh[8], sh[17], sh[26], 1.0f);
}

// The loop of one list; the device releases it after its jobs (ReleaseRenderLoopArgument).
class ForwardShaderRenderLoop : public ThreadSharedObject
{
public:
    static ForwardShaderRenderLoop* Create()
    {
        void* block = AllocateLabelled(sizeof(ForwardShaderRenderLoop), kMemRenderer, alignof(ForwardShaderRenderLoop), __FILE__, __LINE__);
        return block != nullptr ? new (block) ForwardShaderRenderLoop() : nullptr;
    }
    ~ForwardShaderRenderLoop() override
    {
        if (context != nullptr)
            context->Release();
    }

    RenderLoopContext* context = nullptr; // one reference
    dynamic_array<RenderObjectData> objects{ kMemTempJobAlloc };
    dynamic_array<uint32_t> lightOffsets{ kMemTempJobAlloc };
    // Blocks are read in place: the buffer and every block in it start at the block's alignment.
    dynamic_array<uint8_t, alignof(ForwardLightsBlock)> lightBuffer{ kMemTempJobAlloc };
    dynamic_array<RenderPassData> passes{ kMemTempJobAlloc };
    dynamic_array<ForwardSortKey> sortKeys{ kMemTempJobAlloc };
    uint32_t loopFlags = 0; // bit 1 dynamic batching, bit 2 always
    bool opaque = true;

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

void RenderJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(args);
    const ForwardShaderRenderLoop& loop = *static_cast<const ForwardShaderRenderLoop*>(userData);
    GfxDevice& device = *scratch.device;
    const RenderLoopContext& context = *scratch.context;
    if (context.m_Queue == nullptr)
        return;
    const RenderNode* nodes = context.m_Queue->GetNodes();
    const ObjectBuiltins& builtins = Builtins();

    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    PendingBatch batch;
    batch.Reset(nodes, device, (loop.loopFlags & 2u) != 0);
    static const float kZeroSH[27] = {};
    float currentSH[27] = {};
    const float* currentSHSource = kZeroSH;
    SetSphericalHarmonics(device, currentSH);
    SetBuiltinVector(device, builtins.lightmapST, 1, 1, 0, 0);
    SetBuiltinVector(device, builtins.dynamicLightmapST, 1, 1, 0, 0);
    SetBuiltinVector(device, builtins.lodFade, 0, 0, 0, 0);

    DrawState previous;
    const ForwardLightsBlock* previousBlock = nullptr;
    bool afterForwardAdd = false;
    float worldSign = 0.0f;
    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const RenderPassData& entry = loop.passes[i];
        const RenderObjectData& object = loop.objects[entry.objectIndex];
        const RenderNode& node = nodes[object.nodeIndex];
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
        state.lightmapIndex = node.data.lightmapIndex;
        state.dynamicLightmapIndex = node.data.dynamicLightmapIndex;

        bool change = passType == kPassForwardAdd || afterForwardAdd || previousBlock == nullptr || CompareDrawState(previous, state) != kDrawStateSame ||
                      !SameLightBlocks(block, *previousBlock) || !batch.CanJoin(object.nodeIndex);
        afterForwardAdd = passType == kPassForwardAdd;

        // Per-object values: set only when they change, after the pending draws went out.
        // Forward-base passes take the block's coefficients, every other pass zeros.
        const float* wanted = passType == kPassForwardBase ? block.sh : kZeroSH;
        if (wanted != currentSHSource && std::memcmp(wanted, currentSH, sizeof(currentSH)) != 0)
        {
            batch.Flush();
            std::memcpy(currentSH, wanted, sizeof(currentSH));
            SetSphericalHarmonics(device, currentSH);
            change = true;
        }
        currentSHSource = wanted;
        const float sign = (node.transformType & 4u) ? -1.0f : 1.0f;
        if (sign != worldSign)
        {
            batch.Flush();
            worldSign = sign;
            SetBuiltinVector(device, builtins.worldTransformParams, 0, 0, 0, sign);
            change = true;
        }
        const Vector4f& st = node.data.lightmapScaleOffset;
        SetBuiltinVector(device, builtins.lightmapST, st.x, st.y, st.z, st.w);
        SetBuiltinVector(device, builtins.lodFade, std::fabs(node.lodFade), std::min(std::floor(16.0f * std::fabs(node.lodFade)), 15.0f) / 16.0f, 0, 0);

        if (change)
        {
            batch.Flush();
            previous = state;
            previousBlock = &block;
            if (passType == kPassVertex || passType == kPassVertexLM || passType == kPassVertexLMRGBM)
            {
                Matrix4x4f identity;
                identity.SetIdentity();
                device.SetWorldMatrix(identity);
            }
            const SharedMaterialData* shared = slot.shared;
            const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
            int32_t channels = -1;
            if (shared != nullptr && runtime != nullptr && object.subShaderIndex >= 0 && object.subShaderIndex < runtime->GetSubShaderCount())
                channels = ApplyMaterialPass(*runtime->GetSubShader(object.subShaderIndex)->GetPass(state.pass), *shared, object.shader, scratch.shaderContext);
            if (channels < 0)
                continue; // the pass cannot draw: nothing joins it
            batch.Start(static_cast<uint32_t>(channels));
        }
        if (passType == kPassForwardAdd)
            continue; // no additional lights are assigned, so no additive pass is drawn
        batch.Add(object.nodeIndex, object.submesh);
    }
    batch.Flush();
    device.SetOddNegativeScale(false);
    if (scissor)
        device.SetScissorRect(scissorRect);
    else
        device.DisableScissor();
}

bool IsProbeLit(const RenderNode& node)
{
    const uint32_t usage = node.data.GetLightProbeUsage();
    return (usage == kLightProbeUsageBlendProbes || usage == kLightProbeUsageProxyVolume) && node.data.lightmapIndex >= 0xFFFE;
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

bool IsPassAccepted(bool softVegetation, uint32_t passFlags, int32_t passType, bool lightmapped, bool rgbmLightmaps, bool vertexLit,
                    bool hasAdditionalLights, const SharedMaterialData* material)
{
    if ((passFlags & ShaderLab::kPassFlagSoftVegetation) != 0 && !softVegetation)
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
void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool disableDynamicBatching, bool clearFrameBuffer, uint32_t flags)
{
    (void)flags; // bit 7 keeps the VR device's viewport call out: no VR viewport is handed over yet
    if (!IsGfxDeviceCreated() || context.m_Camera == nullptr)
        return;
    GfxDevice& device = *GetMainGfxDevice();
    Camera& camera = *context.m_Camera;

    const QualitySettings* quality = GetQualitySettingsIfExists();
    const bool softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool rgbmLightmaps = false; // the device reports no RGBM lightmap support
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

    // The scene's ambient colours once per camera: its opaque list comes first.
    if (opaque)
        if (const RenderSettings* settings = GetRenderSettings())
            settings->SetupAmbient();
    float ambient[27] = {};
    if (s_AmbientProbe != nullptr)
        s_AmbientProbe(ambient);

    {
        // The light block: no lights are assigned (no lights exist in the scene yet), so every
        // object has the same block, written once; the ambient spherical harmonics go to
        // forward-base passes.
        ForwardLightsBlock block;
        std::memcpy(block.sh, ambient, sizeof(block.sh));
        block.mainLight = nullptr;
        block.mainLightOcclusion = 1.0f;
        block.additionalLightCount = 0;
        block.vertexLightCount = 0;
        block.lastAdditionalLightFade = 1.0f;
        block.lastVertexLightFade = 1.0f;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&block);
        loop->lightBuffer.assign(bytes, bytes + block.GetSize());
    }

    const RenderNode* nodes = context.m_Queue != nullptr ? context.m_Queue->GetNodes() : nullptr;
    for (uint32_t o = 0; o < loop->objects.size(); ++o)
    {
        RenderObjectData& object = loop->objects[o];
        const RenderNode& node = nodes[object.nodeIndex];
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        loop->lightOffsets[o] = 0; // every object shares the one block
        if (runtime == nullptr)
            continue;
        uint32_t objectFlags = 0;
        const bool lightmapped = node.data.lightmapIndex < 0xFFFE;
        if (lightmapped)
            objectFlags |= kObjectLightmapped;
        if (IsProbeLit(node))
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

        const ForwardLightsBlock& block = loop->Block(o);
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
            const uint32_t word = static_cast<uint32_t>(p) | static_cast<uint32_t>(pass->state.passType) << kPassWordTypeShift | objectWord;
            objectWord &= ~kPassWordFirstPass;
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

    // Rendering.
    device.SetViewMatrix(context.m_ViewMatrix);
    if (clearFrameBuffer)
        camera.ClearNoSkybox(false);
    loop->loopFlags = 4u;
    const GlobalShaderContext& callerContext = GetGlobalShaderContext();
    if (!disableDynamicBatching && !callerContext.jobifiedRendering)
        loop->loopFlags |= 2u;

    const int passCount = static_cast<int>(loop->passes.size());
    const int jobs = std::max(device.GetRenderJobCount(), 1);
    const int perJob = std::max(kMinPassesPerJob, passCount / jobs + 1);
    const int jobCount = std::max(1, (passCount + perJob - 1) / perJob);
    std::vector<ForwardShaderRenderLoopScratch*> scratches(static_cast<size_t>(jobCount));
    std::vector<GfxDeviceAsyncCommandArgs*> args(static_cast<size_t>(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        ForwardShaderRenderLoopScratch* s = ORVEX_NEW(ForwardShaderRenderLoopScratch, kMemTempJobAlloc)();
        callerContext.CopyTo(s->shaderContext);
        context.Retain();
        s->context = &context;
        s->first = static_cast<uint32_t>(std::min(passCount, j * perJob));
        s->end = static_cast<uint32_t>(std::min(passCount, (j + 1) * perJob));
        s->firstQueue = opaque ? 0 : kLastOpaqueRenderQueue + 1;
        s->endQueue = opaque ? kLastOpaqueRenderQueue + 1 : 5000;
        s->targetWidth = device.GetActiveTargetWidth();
        s->targetHeight = device.GetActiveTargetHeight();
        s->last = j == jobCount - 1;
        s->release = &ForwardShaderRenderLoopScratch::AfterRun;
        scratches[static_cast<size_t>(j)] = s;
        args[static_cast<size_t>(j)] = s;
    }
    // The device runs the jobs in order and calls each scratch's after-run clean-up.
    device.ExecuteAsync(jobCount, &RenderJob, args.data(), loop, JobFence());
    for (ForwardShaderRenderLoopScratch* s : scratches)
        ORVEX_DELETE(s, kMemTempJobAlloc);

    device.SetViewMatrix(context.m_ViewMatrix);
    device.ReleaseRenderLoopArgument(loop);
}
