#include "Runtime/Lighting/OcclusionCullingData.h"

#include "Platform/OcclusionKit/Testing/TomeFixtures.h"
#include "Runtime/Lighting/Testing/OcclusionTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace occlusioncullingdata_tests
{
// A tome of five objects (user IDs 0-4) and three gates (user IDs 5, 6, 7).
std::vector<uint8_t> TwoSceneTome()
{
    OcclusionKit::TomeBuilder builder;
    float lo[3], hi[3];
    for (int32_t id = 0; id < 8; ++id)
    {
        occlusionkittest::Box(static_cast<float>(id), 0.0f, 0.0f, 0.5f, lo, hi);
        if (id < 5)
            builder.AddObject(id, lo, hi);
        else
            builder.AddGate(id, lo, hi);
    }
    occlusionkittest::Box(0.0f, 0.0f, 0.0f, 20.0f, lo, hi);
    builder.AddCell(lo, hi);
    return builder.Build();
}

const OcclusionScene kSceneA{ 0, 3, 0, 1, occlusiontest::Guid(0xA) };
const OcclusionScene kSceneB{ 3, 2, 1, 2, occlusiontest::Guid(0xB) };

// The stored form of version-1 settings, which still carried the visibility bytes.
struct StoredOldSettings
{
    std::vector<uint8_t> pvs;
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(1);
        OrvexGUID guid = occlusiontest::Guid(3);
        t.Transfer(guid, "m_SceneGUID");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(pvs.begin(), pvs.end());
        t.Transfer(bytes, "m_PVSData");
    }
};

// The data read back from its own streamed bytes: streamed, or by name under its tree.
OcclusionCullingData* Reload(OcclusionCullingData& source, bool byName)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(source, bytes, 0);
    OcclusionCullingData* copy = Object::Produce<OcclusionCullingData>();
    if (byName)
    {
        TypeTree tree;
        GenerateTypeTree(source, tree, 0);
        MemoryCacheReader cache(bytes);
        ReadObjectSafe(*copy, tree, cache, 0, bytes.size(), 0);
    }
    else
        ReadObjectFromVector(*copy, bytes, 0);
    return copy;
}
} // namespace occlusioncullingdata_tests

void RegisterOcclusionCullingDataTestClasses() { occlusiontest::RegisterOcclusionTestClasses(); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterOcclusionCullingDataTestClasses);

using namespace occlusioncullingdata_tests;

// Scenes A (0, 3, 0, 1) and B (3, 2, 1, 2) baked together: T = 5, object user ID 4 is B's
// second renderer, gate user ID 6 is B's first portal. With only B loaded A's positions stay
// empty.
TEST(OcclusionCullingData, TwoScenesBakedTogetherShareOneIndexScheme)
{
    occlusiontest::ScopedUmbraModule module;
    for (bool bothLoaded : { true, false })
    {
        SCOPED_TRACE(bothLoaded ? "A and B loaded" : "only B loaded");
        occlusiontest::BakedScenes baked;
        OcclusionCullingData* data = baked.MakeData(TwoSceneTome(), { kSceneA, kSceneB });
        ASSERT_NE(data->GetTome(), nullptr);
        EXPECT_EQ(data->GetTotalRendererCount(), 5);
        std::vector<Renderer*> a, b;
        for (int i = 0; i < 3; ++i)
            a.push_back(baked.MakeLooseRenderer());
        for (int i = 0; i < 2; ++i)
            b.push_back(baked.MakeLooseRenderer());
        OcclusionPortal* doorA = baked.MakePortal(true);
        OcclusionPortal* doorB1 = baked.MakePortal(false);
        OcclusionPortal* doorB2 = baked.MakePortal(true);
        OcclusionCullingSettings* settingsB = nullptr;
        if (bothLoaded)
            baked.Activate(baked.AddScene(data, kSceneA.scene, a, { doorA }));
        settingsB = baked.AddScene(data, kSceneB.scene, b, { doorB1, doorB2 });
        if (!bothLoaded)
            baked.Activate(settingsB);

        dynamic_array<OcclusionSceneBinding> scenes(kMemTempAlloc);
        CollectOcclusionSceneBindings(*data, scenes);
        ASSERT_EQ(scenes.size(), bothLoaded ? 2u : 1u);
        EXPECT_EQ(GetCombinedRendererID(scenes, 4), b[1]->GetInstanceID());
        EXPECT_EQ(GetCombinedRendererID(scenes, 3), b[0]->GetInstanceID());
        EXPECT_EQ(GetCombinedRendererID(scenes, 2), bothLoaded ? a[2]->GetInstanceID() : 0);
        EXPECT_EQ(GetCombinedRendererID(scenes, 5), 0);
        EXPECT_EQ(GetCombinedPortalID(scenes, 6 - 5), doorB1->GetInstanceID());
        EXPECT_EQ(GetCombinedPortalID(scenes, 0), bothLoaded ? doorA->GetInstanceID() : 0);

        // The gates through the module: gate 1 (user ID 6) is B's first door, and is closed.
        uint32_t* states = module->CreatePortalStates(data->GetTome());
        ASSERT_NE(states, nullptr);
        EXPECT_EQ(doorB1->GetPortalIndex(), 1);
        EXPECT_EQ(doorB2->GetPortalIndex(), 2);
        EXPECT_EQ(doorA->GetPortalIndex(), bothLoaded ? 0 : -1);
        EXPECT_FALSE(OcclusionKit::GetGateState(states, 1));
        // A's open door, or with A unloaded a gate no portal answers for: closed.
        EXPECT_EQ(OcclusionKit::GetGateState(states, 0), bothLoaded);
        FreeMemory(states, kMemCulling);

        // The culling scene binds the objects to nodes 0-4; A's missing renderers get empty nodes.
        CullingScene& culling = GetRendererScene();
        culling.RequestOcclusionRebuild();
        culling.RebuildOcclusionData();
        EXPECT_EQ(culling.GetOcclusionTome(), data->GetTome());
        EXPECT_EQ(culling.GetStaticNodeCount(), 5);
        EXPECT_EQ(culling.GetNodes()[4].renderer, nullptr); // loose renderers are in no scene
    }
}

