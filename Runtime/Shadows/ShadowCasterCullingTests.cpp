#include "Runtime/Shadows/ShadowCasterCulling.h"

#include "Runtime/Camera/CameraCullingParameters.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Lighting/Testing/OcclusionTestSupport.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Shadows/ShadowMaps.h"
#include "Runtime/Shadows/Testing/ShadowSceneSupport.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace shadowtest;

namespace shadowcastercullingtests
{
// A 64 x 64 camera at the origin looking along +z: 60 degrees, near 0.3, far 1000; shadows to 50.
struct ViewScope
{
    cameratest::ScopedScreen screen{ 64, 64 };
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    ShadowViewInfo view;
    explicit ViewScope(bool stable = false) { BuildShadowViewInfo(camera, stable, 50.0f, view); }
};

bool Inside(const LightCullingPlanes& planes, const Vector3f& p, float tolerance = 1e-3f)
{
    for (int32_t i = 0; i < planes.count; ++i)
        if (planes.planes[i].GetDistanceToPoint(p) < -tolerance)
            return false;
    return true;
}

// Points of the shadowed part of the view, which every light's planes must keep.
std::vector<Vector3f> ViewSamples()
{
    std::vector<Vector3f> points;
    for (float z : { 1.0f, 10.0f, 49.0f })
        for (float x : { -0.5f, 0.0f, 0.5f })
            for (float y : { -0.5f, 0.5f })
                points.push_back(Vector3f(x * z, y * z, z)); // within the 30-degree half angles
    return points;
}

// Baked occlusion data of two cells without a portal: z < 0 (where the scene's camera stands, at
// z -3) and z >= 0, which the camera cannot see.
void BakeTwoHiddenCells(occlusiontest::BakedScenes& baked)
{
    OcclusionKit::TomeBuilder builder;
    const float cells[2][2][3] = { { { -10, -10, -10 }, { 10, 10, 0 } }, { { -10, -10, 0 }, { 10, 10, 10 } } };
    for (const auto& cell : cells)
        builder.AddCell(cell[0], cell[1]);
    OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 0, 0, 0, occlusiontest::Guid(11) } });
    ASSERT_NE(data->GetTome(), nullptr);
    baked.Activate(baked.AddScene(data, occlusiontest::Guid(11), {}, {}));
    GetRendererScene().RequestOcclusionRebuild();
}

// The renderers a light's cull kept, each read from its own list's nodes.
std::vector<const BaseRenderer*> KeptCasters(const ShadowCullingOutput& culling, const ShadowCasterCullResult& casters, int32_t list)
{
    std::vector<const BaseRenderer*> kept;
    const SceneNode* nodes = culling.scene.NodesOf(list);
    for (int32_t k = 0; k < casters.counts[list]; ++k)
        kept.push_back(nodes[casters.indices[list][static_cast<size_t>(k)]].renderer);
    return kept;
}

// One renderer in front of the scene's camera made for a renderer list (the dynamic, the two
// intermediate or the tree list), with a shadow-caster pass, at (x, y, z).
BaseRenderer* MakeListRenderer(ShadowScene& scene, int32_t list, Material* material, const Vector3f& where, IntermediateRendererList& treeOwners,
                               cameratest::TreeNodeTerrains& terrains)
{
    Matrix4x4f world;
    world.SetTranslate(where);
    const int32_t id = material->GetInstanceID();
    switch (list)
    {
    case kCullDynamicRenderers:
        return &scene.MakeRenderer(scene.MakeMesh(1), { material }, where);
    case kCullSceneIntermediateRenderers:
        return MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), id, 0, 1, true, 0, nullptr);
    case kCullCameraIntermediateRenderers:
        return MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), id, 0, 1, true, 0, &scene.camera->GetIntermediateRenderers());
    default:
    {
        SceneNode tree;
        tree.renderer = MeshIntermediateRenderer::Create(world, scene.MakeMesh(1), id, 0, 1, true, 0, &treeOwners);
        tree.SetCastShadows(1);
        terrains.nodes.push_back(tree);
        terrains.bounds.push_back(AABB(where, Vector3f(0.5f, 0.5f, 0.5f)));
        return tree.renderer;
    }
    }
}

Material* CasterMaterial(ShadowScene& scene)
{
    Shader* shader = scene.shaders.MakeShader(
        shadertest::ShaderWith("Caster", { { renderlooptest::NamedPass("colour", nullptr), renderlooptest::NamedPass("caster", "SHADOWCASTER") } }));
    return scene.shaders.MakeMaterial(shader);
}
} // namespace shadowcastercullingtests

using namespace shadowcastercullingtests;

