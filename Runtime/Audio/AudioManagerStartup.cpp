// The audio manager's start-up, output configuration, reverb rerouting, settings changes,
// restart and close of the kit, the configuration-changed call to scripts and the device-change
// handling. Every value passed and every message follows the order the kit is driven in.
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <cstring>

namespace audiomanagerstartup_detail
{
// Kit session categories handed to System::init (the kit keeps them, nothing more).
enum : int32_t
{
    kSessionCategoryAmbient = 1,
    kSessionCategorySolo = 2,
    kSessionCategoryPlayAndRecord = 4,
};

#pragma pack(push, 1)
// The struct goes to System::init as an untyped pointer, so its byte layout is the contract.
// Packing to one byte puts the category at offset 0 and the two flags at 4 and 5, six bytes in
// all; default alignment would pad it to eight.
struct ExtraDriverData
{
    int32_t sessionCategory;
    uint8_t zero;
    uint8_t mixWithOthers;
};
#pragma pack(pop)

constexpr unsigned int kWantedDebugLevel = 0x09000000;
constexpr int kSystemCallbackTypeQuery = 7;

// The master unit: counts the frames the kit mixes (the host's DSP tick) and passes the mix on.
int32_t MasterDSPProcess(AudioEffectState*, float* input, float* output, uint32_t frames, int32_t inChannels, int32_t)
{
    // Relaxed order is enough because the tick is a plain counter and no other data is published
    // through it. InitFMOD seeds it from GetDSPClock, so the count goes on from the kit's clock
    // instead of from zero.
    GetAudioPluginHostInfo().dspTick.fetch_add(frames, std::memory_order_relaxed);
    // The size follows the input channel count: 1024 frames of 2 channels copy 8192 bytes. The
    // output buffer must hold at least that many.
    std::memcpy(output, input, sizeof(float) * frames * static_cast<size_t>(inChannels));
    return 0;
}

// The objects are gathered into a temporary list before the first action runs, so an action must
// not destroy an object that is still waiting in it. Callers name T explicitly because it cannot
// be deduced from a lambda; a lambda without captures converts to the function pointer.
template<class T>
void ForEachObject(void (*action)(T&))
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(T::GetTypeStatic(), found);
    for (Object* object : found)
        action(*static_cast<T*>(object));
}

bool SameIdentifier(const FMOD_GUID& a, const FMOD_GUID& b)
{
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}

// SetOutputDriver takes an all-zero identifier to mean that no particular driver was chosen.
bool IsZero(const FMOD_GUID& identifier)
{
    return identifier.words[0] == 0 && identifier.words[1] == 0 && identifier.words[2] == 0 && identifier.words[3] == 0;
}

// The custom filter a behaviour's DSP serves (null when it is none).
AudioCustomFilter* FilterOfDSP(FMOD::DSP* dsp)
{
    // A failed query gives null as well, so callers treat a DSP whose user data cannot be read
    // like one without a filter.
    void* filter = nullptr;
    if (!ORVEX_FMOD_REPORT(AudioManager::kSourcePath, dsp->getUserData(&filter), "result = dsp->getUserData((void**)&customFilter)"))
        return nullptr;
    return static_cast<AudioCustomFilter*>(filter);
}
} // namespace audiomanagerstartup_detail

using namespace audiomanagerstartup_detail;

// Turns a kit result into a bool and keeps the failure in m_LastError and m_LastErrorText. A
// success does not clear them, so they describe the latest failure, not the latest call. The
// message is a prefix to which the kit's error text is appended, which is why many callers end it
// with dots and a space.
bool AudioManager::CheckFMODResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    m_LastErrorText = FMODErrorText(result);
    m_LastError = result;
    LogMessage((core::string(message) + m_LastErrorText).c_str(), 0, kSourcePath, __LINE__, kLogModeError);
    return false;
}

