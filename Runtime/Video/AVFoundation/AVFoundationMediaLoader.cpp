/*
 * Opens a movie, readies it in asynchronous steps, then drives playback and hands its audio and
 * data requests on. An open call makes the asset and starts loading its keys; Prepare then builds
 * the item and player, and two observers feed AfterObservation, which queues ConfigureOutput once
 * both have reported. Callbacks from the kit hold weak references, and most return to the main
 * queue through OnMain, which drops work for a terminated loader. StopOutput has to run while the
 * PlayerPriv is still alive, since the audio taps keep a raw pointer to it. The read buffers come
 * from a process-wide pool with its own lock.
 */
#include "Runtime/Video/AVFoundation/AVFoundationMediaLoader.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PercentEncoding.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Video/AVFoundation/AVFoundationVideoPlayback.h"
#include "Runtime/Video/VideoDataProvider.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace video
{
namespace avfoundationloader_detail
{
// The storage of one audio tap: the playback's record it writes into, interleaved samples, the
// track, and whether it may still write.
struct AudioTapStorage
{
    // Copied from the tap's client info and not owned. The tap can outlive the playback, so
    // TapProcess tests stopped before it follows this pointer.
    PlayerPriv* priv = nullptr;
    // Sized by TapPrepare for the largest slice, so TapProcess can interleave without allocating
    // during audio processing.
    dynamic_array<float> samples{ kMemVideo };
    uint16_t trackIndex = 0;
    // Atomic because StopOutput sets it while the kit may be running TapProcess on its own thread.
    std::atomic<bool> stopped{ false };
};

// Runs inside MTAudioProcessingTapCreate, which is why ConfigureAudioOutput can fetch the storage
// and set its trackIndex right after creation. The storage belongs to the tap until TapFinalize
// deletes it.
void TapInit(avf::MTAudioProcessingTapRef, void* clientInfo, void** storageOut)
{
    AudioTapStorage* storage = VideoNew<AudioTapStorage>();
    storage->priv = static_cast<PlayerPriv*>(clientInfo);
    *storageOut = storage;
}

void TapFinalize(avf::MTAudioProcessingTapRef tap)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(avf::MTAudioProcessingTapGetStorage(tap));
    if (storage != nullptr)
        storage->samples.FreeStorage();
    VideoDelete(storage);
}

// Reserves one float for each frame and channel: 4096 frames of stereo give 8192 floats. A
// negative frame count is taken as 0 so that the cast to size_t can't turn it into a huge size.
void TapPrepare(avf::MTAudioProcessingTapRef tap, long maxFrames, const avf::AudioStreamBasicDescription* format)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(avf::MTAudioProcessingTapGetStorage(tap));
    if (storage != nullptr && format != nullptr)
        storage->samples.resize_uninitialized(static_cast<size_t>(std::max(maxFrames, 0L)) * format->channelsPerFrame);
}

// Pulls the track's audio, interleaves it into the storage, blanks what the kit would play and
// pushes the samples to the playback. Each buffer is read as one channel of floats, so the number
// of buffers serves as the channel count.
void TapProcess(avf::MTAudioProcessingTapRef tap, long frames, uint32_t, avf::AudioBufferList* buffers, long* framesOut, uint32_t* flagsOut)
{
    avf::MediaTimeRange range;
    // The source audio has to be fetched first: this call fills the buffers that the loop below
    // reads.
    if (avf::MTAudioProcessingTapGetSourceAudio(tap, frames, buffers, flagsOut, &range, framesOut) != 0)
    {
        *framesOut = 0;
        return;
    }
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(avf::MTAudioProcessingTapGetStorage(tap));
    const uint32_t channels = buffers->numberBuffers;
    if (storage == nullptr || storage->samples.size() < static_cast<size_t>(frames) * channels)
        return;
    // Interleaved: buffer c's k-th sample goes to k x buffers + c.
    float* out = storage->samples.data();
    for (uint32_t c = 0; c < channels; ++c)
    {
        const float* in = static_cast<const float*>(buffers->buffers[c].data);
        for (long k = 0; k < frames; ++k)
            out[static_cast<size_t>(k) * channels + c] = in[k];
        // Cleared only after this channel has been copied out. Together with the zero frame count
        // below it leaves the kit nothing to play.
        buffers->buffers[c].dataByteSize = 0;
    }
    // The kit's own output stays silent: this audio is the engine's.
    *framesOut = 0;
    // The stopped flag is tested before priv is followed, because priv may point to a playback
    // that is being torn down once StopOutput has run.
    if (!storage->stopped.load() && storage->priv != nullptr && storage->priv->playback != nullptr)
        storage->priv->playback->PushAudioSamples(storage->trackIndex, out, static_cast<uint32_t>(frames));
}

