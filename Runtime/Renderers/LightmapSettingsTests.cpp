/*
 * Checks how the lightmap settings manager keeps renderer indices, scene ranges and the shared
 * texture table in step as scenes are loaded, unloaded and made active. The fixture puts a fresh
 * manager in the game manager slot, because the static scene hooks act on whichever manager is
 * installed there; tests then call those hooks or the manager directly and read the indices back
 * from line renderers. The realtime scene mapping is tested on its own with small generated
 * mappings whose hashes and instance IDs can be worked out by hand. Further tests cover reading
 * old serialized versions, the decode value fallbacks and the list of probe groups.
 */
#include "Runtime/Renderers/LightmapSettings.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/LightProbeGroup.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Line renderers stand for the renderers of loaded scenes.
static const bool s_LightmapSettingsTestsUseLineRenderers =
    (AddClassRegistrationFunction(&RegisterRendererClasses), AddClassRegistrationFunction(&RegisterLineRendererClasses), true);

namespace lightmapsettings_tests
{
// Swaps the process-wide lightmap settings manager for a private one during each test. Objects are
// recorded by instance ID and destroyed in TearDown, so a test may create managers, textures and
// renderers freely as long as they pass through Keep or one of the Make helpers.
class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            // Messages logged while the object model starts up are captured here, in an inner
            // scope that ends before the test body opens its own capture and counts entries.
            LogCapture quiet;
            EnsureObjectModel();
        }
        m_Saved = GetGameManager(kLightmapSettingsSlot);
        m_Current = MakeManager();
        SetGameManager(kLightmapSettingsSlot, m_Current);
    }
    void TearDown() override
    {
        // The saved manager goes back into the slot before the objects are destroyed, so the slot
        // does not refer to m_Current while that is being deleted.
        SetGameManager(kLightmapSettingsSlot, m_Saved);
        // Looking each ID up again, rather than holding pointers, lets a test destroy a kept
        // object itself: an ID that no longer resolves is skipped.
        for (int32_t id : m_Objects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObjectHighLevel(o, true);
    }
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    LightmapSettings* MakeManager()
    {
        LightmapSettings* manager = Keep(Object::Produce<LightmapSettings>());
        manager->ResetToDefaults();
        return manager;
    }
    // The entries are default constructed, so their three texture references are unset. Tests that
    // only care about counts and indices need no real textures.
    static dynamic_array<LightmapData> Lightmaps(size_t count) { return dynamic_array<LightmapData>(count, kMemTempAlloc); }
    // Sets the indices straight on the renderer's node, where the scene hooks are expected to
    // change them. Leaving out the second argument gives 0xFFFF, which means no realtime lightmap.
    // The game object is what gets recorded for cleanup, not the component.
    LineRenderer* MakeRenderer(uint16_t lightmapIndex, uint16_t dynamicIndex = 0xFFFF)
    {
        GameObject* go = CreateGameObject("lit", "Transform", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        LineRenderer* r = static_cast<LineRenderer*>(AddComponent(*go, LineRenderer::GetTypeStatic()));
        r->GetRendererData().node.lightmapIndex = lightmapIndex;
        r->GetRendererData().node.dynamicLightmapIndex = dynamicIndex;
        return r;
    }
    static uint16_t Index(LineRenderer* r) { return r->GetRendererData().node.lightmapIndex; }

    Object* m_Saved = nullptr;
    LightmapSettings* m_Current = nullptr;
    std::vector<int32_t> m_Objects;
};

// The manager read back by name under its own tree, changed by `edit` (versions, names).
template<class Edit>
void ReadUnderEditedTree(LightmapSettings& source, LightmapSettings& target, Edit edit)
{
    // The bytes are written once in the current layout and are not touched again. Only the tree
    // that describes them is edited, so an edit may change versions and names but must leave the
    // sizes and order of the fields as they were written.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(source, bytes, 0);
    TypeTree tree;
    GenerateTypeTree(source, tree, 0);
    edit(tree);
    MemoryCacheReader cache(bytes);
    ReadObjectSafe(target, tree, cache, 0, bytes.size(), 0);
}

// Compares field names, not type names, and returns the first match in tree order. A name that
// occurs in several nested types therefore gives the earliest one, and a name that is absent gives
// null.
TypeTreeNode* FindNode(TypeTree& tree, const char* name)
{
    for (TypeTreeNode& node : tree.Nodes())
        if (std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
            return &node;
    return nullptr;
}
} // namespace lightmapsettings_tests

using namespace lightmapsettings_tests;

// The limit of 65533 leaves 65532 as the highest index, below the reserved 0xFFFE (65534) and
// 0xFFFF. 65524 + 9 = 65533 just fits, while 65524 + 10 = 65534 is refused as a whole: no part of
// the ten is added.
TEST_F(LightmapSettingsTest, AppendsStopBelowTheTwoIndicesThatMeanNoLightmap)
{
    struct Case
    {
        size_t existing, appended;
        size_t total;
        const char* error;
    } cases[] = {
        { 65524, 10, 65524, "Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. " },
        { 65524, 9, 65533, nullptr },
        { 3, 0, 3, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.appended);
        LightmapSettings* manager = MakeManager();
        // This first append happens before the log capture starts, so the entries counted below
        // come from the second append alone.
        manager->AppendLightmaps(1, Lightmaps(c.existing));
        LogCapture log;
        manager->AppendLightmaps(2, Lightmaps(c.appended));
        EXPECT_EQ(manager->GetLightmaps().size(), c.total);
        EXPECT_EQ(manager->GetSharedData().lightmapTextures.size(), c.total);
        // A second range appears only if lightmaps were really added. Both the refused append and
        // the append of zero entries leave the first scene's range on its own.
        EXPECT_EQ(manager->GetBakedSceneRanges().size(), c.total > c.existing ? 2u : 1u);
        if (c.error != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.error);
            EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
        }
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(LightmapSettingsTest, AnAdditiveLoadShiftsTheLoadedRenderersPastTheCurrentLightmapsAndTakesItsProbes)
{
    // Three lightmaps are already in place, so the loaded scene's indices must rise by 3: its
    // index 0 becomes 3, and its run starts at 3.
    m_Current->AppendLightmaps(1, Lightmaps(3));
    LightmapSettings* loaded = MakeManager();
    // The current manager stays at mode 1, so this makes the two differ. The current mode wins,
    // and the mismatch is reported once.
    loaded->SetLightmapsMode(0);
    loaded->AppendLightmaps(2, Lightmaps(2));
    LightProbes* probes = Keep(Object::Produce<LightProbes>());
    lightprobetest::MakeCubeGrid(*probes, 1);
    loaded->SetLightProbesID(probes->GetInstanceID());
    LineRenderer* first = MakeRenderer(0, 0);
    LineRenderer* none = MakeRenderer(0xFFFF);
    LineRenderer* elsewhere = MakeRenderer(1); // not part of the load
    // The queue decides which renderers are shifted. The one left out of it keeps index 1 although
    // that number is also used in the loaded scene, since it already refers to a current lightmap.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    queue.Add(first);
    queue.Add(none);

    LogCapture log;
    LightmapSettings::OnSceneLoaded(2, queue, 1);
    EXPECT_EQ(Index(first), 3);
    EXPECT_EQ(first->GetRendererData().node.dynamicLightmapIndex, 0); // no realtime atlases yet
    EXPECT_EQ(Index(none), 0xFFFF);
    EXPECT_EQ(Index(elsewhere), 1);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 5u);
    ASSERT_EQ(m_Current->GetBakedSceneRanges().size(), 2u);
    EXPECT_EQ(m_Current->GetBakedSceneRanges()[1].firstIndex, 3);
    EXPECT_EQ(m_Current->GetLightProbes(), probes);
    EXPECT_EQ(m_Current->GetLightmapsMode(), 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: Non-Directional. Will use: Directional.");

    // A single load gives the current manager one range over all its lightmaps.
    LightmapSettings::OnSceneLoaded(3, queue, 0);
    ASSERT_EQ(m_Current->GetBakedSceneRanges().size(), 1u);
    EXPECT_EQ(m_Current->GetBakedSceneRanges()[0].scene, 3);
    // Still five: the same queue is passed again, but a single load only rewrites the ranges and
    // does not append the queued manager's two lightmaps a second time.
    EXPECT_EQ(m_Current->GetBakedSceneRanges()[0].count, 5);
}

TEST_F(LightmapSettingsTest, UnloadingASceneCompactsTheIndicesAboveItsRun)
{
    // The runs are 0-1 for scene 11, 2-4 for scene 12 and 5 for scene 13. Removing scene 11 gives
    // a threshold of 2 and a delta of -2.
    m_Current->AppendLightmaps(11, Lightmaps(2));
    m_Current->AppendLightmaps(12, Lightmaps(3));
    m_Current->AppendLightmaps(13, Lightmaps(1));
    LineRenderer* a = MakeRenderer(1);
    LineRenderer* b = MakeRenderer(2);
    LineRenderer* c = MakeRenderer(5);
    LineRenderer* off = MakeRenderer(0xFFFE);
    LineRenderer* none = MakeRenderer(0xFFFF);

    LightmapSettings::OnSceneUnloaded(11);
    // Index 1 lay inside the removed run, below the threshold, so the shift leaves it alone. Index
    // 2 becomes 0 and index 5 becomes 3.
    EXPECT_EQ(Index(a), 1);
    EXPECT_EQ(Index(b), 0);
    EXPECT_EQ(Index(c), 3);
    // The two reserved values are far above the threshold but must not move: 0xFFFE - 2 would turn
    // "no lightmap" into what looks like a real index.
    EXPECT_EQ(Index(off), 0xFFFE);
    EXPECT_EQ(Index(none), 0xFFFF);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 4u);
    ASSERT_EQ(m_Current->GetBakedSceneRanges().size(), 2u);
    EXPECT_EQ(m_Current->GetBakedSceneRanges()[0].firstIndex, 0);
    EXPECT_EQ(m_Current->GetBakedSceneRanges()[1].firstIndex, 3);

    // The last run goes without moving anything.
    const LightmapIndexShift shift = m_Current->RemoveSceneLightmaps(13);
    EXPECT_EQ(shift.threshold, -1);
    EXPECT_EQ(shift.delta, 0);
    EXPECT_EQ(m_Current->GetLightmaps().size(), 3u);
    EXPECT_EQ(Index(c), 3);
    // Packed with the delta in the high word.
    LightmapIndexShift packed;
    packed.threshold = 2;
    packed.delta = -2;
    // As an unsigned 32-bit value, -2 is 0xFFFFFFFE, which fills the high word, and the threshold
    // 2 fills the low word.
    EXPECT_EQ(packed.Pack(), 0xFFFFFFFE00000002ull);
}

TEST_F(LightmapSettingsTest, TheTextureTableResolvesMissingMapsToBlackAndIsCopiedBeforeAChange)
{
    Texture2D* mask = Keep(Object::Produce<Texture2D>());
    dynamic_array<LightmapData> maps = Lightmaps(2);
    // Only the second of the two appended entries has a mask. One lightmap is already there, so it
    // ends up at table index 1 + 1 = 2, and a single mask is enough to set hasShadowMasks.
    maps[1].m_ShadowMask = mask;
    m_Current->AppendLightmaps(1, Lightmaps(1));
    EXPECT_FALSE(m_Current->GetSharedData().hasShadowMasks);
    // This reference points into the record in use now. It is read before the next append, which
    // puts another record in place because of the extra reference taken below.
    const LightmapTextureRecord& record = m_Current->GetSharedData().lightmapTextures[0];
    EXPECT_EQ(record.lightmap, GetBlackTextureID());
    EXPECT_EQ(record.directional, GetBlackTextureID());
    EXPECT_EQ(record.shadowMask, GetBlackTextureID());

    // The extra reference stands for a render job that is still reading. It makes the record
    // shared, so the append has to change a copy; without it the manager would be free to update
    // the record in place.
    SharedLightmapSettingsData* held = m_Current->AcquireSharedData();
    m_Current->AppendLightmaps(2, maps);
    EXPECT_EQ(held->lightmapTextures.size(), 1u); // the render side's record stays as it was
    EXPECT_FALSE(held->hasShadowMasks);
    EXPECT_NE(&m_Current->GetSharedData(), held);
    EXPECT_TRUE(m_Current->GetSharedData().hasShadowMasks);
    EXPECT_EQ(m_Current->GetSharedData().lightmapTextures[2].shadowMask, mask->GetTextureID());
    // AcquireSharedData added a reference for the caller, so it has to be given back once the held
    // record has been checked.
    held->Release();

    const LightmapTextureRecord realtime[2] = { { 1, 2, 3 }, { 4, 5, 6 } };
    m_Current->SetRealtimeLightmapTable(realtime, 2);
    ASSERT_EQ(m_Current->GetSharedData().realtimeLightmapTextures.size(), 2u);
    EXPECT_EQ(m_Current->GetSharedData().realtimeLightmapTextures[1].shadowMask, 6);
    m_Current->SetRealtimeLightmapTable(nullptr, 0);
    EXPECT_TRUE(m_Current->GetSharedData().realtimeLightmapTextures.empty());
}

TEST_F(LightmapSettingsTest, DecodeValuesFallBackWithoutLightmapsOrRealtimeRuntime)
{
    // Without a realtime runtime: a GI module another test started in this process installs its
    // query, so it is taken away for this test and given back after it.
    struct NoRuntime
    {
        // The member initializer runs before the constructor body, so the installed query is saved
        // before it is cleared. The destructor restores it however the test ends, including an
        // early return.
        RealtimeLightmapsRGB9e5Query saved = GetRealtimeLightmapsRGB9e5Query();
        NoRuntime() { SetRealtimeLightmapsRGB9e5Query(nullptr); }
        ~NoRuntime() { SetRealtimeLightmapsRGB9e5Query(saved); }
    } noRuntime;
    float values[4];
    m_Current->GetRealtimeLightmapDecodeValues(values);
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[1], 0.45454547f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 0.0f);
    float expected[4];
    // With no lightmaps in the manager, its decode values must equal those of this direct call, so
    // the expected numbers are computed rather than written down here.
    GetTextureDecodeValues(0, false, expected);
    m_Current->GetLightmapDecodeValues(values);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], expected[i]);
}

