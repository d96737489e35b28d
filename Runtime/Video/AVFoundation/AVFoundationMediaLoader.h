// The native back end's side of the media kit: one loader per playback opens a movie given as a
// URL, a local path or a byte region of a data file (served under the "orvexvideo" scheme by the
// loader itself, as the asset's resource-loader delegate, from a pool of 128 KiB read buffers),
// builds the asset, item and player, watches them until the first video track is known and the
// item is attached, attaches a BGRA pixel-buffer output, and routes each audio track into the
// engine (an audio tap that writes the playback's audio stream, the item left silent) or to the
// kit's own output (direct audio, with per-track volume and mute). It reports readiness, errors,
// the end of the clip and completed seeks through plain callbacks, always on the main thread.
// Main thread, except the delegate (the global high-priority queue), the taps' process callback
// (the kit's audio) and the read-buffer pool's trim timer (the low-priority queue).
#pragma once

#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Video/VideoPlayback.h"

#include <cstdint>
#include <memory>

namespace video
{
class VideoDataFileProvider;
class AVFoundationVideoPlayback;
struct PlayerPriv;

typedef void (*LoaderErrorCallback)(void* target, const core::string& message);
typedef void (*LoaderCallback)(void* target);

class AVFoundationMediaLoader final : public avf::AssetResourceLoaderDelegate, public std::enable_shared_from_this<AVFoundationMediaLoader>
{
public:
    // Status values: 0 none, 2 the open or the asset's keys failed, 8 no decode material.
    enum : int32_t
    {
        kStatusNone = 0,
        kStatusFailed = 2,
        kStatusNoDecodeMaterial = 8,
    };
    static constexpr const char* kScheme = "orvexvideo";
    static constexpr int32_t kMaxTrackLoadRetries = 4;

    static std::shared_ptr<AVFoundationMediaLoader> InitWithPlayerPriv(PlayerPriv* priv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;

    static bool SchemeSupported(const std::string& scheme) { return scheme == kScheme; }
    bool Open(const avf::URL& url);
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    bool OpenWithURL(const core::string& url);
    void Close();

    bool IsReady() const { return m_Player != nullptr && m_PlayerReady; }
    bool IsPlaying() const;
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    void Play();
    void Pause();
    void Stop();
    void SeekTo(double seconds, LoaderCallback callback, void* target);
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0.0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0.0; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const { return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackHeight) : 0u; }
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    avf::MediaTime GetCurrentCMTime() const;
    double GetCurrentTime() const { return GetCurrentCMTime().Seconds(); }
    bool GetLoop() const { return m_Looping; }
    void SetLoop(bool loop);
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    uint16_t GetNumAudioTracks() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetNumAudioChannels(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;
    void SetErrorCallback(LoaderErrorCallback callback, void* target);
    void SetReadyCallback(LoaderCallback callback, void* target);
    void SetReachedEndCallback(LoaderCallback callback, void* target);

    void ConfigureOutput();
    bool ConfigureAudioOutput();
    // Called before the playback goes: no platform callback reaches it afterwards.
    void StopOutput();
    void Prepare(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys);
    const std::shared_ptr<avf::PlayerItemVideoOutput>& GetPlayerOutput() const { return m_VideoOutput; }
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool ShouldWaitForLoadingOfRequestedResource(avf::AssetResourceLoader& loader, const std::shared_ptr<avf::AssetResourceLoadingRequest>& request) override;

    // What the tests look at.
    const std::shared_ptr<avf::Asset>& GetAsset() const { return m_Asset; }
    const std::shared_ptr<avf::PlayerItem>& GetPlayerItem() const { return m_PlayerItem; }
    avf::Player* GetPlayer() const { return m_Player.get(); }
    bool AreTracksReady() const { return m_AssetTracksReady; }
    bool IsItemReady() const { return m_PlayerItemReady; }
    size_t GetDirectAudioInfoCount() const { return m_DirectAudioInfos.size(); }

private:
    AVFoundationMediaLoader(PlayerPriv* priv, bool hasSplitAlpha);
    VideoPlayback* Playback() const;
    void ObserveItemStatus(avf::PlayerItem::Status status);
    void ObserveCurrentItem(const std::shared_ptr<avf::PlayerItem>& item);
    void AfterObservation(bool bothBefore);
    void PlayerReachedEnd();
    void HandleStallNotification();
    void ApplyDirectVolume(uint16_t track, float volume);
    // Runs the work on the main queue unless the loader is gone or terminated by then.
    void OnMain(std::function<void(AVFoundationMediaLoader&)> work);

    std::shared_ptr<avf::Asset> m_Asset;
    std::shared_ptr<avf::PlayerItem> m_PlayerItem;
    std::unique_ptr<avf::Player> m_Player;
    std::shared_ptr<avf::PlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    dynamic_array<avf::MTAudioProcessingTapRef> m_AudioTaps{ kMemVideo };
    struct DirectAudioInfo
    {
        float volume = 1.0f;
        float mute = 0.0f;
    };
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos{ kMemVideo };
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    int32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    double m_TrackWidth = 0, m_TrackHeight = 0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0;
    float m_PlaybackRate = 0;
    double m_FrameRate = 0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = kStatusNone;
    LoaderErrorCallback m_ErrorCallback = nullptr;
    LoaderCallback m_ReadyCallback = nullptr, m_ReachedEndCallback = nullptr, m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    PlayerPriv* m_PlayerPriv;
    int m_StatusToken = 0, m_CurrentItemToken = 0, m_EndToken = 0, m_StallToken = 0;
};

// The pool of 128 KiB read buffers the loaders answer data-file requests with; idle buffers age
// out on a timer of the low-priority queue, once a second.
namespace readbufferpool
{
constexpr size_t kBufferSize = 131072;
void* Take();
void GiveBack(void* buffer);
// One tick of the trim timer (the tests call it directly).
void Trim();
size_t PooledCount();
bool HasTrimTimer();
// Frees every buffer and the timer (the engine's static clean-up).
void Release();
// Whether giving a buffer back starts the trim timer (the tests tick by hand).
void SetAutomaticTrim(bool automatic);
} // namespace readbufferpool

// The rendering API the outputs and texture caches are made for, decided once per process from
// the main device: true for Metal (renderer kind 16).
bool VideoUsesMetal();
} // namespace video
