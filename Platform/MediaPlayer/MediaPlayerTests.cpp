// The media player component over clips written by the test (FFmpeg's own encoder): frames
// delivered as RGBA in order with the size announced first, the address opened only when it
// changes, looping, the mute and volume settings, and failures reported as failures.
#include "Platform/MediaPlayer/MediaPlayer.h"

#include "Game/Testing/GameTestSupport.h"
#include "Platform/AVFoundation/Testing/TestMovie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mediaplayertests
{
using namespace gametest;
using mediaplayer::MediaPlayer;
using mediaplayer::MediaState;
namespace api = OrvexEngine;

// Every event the player raised, in order, as text.
struct EventProbe : ScriptObject
{
    // Shared by all probes and kept between tests, so the fixture empties it before it listens.
    static inline std::vector<std::string> heard;
    void Ready() { heard.push_back("ready"); }
    void State(int32_t state) { heard.push_back("state " + std::to_string(state)); }
    void Progress(float) { heard.push_back("progress"); }
    void Error(ScriptString* text) { heard.push_back("failed " + ScriptStringToUtf8(text)); }
    // Reads the size back from the player, which shows that it is already updated when the event
    // is raised.
    void Size(MediaPlayer* player) { heard.push_back("size " + std::to_string(player->GetFrameWidth()) + "x" + std::to_string(player->GetFrameHeight())); }
    void Frame() { heard.push_back("frame"); }
    // Plays another address from the ready event.
    static inline MediaPlayer* switching = nullptr;
    // Both this and the player must be set before the ready event can call Switch.
    static inline std::string next;
    void Switch()
    {
        switching->Address = ScriptStringNew(next.c_str());
        switching->Play();
    }
};

// Registers the probe on the first call and returns the existing class later, so it can be called
// for every listener.
ScriptClass* EventProbeClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "MediaPlayerTestProbe"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<EventProbe>(image, "", "MediaPlayerTestProbe", nullptr);
    api::AddScriptMethod<&EventProbe::Ready>(klass, "Ready");
    api::AddScriptMethod<&EventProbe::State>(klass, "State");
    api::AddScriptMethod<&EventProbe::Progress>(klass, "Progress");
    api::AddScriptMethod<&EventProbe::Error>(klass, "Error");
    api::AddScriptMethod<&EventProbe::Size>(klass, "Size");
    api::AddScriptMethod<&EventProbe::Frame>(klass, "Frame");
    api::AddScriptMethod<&EventProbe::Switch>(klass, "Switch");
    return klass;
}

// A scene with one player on a clock moved by hand, so frames fall due at exact times without
// waiting. With listen false no probe is attached, and the test checks the player's own values.
struct PlayerFixture
{
    GameScope scope;
    std::shared_ptr<avf::ManualMediaClock> clock = std::make_shared<avf::ManualMediaClock>();
    testmovie::ScratchFolder folder;
    MediaPlayer* player = nullptr;
    ScriptRef<ScriptObject> probe;

    explicit PlayerFixture(bool listen = true)
    {
        // Set before the component exists, so no playback starts on another clock.
        avf::SetMediaClock(clock);
        player = scope.AddScript<MediaPlayer>(mediaplayer::MediaPlayerClass());
        EventProbe::heard.clear();
        if (listen)
            Listen();
    }
    ~PlayerFixture()
    {
        // Runs the kit once more while the manual clock is in place and the members are still
        // alive, then takes the clock away.
        avf::Tick();
        avf::SetMediaClock(nullptr);
    }

    void Listen()
    {
        probe = ScriptObjectNew(EventProbeClass());
        // The number is the handler's parameter count, which must agree with the argument of the
        // event it listens to.
        auto method = [&](const char* name, int count) { return api::FindOwnMethod(EventProbeClass(), name, count); };
        player->Ready->AddListener(api::EventCallback<>::Create(probe.Get(), method("Ready", 0)).Get());
        player->StateChanged->AddListener(api::EventCallback<int32_t>::Create(probe.Get(), method("State", 1)).Get());
        player->Progress->AddListener(api::EventCallback<float>::Create(probe.Get(), method("Progress", 1)).Get());
        player->Failed->AddListener(api::EventCallback<ScriptString*>::Create(probe.Get(), method("Error", 1)).Get());
        player->FrameSizeChanged->AddListener(api::EventCallback<MediaPlayer*>::Create(probe.Get(), method("Size", 1)).Get());
        player->FrameReady->AddListener(api::EventCallback<>::Create(probe.Get(), method("Frame", 0)).Get());
    }

    // Writes a 16x8 clip at 10 frames a second, so 3 frames last 0.3 seconds. Levels of 90 and 220
    // make the red clip that the pixel checks look for.
    std::string Clip(const char* name, int frames, int blueLevel = 128, int redLevel = 128)
    {
        const std::string path = folder.File(name);
        EXPECT_TRUE(testmovie::WriteTestMovie(path, frames, 10, 16, 8, blueLevel, redLevel));
        return path;
    }
    // Makes a new script string on each call, so playing the same address twice also shows that
    // the text is compared.
    void PlayAddress(const std::string& address)
    {
        player->Address = ScriptStringNew(address.c_str());
        player->Play();
    }
    // One frame of the scene after the clock moved on.
    void Step(double seconds)
    {
        clock->Advance(seconds);
        player->Update();
    }
};

