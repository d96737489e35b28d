// The video player component over clips written at test time, with the decode shader built in
// code, a counting device and a fake real-time clock: its events and their order, its settings'
// consistency and reset, its outputs (camera stages, material binding, render textures, the fit
// of a frame, and on headless OpenGL ES 3 the pixels each shows), its audio through an audio
// source's sample feed, and the application's pause.
#include "Runtime/Video/VideoPlayer.h"

#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/GfxDevice/GfxDeviceImmediate.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/Testing/VideoTestSupport.h"
#include "Runtime/Video/VideoPlayback.h"
#include "Runtime/Video/VideoPlaybackMgr.h"
#include "Runtime/Video/VideoTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace videoplayertests
{
// Each once for the whole program, in the order the classes stand on each other (the audio
// classes come with the audio tests).
ORVEX_TEST_CLASS_REGISTRATION(RegisterPlayerLoopClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterCameraClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterVideoPlayerClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterVideoTextureClasses);

using namespace video;
using videotest::VideoEvents;

// A playing world with the script host, the audio scene, the video environment and the video
// module's player-loop steps.
class VideoPlayerTest : public testing::Test
{
protected:
    VideoPlayerTest() = default;
    // On a headless OpenGL ES 3 device, every decode pass running the program.
    explicit VideoPlayerTest(const SerializedSubProgram& program) : env(program) {}
    void SetUp() override
    {
        videotest::RegisterVideoPlayerScriptClass();
        VideoEvents().clear();
        InitializeVideoModule();
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(*it)))
                DestroyObjectHighLevel(go, true);
        CleanupVideoModule();
        GetPlayerLoopCallbacks()[kPlayerLoopVideoUpdate] = nullptr;
        EXPECT_FALSE(HasVideoPlaybackManager());
    }

    GameObject* MakeObject(const char* name, bool active = true)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        if (!active)
            go->SetActive(false);
        return go;
    }
    template<class T>
    static T* Add(GameObject* go)
    {
        return static_cast<T*>(AddComponent(*go, T::GetTypeStatic()));
    }
    // A player made on an inactive object, set up, then activated (as a loaded scene wakes).
    VideoPlayer* MakePlayer(VideoClip* clip, int32_t renderMode = kTextureOnly, bool activate = true)
    {
        GameObject* go = MakeObject("Player", false);
        VideoPlayer* player = Add<VideoPlayer>(go);
        player->ResetFromContext();
        player->SetClip(clip);
        player->SetRenderMode(renderMode);
        player->SetAudioOutputMode(kNoAudio);
        player->CheckConsistency();
        if (activate)
            go->SetActive(true);
        return player;
    }
    // Runs the manager's update until the condition holds, moving the clock a frame each time.
    template<class Condition>
    bool UpdateUntil(Condition condition, double frame = 0.1)
    {
        return videotest::WaitFor([&] {
            VideoUpdateStep();
            if (condition())
                return true;
            videotest::VideoEnvironment::Advance(frame);
            return false;
        });
    }
    static webmwriter::Clip Clip(int frames = 10, int fps = 10)
    {
        webmwriter::Clip clip;
        clip.width = 32;
        clip.height = 18;
        clip.frames = frames;
        clip.fps = fps;
        return clip;
    }

    scripthosttest::ScriptHostScope host;
    audiotestscene::AudioTestScene audio;
    videotest::VideoEnvironment env;
    std::vector<int32_t> m_Made;
};

