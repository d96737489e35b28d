// The runtime manager over the solver kit: scene data loaded per hash, systems in the solver
// with their places in shared atlases, the per-frame step, and the paths that release what a
// system held.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/GITextures.h"
#include "Runtime/GI/Enlighten/Hash128Containers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/Testing/GITestSupport.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/SavedCallbackList.h"
#include "Runtime/Testing/ScopeExit.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

static const bool s_GIRuntimeTestClasses = (AddClassRegistrationFunction(&RegisterTextureClasses), AddClassRegistrationFunction(&RegisterLightmapClasses),
                                            AddClassRegistrationFunction(&RegisterRenderSettingsClasses), AddClassRegistrationFunction(&RegisterCameraClasses),
                                            true);

namespace giruntime_tests
{
using gitest::GIScene;
using gitest::SystemDesc;

Texture2D* TextureOf(int32_t id) { return dynamic_pptr_cast<Texture2D>(Object::IDToPointer(id)); }

uint32_t TexelAt(Texture2D& texture, int32_t x, int32_t y)
{
    uint32_t texel = 0;
    std::memcpy(&texel, texture.GetRawImageData(0) + (static_cast<size_t>(y) * texture.GetDataWidth() + x) * 4u, 4);
    return texel;
}

void DecodeAt(Texture2D& texture, int32_t x, int32_t y, float rgb[3]) { Enlighten::DecodeRGBM(TexelAt(texture, x, y), rgb); }

bool Inside(const SystemDesc& s, int32_t x, int32_t y) { return x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height; }

// Two 4 x 4 systems placed apart in one 16 x 16 atlas.
struct TwoSystems
{
    SystemDesc a, b;
    TwoSystems()
    {
        a.id = 1;
        b.id = 2;
        b.x = 8;
        b.y = 4;
    }
    void AddTo(GIScene& scene)
    {
        scene.AddAtlas(16, 7);
        scene.AddSystem(a);
        scene.AddSystem(b);
    }
};
} // namespace giruntime_tests

using namespace giruntime_tests;

TEST(GIRuntime, TwoSystemsShareOneAtlasEachWritingOnlyItsOwnRectangle)
{
    GIScene scene;
    // Three worker threads share each solve.
    scene.manager->m_ProcessorCount = 3;
    for (int tier = 0; tier < 3; ++tier)
        scene.graphics->GetTierSettingsForWrite(tier).realtimeGICPUUsage = 100;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        ConsoleCapture console;
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
        EXPECT_EQ(scene.manager->m_ThreadCount, 3);
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    ASSERT_EQ(manager.m_Atlases.size(), 1u);
    GIAtlas& atlas = *manager.m_Atlases.begin()->second;
    EXPECT_EQ(atlas.m_RefCount.load(), 4) << "two systems, one reference per output kind each";
    for (int slot = 0; slot < 3; ++slot)
        ASSERT_NE(TextureOf(atlas.m_Textures[slot]), nullptr) << slot;
    EXPECT_NE(atlas.m_Textures[0], atlas.m_Textures[1]);
    for (const SystemDesc* s : { &systems.a, &systems.b })
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(manager.GetAtlasTexture(s->DataHash(), slot)->GetInstanceID(), atlas.m_Textures[slot]);

    // The RGBX copy holds each system's image at its place and nothing elsewhere.
    Texture2D& copy = *TextureOf(atlas.m_Textures[2]);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            const uint32_t expected = Inside(systems.a, x, y) ? 0xFF000001u : Inside(systems.b, x, y) ? 0xFF000002u : 0u;
            ASSERT_EQ(TexelAt(copy, x, y), expected) << x << ", " << y;
        }

    // A red and a blue system under the flat grey sky (0.21404 in linear): each rectangle gets
    // its own albedo times the sky, the rest of the atlas stays black.
    scene.Paint(systems.a, 255, 0, 0);
    scene.Paint(systems.b, 0, 0, 255);
    for (int frame = 0; frame < 3; ++frame)
        scene.Frame();
    EXPECT_GE(manager.m_OutputUpdateCount, 1u);
    Texture2D& irradiance = *TextureOf(atlas.m_Textures[0]);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            float rgb[3];
            DecodeAt(irradiance, x, y, rgb);
            const float red = Inside(systems.a, x, y) ? 0.21404f : 0.0f, blue = Inside(systems.b, x, y) ? 0.21404f : 0.0f;
            EXPECT_NEAR(rgb[0], red, 0.01f);
            EXPECT_NEAR(rgb[1], 0.0f, 0.01f);
            EXPECT_NEAR(rgb[2], blue, 0.01f);
        }
    // The uploads reached the device, and the lightmap settings list the atlas.
    bool uploaded = false;
    for (const auto& upload : scene.device.device.uploads)
        uploaded = uploaded || upload.id == irradiance.GetTextureID();
    EXPECT_TRUE(uploaded);
    const auto& lightmaps = scene.lightmaps->GetRealtimeLightmapIDs();
    ASSERT_EQ(lightmaps.size(), 1u);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(lightmaps[0].textures[slot], atlas.m_Textures[slot]);
}

