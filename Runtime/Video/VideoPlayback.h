// The playback interface: one open video as the video player drives it (transport, seeking,
// stepping, looping, speed, its properties, presenting the current frame into a texture), and
// the audio side both implementations share: a table of audio tracks, each optionally routed to
// an audio source, whose decoded samples go through that source's sample feed (its ring, written
// here, drained by the audio mixer). Also the two platform hooks the playback manager asks: the
// decode thread count and the native playback factory.
// Main thread, except PushAudioSamples and GetAudioFreeFrames (the thread that decodes) and
// IsAudioTrackEnabled (also the decode threads, which read the table under its lock).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Video/VideoCommon.h"

#include <cstdint>

class AudioSource;
class Texture;
struct SampleFeed;

namespace video
{
// Callbacks with their user data: done (seek completed, ready, reached end) and error.
typedef void (*PlaybackCallback)(void* userData);
typedef void (*PlaybackErrorCallback)(void* userData, const core::string& message);

class VideoPlayback
{
public:
    VideoPlayback();
    virtual ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool CanSeek() = 0;
    virtual double GetTime() = 0;
    virtual void SeekToTime(double time, PlaybackCallback callback, void* userData) = 0;
    virtual void SeekToFrame(int64_t frame, PlaybackCallback callback, void* userData) = 0;
    virtual bool CanStep() = 0;
    virtual void StepForward() = 0;
    virtual bool GetLoop() = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual float GetFrameRate() = 0;
    virtual float GetDuration() = 0;
    virtual uint64_t GetFrameCount() = 0;
    virtual int32_t GetPixelFormat() = 0;
    virtual int32_t GetStatus() = 0;
    virtual bool IsReady() = 0;
    // Presents the frame due now into the target, dropping late frames; true when a new frame
    // was written (its index in outFrameIndex).
    virtual bool UpdateTexture(Texture* target, int64_t* outFrameIndex) = 0;
    virtual bool UpdateTextureAtTime(Texture* target, int64_t* outFrameIndex, double time) = 0;
    virtual bool CanUpdateTexture() { return true; }
    // Presents the next frame in order, dropping none.
    virtual bool UpdateTextureNoSkip(Texture* target, int64_t* outFrameIndex) { return UpdateTexture(target, outFrameIndex); }
    virtual float GetPlaybackSpeed() = 0;
    virtual void SetPlaybackSpeed(float speed) = 0;
    virtual uint16_t GetAudioTrackCount() = 0;
    virtual core::string GetAudioLanguageCode(uint16_t track) = 0;
    virtual uint16_t GetAudioChannelCount(uint16_t track) = 0;
    virtual bool SupportsDirectAudio() = 0;
    virtual float GetDirectAudioVolume(uint16_t track) = 0;
    virtual void SetDirectAudioVolume(uint16_t track, float volume) = 0;
    virtual bool GetDirectAudioMute(uint16_t track) = 0;
    virtual void SetDirectAudioMute(uint16_t track, bool mute) = 0;
    // Frees the streams whose source no longer plays them (called every frame by the player).
    virtual void ReleaseFinishedAudioStreams();
    virtual bool CanReleaseNow() { return true; }
    virtual void RequestDeferredRelease() {}
    // Called whenever a track's target changes.
    virtual void SetupAudioTrack(uint16_t /*track*/) {}

    // Routes the track: the table grows to exactly track + 1 entries when shorter (the player
    // sets its tracks in increasing order).
    void SetAudioTrackTarget(uint16_t track, bool enabled, AudioSource* source);
    bool HasAudioTrackTarget(uint16_t track) const;
    bool IsAudioTrackEnabled(uint16_t track) const;
    // Records the channel count and, when the track's source resolves, makes its stream. A
    // stream the track already had is released first. Always true.
    bool CreateAudioStream(uint16_t track, uint16_t channels, uint32_t sampleRate);
    // Appends interleaved samples to the track's ring; false without a usable stream. Frames
    // that do not fit are dropped with a warning.
    bool PushAudioSamples(uint16_t track, const float* samples, uint32_t frameCount);
    uint32_t GetAudioFreeFrames(uint16_t track) const;
    void ReleaseAudioStreams();
    // The table's size and one track's stream (for tests and the native back end).
    size_t GetAudioTrackTableSize() const;
    SampleFeed* GetAudioStream(uint16_t track) const;

private:
    struct AudioTrack
    {
        PPtr<AudioSource> target;
        SampleFeed* stream = nullptr;
        uint16_t channelCount = 0;
        bool enabled = false;
    };
    void ReleaseStream(AudioTrack& track);

    // Structure changes happen on the main thread under the lock; the decode threads read the
    // table under it too.
    mutable Mutex m_TrackLock;
    dynamic_array<AudioTrack> m_AudioTracks{ kMemVideo };
};

// The platform's side of the decode threads.
class VideoPlatform
{
public:
    virtual ~VideoPlatform() = default;
    virtual int32_t GetDecodeThreadCount() { return 4; }
    virtual void OnDecodeThreadStart(const char* /*threadName*/) {}
    virtual void OnDecodeThreadEnd() {}
};
VideoPlatform& GetVideoPlatform();
// Installs the platform side (null: the default one). A playback manager reads it when it starts.
void SetVideoPlatform(VideoPlatform* platform);

// Makes the native back end's playbacks.
class VideoNativePlaybackFactory
{
public:
    virtual ~VideoNativePlaybackFactory() = default;
    // Types 0 and 1, and only when conversion on the GPU is allowed.
    virtual bool CanPlay(int32_t mediaType, bool gpuConversionAllowed) { return (mediaType == 0 || mediaType == 1) && gpuConversionAllowed; }
    virtual VideoPlayback* CreatePlayback(const core::string& path, uint64_t offset, uint64_t size, int32_t framesAhead, int32_t mediaType,
                                          bool gpuConversionAllowed, bool hasSplitAlpha, PlaybackErrorCallback errorCallback,
                                          PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback, void* userData) = 0;
};
// The factory the manager uses (the media kit's one, Runtime/Video/AVFoundation); tests install
// their own (null: the kit's again).
VideoNativePlaybackFactory& GetNativePlaybackFactory();
void SetNativePlaybackFactory(VideoNativePlaybackFactory* factory);
// The media kit's factory (AVFoundationPlaybackFactory).
VideoNativePlaybackFactory& GetMediaKitPlaybackFactory();
} // namespace video
