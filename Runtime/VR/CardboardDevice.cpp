/*
 * Drives a phone VR viewer through a table of entry points that a platform class loads, and
 * exposes it to the engine as callbacks in a VRDeviceRuntime. CardboardInitialize has to succeed
 * first: it loads the table, creates the viewer context, fills the runtime and publishes the block
 * that the render thread reads. After that, main-thread events predict head poses and, at the sync
 * event, exchange data with the render state. Render events own the swap chain, submit the
 * finished frame and acquire the next one. Poses, projections and distortion meshes are answered
 * from the main-thread side of the state. Shutdown destroys the context before the state that
 * holds the table.
 */
#include "Runtime/VR/CardboardDevice.h"

#include "Platform/VRViewer/VRViewer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/VRSplashScreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace cardboard_detail
{
constexpr double kDegrees = 3.14159265358979323846 / 180.0;
constexpr int64_t kUpdatePrediction = 50000000;     // ns ahead for the main thread's pose
constexpr int64_t kRenderPrediction = 33000000;     // ns ahead for the frame being rendered

// Half-angles in degrees, each measured outward from the view axis, so all four are positive for
// an ordinary frustum. CardboardGetProjection negates left and bottom for that reason.
struct Fov
{
    float left, right, bottom, top;
};

// What the render thread reads; the main thread rewrites its copy at event 2, after the device
// layer's fence wait, so the two never touch it at once.
struct SharedBlock
{
    // Points into CardboardState::library and is not owned. Copying the block copies just this
    // pointer, so both copies use the same table and depend on the state staying alive.
    unsigned char* library = nullptr;
    void* context = nullptr;
    uintptr_t value = 0;
    float viewportScale = 1.0f;
    int32_t sampleCount = -1;
    bool use32BitDisplayBuffer = false;
    // Raised by the viewport-scale event and lowered in the main copy right after a publish, so
    // the render thread sees it for one published block.
    bool viewportScaleChanged = false;
    bool multiviewRequested = false;
    VRViewerMat4 headPose{};
    int64_t predictedTime = 0;
};

// Belongs to the render thread. The main thread reads the sizes, angles and buffer index, and
// clears sizeChanged, only while handling the sync event.
struct CardboardRenderState
{
    // Stays null until CardboardInitialize has finished; both render-side entry points test it
    // before doing anything.
    const SharedBlock* shared = nullptr;
    Fov eyeFov[2]{};
    int32_t eyeWidth = 0, eyeHeight = 0;
    int32_t currentBuffer = -1;
    bool sizeChanged = false;
    bool multiview = false;
    // Starting at zero makes the first real size reported by the viewer count as a change.
    VRViewerSize lastSize{ 0, 0 };
    int32_t swapChainSamples = 0;
    void* swapChain = nullptr;
    // Non-null from acquire to submit. AcquireFrame keeps a frame that is already held, so a new
    // one is obtained only after a submit.
    void* frame = nullptr;
    void* list = nullptr;
    void* viewports[2] = { nullptr, nullptr };
    // Framebuffer of eye 0 for each eye texture set, recorded when the surfaces are created and
    // searched by AcquireFrame to find the current set.
    int32_t framebuffers[3] = { 0, 0, 0 };
    bool paused = false;
    bool graphicsInitialized = false;
};

struct CardboardState
{
    float renderScaleOffset = -0.3f;
    VRDeviceRuntime* runtime = nullptr;
    // The viewer's table, addressed by byte offset. Besides entry points it holds the loaded flag
    // and the context pointer, and the explicit alignment is needed because a plain byte array
    // guarantees none for such values.
    alignas(8) unsigned char library[kVRViewerTableSize];
    Fov eyeFov[2]{};
    CardboardRenderState render;
    SharedBlock shared;
    VRViewerMat4 headPose{};
    // Latched by the window event and cleared by CardboardTakeWindowRecreated, so each query
    // reports a recreation at most once.
    bool windowRecreated = false;
};

// The one device state. Null means not initialised or already shut down, and the callbacks that
// need the viewer check for that before using it.
CardboardState* s_State = nullptr;
SharedBlock s_SharedBlock; // the process-wide copy the render thread reads

// Render-thread form: the table is found through the published block.
template<class Function>
Function Entry(const SharedBlock& shared, size_t offset)
{
    return VRViewerEntryAt<Function>(shared.library, offset);
}
// Main-thread form: goes straight to the state, so s_State must be non-null. It works during
// initialisation, before any block has been filled in.
template<class Function>
Function Entry(size_t offset)
{
    return VRViewerEntryAt<Function>(s_State->library, offset);
}

void* Context() { return s_State->shared.context; }

// The table is zeroed before loading, so this reads false when the load never filled it.
bool LibraryLoaded(const CardboardState& state) { return state.library[kVRViewerLoadedByte] != 0; }

// Null when the settings manager does not exist; callers substitute their own defaults.
const PlayerSettings* Settings() { return GameManagerExists(kPlayerSettingsSlot) ? &GetPlayerSettings() : nullptr; }

// Without quality settings the count falls back to 1.
int32_t QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
}

bool ExecutingOnMetal()
{
    const GfxDevice* device = GetExecutingGfxDevice();
    return device != nullptr && device->GetRenderer() == kRendererMetal;
}

