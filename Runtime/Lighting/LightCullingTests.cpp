/*
 * Tests the light cull at three levels. CullSpheres feeds hand-made spheres straight to the
 * culling job, other tests call GatherLights, IsLightVisible or GetLightBakeType directly, and the
 * rest run CullLights or a whole Camera::Cull over a scene of lights. Expected values are worked
 * out by hand from a box-shaped view or a single plane, so a failure points to one rule: fade,
 * order, counts, rectangles, shadow slots or occlusion. Camera-render-pass entries live in a
 * process-wide list, so tests that touch it must leave it as they found it.
 */
#include "Runtime/Lighting/LightCulling.h"

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Lighting/Testing/OcclusionTestSupport.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace lighttest;

namespace lightcullingtests
{
// Culls the given spheres (point lights) against the camera's planes on the job system.
struct CulledSpheres
{
    // Both hold indices into the sphere list passed in, in the order the job left them. The fades
    // run parallel to the fading list: fades[k] belongs to sphere fading[k].
    std::vector<int32_t> visible, fading;
    std::vector<float> fades;
};
// Skips GatherLights and fills the job's input by hand. All spheres share one light, so in the
// plane test only the spheres make a difference.
CulledSpheres CullSpheres(const LightCullingCameraData& camera, const std::vector<Vector4f>& spheres, SharedLightData& light)
{
    // The job's output arrays are sized from this capacity, so it has to cover every light pushed
    // below.
    LightCullingData data(spheres.size());
    data.camera = camera;
    for (const Vector4f& s : spheres)
    {
        // The three arrays are parallel and indexed by light, so each sphere needs an entry in all
        // of them. A shadow flag of 0 marks the light as not casting.
        data.lights.push_back(&light);
        data.cullingSpheres.push_back(s);
        data.shadowFlags.push_back(0);
    }
    JobFence fence;
    ScheduleLightCullingJob(fence, data);
    // The job writes into data, a local, so it must be finished before the lists are read and
    // before data goes out of scope.
    CompleteJobFence(fence);
    CulledSpheres out;
    // Only the first visibleCount entries are results, so the copy goes by the count and not by
    // the size of the array. The fade list below is read the same way.
    out.visible.assign(data.visibleList.begin(), data.visibleList.begin() + data.visibleCount);
    out.fading.assign(data.fadeList.begin(), data.fadeList.begin() + data.fadeCount);
    // Fade values are stored per light, not per place in the fade list, so they are looked up by
    // the light's index.
    for (int32_t i : out.fading)
        out.fades.push_back(data.fadeValues[i]);
    return out;
}

// Starts from the box camera and cuts its planes down to one or two. planeCount is what takes the
// others out of the test; their values stay in the array.
LightCullingCameraData LightCullOnePlaneCamera(const Plane& a, const Plane* b = nullptr)
{
    LightCullingCameraData camera = MakeBoxCamera();
    camera.frustumPlanes[0] = a;
    camera.planeCount = 1;
    if (b != nullptr)
    {
        camera.frustumPlanes[1] = *b;
        camera.planeCount = 2;
    }
    return camera;
}

// A camera-render-pass entry that adds one record of a light the test owns per requested type.
SharedLightData* s_CallbackSpot = nullptr;
// Both pointers are borrowed. The test that registers AddCallbackLights sets them first and keeps
// the lights alive until the entry is unregistered.
SharedLightData* s_CallbackPoint = nullptr;
// Any type other than spot yields the point light. The caller's count is raised along with the
// record, because spots and points go into one list of extra records while their numbers are kept
// apart.
void AddCallbackLights(Camera*, LightCullingData&, ActiveLights& extra, int32_t* count, int32_t type)
{
    SharedLightData* light = type == kLightSpot ? s_CallbackSpot : s_CallbackPoint;
    ActiveLight& record = AddActiveLight(extra);
    // A record owns one reference, which the list releases when it is cleared. Without this Retain
    // that release would use up the test's own reference.
    light->Retain();
    record.lightData = light;
    record.type = type;
    ++*count;
}

// Takes the camera-render-pass entries out of the list for the scope and puts them back after
// it (the particle lights register one once a particle system has run in the process).
class NoCameraRenderPassEntries
{
public:
    using List = decltype(GlobalCallbacks::cameraRenderPass);
    // Empties the list from the front, keeping a copy of each entry. The loop ends because every
    // pass unregisters the entry it has just read.
    NoCameraRenderPassEntries()
    {
        List& list = GetGlobalCallbacks().cameraRenderPass;
        while (list.GetCount() > 0)
        {
            // Copied by value, since the entry is needed after Unregister has taken it out of the
            // list.
            const CallbackListBase::Entry entry = list.GetEntry(0);
            m_Saved.push_back(entry);
            // An entry stores its function as one untyped pointer, and this flag tells which of
            // the two signatures it really has. The cast must go back to that signature, both to
            // find the entry here and to call it after it is restored.
            if (entry.takesUserData)
                list.Unregister(reinterpret_cast<List::FunctionWithUserData>(entry.function), entry.userData);
            else
                list.Unregister(reinterpret_cast<List::Function>(entry.function), entry.userData);
        }
    }
    // Registers the entries again in the order they were taken out, with the same choice of
    // signature. The two Register overloads take the function in different places, and the unused
    // place is null.
    ~NoCameraRenderPassEntries()
    {
        List& list = GetGlobalCallbacks().cameraRenderPass;
        for (const CallbackListBase::Entry& entry : m_Saved)
        {
            if (entry.takesUserData)
                list.Register(nullptr, reinterpret_cast<List::FunctionWithUserData>(entry.function), entry.userData);
            else
                list.Register(reinterpret_cast<List::Function>(entry.function), nullptr, entry.userData);
        }
    }
    // A copy would register the saved entries a second time when it was destroyed.
    NoCameraRenderPassEntries(const NoCameraRenderPassEntries&) = delete;
    NoCameraRenderPassEntries& operator=(const NoCameraRenderPassEntries&) = delete;

private:
    std::vector<CallbackListBase::Entry> m_Saved;
};
} // namespace lightcullingtests

