// The GI textures (what BuildSystemTexture makes of each type, the debug views' keys, sizes
// and texels) and the worker threads (how many, and the group's start, restart and stop).
#include "Runtime/GI/Enlighten/GITextures.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugView.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/Testing/GITestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace gitextures_tests
{
size_t CountOf(const ConsoleCapture& console, const std::string& text)
{
    size_t n = 0;
    for (const auto& line : console.Lines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// A terrain module that knows one object as a terrain: its lightmap rectangles and its mesh,
// a unit quad whose lightmap UVs cover it.
class OneTerrain : public ITerrainManager
{
public:
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) const override { return false; }
    bool IsTerrain(int32_t instanceID) const override { return instanceID == terrainID; }
    Vector4f GetLightmapScaleOffset(Object&, int32_t which) override { return which == 0 ? baked : realtime; }
    Mesh* GetQuadMesh(Object&) override { return mesh; }
    int32_t terrainID = 0;
    Vector4f baked{ 1, 1, 0, 0 }, realtime{ 1, 1, 0, 0 };
    Mesh* mesh = nullptr;
};

class Screen64 : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 64; }
};

std::string OverlayGLSL(const char* vertexInputs, const char* position, const char* fragmentUniforms, const char* colour)
{
    return std::string("#version 300 es\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n") +
           "uniform highp vec4 orvex_LightmapST;\nuniform highp vec4 orvex_DynamicLightmapST;\nuniform highp float _StaticUV1;\n" +
           "#ifdef VERTEX\nin highp vec4 in_POSITION0;\n" + vertexInputs + "\nvoid main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(" + position +
           ", 1.0)); }\n#endif\n#ifdef FRAGMENT\n" + fragmentUniforms + "\nout highp vec4 fragColor;\nvoid main() { fragColor = " + colour +
           "; }\n#endif\n";
}

class GIOverlayGLES : public gfxtest::ProgramDrawingGLES
{
};
} // namespace gitextures_tests

using namespace gitextures_tests;

