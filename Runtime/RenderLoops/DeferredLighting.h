// The lights and reflection probes of the deferred paths: every visible light is drawn with a
// lighting material into the light accumulation target, as a light volume (a sphere for point
// lights, a pyramid for spot lights) or a screen quad, with stencil tests that keep it to the
// deferred pixels of the layers it lights and, for volumes between the clipping planes, to the
// pixels inside the volume. Reflection probes are drawn as boxes into a reflection buffer that is
// then added to the light accumulation target. Main thread, inside one camera's render.
//
// The visible reflection probes come from a query the probe manager installs
// (SetDeferredReflectionProbeQuery): without one only the default reflection is drawn.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Texture;

class Camera;
class CameraShadowMapCache;
class CullResults;
class ShadowMapJobHeader;
struct CameraShadowMapRecord;
class GfxDevice;
class Material;
class Mesh;
class RenderTexture;
struct ActiveLight;
struct GlobalShaderContext;
struct LightingEnvironment;
struct LayerStencilTable;
struct RenderSurfaceBase;

// The compare functions and stencil operations of the device's state descriptions the plans use.
namespace deferredstate
{
constexpr uint8_t kCompareEqual = 3, kCompareLessEqual = 4, kCompareGreater = 5, kCompareNotEqual = 6, kCompareAlways = 8;
constexpr uint8_t kStencilKeep = 0, kStencilZero = 1, kStencilInvert = 5;
} // namespace deferredstate

// One stencil set-up of a light draw: the descriptor the device makes a state of, and the reference.
struct LightStencil
{
    StencilStateDesc desc;
    int32_t reference = 0;
};

// Everything a light's draw decides before it touches the device.
struct DeferredLightPlan
{
    bool asQuad = false;
    bool volumeMarking = false;
    LightStencil marking;           // when volumeMarking
    int32_t passCount = 1;
    LightStencil passes[2];         // per pass
    int32_t cullMode = kCullBack;   // raster of the light draws
    uint8_t depthFunc = 4;          // LessEqual; 5 Greater
    float srcBlend = 2, dstBlend = 0;
    const char* meshName = nullptr; // null for quads
};

// The light's plan: its lighting mode, the excluded layer bits of its culling mask, whether the
// camera renders into an HDR target and the device's stencil base bits.
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, int32_t lightingMode, uint32_t excludedLayerBits, bool hdr);
// The screen-size value of a light: the larger side of its screen rectangle in viewport units.
float GetLightScreenSize(const ActiveLight& light);

// The stencil states of the volume marking (base 0xC0 for lights, 128 for probes).
LightStencil MakeVolumeMarkingStencil(uint32_t excludedLayerBits, int32_t referenceBase);

// The draw state of a reflection probe box (front culling with Greater when it crosses the near
// plane, else back culling with LessEqual) and of its quad when it spans both planes.
struct ProbeBoxPlan
{
    bool fullScreen = false;
    bool crossesNear = false;
    bool marking = false;
    int32_t cullMode = kCullBack;
    uint8_t depthFunc = 4;
    LightStencil stencil;
};
ProbeBoxPlan PlanReflectionProbeBox(float distanceAlongView, float radius, float nearPlane, float farPlane);

// A visible reflection probe as the deferred reflections draw it.
struct DeferredReflectionProbe
{
    Vector3f center{ 0, 0, 0 };
    Vector3f extents{ 0, 0, 0 };
    float blendDistance = 0.0f;
    int32_t importance = 1;
    TextureID texture = 0;
    Vector4f decodeValues{ 1, 1, 0, 0 };
    Vector3f position{ 0, 0, 0 };
    bool boxProjection = false;
};
struct DeferredReflectionProbes
{
    dynamic_array<DeferredReflectionProbe> probes{ kMemTempJobAlloc };
    TextureID defaultReflection = 0; // 0: missing
    Vector4f defaultDecodeValues{ 1, 1, 0, 0 };
};
// Fills the visible probes of a cull and the default reflection; the reflection probe manager
// installs it while it exists.
typedef void (*DeferredReflectionProbeQuery)(const CullResults& results, DeferredReflectionProbes& out);
void SetDeferredReflectionProbeQuery(DeferredReflectionProbeQuery query);
DeferredReflectionProbeQuery GetDeferredReflectionProbeQuery();
// Importance ascending, then larger boxes first.
void SortDeferredReflectionProbes(dynamic_array<DeferredReflectionProbe>& probes);