TEST_F(LightmapSettingsTest, ReadsKeepTheFieldsAndConvertOldVersions)
{
    LightmapSettings* source = MakeManager();
    source->AppendLightmaps(1, Lightmaps(2));
    source->SetLightmapsMode(0);
    source->GetGISettingsForWrite().m_IndirectOutputScale = 2.5f;
    EnlightenRendererInformation info;
    // No object needs to exist under this ID. The mapping keeps the reference as an ID, which is
    // enough for the lookup after reading.
    info.renderer.SetInstanceID(-4242);
    source->GetSceneMapping().m_Renderers.push_back(info);

    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(*source, bytes, 0);
        LightmapSettings* copy = MakeManager();
        ReadObjectFromVector(*copy, bytes, 0);
        EXPECT_EQ(copy->GetLightmaps().size(), 2u);
        EXPECT_EQ(copy->GetLightmapsMode(), 0);
        EXPECT_EQ(copy->GetGISettings().m_IndirectOutputScale, 2.5f);
        EXPECT_EQ(copy->GetShadowMaskMode(), 2);
        // The lookup sorted by instance ID is not serialized, so finding the renderer shows that
        // it was rebuilt from the renderers after the read.
        EXPECT_EQ(copy->GetSceneMapping().FindRendererIndex(-4242), 0);
    }
    // Each stored mode is chosen so that a conversion shows: 0 for version 3, where 1 must come
    // out anyway, and 2 for both version 8 and version 9, so only the version can explain why one
    // gives 1 and the other 2.
    struct Case
    {
        const char* name;
        int16_t version;
        int32_t storedMode;
        int32_t loadedMode;
    } cases[] = {
        { "version 3: directional whatever was stored", 3, 0, 1 },
        { "version 8: above 1 becomes 1", 8, 2, 1 },
        { "version 9 keeps it", 9, 2, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source->SetLightmapsMode(c.storedMode);
        LightmapSettings* copy = MakeManager();
        // Node 0 is the root, so this changes the version of the manager itself and leaves the
        // nested types at theirs.
        ReadUnderEditedTree(*source, *copy, [&](TypeTree& tree) { tree.NodeAt(0).m_Version = c.version; });
        EXPECT_EQ(copy->GetLightmapsMode(), c.loadedMode);
    }

    // Old nested versions: the directional map under its former name, the environment mode from
    // the dynamic-environment switch.
    Texture2D* directional = Keep(Object::Produce<Texture2D>());
    dynamic_array<LightmapData> maps = Lightmaps(1);
    maps[0].m_DirLightmap = directional;
    // The source already has two lightmaps from the first append, so the one with the directional
    // map becomes index 2, the entry checked after the read.
    source->AppendLightmaps(2, maps);
    source->GetGISettingsForWrite().m_EnableRealtimeLightmaps = false; // stored as m_DynamicEnv
    LightmapSettings* copy = MakeManager();
    ReadUnderEditedTree(*source, *copy, [](TypeTree& tree) {
        // The version is set before the rename, because FindNode searches by the current name and
        // would no longer find this node afterwards.
        FindNode(tree, "m_DirLightmap")->m_Version = 1;
        tree.SetNodeString(FindNode(tree, "m_DirLightmap")->m_NameStrOffset, "m_IndirectLightmap");
        // Nested types are matched by type name here, since the version belongs to the type's node
        // and the field that holds it has a different name.
        for (TypeTreeNode& node : tree.Nodes())
            if (std::strcmp(tree.GetString(node.m_TypeStrOffset), "LightmapData") == 0 ||
                std::strcmp(tree.GetString(node.m_TypeStrOffset), "GISettings") == 0)
                node.m_Version = 1;
        tree.SetNodeString(FindNode(tree, "m_EnableRealtimeLightmaps")->m_NameStrOffset, "m_DynamicEnv");
    });
    ASSERT_EQ(copy->GetLightmaps().size(), 3u);
    EXPECT_EQ(copy->GetLightmaps()[2].m_DirLightmap.GetInstanceID(), directional->GetInstanceID());
    // The test leaves the source's environment mode alone, and it starts at 0. The 1 therefore
    // comes from the old switch, which was stored as false.
    EXPECT_EQ(copy->GetGISettings().m_EnvironmentLightingMode, 1u);
}

