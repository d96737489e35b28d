/*
 * Plays and reads video files with FFmpeg behind an interface shaped like the system's
 * AVFoundation. An Asset loads a file's tracks, a PlayerItem reports through the main queue
 * whether it is ready, and Tick advances every live Player, which decodes the frames due by the
 * media clock, hands the newest as BGRA to the item's video outputs, feeds the audio taps, and
 * then lets the queued callbacks run. AssetReader pulls frames from the same kind of decoder
 * without a clock. Only the audio route observers are locked; players and Tick belong on one
 * thread.
 */
#include "Platform/AVFoundation/AVFoundation.h"

#include "Platform/AVFoundation/MediaFormat.h"
#include "Platform/Dispatch/Dispatch.h"

// FFmpeg's headers are plain C and declare no C linkage themselves; without this block the linker
// would look for C++ names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>

namespace avf
{
namespace avfoundation_detail
{
// Monotonic seconds, so a change of the system's date or time moves no playback position. Only
// differences between two readings mean anything.
class SteadyClock final : public MediaClock
{
public:
    double Now() override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

std::shared_ptr<MediaClock>& Clock()
{
    static std::shared_ptr<MediaClock> clock = std::make_shared<SteadyClock>();
    return clock;
}

// The live players, not owned: the constructor enters itself and the destructor takes itself out,
// so Tick never finds a deleted one.
std::vector<Player*> s_Players;

// FFmpeg's own informational lines stay off the console; its errors still show.
void QuietLibraryLog()
{
    // The log level is one setting for the whole process. Both Asset::Load and the decoder's Open
    // come here, whichever runs first.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// One video stream of a file, decoded frame after frame.
struct VideoStreamDecoder
{
    // Keeps the opened file alive; format below is only borrowed from it.
    std::shared_ptr<Asset::FormatContext> source;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0;
    // Set once the codec has been told that no more packets follow; Seek clears it.
    bool flushed = false;

    ~VideoStreamDecoder()
    {
        // These functions accept a null pointer, so a decoder whose Open stopped halfway is
        // released the same way.
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        format = nullptr; // the source closes it
    }

    // Fills the members step by step and leaves them partly filled on failure, so a decoder that
    // did not open must not be used with Next or Seek. The error pointer must not be null, as it
    // is written without a check.
    bool Open(Asset& asset, std::string* error)
    {
        QuietLibraryLog();
        source = asset.OpenFormat(error);
        if (!source)
            return false;
        format = source->format;
        int rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0)
        {
            *error = ErrorText(rc);
            return false;
        }
        const AVCodec* decoder = nullptr;
        // The two -1 mean no particular stream number and no related stream; the matching decoder
        // is handed back along with the index.
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || decoder == nullptr)
        {
            *error = "no decodable video stream";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        // rc gets a value from the last step only, so after a failure in an earlier one it would
        // be stale. That is why the message is a fixed text.
        if (codec == nullptr || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
            (rc = avcodec_open2(codec, decoder, nullptr)) < 0)
        {
            *error = "the video decoder could not be opened";
            return false;
        }
        // Seconds per tick of the stream's timestamps: with a time base of 1/90000, a timestamp of
        // 180000 means 2 seconds.
        timeBase = av_q2d(format->streams[stream]->time_base);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    // The next frame (kept in `frame`) and its presentation time; false at the end or on a
    // decoding error, which ends the stream here rather than looping on it.
    bool Next(double* seconds)
    {
        // Asks the codec for a frame first and feeds it one packet only when it wants more. A
        // packet may yield no frame yet, because frames can be stored out of order, or several, so
        // input and output are not paired.
        for (;;)
        {
            const int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0)
            {
                int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE)
                    pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : 0;
                // Times count from the stream's own start. With a start of 9000 and a time base of
                // 1/90000, a frame stamped 12000 is 3000 ticks in, or 1/30 second.
                const int64_t start = format->streams[stream]->start_time;
                if (start != AV_NOPTS_VALUE)
                    pts -= start;
                *seconds = pts * timeBase;
                return true;
            }
            // EAGAIN asks for more input, which is worth answering only before the flush. Every
            // other code, the end included, stops here.
            if (rc != AVERROR(EAGAIN) || flushed)
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0)
            {
                flushed = true;
                // An empty packet makes the codec give out the frames it still holds back for
                // reordering; without it the last pictures of a file would be lost.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            // Packets of other streams, such as audio, are read too and dropped here. Each packet
            // has to be released before the next read fills it again.
            av_packet_unref(packet);
        }
    }

