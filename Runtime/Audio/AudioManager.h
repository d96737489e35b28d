// The audio manager (game manager 3): the project's audio settings and everything that lives as
// long as the kit system does. It starts the kit with the configured output, builds the global
// channel groups and the master unit, owns the sound manager and the plug-in factories, keeps
// the lists of listeners, playing and scheduled sources, zones and mixers and drives them every
// frame, accounts the DSP clock spent paused, and restarts the kit when its configuration or
// output device changes, telling scripts through "InvokeOnAudioConfigurationChanged". Main
// thread, except the kit hooks (AudioKitHooks.h) and the master unit's callback.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <atomic>
#include <cstdint>

class AudioListener;
class AudioMixer;
class AudioReverbZone;
class AudioSource;
class SoundManager;
struct AudioPluginFactoryRef;
class AudioScratchArrays;

// The process-wide record that effect units read: the DSP tick (written by the master unit on the
// mixer thread), the flags (bit 0 the audio update has run, bit 1 the player is paused), the
// output rate and the DSP buffer length. Plug-ins read the plain words; the engine's sides go
// through relaxed atomics of the same layout.
struct AudioPluginHostInfo
{
    std::atomic<uint64_t> dspTick;
    std::atomic<uint32_t> flags;
    std::atomic<uint32_t> sampleRate;
    std::atomic<uint32_t> dspBufferSize;
};
static_assert(sizeof(AudioPluginHostInfo) == 24, "the host information is four plain words");
AudioPluginHostInfo& GetAudioPluginHostInfo();

class AudioManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 11;
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioManager";

    explicit AudioManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // ---- the kit ----------------------------------------------------------------------------------
    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVol; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVol; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVol; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVol; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    uint64_t GetDSPClock() const;
    int32_t GetNumOutputDrivers() const;
    bool SetOutputDriver(const FMOD_GUID* identifier);
    void SetSecondaryDeviceID(const FMOD_GUID* identifier);
    const FMOD_GUID& GetOutputDriverID() const { return m_OutputDriverID; }
    const FMOD_GUID& GetSecondaryDeviceID() const { return m_SecondaryDeviceID; }

    // True when the settings disable audio or the kit could not get an output.
    bool IsAudioDisabled() const { return m_DisableAudio; }

    // ---- pause --------------------------------------------------------------------------------------
    bool IsPaused(bool ignoreListenerPause) const { return m_IsPlayerPaused || (m_IsListenerPaused && !ignoreListenerPause); }
    bool IsListenerPaused() const { return m_IsListenerPaused; }
    bool IsPlayerPaused() const { return m_IsPlayerPaused; }
    void SetListenerPause(bool pause);
    void SetPlayerPause(bool pause);
    void UpdatePauseState();
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    uint64_t GetPauseStartTick() const { return m_PauseStartTick; }

    // ---- settings -----------------------------------------------------------------------------------
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    void SetDopplerFactor(float factor) { m_DopplerFactor = factor; }
    int32_t GetSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetSpeakerMode(int32_t mode) { m_DefaultSpeakerMode = mode; }
    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int32_t size) { m_DSPBufferSize = size; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int32_t count) { m_VirtualVoiceCount = count; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int32_t count) { m_RealVoiceCount = count; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    void SetSpatializerPlugin(const char* name) { m_SpatializerPlugin = name; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetVirtualizeEffects(bool virtualize) { m_VirtualizeEffects = virtualize; }

    // The configuration the running kit was started with.
    struct Configuration
    {
        int32_t speakerMode = 2;
        int32_t sampleRate = 0;
        int32_t dspBufferSize = 0;
        int32_t virtualVoiceCount = 512;
        int32_t realVoiceCount = 32;
        bool virtualizeEffects = false;
    };
    const Configuration& GetActiveConfiguration() const { return m_ActiveConfiguration; }
    const core::string& GetLastErrorText() const { return m_LastErrorText; }
    FMOD_RESULT GetLastError() const { return m_LastError; }
    void SetLastError(FMOD_RESULT result, const char* text)
    {
        m_LastError = result;
        m_LastErrorText = text;
    }
    uint32_t GetDriverCaps() const { return m_DriverCaps; }
    int32_t GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    float GetAppliedVolume() const { return m_AppliedVolume; }

    // ---- members ------------------------------------------------------------------------------------
    AudioListener* GetListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.back(); }
    void AddListener(AudioListNode<AudioListener>& node) { m_Listeners.push_back(node); }
    AudioList<AudioListener>& GetListeners() { return m_Listeners; }
    void AddPlayingSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void ScheduleSourceStart(AudioSource& source, double time);
    void CancelScheduledStart(AudioSource& source);
    AudioList<AudioSource>& GetPlayingSources() { return m_PlayingSources; }
    AudioList<AudioSource>& GetScheduledSources() { return m_ScheduledSources; }
    void AddReverbZone(AudioListNode<AudioReverbZone>& node) { m_ReverbZones.push_back(node); }
    AudioList<AudioReverbZone>& GetReverbZones() { return m_ReverbZones; }
    void AddMixer(AudioListNode<AudioMixer>& node) { m_Mixers.push_back(node); }
    AudioList<AudioMixer>& GetMixers() { return m_Mixers; }

    bool HasSpatializer() const { return !m_SpatializerPlugin.empty(); }
    AudioPluginFactoryRef* GetSpatializerFactory();
    dynamic_array<AudioPluginFactoryRef*>& GetPluginFactories() { return m_PluginFactories; }
    AudioScratchArrays* GetScratchArrays();

    // ---- per frame ----------------------------------------------------------------------------------
    void Update();
    void FixedUpdate();
    void StartScheduledSources();

    // ---- start-up, restart and close (AudioManagerStartup.cpp) --------------------------------------
    bool InitFMOD();
    bool InitializeOutput();
    void RerouteReverbDSP();
    void RestartFMOD();
    void CloseFMOD();
    void InvokeConfigurationChanged();
    static FMOD_RESULT SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
    // Checked kit call: false after logging the message followed by the kit's text.
    bool CheckFMODResult(FMOD_RESULT result, const char* message);

    // The flags the next Update acts on.
    bool IsConfigurationChangeDue() const { return m_ConfigurationChanged; }
    bool IsResetDue() const { return m_ResetDue; }
    void RequestConfigurationChanged(bool deviceWasChanged)
    {
        m_ConfigurationChanged = true;
        m_DeviceWasChanged = deviceWasChanged;
    }
    void RequestReset() { m_ResetDue = true; }

private:
    float m_Volume = 1.0f;
    float m_AppliedVolume = 1.0f;
    float m_RolloffScale = 1.0f;
    bool m_IsListenerPaused = false;
    bool m_IsPlayerPaused = false;
    AudioList<AudioSource> m_PlayingSources;
    AudioList<AudioListener> m_Listeners;
    AudioList<AudioSource> m_ScheduledSources;
    AudioList<AudioMixer> m_Mixers;
    float m_DopplerFactor = 1.0f;
    AudioList<AudioReverbZone> m_ReverbZones;
    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVol = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVol = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVol = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVol = nullptr;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 2;
    int32_t m_DefaultSpeakerMode = 2;
    int32_t m_SampleRate = 0;
    int32_t m_DSPBufferSize = 0;
    int32_t m_VirtualVoiceCount = 512;
    int32_t m_RealVoiceCount = 32;
    core::string m_SpatializerPlugin;
    Configuration m_ActiveConfiguration;
    core::string m_LastErrorText;
    FMOD_RESULT m_LastError = FMOD_OK;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartTick = 0;
    uint32_t m_KitDefaultDSPBufferLength = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetDue = false;
    int32_t m_ConfigurationChangedDepth = 0;
    FMOD::DSP* m_MasterDSP = nullptr;
    dynamic_array<AudioPluginFactoryRef*> m_PluginFactories;
    FMOD_GUID m_SecondaryDeviceID = {};
    FMOD_GUID m_OutputDriverID = {};
    AudioScratchArrays* m_ScratchArrays = nullptr;
    FMOD_RESULT m_LastDriverResult = FMOD_OK; // of the last driver switch, for the device-change warning
};

// Game manager 3 (it exists once the project settings are loaded).
AudioManager& GetAudioManager();
AudioManager* FindAudioManager();
// The manager when it exists and audio is on, else null.
AudioManager* FindActiveAudioManager();

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}
