// Cameras: the camera component with its viewing parameters (projection, clip planes, viewport,
// culling mask, target, stereo), the matrices derived from them and cached until a parameter
// changes, the conversions between screen, viewport and world, the checks that decide whether
// and how a camera renders, and its stored form. The list of cameras that render each frame is
// the camera manager (CameraManager.h). Also the project's graphics and quality settings
// managers (least fields). Stands on the graphics device, the VR device layer, the transform
// hierarchy, the player loop's behaviours and serialization. Main thread only.
//
// Done here: every stored field, matrices and their dirty and implicit flags, aspect, render
// target size and pixel rectangles, rendering path, validity, stereo queries through the VR
// device, target textures and buffers, camera callbacks; culling and rendering
// (CameraRendering.cpp): the cull of the renderer scene, the culling groups' states, messages,
// device set-up, the clear and the skybox (Runtime/Shadows/Skybox.h) and the render loops.
// Image effects (ImageFilters.cpp), stereo rendering through the VR device
// (CameraStereoRendering.cpp) and the command buffers replayed at the camera's events. Not done
// here: occlusion, shadow-caster and light culling.
#pragma once

#include "Runtime/Camera/CameraRenderMatrices.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Shading/ShaderTags.h"

#include <vector>

class CameraShadowMapCache;
class CullResults;
class IntermediateRendererList;
class GfxDevice;
class RenderEventCommandBuffers;
class RenderLoopHolder;
class Shader;
struct CameraCullingParameters;
struct ImageFilter;
struct CullingRequest;
class RenderTexture;
class Texture;
struct GlobalShaderContext;
struct RenderSurfaceBase;

enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

enum RenderingPath : int32_t
{
    kRenderPathUseGraphicsSettings = -1,
    kRenderPathVertexLit = 0,
    kRenderPathForward = 1,
    kRenderPathLegacyDeferred = 2,
    kRenderPathDeferred = 3,
};

// Transparency sort modes of the render loops; 0 picks by projection.
enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

// The screen and displays as cameras see them; installed by the player (the screen manager lives
// above this library). Empty entries answer a 0 x 0 screen, no stereo, only display 0.
struct CameraScreenServices
{
    void (*screenSize)(int32_t& width, int32_t& height) = nullptr;
    bool (*screenStereo)() = nullptr;
    // The rendering size of display index; false when it does not exist.
    bool (*displaySize)(int32_t display, int32_t& width, int32_t& height) = nullptr;
    bool (*displayActive)(int32_t display) = nullptr;
};
void SetCameraScreenServices(const CameraScreenServices& services);
const CameraScreenServices& GetCameraScreenServices();

// A callback a camera runs at one stage of its render (stage 0 at camera event 16, 1 at 10, 2 at
// 17).
typedef void (*CameraCallback)(class Camera& camera, void* userData);

// x and y rounded to nearest; the far edges rounded and the sizes taken between them (an edge
// below 0 gives 0).
RectInt RoundRectToRectInt(const Rectf& rect);

