/*
 * Routes a video's audio tracks to audio sources and moves decoded samples into the sources'
 * sample feeds. SetAudioTrackTarget fills the track table, CreateAudioStream then asks the track's
 * source for a feed, and PushAudioSamples writes to that feed's ring. A feed ends in one of two
 * ways: its source destroys it while still attached, or it is freed here once its detached flag is
 * set or its source no longer resolves. The platform hooks at the end fall back to built-in
 * objects when nothing is installed.
 */
#include "Runtime/Video/VideoPlayback.h"

#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/AudioSource.h"

namespace video
{
namespace videoplayback_detail
{
VideoPlatform s_Platform;
VideoPlatform* s_InstalledPlatform = nullptr;
VideoNativePlaybackFactory* s_InstalledFactory = nullptr;

// A feed whose source went (or never took it): its ring and channel are freed here; the source
// already let go of its unit.
void FreeOrphanedFeed(SampleFeed* feed)
{
    // A feed that does not own its storage only drops the pointer. The record goes last because
    // the storage, label and channel are all reached through it.
    if (feed->ownsStorage)
        FreeMemory(feed->storage, feed->label);
    feed->storage = nullptr;
    feed->channel.Release();
    DeleteSampleFeedRecord(feed);
}
} // namespace videoplayback_detail

using namespace videoplayback_detail;

VideoPlayback::VideoPlayback() = default;

VideoPlayback::~VideoPlayback()
{
    // Implementations release their streams first; a stream still here is not leaked.
    ReleaseAudioStreams();
}

void VideoPlayback::SetAudioTrackTarget(uint16_t track, bool enabled, AudioSource* source)
{
    {
        Mutex::AutoLock lock(m_TrackLock);
        // The table grows but never shrinks here: track 2 on an empty table makes three entries,
        // with 0 and 1 left disabled and without a stream.
        if (m_AudioTracks.size() < static_cast<size_t>(track) + 1)
            m_AudioTracks.resize(static_cast<size_t>(track) + 1);
        AudioTrack& entry = m_AudioTracks[track];
        entry.target = PPtr<AudioSource>(source);
        entry.enabled = enabled;
    }
    // Runs after the lock's scope has ended, so an override does not hold up threads reading the
    // table.
    SetupAudioTrack(track);
}

bool VideoPlayback::HasAudioTrackTarget(uint16_t track) const
{
    int32_t target = 0;
    {
        Mutex::AutoLock lock(m_TrackLock);
        if (track >= m_AudioTracks.size())
            return false;
        // Only the instance ID is copied under the lock; the object lookup follows outside it. An
        // entry whose ID resolves to nothing counts as having no target.
        target = m_AudioTracks[track].target.GetInstanceID();
    }
    return PPtr<AudioSource>::Dereference(target) != nullptr;
}

bool VideoPlayback::IsAudioTrackEnabled(uint16_t track) const
{
    Mutex::AutoLock lock(m_TrackLock);
    return track < m_AudioTracks.size() && m_AudioTracks[track].enabled;
}

size_t VideoPlayback::GetAudioTrackTableSize() const
{
    Mutex::AutoLock lock(m_TrackLock);
    return m_AudioTracks.size();
}

SampleFeed* VideoPlayback::GetAudioStream(uint16_t track) const
{
    Mutex::AutoLock lock(m_TrackLock);
    return track < m_AudioTracks.size() ? m_AudioTracks[track].stream : nullptr;
}

bool VideoPlayback::CreateAudioStream(uint16_t track, uint16_t channels, uint32_t sampleRate)
{
    if (channels == 0 || sampleRate == 0 || track >= GetAudioTrackTableSize())
        return true;
    AudioTrack& entry = m_AudioTracks[track];
    entry.channelCount = channels;
    if (AudioSource* source = entry.target)
    {
        // The old feed goes before the new one is requested, so in between the entry holds null
        // and PushAudioSamples returns false.
        ReleaseStream(entry);
        SampleFeed* stream = source->CreateSampleFeed(channels, sampleRate);
        Mutex::AutoLock lock(m_TrackLock);
        entry.stream = stream;
    }
    return true;
}

bool VideoPlayback::PushAudioSamples(uint16_t track, const float* samples, uint32_t frameCount)
{
    SampleFeed* stream = GetAudioStream(track);
    if (stream == nullptr || stream->detached.load(std::memory_order_acquire))
        return false;
    if (frameCount == 0 || stream->channels == 0)
        return true;
    WriteSampleFeed(*stream, samples, frameCount);
    return true;
}

uint32_t VideoPlayback::GetAudioFreeFrames(uint16_t track) const
{
    const SampleFeed* stream = GetAudioStream(track);
    if (stream == nullptr || stream->detached.load(std::memory_order_acquire) || stream->channels == 0)
        return 0;
    // The unsigned difference stays right when the write counter wraps: 100 minus 4294967196 gives
    // 200 bytes in use. With a capacity of 4096, 1000 used and 8 bytes a frame, 3096 / 8 leaves
    // room for 387 frames.
    const uint32_t used = stream->writeCounter.load(std::memory_order_acquire) - stream->readCounter.load(std::memory_order_acquire);
    return (stream->capacity - used) / stream->FrameBytes();
}

void VideoPlayback::ReleaseStream(AudioTrack& entry)
{
    SampleFeed* stream = nullptr;
    {
        Mutex::AutoLock lock(m_TrackLock);
        stream = entry.stream;
        entry.stream = nullptr;
    }
    if (stream == nullptr)
        return;
    AudioSource* source = entry.target;
    if (source != nullptr && !stream->detached.load(std::memory_order_acquire))
        source->DestroySampleFeed(stream);
    else
        FreeOrphanedFeed(stream);
}

void VideoPlayback::ReleaseAudioStreams()
{
    for (size_t i = 0; i < GetAudioTrackTableSize(); ++i)
        ReleaseStream(m_AudioTracks[i]);
}

void VideoPlayback::ReleaseFinishedAudioStreams()
{
    for (size_t i = 0; i < GetAudioTrackTableSize(); ++i)
    {
        // A feed that is still attached is left alone; the acquire load pairs with the source's
        // setting of the flag.
        SampleFeed* stream = m_AudioTracks[i].stream;
        if (stream == nullptr || !stream->detached.load(std::memory_order_acquire))
            continue;
        {
            Mutex::AutoLock lock(m_TrackLock);
            m_AudioTracks[i].stream = nullptr;
        }
        FreeOrphanedFeed(stream);
    }
}

VideoPlatform& GetVideoPlatform() { return s_InstalledPlatform != nullptr ? *s_InstalledPlatform : s_Platform; }
void SetVideoPlatform(VideoPlatform* platform) { s_InstalledPlatform = platform; }

void SetNativePlaybackFactory(VideoNativePlaybackFactory* factory) { s_InstalledFactory = factory; }
VideoNativePlaybackFactory& GetNativePlaybackFactory() { return s_InstalledFactory != nullptr ? *s_InstalledFactory : GetMediaKitPlaybackFactory(); }
} // namespace video
