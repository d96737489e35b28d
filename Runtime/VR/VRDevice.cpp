/*
 * Drives one head-mounted display from start-up through its frames to shutdown, by calling the
 * callbacks of a device definition and of the runtime record that definition fills. Initialize
 * comes first: it records the enable request that Activate checks and installs the player-loop
 * hooks, which then run the per-frame methods on the published device. Those methods report to the
 * implementation directly through SendEvent and in command order through IssueRenderEvent, and CPU
 * fences keep the two sides in step. A changed render scale is only noted and takes effect at the
 * next BeginFrame. PollStatus and UpdatePauseState take rendering down and bring it back as the
 * headset comes, goes or asks for a pause.
 */
#include "Runtime/VR/VRDevice.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRSplashScreen.h"
#include "Runtime/VR/VRTrackingManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vrdevice_detail
{
constexpr int32_t kVRScreenOrientation = 3;
constexpr uint32_t kClearColorDepthStencil = 7;

// The loop hooks reach the one published device through the interface.
void HookUpdate()
{
    // The device is looked up on every call instead of being captured, so a hook that fires while
    // no device is published does nothing.
    if (IVRDevice* vr = GetVRDevice())
        vr->Update();
}
void HookFixedUpdate()
{
    // Fixed updates reach the device only in frames where the world is playing; the other hooks
    // have no such condition.
    if (IVRDevice* vr = GetVRDevice(); vr != nullptr && IsWorldPlayingThisFrame())
        vr->FixedUpdate();
}
void HookBeginFrame(int32_t)
{
    if (IVRDevice* vr = GetVRDevice())
        vr->BeginFrame();
}
void HookEndRendering()
{
    if (IVRDevice* vr = GetVRDevice())
        vr->EndRendering();
}
void HookEndFrame()
{
    if (IVRDevice* vr = GetVRDevice())
        vr->EndFrame();
}

// Callers treat null as nothing to do, so the device code can run before the graphics device is
// created or after it is gone.
GfxDevice* MainDevice() { return IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr; }

// The player settings as the game-manager slot holds them (null before they load).
const PlayerSettings* ProjectPlayerSettings() { return GameManagerExists(kPlayerSettingsSlot) ? &GetPlayerSettings() : nullptr; }

// The eye-texture layout the stereo rendering path asks for.
int32_t RequestedLayout(const VRDeviceRuntime& runtime)
{
    // The path is the effective one, after unsupported modes have been reduced to 0, so a project
    // setting alone does not select a shared layout.
    switch (VRDevice::GetEffectiveStereoPath())
    {
        case 1: return kVRLayoutDoubleWide;
        case 2: return kVRLayoutArray;
        case 3: return (runtime.eyeTextureFlags & kVREyeFlagArrayOnValue3) != 0 ? kVRLayoutArray : kVRLayoutSeparate;
        default: return kVRLayoutSeparate;
    }
}

// A 16-byte audio device identifier as stored: zero for none.
void CopyAudioId(uint8_t (&stored)[16], const uint8_t* id)
{
    // Sixteen bytes are read from a non-null id, so the callback must supply that many. Storing
    // zeros for null gives Update a fixed value to compare with on later frames.
    if (id != nullptr)
        std::memcpy(stored, id, sizeof(stored));
    else
        std::memset(stored, 0, sizeof(stored));
}

} // namespace vrdevice_detail

int32_t EyeTextureSampleCount()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const int32_t samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
    // Settings that mean no anti-aliasing become one sample: a level of 0 gives 1. A level of 4
    // stays 4 only where the device resolves multisampled textures itself, and is 1 elsewhere.
    if (samples < 1 || !GetGraphicsCapabilities().hasMultiSampleAutoResolve)
        return 1;
    return samples;
}

using namespace vrdevice_detail;

// The graphics capabilities carry no values for single-pass or instanced stereo on any back end
// here: both count as unsupported.
int32_t VRDevice::GetEffectiveStereoPath()
{
    const PlayerSettings* settings = ProjectPlayerSettings();
    const int32_t path = settings != nullptr ? settings->m_StereoRenderingPath : 0;
    const int32_t singlePassCapability = 0, instancedCapability = 0;
    // With both capabilities at 0, a setting of 2 gives 2 * 0 = 0 and a setting of 1 gives 0, so
    // RequestedLayout ends up with separate eye textures. Any other setting, 3 included, also maps
    // to 0 here.
    return path == 2 ? 2 * instancedCapability : path == 1 ? singlePassCapability : 0;
}

