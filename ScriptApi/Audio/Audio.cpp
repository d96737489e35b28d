/*
 * Carries script calls on clips and sources to engine functions found by name, and carries the
 * engine's audio notices back to script delegates. Source members are plain forwards, with a bool
 * travelling as a 32-bit 0 or 1. Clips add the checks made at creation and two delegate chains,
 * which are changed and copied under the clip's lock and run outside it. The device-change chain
 * is one static shared by the program and has no lock. RegisterAudioClasses fills the delegate
 * classes the GetScriptClass functions return, so it has to run before any of these delegates is
 * made.
 */
#include "ScriptApi/Audio/Audio.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"

// Glues the class name onto a method literal. The result is the key the engine's function is found
// by, parameter types included, so a changed spelling fails at run time and not at compile time.
#define ORVEX_CLIP(method) "OrvexEngine.AudioClip::" method
#define ORVEX_SOURCE(method) "OrvexEngine.AudioSource::" method

namespace OrvexEngine
{
namespace audio_detail
{
const char kNoSamples[] = "Length of created clip must be larger than 0";
const char kNoChannels[] = "Number of channels in created clip must be greater than 0";
const char kNoFrequency[] = "Frequency in created clip must be greater than 0";

// Marked noreturn, so a failed check in Create ends there and the code after it can count on valid
// arguments.
[[noreturn]] void RaiseArgument(const char* message)
{
    RaiseScriptException(ScriptGetCorlibClasses().argumentException, message);
}

// Null until RegisterAudioClasses runs.
ScriptClass* s_ReaderCallback = nullptr;
ScriptClass* s_PositionCallback = nullptr;
ScriptClass* s_ConfigurationHandler = nullptr;
// Held as the plain delegate type that combine and remove return, so the invoke below casts it
// back to the handler type.
ScriptStatic<ScriptDelegate> s_ConfigurationChanged;

// Adds to or removes from one chain. A null value changes nothing, which lets Create pass on
// callbacks that weren't given. The lock spans the read, the combine and the store: two threads
// adding at once could otherwise start from the same chain, and one handler would be lost.
template<class D>
void ChangeChain(std::mutex& lock, ScriptRef<D>& slot, D* value, bool add)
{
    if (value == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lock);
    ScriptRef<ScriptDelegate> chain = add ? ScriptDelegateCombine(slot.Get(), value) : ScriptDelegateRemove(slot.Get(), value);
    // The slot takes its own reference, as the local chain lets go of its one on return. The cast
    // holds because callers put only delegates of type D into a slot.
    slot = ScriptRef<D>(static_cast<D*>(chain.Get()));
}

// Returns a counted copy, made before the guard lets go of the lock. The caller can then run the
// chain even if the slot is replaced meanwhile.
template<class D>
ScriptRef<D> ReadChain(std::mutex& lock, const ScriptRef<D>& slot)
{
    std::lock_guard<std::mutex> guard(lock);
    return slot;
}
} // namespace audio_detail

using namespace audio_detail;

// The pattern of the forwards here: the engine function's name, its C signature, then the call
// with this as the first argument. The signature is taken on trust from this line, so it must
// change together with the engine's function.
float AudioClip::get_length() { return ORVEX_ICALL(ORVEX_CLIP("get_length()"), float(ScriptObject*))(this); }
int32_t AudioClip::get_samples() { return ORVEX_ICALL(ORVEX_CLIP("get_samples()"), int32_t(ScriptObject*))(this); }

bool AudioClip::SetData(ScriptArray* data, int32_t offsetSamples)
{
    return ORVEX_ICALL(ORVEX_CLIP("SetData(System.Single[],System.Int32)"), int32_t(ScriptObject*, ScriptArray*, int32_t))(this, data, offsetSamples) != 0;
}

ScriptClass* AudioClip::PCMReaderCallback::GetScriptClass() { return s_ReaderCallback; }
ScriptClass* AudioClip::PCMSetPositionCallback::GetScriptClass() { return s_PositionCallback; }

void AudioClip::PCMReaderCallback::Invoke(ScriptArray* data)
{
    // An object argument goes in as the pointer itself, while a value such as the position below
    // goes in as the address of the value.
    void* args[] = { data };
    ScriptDelegateInvoke(this, args);
}

void AudioClip::PCMSetPositionCallback::Invoke(int32_t position)
{
    void* args[] = { &position };
    ScriptDelegateInvoke(this, args);
}

ScriptRef<AsyncResult> AudioClip::PCMReaderCallback::BeginInvoke(ScriptArray* data, AsyncCallback* callback, ScriptObject* object)
{
    // The argument is wrapped in a counted reference, so the array stays alive until the deferred
    // call has used it, even if the caller drops it.
    return BeginInvokeDelegate(this, { ScriptRef<ScriptObject>(data) }, callback, object);
}
void AudioClip::PCMReaderCallback::EndInvoke(AsyncResult* result) { EndInvokeDelegate(result); }

ScriptRef<AsyncResult> AudioClip::PCMSetPositionCallback::BeginInvoke(int32_t position, AsyncCallback* callback, ScriptObject* object)
{
    // Boxing copies the number, so the deferred call doesn't depend on this parameter, which is
    // gone once the function returns.
    return BeginInvokeDelegate(this, { ScriptValueBox(ScriptGetCorlibClasses().int32, &position) }, callback, object);
}
void AudioClip::PCMSetPositionCallback::EndInvoke(AsyncResult* result) { EndInvokeDelegate(result); }

void AudioClip::add_m_PCMReaderCallback(PCMReaderCallback* value) { ChangeChain(m_CallbackLock, m_PCMReaderCallback, value, true); }
void AudioClip::remove_m_PCMReaderCallback(PCMReaderCallback* value) { ChangeChain(m_CallbackLock, m_PCMReaderCallback, value, false); }
void AudioClip::add_m_PCMSetPositionCallback(PCMSetPositionCallback* value) { ChangeChain(m_CallbackLock, m_PCMSetPositionCallback, value, true); }
void AudioClip::remove_m_PCMSetPositionCallback(PCMSetPositionCallback* value) { ChangeChain(m_CallbackLock, m_PCMSetPositionCallback, value, false); }

// Runs a copy of the chain with the lock released. A handler may therefore add or remove callbacks
// on the same clip without blocking on a mutex its own thread holds; such a change counts from the
// next call on.
void AudioClip::InvokePCMReaderCallback_Internal(ScriptArray* data)
{
    if (ScriptRef<PCMReaderCallback> chain = ReadChain(m_CallbackLock, m_PCMReaderCallback))
        chain->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (ScriptRef<PCMSetPositionCallback> chain = ReadChain(m_CallbackLock, m_PCMSetPositionCallback))
        chain->Invoke(position);
}

// The first failing check decides the message: 0 samples with 0 channels reports the length, and 1
// sample with 0 channels reports the channels. As nothing has been constructed by then, a refused
// call leaves no clip behind.
ScriptRef<AudioClip> AudioClip::Create(ScriptString* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream, PCMReaderCallback* pcmreadercallback,
                                       PCMSetPositionCallback* pcmsetpositioncallback)
{
    if (name == nullptr)
        ScriptRaiseNullReference();
    if (lengthSamples <= 0)
        RaiseArgument(kNoSamples);
    if (channels <= 0)
        RaiseArgument(kNoChannels);
    if (frequency <= 0)
        RaiseArgument(kNoFrequency);
    ScriptRef<AudioClip> clip = Construct_Internal();
    // Both chains are filled before Init_Internal, so they are already in place should the engine
    // ask for samples or move the position while it sets the clip up.
    clip->add_m_PCMReaderCallback(pcmreadercallback);
    clip->add_m_PCMSetPositionCallback(pcmsetpositioncallback);
    clip->Init_Internal(name, lengthSamples, channels, frequency, stream);
    return clip;
}

ScriptRef<AudioClip> AudioClip::Construct_Internal()
{
    // The engine's function returns a reference that now belongs to the caller; AdoptResult takes
    // it over rather than adding another. get_clip does the same.
    return AdoptResult<AudioClip>(ORVEX_ICALL(ORVEX_CLIP("Construct_Internal()"), ScriptObject*())());
}

// Does no checking of its own; Create has already made sure that the name isn't null and the
// counts are above 0.
void AudioClip::Init_Internal(ScriptString* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    ORVEX_ICALL(ORVEX_CLIP("Init_Internal(System.String,System.Int32,System.Int32,System.Int32,System.Boolean)"),
                void(ScriptObject*, ScriptString*, int32_t, int32_t, int32_t, int32_t))(this, name, lengthSamples, channels, frequency, stream ? 1 : 0);
}

float AudioSource::get_volume() { return ORVEX_ICALL(ORVEX_SOURCE("get_volume()"), float(ScriptObject*))(this); }
void AudioSource::set_volume(float value) { ORVEX_ICALL(ORVEX_SOURCE("set_volume(System.Single)"), void(ScriptObject*, float))(this, value); }
float AudioSource::get_pitch() { return ORVEX_ICALL(ORVEX_SOURCE("get_pitch()"), float(ScriptObject*))(this); }
void AudioSource::set_pitch(float value) { ORVEX_ICALL(ORVEX_SOURCE("set_pitch(System.Single)"), void(ScriptObject*, float))(this, value); }
ScriptRef<AudioClip> AudioSource::get_clip() { return AdoptResult<AudioClip>(ORVEX_ICALL(ORVEX_SOURCE("get_clip()"), ScriptObject*(ScriptObject*))(this)); }

// The clip goes on as given, null included; what null means is left to the engine.
void AudioSource::set_clip(AudioClip* clip)
{
    ORVEX_ICALL(ORVEX_SOURCE("set_clip(OrvexEngine.AudioClip)"), void(ScriptObject*, ScriptObject*))(this, clip);
}

void AudioSource::Play(uint64_t delay) { ORVEX_ICALL(ORVEX_SOURCE("Play(System.UInt64)"), void(ScriptObject*, uint64_t))(this, delay); }
void AudioSource::PlayDelayed(float delay) { ORVEX_ICALL(ORVEX_SOURCE("PlayDelayed(System.Single)"), void(ScriptObject*, float))(this, delay); }
void AudioSource::Stop() { ORVEX_ICALL(ORVEX_SOURCE("Stop()"), void(ScriptObject*))(this); }
// This function is registered under a static-style name that lists the source as a parameter,
// unlike its neighbours, but the C call is the same.
void AudioSource::Pause() { ORVEX_ICALL(ORVEX_SOURCE("INTERNAL_CALL_Pause(OrvexEngine.AudioSource)"), void(ScriptObject*))(this); }
bool AudioSource::get_isPlaying() { return ORVEX_ICALL(ORVEX_SOURCE("get_isPlaying()"), int32_t(ScriptObject*))(this) != 0; }

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    ORVEX_ICALL(ORVEX_SOURCE("PlayOneShot(OrvexEngine.AudioClip,System.Single)"), void(ScriptObject*, ScriptObject*, float))(this, clip, volumeScale);
}