TEST(GIRuntime, AnAtlasReleasedWhileInUseStaysWithItsTexturesUntilItsLastReferenceGoes)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    ASSERT_EQ(manager.m_Atlases.size(), 1u);
    GIAtlas* atlas = manager.m_Atlases.begin()->second;
    const int32_t irradianceID = atlas->m_Textures[0];
    {
        LogCapture log;
        manager.ReleaseAllAtlases();
        EXPECT_TRUE(log.Contains("Attempting to release atlas texture that is in use. Cannot release texture."));
    }
    EXPECT_TRUE(manager.m_Atlases.empty());
    ASSERT_EQ(manager.m_RetiredAtlases.size(), 1u);
    EXPECT_EQ(manager.m_RetiredAtlases[0], atlas);
    // The record is still the systems' (their destruction decrements it) and its textures live.
    EXPECT_EQ(atlas->m_RefCount.load(), 4);
    EXPECT_NE(TextureOf(irradianceID), nullptr);

    manager.RemoveAllFromSolver(false);
    manager.FlushSolver();
    EXPECT_EQ(atlas->m_RefCount.load(), 0) << "both systems gave their references back";
    scene.Frame();
    EXPECT_TRUE(manager.m_RetiredAtlases.empty());
    EXPECT_EQ(TextureOf(irradianceID), nullptr) << "freed with the record once unused";
}

TEST(GIRuntime, AFailedSolutionSpaceTakesTheSystemOutAndGivesItsAtlasBack)
{
    GIScene scene;
    SystemDesc desc;
    // An atlas too large for a texture: the output has no place, and the solver refuses a
    // solution space without one.
    scene.AddAtlas(20000, 9);
    scene.AddSystem(desc);
    const std::string message = "Error adding Enlighten system " + std::string(Hash128ToString(desc.DataHash()).c_str()) +
                                ": Failed to allocate system solution space.";
    EnlightenRuntimeManager& manager = *scene.manager;
    {
        LogCapture log;
        manager.UpdateSceneGIData(scene.Folder());
        EXPECT_TRUE(log.Contains(message));
    }
    manager.FlushSolver();
    EXPECT_FALSE(manager.m_UpdateManager->IsSystemKnown(desc.Guid()));
    EXPECT_TRUE(manager.m_Systems.empty());
    EXPECT_FALSE(manager.m_SystemsInSolver.Contains(desc.DataHash()));
    ASSERT_EQ(manager.m_Atlases.size(), 1u);
    EXPECT_EQ(manager.m_Atlases.begin()->second->m_RefCount.load(), 0);
    scene.Frame();
    EXPECT_TRUE(manager.m_Atlases.empty()) << "the unused atlas goes with the next frame";

    // The next synchronisation starts over with the hash.
    LogCapture again;
    manager.SyncSystemsInSolver(manager.m_DataStore.m_LoadedSystems, false);
    EXPECT_EQ(again.Count(message), 1u);
}

