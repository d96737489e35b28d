// The tree-wind manager: shared records advanced once per frame for the users of the previous
// frame, local winds inside spherical zones, users' own clocks; and the Tree component that
// keeps a renderer's wind properties up to date.
#include "Runtime/Terrain/SpeedTreeWindManager.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"

#include <gtest/gtest.h>

namespace speedtreewindmanagertests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// Runs the tests on a manager of its own, with one asset record registered. The scope is declared
// before the manager, so the manager, which holds bare record pointers, is destroyed first.
struct WindFixture
{
    TerrainScope scope;
    SpeedTreeWindManager manager;
    SpeedTreeWindAsset* asset = nullptr;

    WindFixture()
    {
        asset = scope.Keep(Object::Produce<SpeedTreeWindAsset>());
        for (auto& curve : asset->GetWind().m_sParams.m_afOscillation)
            for (float& point : curve)
                point = 1.0f; // every clock runs at one second per second
        manager.RegisterWind(asset->GetWind());
    }
    // Mode 0 makes a directional zone and mode 1 a spherical one.
    WindZone* Zone(int32_t mode, const Vector3f& position, float radius = 20.0f)
    {
        GameObject* go = scope.MakeObject("Wind", position);
        WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::GetTypeStatic()));
        zone->SetMode(mode);
        zone->SetRadius(radius);
        return zone;
    }
    const SpeedTreeWind* Acquire(RendererWindState& state, SpeedTreeLocalWind*& slot, const AABB& bounds)
    {
        return manager.GetWindForRenderer(state, slot, bounds, *asset);
    }
};

// Boxes around x = 5 and x = 500: a spherical zone at the origin with the fixture's default radius
// of 20 reaches only the first.
const AABB kNear(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
const AABB kFar(Vector3f(500, 0, 0), Vector3f(1, 1, 1));
} // namespace speedtreewindmanagertests

using namespace speedtreewindmanagertests;

TEST(SpeedTreeWindManager, RegistrationAndRelease)
{
    WindFixture f;
    EXPECT_EQ(1u, f.manager.GetRegisteredCount());
    f.manager.RegisterWind(f.asset->GetWind());
    EXPECT_EQ(1u, f.manager.GetRegisteredCount()) << "once per record";
    // A new record has -1 here; the new manager's time is 0.
    EXPECT_EQ(0.0, f.asset->GetWind().m_LastTime) << "stamped with the manager's time";
    EXPECT_EQ(Vector4f(1, 0, 0, 0), f.asset->GetWind().m_Output[kWindOutVector]) << "wind off";
    SpeedTreeWind other;
    // This record was never listed, so the search by address gives -1 and nothing is erased.
    f.manager.UnregisterWind(other);
    EXPECT_EQ(1u, f.manager.GetRegisteredCount());
    f.manager.ReleaseLocalWind(nullptr);
    f.manager.UnregisterWind(f.asset->GetWind());
    EXPECT_EQ(0u, f.manager.GetRegisteredCount());
}

TEST(SpeedTreeWindManager, NoZonesGiveNoWind)
{
    WindFixture f;
    RendererWindState state;
    // Starts above zero so that the reset can be seen.
    state.times[0] = 5.0f;
    SpeedTreeLocalWind* slot = nullptr;
    // The record has no target, no transition and no directional wind, so it is not offered, and
    // with no spherical wind either the result is null.
    EXPECT_EQ(nullptr, f.Acquire(state, slot, kNear));
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(0.0f, state.times[0]) << "a user without wind is reset";
    EXPECT_EQ(Vector3f(0, 0, 0), f.manager.GetGlobalWind());
}

