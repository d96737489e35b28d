// Sections: the decisions (layer stencil table, shadow-mask mode, stencil references, draw-state
// reasons, clear set-up, classification, sort); the loop object and its G-buffer jobs;
// DoDeferredRenderLoop; the depth copy, the final pass, depth-normals and the left-overs' depth.
#include "Runtime/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/RenderLoopLighting.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DeferredLighting.h"
#include "Runtime/Shadows/ForwardShadows.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/DepthAndReplacementPasses.h"
#include "Runtime/RenderLoops/ForwardProbeSetup.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace renderjob_detail;

// Fills a G-buffer from the opaque objects, lights it and leaves the result in the camera target.
// DoDeferredRenderLoop copies the objects into a DeferredLoop, whose sort job and then classify
// job settle the drawing order, the receiver bounds and the left-overs that have to be drawn
// another way. RenderGBuffer splits the sorted list into render jobs that write surface data plus
// a stencil reference per object, and the later light draws test that stencil. Depth must be
// complete, copied where needed and published before reflections and lights sample it. An HDR
// camera accumulates light straight in its own target, while an LDR one uses a fourth G-buffer
// target that the final pass decodes. The small decision functions at the top touch no device
// state, and the jobs and the main function share them.
const char* const kCombineDepthNormalsShaderName = "Hidden/Internal-CombineDepthNormals";

// ---- Decisions ----------------------------------------------------------------------------------
LayerStencilTable BuildLayerStencilTable(uint32_t mask)
{
    // The stencil has four bits for excluded layers, handed out from bit 3 down in layer order.
    // With mask 0x700, layers 8, 9 and 10 get bits 3, 2 and 1. From the fifth excluded layer on,
    // an entry stays -1, although count still includes it, so a count above four tells that some
    // layers have no bit.
    LayerStencilTable table;
    table.excludedMask = mask;
    int32_t given = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        table.layerBits[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (given < 4)
            table.layerBits[layer] = 3 - given++;
        ++table.count;
    }
    return table;
}

// Intersects the culling masks of the lights that matter and returns the complement: the layers
// that at least one of them leaves out. Masks 0xFFFFFFFF and 0xFFFFFEFF intersect to 0xFFFFFEFF,
// which gives 0x100, layer 8. Without a counted light the result is 0, so no layer takes up a
// stencil bit.
uint32_t ComputeExcludedLayerMask(const ActiveLights& lights)
{
    uint32_t lit = 0xFFFFFFFFu;
    bool any = false;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        const ActiveLight& light = lights[i];
        // A light that draws nothing must not shrink the intersection. A zero culling mask would
        // otherwise mark all 32 layers as excluded and use up the four bits for nothing.
        if (!light.visible || light.offScreen || light.cullingMask == 0)
            continue;
        lit &= light.cullingMask;
        any = true;
    }
    return any ? ~lit : 0u;
}

// Translates the layers a light leaves out into the stencil bits the table gave them. With layer 8
// on bit 3, a light whose mask lacks layer 8 yields 0x8. A layer without a bit adds nothing, so
// the stencil cannot tell its pixels apart.
uint32_t ExcludedLayerStencilBits(const LayerStencilTable& table, uint32_t cullingMask)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && table.layerBits[layer] >= 0)
            bits |= 1u << table.layerBits[layer];
    return bits;
}

// Returns 0 without shadow masks, 1 when the device can bind five colour targets at once, and 2
// otherwise. Mode 1 gives the G-buffer a fifth target for the mask; in mode 2 the classification
// sends lightmapped objects to the left-overs instead, because there is no target to hold their
// mask.
int32_t ComputeShadowMaskMode(bool directionalShadowMask, bool localShadowMask, int32_t maxRenderTargets)
{
    if (!directionalShadowMask && !localShadowMask)
        return 0;
    return maxRenderTargets >= 5 ? 1 : 2;
}

// Builds the value an object writes into the stencil. The two flags are set for the negative case:
// no baked light, and beyond the shadow distance. An object that is baked, near and in no excluded
// layer therefore carries just the deferred bits and the device's base bits. A layer bit of -1
// adds nothing.
uint32_t MakeGBufferStencilReference(bool lightmapOrProbeLit, bool withinShadowDistance, int32_t layerStencilBit, int32_t deviceBaseBits)
{
    uint32_t reference = kGBufferStencilDeferred;
    if (!lightmapOrProbeLit)
        reference |= kGBufferStencilNoBakedLight;
    if (!withinShadowDistance)
        reference |= kGBufferStencilBeyondShadows;
    if (layerStencilBit >= 0)
        reference |= 1u << layerStencilBit;
    return reference | static_cast<uint32_t>(deviceBaseBits);
}

// Tells why the next draw cannot continue the previous one, 0 meaning that it can. The draw state
// decides first, then the stencil reference: 8 when just the shadow distance bit differs, 9 when
// the difference lies within the layer bits, and 1 for other mixtures, such as a layer bit
// together with the distance bit.
int32_t CompareDeferredDrawState(const DrawState& next, uint32_t nextReference, const DrawState& previous, uint32_t previousReference)
{
    const int32_t reason = CompareDrawState(previous, next);
    if (reason != kDrawStateSame)
        return reason;
    const uint32_t difference = nextReference ^ previousReference;
    if (difference == 0)
        return 0;
    if (difference == kGBufferStencilBeyondShadows)
        return 8;
    if ((difference & ~kGBufferStencilLayerBits) == 0)
        return 9;
    return 1;
}

// A camera that clears nothing keeps the depth and stencil it finds, so its G-buffer targets get a
// colour clear alone. The other clear modes wipe depth and stencil along with the colours.
GBufferClearSetup GetGBufferClearSetup(uint32_t cameraClearFlags)
{
    if (cameraClearFlags == kCameraClearNothing)
        return GBufferClearSetup{ 1u, 5u };
    return GBufferClearSetup{ 7u, 13u };
}

// Tests an object's nearest reach along the view axis against the shadow distance. The cheap test
// on the distance itself comes first; the box is projected just for objects that fail it.
bool IsWithinShadowDistance(float viewDistance, const Vector3f& extents, const Vector3f& viewRow2, float shadowDistance)
{
    if (viewDistance <= shadowDistance)
        return true;
    // The absolute view row times the extents is half the box's length along the view axis. For a
    // row of (0, 0, 1), an extent of 10 in z and a distance of 105, the near side lies at 95, so a
    // shadow distance of 100 still includes the object.
    const float reach = std::fabs(viewRow2.x) * extents.x + std::fabs(viewRow2.y) * extents.y + std::fabs(viewRow2.z) * extents.z;
    return viewDistance - reach <= shadowDistance;
}

namespace deferredloop_detail
{
// Keeps the sign and the upper seven exponent bits of the float, so a bucket spans a factor of
// four. Values from -2 down to just above -8 share bucket 0xC0, and -8 starts 0xC1. Such coarse
// steps leave room for the lightmap and state keys to group draws within a bucket. For negative
// values the bucket rises as the value falls, which agrees with the descending distance at the end
// of the sort.
inline uint32_t DeferredDistanceBucket(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits >> 24;
}
#define ORVEX_DEFERRED_ORDER(x, y)                                                                                                                   \
    do                                                                                                                                               \
    {                                                                                                                                                \
        if ((x) != (y))                                                                                                                              \
            return (x) < (y);                                                                                                                        \
    } while (0)
} // namespace deferredloop_detail

using namespace deferredloop_detail;

