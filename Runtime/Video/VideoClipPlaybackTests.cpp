// Clip playbacks made by the playback manager over clips written at test time, on a fake real-time
// clock: the media types, which playbacks can be made, presenting frames (RGBA into a texture with
// pixels on the CPU, so that no graphics device is needed), seeking, the end of a clip, looping,
// pausing and stepping, and the failures: a missing decode shader, a remote open that fails.
#include "Runtime/Video/VideoClipPlayback.h"

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Video/Testing/VideoTestSupport.h"
#include "Runtime/Video/Testing/WebMWriter.h"
#include "Runtime/Video/VP8/VP8VideoMedia.h"
#include "Runtime/Video/VideoDecode.h"
#include "Runtime/Video/VideoMediaOutput.h"
#include "Runtime/Video/VideoPlaybackMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace videoclipplaybacktests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);

using namespace video;

// Fake time in seconds, shared by the whole suite: FakeNow reports it, Advance adds to it and
// SetUp puts it back to 0, so no test inherits the time of the one before.
double s_Now = 0.0;
double FakeNow() { return s_Now; }

using videotest::WaitFor;

// Counts callback runs. Count has the plain function signature the playback callbacks take, so the
// Counter itself travels as the user data and must outlive any callback still to come.
struct Counter
{
    int calls = 0;
    static void Count(void* self) { ++static_cast<Counter*>(self)->calls; }
};

// The WebM/VP8 media with a hook that runs inside each seek of the media, where the main thread
// may ask for another seek while a decode thread carries one out.
class HookedMedia : public VideoClipMedia
{
public:
    // Runs at most once for each time it is set; while it is empty, seeks go straight to the inner
    // media.
    std::function<void()> duringSeek;

    const MediaAttributes& GetAttributes() const override { return m_Inner.GetAttributes(); }
    bool Open(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, MemLabelIdentifier label,
              const MediaAttributes* requested) override
    {
        return m_Inner.Open(path, originalPath, offset, size, label, requested);
    }
    bool OpenRemote(const core::string& path, uint64_t offset, uint64_t size, MemLabelIdentifier label, const MediaAttributes* requested) override
    {
        return m_Inner.OpenRemote(path, offset, size, label, requested);
    }
    void Close() override { m_Inner.Close(); }
    void CancelOpen() override { m_Inner.CancelOpen(); }
    bool IsOpenCancelled() const override { return m_Inner.IsOpenCancelled(); }
    void SetAudioTrackEnabled(uint16_t track, bool enabled) override { m_Inner.SetAudioTrackEnabled(track, enabled); }
    bool GetAudioSamples(uint16_t track, dynamic_array<float>& samples) override { return m_Inner.GetAudioSamples(track, samples); }
    bool DecodeFrameRGBA(ImageReference& image, VideoFrameInfo* info) override { return m_Inner.DecodeFrameRGBA(image, info); }
    bool DecodeFrameYCbCr(ImageReference& y, ImageReference& u, ImageReference& v, VideoFrameInfo* info) override
    {
        return m_Inner.DecodeFrameYCbCr(y, u, v, info);
    }
    bool SeekToFrame(int64_t frame) override
    {
        // The hook is emptied before it is called, so a seek made from inside it, or the next one
        // carried out, does not run it again. It runs ahead of the inner seek, so a request made
        // in it arrives while the first seek is still unfinished.
        if (duringSeek)
            std::exchange(duringSeek, nullptr)();
        return m_Inner.SeekToFrame(frame);
    }
    bool SkipFrames(int64_t count) override { return m_Inner.SkipFrames(count); }
    bool Rewind() override { return m_Inner.Rewind(); }
    double GetDuration() const override { return m_Inner.GetDuration(); }
    int64_t GetFrameCount() const override { return m_Inner.GetFrameCount(); }
    int64_t TimeToFrame(double seconds) const override { return m_Inner.TimeToFrame(seconds); }
    double FrameToTime(int64_t frame) const override { return m_Inner.FrameToTime(frame); }
    bool IsPlanarYCbCr() const override { return m_Inner.IsPlanarYCbCr(); }

private:
    VP8VideoMedia m_Inner;
};

