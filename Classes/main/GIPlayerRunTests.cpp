// The content's realtime GI end to end: the Player, wired as its main() wires it and headless
// on the data folder the build made, loads the scene's GI data (two quads, each its own system
// in one shared atlas, and one probe set), renders the quads' albedo through their META pass
// and lets the solver run for 30 frames. After the 30th frame the realtime lightmap the
// lightmap settings hand out is the shared atlas, each system's rectangle holds the stand-in
// solver's value (albedo x the environment's average), and the light probes hold the
// environment as their realtime coefficients. The scene is then told it is about to unload, as
// the scene manager tells it: by the end of the next frame the systems' data, the systems, the
// realtime lightmaps and the atlas with its textures are gone.
#include "Classes/main/PlayerWiring.h"
#include "Classes/main/Testing/PlayerRunSupport.h"

#include "Classes/OrvexAppController.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace giplayerruntests_detail
{
constexpr long kInspectedFrame = 30;

// What the 30th frame leaves, copied while the engine still runs.
struct Seen
{
    bool taken = false;
    size_t systems = 0, atlases = 0, realtimeLightmaps = 0;
    int32_t atlasRefCount = 0;
    bool atlasTextureIsSlot0 = false;
    int32_t width = 0, height = 0, format = 0;
    std::vector<uint8_t> irradiance;
    struct Rectangle
    {
        int32_t x, y;
    };
    std::vector<Rectangle> rectangles; // per system, in mapping order
    std::vector<float> environment;    // the linear flat ambient the solver is given
    size_t probeCount = 0;
    std::vector<SphericalHarmonicsL2> probes;
    int32_t atlasTexture = 0; // the irradiance texture's instance ID
};
Seen s_Seen;

// What the frame after the unload notification leaves.
struct AfterUnload
{
    bool taken = false, notified = false;
    size_t systems = 0, radiosityData = 0, probeSetData = 0, atlases = 0, realtimeLightmaps = 0;
    size_t probeSetsNamed = 0; // probe-set hashes the lightmap settings' mapping still names
    bool atlasTextureAlive = true;
};
AfterUnload s_AfterUnload;
void (*s_PlayerFrame)() = nullptr;
long s_Frames = 0;

void Inspect()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    LightmapSettings* settings = GetLightmapSettings();
    if (manager == nullptr || settings == nullptr)
        return;
    s_Seen.taken = true;
    s_Seen.systems = manager->m_Systems.size();
    s_Seen.atlases = manager->m_Atlases.size();
    const GIAtlas* atlas = s_Seen.atlases == 1 ? manager->m_Atlases.begin()->second : nullptr;
    if (atlas != nullptr)
    {
        s_Seen.atlasRefCount = atlas->m_RefCount.load();
        s_Seen.atlasTexture = atlas->m_Textures[0];
    }
    const auto& lightmaps = settings->GetRealtimeLightmapIDs();
    s_Seen.realtimeLightmaps = lightmaps.size();
    if (!lightmaps.empty())
    {
        s_Seen.atlasTextureIsSlot0 = atlas != nullptr && lightmaps[0].textures[0] == atlas->m_Textures[0];
        if (Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(lightmaps[0].textures[0])))
        {
            s_Seen.width = texture->GetDataWidth();
            s_Seen.height = texture->GetDataHeight();
            s_Seen.format = texture->GetTextureFormat();
            // The solver writes the image under the output lock; read it whole under it too.
            std::lock_guard<std::mutex> lock(manager->m_UpdateManager->GetOutputMutex());
            const uint8_t* data = texture->GetRawImageData(0);
            if (data != nullptr)
                s_Seen.irradiance.assign(data, data + static_cast<size_t>(s_Seen.width) * static_cast<size_t>(s_Seen.height) * 4u);
        }
    }
    for (const EnlightenSystemInformation& system : settings->GetSceneMapping().m_Systems)
        s_Seen.rectangles.push_back({ system.atlasOffsetX, system.atlasOffsetY });
    if (const RenderSettings* render = GetRenderSettings())
    {
        const ColorRGBA sky = render->GetAmbientSkyColor();
        s_Seen.environment = { GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b) };
    }
    if (LightProbes* probes = GetCurrentLightProbes())
    {
        s_Seen.probeCount = probes->GetData().GetProbeCount();
        if (const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients())
            s_Seen.probes.assign(realtime->begin(), realtime->end());
    }
}