TEST(LightProbeGroup, AnEnabledGroupIsListedOnceNewestFirst)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    auto make = [] {
        GameObject* go = CreateGameObject("probes", "Transform", nullptr);
        return static_cast<LightProbeGroup*>(AddComponent(*go, LightProbeGroup::GetTypeStatic()));
    };
    auto listed = [] {
        std::vector<const LightProbeGroup*> out;
        // The list is circular with a head node that has no group of its own. A walk starts at
        // head.next and stops on reaching the head again, so an empty list ends at once.
        const LightProbeGroupNode& head = GetLightProbeGroupList();
        for (const LightProbeGroupNode* n = head.next; n != &head; n = n->next)
            out.push_back(n->owner);
        return out;
    };
    LightProbeGroup* a = make();
    LightProbeGroup* b = make();
    EXPECT_EQ(listed(), (std::vector<const LightProbeGroup*>{ b, a }));
    // Disabling takes the group out of the list and enabling links it in again at the front, so
    // the order changes from b, a to a, b.
    a->SetEnabled(false);
    EXPECT_FALSE(a->GetListNode().IsLinked());
    a->SetEnabled(true);
    a->AddToManager(); // a second add moves it, never links it twice
    EXPECT_EQ(listed(), (std::vector<const LightProbeGroup*>{ a, b }));
    // Destroying the game object must also unlink its group; otherwise the next walk would pass
    // through a node of a deleted component.
    DestroyObjectHighLevel(a->GetGameObjectPtr(), true);
    EXPECT_EQ(listed(), (std::vector<const LightProbeGroup*>{ b }));
    DestroyObjectHighLevel(b->GetGameObjectPtr(), true);
    EXPECT_TRUE(listed().empty());
}

