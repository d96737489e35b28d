/*
 * Checks how a canvas's render items become batches, sub-batches and vertex data, from hand-built
 * items up to the player-loop hooks that update and draw canvases. A fixture holds the items, a
 * mesh record they share and, if needed, a job queue; its tests add items, build, and compare what
 * the batch data holds afterwards. Other tests write geometry straight from vertex runs, or set up
 * canvases as game objects and run the update on them. Mesh references are counted by hand, so
 * items are released before their list is cleared, and jobs are completed before their results are
 * read. A device or screen manager that a test installs is process-wide state and is taken out
 * again at its end.
 */
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/UI/CanvasGeometry.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace canvasbatchtests
{
// Builds on the job workers, with a queue of its own when the process has none.
class CanvasBatchJobs : public testing::Test
{
public:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        // Remembers whether the queue is the fixture's own, so that TearDown leaves a queue that
        // was there before alone.
        m_OwnQueue = !HasJobQueue();
        if (m_OwnQueue)
            CreateJobQueue("Canvas test jobs", "Worker Thread", 3);
        // One triangle is enough, because most tests batch by the counts that Add claims and do
        // not copy these vertices.
        const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        m_Mesh->SetVertices(p, 3);
        // This reference belongs to the fixture itself and is given back in TearDown; the items
        // take their own on top of it.
        m_MeshData = m_Mesh->AcquireSharedMeshData();
    }
    // Releases in the reverse order of taking: first the items' references, then the fixture's
    // own, and the job queue last.
    void TearDown() override
    {
        for (UI::CanvasRenderItem& item : m_Items)
            item.ReleaseMeshData();
        m_MeshData->Release();
        if (m_OwnQueue)
            DestroyJobQueue();
    }

    // A flat image over the rectangle; any live object stands in for a material.
    UI::CanvasRenderItem& Add(int texture, float x0, float y0, float x1, float y1, uint32_t vertices = 4, int32_t material = 0)
    {
        // The item is filled as a local and stored by copy; the copy carries on the single
        // reference taken below, so the local must not release it.
        UI::CanvasRenderItem item;
        m_MeshData->Retain();
        item.meshData = m_MeshData;
        item.subMeshCount = 1;
        // The counts are claims and not the mesh's real size: the mesh has 3 vertices, while a
        // test may ask for 10000 to reach the 16-bit limit.
        item.subMeshes[0].vertexCount = vertices;
        item.subMeshes[0].indexCount = 6;
        // A material of 0 means the default, the fixture's mesh object, which is alive and so
        // passes as a material that exists.
        item.materialIDs[0] = material != 0 ? material : m_Mesh->GetInstanceID();
        item.textureID = texture;
        item.localBounds.min = Vector3f(x0, y0, 0);
        item.localBounds.max = Vector3f(x1, y1, 0);
        // The world bounds derive from the local bounds and the matrix, so a test that changes the
        // matrix afterwards has to call this again.
        item.UpdateWorldBounds();
        // The index equals the item's position in m_Items because it is taken just before the
        // push.
        item.itemIndex = static_cast<int32_t>(m_Items.size());
        m_Items.push_back(item);
        // The reference points into the vector and lasts only until the next Add, which may move
        // the elements. Callers change the item before adding another.
        return m_Items.back();
    }

    // Runs one whole build over m_Items with the vertex and index totals a canvas would pass, and
    // returns only when the jobs are done. The data may be new or left from an earlier build.
    void Build(UI::CanvasBatchData& data, float alpha = 1)
    {
        int vertices = 0, indices = 0;
        for (const UI::CanvasRenderItem& item : m_Items)
        {
            // The totals decide whether there is anything to build: a single item with 0 vertices
            // makes the total 0, and the canvas is left without batches.
            vertices += static_cast<int>(item.subMeshes[0].vertexCount);
            indices += static_cast<int>(item.subMeshes[0].indexCount);
        }
        UI::CanvasBatchParams params;
        // Replaces the default bucket size of 1; the rectangles in these tests are mostly 10 units
        // wide and 20 apart.
        params.bucketSize = 100;
        UI::BuildBatches(data, static_cast<int>(m_Items.size()), m_Items.data(), vertices, indices, params, alpha);
        // Without this wait a test could read the batch data, or change m_Items, while the jobs
        // still work on them.
        CompleteJobFence(data.batchJobFence);
    }

    // Serves twice: its mesh record is what the items draw, and its instance ID is their default
    // material.
    meshtest::MeshScope m_Mesh;
    SharedMeshData* m_MeshData = nullptr;
    // Each element owns one reference to its mesh record. Clearing the vector does not give it
    // back, so ReleaseMeshData is called on the elements first.
    std::vector<UI::CanvasRenderItem> m_Items;
    // True only if SetUp created the job queue, in which case TearDown destroys it.
    bool m_OwnQueue = false;
};

// The vertex counts of the sub-batches in draw order, which is how the tests see where one draw
// call ends and the next begins.
std::vector<uint32_t> SubBatchVertexCounts(const UI::CanvasBatchData& data)
{
    std::vector<uint32_t> counts;
    // Bounded by the in-use count and not by the size of the storage, since a rebuilt batch data
    // keeps records of earlier builds.
    for (int32_t i = 0; i < data.subBatchesInUse; ++i)
        counts.push_back(data.subBatches[i].vertexCount);
    return counts;
}

