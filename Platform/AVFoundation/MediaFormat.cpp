/*
 * Opens a movie's bytes through FFmpeg, describes its streams as tracks and decodes audio into
 * processing taps. For a scheme FFmpeg does not open, its reads and seeks go through callbacks
 * that turn each read into a loading request. The request runs on the delegate's queue while the
 * reading thread blocks until it is finished. A decoder opens its own format context and must be
 * opened before it seeks or feeds. While it feeds, it lends each decoded piece to the tap, whose
 * process callback pulls the samples from there.
 */
#include "Platform/AVFoundation/MediaFormat.h"

#include "Platform/Dispatch/Dispatch.h"

// FFmpeg's headers are plain C and carry no C++ guards, so without this block the linker would
// look for mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace avf
{
namespace mediaformat
{
// The extern declarations in the header give these two external linkage; a const pointer at
// namespace scope would otherwise be local to this file.
const char* const kProtocolWhitelist = "http,https,tcp,tls,file";
const char* const kCertificateAuthorities = "/etc/ssl/certs/ca-certificates.crt";

// Adds to the caller's dictionary, allocating it when it is null. FFmpeg copies keys and values
// here, and the caller frees the dictionary after the open.
void SetNetworkOpenOptions(AVDictionary** options)
{
    av_dict_set(options, "protocol_whitelist", kProtocolWhitelist, 0);
    av_dict_set(options, "tls_verify", "1", 0);
    av_dict_set(options, "ca_file", kCertificateAuthorities, 0);
}

// Returns a reference, so assigning to the result installs the hook and assigning an empty
// function removes it. It is built on first use and starts out empty; no lock guards it.
std::function<KeyValueStatus(const Asset&, const std::string&, KeyValueStatus)>& KeyStatusHook()
{
    static std::function<KeyValueStatus(const Asset&, const std::string&, KeyValueStatus)> hook;
    return hook;
}

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The reads FFmpeg asks for of a scheme it does not open (and of which the resource loader's
// delegate serves the bytes), 64 KiB at a time.
constexpr int kReadBufferSize = 64 * 1024;
} // namespace mediaformat

using namespace mediaformat;

// What the read and seek callbacks share: FFmpeg hands it back as their opaque pointer, so it must
// live as long as the AVIOContext does.
struct ResourceReadState
{
    // Not owned: it points at the asset's own loader, so the asset has to outlive every read
    // through this state.
    AssetResourceLoader* loader = nullptr;
    URL url;
    int64_t position = 0;
    // Content length in bytes, or negative while unknown; then reads are not clamped and seeks
    // from the end fail.
    int64_t length = -1;
};

namespace mediaformat
{
// FFmpeg's read callback: fetches up to size bytes at the current position with one blocking
// request, and returns the count copied or a negative error. With a length of 100000 and the
// position at 65536, a read of 65536 is cut to 34464, and the next one returns end of file.
int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    ResourceReadState* state = static_cast<ResourceReadState*>(opaque);
    if (state->length >= 0 && state->position >= state->length)
        return AVERROR_EOF;
    // No request reaches past the content's length, as none does on the platform.
    if (state->length >= 0)
        size = static_cast<int>(std::min<int64_t>(size, state->length - state->position));
    // Asks for data only; the content information was fetched once, when the asset was opened.
    auto request = std::make_shared<AssetResourceLoadingRequest>(state->url, false, state->position, size, true);
    if (!state->loader->Load(request))
        return AVERROR(EIO);
    int copied = 0;
    for (const std::shared_ptr<const Data>& piece : request->ResponseData())
    {
        // The delegate may answer in several pieces, or with more than was asked. The clamp to the
        // room left keeps the copy inside FFmpeg's buffer.
        const int n = static_cast<int>(std::min<size_t>(piece->Length(), static_cast<size_t>(size - copied)));
        std::memcpy(buffer + copied, piece->Bytes(), static_cast<size_t>(n));
        copied += n;
        if (copied == size)
            break;
    }
    // A short answer is only a part: FFmpeg asks again for the rest.
    if (copied == 0)
        return AVERROR_EOF;
    // Advances by what arrived, not by what was asked, so the next read continues right after a
    // short answer.
    state->position += copied;
    return copied;
}

// Only moves the position; no request is made until the next read. A position at or past a known
// length is accepted here and shows up as end of file in the read.
int64_t SeekPacket(void* opaque, int64_t offset, int whence)
{
    ResourceReadState* state = static_cast<ResourceReadState*>(opaque);
    // AVSEEK_FORCE is a flag that may be combined with the mode, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE)
    {
    case AVSEEK_SIZE:
        // A size query leaves the position alone. A negative length tells FFmpeg that the size is
        // not known.
        return state->length;
    case SEEK_SET:
        state->position = offset;
        break;
    case SEEK_CUR:
        state->position += offset;
        break;
    case SEEK_END:
        if (state->length < 0)
            return -1;
        state->position = state->length + offset;
        break;
    default:
        return -1;
    }
    return state->position;
}
} // namespace mediaformat

// Closes the demuxer first, since it may still use the I/O context. FFmpeg does not free a
// caller's own I/O context, so that follows here; the reader state is a member and goes last,
// after this body.
Asset::FormatContext::~FormatContext()
{
    avformat_close_input(&format);
    if (io != nullptr)
    {
        // Freed through the context, not through the pointer first allocated, because FFmpeg may
        // have replaced the buffer. Freeing the context does not free its buffer.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

// Gives each caller a new, independent context, or null with the reason in error, which must not
// be null. Blocks on the network or on the delegate. Stream details are not probed here; a caller
// that needs them calls avformat_find_stream_info.
std::shared_ptr<Asset::FormatContext> Asset::OpenFormat(std::string* error)
{
    auto context = std::make_shared<FormatContext>();
    const std::string scheme = m_Url.Scheme();
    std::string lower = scheme;
    // Schemes compare without regard to case. The lambda takes unsigned char because tolower is
    // undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A URL without a scheme counts as a file path and goes to FFmpeg, as do file, http and https
    // in either case.
    const bool served = !scheme.empty() && lower != "file" && lower != "http" && lower != "https";
    AVDictionary* options = nullptr;
    if (served)
    {
        // Bytes the resource loader's delegate serves: first what the content is, then ranges.
        context->reader = std::make_shared<ResourceReadState>();
        // A raw pointer into this asset: the returned context must not be read once the asset is
        // gone.
        context->reader->loader = &m_ResourceLoader;
        context->reader->url = m_Url;
        // Asks for the content information along with the first two bytes, and waits for the
        // answer, because the length must be known before the clamps in the read callback can
        // work.
        auto information = std::make_shared<AssetResourceLoadingRequest>(m_Url, true, 0, 2, true);
        if (!m_ResourceLoader.Load(information))
        {
            *error = "the resource loader did not load the resource";
            return nullptr;
        }
        context->reader->length = information->Information().contentLength;
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
        // The zero makes the context read-only, hence no write callback. From here on the context
        // owns the buffer.
        context->io = avio_alloc_context(buffer, kReadBufferSize, 0, context->reader.get(), &ReadPacket, nullptr, &SeekPacket);
        context->format = avformat_alloc_context();
        if (context->io == nullptr || context->format == nullptr)
        {
            if (context->io == nullptr)
                av_free(buffer);
            *error = "out of memory";
            return nullptr;
        }
        // With pb already set, FFmpeg reads through it and does not open the URL itself; the path
        // passed below then only names the input.
        context->format->pb = context->io;
    }
    else
    {
        // Network URLs: only the protocols a movie needs, TLS peers checked.
        mediaformat::SetNetworkOpenOptions(&options);
    }
    const std::string path = served ? m_Url.AbsoluteString() : m_Url.OpenPath();
    const int rc = avformat_open_input(&context->format, path.c_str(), nullptr, &options);
    // The open leaves the options it did not use in the dictionary, so it is freed on success and
    // on failure alike.
    av_dict_free(&options);
    if (rc < 0)
    {
        *error = AvError(rc);
        context->format = nullptr; // freed by the failed open
        return nullptr;
    }
    return context;
}

namespace mediaformat
{
// Reads only what the demuxer already knows; nothing is decoded and no packets are read. The index
// must be below nb_streams, as it is not checked here.
AssetTrack DescribeTrack(AVFormatContext* format, unsigned streamIndex)
{
    const AVStream* stream = format->streams[streamIndex];
    const AVCodecParameters* p = stream->codecpar;
    AssetTrack track;
    // Track IDs start at 1, so stream 0 is track 1; the audio decoder subtracts the 1 again to
    // find its stream.
    track.trackID = static_cast<int32_t>(streamIndex + 1);
    track.video = p->codec_type == AVMEDIA_TYPE_VIDEO;
    if (track.video)
    {
        track.naturalWidth = p->width;
        track.naturalHeight = p->height;
        // A zero denominator means the rate is unknown and would divide by zero; such a track
        // reports 0.
        track.nominalFrameRate = stream->avg_frame_rate.den != 0 ? static_cast<float>(av_q2d(stream->avg_frame_rate)) : 0.0f;
    }
    // A time base of 1/600 gives 600 directly. Otherwise the reciprocal is truncated: 1001/30000
    // gives 29. The floor of 1e-9 avoids a division by zero and keeps the result within int32_t.
    track.naturalTimeScale = stream->time_base.num == 1 ? stream->time_base.den : static_cast<int32_t>(1.0 / std::max(av_q2d(stream->time_base), 1e-9));
    track.timeRangeStart = MediaTime::Zero();
    // Prefers the stream's own duration, then the container's, which is in microseconds, then
    // zero. A stream duration of 1500 at a time base of 1/600 becomes 2.5 seconds.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        track.timeRangeDuration = MediaTime::FromSeconds(static_cast<double>(stream->duration) * av_q2d(stream->time_base), 1000000);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        track.timeRangeDuration = MediaTime::Make(format->duration, AV_TIME_BASE);
    else
        track.timeRangeDuration = MediaTime::Zero();
    if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
        track.languageCode = language->value;
    FormatDescription description;
    if (p->codec_tag != 0)
    {
        // The container's tag is stored little-endian; the subtype reads as written.
        const uint32_t tag = p->codec_tag;
        // Reverses the four bytes: avc1 is stored as 0x31637661 and becomes 0x61766331, which
        // spells the tag from the high byte down.
        description.mediaSubType = ((tag & 0xFF) << 24) | ((tag & 0xFF00) << 8) | ((tag >> 8) & 0xFF00) | (tag >> 24);
        description.hasDepth = track.video && p->bits_per_coded_sample > 0;
        description.depth = p->bits_per_coded_sample;
    }
    if (!track.video)
    {
        description.channelsPerFrame = static_cast<uint32_t>(std::max(p->ch_layout.nb_channels, 0));
        description.sampleRate = p->sample_rate;
    }
    // An audio track gets a description even without a tag, for its channels and rate; a video
    // track without a tag gets none.
    if (p->codec_tag != 0 || !track.video)
        track.formatDescriptions.push_back(description);
    return track;
}

// ---- audio into taps -------------------------------------------------------------------------------

struct AudioTrackDecoder::State
{
    // The decoder's own demuxer, so its reads and seeks do not move the position of another reader
    // of the asset.
    std::shared_ptr<Asset::FormatContext> source;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    int channels = 0;
    int rate = 0;
    // End time of the last decoded frame, or the target of the last seek; feeding stops once it
    // reaches the requested time.
    double decodedUntil = 0; // seconds
    // Frames that end at or before this time, in seconds, are decoded but not handed to the tap.
    double skipBefore = 0;
    bool ended = false;
    // Decoded samples, one float vector per channel; the tap's source pointers lead into these
    // during a process call.
    std::vector<std::vector<float>> planes;
    std::vector<std::vector<float>> silent; // the tap's output: nothing is heard of it

    // Each free function accepts a null pointer, so a half-finished open cleans up here too. The
    // source is a member and closes after the codec is gone.
    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
    }
};

AudioTrackDecoder::AudioTrackDecoder() : m_State(std::make_unique<State>()) {}
AudioTrackDecoder::~AudioTrackDecoder() = default;

// Returns false at the first step that fails and leaves the state partly filled for the destructor
// to release.
bool AudioTrackDecoder::Open(Asset& asset, int32_t trackID)
{
    State& s = *m_State;
    std::string error;
    s.source = asset.OpenFormat(&error);
    if (!s.source || avformat_find_stream_info(s.source->format, nullptr) < 0)
        return false;
    s.stream = trackID - 1;
    if (s.stream < 0 || static_cast<unsigned>(s.stream) >= s.source->format->nb_streams)
        return false;
    const AVStream* stream = s.source->format->streams[s.stream];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    s.codec = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, stream->codecpar) < 0 || avcodec_open2(s.codec, decoder, nullptr) < 0)
        return false;
    s.channels = s.codec->ch_layout.nb_channels;
    s.rate = s.codec->sample_rate;
    if (s.channels <= 0 || s.rate <= 0)
        return false;
    // Channel layout and rate are the same on both sides; only the sample format changes, to
    // planar float. So a frame of 1024 samples converts to 1024 samples.
    if (swr_alloc_set_opts2(&s.resampler, &s.codec->ch_layout, AV_SAMPLE_FMT_FLTP, s.rate, &s.codec->ch_layout, s.codec->sample_fmt, s.rate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0)
        return false;
    s.timeBase = av_q2d(stream->time_base);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    s.planes.assign(static_cast<size_t>(s.channels), {});
    s.silent.assign(static_cast<size_t>(s.channels), {});
    return s.packet != nullptr && s.frame != nullptr;
}

void AudioTrackDecoder::Seek(double seconds)
{
    State& s = *m_State;
    if (!s.source || s.codec == nullptr)
        return;
    // Seeks in the stream's time units: 2.0 seconds at a time base of 1/48000 is 96000. The
    // backward flag lands at or before the target, and skipBefore drops the frames that come too
    // early.
    av_seek_frame(s.source->format, s.stream, static_cast<int64_t>(seconds / s.timeBase), AVSEEK_FLAG_BACKWARD);
    // The decoder may still hold frames from the old position. Flushing also lets it accept
    // packets again after it was drained at the end.
    avcodec_flush_buffers(s.codec);
    s.decodedUntil = seconds;
    s.skipBefore = seconds;
    s.ended = false;
}

// Decodes frame by frame until the decoded end reaches untilSeconds. Frames are handed over whole,
// so the tap may get samples past that time, or before a seek target that falls inside a frame.
// The next call goes on from there. Process callbacks run on the calling thread.
void AudioTrackDecoder::FeedTap(AudioProcessingTap* tap, double untilSeconds)
{
    State& s = *m_State;
    if (tap == nullptr || s.codec == nullptr)
        return;
    // Prepare runs once per tap, not once per decoder, and before its first process call. The flag
    // also decides whether unprepare runs on the last release.
    if (!tap->prepared)
    {
        AudioStreamBasicDescription format;
        format.sampleRate = s.rate;
        format.channelsPerFrame = static_cast<uint32_t>(s.channels);
        tap->maxFrames = 4096;
        if (tap->callbacks.prepare != nullptr)
            tap->callbacks.prepare(tap, tap->maxFrames, &format);
        tap->prepared = true;
    }
    while (!s.ended && s.decodedUntil < untilSeconds)
    {
        int rc = avcodec_receive_frame(s.codec, s.frame);
        if (rc == AVERROR(EAGAIN))
        {
            if (av_read_frame(s.source->format, s.packet) < 0)
            {
                // No more packets: a null packet makes the decoder give up the frames it still
                // holds. A frame received here falls through to the normal handling; later rounds
                // fetch the rest until the decoder reports its end.
                avcodec_send_packet(s.codec, nullptr);
                s.ended = avcodec_receive_frame(s.codec, s.frame) < 0;
                if (s.ended)
                    break;
            }
            else
            {
                // The demuxer returns packets of every stream; those of other tracks are dropped.
                if (s.packet->stream_index == s.stream)
                    avcodec_send_packet(s.codec, s.packet);
                av_packet_unref(s.packet);
                continue;
            }
        }
        else if (rc < 0)
        {
            s.ended = true;
            break;
        }
        const int64_t pts = s.frame->best_effort_timestamp != AV_NOPTS_VALUE ? s.frame->best_effort_timestamp : 0;
        const double start = pts * s.timeBase;
        const int frames = s.frame->nb_samples;
        // 1024 samples at 48000 Hz starting at 1.0 s move the decoded end to about 1.0213 s.
        s.decodedUntil = start + static_cast<double>(frames) / s.rate;
        if (s.decodedUntil <= s.skipBefore)
            continue;
        for (auto& plane : s.planes)
            plane.resize(static_cast<size_t>(frames));
        std::vector<uint8_t*> out(static_cast<size_t>(s.channels));
        for (int c = 0; c < s.channels; ++c)
            out[c] = reinterpret_cast<uint8_t*>(s.planes[c].data());
        const int converted = swr_convert(s.resampler, out.data(), frames, const_cast<const uint8_t**>(s.frame->extended_data), frames);
        for (int offset = 0; converted > 0 && offset < converted;)
        {
            // Splits a long frame so that no call exceeds the maximum given to prepare: 10000
            // samples go out as 4096, 4096 and 1808.
            const long piece = std::min<long>(tap->maxFrames, converted - offset);
            std::vector<const float*> source(static_cast<size_t>(s.channels));
            AudioBufferList list;
            // The output list is filled for at most eight channels, while the source below still
            // points at all of them.
            list.numberBuffers = static_cast<uint32_t>(std::min(s.channels, 8));
            for (int c = 0; c < s.channels; ++c)
            {
                source[c] = s.planes[c].data() + offset;
                if (c < 8)
                {
                    // Starts as silence, one buffer per channel. The tap may write its result
                    // here, which is then discarded.
                    s.silent[c].assign(static_cast<size_t>(piece), 0.0f);
                    list.buffers[c].numberChannels = 1;
                    list.buffers[c].dataByteSize = static_cast<uint32_t>(piece * 4);
                    list.buffers[c].data = s.silent[c].data();
                }
            }
            // Valid only during the process call: it points into a local vector, so it is cleared
            // right after, and asking for source audio outside the call fails.
            tap->source = source.data();
            tap->sourceChannels = static_cast<uint32_t>(s.channels);
            tap->sourceFrames = piece;
            long framesOut = 0;
            uint32_t flagsOut = 0;
            if (tap->callbacks.process != nullptr)
                tap->callbacks.process(tap, piece, 0, &list, &framesOut, &flagsOut);
            tap->source = nullptr;
            tap->sourceFrames = 0;
            offset += static_cast<int>(piece);
        }
    }
}
} // namespace mediaformat

// ---- data, loading requests, the resource loader ------------------------------------------------------

std::shared_ptr<const Data> Data::NoCopy(void* bytes, size_t length, std::function<void(void*, size_t)> deallocator)
{
    std::shared_ptr<Data> data(new Data());
    data->m_Bytes = static_cast<uint8_t*>(bytes);
    data->m_Length = length;
    data->m_Deallocator = std::move(deallocator);
    return data;
}

std::shared_ptr<const Data> Data::Copy(const void* bytes, size_t length)
{
    std::shared_ptr<Data> data(new Data());
    data->m_Owned.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    data->m_Bytes = data->m_Owned.data();
    data->m_Length = length;
    return data;
}

Data::~Data()
{
    // Only wrapped bytes can have a deallocator; copied ones are freed with their vector.
    if (m_Deallocator)
        m_Deallocator(m_Bytes, m_Length);
}

// Starts at zero, so a wait blocks until the request is finished one way or the other.
struct LoadingSignal
{
    dispatch::Semaphore done{ 0 };
};

AssetResourceLoadingRequest::AssetResourceLoadingRequest(const URL& url, bool wantsContentInformation, int64_t offset, int64_t length, bool wantsData)
    : m_Url(url), m_WantsInformation(wantsContentInformation), m_WantsData(wantsData), m_Offset(offset), m_Length(length),
      m_Signal(std::make_shared<LoadingSignal>())
{
}

// May be called several times, and the pieces keep their order. Null data, or data that comes
// after the request is finished, is ignored.
void AssetResourceLoadingRequest::RespondWithData(std::shared_ptr<const Data> data)
{
    if (!data)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_State != 0)
        return;
    m_Responded += static_cast<int64_t>(data->Length());
    m_Data.push_back(std::move(data));
}

