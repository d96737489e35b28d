/*
 * Owns the live playbacks through one VideoPlaybackMgr, made on the first create call and deleted
 * when its lists are empty. Create chooses between the native factory and a VideoClipPlayback, and
 * the first clip starts the decode threads. Each thread loops: Pick chooses a clip and marks it,
 * then the thread seeks, rewinds and decodes under that clip's own lock. The main thread's Update
 * meanwhile advances the clip clocks or carries out a requested step. The manager's lock covers
 * the lists and the choice but not the decoding, so several clips can be decoded at once.
 */
#include "Runtime/Video/VideoPlaybackMgr.h"

#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Video/VideoClipPlayback.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace video
{
// One record per decode thread. Its address is also the mark stored in a clip's ServicedBy while
// that thread works on it, so the record has to outlive its thread's loop.
struct VideoDecodeThread
{
    class VideoPlaybackMgr* manager = nullptr;
    Thread thread;
};

namespace videoplaybackmgr_detail
{
const char kDecodeThreadName[] = "OrvexVideo";
double (*s_RealTime)() = nullptr;

double RealTimeSinceStartup()
{
    // An installed source wins, then the time manager, then the platform's elapsed time when no
    // time manager exists.
    if (s_RealTime != nullptr)
        return s_RealTime();
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetRealtimeSinceStartup() : GetPlatformElapsedSeconds();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Compacts in place and keeps the order: removing a from [a, b, a, c] leaves [b, c]. The value
// must not refer to an element of the same array, because the elements are overwritten during the
// pass.
template<class T>
void EraseAll(dynamic_array<T>& array, const T& value)
{
    size_t kept = 0;
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] != value)
            array[kept++] = array[i];
    array.resize_uninitialized(kept);
}
} // namespace videoplaybackmgr_detail

using namespace videoplaybackmgr_detail;

class VideoPlaybackMgr
{
public:
    // The thread count is read once here, so a platform installed later affects only the next
    // manager.
    VideoPlaybackMgr() : m_DecodeThreadCount(GetVideoPlatform().GetDecodeThreadCount()) {}
    ~VideoPlaybackMgr();

    VideoPlayback* Create(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, int32_t mediaType, bool gpu,
                          bool splitAlpha, PlaybackErrorCallback error, PlaybackCallback ready, PlaybackCallback reachedEnd, void* userData);
    void Remove(VideoPlayback* playback);
    bool IsEmpty() const { return m_ClipPlaybacks.empty() && m_NativePlaybacks.empty(); }
    void Update();
    void Pause()
    {
        // The first call only pauses; a call while already paused asks for a single step, which
        // the next Update with clips in the list carries out.
        if (m_Paused)
            m_StepRequested = true;
        m_Paused = true;
    }
    void Resume()
    {
        // Without a clip that is both playing and prepared, the paused state and a waiting step
        // request stay as they are.
        if (!AnyClipPlayingAndPrepared())
            return;
        // Forgetting the last reading makes the next Update measure a delta of zero, so the time
        // spent paused is not added to the clocks.
        m_LastRealTime = -1.0;
        m_Paused = false;
        m_StepRequested = false;
    }
    int32_t RunningThreads() const { return static_cast<int32_t>(m_Threads.size()); }
    int32_t ClipCount()
    {
        Mutex::AutoLock lock(m_Lock);
        return static_cast<int32_t>(m_ClipPlaybacks.size());
    }

    static void* DecodeLoop(void* data);

private:
    bool AnyClipPlayingAndPrepared() const
    {
        for (VideoClipPlayback* playback : m_ClipPlaybacks)
            if (playback->IsPlaying() && playback->IsPrepared())
                return true;
        return false;
    }
    void StartDecodeThreads();

public:
    VideoClipPlayback* Pick(VideoDecodeThread* thread);

private:

    dynamic_array<VideoDecodeThread*> m_Threads{ kMemVideo };
    // The three lists change on the main thread under the lock; the decode threads read them
    // under it.
    dynamic_array<VideoClipPlayback*> m_ClipPlaybacks{ kMemVideo };
    // Each entry stands for one pick counted in that clip's RecentPickCount, so an entry trimmed
    // from the end must lower the count with it.
    dynamic_array<VideoClipPlayback*> m_PickHistory{ kMemVideo }; // newest first
    dynamic_array<VideoPlayback*> m_NativePlaybacks{ kMemVideo };
    mutable Mutex m_Lock;
    // A negative value means there is no earlier reading to measure from.
    double m_LastRealTime = -1.0;
    int32_t m_FramesAhead = 16;
    int32_t m_DecodeThreadCount;
    bool m_Paused = false;
    bool m_StepRequested = false;
};

