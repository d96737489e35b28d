// The decode threads under load: four clip playbacks decoded side by side while the main thread
// presents their frames, seeks, pauses, resumes, steps and releases them (run under
// ThreadSanitizer).
#include "Runtime/Video/VideoClipPlayback.h"

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/Video/Testing/WebMWriter.h"
#include "Runtime/Video/VideoPlaybackMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace videodecodethreadstests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);

using namespace video;

double s_Clock = 0.0;

struct Completions
{
    int seeks = 0;
    int ends = 0;
    static void Seek(void* self) { ++static_cast<Completions*>(self)->seeks; }
    static void End(void* self) { ++static_cast<Completions*>(self)->ends; }
};

TEST(VideoDecodeThreads, FourClipsDecodeWhileTheMainThreadSeeksPausesResumesAndReleases)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    testmovie::ScratchFolder folder;
    s_Clock = 0.0;
    SetVideoRealTimeSource([] { return s_Clock; });
    struct Clip
    {
        int frames;
        bool loop;
    };
    const Clip clips[] = { { 12, true }, { 30, false }, { 8, true }, { 20, false } };
    VideoClipPlayback* playbacks[4] = {};
    Completions completions[4];
    Texture2D* targets[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        webmwriter::Clip clip;
        clip.width = 16;
        clip.height = 16;
        clip.frames = clips[i].frames;
        clip.fps = 10;
        clip.yStep = 5;
        clip.yLevel = 20;
        clip.audio.push_back(webmwriter::AudioTrack{ "libvorbis", 1, 16000, 500.0, 0.3f });
        const std::string path = folder.File("clip" + std::to_string(i) + ".webm");
        ASSERT_TRUE(webmwriter::WriteClip(path, clip));
        playbacks[i] = static_cast<VideoClipPlayback*>(CreatePlaybackForClip(core::string(path.c_str()), core::string(), 0, 0, kMediaTypeWebM, false, false,
                                                                             nullptr, nullptr, &Completions::End, &completions[i]));
        ASSERT_NE(nullptr, playbacks[i]);
        playbacks[i]->SetLoop(clips[i].loop);
        playbacks[i]->Play();
        targets[i] = CreateTexture2DObject(0, kMemTexture);
        targets[i]->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1);
    }
    ResumePlaybacks();
    int presented = 0;
    for (int step = 0; step < 300; ++step)
    {
        s_Clock += 0.05;
        UpdatePlaybacks();
        for (int i = 0; i < 4; ++i)
        {
            VideoClipPlayback* playback = playbacks[i];
            if (playback == nullptr)
                continue;
            int64_t frame = 0;
            presented += playback->UpdateTexture(targets[i], &frame) ? 1 : 0;
            if (step % 23 == i)
                playback->SeekToFrame((step * 7 + i) % clips[i].frames, &Completions::Seek, &completions[i]);
            if (step % 31 == i)
                playback->Pause();
            if (step % 31 == i + 5)
                playback->Play();
            if (step % 47 == i)
                playback->StepForward();
        }
        if (step == 150)
            PausePlaybacks();
        if (step == 152)
            PausePlaybacks();
        if (step == 155)
            ResumePlaybacks();
        // Releases in the middle of the run, while the others go on.
        if (step == 200 || step == 240)
        {
            const int which = step == 200 ? 1 : 2;
            ReleasePlayback(playbacks[which]);
            playbacks[which] = nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(presented, 100);
    for (int i = 0; i < 4; ++i)
        if (playbacks[i] != nullptr)
            ReleasePlayback(playbacks[i]);
    EXPECT_FALSE(HasVideoPlaybackManager());
    int seeks = 0;
    for (const Completions& c : completions)
        seeks += c.seeks;
    EXPECT_GT(seeks, 0);
    for (Texture2D* target : targets)
        Object::DestroyAndFree(target);
    SetVideoRealTimeSource(nullptr);
}
// A platform without decode threads: the test picks in their place.
class NoDecodeThreads final : public VideoPlatform
{
public:
    int32_t GetDecodeThreadCount() override { return 0; }
};

// A four-frame 16x16 clip in the folder; its path, or empty when it could not be written.
std::string WriteSmallClip(testmovie::ScratchFolder& folder)
{
    webmwriter::Clip clip;
    clip.width = 16;
    clip.height = 16;
    clip.frames = 4;
    clip.fps = 10;
    const std::string path = folder.File("clip.webm");
    return webmwriter::WriteClip(path, clip) ? path : std::string();
}

// Every clip playback that needs work is weighed, however many there are: seventy playing
// clips, none with a frame yet, are each picked once in seventy picks (the pick history lowers
// the score of the ones already picked), the last six too.
TEST(VideoDecodeThreads, EveryClipNeedingWorkIsPickedInTurnBeyondSixtyFour)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    NoDecodeThreads platform;
    SetVideoPlatform(&platform);
    testmovie::ScratchFolder folder;
    const std::string path = WriteSmallClip(folder);
    ASSERT_FALSE(path.empty());
    constexpr int kCount = 70;
    std::vector<VideoClipPlayback*> playbacks;
    for (int i = 0; i < kCount; ++i)
    {
        playbacks.push_back(static_cast<VideoClipPlayback*>(
            CreatePlaybackForClip(core::string(path.c_str()), core::string(), 0, 0, kMediaTypeWebM, false, false, nullptr, nullptr, nullptr, nullptr)));
        ASSERT_NE(nullptr, playbacks.back());
        playbacks.back()->Play();
    }
    EXPECT_EQ(0, GetRunningDecodeThreadCount());
    std::vector<int> picks(kCount, 0);
    for (int i = 0; i < kCount; ++i)
    {
        VideoClipPlayback* picked = PickClipPlaybackToDecode();
        ASSERT_NE(nullptr, picked);
        const auto it = std::find(playbacks.begin(), playbacks.end(), picked);
        ASSERT_NE(playbacks.end(), it);
        ++picks[size_t(it - playbacks.begin())];
        picked->ServicedBy().store(nullptr);
    }
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(1, picks[size_t(i)]) << "playback " << i;
    for (VideoClipPlayback* playback : playbacks)
        ReleasePlayback(playback);
    EXPECT_FALSE(HasVideoPlaybackManager());
    SetVideoPlatform(nullptr);
}