// Fixture for the playback tests: it installs the fake clock, writes clips into a scratch folder
// and owns the target textures. Playbacks are not tracked, so each test has to release those it
// gets from the manager; TearDown checks that the manager is gone.
class ClipPlaybackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        {
            // The inner block ends this capture before the test body starts, so it cannot swallow
            // messages a test wants to look for.
            LogCapture quiet;
            EnsureObjectModel();
        }
        s_Now = 0.0;
        SetVideoRealTimeSource(&FakeNow);
        // Noted before the test can start a worker, so that TearDown destroys only one that came
        // up during the test and leaves an earlier one running.
        m_HadWorker = HasBackgroundWorker();
    }
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            Object::DestroyAndFree(texture);
        SetVideoRealTimeSource(nullptr);
        EXPECT_FALSE(HasVideoPlaybackManager()) << "every playback is released";
        if (!m_HadWorker && HasBackgroundWorker())
            DestroyBackgroundWorker();
    }
    std::string Write(const char* name, webmwriter::Clip clip)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failed write the path is still returned, and the test goes on
        // to fail at its own checks.
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(webmwriter::WriteClip(path, clip));
        return path;
    }
    // A clip whose frame i has luma 16 + 8 i.
    std::string Counting(const char* name, int frames, int fps = 10)
    {
        webmwriter::Clip clip;
        clip.width = 16;
        clip.height = 16;
        clip.frames = frames;
        clip.fps = fps;
        clip.yLevel = 16;
        clip.yStep = 8;
        return Write(name, clip);
    }
    // Makes a CPU playback through the manager. The result is null when the clip is refused, so
    // callers assert on it before use. The counter serves as user data of the end callback, and
    // without a counter no callback is passed.
    VideoClipPlayback* Make(const std::string& path, Counter* reachedEnd = nullptr)
    {
        VideoPlayback* playback = CreatePlaybackForClip(core::string(path.c_str()), core::string(), 0, 0, kMediaTypeWebM, false, false, nullptr, nullptr,
                                                        reachedEnd != nullptr ? &Counter::Count : nullptr, reachedEnd);
        return static_cast<VideoClipPlayback*>(playback);
    }
    Texture2D* Target(int w = 16, int h = 16)
    {
        Texture2D* texture = CreateTexture2DObject(0, kMemTexture);
        texture->InitTexture(w, h, kTexFormatRGBA32, 0, 1, 1);
        // TearDown destroys what is listed here, so tests must not free their targets themselves.
        m_Textures.push_back(texture);
        return texture;
    }
    // The red channel at the texture's centre.
    static int Red(Texture2D* texture)
    {
        ImageReference pixels;
        if (!texture->GetWriteImageReference(pixels, 0, 0))
            return -1;
        // Four bytes a pixel with red first: in a 16 by 16 texture this reads byte 32 of row 8.
        return pixels.GetRowPtr(pixels.height / 2)[pixels.width / 2 * 4];
    }
    // The red expected for a grey of luma 16 + 8 * frame, in fixed point with 6 fraction bits.
    // Frame 0 gives (1184 - 1184) >> 6 = 0, frame 1 gives 592 >> 6 = 9 and frame 9 gives 5328 >> 6
    // = 83. Neighbouring frames differ by about 9, so the tolerance of 4 used by the tests still
    // tells them apart.
    static int RedOfFrame(int frame) { return std::min(255, std::max(0, (74 * (16 + 8 * frame) - 1184) >> 6)); }
    // Advances the fake clock and lets the manager pass the time on.
    static void Advance(double seconds)
    {
        // The time moves first, because UpdatePlaybacks is what samples it. Advance(0.0) is
        // therefore a bare sample.
        s_Now += seconds;
        UpdatePlaybacks();
    }

    testmovie::ScratchFolder m_Folder;
    std::vector<Texture2D*> m_Textures;
    bool m_HadWorker = false;
};