// A scene's portals fill only its entry's range: a scene listing more portals than its entry
// counts, loaded after a scene whose range follows, leaves that scene's gate to that scene's
// own door (copied whole, its extra door would take the other scene's gate).
TEST(OcclusionCullingData, AScenesExtraPortalsStayOutOfTheNextScenesRange)
{
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    OcclusionCullingData* data = baked.MakeData(TwoSceneTome(), { kSceneA, kSceneB });
    OcclusionPortal* doorB1 = baked.MakePortal(false);
    OcclusionPortal* doorB2 = baked.MakePortal(true);
    baked.Activate(baked.AddScene(data, kSceneB.scene, { baked.MakeLooseRenderer(), baked.MakeLooseRenderer() }, { doorB1, doorB2 }));
    OcclusionPortal* doorA = baked.MakePortal(true);
    OcclusionPortal* extra = baked.MakePortal(true);
    baked.AddScene(data, kSceneA.scene, { baked.MakeLooseRenderer(), baked.MakeLooseRenderer(), baked.MakeLooseRenderer() }, { doorA, extra });

    uint32_t* states = module->CreatePortalStates(data->GetTome());
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(doorA->GetPortalIndex(), 0);
    EXPECT_EQ(doorB1->GetPortalIndex(), 1) << "B's own door keeps B's first gate";
    EXPECT_EQ(extra->GetPortalIndex(), -1);
    EXPECT_FALSE(OcclusionKit::GetGateState(states, 1)) << "closed, as B's door is";
    FreeMemory(states, kMemCulling);
}

