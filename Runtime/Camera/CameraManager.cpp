#include "Runtime/Camera/CameraManager.h"

#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Meshes/Renderers/ScriptableRenderContext.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

const char* const kAllCamerasArrayTooSmall =
    "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.";

namespace cameramanager_detail
{
CameraIntermediateRenderersCleanup s_IntermediateCleanup = nullptr;

// Render-texture formats the engine names here.
constexpr RenderTextureFormat kFormatARGBHalf = 2;
constexpr RenderTextureFormat kFormatDefault = 7;
constexpr RenderTextureFormat kFormatARGB2101010 = 8;
constexpr RenderTextureFormat kFormatRGB111110Float = 22;

Camera* Resolve(int32_t id) { return dynamic_pptr_cast<Camera>(Object::IDToPointer(id)); }

bool Erase(std::vector<int32_t>& list, int32_t id)
{
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool TierAllowsHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetCurrentTierSettings().useHDR;
}

bool FormatSupported(RenderTextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    return format >= 0 && format < kRenderTextureFormatCount && caps.renderTextureFormatSupported[format];
}

bool IsFloatOrDepthFormat(RenderTextureFormat format)
{
    switch (format)
    {
        case 1: case 2: case 3: case 9: case 11: case 12: case 13: case 14: case 15: case 22: return true;
        default: return false;
    }
}

bool DisplayActive(int32_t display)
{
    const CameraScreenServices& screen = GetCameraScreenServices();
    return display == 0 || (screen.displayActive != nullptr && screen.displayActive(display));
}

// The camera's render inside a stack: its cull, then, while it is still enabled, its velocity and
// its render into the stack's target.
void RenderCameraInStack(Camera& camera, CameraStackRenderingState& state)
{
    CullResults results;
    camera.Cull(results); // nothing for a camera that cannot render (an empty viewport, say)
    // Its own cull's callbacks may switch it off: then it draws nothing this frame and its
    // velocity stays last frame's. Every camera of a stack that renders into an intermediate
    // draws into it (the render makes it the current and active target); the last one's final
    // image effects, or the resolve below, put the image into the real target.
    if (camera.GetEnabled())
    {
        camera.UpdateVelocity();
        if (camera.IsValidToRender())
            camera.Render(results, GetGlobalShaderContext(), nullptr, Camera::kRenderSetViewport);
    }
    if (state.currentCamera == state.lastCamera)
        ResolveStackIntermediate(state);
}
} // namespace cameramanager_detail

using namespace cameramanager_detail;

void SetCameraIntermediateRenderersCleanup(CameraIntermediateRenderersCleanup cleanup) { s_IntermediateCleanup = cleanup; }

void CleanupCameraIntermediateRenderers(Camera& camera)
{
    camera.GetIntermediateRenderers().Clear(0);
    if (s_IntermediateCleanup != nullptr)
        s_IntermediateCleanup(camera);
}

namespace cameramanager_detail
{
bool s_KeptStacksInUse = false; // a render is walking the manager's kept stacks

void MergeIntoStack(CameraStack& stack, const Camera& camera, const CameraStackKey& key)
{
    stack.cameras.push_back(camera.GetInstanceID());
    stack.key = key;
    // Image effects work from one texture to another: the stack renders into an intermediate.
    stack.needsIntermediate = stack.needsIntermediate || camera.HasImageEffects() || camera.GetForceIntoRT();
    stack.hdr = stack.hdr || camera.GetHDR();
    const int32_t path = camera.CalculateRenderingPath();
    stack.deferred = stack.deferred || path == kRenderPathLegacyDeferred || path == kRenderPathDeferred;
    stack.msaa = stack.msaa || camera.GetAllowMSAA();
    const RenderEventCommandBuffers* buffers = camera.GetCommandBuffersIfAny();
    stack.hasCommandBuffers = stack.hasCommandBuffers || (buffers != nullptr && buffers->TotalCount() != 0);
}

// What the stack wants, as far as the tier and the device allow it.
void FinishStackFlags(CameraStack& stack, bool tierHDR, int32_t samples)
{
    stack.hdr = stack.hdr && tierHDR;
    stack.msaa = stack.msaa && !stack.deferred && samples > 1;
}
} // namespace cameramanager_detail