// Unloading the active scene makes another active first, and that one takes over the lighting of
// the scene going away (read when the scripts hear of the change; the unload then takes the
// unloaded scene's lightmaps out again).
TEST_F(LightmapSettingsTest, UnloadingTheActiveSceneHandsItsLightingToTheNextActiveScene)
{
    // Starts from an empty scene manager, so that scenes left by other tests cannot be picked as
    // the next active scene.
    CleanupRuntimeSceneManager();
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* previous = scenes.CreateAndActivateEmptyScene();
    OrvexScene* next = scenes.CreateScene();
    LightmapSettings* from = MakeManager();
    LightmapSettings* to = MakeManager();
    // A scene numbers its own level managers from 0, starting at the occlusion culling slot, so
    // the global slot number has to be reduced by that first slot.
    const int kSlot = kLightmapSettingsSlot - kOcclusionCullingSettingsSlot;
    for (OrvexScene* scene : { previous, next })
    {
        // A new scene may come with its own lightmap settings. They are destroyed and the slot is
        // cleared before the test's manager goes in, so that nothing is left without an owner.
        if (Object* made = scenes.GetLevelManager(scene, kSlot))
            DestroyObjectHighLevel(made, true);
        scene->SetLevelManagerID(kSlot, 0);
    }
    previous->SetLevelManagerID(kSlot, from->GetInstanceID());
    next->SetLevelManagerID(kSlot, to->GetInstanceID());
    // The lightmaps are recorded under the previous scene's handle, which is how the unload finds
    // and removes them again.
    from->AppendLightmaps(previous->GetHandle(), Lightmaps(3));

    // The callback lambda captures nothing, so it reaches the manager and stores its result
    // through statics. Both are set anew on each run, because statics keep their values if the
    // test is repeated.
    static LightmapSettings* s_Next = nullptr;
    static size_t s_LightmapsAtTheChange = 0;
    s_Next = to;
    s_LightmapsAtTheChange = 0;
    SceneScriptCallbacks callbacks;
    // The count has to be taken inside the callback. Once UnloadScene returns, the unloaded
    // scene's three lightmaps have been removed again and the handover can no longer be seen.
    callbacks.activeSceneChanged = [](int32_t, int32_t) { s_LightmapsAtTheChange = s_Next->GetLightmaps().size(); };
    SetSceneScriptCallbacks(callbacks);
    const bool unloaded = scenes.UnloadScene(previous);
    // The test's callbacks are replaced by empty ones before the checks, so later scene changes do
    // not call into this test's statics.
    SetSceneScriptCallbacks(SceneScriptCallbacks());
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(next, scenes.GetActiveScene());
    EXPECT_EQ(3u, s_LightmapsAtTheChange);
    CleanupRuntimeSceneManager();
}

