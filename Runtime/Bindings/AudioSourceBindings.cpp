// OrvexEngine.AudioSource: the calls the game's sound players make (play, delayed play, one-shots,
// stop and pause, the clip, loop, mute, volume, pitch). A null or destroyed receiver raises
// NullReferenceException with an empty message, except where a call returns before it looks at
// the receiver: a refused pitch and a one-shot of no clip.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingsCommon.h"

#include <cmath>

namespace audiosource_bindings
{
AudioSource& Self(const ScriptObject* self) { return *RequireNative<AudioSource>(self); }

// Delays reach the source as a negative start time: that many seconds from now on the audio clock.
constexpr double kDelaySampleRate = 44100.0;
void PlayAfter(AudioSource& source, double seconds) { source.Play(seconds > 0.0 ? -seconds : 0.0); }

int32_t InstanceIDOrZero(const ScriptObject* self)
{
    const AudioSource* source = OptionalNative<AudioSource>(self);
    return source != nullptr ? source->GetInstanceID() : 0;
}

void Play(ScriptObject* self, uint64_t delaySamples)
{
    AudioSource& source = Self(self);
    if (delaySamples != 0)
        BINDING_WARNING("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", source.GetInstanceID());
    PlayAfter(source, double(delaySamples) / kDelaySampleRate);
}
void PlayDelayed(ScriptObject* self, float seconds) { PlayAfter(Self(self), double(seconds)); }
void PlayOneShot(ScriptObject* self, ScriptObject* clip, float volumeScale)
{
    AudioClip* native = OptionalNative<AudioClip>(clip);
    if (native == nullptr)
        return;
    Self(self).PlayOneShot(*native, volumeScale);
}
void Stop(ScriptObject* self) { Self(self).Stop(true); }
void INTERNAL_CALL_Pause(ScriptObject* self) { Self(self).Pause(); }
int32_t get_isPlaying(ScriptObject* self) { return ReturnBool(Self(self).IsPlaying()); }
ScriptObject* get_clip(ScriptObject* self) { return ReturnObject(Self(self).GetAudioClip()); }
void set_clip(ScriptObject* self, ScriptObject* clip) { Self(self).SetAudioClip(OptionalNative<AudioClip>(clip)); }
void set_loop(ScriptObject* self, int32_t value) { Self(self).SetLoop(ArgBool(value)); }
int32_t get_mute(ScriptObject* self) { return ReturnBool(Self(self).GetMute()); }
void set_mute(ScriptObject* self, int32_t value) { Self(self).SetMute(ArgBool(value)); }
float get_volume(ScriptObject* self) { return Self(self).GetVolume(); }
void set_volume(ScriptObject* self, float value) { Self(self).SetVolume(value); }
float get_pitch(ScriptObject* self) { return Self(self).GetPitch(); }
// Refused before the receiver is looked at, so a bad value on a null source only logs.
void set_pitch(ScriptObject* self, float value)
{
    if (std::isinf(value))
    {
        BINDING_WARNING("Attempt to set pitch to infinite value from script ignored!", InstanceIDOrZero(self));
        return;
    }
    if (std::isnan(value))
    {
        BINDING_WARNING("Attempt to set pitch to NaN value from script ignored!", InstanceIDOrZero(self));
        return;
    }
    Self(self).SetPitch(value);
}
void set_playOnAwake(ScriptObject* self, int32_t value) { Self(self).SetPlayOnAwake(ArgBool(value)); }
} // namespace audiosource_bindings

void RegisterAudioSourceBindings()
{
    using namespace audiosource_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AudioSource::Play", Play),
        BINDING("OrvexEngine.AudioSource::PlayDelayed", PlayDelayed),
        BINDING("OrvexEngine.AudioSource::PlayOneShot", PlayOneShot),
        BINDING("OrvexEngine.AudioSource::Stop", Stop),
        BINDING("OrvexEngine.AudioSource::INTERNAL_CALL_Pause", INTERNAL_CALL_Pause),
        BINDING("OrvexEngine.AudioSource::get_isPlaying", get_isPlaying),
        BINDING("OrvexEngine.AudioSource::get_clip", get_clip),
        BINDING("OrvexEngine.AudioSource::set_clip", set_clip),
        BINDING("OrvexEngine.AudioSource::set_loop", set_loop),
        BINDING("OrvexEngine.AudioSource::get_mute", get_mute),
        BINDING("OrvexEngine.AudioSource::set_mute", set_mute),
        BINDING("OrvexEngine.AudioSource::get_volume", get_volume),
        BINDING("OrvexEngine.AudioSource::set_volume", set_volume),
        BINDING("OrvexEngine.AudioSource::get_pitch", get_pitch),
        BINDING("OrvexEngine.AudioSource::set_pitch", set_pitch),
        BINDING("OrvexEngine.AudioSource::set_playOnAwake", set_playOnAwake),
    };
    RegisterBindingTable(entries);
}
