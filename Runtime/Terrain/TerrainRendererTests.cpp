// The patch quad tree: level-of-detail selection, the restriction of level differences within a
// tree and across linked trees, the stitch masks and their index patterns, crack-free borders,
// and the pooled buffers of drawn nodes.
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/SharedGfxBuffer.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace terrainrenderertests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

TerrainLODCamera View(const Vector3f& position, float pixelHeight = 1080.0f)
{
    TerrainLODCamera view;
    view.position = position;
    view.nearClip = 0.3f;
    view.fieldOfView = 60.0f;
    view.pixelHeight = pixelHeight;
    return view;
}

int CountDrawn(const TerrainRenderer& r, int32_t level = -1)
{
    int n = 0;
    for (const QuadTreeNode& node : r.nodes)
        n += node.state == kQuadTreeNodeDrawn && (level < 0 || node.level == level) ? 1 : 0;
    return n;
}

// Sets a cut by hand: every node listed as drawn is drawn, its ancestors split, everything else
// not drawn.
void SetCut(TerrainRenderer& r, const std::vector<std::array<int32_t, 3>>& drawn)
{
    for (QuadTreeNode& node : r.nodes)
        node.state = kQuadTreeNodeNotDrawn;
    for (const auto& d : drawn)
    {
        r.FindNode(d[0], d[1], d[2])->state = kQuadTreeNodeDrawn;
        for (int32_t x = d[0] / 2, y = d[1] / 2, level = d[2] + 1; level <= r.levels; x /= 2, y /= 2, ++level)
            r.FindNode(x, y, level)->state = kQuadTreeNodeSplit;
    }
}

// Every drawn node's side neighbours are drawn at its level, split, or drawn one level coarser.
void ExpectNeighboursWithinOneLevel(TerrainRenderer& r)
{
    for (const QuadTreeNode& node : r.nodes)
    {
        if (node.state != kQuadTreeNodeDrawn)
            continue;
        for (int direction = 0; direction < 4; ++direction)
        {
            TerrainRenderer* tree = nullptr;
            const QuadTreeNode* n = r.GetNeighbourNodeAndTree(node, direction, tree);
            if (n == nullptr || n->state != kQuadTreeNodeNotDrawn)
                continue;
            const QuadTreeNode* parent = tree->FindNode(n->x / 2, n->y / 2, n->level + 1);
            EXPECT_TRUE(parent != nullptr && parent->state == kQuadTreeNodeDrawn)
                << "node (" << node.x << ", " << node.y << ", " << node.level << ") direction " << direction;
        }
    }
}

// A triangle's signed area in the (i, j) plane of the patch grid.
float SignedArea(uint32_t a, uint32_t b, uint32_t c)
{
    const float ai = float(a / 17), aj = float(a % 17), bi = float(b / 17), bj = float(b % 17), ci = float(c / 17), cj = float(c % 17);
    return 0.5f * ((bi - ai) * (cj - aj) - (bj - aj) * (ci - ai));
}

bool Contains(uint32_t a, uint32_t b, uint32_t c, float pi, float pj)
{
    auto edge = [](float ai, float aj, float bi, float bj, float pi, float pj) { return (bi - ai) * (pj - aj) - (bj - aj) * (pi - ai); };
    const float ai = float(a / 17), aj = float(a % 17), bi = float(b / 17), bj = float(b % 17), ci = float(c / 17), cj = float(c % 17);
    const float e0 = edge(ai, aj, bi, bj, pi, pj), e1 = edge(bi, bj, ci, cj, pi, pj), e2 = edge(ci, cj, ai, aj, pi, pj);
    return (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
}

// A device that keeps what its buffers are given.
class BufferDevice : public gfxtest::CountingGfxDevice
{
public:
    BufferDevice() : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(this); }
    ~BufferDevice() override { gfxtest::GiveBackMainDevice(this, m_Previous); }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        Count("UpdateBuffer");
        auto* memory = static_cast<gfxtest::MemoryBuffer*>(buffer);
        std::memcpy(memory->bytes.data(), data, memory->bytes.size());
    }