namespace videoplaybackmgr_detail
{
VideoPlaybackMgr* s_PlaybackManager = nullptr;
}

VideoPlaybackMgr::~VideoPlaybackMgr()
{
    // Every thread is told first, so that their idle pauses end together.
    for (VideoDecodeThread* record : m_Threads)
        record->thread.SignalQuit();
    for (VideoDecodeThread* record : m_Threads)
    {
        // The thread reads its record until the loop returns, so the record is deleted only after
        // the join. The clips follow once all threads have ended, since a thread may be decoding
        // one until then.
        record->thread.WaitForExit(true);
        VideoDelete(record);
    }
    m_Threads.clear();
    for (VideoClipPlayback* playback : m_ClipPlaybacks)
        VideoDelete(playback);
    for (VideoPlayback* playback : m_NativePlaybacks)
        VideoDelete(playback);
}

void VideoPlaybackMgr::StartDecodeThreads()
{
    for (int32_t i = 0; i < m_DecodeThreadCount; ++i)
    {
        VideoDecodeThread* record = VideoNew<VideoDecodeThread>();
        // Set before Run, because the new thread reads the manager from its record straight away.
        record->manager = this;
        record->thread.SetName(kDecodeThreadName);
        record->thread.Run(&DecodeLoop, record, 0, -1);
        m_Threads.push_back(record);
    }
}

VideoPlayback* VideoPlaybackMgr::Create(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, int32_t mediaType,
                                        bool gpu, bool splitAlpha, PlaybackErrorCallback error, PlaybackCallback ready, PlaybackCallback reachedEnd,
                                        void* userData)
{
    // The whole create holds the manager lock (it is recursive, so a factory or a playback
    // calling back into the manager on this thread does not block); decode threads only wait
    // for their next pick meanwhile.
    Mutex::AutoLock lock(m_Lock);
    // With gpu false, even the native media types go to the clip decoder below.
    if ((mediaType == kMediaTypeNative || mediaType == kMediaTypeNativeSecond) && gpu)
    {
        VideoPlayback* playback = GetNativePlaybackFactory().CreatePlayback(path, offset, size, m_FramesAhead, mediaType, gpu, splitAlpha, error, ready,
                                                                            reachedEnd, userData);
        if (playback == nullptr)
            return nullptr;
        // A playback that is not usable is deleted before it reaches the list, so the lists hold
        // only playbacks that were usable when made.
        if (playback->GetStatus() != kPlaybackUsable)
        {
            VideoDelete(playback);
            return nullptr;
        }
        m_NativePlaybacks.push_back(playback);
        return playback;
    }
    // Clip playbacks report their failures through their status only: no error callback.
    VideoClipPlayback* playback =
        VideoNew<VideoClipPlayback>(path, originalPath, offset, size, m_FramesAhead, mediaType, gpu, splitAlpha, ready, reachedEnd, userData);
    if (!playback->HasMedia() || playback->GetStatus() != kPlaybackUsable)
    {
        VideoDelete(playback);
        return nullptr;
    }
    // Threads start with the first usable clip, so a manager holding only native playbacks runs
    // none. The lock is still held here, so the first Pick of a new thread waits until the clip is
    // in the list.
    if (m_Threads.empty())
        StartDecodeThreads();
    m_ClipPlaybacks.push_back(playback);
    return playback;
}

void VideoPlaybackMgr::Remove(VideoPlayback* playback)
{
    playback->Stop();
    bool listed = false;
    VideoClipPlayback* clip = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        // Comparing pointers against the clip list tells which kind of playback this is without a
        // cast; if nothing matches, it is looked for among the native ones.
        for (VideoClipPlayback* candidate : m_ClipPlaybacks)
            if (candidate == playback)
                clip = candidate;
        if (clip != nullptr)
        {
            // Off the lists first, so that no decode thread picks it again while it is waited for.
            EraseAll(m_ClipPlaybacks, clip);
            // The history must lose the clip too, since Pick later goes through its oldest entries
            // to lower their counts and would reach a deleted playback.
            EraseAll(m_PickHistory, clip);
            listed = true;
        }
        else
        {
            const size_t before = m_NativePlaybacks.size();
            EraseAll(m_NativePlaybacks, playback);
            listed = before != m_NativePlaybacks.size();
        }
    }
    if (clip != nullptr)
        while (clip->ServicedBy().load(std::memory_order_acquire) != nullptr)
            Sleep(0.001);
    (void)listed;
    VideoDelete(playback);
}