    // Decoding can only start at a key frame, so this lands at or before the target and the first
    // frames from Next may be too early. Callers pass those over, the player with skipBefore and
    // the reader by its start time.
    void Seek(double seconds)
    {
        const int64_t ts = static_cast<int64_t>(seconds / timeBase);
        av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
        // Otherwise frames from the old position would still come out. The flush also ends the
        // draining begun at the end of the file, so the flag goes back with it.
        avcodec_flush_buffers(codec);
        flushed = false;
    }
};

// The frame converted to BGRA rows without padding; false when the scaler cannot take its format.
bool ConvertToBgra(SwsContext*& scale, const AVFrame* f, double seconds, SampleBuffer& out)
{
    // Returns the same context while size and format stay the same and a new one otherwise, so the
    // caller's pointer must take the result. The size is not changed, so point sampling is enough.
    scale = sws_getCachedContext(scale, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
        AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (scale == nullptr)
        return false;
    out.presentationTime = MediaTime::FromSeconds(seconds, 1000000);
    out.width = f->width;
    out.height = f->height;
    // Four bytes a pixel, with the cast first so that the product is not computed as int: 1920 x
    // 1080 takes 8294400 bytes.
    out.bgra.resize(static_cast<size_t>(f->width) * f->height * 4);
    uint8_t* planes[1] = { out.bgra.data() };
    const int strides[1] = { f->width * 4 };
    sws_scale(scale, f->data, f->linesize, 0, f->height, planes, strides);
    return true;
}

// Guards the token counter and the observer list below, so route changes may be observed and
// posted from different threads.
std::mutex s_RouteMutex;
int s_NextRouteToken = 1;
std::vector<std::pair<int, std::function<void()>>> s_RouteObservers;
} // namespace avfoundation_detail

using namespace avfoundation_detail;

// Rounds to the nearest tick instead of cutting off: 1/30 second at a timescale of 1000000 becomes
// 33333, and 2/30 becomes 66667.
MediaTime MediaTime::FromSeconds(double seconds, int32_t timescale)
{
    return Make(static_cast<int64_t>(std::llround(seconds * timescale)), timescale);
}

// An invalid time sorts before every valid one, and two invalid times are equal.
int CompareMediaTime(const MediaTime& a, const MediaTime& b)
{
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
    // Cross-multiplied in 128 bits so that differing timescales compare exactly.
    const __int128 l = static_cast<__int128>(a.value) * b.timescale;
    // For 1/2 against 500/1000 the products are 1 * 1000 and 500 * 2, so the two compare equal.
    const __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : l > r ? 1 : 0;
}

// Null brings the steady clock back. A player measures from a reading of the clock it had at its
// last change, so set the clock before one is playing, or its position jumps by the difference
// between the two clocks.
void SetMediaClock(std::shared_ptr<MediaClock> clock)
{
    Clock() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

void DispatchToMainQueue(std::function<void()> work) { dispatch::Async(dispatch::GetMainQueue(), std::move(work)); }

void Tick()
{
    // Works on a copy, because code called from Advance, such as an audio tap, may create or
    // destroy players. Each is looked up again before use, so one destroyed meanwhile is skipped,
    // and one created meanwhile waits for the next tick.
    const std::vector<Player*> players = s_Players;
    for (Player* p : players)
        if (std::find(s_Players.begin(), s_Players.end(), p) != s_Players.end())
            p->Advance();
    // Drained after the players, so a notice queued by this tick's Advance, such as the end of an
    // item, need not wait for the next one.
    dispatch::DrainMainQueue();
}

URL URL::FromString(const std::string& text)
{
    URL url;
    url.m_Text = text;
    const size_t colon = text.find("://");
    // A text without a scheme counts as a file path, and so does the scheme "file" in exactly this
    // spelling; any other scheme does not.
    url.m_File = colon == std::string::npos || text.compare(0, colon, "file") == 0;
    return url;
}

URL URL::FileURLWithPath(const std::string& path)
{
    URL url;
    url.m_Text = "file://" + path;
    url.m_File = true;
    return url;
}

std::string URL::Scheme() const
{
    const size_t colon = m_Text.find("://");
    return colon == std::string::npos ? std::string() : m_Text.substr(0, colon);
}

std::string URL::OpenPath() const
{
    if (m_File && m_Text.rfind("file://", 0) == 0)
        return m_Text.substr(7);
    return m_Text;
}

std::shared_ptr<Asset> Asset::URLAsset(const URL& url) { return URLAsset(url, Options()); }

std::shared_ptr<Asset> Asset::URLAsset(const URL& url, const Options& options)
{
    // An empty URL gives no asset. Otherwise the file is not opened yet, so a missing one shows up
    // only in Load.
    if (url.Empty())
        return nullptr;
    auto asset = std::shared_ptr<Asset>(new Asset());
    asset->m_Url = url;
    asset->m_Options = options;
    return asset;
}

void Asset::Load()
{
    if (m_Loaded)
        return;
    // Set before the work starts, which makes the first result final: after a failure later calls
    // return at once and the error stays.
    m_Loaded = true;
    QuietLibraryLog();
    std::string openError;
    std::shared_ptr<FormatContext> source = OpenFormat(&openError);
    int rc = source ? avformat_find_stream_info(source->format, nullptr) : -1;
    if (!source || rc < 0)
    {
        m_Failed = true;
        // If the file could not be opened at all, rc is only the placeholder -1 and the text comes
        // from openError instead.
        m_Error = { "The operation could not be completed", source ? ErrorText(rc) : openError };
        return;
    }
    AVFormatContext* format = source->format;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        // Subtitle and data streams never become tracks.
        if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AssetTrack track = mediaformat::DescribeTrack(format, i);
        m_Tracks.push_back(track);
        // One track with a decoder is enough to make the asset playable, even if another track has
        // none.
        if (avcodec_find_decoder(p->codec_id) != nullptr)
            m_Playable = true;
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        m_Duration = MediaTime::Make(format->duration, AV_TIME_BASE);
    else
        m_Duration = MediaTime::Zero();
}

// The load happens here, before the call returns; only the completion is deferred through the main
// queue, so it doesn't run inside the caller's own call.
void Asset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    m_RequestedKeys.insert(m_RequestedKeys.end(), keys.begin(), keys.end());
    Load();
    DispatchToMainQueue(std::move(completion));
}

KeyValueStatus Asset::StatusOfValue(const std::string& key, Error* error) const
{
    // A key that was never asked for stays unknown even when the asset has loaded, so the keys
    // passed to LoadValuesAsynchronously decide what can be queried.
    if (!m_Loaded || std::find(m_RequestedKeys.begin(), m_RequestedKeys.end(), key) == m_RequestedKeys.end())
        return kKeyValueUnknown;
    KeyValueStatus status = m_Failed ? kKeyValueFailed : kKeyValueLoaded;
    // The hook sees the real status and its answer replaces it, but only for keys that were
    // requested on a loaded asset.
    if (const auto& hook = mediaformat::KeyStatusHook())
        status = hook(*this, key, status);
    // A hook can report a failure on an asset that loaded well; m_Error is empty then, so a
    // general text is given. For any other status the caller's error is left untouched.
    if (status == kKeyValueFailed && error != nullptr)
        *error = m_Failed ? m_Error : Error{ "The operation could not be completed", "the key could not be loaded" };
    return status;
}

void SetAssetKeyStatusHook(std::function<KeyValueStatus(const Asset&, const std::string&, KeyValueStatus)> hook)
{
    mediaformat::KeyStatusHook() = std::move(hook);
}

namespace
{
std::function<bool(Creation)>& CreationHook()
{
    static std::function<bool(Creation)> hook;
    return hook;
}

// Without a hook everything may be created. A hook that answers false makes the matching Init
// function return null, as a failed creation would.
bool Creates(Creation what)
{
    const std::function<bool(Creation)>& hook = CreationHook();
    return !hook || hook(what);
}
} // namespace

std::shared_ptr<PlayerItem> InitPlayerItem(std::shared_ptr<Asset> asset)
{
    if (!asset || !Creates(Creation::kPlayerItem))
        return nullptr;
    return std::make_shared<PlayerItem>(std::move(asset));
}

std::unique_ptr<Player> InitPlayer(std::shared_ptr<PlayerItem> item)
{
    if (!item || !Creates(Creation::kPlayer))
        return nullptr;
    return std::make_unique<Player>(std::move(item));
}

std::shared_ptr<PlayerItemVideoOutput> InitPlayerItemVideoOutput(const CVPixelBufferAttributes& attributes)
{
    if (!Creates(Creation::kVideoOutput))
        return nullptr;
    return std::make_shared<PlayerItemVideoOutput>(attributes);
}

void SetCreationHook(std::function<bool(Creation)> hook)
{
    CreationHook() = std::move(hook);
}

std::vector<AssetTrack> Asset::VideoTracks() const
{
    std::vector<AssetTrack> out;
    std::copy_if(m_Tracks.begin(), m_Tracks.end(), std::back_inserter(out), [](const AssetTrack& t) { return t.video; });
    return out;
}

std::vector<AssetTrack> Asset::AudioTracks() const
{
    std::vector<AssetTrack> out;
    std::copy_if(m_Tracks.begin(), m_Tracks.end(), std::back_inserter(out), [](const AssetTrack& t) { return !t.video; });
    return out;
}

// --- Player item -------------------------------------------------------------------------

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset)
    : m_Asset(std::move(asset))
{
}

// With initial set, the observer runs before this returns, so during that first call its token is
// not known yet.
int PlayerItem::AddStatusObserver(std::function<void(Status)> observer, bool initial)
{
    // The status, end and stall lists draw from one counter, so a token is unique within the item,
    // but it is found only by the Remove function of its own list.
    const int token = m_NextToken++;
    m_StatusObservers.emplace_back(token, observer);
    if (initial)
        observer(m_Status);
    return token;
}

void PlayerItem::RemoveStatusObserver(int token)
{
    std::erase_if(m_StatusObservers, [token](const auto& o) { return o.first == token; });
}

int PlayerItem::AddDidPlayToEndObserver(std::function<void()> observer)
{
    const int token = m_NextToken++;
    m_EndObservers.emplace_back(token, std::move(observer));
    return token;
}

void PlayerItem::RemoveDidPlayToEndObserver(int token)
{
    std::erase_if(m_EndObservers, [token](const auto& o) { return o.first == token; });
}

void PlayerItem::BecomeReady()
{
    // An item settles its status once. If it later moves to another player, the status is kept and
    // the observers are not called again.
    if (m_ReadyScheduled)
        return;
    m_ReadyScheduled = true;
    // The item reports its status later, as the system's does; it may be gone by then.
    DispatchToMainQueue([weak = weak_from_this()] {
        const std::shared_ptr<PlayerItem> self = weak.lock();
        if (!self)
            return;
        Error error;
        // A key nobody requested reads as unknown and not as failed, so Playable is asked as well.
        // In that case error is still empty and the general text below is used.
        if (self->m_Asset->StatusOfValue("playable", &error) == kKeyValueFailed || !self->m_Asset->Playable())
        {
            self->m_Status = kStatusFailed;
            self->m_Error = error.localizedDescription.empty() ? Error{ "Cannot Open", "The media is not playable." } : error;
        }
        else
        {
            self->m_Status = kStatusReadyToPlay;
            self->m_Tracks.clear();
            for (const AssetTrack& track : self->m_Asset->Tracks())
                self->m_Tracks.push_back(Track{ track, true });
        }
        // Observers may add or remove observers while they run, so the loop uses a copy. One
        // removed during the round is therefore still called in it.
        const auto observers = self->m_StatusObservers;
        for (const auto& o : observers)
            o.second(self->m_Status);
    });
}

// The track list is filled when the item becomes ready, with every track enabled. Before that
// there is no entry to change and the call has no effect.
void PlayerItem::SetTrackEnabled(int32_t trackID, bool enabled)
{
    for (Track& track : m_Tracks)
        if (track.assetTrack.trackID == trackID)
            track.enabled = enabled;
}

bool PlayerItem::IsTrackEnabled(int32_t trackID) const
{
    for (const Track& track : m_Tracks)
        if (track.assetTrack.trackID == trackID)
            return track.enabled;
    // Also the answer before the item is ready, so such a track feeds no tap.
    return false;
}

void PlayerItem::AddOutput(std::shared_ptr<PlayerItemVideoOutput> output)
{
    // An output added twice would otherwise receive each frame twice.
    if (output && std::find(m_Outputs.begin(), m_Outputs.end(), output) == m_Outputs.end())
        m_Outputs.push_back(std::move(output));
}

void PlayerItem::RemoveOutput(const std::shared_ptr<PlayerItemVideoOutput>& output) { std::erase(m_Outputs, output); }

MediaTime PlayerItem::CurrentTime() const { return m_Player != nullptr ? m_Player->CurrentTime() : MediaTime::Zero(); }

void PlayerItem::SeekToTime(const MediaTime& time)
{
    if (m_Player != nullptr)
        m_Player->SeekToTime(time);
}

bool PlayerItem::CanStepForward() const { return m_Player != nullptr && m_Status == kStatusReadyToPlay && !m_Asset->VideoTracks().empty(); }

void PlayerItem::StepByCount(int32_t count)
{
    if (m_Player != nullptr && CanStepForward())
        m_Player->StepForward(count);
}

int PlayerItem::AddPlaybackStalledObserver(std::function<void()> observer)
{
    const int token = m_NextToken++;
    m_StallObservers.emplace_back(token, std::move(observer));
    return token;
}

void PlayerItem::RemovePlaybackStalledObserver(int token)
{
    std::erase_if(m_StallObservers, [token](const auto& o) { return o.first == token; });
}

void PlayerItem::PostPlaybackStalled()
{
    DispatchToMainQueue([weak = weak_from_this()] {
        const std::shared_ptr<PlayerItem> self = weak.lock();
        if (!self)
            return;
        const auto observers = self->m_StallObservers;
        for (const auto& o : observers)
            o.second();
    });
}

// Queued and not called directly, because Advance posts this in the middle of its own work and an
// observer may well seek or replace the item.
void PlayerItem::PostDidPlayToEnd()
{
    DispatchToMainQueue([weak = weak_from_this()] {
        const std::shared_ptr<PlayerItem> self = weak.lock();
        if (!self)
            return;
        const auto observers = self->m_EndObservers;
        for (const auto& o : observers)
            o.second();
    });
}

// --- Player ------------------------------------------------------------------------------

struct Player::Decoder
{
    VideoStreamDecoder video;
    bool opened = false;
    // True when no frame can follow: at the end of the stream, after a decoding error, or when no
    // video could be opened. Seeking clears it if the decoder is open.
    bool exhausted = false;
    std::optional<double> pending; // decoded, its time not yet come
    double skipBefore = 0;         // frames before a seek target are passed over, not shown
    AVFrame* shown = av_frame_alloc(); // the newest frame shown, referenced until converted
    double shownTime = 0;
    SwsContext* scale = nullptr;
    // The audio tracks a tap of the item's audio mix listens to, by track ID.
    std::vector<std::pair<int32_t, std::unique_ptr<mediaformat::AudioTrackDecoder>>> audio;
    ~Decoder()
    {
        sws_freeContext(scale);
        av_frame_free(&shown);
    }
};

Player::Player(std::shared_ptr<PlayerItem> item)
{
    s_Players.push_back(this);
    ReplaceCurrentItem(std::move(item));
}

Player::~Player()
{
    std::erase(s_Players, this);
    // Items are shared and can outlive the player. The back pointer is cleared only if it still
    // points here, as another player may have taken the item over.
    if (m_Item && m_Item->GetPlayer() == this)
        m_Item->SetPlayer(nullptr);
}

int Player::AddCurrentItemObserver(std::function<void(const std::shared_ptr<PlayerItem>&)> observer, bool initial)
{
    const int token = m_NextToken++;
    m_ItemObservers.emplace_back(token, observer);
    if (initial)
        observer(m_Item);
    return token;
}

void Player::RemoveCurrentItemObserver(int token)
{
    std::erase_if(m_ItemObservers, [token](const auto& o) { return o.first == token; });
}

void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    if (m_Item && m_Item->GetPlayer() == this)
        m_Item->SetPlayer(nullptr);
    m_Item = std::move(item);
    // The decoder belongs to the old item; Advance opens a new one when it is first needed. The
    // rate is not reset, so a playing player goes on with the new item once that is ready.
    m_Decoder.reset();
    m_Position = 0;
    m_ClockStart = ClockTime();
    m_Ended = false;
    m_Frame.reset();
    m_PresentedFrames.clear();
    if (m_Item)
    {
        m_Item->SetPlayer(this);
        m_Item->BecomeReady();
    }
    // Runs after all state has been switched, so an observer already sees the new item. The item
    // is null when the player was emptied.
    const auto observers = m_ItemObservers;
    for (const auto& o : observers)
        o.second(m_Item);
}