class Camera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
public:
    static constexpr int32_t kClassID = 20;
    enum { kMaxTargetBuffers = 8, kLayerCount = 32 };
    // Camera types the render steps test.
    enum { kCameraTypeGame = 1, kCameraTypePreview = 4, kCameraTypeVR = 8 };

    explicit Camera(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Camera() override;

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The stored fields after Behaviour's (defined beside the class: the target's type is
    // needed there).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // The factory's initialiser: the transform-changed handler and the stored form's renames.
    static void InitializeClass();

    // ---- Stored parameters
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera among the manager's cameras.
    void SetDepth(float depth);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    // With a VR device owning the field of view, its value (the camera's own is kept aside).
    float GetFieldOfView() const;
    // Refused with a warning while a VR device owns the field of view.
    void SetFieldOfView(float degrees);
    void RestoreFieldOfView();
    // The camera's own field of view kept aside while a VR device owns it (-1: none kept).
    float GetSavedFieldOfView() const { return m_SavedFieldOfView; }
    void SetSavedFieldOfView(float degrees) { m_SavedFieldOfView = degrees; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    // With a VR device, a non-zero eye hands the camera to it and 0 takes it back.
    void SetTargetEye(int32_t eye);
    // Whether a stereo camera follows the headset's centre eye; a camera that keeps its own pose
    // while rendering in stereo clears it. Not serialized: every camera starts tracked.
    bool GetStereoTracking() const { return m_StereoTracking; }
    void SetStereoTracking(bool on) { m_StereoTracking = on; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool allow) { m_AllowMSAA = allow; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }
    void SetForceIntoRT(bool force) { m_ForceIntoRT = force; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float value) { m_StereoConvergence = value; }
    void SetStereoSeparation(float value) { m_StereoSeparation = value; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    void SetStereoMirrorMode(bool on) { m_StereoMirrorMode = on; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }
    int32_t GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int32_t mode) { m_OpaqueSortMode = mode; }
    float GetLayerCullDistance(int32_t layer) const { return m_LayerCullDistances[layer & 31]; }
    void SetLayerCullDistance(int32_t layer, float distance) { m_LayerCullDistances[layer & 31] = distance; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool on) { m_LayerCullSpherical = on; }
    bool GetClearStencilAfterLighting() const { return m_ClearStencilAfterLighting; }
    void SetClearStencilAfterLighting(bool on) { m_ClearStencilAfterLighting = on; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // (position - last position) / frame time, then the position becomes the last one.
    void UpdateVelocity();

    // ---- Transparency sort
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    void SetUseGlobalTransparencySort(bool on) { m_UseGlobalTransparencySort = on; }
    // The mode the render loops sort this camera's transparent objects by, never the default
    // nor out of range (a stored mode outside 0-3 reads as the default), and the custom axis.
    int32_t CalculateTransparencySortMode() const;
    Vector3f GetTransparencySortAxis() const;

    // ---- Matrices (caches validated on read)
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    // The view the eyes are placed around: while the camera renders its eyes (which overwrite
    // its world-to-camera matrix), the camera's own view from before; otherwise its current one.
    const Matrix4x4f& GetStereoBaseViewMatrix() const { return m_HasStereoBaseView ? m_StereoBaseView : GetWorldToCameraMatrix(); }
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    // The transform moved: an implicit view is derived again at the next read; an explicit one
    // stays until it is reset.
    void MarkViewDirty() { m_DirtyFlags |= kDirtyWorldToCamera | kDirtyWorldToClip; }
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    bool IsImplicitProjection() const { return (m_ImplicitFlags & kImplicitProjection) != 0; }
    bool IsImplicitAspect() const { return (m_ImplicitFlags & kImplicitAspect) != 0; }
    // The projection of the camera's field of view (or orthographic size) and aspect over other
    // clip planes.
    Matrix4x4f CalculateProjection(float zNear, float zFar) const;
    Matrix4x4f GetSkyboxProjectionMatrix(float zNear) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjection; }
    void ResetPreviousViewProjection();

    // ---- Stereo
    bool GetStereoEnabled() const;
    bool GetStereoCombinedCulling() const;
    bool GetStereoSinglePass() const;
    float GetStereoSeparation() const;
    const Matrix4x4f& GetStereoViewMatrix(int32_t eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(int32_t eye) const;
    void SetStereoViewMatrix(int32_t eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& matrix);
    void ResetStereoViewMatrices();
    void ResetStereoProjectionMatrices();
    void UpdateStereoWorldToClip(int32_t eye);
    const Matrix4x4f& GetStereoWorldToClipMatrix(int32_t eye) const { return m_StereoWorldToClip[eye & 1]; }

    // ---- Aspect and rectangles
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    // In pixels of the render target.
    Vector2f GetRenderTargetSize() const;
    Rectf GetPixelRect() const;
    void SetPixelRect(const Rectf& rect);
    Rectf GetRenderRectangle() const;

    // ---- Conversions (screen = pixels of the pixel rectangle; viewport = 0..1 over it)
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector2f& point) const;
    // The world distance across the pixel rectangle's bottom edge at the far-plane depth.
    float GetViewWidthAtFarPlane() const;
    // Left, right, bottom, top, near, far, normalized.
    void CalculateFrustumPlanes(Plane planes[6]) const;

    // ---- Rendering decisions
    bool IsValidToRender() const;
    int32_t CalculateRenderingPath() const;
    // The device clear flags (1 colour, 2 depth, 4 stencil) this camera's clear flags ask for.
    uint32_t GetDeviceClearFlags() const;
    void CalculateCullingParameters(CameraCullingParameters& out) const;

    // ---- Rendering (CameraRendering.cpp)
    // Render flags.
    enum RenderFlags : uint32_t
    {
        kRenderEvenIfDisabled = 1u << 0,
        kRenderSetViewport = 1u << 2,
        kRenderNoStateSave = 1u << 4,
        kRenderNoMessages = 1u << 6,
    };
    // What a render hands its culled camera to; the default runs the render loops.
    // Perform comes first among the operations, then the destructors.
    class PerformRenderFunction
    {
    public:
        virtual void Perform(Camera& camera, int32_t renderPath, CullResults& results) = 0;
        virtual ~PerformRenderFunction() = default;
    };
    static PerformRenderFunction& DefaultPerformRenderFunction();
    // What a stereo render hands each eye to (the eye's matrices set); true when it drew the eye.
    // The default renders the camera with the default perform-render function.
    class PerformEyeRenderFunction
    {
    public:
        virtual bool Perform(Camera& camera, CullResults& results, uint32_t renderFlags) = 0;
        virtual ~PerformEyeRenderFunction() = default;
    };
    static PerformEyeRenderFunction& DefaultPerformEyeRenderFunction();
    // The camera's render through the VR device (CameraStereoRendering.cpp): one cull for both
    // eyes or one per eye, then each eye of its target eyes (eye 0 alone in mirror mode) with the
    // device's view and projection; the camera's own matrices, aspect and viewport come back
    // afterwards. Nothing without a VR device or a perform-eye function.
    void RenderStereo(uint32_t renderFlags, uint32_t extraCullingFlags, PerformEyeRenderFunction* perform);
    // The cull of a request (recursive culls of one camera are refused with an error).
    void CustomCull(const CullingRequest& request, CullResults& results);
    // The camera manager's cull (extra flags are request flags), and a script's stand-alone one.
    void Cull(CullResults& results, uint32_t extraFlags = 0);
    // A cull of this camera alone, enabled or not (a stand-alone render, a cubemap's faces), with
    // an optional replacement shader and tag.
    void CullForStandaloneRender(Shader* replacementShader, ShaderTagID replacementTag, CullResults& results);
    // A render of the culled camera: messages, device set-up, the render loops, clean-up. The
    // camera's values go to the pass context; the device takes the given matrices, or without
    // them the camera's own as they are after its "OnPreRender" handlers.
    void Render(CullResults& results, GlobalShaderContext& passContext, const CameraRenderMatrices* matrices, uint32_t renderFlags,
                PerformRenderFunction* perform = nullptr);
    // A render of this camera alone (enabled or not), with an optional replacement, handed to
    // the perform-render function (null: the default one, the render loops).
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const core::string& replacementTag, PerformRenderFunction* perform = nullptr);
    // A script's render of this camera alone with a replacement shader and tag.
    void RenderWithShader(Shader* shader, const core::string& replacementTag) { StandaloneRender(0, shader, replacementTag); }
    // The camera's projection and world-to-camera matrices as they are now.
    CameraRenderMatrices GetRenderMatrices() const;
    // Device state for this camera: stereo mode, viewport (flag kRenderSetViewport), the device's
    // projection and view from the matrices, the camera's shader values into the pass context.
    void SetupRender(GlobalShaderContext& passContext, const CameraRenderMatrices& matrices, uint32_t renderFlags);
    // Makes the camera the camera manager's current one (its stack left as it is) and sets it up
    // again on fresh matrices, viewport included: for work outside a render (the reflection
    // probes') that left the device to something else.
    void SetCurrentAndSetupRender(GlobalShaderContext& passContext);
    // The temporary pool's stereo mode for this camera: 0 unless it renders stereo, 2 when
    // the device draws both eyes in one pass, else 1.
    int32_t GetTemporaryTextureStereoMode() const;
    // The camera's matrices, position, planes and screen values for shaders: the device's
    // built-ins, and "_Reflection" in the pass context.
    void SetCameraShaderProps(GlobalShaderContext& passContext, const CameraRenderMatrices& matrices);
    // The clear of the clear flags inside the render rectangle (colourOnly keeps depth and
    // stencil); a camera that will draw its sky clears to transparent black.
    void ClearNoSkybox(bool colorOnly);
    // Right after a clear that took the eye's depth: the VR device covers the parts of the eye
    // its lenses hide, so nothing renders there (outside an eye the device draws nothing).
    void DrawEyeOcclusionMesh() const;
    // Draws the sky for clear flags 1 when the camera has a sky material (its Skybox
    // component's, else the render settings').
    void RenderSkybox();
    // Gives the camera its depth textures for this render; the render textures work fills it.
    void UpdateDepthTextures(CullResults& results);
    RenderLoopHolder& GetRenderLoopHolder() { return *m_RenderLoopHolder; }
    // The shadow maps of the render in progress (cleared when the render ends).
    CameraShadowMapCache& GetShadowMapCache() { return *m_ShadowMapCache; }
    // Image effects (ImageFilters.cpp): an effect joins the opaque-stage or the final list by its
    // flag, after the effects whose components come before or with its own on the game object;
    // adding one again (same component and callback) moves it. Removing takes it from both.
    void AddImageEffect(const ImageFilter& filter);
    void RemoveImageEffect(const ImageFilter& filter);
    bool HasImageEffects() const;
    bool GetTransparentUsesMainProjection() const { return m_TransparentUsesMainProjection; }

    // ---- Targets
    Texture* GetTargetTexture() const;
    int32_t GetTargetTextureID() const { return m_TargetTexture.GetInstanceID(); }
    // The texture's colour and depth surfaces as they are now, the texture as their owner.
    void SetTargetTexture(Texture* texture);
    // Bare buffers (no target texture); the owners name the textures the surfaces belong to.
    void SetTargetBuffers(RenderSurfaceBase* const* colors, int32_t count, RenderSurfaceBase* depth, Texture* const* owners);
    RenderSurfaceBase* GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    Texture* GetTargetBufferOwner(int32_t index) const;
    // The texture the camera renders into now (null: the back buffer).
    Texture* GetCurrentTargetTexture() const;
    void SetCurrentTargetTexture(Texture* texture);
    bool GetRendersIntoExplicitTargetBuffers() const { return m_RendersIntoExplicitBuffers; }
    // Every live camera forgets a released texture or surface it targets.
    static void OnRenderTextureReleased(RenderSurfaceBase* surface, Texture* texture);
    static void OnTargetTextureReleased(Texture* texture);

    // ---- Replacement shader
    void SetReplacementShader(Shader* shader, const core::string& tag);
    Shader* GetReplacementShader() const;
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }

    // ---- Command buffers (RenderingCommandBuffer.h), one list per camera event
    RenderEventCommandBuffers& GetCommandBuffers();
    // Null until a list was asked for: most cameras never hold a buffer.
    RenderEventCommandBuffers* GetCommandBuffersIfAny() const { return m_CommandBuffers; }

    // ---- The renderers drawn by this camera alone (canvas batches), until it has rendered
    IntermediateRendererList& GetIntermediateRenderers() { return *m_IntermediateRenderers; }

    // ---- Callbacks
    void AddCameraCallback(CameraCallback function, void* userData, int32_t stage);
    void RemoveCameraCallback(CameraCallback function, void* userData, int32_t stage);
    void InvokeCameraCallbacks(int32_t stage);

    // ---- Render marks (set by the render steps)
    bool IsRendering() const { return m_IsRendering; }
    bool IsRenderingStereo() const { return m_IsRenderingStereo; }
    void SetIsRenderingStereo(bool on) { m_IsRenderingStereo = on; }
    bool IsCulling() const { return m_IsCulling; }
    void SetIsCulling(bool on) { m_IsCulling = on; }
    bool IsStandaloneRender() const { return m_IsStandaloneRender; }
    void SetIsStandaloneRender(bool on) { m_IsStandaloneRender = on; }

    // Every live camera, in the order they were made (a removed one is replaced by the last).
    static const std::vector<Camera*>& GetAllLiveCameras();
    // The enabled camera of the first active game object tagged "MainCamera", or null.
    static Camera* GetMain();
    // The camera's pixel rectangle, or the whole screen without a camera.
    static Rectf GetCameraOrScreenRect(const Camera* camera);

