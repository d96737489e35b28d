/*
 * Lights opaque objects in three steps: their base passes write normals and specular power into
 * one texture, the lights add up in a light buffer, and the objects are drawn again with final
 * passes that read this buffer. DoLegacyDeferredLighting drives the steps, and their order is
 * fixed because each one feeds the next. The normals pass also writes the stencil values, sorts
 * out the objects it cannot draw and gathers the bounds of the shadow receivers, which the light
 * preparation then needs. Both object passes walk the same sorted list and start a new batch only
 * when the draw state changes. The lighting material lives in one static slot, which a registered
 * cleanup empties.
 */
#include "Runtime/RenderLoops/LegacyDeferredLighting.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/StaticInitialize.h"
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
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DeferredLighting.h"
#include "Runtime/Shadows/ForwardShadows.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/RenderLoops/ForwardProbeSetup.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>

using namespace renderjob_detail;
using namespace deferredpath;

// Strict ordering for the sort. The shared deferred comparison is asked in both directions, and
// only when neither object goes first does the batch order decide: with orders 5 and 2, the object
// with 5 comes first. Equal batch orders give false both ways, as a sort predicate must.
bool CompareLegacyDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, const RenderNode* nodes, bool frontToBack)
{
    if (CompareDeferredObjects(a, b, nodes, frontToBack))
        return true;
    if (CompareDeferredObjects(b, a, nodes, frontToBack))
        return false;
    // Equal up to the distance: the larger batch order first.
    return nodes[a.nodeIndex].batchOrder > nodes[b.nodeIndex].batchOrder;
}

// An index the object already carries wins, and otherwise entry 3 of the shader's path table is
// used. The result is -1 without a shader or its runtime data, and it is not checked against the
// subshader count here, so the object passes do that before they index with it.
int32_t LegacyDeferredSubShader(const RenderObjectData& object)
{
    if (object.subShaderIndex >= 0)
        return object.subShaderIndex;
    const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->pathSubShaders[3] : -1;
}