// ---- Stack keys and stacks ---------------------------------------------------------------------
CameraStackKey CameraStackKey::FromCamera(const Camera& camera)
{
    CameraStackKey key;
    key.viewport = camera.GetNormalizedViewportRect();
    key.targetTexture = camera.GetTargetTextureID();
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    RenderSurfaceBase* backBuffer = device != nullptr ? device->GetBackBufferColor() : nullptr;
    // A target texture's surfaces are read from the texture itself: the camera's copy is the one
    // at the time the target was set (none before the texture was created), so two cameras on one
    // texture would otherwise fall in different stacks by when each was pointed at it.
    const RenderTexture* targetTexture = key.targetTexture != 0 ? dynamic_pptr_cast<RenderTexture>(camera.GetTargetTexture()) : nullptr;
    for (int32_t i = 0; i < Camera::kMaxTargetBuffers; ++i)
    {
        if (targetTexture != nullptr)
            key.colorSurfaces[i] = i == 0 ? targetTexture->GetColorSurface() : nullptr;
        else
            key.colorSurfaces[i] = camera.GetTargetColorBuffer(i);
        if (key.colorSurfaces[i] != nullptr && key.colorSurfaces[i] != backBuffer)
            ++key.nonBackBufferColorCount;
    }
    key.depthSurface = targetTexture != nullptr ? targetTexture->GetDepthSurface() : camera.GetTargetDepthBuffer();
    key.targetDisplay = camera.GetTargetDisplay();
    key.stereo = camera.GetStereoEnabled() ? 1 : 0;
    return key;
}

bool CameraStackKey::operator==(const CameraStackKey& other) const
{
    if (targetDisplay != other.targetDisplay || stereo != other.stereo || !(viewport == other.viewport) || targetTexture != other.targetTexture ||
        depthSurface != other.depthSurface)
        return false;
    for (int32_t i = 0; i < Camera::kMaxTargetBuffers; ++i)
        if (colorSurfaces[i] != other.colorSurfaces[i])
            return false;
    return true;
}

void BuildCameraStacks(const std::vector<int32_t>& cameras, std::vector<CameraStack>& stacks)
{
    // The stacks already in the list are reused, their camera lists keeping their room, so that
    // a list kept between frames builds the same stacks without allocating.
    size_t used = 0;
    for (int32_t id : cameras)
    {
        Camera* camera = Resolve(id);
        if (camera == nullptr || !camera->GetEnabled() || !camera->IsAddedToManager())
            continue;
        const CameraStackKey key = CameraStackKey::FromCamera(*camera);
        if (used == 0 || stacks[used - 1].key != key)
        {
            if (used == stacks.size())
                stacks.emplace_back();
            else
            {
                std::vector<int32_t> room = std::move(stacks[used].cameras);
                room.clear();
                stacks[used] = CameraStack{};
                stacks[used].cameras = std::move(room);
            }
            ++used;
        }
        MergeIntoStack(stacks[used - 1], *camera, key);
    }
    stacks.resize(used);
    const bool tierHDR = TierAllowsHDR();
    const int32_t samples = stacks.empty() ? 1 : GetCameraMSAASamples();
    for (CameraStack& stack : stacks)
        FinishStackFlags(stack, tierHDR, samples);
}

// ---- Rendering state -------------------------------------------------------------------------
void CameraStackRenderingState::Init(const CameraStack& stack, bool isFirstStack)
{
    key = stack.key;
    needsIntermediate = stack.needsIntermediate;
    hdr = stack.hdr;
    deferred = stack.deferred;
    msaa = stack.msaa;
    hasCommandBuffers = stack.hasCommandBuffers;
    firstStack = isFirstStack;
    firstCamera = stack.cameras.empty() ? 0 : stack.cameras.front();
    lastCamera = stack.cameras.empty() ? 0 : stack.cameras.back();
    currentCamera = 0;
    currentEye = 0;
    leftEyeCamera = rightEyeCamera = 0;
    if (Camera* last = Resolve(lastCamera))
    {
        int32_t* own = last->GetTargetEye() == 1 ? &leftEyeCamera : last->GetTargetEye() == 2 ? &rightEyeCamera : nullptr;
        if (own != nullptr)
        {
            *own = lastCamera;
            // The camera before the last, when it renders stereo, takes the other eye.
            if (stack.cameras.size() >= 2)
            {
                const int32_t before = stack.cameras[stack.cameras.size() - 2];
                if (Camera* previous = Resolve(before); previous != nullptr && previous->GetStereoEnabled())
                    (own == &leftEyeCamera ? rightEyeCamera : leftEyeCamera) = before;
            }
        }
    }
    targetMode = CalculateCameraTargetMode(*this);
}

