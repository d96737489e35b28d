// One cull of one camera: the culling parameters the camera computed, the visible renderers of
// the renderer scene, the replacement shader of the cull, and the SharedRendererScene made from
// the visible renderers on first use (which fills the camera's render node queue). Created empty
// on the stack, filled by Camera::CustomCull, read by the render loops, destroyed after the
// render. Main thread; the render loops keep the shared scene alive through its reference count.
//
// Done here: the camera culling parameters, one renderer list (the culling scene's) with each
// visible renderer's LOD fade, the LOD group manager's selection for the camera, the post-cull
// split's lists ("OnWillRenderObject" and per renderer type) with the fence of its jobs, the
// shadow distance the loops fade with, the camera's active lights, the occlusion output (the
// camera's visibility of the baked data), the shadow casters' culling.
// Not done here: the scene cull's and the light cull's fences (the cull completes those jobs
// before it returns), separate intermediate and terrain lists (their renderers join the one
// visible list) and the terrain's LOD data sources.
#pragma once

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/RenderLoops/OcclusionCulling.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class BaseRenderer;
class Shader;
class SharedRendererScene;

struct IndexList;
struct SceneNode;
// A cull step after the plain ones, run per range on a worker; it may drop indices of the range.
typedef void (*SceneUserCullFunc)(IndexList& list, const SceneNode* nodes, const AABB* bounds, void* userData);

struct SceneCullingParameters
{
    CameraCullingParameters camera;
    bool useLightmaps = false;
    bool cullShadowCasters = false;
    bool stereo = false;
    int32_t renderPath = 1;

    // Occlusion culling, filled when the camera uses it and the scene has baked data: the data,
    // its portal states, the visible-cell buffer, the camera's merged visibility, the query
    // flags, and the static objects' count (the object list's capacity) and visible count.
    bool useOcclusionCulling = false;
    const OcclusionKit::Tome* umbraTome = nullptr;
    const uint32_t* umbraPortalStates = nullptr;
    int32_t* umbraVisibleCells = nullptr;
    OcclusionKit::Visibility* umbraVisibility = nullptr;
    uint32_t umbraQueryFlags = 0;
    int32_t umbraObjectCapacity = 0;
    int32_t umbraVisibleObjectCount = 0;

    // Stored by the caller after making the results and before the cull (a cubemap render's
    // filter); the culling jobs run it over each range after their own tests.
    SceneUserCullFunc cullingFilter = nullptr;
    void* cullingFilterData = nullptr;
};

// The culling request's flag bits.
enum CullingRequestFlags : uint32_t
{
    kCullEvenIfDisabled = 1u << 0,
    kCullUseOcclusion = 1u << 1,
    kCullShadowCasters = 1u << 2,
    kCullStereo = 1u << 3,
};

struct CullingRequest
{
    class Camera* camera = nullptr;
    uint32_t flags = 0;
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTag = 0;
};

class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The visible renderers' shared scene, made (and the render node queue filled) on first use;
    // the results hold one reference.
    SharedRendererScene* GetOrCreateSharedRendererScene();
    SharedRendererScene* GetSharedRendererScene() const { return m_SharedScene; }

    SceneCullingParameters sceneCullParameters;
    dynamic_array<BaseRenderer*> visibleRenderers;
    // Beside visibleRenderers: each one's LOD fade (0 outside a cross-fade).
    dynamic_array<float> visibleLODFades;
    // Per LOD data source (a scene node's LOD data index), the selection for this camera;
    // entry 0 is the global LOD group manager's.
    dynamic_array<LODCameraData> lodDataSets;
    // The post-cull split's lists, in the order of visibleRenderers: the renderers whose game
    // objects hear "OnWillRenderObject", and per renderer type with prepare callbacks, that
    // type's visible renderers. Filled by the split's jobs; read after postCullSplit completes.
    dynamic_array<BaseRenderer*> willRenderObjects;
    dynamic_array<BaseRenderer*> visibleByRendererType[kRendererTypeCount];
    JobFence postCullSplit;
    ActiveLights activeLights; // the lights that can reach the view, in their fixed order
    // The shadow distance the loops fade shadows and the occlusion offset with (0: no shadows).
    float shadowDistance = 0.0f;
    // The caster culls of the shadowed active lights (their records' shadowSlot indexes it).
    ShadowCullingOutput shadowCulling;
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTag = 0;
    CullingOcclusionOutput occlusion;
    bool isValid = false;

private:
    SharedRendererScene* m_SharedScene = nullptr;
};