// The viewer library binds framebuffers without going through the engine's device, so the device's
// record of the current state has to be dropped after each bind or submit.
void InvalidateDeviceState()
{
    if (GfxDevice* device = GetExecutingGfxDevice())
        device->InvalidateState();
}

// A missing class or selector is ignored without a report, which suits notifications. The plugin
// load in CardboardInitialize needs the result and therefore makes its own call.
void Perform(const char* selector, const VRViewerValue& argument)
{
    const VRViewerClass* cls = VRViewerClassFromName(kVRViewerIntegrationClassName);
    if (cls != nullptr && VRViewerRespondsToSelector(cls, selector))
        VRViewerPerformSelector(cls, selector, argument);
}

// Takes the context from its slot in the table rather than from the shared block, so it also works
// before that block is filled. The slot is zeroed afterwards, which makes a second call do
// nothing.
void DestroyContext(CardboardState& state)
{
    void* context = nullptr;
    std::memcpy(&context, state.library + kVRViewerContextSlot, sizeof(context));
    if (context != nullptr)
        VRViewerEntryAt<void (*)(void**)>(state.library, kVRViewerDestroyContext)(&context);
    std::memset(state.library + kVRViewerContextSlot, 0, sizeof(context));
}

void FreeState()
{
    delete s_State;
    s_State = nullptr;
}

// Predicts the head pose for a moment the given number of nanoseconds ahead and applies the neck
// model at full strength. The clock is read once, so the recorded predictedTime matches the time
// the pose was asked for. It writes to the main copy, so the render thread sees the time only
// after the next publish.
VRViewerMat4 PredictedPose(int64_t ahead)
{
    const int64_t now = Entry<int64_t (*)()>(kVRViewerNowNanoseconds)();
    const VRViewerMat4 pose = Entry<VRViewerMat4 (*)(void*, int64_t)>(kVRViewerGetHeadPose)(Context(), now + ahead);
    s_State->shared.predictedTime = now + ahead;
    return Entry<VRViewerMat4 (*)(void*, VRViewerMat4, float)>(kVRViewerApplyNeckModel)(Context(), pose, 1.0f);
}

Fov ToFov(const VRViewerFov& f) { return Fov{ f.left, f.right, f.bottom, f.top }; }

// ---- Render thread
CardboardRenderState& Render() { return s_State->render; }

// Refills the list with the viewer's recommended viewports and caches each eye's source angles.
// The list and both viewports must already exist, which is why callers run EnsureViewports first.
void ReadRecommendedViewports(CardboardRenderState& render, bool metal)
{
    const SharedBlock& shared = *render.shared;
    Entry<void (*)(void*, void*)>(shared, kVRViewerGetRecommendedViewports)(shared.context, render.list);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Entry<void (*)(const void*, size_t, void*)>(shared, kVRViewerListGetItem)(render.list, static_cast<size_t>(eye), render.viewports[eye]);
        render.eyeFov[eye] = ToFov(Entry<VRViewerFov (*)(const void*)>(shared, kVRViewerViewportGetSourceFov)(render.viewports[eye]));
        // The buffer assignment must match the swap chain built by CreateSwapChain, which builds
        // none on Metal.
        if (!metal)
        {
            const auto setTarget = Entry<void (*)(void*, int32_t)>(shared, kVRViewerViewportSetTargetBuffer);
            // With multiview both eyes read buffer 0 and differ by layer; otherwise eye 0 reads
            // buffer 0 and eye 1 reads buffer 1.
            if (render.multiview)
            {
                setTarget(render.viewports[eye], 0);
                Entry<void (*)(void*, int32_t)>(shared, kVRViewerViewportSetSourceLayer)(render.viewports[eye], eye);
            }
            else
                setTarget(render.viewports[eye], eye);
        }
        // The edited viewport goes back into the list because the list is what SubmitPendingFrame
        // hands to the viewer.
        Entry<void (*)(void*, size_t, const void*)>(shared, kVRViewerListSetItem)(render.list, static_cast<size_t>(eye), render.viewports[eye]);
    }
}

// Creates just the handles that are null, so it can be called before each use and after
// DestroyViewports.
void EnsureViewports(CardboardRenderState& render)
{
    const SharedBlock& shared = *render.shared;
    if (render.list == nullptr)
        render.list = Entry<void* (*)(void*)>(shared, kVRViewerListCreate)(shared.context);
    for (void*& viewport : render.viewports)
        if (viewport == nullptr)
            viewport = Entry<void* (*)(void*)>(shared, kVRViewerViewportCreate)(shared.context);
}

void DestroyViewports(CardboardRenderState& render)
{
    const SharedBlock& shared = *render.shared;
    for (void*& viewport : render.viewports)
        if (viewport != nullptr)
            Entry<void (*)(void**)>(shared, kVRViewerViewportDestroy)(&viewport);
    if (render.list != nullptr)
        Entry<void (*)(void**)>(shared, kVRViewerListDestroy)(&render.list);
}

