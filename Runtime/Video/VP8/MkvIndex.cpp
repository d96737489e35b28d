/*
 * Reads the structure of a Matroska or WebM file with libwebm's callback parser and answers
 * queries about its tracks, clusters, blocks and cues. A header parse checks the document type or
 * finds the segment. Segment::Load then walks the top level once, noting the tracks, the cue
 * points and where each cluster starts. A cluster's blocks are parsed on the first query that
 * needs them, and frames are kept as file positions that BlockFrame::Read fetches later. The
 * reader must therefore outlive the segment, and cue points must be released through LoadCuePoint
 * before Cues::Find sees them.
 */
#include "Runtime/Video/VP8/MkvIndex.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>

namespace mkvparser
{
namespace mkvindex_detail
{
// Our own codes for ending a Feed early (libwebm's are <= 0).
constexpr int32_t kStopHere = 1;

// The file states every size and count below, so each is held to what the file can hold and to
// a maximum far above any clip this system plays: a stated size never decides an allocation on
// its own. The segment and its clusters may run past the end (a cut file plays up to its cut);
// every other element, and every frame of a block, must lie inside the bytes the reader has.
constexpr uint64_t kMaxElementBytes = uint64_t(64) << 20; // an element read whole, or a frame
// The counts are tested with >= before an element is taken, so 64 tracks pass and the 65th ends
// the parse with kElementOverflow. Whether the file still opens then depends on what Segment::Load
// had already collected.
constexpr size_t kMaxTracks = 64;
constexpr size_t kMaxClusters = size_t(1) << 20;
constexpr size_t kMaxCuePoints = size_t(1) << 20;
constexpr size_t kMaxBlocksPerCluster = size_t(1) << 16;

// The refusal of an element whose stated size breaks a bound, or kOkCompleted. Chapters, tags
// are never read (the media has no use for them), so their nesting, however deep, is skipped over
// unparsed; attachments are unknown to the library and skipped by it.
webm::Status CheckElement(const webm::ElementMetadata& metadata, uint64_t fileLength, webm::Action* action)
{
    *action = webm::Action::kRead;
    if (metadata.id == webm::Id::kSegment || metadata.id == webm::Id::kCluster)
        return webm::Status(webm::Status::kOkCompleted);
    if (metadata.size == webm::kUnknownElementSize)
        return webm::Status(webm::Status::kOkCompleted); // the library allows it on masters only
    // The start of the body is compared with the file length before the subtraction, so the
    // unsigned difference cannot wrap. In a file of 1000 bytes with a body at 900, a size of 100
    // passes and 101 is refused.
    const uint64_t bodyStart = metadata.position + metadata.header_size;
    if (metadata.size > kMaxElementBytes || bodyStart > fileLength || metadata.size > fileLength - bodyStart)
        return webm::Status(webm::Status::kInvalidElementSize);
    // The skip is chosen after the bounds test, so chapters or tags that claim to run past the end
    // are refused like any other element.
    if (metadata.id == webm::Id::kChapters || metadata.id == webm::Id::kTags)
        *action = webm::Action::kSkip;
    return webm::Status(webm::Status::kOkCompleted);
}

// libwebm's reader over ours, clamped to the bytes the reader has.
class ReaderAdapter final : public webm::Reader
{
public:
    // Only the available length counts; the total is ignored. A null reader, a failing Length or a
    // negative value leaves m_Length at 0, so Read and Skip report the end of the file before
    // m_Reader is used.
    explicit ReaderAdapter(IMkvReader* reader) : m_Reader(reader)
    {
        long long total = 0, available = 0;
        if (reader != nullptr && reader->Length(&total, &available) == 0)
            m_Length = static_cast<uint64_t>(std::max<long long>(available, 0));
    }