namespace legacydeferred_detail
{
// Returns a reference, not a copy, because CreateMaterial fills the slot through it and the
// cleanup empties it through it. As a function-local static it is constructed on first use,
// whatever the order of static initialization.
PPtr<Material>& LegacyMaterialSlot()
{
    static PPtr<Material> s_Slot;
    return s_Slot;
}
// Only the cleanup is registered; there is no start-up function, since the slot is filled the
// first time the path asks for its material.
const StaticInitCleanupRegistration s_LegacyMaterialCleanup(nullptr, &CleanupLegacyDeferredLighting, 0);

// A material switches passes off by tag, so the numeric pass type is turned into its tag first and
// then looked for in the material's list. An empty list disables nothing.
bool PassDisabled(const SharedMaterialData& material, int32_t passType)
{
    const ShaderTagID tag = GetPassTypeTag(passType);
    for (ShaderTagID disabled : material.disabledShaderPasses)
        if (disabled == tag)
            return true;
    return false;
}

// Gives null when no temporary can be had, and callers have to check for it. The texture is
// created at once because callers take its surfaces or make it active straight afterwards. Nearest
// filtering keeps a fetch to one texel, so neighbouring pixels' values are not blended across
// object edges.
RenderTexture* TakeTemporary(CameraStackRenderingState& stack, int32_t type, int32_t width, int32_t height, int32_t depthBits, int32_t format, const char* name)
{
    RenderTexture* texture = GetTemporaryBuiltinRenderTexture(stack, type, width, height, depthBits, format, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterNearest);
    RenderTexture::EnsureCreated(texture);
    return texture;
}

// Draws one pass type of every object with a legacy subshader, one object at a time.
struct ObjectPassDraw
{
    GfxDevice& device;
    const RenderNode* nodes;
    GlobalShaderContext& context;
};

// Bit 4 of the transform type marks a mirrored transform, whose triangles wind the other way: a
// type of 5 sets the sign, a type of 2 clears it. It is called on every state change, so an
// unmirrored object after a mirrored one gets the normal winding back.
void ApplyWorldSign(GfxDevice& device, const RenderNode& node) { SetWorldTransformSign(device, (node.transformType & 4u) != 0); }

// The normals and specular power of every object with a legacy subshader; the others go to
// the left-over list.
RenderTexture* RenderNormalsSpecPass(RenderLoopContext& context, Camera& camera, CameraStackRenderingState& stack, const dynamic_array<RenderObjectData>& objects,
                                     const LayerStencilTable& layers, const LightingEnvironment& lighting, dynamic_array<RenderObjectData>& leftOvers,
                                     DeferredClassification& receivers)
{
    GfxDevice& device = *GetMainGfxDevice();
    device.SetOddNegativeScale(false);
    StencilStateDesc stencil;
    stencil.stencilEnable = 1;
    // 0xEF is all bits of the stencil byte except 0x10, so these draws leave that one bit as it
    // was.
    stencil.writeMask = 0xEF;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = 2;
    const DeviceStencilState* stencilState = device.CreateStencilState(stencil);
    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    RenderTexture* normals = TakeTemporary(stack, 7, width, height, 0, RenderTexture::kFormatARGB32, "Deferred NormalsSpec");
    if (normals == nullptr)
        return nullptr;
    // A camera that clears nothing keeps the contents of its depth surface, and these draws go on
    // top of them. Only the normals target, a temporary with no useful contents, is then cleared;
    // otherwise the full mask of 7 is used.
    const bool clearNothing = camera.GetClearFlags() == kCameraClearNothing;
    RenderSurfaceBase* colour = normals->GetColorSurface();
    BindSurfaces(device, 1, &colour, CameraTargetDepth(camera, device), clearNothing ? 4u : 12u, width, height);
    const float zero[4] = { 0, 0, 0, 0 };
    device.Clear(clearNothing ? 1u : 7u, zero, 1.0f, 0);
    // The occlusion mesh is drawn only on freshly cleared surfaces and ahead of the objects, so
    // that it can keep them out of the pixels it covers.
    if (!clearNothing)
        camera.DrawEyeOcclusionMesh();
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    if (IVRDevice* vr = GetVRDevice())
        vr->SetViewport(camera.GetNormalizedViewportRect());
    RunCameraEvent(camera, kCameraEventBeforeGBuffer);

    // Room for one left-over in sixteen, for example 20 for 320 objects. This is only a starting
    // size, and push_back grows the list beyond it.
    leftOvers.reserve(objects.size() / 16);
    receivers.leftOverReceivers = false;
    const RenderNode* nodes = context.m_Queue->GetNodes();
    GlobalShaderContext& shaderContext = GetGlobalShaderContext();
    // The third row of the view matrix is the axis along which view depth is measured. With it the
    // shadow distance test can tell how far a box's extent reaches along the view, and it is the
    // same for all objects, so it is taken once.
    const Vector3f row(context.m_ViewMatrix.Get(2, 0), context.m_ViewMatrix.Get(2, 1), context.m_ViewMatrix.Get(2, 2));
    BatchRenderer batch(device, nodes, false, true, shaderContext.batchingOff, &shaderContext);
    // A fade that leaves its bucket sends out the draws before it, which drew with the old one.
    LodFadeTracker lodFade(batch);
    lodFade.Reset();
    // Each object's reflection probes, from the scene's default probe in both slots.
    const SharedRendererScene* scene = context.m_SharedScene;
    ForwardProbeTracker reflections;
    // A named local, because the reference below binds to it when there is no scene and it has to
    // live as long as the loop.
    const ReflectionProbeBlendData noScene{};
    const ReflectionProbeBlendData& defaultBlend = scene != nullptr ? scene->GetDefaultProbeBlendData() : noScene;
    reflections.SetReflection(device, defaultBlend);
    // The state the pending batch was applied with. While started is false there is nothing valid
    // to compare with, so the next matching pass is applied in full.
    DrawState previous;
    uint32_t previousReference = 0;
    bool started = false;
    // Widens the receiver box to take in one node: a minimum x of -2 and a node that begins at -5
    // give -5. The flag tells the caller that the box holds real bounds. Growing twice by the same
    // node changes nothing, so objects with several passes need no special care.
    auto grow = [&](const RenderNode& node) {
        const Vector3f lo = node.worldAABB.GetMin(), hi = node.worldAABB.GetMax();
        receivers.receiverMin = Vector3f(std::min(receivers.receiverMin.x, lo.x), std::min(receivers.receiverMin.y, lo.y), std::min(receivers.receiverMin.z, lo.z));
        receivers.receiverMax = Vector3f(std::max(receivers.receiverMax.x, hi.x), std::max(receivers.receiverMax.y, hi.y), std::max(receivers.receiverMax.z, hi.z));
        receivers.receiversGathered = true;
    };
    for (const RenderObjectData& object : objects)
    {
        const RenderNode& node = nodes[object.nodeIndex];
        // Being within the shadow distance goes into the stencil reference by itself. Counting as
        // a receiver also takes the node's receive-shadows flag, so an object can be within the
        // distance without growing the box.
        const bool within = IsWithinShadowDistance(object.viewDistance, node.worldAABB.m_Extent, row, context.m_ShadowDistance);
        const bool receiving = within && (node.data.flags & kRendererReceiveShadows) != 0;
        const int32_t subShader = LegacyDeferredSubShader(object);
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        if (subShader < 0 || runtime == nullptr || subShader >= runtime->GetSubShaderCount())
        {
            // A left-over object is not drawn here but can still be shadowed, so it widens the box
            // like the others. leftOverReceivers is handed on to the lighting step.
            if (receiving)
            {
                grow(node);
                receivers.leftOverReceivers = true;
            }
            leftOvers.push_back(object);
            continue;
        }
        const SharedMaterialData* material = node.materials[object.materialIndex].shared;
        // An object without shared material data is passed over entirely; it does not join the
        // left-overs either.
        if (material == nullptr)
            continue;
        // Lightmap indices 0xFFFE and 0xFFFF mean that there is no lightmap. Index 3 counts as
        // baked, while 0xFFFF does so only if the node is lit by probes.
        const bool baked = node.data.lightmapIndex < 0xFFFE || IsProbeLit(node, lighting);
        // The layer table has 32 entries, so a layer of 32 or more is not looked up and gets -1,
        // meaning no bit.
        const int32_t layerBit = node.layer < 32 ? layers.layerBits[node.layer] : -1;
        const uint32_t reference = MakeGBufferStencilReference(baked, within, layerBit, 0);
        lodFade.Update(node.lodFade);
        // New probes for this object: its first pass is applied again.
        // A node the scene has no blend for reflects the scene's default probe.
        const ReflectionProbeBlendData& blend = scene != nullptr ? scene->GetReflectionProbeBlend(object.nodeIndex) : defaultBlend;
        // Kept outside the pass loop on purpose: it forces one new state for the object and is
        // then cleared, so the object's later passes are judged by their draw state alone.
        bool probesChanged = reflections.UpdateReflection(batch, blend);
        // Lightmapped and probe-lit objects carry per-object values an instance cannot.
        const uint32_t drawFlags = baked ? node.drawFlags & ~uint32_t(kRenderNodeMayInstance) : node.drawFlags;
        DrawState state;
        state.material = material;
        state.shader = object.shader;
        // The low 15 bits hold the subshader index and the bits above them hold flags, so one
        // comparison of the word also catches a change of mirroring or fade.
        state.subShader = static_cast<uint32_t>(subShader) & 0x7FFFu;
        if (node.transformType & 4u)
            state.subShader |= kDrawStateOddNegativeScale;
        // Subshader 2 on an unmirrored node becomes 0x10002 with a fade of 0.5, 0x30002 with -0.5
        // and stays 2 without a fade. Objects fading in opposite directions therefore never share
        // a batch.
        if (node.lodFade != 0.0f)
            state.subShader |= node.lodFade < 0.0f ? 0x30000u : 0x10000u;
        state.SetLightmapIndices(node.data.lightmapIndex, node.data.dynamicLightmapIndex);
        const ShaderLab::SubShader* sub = runtime->GetSubShader(subShader);
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            const ShaderLab::Pass* pass = sub->GetPass(p);
            if (pass->state.passType != kPassPrePassBase || PassDisabled(*material, kPassPrePassBase))
                continue;
            state.pass = p;
            // Draws join the pending batch only if a state is in force, the probes are the same,
            // the draw state and stencil reference match and the batch accepts the node. The
            // reference has to be compared because it is set on the device once per batch and not
            // per object.
            if (!started || probesChanged || CompareDeferredDrawState(state, reference, previous, previousReference) != 0 ||
                batch.NeedsNewBatch(node, drawFlags) != kBatchJoins)
            {
                // The pending draws belong to the old state and must go out before the keywords,
                // winding, shader or stencil below are touched.
                batch.Flush();
                previous = state;
                previousReference = reference;
                started = true;
                probesChanged = false;
                // Keywords choose the shader variant, so they have to be set before the pass is
                // applied.
                SetLodFadeKeywords(shaderContext, node.lodFade);
                ApplyWorldSign(device, node);
                // If the pass cannot be applied, no state is in force: started goes back to false
                // so that the next pass does not join a batch that was never set up. The object is
                // not added, and this pass does not count it as a receiver.
                if (batch.ApplyShaderPass(shaderContext, *material, object.shader, *const_cast<ShaderLab::Pass*>(pass), drawFlags, false) < 0)
                {
                    started = false;
                    continue;
                }
                // Set after the pass is applied, so that this stencil state is the one the draws
                // use. The device's global reference bits are kept by adding them to the object's
                // own.
                device.SetStencilState(stencilState, static_cast<int>(reference) | device.GetGlobalStencilRefBits());
            }
            if (receiving)
                grow(node);
            batch.Add(object.nodeIndex, object.submesh);
        }
    }
    // The last batch has no later state change to send it out, and it must be drawn before the
    // instancing keyword is turned off.
    batch.Flush();
    static const int32_t instancing = ShaderKeywordRegistry::FindOrAdd("INSTANCING_ON");
    // The keyword lives in the global shader context, and left on it would pick instanced variants
    // for later draws that are not instanced.
    shaderContext.keywords.Disable(instancing);
    RunCameraEvent(camera, kCameraEventAfterGBuffer);
    return normals;
}