TEST_F(LightmapSettingsTest, ANewActiveSceneTakesOverTheLightingButNotTheModes)
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* previous = scenes.CreateScene();
    OrvexScene* next = scenes.CreateScene();
    LightmapSettings* from = MakeManager();
    LightmapSettings* to = MakeManager();
    const int kSlot = kLightmapSettingsSlot - kOcclusionCullingSettingsSlot;
    // This test clears every level manager of both scenes, not just the lightmap settings, so the
    // two managers below are the only ones the scenes hold.
    for (OrvexScene* scene : { previous, next })
        for (int i = 0; i < OrvexScene::kLevelManagerCount; ++i)
        {
            if (Object* made = scenes.GetLevelManager(scene, i))
                DestroyObjectHighLevel(made, true);
            scene->SetLevelManagerID(i, 0);
        }
    previous->SetLevelManagerID(kSlot, from->GetInstanceID());
    next->SetLevelManagerID(kSlot, to->GetInstanceID());
    LightProbes* probes = Keep(Object::Produce<LightProbes>());
    from->SetLightProbesID(probes->GetInstanceID());
    from->AppendLightmaps(previous->GetHandle(), Lightmaps(2));
    from->SetLightmapsMode(0);
    const LightmapTextureRecord realtime = { 7, 8, 9 };
    from->SetRealtimeLightmapTable(&realtime, 1);

    LightmapSettings::OnActiveSceneChanged(0, next->GetHandle()); // no previous scene: nothing
    EXPECT_TRUE(to->GetLightmaps().empty());
    LightmapSettings::OnActiveSceneChanged(previous->GetHandle(), next->GetHandle());
    EXPECT_EQ(to->GetLightmaps().size(), 2u);
    EXPECT_EQ(to->GetSharedData().lightmapTextures.size(), 2u);
    ASSERT_EQ(to->GetBakedSceneRanges().size(), 1u);
    // The range keeps the previous scene's handle rather than taking the new one's. A later unload
    // of the previous scene can then still find its share in the new manager.
    EXPECT_EQ(to->GetBakedSceneRanges()[0].scene, previous->GetHandle());
    EXPECT_EQ(to->GetLightProbes(), probes);
    ASSERT_EQ(to->GetSharedData().realtimeLightmapTextures.size(), 1u);
    EXPECT_EQ(to->GetSharedData().realtimeLightmapTextures[0].directional, 8);
    // The source was set to mode 0, yet the target keeps its own 1: lightmaps, probes and realtime
    // textures are taken over, the mode is not.
    EXPECT_EQ(to->GetLightmapsMode(), 1);

    for (OrvexScene* scene : { previous, next })
    {
        // The slot is cleared before the scene is removed, so the scene no longer refers to a
        // manager that TearDown is going to destroy.
        scene->SetLevelManagerID(kSlot, 0);
        scenes.RemoveScene(scene);
    }
}

