// Stand-in for the media kit the shell and the engine's native video playback play movies with,
// over FFmpeg (libavformat, libavcodec, libswscale, libswresample): URL assets with their tracks
// and key statuses, player items with their tracks, outputs, audio mix and notices, players whose
// clock runs from a media clock, BGRA video outputs by item time, audio processing taps, a
// resource loader that serves URLs of a custom scheme from its delegate (read by FFmpeg through an
// AVIOContext), and an asset reader that decodes a file's video frames to BGRA.
// Nothing is shown headless: a playing player decodes each video frame when its time comes and
// drops it, counting it, and reports the end of the item; a player that keeps its video frames
// (or whose item has a video output) also holds the newest frame shown, in BGRA.
// Done here: video and audio streams of local files, of http and https URLs (TLS peers verified,
// only the http, https, tcp, tls and file protocols) and of custom-scheme URLs; exact seeks,
// stepping, rate, end of item, audio taps (the item's own output stays silent: the kit has none).
// Not done here: audio output, external playback, stalls (a test posts the notice).
// Main thread, except the resource loader's delegate (its queue) and what the header says;
// work the kit finishes "later" goes to the main dispatch queue, which the shell's run loop drains
// (Tick).
#pragma once

#include "Platform/AVFoundation/CoreVideo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dispatch
{
class Queue;
}

namespace avf
{
// A media time: value / timescale seconds. Flags bit 0 marks a valid time.
struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    static MediaTime Make(int64_t value, int32_t timescale) { return { value, timescale, 1u, 0 }; }
    static MediaTime FromSeconds(double seconds, int32_t timescale = 600);
    static MediaTime Zero() { return Make(0, 1); }
    static MediaTime Invalid() { return {}; }
    bool IsValid() const { return (flags & 1u) != 0 && timescale > 0; }
    double Seconds() const { return IsValid() ? static_cast<double>(value) / timescale : 0.0; }
};
// Compares valid times by their value; an invalid time is earlier than every valid one.
int CompareMediaTime(const MediaTime& a, const MediaTime& b);

// Where players take the time from: a steady clock by default; tests advance a manual one.
class MediaClock
{
public:
    virtual ~MediaClock() = default;
    virtual double Now() = 0;
};
class ManualMediaClock : public MediaClock
{
public:
    double Now() override { return m_Now; }
    void Advance(double seconds) { m_Now += seconds; }

private:
    double m_Now = 0;
};
void SetMediaClock(std::shared_ptr<MediaClock> clock); // null: the steady clock

// The kit's main queue is the main dispatch queue (Platform/Dispatch): DispatchToMainQueue runs
// the work at the next Tick, or wherever else the main thread drains that queue.
void DispatchToMainQueue(std::function<void()> work);
// Advances every playing player to the clock's time, then runs the main queue's work. The
// shell's run loop calls it once per turn (every display tick, paused or not).
void Tick();

class URL
{
public:
    // "file:///a/b" and plain paths are file URLs; anything else with a scheme is remote.
    static URL FromString(const std::string& text);
    static URL FileURLWithPath(const std::string& path);
    bool IsFileURL() const { return m_File; }
    const std::string& AbsoluteString() const { return m_Text; }
    // The letters before "://" (empty for a plain path).
    std::string Scheme() const;
    // The local path of a file URL; the text itself otherwise (what FFmpeg opens).
    std::string OpenPath() const;
    bool Empty() const { return m_Text.empty(); }

private:
    std::string m_Text;
    bool m_File = false;
};

struct Error
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// A track's format: its media subtype as a big-endian four-character code and, when the
// container records it, the depth extension (bits per pixel); for audio the richest decodable
// format's channels per frame and sample rate.
struct FormatDescription
{
    uint32_t mediaSubType = 0;
    bool hasDepth = false;
    int32_t depth = 0;
    uint32_t channelsPerFrame = 0;
    double sampleRate = 0;
};

struct AssetTrack
{
    int32_t trackID = 0;
    bool video = false;
    double naturalWidth = 0, naturalHeight = 0;
    int32_t naturalTimeScale = 0;
    MediaTime timeRangeStart, timeRangeDuration;
    float nominalFrameRate = 0;
    std::string languageCode;
    std::vector<FormatDescription> formatDescriptions;
};

// ProRes 4444 ("ap4h") at depth 32 is the one video format that carries alpha; only the
// track's first format description counts.
bool VideoTrackHasAlpha(const AssetTrack& track);

enum KeyValueStatus { kKeyValueUnknown = 0, kKeyValueLoading = 1, kKeyValueLoaded = 2, kKeyValueFailed = 3 };

