// The terrain manager: a camera's pass over every terrain (selection, links with their
// resolution check, restriction, rendering), the height and lighting queries, the lightmap
// index updates of scene loads and unloads, and the terrain game object it makes.
#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/ReflectionProbeBlending.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderSet.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace terrainmanagertests
{
using namespace terraintest;
// Stands at namespace scope, so it takes effect before the first test body runs.
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// All 32 layer bits are set, so the pass leaves out no terrain because of its layer; a test that
// wants one left out clears its bit.
CameraCullingParameters Everything()
{
    CameraCullingParameters parameters;
    parameters.cullingMask = 0xFFFFFFFFu;
    return parameters;
}

// The scene a camera's terrain pass needs: a screen, the terrain scope.
struct PassScope
{
    // Declared ahead of the scope, so the screen exists before the terrains and cameras are made
    // and goes away after them.
    cameratest::ScopedScreen screen{ 1920, 1080 };
    TerrainScope scope;
};

// A terrain physics module that records what it is asked.
struct RecordingTerrainPhysics : ITerrainPhysics
{
    // One entry per request, in call order, so a test can check both how often the module was
    // asked and with what.
    std::vector<std::pair<GameObject*, TerrainData*>> asked;
    // Records the pair and makes no collider, so the test needs no physics.
    void CreateTerrainCollider(GameObject& gameObject, TerrainData* data) override { asked.push_back({ &gameObject, data }); }
};
} // namespace terrainmanagertests

using namespace terrainmanagertests;

// Each terrain that names a neighbour of another level count logs its side's warning once and
// is drawn without that link; neighbours of one level count are linked the way each names them.
TEST(TerrainManager, NeighboursOfAnotherResolutionAreNotLinked)
{
    LogOnceScope once;
    PassScope pass;
    TerrainScope& scope = pass.scope;
    // One level means two patches of 16 cells a side, 32 units here; two levels mean four, 64
    // units. So b, placed at x = -64, ends exactly at a's left edge, and c, placed at z = 32,
    // starts at a's top edge: only the level count keeps b from being linked.
    Terrain* a = scope.MakeTerrain(scope.MakeData(1), Vector3f(0, 0, 0));
    Terrain* b = scope.MakeTerrain(scope.MakeData(2), Vector3f(-64, 0, 0));
    Terrain* c = scope.MakeTerrain(scope.MakeData(1), Vector3f(0, 0, 32));
    // The arguments are left, top, right, bottom: a names b and c, c names a back, and b is left
    // naming no one.
    a->SetNeighbors(b, c, nullptr, nullptr);
    c->SetNeighbors(nullptr, nullptr, nullptr, a);
    Camera* camera = scope.MakeCamera(Vector3f(16, 10, -20));
    LogCapture log;
    // Three passes, because a warning logged per frame would be counted three times; the queue is
    // emptied after each so that the next pass starts with no node renderers.
    for (int frame = 0; frame < 3; ++frame)
    {
        scope.manager.CullAllTerrains(*camera, Everything());
        camera->GetIntermediateRenderers().Clear(0);
    }
    EXPECT_EQ(1u, log.Count("Left neighbor of the terrain has a different heightmap resolution. Stop neighboring."));
    // Besides it only the detail renderers' missing-shader error (this scope has no shaders).
    const char* const detailShaders = "Unable to find shaders used for the terrain engine.";
    // With the shader errors taken out, exactly the one warning may remain, so any other message
    // fails the test too.
    EXPECT_EQ(1u, log.Entries().size() - log.Count(detailShaders));
    for (const CapturedLog& entry : log.Entries())
    {
        if (entry.message.find(detailShaders) == std::string::npos)
        {
            // The entry must carry the ID of the terrain that names the neighbour, not of the
            // neighbour it names.
            EXPECT_EQ(a->GetInstanceID(), entry.instanceID);
        }
    }
    const TerrainRenderer& ra = *a->GetCameraRenderers(*camera, false)->terrainRenderer;
    const TerrainRenderer& rc = *c->GetCameraRenderers(*camera, false)->terrainRenderer;
    // The refused side is null, which the tree search treats as an open edge, while the top side
    // of the same terrain keeps its link.
    EXPECT_EQ(nullptr, ra.leftNeighbor);
    EXPECT_EQ(&rc, ra.topNeighbor);
    EXPECT_EQ(&ra, rc.bottomNeighbor);
    EXPECT_EQ(nullptr, b->GetCameraRenderers(*camera, false)->terrainRenderer->rightNeighbor) << "b names no one";
}

