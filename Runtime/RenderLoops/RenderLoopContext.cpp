/*
 * Turns a camera's culled render nodes into opaque and transparent draw lists and runs the loops
 * that draw them. A context is created for a render and parked in the camera's holder; it keeps a
 * reference on the shared scene because its queue and sorting-group pointers are borrowed from
 * there. DoRenderLoop first copies the view and sort settings into the context, since the list
 * builder computes its distances from them, and then passes the lists to the loops. Steps that
 * change the camera's target go back through the context, which repeats the camera set-up with the
 * pass context and matrices stored at creation. The context has to exist before DoRenderLoop or
 * RenderImageEffects is called: both return at once on a holder without one.
 */
#include "Runtime/RenderLoops/RenderLoopContext.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/SortingGroup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/RenderLoops/DepthAndReplacementPasses.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/LegacyDeferredLighting.h"
#include "Runtime/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace renderloopcontext_detail
{
// The value of a tag for an object: the material's override, else its shader's active subshader.
ShaderTagID ObjectTagValue(Shader* shader, ShaderTagID tag, const SharedMaterialData* material)
{
    if (material != nullptr)
    {
        const auto& overrides = material->overrideTags;
        // The binary search relies on the overrides being sorted by tag. It yields the first entry
        // not below the tag, which may be a different tag or the end, hence both checks below.
        const auto it = std::lower_bound(overrides.begin(), overrides.end(), tag,
                                         [](const std::pair<ShaderTagID, ShaderTagID>& entry, ShaderTagID t) { return entry.first < t; });
        if (it != overrides.end() && it->first == tag)
            return it->second;
    }
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetTag(tag, true) : kShaderTagInvalid;
}

// Without a runtime shader the queue is 2000, which falls on the opaque side of the 2500 limit. A
// negative subshader index, or a subshader whose queue is negative, falls through to the queue of
// the whole shader.
int32_t ShaderQueue(Shader* shader, int32_t subShader)
{
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return 2000;
    if (subShader >= 0)
    {
        const int32_t queue = runtime->GetSubShaderQueue(subShader);
        if (queue >= 0)
            return queue;
    }
    return runtime->queue;
}
} // namespace renderloopcontext_detail

using namespace renderloopcontext_detail;

// The result -1 has two sources: without a replacement shader it means the object has no runtime
// shader, with one it means the object must not be drawn. BuildRenderObjectLists calls this only
// with a replacement shader, so there it can treat a negative result as "skip the slot".
int32_t FindReplacementSubShader(Shader* shader, const ReplacementShaderData& replacement, const SharedMaterialData* material)
{
    if (replacement.shader == nullptr)
    {
        const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        return runtime != nullptr ? runtime->activeSubShader : -1;
    }
    if (replacement.tag == kShaderTagInvalid)
        return 0;
    const ShaderTagID value = ObjectTagValue(shader, replacement.tag, material);
    // An object with no value for the tag is rejected before the replacement shader is searched,
    // so it is left out rather than given a default subshader.
    if (value == kShaderTagInvalid)
        return -1;
    return replacement.shader->FindSubShaderWithTagValue(replacement.tag, value);
}

SortDistances ComputeSortDistances(const Matrix4x4f& view, const Vector3f& cameraPosition, int32_t sortMode, const Vector3f& sortAxis,
                                   const Vector3f& center, float sortingFudge)
{
    // Only the third row of the view matrix is needed for the camera-space z. View space looks
    // down -z, so points in front come out negative: with the camera at z = -3 looking along +z, a
    // centre at z = 1 gives z = -4 and a viewDistance of 4.
    const float z = view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
    SortDistances out;
    out.viewDistance = -z;
    switch (sortMode)
    {
        // In all three modes a farther object gets a smaller distance, and a positive fudge acts
        // as extra distance. Here z = -4 with a fudge of 0.5 gives -4.5.
        case kTransparencySortOrthographic: out.distance = z - sortingFudge; break;
        case kTransparencySortCustomAxis: out.distance = -(Dot(center, sortAxis) + sortingFudge); break;
        default:
        {
            // Perspective, also for a mode that reached here out of range: every entry gets a
            // distance, so the transparent order stays a strict order.
            const Vector3f d = center - cameraPosition;
            // Without a fudge the squared length is enough for ordering and saves the square root.
            // A camera at (0, 0, -3) and a centre at (0, 4, 0) give -(16 + 9) = -25.
            const float d2 = Dot(d, d);
            if (sortingFudge == 0.0f)
                out.distance = -d2;
            else
            {
                // The sign of t is kept: a fudge past the object puts it behind the camera.
                const float t = std::sqrt(d2) + sortingFudge;
                // Squaring again keeps fudged entries on the same scale as the unfudged ones. At a
                // true distance of 4, a fudge of 1 gives t = 5 and -25; a fudge of -6 gives t = -2
                // and +4, where a plain square would have given -4 and sorted it among the objects
                // in front.
                out.distance = -(t * t * (t < 0.0f ? -1.0f : 1.0f));
            }
            break;
        }
    }
    return out;
}