// Event data is a 32-bit integer, so a float travels as its bit pattern and not as a converted
// number: 1.0f is sent as 0x3F800000. The receiver has to copy the bits back into a float.
uint32_t VRFloatEventData(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The length is bounded by the field size, so a name that fills the whole field without a
// terminator is still read within its bounds.
core::string VRNameText(const char (&field)[kVRNameSize]) { return core::string(field, strnlen(field, kVRNameSize)); }

void SetVRNameField(char (&field)[kVRNameSize], const char* text)
{
    // Clearing the whole field first and copying at most kVRNameSize - 1 characters guarantees a
    // terminator. Longer text is cut off, and null text leaves an empty name.
    std::memset(field, 0, kVRNameSize);
    if (text != nullptr)
        std::memcpy(field, text, strnlen(text, kVRNameSize - 1));
}

bool VRNameEquals(const char (&field)[kVRNameSize], const char* text)
{
    // Lengths are compared first, so a mere prefix does not match and the loop stays inside both
    // strings. The text must not be null; case is ignored for ASCII letters.
    const size_t length = strnlen(field, kVRNameSize);
    if (std::strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (ToLowerASCII(field[i]) != ToLowerASCII(text[i]))
            return false;
    return true;
}

VRDevice::VRDevice(const VRDeviceDefinition& definition) : m_Definition(definition)
{
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        // A negative requested orientation counts as no request, and the orientation the screen
        // has now is saved instead. Shutdown puts this value back, so it has to be read before
        // Initialize asks for the headset's own orientation.
        const int32_t requested = screen->GetRequestedOrientationField();
        m_SavedOrientation = requested >= 0 ? requested : screen->GetScreenOrientation();
    }
}

// Covers a device destroyed without Shutdown, whose hooks would otherwise stay in the loop table.
// After Shutdown the call does nothing.
VRDevice::~VRDevice() { ClearHooks(); }

void VRDevice::SendEvent(int32_t code, uint32_t data) const
{
    if (m_Runtime.eventCallback != nullptr)
        m_Runtime.eventCallback(code, data);
}

void VRDevice::IssueRenderEvent(int32_t code, intptr_t data) const
{
    // The event takes its place among the queued graphics commands, so the implementation may see
    // it later than a SendEvent made after it. Callers that need it handled first follow it with
    // SyncWithRenderThread.
    if (GfxDevice* device = MainDevice())
        device->ForwardVRPluginEvent(code, data);
}

void VRDevice::HandleRenderThreadEvent(int32_t code, intptr_t data)
{
    // This runs on the thread that executes graphics commands, so it needs the executing device
    // and not the main one. The begin and end calls bracket the callback and stay paired even when
    // there is no callback.
    GfxDevice* device = GetExecutingGfxDevice();
    if (device == nullptr)
        return;
    device->BeginPluginEvent();
    if (m_Runtime.renderEventCallback != nullptr)
        m_Runtime.renderEventCallback(code, data);
    device->EndPluginEvent();
}

void VRDevice::SyncWithRenderThread()
{
    // The fence is added behind everything queued so far, so waiting on it drains all earlier
    // commands. The synced event follows even without a graphics device, since nothing is then
    // outstanding.
    if (GfxDevice* device = MainDevice())
        device->WaitForCpuFence(device->AddCpuFence());
    SendEvent(kVREventRenderThreadSynced, 0);
}

void VRDevice::InstallHooks()
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    table[kPlayerLoopVRDeviceUpdate] = &HookUpdate;
    table[kPlayerLoopVRDeviceFixedUpdate] = &HookFixedUpdate;
    // This hook takes an int32_t argument, unlike the others, so it is stored through its own
    // setter; HookBeginFrame ignores the value.
    table.StoreIndexedHook(kPlayerLoopVRLateUpdateRenderHook, &HookBeginFrame);
    table[kPlayerLoopVREndOfFrameRenderHook] = &HookEndRendering;
    table[kPlayerLoopVRPresentHook] = &HookEndFrame;
    m_HooksInstalled = true;
}

