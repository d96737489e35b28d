// The playback interface's audio side: the track table, streams made for routed tracks in their
// sources, samples pushed into the sources' feeds (whole frames, the surplus dropped with its
// warning), and streams released when the source lets them go.
#include "Runtime/Video/VideoPlayback.h"

#include "Runtime/Audio/Testing/AudioTestScene.h"

#include <gtest/gtest.h>

namespace videoplaybacktests
{
using namespace video;

// A playback that plays nothing: only the base's audio side is tested.
class SilentPlayback final : public VideoPlayback
{
public:
    // Streams still attached go back here, so a test may end with some open. The tests that use a
    // scene declare it before the playback, so the sources outlive this call.
    ~SilentPlayback() override { ReleaseAudioStreams(); }
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    bool IsPlaying() override { return false; }
    bool CanSeek() override { return true; }
    double GetTime() override { return 0; }
    void SeekToTime(double, PlaybackCallback, void*) override {}
    void SeekToFrame(int64_t, PlaybackCallback, void*) override {}
    bool CanStep() override { return false; }
    void StepForward() override {}
    bool GetLoop() override { return false; }
    void SetLoop(bool) override {}
    uint32_t GetWidth() override { return 0; }
    uint32_t GetHeight() override { return 0; }
    float GetFrameRate() override { return 30; }
    float GetDuration() override { return 0; }
    uint64_t GetFrameCount() override { return 0; }
    int32_t GetPixelFormat() override { return 0; }
    int32_t GetStatus() override { return 0; }
    bool IsReady() override { return false; }
    bool UpdateTexture(Texture*, int64_t*) override { return false; }
    bool UpdateTextureAtTime(Texture*, int64_t*, double) override { return false; }
    float GetPlaybackSpeed() override { return 1; }
    void SetPlaybackSpeed(float) override {}
    uint16_t GetAudioTrackCount() override { return 0; }
    core::string GetAudioLanguageCode(uint16_t) override { return core::string(); }
    uint16_t GetAudioChannelCount(uint16_t) override { return 0; }
    bool SupportsDirectAudio() override { return false; }
    float GetDirectAudioVolume(uint16_t) override { return 0; }
    void SetDirectAudioVolume(uint16_t, float) override {}
    bool GetDirectAudioMute(uint16_t) override { return false; }
    void SetDirectAudioMute(uint16_t, bool) override {}
    // Records the tracks in the order the base asks for them, which lets a test tell a track that
    // was routed from one that only fills the table.
    void SetupAudioTrack(uint16_t track) override { setups.push_back(track); }
    std::vector<uint16_t> setups;
};

TEST(VideoPlaybackTracks, TheTableGrowsToTheTrackAndEachTargetIsSetUp)
{
    SilentPlayback playback;
    // A null target is allowed: the track counts as enabled but has nowhere to send its samples.
    playback.SetAudioTrackTarget(5, true, nullptr);
    // Naming track 5 in an empty table makes entries 0 to 5, so the size is the index plus one.
    EXPECT_EQ(6u, playback.GetAudioTrackTableSize());
    for (uint16_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(playback.IsAudioTrackEnabled(i));
        EXPECT_FALSE(playback.HasAudioTrackTarget(i));
    }
    EXPECT_TRUE(playback.IsAudioTrackEnabled(5));
    EXPECT_FALSE(playback.HasAudioTrackTarget(5));
    // Index 6 is one past the end and reads as disabled.
    EXPECT_FALSE(playback.IsAudioTrackEnabled(6));
    // Only the named track is set up; entries 0 to 4, made by the growth, are not.
    EXPECT_EQ((std::vector<uint16_t>{ 5 }), playback.setups);
    // Without a stream nothing is pushed and nothing is free.
    const float samples[4] = {};
    EXPECT_FALSE(playback.PushAudioSamples(5, samples, 2));
    // Track 9 lies outside the table, while track 5 is inside it without a stream. Both refuse the
    // push.
    EXPECT_FALSE(playback.PushAudioSamples(9, samples, 2));
    EXPECT_EQ(0u, playback.GetAudioFreeFrames(5));
    EXPECT_TRUE(playback.CreateAudioStream(5, 2, 48000)) << "no source: no stream, and success";
    EXPECT_EQ(nullptr, playback.GetAudioStream(5));
}

TEST(VideoPlaybackTracks, SamplesGoIntoTheSourcesFeedAndTheSurplusIsDropped)
{
    audiotestscene::AudioTestScene scene;
    AudioSource* source = scene.Add<AudioSource>(scene.Make("Speaker"));
    SilentPlayback playback;
    playback.SetAudioTrackTarget(0, true, source);
    ASSERT_TRUE(playback.HasAudioTrackTarget(0));
    ASSERT_TRUE(playback.CreateAudioStream(0, 2, 1000));
    SampleFeed* feed = playback.GetAudioStream(0);
    ASSERT_NE(nullptr, feed);
    // The largest power of two below channels x rate x 8 bytes.
    EXPECT_EQ(8192u, feed->capacity);
    // A stereo frame is two 4-byte floats, 8 bytes, so 8192 bytes hold 1024 frames.
    const uint32_t capacityFrames = feed->capacity / 8;
    EXPECT_EQ(capacityFrames, playback.GetAudioFreeFrames(0));
    std::vector<float> samples(2 * 2000, 0.5f);
    EXPECT_TRUE(playback.PushAudioSamples(0, samples.data(), 0)) << "nothing to push";
    // A push of no frames succeeds and must leave the write position where it was.
    EXPECT_EQ(0u, feed->writeCounter.load());
    EXPECT_TRUE(playback.PushAudioSamples(0, samples.data(), 1000));
    // 1024 less 1000 leaves room for 24 frames.
    EXPECT_EQ(capacityFrames - 1000, playback.GetAudioFreeFrames(0));
    {
        // The capture lives only in this block, so the count below covers the second push alone.
        LogCapture log;
        // Only 24 of these 1000 frames fit. The other 976 are dropped, and the push still reports
        // success.
        EXPECT_TRUE(playback.PushAudioSamples(0, samples.data(), 1000));
        EXPECT_EQ(1u, log.Count("VideoPlayback audio buffer overflow.  976 sample frames discarded."));
    }
    EXPECT_EQ(0u, playback.GetAudioFreeFrames(0));
    // The source goes: its stream is marked released, and the next frame's release frees it.
    DestroyObjectHighLevel(source->GetGameObjectPtr(), true);
    // The push already fails although the stream has not yet been removed from the table.
    EXPECT_FALSE(playback.PushAudioSamples(0, samples.data(), 10));
    playback.ReleaseFinishedAudioStreams();
    EXPECT_EQ(nullptr, playback.GetAudioStream(0));
}

TEST(VideoPlaybackTracks, AStreamMadeAgainForATrackReplacesTheFirst)
{
    audiotestscene::AudioTestScene scene;
    AudioSource* source = scene.Add<AudioSource>(scene.Make("Speaker"));
    SilentPlayback playback;
    playback.SetAudioTrackTarget(0, true, source);
    ASSERT_TRUE(playback.CreateAudioStream(0, 1, 8000));
    // The second stream differs in its channel count, so the check below can tell which of the two
    // the track holds.
    ASSERT_TRUE(playback.CreateAudioStream(0, 2, 8000));
    ASSERT_NE(nullptr, playback.GetAudioStream(0));
    EXPECT_EQ(2u, playback.GetAudioStream(0)->channels);
    EXPECT_EQ(1u, source->GetSampleFeeds().size()) << "the first went back to the source";
    playback.ReleaseAudioStreams();
    // The destructor releases once more after this, so a release with no streams left has to do
    // nothing.
    EXPECT_EQ(0u, source->GetSampleFeeds().size());
}
} // namespace videoplaybacktests
