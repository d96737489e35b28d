// The media components against a media player playing a clip the test writes: the frame texture
// follows the player's frames (one handler and one texture however often it is enabled), the
// pixel order by platform, the event logger's subscriptions and lines, the required text warning.
#include "Game/UIFramework/Components/MediaComponents.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mediacomponentstests
{
using namespace Game;
using mediaplayer::MediaPlayer;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

using PlatformSlot = api::InternalCallSlot<"OrvexEngine.Application::get_platform()", int32_t()>;

// Reads the size of the event's m_AddedCalls list directly, so the event must exist even when it
// has no handlers. A handler subscribed twice counts twice.
size_t ListenerCount(api::OrvexEventBase* event) { return static_cast<size_t>(event->GetCalls()->m_AddedCalls->m_Size); }

// Members are built in this order and destroyed in reverse, so the references to the player and
// its object are dropped before the scope that made them ends.
struct MediaFixture
{
    componenttest::ComponentScope scope;
    // Shared with the media layer: the fixture keeps its own reference so that Step can advance
    // the same clock that SetMediaClock installs.
    std::shared_ptr<avf::ManualMediaClock> clock = std::make_shared<avf::ManualMediaClock>();
    testmovie::ScratchFolder folder;
    ScriptRef<api::GameObject> playerObject;
    ScriptRef<MediaPlayer> player;

    MediaFixture()
    {
        // The clock goes in before the player is made, so playback follows the time that Step sets
        // and not the speed of the machine.
        avf::SetMediaClock(clock);
        playerObject = scope.MakeRectObject("Player");
        player = componenttest::ComponentScope::AddGameComponent<MediaPlayer>(playerObject.Get(), "MediaPlayer");
    }
    ~MediaFixture()
    {
        // Ticks once more while the manual clock is still installed, then takes the clock out so
        // that it does not carry over into the next test.
        avf::Tick();
        avf::SetMediaClock(nullptr);
    }
    // A red clip of 16 x 8 at 10 frames a second, playing from its first frame.
    void PlayRedClip(int frames = 3)
    {
        const std::string path = folder.File("red.mp4");
        // ASSERT_TRUE may only stand in a function that returns void, which is why this helper
        // reports nothing to its caller. The default three frames at 10 a second make 0.3 seconds
        // of clip.
        ASSERT_TRUE(testmovie::WriteTestMovie(path, frames, 10, 16, 8, 90, 220));
        player->Address = ScriptStringNew(path.c_str());
        player->Play();
        // One update without advancing the clock brings out the first frame, so a component
        // enabled beforehand already has its texture when this returns.
        player->Update();
    }
    // Advances the clock before the update, so the update sees the new time. At 10 frames a
    // second, a step of 0.1 moves on by one frame.
    void Step(double seconds)
    {
        clock->Advance(seconds);
        player->Update();
    }
};

// A frame texture component on an object of its own, wired before its first enable.
struct FrameTextureRig
{
    ScriptRef<api::GameObject> go;
    ScriptRef<ui::RawImage> image;
    ScriptRef<MediaFrameTexture> frame;

    FrameTextureRig(MediaFixture& f, const char* name)
    {
        go = f.scope.MakeRectObject(name);
        // An inactive object holds back the component's enable. Without this, the component would
        // be enabled as soon as it is added, before Target and Player are set below.
        go->SetActive(false);
        image = go->AddComponent<ui::RawImage>();
        frame = componenttest::ComponentScope::AddGameComponent<MediaFrameTexture>(go.Get(), "MediaFrameTexture");
        frame->Target = image;
        frame->Player = f.player;
    }
};

TEST(MediaFrameTexture, EnabledAndDisabledThreeTimesHoldsOneHandlerAndOneTexture)
{
    MediaFixture f;
    f.PlayRedClip(10); // the player has its frame size before the component is first enabled
    FrameTextureRig rig(f, "Screen");
    // Keeps a reference to each round's texture, so that IsAlive can still be asked about one the
    // component has since replaced.
    std::vector<ScriptRef<api::Texture2D>> made;
    auto aliveTextures = [&] { return std::count_if(made.begin(), made.end(), [](const auto& t) { return IsAlive(t.Get()); }); };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        rig.go->SetActive(true);
        // If disabling left its handler behind, the second round would count 2 here and the third
        // 3.
        EXPECT_EQ(ListenerCount(f.player->FrameSizeChanged.Get()), 1u);
        EXPECT_EQ(ListenerCount(f.player->FrameReady.Get()), 1u);
        // Each round the player announces its size again (as for a new address).
        f.player->FrameSizeChanged->Invoke(f.player.Get());
        ASSERT_TRUE(IsAlive(rig.frame->Frame.Get()));
        // After the third round the list holds three textures, and only the last may still be
        // alive.
        made.push_back(rig.frame->Frame);
        f.scope.Frame(0.02); // destroyed objects go at the end of the frame
        EXPECT_EQ(aliveTextures(), 1) << "the replaced frame texture is destroyed";
        rig.go->SetActive(false);
        EXPECT_EQ(ListenerCount(f.player->FrameSizeChanged.Get()), 0u) << "the size handler goes with the frame handler";
        EXPECT_EQ(ListenerCount(f.player->FrameReady.Get()), 0u);
    }
    // A size announced while disabled makes nothing.
    f.player->FrameSizeChanged->Invoke(f.player.Get());
    // Disabling keeps the texture: Frame is still the one made in the third round, and the
    // announcement above did not replace it.
    EXPECT_EQ(rig.frame->Frame.Get(), made.back().Get());

    rig.go->SetActive(true);
    f.player->FrameSizeChanged->Invoke(f.player.Get());
    // The fourth texture. The count of one below therefore also shows that the third, which
    // survived the disable, went once it was replaced.
    made.push_back(rig.frame->Frame);
    f.scope.Frame(0.02);
    EXPECT_EQ(ListenerCount(f.player->FrameSizeChanged.Get()), 1u);
    EXPECT_EQ(aliveTextures(), 1);
    EXPECT_TRUE(IsAlive(made.back().Get()));
    EXPECT_EQ(rig.frame->Frame->get_width(), 16);
    EXPECT_EQ(rig.frame->Frame->get_height(), 8);
    EXPECT_EQ(rig.image->get_texture().Get(), rig.frame->Frame.Get());

    // Destroying the component frees its texture.
    api::Object::DestroyImmediate(rig.frame.Get());
    // The component goes at once, but its texture is only counted after a frame has ended, when
    // destroyed objects are gone.
    f.scope.Frame(0.02);
    EXPECT_EQ(aliveTextures(), 0);
}