// A loaded scene of the active data's bake whose settings name another data object places its
// portals where that object's entry for it says: the active data's gate at that position takes
// the scene's door. A scene baked apart (its GUID unknown to the active data) places none: its
// positions count in another bake's order.
TEST(OcclusionCullingData, AScenesPortalsArePlacedThroughItsOwnSettingsData)
{
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    OcclusionCullingData* active = baked.MakeData(TwoSceneTome(), { kSceneA, kSceneB });
    // B's own data places its one door at portal position 2 (gate user ID 7).
    const OcclusionScene elsewhere{ 0, 1, 0, 2, occlusiontest::Guid(0xC) };
    const OcclusionScene sceneB{ 1, 1, 2, 1, kSceneB.scene };
    OcclusionCullingData* other = baked.MakeData({}, { elsewhere, sceneB });
    ASSERT_NE(other->FindScene(kSceneB.scene), nullptr);
    OcclusionPortal* doorA = baked.MakePortal(false);
    OcclusionPortal* doorB = baked.MakePortal(true);
    baked.Activate(baked.AddScene(active, kSceneA.scene, { baked.MakeLooseRenderer(), baked.MakeLooseRenderer(), baked.MakeLooseRenderer() }, { doorA }));
    baked.AddScene(other, kSceneB.scene, { baked.MakeLooseRenderer() }, { doorB });
    const OcclusionScene sceneD{ 0, 1, 0, 1, occlusiontest::Guid(0xD) };
    OcclusionCullingData* apart = baked.MakeData({}, { sceneD });
    OcclusionPortal* doorD = baked.MakePortal(true);
    baked.AddScene(apart, sceneD.scene, { baked.MakeLooseRenderer() }, { doorD });

    uint32_t* states = module->CreatePortalStates(active->GetTome());
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(doorA->GetPortalIndex(), 0);
    EXPECT_EQ(doorB->GetPortalIndex(), 2);
    EXPECT_EQ(doorD->GetPortalIndex(), -1) << "a scene baked apart takes no gate";
    EXPECT_FALSE(OcclusionKit::GetGateState(states, 0));
    EXPECT_FALSE(OcclusionKit::GetGateState(states, 1)); // no door at position 1
    EXPECT_TRUE(OcclusionKit::GetGateState(states, 2));
    FreeMemory(states, kMemCulling);
}

