/*
 * Checks line renderers from their stored state to the draws recorded by a test device. The
 * fixture makes each line on a game object of its own and destroys those objects after the test; a
 * derived fixture repeats the geometry test with and without worker threads. That test follows a
 * frame's order: start the geometry job, submit its fences, compare the vertices in the chunk,
 * then queue nodes and draw them singly and as a batch. The other tests cover defaults, bounds,
 * copy-on-write records, loading under a renamed field and the splitting of a batch by chunk. The
 * last test writes seed files for fuzzing and runs only when asked.
 */
#include "Runtime/Renderers/LineRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/BillboardAsset.h"
#include "Runtime/Renderers/LineBuilder.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterLineRendererClasses);

namespace linerenderer_tests
{
class LineRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    void TearDown() override
    {
        // Destroying the game object takes its line with it, so pointers returned by MakeLine must
        // not be used past this point.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go, true);
    }
    // The game object is recorded before the component is added, so TearDown cleans up whatever
    // follows. An empty list is allowed: SetPositions then gets a count of zero, and its pointer
    // may be null.
    LineRenderer* MakeLine(const std::vector<Vector3f>& points)
    {
        GameObject* go = CreateGameObject("line", "Transform", nullptr);
        m_Objects.push_back(go);
        LineRenderer* line = static_cast<LineRenderer*>(AddComponent(*go, LineRenderer::GetTypeStatic()));
        line->SetPositions(points.data(), points.size());
        return line;
    }
    std::vector<GameObject*> m_Objects;
};

} // namespace linerenderer_tests

using namespace linerenderer_tests;

TEST_F(LineRendererTest, NewAndResetStateAndConsistencyClamps)
{
    LineRenderer* line = MakeLine({});
    const uint32_t flags = line->GetRendererData().node.flags;
    EXPECT_EQ(flags & kRendererMotionVectorMask, 0u);
    EXPECT_EQ(flags & kRendererLightProbeMask, 0u);
    EXPECT_EQ(flags & kRendererReflectionProbeMask, 0u);
    EXPECT_EQ(line->GetRendererType(), kRendererLine);

    // True is the default, so the flag is first turned off; otherwise the check after the reset
    // would pass even if the reset left the flag alone. In the same way the line starts with no
    // points, so finding two shows that the reset supplied them.
    line->SetUseWorldSpace(false);
    line->ResetToDefaults();
    EXPECT_TRUE(line->GetUseWorldSpace());
    ASSERT_EQ(line->GetPositions().size(), 2u);
    EXPECT_EQ(line->GetPositions()[1].z, 1.0f);

    // One value below its range and one above: CheckConsistency raises the width from -1 to 0 and
    // lowers the cap vertices from 500 to 90.
    line->GetParametersForWrite().widthMultiplier = -1.0f;
    line->GetParametersForWrite().numCapVertices = 500;
    line->CheckConsistency();
    EXPECT_EQ(line->GetParameters().widthMultiplier, 0.0f);
    EXPECT_EQ(line->GetParameters().numCapVertices, 90);
}

TEST_F(LineRendererTest, BoundsCoverThePointsAndHalfTheWidth)
{
    LineRenderer* line = MakeLine({ Vector3f(0, 0, 0), Vector3f(4, 2, 0) });
    line->GetParametersForWrite().widthMultiplier = 2.0f;
    // The width was written through a returned reference, so the bounds are rebuilt explicitly. In
    // x the points span 0 to 4, giving centre 2 and half size 2; half the width of 2 adds 1,
    // giving 3. In z the points are flat, so the extent is that added 1 alone.
    line->UpdateBounds();
    const AABB& world = line->GetRendererData().worldAABB;
    EXPECT_FLOAT_EQ(world.m_Center.x, 2.0f);
    EXPECT_FLOAT_EQ(world.m_Extent.x, 3.0f);
    EXPECT_FLOAT_EQ(world.m_Extent.z, 1.0f);
}