void CameraStackRenderingState::InitForCamera(Camera& camera)
{
    CameraStack stack;
    MergeIntoStack(stack, camera, CameraStackKey::FromCamera(camera));
    FinishStackFlags(stack, TierAllowsHDR(), GetCameraMSAASamples());
    Init(stack, false);
    currentCamera = camera.GetInstanceID();
    camera.SetCurrentTargetTexture(GetStackTargetTexture(*this));
}

void CameraStackRenderingState::SetTargetTexture(Texture* texture) { key.targetTexture = texture != nullptr ? texture->GetInstanceID() : 0; }

void CameraStackRenderingState::Release()
{
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    for (int32_t& id : builtinTemporaries)
    {
        pool.ReleaseTempBuffer(dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(id)));
        id = 0;
    }
    builtinTemporaryFailures = 0;
    // Also a pair the pool could not fill: it stays allocated, so that it is not asked again.
    if (intermediate.IsAllocated())
        intermediate.Release();
    currentCamera = 0;
}

Camera* CameraStackRenderingState::GetCurrentCamera() const { return Resolve(currentCamera); }
Camera* CameraStackRenderingState::GetLastCamera() const { return Resolve(lastCamera); }

bool EyeTexturesResolveMSAA(int32_t eyeTextureDimension, const GraphicsCaps& caps)
{
    if (eyeTextureDimension == kTexDim2DArray)
        return caps.hasMultiSampleAutoResolve2DArray;
    if (eyeTextureDimension == kTexDim2D)
        return caps.hasMultiSampleAutoResolve;
    return true;
}

int32_t CalculateCameraTargetMode(const CameraStackRenderingState& state)
{
    if (state.key.stereo != 0)
    {
        const Rectf& v = state.key.viewport;
        const bool fullViewport = std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.width - 1.0f) <= 1e-6f &&
                                  std::fabs(v.height - 1.0f) <= 1e-6f;
        if (fullViewport && !state.needsIntermediate && !state.hdr && !state.deferred && !state.hasCommandBuffers && state.firstStack)
        {
            const IVRDevice* vr = GetVRDevice();
            const bool eyeTakesMSAA = vr == nullptr || EyeTexturesResolveMSAA(vr->GetEyeTextureDimension(), GetGraphicsCapabilities());
            return state.msaa && !eyeTakesMSAA ? kCameraTargetStereoIntermediateMSAA : kCameraTargetStereoEyeTextures;
        }
        return kCameraTargetStereoIntermediate;
    }
    if (state.key.targetTexture != 0)
    {
        // Textures that are not render textures count as the default format, single-sampled.
        const RenderTexture* target = dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(state.key.targetTexture));
        const RenderTextureFormat format = target != nullptr ? target->GetColorFormat() : kFormatDefault;
        if (state.hdr && !IsFloatOrDepthFormat(format))
            return kCameraTargetIntermediate;
        if (state.deferred && target != nullptr && target->GetAntiAliasing() > 1)
            return kCameraTargetIntermediate;
        return kCameraTargetTexture;
    }
    if (!state.deferred && state.key.nonBackBufferColorCount > 0)
        return kCameraTargetTexture;
    if (!state.needsIntermediate && !state.hdr && !state.deferred)
        return kCameraTargetBackBuffer;
    return kCameraTargetIntermediate;
}

const char* const kUnknownStereoTargetType = "Unknown camera stack stereo target type: %d.";