    // Follows libwebm's reader contract: a short read returns kOkPartial with the real count, and
    // kEndOfFile comes with a count of 0. With 100 bytes available and the position at 90, a
    // request for 20 delivers 10 as partial, and the next call reports the end.
    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* actual) override
    {
        *actual = 0;
        if (m_Position >= m_Length || count == 0)
            return webm::Status(webm::Status::kEndOfFile);
        const uint64_t n = std::min<uint64_t>(count, m_Length - m_Position);
        // A failed read looks like the end of the file to the parser. The position does not move,
        // since it is advanced only after success.
        if (m_Reader->Read(static_cast<long long>(m_Position), static_cast<long>(n), buffer) != 0)
            return webm::Status(webm::Status::kEndOfFile);
        m_Position += n;
        *actual = n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    // Moves the position without calling the underlying reader, so passing over cluster bodies and
    // frame data costs no input.
    webm::Status Skip(std::uint64_t count, std::uint64_t* actual) override
    {
        *actual = 0;
        if (m_Position >= m_Length || count == 0)
            return webm::Status(webm::Status::kEndOfFile);
        const uint64_t n = std::min<uint64_t>(count, m_Length - m_Position);
        m_Position += n;
        *actual = n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    std::uint64_t Position() const override { return m_Position; }
    void SetPosition(uint64_t position) { m_Position = position; }
    uint64_t Length() const { return m_Length; }

private:
    IMkvReader* m_Reader;
    uint64_t m_Position = 0;
    uint64_t m_Length = 0;
};

// Gathers the results of a header parse. Both OnEbml and OnSegmentBegin end with kStopHere, so a
// caller takes that code, together with the matching found flag, as success.
class HeaderParser final : public webm::Callback
{
public:
    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override
    {
        docType = ebml.doc_type.value();
        found = true;
        return webm::Status(kStopHere);
    }
    // A file that does not begin with the EBML header is no Matroska file.
    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        if (!sawFirst)
        {
            sawFirst = true;
            if (metadata.id != webm::Id::kEbml)
                return webm::Status(webm::Status::kInvalidElementId);
        }
        return CheckElement(metadata, fileLength, action);
    }
    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        // The first byte after the segment's own header. Cluster and cue positions count from
        // here, not from the start of the file: a segment element at 40 with a 12 byte header
        // gives 52.
        segmentStart = static_cast<long long>(metadata.position + metadata.header_size);
        segmentSize = metadata.size == webm::kUnknownElementSize ? -1 : static_cast<long long>(metadata.size);
        segmentFound = true;
        *action = webm::Action::kRead;
        return webm::Status(kStopHere);
    }

    std::string docType;
    uint64_t fileLength = 0;
    bool sawFirst = false;
    bool found = false;
    bool segmentFound = false;
    long long segmentStart = 0;
    long long segmentSize = -1;
};

// A parse that stops at the header (OnEbml) or at the segment (OnSegmentBegin).
webm::Status RunHeaderParse(IMkvReader* reader, HeaderParser& callback, bool toSegment)
{
    // Passes each callback on to the HeaderParser and changes one answer: when the segment is
    // wanted, the stop returned by OnEbml becomes kOkCompleted, so that the parse carries on past
    // the header to OnSegmentBegin.
    struct Staged final : webm::Callback
    {
        HeaderParser* target;
        bool toSegment;
        webm::Status OnElementBegin(const webm::ElementMetadata& m, webm::Action* a) override { return target->OnElementBegin(m, a); }
        webm::Status OnEbml(const webm::ElementMetadata& m, const webm::Ebml& e) override
        {
            const webm::Status status = target->OnEbml(m, e);
            return toSegment ? webm::Status(webm::Status::kOkCompleted) : status;
        }
        webm::Status OnSegmentBegin(const webm::ElementMetadata& m, webm::Action* a) override { return target->OnSegmentBegin(m, a); }
    } staged;
    staged.target = &callback;
    staged.toSegment = toSegment;
    ReaderAdapter adapter(reader);
    // Must be set before Feed. CheckElement measures against it, and the initial 0 would refuse
    // even the EBML header.
    callback.fileLength = adapter.Length();
    webm::WebmParser parser;
    return parser.Feed(&staged, &adapter);
}
} // namespace mkvindex_detail

using namespace mkvindex_detail;

// ---- the header -----------------------------------------------------------------------------------

long long EBMLHeader::Parse(IMkvReader* reader, long long& position)
{
    if (reader == nullptr)
        return -1;
    HeaderParser callback;
    const webm::Status status = RunHeaderParse(reader, callback, false);
    // A normal completion is a failure here: only kStopHere shows that OnEbml was reached. The
    // outputs are written after this test, so a refused file leaves docType and position as they
    // were.
    if (status.code != kStopHere || !callback.found || (callback.docType != "webm" && callback.docType != "matroska"))
        return -1;
    docType = callback.docType;
    position = 0;
    return 0;
}