void InspectAfterUnload()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    LightmapSettings* settings = GetLightmapSettings();
    if (manager == nullptr || settings == nullptr)
        return;
    s_AfterUnload.taken = true;
    s_AfterUnload.systems = manager->m_Systems.size();
    s_AfterUnload.radiosityData = manager->m_DataStore.m_RadiosityData.size();
    s_AfterUnload.probeSetData = manager->m_DataStore.m_ProbeSetData.size();
    s_AfterUnload.atlases = manager->m_Atlases.size();
    s_AfterUnload.realtimeLightmaps = settings->GetRealtimeLightmapIDs().size();
    s_AfterUnload.probeSetsNamed = settings->GetSceneMapping().GetProbesetHashes().size();
    s_AfterUnload.atlasTextureAlive = Object::IDToPointer(s_Seen.atlasTexture) != nullptr;
}

void RunFrameThenInspect()
{
    s_PlayerFrame();
    ++s_Frames;
    if (s_Frames == kInspectedFrame)
    {
        Inspect();
        if (OrvexScene* scene = GetRuntimeSceneManager().GetActiveScene())
        {
            GetGlobalCallbacks().willUnloadScene.Invoke(scene->GetHandle());
            s_AfterUnload.notified = true;
        }
    }
    else if (s_Frames == kInspectedFrame + 1)
        InspectAfterUnload();
}

using playerrun::BuildFolder;

// The texel's irradiance: RGB9E5 (shared exponent) or RGBM (range 5 in alpha).
void DecodeTexel(const uint8_t* texel, int32_t format, float rgb[3])
{
    uint32_t word = 0;
    std::memcpy(&word, texel, 4);
    if (format == kTexFormatRGB9e5Float)
    {
        const int exponent = static_cast<int>(word >> 27) - 15 - 9;
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<float>((word >> (9 * c)) & 0x1FFu) * std::ldexp(1.0f, exponent);
        return;
    }
    for (int c = 0; c < 3; ++c)
        rgb[c] = texel[c] / 255.0f * (texel[3] / 255.0f) * 5.0f;
}
} // namespace giplayerruntests_detail

using namespace giplayerruntests_detail;

