/*
 * Exercises billboard drawing from the batching helpers up to a full batch run against a recording
 * device. The fixture builds quad assets and renderers, notes their instance IDs and destroys
 * whatever is still alive after each test. The early tests feed plain instance arrays to the
 * batch, job and geometry functions, so their expected numbers can be worked out by hand. Later
 * ones go through assets, transforms and the node queue, and the last two cover drawing 1200 nodes
 * with and without workers and reading data stored in an older layout.
 */
#include "Runtime/Renderers/BillboardRenderer.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterBillboardClasses);

namespace billboard_tests
{
// Shared fixture: an object made through its helpers has its ID, or that of its game object, put
// in m_Objects. A test that creates an object directly must push the ID itself, or TearDown will
// not destroy it.
class BillboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capture lives until the end of SetUp, so messages logged while the object model
        // starts are held here and not mixed with a test's own.
        LogCapture quiet;
        EnsureObjectModel();
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may already have destroyed an object.
        // Such an ID no longer resolves and is skipped, where a stored pointer would dangle.
        for (int32_t id : m_Objects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObjectHighLevel(o, true);
    }
    // A quad billboard (four corners, two triangles) of the given size with a material.
    BillboardAsset* MakeAsset(float width = 2, float height = 4, float bottom = 1)
    {
        BillboardAsset* asset = Object::Produce<BillboardAsset>();
        m_Objects.push_back(asset->GetInstanceID());
        SharedBillboardData& d = asset->GetDataForWrite();
        d.width = width;
        d.height = height;
        d.bottom = bottom;
        // The corners go round the unit square, and the two triangles 0,1,2 and 0,2,3 share the
        // diagonal from corner 0 to corner 2. Tests rely on the four vertices and six indices per
        // billboard.
        const Vector2f corners[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1) };
        d.vertices.assign(corners, corners + 4);
        const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
        d.indices.assign(indices, indices + 6);
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Objects.push_back(material->GetInstanceID());
        // The asset refers to its material by instance ID, so the material is a separate object
        // with its own entry in m_Objects.
        asset->SetMaterialID(material->GetInstanceID());
        return asset;
    }
    // Puts a renderer on a new game object and gives it the asset. Just the game object's ID is
    // recorded, since the component belongs to it and goes with it.
    BillboardRenderer* MakeRenderer(BillboardAsset* asset)
    {
        GameObject* go = CreateGameObject("billboard", "Transform", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        BillboardRenderer* r = static_cast<BillboardRenderer*>(AddComponent(*go, BillboardRenderer::GetTypeStatic()));
        r->SetBillboard(asset);
        return r;
    }
    // The asset read back from its own stored bytes, with the geometry changed first.
    BillboardAsset* Reload(BillboardAsset& source, std::string& log)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        WriteObjectToVector(source, data, 0);
        BillboardAsset* copy = Object::Produce<BillboardAsset>();
        m_Objects.push_back(copy->GetInstanceID());
        // Capturing starts after the write, so the log handed back holds what reading the copy
        // reported and nothing from storing the source.
        LogCapture capture;
        ReadObjectFromVector(*copy, data, 0);
        for (const CapturedLog& e : capture.Entries())
            log += e.message + "\n";
        return copy;
    }
    std::vector<int32_t> m_Objects;
};

// Builds one instance per pointer, at the origin with both scales 1 and the other two parameters
// 0. The instances point at the asset data without owning it, so that data must outlive them.
std::vector<BillboardInstance> Instances(const std::vector<const SharedBillboardData*>& assets)
{
    std::vector<BillboardInstance> out;
    for (const SharedBillboardData* d : assets)
        out.push_back(BillboardInstance{ d, { 0, 0, 0 }, { 1, 1, 0, 0 } });
    return out;
}
} // namespace billboard_tests

using namespace billboard_tests;