// The buffer must have room for length bytes. An empty frame succeeds without touching the reader,
// and a negative length is refused.
long BlockFrame::Read(IMkvReader* reader, unsigned char* buffer) const
{
    if (reader == nullptr || length < 0)
        return -1;
    if (length == 0)
        return 0;
    return reader->Read(position, length, buffer) == 0 ? 0 : -1;
}

// ---- clusters -------------------------------------------------------------------------------------

// Collects one cluster's blocks; stops at its end (or where the next cluster begins).
class ClusterParser final : public webm::Callback
{
public:
    // The entries list belongs to the cluster, which deletes its members in its destructor. The
    // parser only appends to it, or removes a block that broke off.
    ClusterParser(const Cluster* cluster, uint64_t position, uint64_t fileLength, std::vector<BlockEntry*>& entries)
        : m_Cluster(cluster), m_Position(position), m_FileLength(fileLength), m_Entries(entries)
    {
    }

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        const bool block = metadata.id == webm::Id::kSimpleBlock || metadata.id == webm::Id::kBlockGroup;
        if (block && m_Entries.size() >= kMaxBlocksPerCluster)
            return webm::Status(webm::Status::kElementOverflow);
        return CheckElement(metadata, m_FileLength, action);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster&, webm::Action* action) override
    {
        // The feed begins exactly at m_Position, so a cluster reported at any other place is a
        // later one, whose blocks must not land in this list.
        if (metadata.position != m_Position)
            return webm::Status(kStopHere);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterEnd(const webm::ElementMetadata&, const webm::Cluster&) override { return webm::Status(kStopHere); }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block, webm::Action* action) override
    {
        BlockEntry* entry = Add(BlockEntry::kBlockSimple, block);
        // A simple block carries its own key flag. A block in a group has none, so OnBlockGroupEnd
        // derives it once the references are known.
        entry->m_Block.m_Key = block.is_key_frame;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        m_Open = false;
        return webm::Status(webm::Status::kOkCompleted);
    }
    // A block whose parse broke off (its lacing or a frame past its end) is no block: it goes,
    // and the blocks before it stay.
    void DropOpenBlock()
    {
        // Add opens an entry and the end callbacks close it, so only the last one can be open. The
        // list holds raw pointers, so the entry is deleted before it is popped.
        if (m_Open && !m_Entries.empty())
        {
            delete m_Entries.back();
            m_Entries.pop_back();
        }
        m_Open = false;
    }

    webm::Status OnBlockGroupBegin(const webm::ElementMetadata&, webm::Action* action) override
    {
        m_InGroup = true;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        Add(BlockEntry::kBlockGroup, block);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        // In WebM the addition with ID 1 carries the alpha channel's data for the frame. The first
        // such addition is taken and other IDs are passed over. This waits for the end of the
        // group because the additions are complete only then.
        if (m_InGroup && !m_Entries.empty() && group.additions.is_present())
            for (const webm::Element<webm::BlockMore>& more : group.additions.value().block_mores)
                if (more.value().id.value() == 1)
                {
                    BlockEntry* entry = m_Entries.back();
                    entry->m_HasAdditional = true;
                    entry->m_Additional = more.value().data.value();
                    break;
                }
        // A group without a key reference holds a key frame.
        if (m_InGroup && !m_Entries.empty())
            m_Entries.back()->m_Block.m_Key = group.references.empty();
        m_InGroup = false;
        m_Open = false;
        return webm::Status(webm::Status::kOkCompleted);
    }
    // Runs once per frame, so a laced block gets several entries in m_Frames, in file order. Only
    // the position and length are kept and the payload is skipped, which keeps loading a cluster
    // cheap.
    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override
    {
        // The library holds the lace count to the block's bytes; each frame must lie in the file,
        // since the media sizes its packet buffer by the frame's length.
        if (metadata.size > kMaxElementBytes || metadata.position > m_FileLength || metadata.size > m_FileLength - metadata.position)
            return webm::Status(webm::Status::kInvalidElementSize);
        if (!m_Entries.empty())
        {
            BlockFrame frame;
            frame.position = static_cast<long long>(metadata.position);
            frame.length = static_cast<long>(metadata.size);
            m_Entries.back()->m_Block.m_Frames.push_back(frame);
        }
        return Skip(reader, remaining);
    }

