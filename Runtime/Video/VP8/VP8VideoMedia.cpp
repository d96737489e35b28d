#include "Runtime/Video/VP8/VP8VideoMedia.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Video/VP8/MkvIndex.h"
#include "Runtime/Video/VideoCommon.h"
#include "Runtime/Video/VideoDataProvider.h"
#include "Runtime/Video/VideoDecode.h"

#include <vorbis/codec.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace video
{
namespace vp8_types
{
class OrvexVP8Reader::Adapter final : public mkvparser::IMkvReader
{
public:
    explicit Adapter(OrvexVP8Reader& owner) : m_Owner(owner) {}
    int Read(long long position, long length, unsigned char* buffer) override { return m_Owner.Read(position, length, buffer); }
    int Length(long long* total, long long* available) override { return m_Owner.Length(total, available); }
    ~Adapter() override = default;

private:
    OrvexVP8Reader& m_Owner;
};

OrvexVP8Reader::OrvexVP8Reader() : m_Adapter(VideoNew<Adapter>(*this)) {}

OrvexVP8Reader::~OrvexVP8Reader()
{
    VideoDelete(m_Provider);
    VideoDelete(m_Adapter);
}

int OrvexVP8Reader::Open(const char* path, uint64_t offset, uint64_t size)
{
    if (path == nullptr)
        return -1;
    VideoDelete(m_Provider);
    if (IsURL(path) && !StartsWithNoCase(path, "file:"))
        m_Provider = VideoNew<VideoDataWebProvider>();
    else
        m_Provider = VideoNew<VideoDataFileProvider>();
    return m_Provider->Open(path, offset, size) ? 1 : 0;
}

int OrvexVP8Reader::Read(long long position, long long length, unsigned char* buffer)
{
    if (position < 0 || length < 0 || m_Provider == nullptr)
        return -1;
    if (length == 0)
        return 0;
    return m_Provider->ReadAt(static_cast<uint64_t>(position), static_cast<uint64_t>(length), buffer) == static_cast<uint64_t>(length) ? 0 : -1;
}

int OrvexVP8Reader::Length(long long* total, long long* available)
{
    if (m_Provider == nullptr)
        return -1;
    const long long size = static_cast<long long>(m_Provider->GetSize());
    if (total != nullptr)
        *total = size;
    if (available != nullptr)
        *available = size;
    return 0;
}

mkvparser::IMkvReader* OrvexVP8Reader::AsMkvReader() { return m_Adapter; }

bool ParseXiphLacing(const uint8_t* data, size_t size, int expectedPackets, std::vector<std::pair<size_t, size_t>>& packets)
{
    packets.clear();
    if (data == nullptr || size == 0 || expectedPackets < 1 || data[0] != expectedPackets - 1)
        return false;
    size_t at = 1;
    std::vector<size_t> sizes;
    for (int i = 0; i < expectedPackets - 1; ++i)
    {
        size_t packetSize = 0;
        for (;;)
        {
            if (at >= size)
                return false;
            const uint8_t byte = data[at++];
            packetSize += byte;
            if (byte != 255)
                break;
        }
        sizes.push_back(packetSize);
    }
    size_t offset = at;
    for (size_t packetSize : sizes)
    {
        if (packetSize > size - offset)
            return false;
        packets.emplace_back(offset, packetSize);
        offset += packetSize;
    }
    packets.emplace_back(offset, size - offset);
    return true;
}
} // namespace vp8_types

MediaAttributes* VP8MediaAttributes::Clone(MemLabelIdentifier label) const
{
    void* memory = AllocateMemory(sizeof(VP8MediaAttributes), 16, label, 0, __FILE__, __LINE__);
    VP8MediaAttributes* copy = new (memory) VP8MediaAttributes();
    copy->CopyFrom(*this);
    return copy;
}

namespace vp8videomedia_detail
{
constexpr long long kNanoseconds = 1000000000LL;
const char kHeaderError[] = "Error: Unable to read movie header for %s\n\n%s";

// One audio track's Vorbis decoder and its decoded samples.
struct VP8AudioTrack
{
    long trackNumber = 0;
    core::string language;
    int64_t packetCount = 0;
    bool ok = false;
    bool decodeEnabled = true;
    std::vector<unsigned char> packet;
    dynamic_array<float> samples{ kMemVideo };
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool dspReady = false, blockReady = false;

    VP8AudioTrack()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VP8AudioTrack()
    {
        if (blockReady)
            vorbis_block_clear(&block);
        if (dspReady)
            vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    VP8AudioTrack(const VP8AudioTrack&) = delete;
    VP8AudioTrack& operator=(const VP8AudioTrack&) = delete;

    void Restart()
    {
        if (dspReady)
            vorbis_synthesis_restart(&dsp);
        samples.resize_uninitialized(0);
    }
};

// A usable Vorbis decoder for the track's codec private data, or null.
VP8AudioTrack* MakeAudioTrack(const mkvparser::Track& track)
{
    VP8AudioTrack* audio = VideoNew<VP8AudioTrack>();
    audio->trackNumber = track.GetNumber();
    audio->language = track.GetLanguage();
    std::vector<std::pair<size_t, size_t>> packets;
    const std::vector<uint8_t>& data = track.GetCodecPrivate();
    bool ok = vp8_types::ParseXiphLacing(data.data(), data.size(), 3, packets);
    for (size_t i = 0; ok && i < packets.size(); ++i)
    {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(data.data() + packets[i].first);
        packet.bytes = static_cast<long>(packets[i].second);
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        if (i == 0 && vorbis_synthesis_idheader(&packet) != 1)
            ok = false;
        else if (vorbis_synthesis_headerin(&audio->info, &audio->comment, &packet) != 0)
            ok = false;
    }
    if (ok && vorbis_synthesis_init(&audio->dsp, &audio->info) == 0)
    {
        audio->dspReady = true;
        if (vorbis_block_init(&audio->dsp, &audio->block) == 0)
            audio->blockReady = true;
    }
    audio->ok = ok && audio->dspReady && audio->blockReady;
    if (!audio->ok)
    {
        VideoDelete(audio);
        return nullptr;
    }
    audio->channels = static_cast<uint32_t>(std::max(audio->info.channels, 0));
    audio->sampleRate = static_cast<uint32_t>(std::max<long>(audio->info.rate, 0));
    audio->packetCount = 3;
    return audio;
}

// The codec ID without its two-letter prefix when something follows it.
core::string WithoutPrefix(const char* codec, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(codec, prefix, n) == 0 && codec[n] != 0)
        return core::string(codec + n);
    return core::string(codec);
}

void CopyPlane(const uint8_t* source, int sourceStride, uint32_t width, uint32_t height, ImageReference& target, int32_t targetX)
{
    if (source == nullptr || target.pixels == nullptr || targetX >= target.width)
        return;
    const uint32_t w = std::min<uint32_t>(width, static_cast<uint32_t>(target.width - targetX));
    const uint32_t h = std::min<uint32_t>(height, static_cast<uint32_t>(std::max(target.height, 0)));
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(target.GetRowPtr(static_cast<int32_t>(y)) + targetX, source + static_cast<int64_t>(y) * sourceStride, w);
}
} // namespace vp8videomedia_detail

using namespace vp8videomedia_detail;

struct VP8VideoMedia::State
{
    vp8_types::OrvexVP8Reader* reader = nullptr;
    std::vector<VP8AudioTrack*> audioTracks;
    std::vector<bool> savedFlags;
    mkvparser::Segment* segment = nullptr;
    const mkvparser::Track* videoTrack = nullptr;
    long videoTrackNumber = -1;
    const mkvparser::Cluster* cluster = nullptr;
    const mkvparser::BlockEntry* entry = nullptr; // null: before the cluster's first entry
    int frameIndex = 0;
    long long lastFrameTime = 0;
    vpx_codec_ctx_t decoder{};
    vpx_codec_ctx_t alphaDecoder{};
    bool decoderReady = false;
    bool alphaDecoderReady = false;
    std::vector<unsigned char> videoPacket;
    std::vector<unsigned char> alphaPacket;
    bool hasAlphaPacket = false;
    const vpx_image_t* picture = nullptr;
    const vpx_image_t* alphaPicture = nullptr;

    VP8AudioTrack* AudioTrackFor(long number)
    {
        for (VP8AudioTrack* track : audioTracks)
            if (track != nullptr && track->trackNumber == number)
                return track;
        return nullptr;
    }
};

VP8VideoMedia::VP8VideoMedia() : m_State(VideoNew<State>()) {}

VP8VideoMedia::~VP8VideoMedia()
{
    Close();
    VideoDelete(m_State);
}

VideoClipMedia* CreateVP8VideoMedia() { return VideoNew<VP8VideoMedia>(); }
void DestroyVP8VideoMedia(VideoClipMedia* media) { VideoDelete(media); }

bool VP8VideoMedia::Open(const core::string& path, const core::string&, uint64_t offset, uint64_t size, MemLabelIdentifier, const MediaAttributes* requested)
{
    return OpenRegion(path, offset, size, 'r', requested);
}

bool VP8VideoMedia::OpenRemote(const core::string& path, uint64_t offset, uint64_t size, MemLabelIdentifier, const MediaAttributes* requested)
{
    return OpenRegion(path, offset, size, 'r', requested);
}

bool VP8VideoMedia::OpenRegion(const core::string& path, uint64_t offset, uint64_t size, char mode, const MediaAttributes* options)
{
    if (mode != 'r')
        return false;
    Close();
    State& s = *m_State;
    m_Path = StartsWithNoCase(path.c_str(), "file://") ? core::string(path.c_str() + 7) : path;
    s.reader = VideoNew<vp8_types::OrvexVP8Reader>();
    s.reader->Open(m_Path.c_str(), offset, size);
    mkvparser::IMkvReader* reader = s.reader->AsMkvReader();

    auto fail = [this](const core::string& message) {
        if (!message.empty())
            ErrorString(message.c_str());
        ReleaseReaderState();
        Close();
        return false;
    };
    long long position = 0;
    mkvparser::EBMLHeader header;
    if (header.Parse(reader, position) < 0)
        return fail(FormatString(kHeaderError, m_Path.c_str(), "mkvparser::EBMLHeader::Parse() failed"));
    if (mkvparser::Segment::CreateInstance(reader, position, s.segment) != 0 || s.segment == nullptr)
        return fail(FormatString(kHeaderError, m_Path.c_str(), "mkvparser::Segment::CreateInstance() failed"));
    if (s.segment->Load() < 0)
        return fail(FormatString(kHeaderError, m_Path.c_str(), "mkvparser::Segment::Load() failed"));

    const mkvparser::Tracks* tracks = s.segment->GetTracks();
    std::vector<const mkvparser::Track*> audio;
    for (unsigned long i = 0; i < tracks->GetTracksCount(); ++i)
    {
        const mkvparser::Track* track = tracks->GetTrackByIndex(i);
        if (track->GetType() == mkvparser::Track::kVideo && s.videoTrack == nullptr)
        {
            s.videoTrack = track;
            s.videoTrackNumber = track->GetNumber();
            m_FrameRate = static_cast<const mkvparser::VideoTrack*>(track)->GetFrameRate();
            if (m_FrameRate == 0 && track->GetDefaultDuration() > 0)
                m_FrameRate = static_cast<double>(kNanoseconds) / static_cast<double>(track->GetDefaultDuration());
        }
        else if (track->GetType() == mkvparser::Track::kAudio)
            audio.push_back(track);
    }
    if (s.videoTrack == nullptr)
        return fail(FormatString("Error: No video tracks were found in %s", m_Path.c_str()));
    if (std::strncmp(s.videoTrack->GetCodecId(), "V_VP8", 5) != 0)
        return fail(FormatString("Error: Unsupported video codec '%s' found in %s", WithoutPrefix(s.videoTrack->GetCodecId(), "V_").c_str(), m_Path.c_str()));

    const mkvparser::VideoTrack* video = static_cast<const mkvparser::VideoTrack*>(s.videoTrack);
    std::memcpy(m_CodecTag, "VP80", 5);
    m_CodedWidth = static_cast<uint32_t>(std::clamp<long long>(video->GetWidth(), 0, 16384));
    m_CodedHeight = static_cast<uint32_t>(std::clamp<long long>(video->GetHeight(), 0, 16384));
    m_DisplayWidth = static_cast<uint32_t>(std::clamp<long long>(video->GetDisplayWidth(), 0, 16384));
    m_DisplayHeight = static_cast<uint32_t>(std::clamp<long long>(video->GetDisplayHeight(), 0, 16384));
    m_HasAlpha = video->GetAlphaMode() != 0;
    const long long duration = s.segment->GetDuration();

    for (size_t i = 0; i < audio.size(); ++i)
    {
        if (std::strncmp(audio[i]->GetCodecId(), "A_VORBIS", 8) != 0)
        {
            ErrorString(FormatString("Error: Unsupported codec '%s' found in audio track %i of %s", WithoutPrefix(audio[i]->GetCodecId(), "A_").c_str(),
                                     static_cast<int>(i), m_Path.c_str())
                            .c_str());
            s.audioTracks.push_back(nullptr);
            continue;
        }
        // A track that cannot be decoded keeps its place, so audio track indices follow the file.
        s.audioTracks.push_back(MakeAudioTrack(*audio[i]));
    }
    s.cluster = s.segment->GetFirst();
    s.entry = nullptr;
    s.frameIndex = 0;

    if (!(m_FrameRate > 0 && m_FrameRate <= 120))
        EstimateFrameRate();

    vpx_codec_dec_cfg_t config{};
    config.threads = 1;
    config.w = m_CodedWidth;
    config.h = m_CodedHeight;
    if (vpx_codec_dec_init(&s.decoder, vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK)
        return fail(core::string());
    s.decoderReady = true;
    if (m_HasAlpha)
    {
        if (vpx_codec_dec_init(&s.alphaDecoder, vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK)
            return fail(core::string());
        s.alphaDecoderReady = true;
    }

    const bool splitAlpha = options != nullptr && PixelFormatHasAlpha(options->GetPixelFormat());
    m_OutputWidth = m_CodedWidth;
    m_OutputHeight = m_CodedHeight;
    if (splitAlpha && !m_HasAlpha)
        m_OutputWidth /= 2;

    // ((duration + half a frame) x whole frames per second) / 1e9, in 128 bits against overflow.
    const long long wholeRate = static_cast<long long>(m_FrameRate);
    const long long half = m_FrameRate > 0 ? static_cast<long long>(500000000.0 / m_FrameRate) : 0;
    const __int128 count = duration < 0 ? 0 : (static_cast<__int128>(duration) + half) * wholeRate / kNanoseconds;
    m_FrameCount = static_cast<int64_t>(std::clamp<__int128>(count, 0, INT32_MAX));

    m_Attributes = VP8MediaAttributes();
    m_Attributes.SetSize(m_OutputWidth, m_OutputHeight);
    m_Attributes.SetFrameRate(static_cast<float>(m_FrameRate));
    const float aspectX = m_DisplayWidth == 0 || m_OutputWidth == 0 ? 1.0f : static_cast<float>(m_DisplayWidth) / static_cast<float>(m_OutputWidth);
    const float aspectY = m_DisplayHeight == 0 || m_OutputHeight == 0 ? 1.0f : static_cast<float>(m_DisplayHeight) / static_cast<float>(m_OutputHeight);
    m_Attributes.SetPixelAspect(aspectX, aspectY);
    m_Attributes.SetFrameCount(static_cast<uint64_t>(m_FrameCount));
    m_Attributes.SetPixelFormat(splitAlpha ? options->GetPixelFormat() : (m_HasAlpha ? 1 : 0));
    m_Attributes.SetAudioTrackCount(static_cast<uint16_t>(s.audioTracks.size()));
    for (size_t i = 0; i < s.audioTracks.size(); ++i)
    {
        const VP8AudioTrack* track = s.audioTracks[i];
        m_Attributes.SetAudioChannelCount(static_cast<uint16_t>(i), track != nullptr ? track->channels : 0);
        m_Attributes.SetAudioSampleRate(static_cast<uint16_t>(i), track != nullptr ? track->sampleRate : 0);
        m_Attributes.SetAudioLanguage(static_cast<uint16_t>(i), track != nullptr ? track->language : core::string());
    }
    m_OpenMode = 'r';
    m_IsOpen = true;
    m_CurrentFrame = 0;
    m_CurrentTime = 0;
    return true;
}

void VP8VideoMedia::EstimateFrameRate()
{
    State& s = *m_State;
    SuspendAudio();
    int read = 0;
    int firstNonZero = -1;
    long long firstTime = 0;
    while (read < 50)
    {
        if (ReadFrame() != 0)
            break;
        if (firstNonZero < 0 && s.lastFrameTime != 0)
        {
            firstNonZero = read;
            firstTime = s.lastFrameTime;
        }
        ++read;
        if (s.lastFrameTime >= kNanoseconds)
            break;
    }
    const long long span = s.lastFrameTime - firstTime;
    if (firstNonZero >= 0 && span > 0 && read - firstNonZero - 1 > 0)
        m_FrameRate = static_cast<double>(read - firstNonZero - 1) * static_cast<double>(kNanoseconds) / static_cast<double>(span);
    // Timestamps that say nothing: the rate the playbacks assume without a media.
    if (!(m_FrameRate > 0))
        m_FrameRate = 30.0;
    s.cluster = s.segment->GetFirst();
    s.entry = nullptr;
    s.frameIndex = 0;
    ResumeAudio();
}

void VP8VideoMedia::ReleaseReaderState()
{
    State& s = *m_State;
    for (VP8AudioTrack* track : s.audioTracks)
        VideoDelete(track);
    s.audioTracks.clear();
    s.savedFlags.clear();
    delete s.segment; // made by the index
    s.segment = nullptr;
    VideoDelete(s.reader);
    s.reader = nullptr;
    s.videoTrack = nullptr;
    s.videoTrackNumber = -1;
    s.cluster = nullptr;
    s.entry = nullptr;
    s.frameIndex = 0;
    s.videoPacket.clear();
    s.alphaPacket.clear();
    s.hasAlphaPacket = false;
    s.picture = s.alphaPicture = nullptr;
}

void VP8VideoMedia::Close()
{
    State& s = *m_State;
    if (m_IsOpen && m_OpenMode == 'r')
    {
        if (s.decoderReady)
            vpx_codec_destroy(&s.decoder);
        if (s.alphaDecoderReady)
            vpx_codec_destroy(&s.alphaDecoder);
        s.decoderReady = s.alphaDecoderReady = false;
    }
    if (s.decoderReady)
        vpx_codec_destroy(&s.decoder);
    if (s.alphaDecoderReady)
        vpx_codec_destroy(&s.alphaDecoder);
    s.decoderReady = s.alphaDecoderReady = false;
    ReleaseReaderState();
    m_Attributes = VP8MediaAttributes();
    m_CurrentFrame = 0;
    m_CurrentTime = 0;
    m_FrameCount = -1;
    m_IsOpen = false;
    m_OpenMode = 0;
}

void VP8VideoMedia::SetAudioTrackEnabled(uint16_t track, bool enabled)
{
    State& s = *m_State;
    if (track < s.audioTracks.size() && s.audioTracks[track] != nullptr)
        s.audioTracks[track]->decodeEnabled = enabled;
}

bool VP8VideoMedia::GetAudioSamples(uint16_t track, dynamic_array<float>& samples)
{
    State& s = *m_State;
    if (!m_IsOpen || track >= s.audioTracks.size() || s.audioTracks[track] == nullptr)
        return false;
    dynamic_array<float>& decoded = s.audioTracks[track]->samples;
    decoded.swap(samples);
    decoded.resize_uninitialized(0);
    return true;
}

void VP8VideoMedia::SuspendAudio()
{
    State& s = *m_State;
    s.savedFlags.assign(s.audioTracks.size(), false);
    for (size_t i = 0; i < s.audioTracks.size(); ++i)
        if (s.audioTracks[i] != nullptr)
        {
            s.savedFlags[i] = s.audioTracks[i]->decodeEnabled;
            s.audioTracks[i]->decodeEnabled = false;
        }
}

void VP8VideoMedia::ResumeAudio()
{
    State& s = *m_State;
    for (size_t i = 0; i < s.audioTracks.size() && i < s.savedFlags.size(); ++i)
        if (s.audioTracks[i] != nullptr)
        {
            s.audioTracks[i]->decodeEnabled = s.savedFlags[i];
            if (s.savedFlags[i])
                s.audioTracks[i]->Restart();
        }
}

namespace vp8videomedia_detail
{
// One packet through a decoder: its picture, flipped when it is output; null on an error or when
// no picture came.
vpx_image_t* DecodePicture(vpx_codec_ctx_t& decoder, const std::vector<unsigned char>& packet, bool output)
{
    if (vpx_codec_decode(&decoder, packet.data(), static_cast<unsigned int>(packet.size()), nullptr, 0) != VPX_CODEC_OK)
        return nullptr;
    vpx_codec_iter_t iterator = nullptr;
    vpx_image_t* picture = vpx_codec_get_frame(&decoder, &iterator);
    if (picture != nullptr && output)
        vpx_img_flip(picture);
    return picture;
}

void DecodeAudioBlock(mkvparser::IMkvReader* reader, VP8AudioTrack& track, const mkvparser::Block& block)
{
    for (int i = 0; i < block.GetFrameCount(); ++i)
    {
        const mkvparser::BlockFrame& frame = block.GetFrame(i);
        track.packet.resize(static_cast<size_t>(std::max(frame.length, 0L)));
        if (frame.Read(reader, track.packet.data()) != 0)
            return;
        ogg_packet packet{};
        packet.packet = track.packet.data();
        packet.bytes = frame.length;
        packet.granulepos = -1;
        packet.packetno = track.packetCount++;
        if (vorbis_synthesis(&track.block, &packet) != 0 || vorbis_synthesis_blockin(&track.dsp, &track.block) != 0)
            return;
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&track.dsp, &pcm);
        if (available > 0 && track.channels > 0)
        {
            const size_t start = track.samples.size();
            track.samples.resize_uninitialized(start + static_cast<size_t>(available) * track.channels);
            float* out = track.samples.data() + start;
            for (int k = 0; k < available; ++k)
                for (uint32_t c = 0; c < track.channels; ++c)
                    out[static_cast<size_t>(k) * track.channels + c] = pcm[c][k];
        }
        if (vorbis_synthesis_read(&track.dsp, available) != 0)
            return;
    }
}
} // namespace vp8videomedia_detail

int VP8VideoMedia::ReadFrame()
{
    State& s = *m_State;
    if (s.segment == nullptr || s.reader == nullptr)
        return -1;
    mkvparser::IMkvReader* reader = s.reader->AsMkvReader();
    s.videoPacket.clear();
    s.alphaPacket.clear();
    s.hasAlphaPacket = false;
    bool frameRead = false;
    for (;;)
    {
        if (s.cluster == nullptr || s.cluster->EOS())
            return frameRead ? 0 : 1;
        if (s.entry == nullptr)
        {
            if (s.cluster->GetFirst(s.entry) < 0)
                return -1;
            s.frameIndex = 0;
            if (s.entry == nullptr)
            {
                s.cluster = s.segment->GetNext(s.cluster);
                continue;
            }
        }
        const mkvparser::Block* block = s.entry->GetBlock();
        bool moveOn = false;
        while (!moveOn && s.frameIndex < block->GetFrameCount())
        {
            if (block->GetTrackNumber() == s.videoTrackNumber)
            {
                // A second video frame waits for the next call.
                if (frameRead)
                    return 0;
                const mkvparser::BlockFrame& frame = block->GetFrame(s.frameIndex);
                s.videoPacket.resize(static_cast<size_t>(std::max(frame.length, 0L)));
                if (frame.Read(reader, s.videoPacket.data()) != 0)
                    return -1;
                s.lastFrameTime = block->GetTime(s.cluster);
                ++s.frameIndex;
                if (s.entry->GetKind() == mkvparser::BlockEntry::kBlockGroup && s.entry->GetAdditional() != nullptr)
                {
                    s.alphaPacket = *s.entry->GetAdditional();
                    s.hasAlphaPacket = true;
                }
                frameRead = true;
            }
            else
            {
                // Audio between two video frames is decoded while the earlier one is read.
                VP8AudioTrack* audio = s.AudioTrackFor(static_cast<long>(block->GetTrackNumber()));
                if (audio != nullptr && audio->decodeEnabled)
                    DecodeAudioBlock(reader, *audio, *block);
                moveOn = true;
            }
        }
        s.frameIndex = 0;
        const mkvparser::BlockEntry* next = nullptr;
        if (s.cluster->GetNext(s.entry, next) < 0)
            return -1;
        if (next == nullptr)
        {
            s.cluster = s.segment->GetNext(s.cluster);
            s.entry = nullptr;
        }
        else
            s.entry = next;
    }
}

// Decodes the packets read: the picture (and the alpha picture) into the state, flipped so that
// rows run bottom-up as the textures' do. False on a decode error or when no picture came.
bool VP8VideoMedia::DecodePackets(bool output)
{
    State& s = *m_State;
    s.picture = s.alphaPicture = nullptr;
    if (!s.decoderReady)
        return false;
    s.picture = DecodePicture(s.decoder, s.videoPacket, output);
    if (s.picture == nullptr)
        return false;
    if (s.alphaDecoderReady && s.hasAlphaPacket)
    {
        s.alphaPicture = DecodePicture(s.alphaDecoder, s.alphaPacket, output);
        if (s.alphaPicture == nullptr)
            return false;
    }
    return true;
}

bool VP8VideoMedia::ReadPicture(bool& decoded)
{
    const int result = ReadFrame();
    decoded = result == 0;
    return result >= 0 && (!decoded || DecodePackets(true));
}

void VP8VideoMedia::AdvanceFrame(VideoFrameInfo* info)
{
    if (info != nullptr)
    {
        info->frameIndex = m_CurrentFrame;
        info->time = m_CurrentTime;
    }
    ++m_CurrentFrame;
    m_CurrentTime += 1.0 / m_Attributes.GetFrameRate();
}

bool VP8VideoMedia::DecodeFrameRGBA(ImageReference& image, VideoFrameInfo* info)
{
    bool decoded = false;
    if (!m_IsOpen || m_OpenMode != 'r' || image.pixels == nullptr || !ReadPicture(decoded))
        return false;
    if (decoded)
    {
        const vpx_image_t* p = m_State->picture;
        YCbCrConverter converter;
        converter.y = p->planes[VPX_PLANE_Y];
        converter.yStride = p->stride[VPX_PLANE_Y];
        converter.cb = p->planes[VPX_PLANE_U];
        converter.cbStride = p->stride[VPX_PLANE_U];
        converter.cr = p->planes[VPX_PLANE_V];
        converter.crStride = p->stride[VPX_PLANE_V];
        if (const vpx_image_t* a = m_State->alphaPicture)
        {
            converter.alpha = a->planes[VPX_PLANE_Y];
            converter.alphaStride = a->stride[VPX_PLANE_Y];
            converter.alphaMode = kYCbCrAlphaPresent | kYCbCrAlphaOwnPlane;
        }
        else if (PixelFormatHasAlpha(m_Attributes.GetPixelFormat()))
            converter.alphaMode = kYCbCrAlphaPresent;
        // The conversion reads no further than the picture holds.
        ImageReference target = image;
        target.width = std::min<int32_t>(target.width, static_cast<int32_t>(converter.alphaMode == kYCbCrAlphaPresent ? p->d_w / 2 : p->d_w));
        target.height = std::min<int32_t>(target.height, static_cast<int32_t>(p->d_h));
        ConvertYCbCrToRGBA(converter, target);
    }
    AdvanceFrame(info);
    return true;
}

bool VP8VideoMedia::DecodeFrameYCbCr(ImageReference& yPlane, ImageReference& uPlane, ImageReference& vPlane, VideoFrameInfo* info)
{
    bool decoded = false;
    if (!m_IsOpen || m_OpenMode != 'r' || yPlane.pixels == nullptr || uPlane.pixels == nullptr || vPlane.pixels == nullptr || !ReadPicture(decoded))
        return false;
    if (decoded)
    {
        const vpx_image_t* p = m_State->picture;
        // What is copied is the smallest of the picture, its planes and the images.
        CopyPlane(p->planes[VPX_PLANE_Y], p->stride[VPX_PLANE_Y], p->d_w, p->d_h, yPlane, 0);
        const uint32_t chromaWidth = p->x_chroma_shift != 0 ? (p->d_w + 1) >> p->x_chroma_shift : p->d_w;
        const uint32_t chromaHeight = p->y_chroma_shift != 0 ? (p->d_h + 1) >> p->y_chroma_shift : p->d_h;
        CopyPlane(p->planes[VPX_PLANE_U], p->stride[VPX_PLANE_U], chromaWidth, chromaHeight, uPlane, 0);
        CopyPlane(p->planes[VPX_PLANE_V], p->stride[VPX_PLANE_V], chromaWidth, chromaHeight, vPlane, 0);
        if (const vpx_image_t* a = m_State->alphaPicture)
            CopyPlane(a->planes[VPX_PLANE_Y], a->stride[VPX_PLANE_Y], std::min(a->d_w, p->d_w), std::min(a->d_h, p->d_h), yPlane, static_cast<int32_t>(p->d_w));
    }
    AdvanceFrame(info);
    return true;
}

bool VP8VideoMedia::SeekToFrame(int64_t frame)
{
    State& s = *m_State;
    if (!m_IsOpen || m_OpenMode != 'r' || frame < 0 || frame >= m_FrameCount)
        return false;
    if (frame == m_CurrentFrame)
        return true;
    const mkvparser::Cues* cues = s.segment->GetCues();
    if (cues == nullptr)
        return false;
    const long long target = static_cast<long long>(FrameToTime(frame) * static_cast<double>(kNanoseconds));
    while (!cues->DoneParsing())
    {
        cues->LoadCuePoint();
        const mkvparser::CuePoint* last = cues->GetLast();
        if (last != nullptr && last->GetTime(s.segment) >= target)
            break;
    }
    const mkvparser::CuePoint* point = nullptr;
    const mkvparser::CuePoint::TrackPosition* position = nullptr;
    if (!cues->Find(target, s.videoTrack, point, position))
        return false;
    const mkvparser::BlockEntry* entry = cues->GetBlock(point, position);
    if (entry == nullptr || entry->EOS())
        return false;
    SuspendAudio();
    s.cluster = entry->GetCluster();
    s.entry = entry;
    s.frameIndex = 0;
    const long long blockTime = entry->GetBlock()->GetTime(entry->GetCluster());
    const int64_t toDecode = TimeToFrame(static_cast<double>(target - blockTime) / static_cast<double>(kNanoseconds));
    for (int64_t i = 0; i < toDecode; ++i)
    {
        const int result = ReadFrame();
        if (result < 0)
            break;
        if (result == 0)
            DecodePackets(false);
    }
    m_CurrentTime = FrameToTime(frame);
    m_CurrentFrame = frame;
    ResumeAudio();
    return true;
}

bool VP8VideoMedia::SkipFrames(int64_t count)
{
    if (count == 0)
        return true;
    SuspendAudio();
    for (int64_t i = 0; i < count; ++i)
    {
        const int result = ReadFrame();
        if (result < 0)
            return false;
        if (result == 0)
            DecodePackets(false);
        ++m_CurrentFrame;
        m_CurrentTime += 1.0 / m_Attributes.GetFrameRate();
    }
    ResumeAudio();
    return true;
}

bool VP8VideoMedia::Rewind()
{
    State& s = *m_State;
    if (!m_IsOpen || m_OpenMode != 'r' || s.videoTrack == nullptr)
        return false;
    const mkvparser::BlockEntry* entry = nullptr;
    s.videoTrack->Seek(0, entry);
    if (entry != nullptr && !entry->EOS())
    {
        s.cluster = entry->GetCluster();
        s.entry = entry;
    }
    else
    {
        s.cluster = s.segment->GetFirst();
        s.entry = nullptr;
    }
    s.frameIndex = 0;
    m_CurrentFrame = 0;
    m_CurrentTime = 0;
    for (VP8AudioTrack* track : s.audioTracks)
        if (track != nullptr)
            track->Restart();
    return true;
}

double VP8VideoMedia::GetDuration() const
{
    const double rate = m_Attributes.GetFrameRate();
    return rate > 0 ? static_cast<double>(m_FrameCount) / rate : 0.0;
}

int64_t VP8VideoMedia::TimeToFrame(double seconds) const { return static_cast<int64_t>(m_Attributes.GetFrameRate() * seconds + 0.5); }

double VP8VideoMedia::FrameToTime(int64_t frame) const
{
    const double rate = m_Attributes.GetFrameRate();
    return rate > 0 ? static_cast<double>(frame) / rate : 0.0;
}
} // namespace video