TEST_F(BillboardTest, BatchesHoldOneAssetUpToSixteenBitIndicesAndDrawEveryBillboardOnce)
{
    BillboardAsset* a = MakeAsset();
    BillboardAsset* b = MakeAsset();
    const SharedBillboardData* A = &a->GetData();
    const SharedBillboardData* B = &b->GetData();
    dynamic_array<uint32_t> order(kMemTempAlloc);
    dynamic_array<BillboardBatch> batches(kMemTempAlloc);

    // Assets alternate on purpose: grouping has to collect instances 0, 2 and 4 for A and 1 and 3
    // for B, although no two neighbours share an asset.
    std::vector<BillboardInstance> mixed = Instances({ A, B, A, B, A });
    FormBillboardBatches(mixed.data(), mixed.size(), order, batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].data, A);
    EXPECT_EQ(batches[0].count, 3u);
    EXPECT_EQ(batches[1].count, 2u);
    // The order array lists instance indices batch after batch. Batches appear in the order their
    // asset is first met, and instances keep their relative order within a batch.
    const uint32_t expectedOrder[] = { 0, 2, 4, 1, 3 };
    ASSERT_EQ(order.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(order[i], expectedOrder[i]);

    // With four vertices each, 16383 billboards use 65532 vertices, and one more would make 65536,
    // over the limit of 65535. The remaining 20000 - 16383 = 3617 go to a second batch of the same
    // asset. The output arrays are reused, so this also shows that each call replaces the earlier
    // result.
    std::vector<BillboardInstance> many = Instances(std::vector<const SharedBillboardData*>(20000, A));
    FormBillboardBatches(many.data(), many.size(), order, batches);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, 16383u);
    EXPECT_EQ(batches[1].count, 3617u);

    // Non-positive scales are skipped.
    mixed[1].params[0] = 0.0f;
    // Instance 1 now has a zero first scale and instance 2 a negative second one. Either is enough
    // to drop an instance, which leaves three of the five in the order.
    mixed[2].params[1] = -1.0f;
    FormBillboardBatches(mixed.data(), mixed.size(), order, batches);
    EXPECT_EQ(order.size(), 3u);
}

// The job count is the number of whole 512s in the batch, with a minimum of one. So 1023 stays in
// one job, 1024 makes two, and 1500 makes two of 750 instead of a full one and a small rest. For
// 1537 the three jobs get 512, 512 and 513, the odd billboard falling to the last.
TEST(BillboardJobs, ABatchSplitsIntoJobsOfAboutFiveHundredBillboards)
{
    struct Case
    {
        uint32_t m;
        std::vector<uint32_t> counts;
    } cases[] = { { 1500, { 750, 750 } }, { 1023, { 1023 } }, { 1024, { 512, 512 } }, { 1, { 1 } }, { 1537, { 512, 512, 513 } } };
    dynamic_array<uint32_t> firsts(kMemTempAlloc), counts(kMemTempAlloc);
    for (const Case& c : cases)
    {
        SplitBillboardJobs(c.m, firsts, counts);
        ASSERT_EQ(counts.size(), c.counts.size()) << c.m;
        uint32_t next = 0;
        for (size_t j = 0; j < counts.size(); ++j)
        {
            EXPECT_EQ(counts[j], c.counts[j]) << c.m;
            // Each job must start where the one before it ended, so that no billboard is skipped
            // or filled twice.
            EXPECT_EQ(firsts[j], next) << c.m;
            next += counts[j];
        }
    }
}