namespace cameramanager_detail
{
Texture* EyeTexture(const CameraStackRenderingState& state)
{
    IVRDevice* vr = GetVRDevice();
    return vr != nullptr ? vr->GetEyeTexture(state.currentEye) : nullptr;
}
Texture* KeyTarget(const CameraStackRenderingState& state) { return dynamic_pptr_cast<Texture>(Object::IDToPointer(state.key.targetTexture)); }

// Flags words of the intermediate's description, passed to the pool as they are. The
// multisampled eye intermediates are drawn upside down (bit 7) like every intermediate, except on
// a device without the top-left texture origin whose eye textures are not: the resolve into
// them then keeps the image the right way up.
constexpr uint32_t kIntermediateFlags = 134, kStereoMSAAIntermediateFlags = 390, kStereoMSAAUprightIntermediateFlags = 262;
constexpr uint32_t kEyeTextureUpsideDown = 1u << 7;

uint32_t StereoMSAAIntermediateFlags(const VREyeTextureDesc& eye)
{
    const bool topLeftOrigin = GetGraphicsCapabilities().usesOpenGLTextureCoords;
    return !topLeftOrigin && (eye.flags & kEyeTextureUpsideDown) == 0 ? kStereoMSAAUprightIntermediateFlags : kStereoMSAAIntermediateFlags;
}

// The stack's intermediate texture for the current eye: the pair (both eyes in the stereo
// modes) comes from the pool the first time it is asked for; null when the pool cannot make it.
RenderTexture* StackIntermediate(CameraStackRenderingState& state)
{
    const bool stereo = state.targetMode == kCameraTargetStereoIntermediate || state.targetMode == kCameraTargetStereoIntermediateMSAA;
    const int32_t eye = stereo ? std::clamp(state.currentEye, 0, 1) : 0;
    if (!state.intermediate.IsEmpty() || state.intermediate.IsAllocated())
        return state.intermediate.GetEye(eye);
    RenderTextureDesc desc;
    desc.width = desc.height = -1; // the camera's pixel size
    if (stereo)
    {
        const VREyeTextureDesc eye = GetVREyeTextureDesc();
        desc.width = static_cast<int32_t>(std::lround(static_cast<float>(eye.width) * state.key.viewport.width));
        desc.height = static_cast<int32_t>(std::lround(static_cast<float>(eye.height) * state.key.viewport.height));
        if (eye.dimension == kTexDim2DArray)
        {
            desc.dimension = kTexDim2DArray;
            desc.volumeDepth = 2;
        }
        desc.vrUsage = 1;
    }
    desc.samples = state.msaa ? GetCameraMSAASamples() : 1;
    desc.colorFormat = ChooseCameraTargetFormat(state.hdr, state.deferred, true);
    desc.depthFormat = kDepthFormat24;
    desc.flags = state.targetMode == kCameraTargetStereoIntermediateMSAA ? StereoMSAAIntermediateFlags(GetVREyeTextureDesc()) : kIntermediateFlags;
    state.intermediate.Allocate(desc);
    return state.intermediate.GetEye(eye);
}

// The intermediate, else (the pool could not make one) the real target, drawn into directly.
Texture* IntermediateOrTarget(CameraStackRenderingState& state)
{
    if (RenderTexture* intermediate = StackIntermediate(state))
        return intermediate;
    if (state.targetMode != kCameraTargetIntermediate)
        return EyeTexture(state);
    Camera* current = state.GetCurrentCamera();
    return current != nullptr ? current->GetTargetTexture() : KeyTarget(state);
}

Texture* StereoTarget(CameraStackRenderingState& state, bool forceIntermediate)
{
    switch (state.targetMode)
    {
        case kCameraTargetStereoIntermediateMSAA: return IntermediateOrTarget(state);
        case kCameraTargetStereoEyeTextures: return EyeTexture(state);
        case kCameraTargetStereoIntermediate:
        {
            const int32_t current = state.currentCamera;
            const bool eyeCamera = current == state.leftEyeCamera || current == state.rightEyeCamera || current == state.lastCamera;
            return forceIntermediate || !eyeCamera ? IntermediateOrTarget(state) : EyeTexture(state);
        }
        default: ErrorString(FormatString(kUnknownStereoTargetType, state.targetMode).c_str()); return nullptr;
    }
}
} // namespace cameramanager_detail

Texture* GetStackTargetTexture(CameraStackRenderingState& state)
{
    switch (state.targetMode)
    {
        case kCameraTargetTexture: return KeyTarget(state);
        case kCameraTargetBackBuffer: return nullptr;
        case kCameraTargetStereoEyeTextures: return EyeTexture(state);
        default: return IntermediateOrTarget(state);
    }
}

Texture* GetCameraTargetInStack(CameraStackRenderingState& state, bool forceIntermediate)
{
    switch (state.targetMode)
    {
        case kCameraTargetBackBuffer: return nullptr;
        case kCameraTargetTexture:
        {
            if (Texture* target = KeyTarget(state))
                return target;
            Camera* current = state.GetCurrentCamera();
            return current != nullptr && state.currentCamera != state.lastCamera ? current->GetTargetBufferOwner(0) : nullptr;
        }
        case kCameraTargetStereoIntermediate:
        case kCameraTargetStereoEyeTextures:
        case kCameraTargetStereoIntermediateMSAA: return StereoTarget(state, forceIntermediate);
        default:
        {
            Camera* current = state.GetCurrentCamera();
            if (current != nullptr && state.currentCamera == state.lastCamera && !forceIntermediate)
                return current->GetTargetTexture();
            return IntermediateOrTarget(state);
        }
    }
}