TEST_F(VideoPlayerTest, APlayWaitingForTheFirstFrameStartsAtOnceAndAgainWhenPrepared)
{
    VideoClip* clip = env.MakeClip("events.webm", Clip());
    VideoPlayer* player = MakePlayer(clip);
    player->SetFrameReadyEventEnabled(true);
    ASSERT_NE(nullptr, player->GetPlayback());
    EXPECT_EQ((std::vector<std::string>{ "Started" }), VideoEvents()) << "raised right after the request";
    EXPECT_TRUE(player->IsPlayDeferred());
    EXPECT_FALSE(player->GetPlayback()->IsPlaying()) << "the playback's own play waits";
    ASSERT_TRUE(UpdateUntil([&] { return player->IsPrepared(); }));
    ASSERT_GE(VideoEvents().size(), 3u);
    EXPECT_EQ("Started", VideoEvents()[1]);
    EXPECT_EQ("PrepareCompleted", VideoEvents()[2]);
    if (VideoEvents().size() > 3)
    {
        EXPECT_EQ(0u, VideoEvents()[3].rfind("FrameReady", 0)) << "frames follow the preparation";
    }
    EXPECT_TRUE(player->GetPlayback()->IsPlaying());
    EXPECT_NE(nullptr, player->GetOutputTexture());
    EXPECT_TRUE(player->OwnsOutputTexture());
    EXPECT_EQ(32, player->GetOutputTexture()->GetDataWidth());
}

TEST_F(VideoPlayerTest, WithoutWaitingThePlaybackPlaysAtOnce)
{
    VideoClip* clip = env.MakeClip("nowait.webm", Clip());
    GameObject* go = MakeObject("Player", false);
    VideoPlayer* player = Add<VideoPlayer>(go);
    player->ResetFromContext();
    player->SetClip(clip);
    player->SetWaitForFirstFrame(false);
    go->SetActive(true);
    ASSERT_NE(nullptr, player->GetPlayback());
    EXPECT_TRUE(player->GetPlayback()->IsPlaying());
    EXPECT_FALSE(player->IsPlayDeferred());
    ASSERT_TRUE(UpdateUntil([&] { return player->IsPrepared(); }));
    // The playback runs on its own clock from the start: on a loaded machine the short clip can
    // reach its loop point before the preparation is through, which says nothing of the order.
    std::vector<std::string> events = VideoEvents();
    events.erase(std::remove(events.begin(), events.end(), std::string("LoopPointReached")), events.end());
    EXPECT_EQ((std::vector<std::string>{ "Started", "PrepareCompleted" }), events);
}

TEST_F(VideoPlayerTest, AClipThatCannotPlayRaisesTheErrorWithTheEmptyURL)
{
    webmwriter::Clip description = Clip(3);
    VideoClip* theora = env.MakeClip("theora.webm", description, 3);
    LogCapture quiet;
    VideoPlayer* player = MakePlayer(theora);
    EXPECT_EQ(nullptr, player->GetPlayback());
    EXPECT_EQ((std::vector<std::string>{ "ErrorReceived Can't play movie []" }), VideoEvents());
    // A later play tries again.
    player->Play();
    EXPECT_EQ(2u, VideoEvents().size());
}

TEST_F(VideoPlayerTest, TheManagerListsEachPlayerOnceAndForgetsRemovedOnes)
{
    VideoManager* manager = GetVideoManagerImpl();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, GetVideoManager()) << "the class hook made it the IVideo";
    VideoPlayer* player = MakePlayer(nullptr);
    ASSERT_EQ(1u, manager->GetPlayers().size());
    LogCapture log;
    manager->AddVideoPlayer(player);
    manager->AddVideoPlayer(nullptr);
    EXPECT_EQ(2u, log.Count("VideoManager::AddVideoPlayer() : Invalid VideoPlayer"));
    EXPECT_EQ(1u, manager->GetPlayers().size());
    player->GetGameObjectPtr()->SetActive(false);
    EXPECT_TRUE(manager->GetPlayers().empty());
    manager->RemoveVideoPlayer(player); // not listed: ignored
}