// Limits sampling to the part of the eye texture that was rendered. A scale of 0.5 makes both UV
// axes run from 0 to 0.5, a quarter of the texture's area. Before the list exists there is nothing
// to change; CreateSwapChain applies the scale once it has built one.
void ApplyViewportScale(CardboardRenderState& render)
{
    const SharedBlock& shared = *render.shared;
    if (render.list == nullptr)
        return;
    const float s = shared.viewportScale;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Entry<void (*)(const void*, size_t, void*)>(shared, kVRViewerListGetItem)(render.list, static_cast<size_t>(eye), render.viewports[eye]);
        Entry<VRViewerRect (*)(const void*)>(shared, kVRViewerViewportGetSourceUv)(render.viewports[eye]);
        Entry<void (*)(void*, VRViewerRect)>(shared, kVRViewerViewportSetSourceUv)(render.viewports[eye], VRViewerRect{ 0.0f, s, 0.0f, s });
        Entry<void (*)(void*, size_t, const void*)>(shared, kVRViewerListSetItem)(render.list, static_cast<size_t>(eye), render.viewports[eye]);
    }
}

// Compares the viewer's recommended size with the last one seen and does nothing when they agree.
// On a change it refreshes the viewports and raises sizeChanged, which the main thread turns into
// a request for new eye textures at its next sync.
void UpdateTargetSize(CardboardRenderState& render)
{
    const SharedBlock& shared = *render.shared;
    const VRViewerSize size = Entry<VRViewerSize (*)(void*)>(shared, kVRViewerGetRecommendedSize)(shared.context);
    if (size.width == render.lastSize.width && size.height == render.lastSize.height)
        return;
    // The recommended width spans both eyes side by side: 2560 x 1440 gives 1280 x 1440 for each
    // eye.
    render.eyeWidth = size.width / 2;
    render.eyeHeight = size.height;
    render.sizeChanged = true;
    EnsureViewports(render);
    ReadRecommendedViewports(render, ExecutingOnMetal());
    render.lastSize = size;
}

// Ends the held frame, if there is one. The viewer receives the viewport list and the head pose
// from the last published block, so the list must still exist at this point.
void SubmitPendingFrame(CardboardRenderState& render)
{
    if (render.frame == nullptr)
        return;
    const SharedBlock& shared = *render.shared;
    Entry<void (*)(void**, const void*, VRViewerMat4)>(shared, kVRViewerFrameSubmit)(&render.frame, render.list, shared.headPose);
    render.frame = nullptr;
    InvalidateDeviceState();
}

