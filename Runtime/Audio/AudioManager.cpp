/*
 * Holds the single audio manager, keeps its settings within range and drives the audio objects
 * each frame. Sources, listeners, zones and mixers are linked into lists through nodes, and Update
 * walks these in a set order before it lets the kit update itself. Pausing adds up the DSP ticks
 * that pass meanwhile, and StartScheduledSources uses that total to turn times on the audio clock
 * into DSP ticks. A null m_FMODSystem means that no kit is running, and the methods that need one
 * then return early.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScratchArrays.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(AudioManager)

namespace audiomanager_detail
{
AudioManager* s_AudioManager = nullptr;

// The scratch arrays belong to the script domain that runs: they are made anew once script code
// can make arrays and again with every new script domain, from the script host's list of the
// domain's set-up (the class tables' build list, run after each load of the assemblies). The
// entry also stands in the audio module's spare list 1, where the engine's list layout (GlobalCallbacks.h) puts it
// and which nothing raises.
void RecreateScratchArrays()
{
    if (AudioManager* manager = FindAudioManager())
        manager->GetScratchArrays()->Recreate();
}

template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace audiomanager_detail

using namespace audiomanager_detail;

AudioManager& GetAudioManager()
{
    // Dereferences without a test, so call it only while a manager exists; FindAudioManager is for
    // callers that cannot be sure.
    return *s_AudioManager;
}

AudioManager* FindAudioManager()
{
    return s_AudioManager;
}

AudioManager* FindActiveAudioManager()
{
    AudioManager* manager = s_AudioManager;
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_PluginFactories(kMemAudio)
{
    // Both registrations are undone in the destructor; a change to one side needs the same change
    // on the other.
    GetGlobalCallbacks().spareModuleHook1.Register(&RecreateScratchArrays);
    GetScriptingClassCallbackLists().build.Register(&RecreateScratchArrays);
    s_AudioManager = this;
}

AudioManager::~AudioManager()
{
    GetScriptingClassCallbackLists().build.Unregister(&RecreateScratchArrays);
    GetGlobalCallbacks().spareModuleHook1.Unregister(&RecreateScratchArrays);
    // If a later manager has taken over the pointer, destroying this one leaves it alone.
    if (s_AudioManager == this)
        s_AudioManager = nullptr;
}

void AudioManager::CleanupBeforeDestroy()
{
    // The lists are emptied before the kit is closed, so CloseFMOD finds no members left in them.
    m_ReverbZones.clear();
    m_PlayingSources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    m_Mixers.clear();
    if (m_FMODSystem != nullptr)
    {
        // CloseFMOD comes first because it still needs the system. The pointer is cleared after
        // the release so that later calls see that no kit is running.
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    DeleteAudioRecord(m_ScratchArrays);
    m_ScratchArrays = nullptr;
    // The array holds plain pointers, so clearing it would not free the records; each is deleted
    // first.
    for (AudioPluginFactoryRef* reference : m_PluginFactories)
        DeleteAudioRecord(reference);
    m_PluginFactories.clear();
    GlobalGameManager::CleanupBeforeDestroy();
}

void AudioManager::ResetToDefaults()
{
    // Resets the settings only. Pause flags, tick counts and the member lists keep their state.
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_OutputDriverID = FMOD_GUID{};
    m_SecondaryDeviceID = FMOD_GUID{};
}

void AudioManager::CheckConsistency()
{
    // Out-of-range values move to the nearest limit: speaker mode 0 becomes 1, and a sample rate
    // of 200000 becomes 96000. For the sample rate and buffer size 0 is inside the range and
    // stays.
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = Clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = Clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int high = 0, low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<uint64_t>(high) << 32) | low;
}

int32_t AudioManager::GetNumOutputDrivers() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    int drivers = 0;
    if (!ORVEX_FMOD_REPORT(kSourcePath, m_FMODSystem->getNumDrivers(&drivers), "m_FMODSystem->getNumDrivers(&numDrivers)"))
        return 0;
    return drivers;
}

void AudioManager::SetSecondaryDeviceID(const FMOD_GUID* identifier)
{
    m_SecondaryDeviceID = identifier != nullptr ? *identifier : FMOD_GUID{};
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_IsListenerPaused == pause)
        return;
    m_IsListenerPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_IsPlayerPaused == pause)
        return;
    m_IsPlayerPaused = pause;
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    const bool paused = m_IsListenerPaused || m_IsPlayerPaused;
    // A start tick of 0 stands for "not paused". The count runs from the first pause flag set
    // until both are clear: a listener pause at tick 1000, a player pause at 1500 and the last
    // release at 4000 add 3000 ticks.
    if (paused && m_PauseStartTick == 0)
        m_PauseStartTick = now;
    else if (!paused && m_PauseStartTick != 0)
    {
        m_PausedDSPTicks += now - m_PauseStartTick;
        m_PauseStartTick = 0;
    }
    // Runs even if the combined state is unchanged, because a source that ignores the listener
    // pause reacts to the player pause alone.
    for (AudioSource& source : m_PlayingSources)
        source.UpdatePauseState();
}

void AudioManager::AddPlayingSource(AudioSource& source)
{
    m_PlayingSources.push_back(source.GetPlayingNode());
}

void AudioManager::RemoveSource(AudioSource& source)
{
    // A source may be waiting, playing or both, so it leaves both lists.
    source.GetScheduledNode().Unlink();
    source.GetPlayingNode().Unlink();
}

void AudioManager::ScheduleSourceStart(AudioSource& source, double time)
{
    // Unlinking first keeps a source that is scheduled twice in the list once, at the back and
    // with the newer time.
    source.GetScheduledNode().Unlink();
    source.SetScheduledTime(time);
    m_ScheduledSources.push_back(source.GetScheduledNode());
}

void AudioManager::CancelScheduledStart(AudioSource& source)
{
    source.GetScheduledNode().Unlink();
}

AudioPluginFactoryRef* AudioManager::GetSpatializerFactory()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    // The configured name may match no registered spatializer; the result is then null, as it is
    // for an empty setting.
    dynamic_array<AudioPluginFactoryRef*> spatializers(kMemTempAlloc);
    GetSpatializerFactories(spatializers);
    for (AudioPluginFactoryRef* reference : spatializers)
        if (m_SpatializerPlugin == reference->GetName())
            return reference;
    return nullptr;
}

AudioScratchArrays* AudioManager::GetScratchArrays()
{
    // Made on first use, so a caller gets arrays even if the script host's build list has not run
    // yet.
    if (m_ScratchArrays == nullptr)
    {
        m_ScratchArrays = NewAudioRecord<AudioScratchArrays>();
        m_ScratchArrays->Recreate();
    }
    return m_ScratchArrays;
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Every mixer is evaluated each frame (its overrides and snapshot changes apply); without a
    // time manager no time passes for its transitions.
    const TimeManager* time = GetTimeManagerIfExists();
    // A mixer with a nonzero update mode runs on unscaled time, so its transitions continue while
    // the time scale is 0.
    for (AudioMixer& mixer : m_Mixers)
        mixer.Update(time == nullptr ? 0.0f : (mixer.GetUpdateMode() != 0 ? time->GetUnscaledDeltaTime() : time->GetDeltaTime()));
    // The order matters: sources started here join the playing list in time for this frame's
    // update, and listeners move before the sources that are heard relative to them.
    StartScheduledSources();
    for (AudioListener& listener : m_Listeners)
        listener.Update();
    for (AudioSource& source : m_PlayingSources)
        source.Update();
    for (AudioReverbZone& zone : m_ReverbZones)
        zone.Update();

    AudioPluginHostInfo& host = GetAudioPluginHostInfo();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    const uint32_t paused = GetPlayerState() != kPlayerRunning ? 2u : 0u;
    // Bits 0 and 1 are rewritten and the rest kept: 0x13 becomes 0x11 while the player runs. Load
    // and store are separate steps, so this relies on no other thread writing the flags in
    // between.
    host.flags.store((host.flags.load(std::memory_order_relaxed) & ~3u) | 1u | paused, std::memory_order_relaxed);

    // The kit raises its channel-end, virtual-voice and rolloff callbacks in here.
    m_FMODSystem->update();
    // A request raised by a callback inside the kit's update is acted on only after that update
    // has returned. The flag is cleared before the restart, so a request made during it survives
    // until the next frame.
    if (m_ResetDue)
    {
        m_ResetDue = false;
        RestartFMOD();
    }
    // Comes after the restart, so that scripts are told once the kit has been started anew.
    InvokeConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    for (AudioListener& listener : m_Listeners)
        listener.FixedUpdate();
    for (AudioSource& source : m_PlayingSources)
        source.FixedUpdate();
}

void AudioManager::StartScheduledSources()
{
    // One clock reading serves the whole batch, so sources with equal delays start on the same
    // tick.
    const uint64_t now = GetDSPClock();
    for (AudioSource& source : m_ScheduledSources)
    {
        const double time = source.GetScheduledTime();
        // A time of 0 means no set start, so the channel gets no delay.
        if (time != 0.0)
        {
            // At 48000 Hz with 12000 paused ticks, a time of 2.0 gives tick 96000 + 12000 =
            // 108000. A time of -0.5 with the clock at 200000 gives 224000.
            int rate = 0;
            m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            // A positive time lies on the audio clock, which stands still while paused; a
            // negative one is a delay from now.
            const uint64_t start = time > 0.0 ? static_cast<uint64_t>(time * rate) + m_PausedDSPTicks : static_cast<uint64_t>(-time * rate) + now;
            // The kit takes the tick as two 32-bit halves, high first. The delay is set before the
            // pause state is refreshed below, so a channel released there already has its start
            // time.
            if (SoundChannelInstance* channel = source.GetMainChannel().GetInstance())
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start));
            source.SetHasScheduledStart(true);
        }
        // Uses the source's playing node, not the scheduled node this loop is walking, so the
        // iteration is not disturbed.
        AddPlayingSource(source);
        source.UpdateAllChannels3D();
        source.UpdatePauseState();
    }
    // Emptied in one go after the loop, since unlinking nodes during the walk could break it.
    m_ScheduledSources.clear();
}