bool EqualsNoCase(const std::string& a, const char* b) { return CompareStringsNoCase(a.c_str(), b) == 0; }

// -1 means undecided; VideoUsesMetal replaces it with 0 or 1 on its first call.
int32_t s_UsesMetal = -1;
} // namespace avfoundationloader_detail

using namespace avfoundationloader_detail;

// The first call settles the answer for the whole process, and a null main device is stored as
// "not Metal". Call it only once the main device exists.
bool VideoUsesMetal()
{
    if (s_UsesMetal < 0)
    {
        GfxDevice* device = GetMainGfxDevice();
        s_UsesMetal = device != nullptr && device->GetRenderer() == kRendererMetal ? 1 : 0;
    }
    return s_UsesMetal == 1;
}

// ---- creation and opening --------------------------------------------------------------------------

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* priv, bool hasSplitAlpha) : m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(priv) {}

// The constructor is private so that each loader is owned by a shared_ptr. weak_from_this, which
// the asynchronous callbacks rely on, yields an empty pointer for an object not owned that way.
std::shared_ptr<AVFoundationMediaLoader> AVFoundationMediaLoader::InitWithPlayerPriv(PlayerPriv* priv, bool hasSplitAlpha)
{
    return std::shared_ptr<AVFoundationMediaLoader>(new AVFoundationMediaLoader(priv, hasSplitAlpha));
}

AVFoundationMediaLoader::~AVFoundationMediaLoader() { Close(); }

// Null once StopOutput has cleared m_PlayerPriv, so callers must test the result.
VideoPlayback* AVFoundationMediaLoader::Playback() const { return m_PlayerPriv != nullptr ? m_PlayerPriv->playback : nullptr; }

// The weak pointer is locked when the work runs, not when it is queued. Queued work therefore
// doesn't prolong the loader's life, and a StopOutput that comes in between cancels it. The strong
// reference taken for the call keeps the loader alive until the work returns.
void AVFoundationMediaLoader::OnMain(std::function<void(AVFoundationMediaLoader&)> work)
{
    avf::DispatchToMainQueue([weak = weak_from_this(), work = std::move(work)] {
        if (const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock(); self && !self->IsTerminated())
            work(*self);
    });
}

// Creates the asset and starts loading its keys; true means only that loading has begun. Later
// failures arrive through Prepare. It refuses to run while an asset exists, so Prepare resets
// m_Asset before it calls this again for a retry.
bool AVFoundationMediaLoader::Open(const avf::URL& url)
{
    if (m_Asset)
        return false;
    avf::Asset::Options options;
    options.preferPreciseDurationAndTiming = true;
    // The asset is made on the main thread.
    if (dispatch::IsMainThread())
        m_Asset = avf::Asset::URLAsset(url, options);
    else
        dispatch::Sync(dispatch::GetMainQueue(), [this, &url, &options] {
            // The loader may have been terminated while this thread waited for the main queue. No
            // asset is made then, and Open returns false.
            if (!IsTerminated())
                m_Asset = avf::Asset::URLAsset(url, options);
        });
    if (!m_Asset)
        return false;
    // Set before the keys are loaded, because loading them already makes the kit ask the delegate
    // for bytes. Only OpenWithFile creates a provider, so other sources get no delegate.
    if (m_DataProvider != nullptr)
        m_Asset->ResourceLoader().SetDelegate(this, dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh));
    // Clears what an earlier attempt may have learned. m_FailedLoadTracksAttempts is left alone on
    // purpose: Prepare retries through Open, and resetting the count here would let it retry
    // without end.
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = false;
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_FrameRate = 0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    const std::string scheme = url.Scheme();
    std::vector<std::string> keys = { "tracks", "playable" };
    // Over http and https only "tracks" and "playable" are awaited, so Prepare isn't held up by
    // the duration key. m_Duration is taken from the video track later in either case.
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        keys.push_back("duration");
    std::shared_ptr<avf::Asset> asset = m_Asset;
    asset->LoadValuesAsynchronously(keys, [weak = weak_from_this(), keys] {
        // Prepare gets the asset that is current when the work runs. If Close came first, that is
        // null and Prepare returns at once.
        if (const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock())
            self->OnMain([keys](AVFoundationMediaLoader& loader) { loader.Prepare(loader.m_Asset, keys); });
    });
    return true;
}

