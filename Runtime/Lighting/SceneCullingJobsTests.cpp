#include "Runtime/Lighting/SceneCullingJobs.h"

#include "Platform/OcclusionKit/Testing/TomeFixtures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/Testing/OcclusionTestSupport.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace scenecullingjobstests
{
using namespace shadowtest;

// Drops every node whose index is a multiple of 5, to show the user step runs after the others.
void DropMultiplesOfFive(IndexList& list, const SceneNode*, const AABB*, void* userData)
{
    ++*static_cast<std::atomic<int>*>(userData);
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
        if (list.indices[i] % 5 != 0)
            list.indices[kept++] = list.indices[i];
    list.count = kept;
}

// 3,000 nodes on a grid through the box frustum, in two lists (static first, then dynamic), with
// shadows-only nodes, a layer outside the mask and a layer culled at 20 units.
struct CullScene
{
    CullScene()
    {
        for (int i = 0; i < 3000; ++i)
        {
            const float x = static_cast<float>(i % 30) - 15.0f;
            const float z = static_cast<float>(i / 30) * 1.5f - 20.0f;
            const int32_t layer = i % 13 == 0 ? 5 : i % 3 == 0 ? 2 : 0;
            SceneNode& node = scene.Add(Vector3f(x, 0, z), Vector3f(0.4f, 0.4f, 0.4f), layer);
            if (i % 17 == 0)
                node.SetCastShadows(3);
        }
        BoxPlanes(planes);
        distances[2] = 20.0f;
        parameters.nodes.planes = planes;
        parameters.nodes.planeCount = 6;
        parameters.nodes.cullingMask = ~(1u << 5);
        parameters.nodes.layerCullDistances = distances;
        parameters.nodes.layerCullMode = 1;
        lists = scene.Lists();
        lists.lists[0] = SceneNodeList{ 0, 1100 };
        lists.lists[1] = SceneNodeList{ 1100, 3000 };
    }
    std::vector<int32_t> Expected(int32_t begin, int32_t end, bool userCull) const
    {
        std::vector<int32_t> kept;
        for (int32_t i = begin; i < end; ++i)
        {
            const SceneNode& node = scene.nodes[static_cast<size_t>(i)];
            const AABB& box = scene.bounds[static_cast<size_t>(i)];
            if (AABBInsidePlanes(box, planes, 6) && IsNodeVisible(node, parameters.nodes) && node.GetCastShadows() != 3 &&
                PassesLayerCullDistance(node, box, parameters.nodes) && !(userCull && i % 5 == 0))
                kept.push_back(i);
        }
        return kept;
    }
    NodeArray scene;
    Plane planes[6];
    float distances[32] = {};
    SceneCullingJobParameters parameters;
    SceneNodeLists lists;
};

std::vector<int32_t> Visible(const SceneCullingOutput& output, int32_t list)
{
    return std::vector<int32_t>(output.visible[list].begin(), output.visible[list].begin() + output.counts[list]);
}
} // namespace scenecullingjobstests

using namespace scenecullingjobstests;

TEST(SceneCullingJobs, RangesOnWorkersKeepWhatThePlainFiltersKeepInOrder)
{
    CullScene cull;
    const std::vector<int32_t> expectedStatic = cull.Expected(0, 1100, false);
    const std::vector<int32_t> expectedDynamic = cull.Expected(1100, 3000, false);
    ASSERT_FALSE(expectedStatic.empty());
    ASSERT_FALSE(expectedDynamic.empty());
    for (int workers : { 0, 4 })
    {
        SCOPED_TRACE(workers);
        jobtest::JobQueueScope jobs(workers);
        SceneCullingOutput output;
        ScheduleSceneCullingJobs(output, JobFence(), cull.lists, cull.parameters);
        output.Complete();
        EXPECT_EQ(expectedStatic, Visible(output, 0));
        EXPECT_EQ(expectedDynamic, Visible(output, 1));
        for (int32_t l = 2; l < kSceneNodeListCount; ++l)
            EXPECT_EQ(0, output.counts[l]);
    }
}

TEST(SceneCullingJobs, TheUserCullRunsOnEveryRangeAfterThePlainSteps)
{
    CullScene cull;
    std::atomic<int> calls{ 0 };
    cull.parameters.userCull = &DropMultiplesOfFive;
    cull.parameters.userCullData = &calls;
    jobtest::JobQueueScope jobs(4);
    SceneCullingOutput output;
    ScheduleSceneCullingJobs(output, JobFence(), cull.lists, cull.parameters);
    output.Complete();
    EXPECT_EQ(cull.Expected(0, 1100, true), Visible(output, 0));
    EXPECT_EQ(cull.Expected(1100, 3000, true), Visible(output, 1));
    EXPECT_GE(calls.load(), 2); // one a range, and each list has at least one

    // A second schedule on the same output starts over.
    cull.parameters.userCull = nullptr;
    ScheduleSceneCullingJobs(output, JobFence(), cull.lists, cull.parameters);
    output.Complete();
    EXPECT_EQ(cull.Expected(0, 1100, false), Visible(output, 0));
}