double Player::ClockTime() const
{
    return Clock()->Now();
}

// The time played so far is folded into m_Position first, while the old rate and clock start still
// hold; otherwise the new rate would apply to time already past. From position 10, after 4 seconds
// at rate 1, a change to rate 2 stores 14 and counts on from there.
void Player::SetRate(float rate)
{
    const double now = ClockTime();
    m_Position = CurrentTime().Seconds();
    m_ClockStart = now;
    m_Rate = rate;
}

MediaTime Player::CurrentTime() const
{
    // The position is computed on demand, not counted up: with m_Position 5, a clock start of 100,
    // a clock of 103 and rate 2 it is 5 + 3 * 2 = 11 seconds.
    double t = m_Position;
    if (m_Rate != 0)
        t += (ClockTime() - m_ClockStart) * m_Rate;
    // A player that does nothing at the end runs on past it until someone seeks.
    if (m_Item && m_Item->GetStatus() == PlayerItem::kStatusReadyToPlay && m_ActionAtItemEnd != kActionAtItemEndNone)
        t = std::min(t, m_Item->Duration().Seconds());
    return MediaTime::FromSeconds(std::max(t, 0.0), 1000000);
}

void Player::SeekToTime(const MediaTime& time)
{
    // Numbers the seeks, so the completion of an earlier one can tell that it was overtaken.
    ++m_SeekGeneration;
    m_Position = std::max(time.Seconds(), 0.0);
    m_ClockStart = ClockTime();
    m_Ended = false;
    // Without an open decoder only the position is kept, and OpenDecoder seeks there itself. The
    // decoded frame still waiting belongs to the old place and is dropped.
    if (m_Decoder && m_Decoder->opened)
    {
        m_Decoder->video.Seek(m_Position);
        m_Decoder->exhausted = false;
        m_Decoder->pending.reset();
        m_Decoder->skipBefore = m_Position;
    }
    if (m_Decoder)
        for (auto& track : m_Decoder->audio)
            track.second->Seek(m_Position);
}

