/*
 * Turns the enabled lights into the list of active light records that one camera renders with.
 * CullLights drives it: GatherLights sorts out the directional lights, which get their records at
 * once, and fills index-aligned arrays for spot and point lights. Jobs then test those in blocks
 * against the frustum and occlusion data, a combine step packs the results, and a finishing job
 * writes the local records behind the directional ones. Jobs and callbacks share one
 * LightCullingData on the caller's stack, so the fences are completed before it goes away. Shadow
 * caster culling is set up last, from the final records.
 */
#include "Runtime/Lighting/LightCulling.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/UmbraModule.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lightculling_detail
{
constexpr int32_t kMinLightsPerBlock = 16;

// The score of ChooseMainLight without its shadow factor. Intensity 2 with colour (1, 0.5, 0)
// gives 2 * (0.3 + 0.295) = 1.19.
float Importance(const SharedLightData& d) { return d.m_Intensity * (0.3f * d.m_Color.r + 0.59f * d.m_Color.g + 0.11f * d.m_Color.b); }

// Each record holds one reference to its light data, given back by ActiveLights::Clear. While it
// is held, a write to the light copies the data first, so the record keeps seeing the values it
// was culled with. The shadow slot starts at -1, for none.
void TakeCommonFields(SharedLightData& light, ActiveLight& record)
{
    light.Retain();
    record.lightData = &light;
    record.probeOcclusionLightIndex = light.m_BakingOutput.probeOcclusionLightIndex;
    record.occlusionMaskChannel = light.m_BakingOutput.occlusionMaskChannel;
    record.lightmappingMask = light.m_BakingOutput.lightmappingMask;
    record.shadowSlot = -1;
    record.bakeType = GetLightBakeType(light);
    record.cullingMask = light.m_CullingMask;
    record.hasCookie = light.m_HasCookie;
    record.renderMode = light.m_RenderMode;
    record.type = light.m_Type;
    record.importance = Importance(light);
}

// Distance by which the centre lies outside the frustum: the largest violation, 0 inside.
float DistanceOutside(const LightCullingCameraData& camera, const Vector4f& sphere)
{
    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    float outside = 0.0f;
    for (int32_t p = 0; p < camera.planeCount; ++p)
        outside = std::max(outside, -camera.frustumPlanes[p].GetDistanceToPoint(centre));
    return outside;
}

void CullBlockJob(void* userData, unsigned index) { CullLightsJob(*static_cast<LightCullingData*>(userData), static_cast<int32_t>(index)); }
void CombineJob(void* userData) { CombineLightCullingResults(*static_cast<LightCullingData*>(userData)); }

// Both pointers refer to objects owned by CullLights, which waits for the job before they go out
// of scope.
struct FinishJobData
{
    LightCullingData* data;
    ActiveLights* out;
};
// The extra records can be cleared here because FinalizeActiveLights has taken its own reference
// for each one it copied.
void FinishJob(void* userData)
{
    FinishJobData& finish = *static_cast<FinishJobData*>(userData);
    FinalizeActiveLights(*finish.data, *finish.out);
    finish.data->extraRecords.Clear();
}
} // namespace lightculling_detail

using namespace lightculling_detail;

ActiveLights::ActiveLights() : records(kMemRenderer) {}
ActiveLights::~ActiveLights() { Clear(); }

// Releases the references before dropping the records; clearing the array alone would leak them.
// Records without light data are skipped. The counts and flags describe the records, so they are
// reset with them.
void ActiveLights::Clear()
{
    for (ActiveLight& record : records)
        if (record.lightData != nullptr)
            record.lightData->Release();
    records.clear();
    hasMainLight = false;
    directionalCount = visibleSpotCount = visiblePointCount = offScreenSpotCount = offScreenPointCount = 0;
    directionalShadows = directionalShadowMask = localShadowMask = false;
}

// n is the number of listed lights and so an upper bound for the local ones. The first arrays are
// only reserved, as GatherLights appends to them; the others get their full size now, because the
// jobs write by index and must not grow them. Each light has two rectangles, one per eye.
LightCullingData::LightCullingData(size_t n)
    : lights(kMemTempJobAlloc), cullingSpheres(kMemTempJobAlloc), shadowFlags(kMemTempJobAlloc), fadeValues(n, kMemTempJobAlloc),
      screenRects(2 * n, kMemTempJobAlloc), onScreenBits(n, kMemTempJobAlloc), visibleList(n, kMemTempJobAlloc), fadeList(n, kMemTempJobAlloc)
{
    lights.reserve(n);
    cullingSpheres.reserve(n);
    shadowFlags.reserve(n);
    lightBounds.reserve(n);
}