// The overlay over a terrain draws the terrain's lightmap charts where its lightmap rectangle
// lies in the shown texture: the baked rectangle from the terrain itself, the realtime one from
// the scene mapping's entry for the terrain, which wins over the terrain's own.
TEST_F(GIOverlayGLES, ATerrainsUVChartsAreDrawnOverItsTexture)
{
    shadertest::Objects objects;
    shadertest::MapperScope mapper(objects);
    const std::string flat = OverlayGLSL("", "in_POSITION0.xyz", "uniform highp vec4 _Color;", "_Color");
    const std::string dark = OverlayGLSL("", "in_POSITION0.xyz", "", "vec4(0.0, 0.0, 0.0, 1.0)");
    // The charts: the lightmap UVs placed by their scale and offset (UV1 baked, UV2 realtime).
    const std::string charts = OverlayGLSL("in highp vec4 in_TEXCOORD1;\nin highp vec4 in_TEXCOORD2;",
                                           "_StaticUV1 > 0.5 ? vec3(in_TEXCOORD1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw, 0.0) : "
                                           "vec3(in_TEXCOORD2.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw, 0.0)",
                                           "uniform highp vec4 _Color;", "_Color");
    const struct
    {
        const char* name;
        const char* glsl;
        std::vector<int32_t> channels;
    } shaders[] = { { "Unlit/Color", flat.c_str(), { 0 } },
                    { "Hidden/GIDebug/TextureUV", dark.c_str(), { 0 } },
                    { "Hidden/GIDebug/UV1sAsPositions", charts.c_str(), { 0, 4, 5 } } };
    for (const auto& s : shaders)
    {
        SerializedShader parsed = shadertest::ShaderWith(s.name, { { shadertest::GLSLPass({ { "", s.glsl } }, false, s.channels) } });
        shadertest::AddProperty(parsed, "_Color", 0, 1, 1, 1, 1);
        mapper.mapper->AddShader(objects.MakeShader(parsed), core::string(s.name));
    }
    Mesh* quad = objects.Keep(Object::Produce<Mesh>());
    quad->ResetToDefaults();
    quad->AwakeAfterLoad(4);
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1) };
    const float uvs[8] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    quad->SetVertices(positions, 4);
    quad->SetUVs(1, uvs, 2, 4);
    quad->SetUVs(2, uvs, 2, 4);
    quad->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    quad->UploadMeshData(false);

    Object* terrain = objects.Keep(Object::Produce<Mesh>());
    OneTerrain terrains;
    terrains.terrainID = terrain->GetInstanceID();
    terrains.mesh = quad;
    terrains.baked = Vector4f(0.5f, 0.5f, 0.5f, 0.0f);
    ITerrainManager* previousTerrains = GetTerrainManager();
    SetTerrainManager(&terrains);
    Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
    LightmapSettings* lightmaps = objects.Keep(Object::Produce<LightmapSettings>());
    lightmaps->ResetToDefaults();
    EnlightenRendererInformation entry;
    entry.renderer = PPtr<Object>(terrain->GetInstanceID());
    entry.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.0f, 0.5f);
    lightmaps->GetSceneMapping().m_Renderers.push_back(entry);
    lightmaps->GetSceneMapping().RebuildRendererLookup();
    SetGameManager(kLightmapSettingsSlot, lightmaps);
    SetScreenManager(new Screen64());
    Texture2D* shown = objects.Keep(BuildSystemTexture(32, 32, 1));
    ASSERT_NE(shown, nullptr);

    // 64 x 64 at scale 1: the texture fills the 54 x 54 square from (5, 5).
    const struct
    {
        int32_t kind;
        float u0, v0; // the chart's corner in the texture; it spans half of each side
    } cases[] = { { 0, 0.5f, 0.0f }, { 1, 0.0f, 0.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The harness's own program is replaced by the overlay's materials before anything is drawn.
        const std::vector<uint8_t> pixels =
            DrawWith(64, 64, gfxtest::SampleShader("vec4(1.0)"), 0, [&](uint32_t) { DrawGIDebugTexture(*shown, c.kind, terrain, 1, 1.0f); });
        int inside = 0, outside = 0, dark = 0;
        for (int32_t row = 5; row < 59; ++row)
            for (int32_t x = 5; x < 59; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(row) * 64 + static_cast<size_t>(x)) * 4];
                const bool chart = std::abs(p[0] - 125) <= 3 && std::abs(p[1] - 176) <= 3 && std::abs(p[2] - 250) <= 3;
                dark += p[0] == 0 && p[1] == 0 && p[2] == 0 ? 1 : 0;
                // Rows count from the bottom; the overlay's v runs from its top down.
                const float u = (static_cast<float>(x) + 0.5f - 5.0f) / 54.0f, v = 1.0f - (static_cast<float>(row) + 0.5f - 5.0f) / 54.0f;
                const float margin = 1.5f / 54.0f;
                const bool inRect = u > c.u0 - margin && u < c.u0 + 0.5f + margin && v > c.v0 - margin && v < c.v0 + 0.5f + margin;
                if (chart)
                    ++(inRect ? inside : outside);
            }
        EXPECT_GT(inside, 50) << "the chart's edges at least";
        EXPECT_EQ(outside, 0);
        EXPECT_GT(dark, 54 * 54 / 2) << "the texture around the chart";
        // The white frame shows one pixel around the texture, the screen's grey beyond it.
        const auto at = [&](int32_t x, int32_t row) { return std::vector<int>(&pixels[(row * 64 + x) * 4], &pixels[(row * 64 + x) * 4] + 3); };
        EXPECT_EQ(at(30, 4), (std::vector<int>{ 255, 255, 255 }));
        EXPECT_EQ(at(59, 30), (std::vector<int>{ 255, 255, 255 }));
        EXPECT_EQ(at(30, 61), (std::vector<int>{ 128, 128, 128 }));
    }
    DestroyScreenManager();
    SetGameManager(kLightmapSettingsSlot, previousLightmaps);
    SetTerrainManager(previousTerrains);
}