private:
    GfxDevice* m_Previous;
};
} // namespace terrainrenderertests

using namespace terrainrenderertests;

TEST(TerrainRenderer, SelectionRefinesByScreenSpaceError)
{
    TerrainScope scope;
    TerrainData* flat = scope.MakeData(2, Vector3f(1, 10, 1));
    TerrainData* hilly = scope.MakeData(2, Vector3f(1, 40, 1), [](int32_t x, int32_t z) { return int16_t(((x * 7919 + z * 104729) % 97) * 300); });
    struct Case
    {
        const char* name;
        TerrainData* data;
        Vector3f camera;
        int32_t maximumLOD;
        float pixelError;
        int drawnRoot, drawnFinest;
    };
    const Case cases[] = {
        { "a flat map far away: the root alone", flat, Vector3f(1000, 0, 1000), 0, 5.0f, 1, 0 },
        { "a flat map, camera inside: the patch under it split to the finest level", flat, Vector3f(8, 0, 8), 0, 1e9f, 0, 4 },
        { "a maximum LOD above the level count: the root alone", hilly, Vector3f(8, 5, 8), 5, 1.0f, 1, 0 },
        { "a hilly map close by: finest patches drawn", hilly, Vector3f(40, 20, 40), 0, 1.0f, 0, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainRenderer r(c.data->GetInstanceID(), Vector3f(0, 0, 0));
        ASSERT_EQ(21u, r.nodes.size());
        r.UpdateLOD(View(c.camera), c.maximumLOD, c.pixelError, 1000.0f);
        EXPECT_EQ(c.drawnRoot, r.GetRoot().state == kQuadTreeNodeDrawn ? 1 : 0);
        if (c.drawnFinest >= 0)
        {
            EXPECT_EQ(c.drawnFinest, CountDrawn(r, 0));
        }
        else
        {
            EXPECT_GT(CountDrawn(r, 0), 0);
        }
        if (c.drawnFinest == 4)
        {
            EXPECT_EQ(kQuadTreeNodeSplit, r.FindNode(0, 0, 1)->state);
            EXPECT_EQ(3, CountDrawn(r, 1)) << "the other quarters stay coarse";
        }
    }
}

TEST(TerrainRenderer, AMaximumLODStopsTheSplitsAboveTheFinestLevels)
{
    TerrainScope scope;
    TerrainData* flat = scope.MakeData(3);
    TerrainRenderer r(flat->GetInstanceID(), Vector3f(0, 0, 0));
    // A camera inside the bounds splits down to the maximum level whatever the pixel error.
    for (int32_t maximum : { 0, 1, 2 })
    {
        SCOPED_TRACE(maximum);
        r.UpdateLOD(View(Vector3f(60, 0, 60)), maximum, 1e9f, 0.0f);
        EXPECT_EQ(maximum, r.maxLevel);
        EXPECT_EQ(kQuadTreeNodeDrawn, r.FindNode(60 >> (4 + maximum), 60 >> (4 + maximum), maximum)->state);
        for (int32_t level = 0; level < maximum; ++level)
            EXPECT_EQ(0, CountDrawn(r, level));
    }
    r.UpdateLOD(View(Vector3f(60, 0, 60)), -3, 1e9f, 0.0f);
    EXPECT_EQ(0, r.maxLevel);
}

TEST(TerrainRenderer, TheErrorFactorTurnsPixelsIntoDistance)
{
    TerrainScope scope;
    TerrainRenderer r(scope.MakeData(0)->GetInstanceID(), Vector3f(0, 0, 0));
    r.UpdateLOD(View(Vector3f(0, 0, 0), 1080.0f), 0, 5.0f, 200.0f);
    EXPECT_NEAR(187.06f, r.errorFactor, 0.01f);
    EXPECT_FLOAT_EQ(40000.0f, r.sqrBaseMapDistance);
    r.UpdateLOD(View(Vector3f(0, 0, 0)), 0, 5.0f, std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isinf(r.sqrBaseMapDistance)) << "the largest float: every drawn node is near";
}

TEST(TerrainRenderer, ANodeBesideARegionTwoLevelsCoarserSplitsItsAncestor)
{
    TerrainScope scope;
    // One tree of three levels: (3, 0) of level 0 drawn beside (1, 0) of level 2.
    TerrainRenderer single(scope.MakeData(3)->GetInstanceID(), Vector3f(0, 0, 0));
    SetCut(single, { { 3, 0, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 3, 1, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 1, 1, 1 }, { 1, 0, 2 }, { 0, 1, 2 }, { 1, 1, 2 } });
    single.RestrictLODDifference(single.GetRoot());
    EXPECT_EQ(kQuadTreeNodeSplit, single.FindNode(1, 0, 2)->state);
    EXPECT_EQ(kQuadTreeNodeDrawn, single.FindNode(2, 0, 1)->state);
    ExpectNeighboursWithinOneLevel(single);

    // Two trees of two levels side by side: the left one's border node at level 0 splits the
    // right one's root.
    TerrainData* data = scope.MakeData(2);
    TerrainRenderer left(data->GetInstanceID(), Vector3f(0, 0, 0)), right(data->GetInstanceID(), Vector3f(64, 0, 0));
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    SetCut(left, { { 3, 0, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 3, 1, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 1, 1, 1 } });
    SetCut(right, { { 0, 0, 2 } });
    left.RestrictLODDifference(left.GetRoot());
    EXPECT_EQ(kQuadTreeNodeSplit, right.GetRoot().state);
    EXPECT_EQ(kQuadTreeNodeDrawn, right.FindNode(0, 0, 1)->state);
    EXPECT_EQ(0, CountDrawn(right, 0));
}

// Whatever the camera, a selection followed by the restriction leaves no drawn node beside one
// two levels coarser, also across a link.
TEST(TerrainRenderer, RestrictionHoldsForEveryCameraPosition)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(3, Vector3f(1, 60, 1), [](int32_t x, int32_t z) { return int16_t(((x * 31 + z * 17) % 23) * 700); });
    TerrainRenderer a(data->GetInstanceID(), Vector3f(0, 0, 0)), b(data->GetInstanceID(), Vector3f(128, 0, 0));
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    for (float x = -20.0f; x <= 280.0f; x += 37.0f)
        for (float z = -10.0f; z <= 140.0f; z += 29.0f)
        {
            SCOPED_TRACE(x * 1000 + z);
            a.UpdateLOD(View(Vector3f(x, 30, z)), 0, 2.0f, 100.0f);
            b.UpdateLOD(View(Vector3f(x, 30, z)), 0, 2.0f, 100.0f);
            a.RestrictLODDifference(a.GetRoot());
            b.RestrictLODDifference(b.GetRoot());
            ExpectNeighboursWithinOneLevel(a);
            ExpectNeighboursWithinOneLevel(b);
        }
}