TEST_F(BillboardTest, GeometryRebasesEveryIndexAndCarriesPositionCornerAndParameters)
{
    BillboardAsset* asset = MakeAsset();
    SharedBillboardData& d = asset->GetDataForWrite();
    // Three indices against four vertices keep the two strides apart: the second billboard must
    // advance by four vertices but by three indices. Leaving out corner 2 also shows that indices
    // are copied from the asset and not generated.
    const uint16_t odd[3] = { 0, 1, 3 };
    d.indices.assign(odd, odd + 3);
    std::vector<BillboardInstance> instances = Instances({ &d, &d });
    instances[1].position[0] = 7.0f;
    instances[1].params[2] = 0.5f;
    const uint32_t order[2] = { 0, 1 };
    // Room for two billboards of four corners, at nine floats per vertex.
    std::vector<float> vertices(2 * 4 * 9);
    std::vector<uint16_t> indices(6);
    // Fills the two billboards starting at entry 0 of the order, with 8 as the first vertex
    // number. Indices 0, 1, 3 become 8, 9, 11 for the first and, four vertices later, 12, 13, 15
    // for the second.
    FillBillboardGeometry(instances.data(), order, 0, 2, 8, vertices.data(), indices.data());
    const uint16_t expected[6] = { 8, 9, 11, 12, 13, 15 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], expected[i]);
    // Skips the four vertices of billboard 0 and two of billboard 1, which is float 54. From there
    // floats 0 to 2 are the position, 3 and 4 the corner, and the parameters begin at 5, so
    // params[2] is found at 7.
    const float* second = vertices.data() + 4 * 9 + 2 * 9; // billboard 1, corner 2
    EXPECT_EQ(second[0], 7.0f);
    EXPECT_EQ(second[3], 1.0f);
    EXPECT_EQ(second[4], 1.0f);
    EXPECT_EQ(second[5], 1.0f);
    EXPECT_EQ(second[7], 0.5f);
}

// Geometry no batch can index is refused at load, and its renderers queue nothing.
TEST_F(BillboardTest, AssetsWithoutVerticesTooManyOrIndicesPastTheEndKeepNoGeometry)
{
    // A null message marks the case that must load without any log output. The pair with indices 4
    // and 3 on four vertices sits on either side of the limit: 3 is the last usable index.
    struct Case
    {
        const char* name;
        size_t vertices;
        uint16_t badIndex;
        const char* message;
    } cases[] = {
        { "none", 0, 0, "has no vertices" },
        { "too many", 65536, 0, "has more than 65535 vertices" },
        { "index past the end", 4, 4, "has an index at or beyond its vertex count" },
        { "good", 4, 3, nullptr },
    };
    for (const Case& c : cases)
    {
        BillboardAsset* source = MakeAsset();
        source->SetName(c.name);
        SharedBillboardData& d = source->GetDataForWrite();
        // The vertex positions are irrelevant here, so they may all be zero; the checks depend on
        // the count and on the index written next.
        d.vertices.resize_initialized(c.vertices, Vector2f(0, 0));
        d.indices.back() = c.badIndex;
        std::string log;
        BillboardAsset* loaded = Reload(*source, log);
        if (c.message != nullptr)
        {
            // The text is searched for as a part of the log, so the message may carry more around
            // it, such as the asset's name.
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
            EXPECT_TRUE(loaded->GetData().vertices.empty()) << c.name;
            EXPECT_TRUE(loaded->GetData().indices.empty()) << c.name;
        }
        else
            EXPECT_TRUE(log.empty()) << log;
        // A refused asset can still be assigned to a renderer. With its geometry emptied it must
        // add no node, while the good asset adds exactly one.
        BillboardRenderer* r = MakeRenderer(loaded);
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { r };
        queue.AddVisibleRenderers(list, nullptr, 1);
        EXPECT_EQ(queue.GetNodeCount(), c.message != nullptr ? 0u : 1u) << c.name;
    }
}