// Creates the system once, configures it, opens the output and then builds the channel groups on
// top. Only a failed output releases the system and disables audio; the other failures after
// creation return false with m_FMODSystem still set. That is why AwakeAfterLoad tests the pointer
// and not this result.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    FMOD_DEBUGLEVEL level = 0;
    // The error is only logged and start-up goes on: a kit library built without debug output
    // answers with the unsupported result.
    if (FMOD::Debug_GetLevel(&level) == FMOD_OK && level != kWantedDebugLevel && FMOD::Debug_SetLevel(kWantedDebugLevel) == FMOD_ERR_UNSUPPORTED)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Orvex with the Debug (-D postfixed) version of the FMOD "
                    "libraries, or turn off the FMOD logging switches.");

    // CloseFMOD closes the system but keeps the object, so a restart skips this block and
    // configures the same system again.
    if (m_FMODSystem == nullptr)
    {
        // The allocators have to be installed before the first system exists, since the kit
        // refuses to change them once it has allocated.
        FMOD::Memory_Initialize(nullptr, 0, &FMODMemoryAlloc, &FMODMemoryRealloc, &FMODMemoryFree, FMOD_MEMORY_ALL);
        if (!CheckFMODResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, nullptr, nullptr, -1);
    }
    unsigned int version = 0;
    ORVEX_FMOD_REPORT(kSourcePath, m_FMODSystem->getVersion(&version), "m_FMODSystem->getVersion(&version)");
    // The size counts bytes as stored in the file and applies to streams opened later. For 16-bit
    // stereo PCM at 44100 Hz, 176400 bytes a second, 64000 bytes hold about 0.36 seconds.
    if (!CheckFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;

    // CloseFMOD must run while the pointer is still set, because it returns at once on null.
    // Disabling audio afterwards makes later calls of AwakeAfterLoad and InitFMOD return early
    // instead of trying the output again.
    if (!InitializeOutput())
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }
    if (!CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;

    AudioPluginHostInfo& host = GetAudioPluginHostInfo();
    int rate = 0;
    // The format is read back from the kit rather than taken from the settings, because
    // InitializeOutput may have fallen back to another rate.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    host.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    unsigned int bufferLength = 0;
    int buffers = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, &buffers);
    host.dspBufferSize.store(bufferLength, std::memory_order_relaxed);
    host.dspTick.store(GetDSPClock(), std::memory_order_relaxed);

    {
        AudioEffectDefinition definition{};
        definition.structSize = kAudioEffectDefinitionSize;
        definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
        // The definition was zeroed, so copying at most one byte less than the field leaves the
        // name terminated.
        std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
        definition.process = &MasterDSPProcess;
        AudioPluginFactoryRef reference(definition);
        m_MasterDSP = AudioPluginFactory::Instantiate(reference, m_FMODSystem, nullptr, nullptr, nullptr);
    }
    if (m_MasterDSP != nullptr)
        ORVEX_FMOD_REPORT(kSourcePath, m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr), "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

    const char* const groupsMessage = "FMOD failed to setup channel groups ... ";
    // Builds two chains below the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
    // NoFX_UseVol. AwakeAfterLoad sets the manager's volume on the two UseVol groups, so what
    // hangs directly under an IgnoreVol group is not scaled by it. The chained tests stop at the
    // first failure.
    if (!CheckFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVol), groupsMessage) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVol), groupsMessage) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVol), groupsMessage) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVol), groupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVol), groupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_FX_IgnoreVol->addGroup(m_ChannelGroup_FX_UseVol), groupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVol), groupsMessage) ||
        !CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVol->addGroup(m_ChannelGroup_NoFX_UseVol), groupsMessage))
        return false;

    // Runs after the master unit was added, because the new place for the reverb is found by
    // walking down from the master's head.
    RerouteReverbDSP();

    // Records the wanted settings, replacing the speaker mode that InitializeOutput may have
    // lowered to the driver's. AwakeAfterLoad compares this record with the settings; with a
    // stereo driver and 5.1 wanted, a record left at stereo would differ on each awake and restart
    // the kit every time.
    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    m_ActiveConfiguration.virtualizeEffects = m_VirtualizeEffects;

    m_SoundManager = NewAudioRecord<SoundManager>();
    return true;
}