namespace lightmapsettings_mapping_tests
{
Hash128 H(uint64_t v) { return Hash128(v, 0); }

// A mapping of n systems, system i with renderer i (instance ID base + i) in atlas i / 2, and
// one terrain chunk group starting at system 0.
EnlightenSceneMapping MakeMapping(int32_t systems, int32_t instanceBase, uint64_t hashBase)
{
    // Hashes are the base plus a fixed offset for each kind: 0 for input, 50 for radiosity, 100
    // for instance, 200 for atlas and 300 for probe set. They stay distinct for fewer than 50
    // systems, and the bases 0 and 1000 keep two mappings apart.
    EnlightenSceneMapping mapping;
    for (int32_t i = 0; i < systems; ++i)
    {
        EnlightenRendererInformation renderer;
        renderer.renderer.SetInstanceID(instanceBase + i);
        renderer.systemId = i;
        renderer.instanceHash = H(hashBase + 100 + static_cast<uint64_t>(i));
        mapping.m_Renderers.push_back(renderer);
        EnlightenSystemInformation system;
        system.rendererIndex = static_cast<uint32_t>(i);
        system.rendererSize = 1;
        system.atlasIndex = i / 2;
        system.inputSystemHash = H(hashBase + static_cast<uint64_t>(i));
        system.radiositySystemHash = H(hashBase + 50 + static_cast<uint64_t>(i));
        mapping.m_Systems.push_back(system);
        // Two systems share an atlas, so a new one is added at each even system. Five systems use
        // atlases 0, 0, 1, 1, 2, which makes three.
        if (i % 2 == 0)
        {
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = 64;
            atlas.atlasHash = H(hashBase + 200 + static_cast<uint64_t>(i));
            atlas.firstSystemId = i;
            mapping.m_SystemAtlases.push_back(atlas);
        }
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 1;
    chunks.numChunksInY = 1;
    mapping.m_TerrainChunks.push_back(chunks);
    mapping.m_Probesets.push_back(H(hashBase + 300));
    // Pushing into m_Renderers directly does not update the sorted lookup, so it has to be rebuilt
    // before anything is searched by instance ID.
    mapping.RebuildRendererLookup();
    return mapping;
}

TEST(EnlightenSceneMappingTest, AppendingAScenesSystemsRebasesThem)
{
    EnlightenSceneMapping mapping = MakeMapping(5, 1000, 0);
    // The first scene gets its range before the append, so that the ranges are in the same order
    // as the systems: 0-4 for scene 11, then 5-7 for scene 12.
    mapping.SetSingleScene(11);
    mapping.Append(12, MakeMapping(3, 2000, 1000));
    ASSERT_EQ(mapping.m_SystemSceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SystemSceneRanges[1].scene, 12);
    EXPECT_EQ(mapping.m_SystemSceneRanges[1].firstIndex, 5);
    EXPECT_EQ(mapping.m_SystemSceneRanges[1].count, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(mapping.m_Renderers[static_cast<size_t>(5 + i)].systemId, 5 + i) << "the appended renderers' systemId rises by 5";
        EXPECT_EQ(mapping.m_Systems[static_cast<size_t>(5 + i)].rendererIndex, static_cast<uint32_t>(5 + i));
        // The appended systems had atlases 0, 0, 1 and now have 3, 3, 4. Atlas indices move by the
        // number of atlases, while system and renderer indices move by 5.
        EXPECT_EQ(mapping.m_Systems[static_cast<size_t>(5 + i)].atlasIndex, 3 + i / 2) << "past the 3 atlases already there";
    }
    EXPECT_EQ(mapping.m_SystemAtlases[3].firstSystemId, 5);
    EXPECT_EQ(mapping.m_TerrainChunks[1].firstSystemId, 5);
    EXPECT_EQ(mapping.m_Probesets.size(), 1u) << "probe-set hashes are not merged";
    // Instance ID 2002 was renderer 2 of the appended mapping, so it is now 5 + 2 = 7. Finding it
    // also shows that Append brings the lookup up to date.
    EXPECT_EQ(mapping.FindRendererIndex(2002), 7);
    EXPECT_EQ(mapping.GetInputSystemHash(2002), H(1002));
}

TEST(EnlightenSceneMappingTest, RemovingARangeRebasesWhatFollows)
{
    EnlightenSceneMapping mapping = MakeMapping(4, 1000, 0);
    mapping.SetSingleScene(11);
    mapping.Append(12, MakeMapping(3, 2000, 1000));
    // The first of two ranges: the second's first system and its terrain chunks move down by 4,
    // and renderers at or above atlas 2 move down by the 2 removed atlases.
    const LightmapIndexShift shift = mapping.RemoveScene(0);
    // Four systems use two atlases, so scene 11 owned atlases 0 and 1. The first atlas after them
    // is 2, and what follows moves down by 2.
    EXPECT_EQ(shift.threshold, 2);
    EXPECT_EQ(shift.delta, -2);
    ASSERT_EQ(mapping.m_SystemSceneRanges.size(), 1u);
    EXPECT_EQ(mapping.m_SystemSceneRanges[0].firstIndex, 0);
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 0);
    EXPECT_EQ(mapping.m_Renderers.size(), 3u);
    EXPECT_EQ(mapping.m_Renderers[2].systemId, 2);
    // This system's atlas index was 1 in its own mapping, 3 after the append and is 1 again after
    // the removal.
    EXPECT_EQ(mapping.m_Systems[2].atlasIndex, 1);
    EXPECT_EQ(mapping.FindRenderer(1000), nullptr);
    EXPECT_EQ(mapping.FindRendererIndex(2001), 1);

    // The only range left: everything goes and there is nothing to shift.
    const LightmapIndexShift last = mapping.RemoveScene(0);
    // Nothing follows the removed range, so no index has to move, and a threshold of -1 tells the
    // caller to skip the shift.
    EXPECT_EQ(last.threshold, -1);
    EXPECT_EQ(last.delta, 0);
    EXPECT_TRUE(mapping.m_Renderers.empty());
    EXPECT_TRUE(mapping.m_Systems.empty());
    EXPECT_TRUE(mapping.m_SystemAtlases.empty());
    EXPECT_TRUE(mapping.m_TerrainChunks.empty());
}

TEST(EnlightenSceneMappingTest, LookupsAndPlacements)
{
    EnlightenSceneMapping empty;
    empty.SetSingleScene(3);
    EXPECT_TRUE(empty.m_SystemSceneRanges.empty()) << "no systems, no range";

    EnlightenSceneMapping mapping = MakeMapping(2, 1000, 0);
    // Valid system indices are 0 and 1 here. The index just past the end must give a count of 0
    // and a null renderer instead of reading beyond the array.
    EXPECT_EQ(mapping.GetSystemRendererCount(2), 0u) << "an index equal to the system count";
    EXPECT_EQ(mapping.GetSystemFirstRenderer(2), nullptr);
    EXPECT_EQ(mapping.GetSystemRendererCount(1), 1u);
    const EnlightenSystemInformation* system = nullptr;
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    EXPECT_EQ(mapping.FindSystemByInputHash(H(1), &system, &atlas), 1);
    ASSERT_NE(atlas, nullptr);
    // System 1 shares atlas 0 with system 0, so the hash is 200 + 0 and not 201.
    EXPECT_EQ(atlas->atlasHash, H(200));
    EXPECT_EQ(mapping.FindSystemByInputHash(H(77)), -1);
    EXPECT_EQ(mapping.GetInstanceHash(1000), H(100)) << "the terrain's chunk group's first renderer";
    EXPECT_EQ(mapping.GetInstanceHash(1001), H(101));
    // An instance ID that the mapping does not know gives the default hash.
    EXPECT_EQ(mapping.GetInstanceHash(5), Hash128());
    EXPECT_EQ(mapping.GetRadiositySystemHashes().size(), 2u);

    // A terrain split into 3 x 2 chunks: six systems, one for each chunk, which all refer to the
    // same single renderer.
    EnlightenSceneMapping terrain;
    for (int32_t i = 0; i < 6; ++i)
    {
        EnlightenSystemInformation s;
        s.inputSystemHash = H(10 + static_cast<uint64_t>(i));
        s.rendererIndex = 0;
        s.rendererSize = 1;
        terrain.m_Systems.push_back(s);
    }
    EnlightenRendererInformation t;
    t.renderer.SetInstanceID(77);
    terrain.m_Renderers.push_back(t);
    terrain.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{ 0, 3, 2 });
    terrain.RebuildRendererLookup();
    Vector4f st;
    // Hash 14 belongs to system 4, which is chunk 4 of a group starting at 0. With 3 columns, 4 %
    // 3 = 1 is the column and 4 / 3 = 1 the row, giving offsets of 1/3 and 1/2.
    ASSERT_TRUE(terrain.GetTerrainChunkScaleOffset(77, H(14), st));
    EXPECT_FLOAT_EQ(st.x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 1.0f / 3.0f) << "chunk 4 is column 1";
    EXPECT_FLOAT_EQ(st.w, 0.5f) << "and row 1";
    int32_t x = 0, y = 0;
    EXPECT_TRUE(terrain.FindTerrainChunksByInputHash(H(10), x, y));
    // Puts both counts into one check: 3 columns and 2 rows give 3 * 10 + 2 = 32, so swapped
    // values would give 23 and fail.
    EXPECT_EQ(x * 10 + y, 32);