TEST(ShadowCasterCulling, LightPlanesKeepTheViewAndWhatCastsIntoIt)
{
    ViewScope scope;
    const ShadowViewInfo& view = scope.view;
    // A point just outside the left plane (by 0.005) at z = 20.
    const Plane& left = view.frustumPlanes[0];
    const Vector3f onLeft = Vector3f(-11.0f, 0, 20) - left.normal * left.GetDistanceToPoint(Vector3f(-11.0f, 0, 20));
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f where; // position, or forward for a directional light
        int32_t planeCount;
        Vector3f castsIntoView; // kept
        Vector3f castsElsewhere; // culled
    };
    const Case cases[] = {
        { "point inside the view", kLightPoint, Vector3f(0, 0, 20), 6, Vector3f(0, 0, 30), Vector3f(0, 0, -5) },
        { "point just outside the left plane", kLightPoint, onLeft - left.normal * 0.005f, 6, Vector3f(0, 0, 30), Vector3f(-30, 0, 20) },
        { "point well left of the view", kLightPoint, Vector3f(-40, 0, 20), 9, Vector3f(-25, 0, 20), Vector3f(-60, 0, 20) },
        { "sun along the view", kLightDirectional, Vector3f(0, 0, 1), 5, Vector3f(0, 0, -30), Vector3f(500, 0, -30) },
        { "sun against the view", kLightDirectional, Vector3f(0, 0, -1), 9, Vector3f(0, 0, 200), Vector3f(0, 0, -10) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool directional = c.type == kLightDirectional;
        ShadowLight light(c.type, directional ? Vector3f(0, 0, 0) : c.where, directional ? c.where : Vector3f(0, 0, 1), 100.0f);
        LightCullingPlanes planes;
        BuildLightCullingPlanes(view, light.data, planes);
        EXPECT_EQ(c.planeCount, planes.count);
        for (const Vector3f& p : ViewSamples())
            EXPECT_TRUE(Inside(planes, p)) << p.x << " " << p.y << " " << p.z;
        EXPECT_TRUE(Inside(planes, c.castsIntoView));
        EXPECT_FALSE(Inside(planes, c.castsElsewhere));
    }
}

TEST(ShadowCasterCulling, ALightNearlyOnAPlaneHasThePlaneMovedOntoIt)
{
    ViewScope scope;
    const ShadowViewInfo& view = scope.view;
    const Plane& left = view.frustumPlanes[0];
    const Vector3f onLeft = Vector3f(-11.0f, 0, 20) - left.normal * left.GetDistanceToPoint(Vector3f(-11.0f, 0, 20));
    for (float outside : { 0.005f, 0.009f })
    {
        SCOPED_TRACE(outside);
        ShadowLight light(kLightPoint, onLeft - left.normal * outside, Vector3f(0, 0, 1));
        LightCullingPlanes planes;
        BuildLightCullingPlanes(view, light.data, planes);
        ASSERT_EQ(6, planes.count);
        EXPECT_NEAR(0.0f, planes.planes[0].GetDistanceToPoint(light.data.GetWorldPosition()), 1e-4f);
        EXPECT_NEAR(left.distance + outside, planes.planes[0].distance, 1e-4f);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(view.frustumPlanes[i].distance, planes.planes[i].distance);
    }
}