void Player::SeekToTime(const MediaTime& time, const MediaTime&, const MediaTime&, std::function<void(bool finished)> completion)
{
    // Exact: the frames before the target are passed over, whatever the tolerances.
    SeekToTime(time);
    // Read after the seek above has raised it, so only a later seek makes the two numbers differ
    // and reports this one as not finished.
    const uint64_t generation = m_SeekGeneration;
    if (completion)
        DispatchToMainQueue([this, alive = std::weak_ptr<PlayerItem>(m_Item), generation, completion = std::move(completion)] {
            const std::shared_ptr<PlayerItem> item = alive.lock();
            // The order of the tests matters. A destroyed player has cleared the item's pointer to
            // it, so m_SeekGeneration is read only when the item still names this player.
            completion(item != nullptr && item->GetPlayer() == this && generation == m_SeekGeneration);
        });
}

void Player::StepForward(int32_t frames)
{
    if (!m_Item || m_Item->GetStatus() != PlayerItem::kStatusReadyToPlay)
        return;
    const std::vector<AssetTrack> video = m_Item->GetAsset()->VideoTracks();
    // 30 frames a second are assumed where the track states no rate.
    const double rate = !video.empty() && video[0].nominalFrameRate > 0 ? video[0].nominalFrameRate : 30.0;
    SetRate(0);
    // At 25 frames a second, 3 frames from 2.0 seconds lead to 2.12; the item's duration is the
    // limit.
    m_Position = std::min(m_Position + frames / rate, m_Item->Duration().Seconds());
    m_ClockStart = ClockTime();
    // The frame stepped to is shown though the player stands.
    m_Rate = 1e-9f;
    // Advance returns at once when the rate is 0. The tiny rate gets past that test, and what it
    // adds to the time vanishes when CurrentTime rounds to microseconds.
    Advance();
    m_Rate = 0;
}

