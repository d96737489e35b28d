// The shell's own movie player over the media kit (Platform/AVFoundation): loads a URL, becomes
// ready once both the player's current item is set and the item reports ready (in either order,
// once per load), plays into a view or decodes a local file's frames into textures for the
// renderer, and reports readiness, the end and errors to its delegate. Main thread only.
#pragma once

#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/UIKit/UIKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    virtual void OnPlayerError(const avf::Error* error) = 0; // null for errors known only by text
};

// A view that shows a player.
class VideoPlayerView : public uikit::View
{
public:
    using uikit::View::View;
    ~VideoPlayerView() override { m_Player.reset(); }
    const std::shared_ptr<avf::Player>& Player() const { return m_Player; }
    void SetPlayer(std::shared_ptr<avf::Player> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<avf::Player> m_Player;
};

// How decoded frames become textures the renderer can sample (the shell's texture cache). By
// default a frame stays a CPU image and its handle is the image's address.
struct VideoTextureHooks
{
    std::function<void*()> createTextureCache;
    std::function<void(void* cache)> flushTextureCache;
    std::function<void(void* cache)> releaseTextureCache;
    std::function<uintptr_t(void* cache, const avf::SampleBuffer& image)> createTexture;
    std::function<void(uintptr_t texture)> releaseTexture;
};
void SetVideoTextureHooks(VideoTextureHooks hooks);

// The last frame's texture and the cache it came from.
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    uintptr_t cvTextureCacheTexture = 0;
    std::shared_ptr<avf::SampleBuffer> cvImageBuffer;

    void Initialize();
    uintptr_t TextureFromSample(const std::shared_ptr<avf::SampleBuffer>& sample);
    void Uninitialize();
    bool Initialized() const { return m_Initialized; }

private:
    void ReleaseFrame();
    bool m_Initialized = false;
};

class VideoPlayer : public std::enable_shared_from_this<VideoPlayer>
{
public:
    VideoPlayer() = default;
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    static bool CanPlayToTexture(const avf::URL& url) { return url.IsFileURL(); }
    static bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight);

    // Held strongly, as the system's player holds its delegate.
    void SetDelegate(std::shared_ptr<VideoPlayerDelegate> delegate) { m_Delegate = std::move(delegate); }
    const std::shared_ptr<avf::Player>& Player() const { return m_Player; }

    bool LoadVideo(const avf::URL& url);
    bool PlayToView(VideoPlayerView& view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(const avf::MediaTime& time);
    uintptr_t CurFrameTexture();
    bool SetAudioVolume(float volume);

    bool ReadyToPlay() const { return m_PlayerReady; }
    double VideoWidth() const { return m_VideoWidth; }
    double VideoHeight() const { return m_VideoHeight; }
    const avf::MediaTime& Duration() const { return m_Duration; }
    float DurationSeconds() const { return m_Duration.IsValid() ? static_cast<float>(m_Duration.Seconds()) : 0.0f; }
    const avf::MediaTime& CurFrameTimestamp() const { return m_CurFrameTimestamp; }
    const avf::MediaTime& LastFrameTimestamp() const { return m_LastFrameTimestamp; }

    void UnloadPlayer();
    void ReportError(const avf::Error& error, const char* category);
    void ReportErrorWithString(const char* text, const char* category);

private:
    void PrepareAsset(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys);
    bool PrepareReader();
    bool PlayWithPrepareBlock(const std::function<bool()>& prepare);
    void ObserveCurrentItem(const std::shared_ptr<avf::PlayerItem>& item);
    void ObserveItemStatus(avf::PlayerItem::Status status);
    void PlayerItemDidReachEnd();
    void RemoveItemObservers();

    std::shared_ptr<VideoPlayerDelegate> m_Delegate;
    std::shared_ptr<avf::PlayerItem> m_PlayerItem;
    std::shared_ptr<avf::Player> m_Player;
    std::shared_ptr<avf::AssetReader> m_Reader;
    std::shared_ptr<avf::AssetReaderTrackOutput> m_VideoOut;
    std::shared_ptr<avf::SampleBuffer> m_CMSampleBuffer;
    CMVideoSampling m_VideoSampling;
    avf::MediaTime m_Duration, m_CurTime, m_CurFrameTimestamp, m_LastFrameTimestamp;
    double m_VideoWidth = 0, m_VideoHeight = 0;
    bool m_PlayerReady = false, m_AssetReady = false, m_ItemReady = false;

    avf::URL m_Url;
    int m_StatusToken = 0, m_EndToken = 0, m_CurrentItemToken = 0, m_RouteToken = 0;
};

// Makes sure the main run loop advances the media kit (players and its main queue) every turn.
void AttachMediaKitToMainRunLoop();

// Set by any audio route change, never cleared: from then on a texture playback the route change
// stopped is started again.
bool VideoAudioRouteChanged();