// Holds on to the current frame or waits for a new one. With bind set, it also binds buffer 0 and
// works out which eye texture set that buffer belongs to. Without a swap chain it returns with no
// frame, so callers have to check.
void AcquireFrame(CardboardRenderState& render, bool bind)
{
    const SharedBlock& shared = *render.shared;
    if (render.swapChain == nullptr)
        return;
    // Acquiring may yield null, so the render thread polls in 10 ms steps. The loop is skipped
    // when a frame is already held.
    while (render.frame == nullptr)
    {
        render.frame = Entry<void* (*)(void*)>(shared, kVRViewerSwapChainAcquire)(render.swapChain);
        if (render.frame == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!bind)
        return;
    const int32_t framebuffer = Entry<int32_t (*)(void*, int32_t)>(shared, kVRViewerFrameGetFramebuffer)(render.frame, 0);
    Entry<void (*)(void*, int32_t)>(shared, kVRViewerFrameBind)(render.frame, 0);
    InvalidateDeviceState();
    // Translates the framebuffer name back to a set index. With no match currentBuffer keeps its
    // earlier value, which is -1 at the start.
    for (int32_t i = 0; i < 3; ++i)
        if (render.framebuffers[i] == framebuffer)
        {
            render.currentBuffer = i;
            break;
        }
}

// The pending frame goes first because submitting it needs the viewport list that is destroyed at
// the end.
void DestroySwapChain(CardboardRenderState& render)
{
    SubmitPendingFrame(render);
    const SharedBlock& shared = *render.shared;
    if (render.swapChain != nullptr)
        Entry<void (*)(void**)>(shared, kVRViewerSwapChainDestroy)(&render.swapChain);
    DestroyViewports(render);
}

// Builds the buffers the eyes render into and leaves the viewport list matching them. It does
// nothing on Metal.
void CreateSwapChain(CardboardRenderState& render, int32_t width, int32_t height, int32_t samples)
{
    if (ExecutingOnMetal())
        return;
    const SharedBlock& shared = *render.shared;
    // A changed sample count tears everything down, including the pending frame and the viewports.
    // With the same count just the swap chain is replaced and the viewports are kept.
    if (samples != render.swapChainSamples && render.swapChain != nullptr)
        DestroySwapChain(render);
    if (render.swapChain != nullptr)
        Entry<void (*)(void**)>(shared, kVRViewerSwapChainDestroy)(&render.swapChain);
    // Multiview uses one buffer with two layers; otherwise each eye has its own buffer.
    // ReadRecommendedViewports relies on the same split.
    const int32_t count = render.multiview ? 1 : 2;
    void* bufferDescs[2] = { nullptr, nullptr };
    for (int32_t i = 0; i < count; ++i)
    {
        bufferDescs[i] = Entry<void* (*)(void*)>(shared, kVRViewerBufferDescCreate)(shared.context);
        Entry<void (*)(void*, VRViewerSize)>(shared, kVRViewerBufferDescSetSize)(bufferDescs[i], VRViewerSize{ width, height });
        Entry<void (*)(void*, int32_t)>(shared, kVRViewerBufferDescSetSamples)(bufferDescs[i], samples);
        Entry<void (*)(void*, int32_t)>(shared, kVRViewerBufferDescSetColorFormat)(bufferDescs[i], shared.use32BitDisplayBuffer ? 0 : 1);
        Entry<void (*)(void*, int32_t)>(shared, kVRViewerBufferDescSetDepthStencilFormat)(bufferDescs[i], 255);
        if (render.multiview)
            Entry<void (*)(void*, int32_t)>(shared, kVRViewerBufferDescSetLayers)(bufferDescs[i], 2);
    }
    render.swapChain = Entry<void* (*)(void*, const void**, int32_t)>(shared, kVRViewerSwapChainCreate)(shared.context, const_cast<const void**>(bufferDescs), count);
    render.swapChainSamples = samples;
    // The descriptions serve only to create the swap chain, so they are released at once.
    for (int32_t i = 0; i < count; ++i)
        Entry<void (*)(void**)>(shared, kVRViewerBufferDescDestroy)(&bufferDescs[i]);
    // The order matters: the teardown above may have removed the viewports, the recommended values
    // need somewhere to go, and the scale must come last because it modifies what was just read.
    EnsureViewports(render);
    ReadRecommendedViewports(render, false);
    ApplyViewportScale(render);
}

// Render-thread entry point. Events are ignored until CardboardInitialize has published a block,
// and again once the state is freed.
void CardboardOnRenderEvent(int32_t code, intptr_t data)
{
    if (s_State == nullptr || s_State->render.shared == nullptr)
        return;
    CardboardRenderState& render = Render();
    const SharedBlock& shared = *render.shared;
    switch (code)
    {
        case kVRRenderEventBeginFrame:
            if (!render.paused && shared.viewportScaleChanged)
                ApplyViewportScale(render);
            break;
        // Submitting has to precede acquiring: AcquireFrame keeps a held frame, so without the
        // submit the same buffer would be drawn again. While paused neither happens.
        case kVRRenderEventEndRendering:
            if (!render.paused)
            {
                SubmitPendingFrame(render);
                AcquireFrame(render, true);
                UpdateTargetSize(render);
            }
            break;
        case kVRRenderEventActivate:
            // The viewer's GL setup runs once in the life of the state. Multiview support is
            // settled here because the swap chain created below depends on it.
            if (!render.graphicsInitialized && !ExecutingOnMetal())
            {
                render.graphicsInitialized = true;
                Entry<void (*)(void*)>(shared, kVRViewerInitializeGL)(shared.context);
                if (shared.multiviewRequested)
                    render.multiview = Entry<bool (*)(void*, int32_t)>(shared, kVRViewerIsFeatureSupported)(shared.context, 1);
            }
            UpdateTargetSize(render);
            // The swap chain is created with the new size right away, so the main thread need not
            // ask for a recreation.
            render.sizeChanged = false;
            CreateSwapChain(render, render.eyeWidth, render.eyeHeight, shared.sampleCount);
            break;
        case kVRRenderEventDeactivate:
            DestroySwapChain(render);
            break;
        case kVRRenderEventRecreateWindow:
            // A value of 1 pauses and any other value resumes. On resume the viewer is told that
            // its old graphics context is gone before the size is read and before it starts again.
            render.paused = data == 1;
            if (render.paused)
                Entry<void (*)(void*)>(shared, kVRViewerPause)(shared.context);
            else
            {
                Entry<void (*)(void*)>(shared, kVRViewerContextLost)(shared.context);
                UpdateTargetSize(render);
                Entry<void (*)(void*)>(shared, kVRViewerResume)(shared.context);
            }
            break;
        default: break;
    }
}

// Returns the colour texture behind the swap-chain buffer of the given eye. The call for eye 0 of
// set 0 rebuilds the swap chain from the description; later calls reuse the held frame, so eye 0
// of set 0 has to come first for a new size to take effect.
bool CardboardCreateEyeSurface(int32_t eye, int32_t set, void*, int32_t, const VREyeSurfaceDesc* desc, intptr_t* nativeTexture)
{
    if (s_State == nullptr || s_State->render.shared == nullptr || ExecutingOnMetal())
        return false;
    CardboardRenderState& render = Render();
    const bool first = eye == 0 && set == 0;
    if (first || render.frame == nullptr)
    {
        // The old frame must be submitted before the swap chain it came from is replaced.
        SubmitPendingFrame(render);
        if (first && desc != nullptr)
            CreateSwapChain(render, desc->width, desc->height, desc->samples);
        // No bind here, because AcquireFrame would bind buffer 0, while the code below binds the
        // buffer of the requested eye.
        AcquireFrame(render, false);
    }
    if (render.frame == nullptr)
        return false;
    const SharedBlock& shared = *render.shared;
    const int32_t framebuffer = Entry<int32_t (*)(void*, int32_t)>(shared, kVRViewerFrameGetFramebuffer)(render.frame, eye);
    Entry<void (*)(void*, int32_t)>(shared, kVRViewerFrameBind)(render.frame, eye);
    InvalidateDeviceState();
    GfxDevice* device = GetExecutingGfxDevice();
    const uint32_t texture = device != nullptr ? GLESGetFramebufferColorTexture(*device, static_cast<uint32_t>(framebuffer)) : 0u;
    if (nativeTexture != nullptr)
        *nativeTexture = static_cast<intptr_t>(texture);
    // Only eye 0 is recorded, since AcquireFrame looks up buffer 0. The range check keeps set
    // within the three-entry array.
    if (eye == 0 && set >= 0 && set < 3)
        render.framebuffers[set] = framebuffer;
    return true;
}

// Nothing is freed per surface: the textures belong to swap-chain buffers, which go away in
// DestroySwapChain.
uint32_t ReleaseEyeSurface(int32_t, int32_t) { return 1u; }

// ---- Main thread
void RequestEyeTextureRecreateThroughPlugin()
{
    // Goes through the interface registry by GUID; without a registry, a registered plugin or its
    // callback, the request is dropped.
    const InterfaceRegistry* registry = GetInterfaceRegistry();
    const auto* plugin = registry != nullptr ? static_cast<const VRPluginInterface*>(registry->GetInterfaceSplit(kVRPluginInterfaceGUIDHigh, kVRPluginInterfaceGUIDLow))
                                             : nullptr;
    if (plugin != nullptr && plugin->RequestEyeTextureRecreate != nullptr)
        plugin->RequestEyeTextureRecreate();
}

// Main-thread entry point. Codes from 17 up are ignored, and so is every event when no state
// exists.
void CardboardOnEvent(int32_t code, uint32_t data)
{
    if (code >= 17 || s_State == nullptr)
        return;
    CardboardState& state = *s_State;
    switch (code)
    {
        // Refreshes the main thread's pose only; nothing is published to the render thread here.
        case kVREventUpdate: state.headPose = PredictedPose(kUpdatePrediction); break;
        case kVREventRenderThreadSynced:
        {
            // This is the point where both threads' data may be exchanged. Sample count and pose
            // are updated first so that the block copied below carries this frame's values.
            state.shared.sampleCount = QualityAntiAliasing();
            state.headPose = PredictedPose(kRenderPrediction);
            state.shared.headPose = state.headPose;
            s_SharedBlock = state.shared;
            // Cleared after the copy, so the published block still carries the change and the next
            // one does not. Clearing it earlier would lose the new scale.
            state.shared.viewportScaleChanged = false;
            // Copied over so that CardboardGetProjection and CardboardRefreshInfo never have to
            // read the render thread's angles.
            state.eyeFov[0] = state.render.eyeFov[0];
            state.eyeFov[1] = state.render.eyeFov[1];
            VRDeviceRuntime& runtime = *state.runtime;
            runtime.eyeTextureWidth = static_cast<uint32_t>(state.render.eyeWidth);
            runtime.eyeTextureHeight = static_cast<uint32_t>(state.render.eyeHeight);
            // Until a buffer has been matched the index is -1, which this cast turns into the
            // largest uint32_t value.
            runtime.frameIndex = static_cast<uint32_t>(state.render.currentBuffer);
            // Array layouts are added only after the render thread has confirmed multiview;
            // FillRuntime starts with separate textures alone.
            if (state.render.multiview)
            {
                runtime.eyeTextureFlags |= kVREyeFlagArrayOnValue3;
                runtime.supportedLayouts |= kVRLayoutArray;
            }
            if (state.render.sizeChanged)
            {
                RequestEyeTextureRecreateThroughPlugin();
                state.render.sizeChanged = false;
            }
            break;
        }
        case kVREventRenderViewportScale:
        {
            float scale = 0.0f;
            // The event argument carries the bits of a float, not a whole number, so it is copied
            // bytewise: 0x3F000000 becomes 0.5.
            std::memcpy(&scale, &data, sizeof(scale));
            state.shared.viewportScale = scale;
            state.shared.viewportScaleChanged = true;
            break;
        }
        case kVREventActivate: Perform("onVRChangedEnableStatus:", VRViewerValue::Bool(true)); break;
        case kVREventDeactivate: Perform("onVRChangedEnableStatus:", VRViewerValue::Bool(false)); break;
        case 14: Entry<void (*)(void*)>(kVRViewerRefreshViewer)(Context()); break;
        case kVREventShutdown:
            // The context must go before the state, because its destroy function is looked up in
            // the table inside the state. After FreeState the reference held here is dangling and
            // must not be used.
            if (LibraryLoaded(state))
                DestroyContext(state);
            FreeState();
            break;
        case kVREventRecreateWindow:
            if (data == 0)
                state.windowRecreated = true;
            break;
        default: break;
    }
}

// Eye poses from the viewer: the rigid inverse of eye-from-head times the head pose, turned from
// the viewer's right-handed frame into the engine's left-handed one.
bool CardboardGetEyeNode(int32_t index, VRTrackedNode* node)
{
    if (s_State == nullptr || (index != 0 && index != 1) || node == nullptr)
        return false;
    // Uses the pose stored by the last update or sync event, so both eyes queried between events
    // share one head pose.
    const VRViewerMat4 eyeFromHead = Entry<VRViewerMat4 (*)(void*, int32_t)>(kVRViewerGetEyeFromHead)(Context(), index);
    const VRViewerMat4& head = s_State->headPose;
    float eye[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += eyeFromHead.m[r][k] * head.m[k][c];
            eye[r][c] = sum;
        }
    // Rigid inverse: transposed rotation, negated rotated translation.
    Matrix4x4f pose = Matrix4x4f::identity;
    for (int r = 0; r < 3; ++r)
    {
        float t = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            pose.Get(r, c) = eye[c][r];
            // Each component of -R^T * t is summed here, which is valid because rotation and
            // translation carry no scale. With no rotation, an offset of 0.03 along x gives -0.03.
            t -= eye[c][r] * eye[c][3];
        }
        pose.Get(r, 3) = t;
    }
    // Negating row 2 and column 2 mirrors the z axis. The element at (2, 2) is negated twice and
    // keeps its sign, while a z position of 2 becomes -2.
    for (int i = 0; i < 4; ++i)
    {
        pose.Get(2, i) = -pose.Get(2, i);
        pose.Get(i, 2) = -pose.Get(i, 2);
    }
    // Clears the whole fixed-size field, so no bytes of a longer earlier name remain behind the
    // terminator.
    std::memset(node->name, 0, sizeof(node->name));
    std::snprintf(node->name, sizeof(node->name), "%s", index == 0 ? "HMD1_LeftEye" : "HMD1_RightEye");
    node->position[0] = pose.Get(0, 3);
    node->position[1] = pose.Get(1, 3);
    node->position[2] = pose.Get(2, 3);
    Quaternionf rotation;
    MatrixToQuaternion(pose, rotation);
    for (int i = 0; i < 4; ++i)
        node->rotation[i] = rotation[i];
    return true;
}

