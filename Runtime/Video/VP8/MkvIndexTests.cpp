// The WebM index over hostile files built here byte by byte: sizes of 2^31 and the largest an
// EBML size can state, lace counts beyond their block, cut files and nesting a million deep. Each
// is refused (or, for a file cut inside its clusters, read up to the cut) on a 1 MB stack.
#include "Runtime/Video/VP8/MkvIndex.h"

#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Testing/HostileInput.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Video/VP8/VP8VideoMedia.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace mkvindextests
{
class MemoryReader final : public mkvparser::IMkvReader
{
public:
    explicit MemoryReader(std::string bytes) : m_Bytes(std::move(bytes)) {}
    int Read(long long position, long length, unsigned char* buffer) override
    {
        if (position < 0 || length < 0 || static_cast<unsigned long long>(position) + static_cast<unsigned long>(length) > m_Bytes.size())
            return -1;
        std::memcpy(buffer, m_Bytes.data() + position, static_cast<size_t>(length));
        return 0;
    }
    int Length(long long* total, long long* available) override
    {
        *total = *available = static_cast<long long>(m_Bytes.size());
        return 0;
    }

private:
    std::string m_Bytes;
};

std::string Id(uint32_t id)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0)
            out += static_cast<char>((id >> shift) & 0xFF);
    return out;
}

// Every size in eight bytes, so a stated size can be anything up to 2^56 - 2.
std::string Size(uint64_t size)
{
    std::string out(1, '\x01');
    for (int shift = 48; shift >= 0; shift -= 8)
        out += static_cast<char>((size >> shift) & 0xFF);
    return out;
}

std::string Element(uint32_t id, const std::string& body) { return Id(id) + Size(body.size()) + body; }
// An element whose header states a size its body does not have.
std::string Stated(uint32_t id, uint64_t size, const std::string& body) { return Id(id) + Size(size) + body; }

constexpr uint64_t kTwoTo31 = uint64_t(1) << 31;
constexpr uint64_t kLargestSize = (uint64_t(1) << 56) - 2; // all ones would mean "unknown"

const std::string kHeader = Element(0x1A45DFA3, Element(0x4282, "webm"));
const std::string kInfo = Element(0x1549A966, Element(0x2AD7B1, std::string("\x0F\x42\x40", 3)));

std::string TrackEntry(const std::string& extra = std::string())
{
    return Element(0xAE, Element(0xD7, "\x01") + Element(0x83, "\x01") + Element(0x86, "V_VP8") + extra);
}
std::string Tracks(const std::string& entries) { return Element(0x1654AE6B, entries); }
// A key frame of track 1, unlaced, at the cluster's time.
const std::string kBlock = Element(0xA3, std::string("\x81\x00\x00\x80", 4) + "frame");
std::string Cluster(const std::string& blocks) { return Element(0x1F43B675, Element(0xE7, std::string(1, '\0')) + blocks); }
std::string File(const std::string& segmentBody) { return kHeader + Element(0x18538067, segmentBody); }

// A segment of unknown size runs to the end of the file.
const std::string kUnknownSegment = Id(0x18538067) + std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
const std::string kGood = File(kInfo + Tracks(TrackEntry()) + Cluster(kBlock));

// Tags holding simple tags nested a million deep, each size exact.
std::string DeepTags()
{
    const size_t kDepth = 1000000, kHeaderBytes = 2 + 8;
    std::string nested;
    nested.reserve(kDepth * kHeaderBytes);
    for (size_t level = 0; level < kDepth; ++level)
        nested += Id(0x67C8) + Size((kDepth - 1 - level) * kHeaderBytes);
    return Element(0x1254C367, nested);
}

struct Outcome
{
    long load = 0;        // Segment::Load
    long entries = -2;    // the first cluster's entry count; -2: no cluster to ask
    bool cues = false;    // whether cue points were indexed
    long long frame = -1; // the first entry's first frame length, when it has one
};

