#include "Runtime/GUIElements/SplashScreen.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace splashscreentests
{
void RegisterSplashTestClasses()
{
    guitest::RegisterGUITestClasses();
    AddClassRegistrationFunction(&RegisterSpriteClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterSplashTestClasses);

double s_Now = 0.0;
double Clock() { return s_Now; }

// The engine's resource file, as far as the splash reads it: its logo sprite and texture and the
// watermark, under their rows' local identifiers.
class SplashResources : public RecordingPersistentManager
{
public:
    std::map<int64_t, int32_t> objects;
    int32_t GetPersistentInstanceID(const char* path, int64_t localIdentifier) override
    {
        const auto found = objects.find(localIdentifier);
        return std::string(path) == "Library/orvex default resources" && found != objects.end() ? found->second : 0;
    }
};

// The GUI scene (800 x 600, the GUI-texture shader of pass "gui"), player and build settings in
// their manager slots, a clock the test moves by hand and the engine's logo as a built-in
// resource. Logos are sprites over 64 x 32 textures.
class SplashScene
{
public:
    SplashScene() : m_Persistent(&m_Resources)
    {
        LogCapture quiet;
        SetElapsedSecondsFunction(&Clock);
        s_Now = 100.0;
        GetGraphicsCapabilities().clearHonoursViewport = true;
        // The settings classes live in a registry of their own in this test program.
        settings = scene.Keep(MakeSettingsObject<PlayerSettings>());
        settings->ResetToDefaults();
        SetGameManager(kPlayerSettingsSlot, settings);
        build = scene.Keep(MakeSettingsObject<BuildSettings>());
        build->isDebugBuild = false;
        SetGameManager(kBuildSettingsSlot, build);
        engineLogo = MakeSprite(100, 50);
        m_Resources.objects[10404] = engineLogo->GetInstanceID();
        InitializeBuiltinResources();
        InitializeBuiltinTextures(); // the white texture under a plain background
        GetSplashSequence().Reset();
    }
    ~SplashScene()
    {
        GetSplashSequence().Reset();
        SetGameManager(kPlayerSettingsSlot, nullptr);
        SetGameManager(kBuildSettingsSlot, nullptr);
        m_Resources.objects.clear();
        GetBuiltinResources().UnloadAll();
        CleanupBuiltinTextures();
        SetElapsedSecondsFunction(nullptr);
    }
    SplashScene(const SplashScene&) = delete;
    SplashScene& operator=(const SplashScene&) = delete;

    Sprite* MakeSprite(float width, float height)
    {
        Texture2D* texture = scene.MakeTexture(static_cast<int32_t>(width), static_cast<int32_t>(height));
        Sprite* sprite = scene.Keep(Object::Produce<Sprite>());
        sprite->Initialize(texture, Rectf(0, 0, width, height), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100, -1.0f, nullptr);
        return sprite;
    }
    // A listed logo: a sprite, or none (a logo whose sprite is missing).
    void List(Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.logo = PPtr<Object>(sprite);
        logo.duration = duration;
        settings->GetSplashScreenSettings().m_SplashScreenLogos.push_back(logo);
    }
    void Watermark(Texture2D* texture)
    {
        m_Resources.objects[10405] = texture->GetInstanceID();
        GetBuiltinResources().UnloadAll();
        InitializeBuiltinResources();
    }

    guitest::GUIScene scene;
    PlayerSettings* settings = nullptr;
    BuildSettings* build = nullptr;
    Sprite* engineLogo = nullptr;

private:
    SplashResources m_Resources;
    ScopedPersistentManager m_Persistent;
};

struct Step
{
    double at; // seconds after the start
    int32_t state;
    int32_t shown;
};

// Frames every eighth of a second (exact in binary) from the start until `until`: the moments at
// which the state or the logo on show changed. Pauses [from, from + length) hold the timing.
std::vector<Step> RunFrames(double until, double pauseFrom = -1.0, double pauseLength = 0.0)
{
    SplashSequence& splash = GetSplashSequence();
    const double start = s_Now;
    std::vector<Step> changes;
    for (double t = 0.0; t <= until; t += 0.125)
    {
        s_Now = start + t;
        if (pauseFrom >= 0.0 && t == pauseFrom)
            splash.SetPaused(true);
        if (pauseFrom >= 0.0 && t == pauseFrom + pauseLength)
            splash.SetPaused(false);
        splash.Advance();
        if (changes.empty() || changes.back().state != splash.GetState() || changes.back().shown != splash.GetShownLogo())
            changes.push_back(Step{ t, splash.GetState(), splash.GetShownLogo() });
    }
    return changes;
}

bool operator==(const Step& a, const Step& b) { return a.at == b.at && a.state == b.state && a.shown == b.shown; }
std::ostream& operator<<(std::ostream& out, const Step& s) { return out << "{" << s.at << "s state " << s.state << " logo " << s.shown << "}"; }
} // namespace splashscreentests

using namespace splashscreentests;

// Each listed logo shows at least 2 s; the fade-out takes 0.5 s; a pause freezes the time of the
// logo on show, so a 10 s pause does not shorten it; no listed logos show the engine's logo alone
// for 2 s; a listed logo whose sprite is missing still takes its time.
TEST(SplashSequence, LogosShowForTheirTimeAndAPauseDoesNotShortenOne)
{
    constexpr int32_t kAlone = SplashSequence::kEngineLogoAlone, kNone = SplashSequence::kNoLogo;
    struct Case
    {
        const char* name;
        std::vector<float> durations; // negative: the sprite is missing
        double pauseFrom, pauseLength;
        double totalTime;
        std::vector<Step> expected;
    };
    const Case cases[] = {
        { "1 s and 3 s", { 1, 3 }, -1, 0, 5, { { 0, 1, 0 }, { 2, 1, 1 }, { 5, 2, kNone }, { 5.5, 3, kNone } } },
        { "paused 10 s in the second", { 1, 3 }, 3, 10, 5, { { 0, 1, 0 }, { 2, 1, 1 }, { 15, 2, kNone }, { 15.5, 3, kNone } } },
        { "paused 10 s in the first", { 1, 3 }, 1, 10, 5, { { 0, 1, 0 }, { 12, 1, 1 }, { 15, 2, kNone }, { 15.5, 3, kNone } } },
        { "engine logo alone", {}, -1, 0, 2, { { 0, 1, kAlone }, { 2, 2, kNone }, { 2.5, 3, kNone } } },
        { "missing sprite", { -4, 1 }, -1, 0, 6, { { 0, 1, 0 }, { 4, 1, 1 }, { 6, 2, kNone }, { 6.5, 3, kNone } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SplashScene s;
        for (float d : c.durations)
            s.List(d < 0 ? nullptr : s.MakeSprite(64, 32), std::abs(d));
        const std::vector<Step> changes = RunFrames(20.0, c.pauseFrom, c.pauseLength);
        EXPECT_EQ(c.expected, changes);
        EXPECT_EQ(c.totalTime, GetSplashSequence().GetTotalTime());
        EXPECT_EQ(!c.durations.empty(), GetSplashSequence().DrawsEngineLogoUnderneath());
    }
}

// Before it starts, the splash counts as finished only when the settings turn it off; asking
// starts it otherwise. The frame driver's fade-out ends the logos at once.
TEST(SplashSequence, StartingFinishingAndTheFadeOutOnRequest)
{
    SplashScene s;
    s.settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = false;
    EXPECT_FALSE(SplashSequence::IsEnabled());
    EXPECT_TRUE(GetSplashSequence().IsFinished());
    EXPECT_EQ(SplashSequence::kNotStarted, GetSplashSequence().GetState());

    s.settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = true;
    s.List(s.MakeSprite(64, 32), 5);
    EXPECT_FALSE(GetSplashSequence().IsFinished());
    EXPECT_EQ(SplashSequence::kShowingLogos, GetSplashSequence().GetState());
    s_Now += 1.0;
    GetSplashSequence().BeginFadeOut();
    EXPECT_TRUE(GetSplashSequence().IsFadingOrDone());
    s_Now += 0.5;
    EXPECT_TRUE(GetSplashSequence().IsFinished());
}

// A frame of the splash: the target cleared to the background colour, the background over the
// whole screen, the listed logo in the upper part of the logo area fading in over 0.8 s and
// keeping its aspect, the engine's logo in its band below; all through the GUI-texture pass with
// half the colour (the pass doubles it). During the fade-out the background fades, unless the
// timing is held while the first scene loads.
TEST(SplashSequence, AFrameDrawsTheBackgroundAndTheLogosWhereTheyBelong)
{
    SplashScene s;
    SplashScreenSettings& settings = s.settings->GetSplashScreenSettings();
    settings.m_SplashScreenAnimation = 0; // no zoom
    s.List(s.MakeSprite(64, 32), 2);
    SplashSequence& splash = GetSplashSequence();
    splash.Advance();
    s_Now += 0.4;
    splash.Draw(true);

    guitest::GUIDevice& device = s.scene.device;
    ASSERT_EQ(1u, device.clears.size());
    EXPECT_EQ(settings.m_SplashScreenBackgroundColor, device.clears[0].colour);
    ASSERT_EQ(3u, device.immediate.size());
    for (const guitest::GUIDevice::Immediate& quad : device.immediate)
    {
        EXPECT_EQ(kPrimitiveQuads, quad.topology);
        EXPECT_EQ("gui", quad.pass);
        ASSERT_EQ(4u, quad.vertices.size());
    }
    auto rect = [](const guitest::GUIDevice::Immediate& q) {
        return Rectf(q.vertices[0].x, q.vertices[0].y, q.vertices[2].x - q.vertices[0].x, q.vertices[2].y - q.vertices[0].y);
    };
    // The background: the whole screen, the colour (dark enough for light logos) at half.
    EXPECT_EQ(Rectf(0, 0, 800, 600), rect(device.immediate[0]));
    EXPECT_FLOAT_EQ(settings.m_SplashScreenBackgroundColor.r * 0.5f, device.immediate[0].colour.r);
    // The logo area of 800 x 600 is (50, 0, 700, 600); the listed logo's part is its upper three
    // quarters, scaled by 0.8 about its centre, with the 2:1 picture fitted in: 560 x 280.
    const Rectf logo = rect(device.immediate[1]);
    EXPECT_FLOAT_EQ(560.0f, logo.width);
    EXPECT_FLOAT_EQ(280.0f, logo.height);
    EXPECT_FLOAT_EQ(400.0f, logo.x + logo.width * 0.5f);
    EXPECT_FLOAT_EQ(375.0f, logo.y + logo.height * 0.5f);
    EXPECT_FLOAT_EQ(0.5f * 0.5f, device.immediate[1].colour.a) << "0.4 s into its 0.8 s fade-in";
    EXPECT_FLOAT_EQ(1.0f, device.immediate[1].vertices[2].u);
    EXPECT_FLOAT_EQ(1.0f, device.immediate[1].vertices[2].v);
    // The engine's logo: the band (y + 0.15 h, 0.1 h) of the area, 2:1, light on the dark colour.
    const Rectf band = rect(device.immediate[2]);
    EXPECT_FLOAT_EQ(60.0f, band.height);
    EXPECT_FLOAT_EQ(120.0f, band.width);
    EXPECT_FLOAT_EQ(90.0f, band.y);
    EXPECT_FLOAT_EQ(0.5f, device.immediate[2].colour.r);

    struct Fade
    {
        bool held;
        float alpha;
    };
    for (const Fade& f : { Fade{ false, 0.5f }, Fade{ true, 1.0f } })
    {
        SCOPED_TRACE(f.held);
        splash.BeginFadeOut();
        s_Now += 0.25; // half-way through the smoothed fade
        if (f.held)
            splash.SetPaused(true);
        device.immediate.clear();
        device.clears.clear();
        splash.Draw(splash.GetState() < SplashSequence::kFadingOut);
        EXPECT_TRUE(device.clears.empty()) << "the scene shows through the fading splash";
        ASSERT_EQ(1u, device.immediate.size()) << "no logo while fading";
        EXPECT_FLOAT_EQ(f.alpha * 0.5f, device.immediate[0].colour.a);
        splash.SetPaused(false);
    }
    // The fade sets the background's alpha whatever the colour's own alpha is.
    settings.m_SplashScreenBackgroundColor.a = 0.25f;
    splash.BeginFadeOut();
    s_Now += 0.25;
    device.immediate.clear();
    splash.Draw(false);
    ASSERT_EQ(1u, device.immediate.size());
    EXPECT_FLOAT_EQ(0.5f * 0.5f, device.immediate[0].colour.a);
}

// A debug build draws the watermark at its own size, one pixel in from the right edge and three up
// from the bottom, whether or not the splash shows; a release build draws nothing once the splash
// is over.
TEST(SplashSequence, TheWatermarkMarksDebugBuildsOnly)
{
    SplashScene s;
    s.settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = false;
    Texture2D* watermark = s.scene.MakeTexture(40, 20);
    s.Watermark(watermark);
    guitest::GUIDevice& device = s.scene.device;
    for (bool debug : { false, true })
    {
        SCOPED_TRACE(debug);
        s.build->isDebugBuild = debug;
        device.VBO().chunks.clear();
        device.immediate.clear();
        DrawSplashAndWatermarks();
        EXPECT_TRUE(device.immediate.empty()) << "the splash is off";
        ASSERT_EQ(debug ? 1u : 0u, device.VBO().chunks.size());
        if (!debug)
            continue;
        const auto& bytes = device.VBO().chunks[0]->vertices;
        ASSERT_GE(bytes.size(), 4 * sizeof(GUITextureVertex));
        const GUITextureVertex* v = reinterpret_cast<const GUITextureVertex*>(bytes.data());
        float xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
        for (int i = 0; i < 4; ++i)
        {
            xMin = std::min(xMin, v[i].x);
            xMax = std::max(xMax, v[i].x);
            yMin = std::min(yMin, v[i].y);
            yMax = std::max(yMax, v[i].y);
        }
        // Rows counted downwards from the top of the 800 x 600 screen.
        EXPECT_EQ(Rectf(759, 577, 40, 20), Rectf(xMin, yMin, xMax - xMin, yMax - yMin));
        EXPECT_EQ(128, v[0].color.a);
    }
}