TEST_F(VideoPlayerTest, ConsistencyLimitsURLTracksFollowsTheClipAndTrimsTheURL)
{
    struct Case
    {
        int32_t source;
        uint16_t asked;
        int clipTracks;
        uint16_t kept;
    };
    const Case cases[] = { { kUrlSource, 100, 0, 64 }, { kUrlSource, 3, 0, 3 }, { kClipSource, 100, 3, 3 }, { kClipSource, 5, -1, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.asked);
        VideoPlayer* player = MakePlayer(nullptr, kTextureOnly, false);
        if (c.clipTracks >= 0)
        {
            webmwriter::Clip description = Clip(2);
            for (int i = 0; i < c.clipTracks; ++i)
                description.audio.push_back(webmwriter::AudioTrack());
            player->SetClip(env.MakeClip("tracks.webm", description));
        }
        player->SetDataSource(c.source);
        player->SetControlledAudioTrackCount(c.asked);
        player->CheckConsistency();
        EXPECT_EQ(c.kept, player->GetControlledAudioTrackCount());
        EXPECT_EQ(c.kept, player->GetTrackArraySize());
        if (c.kept > 0)
        {
            EXPECT_TRUE(player->IsAudioTrackEnabled(c.kept - 1));
            EXPECT_EQ(1.0f, player->GetDirectAudioVolume(c.kept - 1));
            EXPECT_FALSE(player->GetDirectAudioMute(c.kept - 1));
        }
    }
    VideoPlayer* player = MakePlayer(nullptr, kTextureOnly, false);
    player->SetUrl(core::string(" \thttps://example.org/a.webm\t "));
    player->CheckConsistency();
    EXPECT_EQ("https://example.org/a.webm", std::string(player->GetUrl().c_str()));
    player->SetUrl(core::string(" \t "));
    player->CheckConsistency();
    EXPECT_TRUE(player->GetUrl().empty());
}

TEST_F(VideoPlayerTest, AResetTakesItsModesFromTheGameObject)
{
    struct Case
    {
        bool renderer, camera, source;
        int32_t renderMode, audioMode;
    };
    const Case cases[] = {
        { true, false, true, kIntoMaterialProperty, kToAudioSources },
        { false, true, false, kBehindScene, kDirectOutput },
        { false, false, false, kIntoRenderTexture, kDirectOutput },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderer << c.camera << c.source);
        GameObject* go = MakeObject("Reset", false);
        if (c.renderer)
            Add<MeshRenderer>(go);
        Camera* camera = c.camera ? Add<Camera>(go) : nullptr;
        AudioSource* source = c.source ? Add<AudioSource>(go) : nullptr;
        VideoPlayer* player = Add<VideoPlayer>(go);
        player->SetLooping(true);
        player->SetPlayOnAwake(false);
        player->ResetFromContext();
        EXPECT_EQ(c.renderMode, player->GetRenderMode());
        EXPECT_EQ(c.audioMode, player->GetAudioOutputMode());
        EXPECT_EQ("_MainTex", std::string(player->GetTargetMaterialProperty().c_str()));
        EXPECT_EQ(camera, player->GetTargetCamera());
        EXPECT_EQ(source, player->GetTargetAudioSource(0));
        EXPECT_EQ(1, player->GetControlledAudioTrackCount());
        EXPECT_FALSE(player->GetLooping());
        EXPECT_TRUE(player->GetPlayOnAwake());
        EXPECT_EQ(kMatchWidth, player->GetAspectRatio());
    }
}

TEST(VideoAspectFit, TheQuadFollowsTheFitMode)
{
    struct Case
    {
        int32_t mode;
        float w, h, W, H;
        float quadW, quadH;
    };
    const Case cases[] = {
        { kContain, 1600, 900, 512, 512, 512, 288 },   // full width, 9/16 high
        { kCover, 1600, 900, 512, 512, 910.2222f, 512 }, // full height, 16/9 wide
        { kNativeSize, 320, 240, 1000, 1000, 320, 240 },
        { kMatchHeight, 320, 240, 800, 480, 640, 480 },
        { kMatchWidth, 320, 240, 800, 480, 800, 600 },
        { kFill, 320, 240, 800, 480, 800, 480 },
        { 9, 320, 240, 800, 480, 800, 480 },
        { kContain, 0, 0, 100, 0, 0, 0 }, // no picture, no height: nothing divides by zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.w << "x" << c.h);
        float w = -1, h = -1;
        ComputeAspectFit(c.mode, c.w, c.h, c.W, c.H, &w, &h);
        EXPECT_NEAR(c.quadW, w, 0.01f);
        EXPECT_NEAR(c.quadH, h, 0.01f);
    }
}