// Bytes handed on without a copy: the deallocator gets them back when the last holder lets go.
class Data
{
public:
    static std::shared_ptr<const Data> NoCopy(void* bytes, size_t length, std::function<void(void* bytes, size_t length)> deallocator);
    static std::shared_ptr<const Data> Copy(const void* bytes, size_t length);
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    const uint8_t* Bytes() const { return m_Bytes; }
    size_t Length() const { return m_Length; }

private:
    Data() = default;
    uint8_t* m_Bytes = nullptr;
    size_t m_Length = 0;
    std::function<void(void*, size_t)> m_Deallocator;
    std::vector<uint8_t> m_Owned;
};

// One request of the resource loader: what the asset wants to know (content information) and
// which bytes (the data request). The delegate answers on its queue: it fills the information,
// responds with data (in as many pieces as it likes) and finishes the request, or fails it.
// Thread-safe: the asset's reader waits for it on another thread.
class AssetResourceLoadingRequest
{
public:
    struct ContentInformation
    {
        std::string contentType;
        int64_t contentLength = 0;
        bool byteRangeAccessSupported = false;
    };
    AssetResourceLoadingRequest(const URL& url, bool wantsContentInformation, int64_t offset, int64_t length, bool wantsData);

    const URL& Request() const { return m_Url; }
    // Null when the request asks for none.
    ContentInformation* ContentInformationRequest() { return m_WantsInformation ? &m_Information : nullptr; }
    bool HasDataRequest() const { return m_WantsData; }
    int64_t RequestedOffset() const { return m_Offset; }
    int64_t RequestedLength() const { return m_Length; }
    void RespondWithData(std::shared_ptr<const Data> data);
    void FinishLoading();
    void FinishLoadingWithError(const Error& error);
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(); }
    bool IsFinished() const;
    // Waits until the request is finished or failed; true when it finished (the asset's side).
    bool WaitUntilDone();
    // The pieces responded so far, in order, and their byte count.
    std::vector<std::shared_ptr<const Data>> ResponseData() const;
    int64_t RespondedLength() const;
    ContentInformation Information() const;

private:
    URL m_Url;
    bool m_WantsInformation;
    bool m_WantsData;
    int64_t m_Offset, m_Length;
    ContentInformation m_Information;
    mutable std::mutex m_Mutex;
    std::vector<std::shared_ptr<const Data>> m_Data;
    int64_t m_Responded = 0;
    int32_t m_State = 0; // 0 open, 1 finished, 2 failed
    std::atomic<bool> m_Cancelled{ false };
    std::shared_ptr<struct LoadingSignal> m_Signal;
};

class AssetResourceLoader;
class AssetResourceLoaderDelegate
{
public:
    virtual ~AssetResourceLoaderDelegate() = default;
    // False refuses the request (it fails at once).
    virtual bool ShouldWaitForLoadingOfRequestedResource(AssetResourceLoader& loader, const std::shared_ptr<AssetResourceLoadingRequest>& request) = 0;
    virtual void DidCancelLoadingRequest(AssetResourceLoader&, const std::shared_ptr<AssetResourceLoadingRequest>&) {}
};

// Serves the asset's URLs of a scheme FFmpeg does not open: each read becomes a loading request
// handed to the delegate on its queue.
class AssetResourceLoader
{
public:
    void SetDelegate(AssetResourceLoaderDelegate* delegate, dispatch::Queue* queue);
    AssetResourceLoaderDelegate* Delegate() const;
    dispatch::Queue* DelegateQueue() const;
    // Hands the request to the delegate and waits for its answer; false when there is no
    // delegate, it refused, or it failed the request.
    bool Load(const std::shared_ptr<AssetResourceLoadingRequest>& request);

private:
    mutable std::mutex m_Mutex;
    AssetResourceLoaderDelegate* m_Delegate = nullptr;
    dispatch::Queue* m_Queue = nullptr;
};

class Asset
{
public:
    struct Options
    {
        bool preferPreciseDurationAndTiming = false;
    };
    // Null for a URL that names nothing (an empty text).
    static std::shared_ptr<Asset> URLAsset(const URL& url);
    static std::shared_ptr<Asset> URLAsset(const URL& url, const Options& options);

    const URL& Url() const { return m_Url; }
    const Options& GetOptions() const { return m_Options; }
    AssetResourceLoader& ResourceLoader() { return m_ResourceLoader; }
    // Opens the media; the completion runs on the main queue. Keys not asked for stay unknown.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    KeyValueStatus StatusOfValue(const std::string& key, Error* error) const;
    // The keys asked for by the loads so far, in order.
    const std::vector<std::string>& RequestedKeys() const { return m_RequestedKeys; }
    bool Playable() const { return m_Playable; }
    const std::vector<AssetTrack>& Tracks() const { return m_Tracks; }
    std::vector<AssetTrack> VideoTracks() const;
    std::vector<AssetTrack> AudioTracks() const;
    MediaTime Duration() const { return m_Duration; }