TEST(ShadowCasterCulling, StableFitCullsWithASphereInsideTheShadowDistance)
{
    ViewScope close(false), stable(true);
    EXPECT_FALSE(close.view.cullSphere.useSphere);
    ASSERT_TRUE(stable.view.cullSphere.useSphere);
    // h = 0.4 x (1 - 60 / 180): centre along the view, radius (1 - h) x 50.
    const float h = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_NEAR(h * 50.0f, stable.view.cullSphere.center.z, 1e-3f);
    EXPECT_NEAR((1.0f - h) * 50.0f, stable.view.cullSphere.radius, 1e-3f);
    EXPECT_NEAR(50.0f, stable.view.frustumPlanes[5].distance, 1e-3f);
    const ShadowCullData range = GetShadowCullData(stable.view);
    EXPECT_TRUE(IsWithinShadowRange(range, AABB(Vector3f(0, 0, 45), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsWithinShadowRange(range, AABB(Vector3f(0, 0, 60), Vector3f(1, 1, 1))));
}

TEST(ShadowCasterCulling, CascadeMasksSendEachCasterToTheCascadesItReaches)
{
    ViewScope scope;
    // A sun straight down; cascades 0.3-10 and 10-50.
    const Vector3f down(0, -1, 0);
    const Vector3f axes[2] = { Vector3f(1, 0, 0), Vector3f(0, 0, 1) };
    ShadowCascadeInfo splits[2];
    splits[0].hasCasters = splits[1].hasCasters = true;
    splits[0].nearDistance = 0.3f;
    splits[0].farDistance = splits[1].nearDistance = 10.0f;
    splits[1].farDistance = 50.0f;
    const AABB boxes[] = {
        AABB(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f)),
        AABB(Vector3f(0, 0, 30), Vector3f(0.5f, 0.5f, 0.5f)),
        AABB(Vector3f(0, 0, 15), Vector3f(0.5f, 0.5f, 10.0f)),
    };
    ShadowCasterSplitRange ranges[3];
    for (int i = 0; i < 3; ++i)
        ranges[i].bounds = &boxes[i];
    ComputeCasterCascadeMasks(ranges, 3, splits, 2, down, axes, scope.view, false);
    EXPECT_EQ(1, ranges[0].cascadeMask);
    EXPECT_EQ(2, ranges[1].cascadeMask);
    EXPECT_EQ(3, ranges[2].cascadeMask);

    // One cascade with close fit leaves every mask alone.
    ShadowCasterSplitRange single;
    single.bounds = &boxes[1];
    single.cascadeMask = 1;
    ComputeCasterCascadeMasks(&single, 1, splits, 1, down, axes, scope.view, false);
    EXPECT_EQ(1, single.cascadeMask);
}

TEST(ShadowCasterCulling, CasterSelectionModeOfBakedAndMaskedLights)
{
    struct Case
    {
        const char* name;
        int32_t lightmapping;
        int32_t bakedMask;
        int32_t channel;
        bool shadowMaskFlag;
        int32_t mode;
    };
    const Case cases[] = {
        { "realtime", 4, 0, -1, true, 0 },
        { "realtime with a mask channel", 4, 0, 2, true, 1 },
        { "mask channel without the flag", 4, 0, 2, false, 0 },
        { "mixed", 1, 0x4, -1, false, 1 },
        { "baked", 2, 0x2, -1, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowLight light(kLightSpot, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
        light.data.m_Lightmapping = c.lightmapping;
        light.data.m_BakingOutput.lightmappingMask = c.bakedMask;
        light.data.m_BakingOutput.occlusionMaskChannel = c.channel;
        EXPECT_EQ(c.mode, CasterCullingMode(light.data, c.shadowMaskFlag));
    }
}

TEST(ShadowCasterCullingJobs, CullsOnWorkersMatchThePlainTests)
{
    ViewScope scope;
    NodeArray scene;
    // 24,000 small boxes on a grid around and in front of the camera: several blocks per list.
    for (int i = 0; i < 24000; ++i)
    {
        const float x = static_cast<float>(i % 40) * 3.0f - 60.0f;
        const float y = static_cast<float>((i / 40) % 20) * 3.0f - 30.0f;
        const float z = static_cast<float>(i / 800) * 4.0f - 20.0f;
        SceneNode& node = scene.Add(Vector3f(x, y, z), Vector3f(0.5f, 0.5f, 0.5f), i % 7 == 0 ? 3 : 0);
        if (i % 11 == 0)
            node.SetCastShadows(0);
    }
    ShadowLight sun(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1, 0.2f));
    ShadowLight point(kLightPoint, Vector3f(-5, 0, 20), Vector3f(0, 0, 1), 15.0f);
    ShadowLight spot(kLightSpot, Vector3f(0, 10, 0), Vector3f(0, -0.5f, 1), 40.0f);
    sun.data.m_CullingMask = ~(1u << 3);

    auto cull = [&](int workers) {
        jobtest::JobQueueScope jobs(workers);
        ActiveLights lights;
        sun.AddTo(lights);
        point.AddTo(lights);
        spot.AddTo(lights);
        ShadowCullingOutput output;
        output.viewInfo = scope.view;
        ScheduleShadowCasterCulling(lights, scene.Lists(), false, output);
        output.Complete();
        std::vector<std::vector<int32_t>> kept;
        std::vector<MinMaxAABB> receivers;
        for (size_t i = 0; i < lights.size(); ++i)
        {
            EXPECT_EQ(static_cast<int32_t>(i), lights[i].shadowSlot);
            const ShadowCasterCullResult& result = *output.lights[static_cast<size_t>(lights[i].shadowSlot)];
            kept.emplace_back(result.indices[1].begin(), result.indices[1].begin() + result.counts[1]);
            receivers.push_back(result.ReceiverBounds());
        }
        return std::make_pair(kept, receivers);
    };
    const auto alone = cull(0);
    const auto workers = cull(4);
    ASSERT_EQ(3u, alone.first.size());
    for (size_t l = 0; l < 3; ++l)
    {
        SCOPED_TRACE(l);
        EXPECT_EQ(alone.first[l], workers.first[l]);
        EXPECT_EQ(alone.second[l].m_Min, workers.second[l].m_Min);
        EXPECT_EQ(alone.second[l].m_Max, workers.second[l].m_Max);
        EXPECT_FALSE(alone.first[l].empty());
    }

    // The directional light's list is exactly the nodes inside its planes that cast on its layers.
    LightCullingPlanes planes;
    BuildLightCullingPlanes(scope.view, sun.data, planes);
    ShadowCasterCullData caster;
    caster.casterLayerMask = scope.view.cullingMask & sun.data.m_CullingMask;
    std::vector<int32_t> expected;
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        if (AABBInsidePlanes(scene.bounds[i], planes.planes, planes.count) && IsShadowCaster(caster, scene.nodes[i], scene.bounds[i]))
            expected.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(expected, alone.first[0]);
}

// Each renderer list of a light's cull is combined on its own: its kept casters come out in
// order and its receiver bounds are the bounds of just those casters, grown only when the light
// wants them (left empty otherwise, with the same casters), on one thread and on workers. The
// static list holds the boxes left of x = 0, the dynamic list those right of it, several blocks
// each.
TEST(ShadowCasterCullingJobs, EachListCombinesItsOwnCastersAndBounds)
{
    ViewScope scope;
    NodeArray scene;
    const int32_t half = 10000;
    for (int32_t i = 0; i < 2 * half; ++i)
    {
        const int32_t k = i % half;
        const float x = static_cast<float>(k % 25) * 1.5f + 1.0f;
        const float y = static_cast<float>((k / 25) % 20) * 1.5f - 15.0f;
        const float z = static_cast<float>(k / 500) * 2.0f + 2.0f;
        scene.Add(Vector3f(i < half ? -x : x, y, z), Vector3f(0.25f, 0.25f, 0.25f), 0);
    }
    SceneNodeLists lists = scene.Lists();
    lists.lists[0] = SceneNodeList{ 0, half };
    lists.lists[1] = SceneNodeList{ half, 2 * half };
    ShadowLight sun(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1, 0.2f));
    for (const bool wanted : { true, false })
        for (const int workers : { 0, 4 })
        {
            SCOPED_TRACE(testing::Message() << workers << " workers" << (wanted ? "" : ", no bounds wanted"));
            jobtest::JobQueueScope jobs(workers);
            ActiveLights lights;
            sun.AddTo(lights);
            ShadowCullingOutput output;
            output.viewInfo = scope.view;
            output.receiverBoundsWanted = wanted;
            ScheduleShadowCasterCulling(lights, lists, false, output);
            output.Complete();
            ASSERT_EQ(output.lights.size(), 1u);
            const ShadowCasterCullResult& result = *output.lights[0];
            MinMaxAABB all;
            for (int32_t l = 0; l < 2; ++l)
            {
                SCOPED_TRACE(l);
                ASSERT_GT(result.counts[l], 0);
                MinMaxAABB expected;
                for (int32_t k = 0; k < result.counts[l]; ++k)
                {
                    const int32_t index = result.indices[l][static_cast<size_t>(k)];
                    ASSERT_GE(index, lists.lists[l].begin);
                    ASSERT_LT(index, lists.lists[l].end);
                    if (k > 0)
                    {
                        EXPECT_LT(result.indices[l][static_cast<size_t>(k - 1)], index);
                    }
                    expected.Encapsulate(scene.bounds[static_cast<size_t>(index)].GetMin());
                    expected.Encapsulate(scene.bounds[static_cast<size_t>(index)].GetMax());
                }
                const MinMaxAABB& bounds = result.listReceiverBounds[l];
                if (wanted)
                {
                    EXPECT_EQ(bounds.m_Min, expected.m_Min);
                    EXPECT_EQ(bounds.m_Max, expected.m_Max);
                    all.Encapsulate(expected.m_Min);
                    all.Encapsulate(expected.m_Max);
                }
                else
                {
                    EXPECT_GT(bounds.m_Min.x, bounds.m_Max.x);
                }
            }
            // The static list's casters lie left of the dynamic list's.
            if (wanted)
            {
                EXPECT_LT(result.listReceiverBounds[0].m_Max.x, result.listReceiverBounds[1].m_Min.x);
            }
            const MinMaxAABB union_ = result.ReceiverBounds();
            if (wanted)
            {
                EXPECT_EQ(union_.m_Min, all.m_Min);
                EXPECT_EQ(union_.m_Max, all.m_Max);
            }
            else
            {
                EXPECT_GT(union_.m_Min.x, union_.m_Max.x);
            }
        }
}

// A camera that culls with baked occlusion data keeps only the casters whose shadows can fall on
// something it sees: under a sun overhead, the pair in the camera's cell stays and the pair in a
// cell it cannot see is dropped, on one thread and on workers. Without occlusion all four cast.
TEST(ShadowCasterCullingJobs, WithOcclusionOnlyCastersOntoSeenReceiversRemain)
{
    for (int workers : { 0, 4 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope jobs(workers);
        renderlooptest::RenderLoopDevice device;
        ShadowScene scene;
        occlusiontest::ScopedUmbraModule module;
        occlusiontest::BakedScenes baked;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        Mesh* mesh = scene.MakeMesh(1);
        // The camera stands at z -3 in the cell z < 0; the cell z >= 0 is hidden from it.
        std::vector<const BaseRenderer*> seen, hidden;
        for (float z : { -1.0f, 5.0f })
            for (float y : { 0.8f, -0.8f })
                (z < 0 ? seen : hidden).push_back(&scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, y, z)));
        scene.AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));

        BakeTwoHiddenCells(baked);

        for (bool occlusion : { true, false })
        {
            SCOPED_TRACE(occlusion);
            scene.camera->SetOcclusionCulling(occlusion);
            CullResults results;
            scene.camera->Cull(results);
            ASSERT_EQ(results.occlusion.used, occlusion);
            const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
            ASSERT_NE(sun, nullptr);
            results.shadowCulling.Complete();
            const ShadowCasterCullResult& casters = *results.shadowCulling.lights[static_cast<size_t>(sun->shadowSlot)];
            std::vector<const BaseRenderer*> kept;
            for (int32_t l = 0; l < kSceneNodeListCount; ++l)
                for (int32_t k = 0; k < casters.counts[l]; ++k)
                    kept.push_back(GetRendererScene().GetNode(casters.indices[l][static_cast<size_t>(k)]).renderer);
            std::sort(kept.begin(), kept.end());
            std::vector<const BaseRenderer*> expected = seen;
            if (!occlusion)
                expected.insert(expected.end(), hidden.begin(), hidden.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(kept, expected);
        }
    }
}

