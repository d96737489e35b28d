/*
 * Runs LOD groups on real game objects and renderers and checks three places that must agree: the
 * group's record index, the manager's record, and the scene node that culling reads. The fixture
 * builds renderers first, then groups that list them by instance ID. The last test leaves the
 * scene aside and reads a group from bytes in an older stored layout. The groups share the global
 * manager, so indexes and counts are compared with values read during the test.
 */
#include "Runtime/Renderers/LODGroup.h"

#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterLODGroupClasses);

namespace lodgroup_tests
{
class LODGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    void TearDown() override
    {
        // Newest first, so a group goes before the renderers it refers to, which had to exist when
        // it was made.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
    }
    // Objects made here are kept in m_Objects, which TearDown destroys; anything made another way
    // must be freed by its test.
    GameObject* Make(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go);
        return go;
    }
    Renderer* MakeRenderer(const char* name)
    {
        // LineRenderer serves as a concrete Renderer; the tests use it through the base class.
        return static_cast<Renderer*>(AddComponent(*Make(name), LineRenderer::GetTypeStatic()));
    }
    LODGroup* MakeGroup(const char* name, const std::vector<std::vector<Renderer*>>& levels)
    {
        LODGroup* group = static_cast<LODGroup*>(AddComponent(*Make(name), LODGroup::GetTypeStatic()));
        std::vector<LOD> lods;
        float height = 0.5f;
        for (const auto& level : levels)
        {
            LOD lod;
            lod.screenRelativeHeight = height;
            // Heights halve from level to level (0.5, 0.25, 0.125), so the thresholds rise in
            // order.
            height *= 0.5f;
            for (Renderer* r : level)
                lod.renderers.push_back(LODRendererEntry{ r->GetInstanceID() });
            lods.push_back(lod);
        }
        group->SetLODs(lods.data(), lods.size());
        group->AwakeAfterLoad(0);
        return group;
    }
    // What culling reads of the renderer: its node's group index and level mask.
    static std::pair<uint32_t, uint8_t> NodeLOD(const Renderer& renderer)
    {
        // A fatal ASSERT cannot be used in a function that returns a value, so the early return
        // below guards the node lookup. Its index of ~0u matches no expected pair.
        EXPECT_TRUE(renderer.IsInScene());
        if (!renderer.IsInScene())
            return { ~0u, 0 };
        const SceneNode& node = GetRendererScene().GetNode(renderer.GetSceneIndex());
        EXPECT_EQ(node.lodDataIndex, 0);
        return { node.flags & kSceneNodeLODGroupMask, node.lodMask };
    }
    std::vector<GameObject*> m_Objects;
};
} // namespace lodgroup_tests

using namespace lodgroup_tests;

TEST_F(LODGroupTest, ARendererInTwoLevelsGetsBothBitsAndItsGroupARecord)
{
    ASSERT_NE(GetLODGroupManager(), nullptr);
    Renderer* shared = MakeRenderer("shared");
    Renderer* middle = MakeRenderer("middle");
    LODGroup* group = MakeGroup("group", { { shared }, { middle }, { shared } });
    // 0 would mean registered without a record, and -1 not registered.
    EXPECT_GT(group->GetRecordIndex(), 0);
    // Levels 0 and 2 list the renderer: 0b001 | 0b100 = 0b101.
    EXPECT_EQ(group->GetRendererLODData(*shared).mask, 0b101);
    EXPECT_EQ(group->GetRendererLODData(*middle).mask, 0b010);
    EXPECT_EQ(GetRendererLODGroup(*shared), group);
    EXPECT_EQ(GetLODGroupManager()->GetRecord(static_cast<uint32_t>(group->GetRecordIndex())).levelCount, 3);
    const uint32_t index = static_cast<uint32_t>(group->GetRecordIndex());
    // The node has to carry the same index and mask as the group, since culling works from the
    // node and not from the component.
    EXPECT_EQ(NodeLOD(*shared), std::make_pair(index, uint8_t(0b101)));
    EXPECT_EQ(NodeLOD(*middle), std::make_pair(index, uint8_t(0b010)));
}

TEST_F(LODGroupTest, ARendererOfTwoGroupsStaysWithTheFirstAndTheSecondWarns)
{
    Renderer* r = MakeRenderer("tree");
    LODGroup* a = MakeGroup("A", { { r } });
    // Capturing starts after A is made, so the count covers what making B logs.
    LogCapture log;
    LODGroup* b = MakeGroup("B", { { r } });
    EXPECT_EQ(log.Count("Renderer 'tree' is registered with more than one LODGroup ('B' and 'A')."), 1u);
    EXPECT_EQ(GetRendererLODGroup(*r), a);
    // The refused renderer is in none of B's levels as far as B reports, so it cannot get a mask
    // from two groups.
    EXPECT_EQ(b->GetRendererLODData(*r).mask, 0);
}

