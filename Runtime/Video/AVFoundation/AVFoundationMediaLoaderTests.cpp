// The native back end over the media kit, with movies written at test time and the kit's
// players on a manual clock: which keys an open loads, what a failed or second open leaves, the
// values known before the tracks are, playing once ready, direct audio, serving a data-file region
// under the "orvexvideo" scheme (the 128 KiB chunks, the 8 MiB limit, the read-buffer pool), the
// retries of a key that fails, the playback's time and frame count, audio through a tap into an
// audio source's feed, and (on headless OpenGL ES 3) the current frame drawn into a render texture.
#include "Runtime/Video/AVFoundation/AVFoundationVideoPlayback.h"

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/VideoTexture.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Video/Testing/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace avfoundationloadertests
{
using namespace video;

// The callbacks are plain functions that get this object back as void*, so its address must stay
// valid for as long as a loader or playback can call. Tests that need fresh counts assign a new
// Recorder over the old one, which keeps the address.
struct Recorder
{
    int ready = 0, ends = 0, seeks = 0;
    std::vector<std::string> errors;
    static void Ready(void* self) { ++static_cast<Recorder*>(self)->ready; }
    static void End(void* self) { ++static_cast<Recorder*>(self)->ends; }
    static void Seek(void* self) { ++static_cast<Recorder*>(self)->seeks; }
    // The message is copied into a std::string, so the test can compare it after the callback has
    // returned.
    static void Error(void* self, const core::string& message) { static_cast<Recorder*>(self)->errors.push_back(message.c_str()); }
};

// The clock and both hooks are set for the whole process, not for one loader, so each test
// installs a new clock and TearDown takes everything away again. Nothing loads or plays unless a
// test calls Turn or advances m_Clock.
class NativeLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock = std::make_shared<avf::ManualMediaClock>();
        avf::SetMediaClock(m_Clock);
    }
    // The order matters: the loader is dropped first, then the kit gets a few more turns while the
    // manual clock is still installed, so work already queued runs out under this test. Only then
    // do the hooks and the clock go.
    void TearDown() override
    {
        m_Loader.reset();
        Turn(0.1);
        avf::SetAssetKeyStatusHook(nullptr);
        avf::SetCreationHook(nullptr);
        avf::SetMediaClock(nullptr);
    }
    std::shared_ptr<AVFoundationMediaLoader> MakeLoader(bool splitAlpha = false)
    {
        // The fixture's reference to the previous loader is replaced here. A test that still needs
        // that loader has to hold the returned pointer itself.
        m_Loader = AVFoundationMediaLoader::InitWithPlayerPriv(&m_Priv, splitAlpha);
        m_Loader->SetErrorCallback(&Recorder::Error, &m_Recorder);
        m_Loader->SetReadyCallback(&Recorder::Ready, &m_Recorder);
        m_Loader->SetReachedEndCallback(&Recorder::End, &m_Recorder);
        return m_Loader;
    }
    // Turns of the kit over the given media time, in steps of 50 ms.
    void Turn(double seconds)
    {
        // The bound is inclusive and the tick comes before the advance, so there is one turn more
        // than seconds / 0.05: Turn(0.1) ticks at 0, 0.05 and 0.1 and moves the clock by 0.15 s.
        // The last advance is not seen by the kit until the next Turn.
        for (double t = 0; t <= seconds; t += 0.05)
        {
            avf::Tick();
            m_Clock->Advance(0.05);
        }
    }
    // The defaults make a clip of 20 / 10 = 2 s, the length later checks rely on. EXPECT is used
    // because gtest's ASSERT macros need a function returning void, so the path is returned even
    // when writing failed.
    std::string Movie(const char* name, int frames = 20, int fps = 10)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(testmovie::WriteTestMovie(path, frames, fps, 32, 16));
        return path;
    }

    std::shared_ptr<avf::ManualMediaClock> m_Clock;
    testmovie::ScratchFolder m_Folder;
    // The loader is given the address of this member and of m_Recorder. Both are declared before
    // m_Loader, so the fixture destroys its loader reference before either of them.
    PlayerPriv m_Priv;
    Recorder m_Recorder;
    std::shared_ptr<AVFoundationMediaLoader> m_Loader;
};