void Player::OpenDecoder()
{
    m_Decoder = std::make_unique<Decoder>();
    std::string error;
    // An item without a decodable video stream still plays to its end, with nothing to show.
    m_Decoder->opened = m_Decoder->video.Open(*m_Item->GetAsset(), &error);
    // With nothing to decode, Advance skips its frame loop and the end depends on the time alone.
    m_Decoder->exhausted = !m_Decoder->opened;
    // The position may have been set before this decoder existed, by a seek or because the player
    // ran on without one.
    if (m_Decoder->opened && m_Position > 0)
    {
        m_Decoder->video.Seek(m_Position);
        m_Decoder->skipBefore = m_Position;
    }
}

void Player::FeedAudioTaps()
{
    Decoder& d = *m_Decoder;
    // The taps of the item's mix: a decoder for each new one, up to the current time.
    for (const AudioMixInputParameters& parameters : m_Item->AudioMix())
    {
        if (!parameters.audioTapProcessor || !m_Item->IsTrackEnabled(parameters.trackID))
            continue;
        auto found = std::find_if(d.audio.begin(), d.audio.end(), [&](const auto& entry) { return entry.first == parameters.trackID; });
        if (found == d.audio.end())
        {
            auto decoder = std::make_unique<mediaformat::AudioTrackDecoder>();
            // A failure is not remembered, so opening the track is tried again at the next
            // advance.
            if (!decoder->Open(*m_Item->GetAsset(), parameters.trackID))
                continue;
            // Starts at the last fixed position; FeedTap is then given the current time to go up
            // to.
            if (m_Position > 0)
                decoder->Seek(m_Position);
            d.audio.emplace_back(parameters.trackID, std::move(decoder));
            // Adding an entry can move the others in memory, so the iterator is taken anew.
            found = d.audio.end() - 1;
        }
        found->second->FeedTap(parameters.audioTapProcessor.get(), CurrentTime().Seconds());
    }
}