TEST(SpeedTreeWindManager, DirectionalWindSharesOneRecord)
{
    WindFixture f;
    WindZone* zone = f.Zone(0, Vector3f(0, 0, 0));
    zone->SetWindMain(0.5f);
    RendererWindState a, b;
    b.resync = true;
    SpeedTreeLocalWind* slotA = nullptr;
    SpeedTreeLocalWind* slotB = nullptr;
    const SpeedTreeWind& shared = f.asset->GetWind();
    // The record's target strength is still 0 here; the zone's wind alone makes it eligible and
    // marks it for the next Update.
    EXPECT_EQ(&shared, f.Acquire(a, slotA, kNear));
    f.manager.Update(1.0f);
    EXPECT_EQ(Vector3f(0, 0, 1), shared.m_TargetDirection);
    EXPECT_EQ(0.5f, shared.m_TargetStrength);
    // After Update(1) the record's clock is 1. In the pass for t = 2, a adds the delta 1 and b
    // copies the clock 1; the passes for 3 and 4 add 1 to each, so both stand at 3. The last
    // Update takes the record itself to 4, one delta ahead of its users.
    for (float t = 2.0f; t <= 4.0f; t += 1.0f)
    {
        EXPECT_EQ(&shared, f.Acquire(a, slotA, kNear));
        EXPECT_EQ(&shared, f.Acquire(b, slotB, kFar));
        f.manager.Update(t);
    }
    EXPECT_EQ(nullptr, slotA);
    EXPECT_EQ(nullptr, slotB);
    EXPECT_EQ(0u, f.manager.GetLocalWindCount());
    // b joined late and took the record's clocks; a integrated from its first frame (its first
    // acquisition, at the manager's time 0, found nothing to add).
    EXPECT_FLOAT_EQ(shared.m_OscillatorTime[0] - shared.m_OscillatorDelta[0], b.times[0]);
    EXPECT_FLOAT_EQ(3.0f, a.times[0]) << "advanced by three updates' deltas";
    EXPECT_FALSE(b.resync);

    // An idle record resumes with the frame's dt, not the idle span.
    for (float t = 5.0f; t <= 50.0f; t += 1.0f)
        f.manager.Update(t);
    // Update(4) cleared the mark, so the steps from 5 to 50 only stamped m_LastTime. The
    // acquisition marks the record again, and the next step covers 50.25 - 50 = 0.25 seconds.
    const float before = shared.m_OscillatorTime[0];
    f.Acquire(a, slotA, kNear);
    f.manager.Update(50.25f);
    EXPECT_FLOAT_EQ(0.25f, shared.m_OscillatorTime[0] - before);
}

TEST(SpeedTreeWindManager, SphericalZoneGivesALocalWindUntilItSettles)
{
    WindFixture f;
    f.Zone(1, Vector3f(0, 0, 0));
    RendererWindState state;
    SpeedTreeLocalWind* slot = nullptr;
    // Without a directional zone there is no shared wind to copy, so the block starts from the
    // asset's stored parameters.
    const SpeedTreeWind* wind = f.Acquire(state, slot, kNear);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(&slot->wind, wind);
    EXPECT_EQ(1u, f.manager.GetLocalWindCount());
    EXPECT_EQ(1.0f, slot->wind.m_TargetStrength);
    // Local winds live in a list of their own, and Update advances them apart from the registered
    // records.
    EXPECT_FALSE(f.manager.IsRegistered(slot->wind));

    // Out of the zone the local wind dies down, then goes back at the next acquisition.
    float t = 1.0f;
    // Each acquisition moves the block's bounds to kFar, so Update finds no wind there and targets
    // strength 0. The block stays while it is in transition; after that its target equals the
    // directional wind, which is zero, and the acquisition releases it and clears the slot. The
    // limit of 30 ends the loop if this never happens.
    for (; slot != nullptr && t < 30.0f; t += 1.0f)
    {
        f.Acquire(state, slot, kFar);
        f.manager.Update(t);
    }
    EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(0u, f.manager.GetLocalWindCount());
    // A release in the first pass would leave t at 2, so this shows that the block outlived its
    // first acquisition outside the zone.
    EXPECT_GT(t, 2.0f) << "given back only after its turn back (1.25 s) ended";
}