TEST(GITextures, WhatEachTypeBuilds)
{
    gitest::GIScene scene;
    const struct
    {
        int32_t width, height, type;
        const char* name;
        int32_t format, lightmapFormat, colorSpace;
        bool point, error;
    } cases[] = {
        { 64, 32, 1, "Orvex GI (64x32) Albedo", kTexFormatRGBA32, 0, 1, true, false },
        { 8, 8, 3, "Orvex GI (8x8) Irradiance RGBM", kTexFormatRGBA32, 2, 0, false, false },
        { 8, 4, 2, "Orvex GI (8x4) Emissive RGBM", kTexFormatRGBA32, 2, 0, true, false },
        { 4, 4, 9, "Orvex GI (4x4) Baked Albedo", kTexFormatARGB32, 0, 1, true, false },
        { 4, 4, 8, "Orvex GI (4x4)", kTexFormatRGBA32, 0, 1, false, true },
        { 4, 4, 13, "Orvex GI (4x4)", kTexFormatRGBA32, 0, 1, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Texture2D* texture = scene.Keep(BuildSystemTexture(c.width, c.height, c.type));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(log.Contains("Explicitly handle all the GI texture types in BuildSystemTexture."), c.error);
        EXPECT_STREQ(texture->GetName(), c.name);
        EXPECT_EQ(texture->GetTextureFormat(), c.format);
        EXPECT_EQ(texture->GetUsageMode(), c.lightmapFormat);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetWrapMode(), 1);
        EXPECT_EQ(texture->GetFilterMode() == kTexFilterNearest, c.point);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        const uint8_t* pixels = texture->GetRawImageData(0);
        ASSERT_NE(pixels, nullptr);
        for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
            ASSERT_EQ(pixels[i], 0) << i;
    }
    LogCapture quiet;
    EXPECT_EQ(BuildSystemTexture(20000, 4, 1), nullptr) << "a side the texture refuses";
}

TEST(GITextures, DebugViewKeysFollowTheirOwnCounters)
{
    gitest::GIScene scene;
    EnlightenRuntimeManager& manager = *scene.manager;
    const Geo::GeoGuid system(3, 4);
    Hash128 before[8];
    for (int32_t type = 0; type < 8; ++type)
        before[type] = ComputeGIDebugTextureHash(manager, system, type);
    ++manager.m_OutputUpdateCount;
    for (int32_t type = 0; type < 8; ++type)
        EXPECT_EQ(ComputeGIDebugTextureHash(manager, system, type) != before[type], type == 3 || type == 4 || type == 7) << type;
    ++manager.m_AlbedoUpdateCount;
    EXPECT_NE(ComputeGIDebugTextureHash(manager, system, 1), before[1]);
    EXPECT_NE(ComputeGIDebugTextureHash(manager, system, 2), before[2]);
    EXPECT_NE(ComputeGIDebugTextureHash(manager, Geo::GeoGuid(3, 5), 1), ComputeGIDebugTextureHash(manager, system, 1));
}