// With width 2, height 4 and bottom 1, the local centre is at y = 1 + 4 / 2 = 3. The depth extent
// equals the half width, 1, because the quad can turn to face any side.
TEST_F(BillboardTest, BoundsAndPlacementFollowTheTransformWithDepthScaledByX)
{
    BillboardAsset* asset = MakeAsset(2, 4, 1);
    const AABB local = asset->GetBounds();
    EXPECT_EQ(local.m_Center.y, 3.0f);
    EXPECT_EQ(local.m_Extent.x, 1.0f);
    EXPECT_EQ(local.m_Extent.z, 1.0f);
    BillboardRenderer* r = MakeRenderer(asset);
    Transform& t = *r->GetTransformPtr();
    // Three different scales show which axis is used where. The centre height becomes 3 * 2 = 6
    // and the vertical extent 2 * 2 = 4, while both horizontal extents become 1 * 3 = 3; the z
    // scale of 5 has no effect on the depth.
    t.SetLocalScale(Vector3f(3, 2, 5));
    t.SetPosition(Vector3f(10, 0, 0));
    // The world bounds are read after this update, which brings the renderer's data in line with
    // the changed transform.
    r->UpdateTransformState(1);
    const AABB& world = r->GetRendererData().worldAABB;
    EXPECT_FLOAT_EQ(world.m_Center.x, 10.0f);
    EXPECT_FLOAT_EQ(world.m_Center.y, 6.0f);
    EXPECT_FLOAT_EQ(world.m_Extent.x, 3.0f);
    EXPECT_FLOAT_EQ(world.m_Extent.y, 4.0f);
    EXPECT_FLOAT_EQ(world.m_Extent.z, 3.0f);

    // The rotation is reported within one full turn from zero: 450 degrees wraps to 90, or about
    // 1.5708 radians, and -90 becomes 270, or about 4.7124.
    struct Yaw
    {
        float degrees, radians;
    } yaws[] = { { 450.0f, 1.5707964f }, { -90.0f, 4.712389f } };
    for (const Yaw& y : yaws)
    {
        t.SetRotation(EulerToQuaternion(Vector3f(0, y.degrees * 3.14159265f / 180.0f, 0)));
        r->UpdateTransformState(2);
        EXPECT_NEAR(r->GetRotation(), y.radians, 1e-4f) << y.degrees;
    }
}

TEST_F(BillboardTest, CameraAxesFaceTheViewAndAVerticalViewUsesItsOwnXAxis)
{
    Matrix4x4f view;
    view.SetIdentity(); // looking along z
    // Row 2 of the view is (0, 0, 1) here. The tangent lies level and at right angles to it, along
    // -x, and the angle of that row in the xz plane is a quarter turn.
    BillboardCameraAxes axes = ComputeBillboardCameraAxes(view);
    EXPECT_NEAR(axes.tangent.x, -1.0f, 1e-6f);
    EXPECT_NEAR(axes.angle, 3.14159265f * 0.5f, 1e-5f);
    Matrix4x4f down;
    down.SetIdentity();
    // Row 2 becomes (0, -1, 0), which has no horizontal part to take a tangent from, so row 0 is
    // used. Its values 0.6 and 0.8 already have unit length and match neither the world axes nor
    // the earlier result.
    down.Get(2, 0) = 0;
    down.Get(2, 1) = -1;
    down.Get(2, 2) = 0;
    down.Get(0, 0) = 0.6f;
    down.Get(0, 2) = 0.8f;
    axes = ComputeBillboardCameraAxes(down);
    EXPECT_FLOAT_EQ(axes.tangent.x, 0.6f);
    EXPECT_FLOAT_EQ(axes.tangent.z, 0.8f);
}

