/*
 * Tests the player and the full-screen movie playbacks built on the media kit, using small movies
 * written to a scratch folder. Time is a manual clock that moves only when a test advances it, and
 * work advances only when the kit is ticked, so frame times and the order of events are exact. The
 * fixture stands in for the engine and root view through hooks and records each pause request. The
 * first tests drive VideoPlayer directly; the later ones go through the full-screen functions and
 * MPVideoPlayback.
 */
#include "Classes/Orvex/VideoPlayer.h"

#include "Classes/Orvex/FullScreenVideoPlayer.h"
#include "Classes/OrvexAppController.h"
#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace
{
// Counts what a player reports. Errors with an object and errors known only by text are counted
// apart, which shows whether ReportError or ReportErrorWithString was used.
struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0, errors = 0, nullErrors = 0;
    std::function<void()> onReady;
    void OnPlayerReady() override
    {
        ++ready;
        // Runs inside the player's notice, so a test can start playback from there as an
        // application would.
        if (onReady)
            onReady();
    }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    void OnPlayerError(const avf::Error* error) override { error != nullptr ? ++errors : ++nullErrors; }
};

class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock = std::make_shared<avf::ManualMediaClock>();
        avf::SetMediaClock(m_Clock);
        m_Movie = m_Folder.File("movie.mp4");
        // Ten frames 0.1 s apart, 64x36, one second in all; the expected times and sizes below
        // rest on this.
        ASSERT_TRUE(testmovie::WriteTestMovie(m_Movie, 10, 10, 64, 36));
        // 16:9 like the movie, so aspect fill applies unless a test changes the frame.
        m_Root.SetFrame({ 0, 0, 1280, 720 });
        // The hooks capture the fixture, so TearDown has to clear them before it is destroyed.
        FullScreenVideoHooks hooks;
        hooks.orvexPause = [this](int p) {
            m_Paused = p == 1;
            // Keeps the order as well as the state: {1, 0} means one pause followed by one resume,
            // with no repeats.
            m_PauseCalls.push_back(p);
        };
        hooks.engineIsPaused = [this] { return m_Paused; };
        hooks.rootView = [this] { return &m_Root; };
        SetFullScreenVideoHooks(hooks);
    }
    void TearDown() override
    {
        // Lets work still queued run while the clock and hooks are in place.
        RunFor(0.1);
        SetFullScreenVideoHooks({});
        SetVideoTextureHooks({});
        avf::SetMediaClock(nullptr);
    }

    // Turns of the run loop over the given media time, in steps of 50 ms.
    void RunFor(double seconds)
    {
        // Ticks before each advance, so pending work runs before time moves. RunFor(0.1) advances
        // twice and ticks three times.
        for (double t = 0; t < seconds; t += 0.05)
        {
            avf::Tick();
            m_Clock->Advance(0.05);
        }
        // Without this last tick the final step of time would go unseen by the players.
        avf::Tick();
    }

    std::shared_ptr<avf::ManualMediaClock> m_Clock;
    testmovie::ScratchFolder m_Folder;
    std::string m_Movie;
    uikit::View m_Root;
    bool m_Paused = false;
    std::vector<int> m_PauseCalls;
};

TEST(VideoAspect, FillOnlyWhenTheAspectsAgree)
{
    struct Case
    {
        double w, h, sw, sh;
        bool fill;
    };
    // On 1024x768 the factor is 1.333 and the width 1920 becomes 2560, so it fails. The upright
    // movie has a factor of about 0.316, and 1080 shrinks to 342.
    const Case cases[] = {
        { 1920, 1080, 1280, 720, true },
        { 1920, 1080, 667, 375, true },  // within the rounding
        { 1920, 1080, 1024, 768, false }, // 4:3
        { 1080, 1920, 1280, 720, false },
        { 640, 480, 2048, 1536, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.sw << "x" << c.sh);
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.w, c.h, c.sw, c.sh), c.fill);
    }
}