private:
    BlockEntry* Add(BlockEntry::Kind kind, const webm::Block& block)
    {
        BlockEntry* entry = new BlockEntry();
        entry->m_Kind = kind;
        entry->m_Cluster = m_Cluster;
        // Taken before the push, so the index equals the entry's slot in the list: the third block
        // gets 2. Cluster::GetNext relies on this to step from one entry to the next.
        entry->m_Index = static_cast<long>(m_Entries.size());
        entry->m_Block.m_Track = static_cast<long long>(block.track_number);
        entry->m_Block.m_Timecode = block.timecode;
        m_Entries.push_back(entry);
        m_Open = true;
        return entry;
    }

    const Cluster* m_Cluster;
    uint64_t m_Position;
    uint64_t m_FileLength;
    std::vector<BlockEntry*>& m_Entries;
    bool m_InGroup = false;
    bool m_Open = false; // the last entry's block is still being parsed
};

Cluster::Cluster(const Segment* segment, long long position, long long timecode, long index)
    : m_Segment(segment), m_Position(position), m_Timecode(timecode), m_Index(index)
{
}

// Builds the end marker that Segment keeps as m_EOS. Segment::GetNext returns it after the last
// cluster, so loops test EOS() and need no null check.
Cluster::Cluster(const Segment* segment) : m_Segment(segment), m_Position(-1), m_Timecode(0), m_Index(-1) {}

Cluster::~Cluster()
{
    for (BlockEntry* entry : m_Entries)
        delete entry;
}

// Timecodes count in units of the segment's timecodeScale, which is in nanoseconds: timecode 1000
// at a scale of 1000000 gives 1000000000, one second.
long long Cluster::GetTime() const { return m_Segment != nullptr ? m_Timecode * static_cast<long long>(m_Segment->GetInfo()->timecodeScale) : 0; }

// Parses the cluster's body on first use; the entry getters all come through here. Later calls
// return the remembered outcome without reading again.
long Cluster::Load() const
{
    if (EOS())
        return -1;
    if (m_Loaded)
        return m_LoadFailed ? -1 : 0;
    // Set before the parse, so a failed attempt is remembered too and is not repeated on each
    // query.
    m_Loaded = true;
    // m_Position counts from the start of the segment's body, so the start is added back to get a
    // file offset. ClusterParser compares this same sum with the position the library reports, so
    // both must be absolute.
    const uint64_t position = static_cast<uint64_t>(m_Segment->GetStart() + m_Position);
    ReaderAdapter adapter(m_Segment->GetReader());
    adapter.SetPosition(position);
    webm::WebmParser parser;
    // Tells the parser that it starts in the middle of a file. Without it, it would expect the
    // EBML header first and not a cluster.
    parser.DidSeek();
    ClusterParser callback(this, position, adapter.Length(), m_Entries);
    const webm::Status status = parser.Feed(&callback, &adapter);
    if (status.code != kStopHere && !status.completed_ok())
        callback.DropOpenBlock();
    // A cluster cut short by the end of the file keeps the blocks read before the cut.
    m_LoadFailed = status.code != kStopHere && m_Entries.empty() && status.is_parsing_error();
    // Failure means that a parsing error left no block at all. If the eighth block is broken, the
    // first seven stay and the result is 0; if the data merely ends before the first block, the
    // cluster loads as empty.
    return m_LoadFailed ? -1 : 0;
}

long Cluster::GetEntryCount() const
{
    if (Load() < 0)
        return -1;
    return static_cast<long>(m_Entries.size());
}