TEST(SpeedTreeWindManager, ASecondReleaseOfABlockIsRefused)
{
    WindFixture f;
    f.Zone(1, Vector3f(0, 0, 0));
    RendererWindState state;
    SpeedTreeLocalWind* slot = nullptr;
    f.Acquire(state, slot, kNear);
    ASSERT_NE(nullptr, slot);
    // The release cannot clear the caller's slot, so the old address stays available for the
    // second call.
    SpeedTreeLocalWind* block = slot;
    f.manager.ReleaseLocalWind(block);
    // The first release took the address off the sorted list; this one does not find it and
    // returns before touching the memory or the pool.
    f.manager.ReleaseLocalWind(block); // must not free the block twice
    EXPECT_EQ(0u, f.manager.GetLocalWindCount());
    // Two empty slots ask for two blocks in a row. Had the pool taken the same block back twice,
    // it could hand it out to both.
    SpeedTreeLocalWind* again = nullptr;
    SpeedTreeLocalWind* third = nullptr;
    f.Acquire(state, again, kNear);
    f.Acquire(state, third, kNear);
    EXPECT_NE(again, third) << "the pool handed the block out once";
    f.manager.ReleaseLocalWind(again);
    f.manager.ReleaseLocalWind(third);
}

// ---- The Tree component ------------------------------------------------------------------------

namespace speedtreewindmanagertests
{
struct TreeComponentFixture
{
    TerrainScope scope;
    SpeedTreeWindAsset* asset = nullptr;

    TreeComponentFixture() { asset = scope.Keep(Object::Produce<SpeedTreeWindAsset>()); }

    Material* WindMaterial(float quality)
    {
        Material* material = scope.Keep(Material::CreateMaterial(nullptr, 0));
        material->SetFloat(FastPropertyName("_WindQuality"), quality);
        return material;
    }
    // The renderer and its material are in place before the Tree is added. A null material leaves
    // the renderer without one, and a null wind asset selects the legacy wind.
    Tree* MakeTree(const char* name, Material* material, SpeedTreeWindAsset* windAsset, MeshRenderer** rendererOut = nullptr)
    {
        GameObject* go = scope.MakeObject(name);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        if (material != nullptr)
            renderer->SetMaterial(material, 0);
        Tree* tree = static_cast<Tree*>(AddComponent(*go, Tree::GetTypeStatic()));
        tree->SetSpeedTreeWindAsset(windAsset);
        if (rendererOut != nullptr)
            *rendererOut = renderer;
        return tree;
    }
};

// Null when the renderer has no custom properties. The tests compare the pointers themselves to
// see whether two renderers share one sheet.
ShaderPropertySheet* SheetOf(const Renderer& renderer) { return renderer.GetRendererData().node.customProperties; }
} // namespace speedtreewindmanagertests

TEST(Tree, WindQualityZeroClearsTheWind)
{
    TreeComponentFixture f;
    MeshRenderer* renderer = nullptr;
    Tree* tree = f.MakeTree("Tree", f.WindMaterial(0.0f), f.asset, &renderer);
    // An unrelated property and an active wind flag are set first, so that the test sees both go
    // away.
    renderer->GetPropertySheetForWrite()->SetFloat(FastPropertyName("_Other"), 1.0f);
    renderer->SetWindActive(true);
    tree->OnWillRenderObject();
    EXPECT_EQ(nullptr, SheetOf(*renderer)) << "custom properties cleared";
    EXPECT_FALSE(renderer->IsWindActive());
    // -1 stands for a tree that has not updated any wind.
    EXPECT_EQ(-1.0f, tree->GetLastWindTime());
    EXPECT_NE(0u, tree->ComputeMessageMask());
}

