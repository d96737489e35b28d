/*
 * Keeps the settings of a playing sound whether or not it has an FMOD channel yet. Without a
 * channel, a setter stores its value and marks a bit in the buffer; with one, it also calls FMOD
 * at once. SetFMODChannel joins the two: it registers the record with the channel, replays the
 * marked values, then sends volume, frequency and pause state from the record's own fields. When
 * FMOD reports the end of the channel, the callback deletes the record. SoundChannel handles hold
 * only a reference-counted weak record, so they may outlive it. The record's methods must run on
 * the audio main thread.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>
#include <cstring>

namespace soundchannel_detail
{
constexpr const char* kChannelSourcePath = "Runtime/Audio/sound/SoundChannel";
// One hook for the whole process, null by default. It is a plain pointer without locking.
KitChannelCallTrace s_Trace = nullptr;

// Runs before the kit call it names, so the hook sees the order of calls even when a call then
// fails.
inline void Trace(FMOD::Channel* channel, const char* call)
{
    if (s_Trace != nullptr)
        s_Trace(channel, call);
}

// C++ has no implicit conversion from int to an enum, so the replay loop needs this cast. The
// caller keeps the index in range.
FMOD_DELAYTYPE DelayType(int index)
{
    return static_cast<FMOD_DELAYTYPE>(index);
}
} // namespace soundchannel_detail

using namespace soundchannel_detail;

// Replaces the previous hook rather than chaining to it; null turns tracing off.
void SetKitChannelCallTrace(KitChannelCallTrace trace)
{
    s_Trace = trace;
}

// ---- the replay -----------------------------------------------------------------------------------

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // This one bit in mask speaks for both masks. A setter that marks a bit only in mask3D must
    // set kPending too, or the replay returns here and the value never reaches the channel.
    if ((mask & kPending) == 0)
        return;
    mask &= static_cast<uint16_t>(~kPending);
    // From here on, each block sends one stored setting and then drops its bit, so a second Apply
    // does not repeat it.
    if (mask & kMute)
    {
        Trace(channel, "setMute");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setMute(mute), "channel->setMute(mute)");
        mask &= static_cast<uint16_t>(~kMute);
    }
    if (mask & kLoop)
    {
        Trace(channel, "setMode");
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
        mask &= static_cast<uint16_t>(~kLoop);
    }
    if (mask & kPositionPCM)
    {
        Trace(channel, "setPosition");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM), "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
        mask &= static_cast<uint16_t>(~kPositionPCM);
    }
    // The channel group has its bit in mask3D although it is not a 3D setting; testing mask here
    // would miss it.
    if (mask3D & k3DChannelGroup)
    {
        Trace(channel, "setChannelGroup");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setChannelGroup(channelGroup), "channel->setChannelGroup(group)");
        mask3D &= static_cast<uint16_t>(~k3DChannelGroup);
    }
    if (mask & kPriority)
    {
        Trace(channel, "setPriority");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setPriority(priority), "channel->setPriority(priority)");
        mask &= static_cast<uint16_t>(~kPriority);
    }
    if (mask & kReverbProperties)
    {
        Trace(channel, "setReverbProperties");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setReverbProperties(&reverbProperties), "channel->setReverbProperties(&reverbproperties)");
        mask &= static_cast<uint16_t>(~kReverbProperties);
    }
    // Indexed by delay type. Slot 0 is null because the loop below starts at type 1.
    static const char* const kDelayTexts[4] = {
        nullptr,
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    // Type 0 is kept but never replayed.
    for (int type = FMOD_DELAYTYPE_DSPCLOCK_START; type <= FMOD_DELAYTYPE_DSPCLOCK_PAUSE; ++type)
        if (mask & (kDelayHigh << type))
        {
            // Testing the high bit alone is enough, since setDelay marks the high and low bits of
            // a type together.
            Trace(channel, "setDelay");
            ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setDelay(DelayType(type), delayHigh[type], delayLow[type]), kDelayTexts[type]);
            // Each type has its own pair of bits, shifted by the type: for type 2 this clears
            // kDelayHigh << 2 and kDelayLow << 2 and leaves types 1 and 3 marked.
            mask &= static_cast<uint16_t>(~((kDelayHigh << type) | (kDelayLow << type)));
        }
    if (mask & kPan)
    {
        Trace(channel, "setPan");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setPan(pan), "channel->setPan(pan)");
        mask &= static_cast<uint16_t>(~kPan);
    }
    // A velocity stored on its own waits for the next position.
    if (mask3D & k3DPosition)
    {
        // Both vectors go out together. If only a position was stored, the velocity sent is the
        // last one kept, or zero from the constructor.
        Trace(channel, "set3DAttributes");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
        mask3D &= static_cast<uint16_t>(~(k3DPosition | k3DVelocity));
    }
    if (mask3D & k3DConeOrientation)
    {
        Trace(channel, "set3DConeOrientation");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->set3DConeOrientation(&coneOrientation), "channel->set3DConeOrientation(&orientation)");
        mask3D &= static_cast<uint16_t>(~k3DConeOrientation);
    }
    if (mask3D & k3DDopplerLevel)
    {
        Trace(channel, "set3DDopplerLevel");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->set3DDopplerLevel(dopplerLevel), "channel->set3DDopplerLevel(dopplerlevel)");
        mask3D &= static_cast<uint16_t>(~k3DDopplerLevel);
    }
    // The kit takes the two distances in one call, so either bit sends both.
    if (mask3D & (k3DMinDistance | k3DMaxDistance))
    {
        Trace(channel, "set3DMinMaxDistance");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->set3DMinMaxDistance(minDistance, maxDistance), "channel->set3DMinMaxDistance(minDist, maxDist)");
        mask3D &= static_cast<uint16_t>(~(k3DMinDistance | k3DMaxDistance));
    }
    if (mask3D & k3DPanLevel)
    {
        Trace(channel, "set3DPanLevel");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->set3DPanLevel(panLevel), "channel->set3DPanLevel(panlevel)");
        mask3D &= static_cast<uint16_t>(~k3DPanLevel);
    }
    if (mask3D & k3DSpread)
    {
        Trace(channel, "set3DSpread");
        ORVEX_FMOD_REPORT(kChannelSourcePath, channel->set3DSpread(spread), "channel->set3DSpread(spread)");
        mask3D &= static_cast<uint16_t>(~k3DSpread);
    }
}

// ---- the record ---------------------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Paused(paused), m_Sound(sound), m_HandleNode(this), m_DeferredNode(this), m_ManagerNode(this)
{
    CheckAudioMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // Zeroed masks mean that nothing waits for replay, and getters read zeros until a setter runs.
    // This works only while the buffer stays a plain struct; a member with its own constructor
    // would be overwritten.
    std::memset(&m_Buffer, 0, sizeof(m_Buffer));
    // The tag holds this record's address, and SetFMODChannel later gives the kit the address of
    // the tag. The record must therefore stay at one place in memory for its whole life.
    m_UserData = MakeSoundUserData(kSoundUserDataChannelInstance, this);
    // The record keeps one reference of its own to the shared data and gives it back in the
    // destructor; each handle adds another.
    m_WeakRecord = WeakPtr<SoundChannelInstance>::SharedData::Create(this, kMemAudio);
    // Without a manager the record still works, but its node stays out of the channel list.
    if (SoundManager* manager = FindSoundManager())
        manager->GetChannels().push_front(m_ManagerNode);
}

// Runs from the end callback through DeleteAudioRecord, among other possible paths, so it must
// cope with a record that still has an owner and is still linked in lists.
SoundChannelInstance::~SoundChannelInstance()
{
    CheckAudioMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    if (AudioSource* owner = m_Owner)
    {
        // Cleared before the call, so that anything the owner does to this record in RemoveChannel
        // no longer finds an owner to notify. The weak record is still intact here, which lets the
        // owner match the handle to its entry.
        m_Owner = nullptr;
        owner->RemoveChannel(SoundChannel(m_WeakRecord));
    }
    // The nodes are members, so they must leave their lists before the memory goes, or the lists
    // would keep pointers into a dead record.
    m_HandleNode.Unlink();
    m_DeferredNode.Unlink();
    m_ManagerNode.Unlink();
    // Clear comes before Release: handles that outlive the record then find no instance, while the
    // shared data itself stays until the last of them lets go.
    m_WeakRecord->Clear();
    m_WeakRecord->Release();
    m_WeakRecord = nullptr;
    m_Sound.Release();
}

// Traces, calls the kit once, reports the result and returns it from the enclosing setter or
// getter. It must be the last statement, because nothing after it runs. It touches no member after
// the call.
#define ORVEX_CHANNEL_CALL(name, call, text)                       \
    do                                                             \
    {                                                              \
        Trace(m_FMODChannel, name);                                \
        const FMOD_RESULT result_ = (call);                        \
        ORVEX_FMOD_REPORT(kChannelSourcePath, result_, text);             \
        return result_;                                            \
    } while (false)

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    // A null pointer means "leave this one as it is": the stored vector stays and, without a
    // channel, its bit is not marked.
    if (position != nullptr)
        m_Buffer.position = *position;
    if (velocity != nullptr)
        m_Buffer.velocity = *velocity;
    // The pattern shared by the setters: without a channel, FMOD_OK says only that the value was
    // stored, not that the kit accepted it.
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= (position != nullptr ? ParameterBuffer::k3DPosition : 0) | (velocity != nullptr ? ParameterBuffer::k3DVelocity : 0);
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask3D &= static_cast<uint16_t>(~(ParameterBuffer::k3DPosition | ParameterBuffer::k3DVelocity));
    ORVEX_CHANNEL_CALL("set3DAttributes", m_FMODChannel->set3DAttributes(position, velocity), "m_FMODChannel->set3DAttributes(pos, vel)");
}

FMOD_RESULT SoundChannelInstance::set3DConeOrientation(const FMOD_VECTOR* orientation)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    // With null the stored orientation is kept, and it is that one which is marked or sent below.
    if (orientation != nullptr)
        m_Buffer.coneOrientation = *orientation;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= ParameterBuffer::k3DConeOrientation;
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    // The direct call makes a waiting value out of date, so its bit goes; otherwise a later replay
    // would send the setting again.
    m_Buffer.mask3D &= static_cast<uint16_t>(~ParameterBuffer::k3DConeOrientation);
    // The kit takes a non-const pointer, so it gets a copy and cannot write into the buffer.
    FMOD_VECTOR copy = m_Buffer.coneOrientation;
    ORVEX_CHANNEL_CALL("set3DConeOrientation", m_FMODChannel->set3DConeOrientation(&copy), "m_FMODChannel->set3DConeOrientation(orientation)");
}

// This is FMOD's own Doppler setting. The m_DopplerPitch factor in UpdatePitch is separate and is
// not changed here.
FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    m_Buffer.dopplerLevel = level;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= ParameterBuffer::k3DDopplerLevel;
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask3D &= static_cast<uint16_t>(~ParameterBuffer::k3DDopplerLevel);
    ORVEX_CHANNEL_CALL("set3DDopplerLevel", m_FMODChannel->set3DDopplerLevel(level), "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= ParameterBuffer::k3DMinDistance | ParameterBuffer::k3DMaxDistance;
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask3D &= static_cast<uint16_t>(~(ParameterBuffer::k3DMinDistance | ParameterBuffer::k3DMaxDistance));
    // The direct path gives the kit a usable pair; the buffer keeps what was asked.
    const float low = minDistance > 0.0f ? minDistance : 0.0f;
    // Taking the maximum against low keeps the pair in order: (10, 4) is sent as (10, 10), and
    // (-2, -5) as (0, 0).
    const float high = std::max(maxDistance, low);
    ORVEX_CHANNEL_CALL("set3DMinMaxDistance", m_FMODChannel->set3DMinMaxDistance(low, high), "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panLevel = level;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= ParameterBuffer::k3DPanLevel;
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask3D &= static_cast<uint16_t>(~ParameterBuffer::k3DPanLevel);
    // Only the value sent is limited: a level of 1.5 stays 1.5 in the buffer while the kit
    // receives 1.
    ORVEX_CHANNEL_CALL("set3DPanLevel", m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)), "m_FMODChannel->set3DPanLevel(panlevel)");
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = spread;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= ParameterBuffer::k3DSpread;
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask3D &= static_cast<uint16_t>(~ParameterBuffer::k3DSpread);
    // Limited to a full circle on the way out, so 400 is sent as 360 and the buffer still holds
    // 400.
    ORVEX_CHANNEL_CALL("set3DSpread", m_FMODChannel->set3DSpread(std::clamp(spread, 0.0f, 360.0f)), "m_FMODChannel->set3DSpread(spread)");
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    // Only the pointer is stored, so without a channel the group must stay alive until the buffer
    // is replayed.
    m_Buffer.channelGroup = group;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask3D |= ParameterBuffer::k3DChannelGroup;
        m_Buffer.mask |= ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask3D &= static_cast<uint16_t>(~ParameterBuffer::k3DChannelGroup);
    ORVEX_CHANNEL_CALL("setChannelGroup", m_FMODChannel->setChannelGroup(group), "m_FMODChannel->setChannelGroup(group)");
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, uint32_t high, uint32_t low)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The type indexes the delay arrays and sets the shift below, so it is checked before anything
    // is written. Type 0 passes and can be read back with getDelay.
    if (type < 0 || type > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayHigh[type] = high;
    m_Buffer.delayLow[type] = low;
    // High and low are two halves of one value, so their bits are set and cleared as a pair.
    const uint16_t bits = static_cast<uint16_t>((ParameterBuffer::kDelayHigh << type) | (ParameterBuffer::kDelayLow << type));
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= bits | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~bits);
    ORVEX_CHANNEL_CALL("setDelay", m_FMODChannel->setDelay(type, high, low), "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= ParameterBuffer::kMute | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kMute);
    ORVEX_CHANNEL_CALL("setMute", m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)");
}

// The pan goes to the kit as given, without the limiting that set3DPanLevel does.
FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= ParameterBuffer::kPan | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kPan);
    ORVEX_CHANNEL_CALL("setPan", m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)");
}

// No range check here: with a channel, the kit's own answer is reported and returned.
FMOD_RESULT SoundChannelInstance::setPriority(int32_t priority)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= ParameterBuffer::kPriority | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kPriority);
    ORVEX_CHANNEL_CALL("setPriority", m_FMODChannel->setPriority(priority), "m_FMODChannel->setPriority(priority)");
}

// Null keeps the stored properties. The kit is then given the buffer's copy rather than the
// argument, so a null argument never reaches it.
FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties != nullptr)
        m_Buffer.reverbProperties = *properties;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= ParameterBuffer::kReverbProperties | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kReverbProperties);
    ORVEX_CHANNEL_CALL("setReverbProperties", m_FMODChannel->setReverbProperties(&m_Buffer.reverbProperties), "m_FMODChannel->setReverbProperties(reverbproperties)");
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    // Only the newest position is kept, so a retry after several seeks goes to the last one asked
    // for.
    m_Buffer.positionPCM = samples;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= ParameterBuffer::kPositionPCM | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kPositionPCM);
    // Written out instead of using the macro, because one result must be caught before it is
    // reported as an error.
    Trace(m_FMODChannel, "setPosition");
    const FMOD_RESULT result = m_FMODChannel->setPosition(samples, FMOD_TIMEUNIT_PCM);
    if (result == FMOD_ERR_NOTREADY)
    {
        // Not an error: the per-frame update tries again until the kit takes it.
        m_Buffer.mask |= ParameterBuffer::kPositionPCM | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    ORVEX_FMOD_REPORT(kChannelSourcePath, result, "result");
    return result;
}

// Looping is a mode of the kit's channel, which is why the traced call is setMode.
FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.mask |= ParameterBuffer::kLoop | ParameterBuffer::kPending;
        return FMOD_OK;
    }
    m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kLoop);
    ORVEX_CHANNEL_CALL("setMode", m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF),
                       "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

// Answers from the buffer alone and does not ask the kit: it gives the last values passed to
// setDelay for this type, or zeros if there were none. Either output may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, uint32_t* high, uint32_t* low) const
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (type < 0 || type > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    if (high != nullptr)
        *high = m_Buffer.delayHigh[type];
    if (low != nullptr)
        *low = m_Buffer.delayLow[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR *)");
    if (orientation == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *orientation = m_Buffer.coneOrientation;
    // Without a channel the buffered value is the answer. With one, the kit is asked to write its
    // own value over it.
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    ORVEX_CHANNEL_CALL("get3DConeOrientation", m_FMODChannel->get3DConeOrientation(orientation), "m_FMODChannel->get3DConeOrientation(orientation)");
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = m_Buffer.reverbProperties;
    // As in get3DConeOrientation, the buffered copy stands until a channel exists to ask.
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    ORVEX_CHANNEL_CALL("getReverbProperties", m_FMODChannel->getReverbProperties(properties), "m_FMODChannel->getReverbProperties(reverbproperties)");
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    // A sound without a channel counts as not playing, even if it is about to get one. The output
    // pointer must not be null.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD_OK;
    }
    ORVEX_CHANNEL_CALL("isPlaying", m_FMODChannel->isPlaying(playing), "m_FMODChannel->isPlaying(playing)");
}

FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    CheckAudioMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    // Without a channel nothing can be heard, so the record reports itself as virtual. Together
    // with isPlaying, a waiting sound reads as not playing and virtual.
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return FMOD_OK;
    }
    ORVEX_CHANNEL_CALL("isVirtual", m_FMODChannel->isVirtual(isVirtual), "m_FMODChannel->isVirtual(isVirtual)");
}

#undef ORVEX_CHANNEL_CALL

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    CheckAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = channel;
    // Null only detaches the record; buffered values and their bits stay for a later channel.
    if (channel == nullptr)
        return;
    Trace(channel, "setUserData");
    // Set before the callback is installed, since the callback finds its record only through this
    // user data.
    ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    Trace(channel, "setCallback");
    ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setCallback(&SoundChannelInstance::FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    Trace(channel, "getFrequency");
    // Must be read before the buffer is applied, because UpdatePitch multiplies by it; a stale
    // value would give the wrong playback speed.
    ORVEX_FMOD_REPORT(kChannelSourcePath, channel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    CheckAudioMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    // The pause state goes out after the other settings, so a channel that arrives paused is not
    // released before its position, volume and pitch are set.
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Owner != nullptr)
        m_Owner->UpdateEffectActivity(false);
}

void SoundChannelInstance::UpdateVolume()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    // The one-shot scale counts only when the flag is set: volume 0.5 with scale 0.5 gives 0.25
    // for a one-shot and 0.5 otherwise.
    const float volume = (m_Flags & kFlagOneShot) != 0 ? m_Volume * m_OneShotVolumeScale : m_Volume;
    Trace(m_FMODChannel, "setVolume");
    ORVEX_FMOD_REPORT(kChannelSourcePath, m_FMODChannel->setVolume(volume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    Trace(m_FMODChannel, "setFrequency");
    // Pitch is a factor on the sound's own rate: 1.5 with no Doppler shift (1.0) on a 44100 Hz
    // sound gives 66150 Hz.
    ORVEX_FMOD_REPORT(kChannelSourcePath, m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency),
                      "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    CheckAudioMainThread("void SoundChannelInstance::UpdatePauseState()");
    // Without a channel nothing is lost: m_Paused keeps the wish and ApplyBufferedParameters sends
    // it later.
    if (m_FMODChannel == nullptr)
        return;
    Trace(m_FMODChannel, "setPaused");
    ORVEX_FMOD_REPORT(kChannelSourcePath, m_FMODChannel->setPaused(m_Paused), "m_FMODChannel->setPaused(paused)");
}

void SoundChannelInstance::Stop()
{
    CheckAudioMainThread("void SoundChannelInstance::Stop()");
    // On the deferred list the record leaves its owner at once and notes the request in
    // m_StopRequested. A record that is neither on that list nor has a channel is left unchanged
    // by Stop.
    if (m_DeferredNode.IsLinked())
    {
        if (AudioSource* owner = m_Owner)
        {
            // Same order as in the destructor: the owner pointer goes first, so RemoveChannel
            // cannot lead back to it.
            m_Owner = nullptr;
            owner->RemoveChannel(SoundChannel(m_WeakRecord));
        }
        m_StopRequested = true;
    }
    if (m_FMODChannel != nullptr)
    {
        Trace(m_FMODChannel, "stop");
        // If the kit raises the end callback from inside this call, the record is deleted there.
        // Keep this the last step and touch no member after it.
        ORVEX_FMOD_REPORT(kChannelSourcePath, m_FMODChannel->stop(), "m_FMODChannel->stop()");
    }
}

void SoundChannelInstance::Update()
{
    CheckAudioMainThread("void SoundChannelInstance::Update()");
    // Only a position can be waiting here, left by SetPositionPCM when the kit was not ready; the
    // other settings are not retried.
    if (m_FMODChannel == nullptr || (m_Buffer.mask & ParameterBuffer::kPositionPCM) == 0)
        return;
    Trace(m_FMODChannel, "setPosition");
    // On any other result the bit stays set and the next Update tries again. The result is not
    // reported, as being not ready is expected here.
    if (m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.mask &= static_cast<uint16_t>(~ParameterBuffer::kPositionPCM);
}

FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* kitChannel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    CheckAudioMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    FMOD::Channel* channel = reinterpret_cast<FMOD::Channel*>(kitChannel);
    void* userData = nullptr;
    ORVEX_FMOD_REPORT(kChannelSourcePath, channel->getUserData(&userData), "fmodchannel->getUserData((void**)&userData)");
    // The user data is checked against the channel-instance tag. Null means that no record belongs
    // to this channel, for example after the end branch below has cleared the user data.
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(GetSoundUserDataOwner(userData, kSoundUserDataChannelInstance));
    if (instance == nullptr)
        return FMOD_OK;
    // The kit has moved the voice between real and virtual. The record lives on, and only the
    // owner's effect activity may change.
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        if (instance->m_Owner != nullptr)
            instance->m_Owner->UpdateEffectActivity(false);
        return FMOD_OK;
    }
    // Past this point the channel is over and the record will be deleted; other callback types
    // must not get there.
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    if (instance->m_Owner != nullptr)
        instance->m_Owner->UpdateEffectActivity(false);
    // The user data points into the record, so it is removed while the record still exists; a late
    // lookup then gets null instead of freed memory.
    ORVEX_FMOD_REPORT(kChannelSourcePath, channel->setUserData(nullptr), "fmodchannel->setUserData(NULL)");
    // Done before the deletion, because the record's sound handle is what the clip compares with
    // its own.
    if (const SoundHandle::Instance* sound = instance->m_Sound.GetInstance())
        if ((sound->GetMode() & FMOD_CREATESTREAM) != 0 && sound->GetResource().m_Size != 0)
            // A streamed file sound lives only while it plays: the clip lets go of it, if it is
            // still the clip's current one.
            if (SampleClip* clip = sound->GetClip())
                clip->ReleaseSoundIfSame(instance->m_Sound);
    // Cleared first, so that code run by the destructor, such as the owner's RemoveChannel, cannot
    // reach the ended channel through this record.
    instance->m_FMODChannel = nullptr;
    // The destructor takes the record from its owner and lists. The instance pointer is dead
    // afterwards, so only the return may follow.
    DeleteAudioRecord(instance);
    return FMOD_OK;
}

// ---- SoundChannel --------------------------------------------------------------------------------

SoundChannel::SoundChannel(SharedData* data) : m_Data(data)
{
    // Null data is allowed and makes an empty handle; otherwise the handle adds its own reference.
    if (m_Data != nullptr)
        m_Data->Retain();
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    // Retain comes before Release, so assigning a handle to itself, or to another one on the same
    // data, cannot drop the count to zero in between.
    if (other.m_Data != nullptr)
        other.m_Data->Retain();
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = other.m_Data;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

// The handle returned refers to the record without owning it: dropping the handle does not stop
// the sound or delete the record.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    SoundChannelInstance* instance = NewAudioRecord<SoundChannelInstance>(sound, paused);
    return SoundChannel(instance->GetWeakRecord());
}

SoundChannelInstance* SoundChannel::operator->() const
{
    CheckAudioMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    // Passed on without a check, so a caller that may hold a handle to an ended sound must test it
    // before using the arrow.
    return GetInstance();
}

// Clears the shared data, so other handles on the same record lose it as well. The record is not
// deleted, and this handle keeps its reference.
void SoundChannel::ClearInstance()
{
    if (m_Data != nullptr)
        m_Data->Clear();
}
