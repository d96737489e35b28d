/*
 * Runs the forward light list builder on small scenes and compares what each render node gets with
 * importances and touch results worked out by hand, by the exact per-light tests or by a run
 * without workers. A scheduling test fills an ActiveLights, makes box nodes, schedules, calls
 * Complete and only then reads the lists. Building the active lights groups them into runs by kind
 * and visibility, so expectations are written as positions in the description list and translated
 * through the returned index. The jobs read the nodes and lights in place, so both are declared
 * before the lists and outlive them even when an assertion returns early.
 */
#include "Runtime/Shadows/ForwardLightLists.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Shadows/Testing/ForwardLightListTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace forwardlightliststests
{
using forwardlighttest::BoxNode;
using forwardlighttest::BuildActiveLights;
using forwardlighttest::LightDesc;

struct Entry
{
    // Position in the built ActiveLights, not in the descriptions a test wrote; compare it with
    // index[i], where i is the description's position.
    int32_t light;
    float importance;
};

// Node i's list after the jobs.
std::vector<Entry> ListOf(const ForwardLightLists& lists, size_t node, bool* offScreen = nullptr)
{
    // The lists' fence must already be complete here. For a node without lights the count comes
    // back as 0, so the loop below never touches the returned pointer, which can be null.
    int32_t count = 0;
    bool off = false;
    const LightEntry* entries = lists.GetEntries(node, count, off);
    if (offScreen != nullptr)
        *offScreen = off;
    std::vector<Entry> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(Entry{ entries[i].lightIndex, entries[i].importance });
    return out;
}

// A shadows value of 0 means unshadowed; the tests use both 1 and 2 as shadowed and expect the
// same factor of 16 for either.
LightDesc Directional(float intensity, int32_t shadows = 0)
{
    LightDesc s;
    s.type = kLightDirectional;
    s.intensity = intensity;
    s.shadows = shadows;
    return s;
}
// An offScreen light lands in one of the last two runs of the active lights, which is what raises
// the off-screen flag of a node it touches.
LightDesc Point(const Vector3f& position, float range, float intensity = 1.0f, bool offScreen = false)
{
    LightDesc s;
    s.type = kLightPoint;
    s.position = position;
    s.range = range;
    s.intensity = intensity;
    s.offScreen = offScreen;
    return s;
}
// The angle is the full cone angle in degrees. No direction is set, so the light keeps the default
// one, and the tests place their renderers for a cone that looks along +z.
LightDesc Spot(const Vector3f& position, float range, float angle, float intensity = 1.0f)
{
    LightDesc s;
    s.type = kLightSpot;
    s.position = position;
    s.range = range;
    s.spotAngle = angle;
    s.intensity = intensity;
    return s;
}

// The expected values follow intensity / (1 + 25 d² / range²) for point and spot lights, where d
// is the distance to the renderer's centre. A directional light keeps its plain intensity, a
// shadowed directional one is multiplied by 16, and the render mode then adds or subtracts 1000.
TEST(ForwardLightLists, ImportanceFallsWithDistanceOverRangeAndTheRenderModeShiftsIt)
{
    struct Case
    {
        const char* name;
        LightDesc light;
        Vector3f renderer;
        float expected;
    };
    LightDesc important = Point(Vector3f(0, 0, 0), 10);
    important.renderMode = kLightRenderModeImportant;
    LightDesc notImportant = Point(Vector3f(0, 0, 0), 10);
    notImportant.renderMode = kLightRenderModeNotImportant;
    // Intensity 0.5 tells the two orders apart: 0.5 * 16 + 1000 is 1008, while adding the bonus
    // before the factor would give 16008.
    LightDesc shadowedImportant = Directional(0.5f, 2);
    shadowedImportant.renderMode = kLightRenderModeImportant;
    // At the full range the divisor is 1 + 25 = 26. At half the range, distance 2 of 4, it is 1 +
    // 25 * 0.25 = 7.25. On the light itself it is 1, so the intensity comes back unchanged.
    const Case cases[] = {
        { "point light at its range", Point(Vector3f(0, 0, 0), 10), Vector3f(10, 0, 0), 1.0f / 26.0f },
        { "point light on the renderer", Point(Vector3f(0, 0, 0), 10, 3.0f), Vector3f(0, 0, 0), 3.0f },
        { "point light at half its range", Point(Vector3f(1, 2, 3), 4), Vector3f(1, 4, 3), 1.0f / 7.25f },
        { "spot lights fall off the same way", Spot(Vector3f(0, 0, 0), 10, 60), Vector3f(0, 0, 10), 1.0f / 26.0f },
        { "directional light ignores distance", Directional(2.0f), Vector3f(500, 0, 0), 2.0f },
        { "shadowed directional light", Directional(2.0f, 1), Vector3f(0, 0, 0), 32.0f },
        { "important light", important, Vector3f(0, 0, 0), 1001.0f },
        { "not important light", notImportant, Vector3f(0, 0, 0), -999.0f },
        { "the bonus comes after the shadow factor", shadowedImportant, Vector3f(0, 0, 0), 1008.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActiveLights lights;
        BuildActiveLights({ c.light }, lights);
        // With a single light there is no regrouping to undo, so lights[0] below is certain to be
        // the case's light.
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_FLOAT_EQ(ComputeForwardLightImportance(lights[0], c.renderer), c.expected);
    }
}

TEST(ForwardLightLists, AShadowedDirectionalLightScoresSixteenTimesItselfUnshadowed)
{
    ActiveLights lights;
    // The unshadowed light is described first, so the shadowed one can lead the list only through
    // its importance, 12 against 0.75, and not through its place in the input.
    const std::vector<int32_t> index = BuildActiveLights({ Directional(0.75f, 0), Directional(0.75f, 2) }, lights);
    const RenderNode nodes[] = { BoxNode(Vector3f(0, 0, 5)) };
    ForwardLightLists lists;
    ScheduleForwardLightLists(kRenderPathForward, nodes, 1, lights, lists);
    lists.Complete();
    const std::vector<Entry> list = ListOf(lists, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].light, index[1]) << "the shadowed light sorts first";
    EXPECT_EQ(list[1].light, index[0]);
    EXPECT_FLOAT_EQ(list[0].importance, 16.0f * list[1].importance);
}

// Three renderers under one light of each kind: what each one gets, in which order, and whether
// it is touched by a light outside the view.
TEST(ForwardLightLists, EachRendererGetsTheLightsThatReachItMostImportantFirst)
{
    ActiveLights lights;
    // The returned vector maps a description's position to its place in the active lights. The two
    // differ as soon as the descriptions are not already in run order: directional, visible spots,
    // visible points, off-screen spots, off-screen points.
    const std::vector<int32_t> index = BuildActiveLights(
        {
            Directional(1.0f),                            // 0
            Spot(Vector3f(0, 0, 0), 10, 30),              // 1: looks along +z
            Point(Vector3f(0, 0, 5), 10, 2.0f),           // 2
            Point(Vector3f(20, 0, 5), 3, 0.5f, true),     // 3: outside the view
        },
        lights);
    const RenderNode nodes[] = {
        BoxNode(Vector3f(0, 0, 5)),  // in the cone, on the near point light
        BoxNode(Vector3f(20, 0, 5)), // only the off-screen light and the sun reach it
        BoxNode(Vector3f(0, 0, -5)), // behind the spot, at the near point light's range
    };
    ForwardLightLists lists;
    ScheduleForwardLightLists(kRenderPathForward, nodes, 3, lights, lists);
    lists.Complete();
    ASSERT_EQ(lists.GetNodeCount(), 3u);

    struct Expected
    {
        std::vector<int32_t> lights; // indices into the LightDesc list, most important first
        std::vector<float> importance;
        bool offScreen;
    };
    // Renderer 0 sits on point light 2 (2.0) and 5 units into the spot's range of 10 (1 / 7.25).
    // Renderer 1 sits on the off-screen point light, which keeps its full 0.5 but still sorts
    // after the sun. Renderer 2 is 10 units from point light 2, exactly its range, and gets 2 /
    // 26.
    const Expected expected[] = {
        { { 2, 0, 1 }, { 2.0f, 1.0f, 1.0f / 7.25f }, false },
        { { 0, 3 }, { 1.0f, 0.5f }, true },
        { { 0, 2 }, { 1.0f, 2.0f / 26.0f }, false },
    };
    for (size_t r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << r);
        bool offScreen = false;
        const std::vector<Entry> list = ListOf(lists, r, &offScreen);
        ASSERT_EQ(list.size(), expected[r].lights.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].light, index[expected[r].lights[i]]) << "entry " << i;
            EXPECT_FLOAT_EQ(list[i].importance, expected[r].importance[i]) << "entry " << i;
        }
        EXPECT_EQ(offScreen, expected[r].offScreen);
    }
    // The three lists hold 3 + 2 + 2 entries. The comparison takes the raw value, so it also
    // requires the off-screen bit to be clear in the last offset, although renderer 1 has that bit
    // set in its own.
    EXPECT_EQ(lists.offsets.back(), 7u) << "the last offset holds the total";
}