TEST(GIRuntime, AWantedHashWithoutDataIsReportedInEverySynchronisation)
{
    GIScene scene;
    SystemDesc desc;
    desc.writeFiles = false;
    scene.AddAtlas(16, 1);
    scene.AddSystem(desc);
    const std::string hash = Hash128ToString(desc.DataHash()).c_str();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        LogCapture log;
        scene.manager->UpdateSceneGIData(scene.Folder());
        EXPECT_TRUE(log.Contains("Error adding Enlighten system data: " + hash + ". RadiosityData is missing."));
        // The failed read leaves its (empty) entry, so the files are read only once.
        EXPECT_EQ(log.Contains("Failed loading Enlighten system data for hash: 0x" + hash), round == 0);
        EXPECT_TRUE(log.Contains("GI output for inputsystem: ")) << "its lightmap has no output";
    }
    const auto& lightmaps = scene.lightmaps->GetRealtimeLightmapIDs();
    ASSERT_EQ(lightmaps.size(), 1u);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(lightmaps[0].textures[slot], 0);
}

TEST(GIRuntime, TheGIFolderOfAScene)
{
    const struct
    {
        const char* scene;
        const char* folder;
    } cases[] = {
        { "Assets/Levels/Table.orvexscene", "Assets/Levels/GI/Table" },
        { "Table.orvexscene", "GI/Table" },
        { "/Table.orvexscene", "/GI/Table" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSceneGIFolder(core::string(c.scene)), core::string(c.folder)) << c.scene;
}

TEST(GIRuntime, ABusyFrameSendsNothingAndKeepsWhatIsPending)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    manager.m_PendingAlbedoUpdates.Insert(systems.b.Guid());
    ASSERT_EQ(manager.m_PendingAlbedoRenders.size(), 2u) << "new systems wait for their albedo";
    manager.m_UpdateManager->HoldWorker(true);
    manager.m_UpdateManager->RequestUpdate();
    ASSERT_TRUE(manager.m_UpdateManager->IsUpdateBusy());
    const uint64_t issued = manager.m_UpdateManager->GetIssuedCommandCount();
    manager.Update();
    EXPECT_EQ(manager.m_SolverTickCount, 0u);
    EXPECT_EQ(manager.m_AlbedoUpdateCount, 0u);
    EXPECT_EQ(manager.m_PendingAlbedoRenders.size(), 2u);
    EXPECT_EQ(manager.m_PendingAlbedoUpdates.size(), 1u);
    EXPECT_EQ(manager.m_UpdateManager->GetIssuedCommandCount(), issued) << "only the busy query";
    manager.m_UpdateManager->HoldWorker(false);
    manager.FlushSolver();

    // Realtime GI switched off: the step returns before anything else.
    scene.lightmaps->GetGISettingsForWrite().m_EnableRealtimeLightmaps = false;
    scene.Frame();
    EXPECT_EQ(manager.m_SolverTickCount, 0u);
    scene.lightmaps->GetGISettingsForWrite().m_EnableRealtimeLightmaps = true;
    scene.Frame();
    EXPECT_EQ(manager.m_SolverTickCount, 1u);
    EXPECT_EQ(manager.m_AlbedoUpdateCount, 1u) << "the pending update was issued";
    EXPECT_TRUE(manager.m_PendingAlbedoRenders.empty()) << "emptied, failed renders included";
}