void VRDevice::ClearHooks()
{
    // The flag makes a second call harmless and keeps a device that never installed hooks, for
    // example after a failed Initialize, from clearing entries it does not own.
    if (!m_HooksInstalled)
        return;
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (int32_t entry : { kPlayerLoopVRDeviceUpdate, kPlayerLoopVRDeviceFixedUpdate, kPlayerLoopVRLateUpdateRenderHook,
                           kPlayerLoopVREndOfFrameRenderHook, kPlayerLoopVRPresentHook })
        table[entry] = nullptr;
    m_HooksInstalled = false;
}

bool VRDevice::Initialize(bool enable)
{
    // A definition without an initialize callback counts as initialised. A refusal returns before
    // hooks, audio or orientation are touched, so there is nothing to undo.
    if (m_Definition.initialize != nullptr && !m_Definition.initialize(&m_Runtime, enable))
        return false;
    m_EnableRequested = enable;
    // The runtime holds an offset from 1, so 0.2 gives a scale of 1.2 and 0 keeps the default.
    // This has to follow the callback that fills the runtime.
    SetRenderScale(1.0f + m_Runtime.renderScaleOffset);
    if (m_Runtime.providesTrackedNodes != 0)
        m_Tracking = std::make_unique<VRTrackingManager>(m_Runtime);
    InstallHooks();
    ApplyAudioDevices();
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (screen->GetRequestedOrientationField() != kVRScreenOrientation || screen->GetScreenOrientation() != kVRScreenOrientation)
            screen->RequestOrientation(kVRScreenOrientation);
    return true;
}

void VRDevice::Activate()
{
    ResetTracking();
    // Presence is asked again here, so that a restart from PollStatus acts on the headset's
    // current state and not on the last poll.
    m_Present = m_Definition.isPresent != nullptr && m_Definition.isPresent();
    m_Runtime.frameIndex = 0;
    if (!m_EnableRequested || !m_Present)
        return;
    if (m_Definition.createWindowContext != nullptr && m_WindowContextFromEngine)
        WarningString("If your machine has multiple graphics adapters, Orvex may have created a WindowContext on the wrong adapter. If you "
                      "experience a black screen when playing, please restart the Editor.");
    // The render thread must have handled the activation before the device information is
    // refreshed, and the refresh must come before CreateEyeTextures, which reads the texture size
    // and set count from the same runtime record.
    IssueRenderEvent(kVRRenderEventActivate, 0);
    SyncWithRenderThread();
    if (m_Runtime.refreshDeviceInfo != nullptr)
        m_Runtime.refreshDeviceInfo(&m_Runtime);
    SendEvent(kVREventActivate, 0);
    const bool created = CreateEyeTextures();
    // The device is marked active even when the textures failed, because Deactivate sends its
    // events and resets the cameras only for an active device. The implementation, already told of
    // the activation, thus gets the matching deactivation.
    m_Active = true;
    if (!created)
        Deactivate();
}

bool VRDevice::CreateEyeTextures()
{
    const int32_t layout = RequestedLayout(m_Runtime);
    const int32_t samples = EyeTextureSampleCount();
    // A device that asks for no texture sets succeeds without a texture manager, which is why
    // other methods check m_EyeTextures even while active.
    if (m_Runtime.eyeTextureSetCount == 0)
        return true;
    // If either dimension is missing, both are replaced: a 1920 by 1080 screen gives 960 by 1080
    // for each eye. The result is written to the runtime, so later size queries use it instead of
    // the screen.
    if (m_Runtime.eyeTextureWidth == 0 || m_Runtime.eyeTextureHeight == 0)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        const int32_t width = screen != nullptr ? screen->GetWidth() : 0, height = screen != nullptr ? screen->GetHeight() : 0;
        m_Runtime.eyeTextureWidth = static_cast<uint32_t>(width / 2);
        m_Runtime.eyeTextureHeight = static_cast<uint32_t>(height);
    }
    if (m_EyeTextures == nullptr)
        m_EyeTextures = std::make_unique<VREyeTextureManager>();
    // Activating an active device builds again: the textures of the last build go first.
    else if (m_EyeTextures->ReleaseAll())
        SyncWithRenderThread();
    const PlayerSettings* settings = ProjectPlayerSettings();
    m_EyeTextures->Configure(layout, settings != nullptr && settings->GetActiveColorSpace() == 1, samples);
    m_EyeTextures->CopyRuntimeConfig(m_Runtime);
    // Sizes in the runtime are unscaled; the render scale is applied through this argument. The
    // wait that follows lets the render thread finish the queued creation before the result is
    // used.
    const bool built = m_EyeTextures->Build(m_RenderScale);
    SyncWithRenderThread();
    return built;
}