// Applies the settings in the order the kit demands: output, speaker mode, buffer size, format and
// voice count must all be set before System::init, which comes last. A restart may set them again
// because the system was closed in between.
bool AudioManager::InitializeOutput()
{
    // Clamps the stored settings before any is used, so 300 real voices reach the kit as 255.
    CheckConsistency();
    int drivers = 0;
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        drivers = 0;
    // Without a driver the kit runs on its silent output. A failed driver count is treated as zero
    // drivers and ends up here too.
    if (drivers == 0 || m_DisableAudio)
        if (!CheckFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_SPEAKERMODE driverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, &driverSpeakerMode), "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = driverSpeakerMode;

    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    // The mode values grow with the number of speakers, so a stereo driver turns a wanted 5.1 into
    // stereo. The matrix mode is left out of this comparison and passed on as set.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != FMOD_SPEAKERMODE_STEREOMATRIX)
        m_ActiveConfiguration.speakerMode = m_DriverSpeakerMode;

    const PlayerSettings* settings = FindPlayerSettings();
    const bool muteOthers = settings != nullptr && settings->muteOtherAudioSources;
    const bool forRecording = settings != nullptr && settings->prepareIOSForRecording;
    ExtraDriverData extra{};
    // Recording takes precedence over muting. With both set the category is 4 and mixWithOthers is
    // 0; with neither, or without player settings, they are 1 and 1.
    extra.sessionCategory = forRecording ? kSessionCategoryPlayAndRecord : (muteOthers ? kSessionCategorySolo : kSessionCategoryAmbient);
    extra.zero = 0;
    extra.mixWithOthers = muteOthers ? 0 : 1;

    if (m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveConfiguration.speakerMode)) != FMOD_OK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!CheckFMODResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }

    unsigned int bufferLength = 0;
    int bufferCount = 0;
    // Remembers the kit's own buffer length before the first setDSPBufferSize, after which the kit
    // reports the length it was given. If the kit starts at 1024 and the project goes from 512
    // back to 0, this value brings back 1024.
    if (m_KitDefaultDSPBufferLength == 0)
    {
        m_FMODSystem->getDSPBufferSize(&bufferLength, &bufferCount);
        m_KitDefaultDSPBufferLength = bufferLength;
    }
    // Read in every case, because a restart skips the block above and the buffer count would
    // otherwise still be 0 when it is handed back below.
    if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(&bufferLength, &bufferCount), "FMOD failed to get number of DSP buffers"))
        return false;
    const unsigned int wantedLength = m_DSPBufferSize != 0 ? static_cast<unsigned int>(m_DSPBufferSize) : m_KitDefaultDSPBufferLength;
    if (!CheckFMODResult(m_FMODSystem->setDSPBufferSize(wantedLength, bufferCount), "FMOD failed to set DSP Buffer size ... "))
        return false;

    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr), "FMOD failed to get driver capabilities ... "))
        return false;
    // A stored rate of 0 means the kit's own: with 48000 reported and 0 stored, 48000 is asked
    // for.
    const int wantedRate = m_ActiveConfiguration.sampleRate != 0 ? m_ActiveConfiguration.sampleRate : rate;
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(wantedRate, format, 0, 8, resampler);
    // A rate the output refuses: the kit keeps its own.
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;
    // These are the voices actually mixed, while init below takes the virtual count as the number
    // of channels. With 512 virtual and 32 real voices, 512 sounds can play and up to 32 of them
    // are mixed.
    if (!CheckFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    result = m_FMODSystem->init(m_VirtualVoiceCount, 0, &extra);
    if (result != FMOD_OK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        // The second attempt keeps all other settings and decides the result, so a device that
        // cannot be opened leaves a silent but running kit.
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, 0, &extra);
    }
    return CheckFMODResult(result, "FMOD failed to initialize ... ");
}

// Moves the kit's reverb from the unit that the master's head feeds to a unit two steps below that
// head, so the reverb passes through the master unit with the rest of the mix. Any missing link in
// the walk leaves the graph as it is.
void AudioManager::RerouteReverbDSP()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    // The kit queues changes to its graph, so it is updated before the connections are read.
    m_FMODSystem->update();
    FMOD::DSP* head = nullptr;
    if (!ORVEX_FMOD_REPORT(kSourcePath, m_ChannelGroup_FMODMaster->getDSPHead(&head), "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)") || head == nullptr)
        return;
    FMOD::DSP* parent = nullptr;
    if (!ORVEX_FMOD_REPORT(kSourcePath, head->getOutput(0, &parent, nullptr), "dspMaster->getOutput(0, &dspMasterParent, NULL)") || parent == nullptr)
        return;
    FMOD::DSP* target = nullptr;
    if (!ORVEX_FMOD_REPORT(kSourcePath, head->getInput(0, &target, nullptr), "dspMaster->getInput(0, &dspTarget, NULL)") || target == nullptr)
        return;
    if (!ORVEX_FMOD_REPORT(kSourcePath, target->getInput(0, &target, nullptr), "dspTarget->getInput(0, &dspTarget, NULL)") || target == nullptr)
        return;
    int inputs = 0;
    ORVEX_FMOD_REPORT(kSourcePath, parent->getNumInputs(&inputs), "dspMasterParent->getNumInputs(&numInputs)");
    // With the inputs master, reverb, reverb, n = 1 moves the first reverb and both counters drop
    // to n = 0 and inputs = 2. The next pass sees the second reverb at 1 and moves it, leaving one
    // input. Without the step back the second one would be skipped.
    for (int n = 0; n < inputs; ++n)
    {
        FMOD::DSP* unit = nullptr;
        if (!ORVEX_FMOD_REPORT(kSourcePath, parent->getInput(n, &unit, nullptr), "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)") || unit == nullptr)
            continue;
        // The kit writes up to 32 characters of unit name.
        char name[32] = {};
        if (!ORVEX_FMOD_REPORT(kSourcePath, unit->getInfo(name, nullptr, nullptr, nullptr, nullptr), "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)"))
            continue;
        if (std::strcmp(name, "SFX Reverb") != 0)
            continue;
        // Only the outputs are cut; what feeds the reverb stays connected.
        ORVEX_FMOD_REPORT(kSourcePath, unit->disconnectAll(false, true), "dspToBeRerouted->disconnectAll(false, true)");
        ORVEX_FMOD_REPORT(kSourcePath, target->addInput(unit, nullptr), "dspTarget->addInput(dspToBeRerouted, NULL)");
        // The unit left the parent's inputs: the next one moved into its place.
        --n;
        --inputs;
    }
}