TEST(GIRuntime, UnloadingTheSceneReleasesItsDataAndAtlas)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    ASSERT_EQ(manager.m_DataStore.m_RadiosityData.size(), 2u);
    ASSERT_EQ(manager.m_Atlases.size(), 1u);
    const int32_t irradianceID = manager.m_Atlases.begin()->second->m_Textures[0];
    scene.Frame();

    scene.Mapping().Clear();
    manager.UpdateSceneGIData(core::string());
    EXPECT_TRUE(manager.m_DataStore.m_RadiosityData.empty());
    EXPECT_TRUE(manager.m_Systems.empty());
    EXPECT_TRUE(manager.m_SystemsInSolver.empty());
    EXPECT_TRUE(scene.lightmaps->GetRealtimeLightmapIDs().empty());
    scene.Frame();
    EXPECT_TRUE(manager.m_Atlases.empty());
    EXPECT_EQ(TextureOf(irradianceID), nullptr);
}

TEST(GIRuntime, AChangedWorkerThreadCountRebuildsTheSolverBeforeAnythingIsSent)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    EXPECT_EQ(manager.m_ThreadCount, 1) << "25 % of 4 processors";
    for (int tier = 0; tier < 3; ++tier)
        scene.graphics->GetTierSettingsForWrite(tier).realtimeGICPUUsage = 50;
    ASSERT_TRUE(manager.NeedsSolverRebuild());
    ConsoleCapture console;
    scene.Frame();
    EXPECT_EQ(manager.m_ThreadCount, 2);
    EXPECT_NE(console.Text().find("Setting up 2 worker threads for Enlighten."), std::string::npos) << "a new solver with its own group";
    EXPECT_FALSE(manager.NeedsSolverRebuild());
    ASSERT_EQ(manager.m_Systems.size(), 2u) << "every system registered again with the new solver";
    for (const SystemDesc* s : { &systems.a, &systems.b })
        EXPECT_TRUE(manager.IsSystemInSolver(s->DataHash()));
    manager.FlushSolver();
    EXPECT_EQ(manager.m_UpdateManager->GetSolverSystemCount(), 2);
}

TEST(GIRuntime, SystemsAreReadyWhenSettledAndUploadedDirectionalityOnlyCountingInDirectionalMode)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    EXPECT_FALSE(manager.AreAllSystemsReady()) << "nothing solved yet";
    scene.Paint(systems.a, 200, 200, 200);
    for (int frame = 0; frame < 4; ++frame)
        scene.Frame();
    // Every solve marks its output for the next frame's upload, which may run before or after
    // the solver's commit; the flags are set here by hand so that each rule is seen alone.
    ASSERT_EQ(manager.m_Atlases.size(), 1u);
    GIAtlas& atlas = *manager.m_Atlases.begin()->second;
    ASSERT_EQ(manager.m_LightmapsMode, 1) << "a directional solve";
    for (auto& dirty : atlas.m_Dirty)
        dirty.store(0);
    EXPECT_TRUE(manager.AreAllSystemsReady());
    for (int slot = 0; slot < 3; ++slot)
    {
        atlas.m_Dirty[slot].store(1);
        EXPECT_FALSE(manager.AreAllSystemsReady()) << "slot " << slot << " not uploaded";
        atlas.m_Dirty[slot].store(0);
    }
    // A directionality texture without output only counts in directional mode.
    atlas.m_Ready[1].store(0);
    EXPECT_FALSE(manager.AreAllSystemsReady());
    manager.m_LightmapsMode = 0;
    EXPECT_TRUE(manager.AreAllSystemsReady());
    manager.m_LightmapsMode = 0;
    scene.Paint(systems.b, 10, 10, 10);
    scene.Frame();
    for (auto& dirty : atlas.m_Dirty)
        dirty.store(0);
    EXPECT_FALSE(manager.AreAllSystemsReady()) << "a changed albedo has not settled";
}