TEST_F(LineRendererTest, AMovedTransformKeepsAWorldSpaceLineOnItsPointsAndCarriesALocalOne)
{
    struct Case
    {
        bool worldSpace;
        Vector3f center;
    };
    // Points (0,0,0)..(4,2,0) and the object moved to (10,0,0) and turned about the z axis.
    const Case cases[] = { { true, Vector3f(2, 1, 0) }, { false, Vector3f(9, 2, 0) } };
    for (const Case& c : cases)
    {
        LineRenderer* line = MakeLine({ Vector3f(0, 0, 0), Vector3f(4, 2, 0) });
        // With no width the box is that of the points alone, which keeps the expected extents
        // exact.
        line->GetParametersForWrite().widthMultiplier = 0.0f;
        line->SetUseWorldSpace(c.worldSpace);
        line->UpdateBounds();
        Transform* transform = line->GetGameObject().QueryComponent<Transform>();
        transform->SetPosition(Vector3f(10, 0, 0));
        // A quarter turn about z, which takes (x, y) to (-y, x). The local centre (2, 1) becomes
        // (-1, 2), and the move by 10 in x puts it at (9, 2).
        transform->SetRotation(Quaternionf(0, 0, 0.70710678f, 0.70710678f));
        // The update goes through the per-kind table and not through a direct UpdateBounds call,
        // so the test also covers how a line is reached when its transform moves.
        GetRendererKindUpdateTable().UpdateSingle(*line, true);
        const AABB& world = line->GetRendererData().worldAABB;
        EXPECT_NEAR(world.m_Center.x, c.center.x, 1e-4f) << "world space " << c.worldSpace;
        EXPECT_NEAR(world.m_Center.y, c.center.y, 1e-4f) << "world space " << c.worldSpace;
        // The quarter turn swaps the half sizes of the local line from (2, 1) to (1, 2); the
        // world-space line keeps (2, 1).
        EXPECT_NEAR(world.m_Extent.x, c.worldSpace ? 2.0f : 1.0f, 1e-4f) << "world space " << c.worldSpace;
        EXPECT_NEAR(world.m_Extent.y, c.worldSpace ? 1.0f : 2.0f, 1e-4f) << "world space " << c.worldSpace;
    }
}

TEST_F(LineRendererTest, OnlyLinesOfTwoOrMorePointsQueueANodeWithTheDynamicGeometryCallbacks)
{
    LineRenderer* empty = MakeLine({ Vector3f(0, 0, 0) });
    LineRenderer* line = MakeLine({ Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0) });
    line->GetParametersForWrite().numCapVertices = 1;
    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* list[] = { empty, line };
    queue.AddVisibleRenderers(list, nullptr, 2);
    // The one-point line comes first in the list but gets no node, so node 0 belongs to the second
    // line.
    ASSERT_EQ(queue.GetNodeCount(), 1u);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.drawCallback, &DrawDynamicGeometryNode);
    EXPECT_EQ(node.batchDrawCallback, &DrawDynamicGeometryNodeBatch);
    EXPECT_EQ(node.drawFlags, static_cast<uint32_t>(kRenderNodeMayBatch));
    // No geometry job has run here, so the count has to follow from the points and parameters
    // alone. Three points give two strip vertices each, 6 in all, and 12 more come with
    // numCapVertices at 1.
    EXPECT_EQ(static_cast<const DynamicGeometryNodeData*>(node.customData)->vertexCount, 6u + 12u);
}

