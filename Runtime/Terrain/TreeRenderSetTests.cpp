// Trees per camera: the culling cells, the cross-fade band, the per-tree properties and shadows,
// disabled nodes, the baked probe range, the imposter view terms, the billboard material and
// meshes, and the LOD trees with their groups and wind.
#include "Runtime/Terrain/TreeRenderSet.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Testing/TreeTestSupport.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace treerendersettests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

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

// A camera's cull lets the terrains place this frame's trees before it culls them: on its very
// first frame the camera sees the tree in front of it, and what it sees is the renderer the
// terrain's set holds now.
TEST(TreeRenderSet, ACamerasFirstCullSeesTheTreesTheTerrainPlacedForIt)
{
    TreeSetFixture f;
    f.Add(40, 512); // 40 units ahead of the camera, on the ground
    Terrain* terrain = f.scope.MakeTerrain(f.data);
    CullResults results;
    f.camera->Cull(results);
    const TerrainCameraRenderers* renderers = terrain->GetCameraRenderers(*f.camera, false);
    ASSERT_NE(nullptr, renderers);
    ASSERT_NE(nullptr, renderers->treeRenderer);
    const BaseRenderer* tree = renderers->treeRenderer->GetRenderer(0);
    ASSERT_NE(nullptr, tree);
    EXPECT_NE(std::find(results.visibleRenderers.begin(), results.visibleRenderers.end(), tree), results.visibleRenderers.end());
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

TEST(TreeRenderSet, TheBillboardMaterialFallsBackToDiffuseWithAnError)
{
    for (bool present : { true, false })
    {
        SCOPED_TRACE(present ? "with the billboard shader" : "without it");
        TreeSetFixture f(present);
        f.Add(20, 512);
        LogCapture log;
        TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
        ASSERT_NE(nullptr, set.GetBillboardMaterial());
        EXPECT_EQ(present ? kBillboardTreeShader : "Diffuse", std::string(set.GetBillboardMaterial()->GetShader()->GetName()));
        EXPECT_EQ(uint32_t(kHideAndDontSave), set.GetBillboardMaterial()->GetHideFlags());
        EXPECT_EQ(present ? 0u : 1u,
                  log.Count("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings."));
        EXPECT_EQ(static_cast<Texture*>(set.GetImposterAtlas()->GetCurrentTexture()), set.GetBillboardMaterial()->GetTexture(FastPropertyName("_MainTex")));
    }
}

// A leaf wholly beyond the cross-fade band is drawn as one batch mesh that lives while it stays
// batched; the trees beyond the band in a partly near leaf go into the single-billboard mesh.
TEST(TreeRenderSet, FarLeavesKeepTheirBatchMeshWhileTheyStayBatched)
{
    TreeSetFixture f;
    for (float x : { 150.0f, 151.0f, 152.0f })
        f.Add(x, 512);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    TreeCell& leaf = *const_cast<TreeCell*>(set.GetCells().GetRoot());
    ASSERT_TRUE(leaf.IsLeaf());
    IntermediateRendererList& drawn = f.camera->GetIntermediateRenderers();
    const auto inject = [&] { set.InjectTrees(*f.camera, dynamic_array<Light*>(kMemTempAlloc), 0, 0, 200.0f, 50.0f, 10.0f); };

    inject();
    ASSERT_NE(nullptr, leaf.batchMesh);
    Mesh* batch = leaf.batchMesh;
    EXPECT_EQ(std::string("tree billboard"), batch->GetName());
    EXPECT_EQ(uint32_t(kHideAndDontSave), batch->GetHideFlags());
    EXPECT_EQ(12u, batch->GetVertexCount());
    EXPECT_EQ(1, leaf.inBatch);
    EXPECT_EQ(3, leaf.previousSector) << "the camera is left of the leaf";
    EXPECT_EQ(1u, drawn.GetCount());
    EXPECT_EQ(nullptr, set.GetSingleBillboardMesh());
    EXPECT_EQ(static_cast<Texture*>(set.GetImposterAtlas()->GetCurrentTexture()), set.GetBillboardMaterial()->GetTexture(FastPropertyName("_MainTex")));

    inject();
    EXPECT_EQ(batch, leaf.batchMesh) << "still batched: the same mesh";
    EXPECT_EQ(2u, drawn.GetCount());

    // A change of the colour space builds the billboard meshes again (their colours follow it).
    f.Trees().GetTreeInstances()[0].color = Color32(128, 255, 255, 255);
    SetColorSpaceQuery([] { return 1; });
    inject();
    SetColorSpaceQuery(nullptr);
    ASSERT_NE(nullptr, leaf.batchMesh);
    dynamic_array<Color32> colours(kMemTempAlloc);
    leaf.batchMesh->GetColors32(colours);
    EXPECT_EQ(uint8_t(GammaToLinearSpace(128.0f / 255.0f) * 255.0f + 0.5f), colours[0].r) << "rebuilt in linear space";
    inject();
    leaf.batchMesh->GetColors32(colours);
    EXPECT_EQ(128, colours[0].r) << "and again in gamma space";

    // Near the leaf its trees are meshes and its batch mesh goes.
    f.camera->GetGameObject().GetTransform().SetPosition(Vector3f(140, 1, 512));
    inject();
    EXPECT_EQ(nullptr, leaf.batchMesh);
    EXPECT_EQ(0, leaf.inBatch);
    EXPECT_EQ(3u, set.GetCullResult().meshTrees.size());

    // A tree beyond the band in this partly near leaf is a single billboard.
    f.Add(260, 512);
    set.RebuildCells();
    inject();
    ASSERT_NE(nullptr, set.GetSingleBillboardMesh());
    EXPECT_EQ(4u, set.GetSingleBillboardMesh()->GetVertexCount());
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    set.GetSingleBillboardMesh()->GetVertices(positions);
    EXPECT_EQ(Vector3f(260, 0, 512), positions[0]);
}

namespace treerendersettests
{
// An LOD tree prototype (index 1) made by hand: a prefab whose LOD group holds a mesh level
// (a MeshRenderer with a Tree naming a wind asset, its material's "_WindQuality" given) and,
// when asked, a billboard level.
struct LODTreeFixture : TreeSetFixture
{
    SpeedTreeWindAsset* wind = nullptr;
    LODGroup* group = nullptr;

    LODTreeFixture(bool meshLevel, bool billboardLevel, float windQuality)
    {
        wind = scope.Keep(Object::Produce<SpeedTreeWindAsset>());
        GameObject* prefab = scope.MakeObject("LOD Tree");
        group = static_cast<LODGroup*>(AddComponent(*prefab, LODGroup::GetTypeStatic()));
        std::vector<LOD> lods;
        if (meshLevel)
        {
            GameObject* go = scope.MakeObject("LOD0", Vector3f(0, 1, 0));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
            renderer->SetSharedMesh(mesh->GetInstanceID());
            Material* material = scope.Keep(Material::CreateMaterial(nullptr, 0));
            material->SetFloat(FastPropertyName("_WindQuality"), windQuality);
            renderer->SetMaterial(material, 0);
            static_cast<Tree*>(AddComponent(*go, Tree::GetTypeStatic()))->SetSpeedTreeWindAsset(wind);
            lods.emplace_back();
            lods.back().renderers.push_back(LODRendererEntry{ renderer->GetInstanceID() });
        }
        PreparedTreePrototype* prepared = ORVEX_NEW(PreparedTreePrototype, kMemTerrain)();
        if (billboardLevel)
        {
            GameObject* go = scope.MakeObject("Billboard");
            BillboardRenderer* board = static_cast<BillboardRenderer*>(AddComponent(*go, BillboardRenderer::GetTypeStatic()));
            board->SetBillboard(scope.Keep(Object::Produce<BillboardAsset>()));
            if (!meshLevel)
                static_cast<Tree*>(AddComponent(*go, Tree::GetTypeStatic()))->SetSpeedTreeWindAsset(wind);
            lods.emplace_back();
            lods.back().renderers.push_back(LODRendererEntry{ board->GetInstanceID() });
            prepared->billboardRenderer = board->GetInstanceID();
        }
        group->SetLODs(lods.data(), lods.size());
        prepared->kind = kTreeKindLOD;
        prepared->prefab = prefab->GetInstanceID();
        prepared->lodGroup = group->GetInstanceID();
        prepared->bounds = AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f));
        Trees().GetPreparedPrototypes().push_back(prepared);
        Trees().GetTreePrototypes().push_back(TreePrototype());
    }
};
} // namespace treerendersettests

