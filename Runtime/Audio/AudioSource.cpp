/*
 * Plays a clip, a script filter, overlapping one-shots and streamed sample feeds for one game
 * object, and keeps their FMOD channels in step with its settings. Sound normally runs from the
 * channels into the dry group, on through the wet group with its effect units, then into a mixer
 * or manager group. Starting a sound calls SetupGroups, makes the channel, runs AssignDSPs and
 * ApplyParameters, and then tells the manager. Update or FixedUpdate refreshes position, velocity
 * and distance effects. Feeds pass samples between WriteSampleFeed and ReadSampleFeed through a
 * ring governed by two atomic counters.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(AudioSource)

namespace audiosource_detail
{
constexpr FMOD_MODE kUnitChannelMode = 0x52; // software, 3D, loop normal

// A component added to the game object may bring an effect unit of its own. Running AssignDSPs
// again puts that unit into the wet group at the place its component index gives it; a source
// without a wet group ignores the message.
void SourceOnDidAddComponent(void* receiver, int32_t, MessageData&)
{
    static_cast<AudioSource*>(receiver)->AssignDSPs();
}

// Expects low <= high. NaN comes back unchanged, because both comparisons with it are false, so a
// caller that must keep NaN out has to test for it itself, as SetPitch does.
float SourceClamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Gives the manager just when audio is enabled and its FMOD system exists, so a caller that gets a
// non-null result can use GetFMODSystem without a further test.
AudioManager* SourceActiveManager()
{
    AudioManager* manager = FindAudioManager();
    return manager != nullptr && !manager->IsAudioDisabled() && manager->GetFMODSystem() != nullptr ? manager : nullptr;
}

FMOD_VECTOR SourceToKit(const Vector3f& v)
{
    return FMOD_VECTOR{ v.x, v.y, v.z };
}

// FMOD calls this from its mixing to pull the next block of a feed. The feed travels as the unit's
// user data, set in CreateSampleFeed, so the record and its storage must outlive the unit.
FMOD_RESULT FeedReadCallback(FMOD_DSP_STATE* state, float*, float* output, unsigned int length, int, int outChannels)
{
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    void* data = nullptr;
    if (!ORVEX_FMOD_REPORT(AudioSource::kSourcePath, dsp->getUserData(&data), "dsp->getUserData((void**)&data)") || data == nullptr)
    {
        // Without a feed the block is filled with silence and still reported as good, since the
        // output buffer would otherwise keep whatever it held. A negative channel count is taken
        // as 0, which makes the size 0 instead of a huge unsigned number.
        std::memset(output, 0, sizeof(float) * length * static_cast<size_t>(std::max(outChannels, 0)));
        return FMOD_OK;
    }
    ReadSampleFeed(*static_cast<SampleFeed*>(data), output, length, static_cast<uint32_t>(std::max(outChannels, 0)));
    return FMOD_OK;
}
} // namespace audiosource_detail

using namespace audiosource_detail;

// ---- sample feed rings ------------------------------------------------------------------------------

uint32_t ComputeSampleFeedCapacity(uint32_t channels, uint32_t sampleRate)
{
    if (channels == 0 || sampleRate == 0)
        return 0;
    // The subtraction makes the result the largest power of two strictly below the product. For 2
    // channels at 48000 that is 768000 - 1 = 767999, giving 524288; for 2 channels at 32768 the
    // product is exactly 524288 and the result drops to 262144.
    const uint64_t bytes = static_cast<uint64_t>(channels) * sampleRate * 8u - 1u;
    if (bytes == 0 || bytes >= (uint64_t(1) << 32))
        return 0;
    // A power of two lets reader and writer turn a running counter into a storage position with
    // capacity - 1 as a mask. It also divides 2^32 evenly, so positions stay right when the 32-bit
    // counters wrap.
    uint32_t capacity = 1;
    while (static_cast<uint64_t>(capacity) * 2u <= bytes)
        capacity *= 2u;
    return capacity;
}

// The reading side of the ring, meant for one reader at a time. It copies whole frames in up to
// two pieces, before and after the end of the storage, then moves readCounter on to give the space
// back to the writer. Whatever the ring cannot supply becomes silence, so the output is filled in
// full on every call.
void ReadSampleFeed(SampleFeed& feed, float* output, uint32_t frames, uint32_t outChannels)
{
    const uint32_t frameBytes = feed.FrameBytes();
    const size_t totalBytes = static_cast<size_t>(frames) * outChannels * sizeof(float);
    uint8_t* out = reinterpret_cast<uint8_t*>(output);
    size_t copied = 0;
    // When the output has another channel count than the feed, nothing is taken from the ring and
    // the whole block is silent, because the interleaved samples would land in the wrong channels.
    if (frameBytes != 0 && feed.capacity != 0 && outChannels == feed.channels)
    {
        const uint32_t mask = feed.capacity - 1u;
        uint32_t wanted = static_cast<uint32_t>(std::min<size_t>(totalBytes, UINT32_MAX));
        // The acquire load pairs with the writer's update of the counter: once the new value is
        // seen, the samples copied before it are seen too. The reader's own counter can be loaded
        // relaxed, as this side is the one that moves it.
        const uint32_t write = feed.writeCounter.load(std::memory_order_acquire);
        const uint32_t read = feed.readCounter.load(std::memory_order_relaxed);
        // The counters run freely and are not reduced to the capacity. Unsigned subtraction gives
        // the fill level even across a wrap: write 5 and read 4294967290 leave 11 bytes.
        const uint32_t available = write - read;
        const uint32_t position = read & mask;
        // First piece: from the read position to the end of the storage.
        const uint32_t limit1 = std::min({ available, feed.capacity - position, wanted });
        // Rounded down to whole frames, so a frame is not split between the end and the start of
        // the storage. With capacity 1024, 24-byte frames and position 1008, the limit is 16 and
        // this piece is 0.
        const uint32_t piece1 = limit1 - limit1 % frameBytes;
        std::memcpy(out, feed.storage + position, piece1);
        copied = piece1;
        if (piece1 == wanted)
            feed.readCounter.fetch_add(piece1, std::memory_order_acq_rel);
        else
        {
            // The bytes past the last whole frame at the end of the storage are skipped.
            uint32_t advance = limit1;
            const uint32_t left = wanted - piece1;
            const uint32_t availableAfter = available - limit1;
            // Continuing that example with 64 bytes available and 48 wanted, the skip of 16 leads
            // to position 0, where 48 bytes are copied. The counter moves by 64, the same distance
            // the writer moved when it stored those two frames.
            const uint32_t position2 = (read + limit1) & mask;
            const uint32_t limit2 = std::min({ availableAfter, feed.capacity - position2, left });
            const uint32_t piece2 = limit2 - limit2 % frameBytes;
            std::memcpy(out + copied, feed.storage + position2, piece2);
            copied += piece2;
            advance += piece2 != 0 ? piece2 : limit2;
            // The counter moves after the copy. Moved earlier, it would let the writer overwrite
            // bytes that are still being read.
            feed.readCounter.fetch_add(advance, std::memory_order_acq_rel);
        }
    }
    // An underrun ends in zeros and not in stale data. An empty ring gives a fully silent block.
    if (copied < totalBytes)
        std::memset(out + copied, 0, totalBytes - copied);
}

// The writing side of the ring, meant for one writer at a time. It stores as many whole frames as
// fit, publishes them by moving writeCounter, and returns the number of frames stored. Frames that
// do not fit are dropped with a warning and are not kept for later, so the caller must use the
// result if it wants to offer them again.
uint32_t WriteSampleFeed(SampleFeed& feed, const float* samples, uint32_t frames)
{
    const uint32_t frameBytes = feed.FrameBytes();
    // The detached flag is set when the source is torn down before the feed. From then on writes
    // store nothing and return 0 without the overflow warning. The acquire load pairs with the
    // release store in CleanupBeforeDestroy.
    if (feed.detached.load(std::memory_order_acquire) || frameBytes == 0 || feed.capacity == 0 || frames == 0)
        return 0;
    const uint32_t mask = feed.capacity - 1u;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
    const uint64_t offered64 = static_cast<uint64_t>(frames) * frameBytes;
    // The product is formed in 64 bits and capped at the capacity, so a very large frame count
    // cannot wrap around to a small one. More than the capacity could not be stored anyway.
    const uint32_t offered = static_cast<uint32_t>(std::min<uint64_t>(offered64, feed.capacity));
    // Here the roles of the two loads are swapped against ReadSampleFeed: the reader's counter
    // needs acquire, so that the space it gives back is really finished with, and the writer's own
    // counter can be relaxed.
    const uint32_t read = feed.readCounter.load(std::memory_order_acquire);
    const uint32_t write = feed.writeCounter.load(std::memory_order_relaxed);
    // Free space is the capacity minus the fill level. Equal counters mean an empty ring and a
    // difference of capacity means a full one, so no byte has to be held back to tell the two
    // apart.
    const uint32_t space = feed.capacity - (write - read);
    const uint32_t position = write & mask;
    const uint32_t limit1 = std::min({ space, feed.capacity - position, offered });
    const uint32_t piece1 = limit1 - limit1 % frameBytes;
    std::memcpy(feed.storage + position, in, piece1);
    uint32_t written = piece1;
    uint32_t advance = piece1;
    // The second piece is tried when the first one stopped at the end of the storage with samples
    // left over. If it stopped for lack of space instead, there is nothing more to fill at the
    // start.
    if (piece1 != offered && piece1 == limit1 - limit1 % frameBytes && limit1 == feed.capacity - position)
    {
        // The tail of the storage that holds no whole frame is skipped, as the reader does.
        advance = limit1;
        const uint32_t left = offered - piece1;
        const uint32_t spaceAfter = space - limit1;
        const uint32_t position2 = (write + limit1) & mask;
        const uint32_t limit2 = std::min({ spaceAfter, feed.capacity - position2, left });
        const uint32_t piece2 = limit2 - limit2 % frameBytes;
        std::memcpy(feed.storage + position2, in + piece1, piece2);
        written += piece2;
        advance += piece2 != 0 ? piece2 : limit2;
    }
    // This publishes the samples: it must follow both copies, because the reader may use the bytes
    // as soon as it sees the new value.
    feed.writeCounter.fetch_add(advance, std::memory_order_acq_rel);
    // Frames are counted from the bytes written, not from the counter's advance, which can also
    // include skipped tail bytes. Storing two 24-byte frames across a 16-byte tail advances 64 but
    // reports 48 / 24 = 2.
    const uint32_t writtenFrames = written / frameBytes;
    if (writtenFrames < frames)
        WarningString(FormatString("VideoPlayback audio buffer overflow.  %u sample frames discarded.", frames - writtenFrames).c_str());
    return writtenFrames;
}

// ---- the component -----------------------------------------------------------------------------------

AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_PlayingNode(this), m_ScheduledNode(this), m_LastPosition(0.0f, 0.0f, 0.0f)
{
    // The single keys make constant curves: fully 3D, no spread, full reverb send. The rolloff
    // curve starts empty and gets its keys in CheckConsistency. ResetToDefaults ends elsewhere for
    // the pan level, as it empties the curves and CheckConsistency then fills in 0.
    m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
}

AudioSource::~AudioSource()
{
    // CleanupBeforeDestroy has already left the lists in the ordinary course. This covers an
    // object destroyed without that step, whose nodes would otherwise stay linked in the manager's
    // lists.
    if (!HasRunCleanupBeforeDestroy())
        LeaveAudioLists();
    m_SampleFeeds.clear();
}

// The manager's lists, the channel and the one-shots are shared with the main thread's audio
// update: they are let go on the main thread.
void AudioSource::LeaveAudioLists()
{
    m_ScheduledNode.Unlink();
    m_PlayingNode.Unlink();
    m_Channel.Release();
    while (OneShot* shot = m_OneShots.front())
    {
        // The node is unlinked before its record is freed, which keeps the list whole and also
        // moves front() on so that the loop ends.
        shot->node.Unlink();
        DeleteAudioRecord(shot);
    }
}

void AudioSource::InitializeClass()
{
    // Registration is per type, with one static callback for the class; the receiver passed to it
    // tells which source the message is for.
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidAddComponent, &SourceOnDidAddComponent, Component::GetTypeStatic());
}

// Indexes 0 to 2 pick rolloff, pan level and spread; any other number, not just 3, gives the
// reverb zone mix curve. The result is a reference to the live curve, so changes through it act on
// this source.
AnimationCurve& AudioSource::GetCustomCurve(int32_t which)
{
    switch (which)
    {
    case 0: return m_RolloffCustomCurve;
    case 1: return m_PanLevelCustomCurve;
    case 2: return m_SpreadCustomCurve;
    default: return m_ReverbZoneMixCustomCurve;
    }
}

bool AudioSource::IsActiveAndEnabledForAudio() const
{
    return GetEnabled() && IsActive();
}

// A source without a transform counts as standing at the origin.
Vector3f AudioSource::GetWorldPosition() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Setting the same clip again leaves it playing. A different clip stops the main channel and
    // the one-shots first and does not start by itself; that takes a call to Play.
    if (GetAudioClip() == clip)
        return;
    Stop(true);
    m_AudioClip = clip;
}

// ---- consistency and loading ---------------------------------------------------------------------------

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = SourceClamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::min(std::max(m_Priority, 0), 256);
    m_Pitch = SourceClamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = SourceClamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // The small margin keeps the maximum above the minimum at ordinary distances, so the linear
    // rolloff has a range to divide by. It works on the already corrected minimum, hence the order
    // of the two lines.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 1e-6f);
    // The default rolloff falls from 1 at the source to 0 at MaxDistance, since key times are
    // fractions of that distance.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 0)
        m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    // A curve with one key is a constant, so limiting that key limits the whole curve. Curves with
    // more keys are left alone here; UpdateChannel3D limits their pan level and spread after
    // evaluating them.
    for (AnimationCurve* curve : { &m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve })
        if (curve->GetKeyCount() == 1)
        {
            // Reverb mix may go to 1.1 because ReverbRoomLevel maps the stretch from 1.0 to 1.1 to
            // levels above 0.
            const float high = curve == &m_ReverbZoneMixCustomCurve ? 1.1f : 1.0f;
            curve->GetKey(0).value = SourceClamp(curve->GetKey(0).value, 0.0f, high);
            // The key was changed in place through a reference, so values the curve has cached
            // from the old key must be dropped.
            curve->InvalidateCache();
        }
    // Older sources whose clip was not 3D play 2D without reverb send.
    if (m_Legacy && m_PanLevelCustomCurve.GetKeyCount() == 1)
        if (AudioClip* clip = GetAudioClip(); clip != nullptr && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.GetKey(0).value = 0.0f;
            m_PanLevelCustomCurve.InvalidateCache();
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 1)
            {
                m_ReverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
                m_ReverbZoneMixCustomCurve.InvalidateCache();
            }
        }
}

void AudioSource::ResetToDefaults()
{
    AudioBehaviour::ResetToDefaults();
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_Loop = false;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Mute = m_Spatialize = m_SpatializePostEffects = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_PlayOnAwake = true;
    // The curves are emptied on purpose before CheckConsistency, which fills each empty one with
    // its default keys. Without the removal the old shapes would survive the reset.
    for (AnimationCurve* curve : { &m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve })
        curve->RemoveKeys(curve->begin(), curve->end());
    CheckConsistency();
}

// With a scale of 1 / MaxDistance, keys at absolute distances become the fractions that
// EvaluateCurveAtDistance looks up: at MaxDistance 500 a key at 50 moves to 0.1.
void AudioSource::NormalizeCurveTimes(float scale)
{
    for (AnimationCurve* curve : { &m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve })
        curve->ScaleTime(scale);
}

// Turns an older rolloff factor with volume limits into a custom curve. It samples the old gain
// formula at doubling distances, dense near the source where the gain changes fastest, and uses
// the current m_Volume, MaxDistance and the given limits, so those must be set beforehand.
void AudioSource::RebuildLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    auto gain = [&](float x) {
        // The gain equals the volume at distance 1 whatever the factor is. With factor 1 the
        // denominator is x itself, so distance 2 gives half the volume. At distance 0 it is 0, and
        // the guard returns the plain volume instead of dividing by it.
        const float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        float g = denominator > 0.0f ? volume / denominator : volume;
        g = std::min(g, maxVolume);
        // The minimum is applied last and so wins if the two limits cross.
        return std::max(g, minVolume);
    };
    m_RolloffCustomCurve.RemoveKeys(m_RolloffCustomCurve.begin(), m_RolloffCustomCurve.end());
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, gain(0.0f)));
    // Keys lie at 0.1, 0.2, 0.4 and so on below MaxDistance. For 500 the last of them is 409.6,
    // which makes 13 keys between the ones at 0 and 500.
    for (float x = 0.1f; x < m_MaxDistance; x *= 2.0f)
    {
        const float step = x / 10.0f;
        // The incoming and outgoing slopes are measured separately, over a tenth of x on each
        // side. That keeps the corner where the gain runs into a limit; one averaged slope would
        // round it off and overshoot the limit.
        m_RolloffCustomCurve.AddKey(Keyframe(x, gain(x), (gain(x) - gain(x - step)) / step, (gain(x + step) - gain(x)) / step));
    }
    m_RolloffCustomCurve.AddKey(Keyframe(m_MaxDistance, gain(m_MaxDistance)));
    // Custom rolloff is evaluated at distance / MaxDistance: key times become fractions of it
    // (the rebuilt keys lie at absolute distances, and an unscaled curve would be heard at full
    // gain only in the first metre).
    if (m_MaxDistance > 0.0f)
        m_RolloffCustomCurve.ScaleTime(1.0f / m_MaxDistance);
}

void AudioSource::AwakeAfterLoad(int32_t awakeMode)
{
    if (IsActiveAndEnabledForAudio())
    {
        ApplyParameters();
        // Taking the present place as the last one keeps a freshly loaded or moved source from
        // seeming to have jumped here, which UpdateChannel3D would turn into a large velocity and
        // a doppler shift.
        if ((awakeMode & 0xd) != 0)
            m_LastPosition = GetWorldPosition();
    }
    AudioBehaviour::AwakeAfterLoad(awakeMode);
}

// Cuts the source loose from everything that may outlive it: feeds, channels and the manager's
// lists. Feed records are unlinked and marked but not freed, since their user may still hold a
// pointer; DestroySampleFeed frees a record.
void AudioSource::CleanupBeforeDestroy()
{
    const bool hadFeeds = !m_SampleFeeds.empty();
    while (SampleFeed* feed = m_SampleFeeds.front())
    {
        // The stopped channel lives on until the kit's end callback, after this source is gone.
        if (SoundChannelInstance* channel = feed->channel.GetInstance())
        {
            channel->m_Owner = nullptr;
            channel->Stop();
        }
        feed->channel.ClearInstance();
        feed->channel.Release();
        if (feed->dsp != nullptr)
            ORVEX_FMOD_REPORT(kSourcePath, feed->dsp->release(), "dsp->release()");
        // Cleared after the release, so that DestroySampleFeed, which tests this pointer, does not
        // release the unit a second time.
        feed->dsp = nullptr;
        feed->node.Unlink();
        // Set last: a thread that sees the flag also sees the unit and channel already gone.
        // Unlinking the node just before is what takes the loop to the next feed.
        feed->detached.store(true, std::memory_order_release);
    }
    if (hadFeeds)
        CleanupIfSilent(false);
    LeaveAudioLists();
    AudioBehaviour::CleanupBeforeDestroy();
}

// ---- manager membership --------------------------------------------------------------------------------

void AudioSource::AddToManager()
{
    // Starting on awake is limited to a playing world, so a source becoming active in an editing
    // world stays silent.
    if (m_PlayOnAwake && IsWorldPlaying())
        Play(0.0);
    if (m_SampleFeeds.empty())
        return;
    // Feeds outlive a spell outside the manager, but RemoveFromManager released the groups and
    // muted their channels. New groups are made, the channels are moved into them and the mute
    // goes back to the source's own setting.
    SetupGroups();
    for (SampleFeed& feed : m_SampleFeeds)
        if (SoundChannelInstance* channel = feed.channel.GetInstance())
        {
            channel->setChannelGroup(m_DryGroup);
            UpdateChannel3D(feed.channel);
            channel->setMute(m_Mute);
        }
    AssignDSPs();
    ApplyParameters();
}

void AudioSource::RemoveFromManager()
{
    // The order matters: Stop takes the playing filter unit out of use before ReleaseGroups
    // releases the units and groups it belongs to.
    Stop(true);
    ReleaseGroups();
    // Feed channels are muted and not stopped, because whoever writes to them goes on doing so
    // while the source is inactive. Passing true below lets the source leave the manager's lists
    // in spite of these feeds.
    for (SampleFeed& feed : m_SampleFeeds)
        if (SoundChannelInstance* channel = feed.channel.GetInstance())
            channel->setMute(true);
    CleanupIfSilent(true);
}

// Releases the effect units, the spatializer and both groups, and clears the pointers. The next
// SetupGroups builds them again from nothing, so this can be called repeatedly.
void AudioSource::ReleaseGroups()
{
    if (GameObject* go = GetGameObjectPtr())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Component* component = go->GetComponentPtrAtIndex(i);
            if (AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(component))
                filter->ReleaseDSP();
            else if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component))
            {
                // Asks just for a filter unit that already exists; creating one here would make a
                // unit in order to release it.
                FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetAudioCustomFilterIfCreated());
                void* userData = nullptr;
                if (dsp != nullptr && dsp->getUserData(&userData) == FMOD_OK && userData != nullptr)
                {
                    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
                    // A unit the listener uses stays where it is.
                    if (filter->m_Listener == nullptr)
                        filter->Release();
                }
            }
        }
    // The data came from the same Instantiate call as the unit, so the pointer is dropped before
    // the unit goes.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    if (m_DryGroup != nullptr)
        ORVEX_FMOD_REPORT(kSourcePath, m_DryGroup->release(), "m_dryGroup->release()");
    if (m_WetGroup != nullptr)
        ORVEX_FMOD_REPORT(kSourcePath, m_WetGroup->release(), "m_wetGroup->release()");
    m_DryGroup = m_WetGroup = nullptr;
    // A new group knows nothing of the factor sent to the old one. Marking it unknown makes the
    // next SetVolume send it again.
    m_DryGroupAudibility = kAudibilityUnknown;
}

// Takes the effect units out of the mix and leaves the manager's lists once nothing sounds any
// more; otherwise it changes nothing. Units are removed, not released, and AssignDSPs puts the
// same ones back at the next start. Callers must first let go of the channel or feed that ended,
// or it still counts as sounding.
void AudioSource::CleanupIfSilent(bool ignoreFeeds)
{
    if (m_Channel.IsValid() || !m_OneShots.empty() || (!ignoreFeeds && !m_SampleFeeds.empty()))
        return;
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    // With false no units are made, since a filter that has none yet has nothing to take out.
    CollectFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
        ORVEX_FMOD_REPORT(kSourcePath, dsp->remove(), "dsp->remove()");
    m_ScheduledNode.Unlink();
    m_PlayingNode.Unlink();
}

// ---- groups, routing and units ---------------------------------------------------------------------------

void AudioSource::SetupGroups()
{
    AudioManager* manager = SourceActiveManager();
    if (manager == nullptr)
        return;
    FMOD::System* system = manager->GetFMODSystem();
    if (m_DryGroup == nullptr)
    {
        ORVEX_FMOD_REPORT(kSourcePath, system->createChannelGroup("ASrcDryGroup", &m_DryGroup),
                          "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
        m_DryGroupAudibility = kAudibilityUnknown;
    }
    if (m_WetGroup == nullptr)
        ORVEX_FMOD_REPORT(kSourcePath, system->createChannelGroup("ASrcWetGroup", &m_WetGroup),
                          "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    if (!m_Spatialize)
    {
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializer())
    {
        if (AudioPluginFactoryRef* factory = manager->GetSpatializerFactory())
        {
            m_SpatializerDSP = AudioPluginFactory::Instantiate(*factory, system, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
                AssignDSPs();
            else
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure "
                                    "that the selected spatializer is compatible with the target.",
                                    GetInstanceID());
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project "
                                "settings, but the associated plugin was not found or initialized properly. Please make sure that the selected "
                                "spatializer is compatible with the target.",
                                GetInstanceID());
    }
    // Routing comes before the 3D update, so the units sit in the right group when UpdateChannel3D
    // sets their volume and spatializer data.
    ApplyOutputRouting();
    UpdateAllChannels3D();
}

// Links the groups as the settings ask and puts the units back in order. It needs both groups and
// does nothing until they exist. ApplyParameters runs it each time, so a change of bypass flag or
// mixer group takes effect there.
void AudioSource::ApplyOutputRouting()
{
    if (m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr)
        return;
    FMOD::ChannelGroup* target = m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume() : manager->GetChannelGroup_FX_UseVolume();
    AudioMixer* mixer = nullptr;
    // A mixer group that resolves to an FMOD group replaces the manager's group, and the listener
    // bypass then has no say. If it cannot be resolved, the manager's group stays the target and
    // mixer is reset so that it is not woken below.
    if (AudioMixerGroup* group = dynamic_pptr_cast<AudioMixerGroup>(static_cast<Object*>(m_OutputAudioMixerGroup)))
    {
        mixer = group->m_AudioMixer;
        FMOD::ChannelGroup* mixerGroup = mixer != nullptr ? mixer->GetGroupChannelGroup(group->m_GroupID) : nullptr;
        if (mixerGroup != nullptr)
            target = mixerGroup;
        else
            mixer = nullptr;
    }
    if (target == nullptr)
        return;
    FMOD::ChannelGroup* parent = nullptr;
    // With effects bypassed the dry group goes straight to the target, around the wet group and
    // its units. Otherwise it feeds the wet group. The wet group is linked to the target either
    // way, so switching back just means moving the dry group.
    if (m_BypassEffects)
    {
        ORVEX_FMOD_REPORT(kSourcePath, m_DryGroup->getParentGroup(&parent), "m_dryGroup->getParentGroup(&parentGroup)");
        // The parent is compared first, as this runs often and linking again would disturb a
        // running mix for nothing.
        if (parent != target)
            ORVEX_FMOD_REPORT(kSourcePath, target->addGroup(m_DryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else
    {
        ORVEX_FMOD_REPORT(kSourcePath, m_DryGroup->getParentGroup(&parent), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parent != m_WetGroup)
            ORVEX_FMOD_REPORT(kSourcePath, m_WetGroup->addGroup(m_DryGroup), "m_wetGroup->addGroup(m_dryGroup)");
    }
    // Reset so that a failing query leaves null and not the dry group's parent; null differs from
    // the target, and the group is then linked.
    parent = nullptr;
    ORVEX_FMOD_REPORT(kSourcePath, m_WetGroup->getParentGroup(&parent), "m_wetGroup->getParentGroup(&parentGroup)");
    if (parent != target)
        ORVEX_FMOD_REPORT(kSourcePath, target->addGroup(m_WetGroup), "newParentGroup->addGroup(m_wetGroup)");
    AssignDSPs();
    UpdateEffectActivity(false);
    if (mixer != nullptr)
        mixer->WakeUp();
}

// Gathers the units of built-in and script filters in component order, which becomes the order of
// the effect chain. With create set, missing units are made; without it, components that have none
// are passed over.
void AudioSource::CollectFilterDSPs(dynamic_array<FMOD::DSP*>& out, bool create)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* component = go->GetComponentPtrAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(component))
            dsp = create ? filter->GetOrCreateDSP() : filter->GetDSP();
        else if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component))
            dsp = static_cast<FMOD::DSP*>(create ? behaviour->GetAudioCustomFilter() : behaviour->GetAudioCustomFilterIfCreated());
        if (dsp != nullptr)
            out.push_back(dsp);
    }
}

// Rebuilds the effect chain by taking each unit out and adding it again in component order. Adding
// alone would leave units that were already in place where they were, and a new or moved component
// would end up out of order.
void AudioSource::AssignDSPs()
{
    if (m_WetGroup == nullptr)
        return;
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // The unit being played by PlayCustomFilter is the sound source itself. Adding it as an
        // effect as well would take it away from its channel.
        if (dsp == m_PlayingDSP)
            continue;
        ORVEX_FMOD_REPORT(kSourcePath, dsp->remove(), "dsp->remove()");
        ORVEX_FMOD_REPORT(kSourcePath, m_WetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
    }
    // The spatializer goes in after the filters. In the wet group it therefore works on their
    // result, and in the dry group on the sound before they see it. With effects bypassed it must
    // be in the dry group, since the wet group then gets no sound.
    if (m_SpatializerDSP != nullptr)
    {
        ORVEX_FMOD_REPORT(kSourcePath, m_SpatializerDSP->remove(), "m_SpatializerDSP->remove()");
        if (m_BypassEffects || !m_SpatializePostEffects)
            ORVEX_FMOD_REPORT(kSourcePath, m_DryGroup->addDSP(m_SpatializerDSP, nullptr), "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
        else
            ORVEX_FMOD_REPORT(kSourcePath, m_WetGroup->addDSP(m_SpatializerDSP, nullptr), "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
    }
}

// Calls visit for the channels that have an instance: one-shots, then feeds if asked, then the
// main channel. It takes a plain function pointer, so lambdas passed in cannot capture and get
// their data through context. The visitor must not unlink records, as the lists are being walked.
void AudioSource::ForEachLiveChannel(void (*visit)(SoundChannelInstance& channel, void* context), void* context, bool withFeeds)
{
    for (OneShot& shot : m_OneShots)
        if (SoundChannelInstance* channel = shot.channel.GetInstance())
            visit(*channel, context);
    if (withFeeds)
        for (SampleFeed& feed : m_SampleFeeds)
            if (SoundChannelInstance* channel = feed.channel.GetInstance())
                visit(*channel, context);
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        visit(*channel, context);
}

// Switches effect units off while no channel is really mixed, to save their cost. This depends on
// the manager's setting; without it just a forced call does anything, and it turns the units on
// subject to the effects bypass.
void AudioSource::UpdateEffectActivity(bool force)
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr)
        return;
    const bool virtualize = manager->GetVirtualizeEffects();
    if (!force && !virtualize)
        return;
    bool active = true;
    if (virtualize)
    {
        // Starts true, so a source with no live channel counts as all virtual and its units go
        // inactive. One audible channel is enough to keep them running.
        bool allVirtual = true;
        ForEachLiveChannel(
            [](SoundChannelInstance& channel, void* context) {
                // Also starts true: a channel that has no FMOD channel yet, or whose query fails,
                // does not keep the effects awake.
                bool isVirtual = true;
                if (channel.GetFMODChannel() != nullptr && channel.isVirtual(&isVirtual) == FMOD_OK && !isVirtual)
                    *static_cast<bool*>(context) = false;
            },
            &allVirtual, true);
        active = !allVirtual;
    }
    // The spatializer ignores the effects bypass, because it places the sound and is not one of
    // the effects being bypassed.
    if (m_SpatializerDSP != nullptr)
        ORVEX_FMOD_REPORT(kSourcePath, m_SpatializerDSP->setActive(active), "m_SpatializerDSP->setActive(active)");
    if (GameObject* go = GetGameObjectPtr())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(go->GetComponentPtrAtIndex(i)))
                if (FMOD::DSP* dsp = filter->GetOrCreateDSP())
                    ORVEX_FMOD_REPORT(kSourcePath, dsp->setActive(active && !m_BypassEffects), "dsp->setActive(active)");
}

// ---- play, stop, pause ----------------------------------------------------------------------------------

void AudioSource::Play(double time)
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (!IsActiveAndEnabledForAudio())
    {
        WarningStringObject(kDisabledWarning, GetInstanceID());
        return;
    }
    SetupGroups();
    AudioClip* clip = GetAudioClip();
    // A clip that was not loaded is loaded now; the channel can be made before its sound is ready,
    // which IsPlaying sees as deferred.
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::kLoadStateNone)
        clip->LoadAudioData();
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        // The channel may still belong to a group that was released since, so it is moved before
        // it goes on.
        channel->setChannelGroup(m_DryGroup);
        if (channel->m_Paused)
        {
            // A paused main channel resumes where it stopped.
            ApplyParameters();
            m_UserPause = false;
            UpdatePauseState();
            return;
        }
        // False keeps the one-shots. The handle is released in there, so a new channel is made
        // below.
        Stop(false);
    }
    if (!m_Channel.IsValid())
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(1, 0);
            // The owner is what RolloffCallback follows from an FMOD channel back to this source.
            // Without it the channel would play at full gain at any distance.
            if (SoundChannelInstance* channel = m_Channel.GetInstance())
                channel->m_Owner = this;
            else
                return;
        }
        else if (!PlayCustomFilter())
            return;
    }
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr)
        return;
    channel->setChannelGroup(m_DryGroup);
    AssignDSPs();
    ApplyParameters();
    m_UserPause = false;
    // Reached for new channels only; resuming returns above and keeps its own position.
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPositionPCM(m_StartSample);
    // The manager gets the source last, when group, effects, parameters and position are all in
    // place, so nothing is heard with old settings.
    manager->ScheduleSourceStart(*this, time);
}

// Plays the game object's first filter unit as a sound generator. It claims the filter by setting
// m_PlayingSource and m_PlayingDSP, and gives both up again if FMOD cannot play it. Stop ends the
// claim after a successful start.
bool AudioSource::PlayCustomFilter()
{
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    if (dsps.empty())
        return false;
    // Only the first unit is considered. If it carries no filter in its user data, the call warns
    // and fails, even when a script filter follows further down.
    FMOD::DSP* dsp = dsps[0];
    void* userData = nullptr;
    dsp->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr)
    {
        const char* name = GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "";
        WarningString(FormatString("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).", name).c_str());
        return false;
    }
    // A unit has one place in the mix, so a filter already serving the listener cannot be played
    // here too.
    if (filter->m_Listener != nullptr)
    {
        WarningStringObject(AudioCustomFilter::kSharedWarning, GetInstanceID());
        return false;
    }
    filter->m_PlayingSource = this;
    m_PlayingDSP = dsp;
    // Taken out of the effect chain before it is played, since it cannot be an effect and a source
    // at once.
    ORVEX_FMOD_REPORT(kSourcePath, m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    FMOD::Channel* kitChannel = nullptr;
    // Started paused, so that mode and frequency are set before the first sample is heard.
    const FMOD_RESULT result = system->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &kitChannel);
    if (result != FMOD_OK)
    {
        if (result == FMOD_ERR_CHANNEL_ALLOC)
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        else
            ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", FMODErrorText(result)).c_str(), GetInstanceID());
        filter->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
        return false;
    }
    ORVEX_FMOD_REPORT(kSourcePath, kitChannel->setMode(kUnitChannelMode), "fmodChannel->setMode(mode)");
    int rate = 0;
    ORVEX_FMOD_REPORT(kSourcePath, system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                      "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    // Running at the mixer's own rate means the unit's output is not resampled before the pitch is
    // applied.
    ORVEX_FMOD_REPORT(kSourcePath, kitChannel->setFrequency(static_cast<float>(rate)), "fmodChannel->setFrequency(samplerate)");
    // The wrapper gets an empty sound handle, as there is no clip behind it, and then takes the
    // FMOD channel that was just made.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel.GetInstance()->SetFMODChannel(kitChannel);
    m_Channel.GetInstance()->m_Owner = this;
    return true;
}

// Plays a clip on a channel of its own over whatever else is sounding, so calls can overlap. Each
// has a record in m_OneShots, which is removed when its channel ends or Stop is called for
// one-shots.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (!IsActiveAndEnabledForAudio())
    {
        WarningStringObject(kDisabledWarning, GetInstanceID());
        return;
    }
    SetupGroups();
    if (clip.GetLoadState() == SoundHandle::kLoadStateNone)
        clip.LoadAudioData();
    OneShot* shot = NewAudioRecord<OneShot>();
    shot->channel = clip.CreateChannel(1, 0);
    SoundChannelInstance* channel = shot->channel.GetInstance();
    if (channel == nullptr)
    {
        DeleteAudioRecord(shot);
        return;
    }
    channel->m_Flags |= SoundChannelInstance::kFlagOneShot;
    // The scale is kept on the channel apart from its volume, so a later SetVolume, which
    // overwrites the volume, does not lose it.
    channel->m_OneShotVolumeScale = volumeScale;
    channel->UpdateVolume();
    channel->SetLoop(false);
    channel->m_Owner = this;
    AssignDSPs();
    if (m_DryGroup != nullptr)
        channel->setChannelGroup(m_DryGroup);
    const FMOD_VECTOR position = SourceToKit(GetWorldPosition());
    // The position is set before the record joins the list, so the channel does not begin at
    // FMOD's default place. The null velocity leaves that value alone until UpdateChannel3D sets
    // it.
    channel->set3DAttributes(&position, nullptr);
    // Must come before ApplyParameters, which reaches one-shots through this list.
    m_OneShots.push_back(shot->node);
    ApplyParameters();
    UpdateChannel3D(shot->channel);
    manager->AddPlayingSource(*this);
    // Clearing the user pause applies to the whole source, so a main channel held by Pause goes on
    // as well.
    m_UserPause = false;
    UpdatePauseState();
}

// Ends the main channel and, if asked, the one-shots, frees a playing filter and tidies up. Feeds
// go on. It can be called when nothing plays.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        // The owner is cleared before stopping, so what runs at the channel's end does not lead
        // back to this source.
        channel->m_Owner = nullptr;
        channel->Stop();
    }
    m_Channel.ClearInstance();
    m_Channel.Release();
    if (stopOneShots)
    {
        // Stopping destroys the records, which unlinks them: take the channels first.
        dynamic_array<SoundChannel> channels(kMemTempAlloc);
        // The copied handles keep the channels reachable while their records vanish. Equal handles
        // are taken once, so no channel is stopped twice.
        for (OneShot& shot : m_OneShots)
            if (std::find(channels.begin(), channels.end(), shot.channel) == channels.end())
                channels.push_back(shot.channel);
        for (SoundChannel& channel : channels)
            if (SoundChannelInstance* instance = channel.GetInstance())
                instance->Stop();
        // Channels that were still waiting for their sound leave at once.
        while (OneShot* shot = m_OneShots.front())
        {
            shot->node.Unlink();
            if (SoundChannelInstance* instance = shot->channel.GetInstance())
                instance->m_Owner = nullptr;
            DeleteAudioRecord(shot);
        }
    }
    if (m_PlayingDSP != nullptr)
    {
        ORVEX_FMOD_REPORT(kSourcePath, m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        void* userData = nullptr;
        ORVEX_FMOD_REPORT(kSourcePath, m_PlayingDSP->getUserData(&userData), "m_PlayingDSP->getUserData((void**)&filter)");
        // Gives the filter free, so that it can serve as an ordinary effect or be played again.
        if (userData != nullptr)
            static_cast<AudioCustomFilter*>(userData)->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    CleanupIfSilent(false);
}

// The pause is a wish of the source, separate from the manager's pause. It persists until a start
// clears it, whatever the manager does meanwhile.
void AudioSource::Pause()
{
    m_UserPause = true;
    UpdatePauseState();
}

// Combines the source's own pause with the manager's and passes the result to the main channel and
// the one-shots. It must run whenever either side changes. It also moves a scheduled start on by
// the time the manager was paused.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = FindAudioManager();
    const bool managerPaused = manager != nullptr && (manager->IsPlayerPaused() || manager->IsListenerPaused());
    if (manager != nullptr)
    {
        // Zero in m_PauseClock means no manager pause is being timed. The clock is noted once at
        // the start of the pause, so repeated calls do not shorten it.
        if (managerPaused && m_PauseClock == 0)
            m_PauseClock = manager->GetDSPClock();
        else if (!managerPaused && m_PauseClock != 0)
        {
            if (m_HasScheduledStart)
                if (SoundChannelInstance* channel = m_Channel.GetInstance())
                {
                    uint32_t high = 0, low = 0;
                    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
                    // The DSP clock runs on during a pause, so the start is moved by the time that
                    // passed. A start at 100000, paused at 40000 and resumed at 70000, becomes
                    // 130000. FMOD takes the 64-bit value as two 32-bit halves.
                    const uint64_t start = ((static_cast<uint64_t>(high) << 32) | low) + (manager->GetDSPClock() - m_PauseClock);
                    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start));
                }
            m_PauseClock = 0;
        }
    }
    const bool paused = managerPaused || m_UserPause;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->m_Paused = paused;
        channel->UpdatePauseState();
    }
    for (OneShot& shot : m_OneShots)
        if (SoundChannelInstance* channel = shot.channel.GetInstance())
        {
            channel->m_Paused = paused;
            channel->UpdatePauseState();
        }
    UpdateEffectActivity(false);
}

// A waiting start or a one-shot counts as playing unless the user paused the source. After that
// the main channel decides, and a failing query counts as not playing.
bool AudioSource::IsPlaying() const
{
    if ((m_ScheduledNode.IsLinked() || !m_OneShots.empty()) && !m_UserPause)
        return true;
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr || channel->m_Paused)
        return false;
    // A channel still waiting for its sound has nothing FMOD could report on, but it will play, so
    // it counts.
    if (channel->IsDeferred())
        return true;
    bool playing = false;
    return channel->isPlaying(&playing) == FMOD_OK && playing;
}

// Forgets a channel that has ended, be it the main one or a one-shot. It drops records without
// stopping anything.
void AudioSource::RemoveChannel(const SoundChannel& channel)
{
    if (channel == m_Channel)
    {
        m_Channel.ClearInstance();
        m_Channel.Release();
        m_HasScheduledStart = false;
        m_ScheduledNode.Unlink();
        return;
    }
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        OneShot* shot = &*it;
        // The iterator moves on before the record is freed, since its node goes with it.
        ++it;
        if (shot->channel == channel)
        {
            shot->node.Unlink();
            DeleteAudioRecord(shot);
        }
    }
}

// ---- setters ----------------------------------------------------------------------------------------------

void AudioSource::SetVolume(float volume)
{
    float v = SourceClamp(volume, 0.0f, 1.0f);
    m_Volume = v;
    float audibility = 1.0f;
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        // Blends between no attenuation and the full one. An attenuation of 0.25 at spatial blend
        // 0.5 gives (0.25 - 1) * 0.5 + 1 = 0.625, and blend 0 gives 1.
        const float gain = (ComputeDistanceAttenuation() - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
        FMOD::DSPConnection* connection = nullptr;
        // With the spatializer behind the effects, the gain goes onto its input, so the effects
        // get the sound at full level and their tails fade with distance too. The channels then
        // look louder than they are heard, so the group is told the audibility.
        const bool throughConnection = m_SpatializePostEffects && !m_BypassEffects;
        if (ORVEX_FMOD_REPORT(kSourcePath, m_SpatializerDSP->getInput(0, nullptr, &connection), "m_SpatializerDSP->getInput(0, NULL, &dspCon)") &&
            connection != nullptr)
            ORVEX_FMOD_REPORT(kSourcePath, connection->setMix(throughConnection ? gain : 1.0f), "dspCon->setMix(gain)");
        if (throughConnection)
            audibility = gain;
        else
            v *= gain;
    }
    // Every 3D update sets the volume again: the group hears of its audibility only when it
    // changes (the group is the source's own, nothing else sets it).
    if (m_DryGroup != nullptr && audibility != m_DryGroupAudibility)
        m_DryGroupAudibility =
            ORVEX_FMOD_REPORT(kSourcePath, m_DryGroup->setAudibilityFactor(audibility), "m_dryGroup->setAudibilityFactor(audibilityFactor)")
                ? audibility
                : kAudibilityUnknown;
    ForEachLiveChannel(
        [](SoundChannelInstance& channel, void* context) {
            channel.m_Volume = *static_cast<float*>(context);
            channel.UpdateVolume();
        },
        &v, true);
}

// NaN, infinite and unsupported negative values are refused and the old pitch stays. Feeds are
// left out, so they keep the rate at which their samples are delivered.
void AudioSource::SetPitch(float pitch)
{
    if (!std::isfinite(pitch))
    {
        if (std::isnan(pitch))
            WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        else
            WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (pitch < 0.0f)
        if (AudioClip* clip = GetAudioClip(); clip != nullptr && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
        {
            WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips "
                                "which are stored in an uncompressed format or will be decompressed at load time.",
                                GetInstanceID());
            return;
        }
    m_Pitch = pitch;
    ForEachLiveChannel(
        [](SoundChannelInstance& channel, void* context) {
            channel.m_Pitch = *static_cast<float*>(context);
            channel.UpdatePitch();
        },
        &pitch, false);
}

void AudioSource::SetPriority(int32_t priority)
{
    m_Priority = std::min(std::max(priority, 0), 256);
    ForEachLiveChannel([](SoundChannelInstance& channel, void* context) { channel.setPriority(*static_cast<int32_t*>(context)); }, &m_Priority, true);
}

void AudioSource::SetMinDistance(float distance)
{
    // The comparison is written so that NaN becomes 0 as well.
    m_MinDistance = distance > 0.0f ? distance : 0.0f;
    ForEachLiveChannel(
        [](SoundChannelInstance& channel, void* context) {
            AudioSource* source = static_cast<AudioSource*>(context);
            channel.set3DMinMaxDistance(source->m_MinDistance, source->m_MaxDistance);
        },
        this, true);
}

void AudioSource::SetMaxDistance(float distance)
{
    // Not allowed below the minimum. The two may be equal here, which EvaluateRolloff has to allow
    // for.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachLiveChannel(
        [](SoundChannelInstance& channel, void* context) {
            AudioSource* source = static_cast<AudioSource*>(context);
            channel.set3DMinMaxDistance(source->m_MinDistance, source->m_MaxDistance);
        },
        this, true);
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = SourceClamp(level, 0.0f, 5.0f);
    ForEachLiveChannel([](SoundChannelInstance& channel, void* context) { channel.set3DDopplerLevel(*static_cast<float*>(context)); }, &m_DopplerLevel,
                       true);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots stay unlooped whatever the source is set to, or they would not end and their
    // records would pile up.
    for (OneShot& shot : m_OneShots)
        if (SoundChannelInstance* channel = shot.channel.GetInstance())
            channel->SetLoop(false);
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetLoop(loop);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachLiveChannel([](SoundChannelInstance& channel, void* context) { channel.setMute(*static_cast<bool*>(context)); }, &m_Mute, true);
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Compares with the unit that really exists, not with the old flag, so turning it on again
    // also retries a spatializer that could not be made before.
    if ((m_SpatializerDSP != nullptr) != spatialize)
        SetupGroups();
    // Writing the cone orientation back makes the kit evaluate the rolloff callback again. A
    // failing call is reported with the source's own text (the channel reports its own too), and
    // the next channel is still visited.
    for (OneShot& shot : m_OneShots)
        if (SoundChannelInstance* channel = shot.channel.GetInstance())
        {
            FMOD_VECTOR vec{ 0.0f, 0.0f, 1.0f };
            ORVEX_FMOD_REPORT(kSourcePath, channel->get3DConeOrientation(&vec), "(*it)->channel->get3DConeOrientation(&vec)");
            ORVEX_FMOD_REPORT(kSourcePath, channel->set3DConeOrientation(&vec), "(*it)->channel->set3DConeOrientation(&vec)");
        }
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        FMOD_VECTOR vec{ 0.0f, 0.0f, 1.0f };
        ORVEX_FMOD_REPORT(kSourcePath, channel->get3DConeOrientation(&vec), "m_Channel->get3DConeOrientation(&vec)");
        ORVEX_FMOD_REPORT(kSourcePath, channel->set3DConeOrientation(&vec), "m_Channel->set3DConeOrientation(&vec)");
    }
}

// Sends all settings to the live channels, as a new channel knows none of them. Each setter stores
// its value again, which changes nothing for values in range.
void AudioSource::ApplyParameters()
{
    ApplyOutputRouting();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    SetMinDistance(m_MinDistance);
    // Follows SetMinDistance because it lifts the maximum to the minimum if the new minimum has
    // passed it.
    SetMaxDistance(m_MaxDistance);
    m_Pan2D = SourceClamp(m_Pan2D, -1.0f, 1.0f);
    UpdateAllChannels3D();
    // Comes after the 3D update, since the volume uses the spatial blend stored there.
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

// ---- spatialization ---------------------------------------------------------------------------------------

float AudioSource::EvaluateCurveAtDistance(const AnimationCurve& curve, float distance) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (curve.GetKeyCount() == 1 || !(m_MaxDistance > 0.0f))
        return curve.GetKey(0).value;
    return curve.Evaluate(distance / m_MaxDistance);
}

float AudioSource::EvaluateRolloff(float distance) const
{
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        float d = distance;
        const AudioManager* manager = FindAudioManager();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        // The rolloff scale stretches just the part beyond MinDistance. With minimum 1, distance 4
        // and scale 2 the distance becomes 1 + 2 * 3 = 7, so the gain is 1/7 and not 1/4.
        if (scale != 1.0f && m_MinDistance < d)
            d = m_MinDistance + scale * (d - m_MinDistance);
        // Inside MinDistance the ratio exceeds 1 and is cut to 1 at the end. The lower bound
        // avoids dividing by zero at the source itself.
        gain = m_MinDistance / std::max(d, 1e-6f);
        break;
    }
    case kRolloffLinear:
    {
        const float range = m_MaxDistance - m_MinDistance;
        // Falls evenly from MinDistance to MaxDistance: for 1 and 500, distance 250.5 gives 249.5
        // / 499 = 0.5. Without a positive range the gain is 1.
        gain = range > 0.0f ? (m_MaxDistance - distance) / range : 1.0f;
        break;
    }
    case kRolloffCustom:
        gain = m_MaxDistance > 0.0f ? m_RolloffCustomCurve.Evaluate(distance / m_MaxDistance) : 1.0f;
        break;
    default:
        break;
    }
    return SourceClamp(gain, 0.0f, 1.0f);
}

// Measures the distance to the listener and evaluates the rolloff; without a listener the distance
// is 0. A spatializer plugin may then replace the gain through its own callback.
float AudioSource::ComputeDistanceAttenuation() const
{
    float distance = 0.0f;
    if (const AudioManager* manager = FindAudioManager())
        if (const AudioListener* listener = manager->GetListener())
            distance = Magnitude(GetWorldPosition() - listener->GetPosition());
    float gain = EvaluateRolloff(distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && m_SpatializerData->distanceAttenuation != nullptr)
    {
        void* state = nullptr;
        m_SpatializerDSP->getUserData(&state);
        float out = gain;
        // The plugin's value counts when it returns 0; on any other result the built-in gain
        // stays.
        if (m_SpatializerData->distanceAttenuation(static_cast<AudioEffectState*>(state), distance, gain, &out) == 0)
            gain = out;
    }
    return gain;
}

// FMOD asks here for a channel's gain. The distance it passes is unused, as the source measures
// its own. Channels without an owner get 1, and so do those of a source with a spatializer, whose
// attenuation SetVolume already applies.
float AudioSource::RolloffCallback(FMOD_CHANNEL* channel, float)
{
    void* userData = nullptr;
    if (reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&userData) != FMOD_OK)
        return 1.0f;
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(GetSoundUserDataOwner(userData, kSoundUserDataChannelInstance));
    if (instance == nullptr || instance->m_Owner == nullptr || instance->m_Owner->m_SpatializerDSP != nullptr)
        return 1.0f;
    return instance->m_Owner->ComputeDistanceAttenuation();
}

// Turns a mix factor into hundredths of a decibel. Up to 1 it is logarithmic: 0.5 gives -602 and 1
// gives 0. From there to 1.1 it climbs in a straight line, so 1.0625 gives 625, and above that it
// stays at 1000.
int32_t AudioSource::ReverbRoomLevel(float mix)
{
    if (mix > 1.1f)
        return 1000;
    if (mix > 1.0f)
        return static_cast<int32_t>((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return static_cast<int32_t>(2000.0f * std::log10(mix));
    return -10000;
}

float AudioSource::ComputeDopplerFactor(float blend, const Vector3f& position, const Vector3f& velocity, const Vector3f& listenerPosition,
                                        const Vector3f& listenerVelocity) const
{
    const float b = SourceClamp(blend, 0.0f, 1.0f);
    if (!(b > 0.0f) || !(m_DopplerLevel > 0.0f))
        return 1.0f;
    const AudioManager* manager = FindAudioManager();
    const float dopplerFactor = manager != nullptr ? manager->GetDopplerFactor() : 1.0f;
    const Vector3f offset = position - listenerPosition;
    const float r = Magnitude(offset);
    // The part of the relative velocity along the line from listener to source, positive when they
    // move apart. At the same spot there is no direction, so it is 0.
    const float radialSpeed = r > 0.0f ? Dot(velocity - listenerVelocity, offset) / r : 0.0f;
    // Moving apart at 34 with both factors 1 gives (340 - 34) / 340 = 0.9, a lower pitch. At blend
    // 0.5 the result is 0.95. The lower bound below keeps very fast motion from giving a zero or
    // negative pitch.
    const float k = (340.0f - dopplerFactor * m_DopplerLevel * radialSpeed) / 340.0f;
    return 1.0f - b + b * std::max(k, 1e-6f);
}

// Sends position, velocity and everything that depends on distance to one channel, and stores what
// the spatializer needs. It ends with SetVolume, because the attenuation depends on the new
// distance and blend.
void AudioSource::UpdateChannel3D(SoundChannel& handle)
{
    SoundChannelInstance* channel = handle.GetInstance();
    if (channel == nullptr)
        return;
    bool playing = false;
    // An invalid handle means FMOD has taken the channel back. Other errors do not end the update.
    if (channel->isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const Vector3f position = GetWorldPosition();
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    bool fromBody = false;
    // A Rigidbody's own velocity is preferred, because positions moved in physics steps give
    // uneven differences between frames.
    if (PhysicsModule* physics = GetPhysicsModule(); physics != nullptr && GetGameObjectPtr() != nullptr)
        if (const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName("Rigidbody"))
            if (Component* body = GetGameObject().FindComponentOfType(type))
            {
                velocity = physics->GetRigidbodyVelocity(*reinterpret_cast<const Rigidbody*>(body));
                fromBody = true;
            }
    if (!fromBody)
    {
        float inverseDelta = 0.0f;
        // With no time passed the velocity is 0 and nothing is divided by zero. Moving 0.5 in 0.02
        // seconds gives 25 per second.
        if (const TimeManager* time = GetTimeManagerIfExists(); time != nullptr && time->GetDeltaTime() > 0.0f)
            inverseDelta = 1.0f / time->GetDeltaTime();
        velocity = (position - m_LastPosition) * inverseDelta;
    }
    const FMOD_VECTOR kitPosition = SourceToKit(position), kitVelocity = SourceToKit(velocity);
    channel->set3DAttributes(&kitPosition, &kitVelocity);

    const AudioManager* manager = FindAudioManager();
    const AudioListener* listener = manager != nullptr ? manager->GetListener() : nullptr;
    const float distance = listener != nullptr ? Magnitude(position - listener->GetPosition()) : 0.0f;

    if (GetGameObjectPtr() != nullptr)
        if (AudioLowPassFilter* lowpass = GetGameObject().QueryComponent<AudioLowPassFilter>())
            lowpass->SetCutoffFrequency(AudioLowPassFilter::CutoffForLevel(EvaluateCurveAtDistance(lowpass->GetCustomLowpassLevelCurve(), distance)));

    const float blend = SourceClamp(EvaluateCurveAtDistance(m_PanLevelCustomCurve, distance), 0.0f, 1.0f);
    const float spread = SourceClamp(EvaluateCurveAtDistance(m_SpreadCustomCurve, distance), 0.0f, 1.0f);
    const float pan = SourceClamp(m_Pan2D, -1.0f, 1.0f);
    // Each failing call is reported here with the source's own call text (the channel reports
    // its own as well), and the update goes on.
    if (m_SpatializerDSP != nullptr)
    {
        // The spatializer does the placing, so FMOD's own panning is set to neutral; otherwise the
        // sound would be panned twice.
        ORVEX_FMOD_REPORT(kSourcePath, channel->set3DPanLevel(0.0f), "channel->set3DPanLevel(0.0f)");
        ORVEX_FMOD_REPORT(kSourcePath, channel->set3DSpread(spread * 360.0f), "channel->set3DSpread(spread * 360.0f)");
        ORVEX_FMOD_REPORT(kSourcePath, channel->setPan(0.0f), "channel->setPan(0.0f)");
    }
    else
    {
        ORVEX_FMOD_REPORT(kSourcePath, channel->set3DPanLevel(blend), "channel->set3DPanLevel(spatialBlendLevel)");
        ORVEX_FMOD_REPORT(kSourcePath, channel->set3DSpread(spread * 360.0f), "channel->set3DSpread(spread * 360.0f)");
        ORVEX_FMOD_REPORT(kSourcePath, channel->setPan(pan), "channel->setPan(stereoPan)");
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = blend;
        m_SpatializerData->spread = spread * 360.0f;
        m_SpatializerData->stereoPan = pan;
    }

    FMOD_REVERB_CHANNELPROPERTIES properties{};
    // The present properties are read first, so that writing them back changes only the room
    // level.
    ORVEX_FMOD_REPORT(kSourcePath, channel->getReverbProperties(&properties), "channel->getReverbProperties(&props)");
    properties.Room = -10000;
    // With spatializer data or a reverb zone bypass the level stays at its lowest, which sends
    // nothing to the zones.
    if (m_SpatializerData == nullptr && !m_BypassReverbZones)
        properties.Room = ReverbRoomLevel(EvaluateCurveAtDistance(m_ReverbZoneMixCustomCurve, distance));
    ORVEX_FMOD_REPORT(kSourcePath, channel->setReverbProperties(&properties), "channel->setReverbProperties(&props)");

    channel->m_DopplerPitch =
        listener != nullptr ? ComputeDopplerFactor(blend, position, velocity, listener->GetPosition(), listener->GetVelocity()) : 1.0f;
    channel->UpdatePitch();

    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        if (const Transform* transform = GetTransformPtr())
        {
            const Matrix4x4f sourceMatrix = transform->GetLocalToWorldMatrix();
            std::memcpy(m_SpatializerData->sourceMatrix, sourceMatrix.GetPtr(), sizeof(m_SpatializerData->sourceMatrix));
            // Without a listener the source's own matrix stands in, so the source appears to be
            // right where the listener is.
            const Matrix4x4f& listenerMatrix = listener != nullptr ? listener->GetWorldMatrix() : sourceMatrix;
            std::memcpy(m_SpatializerData->listenerMatrix, listenerMatrix.GetPtr(), sizeof(m_SpatializerData->listenerMatrix));
        }
    m_LastPosition = position;
    SetVolume(m_Volume);
}

void AudioSource::UpdateAllChannels3D()
{
    for (OneShot& shot : m_OneShots)
        UpdateChannel3D(shot.channel);
    for (SampleFeed& feed : m_SampleFeeds)
        UpdateChannel3D(feed.channel);
    UpdateChannel3D(m_Channel);
}

void AudioSource::Update()
{
    // The mode is settled on the first call that finds it 0: 1 updates in FixedUpdate for sources
    // under a Rigidbody, 2 updates here. Thus each source is updated in step with whatever moves
    // it, and not in both loops.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = HasRigidbodyInHierarchy(GetGameObject()) ? 1 : 2;
    if (m_VelocityUpdateMode == 2 && IsActiveAndEnabledForAudio())
        UpdateAllChannels3D();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
        m_VelocityUpdateMode = HasRigidbodyInHierarchy(GetGameObject()) ? 1 : 2;
    if (m_VelocityUpdateMode == 1)
        UpdateAllChannels3D();
}

// ---- sample feeds -------------------------------------------------------------------------------------------

void DeleteSampleFeedRecord(SampleFeed* feed)
{
    DeleteAudioRecordUnder(kMemVideo, feed);
}

// Makes a ring, an FMOD unit that reads from it and a channel that plays the unit. It returns null
// with nothing left behind if audio is off, the format gives no size or FMOD refuses. The caller
// fills the ring with WriteSampleFeed and ends it with DestroySampleFeed.
SampleFeed* AudioSource::CreateSampleFeed(uint32_t channels, uint32_t sampleRate)
{
    // A ring needs at least one channel and a rate: anything else has no size.
    const uint32_t capacity = ComputeSampleFeedCapacity(channels, sampleRate);
    AudioManager* manager = SourceActiveManager();
    if (capacity == 0 || manager == nullptr)
        return nullptr;
    SetupGroups();
    SampleFeed* feed = NewAudioRecordUnder<SampleFeed>(kMemVideo);
    feed->storage = static_cast<uint8_t*>(AllocateMemory(capacity, 16, kMemVideo, 0, __FILE__, __LINE__));
    feed->capacity = capacity;
    feed->channels = channels;
    feed->sampleRate = sampleRate;
    // Frees the storage before the record that points to it. It is for failures before the record
    // is linked into the source.
    auto fail = [feed]() {
        FreeMemory(feed->storage, kMemVideo);
        DeleteSampleFeedRecord(feed);
        return static_cast<SampleFeed*>(nullptr);
    };
    FMOD::System* system = manager->GetFMODSystem();
    FMOD_DSP_DESCRIPTION description{};
    std::strncpy(description.name, "Video Audio", sizeof(description.name) - 1);
    // The unit is declared with the feed's own channel count, because ReadSampleFeed gives silence
    // for any other.
    description.channels = static_cast<int>(channels);
    description.read = &FeedReadCallback;
    description.userdata = feed;
    FMOD::DSP* dsp = nullptr;
    if (!ORVEX_FMOD_REPORT(kSourcePath, system->createDSP(&description, &dsp), "system->createDSP(&dspDesc, &customdsp)") || dsp == nullptr)
        return fail();
    FMOD::Channel* kitChannel = nullptr;
    if (!ORVEX_FMOD_REPORT(kSourcePath, system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &kitChannel), "system->playDSP(FMOD_CHANNEL_FREE, customdsp, true, &customchannel)") ||
        kitChannel == nullptr)
    {
        // The unit goes before the feed, since its user data points there.
        dsp->release();
        return fail();
    }
    ORVEX_FMOD_REPORT(kSourcePath, kitChannel->setMode(kUnitChannelMode), "customchannel->setMode(mode)");
    // The channel runs at the feed's rate, so FMOD converts the samples to the mixer's rate.
    ORVEX_FMOD_REPORT(kSourcePath, kitChannel->setFrequency(static_cast<float>(sampleRate)), "customchannel->setFrequency(sampleRate)");
    feed->dsp = dsp;
    feed->channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* channel = feed->channel.GetInstance();
    channel->SetFMODChannel(kitChannel);
    channel->m_Owner = this;
    // The channel runs from now on and plays silence until samples arrive. The source's
    // UpdatePauseState does not visit feeds, so Pause does not hold them.
    channel->m_Paused = false;
    channel->UpdatePauseState();
    // Linked before ApplyParameters, so the setters reach the new channel.
    m_SampleFeeds.push_back(feed->node);
    channel->setChannelGroup(m_DryGroup);
    AssignDSPs();
    ApplyParameters();
    UpdateChannel3D(feed->channel);
    manager->AddPlayingSource(*this);
    return feed;
}

// Ends a feed and frees it; null is ignored. It also works on a feed that CleanupBeforeDestroy has
// emptied, where channel and unit are gone and just the memory remains. The pointer is invalid
// afterwards.
void AudioSource::DestroySampleFeed(SampleFeed* feed)
{
    if (feed == nullptr)
        return;
    if (SoundChannelInstance* channel = feed->channel.GetInstance())
    {
        channel->m_Owner = nullptr;
        channel->Stop();
    }
    feed->channel.ClearInstance();
    feed->channel.Release();
    // Channel and unit go before the storage is freed, because the unit's read callback copies out
    // of it.
    if (feed->dsp != nullptr)
        ORVEX_FMOD_REPORT(kSourcePath, feed->dsp->release(), "dsp->release()");
    feed->node.Unlink();
    if (feed->ownsStorage)
        FreeMemory(feed->storage, feed->label);
    DeleteSampleFeedRecord(feed);
    // Called after the node is unlinked, so this feed no longer counts and the source can leave
    // the lists if it was the last sound.
    CleanupIfSilent(false);
}