TEST_F(LineRendererTest, ChangingASharedRecordCopiesItAndTheHolderKeepsItsSnapshot)
{
    LineRenderer* line = MakeLine({ Vector3f(0, 0, 0), Vector3f(1, 0, 0) });
    LineParameters& before = const_cast<LineParameters&>(line->GetParameters());
    // The second reference makes the record shared, so the next write has to copy it. With the
    // line as sole holder, the write could go straight into this record and there would be no
    // snapshot to compare.
    before.Retain(); // a job in flight
    line->SetStartColor(ColorRGBA(0, 0, 1, 1));
    EXPECT_NE(&line->GetParameters(), &before);
    EXPECT_EQ(before.colorGradient.GetKey(0).b, 1.0f);
    // Red is the telling channel: the start was white and becomes blue, so blue is 1 in both
    // records while red stays 1 in the old one and drops to 0 in the new one.
    EXPECT_EQ(before.colorGradient.GetKey(0).r, 1.0f);
    EXPECT_EQ(line->GetParameters().colorGradient.GetKey(0).r, 0.0f);
    // The line gave up its reference when it moved to the copy, leaving only the one taken above.
    // The Release that follows therefore drops the last one, and the record must not be touched
    // after it.
    EXPECT_EQ(before.GetRefCount(), 1);
    before.Release();
}

TEST_F(LineRendererTest, OldWorldSpaceFieldLoadsIntoUseWorldSpace)
{
    LineRenderer* source = MakeLine({ Vector3f(0, 0, 0), Vector3f(1, 0, 0) });
    // False differs from the default of true, so the copy can only end up false if the stored
    // value was really read.
    source->SetUseWorldSpace(false);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    // Only the name in the type tree changes; the written bytes stay as they are. This makes the
    // data look as if it had been stored with the field called m_WorldSpace. Level 1 holds the
    // direct fields of the object, so a nested field of the same name would not be touched.
    for (TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), "m_UseWorldSpace") == 0)
            tree.SetNodeString(node.m_NameStrOffset, "m_WorldSpace");
    LineRenderer* copy = MakeLine({});
    MemoryCacheReader cache(data);
    // The safe read matches the stored tree against the current fields, which is where the former
    // name has to be recognised. The copy began without points, so its two points show that the
    // rest of the data arrived too.
    ReadObjectSafe(*copy, tree, cache, 0, data.size(), kSkipOwnerReference); // the copy keeps its own game object
    EXPECT_FALSE(copy->GetUseWorldSpace());
    EXPECT_EQ(copy->GetPositions().size(), 2u);
}

// The geometry job of a camera render, with and without worker threads.
class LineGeometryJobs : public LineRendererTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        LineRendererTest::SetUp();
        if (GetParam())
            CreateJobQueue("Line Jobs Test", "Worker Thread", 2);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the workers are gone before the base class
        // destroys the lines.
        if (GetParam())
            DestroyJobQueue();
        LineRendererTest::TearDown();
    }
};

