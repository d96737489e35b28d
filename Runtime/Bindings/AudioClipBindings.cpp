// OrvexEngine.AudioClip: a clip's length, sample writes, and clips made from code (an empty
// native clip bound to a new script object, then set up through the audio engine). A null or
// destroyed receiver raises NullReferenceException with an empty message.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/FormatString.h"

namespace audioclip_bindings
{
AudioClip& Self(const ScriptObject* self) { return *RequireNative<AudioClip>(self); }

float get_length(ScriptObject* self) { return Self(self).GetLengthSeconds(); }
int32_t get_samples(ScriptObject* self) { return int32_t(Self(self).GetSampleCount()); }

// Offsets and lengths count frames (one sample per channel); the array is interleaved.
int32_t SetData(ScriptObject* self, ScriptArray* data, int32_t offsetSamples)
{
    AudioClip& clip = Self(self);
    const int32_t channels = clip.GetChannelCount();
    if (channels <= 0)
    {
        BINDING_ERROR(FormatString("AudioClip.GetData failed; AudioClip %s contains no data", clip.GetName()).c_str(), clip.GetInstanceID());
        return 0;
    }
    if (offsetSamples < 0 || uint32_t(offsetSamples) >= clip.GetSampleCount())
        RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    const size_t length = GetScriptingArrayLength(data);
    if (length == 0)
        RaiseArgumentException("AudioClip.SetData failed; invalid data");
    const uint32_t frames = uint32_t(length / size_t(channels));
    return ReturnBool(clip.SetData(GetScriptingArrayElementPtr<float>(data, 0), frames, uint32_t(offsetSamples)));
}

ScriptObject* Construct_Internal()
{
    AudioClip* clip = Object::Produce<AudioClip>(0, kMemBaseObject);
    clip->ResetToDefaults();
    return ReturnObject(clip);
}

void Init_Internal(ScriptObject* self, ScriptString* name, int32_t lengthSamples, int32_t channels, int32_t frequency, int32_t stream)
{
    AudioClip& clip = Self(self);
    const core::string text = ScriptingStringToCore(name);
    // The engine keeps the channel count in 16 bits.
    clip.InitFromScript(text.c_str(), lengthSamples, int32_t(int16_t(channels)), frequency, ArgBool(stream));
}
} // namespace audioclip_bindings

void RegisterAudioClipBindings()
{
    using namespace audioclip_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AudioClip::get_length", get_length),
        BINDING("OrvexEngine.AudioClip::get_samples", get_samples),
        BINDING("OrvexEngine.AudioClip::SetData", SetData),
        BINDING("OrvexEngine.AudioClip::Construct_Internal", Construct_Internal),
        BINDING("OrvexEngine.AudioClip::Init_Internal", Init_Internal),
    };
    RegisterBindingTable(entries);
}