void AudioSource::set_loop(bool value) { ORVEX_ICALL(ORVEX_SOURCE("set_loop(System.Boolean)"), void(ScriptObject*, int32_t))(this, value ? 1 : 0); }

void AudioSource::set_playOnAwake(bool value)
{
    ORVEX_ICALL(ORVEX_SOURCE("set_playOnAwake(System.Boolean)"), void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

bool AudioSource::get_mute() { return ORVEX_ICALL(ORVEX_SOURCE("get_mute()"), int32_t(ScriptObject*))(this) != 0; }
void AudioSource::set_mute(bool value) { ORVEX_ICALL(ORVEX_SOURCE("set_mute(System.Boolean)"), void(ScriptObject*, int32_t))(this, value ? 1 : 0); }

ScriptClass* AudioSettings::AudioConfigurationChangeHandler::GetScriptClass() { return s_ConfigurationHandler; }

void AudioSettings::AudioConfigurationChangeHandler::Invoke(bool deviceWasChanged)
{
    void* args[] = { &deviceWasChanged };
    ScriptDelegateInvoke(this, args);
}

// No lock here, unlike the clip's chains, so adding, removing and invoking must stay on the main
// thread. The chain passed in is null for the first listener.
void AudioSettings::add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value)
{
    s_ConfigurationChanged.ref = ScriptDelegateCombine(s_ConfigurationChanged.ref.Get(), value);
}

void AudioSettings::remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* value)
{
    s_ConfigurationChanged.ref = ScriptDelegateRemove(s_ConfigurationChanged.ref.Get(), value);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The local reference keeps the chain alive while it runs, even when a listener removes itself
    // and the static is replaced. The cast is sound because add takes nothing but this handler
    // type.
    if (ScriptRef<ScriptDelegate> chain = s_ConfigurationChanged.ref)
        static_cast<AudioConfigurationChangeHandler*>(chain.Get())->Invoke(deviceWasChanged);
}