// Serves the first start and later settings changes alike. A missing system is started, a changed
// output or voice setting restarts the kit, and a change of virtualizeEffects alone only refreshes
// the playing sources. Volume and 3D settings are applied in all three cases, since a start makes
// new groups.
void AudioManager::AwakeAfterLoad(int32_t awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsListenerPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    const Configuration& active = m_ActiveConfiguration;
    if (active.speakerMode != m_DefaultSpeakerMode || active.sampleRate != m_SampleRate || active.dspBufferSize != m_DSPBufferSize ||
        active.virtualVoiceCount != m_VirtualVoiceCount || active.realVoiceCount != m_RealVoiceCount)
    {
        RestartFMOD();
        // The restart also runs the configuration handlers, which may come back into this method,
        // so the pointer is tested again.
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (active.virtualizeEffects != m_VirtualizeEffects)
    {
        for (AudioSource& source : m_PlayingSources)
            source.UpdateEffectActivity(true);
        m_ActiveConfiguration.virtualizeEffects = m_VirtualizeEffects;
    }
    m_AppliedVolume = m_Volume;
    // The groups can be null when a start stopped before making them.
    if (m_ChannelGroup_FX_UseVol != nullptr)
        m_ChannelGroup_FX_UseVol->setVolume(m_AppliedVolume);
    if (m_ChannelGroup_NoFX_UseVol != nullptr)
        m_ChannelGroup_NoFX_UseVol->setVolume(m_AppliedVolume);
    // The kit's own Doppler stays off: sources compute theirs with the manager's factor.
    m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale);
}

// Rebuilds everything that lives in the kit, in order of dependence: clips first, then the sources
// that play them, then listener filters, script filters and reverb zones. Handlers are told last,
// when the audio objects are usable again.
void AudioManager::RestartFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Has to come before CloseFMOD, which releases the clips' sounds; clips made from code have no
    // file to be read from again.
    ForEachObject<AudioClip>([](AudioClip& clip) { clip.KeepSoundForRestart(); });
    CloseFMOD();
    InitFMOD();
    ForEachObject<AudioClip>([](AudioClip& clip) {
        clip.ReloadFromDisk();
        clip.RestoreSoundAfterRestart();
    });
    ForEachObject<AudioSource>([](AudioSource& source) { source.AwakeAfterLoad(kDefaultAwakeFromLoad); });
    for (AudioListener& listener : m_Listeners)
        listener.ApplyFilters();
    ForEachObject<MonoBehaviour>([](MonoBehaviour& behaviour) {
        // Puts back the bypass state that CloseFMOD saved. A DSP without a filter record follows
        // the behaviour instead: a disabled one is bypassed.
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetAudioCustomFilter());
        if (dsp == nullptr)
            return;
        if (AudioCustomFilter* filter = FilterOfDSP(dsp))
            ORVEX_FMOD_REPORT(kSourcePath, dsp->setBypass(filter->m_SavedBypassState), "dsp->setBypass(customFilter->m_SavedBypassState)");
        else
            ORVEX_FMOD_REPORT(kSourcePath, dsp->setBypass(!behaviour.GetEnabled()), "dsp->setBypass(!behaviour->GetEnabled())");
    });
    for (AudioReverbZone& zone : m_ReverbZones)
        zone.Activate();
    // InvokeConfigurationChanged returns at once unless this flag is set.
    m_ConfigurationChanged = true;
    InvokeConfigurationChanged();
}