private:
    enum DirtyFlags : uint8_t
    {
        kDirtyWorldToCamera = 1 << 0,
        kDirtyProjection = 1 << 1,
        kDirtyWorldToClip = 1 << 2,
        kDirtyNonJittered = 1 << 3,
        kDirtyAll = 0x0F,
    };
    enum ImplicitFlags : uint8_t
    {
        kImplicitWorldToCamera = 1 << 0,
        kImplicitProjection = 1 << 1,
        kImplicitNonJittered = 1 << 2,
        kImplicitStereoView = 1 << 3,
        kImplicitStereoProjection = 1 << 4,
        kImplicitCullingMatrix = 1 << 5,
        kImplicitAspect = 1 << 6,
        kImplicitAll = 0x7F,
    };
    struct CallbackEntry
    {
        CameraCallback function;
        void* userData;
        int32_t stage;
    };

    void SetDefaults();
    void MarkProjectionDirty() { m_DirtyFlags |= kDirtyProjection | kDirtyWorldToClip | kDirtyNonJittered; }
    void AfterViewportOrTargetChange();
    // The target of a texture (its ID, 0 for none) or of bare buffers.
    void SetTargetBuffers(int32_t textureID, RenderSurfaceBase* const* colors, int32_t count, RenderSurfaceBase* depth, Texture* const* owners);
    void StoreTargetBuffers(RenderSurfaceBase* const* colors, int32_t count, RenderSurfaceBase* depth, Texture* const* owners);
    bool IsDrawingToScreen() const;
    // Moves the camera between the manager's on-screen and off-screen lists, or gives the
    // current stack its new target.
    void AfterTargetBuffersChange(bool wasOnScreen);
    bool FieldOfViewOwnedByVR() const;
    Matrix4x4f CalculatePerspectiveOrOrtho(float fieldOfView, float zNear, float zFar) const;

    // Caches (mutable: validated on read).
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonJitteredProjectionMatrix;
    mutable float m_FieldOfView;
    mutable float m_SavedFieldOfView;
    mutable Matrix4x4f m_StereoViewMatrices[2];
    mutable Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_StereoWorldToClip[2];
    mutable Matrix4x4f m_CullingMatrix;
    PPtr<RenderTexture> m_TargetTexture;
    RenderEventCommandBuffers* m_CommandBuffers = nullptr;
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetBuffers];
    int32_t m_TargetColorBufferCount;
    RenderSurfaceBase* m_TargetDepthBuffer;
    int32_t m_TargetBuffersOwners[kMaxTargetBuffers]; // texture instance IDs
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    bool m_StereoTracking = true;
    PPtr<Shader> m_ReplacementShader;
    core::string m_ReplacementTag;
    uint32_t m_ClearFlags;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    uint32_t m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_NearClip;
    float m_FarClip;
    int32_t m_RenderingPath;
    float m_LayerCullDistances[kLayerCount];
    float m_Aspect;
    int32_t m_OpaqueSortMode;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    bool m_UseGlobalTransparencySort;
    int32_t m_DepthTextureMode;
    mutable uint8_t m_DirtyFlags;
    uint8_t m_ImplicitFlags;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDR;
    bool m_AllowMSAA;
    bool m_ForceIntoRT;
    bool m_ClearStencilAfterLighting;
    float m_StereoSeparation;
    float m_StereoConvergence;
    int32_t m_Reserved;
    int32_t m_CameraType;
    bool m_StereoMirrorMode;
    bool m_HasStereoBaseView = false;
    Matrix4x4f m_StereoBaseView;
    bool m_IsRendering;
    bool m_IsRenderingStereo;
    bool m_IsStandaloneRender;
    bool m_IsCulling;
    bool m_NonJitteredOverride;
    bool m_TransparentUsesMainProjection;
    bool m_RendersIntoExplicitBuffers;
    int32_t m_CurrentTargetTexture; // instance ID
    std::vector<CallbackEntry> m_Callbacks;
    Matrix4x4f m_PreviousViewProjection;
    Matrix4x4f m_NonJitteredOverrideMatrix;
    RenderLoopHolder* m_RenderLoopHolder;
    CameraShadowMapCache* m_ShadowMapCache;
    IntermediateRendererList* m_IntermediateRenderers;

    void ReleaseRenderingState();
};

// Registers Camera, GraphicsSettings and QualitySettings; hand it to
// AddClassRegistrationFunction at start-up.
void RegisterCameraClasses();
