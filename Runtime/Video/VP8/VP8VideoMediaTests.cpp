// The WebM/VP8 media over clips written at test time: opening (and the messages of files it
// cannot use), the attributes, decoding into planes and RGBA, seeking, skipping, rewinding, and
// the audio of Vorbis tracks.
#include "Runtime/Video/VP8/VP8VideoMedia.h"

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Video/Testing/WebMWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vp8videomediatests
{
using video::VP8VideoMedia;
using video::VideoFrameInfo;

// Googletest builds a new fixture object for each test, so tests do not share m_Folder, and one
// name can be used in two tests without the clips meeting.
class VP8MediaTest : public testing::Test
{
protected:
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value: a
    // failed write is recorded, the path still comes back, and the caller's own open then has to
    // fail the test.
    std::string Write(const char* name, const webmwriter::Clip& clip)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(webmwriter::WriteClip(path, clip)) << name;
        return path;
    }
    // Offset 0 with size 0 asks for the whole file. The pixel format is the caller's wish, not the
    // result: the media reports its own in GetAttributes, as the split alpha test shows.
    static bool Open(VP8VideoMedia& media, const std::string& path, int32_t pixelFormat = 2)
    {
        video::SimpleMediaAttributes requested;
        requested.SetPixelFormat(pixelFormat);
        return media.OpenRegion(core::string(path.c_str()), 0, 0, 'r', &requested);
    }
    testmovie::ScratchFolder m_Folder;
};