void Player::Advance()
{
    if (!m_Item || m_Item->GetStatus() != PlayerItem::kStatusReadyToPlay || m_Ended || m_Rate == 0)
        return;
    if (!m_Decoder)
        OpenDecoder();
    // Read once, so that every frame of this call is judged by the same moment.
    const double now = CurrentTime().Seconds();
    // A frame is due when its time has come; rounding of the media time must not hold one back.
    constexpr double kSlack = 1e-6;
    Decoder& d = *m_Decoder;
    const bool keep = m_KeepsFrames || !m_Item->Outputs().empty();
    bool shown = false;
    // Decodes all frames that have come due and keeps just the last. If 0.1 seconds passed since
    // the last tick, a video at 30 frames a second has about three due: each time is recorded, one
    // picture is converted.
    while (!d.exhausted)
    {
        if (!d.pending)
        {
            double pts = 0;
            if (!d.video.Next(&pts))
            {
                d.exhausted = true;
                break;
            }
            d.pending = pts;
        }
        // The frame stays pending for a later call. Its picture remains in the decoder's frame,
        // because Next is not called while one is pending.
        if (*d.pending > now + kSlack)
            break;
        // After a seek, decoding resumes at an earlier key frame; frames before the target only
        // serve to decode the later ones.
        if (*d.pending + kSlack >= d.skipBefore)
        {
            m_PresentedFrames.push_back(*d.pending);
            // Decoding the next frame reuses the decoder's frame: keep a reference to this one.
            if (keep && d.shown != nullptr)
            {
                // The reference to the previous frame must go first, since av_frame_ref expects an
                // empty frame and would leak the old one.
                av_frame_unref(d.shown);
                shown = av_frame_ref(d.shown, d.video.frame) == 0;
                d.shownTime = *d.pending;
            }
        }
        d.pending.reset();
    }
    if (shown)
    {
        // Conversion is costly, so it waits until the loop has settled which frame is the newest.
        // All outputs get the same picture.
        auto frame = std::make_shared<SampleBuffer>();
        if (ConvertToBgra(d.scale, d.shown, d.shownTime, *frame))
        {
            for (const std::shared_ptr<PlayerItemVideoOutput>& output : m_Item->Outputs())
                output->PushFrame(*frame);
            m_Frame = std::move(frame);
        }
        av_frame_unref(d.shown);
    }
    FeedAudioTaps();
    // Needs both the last frame decoded and the duration reached, as the sound may run longer than
    // the pictures. m_Ended then keeps the notice from being posted again until a seek or a new
    // item.
    if (d.exhausted && now + kSlack >= m_Item->Duration().Seconds())
    {
        m_Ended = true;
        if (m_ActionAtItemEnd != kActionAtItemEndNone)
            SetRate(0);
        m_Item->PostDidPlayToEnd();
    }
}