TEST(GIRuntime, TheInputLightingOfAnUnknownSystemIsNotAnswered)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    dynamic_array<EnlightenRuntimeManager::InputLightingRecord> records(kMemTempAlloc);
    records.push_back(EnlightenRuntimeManager::InputLightingRecord{});
    EXPECT_FALSE(scene.manager->GetSystemInputLighting(Geo::GeoGuid(99, 99), records));
    EXPECT_EQ(records.size(), 1u) << "the output is left alone";
    records.clear();
    scene.Frame();
    ASSERT_TRUE(scene.manager->GetSystemInputLighting(systems.a.Guid(), records));
    ASSERT_EQ(records.size(), 16u) << "one record per input point";
    EXPECT_EQ(records[0].word >> 24, 1u);
    EXPECT_EQ(records[0].colour[3], 1.0f);
}

namespace giruntime_tests
{
// The scene's light probes: `sceneProbes` probes, all of them one probe set of that hash.
LightProbes* AddLightProbes(GIScene& scene, const Hash128& hash, int32_t sceneProbes)
{
    LightProbes* probes = scene.Keep(Object::Produce<LightProbes>());
    LightProbeData& data = probes->GetDataForWrite();
    for (int32_t i = 0; i < sceneProbes; ++i)
        data.m_Positions.push_back(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
    ProbeSetIndex set;
    set.m_Hash = hash;
    set.m_Size = sceneProbes;
    data.m_ProbeSets.push_back(set);
    ProbeSetMapEntry entry;
    entry.first = hash;
    data.m_NonTetrahedralizedProbeSetIndexMap.push_back(entry);
    probes->GetBakedCoefficientsForWrite().resize_initialized(static_cast<size_t>(sceneProbes), SphericalHarmonicsL2());
    probes->GetBakedLightOcclusionForWrite().resize_initialized(static_cast<size_t>(sceneProbes), LightProbeOcclusion());
    EXPECT_TRUE(probes->CheckAndRepair());
    scene.lightmaps->SetLightProbesID(probes->GetInstanceID());
    scene.Mapping().m_Probesets.push_back(hash);
    return probes;
}
} // namespace giruntime_tests

// A probe set's data file names its probe count; the solver writes that many records into the
// scene's probe output from the set's first probe on. A count that runs past the scene's probes
// is refused as a failed allocation, and nothing is written.
TEST(GIRuntime, AProbeSetIsSolvedIntoTheScenesProbesOnlyWhenItsCountFitsThem)
{
    struct Case
    {
        const char* what;
        int32_t fileProbes, sceneProbes;
        bool inSolver;
    };
    const Case cases[] = {
        { "as many as the scene has", 2, 2, true },
        { "fewer than the scene has", 1, 2, true },
        { "more than the scene has", 3, 2, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GIScene scene;
        const Hash128 hash(0x9B0BE5, 0x5E7);
        GIProbeSetBakeInput input;
        input.probeSetHash = hash;
        input.guid = ToGeoGuid(hash);
        for (int32_t i = 0; i < c.fileProbes; ++i)
            input.positions.push_back(ProbePositionRecord{ { static_cast<float>(i), 0.0f, 0.0f, 1.0f } });
        ASSERT_TRUE(WriteGIProbeSetFiles(scene.Folder(), input));
        LightProbes* probes = AddLightProbes(scene, hash, c.sceneProbes);

        LogCapture log;
        scene.manager->UpdateSceneGIData(scene.Folder());
        const std::string refused = std::string("Error adding Enlighten probe set: Failed to allocate probe set ") + Hash128ToString(hash).c_str() + ".";
        EXPECT_EQ(log.Contains(refused), !c.inSolver);
        EXPECT_EQ(scene.manager->m_ProbeSets.size(), c.inSolver ? 1u : 0u);
        for (int frame = 0; frame < 3; ++frame)
            scene.Frame();

        // The flat grey sky is 0.21404 in linear; probes the set does not cover stay zero.
        const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients();
        ASSERT_NE(realtime, nullptr);
        ASSERT_EQ(realtime->size(), static_cast<size_t>(c.sceneProbes));
        for (int32_t p = 0; p < c.sceneProbes; ++p)
        {
            const bool lit = c.inSolver && p < c.fileProbes;
            EXPECT_NEAR((*realtime)[static_cast<size_t>(p)].GetCoefficient(0, 0), lit ? 0.21404f : 0.0f, 1e-4f) << "probe " << p;
        }
    }
}

// While the module runs, the realtime lightmap decode values say how it stores its lightmaps:
// 1 for the shared-exponent format 22, 5 for the 8-bit fallback; without the module, 5.
TEST(GIRuntime, TheRealtimeDecodeValuesFollowTheModulesLightmapFormat)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->ResetToDefaults();
    Object* previous = GetGameManager(kLightmapSettingsSlot);
    SetGameManager(kLightmapSettingsSlot, lightmaps);
    const int32_t savedFormat = GetGIOutputFormats()[0];
    ASSERT_EQ(GetEnlightenRuntimeManager(), nullptr);
    InitializeGIModule();
    struct Case
    {
        const char* what;
        int32_t format;
        float expected;
    };
    const Case cases[] = { { "shared-exponent store", kTexFormatRGB9e5Float, 1.0f }, { "8-bit fallback", kTexFormatRGBA32, 5.0f } };
    float values[4];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGIOutputFormats()[0] = c.format;
        lightmaps->GetRealtimeLightmapDecodeValues(values);
        EXPECT_EQ(values[0], c.expected);
        EXPECT_EQ(values[2], 0.0f);
    }
    GetGIOutputFormats()[0] = kTexFormatRGB9e5Float;
    CleanupGIModule();
    lightmaps->GetRealtimeLightmapDecodeValues(values);
    EXPECT_EQ(values[0], 5.0f) << "no runtime";
    GetGIOutputFormats()[0] = savedFormat;
    SetGameManager(kLightmapSettingsSlot, previous);
    DestroyObjectHighLevel(lightmaps, true);
}

