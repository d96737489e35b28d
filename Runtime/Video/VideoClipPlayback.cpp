/*
 * Opens a video through the VP8 media, decodes it ahead into an output object and presents the
 * frame that the clock selects, passing decoded audio to the track streams on the way. Local files
 * open inside the constructor; remote URLs go through a background job whose result CompleteOpen
 * takes in on the main thread. Both end in Prepare, and until that has set m_Prepared the decode
 * and texture calls return early. A seek crosses threads as one pending request under m_SeekLock:
 * the main thread stores it, a decode thread performs it, and the next successful frame selection
 * runs its callback.
 */
#include "Runtime/Video/VideoClipPlayback.h"

#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Video/VP8/VP8VideoMedia.h"
#include "Runtime/Video/VideoClipMedia.h"
#include "Runtime/Video/VideoMediaOutput.h"
#include "Runtime/Video/VideoPlaybackMgr.h"

#include <algorithm>
#include <cmath>

namespace video
{
void PostToMainThread(void (*function)(void* userData), void* userData)
{
    CreateBackgroundWorker();
    GetBackgroundWorker().QueueMainThreadCallback(function, userData);
}

namespace videoclipplayback_detail
{
// Sets the pixel format alone and leaves the other attributes at their defaults. At the call sites
// split alpha takes precedence: with it set, 3 is asked for whatever the GPU conversion flag says.
SimpleMediaAttributes RequestedAttributes(int32_t pixelFormat)
{
    SimpleMediaAttributes attributes;
    attributes.SetPixelFormat(pixelFormat);
    return attributes;
}

// A heap copy of the callback and its argument, so the queued call needs nothing from the
// playback. RunReadyCall frees it after the callback returns.
struct ReadyCall
{
    PlaybackCallback callback;
    void* userData;
};
void RunReadyCall(void* data)
{
    ReadyCall* call = static_cast<ReadyCall*>(data);
    call->callback(call->userData);
    VideoDelete(call);
}
} // namespace videoclipplayback_detail

using namespace videoclipplayback_detail;

// The background open's record. The job thread reads it; the playback and the completion (both on
// the main thread) write `playback`, so whichever of them runs last frees it.
struct VideoClipPlayback::OpenJob
{
    core::string path;
    VideoClipPlayback* playback = nullptr; // null once the playback is gone
    VideoClipMedia* media = nullptr;
    bool gpuConversionAllowed = false;
    int32_t framesAhead = 0;
    bool hasSplitAlpha = false;
    // Written on the job thread before the completion is posted and read in CompleteOpen after it.
    bool opened = false;
};

VideoClipPlayback::VideoClipPlayback(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, int32_t framesAhead,
                                     int32_t mediaType, bool gpuConversionAllowed, bool hasSplitAlpha, PlaybackCallback readyCallback,
                                     PlaybackCallback reachedEndCallback, void* userData)
    : m_ReachedEndCallback(reachedEndCallback), m_ReachedEndUserData(userData), m_ReadyCallback(readyCallback), m_ReadyUserData(userData)
{
    const bool remote = IsURL(path.c_str()) && !StartsWithNoCase(path.c_str(), "file://");
    // The region is ignored in this branch: offset and size go in as 0. A path whose own type is
    // not WebM leaves m_Media null and ends in the cannot-open status below.
    if (mediaType == kMediaTypeUnknownFile)
    {
        // Asked again by the path's own type, opened at once in the remote form.
        if (ChooseMediaType(path) == kMediaTypeWebM)
        {
            m_Media = CreateVP8VideoMedia();
            const SimpleMediaAttributes requested = RequestedAttributes(hasSplitAlpha ? 3 : (gpuConversionAllowed ? 2 : 0));
            if (!m_Media->OpenRemote(path, 0, 0, kMemVideo, &requested))
            {
                DestroyVP8VideoMedia(m_Media);
                m_Media = nullptr;
            }
        }
    }
    else if (mediaType == kMediaTypeWebM)
    {
        m_Media = CreateVP8VideoMedia();
        if (!remote)
        {
            const SimpleMediaAttributes requested = RequestedAttributes(hasSplitAlpha ? 3 : 2);
            if (!m_Media->Open(path, originalPath, offset, size, kMemVideo, &requested))
            {
                DestroyVP8VideoMedia(m_Media);
                m_Media = nullptr;
            }
        }
        else
        {
            // Each field is filled in before ScheduleJob, because the job may start running at
            // once. m_Media already points at the media being opened, but m_Prepared stays false,
            // and that is what keeps the decode side off it.
            m_OpenJob = VideoNew<OpenJob>();
            m_OpenJob->path = path;
            m_OpenJob->playback = this;
            m_OpenJob->media = m_Media;
            m_OpenJob->gpuConversionAllowed = gpuConversionAllowed;
            m_OpenJob->framesAhead = framesAhead;
            m_OpenJob->hasSplitAlpha = hasSplitAlpha;
            CreateBackgroundWorker();
            GetBackgroundWorker().ScheduleJob(&BackgroundOpen, m_OpenJob);
            // The status stays 0 and m_Prepared false: neither failed nor usable until
            // CompleteOpen runs.
            return;
        }
    }
    // Reached with null after a failed open, and also for any media type the branches above do not
    // handle.
    if (m_Media == nullptr)
    {
        m_Status.store(kPlaybackCannotOpen, std::memory_order_release);
        return;
    }
    Prepare(gpuConversionAllowed, framesAhead);
}

// Takes ownership of openedMedia, which the destructor hands to DestroyVP8VideoMedia. A null media
// is accepted and gives the cannot-open status.
VideoClipPlayback::VideoClipPlayback(VideoClipMedia* openedMedia, int32_t framesAhead, bool gpuConversionAllowed, PlaybackCallback readyCallback,
                                     PlaybackCallback reachedEndCallback, void* userData)
    : m_Media(openedMedia), m_ReachedEndCallback(reachedEndCallback), m_ReachedEndUserData(userData), m_ReadyCallback(readyCallback),
      m_ReadyUserData(userData)
{
    Prepare(gpuConversionAllowed, framesAhead);
}

VideoClipPlayback::~VideoClipPlayback()
{
    {
        // Waits for a decode step in progress, which holds this lock, before the media goes away.
        Mutex::AutoLock lock(m_Lock);
        if (m_OpenJob != nullptr)
        {
            // The open under way finishes without this playback and destroys the media.
            m_OpenJob->playback = nullptr;
            // The back pointer is cleared before this cancel because, once cancelled, the job
            // thread may destroy the media and free the job by itself. Nothing may touch the job
            // after CancelOpen.
            if (m_OpenJob->media != nullptr)
                m_OpenJob->media->CancelOpen();
            m_OpenJob = nullptr;
            m_Media = nullptr;
        }
        else if (m_Media != nullptr)
        {
            DestroyVP8VideoMedia(m_Media);
            m_Media = nullptr;
        }
    }
    VideoDelete(m_Output);
    m_Output = nullptr;
    ReleaseAudioStreams();
}

// Runs on the worker and touches only the job, never the playback. The job is freed here when the
// open was cancelled, otherwise in CompleteOpen; the playback itself never frees it.
void VideoClipPlayback::BackgroundOpen(void* data)
{
    OpenJob* job = static_cast<OpenJob*>(data);
    const SimpleMediaAttributes requested = RequestedAttributes(job->hasSplitAlpha ? 3 : (job->gpuConversionAllowed ? 2 : 0));
    job->opened = job->media->OpenRemote(job->path, 0, 0, kMemVideo, &requested);
    if (job->media->IsOpenCancelled())
    {
        DestroyVP8VideoMedia(job->media);
        VideoDelete(job);
        return;
    }
    // Success or failure is the main thread's to take in: the playback's fields are its.
    PostToMainThread(&CompleteOpen, job);
}

void VideoClipPlayback::CompleteOpen(void* data)
{
    OpenJob* job = static_cast<OpenJob*>(data);
    VideoClipPlayback* playback = job->playback;
    // The playback can be destroyed, or the open cancelled, after the job thread's own check but
    // before this call runs, so both are tested again. Media and job are then still this
    // function's to free.
    if (playback == nullptr || job->media->IsOpenCancelled())
    {
        if (playback != nullptr)
            playback->m_OpenJob = nullptr;
        DestroyVP8VideoMedia(job->media);
        if (playback != nullptr)
            playback->m_Media = nullptr;
        VideoDelete(job);
        return;
    }
    // Cleared first, so that a release from here on destroys the media through m_Media instead of
    // cancelling a finished job, and so that CanReleaseNow can answer true after a failure.
    playback->m_OpenJob = nullptr;
    if (!job->opened)
    {
        // A remote video that cannot be opened: status 2, so that the player's release is not
        // deferred for ever.
        DestroyVP8VideoMedia(job->media);
        playback->m_Media = nullptr;
        playback->m_Status.store(kPlaybackCannotOpen, std::memory_order_release);
        // The flag is read and the job freed first; the playback is not touched after
        // ReleasePlayback.
        const bool release = playback->m_ReleaseRequested;
        VideoDelete(job);
        if (release)
            ReleasePlayback(playback);
        return;
    }
    if (playback->m_ReleaseRequested)
    {
        // Prepare is skipped as nobody will watch the video, so there is no output. The mark is
        // set only to let CanReleaseNow answer true; the destructor still destroys the opened
        // media.
        playback->m_Prepared.store(true, std::memory_order_release);
        VideoDelete(job);
        ReleasePlayback(playback);
        return;
    }
    playback->Prepare(job->gpuConversionAllowed, job->framesAhead);
    // SetupAudioTrack calls made during the open returned without effect, so the tracks are routed
    // now that m_Prepared is set.
    for (uint16_t i = 0; i < playback->GetAudioTrackCount(); ++i)
        playback->SetupAudioTrack(i);
    VideoDelete(job);
}

void VideoClipPlayback::Prepare(bool gpuConversionAllowed, int32_t framesAhead)
{
    if (m_Media == nullptr)
    {
        m_Status.store(kPlaybackCannotOpen, std::memory_order_release);
        m_Prepared.store(false, std::memory_order_release);
        return;
    }
    m_Media->GetAttributes().GetSize(&m_Width, &m_Height);
    // Seconds per frame: at 25 frames per second, 0.04.
    m_FrameDuration = 1.0 / static_cast<double>(GetFrameRate());
    // A track decodes only once it is routed (SetupAudioTrack): the samples of a track nobody
    // takes would pile up in the media for as long as the clip plays.
    for (uint16_t i = 0; i < GetAudioTrackCount(); ++i)
        m_Media->SetAudioTrackEnabled(i, false);
    if (gpuConversionAllowed && m_Media->SupportsTextureOutput())
        m_Output = VideoNew<VideoMediaTextureOutput>(m_Media, m_FrameDuration);
    else
    {
        int32_t status = 0;
        m_Output = VideoNew<VideoMediaMemoryOutput>(m_Media, gpuConversionAllowed, framesAhead, &status, m_FrameDuration);
        // A non-zero status is only recorded; the playback is still marked prepared below.
        if (status != 0)
            m_Status.store(status, std::memory_order_release);
    }
    // Stored last, with release order: a decode thread that reads true with acquire also sees the
    // output, the size and the frame duration written above.
    m_Prepared.store(true, std::memory_order_release);
}

// False while the background open runs. A release flagged by RequestDeferredRelease is then
// carried out by CompleteOpen.
bool VideoClipPlayback::CanReleaseNow()
{
    // A playback whose open failed has nothing running any more.
    return m_Prepared.load(std::memory_order_acquire) || (m_OpenJob == nullptr && m_Status.load(std::memory_order_acquire) == kPlaybackCannotOpen);
}

// Drops the output's frames only; the clock and the paused state stay as they are.
void VideoClipPlayback::Stop()
{
    if (m_Output != nullptr)
        m_Output->Flush();
}

// Maps the raw clock into the clip without changing it. With a duration of 10 and a clock of 12.5,
// a looping clip gives 2.5 and a non-looping one stays just under 10, the value CheckEndAndLoop
// recognises as the end.
double VideoClipPlayback::GetTime()
{
    const double duration = GetDuration();
    const double clock = m_Clock.load(std::memory_order_acquire);
    if (m_Loop.load(std::memory_order_relaxed))
        return duration > 0 ? std::fmod(clock, duration) : 0.0;
    return std::min(clock, duration - kDoubleEpsilon);
}

void VideoClipPlayback::SeekToTime(double time, PlaybackCallback callback, void* userData)
{
    const int64_t frame = m_Media != nullptr ? m_Media->TimeToFrame(time) : 0;
    SeekToFrame(frame, callback, userData);
}

void VideoClipPlayback::SeekToTimeKeepClock(double time, PlaybackCallback callback, void* userData)
{
    {
        Mutex::AutoLock lock(m_SeekLock);
        // Applies to the request stored next and is cleared by PerformPendingSeek along with it.
        // The lock is let go before SeekToTime because SeekToFrame takes it again.
        m_KeepClock = true;
    }
    SeekToTime(time, callback, userData);
}

// Records the request and returns; a decode thread does the work. There is one slot, so a later
// request replaces an earlier one still waiting, callback included.
void VideoClipPlayback::SeekToFrame(int64_t frame, PlaybackCallback callback, void* userData)
{
    const int64_t last = static_cast<int64_t>(GetFrameCount()) - 1;
    // With 100 frames, 250 becomes 99 and -5 becomes 0; with a count of 0, last is -1 and the
    // result is still 0. It must not be negative, since a negative pending frame means that no
    // seek is waiting.
    frame = std::min(frame, last);
    if (frame < 1)
        frame = 0;
    Mutex::AutoLock lock(m_SeekLock);
    m_PendingSeekCallback = callback;
    m_PendingSeekUserData = userData;
    m_PendingSeekFrame.store(frame, std::memory_order_seq_cst);
}

void VideoClipPlayback::StepForward()
{
    if (!IsPrepared())
        return;
    const double t0 = GetTime();
    // One frame of media time scaled by the speed: 0.04 s at speed 2 moves the clock by 0.08. Both
    // times passed on are GetTime's, so on a looping clip t1 can be smaller than t0.
    m_Clock.store(m_Clock.load(std::memory_order_relaxed) + m_FrameDuration * m_Speed, std::memory_order_release);
    const double t1 = GetTime();
    m_Output->DiscardFramesBefore(*this, t0, t1);
}

float VideoClipPlayback::GetFrameRate() { return m_Media != nullptr ? m_Media->GetAttributes().GetFrameRate() : 30.0f; }
float VideoClipPlayback::GetDuration() { return m_Media != nullptr ? static_cast<float>(m_Media->GetDuration()) : 0.0f; }
// Clamped before the cast, as a count of -1 would otherwise become a huge unsigned number.
uint64_t VideoClipPlayback::GetFrameCount() { return m_Media != nullptr ? static_cast<uint64_t>(std::max<int64_t>(m_Media->GetFrameCount(), 0)) : 0; }
int32_t VideoClipPlayback::GetPixelFormat() { return m_Media != nullptr ? m_Media->GetAttributes().GetPixelFormat() : 0; }
bool VideoClipPlayback::IsReady() { return IsPrepared() && m_Output != nullptr && m_Output->HasEnoughFrames(); }
uint16_t VideoClipPlayback::GetAudioTrackCount() { return m_Media != nullptr ? m_Media->GetAttributes().GetAudioTrackCount() : 0; }
core::string VideoClipPlayback::GetAudioLanguageCode(uint16_t track) { return m_Media != nullptr ? m_Media->GetAttributes().GetAudioLanguage(track) : core::string(); }
uint16_t VideoClipPlayback::GetAudioChannelCount(uint16_t track)
{
    return m_Media != nullptr ? static_cast<uint16_t>(m_Media->GetAttributes().GetAudioChannelCount(track)) : 0;
}

bool VideoClipPlayback::UpdateTexture(Texture* target, int64_t* outFrameIndex) { return UpdateTextureAtTime(target, outFrameIndex, GetTime()); }

bool VideoClipPlayback::UpdateTextureNoSkip(Texture* target, int64_t* outFrameIndex)
{
    double earliest = 0;
    if (m_Output == nullptr || !m_Output->GetEarliestFrameTime(&earliest))
        return false;
    return UpdateTextureAtTime(target, outFrameIndex, std::min(m_Clock.load(std::memory_order_acquire), earliest));
}

void VideoClipPlayback::CheckEndAndLoop()
{
    const double t = GetTime();
    const double lastSeen = m_LastSeenTime.load(std::memory_order_acquire);
    if (!m_Loop.load(std::memory_order_relaxed))
    {
        // GetTime stays at this same value once the end is reached, so comparing with the last
        // seen time makes the callback fire once and not on each update.
        if (t >= static_cast<double>(GetDuration()) - kDoubleEpsilon && t != lastSeen)
        {
            Pause();
            if (m_ReachedEndCallback != nullptr)
                m_ReachedEndCallback(m_ReachedEndUserData);
        }
    }
    else if (t < lastSeen)
    {
        // The time wrapped around.
        if (m_Output->ResetsClockOnLoop())
            m_Clock.store(0.0, std::memory_order_release);
        else
            m_RewindRequested.store(true, std::memory_order_seq_cst);
        if (m_ReachedEndCallback != nullptr)
            m_ReachedEndCallback(m_ReachedEndUserData);
    }
    m_LastSeenTime.store(t, std::memory_order_release);
}

void VideoClipPlayback::RunCompletedSeekCallbacks()
{
    // The flag spares the lock on the usual update, when no seek has finished.
    if (!m_CallbacksPending.load(std::memory_order_acquire))
        return;
    std::deque<CompletedSeek> completed;
    {
        Mutex::AutoLock lock(m_SeekLock);
        // Taken out under the lock but run outside it, so a callback may ask for another seek,
        // which needs m_SeekLock.
        completed.swap(m_CompletedSeeks);
        m_CallbacksPending.store(false, std::memory_order_release);
    }
    for (const CompletedSeek& seek : completed)
        if (seek.callback != nullptr)
            seek.callback(seek.userData);
}

// A null frame is passed by DecodeStep on a decode thread; UpdateTextureAtTime passes the frame it
// is about to present.
void VideoClipPlayback::PushFrameAudio(VideoMediaOutputFrame* frame)
{
    const uint16_t tracks = GetAudioTrackCount();
    for (uint16_t i = 0; i < tracks; ++i)
    {
        if (!IsAudioTrackEnabled(i))
            continue;
        const uint32_t freeFrames = GetAudioFreeFrames(i);
        const dynamic_array<float>* samples = m_Output->GetFrameAudio(frame, i, freeFrames);
        if (samples == nullptr || samples->empty())
            continue;
        const uint32_t channels = m_Media->GetAttributes().GetAudioChannelCount(i);
        // Samples are interleaved: 2048 floats in 2 channels are 1024 frames, of which 512 are
        // pushed at speed 2.
        uint32_t frames = channels != 0 ? static_cast<uint32_t>(samples->size() / channels) : 0;
        // Above speed 1 the tail of each frame's audio is dropped; nothing is resampled.
        if (m_Speed > 1.0f)
            frames = static_cast<uint32_t>(static_cast<float>(frames) / m_Speed);
        PushAudioSamples(i, samples->data(), frames);
    }
}

bool VideoClipPlayback::UpdateTextureAtTime(Texture* target, int64_t* outFrameIndex, double time)
{
    // While a seek waits, the kept frames belong to the old position, so none is shown.
    if (HasPendingSeek() || !IsPrepared())
        return false;
    CheckEndAndLoop();
    VideoMediaOutputFrame* frame = nullptr;
    if (!m_Output->SelectFrame(*this, &frame, time))
        return false;
    // Run only after a frame was selected, so a seek's callback comes when there is a picture to
    // present. If none is ready yet, the callbacks wait for a later update.
    RunCompletedSeekCallbacks();
    if (IsPlaying())
        PushFrameAudio(frame);
    int64_t index = 0;
    if (!m_Output->PresentFrame(target, frame, *this, IsRewindRequested(), &index))
        return false;
    if (outFrameIndex != nullptr)
        *outFrameIndex = index;
    return true;
}

void VideoClipPlayback::SetupAudioTrack(uint16_t track)
{
    // Before the background open completes the media is not this thread's: the completion sets
    // every track up.
    if (m_Media == nullptr || !IsPrepared())
        return;
    const MediaAttributes& attributes = m_Media->GetAttributes();
    const uint32_t channels = attributes.GetAudioChannelCount(track);
    const uint32_t rate = attributes.GetAudioSampleRate(track);
    // A track decodes only if it has channels and a rate, lies within the track table, is enabled
    // and has a target.
    const bool enabled = channels != 0 && rate != 0 && track < GetAudioTrackTableSize() && IsAudioTrackEnabled(track) && HasAudioTrackTarget(track);
    {
        // Held, so that no frame is mid-decode while the track changes.
        Mutex::AutoLock lock(m_Lock);
        m_Media->SetAudioTrackEnabled(track, enabled);
        if (m_DecodingTracks.size() <= track)
            m_DecodingTracks.resize(static_cast<size_t>(track) + 1, false);
        // True only on the change from off to on, so setting up a track that already decodes does
        // not cause another seek.
        const bool routedNow = enabled && !m_DecodingTracks[track];
        m_DecodingTracks[track] = enabled;
        // The decode thread may fill the frame pool between the playback's making and its
        // tracks' routing (a main thread held up on a loaded machine): those frames carry no
        // sound, and presenting them would lose the clip's first seconds of it. The decoder
        // goes back to the earliest of them, the clock standing where it is.
        double earliest = 0;
        // With a seek already pending nothing is needed: it flushes these frames anyway, and a new
        // request would replace its callback.
        if (routedNow && !HasPendingSeek() && m_Output != nullptr && m_Output->GetEarliestFrameTime(&earliest))
            SeekToFrame(m_Media->TimeToFrame(earliest), nullptr, nullptr);
    }
    if (enabled)
        CreateAudioStream(track, static_cast<uint16_t>(channels), rate);
}

// ---- decode threads ------------------------------------------------------------------------------

void VideoClipPlayback::PerformPendingSeek()
{
    if (!IsPrepared())
        return;
    int64_t frame = -1;
    PlaybackCallback callback = nullptr;
    void* userData = nullptr;
    bool keepClock = false;
    {
        Mutex::AutoLock lock(m_SeekLock);
        frame = m_PendingSeekFrame.load(std::memory_order_acquire);
        callback = m_PendingSeekCallback;
        userData = m_PendingSeekUserData;
        keepClock = m_KeepClock;
    }
    if (frame < 0)
        return;
    // Held paused while the position changes; the old state is remembered so that a paused
    // playback stays paused afterwards.
    const bool wasPlaying = !m_Paused.exchange(true);
    // Before the media moves, so that no frame of the old position is left to be selected.
    m_Output->Flush();
    if (m_Media->SeekToFrame(frame) && !keepClock)
    {
        // Below any real time, so a jump backwards in a looping clip is not taken for a wrap, and
        // reaching the end again is reported again.
        m_LastSeenTime.store(-1.0, std::memory_order_release);
        m_Clock.store(m_Media->FrameToTime(frame), std::memory_order_release);
    }
    {
        Mutex::AutoLock lock(m_SeekLock);
        // Queued even when the media's seek failed, so whoever waits on the callback still gets
        // it.
        m_CompletedSeeks.push_back(CompletedSeek{ callback, userData });
        // A newer seek asked for while this one ran stays pending for the next step.
        if (m_PendingSeekFrame.load(std::memory_order_acquire) == frame && m_PendingSeekCallback == callback && m_PendingSeekUserData == userData)
        {
            m_PendingSeekFrame.store(-1, std::memory_order_seq_cst);
            m_PendingSeekCallback = nullptr;
            m_PendingSeekUserData = nullptr;
            m_KeepClock = false;
        }
        m_CallbacksPending.store(true, std::memory_order_seq_cst);
    }
    if (wasPlaying)
        m_Paused.store(false);
}

void VideoClipPlayback::RewindIfRequested()
{
    // A failed rewind leaves the request set, and NeedsDecodeWork then keeps reporting work so
    // that it is tried again.
    if (IsRewindRequested() && m_Media != nullptr && m_Media->Rewind())
        m_RewindRequested.store(false, std::memory_order_seq_cst);
}

bool VideoClipPlayback::DecodeStep()
{
    if (m_ReadyCallback != nullptr)
    {
        // Reported on the main thread, where the player's callbacks run.
        ReadyCall* call = VideoNew<ReadyCall>(ReadyCall{ m_ReadyCallback, m_ReadyUserData });
        // Cleared so that the report goes out once, from the first decode step.
        m_ReadyCallback = nullptr;
        PostToMainThread(&RunReadyCall, call);
    }
    if (!IsPrepared())
        return false;
    int64_t index = 0;
    if (!m_Output->DecodeNextFrame(*this, &index))
        return false;
    if (IsPlaying() && !m_Output->ResetsClockOnLoop())
        PushFrameAudio(nullptr);
    if (m_Output->ResetsClockOnLoop() && m_Loop.load(std::memory_order_relaxed))
    {
        const int64_t count = static_cast<int64_t>(GetFrameCount());
        // With 100 frames, index 99 requests the rewind. A count of 0 would make every index pass
        // the first test, and a one-frame clip would ask again at each decode; the other two tests
        // rule these out.
        if (index >= count - 1 && index != 0 && count >= 2)
            m_RewindRequested.store(true, std::memory_order_seq_cst);
    }
    return true;
}

bool VideoClipPlayback::NeedsDecodeWork()
{
    return HasPendingSeek() || IsRewindRequested() || (m_Output != nullptr && m_Output->CanDecodeMore());
}

double VideoClipPlayback::GetBufferedSeconds()
{
    // Frames kept during a pending seek are about to be flushed, so they do not count as buffered.
    if (HasPendingSeek() || m_Output == nullptr)
        return 0.0;
    const float rate = GetFrameRate();
    // 12 ready frames at 24 per second are 0.5 s.
    return rate > 0 ? m_Output->GetReadyFrameCount() / static_cast<double>(rate) : 0.0;
}
} // namespace video