    // Makes an FFmpeg format context over the asset: a file or network URL opened by FFmpeg
    // (network URLs with their peers verified and only the allowed protocols), a custom-scheme
    // URL read through the resource loader. Null with the error text on failure.
    struct FormatContext;
    std::shared_ptr<FormatContext> OpenFormat(std::string* error);

private:
    void Load();
    URL m_Url;
    Options m_Options;
    AssetResourceLoader m_ResourceLoader;
    bool m_Loaded = false;
    bool m_Failed = false;
    Error m_Error;
    bool m_Playable = false;
    std::vector<AssetTrack> m_Tracks;
    MediaTime m_Duration;
    std::vector<std::string> m_RequestedKeys;
};

// Tests make key loads fail: the hook answers the status of a key for an asset (kKeyValueLoaded
// for what the media gave); null restores the media's own answers.
void SetAssetKeyStatusHook(std::function<KeyValueStatus(const Asset& asset, const std::string& key, KeyValueStatus loaded)> hook);

class Player;
struct SampleBuffer;

// ---- audio processing taps ------------------------------------------------------------------
struct AudioStreamBasicDescription
{
    double sampleRate = 0;
    uint32_t formatID = 0x6C70636D; // 'lpcm'
    uint32_t formatFlags = 0x29;    // float, packed, non-interleaved
    uint32_t bytesPerPacket = 4, framesPerPacket = 1, bytesPerFrame = 4;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 32;
};
struct AudioBuffer
{
    uint32_t numberChannels = 1;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};
struct AudioBufferList
{
    uint32_t numberBuffers = 0;
    AudioBuffer buffers[8];
};
struct MediaTimeRange
{
    MediaTime start, duration;
};

struct AudioProcessingTap;
typedef AudioProcessingTap* MTAudioProcessingTapRef;
struct MTAudioProcessingTapCallbacks
{
    int32_t version = 0;
    void* clientInfo = nullptr;
    void (*init)(MTAudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut) = nullptr;
    void (*finalize)(MTAudioProcessingTapRef tap) = nullptr;
    void (*prepare)(MTAudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* processingFormat) = nullptr;
    void (*unprepare)(MTAudioProcessingTapRef tap) = nullptr;
    void (*process)(MTAudioProcessingTapRef tap, long numberFrames, uint32_t flags, AudioBufferList* bufferListInOut, long* numberFramesOut,
                    uint32_t* flagsOut) = nullptr;
};
enum : uint32_t
{
    kMTAudioProcessingTapCreationFlag_PreEffects = 1,
    kMTAudioProcessingTapCreationFlag_PostEffects = 2,
};
// 0 and a tap of one reference; the init callback runs at once.
int32_t MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks* callbacks, uint32_t flags, MTAudioProcessingTapRef* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
// The source audio of the current process call, non-interleaved into the buffers.
int32_t MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferListInOut, uint32_t* flagsOut,
                                           MediaTimeRange* timeRangeOut, long* numberFramesOut);
void MTAudioProcessingTapRetain(MTAudioProcessingTapRef tap);
// The last release runs the finalize callback.
void MTAudioProcessingTapRelease(MTAudioProcessingTapRef tap);

struct AudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1;
    MediaTime time;
    // Retained while the parameters hold it.
    std::shared_ptr<AudioProcessingTap> audioTapProcessor;
    void SetAudioTapProcessor(MTAudioProcessingTapRef tap);
};

// A pixel-buffer output attached to an item: the newest frame the player showed, as a BGRA
// pixel buffer, for the item time a caller asks.
class PlayerItemVideoOutput
{
public:
    explicit PlayerItemVideoOutput(const CVPixelBufferAttributes& attributes) : m_Attributes(attributes) {}
    ~PlayerItemVideoOutput();
    const CVPixelBufferAttributes& Attributes() const { return m_Attributes; }
    // A frame not copied yet is there for the time.
    bool HasNewPixelBufferForItemTime(const MediaTime& time);
    // The newest frame at or before the time (+1 reference), or null; the display time when asked.
    CVPixelBuffer* CopyPixelBufferForItemTime(const MediaTime& time, MediaTime* displayTime);
    // The player's side: a frame it showed.
    void PushFrame(const SampleBuffer& frame);

private:
    CVPixelBufferAttributes m_Attributes;
    CVPixelBuffer* m_Frame = nullptr;
    MediaTime m_FrameTime;
    bool m_Copied = true;
};