// Each case must fail to open, leave the media as closed as a new one (frame count -1) and log
// exactly one error.
TEST_F(VP8MediaTest, FilesItCannotUseFailWithTheirMessages)
{
    struct Case
    {
        const char* name;
        std::string bytes; // written as they are when not empty
        const char* videoEncoder;
        const char* message;
    };
    // Each message holds a single %s, filled with the path below. The last case has neither bytes
    // nor an encoder, so nothing is written and the path names no file; it shares its message with
    // the file of zeros.
    const Case cases[] = {
        { "zeros.webm", std::string(4, '\0'), nullptr, "Error: Unable to read movie header for %s\n\nmkvparser::EBMLHeader::Parse() failed" },
        { "vp9.webm", std::string(), "libvpx-vp9", "Error: Unsupported video codec 'VP9' found in %s" },
        { "missing.webm", std::string(), nullptr, "Error: Unable to read movie header for %s\n\nmkvparser::EBMLHeader::Parse() failed" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_Folder.File(c.name);
        // The length decides, not the content: four zero bytes make a string that is not empty, so
        // they are written.
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        else if (c.videoEncoder != nullptr)
        {
            webmwriter::Clip clip;
            clip.videoEncoder = c.videoEncoder;
            clip.frames = 3;
            ASSERT_TRUE(webmwriter::WriteClip(path, clip));
        }
        VP8VideoMedia media;
        // Capturing starts after the clip is written, so whatever the encoder logs is not counted
        // against the single entry expected below.
        LogCapture log;
        EXPECT_FALSE(Open(media, path));
        EXPECT_FALSE(media.IsOpen());
        EXPECT_EQ(-1, media.GetFrameCount());
        char expected[512];
        std::snprintf(expected, sizeof(expected), c.message, path.c_str());
        // Fatal, because the lines after it index entry 0.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(expected, log.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
}

TEST_F(VP8MediaTest, AttributesDescribeTheClipAndAFileURLOpensThePathAfterTheScheme)
{
    webmwriter::Clip clip;
    clip.width = 48;
    clip.height = 32;
    clip.frames = 20;
    clip.fps = 10;
    clip.audio.push_back(webmwriter::AudioTrack{ "libvorbis", 2, 44100, 440.0, 0.5f });
    const std::string path = Write("attributes.webm", clip);
    VP8VideoMedia media;
    video::SimpleMediaAttributes requested;
    requested.SetPixelFormat(2);
    // The scheme is put before the path only here; the path read back must be the plain one,
    // without it.
    ASSERT_TRUE(media.OpenRegion(core::string(("file://" + path).c_str()), 0, 0, 'r', &requested));
    EXPECT_EQ(path, std::string(media.GetPath().c_str()));
    const video::MediaAttributes& a = media.GetAttributes();
    EXPECT_EQ(4, a.GetMediaType());
    uint32_t w = 0, h = 0;
    a.GetSize(&w, &h);
    EXPECT_EQ(48u, w);
    EXPECT_EQ(32u, h);
    // Starts at values the media should not report, so that a zero read back shows the call wrote
    // it.
    int32_t x = -2, y = -2, vw = 0, vh = 0;
    a.GetVisibleRect(&x, &y, &vw, &vh);
    EXPECT_EQ(0, x);
    EXPECT_EQ(48, vw);
    // The rate comes from the track's default duration.
    EXPECT_FLOAT_EQ(10.0f, a.GetFrameRate());
    EXPECT_EQ(20, media.GetFrameCount());
    // 20 frames at 10 a second last 2 seconds.
    EXPECT_NEAR(2.0, media.GetDuration(), 1e-9);
    EXPECT_EQ(0, a.GetPixelFormat()); // no alpha, none split
    ASSERT_EQ(1, a.GetAudioTrackCount());
    EXPECT_EQ(2u, a.GetAudioChannelCount(0));
    EXPECT_EQ(44100u, a.GetAudioSampleRate(0));
    // An open media stands on frame 0 at time 0, where one never opened has -1 for both.
    EXPECT_EQ(0, media.GetCurrentFrame());
    EXPECT_EQ(0.0, media.GetCurrentTime());

    // A mode other than reading opens nothing.
    VP8VideoMedia other;
    // The path and the attributes are those that opened above, so only the mode can be the reason
    // for the refusal.
    EXPECT_FALSE(other.OpenRegion(core::string(path.c_str()), 0, 0, 'w', &requested));
}

// A track without a rate or a default duration takes its rate from the first frames' times;
// times that give no rate (one frame: no second time to measure against) give 30 frames a
// second, where the measure would divide by zero.
TEST_F(VP8MediaTest, ARateFromTheFramesTimesAndThirtyWhenTheyGiveNone)
{
    struct Case
    {
        const char* name;
        int frames;
        double rate;
    };
    // Both clips are written at 10 frames a second. Six frames lie 0.1 s apart, which measures as
    // 10; a single frame has no distance to measure and takes 30.
    for (const Case& c : { Case{ "measured.webm", 6, 10.0 }, Case{ "single.webm", 1, 30.0 } })
    {
        SCOPED_TRACE(c.name);
        webmwriter::Clip clip;
        clip.width = 16;
        clip.height = 16;
        clip.frames = c.frames;
        clip.fps = 10;
        // Without this the track would state its rate and the estimate would not be tested.
        clip.defaultDuration = false;
        const std::string path = Write(c.name, clip);
        VP8VideoMedia media;
        ASSERT_TRUE(Open(media, path));
        EXPECT_NEAR(c.rate, media.GetEstimatedFrameRate(), 1e-6);
        // The attributes hold the rate as a float, the media as a double, hence the two kinds of
        // comparison.
        EXPECT_FLOAT_EQ(static_cast<float>(c.rate), media.GetAttributes().GetFrameRate());
        EXPECT_TRUE(std::isfinite(media.GetDuration()));
        EXPECT_GE(media.GetFrameCount(), 0);
        // The estimate put the reading position back: the first frame comes first.
        VideoFrameInfo info;
        Image rgba(16, 16, kTexFormatRGBA32);
        ASSERT_TRUE(media.DecodeFrameRGBA(rgba, &info));
        EXPECT_EQ(0, info.frameIndex);
    }
}

// An audio track that cannot be decoded does not fail the open, unlike a video codec that cannot:
// it is logged and stays as an empty entry, so the track numbers still match the file's.
TEST_F(VP8MediaTest, AFirstAudioTrackThatIsNotVorbisKeepsItsPlaceWithNoChannels)
{
    webmwriter::Clip clip;
    clip.frames = 5;
    clip.audio.push_back(webmwriter::AudioTrack{ "libopus", 2, 48000, 500.0, 0.5f });
    clip.audio.push_back(webmwriter::AudioTrack{ "libvorbis", 1, 48000, 1000.0, 0.5f });
    const std::string path = Write("opus-first.webm", clip);
    VP8VideoMedia media;
    LogCapture log;
    ASSERT_TRUE(Open(media, path));
    char expected[512];
    std::snprintf(expected, sizeof(expected), "Error: Unsupported codec '%s' found in audio track %i of %s", "OPUS", 0, path.c_str());
    // Counts this one message and leaves room for other log entries.
    EXPECT_EQ(1u, log.Count(expected));
    const video::MediaAttributes& a = media.GetAttributes();
    ASSERT_EQ(2, a.GetAudioTrackCount());
    EXPECT_EQ(0u, a.GetAudioChannelCount(0));
    EXPECT_EQ(0u, a.GetAudioSampleRate(0));
    EXPECT_EQ(1u, a.GetAudioChannelCount(1));
    dynamic_array<float> samples(kMemVideo);
    EXPECT_FALSE(media.GetAudioSamples(0, samples)) << "a null entry has no samples";
    // No frame has been decoded yet, so true says only that the track can give samples, not that
    // there are some.
    EXPECT_TRUE(media.GetAudioSamples(1, samples));
}

TEST_F(VP8MediaTest, FramesDecodeIntoPlanesAndRGBAInOrder)
{
    webmwriter::Clip clip;
    clip.width = 32;
    clip.height = 16;
    clip.frames = 6;
    // Frame i has luma 40 + 30 i, so the six frames run from 40 to 190: far enough apart to tell a
    // wrong frame from coding loss, and within a byte.
    clip.yLevel = 40;
    clip.yStep = 30;
    clip.uLevel = 128;
    clip.vLevel = 128;
    const std::string path = Write("planes.webm", clip);

    VP8VideoMedia media;
    ASSERT_TRUE(Open(media, path));
    // The chroma planes have half the width and half the height of the luma plane.
    Image y(32, 16, kTexFormatAlpha8), u(16, 8, kTexFormatAlpha8), v(16, 8, kTexFormatAlpha8);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        VideoFrameInfo info;
        ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, &info));
        EXPECT_EQ(i, info.frameIndex);
        // The step of 0.1 s rests on the writer's default frame rate, which this clip does not
        // set.
        EXPECT_NEAR(0.1 * i, info.time, 1e-6);
        // Row 8, column 16 is the middle of the 32 by 16 picture. The tolerance of 3 is for VP8
        // being lossy.
        EXPECT_NEAR(40 + 30 * i, y.GetRowPtr(8)[16], 3);
        EXPECT_NEAR(128, u.GetRowPtr(4)[8], 3);
    }
    // The rest converted on the CPU: grey, opaque.
    Image rgba(32, 16, kTexFormatRGBA32);
    VideoFrameInfo info;
    ASSERT_TRUE(media.DecodeFrameRGBA(rgba, &info));
    EXPECT_EQ(3, info.frameIndex);
    const uint8_t* pixel = rgba.GetRowPtr(8) + 16 * 4;
    // Frame 3 has luma 40 + 90 = 130: 74 * 130 = 9620, less 1184 is 8436, and shifted right by 6
    // gives 131. Luma 16 gives exactly 0. With both chroma values at the neutral 128 the three
    // colours come out equal.
    const int expected = std::min(255, std::max(0, ((74 * (40 + 90)) - 1184) >> 6));
    EXPECT_NEAR(expected, pixel[0], 4);
    EXPECT_NEAR(pixel[0], pixel[1], 3);
    EXPECT_NEAR(pixel[0], pixel[2], 3);
    EXPECT_EQ(255, pixel[3]);

    // Images smaller than the picture take what fits; nothing is written past them.
    Image small(8, 4, kTexFormatAlpha8), smallU(2, 2, kTexFormatAlpha8), smallV(2, 2, kTexFormatAlpha8);
    EXPECT_TRUE(media.DecodeFrameYCbCr(small, smallU, smallV, &info));
    // A picture that was cut to fit still counts as a frame shown, so the number moves on from 3
    // to 4.
    EXPECT_EQ(4, info.frameIndex);
}