// Object and Behaviour must be registered before this runs, since they're passed as base classes.
// Within it, each owner comes before its delegate types, which are declared nested in it.
void RegisterAudioClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    ScriptClass* clip = RegisterScriptClassOf<AudioClip>(image, "OrvexEngine", "AudioClip", ScriptClassOf<Object>());
    RegisterScriptClassOf<AudioSource>(image, "OrvexEngine", "AudioSource", ScriptClassOf<Behaviour>());
    RegisterScriptClassOf<AudioListener>(image, "OrvexEngine", "AudioListener", ScriptClassOf<Behaviour>());
    s_ReaderCallback = ScriptRegisterDelegateType(image, "OrvexEngine", "PCMReaderCallback", { ScriptTypeOf(ScriptArrayClassOf(c.single)) }, voidType, clip);
    s_PositionCallback = ScriptRegisterDelegateType(image, "OrvexEngine", "PCMSetPositionCallback", { ScriptTypeOf(c.int32) }, voidType, clip);
    // Delegate types are registered by a call that doesn't know the C++ type, so the slot that
    // ScriptClassOf-style lookups read is filled by hand. It must hold the same class as the
    // static.
    ScriptClassSlot<AudioClip::PCMReaderCallback>::klass = s_ReaderCallback;
    ScriptClassSlot<AudioClip::PCMSetPositionCallback>::klass = s_PositionCallback;
    // Makes the callback entry points findable by name with one parameter, so the string and the
    // count have to stay in step with the C++ method.
    EnsureScriptMethod<&AudioClip::InvokePCMReaderCallback_Internal>(clip, "InvokePCMReaderCallback_Internal", 1);
    EnsureScriptMethod<&AudioClip::InvokePCMSetPositionCallback_Internal>(clip, "InvokePCMSetPositionCallback_Internal", 1);

    ScriptClass* settings = RegisterStaticScriptClassOf<AudioSettings>(image, "OrvexEngine", "AudioSettings");
    s_ConfigurationHandler = ScriptRegisterDelegateType(image, "OrvexEngine", "AudioConfigurationChangeHandler", { ScriptTypeOf(c.boolean) }, voidType, settings);
    ScriptClassSlot<AudioSettings::AudioConfigurationChangeHandler>::klass = s_ConfigurationHandler;
    EnsureScriptMethod<&AudioSettings::InvokeOnAudioConfigurationChanged>(settings, "InvokeOnAudioConfigurationChanged", 1);
}
} // namespace OrvexEngine