class PlayerItem : public std::enable_shared_from_this<PlayerItem>
{
public:
    enum Status { kStatusUnknown = 0, kStatusReadyToPlay = 1, kStatusFailed = 2 };
    explicit PlayerItem(std::shared_ptr<Asset> asset);

    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }
    Status GetStatus() const { return m_Status; }
    const Error& GetError() const { return m_Error; }
    MediaTime Duration() const { return m_Status == kStatusReadyToPlay ? m_Asset->Duration() : MediaTime::Invalid(); }

    // Status observation; with initial, the observer is called once at once.
    int AddStatusObserver(std::function<void(Status)> observer, bool initial);
    void RemoveStatusObserver(int token);
    // The did-play-to-end notification.
    int AddDidPlayToEndObserver(std::function<void()> observer);
    void RemoveDidPlayToEndObserver(int token);

    void SetAudioMix(std::vector<AudioMixInputParameters> mix) { m_AudioMix = std::move(mix); }
    const std::vector<AudioMixInputParameters>& AudioMix() const { return m_AudioMix; }

    // The item's tracks (once ready) and whether each plays.
    struct Track
    {
        AssetTrack assetTrack;
        bool enabled = true;
    };
    const std::vector<Track>& Tracks() const { return m_Tracks; }
    void SetTrackEnabled(int32_t trackID, bool enabled);
    bool IsTrackEnabled(int32_t trackID) const;

    void AddOutput(std::shared_ptr<PlayerItemVideoOutput> output);
    void RemoveOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
    const std::vector<std::shared_ptr<PlayerItemVideoOutput>>& Outputs() const { return m_Outputs; }

    // The player's time, while a player has the item.
    MediaTime CurrentTime() const;
    void SeekToTime(const MediaTime& time);
    bool CanStepForward() const;
    void StepByCount(int32_t count);

    // The playback-stalled notification (posted by tests: nothing stalls here).
    int AddPlaybackStalledObserver(std::function<void()> observer);
    void RemovePlaybackStalledObserver(int token);
    void PostPlaybackStalled();

    // Called by the player.
    void BecomeReady();
    void PostDidPlayToEnd();
    void SetPlayer(Player* player) { m_Player = player; }
    Player* GetPlayer() const { return m_Player; }

private:
    std::shared_ptr<Asset> m_Asset;
    Status m_Status = kStatusUnknown;
    bool m_ReadyScheduled = false;
    Error m_Error;
    int m_NextToken = 1;
    std::vector<std::pair<int, std::function<void(Status)>>> m_StatusObservers;
    std::vector<std::pair<int, std::function<void()>>> m_EndObservers;
    std::vector<std::pair<int, std::function<void()>>> m_StallObservers;
    std::vector<AudioMixInputParameters> m_AudioMix;
    std::vector<Track> m_Tracks;
    std::vector<std::shared_ptr<PlayerItemVideoOutput>> m_Outputs;
    Player* m_Player = nullptr;
};

class Player
{
public:
    explicit Player(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::shared_ptr<PlayerItem>& CurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    // Current-item observation; with initial, the observer is called once at once.
    int AddCurrentItemObserver(std::function<void(const std::shared_ptr<PlayerItem>&)> observer, bool initial);
    void RemoveCurrentItemObserver(int token);

    void Play() { SetRate(1); }
    void Pause() { SetRate(0); }
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    MediaTime CurrentTime() const;
    void SeekToTime(const MediaTime& time);
    // An exact seek (tolerances of zero); the completion runs on the main queue, with false when
    // a later seek replaced this one first.
    void SeekToTime(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter, std::function<void(bool finished)> completion);
    // What the player does at the end of its item: 1 pause (the default), 2 nothing.
    enum ActionAtItemEnd { kActionAtItemEndAdvance = 0, kActionAtItemEndPause = 1, kActionAtItemEndNone = 2 };
    void SetActionAtItemEnd(ActionAtItemEnd action) { m_ActionAtItemEnd = action; }
    ActionAtItemEnd GetActionAtItemEnd() const { return m_ActionAtItemEnd; }
    // One frame on, paused.
    void StepForward(int32_t frames);
    void SetAllowsExternalPlayback(bool allow) { m_AllowsExternalPlayback = allow; }
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }

    // Decodes (and drops) every video frame whose time has come; at the end of the item the
    // player stops and the item posts its did-play-to-end notification, once.
    void Advance();

