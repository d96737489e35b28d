// The playback of a video the system decodes itself: a VideoClipMedia (the WebM/VP8 media) decodes
// frames and audio on the playback manager's decode threads into a memory output, which keeps the
// frames and presents the one the playback's clock selects into the player's texture on the main
// thread; decoded audio goes into the audio tracks' streams. The playback keeps its own clock,
// which the manager advances from real time; seeks, looping, the end of the clip, speed and
// stepping are its. A remote URL opens on a background job and finishes on the main thread.
// Main thread for every VideoPlayback operation; PerformPendingSeek, RewindIfRequested and
// DecodeStep on a decode thread holding the playback's lock (the manager's serviced-by mark keeps
// the other decode threads off it).
#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Video/VideoPlayback.h"

#include <atomic>
#include <deque>
#include <vector>

namespace video
{
class VideoClipMedia;
class VideoMediaOutput;
class VideoMediaOutputFrame;
struct VideoDecodeThread;

class VideoClipPlayback : public VideoPlayback
{
public:
    VideoClipPlayback(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, int32_t framesAhead, int32_t mediaType,
                      bool gpuConversionAllowed, bool hasSplitAlpha, PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback, void* userData);
    // A playback over a media its caller has opened (made with VideoNew); the playback owns it
    // from here on and prepares at once.
    VideoClipPlayback(VideoClipMedia* openedMedia, int32_t framesAhead, bool gpuConversionAllowed, PlaybackCallback readyCallback,
                      PlaybackCallback reachedEndCallback, void* userData);
    ~VideoClipPlayback() override;

    void Play() override { m_Paused.store(false); }
    void Pause() override { m_Paused.store(true); }
    void Stop() override;
    bool IsPlaying() override { return !m_Paused.load(); }
    bool CanSeek() override { return true; }
    double GetTime() override;
    void SeekToTime(double time, PlaybackCallback callback, void* userData) override;
    void SeekToFrame(int64_t frame, PlaybackCallback callback, void* userData) override;
    bool CanStep() override { return true; }
    void StepForward() override;
    bool GetLoop() override { return m_Loop.load(); }
    void SetLoop(bool loop) override { m_Loop.store(loop); }
    uint32_t GetWidth() override { return m_Width; }
    uint32_t GetHeight() override { return m_Height; }
    float GetFrameRate() override;
    float GetDuration() override;
    uint64_t GetFrameCount() override;
    int32_t GetPixelFormat() override;
    int32_t GetStatus() override { return m_Status.load(std::memory_order_acquire); }
    bool IsReady() override;
    bool UpdateTexture(Texture* target, int64_t* outFrameIndex) override;
    bool UpdateTextureAtTime(Texture* target, int64_t* outFrameIndex, double time) override;
    bool UpdateTextureNoSkip(Texture* target, int64_t* outFrameIndex) override;
    float GetPlaybackSpeed() override { return m_Speed; }
    void SetPlaybackSpeed(float speed) override { m_Speed = speed; }
    uint16_t GetAudioTrackCount() override;
    core::string GetAudioLanguageCode(uint16_t track) override;
    uint16_t GetAudioChannelCount(uint16_t track) override;
    bool SupportsDirectAudio() override { return false; }
    float GetDirectAudioVolume(uint16_t) override { return 0.0f; }
    void SetDirectAudioVolume(uint16_t, float) override {}
    bool GetDirectAudioMute(uint16_t) override { return false; }
    void SetDirectAudioMute(uint16_t, bool) override {}
    bool CanReleaseNow() override;
    void RequestDeferredRelease() override { m_ReleaseRequested = true; }
    void SetupAudioTrack(uint16_t track) override;
    // A seek that does not move the clock (the output's skip ahead).
    virtual void SeekToTimeKeepClock(double time, PlaybackCallback callback, void* userData);

    // ---- the decode threads' side (under Lock)
    void PerformPendingSeek();
    // Rewinds the media when a rewind was requested and it succeeds.
    void RewindIfRequested();
    bool DecodeStep();
    Mutex& GetLock() { return m_Lock; }
    bool HasPendingSeek() const { return m_PendingSeekFrame.load(std::memory_order_acquire) >= 0; }
    bool IsRewindRequested() const { return m_RewindRequested.load(std::memory_order_acquire); }

    // ---- the manager's side
    bool IsPrepared() const { return m_Prepared.load(std::memory_order_acquire); }
    bool HasMedia() const { return m_Media != nullptr; }
    bool IsPaused() const { return m_Paused.load(); }
    // Whether a decode thread has work here (a seek, a rewind, or room for another frame).
    bool NeedsDecodeWork();
    // The decoded frames waiting, in seconds (0 while a seek is pending).
    double GetBufferedSeconds();
    void AdvanceClock(double seconds) { m_Clock.store(m_Clock.load(std::memory_order_relaxed) + seconds, std::memory_order_release); }
    double GetClock() const { return m_Clock.load(std::memory_order_acquire); }
    float GetSchedulingWeight() const { return m_SchedulingWeight; }
    int32_t& RecentPickCount() { return m_RecentPicks; }
    std::atomic<VideoDecodeThread*>& ServicedBy() { return m_ServicedBy; }
    VideoMediaOutput* GetOutput() const { return m_Output; }
    VideoClipMedia* GetMedia() const { return m_Media; }

private:
    struct OpenJob;
    static void BackgroundOpen(void* job);
    static void CompleteOpen(void* job);
    void Prepare(bool gpuConversionAllowed, int32_t framesAhead);
    void CheckEndAndLoop();
    void RunCompletedSeekCallbacks();
    void PushFrameAudio(VideoMediaOutputFrame* frame);

    int32_t m_RecentPicks = 0;
    std::atomic<bool> m_Prepared{ false };
    std::atomic<VideoDecodeThread*> m_ServicedBy{ nullptr };
    Mutex m_Lock;
    // The pending seek and the completed seeks, between the main thread and a decode thread;
    // held only for the copies.
    Mutex m_SeekLock;
    std::atomic<int64_t> m_PendingSeekFrame{ -1 };
    std::atomic<bool> m_RewindRequested{ false };
    bool m_KeepClock = false;
    struct CompletedSeek
    {
        PlaybackCallback callback;
        void* userData;
    };
    std::deque<CompletedSeek> m_CompletedSeeks;
    std::atomic<bool> m_CallbacksPending{ false };
    VideoClipMedia* m_Media = nullptr;
    VideoMediaOutput* m_Output = nullptr;
    // The tracks the media decodes, under the lock: a track routed after frames were decoded
    // without it has those frames decoded again.
    std::vector<bool> m_DecodingTracks;
    // Written on the main thread, and by a seek on the decode thread holding the lock.
    std::atomic<double> m_Clock{ 0.0 };
    std::atomic<bool> m_Paused{ false };
    uint32_t m_Width = 0, m_Height = 0;
    double m_FrameDuration = 0;
    float m_SchedulingWeight = 1.0f;
    std::atomic<bool> m_Loop{ false };
    float m_Speed = 1.0f;
    std::atomic<int32_t> m_Status{ 0 };
    PlaybackCallback m_ReachedEndCallback = nullptr;
    void* m_ReachedEndUserData = nullptr;
    PlaybackCallback m_ReadyCallback = nullptr;
    void* m_ReadyUserData = nullptr;
    PlaybackCallback m_PendingSeekCallback = nullptr;
    void* m_PendingSeekUserData = nullptr;
    bool m_ReleaseRequested = false;
    std::atomic<double> m_LastSeenTime{ -1.0 };
    OpenJob* m_OpenJob = nullptr; // the background open under way
};
} // namespace video