Texture* GetStackFinalTarget(CameraStackRenderingState& state)
{
    switch (state.targetMode)
    {
        case kCameraTargetBackBuffer: return nullptr;
        case kCameraTargetStereoIntermediate:
        case kCameraTargetStereoEyeTextures:
        case kCameraTargetStereoIntermediateMSAA: return EyeTexture(state);
        default:
        {
            Camera* current = state.GetCurrentCamera();
            return current != nullptr ? current->GetTargetTexture() : nullptr;
        }
    }
}

void ActivateCameraTarget(Camera& camera)
{
    Texture* target = camera.GetCurrentTargetTexture();
    if (RenderTexture* texture = dynamic_pptr_cast<RenderTexture>(target))
    {
        RenderTexture::SetActive(texture);
        return;
    }
    if (target != nullptr)
        return; // not a render target: drawn wherever the device draws now
    GfxDevice* device = GetMainGfxDevice();
    if (camera.GetRendersIntoExplicitTargetBuffers() && camera.GetTargetColorBufferCount() > 0 && device != nullptr)
    {
        RenderTargetBinding binding;
        binding.colorCount = camera.GetTargetColorBufferCount();
        for (int32_t i = 0; i < binding.colorCount; ++i)
            binding.color[i] = camera.GetTargetColorBuffer(i);
        binding.depth = camera.GetTargetDepthBuffer();
        device->SetRenderTargets(binding);
        return;
    }
    RenderTexture::SetActive(nullptr);
}

void ResolveStackIntermediate(CameraStackRenderingState& state)
{
    const bool intermediateMode = state.targetMode == kCameraTargetIntermediate || state.targetMode == kCameraTargetStereoIntermediate;
    if (!intermediateMode || state.resolvedToFinalTarget)
        return;
    ImageFilters::RenderImageFilters(state, ImageFilterList(), false);
}

RenderTextureFormat ChooseCameraTargetFormat(bool hdr, bool deferred, bool eyeTextureAllowed)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // OpenGL ES 2 cannot take a floating-point target along the deferred path.
    const GfxDevice* device = GetMainGfxDevice();
    const bool refusesHDR = deferred && device != nullptr && device->GetRenderer() == kRendererOpenGLES20;
    if (settings != nullptr && settings->GetCurrentTierSettings().useHDR && hdr && !refusesHDR)
    {
        const int32_t hdrMode = settings->GetCurrentTierSettings().hdrMode;
        if (hdrMode == 1 && FormatSupported(kFormatARGBHalf))
            return kFormatARGBHalf;
        if (hdrMode == 2 && FormatSupported(kFormatRGB111110Float))
            return kFormatRGB111110Float;
        if (FormatSupported(kFormatARGBHalf))
            return kFormatARGBHalf;
    }
    if (!eyeTextureAllowed && FormatSupported(kFormatARGB2101010))
        return kFormatARGB2101010;
    const RenderTextureFormat eye = GetVREyeTextureDesc().colorFormat;
    return eye >= 0 ? eye : kFormatDefault;
}

int32_t GetCameraMSAASamples()
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    bool canMultisample = false;
    for (uint32_t mask : caps.renderTextureSampleMask[0])
        canMultisample = canMultisample || mask != 0;
    if (!canMultisample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const int32_t level = quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
    return std::clamp(level, 1, 8);
}

void SubmitStereoTargets(CameraStackRenderingState& state)
{
    if (state.targetMode < kCameraTargetStereoIntermediate || state.targetMode > kCameraTargetStereoIntermediateMSAA)
        return;
    IVRDevice* vr = GetVRDevice();
    if (vr == nullptr)
        return;
    Camera* last = state.GetLastCamera();
    if (state.targetMode == kCameraTargetStereoIntermediateMSAA)
    {
        // The multisampled intermediates go into the eye textures, left then right; not the right
        // when it shares the left eye's texture, nor when the last camera mirrors the headset on
        // its own target (it rendered the left eye alone).
        Texture* left = vr->GetEyeTexture(kVREyeLeft);
        Texture* right = vr->GetEyeTexture(kVREyeRight);
        const bool mirror = last != nullptr && last->GetStereoMirrorMode();
        for (int32_t eye = kVREyeLeft; eye <= kVREyeRight; ++eye)
        {
            if (eye == kVREyeRight && (right == left || mirror))
                continue;
            RenderTexture* source = state.intermediate.GetEye(eye);
            RenderTexture* destination = dynamic_pptr_cast<RenderTexture>(eye == kVREyeLeft ? left : right);
            if (source != nullptr && destination != nullptr)
                Graphics::Blit(GetGlobalShaderContext(), source, destination, 0, false);
        }
    }
    // The last camera goes to the device once the eye textures hold the stack's image, and the
    // device submits them with it. A stack drawing into a target texture renders off the screen,
    // never through the stereo path.
    if (last != nullptr && state.key.targetTexture == 0 && last->GetStereoEnabled() && VRDeviceRendersStereo())
        vr->AfterCameraRender(last);
}