using namespace lightcullingtests;

TEST(LightCulling, SpheresOutsideThePlanesFadeWithDistance)
{
    SharedLightData light(kMemRenderer);
    // With this single plane, a sphere centred at x = -12 is 12 outside, so the first number in
    // each case name can be read off the centre.
    const Plane right(Vector3f(1, 0, 0), 0); // inside: x >= 0
    struct Case
    {
        const char* name;
        LightCullingCameraData camera;
        Vector4f sphere;
        bool visible;
        bool fading;
        float fade;
    };
    const Plane top(Vector3f(0, 1, 0), 0);
    // A sphere is visible while its centre is less than its radius outside, then fades to nothing
    // at twice the radius: 12 outside with radius 10 gives 2 - 12 / 10 = 0.8. At exactly 20 the
    // fade would be 0 and the light is dropped. With two planes the worse one decides: 15 is
    // beyond 2 * 6, so that sphere goes although it is only 5 outside the other plane.
    const Case cases[] = {
        { "range 10, 12 outside", LightCullOnePlaneCamera(right), Vector4f(-12, 0, 0, 10), false, true, 0.8f },
        { "range 10, 25 outside", LightCullOnePlaneCamera(right), Vector4f(-25, 0, 0, 10), false, false, 0 },
        { "range 10, exactly 20 outside", LightCullOnePlaneCamera(right), Vector4f(-20, 0, 0, 10), false, false, 0 },
        { "range 10, 5 outside", LightCullOnePlaneCamera(right), Vector4f(-5, 0, 0, 10), true, false, 0 },
        { "outside two planes by 5 and 15, radius 6", LightCullOnePlaneCamera(right, &top), Vector4f(-5, -15, 0, 6), false, false, 0 },
        { "outside two planes by 5 and 1, radius 6", LightCullOnePlaneCamera(right, &top), Vector4f(-5, -1, 0, 6), true, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CulledSpheres culled = CullSpheres(c.camera, { c.sphere }, light);
        EXPECT_EQ(c.visible ? 1u : 0u, culled.visible.size());
        // Stops the test on a mismatch, since fades[0] is read next and would not exist in an
        // empty list.
        ASSERT_EQ(c.fading ? 1u : 0u, culled.fading.size());
        if (c.fading)
        {
            EXPECT_FLOAT_EQ(c.fade, culled.fades[0]);
        }
    }
}

TEST(LightCulling, VisibilityAndBakeType)
{
    struct Case
    {
        const char* name;
        std::function<void(SharedLightData&)> set;
        uint32_t cameraMask;
        bool visible;
        int32_t bakeType;
    };
    // The table changes one property at a time from a default point light. A tiny intensity or
    // range hides a light, but a directional light has no use for a range and stays visible with
    // 0. Mixed lights stay visible at run time; baked ones do not, and an area light counts as
    // baked whatever its mask.
    const std::vector<Case> cases = {
        { "default point", [](SharedLightData&) {}, ~0u, true, 0 },
        { "intensity 0.0005", [](SharedLightData& d) { d.m_Intensity = 0.0005f; }, ~0u, false, 0 },
        { "spot range 0.0005", [](SharedLightData& d) { d.m_Type = kLightSpot; d.m_Range = 0.0005f; }, ~0u, false, 0 },
        { "point range 0", [](SharedLightData& d) { d.m_Range = 0; }, ~0u, false, 0 },
        { "baked (bit 1 without bit 0)", [](SharedLightData& d) { d.m_BakingOutput.lightmappingMask = 2; }, ~0u, false, 2 },
        { "mixed", [](SharedLightData& d) { d.m_BakingOutput.lightmappingMask = 4; }, ~0u, true, 1 },
        { "area light", [](SharedLightData& d) { d.m_Type = kLightArea; }, ~0u, false, 2 },
        { "no shared layer", [](SharedLightData& d) { d.m_CullingMask = 0x1; }, 0x2, false, 0 },
        { "directional, range 0", [](SharedLightData& d) { d.m_Type = kLightDirectional; d.m_Range = 0; }, ~0u, true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedLightData d(kMemRenderer);
        c.set(d);
        EXPECT_EQ(c.visible, IsLightVisible(d, c.cameraMask));
        EXPECT_EQ(c.bakeType, GetLightBakeType(d));
    }
}

TEST_F(LightScene, GatherGivesSpotsTheirSecantSphere)
{
    AddLight(kLightSpot, 1.0f, Vector3f(1, 2, 3));
    AddLight(kLightDirectional);
    AddLight(kLightPoint, 0.0f); // not gathered
    LightCullingData data(3);
    data.camera = MakeBoxCamera();
    dynamic_array<SharedLightData*> directionals(kMemTempAlloc);
    GatherLights(directionals, data);
    EXPECT_EQ(1u, directionals.size());
    ASSERT_EQ(1u, data.lights.size());
    // The sphere around a spot's cone is wider than its range: 10 / cos(15 degrees) = 10.352762. A
    // sphere of radius 10 would cut off the rim of the cone's far end.
    EXPECT_NEAR(10.352762f, data.cullingSpheres[0].w, 1e-5f);
    EXPECT_EQ(3.0f, data.cullingSpheres[0].z);
}

TEST_F(LightScene, ActiveLightsComeInTheirFixedOrder)
{
    SharedLightData callbackSpot(kMemRenderer), callbackPoint(kMemRenderer);
    callbackSpot.m_Type = kLightSpot;
    s_CallbackSpot = &callbackSpot;
    s_CallbackPoint = &callbackPoint;
    GetGlobalCallbacks().cameraRenderPass.Register(&AddCallbackLights);

    // Lights are added in an order unlike the expected one, so the result cannot pass by keeping
    // the list order.
    Light* offPoint = AddLight(kLightPoint, 1.0f, Vector3f(25, 0, 10));
    Light* dimSun = AddLight(kLightDirectional, 0.5f);
    Light* point = AddLight(kLightPoint, 1.0f, Vector3f(0, 0, 20));
    Light* offSpot = AddLight(kLightSpot, 1.0f, Vector3f(-25, 0, 10));
    Light* spot = AddLight(kLightSpot, 1.0f, Vector3f(0, 0, 10));
    Light* sun = AddLight(kLightDirectional, 2.0f);
    point->GetLightDataForWrite().m_Range = 1.0f;
    point->Precalc();

    ActiveLights lights;
    CullLights(MakeBoxCamera(), nullptr, lights);
    // The entry reads pointers to this test's local lights and sits in a process-wide list, so it
    // has to go before they do; otherwise later culls would add them too.
    GetGlobalCallbacks().cameraRenderPass.Unregister(&AddCallbackLights);

    // Directionals come first by falling intensity (2.0, then 0.5), then visible spots, visible
    // points, off-screen spots and off-screen points. Callback lights follow the scene's own
    // visible lights of their type.
    const std::vector<const SharedLightData*> expected = {
        sun->GetSharedLightData(),   dimSun->GetSharedLightData(), spot->GetSharedLightData(),   &callbackSpot,
        point->GetSharedLightData(), &callbackPoint,               offSpot->GetSharedLightData(), offPoint->GetSharedLightData(),
    };
    ASSERT_EQ(expected.size(), lights.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], lights[i].lightData) << i;
    EXPECT_TRUE(lights.hasMainLight);
    EXPECT_EQ(2, lights.directionalCount);
    // The visible counts include the callback lights: one from the scene and one from the callback
    // for each type. Together the counts make up the eight records, 2 + 2 + 2 + 1 + 1.
    EXPECT_EQ(2, lights.visibleSpotCount);
    EXPECT_EQ(2, lights.visiblePointCount);
    EXPECT_EQ(1, lights.offScreenSpotCount);
    EXPECT_EQ(1, lights.offScreenPointCount);
    EXPECT_TRUE(lights[2].visible);
    EXPECT_FALSE(lights[2].offScreen);
    EXPECT_TRUE(lights[7].offScreen);
    // The box ends at x = 10 and the light sits at 25, so the fade is 2 - 15 / 10 = 0.5.
    EXPECT_FLOAT_EQ(0.5f, lights[7].fade); // 15 outside, range 10
    // The point of range 1 covers x and y in [-1, 1] of the 20-wide box: a tenth of the view.
    EXPECT_NEAR(0.45f, lights[4].screenRects[0].x, 1e-5f);
    // In view units the left edge is (-1 + 10) / 20 = 0.45 and the width is 2 / 20 = 0.1.
    EXPECT_NEAR(0.1f, lights[4].screenRects[0].width, 1e-5f);
    // Every record holds its own reference: the lights' own plus this one.
    EXPECT_EQ(2, sun->GetSharedLightData()->GetRefCount());
    EXPECT_EQ(2, callbackSpot.GetRefCount());
    lights.Clear();
    EXPECT_EQ(1, sun->GetSharedLightData()->GetRefCount());
    EXPECT_EQ(1, callbackSpot.GetRefCount());
}

TEST_F(LightScene, OnlyUnimportantDirectionalsLeaveNoMainLight)
{
    Light* a = AddLight(kLightDirectional);
    Light* b = AddLight(kLightDirectional);
    a->GetLightDataForWrite().m_RenderMode = kLightRenderModeNotImportant;
    b->GetLightDataForWrite().m_RenderMode = kLightRenderModeNotImportant;
    // Only the second light casts. The directional-shadow flag therefore has to come from looking
    // at all directionals, not just the first, and casting must not move this light ahead of the
    // other.
    b->GetLightDataForWrite().m_Shadows.m_Type = 2;
    ActiveLights lights;
    CullLights(MakeBoxCamera(), nullptr, lights);
    EXPECT_FALSE(lights.hasMainLight);
    EXPECT_EQ(2, lights.directionalCount);
    EXPECT_TRUE(lights.directionalShadows);
    ASSERT_EQ(2u, lights.size());
    EXPECT_EQ(a->GetSharedLightData(), lights[0].lightData);
}

TEST_F(LightScene, AVisibleLightWithoutRectangleGoesOffScreenWithFadeOne)
{
    // Inside the planes' reach but wholly behind the near plane: nothing to project.
    Light* behind = AddLight(kLightPoint, 1.0f, Vector3f(0, 0, -5));
    behind->GetLightDataForWrite().m_Range = 1.0f;
    behind->Precalc();
    LightCullingCameraData camera = MakeBoxCamera();
    // With no planes nothing can reject the light, so it enters the visible list. Its sphere spans
    // z from -6 to -4, and only the missing screen rectangle then moves it to the off-screen
    // group.
    camera.planeCount = 0;
    ActiveLights lights;
    CullLights(camera, nullptr, lights);
    ASSERT_EQ(1u, lights.size());
    EXPECT_EQ(0, lights.visiblePointCount);
    EXPECT_EQ(1, lights.offScreenPointCount);
    EXPECT_TRUE(lights[0].offScreen);
    // The fade stays 1 because it comes from the distance outside the planes, and no plane
    // measured one here.
    EXPECT_EQ(1.0f, lights[0].fade);
}

TEST_F(LightScene, StereoGivesARectanglePerEye)
{
    AddLight(kLightPoint, 1.0f, Vector3f(8, 0, 20));
    LightCullingCameraData camera = MakeBoxCamera();
    camera.stereo = true;
    Matrix4x4f shift;
    shift.SetTranslate(Vector3f(20, 0, 0)); // the second eye sees the light at x = 28: outside
    Matrix4x4f projection, flip;
    projection.SetOrtho(-10, 10, -10, 10, 0.3f, 100);
    // The camera looks along +z while the orthographic projection expects -z in front, hence the
    // flip. In the product below the shift is applied first, then the flip, then the projection.
    flip.SetScale(Vector3f(1, 1, -1));
    camera.viewProjection[1] = projection * flip * shift;
    ActiveLights lights;
    CullLights(camera, nullptr, lights);
    ASSERT_EQ(1u, lights.size());
    EXPECT_TRUE(lights[0].stereo);
    EXPECT_GT(lights[0].screenRects[0].width, 0.0f);
    // The light reaches from x = 18 to 38 for the second eye, clear of the box edge at 10. That
    // eye's rectangle is empty, but the record stays because the first eye sees the light.
    EXPECT_EQ(0.0f, lights[0].screenRects[1].width);
}

// With no light to cull and no camera-render-pass entry the cull stops at once: it clears the
// main-light and directional-shadow flags of the output and leaves the rest as it came.
TEST_F(LightScene, WithNoLightsTheCullOnlyClearsTheMainLightAndDirectionalShadowFlags)
{
    // A registered entry could add lights of its own, so the cull would not stop early while one
    // is in the list.
    NoCameraRenderPassEntries noEntries;
    ActiveLights lights;
    // Each field starts with a value other than its default, so a field that was cleared can be
    // told from one that was left alone.
    lights.hasMainLight = true;
    lights.directionalShadows = true;
    lights.directionalShadowMask = true;
    lights.localShadowMask = true;
    lights.directionalCount = 1;
    lights.visiblePointCount = 2;
    lights.offScreenSpotCount = 3;
    CullLights(MakeBoxCamera(), nullptr, lights);
    EXPECT_FALSE(lights.hasMainLight);
    EXPECT_FALSE(lights.directionalShadows);
    EXPECT_TRUE(lights.directionalShadowMask);
    EXPECT_TRUE(lights.localShadowMask);
    EXPECT_EQ(1, lights.directionalCount);
    EXPECT_EQ(2, lights.visiblePointCount);
    EXPECT_EQ(3, lights.offScreenSpotCount);
}

// The caster culls are set up over the finished records: a spot and a point light that cast in
// view each get a shadow slot whose cull is their own. Set up before the finishing job, the cull
// would find only the directional record, and both local lights would be drawn unshadowed.
TEST_F(LightScene, TheShadowSetUpGivesEachCastingLocalRecordItsSlot)
{
    cameratest::ScopedScreen screen(64, 64);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0); // at the origin, looking along +z
    ShadowCullingOutput shadows;
    // Built before the cull, as a camera does it, with the same distance of 50 that the light
    // camera gets as its shadow distance below.
    BuildShadowViewInfo(camera, false, 50.0f, shadows.viewInfo);
    Light* sun = AddLight(kLightDirectional);
    Light* spot = AddLight(kLightSpot, 1.0f, Vector3f(0, 0, 10));
    Light* point = AddLight(kLightPoint, 1.0f, Vector3f(2, 0, 20));
    for (Light* light : { sun, spot, point })
    {
        light->GetLightDataForWrite().m_Shadows.m_Type = 1;
        light->Precalc();
    }
    LightCullingCameraData lightCamera = MakeBoxCamera();
    lightCamera.shadowDistance = 50.0f;
    ActiveLights lights;
    CullLights(lightCamera, nullptr, lights, &shadows);
    // CullLights returns with the caster culls only scheduled, so they are completed before their
    // results are read.
    shadows.Complete();
    ASSERT_EQ(3u, lights.size());
    EXPECT_EQ(1, lights.visibleSpotCount);
    EXPECT_EQ(1, lights.visiblePointCount);
    ASSERT_EQ(3u, shadows.lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
    {
        SCOPED_TRACE(i);
        const ActiveLight& record = lights[i];
        EXPECT_TRUE(record.castsShadows);
        // A record without a slot holds -1, which would turn into a huge index in the cast below,
        // so the range checks must stop the test first.
        ASSERT_GE(record.shadowSlot, 0);
        ASSERT_LT(record.shadowSlot, 3);
        const ShadowCasterCullResult& cull = *shadows.lights[static_cast<size_t>(record.shadowSlot)];
        // Record and cull have to name each other: the slot leads to a cull of the same light, and
        // that cull's index leads back to this record. As the three lights differ, this also shows
        // that no two records share a slot.
        EXPECT_EQ(record.lightData, cull.light);
        EXPECT_EQ(static_cast<int32_t>(i), cull.activeLightIndex);
    }
}

TEST(LightCullingJobs, BlocksOnWorkersMatchOneThread)
{
    SharedLightData light(kMemRenderer);
    std::vector<Vector4f> spheres;
    for (int i = 0; i < 1000; ++i)
        spheres.push_back(Vector4f(static_cast<float>(i % 50) - 25.0f, static_cast<float>(i / 50) - 10.0f, 30.0f, 1.0f + static_cast<float>(i % 7)));
    const LightCullingCameraData camera = MakeBoxCamera();
    CulledSpheres alone, workers;
    {
        jobtest::JobQueueScope none(0);
        alone = CullSpheres(camera, spheres, light);
    }
    {
        jobtest::JobQueueScope four(4);
        workers = CullSpheres(camera, spheres, light);
    }
    // The comparison is exact, order and float values included: each block writes only its own
    // ranges and the combine joins them, so the number of workers must not show in the result.
    EXPECT_EQ(alone.visible, workers.visible);
    EXPECT_EQ(alone.fading, workers.fading);
    EXPECT_EQ(alone.fades, workers.fades);
    // Two empty results would also be equal, so the input has to produce both kinds.
    EXPECT_FALSE(alone.visible.empty());
    EXPECT_FALSE(alone.fading.empty());
}

TEST_F(LightScene, ACameraCullKeepsTheLightsOfItsView)
{
    cameratest::ScopedScreen screen(64, 64);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0); // at the origin, looking along +z
    Light* ahead = AddLight(kLightPoint, 1.0f, Vector3f(0, 0, 10));
    // Far more than twice its range behind the camera, so it gets no record at all, not even a
    // fading one.
    AddLight(kLightPoint, 1.0f, Vector3f(0, 0, -100));
    Light* sun = AddLight(kLightDirectional);
    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.isValid);
    ASSERT_EQ(2u, results.activeLights.size());
    // The sun was added last but still comes first, as directional records lead the list.
    EXPECT_EQ(sun->GetSharedLightData(), results.activeLights[0].lightData);
    EXPECT_EQ(ahead->GetSharedLightData(), results.activeLights[1].lightData);
    EXPECT_EQ(1, results.activeLights.visiblePointCount);
}