// --- Video outputs ----------------------------------------------------------------------

PlayerItemVideoOutput::~PlayerItemVideoOutput() { CVRelease(m_Frame); }

void PlayerItemVideoOutput::PushFrame(const SampleBuffer& frame)
{
    CVPixelBuffer* buffer = nullptr;
    // The new buffer is made before the old one is released, so if that fails the last frame stays
    // available.
    if (CVPixelBufferCreate(static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height), kCVPixelFormatType_32BGRA, m_Attributes, &buffer) !=
        kCVReturnSuccess)
        return;
    std::copy(frame.bgra.begin(), frame.bgra.begin() + std::min(frame.bgra.size(), buffer->bytes.size()), buffer->bytes.begin());
    CVRelease(m_Frame);
    m_Frame = buffer;
    m_FrameTime = frame.presentationTime;
    m_Copied = false;
}

bool PlayerItemVideoOutput::HasNewPixelBufferForItemTime(const MediaTime& time)
{
    // Allows a millisecond of difference: a frame at 2.0005 seconds already counts for the time
    // 2.0.
    return m_Frame != nullptr && !m_Copied && m_FrameTime.Seconds() <= time.Seconds() + 1e-3;
}

CVPixelBuffer* PlayerItemVideoOutput::CopyPixelBufferForItemTime(const MediaTime& time, MediaTime* displayTime)
{
    if (m_Frame == nullptr || m_FrameTime.Seconds() > time.Seconds() + 1e-3)
        return nullptr;
    m_Copied = true;
    if (displayTime != nullptr)
        *displayTime = m_FrameTime;
    // The caller gets a reference of its own and has to release it; a later PushFrame then drops
    // only the output's. The same frame can be copied again, as m_Copied affects only whether it
    // is reported as new.
    CVRetain(m_Frame);
    return m_Frame;
}

// --- Asset reader ------------------------------------------------------------------------

struct AssetReaderTrackOutput::Reader
{
    VideoStreamDecoder video;
    SwsContext* scale = nullptr;
    ~Reader() { sws_freeContext(scale); }
};

AssetReaderTrackOutput::AssetReaderTrackOutput(const AssetTrack& track, uint32_t pixelFormat)
    : m_Track(track)
    , m_PixelFormat(pixelFormat)
{
}

// Defined here because Reader is complete only in this file, and the member that owns it needs the
// full type to destroy it.
AssetReaderTrackOutput::~AssetReaderTrackOutput() = default;