// Derives the device description from the viewer and from the angles copied at the last sync.
// Vendor or model may be null and then counts as empty text; a name that is too long is cut to the
// buffer.
void CardboardRefreshInfo(VRDeviceRuntime* runtime)
{
    if (s_State == nullptr || runtime == nullptr)
        return;
    const char* vendor = Entry<const char* (*)(void*)>(kVRViewerGetVendor)(Context());
    const char* model = Entry<const char* (*)(void*)>(kVRViewerGetModel)(Context());
    char name[kVRNameSize];
    std::snprintf(name, sizeof(name), "%s - %s", vendor != nullptr ? vendor : "", model != nullptr ? model : "");
    SetVRNameField(runtime->modelName, name);
    runtime->refreshRate = 60.0f;
    const Fov* fov = s_State->eyeFov;
    // Doubles the largest vertical half-angle of either eye, so neither eye's view is clipped: 40
    // below and 45 above give 90 degrees.
    runtime->fieldOfView = std::max(2.0f * std::max(fov[0].bottom, fov[0].top), 2.0f * std::max(fov[1].bottom, fov[1].top));
    // The horizontal extent joins the left eye's outer angle and the right eye's outer angle. Two
    // times 50 degrees with a vertical field of 90 gives tan 50 / tan 45, about 1.19.
    runtime->aspect = static_cast<float>(std::tan((fov[0].left + fov[1].right) * 0.5 * kDegrees) / std::tan(runtime->fieldOfView * 0.5 * kDegrees));
}