// Enables the component before the clip plays, the reverse of the test above, so the texture has
// to come from the size the player announces while it is being watched.
TEST(MediaFrameTexture, ShowsThePlayersFramesAndStopsWhileDisabled)
{
    MediaFixture f;
    FrameTextureRig rig(f, "Screen");
    rig.go->SetActive(true);
    f.PlayRedClip();
    ASSERT_TRUE(IsAlive(rig.frame->Frame.Get()));
    // The clip shows one colour, so a sample from the middle can be compared with the player's
    // first pixel.
    const api::Color first = rig.frame->Frame->GetPixelBilinear(0.5f, 0.5f);
    // A reference to the player's own bytes, so it is compared before the next Step can change
    // them.
    const std::vector<uint8_t>& bytes = f.player->FrameBytes();
    // Byte 0 is taken as red and byte 2 as blue, the order used off Windows. The tolerance of 0.01
    // is about two and a half steps of 255.
    EXPECT_NEAR(first.r, bytes[0] / 255.0f, 0.01f);
    EXPECT_NEAR(first.b, bytes[2] / 255.0f, 0.01f);
    EXPECT_GT(first.r, first.b + 0.2f) << "the red clip shows red";

    f.Step(0.1);
    const api::Color second = rig.frame->Frame->GetPixelBilinear(0.5f, 0.5f);
    EXPECT_GT(second.r, first.r) << "the next, brighter frame is shown";

    rig.go->SetActive(false);
    // The clip's third frame falls due here, so an unchanged texture means the component ignored a
    // frame, not that none was left.
    f.Step(0.1);
    EXPECT_EQ(rig.frame->Frame->GetPixelBilinear(0.5f, 0.5f), second) << "a disabled component shows nothing new";
}