// A realtime reflection probe that refreshes on awake stays queued while the runtime's systems
// are unsolved, and is served once they are solved and uploaded.
TEST(GIRuntime, OnAwakeReflectionProbesWaitForTheSystems)
{
    GIScene scene;
    TwoSystems systems;
    systems.AddTo(scene);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    QualitySettings* quality = scene.Keep(Object::Produce<QualitySettings>());
    quality->ResetToDefaults();
    for (QualitySetting& level : quality->m_QualitySettings)
        level.realtimeReflectionProbes = true;
    Object* previousQuality = GetGameManager(kQualitySettingsSlot);
    SetGameManager(kQualitySettingsSlot, quality);
    InstallGIRuntimeQueries(true);

    GameObject* go = scene.Keep(CreateGameObject("Probe", "Transform", nullptr));
    go->Deactivate(0);
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(*go, ReflectionProbe::GetTypeStatic()));
    probe->m_Mode = ReflectionProbe::kModeRealtime;
    probe->m_RefreshMode = ReflectionProbe::kRefreshOnAwake;
    probe->m_TimeSlicingMode = ReflectionProbe::kNoTimeSlicing;
    probe->m_Resolution = 16;
    probe->m_HDR = false;
    go->Activate();
    probe->AwakeAfterLoad(0);
    ReflectionProbeManager& probes = *GetReflectionProbeManager();
    ASSERT_EQ(probes.GetImmediateRefreshes().size(), 1u);
    probes.Update();
    EXPECT_EQ(probes.GetImmediateRefreshes().size(), 1u) << "nothing solved yet";

    scene.Paint(systems.a, 200, 200, 200);
    for (int frame = 0; frame < 4; ++frame)
        scene.Frame();
    for (auto& atlas : scene.manager->m_Atlases)
        for (auto& dirty : atlas.second->m_Dirty)
            dirty.store(0); // the uploads, which may run a frame later than the solve
    ASSERT_TRUE(scene.manager->AreAllSystemsReady());
    {
        LogCapture quiet;
        probes.Update();
    }
    EXPECT_TRUE(probes.GetImmediateRefreshes().empty()) << "served";

    InstallGIRuntimeQueries(false);
    DestroyObjectHighLevel(go, true);
    probes.PurgeRenderTargets(true);
    // The probe's render took a temporary texture made on this scene's device, which goes with
    // the scene: the pool must not keep it for a later device to release.
    GetTempRenderTextureManager().ReleaseAll();
    SetGameManager(kQualitySettingsSlot, previousQuality);
}