TEST_F(NativeLoaderTest, TheKeysLoadedFollowTheURLsScheme)
{
    const std::string movie = Movie("keys.mp4");
    struct Case
    {
        std::string url;
        std::vector<std::string> keys;
        std::string opened; // the path a local URL opens
    };
    // Nothing listens on this port and no turn is run, so the remote cases check only what the
    // open itself asks for.
    const std::string closed = "127.0.0.1:" + std::to_string(testing_http::ClosedPort());
    // The remote addresses leave out "duration", while local ones ask for it too. The upper-case
    // schemes show that the comparison ignores case, and the bare path shows that an address
    // without a scheme is opened as a file.
    const Case cases[] = {
        { "HTTP://" + closed + "/movie.mp4", { "tracks", "playable" }, "" },
        { "https://" + closed + "/movie.mp4", { "tracks", "playable" }, "" },
        { "file://" + movie, { "tracks", "playable", "duration" }, movie },
        { "FILE://" + movie, { "tracks", "playable", "duration" }, movie },
        { movie, { "tracks", "playable", "duration" }, movie },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        LogCapture quiet;
        std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
        ASSERT_TRUE(loader->OpenWithURL(core::string(c.url.c_str())));
        ASSERT_NE(nullptr, loader->GetAsset());
        EXPECT_EQ(c.keys, loader->GetAsset()->RequestedKeys());
        // An empty path marks a remote case, which has no local file to compare.
        if (!c.opened.empty())
        {
            EXPECT_TRUE(loader->GetAsset()->Url().IsFileURL());
            EXPECT_EQ(c.opened, loader->GetAsset()->Url().OpenPath());
        }
    }
}

TEST_F(NativeLoaderTest, FailedAndSecondOpensLeaveStatusTwoAndNoCallbacks)
{
    const std::string movie = Movie("region.mp4");
    std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
    EXPECT_TRUE(loader->OpenWithFile(core::string(movie.c_str()), 0, 1000000));
    EXPECT_EQ(0, loader->GetStatus());
    // The refused second open is not harmless to the first: it closes the asset that was set up
    // and turns the status from 0 to failed.
    EXPECT_FALSE(loader->OpenWithFile(core::string(movie.c_str()), 0, 0)) << "a provider is there already";
    EXPECT_EQ(AVFoundationMediaLoader::kStatusFailed, loader->GetStatus());
    EXPECT_EQ(nullptr, loader->GetAsset()) << "what the first open set up is closed";
    // These turns would be enough to make a local movie ready, so a count of 0 shows that the
    // closed open no longer reports.
    Turn(0.2);
    EXPECT_EQ(0, m_Recorder.ready) << "the callbacks went with the close";

    struct Case
    {
        const char* what;
        std::string path;
        uint64_t offset;
    };
    // Each case is refused inside the call: false and the failed status are there without a turn
    // of the kit. The last offset, 100000000, lies far beyond the end of the small clip.
    for (const Case& c : { Case{ "empty", "", 0 }, Case{ "missing", m_Folder.File("none.mp4"), 0 }, Case{ "past the end", movie, 100000000 } })
    {
        SCOPED_TRACE(c.what);
        std::shared_ptr<AVFoundationMediaLoader> failing = MakeLoader();
        EXPECT_FALSE(failing->OpenWithFile(core::string(c.path.c_str()), c.offset, 0));
        EXPECT_EQ(AVFoundationMediaLoader::kStatusFailed, failing->GetStatus());
    }
    std::shared_ptr<AVFoundationMediaLoader> empty = MakeLoader();
    EXPECT_FALSE(empty->OpenWithURL(core::string()));
    EXPECT_EQ(AVFoundationMediaLoader::kStatusFailed, empty->GetStatus());
}

TEST_F(NativeLoaderTest, BeforeTheTracksAreKnownTheValuesAreTheDefaults)
{
    std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader(true);
    EXPECT_EQ(1000000000, loader->GetTimeScale());
    EXPECT_EQ(0.0, loader->GetFrameRate());
    EXPECT_EQ(0.0, loader->GetDuration());
    EXPECT_EQ(0u, loader->GetWidth());
    EXPECT_EQ(1, loader->GetPixelFormat()) << "split alpha says so before the tracks are known";
    EXPECT_FALSE(loader->IsReady());
    // There are no direct audio entries yet, so any index is out of range. The getters answer with
    // false, 0 and an empty string instead of failing.
    EXPECT_FALSE(loader->GetDirectAudioMute(0));
    EXPECT_EQ(0.0f, loader->GetDirectAudioVolume(3));
    EXPECT_EQ(core::string(), loader->GetAudioLanguageCode(0));

    // With split alpha only the width is halved, 32 / 2 = 16, and the height stays at 16. The
    // duration is 20 frames / 10 a second = 2 s.
    ASSERT_TRUE(loader->OpenWithURL(core::string(Movie("split.mp4").c_str())));
    Turn(0.2);
    ASSERT_TRUE(loader->IsReady());
    EXPECT_EQ(16u, loader->GetWidth()) << "half the natural width of 32";
    EXPECT_EQ(16u, loader->GetHeight());
    EXPECT_EQ(10.0, loader->GetFrameRate());
    EXPECT_NEAR(2.0, loader->GetDuration(), 1e-3);
}

