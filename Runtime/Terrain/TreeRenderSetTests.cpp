// Mesh trees per camera: the culling cells, the cross-fade band, the per-tree properties and
// shadows, disabled nodes, the baked probe range, and the imposter view terms.
#include "Runtime/Terrain/TreeRenderSet.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeCollection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace treerendersettests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// A terrain data of size 1024 x 100 x 1024 (positions exact in floats) with one mesh-tree prototype (a 1 x 2 x 1 box
// standing on the ground) prepared by hand, and a camera at the origin looking along +x.
struct TreeSetFixture
{
    TerrainScope scope;
    TerrainData* data = nullptr;
    Camera* camera = nullptr;

    TreeSetFixture()
    {
        data = scope.MakeData(0, Vector3f(64.0f, 100.0f, 64.0f));
        TreeCollection& trees = data->GetTreeDatabase();
        Mesh* mesh = scope.Keep(Object::Produce<Mesh>());
        const Vector3f corners[3] = { Vector3f(-0.5f, 0, -0.5f), Vector3f(0.5f, 2, 0.5f), Vector3f(0, 1, 0) };
        mesh->SetVertices(corners, 3);
        PreparedTreePrototype* prepared = ORVEX_NEW(PreparedTreePrototype, kMemTerrain)();
        prepared->kind = kTreeKindMesh;
        prepared->mesh = mesh->GetInstanceID();
        prepared->bounds = AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f));
        prepared->treeWidth = 1.0f;
        prepared->bendFactor = 1.0f;
        trees.GetPreparedPrototypes().push_back(prepared);
        trees.GetTreePrototypes().push_back(TreePrototype());
        camera = scope.MakeCamera(Vector3f(0, 1, 512));
        camera->GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(0, 90, 0));
        camera->SetFar(2000.0f);
    }
    // A tree at world (x, 0, z).
    void Add(float x, float z, float widthScale = 1.0f)
    {
        TreeInstance instance;
        instance.position = Vector3f(x / 1024.0f, 0, z / 1024.0f);
        instance.widthScale = widthScale;
        instance.heightScale = 1.0f;
        instance.color = Color32(255, 255, 255, 255);
        instance.lightmapColor = Color32(255, 255, 255, 255);
        data->GetTreeDatabase().GetTreeInstances().push_back(instance);
    }
    TreeCollection& Trees() { return data->GetTreeDatabase(); }
};

float SquashAmount(LegacyTreeInstanceRenderer& renderer)
{
    const ShaderPropertySheet& sheet = renderer.GetSheet();
    const int index = sheet.FindPropertyIndex(FastPropertyName("_SquashAmount"), kShaderPropFloat);
    return index >= 0 ? sheet.GetFloat(index) : -1.0f;
}
} // namespace treerendersettests

using namespace treerendersettests;