// Area lights are 2 whatever their mask. For the rest the lowest set bit among the first three
// decides: a mask of 6 gives 2, a mask of 4 gives 1, and both 1 and 0 give 0.
int32_t GetLightBakeType(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 2;
    const int32_t mask = GetLightmappingMask(light);
    if ((mask & 1) != 0)
        return 0;
    if ((mask & 2) != 0)
        return 2;
    return (mask & 4) != 0 ? 1 : 0;
}

// Bake type 2 is rejected first, which also rules out area lights. Directional lights have no
// range to test and pass once the mask and intensity do. The range limits keep zero-sized spheres
// out of the culling, where a radius of 0 would fail every test.
bool IsLightVisible(const SharedLightData& light, uint32_t cullingMask)
{
    if (GetLightBakeType(light) == 2 || (light.m_CullingMask & cullingMask) == 0 || light.m_Intensity < 0.001f)
        return false;
    if (light.m_Type == kLightPoint)
        return light.m_Range >= 1e-8f;
    if (light.m_Type == kLightSpot)
        return light.m_Range >= 0.001f && light.m_SpotAngle >= 0.001f;
    return true;
}

// Stores bare pointers without taking references; those are taken when the records are set up, so
// no light may be changed or destroyed in between.
void GatherLights(dynamic_array<SharedLightData*>& directionals, LightCullingData& data)
{
    const uint32_t mask = data.camera.cullingMask;
    ForEachLight(
        [&](Light& light)
        {
            SharedLightData* d = light.GetSharedLightData();
            if (d == nullptr || !IsLightVisible(*d, mask))
                return;
            if (d->m_Type == kLightDirectional)
                directionals.push_back(d);
            else if (d->m_Type == kLightSpot || d->m_Type == kLightPoint)
            {
                const Vector3f p = d->GetWorldPosition();
                // A spot light's sphere is centred on its apex, so it has to reach the far rim of
                // the cone and not just the range along the axis: range 10 with a secant of 2
                // gives radius 20.
                const float radius = d->m_Type == kLightSpot ? d->m_Range * d->m_SpotSecant : d->m_Range;
                // These four arrays are appended together and share one index, which the jobs use
                // for the rectangles and fade values too. Skipping one of them would shift the
                // rest against each other.
                data.lights.push_back(d);
                data.cullingSpheres.push_back(Vector4f(p.x, p.y, p.z, radius));
                data.shadowFlags.push_back(d->m_Shadows.m_Type != 0 ? 1 : 0);
                data.lightBounds.push_back(AABB(p, Vector3f(radius, radius, radius)));
            }
            else
                ErrorStringObject("Unsupported light type", light.GetInstanceID());
        });
}

// Capacity doubles when full, starting from 1. Adding a record may move the array, so the returned
// reference is good only until the next add.
ActiveLight& AddActiveLight(ActiveLights& lights)
{
    if (lights.records.size() == lights.records.capacity())
        lights.records.reserve(std::max<size_t>(1, 2 * lights.records.capacity()));
    return lights.records.emplace_back();
}

