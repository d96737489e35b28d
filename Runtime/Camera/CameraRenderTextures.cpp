/*
 * Produces the extra textures a camera works with: cached temporaries of a camera stack,
 * per-camera depth and depth-normals textures, cubemap faces, and blended or blurred cube and flat
 * textures. UpdateCameraDepthTextures decides what a camera needs, and both depth kinds then go
 * through RenderDepthTarget, which records instance IDs in one map keyed by camera until
 * ReleaseCameraDepthTextures drops them. RenderCameraToCubemap borrows the camera, its stack and
 * the device state, draws the faces one by one through a flat temporary and puts everything it
 * saved back. CubeBlend and CubeBlur draw their faces and levels through DrawCubeFaceQuad, which
 * relies on the ortho matrices they load first.
 */
#include "Runtime/Camera/CameraRenderTextures.h"

#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/RenderStateScope.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/RenderLoops/DepthAndReplacementPasses.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <map>

// The placeholders take type, width, height, colour format and depth bits, in the order
// GetTemporaryBuiltinRenderTexture passes them.
const char* const kFailedBuiltinRenderTexture = "Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)";
const char* const kCubemapNotReadable = "Unable to render to cubemap, make sure it's marked as'Readable'";
const char* const kCubemapUnsupportedFormat =
    "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf";
const char* const kRenderTextureNotCube = "Render texture must be a cubemap";
const char* const kNoValidCubemapTarget = "A valid Cubemap texture or render texture must be provided";
const char* const kCubemapTemporaryFailed = "Error while rendering to cubemap - failed to get temporary render texture";

namespace camerarendertextures_detail
{
// Textures are remembered by instance ID instead of by pointer, so each use looks the object up
// again. ID 0 means no texture, and an object of another type gives null too, so callers test the
// result.
RenderTexture* ResolveTexture(int32_t id) { return id != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(id)) : nullptr; }

// One camera's entry in the map below. An ID of 0 means that kind has not been rendered or its
// last attempt got no texture.
struct DepthTextures
{
    int32_t depth = 0, depthNormals = 0; // render texture instance IDs
};
std::map<int32_t, DepthTextures>& CameraDepthTextures()
{
    // Allocated once and not deleted, so no static destructor runs at exit while other code could
    // still ask for a camera's entry.
    static std::map<int32_t, DepthTextures>* textures = new std::map<int32_t, DepthTextures>();
    return *textures;
}

// Rows of the world-to-view rotation for the faces +X, -X, +Y, -Y, +Z, -Z. A view looks down its
// negative z: face 0 turns the world point (5, 0, 0) into (0, 0, -5), five units in front. The up
// row is flipped against an ordinary camera view, which mirrors the image and is why
// RenderCameraToCubemap inverts culling.
const float kFaceRows[6][3][3] = {
    { { 0, 0, -1 }, { 0, -1, 0 }, { -1, 0, 0 } }, { { 0, 0, 1 }, { 0, -1, 0 }, { 1, 0, 0 } },  { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } },
    { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } },   { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } }, { { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } },
};