void VRDevice::DestroyEyeTextures()
{
    if (m_EyeTextures == nullptr)
        return;
    // The wait comes before the manager is destroyed, so releases still queued on the render
    // thread do not outlive it.
    if (m_EyeTextures->ReleaseAll())
        SyncWithRenderThread();
    m_EyeTextures.reset();
}

void VRDevice::Deactivate()
{
    ResetTracking();
    DestroyEyeTextures();
    // Tracking and textures are cleaned up on every call, but the events and the camera reset
    // happen only for an active device, so repeated calls do not send a second deactivation.
    if (MainDevice() != nullptr && m_Active)
    {
        IssueRenderEvent(kVRRenderEventDeactivate, 0);
        SyncWithRenderThread();
        SendEvent(kVREventDeactivate, 0);
        // Cleared only after the events have gone out. The cameras are then returned to their own
        // view, projection and field of view, since no headset overrides them any more.
        m_Active = false;
        dynamic_array<Object*> cameras;
        Object::FindObjectsOfType(Camera::GetTypeStatic(), cameras);
        for (Object* object : cameras)
        {
            Camera& camera = static_cast<Camera&>(*object);
            camera.ResetStereoViewMatrices();
            camera.ResetStereoProjectionMatrices();
            // The field of view the headset imposed goes; the camera's own comes back.
            camera.RestoreFieldOfView();
        }
    }
    // A pause request may have switched rendering off; setting it back on keeps that state from
    // leaking into the next activation.
    m_RenderingEnabled = true;
}

void VRDevice::Shutdown()
{
    // The hooks go first so the player loop cannot call into a device that is being taken apart.
    ClearHooks();
    m_Splash.reset();
    Deactivate();
    if (MainDevice() != nullptr)
    {
        if (TempRenderTextureManager* pool = GetTempRenderTextureManagerPtr())
            pool->GarbageCollect(0);
        // Queued behind the deactivation and then waited for, so the render side has finished with
        // the device before the tracking manager goes and the main-thread shutdown event is sent.
        if (m_Runtime.renderEventCallback != nullptr)
            IssueRenderEvent(kVRRenderEventShutdown, 0);
        SyncWithRenderThread();
    }
    m_Tracking.reset();
    m_EyeTextures.reset();
    SendEvent(kVREventShutdown, 0);
    // Either value may differ: a request can be pending, or the screen can have turned without
    // one. The orientation is requested only if something has to change.
    if (ScreenManager* screen = GetScreenManagerPtr())
        if (screen->GetRequestedOrientationField() != m_SavedOrientation || screen->GetScreenOrientation() != m_SavedOrientation)
            screen->RequestOrientation(m_SavedOrientation);
    // ApplyAudioDevices changes the output driver only when this callback exists, so the driver is
    // reset under the same condition.
    if (m_Definition.getAudioOutputId != nullptr)
        if (AudioModule* audio = GetAudioModule())
            audio->SetOutputDriver(nullptr);
}

int32_t VRDevice::CreateWindowContext(void* window)
{
    m_WindowContextFromEngine = false;
    if (m_Definition.createWindowContext != nullptr)
        if (const int32_t context = m_Definition.createWindowContext(window); context != 0)
            return context;
    // A zero context from the definition means it made none. The flag is remembered because
    // Activate warns about a possible adapter mismatch only when the definition could have
    // supplied a context but did not.
    m_WindowContextFromEngine = true;
    return 0;
}

int32_t VRDevice::GetEyeTextureDepthFormat() const
{
    return m_Active && m_EyeTextures != nullptr ? m_EyeTextures->GetDepthFormat() : 2;
}

