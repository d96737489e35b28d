/*
 * Turns a camera's stored settings, its transform and its render target into the view, projection,
 * aspect and pixel rectangle that rendering and point conversions use. m_ImplicitFlags marks the
 * values that are derived rather than set by hand, and m_DirtyFlags marks derived matrices that
 * are out of date; getters rebuild those on demand, so const getters write to cached fields.
 * Rectangle and target changes go through AfterViewportOrTargetChange, which refreshes a derived
 * aspect, and new targets or depths also take the camera out of the manager and add it again. A
 * list of live cameras lets a released render texture be detached from the cameras that draw into
 * it.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Shadows/Skybox.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Meshes/Renderers/ScriptableRenderContext.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(Camera)
ORVEX_DEFINE_OBJECT_CLASS(QualitySettings)

namespace camera_detail
{
// Holds plain pointers and owns none of them. The constructor appends and CleanupBeforeDestroy
// removes, or the destructor when that did not run. Removal moves the last entry into the gap, so
// the order is not the order of creation.
std::vector<Camera*> s_AllCameras;
// Each function pointer in here may be null, and readers test it before the call. With none set,
// the screen counts as 0 by 0 and not stereo.
CameraScreenServices s_Screen;

// The default background: a dark blue, fully transparent.
const ColorRGBA kDefaultBackground(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);

void OnTransformChanged(void* receiver, int32_t, MessageData&)
{
    // The cast holds because InitializeClass registers this callback for the Camera type. Only the
    // view is marked, since the projection does not depend on the transform.
    static_cast<Camera*>(receiver)->MarkViewDirty();
}

// The file and line are taken here, so messages point at this helper; the instance ID is what
// tells which camera was meant.
void LogCameraMessage(const char* message, uint32_t mode, int32_t instanceID) { LogMessage(message, 0, __FILE__, __LINE__, mode, instanceID); }

bool VRActive() { return VRDeviceRendersStereo(); }

// No off-diagonal terms in the upper 3 x 3: the clip planes can be read back from the matrix.
bool IsPerspectiveOrOrtho(const Matrix4x4f& m)
{
    // The comparison with zero is exact. An off-centre frustum has terms in the third column,
    // fails here too, and makes the near and far getters fall back to the stored clip distances.
    return m.Get(0, 1) == 0.0f && m.Get(0, 2) == 0.0f && m.Get(1, 0) == 0.0f && m.Get(1, 2) == 0.0f && m.Get(2, 0) == 0.0f && m.Get(2, 1) == 0.0f;
}

// A projection whose third row has no x or y term has no oblique near plane.
bool HasObliqueNearPlane(const Matrix4x4f& m) { return m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f; }

// Clip-space point (x, y, z, 1) through an inverse matrix; false when w is too small to divide.
bool Unproject(const Matrix4x4f& inverse, float x, float y, float z, Vector3f& out)
{
    const float px = inverse.Get(0, 0) * x + inverse.Get(0, 1) * y + inverse.Get(0, 2) * z + inverse.Get(0, 3);
    const float py = inverse.Get(1, 0) * x + inverse.Get(1, 1) * y + inverse.Get(1, 2) * z + inverse.Get(1, 3);
    const float pz = inverse.Get(2, 0) * x + inverse.Get(2, 1) * y + inverse.Get(2, 2) * z + inverse.Get(2, 3);
    const float pw = inverse.Get(3, 0) * x + inverse.Get(3, 1) * y + inverse.Get(3, 2) * z + inverse.Get(3, 3);
    // Tested before the divisions below, so a point that maps to infinity does not put huge or
    // infinite values in the result.
    if (std::fabs(pw) <= 1e-7f)
    {
        // The output is defined on failure as well, which matters to ViewportToCameraPoint: it
        // does not look at the return value.
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = Vector3f(px / pw, py / pw, pz / pw);
    return true;
}

Plane NormalizedPlane(float a, float b, float c, float d)
{
    // Dividing d by the same length keeps the plane where it was and makes its distances true
    // lengths: (0, 0, 2, -6) becomes (0, 0, 1, -3). A zero normal gives an all-zero plane instead
    // of a division by zero.
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length <= 0.0f)
        return Plane(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    return Plane(Vector3f(a / length, b / length, c / length), d / length);
}

Vector3f CameraPosition(const Camera& camera)
{
    // A camera without a transform sits at the world origin, and CameraForward then looks along
    // +z, so the conversions keep working.
    const Transform* transform = camera.GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}
Vector3f CameraForward(const Camera& camera)
{
    const Transform* transform = camera.GetTransformPtr();
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
}
} // namespace camera_detail

using namespace camera_detail;

void SetCameraScreenServices(const CameraScreenServices& services) { s_Screen = services; }
const CameraScreenServices& GetCameraScreenServices() { return s_Screen; }

namespace camera_detail
{
// A rectangle read from a file may hold anything: values beyond the pixel range (and NaN, as 0)
// are held inside it before they become integers.
constexpr float kPixelLimit = 1048576.0f;
// NaN has to be caught first, because clamp passes it through and converting it to an integer is
// undefined. A value of 5e9 becomes 1048576.
int32_t ToPixel(float value) { return std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp(value, -kPixelLimit, kPixelLimit)); }
} // namespace camera_detail

RectInt RoundRectToRectInt(const Rectf& rect)
{
    // The far edges go through an unsigned conversion: an edge below 0 gives 0.
    auto edge = [](float value) { return value + 0.5f > 0.0f ? ToPixel(value + 0.5f) : 0; };
    // Edges are rounded, not sizes, so rectangles that touch still touch in pixels. With x = 0.4
    // and width = 10.2 the left edge rounds to 0 and the right edge 10.6 to 11, giving width 11; a
    // neighbour that starts at 10.6 also starts at pixel 11.
    RectInt out;
    out.x = ToPixel(std::floor(rect.x + 0.5f));
    out.y = ToPixel(std::floor(rect.y + 0.5f));
    out.width = edge(rect.x + rect.width) - out.x;
    out.height = edge(rect.y + rect.height) - out.y;
    return out;
}

Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonJitteredProjectionMatrix.SetIdentity();
    for (int eye = 0; eye < 2; ++eye)
    {
        m_StereoViewMatrices[eye].SetIdentity();
        m_StereoProjectionMatrices[eye].SetIdentity();
        m_StereoWorldToClip[eye].SetIdentity();
    }
    m_CullingMatrix.SetIdentity();
    for (int i = 0; i < kMaxTargetBuffers; ++i)
    {
        m_TargetColorBuffers[i] = nullptr;
        m_TargetBuffersOwners[i] = 0;
    }
    // One empty slot is the resting state of a camera without buffers. SetTargetBuffers compares
    // against this count, so clearing the target of a new camera is recognised as no change.
    m_TargetColorBufferCount = 1;
    m_TargetDepthBuffer = nullptr;
    // Every bit is set, so no layer is masked out at first. The mask is set here and not in
    // SetDefaults, so ResetToDefaults leaves it alone.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_EventMask = 0xFFFFFFFFu;
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
    m_DepthTextureMode = 0;
    m_OcclusionCulling = true;
    m_LayerCullSpherical = false;
    m_UsingHDR = false;
    m_ClearStencilAfterLighting = false;
    m_StereoSeparation = 0.022f;
    m_StereoConvergence = 10.0f;
    m_Reserved = 0;
    m_CameraType = kCameraTypeGame;
    m_StereoMirrorMode = false;
    m_IsRendering = m_IsRenderingStereo = m_IsStandaloneRender = m_IsCulling = false;
    m_NonJitteredOverride = false;
    m_TransparentUsesMainProjection = true;
    m_RendersIntoExplicitBuffers = false;
    m_CurrentTargetTexture = 0;
    m_PreviousViewProjection.SetIdentity();
    m_NonJitteredOverrideMatrix.SetIdentity();
    // The camera owns these three objects and ReleaseRenderingState deletes them. The command
    // buffers are not made here; GetCommandBuffers creates them at first use.
    m_RenderLoopHolder = ORVEX_NEW(RenderLoopHolder, kMemRenderer)();
    m_ShadowMapCache = ORVEX_NEW(CameraShadowMapCache, kMemShadow)();
    m_IntermediateRenderers = ORVEX_NEW(IntermediateRendererList, kMemRenderer)(kMemDynamicArray);
    // Raises all dirty and implicit flags, so the identity view and projection set above are
    // replaced the first time they are read.
    SetDefaults();
    s_AllCameras.push_back(this);
}

Camera::~Camera()
{
    // After a normal clean-up the pointers are already null and this second call has nothing left
    // to free.
    ReleaseRenderingState();
    if (HasRunCleanupBeforeDestroy())
        return;
    // A camera destroyed without its clean-up still leaves the list of live cameras.
    auto it = std::find(s_AllCameras.begin(), s_AllCameras.end(), this);
    // The guard is needed because back and pop_back would otherwise drop some other camera when
    // this one is not listed.
    if (it != s_AllCameras.end())
    {
        *it = s_AllCameras.back();
        // Overwriting the entry with the last one and shrinking avoids shifting the rest. If this
        // camera is the last entry it is copied onto itself and then dropped.
        s_AllCameras.pop_back();
    }
}

// One body serves all six transfer kinds below, so reading, writing and remapping visit the same
// fields in the same order. The name strings belong to the data format: a changed name needs a
// rename entry such as the one in InitializeClass. Matrices, aspect and flags are not transferred;
// AwakeAfterLoad has them worked out again.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // The flag just before this is a bool, so the stream is padded before the floats that follow.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    // Closes the run of bools above in the same way, before the stereo floats.
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

// These overloads give callers a non-template entry for each transfer kind and instantiate the
// template here, where its body is visible.
void Camera::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void Camera::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void Camera::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void Camera::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void Camera::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void Camera::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

void Camera::SetDefaults()
{
    // Shared by the constructor and ResetToDefaults. Targets, callbacks, culling mask and stereo
    // distances are not touched, so a reset keeps them.
    m_FieldOfView = 60.0f;
    // A value of zero or less means that no field of view is saved; GetFieldOfView and
    // RestoreFieldOfView test for that.
    m_SavedFieldOfView = -1.0f;
    m_TargetDisplay = 0;
    // GetStereoCombinedCulling asks for exactly this value, while 0 takes the camera away from the
    // VR device.
    m_TargetEye = 3;
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = kDefaultBackground;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUseGraphicsSettings;
    // Holds only until ResetAspect works out the real ratio, which AwakeAfterLoad and AddToManager
    // do while the aspect is implicit.
    m_Aspect = 1.0f;
    m_OpaqueSortMode = 0;
    // The settings object may not exist. These copies come into play when the camera stops using
    // the global sort, or when there are no settings to ask.
    const GraphicsSettings* settings = GetGraphicsSettings();
    m_TransparencySortMode = settings != nullptr ? settings->m_TransparencySortMode : 0;
    m_TransparencySortAxis = settings != nullptr ? settings->m_TransparencySortAxis : Vector3f(0.0f, 0.0f, 1.0f);
    m_UseGlobalTransparencySort = true;
    m_DirtyFlags = kDirtyAll;
    m_ImplicitFlags = kImplicitAll;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
}

void Camera::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    SetDefaults();
}

void Camera::InitializeClass()
{
    // Registered once for the class, not per camera; the handler passes the camera as the
    // receiver.
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &camera_detail::OnTransformChanged, &BuiltinTypes::Int);
    // Data stored under the first name is read into the field transferred as "orthographic".
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The clamp relies on the enum running from the graphics-settings value up to deferred without
    // other values in between.
    m_RenderingPath = std::clamp(m_RenderingPath, static_cast<int32_t>(kRenderPathUseGraphicsSettings), static_cast<int32_t>(kRenderPathDeferred));
    // A perspective projection divides by depth, so its near plane has to lie in front of the
    // camera. An orthographic camera may keep a zero or negative near distance.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Has to follow the near correction, as it builds on it. With near 0.001 and far 0.005, near
    // becomes 0.01 and far then 0.02. A NaN passes both tests and is turned away later by
    // IsValidToRender.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // A loaded depth or target re-sorts the camera among the manager's lists.
    if ((awakeMode & 1) == 0 && IsAddedToManager())
    {
        // The manager is called directly instead of RemoveFromManager and AddToManager, so
        // velocity, last position and intermediate renderers survive.
        GetCameraManager().RemoveCamera(*this);
        GetCameraManager().AddCamera(*this);
    }
    // A camera made from code after its game object's scripts were enabled takes their image
    // effects now: they found no camera when they registered.
    if ((awakeMode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        if (GameObject* go = GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
            {
                Component& component = go->GetComponentAtIndex(i);
                // Only scripts that are already active take part; the others can register when
                // they are enabled.
                if (component.IsDerivedFrom(MonoBehaviour::GetTypeStatic()) && static_cast<MonoBehaviour&>(component).IsAddedToManager())
                    static_cast<MonoBehaviour&>(component).AddImageEffect();
            }
    if (IVRDevice* vr = GetVRDevice(); vr != nullptr && GetStereoEnabled())
        vr->AddTrackedCamera(*this);
    // The loaded fields went straight into the members without any setter, so everything cached
    // has to count as stale.
    m_DirtyFlags = kDirtyAll;
    if (IsImplicitAspect())
        ResetAspect();
}

// What the camera keeps between renders: its loop's context hands the grab-pass textures back to
// the temporary pool, the shadow map cache and the command buffers give back theirs.
void Camera::ReleaseRenderingState()
{
    // Once this has run the camera must not go through RemoveFromManager again, because that uses
    // m_IntermediateRenderers without a test.
    ORVEX_DELETE(m_RenderLoopHolder, kMemRenderer);
    ORVEX_DELETE(m_ShadowMapCache, kMemShadow);
    ORVEX_DELETE(m_CommandBuffers, kMemRenderer);
    ORVEX_DELETE(m_IntermediateRenderers, kMemRenderer);
    // The destructor calls this function too, so the pointers are cleared to prevent a second
    // delete.
    m_RenderLoopHolder = nullptr;
    m_ShadowMapCache = nullptr;
    m_CommandBuffers = nullptr;
    m_IntermediateRenderers = nullptr;
}

void Camera::CleanupBeforeDestroy()
{
    Behaviour::CleanupBeforeDestroy();
    // No callback can fire on a camera that is halfway through its destruction.
    m_Callbacks.clear();
    // The device memory of the texture it drew into goes with it; the texture makes its
    // surfaces again when something else draws into it.
    if (RenderTexture* target = dynamic_pptr_cast<RenderTexture>(GetTargetTexture()))
        target->Release();
    // Its depth textures go back to the pool, or they would stay taken for good.
    ReleaseCameraDepthTextures(*this);
    // A later camera at the same address must not inherit this one's LOD selection, from the
    // global manager or from any terrain's tree sets.
    {
        dynamic_array<LODGroupManager*> sources(kMemTempAlloc);
        // There is at least one slot, and all start as null, so slots that the call below leaves
        // unfilled are skipped in the loop.
        sources.resize(size_t(std::max<int32_t>(1, GetLODDataSourceCount())), nullptr);
        CollectTerrainTreeLODGroups(*this, sources.data(), int32_t(sources.size()));
        // Slot 0 is kept for the global manager and is written after the terrain call, so it holds
        // whatever that call did.
        sources[0] = GetLODGroupManager();
        for (LODGroupManager* lod : sources)
            if (lod != nullptr)
                lod->ForgetCamera(this);
    }
    // The camera has to leave the list here, because the destructor returns early once clean-up
    // has run.
    auto it = std::find(s_AllCameras.begin(), s_AllCameras.end(), this);
    if (it != s_AllCameras.end())
    {
        *it = s_AllCameras.back();
        s_AllCameras.pop_back();
    }
    ReleaseRenderingState();
}

// This is the live list itself. Creating or destroying a camera while walking it breaks the
// iteration, so a caller that may do so should copy it first, as the release functions below do.
const std::vector<Camera*>& Camera::GetAllLiveCameras() { return s_AllCameras; }

Camera* Camera::GetMain()
{
    // The result is null when there is no main camera object; the component is looked up on each
    // call and not cached.
    GameObject* go = FindMainCamera();
    return go != nullptr ? static_cast<Camera*>(go->FindComponentOfType(GetTypeStatic())) : nullptr;
}

Rectf Camera::GetCameraOrScreenRect(const Camera* camera)
{
    // Without a camera the whole screen is meant, which is an empty rectangle when no screen
    // service is set.
    if (camera != nullptr)
        return camera->GetPixelRect();
    int32_t width = 0, height = 0;
    if (s_Screen.screenSize != nullptr)
        s_Screen.screenSize(width, height);
    return Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}

void Camera::AddToManager()
{
    GetCameraManager().AddCamera(*this);
    if (IsImplicitAspect())
        ResetAspect();
    // Without this, the first UpdateVelocity would measure the jump from the old position, or from
    // the origin, as movement.
    m_LastPosition = CameraPosition(*this);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Starts the previous matrix from the present one, so the camera does not seem to have moved
    // before its first render.
    ResetPreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    GetCameraManager().RemoveCamera(*this);
    m_IntermediateRenderers->Clear(0);
}

void Camera::SetDepth(float depth)
{
    // A camera outside the manager only stores the value, which counts when it is added. One
    // inside is taken out and added again so that its place follows the new depth.
    m_Depth = depth;
    if (IsAddedToManager())
    {
        GetCameraManager().RemoveCamera(*this);
        GetCameraManager().AddCamera(*this);
    }
}

void Camera::UpdateVelocity()
{
    const Vector3f position = CameraPosition(*this);
    const TimeManager* time = GetTimeManagerIfExists();
    // A missing time manager is treated like a step of zero.
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Moving from x = 1 to x = 3 in 0.5 seconds gives a velocity of 4. A step of zero gives no
    // velocity instead of a division by zero, and the position below is still recorded.
    m_Velocity = delta > 0.0f ? (position - m_LastPosition) * (1.0f / delta) : Vector3f(0.0f, 0.0f, 0.0f);
    m_LastPosition = position;
}

// ---- Parameters ------------------------------------------------------------------------------
void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    // Stored as given, even when it reaches outside 0 to 1; GetPixelRect cuts it to the target
    // when it is read.
    m_NormalizedViewPortRect = rect;
    AfterViewportOrTargetChange();
}
void Camera::SetNear(float value)
{
    // The clip and size setters do not check their value. CheckConsistency corrects the clip
    // distances, and IsValidToRender refuses a camera whose values cannot be drawn with.
    m_NearClip = value;
    MarkProjectionDirty();
}
void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}
void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}
void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

void Camera::AfterViewportOrTargetChange()
{
    // An aspect set by hand is kept. The projection then needs no update either, since the
    // rectangle reaches it only through the aspect.
    if (IsImplicitAspect())
        ResetAspect();
}

bool Camera::FieldOfViewOwnedByVR() const
{
    if (!VRActive() || !GetStereoEnabled() || !GetVRDevice()->HasFieldOfView())
        return false;
    // A game camera gives way to the device only while the world is playing, so outside play its
    // own field of view stays in force.
    return m_CameraType == kCameraTypeVR || (m_CameraType == kCameraTypeGame && IsWorldPlaying());
}

float Camera::GetFieldOfView() const
{
    if (FieldOfViewOwnedByVR())
    {
        const float device = GetVRDevice()->GetFieldOfView();
        // The first difference saves the camera's own value and later ones leave it alone. With an
        // own value of 60 and a device value of 95, 60 is saved; if the device then reports 100,
        // the saved value is still 60.
        if (device != m_FieldOfView)
        {
            // The camera's own value comes back when the device lets go (RestoreFieldOfView).
            if (m_SavedFieldOfView <= 0.0f)
                m_SavedFieldOfView = m_FieldOfView;
            m_FieldOfView = device;
        }
    }
    return m_FieldOfView;
}

void Camera::SetFieldOfView(float degrees)
{
    if (FieldOfViewOwnedByVR())
    {
        // The device value would overwrite the new one at the next read, so the change is refused
        // with a warning and nothing is stored.
        LogCameraMessage("Cannot set field of view on this camera while VR is enabled.", kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::RestoreFieldOfView()
{
    // Call this once the device no longer owns the field of view. SetFieldOfView refuses the value
    // otherwise, and the saved copy has been cleared by then.
    if (m_SavedFieldOfView > 0.0f)
    {
        const float saved = m_SavedFieldOfView;
        m_SavedFieldOfView = -1.0f;
        SetFieldOfView(saved);
    }
}

void Camera::SetTargetEye(int32_t eye)
{
    m_TargetEye = eye;
    if (IVRDevice* vr = GetVRDevice())
    {
        // Tracking follows the eye setting: zero withdraws the camera from the device, and other
        // values enter it. Without a device only the field changes.
        if (eye != 0)
            vr->AddTrackedCamera(*this);
        else
            vr->RemoveTrackedCamera(*this);
    }
}

int32_t Camera::CalculateTransparencySortMode() const
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // The camera's own mode counts when it opts out of the global setting or when there are no
    // settings.
    int32_t mode = m_UseGlobalTransparencySort && settings != nullptr ? settings->m_TransparencySortMode : m_TransparencySortMode;
    // A stored mode out of range would leave the sort distances unset: it sorts as the default.
    if (mode < kTransparencySortDefault || mode > kTransparencySortCustomAxis)
        mode = kTransparencySortDefault;
    // The default is resolved here from the kind of projection, so callers get a concrete mode and
    // need not handle the default.
    if (mode == kTransparencySortDefault)
        mode = m_Orthographic ? kTransparencySortOrthographic : kTransparencySortPerspective;
    return mode;
}

Vector3f Camera::GetTransparencySortAxis() const
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Follows the same precedence as the sort mode, so mode and axis come from the same source.
    return m_UseGlobalTransparencySort && settings != nullptr ? settings->m_TransparencySortAxis : m_TransparencySortAxis;
}

// ---- Matrices ------------------------------------------------------------------------------
const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Both bits are needed: a matrix set by hand is returned as it stands, even when its dirty bit
    // is up.
    if ((m_DirtyFlags & kDirtyWorldToCamera) && (m_ImplicitFlags & kImplicitWorldToCamera))
    {
        // View space looks down -z while the camera looks down its transform's +z.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Transform* transform = GetTransformPtr();
        // The world-to-local step applies first and the flip second. A point 5 units ahead is (0,
        // 0, 5) in the transform's space and (0, 0, -5) in view space. The transform's scale is
        // left out, so scaling the object does not stretch the view.
        m_WorldToCameraMatrix = transform != nullptr ? flip * transform->GetWorldToLocalMatrixNoScale() : flip;
        m_DirtyFlags &= ~kDirtyWorldToCamera;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::CalculatePerspectiveOrOrtho(float fieldOfView, float zNear, float zFar) const
{
    Matrix4x4f m;
    // The orthographic size is half the height. Size 5 with aspect 1.6 spans -8 to 8 across and -5
    // to 5 up, and the field of view has no influence.
    if (m_Orthographic)
        m.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize, m_OrthographicSize, zNear, zFar);
    else
        m.SetPerspective(fieldOfView, m_Aspect, zNear, zFar);
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if ((m_DirtyFlags & kDirtyProjection) && (m_ImplicitFlags & kImplicitProjection))
    {
        // The field of view is read through its getter and not from the member, so a value owned
        // by the VR device takes part.
        m_ProjectionMatrix = CalculatePerspectiveOrOrtho(GetFieldOfView(), m_NearClip, m_FarClip);
        m_DirtyFlags &= ~kDirtyProjection;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix() const
{
    // The override wins over the calculated matrix and over one passed on by SetProjectionMatrix,
    // until ResetPreviousViewProjection drops it.
    if (m_NonJitteredOverride)
        return m_NonJitteredOverrideMatrix;
    if ((m_DirtyFlags & kDirtyNonJittered) && (m_ImplicitFlags & kImplicitNonJittered))
    {
        m_NonJitteredProjectionMatrix = CalculatePerspectiveOrOrtho(GetFieldOfView(), m_NearClip, m_FarClip);
        m_DirtyFlags &= ~kDirtyNonJittered;
    }
    return m_NonJitteredProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // A stale view or projection makes the product stale too, so all three bits are tested. For a
    // matrix set by hand its own dirty bit may stay up; the product is then formed again at each
    // call, which costs time but gives the right result.
    if (m_DirtyFlags & (kDirtyWorldToClip | kDirtyProjection | kDirtyWorldToCamera))
    {
        MultiplyMatrices4x4(&GetProjectionMatrix(), &GetWorldToCameraMatrix(), &m_WorldToClipMatrix);
        m_DirtyFlags &= ~kDirtyWorldToClip;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // A derived culling matrix is copied afresh at each call and so needs no dirty bit. One set by
    // hand stays until ResetCullingMatrix.
    if (m_ImplicitFlags & kImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitFlags &= ~kImplicitWorldToCamera;
    // The view's own dirty bit can be left as it is, because it is ignored while the implicit bit
    // is down. ResetWorldToCameraMatrix raises both.
    m_DirtyFlags |= kDirtyWorldToClip;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitFlags |= kImplicitWorldToCamera;
    m_DirtyFlags |= kDirtyWorldToCamera | kDirtyWorldToClip;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitFlags &= ~kImplicitProjection;
    m_DirtyFlags |= kDirtyWorldToClip;
    // A matrix with an oblique near plane is not passed on: the non-jittered projection keeps what
    // it had, so the skybox projection made from it is not skewed by that plane.
    if (!HasObliqueNearPlane(matrix))
    {
        m_NonJitteredProjectionMatrix = matrix;
        m_ImplicitFlags &= ~kImplicitNonJittered;
    }
}

void Camera::ResetProjectionMatrix()
{
    // SetProjectionMatrix may have cleared both bits, so both come back together.
    m_ImplicitFlags |= kImplicitProjection | kImplicitNonJittered;
    MarkProjectionDirty();
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitFlags &= ~kImplicitCullingMatrix;
}
void Camera::ResetCullingMatrix() { m_ImplicitFlags |= kImplicitCullingMatrix; }

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    // Kept apart from the calculated non-jittered matrix, so dropping the override brings that one
    // back without a rebuild.
    m_NonJitteredOverrideMatrix = matrix;
    m_NonJitteredOverride = true;
}

Matrix4x4f Camera::CalculateProjection(float zNear, float zFar) const { return CalculatePerspectiveOrOrtho(GetFieldOfView(), zNear, zFar); }

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float zNear) const
{
    Matrix4x4f m = GetNonJitteredProjectionMatrix();
    // The sky keeps the camera's field and shape and only changes its depth range: the near plane
    // moves from the projection's own distance to zNear.
    m.AdjustDepthRange(GetProjectionNear(), zNear, m_FarClip);
    return m;
}

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // A derived projection was built from the stored distance, so that is exact. A skewed one has
    // no near distance that could be read from two rows.
    if (IsImplicitProjection() || !IsPerspectiveOrOrtho(m))
        return m_NearClip;
    // The near plane is the sum of rows 3 and 2. With row 2 as (0, 0, -2, -3) and row 3 as (0, 0,
    // -1, 0) the normal is (0, 0, -3), its length 3, and the distance -(-3) / 3 = 1.
    const Vector3f n(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
    return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(n);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (IsImplicitProjection() || !IsPerspectiveOrOrtho(m))
        return m_FarClip;
    // The far plane is the difference of the same rows. The matrix from the near example gives a
    // normal of (0, 0, 1) and a distance of (0 + 3) / 1 = 3.
    const Vector3f f(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(f);
}

void Camera::ResetPreviousViewProjection()
{
    // A copy is taken because the device conversion below changes the matrix in place, and the
    // cached projection has to keep the camera's own convention.
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDeviceCreated())
        GetMainGfxDevice()->MakeDeviceProjectionMatrix(projection, GetGraphicsCapabilities().usesOpenGLClipSpace, false);
    MultiplyMatrices4x4(&projection, &GetWorldToCameraMatrix(), &m_PreviousViewProjection);
    // The non-jittered override lasts only up to this point; whoever wants it for longer has to
    // set it again.
    m_NonJitteredOverride = false;
}

// ---- Stereo ----------------------------------------------------------------------------------
bool Camera::GetStereoEnabled() const
{
    // A camera drawing into a texture is mono, unless it is a VR camera or a stereo render is
    // already under way.
    if (m_CameraType != kCameraTypeVR && !m_TargetTexture.IsNull() && !m_IsRenderingStereo)
        return false;
    if (VRActive() && m_TargetEye != 0)
        return true;
    // Without VR, the screen itself may still be stereo.
    return s_Screen.screenStereo != nullptr && s_Screen.screenStereo();
}

bool Camera::GetStereoCombinedCulling() const
{
    if (!GetStereoEnabled())
        return false;
    // A single cull can stand for both eyes only while the device supplies both eyes' matrices;
    // mirror mode asks for it regardless.
    const bool implicitStereo = (m_ImplicitFlags & kImplicitStereoView) && (m_ImplicitFlags & kImplicitStereoProjection);
    return (implicitStereo && m_TargetEye == 3) || m_StereoMirrorMode;
}

bool Camera::GetStereoSinglePass() const
{
    IVRDevice* vr = GetVRDevice();
    // The device layout, the camera and the player setting all have to agree. Missing player
    // settings count as a no.
    if (vr == nullptr || !vr->IsSinglePassLayout() || !GetStereoEnabled())
        return false;
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr && settings->m_StereoRenderingPath == 1;
}

float Camera::GetStereoSeparation() const
{
    float separation = m_StereoSeparation;
    // The device's separation applies only while its view matrices do. With views set by hand the
    // camera's own value stays in use.
    if (IVRDevice* vr = GetVRDevice(); vr != nullptr && (m_ImplicitFlags & kImplicitStereoView) && vr->HasStereoSeparation())
        separation = vr->GetStereoSeparation();
    return separation;
}

const Matrix4x4f& Camera::GetStereoViewMatrix(int32_t eye) const
{
    // Keeps the index inside the two-element array: 2 is read as eye 0 and 3 as eye 1.
    eye &= 1;
    // Device matrices are fetched at each call and not cached, since head movement changes them.
    // Without stereo or a device the last stored matrix is returned.
    if ((m_ImplicitFlags & kImplicitStereoView) && GetStereoEnabled())
        if (IVRDevice* vr = GetVRDevice())
            m_StereoViewMatrices[eye] = vr->GetEyeViewMatrix(*this, eye);
    return m_StereoViewMatrices[eye];
}

const Matrix4x4f& Camera::GetStereoProjectionMatrix(int32_t eye) const
{
    eye &= 1;
    if ((m_ImplicitFlags & kImplicitStereoProjection) && GetStereoEnabled())
        if (IVRDevice* vr = GetVRDevice())
            m_StereoProjectionMatrices[eye] = vr->GetEyeProjectionMatrix(*this, eye);
    return m_StereoProjectionMatrices[eye];
}

void Camera::SetStereoViewMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_StereoViewMatrices[eye & 1] = matrix;
    // The flag covers both eyes. After one eye is set, the other stops following the device too
    // and keeps its last stored matrix, so set both.
    m_ImplicitFlags &= ~kImplicitStereoView;
}
void Camera::SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& matrix)
{
    m_StereoProjectionMatrices[eye & 1] = matrix;
    // Shared by both eyes in the same way as the view flag.
    m_ImplicitFlags &= ~kImplicitStereoProjection;
}
void Camera::ResetStereoViewMatrices() { m_ImplicitFlags |= kImplicitStereoView; }
void Camera::ResetStereoProjectionMatrices() { m_ImplicitFlags |= kImplicitStereoProjection; }

void Camera::UpdateStereoWorldToClip(int32_t eye)
{
    eye &= 1;
    // The caller has to run this whenever an eye's matrices change: the product is not tied to any
    // dirty flag.
    MultiplyMatrices4x4(&GetStereoProjectionMatrix(eye), &GetStereoViewMatrix(eye), &m_StereoWorldToClip[eye]);
}

// ---- Aspect and rectangles ---------------------------------------------------------------------
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From here on, changes of rectangle or target leave the aspect alone until ResetAspect is
    // called.
    m_ImplicitFlags &= ~kImplicitAspect;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // A 1920 by 1080 rectangle gives about 1.78. A target without height, such as an unknown
    // screen, gives 1 so that the projection stays finite.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitFlags |= kImplicitAspect;
    MarkProjectionDirty();
}

Vector2f Camera::GetRenderTargetSize() const
{
    // The sources are tried from the most specific to the most general: target texture, colour
    // surface, VR eye, back buffer, other display, screen.
    if (const Texture* target = GetTargetTexture())
        return Vector2f(static_cast<float>(target->GetGLWidth()), static_cast<float>(target->GetGLHeight()));
    // A colour surface carries its own size; the back buffer gives way to the VR eye size, which
    // is what a stereo camera drawing to the screen really fills.
    const RenderSurfaceBase* color = m_TargetColorBuffers[0];
    if (color != nullptr && !color->backBuffer)
        return Vector2f(static_cast<float>(color->width), static_cast<float>(color->height));
    if (VRActive() && GetStereoEnabled())
    {
        const VREyeTextureDesc eye = GetVRDevice()->GetEyeTextureDesc();
        return Vector2f(static_cast<float>(eye.width), static_cast<float>(eye.height));
    }
    if (color != nullptr)
        return Vector2f(static_cast<float>(color->width), static_cast<float>(color->height));
    int32_t width = 0, height = 0;
    // A display that cannot report its size falls through to the main screen.
    if (m_TargetDisplay != 0 && s_Screen.displaySize != nullptr && s_Screen.displaySize(m_TargetDisplay, width, height))
        return Vector2f(static_cast<float>(width), static_cast<float>(height));
    // The failed display call may have written into these, so they start from zero again.
    width = height = 0;
    if (s_Screen.screenSize != nullptr)
        s_Screen.screenSize(width, height);
    return Vector2f(static_cast<float>(width), static_cast<float>(height));
}

Rectf Camera::GetPixelRect() const
{
    const Vector2f size = GetRenderTargetSize();
    const Rectf& v = m_NormalizedViewPortRect;
    float x0 = v.x * size.x, y0 = v.y * size.y;
    float x1 = x0 + v.width * size.x, y1 = y0 + v.height * size.y;
    // The edges are clamped, not the size. With v.x = -0.25 and v.width = 0.5 on a target 800
    // wide, the edges are -200 and 200, cut to 0 and 200, so the width is 200 and not 400.
    x0 = std::clamp(x0, 0.0f, size.x);
    y0 = std::clamp(y0, 0.0f, size.y);
    x1 = std::clamp(x1, 0.0f, size.x);
    y1 = std::clamp(y1, 0.0f, size.y);
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Vector2f size = GetRenderTargetSize();
    // Without a target size there is nothing to divide by. The empty rectangle stored instead
    // makes IsValidToRender refuse the camera.
    if (size.x > 0.0f && size.y > 0.0f)
        m_NormalizedViewPortRect = Rectf(rect.x / size.x, rect.y / size.y, rect.width / size.x, rect.height / size.y);
    else
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    AfterViewportOrTargetChange();
}

Rectf Camera::GetRenderRectangle() const
{
    const Texture* current = GetCurrentTargetTexture();
    // An intermediate target is one that is neither the camera's own texture nor the owner of its
    // first colour buffer, such as a temporary one used during the render.
    const bool intermediate = current != nullptr && current->GetInstanceID() != m_TargetTexture.GetInstanceID() &&
                              current->GetInstanceID() != m_TargetBuffersOwners[0];
    // An intermediate target is filled completely, as the viewport is applied on the way to the
    // final one. An auxiliary texture in a stereo render is the exception and keeps the camera's
    // rectangle.
    if (intermediate && !(current->GetAuxiliaryFlag() && m_IsRenderingStereo))
        return Rectf(0.0f, 0.0f, static_cast<float>(current->GetGLWidth()), static_cast<float>(current->GetGLHeight()));
    return GetPixelRect();
}

// ---- Conversions -----------------------------------------------------------------------------
Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    const Matrix4x4f& m = GetWorldToClipMatrix();
    const float cx = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float cy = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float cw = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // Such a point lies in the plane of the eye and has no place on the screen. A point behind the
    // camera still succeeds and shows by its negative z.
    if (std::fabs(cw) <= 1e-7f)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (ok != nullptr)
        *ok = true;
    const Rectf rect = GetPixelRect();
    // The depth returned is the distance along the forward axis in world units, the same measure
    // that ScreenToWorldPoint takes. It comes from the transform even when the view matrix was set
    // by hand.
    const float z = Dot(p - CameraPosition(*this), CameraForward(*this));
    // Maps -1 to 1 onto the rectangle: for a rectangle at 0 with width 800, a value of 0.5 gives
    // (0.5 + 1) * 800 * 0.5 = 600.
    return Vector3f(rect.x + (cx / cw + 1.0f) * rect.width * 0.5f, rect.y + (cy / cw + 1.0f) * rect.height * 0.5f, z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* ok) const
{
    if (ok != nullptr)
        *ok = false;
    const Rectf rect = GetPixelRect();
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(GetWorldToClipMatrix(), inverse);
    // The reverse of the mapping in WorldToScreenPoint. An empty rectangle gives its left or
    // bottom edge instead of a division by zero.
    const float nx = rect.width != 0.0f ? 2.0f * (point.x - rect.x) / rect.width - 1.0f : -1.0f;
    const float ny = rect.height != 0.0f ? 2.0f * (point.y - rect.y) / rect.height - 1.0f : -1.0f;
    Vector3f world;
    // The depth 0.95 only picks some point on the line through the pixel; the steps below move it
    // to the distance asked for.
    if (!Unproject(inverse, nx, ny, 0.95f, world))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f position = CameraPosition(*this);
    const Vector3f forward = CameraForward(*this);
    const float d = Dot(world - position, forward);
    // The point is level with the camera, so there is no ratio to scale by. It is returned unmoved
    // with ok still false.
    if (std::fabs(d) < 1e-6f)
        return world;
    if (ok != nullptr)
        *ok = true;
    // The inverse of an orthographic view-projection has a last row of exactly 0, 0, 0, 1. The
    // matrix is tested and not m_Orthographic, so a projection set by hand is handled by its real
    // kind.
    const bool perspective = !(inverse.Get(3, 0) == 0.0f && inverse.Get(3, 1) == 0.0f && inverse.Get(3, 2) == 0.0f && inverse.Get(3, 3) == 1.0f);
    if (perspective)
        return position + (world - position) * (point.z / d);
    // Orthographic lines run parallel to the forward axis, so the point slides along it by the
    // missing distance and keeps its place on the screen.
    return world + forward * (point.z - d);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    // The inverse of ViewportToScreenPoint as long as the pixel rectangle has a width and a
    // height. The depth passes through unchanged.
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf rect = GetPixelRect();
    return Vector3f(rect.x + point.x * rect.width, rect.y + point.y * rect.height, point.z);
}

// Success is not reported here; callers who need to know use the screen conversions with their ok
// argument.
Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const { return ScreenToViewportPoint(WorldToScreenPoint(point)); }
Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const { return ScreenToWorldPoint(ViewportToScreenPoint(point)); }

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(GetProjectionMatrix(), inverse);
    Vector3f out;
    Unproject(inverse, 2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f, out);
    // Only x and y are taken from the projection; z is the caller's depth, handed back unchanged.
    out.z = point.z;
    return out;
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    bool ok = false;
    // The ray starts on the near plane under the pixel, not at the camera's position.
    const Vector3f origin = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip), &ok);
    if (!ok)
        return Ray(CameraPosition(*this), Vector3f(0.0f, 0.0f, 1.0f));
    // Orthographic rays are parallel, so the forward axis serves for each pixel and no second
    // point is needed.
    if (m_Orthographic)
        return Ray(origin, CameraForward(*this));
    // A second point on the same line, 1000 units deeper, gives the direction; the long distance
    // keeps rounding errors in it small.
    const Vector3f far = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip + 1000.0f), &ok);
    if (!ok)
        return Ray(CameraPosition(*this), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(origin, Normalize(far - origin));
}

float Camera::GetViewWidthAtFarPlane() const
{
    const Rectf rect = GetPixelRect();
    // Measured in world units between the two lower corners of the pixel rectangle, both pushed
    // out to the far distance.
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(right - left);
}

void Camera::CalculateFrustumPlanes(Plane planes[6]) const
{
    const Matrix4x4f& m = GetWorldToClipMatrix();
    auto row = [&m](int r, int c) { return m.Get(r, c); };
    // Normals point inward, so a visible point has a distance of zero or more to each plane. Slots
    // 0 and 1 bound x, 2 and 3 bound y, 4 and 5 bound depth.
    for (int i = 0; i < 3; ++i)
    {
        // Each pair: row 3 plus and minus row i.
        planes[i * 2] = NormalizedPlane(row(3, 0) + row(i, 0), row(3, 1) + row(i, 1), row(3, 2) + row(i, 2), row(3, 3) + row(i, 3));
        planes[i * 2 + 1] = NormalizedPlane(row(3, 0) - row(i, 0), row(3, 1) - row(i, 1), row(3, 2) - row(i, 2), row(3, 3) - row(i, 3));
    }
    // Only a view that follows the transform may be replaced this way; with a view set by hand the
    // planes from the matrix stay.
    if (m_ImplicitFlags & kImplicitWorldToCamera)
    {
        // Near and far straight along the camera's forward axis, through its position.
        const Vector3f position = CameraPosition(*this);
        const Vector3f forward = Normalize(CameraForward(*this));
        // For a camera at z = 10 looking along +z with near 0.3, d is -10.3, so a point at z =
        // 10.3 lies on the plane. With far 1000 the plane below has d = 1010 and passes through z
        // = 1010.
        planes[4] = Plane(forward, -Dot(forward, position) - m_NearClip);
        planes[5] = Plane(forward * -1.0f, Dot(forward, position) + m_FarClip);
    }
}

// ---- Rendering decisions -----------------------------------------------------------------------
bool Camera::IsValidToRender() const
{
    // Written as what must hold, so that a stored NaN fails every test.
    const Rectf& v = m_NormalizedViewPortRect;
    if (!(v.width > 1e-5f && v.height > 1e-5f))
        return false;
    // The rectangle has to overlap the unit square. One that hangs partly outside is fine, since
    // GetPixelRect cuts it.
    if (!(v.x < 1.0f && v.x + v.width > 0.0f && v.y < 1.0f && v.y + v.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    // An orthographic camera may have a near distance of zero or less, so only its size is tested.
    // A negative size is allowed.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

int32_t Camera::CalculateRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == kRenderPathUseGraphicsSettings)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        // The setting depends on the current graphics tier, so the same camera can resolve to
        // different paths on different devices.
        path = settings != nullptr ? settings->GetCurrentTierSettings().renderingPath : kRenderPathForward;
    }
    // These two need no special hardware support and work with any projection, so the tests below
    // do not concern them.
    if (path == kRenderPathVertexLit || path == kRenderPathForward)
        return path;
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // A stored value that is no known path ends up as forward, just like a deferred path the
    // device lacks.
    if ((path == kRenderPathLegacyDeferred && !caps.hasRenderingPath2) || (path == kRenderPathDeferred && !caps.hasRenderingPath3) ||
        (path != kRenderPathLegacyDeferred && path != kRenderPathDeferred))
        return kRenderPathForward;
    // The deferred paths are used only with a perspective projection whose near plane is not
    // oblique.
    if (m_Orthographic || HasObliqueNearPlane(GetProjectionMatrix()))
        return kRenderPathForward;
    return path;
}

uint32_t Camera::GetDeviceClearFlags() const
{
    // Bit 1 is the colour, which the depth-only mode leaves out. A stored mode outside the known
    // ones clears nothing.
    switch (m_ClearFlags)
    {
        // A sky that draws covers every pixel: its colour needs no clear unless the device
        // would load the old one first.
        case kCameraClearSkybox: return GetCameraSkyboxMaterial(*this) != nullptr && !DeviceNeedsColorClears() ? 2u | 4u : 1u | 2u | 4u;
        case kCameraClearSolidColor: return 1u | 2u | 4u;
        case kCameraClearDepth: return 2u | 4u;
        default: return 0u;
    }
}

// ---- Targets ---------------------------------------------------------------------------------
Texture* Camera::GetTargetTexture() const { return dynamic_pptr_cast<Texture>(Object::IDToPointer(m_TargetTexture.GetInstanceID())); }

Texture* Camera::GetTargetBufferOwner(int32_t index) const
{
    // The mask keeps the index inside the array, which needs kMaxTargetBuffers to be a power of
    // two. Owners are kept as instance IDs and looked up at each call, so no pointer to a
    // destroyed texture is held.
    return dynamic_pptr_cast<Texture>(Object::IDToPointer(m_TargetBuffersOwners[index & (kMaxTargetBuffers - 1)]));
}

RenderEventCommandBuffers& Camera::GetCommandBuffers()
{
    // Most of the cost is avoided for cameras without command buffers, since calling this creates
    // the set. The camera keeps ownership of the returned object.
    if (m_CommandBuffers == nullptr)
        m_CommandBuffers = ORVEX_NEW(RenderEventCommandBuffers, kMemRenderer)(kCameraEventCount);
    return *m_CommandBuffers;
}

Texture* Camera::GetCurrentTargetTexture() const { return dynamic_pptr_cast<Texture>(Object::IDToPointer(m_CurrentTargetTexture)); }
// Stored as an ID, with 0 for none, so the getter looks the texture up instead of keeping a
// pointer.
void Camera::SetCurrentTargetTexture(Texture* texture) { m_CurrentTargetTexture = texture != nullptr ? texture->GetInstanceID() : 0; }

void Camera::SetTargetTexture(Texture* texture)
{
    // The texture's surfaces as they are now (none before it is created). A render into a
    // target texture binds the texture itself, so surfaces it makes again after a release are
    // the ones drawn into.
    RenderTexture* renderTexture = dynamic_pptr_cast<RenderTexture>(texture);
    // A texture that is not a render texture gives null surfaces but is still recorded as target
    // and owner.
    RenderSurfaceBase* colors[1] = { renderTexture != nullptr ? renderTexture->GetColorSurface() : nullptr };
    RenderSurfaceBase* depth = renderTexture != nullptr ? renderTexture->GetDepthSurface() : nullptr;
    Texture* owners[1] = { texture };
    SetTargetBuffers(texture != nullptr ? texture->GetInstanceID() : 0, colors, 1, depth, owners);
    // Needed for a null texture: the call above sees ID 0 with a colour array that is not null and
    // would count that as explicit buffers.
    m_RendersIntoExplicitBuffers = false;
}

void Camera::SetTargetBuffers(RenderSurfaceBase* const* colors, int32_t count, RenderSurfaceBase* depth, Texture* const* owners)
{
    // ID 0 says that the surfaces are given directly and no target texture is in charge.
    SetTargetBuffers(0, colors, count, depth, owners);
}

void Camera::SetTargetBuffers(int32_t textureID, RenderSurfaceBase* const* colors, int32_t count, RenderSurfaceBase* depth, Texture* const* owners)
{
    count = std::clamp(count, 0, static_cast<int32_t>(kMaxTargetBuffers));
    bool sameSurfaces = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
    for (int32_t i = 0; i < count && sameSurfaces; ++i)
        sameSurfaces = (colors != nullptr ? colors[i] : nullptr) == m_TargetColorBuffers[i];
    // For the same texture the surfaces do not matter, as the texture itself is bound. Without a
    // texture the surfaces have to match. Returning here saves taking the camera out of the
    // manager and back for nothing.
    if (textureID == m_TargetTexture.GetInstanceID() && (textureID != 0 || sameSurfaces))
        return;
    // Has to be read before the fields below change, as it describes the old target.
    const bool wasOnScreen = IsDrawingToScreen();
    m_TargetTexture.SetInstanceID(textureID);
    StoreTargetBuffers(colors, count, depth, owners);
    // A null colour array means no buffers at all, which is how OnTargetTextureReleased sends a
    // camera back to the screen.
    m_RendersIntoExplicitBuffers = textureID == 0 && colors != nullptr;
    m_CurrentTargetTexture = textureID;
    AfterViewportOrTargetChange();
    AfterTargetBuffersChange(wasOnScreen);
}

// Buffers without an owning texture count as the screen, even when surfaces are set.
bool Camera::IsDrawingToScreen() const { return m_TargetTexture.IsNull() && m_TargetBuffersOwners[0] == 0; }

void Camera::StoreTargetBuffers(RenderSurfaceBase* const* colors, int32_t count, RenderSurfaceBase* depth, Texture* const* owners)
{
    for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
    {
        // Slots past the count are cleared, not left alone: OnRenderTextureReleased searches all
        // of them and would otherwise match surfaces no longer in use.
        m_TargetColorBuffers[i] = i < count && colors != nullptr ? colors[i] : nullptr;
        m_TargetBuffersOwners[i] = i < count && owners != nullptr && owners[i] != nullptr ? owners[i]->GetInstanceID() : 0;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
}

void Camera::AfterTargetBuffersChange(bool wasOnScreen)
{
    if (!IsAddedToManager())
        return;
    CameraManager& manager = GetCameraManager();
    const bool nowOnScreen = IsDrawingToScreen();
    // The camera is being rendered and only swaps one texture for another. Its stack is told of
    // the new target, and the manager's lists are left undisturbed in the middle of the render.
    if (manager.GetCurrentCamera() == this && !wasOnScreen && !nowOnScreen)
    {
        if (CameraStackRenderingState* stack = manager.GetCurrentStack())
            stack->SetTargetTexture(GetTargetTexture());
        return;
    }
    // The camera moved to or from the screen, or is not the one rendering, so it is entered again
    // under its new target.
    manager.RemoveCamera(*this);
    manager.AddCamera(*this);
}

void Camera::OnRenderTextureReleased(RenderSurfaceBase* surface, Texture* texture)
{
    const int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // Works on a copy, because the manager calls in the loop could lead to changes in the live
    // list, which would break the iteration.
    const std::vector<Camera*> cameras = s_AllCameras;
    for (Camera* camera : cameras)
    {
        // A null surface must not match: unused slots are null too, and nearly every camera would
        // count as affected.
        bool wasBuffer = surface != nullptr && surface == camera->m_TargetDepthBuffer;
        for (int32_t i = 0; i < kMaxTargetBuffers && surface != nullptr; ++i)
            wasBuffer = wasBuffer || camera->m_TargetColorBuffers[i] == surface;
        const bool hasTargetTexture = !camera->m_TargetTexture.IsNull();
        // A camera is affected through one of its surfaces or through the texture itself, whose
        // surfaces may never have been stored.
        if (wasBuffer || (textureID != 0 && camera->m_TargetTexture.GetInstanceID() == textureID))
        {
            // The surfaces go; a target texture stays the target and is bound by itself (made
            // again when it is next drawn into), while buffers without one give way to the screen.
            const bool wasOnScreen = camera->IsDrawingToScreen();
            RenderSurfaceBase* none[1] = { nullptr };
            Texture* owners[1] = { hasTargetTexture ? camera->GetTargetTexture() : nullptr };
            // One empty slot is the same resting state that the constructor sets up.
            camera->StoreTargetBuffers(none, 1, nullptr, owners);
            camera->m_RendersIntoExplicitBuffers = false;
            camera->AfterViewportOrTargetChange();
            // Entering the camera again is needed only when it falls back to the screen. One with
            // a target texture keeps its place.
            if (wasOnScreen != camera->IsDrawingToScreen())
                camera->AfterTargetBuffersChange(wasOnScreen);
        }
        if (textureID != 0 && camera->m_CurrentTargetTexture == textureID)
            camera->m_CurrentTargetTexture = 0;
        // Uses the state from before the change. A camera with a target texture loses nothing
        // lasting, so the error is kept for enabled cameras that lose buffers set directly.
        if (wasBuffer && !hasTargetTexture && camera->GetEnabled())
            LogCameraMessage("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!", kLogModeError,
                             camera->GetInstanceID());
    }
}

void Camera::OnTargetTextureReleased(Texture* texture)
{
    if (texture == nullptr)
        return;
    const std::vector<Camera*> cameras = s_AllCameras;
    for (Camera* camera : cameras)
    {
        if (camera->m_TargetTexture.GetInstanceID() != texture->GetInstanceID())
            continue;
        // Unlike a mere release of surfaces, this drops the target itself and sends the camera to
        // the screen, which also enters it again in the manager.
        camera->SetTargetBuffers(nullptr, 1, nullptr, nullptr);
        if (camera->GetEnabled())
            LogCameraMessage("Releasing render texture that is set as Camera.targetTexture!", kLogModeError, camera->GetInstanceID());
    }
}

// ---- Replacement shader and callbacks ----------------------------------------------------------
void Camera::SetReplacementShader(Shader* shader, const core::string& tag)
{
    m_ReplacementShader = PPtr<Shader>(shader);
    m_ReplacementTag = tag;
}

Shader* Camera::GetReplacementShader() const { return m_ReplacementShader; }

void Camera::AddCameraCallback(CameraCallback function, void* userData, int32_t stage)
{
    // Function, user data and stage together identify an entry. A repeated registration is
    // ignored, so a single removal is enough to undo it.
    for (const CallbackEntry& entry : m_Callbacks)
        if (entry.function == function && entry.userData == userData && entry.stage == stage)
            return;
    m_Callbacks.push_back(CallbackEntry{ function, userData, stage });
}

void Camera::RemoveCameraCallback(CameraCallback function, void* userData, int32_t stage)
{
    for (auto it = m_Callbacks.begin(); it != m_Callbacks.end(); ++it)
        if (it->function == function && it->userData == userData && it->stage == stage)
        {
            // Erasing invalidates the iterator, so the function returns at once; duplicates cannot
            // exist, and there is nothing further to find.
            m_Callbacks.erase(it);
            return;
        }
}

void Camera::InvokeCameraCallbacks(int32_t stage)
{
    // A callback may add or remove entries: the pass runs over the entries as they were.
    const std::vector<CallbackEntry> entries = m_Callbacks;
    // An entry removed during the pass is still called in it, so its user data has to stay valid
    // until the pass ends. One added during the pass waits for the next.
    for (const CallbackEntry& entry : entries)
        if (entry.stage == stage)
            entry.function(*this, entry.userData);
}

void RegisterCameraClasses()
{
    ObjectClassOptions options;
    // Runs once for the class and sets up the transform callback and the field rename.
    options.initializeClass = &Camera::InitializeClass;
    // The camera unit's static clean-up forgets the built-in copy materials.
    options.cleanupClass = &CleanupBlitMaterials;
    RegisterObjectClass<Camera>("Camera", Camera::kClassID, options);
    RegisterRenderTextureClass();
    // The camera unit's class-level hooks ride on the graphics settings' registration: the
    // camera manager lives from the classes' initialise to their clean-up.
    ObjectClassOptions settingsOptions;
    // Cameras reach the manager through GetCameraManager without a null test, so it has to exist
    // before any camera is added.
    settingsOptions.initializeClass = &CreateCameraManager;
    settingsOptions.cleanupClass = &DestroyCameraManager;
    RegisterObjectClass<GraphicsSettings>("GraphicsSettings", GraphicsSettings::kClassID, settingsOptions);
    RegisterObjectClass<QualitySettings>("QualitySettings", QualitySettings::kClassID);
    RegisterHaloClasses();
    RegisterLensFlareClasses();
    RegisterSkyboxClasses();
}
