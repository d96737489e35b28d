// The Channel calls. A channel pointer is a handle (docs/audio-kit.md): each call finds its
// system and voice, under the kit lock, and answers FMOD_ERR_INVALID_HANDLE once the voice is gone.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <algorithm>
#include <cmath>

namespace FMOD
{
namespace
{
using akit::Voice;

// The voice behind a handle, with the kit lock held for the scope.
class VoiceAccess
{
public:
    // Bits 20 to 31 of the handle select the system, so a value of 0x00312345 gives slot 3. The
    // lower bits are left to FindVoice, which is handed the whole pointer. The channel pointer is
    // only turned into a number here and is not dereferenced.
    explicit VoiceAccess(const Channel* channel)
    {
        uintptr_t value = reinterpret_cast<uintptr_t>(channel);
        m_System = akit::SystemFromSlot(static_cast<int>((value >> 20) & 0xFFF));
        // With no system no lock is taken, and both members stay null, so the destructor has
        // nothing to release.
        if (m_System == nullptr)
            return;
        // The lock has to come before FindVoice: it keeps the voice found from being changed by
        // other holders of the lock until this object goes out of scope.
        m_System->m_Lock.Lock();
        m_Voice = m_System->FindVoice(channel);
    }
    // Tests the system and not the voice. A stale handle leaves m_Voice null with the lock already
    // held, and that lock must still be given back.
    ~VoiceAccess()
    {
        if (m_System)
            m_System->m_Lock.Unlock();
    }
    // A copy would unlock the same lock a second time, so both copy operations are deleted.
    VoiceAccess(const VoiceAccess&) = delete;
    VoiceAccess& operator=(const VoiceAccess&) = delete;
    // True means that the voice was found. The operators below and voice() do not check for null,
    // so callers test this first.
    explicit operator bool() const { return m_Voice != nullptr; }
    Voice* operator->() const { return m_Voice; }
    Voice& voice() const { return *m_Voice; }
    akit::SystemImpl* system() const { return m_System; }

private:
    akit::SystemImpl* m_System = nullptr;
    Voice* m_Voice = nullptr;
};

// Needed ahead of the clamping in the setters: NaN compares false with everything, so std::max and
// std::clamp would let it through.
bool Finite(float v) { return std::isfinite(v); }

// Maps a running frame count back into the loop. With loopStart 100 and loopEnd 300, frame 750
// becomes 100 + 650 % 200 = 150. Frames before loopEnd come back unchanged, as do frames of voices
// without a sound or without FMOD_LOOP_NORMAL. The test for loopEnd > loopStart also keeps the
// modulo from dividing by zero.
uint64_t LoopedFrame(const Voice& v, uint64_t frame)
{
    const akit::SoundImpl* sound = v.sound;
    if (sound && (v.mode & FMOD_LOOP_NORMAL) && sound->loopEnd > sound->loopStart && frame >= sound->loopEnd)
        frame = sound->loopStart + (frame - sound->loopStart) % (sound->loopEnd - sound->loopStart);
    return frame;
}
} // namespace

FMOD_RESULT Channel::stop()
{
    // The access object lives to the end of the method, so EndVoice runs with the kit lock held.
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Silent from now on; the end callback comes with the next System::update.
    v.system()->EndVoice(v.voice(), true);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    v->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // The handle is checked before the output pointer. A stale handle with a null pointer
    // therefore answers FMOD_ERR_INVALID_HANDLE, and the other getters with a required output keep
    // the same order.
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *paused = v->paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    // Negative volumes become 0. There is no upper limit, so values above 1 are stored as given.
    v->volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = v->volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    // No range is enforced beyond being finite: zero and negative frequencies are stored
    // unchanged.
    v->frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (frequency == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *frequency = v->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (!Finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    // Out-of-range pans are clamped and not refused, so 1.7 is stored as 1.0 and the call still
    // succeeds.
    v->pan = std::clamp(pan, -1.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (pan == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *pan = v->pan;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Tested ahead of the range check so that this type gets its own answer, FMOD_ERR_UNSUPPORTED.
    if (delaytype == FMOD_DELAYTYPE_END_MS)
        return FMOD_ERR_UNSUPPORTED;
    // The type is used directly as an index into delayWords and delaySet, so this range check must
    // come before the stores.
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    // The clock is kept as two words, high first. A high word of 1 with a low word of 0 still
    // counts as set, because the flag looks at both words.
    v->delayWords[delaytype][0] = delayhi;
    v->delayWords[delaytype][1] = delaylo;
    // A clock of 0 clears the delay.
    v->delaySet[delaytype] = delayhi != 0 || delaylo != 0;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    // Either output may be null when the caller wants just one word. A delay that has been cleared
    // reads back as 0 and 0.
    if (delayhi)
        *delayhi = v->delayWords[delaytype][0];
    if (delaylo)
        *delaylo = v->delayWords[delaytype][1];
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    v->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mute = v->mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Both ends are allowed, which makes 257 accepted values. Anything outside is refused and the
    // old priority stays.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    v->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (priority == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *priority = v->priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    Voice& voice = v.voice();
    // The position is turned into frames first, so an unknown unit is refused for DSP voices as
    // well. At 44100 Hz, 1500 ms gives 1500 * 44100 / 1000 = 66150 frames. The product is formed
    // in 64 bits because 100000 ms at that rate already exceeds 32 bits. A voice without a sound
    // uses the system's rate.
    uint64_t frame;
    if (postype == FMOD_TIMEUNIT_PCM)
        frame = position;
    else if (postype == FMOD_TIMEUNIT_MS)
        frame = static_cast<uint64_t>(position) * static_cast<uint64_t>(voice.sound ? voice.sound->format.rate : v.system()->rate.load()) / 1000;
    else
        return FMOD_ERR_INVALID_PARAM;
    if (voice.dsp)
    {
        // The callback's own result becomes the result of this call, and it runs while the kit
        // lock is held. DSP voices without such a callback accept the call and do nothing.
        if (voice.dsp->custom && voice.dsp->description.setposition)
            return voice.dsp->description.setposition(&voice.dsp->state, position);
        return FMOD_OK;
    }
    akit::SoundImpl* sound = voice.sound;
    if (sound == nullptr)
        return FMOD_OK;
    // A sound of 1000 frames accepts 0 to 999 and refuses 1000. An empty sound still accepts frame
    // 0, so rewinding it succeeds. A stream of unknown length skips the check because there is no
    // end to compare with.
    if (sound->format.lengthKnown || !sound->IsStream())
        if (frame >= sound->frames && !(frame == 0 && sound->frames == 0))
            return FMOD_ERR_INVALID_POSITION;
    // The voice position is fixed point with the whole frame in the upper 32 bits and the fraction
    // in the lower 32. Frame 2 is stored as 0x200000000, with the fraction reset to zero.
    voice.position = static_cast<int64_t>(frame) << 32;
    // For a stream the voice position is not enough: the stream itself has to seek, and streamRead
    // has to agree with the new frame. The history is zeroed so that samples from before the jump
    // do not carry over into the sound after it.
    if (sound->IsStream())
    {
        akit::SeekStream(sound, frame);
        voice.streamRead = frame;
        voice.historyFrames = akit::kStreamHistory;
        std::fill(std::begin(voice.history), std::end(voice.history), 0.0f);
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const Voice& voice = v.voice();
    // Drops the fraction and reports a position of zero or below as frame 0. Converting a negative
    // value to unsigned would give an enormous frame number.
    uint64_t frame = voice.position > 0 ? static_cast<uint64_t>(voice.position >> 32) : 0;
    // Looping is taken out before the unit conversion, so both units report a place inside the
    // loop.
    frame = LoopedFrame(voice, frame);
    if (postype == FMOD_TIMEUNIT_PCM)
        *position = static_cast<unsigned int>(frame);
    else if (postype == FMOD_TIMEUNIT_MS)
    {
        // The same choice of rate as in setPosition, so that the two agree: 66150 frames at 44100
        // Hz read back as 1500 ms. A rate of zero gives 0 and avoids the division.
        int rate = voice.sound ? voice.sound->format.rate : v.system()->rate.load();
        *position = rate > 0 ? static_cast<unsigned int>(frame * 1000 / static_cast<uint64_t>(rate)) : 0;
    }
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The whole structure is copied, so the caller's copy need not outlive the call. Its fields
    // are stored without checks.
    v->reverb = *prop;
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *prop = v->reverb;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Null selects the system's master group, so a voice is never left without a group by this
    // call. A group passed in is read directly, without a handle lookup, and must still exist.
    akit::ChannelGroupImpl* group = channelgroup ? static_cast<akit::ChannelGroupImpl*>(channelgroup) : v.system()->master;
    // A group of another system is refused, since this call holds the lock of the voice's own
    // system.
    if (group->system != v.system())
        return FMOD_ERR_INVALID_PARAM;
    // Moving goes through SetVoiceGroup and not a plain store to the field. Setting the group the
    // voice already has is a successful no-op.
    if (group != v->group)
        v.system()->SetVoiceGroup(v.voice(), group);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = v->group;
    return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Replaces the previous callback. Null is accepted and stored like any other value.
    v->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Both vectors are checked before either is stored, so a refused call leaves position and
    // velocity as they were. A null vector leaves its own value unchanged.
    if (!akit::FiniteOrNull(pos) || !akit::FiniteOrNull(vel))
        return FMOD_ERR_INVALID_FLOAT;
    if (pos)
        v->position3D = *pos;
    if (vel)
        v->velocity3D = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (pos)
        *pos = v->position3D;
    if (vel)
        *vel = v->velocity3D;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // The finite tests are needed because NaN would pass both comparisons. Equal distances are
    // allowed. Unlike the volume setter, this one answers non-finite values with
    // FMOD_ERR_INVALID_PARAM.
    if (!Finite(mindistance) || !Finite(maxdistance) || mindistance < 0.0f || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    v->minDistance = mindistance;
    v->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (mindistance)
        *mindistance = v->minDistance;
    if (maxdistance)
        *maxdistance = v->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (orientation == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The vector is copied as given and is not normalised here.
    v->cone = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (orientation == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *orientation = v->cone;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // The angle runs from 0 to 360 inclusive. Values outside are refused, not clamped as in
    // setPan.
    if (!Finite(angle) || angle < 0.0f || angle > 360.0f)
        return FMOD_ERR_INVALID_PARAM;
    v->spread = angle;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Both 0 and 1 are valid. Other values leave the stored level alone.
    if (!Finite(level) || level < 0.0f || level > 1.0f)
        return FMOD_ERR_INVALID_PARAM;
    v->panLevel = level;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // The upper limit is 5, not 1 as for the pan level.
    if (!Finite(level) || level < 0.0f || level > 5.0f)
        return FMOD_ERR_INVALID_PARAM;
    v->dopplerLevel = level;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Once the voice is gone the call fails before it reaches the output, so the caller must look
    // at the result and not rely on the bool being set to false.
    if (isplaying == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isplaying = v->Playing();
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (isvirtual == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isvirtual = v->isVirtual;
    return FMOD_OK;
}

FMOD_RESULT Channel::getAudibility(float* audibility)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // Returns the value kept on the voice. Nothing is recomputed here, so a volume set just before
    // does not by itself show up.
    if (audibility == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *audibility = v->audibility;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    Voice& voice = v.voice();
    // Looping and 2D/3D are two independent pairs. A pair with neither bit given keeps its
    // setting, and other bits in mode are ignored. If both bits of a pair are given,
    // FMOD_LOOP_NORMAL and FMOD_3D win. The opposite bit is cleared each time, so a pair changed
    // here ends with one bit set.
    if (mode & FMOD_LOOP_NORMAL)
        voice.mode = (voice.mode & ~FMOD_LOOP_OFF) | FMOD_LOOP_NORMAL;
    else if (mode & FMOD_LOOP_OFF)
        voice.mode = (voice.mode & ~FMOD_LOOP_NORMAL) | FMOD_LOOP_OFF;
    if (mode & FMOD_3D)
        voice.mode = (voice.mode & ~FMOD_2D) | FMOD_3D;
    else if (mode & FMOD_2D)
        voice.mode = (voice.mode & ~FMOD_3D) | FMOD_2D;
    // A stream keeps its own loop flag, guarded by ringLock, so it has to follow the voice's mode.
    // The ring lock is taken inside the kit lock, and code that needs both must keep that order or
    // it can deadlock.
    if (voice.sound && voice.sound->IsStream())
    {
        std::lock_guard<std::mutex> ring(voice.sound->stream->ringLock);
        voice.sound->stream->loop = (voice.mode & FMOD_LOOP_NORMAL) != 0;
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = v->mode;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // The sound can be null for a voice that has none, such as one driven by a DSP. The call then
    // succeeds and writes null.
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = v->sound;
    return FMOD_OK;
}

FMOD_RESULT Channel::getSystemObject(System** system)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = v.system();
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    // The pointer is stored and handed back as it is. Nothing here reads through it or frees it.
    v->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    VoiceAccess v(this);
    if (!v)
        return FMOD_ERR_INVALID_HANDLE;
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = v->userData;
    return FMOD_OK;
}
} // namespace FMOD