bool VRDevice::CreateEyeTextureSurface(void* data, RenderSurfaceBase* surface, bool* usedDirectly, intptr_t* nativeTexture)
{
    return m_EyeTextures != nullptr && m_EyeTextures->CreateSurface(m_Runtime, data, surface, usedDirectly, nativeTexture);
}

bool VRDevice::ReleaseEyeTextureSurface(RenderSurfaceBase* surface)
{
    return m_EyeTextures != nullptr && m_EyeTextures->ReleaseSurface(m_Runtime, surface);
}

void VRDevice::BeginFrame()
{
    if (!m_Active)
        return;
    // In mode 2 the wait is put off by a frame: EndFrame of frame 7 adds a fence, and BeginFrame
    // of frame 8 waits for it, so the main thread can work ahead in between. A pending fence of 0
    // means there is none.
    if (m_Runtime.syncMode == 2)
    {
        if (m_PendingFence != 0)
        {
            if (GfxDevice* device = MainDevice())
                device->WaitForCpuFence(m_PendingFence);
            m_PendingFence = 0;
        }
        SendEvent(kVREventRenderThreadSynced, 0);
    }
    IssueRenderEvent(kVRRenderEventBeginFrame, m_Runtime.frameIndex);
    SendEvent(kVREventBeginFrame, m_Runtime.frameIndex);
    // Rebuild requests are gathered in a flag and served here, before this frame picks its texture
    // set, so textures are not replaced while cameras draw into them.
    if (m_RecreateEyeTextures)
    {
        if (m_RenderingEnabled)
        {
            DestroyEyeTextures();
            if (!CreateEyeTextures())
                Deactivate();
        }
        // The request is also dropped while rendering is off. UpdatePauseState has already
        // destroyed the textures then, and it builds new ones with the current scale on resume.
        m_RecreateEyeTextures = false;
    }
    // The manager is null for a device without texture sets, and also when the rebuild above has
    // just failed and deactivated the device.
    if (m_EyeTextures != nullptr)
        m_EyeTextures->SelectSet(m_Runtime.frameIndex);
    if (m_Tracking != nullptr)
    {
        // Nodes were already updated in Update; reading them again here gives the cameras the
        // latest poses before they render.
        m_Tracking->UpdateNodes();
        m_Tracking->UpdateCameraNodes();
    }
    SendEvent(kVREventBeginFrameDone, 0);
}

void VRDevice::Update()
{
    // A device with tracked nodes gets its update event and node updates even while stereo
    // rendering is inactive; camera nodes and audio need an active device.
    if (m_Active || m_Tracking != nullptr)
        SendEvent(kVREventUpdate, m_Runtime.frameIndex);
    if (m_Tracking != nullptr)
    {
        m_Tracking->UpdateNodes();
        m_Tracking->UpdateControllers();
    }
    if (!m_Active)
        return;
    if (m_Tracking != nullptr)
        m_Tracking->UpdateCameraNodes();
    // Following changes needs both callbacks, whereas ApplyAudioDevices handles each one
    // separately.
    const bool audioCallbacks = m_Definition.getAudioOutputId != nullptr && m_Definition.getAudioInputId != nullptr;
    if (audioCallbacks)
    {
        uint8_t output[16], input[16];
        CopyAudioId(output, m_Definition.getAudioOutputId());
        CopyAudioId(input, m_Definition.getAudioInputId());
        // A change to either id applies both again. An output the audio module refused was not
        // stored, so it still differs here and is tried again.
        if (std::memcmp(output, m_AudioOutputId, sizeof(output)) != 0 || std::memcmp(input, m_AudioInputId, sizeof(input)) != 0)
            ApplyAudioDevices();
    }
}

void VRDevice::FixedUpdate()
{
    if (m_Active)
        SendEvent(kVREventFixedUpdate, 0);
}

void VRDevice::EndRendering()
{
    if (!m_Active)
        return;
    // The copy is issued before the event, so the implementation finds the finished images in its
    // own textures when it is told that rendering has ended.
    if (m_EyeTextures != nullptr)
        m_EyeTextures->CopyToDeviceTextures();
    IssueRenderEvent(kVRRenderEventEndRendering, m_Runtime.frameIndex);
    // Mode 1 waits within the same frame, before the main-thread event goes out; mode 2 leaves its
    // wait to the next BeginFrame.
    if (m_Runtime.syncMode == 1)
        SyncWithRenderThread();
    SendEvent(kVREventEndRendering, m_Runtime.frameIndex);
    // From here SetRenderViewportScale accepts changes again.
    m_NotRenderingCameras = true;
}