TEST(ForwardLightLists, BakingLayersAndRenderModesDecideWhichLightsCountAndTheirOrder)
{
    struct Case
    {
        const char* name;
        LightDesc light;
        bool lightmapped;
        uint32_t layer;
        bool listed;
    };
    // In lightmappingMask, 4 marks a mixed light and 2 a baked one. Both are left out for a
    // lightmapped renderer, because the cases expect its baked lighting to cover them, while a
    // mixed light still counts for a renderer without a lightmap.
    LightDesc mixedSun = Directional(1.0f);
    mixedSun.lightmappingMask = 4;
    LightDesc bakedPoint = Point(Vector3f(0, 0, 5), 10);
    bakedPoint.lightmappingMask = 2;
    LightDesc mixedSpot = Spot(Vector3f(0, 0, 0), 10, 60);
    mixedSpot.lightmappingMask = 4;
    LightDesc mixedOffScreen = Point(Vector3f(0, 0, 5), 10, 1.0f, true);
    mixedOffScreen.lightmappingMask = 4;
    LightDesc otherLayerSun = Directional(1.0f);
    // The culling mask has one bit per layer: this one accepts every layer except 3, and the point
    // light's mask below accepts layer 3 alone.
    otherLayerSun.cullingMask = ~(1u << 3);
    LightDesc otherLayerPoint = Point(Vector3f(0, 0, 5), 10);
    otherLayerPoint.cullingMask = 1u << 3;
    const Case cases[] = {
        { "mixed sun, renderer without lightmap", mixedSun, false, 0, true },
        { "mixed sun, lightmapped renderer", mixedSun, true, 0, false },
        { "baked point, lightmapped renderer", bakedPoint, true, 0, false },
        { "mixed spot, lightmapped renderer", mixedSpot, true, 0, false },
        { "mixed off-screen point, lightmapped renderer", mixedOffScreen, true, 0, false },
        { "realtime point, lightmapped renderer", Point(Vector3f(0, 0, 5), 10), true, 0, true },
        { "sun that skips the renderer's layer", otherLayerSun, false, 3, false },
        { "sun on another layer than the one it skips", otherLayerSun, false, 4, true },
        { "point of one layer, renderer on it", otherLayerPoint, false, 3, true },
        { "point of one layer, renderer on another", otherLayerPoint, false, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActiveLights lights;
        BuildActiveLights({ c.light }, lights);
        // Lightmap index 0 makes the node lightmapped and 0xFFFF means it has no lightmap. The
        // node sits where the lights reach it, so an empty list can only come from the baking or
        // layer rule.
        const RenderNode nodes[] = { BoxNode(Vector3f(0, 0, 5), c.layer, c.lightmapped ? 0 : 0xFFFF) };
        ForwardLightLists lists;
        ScheduleForwardLightLists(kRenderPathForward, nodes, 1, lights, lists);
        lists.Complete();
        EXPECT_EQ(ListOf(lists, 0).size(), c.listed ? 1u : 0u);
    }

    // An important light sorts before an automatic one of any importance below 1000.
    LightDesc dim = Point(Vector3f(0, 0, 5), 10, 0.01f);
    // Both lights are centred on the renderer, so distance takes nothing away: the dim one scores
    // 0.01 + 1000 = 1000.01 and passes the other's 999.
    dim.renderMode = kLightRenderModeImportant;
    ActiveLights lights;
    const std::vector<int32_t> index = BuildActiveLights({ Point(Vector3f(0, 0, 5), 10, 999.0f), dim }, lights);
    const RenderNode nodes[] = { BoxNode(Vector3f(0, 0, 5)) };
    ForwardLightLists lists;
    ScheduleForwardLightLists(kRenderPathForward, nodes, 1, lights, lists);
    lists.Complete();
    const std::vector<Entry> list = ListOf(lists, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].light, index[1]);
}