// An animated emission colour reaches the solver without a render: the renderer's material in
// its system turns emissive with the colour in linear space, and the next frames light the
// system's rectangle with it over a black albedo. A renderer without a system changes nothing;
// asking twice for a system's render before a frame queues it once.
TEST(GIRuntime, AnEmissionColourLightsTheRenderersSystemWithoutARender)
{
    GIScene scene;
    SystemDesc system;
    scene.AddAtlas(8, 3);
    scene.AddSystem(system);
    GameObject* lit = CreateGameObject("lit", "Transform", "MeshRenderer", nullptr);
    GameObject* other = CreateGameObject("other", "Transform", "MeshRenderer", nullptr);
    scene.Keep(lit);
    scene.Keep(other);
    Renderer* renderer = lit->QueryComponent<Renderer>();
    Renderer* outside = other->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    scene.BindRenderer(system, *renderer);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    EnlightenRuntimeManager& manager = *scene.manager;
    ASSERT_EQ(manager.m_Atlases.size(), 1u);
    Texture2D& irradiance = *TextureOf(manager.m_Atlases.begin()->second->m_Textures[0]);
    scene.Paint(system, 0, 0, 0);
    for (int frame = 0; frame < 3; ++frame)
        scene.Frame();
    float rgb[3];
    DecodeAt(irradiance, 1, 1, rgb);
    EXPECT_NEAR(rgb[0] + rgb[1] + rgb[2], 0.0f, 0.01f) << "black under the sky";

    IEnlighten& gi = manager;
    EXPECT_FALSE(gi.UpdateEmissiveColor(outside, ColorRGBA(1, 1, 1, 1)));
    EXPECT_FALSE(gi.RequestAlbedoUpdate(outside->GetInstanceID()));
    EXPECT_EQ(manager.m_PendingAlbedoUpdates.size(), 0u);
    EXPECT_EQ(manager.m_PendingAlbedoRenders.size(), 0u);
    EXPECT_TRUE(gi.RequestAlbedoUpdate(renderer->GetInstanceID()));
    EXPECT_TRUE(gi.RequestAlbedoUpdate(renderer->GetInstanceID()));
    EXPECT_EQ(manager.m_PendingAlbedoRenders.size(), 1u);
    manager.m_PendingAlbedoRenders.Clear();

    // Gamma (1, 0.5, 0) is linear (1, 0.21404, 0).
    ASSERT_TRUE(gi.UpdateEmissiveColor(renderer, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f)));
    EXPECT_EQ(manager.m_PendingAlbedoUpdates.size(), 1u);
    const uint32_t updates = manager.m_AlbedoUpdateCount;
    for (int frame = 0; frame < 3; ++frame)
        scene.Frame();
    EXPECT_EQ(manager.m_AlbedoUpdateCount, updates + 1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            DecodeAt(irradiance, x, y, rgb);
            const bool inside = Inside(system, x, y);
            EXPECT_NEAR(rgb[0], inside ? 1.0f : 0.0f, 0.02f);
            EXPECT_NEAR(rgb[1], inside ? 0.21404f : 0.0f, 0.02f);
            EXPECT_NEAR(rgb[2], 0.0f, 0.02f);
        }
}