TEST(TreeRenderSet, CrossFadeBandDecidesMeshesAndBillboards)
{
    struct Case
    {
        const char* name;
        float billboardDistance;
        float crossFade;
        float treeX;
        bool mesh;
        bool billboard;
        float squash; // -1: not drawn as a mesh
        bool shadows;
    };
    // Tree distance 200 throughout; the camera stands at x = 0.
    const Case cases[] = {
        { "near", 50, 10, 20, true, false, 1.0f, true },
        { "at the billboard start: full weight", 50, 10, 50, true, false, 1.0f, true },
        { "inside the band", 50, 10, 55, true, false, 0.5f + 0.5f * 0.04f, false },
        { "exactly at the fade end: dropped", 50, 10, 60, false, true, -1.0f, false },
        { "a negative band acts as none", 50, -3, 50.5f, false, true, -1.0f, false },
        { "billboard distance beyond the tree distance: no billboards", 500, 10, 150, true, false, 1.0f, true },
        { "beyond the tree distance", 50, 10, 250, false, false, -1.0f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TreeSetFixture f;
        f.Add(c.treeX, 512);
        TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
        ASSERT_TRUE(set.IsActive());
        set.InjectTrees(*f.camera, dynamic_array<Light*>(kMemTempAlloc), 0, 3, 200.0f, c.billboardDistance, c.crossFade);
        const TreeCullResult& cull = set.GetCullResult();
        EXPECT_EQ(c.mesh ? 1u : 0u, cull.meshTrees.size());
        EXPECT_EQ(c.billboard, !cull.singleBillboards.empty() || !cull.billboardLeaves.empty());
        LegacyTreeInstanceRenderer* renderer = set.GetRenderer(0);
        ASSERT_NE(nullptr, renderer);
        if (c.mesh)
        {
            EXPECT_NEAR(c.squash, SquashAmount(*renderer), 1e-5f);
            EXPECT_EQ(c.shadows ? 1u : 0u, set.GetNode(0)->GetCastShadows());
            EXPECT_EQ(3, set.GetNode(0)->layer);
            dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
            dynamic_array<AABB> bounds(kMemTempAlloc);
            set.CollectCullingNodes(nodes, bounds);
            ASSERT_EQ(1u, nodes.size());
            EXPECT_EQ(renderer, nodes[0].renderer);
            EXPECT_EQ(Vector3f(c.treeX, 1, 512), bounds[0].m_Center);
        }
    }
}

TEST(TreeRenderSet, CellsSplitAndNodesFollowTheInstances)
{
    TreeSetFixture f;
    for (int i = 0; i < 1000; ++i)
        f.Add(300, 300);
    {
        TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
        ASSERT_NE(nullptr, set.GetCells().GetRoot());
        EXPECT_TRUE(set.GetCells().GetRoot()->IsLeaf()) << "1,000 trees at one x and z are never split";
        EXPECT_EQ(1000u, set.GetCells().GetRoot()->instances.size());
    }
    f.Add(900, 300);
    f.Add(600, 300, 0.0f);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    const TreeCell* root = set.GetCells().GetRoot();
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(Vector3f(1, 0, 0), root->splitNormal);
    ASSERT_TRUE(root->left->IsLeaf());
    EXPECT_EQ(1u, root->left->instances.size()) << "the tree at x 900";
    ASSERT_FALSE(root->right->IsLeaf());
    EXPECT_EQ(1000u, root->right->right->instances.size());
    EXPECT_NE(0u, set.GetNode(1001)->flags & (1u << 29)) << "width scale 0 disables the node";
    EXPECT_EQ(0u, set.GetNode(1000)->flags & (1u << 29));

    // The baked probe range: instance 3 samples probe 8, instance 12 interpolates.
    set.SetBakedLightProbeRange(5, 10);
    const RendererNodeBlock& three = set.GetRenderer(3)->GetRendererData().node;
    EXPECT_EQ(8, three.lightProbeHint);
    EXPECT_NE(0u, three.flags & kRendererOwnProbeSample);
    const RendererNodeBlock& twelve = set.GetRenderer(12)->GetRendererData().node;
    EXPECT_EQ(-1, twelve.lightProbeHint);
    EXPECT_EQ(0u, twelve.flags & kRendererOwnProbeSample);

    // Rebuilt, the renderers are made again at the next draw.
    f.Trees().GetTreeInstances().resize(2);
    set.RebuildCells();
    set.InjectTrees(*f.camera, dynamic_array<Light*>(kMemTempAlloc), 0, 0, 2000.0f, 1000.0f, 0.0f);
    EXPECT_EQ(nullptr, set.GetRenderer(5));
    EXPECT_NE(nullptr, set.GetRenderer(1));
}

TEST(TreeRenderSet, ATerrainWithoutUsablePrototypesDrawsNothing)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    TreeInstance instance;
    data->GetTreeDatabase().GetTreeInstances().push_back(instance);
    TreeRenderSet set(data->GetTreeDatabase(), Vector3f(0, 0, 0));
    EXPECT_FALSE(set.IsActive());
    Camera* camera = scope.MakeCamera(Vector3f(0, 0, 0));
    set.InjectTrees(*camera, dynamic_array<Light*>(kMemTempAlloc), 0, 0, 100.0f, 50.0f, 5.0f);
    EXPECT_TRUE(set.GetCullResult().meshTrees.empty());
}

TEST(TreeRenderSet, ViewTermsFromThePitch)
{
    struct Case
    {
        float degrees;
        float squash;
        float value;
    };
    const Case cases[] = { { 100, 1.0f, 1.0f }, { 30, 0.1f, 0.0f }, { 65, 0.5f, 0.5f }, { -40, 0.1f, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        const TreeViewParameters v = ComputeTreeViewParameters(c.degrees * 3.14159265f / 180.0f);
        EXPECT_NEAR(c.squash, v.squashFactor, 1e-5f);
        EXPECT_NEAR(c.value, v.value, 1e-5f);
    }
    EXPECT_NEAR(1.0f - std::cos(-260.0f * 3.14159265f / 180.0f), ComputeTreeViewParameters(100.0f * 3.14159265f / 180.0f).pitchTerm, 1e-5f);
}