// Strict ordering for the sort: layering and queue first, as they are binding, then whatever saves
// state changes. It must return false for two equal objects, which is why the last steps compare
// with a plain less or greater. The nodes are read by index and have to stay in place while the
// sort runs.
bool CompareDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, const RenderNode* nodes, bool frontToBack)
{
    const RenderNode& na = nodes[a.nodeIndex];
    const RenderNode& nb = nodes[b.nodeIndex];
    ORVEX_DEFERRED_ORDER(a.layering, b.layering);
    ORVEX_DEFERRED_ORDER(a.queue, b.queue);
    const bool batchedA = na.data.staticBatchSubMeshCount != 0, batchedB = nb.data.staticBatchSubMeshCount != 0;
    // Two statically batched objects ignore distance altogether. Equal state and batch key put
    // them side by side, and the ascending first sub-mesh then lines up their ranges in the order
    // in which a combined draw can take them.
    if (batchedA && batchedB)
    {
        ORVEX_DEFERRED_ORDER(a.stateKey, b.stateKey);
        ORVEX_DEFERRED_ORDER(static_cast<int32_t>(na.staticBatchKey), static_cast<int32_t>(nb.staticBatchKey));
        return na.data.staticBatchFirstSubMesh < nb.data.staticBatchFirstSubMesh;
    }
    // A mixed pair puts the batched object first, so within one queue the static batches form a
    // block that other objects do not interrupt.
    if (batchedA != batchedB)
        return batchedA;
    if (frontToBack)
        ORVEX_DEFERRED_ORDER(DeferredDistanceBucket(a.distance), DeferredDistanceBucket(b.distance));
    // Both lightmap indices go into one key, the dynamic one in the upper half: dynamic 1 with
    // static 2 gives 0x10002. Objects that share both textures end up next to each other, and the
    // job then binds them once.
    const uint32_t lightmapA = static_cast<uint32_t>(na.data.dynamicLightmapIndex) << 16 | na.data.lightmapIndex;
    const uint32_t lightmapB = static_cast<uint32_t>(nb.data.dynamicLightmapIndex) << 16 | nb.data.lightmapIndex;
    ORVEX_DEFERRED_ORDER(lightmapA, lightmapB);
    ORVEX_DEFERRED_ORDER(a.stateKey, b.stateKey);
    if (a.staticBatchWord != b.staticBatchWord)
        return a.staticBatchWord > b.staticBatchWord;
    return a.distance > b.distance;
}
#undef ORVEX_DEFERRED_ORDER

// Mode 1 forces the distance buckets and mode 2 turns them off. Other modes leave the choice to
// the GPU: PowerVR hardware removes hidden opaque surfaces by itself, so there grouping by state
// is worth more than drawing near objects first.
bool DeferredFrontToBack(int32_t opaqueSortMode)
{
    if (opaqueSortMode == 1)
        return true;
    if (opaqueSortMode == 2)
        return false;
    return !GetGraphicsCapabilities().gl.isPowerVR;
}

// A sub-shader already chosen for the object wins; otherwise the shader's own entry for the
// deferred path is taken. A negative result means the shader cannot fill the G-buffer. The
// classification and the render job both ask here, so they agree on which objects are skipped.
int32_t DeferredSubShader(const RenderObjectData& object)
{
    if (object.subShaderIndex >= 0)
        return object.subShaderIndex;
    const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->pathSubShaders[4] : -1;
}

// Reduces a light's lightmapping mask to one mode, the lowest set bit deciding. Area lights are
// mode 2 whatever their mask says. An empty mask counts as 0x10001, whose bit 0 gives mode 0; a
// mask of 6 gives 2, and a mask of 4 gives 1.
int32_t GetDeferredLightingMode(const ActiveLight& light)
{
    if (light.lightData != nullptr && light.lightData->m_Type == kLightArea)
        return 2;
    const int32_t mask = light.lightmappingMask != 0 ? light.lightmappingMask : 0x10001;
    if (mask & 1)
        return 0;
    if (mask & 2)
        return 2;
    if (mask & 4)
        return 1;
    return 0;
}

