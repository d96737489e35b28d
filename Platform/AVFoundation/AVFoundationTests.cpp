/*
 * Exercises the avf media layer against small movies that the tests write to disk: time
 * comparison, URLs, asset loading, playback, seeking, kept frames and decoding through a reader.
 * Playback never waits for real time. A manual clock supplies the time and avf::Tick() runs the
 * queued work, so a test moves the clock, ticks, and then checks what the player or the observers
 * recorded. The tests that load movies share a fixture that installs the clock first and removes
 * it afterwards.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include "Platform/AVFoundation/MediaFormat.h"
#include "Platform/AVFoundation/Testing/TestMovie.h"

extern "C"
{
#include <libavutil/dict.h>
}

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
class MediaKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Clock = std::make_shared<avf::ManualMediaClock>();
        avf::SetMediaClock(m_Clock);
    }
    void TearDown() override
    {
        // The tick comes before the clock is taken away, so work still queued runs under the
        // manual clock.
        avf::Tick(); // nothing queued may outlive the test
        avf::SetMediaClock(nullptr);
    }

    // Returns the asset even when loading failed. The flag shows only that the completion ran, so
    // callers check the asset's state themselves, and MissingFileFailsItsKeys can use this helper
    // too.
    std::shared_ptr<avf::Asset> LoadedAsset(const std::string& path)
    {
        auto asset = avf::Asset::URLAsset(avf::URL::FileURLWithPath(path));
        bool done = false;
        // The lambda refers to a local variable, so it has to run before this function returns;
        // the tick below sees to that.
        asset->LoadValuesAsynchronously({ "tracks", "playable" }, [&] { done = true; });
        EXPECT_FALSE(done); // the completion waits for the main queue
        avf::Tick();
        EXPECT_TRUE(done);
        return asset;
    }

    std::shared_ptr<avf::ManualMediaClock> m_Clock;
    testmovie::ScratchFolder m_Folder;
};

TEST(MediaTimes, CompareAcrossTimescales)
{
    struct Case
    {
        avf::MediaTime a, b;
        int expected;
    };
    // The rows compare values, not raw fields: 1/10 equals 60/600 and is less than 61/600, while
    // 2/1 exceeds 1999999/1000000 by one millionth, too little for a coarse rounding to keep. An
    // invalid time sorts before zero and equals another invalid one.
    const Case cases[] = {
        { avf::MediaTime::Make(1, 10), avf::MediaTime::Make(60, 600), 0 },
        { avf::MediaTime::Make(1, 10), avf::MediaTime::Make(61, 600), -1 },
        { avf::MediaTime::Make(2, 1), avf::MediaTime::Make(1999999, 1000000), 1 },
        { avf::MediaTime::Invalid(), avf::MediaTime::Zero(), -1 },
        { avf::MediaTime::Invalid(), avf::MediaTime::Invalid(), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(avf::CompareMediaTime(c.a, c.b), c.expected);
        // Swapping the operands must flip the sign, so each row also checks the opposite order; 0
        // stays 0.
        EXPECT_EQ(avf::CompareMediaTime(c.b, c.a), -c.expected);
    }
}

TEST(MediaUrls, FileAndRemoteUrls)
{
    struct Case
    {
        const char* text;
        bool file;
        const char* openPath;
    };
    const Case cases[] = {
        { "file:///data/intro.mp4", true, "/data/intro.mp4" },
        { "/data/intro.mp4", true, "/data/intro.mp4" },
        { "https://example.org/intro.mp4", false, "https://example.org/intro.mp4" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const avf::URL url = avf::URL::FromString(c.text);
        EXPECT_EQ(url.IsFileURL(), c.file);
        EXPECT_EQ(url.OpenPath(), c.openPath);
    }
    EXPECT_EQ(avf::Asset::URLAsset(avf::URL::FromString("")), nullptr);
}

// A network URL reaches FFmpeg with its peers checked and only the protocols a movie needs (no
// "concat", "subfile", "udp" or "rtmp" a playlist could name).
TEST(MediaUrls, NetworkOpensVerifyTlsPeersAndListTheirProtocols)
{
    AVDictionary* options = nullptr;
    avf::mediaformat::SetNetworkOpenOptions(&options);
    struct Case
    {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        { "protocol_whitelist", "http,https,tcp,tls,file" },
        { "tls_verify", "1" },
        { "ca_file", "/etc/ssl/certs/ca-certificates.crt" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const AVDictionaryEntry* entry = av_dict_get(options, c.key, nullptr, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->value, c.value);
    }
    // The count makes the table exhaustive: an option added to SetNetworkOpenOptions fails here
    // until it gets a row above.
    EXPECT_EQ(av_dict_count(options), 3);
    av_dict_free(&options);
    // The ca_file row only compares text; this checks that the file can be read on the machine
    // running the test.
    EXPECT_EQ(access(avf::mediaformat::kCertificateAuthorities, R_OK), 0) << "the system's CA file is missing";
}

TEST_F(MediaKitTest, PlayerShowsEveryFrameAtItsTimeAndReportsTheEndOnce)
{
    const std::string path = m_Folder.File("ten.mp4");
    // Ten frames at ten per second, 64 by 48, give frame times 0.0 to 0.9 and the duration of 1.0
    // s checked below.
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 10, 10, 64, 48));
    auto asset = LoadedAsset(path);
    ASSERT_TRUE(asset->Playable());
    ASSERT_EQ(asset->VideoTracks().size(), 1u);
    EXPECT_EQ(asset->VideoTracks()[0].naturalWidth, 64);
    ASSERT_EQ(asset->VideoTracks()[0].formatDescriptions.size(), 1u);
    EXPECT_EQ(asset->VideoTracks()[0].formatDescriptions[0].mediaSubType, 0x6D703476u); // 'mp4v', read as written
    EXPECT_FALSE(avf::VideoTrackHasAlpha(asset->VideoTracks()[0]));
    EXPECT_NEAR(asset->Duration().Seconds(), 1.0, 1e-3);

    auto item = std::make_shared<avf::PlayerItem>(asset);
    std::vector<avf::PlayerItem::Status> statuses;
    // Passing true also reports the status held at registration, which is why the expected list
    // opens with kStatusUnknown.
    item->AddStatusObserver([&](avf::PlayerItem::Status s) { statuses.push_back(s); }, true);
    int ends = 0;
    item->AddDidPlayToEndObserver([&] { ++ends; });
    avf::Player player(item);
    avf::Tick();
    ASSERT_EQ(statuses, (std::vector<avf::PlayerItem::Status>{ avf::PlayerItem::kStatusUnknown, avf::PlayerItem::kStatusReadyToPlay }));

    player.Play();
    std::vector<size_t> shownAt;
    for (int step = 0; step < 30; ++step) // 1.5 s of ticks at 50 ms
    {
        avf::Tick();
        // Recorded after the tick and before the clock moves, so entry i is the count at i * 0.05
        // s. Entry 5 belongs to 0.25 s, when the frames at 0.0, 0.1 and 0.2 are due.
        shownAt.push_back(player.PresentedFrameTimes().size());
        m_Clock->Advance(0.05);
    }
    const std::vector<double>& times = player.PresentedFrameTimes();
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.1 * i, 1e-6) << i;
    // A frame appears only once its time has come: at 0.25 s three frames have been shown.
    EXPECT_EQ(shownAt[5], 3u);
    // The last tick is at 1.45 s, well past the end at 1.0 s, so a notification repeated on later
    // ticks would raise this count.
    EXPECT_EQ(ends, 1);
    // The player stops itself at the end: the rate drops to zero and the current time stays at the
    // duration while the clock runs on.
    EXPECT_EQ(player.Rate(), 0.0f);
    EXPECT_NEAR(player.CurrentTime().Seconds(), 1.0, 1e-3);
}

TEST_F(MediaKitTest, SeekSkipsTheFramesBeforeTheTarget)
{
    const std::string path = m_Folder.File("seek.avi");
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 10, 10, 32, 32));
    auto item = std::make_shared<avf::PlayerItem>(LoadedAsset(path));
    avf::Player player(item);
    avf::Tick();
    player.Play();
    avf::Tick();
    // The clock has not moved since Play, so only the frame at 0.0 has been shown. The next one
    // must be 0.6, with 0.1 to 0.5 left out.
    player.SeekToTime(avf::MediaTime::Make(6, 10));
    for (int step = 0; step < 10; ++step)
    {
        avf::Tick();
        m_Clock->Advance(0.1);
    }
    const std::vector<double>& times = player.PresentedFrameTimes();
    // Five is the first frame plus those at 0.6, 0.7, 0.8 and 0.9. The assertion also guards the
    // indexing below.
    ASSERT_GE(times.size(), 5u);
    EXPECT_NEAR(times[0], 0.0, 1e-6);
    EXPECT_NEAR(times[1], 0.6, 1e-6);
    EXPECT_NEAR(times.back(), 0.9, 1e-6);
}

TEST_F(MediaKitTest, AKeepingPlayerHoldsTheNewestFrameShownInBgra)
{
    const std::string path = m_Folder.File("kept.mp4");
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 10, 10, 16, 8, 90, 220)); // red frames
    auto item = std::make_shared<avf::PlayerItem>(LoadedAsset(path));
    avf::Player dropping(item);
    // A second item over the same asset lets the two players run side by side and differ only in
    // whether they keep frames.
    avf::Player keeping(std::make_shared<avf::PlayerItem>(item->GetAsset()));
    keeping.SetKeepsVideoFrames(true);
    avf::Tick();
    EXPECT_EQ(keeping.CurrentVideoFrame(), nullptr) << "nothing shown yet";
    dropping.Play();
    keeping.Play();
    avf::Tick();
    EXPECT_EQ(dropping.CurrentVideoFrame(), nullptr) << "frames are only counted unless kept";
    const std::shared_ptr<const avf::SampleBuffer> first = keeping.CurrentVideoFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 16);
    EXPECT_EQ(first->height, 8);
    ASSERT_EQ(first->bgra.size(), 16u * 8u * 4u);
    // The channels are compared with a margin, not for exact values, because lossy video coding
    // shifts them.
    EXPECT_GT(first->bgra[2], first->bgra[0] + 60) << "red is the third byte in BGRA";
    EXPECT_EQ(first->bgra[3], 255);

    // One advance past several frames keeps the newest of them; the earlier buffer is unchanged.
    const std::vector<uint8_t> firstPixels = first->bgra;
    // At 0.55 s the frames from 0.0 to 0.5 are due. All six enter the list of presented times, but
    // only the one at 0.5 remains as the current frame.
    m_Clock->Advance(0.55);
    avf::Tick();
    const std::shared_ptr<const avf::SampleBuffer> later = keeping.CurrentVideoFrame();
    // The player must hand out a different buffer instead of refilling the first, since a caller
    // may still hold that one.
    ASSERT_NE(later, first);
    EXPECT_NEAR(later->presentationTime.Seconds(), 0.5, 1e-6);
    EXPECT_EQ(keeping.PresentedFrameTimes().size(), 6u);
    EXPECT_GT(later->bgra[1], firstPixels[1]) << "a later frame is brighter";
    EXPECT_EQ(first->bgra, firstPixels);

    // A new item drops the frame of the old one.
    keeping.ReplaceCurrentItem(std::make_shared<avf::PlayerItem>(item->GetAsset()));
    EXPECT_EQ(keeping.CurrentVideoFrame(), nullptr);
}

TEST_F(MediaKitTest, MissingFileFailsItsKeys)
{
    auto asset = LoadedAsset(m_Folder.File("absent.mp4"));
    avf::Error error;
    // Loading a missing file still completes; the failure shows in the status of the key and in
    // the error filled in here.
    EXPECT_EQ(asset->StatusOfValue("tracks", &error), avf::kKeyValueFailed);
    EXPECT_FALSE(error.localizedFailureReason.empty());
    EXPECT_FALSE(asset->Playable());
}

TEST_F(MediaKitTest, ReaderDecodesFramesToBgraInOrder)
{
    const std::string path = m_Folder.File("read.mp4");
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 5, 10, 16, 8));
    auto asset = LoadedAsset(path);
    avf::Error error;
    auto reader = avf::AssetReader::Create(asset, &error);
    ASSERT_NE(reader, nullptr);
    auto output = std::make_shared<avf::AssetReaderTrackOutput>(asset->VideoTracks()[0], avf::kPixelFormatBGRA);
    ASSERT_TRUE(reader->CanAddOutput(*output));
    reader->AddOutput(output);
    // The same output is refused once it has been added, though it was accepted just before.
    EXPECT_FALSE(reader->CanAddOutput(*output));
    ASSERT_TRUE(reader->StartReading());
    int count = 0;
    // Starts below any byte value, so a first frame with a blue byte of 0 would still pass the
    // brightness check.
    int previousGrey = -1;
    // A null sample ends the loop. The count and the kCompleted status afterwards tell a full read
    // from one that stopped early.
    while (auto sample = output->CopyNextSampleBuffer())
    {
        EXPECT_NEAR(sample->presentationTime.Seconds(), 0.1 * count, 1e-6);
        ASSERT_EQ(sample->bgra.size(), 16u * 8u * 4u);
        EXPECT_EQ(sample->bgra[3], 255); // opaque
        EXPECT_GT(static_cast<int>(sample->bgra[0]), previousGrey); // each frame is brighter
        previousGrey = sample->bgra[0];
        ++count;
    }
    EXPECT_EQ(count, 5);
    EXPECT_EQ(reader->GetStatus(), avf::AssetReader::kCompleted);

    // A remote asset cannot be read.
    auto remote = avf::Asset::URLAsset(avf::URL::FromString("https://127.0.0.1:1/none.mp4"));
    EXPECT_EQ(avf::AssetReader::Create(remote, &error), nullptr);
}

TEST_F(MediaKitTest, StatusObserversOfADroppedItemAreNotCalled)
{
    const std::string path = m_Folder.File("drop.mp4");
    ASSERT_TRUE(testmovie::WriteTestMovie(path, 2, 10, 16, 16));
    auto asset = LoadedAsset(path);
    int calls = 0;
    {
        auto item = std::make_shared<avf::PlayerItem>(asset);
        // The counter lives outside the block, so a late call would be counted instead of writing
        // to a dead variable.
        item->AddStatusObserver([&](avf::PlayerItem::Status) { ++calls; }, false);
        // Player and item are both destroyed at the closing brace, before any tick, so the status
        // change has no live item to report on when the queue runs.
        avf::Player player(item);
    }
    avf::Tick();
    EXPECT_EQ(calls, 0);
}
} // namespace

TEST(VideoTrackAlpha, OnlyProRes4444AtDepth32InTheFirstDescriptionHasAlpha)
{
    struct Case
    {
        std::vector<avf::FormatDescription> descriptions;
        bool alpha;
    };
    const uint32_t kProRes4444 = 0x61703468; // 'ap4h'
    const uint32_t kH264 = 0x61766331;       // 'avc1'
    // The second row is the one that passes, and the three after it each change one of its fields.
    // The last row shows that a matching description in second place does not count, and the first
    // that a track without descriptions has no alpha.
    const Case cases[] = {
        { {}, false },
        { { { kProRes4444, true, 32 } }, true },
        { { { kProRes4444, true, 24 } }, false },
        { { { kProRes4444, false, 32 } }, false },
        { { { kH264, true, 32 } }, false },
        { { { kH264, true, 24 }, { kProRes4444, true, 32 } }, false },
    };
    for (const Case& c : cases)
    {
        avf::AssetTrack track;
        track.video = true;
        track.formatDescriptions = c.descriptions;
        EXPECT_EQ(avf::VideoTrackHasAlpha(track), c.alpha);
    }
}