// ---- Context and holder ------------------------------------------------------------------------
RenderLoopContext::RenderLoopContext()
{
    // DoRenderLoop overwrites both matrices; until then a context used on its own has a defined
    // view.
    m_CullingParameters.cullingMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
}

CameraShadowMapCache& RenderLoopContext::GetShadowMapCache() const
{
    // The fallback dereferences m_Camera, so a context that has not been through DoRenderLoop
    // needs its camera set before this is called.
    return m_ShadowMapCache != nullptr ? *m_ShadowMapCache : m_Camera->GetShadowMapCache();
}

RenderLoopContext::~RenderLoopContext()
{
    // Gives back the reference taken in CreateRenderLoopContext. A context made by Create alone
    // has no scene here, even if its queue pointer was set by hand; that queue's owner must then
    // outlive its use.
    if (m_SharedScene != nullptr)
        m_SharedScene->Release();
}

RenderLoopContext* RenderLoopContext::Create()
{
    // The label has to be the one Release passes on in the header, because the block is freed
    // under it.
    void* block = AllocateLabelled(sizeof(RenderLoopContext), kMemTempJobAlloc, alignof(RenderLoopContext), __FILE__, __LINE__);
    return block != nullptr ? new (block) RenderLoopContext() : nullptr;
}

RenderLoopHolder::~RenderLoopHolder() { ReleaseRenderLoopContext(*this); }

RenderLoopContext* CreateRenderLoopContext(Camera& camera, CullResults& results, GlobalShaderContext& passContext, const CameraRenderMatrices& matrices,
                                           RenderLoopHolder& holder)
{
    // The old context goes first, so if the allocation below fails the holder is left empty and
    // DoRenderLoop does nothing, instead of running with the previous render's data.
    ReleaseRenderLoopContext(holder);
    RenderLoopContext* context = RenderLoopContext::Create();
    if (context == nullptr)
        return nullptr;
    // The camera, pass context and holder are kept as plain pointers without a reference and must
    // stay alive while the context uses them; the matrices are copied.
    context->m_Camera = &camera;
    context->m_PassContext = &passContext;
    context->m_RenderMatrices = matrices;
    context->m_Holder = &holder;
    // Without a shared scene the queue pointers stay null, and BuildRenderObjectLists then leaves
    // both lists empty.
    if (SharedRendererScene* scene = results.GetOrCreateSharedRendererScene())
    {
        scene->Retain();
        context->m_SharedScene = scene;
        context->m_Queue = &scene->GetRenderNodeQueue();
        context->m_SecondQueue = &scene->GetSecondRenderNodeQueue();
        context->m_SortingGroups = &scene->GetSortingGroups();
    }
    const CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    context->m_TargetMode = stack != nullptr ? stack->targetMode : kCameraTargetBackBuffer;
    // The holder takes over the reference the context was created with; the returned pointer
    // carries none of its own, so callers must not release it.
    holder.m_Context = context;
    return context;
}

GlobalShaderContext& RenderLoopContext::GetPassContext() const
{
    return m_PassContext != nullptr ? *m_PassContext : GetGlobalShaderContext();
}

CameraRenderMatrices RenderLoopContext::GetRenderMatrices() const
{
    // The stored matrices count only together with a pass context; without one the camera is asked
    // on each call, so the result follows its later changes. With no camera either, the stored
    // copy is all there is.
    if (m_PassContext != nullptr || m_Camera == nullptr)
        return m_RenderMatrices;
    return m_Camera->GetRenderMatrices();
}