// Makes one pass over the sorted objects and records per object whether it lies within the shadow
// distance and whether it is left over, while it grows the bounds of the shadow receivers. The
// flags run parallel to the object array, so the sort has to be finished first; reordering
// afterwards would attach flags to the wrong objects.
void ClassifyDeferredObjects(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes, const Matrix4x4f& view, float shadowDistance,
                             bool mainLightMode1, int32_t shadowMaskMode, const LightingEnvironment& lighting, dynamic_array<RenderObjectData>& leftOvers,
                             DeferredClassification& out)
{
    const size_t n = objects.size();
    leftOvers.reserve(n);
    out.leftOverReceivers = false;
    out.flags.resize_initialized(n, 0);
    // The third row of the view matrix gives the direction in which view depth is measured. It is
    // taken once here for the extent projection of all objects.
    const Vector3f row(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    auto grow = [&](const RenderNode& node) {
        const Vector3f lo = node.worldAABB.GetMin(), hi = node.worldAABB.GetMax();
        out.receiverMin = Vector3f(std::min(out.receiverMin.x, lo.x), std::min(out.receiverMin.y, lo.y), std::min(out.receiverMin.z, lo.z));
        out.receiverMax = Vector3f(std::max(out.receiverMax.x, hi.x), std::max(out.receiverMax.y, hi.y), std::max(out.receiverMax.z, hi.z));
        out.receiversGathered = true;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const RenderObjectData& object = objects[i];
        const RenderNode& node = nodes[object.nodeIndex];
        const bool receives = (node.data.flags & kRendererReceiveShadows) != 0;
        const bool within = IsWithinShadowDistance(object.viewDistance, node.worldAABB.m_Extent, row, shadowDistance);
        bool receiverAdded = false;
        // Receivers beyond the shadow distance do not enter the bounds. The caster jobs are set up
        // over these bounds, and distant objects would only stretch them.
        if (within)
        {
            out.flags[i] |= kDeferredObjectWithinShadowDistance;
            if (receives)
            {
                grow(node);
                receiverAdded = true;
            }
        }
        // No flag is set in this branch, since the render job finds the same negative sub-shader
        // and skips the object by itself. A receiver among these still needs shadows later, which
        // leftOverReceivers reports to the lighting so that it keeps the maps it draws.
        if (DeferredSubShader(object) < 0)
        {
            if (receiverAdded)
                out.leftOverReceivers = true;
            leftOvers.push_back(object);
            continue;
        }
        // An object can have a usable deferred sub-shader and still not go into the G-buffer: a
        // baked one when the main light is in mode 1, or a lightmapped one when there is no target
        // for its shadow mask. The flag is essential here, because otherwise the render job would
        // draw the object as well and it would appear twice.
        const bool baked = node.data.lightmapIndex < 0xFFFE || IsProbeLit(node, lighting);
        if ((baked && mainLightMode1) || (node.data.lightmapIndex != kNoLightmap && shadowMaskMode == 2))
        {
            if (within && receives)
            {
                grow(node);
                out.leftOverReceivers = true;
            }
            leftOvers.push_back(object);
            out.flags[i] |= kDeferredObjectLeftOver;
        }
    }
}

// ---- The loop and its G-buffer jobs ----------------------------------------------------------------
namespace deferredpath
{
// HDR needs both the camera's setting and a render texture in an HDR format. A camera that draws
// to the back buffer gets false and takes the path with a separate accumulation target and final
// pass.
bool CameraRendersHDR(const Camera& camera)
{
    const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    return camera.GetHDR() && target != nullptr && IsHDRRenderTextureFormat(target->GetColorFormat());
}

// Looks for the colour surface in a fixed order: explicit target buffers, then the camera's render
// texture, then the back buffer. CameraTargetDepth follows the same order, so colour and depth
// come from the same place.
RenderSurfaceBase* CameraTargetColor(Camera& camera, GfxDevice& device)
{
    if (camera.GetRendersIntoExplicitTargetBuffers())
        return camera.GetTargetColorBuffer(0);
    const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    return target != nullptr ? target->GetColorSurface() : device.GetBackBufferColor();
}

RenderSurfaceBase* CameraTargetDepth(Camera& camera, GfxDevice& device)
{
    if (camera.GetRendersIntoExplicitTargetBuffers())
        return camera.GetTargetDepthBuffer();
    const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    return target != nullptr ? target->GetDepthSurface() : device.GetBackBufferDepth();
}

// The size comes from the target texture, else from the back buffer surface, else from whatever
// target is active. The G-buffer, the depth copy and the viewports take their size from here, so
// they match the depth surface they are bound with.
void CameraTargetSize(Camera& camera, GfxDevice& device, int32_t& width, int32_t& height)
{
    const Texture* target = camera.GetCurrentTargetTexture();
    width = target != nullptr ? target->GetDataWidth() : device.GetBackBufferColor() != nullptr ? device.GetBackBufferColor()->width : device.GetActiveTargetWidth();
    height = target != nullptr ? target->GetDataHeight() : device.GetBackBufferColor() != nullptr ? device.GetBackBufferColor()->height : device.GetActiveTargetHeight();
}

// Binding and viewport belong together: the viewport is reset to the full surface each time, so a
// smaller one set by an earlier pass cannot clip the next.
void BindSurfaces(GfxDevice& device, int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, uint32_t flags, int32_t width, int32_t height)
{
    SetRenderTargetsFromSurfaces(device, count, colors, depth, 0, -1, 0, flags);
    device.SetViewport(RectInt{ 0, 0, width, height });
}

// The pair is a scale and an offset for a linear ramp over depth. At a shadow distance of 50 they
// are 0.2 and -9, so depth 45 gives 0 and depth 50 gives 1. A distance of zero or less yields
// zeros instead of a division by zero.
Vector4f ShadowFadeParameters(float shadowDistance)
{
    // Shadows fade out between 90 % and 100 % of the shadow distance.
    return Vector4f(shadowDistance > 0.0f ? 10.0f / shadowDistance : 0.0f, shadowDistance > 0.0f ? -9.0f : 0.0f, 0.0f, 0.0f);
}

void SetDeferredShadowFadeCenter(GfxDevice& device, const CullResults& results)
{
    static const int centerAndType = BuiltinVector("orvex_ShadowFadeCenterAndType");
    Vector4f center;
    float distance = 0.0f, radius = 0.0f;
    GetShadowFadeCenterAndRadius(results.shadowCulling.viewInfo, center, distance, radius);
    SetBuiltinVector(device, centerAndType, center.x, center.y, center.z, center.w);
}

// Uploads the sky ambient colour. In a linear-space project the stored gamma colour is converted
// first, apart from alpha, which is no colour. Without render settings the vector keeps its
// previous value.
void SetDeferredAmbient(GfxDevice& device)
{
    static const int ambient = BuiltinVector("orvex_Ambient");
    if (const RenderSettings* render = GetRenderSettings())
    {
        ColorRGBA sky = render->GetAmbientSkyColor();
        if (GetColorSpace() == 1)
            sky = ColorRGBA(GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b), sky.a);
        SetBuiltinVector(device, ambient, sky.r, sky.g, sky.b, sky.a);
    }
}
} // namespace deferredpath

using namespace deferredpath;

namespace deferredloop_detail
{

// State that the main thread fills and the sort, classify and render jobs read. It owns one
// reference each to the context and the lightmap data, dropped in the destructor. The constructor
// is private, so instances come from Create, on the job allocator. leftOvers points at the
// caller's list and is not owned.
class DeferredLoop : public ThreadSharedObject
{
public:
    static DeferredLoop* Create()
    {
        void* block = AllocateLabelled(sizeof(DeferredLoop), kMemTempJobAlloc, alignof(DeferredLoop), __FILE__, __LINE__);
        return block != nullptr ? new (block) DeferredLoop() : nullptr;
    }
    ~DeferredLoop() override
    {
        // Both pointers can still be null here: the lightmaps are acquired only when lightmap
        // settings exist.
        if (context != nullptr)
            context->Release();
        if (lightmaps != nullptr)
            lightmaps->Release();
    }

    RenderLoopContext* context = nullptr; // one reference
    dynamic_array<RenderObjectData> objects{ kMemTempJobAlloc };
    DeferredClassification classification;
    dynamic_array<RenderObjectData>* leftOvers = nullptr;
    LayerStencilTable layers;
    const DeviceStencilState* stencil = nullptr;
    bool frontToBack = true;
    bool dynamicBatching = false;
    bool reflections = false;
    bool mainLightMode1 = false;
    int32_t shadowMaskMode = 0;
    LightingEnvironment lighting; // captured before the jobs, read by each of them
    // The lightmaps of this render (one reference) and their decode values.
    SharedLightmapSettingsData* lightmaps = nullptr;
    float lightmapDecode[4] = { 1, 1, 0, 0 };
    float dynamicLightmapDecode[4] = { 1, 1, 0, 0 };
    // The proxy volumes as they were when the loop started, and the scene whose nodes'
    // reflection-probe blends the objects draw with (held by the context).
    ForwardProbeVolumes volumes;
    const SharedRendererScene* scene = nullptr;

private:
    DeferredLoop() = default;
};

// One render job's slice of the sorted objects.
struct DeferredRenderLoopScratch : GfxDeviceAsyncCommandArgs
{
    RenderLoopContext* context = nullptr; // one reference, dropped after the run
    GlobalShaderContext shaderContext;
    uint32_t first = 0, end = 0;

