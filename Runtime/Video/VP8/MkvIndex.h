// A small index of a Matroska (WebM) file over libwebm's callback parser, shaped as the VP8
// media reads a file: the EBML header, the segment with its info, tracks and cue points, and its
// clusters, whose blocks are parsed when first asked for. Frame bytes stay in the file and are
// read through the reader when a frame is decoded. One thread at a time (the media's).
//
// libwebm as Debian ships it has only the streaming parser (webm::WebmParser, Callback, DidSeek):
// Segment::Load walks the top level once, skipping each cluster's body, and a cluster is parsed
// again from its own position, after a DidSeek, when its blocks are wanted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkvparser
{
// The byte source: Read gives 0 when exactly length bytes were read at the position, negative
// otherwise; Length gives the total and available byte counts.
class IMkvReader
{
public:
    virtual int Read(long long position, long length, unsigned char* buffer) = 0;
    virtual int Length(long long* total, long long* available) = 0;

protected:
    virtual ~IMkvReader() = default;
};

struct EBMLHeader
{
    std::string docType;
    // Reads the header at the start of the file; 0 on success (position after it), negative on
    // failure (no EBML header, or a document that is neither "webm" nor "matroska").
    long long Parse(IMkvReader* reader, long long& position);
};

class Cluster;
class Segment;

struct BlockFrame
{
    long long position = 0; // in the file
    long length = 0;
    // 0 when the frame's bytes were read into the buffer (length bytes).
    long Read(IMkvReader* reader, unsigned char* buffer) const;
};

class Block
{
public:
    long long GetTrackNumber() const { return m_Track; }
    int GetFrameCount() const { return static_cast<int>(m_Frames.size()); }
    const BlockFrame& GetFrame(int index) const { return m_Frames[static_cast<size_t>(index)]; }
    bool IsKey() const { return m_Key; }
    // Nanoseconds: (cluster timecode + the block's own) x timecode scale.
    long long GetTime(const Cluster* cluster) const;

private:
    friend class Cluster;
    friend class ClusterParser;
    long long m_Track = 0;
    int16_t m_Timecode = 0;
    bool m_Key = false;
    std::vector<BlockFrame> m_Frames;
};

class BlockEntry
{
public:
    enum Kind
    {
        kBlockEOS = 0,
        kBlockSimple = 1,
        kBlockGroup = 2,
    };
    Kind GetKind() const { return m_Kind; }
    bool EOS() const { return m_Kind == kBlockEOS; }
    const Block* GetBlock() const { return &m_Block; }
    const Cluster* GetCluster() const { return m_Cluster; }
    long GetIndex() const { return m_Index; }
    // The block group's additional data of id 1 (a VP8 stream's alpha), or null.
    const std::vector<uint8_t>* GetAdditional() const { return m_HasAdditional ? &m_Additional : nullptr; }

private:
    friend class Cluster;
    friend class ClusterParser;
    Kind m_Kind = kBlockEOS;
    Block m_Block;
    const Cluster* m_Cluster = nullptr;
    long m_Index = -1;
    bool m_HasAdditional = false;
    std::vector<uint8_t> m_Additional;
};

class Cluster
{
public:
    Cluster(const Segment* segment, long long position, long long timecode, long index);
    // The end of the clusters (EOS() true).
    explicit Cluster(const Segment* segment);
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    bool EOS() const { return m_Segment == nullptr || m_Position < 0; }
    const Segment* GetSegment() const { return m_Segment; }
    long GetIndex() const { return m_Index; }
    // Relative to the start of the segment's data.
    long long GetPosition() const { return m_Position; }
    long long GetTimeCode() const { return m_Timecode; }
    long long GetTime() const; // nanoseconds

    // The entries, parsed on first use; 0 on success, negative when the cluster cannot be read.
    long Load() const;
    long GetEntryCount() const;
    const BlockEntry* GetEntry(long index) const;
    long GetFirst(const BlockEntry*& first) const;
    long GetNext(const BlockEntry* current, const BlockEntry*& next) const;

private:
    const Segment* m_Segment;
    long long m_Position;
    long long m_Timecode;
    long m_Index;
    mutable bool m_Loaded = false;
    mutable bool m_LoadFailed = false;
    mutable std::vector<BlockEntry*> m_Entries;
};

class Track
{
public:
    enum Type
    {
        kVideo = 1,
        kAudio = 2,
    };
    virtual ~Track() = default;
    long GetType() const { return m_Type; }
    long GetNumber() const { return m_Number; }
    const char* GetCodecId() const { return m_CodecId.c_str(); }
    const std::vector<uint8_t>& GetCodecPrivate() const { return m_CodecPrivate; }
    const char* GetLanguage() const { return m_Language.c_str(); }
    unsigned long long GetDefaultDuration() const { return m_DefaultDuration; }
    // The first entry of this track in the last cluster at or before the time (nanoseconds), else
    // in the first cluster; the end-of-stream entry when the track has no block there.
    long Seek(long long time, const BlockEntry*& result) const;

protected:
    friend class Segment;
    friend class LoadParser;
    const Segment* m_Segment = nullptr;
    long m_Type = 0;
    long m_Number = 0;
    std::string m_CodecId;
    std::vector<uint8_t> m_CodecPrivate;
    std::string m_Language;
    unsigned long long m_DefaultDuration = 0;
};

class VideoTrack : public Track
{
public:
    long long GetWidth() const { return m_Width; }
    long long GetHeight() const { return m_Height; }
    long long GetDisplayWidth() const { return m_DisplayWidth; }
    long long GetDisplayHeight() const { return m_DisplayHeight; }
    double GetFrameRate() const { return m_FrameRate; }
    unsigned long long GetAlphaMode() const { return m_AlphaMode; }

private:
    friend class LoadParser;
    long long m_Width = 0, m_Height = 0, m_DisplayWidth = 0, m_DisplayHeight = 0;
    double m_FrameRate = 0;
    unsigned long long m_AlphaMode = 0;
};

class AudioTrack : public Track
{
public:
    double GetSamplingRate() const { return m_SamplingRate; }
    long long GetChannels() const { return m_Channels; }

private:
    friend class LoadParser;
    double m_SamplingRate = 0;
    long long m_Channels = 0;
};

class Tracks
{
public:
    ~Tracks();
    unsigned long GetTracksCount() const { return static_cast<unsigned long>(m_Tracks.size()); }
    const Track* GetTrackByIndex(unsigned long index) const { return index < m_Tracks.size() ? m_Tracks[index] : nullptr; }
    const Track* GetTrackByNumber(long number) const;

private:
    friend class LoadParser;
    std::vector<Track*> m_Tracks;
};

class CuePoint
{
public:
    struct TrackPosition
    {
        long long track = 0;
        long long position = 0; // the cluster, relative to the segment's data
        long long block = 1;    // 1-based within the cluster
    };
    long long GetTimeCode() const { return m_Timecode; }
    long long GetTime(const Segment* segment) const;
    const TrackPosition* Find(const Track* track) const;

private:
    friend class LoadParser;
    long long m_Timecode = 0;
    std::vector<TrackPosition> m_Positions;
};

class Cues
{
public:
    // The cue points read so far: the index holds them all, and they are handed out one by one
    // as the caller asks for them.
    bool DoneParsing() const { return m_Loaded >= m_Points.size(); }
    bool LoadCuePoint() const;
    long GetCount() const { return static_cast<long>(m_Loaded); }
    const CuePoint* GetLast() const { return m_Loaded > 0 ? &m_Points[m_Loaded - 1] : nullptr; }
    // The last loaded cue point at or before the time with a position for the track.
    bool Find(long long time, const Track* track, const CuePoint*& point, const CuePoint::TrackPosition*& position) const;
    const BlockEntry* GetBlock(const CuePoint* point, const CuePoint::TrackPosition* position) const;

private:
    friend class LoadParser;
    friend class Segment;
    const Segment* m_Segment = nullptr;
    std::vector<CuePoint> m_Points;
    mutable size_t m_Loaded = 0;
};

struct SegmentInfo
{
    unsigned long long timecodeScale = 1000000;
    double duration = -1; // in timecode-scale units; negative when unknown
    // Nanoseconds, negative when unknown. A stated duration that is not a number or does not fit
    // in nanoseconds says nothing true about the file, so it counts as unknown.
    long long GetDuration() const
    {
        const double nanoseconds = duration * static_cast<double>(timecodeScale);
        if (!(duration >= 0) || !(nanoseconds < 9.2e18))
            return -1;
        return static_cast<long long>(nanoseconds);
    }
};

class Segment
{
public:
    // Finds the segment after the EBML header; 0 and a new segment, or negative.
    static long long CreateInstance(IMkvReader* reader, long long position, Segment*& segment);
    ~Segment();
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    // Indexes the info, tracks, clusters and cues; 0 on success, negative when the file has no
    // tracks or breaks before its first cluster.
    long Load();

    IMkvReader* GetReader() const { return m_Reader; }
    long long GetStart() const { return m_Start; }
    const SegmentInfo* GetInfo() const { return &m_Info; }
    const Tracks* GetTracks() const { return &m_Tracks; }
    // Null when the file has no cue points.
    const Cues* GetCues() const { return m_Cues.m_Points.empty() ? nullptr : &m_Cues; }
    unsigned long GetCount() const { return static_cast<unsigned long>(m_Clusters.size()); }
    const Cluster* GetFirst() const { return m_Clusters.empty() ? &m_EOS : m_Clusters.front(); }
    const Cluster* GetNext(const Cluster* current) const;
    const Cluster* GetEOS() const { return &m_EOS; }
    const Cluster* FindClusterByPosition(long long position) const;
    long long GetDuration() const { return m_Info.GetDuration(); }

private:
    friend class LoadParser;
    Segment(IMkvReader* reader, long long start, long long size);

    IMkvReader* m_Reader;
    long long m_Start;
    long long m_Size;
    SegmentInfo m_Info;
    Tracks m_Tracks;
    Cues m_Cues;
    std::vector<Cluster*> m_Clusters;
    Cluster m_EOS;
};
} // namespace mkvparser
