// Stand-in for the media kit the shell plays full-screen movies with, over FFmpeg (libavformat,
// libavcodec, libswscale): URL assets with their tracks, player items and players whose clock
// runs from a media clock, and an asset reader that decodes a file's video frames to BGRA.
// Nothing is shown headless: a playing player decodes each video frame when its time comes
// and drops it, counting it, and reports the end of the item; a player that keeps its video
// frames also holds the newest frame shown, in BGRA (its video output).
// Done here: video streams of local files (or any URL FFmpeg opens), seeking, rate, end of item.
// Not done here: audio output (audio tracks are listed, not decoded), external playback.
// Main thread only; work the kit finishes "later" goes to its main queue, which the shell's run
// loop drains (Tick).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The kit's main queue. DispatchToMainQueue runs the work at the next Tick.
void DispatchToMainQueue(std::function<void()> work);
// Advances every playing player to the clock's time, then runs the queued work. The shell's
// run loop calls it once per turn (every display tick, paused or not).
void Tick();

class URL
{
public:
    // "file:///a/b" and plain paths are file URLs; anything else with a scheme is remote.
    static URL FromString(const std::string& text);
    static URL FileURLWithPath(const std::string& path);
    bool IsFileURL() const { return m_File; }
    const std::string& AbsoluteString() const { return m_Text; }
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
// container records it, the depth extension (bits per pixel).
struct FormatDescription
{
    uint32_t mediaSubType = 0;
    bool hasDepth = false;
    int32_t depth = 0;
};

struct AssetTrack
{
    int32_t trackID = 0;
    bool video = false;
    double naturalWidth = 0, naturalHeight = 0;
    std::vector<FormatDescription> formatDescriptions;
};

// ProRes 4444 ("ap4h") at depth 32 is the one video format that carries alpha; only the
// track's first format description counts.
bool VideoTrackHasAlpha(const AssetTrack& track);

enum KeyValueStatus { kKeyValueUnknown = 0, kKeyValueLoading = 1, kKeyValueLoaded = 2, kKeyValueFailed = 3 };

class Asset
{
public:
    // Null for a URL that names nothing (an empty text).
    static std::shared_ptr<Asset> URLAsset(const URL& url);

    const URL& Url() const { return m_Url; }
    // Opens the media; the completion runs on the main queue.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    KeyValueStatus StatusOfValue(const std::string& key, Error* error) const;
    bool Playable() const { return m_Playable; }
    const std::vector<AssetTrack>& Tracks() const { return m_Tracks; }
    std::vector<AssetTrack> VideoTracks() const;
    std::vector<AssetTrack> AudioTracks() const;
    MediaTime Duration() const { return m_Duration; }

private:
    void Load();
    URL m_Url;
    bool m_Loaded = false;
    bool m_Failed = false;
    Error m_Error;
    bool m_Playable = false;
    std::vector<AssetTrack> m_Tracks;
    MediaTime m_Duration;
};

struct AudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1;
    MediaTime time;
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

    // Called by the player.
    void BecomeReady();
    void PostDidPlayToEnd();

private:
    std::shared_ptr<Asset> m_Asset;
    Status m_Status = kStatusUnknown;
    bool m_ReadyScheduled = false;
    Error m_Error;
    int m_NextToken = 1;
    std::vector<std::pair<int, std::function<void(Status)>>> m_StatusObservers;
    std::vector<std::pair<int, std::function<void()>>> m_EndObservers;
    std::vector<AudioMixInputParameters> m_AudioMix;
};

struct SampleBuffer;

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
    double ClockTime() const;
    std::shared_ptr<PlayerItem> m_Item;
    std::unique_ptr<Decoder> m_Decoder;
    float m_Rate = 0;
    double m_Position = 0;      // media seconds at m_ClockStart
    double m_ClockStart = 0;    // clock seconds when the rate last changed
    bool m_Ended = false;
    bool m_AllowsExternalPlayback = true;
    bool m_KeepsFrames = false;
    std::shared_ptr<const SampleBuffer> m_Frame;
    std::vector<double> m_PresentedFrames;
    int m_NextToken = 1;
    std::vector<std::pair<int, std::function<void(const std::shared_ptr<PlayerItem>&)>>> m_ItemObservers;
};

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