// Layouts of images: one material gives one batch; state changes and the 16-bit vertex limit
// open new sub-batches; clip rects count as equal within 0.000001.
TEST_F(CanvasBatchJobs, LayoutsGiveTheirBatchesAndSubBatches)
{
    struct Case
    {
        // Shown by SCOPED_TRACE, so that a failure names its layout.
        const char* name;
        // A captureless lambda that fills the fixture it is given. It runs after the items of the
        // previous case are gone.
        void (*layout)(CanvasBatchJobs&);
        size_t batches;
        // One entry for each expected sub-batch, in draw order: { 8 } means two images of 4
        // vertices share a draw call, { 4, 4 } means they do not.
        std::vector<uint32_t> subBatchVertices;
    };
    const Case cases[] = {
        { "two textures side by side", [](CanvasBatchJobs& f) { f.Add(1, 0, 0, 10, 10); f.Add(2, 20, 0, 30, 10); }, 1, { 4, 4 } },
        { "one texture, overlapping", [](CanvasBatchJobs& f) { f.Add(1, 0, 0, 10, 10); f.Add(1, 5, 5, 15, 15); }, 1, { 8 } },
        { "clip rects 0.0000005 apart",
          [](CanvasBatchJobs& f) {
              // The two left edges differ by about 0.0000005, half the tolerance, so the clip
              // rects count as equal and 4 + 4 vertices end in one sub-batch.
              for (float x : { 0.5f, 0.5000005f })
              {
                  UI::CanvasRenderItem& item = f.Add(1, x * 40, 0, x * 40 + 5, 5);
                  // Clipping is switched on, as the difference between the clip rects is meant to
                  // count.
                  item.clipping = 1;
                  item.clipRect[0] = x;
                  item.clipRect[2] = 100;
                  item.clipRect[3] = 100;
              }
          },
          1, { 8 } },
        { "clip rects 0.00001 apart",
          [](CanvasBatchJobs& f) {
              // Here the edges differ by about 0.00001, ten times the tolerance, so the second
              // image needs a clip state and a draw call of its own.
              for (float x : { 0.5f, 0.50001f })
              {
                  UI::CanvasRenderItem& item = f.Add(1, x * 40, 0, x * 40 + 5, 5);
                  item.clipping = 1;
                  item.clipRect[0] = x;
                  item.clipRect[2] = 100;
                  item.clipRect[3] = 100;
              }
          },
          1, { 4, 4 } },
        { "70,000 vertices of one state",
          [](CanvasBatchJobs& f) {
              // Six images give 60000 vertices; the seventh would make 70000, over the limit of
              // 65535, so it opens a second sub-batch although its state is the same.
              for (int i = 0; i < 7; ++i)
                  f.Add(1, i * 20.0f, 0, i * 20.0f + 10, 10, 10000);
          },
          1, { 60000, 10000 } },
        { "nothing sorts across a tilted image",
          [](CanvasBatchJobs& f) {
              // The first and third image share texture 1 and do not overlap, so by the sort alone
              // they would merge into 8 vertices. The tilted image between them keeps all three
              // apart and in item order.
              f.Add(1, 0, 0, 10, 10);
              f.Add(2, 20, 0, 30, 10).flat = 0;
              f.Add(1, 40, 0, 50, 10);
          },
          1, { 4, 4, 4 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture lives through all cases of this test, so the items of the last case give
        // back their references before the list is cleared.
        for (UI::CanvasRenderItem& item : m_Items)
            item.ReleaseMeshData();
        m_Items.clear();
        c.layout(*this);
        UI::CanvasBatchData data;
        Build(data);
        EXPECT_EQ(c.batches, data.batches.size());
        EXPECT_EQ(c.subBatchVertices, SubBatchVertexCounts(data));
        // Each sub-batch's vertices start after the previous one's.
        uint32_t base = 0;
        for (int32_t i = 0; i < data.subBatchesInUse; ++i)
        {
            // For the layout of 70,000 vertices the expected bases are 0 and 60000: indices start
            // again at 0 in each sub-batch, and the base vertex leads to its part of the shared
            // buffer.
            EXPECT_EQ(static_cast<int32_t>(base), data.subBatches[i].baseVertex);
            base += data.subBatches[i].vertexCount;
        }
        UI::ReleaseBatchData(data);
    }
}

// An image over a text of another material draws after it; an image beside the first one
// joins its batch even though it comes later.
TEST_F(CanvasBatchJobs, OverlapRaisesDepthAndTheSortMergesEqualStates)
{
    // A plain game object is enough for a second material, because the build only needs the
    // instance ID of an object that is alive.
    GameObject* otherMaterial = CreateGameObject("other material", "Transform", nullptr);
    // The second image covers x 5 to 15 and overlaps the first at 0 to 10, so it goes one depth
    // higher. The third, at 30 to 40, overlaps nothing and stays at depth 0. Sorted by depth the
    // order is first, third, second, which gives 8 vertices and then 4.
    Add(1, 0, 0, 10, 10);
    Add(7, 5, 0, 15, 10, 4, otherMaterial->GetInstanceID());
    Add(1, 30, 0, 40, 10);
    UI::CanvasBatchData data;
    Build(data);
    ASSERT_EQ(2u, data.batches.size());
    // The order of the batches is fixed by depth, so this holds whichever of the two instance IDs
    // is the smaller.
    EXPECT_EQ(m_Mesh->GetInstanceID(), data.batches[0].materialID);
    EXPECT_EQ(otherMaterial->GetInstanceID(), data.batches[1].materialID);
    EXPECT_EQ(std::vector<uint32_t>({ 8, 4 }), SubBatchVertexCounts(data));
    UI::ReleaseBatchData(data);
    // Destroyed only after the build is complete and released, since the build looks at whether
    // the material is alive.
    DestroyObjectHighLevel(otherMaterial, true);
}

// Invisible work builds nothing: alpha 0, culled items, dead materials, zero alpha colours.
TEST_F(CanvasBatchJobs, InvisibleItemsBuildNoBatches)
{
    struct Case
    {
        const char* name;
        // Takes one otherwise visible item and spoils a single property, so each case proves that
        // its property alone is enough to hide the item.
        void (*change)(UI::CanvasRenderItem&);
    };
    const Case cases[] = {
        { "culled", [](UI::CanvasRenderItem& i) { i.cull = 1; } },
        { "transparent", [](UI::CanvasRenderItem& i) { i.color[3] = 0; } },
        { "group alpha 0", [](UI::CanvasRenderItem& i) { i.groupAlpha = 0; } },
        { "material gone", [](UI::CanvasRenderItem& i) { i.materialIDs[0] = 0x7FFFFF00; } },
        { "no vertices", [](UI::CanvasRenderItem& i) { i.subMeshes[0].vertexCount = 0; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (UI::CanvasRenderItem& item : m_Items)
            item.ReleaseMeshData();
        m_Items.clear();
        // The change goes through the reference into m_Items, so Build sees it, also in its
        // totals: the case without vertices passes a vertex total of 0.
        c.change(Add(1, 0, 0, 10, 10));
        UI::CanvasBatchData data;
        Build(data);
        EXPECT_TRUE(data.batches.empty());
        UI::ReleaseBatchData(data);
    }
}

// A canvas keeps its build's records for the next build: a rebuild of the same data, after a
// larger build of other items, gives what a fresh data's build of the same items gives (the
// bounds, which the blocks widen, included), and a build with nothing to draw leaves nothing.
TEST_F(CanvasBatchJobs, ARebuildGivesWhatAFreshBuildGives)
{
    // Goes through three builds without a release between them: a large one, a small one, and one
    // with nothing visible.
    UI::CanvasBatchData kept;
    // Each image is 50 wide and starts 1 unit after the last, so it overlaps many neighbours, and
    // the textures alternate. This gives the first build many depths and states, and leaves many
    // old records behind.
    for (int i = 0; i < 600; ++i)
        Add(1 + i % 2, float(i), 0, float(i) + 50, 50);
    Build(kept);
    ASSERT_FALSE(kept.batches.empty());
    for (UI::CanvasRenderItem& item : m_Items)
        item.ReleaseMeshData();
    m_Items.clear();
    // The first image covers x 5 to 8 and y 5 to 9, the second x 6 to 7 and y 6 to 20. They
    // overlap and share a texture.
    Add(3, 5, 5, 8, 9);
    Add(3, 6, 6, 7, 20);
    Build(kept, 0.5f);
    UI::CanvasBatchData fresh;
    // Uses the same items and the same alpha of 0.5 as the rebuild, so any difference can only
    // come from what the kept data carried over.
    Build(fresh, 0.5f);
    EXPECT_EQ(fresh.batches.size(), kept.batches.size());
    EXPECT_EQ(SubBatchVertexCounts(fresh), SubBatchVertexCounts(kept));
    EXPECT_EQ(fresh.vertexRuns.size(), kept.vertexRuns.size());
    // The two images span x 5 to 8 and y 5 to 20. The first build reached from x 0 to 649, so
    // bounds that were widened without a reset would show up here.
    EXPECT_EQ(fresh.bounds.min, kept.bounds.min);
    EXPECT_EQ(fresh.bounds.max, kept.bounds.max);
    // The items stay in the list and only become invisible, so the item count and totals are not 0
    // and the build has to find out by itself that nothing is drawn.
    for (UI::CanvasRenderItem& item : m_Items)
        item.cull = 1;
    Build(kept);
    EXPECT_TRUE(kept.batches.empty());
    UI::ReleaseBatchData(fresh);
    UI::ReleaseBatchData(kept);
}

// Enough items for several instruction blocks, with invisible ones (transparent, or of a
// material that is gone) scattered through them and some of two submeshes: every visible
// instruction reaches its run once, in the sort's order (texture 1 before texture 2, then item
// order), whichever block built it.
TEST_F(CanvasBatchJobs, EveryBlocksVisibleInstructionsReachTheirRunsInDrawOrder)
{
    // At no fewer than 1024 items per job, 5000 items are enough for several blocks; the assertion
    // after the build checks that there are more than two.
    const int count = 5000;
    std::vector<int> expected[2]; // item indices per texture, a two-submesh item twice
    for (int i = 0; i < count; ++i)
    {
        // The texture changes after every seven items: 0 to 6 have texture 1, 7 to 13 texture 2,
        // and so on, so the sort has to gather items from all blocks.
        const int texture = 1 + (i / 7) % 2;
        // The images are 10 wide and 20 apart, so none overlap and all stay at one depth, which
        // leaves texture and item order to decide.
        UI::CanvasRenderItem& item = Add(texture, i * 20.0f, 0, i * 20.0f + 10, 10, 3);
        // The item's index, read back from its runs' colour.
        item.color[0] = static_cast<float>(i % 100) / 100.0f;
        // Item 1234 is stored as 0.34 in red and 0.12 in green, and is read back below as 34 + 100
        // * 12. The largest index, 4999, gives 0.49 here, so both values stay within 0 to 1.
        item.color[1] = static_cast<float>(i / 100) / 100.0f;
        if (i % 3 == 0)
            item.color[3] = 0;
        if (i % 11 == 5)
            item.materialIDs[0] = 0x7FFFFF00;
        const bool twoSubMeshes = i % 5 == 0;
        if (twoSubMeshes)
        {
            item.subMeshCount = 2;
            item.subMeshes[1] = item.subMeshes[0];
            // Must come after the missing material is set above, so that both submeshes of such an
            // item are invisible and not just the first.
            item.materialIDs[1] = item.materialIDs[0];
        }
        // The same two conditions as above, negated. An item with two submeshes is expected twice
        // in a row, as each submesh is an instruction of its own.
        if (i % 3 != 0 && i % 11 != 5)
            for (int k = 0; k < (twoSubMeshes ? 2 : 1); ++k)
                expected[texture - 1].push_back(i);
    }
    UI::CanvasBatchData data;
    Build(data);
    // Guards the test itself: with one or two jobs it would pass without proving much about
    // joining the blocks.
    ASSERT_GT(CalculateJobCount(count, UI::kCanvasItemsPerInstructionJob), 2);
    std::vector<int> drawn;
    // Runs that are not valid draw nothing and are skipped. The colour is rounded and not cut off,
    // because values such as 0.29f times 100 need not give a whole number.
    for (const UI::CanvasVertexRun& run : data.vertexRuns)
        if (run.valid)
            drawn.push_back(static_cast<int>(std::lround(run.color[0] * 100.0f)) + 100 * static_cast<int>(std::lround(run.color[1] * 100.0f)));
    // Depth and material are equal for all visible items, so the expected order is texture 1 in
    // item order, followed by texture 2 in item order.
    std::vector<int> order = expected[0];
    order.insert(order.end(), expected[1].begin(), expected[1].end());
    EXPECT_EQ(order, drawn);
    UI::ReleaseBatchData(data);
}

// The draw order against a stable comparison sort of the keys, over signed materials and
// textures above 2^31, few and many states, deep and shallow.
TEST(CanvasDrawOrder, FollowsDepthMaterialTextureThenPosition)
{
    // Negative values and both ends of the int range check that materials compare as signed
    // numbers: INT_MIN comes first and INT_MAX last.
    const int32_t materials[] = { INT_MIN, -3, 0, 7, 1 << 30, INT_MAX };
    // The last two values would be negative as signed numbers and sort before 0; compared as
    // unsigned they have to come last.
    const uint32_t textures[] = { 0, 1, 5, 0x80000000u, 0xFFFFFFFFu };
    // A fixed seed gives the same keys in each run, so a failure can be repeated.
    std::mt19937 random(36);
    for (size_t count : { size_t(0), size_t(1), size_t(2), size_t(17), size_t(3000), size_t(70000) })
        for (int states : { 1, 3, 30 })
            for (int32_t depths : { 1, 4, 5000 })
            {
                SCOPED_TRACE(testing::Message() << count << " keys, " << states << " states, " << depths << " depths");
                std::vector<UI::CanvasDrawKey> keys(count);
                for (UI::CanvasDrawKey& key : keys)
                {
                    // One number picks both material and texture, which limits how many different
                    // pairs occur: with 1 state all keys differ in depth at most.
                    const int state = static_cast<int>(random() % static_cast<unsigned>(states));
                    // With 1 possible depth all keys have depth 0 and only the state decides; with
                    // 5000 depths many keys are alone at their depth.
                    key.depth = static_cast<int32_t>(random() % static_cast<unsigned>(depths));
                    key.material = materials[state % 6];
                    // Adding state / 6 shifts the texture each time the materials start over.
                    // State 0 gives material 0 and texture 0, state 6 gives material 0 again but
                    // texture (1 + 6) % 5 = 2. With 30 states all 30 pairs of six materials and
                    // five textures occur once.
                    key.texture = textures[(state / 6 + state) % 5];
                }
                std::vector<int32_t> expected(count);
                for (size_t i = 0; i < count; ++i)
                    expected[i] = static_cast<int32_t>(i);
                // The comparison leaves position out. The sort is stable and starts from ascending
                // positions, so equal keys keep that order, which is the last criterion.
                std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
                    const UI::CanvasDrawKey &x = keys[static_cast<size_t>(a)], &y = keys[static_cast<size_t>(b)];
                    if (x.depth != y.depth)
                        return x.depth < y.depth;
                    if (x.material != y.material)
                        return x.material < y.material;
                    return x.texture < y.texture;
                });
                // Filled with -1, which is no valid position, so a place the sort leaves unwritten
                // fails the comparison.
                std::vector<int32_t> order(count, -1);
                UI::SortCanvasDrawOrder(keys.data(), count, order.data());
                EXPECT_EQ(expected, order);
            }
}

// Each valid run holds one reference to its mesh record, whatever the mix of records in draw
// order; invisible and nested-canvas instructions hold none; a rebuild and the release give
// every one back.
TEST_F(CanvasBatchJobs, RunsHoldOneMeshReferenceEach)
{
    // Gives a second mesh record beside the fixture's own, so that runs of different records
    // alternate in draw order.
    meshtest::MeshScope other;
    const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    other->SetVertices(p, 3);
    SharedMeshData* otherData = other->AcquireSharedMeshData();
    std::vector<int> runsOf(2, 0);
    for (int i = 0; i < 40; ++i)
    {
        UI::CanvasRenderItem& item = Add(1 + i % 3, i * 20.0f, 0, i * 20.0f + 10, 10);
        // Items go to the second record in pairs: 2 and 3, then 8 and 9, then 14 and 15. With
        // three textures in turn, the sort mixes the records further.
        const bool second = (i / 2) % 3 == 1;
        if (second)
        {
            // Swaps the record by hand: the reference that Add took is given back first, then one
            // is taken on the other record, so the item still owns exactly one.
            item.ReleaseMeshData();
            otherData->Retain();
            item.meshData = otherData;
        }
        if (i % 7 == 3)
            item.color[3] = 0;
        if (i % 13 == 6)
            item.nestedCanvas = 1; // visible, but draws no run
        // Counts an item only if it is neither transparent nor nested. Item 3, for example, is
        // transparent and item 6 is nested; neither adds to its record's expected runs.
        if (i % 7 != 3 && i % 13 != 6)
            ++runsOf[second ? 1 : 0];
    }
    // Read after all items are added, so the counts include the items' references and the test's
    // own. What comes on top is held by the runs.
    const int32_t heldBefore[2] = { m_MeshData->GetRefCount(), otherData->GetRefCount() };
    UI::CanvasBatchData data;
    // The second build starts from data that still holds the first one's runs. If it did not give
    // those references back, the counts would be higher by twice the number of runs.
    for (int build = 0; build < 2; ++build)
    {
        SCOPED_TRACE(build);
        Build(data);
        EXPECT_EQ(heldBefore[0] + runsOf[0], m_MeshData->GetRefCount());
        EXPECT_EQ(heldBefore[1] + runsOf[1], otherData->GetRefCount());
    }
    UI::ReleaseBatchData(data);
    EXPECT_EQ(heldBefore[0], m_MeshData->GetRefCount());
    EXPECT_EQ(heldBefore[1], otherData->GetRefCount());
    // Released here and not left to TearDown, because the second mesh ends with this test body,
    // before TearDown runs.
    for (UI::CanvasRenderItem& item : m_Items)
        item.ReleaseMeshData();
    m_Items.clear();
    otherData->Release();
}

// The per-frame update collects a canvas's renderers, syncs them and builds; a group at alpha 0
// above the canvas leaves it without batches.
TEST_F(CanvasBatchJobs, UpdateCollectsSyncsAndBuilds)
{
    // The group sits on the canvas's own object, so its alpha applies to the canvas as a whole.
    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", "CanvasGroup", nullptr);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    std::vector<UI::CanvasRenderer*> renderers;
    for (int i = 0; i < 2; ++i)
    {
        GameObject* element = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
        element->GetTransform().SetParent(&root->GetTransform());
        UI::CanvasRenderer& r = *element->QueryComponent<UI::CanvasRenderer>();
        r.SetMaterialCount(1);
        // The mesh object stands in for the material here too; the collected items only need an
        // object that is alive.
        r.SetMaterial(m_Mesh.mesh, 0);
        r.SetMesh(m_Mesh.mesh);
        renderers.push_back(&r);
    }
    const uint16_t indices[3] = { 0, 1, 2 };
    m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    // The mesh got its indices only after the renderers were given it, so it is set again before
    // the update.
    for (UI::CanvasRenderer* r : renderers)
        r->SetMesh(m_Mesh.mesh);

    // Collects, syncs and starts the build; the results may be read only after the fence below is
    // complete.
    UI::UpdateCanvas(canvas, false);
    CompleteJobFence(canvas.GetBatchData().batchJobFence);
    EXPECT_EQ(2u, canvas.GetRenderData().renderItems.size());
    // The renderers are numbered from 0 in the order in which they were attached to the root.
    EXPECT_EQ(0, renderers[0]->GetAbsoluteDepth());
    EXPECT_EQ(1, renderers[1]->GetAbsoluteDepth());
    ASSERT_EQ(1u, canvas.GetBatchData().batches.size());
    // Both renderers use the same mesh and the same material and set no texture, so they fit in
    // one draw call.
    EXPECT_EQ(1, canvas.GetBatchData().batches[0].subBatchCount);

    // The canvas and its renderers stay as they are. The second update has to notice the new alpha
    // and clear the batches of the first.
    root->QueryComponent<UI::CanvasGroup>()->SetAlpha(0);
    UI::UpdateCanvas(canvas, false);
    CompleteJobFence(canvas.GetBatchData().batchJobFence);
    EXPECT_EQ(0.0f, canvas.GetCanvasAlpha());
    EXPECT_TRUE(canvas.GetBatchData().batches.empty());
    DestroyObjectHighLevel(root, true);
}

// A nested canvas draws where it sits among its parent's renderers: its renderers are numbered
// after the ones before it and before the ones after it.
TEST_F(CanvasBatchJobs, NestedCanvasRenderersAreNumberedBetweenTheirNeighbours)
{
    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    // Makes a child of the given parent that is ready to draw, with a mesh and one material. It
    // goes after the children already there, so the order of the calls is the sibling order.
    auto element = [&](Transform& parent) {
        GameObject* go = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
        go->GetTransform().SetParent(&parent);
        UI::CanvasRenderer& r = *go->QueryComponent<UI::CanvasRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(m_Mesh.mesh, 0);
        r.SetMesh(m_Mesh.mesh);
        return &r;
    };
    // The order of the next steps is the test: first a renderer, then the nested canvas with its
    // own renderer, then another renderer under the root.
    UI::CanvasRenderer* before = element(root->GetTransform());
    GameObject* nestedObject = CreateGameObject("nested", "RectTransform", "Canvas", nullptr);
    nestedObject->GetTransform().SetParent(&root->GetTransform());
    UI::Canvas& nested = *nestedObject->QueryComponent<UI::Canvas>();
    ASSERT_EQ(&canvas, nested.GetParentCanvas());
    UI::CanvasRenderer* inside = element(nestedObject->GetTransform());
    UI::CanvasRenderer* after = element(root->GetTransform());

    // The two canvases have separate batch data, so both fences have to be completed before
    // anything is checked or destroyed.
    UI::UpdateCanvas(nested, false);
    UI::UpdateCanvas(canvas, false);
    CompleteJobFence(nested.GetBatchData().batchJobFence);
    CompleteJobFence(canvas.GetBatchData().batchJobFence);
    // The root has three items: its two own renderers and one item that stands for the nested
    // canvas.
    ASSERT_EQ(3u, canvas.GetRenderData().renderItems.size());
    EXPECT_EQ(0, before->GetAbsoluteDepth());
    // The renderer inside the nested canvas takes number 1, so the one after it moves on to 2
    // although it is only the second renderer of the root itself.
    EXPECT_EQ(1, inside->GetAbsoluteDepth());
    EXPECT_EQ(2, after->GetAbsoluteDepth());
    DestroyObjectHighLevel(root, true);
}

// Covers each part of the curve: up to 0.04045 the value is divided by 12.92, 0.5 lies on the
// power part, 1 stays 1, and 2 gives 2 to the power of 2.2, about 4.59.
TEST(CanvasGeometry, GammaToLinear)
{
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = { { 0.04045f, 0.04045f / 12.92f }, { 0.5f, 0.21404114f }, { 1.0f, 1.0f }, { 2.0f, 4.5947938f } };
    for (const Case& c : cases)
        EXPECT_NEAR(c.out, UI::CanvasGammaToLinear(c.in), 1e-5f) << c.in;
}

// Without extra channels a vertex takes 24 bytes: 12 for the position, 4 for the colour and 8 for
// the uv. The value 2 adds one more pair of floats, 24 + 8 = 32. With all five bits set, 52 bytes
// are added, which gives 76.
TEST(CanvasGeometry, StrideFollowsTheExtraChannels)
{
    struct Case
    {
        int32_t channels;
        uint32_t stride;
        uint32_t mask;
    };
    const Case cases[] = { { 0, 24, 0x0D }, { 25, 60, 0x9F }, { 31, 76, 0xFF }, { 2, 32, 0x2D } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channels);
        EXPECT_EQ(c.stride, UI::CanvasVertexStride(c.channels));
        EXPECT_EQ(c.mask, UI::CanvasChannelMask(c.channels));
    }
}

// The format the draws declare is the layout the copy writes: with normal, second uv and tangent
// the colour sits at 24 and the tangent's w (written as -1 for a mesh without tangents) at 56.
TEST(CanvasGeometry, TheDeclaredFormatPlacesEachChannelWhereTheCopyWritesIt)
{
    const int32_t channels = UI::kCanvasChannelNormal | UI::kCanvasChannelTexCoord1 | UI::kCanvasChannelTangent;
    VertexFormat* format = UI::CanvasVertexFormat(channels);
    ASSERT_NE(nullptr, format);
    EXPECT_EQ(UI::CanvasChannelMask(channels), format->GetChannelMask());
    struct Case
    {
        int channel;
        uint8_t offset;
        uint8_t format;
        uint8_t dimension;
    };
    // Each offset is the sum of the sizes before it: position 12, normal 12, colour 4, and two uvs
    // of 8 each put the tangent at 44. Its 16 bytes end the vertex at 60.
    const Case cases[] = { { kShaderChannelVertex, 0, kChannelFormatFloat, 3 },    { kShaderChannelNormal, 12, kChannelFormatFloat, 3 },
                           { kShaderChannelColor, 24, kChannelFormatUNorm8, 4 },   { kShaderChannelTexCoord0, 28, kChannelFormatFloat, 2 },
                           { kShaderChannelTexCoord1, 36, kChannelFormatFloat, 2 }, { kShaderChannelTangent, 44, kChannelFormatFloat, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        const ChannelInfo& info = format->GetChannels()[c.channel];
        EXPECT_EQ(0, info.stream);
        EXPECT_EQ(c.offset, info.offset);
        EXPECT_EQ(c.format, info.format);
        EXPECT_EQ(c.dimension, info.dimension);
    }
    // The third uv was not asked for, and a dimension of 0 marks a channel that is absent.
    EXPECT_EQ(0, format->GetChannels()[kShaderChannelTexCoord2].dimension);
    EXPECT_EQ(format, UI::CanvasVertexFormat(channels)) << "one interned format per layout";

    meshtest::MeshScope mesh;
    const Vector3f p[3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    mesh->SetVertices(p, 3);
    const uint16_t triangle[3] = { 0, 1, 2 };
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    UI::CanvasVertexRun run;
    // The run borrows the test's reference without taking one of its own, so the record must stay
    // held until the geometry is written.
    run.meshData = data;
    run.vertexCount = 3;
    run.indexCount = 3;
    run.valid = 1;
    // Only red is set to 0; the other parts keep their default, and the bytes checked below expect
    // them at full value.
    run.color[0] = 0; // cyan
    const uint32_t stride = UI::CanvasVertexStride(channels);
    std::vector<uint8_t> vertices(3 * stride);
    std::vector<uint16_t> indices(3);
    UI::WriteCanvasGeometry(&run, 1, channels, false, vertices.data(), indices.data());
    // Looks at the second vertex and not the first, so the stride is tested along with the offset.
    const uint8_t* colour = &vertices[stride + format->GetChannels()[kShaderChannelColor].offset];
    EXPECT_EQ(std::vector<uint8_t>({ 0, 255, 255, 255 }), std::vector<uint8_t>(colour, colour + 4));
    float w = 0;
    // The tangent starts at 44 and its w is the fourth float, 12 bytes further, hence byte 56 of
    // the vertex.
    std::memcpy(&w, &vertices[stride + format->GetChannels()[kShaderChannelTangent].offset + 12], 4);
    EXPECT_EQ(-1.0f, w);
    data->Release();
}

// Two runs of one quad mesh without colours: positions go through each run's matrix, colours
// are the run colour, and the second sub-batch's indices count from its own base vertex.
TEST(CanvasGeometry, RunsAreTransformedTintedAndRebased)
{
    meshtest::MeshScope mesh;
    const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
    mesh->SetVertices(p, 4);
    const uint16_t quad[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetIndices(quad, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    UI::CanvasVertexRun runs[2];
    for (int r = 0; r < 2; ++r)
    {
        runs[r].meshData = data;
        runs[r].vertexCount = 4;
        runs[r].indexCount = 6;
        // The first run stays in place and the second moves by 10 in x, which shows whether each
        // run uses its own matrix.
        runs[r].matrix.SetTranslate(Vector3f(10.0f * r, 0, 0));
        runs[r].valid = 1;
    }
    runs[0].color[1] = 0;       // magenta
    // The four vertices of the first run come before it, so its own vertices count from 4 in the
    // shared buffer.
    runs[1].baseVertex = 4;     // a sub-batch of its own
    // An alpha of 0.5 is 127.5 out of 255 and is expected as 128, rounded up and not cut off.
    runs[1].color[3] = 0.5f;
    const uint32_t stride = UI::CanvasVertexStride(0);
    std::vector<uint8_t> vertices(8 * stride);
    std::vector<uint16_t> indices(12);
    UI::WriteCanvasGeometry(runs, 2, 0, false, vertices.data(), indices.data());

    float x = 0;
    // Vertex 5 of the buffer is vertex 1 of the second run: x is 1 in the mesh, plus 10 from the
    // matrix, which gives 11.
    std::memcpy(&x, &vertices[5 * stride], 4); // second run, vertex 1
    EXPECT_EQ(11.0f, x);
    // Without a normal the colour follows the position directly, at byte 12.
    const uint8_t* firstColor = &vertices[12];
    EXPECT_EQ(std::vector<uint8_t>({ 255, 0, 255, 255 }), std::vector<uint8_t>(firstColor, firstColor + 4));
    const uint8_t* secondColor = &vertices[4 * stride + 12];
    EXPECT_EQ(std::vector<uint8_t>({ 255, 255, 255, 128 }), std::vector<uint8_t>(secondColor, secondColor + 4));
    // The second half repeats 0 to 3 and does not go on with 4 to 7, because the indices of a
    // sub-batch are relative to its base vertex.
    EXPECT_EQ(std::vector<uint16_t>({ 0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3 }), indices);
    data->Release();
}

// With a device, a build fills the canvas's buffers through a geometry job; a smaller build
// keeps the larger buffers it alone holds.
TEST_F(CanvasBatchJobs, GeometryJobFillsTheCanvasBuffers)
{
    gfxtest::CountingGfxDevice device;
    // The device is a process-wide pointer, so the earlier one is kept and given back at the end.
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    const uint16_t triangle[3] = { 0, 1, 2 };
    m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    // The fixture took its record before the mesh had indices. It is exchanged for a current one
    // before any item refers to it.
    m_MeshData->Release();
    m_MeshData = m_Mesh->AcquireSharedMeshData();
    for (int i = 0; i < 2; ++i)
    {
        UI::CanvasRenderItem& item = Add(1, 0, 0, 1, 1, 3);
        // Here geometry really is copied, so the range that Add claimed is replaced by the mesh's
        // own submesh.
        item.subMeshes[0] = m_MeshData->m_SubMeshes[0];
        item.matrix.SetTranslate(Vector3f(10.0f * i, 0, 0));
        // Needed because the matrix was changed after Add had worked out the world bounds.
        item.UpdateWorldBounds();
    }
    UI::CanvasBatchData data;
    Build(data);
    // Build waits only for the batch fence. The geometry job that fills the buffers has to be
    // synced as well before their bytes are read.
    UI::SyncCanvasJobs(data);
    ASSERT_NE(nullptr, data.vertexBuffer);
    ASSERT_NE(nullptr, data.indexBuffer);
    const auto& vertices = static_cast<gfxtest::MemoryBuffer*>(data.vertexBuffer->GetBuffer())->bytes;
    const auto& indices = static_cast<gfxtest::MemoryBuffer*>(data.indexBuffer->GetBuffer())->bytes;
    // Two items of 3 vertices at 24 bytes each make 144 bytes, and 6 indices of 2 bytes each make
    // 12.
    ASSERT_EQ(6u * 24u, vertices.size());
    ASSERT_EQ(12u, indices.size());
    float secondX = 0;
    std::memcpy(&secondX, &vertices[4 * 24], 4); // second item, vertex 1: x = 1 + 10
    EXPECT_EQ(11.0f, secondX);
    std::vector<uint16_t> written(6);
    std::memcpy(written.data(), indices.data(), 12);
    // Both items share a sub-batch, so the indices of the second go on after the 3 vertices of the
    // first: 0, 1, 2 becomes 3, 4, 5.
    EXPECT_EQ(std::vector<uint16_t>({ 0, 1, 2, 3, 4, 5 }), written);

    GfxBuffer* kept = data.vertexBuffer->GetBuffer();
    // The item gives back its reference before it leaves the list, since TearDown will no longer
    // reach it.
    m_Items.back().ReleaseMeshData();
    m_Items.pop_back();
    Build(data);
    EXPECT_EQ(kept, data.vertexBuffer->GetBuffer());
    UI::ReleaseBatchData(data);
    EXPECT_EQ(nullptr, data.vertexBuffer);
    // One vertex buffer and one index buffer over both builds; a third deletion would mean that
    // the smaller build had replaced one.
    EXPECT_EQ(2, device.Calls("DeleteBuffer"));
    gfxtest::GiveBackMainDevice(&device, previous);
}

// A screen of fixed size, so the tests can expect exact sizes, viewports and projections.
class HookScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// The canvas class fills its player-loop entries: slot 23 lays overlays over the screen, and
// slot 71's second hook builds the root canvases' batches.
TEST_F(CanvasBatchJobs, FrameHooksLayOutAndUpdateRootCanvases)
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (int32_t entry : { kPlayerLoopCanvasEarlyUpdate, kPlayerLoopCanvasLateUpdate, kPlayerLoopCanvasPreRenderHookFirst, kPlayerLoopCanvasPreRenderHookSecond })
        EXPECT_NE(nullptr, table[entry]) << entry;
    // Stays installed for the whole process until DestroyScreenManager at the end, so it must be
    // in place before the hooks ask for the size.
    SetScreenManager(new HookScreen());
    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    canvas.m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    GameObject* element = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
    element->GetTransform().SetParent(&root->GetTransform());
    const uint16_t triangle[3] = { 0, 1, 2 };
    m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    UI::CanvasRenderer& renderer = *element->QueryComponent<UI::CanvasRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Mesh.mesh, 0);
    renderer.SetMesh(m_Mesh.mesh);

    // The early update gives the overlay's rectangle the size of the screen, 640 by 480.
    table.CallHook(kPlayerLoopCanvasEarlyUpdate);
    EXPECT_EQ(Vector2f(640, 480), static_cast<RectTransform&>(root->GetTransform()).GetSizeDelta());
    // The two pre-render hooks are called in frame order, the first before the second, which
    // builds the batches.
    table.CallHook(kPlayerLoopCanvasPreRenderHookFirst);
    table.CallHook(kPlayerLoopCanvasPreRenderHookSecond);
    // The hook only starts the build, so the jobs are completed before the batches are counted.
    UI::SyncCanvasJobs(canvas.GetBatchData());
    EXPECT_EQ(1u, canvas.GetBatchData().batches.size());
    DestroyObjectHighLevel(root, true);
    DestroyScreenManager();
}

// A renderer under a nested canvas gives its parent one nested item, which becomes a nested
// batch; a nested canvas that overrides sorting gives none.
TEST_F(CanvasBatchJobs, NestedCanvasesBecomeNestedBatchesUnlessTheyOverrideSorting)
{
    const uint16_t triangle[3] = { 0, 1, 2 };
    m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    GameObject* root = CreateGameObject("root", "RectTransform", "Canvas", nullptr);
    // The root draws something of its own: a canvas without vertices builds no batches.
    GameObject* own = CreateGameObject("own", "RectTransform", "CanvasRenderer", nullptr);
    own->GetTransform().SetParent(&root->GetTransform());
    UI::CanvasRenderer& ownRenderer = *own->QueryComponent<UI::CanvasRenderer>();
    ownRenderer.SetMaterialCount(1);
    ownRenderer.SetMaterial(m_Mesh.mesh, 0);
    ownRenderer.SetMesh(m_Mesh.mesh);
    GameObject* nestedObject = CreateGameObject("nested", "RectTransform", "Canvas", nullptr);
    nestedObject->GetTransform().SetParent(&root->GetTransform());
    GameObject* element = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
    element->GetTransform().SetParent(&nestedObject->GetTransform());
    UI::CanvasRenderer& renderer = *element->QueryComponent<UI::CanvasRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Mesh.mesh, 0);
    renderer.SetMesh(m_Mesh.mesh);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    UI::Canvas& nested = *nestedObject->QueryComponent<UI::Canvas>();
    ASSERT_EQ(&canvas, nested.GetParentCanvas());

    struct Case
    {
        bool overrideSorting;
        size_t rootItems;
        size_t rootBatches;
    };
    for (const Case& c : { Case{ false, 2, 2 }, Case{ true, 1, 1 } })
    {
        SCOPED_TRACE(c.overrideSorting);
        nested.SetOverrideSorting(c.overrideSorting);
        // Marks everything dirty, so that the second case collects its items anew and does not
        // reuse those of the first.
        canvas.SetDirty(UI::kCanvasDirtyAll);
        UI::UpdateCanvas(canvas, false);
        UI::SyncCanvasJobs(canvas.GetBatchData());
        ASSERT_EQ(c.rootItems, canvas.GetRenderData().renderItems.size());
        ASSERT_EQ(c.rootBatches, canvas.GetBatchData().batches.size());
        // The nested canvas was attached after the root's own renderer, so its item and its batch
        // come last. When sorting is overridden, the last entry is the root's own renderer.
        EXPECT_EQ(c.overrideSorting ? 0 : 1, canvas.GetRenderData().renderItems.back().nestedCanvas);
        EXPECT_EQ(c.overrideSorting ? 0 : 1, canvas.GetBatchData().batches.back().nestedCanvas);
    }
    DestroyObjectHighLevel(root, true);
}

// A submesh range past the stored vertices and indices (bad loaded data) writes zeros and the
// run's own first vertex instead of reading past the mesh's arrays.
TEST(CanvasGeometry, RangesPastTheMeshDataReadNothingOutside)
{
    meshtest::MeshScope mesh;
    // No coordinate is 0, so a zero in the output can only come from the missing vertices.
    const Vector3f p[3] = { { 5, 5, 5 }, { 6, 6, 6 }, { 7, 7, 7 } };
    mesh->SetVertices(p, 3);
    const uint16_t triangle[3] = { 0, 1, 2 };
    mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    UI::CanvasVertexRun run;
    run.meshData = data;
    run.firstVertex = 2;
    run.vertexCount = 3; // vertices 2, 3, 4: only 2 exists
    // Indices take 2 bytes, so byte 4 is where index number 2 starts.
    run.firstByte = 4;
    run.indexCount = 3; // indices 2, 3, 4: only 2 exists
    run.matrix.SetIdentity();
    run.valid = 1;
    const uint32_t stride = UI::CanvasVertexStride(0);
    // Both buffers start with values that are not 0, so the zeros expected below must really have
    // been written.
    std::vector<uint8_t> vertices(3 * stride, 0xAB);
    std::vector<uint16_t> indices(3, 0xFFFF);
    UI::WriteCanvasGeometry(&run, 1, 0, false, vertices.data(), indices.data());
    float first[3], outside[3];
    std::memcpy(first, &vertices[0], 12);
    std::memcpy(outside, &vertices[2 * stride], 12);
    // The first vertex written is vertex 2 of the mesh, the only one of the range that exists,
    // with x = 7.
    EXPECT_EQ(7.0f, first[0]);
    EXPECT_EQ(0.0f, outside[0]);
    // The one index that exists is 2, which counted from the run's first vertex 2 gives 0. The two
    // that are missing become 0 as well.
    EXPECT_EQ(std::vector<uint16_t>({ 0, 0, 0 }), indices);
    data->Release();
}

// Before the device goes away, every canvas hands back its buffers and geometry job.
TEST_F(CanvasBatchJobs, DeviceDestructionReleasesEveryCanvasBuffer)
{
    gfxtest::CountingGfxDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    const uint16_t triangle[3] = { 0, 1, 2 };
    m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
    GameObject* element = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
    element->GetTransform().SetParent(&root->GetTransform());
    UI::CanvasRenderer& renderer = *element->QueryComponent<UI::CanvasRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Mesh.mesh, 0);
    renderer.SetMesh(m_Mesh.mesh);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    UI::UpdateCanvas(canvas, false);
    // Makes sure there is something to give back, otherwise the checks after the callback would
    // prove nothing.
    ASSERT_NE(nullptr, canvas.GetBatchData().vertexBuffer);
    // Calls the callbacks directly, while the device and the canvas are both still there. The
    // geometry job may still be pending at this point.
    g_GfxDeviceDestroyingCallbacks.Invoke();
    EXPECT_EQ(nullptr, canvas.GetBatchData().vertexBuffer);
    // A value of 0 means that no geometry job is outstanding.
    EXPECT_EQ(0u, canvas.GetBatchData().geometryJob);
    EXPECT_EQ(2, device.Calls("DeleteBuffer"));
    DestroyObjectHighLevel(root, true);
    gfxtest::GiveBackMainDevice(&device, previous);
}

// Takes the place of the shell's context check and reports a lost context each time it is asked.
bool ReportContextLost(bool* lost)
{
    *lost = true;
    return true;
}

// A real device tells the canvases itself: a lost context and the device's destruction each
// leave no canvas holding a buffer, and the next update builds them again on the device.
TEST_F(CanvasBatchJobs, ALostContextAndTheDevicesDestructionTakeEveryCanvasBuffer)
{
    GFX_REQUIRE_EGL();
    GfxDevice* previous = GetMainGfxDevice();
    const uint16_t triangle[3] = { 0, 1, 2 };
    m_Mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
    GameObject* element = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
    element->GetTransform().SetParent(&root->GetTransform());
    UI::CanvasRenderer& renderer = *element->QueryComponent<UI::CanvasRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Mesh.mesh, 0);
    renderer.SetMesh(m_Mesh.mesh);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    {
        // The device lives only inside this block while the canvas lives on, so the checks after
        // the block see what its destruction left behind.
        gfxtest::DeviceScope scope(3);
        ASSERT_NE(nullptr, scope.Device());
        UI::UpdateCanvas(canvas, false);
        ASSERT_NE(nullptr, canvas.GetBatchData().vertexBuffer);
        GLESShellHooks& hooks = GetGLESShellHooks();
        // A copy, because hooks is a reference to the shared table and is changed on the next
        // line.
        const GLESShellHooks saved = hooks;
        hooks.checkContextLost = &ReportContextLost;
        EXPECT_TRUE(scope.Device()->TryRecoverDevice());
        // Put back before the next update, so that the recovered device is no longer told its
        // context is lost.
        hooks = saved;
        EXPECT_EQ(nullptr, canvas.GetBatchData().vertexBuffer);
        EXPECT_EQ(nullptr, canvas.GetBatchData().indexBuffer);
        // The test changes nothing on the canvas between the two updates, so the missing buffers
        // alone have to lead to new ones.
        UI::UpdateCanvas(canvas, false);
        ASSERT_NE(nullptr, canvas.GetBatchData().vertexBuffer) << "rebuilt on the recovered device";
        UI::SyncCanvasJobs(canvas.GetBatchData());
    }
    EXPECT_EQ(nullptr, canvas.GetBatchData().vertexBuffer);
    EXPECT_EQ(0u, canvas.GetBatchData().geometryJob);
    DestroyObjectHighLevel(root, true);
    SetMainGfxDevice(previous);
}