// The state is 0 while loading, 1 when loaded and 2 when failed. Only the first finish changes it,
// so the signal is given once.
void AssetResourceLoadingRequest::FinishLoading()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_State != 0)
            return;
        m_State = 1;
    }
    // Signalled after the lock is released, because the woken thread takes the same mutex to read
    // the state.
    m_Signal->done.Signal();
}

void AssetResourceLoadingRequest::FinishLoadingWithError(const Error&)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_State != 0)
            return;
        m_State = 2;
    }
    m_Signal->done.Signal();
}

// The flag is set before the waiter wakes, so it can be seen by then. Cancelling a request that is
// already loaded sets the flag but leaves it loaded.
void AssetResourceLoadingRequest::Cancel()
{
    m_Cancelled.store(true);
    FinishLoadingWithError(Error{ "Cancelled", "the request was cancelled" });
}

bool AssetResourceLoadingRequest::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_State != 0;
}

// Blocks without a timeout until the request is finished; true only if it loaded.
bool AssetResourceLoadingRequest::WaitUntilDone()
{
    m_Signal->done.Wait();
    m_Signal->done.Signal(); // a second wait returns too
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_State == 1;
}

// Copies the list of shared pointers, not the bytes, so the caller can read the pieces without
// holding the lock.
std::vector<std::shared_ptr<const Data>> AssetResourceLoadingRequest::ResponseData() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Data;
}