// What a light draw needs of its loop.
struct DeferredLightingTargets
{
    RenderTexture* accumulation = nullptr; // null: the camera target (HDR)
    RenderSurfaceBase* depth = nullptr;    // null: the camera target's depth
    RenderTexture* normals = nullptr;      // published as "_CameraNormalsTexture"
    bool hdr = false;
};

// The render settings' spot cookie, which the lights without a cookie of their own take: looked
// up on the first light that needs it and kept for the process (by instance ID, so a destroyed
// texture reads as none); the clean-up empties the slot, and the next light looks it up again.
Texture* GetDeferredDefaultSpotCookie();
void CleanupDeferredDefaultSpotCookie(void*);

// The three light meshes, looked up again when their slot no longer names a live mesh.
void LoadLightMeshes();
Mesh* GetLightMesh(const char* name);
// Puts a mesh into a light mesh's slot (null empties it); it stays while it lives. For programs
// whose resource file is not loaded, such as the rendering tests.
void SetLightMesh(const char* name, Mesh* mesh);

// A light of the cull as the deferred paths draw it: its record and index in the cull, the map
// the camera's shadow map cache already holds for it, or else its started caster job.
struct PreparedLight
{
    const ActiveLight* light = nullptr;
    int32_t index = -1;
    const CameraShadowMapRecord* cachedShadowMap = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr; // one reference
};
struct PreparedLights
{
    dynamic_array<PreparedLight> additional{ kMemTempJobAlloc };
    PreparedLight main; // its light is null without a main light
};
// Once the receivers' bounds are known (after the G-buffer's classification): every visible
// light but the main one, then the main one, with its cached map, or, without one, a caster
// job started over the receivers when the light casts and the quality level draws shadows.
void PrepareDeferredLights(CullResults& results, CameraShadowMapCache& cache, const MinMaxAABB& receivers, PreparedLights& out);
// Drops every job reference.
void ReleaseDeferredLights(PreparedLights& lights);

// The fade parameters F, the prepared lights (the main light last), the layer table and whether
// a left-over object receives shadows (a map drawn here is then kept in the camera's cache for
// the forward loop of the left-overs). Returns the number of lights drawn.
int32_t RenderDeferredLighting(Camera& camera, CullResults& results, const PreparedLights& lights, Material& material, int32_t materialPass,
                               const DeferredLightingTargets& targets, const Vector4f& fade, const LayerStencilTable& table, bool leftOverReceivers,
                               bool setBlend, bool allowCullOverride, void (*beforeFirstLight)(void* user), void* user);
// One light; with the cull it belongs to and its preparation, lit with its shadows: the cached
// map, or the map its caster job draws now (without them, unshadowed).
void RenderDeferredLight(Camera& camera, const ActiveLight& light, Material& material, int32_t materialPass, const DeferredLightingTargets& targets,
                         const Vector4f& fade, const LayerStencilTable& table, bool setBlend, bool allowCullOverride,
                         CullResults* shadowResults = nullptr, const PreparedLight* prepared = nullptr, bool leftOverReceivers = false);

// The immediate quad over the rectangle (viewport units) at depth z, each corner carrying its
// camera-space point as texture coordinate 0.
void DrawLightQuad(GfxDevice& device, Camera& camera, const Rectf& rect, float z);

// Reflections: the "Deferred Reflections" buffer and its composite into the accumulation target.
RenderTexture* RenderDeferredReflections(Camera& camera, CullResults& results, Material& material, bool hdr, const LightingEnvironment& lighting);
// The composite binds the accumulation target (null: the camera target) with the depth surface.
void CompositeDeferredReflections(Camera& camera, Material& material, RenderTexture* reflections, RenderTexture* accumulation, RenderSurfaceBase* depth,
                                  bool hdr);