    // Gives back the reference RenderGBuffer took for this slice. Clearing the pointer afterwards
    // keeps a second call from releasing the context twice.
    static void AfterRun(GfxDeviceAsyncCommandArgs* self)
    {
        DeferredRenderLoopScratch* scratch = static_cast<DeferredRenderLoopScratch*>(self);
        if (scratch->context != nullptr)
            scratch->context->Release();
        scratch->context = nullptr;
    }
};

// Sorts the loop's own copy of the objects in place. The flag for distance order is read once, so
// all comparisons of a sort follow the same rule.
struct DeferredSortJob
{
    DeferredLoop* loop;
    const RenderNode* nodes;
    static void Run(void* data)
    {
        DeferredSortJob& job = *static_cast<DeferredSortJob*>(data);
        const RenderNode* nodes = job.nodes;
        const bool frontToBack = job.loop->frontToBack;
        SortRenderPassData(job.loop->objects.begin(), job.loop->objects.end(),
                           [nodes, frontToBack](const RenderObjectData& a, const RenderObjectData& b) { return CompareDeferredObjects(a, b, nodes, frontToBack); });
    }
};

// Has to follow the sort job, since the flags it writes are addressed by sorted position.
struct DeferredClassifyJob
{
    DeferredLoop* loop;
    const RenderNode* nodes;
    static void Run(void* data)
    {
        DeferredClassifyJob& job = *static_cast<DeferredClassifyJob*>(data);
        DeferredLoop& loop = *job.loop;
        ClassifyDeferredObjects(loop.objects, job.nodes, loop.context->m_ViewMatrix, loop.context->m_ShadowDistance, loop.mainLightMode1, loop.shadowMaskMode,
                                loop.lighting, *loop.leftOvers, loop.classification);
    }
};

// Draws one slice of the sorted objects into the bound G-buffer. Each object first updates its
// per-object values, then its deferred passes are compared with the last applied state. Equal
// neighbours join the running batch, and a change flushes the batch, applies the pass and sets the
// stencil reference. The loop is shared between slices and read-only here; what the job changes
// lives in its scratch.
void RenderGBufferJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    DeferredRenderLoopScratch& scratch = *static_cast<DeferredRenderLoopScratch*>(args);
    const DeferredLoop& loop = *static_cast<const DeferredLoop*>(userData);
    GfxDevice& device = *scratch.device;
    const RenderLoopContext& context = *scratch.context;
    if (context.m_Queue == nullptr)
        return;
    const RenderNode* nodes = context.m_Queue->GetNodes();
    SetLightmapDecodeProperties(loop.lightmapDecode, loop.dynamicLightmapDecode, scratch.shaderContext);
    BatchRenderer batch(device, nodes, loop.dynamicBatching, true, scratch.shaderContext.batchingOff, &scratch.shaderContext);
    // Per-object values: set only when they change, after the pending draws went out.
    LightmapScaleOffsetTracker lightmapScaleOffsets(batch);
    LodFadeTracker lodFade(batch);
    ProbeOcclusionTracker probeOcclusion(batch);
    SphericalHarmonicsTracker harmonics(batch);
    ForwardProbeTracker probeVolume;
    lightmapScaleOffsets.Reset();
    lodFade.Reset();
    probeOcclusion.Reset();
    harmonics.Reset();
    probeVolume.ResetVolume(device, loop.volumes);
    // Reflection probes: with deferred reflections they are added after the lights, and the
    // G-buffer's objects see none; otherwise each its own blend.
    ForwardProbeTracker reflections;
    // Reflections drawn from the separate buffer are added later, so objects must not add their
    // own on top. A black cube with full blend and neutral decode values makes that part of the
    // shader contribute zero, without a special shader variant.
    if (loop.reflections)
    {
        ReflectionProbeBlendData black{};
        for (ReflectionProbeBlendSlot& slot : black.slots)
        {
            slot.textureID = GetBlackCubeTextureID();
            slot.hdr[0] = slot.hdr[1] = 1.0f;
        }
        black.blendFactor = 1.0f;
        reflections.SetReflection(device, black);
    }
    const ReflectionProbeBlendData noProbes{};
    const LightProbes* probes = loop.lighting.probes;
    DrawState previous;
    uint32_t previousReference = 0;
    uint32_t lightmapWord = 0xFFFFFFFFu; // none set yet
    bool started = false;
    const int32_t baseBits = device.GetGlobalStencilRefBits();
    const bool shadowMaskTarget = loop.shadowMaskMode == 1;
    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const RenderObjectData& object = loop.objects[i];
        // Flags are looked up with the same index as the object, which holds because slices cut
        // the list without moving anything.
        if ((loop.classification.flags[i] & kDeferredObjectLeftOver) != 0)
            continue;
        const int32_t subShader = DeferredSubShader(object);
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        if (subShader < 0 || runtime == nullptr || subShader >= runtime->GetSubShaderCount())
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        const RenderNodeMaterial& slot = node.materials[object.materialIndex];
        if (slot.shared == nullptr)
            continue;
        lightmapScaleOffsets.Update(node);
        lodFade.Update(node.lodFade);
        // Probe-lit objects get harmonics interpolated for their node, the others the scene's
        // ambient harmonics. One of the two is passed on for each object, so values from the
        // previous object cannot leak into the next.
        const bool probeLit = probes != nullptr && IsProbeLit(node, loop.lighting);
        if (probeLit)
        {
            SphericalHarmonicsL2 probeSH;
            NodeProbeHarmonics(*probes, node, loop.lighting.indirectOutputScale, probeSH);
            harmonics.Update(probeSH.sh);
        }
        else
            harmonics.Update(loop.lighting.ambientSH);
        // New probes for this object: its first pass is applied again.
        const int32_t volume = probes != nullptr && node.data.GetLightProbeUsage() == kLightProbeUsageProxyVolume ? node.lightProbeProxyVolumeIndex : 0xFFFF;
        bool probesChanged = probeVolume.UpdateVolume(batch, volume, loop.volumes);
        // The G-buffer's shadow-mask target takes a probe-lit object's baked occlusion.
        probeOcclusion.Update(probes, node, probeLit && node.data.lightmapIndex == 0xFFFF && shadowMaskTarget);
        if (!loop.reflections)
        {
            // A node the scene has no blend for reflects the scene's default probe.
            const ReflectionProbeBlendData& blend = loop.scene != nullptr ? loop.scene->GetReflectionProbeBlend(object.nodeIndex) : noProbes;
            probesChanged = reflections.UpdateReflection(batch, blend) || probesChanged;
        }

        // Collects what a draw call cannot vary within a batch. Besides the sub-shader index,
        // which is kept to 15 bits, the subShader field carries marker bits above it, so that one
        // comparison covers mirroring and LOD fading as well.
        DrawState state;
        state.material = slot.shared;
        state.shader = object.shader;
        state.subShader = static_cast<uint32_t>(subShader) & 0x7FFFu;
        // Mirrored objects have reversed triangle winding, so they need a different culling sign
        // and cannot share a state with unmirrored ones.
        if (node.transformType & 4u)
            state.subShader |= kDrawStateOddNegativeScale;
        // The sign of the fade selects between two markers. A level fading in and one fading out
        // therefore never count as the same state, even when material and pass agree.
        if (node.lodFade != 0.0f)
            state.subShader |= node.lodFade < 0.0f ? 0x30000u : 0x10000u;
        state.SetLightmapIndices(node.data.lightmapIndex, node.data.dynamicLightmapIndex);
        const bool baked = node.data.lightmapIndex < 0xFFFE || probeLit;
        // Lightmapped and probe-lit objects carry per-object values an instance cannot.
        const uint32_t batchFlags = baked ? node.drawFlags & ~uint32_t(kRenderNodeMayInstance) : node.drawFlags;
        const bool within = (loop.classification.flags[i] & kDeferredObjectWithinShadowDistance) != 0;
        const int32_t layerBit = node.layer < 32 ? loop.layers.layerBits[node.layer] : -1;
        // The device's base bits are left out here and added when the state is set. The comparison
        // with the previous reference then looks at the object's own bits alone.
        const uint32_t reference = MakeGBufferStencilReference(baked, within, layerBit, 0);
        const ShaderLab::SubShader* sub = runtime->GetSubShader(subShader);
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            const ShaderLab::Pass* pass = sub->GetPass(p);
            if (pass->state.passType != kPassDeferred)
                continue;
            // A material can switch off passes by tag. A disabled deferred pass is skipped without
            // touching the running batch, which may go on with the next object.
            bool disabled = false;
            for (ShaderTagID tag : slot.shared->disabledShaderPasses)
                disabled = disabled || tag == GetPassTypeTag(kPassDeferred);
            if (disabled)
                continue;
            state.pass = p;
            // A pass is applied again for the first draw, after new probes, after a difference in
            // state or stencil reference, or when the batch itself cannot take the node. The order
            // matters little for the result, but the batch is asked last because that question is
            // needed only when the rest matches.
            const bool change = !started || probesChanged || CompareDeferredDrawState(state, reference, previous, previousReference) != 0 ||
                                batch.NeedsNewBatch(node, batchFlags) != kBatchJoins;
            if (change)
            {
                // Pending draws belong to the old state, so they must go out before a keyword,
                // lightmap or stencil value changes. Flushing later would draw them with this
                // object's settings.
                batch.Flush();
                previous = state;
                previousReference = reference;
                started = true;
                probesChanged = false;
                SetLodFadeKeywords(scratch.shaderContext, node.lodFade);
                SetWorldTransformSign(device, (node.transformType & 4u) != 0);
                // The node's lightmaps (their textures and keywords) and its baked shadow mask.
                const uint32_t word = static_cast<uint32_t>(node.data.lightmapIndex) << 16 | node.data.dynamicLightmapIndex;
                if (loop.lightmaps != nullptr && word != lightmapWord)
                {
                    lightmapWord = word;
                    SetupLightmapShaderState(device, *loop.lightmaps, node.data.lightmapIndex, node.data.dynamicLightmapIndex, scratch.shaderContext);
                }
                SetupGBufferShadowMaskShaderState(device, shadowMaskTarget, loop.lightmaps, node.data.lightmapIndex, scratch.shaderContext);
                const int32_t handle =
                    batch.ApplyShaderPass(scratch.shaderContext, *slot.shared, object.shader, *const_cast<ShaderLab::Pass*>(pass), node.drawFlags, false);
                if (handle < 0)
                {
                    // Nothing valid is bound after a failed pass, yet previous already describes
                    // it. Resetting started forces the next pass to be applied in full instead of
                    // joining a state that was never set.
                    started = false;
                    continue;
                }
                device.SetStencilState(loop.stencil, static_cast<int>(reference) | baseBits);
            }
            batch.Add(object.nodeIndex, object.submesh);
        }
    }
    // The last batch has no following state change to push it out. After that the instancing
    // keyword and the mirrored sign are reset, as the final object may have left either one on.
    batch.Flush();
    static const int32_t instancing = ShaderKeywordRegistry::FindOrAdd("INSTANCING_ON");
    scratch.shaderContext.keywords.Disable(instancing);
    device.SetOddNegativeScale(false);
}