TEST_F(VP8MediaTest, AlphaAndSplitAlphaWidths)
{
    struct Case
    {
        bool alphaTrack;
        int32_t requested;
        uint32_t width;
        int32_t pixelFormat;
    };
    // The width reported depends on both the file and the request: it is halved only when split
    // alpha is asked for and the file has no alpha stream of its own.
    const Case cases[] = {
        { false, 2, 64, 0 }, // plain
        { false, 3, 32, 3 }, // colour and alpha side by side: half the coded width
        { true, 2, 64, 1 },  // an alpha stream
        { true, 3, 64, 3 },  // an alpha stream with split alpha asked for: the full width
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alphaTrack << " " << c.requested);
        webmwriter::Clip clip;
        clip.frames = 3;
        clip.alpha = c.alphaTrack;
        clip.alphaLevel = 100;
        const std::string path = Write(c.alphaTrack ? "alpha.webm" : "plain.webm", clip);
        VP8VideoMedia media;
        ASSERT_TRUE(Open(media, path, c.requested));
        uint32_t w = 0, h = 0;
        media.GetAttributes().GetSize(&w, &h);
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(c.pixelFormat, media.GetAttributes().GetPixelFormat());
        // Only this case takes its alpha from a second stream, so only here is the alpha level
        // known in the output.
        if (c.alphaTrack && c.requested == 2)
        {
            // The alpha stream's plane sits right of the colour in the luma image.
            Image y(128, 64, kTexFormatAlpha8), u(64, 32, kTexFormatAlpha8), v(64, 32, kTexFormatAlpha8);
            // The luma image is twice the picture's width of 64, so column 64 + 10 holds the alpha
            // of the pixel at column 10.
            ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, nullptr));
            EXPECT_NEAR(100, y.GetRowPtr(10)[64 + 10], 3);
            Image rgba(64, 64, kTexFormatRGBA32);
            // This decodes the next frame, not the same one again; the alpha level is expected to
            // be the same in both. In RGBA the alpha is the last of the pixel's four bytes.
            ASSERT_TRUE(media.DecodeFrameRGBA(rgba, nullptr));
            EXPECT_NEAR(100, rgba.GetRowPtr(10)[10 * 4 + 3], 3);
        }
    }
}