// The OpenGL ES 2 depth: the base passes again into a depth texture of their own.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, Camera& camera, CameraStackRenderingState& stack, const dynamic_array<RenderObjectData>& objects)
{
    GfxDevice& device = *GetMainGfxDevice();
    int32_t width = 0, height = 0;
    CameraTargetSize(camera, device, width, height);
    RenderTexture* depth = TakeTemporary(stack, 6, width, height, 24, RenderTexture::kFormatDepth, "Deferred BasePassDepth");
    if (depth == nullptr)
        return nullptr;
    // From here on the draws go to this texture and no longer to the camera's surfaces, so it is
    // cleared on its own and the view matrix is set again.
    RenderTexture::SetActive(depth);
    const float zero[4] = { 0, 0, 0, 0 };
    device.Clear(7, zero, 1.0f, 0);
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    const RenderNode* nodes = context.m_Queue->GetNodes();
    GlobalShaderContext& shaderContext = GetGlobalShaderContext();
    BatchRenderer batch(device, nodes, false, false, false, &shaderContext);
    for (const RenderObjectData& object : objects)
    {
        // The shader's own legacy subshader, whatever the object chose.
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        const int32_t subShader = runtime != nullptr ? runtime->pathSubShaders[3] : -1;
        const RenderNode& node = nodes[object.nodeIndex];
        const SharedMaterialData* material = node.materials[object.materialIndex].shared;
        if (subShader < 0 || material == nullptr)
            continue;
        // The fade can be set directly, without a tracker, because RenderSingle draws one object
        // at a time and no batch is waiting with the old value.
        SetLodFadeDirect(device, shaderContext, node.lodFade);
        ApplyWorldSign(device, node);
        const ShaderLab::SubShader* sub = runtime->GetSubShader(subShader);
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            const ShaderLab::Pass* pass = sub->GetPass(p);
            if (pass->state.passType != kPassPrePassBase)
                continue;
            batch.RenderSingle(shaderContext, *material, object.shader, *const_cast<ShaderLab::Pass*>(pass), object.nodeIndex, object.submesh);
        }
    }
    return depth;
}