// Chooses the clip whose share of the need for frames most exceeds its share of recent picks,
// marks it with the given record and returns it. Null means that no clip can be worked on now. The
// caller clears the mark when done.
VideoClipPlayback* VideoPlaybackMgr::Pick(VideoDecodeThread* thread)
{
    Mutex::AutoLock lock(m_Lock);
    struct Candidate
    {
        VideoClipPlayback* playback;
        double weight;
        double buffered;
        double share;
    };
    // Every clip playback may be a candidate: up to 64 fit on the stack, more take a temporary
    // block, so that no playback waits behind a fixed count of others.
    constexpr size_t kStackCandidates = 64;
    Candidate stackCandidates[kStackCandidates];
    dynamic_array<Candidate> heapCandidates(kMemTempAlloc);
    Candidate* candidates = stackCandidates;
    // One slot per clip is enough: a pass adds each clip at most once, and the second pass runs
    // only when the first added none.
    if (m_ClipPlaybacks.size() > kStackCandidates)
    {
        heapCandidates.resize_uninitialized(m_ClipPlaybacks.size());
        candidates = heapCandidates.data();
    }
    int32_t count = 0;
    // The first pass takes playing clips only. Clips that are not playing get their turn in the
    // second, when no playing clip is free and in need of frames.
    for (int pass = 0; pass < 2 && count == 0; ++pass)
        for (VideoClipPlayback* playback : m_ClipPlaybacks)
        {
            // A clip that already carries a mark is passed over, which keeps it with one thread at
            // a time.
            if (!playback->IsPrepared() || playback->ServicedBy().load(std::memory_order_acquire) != nullptr || (pass == 0 && !playback->IsPlaying()) ||
                !playback->NeedsDecodeWork())
                continue;
            candidates[count++] = Candidate{ playback, playback->GetSchedulingWeight(), playback->GetBufferedSeconds(),
                                             static_cast<double>(playback->RecentPickCount()) };
        }
    if (count == 0)
        return nullptr;
    // The floor of 1.0 keeps the horizon at 2 or more, so the division by it below is sound even
    // when nothing is buffered.
    double maxBuffered = 1.0, totalShare = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        maxBuffered = std::max(maxBuffered, candidates[i].buffered);
        totalShare += candidates[i].share;
    }
    // With no recorded picks the total would be zero; the floor makes every share zero instead.
    totalShare = std::max(totalShare, 1.0);
    const double horizon = 2.0 * maxBuffered;
    double totalWeight = 0.0;
    for (int32_t i = 0; i < count; ++i)
    {
        candidates[i].share /= totalShare;
        // Fuller clips count for less, down to half for the fullest. With weights of 1 and buffers
        // of 0 and 2 seconds, the horizon is 4 and the weights become 1 and 0.5.
        candidates[i].weight *= (horizon - candidates[i].buffered) / horizon;
        totalWeight += candidates[i].weight;
    }
    VideoClipPlayback* best = nullptr;
    double bestScore = -1.0; // a later candidate wins only when strictly higher
    for (int32_t i = 0; i < count; ++i)
    {
        // Continuing that example, the weights give shares of 0.67 and 0.33. If the recent picks
        // were 30 and 10, the shares to subtract are 0.75 and 0.25, so the scores are -0.08 and
        // 0.08 and the second clip wins despite its fuller buffer.
        const double score = (totalWeight > 0 ? candidates[i].weight / totalWeight : 0.0) - candidates[i].share;
        if (score > bestScore)
        {
            best = candidates[i].playback;
            bestScore = score;
        }
    }
    // Reached when no score is above -1, as for a lone candidate of zero weight that holds all the
    // recent picks: 0 - 1 = -1.
    if (best == nullptr)
        return nullptr;
    // Marked while the manager lock is still held, so two threads cannot choose the same clip.
    best->ServicedBy().store(thread, std::memory_order_release);
    // Fairness matters only between several clips, so picks are not recorded while there is just
    // one.
    if (m_ClipPlaybacks.size() >= 2)
    {
        m_PickHistory.insert(m_PickHistory.begin(), &best, &best + 1);
        ++best->RecentPickCount();
        // The history is capped at 60 picks per clip, 180 for three clips. It is a loop because
        // the cap falls when a clip is removed, and several entries may then have to go.
        while (m_PickHistory.size() > 60 * m_ClipPlaybacks.size())
        {
            --m_PickHistory.back()->RecentPickCount();
            m_PickHistory.pop_back();
        }
    }
    return best;
}