// Takes a temporary target without depth from the camera stack, with nearest filtering because the
// lighting reads it pixel by pixel. Returns null when none can be had, and the callers below bind
// and publish around an empty slot.
RenderTexture* MakeGBufferTarget(CameraStackRenderingState& stack, int32_t type, int32_t width, int32_t height, int32_t format, bool linear)
{
    // Without the linear flag a linear-space project reads and writes the target through sRGB.
    const uint32_t flags = !linear && GetColorSpace() == 1 ? uint32_t(RenderTexture::kFlagSRGB) : 0u;
    RenderTexture* texture = GetTemporaryBuiltinRenderTexture(stack, type, width, height, 0, format, flags, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred GBuffer");
    texture->SetFilterMode(kTexFilterNearest);
    RenderTexture::EnsureCreated(texture);
    return texture;
}

// The G-buffer: targets, clears, the render jobs.
void RenderGBuffer(DeferredLoop& loop, Camera& camera, CameraStackRenderingState& stack, GBufferTargets& out, JobFence& dependency,
                   RenderSurfaceBase* explicitDepth)
{
    GfxDevice& device = *GetMainGfxDevice();
    device.SetOddNegativeScale(false);
    StencilStateDesc stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xFF;
    stencil.writeMask = 0xEF;
    // Compare function 8 is Always: each G-buffer draw that passes the depth test may write its
    // reference. The write mask 0xEF leaves bit 0x10 of the stencil as it was.
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = 2;
    loop.stencil = device.CreateStencilState(stencil);

    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Normals and accumulation get the more precise format where the device supports it and fall
    // back to format 0 otherwise. Both are made with the linear flag, as their contents must not
    // pass through an sRGB conversion.
    const int32_t precise = caps.renderTextureFormatSupported[8] ? 8 : 0;
    out.targets[0] = MakeGBufferTarget(stack, 10, width, height, 0, false);
    out.targets[1] = MakeGBufferTarget(stack, 11, width, height, 0, false);
    out.targets[2] = MakeGBufferTarget(stack, 12, width, height, precise, true);
    out.targets[3] = out.hdr ? nullptr : MakeGBufferTarget(stack, 13, width, height, precise, true);
    out.targets[4] = loop.shadowMaskMode == 1 ? MakeGBufferTarget(stack, 16, width, height, 0, true) : nullptr;
    // An HDR camera still has four targets in the count although the fourth texture is null: its
    // place is filled with the camera's own colour surface when the targets are bound together.
    out.count = loop.shadowMaskMode == 1 ? 5 : 4;

    RenderSurfaceBase* cameraColor = CameraTargetColor(camera, device);
    RenderSurfaceBase* depth = explicitDepth != nullptr ? explicitDepth : CameraTargetDepth(camera, device);
    // The camera's colour gets its own clear with the background colour. It has to happen here,
    // since the common clear further down writes zero to each bound target and would wipe the
    // background.
    if (out.hdr)
    {
        BindSurfaces(device, 1, &cameraColor, depth, 0, width, height);
        camera.ClearNoSkybox(true);
    }
    const GBufferClearSetup setup = GetGBufferClearSetup(camera.GetClearFlags());
    // The shadow mask is cleared on its own because it starts at one, which stands for unshadowed,
    // whereas the other targets start at zero.
    if (out.targets[4] != nullptr)
    {
        RenderTexture::SetActive(out.targets[4]);
        ClearRenderTarget(device, setup.clearFlags, ColorRGBA(1, 1, 1, 1), 1.0f, 0);
    }
    RenderSurfaceBase* own[4] = {};
    int32_t ownCount = 0;
    for (int32_t t = 0; t < (out.hdr ? 3 : 4); ++t)
        own[ownCount++] = out.targets[t] != nullptr ? out.targets[t]->GetColorSurface() : nullptr;
    BindSurfaces(device, ownCount, own, depth, setup.bindFlags, width, height);
    const float zero[4] = { 0, 0, 0, 0 };
    device.Clear(setup.clearFlags, zero, 1.0f, 0);
    if ((setup.clearFlags & 2u) != 0)
        camera.DrawEyeOcclusionMesh();
    // The second binding adds what the zero clear had to leave alone: the camera colour in slot 3
    // for HDR and the shadow mask in slot 4. An LDR camera without a mask already has its final
    // binding and skips this.
    if (out.hdr || out.targets[4] != nullptr)
    {
        RenderSurfaceBase* all[5] = {};
        for (int32_t t = 0; t < 4; ++t)
            all[t] = t == 3 && out.hdr ? cameraColor : (out.targets[t] != nullptr ? out.targets[t]->GetColorSurface() : nullptr);
        if (out.targets[4] != nullptr)
            all[4] = out.targets[4]->GetColorSurface();
        BindSurfaces(device, out.count, all, depth, setup.bindFlags, width, height);
    }
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    if (IVRDevice* vr = GetVRDevice())
        vr->SetViewport(camera.GetNormalizedViewportRect());
    RunCameraEvent(camera, kCameraEventBeforeGBuffer);
    // The lightmaps the jobs draw with, and their decode values.
    if (LightmapSettings* lightmaps = GetLightmapSettings())
    {
        loop.lightmaps = lightmaps->AcquireSharedData();
        lightmaps->GetLightmapDecodeValues(loop.lightmapDecode);
        lightmaps->GetRealtimeLightmapDecodeValues(loop.dynamicLightmapDecode);
    }

    // The +1 rounds the slice size up so that no remainder makes an extra job. With 1000 objects
    // and 4 jobs a slice has 251 objects, and the slices end at 251, 502, 753 and 1000. A large
    // minimum size lowers the job count, and an empty list still gives one job with an empty
    // range.
    const int32_t n = static_cast<int32_t>(loop.objects.size());
    const int32_t k = std::max(device.GetRenderJobCount(), 1);
    const int32_t perJob = std::max(device.GetMinRenderJobSize(), n / k + 1);
    const int32_t jobCount = std::max(1, (n + perJob - 1) / perJob);
    std::vector<DeferredRenderLoopScratch*> scratches(static_cast<size_t>(jobCount));
    std::vector<GfxDeviceAsyncCommandArgs*> args(static_cast<size_t>(jobCount));
    // The shader context is copied after the event before the G-buffer has run, so values set by
    // its command buffers reach the jobs. A copy per job lets each one switch keywords without
    // disturbing its neighbours or the main thread.
    const GlobalShaderContext& callerContext = GetGlobalShaderContext();
    for (int32_t j = 0; j < jobCount; ++j)
    {
        DeferredRenderLoopScratch* s = ORVEX_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)();
        callerContext.CopyTo(s->shaderContext);
        // One reference per slice keeps the context alive for as long as its job needs it;
        // AfterRun drops it again.
        loop.context->Retain();
        s->context = loop.context;
        s->first = static_cast<uint32_t>(std::min(n, j * perJob));
        s->end = static_cast<uint32_t>(std::min(n, (j + 1) * perJob));
        s->release = &DeferredRenderLoopScratch::AfterRun;
        scratches[static_cast<size_t>(j)] = s;
        args[static_cast<size_t>(j)] = s;
    }
    device.ExecuteAsync(jobCount, &RenderGBufferJob, args.data(), &loop, dependency);
    dependency = JobFence();
    RunCameraEvent(camera, kCameraEventAfterGBuffer);
    for (DeferredRenderLoopScratch* s : scratches)
        ORVEX_DELETE(s, kMemTempJobAlloc);
}