// Counts viewport changes like other device calls and also keeps the last rectangle, so that its
// size can be checked.
class DrawingDevice : public gfxtest::CountingGfxDevice
{
public:
    void SetViewport(const RectInt& rect) override
    {
        Count("SetViewport");
        viewport = rect;
    }
    RectInt viewport;
};

// The render step's hook draws the overlays of its display only: a display without any keeps
// its stencil and viewport; one with an overlay is prepared once (stencil cleared, viewport
// and screen parameters over the display) and draws with "orvex_GUIZTestMode" 8.
TEST_F(CanvasBatchJobs, OverlaysDrawOnTheirOwnDisplayWithTheirDepthTestSwitch)
{
    DrawingDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    SetScreenManager(new HookScreen());
    const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    ASSERT_NE(nullptr, table[kPlayerLoopCanvasDisplayRenderHook]);
    const FastPropertyName mode = FastPropertyName::IndexOf("orvex_GUIZTestMode");
    struct Case
    {
        int8_t targetDisplay;
        int32_t renderMode;
        bool drawn;
    };
    const Case cases[] = {
        { 0, UI::kRenderModeScreenSpaceOverlay, true },
        { 1, UI::kRenderModeScreenSpaceOverlay, false }, // one display only: never drawn
        { 0, UI::kRenderModeWorldSpace, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "display " << int(c.targetDisplay) << " mode " << c.renderMode);
        GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
        UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
        canvas.m_RenderMode = c.renderMode;
        canvas.m_TargetDisplay = c.targetDisplay;
        // Set to 0 before each case, so that the 8 left by a drawn overlay is not taken for the
        // result of the next one.
        GetGlobalShaderContext().properties.SetFloat(mode, 0);
        // Drops calls from earlier cases and from the setup, so the counts below belong to the
        // hook alone.
        device.calls.clear();
        // The index is the display to draw, here 0, the only one there is.
        table.CallIndexedHook(kPlayerLoopCanvasDisplayRenderHook, 0);
        // Exactly one clear and one viewport for a display with an overlay, and none for a display
        // without.
        EXPECT_EQ(c.drawn ? 1 : 0, device.Calls("Clear"));
        EXPECT_EQ(c.drawn ? 1 : 0, device.Calls("SetViewport"));
        EXPECT_EQ(c.drawn ? 8.0f : 0.0f, LookupFloatProperty(nullptr, &GetGlobalShaderContext().properties, mode).AsFloat());
        if (c.drawn)
        {
            EXPECT_EQ(640, device.viewport.width);
            EXPECT_EQ(480, device.viewport.height);
            int screen = -1;
            ASSERT_TRUE(FindBuiltinVectorParam("_ScreenParams", &screen));
            // The last two parts hold 1 plus the inverse of the width and height, so 1 + 1/640 and
            // 1 + 1/480 for this screen.
            const float* v = device.GetBuiltinParamValues().GetVector(screen);
            EXPECT_FLOAT_EQ(1.0f + 1.0f / 640.0f, v[2]);
            EXPECT_FLOAT_EQ(1.0f + 1.0f / 480.0f, v[3]);
        }
        // Removed within the loop, so that the next case finds only its own canvas to draw.
        DestroyObjectHighLevel(root, true);
    }
    DestroyScreenManager();
    gfxtest::GiveBackMainDevice(&device, previous);
}