// A shadow-map render sets its own view inside the scope; the camera's keyword and vectors come
// back at its end. A scope that set nothing restores nothing.
TEST_F(BillboardTest, TheCameraParamsScopeRestoresTheCameraViewOnlyWhenItSetAnother)
{
    const int32_t keyword = ShaderKeywordRegistry::FindOrAdd("BILLBOARD_FACE_CAMERA_POS");
    int tangent = -1, params = -1;
    // The lookups are asserted because the indices are used directly below; going on with -1 would
    // read outside the values.
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_BillboardTangent", &tangent));
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_BillboardCameraParams", &params));
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    Matrix4x4f cameraView;
    cameraView.SetIdentity();
    SetBillboardCameraParams(keywords, values, true, cameraView, Vector3f(1, 2, 3));
    // The parameter vector is the camera position followed by the angle of its view, which is half
    // of pi for the identity matrix.
    const std::vector<float> cameraParams{ 1, 2, 3, 3.14159265f * 0.5f };
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(std::vector<float>(values.GetVector(params), values.GetVector(params) + 4), cameraParams);
    EXPECT_NEAR(values.GetVector(tangent)[0], -1.0f, 1e-6f);
    {
        BillboardCameraParamsScope scope(keywords, values);
        Matrix4x4f lightView; // looking along x
        lightView.SetIdentity();
        lightView.Get(0, 0) = 0;
        lightView.Get(0, 2) = -1;
        lightView.Get(2, 0) = 1;
        lightView.Get(2, 2) = 0;
        // All three pieces of state change here: the keyword goes off, the position becomes 9, 9,
        // 9 and the tangent turns to +z. The checks after the scope would therefore notice any one
        // of them left behind.
        scope.Set(false, lightView, Vector3f(9, 9, 9));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(values.GetVector(params)[0], 9.0f);
        EXPECT_NEAR(values.GetVector(tangent)[2], 1.0f, 1e-6f);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    EXPECT_EQ(std::vector<float>(values.GetVector(params), values.GetVector(params) + 4), cameraParams);
    EXPECT_NEAR(values.GetVector(tangent)[0], -1.0f, 1e-6f);
    {
        // The keyword is switched off directly and not through the scope. It has to stay off
        // afterwards; a scope that restored unconditionally would turn it on again.
        BillboardCameraParamsScope untouched(keywords, values);
        keywords.Disable(keyword);
    }
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST_F(BillboardTest, DeletingTheAssetLeavesTheRendererWithoutSlotsOrNodes)
{
    BillboardAsset* asset = MakeAsset();
    // Two renderers share the asset, so its destruction has to reach every user and not just the
    // first or last one attached.
    BillboardRenderer* renderers[] = { MakeRenderer(asset), MakeRenderer(asset) };
    for (BillboardRenderer* r : renderers)
        EXPECT_EQ(r->GetMaterialCount(), 1);
    DestroyObjectHighLevel(asset, true);
    RenderNodeQueue queue(kMemDefault);
    for (BillboardRenderer* r : renderers)
    {
        EXPECT_EQ(r->GetCachedAsset(), nullptr);
        EXPECT_EQ(r->GetMaterialCount(), 0);
        BaseRenderer* list[] = { r };
        queue.AddVisibleRenderers(list, nullptr, 1);
    }
    EXPECT_EQ(queue.GetNodeCount(), 0u);
    // Neither still hangs on the freed asset: taking a new one and going away is safe.
    BillboardAsset* next = MakeAsset();
    renderers[0]->SetBillboard(next);
    EXPECT_EQ(renderers[0]->GetCachedAsset(), next);
    DestroyObjectHighLevel(renderers[1]->GetGameObjectPtr(), true);
}

// Runs the same test body with and without a job queue, as the parameter selects, so the drawn
// result must not depend on whether worker threads exist.
class BillboardBatchJobs : public BillboardTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        BillboardTest::SetUp();
        if (GetParam())
            CreateJobQueue("Billboard Jobs Test", "Worker Thread", 2);
    }
    void TearDown() override
    {
        // The queue is taken down before the base class destroys the objects, the reverse of the
        // order in SetUp.
        if (GetParam())
            DestroyJobQueue();
        BillboardTest::TearDown();
    }
};