// A camera that culls with baked occlusion data loses the lights whose box lies in a cell it
// cannot see, though their spheres reach into its frustum; of the lights it keeps, those that
// cast shadows come first. Without occlusion every light in view stays, in light-list order.
TEST_F(LightScene, OcclusionDropsTheLightsACameraCannotSee)
{
    cameratest::ScopedScreen screen(64, 64);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0); // at the origin, looking along +z
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    // The camera's cell is z < 5; the cell beyond is hidden from it.
    OcclusionKit::TomeBuilder builder;
    // Each cell is given by its minimum and maximum corner; the two boxes meet at z = 5.
    const float cells[2][2][3] = { { { -10, -10, -10 }, { 10, 10, 5 } }, { { -10, -10, 5 }, { 10, 10, 20 } } };
    for (const auto& cell : cells)
        builder.AddCell(cell[0], cell[1]);
    // The scene entry carries the same Guid as the scene activated below, which ties the baked
    // data to that scene.
    OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 0, 0, 0, occlusiontest::Guid(21) } });
    ASSERT_NE(data->GetTome(), nullptr);
    baked.Activate(baked.AddScene(data, occlusiontest::Guid(21), {}, {}));
    GetRendererScene().RequestOcclusionRebuild();

    Light* plain = AddLight(kLightPoint, 1.0f, Vector3f(-0.5f, 0, 2));
    Light* shadowed = AddLight(kLightPoint, 1.0f, Vector3f(0.5f, 0, 2));
    shadowed->GetLightDataForWrite().m_Shadows.m_Type = 1;
    Light* hidden = AddLight(kLightPoint, 1.0f, Vector3f(0, 0, 12));
    // A range of 1 keeps each light's box inside one cell: z from 1 to 3 for the near pair and
    // from 11 to 13 for the hidden one. With a larger range the hidden light's box could reach
    // into the camera's cell and be kept.
    for (Light* light : { plain, shadowed, hidden })
        light->GetLightDataForWrite().m_Range = 1.0f;

    struct Case
    {
        bool occlusion;
        std::vector<Light*> expected;
    };
    // The first case shows that the hidden light is within the frustum, so its absence from the
    // second is due to occlusion. The near pair changes places in the second case because casters
    // are tested first.
    const Case cases[] = { { false, { plain, shadowed, hidden } }, { true, { shadowed, plain } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.occlusion ? "with occlusion" : "without occlusion");
        camera.SetOcclusionCulling(c.occlusion);
        CullResults results;
        camera.Cull(results);
        // Confirms that the baked data really took part, or stayed out, before the lists are
        // compared.
        ASSERT_EQ(results.occlusion.used, c.occlusion);
        std::vector<const SharedLightData*> got, expected;
        for (size_t i = 0; i < results.activeLights.size(); ++i)
            got.push_back(results.activeLights[i].lightData);
        for (Light* light : c.expected)
            expected.push_back(light->GetSharedLightData());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(results.activeLights.visiblePointCount, static_cast<int32_t>(c.expected.size()));
    }
}
