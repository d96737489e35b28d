// The render loops' shared part: the per-camera RenderLoopContext that carries the camera's data
// into the loops and their render jobs, the camera's RenderLoopHolder, the opaque and transparent
// RenderObjectData lists built once per camera from its render node queue, their sort distances,
// and DoRenderLoop, which runs the camera's loops in their fixed order (the opaque stage of the
// rendering path, skybox, motion vectors, opaque image effects, forward transparent, the depth
// and depth-normals step). Stands on cameras, the renderer base data, shaders
// and the device. Built on the main thread; render jobs only read a context they hold a
// reference on.
//
// Done here: the lists, distances, replacement subshaders, the dispatch of every path, the
// image-effect stages. Not done here: the skybox draw, the shadow-map cache.
#pragma once

#include "Runtime/Camera/CameraRenderMatrices.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Renderers/SortingGroupSortData.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class Camera;
class CameraShadowMapCache;
class CullResults;
struct GlobalShaderContext;
class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class SharedMaterialData;
class SharedRendererScene;
struct RenderNode;
class RenderLoopHolder;

// The render queue at and below which objects are opaque.
constexpr int32_t kLastOpaqueRenderQueue = 2500;

struct RenderObjectData
{
    Shader* shader;
    uint32_t stateKey;
    uint32_t nodeIndex;
    int16_t queue;
    uint16_t submesh;
    int16_t subShaderIndex; // -1: the loop chooses
    uint16_t materialIndex;
    float distance;
    float viewDistance;
    uint32_t staticBatchWord;
    uint32_t layering;
    uint32_t sortingGroupWord;
};

// The shader and tag a cull renders with instead of each object's own (null: none).
struct ReplacementShaderData
{
    Shader* shader = nullptr;
    ShaderTagID tag = 0;
};

// The subshader an object draws with: its shader's active one without replacement, subshader 0
// of the replacement shader with an empty tag, else the first replacement subshader whose tag
// has the object's value (the material's override, else its shader's); -1 for no match.
int32_t FindReplacementSubShader(Shader* shader, const ReplacementShaderData& replacement, const SharedMaterialData* material);

// The two sort distances of a bounds centre: viewDistance (minus the camera-space depth) and
// distance by the transparency sort mode (1 perspective, 2 orthographic, 3 custom axis; any
// other mode sorts as perspective).
struct SortDistances
{
    float distance;
    float viewDistance;
};
SortDistances ComputeSortDistances(const Matrix4x4f& view, const Vector3f& cameraPosition, int32_t sortMode, const Vector3f& sortAxis,
                                   const Vector3f& center, float sortingFudge);

class RenderLoopContext : public ThreadSharedObject
{
public:
    // Reference count 1, under the temporary job label.
    static RenderLoopContext* Create();
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    Camera* m_Camera = nullptr;
    // What the camera's render set the camera up with: the loops' passes that take the device
    // over (depth textures, shadow maps, image effects) set the camera up again with the same
    // pass context and matrices. Without a pass context (a loop run outside a render) the global
    // one and the camera's own matrices as they are then.
    GlobalShaderContext* m_PassContext = nullptr;
    CameraRenderMatrices m_RenderMatrices;
    GlobalShaderContext& GetPassContext() const;
    CameraRenderMatrices GetRenderMatrices() const;
    // Camera::SetupRender with the render's pass context and matrices.
    void SetupCameraAgain(uint32_t renderFlags) const;
    // The camera's render parameters copied from the cull results at each DoRenderLoop: the
    // culling matrices and planes, and the shadow distance. The caster culls of the shadowed
    // lights stay in the cull results, which outlive every loop of the render.
    CameraCullingParameters m_CullingParameters;
    float m_ShadowDistance = 0.0f;
    // The frame's shadow-map cache (the camera's), set by DoRenderLoop.
    CameraShadowMapCache* m_ShadowMapCache = nullptr;
    // DoRenderLoop's cache, or the camera's for a loop run on its own.
    CameraShadowMapCache& GetShadowMapCache() const;
    int32_t m_RenderPath = 1;
    Matrix4x4f m_ViewMatrix;
    Rectf m_PixelViewport;
    Vector3f m_CameraPosition{ 0, 0, 0 };
    Vector3f m_SortAxis{ 0, 0, 1 };
    int32_t m_SortMode = 1;
    bool m_SkipCallbackNodes = false;
    bool m_HasReplacementShader = false;
    int32_t m_TargetMode = 2;
    SharedRendererScene* m_SharedScene = nullptr; // one reference
    RenderNodeQueue* m_Queue = nullptr;
    RenderNodeQueue* m_SecondQueue = nullptr;
    // The shared scene's sorting-group snapshot (null: no node sorts with a group).
    const dynamic_array<SortingGroupSortData>* m_SortingGroups = nullptr;
    dynamic_array<RenderObjectData> m_Opaque{ kMemTempJobAlloc };
    dynamic_array<RenderObjectData> m_Transparent{ kMemTempJobAlloc };
    ReplacementShaderData m_DepthReplacement;
    RenderLoopHolder* m_Holder = nullptr;

private:
    RenderLoopContext();
    ~RenderLoopContext() override;
    friend class ThreadSharedObject;
};

// One per camera, made and freed with it.
class RenderLoopHolder
{
public:
    RenderLoopHolder() = default;
    ~RenderLoopHolder();
    RenderLoopHolder(const RenderLoopHolder&) = delete;
    RenderLoopHolder& operator=(const RenderLoopHolder&) = delete;

    RenderLoopContext* GetContext() const { return m_Context; }

    RenderLoopContext* m_Context = nullptr;
    // The camera's image effects (Camera::AddImageEffect keeps them in component order).
    ImageFilterList m_OpaqueEffects;
    ImageFilterList m_FinalEffects;
};

RenderLoopContext* CreateRenderLoopContext(Camera& camera, CullResults& results, GlobalShaderContext& passContext, const CameraRenderMatrices& matrices,
                                           RenderLoopHolder& holder);
void ReleaseRenderLoopContext(RenderLoopHolder& holder);

// Builds the lists from the queue (no sorting): shadows-only nodes and, with a replacement
// shader, slots without a matching subshader are left out; queue 2500 and below is opaque.
void BuildRenderObjectLists(RenderLoopContext& context, const ReplacementShaderData& replacement);

// Copies the camera's render parameters and sort settings, builds the lists and runs the loops
// of the rendering path in order, with the frame's shadow-map cache. The thread's render job
// state byte is put back as it was when it returns.
void DoRenderLoop(RenderLoopHolder& holder, int32_t renderPath, CullResults& results, CameraShadowMapCache& shadowMapCache, bool skipCallbackNodes);

// The device's projection (the camera's main projection with the flag, else its non-jittered one)
// and then its view matrix.
void SetCameraMatrices(Camera& camera, bool mainProjection);

// One stage of the camera's image effects (opaque or final) through the image-effect chain,
// between the stage's before and after camera events (12 and 13, or 18 and 19): the image it
// leaves becomes the camera's current target, made active with the camera's viewport. The final
// stage also resolves a stack's intermediate into the last camera's real target.
void RenderImageEffects(RenderLoopHolder& holder, bool opaqueStage);

// One camera event at its place in the camera's render: the camera's callbacks of the event's
// stage first (stage 1 at event 10, before the opaque objects; stage 0 at 16, before the
// transparent ones; stage 2 at 17, after them), then the event's command buffers.
void RunCameraEvent(Camera& camera, int32_t event);