std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Owner == nullptr || m_Owner->m_Status != AssetReader::kReading || !m_Reader)
        return nullptr;
    double pts = 0;
    // Without a valid duration the range is open, and the huge number stands in for an end that is
    // never reached.
    const double end = m_Owner->m_Duration.IsValid() ? m_Owner->m_Start.Seconds() + m_Owner->m_Duration.Seconds() : 1e300;
    for (;;)
    {
        // The status belongs to the reader, so reaching the end here stops its other outputs as
        // well.
        if (!m_Reader->video.Next(&pts) || pts > end + 1e-6)
        {
            m_Owner->m_Status = AssetReader::kCompleted;
            return nullptr;
        }
        // For a range from 2.0 lasting 1.0, decoding may resume at a key frame at 1.6. Frames up
        // to 2.0 are passed over here, and those from 2.0 through 3.0 are returned.
        if (pts + 1e-6 >= m_Owner->m_Start.Seconds())
            break;
    }
    auto sample = std::make_shared<SampleBuffer>();
    if (!ConvertToBgra(m_Reader->scale, m_Reader->video.frame, pts, *sample))
    {
        m_Owner->m_Status = AssetReader::kFailed;
        m_Owner->m_Error = { "The operation could not be completed", "the frame could not be converted" };
        return nullptr;
    }
    return sample;
}

std::shared_ptr<AssetReader> AssetReader::Create(std::shared_ptr<Asset> asset, Error* error)
{
    // The "tracks" key must have been requested and loaded on the asset beforehand; otherwise its
    // status is unknown and no reader is made.
    if (!asset || !asset->Url().IsFileURL() || asset->StatusOfValue("tracks", error) != kKeyValueLoaded)
    {
        if (error != nullptr && error->localizedDescription.empty())
            *error = { "Cannot Open", "The asset is not a loaded local file." };
        return nullptr;
    }
    auto reader = std::shared_ptr<AssetReader>(new AssetReader());
    reader->m_Asset = std::move(asset);
    return reader;
}

// The start is used when reading begins and both values again for each sample, so the range has to
// be set before StartReading.
void AssetReader::SetTimeRange(const MediaTime& start, const MediaTime& duration)
{
    m_Start = start;
    m_Duration = duration;
}

bool AssetReader::CanAddOutput(const AssetReaderTrackOutput& output) const
{
    // Outputs can join only before reading starts, and each belongs to one reader. Only video
    // tracks asked for as BGRA are taken, the one format the samples are converted to.
    return m_Status == kUnknown && output.m_Track.video && output.m_PixelFormat == kPixelFormatBGRA && output.m_Owner == nullptr;
}

void AssetReader::AddOutput(std::shared_ptr<AssetReaderTrackOutput> output)
{
    if (!output || !CanAddOutput(*output))
        return;
    output->m_Owner = this;
    m_Outputs.push_back(std::move(output));
}

bool AssetReader::StartReading()
{
    // A second call while reading gives true and opens nothing again. A reader that completed,
    // failed or was cancelled cannot be started anew.
    if (m_Status != kUnknown)
        return m_Status == kReading;
    for (auto& output : m_Outputs)
    {
        // Each output gets a decoder of its own, so several can be read at different speeds.
        output->m_Reader = std::make_unique<AssetReaderTrackOutput::Reader>();
        std::string error;
        if (!output->m_Reader->video.Open(*m_Asset, &error))
        {
            m_Status = kFailed;
            m_Error = { "The operation could not be completed", error };
            return false;
        }
        if (m_Start.Seconds() > 0)
            output->m_Reader->video.Seek(m_Start.Seconds());
    }
    m_Status = kReading;
    return true;
}

void AssetReader::CancelReading()
{
    // A reader that has completed or failed keeps that status; the decoders are let go in either
    // case.
    if (m_Status == kReading || m_Status == kUnknown)
        m_Status = kCancelled;
    for (auto& output : m_Outputs)
        output->m_Reader.reset();
}

// --- Audio session -----------------------------------------------------------------------

int AddAudioRouteChangeObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(s_RouteMutex);
    const int token = s_NextRouteToken++;
    s_RouteObservers.emplace_back(token, std::move(observer));
    return token;
}

void RemoveAudioRouteChangeObserver(int token)
{
    std::lock_guard<std::mutex> lock(s_RouteMutex);
    std::erase_if(s_RouteObservers, [token](const auto& o) { return o.first == token; });
}

void PostAudioRouteChange()
{
    std::vector<std::pair<int, std::function<void()>>> observers;
    {
        std::lock_guard<std::mutex> lock(s_RouteMutex);
        // Copied under the lock and called outside it, so an observer can add or remove observers
        // without waiting on a mutex its own thread holds. One removed in the meantime may still
        // get this call.
        observers = s_RouteObservers;
    }
    for (const auto& o : observers)
        o.second();
}

void SetAudioSessionActive(bool) {}

bool VideoTrackHasAlpha(const AssetTrack& track)
{
    if (track.formatDescriptions.empty())
        return false;
    const FormatDescription& first = track.formatDescriptions.front();
    // Only the first format description counts, and all three must hold: a stated depth, this
    // subtype, and a depth of 32. A track without descriptions has no alpha.
    return first.hasDepth && first.mediaSubType == 0x61703468u && first.depth == 32;
}

} // namespace avf