TEST_P(LineGeometryJobs, OneChunkHoldsEveryVisibleLineAndItsNodesDrawTheirRanges)
{
    gfxtest::MainDeviceScope<> scope;
    std::vector<LineRenderer*> lines;
    for (int i = 0; i < 5; ++i)
    {
        // The third point leaves the direction of the first two, so each line has a real corner.
        // With 0 to 4 corner vertices and one closed loop, the lines differ in shape and their
        // ranges cannot be mistaken for one another.
        LineRenderer* l = MakeLine({ Vector3f(0, static_cast<float>(i), 5), Vector3f(1, static_cast<float>(i), 5), Vector3f(2, i + 1.0f, 6) });
        l->GetParametersForWrite().numCornerVertices = i;
        l->SetLoop(i == 3);
        lines.push_back(l);
    }
    lines.push_back(MakeLine({ Vector3f(0, 0, 0) })); // too short: no geometry, no node
    Matrix4x4f view;
    view.SetIdentity();
    std::vector<BaseRenderer*> list(lines.begin(), lines.end());
    LineRenderer::PrepareGeometryJobs(list.data(), static_cast<uint32_t>(list.size()), nullptr, view);
    // The jobs may still run on the workers: the frame's end waits for them and commits the chunk.
    scope.device.SubmitAllGeometryJobFences();

    gfxtest::ChunkRecordingVBO& vbo = scope.device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u);
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *vbo.chunks[0];
    EXPECT_EQ(chunk.topology, static_cast<uint32_t>(kPrimitiveTriangleStrip));
    uint32_t total = 0;
    for (int i = 0; i < 5; ++i)
    {
        LineRenderer& l = *lines[i];
        // Offsets are in bytes, at 24 bytes a vertex, and the lines lie in list order without
        // gaps: each starts where the vertices of those before it end.
        EXPECT_EQ(l.GetVertexOffset(), total * 24) << i;
        std::vector<LineVertex> expected(l.GetVertexCount());
        // The same strip is built here on the calling thread and compared byte for byte with what
        // the job wrote. A closed line passes a count of 4 for its three stored points, the extra
        // one standing for the return to the start.
        BuildLineStrip(expected.data(), l.GetParameters(), view, view, l.GetPositions().data(), 3 + (l.GetLoop() ? 1 : 0), l.GetLoop());
        EXPECT_EQ(std::memcmp(chunk.vertices.data() + l.GetVertexOffset(), expected.data(), expected.size() * 24), 0) << i;
        total += l.GetVertexCount();
        // The job has released its references.
        EXPECT_EQ(l.GetParameters().GetRefCount(), 1);
    }
    EXPECT_EQ(chunk.committedVertices, static_cast<int>(total));

    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(list.data(), nullptr, list.size());
    ASSERT_EQ(queue.GetNodeCount(), 5u);
    BatchRunContext context;
    context.device = &scope.device;
    context.nodes = queue.GetNodes();
    // The short line is last in the list, so node indices match line indices and node 2 draws
    // lines[2]. The recorded range counts in vertices, hence the byte offset divided by 24.
    DrawDynamicGeometryNode(context, 2, kDynamicGeometryChannels, 0);
    ASSERT_EQ(vbo.draws.size(), 1u);
    ASSERT_EQ(vbo.draws[0].ranges.size(), 1u);
    EXPECT_EQ(vbo.draws[0].ranges[0].firstVertex, lines[2]->GetVertexOffset() / 24);
    EXPECT_EQ(vbo.draws[0].ranges[0].vertexCount, lines[2]->GetVertexCount());

    std::vector<BatchPair> pairs;
    for (int i = 0; i < 5; ++i)
        pairs.push_back(BatchPair{ i, 0 });
    BatchRun run;
    run.pairs = pairs.data();
    run.count = 5;
    DrawDynamicGeometryNodeBatch(context, run, kDynamicGeometryChannels);
    // The recorder keeps the earlier single draw, so the batch is the second entry. Its five
    // ranges share one draw because they all lie in the same chunk.
    ASSERT_EQ(vbo.draws.size(), 2u);
    EXPECT_EQ(vbo.draws[1].ranges.size(), 5u);
}

// A batch of line nodes whose geometry came from different jobs (different chunks of the dynamic
// buffer) draws each chunk's ranges in a draw of their own, in run order; a node without
// vertices adds nothing.
TEST(DynamicGeometryDraws, ABatchDrawsTheRangesOfEachChunkFromThatChunk)
{
    gfxtest::MainDeviceScope<> scope;
    struct Case
    {
        uint32_t chunk, vertexOffset, vertexCount;
    };
    // Offsets are in bytes: 96, 48 and 240 become first vertices 4, 2 and 10. The empty entry is
    // the first of chunk 1, so it also sits right where the batch changes chunk.
    const Case cases[] = { { 0, 0, 4 }, { 0, 96, 6 }, { 1, 0, 0 }, { 1, 48, 3 }, { 1, 240, 5 } };
    constexpr int kCount = 5;
    // The nodes hold plain pointers into this array, so it has to outlive the draw.
    DynamicGeometryNodeData data[kCount];
    std::vector<RenderNode> nodes(kCount, RenderNode{});
    std::vector<BatchPair> pairs;
    for (int i = 0; i < kCount; ++i)
    {
        data[i].chunk.chunkIndex = cases[i].chunk;
        data[i].vertexOffset = cases[i].vertexOffset;
        data[i].vertexCount = cases[i].vertexCount;
        nodes[i].customData = &data[i];
        pairs.push_back(BatchPair{ i, 0 });
    }
    BatchRunContext context;
    context.device = &scope.device;
    context.nodes = nodes.data();
    BatchRun run;
    run.pairs = pairs.data();
    run.count = kCount;
    DrawDynamicGeometryNodeBatch(context, run, kDynamicGeometryChannels);
    const gfxtest::ChunkRecordingVBO& vbo = scope.device.VBO();
    ASSERT_EQ(vbo.draws.size(), 2u);
    EXPECT_EQ(vbo.draws[0].chunkIndex, 0u);
    // The first range ends at vertex 4, just where the second begins, yet the two stay separate
    // ranges.
    ASSERT_EQ(vbo.draws[0].ranges.size(), 2u);
    EXPECT_EQ(vbo.draws[0].ranges[0].firstVertex, 0u);
    EXPECT_EQ(vbo.draws[0].ranges[1].firstVertex, 4u);
    EXPECT_EQ(vbo.draws[0].ranges[1].vertexCount, 6u);
    EXPECT_EQ(vbo.draws[1].chunkIndex, 1u);
    ASSERT_EQ(vbo.draws[1].ranges.size(), 2u);
    EXPECT_EQ(vbo.draws[1].ranges[0].firstVertex, 2u);
    EXPECT_EQ(vbo.draws[1].ranges[1].firstVertex, 10u);
    EXPECT_EQ(vbo.draws[1].ranges[1].vertexCount, 5u);
}