const BlockEntry* Cluster::GetEntry(long index) const
{
    if (Load() < 0 || index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return nullptr;
    return m_Entries[static_cast<size_t>(index)];
}

long Cluster::GetFirst(const BlockEntry*& first) const
{
    first = nullptr;
    if (Load() < 0)
        return -1;
    first = m_Entries.empty() ? nullptr : m_Entries.front();
    return 0;
}

// The current entry must come from this cluster, since its index is applied to this cluster's
// list. After the last entry the result is 0 with next null; -1 is kept for a failed load or a
// null current.
long Cluster::GetNext(const BlockEntry* current, const BlockEntry*& next) const
{
    next = nullptr;
    if (Load() < 0 || current == nullptr)
        return -1;
    const size_t index = static_cast<size_t>(current->GetIndex()) + 1;
    next = index < m_Entries.size() ? m_Entries[index] : nullptr;
    return 0;
}

long long Block::GetTime(const Cluster* cluster) const
{
    if (cluster == nullptr || cluster->GetSegment() == nullptr)
        return 0;
    // A block's timecode is relative to its cluster and may be negative: cluster 5000 and block
    // -20 at a scale of 1000000 give 4980000000 ns.
    return (cluster->GetTimeCode() + m_Timecode) * static_cast<long long>(cluster->GetSegment()->GetInfo()->timecodeScale);
}

// ---- tracks ----------------------------------------------------------------------------------------

Tracks::~Tracks()
{
    for (Track* track : m_Tracks)
        delete track;
}

const Track* Tracks::GetTrackByNumber(long number) const
{
    for (const Track* track : m_Tracks)
        if (track->GetNumber() == number)
            return track;
    return nullptr;
}

// Finds this track's first block in the last cluster that starts at or before the time, not the
// block nearest to it. With clusters at 0, 5 and 10 s, a seek to 7 s starts at the one at 5 s. No
// block from there to the end gives 0 with a null result.
long Track::Seek(long long time, const BlockEntry*& result) const
{
    result = nullptr;
    if (m_Segment == nullptr)
        return -1;
    const Cluster* cluster = m_Segment->GetFirst();
    // Uses only the timecodes noted by Segment::Load, so no body is parsed while searching. The
    // loop stops at the first later cluster and so relies on clusters being in time order. A time
    // before the first cluster keeps the first.
    for (const Cluster* next = cluster; !next->EOS(); next = m_Segment->GetNext(next))
    {
        if (next->GetTime() > time)
            break;
        cluster = next;
    }
    for (; !cluster->EOS(); cluster = m_Segment->GetNext(cluster))
    {
        // A cluster that fails to load returns -1, so the inner loop does not run and the search
        // moves on to the next one.
        const long count = cluster->GetEntryCount();
        for (long i = 0; i < count; ++i)
        {
            const BlockEntry* entry = cluster->GetEntry(i);
            if (entry != nullptr && entry->GetBlock()->GetTrackNumber() == m_Number)
            {
                result = entry;
                return 0;
            }
        }
    }
    result = nullptr;
    return 0;
}

// ---- cues -------------------------------------------------------------------------------------------

long long CuePoint::GetTime(const Segment* segment) const
{
    // Without a segment there is no scale, and the raw timecode is returned instead of
    // nanoseconds.
    return segment != nullptr ? m_Timecode * static_cast<long long>(segment->GetInfo()->timecodeScale) : m_Timecode;
}

const CuePoint::TrackPosition* CuePoint::Find(const Track* track) const
{
    if (track == nullptr)
        return nullptr;
    for (const TrackPosition& position : m_Positions)
        if (position.track == track->GetNumber())
            return &position;
    return nullptr;
}

// Segment::Load has already parsed the cue points; this only raises the count that Find may look
// at, one point per call. It returns false once all are released, so callers can loop on it.
bool Cues::LoadCuePoint() const
{
    if (m_Loaded >= m_Points.size())
        return false;
    ++m_Loaded;
    return true;
}

bool Cues::Find(long long time, const Track* track, const CuePoint*& point, const CuePoint::TrackPosition*& position) const
{
    point = nullptr;
    position = nullptr;
    // Keeps the last point at or before the time that has a position for the track, and relies on
    // ascending times. With points at 0, 2 and 4 s, time 3 s gives the one at 2 s, or the one at 0
    // s if the middle point lacks the track.
    for (size_t i = 0; i < m_Loaded; ++i)
    {
        const CuePoint& candidate = m_Points[i];
        if (candidate.GetTime(m_Segment) > time)
            break;
        if (const CuePoint::TrackPosition* found = candidate.Find(track))
        {
            point = &candidate;
            position = found;
        }
    }
    if (point == nullptr && m_Loaded > 0)
    {
        // Before the first cue point: its own position.
        const CuePoint::TrackPosition* found = m_Points[0].Find(track);
        // Only the first point is tried here: if the earliest cue is at 2 s, a search for 1 s
        // returns that cue, provided it lists the track.
        if (found != nullptr)
        {
            point = &m_Points[0];
            position = found;
        }
    }
    return point != nullptr;
}

const BlockEntry* Cues::GetBlock(const CuePoint* point, const CuePoint::TrackPosition* position) const
{
    if (point == nullptr || position == nullptr || m_Segment == nullptr)
        return nullptr;
    // Cue positions and Cluster positions both count from the start of the segment's body, so they
    // compare directly, without adding the start.
    const Cluster* cluster = m_Segment->FindClusterByPosition(position->position);
    if (cluster == nullptr)
        return nullptr;
    // Block numbers in cues count from 1 and entries from 0, so block 3 is entry 2, and 0 is taken
    // as the first. GetEntry loads the cluster and returns null if the number is past its last
    // block.
    return cluster->GetEntry(position->block > 0 ? static_cast<long>(position->block - 1) : 0);
}

// ---- the segment ------------------------------------------------------------------------------------

// The top-level walk: info, tracks and cue points read, each cluster noted and its body skipped.
class LoadParser final : public webm::Callback
{
public:
    LoadParser(Segment& segment, uint64_t fileLength) : m_Segment(segment), m_FileLength(fileLength) {}

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        if ((metadata.id == webm::Id::kTrackEntry && m_Segment.m_Tracks.m_Tracks.size() >= kMaxTracks) ||
            (metadata.id == webm::Id::kCluster && m_Segment.m_Clusters.size() >= kMaxClusters) ||
            (metadata.id == webm::Id::kCuePoint && m_Segment.m_Cues.m_Points.size() >= kMaxCuePoints))
            return webm::Status(webm::Status::kElementOverflow);
        // The parser meets a cluster's first block before it reports the cluster, which is then
        // skipped: blocks are held to their bounds when their cluster is read.
        if (metadata.id == webm::Id::kSimpleBlock || metadata.id == webm::Id::kBlockGroup)
        {
            *action = webm::Action::kRead;
            return webm::Status(webm::Status::kOkCompleted);
        }
        return CheckElement(metadata, m_FileLength, action);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        // Every time is multiplied by this scale, so a stated 0 would collapse them all to 0. It
        // is replaced by 1000000, Matroska's default of one millisecond per tick.
        m_Segment.m_Info.timecodeScale = info.timecode_scale.value() != 0 ? info.timecode_scale.value() : 1000000;
        // The duration stays in timecode ticks and is not scaled here; -1.0 marks a file that
        // states none.
        m_Segment.m_Info.duration = info.duration.is_present() ? info.duration.value() : -1.0;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        Track* track = nullptr;
        const webm::TrackType type = entry.track_type.value();
        if (type == webm::TrackType::kVideo)
        {
            VideoTrack* video = new VideoTrack();
            if (entry.video.is_present())
            {
                const webm::Video& v = entry.video.value();
                video->m_Width = static_cast<long long>(v.pixel_width.value());
                video->m_Height = static_cast<long long>(v.pixel_height.value());
                // Without a stated display size the pixel size stands in, each dimension on its
                // own.
                video->m_DisplayWidth = v.display_width.is_present() ? static_cast<long long>(v.display_width.value()) : video->m_Width;
                video->m_DisplayHeight = v.display_height.is_present() ? static_cast<long long>(v.display_height.value()) : video->m_Height;
                video->m_FrameRate = v.frame_rate.is_present() ? v.frame_rate.value() : 0.0;
                video->m_AlphaMode = v.alpha_mode.value();
            }
            track = video;
        }
        else if (type == webm::TrackType::kAudio)
        {
            AudioTrack* audio = new AudioTrack();
            if (entry.audio.is_present())
            {
                audio->m_SamplingRate = entry.audio.value().sampling_frequency.value();
                audio->m_Channels = static_cast<long long>(entry.audio.value().channels.value());
            }
            track = audio;
        }
        else
            track = new Track();
        track->m_Segment = &m_Segment;
        track->m_Type = static_cast<long>(type);
        track->m_Number = static_cast<long>(entry.track_number.value());
        track->m_CodecId = entry.codec_id.value();
        track->m_CodecPrivate = entry.codec_private.value();
        track->m_Language = entry.language.is_present() ? entry.language.value() : std::string();
        track->m_DefaultDuration = entry.default_duration.value();
        // From here the Tracks object owns the track and deletes it in its destructor. Types other
        // than video and audio are kept as plain tracks, so they too can be found by number.
        m_Segment.m_Tracks.m_Tracks.push_back(track);
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster& cluster, webm::Action* action) override
    {
        // Made relative to the segment's body, to match cue positions: a cluster at file offset
        // 4052 in a segment starting at 52 is stored as 4000. The index passed below is the list
        // size before the push, which Segment::GetNext uses to find the neighbour.
        const long long position = static_cast<long long>(metadata.position) - m_Segment.m_Start;
        m_Segment.m_Clusters.push_back(new Cluster(&m_Segment, position, static_cast<long long>(cluster.timecode.value()),
                                                   static_cast<long>(m_Segment.m_Clusters.size())));
        // Bodies are read when wanted; a cluster of unknown size cannot be skipped over.
        *action = metadata.size == webm::kUnknownElementSize ? webm::Action::kRead : webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& cue) override
    {
        CuePoint point;
        point.m_Timecode = static_cast<long long>(cue.time.value());
        for (const webm::Element<webm::CueTrackPositions>& p : cue.cue_track_positions)
        {
            CuePoint::TrackPosition position;
            position.track = static_cast<long long>(p.value().track.value());
            position.position = static_cast<long long>(p.value().cluster_position.value());
            position.block = static_cast<long long>(p.value().block_number.value());
            point.m_Positions.push_back(position);
        }
        m_Segment.m_Cues.m_Points.push_back(point);
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSegmentEnd(const webm::ElementMetadata&) override { return webm::Status(kStopHere); }

private:
    Segment& m_Segment;
    uint64_t m_FileLength;
};

Segment::Segment(IMkvReader* reader, long long start, long long size) : m_Reader(reader), m_Start(start), m_Size(size), m_EOS(this)
{
    // Cues, tracks, clusters and the end marker all hold a pointer to this segment for its scale
    // or reader, so it must stay at one address for as long as they are used.
    m_Cues.m_Segment = this;
}

Segment::~Segment()
{
    for (Cluster* cluster : m_Clusters)
        delete cluster;
}

// The caller owns the new segment, which has no tracks or clusters until Load is called. The
// document type is not tested here; EBMLHeader::Parse does that. On failure the output is null.
long long Segment::CreateInstance(IMkvReader* reader, long long, Segment*& segment)
{
    segment = nullptr;
    if (reader == nullptr)
        return -1;
    HeaderParser callback;
    const webm::Status status = RunHeaderParse(reader, callback, true);
    if (status.code != kStopHere || !callback.segmentFound)
        return -1;
    segment = new Segment(reader, callback.segmentStart, callback.segmentSize);
    return 0;
}

// Walks the file again from its first byte, past the EBML header. Call it once per segment,
// because the callbacks append to the track, cluster and cue lists without clearing them.
long Segment::Load()
{
    ReaderAdapter adapter(m_Reader);
    webm::WebmParser parser;
    LoadParser callback(*this, adapter.Length());
    const webm::Status status = parser.Feed(&callback, &adapter);
    // A file without tracks is refused however well it parsed, since there would be nothing to
    // play.
    if (m_Tracks.GetTracksCount() == 0)
        return -1;
    // A file that breaks after its clusters began keeps what was read before the break.
    if (!status.completed_ok() && status.code != kStopHere && m_Clusters.empty())
        return -1;
    // A break in the last cluster or in cues at the end of the file also arrives here: the
    // clusters stay usable, and the cue points read before the break are kept.
    return 0;
}

// Never returns null: a null or end marker input, like the last cluster, gives the end marker.
const Cluster* Segment::GetNext(const Cluster* current) const
{
    if (current == nullptr || current->EOS())
        return &m_EOS;
    const size_t index = static_cast<size_t>(current->GetIndex()) + 1;
    return index < m_Clusters.size() ? m_Clusters[index] : &m_EOS;
}

// Needs an exact match with a cluster's first byte. A cue that points anywhere else gives null,
// which Cues::GetBlock passes on as no block.
const Cluster* Segment::FindClusterByPosition(long long position) const
{
    for (const Cluster* cluster : m_Clusters)
        if (cluster->GetPosition() == position)
            return cluster;
    return nullptr;
}
} // namespace mkvparser