// Without an accumulation target the light buffer property falls back to white, so the pass never
// samples a texture left over from another camera.
void SetFinalPassSource(GlobalShaderContext& context, RenderTexture* accumulation)
{
    static const FastPropertyName lightBuffer("_LightBuffer");
    const float scale[2] = { 1, 1 }, offset[2] = { 0, 0 };
    context.properties.SetTextureWithScaleOffset(lightBuffer, accumulation != nullptr ? static_cast<Texture*>(accumulation) : GetWhiteTexture(), scale, offset);
}

// LDR only: the accumulation decoded into the camera target by pass 1.
void RenderFinalPass(Camera& camera, Material& material, RenderTexture* accumulation, RenderSurfaceBase* depth)
{
    GfxDevice& device = *GetMainGfxDevice();
    device.SetOddNegativeScale(false);
    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    RenderSurfaceBase* color = CameraTargetColor(camera, device);
    BindSurfaces(device, 1, &color, depth != nullptr ? depth : CameraTargetDepth(camera, device), 0, width, height);
    // Wireframe would reduce the full-screen quad to the edges of its triangles, so it is turned
    // off for this pass and put back to the caller's setting at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    GlobalShaderContext& context = GetGlobalShaderContext();
    context.properties.SetFloat(FastPropertyName::IndexOf("_StencilNonBackground"), 128.0f);
    camera.ClearNoSkybox(true);
    SetFinalPassSource(context, accumulation);
    RunCameraEvent(camera, kCameraEventBeforeFinalPass);
    {
        GfxDeviceMatrixScope scope(device);
        LoadBlitOrthoMatrices(device);
        // A negative result means the pass could not be applied. The quad is then skipped, as it
        // would be drawn with whatever shader was bound before.
        if (material.SetPass(1, context, 0) >= 0)
            DrawBlitQuad(device, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f, false);
    }
    RunCameraEvent(camera, kCameraEventAfterFinalPass);
    device.SetWireframe(wireframe);
}

// Process-wide material slots, of which the main loop uses 0 for lighting and 1 for reflections.
// Kinds outside 0 to 2 are clamped to the nearest slot, so distinct kinds beyond that range would
// share a material.
PPtr<Material>& DeferredMaterialSlot(int32_t kind)
{
    static PPtr<Material> s_Slots[3];
    return s_Slots[std::clamp(kind, 0, 2)];
}
} // namespace deferredloop_detail