TEST_F(VideoPlayerTest, PlaysToTheEndHeadlessWithEveryFrameOnTime)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto player = std::make_shared<VideoPlayer>();
    player->SetDelegate(delegate);
    // Playing from inside the notice works because the player marks itself ready before calling
    // the delegate. The capture is by reference: the player owns the delegate, so a copied
    // shared_ptr would keep both alive for good.
    delegate->onReady = [&] { EXPECT_TRUE(player->PlayVideoPlayer()); };
    EXPECT_FALSE(player->PlayVideoPlayer()); // not ready yet
    ASSERT_TRUE(player->LoadVideo(avf::URL::FileURLWithPath(m_Movie)));
    RunFor(0.1);
    ASSERT_EQ(delegate->ready, 1);
    EXPECT_TRUE(player->ReadyToPlay());
    EXPECT_EQ(player->VideoWidth(), 64);
    EXPECT_NEAR(player->DurationSeconds(), 1.0f, 1e-3f);
    EXPECT_TRUE(player->IsPlaying());

    // With the 0.1 s before it this goes well past the one-second end, so a second finish or ready
    // notice would show in the counts.
    RunFor(1.5);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(delegate->ready, 1);
    // A reference to the player's own list, so it is read before UnloadPlayer drops the player.
    const std::vector<double>& times = player->Player()->PresentedFrameTimes();
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.1 * i, 1e-6) << i;
    EXPECT_FALSE(player->IsPlaying());

    player->UnloadPlayer();
    EXPECT_FALSE(player->ReadyToPlay());
    // Unloading leaves the duration invalid, which DurationSeconds answers as 0.
    EXPECT_EQ(player->DurationSeconds(), 0.0f);
    EXPECT_EQ(player->Player(), nullptr);
}

TEST_F(VideoPlayerTest, TextureFramesFollowThePlayerAndSeeking)
{
    std::vector<std::pair<int, int>> created;
    int released = 0;
    VideoTextureHooks hooks;
    // Starts above 0, because 0 is the answer for no texture, and counts up so that each frame has
    // its own handle.
    uintptr_t next = 100;
    // With no createTextureCache hook the cache argument is null, hence ignored.
    hooks.createTexture = [&](void*, const avf::SampleBuffer& image) {
        created.emplace_back(image.width, image.height);
        return next++;
    };
    hooks.releaseTexture = [&](uintptr_t) { ++released; };
    SetVideoTextureHooks(hooks);

    auto delegate = std::make_shared<RecordingDelegate>();
    auto player = std::make_shared<VideoPlayer>();
    player->SetDelegate(delegate);
    ASSERT_TRUE(player->LoadVideo(avf::URL::FileURLWithPath(m_Movie)));
    RunFor(0.1);
    ASSERT_TRUE(player->PlayToTexture());

    // The first frame shown is the first one later than the player's time (0 at the start).
    const uintptr_t t1 = player->CurFrameTexture();
    EXPECT_NE(t1, 0u);
    // The samples at 0 and 0.1 are both read, as 0 is not later than the player's time, but only
    // the second is made into a texture.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], std::make_pair(64, 36));
    EXPECT_NEAR(player->LastFrameTimestamp().Seconds(), 0.1, 1e-6);
    // Nothing new while the time stands still, or before the next frame is due.
    EXPECT_EQ(player->CurFrameTexture(), t1);
    m_Clock->Advance(0.05);
    // The time has moved to 0.05 s, still short of the frame at 0.1 already on show.
    EXPECT_EQ(player->CurFrameTexture(), t1);
    EXPECT_EQ(created.size(), 1u);

    m_Clock->Advance(0.3); // 0.35 s
    const uintptr_t t2 = player->CurFrameTexture();
    EXPECT_NE(t2, t1);
    // The samples at 0.2 and 0.3 are read and passed over, so one texture is made and the single
    // release is that of t1.
    EXPECT_NEAR(player->LastFrameTimestamp().Seconds(), 0.4, 1e-6);
    EXPECT_EQ(released, 1);

    // Seeking sets both frame timestamps to the target.
    player->SeekTo(1);
    EXPECT_NEAR(player->CurFrameTimestamp().Seconds(), 1.0, 1e-9);
    EXPECT_NEAR(player->LastFrameTimestamp().Seconds(), 1.0, 1e-9);

    // Past the last frame the sampling is dropped and no texture is answered.
    m_Clock->Advance(0.05);
    // Puts the timestamps back to 0, so the next call reads on through the remaining samples up to
    // the end.
    player->SeekTo(0);
    m_Clock->Advance(2);
    EXPECT_EQ(player->CurFrameTexture(), 0u);
    player->UnloadPlayer();
    // Two textures were made: the first was released when the second replaced it, the second when
    // the samples ran out. Unloading must not release it again.
    EXPECT_EQ(released, static_cast<int>(created.size()));
}