TEST(TerrainRenderer, EveryStitchMaskTilesThePatchOnceWithOneWinding)
{
    for (int32_t mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        dynamic_array<uint32_t> list(kMemTempAlloc);
        BuildPatchTriangleList(mask, list);
        const int stitched = 4 - __builtin_popcount(uint32_t(mask));
        ASSERT_EQ(size_t(3 * (512 - 8 * stitched)), list.size());
        double area = 0.0;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            const float a = SignedArea(list[t], list[t + 1], list[t + 2]);
            ASSERT_LT(a, 0.0f) << "triangle " << t / 3;
            area += a;
        }
        EXPECT_DOUBLE_EQ(-256.0, area);
        // Points inside every quad, on no edge or diagonal of any pattern: each lies in exactly
        // one triangle.
        for (int32_t i = 0; i < 16; ++i)
            for (int32_t j = 0; j < 16; ++j)
                for (const auto& p : { std::array<float, 2>{ 0.3f, 0.55f }, std::array<float, 2>{ 0.8f, 0.35f }, std::array<float, 2>{ 0.15f, 0.9f } })
                {
                    int inside = 0;
                    for (size_t t = 0; t < list.size(); t += 3)
                    {
                        // The triangles lie within two quads of their first vertex.
                        const int32_t ti = int32_t(list[t] / 17), tj = int32_t(list[t] % 17);
                        if (std::abs(ti - i) > 2 || std::abs(tj - j) > 2)
                            continue;
                        inside += Contains(list[t], list[t + 1], list[t + 2], float(i) + p[0], float(j) + p[1]) ? 1 : 0;
                    }
                    ASSERT_EQ(1, inside) << "quad (" << i << ", " << j << ")";
                }
        // A stitched side uses its even vertices only; a full side all 17.
        for (int side = 0; side < 4; ++side)
        {
            std::set<int32_t> used;
            for (uint32_t v : list)
            {
                const int32_t i = int32_t(v / 17), j = int32_t(v % 17);
                const int32_t along = side < 2 ? j : i;
                const bool onSide = side == 0 ? i == 0 : side == 1 ? i == 16 : side == 2 ? j == 16 : j == 0;
                if (onSide)
                    used.insert(along);
            }
            const bool full = (mask & (1 << side)) != 0;
            EXPECT_EQ(full ? 17u : 9u, used.size()) << "side " << side;
            for (int32_t along : used)
            {
                EXPECT_TRUE(full || along % 2 == 0) << "side " << side << " vertex " << along;
            }
        }
        // The cached strip draws the same triangles.
        uint32_t count = 0;
        const uint16_t* strip = GetPatchIndexStrip(mask, count);
        ASSERT_NE(nullptr, strip);
        dynamic_array<uint16_t> restored(kMemTempAlloc);
        Destripify(strip, count, restored);
        auto canonical = [](uint32_t a, uint32_t b, uint32_t c) {
            // The rotation that starts at the smallest index keeps the winding.
            if (b < a && b < c)
                return std::array<uint32_t, 3>{ b, c, a };
            if (c < a && c < b)
                return std::array<uint32_t, 3>{ c, a, b };
            return std::array<uint32_t, 3>{ a, b, c };
        };
        std::multiset<std::array<uint32_t, 3>> expected, drawn;
        for (size_t t = 0; t < list.size(); t += 3)
            expected.insert(canonical(list[t], list[t + 1], list[t + 2]));
        for (size_t t = 0; t + 2 < restored.size(); t += 3)
            drawn.insert(canonical(restored[t], restored[t + 1], restored[t + 2]));
        EXPECT_TRUE(expected == drawn);
    }
}