Outcome Index(const std::string& bytes)
{
    Outcome outcome;
    MemoryReader reader(bytes);
    mkvparser::EBMLHeader header;
    long long position = 0;
    if (header.Parse(&reader, position) != 0)
    {
        outcome.load = -10;
        return outcome;
    }
    mkvparser::Segment* raw = nullptr;
    if (mkvparser::Segment::CreateInstance(&reader, position, raw) != 0)
    {
        outcome.load = -20;
        return outcome;
    }
    std::unique_ptr<mkvparser::Segment> segment(raw);
    outcome.load = segment->Load();
    outcome.cues = segment->GetCues() != nullptr;
    const mkvparser::Cluster* cluster = segment->GetFirst();
    if (!cluster->EOS())
    {
        outcome.entries = cluster->GetEntryCount();
        const mkvparser::BlockEntry* entry = cluster->GetEntry(0);
        if (entry != nullptr && entry->GetBlock()->GetFrameCount() > 0)
            outcome.frame = entry->GetBlock()->GetFrame(0).length;
    }
    return outcome;
}

TEST(MkvIndex, HostileShapesAreRefusedOnASmallStack)
{
    std::string manyTracks;
    for (int i = 0; i < 65; ++i)
        manyTracks += TrackEntry();
    const std::string laced = Element(0xA3, std::string("\x81\x00\x00\x82\xFF", 5) + "ab"); // Xiph lacing, 256 frames
    const std::string cues = Element(0x1C53BB6B, Element(0xBB, Element(0xB3, std::string(1, '\0')) +
                                                                  Element(0xB7, Element(0xF7, "\x01") + Element(0xF1, std::string(1, '\0')))));
    struct Case
    {
        const char* name;
        std::string bytes;
        long load, entries;
        long long frame;
    };
    const Case cases[] = {
        { "a sound file", kGood, 0, 1, 5 },
        { "a doc type of 2^31 bytes", kHeader.substr(0, 12) + Stated(0x4282, kTwoTo31, "webm"), -10, -2, -1 },
        { "codec private data of 2^31 bytes", File(kInfo + Tracks(TrackEntry(Stated(0x63A2, kTwoTo31, "xy"))) + Cluster(kBlock)), -1, -2, -1 },
        { "codec private data of 2^31 bytes in parents that claim room for it", kHeader + kUnknownSegment + kInfo +
              Stated(0x1654AE6B, kTwoTo31 + 64, Stated(0xAE, kTwoTo31 + 32, TrackEntry().substr(9) + Stated(0x63A2, kTwoTo31, "xy"))), -1, -2, -1 },
        { "codec private data of the largest size", File(kInfo + Tracks(TrackEntry(Stated(0x63A2, kLargestSize, "xy"))) + Cluster(kBlock)), -1, -2, -1 },
        { "codec private data past the end", File(kInfo + Tracks(TrackEntry(Stated(0x63A2, 100, "xy")))), -1, -2, -1 },
        { "a track list of 2^31 bytes", File(kInfo + Stated(0x1654AE6B, kTwoTo31, TrackEntry()) + Cluster(kBlock)), -1, -2, -1 },
        { "more track entries than the bound", File(kInfo + Tracks(manyTracks) + Cluster(kBlock)), -1, -2, -1 },
        { "a file cut inside its tracks", kGood.substr(0, kHeader.size() + 12 + kInfo.size() + 20), -1, -2, -1 },
        // A block past its cluster's end breaks the cluster, as the parser finds before the cluster is noted.
        { "a block of 2^31 bytes in its cluster", File(kInfo + Tracks(TrackEntry()) + Cluster(Stated(0xA3, kTwoTo31, "\x81\x00\x00\x80"))), -1, -2, -1 },
        { "a block of the largest size in its cluster", File(kInfo + Tracks(TrackEntry()) + Cluster(Stated(0xA3, kLargestSize, "\x81\x00\x00\x80"))), -1, -2, -1 },
        // In a cluster that claims room for it, a block of 2^31 is refused when the cluster is read;
        // one near 2^56 the parser refuses at once.
        { "a block of 2^31 bytes in a cluster that claims room", kHeader + kUnknownSegment + kInfo + Tracks(TrackEntry()) +
              Stated(0x1F43B675, kTwoTo31 + 32, Element(0xE7, std::string(1, '\0')) + Stated(0xA3, kTwoTo31, "\x81\x00\x00\x80")), 0, -1, -1 },
        { "a block of the largest size in a cluster that claims room", kHeader + kUnknownSegment + kInfo + Tracks(TrackEntry()) +
              Stated(0x1F43B675, kLargestSize, Element(0xE7, std::string(1, '\0')) + Stated(0xA3, kLargestSize - 16, "\x81\x00\x00\x80")), -1, -2, -1 },
        { "a lace count larger than its block", File(kInfo + Tracks(TrackEntry()) + Cluster(laced)), 0, 0, -1 },
        { "a bad block after a good one keeps the good one", File(kInfo + Tracks(TrackEntry()) + Cluster(kBlock + laced)), 0, 1, 5 },
        // A file cut inside its clusters plays up to the cut: the cluster stays, its cut block does not.
        { "a file cut inside its block", kGood.substr(0, kGood.size() - 3), 0, -1, -1 },
        { "a cluster of the largest size", kHeader + kUnknownSegment + kInfo + Tracks(TrackEntry()) + Stated(0x1F43B675, kLargestSize, Element(0xE7, std::string(1, '\0')) + kBlock), 0, 1, 5 },
        { "cue points of the largest size after the clusters", File(kInfo + Tracks(TrackEntry()) + Cluster(kBlock) + Stated(0x1C53BB6B, kLargestSize, cues)), 0, 1, 5 },
        { "tags nested a million deep are skipped", File(DeepTags() + kInfo + Tracks(TrackEntry()) + Cluster(kBlock) + cues), 0, 1, 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        RunOnSmallStack([&] { outcome = Index(c.bytes); });
        EXPECT_EQ(c.load, outcome.load);
        EXPECT_EQ(c.entries, outcome.entries);
        EXPECT_EQ(c.frame, outcome.frame);
    }
    // The cue points of a sound file are read, and those that run past the end are not.
    Outcome withCues, cutCues;
    RunOnSmallStack([&] {
        withCues = Index(File(kInfo + Tracks(TrackEntry()) + Cluster(kBlock) + cues));
        cutCues = Index(File(kInfo + Tracks(TrackEntry()) + Cluster(kBlock) + Stated(0x1C53BB6B, kTwoTo31, cues)));
    });
    EXPECT_TRUE(withCues.cues);
    EXPECT_FALSE(cutCues.cues);
}
// A duration the file states but nanoseconds cannot hold is unknown, never a wrapped number.
TEST(MkvIndex, ADurationOutOfRangeIsUnknown)
{
    struct Case
    {
        double duration;
        unsigned long long scale;
        long long nanoseconds;
    };
    const Case cases[] = {
        { 2500.0, 1000000, 2500000000LL }, { -1.0, 1000000, -1 }, { 7.7e224, 1000000, -1 },
        { 1e13, 1000000, -1 }, { std::numeric_limits<double>::infinity(), 1, -1 }, { std::numeric_limits<double>::quiet_NaN(), 1000000, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        mkvparser::SegmentInfo info;
        info.duration = c.duration;
        info.timecodeScale = c.scale;
        EXPECT_EQ(c.nanoseconds, info.GetDuration());
    }
}
// The media over the index names the step that refused the file, in one error line.
TEST(MkvIndex, TheMediaRefusesAHostileFileWithItsMessage)
{
    std::string manyTracks;
    for (int i = 0; i < 65; ++i)
        manyTracks += TrackEntry();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "huge-private.webm", kHeader + kUnknownSegment + kInfo +
                                   Stated(0x1654AE6B, kTwoTo31 + 64, Stated(0xAE, kTwoTo31 + 32, TrackEntry().substr(9) + Stated(0x63A2, kTwoTo31, "xy"))) },
        { "many-tracks.webm", File(kInfo + Tracks(manyTracks) + Cluster(kBlock)) },
    };
    testmovie::ScratchFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        std::ofstream(path, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        LogCapture log;
        bool opened = true;
        RunOnSmallStack([&] {
            video::VP8VideoMedia media;
            video::SimpleMediaAttributes requested;
            requested.SetPixelFormat(2);
            opened = media.OpenRegion(core::string(path.c_str()), 0, 0, 'r', &requested);
        });
        EXPECT_FALSE(opened);
        char expected[512];
        std::snprintf(expected, sizeof(expected), "Error: Unable to read movie header for %s\n\nmkvparser::Segment::Load() failed", path.c_str());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(expected, log.Entries()[0].message);
    }
}
} // namespace mkvindextests