// Directions at the four corners of each face, in the same face order as kFaceRows. The two tables
// must agree: corner 0 is the view's lower left and corner 1 its lower right. For face 0, corner 0
// is (1, 1, 1), which kFaceRows turns into (-1, -1, -1), left and below the centre.
const float kFaceCorners[6][4][3] = {
    { { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },     { { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
    { { -1, 1, -1 }, { 1, 1, -1 }, { 1, 1, 1 }, { -1, 1, 1 } },     { { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
    { { -1, 1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 } },     { { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, -1 }, { 1, -1, -1 } },
};

// Null until a device has been created, so callers check the result before they draw.
GfxDevice* Device() { return IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr; }

// Cache slots for the six material getters further down, one slot per shader name.
int32_t s_CubeBlend = 0;
int32_t s_CubeBlur = 0;
int32_t s_CubeCopy = 0;
int32_t s_CardBlend = 0;
int32_t s_CardBlur = 0;
int32_t s_CardCopy = 0;

// An orthographic camera gets no soft particles even when the quality level has them on, and
// absent quality settings count as off.
bool SoftParticlesOn(const Camera& camera)
{
    if (camera.GetOrthographic())
        return false;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr && quality->GetCurrent().softParticles;
}

int32_t SoftParticlesKeyword() { return ShaderKeywordRegistry::FindOrAdd("SOFTPARTICLES_ON"); }

// A camera-sized temporary (the eye size times the viewport when rendering stereo).
RenderTextureDesc CameraSizedDesc(const Camera& camera)
{
    RenderTextureDesc desc;
    // A size of -1 is left for the temporary texture manager to resolve. Only a stereo camera with
    // a VR device gets explicit numbers here.
    desc.width = desc.height = -1;
    if (camera.IsRenderingStereo() && GetVRDevice() != nullptr)
    {
        const VREyeTextureDesc eye = GetVREyeTextureDesc();
        const Rectf& v = camera.GetNormalizedViewportRect();
        // Rounded, not truncated: an eye 1001 pixels wide with a viewport width of 0.5 gives 500.5
        // and so 501.
        desc.width = static_cast<int32_t>(std::lround(static_cast<float>(eye.width) * v.width));
        desc.height = static_cast<int32_t>(std::lround(static_cast<float>(eye.height) * v.height));
        if (eye.dimension == kTexDim2DArray)
        {
            // When the headset renders both eyes into one array texture, the temporary needs the
            // same shape, with one slice for each eye.
            desc.dimension = kTexDim2DArray;
            desc.volumeDepth = 2;
        }
    }
    return desc;
}

void Publish(const char* current, const char* last, RenderTexture* texture)
{
    // These are global properties, so they keep pointing at this texture after the camera is done,
    // until another camera publishes its own.
    GlobalShaderContext& context = GetGlobalShaderContext();
    context.properties.SetTexture(FastPropertyName::IndexOf(current), texture);
    context.properties.SetTexture(FastPropertyName::IndexOf(last), texture);
}

// One of the two depth targets of a camera: its pass kind, colour format, name, clear colour and
// the two properties that publish it.
struct DepthTarget
{
    // 0 for depth, 1 for depth-normals. It chooses the depth format, the camera events and the
    // pass that RenderDepthTarget runs.
    int32_t kind;
    int32_t colorFormat;
    const char* name;
    float clear[4];
    const char* current;
    const char* last;
};

// Renders one depth kind from start to end: swap the temporary, clear it, set up the camera, draw,
// publish. The slot is a reference into the camera's map entry; std::map keeps such a reference
// valid while entries for other cameras are added, but not once this entry is erased.
RenderTexture* RenderDepthTarget(Camera& camera, CullResults& results, int32_t& slot, const DepthTarget& target, Shader* replacement)
{
    // The previous texture goes back before a new one is asked for, so a camera does not hold two
    // of the same kind.
    if (RenderTexture* previous = ResolveTexture(slot))
        GetTempRenderTextureManager().ReleaseTempBuffer(previous);
    // Zeroed before the request, so that a failed one leaves no ID of a texture already given
    // back.
    slot = 0;
    RenderTextureDesc desc = CameraSizedDesc(camera);
    desc.depthFormat = kDepthFormat24;
    // The depth-normals pass shares the headset's depth precision; the depth texture keeps 24
    // bits, its contents being the depth itself.
    if (target.kind == 1)
        if (IVRDevice* vr = GetVRDevice())
            desc.depthFormat = vr->GetEyeTextureDepthFormat();
    desc.colorFormat = target.colorFormat;
    RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(desc);
    GfxDevice* device = Device();
    if (texture == nullptr || device == nullptr)
        return texture;
    slot = texture->GetInstanceID();
    texture->SetName(target.name);
    // Filtering would mix the depths or encoded normals of neighbouring surfaces into values that
    // belong to neither.
    texture->SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(texture);
    device->Clear(7, target.clear, 1.0f, 0);
    // The texture keeps the viewport its activation gave it; only the matrices are the camera's,
    // and a headset's eye takes the camera's viewport.
    GlobalShaderContext& context = GetGlobalShaderContext();
    camera.SetupRender(context, camera.GetRenderMatrices(), 0);
    if (IVRDevice* vr = GetVRDevice())
        vr->SetViewport(camera.GetNormalizedViewportRect());
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    // Command buffers of the before and after events of this texture (depth 0 and 1, depth-normals 2 and 3).
    const int32_t beforeEvent = target.kind == 0 ? kCameraEventBeforeDepthTexture : kCameraEventBeforeDepthNormalsTexture;
    RunCameraEvent(camera, beforeEvent);
    // Without a scene nothing is drawn, but the cleared texture is still published, so shaders
    // read the clear value and not an older image.
    if (SharedRendererScene* scene = results.GetOrCreateSharedRendererScene())
    {
        // The depth pass takes any replacement shader from the cull results. The depth-normals
        // pass draws with the shader passed in and picks its subshader by the RenderType tag.
        if (target.kind == 0)
            RenderDepthPassForQueue(*scene, ReplacementShaderData{ results.replacementShader, results.replacementTag }, 0, context, view);
        else
            RenderReplacementPassForQueue(*scene, replacement, "RenderType", context, view);
    }
    // Reset so that the command buffers and passes that follow do not inherit a flipped winding
    // from the last object drawn.
    device->SetOddNegativeScale(false);
    Publish(target.current, target.last, texture);
    // The after event is numbered one past its before event (0 to 1, 2 to 3), and that spacing
    // must hold. It runs after the publish, so its command buffers can already read the texture
    // through the global properties.
    RunCameraEvent(camera, beforeEvent + 1);
    return texture;
}

// Falls back to subshader 0 when the material has no shader or the shader has no runtime form.
int32_t ActiveSubShader(Material& material)
{
    const Shader* shader = material.GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->activeSubShader : 0;
}

// Width alone stands for the size: cube faces are square, and a flat texture's level count in
// CubeBlur follows its width.
int32_t SizeOf(const Texture* texture) { return texture != nullptr ? texture->GetDataWidth() : 0; }

// Null counts as not a cube, so code that accepts null textures has to test for them separately,
// as CubeBlend does for its sources.
bool IsCubeTexture(const Texture* texture) { return texture != nullptr && texture->GetDimension() == kTexDimCube; }

// Whether a mask's processing reached the last face of the texture: face 5 of a cube, the only
// face of a flat texture.
bool ReachesLastFace(const Texture* texture, uint32_t faceMask) { return IsCubeTexture(texture) ? (faceMask & (1u << 5)) != 0 : faceMask != 0; }

// One face of one level of a cube operation.
void DrawFaces(GfxDevice& device, Material& material, ShaderPropertySheet& sheet, RenderTexture* destination, int32_t level, uint32_t faceMask, float& z,
               float zStep)
{
    // A flat texture is one face: drawn once when any face is asked for.
    if (!IsCubeTexture(destination))
    {
        if (faceMask != 0)
        {
            DrawCubeFaceQuad(device, material, sheet, destination, level, 0, z);
            // The depth is the caller's running value, moved on after each quad. CubeBlur passes a
            // step so that its quads get different depths, while CubeBlend passes 0 and draws them
            // all at one.
            z -= zStep;
        }
        return;
    }
    for (int32_t face = 0; face < 6; ++face)
    {
        // Bit n of the mask stands for face n: 0x21 draws faces 0 and 5 only, and z moves on
        // twice.
        if ((faceMask & (1u << face)) == 0)
            continue;
        DrawCubeFaceQuad(device, material, sheet, destination, level, face, z);
        z -= zStep;
    }
}
} // namespace camerarendertextures_detail

using namespace camerarendertextures_detail;

// ---- Cached built-in temporaries ---------------------------------------------------------------
RenderTexture* GetTemporaryBuiltinRenderTexture(CameraStackRenderingState& state, int32_t type, int32_t width, int32_t height, int32_t depthBits,
                                                int32_t colorFormat, uint32_t flags, int32_t antiAliasing, int32_t extra)
{
    // Answered before the cache is looked at: the active texture is not one of the stack's
    // temporaries and must not end up in a slot.
    if (type == kBuiltinRenderTextureCurrentActive)
        return RenderTexture::GetActive();
    // The type indexes the slots and shifts a bit below, so it is checked before either use. The
    // shift also limits the type count to 32.
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    int32_t& slot = state.builtinTemporaries[type];
    // A type that failed once is refused straight away for as long as its bit stays set, so
    // neither the request nor the warning is repeated on each call.
    if ((state.builtinTemporaryFailures & (1u << type)) != 0)
        return nullptr;
    // The first request decides: a later call for the same type gets the cached texture whatever
    // size or format it asks for. After a 512 x 512 request, one for 256 x 256 still returns the
    // larger texture.
    if (RenderTexture* cached = ResolveTexture(slot))
        return cached;
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depthFormat = DepthFormatFromBits(depthBits);
    desc.colorFormat = colorFormat;
    desc.flags = flags;
    // Callers may pass 0 for no antialiasing, which a texture expresses as one sample.
    desc.samples = std::max(antiAliasing, 1);
    desc.vrUsage = extra;
    // For the stereo intermediate target a size of -1 becomes the eye size times the stack's
    // viewport: 1440 pixels at a width of 0.5 gives 720. A size given explicitly is kept.
    if (state.targetMode == kCameraTargetStereoIntermediate && GetVRDevice() != nullptr)
    {
        const VREyeTextureDesc eye = GetVREyeTextureDesc();
        if (desc.width == -1)
            desc.width = static_cast<int32_t>(std::lround(static_cast<float>(eye.width) * state.key.viewport.width));
        if (desc.height == -1)
            desc.height = static_cast<int32_t>(std::lround(static_cast<float>(eye.height) * state.key.viewport.height));
        if (eye.dimension == kTexDim2DArray)
        {
            desc.dimension = kTexDim2DArray;
            desc.volumeDepth = 2;
            desc.flags |= 1u << 5;
        }
    }
    RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(desc);
    // The warning reports the size as it was requested, so a camera-sized request shows as -1 and
    // not as the eye size worked out above.
    if (texture == nullptr)
        WarningString(FormatString(kFailedBuiltinRenderTexture, type, width, height, colorFormat, depthBits).c_str());
    slot = texture != nullptr ? texture->GetInstanceID() : 0;
    if (texture == nullptr)
        state.builtinTemporaryFailures |= 1u << type; // the failure is cached too
    return texture;
}

// Only looks textures up and does not create any. The camera target is answered first because it
// comes from the current camera, while the rest needs a current stack.
Texture* GetCameraBuiltinRenderTexture(int32_t type)
{
    CameraManager& manager = GetCameraManager();
    if (type == kBuiltinRenderTextureCameraTarget)
    {
        const Camera* camera = manager.GetCurrentCamera();
        return camera != nullptr ? camera->GetCurrentTargetTexture() : nullptr;
    }
    CameraStackRenderingState* stack = manager.GetCurrentStack();
    if (stack == nullptr)
        return nullptr;
    if (type == kBuiltinRenderTextureCurrentActive)
        return RenderTexture::GetActive();
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    // A type nobody has requested on this stack has an empty slot and gives null.
    return ResolveTexture(stack->builtinTemporaries[type]);
}

// ---- Depth textures ----------------------------------------------------------------------------
int32_t CalculateCameraDepthTextures(const Camera& camera, const DepthTextureRequest& request)
{
    // Starts from what was asked of the camera itself; the rendering path and the shadows then add
    // or remove bits.
    int32_t wanted = camera.GetDepthTextureMode();
    const int32_t path = camera.CalculateRenderingPath();
    const bool deferred = path == kRenderPathLegacyDeferred || path == kRenderPathDeferred;
    if (deferred)
    {
        // Deferred paths need depth whether or not it was asked for, so the separate pass is
        // dropped only when the G-buffer supplies it. Depth-normals is dropped in both cases. A
        // camera asking for both therefore ends with neither when the G-buffer has depth, and with
        // depth alone otherwise. Other mode bits pass through.
        wanted = request.gbufferSuppliesDepth ? wanted & ~kDepthTextureDepth : wanted | kDepthTextureDepth;
        wanted &= ~kDepthTextureDepthNormals;
        return wanted;
    }
    const GraphicsSettings* settings = GetGraphicsSettings();
    const bool cascades = settings != nullptr && settings->GetCurrentTierSettings().useCascadedShadowMaps;
    const bool screenSpaceShadows = settings != nullptr && settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode != 0 &&
                                    settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.IsValid();
    // Only the quality level's shadow switch counts here; what the device or the shadow distance
    // allow decides whether the mask is drawn, not whether its depth is.
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const bool shadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    // The screen-space shadow mask is computed from the depth texture, so outside the deferred
    // paths depth is added when such a mask can be wanted. One condition failing is enough to
    // leave the camera's own choice alone, for instance no visible light that casts shadows.
    if (cascades && screenSpaceShadows && shadows && request.anyVisibleShadowCastingLight && !request.replacementSuppressesScreenSpaceShadows)
        wanted |= kDepthTextureDepth;
    return wanted;
}

bool ReplacementShaderSuppressesScreenSpaceShadows(Shader* replacement)
{
    // With no replacement the objects keep their own shaders, so nothing is suppressed.
    if (replacement == nullptr)
        return false;
    // The runtime form is read next and is only there once the shader has been parsed. A shader
    // that still has none counts as using no lighting, and so suppresses the shadows.
    replacement->ParseIfNeeded();
    const ShaderLab::RuntimeShader* runtime = replacement->GetRuntimeShader();
    return runtime == nullptr || !runtime->usesLighting;
}

// Sets the soft particles keyword and renders the depth textures the camera needs, before its main
// passes sample them. It changes global shader state and the active render target.
void UpdateCameraDepthTextures(Camera& camera, CullResults& results, const DepthTextureRequest& request)
{
    GlobalShaderContext& context = GetGlobalShaderContext();
    const int32_t softKeyword = SoftParticlesKeyword();
    // The keyword is global, so it is switched off first: the early return below would otherwise
    // leave it as the previous camera set it.
    context.keywords.Disable(softKeyword);
    const bool soft = SoftParticlesOn(camera);
    const int32_t path = camera.CalculateRenderingPath();
    // In the deferred paths depth is available with or without a texture of its own, so the
    // keyword must not wait for the early return, which is taken when the G-buffer supplies depth.
    if (soft && (path == kRenderPathLegacyDeferred || path == kRenderPathDeferred))
        context.keywords.Enable(softKeyword);
    const int32_t wanted = CalculateCameraDepthTextures(camera, request) & (kDepthTextureDepth | kDepthTextureDepthNormals);
    const bool depthTextures = GetGraphicsCapabilities().renderTextureFormatSupported[RenderTexture::kFormatDepth];
    // Depth-normals also depends on support for the depth format, so a device without it gets
    // neither texture.
    if (wanted == 0 || !depthTextures || !camera.IsValidToRender())
        return;
    // Elsewhere soft particles work only if something else already asked for depth; the setting
    // does not cause a depth pass by itself.
    if ((wanted & kDepthTextureDepth) != 0 && soft)
        context.keywords.Enable(softKeyword);
    if ((wanted & kDepthTextureDepth) != 0)
        RenderCameraDepthTexture(camera, results);
    if ((wanted & kDepthTextureDepthNormals) != 0)
        RenderCameraDepthNormalsTexture(camera, results);
    // The OpenGL families keep the last depth target bound: the camera's own target is bound
    // again before its passes.
    if (GfxDevice* device = Device())
    {
        const RendererKind kind = device->GetRenderer();
        if (kind == kRendererOpenGLES20 || kind == kRendererOpenGLES3x || kind == kRendererOpenGLCore)
            ActivateCameraTarget(camera);
    }
}

// The map's index operator adds an entry the first time a camera gets here. No replacement is
// passed because the depth pass reads it from the cull results.
RenderTexture* RenderCameraDepthTexture(Camera& camera, CullResults& results)
{
    static const DepthTarget kDepth = { 0, RenderTexture::kFormatDepth, "Camera DepthTexture", { 1.0f, 1.0f, 1.0f, 1.0f }, "_CameraDepthTexture",
                                        "_LastCameraDepthTexture" };
    return RenderDepthTarget(camera, results, CameraDepthTextures()[camera.GetInstanceID()].depth, kDepth, nullptr);
}

RenderTexture* RenderCameraDepthNormalsTexture(Camera& camera, CullResults& results)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    const BuiltinShaderSettings* depthNormals = settings != nullptr ? &settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals) : nullptr;
    // A setting switched off or without a shader ends the method before the camera's slot is
    // touched, so no temporary is requested or released.
    Shader* shader = depthNormals != nullptr && depthNormals->m_Mode != 0 ? PPtr<Shader>::Dereference(depthNormals->m_Shader.GetInstanceID()) : nullptr;
    if (shader == nullptr)
        return nullptr;
    // Cleared to the encoding of a far surface facing the camera.
    static const DepthTarget kDepthNormals = { 1, RenderTexture::kFormatARGB32, "Camera DepthNormalsTexture", { 0.5f, 0.5f, 1.0f, 1.0f },
                                               "_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture" };
    return RenderDepthTarget(camera, results, CameraDepthTextures()[camera.GetInstanceID()].depthNormals, kDepthNormals, shader);
}

// Gives both temporaries back and forgets the camera, after which the two getters below return
// null for it. A camera that rendered neither has no entry and is left alone.
void ReleaseCameraDepthTextures(Camera& camera)
{
    auto it = CameraDepthTextures().find(camera.GetInstanceID());
    if (it == CameraDepthTextures().end())
        return;
    GetTempRenderTextureManager().ReleaseTempBuffer(ResolveTexture(it->second.depth));
    GetTempRenderTextureManager().ReleaseTempBuffer(ResolveTexture(it->second.depthNormals));
    CameraDepthTextures().erase(it);
}

RenderTexture* GetCameraDepthTexture(const Camera& camera)
{
    // Uses find and not the index operator, so that asking about a camera does not add an empty
    // entry for it.
    auto it = CameraDepthTextures().find(camera.GetInstanceID());
    return it != CameraDepthTextures().end() ? ResolveTexture(it->second.depth) : nullptr;
}

RenderTexture* GetCameraDepthNormalsTexture(const Camera& camera)
{
    auto it = CameraDepthTextures().find(camera.GetInstanceID());
    return it != CameraDepthTextures().end() ? ResolveTexture(it->second.depthNormals) : nullptr;
}

// ---- Cubemaps ------------------------------------------------------------------------------------
void GetCubeFaceViewRows(int32_t face, float rows[3][3])
{
    // Face numbers wrap around, so 6 gives the rows of face 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = kFaceRows[face % 6][r][c];
}

void GetCubeFaceCorner(int32_t face, int32_t corner, float direction[3])
{
    // The corner wraps as well: corner 5 is corner 1.
    for (int c = 0; c < 3; ++c)
        direction[c] = kFaceCorners[face % 6][corner & 3][c];
}

namespace camerarendertextures_detail
{
// The render texture format a cubemap's faces are drawn in before they are read back: a float
// or half cubemap keeps its range, anything else is drawn in 8 bits.
constexpr int32_t kARGBFloatRenderFormat = 11; // four 32-bit float channels

// A float cubemap on a device that cannot render that format drops straight to 8 bits; the half
// format is not tried in between.
int32_t CubemapRenderFormat(const Cubemap& cubemap)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const int32_t format = cubemap.GetTextureFormat();
    if (format == kTexFormatRGBAFloat && caps.renderTextureFormatSupported[kARGBFloatRenderFormat])
        return kARGBFloatRenderFormat;
    if (format == kTexFormatRGBAHalf && caps.renderTextureFormatSupported[RenderTexture::kFormatARGBHalf])
        return RenderTexture::kFormatARGBHalf;
    return RenderTexture::kFormatARGB32;
}
} // namespace camerarendertextures_detail

// Everything that can fail is checked before the camera or device state is changed. From the save
// of the device state to its restore there is no return, and one added there would leave the
// camera with a 90 degree view, a foreign target and inverted culling. A mask without faces still
// succeeds.
bool RenderCameraToCubemap(Camera& camera, Texture* target, int32_t faceMask, SceneUserCullFunc cullingFilter, void* filterData)
{
    // At most one of the two casts succeeds, and past the checks below exactly one is set. The
    // rest of the method uses that to tell reading back from copying.
    Cubemap* cubemap = dynamic_pptr_cast<Cubemap>(target);
    RenderTexture* renderTexture = dynamic_pptr_cast<RenderTexture>(target);
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorStringObject(kCubemapNotReadable, camera.GetInstanceID());
            return false;
        }
        const int32_t format = cubemap->GetTextureFormat() == -1 ? 5 : cubemap->GetTextureFormat();
        if (!IsValidReadPixelsFormat(format))
        {
            ErrorStringObject(kCubemapUnsupportedFormat, camera.GetInstanceID());
            return false;
        }
    }
    else if (renderTexture != nullptr)
    {
        if (renderTexture->GetDimension() != kTexDimCube)
        {
            ErrorStringObject(kRenderTextureNotCube, camera.GetInstanceID());
            return false;
        }
    }
    else
    {
        ErrorStringObject(kNoValidCubemapTarget, camera.GetInstanceID());
        return false;
    }
    GfxDevice* device = Device();
    if (device == nullptr || !GetGraphicsCapabilities().hasRenderToCubemap)
        return false;
    // Only a frame begun here is ended here, and the failing exits that follow have to end it as
    // well. A call from inside a running frame leaves that frame open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return false;
        }
    }
    // What the frame's systems would have brought up to date before its cameras is brought up
    // to date for the faces: particle updates finished, moved renderers in the culling scene.
    PrepareParticleSystemsForCamera();
    PrepareRendererSceneForCull();
    const int32_t size = target->GetDataWidth();
    RenderTextureDesc desc;
    desc.width = desc.height = size;
    desc.depthFormat = kDepthFormat24;
    // The temporary takes the format and sample count of a render texture target, so a face loses
    // no precision on its way. A cubemap gets the format its faces can be drawn and read back in.
    desc.colorFormat = renderTexture != nullptr ? renderTexture->GetColorFormat() : CubemapRenderFormat(*cubemap);
    desc.samples = renderTexture != nullptr ? renderTexture->GetAntiAliasing() : 1;
    RenderTexture* temporary = GetTempRenderTextureManager().GetTempBuffer(desc);
    if (temporary == nullptr)
    {
        ErrorStringObject(kCubemapTemporaryFailed, camera.GetInstanceID());
        if (beganFrame)
            device->EndFrame();
        return false;
    }

    // Saved before any setting below is touched, because the restore also has to undo the culling,
    // target and matrices of the faces.
    CameraDeviceState deviceState;
    deviceState.Save(*device, GetGlobalShaderContext());
    Texture* savedTarget = camera.GetTargetTexture();
    Camera* savedCurrent = GetCameraManager().GetCurrentCamera();
    CameraStackRenderingState* savedStack = GetCameraManager().GetCurrentStack();
    camera.SetTargetTexture(temporary);
    // The faces get a stack state of their own, so that built-in temporaries made for them do not
    // land in the slots of a stack already rendering. It is initialised after the target is
    // swapped, so it describes the temporary.
    CameraStackRenderingState stack;
    stack.InitForCamera(camera);
    GetCameraManager().SetCurrentCamera(&camera, &stack);

    const int32_t savedPath = camera.GetRenderingPath();
    const float savedFieldOfView = camera.GetFieldOfView();
    const float savedOwnFieldOfView = camera.GetSavedFieldOfView();
    const float savedAspect = camera.GetAspect();
    const bool implicitAspect = camera.IsImplicitAspect();
    // The faces are square quarters of the sphere; a value kept aside for a VR device's field of
    // view is not put back on the camera halfway through them.
    camera.SetFieldOfView(90.0f);
    camera.SetSavedFieldOfView(-1.0f);
    // At 90 degrees and an aspect of 1, half the width at distance 1 is tan(45) = 1. Neighbouring
    // faces then meet without gap or overlap, and their edges match the plus and minus 1 corners
    // in kFaceCorners.
    camera.SetAspect(1.0f);
    const int32_t path = camera.CalculateRenderingPath();
    // Forward and deferred are kept; any other path draws the faces in forward. The saved path is
    // put back at the end.
    if (path != kRenderPathForward && path != kRenderPathDeferred)
        camera.SetRenderingPath(kRenderPathForward);
    // The faces are mirrored by the face table's views: front faces wind the other way. The
    // device state saved above gives the previous winding back.
    device->SetInvertCulling(true);
    // A cube render texture that was never drawn into gets its device texture now, so even a
    // render of no faces leaves it created.
    if (renderTexture != nullptr && !renderTexture->IsCreated())
        renderTexture->Create();

    const Transform* transform = camera.GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    for (int32_t face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        Matrix4x4f view;
        view.SetIdentity();
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                view.Get(r, c) = kFaceRows[face][r][c];
            // The translation is the camera position put through the rotation and negated. For
            // face 0 and a camera at (10, 0, 0) the third row gets +10, so the point (15, 0, 0)
            // lands at -15 + 10 = -5, five units in front. The camera's own rotation plays no
            // part: faces follow the world axes.
            view.Get(r, 3) = -(kFaceRows[face][r][0] * position.x + kFaceRows[face][r][1] * position.y + kFaceRows[face][r][2] * position.z);
        }
        camera.SetWorldToCameraMatrix(view);
        // Set again for each face, because the previous face's render may have left another
        // current target on the camera.
        camera.SetCurrentTargetTexture(temporary);
        ActivateCameraTarget(camera);
        // Each face culls for its own view: what one face sees is not what the next one does.
        // The velocity follows the cull, from where its pre-cull handlers left the camera.
        CullResults results;
        // The filter has to be in the parameters before the cull that follows, which is what
        // consults it.
        results.sceneCullParameters.cullingFilter = cullingFilter;
        results.sceneCullParameters.cullingFilterData = filterData;
        camera.CullForStandaloneRender(nullptr, 0, results);
        camera.UpdateVelocity();
        // The device takes the face's view (the camera's projection is the square one above).
        CameraRenderMatrices faceMatrices;
        faceMatrices.projection = camera.GetProjectionMatrix();
        faceMatrices.worldToCamera = view;
        camera.Render(results, GetGlobalShaderContext(), &faceMatrices, Camera::kRenderEvenIfDisabled | Camera::kRenderSetViewport);
        // What was queued for the camera is drawn once, by the first face that sees it.
        CleanupCameraIntermediateRenderers(camera);
        if (cubemap != nullptr)
        {
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device->GetInvertProjectionMatrix(), false);
        }
        else
        {
            // The face is bound once, and starts from none of the load or store hints the
            // camera's render left behind.
            RenderTexture::SetActive(renderTexture, 0, face);
            device->ResetActiveSurfaceFlags();
            if (Material* copy = GetBlitCopyMaterial(false))
                Graphics::Blit(GetGlobalShaderContext(), temporary, renderTexture, 0, *copy, -1, MakeBlitFlags(0, face));
        }
    }

    // Drops the last face's view, so that the camera follows its transform again.
    camera.ResetWorldToCameraMatrix();
    camera.SetFieldOfView(savedFieldOfView);
    camera.SetSavedFieldOfView(savedOwnFieldOfView);
    // An aspect that followed the target is reset to follow it again; writing the saved number
    // back would fix it at that value.
    if (implicitAspect)
        camera.ResetAspect();
    else
        camera.SetAspect(savedAspect);
    camera.SetRenderingPath(savedPath);
    camera.SetTargetTexture(savedTarget);
    stack.Release();
    GetCameraManager().SetCurrentCamera(savedCurrent, savedStack);
    deviceState.Restore(*device, GetGlobalShaderContext());
    // Released last, when the camera, the stack and the device state have all stopped using it.
    GetTempRenderTextureManager().ReleaseTempBuffer(temporary);
    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpace(1);
        // The faces were read into the cubemap's own pixel data, so a single upload after the loop
        // covers all of them.
        cubemap->UpdateImageData();
    }
    if (beganFrame)
        device->EndFrame();
    return true;
}