TEST_F(VideoPlayerTest, CameraModesRegisterTheirStagesAndDrawTheFrame)
{
    VideoClip* clip = env.MakeClip("camera.webm", Clip());
    GameObject* cameraObject = MakeObject("Camera");
    Camera* camera = Add<Camera>(cameraObject);
    struct Case
    {
        int32_t mode;
        float alpha;
        int32_t stage;
    };
    const Case cases[] = { { kBehindScene, 1.0f, kCameraCallbackPreCull }, { kInFrontOfScene, 1.0f, kCameraCallbackPreRender },
                           { kInFrontOfScene, 0.5f, kCameraCallbackPostRender }, { kIntoRenderTexture, 1.0f, VideoPlayer::kNoCameraStage } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.alpha);
        VideoPlayer* player = MakePlayer(clip, c.mode, false);
        player->SetTargetCamera(camera);
        player->SetTargetCameraAlpha(c.alpha);
        player->GetGameObjectPtr()->SetActive(true);
        EXPECT_EQ(c.stage, player->GetBoundCameraStage());
        EXPECT_EQ(c.stage == VideoPlayer::kNoCameraStage ? 0 : camera->GetInstanceID(), player->GetBoundCameraID());
        player->GetGameObjectPtr()->SetActive(false);
        EXPECT_EQ(VideoPlayer::kNoCameraStage, player->GetBoundCameraStage()) << "unbound with the player";
        EXPECT_EQ(nullptr, player->GetPlayback());
    }
}

// A player on a camera plane draws its frame while the camera renders: one quad with the
// output texture, fitted into the camera's 64 x 64 pixels (a 32 x 18 video drawn full width,
// 36 pixels high, centred) at the plane's depth.
TEST_F(VideoPlayerTest, ACameraPlaneDrawsTheFrameWhileTheCameraRenders)
{
    VideoClip* clip = env.MakeClip("plane.webm", Clip());
    renderlooptest::Scene scene;
    struct Case
    {
        int32_t mode;
        float alpha;
        float depth;
    };
    for (const Case& c : { Case{ kBehindScene, 1.0f, -100.0f }, Case{ kInFrontOfScene, 1.0f, 0.999999f }, Case{ kInFrontOfScene, 0.5f, 0.999999f } })
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.alpha);
        VideoPlayer* player = MakePlayer(clip, c.mode, false);
        player->SetTargetCamera(scene.camera);
        player->SetTargetCameraAlpha(c.alpha);
        player->SetAspectRatio(kContain);
        player->GetGameObjectPtr()->SetActive(true);
        ASSERT_TRUE(UpdateUntil([&] { return player->IsPrepared(); }));
        ASSERT_NE(nullptr, env.device.Recording());
        const gfxtest::RecordingDynamicVBO& vbo = *env.device.Recording();
        const size_t drawnBefore = vbo.drawnIdentities.size();
        scene.Render();

        // The quads the render drew at the plane's depth.
        std::vector<const ImmediateVertex*> quads;
        for (size_t d = drawnBefore; d < vbo.drawnIdentities.size(); ++d)
            for (const gfxtest::RecordingDynamicVBO::Chunk& chunk : vbo.reserved)
                if (chunk.chunkIndex == vbo.drawnIdentities[d])
                {
                    const ImmediateVertex* v = reinterpret_cast<const ImmediateVertex*>(chunk.vertices.data());
                    if (chunk.vertices.size() >= 4 * sizeof(ImmediateVertex) && v[0].position[2] == c.depth)
                        quads.push_back(v);
                }
        ASSERT_EQ(1u, quads.size()) << "the frame drawn once in the camera's render";
        const ImmediateVertex* v = quads[0];
        const float expected[4][2] = { { 0.0f, 0.21875f }, { 0.0f, 0.78125f }, { 1.0f, 0.78125f }, { 1.0f, 0.21875f } };
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(expected[k][0], v[k].position[0]) << "corner " << k;
            EXPECT_FLOAT_EQ(expected[k][1], v[k].position[1]) << "corner " << k;
        }
        player->GetGameObjectPtr()->SetActive(false);
    }
}