// ---- The manager ------------------------------------------------------------------------------
namespace cameramanager_detail
{
void DestroyIntermediateRenderersOfLostDevice(const void* manager)
{
    const_cast<CameraManager*>(static_cast<const CameraManager*>(manager))->DestroyIntermediateRenderers();
}
} // namespace cameramanager_detail

CameraManager::CameraManager()
{
    m_RenderObjects.previous = m_RenderObjects.next = &m_RenderObjects;
    // What the intermediate renderers hold of a lost device (their geometry and sheets) goes
    // with it, as the canvases' batches do on the same list.
    g_GfxDeviceLostCallbacks.Register(nullptr, &cameramanager_detail::DestroyIntermediateRenderersOfLostDevice, this);
}

CameraManager::~CameraManager()
{
    g_GfxDeviceLostCallbacks.Unregister(&cameramanager_detail::DestroyIntermediateRenderersOfLostDevice, this);
    BehaviourListNode* node = m_RenderObjects.next;
    while (node != nullptr && node != &m_RenderObjects)
    {
        BehaviourListNode* next = node->next;
        node->previous = node->next = nullptr;
        node = next;
    }
    m_RenderObjects.previous = m_RenderObjects.next = nullptr;
    m_PendingRemovals.clear();
    m_PendingAdditions.clear();
    m_Offscreen.clear();
    m_Onscreen.clear();
}

void CameraManager::AddToRenderObjectList(BehaviourListNode& node)
{
    node.Unlink();
    node.previous = m_RenderObjects.previous;
    node.next = &m_RenderObjects;
    m_RenderObjects.previous->next = &node;
    m_RenderObjects.previous = &node;
}

void CameraManager::InvokeRenderObjectCallbacks()
{
    // A render-object method may add, remove or destroy behaviours: the walk goes over the
    // members as they were, by instance ID, and skips those that left.
    std::vector<int32_t> members;
    for (BehaviourListNode* node = m_RenderObjects.next; node != &m_RenderObjects; node = node->next)
        if (node->owner != nullptr)
            members.push_back(node->owner->GetInstanceID());
    auto stillListed = [this](int32_t id) {
        for (BehaviourListNode* node = m_RenderObjects.next; node != &m_RenderObjects; node = node->next)
            if (node->owner != nullptr && node->owner->GetInstanceID() == id)
                return true;
        return false;
    };
    for (int32_t id : members)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id));
        if (behaviour != nullptr && stillListed(id))
            behaviour->CallOnRenderObject();
    }
}

const CameraModuleInterface* GetCameraManagerScriptServices()
{
    static const CameraModuleInterface s_Services = [] {
        CameraModuleInterface services;
        services.addToRenderObjectList = [](BehaviourListNode& node) { GetCameraManager().AddToRenderObjectList(node); };
        // The host finds the component by the camera's type.
        services.addImageFilter = [](Component& camera, const ImageFilter& filter) { static_cast<Camera&>(camera).AddImageEffect(filter); };
        services.removeImageFilter = [](Component& camera, const ImageFilter& filter) { static_cast<Camera&>(camera).RemoveImageEffect(filter); };
        return services;
    }();
    return &s_Services;
}

namespace cameramanager_detail
{
CameraManager* s_Manager = nullptr;
} // namespace cameramanager_detail

void CreateCameraManager()
{
    if (cameramanager_detail::s_Manager == nullptr)
        cameramanager_detail::s_Manager = ORVEX_NEW(CameraManager, kMemRenderer)();
}

void DestroyCameraManager()
{
    if (cameramanager_detail::s_Manager == nullptr)
        return;
    ORVEX_DELETE(cameramanager_detail::s_Manager, kMemRenderer);
    cameramanager_detail::s_Manager = nullptr;
}