// ---- DoDeferredRenderLoop ------------------------------------------------------------------------
bool DoDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& leftOvers,
                          CullResults& results, DeferredOutputs& out)
{
    // The outputs are reset before the first test, so a false return leaves no textures from an
    // earlier call in them. The early returns also come before the keywords and the object list
    // are touched, which lets the caller choose another path.
    out = DeferredOutputs();
    GraphicsSettings* settings = GetGraphicsSettings();
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    if (!IsGfxDeviceCreated() || context.m_Camera == nullptr || settings == nullptr || stack == nullptr)
        return false;
    GlobalShaderContext& shaderContext = GetGlobalShaderContext();
    // Keywords are saved before this loop switches the HDR keyword or its passes change others,
    // and are restored on the way out.
    const ShaderKeywordSet savedKeywords = shaderContext.keywords;
    Material* material = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).CreateMaterial(DeferredMaterialSlot(0), 2);
    if (material == nullptr)
        return false;
    GfxDevice& device = *GetMainGfxDevice();
    Camera& camera = *context.m_Camera;

    DeferredLoop* loop = DeferredLoop::Create();
    if (loop == nullptr)
        return false;
    // This reference belongs to the loop object and is dropped by its destructor, apart from the
    // references of the individual slices.
    context.Retain();
    loop->context = &context;
    const BuildSettings* build = FindBuildSettings();
    loop->dynamicBatching = !shaderContext.batchingOff && (build == nullptr || build->enableDynamicBatching);
    // The sort works on a copy, so the caller's opaque list keeps its order.
    loop->objects.assign(opaque.begin(), opaque.end());
    loop->frontToBack = DeferredFrontToBack(camera.GetOpaqueSortMode());
    loop->leftOvers = &leftOvers;
    const RenderNode* nodes = context.m_Queue != nullptr ? context.m_Queue->GetNodes() : nullptr;
    CaptureLightingEnvironment(loop->lighting, GetLightmapSettings(), GetRenderSettings(), context.m_Queue != nullptr ? context.m_Queue->GetLightProbes() : nullptr);
    loop->volumes.Capture();
    loop->scene = context.m_SharedScene;

    const ActiveLights& lights = results.activeLights;
    // When the cull has a main light, it is the first entry of the list. Both this flag and the
    // shadow-mask mode are inputs of the classification and have to be set before its job is
    // scheduled.
    if (lights.hasMainLight && lights.size() > 0)
        loop->mainLightMode1 = GetDeferredLightingMode(lights[0]) == 1;
    loop->shadowMaskMode = ComputeShadowMaskMode(lights.directionalShadowMask, lights.localShadowMask, GetGraphicsCapabilities().maxMRTs);

    DeferredSortJob sortJob{ loop, nodes };
    DeferredClassifyJob classifyJob{ loop, nodes };
    JobFence classified;
    // Classification depends on the sort's fence, so the two run in order on worker threads while
    // the main thread sets up the device. Without a job queue both run right here, in the same
    // order.
    if (nodes != nullptr && HasJobQueue())
    {
        JobFence sorted;
        ScheduleJob(sorted, &DeferredSortJob::Run, &sortJob);
        ScheduleJobDepends(classified, &DeferredClassifyJob::Run, &classifyJob, sorted);
    }
    else if (nodes != nullptr)
    {
        DeferredSortJob::Run(&sortJob);
        DeferredClassifyJob::Run(&classifyJob);
    }

    // Ambient for the G-buffer passes, in the project's colour space.
    static const int lightmapFade = BuiltinVector("orvex_LightmapFade");
    SetDeferredShadowFadeCenter(device, results);
    SetDeferredAmbient(device);
    const Vector4f fade = ShadowFadeParameters(context.m_ShadowDistance);
    if (RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture()))
        RenderTexture::EnsureCreated(target);
    // The sort and classify jobs do not read the layer table, so it can be filled while they run.
    // The G-buffer jobs do read it, as well as the reflections flag set below, and both must be in
    // place before RenderGBuffer.
    loop->layers = BuildLayerStencilTable(ComputeExcludedLayerMask(lights));

    // The mode first: reflections turned off make no material (and report no shader short of passes).
    const auto& reflectionSettings = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
    Material* reflections = reflectionSettings.m_Mode != 0 ? reflectionSettings.CreateMaterial(DeferredMaterialSlot(1), 1) : nullptr;
    loop->reflections = reflections != nullptr;
    shaderContext.lightingDone = false;
    // While the G-buffer is drawn, the last two components of the fade vector are 1. They are set
    // again from the plain fade parameters, where they are 0, before the lights are drawn.
    SetBuiltinVector(device, lightmapFade, fade.x, fade.y, 1.0f, 1.0f);

    // The background test of the final pass and the reflections' composite.
    shaderContext.properties.SetFloat(FastPropertyName::IndexOf("_StencilNonBackground"), 128.0f);
    GBufferTargets gbuffer;
    gbuffer.hdr = CameraRendersHDR(camera);
    static const int32_t hdrKeyword = ShaderKeywordRegistry::FindOrAdd("ORVEX_HDR_ON");
    if (gbuffer.hdr)
        shaderContext.keywords.Enable(hdrKeyword);
    else
        shaderContext.keywords.Disable(hdrKeyword);
    RenderSurfaceBase* explicitDepth = camera.GetRendersIntoExplicitTargetBuffers() ? camera.GetTargetDepthBuffer() : nullptr;
    RenderGBuffer(*loop, camera, *stack, gbuffer, classified, explicitDepth);
    // The first G-buffer target stands in as the depth output until a real depth copy exists;
    // depthTextureMade tells the caller which of the two it received.
    out.depthTexture = gbuffer.targets[0];
    CompleteJobFence(classified);
    DeferredClassification& classification = loop->classification;
    // The small margin gives flat bounds some thickness. A single ground plane has equal minimum
    // and maximum height, and would otherwise be a box without volume. With no receivers the
    // preparation gets default bounds instead.
    if (classification.receiversGathered)
    {
        classification.receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        classification.receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }
    // The lights' shadow caster jobs need the receivers the classification gathered.
    PreparedLights prepared;
    PrepareDeferredLights(results, context.GetShadowMapCache(),
                          classification.receiversGathered ? MinMaxAABB(classification.receiverMin, classification.receiverMax) : MinMaxAABB(), prepared);

    RenderSurfaceBase* depthSurface = explicitDepth != nullptr ? explicitDepth : CameraTargetDepth(camera, device);
    const RenderTexture* cameraTarget = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    // A camera drawing into explicit target buffers samples the depth buffer it was given.
    TextureID depthID = explicitDepth != nullptr ? explicitDepth->textureID : cameraTarget != nullptr ? cameraTarget->GetDepthTextureID() : TextureID(0);
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool depthSampling = caps.renderTextureFormatSupported[RenderTexture::kFormatDepth];
    const bool mainDirectionalShadows = lights.hasMainLight && lights.size() > 0 && lights[0].lightData != nullptr &&
                                        lights[0].lightData->m_Type == kLightDirectional && lights[0].castsShadows;
    // Left-overs are missing from the G-buffer's depth, so they are added when a depth texture is
    // requested or the main directional light casts shadows. This comes before the depth copy;
    // afterwards the copy would lack them.
    if (depthSampling && ((camera.GetDepthTextureMode() & kDepthTextureDepth) != 0 || mainDirectionalShadows))
    {
        RenderLeftOversIntoDepth(context, leftOvers, gbuffer.targets[0] != nullptr ? gbuffer.targets[0]->GetColorSurface() : nullptr, depthSurface,
                                 (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0);
        // The depth pass has bound the first G-buffer target as colour. An HDR camera accumulates
        // in its own target, which is therefore bound again here.
        if (gbuffer.hdr)
        {
            RenderSurfaceBase* color = CameraTargetColor(camera, device);
            int32_t w = 0, h = 0;
            CameraTargetSize(camera, device, w, h);
            BindSurfaces(device, 1, &color, depthSurface, 0, w, h);
        }
    }
    if (RenderTexture* copy = CopyDeferredDepth(device, camera))
    {
        out.depthTexture = copy;
        depthID = copy->GetTextureID();
        out.depthTextureMade = true;
    }
    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    // An ID of 0 means there is no depth that a shader could sample, as with a back buffer that
    // was not copied. The depth properties then keep what they had.
    if (depthSampling && depthID != 0)
    {
        const float tw = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f, th = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
        shaderContext.properties.SetTextureFromID(FastPropertyName::IndexOf("_CameraDepthTexture"), depthID, width, height, tw, th);
        shaderContext.properties.SetTextureFromID(FastPropertyName::IndexOf("_LastCameraDepthTexture"), depthID, width, height, tw, th);
    }
    static const char* const kGBufferNames[5] = { "_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3",
                                                  "_CameraGBufferTexture4" };
    // Null slots are passed over, so with HDR the name of the fourth texture is not updated: the
    // light is already in the camera target.
    for (int32_t t = 0; t < gbuffer.count; ++t)
        if (gbuffer.targets[t] != nullptr)
            shaderContext.properties.SetTexture(FastPropertyName::IndexOf(kGBufferNames[t]), gbuffer.targets[t]);

    // The reflections come before the lights and go into the same accumulation. The null fourth
    // target of an HDR camera tells the composite to use the camera target.
    if (loop->reflections)
    {
        RenderTexture* buffer = RenderDeferredReflections(camera, results, *reflections, gbuffer.hdr, loop->lighting);
        if (buffer != nullptr)
            CompositeDeferredReflections(camera, *reflections, buffer, gbuffer.targets[3], depthSurface, gbuffer.hdr);
    }

    // From here on the vector holds the fade parameters unchanged, as the light passes expect
    // them, in place of the G-buffer values.
    SetBuiltinVector(device, lightmapFade, fade.x, fade.y, fade.z, fade.w);
    DeferredLightingTargets lightTargets;
    lightTargets.accumulation = gbuffer.hdr ? dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture()) : gbuffer.targets[3];
    lightTargets.depth = depthSurface;
    lightTargets.normals = gbuffer.targets[2];
    lightTargets.hdr = gbuffer.hdr;
    RenderDeferredLighting(camera, results, prepared, *material, 0, lightTargets, fade, loop->layers, classification.leftOverReceivers, true, true, nullptr,
                           nullptr);
    RunCameraEvent(camera, kCameraEventAfterLighting);
    shaderContext.lightingDone = true;

    // With HDR nothing is left to decode, but both events still fire so that command buffers
    // attached to them run whichever path the camera takes.
    if (gbuffer.hdr)
    {
        RunCameraEvent(camera, kCameraEventBeforeFinalPass);
        RunCameraEvent(camera, kCameraEventAfterFinalPass);
    }
    else
    {
        RenderFinalPass(camera, *material, gbuffer.targets[3], explicitDepth);
        out.lightBuffer = gbuffer.targets[3];
    }

    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
        out.depthNormalsTexture = CombineDepthNormals(camera);

    // The final pass and the depth-normals pass may have left another target bound. What is drawn
    // after this loop expects the camera's own target.
    ActivateCameraTarget(camera);
    // The G-buffer leaves its layer and shadow bits in the stencil. Cameras that ask for it get
    // zeros back, so that later stencil tests do not run into them.
    if (camera.GetClearStencilAfterLighting())
    {
        const float zero[4] = { 0, 0, 0, 0 };
        device.Clear(4, zero, 1.0f, 0);
    }
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetOddNegativeScale(false);
    // Only the sign: the rest of the vector is not the loop's.
    static const int worldTransformParams = BuiltinVector("orvex_WorldTransformParams");
    if (worldTransformParams >= 0)
        device.GetBuiltinParamValues().GetVector(worldTransformParams)[3] = 1.0f;
    // Drops the references to caster jobs, including those of lights that were prepared but not
    // drawn.
    ReleaseDeferredLights(prepared);
    // A camera with buffers of its own draws on into them.
    if (explicitDepth != nullptr)
    {
        RenderSurfaceBase* color = camera.GetTargetColorBuffer(0);
        BindSurfaces(device, 1, &color, explicitDepth, 0, width, height);
    }
    // The loop object is handed to the device instead of being released directly, since its
    // G-buffer jobs were given the same pointer as their argument. It must not be used after this
    // line.
    device.ReleaseRenderLoopArgument(loop);
    shaderContext.keywords = savedKeywords;
    return true;
}