INSTANTIATE_TEST_SUITE_P(Workers, LineGeometryJobs, ::testing::Bool());

// Writes the seed corpora of the line and billboard fuzz targets (Runtime/Renderers/Testing)
// into the directory the variable names; skipped without it.
TEST_F(LineRendererTest, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_RENDERER_FUZZ_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_RENDERER_FUZZ_CORPUS_DIR not set";
    // The leading byte selects the fuzz target's reader, and the number ending each file name
    // repeats it. The target folders must already exist, as fopen does not create them. A failed
    // assertion leaves only this lambda, so the later files are still attempted.
    auto save = [dir](Object& object, const std::string& name, uint8_t reader) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(object, bytes, 0));
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(reader, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    BillboardAsset* asset = Object::Produce<BillboardAsset>();
    SharedBillboardData& d = asset->GetDataForWrite();
    d.width = 2;
    d.height = 4;
    d.bottom = 1;
    const Vector2f corners[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
    d.vertices.assign(corners, corners + 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    d.indices.assign(indices, indices + 6);
    d.imageTexCoords.push_back(Vector4f(0, 0, 0.5f, 0.5f));
    d.imageTexCoords.push_back(Vector4f(0.5f, 0, 0.5f, -0.5f));
    save(*asset, "BillboardAssetFuzzCorpus/quad-0", 0);
    save(*asset, "BillboardAssetFuzzCorpus/quad-2", 2);
    // Keeping the first three of the six indices leaves a single triangle, while the four corners
    // remain.
    d.indices.resize_uninitialized(3);
    save(*asset, "BillboardAssetFuzzCorpus/triangle-1", 1);
    // The asset belongs to no game object, so TearDown would not reach it and it is freed here.
    Object::DestroyAndFree(asset);

    LineRenderer* line = MakeLine({ Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(2, 1, 1), Vector3f(2, 2, 2) });
    save(*line, "LineRendererFuzzCorpus/line-0", 0);
    line->GetParametersForWrite().numCornerVertices = 3;
    line->GetParametersForWrite().numCapVertices = 2;
    line->SetLoop(true);
    save(*line, "LineRendererFuzzCorpus/loop-2", 2);
    // Settings carry over from one file to the next: only the loop is switched off, so the last
    // file still has 3 corner and 2 cap vertices.
    line->SetLoop(false);
    line->GetParametersForWrite().alignment = kLineAlignTransformZ;
    line->GetParametersForWrite().textureMode = kLineTextureRepeatPerSegment;
    save(*line, "LineRendererFuzzCorpus/caps-3", 3);
}