void VRDevice::EndFrame()
{
    if (!m_Active)
        return;
    IssueRenderEvent(kVRRenderEventEndFrame, m_Runtime.frameIndex);
    SendEvent(kVREventEndFrame, m_Runtime.frameIndex);
    if (m_Runtime.syncMode == 2)
        if (GfxDevice* device = MainDevice())
            m_PendingFence = static_cast<uint32_t>(device->AddCpuFence());
    // Advanced last, so the begin, end-rendering and end-frame events of one frame all carry the
    // same index.
    ++m_Runtime.frameIndex;
}

void VRDevice::RecreateWindow(bool keepContext)
{
    if (!m_Active)
        return;
    if (GfxDevice* device = MainDevice(); device != nullptr && !keepContext && !device->IsValidState())
        LogString("Could not recreate VR window because GfxDevice is in an invalid state (device lost)");
    SendEvent(kVREventRecreateWindow, keepContext ? 1u : 0u);
    IssueRenderEvent(kVRRenderEventRecreateWindow, keepContext ? 1 : 0);
}

void VRDevice::NotifyCameraStereoMode(Camera&, int32_t mode)
{
    if (m_Active)
        SendEvent(kVREventCameraStereoMode, static_cast<uint32_t>(mode));
}

int32_t VRDevice::GetEyeTextureWidth() const
{
    if (m_Runtime.eyeTextureWidth == 0)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetWidth() : 0;
    }
    // Adding 0.5 before floor rounds to the nearest pixel: 1001 at scale 1.5 is 1501.5 and becomes
    // 1502. The screen fallback above is returned unscaled.
    return static_cast<int32_t>(std::floor(static_cast<float>(m_Runtime.eyeTextureWidth) * m_RenderScale + 0.5f));
}

int32_t VRDevice::GetEyeTextureHeight() const
{
    if (m_Runtime.eyeTextureHeight == 0)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr ? screen->GetHeight() : 0;
    }
    return static_cast<int32_t>(std::floor(static_cast<float>(m_Runtime.eyeTextureHeight) * m_RenderScale + 0.5f));
}

bool VRDevice::IsSinglePassLayout() const
{
    // The answer comes from the layout the textures were configured with, not from the one the
    // settings ask for now.
    const int32_t layout = m_EyeTextures != nullptr ? m_EyeTextures->GetCurrentLayout() : 0;
    return layout == kVRLayoutDoubleWide || layout == kVRLayoutArray;
}

int32_t VRDevice::GetEyeTextureDimension() const
{
    return m_EyeTextures != nullptr && m_EyeTextures->GetCurrentLayout() == kVRLayoutArray ? kTexDim2DArray : kTexDim2D;
}

VREyeTextureDesc VRDevice::GetEyeTextureDesc() const
{
    if (m_EyeTextures != nullptr)
        return m_EyeTextures->GetEyeTextureDesc();
    // Without a manager only the size is filled in here, computed from the runtime or the screen.
    VREyeTextureDesc desc;
    desc.width = GetEyeTextureWidth();
    desc.height = GetEyeTextureHeight();
    return desc;
}

Texture* VRDevice::GetEyeTexture(int32_t eye) { return m_EyeTextures != nullptr ? m_EyeTextures->GetEyeTexture(eye) : nullptr; }

bool VRDevice::AllowPauseChange(int32_t newState)
{
    // While the headset holds the pause, a change to state 0 is refused for as long as it still
    // asks for one. CanRequestPause must be tested first, since it establishes that the callback
    // exists. A running splash lifts the restriction.
    if (m_Active && CanRequestPause() && newState == 0 && m_PausedByDevice && m_Splash == nullptr)
        return !m_Runtime.pauseRequested();
    return true;
}

bool VRDevice::ShowSplashQuad(Texture* texture, const Vector3f& position, const Vector3f& scale)
{
    if (!m_Active || m_Runtime.showSplashQuad == nullptr)
        return false;
    const float p[3] = { position.x, position.y, position.z }, s[3] = { scale.x, scale.y, scale.z };
    return m_Runtime.showSplashQuad(texture, p, s);
}