// ---- Depth copy, depth-normals and the left-overs' depth ---------------------------------------
RenderTexture* CopyDeferredDepth(GfxDevice& device, Camera& camera)
{
    const RendererKind kind = device.GetRenderer();
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    // Applies to the two OpenGL renderers alone, where sampling a depth texture that is also bound
    // for testing has undefined results. The lights need both at once, so they sample a copy. On
    // other renderers null tells the caller to go on with the camera's depth.
    if ((kind != kRendererOpenGLES3x && kind != kRendererOpenGLCore) || stack == nullptr)
        return nullptr;
    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    // The copy follows the target's depth precision: format 1 gives 16 bits, format 0 none, and
    // the rest, like the back buffer, 24 bits.
    const int32_t depthBits = target != nullptr ? (target->GetDepthFormat() == 1 ? 16 : target->GetDepthFormat() == 0 ? 0 : 24) : 24;
    RenderTexture* copy = GetTemporaryBuiltinRenderTexture(*stack, 5, width, height, depthBits, RenderTexture::kFormatDepth, RenderTexture::kFlagSRGB, 1, 0);
    if (copy == nullptr)
        return nullptr;
    copy->SetName("Deferred Depth");
    copy->SetFilterMode(kTexFilterNearest);
    RenderTexture::EnsureCreated(copy);
    device.CopyDepthToTexture(copy->GetColorSurface(), copy->GetDepthSurface());
    return copy;
}

// Draws the combined depth and normals texture with one full-screen pass and publishes it under
// its current and last name. It runs after the G-buffer and depth textures have been published.
// Its own texture stays active at the end, so the caller has to bind the camera target again.
RenderTexture* CombineDepthNormals(Camera& camera)
{
    static int32_t s_Material = 0;
    // The material is kept by instance ID, so one that was destroyed in the meantime reads as null
    // and is made again. If the shader cannot be found, the ID stays 0 and the next call searches
    // anew.
    Material* material = PPtr<Material>::Dereference(s_Material);
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(kCombineDepthNormalsShaderName)) : nullptr;
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateMaterial(shader, 61);
        s_Material = material != nullptr ? material->GetInstanceID() : 0;
        if (material == nullptr)
            return nullptr;
    }
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    if (stack == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = *GetMainGfxDevice();
    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    RenderTexture* texture = GetTemporaryBuiltinRenderTexture(*stack, 4, width, height, 0, RenderTexture::kFormatARGB32, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormals");
    texture->SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(texture);
    const float clear[4] = { 0.5f, 0.5f, 1.0f, 1.0f };
    // This colour is what remains if the pass cannot be applied: the texture is still published,
    // but then holds the clear value in each pixel.
    device.Clear(1, clear, 1.0f, 0);
    GlobalShaderContext& context = GetGlobalShaderContext();
    {
        GfxDeviceMatrixScope scope(device);
        LoadBlitOrthoMatrices(device);
        if (material->SetPass(0, context, 0) >= 0)
            DrawBlitQuad(device, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f, false);
    }
    static const FastPropertyName current("_CameraDepthNormalsTexture"), last("_LastCameraDepthNormalsTexture");
    context.properties.SetTexture(current, texture);
    context.properties.SetTexture(last, texture);
    return texture;
}

void RenderLeftOversIntoDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& leftOvers, RenderSurfaceBase* color,
                              RenderSurfaceBase* depth, bool depthTextureWanted)
{
    if (leftOvers.empty() || context.m_SharedScene == nullptr || context.m_Queue == nullptr || !IsGfxDeviceCreated())
        return;
    const RenderNode* nodes = context.m_Queue->GetNodes();
    dynamic_array<RenderObjectData> kept(kMemTempJobAlloc);
    // A requested depth texture has to contain all left-overs. Otherwise the depth serves the
    // shadows alone, and just the objects that receive them and whose shader has an entry in path
    // slot 2 are kept. An object without a runtime shader drops out.
    if (depthTextureWanted)
        kept.assign(leftOvers.begin(), leftOvers.end());
    else
        for (const RenderObjectData& object : leftOvers)
        {
            const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
            if ((nodes[object.nodeIndex].data.flags & kRendererReceiveShadows) != 0 && runtime != nullptr && runtime->pathSubShaders[2] >= 0)
                kept.push_back(object);
        }
    if (kept.empty())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    int32_t width = depth != nullptr ? depth->width : device.GetActiveTargetWidth(), height = depth != nullptr ? depth->height : device.GetActiveTargetHeight();
    // Works without a colour surface too: the count is then 0 and depth alone is bound. The size
    // follows the depth surface, so the viewport matches the G-buffer drawn into it before.
    BindSurfaces(device, color != nullptr ? 1 : 0, &color, depth, 0, width, height);
    // Some devices need a small bias so that this depth does not fight with the same surfaces
    // drawn again later. The bias is global device state and must return to zero after the pass,
    // or later draws would be shifted as well.
    const bool bias = GetGraphicsCapabilities().depthBiasForLeftOverDepth;
    if (bias)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    RenderDepthPassForList(kept, *context.m_SharedScene, ReplacementShaderData(), 0, GetGlobalShaderContext(), context.m_ViewMatrix);
    if (bias)
        device.SetGlobalDepthBias(0.0f, 0.0f);
}