TEST_F(VP8MediaTest, SeeksSkipsAndRewindsKeepTheFrameCounters)
{
    webmwriter::Clip clip;
    clip.frames = 30;
    clip.fps = 10;
    clip.yLevel = 16;
    clip.yStep = 7;
    // With key frames 10 apart, a seek to 17 has to decode its way from an earlier key frame. The
    // luma check below fails if that work is skipped, even when the counters are right.
    clip.keyInterval = 10;
    const std::string path = Write("seek.webm", clip);
    VP8VideoMedia media;
    ASSERT_TRUE(Open(media, path));
    ASSERT_EQ(30, media.GetFrameCount());
    EXPECT_TRUE(media.SeekToFrame(0)) << "the current frame";
    // Valid frames are 0 to 29; the count itself is already outside.
    EXPECT_FALSE(media.SeekToFrame(30)) << "the frame count";
    EXPECT_FALSE(media.SeekToFrame(-1));
    Image y(64, 64, kTexFormatAlpha8), u(32, 32, kTexFormatAlpha8), v(32, 32, kTexFormatAlpha8);
    struct Case
    {
        int64_t frame;
    };
    // The seeks go on from one another: forward to 17, back to 3, forward to the last frame, then
    // back to 10, a multiple of the key interval. Their lumas are 135, 37, 219 and 86.
    for (const Case& c : { Case{ 17 }, Case{ 3 }, Case{ 29 }, Case{ 10 } })
    {
        SCOPED_TRACE(c.frame);
        ASSERT_TRUE(media.SeekToFrame(c.frame));
        EXPECT_EQ(c.frame, media.GetCurrentFrame());
        EXPECT_NEAR(c.frame / 10.0, media.GetCurrentTime(), 1e-9);
        VideoFrameInfo info;
        ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, &info));
        EXPECT_EQ(c.frame, info.frameIndex);
        EXPECT_NEAR(16 + 7 * c.frame, y.GetRowPtr(32)[32], 4) << "the picture of that frame";
    }
    // Decoding frame 10 left the position at 11, so skipping 2 gives 13.
    ASSERT_TRUE(media.SkipFrames(2));
    EXPECT_EQ(13, media.GetCurrentFrame());
    VideoFrameInfo info;
    ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, &info));
    EXPECT_EQ(13, info.frameIndex);
    EXPECT_NEAR(16 + 7 * 13, y.GetRowPtr(32)[32], 4);
    ASSERT_TRUE(media.Rewind());
    EXPECT_EQ(0, media.GetCurrentFrame());
    ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, &info));
    EXPECT_EQ(0, info.frameIndex);
    EXPECT_NEAR(16, y.GetRowPtr(32)[32], 4);
    // Past the end nothing is decoded, yet the counters go on.
    ASSERT_TRUE(media.SeekToFrame(29));
    ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, &info));
    // The line before decoded the last frame, 29. This call still returns true and numbers its
    // frame 30, so a caller must find the end by comparing with the frame count, not from the
    // result.
    ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, &info));
    EXPECT_EQ(30, info.frameIndex);
}