void RenderLoopContext::SetupCameraAgain(uint32_t renderFlags) const
{
    if (m_Camera != nullptr)
        m_Camera->SetupRender(GetPassContext(), GetRenderMatrices(), renderFlags);
}

void ReleaseRenderLoopContext(RenderLoopHolder& holder)
{
    // The grab-pass textures of the loop go back to the temporary pool.
    GrabPass::ReleaseTextures();
    // This drops the holder's reference only. A render job that still holds one keeps the context,
    // and through it the scene, alive.
    if (holder.m_Context != nullptr)
        holder.m_Context->Release();
    // Cleared so that a second release, such as the one in the holder's destructor, does not drop
    // the reference twice.
    holder.m_Context = nullptr;
}

// ---- Lists -------------------------------------------------------------------------------------
void BuildRenderObjectLists(RenderLoopContext& context, const ReplacementShaderData& replacement)
{
    // Emptied before the queue check, so a context without a queue does not keep the lists of an
    // earlier build.
    context.m_Opaque.clear();
    context.m_Transparent.clear();
    if (context.m_Queue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.m_Queue;
    const size_t count = queue.GetNodeCount();
    // A missing snapshot counts as zero groups, which makes the range check below fail and keeps
    // the null pointer from being read.
    const size_t groupCount = context.m_SortingGroups != nullptr ? context.m_SortingGroups->size() : 0;
    // One entry per node is only a starting size: nodes with several material slots can make the
    // list grow.
    context.m_Opaque.reserve(count);
    for (size_t n = 0; n < count; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        if (node.data.GetShadowCastingMode() == 3)
            continue; // shadows only
        // A member of a sorting group sorts at its outermost group's place with the group's
        // layering, so the group's members stay together; the group word orders them inside.
        Vector3f center = node.worldAABB.m_Center;
        uint32_t layering = node.data.sortingKey;
        // The upper 20 bits hold the group number and the lower 12 the order inside it: 0x1002 is
        // group 1, order 2.
        const uint32_t group = node.data.sortingGroupKey >> 12;
        // A number outside the snapshot is treated like no group, and the node keeps its own
        // centre and layering.
        if (group != SortingGroup::kNoGroup && group < groupCount)
        {
            const SortingGroupSortData& entry = (*context.m_SortingGroups)[group];
            center = entry.center;
            layering = entry.sortingKey;
        }
        // Computed once per node, so all its slots share the same distances. The fudge is the
        // node's own even when the centre comes from its group.
        const SortDistances distances =
            ComputeSortDistances(context.m_ViewMatrix, context.m_CameraPosition, context.m_SortMode, context.m_SortAxis, center, node.sortingFudge);
        const bool staticBatched = node.data.staticBatchSubMeshCount != 0;
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const RenderNodeMaterial& material = node.materials[slot];
            const SharedMaterialData* shared = material.shared;
            Shader* shader = shared != nullptr ? shared->shader : nullptr;
            int32_t subShader = -1;
            if (replacement.shader != nullptr)
            {
                // The lookup needs the object's own shader for its tag value, so the swap to the
                // replacement shader has to wait until after it. Slots are tested one by one, and
                // a node can lose some and keep others; materialIndex still records the original
                // slot.
                subShader = FindReplacementSubShader(shader, replacement, shared);
                if (subShader < 0)
                    continue;
                shader = replacement.shader;
            }
            // A material's own queue wins even under a replacement shader. A negative value means
            // none is set, and the queue then comes from the shader that will draw, which may be
            // the replacement's matched subshader.
            int32_t renderQueue = material.customRenderQueue;
            if (renderQueue < 0)
                renderQueue = ShaderQueue(shader, subShader);
            RenderObjectData object;
            object.shader = shader;
            // Packs the low 12 bits of the material's key above the low 20 bits of the property
            // hash: 0x1234 and 0xABCDEF become 0x234BCDEF. Since both are cut, equal words do not
            // prove equal state.
            object.stateKey = ((shared != nullptr ? shared->stateKey : 0u) & 0xFFFu) << 20 | (node.propertySheetHash & 0xFFFFFu);
            object.nodeIndex = static_cast<uint32_t>(n);
            // Clamped because the narrowing would wrap: 40000 would turn into -25536. The choice
            // of list below uses the unclamped value.
            object.queue = static_cast<int16_t>(std::clamp(renderQueue, -32768, 32767));
            const uint32_t first = node.data.staticBatchFirstSubMesh;
            // Slots beyond the batch's last submesh reuse that submesh: with first 4 and count 3,
            // slots 0 to 4 map to 4, 5, 6, 6, 6. The staticBatched test also keeps count - 1 from
            // wrapping around when the count is zero.
            const uint32_t offset = staticBatched ? std::min<uint32_t>(static_cast<uint32_t>(slot), node.data.staticBatchSubMeshCount - 1u)
                                                  : static_cast<uint32_t>(slot);
            object.submesh = static_cast<uint16_t>(first + offset);
            object.subShaderIndex = static_cast<int16_t>(subShader);
            object.materialIndex = static_cast<uint16_t>(slot);
            object.distance = distances.distance;
            object.viewDistance = distances.viewDistance;
            // The batch key sits above the submesh, so ordering by this word groups a batch and
            // then runs through its submeshes: key 2 with submesh 6 gives 0x00020006.
            object.staticBatchWord = (node.staticBatchKey & 0xFFFFu) << 16 | object.submesh;
            object.layering = layering;
            object.sortingGroupWord = node.data.sortingGroupKey;
            (renderQueue <= kLastOpaqueRenderQueue ? context.m_Opaque : context.m_Transparent).push_back(object);
        }
    }
}