void* VideoPlaybackMgr::DecodeLoop(void* data)
{
    VideoDecodeThread* record = static_cast<VideoDecodeThread*>(data);
    VideoPlaybackMgr& manager = *record->manager;
    GetVideoPlatform().OnDecodeThreadStart(kDecodeThreadName);
    while (!record->thread.IsQuitSignaled())
    {
        VideoClipPlayback* playback = manager.Pick(record);
        if (playback == nullptr)
        {
            // Decides the length of the idle pause: one slice of 1 ms while a clip is playing and
            // prepared, otherwise ten slices of 10 ms, about 100 ms in all.
            bool active = false;
            {
                Mutex::AutoLock lock(manager.m_Lock);
                active = manager.AnyClipPlayingAndPrepared();
            }
            // The idle pause is taken in slices, so that a quit is seen within one.
            for (int slice = 0; slice < (active ? 1 : 10) && !record->thread.IsQuitSignaled(); ++slice)
                Sleep(active ? 0.001 : 0.01);
            continue;
        }
        bool worked = false;
        {
            // Only the clip's own lock is held while decoding, so other threads can go on picking
            // other clips.
            Mutex::AutoLock lock(playback->GetLock());
            // A waiting seek and then a rewind are handled before the decode step, so that the
            // step works from the new position.
            if (playback->HasPendingSeek())
                playback->PerformPendingSeek();
            playback->RewindIfRequested();
            worked = playback->DecodeStep();
            // Nothing done: pause before letting the playback go, so that no other thread
            // picks it straight back with nothing to do.
            if (!worked)
                Sleep(0.001);
            playback->ServicedBy().store(nullptr, std::memory_order_release);
        }
    }
    GetVideoPlatform().OnDecodeThreadEnd();
    return nullptr;
}

void VideoPlaybackMgr::Update()
{
    // Clearing the reading here keeps the time spent without clips out of the first delta of the
    // next one.
    if (m_ClipPlaybacks.empty())
    {
        m_LastRealTime = -1.0;
        return;
    }
    if (!AnyClipPlayingAndPrepared() && !m_Paused)
        return;
    const double now = RealTimeSinceStartup();
    // The first update after a reset gives zero and only records the time.
    const double delta = m_LastRealTime < 0 ? 0.0 : now - m_LastRealTime;
    m_LastRealTime = now;
    for (VideoClipPlayback* playback : m_ClipPlaybacks)
    {
        // A step replaces the clock advance for this update. Otherwise the clock moves by real
        // time scaled by speed: 0.02 seconds at speed 1.5 adds 0.03.
        if (m_StepRequested)
        {
            if (playback->CanStep())
                playback->StepForward();
        }
        else if (!playback->IsPaused())
            playback->AdvanceClock(delta * playback->GetPlaybackSpeed());
    }
    // Native playbacks are touched here only for a step; their clocks are not advanced by the
    // manager.
    if (m_StepRequested)
        for (VideoPlayback* playback : m_NativePlaybacks)
            if (playback->CanStep())
                playback->StepForward();
    // Several Pause calls between two updates therefore come down to a single step.
    m_StepRequested = false;
}

// ---- entry points ----------------------------------------------------------------------------------

int32_t ChooseMediaType(const core::string& path)
{
    const char* text = path.c_str();
    // The name is cut out first, so that a dot in a folder is not taken for an extension:
    // "/v1.2/clip" has none and ends up as an unknown file.
    const char* slash = std::strrchr(text, '/');
    const char* name = slash != nullptr ? slash + 1 : text;
    const char* dot = std::strrchr(name, '.');
    core::string extension = dot != nullptr ? core::string(dot + 1) : core::string();
    // For "clip.mp4?x=1" the text after the dot is "mp4?x=1", and cutting at the question mark
    // leaves "mp4".
    const size_t query = extension.rfind('?');
    if (query != core::string::npos)
        extension = extension.substr(0, query);
    struct Known
    {
        const char* extension;
        int32_t type;
    };
    static const Known kKnown[] = { { "mov", 0 }, { "dv", 0 }, { "mp4", 0 }, { "m4v", 0 }, { "mpg", 0 }, { "mpeg", 0 },
                                    { "ogv", 3 }, { "vp8", 4 }, { "webm", 4 }, { "resource", 4 } };
    for (const Known& known : kKnown)
        if (CompareStringsNoCase(extension.c_str(), known.extension) == 0)
            return known.type;
    // Reached for a missing or unlisted extension. A file URL counts as local here, so only other
    // URLs go to the native type.
    if (IsURL(text) && !StartsWithNoCase(text, "file://"))
        return kMediaTypeNative;
    return kMediaTypeUnknownFile;
}