// The one-call forms: the short open and the playback's open, the frame range, and a seek by
// frame or by time followed by the decode of the frame sought.
TEST_F(VP8MediaTest, ShortOpensFrameRangeAndSeeksThatDecode)
{
    webmwriter::Clip clip;
    clip.frames = 30;
    clip.fps = 10;
    clip.yLevel = 16;
    clip.yStep = 7;
    clip.keyInterval = 10;
    const std::string path = Write("oneshot.webm", clip);
    video::SimpleMediaAttributes requested;
    requested.SetPixelFormat(2);
    {
        VP8VideoMedia refused;
        EXPECT_FALSE(refused.Open(core::string(path.c_str()), 'w', &requested)) << "only mode r opens";
        VP8VideoMedia played;
        // The tag is an arbitrary number; the open ignores it.
        ASSERT_TRUE(played.OpenRegionForPlayback(core::string(path.c_str()), 7, 0, 0, 'r', &requested));
        EXPECT_EQ(30, played.GetFrameCount());
    }
    VP8VideoMedia media;
    int64_t first = -5, last = -5;
    media.GetFrameRange(first, last);
    EXPECT_EQ(0, first);
    // The end of the range is the frame count, which is -1 until a file is open, so a caller sees
    // an end below its start.
    EXPECT_EQ(-1, last) << "closed: no frames";
    ASSERT_TRUE(media.Open(core::string(path.c_str()), 'r', &requested));
    media.GetFrameRange(first, last);
    EXPECT_EQ(0, first);
    EXPECT_EQ(30, last);

    Image rgba(64, 64, kTexFormatRGBA32);
    // Mid grey at the centre of frame f: the CPU conversion of Y = 16 + 7 f.
    auto expected = [](int64_t f) { return std::min(255, std::max(0, ((74 * int(16 + 7 * f)) - 1184) >> 6)); };
    struct Case
    {
        const char* what;
        bool byTime;
        int64_t frame;
        double seconds;
    };
    // 2.37 s at 10 frames a second is 23.7, which rounds to frame 24; cutting the fraction off
    // would give 23. The seconds are not read in the cases that seek by frame.
    const Case cases[] = {
        { "by frame", false, 17, 0.0 },
        { "by time, rounded to the nearest frame", true, 24, 2.37 },
        { "by frame, backwards", false, 5, 0.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.byTime ? media.SeekToTimeAndDecode(rgba, c.seconds) : media.SeekToFrameAndDecode(c.frame, rgba));
        // Decoding moves the position one on, so the cases leave it at 18, 25 and 6.
        EXPECT_EQ(c.frame + 1, media.GetCurrentFrame()) << "the frame after the one decoded";
        EXPECT_NEAR(expected(c.frame), rgba.GetRowPtr(32)[32 * 4], 4);
    }
    EXPECT_FALSE(media.SeekToFrameAndDecode(30, rgba)) << "no frame 30: no seek, no decode";
    // The refused seek did not move the position: it is still the 6 left by decoding frame 5, and
    // the plain decode below goes on from there.
    EXPECT_EQ(6, media.GetCurrentFrame());
    ASSERT_TRUE(media.DecodeFrame(rgba));
    EXPECT_EQ(7, media.GetCurrentFrame());
    EXPECT_NEAR(expected(6), rgba.GetRowPtr(32)[32 * 4], 4);
}