TEST_F(VideoPlayerTest, RemoteUrlPlaysToAViewButNotToATexture)
{
    // A URL that is not a file URL but that the decoder still reads from this machine: the
    // movie served over HTTP on 127.0.0.1 (a stream, which needs no byte ranges).
    const std::string stream = m_Folder.File("movie.ts");
    ASSERT_TRUE(testmovie::WriteTestMovie(stream, 10, 10, 64, 36));
    std::ifstream in(stream, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testing_http::HttpFixture server;
    server.Handle("/movie.ts", [bytes](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.headers = "Content-Type: video/mp2t\r\n";
        response.body = bytes;
        return response;
    });
    const avf::URL url = avf::URL::FromString(server.Url("/movie.ts"));
    // Guards the setup: with a file URL the refusal below would not be tested.
    ASSERT_FALSE(url.IsFileURL());
    auto delegate = std::make_shared<RecordingDelegate>();
    auto player = std::make_shared<VideoPlayer>();
    player->SetDelegate(delegate);
    ASSERT_TRUE(player->LoadVideo(url));
    RunFor(0.1);
    ASSERT_EQ(delegate->ready, 1);

    ConsoleCapture console;
    // The player is ready, so the refusal comes from PrepareReader and not from the check for
    // readiness.
    EXPECT_FALSE(player->PlayToTexture());
    EXPECT_NE(console.Text().find("[prepareReader]Error: non-file url. no video to texture.\n"), std::string::npos);
    // This failure is known by text alone, so the delegate gets null.
    EXPECT_EQ(delegate->nullErrors, 1);

    VideoPlayerView view(uikit::Rect{ 0, 0, 64, 36 });
    // The refused texture playback leaves the player ready, so it can still go to a view.
    EXPECT_TRUE(player->PlayToView(view));
    EXPECT_EQ(view.Player(), player->Player());
}

TEST_F(VideoPlayerTest, LoadFailuresAreReportedWithTheirCategory)
{
    ConsoleCapture console;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto player = std::make_shared<VideoPlayer>();
    player->SetDelegate(delegate);
    // Accepted even though the file is missing, since a load fails only later, when its result
    // comes in on the run loop.
    ASSERT_TRUE(player->LoadVideo(avf::URL::FileURLWithPath(m_Folder.File("missing.mp4"))));
    RunFor(0.1);
    EXPECT_EQ(delegate->ready, 0);
    // Exactly one error, and one with an object: preparing stops at the first failure.
    EXPECT_EQ(delegate->errors, 1);
    EXPECT_NE(console.Text().find("[prepareAsset]Error: "), std::string::npos);
    EXPECT_FALSE(player->LoadVideo(avf::URL::FromString("")));
}

// The one player test without RunFor: the kit is ticked only by the source that LoadVideo attached
// to the main run loop. Without that source nothing would ever become ready.
TEST_F(VideoPlayerTest, TheMainRunLoopDrivesPlayback)
{
    uikit::RunLoop::Main().ResetForTests();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto player = std::make_shared<VideoPlayer>();
    player->SetDelegate(delegate);
    delegate->onReady = [&] { player->PlayVideoPlayer(); };
    ASSERT_TRUE(player->LoadVideo(avf::URL::FileURLWithPath(m_Movie)));
    // At most 40 turns of 0.05 s, two seconds for a one-second movie, so a stalled playback fails
    // the test instead of hanging it.
    for (int turn = 0; turn < 40 && delegate->finished == 0; ++turn)
    {
        uikit::RunLoop::Main().RunOnce();
        m_Clock->Advance(0.05);
    }
    EXPECT_EQ(delegate->ready, 1);
    EXPECT_EQ(delegate->finished, 1);
    uikit::RunLoop::Main().ResetForTests();
}

TEST_F(VideoPlayerTest, DroppedPlayerIgnoresItsPendingLoad)
{
    // Lives outside the inner block, so it can still be asked once the player is gone.
    auto delegate = std::make_shared<RecordingDelegate>();
    {
        auto player = std::make_shared<VideoPlayer>();
        player->SetDelegate(delegate);
        ASSERT_TRUE(player->LoadVideo(avf::URL::FileURLWithPath(m_Movie)));
    }
    // The pending load completes here and finds its weak pointer expired.
    RunFor(0.2);
    EXPECT_EQ(delegate->ready, 0);
}

TEST_F(VideoPlayerTest, FullScreenMoviePausesTheEnginePlaysAndResumes)
{
    PlayFullScreenMovie(m_Movie.c_str(), {}, 0, 1);
    EXPECT_TRUE(IsFullscreenVideoPlaying());
    // The engine is paused within the call itself, before any turn of the run loop.
    EXPECT_EQ(m_PauseCalls, std::vector<int>{ 1 });
    RunFor(0.2);
    AVKitVideoPlayback* playback = CurrentAVKitVideoPlayback();
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(playback->VideoViewController(), nullptr);
    PlayerViewController& controller = *playback->VideoViewController();
    EXPECT_TRUE(controller.IsPresented());
    EXPECT_EQ(controller.View().Superview(), &m_Root);
    // A 16:9 movie on a 16:9 screen fills it.
    EXPECT_EQ(controller.videoGravity, "AVLayerVideoGravityResizeAspectFill");
    EXPECT_FALSE(controller.PrefersStatusBarHidden());

    RunFor(1.5);
    EXPECT_FALSE(IsFullscreenVideoPlaying());
    EXPECT_TRUE(m_Root.Subviews().empty());
    // The end of the movie resumes the engine once, with no second resume from closing the view.
    EXPECT_EQ(m_PauseCalls, (std::vector<int>{ 1, 0 }));
}

TEST_F(VideoPlayerTest, FullScreenMovieOnAnOtherAspectKeepsItsGravity)
{
    // 4:3 against the 16:9 movie: the factor is 1.333 and the width 64 would become 86, so fill is
    // refused.
    m_Root.SetFrame({ 0, 0, 1024, 768 });
    PlayFullScreenMovie(m_Movie.c_str(), {}, 1, 1);
    RunFor(0.2);
    ASSERT_NE(CurrentAVKitVideoPlayback(), nullptr);
    EXPECT_EQ(CurrentAVKitVideoPlayback()->VideoViewController()->videoGravity, "AVLayerVideoGravityResizeAspect");
    // Closing by hand must resume the engine just as the end of the movie does.
    CurrentAVKitVideoPlayback()->VideoViewController()->UserDismiss();
    EXPECT_FALSE(IsFullscreenVideoPlaying());
    EXPECT_FALSE(m_Paused);
}

TEST_F(VideoPlayerTest, FirstTouchEndsACancelOnTouchMovie)
{
    struct Case
    {
        int controlMode;
        bool endsOnTouch;
    };
    for (const Case& c : { Case{ 2, true }, Case{ 0, false } })
    {
        SCOPED_TRACE(c.controlMode);
        // Both cases share the fixture, so the calls of the first must not count in the second.
        m_PauseCalls.clear();
        PlayFullScreenMovie(m_Movie.c_str(), {}, c.controlMode, 1);
        RunFor(0.2);
        FullScreenVideoTouchBegan();
        EXPECT_EQ(IsFullscreenVideoPlaying(), !c.endsOnTouch);
        EXPECT_EQ(m_Paused, !c.endsOnTouch);
        // A movie that outlived the touch is ended by hand, so both cases finish with the same
        // calls and the next one starts with nothing playing.
        if (!c.endsOnTouch)
            CurrentAVKitVideoPlayback()->Finish();
        EXPECT_EQ(m_PauseCalls, (std::vector<int>{ 1, 0 }));
    }
}

TEST_F(VideoPlayerTest, TryResumeRestartsAPausedMovie)
{
    PlayFullScreenMovie(m_Movie.c_str(), {}, 0, 1);
    RunFor(0.2);
    // Borrowed from the current playback, so it is not used after Finish.
    VideoPlayer* player = CurrentAVKitVideoPlayback()->GetVideoPlayer();
    player->Pause();
    EXPECT_FALSE(player->IsPlaying());
    TryResumeFullscreenVideo();
    EXPECT_TRUE(player->IsPlaying());
    CurrentAVKitVideoPlayback()->Finish();
    TryResumeFullscreenVideo(); // nothing current: nothing happens
}

// A movie the system paused while the application was away plays on when it is active again.
TEST_F(VideoPlayerTest, BecomingActiveAgainResumesTheFullScreenMovie)
{
    PlayFullScreenMovie(m_Movie.c_str(), {}, 0, 1);
    RunFor(0.2);
    ASSERT_NE(CurrentAVKitVideoPlayback(), nullptr);
    VideoPlayer* player = CurrentAVKitVideoPlayback()->GetVideoPlayer();
    ASSERT_TRUE(player->IsPlaying());

    // Copies, because the getters give access to the globals themselves, which are changed below
    // and put back at the end.
    const ShellEngine savedEngine = GetShellEngine();
    const ShellOverlayHooks savedOverlays = GetShellOverlayHooks();
    const ShellStateFlags savedFlags = GetShellStateFlags();
    // A static pointer lets the engine function reach the fixture without capturing anything.
    static bool* s_EnginePaused = nullptr;
    s_EnginePaused = &m_Paused;
    GetShellEngine().isPaused = [] { return *s_EnginePaused; };
    InstallShellOverlays();
    GetShellStateFlags().appReady = true;
    OrvexAppController controller;
    controller.ApplicationWillResignActive();
    // Plays the part of the system, which stops the movie while the application is inactive.
    player->Pause();
    controller.ApplicationDidBecomeActive();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(m_Paused) << "the movie keeps the engine paused";

    CurrentAVKitVideoPlayback()->Finish();
    // One turn before the globals are restored, so that work queued on the run loop still meets
    // the test's engine.
    uikit::RunLoop::Main().RunOnce();
    GetShellStateFlags() = savedFlags;
    GetShellOverlayHooks() = savedOverlays;
    GetShellEngine() = savedEngine;
}

TEST_F(VideoPlayerTest, MoviePlayerPlaybackRunsToTheEnd)
{
    auto playback = std::make_shared<MPVideoPlayback>();
    playback->InitAndPlay(avf::URL::FileURLWithPath(m_Movie), {}, 0, 1, true);
    // Checked before any tick: the engine stops as soon as playback is asked for.
    EXPECT_TRUE(m_Paused);
    RunFor(0.2);
    ASSERT_NE(playback->MoviePlayer(), nullptr);
    EXPECT_EQ(playback->MoviePlayer()->MovieSourceType(), MoviePlayerController::kSourceFile);
    EXPECT_EQ(playback->MoviePlayer()->View().Superview(), &m_Root);
    EXPECT_EQ(playback->ScalingMode(), 2); // aspect fit became aspect fill
    RunFor(1.5);
    // The test still holds the playback, so the movie player is gone because the movie ended, not
    // because its owner was destroyed.
    EXPECT_EQ(playback->MoviePlayer(), nullptr);
    EXPECT_FALSE(m_Paused);
    EXPECT_TRUE(m_Root.Subviews().empty());
}

// The movie follows the root view's layout through the shell's view-controller notices, and
// hears none once it has finished.
TEST_F(VideoPlayerTest, MoviePlayerFollowsTheRootViewsLayout)
{
    auto playback = std::make_shared<MPVideoPlayback>();
    playback->InitAndPlay(avf::URL::FileURLWithPath(m_Movie), {}, 0, 1, false);
    RunFor(0.1);
    ASSERT_NE(playback->MoviePlayer(), nullptr);
    m_Root.SetFrame({ 0, 0, 640, 360 });
    // Posted by hand, as the test has no view controller to announce the new layout.
    PostViewControllerNotification("kOrvexViewDidLayoutSubviews");
    EXPECT_EQ(playback->MoviePlayer()->View().Frame().width, 640);
    EXPECT_EQ(playback->MoviePlayer()->View().Frame().height, 360);
    playback->Finish();
    playback.reset();
    PostViewControllerNotification("kOrvexViewDidLayoutSubviews"); // nobody listens any more
}

TEST_F(VideoPlayerTest, MoviePlayerEndsAtOnceForAnUnknownSource)
{
    auto playback = std::make_shared<MPVideoPlayback>();
    playback->InitAndPlay(avf::URL::FileURLWithPath(m_Folder.File("missing.mp4")), {}, 0, 1, false);
    RunFor(0.1);
    EXPECT_EQ(playback->MoviePlayer(), nullptr);
    // The engine was paused before the source proved unusable, so it has to be resumed although
    // nothing played.
    EXPECT_EQ(m_PauseCalls, (std::vector<int>{ 1, 0 }));
}

TEST_F(VideoPlayerTest, MoviePlayerCancelsOnTouch)
{
    auto playback = std::make_shared<MPVideoPlayback>();
    playback->InitAndPlay(avf::URL::FileURLWithPath(m_Movie), {}, 0, 1, true);
    RunFor(0.1);
    ASSERT_NE(playback->CancelRecognizer(), nullptr);
    playback->CancelRecognizer()->TouchesBegan();
    // Checked with no tick in between: the touch ends the movie at once.
    EXPECT_EQ(playback->MoviePlayer(), nullptr);
    EXPECT_FALSE(m_Paused);
}
} // namespace