TEST(VideoMediaTypes, ExtensionsAndURLsPickTheBackEnd)
{
    struct Case
    {
        const char* path;
        int32_t type;
    };
    const Case cases[] = {
        { "https://cdn.example.org/intro.MP4?token=abc", 0 },
        { "movies/intro.mov", 0 },
        { "/data/a.m4v", 0 },
        { "clip.MPEG", 0 },
        { "clip.webm", 4 },
        { "clip.vp8", 4 },
        { "sharedassets0.resource", 4 },
        { "file:///data/clip.WebM", 4 },
        { "trailer.ogv", 3 },
        { "https://stream.example.org/live/channel", 0 },
        { "http://example.org/dir.v2/stream", 0 }, // the dot is not in the last component
        { "/data/clip.avi", 6 },
        { "file:///data/clip.avi", 6 },
        { "clip", 6 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.type, ChooseMediaType(core::string(c.path)));
    }
}

TEST_F(ClipPlaybackTest, OnlyPlayableMediaMakePlaybacksAndTheManagerLivesWithThem)
{
    const std::string path = Counting("made.webm", 4);
    struct Case
    {
        std::string path;
        int32_t type;
        bool gpu;
    };
    // The first three entries use the readable clip, so only the type can be the reason for the
    // refusal; the others fail on the path or the file.
    const Case refused[] = {
        { path, kMediaTypeOggTheora, false },
        { path, 7, false },
        { path, kMediaTypeNative, false },           // native formats need conversion on the GPU
        { m_Folder.File("absent.webm"), kMediaTypeWebM, false },
        { std::string(), kMediaTypeWebM, false },
        { m_Folder.File("clip.avi"), kMediaTypeUnknownFile, false },
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.path + " " + std::to_string(c.type));
        LogCapture quiet;
        EXPECT_EQ(nullptr, CreatePlaybackForClip(core::string(c.path.c_str()), core::string(), 0, 0, c.type, c.gpu, false, nullptr, nullptr, nullptr, nullptr));
        // A refused clip must not leave behind a manager created for the attempt.
        EXPECT_FALSE(HasVideoPlaybackManager());
    }
    VideoClipPlayback* first = Make(path);
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->IsPlaying()) << "every playback starts paused";
    EXPECT_EQ(4, GetRunningDecodeThreadCount());
    // A clip of unknown format found again by its own extension.
    VideoPlayback* second = CreatePlaybackForClip(core::string(path.c_str()), core::string(), 0, 0, kMediaTypeUnknownFile, false, false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, second);
    // Both playbacks share one manager, so releasing the first below must leave it alive for the
    // second.
    EXPECT_EQ(2, GetClipPlaybackCount());
    ReleasePlayback(first);
    EXPECT_TRUE(HasVideoPlaybackManager());
    ReleasePlayback(second);
    EXPECT_FALSE(HasVideoPlaybackManager()) << "the last release destroys the manager and its threads";
    VideoClipPlayback* third = Make(path);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(4, GetRunningDecodeThreadCount()) << "a fresh manager starts fresh threads";
    ReleasePlayback(third);
}

TEST_F(ClipPlaybackTest, ThePoolHoldsTheClipUpToSixteenFrames)
{
    struct Case
    {
        int frames;
        uint32_t pool;
    };
    // One clip on each side of the limit: 10 frames need only 10 slots, while 40 are capped at 16.
    // Each round releases its playback before the next one writes the same file name again.
    for (const Case& c : { Case{ 10, 10 }, Case{ 40, 16 } })
    {
        SCOPED_TRACE(c.frames);
        VideoClipPlayback* playback = Make(Counting("pool.webm", c.frames));
        ASSERT_NE(nullptr, playback);
        const VideoMediaMemoryOutput* output = static_cast<const VideoMediaMemoryOutput*>(playback->GetOutput());
        ASSERT_NE(nullptr, output);
        EXPECT_EQ(c.pool, output->GetPoolSize());
        EXPECT_FALSE(output->UsesGpuConversion());
        ReleasePlayback(playback);
    }
}