    struct Placement : EnlightenSystemPlacement
    {
        bool AcceptsRenderer(const EnlightenRendererInformation&) const override { return true; }
        Vector4f GetSystemScaleOffset() const override { return Vector4f(0.5f, 0.25f, 0.1f, 0.2f); }
    } placement;
    EnlightenRendererInformation renderer;
    renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.6f, 0.7f);
    // The scale is (0.5 / 0.5, 0.5 / 0.25) = (1, 2). The offset is (0.6 - 0.1 * 1, 0.7 - 0.2 * 2)
    // = (0.5, 0.3), so the system's offset is multiplied by the new scale before it is subtracted.
    const Vector4f placed = GetDynamicLightmapSTInSystem(&placement, renderer);
    EXPECT_FLOAT_EQ(placed.x, 1.0f);
    EXPECT_FLOAT_EQ(placed.y, 2.0f);
    EXPECT_FLOAT_EQ(placed.z, 0.5f);
    EXPECT_FLOAT_EQ(placed.w, 0.3f);
    // Without a system the renderer's own place comes back unchanged, so z stays 0.6 instead of
    // becoming 0.5.
    const Vector4f own = GetDynamicLightmapSTInSystem(nullptr, renderer);
    EXPECT_FLOAT_EQ(own.z, 0.6f);
}

TEST(EnlightenSceneMappingTest, RealtimeOnlyPath)
{
    struct Case
    {
        bool realtime;
        uint32_t environmentMode;
        bool baked;
        bool expected;
    };
    // Realtime lightmaps must be on in every case that passes. Environment mode 0 is then enough,
    // and mode 1 passes only when baked lightmaps are off. The last row shows that mode 0 without
    // baked lightmaps does not help once realtime is off.
    const Case cases[] = { { true, 0, true, true }, { true, 1, true, false }, { true, 1, false, true }, { false, 0, false, false } };
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnvironmentLightingMode = c.environmentMode;
        settings.m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(settings.UsesRealtimeOnlyPath(), c.expected) << c.realtime << c.environmentMode << c.baked;
    }
}
} // namespace lightmapsettings_mapping_tests