// LOD trees: one renderer per mesh renderer of the group and one for its billboard, each node
// in the set's own LOD group manager with the levels it belongs to; a wind instance per tree
// with a sheet for the mesh levels and one for the billboard.
TEST(TreeRenderSet, LODTreesJoinTheirOwnLODGroupsWithTheirWind)
{
    struct Case
    {
        const char* name;
        bool meshLevel;
        bool billboardLevel;
        float windQuality;
        size_t nodes;
        bool meshSheet;
        bool billboardSheet;
    };
    const Case cases[] = {
        { "a mesh level and a billboard", true, true, 1.0f, 2, true, true },
        { "a mesh level only", true, false, 1.0f, 1, true, false },
        { "the billboard is the only level: no mesh wind sheet", false, true, 1.0f, 1, false, true },
        { "wind quality 0: the mesh renderer's wind is off", true, false, 0.0f, 1, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LODTreeFixture f(c.meshLevel, c.billboardLevel, c.windQuality);
        f.Add(100, 512, 1.0f, 1);
        f.Add(120, 512, 0.0f, 1);
        TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
        ASSERT_NE(nullptr, set.GetLODGroupManager());
        EXPECT_EQ(3u, set.GetLODGroupManager()->GetRecordCount()) << "record 0 and one per tree";
        ASSERT_EQ(2 * c.nodes, set.GetLODNodes().size());
        EXPECT_EQ(int32_t(c.nodes), set.GetFirstLODNode(1));
        EXPECT_EQ(nullptr, set.GetNode(0)) << "an LOD tree has no mesh-tree node";
        for (size_t n = 0; n < c.nodes; ++n)
        {
            const SceneNode& node = set.GetLODNodes()[n];
            EXPECT_EQ(1u, node.flags & kSceneNodeLODGroupMask);
            EXPECT_EQ(uint32_t(set.GetLODGroupManager()->GetSourceIndex()), node.lodDataIndex);
            EXPECT_EQ(1u << n, node.lodMask) << "level n";
            EXPECT_EQ(0u, node.flags & (1u << 29));
            EXPECT_NE(0u, set.GetLODNodes()[c.nodes + n].flags & (1u << 29)) << "width scale 0 disables its nodes";
        }
        EXPECT_NEAR(100.0f, set.GetLODBounds()[0].m_Center.x, 1.0f);
        ASSERT_EQ(2u, set.GetWindInstances().size());
        const TreeWindInstance& wind = set.GetWindInstances()[0];
        EXPECT_EQ(f.wind, wind.asset);
        EXPECT_EQ(c.meshSheet, wind.meshSheet != nullptr);
        EXPECT_EQ(c.billboardSheet, wind.billboardSheet != nullptr);
        if (wind.meshSheet != nullptr)
        {
            EXPECT_FALSE(wind.meshSheet->IsEmpty()) << "the default wind layout";
        }

        // The culling takes every LOD node; the visible ones take this frame's wind.
        dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
        dynamic_array<AABB> bounds(kMemTempAlloc);
        set.CollectCullingNodes(nodes, bounds);
        ASSERT_EQ(2 * c.nodes, nodes.size());
        const uint32_t visible[2] = { 0, uint32_t(c.nodes - 1) };
        dynamic_array<uint8_t> done(kMemTempAlloc);
        UpdateVisibleTreeWind(nodes.data(), nodes.size(), visible, 2, done);
        EXPECT_EQ(1, done[0]);
        // Without wind quality (a billboard without material, a mesh level's quality 0) nothing asks.
        EXPECT_EQ(c.meshLevel && c.windQuality != 0.0f, (set.GetWindInstances()[0].flags & TreeWindInstance::kUpdated) != 0);
        const TreeIntermediateRenderer& first = *static_cast<const TreeIntermediateRenderer*>(nodes[0].renderer);
        if (first.GetKind() == TreeIntermediateRenderer::kLOD)
        {
            const LODTreeInstanceRenderer& lod = static_cast<const LODTreeInstanceRenderer&>(first);
            EXPECT_EQ(c.windQuality == 0.0f, lod.IsWindDisabled());
            EXPECT_EQ(c.windQuality == 0.0f ? nullptr : wind.meshSheet, lod.GetRendererData().node.customProperties);
            EXPECT_EQ((set.GetWindInstances()[0].flags & TreeWindInstance::kValid) != 0 && c.windQuality != 0.0f, lod.IsWindActive());

            // Its render node may be instanced, and batched only while its wind is not active.
            for (bool active : { false, true })
            {
                SCOPED_TRACE(active ? "wind active" : "no wind");
                LODTreeInstanceRenderer& writable = const_cast<LODTreeInstanceRenderer&>(lod);
                writable.SetWindActive(active);
                RenderNodeQueue queue(kMemDefault);
                BaseRenderer* renderers[1] = { &writable };
                const float fades[1] = { 0.0f };
                queue.AddVisibleRenderers(renderers, fades, 1);
                ASSERT_EQ(1u, queue.GetNodeCount());
                EXPECT_EQ(kRenderNodeMayInstance | (active ? 0u : uint32_t(kRenderNodeMayBatch)),
                          queue.GetNode(0).drawFlags & (kRenderNodeMayBatch | kRenderNodeMayInstance));
            }
        }
        // Made again, the renderers release their winds and sheets.
        set.RebuildCells();
        set.InjectTrees(*f.camera, dynamic_array<Light*>(kMemTempAlloc), 0, 4, 200.0f, 50.0f, 10.0f);
        EXPECT_EQ(2u, set.GetWindInstances().size());
        EXPECT_EQ(4, set.GetLODNodes()[0].layer);
    }
}

// The terrain manager's entry in the after-cull list: the visible tree nodes the list hands on
// take this frame's wind, each once per culling pass, through the installed manager alone (the
// nodes are its terrains'; another manager registered in the list leaves them be).
TEST(TreeRenderSet, TheAfterCullListGivesTheInstalledManagersVisibleTreesTheirWind)
{
    LODTreeFixture f(true, false, 1.0f);
    f.Add(100, 512, 1.0f, 1);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    TerrainManager& manager = f.scope.manager;
    TerrainManager other; // registered in the list too, not installed

    dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    manager.CollectTreeSceneNodes(*f.camera, nodes, bounds); // a new culling pass
    set.CollectCullingNodes(nodes, bounds);
    ASSERT_FALSE(nodes.empty());
    const LODTreeInstanceRenderer& lod = *static_cast<const LODTreeInstanceRenderer*>(nodes[0].renderer);
    ASSERT_EQ(TreeIntermediateRenderer::kLOD, lod.GetKind());
    ASSERT_EQ(nullptr, lod.GetRendererData().node.customProperties) << "no wind before the cull";

    BaseRenderer* const visible[1] = { nodes[0].renderer };
    const uint32_t visibleNodes[2] = { 0, 0 }; // a node handed on twice is prepared once
    CulledRendererLists others;
    others.visible[kCulledTerrainRenderers] = visible;
    others.counts[kCulledTerrainRenderers] = 1;
    others.treeNodes = nodes.data();
    others.treeNodeCount = int32_t(nodes.size());
    others.visibleTreeNodes = visibleNodes;
    others.visibleTreeNodeCount = 2;
    SceneCullingOutput culled;
    const SceneNodeLists nodeLists;
    GetGlobalCallbacks().cullingResultsReady.Invoke(culled, nodeLists, others);

    const TreeWindInstance& wind = set.GetWindInstances()[0];
    EXPECT_EQ(wind.meshSheet, lod.GetRendererData().node.customProperties);
    EXPECT_NE(0u, wind.flags & TreeWindInstance::kUpdated);
    ASSERT_EQ(nodes.size(), manager.GetHandledSceneNodes().size());
    EXPECT_EQ(1, manager.GetHandledSceneNodes()[0]) << "marked as prepared this pass";
    EXPECT_TRUE(other.GetHandledSceneNodes().empty()) << "the manager that is not installed prepared nothing";
    // The next camera's collection starts a new pass: every node may take its wind again.
    manager.CollectTreeSceneNodes(*f.camera, nodes, bounds);
    EXPECT_EQ(0, manager.GetHandledSceneNodes()[0]);
}

// The trees are lit by the first four directional lights with their final colours: linear, with
// the intensity folded in (the raw colour times the intensity would light them too brightly).
TEST(TreeRenderSet, TheTreeLightsAreTheDirectionalLightsFinalColours)
{
    lighttest::LightScene scene;
    TreeSetFixture f;
    f.Add(300, 300);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    Light* light = scene.AddLight(kLightDirectional, 2.0f);
    light->SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    const ColorRGBA final = light->GetLightData().m_FinalColor;
    ASSERT_GT(std::fabs(final.g - 0.5f), 0.01f) << "the final colour differs from colour times intensity";

    dynamic_array<Light*> lights(kMemTempAlloc);
    lights.push_back(light);
    set.InjectTrees(*f.camera, lights, 0, 0, 2000.0f, 1000.0f, 0.0f);

    const ShaderPropertySheet* globals = FindGlobalPropertySheet();
    ASSERT_NE(nullptr, globals);
    const int index = globals->FindPropertyIndex(FastPropertyName("_TerrainTreeLightColors"), kShaderPropVector);
    ASSERT_GE(index, 0);
    ASSERT_EQ(4, globals->GetArraySize(index));
    const Vector4f* colors = globals->GetValues<Vector4f>(index);
    EXPECT_FLOAT_EQ(final.r, colors[0].x);
    EXPECT_FLOAT_EQ(final.g, colors[0].y);
    EXPECT_FLOAT_EQ(final.b, colors[0].z);
    EXPECT_FLOAT_EQ(final.a, colors[0].w);
    EXPECT_EQ(0.0f, colors[1].x) << "a slot without a light stays black";
}

// A tree whose wind goes off loses its wind sheet at its next refresh rather than drawing with
// the last one's frozen values; the set's own LOD group manager follows the global one's
// maximum level and fade duration.
TEST(TreeRenderSet, ATreeWhoseWindGoesOffLosesItsSheetAndTheLODSettingsFollowTheGlobalOnes)
{
    LODTreeFixture f(true, false, 1.0f);
    f.Add(100, 512, 1.0f, 1);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    set.CollectCullingNodes(nodes, bounds);
    ASSERT_FALSE(nodes.empty());
    LODTreeInstanceRenderer& lod = *static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer);
    ASSERT_EQ(TreeIntermediateRenderer::kLOD, lod.GetKind());
    set.RefreshWind(lod);
    ASSERT_NE(nullptr, lod.GetRendererData().node.customProperties) << "the wind sheet while the wind is on";
    lod.SetWindDisabled(true);
    set.RefreshWind(lod);
    EXPECT_EQ(nullptr, lod.GetRendererData().node.customProperties);
    EXPECT_FALSE(lod.IsWindActive());

    LODGroupManager* global = GetLODGroupManager();
    ASSERT_NE(nullptr, global);
    ASSERT_NE(nullptr, set.GetLODGroupManager());
    const float fade = global->GetFadeDuration();
    const int32_t level = global->GetMaximumLODLevel();
    struct Restore
    {
        LODGroupManager* manager;
        float fade;
        int32_t level;
        ~Restore()
        {
            manager->SetFadeDuration(fade);
            manager->SetMaximumLODLevel(level);
        }
    } restore{ global, fade, level };
    global->SetFadeDuration(1.25f);
    global->SetMaximumLODLevel(1);
    set.InjectTrees(*f.camera, dynamic_array<Light*>(kMemTempAlloc), 0, 0, 200.0f, 50.0f, 10.0f);
    EXPECT_EQ(1.25f, set.GetLODGroupManager()->GetFadeDuration());
    EXPECT_EQ(1, set.GetLODGroupManager()->GetMaximumLODLevel());
}