// The module hands the engine three hooks without user data, in order: an empty type hook, its
// start and its stop. The engine's start makes the runtime manager and its clean-up removes it;
// the stop leaves its hook in place for the next run of the engine in this process.
TEST(GIRuntime, TheModulesEngineHooksStartAndStopTheRuntime)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
        // An engine start an earlier test made in this process may have left the runtime up.
        CleanupGIModule();
    }
    ASSERT_EQ(GetEnlightenRuntimeManager(), nullptr);
    EngineCallbacks& callbacks = GetEngineCallbacks();
    // The lists go back as they were, the module's hooks out with the scope.
    const testsupport::SavedEngineModuleLists savedLists(callbacks);
    CallbackList<>* const* const lists = savedLists.lists;
    RegisterGIModule();
    // However the test ends, the runtime is stopped and the module's hooks come out again.
    testsupport::ScopeExit unhook([&] {
        if (GetEnlightenRuntimeManager() != nullptr && lists[2]->GetCount() > 0u)
            lists[2]->GetEntry(0u).function();
    });
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(1u, lists[i]->GetCount());
        EXPECT_FALSE(lists[i]->GetEntry(0u).takesUserData);
        EXPECT_EQ(nullptr, lists[i]->GetEntry(0u).userData);
    }
    lists[0]->GetEntry(0u).function();
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr) << "the type hook starts nothing";
    // Only this module's stop runs when the engine cleanup's first list is invoked here.
    CallbackList<>& shutdown = GetGlobalCallbacks().beforeCleanupEngine;
    const testsupport::SavedCallbackList savedShutdown(shutdown);
    lists[1]->GetEntry(0u).function();
    EXPECT_NE(GetEnlightenRuntimeManager(), nullptr);
    shutdown.Invoke();
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr) << "the engine cleanup's first step stops the runtime";
    lists[1]->GetEntry(0u).function();
    EXPECT_NE(GetEnlightenRuntimeManager(), nullptr) << "a later engine start starts it again";
    lists[2]->GetEntry(0u).function();
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr);
    EXPECT_EQ(1u, lists[2]->GetCount()) << "the stop stays registered";
}

// The module's static start runs the runtime at once and hands the module to the engine's module
// table: its three hooks enter the engine lists when the module registration runs, once however
// often it starts, and they stop and start the runtime again.
TEST(GIRuntime, TheStaticStartHandsTheModuleToTheModuleTable)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
        // An engine start an earlier test made in this process may have left the runtime up.
        CleanupGIModule();
    }
    ASSERT_EQ(GetEnlightenRuntimeManager(), nullptr);
    EngineCallbacks& callbacks = GetEngineCallbacks();
    // The lists go back as they were, the module's hooks out with the scope.
    const testsupport::SavedEngineModuleLists savedLists(callbacks);
    CallbackList<>* const* const lists = savedLists.lists;
    AddedEngineModules saved = ExchangeAddedEngineModules({});
    // The fixed modules stay out: the module registration here runs the added ones only.
    const EngineModuleTable savedTable = ExchangeEngineModules({});
    const testsupport::SavedCallbackList savedShutdown(GetGlobalCallbacks().beforeCleanupEngine);
    testsupport::ScopeExit restore([&] {
        CleanupGIModule();
        ExchangeEngineModules(savedTable);
        ExchangeAddedEngineModules(std::move(saved));
    });

    StartGIModuleAndJoinModuleTable();
    EXPECT_NE(GetEnlightenRuntimeManager(), nullptr) << "the static start runs the runtime";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, lists[i]->GetCount()) << "the hooks wait for the module registration";

    RegisterAllModules();
    StartGIModuleAndJoinModuleTable();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1u, lists[i]->GetCount()) << "list " << i << ": one hook, however often the module starts";
    lists[2]->GetEntry(0u).function();
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr) << "the module clean-up stops the runtime";
    lists[1]->GetEntry(0u).function();
    EXPECT_NE(GetEnlightenRuntimeManager(), nullptr) << "the module initialise starts it again";
}