// Two linked terrains of one resolution: along their shared border both sides draw the same
// points whatever their levels, and the border normals agree.
TEST(TerrainRenderer, LinkedTerrainsShowNoCrackAndAgreeOnTheirBorderNormals)
{
    TerrainScope scope;
    auto ridge = [](int32_t offset) {
        return [offset](int32_t x, int32_t z) { return int16_t(((x + offset) * 13 + z * 29) % 40 * 500 + (x + offset) * 20); };
    };
    TerrainData* leftData = scope.MakeData(2, Vector3f(1, 50, 1), ridge(0));
    TerrainData* rightData = scope.MakeData(2, Vector3f(1, 50, 1), ridge(64));
    TerrainRenderer left(leftData->GetInstanceID(), Vector3f(0, 0, 0)), right(rightData->GetInstanceID(), Vector3f(64, 0, 0));
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    // The camera close to the left terrain: it is drawn finer than the right one.
    const TerrainLODCamera camera = View(Vector3f(50, 40, 30));
    left.UpdateLOD(camera, 0, 1.0f, 100.0f);
    right.UpdateLOD(camera, 0, 1.0f, 100.0f);
    left.RestrictLODDifference(left.GetRoot());
    right.RestrictLODDifference(right.GetRoot());
    // The points each side draws along x = 64 (world z, height), from its drawn border nodes.
    auto borderPoints = [](TerrainRenderer& r, int side) {
        std::set<std::pair<int32_t, int32_t>> points;
        const Heightmap& h = r.GetTerrainData()->GetHeightmap();
        for (const QuadTreeNode& node : r.nodes)
        {
            const int32_t n = 1 << (r.levels - node.level);
            if (node.state != kQuadTreeNodeDrawn || node.x != (side == TerrainRenderer::kRight ? n - 1 : 0))
                continue;
            const int32_t mask = r.GetStitchMask(node);
            const int32_t t = 1 << node.level, step = (mask & (1 << side)) != 0 ? 1 : 2;
            const int32_t x = side == TerrainRenderer::kRight ? 64 : 0;
            for (int32_t j = 0; j <= 16; j += step)
            {
                const int32_t z = (16 * node.y + j) * t;
                points.insert({ z, h.GetRawHeight(x, z) });
            }
        }
        return points;
    };
    const auto fromLeft = borderPoints(left, TerrainRenderer::kRight);
    const auto fromRight = borderPoints(right, TerrainRenderer::kLeft);
    EXPECT_FALSE(fromLeft.empty());
    EXPECT_TRUE(fromLeft == fromRight) << fromLeft.size() << " points from the left, " << fromRight.size() << " from the right";

    const Heightmap& lh = leftData->GetHeightmap();
    const Heightmap& rh = rightData->GetHeightmap();
    for (int32_t z = 1; z < 64; z += 7)
    {
        SCOPED_TRACE(z);
        const Vector3f a = lh.ComputeNormalAcrossNeighbours(64, z, &left), b = rh.ComputeNormalAcrossNeighbours(0, z, &right);
        EXPECT_NEAR(a.x, b.x, 1e-6f);
        EXPECT_NEAR(a.y, b.y, 1e-6f);
        EXPECT_NEAR(a.z, b.z, 1e-6f);
    }
    // Unlinked, the border normals are clamped on each side and disagree.
    left.SetNeighbors(nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(std::fabs(lh.ComputeNormalAcrossNeighbours(64, 8, &left).x - rh.ComputeNormalAcrossNeighbours(0, 8, &right).x), 1e-4f);
}

// Drawn nodes get their vertices and the index buffer of their stitch mask when the camera
// queues them; a buffer that leaves the cut goes to the pool and is filled again only once no
// queued draw holds it.
TEST(TerrainRenderer, DrawnNodesFillPooledBuffersThatNoQueuedDrawHolds)
{
    TerrainScope scope;
    BufferDevice device;
    TerrainData* data = scope.MakeData(1, Vector3f(2, 30, 2), [](int32_t x, int32_t z) { return int16_t(x * 100 + z); });
    TerrainRenderer r(data->GetInstanceID(), Vector3f(5, 0, 0));
    SharedGfxBuffer* first = r.BuildVertexBuffer(1, 0, 0);
    ASSERT_NE(nullptr, first);
    const auto& bytes = static_cast<gfxtest::MemoryBuffer*>(first->GetBuffer())->bytes;
    ASSERT_EQ(size_t(32 * 289), bytes.size());
    float vertex[8];
    std::memcpy(vertex, bytes.data() + 32 * (16 * 17 + 2), sizeof(vertex));
    EXPECT_FLOAT_EQ(2.0f * 32, vertex[0]) << "positions are relative to the terrain";
    EXPECT_FLOAT_EQ(float(32 * 100 + 2) * 30.0f / 32766.0f, vertex[1]);
    EXPECT_FLOAT_EQ(2.0f * 2, vertex[2]);
    EXPECT_FLOAT_EQ(1.0f, vertex[6]);
    EXPECT_FLOAT_EQ(2.0f / 32.0f, vertex[7]);

    QuadTreeNode node;
    node.vertexBuffer = first;
    first->Retain(); // a queued draw still reads it
    r.ReleaseNodeVertices(node);
    EXPECT_EQ(1u, r.GetPooledVertexBufferCount());
    SharedGfxBuffer* second = r.BuildVertexBuffer(0, 0, 0);
    EXPECT_NE(first, second) << "the pooled buffer is still held: a fresh one is made";
    EXPECT_EQ(0u, r.GetPooledVertexBufferCount());
    EXPECT_EQ(1, first->GetRefCount());
    first->Release(); // the draw is done: the buffer goes
    node.vertexBuffer = second;
    r.ReleaseNodeVertices(node);
    const int created = device.Calls("CreateBuffer");
    SharedGfxBuffer* third = r.BuildVertexBuffer(0, 1, 0);
    EXPECT_EQ(second, third) << "no draw holds it: it is filled again";
    EXPECT_EQ(created, device.Calls("CreateBuffer"));
    third->Release();

    // The index buffers: one per mask and renderer, a triangle list of the mask's pattern.
    SharedGfxBuffer* full = r.GetIndexBuffer(15);
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(full, r.GetIndexBuffer(15));
    EXPECT_EQ(uint64_t(512 * 3 * 2), full->GetBuffer()->m_Desc.size);
    EXPECT_EQ(uint64_t(480 * 3 * 2), r.GetIndexBuffer(0)->GetBuffer()->m_Desc.size);
    EXPECT_EQ(kGfxBufferTargetIndex, full->GetBuffer()->m_Desc.target);
}

// The render pass queues one renderer per drawn node and material into the camera's list; a
// queued node draws its 289 vertices with the index list of its mask; releasing every buffer
// makes the next draw build them all again.
TEST(TerrainRenderer, RenderQueuesNodeRenderersThatDrawTheirPatch)
{
    TerrainScope scope;
    BufferDevice device;
    TerrainData* data = scope.MakeData(1);
    TerrainRenderer r(data->GetInstanceID(), Vector3f(0, 0, 0));
    Material* passes[2] = { scope.Keep(Material::CreateMaterial(nullptr, 0)), scope.Keep(Material::CreateMaterial(nullptr, 0)) };
    Material* baseMap = scope.Keep(Material::CreateMaterial(nullptr, 0));
    IntermediateRendererList list(kMemDefault);
    TerrainRenderParameters parameters;
    parameters.renderers = &list;
    parameters.layer = 4;
    parameters.passMaterials = passes;
    parameters.passMaterialCount = 2;
    parameters.baseMapMaterial = baseMap;
    // Camera inside the first finest patch, base-map distance 10: the diagonal patch lies
    // farther, the other three are near.
    r.UpdateLOD(View(Vector3f(8, 0, 8)), 0, 1e9f, 10.0f);
    ASSERT_EQ(4, CountDrawn(r, 0));
    r.Render(r.GetRoot(), data->GetHeightmap(), parameters);
    std::map<int32_t, int> byMaterial;
    for (size_t i = 0; i < list.GetCount(); ++i)
    {
        const BaseRenderer& renderer = *list.GetNode(i).renderer;
        ++byMaterial[renderer.GetMaterial(0)];
        EXPECT_EQ(4, renderer.GetLayer());
    }
    EXPECT_EQ(3, byMaterial[passes[0]->GetInstanceID()]) << "three patches lie within 10 of the camera";
    EXPECT_EQ(3, byMaterial[passes[1]->GetInstanceID()]);
    EXPECT_EQ(1, byMaterial[baseMap->GetInstanceID()]);

    {
        RenderNodeQueue queue(kMemDefault);
        std::vector<BaseRenderer*> renderers;
        for (size_t i = 0; i < list.GetCount(); ++i)
            renderers.push_back(list.GetNode(i).renderer);
        queue.AddVisibleRenderers(renderers.data(), nullptr, renderers.size());
        ASSERT_EQ(renderers.size(), queue.GetNodeCount());
        const QuadTreeNode& node = *r.FindNode(0, 0, 0);
        ASSERT_NE(nullptr, node.vertexBuffer);
        ASSERT_NE(nullptr, node.indexBuffer);
        EXPECT_EQ(3, node.vertexBuffer->GetRefCount()) << "the node and its two queued draws";
        EXPECT_EQ(15, node.stitchMask);
        BatchRunContext context;
        context.device = &device;
        context.nodes = &queue.GetNode(0);
        const int draws = device.Calls("DrawBuffers");
        QuadTreeNodeRenderer::DrawNode(context, 0, 0x1, 0);
        EXPECT_EQ(draws + 1, device.Calls("DrawBuffers"));
        list.Clear(0); // the camera rendered: the renderers go, the queued draws still hold the buffers
        EXPECT_EQ(3, node.vertexBuffer->GetRefCount());
    }
    EXPECT_EQ(1, r.FindNode(0, 0, 0)->vertexBuffer->GetRefCount());
    const int created = device.Calls("CreateBuffer");
    r.ReleaseBuffers();
    EXPECT_EQ(nullptr, r.FindNode(0, 0, 0)->vertexBuffer);
    r.Render(r.GetRoot(), data->GetHeightmap(), parameters);
    {
        RenderNodeQueue queue(kMemDefault);
        std::vector<BaseRenderer*> renderers;
        for (size_t i = 0; i < list.GetCount(); ++i)
            renderers.push_back(list.GetNode(i).renderer);
        queue.AddVisibleRenderers(renderers.data(), nullptr, renderers.size());
        list.Clear(0);
    }
    EXPECT_EQ(created + 4 + 1, device.Calls("CreateBuffer")) << "four vertex buffers and the one index buffer of mask 15, again";
}

// The manager's mesh queries: the finest patches as meshes, and as position-only records for a
// query box that overlaps them (a face touching it only does not count).
TEST(TerrainRenderer, FinestPatchesBecomeMeshesAndMeshRecords)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(1, Vector3f(1, 20, 1), [](int32_t x, int32_t) { return int16_t(x * 300); });
    TerrainRenderer r(data->GetInstanceID(), Vector3f(100, 0, 0));
    dynamic_array<Mesh*> meshes(kMemTempAlloc);
    r.CreatePatchMeshes(meshes);
    ASSERT_EQ(4u, meshes.size());
    EXPECT_STREQ("Test Terrain[1][0]", meshes[1]->GetName());
    EXPECT_EQ(289u, meshes[1]->GetVertexCount());
    EXPECT_EQ(kHideAndDontSave, meshes[1]->GetHideFlags());
    for (Mesh* mesh : meshes)
        Object::DestroyAndFree(mesh);

    struct Case
    {
        const char* name;
        AABB box;
        size_t found;
    };
    const Case cases[] = {
        { "everything", AABB(Vector3f(116, 0, 16), Vector3f(100, 100, 100)), 4 },
        { "one patch", AABB(Vector3f(104, 5, 4), Vector3f(1, 100, 1)), 1 },
        { "touching the face x = 116 only", AABB(Vector3f(117, 5, 4), Vector3f(1, 100, 1)), 1 },
        { "outside", AABB(Vector3f(50, 5, 4), Vector3f(1, 100, 1)), 0 },
        { "touching the terrain's side x = 100 only", AABB(Vector3f(99, 5, 4), Vector3f(1, 100, 1)), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<SharedMeshData*> records(kMemTempAlloc);
        r.CollectPatchMeshData(records, c.box);
        ASSERT_EQ(c.found, records.size());
        for (SharedMeshData* record : records)
        {
            EXPECT_EQ(289u, record->GetVertexCount());
            ASSERT_EQ(1u, record->m_SubMeshes.size());
            EXPECT_EQ(kPrimitiveTriangleStrip, record->m_SubMeshes[0].topology);
            EXPECT_GT(record->GetIndexCount(), 512u);
            record->Release();
        }
    }
}