int64_t AssetResourceLoadingRequest::RespondedLength() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Responded;
}

AssetResourceLoadingRequest::ContentInformation AssetResourceLoadingRequest::Information() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Information;
}

void AssetResourceLoader::SetDelegate(AssetResourceLoaderDelegate* delegate, dispatch::Queue* queue)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    m_Queue = queue;
}

AssetResourceLoaderDelegate* AssetResourceLoader::Delegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate;
}

dispatch::Queue* AssetResourceLoader::DelegateQueue() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Queue;
}

// Returns true only once the request has loaded; without a delegate or queue it returns false and
// leaves the request unfinished. A delegate that accepts must finish the request, at once or later
// from another thread, or the caller waits forever.
bool AssetResourceLoader::Load(const std::shared_ptr<AssetResourceLoadingRequest>& request)
{
    AssetResourceLoaderDelegate* delegate = nullptr;
    dispatch::Queue* queue = nullptr;
    {
        // Takes both under one lock so they belong together, then releases it before the delegate
        // is called, which may itself use this loader.
        std::lock_guard<std::mutex> lock(m_Mutex);
        delegate = m_Delegate;
        queue = m_Queue;
    }
    if (delegate == nullptr || queue == nullptr)
        return false;
    // The delegate answers on its queue while this thread waits (the main thread keeps running
    // its queue meanwhile).
    dispatch::Sync(queue, [this, delegate, &request] {
        // If the delegate finished the request before refusing it, that first result stands.
        if (!delegate->ShouldWaitForLoadingOfRequestedResource(*this, request))
            request->FinishLoadingWithError(Error{ "Refused", "the delegate refused the request" });
    });
    return request->WaitUntilDone();
}