// Puts off making the light buffer until RenderDeferredLighting calls Make. The result goes to two
// places: targets->accumulation for the lights that draw next, and made for the caller to pick up
// afterwards. made stays null if the callback never runs or the texture cannot be had. The user
// pointer must be a LightBufferMaker that outlives the lighting call.
struct LightBufferMaker
{
    CameraStackRenderingState* stack;
    Camera* camera;
    DeferredLightingTargets* targets;
    RenderTexture* made = nullptr;
    static void Make(void* user)
    {
        LightBufferMaker& maker = *static_cast<LightBufferMaker*>(user);
        GfxDevice& device = *GetMainGfxDevice();
        int32_t width = 0, height = 0;
        CameraTargetSize(*maker.camera, device, width, height);
        const bool hdr = maker.targets->hdr;
        RenderTexture* buffer = TakeTemporary(*maker.stack, 8, width, height, 0, hdr ? device.GetDefaultHdrTargetFormat() : RenderTexture::kFormatARGB32, "Light Buffer");
        if (buffer == nullptr)
            return;
        RenderSurfaceBase* colour = buffer->GetColorSurface();
        // The camera's depth surface is bound along with the buffer, so the lights work against
        // the depth and stencil values that the normals pass left there.
        BindSurfaces(device, 1, &colour, maker.targets->depth, 4, width, height);
        // The starting colour must match the way lights are blended, and that follows the same hdr
        // flag that selects the material pass: all four channels start at 0 for HDR and at 1 for
        // LDR.
        const float clear[4] = { hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f };
        device.Clear(1, clear, 1.0f, 0);
        maker.targets->accumulation = buffer;
        maker.made = buffer;
    }
};