// Builds an off-centre frustum for one eye, or for both together when eye is 2. Any value other
// than 1 or 2 selects the left eye.
bool CardboardGetProjection(int32_t eye, float* matrix16, float nearPlane, float farPlane)
{
    if (s_State == nullptr || matrix16 == nullptr)
        return false;
    const Fov* fovs = s_State->eyeFov;
    // The combined frustum takes the wider angle on each side and the vertical angles of eye 0.
    Fov fov = eye == 2 ? Fov{ std::max(fovs[0].left, fovs[1].left), std::max(fovs[0].right, fovs[1].right), fovs[0].bottom, fovs[0].top }
                       : fovs[eye == 1 ? 1 : 0];
    auto tangent = [](float degrees) { return static_cast<float>(std::tan(degrees * kDegrees)); };
    Matrix4x4f m;
    // Edges lie at tan(angle) * nearPlane, so 45 degrees with a near plane of 0.1 puts an edge 0.1
    // from the axis. The top edge is passed before the bottom one.
    m.SetFrustumTopBottom(-tangent(fov.left) * nearPlane, tangent(fov.right) * nearPlane, tangent(fov.top) * nearPlane,
                          -tangent(fov.bottom) * nearPlane, nearPlane, farPlane);
    std::memcpy(matrix16, m.GetPtr(), sizeof(float) * 16);
    return true;
}

VRViewerVec2 Distorted(int32_t eye, float x, float y)
{
    return Entry<VRViewerVec2 (*)(void*, int32_t, VRViewerVec2)>(kVRViewerDistort)(Context(), eye, VRViewerVec2{ x, y });
}

// Fills a grid whose texture coordinates are evenly spaced and whose positions are the points that
// the viewer distorts onto them. The caller provides 2 * columns * rows floats for each of the two
// arrays and 6 * (columns - 1) * (rows - 1) indices. Indices are 16-bit, so the grid may have at
// most 65536 vertices.
void CardboardBuildDistortionMesh(int32_t eye, int32_t columns, int32_t rows, float* positions, float* texCoords, uint16_t* indices)
{
    // Fewer than two columns or rows would divide by zero below; the output arrays are then left
    // untouched.
    if (s_State == nullptr || columns < 2 || rows < 2)
        return;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k)
        {
            const int32_t n = i * columns + k;
            const float target[2] = { static_cast<float>(k) / static_cast<float>(columns - 1), static_cast<float>(i) / static_cast<float>(rows - 1) };
            texCoords[n * 2] = target[0];
            texCoords[n * 2 + 1] = target[1];
            CardboardInverseDistort(eye, target, 0.001f, positions + n * 2);
        }
    int32_t out = 0;
    for (int32_t i = 1; i < rows; ++i)
        for (int32_t k = 1; k < columns; ++k)
        {
            const int32_t n = i * columns + k;
            // Two triangles join vertex n to its neighbours in the previous row and column. With
            // three columns, n = 4 gives 4, 1, 0 and 0, 3, 4.
            const int32_t triangle[6] = { n, n - columns, n - columns - 1, n - columns - 1, n - 1, n };
            for (int32_t v : triangle)
                indices[out++] = static_cast<uint16_t>(v);
        }
}

