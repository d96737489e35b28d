/*
 * Connects the audio system to the engine through three routes: an AudioModule implementation that
 * other code calls, a function table for the script host, and hooks in the player loop.
 * RegisterAudioModule only books the start and stop callbacks; InitializeAudioModule then creates
 * the module and installs all three routes, and CleanupAudioModule takes them down again. The
 * hooks and script functions fetch the module through GetAudioModule on every call and do nothing,
 * or return null, when there is none. Video textures are reached through a replaceable table of
 * function pointers, so that work needs no AudioManager.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace audiomodule_detail
{
// Read at the moment of each call, so a table set later takes effect from the next video texture
// call on.
VideoTextureWalks s_VideoTextureWalks;

// A null entry is allowed and means there is nothing to do, so a table may be filled only in part.
void Walk(void (*walk)())
{
    if (walk != nullptr)
        walk();
}

// Holds no state of its own. The pause, update and settings methods go straight through
// GetAudioManager, and the hooks below check FindAudioManager before the update calls; the output
// device methods check for a missing manager themselves and return a fallback.
class AudioModuleImpl final : public AudioModule
{
public:
    void SetListenerPause(bool pause) override { GetAudioManager().SetListenerPause(pause); }
    void SetPlayerPause(bool pause) override { GetAudioManager().SetPlayerPause(pause); }
    void FixedUpdate() override { GetAudioManager().FixedUpdate(); }
    void Update() override
    {
        // The manager is updated before the sounds. The SoundManager is optional, and without one
        // the step ends here.
        GetAudioManager().Update();
        if (SoundManager* sounds = FindSoundManager())
            sounds->Update();
    }
    void StopVideoTextures() override { Walk(s_VideoTextureWalks.stopAll); }
    void UpdateVideoTextures() override { Walk(s_VideoTextureWalks.updateAll); }
    void PauseVideoTextures() override { Walk(s_VideoTextureWalks.pauseAll); }
    void NotifyVideoTexturesA() override { Walk(s_VideoTextureWalks.notifyAllA); }
    void NotifyVideoTexturesB() override { Walk(s_VideoTextureWalks.notifyAllB); }
    // Returns a ready clip, or null when the stream can't be initialised. After a null return the
    // caller must not touch the stream again: it was either destroyed here or left to the clip
    // that had already taken it.
    AudioClip* CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool realtime, bool compressed, int32_t audioType) override
    {
        // Made through the object allocator, which gives it its instance ID: a second one would
        // leave the first in the object table after the clip goes.
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->CreateLegacyData();
        clip->ResetToDefaults();
        if (clip->InitStream(stream, url, realtime, compressed, audioType))
            return clip;
        // The clip refused the stream, so it does not own it.
        if (stream != nullptr && (clip->GetLegacyData() == nullptr || clip->GetLegacyData()->downloadStream != stream))
            DestroyAudioDownloadStream(stream);
        // Must come last, because the ownership test above still reads the clip's legacy data.
        Object::DestroyAndFree(clip);
        return nullptr;
    }
    // The null test has to come first, since the string is built from the pointer. A null
    // extension counts as not streamable.
    bool IsStreamableAudioFormat(const char* extension) override { return extension != nullptr && IsStreamableExtension(core::string(extension).c_str()); }
    FMOD::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) override { return filter != nullptr ? filter->GetOrCreateDSP() : nullptr; }
    // Pairs with DestroyCustomFilter: a record made by NewAudioRecord has to go back through
    // DeleteAudioRecord.
    AudioCustomFilter* CreateCustomFilter(MonoBehaviour& behaviour) override { return NewAudioRecord<AudioCustomFilter>(&behaviour); }
    void DestroyCustomFilter(AudioCustomFilter* filter) override { DeleteAudioRecord(filter); }
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override { return filter != nullptr ? filter->GetDSP() : nullptr; }
    // The FMOD result is passed on as a plain integer; a null DSP gives FMOD_ERR_INVALID_PARAM
    // without a call.
    int32_t SetDSPBypass(FMOD::DSP* dsp, bool bypass) override { return dsp != nullptr ? dsp->setBypass(bypass) : FMOD_ERR_INVALID_PARAM; }
    void ApplyAudioSettings(int32_t awakeMode) override { GetAudioManager().AwakeAfterLoad(awakeMode); }
    bool SetOutputDriver(const FMOD_GUID* driver) override
    {
        AudioManager* manager = FindAudioManager();
        // False covers both a missing manager and a driver that the manager did not accept, so
        // callers can't tell the two apart.
        return manager != nullptr && manager->SetOutputDriver(driver);
    }
    void SetSecondaryDeviceID(const FMOD_GUID* identifier) override
    {
        if (AudioManager* manager = FindAudioManager())
            manager->SetSecondaryDeviceID(identifier);
    }
    int32_t GetNumOutputDrivers() override
    {
        const AudioManager* manager = FindAudioManager();
        return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
    }
    bool IsAudioDisabled() override
    {
        const AudioManager* manager = FindAudioManager();
        // No manager counts as disabled audio, so the answer is true then, not false.
        return manager == nullptr || manager->IsAudioDisabled();
    }
};

// The one instance, owned here. SetAudioModule is only lent the pointer, so it must be withdrawn
// before the instance is deleted.
AudioModuleImpl* s_Module = nullptr;

void FixedUpdateHook()
{
    // Fixed steps reach audio only while the world is playing this frame. UpdateHook has no such
    // condition, so its update also runs when the world is not playing.
    if (AudioModule* module = GetAudioModule(); module != nullptr && IsWorldPlayingThisFrame() && FindAudioManager() != nullptr)
        module->FixedUpdate();
}

void UpdateHook()
{
    if (AudioModule* module = GetAudioModule(); module != nullptr && FindAudioManager() != nullptr)
        module->Update();
}

// The render step's own gate: a rendered frame on a device that reports a valid state.
void RenderUpdateHook()
{
    if (!IsRenderingOnValidDevice())
        return;
    // No manager check is needed, as this call only runs an entry of the video texture table.
    if (AudioModule* module = GetAudioModule())
        module->UpdateVideoTextures();
}

// The script host's custom-filter table.
void* DSPOfFilter(void* filter)
{
    // The script host keeps filters as untyped pointers. The cast is valid only for a pointer that
    // CreateFilter handed out and ReleaseFilter has not yet taken back.
    AudioModule* module = GetAudioModule();
    return module != nullptr ? module->GetOrCreateCustomFilterDSP(static_cast<AudioCustomFilter*>(filter)) : nullptr;
}
void* CreateFilter(MonoBehaviour& behaviour)
{
    AudioModule* module = GetAudioModule();
    return module != nullptr ? module->CreateCustomFilter(behaviour) : nullptr;
}
void ReleaseFilter(void* filter)
{
    if (AudioModule* module = GetAudioModule())
        module->DestroyCustomFilter(static_cast<AudioCustomFilter*>(filter));
}
void* DSPOfExistingFilter(void* filter)
{
    AudioModule* module = GetAudioModule();
    return module != nullptr ? module->GetCustomFilterDSP(static_cast<AudioCustomFilter*>(filter)) : nullptr;
}
void SetBypass(void* dsp, bool bypass)
{
    // The result code of SetDSPBypass is dropped, so the script host gets no word of a failure.
    if (AudioModule* module = GetAudioModule())
        module->SetDSPBypass(static_cast<FMOD::DSP*>(dsp), bypass);
}
// Filled by position, so the order must match the fields of AudioModuleInterface. DSPOfFilter and
// DSPOfExistingFilter have the same signature, so swapping them would still compile. The table's
// address also serves as its identity in CleanupAudioModule.
const AudioModuleInterface kScriptHostTable = { &DSPOfFilter, &CreateFilter, &ReleaseFilter, &DSPOfExistingFilter, &SetBypass };

void SecondPhaseInitialize() {}

// Fields not set here keep the defaults of ObjectClassOptions.
ObjectClassOptions Options(ClassCallback initialize = nullptr, bool isAbstract = false)
{
    ObjectClassOptions options;
    options.initializeClass = initialize;
    options.isAbstract = isAbstract;
    return options;
}
} // namespace audiomodule_detail

using namespace audiomodule_detail;

void RegisterAudioClasses()
{
    // Bases before the classes derived from them: a class records its base's type at registration.
    RegisterObjectClass<AudioManager>("AudioManager", AudioManager::kClassID);
    // The nullptr stands for no class initializer and is there only so that the abstract flag can
    // be given.
    RegisterObjectClass<AudioBehaviour>("AudioBehaviour", AudioBehaviour::kClassID, Options(nullptr, true));
    RegisterObjectClass<AudioListener>("AudioListener", AudioListener::kClassID, Options(&AudioListener::InitializeClass));
    RegisterObjectClass<AudioSource>("AudioSource", AudioSource::kClassID, Options(&AudioSource::InitializeClass));
    RegisterObjectClass<SampleClip>("SampleClip", SampleClip::kClassID);
    RegisterObjectClass<AudioClip>("AudioClip", AudioClip::kClassID);
    RegisterObjectClass<AudioFilter>("AudioFilter", AudioFilter::kClassID, Options(nullptr, true));
    RegisterObjectClass<AudioHighPassFilter>("AudioHighPassFilter", AudioHighPassFilter::kClassID);
    RegisterObjectClass<AudioChorusFilter>("AudioChorusFilter", AudioChorusFilter::kClassID);
    RegisterObjectClass<AudioEchoFilter>("AudioEchoFilter", AudioEchoFilter::kClassID);
    RegisterObjectClass<AudioLowPassFilter>("AudioLowPassFilter", AudioLowPassFilter::kClassID);
    RegisterObjectClass<AudioDistortionFilter>("AudioDistortionFilter", AudioDistortionFilter::kClassID);
    RegisterObjectClass<AudioReverbFilter>("AudioReverbFilter", AudioReverbFilter::kClassID);
    RegisterObjectClass<AudioReverbZone>("AudioReverbZone", AudioReverbZone::kClassID);
    RegisterObjectClass<AudioMixer>("AudioMixer", AudioMixer::kClassID);
    RegisterObjectClass<AudioMixerGroup>("AudioMixerGroup", AudioMixerGroup::kClassID);
    RegisterObjectClass<AudioMixerSnapshot>("AudioMixerSnapshot", AudioMixerSnapshot::kClassID);
}

// Copies the table, so the caller's own need not outlive the call, but the functions it points to
// must stay callable.
void SetVideoTextureWalks(const VideoTextureWalks& walks) { s_VideoTextureWalks = walks; }
const VideoTextureWalks& GetVideoTextureWalks() { return s_VideoTextureWalks; }

void InitializeAudioModule()
{
    // A repeated call reuses the existing instance and writes the same pointers again.
    if (s_Module == nullptr)
        s_Module = NewAudioRecord<AudioModuleImpl>();
    SetAudioModule(s_Module);
    SetAudioServices(&kScriptHostTable);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks[kPlayerLoopAudioFixedUpdate] = &FixedUpdateHook;
    callbacks[kPlayerLoopAudioUpdate] = &UpdateHook;
    callbacks[kPlayerLoopAudioRenderUpdate] = &RenderUpdateHook;
}

void CleanupAudioModule()
{
    // The hooks go first and the instance last, so nothing installed here can still reach the
    // module when it is deleted.
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks[kPlayerLoopAudioFixedUpdate] = nullptr;
    callbacks[kPlayerLoopAudioUpdate] = nullptr;
    callbacks[kPlayerLoopAudioRenderUpdate] = nullptr;
    // Cleared only if it is still this table; one that other code installed since then stays in
    // place.
    if (GetAudioServices() == &kScriptHostTable)
        SetAudioServices(nullptr);
    // Has to happen before the delete, or GetAudioModule would keep returning a dangling pointer.
    if (GetAudioModule() == s_Module)
        SetAudioModule(nullptr);
    DeleteAudioRecord(s_Module);
    // Lets a later InitializeAudioModule create a new instance.
    s_Module = nullptr;
}

void RegisterAudioModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&SecondPhaseInitialize);
    callbacks.initializeModules.Register(&InitializeAudioModule);
    callbacks.cleanupModules.Register(&CleanupAudioModule);
}

// Without a module or a manager the request is dropped and not remembered for later.
void AudioSetPlayerPaused(bool paused)
{
    if (AudioModule* module = GetAudioModule(); module != nullptr && FindAudioManager() != nullptr)
        module->SetPlayerPause(paused);
}

bool AudioListenerStaysPaused()
{
    const AudioManager* manager = FindAudioManager();
    // With no manager the listener counts as not paused.
    return manager != nullptr && manager->IsListenerPaused();
}

void AudioLevelChanged()
{
    // Only pauses the video textures; AudioStopForQuit stops them instead. Neither call touches
    // the AudioManager.
    if (AudioModule* module = GetAudioModule())
        module->PauseVideoTextures();
}

void AudioStopForQuit()
{
    if (AudioModule* module = GetAudioModule())
        module->StopVideoTextures();
}