TEST(ForwardLightLists, ASpotLightReachesWhatItsConeHoldsWithinItsRange)
{
    // The radius factor is tan(15°) = 0.268. At depth 5 the cone is 1.34 wide on each side, so a
    // centre at x = 1.6 is outside and only the box's extent reaches in. At depth 3 it is 0.80,
    // yet the box around the whole cone spans 2.68 at the range, so x = 2.2 passes the box test
    // and must be rejected by the projection test. At depth 10.2 the centre is past the range, but
    // the near face is not.
    struct Case
    {
        const char* name;
        Vector3f renderer;
        bool touches;
    };
    // A 30-degree cone from the origin along +z, range 10: its radius at depth z is 0.268 z.
    const Case cases[] = {
        { "on the axis", Vector3f(0, 0, 5), true },
        { "at the cone's rim", Vector3f(1.6f, 0, 5), true },
        { "beside the cone where the light's box still holds it", Vector3f(2.2f, 0, 3), false },
        { "behind the light", Vector3f(0, 0, -2), false },
        { "past the range", Vector3f(0, 0, 11), false },
        { "straddling the range", Vector3f(0, 0, 10.2f), true },
    };
    ActiveLights lights;
    BuildActiveLights({ Spot(Vector3f(0, 0, 0), 10, 30) }, lights);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RenderNode node = BoxNode(c.renderer);
        // Calls the exact test directly, with no jobs or lists involved. The layer mask 1u is the
        // bit of layer 0, and false means the renderer is not lightmapped.
        EXPECT_EQ(SpotLightTouchesRenderer(lights[0], 1u, false, node.worldAABB, node.localAABB, node.worldMatrix), c.touches);
    }
}