TEST_F(VP8MediaTest, VorbisAudioComesOutOnceAndCarriesItsTone)
{
    webmwriter::Clip clip;
    clip.frames = 10;
    clip.fps = 10;
    clip.audio.push_back(webmwriter::AudioTrack{ "libvorbis", 1, 48000, 1000.0, 0.5f });
    const std::string path = Write("tone.webm", clip);
    VP8VideoMedia media;
    ASSERT_TRUE(Open(media, path));
    Image y(64, 64, kTexFormatAlpha8), u(32, 32, kTexFormatAlpha8), v(32, 32, kTexFormatAlpha8);
    std::vector<float> all;
    dynamic_array<float> samples(kMemVideo);
    // Decoding video is also what brings the audio forward, so the samples are gathered frame by
    // frame. No call enables the track: it is enabled from the open on.
    while (media.GetCurrentFrame() < 10)
    {
        ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, nullptr));
        ASSERT_TRUE(media.GetAudioSamples(0, samples));
        all.insert(all.end(), samples.begin(), samples.end());
        // Taking samples empties the track's store, and asking again still succeeds. An empty
        // result is therefore not an error.
        ASSERT_TRUE(media.GetAudioSamples(0, samples));
        EXPECT_TRUE(samples.empty()) << "a second ask in a row is empty";
    }
    // Ten frames at 10 a second with 48000 mono samples a second come to about 48000 floats. The
    // bound asks for well over half, not for an exact count.
    ASSERT_GT(all.size(), 30000u);
    // Rising zero crossings of the middle half: 1 kHz within 1%.
    const size_t begin = all.size() / 4, end = all.size() * 3 / 4;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        crossings += all[i - 1] < 0 && all[i] >= 0 ? 1 : 0;
    // Crossings divided by the window's length in seconds. For 48000 samples the window is 24000,
    // or half a second, with about 500 crossings; one too many or too few shifts the result by 2
    // Hz, well inside the 10 allowed.
    const double hz = crossings * 48000.0 / static_cast<double>(end - begin);
    EXPECT_NEAR(1000.0, hz, 10.0);
    // Disabled, the track decodes nothing.
    media.SetAudioTrackEnabled(0, false);
    // Rewinding makes the decode pass the start of the file again, where the enabled track did
    // have audio to give.
    ASSERT_TRUE(media.Rewind());
    ASSERT_TRUE(media.DecodeFrameYCbCr(y, u, v, nullptr));
    // A disabled track still returns true with nothing in it, unlike the track that is not Vorbis,
    // which returns false.
    ASSERT_TRUE(media.GetAudioSamples(0, samples));
    EXPECT_TRUE(samples.empty());
}

// The count byte is one less than the number of packets, so 2 stands for three. The last packet
// has no size of its own and takes all the bytes left over.
TEST(VP8XiphLacing, PacketSizesAreReadInFullAndChecked)
{
    struct Case
    {
        std::vector<uint8_t> data;
        bool ok;
        std::vector<std::pair<size_t, size_t>> packets;
    };
    // Appends the packets' bytes to the lacing head. Their value does not matter, as only offsets
    // and sizes are compared.
    auto laced = [](std::vector<uint8_t> head, size_t bodyBytes) {
        head.resize(head.size() + bodyBytes, 0x55);
        return head;
    };
    // In the first case the head takes 3 bytes, so the packets start at 3, 3 + 30 = 33 and 33 + 60
    // = 93. In the second it takes 6: 255 + 45 = 300 and 255 + 255 + 10 = 520 put them at 6, 306
    // and 826, with 7 bytes left for the last.
    const Case cases[] = {
        { laced({ 2, 30, 60 }, 30 + 60 + 100), true, { { 3, 30 }, { 33, 60 }, { 93, 100 } } },
        // Sizes of 255 and more take several bytes.
        { laced({ 2, 255, 45, 255, 255, 10 }, 300 + 520 + 7), true, { { 6, 300 }, { 306, 520 }, { 826, 7 } } },
        { laced({ 2, 30, 60 }, 50), false, {} },        // the packets run past the data
        { laced({ 1, 30 }, 40), false, {} },            // two packets where three are wanted
        { { 2, 255, 255 }, false, {} },                 // a size that never ends
        { {}, false, {} },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        std::vector<std::pair<size_t, size_t>> packets;
        // Three is the number of header packets a Vorbis stream has. For the empty case data() may
        // be null, so the size has to be checked before the count byte is read.
        EXPECT_EQ(cases[i].ok, video::vp8_types::ParseXiphLacing(cases[i].data.data(), cases[i].data.size(), 3, packets));
        // After a failure the list is not compared: its content then means nothing to a caller.
        if (cases[i].ok)
        {
            EXPECT_EQ(cases[i].packets, packets);
        }
    }
}