// The overlay projection maps the display's rectangle onto clip space through the root's
// placement: the canvas origin is the bottom-left corner, its far corner the top-right.
TEST(CanvasDrawing, OverlayProjectionCoversTheDisplay)
{
    // This test does not use the fixture, so it prepares the object model itself.
    EnsureObjectModel();
    SetScreenManager(new HookScreen());
    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    // Half of 640 by 480, so the root stands in the middle of the display.
    root->GetTransform().SetPosition(Vector3f(320, 240, 0));
    const Matrix4x4f projection = UI::CanvasOverlayProjection(canvas);
    // Points are given relative to the root. Its origin lands on 0, 0, the centre of clip space,
    // and the point half a screen further, 320 and 240, lands on 1, 1, the top-right corner.
    const Vector3f centre = projection.MultiplyPoint3(Vector3f(0, 0, 0));
    const Vector3f corner = projection.MultiplyPoint3(Vector3f(320, 240, 0));
    EXPECT_NEAR(0.0f, centre.x, 1e-5f);
    EXPECT_NEAR(0.0f, centre.y, 1e-5f);
    EXPECT_NEAR(1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(1.0f, corner.y, 1e-5f);
    DestroyObjectHighLevel(root, true);
    DestroyScreenManager();
}

} // namespace canvasbatchtests