TEST(ForwardLightLists, OnTheDeferredPathsOnlyRenderersTheDeferredPassCannotLightGetLights)
{
    shadertest::ShaderDeviceScope scope;
    shadertest::Objects objects;
    // Deferred passes are kept only on a device that draws the deferred path.
    GetGraphicsCapabilities().hasRenderingPath3 = true;
    // One subshader with forward and deferred passes, another with forward passes only.
    Shader* deferred = objects.MakeShader(shadertest::ShaderWith("Lit Deferred", { { shadertest::SimplePass("base", "ForwardBase"),
                                                                                      shadertest::SimplePass("gbuffer", "Deferred"),
                                                                                      shadertest::SimplePass("prepass", "PrePassBase"),
                                                                                      shadertest::SimplePass("final", "PrePassFinal") } }));
    Shader* forwardOnly = objects.MakeShader(shadertest::ShaderWith("Lit Forward", { { shadertest::SimplePass("base", "ForwardBase") } }));
    // The cases rely on the two shaders differing here: an index of zero or more names a subshader
    // for the deferred path, a negative one says there is none. Without this check a case could
    // pass for the wrong reason.
    ASSERT_GE(deferred->GetRuntimeShader()->pathSubShaders[4], 0);
    ASSERT_LT(forwardOnly->GetRuntimeShader()->pathSubShaders[4], 0);
    SharedMaterialData deferredMaterial, forwardMaterial;
    deferredMaterial.shader = deferred;
    forwardMaterial.shader = forwardOnly;

    struct Case
    {
        const char* name;
        int32_t path;
        SharedMaterialData* material;
        int32_t customQueue;
        uint16_t lightmap;
        uint32_t probeUsage;
        int32_t maxMRTs;
        int32_t sunMask; // the main light's baking (4 mixed)
        bool listed;
    };
    // Nodes are listed when the deferred pass cannot light them: queue above 2500, no material or
    // no deferred pass, blended light probes, or a lightmap with only four render targets. Index
    // 0xFFFE counts as a lightmap for the target limit, but not as a baked one for the mixed main
    // light, so the last case stays deferred while index 0 in the case before it does not.
    const Case cases[] = {
        { "opaque queue 2500, deferred shader", kRenderPathDeferred, &deferredMaterial, 2500, 0xFFFF, 0, 8, 0, false },
        { "the same on the legacy path", kRenderPathLegacyDeferred, &deferredMaterial, 2500, 0xFFFF, 0, 8, 0, false },
        { "the same on the forward path", kRenderPathForward, &deferredMaterial, 2500, 0xFFFF, 0, 8, 0, true },
        { "transparent queue 2501", kRenderPathDeferred, &deferredMaterial, 2501, 0xFFFF, 0, 8, 0, true },
        { "shader queue when no override", kRenderPathDeferred, &deferredMaterial, -1, 0xFFFF, 0, 8, 0, false },
        { "shader without the deferred pass", kRenderPathDeferred, &forwardMaterial, 2000, 0xFFFF, 0, 8, 0, true },
        { "no material", kRenderPathDeferred, nullptr, 2000, 0xFFFF, 0, 8, 0, true },
        { "light probes", kRenderPathDeferred, &deferredMaterial, 2000, 0xFFFF, kLightProbeUsageBlendProbes, 8, 0, true },
        { "lightmap on a device of four targets", kRenderPathDeferred, &deferredMaterial, 2000, 0, 0, 4, 0, true },
        { "lightmap on a device of eight targets", kRenderPathDeferred, &deferredMaterial, 2000, 0, 0, 8, 0, false },
        { "realtime-only lightmap index on four targets", kRenderPathDeferred, &deferredMaterial, 2000, 0xFFFE, 0, 4, 0, true },
        { "mixed main light over a lightmapped renderer", kRenderPathDeferred, &deferredMaterial, 2000, 0, 0, 8, 4, true },
        { "mixed main light without a baked lightmap", kRenderPathDeferred, &deferredMaterial, 2000, 0xFFFE, 0, 8, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The capabilities are global, so each case writes its own target count before scheduling
        // and does not inherit the one of the case before it.
        GetGraphicsCapabilities().maxMRTs = c.maxMRTs;
        LightDesc sun = Directional(1.0f);
        sun.lightmappingMask = c.sunMask;
        ActiveLights lights;
        // A realtime point light reaches every renderer whatever its lightmap.
        BuildActiveLights({ sun, Point(Vector3f(0, 0, 5), 10) }, lights);
        RenderNode node = BoxNode(Vector3f(0, 0, 5), 0, c.lightmap);
        node.data.SetLightProbeUsage(c.probeUsage);
        // The slot is a local that the node points to, so it has to stay alive until the lists
        // have completed.
        RenderNodeMaterial slot{ c.material, c.customQueue, 0 };
        node.materials = &slot;
        node.materialCount = 1;
        ForwardLightLists lists;
        ScheduleForwardLightLists(c.path, &node, 1, lights, lists);
        lists.Complete();
        // A node that is left to the deferred pass still has its place in the offsets, with an
        // empty range, so node indices stay the same on every path.
        ASSERT_EQ(lists.GetNodeCount(), 1u);
        // Only emptiness is compared, not the number of lights. In the mixed main light case over
        // a baked lightmap the sun itself is skipped, and the point light is what makes the list
        // non-empty.
        EXPECT_EQ(!ListOf(lists, 0).empty(), c.listed);
    }
    deferredMaterial.shader = forwardMaterial.shader = nullptr;
}

TEST(ForwardLightLists, NoRenderersOrNoLightsScheduleNothing)
{
    ActiveLights none;
    ActiveLights one;
    BuildActiveLights({ Directional(1.0f) }, one);
    const RenderNode nodes[] = { BoxNode(Vector3f(0, 0, 5)) };
    // The same lists serve both calls: first a node without lights, then a light without nodes.
    // Neither schedules anything, so there is no fence to wait for in between.
    ForwardLightLists lists;
    ScheduleForwardLightLists(kRenderPathForward, nodes, 1, none, lists);
    EXPECT_FALSE(lists.fence.HasFence());
    EXPECT_EQ(lists.GetNodeCount(), 0u);
    ScheduleForwardLightLists(kRenderPathForward, nodes, 0, one, lists);
    EXPECT_EQ(lists.GetNodeCount(), 0u);
    // Starts at -1 so that the 0 checked below must have been written by GetEntries, even though
    // no lists exist.
    int32_t count = -1;
    bool offScreen = true;
    EXPECT_EQ(lists.GetEntries(0, count, offScreen), nullptr);
    EXPECT_EQ(count, 0);
}

// Many lights of every local run (counts that leave the last group of four part empty) over
// renderers on a fine grid, many of them on the edge of a light's reach: each list holds exactly
// the lights the exact per-light tests accept.
TEST(ForwardLightLists, ListsHoldExactlyTheLightsTheExactTestsAccept)
{
    std::vector<LightDesc> descs = { Directional(1.0f) };
    // Every third light is a spot and every fourth is off-screen, which gives 6 visible and 2
    // off-screen spots, and 12 visible and 3 off-screen points. They are strung out along z from 2
    // to 70.2, so a node is near only a few of them.
    for (int i = 0; i < 23; ++i)
    {
        const Vector3f position(static_cast<float>(i % 5) * 3.7f - 7.0f, static_cast<float>(i % 3) - 1.0f, static_cast<float>(i) * 3.1f + 2.0f);
        const bool offScreen = i % 4 == 3;
        if (i % 3 == 0)
        {
            LightDesc spot = Spot(position, 4.0f + static_cast<float>(i % 4), 40.0f + static_cast<float>(i) * 2.0f);
            spot.offScreen = offScreen;
            descs.push_back(spot);
        }
        else
            descs.push_back(Point(position, 1.5f + 0.25f * static_cast<float>(i % 7), 1.0f, offScreen));
    }
    ActiveLights lights;
    BuildActiveLights(descs, lights);
    // These checks guard the test's reach: more than one group of four in each visible run and at
    // least one light in each off-screen run. Keep them true when changing the light formulas
    // above.
    ASSERT_GT(lights.visiblePointCount, 4);
    ASSERT_GT(lights.visibleSpotCount, 4);
    ASSERT_GT(lights.offScreenPointCount, 0);
    ASSERT_GT(lights.offScreenSpotCount, 0);
    // The grid has 40 columns 0.37 apart and 60 rows 1.2 apart, covering the same stretch of z as
    // the lights. The fine step in x is what puts many boxes right at the edge of a light's
    // sphere.
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 2400; ++i)
        nodes.push_back(BoxNode(Vector3f(static_cast<float>(i % 40) * 0.37f - 7.5f, static_cast<float>(i % 3) * 0.6f - 0.6f, static_cast<float>(i / 40) * 1.2f)));
    ForwardLightLists lists;
    ScheduleForwardLightLists(kRenderPathForward, nodes.data(), nodes.size(), lights, lists);
    lists.Complete();

    // End indices of the consecutive runs: directional, visible spots, visible points, off-screen
    // spots. What follows the last one is the off-screen points. These sums must follow the order
    // in which the active lights are grouped.
    const int32_t spotsEnd = lights.directionalCount + lights.visibleSpotCount;
    const int32_t pointsEnd = spotsEnd + lights.visiblePointCount;
    const int32_t offSpotsEnd = pointsEnd + lights.offScreenSpotCount;
    size_t edgeCases = 0;
    for (size_t r = 0; r < nodes.size(); ++r)
    {
        const RenderNode& node = nodes[r];
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < static_cast<int32_t>(lights.size()); ++i)
        {
            const ActiveLight& light = lights[static_cast<size_t>(i)];
            const bool spot = (i >= lights.directionalCount && i < spotsEnd) || (i >= pointsEnd && i < offSpotsEnd);
            bool touches = true;
            if (i >= lights.directionalCount && spot)
                touches = SpotLightTouchesRenderer(light, 1, false, node.worldAABB, node.localAABB, node.worldMatrix);
            else if (i >= lights.directionalCount)
            {
                const Sphere sphere(Vector3f(light.cullingSphere.x, light.cullingSphere.y, light.cullingSphere.z), light.cullingSphere.w);
                // A point light has to pass both tests: its sphere against the world box, then
                // against the renderer's local box under its transform, which can be tighter than
                // the world box.
                touches = SphereIntersectsAABB(node.worldAABB, sphere) && SphereIntersectsTransformedAABB(node.localAABB, node.worldMatrix, 0, sphere);
                // The distance from the sphere's surface to the world box, negative when the box
                // reaches into the sphere. Pairs within 0.05 on either side are counted, since
                // small rounding differences would show up there first.
                const float gap = std::sqrt(PointToAABBSqrDistance(sphere.center, node.worldAABB)) - sphere.radius;
                edgeCases += std::fabs(gap) < 0.05f ? 1 : 0;
            }
            if (touches)
                expected.push_back(i);
        }
        std::vector<int32_t> listed;
        for (const Entry& e : ListOf(lists, r))
            listed.push_back(e.light);
        // The list is in importance order and the expected one in index order, so it is sorted
        // before comparing. A light listed twice would still fail, because the lengths would
        // differ.
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, expected) << "renderer " << r;
    }
    EXPECT_GT(edgeCases, 20u) << "renderers close to a light's reach, inside and outside it";
}