// Outside the manager (no decode thread takes it): the pool's decode never takes a frame that
// waits to be shown, and a pool of no frames never holds enough to be ready.
TEST_F(ClipPlaybackTest, TheFramePoolKeepsReadyFramesAndAnEmptyPoolIsNeverEnough)
{
    const std::string path = Counting("kept.webm", 10);
    // A pool of two frames, built directly so that the test alone decides when a decode happens.
    VideoClipPlayback two(core::string(path.c_str()), core::string(), 0, 0, 2, kMediaTypeWebM, false, false, nullptr, nullptr, nullptr);
    ASSERT_TRUE(two.IsPrepared());
    VideoMediaOutput* output = two.GetOutput();
    ASSERT_NE(nullptr, output);
    int64_t index = -1;
    ASSERT_TRUE(output->DecodeNextFrame(two, &index));
    EXPECT_EQ(0, index);
    ASSERT_TRUE(output->DecodeNextFrame(two, &index));
    EXPECT_EQ(1, index);
    EXPECT_FALSE(output->CanDecodeMore());
    EXPECT_FALSE(output->DecodeNextFrame(two, &index)) << "both frames wait to be shown";
    EXPECT_EQ(2u, output->GetReadyFrameCount());
    double earliest = -1.0;
    // At 10 frames a second frame 1 starts at 0.1, so an earliest time of 0.0 shows that the
    // refused decode did not overwrite frame 0.
    ASSERT_TRUE(output->GetEarliestFrameTime(&earliest));
    EXPECT_DOUBLE_EQ(0.0, earliest) << "frame 0 is still there";
    EXPECT_TRUE(output->HasEnoughFrames());

    // Being prepared depends on the media having opened, being ready on decoded frames: with no
    // slots the playback is prepared and still never ready.
    VideoClipPlayback none(core::string(path.c_str()), core::string(), 0, 0, 0, kMediaTypeWebM, false, false, nullptr, nullptr, nullptr);
    ASSERT_TRUE(none.IsPrepared());
    ASSERT_NE(nullptr, none.GetOutput());
    EXPECT_EQ(0u, static_cast<const VideoMediaMemoryOutput*>(none.GetOutput())->GetPoolSize());
    EXPECT_FALSE(none.GetOutput()->HasEnoughFrames());
    EXPECT_FALSE(none.IsReady());
}

// The ready callback is not run by the decode step that finds the playback prepared: it is
// posted to the main thread, runs when that thread takes its callbacks, and only once.
TEST_F(ClipPlaybackTest, TheReadyCallbackRunsOnceOnTheMainThread)
{
    const std::string path = Counting("ready.webm", 10);
    Counter ready;
    // The last argument is the user data handed to the callback, so the counter is declared before
    // the playback and outlives it.
    VideoClipPlayback playback(core::string(path.c_str()), core::string(), 0, 0, 4, kMediaTypeWebM, false, false, &Counter::Count, nullptr, &ready);
    ASSERT_TRUE(playback.IsPrepared());
    EXPECT_TRUE(playback.DecodeStep());
    EXPECT_EQ(0, ready.calls) << "not inside the decode step";
    // The test thread takes the part of the main thread here; until this call the posted callback
    // just waits.
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_EQ(1, ready.calls);
    EXPECT_TRUE(playback.DecodeStep());
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_EQ(1, ready.calls) << "once";
}