TEST(TerrainManager, TheCameraPassQueuesPatchesOfEveryVisibleTerrain)
{
    PassScope pass;
    TerrainScope& scope = pass.scope;
    Terrain* near = scope.MakeTerrain(scope.MakeData(1), Vector3f(0, 0, 0));
    Terrain* hidden = scope.MakeTerrain(scope.MakeData(1), Vector3f(100, 0, 0));
    // Layer 5 matches the bit cleared from the culling mask below; the other terrain stays on a
    // layer the mask still has.
    hidden->GetGameObject().SetLayer(5);
    Camera* camera = scope.MakeCamera(Vector3f(16, 5, 16));
    CameraCullingParameters parameters = Everything();
    // Clears bit 5 only, so just the hidden terrain drops out of the pass.
    parameters.cullingMask = ~(1u << 5);
    scope.manager.CullAllTerrains(*camera, parameters);
    EXPECT_EQ(nullptr, hidden->GetCameraRenderers(*camera, false)) << "its layer is not culled by this pass";
    ASSERT_NE(nullptr, near->GetCameraRenderers(*camera, false));
    // The count is taken before the list is emptied, and shows that the terrain under the camera
    // did queue something.
    const size_t queued = camera->GetIntermediateRenderers().GetCount();
    EXPECT_GT(queued, 0u);
    camera->GetIntermediateRenderers().Clear(0);

    // Heightmap drawing only (draw flags 1): every patch draws with the splat passes.
    Material* passes[SplatMaterials::kMaxPassMaterials];
    const int32_t passCount = near->GetSplatMaterials()->GetPassMaterials(passes);
    ASSERT_EQ(1, passCount) << "one pass even without alphamaps";
    // A distance of 0 alone would send every patch to the base map, since a node counts as near
    // only when its squared distance is below the squared limit, and nothing is below 0. The splat
    // material found below therefore has to come from the draw flags.
    near->SetSplatMapDistance(0.0f);
    near->SetDrawFlags(kTerrainDrawHeightmap);
    scope.manager.CullAllTerrains(*camera, parameters);
    IntermediateRendererList& list = camera->GetIntermediateRenderers();
    // Checked first, because the loop below would pass without testing anything on an empty list.
    ASSERT_GT(list.GetCount(), 0u);
    for (size_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(passes[0]->GetInstanceID(), list.GetNode(i).renderer->GetMaterial(0));
    list.Clear(0);
    // Patches off: nothing queued.
    near->SetDrawHeightmap(false);
    // The heightmap was the only thing still drawn, so with it off the pass has to leave the queue
    // empty.
    scope.manager.CullAllTerrains(*camera, parameters);
    EXPECT_EQ(0u, camera->GetIntermediateRenderers().GetCount());
}

// A terrain renderer takes its position when it is made and adds it to the bounds of each node, so
// a move calls for new renderers, while an unmoved terrain should keep the ones it has.
TEST(TerrainManager, AMovedTerrainGetsNewRenderersOnce)
{
    PassScope pass;
    TerrainScope& scope = pass.scope;
    Terrain* terrain = scope.MakeTerrain(scope.MakeData(1), Vector3f(0, 0, 0));
    Camera* camera = scope.MakeCamera(Vector3f(0, 10, -10));
    scope.manager.CullAllTerrains(*camera, Everything());
    camera->GetIntermediateRenderers().Clear(0);
    // The move happens between two passes; it is the second pass that has to notice it.
    terrain->GetGameObject().GetTransform().SetPosition(Vector3f(5, 0, 0));
    scope.manager.CullAllTerrains(*camera, Everything());
    camera->GetIntermediateRenderers().Clear(0);
    const TerrainRenderer* after = terrain->GetCameraRenderers(*camera, false)->terrainRenderer;
    EXPECT_EQ(Vector3f(5, 0, 0), after->terrainPosition);
    // The position remembered by the terrain must follow the move as well, or the next pass would
    // see a difference again.
    EXPECT_EQ(Vector3f(5, 0, 0), terrain->GetCachedPosition());
    // A third pass without a move: getting the same pointer back shows the renderers are not made
    // anew each frame.
    scope.manager.CullAllTerrains(*camera, Everything());
    camera->GetIntermediateRenderers().Clear(0);
    EXPECT_EQ(after, terrain->GetCameraRenderers(*camera, false)->terrainRenderer) << "unmoved: kept";
}

TEST(TerrainManager, SampleHeightAnswersInsideTheTerrainsRectangleOnly)
{
    TerrainScope scope;
    // One patch of 16 cells at spacing 2 makes a terrain 32 units wide. The heights rise by 1000
    // per sample along x and do not change along z, so a mix-up of the axes shows in the result.
    TerrainData* data = scope.MakeData(0, Vector3f(2, 100, 2), [](int32_t x, int32_t) { return int16_t(x * 1000); });
    const Vector3f position(10, 5, 20);
    struct Case
    {
        const char* name;
        Object* object;
        Vector3f point;
        bool answers;
        float height;
    };
    // The point at x = 18 is 8 units in, which at spacing 2 is sample 4: 4000 * 100 / 32766 is
    // about 12.21, and the terrain's own height of 5 makes 17.21. The far corner, 10 + 32 and 20 +
    // 32, still answers, so the far edge belongs to the rectangle; half a unit past it does not.
    const Case cases[] = {
        { "inside", data, Vector3f(10 + 8, 0, 20 + 3), true, 5 + 4 * 1000 * 100 / 32766.0f },
        { "the far corner", data, Vector3f(42, 0, 52), true, 5 + 16 * 1000 * 100 / 32766.0f },
        { "past x", data, Vector3f(42.5f, 0, 30), false, 0 },
        { "before z", data, Vector3f(20, 0, 19), false, 0 },
        { "not terrain data", scope.MakeObject("Other"), Vector3f(20, 0, 30), false, 0 },
        { "no object", nullptr, Vector3f(20, 0, 30), false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value no row expects, so an answer of true that leaves the height unwritten
        // fails.
        float height = -1.0f;
        EXPECT_EQ(c.answers, scope.manager.SampleHeight(c.object, position, c.point, height));
        if (c.answers)
        {
            EXPECT_NEAR(c.height, height, 1e-3f);
        }
    }
    // 16 cells at spacing 2 give 32 along x and z; y is the full height scale, not the highest
    // sample present.
    EXPECT_EQ(Vector3f(32, 100, 32), scope.manager.GetHeightmapSize(data->GetHeightmap()));
}

// Lightmap indices follow scene loads and unloads; 0xFFFE and 0xFFFF are never moved.
TEST(TerrainManager, LightmapIndicesAreOffsetAndShifted)
{
    TerrainScope scope;
    Terrain* terrain = scope.MakeTerrain(scope.MakeData(0));
    struct Case
    {
        const char* name;
        uint16_t baked, realtime;
        uint16_t offsetBaked, offsetRealtime;
        uint16_t shiftedBaked, shiftedRealtime;
    };
    // Offsets of 3 (baked) and 2 (realtime); shifts of -2 from index 4 (baked) and -1 from 0
    // (realtime).
    const Case cases[] = {
        { "ordinary indices", 1, 0, 4, 2, 2, 1 },
        { "none", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF },
        { "0xFFFE", 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE },
        { "below the shift's threshold", 0, 0xFFFF, 3, 0xFFFF, 3, 0xFFFF },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both indices share one 32-bit value, baked in the low half and realtime in the high
        // half, so the two must be changed without a carry from one into the other.
        terrain->SetLightmapIndices(uint32_t(c.baked) | (uint32_t(c.realtime) << 16));
        AwakeFromLoadQueue loaded(kMemTempAlloc);
        loaded.Add(terrain);
        // A scene load brings objects of all kinds; this one checks that the offset passes over
        // what is not a terrain.
        loaded.Add(scope.MakeObject("Not a terrain"));
        scope.manager.OffsetLightmapIndices(loaded, 3, 2);
        EXPECT_EQ(uint32_t(c.offsetBaked) | (uint32_t(c.offsetRealtime) << 16), terrain->GetLightmapIndices());
        // Each shift packs a signed amount in the high 32 bits and the first index it applies to
        // in the low 32. In the first row the baked index goes 1 + 3 = 4, which reaches the
        // threshold of 4 and becomes 2; the realtime one goes 0 + 2 = 2, then 1. In the last row
        // the baked index is 0 + 3 = 3, below 4, and stays.
        const uint64_t bakedShift = (uint64_t(uint32_t(-2)) << 32) | 4u, realtimeShift = (uint64_t(uint32_t(-1)) << 32) | 0u;
        scope.manager.ShiftLightmapIndices(bakedShift, realtimeShift);
        EXPECT_EQ(uint32_t(c.shiftedBaked) | (uint32_t(c.shiftedRealtime) << 16), terrain->GetLightmapIndices());
    }
    // Set to something other than the default, so that the scale of 1 checked below must come from
    // the reset.
    terrain->SetLightmapScaleOffset(Vector4f(2, 2, 1, 1), 0);
    scope.manager.ResetLightmaps();
    // Both halves are 0xFFFF, which is the value for no lightmap.
    EXPECT_EQ(0xFFFFFFFFu, terrain->GetLightmapIndices());
    EXPECT_EQ(1.0f, terrain->GetLightmapScaleOffset(0).x);
}

TEST(TerrainManager, LightingQueriesAnswerForTerrainsOnly)
{
    TerrainScope scope;
    // Two patches of 16 cells at spacing 1 make the terrain 32 units wide, so from its corner at 4
    // the centre lies at 4 + 16 = 20 with an extent of 16.
    TerrainData* data = scope.MakeData(1, Vector3f(1, 10, 1));
    Terrain* terrain = scope.MakeTerrain(data, Vector3f(4, 0, 4));
    GameObject* other = scope.MakeObject("Other");
    EXPECT_TRUE(scope.manager.IsTerrain(terrain->GetInstanceID()));
    EXPECT_FALSE(scope.manager.IsTerrain(other->GetInstanceID()));
    EXPECT_STREQ("_MainTex", scope.manager.GetMainTexPropertyName());
    EXPECT_EQ(terrain->GetSplatMaterials()->GetBaseMapMaterial(), scope.manager.GetBaseMapMaterial(*terrain));
    // An object that is not a terrain gets null here rather than an error, so a caller can ask
    // about any object.
    EXPECT_EQ(nullptr, scope.manager.GetBaseMapMaterial(*other));
    const AABB bounds = scope.manager.GetWorldBounds(*terrain);
    EXPECT_EQ(Vector3f(20, 0, 20), bounds.m_Center);
    // The terrain is flat, and its bounds still keep a small height instead of 0.
    EXPECT_EQ(Vector3f(16, 0.0001f, 16), bounds.m_Extent);
    EXPECT_EQ(bounds.m_Center, scope.manager.GetProbeBounds(*terrain).m_Center);
    EXPECT_EQ(data, scope.manager.GetTerrainData(*terrain));
    EXPECT_EQ(Vector3f(4, 0, 4), scope.manager.GetTerrainPosition(*terrain));
    EXPECT_EQ(terrain->GetQuadMesh(), scope.manager.GetQuadMesh(*terrain));
    // A renderer anchored to the terrain chooses its reflection probes by the terrain's bounds.
    const ReflectionProbeAnchorResult anchored =
        ComputeReflectionProbeAnchor(terrain->GetTransformPtr(), AABB(Vector3f(100, 100, 100), Vector3f(1, 1, 1)));
    // The result is the terrain's own box, with nothing left of the box at (100, 100, 100) that
    // was passed in.
    EXPECT_EQ(Vector3f(20, 0, 20), anchored.bounds.m_Center);
    EXPECT_EQ(Vector3f(16, 0.0001f, 16), anchored.bounds.m_Extent);
    // The other object sits at the origin, so the box centred on (1, 2, 3) ends up centred on (0,
    // 0, 0).
    const ReflectionProbeAnchorResult elsewhere = ComputeReflectionProbeAnchor(other->QueryComponent<Transform>(), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(Vector3f(0, 0, 0), elsewhere.bounds.m_Center) << "any other anchor moves the bounds to it";
}

TEST(TerrainManager, TheTerrainGameObjectGetsItsDataAndItsCollider)
{
    TerrainScope scope;
    TerrainData* data = scope.MakeData(0);
    ITerrainPhysics* previous = GetTerrainPhysicsModule();
    RecordingTerrainPhysics physics;
    // The recorder is a local object behind a global pointer, so it is installed only around the
    // one call under test.
    SetTerrainPhysicsModule(&physics);
    GameObject* go = scope.Keep(scope.manager.CreateTerrainGameObject(data));
    // Put back before the first ASSERT, which returns from the test on failure and would otherwise
    // leave the global pointing at a dead local.
    SetTerrainPhysicsModule(previous);
    ASSERT_NE(nullptr, go);
    EXPECT_STREQ("Terrain", go->GetName());
    EXPECT_TRUE(go->IsActive());
    ASSERT_NE(nullptr, go->QueryComponent<Terrain>());
    EXPECT_EQ(data, go->QueryComponent<Terrain>()->GetTerrainData());
    // The component has to be among the manager's active terrains already, with no further call
    // from the test.
    EXPECT_TRUE(go->QueryComponent<Terrain>()->IsRegistered());
    // Exactly one request: a second would mean two colliders for one terrain.
    ASSERT_EQ(1u, physics.asked.size());
    EXPECT_EQ(go, physics.asked[0].first);
    EXPECT_EQ(data, physics.asked[0].second);
}

// A terrain named by the scene's realtime GI mapping gets, for its trees, the probe range the
// probe set keeps untetrahedralized under its instance hash; once the mapping no longer names it,
// none.
TEST(TerrainManager, TreesGetTheProbeRangeBakedForTheirTerrain)
{
    PassScope pass;
    TerrainScope& scope = pass.scope;
    Terrain* terrain = scope.MakeTerrain(scope.MakeData(1), Vector3f(0, 0, 0));
    Camera* camera = scope.MakeCamera(Vector3f(16, 10, -20));

    const Hash128 treesHash(7, 9);
    LightProbes* probes = scope.Keep(Object::Produce<LightProbes>());
    LightProbeData& data = probes->GetDataForWrite();
    // The first set covers probes 0 to 2 and the second starts where it ends, at 3, so a lookup
    // that picks the wrong set gives a visibly different range.
    data.m_ProbeSets.push_back(ProbeSetIndex{ Hash128(1, 1), 0, 3 });
    data.m_ProbeSets.push_back(ProbeSetIndex{ treesHash, 3, 5 });
    // Leads from the hash to position 1 in the probe sets. The whole path is terrain, mapping
    // entry, instance hash, this map, then set 1 with first probe 3 and count 5.
    data.m_NonTetrahedralizedProbeSetIndexMap.push_back(ProbeSetMapEntry{ treesHash, 1 });
    LightmapSettings* lightmaps = scope.Keep(Object::Produce<LightmapSettings>());
    lightmaps->SetLightProbesID(probes->GetInstanceID());
    EnlightenSceneMapping& mapping = lightmaps->GetSceneMapping();
    EnlightenRendererInformation entry;
    entry.renderer = PPtr<Object>(terrain);
    entry.systemId = -1;
    entry.instanceHash = treesHash;
    mapping.m_Renderers.push_back(entry);
    // The lookup is derived from the renderer list, so it is rebuilt after each change to the
    // list.
    mapping.RebuildRendererLookup();
    Object* previous = GetGameManager(kLightmapSettingsSlot);
    SetGameManager(kLightmapSettingsSlot, lightmaps);

    struct Case
    {
        const char* what;
        bool named;
        int32_t first, count;
    };
    // A first probe of -1 with a count of 0 stands for no range. The row without the entry comes
    // second on purpose: the same tree renderer has held 3 and 5 by then, so a range that is
    // merely kept would be caught.
    const Case cases[] = { { "named by the mapping", true, 3, 5 }, { "not named", false, -1, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mapping.m_Renderers.clear();
        if (c.named)
            mapping.m_Renderers.push_back(entry);
        mapping.RebuildRendererLookup();
        scope.manager.CullAllTerrains(*camera, Everything());
        camera->GetIntermediateRenderers().Clear(0);
        const TerrainCameraRenderers* renderers = terrain->GetCameraRenderers(*camera, false);
        ASSERT_NE(nullptr, renderers);
        // The tree renderer must exist in both rows; it is the probe range that comes and goes,
        // not the trees' renderer.
        ASSERT_NE(nullptr, renderers->treeRenderer);
        EXPECT_EQ(c.first, renderers->treeRenderer->GetBakedLightProbeFirst());
        EXPECT_EQ(c.count, renderers->treeRenderer->GetBakedLightProbeCount());
    }
    SetGameManager(kLightmapSettingsSlot, previous);
}

// Drawing a terrain's patches uploads the scene's ambient for their passes.
TEST(TerrainManager, DrawnPatchesSetTheScenesAmbient)
{
    PassScope pass;
    TerrainScope& scope = pass.scope;
    scope.MakeTerrain(scope.MakeData(1), Vector3f(0, 0, 0));
    Camera* camera = scope.MakeCamera(Vector3f(16, 10, -20));
    RenderSettings* settings = scope.Keep(Object::Produce<RenderSettings>());
    settings->ResetToDefaults();
    // The three channels differ, so a swapped or grey result would not satisfy the comparisons at
    // the end.
    settings->m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    Object* previous = GetGameManager(kRenderSettingsSlot);
    SetGameManager(kRenderSettingsSlot, settings);
    gfxtest::MainDeviceScope<> main;
    GfxDevice* device = GetMainGfxDevice();
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("glstate_lightmodel_ambient", &index));
    float* ambient = device->GetBuiltinParamValues().GetVector(index);
    // Cleared before the pass, so a value above 0 can only have been written by it. The pointer
    // leads into the device's own parameters and is read again afterwards.
    std::fill(ambient, ambient + 4, 0.0f);

    scope.manager.CullAllTerrains(*camera, Everything());
    camera->GetIntermediateRenderers().Clear(0);
    // Restored before the checks, once the pass has read the settings.
    SetGameManager(kRenderSettingsSlot, previous);
    EXPECT_GT(ambient[0], 0.0f) << "the sky colour, halved";
    EXPECT_GT(ambient[2], ambient[0]);
    EXPECT_LE(ambient[2], 0.5f);
}