// ---- The per-camera loop -----------------------------------------------------------------------
namespace renderloopcontext_detail
{
void SetupSortParameters(RenderLoopContext& context, Camera& camera, bool skipCallbackNodes, bool hasReplacement)
{
    context.m_ViewMatrix = camera.GetWorldToCameraMatrix();
    const Transform* transform = camera.GetTransformPtr();
    // A camera without a transform sorts as if it stood at the origin.
    context.m_CameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    context.m_PixelViewport = camera.GetPixelRect();
    // The camera resolves the global settings, the default by projection and stored modes out
    // of range.
    context.m_SortMode = camera.CalculateTransparencySortMode();
    context.m_SortAxis = camera.GetTransparencySortAxis();
    context.m_SkipCallbackNodes = skipCallbackNodes;
    context.m_HasReplacementShader = hasReplacement;
}
} // namespace renderloopcontext_detail

void DoRenderLoop(RenderLoopHolder& holder, int32_t renderPath, CullResults& results, CameraShadowMapCache& shadowMapCache, bool skipCallbackNodes)
{
    RenderLoopContext* context = holder.m_Context;
    if (context == nullptr || context->m_Camera == nullptr)
        return;
    Camera& camera = *context->m_Camera;
    context->m_CullingParameters = results.sceneCullParameters.camera;
    context->m_ShadowDistance = results.shadowDistance;
    // Borrowed, and not reset on return, so the cache must live as long as the context may be
    // asked for it.
    context->m_ShadowMapCache = &shadowMapCache;
    // Whatever the loops, their callbacks and command buffers do to the thread's render job
    // state, the caller gets it back as it was.
    struct RestoreRenderJobState
    {
        // Read when the guard is constructed, before any callback can run; the destructor then
        // restores it on the way out of the function.
        uint8_t saved = GetRenderJobThreadState();
        ~RestoreRenderJobState() { SetRenderJobThreadState(saved); }
    } restoreState;
    context->m_RenderPath = renderPath;
    SetupSortParameters(*context, camera, skipCallbackNodes, results.replacementShader != nullptr);

    ReplacementShaderData replacement;
    replacement.shader = results.replacementShader;
    replacement.tag = results.replacementTag;
    // Has to follow SetupSortParameters, whose view matrix, camera position and sort mode go into
    // the distances.
    BuildRenderObjectLists(*context, replacement);
    if (IsGfxDeviceCreated())
        GetMainGfxDevice()->SetColorSpaceLinear(GetColorSpace() == 1);

    // Opaque stage by path: the deferred paths draw what they can and hand the rest to the
    // forward loop, whose draws then also join the depth-normals texture they made.
    DeferredOutputs deferred;
    const bool deferredPath = renderPath == kRenderPathDeferred || renderPath == kRenderPathLegacyDeferred;
    if (deferredPath)
    {
        dynamic_array<RenderObjectData> leftOvers(kMemTempJobAlloc);
        const bool drew = renderPath == kRenderPathDeferred ? DoDeferredRenderLoop(*context, context->m_Opaque, leftOvers, results, deferred)
                                                            : DoLegacyDeferredLighting(*context, context->m_Opaque, leftOvers, results, deferred);
        if (drew && !leftOvers.empty())
        {
            // Deferred shading leaves fog to the image as a whole, so its left-overs draw without
            // it; the legacy path fogs its forward draws as usual.
            RenderSettings* settings = renderPath == kRenderPathDeferred ? GetRenderSettings() : nullptr;
            const bool fog = settings != nullptr && settings->m_Fog;
            // Fog is switched back on only if it was on before, so a scene without fog does not
            // gain it here.
            if (fog)
                settings->SetUseFog(false);
            DoForwardShaderRenderLoop(*context, leftOvers, results, true, true, false, 128);
            if (fog)
                settings->SetUseFog(true);
            RenderDepthAndDepthNormals(*context, deferred.depthTexture, deferred.depthNormalsTexture, leftOvers, deferred.depthTextureMade, true, 1,
                                       GetGlobalShaderContext());
        }
    }
    else
        DoForwardShaderRenderLoop(*context, context->m_Opaque, results, true, false, true, 0);

    // From here the order shapes the image: the opaque effects work on the opaque objects and
    // skybox, and the transparent objects are drawn afterwards, so those effects do not touch
    // them.
    camera.RenderSkybox();
    DoMotionVectorRenderLoop(*context);
    GetTempRenderTextureManager().SetStereoMode(camera.GetTemporaryTextureStereoMode());
    RenderImageEffects(holder, true);
    // Back to zero so that textures the later loops take from the pool are not made for stereo.
    GetTempRenderTextureManager().SetStereoMode(0);
    // Set after the image effects because their camera set-up can replace the device's matrices.
    // The transparent objects may use the non-jittered projection; the call at the end restores
    // the main one for whatever renders next.
    SetCameraMatrices(camera, camera.GetTransparentUsesMainProjection());

    DoForwardShaderRenderLoop(*context, context->m_Transparent, results, false, false, false, 0);
    // Only the deferred paths return textures here; elsewhere the step draws nothing.
    RenderDepthAndDepthNormals(*context, deferred.depthTexture, deferred.depthNormalsTexture, context->m_Transparent, deferred.depthTextureMade, false, 0,
                               GetGlobalShaderContext());
    SetCameraMatrices(camera, true);
}