// Turns literals into the type of the heard list, so the two compare directly and a mismatch
// prints both.
std::vector<std::string> Heard(std::initializer_list<const char*> expected) { return { expected.begin(), expected.end() }; }

TEST(MediaPlayer, DeliversEachFrameInRgbaWithTheSizeAnnouncedFirst)
{
    PlayerFixture f;
    // A red clip: the red level must land in the first byte of each pixel, blue in the third.
    f.PlayAddress(f.Clip("red.mp4", 3, 90, 220));
    EXPECT_EQ(f.player->State(), MediaState::Opening);
    EXPECT_TRUE(f.player->FrameBytes().empty());
    f.player->Update();
    // One update carries the clip from Opening through Ready to Playing (states 1, 2 and 3) and
    // shows its first frame. The size comes before the frame, so a listener can prepare its
    // storage in time.
    EXPECT_EQ(EventProbe::heard, Heard({ "state 1", "state 2", "ready", "state 3", "size 16x8", "frame", "progress" }));
    const std::vector<uint8_t>& first = f.player->FrameBytes();
    // 16 * 8 pixels of 4 bytes make 512 bytes, with no padding between rows.
    ASSERT_EQ(first.size(), 16u * 8u * 4u);
    for (size_t i = 0; i < first.size(); i += 4)
    {
        ASSERT_GT(first[i], first[i + 2] + 60) << "pixel " << i / 4 << " is not red in RGBA order";
        ASSERT_EQ(first[i + 3], 255);
    }
    // Copied out, because the reference to the pixels will show the next frame after the steps
    // below.
    const int firstRed = first[0];

    EventProbe::heard.clear();
    // Frames are 0.1 seconds apart: at 0.05 the first is still current, and the second step
    // reaches 0.1.
    f.Step(0.05);
    EXPECT_TRUE(EventProbe::heard.empty()) << "the second frame is not due yet";
    f.Step(0.05);
    EXPECT_EQ(EventProbe::heard, Heard({ "frame", "progress" })) << "the size is announced only when it changes";
    EXPECT_GT(f.player->FrameBytes()[0], firstRed) << "the second frame is brighter";
    EXPECT_EQ(f.player->FrameCount(), 2u);

    EventProbe::heard.clear();
    // Five steps run well past the end at 0.3 seconds. Only the third frame is still to come, so
    // the count stops at 3, and Ended is the last event.
    for (int i = 0; i < 5; ++i)
        f.Step(0.1);
    EXPECT_EQ(f.player->FrameCount(), 3u);
    EXPECT_EQ(f.player->State(), MediaState::Ended);
    EXPECT_EQ(EventProbe::heard.back(), "state 6");
}

TEST(MediaPlayer, OpensTheAddressOnlyWhenItDiffersFromTheLastOne)
{
    PlayerFixture f(false);
    const std::string a = f.Clip("a.mp4", 10);
    const std::string b = f.Clip("b.mp4", 10);
    f.PlayAddress(a);
    f.player->Update();
    // Position 0.3 of a one-second clip lies clearly away from both the start and the end, so
    // resuming can be told from restarting.
    f.Step(0.3);
    ASSERT_EQ(f.player->State(), MediaState::Playing);
    f.player->Pause();
    ASSERT_EQ(f.player->State(), MediaState::Paused);

    // The same address resumes where it was.
    f.PlayAddress(a);
    EXPECT_EQ(f.player->State(), MediaState::Playing);
    EXPECT_NEAR(f.player->GetPosition(), 0.3, 1e-3);
    EXPECT_EQ(f.player->OpenedAddress(), a);

    // Another address starts that one from its beginning.
    f.PlayAddress(b);
    EXPECT_EQ(f.player->State(), MediaState::Opening);
    EXPECT_EQ(f.player->OpenedAddress(), b);
    // Readiness and the start of playback fall into this one update, with the new clip still at 0.
    f.player->Update();
    EXPECT_EQ(f.player->State(), MediaState::Playing);
    EXPECT_NEAR(f.player->GetPosition(), 0.0, 1e-3);
}

// Switch runs inside the first update, between the ready event and the start of playback. It
// raises the count of opens from 1 to 2, so that update stops there and leaves the waiting start
// to the second address.
TEST(MediaPlayer, AReadyHandlerThatPlaysAnotherAddressWaitsForThatOne)
{
    PlayerFixture f(false);
    const std::string a = f.Clip("first.mp4", 5);
    const std::string b = f.Clip("second.mp4", 5, 90, 220);
    EventProbe::switching = f.player;
    EventProbe::next = b;
    f.probe = ScriptObjectNew(EventProbeClass());
    f.player->Ready->AddListener(api::EventCallback<>::Create(f.probe.Get(), api::FindOwnMethod(EventProbeClass(), "Switch", 0)).Get());
    f.PlayAddress(a);
    f.player->Update();
    EXPECT_EQ(f.player->OpenedAddress(), b);
    EXPECT_EQ(f.player->State(), MediaState::Opening) << "the second address is not ready yet";
    EXPECT_EQ(f.player->FrameCount(), 0u);
    // Removes Switch, so the second address goes through its ready event undisturbed.
    f.player->Ready->ClearListeners();
    f.player->Update();
    EXPECT_EQ(f.player->State(), MediaState::Playing);
    ASSERT_EQ(f.player->FrameCount(), 1u);
    EXPECT_GT(f.player->FrameBytes()[0], f.player->FrameBytes()[2] + 60) << "the second, red clip";
}