    // The video frames shown since the item was set, by presentation time in seconds.
    const std::vector<double>& PresentedFrameTimes() const { return m_PresentedFrames; }

    // With frames kept, the newest frame shown by each advance is converted to BGRA (one
    // conversion per advance, however many frames it passed); without (the default) shown
    // frames are only counted.
    void SetKeepsVideoFrames(bool keep) { m_KeepsFrames = keep; }
    // The newest kept frame: null before the first and after the item changes; a new buffer
    // for every kept frame, so a holder's copy stays as it was.
    const std::shared_ptr<const SampleBuffer>& CurrentVideoFrame() const { return m_Frame; }

private:
    struct Decoder;
    void OpenDecoder();
    void FeedAudioTaps();
    double ClockTime() const;
    std::shared_ptr<PlayerItem> m_Item;
    std::unique_ptr<Decoder> m_Decoder;
    float m_Rate = 0;
    double m_Position = 0;      // media seconds at m_ClockStart
    double m_ClockStart = 0;    // clock seconds when the rate last changed
    bool m_Ended = false;
    bool m_AllowsExternalPlayback = true;
    bool m_KeepsFrames = false;
    ActionAtItemEnd m_ActionAtItemEnd = kActionAtItemEndPause;
    uint64_t m_SeekGeneration = 0;
    std::shared_ptr<const SampleBuffer> m_Frame;
    std::vector<double> m_PresentedFrames;
    int m_NextToken = 1;
    std::vector<std::pair<int, std::function<void(const std::shared_ptr<PlayerItem>&)>>> m_ItemObservers;
};

// The initialisers that may answer no object, as the platform's answer nil: an item of an asset,
// a player of an item, a video output of pixel-buffer attributes. Each gives null for a null
// argument, and when the creation hook refuses it. Nothing here runs out of what the platform
// would: tests make creations fail through the hook (it answers whether the object is made;
// null makes every one).
enum class Creation { kPlayerItem, kPlayer, kVideoOutput };
std::shared_ptr<PlayerItem> InitPlayerItem(std::shared_ptr<Asset> asset);
std::unique_ptr<Player> InitPlayer(std::shared_ptr<PlayerItem> item);
std::shared_ptr<PlayerItemVideoOutput> InitPlayerItemVideoOutput(const CVPixelBufferAttributes& attributes);
void SetCreationHook(std::function<bool(Creation what)> hook);

// A decoded frame: BGRA rows without padding.
struct SampleBuffer
{
    MediaTime presentationTime;
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

constexpr uint32_t kPixelFormatBGRA = 1111970369; // 'BGRA'

class AssetReaderTrackOutput
{
public:
    AssetReaderTrackOutput(const AssetTrack& track, uint32_t pixelFormat);
    ~AssetReaderTrackOutput();
    void SetAlwaysCopiesSampleData(bool copies) { m_Copies = copies; }
    // The next frame, or null when there is none left (or the reader is not reading).
    std::shared_ptr<SampleBuffer> CopyNextSampleBuffer();

private:
    friend class AssetReader;
    struct Reader;
    AssetTrack m_Track;
    uint32_t m_PixelFormat;
    bool m_Copies = true;
    std::unique_ptr<Reader> m_Reader;
    class AssetReader* m_Owner = nullptr;
};

class AssetReader
{
public:
    enum Status { kUnknown = 0, kReading = 1, kCompleted = 2, kFailed = 3, kCancelled = 4 };
    // Null with the error for an asset that cannot be read (not a local, loaded asset).
    static std::shared_ptr<AssetReader> Create(std::shared_ptr<Asset> asset, Error* error);

    void SetTimeRange(const MediaTime& start, const MediaTime& duration);
    bool CanAddOutput(const AssetReaderTrackOutput& output) const;
    void AddOutput(std::shared_ptr<AssetReaderTrackOutput> output);
    bool StartReading();
    void CancelReading();
    Status GetStatus() const { return m_Status; }
    const Error& GetError() const { return m_Error; }

private:
    friend class AssetReaderTrackOutput;
    std::shared_ptr<Asset> m_Asset;
    MediaTime m_Start = MediaTime::Zero();
    MediaTime m_Duration;
    std::vector<std::shared_ptr<AssetReaderTrackOutput>> m_Outputs;
    Status m_Status = kUnknown;
    Error m_Error;
};

// The audio session's route-change notification (nothing changes routes on this machine; tests
// post it).
int AddAudioRouteChangeObserver(std::function<void()> observer);
void RemoveAudioRouteChangeObserver(int token);
void PostAudioRouteChange();
void SetAudioSessionActive(bool active);
} // namespace avf