TEST_F(VideoPlayerTest, MaterialModeBindsTheOutputOnTheRendererAndUnbindsWithThePlayer)
{
    VideoClip* clip = env.MakeClip("material.webm", Clip());
    GameObject* go = MakeObject("Quad", false);
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    VideoPlayer* player = Add<VideoPlayer>(go);
    player->ResetFromContext();
    player->SetClip(clip);
    go->SetActive(true);
    ASSERT_EQ(kIntoMaterialProperty, player->GetRenderMode());
    ASSERT_TRUE(UpdateUntil([&] { return player->GetBoundRendererID() != 0; }));
    EXPECT_EQ(renderer->GetInstanceID(), player->GetBoundRendererID());
    go->SetActive(false);
    EXPECT_EQ(0, player->GetBoundRendererID());
    EXPECT_NE(nullptr, player->GetOutputTexture()) << "the output stays until the player goes";
}

TEST_F(VideoPlayerTest, ARenderTextureOfTheVideosSizeIsTheOutputItself)
{
    VideoClip* clip = env.MakeClip("target.webm", Clip());
    struct Case
    {
        int w, h;
        bool direct;
    };
    for (const Case& c : { Case{ 32, 18, true }, Case{ 64, 64, false } })
    {
        SCOPED_TRACE(c.w);
        RenderTexture* target = env.objects.Keep(Object::Produce<RenderTexture>());
        target->SetWidth(c.w);
        target->SetHeight(c.h);
        VideoPlayer* player = MakePlayer(clip, kIntoRenderTexture, false);
        player->SetTargetTexture(target);
        player->GetGameObjectPtr()->SetActive(true);
        ASSERT_TRUE(UpdateUntil([&] { return player->IsPrepared(); }));
        EXPECT_EQ(c.direct, player->GetOutputTexture() == target);
        EXPECT_EQ(!c.direct, player->OwnsOutputTexture());
        const int clears = env.device.calls["Clear"];
        GetVideoManagerImpl()->RenderToTargetTextures();
        EXPECT_EQ(c.direct ? clears : clears + 1, env.device.calls["Clear"]) << "a different size is drawn into, after a clear";
        player->GetGameObjectPtr()->SetActive(false);
    }
}

TEST_F(VideoPlayerTest, TheApplicationsPauseStopsPlayingPlayersAndItsResumePlaysThemAgain)
{
    VideoClip* clip = env.MakeClip("pause.webm", Clip(40));
    VideoPlayer* playing = MakePlayer(clip);
    VideoPlayer* stopped = MakePlayer(clip);
    stopped->GetPlayback()->Pause();
    stopped->ForgetDeferredPlay();
    ASSERT_TRUE(UpdateUntil([&] { return playing->IsPrepared(); }));
    ASSERT_TRUE(playing->GetPlayback()->IsPlaying());
    IVideo* video = GetVideoManager();
    ASSERT_NE(nullptr, video);
    video->SetPaused(true);
    EXPECT_FALSE(playing->GetPlayback()->IsPlaying());
    EXPECT_EQ(1u, GetVideoManagerImpl()->GetResumeList().size());
    video->SetPaused(false);
    EXPECT_TRUE(playing->GetPlayback()->IsPlaying()) << "played again";
    EXPECT_FALSE(stopped->GetPlayback()->IsPlaying()) << "one that was not playing stays stopped";
    EXPECT_TRUE(GetVideoManagerImpl()->GetResumeList().empty());
    // A player removed while paused is not played again.
    video->SetPaused(true);
    playing->GetGameObjectPtr()->SetActive(false);
    video->SetPaused(false);
    EXPECT_EQ(nullptr, playing->GetPlayback());
}