// ---- taps -------------------------------------------------------------------------------------------

int32_t MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks* callbacks, uint32_t, MTAudioProcessingTapRef* tapOut)
{
    if (callbacks == nullptr || tapOut == nullptr)
        return -50; // a parameter error
    AudioProcessingTap* tap = new AudioProcessingTap();
    tap->callbacks = *callbacks;
    if (tap->callbacks.init != nullptr)
        tap->callbacks.init(tap, tap->callbacks.clientInfo, &tap->storage);
    *tapOut = tap;
    return 0;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap) { return tap != nullptr ? tap->storage : nullptr; }

// Called from within a process callback: copies the current piece into the caller's buffers.
// Without a source it returns -1 and changes nothing.
int32_t MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferListInOut, uint32_t* flagsOut,
                                           MediaTimeRange*, long* numberFramesOut)
{
    if (tap == nullptr || bufferListInOut == nullptr || tap->source == nullptr)
        return -1;
    const long frames = std::min(numberFrames, tap->sourceFrames);
    for (uint32_t c = 0; c < bufferListInOut->numberBuffers && c < 8; ++c)
    {
        AudioBuffer& buffer = bufferListInOut->buffers[c];
        // Each buffer takes only what fits: with 1808 source frames, a 4096-byte buffer holds 1024
        // floats and gets 1024. Its byte size is then set to the amount that fitted.
        const long fits = std::min<long>(frames, buffer.dataByteSize / 4);
        if (buffer.data != nullptr && c < tap->sourceChannels)
            std::memcpy(buffer.data, tap->source[c], static_cast<size_t>(fits) * 4);
        buffer.dataByteSize = static_cast<uint32_t>(fits * 4);
    }
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (numberFramesOut != nullptr)
        *numberFramesOut = frames;
    return 0;
}