// The culling output's per-light callback has the last say over the casters the occlusion path
// keeps: here it drops one renderer, which then casts for no light. Without occlusion the plain
// tests alone decide and the callback is not asked.
TEST(ShadowCasterCullingJobs, TheOutputsCallbackNarrowsTheCastersOnTheOcclusionPath)
{
    for (int workers : { 0, 4 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope jobs(workers);
        renderlooptest::RenderLoopDevice device;
        ShadowScene scene;
        occlusiontest::ScopedUmbraModule module;
        occlusiontest::BakedScenes baked;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        Mesh* mesh = scene.MakeMesh(1);
        std::vector<const BaseRenderer*> seen;
        for (float y : { 0.8f, -0.8f })
            seen.push_back(&scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, y, -1)));
        scene.AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
        BakeTwoHiddenCells(baked);

        struct Drop
        {
            const BaseRenderer* renderer;
            static void Run(void* userData, const ShadowCasterCullResult&, const SceneNodeLists& lists, int32_t list, IndexList& kept)
            {
                const BaseRenderer* dropped = static_cast<Drop*>(userData)->renderer;
                int32_t out = 0;
                for (int32_t i = 0; i < kept.count; ++i)
                    if (lists.NodesOf(list)[kept.indices[i]].renderer != dropped)
                        kept.indices[out++] = kept.indices[i];
                kept.count = out;
            }
        } drop{ seen[0] };
        for (bool occlusion : { true, false })
        {
            SCOPED_TRACE(occlusion);
            scene.camera->SetOcclusionCulling(occlusion);
            CullResults results;
            results.shadowCulling.casterCallback = &Drop::Run;
            results.shadowCulling.casterCallbackData = &drop;
            scene.camera->Cull(results);
            ASSERT_EQ(results.occlusion.used, occlusion);
            const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
            ASSERT_NE(sun, nullptr);
            results.shadowCulling.Complete();
            const ShadowCasterCullResult& casters = *results.shadowCulling.lights[static_cast<size_t>(sun->shadowSlot)];
            std::vector<const BaseRenderer*> kept;
            for (int32_t l = 0; l < kSceneNodeListCount; ++l)
                for (int32_t k = 0; k < casters.counts[l]; ++k)
                    kept.push_back(GetRendererScene().GetNode(casters.indices[l][static_cast<size_t>(k)]).renderer);
            std::sort(kept.begin(), kept.end());
            std::vector<const BaseRenderer*> expected = occlusion ? std::vector<const BaseRenderer*>{ seen[1] } : seen;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(kept, expected);
        }
    }
}

