// Fixtures of the realtime GI tests: a scene with lightmap settings whose scene mapping lists
// systems and atlases, the systems' GI data files baked into a temporary folder, a render
// settings object with a flat ambient sky, graphics settings for the worker-thread rule, a
// texture device that records uploads, and a runtime manager of the test's own as the current
// one. Main thread; the solver runs on its own thread as in the engine.
#pragma once

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIBakedData.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gitest
{
class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/orvex-gi-runtime-XXXXXX";
        m_Path = mkdtemp(name) != nullptr ? name : "/tmp/orvex-gi-runtime";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    core::string Path() const { return core::string(m_Path.c_str()); }

private:
    std::string m_Path;
};

// One system of the test scene: its identity, output size and place in its atlas.
struct SystemDesc
{
    uint64_t id = 1; // the GUID (id, 0x5157) and the data hash (id, 0xDA7A)
    int32_t width = 4, height = 4;
    int32_t atlas = 0;
    int32_t x = 0, y = 0;
    bool writeFiles = true;

    Geo::GeoGuid Guid() const { return Geo::GeoGuid(id, 0x5157); }
    Hash128 DataHash() const { return Hash128(id, 0xDA7A); }
};

class GIScene
{
public:
    GIScene() : device({ kTexFormatRGBA32, kTexFormatARGB32 })
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        m_SavedLightmaps = GetGameManager(kLightmapSettingsSlot);
        m_SavedGraphics = GetGameManager(kGraphicsSettingsSlot);
        m_SavedRender = GetGameManager(kRenderSettingsSlot);
        lightmaps = Keep(Object::Produce<LightmapSettings>());
        lightmaps->ResetToDefaults();
        SetGameManager(kLightmapSettingsSlot, lightmaps);
        graphics = Keep(Object::Produce<GraphicsSettings>());
        graphics->ResetToDefaults();
        for (int tier = 0; tier < 3; ++tier)
            graphics->GetTierSettingsForWrite(tier).realtimeGICPUUsage = 25;
        SetGameManager(kGraphicsSettingsSlot, graphics);
        render = Keep(Object::Produce<RenderSettings>());
        render->ResetToDefaults();
        render->m_AmbientMode = 3;
        render->m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
        SetGameManager(kRenderSettingsSlot, render);
        m_SavedFormats[0] = GetGIOutputFormats()[0];
        UpdateGIOutputFormat(); // no RGB9e5 on the test device: RGBM output
        manager.reset(new EnlightenRuntimeManager());
        manager->m_ProcessorCount = 4;
        SetEnlightenRuntimeManagerForTests(manager.get());
    }
    ~GIScene()
    {
        SetEnlightenRuntimeManagerForTests(nullptr);
        manager.reset();
        GetGIOutputFormats()[0] = m_SavedFormats[0];
        SetGameManager(kLightmapSettingsSlot, m_SavedLightmaps);
        SetGameManager(kGraphicsSettingsSlot, m_SavedGraphics);
        SetGameManager(kRenderSettingsSlot, m_SavedRender);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    GIScene(const GIScene&) = delete;
    GIScene& operator=(const GIScene&) = delete;

    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    EnlightenSceneMapping& Mapping() { return lightmaps->GetSceneMapping(); }

    void AddAtlas(int32_t size, uint64_t key)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = size;
        atlas.atlasHash = Hash128(key, 0xA71A);
        atlas.firstSystemId = static_cast<int32_t>(Mapping().m_Systems.size());
        Mapping().m_SystemAtlases.push_back(atlas);
    }

    // The system's mapping record, one renderer record without a renderer, and its files (an
    // RGBX image of 0xFF000000 | id, one chart, one input point per texel).
    void AddSystem(const SystemDesc& desc)
    {
        EnlightenRendererInformation renderer;
        renderer.systemId = static_cast<int32_t>(Mapping().m_Systems.size());
        Mapping().m_Renderers.push_back(renderer);
        EnlightenSystemInformation system;
        system.rendererIndex = static_cast<uint32_t>(Mapping().m_Renderers.size() - 1);
        system.rendererSize = 1;
        system.atlasIndex = desc.atlas;
        system.atlasOffsetX = desc.x;
        system.atlasOffsetY = desc.y;
        system.inputSystemHash = ToHash128(desc.Guid());
        system.radiositySystemHash = desc.DataHash();
        Mapping().m_Systems.push_back(system);
        Mapping().RebuildRendererLookup();
        if (!desc.writeFiles)
            return;
        GISystemBakeInput input;
        input.systemHash = desc.DataHash();
        input.guid = desc.Guid();
        input.outputWidth = input.albedoWidth = desc.width;
        input.outputHeight = input.albedoHeight = desc.height;
        input.materialIds.push_back(Hash128(desc.id, 0x3A7));
        for (int32_t i = 0; i < desc.width * desc.height; ++i)
        {
            Enlighten::InputPoint point{};
            point.m_Normal[1] = 1.0f;
            point.m_Position[3] = 1.0f;
            point.m_Texel = static_cast<uint32_t>(i);
            input.points.push_back(point);
            input.rgbx.push_back(0xFF000000u | static_cast<uint32_t>(desc.id));
        }
        EXPECT_TRUE(WriteGISystemFiles(folder.Path(), input));
    }

    // Makes the renderer the system's one renderer record, with the material the system's files
    // are baked with: the material whose emission the renderer can make dynamic.
    void BindRenderer(const SystemDesc& desc, const Object& renderer)
    {
        for (const EnlightenSystemInformation& system : Mapping().m_Systems)
            if (system.inputSystemHash == ToHash128(desc.Guid()))
            {
                EnlightenRendererInformation& record = Mapping().m_Renderers[system.rendererIndex];
                record.renderer = PPtr<Object>(renderer.GetInstanceID());
                record.instanceHash = Hash128(desc.id, 0x3A7);
            }
        Mapping().RebuildRendererLookup();
    }

    // Gives the system an albedo of one colour without rendering, to be handed over by the
    // next Update.
    void Paint(const SystemDesc& desc, uint8_t r, uint8_t g, uint8_t b)
    {
        RadiosityData* data = manager->FindRadiosityData(desc.DataHash());
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->CreateDynamicBuffers());
        for (int32_t i = 0; i < desc.width * desc.height; ++i)
        {
            uint8_t* texel = data->m_AlbedoTexture + i * 4;
            texel[0] = r, texel[1] = g, texel[2] = b, texel[3] = 255;
        }
        const Enlighten::TextureParam albedo{ data->m_AlbedoTexture, desc.width, desc.height, 4 * desc.width };
        ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(data->m_MaterialWorkspace, data->m_MaterialData, albedo, 1, data->m_AlbedoBuffer));
        const Enlighten::TextureParam emissive{ data->m_EmissiveTexture, desc.width, desc.height, 4 * desc.width };
        ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(data->m_MaterialWorkspace, data->m_MaterialData, emissive, 1, data->m_EmissiveBuffer, 97.0f));
        manager->m_PendingAlbedoRenders.Clear();
        manager->m_PendingAlbedoUpdates.Insert(desc.Guid());
    }

    // One engine frame and the solve it asked for (the renders of new systems fail without a
    // graphics device; their messages are kept out of the test's log).
    void Frame()
    {
        LogCapture quiet;
        manager->Update();
        manager->FlushSolver();
    }

    core::string Folder() const { return folder.Path(); }

    texturetest::TextureDeviceScope device;
    TempFolder folder;
    LightmapSettings* lightmaps = nullptr;
    GraphicsSettings* graphics = nullptr;
    RenderSettings* render = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> manager;

private:
    Object* m_SavedLightmaps = nullptr;
    Object* m_SavedGraphics = nullptr;
    Object* m_SavedRender = nullptr;
    int32_t m_SavedFormats[1] = { 0 };
    std::vector<int32_t> m_Objects;
};
} // namespace gitest