// A directional light reaches everywhere, so nothing is tested: infinite bounds, the full screen
// for both eyes and no fading.
void SetupDirectionalActiveLight(SharedLightData& light, ActiveLight& record)
{
    TakeCommonFields(light, record);
    record.castsShadows = true;
    record.visible = true;
    record.boundsCenter = Vector3f(0, 0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    record.boundsExtent = Vector3f(inf, inf, inf);
    record.screenRects[0] = record.screenRects[1] = Rectf{ 0, 0, 1, 1 };
    FillTextureBindInfo(record.cookieBindInfo, light.m_Cookie, true);
    record.offScreen = false;
    record.fade = 1.0f;
}

// The main light goes first, so when hasMainLight is set it is record 0; the others follow in
// their given order. With three lights and index 2 as the main one the records are 2, 0, 1. The
// output must be empty on entry, because the directional count is taken from its total size.
void BuildDirectionalActiveLights(SharedLightData* const* directionals, size_t count, ActiveLights& out)
{
    out.directionalShadows = false;
    out.directionalShadowMask = false;
    const int32_t main = ChooseMainLight(directionals, count);
    if (main >= 0)
    {
        ActiveLight& record = AddActiveLight(out);
        SetupDirectionalActiveLight(*directionals[main], record);
        out.directionalShadowMask = (record.lightmappingMask & 8) != 0;
        out.hasMainLight = true;
    }
    else
        out.hasMainLight = false;
    for (size_t i = 0; i < count; ++i)
    {
        // Checked before the main light is skipped, so that the main light's shadows count as
        // well.
        if (directionals[i]->m_Shadows.m_Type != 0)
            out.directionalShadows = true;
        if (static_cast<int32_t>(i) == main)
            continue;
        ActiveLight& record = AddActiveLight(out);
        SetupDirectionalActiveLight(*directionals[i], record);
        out.directionalShadowMask = out.directionalShadowMask || (record.lightmappingMask & 8) != 0;
    }
    out.directionalCount = static_cast<int32_t>(out.records.size());
}

void FillLightCullingCameraParams(const LightCullingCameraData& camera, LightCullingCameraParams& params)
{
    // The plane passes through the camera position and faces forward, so a point's distance to it
    // is its depth in the view.
    params.viewPlane = Plane(camera.forward, -Dot(camera.forward, camera.position));
    params.farDistance = camera.farClip;
    // Shadows that end at or before the near plane could not be seen, so they are switched off for
    // all local lights at once.
    params.shadows = camera.shadowDistance > camera.nearClip;
    params.cullingMask = camera.cullingMask;
}

// Writes one screen rectangle per eye, in 0 to 1 units, and returns a bit for each eye that has
// one: 3 when a stereo camera sees the light in both. A type other than point or spot gets empty
// rectangles and 0.
uint32_t ComputeLightScissorRects(const LightCullingCameraData& camera, const SharedLightData& light, Rectf* rects)
{
    const float range = light.m_Range;
    const Vector3f c = light.GetWorldPosition();
    // The volume's corners: a point light's box, or a spot light's pyramid (base, then apex).
    Vector3f corners[8];
    Vector3f pyramid[5];
    int cornerCount = 0;
    int polygons = 0;
    if (light.m_Type == kLightPoint)
    {
        // The bits of i choose the sign on each axis: corner 5 is +x, -y, +z. The face table below
        // depends on this numbering.
        for (int i = 0; i < 8; ++i)
            corners[cornerCount++] = c + Vector3f((i & 1) ? range : -range, (i & 2) ? range : -range, (i & 4) ? range : -range);
        polygons = 6;
    }
    else if (light.m_Type == kLightSpot)
    {
        LightPyramidPoints(light.m_LightToWorld, range, light.m_SpotCotangent, pyramid);
        for (int k = 1; k <= 4; ++k)
            corners[cornerCount++] = pyramid[k];
        corners[cornerCount++] = light.GetWorldPosition();
        polygons = 5;
    }
    const Vector3f& forward = camera.forward;
    const float b = Dot(forward, camera.position + forward * camera.projectionNear);
    // The plane is moved forward a little, by more for large ranges and offsets, where
    // floating-point distances are coarser. With b = 90 and a range of 10 the shift is 0.01. It
    // keeps clipped points off the exact near plane.
    const Plane nearPlane(forward, -(b + 0.0001f * (range + std::fabs(b))));
    // A volume wholly in front of the near plane clips to itself: its corners give the same
    // bounds as its faces at a third of the projections, and need no clip.
    bool inFront = polygons > 0;
    for (int i = 0; i < cornerCount && inFront; ++i)
        inFront = nearPlane.GetDistanceToPoint(corners[i]) >= 0.0f;
    // Else its faces, each clipped at the near plane.
    Vector3f points[24];
    int counts[6];
    if (!inFront && light.m_Type == kLightPoint)
    {
        // Each row goes round the outline of one face, so neighbouring corners differ in one axis
        // only. Listed as 0, 1, 2, 3 the outline would cross itself and clip wrongly.
        static const int kQuads[6][4] = { { 0, 1, 3, 2 }, { 4, 6, 7, 5 }, { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 5, 7, 3 } };
        for (int q = 0; q < 6; ++q)
        {
            for (int k = 0; k < 4; ++k)
                points[q * 4 + k] = corners[kQuads[q][k]];
            counts[q] = 4;
        }
    }
    else if (!inFront && light.m_Type == kLightSpot)
    {
        int n = 0;
        for (int k = 1; k <= 4; ++k)
            points[n++] = pyramid[k];
        counts[0] = 4;
        // The four sides join the apex to two neighbouring base points. The remainder closes the
        // ring: for t = 3 the side uses points 4 and 1.
        for (int t = 0; t < 4; ++t)
        {
            points[n++] = pyramid[0];
            points[n++] = pyramid[1 + t];
            points[n++] = pyramid[1 + (t + 1) % 4];
            counts[1 + t] = 3;
        }
    }
    const int eyes = camera.stereo ? 2 : 1;
    uint32_t bits = 0;
    for (int e = 0; e < eyes; ++e)
    {
        MinMaxAABB bounds;
        if (inFront)
            ProjectPointsToScreenBounds(corners, cornerCount, camera.viewProjection[e], bounds);
        else if (polygons > 0)
            ProjectClippedPolygonsToScreenBounds(points, counts, polygons, nearPlane, camera.viewProjection[e], bounds);
        // A volume that is clipped away or has no area on screen leaves its bit clear.
        // FinalizeActiveLights uses that to move the light to the off-screen records.
        if (polygons > 0 && bounds.m_Max.x > bounds.m_Min.x && bounds.m_Max.y > bounds.m_Min.y)
        {
            // Maps -1 to 1 onto 0 to 1: bounds from -0.5 to 0.5 give a start of 0.25 and a width
            // of 0.5.
            rects[e] = Rectf{ (bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f, (bounds.m_Max.x - bounds.m_Min.x) * 0.5f,
                              (bounds.m_Max.y - bounds.m_Min.y) * 0.5f };
            bits |= 1u << e;
        }
        else
            rects[e] = Rectf{ 0, 0, 0, 0 };
    }
    return bits;
}

// Fills the record of a spot or point light, on screen or off. Shadows are decided last because
// the spot branch may still withdraw the visible flag, and a record that is not visible does not
// cast.
void SetupLocalActiveLight(const LightCullingCameraParams& params, const LightCullingCameraData& camera, SharedLightData& light,
                           const Vector4f& sphere, const Rectf* rects, bool stereo, bool visible, ActiveLight& record, float fade)
{
    TakeCommonFields(light, record);
    record.visible = visible;
    record.stereo = stereo;
    record.screenRects[0] = rects != nullptr ? rects[0] : Rectf{ 0, 0, 0, 0 };
    record.screenRects[1] = rects != nullptr && stereo ? rects[1] : Rectf{ 0, 0, 0, 0 };
    record.fade = fade;
    record.cullingSphere = sphere;
    const Vector3f position = light.GetWorldPosition();
    record.positionAndRange = Vector4f(position.x, position.y, position.z, light.GetCullingRange());
    record.offScreen = !visible;
    record.cookieBindInfo = light.m_CookieBindInfo;

    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    const float z = params.viewPlane.GetDistanceToPoint(centre);
    float nearest = z - r;
    if (light.m_Type != kLightSpot)
    {
        record.boundsCenter = centre;
        record.boundsExtent = Vector3f(r, r, r);
        // Tested with a radius enlarged by 1.27, so the flag is set slightly early: depth 1.5 and
        // radius 1 leave 0.23, which touches a near plane at 0.3 although the sphere itself does
        // not.
        record.touchesNearPlane = z - 1.27f * r <= 1.001f * camera.nearClip;
        record.touchesFarPlane = z + 1.27f * r >= 0.999f * camera.farClip;
    }
    else
    {
        // For a spot light the sphere is a loose fit, so the depth range and the bounds come from
        // the five points of its pyramid.
        Vector3f pyramid[5];
        LightPyramidPoints(light.m_LightToWorld, light.m_Range, light.m_SpotCotangent, pyramid);
        MinMaxAABB box;
        float zmin = std::numeric_limits<float>::infinity(), zmax = -zmin;
        for (const Vector3f& p : pyramid)
        {
            const float pz = params.viewPlane.GetDistanceToPoint(p);
            zmin = std::min(zmin, pz);
            zmax = std::max(zmax, pz);
            box.Encapsulate(p);
        }
        record.touchesNearPlane = zmin <= 1.001f * camera.nearClip;
        record.touchesFarPlane = zmax >= 0.999f * camera.farClip;
        // Both values are lower limits for the light's depth, so the larger one is the tighter.
        nearest = std::max(zmin, z - r);
        // The record keeps its place in the visible section, whose count includes it; only its
        // flag and rectangles are withdrawn.
        if (nearest > params.farDistance)
        {
            record.visible = false;
            record.screenRects[0] = record.screenRects[1] = Rectf{ 0, 0, 0, 0 };
        }
        record.boundsCenter = (box.m_Min + box.m_Max) * 0.5f;
        record.boundsExtent = (box.m_Max - box.m_Min) * 0.5f;
    }
    bool casts = nearest < camera.shadowDistance && params.shadows ? record.visible : false;
    if (casts && camera.hasShadowCullingSphere)
    {
        const Vector3f s(camera.shadowCullingSphere.x, camera.shadowCullingSphere.y, camera.shadowCullingSphere.z);
        // The cheap sphere overlap comes first, and the test on the real bounds runs only when it
        // passes.
        const bool overlaps = Magnitude(centre - s) <= r + camera.shadowCullingSphere.w;
        casts = overlaps && ShadowCasterTest(camera, record.boundsCenter, record.boundsExtent);
    }
    record.castsShadows = casts;
}

// Lets subscribers add records of their own. They go into a separate list, which
// FinalizeActiveLights sorts in by type, so this has to run before the finishing job is scheduled.
void InvokeLightCullingCallbacks(LightCullingData& data, Camera* camera)
{
    CallbackList<Camera*, LightCullingData&, ActiveLights&, int32_t*, int32_t>& list = GetGlobalCallbacks().cameraRenderPass;
    data.extraSpotCount = data.extraPointCount = 0;
    // The pass values are the light types: 0 spot, then 2 point.
    static_assert(kLightSpot == 0 && kLightPoint == 2, "the passes are the spot and point types");
    list.Invoke(camera, data, data.extraRecords, &data.extraSpotCount, kLightSpot);
    list.Invoke(camera, data, data.extraRecords, &data.extraPointCount, kLightPoint);
}

// Culls one block of lights. The block writes its visible and fading indices from its own first
// slot on, and the per-light results at the light's index, so blocks can run in parallel without
// locks.
void CullLightsJob(LightCullingData& data, int32_t block)
{
    const BlockRange& range = data.blocks[block];
    const int32_t first = static_cast<int32_t>(range.startIndex);
    const int32_t end = first + static_cast<int32_t>(range.rangeSize);
    int32_t visible = 0, fading = 0;
    for (int32_t i = first; i < end; ++i)
    {
        data.onScreenBits[i] = 0;
        const Vector4f& sphere = data.cullingSpheres[i];
        const float d = DistanceOutside(data.camera, sphere);
        const float r = sphere.w;
        // With radius 10, a centre less than 10 outside is visible. From 10 up to 20 the light is
        // off screen but fades, so 15 gives a fade of 0.5. At 20 or beyond it is dropped.
        if (d < r)
        {
            data.visibleList[first + visible++] = i;
            data.onScreenBits[i] = ComputeLightScissorRects(data.camera, *data.lights[i], &data.screenRects[2 * i]);
        }
        else if (d < 2.0f * r)
        {
            data.fadeList[first + fading++] = i;
            data.fadeValues[i] = 1.0f - (d - r) / r;
        }
    }
    // Occlusion can only shorten the visible part of the block; the fading lights are not tested
    // against it.
    data.blockVisibleCounts[block] = OcclusionCullLights(data, first, visible);
    data.blockFadeCounts[block] = fading;
}

// The module works on the index list in place and lowers the count. CombineLightCullingResults
// then reads the survivors from the front of the block's slice. Without a module or occlusion data
// the count is returned unchanged.
int32_t OcclusionCullLights(LightCullingData& data, int32_t first, int32_t count)
{
    UmbraModule* module = GetUmbraModule();
    if (module == nullptr || data.camera.occlusion == nullptr || count <= 0)
        return count;
    OcclusionCullingContext context;
    context.parameters = data.camera.occlusion;
    context.indices = data.visibleList.data();
    context.bounds = data.lightBounds.data();
    context.flags = data.shadowFlags.data();
    OcclusionCullingRange range;
    range.start = first;
    range.count = count;
    module->CullRenderersWithOcclusion(context, range);
    return range.count;
}

// Packs the slices of all blocks to the front, in place. This works because blocks come in
// ascending order and hold no more results than lights, so the write position never overtakes the
// read position. With blocks starting at 0 and 16 and 3 and 5 visible lights, the second block's
// entries move to slots 3 to 7.
void CombineLightCullingResults(LightCullingData& data)
{
    int32_t visible = 0, fading = 0;
    for (int32_t b = 0; b < data.blockCount; ++b)
    {
        const int32_t first = static_cast<int32_t>(data.blocks[b].startIndex);
        for (int32_t k = 0; k < data.blockVisibleCounts[b]; ++k)
            data.visibleList[visible++] = data.visibleList[first + k];
        for (int32_t k = 0; k < data.blockFadeCounts[b]; ++k)
            data.fadeList[fading++] = data.fadeList[first + k];
    }
    data.visibleCount = visible;
    data.fadeCount = fading;
}

// The combine job runs after all blocks. With no local lights nothing is scheduled and the zeroed
// counts stand, so the finishing step still adds the extra records. The data must stay alive until
// the fence is complete.
void ScheduleLightCullingJob(JobFence& fence, LightCullingData& data)
{
    const int32_t count = static_cast<int32_t>(data.lights.size());
    data.blockCount = 0;
    data.visibleCount = data.fadeCount = 0;
    if (count == 0)
        return;
    data.blockCount = ConfigureJobBlockRanges(data.blocks, count, kMinLightsPerBlock);
    ScheduleJobForEach(fence, &CullBlockJob, &data, data.blockCount, &CombineJob);
}

// Appends the local records in a fixed order: visible spots, visible points, off-screen spots,
// off-screen points. With the directional lights in front, the counts alone tell where each
// section begins, so this order must not change.
void FinalizeActiveLights(LightCullingData& data, ActiveLights& out)
{
    out.localShadowMask = false;
    const int32_t types[2] = { kLightSpot, kLightPoint };
    // The fade list grows by the visible lights that turned out to have no rectangle.
    dynamic_array<int32_t> fadeList(kMemTempJobAlloc);
    // Room for the worst case, in which no visible light has a rectangle.
    fadeList.reserve(static_cast<size_t>(data.fadeCount + data.visibleCount));
    for (int32_t k = 0; k < data.fadeCount; ++k)
        fadeList.push_back(data.fadeList[k]);
    for (int32_t t = 0; t < 2; ++t)
    {
        const size_t before = out.records.size();
        for (int32_t k = 0; k < data.visibleCount; ++k)
        {
            const int32_t i = data.visibleList[k];
            SharedLightData& light = *data.lights[i];
            if (light.m_Type != types[t])
                continue;
            if (data.onScreenBits[i] != 0)
            {
                ActiveLight& record = AddActiveLight(out);
                SetupLocalActiveLight(data.params, data.camera, light, data.cullingSpheres[i], &data.screenRects[2 * i], data.camera.stereo, true,
                                      record, 1.0f);
                out.localShadowMask = out.localShadowMask || (record.lightmappingMask & 8) != 0;
            }
            else
            {
                // Such a light passed the sphere test, so it is not fading out: it keeps full
                // strength and only loses its place on screen.
                data.fadeValues[i] = 1.0f;
                fadeList.push_back(i);
            }
        }
        for (const ActiveLight& extra : data.extraRecords.records)
        {
            if (extra.type != types[t])
                continue;
            // The assignment below copies the bare pointer, and FinishJob then clears the extra
            // records and releases theirs. The added reference keeps the data alive for the new
            // record.
            extra.lightData->Retain();
            AddActiveLight(out) = extra;
        }
        (t == 0 ? out.visibleSpotCount : out.visiblePointCount) = static_cast<int32_t>(out.records.size() - before);
    }
    const Rectf zero[2] = {};
    for (int32_t t = 0; t < 2; ++t)
    {
        const size_t before = out.records.size();
        for (const int32_t i : fadeList)
        {
            SharedLightData& light = *data.lights[i];
            if (light.m_Type != types[t])
                continue;
            SetupLocalActiveLight(data.params, data.camera, light, data.cullingSpheres[i], zero, false, false, AddActiveLight(out), data.fadeValues[i]);
        }
        (t == 0 ? out.offScreenSpotCount : out.offScreenPointCount) = static_cast<int32_t>(out.records.size() - before);
    }
}

void SetupShadowsForLights(LightCullingData& data, ActiveLights& lights)
{
    if (data.shadowOutput == nullptr)
        return;
    bool anyCaster = false;
    // Directional records always carry the flag, so a single one of them is enough to go on.
    for (const ActiveLight& record : lights.records)
        anyCaster = anyCaster || record.castsShadows;
    if (!anyCaster)
        return;
    // Lights baked into a shadow mask leave the lightmapped renderers to it.
    const bool shadowMask = lights.directionalShadowMask || lights.localShadowMask;
    // A camera that culled with baked occlusion data lets the module drop the casters whose
    // shadows fall only where the camera cannot see.
    const SceneNodeLists scene = data.camera.casterLists != nullptr ? *data.camera.casterLists : GetSceneNodeLists(GetRendererScene());
    if (data.shadowOutput->occlusion.parameters != nullptr)
        ScheduleShadowCasterCullingWithOcclusion(lights, scene, shadowMask, *data.shadowOutput);
    else
        ScheduleShadowCasterCulling(lights, scene, shadowMask, *data.shadowOutput);
}

// Tests bounds against the region where shadows are drawn: a sphere if the camera has one, else
// everything up to the shadow distance.
bool ShadowCasterTest(const LightCullingCameraData& camera, const Vector3f& boundsCenter, const Vector3f& boundsExtent)
{
    ShadowCullData range;
    range.useSphere = camera.hasShadowCullingSphere;
    if (range.useSphere)
    {
        range.sphereCenter = Vector3f(camera.shadowCullingSphere.x, camera.shadowCullingSphere.y, camera.shadowCullingSphere.z);
        range.sphereRadius = camera.shadowCullingSphere.w;
        range.innerSqRadius = range.sphereRadius * range.sphereRadius;
    }
    else
    {
        // The far plane at the shadow distance, facing back to the camera.
        const Vector3f forward = camera.forward;
        // With the normal reversed, the distance to the plane is the shadow distance minus the
        // depth. At a shadow distance of 50, depth 30 gives 20, inside, and depth 60 gives -10,
        // outside.
        range.farPlane = Plane(forward * -1.0f, Dot(forward, camera.position) + camera.shadowDistance);
    }
    return IsWithinShadowRange(range, AABB(boundsCenter, boundsExtent));
}

// Returns with the light records finished, even when the caller passes a fence; only the shadow
// caster culling may still be running.
void CullLights(const LightCullingCameraData& camera, Camera* cameraObject, ActiveLights& out, ShadowCullingOutput* shadows, JobFence* beforeCasters,
                JobFence* lightCulling)
{
    const size_t n = CountLights();
    if (n == 0 && GetGlobalCallbacks().cameraRenderPass.GetCount() == 0)
    {
        // Nothing can light the view. Every caller culls into a new output, so its records and
        // counts are empty already; only the flags the frame's set-up reads first are cleared.
        out.hasMainLight = false;
        out.directionalShadows = false;
        return;
    }
    // Needed before the directional records are built, as their count is the size of the whole
    // list.
    out.Clear();
    LightCullingData data(n);
    data.camera = camera;
    dynamic_array<SharedLightData*> directionals(kMemTempJobAlloc);
    directionals.reserve(n);
    GatherLights(directionals, data);
    out.records.reserve(n);
    BuildDirectionalActiveLights(directionals.data(), directionals.size(), out);
    FillLightCullingCameraParams(camera, data.params);
    InvokeLightCullingCallbacks(data, cameraObject);
    JobFence cull;
    ScheduleLightCullingJob(cull, data);
    FinishJobData finish{ &data, &out };
    JobFence ownDone;
    // The caller's fence is used when there is one, else a local one; the finishing job is the
    // same in both cases.
    JobFence& done = lightCulling != nullptr ? *lightCulling : ownDone;
    ScheduleJobDepends(done, &FinishJob, &finish, cull);
    // The records are read from here on (the caster set-up, the caller).
    CompleteJobFence(done);
    CompleteJobFence(cull);
    // After the finishing job: the caster culls index the final records (their shadow slots).
    data.shadowOutput = shadows;
    // The extra fence is waited for only when shadows are wanted, just before the caster culling
    // that depends on it. Without a shadow output it is left alone.
    if (shadows != nullptr && beforeCasters != nullptr)
        CompleteJobFence(*beforeCasters);
    SetupShadowsForLights(data, out);
}