bool AVFoundationMediaLoader::OpenWithURL(const core::string& text)
{
    bool ok = false;
    if (!text.empty())
    {
        const std::string string(text.c_str());
        const avf::URL url = avf::URL::FromString(string);
        const std::string scheme = url.Scheme();
        if (EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https"))
            ok = Open(url);
        else
        {
            core::string path = text;
            if (path.size() >= 7 && StartsWithNoCase(path.c_str(), "file://"))
                path = path.substr(7);
            ok = Open(avf::URL::FileURLWithPath(std::string(ToAbsolutePath(path).c_str())));
        }
    }
    if (!ok)
    {
        // Close resets m_Status to kStatusNone, so the failure has to be recorded after it.
        Close();
        m_Status = kStatusFailed;
    }
    return ok;
}

// Plays a byte region of a file through the loader's own scheme. The kit can't load that scheme by
// itself, so it turns to the resource-loader delegate, which answers from m_DataProvider. The path
// in the URL names the asset and appears in error messages; the bytes are not looked up by it.
bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    bool ok = false;
    if (m_DataProvider == nullptr && !path.empty())
    {
        // Must exist before Open runs, since Open attaches the delegate only when a provider is
        // present. Close deletes it, also when opening the region fails.
        m_DataProvider = VideoNew<VideoDataFileProvider>();
        if (m_DataProvider->Open(path.c_str(), offset, size))
        {
            const std::string text = std::string(kScheme) + "://" + PercentEncode(std::string(path.c_str()), "/");
            ok = Open(avf::URL::FromString(text));
        }
    }
    if (!ok)
    {
        Close();
        m_Status = kStatusFailed;
    }
    return ok;
}

// Takes everything down and returns the loader to its unopened state. Each step tests its own
// object, so it can run after a partial open, and again from the destructor. It also forgets the
// registered callbacks, so they must be set again before a new open. m_PlaybackRate is kept.
void AVFoundationMediaLoader::Close()
{
    if (m_Player)
        m_Player->Pause();
    if (m_PlayerItem)
    {
        // The observers and the output must come off while m_PlayerItem and the tokens are still
        // valid; both are cleared further down.
        m_PlayerItem->RemoveStatusObserver(m_StatusToken);
        m_PlayerItem->RemoveDidPlayToEndObserver(m_EndToken);
        m_PlayerItem->RemovePlaybackStalledObserver(m_StallToken);
        if (m_VideoOutput)
            m_PlayerItem->RemoveOutput(m_VideoOutput);
        m_PlayerItem->SetAudioMix({});
    }
    if (m_Player)
    {
        m_Player->RemoveCurrentItemObserver(m_CurrentItemToken);
        m_Player->ReplaceCurrentItem(nullptr);
    }
    // The delegate is detached before m_DataProvider is deleted, because it reads through that
    // pointer on another queue.
    if (m_Asset)
        m_Asset->ResourceLoader().SetDelegate(nullptr, nullptr);
    // Gives up the loader's own references from MTAudioProcessingTapCreate. The item's audio mix
    // was emptied above, so the item no longer uses the taps through it.
    for (avf::MTAudioProcessingTapRef tap : m_AudioTaps)
        avf::MTAudioProcessingTapRelease(tap);
    m_AudioTaps.clear();
    m_DirectAudioInfos.clear();
    m_VideoOutput.reset();
    m_Player.reset();
    m_PlayerItem.reset();
    m_Asset.reset();
    VideoDelete(m_DataProvider);
    m_DataProvider = nullptr;
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_SourceHasAlpha = false;
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    m_Status = kStatusNone;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = m_ReachedEndCallback = m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget = m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
    m_StatusToken = m_CurrentItemToken = m_EndToken = m_StallToken = 0;
}

// ---- preparing -------------------------------------------------------------------------------------

void AVFoundationMediaLoader::Prepare(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys)
{
    if (!asset)
        return;
    // Copied now for the messages below. The asset parameter can be a reference to m_Asset itself,
    // which the retry resets, so the asset must not be touched after that.
    const std::string text = asset->Url().AbsoluteString();
    for (const std::string& key : keys)
    {
        avf::Error error;
        if (asset->StatusOfValue(key, &error) == avf::kKeyValueLoaded)
            continue;
        // A failed "tracks" key is retried with a fresh asset, while any other key fails at once.
        // Attempts 1 to 4 reopen the URL; the fifth failure falls through to the error, which
        // makes five loads in all.
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= kMaxTrackLoadRetries)
        {
            // Taken by value before m_Asset is reset, for the same aliasing reason as the text
            // above.
            const avf::URL url = asset->Url();
            if (m_Asset)
                m_Asset->ResourceLoader().SetDelegate(nullptr, nullptr);
            m_Asset.reset();
            if (Open(url))
                return;
        }
        m_Status = kStatusFailed;
        ReportError("Player failed to load \"%s\"", text.c_str());
        return;
    }
    // The limit applies to failures in a row, so a successful load starts the count again.
    m_FailedLoadTracksAttempts = 0;
    if (!asset->Playable())
        WarningString("Video may not be playable.");
    m_PlayerItem = avf::InitPlayerItem(asset);
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", text.c_str());
        return;
    }
    // The observers are stored in the item and the player, which the loader owns. Strong captures
    // would form a cycle and the loader would never be destroyed.
    std::weak_ptr<AVFoundationMediaLoader> weak = weak_from_this();
    m_StatusToken = m_PlayerItem->AddStatusObserver(
        [weak](avf::PlayerItem::Status status) {
            if (const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock())
                self->ObserveItemStatus(status);
        },
        true);
    m_EndToken = m_PlayerItem->AddDidPlayToEndObserver([weak] {
        if (const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock())
            self->PlayerReachedEnd();
    });
    m_StallToken = m_PlayerItem->AddPlaybackStalledObserver([weak] {
        if (const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock())
            self->HandleStallNotification();
    });
    m_Player = avf::InitPlayer(m_PlayerItem);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", text.c_str());
        return;
    }
    m_CurrentItemToken = m_Player->AddCurrentItemObserver(
        [weak](const std::shared_ptr<avf::PlayerItem>& item) {
            if (const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock())
                self->ObserveCurrentItem(item);
        },
        true);
    m_Player->ReplaceCurrentItem(m_PlayerItem);
}