// Reads and resets the flag, so one window recreation is reported once. The runtime polls this as
// distortionMeshesStale.
bool CardboardTakeWindowRecreated(void*)
{
    if (s_State == nullptr)
        return false;
    const bool recreated = s_State->windowRecreated;
    s_State->windowRecreated = false;
    return recreated;
}

// Describes the device to the engine and installs the callbacks. It needs s_State, and it copes
// with missing player settings by using defaults.
void FillRuntime(VRDeviceRuntime& runtime)
{
    const PlayerSettings* settings = Settings();
    const bool use32 = settings != nullptr && settings->use32BitDisplayBuffer;
    runtime.ownsFramePacing = 0;
    runtime.presentsFrames = 0;
    runtime.syncMode = 2;
    runtime.unused156 = 0;
    runtime.providesTrackedNodes = runtime.providesFieldOfView = runtime.providesAspect = runtime.providesSeparation = 1;
    runtime.renderScaleOffset = s_State->renderScaleOffset;
    runtime.context = s_State;
    runtime.eventCallback = &CardboardOnEvent;
    runtime.renderEventCallback = &CardboardOnRenderEvent;
    runtime.getTrackedNode = &CardboardGetEyeNode;
    runtime.refreshDeviceInfo = &CardboardRefreshInfo;
    runtime.createEyeTextureSurface = &CardboardCreateEyeSurface;
    runtime.releaseEyeTextureSurface = &ReleaseEyeSurface;
    runtime.eyeProjection = &CardboardGetProjection;
    runtime.buildDistortionMesh = &CardboardBuildDistortionMesh;
    runtime.distortionMeshesStale = &CardboardTakeWindowRecreated;
    const GfxDevice* main = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (main != nullptr && main->GetRenderer() == kRendererMetal)
        runtime.mirrorMode = 4;
    // Starts with separate eye textures; the sync event adds the array layout once multiview is
    // known to work.
    runtime.supportedLayouts = kVRLayoutSeparate;
    runtime.eyeTextureSetCount = 1;
    runtime.eyeTextureColorFormat = use32 ? 0 : 4;
    runtime.eyeTextureFlags = 0;
    const int32_t depth = settings != nullptr ? settings->vrSettings.cardboard.depthFormat : 0;
    // Reverses the settings value: 0, 1 and 2 become 2, 1 and 0, and anything outside that range
    // becomes 3.
    runtime.depthFormatKey = depth >= 0 && depth < 3 ? 2 - depth : 3;
}

// The viewer's splash: level (not head-locked), 2 m away, fading for its last 1.5 s, and Escape
// leaves.
VRSplashScreen* CardboardCreateSplash()
{
    VRSplashParams params = DefaultVRSplashParams(true);
    params.distance = 2.0f;
    params.fadeTime = 1.5f;
    params.skipOnEscape = true;
    return new VRSplashScreen(params);
}

// Undoes a partial initialisation and returns false, so a caller can return its result directly.
// It is used only before FillRuntime, when the runtime has not yet received any callbacks.
bool Fail()
{
    if (LibraryLoaded(*s_State))
        DestroyContext(*s_State);
    FreeState();
    return false;
}
} // namespace cardboard_detail

bool CardboardStateExists() { return cardboard_detail::s_State != nullptr; }

// Finds the point that the viewer distorts onto target by a damped secant iteration, handling x
// and y separately. It calls into the viewer on each step, so the device must be initialised.
void CardboardInverseDistort(int32_t eye, const float target[2], float tolerance, float out[2])
{
    using cardboard_detail::Distorted;
    const float dx0 = target[0] - 0.5f, dy0 = target[1] - 0.5f;
    // The second starting point should differ from target, which is the first estimate. At the
    // centre (0.5, 0.5) a start of 0.5 would give no difference to measure a slope from, so
    // targets near the centre use 0.7.
    const float g = dx0 * dx0 + dy0 * dy0 < 0.1f ? 0.7f : 0.5f;
    float previous[2] = { g, g };
    VRViewerVec2 previousDistortion = Distorted(eye, previous[0], previous[1]);
    float estimate[2] = { target[0], target[1] };
    VRViewerVec2 distortion = Distorted(eye, estimate[0], estimate[1]);
    auto distanceSquared = [&](const VRViewerVec2& d) { return (d.x - target[0]) * (d.x - target[0]) + (d.y - target[1]) * (d.y - target[1]); };
    // Bounded: a viewer whose distortion does not converge leaves the last estimate.
    for (int32_t step = 0; step < 100 && distanceSquared(distortion) > tolerance * tolerance; ++step)
    {
        const float distorted[2] = { distortion.x, distortion.y }, previousDistorted[2] = { previousDistortion.x, previousDistortion.y };
        for (int axis = 0; axis < 2; ++axis)
        {
            const float delta = estimate[axis] - previous[axis];
            float slope = 0.01f;
            // Without a usable difference between the two estimates the small default slope still
            // nudges the value along. If the estimate is 0, a non-zero delta makes the ratio
            // infinite and passes the test.
            if (std::fabs(delta) / std::fabs(estimate[axis]) >= 1e-8f)
            {
                const float change = distorted[axis] - previousDistorted[axis];
                // The factor 0.7 shortens the secant step and the clamp limits it. A delta of 0.2
                // with a change of 0.4 gives 0.35, so an error of 0.1 moves the estimate by 0.035.
                slope = change != 0.0f ? std::clamp(0.7f * delta / change, -1.0f, 1.0f) : 1.0f;
            }
            // Saved before the estimate moves, because the next step needs both points and both
            // distortions.
            previous[axis] = estimate[axis];
            estimate[axis] += slope * (target[axis] - distorted[axis]);
        }
        previousDistortion = distortion;
        distortion = Distorted(eye, estimate[0], estimate[1]);
    }
    out[0] = estimate[0];
    out[1] = estimate[1];
}