TEST_F(NativeLoaderTest, APlayAskedBeforeReadyStartsOnceTheOutputIsThereAndAPauseCancelsIt)
{
    struct Case
    {
        bool pauseAfter;
        bool playing;
    };
    for (const Case& c : { Case{ false, true }, Case{ true, false } })
    {
        SCOPED_TRACE(c.pauseAfter);
        std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
        ASSERT_TRUE(loader->OpenWithURL(core::string(Movie("play.mp4").c_str())));
        // The wish to play is kept until the player exists. IsPlaying stays false until then, and
        // a Pause in the meantime withdraws the wish without stopping the load.
        loader->Play();
        if (c.pauseAfter)
            loader->Pause();
        EXPECT_FALSE(loader->IsPlaying());
        Turn(0.2);
        EXPECT_TRUE(loader->IsReady());
        EXPECT_EQ(c.playing, loader->IsPlaying());
        EXPECT_NE(nullptr, loader->GetPlayerOutput());
    }
    // The recorder is not reset between the cases, so this is one ready callback for each,
    // including the paused one.
    EXPECT_EQ(2, m_Recorder.ready);
}

TEST_F(NativeLoaderTest, ADataFileRegionIsServedInChunksUpToEightMiB)
{
    // A region larger than 20 MiB of a file.
    const std::string path = m_Folder.File("big.bin");
    {
        // The inner scope closes the stream, so all 22 MiB are on disk before the loader opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        std::vector<char> block(1 << 20, 'v');
        for (int i = 0; i < 22; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
    LogCapture quiet;
    // A size of 0 takes everything from the offset to the end of the file. The region is therefore
    // 22 * 1048576 - 4096 = 23064576 bytes, the content length checked below.
    loader->OpenWithFile(core::string(path.c_str()), 4096, 0); // not a movie: its keys fail later
    const avf::URL url = avf::URL::FromString("orvexvideo://" + path);
    avf::AssetResourceLoader resourceLoader;
    auto request = std::make_shared<avf::AssetResourceLoadingRequest>(url, true, 0, 20 << 20, true);
    // The request is handed over directly, before the tracks are ready, and it is already finished
    // when the call returns: the bytes are served inside the call, with no turn in between.
    ASSERT_FALSE(loader->AreTracksReady());
    EXPECT_TRUE(loader->ShouldWaitForLoadingOfRequestedResource(resourceLoader, request));
    EXPECT_TRUE(request->IsFinished());
    // 20 MiB are asked for, but one request is answered with at most 0x800000 = 8388608 bytes.
    // That makes 8388608 / 131072 = 64 full buffers, with no short piece at the end.
    EXPECT_EQ(0x800000, request->RespondedLength());
    const std::vector<std::shared_ptr<const avf::Data>> pieces = request->ResponseData();
    ASSERT_EQ(64u, pieces.size());
    for (const auto& piece : pieces)
        EXPECT_EQ(readbufferpool::kBufferSize, piece->Length());
    avf::AssetResourceLoadingRequest::ContentInformation information = *request->ContentInformationRequest();
    EXPECT_EQ("public.mpeg-4", information.contentType);
    EXPECT_EQ(22ll * (1 << 20) - 4096, information.contentLength);
    EXPECT_TRUE(information.byteRangeAccessSupported);

    // Another scheme is refused; a read past the end fails the request.
    auto other = std::make_shared<avf::AssetResourceLoadingRequest>(avf::URL::FromString("http://example.org/a.mp4"), false, 0, 10, true);
    EXPECT_FALSE(loader->ShouldWaitForLoadingOfRequestedResource(resourceLoader, other));
    // The offset 30 << 20 = 31457280 is beyond the 23064576 bytes of the region. Such a request is
    // turned down by the return value alone.
    auto past = std::make_shared<avf::AssetResourceLoadingRequest>(url, false, 30 << 20, 10, true);
    EXPECT_FALSE(loader->ShouldWaitForLoadingOfRequestedResource(resourceLoader, past));
    EXPECT_FALSE(past->IsFinished()) << "left unfinished";
}

TEST_F(NativeLoaderTest, AMovieInADataFileRegionPlaysThroughTheScheme)
{
    const std::string movie = Movie("inner.mp4", 20, 10);
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string data = m_Folder.File("data.resource");
    {
        std::ofstream out(data, std::ios::binary);
        // The padding on both sides makes the offset count: reading from the start of the file
        // would give 'x' bytes instead of the movie's header.
        const std::string padding(5000, 'x');
        out << padding << bytes << padding;
    }
    std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
    // Unlike a plain open, a region is given to the kit under the loader's own scheme, so every
    // byte has to come through the resource requests and be shifted by 5000.
    ASSERT_TRUE(loader->OpenWithFile(core::string(data.c_str()), 5000, bytes.size()));
    EXPECT_EQ("orvexvideo", loader->GetAsset()->Url().Scheme());
    Turn(0.2);
    ASSERT_TRUE(loader->IsReady());
    EXPECT_TRUE(loader->AreTracksReady());
    EXPECT_EQ(32u, loader->GetWidth());
    loader->Play();
    Turn(0.5);
    ASSERT_NE(nullptr, loader->GetPlayer());
    // Half a second at 10 frames a second shows about five frames, and four leaves room for one
    // that falls on the edge.
    EXPECT_GE(loader->GetPlayer()->PresentedFrameTimes().size(), 4u);
    EXPECT_TRUE(loader->GetPlayerOutput()->HasNewPixelBufferForItemTime(loader->GetCurrentCMTime()));
    EXPECT_GT(readbufferpool::PooledCount(), 0u) << "the chunks' buffers came back to the pool";
}

TEST_F(NativeLoaderTest, TracksThatFailToLoadAreAskedForFourTimesMore)
{
    const std::string movie = Movie("retry.mp4");
    struct Case
    {
        int failures;
        bool ready;
    };
    // One first try and four retries make five. With 4 failures the fifth answer is good and the
    // loader becomes ready. With 5 failures the fifth is bad too, and no sixth is asked for.
    for (const Case& c : { Case{ 4, true }, Case{ 5, false } })
    {
        SCOPED_TRACE(c.failures);
        // Static locals can be used by the hook without a capture. They outlive each pass of the
        // loop, so both are set again for every case.
        static int s_Failures = 0;
        static int s_Asked = 0;
        s_Failures = c.failures;
        s_Asked = 0;
        // Only "tracks" is made to fail and counted. The other keys keep the status they really
        // loaded with, so they cannot use up a retry.
        avf::SetAssetKeyStatusHook([](const avf::Asset&, const std::string& key, avf::KeyValueStatus loaded) {
            if (key != "tracks")
                return loaded;
            return ++s_Asked <= s_Failures ? avf::kKeyValueFailed : loaded;
        });
        m_Recorder = Recorder();
        std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
        ASSERT_TRUE(loader->OpenWithURL(core::string(movie.c_str())));
        Turn(1.0); // each open takes two turns more
        EXPECT_EQ(c.ready, loader->IsReady());
        // Both cases end at five: min(4 + 1, 5) = 5 and min(5 + 1, 5) = 5.
        EXPECT_EQ(std::min(c.failures + 1, 5), s_Asked);
        if (!c.ready)
        {
            // Five failed tries give a single message, sent when the retries are used up. The
            // ASSERT stops the test before errors[0] is read from an empty vector.
            ASSERT_EQ(1u, m_Recorder.errors.size());
            EXPECT_EQ("Player failed to load \"file://" + movie + "\"", m_Recorder.errors[0]);
            EXPECT_EQ(AVFoundationMediaLoader::kStatusFailed, loader->GetStatus());
        }
    }
}

// An item, a player or a video output the platform does not make is reported through the error
// callback with the movie's address, and the loader never becomes ready.
TEST_F(NativeLoaderTest, AnItemPlayerOrOutputNotMadeIsReportedAndNeverReady)
{
    const std::string movie = Movie("refused.mp4");
    const struct Case
    {
        avf::Creation refused;
        std::string error;
    } cases[] = {
        { avf::Creation::kPlayerItem, "Player failed to create playback item for [file://" + movie + "]" },
        { avf::Creation::kPlayer, "Player failed to initialize with [file://" + movie + "]" },
        { avf::Creation::kVideoOutput, "Player failed to create video output." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        const avf::Creation refused = c.refused;
        // The refused kind is captured by value because the hook stays installed until TearDown,
        // after the test's own array is gone. Every other kind is still made, so the loader gets
        // exactly as far as the refused one.
        avf::SetCreationHook([refused](avf::Creation what) { return what != refused; });
        m_Recorder = Recorder();
        std::shared_ptr<AVFoundationMediaLoader> loader = MakeLoader();
        // The open itself succeeds, since the item, player and output are made in later turns. The
        // failure can reach the caller only through the callback.
        ASSERT_TRUE(loader->OpenWithURL(core::string(movie.c_str())));
        loader->Play();
        Turn(1.0);
        EXPECT_FALSE(loader->IsReady());
        EXPECT_FALSE(loader->IsPlaying());
        EXPECT_EQ(0, m_Recorder.ready);
        // Comparing the whole vector also rules out a second message, such as one from a retry or
        // from a later stage.
        EXPECT_EQ(std::vector<std::string>{ c.error }, m_Recorder.errors);
        m_Loader.reset();
        Turn(0.1);
    }
}

TEST(VideoReadBufferPool, IdleBuffersAgeOutByHowManyThereAre)
{
    // The pool is shared by the whole process, so buffers left by earlier tests are freed first.
    // Otherwise the counts below would be off.
    readbufferpool::Release();
    // The ticks are the test's own: the timer stays off.
    readbufferpool::SetAutomaticTrim(false);
    struct Case
    {
        int pooled;
        int ticksSurvived;
    };
    // The fuller the pool, the sooner it is emptied: 11 buffers go at the first trim, 10 at the
    // second, and 3 stay through seven trims and go at the eighth.
    for (const Case& c : { Case{ 11, 0 }, Case{ 10, 1 }, Case{ 3, 7 } })
    {
        SCOPED_TRACE(c.pooled);
        std::vector<void*> buffers;
        // All buffers are taken before any is given back. Giving each back at once could hand the
        // same buffer out again and leave fewer than c.pooled in the pool.
        for (int i = 0; i < c.pooled; ++i)
            buffers.push_back(readbufferpool::Take());
        for (void* buffer : buffers)
            readbufferpool::GiveBack(buffer);
        EXPECT_FALSE(readbufferpool::HasTrimTimer());
        int survived = 0;
        for (int tick = 0; tick < 20; ++tick)
        {
            readbufferpool::Trim();
            // Any change in the count ends the loop. The check after it then shows that the pool
            // fell straight to 0 and did not shrink one by one.
            if (readbufferpool::PooledCount() != static_cast<size_t>(c.pooled))
                break;
            ++survived;
        }
        EXPECT_EQ(c.ticksSurvived, survived);
        EXPECT_EQ(0u, readbufferpool::PooledCount()) << "then all at once";
    }
    // A buffer taken is not aged.
    void* kept = readbufferpool::Take();
    readbufferpool::GiveBack(readbufferpool::Take());
    readbufferpool::Trim();
    readbufferpool::GiveBack(kept);
    // The loop left the pool empty, so the two are the idle buffer, which outlived its one trim,
    // and the kept one, which was out during the trim.
    EXPECT_EQ(2u, readbufferpool::PooledCount());
    // The timer setting is shared by the process too, so it is put back for the tests that follow.
    readbufferpool::SetAutomaticTrim(true);
    readbufferpool::Release();
    EXPECT_EQ(0u, readbufferpool::PooledCount());
}

// ---- the playback over the loader ---------------------------------------------------------------

class NativePlaybackTest : public NativeLoaderTest
{
protected:
    // A 32 x 16 MPEG-4 clip of 20 frames (10 a second) with one AAC track.
    std::string ToneMovie(const char* name, const webmwriter::AudioTrack& track) { return ToneMovie(name, std::vector<webmwriter::AudioTrack>{ track }); }
    // The same with every track given.
    std::string ToneMovie(const char* name, const std::vector<webmwriter::AudioTrack>& tracks)
    {
        webmwriter::Clip clip;
        clip.container = "mp4";
        clip.videoEncoder = "mpeg4";
        clip.width = 32;
        clip.height = 16;
        clip.frames = 20;
        clip.fps = 10;
        clip.audio = tracks;
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(webmwriter::WriteClip(path, clip));
        return path;
    }
};

TEST_F(NativePlaybackTest, TimeFrameCountAndTheMissingDecodeMaterial)
{
    {
        // Without the decode material nothing is opened.
        LogCapture quiet;
        // The decode resources are shared by all playbacks, so any made earlier are dropped. No
        // video environment exists in this scope yet, and the constructor finds no material to
        // use.
        ReleaseVideoDecodeResources();
        AVFoundationVideoPlayback playback(core::string(Movie("nomaterial.mp4").c_str()), 0, 0, false, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(AVFoundationMediaLoader::kStatusNoDecodeMaterial, playback.GetStatus());
        Turn(0.2);
        EXPECT_FALSE(playback.IsReady());
        EXPECT_FALSE(playback.UpdateTexture(nullptr, nullptr));
        ReleaseVideoDecodeResources();
    }
    // The environment has to come before the playback, which looks for its decode material while
    // being constructed. Being declared first, it and the recorder also outlive the playback.
    videotest::VideoEnvironment env;
    Recorder recorder;
    AVFoundationVideoPlayback playback(core::string(Movie("looped.mp4", 20, 10).c_str()), 0, 0, false, &Recorder::Error, &Recorder::Ready, &Recorder::End,
                                       &recorder);
    ASSERT_EQ(0, playback.GetStatus());
    EXPECT_EQ(0.0, playback.GetTime()) << "the duration is not known yet";
    EXPECT_FALSE(playback.UpdateTexture(nullptr, nullptr));
    Turn(0.2);
    ASSERT_TRUE(playback.IsReady());
    EXPECT_EQ(1, recorder.ready);
    EXPECT_EQ(20u, playback.GetFrameCount());
    playback.SetLoop(true);
    playback.Play();
    // The clock moves past the end without a tick, so the kit has not yet reported the end.
    // GetTime has to wrap by itself: 2.5 - 2.0 = 0.5.
    m_Clock->Advance(2.5);
    EXPECT_NEAR(0.5, playback.GetTime(), 1e-6) << "2.5 s into a 2 s clip";
    Turn(0.2);
    EXPECT_EQ(1, recorder.ends);
    // The tick handles the end and seeks to the start, after which the five turns add at most 0.25
    // s. Without that seek the wrapped time would have gone on from 0.5 to 0.75.
    EXPECT_LT(playback.GetTime(), 0.5) << "the end's seek started the clip again";
    playback.SetLoop(false);
    // 1.9 s plus at least 0.3 s of turns runs past the 2 s end. With looping off the time is held
    // at the duration less kDoubleEpsilon, so it never equals the duration.
    playback.SeekToTime(1.9, &Recorder::Seek, &recorder);
    Turn(0.3);
    EXPECT_EQ(1, recorder.seeks);
    EXPECT_NEAR(2.0 - kDoubleEpsilon, playback.GetTime(), 1e-9) << "held just short of the end";
}

TEST_F(NativePlaybackTest, AudioThroughATapReachesTheSourcesFeedAndTheItemStaysSilent)
{
    audiotestscene::AudioTestScene scene;
    AudioSource* source = scene.Add<AudioSource>(scene.Make("Speaker"));
    videotest::VideoEnvironment env;
    const std::string path = ToneMovie("tone.mp4", webmwriter::AudioTrack{ "aac", 1, 48000, 1000.0, 0.5f });
    AVFoundationVideoPlayback playback(core::string(path.c_str()), 0, 0, false, nullptr, nullptr, nullptr, nullptr);
    // The target is chosen before the tracks are known and takes effect once the movie is ready.
    // Giving a source sends the track to a feed, while a null source has it played directly.
    playback.SetAudioTrackTarget(0, true, source);
    Turn(0.2);
    ASSERT_TRUE(playback.IsReady());
    EXPECT_EQ(1, playback.GetAudioTrackCount());
    EXPECT_EQ(1, playback.GetAudioChannelCount(0));
    SampleFeed* feed = playback.GetAudioStream(0);
    ASSERT_NE(nullptr, feed);
    playback.Play();
    Turn(1.0);
    // The counter is in bytes, so it is divided by the size of a frame. One second at 48000 Hz
    // gives about 48000 frames, and 30000 is a loose lower bound.
    const uint32_t written = feed->writeCounter.load() / feed->FrameBytes();
    EXPECT_GT(written, 30000u) << "about a second of samples";
    std::vector<float> heard(std::min<uint32_t>(written, 40000));
    ReadSampleFeed(*feed, heard.data(), static_cast<uint32_t>(heard.size()), 1);
    int crossings = 0;
    // Each rising zero crossing is one cycle, and the first 2048 samples are left out. For 40000
    // samples that leaves 37951, where 1000 Hz gives about 791 crossings: 791 * 48000 / 37951 is
    // about 1000.5. One crossing more or less shifts the result by about 1.3 Hz.
    for (size_t i = 2049; i < heard.size(); ++i)
        crossings += heard[i - 1] < 0 && heard[i] >= 0 ? 1 : 0;
    EXPECT_NEAR(1000.0, crossings * 48000.0 / static_cast<double>(heard.size() - 2049), 15.0);
}
} // namespace avfoundationloadertests

namespace avfoundationloadertests
{
TEST_F(NativePlaybackTest, DirectAudioKeepsVolumeAndMutePerTrackAndAStallSeeksToNow)
{
    videotest::VideoEnvironment env;
    const std::string path = ToneMovie("direct.mp4", webmwriter::AudioTrack{ "aac", 2, 48000, 440.0, 0.5f });
    AVFoundationVideoPlayback playback(core::string(path.c_str()), 0, 0, false, nullptr, nullptr, nullptr, nullptr);
    playback.SetAudioTrackTarget(0, true, nullptr); // enabled, no source: played directly
    Turn(0.2);
    ASSERT_TRUE(playback.IsReady());
    AVFoundationMediaLoader& loader = *playback.GetLoader();
    ASSERT_EQ(1u, loader.GetDirectAudioInfoCount());
    EXPECT_EQ(1.0f, playback.GetDirectAudioVolume(0));
    EXPECT_FALSE(playback.GetDirectAudioMute(1)) << "beyond the entries";
    // This returns the volume of the mix's first entry, which is enough for a movie with one
    // track. An empty mix gives -1, a value no check expects.
    auto mixVolume = [&] {
        for (const avf::AudioMixInputParameters& p : loader.GetPlayerItem()->AudioMix())
            return p.volume;
        return -1.0f;
    };
    // The kept volume and the mute flag are separate from what the mix holds. The mix goes to 0 on
    // mute, stays at 0 while 0.3 is stored, and gets 0.3 when the mute is lifted.
    playback.SetDirectAudioMute(0, true);
    EXPECT_EQ(0.0f, mixVolume());
    playback.SetDirectAudioVolume(0, 0.3f);
    EXPECT_EQ(0.3f, playback.GetDirectAudioVolume(0));
    EXPECT_EQ(0.0f, mixVolume()) << "nothing audible changes while muted";
    playback.SetDirectAudioMute(0, false);
    EXPECT_EQ(0.3f, mixVolume());

    playback.Play();
    Turn(0.5);
    // The capture starts only now, so the single entry expected below can come only from the
    // stall.
    LogCapture log;
    loader.GetPlayerItem()->PostPlaybackStalled();
    Turn(0.05);
    ASSERT_EQ(1u, log.Entries().size());
    // rfind with position 0 returns 0 only if the message starts with this text. The time that
    // follows depends on the turns, so the message is checked in two parts around it.
    EXPECT_EQ(0u, log.Entries()[0].message.rfind("Video playback stalled at ", 0));
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("s. Forcing resume.\n\nUnable to maintain real-time playback of clip."));
}

// A direct track's volume changes that track's entry of the item's mix; a tapped track's entry,
// with the tap that feeds the engine, stays in the mix.
TEST_F(NativePlaybackTest, ADirectTracksVolumeKeepsTheTappedTrackInTheMix)
{
    audiotestscene::AudioTestScene scene;
    AudioSource* source = scene.Add<AudioSource>(scene.Make("Speaker"));
    videotest::VideoEnvironment env;
    const std::string path = ToneMovie("two.mp4", { webmwriter::AudioTrack{ "aac", 1, 48000, 1000.0, 0.5f }, webmwriter::AudioTrack{ "aac", 1, 48000, 440.0, 0.5f } });
    AVFoundationVideoPlayback playback(core::string(path.c_str()), 0, 0, false, nullptr, nullptr, nullptr, nullptr);
    playback.SetAudioTrackTarget(0, true, source);
    playback.SetAudioTrackTarget(1, true, nullptr); // enabled, no source: played directly
    Turn(0.2);
    ASSERT_TRUE(playback.IsReady());
    ASSERT_EQ(2, playback.GetAudioTrackCount());
    AVFoundationMediaLoader& loader = *playback.GetLoader();
    ASSERT_EQ(2u, loader.GetDirectAudioInfoCount());
    // The mix entries are matched by track ID, so the check does not depend on their order in the
    // mix.
    const std::vector<avf::AssetTrack> tracks = loader.GetAsset()->AudioTracks();
    ASSERT_EQ(2u, tracks.size());
    playback.SetDirectAudioVolume(1, 0.4f);
    // Both flags start as false, so a track that has dropped out of the mix fails the test just as
    // a wrong entry does.
    bool tapped = false, direct = false;
    for (const avf::AudioMixInputParameters& p : loader.GetPlayerItem()->AudioMix())
    {
        if (p.trackID == tracks[0].trackID)
            tapped = p.audioTapProcessor != nullptr;
        if (p.trackID == tracks[1].trackID)
            direct = p.volume == 0.4f && p.audioTapProcessor == nullptr;
    }
    EXPECT_TRUE(tapped) << "the engine's track keeps its tap";
    EXPECT_TRUE(direct);
}
} // namespace avfoundationloadertests

namespace avfoundationloadertests
{
// The decode shader with a real program in every pass: each samples "_MainTex" upside down, as
// the flipping passes do (rows of a pixel buffer come top first).
Shader* MakeFlippingDecodeShader(shadertest::Objects& objects)
{
    const SerializedSubProgram program = videotest::TexturedProgram("texture(_MainTex, vec2(vs_TEXCOORD0.x, 1.0 - vs_TEXCOORD0.y))");
    return videotest::MakeVideoDecodeShader(objects, nullptr, &program);
}

// On headless OpenGL ES 3: the movie's current frame, wrapped by the texture cache and drawn by
// the decode pass, is what the target render texture holds afterwards.
TEST_F(NativePlaybackTest, TheCurrentFrameIsDrawnIntoTheTargetTexture)
{
    GFX_REQUIRE_EGL();
    gfxtest::DeviceScope scope(3);
    if (scope.Device() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    shadertest::Objects objects;
    blittest::BlitEnvironment blit(*scope.Device(), objects);
    // The decode material finds its shader by name, so the shader is registered before the
    // playback is made. The release on the next line drops any material built earlier from another
    // shader.
    blit.mapper->mapper->AddShader(MakeFlippingDecodeShader(objects), core::string(kVideoDecodeShaderName));
    ReleaseVideoDecodeResources();
    // The shell's display context is the one the test draws with.
    const VideoShellServices savedShell = GetVideoShellServices();
    VideoShellServices shell = savedShell;
    shell.mainDisplayEAGLContext = &EAGLGetCurrentContext;
    SetVideoShellServices(shell);
    // The decode material goes before the shader it was made for.
    struct Restore
    {
        VideoShellServices saved;
        // Being a destructor, this also runs when an ASSERT or a skip leaves the test early. The
        // guard is declared after the shader's owner and before the playback, so the playback goes
        // first, then the material, then the shader.
        ~Restore()
        {
            ReleaseVideoDecodeResources();
            SetVideoShellServices(saved);
        }
    } restore{ savedShell };
    const std::string path = m_Folder.File("colour.mp4");
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 20, 10, 32, 16, 200, 60));
    AVFoundationVideoPlayback playback(core::string(path.c_str()), 0, 0, false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, playback.GetStatus());
    RenderTexture* target = objects.Keep(Object::Produce<RenderTexture>());
    // The target has the movie's size, so each pixel is drawn one to one and can be compared
    // without scaling.
    target->SetWidth(32);
    target->SetHeight(16);
    ASSERT_TRUE(target->Create());
    int64_t frame = -1;
    EXPECT_FALSE(playback.UpdateTexture(target, &frame)) << "not ready yet";
    Turn(0.2);
    ASSERT_TRUE(playback.IsReady());
    playback.Play();
    Turn(0.3);
    ASSERT_TRUE(playback.UpdateTexture(target, &frame));
    EXPECT_GE(frame, 1);
    // The clock has not moved since the call above, so the item time and its frame are the same
    // and nothing is drawn.
    EXPECT_FALSE(playback.UpdateTexture(target, &frame)) << "no newer frame: the target keeps its picture";

    // The frame as the kit decoded it (BGRA), against the target's pixels.
    CVPixelBuffer* decoded = playback.GetLoader()->GetPlayerOutput()->CopyPixelBufferForItemTime(playback.GetLoader()->GetCurrentCMTime(), nullptr);
    ASSERT_NE(nullptr, decoded);
    // This is row 8, pixel 16, at 4 bytes a pixel. The row step comes from bytesPerRow because
    // rows may be padded beyond 32 * 4 = 128 bytes.
    const uint8_t* bgra = decoded->bytes.data() + decoded->bytesPerRow * 8 + 16 * 4;
    Texture2D* read = objects.Keep(Object::Produce<Texture2D>());
    ASSERT_TRUE(read->InitTexture(32, 16, kTexFormatRGBA32, 0));
    // ReadPixels reads from the active render texture, so the target is made active for the copy
    // and released again right after it.
    RenderTexture::SetActive(target);
    read->ReadPixels(0, 0, 0, 32, 16, 0, 0, false, false);
    RenderTexture::SetActive(nullptr);
    std::vector<Color32> pixels(32 * 16);
    ASSERT_TRUE(read->GetPixels32(0, pixels.data(), pixels.size()));
    // Index 8 * 32 + 16 = 272 is the centre. Row 8 counted from one edge is row 7 from the other,
    // so the order of the rows hardly matters here.
    const Color32 centre = pixels[8 * 32 + 16];
    EXPECT_NEAR(centre.r, bgra[2], 3);
    EXPECT_NEAR(centre.g, bgra[1], 3);
    EXPECT_NEAR(centre.b, bgra[0], 3);
    // The comparisons above would also hold if both pictures were blank, so this one asks for a
    // real colour.
    EXPECT_GT(static_cast<int>(centre.b) - static_cast<int>(centre.r), 40) << "the movie's blue over red, not the cleared target";
    CVRelease(decoded);
}
} // namespace avfoundationloadertests