// Releases what was built on the system before closing it, and saves the state a restart needs.
// The system object itself survives; InitFMOD reuses it, or releases it when the output failed.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachObject<MonoBehaviour>([](MonoBehaviour& behaviour) {
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetAudioCustomFilterIfCreated());
        if (dsp == nullptr)
            return;
        if (AudioCustomFilter* filter = FilterOfDSP(dsp))
            ORVEX_FMOD_REPORT(kSourcePath, dsp->getBypass(&filter->m_SavedBypassState), "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
    });
    ForEachObject<AudioSource>([](AudioSource& source) { source.ReleaseGroups(); });
    ForEachObject<AudioListener>([](AudioListener& listener) { listener.ReleaseFilters(); });
    for (AudioReverbZone& zone : m_ReverbZones)
        zone.ReleaseReverb();
    for (AudioMixer& mixer : m_Mixers)
        mixer.ReleaseRuntime();
    // Walks the addresses of the members so that each one is nulled, not just a copy of it.
    for (FMOD::ChannelGroup** group : { &m_ChannelGroup_FX_IgnoreVol, &m_ChannelGroup_NoFX_IgnoreVol, &m_ChannelGroup_FX_UseVol, &m_ChannelGroup_NoFX_UseVol })
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // The master group belongs to the system, so it is forgotten here and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    ForEachObject<AudioClip>([](AudioClip& clip) { clip.ReleaseSound(); });
    // Waits for the sounds still loading and releases every kit sound.
    DeleteAudioRecord(m_SoundManager);
    m_SoundManager = nullptr;
    m_FMODSystem->close();
}

// Both flags are cleared before the handlers run, so a change requested by a handler is not lost
// but stays pending. The depth counts nested calls: the outer call sees 0 and the first nested one
// 1, and both run the handlers; a third sees 2 and logs the error instead.
void AudioManager::InvokeConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChanged = false;
    m_DeviceWasChanged = false;
    const int32_t depth = m_ConfigurationChangedDepth++;
    if (depth < 2)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke();
        if (ScriptRuntimeIsStarted())
            if (ScriptMethod* method = GetAudioScriptClassTable().AudioSettings_InvokeOnAudioConfigurationChanged)
            {
                ScriptMethodCall call(method);
                call.AddBool(deviceWasChanged);
                call.SetLogException(true);
                ScriptRef<ScriptException> exception;
                call.Invoke(&exception);
            }
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two "
                    "recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationChangedDepth;
}

// Called by the kit from inside its own work, so it restarts nothing here. It only leaves a
// request or m_ResetDue behind for the manager's next update to act on.
FMOD_RESULT AudioManager::SystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* data2)
{
    if (static_cast<int>(type) == kSystemCallbackTypeQuery)
        return data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    int drivers = 0;
    if (reinterpret_cast<FMOD::System*>(system)->getNumDrivers(&drivers) != FMOD_OK || drivers == 0)
        return FMOD_OK;
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr)
        return FMOD_OK;
    // A copy is passed because SetOutputDriver may write m_OutputDriverID while still reading the
    // identifier it was given.
    const FMOD_GUID wanted = manager->m_OutputDriverID;
    if (manager->SetOutputDriver(&wanted))
        manager->RequestConfigurationChanged(true);
    else
    {
        // SetOutputDriver clears m_LastDriverResult first, so FMOD_OK beside a false return means
        // no setDriver call was refused.
        const char* why = manager->m_LastDriverResult != FMOD_OK ? FMODErrorText(manager->m_LastDriverResult) : "no output driver matches the one selected";
        WarningString(FormatString("Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset sound system.", why)
                          .c_str());
        manager->m_ResetDue = true;
    }
    return FMOD_OK;
}

// Selects a driver by identifier rather than index, since indices shift as devices come and go.
// Null or zero picks driver 0. A driver already in use returns true without requesting a
// configuration change, while a real switch does request one.
bool AudioManager::SetOutputDriver(const FMOD_GUID* identifier)
{
    if (m_FMODSystem == nullptr)
        return false;
    m_LastDriverResult = FMOD_OK;
    if (identifier == nullptr || IsZero(*identifier))
    {
        m_OutputDriverID = FMOD_GUID{};
        m_LastDriverResult = m_FMODSystem->setDriver(0);
        return m_LastDriverResult == FMOD_OK;
    }
    int drivers = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&drivers) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[64] = {};
    FMOD_GUID found{};
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &found) == FMOD_OK && SameIdentifier(found, *identifier))
        return true;
    for (int index = 0; index < drivers; ++index)
    {
        if (m_FMODSystem->getDriverInfo(index, name, sizeof(name), &found) != FMOD_OK || !SameIdentifier(found, *identifier))
            continue;
        const FMOD_RESULT result = m_FMODSystem->setDriver(index);
        m_LastDriverResult = result;
        if (result == FMOD_OK)
        {
            RequestConfigurationChanged(true);
            m_OutputDriverID = *identifier;
            return true;
        }
        // The output could not be opened on the new driver, so the previous one is selected again.
        // Other errors let the search go on.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}