// A release taken while a decode thread services the playback takes it off the lists at once and
// then waits for the thread to let it go: meanwhile no pick finds it again, and the release ends
// as soon as the thread is done with it.
TEST(VideoDecodeThreads, APlaybackBeingReleasedIsNotPickedWhileTheReleaseWaits)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    NoDecodeThreads platform;
    SetVideoPlatform(&platform);
    testmovie::ScratchFolder folder;
    const std::string path = WriteSmallClip(folder);
    ASSERT_FALSE(path.empty());
    VideoClipPlayback* playback = static_cast<VideoClipPlayback*>(
        CreatePlaybackForClip(core::string(path.c_str()), core::string(), 0, 0, kMediaTypeWebM, false, false, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, playback);
    playback->Play();
    ASSERT_EQ(playback, PickClipPlaybackToDecode()); // now serviced, as by a decode thread

    std::atomic<bool> released{ false };
    std::thread releaser([&] {
        ReleasePlayback(playback);
        released.store(true);
    });
    while (GetClipPlaybackCount() != 0) // the release has taken it off the lists
        std::this_thread::yield();
    EXPECT_EQ(nullptr, PickClipPlaybackToDecode()) << "a playback being released is never picked again";
    EXPECT_FALSE(released.load()) << "the release waits while the playback is serviced";
    playback->ServicedBy().store(nullptr, std::memory_order_release); // the decode thread is done with it
    releaser.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(HasVideoPlaybackManager());
    SetVideoPlatform(nullptr);
}
} // namespace videodecodethreadstests