// Reads the movie's properties from the first video track when the item becomes ready to play. A
// later ready notice changes nothing, as m_AssetTracksReady is already set. A movie without video
// tracks reports an error and never becomes ready.
void AVFoundationMediaLoader::ObserveItemStatus(avf::PlayerItem::Status status)
{
    // Sampled before the flags change, so that AfterObservation can tell the change to "both
    // ready" from a repeated notice.
    const bool bothBefore = m_PlayerItemReady && m_AssetTracksReady;
    const std::string text = m_Asset ? m_Asset->Url().AbsoluteString() : std::string();
    if (status == avf::PlayerItem::kStatusFailed)
        ReportError("Error decoding %s\n%s", text.c_str(), m_PlayerItem->GetError().localizedDescription.c_str());
    else if (status == avf::PlayerItem::kStatusReadyToPlay && !m_AssetTracksReady)
    {
        const std::vector<avf::AssetTrack> video = m_Asset->VideoTracks();
        if (video.empty())
            ReportError("No video tracks found in %s", text.c_str());
        else
        {
            const avf::AssetTrack& track = video.front();
            m_TrackWidth = track.naturalWidth;
            m_TrackHeight = track.naturalHeight;
            m_TimeScale = track.naturalTimeScale;
            m_Duration = track.timeRangeDuration.Seconds();
            m_FrameRate = track.nominalFrameRate;
            m_SourceHasAlpha = avf::VideoTrackHasAlpha(track);
            // Set after the track fields are filled, because the getters for size, rate and
            // duration return those fields as soon as this is true.
            m_AssetTracksReady = true;
        }
    }
    AfterObservation(bothBefore);
}

void AVFoundationMediaLoader::ObserveCurrentItem(const std::shared_ptr<avf::PlayerItem>& item)
{
    const bool bothBefore = m_PlayerItemReady && m_AssetTracksReady;
    if (item)
        m_PlayerItemReady = true;
    AfterObservation(bothBefore);
}

// The item's status and its attachment to the player may be reported in either order. Whichever
// comes second sees bothBefore false with both flags true, and that notice alone queues
// ConfigureOutput.
void AVFoundationMediaLoader::AfterObservation(bool bothBefore)
{
    if (m_PlayerItemReady && m_AssetTracksReady && !bothBefore)
        OnMain([](AVFoundationMediaLoader& loader) { loader.ConfigureOutput(); });
}

// The last step to readiness: makes the pixel output, routes the audio, picks the video track and
// announces the player. An existing output makes a second call return, and a null item means the
// loader was closed meanwhile.
void AVFoundationMediaLoader::ConfigureOutput()
{
    if (m_VideoOutput || !m_PlayerItem)
        return;
    CVPixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.metalCompatible = VideoUsesMetal();
    attributes.openGLESCompatible = !attributes.metalCompatible;
    attributes.hasIOSurfaceProperties = true;
    m_VideoOutput = avf::InitPlayerItemVideoOutput(attributes);
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput);
    ConfigureAudioOutput();
    // Only the first video track stays enabled, the one whose size and duration were recorded.
    // With two video tracks, the first gets true and the second false.
    bool first = true;
    for (const avf::PlayerItem::Track& track : m_PlayerItem->Tracks())
        if (track.assetTrack.video)
        {
            m_PlayerItem->SetTrackEnabled(track.assetTrack.trackID, first);
            first = false;
        }
    // Set before the callback, so that the callback can already use calls that need IsReady, such
    // as SetLoop.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // Carries out a Play that came before the player was ready. It is tested after the callback,
    // so a Pause or Close made there is respected.
    if (m_ShouldStartPlaying)
        Play();
}

