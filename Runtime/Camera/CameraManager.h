// CameraManager: the cameras that render each frame, in depth order, in two lists (those that
// draw to the screen and those that draw into textures), and the per-frame render steps over
// them. Consecutive cameras that draw to the same place form a camera stack; a stack decides
// once where its cameras render (its target mode) and which camera is the current one. Changes
// to the lists made while the manager renders wait until the render is over. Main thread only.
//
// With a scriptable render pipeline active, the on-screen cameras of a display go to it
// (ScriptableRenderContext.h) instead.
//
// Done here: the lists, pending changes, stacks and their keys and flags, target modes, the
// target and format choices, the intermediate textures a stack renders into and their resolve
// into the real target, the cached built-in temporaries, the stereo submit, the render steps
// (each camera's target is made active, then Camera::Render), the projector set, the realtime
// reflection probes' refresh after the off-screen cameras. Not done here: culling.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Renderers/StereoRenderTexture.h"

#include <cstdint>
#include <utility>
#include <vector>

class Projector;
class Texture;
struct CameraModuleInterface;
struct GraphicsCaps;
struct RenderSurfaceBase;

// Where a stack's cameras render.
enum CameraTargetMode : int32_t
{
    kCameraTargetIntermediate = 0,         // an intermediate texture the last camera resolves
    kCameraTargetTexture = 1,              // straight into the target texture or buffers
    kCameraTargetBackBuffer = 2,           // straight into the back buffer
    kCameraTargetStereoIntermediate = 3,   // intermediate eye textures
    kCameraTargetStereoEyeTextures = 4,    // straight into the VR device's eye textures
    kCameraTargetStereoIntermediateMSAA = 5, // multisampled intermediate eye textures
};

// What groups cameras into stacks: two cameras share a stack when these are equal.
struct CameraStackKey
{
    Rectf viewport;
    int32_t targetTexture = 0; // instance ID
    RenderSurfaceBase* colorSurfaces[Camera::kMaxTargetBuffers] = {};
    RenderSurfaceBase* depthSurface = nullptr;
    int32_t targetDisplay = 0;
    int32_t nonBackBufferColorCount = 0; // not compared
    int32_t stereo = 0;
    int32_t reserved = 0; // not compared

    static CameraStackKey FromCamera(const Camera& camera);
    bool operator==(const CameraStackKey& other) const;
    bool operator!=(const CameraStackKey& other) const { return !(*this == other); }
};

struct CameraStack
{
    std::vector<int32_t> cameras; // instance IDs, in depth order
    CameraStackKey key;
    bool needsIntermediate = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool hasCommandBuffers = false;
};

// The enabled cameras of the list, grouped: every camera whose key differs from the previous
// camera's opens the next stack.
void BuildCameraStacks(const std::vector<int32_t>& cameras, std::vector<CameraStack>& stacks);

// The temporary render textures a stack caches by built-in type (the camera's depth, depth and
// normals, and so on).
enum { kBuiltinRenderTextureTypeCount = 20 };

// One while a stack renders (or one camera renders on its own).
struct CameraStackRenderingState
{
    int32_t builtinTemporaries[kBuiltinRenderTextureTypeCount] = {}; // render texture instance IDs
    uint32_t builtinTemporaryFailures = 0;                           // a bit per type the pool could not make
    // The stack's intermediate target, one texture per eye in the stereo modes: taken from the
    // pool the first time the stack asks for it, returned when the stack finishes.
    StereoRenderTexture intermediate;
    int32_t targetMode = kCameraTargetBackBuffer;
    int32_t currentCamera = 0, firstCamera = 0, lastCamera = 0, leftEyeCamera = 0, rightEyeCamera = 0; // instance IDs
    CameraStackKey key;
    int32_t currentEye = 0;
    bool needsIntermediate = false, hdr = false, deferred = false, msaa = false, firstStack = false, hasCommandBuffers = false;
    // Set once the last camera's final image effects have put the image into the real target.
    bool resolvedToFinalTarget = false;

    void Init(const CameraStack& stack, bool isFirstStack);
    void InitForCamera(Camera& camera);
    // A camera's target changed while it renders: the stack's target follows it.
    void SetTargetTexture(Texture* texture);
    // Returns the cached temporaries and the intermediate pair to the pool.
    void Release();

    Camera* GetCurrentCamera() const;
    Camera* GetLastCamera() const;
};