// Every object with a legacy subshader again with its final passes, which read the light buffer;
// each with its per-object baked lighting: lightmaps, harmonics (probes or ambient), proxy volume.
void RenderFinalObjectPass(RenderLoopContext& context, Camera& camera, const dynamic_array<RenderObjectData>& objects, const LightingEnvironment& lighting,
                           RenderTexture* lightBuffer, bool hdr)
{
    GfxDevice& device = *GetMainGfxDevice();
    device.SetOddNegativeScale(false);
    ActivateCameraTarget(camera);
    camera.ClearNoSkybox(true);
    GlobalShaderContext& shaderContext = GetGlobalShaderContext();
    static const FastPropertyName lightBufferName("_LightBuffer");
    const float scale[2] = { 1, 1 }, offset[2] = { 0, 0 };
    // Without a light buffer the final passes still need a texture to read, so a built-in one with
    // the buffer's neutral colour takes its place: black for HDR, white for LDR.
    Texture* source = lightBuffer != nullptr ? static_cast<Texture*>(lightBuffer) : hdr ? static_cast<Texture*>(GetBlackTexture()) : static_cast<Texture*>(GetWhiteTexture());
    shaderContext.properties.SetTextureWithScaleOffset(lightBufferName, source, scale, offset);
    RunCameraEvent(camera, kCameraEventBeforeFinalPass);
    // The lightmaps of this render: their decode values, and their textures for the nodes.
    LightmapSettings* lightmapSettings = GetLightmapSettings();
    // Takes a reference that is given back after the last flush. A new early return between the
    // two would have to release it as well.
    SharedLightmapSettingsData* lightmaps = lightmapSettings != nullptr ? lightmapSettings->AcquireSharedData() : nullptr;
    if (lightmapSettings != nullptr)
    {
        float decode[4], dynamicDecode[4];
        lightmapSettings->GetLightmapDecodeValues(decode);
        lightmapSettings->GetRealtimeLightmapDecodeValues(dynamicDecode);
        SetLightmapDecodeProperties(decode, dynamicDecode, shaderContext);
    }
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    const RenderNode* nodes = context.m_Queue->GetNodes();
    BatchRenderer batch(device, nodes, false, true, shaderContext.batchingOff, &shaderContext);
    LightmapScaleOffsetTracker lightmapScaleOffsets(batch);
    LodFadeTracker lodFade(batch);
    SphericalHarmonicsTracker harmonics(batch);
    // The trackers are reset before the loop so that the first object's values are compared with a
    // known start and not with what an earlier render left on the device.
    lightmapScaleOffsets.Reset();
    lodFade.Reset();
    harmonics.Reset();
    ForwardProbeVolumes volumes;
    volumes.Capture();
    ForwardProbeTracker probeVolume;
    probeVolume.ResetVolume(device, volumes);
    const bool sceneHasProbes = lighting.probes != nullptr;
    // The static and dynamic lightmap indices of the last setup in one word.
    uint32_t lightmapWord = 0xFFFFFFFFu; // none set yet
    DrawState previous;
    bool started = false;
    for (const RenderObjectData& object : objects)
    {
        const int32_t subShader = LegacyDeferredSubShader(object);
        const ShaderLab::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        if (subShader < 0 || runtime == nullptr || subShader >= runtime->GetSubShaderCount())
            continue;
        const RenderNode& node = nodes[object.nodeIndex];
        const SharedMaterialData* material = node.materials[object.materialIndex].shared;
        if (material == nullptr)
            continue;
        // The per-object values are brought up to date before the pass loop, because they have to
        // be in place when the object is added to a batch.
        lightmapScaleOffsets.Update(node);
        lodFade.Update(node.lodFade);
        // The null check comes first and also guards the dereference of lighting.probes below.
        // Without probe data, objects fall through to the ambient harmonics.
        const bool probeLit = sceneHasProbes && IsProbeLit(node, lighting);
        if (probeLit)
        {
            SphericalHarmonicsL2 probeSH;
            NodeProbeHarmonics(*lighting.probes, node, lighting.indirectOutputScale, probeSH);
            harmonics.Update(probeSH.sh);
        }
        else
            harmonics.Update(lighting.ambientSH);
        // A new volume for this object: its first pass is applied again.
        const int32_t volume = sceneHasProbes && node.data.GetLightProbeUsage() == kLightProbeUsageProxyVolume ? node.lightProbeProxyVolumeIndex : 0xFFFF;
        bool probesChanged = probeVolume.UpdateVolume(batch, volume, volumes);
        // Probe-lit objects carry per-object harmonics an instance cannot.
        const uint32_t drawFlags = probeLit ? node.drawFlags & ~uint32_t(kRenderNodeMayInstance) : node.drawFlags;
        DrawState state;
        state.material = material;
        state.shader = object.shader;
        state.subShader = static_cast<uint32_t>(subShader) & 0x7FFFu;
        if (node.transformType & 4u)
            state.subShader |= kDrawStateOddNegativeScale;
        if (node.lodFade != 0.0f)
            state.subShader |= kDrawStateLodFadeActive | (node.lodFade < 0.0f ? kDrawStateLodFadeNegative : 0u);
        state.SetLightmapIndices(node.data.lightmapIndex, node.data.dynamicLightmapIndex);
        const ShaderLab::SubShader* sub = runtime->GetSubShader(subShader);
        for (int32_t p = 0; p < sub->GetPassCount(); ++p)
        {
            const ShaderLab::Pass* pass = sub->GetPass(p);
            if (pass->state.passType != kPassPrePassFinal || PassDisabled(*material, kPassPrePassFinal))
                continue;
            state.pass = p;
            // No stencil reference is compared here, because this pass sets none: objects that
            // differ only in that value can share a batch.
            if (!started || probesChanged || CompareDrawState(previous, state) != kDrawStateSame || batch.NeedsNewBatch(node, drawFlags) != kBatchJoins)
            {
                batch.Flush();
                previous = state;
                started = true;
                probesChanged = false;
                SetLodFadeKeywords(shaderContext, node.lodFade);
                ApplyWorldSign(device, node);
                // The node's lightmap textures and keywords.
                const uint32_t word = static_cast<uint32_t>(node.data.lightmapIndex) << 16 | node.data.dynamicLightmapIndex;
                if (lightmaps != nullptr && word != lightmapWord)
                {
                    lightmapWord = word;
                    SetupLightmapShaderState(device, *lightmaps, node.data.lightmapIndex, node.data.dynamicLightmapIndex, shaderContext);
                }
                if (batch.ApplyShaderPass(shaderContext, *material, object.shader, *const_cast<ShaderLab::Pass*>(pass), drawFlags, false) < 0)
                {
                    started = false;
                    continue;
                }
            }
            batch.Add(object.nodeIndex, object.submesh);
        }
    }
    batch.Flush();
    // Released only after the flush, because the draws in the last batch may still use these
    // lightmaps.
    if (lightmaps != nullptr)
        lightmaps->Release();
    static const int32_t instancing = ShaderKeywordRegistry::FindOrAdd("INSTANCING_ON");
    shaderContext.keywords.Disable(instancing);
    RunCameraEvent(camera, kCameraEventAfterFinalPass);
}
} // namespace legacydeferred_detail