// Gives each audio track one of three routes: disabled, tapped into the engine when the playback
// has a target for it, or played by the kit directly. Returns false only when a tap can't be
// created.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    const std::vector<avf::AssetTrack> audio = m_Asset ? m_Asset->AudioTracks() : std::vector<avf::AssetTrack>();
    if (audio.empty())
        return true;
    // One slot for each audio track, null where there is no tap. The size matters by itself,
    // because GetNumAudioTracks reports it.
    m_AudioTaps.resize_initialized(audio.size(), nullptr);
    std::vector<avf::AudioMixInputParameters> parameters;
    bool direct = false;
    VideoPlayback* playback = Playback();
    for (size_t i = 0; i < audio.size(); ++i)
    {
        const uint16_t track = static_cast<uint16_t>(i);
        const bool enabled = playback != nullptr && playback->IsAudioTrackEnabled(track);
        m_PlayerItem->SetTrackEnabled(audio[i].trackID, enabled);
        if (enabled && playback->HasAudioTrackTarget(track))
        {
            const avf::FormatDescription richest = audio[i].formatDescriptions.empty() ? avf::FormatDescription() : audio[i].formatDescriptions.front();
            // The stream is created before the tap is attached, so it exists by the time
            // TapProcess pushes samples for this track.
            playback->CreateAudioStream(track, static_cast<uint16_t>(richest.channelsPerFrame & 0xFFFF), static_cast<uint32_t>(richest.sampleRate));
            avf::MTAudioProcessingTapCallbacks callbacks;
            callbacks.version = 0;
            callbacks.clientInfo = m_PlayerPriv;
            callbacks.init = &TapInit;
            callbacks.finalize = &TapFinalize;
            callbacks.prepare = &TapPrepare;
            callbacks.process = &TapProcess;
            avf::MTAudioProcessingTapRef tap = nullptr;
            if (avf::MTAudioProcessingTapCreate(&callbacks, avf::kMTAudioProcessingTapCreationFlag_PostEffects, &tap) != 0 || tap == nullptr)
                return false;
            m_AudioTaps[i] = tap;
            // TapInit can't know the track, as all taps share the same client info. The index is
            // filled in here, before the mix goes to the item and processing can start.
            static_cast<AudioTapStorage*>(avf::MTAudioProcessingTapGetStorage(tap))->trackIndex = track;
            avf::AudioMixInputParameters input;
            input.trackID = audio[i].trackID;
            input.SetAudioTapProcessor(tap);
            parameters.push_back(std::move(input));
        }
        else if (enabled)
            direct = true;
    }
    // Sized for all audio tracks, tapped ones included, so a track number indexes it directly.
    // With no direct track it stays empty and the direct volume and mute setters do nothing.
    if (direct)
        m_DirectAudioInfos.resize_initialized(audio.size(), DirectAudioInfo());
    m_PlayerItem->SetAudioMix(std::move(parameters));
    return true;
}

// Clearing m_PlayerPriv makes IsTerminated true for good, which cancels work still waiting in
// OnMain. The taps hold their own copy of that pointer, so each one reachable through the item's
// mix is told to stop separately.
void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    if (!m_PlayerItem)
        return;
    for (const avf::AudioMixInputParameters& input : m_PlayerItem->AudioMix())
        if (input.audioTapProcessor)
            if (AudioTapStorage* storage = static_cast<AudioTapStorage*>(avf::MTAudioProcessingTapGetStorage(input.audioTapProcessor.get())))
                storage->stopped.store(true);
}

// ---- transport ---------------------------------------------------------------------------------------

bool AVFoundationMediaLoader::IsPlaying() const { return IsReady() && m_Player->Rate() != 0 && m_ShouldStartPlaying; }

// Before readiness this only records the wish, and ConfigureOutput calls it again later. A stored
// rate of 0, the initial value, becomes 1, since setting 0 would leave the player paused.
void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        if (m_PlaybackRate == 0)
            m_PlaybackRate = 1.0f;
        m_Player->SetRate(m_PlaybackRate);
    }
    m_ShouldStartPlaying = true;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->Pause();
    m_ShouldStartPlaying = false;
}

// Pauses and rewinds. Passing a null callback to SeekTo also drops the callback of a seek that is
// still under way.
void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        SeekTo(0.0, nullptr, nullptr);
    }
    m_ShouldStartPlaying = false;
}