TEST(SceneCullingJobs, OcclusionQueriesTakeOneJobOrSix)
{
    struct Case
    {
        int32_t workers;
        bool single;
        int32_t jobs;
    };
    const Case cases[] = { { 0, false, 1 }, { 2, false, 1 }, { 3, false, 6 }, { 4, false, 6 }, { 8, true, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.jobs, OcclusionQueryJobCount(c.workers, c.single)) << c.workers << (c.single ? " single" : "");
}

namespace scenecullingjobstests
{
// A camera in the corridor's first cell, the query run with the given workers: whether
// occlusion culling stays on for it and how many baked objects its visibility holds after the
// merge. A NaN position makes the query fail.
struct OcclusionQueryResult
{
    bool scheduled;
    bool occlusionOn;
    int32_t visibleObjects;
};

// The corridor's data loaded and a camera at (cameraX, 0, -5) in its first cell queried on the
// current job queue, the camera's visibility kept for the scope.
struct CorridorQuery
{
    CorridorQuery(bool singleJob, float cameraX) : module(*GetUmbraModule())
    {
        const std::vector<uint8_t> bytes = occlusionkittest::CorridorTome();
        tome = module.LoadOcclusionData(bytes.data(), bytes.size());
        objectIndices.resize(static_cast<size_t>(module.GetStaticObjectCount(tome)));
        const OcclusionKit::Camera camera = occlusionkittest::CameraAt(cameraX, 0, -5);
        std::memcpy(parameters.camera.cullingMatrix.m_Data, camera.cullingMatrix, sizeof(camera.cullingMatrix));
        parameters.camera.position = Vector3f(cameraX, 0, -5);
        parameters.useOcclusionCulling = true;
        parameters.umbraTome = tome;
        parameters.umbraObjectCapacity = static_cast<int32_t>(objectIndices.size());
        parameters.umbraVisibility = module.CreateVisibility(tome, objectIndices.data(), kMemTempJobAlloc);
        JobFence fence;
        scheduled = ScheduleOcclusionQueryJobs(fence, parameters, singleJob);
        CompleteJobFence(fence);
    }
    ~CorridorQuery()
    {
        module.DestroyVisibility(parameters.umbraVisibility, false, kMemTempJobAlloc);
        module.UnloadOcclusionData(tome);
    }
    CorridorQuery(const CorridorQuery&) = delete;
    CorridorQuery& operator=(const CorridorQuery&) = delete;

    UmbraModule& module;
    const OcclusionKit::Tome* tome = nullptr;
    std::vector<int32_t> objectIndices;
    SceneCullingParameters parameters;
    bool scheduled = false;
};

OcclusionQueryResult RunCorridorQuery(int workers, bool singleJob, float cameraX)
{
    jobtest::JobQueueScope jobs(workers);
    CorridorQuery query(singleJob, cameraX);
    return OcclusionQueryResult{ query.scheduled, query.parameters.useOcclusionCulling, query.parameters.umbraVisibleObjectCount };
}

// The user cull of the occlusion test: notes every node it is shown and drops multiples of 5.
struct SeenNodes
{
    explicit SeenNodes(size_t count) : seen(count) {}
    std::vector<std::atomic<bool>> seen;
};

void NoteAndDropMultiplesOfFive(IndexList& list, const SceneNode*, const AABB*, void* userData)
{
    SeenNodes& nodes = *static_cast<SeenNodes*>(userData);
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
    {
        nodes.seen[static_cast<size_t>(list.indices[i])].store(true);
        if (list.indices[i] % 5 != 0)
            list.indices[kept++] = list.indices[i];
    }
    list.count = kept;
}
} // namespace scenecullingjobstests

TEST(SceneCullingJobs, AnOcclusionQueryMergesItsJobsOrTurnsOcclusionOffWhenOneFails)
{
    {
        JobFence fence;
        SceneCullingParameters parameters;
        EXPECT_FALSE(ScheduleOcclusionQueryJobs(fence, parameters, false)) << "no occlusion module";
        EXPECT_FALSE(fence.HasFence());
    }
    occlusiontest::ScopedUmbraModule module;
    const OcclusionQueryResult one = RunCorridorQuery(0, false, 0.0f);
    ASSERT_TRUE(one.scheduled);
    EXPECT_TRUE(one.occlusionOn);
    EXPECT_GT(one.visibleObjects, 0);
    struct Case
    {
        int workers;
        bool single;
        float cameraX;
        bool occlusionOn;
    };
    const Case cases[] = { { 4, false, 0.0f, true }, { 4, true, 0.0f, true }, { 0, false, std::numeric_limits<float>::quiet_NaN(), false },
                           { 4, false, std::numeric_limits<float>::quiet_NaN(), false } };
    for (const Case& c : cases)
    {
        const OcclusionQueryResult r = RunCorridorQuery(c.workers, c.single, c.cameraX);
        EXPECT_TRUE(r.scheduled) << c.workers;
        EXPECT_EQ(c.occlusionOn, r.occlusionOn) << c.workers << (c.single ? " single" : "");
        if (c.occlusionOn)
        {
            EXPECT_EQ(one.visibleObjects, r.visibleObjects) << c.workers << (c.single ? " single" : "");
        }
    }
}

TEST(SceneCullingJobs, NonEmptyListsAreCountedWhateverTheirPlace)
{
    struct Case
    {
        std::vector<int32_t> sizes; // of the node lists in order
        int expected;
    };
    const Case cases[] = { { { 0, 0, 0, 0, 0 }, 0 }, { { 3, 0, 0, 0, 0 }, 1 }, { { 0, 5, 0, 0, 2 }, 2 }, { { 1, 1, 1, 1, 1 }, 5 } };
    for (const Case& c : cases)
    {
        SceneNodeLists lists;
        int32_t begin = 0;
        for (int32_t l = 0; l < kSceneNodeListCount; ++l)
        {
            lists.lists[l] = SceneNodeList{ begin, begin + c.sizes[static_cast<size_t>(l)] };
            begin = lists.lists[l].end;
        }
        EXPECT_EQ(c.expected, CountNonEmptyNodeLists(lists)) << testing::PrintToString(c.sizes);
    }
}

// Culled with the camera's occlusion query, the baked static list is left whole to the module:
// it keeps the objects the camera's cell lists (node 2 sits in a cell the camera sees, but the
// baked data does not list its object for that cell), and the user cull never sees it. The
// dynamic list is cut into ranges held to the occlusion buffer, then shown to the user cull (the
// third cell is out of sight). A query that failed leaves every list to the planes, the filters
// and the user cull.
TEST(SceneCullingJobs, UnderOcclusionTheModuleCullsTheStaticListAndTheUserCullTheOthers)
{
    occlusiontest::ScopedUmbraModule module;
    NodeArray scene;
    for (float z : { -5.0f, 5.0f, 5.0f })
        scene.Add(Vector3f(0, 0, z), Vector3f(0.5f, 0.5f, 0.5f));
    const int32_t nodeCount = 900;
    for (int32_t i = 3; i < nodeCount; ++i)
        scene.Add(Vector3f(static_cast<float>(i % 19) - 9.0f, 0, -5.0f + 10.0f * static_cast<float>(i % 3)), Vector3f(0.4f, 0.4f, 0.4f));
    SceneNodeLists lists = scene.Lists();
    lists.lists[0] = SceneNodeList{ 0, 3 };
    lists.lists[1] = SceneNodeList{ 3, nodeCount };

    struct Case
    {
        int workers;
        float cameraX;
        bool occlusion;
    };
    const Case cases[] = { { 0, 0.0f, true }, { 4, 0.0f, true }, { 4, std::numeric_limits<float>::quiet_NaN(), false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, occlusion " << c.occlusion);
        jobtest::JobQueueScope jobs(c.workers);
        CorridorQuery query(false, c.cameraX);
        ASSERT_TRUE(query.scheduled);
        ASSERT_EQ(c.occlusion, query.parameters.useOcclusionCulling);
        SeenNodes seen(static_cast<size_t>(nodeCount));
        SceneCullingJobParameters parameters;
        parameters.nodes.occlusion = &query.parameters;
        parameters.userCull = &NoteAndDropMultiplesOfFive;
        parameters.userCullData = &seen;
        SceneCullingOutput output;
        ScheduleSceneCullingJobs(output, JobFence(), lists, parameters);
        output.Complete();

        EXPECT_EQ(Visible(output, 0), c.occlusion ? (std::vector<int32_t>{ 0, 1 }) : (std::vector<int32_t>{ 1, 2 }));
        std::vector<int32_t> dynamic;
        for (int32_t i = 3; i < nodeCount; ++i)
            if (i % 5 != 0 && !(c.occlusion && i % 3 == 2))
                dynamic.push_back(i);
        EXPECT_EQ(Visible(output, 1), dynamic);
        // The user cull is shown what the earlier steps kept, of the ranges it runs on.
        for (int32_t i = 0; i < nodeCount; ++i)
            EXPECT_EQ(seen.seen[static_cast<size_t>(i)].load(), c.occlusion ? i >= 3 && i % 3 != 2 : true) << i;
    }
}