// A renderer behind the camera that throws its shadow into the view counts as visible after the
// camera's cull, as the renderers in view do; one far to the side, shadowing nothing seen, not.
TEST(ShadowCasterCullingJobs, ACasterOutsideTheViewThatShadowsIntoItBecomesVisible)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Mesh* mesh = scene.MakeMesh(1);
    Renderer& inView = scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 4));
    Renderer& behind = scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 3, -6));
    Renderer& aside = scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(200, 3, -6));
    scene.AddLight(kLightDirectional, Vector3f(0, 10, -10), Vector3f(0, -1, 1));
    CullResults results;
    scene.camera->Cull(results);
    ASSERT_EQ(results.visibleRenderers.size(), 1u);
    EXPECT_TRUE(inView.IsVisible());
    EXPECT_TRUE(behind.IsVisible());
    EXPECT_FALSE(aside.IsVisible());
}

// A camera's caster culls run under the culling results' two shadow-caster fences: once those
// are waited on (the occlusion set-up, then the cull blocks) the sun's casters are found, on the
// plain path and on the occlusion path, with and without workers, and the visible-light fence
// has given the records the casters are found through.
TEST(ShadowCasterCullingJobs, TheCastersAreFoundOnceTheResultsCasterFencesAreDone)
{
    for (int workers : { 0, 4 })
        for (bool occlusion : { false, true })
        {
            SCOPED_TRACE(testing::Message() << workers << " workers" << (occlusion ? ", occlusion" : ""));
            jobtest::JobQueueScope jobs(workers);
            renderlooptest::RenderLoopDevice device;
            ShadowScene scene;
            occlusiontest::ScopedUmbraModule module;
            occlusiontest::BakedScenes baked;
            Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
            Mesh* mesh = scene.MakeMesh(1);
            std::vector<const BaseRenderer*> expected = { &scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0.8f, -1)),
                                                          &scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, -0.8f, -1)) };
            scene.AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
            if (occlusion)
            {
                OcclusionKit::TomeBuilder builder;
                const float low[3] = { -10, -10, -10 }, high[3] = { 10, 10, 10 };
                builder.AddCell(low, high);
                OcclusionCullingData* data = baked.MakeData(builder.Build(), { OcclusionScene{ 0, 0, 0, 0, occlusiontest::Guid(12) } });
                ASSERT_NE(data->GetTome(), nullptr);
                baked.Activate(baked.AddScene(data, occlusiontest::Guid(12), {}, {}));
                GetRendererScene().RequestOcclusionRebuild();
            }
            scene.camera->SetOcclusionCulling(occlusion);
            CullResults results;
            scene.camera->Cull(results);
            ASSERT_EQ(results.occlusion.used, occlusion);
            CompleteJobFence(results.lightCulling);
            const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
            ASSERT_NE(sun, nullptr);
            CompleteJobFence(results.shadowCasterCulling[0]);
            CompleteJobFence(results.shadowCasterCulling[1]);
            ASSERT_TRUE(results.shadowCulling.valid);
            const ShadowCasterCullResult& casters = *results.shadowCulling.lights[static_cast<size_t>(sun->shadowSlot)];
            std::vector<const BaseRenderer*> kept;
            for (int32_t l = 0; l < kSceneNodeListCount; ++l)
                for (int32_t k = 0; k < casters.counts[l]; ++k)
                    kept.push_back(GetRendererScene().GetNode(casters.indices[l][static_cast<size_t>(k)]).renderer);
            std::sort(kept.begin(), kept.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(kept, expected);
        }
}