TEST_F(VideoPlayerTest, TheClipsToneReachesItsAudioSourcesFeed)
{
    webmwriter::Clip description = Clip(20);
    description.audio.push_back(webmwriter::AudioTrack{ "libvorbis", 1, 48000, 1000.0, 0.5f });
    VideoClip* clip = env.MakeClip("tone.webm", description);
    GameObject* go = MakeObject("Speaker", false);
    AudioSource* source = Add<AudioSource>(go);
    VideoPlayer* player = Add<VideoPlayer>(go);
    player->ResetFromContext();
    player->SetClip(clip);
    player->SetRenderMode(kTextureOnly);
    player->CheckConsistency();
    ASSERT_EQ(kToAudioSources, player->GetAudioOutputMode());
    go->SetActive(true);
    ASSERT_NE(nullptr, player->GetPlayback());
    SampleFeed* feed = player->GetPlayback()->GetAudioStream(0);
    ASSERT_NE(nullptr, feed);
    EXPECT_EQ(1u, feed->channels);
    EXPECT_EQ(48000u, feed->sampleRate);
    ASSERT_TRUE(UpdateUntil([&] { return player->IsPrepared(); }));
    // The ring is drained here, as the mixer would.
    std::vector<float> heard;
    std::vector<float> block(4096);
    videotest::WaitFor(
        [&] {
            VideoUpdateStep();
            const uint32_t available = (feed->writeCounter.load() - feed->readCounter.load()) / feed->FrameBytes();
            const uint32_t frames = std::min<uint32_t>(available, 4096);
            if (frames > 0)
            {
                ReadSampleFeed(*feed, block.data(), frames, 1);
                heard.insert(heard.end(), block.begin(), block.begin() + frames);
            }
            // A playback not yet started (a loaded machine's first updates) is not one that ended:
            // the wait ends on the end of play only once sound has come.
            if (heard.size() >= 48000 || (!heard.empty() && !player->GetPlayback()->IsPlaying()))
                return true;
            // The clock goes on only while frames are decoded ahead of it, however slow the
            // machine: a clock that outran the decoder would skip the frames and their sound.
            if (player->GetPlayback()->IsReady())
                videotest::VideoEnvironment::Advance(0.1);
            return false;
        },
        20.0);
    ASSERT_GT(heard.size(), 24000u);
    const size_t begin = heard.size() / 8, end = heard.size() * 7 / 8;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        crossings += heard[i - 1] < 0 && heard[i] >= 0 ? 1 : 0;
    EXPECT_NEAR(1000.0, crossings * 48000.0 / static_cast<double>(end - begin), 10.0);
    (void)source;
}

TEST_F(VideoPlayerTest, ATrackRoutedAfterFramesWereDecodedStillCarriesTheirSound)
{
    webmwriter::Clip description = Clip(20);
    description.audio.push_back(webmwriter::AudioTrack{ "libvorbis", 1, 48000, 1000.0, 0.5f });
    VideoClip* clip = env.MakeClip("late.webm", description);
    AudioSource* source = Add<AudioSource>(MakeObject("Speaker"));
    VideoPlayback* playback =
        CreatePlaybackForClip(clip->GetResolvedSourcePath(), core::string(), 0, 0, kMediaTypeWebM, false, false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, playback);
    // The decoder fills its frames before the track is routed, as it can on a loaded machine
    // between the playback's making and its player's routing of the sound.
    ASSERT_TRUE(videotest::WaitFor([&] { return playback->IsReady(); }));
    playback->SetAudioTrackTarget(0, true, source);
    SampleFeed* feed = playback->GetAudioStream(0);
    ASSERT_NE(nullptr, feed);
    Texture2D* target = env.objects.Keep(Object::Produce<Texture2D>());
    target->InitTexture(32, 18, kTexFormatRGBA32, 0, 1, 1);
    playback->Play();
    ResumePlaybacks();
    std::vector<float> heard;
    std::vector<float> block(8192);
    int64_t lastShown = -1;
    videotest::WaitFor(
        [&] {
            UpdatePlaybacks();
            int64_t frame = -1;
            if (playback->UpdateTexture(target, &frame))
                lastShown = frame;
            const uint32_t available = (feed->writeCounter.load() - feed->readCounter.load()) / feed->FrameBytes();
            const uint32_t frames = std::min<uint32_t>(available, 8192);
            if (frames > 0)
            {
                ReadSampleFeed(*feed, block.data(), frames, 1);
                heard.insert(heard.end(), block.begin(), block.begin() + frames);
            }
            // The end is the last frame shown and its sound drained; not a pause, which the
            // decoder's going back (a seek) also makes for a moment.
            if (lastShown >= 19 && frames == 0)
                return true;
            if (playback->IsReady())
                videotest::VideoEnvironment::Advance(0.1);
            return false;
        },
        20.0);
    EXPECT_GE(lastShown, 19) << "played to the end";
    // 20 frames of 4,800 samples; the codec's first block of priming may be short.
    EXPECT_GT(heard.size(), 18u * 4800u) << "the sound of the frames decoded before the routing is heard too";
    ReleasePlayback(playback);
}