TEST(MediaFrameTexture, PixelOrderFollowsThePlatform)
{
    struct Case
    {
        int32_t platform;
        api::Color32 expected;
    };
    // 2 and 7 are the desktop Windows platforms; 8 the phone, 0 and 1 the desktop editors.
    const Case cases[] = {
        { 2, { 30, 20, 10, 40 } }, { 7, { 30, 20, 10, 40 } }, { 8, { 10, 20, 30, 40 } }, { 0, { 10, 20, 30, 40 } }, { 1, { 10, 20, 30, 40 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        // Nine bytes make two whole pixels and one byte over. Platform 2 turns 10, 20, 30, 40 into
        // red 30, green 20, blue 10, alpha 40; platform 8 keeps the order.
        const std::vector<api::Color32> pixels = FramePixels({ 10, 20, 30, 40, 10, 20, 30, 40, 99 }, c.platform);
        ASSERT_EQ(pixels.size(), 2u) << "a partial pixel is no pixel";
        for (const api::Color32& p : pixels)
        {
            EXPECT_EQ(p.r, c.expected.r);
            EXPECT_EQ(p.g, c.expected.g);
            EXPECT_EQ(p.b, c.expected.b);
            EXPECT_EQ(p.a, c.expected.a);
        }
    }
}

// A plain function, because it is registered in place of the engine's platform call. 7 is one of
// the two platforms for which FramePixels swaps red and blue.
int32_t WindowsPlatform() { return 7; }

TEST(MediaFrameTexture, OnAWindowsPlatformTheFrameIsReadAsBgra)
{
    MediaFixture f;
    // The real function has to be looked up before the fake takes its name, or there would be
    // nothing to put back.
    const void* real = ScriptResolveInternalCall("OrvexEngine.Application::get_platform()");
    scriptapitest::FakeNative("OrvexEngine.Application::get_platform()", &WindowsPlatform);
    // The slot holds on to the function it found earlier. Clearing it makes the next call look the
    // name up again and reach the fake.
    PlatformSlot::s_Function.store(nullptr);
    FrameTextureRig rig(f, "Screen");
    rig.go->SetActive(true);
    f.PlayRedClip();
    const api::Color shown = rig.frame->Frame->GetPixelBilinear(0.5f, 0.5f);
    // Put back as soon as the pixel is read, and the slot cleared once more, since it would
    // otherwise go on calling the fake in later tests.
    RegisterInternalCall("OrvexEngine.Application::get_platform()", real);
    PlatformSlot::s_Function.store(nullptr);
    // The clip's strong first byte is now taken as blue and its weak third byte as red, so the red
    // clip shows blue.
    EXPECT_GT(shown.b, shown.r + 0.2f) << "the red channel is read from the third byte";
}

TEST(MediaEventLogger, SubscribesItsFourHandlersAndLogsEachEvent)
{
    MediaFixture f;
    ScriptRef<api::GameObject> go = f.scope.MakeRectObject("Logger");
    // Inactive while the logger is added without a player; Attach is then called by hand, once the
    // player is set.
    go->SetActive(false);
    ScriptRef<MediaEventLogger> logger = componenttest::ComponentScope::AddGameComponent<MediaEventLogger>(go.Get(), "MediaEventLogger");
    logger->player = f.player;
    logger->Attach();
    EXPECT_EQ(ListenerCount(f.player->Ready.Get()), 1u);
    EXPECT_EQ(ListenerCount(f.player->StateChanged.Get()), 1u);
    EXPECT_EQ(ListenerCount(f.player->Progress.Get()), 1u);
    EXPECT_EQ(ListenerCount(f.player->Failed.Get()), 1u);

    // Starts after Attach, so the captured lines come from the events raised below.
    LogCapture log;
    f.player->Ready->Invoke();
    f.player->StateChanged->Invoke(3);
    f.player->Progress->Invoke(0.25f);
    f.player->Failed->Invoke(ScriptStringNew("no such file").Get());
    std::vector<std::string> lines;
    for (const CapturedLog& entry : log.Entries())
        lines.push_back(entry.message);
    // Comparing the whole list checks the order too, and that no event writes a second line.
    EXPECT_EQ(lines, (std::vector<std::string>{ lit::kMediaReadyLine, std::string(lit::kMediaStateLine) + "3",
                                                std::string(lit::kMediaPositionLine) + "0.25", std::string(lit::kMediaErrorLine) + "no such file" }));

    // The other parameterless handlers each write their own line.
    log.Clear();
    // Called directly, because Attach subscribes only the four handlers checked above.
    logger->OnOpened();
    logger->OnStarted();
    logger->OnPaused();
    logger->OnStopped();
    logger->OnEnded();
    logger->OnFirstFrame();
    const char* const others[] = { lit::kMediaOpenedLine, lit::kMediaStartedLine, lit::kMediaPausedLine,
                                   lit::kMediaStoppedLine, lit::kMediaEndedLine, lit::kMediaFirstFrameLine };
    // An assertion and not an expectation, because the loop below indexes six entries.
    ASSERT_EQ(log.Entries().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(log.Entries()[i].message, others[i]);

    // Play plays the player's own source.
    const std::string path = f.folder.File("clip.mp4");
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 2, 10, 16, 8));
    f.player->Address = ScriptStringNew(path.c_str());
    // Drops the earlier lines, so the single ready line counted below comes from real playback
    // through the handler Attach subscribed.
    log.Clear();
    logger->Play();
    f.player->Update();
    EXPECT_EQ(f.player->State(), mediaplayer::MediaState::Playing);
    EXPECT_EQ(log.Count(lit::kMediaReadyLine), 1u);
}

TEST(MediaEventLogger, WithoutAPlayerAttachSubscribesAndRaisesNothing)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Logger");
    // Capturing begins before the logger is added, so a line written while it is being created
    // would also fail the test.
    LogCapture log;
    ScriptRef<MediaEventLogger> logger = componenttest::ComponentScope::AddGameComponent<MediaEventLogger>(go.Get(), "MediaEventLogger");
    logger->Attach();
    logger->Play();
    EXPECT_TRUE(log.Entries().empty());

    // A destroyed player counts as none.
    ScriptRef<api::GameObject> playerObject = scope.MakeRectObject("Player");
    ScriptRef<MediaPlayer> player = componenttest::ComponentScope::AddGameComponent<MediaPlayer>(playerObject.Get(), "MediaPlayer");
    // The signal is held on its own, so its handlers can still be counted once the player is
    // destroyed.
    ScriptRef<mediaplayer::MediaSignal> ready = player->Ready;
    logger->player = player;
    // logger->player still refers to the destroyed object. The reference is not empty, so Attach
    // has to ask whether the player is alive.
    api::Object::DestroyImmediate(player.Get());
    logger->Attach();
    EXPECT_EQ(ListenerCount(ready.Get()), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(RequiredTextCheck, WarnsOnceForAMissingOrEmptyTextOnly)
{
    struct Case
    {
        const char* value; // null: missing
        size_t warnings;
    };
    // A single space counts as text, so the value is not trimmed before it is judged.
    const Case cases[] = { { nullptr, 1 }, { "", 1 }, { "Lobby", 0 }, { " ", 0 } };
    componenttest::ComponentScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(missing)");
        ScriptRef<api::GameObject> go = scope.MakeRectObject("Header");
        // Kept inactive so that the direct call to Check below is the one that warns; a second run
        // would make the count 2.
        go->SetActive(false);
        ScriptRef<RequiredTextCheck> check = componenttest::ComponentScope::AddGameComponent<RequiredTextCheck>(go.Get(), "RequiredTextCheck");
        if (c.value != nullptr)
            check->value = ScriptStringNew(c.value);
        LogCapture log;
        check->Check();
        EXPECT_EQ(log.Count(lit::kRequiredTextMissing), c.warnings);
        // The count above looks for the expected line; this one makes sure nothing else was logged
        // beside it.
        EXPECT_EQ(log.Entries().size(), c.warnings);
        for (const CapturedLog& entry : log.Entries())
            EXPECT_EQ(entry.type, kLogTypeWarning);
    }
}
} // namespace mediacomponentstests