// A camera's cull gives each shadowed light the casters of its own cone, found through the
// light's shadow slot in the cull's final light records: two spot lights, each over a receiver
// and caster pair of its own side, each keep exactly their side's pair.
TEST(ShadowCasterCullingJobs, EachShadowedLightOfACameraCullKeepsItsOwnCasters)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    Mesh* mesh = scene.MakeMesh(1);
    const std::vector<const BaseRenderer*> left = { &scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(-6, 0, 8)),
                                                    &scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(-6, 2, 8)) };
    const std::vector<const BaseRenderer*> right = { &scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(6, 0, 8)),
                                                     &scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(6, 2, 8)) };
    Light& leftLight = scene.AddLight(kLightSpot, Vector3f(-6, 6, 8), Vector3f(0, -1, 0), 12.0f);
    Light& rightLight = scene.AddLight(kLightSpot, Vector3f(6, 6, 8), Vector3f(0, -1, 0), 12.0f);
    leftLight.GetLightDataForWrite().m_SpotAngle = 20.0f;
    rightLight.GetLightDataForWrite().m_SpotAngle = 20.0f;
    leftLight.Precalc();
    rightLight.Precalc();
    CullResults results;
    scene.camera->Cull(results);
    results.shadowCulling.Complete();
    int found = 0;
    for (const ActiveLight& record : results.activeLights.records)
    {
        if (record.shadowSlot < 0 || record.lightData == nullptr)
            continue;
        const bool isLeft = record.lightData->GetWorldPosition().x < 0.0f;
        SCOPED_TRACE(isLeft ? "left" : "right");
        ++found;
        const ShadowCasterCullResult& casters = *results.shadowCulling.lights[static_cast<size_t>(record.shadowSlot)];
        std::vector<const BaseRenderer*> kept;
        for (int32_t l = 0; l < kSceneNodeListCount; ++l)
            for (int32_t k = 0; k < casters.counts[l]; ++k)
                kept.push_back(GetRendererScene().GetNode(casters.indices[l][static_cast<size_t>(k)]).renderer);
        std::sort(kept.begin(), kept.end());
        std::vector<const BaseRenderer*> expected = isLeft ? left : right;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(kept, expected);
    }
    EXPECT_EQ(found, 2);
}

