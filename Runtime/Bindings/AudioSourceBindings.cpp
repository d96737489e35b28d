// OrvexEngine.AudioSource and OrvexEngine.AudioClip: the calls the game's sound players make (play,
// delayed play, one-shots, stop and pause, the clip, loop, mute, volume, pitch) and a clip's length
// and sample count. A null or destroyed receiver raises NullReferenceException; a one-shot of no
// clip plays nothing.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingsCommon.h"

namespace audiosource_bindings
{
AudioSource& Self(const ScriptObject* self) { return *RequireNative<AudioSource>(self); }

// Delays reach the source as a negative start time: that many seconds from now on the audio clock.
constexpr double kDelaySampleRate = 44100.0;
void PlayAfter(AudioSource& source, double seconds) { source.Play(seconds > 0.0 ? -seconds : 0.0); }

void Play(ScriptObject* self, uint64_t delaySamples) { PlayAfter(Self(self), double(delaySamples) / kDelaySampleRate); }
void PlayDelayed(ScriptObject* self, float seconds) { PlayAfter(Self(self), double(seconds)); }
void PlayOneShot(ScriptObject* self, ScriptObject* clip, float volumeScale)
{
    AudioSource& source = Self(self);
    if (AudioClip* native = OptionalNative<AudioClip>(clip))
        source.PlayOneShot(*native, volumeScale);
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
void set_pitch(ScriptObject* self, float value) { Self(self).SetPitch(value); }
void set_playOnAwake(ScriptObject* self, int32_t value) { Self(self).SetPlayOnAwake(ArgBool(value)); }

float clip_get_length(ScriptObject* self) { return RequireNative<AudioClip>(self)->GetLengthSeconds(); }
int32_t clip_get_samples(ScriptObject* self) { return int32_t(RequireNative<AudioClip>(self)->GetSampleCount()); }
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
        BINDING("OrvexEngine.AudioClip::get_length", clip_get_length),
        BINDING("OrvexEngine.AudioClip::get_samples", clip_get_samples),
    };
    RegisterBindingTable(entries);
}