// The pixel tests' passes: the luma plane (an alpha texture) as grey, and an opaque picture as
// it is, so that decoding and composing a frame both show its luma.
SerializedSubProgram LumaProgram()
{
    return videotest::TexturedProgram("texture(_MainTex, vs_TEXCOORD0).a < 0.99 ? vec4(texture(_MainTex, vs_TEXCOORD0).aaa, 1.0) : "
                                      "vec4(texture(_MainTex, vs_TEXCOORD0).rgb, 1.0)");
}

class VideoPlayerGLESTest : public VideoPlayerTest
{
protected:
    VideoPlayerGLESTest() : VideoPlayerTest(LumaProgram()) {}
    void SetUp() override
    {
        VideoPlayerTest::SetUp();
        if (env.gles == nullptr || env.gles->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
    }
    // The pixels of the render texture, bottom row first.
    std::vector<Color32> ReadBack(RenderTexture* source, int w, int h)
    {
        Texture2D* read = env.objects.Keep(Object::Produce<Texture2D>());
        EXPECT_TRUE(read->InitTexture(w, h, kTexFormatRGBA32, 0));
        RenderTexture::SetActive(source);
        read->ReadPixels(0, 0, 0, w, h, 0, 0, false, false);
        RenderTexture::SetActive(nullptr);
        std::vector<Color32> pixels(static_cast<size_t>(w * h));
        EXPECT_TRUE(read->GetPixels32(0, pixels.data(), pixels.size()));
        return pixels;
    }
};

// One decoded frame of luma 160 played to each output that shows a picture, read back: a
// 32 x 18 video fitted into 64 x 64 pixels covers the 36 rows from row 14; the rows outside
// keep the target's clear (the camera's blue, or transparent black in a render texture). On
// the camera's far plane the scene's red triangle hides the frame's centre, on its near plane
// the frame covers the triangle. A renderer whose material property is the output shows the
// frame where it is drawn.
TEST_F(VideoPlayerGLESTest, AFrameReachesEachOutputsPixels)
{
    webmwriter::Clip frames = Clip();
    frames.yLevel = 160;
    VideoClip* clip = env.MakeClip("pixels.webm", frames);
    renderlooptest::Scene scene;
    scene.camera->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    // The material's pass samples its texture's centre wherever the triangle covers.
    const std::string sampled = std::string("#version 300 es\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n") +
                                "#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                "void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }\n#endif\n"
                                "#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nout highp vec4 fragColor;\n"
                                "void main() { fragColor = vec4(texture(_MainTex, vec2(0.5, 0.5)).rgb, 1.0); }\n#endif\n";
    SerializedShader parsed = shadertest::ShaderWith("Sampled", { { shadertest::GLSLPass({ { "", sampled } }) } });
    shadertest::AddProperty(parsed, "_MainTex", 4, 0);
    Material* material = scene.shaders.MakeMaterial(scene.shaders.MakeShader(parsed));
    // A red triangle in the scene, over the picture's centre: a frame behind the scene is
    // hidden there, one in front covers it.
    std::string red = sampled;
    red.replace(red.find("texture(_MainTex, vec2(0.5, 0.5)).rgb"), std::strlen("texture(_MainTex, vec2(0.5, 0.5)).rgb"), "vec3(1.0, 0.0, 0.0)");
    Material* redMaterial = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith("Red", { { shadertest::GLSLPass({ { "", red } }) } })));
    const int w = 64, h = 64;
    // The camera draws into a texture of its own, read back like the player's target.
    RenderTexture* cameraTarget = env.objects.Keep(Object::Produce<RenderTexture>());
    cameraTarget->SetWidth(w);
    cameraTarget->SetHeight(h);
    ASSERT_TRUE(cameraTarget->Create());
    scene.camera->SetTargetTexture(cameraTarget);
    struct Case
    {
        const char* name;
        int32_t mode;
        bool toTexture;
        Color32 centre;
    };
    const Color32 frame(160, 160, 160, 255);
    const Case cases[] = { { "behind the scene", kBehindScene, false, Color32(255, 0, 0, 255) },
                           { "in front of the scene", kInFrontOfScene, false, frame },
                           { "into a render texture", kIntoRenderTexture, true, frame },
                           { "a material property", kIntoMaterialProperty, false, frame } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* target = nullptr;
        if (c.toTexture)
        {
            target = env.objects.Keep(Object::Produce<RenderTexture>());
            target->SetWidth(w);
            target->SetHeight(h);
            ASSERT_TRUE(target->Create());
        }
        MeshRenderer* renderer = nullptr;
        if (c.mode == kIntoMaterialProperty)
            renderer = &scene.MakeRenderer(scene.MakeMesh(1), { material }, Vector3f(0, 0, 0));
        else if (!c.toTexture)
            renderer = &scene.MakeRenderer(scene.MakeMesh(1), { redMaterial }, Vector3f(0, 0, 0));
        VideoPlayer* player = MakePlayer(clip, c.mode, false);
        player->SetTargetCamera(scene.camera);
        player->SetTargetTexture(target);
        player->SetTargetMaterialRenderer(c.mode == kIntoMaterialProperty ? renderer : nullptr);
        player->SetTargetMaterialProperty(core::string("_MainTex"));
        player->SetAspectRatio(kContain);
        player->GetGameObjectPtr()->SetActive(true);
        ASSERT_TRUE(UpdateUntil([&] { return player->IsPrepared() && player->GetCurrentFrame() >= 0; }));
        if (c.toTexture)
            GetVideoManagerImpl()->RenderToTargetTextures();
        else
            GetCameraManager().RenderOffscreenCameras();
        const std::vector<Color32> pixels = ReadBack(c.toTexture ? target : cameraTarget, w, h);
        const Color32 centre = pixels[32 * w + 32];
        EXPECT_NEAR(centre.r, c.centre.r, 8);
        EXPECT_NEAR(centre.g, c.centre.g, 8);
        EXPECT_NEAR(centre.b, c.centre.b, 8);
        if (c.mode != kIntoMaterialProperty)
        {
            const Color32 outside = pixels[4 * w + 32];
            EXPECT_EQ(0, outside.r);
            EXPECT_EQ(c.toTexture ? 0 : 255, outside.b) << "the clear outside the fitted frame";
            EXPECT_EQ(c.toTexture ? 0 : 255, outside.a);
            EXPECT_NEAR(pixels[14 * w + 32].r, 160, 8) << "the frame's first row";
            EXPECT_EQ(0, pixels[13 * w + 32].r) << "the row below it";
        }
        player->GetGameObjectPtr()->SetActive(false);
        if (renderer != nullptr)
            DestroyObjectHighLevel(renderer->GetGameObjectPtr(), true);
    }
}
} // namespace videoplayertests