TEST(VP8Reader, ReadsWholeRangesOnlyAndPicksItsProvider)
{
    testmovie::ScratchFolder folder;
    const std::string path = folder.File("bytes.bin");
    std::string bytes(100, 'x');
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are in the
    // file before the reader opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), 100);
    video::vp8_types::OrvexVP8Reader reader;
    unsigned char buffer[200];
    EXPECT_EQ(-1, reader.Read(0, 1, buffer)) << "no provider";
    EXPECT_EQ(-1, reader.Open(nullptr, 0, 0));
    // Offset 10 with size 0 means from byte 10 to the end: 90 of the 100 bytes. Positions given to
    // Read count from that offset.
    EXPECT_EQ(1, reader.Open(path.c_str(), 10, 0));
    long long total = 0, available = 0;
    EXPECT_EQ(0, reader.Length(&total, &available));
    EXPECT_EQ(90, total);
    EXPECT_EQ(90, available);
    struct Case
    {
        long long position, length;
        int result;
    };
    // 80 + 10 ends exactly at 90 and succeeds; 80 + 11 is one byte too far and fails as a whole
    // rather than reading short. A length of 0 succeeds.
    for (const Case& c : { Case{ 0, 90, 0 }, Case{ 80, 10, 0 }, Case{ 80, 11, -1 }, Case{ 0, 0, 0 }, Case{ -1, 5, -1 }, Case{ 5, -1, -1 } })
    {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.length);
        EXPECT_EQ(c.result, reader.Read(c.position, c.length, buffer));
    }
}

// Writes the WebM fuzz target's seeds (Runtime/Video/VP8/Testing/WebMMediaCorpus, under the
// source root ORVEX_VIDEO_CORPUS_DIR names): small clips of FFmpeg's encoders, each after the
// target's two choice bytes (output and seek frame; frames read before and after the seek).
TEST(VP8Seeds, WebMMediaFuzzCorpus)
{
    // Without the variable the test is skipped, so an ordinary run does not write into the source
    // tree.
    const char* root = std::getenv("ORVEX_VIDEO_CORPUS_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_VIDEO_CORPUS_DIR not set";
    const std::string folder = std::string(root) + "/Runtime/Video/VP8/Testing/WebMMediaCorpus/";
    ASSERT_TRUE(CreateDirectoryRecursive(core::string(folder.c_str())));
    struct Seed
    {
        const char* name;
        uint8_t choice, frames;
        webmwriter::Clip clip;
    };
    // Pictures of 16 by 16 and a handful of frames keep the seeds small, and a key interval of 2
    // gives even these short clips something to seek over.
    auto clip = [](int frames, int yStep, bool alpha, std::vector<webmwriter::AudioTrack> audio, const char* encoder = "libvpx") {
        webmwriter::Clip c;
        c.width = c.height = 16;
        c.frames = frames;
        c.keyInterval = 2;
        c.yStep = yStep;
        c.alpha = alpha;
        c.audio = std::move(audio);
        c.videoEncoder = encoder;
        return c;
    };
    webmwriter::AudioTrack mono;
    mono.sampleRate = 22050;
    // Copied from mono after its rate was set, so both run at 22050; the Opus track below starts
    // from the defaults instead.
    webmwriter::AudioTrack stereo = mono;
    stereo.channels = 2;
    stereo.toneHz = 440.0;
    webmwriter::AudioTrack opus;
    opus.encoder = "libopus";
    // The first byte is the seek frame shifted left by one, with bit 0 for RGBA: 2 << 1 seeks to
    // frame 2 with planes, 1 | (1 << 1) to frame 1 with RGBA. In the second, 0x13 reads 3 frames
    // before the seek and 1 after. The VP9 seed leads to the refusal of a codec.
    const Seed seeds[] = {
        { "planes-seek", 2 << 1, 0x22, clip(4, 20, false, {}) },
        { "rgba-vorbis", 1 | (1 << 1), 0x13, clip(3, 0, false, { mono }) },
        { "alpha", 0, 0x12, clip(3, 10, true, {}) },
        { "two-tracks", 3 << 1, 0x31, clip(4, 5, false, { stereo, opus }) },
        { "vp9", 0, 0x11, clip(2, 0, false, {}, "libvpx-vp9") },
    };
    testmovie::ScratchFolder scratch;
    for (const Seed& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        const std::string path = scratch.File("seed.webm");
        ASSERT_TRUE(webmwriter::WriteClip(path, seed.clip));
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Opening for output empties an existing file, so running this again replaces the seeds.
        std::ofstream out(folder + seed.name, std::ios::binary);
        // The order must match the fuzz target, which takes byte 0 as the choice, byte 1 as the
        // frame counts and the rest as the file.
        out.put(static_cast<char>(seed.choice));
        out.put(static_cast<char>(seed.frames));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(static_cast<bool>(out));
    }
}
} // namespace vp8videomediatests