// Entries whose ranges leave the combined lists are never used, and the data names itself in
// the error; sound entries beside them stay usable.
TEST(OcclusionCullingData, SceneEntriesOutsideTheCombinedListsAreIgnored)
{
    occlusiontest::BakedScenes baked;
    struct Case
    {
        const char* name;
        OcclusionScene bad;
    };
    // With A beside it, T = 3 + the bad entry's size and the portal total 1 + its portals.
    const Case cases[] = {
        { "negative renderer index", OcclusionScene{ -1, 2, 1, 0, occlusiontest::Guid(7) } },
        { "negative renderer size", OcclusionScene{ 3, -2, 1, 0, occlusiontest::Guid(7) } },
        { "renderers past T", OcclusionScene{ 4, 2, 1, 0, occlusiontest::Guid(7) } },
        { "portals past the total", OcclusionScene{ 3, 2, 2, 3, occlusiontest::Guid(7) } },
        { "negative portal index", OcclusionScene{ 3, 2, -1, 1, occlusiontest::Guid(7) } },
        { "index overflowing on adding the size", OcclusionScene{ 3, 0x7FFFFFFF, 1, 0, occlusiontest::Guid(7) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OcclusionCullingData* data = baked.MakeData({}, { kSceneA, c.bad });
        EXPECT_EQ(log.Count("'Baked corridor'"), 1u);
        EXPECT_EQ(data->FindScene(occlusiontest::Guid(7)), nullptr);
        EXPECT_NE(data->FindScene(kSceneA.scene), nullptr);
        // A scene loaded under the bad entry contributes nothing.
        baked.AddScene(data, occlusiontest::Guid(7), { baked.MakeLooseRenderer(), baked.MakeLooseRenderer() }, {});
        dynamic_array<OcclusionSceneBinding> scenes(kMemTempAlloc);
        CollectOcclusionSceneBindings(*data, scenes);
        EXPECT_TRUE(scenes.empty());
        // The same table read from stored bytes is refused the same way.
        log.Clear();
        OcclusionCullingData* copy = Reload(*data, true);
        EXPECT_EQ(log.Count("lie outside"), 1u);
        EXPECT_EQ(copy->FindScene(occlusiontest::Guid(7)), nullptr);
        DestroyObjectHighLevel(copy, true);
    }
    LogCapture log;
    baked.MakeData({}, { kSceneA, kSceneB });
    EXPECT_TRUE(log.Entries().empty());
}

// The tome is written from the loaded form and loaded again on reading; data without a tome
// writes no bytes and reads back without one, keeping its scenes.
TEST(OcclusionCullingData, TheTomeAndScenesSurviveBothReaders)
{
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    const std::vector<uint8_t> tome = TwoSceneTome();
    for (bool withTome : { true, false })
        for (bool byName : { false, true })
        {
            SCOPED_TRACE(testing::Message() << "tome " << withTome << ", by name " << byName);
            OcclusionCullingData* data = baked.MakeData(withTome ? tome : std::vector<uint8_t>(), { kSceneA, kSceneB });
            LogCapture log;
            OcclusionCullingData* copy = Reload(*data, byName);
            EXPECT_TRUE(log.Entries().empty());
            ASSERT_EQ(copy->GetTome() != nullptr, withTome);
            if (withTome)
            {
                ASSERT_EQ(module->GetOcclusionDataSize(copy->GetTome()), tome.size());
                EXPECT_EQ(std::memcmp(copy->GetTome(), tome.data(), tome.size()), 0);
                EXPECT_NE(copy->GetTome(), data->GetTome());
            }
            ASSERT_EQ(copy->GetScenes().size(), 2u);
            EXPECT_EQ(copy->GetScenes()[1].indexPortals, 1);
            EXPECT_EQ(copy->GetScenes()[1].sizePortals, 2);
            EXPECT_TRUE(copy->GetScenes()[1].scene == kSceneB.scene);
            DestroyObjectHighLevel(copy, true);
        }
}

TEST(OcclusionCullingSettings, OldSettingsWithVisibilityBytesAskForARebake)
{
    occlusiontest::BakedScenes baked;
    for (bool withBytes : { true, false })
    {
        SCOPED_TRACE(withBytes);
        StoredOldSettings stored;
        if (withBytes)
            stored.pvs = { 1, 2, 3 };
        LogCapture log;
        Object* settings = transfertest::ReadStoredObject("OcclusionCullingSettings", stored);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(log.Contains("Occlusion culling data is out of date. Please rebake"), withBytes);
        EXPECT_TRUE(static_cast<OcclusionCullingSettings*>(settings)->m_SceneGUID == occlusiontest::Guid(3));
        DestroyObjectHighLevel(settings, true);
    }
}

// A door's gate follows it while the data is bound: deactivating its game object opens the
// gate, activating it again sets the gate from the door's own state.
TEST(OcclusionPortal, AnInactiveDoorLeavesItsGateOpen)
{
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    OcclusionCullingData* data = baked.MakeData(TwoSceneTome(), { kSceneA, kSceneB });
    OcclusionPortal* door = baked.MakePortal(false);
    baked.Activate(baked.AddScene(data, kSceneB.scene, { nullptr, nullptr }, { door, nullptr }));
    CullingScene& culling = GetRendererScene();
    culling.RequestOcclusionRebuild();
    culling.RebuildOcclusionData();
    ASSERT_NE(culling.GetPortalStates(), nullptr);
    ASSERT_EQ(door->GetPortalIndex(), 1);
    auto gate = [&] { return OcclusionKit::GetGateState(culling.GetPortalStates(), 1); };
    EXPECT_FALSE(gate());
    door->GetGameObject().SetActive(false);
    EXPECT_TRUE(door->IsOpen());
    EXPECT_TRUE(gate());
    door->GetGameObject().SetActive(true);
    EXPECT_FALSE(gate());
    door->SetOpen(true);
    EXPECT_TRUE(gate());
    // Dropping the binding forgets the gate.
    culling.RequestOcclusionRebuild();
    EXPECT_EQ(door->GetPortalIndex(), -1);
}

// Writes the fuzz target's seed corpus when ORVEX_OCCLUSION_CULLING_CORPUS_DIR names the
// Testing folder beside it: the first byte picks the class and reader, the rest is the object.
TEST(OcclusionCullingFuzzSeeds, WriteTheFuzzCorpus)
{
    const char* dir = std::getenv("ORVEX_OCCLUSION_CULLING_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_OCCLUSION_CULLING_CORPUS_DIR not set";
    occlusiontest::ScopedUmbraModule module;
    occlusiontest::BakedScenes baked;
    auto save = [dir](const char* name, uint8_t selector, Object& object) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(object, bytes, 0);
        const std::string path = std::string(dir) + "/OcclusionCullingFuzzCorpus/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputc(selector, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    OcclusionCullingData* data = baked.MakeData(TwoSceneTome(), { kSceneA, kSceneB });
    save("data-streamed", 0x00, *data);
    save("data-named", 0x02, *data);
    OcclusionCullingSettings* settings = baked.AddScene(data, kSceneB.scene, { baked.MakeLooseRenderer() }, { baked.MakePortal(true) });
    save("settings-streamed", 0x04, *settings);
    save("settings-named", 0x06, *settings);
}