// Split over the workers and merged, the lists are those of one thread: every offset, every
// entry and every off-screen flag.
TEST(ForwardLightListsThreads, ListsBuiltOnWorkersMatchTheListsOfOneThread)
{
    // The intensities below grow with i, which spreads the importances, so the comparison also
    // covers the sorting and not just which lights were found.
    std::vector<LightDesc> descs = { Directional(1.0f), Directional(0.5f, 1) };
    for (int i = 0; i < 24; ++i)
    {
        const float x = static_cast<float>(i % 6) * 3.0f - 7.5f, z = static_cast<float>(i / 6) * 4.0f + 2.0f;
        descs.push_back(i % 3 == 0 ? Spot(Vector3f(x, 0, z - 2), 6, 45, 1.0f + i) : Point(Vector3f(x, 1, z), 4, 0.5f + i, i % 5 == 0));
    }
    ActiveLights lights;
    BuildActiveLights(descs, lights);
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 3000; ++i)
        nodes.push_back(BoxNode(Vector3f(static_cast<float>(i % 50) * 0.4f - 10.0f, 0, static_cast<float>(i / 50) * 0.3f + 1.0f), static_cast<uint32_t>(i % 4),
                                i % 7 == 0 ? 0 : 0xFFFF));

    // The reference lists are built and completed inside the block, so the queue without workers
    // is gone before the one with four is set up.
    ForwardLightLists single;
    {
        jobtest::JobQueueScope noWorkers(0);
        ScheduleForwardLightLists(kRenderPathForward, nodes.data(), nodes.size(), lights, single);
        single.Complete();
    }
    jobtest::JobQueueScope workers(4);
    // Workers can pick up the jobs in a different order each time, so the comparison is repeated;
    // a result that depends on timing might not show in a single run.
    for (int run = 0; run < 3; ++run)
    {
        ForwardLightLists parallel;
        ScheduleForwardLightLists(kRenderPathForward, nodes.data(), nodes.size(), lights, parallel);
        parallel.Complete();
        ASSERT_EQ(parallel.offsets.size(), single.offsets.size());
        ASSERT_EQ(parallel.entries.size(), single.entries.size());
        // Guards against a hollow match: two empty results would also be equal. More entries than
        // nodes means that at least some nodes hold several lights whose order matters.
        EXPECT_GT(single.entries.size(), nodes.size());
        for (size_t i = 0; i < single.offsets.size(); ++i)
            ASSERT_EQ(parallel.offsets[i], single.offsets[i]) << "offset " << i;
        for (size_t i = 0; i < single.entries.size(); ++i)
        {
            ASSERT_EQ(parallel.entries[i].lightIndex, single.entries[i].lightIndex) << "entry " << i;
            // Compared exactly, without a float tolerance: how the nodes are split over jobs must
            // not change the arithmetic for any one node and light.
            ASSERT_EQ(parallel.entries[i].importance, single.entries[i].importance) << "entry " << i;
        }
    }
}

} // namespace forwardlightliststests