void SetCameraMatrices(Camera& camera, bool mainProjection)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    device.SetProjectionMatrix(mainProjection ? camera.GetProjectionMatrix() : camera.GetNonJitteredProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}

void RenderImageEffects(RenderLoopHolder& holder, bool opaqueStage)
{
    RenderLoopContext* context = holder.m_Context;
    if (context == nullptr || context->m_Camera == nullptr)
        return;
    Camera& camera = *context->m_Camera;
    // The stage's events run within the step, with the pool in the stereo mode its caller set:
    // what their command buffers take from the pool is made as the effects' temporaries are. A
    // camera rendered outside a stack has no effect chain, but its events still run.
    RunCameraEvent(camera, opaqueStage ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects);
    if (CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack())
    {
        RenderTexture* image = ImageFilters::RenderImageFilters(*stack, opaqueStage ? holder.m_OpaqueEffects : holder.m_FinalEffects, opaqueStage);
        // Must precede the set-up below, which would otherwise activate the previous target.
        camera.SetCurrentTargetTexture(image);
        // The set-up with the viewport activates the new target.
        context->SetupCameraAgain(Camera::kRenderSetViewport);
    }
    RunCameraEvent(camera, opaqueStage ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects);
}

void RunCameraEvent(Camera& camera, int32_t event)
{
    // Three events have a callback stage; the others, the image-effect events among them, go
    // straight to their command buffers. The pairing does not follow the constants' names: the
    // PreCull callbacks run just before the transparent objects.
    if (event == kCameraEventAfterForwardAlpha)
        camera.InvokeCameraCallbacks(kCameraCallbackPostRender);
    else if (event == kCameraEventBeforeForwardAlpha)
        camera.InvokeCameraCallbacks(kCameraCallbackPreCull);
    else if (event == kCameraEventBeforeForwardOpaque)
        camera.InvokeCameraCallbacks(kCameraCallbackPreRender);
    // Runs last, so an event's command buffers work on top of what its callbacks drew.
    ExecuteCameraCommandBuffers(camera, event);
}