CameraManager& GetCameraManager()
{
    // A program that asks before any start (a test registering the classes without the class
    // initialise) has the manager made then; the next clean-up destroys it like the other.
    if (cameramanager_detail::s_Manager == nullptr)
        CreateCameraManager();
    return *cameramanager_detail::s_Manager;
}

void CameraManager::AddNow(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    Erase(m_Onscreen, id);
    Erase(m_Offscreen, id);
    std::vector<int32_t>& list = camera.GetTargetTextureID() != 0 ? m_Offscreen : m_Onscreen;
    // Before the first camera of a greater depth: equal depths keep the order of adding.
    auto at = std::find_if(list.begin(), list.end(), [&camera](int32_t other) {
        const Camera* c = Resolve(other);
        return c != nullptr && c->GetDepth() > camera.GetDepth();
    });
    list.insert(at, id);
}

void CameraManager::RemoveNow(int32_t id)
{
    Erase(m_Onscreen, id);
    Erase(m_Offscreen, id);
}

void CameraManager::AddCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    if (m_Rendering)
    {
        Erase(m_PendingRemovals, id);
        if (std::find(m_PendingAdditions.begin(), m_PendingAdditions.end(), id) == m_PendingAdditions.end())
            m_PendingAdditions.push_back(id);
        return;
    }
    AddNow(camera);
}

void CameraManager::RemoveCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    Erase(m_PendingAdditions, id);
    Erase(m_PendingRemovals, id);
    if (m_Rendering)
    {
        m_PendingRemovals.push_back(id);
        return;
    }
    RemoveNow(id);
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
}

void CameraManager::ApplyPendingChanges()
{
    std::vector<int32_t> removals;
    removals.swap(m_PendingRemovals);
    for (int32_t id : removals)
    {
        Erase(m_PendingAdditions, id);
        RemoveNow(id);
        if (m_CurrentCamera == id)
            m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
    }
    std::vector<int32_t> additions;
    additions.swap(m_PendingAdditions);
    for (int32_t id : additions)
        if (Camera* camera = Resolve(id))
            AddNow(*camera);
}

Camera* CameraManager::GetCurrentCamera() const { return Resolve(m_CurrentCamera); }

void CameraManager::SetCurrentCamera(Camera* camera, CameraStackRenderingState* stack)
{
    SetCurrentCamera(camera);
    m_CurrentStack = stack;
}

void CameraManager::SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0; }

void CameraManager::RenderStacks(const std::vector<int32_t>& list, bool onscreen, int32_t display, CameraRenderCallback callback, void* userData)
{
    // The stacks of the outermost render are kept between frames; a render started from within
    // one (whichever list) builds its own, so that the one walking the kept stacks keeps them.
    std::vector<CameraStack> nested;
    const bool outermost = !s_KeptStacksInUse;
    std::vector<CameraStack>& stacks = !outermost ? nested : onscreen ? m_OnscreenStacks : m_OffscreenStacks;
    s_KeptStacksInUse = true;
    m_Rendering = true;
    BuildCameraStacks(list, stacks);
    for (size_t s = 0; s < stacks.size(); ++s)
    {
        CameraStackRenderingState state;
        state.Init(stacks[s], s == 0);
        m_CurrentStack = &state;
        for (int32_t id : stacks[s].cameras)
        {
            // A camera may have been destroyed or disabled by an earlier camera's render.
            Camera* camera = Resolve(id);
            if (camera == nullptr || !camera->GetEnabled() || !camera->IsAddedToManager())
                continue;
            if (onscreen && (camera->GetTargetDisplay() != display || !DisplayActive(display)))
                continue;
            // Renderers added or removed during the previous camera's cull reach the scene
            // before this camera culls it.
            GetRendererScene().ProcessPending();
            state.currentCamera = id;
            SetCurrentCamera(camera);
            if (onscreen && camera->GetStereoEnabled() && VRDeviceRendersStereo())
            {
                camera->RenderStereo(Camera::kRenderSetViewport, 0, &Camera::DefaultPerformEyeRenderFunction());
                // The stack's last camera goes to the device after the stack (SubmitStereoTargets).
                if (state.currentCamera == state.lastCamera)
                    ResolveStackIntermediate(state);
                else
                    GetVRDevice()->AfterCameraRender(camera);
            }
            else
                RenderCameraInStack(*camera, state);
            CleanupCameraIntermediateRenderers(*camera);
            GetRendererScene().ProcessPending();
            if (callback != nullptr)
                callback(*camera, userData);
        }
        SubmitStereoTargets(state);
        state.Release();
        m_CurrentStack = nullptr;
    }
    // The realtime reflection probes that are due render after the off-screen cameras, whose
    // textures they may show, and before the camera changes asked for meanwhile are applied.
    if (!onscreen)
        if (ReflectionProbeManager* probes = GetReflectionProbeManager())
            probes->UpdateAfterOffscreenCameras();
    m_Rendering = false;
    if (outermost)
        s_KeptStacksInUse = false;
    ApplyPendingChanges();
    // Renderers added or removed while the cameras culled (nothing while a cull is still on).
    GetRendererScene().ProcessPending();
}