void VRDevice::HideSplashQuad()
{
    if (m_Active && m_Runtime.hideSplashQuad != nullptr)
        m_Runtime.hideSplashQuad();
}

void VRDevice::SetRenderScale(float scale)
{
    // Equal scales are filtered out because a change while active costs a full texture rebuild.
    if (std::fabs(scale - m_RenderScale) <= 1e-6f)
        return;
    // An estimate of 0 means the requested size does not fit. The check needs an existing texture,
    // so a scale set before activation is accepted unchecked, and the old scale stays in force
    // after a refusal.
    if (m_EyeTextures != nullptr && m_EyeTextures->EstimateCurrentMemory(scale) == 0 && m_EyeTextures->HasCurrentTexture())
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "The Requested Render Scale: %f, is too large. Not enough memory to allocate Eye Textures. VRSettings.renderScale reverted to %f.",
                      static_cast<double>(scale), static_cast<double>(m_RenderScale));
        WarningString(message);
        return;
    }
    m_RenderScale = scale;
    // An inactive device only stores the scale, which CreateEyeTextures picks up on activation.
    if (m_Active)
    {
        SendEvent(kVREventRenderScale, VRFloatEventData(scale));
        m_RecreateEyeTextures = true;
    }
}

void VRDevice::SetRenderViewportScale(float scale)
{
    // Changing the value halfway through would give cameras of the same frame different viewports.
    if (!m_NotRenderingCameras)
    {
        ErrorString("Cannot change renderViewportScale while cameras are rendering!");
        return;
    }
    // Clamped to the range 0 to 1, so 1.4 becomes 1 and sends no event if the scale is already 1.
    // A NaN becomes 0, since fmax returns its other argument. Textures keep their size, so no
    // rebuild is requested.
    scale = std::fmin(std::fmax(scale, 0.0f), 1.0f);
    if (std::fabs(scale - m_RenderViewportScale) <= 1e-6f)
        return;
    m_RenderViewportScale = scale;
    SendEvent(kVREventRenderViewportScale, VRFloatEventData(scale));
}

bool VRDevice::ShouldShowSplashScreen() const
{
    const PlayerSettings* settings = ProjectPlayerSettings();
    if (settings == nullptr)
        return false;
    const SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    // A custom splash counts only if its reference resolves to an object; a stale or empty one
    // does not show a splash by itself.
    return splash.m_ShowOrvexSplashScreen || Object::IDToPointer(splash.m_VirtualRealitySplashScreen.GetInstanceID()) != nullptr;
}

void VRDevice::CreateSplashScreen()
{
    if (m_Splash != nullptr)
        return;
    // The factory's result is owned and deleted by the device, so it must be a fresh object
    // created with new. An existing splash is kept, so repeated calls do not restart it.
    if (m_SplashFactory != nullptr)
        m_Splash.reset(m_SplashFactory());
    else
        m_Splash = std::make_unique<VRSplashScreen>(DefaultVRSplashParams(m_Definition.noHeadLockedSplash != 0));
}

void VRDevice::UpdateSplash()
{
    // A false result means the splash has finished. Freeing it also lets UpdatePauseState honour
    // pause requests again.
    if (m_Splash != nullptr && !m_Splash->Update())
        m_Splash.reset();
}

void VRDevice::ResetTracking()
{
    if (m_Tracking != nullptr)
        m_Tracking->Reset();
}

void VRDevice::AddTrackedCamera(Camera& camera)
{
    // Cameras are identified by their transform's instance ID and not by pointer;
    // RemoveTrackedCamera has to use the same key.
    if (m_Tracking != nullptr)
        if (const Transform* transform = camera.GetTransformPtr())
            m_Tracking->AddTrackedCamera(transform->GetInstanceID());
}

void VRDevice::RemoveTrackedCamera(Camera& camera)
{
    if (m_Tracking != nullptr)
        if (const Transform* transform = camera.GetTransformPtr())
            m_Tracking->RemoveTrackedCamera(transform->GetInstanceID());
}