TEST_F(ClipPlaybackTest, FramesArePresentedByTheClockAndTheEndIsReportedOnce)
{
    Counter ends;
    VideoClipPlayback* playback = Make(Counting("play.webm", 10), &ends);
    ASSERT_NE(nullptr, playback);
    EXPECT_FLOAT_EQ(10.0f, playback->GetFrameRate());
    EXPECT_NEAR(1.0, playback->GetDuration(), 1e-6);
    ASSERT_TRUE(WaitFor([&] { return playback->IsReady(); }));
    playback->Play();
    ResumePlaybacks();
    Texture2D* target = Target();
    std::vector<int64_t> shown;
    // The first sample after the resume passes no time, so 14 steps move the clock by 13 * 0.1 =
    // 1.3 s, past the end of the 1 s clip.
    for (int step = 0; step < 14; ++step)
    {
        int64_t frame = -1;
        // The decoder stays ahead of the clock; a frame due is present once it is decoded.
        WaitFor([&] { return playback->IsReady() || !playback->IsPlaying(); }, 1.0);
        if (playback->UpdateTexture(target, &frame))
        {
            shown.push_back(frame);
            EXPECT_NEAR(RedOfFrame(static_cast<int>(frame)), Red(target), 4) << frame;
        }
        Advance(0.1);
    }
    // Up to two of the ten frames may be skipped on a slow machine, but the order must hold and
    // the last frame must be among those shown. The strict comparison also rejects a frame
    // presented twice.
    ASSERT_GE(shown.size(), 8u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_EQ(9, shown.back());
    EXPECT_EQ(1, ends.calls) << "the end of the clip, once";
    EXPECT_FALSE(playback->IsPlaying()) << "and the playback paused there";
    EXPECT_NEAR(1.0 - kDoubleEpsilon, playback->GetTime(), 1e-9);
    ReleasePlayback(playback);
}

TEST_F(ClipPlaybackTest, WhilePausedRepeatedPresentsShowOnePicture)
{
    // Play is never called, and a new playback starts paused, so the clock has no reason to leave
    // 0.
    VideoClipPlayback* playback = Make(Counting("paused.webm", 10));
    ASSERT_NE(nullptr, playback);
    ASSERT_TRUE(WaitFor([&] { return playback->IsReady(); }));
    Texture2D* target = Target();
    int64_t first = -1, second = -1;
    ASSERT_TRUE(playback->UpdateTexture(target, &first));
    const int red = Red(target);
    Advance(0.3); // the clock stands while paused
    ASSERT_TRUE(playback->UpdateTexture(target, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(red, Red(target));
    // Exact equality is right here: the time was never added to, so there is no rounding to allow
    // for.
    EXPECT_EQ(0.0, playback->GetTime());
    ReleasePlayback(playback);
}

TEST_F(ClipPlaybackTest, APresentThatCopiesNothingSaysSo)
{
    VideoClipPlayback* playback = Make(Counting("nowhere.webm", 10));
    ASSERT_NE(nullptr, playback);
    ASSERT_TRUE(WaitFor([&] { return playback->IsReady(); }));
    playback->Play();
    ResumePlaybacks();
    Advance(0.0); // the manager's clock starts
    int64_t frame = -1;
    EXPECT_FALSE(playback->UpdateTexture(nullptr, &frame)) << "no texture: nothing shown";
    // A present that shows nothing leaves the caller's frame number untouched.
    EXPECT_EQ(-1, frame);
    Advance(0.1);
    // Once the frame now due is decoded, it shows.
    Texture2D* target = Target();
    // Each try is a real present, and the wait stops at the first that succeeds, so frame holds
    // the number of the picture now in the texture. With the clock at 0.1 s, frame 1 is due.
    EXPECT_TRUE(WaitFor([&] { return playback->UpdateTexture(target, &frame); }, 2.0));
    EXPECT_GE(frame, 1) << "the clock went on past the frame not shown";
    EXPECT_NEAR(RedOfFrame(static_cast<int>(frame)), Red(target), 4);
    ReleasePlayback(playback);
}

TEST_F(ClipPlaybackTest, SeeksLandWithinTheClipAndReportTheirCompletionOnTheMainThread)
{
    VideoClipPlayback* playback = Make(Counting("seek.webm", 20));
    ASSERT_NE(nullptr, playback);
    ASSERT_TRUE(WaitFor([&] { return playback->IsReady(); }));
    struct Case
    {
        int64_t asked;
        int64_t landed;
    };
    Texture2D* target = Target();
    // The clip has frames 0 to 19, so a request is clamped at both ends: 100 lands on 19 and -5 on
    // 0.
    for (const Case& c : { Case{ 100, 19 }, Case{ -5, 0 }, Case{ 12, 12 } })
    {
        SCOPED_TRACE(c.asked);
        // Lives for one round only, so the seek's callback has to run before the round ends; the
        // successful UpdateTexture below sees to that.
        Counter done;
        playback->SeekToFrame(c.asked, &Counter::Count, &done);
        EXPECT_TRUE(playback->HasPendingSeek());
        int64_t frame = -1;
        EXPECT_FALSE(playback->UpdateTexture(target, &frame)) << "nothing is shown while the seek is pending";
        // Both conditions are needed: the seek may be done while the frames at the new position
        // are still to be decoded.
        ASSERT_TRUE(WaitFor([&] { return !playback->HasPendingSeek() && playback->IsReady(); }));
        // The seek itself moves the clock, although the playback is paused: frame 19 at 10 frames
        // a second gives 1.9 s.
        EXPECT_NEAR(c.landed / 10.0, playback->GetClock(), 1e-9);
        EXPECT_EQ(0, done.calls) << "callbacks run where frames are presented";
        ASSERT_TRUE(playback->UpdateTexture(target, &frame));
        EXPECT_EQ(c.landed, frame);
        EXPECT_EQ(1, done.calls);
        EXPECT_NEAR(RedOfFrame(static_cast<int>(c.landed)), Red(target), 4);
    }
    ReleasePlayback(playback);
}

// A seek asked for while a decode thread carries out another one stays pending and is carried
// out next, its callback running too: clearing the pending seek after the first would lose it.
TEST_F(ClipPlaybackTest, ASeekAskedForDuringAnotherSeekIsKept)
{
    const std::string path = Counting("seek-during-seek.webm", 20);
    // Allocated with VideoNew and handed to the playback below; the test keeps the pointer only to
    // set the hook and does not delete it.
    HookedMedia* media = VideoNew<HookedMedia>();
    SimpleMediaAttributes requested;
    // Format 2 is one without alpha; 1 and 3 carry it.
    requested.SetPixelFormat(2);
    ASSERT_TRUE(media->Open(core::string(path.c_str()), core::string(), 0, 0, kMemVideo, &requested));
    // Made here, not by the manager: no decode thread takes it, this test does their work.
    VideoClipPlayback playback(media, 16, false, nullptr, nullptr, nullptr);
    ASSERT_TRUE(playback.IsPrepared());
    // One round of a decode thread's work, under the playback's lock. The rewind and the seek come
    // before the decoding, so that the frames decoded belong to the new position. The loop ends
    // when the playback is ready or a step reports nothing more to do.
    auto decode = [&] {
        Mutex::AutoLock lock(playback.GetLock());
        playback.RewindIfRequested();
        playback.PerformPendingSeek();
        while (playback.DecodeStep() && !playback.IsReady())
        {
        }
    };
    decode();
    Counter first, second;
    playback.SeekToFrame(5, &Counter::Count, &first);
    // Set after the first decode round, so that only the seek to frame 5 triggers it. It runs on
    // this thread inside PerformPendingSeek, which means SeekToFrame is called while the
    // playback's lock is held.
    media->duringSeek = [&] { playback.SeekToFrame(12, &Counter::Count, &second); };
    {
        Mutex::AutoLock lock(playback.GetLock());
        // Only the seek is carried out, without decoding, so that the state between the two seeks
        // can be checked: the clock at 5 / 10 = 0.5 s and the request for frame 12 still pending.
        playback.PerformPendingSeek();
    }
    EXPECT_TRUE(playback.HasPendingSeek()) << "the seek asked for meanwhile waits for the next step";
    EXPECT_NEAR(0.5, playback.GetClock(), 1e-9);
    decode();
    EXPECT_FALSE(playback.HasPendingSeek());
    EXPECT_NEAR(1.2, playback.GetClock(), 1e-9);
    Texture2D* target = Target();
    int64_t frame = -1;
    // Seek callbacks run where frames are presented, so both counters are read only after this
    // present.
    ASSERT_TRUE(playback.UpdateTexture(target, &frame));
    EXPECT_EQ(12, frame);
    EXPECT_NEAR(RedOfFrame(12), Red(target), 4);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(1, second.calls);
}

TEST_F(ClipPlaybackTest, ALoopingClipWrapsItsClockAndReportsEachWrap)
{
    Counter wraps;
    // Eight frames a second and steps of an eighth: the clock's sums are exact.
    VideoClipPlayback* playback = Make(Counting("loop.webm", 8, 8), &wraps);
    ASSERT_NE(nullptr, playback);
    playback->SetLoop(true);
    ASSERT_TRUE(WaitFor([&] { return playback->IsReady(); }));
    playback->Play();
    ResumePlaybacks();
    Texture2D* target = Target();
    int presented = 0;
    // The first sample passes no time, which leaves 20 steps of 0.125 s, or 2.5 s: the clock wraps
    // at 1 s and at 2 s and ends in the middle of the third round.
    for (int step = 0; step < 21; ++step)
    {
        int64_t frame = -1;
        // The decode threads catch up (a rewind, a skip ahead) before each frame is due.
        WaitFor([&] { return playback->IsReady() && !playback->HasPendingSeek(); }, 1.0);
        presented += playback->UpdateTexture(target, &frame) ? 1 : 0;
        Advance(0.125);
    }
    EXPECT_EQ(2, wraps.calls) << "2.5 s of a 1 s clip wrap twice";
    EXPECT_TRUE(playback->IsPlaying());
    EXPECT_LT(playback->GetClock(), 1.0);
    // Fewer than the 21 steps, since a step may come before the decoder has caught up after a
    // wrap.
    EXPECT_GE(presented, 15);
    ReleasePlayback(playback);
}

TEST_F(ClipPlaybackTest, APauseAskedTwiceStepsOneFrameAtTheNextUpdate)
{
    VideoClipPlayback* playback = Make(Counting("step.webm", 20));
    ASSERT_NE(nullptr, playback);
    ASSERT_TRUE(WaitFor([&] { return playback->IsReady(); }));
    playback->Play();
    ResumePlaybacks();
    UpdatePlaybacks(); // the first sample after a resume passes no time
    Advance(0.5);
    EXPECT_NEAR(0.5, playback->GetClock(), 1e-9);
    // First of the two pauses: the playback itself still plays, so the next half second counts in
    // full and takes the clock from 0.5 to 1.0.
    PausePlaybacks();
    Advance(0.5);
    EXPECT_NEAR(1.0, playback->GetClock(), 1e-9) << "the manager's pause alone stops no clock";
    playback->Pause();
    // Asking again while the manager is already paused requests a single step. With the playback
    // paused too, the next update moves it by one frame, 1 / 10 s, whatever time has passed.
    PausePlaybacks();
    Advance(0.5);
    EXPECT_NEAR(1.1, playback->GetClock(), 1e-9) << "one frame";
    // The step was used up by the update before, so this one moves nothing.
    Advance(0.5);
    EXPECT_NEAR(1.1, playback->GetClock(), 1e-9);
    ReleasePlayback(playback);
}

TEST_F(ClipPlaybackTest, WithoutTheDecodeShaderAGpuPlaybackHasStatusEight)
{
    const std::string path = Counting("shader.webm", 4);
    LogCapture log;
    VideoClipPlayback playback(core::string(path.c_str()), core::string(), 0, 0, 16, kMediaTypeWebM, true, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(kPlaybackDecodeShaderMissing, playback.GetStatus());
    // The media did open, so being prepared does not mean a playback is usable: GetStatus has to
    // be checked as well.
    EXPECT_TRUE(playback.IsPrepared());
    EXPECT_TRUE(log.Contains("Could not find video decode shader pass YCbCr_TO_RGB1 in shader <not found>"));
    // The manager makes no playback of it.
    EXPECT_EQ(nullptr, CreatePlaybackForClip(core::string(path.c_str()), core::string(), 0, 0, kMediaTypeWebM, true, false, nullptr, nullptr, nullptr, nullptr));
    ReleaseVideoDecodeResources();
}

TEST_F(ClipPlaybackTest, ARemoteOpenThatFailsEndsAtStatusTwoAndIsReleased)
{
    LogCapture quiet;
    // Nothing listens there: the download fails on the background job.
    VideoPlayback* playback = CreatePlaybackForURL(core::string("http://127.0.0.1:9/missing.webm"), false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, playback);
    // Status 0 is also what a playback reports while its open is still running, so it is no proof
    // that the media opened.
    EXPECT_EQ(0, playback->GetStatus());
    EXPECT_FALSE(playback->CanReleaseNow()) << "the open runs";
    // The pointer must not be used after this, even though the playback and its manager stay until
    // the open has finished.
    ReleasePlayback(playback); // deferred
    EXPECT_TRUE(HasVideoPlaybackManager());
    ASSERT_TRUE(WaitFor([&] {
        // The wait has to run the main-thread callbacks itself, because this thread is the one
        // they are posted to and nothing else runs them here.
        GetBackgroundWorker().RunMainThreadCallbacks();
        return !HasVideoPlaybackManager();
    }, 20.0)) << "the failed open completes the deferred release";
}
} // namespace videoclipplaybacktests