void CameraManager::RenderCameras(int32_t display, CameraRenderCallback callback, void* userData)
{
    // The particles' update jobs write what the cameras are about to draw.
    PrepareParticleSystemsForCamera();
    if (IsScriptableRenderPipelineActive())
    {
        std::vector<Camera*> shown;
        for (int32_t id : m_Onscreen)
            if (Camera* camera = Resolve(id); camera != nullptr && camera->GetTargetDisplay() == display && DisplayActive(display))
                shown.push_back(camera);
        // The pipeline culls the scene as it stands: renderers added or removed since the last
        // update reach it first, and those its cameras added or removed reach it after.
        GetRendererScene().ProcessPending();
        RenderCamerasWithScriptablePipeline(shown);
        GetRendererScene().ProcessPending();
        return;
    }
    // The list itself: cameras added or removed while the stacks render wait for the end of it.
    RenderStacks(m_Onscreen, true, display, callback, userData);
    // The screen shows the eyes as the device mirrors them (nothing in mirror mode 0).
    if (display == 0 && VRDeviceRendersStereo())
        GetVRDevice()->BlitEyeTexturesToScreen(nullptr);
}

void CameraManager::RenderOffscreenCameras()
{
    PrepareParticleSystemsForCamera();
    RenderStacks(m_Offscreen, false, 0, nullptr, nullptr);
}

void CameraManager::UpdateCamerasWithoutRendering()
{
    for (const std::vector<int32_t>* list : { &m_Onscreen, &m_Offscreen })
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                camera->SetCurrentTargetTexture(camera->GetTargetTexture());
}

void CameraManager::ResetPreviousViewProjections()
{
    for (const std::vector<int32_t>* list : { &m_Onscreen, &m_Offscreen })
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                camera->ResetPreviousViewProjection();
}

bool CameraManager::AnyCameraWantsMotionVectors() const
{
    for (const std::vector<int32_t>* list : { &m_Onscreen, &m_Offscreen })
        for (int32_t id : *list)
            if (const Camera* camera = Resolve(id); camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & 4) != 0)
                return true;
    return false;
}

void CameraManager::DestroyIntermediateRenderers()
{
    // The scene-wide renderers live for one frame: every camera has drawn them by now.
    GetSceneIntermediateRenderers().Clear(0);
    for (const std::vector<int32_t>* list : { &m_Offscreen, &m_Onscreen })
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                CleanupCameraIntermediateRenderers(*camera);
}

void CameraManager::ResetOnscreenAspects()
{
    for (int32_t id : m_Onscreen)
        if (Camera* camera = Resolve(id); camera != nullptr && camera->IsImplicitAspect())
            camera->ResetAspect();
}

bool CameraManager::GetAllCameras(Camera** out, int32_t capacity, int32_t& written) const
{
    written = 0;
    if (capacity < GetAllCamerasCount())
        return false;
    for (const std::vector<int32_t>* list : { &m_Onscreen, &m_Offscreen })
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                out[written++] = camera;
    return true;
}

void CameraManager::Clear()
{
    m_Onscreen.clear();
    m_Offscreen.clear();
    m_PendingAdditions.clear();
    m_PendingRemovals.clear();
    m_CurrentCamera = 0;
    m_CurrentStack = nullptr;
    m_Rendering = false;
    while (m_RenderObjects.next != &m_RenderObjects)
        m_RenderObjects.next->Unlink();
}

void CameraManager::AddProjector(int32_t renderQueue, Projector& projector)
{
    const auto at = std::upper_bound(m_Projectors.begin(), m_Projectors.end(), renderQueue,
                                     [](int32_t queue, const std::pair<int32_t, Projector*>& entry) { return queue < entry.first; });
    m_Projectors.insert(at, { renderQueue, &projector });
}

void CameraManager::RemoveProjector(const Projector& projector)
{
    std::erase_if(m_Projectors, [&projector](const std::pair<int32_t, Projector*>& entry) { return entry.second == &projector; });
}
