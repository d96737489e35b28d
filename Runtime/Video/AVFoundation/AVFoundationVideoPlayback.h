// The native playback: the VideoPlayback the playback manager makes for the platform's own
// formats. It owns one media loader through its private record, forwards the transport and the
// queries to it, and presents a frame by wrapping the player's current BGRA pixel buffer as a
// native texture through the texture cache of the rendering API in use (made on the render thread
// when the device has one), attached to a hidden engine texture, and drawn into the target with
// the video decode material. Audio reaches the base class's tracks through the loader's taps.
// Main thread.
#pragma once

#include "Runtime/Video/AVFoundation/AVFoundationMediaLoader.h"
#include "Runtime/Video/VideoPlayback.h"

#include <cstdint>
#include <memory>

class Texture2D;
struct CVTextureCache;
struct CVTexture;
struct CVPixelBuffer;

namespace video
{
class AVFoundationVideoPlayback;

// The Core Video texture cache of the API in use and the texture made from the current buffer.
struct TextureCache
{
    CVTextureCache* cache = nullptr;
    CVTexture* texture = nullptr;
    ~TextureCache();
    // The native texture (a GL name as a pointer, or the Metal texture) of the pixel buffer; null
    // when there is no cache or the texture could not be made.
    void* MakeTexture(CVPixelBuffer* buffer);
};

struct PixelBufferBlitter
{
    uint32_t fence = 0;
    TextureCache cache;
    Texture2D* texture = nullptr;
    ~PixelBufferBlitter();
    // Draws the pixel buffer into the target; true when it was drawn.
    bool Blit(CVPixelBuffer* buffer, Texture* target, bool splitAlpha);
};

struct PlayerPriv
{
    std::shared_ptr<AVFoundationMediaLoader> loader;
    AVFoundationVideoPlayback* playback = nullptr;
    bool splitAlphaAllowed = false;
    PixelBufferBlitter blitter;
};

class AVFoundationVideoPlayback final : public VideoPlayback
{
public:
    AVFoundationVideoPlayback(const core::string& path, uint64_t offset, uint64_t size, bool hasSplitAlpha, PlaybackErrorCallback errorCallback,
                              PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback, void* userData);
    ~AVFoundationVideoPlayback() override;

    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() override;
    bool CanSeek() override { return true; }
    double GetTime() override;
    void SeekToTime(double seconds, PlaybackCallback callback, void* userData) override;
    void SeekToFrame(int64_t frame, PlaybackCallback callback, void* userData) override;
    bool CanStep() override;
    void StepForward() override;
    bool GetLoop() override;
    void SetLoop(bool loop) override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    float GetFrameRate() override;
    float GetDuration() override;
    uint64_t GetFrameCount() override;
    int32_t GetPixelFormat() override;
    int32_t GetStatus() override;
    bool IsReady() override;
    bool UpdateTexture(Texture* target, int64_t* outFrameIndex) override;
    bool UpdateTextureAtTime(Texture* target, int64_t* outFrameIndex, double seconds) override;
    float GetPlaybackSpeed() override;
    void SetPlaybackSpeed(float speed) override;
    uint16_t GetAudioTrackCount() override;
    core::string GetAudioLanguageCode(uint16_t track) override;
    uint16_t GetAudioChannelCount(uint16_t track) override;
    bool SupportsDirectAudio() override { return true; }
    float GetDirectAudioVolume(uint16_t track) override;
    void SetDirectAudioVolume(uint16_t track, float volume) override;
    bool GetDirectAudioMute(uint16_t track) override;
    void SetDirectAudioMute(uint16_t track, bool mute) override;

    AVFoundationMediaLoader* GetLoader() const { return m_Priv != nullptr ? m_Priv->loader.get() : nullptr; }
    PlayerPriv* GetPriv() const { return m_Priv; }

private:
    bool Acquire(const avf::MediaTime& time, Texture* target, int64_t* outFrameIndex);

    PlayerPriv* m_Priv = nullptr;
};
} // namespace video