// Holds one completion callback at a time: a new seek replaces the previous one, even if that seek
// hasn't finished. The callback is looked up when the completion reaches the main queue, and an
// interrupted seek calls nothing.
void AVFoundationMediaLoader::SeekTo(double seconds, LoaderCallback callback, void* target)
{
    m_SeekCompletedCallback = callback;
    m_SeekCompletedCallbackTarget = target;
    if (!m_Player)
        return;
    const avf::MediaTime time = avf::MediaTime::FromSeconds(seconds, GetTimeScale());
    // Zero tolerance on both sides asks for the exact time instead of a nearby key frame.
    m_Player->SeekToTime(time, avf::MediaTime::Zero(), avf::MediaTime::Zero(), [weak = weak_from_this()](bool finished) {
        const std::shared_ptr<AVFoundationMediaLoader> self = weak.lock();
        if (!finished || !self)
            return;
        self->OnMain([](AVFoundationMediaLoader& loader) {
            if (loader.m_SeekCompletedCallback != nullptr)
                loader.m_SeekCompletedCallback(loader.m_SeekCompletedCallbackTarget);
        });
    });
}

bool AVFoundationMediaLoader::CanStep() const { return m_PlayerItem && m_PlayerItem->CanStepForward(); }

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

// The rate is always remembered, but reaches the player only while playback is wanted. Setting a
// non-zero rate on a paused player would start it.
void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        m_Player->SetRate(rate);
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    const uint32_t width = static_cast<uint32_t>(m_TrackWidth);
    // With split alpha the picture takes up half of the coded width, so a track 3840 wide reports
    // 1920.
    return m_HasSplitAlpha ? width >> 1 : width;
}

// Returns 1 for a picture with alpha and 0 for one without. Split alpha is known from
// construction, whereas the source's own alpha counts only once the tracks have been read.
int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

avf::MediaTime AVFoundationMediaLoader::GetCurrentCMTime() const
{
    if (!IsReady())
        return avf::MediaTime::Zero();
    return m_PlayerItem ? m_PlayerItem->CurrentTime() : avf::MediaTime();
}

// Has no effect until the player is ready. When looping, the player takes no action at the end and
// keeps its rate, so the seek in PlayerReachedEnd is enough to carry on. Otherwise it pauses
// there.
void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? avf::Player::kActionAtItemEndNone : avf::Player::kActionAtItemEndPause);
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track) const
{
    if (!m_Asset)
        return core::string();
    const std::vector<avf::AssetTrack> audio = m_Asset->AudioTracks();
    return track < audio.size() ? core::string(audio[track].languageCode.c_str()) : core::string();
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint16_t track) const
{
    if (!m_Asset)
        return 0;
    const std::vector<avf::AssetTrack> audio = m_Asset->AudioTracks();
    if (track >= audio.size() || audio[track].formatDescriptions.empty())
        return 0;
    return static_cast<uint16_t>(audio[track].formatDescriptions.front().channelsPerFrame);
}

// ---- direct audio --------------------------------------------------------------------------------------