TEST_F(LODGroupTest, DisablingUnlinksAndRegistersWithoutARecordAndRemovalRenumbers)
{
    Renderer* r1 = MakeRenderer("r1");
    Renderer* r2 = MakeRenderer("r2");
    LODGroup* first = MakeGroup("first", { { r1 } });
    // Made straight after first, so it owns the manager's last record, the one that is moved when
    // first gives up its own.
    LODGroup* last = MakeGroup("last", { { r2 } });
    const int32_t firstIndex = first->GetRecordIndex();
    const uint32_t before = GetLODGroupManager()->GetRecordCount();
    first->SetEnabled(false);
    // A disabled group stays registered with index 0 and keeps its renderers, which is why the
    // next check still finds first.
    EXPECT_EQ(first->GetRecordIndex(), 0);
    EXPECT_EQ(GetRendererLODGroup(*r1), first);
    EXPECT_EQ(GetLODGroupManager()->GetRecordCount(), before - 1);
    // The last record took the freed index.
    EXPECT_EQ(last->GetRecordIndex(), firstIndex);
    EXPECT_EQ(GetLODGroupManager()->GetRecord(static_cast<uint32_t>(firstIndex)).group, last);
    // The disabled group's renderer is outside any selection; the moved record's renderer follows it.
    EXPECT_EQ(NodeLOD(*r1), std::make_pair(0u, uint8_t(0b1)));
    EXPECT_EQ(NodeLOD(*r2), std::make_pair(static_cast<uint32_t>(firstIndex), uint8_t(0b1)));
    // Deactivating goes further than disabling: the index becomes -1, the renderer loses its group
    // and its node's mask is cleared.
    first->Deactivate(0);
    EXPECT_EQ(first->GetRecordIndex(), -1);
    EXPECT_EQ(GetRendererLODGroup(*r1), nullptr);
    EXPECT_EQ(NodeLOD(*r1), std::make_pair(0u, uint8_t(0)));
}

TEST_F(LODGroupTest, ConsistencyKeepsEightLevelsAndTheContextResetGivesThree)
{
    LODGroup* group = MakeGroup("g", {});
    // One level more than kMaxLODLevels, the size of a record's arrays and of the 8-bit masks.
    std::vector<LOD> nine(9);
    group->SetLODs(nine.data(), nine.size());
    group->CheckConsistency();
    EXPECT_EQ(group->GetLODs().size(), 8u);
    group->ResetToDefaults();
    group->ResetFromContext();
    // Fatal, because the lines below index into the levels.
    ASSERT_EQ(group->GetLODs().size(), 3u);
    EXPECT_EQ(group->GetLOD(0).screenRelativeHeight, 0.6f);
    EXPECT_EQ(group->GetLOD(2).screenRelativeHeight, 0.1f);
}

namespace lodgroup_tests
{
// A group as version 1 stored it: one fade mode per level.
struct StoredLODGroupV1
{
    // Declares the fields in the order they are stored, since the order of the Transfer calls is
    // the order of the bytes.
    struct Level
    {
        float screenRelativeHeight = 0.5f;
        int32_t fadeMode = 0;
        float fadeTransitionWidth = 0.25f;
        dynamic_array<int32_t> renderers{ kMemTempAlloc };
        static const char* GetTypeString() { return "LODStruct50"; }
        template<class T>
        void Transfer(T& t)
        {
            t.Transfer(screenRelativeHeight, "screenRelativeHeight");
            t.Transfer(fadeMode, "fadeMode");
            t.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
            // An empty list is enough: the tree still describes the elements as renderer pointers,
            // and there are no references to resolve on reading.
            dynamic_array<PPtr<Renderer>> refs(kMemTempAlloc);
            t.Transfer(refs, "renderers");
        }
    };
    PPtr<GameObject> owner;
    Vector3f point{ 0, 0, 0 };
    float size = 1.0f;
    int32_t fadeMode = 0;
    bool animate = false;
    dynamic_array<Level> lods{ kMemTempAlloc };
    bool enabled = true;
    static const char* GetTypeString() { return "LODGroup"; }
    template<class T>
    void Transfer(T& t)
    {
        // Marks the data as version 1, so that reading it into the current class goes through the
        // conversion under test.
        t.SetVersion(1);
        t.Transfer(owner, "m_GameObject");
        t.Transfer(point, "m_LocalReferencePoint");
        t.Transfer(size, "m_Size");
        t.Transfer(fadeMode, "m_FadeMode");
        t.Transfer(animate, "m_AnimateCrossFading");
        t.Align();
        t.Transfer(lods, "m_LODs");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
    }
};
} // namespace lodgroup_tests

TEST_F(LODGroupTest, VersionOneLevelsGiveTheGroupTheFirstLevelsFadeModeWithTheModesSwapped)
{
    // Mode 1 on the first level becomes group mode 2, and 2 becomes 1. A first level with mode 0
    // leaves the stored group mode as it is, without a swap.
    struct Case
    {
        int32_t levelFadeMode, storedGroupMode, expected;
    } cases[] = { { 1, 0, 2 }, { 2, 0, 1 }, { 0, 1, 1 } };
    for (const Case& c : cases)
    {
        StoredLODGroupV1 stored;
        stored.fadeMode = c.storedGroupMode;
        // The second level keeps mode 0, so in the first two cases the result can come only from
        // the first level.
        stored.lods.resize(2);
        stored.lods[0].fadeMode = c.levelFadeMode;
        stored.lods[1].screenRelativeHeight = 0.125f;
        // The tree describes the stored layout, so the reader can match the old fields to those of
        // the current class.
        TypeTree tree;
        transfertest::GenerateTree(stored, tree);
        const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
        LODGroup* group = Object::Produce<LODGroup>();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.begin(), bytes.end());
        MemoryCacheReader reader(data);
        ReadObjectSafe(*group, tree, reader, 0, data.size(), 0);
        EXPECT_EQ(group->GetFadeMode(), c.expected) << c.levelFadeMode;
        ASSERT_EQ(group->GetLODs().size(), 2u);
        // The stored default, left unset above, shows that the widths survive the conversion. 0.25
        // and 0.125 are exact in binary, so plain equality holds.
        EXPECT_EQ(group->GetLOD(0).fadeTransitionWidth, 0.25f);
        EXPECT_EQ(group->GetLOD(1).screenRelativeHeight, 0.125f);
        // This group was not made through the fixture, so TearDown does not know of it.
        Object::DestroyAndFree(group);
    }
}