// The target mode of a stack's state (its key, flags and first-stack mark).
int32_t CalculateCameraTargetMode(const CameraStackRenderingState& state);
// Whether eye textures of that dimension take a multisampled stack as they are: a 2D array
// (kTexDim2DArray) or a 2D texture needs the device to resolve multisampled textures of its kind
// by itself; otherwise the stack renders into multisampled intermediates that it resolves into
// the eye textures.
bool EyeTexturesResolveMSAA(int32_t eyeTextureDimension, const GraphicsCaps& caps);
// Where the stack renders now (null: the back buffer).
Texture* GetStackTargetTexture(CameraStackRenderingState& state);
Texture* GetCameraTargetInStack(CameraStackRenderingState& state, bool forceIntermediate);
Texture* GetStackFinalTarget(CameraStackRenderingState& state);
// A render-texture format for a camera's target.
RenderTextureFormat ChooseCameraTargetFormat(bool hdr, bool deferred, bool eyeTextureAllowed);
int32_t GetCameraMSAASamples();
// Modes 3-5: a multisampled stack's intermediates go into the VR device's eye textures.
void SubmitStereoTargets(CameraStackRenderingState& state);
// Makes the camera's current target (a render texture, its explicit buffers or the back buffer)
// the device's render target over the whole target.
void ActivateCameraTarget(Camera& camera);
// After the last camera of a stack that renders into an intermediate: when its final image
// effects did not already, the intermediate is copied into the real target.
void ResolveStackIntermediate(CameraStackRenderingState& state);

extern const char* const kUnknownStereoTargetType;

// Called for each camera after it rendered, and by DestroyIntermediateRenderers, after the
// camera's own list was cleared: for renderers kept elsewhere per camera (null: none).
typedef void (*CameraIntermediateRenderersCleanup)(Camera& camera);
void SetCameraIntermediateRenderersCleanup(CameraIntermediateRenderersCleanup cleanup);
// Clears the camera's own renderer list, then runs the installed clean-up.
void CleanupCameraIntermediateRenderers(Camera& camera);

// Called for each camera the manager renders in place of its culling and render loops.
typedef void (*CameraRenderCallback)(Camera& camera, void* userData);

extern const char* const kAllCamerasArrayTooSmall;

class CameraManager
{
public:
    CameraManager();
    // The render-object behaviours outlive the manager: their nodes are cut loose (both links
    // cleared, the behaviours untouched), then the camera lists go.
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera, CameraStackRenderingState* stack);
    void SetCurrentCamera(Camera* camera);
    CameraStackRenderingState* GetCurrentStack() const { return m_CurrentStack; }

    // The render steps: the off-screen cameras, then the on-screen cameras of one display.
    void RenderOffscreenCameras();
    void RenderCameras(int32_t display, CameraRenderCallback callback = nullptr, void* userData = nullptr);
    // Batch mode: every camera returns to the state a render leaves it in (its current target
    // is its own target), without rendering.
    void UpdateCamerasWithoutRendering();

    // Script behaviours with a render-object method join at the end of the list.
    void AddToRenderObjectList(BehaviourListNode& node);
    // Each listed behaviour, in list order, runs its render-object method (after its start-up
    // calls when they are due); a behaviour that leaves the list during the calls is skipped.
    void InvokeRenderObjectCallbacks();

    void ResetPreviousViewProjections();
    bool AnyCameraWantsMotionVectors() const;
    void DestroyIntermediateRenderers();
    void ResetOnscreenAspects();

    const std::vector<int32_t>& GetOnscreenCameras() const { return m_Onscreen; }
    const std::vector<int32_t>& GetOffscreenCameras() const { return m_Offscreen; }
    bool IsRendering() const { return m_Rendering; }
    int32_t GetAllCamerasCount() const { return static_cast<int32_t>(m_Onscreen.size() + m_Offscreen.size()); }
    // On-screen cameras first, then off-screen, each in depth order; false (nothing written)
    // when capacity is below GetAllCamerasCount.
    bool GetAllCameras(Camera** out, int32_t capacity, int32_t& written) const;

    // Forgets every camera (shut-down and tests).
    void Clear();

    // The enabled projectors with the render queue each registered at, ordered by queue (equal
    // queues in registration order); the cameras draw their nodes in this order.
    void AddProjector(int32_t renderQueue, Projector& projector);
    void RemoveProjector(const Projector& projector);
    const std::vector<std::pair<int32_t, Projector*>>& GetProjectors() const { return m_Projectors; }

private:
    void AddNow(Camera& camera);
    void RemoveNow(int32_t camera);
    void ApplyPendingChanges();
    void RenderStacks(const std::vector<int32_t>& list, bool onscreen, int32_t display, CameraRenderCallback callback, void* userData);

    int32_t m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentStack = nullptr;
    std::vector<int32_t> m_Onscreen;
    std::vector<int32_t> m_Offscreen;
    std::vector<int32_t> m_PendingAdditions;
    std::vector<int32_t> m_PendingRemovals;
    bool m_Rendering = false;
    // The outermost renders' stacks, kept for their room (each list builds its own every frame).
    std::vector<CameraStack> m_OnscreenStacks;
    std::vector<CameraStack> m_OffscreenStacks;
    BehaviourListNode m_RenderObjects; // the list's head; the list is circular
    std::vector<std::pair<int32_t, Projector*>> m_Projectors;
};

// The one camera manager: made by the graphics settings class's initialise callback at the
// engine's start and destroyed by its clean-up, with whatever cameras and render-object
// behaviours it still listed (a later start begins with empty lists).
CameraManager& GetCameraManager();
void CreateCameraManager();
void DestroyCameraManager();
// What the script host asks of the cameras (SetCameraServices): the render-object list and the
// cameras' image effects.
const CameraModuleInterface* GetCameraManagerScriptServices();