using namespace legacydeferred_detail;

// Returns false only from the check at the top, before anything is drawn, and true in all other
// cases, even if a temporary texture could not be had. Textures in the result may therefore be
// null and need checking by the caller.
bool DoLegacyDeferredLighting(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& leftOvers,
                              CullResults& results, DeferredOutputs& out)
{
    // Reset before the early return, so a refused call does not leave textures from an earlier
    // render in the result.
    out = DeferredOutputs();
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    if (!IsGfxDeviceCreated() || context.m_Camera == nullptr || context.m_Queue == nullptr || stack == nullptr)
        return false;
    GfxDevice& device = *GetMainGfxDevice();
    Camera& camera = *context.m_Camera;
    GlobalShaderContext& shaderContext = GetGlobalShaderContext();

    LightingEnvironment lighting;
    // Captured once and used by both object passes, so an object marked as baked in the stencil is
    // judged by the same probe data when its final pass picks its harmonics.
    CaptureLightingEnvironment(lighting, GetLightmapSettings(), GetRenderSettings(), context.m_Queue->GetLightProbes());
    dynamic_array<RenderObjectData> objects(kMemTempJobAlloc);
    // The incoming list is const, so the sort works on a copy. Both object passes and the OpenGL
    // ES 2 depth pass then use this one order.
    objects.assign(opaque.begin(), opaque.end());
    const RenderNode* nodes = context.m_Queue->GetNodes();
    const bool frontToBack = DeferredFrontToBack(camera.GetOpaqueSortMode());
    // Everything of this path runs on the main thread, the sort too: nothing else could run
    // while a sort job were waited on.
    SortRenderPassData(objects.begin(), objects.end(), [nodes, frontToBack](const RenderObjectData& a, const RenderObjectData& b) {
        return CompareLegacyDeferredObjects(a, b, nodes, frontToBack);
    });

    static const int lightmapFade = BuiltinVector("orvex_LightmapFade");
    SetDeferredShadowFadeCenter(device, results);
    SetDeferredAmbient(device);
    const Vector4f fade = ShadowFadeParameters(context.m_ShadowDistance);
    SetBuiltinVector(device, lightmapFade, fade.x, fade.y, fade.z, fade.w);
    if (RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture()))
        RenderTexture::EnsureCreated(target);
    // One table serves both sides: the normals pass writes its layer bits into the stencil and the
    // lighting step gets the same table. Building it twice from different light lists would break
    // the match.
    const LayerStencilTable layers = BuildLayerStencilTable(ComputeExcludedLayerMask(results.activeLights));
    shaderContext.lightingDone = false;

    DeferredClassification receivers;
    RenderTexture* normals = RenderNormalsSpecPass(context, camera, *stack, objects, layers, lighting, leftOvers, receivers);
    // Holds the place until a real depth texture replaces it below; depthTextureMade becomes true
    // only when that happens.
    out.depthTexture = normals;
    if (receivers.receiversGathered)
    {
        // Gives flat receivers some thickness: a ground plane at y = 0 yields a box from -0.01 to
        // 0.01, not one of zero height.
        receivers.receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        receivers.receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }
    // The lights' shadow caster jobs over the receivers the normals pass gathered.
    PreparedLights prepared;
    // Has to follow the normals pass, which fills the receiver bounds. If nothing receives
    // shadows, a default box is passed and not the ungrown bounds.
    PrepareDeferredLights(results, context.GetShadowMapCache(), receivers.receiversGathered ? MinMaxAABB(receivers.receiverMin, receivers.receiverMax) : MinMaxAABB(),
                          prepared);

    RenderSurfaceBase* colourSurface = normals != nullptr ? normals->GetColorSurface() : nullptr;
    RenderSurfaceBase* depthSurface = CameraTargetDepth(camera, device);
    const RenderTexture* cameraTarget = dynamic_pptr_cast<RenderTexture>(camera.GetCurrentTargetTexture());
    // An ID of 0 means that there is no depth texture to bind; it is checked again before the
    // shader properties are set.
    TextureID depthID = cameraTarget != nullptr ? cameraTarget->GetDepthTextureID() : TextureID(0);
    const bool es2 = device.GetRenderer() == kRendererOpenGLES20;
    // All the depth targets are switched together, so the left-over objects below are drawn into
    // the same texture that the lights will read. If the texture cannot be had, the camera's own
    // surfaces stay in use.
    if (es2)
        if (RenderTexture* baseDepth = RenderBasePassDepth(context, camera, *stack, objects))
        {
            out.depthTexture = baseDepth;
            depthID = baseDepth->GetTextureID();
            colourSurface = baseDepth->GetColorSurface();
            depthSurface = baseDepth->GetDepthSurface();
            out.depthTextureMade = true;
        }
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool depthSampling = caps.renderTextureFormatSupported[RenderTexture::kFormatDepth];
    const ActiveLights& lights = results.activeLights;
    // The size is tested before lights[0] is read. Only the first light is looked at, and it must
    // be a directional light that casts shadows.
    const bool mainDirectionalShadows = lights.hasMainLight && lights.size() > 0 && lights[0].lightData != nullptr &&
                                        lights[0].lightData->m_Type == kLightDirectional && lights[0].castsShadows;
    // Left-over objects were not in the normals pass, so their depth has to be added when the
    // camera wants a depth texture or the main light's shadows depend on it. This comes before the
    // copy below, so that the copy contains them too.
    if (depthSampling && ((camera.GetDepthTextureMode() & kDepthTextureDepth) != 0 || mainDirectionalShadows))
        RenderLeftOversIntoDepth(context, leftOvers, colourSurface, depthSurface, (camera.GetDepthTextureMode() & kDepthTextureDepth) != 0);
    if (!es2)
        if (RenderTexture* copy = CopyDeferredDepth(device, camera))
        {
            out.depthTexture = copy;
            depthID = copy->GetTextureID();
            out.depthTextureMade = true;
        }

    // The light buffer.
    const bool hdr = CameraRendersHDR(camera);
    RenderTexture* lightBuffer = nullptr;
    GraphicsSettings* settings = GetGraphicsSettings();
    // The slot keeps the material between renders. If no material comes back, lighting is skipped
    // and the final pass falls back to a neutral texture, so the objects are still drawn with
    // their baked lighting.
    Material* material = settings != nullptr ? settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).CreateMaterial(LegacyMaterialSlot(), 2) : nullptr;
    if (material != nullptr)
    {
        LoadLightMeshes();
        int32_t width = 0, height = 0;
        if (normals != nullptr)
        {
            width = normals->GetDataWidth();
            height = normals->GetDataHeight();
        }
        if (depthSampling && depthID != 0)
        {
            // Texel size for the shaders, for example 1/1920 and 1/1080 for a 1920 by 1080 normals
            // target. The test for zero avoids a division by zero when there is no normals
            // texture.
            const float tw = width > 0 ? 1.0f / width : 0.0f, th = height > 0 ? 1.0f / height : 0.0f;
            shaderContext.properties.SetTextureFromID(FastPropertyName::IndexOf("_CameraDepthTexture"), depthID, width, height, tw, th);
            shaderContext.properties.SetTextureFromID(FastPropertyName::IndexOf("_LastCameraDepthTexture"), depthID, width, height, tw, th);
        }
        DeferredLightingTargets targets;
        targets.depth = CameraTargetDepth(camera, device);
        targets.normals = normals;
        targets.hdr = hdr;
        LightBufferMaker maker{ stack, &camera, &targets };
        RenderDeferredLighting(camera, results, prepared, *material, hdr ? 1 : 0, targets, fade, layers, receivers.leftOverReceivers, false, false,
                               &LightBufferMaker::Make, &maker);
        lightBuffer = maker.made;
        // The distance fade values are needed only while the lights draw; x and y stay, and z and
        // w are 1 for the object passes that follow.
        SetBuiltinVector(device, lightmapFade, fade.x, fade.y, 1.0f, 1.0f);
        if (lightBuffer == nullptr)
        {
            // No light drew: a small neutral buffer stands in (white multiplies nothing away in
            // LDR, black adds nothing in HDR).
            lightBuffer = TakeTemporary(*stack, 8, 16, 16, 0, RenderTexture::kFormatARGB32, "Fake Light Buffer");
            if (lightBuffer != nullptr)
            {
                RenderTexture::SetActive(lightBuffer);
                const float clear[4] = { hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f };
                device.Clear(1, clear, 1.0f, 0);
                device.ResetSurfaceFlags(CameraTargetDepth(camera, device));
            }
        }
        RunCameraEvent(camera, kCameraEventAfterLighting);
    }
    shaderContext.lightingDone = true;
    // The stencil can be cleared only now, because the lights relied on the values the normals
    // pass wrote. The camera target is bound first, as the light buffer may still be the active
    // one.
    if (camera.GetClearStencilAfterLighting())
    {
        ActivateCameraTarget(camera);
        const float zero[4] = { 0, 0, 0, 0 };
        device.Clear(4, zero, 1.0f, 0);
    }
    // Runs after the light buffer is complete and gets the same hdr flag, so the fallback texture
    // fits the way the buffer would have been encoded.
    RenderFinalObjectPass(context, camera, objects, lighting, lightBuffer, hdr);
    out.lightBuffer = lightBuffer;
    if ((camera.GetDepthTextureMode() & kDepthTextureDepthNormals) != 0)
    {
        out.depthNormalsTexture = CombineDepthNormals(camera);
        // Combining leaves its own target active, so the camera's is bound again for whatever is
        // drawn next.
        ActivateCameraTarget(camera);
    }
    // The last objects may have left a mirrored winding behind; the view matrix and the sign go
    // back to the camera's plain state for later rendering.
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetOddNegativeScale(false);
    // The prepared lights are created after the only early return, so this single release covers
    // every way out.
    ReleaseDeferredLights(prepared);
    return true;
}

// Only reads the slot and does not create anything, so the result is null until the path has made
// its material, and again after the cleanup.
Material* GetLegacyDeferredLightingMaterial() { return legacydeferred_detail::LegacyMaterialSlot(); }

// Empties the slot but does not destroy the material itself. The argument is unused and is there
// to fit the signature of the registered callback.
void CleanupLegacyDeferredLighting(void*) { legacydeferred_detail::LegacyMaterialSlot() = PPtr<Material>(); }