TEST(Tree, LegacyWindFromTheZones)
{
    TreeComponentFixture f;
    MeshRenderer* renderer = nullptr;
    Tree* tree = f.MakeTree("Tree", f.WindMaterial(1.0f), nullptr, &renderer);
    tree->OnWillRenderObject();
    ASSERT_NE(nullptr, SheetOf(*renderer));
    EXPECT_FALSE(SheetOf(*renderer)->HasProperty(FastPropertyName("_Wind"))) << "no wind, no vector";
    EXPECT_TRUE(SheetOf(*renderer)->IsEmpty());

    // A zone blowing along +z, seen from a tree turned a quarter about y, blows along its local -x.
    GameObject* go = f.scope.MakeObject("Wind");
    WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::GetTypeStatic()));
    // With no pulse, the expected length of the vector is the main strength alone, 2.
    zone->SetWindPulseMagnitude(0.0f);
    zone->SetWindMain(2.0f);
    zone->SetWindTurbulence(0.25f);
    tree->GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(0, 90, 0));
    tree->OnWillRenderObject();
    const ShaderPropertySheet* sheet = SheetOf(*renderer);
    const int index = sheet->FindPropertyIndex(FastPropertyName("_Wind"), kShaderPropVector);
    ASSERT_GE(index, 0);
    float wind[4];
    sheet->GetVector(index, wind);
    // The world wind (0, 0, 2) becomes (-2, 0, 0) in the space of the turned tree. The tolerance
    // allows for the rounding of the rotation; the turbulence in the fourth component is not
    // rotated and is compared exactly.
    EXPECT_NEAR(-2.0f, wind[0], 1e-5f);
    EXPECT_NEAR(0.0f, wind[2], 1e-5f);
    EXPECT_EQ(0.25f, wind[3]);
    // The legacy path only writes a vector and leaves the renderer's wind flag off.
    EXPECT_FALSE(renderer->IsWindActive());
}

TEST(Tree, GroupMembersShareTheMastersWind)
{
    TreeComponentFixture f;
    GameObject* root = f.scope.MakeObject("Root");
    LODGroup* group = static_cast<LODGroup*>(AddComponent(*root, LODGroup::GetTypeStatic()));
    Material* material = f.WindMaterial(1.0f);
    MeshRenderer* renderers[3] = {};
    Tree* trees[3] = {};
    const char* names[3] = { "LOD0", "LOD1", "LOD2" };
    dynamic_array<LOD> lods(kMemRenderer);
    for (int i = 0; i < 3; ++i)
    {
        trees[i] = f.MakeTree(names[i], material, f.asset, &renderers[i]);
        LOD lod;
        // The heights fall from level to level, as a LOD group expects: 0.5, 0.25 and about 0.167.
        lod.screenRelativeHeight = 0.5f / float(i + 1);
        LODRendererEntry entry;
        // Entries name their renderer by instance ID, not by pointer.
        entry.renderer = renderers[i]->GetInstanceID();
        lod.renderers.push_back(entry);
        lods.push_back(lod);
    }
    group->SetLODs(lods.data(), lods.size());
    group->AwakeAfterLoad(0); // links the renderers to the group
    // Drawn first, the last level advances the wind for the group's master (level 0).
    trees[2]->OnWillRenderObject();
    // The tree that was drawn keeps -1, because the update is recorded on the master.
    EXPECT_NE(-1.0f, trees[0]->GetLastWindTime()) << "the master advanced";
    EXPECT_EQ(-1.0f, trees[2]->GetLastWindTime());
    ASSERT_NE(nullptr, SheetOf(*renderers[0]));
    EXPECT_EQ(SheetOf(*renderers[0]), SheetOf(*renderers[2])) << "the member shares the master's sheet";
    // Drawing the other two levels in the same frame must leave the shared values as they are,
    // which the unchanged hash shows.
    const uint32_t hash = SheetOf(*renderers[0])->GetHash();
    trees[1]->OnWillRenderObject();
    trees[0]->OnWillRenderObject();
    EXPECT_EQ(hash, SheetOf(*renderers[0])->GetHash());
    EXPECT_EQ(SheetOf(*renderers[0]), SheetOf(*renderers[1]));
    EXPECT_FALSE(renderers[1]->IsWindActive()) << "no zone: no wind";
}

TEST(Tree, BecomingVisibleResyncsTheClocks)
{
    TreeComponentFixture f;
    Tree* tree = f.MakeTree("Tree", nullptr, f.asset);
    EXPECT_FALSE(tree->GetWindState().resync);
    // This only raises the flag. The clocks are copied from the record at the next wind request
    // with a new manager time, so a tree that was out of view rejoins the wind's present phase
    // instead of going on from its old clocks.
    tree->OnBecameVisible(); // the player's world always plays
    EXPECT_TRUE(tree->GetWindState().resync);
}