TEST(GIPlayerRun, TheContentsSystemsLightTheirRectanglesOfTheSharedAtlasAndTheProbes)
{
    if (!PlayerCanStartInThisProcess())
        GTEST_SKIP() << "the object model already started in this process (the engine ran, or another test made objects), and the Player's "
                        "start-up needs its own: run this test alone (as ctest does)";
    const std::string data = BuildFolder() + "/Content/Data";
    ASSERT_EQ(access((data + "/globalgamemanagers").c_str(), R_OK), 0) << "no data folder at " << data << " (the PlayerContent target makes it)";

    PlayerWiringOptions wiring;
    wiring.dataFolder = data;
    wiring.windowed = false;
    wiring.frames = kInspectedFrame + 2;
    PlayerBundle bundle;
    ASSERT_TRUE(MakePlayerBundle(data, bundle));
    WirePlayer(wiring);
    s_PlayerFrame = GetShellEngine().playerLoop;
    ASSERT_NE(s_PlayerFrame, nullptr);
    GetShellEngine().playerLoop = &RunFrameThenInspect;
    ShellMainOptions shellOptions;
    shellOptions.bundlePath = bundle.path.c_str();
    FillPlayerShellOptions(shellOptions);
    const char* const argv[] = { "Player" };
    EXPECT_EQ(FinishPlayer(OrvexShellMain(1, argv, shellOptions)), 0);
    ASSERT_TRUE(s_Seen.taken) << "the Player ran fewer than " << kInspectedFrame << " frames, or without GI";

    EXPECT_EQ(s_Seen.systems, 2u);
    ASSERT_EQ(s_Seen.atlases, 1u) << "both systems share one atlas";
    EXPECT_EQ(s_Seen.atlasRefCount, 4) << "two references per system";
    ASSERT_EQ(s_Seen.realtimeLightmaps, 1u);
    EXPECT_TRUE(s_Seen.atlasTextureIsSlot0) << "the realtime lightmap is the atlas's irradiance texture";
    ASSERT_EQ(s_Seen.environment.size(), 3u);

    // The content's albedos (the quads' colours, as their META pass writes them).
    const float albedo[2][3] = { { 0.8f, 0.4f, 0.2f }, { 0.2f, 0.6f, 0.8f } };
    ASSERT_EQ(s_Seen.rectangles.size(), 2u);
    ASSERT_EQ(s_Seen.irradiance.size(), static_cast<size_t>(s_Seen.width) * static_cast<size_t>(s_Seen.height) * 4u);
    for (size_t s = 0; s < 2; ++s)
    {
        SCOPED_TRACE(testing::Message() << "system " << s);
        const Seen::Rectangle& r = s_Seen.rectangles[s];
        int checked = 0;
        for (int32_t y = r.y; y < r.y + 8 && y < s_Seen.height; ++y)
            for (int32_t x = r.x; x < r.x + 8 && x < s_Seen.width; ++x)
            {
                float rgb[3];
                DecodeTexel(&s_Seen.irradiance[(static_cast<size_t>(y) * s_Seen.width + x) * 4u], s_Seen.format, rgb);
                for (int c = 0; c < 3; ++c)
                {
                    // The albedo went through 8 bits: within a 255th of it, times the environment.
                    const float expected = albedo[s][c] * s_Seen.environment[c];
                    EXPECT_NEAR(rgb[c], expected, s_Seen.environment[c] / 255.0f + expected * 0.02f + 1e-4f)
                        << "texel (" << x << ", " << y << ") channel " << c;
                }
                ++checked;
            }
        EXPECT_EQ(checked, 64);
    }

    ASSERT_EQ(s_Seen.probeCount, 2u);
    ASSERT_EQ(s_Seen.probes.size(), 2u) << "the probes take the solver's coefficients";
    for (size_t p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_FLOAT_EQ(s_Seen.probes[p].GetCoefficient(c, 0), s_Seen.environment[c]) << "probe " << p << " channel " << c;
            for (int k = 1; k < SphericalHarmonicsL2::kCoefficientCount; ++k)
                EXPECT_EQ(s_Seen.probes[p].GetCoefficient(c, k), 0.0f);
        }

    // Unloading gave back the data and the atlas.
    ASSERT_TRUE(s_AfterUnload.notified) << "no active scene to unload";
    ASSERT_TRUE(s_AfterUnload.taken) << "the Player stopped before the frame after the unload";
    EXPECT_EQ(s_AfterUnload.systems, 0u);
    EXPECT_EQ(s_AfterUnload.radiosityData, 0u);
    // A scene's removal takes out its systems only: the probe-set list is the mapping's own and
    // is not merged or split by scene, so its data stays while the mapping names it.
    EXPECT_EQ(s_AfterUnload.probeSetsNamed, 1u);
    EXPECT_EQ(s_AfterUnload.probeSetData, s_AfterUnload.probeSetsNamed);
    EXPECT_EQ(s_AfterUnload.realtimeLightmaps, 0u);
    EXPECT_EQ(s_AfterUnload.atlases, 0u);
    EXPECT_FALSE(s_AfterUnload.atlasTextureAlive) << "the atlas's irradiance texture outlived the atlas";
}
