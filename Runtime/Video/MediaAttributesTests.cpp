// Media attributes (the rectangle a size sets, tracks beyond the count, copies keeping the class)
// and the data providers: a file region's size and reads, an offset past the file, downloads.
#include "Runtime/Video/MediaAttributes.h"

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Video/VP8/VP8VideoMedia.h"
#include "Runtime/Video/VideoDataProvider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

namespace mediaattributestests
{
using namespace video;

// Takes one object through its defaults, size and tracks, then copies it into another class and
// clones that.
TEST(VideoMediaAttributes, SizeRectangleTracksAndCopies)
{
    SimpleMediaAttributes a;
    int32_t x = 0, y = 0, w = 0, h = 0;
    // Read before a size is set, so the rectangle still has its -1 defaults.
    a.GetVisibleRect(&x, &y, &w, &h);
    EXPECT_EQ(-1, x);
    EXPECT_EQ(-1, w);
    a.SetSize(640, 360);
    a.GetVisibleRect(&x, &y, &w, &h);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(640, w);
    EXPECT_EQ(360, h);
    EXPECT_EQ(6, a.GetMediaType());
    EXPECT_EQ(1, a.GetExtraValue2());
    EXPECT_EQ(2, a.GetExtraValue3());
    // Valid tracks are now 0 and 1. The language goes to the last one, which the end of the test
    // cuts off.
    a.SetAudioTrackCount(2);
    a.SetAudioLanguage(1, core::string("deu"));
    a.SetAudioChannelCount(7, 2); // beyond the count: nothing
    EXPECT_EQ(core::string(), a.GetAudioLanguage(7));
    EXPECT_EQ(0u, a.GetAudioChannelCount(7));
    a.SetFrameRate(29.97f);
    a.SetFrameCount(299);
    a.SetPixelFormat(3);

    VP8MediaAttributes vp8;
    // The values cross over, but the media type stays the 4 of the VP8 class and does not become
    // the source's 6.
    vp8.CopyFrom(a);
    EXPECT_EQ(4, vp8.GetMediaType());
    MediaAttributes* clone = vp8.Clone(kMemVideo);
    EXPECT_EQ(4, clone->GetMediaType()) << "a clone keeps its class";
    EXPECT_EQ(core::string("deu"), clone->GetAudioLanguage(1));
    EXPECT_EQ(299u, clone->GetFrameCount());
    EXPECT_FLOAT_EQ(29.97f, clone->GetFrameRate());
    EXPECT_EQ(3, clone->GetPixelFormat());
    clone->GetVisibleRect(&x, &y, &w, &h);
    EXPECT_EQ(640, w);
    // Clone places the object in labelled memory, so the destructor is called by hand and the
    // memory goes back under the same label.
    clone->~MediaAttributes();
    FreeMemory(clone, kMemVideo);
    a.SetAudioTrackCount(1);
    EXPECT_EQ(core::string(), a.GetAudioLanguage(1)) << "a removed track is gone";
}

TEST(VideoDataProviders, AFileRegionReadsWithinItsRange)
{
    testmovie::ScratchFolder folder;
    const std::string path = folder.File("region.bin");
    std::vector<uint8_t> bytes(5000);
    // Each byte holds the low 8 bits of its offset, wrapping at 256, so the first byte of a read
    // shows where the read began.
    std::iota(bytes.begin(), bytes.end(), 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 5000);
    struct Case
    {
        uint64_t offset, size;
        bool opens;
        uint64_t expectedSize;
    };
    // Size 0 means up to the end: 5000 - 1000 = 4000. An offset right at the end opens as an empty
    // region, one beyond it fails, and an explicit size within the file is kept.
    const Case cases[] = { { 1000, 0, true, 4000 }, { 0, 0, true, 5000 }, { 5000, 0, true, 0 }, { 6000, 0, false, 0 }, { 100, 200, true, 200 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        VideoDataFileProvider provider;
        EXPECT_EQ(c.opens, provider.Open(path.c_str(), c.offset, c.size));
        EXPECT_EQ(c.expectedSize, provider.GetSize());
        EXPECT_EQ(0u, provider.GetPosition());
    }
    VideoDataFileProvider provider;
    uint8_t buffer[128] = {};
    // A provider with nothing open gives no bytes and refuses even a seek to 0.
    EXPECT_EQ(0u, provider.Read(10, buffer)) << "no file";
    EXPECT_FALSE(provider.Seek(0));
    ASSERT_TRUE(provider.Open(path.c_str(), 1000, 0));
    // Positions count from the start of the region: 3990 is file byte 4990, and 4000 - 3990 leaves
    // 10 of the 100 bytes asked for. The low 8 bits of 4990 are 126.
    EXPECT_EQ(10u, provider.ReadAt(3990, 100, buffer));
    EXPECT_EQ(static_cast<uint8_t>(4990 & 0xFF), buffer[0]);
    EXPECT_EQ(0u, provider.ReadAt(4000, 100, buffer));
    EXPECT_TRUE(provider.Seek(3995));
    EXPECT_EQ(3995u, provider.GetPosition());
    // Read goes on from the sought position: 4000 - 3995 leaves 5 bytes, the first being file byte
    // 4995, whose low 8 bits are 131.
    EXPECT_EQ(5u, provider.Read(100, buffer));
    EXPECT_EQ(static_cast<uint8_t>(4995 & 0xFF), buffer[0]);
    // A failed open also drops the region that was open before.
    EXPECT_FALSE(provider.Open(folder.File("none.bin").c_str(), 0, 0));
    EXPECT_EQ(0u, provider.GetSize());
}

TEST(VideoDataProviders, ADownloadKeepsItsRangeAndRefusesTheEmptyAndTheHuge)
{
    std::vector<uint8_t> download(300);
    std::iota(download.begin(), download.end(), 0);
    struct Case
    {
        uint64_t offset, size;
        bool kept;
        uint64_t length;
    };
    // Size 0 takes the rest, 300 - 100 = 200, and a size of 1000 is cut to the 300 there are. An
    // offset at the end is refused here, while the file provider opens it as empty.
    for (const Case& c : { Case{ 100, 0, true, 200 }, Case{ 100, 50, true, 50 }, Case{ 0, 1000, true, 300 }, Case{ 300, 0, false, 0 }, Case{ 400, 0, false, 0 } })
    {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        VideoDataWebProvider provider;
        EXPECT_EQ(c.kept, provider.TakeDownload(download.data(), download.size(), c.offset, c.size));
        EXPECT_EQ(c.length, provider.GetSize());
    }
    VideoDataWebProvider provider;
    ASSERT_TRUE(provider.TakeDownload(download.data(), download.size(), 100, 0));
    uint8_t buffer[64];
    EXPECT_EQ(64u, provider.Read(64, buffer));
    // Byte 100 of the download is position 0 of the provider.
    EXPECT_EQ(100, buffer[0]);
    EXPECT_EQ(64u, provider.GetPosition());
    // 192 + 8 reaches the end of the 200 bytes kept, and position 200 is already past the last
    // one.
    EXPECT_EQ(8u, provider.ReadAt(192, 64, buffer));
    EXPECT_EQ(0u, provider.ReadAt(200, 1, buffer));
    // A download past the limit is not taken (its bytes are never read).
    EXPECT_FALSE(provider.TakeDownload(download.data(), VideoDataWebProvider::kMaxDownloadBytes + 1, 0, 0));
    // The refused download also drops the 200 bytes held before.
    EXPECT_EQ(0u, provider.GetSize());
    EXPECT_FALSE(provider.Open(nullptr, 0, 0));
}
} // namespace mediaattributestests