// Each shadowed light's caster cull carries culling parameters of its own: all of the light's
// planes (a directional light has more than a frustum's six), the camera's and the light's
// layers together, and the camera's per-layer distances in the camera's mode.
TEST(ShadowCasterCullingJobs, EachLightsCullHoldsItsPlanesLayersAndTheCamerasLayerDistances)
{
    for (const bool spherical : { false, true })
    {
        SCOPED_TRACE(spherical);
        ViewScope scope;
        scope.view.cullingMask = ~(1u << 5);
        scope.view.layerCullDistances[3] = 12.0f;
        scope.view.layerCullSpherical = spherical;
        NodeArray scene;
        scene.Add(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f), 0);
        ShadowLight sun(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1, 0.2f));
        sun.data.m_CullingMask = ~(1u << 7);
        ActiveLights lights;
        sun.AddTo(lights);
        ShadowCullingOutput output;
        output.viewInfo = scope.view;
        ScheduleShadowCasterCulling(lights, scene.Lists(), false, output);
        output.Complete();
        ASSERT_EQ(output.lights.size(), 1u);
        const ShadowCasterCullResult& result = *output.lights[0];
        const CameraCullingParameters& parameters = result.cullingParameters;
        ASSERT_GT(result.planes.count, 6);
        ASSERT_EQ(parameters.cullingPlaneCount, result.planes.count);
        for (int32_t i = 0; i < result.planes.count; ++i)
        {
            EXPECT_EQ(parameters.cullingPlanes[i].normal, result.planes.planes[i].normal) << i;
            EXPECT_EQ(parameters.cullingPlanes[i].distance, result.planes.planes[i].distance) << i;
        }
        EXPECT_EQ(parameters.cullingMask, ~((1u << 5) | (1u << 7)));
        EXPECT_EQ(parameters.layerCullMode, spherical ? kLayerCullSpherical : kLayerCullPlanar);
        EXPECT_EQ(parameters.layerCullDistances[3], 12.0f);
        EXPECT_EQ(parameters.position, scope.view.position);
        EXPECT_EQ(result.caster.layerCullDistances, parameters.layerCullDistances);
        EXPECT_EQ(result.caster.sphericalLayerCulling, spherical);
    }
}

// A camera's cull hands each shadowed light's culling parameters the camera's own view: its
// world-to-clip matrix and its projection (field of view, or orthographic with its size), which
// the light's planes alone do not carry.
TEST(ShadowCasterCullingJobs, EachLightsCullHoldsTheCamerasMatrixAndProjection)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        float fieldOfView;
        float orthographicSize;
    };
    const Case cases[] = {
        { "perspective 35 degrees", false, 35.0f, 5.0f },
        { "perspective 90 degrees", false, 90.0f, 5.0f },
        { "orthographic size 7", true, 60.0f, 7.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        ShadowScene scene;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 4));
        scene.AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
        scene.camera->SetFieldOfView(c.fieldOfView);
        scene.camera->SetOrthographic(c.orthographic);
        scene.camera->SetOrthographicSize(c.orthographicSize);
        CullResults results;
        scene.camera->Cull(results);
        results.shadowCulling.Complete();
        ASSERT_TRUE(results.shadowCulling.valid);
        ASSERT_EQ(results.shadowCulling.lights.size(), 1u);
        const CameraCullingParameters& parameters = results.shadowCulling.lights[0]->cullingParameters;
        const Matrix4x4f& worldToClip = scene.camera->GetWorldToClipMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(parameters.cullingMatrix.m_Data[i], worldToClip.m_Data[i]) << i;
        EXPECT_EQ(parameters.lodParameters.isOrthographic, c.orthographic);
        EXPECT_FLOAT_EQ(parameters.lodParameters.fieldOfView, c.fieldOfView);
        EXPECT_FLOAT_EQ(parameters.lodParameters.orthoSize, c.orthographicSize);
        EXPECT_EQ(parameters.lodParameters.cameraPosition, results.shadowCulling.viewInfo.position);
    }
}