void VRDevice::PollStatus()
{
    if (m_Runtime.restartRequested != nullptr && m_Runtime.restartRequested())
    {
        Deactivate();
        Activate();
    }
    // Read after the restart above, because Activate updates m_Present as well; the comparisons
    // below then see only changes since that point.
    const bool wasPresent = m_Present;
    m_Present = m_Definition.isPresent != nullptr && m_Definition.isPresent();
    if (!wasPresent && m_Present && m_Runtime.refreshDeviceInfo != nullptr)
        m_Runtime.refreshDeviceInfo(&m_Runtime);
    // The model name belongs to the headset that has gone, so GetModelName returns an empty string
    // until the information is filled in again.
    if (wasPresent && !m_Present)
        std::memset(m_Runtime.modelName, 0, sizeof(m_Runtime.modelName));
    // Completes a reconnect: a poll without the headset sets the flag below, and the first poll
    // that finds it again requests the load and clears the flag, so one return causes one request.
    if (m_Present && m_ReloadPending)
    {
        RequestVRDeviceLoad(GetDeviceName(), m_EnableRequested);
        m_ReloadPending = false;
    }
    if (!m_Present)
    {
        if (m_Active)
            Deactivate();
        if (m_EnableRequested)
            m_ReloadPending = true;
    }
}

void VRDevice::UpdatePauseState()
{
    // Quitting takes precedence over pausing, and no pause state is changed once it has been
    // requested.
    if (m_Active && m_Runtime.quitRequested != nullptr && m_Runtime.quitRequested())
    {
        if (InputManager* input = GetInputManagerIfExists())
            input->RequestQuit();
        return;
    }
    if (!CanRequestPause())
        return;
    // The splash plays through whatever the headset asks: a pause then would freeze it.
    const bool requested = m_Splash == nullptr && m_Runtime.pauseRequested();
    // The player's own flag for it (whether the player runs on in the background; false before
    // the player settings are loaded).
    const bool runsInBackground = GetVRPlayerSettingsFlag();
    // Two policies follow: pausing the whole player, or only stopping the headset's frames. The
    // runtime can force the first even for a player that runs in the background.
    if (!runsInBackground || m_Runtime.alwaysPauseOnRequest != 0)
    {
        if (!m_PausedByDevice && requested)
        {
            m_PausedByDevice = true;
            SetPlayerPause(kPlayerPausing, true);
        }
        // A pause that the headset did not cause is left alone.
        if (!m_PausedByDevice)
            return;
        // The implementation may block here until the headset is ready; otherwise a 100 ms sleep
        // holds a paused player to about ten passes a second instead of a busy loop.
        if (requested)
        {
            if (m_Runtime.waitWhilePaused != nullptr)
                m_Runtime.waitWhilePaused();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        else
        {
            SetPlayerPause(kPlayerRunning, true);
            m_PausedByDevice = false;
        }
        return;
    }
    // The player runs on in the background: only the headset stops getting frames.
    if (requested && m_RenderingEnabled)
    {
        if (GfxDevice* device = MainDevice())
        {
            const float black[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            device->Clear(kClearColorDepthStencil, black, 1.0f, 0);
        }
        m_RenderingEnabled = false;
        DestroyEyeTextures();
    }
    else if (!requested && !m_RenderingEnabled)
    {
        // Built anew from the current settings and scale, so changes made during the pause are
        // included.
        CreateEyeTextures();
        m_RenderingEnabled = true;
    }
}

void VRDevice::ApplyAudioDevices()
{
    AudioModule* audio = GetAudioModule();
    if (audio == nullptr || audio->IsAudioDisabled())
        return;
    if (m_Definition.getAudioOutputId != nullptr)
    {
        const uint8_t* id = m_Definition.getAudioOutputId();
        // The id is stored only on success. A null id is passed on and stored as zeros.
        if (audio->SetOutputDriver(reinterpret_cast<const FMOD_GUID*>(id)))
            CopyAudioId(m_AudioOutputId, id);
        else
            WarningString("VR: Error setting active audio output driver.  Falling back to default.");
    }
    if (m_Definition.getAudioInputId != nullptr)
    {
        const uint8_t* id = m_Definition.getAudioInputId();
        audio->SetSecondaryDeviceID(reinterpret_cast<const FMOD_GUID*>(id));
        CopyAudioId(m_AudioInputId, id);
    }
}