// Runs in a fixed order: load the table, create the context, fill the runtime, read the first
// viewports and publish the shared block. Failing to load or to create a context frees the state
// and returns false.
bool CardboardInitialize(VRDeviceRuntime* runtime, bool)
{
    using namespace cardboard_detail;
    if (runtime == nullptr)
        return false;
    if (s_State == nullptr)
        s_State = new CardboardState();
    CardboardState& state = *s_State;
    state.runtime = runtime;
    // Zeroing makes the loaded flag and the context slot read as empty if the load fails, which
    // Fail depends on.
    std::memset(state.library, 0, sizeof(state.library));

    const VRViewerClass* cls = VRViewerClassFromName(kVRViewerIntegrationClassName);
    // The platform class receives the address of the table and reports whether the load worked;
    // nothing may be called through the table before that.
    if (cls == nullptr || !VRViewerRespondsToSelector(cls, "loadPlugin:withName:") ||
        !VRViewerPerformSelector(cls, "loadPlugin:withName:", VRViewerValue::Pointer(state.library), VRViewerValue::Text("gvr")).BoolValue())
        return Fail();
    const PlayerSettings* settings = Settings();
    Perform("setEnableTransitionView:", VRViewerValue::Bool(settings != nullptr && settings->vrSettings.cardboard.enableTransitionView));
    const auto create = VRViewerEntryAt<void* (*)(void*)>(state.library, kVRViewerCreateContext);
    void* context = create != nullptr ? create(nullptr) : nullptr;
    if (context == nullptr)
        return Fail();
    // Stored in the table because DestroyContext looks for the context there.
    std::memcpy(state.library + kVRViewerContextSlot, &context, sizeof(context));

    FillRuntime(*runtime);
    // The device being initialised is the one published.
    if (auto* device = dynamic_cast<VRDevice*>(GetVRDevice()))
        device->SetSplashFactory(&CardboardCreateSplash);

    // Starts from defaults, so a viewport scale or change flag from an earlier initialisation does
    // not carry over.
    state.shared = SharedBlock();
    state.shared.library = state.library;
    state.shared.context = context;
    std::memcpy(&state.shared.value, state.library + kVRViewerValueSlot, sizeof(state.shared.value));

    // The initial field of view, before the render thread has read any viewports.
    void* list = Entry<void* (*)(void*)>(kVRViewerListCreate)(context);
    // The list and viewports used here are temporary and are destroyed below; the render thread
    // creates its own through EnsureViewports.
    Entry<void (*)(void*, void*)>(kVRViewerGetRecommendedViewports)(context, list);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        void* viewport = Entry<void* (*)(void*)>(kVRViewerViewportCreate)(context);
        Entry<void (*)(const void*, size_t, void*)>(kVRViewerListGetItem)(list, static_cast<size_t>(eye), viewport);
        state.eyeFov[eye] = ToFov(Entry<VRViewerFov (*)(const void*)>(kVRViewerViewportGetSourceFov)(viewport));
        Entry<void (*)(void**)>(kVRViewerViewportDestroy)(&viewport);
    }
    Entry<void (*)(void**)>(kVRViewerListDestroy)(&list);

    state.shared.sampleCount = QualityAntiAliasing();
    // Unlike the sample count, which is refreshed at each sync, these two settings are read only
    // here, so later changes to them wait for the next initialisation.
    state.shared.use32BitDisplayBuffer = settings != nullptr && settings->use32BitDisplayBuffer;
    state.shared.multiviewRequested = settings != nullptr && settings->m_StereoRenderingPath != 0;
    s_SharedBlock = state.shared;
    // Comes last because a non-null pointer is what lets the render callbacks start working.
    state.render.shared = &s_SharedBlock;
    return true;
}

namespace cardboard_detail
{
// No probing takes place; an absent viewer shows up as a failure of CardboardInitialize.
bool IsPresent() { return true; }
} // namespace cardboard_detail

VRDeviceDefinition MakeCardboardDefinition()
{
    VRDeviceDefinition definition{};
    SetVRNameField(definition.deviceName, "cardboard");
    SetVRNameField(definition.displayName, "Cardboard");
    SetVRNameField(definition.libraryNames[0], "gvr");
    SetVRNameField(definition.libraryNames[1], "libprotobuf-java-nano");
    SetVRNameField(definition.libraryNames[2], "orvexgvr");
    // Must equal the number of libraryNames entries filled in above.
    definition.libraryNameCount = 3;
    definition.optionA = 1;
    definition.initialize = &CardboardInitialize;
    definition.isPresent = &cardboard_detail::IsPresent;
    return definition;
}