TEST(GITextures, DebugViewSizes)
{
    gitest::GIScene scene;
    gitest::SystemDesc desc;
    desc.width = 5; // 10 input points
    desc.height = 2;
    scene.AddAtlas(16, 1);
    scene.AddSystem(desc);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetGIDebugTextureSize(*scene.manager, desc.Guid(), 7, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    ASSERT_TRUE(GetGIDebugTextureSize(*scene.manager, desc.Guid(), 3, w, h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(GetGIDebugTextureSize(*scene.manager, desc.Guid(), 1, w, h)) << "no albedo buffer yet";
    EXPECT_FALSE(GetGIDebugTextureSize(*scene.manager, Geo::GeoGuid(9, 9), 3, w, h));

    // The input-workspace view: one texel per point, the last two of 3 x 4 zero.
    scene.Frame();
    Texture2D* view = scene.Keep(GetGIDebugTexture(*scene.manager, desc.Guid(), 7));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDataWidth(), 3);
    const uint8_t* pixels = view->GetRawImageData(0);
    for (int i = 40; i < 48; ++i)
        EXPECT_EQ(pixels[i], 0) << i;
    EXPECT_EQ(pixels[3], 255) << "a lit point is opaque";

    int32_t ow = 0, oh = 0;
    ComputeGIOverlaySize(512, 512, 2048, 1536, 0.5f, ow, oh);
    EXPECT_EQ(ow, 763);
    EXPECT_EQ(oh, 763);
}

// The albedo and emission views show what the solver is handed: the system's albedo and
// emission buffers. A renderer's emission colour made dynamic after the input was rendered lives
// in the emission buffer alone, so only there can the view find it: gamma (1.5, 0.5, 0) is
// linear (about 2.44, 0.214, 0). The albedo view holds 8-bit colour; the emission view is
// flagged RGBM and drawn with a decode range of 97, so its texels read through that decode
// (RGB times M times 97) give the emission colour back, above 1 too.
TEST(GITextures, AlbedoAndEmissionViewsShowTheSystemsBuffers)
{
    gitest::GIScene scene;
    gitest::SystemDesc system;
    scene.AddAtlas(8, 3);
    scene.AddSystem(system);
    GameObject* lit = scene.Keep(CreateGameObject("lit", "Transform", "MeshRenderer", nullptr));
    Renderer* renderer = lit->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    scene.BindRenderer(system, *renderer);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    scene.Paint(system, 51, 102, 204);
    IEnlighten& gi = *scene.manager;
    ASSERT_TRUE(gi.UpdateEmissiveColor(renderer, ColorRGBA(1.5f, 0.5f, 0.0f, 1.0f)));

    struct Case
    {
        int32_t type;
        int32_t lightmapFormat;
        float rgb[3];
        float tolerance;
    };
    const Case cases[] = {
        { 1, 0, { 51 / 255.0f, 102 / 255.0f, 204 / 255.0f }, 0.5f / 255.0f },
        { 2, 2, { GammaToLinear(1.5f), GammaToLinear(0.5f), 0.0f }, 0.01f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Texture2D* view = scene.Keep(GetGIDebugTexture(*scene.manager, system.Guid(), c.type));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetDataWidth(), system.width);
        ASSERT_EQ(view->GetDataHeight(), system.height);
        ASSERT_EQ(view->GetUsageMode(), c.lightmapFormat);
        const uint8_t* pixels = view->GetRawImageData(0);
        ASSERT_NE(pixels, nullptr);
        for (int32_t i = 0; i < system.width * system.height; ++i)
        {
            float shown[3];
            if (c.lightmapFormat == 2)
            {
                uint32_t texel;
                std::memcpy(&texel, pixels + i * 4, 4);
                Enlighten::DecodeRGBM(texel, shown, 97.0f);
            }
            else
            {
                for (int k = 0; k < 3; ++k)
                    shown[k] = pixels[i * 4 + k] / 255.0f;
                EXPECT_EQ(pixels[i * 4 + 3], 255) << "texel " << i;
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(shown[k], c.rgb[k], c.tolerance) << "texel " << i << ", channel " << k;
        }
    }
}

// A terrain split into 2 x 2 chunk systems shows its four chunks side by side, row by row:
// each chunk's input points fill the first two rows of its 2 x 3 tile and leave the third dark.
TEST(GITextures, ATerrainsDebugViewTilesItsChunks)
{
    gitest::GIScene scene;
    scene.AddAtlas(16, 1);
    for (uint64_t id : { 1u, 2u, 3u, 4u })
    {
        gitest::SystemDesc desc;
        desc.id = id;
        desc.width = desc.height = 2; // 4 input points: a 2 x 3 view
        desc.x = static_cast<int32_t>(id - 1) * 4;
        scene.AddSystem(desc);
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = chunks.numChunksInY = 2;
    scene.Mapping().m_TerrainChunks.push_back(chunks);
    {
        LogCapture quiet;
        scene.manager->UpdateSceneGIData(scene.Folder());
    }
    scene.Frame();
    gitest::SystemDesc first;
    Texture2D* view = scene.Keep(GetGIDebugTexture(*scene.manager, first.Guid(), 7));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetDataWidth(), 4);
    ASSERT_EQ(view->GetDataHeight(), 6);
    const uint8_t* pixels = view->GetRawImageData(0);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixels[(y * 4 + x) * 4 + 3], y % 3 == 2 ? 0 : 255) << x << ", " << y;
}

TEST(GIOverlay, CyclingWrapsAroundTheSystemsObjects)
{
    gitest::GIScene scene;
    for (uint64_t id : { 1u, 2u, 3u })
    {
        gitest::SystemDesc desc;
        desc.id = id;
        desc.writeFiles = false;
        scene.AddSystem(desc);
    }
    GIOverlayState state;
    state.currentIndex = 2;
    CycleGIOverlay(state, 1);
    EXPECT_EQ(state.currentIndex, 0);
    CycleGIOverlay(state, -1);
    EXPECT_EQ(state.currentIndex, 2);
    CycleGIOverlay(state, 4);
    EXPECT_EQ(state.currentIndex, 0);
}

// With the module's hooks in, a camera's render ends with the overlay's step: a cycling
// overlay moves to its next object once the camera has rendered.
TEST(GIOverlay, ACameraRenderDrawsTheOverlayAfterIt)
{
    gitest::GIScene scene;
    for (uint64_t id : { 1u, 2u })
    {
        gitest::SystemDesc desc;
        desc.id = id;
        desc.writeFiles = false;
        scene.AddSystem(desc);
    }
    cameratest::ScopedScreen screen(64, 64);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    // The overlay's cycle reads the real time since start-up.
    TimeManager time{ kMemDefault };
    time.ResetToDefaults();
    SetGameManager(kTimeManagerSlot, &time);
    GIOverlayState& state = GetGIOverlay();
    state.cyclingFlags = 1;
    state.nextCycleTime = -1.0;
    InstallGIRuntimeQueries(true);
    {
        LogCapture quiet;
        camera.StandaloneRender(0, nullptr, core::string());
    }
    InstallGIRuntimeQueries(false);
    SetGameManager(kTimeManagerSlot, nullptr);
    EXPECT_EQ(state.currentIndex, 1) << "cycled once, after the render";
    EXPECT_GT(state.nextCycleTime, 0.0);
    DestroyGIOverlay();
}

TEST(GIWorkerThreads, ThreadCountFollowsTheTierUsage)
{
    gitest::GIScene scene;
    const struct
    {
        int32_t processors, usage, threads;
    } cases[] = {
        { 8, 50, 4 }, { 8, 75, 6 }, { 8, 10, 1 }, { 8, 150, 8 }, { 8, 0, 1 }, { 8, 100, 8 }, { 3, 66, 1 }, { 1, 100, 1 },
    };
    for (const auto& c : cases)
    {
        for (int tier = 0; tier < 3; ++tier)
            scene.graphics->GetTierSettingsForWrite(tier).realtimeGICPUUsage = c.usage;
        EXPECT_EQ(ComputeWorkerThreadCount(c.processors), c.threads) << c.processors << " processors at " << c.usage << " %";
    }
}

TEST(GIWorkerThreads, StartingARunningGroupRestartsItsThreads)
{
    ConsoleCapture console;
    HLRTThreadGroup* group = CreateThreadGroup(2);
    EXPECT_EQ(group->GetNumThreads(), 2);
    group->Start();
    group->Start();
    EXPECT_EQ(CountOf(console, "Setting up 2 worker threads for Enlighten.\n"), 2u);
    group->Stop();
    group->Stop();
    group->Release();
    EXPECT_EQ(CountOf(console, "  Thread -> id: "), 4u) << "each thread announces itself";
    EXPECT_EQ(CountOf(console, " -> priority: 1 \n"), 4u) << "each runs below normal priority from its first line";
}