TEST(MediaPlayer, LoopingStartsAgainAtTheEndAndAnEndedPlayerReplays)
{
    PlayerFixture f(false);
    const std::string clip = f.Clip("loop.mp4", 3);
    f.player->Loop = true;
    f.PlayAddress(clip);
    f.player->Update();
    // Ten steps cover one second, more than three passes of 0.3 seconds. Seven frames mean two
    // full passes of three and the start of a third.
    for (int i = 0; i < 10; ++i)
        f.Step(0.1);
    EXPECT_EQ(f.player->State(), MediaState::Playing);
    EXPECT_GE(f.player->FrameCount(), 7u) << "three frames a pass, past two ends";

    // Turned off without another Play: the next end must already see it. The 0.5 seconds that
    // follow are longer than a pass.
    f.player->Loop = false;
    for (int i = 0; i < 5; ++i)
        f.Step(0.1);
    ASSERT_EQ(f.player->State(), MediaState::Ended);
    const uint64_t shown = f.player->FrameCount();
    // Playing from Ended goes back to the start without opening again, so one update adds exactly
    // one frame.
    f.player->Play();
    f.player->Update();
    EXPECT_EQ(f.player->State(), MediaState::Playing);
    EXPECT_EQ(f.player->FrameCount(), shown + 1) << "the first frame again";
    EXPECT_NEAR(f.player->GetPosition(), 0.0, 1e-3);
}

TEST(MediaPlayer, PlayAppliesMuteAndVolume)
{
    struct Case
    {
        bool mute;
        float volume;
        float applied;
    };
    // Plain volume, mute over volume, and values above and below the range: 3 is held to 1 and -1
    // to 0.
    const Case cases[] = { { false, 0.4f, 0.4f }, { true, 0.4f, 0.0f }, { false, 3.0f, 1.0f }, { false, -1.0f, 0.0f } };
    PlayerFixture f(false);
    const std::string clip = f.Clip("volume.mp4", 2);
    EXPECT_EQ(f.player->Volume, 1.0f) << "full volume unless set";
    for (const Case& c : cases)
    {
        f.player->Mute = c.mute;
        f.player->Volume = c.volume;
        // Only the first case opens the clip; the later ones have the same address and just apply
        // the settings. No update runs between them, so the volume is checked while the clip is
        // still opening.
        f.PlayAddress(clip);
        EXPECT_EQ(f.player->AppliedVolume(), c.applied) << c.mute << " " << c.volume;
    }
}

TEST(MediaPlayer, AddressesThatCannotPlayFailWithATextAndNoFrames)
{
    struct Case
    {
        const char* name;
        bool write;
    };
    // No address at all, a file that does not exist, and a file that exists but holds plain text.
    for (const Case& c : { Case{ "", false }, Case{ "absent.mp4", false }, Case{ "text.mp4", true } })
    {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        // An empty name must stay an empty address and not become a path inside the scratch
        // folder.
        std::string address = *c.name != '\0' ? f.folder.File(c.name) : std::string();
        if (c.write)
        {
            FILE* file = std::fopen(address.c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fputs("not a movie", file);
            std::fclose(file);
        }
        f.PlayAddress(address);
        // Several turns, so a failure reported by the kit has time to arrive. Failed is raised
        // after the state change and the closed player raises nothing more, so the error text
        // stays the last event.
        for (int i = 0; i < 3; ++i)
            f.Step(0.1);
        EXPECT_EQ(f.player->State(), MediaState::Failed);
        ASSERT_FALSE(EventProbe::heard.empty());
        EXPECT_EQ(EventProbe::heard.back().rfind("failed ", 0), 0u) << EventProbe::heard.back();
        EXPECT_GT(EventProbe::heard.back().size(), std::string("failed ").size()) << "a reason is given";
        EXPECT_EQ(f.player->FrameCount(), 0u);
        // Without a player both calls return early, so neither may hide the failure behind Paused
        // or Stopped.
        f.player->Pause();
        f.player->Stop();
        EXPECT_EQ(f.player->State(), MediaState::Failed);
    }
}
} // namespace mediaplayertests

TEST(MediaPlayerPixels, BgraBecomesRgbaAndATrailingPartialPixelIsKept)
{
    std::vector<uint8_t> rgba;
    // Two whole pixels swap their first and third bytes; the ninth byte has no pixel to belong to
    // and is copied unchanged.
    mediaplayer::BgraToRgba({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }, rgba);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{ 3, 2, 1, 4, 7, 6, 5, 8, 9 }));
}