TEST_P(BillboardBatchJobs, ARunOfNodesDrawsOneChunkPerAssetFilledByJobs)
{
    BillboardAsset* a = MakeAsset();
    BillboardAsset* b = MakeAsset();
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 1200; ++i)
    {
        // Every third renderer uses b, which gives 800 billboards of a and 400 of b, interleaved.
        // Each is placed at x = i, so a vertex in the output tells which renderer it came from.
        BillboardRenderer* r = MakeRenderer(i % 3 == 2 ? b : a);
        r->GetTransformPtr()->SetPosition(Vector3f(static_cast<float>(i), 0, 0));
        r->UpdateTransformState(1);
        renderers.push_back(r);
    }
    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(renderers.data(), nullptr, renderers.size());
    ASSERT_EQ(queue.GetNodeCount(), 1200u);
    // The asset changes while its nodes are queued: they keep drawing the old geometry.
    a->GetDataForWrite().width = 99.0f;

    gfxtest::DrawRecordingDevice device;
    BatchRunContext context;
    context.device = &device;
    context.nodes = queue.GetNodes();
    std::vector<BatchPair> pairs;
    for (int i = 0; i < 1200; ++i)
        pairs.push_back(BatchPair{ i, 0 });
    BatchRun run;
    run.pairs = pairs.data();
    run.count = 1200;
    DrawBillboardBatch(context, run, 0x19);
    gfxtest::ChunkRecordingVBO& vbo = device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 2u);
    ASSERT_EQ(vbo.draws.size(), 2u);
    // One draw covers each asset: 800 quads make 3200 vertices and 4800 indices for a, and 400
    // quads make 1600 vertices for b.
    EXPECT_EQ(vbo.draws[0].ranges[0].vertexCount, 800u * 4);
    EXPECT_EQ(vbo.draws[0].ranges[0].indexCount, 800u * 6);
    EXPECT_EQ(vbo.draws[1].ranges[0].vertexCount, 400u * 4);
    const gfxtest::ChunkRecordingVBO::Chunk& chunk = *vbo.chunks[0];
    EXPECT_EQ(chunk.committedVertices, 3200);
    // The last billboard of the first batch (renderer 1198): x position, last index rebased.
    const float* last = reinterpret_cast<const float*>(chunk.vertices.data()) + (799 * 4 + 3) * 9;
    // Renderer 1199 uses b because 1199 % 3 is 2, so 1198 is the last to use a and takes place 799
    // in its batch. Its fourth corner is vertex 799 * 4 + 3 = 3199.
    EXPECT_EQ(last[0], 1198.0f);
    EXPECT_EQ(chunk.indices[799 * 6 + 5], 799 * 4 + 3);
    EXPECT_EQ(a->GetData().width, 99.0f);
}

INSTANTIATE_TEST_SUITE_P(Workers, BillboardBatchJobs, ::testing::Bool());

namespace billboard_tests
{
// An asset as version 1 stored it: the rotation flags apart from the rectangles.
struct StoredBillboardV1
{
    core::string name = "old";
    float width = 1, bottom = 0, height = 1;
    dynamic_array<Vector4f> images{ kMemTempAlloc };
    dynamic_array<bool> rotated{ kMemTempAlloc };
    dynamic_array<Vector2f> vertices{ kMemTempAlloc };
    dynamic_array<uint16_t> indices{ kMemTempAlloc };
    PPtr<Material> material;
    static const char* GetTypeString() { return "BillboardAsset"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(name, "m_Name");
        t.Transfer(width, "width");
        t.Transfer(bottom, "bottom");
        t.Transfer(height, "height");
        t.Transfer(images, "imageTexCoords");
        t.Transfer(rotated, "rotated");
        t.Transfer(vertices, "vertices");
        t.Transfer(indices, "indices");
        t.Align();
        t.Transfer(material, "material");
    }
};
} // namespace billboard_tests

TEST_F(BillboardTest, VersionOneRotationFlagsNegateTheRotatedImages)
{
    StoredBillboardV1 stored;
    // Two images but a single flag: the first is rotated, and the second has no flag at all and
    // must be read as not rotated.
    stored.images.push_back(Vector4f(0.5f, 0.5f, 0.25f, 0.25f));
    stored.images.push_back(Vector4f(0, 0, 0.5f, 0.5f));
    stored.rotated.push_back(true);
    stored.vertices.push_back(Vector2f(0, 0));
    stored.indices.push_back(0);
    // The tree describes the layout of the bytes, which lets the reader match stored fields by
    // name instead of assuming the current layout.
    TypeTree tree;
    transfertest::GenerateTree(stored, tree);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    BillboardAsset* asset = Object::Produce<BillboardAsset>();
    m_Objects.push_back(asset->GetInstanceID());
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    ReadObjectSafe(*asset, tree, reader, 0, data.size(), 0);
    const dynamic_array<Vector4f>& images = asset->GetData().imageTexCoords;
    ASSERT_EQ(images.size(), 2u);
    // A rotated image is marked by negative sizes, so 0.25 becomes -0.25 in z and w while the
    // position in x and y is kept.
    EXPECT_EQ(images[0].z, -0.25f);
    EXPECT_EQ(images[0].w, -0.25f);
    EXPECT_EQ(images[0].x, 0.5f);
    EXPECT_EQ(images[1].z, 0.5f);
    EXPECT_EQ(images[1].w, 0.5f);
}