VideoPlayback* CreatePlaybackForURL(const core::string& path, bool gpuConversionAllowed, PlaybackErrorCallback errorCallback, PlaybackCallback readyCallback,
                                    PlaybackCallback reachedEndCallback, void* userData)
{
    // A URL has no original path, byte range or split alpha, so the empty values are passed on.
    return CreatePlaybackForClip(path, core::string(), 0, 0, ChooseMediaType(path), gpuConversionAllowed, false, errorCallback, readyCallback,
                                 reachedEndCallback, userData);
}

VideoPlayback* CreatePlaybackForClip(const core::string& path, const core::string& originalPath, uint64_t offset, uint64_t size, int32_t mediaType,
                                     bool gpuConversionAllowed, bool hasSplitAlpha, PlaybackErrorCallback errorCallback, PlaybackCallback readyCallback,
                                     PlaybackCallback reachedEndCallback, void* userData)
{
    if (path.empty())
        return nullptr;
    if (s_PlaybackManager == nullptr)
        s_PlaybackManager = VideoNew<VideoPlaybackMgr>();
    VideoPlayback* playback = s_PlaybackManager->Create(path, originalPath, offset, size, mediaType, gpuConversionAllowed, hasSplitAlpha, errorCallback,
                                                readyCallback, reachedEndCallback, userData);
    if (playback == nullptr)
    {
        // A manager made just for this failed call goes away again, while one that still holds
        // other playbacks stays.
        if (s_PlaybackManager->IsEmpty())
        {
            VideoDelete(s_PlaybackManager);
            s_PlaybackManager = nullptr;
        }
        return nullptr;
    }
    // Paused before the caller receives it, so a new playback does not run until it is told to
    // play.
    playback->Pause();
    return playback;
}

void ReleasePlayback(VideoPlayback* playback)
{
    if (playback == nullptr)
        return;
    // A playback that cannot go yet stays in the manager's list, which also keeps the manager
    // alive until a later release.
    if (!playback->CanReleaseNow())
    {
        playback->RequestDeferredRelease();
        return;
    }
    if (s_PlaybackManager == nullptr)
    {
        playback->Stop();
        VideoDelete(playback);
        return;
    }
    s_PlaybackManager->Remove(playback);
    // Deleting the manager joins its decode threads, so releasing the last playback can block
    // until they have finished their current work.
    if (s_PlaybackManager->IsEmpty())
    {
        VideoDelete(s_PlaybackManager);
        s_PlaybackManager = nullptr;
    }
}

void UpdatePlaybacks()
{
    if (s_PlaybackManager != nullptr)
        s_PlaybackManager->Update();
}

void PausePlaybacks()
{
    if (s_PlaybackManager != nullptr)
        s_PlaybackManager->Pause();
}

void ResumePlaybacks()
{
    if (s_PlaybackManager != nullptr)
        s_PlaybackManager->Resume();
}

bool HasVideoPlaybackManager() { return s_PlaybackManager != nullptr; }
int32_t GetRunningDecodeThreadCount() { return s_PlaybackManager != nullptr ? s_PlaybackManager->RunningThreads() : 0; }
int32_t GetClipPlaybackCount() { return s_PlaybackManager != nullptr ? s_PlaybackManager->ClipCount() : 0; }
VideoClipPlayback* PickClipPlaybackToDecode()
{
    // The record the picked playback is marked with, standing for a decode thread.
    static VideoDecodeThread s_Caller;
    // Only the record's address is used, as the mark; its thread is never started.
    return s_PlaybackManager != nullptr ? s_PlaybackManager->Pick(&s_Caller) : nullptr;
}
void SetVideoRealTimeSource(double (*source)()) { s_RealTime = source; }
} // namespace video