// A billboard tree whose asset holds no geometry (refused at load) queues nothing to draw.
TEST(TreeRenderSet, ABillboardTreeWhoseAssetHasNoGeometryGivesNoNode)
{
    LODTreeFixture f(false, true, 1.0f);
    f.Add(100, 512, 1.0f, 1);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    dynamic_array<SceneNode, 8> nodes(kMemTempAlloc);
    dynamic_array<AABB> bounds(kMemTempAlloc);
    set.CollectCullingNodes(nodes, bounds);
    ASSERT_FALSE(nodes.empty());
    BaseRenderer* board = nodes[0].renderer;
    ASSERT_EQ(TreeIntermediateRenderer::kBillboard, static_cast<TreeIntermediateRenderer*>(board)->GetKind());
    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* renderers[1] = { board };
    const float fades[1] = { 0.0f };
    queue.AddVisibleRenderers(renderers, fades, 1);
    EXPECT_EQ(0u, queue.GetNodeCount());
}

// Cells built again after the heightmap's size changed place the trees at the new size.
TEST(TreeRenderSet, CellsRebuiltAfterAResizeFollowTheNewSize)
{
    TreeSetFixture f;
    f.Add(300, 300);
    f.Add(900, 300);
    TreeRenderSet set(f.Trees(), Vector3f(0, 0, 0));
    ASSERT_NE(nullptr, set.GetCells().GetRoot());
    const float before = set.GetCells().GetRoot()->bounds.m_Max.x;
    Heightmap& heightmap = f.data->GetHeightmap();
    const Vector3f scale = heightmap.GetScale();
    heightmap.SetScale(Vector3f(scale.x * 2.0f, scale.y, scale.z));
    set.RebuildCells();
    ASSERT_NE(nullptr, set.GetCells().GetRoot());
    EXPECT_NEAR(before * 2.0f, set.GetCells().GetRoot()->bounds.m_Max.x, 1.0f) << "twice as wide, the trees stand twice as far (their own half width aside)";
}