// Every renderer list throws shadows: a renderer of the dynamic list, one drawn through the
// draw-mesh path into the scene's and into the camera's intermediate list, and a terrain tree,
// side by side in view under a sun, are each kept by the sun's cull in their own list and all
// four reach the shadow pass's caster queue, on one thread and on workers.
TEST(ShadowCasterCullingJobs, EveryRendererListCastsShadows)
{
    for (int workers : { 0, 4 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope jobs(workers);
        renderlooptest::RenderLoopDevice device;
        ShadowScene scene;
        IntermediateRendererList treeOwners(kMemRenderer);
        cameratest::TreeNodeTerrains terrains;
        cameratest::TerrainsScope terrainsScope(&terrains);
        Material* material = CasterMaterial(scene);
        struct Case
        {
            const char* name;
            int32_t list;
            float x;
        };
        const Case cases[] = {
            { "dynamic", kCullDynamicRenderers, -1.5f },
            { "scene intermediate", kCullSceneIntermediateRenderers, -0.5f },
            { "camera intermediate", kCullCameraIntermediateRenderers, 0.5f },
            { "tree", kCullTerrainRenderers, 1.5f },
        };
        std::vector<const BaseRenderer*> made;
        for (const Case& c : cases)
            made.push_back(MakeListRenderer(scene, c.list, material, Vector3f(c.x, 0, 2), treeOwners, terrains));
        UpdateRendererSceneTransforms();
        scene.AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
        CullResults results;
        scene.camera->Cull(results);
        const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
        ASSERT_NE(sun, nullptr);
        results.shadowCulling.Complete();
        const ShadowCasterCullResult& casters = *results.shadowCulling.lights[static_cast<size_t>(sun->shadowSlot)];
        EXPECT_EQ(casters.counts[kCullStaticRenderers], 0);
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(KeptCasters(results.shadowCulling, casters, cases[i].list), std::vector<const BaseRenderer*>{ made[i] });
        }

        ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(*sun), casters.ReceiverBounds());
        ASSERT_NE(job, nullptr);
        CompleteJobFence(job->jobFence);
        std::vector<float> xs;
        for (size_t i = 0; i < job->casterQueue.GetNodeCount(); ++i)
            xs.push_back(job->casterQueue.GetNode(i).worldMatrix.GetPosition().x);
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<float>{ -1.5f, -0.5f, 0.5f, 1.5f }));
        job->Release();
    }
}

// On the occlusion path the receivers handed to the module are the camera's visible renderers of
// lists 1 to 4, each remembered with its list and index: a caster in the cell the camera cannot
// see stays when its slanted shadow falls on a seen receiver of any of those lists, and goes when
// nothing seen lies under it.
TEST(ShadowCasterCullingJobs, WithOcclusionTheReceiversComeFromEveryListButTheStatic)
{
    struct Case
    {
        const char* name;
        int32_t receiverList; // -1: no receiver
        bool casterKept;
    };
    const Case cases[] = {
        { "no receiver", -1, false },
        { "dynamic receiver", kCullDynamicRenderers, true },
        { "scene intermediate receiver", kCullSceneIntermediateRenderers, true },
        { "camera intermediate receiver", kCullCameraIntermediateRenderers, true },
        { "tree receiver", kCullTerrainRenderers, true },
    };
    for (int workers : { 0, 4 })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << c.name);
            jobtest::JobQueueScope jobs(workers);
            renderlooptest::RenderLoopDevice device;
            ShadowScene scene;
            IntermediateRendererList treeOwners(kMemRenderer);
            cameratest::TreeNodeTerrains terrains;
            cameratest::TerrainsScope terrainsScope(&terrains);
            occlusiontest::ScopedUmbraModule module;
            occlusiontest::BakedScenes baked;
            Material* material = CasterMaterial(scene);
            // The caster stands in the hidden cell; the sun throws its shadow down and back onto
            // (0, 0, -1), in the seen cell.
            const BaseRenderer* caster = &scene.MakeRenderer(scene.MakeMesh(1), { material }, Vector3f(0, 3, 2));
            const BaseRenderer* receiver =
                c.receiverList >= 0 ? MakeListRenderer(scene, c.receiverList, material, Vector3f(0, 0, -1), treeOwners, terrains) : nullptr;
            UpdateRendererSceneTransforms();
            scene.AddLight(kLightDirectional, Vector3f(0, 10, 10), Vector3f(0, -1, -1));
            BakeTwoHiddenCells(baked);
            scene.camera->SetOcclusionCulling(true);
            CullResults results;
            scene.camera->Cull(results);
            ASSERT_TRUE(results.occlusion.used);
            const ActiveLight* sun = ShadowedRecord(results, kLightDirectional);
            ASSERT_NE(sun, nullptr);
            results.shadowCulling.Complete();

            const dynamic_array<ShadowReceiverSource>& sources = results.shadowCulling.receiverSources;
            EXPECT_EQ(sources.size(), receiver != nullptr ? 1u : 0u);
            if (receiver != nullptr && sources.size() == 1u)
            {
                EXPECT_EQ(sources[0].list, c.receiverList);
                EXPECT_EQ(results.sceneCullParameters.renderers[sources[0].list].nodes[sources[0].index].renderer, receiver);
            }
            const ShadowCasterCullResult& casters = *results.shadowCulling.lights[static_cast<size_t>(sun->shadowSlot)];
            const std::vector<const BaseRenderer*> dynamicCasters = KeptCasters(results.shadowCulling, casters, kCullDynamicRenderers);
            EXPECT_EQ(std::count(dynamicCasters.begin(), dynamicCasters.end(), caster), c.casterKept ? 1 : 0);
        }
}