// ---- Cube operations -----------------------------------------------------------------------------
Material* GetCubeBlendMaterial() { return CachedShaderMaterial(s_CubeBlend, "Hidden/CubeBlend"); }
Material* GetCubeBlurMaterial() { return CachedShaderMaterial(s_CubeBlur, "Hidden/CubeBlur"); }
Material* GetCubeCopyMaterial() { return CachedShaderMaterial(s_CubeCopy, "Hidden/CubeCopy"); }
// The card materials do for flat textures what the cube ones do for cubes. CubeBlend and CubeBlur
// choose between the two sets by dimension and give up when a material is missing.
Material* GetCardBlendMaterial() { return CachedShaderMaterial(s_CardBlend, "Hidden/CardBlend"); }
Material* GetCardBlurMaterial() { return CachedShaderMaterial(s_CardBlur, "Hidden/CardBlur"); }
Material* GetCardCopyMaterial() { return CachedShaderMaterial(s_CardCopy, "Hidden/CardCopy"); }

// Draws one quad over a whole face or flat level and leaves that target bound. Its vertices run
// from 0 to 1, so the caller must have loaded the ortho matrices and gives the depth to draw at.
void DrawCubeFaceQuad(GfxDevice& device, Material& material, const ShaderPropertySheet& sheet, RenderTexture* destination, int32_t mip, int32_t face,
                      float z)
{
    const bool cube = IsCubeTexture(destination);
    RenderTexture::SetActive(destination, mip, cube ? face : -1);
    // A tiled GPU that would otherwise load (or invalidate) the face's old pixels before the
    // quad replaces them all gets a clear first.
    if (DeviceNeedsColorClears())
    {
        const float red[4] = { 1.0f, 0.0f, 0.0f, 0.0f };
        device.Clear(1, red, 1.0f, 0); // colour only
    }
    const int32_t channels = material.SetPass(0, GetGlobalShaderContext(), ActiveSubShader(material));
    // Applied after SetPass so that the sheet's textures and numbers stand over those the material
    // has just set.
    device.SetShaderValuesByCopy(sheet);
    // Screen corners (0, 0), (0, 1), (1, 1), (1, 0) take the table's corners 0, 3, 2, 1; a flat
    // texture's quad samples at its own screen position.
    const float screen[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    const int32_t corner[4] = { 0, 3, 2, 1 };
    // A negative result from SetPass is passed on as no vertex channels, since the cast alone
    // would turn it into nearly all bits set.
    device.ImmBegin(kPrimitiveQuads, channels < 0 ? 0u : static_cast<uint32_t>(channels));
    for (int i = 0; i < 4; ++i)
    {
        if (cube)
        {
            // On face 0, screen corner (0, 0) samples along (1, 1, 1) and (1, 1) along (1, -1,
            // -1). Interpolation between the corners gives (1, 0, 0) at the centre, the face's own
            // axis.
            const float* d = kFaceCorners[face % 6][corner[i]];
            device.ImmTexCoordAll(d[0], d[1], d[2]);
        }
        else
            device.ImmTexCoordAll(screen[i][0], screen[i][1], 0.0f);
        device.ImmVertex(screen[i][0], screen[i][1], z);
    }
    device.ImmEnd();
}

// Writes a mix of two textures into the destination, level by level. Null sources pass the kind
// check and are bound as they are; a null destination, a source of the wrong kind or a missing
// material returns false before anything is drawn.
bool CubeBlend(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    if (destination == nullptr)
        return false;
    const bool cube = IsCubeTexture(destination);
    // The sources are sampled as the destination's kind: a cube into a flat target (or the
    // reverse) is refused rather than bound to a sampler of the other kind.
    for (const Texture* source : { a, b })
        if (source != nullptr && IsCubeTexture(source) != cube)
            return false;
    Material* material = cube ? GetCubeBlendMaterial() : GetCardBlendMaterial();
    GfxDevice* device = Device();
    if (material == nullptr || device == nullptr)
        return false;
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetTexture(FastPropertyName::IndexOf("_TexA"), a);
    sheet.SetTexture(FastPropertyName::IndexOf("_TexB"), b);
    sheet.SetFloat(FastPropertyName::IndexOf("_value"), std::clamp(t, 0.0f, 1.0f));
    {
        // The scope gives the device its earlier matrices back when the block ends, so the drawing
        // has to stay inside it.
        GfxDeviceMatrixScope matrices(*device);
        LoadOrthoMatrices(*device, -1.0f, 100.0f);
        device->SetSRGBWrite(destination->GetSRGBReadWrite());
        const FastPropertyName level = FastPropertyName::IndexOf("_Level");
        // Halves the width until nothing is left: a width of 8 gives levels of 8, 4, 2 and 1, and
        // 8 >> 4 = 0 ends the loop. A destination without mip levels stops after the first.
        for (int32_t mip = 0; (destination->GetDataWidth() >> mip) > 0; ++mip)
        {
            // Tells the shader which level of the sources to read, so each level is blended from
            // its counterparts.
            sheet.SetFloat(level, static_cast<float>(mip));
            float z = 0.0f;
            DrawFaces(*device, *material, sheet, destination, mip, 0x3Fu, z, 0.0f);
            if (!destination->HasMipMap())
                break;
        }
        RenderTexture::SetActive(nullptr);
    }
    return true;
}

// Blurs the mip chain level by level, so the work can be split over calls by face mask and level
// range. Returns -1 when it cannot start, 1 when the chain is complete for the last face, and 0
// otherwise. The result ends up in the source; the destination is working space, and the source's
// level 0 is not written when the two are different textures.
int32_t CubeBlur(RenderTexture* source, RenderTexture* destination, uint32_t flags, uint32_t faceMask, int32_t firstLevel, int32_t lastLevel, bool finish)
{
    if (source == nullptr || destination == nullptr || IsCubeTexture(source) != IsCubeTexture(destination))
        return -1;
    const bool cube = IsCubeTexture(source);
    Material* blur = cube ? GetCubeBlurMaterial() : GetCardBlurMaterial();
    Material* copy = cube ? GetCubeCopyMaterial() : GetCardCopyMaterial();
    GfxDevice* device = Device();
    if (blur == nullptr || copy == nullptr || device == nullptr)
        return -1;
    // Nearest filtering keeps each sample to one texel of one level while the chain is built.
    // Trilinear filtering comes back only as the chain is finished.
    source->SetFilterMode(kTexFilterNearest);
    destination->SetFilterMode(kTexFilterNearest);
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    int32_t result = 0;
    {
        GfxDeviceMatrixScope matrices(*device);
        LoadOrthoMatrices(*device, -1.0f, 100.0f);
        device->SetSRGBWrite(destination->GetSRGBReadWrite());
        const float kStep = 1.0f / 65536.0f;
        // This is 1 - 1/65536, one step below 1. Each quad then moves one more step down, so no
        // two quads of the call share a depth.
        float z = 0.99998474f;
        const FastPropertyName mainTex = FastPropertyName::IndexOf("_MainTex"), texel = FastPropertyName::IndexOf("_Texel"),
                               levelName = FastPropertyName::IndexOf("_Level"), scale = FastPropertyName::IndexOf("_Scale"),
                               radius = FastPropertyName::IndexOf("_Radius");
        ShaderPropertySheet sheet(kMemTempAlloc);
        const int32_t n = SizeOf(source);
        int32_t level = 0, levelSize = n;
        // A width of 1 or less has no smaller level, so nothing is drawn and the result stays 0.
        if (n >= 2)
        {
            // Ping-pong between the two: odd levels land in the destination, even ones in the source.
            for (level = 1, levelSize = n / 2; levelSize >= 1 && level <= lastLevel; ++level, levelSize /= 2)
            {
                if (level < firstLevel)
                {
                    // Needed when a call resumes at an even level, which reads its input from the
                    // destination. Starting at level 4, level 3 is first copied there from the
                    // source, where an earlier call left it. Starting at an odd level needs no
                    // copy, because the even level before it is already in the source. Bit 0 of
                    // the flags skips the copy and relies on what the destination holds.
                    if (level == firstLevel - 1 && (level & 1) != 0 && source != destination && (flags & 1u) == 0)
                    {
                        sheet.SetTexture(mainTex, source);
                        sheet.SetFloat(levelName, static_cast<float>(level));
                        DrawFaces(*device, *copy, sheet, destination, level, faceMask, z, kStep);
                    }
                    continue;
                }
                const float texelSize = 1.0f / static_cast<float>(levelSize);
                // Level 1 reads level 0 of the source and writes the destination; level 2 reads
                // that and writes the source. With two different textures, none is read while it
                // is being drawn into.
                sheet.SetTexture(mainTex, (level & 1) != 0 ? source : destination);
                sheet.SetFloat(texel, texelSize);
                sheet.SetFloat(scale, 1.0f);
                sheet.SetFloat(radius, 3.0f);
                sheet.SetFloat(levelName, static_cast<float>(level - 1));
                DrawFaces(*device, *blur, sheet, (level & 1) != 0 ? destination : source, level, faceMask, z, kStep);
            }
            // Done when the last level processed was 1 x 1 (the loop then ran out of levels); a
            // chain stopped at the last level above that is not, even when the next one is 1 x 1.
            const bool reachedOne = levelSize < 1;
            if (reachedOne && finish)
            {
                // Every level into the destination, then the roughness chain back into the source.
                for (int32_t k = 0, size = n; size >= 1 && k < level; ++k, size /= 2)
                {
                    // The blur has already put the odd levels from firstLevel on into the
                    // destination. With a width of 8 and firstLevel 1, levels 0 and 2 are copied
                    // and 1 and 3 skipped. Levels before firstLevel are copied whether odd or
                    // even.
                    if (k >= firstLevel && (k & 1) != 0)
                        continue;
                    sheet.SetTexture(mainTex, source);
                    sheet.SetFloat(levelName, static_cast<float>(k));
                    if (source != destination)
                        DrawFaces(*device, *copy, sheet, destination, k, faceMask, z, kStep);
                }
                // The sample levels computed below are fractional, and trilinear filtering is what
                // blends the two levels around them.
                destination->SetFilterMode(kTexFilterTrilinear);
                for (int32_t k = 1, size = n / 2; size >= 1; ++k, size /= 2)
                {
                    const float r = static_cast<float>(k) / 6.0f;
                    // Turns level k into a blur width: roughness k / 6 raised to 1.9, scaled by
                    // twice the texture width. For a width of 128 and k = 3 this is 0.5^1.9 * 256,
                    // about 68.6.
                    const float s = std::pow(r, 1.9f) * 2.0f * static_cast<float>(n);
                    int32_t K = 8;
                    // Finds the largest power of two not above s, with K kept between 0 and 8. For
                    // 68.6 it stops at K = 6, since 128 is too large and 64 is not.
                    while (K > 0 && static_cast<float>(1 << K) > s)
                        --K;
                    const float lower = static_cast<float>(1 << K), upper = static_cast<float>(1 << (K + 1));
                    // K - 1 plus the position of s between the two powers. For 68.6 that is 5 +
                    // 4.6 / 64, about 5.07, so level 3 is drawn from just past blurred level 5.
                    // The 1 x 1 level uses a fixed 7 instead.
                    const float sampleLevel = size < 2 ? 7.0f : static_cast<float>(K - 1) + (s - lower) / (upper - lower);
                    sheet.SetTexture(mainTex, destination);
                    sheet.SetFloat(levelName, sampleLevel);
                    DrawFaces(*device, *copy, sheet, source, k, faceMask, z, kStep);
                }
                result = ReachesLastFace(source, faceMask) ? 1 : 0;
            }
            else if (source != destination)
            {
                // The odd levels exist only in the destination so far. Copying them back leaves
                // the source with the whole range, so a later call can continue from it; the even
                // levels are there already.
                for (int32_t k = std::max(firstLevel, 1), size = n >> k; size >= 1 && k <= lastLevel; ++k, size /= 2)
                {
                    if ((k & 1) == 0)
                        continue;
                    sheet.SetTexture(mainTex, destination);
                    sheet.SetFloat(levelName, static_cast<float>(k));
                    DrawFaces(*device, *copy, sheet, source, k, faceMask, z, kStep);
                    result = size == 1 && ReachesLastFace(source, faceMask) ? 1 : 0;
                }
            }
        }
        RenderTexture::SetActive(nullptr);
    }
    // A source whose chain is not complete keeps nearest filtering, as later calls go on sampling
    // it level by level.
    if (result == 1)
        source->SetFilterMode(kTexFilterTrilinear);
    if (beganFrame)
        device->EndFrame();
    return result;
}