void AVFoundationMediaLoader::ApplyDirectVolume(uint16_t track, float volume)
{
    if (!m_Asset || !m_PlayerItem)
        return;
    const std::vector<avf::AssetTrack> audio = m_Asset->AudioTracks();
    if (track >= audio.size())
        return;
    // The track's parameters change; the others (a tapped track's among them) stay in the mix.
    std::vector<avf::AudioMixInputParameters> mix = m_PlayerItem->AudioMix();
    // Matched by track ID, because the mix lists only tracks with parameters and its positions
    // don't follow the track numbers.
    auto found = std::find_if(mix.begin(), mix.end(), [&](const avf::AudioMixInputParameters& p) { return p.trackID == audio[track].trackID; });
    if (found == mix.end())
    {
        mix.emplace_back();
        // Taken again after emplace_back, which may move the elements and invalidate the earlier
        // iterator.
        found = mix.end() - 1;
        found->trackID = audio[track].trackID;
    }
    found->volume = volume;
    found->time = avf::MediaTime::Zero();
    m_PlayerItem->SetAudioMix(std::move(mix));
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    // Also covers the time before ConfigureAudioOutput and clips without direct audio, when the
    // array is empty.
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    // While muted, the new volume is only stored. With volume 0.5 and mute on, setting 0.8 stays
    // silent, and unmuting then applies 0.8.
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ApplyDirectVolume(track, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const { return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f; }

// Muting sends volume 0 to the mix but leaves the stored volume as it is, so unmuting restores it
// and GetDirectAudioVolume keeps returning it.
void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || (m_DirectAudioInfos[track].mute != 0.0f) == mute)
        return;
    m_DirectAudioInfos[track].mute = mute ? 1.0f : 0.0f;
    ApplyDirectVolume(track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const { return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f; }

void AVFoundationMediaLoader::SetErrorCallback(LoaderErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(LoaderCallback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(LoaderCallback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

// ---- notices ---------------------------------------------------------------------------------------------

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // A looping clip is rewound here, and the end callback is still queued, so the owner hears of
    // each pass.
    if (m_Looping && m_PlayerItem)
        m_PlayerItem->SeekToTime(avf::MediaTime::Zero());
    OnMain([](AVFoundationMediaLoader& loader) {
        if (loader.m_ReachedEndCallback != nullptr)
            loader.m_ReachedEndCallback(loader.m_ReachedEndCallbackTarget);
    });
}

// Seeks to the position where playback stands, with zero tolerance, to get it going without
// skipping content. It uses the player directly instead of SeekTo, which would overwrite a pending
// seek callback.
void AVFoundationMediaLoader::HandleStallNotification()
{
    if (!m_PlayerItem || !m_Player)
        return;
    const avf::MediaTime now = m_PlayerItem->CurrentTime();
    WarningString(FormatString("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", now.Seconds()).c_str());
    m_Player->SeekToTime(now, avf::MediaTime::Zero(), avf::MediaTime::Zero(), nullptr);
}

// On the main thread the callback runs before this returns, so callers must expect it to have
// changed the loader. From other threads the message is queued and is dropped if the loader is
// terminated first. Text longer than 10239 characters is cut off.
void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    char text[10240];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    const core::string message(text);
    if (dispatch::IsMainThread())
    {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    // Captures the string by value, because the local buffer is gone by the time the work runs.
    OnMain([message](AVFoundationMediaLoader& loader) {
        if (loader.m_ErrorCallback != nullptr)
            loader.m_ErrorCallback(loader.m_ErrorCallbackTarget, message);
    });
}

// ---- serving a data-file region ------------------------------------------------------------------------

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(avf::AssetResourceLoader&, const std::shared_ptr<avf::AssetResourceLoadingRequest>& request)
{
    // Returning false tells the kit that this delegate won't supply the resource.
    if (request->Request().Scheme() != kScheme || m_DataProvider == nullptr)
        return false;
    if (avf::AssetResourceLoadingRequest::ContentInformation* information = request->ContentInformationRequest())
    {
        information->contentType = "public.mpeg-4";
        information->contentLength = static_cast<int64_t>(m_DataProvider->GetSize());
        information->byteRangeAccessSupported = true;
    }
    // A request for content information alone is left without a data response.
    if (!request->HasDataRequest())
        return true;
    int64_t offset = request->RequestedOffset();
    int64_t left = request->RequestedLength();
    int64_t answered = 0;
    bool failed = false;
    for (;;)
    {
        // Reads go in pieces of at most one pool buffer: 300000 bytes are answered as 131072,
        // 131072 and 37856.
        const int64_t chunk = std::min<int64_t>(left, static_cast<int64_t>(readbufferpool::kBufferSize));
        void* buffer = readbufferpool::Take();
        const uint64_t read = m_DataProvider->ReadAt(static_cast<uint64_t>(offset), static_cast<uint64_t>(std::max<int64_t>(chunk, 0)), buffer);
        // Zero bytes for a non-empty piece means an error or the end of the region. A short read
        // isn't a failure; the next pass continues after the bytes received.
        failed = chunk != 0 && read == 0;
        if (failed)
            readbufferpool::GiveBack(buffer);
        else
        {
            // The data object takes over the pool buffer without copying it and gives it back when
            // the kit lets go of the data. The buffer must not be touched or returned here
            // afterwards.
            request->RespondWithData(avf::Data::NoCopy(buffer, static_cast<size_t>(read), [](void* bytes, size_t) { readbufferpool::GiveBack(bytes); }));
            offset += static_cast<int64_t>(read);
            left -= static_cast<int64_t>(read);
            answered += static_cast<int64_t>(read);
        }
        // Once the tracks are known each request gets one chunk; none holds the queue past 8 MiB.
        if (m_AssetTracksReady || failed || left <= 0 || request->IsCancelled() || answered >= 0x800000)
            break;
    }
    if (!failed)
        request->FinishLoading();
    return !failed;
}

// ---- the read-buffer pool --------------------------------------------------------------------------------

namespace readbufferpool
{
namespace pool_detail
{
struct Entry
{
    void* buffer;
    // The number of trim ticks the buffer has spent idle; GiveBack starts it at 0 again.
    int32_t age;
};

// A lock of an atomic count and a dispatch semaphore: no system call unless two threads meet.
class Benaphore
{
public:
    void Lock()
    {
        // fetch_add returns the count before the call: 0 means the lock was free, anything more
        // means waiting for a signal. The lock isn't recursive, so a thread that takes it twice
        // waits for itself.
        if (m_Count.fetch_add(1) > 0)
            m_Semaphore.Wait();
    }
    void Unlock()
    {
        // A previous count above 1 means another thread has announced itself, so one is woken. If
        // that thread hasn't reached Wait yet, the semaphore keeps the signal for it.
        if (m_Count.fetch_sub(1) > 1)
            m_Semaphore.Signal();
    }

private:
    std::atomic<int32_t> m_Count{ 0 };
    dispatch::Semaphore m_Semaphore{ 0 };
};

struct Pool
{
    Benaphore lock;
    std::deque<Entry> entries;
    dispatch::TimerSource* timer = nullptr;
    std::atomic<bool> automatic{ true };
};

Pool& GetPool()
{
    static Pool* pool = new Pool(); // freed by Release at the engine's static clean-up
    return *pool;
}

void StaticCleanup(void*) { Release(); }
const StaticInitCleanupRegistration s_Cleanup(nullptr, &StaticCleanup, 0);
} // namespace pool_detail

using namespace pool_detail;

// Reuses the buffer returned last, so the ones at the front stay idle and age out. The allocation
// happens after the lock is released, and the contents of a returned buffer are whatever was left
// in it.
void* Take()
{
    Pool& pool = GetPool();
    pool.lock.Lock();
    void* buffer = nullptr;
    if (!pool.entries.empty())
    {
        buffer = pool.entries.back().buffer;
        pool.entries.pop_back();
    }
    pool.lock.Unlock();
    return buffer != nullptr ? buffer : AllocateMemory(kBufferSize, 16, kMemVideo, 0, __FILE__, __LINE__);
}

// Takes ownership of a buffer from Take and ignores null. The first idle buffer starts the trim
// timer, so none runs while the pool is empty.
void GiveBack(void* buffer)
{
    if (buffer == nullptr)
        return;
    Pool& pool = GetPool();
    pool.lock.Lock();
    pool.entries.push_back(Entry{ buffer, 0 });
    if (pool.entries.size() == 1 && pool.timer == nullptr && pool.automatic.load())
    {
        pool.timer = new dispatch::TimerSource(dispatch::GetGlobalQueue(dispatch::kQueuePriorityLow));
        pool.timer->SetEventHandler([] { Trim(); });
        pool.timer->SetTimer(0, dispatch::kNanosecondsPerSecond, dispatch::kNanosecondsPerSecond);
        pool.timer->Resume();
    }
    pool.lock.Unlock();
}

// Frees buffers idle for too long and ages the others by one tick. The timer is retired once
// nothing is left, and the next GiveBack starts another.
void Trim()
{
    Pool& pool = GetPool();
    dispatch::TimerSource* finished = nullptr;
    pool.lock.Lock();
    const int32_t count = static_cast<int32_t>(pool.entries.size());
    // The more buffers are idle, the sooner they go. With 3 the limit is 7, so a buffer survives
    // seven ticks and is freed on the eighth; with 9 it survives one. At exactly 10 the limit is 1
    // instead of 0, and above 10 it is negative, so all go at once.
    const int32_t limit = count == 10 ? 1 : 10 - count;
    std::deque<Entry> kept;
    for (Entry& entry : pool.entries)
    {
        if (entry.age < limit)
            kept.push_back(Entry{ entry.buffer, entry.age + 1 });
        else
            FreeMemory(entry.buffer, kMemVideo);
    }
    pool.entries.swap(kept);
    if (pool.entries.empty() && pool.timer != nullptr)
    {
        finished = pool.timer;
        pool.timer = nullptr;
        finished->Cancel();
    }
    pool.lock.Unlock();
    // Destroyed off the lock and off its own handler's thread (it waits for a running handler).
    if (finished != nullptr)
        dispatch::Async(dispatch::GetGlobalQueue(dispatch::kQueuePriorityDefault), [finished] { delete finished; });
}

// Affects only later calls of GiveBack; a timer that is already running goes on.
void SetAutomaticTrim(bool automatic) { GetPool().automatic.store(automatic); }

// Counts idle buffers only, not those handed out by Take.
size_t PooledCount()
{
    Pool& pool = GetPool();
    pool.lock.Lock();
    const size_t count = pool.entries.size();
    pool.lock.Unlock();
    return count;
}

bool HasTrimTimer()
{
    Pool& pool = GetPool();
    pool.lock.Lock();
    const bool has = pool.timer != nullptr;
    pool.lock.Unlock();
    return has;
}

// Only idle buffers are in the list; one still in use comes back later through GiveBack.
void Release()
{
    Pool& pool = GetPool();
    pool.lock.Lock();
    dispatch::TimerSource* timer = pool.timer;
    pool.timer = nullptr;
    for (Entry& entry : pool.entries)
        FreeMemory(entry.buffer, kMemVideo);
    pool.entries.clear();
    pool.lock.Unlock();
    // Deleted after unlocking: the destructor waits for a running handler, and that handler is
    // Trim, which needs the same lock.
    delete timer;
}
} // namespace readbufferpool
} // namespace video