void MTAudioProcessingTapRetain(MTAudioProcessingTapRef tap)
{
    if (tap != nullptr)
        tap->references.fetch_add(1);
}

void MTAudioProcessingTapRelease(MTAudioProcessingTapRef tap)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference.
    if (tap == nullptr || tap->references.fetch_sub(1) != 1)
        return;
    // Undoes the setup in reverse: unprepare only if prepare was reached, then finalize, and both
    // while the tap still exists.
    if (tap->prepared && tap->callbacks.unprepare != nullptr)
        tap->callbacks.unprepare(tap);
    if (tap->callbacks.finalize != nullptr)
        tap->callbacks.finalize(tap);
    delete tap;
}

void AudioMixInputParameters::SetAudioTapProcessor(MTAudioProcessingTapRef tap)
{
    if (tap == nullptr)
    {
        audioTapProcessor.reset();
        return;
    }
    // Takes a reference of its own, so the caller may release its own afterwards. Taking it before
    // the old pointer is replaced keeps the tap alive when the same one is set again.
    MTAudioProcessingTapRetain(tap);
    // Copies of this pointer share that single tap reference; the deleter gives it back when the
    // last copy goes, rather than deleting the tap directly.
    audioTapProcessor = std::shared_ptr<AudioProcessingTap>(tap, [](AudioProcessingTap* t) { MTAudioProcessingTapRelease(t); });
}
} // namespace avf
