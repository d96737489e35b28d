/*
 * Ties a clip object to the FMOD sound that plays it. SampleClip opens a sound from the clip's
 * stored resource; AudioClip adds legacy data for sounds filled by script or read from a download.
 * ReloadSound goes through CreateSound, which picks one of these sources, and the resulting handle
 * is kept in m_Sound. FMOD then calls back through static functions: the script callbacks find the
 * clip through the sound's user data under ClipCallbackLock, while the file callbacks get the
 * download stream directly. Teardown runs the other way: sounds first, then the download, then the
 * weak holder.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScratchArrays.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(SampleClip)
ORVEX_DEFINE_OBJECT_CLASS(AudioClip)

namespace audioclip_detail
{
// Audio is off for clips when there is no kit to open sounds with.
bool AudioIsOff()
{
    AudioManager* manager = FindAudioManager();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetSoundManager() == nullptr;
}

// Kit threads find a clip through its sound and read it under this lock; the clip clears its
// weak holder under it, so a callback that found the clip is done with it before the clip goes.
Mutex& ClipCallbackLock()
{
    static Mutex lock;
    return lock;
}

// What a script callback takes from its clip under the lock: it runs the script without it.
struct ScriptCallbackTarget
{
    // Stays false for a missing clip and for one without legacy data, which the callbacks answer
    // with an error code. A legacy clip without a script method has it true and a null method,
    // which they answer with FMOD_OK.
    bool found = false;
    ScriptDomain* domain = nullptr;
    ScriptMethod* method = nullptr;
    ScriptRef<ScriptObject> target;
    int32_t instanceID = 0;
};

// The clip of a kit sound the sound manager made (null when the sound carries another record or
// its clip is gone).
AudioClip* ClipOfSound(FMOD_SOUND* kitSound)
{
    FMOD::Sound* sound = reinterpret_cast<FMOD::Sound*>(kitSound);
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD_OK)
        return nullptr;
    SoundHandle::Instance* instance = static_cast<SoundHandle::Instance*>(GetSoundUserDataOwner(userData, kSoundUserDataHandleInstance));
    if (instance == nullptr)
        return nullptr;
    return dynamic_pptr_cast<AudioClip>(instance->GetClip());
}

// Found, or the missing-clip answer: the clip's legacy data with its domain, the script method
// and the clip's script object (held, since the clip may go while the script runs).
ScriptCallbackTarget FindScriptCallbackTarget(FMOD_SOUND* kitSound, bool reader, const char* signature)
{
    ScriptCallbackTarget result;
    // Held to the end of the function, so the clip cannot clear its weak holder between the lookup
    // and the last read. Everything the caller needs is copied out, because the lock is gone once
    // this returns.
    Mutex::AutoLock lock(ClipCallbackLock());
    AudioClip* clip = ClipOfSound(kitSound);
    if (clip == nullptr)
        return result;
    const LegacyClipData* legacy = clip->GetLegacyData();
    if (legacy == nullptr)
    {
        ErrorStringObject(FormatString("Trying to call %s on non-legacy AudioClip!", signature).c_str(), clip->GetInstanceID());
        return result;
    }
    result.found = true;
    result.domain = legacy->scriptDomain;
    result.method = reader ? legacy->pcmReader : legacy->positionReader;
    result.target = ScriptRef<ScriptObject>(GetCachedScriptingObject(clip));
    result.instanceID = clip->GetInstanceID();
    return result;
}

// The read position over a download stream, the file's user data.
struct StreamCursor
{
    // Next byte to hand out, counted from the start of the download. StreamFileRead moves it on by
    // what it copied and StreamFileSeek sets it.
    uint64_t position;
    uint64_t totalSize;
    uint64_t reserved;
};
static_assert(sizeof(StreamCursor) == 24, "the cursor is 24 bytes");

// Holds the stream's lock for a scope, so the early returns in the file callbacks unlock as well.
// A copy would unlock a second time, hence the deleted copy operations.
class StreamLock
{
public:
    explicit StreamLock(AudioDownloadStream& stream) : m_Stream(stream) { m_Stream.Lock(); }
    ~StreamLock() { m_Stream.Unlock(); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    AudioDownloadStream& m_Stream;
};

const char* const kReadSignature = "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)";
const char* const kPositionSignature = "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)";
} // namespace audioclip_detail

using namespace audioclip_detail;

bool IsTrackerAudioType(int32_t type)
{
    return type == kAudioTypeIT || type == kAudioTypeMOD || type == kAudioTypeS3M || type == kAudioTypeXM;
}

// Ignores ASCII case and expects the extension without its dot: "OGG" becomes "ogg" and gives
// kAudioTypeOggVorbis, while ".ogg" gives kAudioTypeUnknown. Null, empty and unlisted extensions
// are unknown too.
int32_t GetAudioTypeFromExtension(const char* extension)
{
    char lower[8] = {};
    const size_t length = extension != nullptr ? std::strlen(extension) : 0;
    if (length == 0 || length >= sizeof(lower))
        return kAudioTypeUnknown;
    for (size_t i = 0; i < length; ++i)
        lower[i] = extension[i] >= 'A' && extension[i] <= 'Z' ? static_cast<char>(extension[i] - 'A' + 'a') : extension[i];
    struct Entry
    {
        const char* extension;
        int32_t type;
    };
    static const Entry kTypes[] = { { "ogg", kAudioTypeOggVorbis }, { "mp2", kAudioTypeMPEG }, { "mp3", kAudioTypeMPEG }, { "wav", kAudioTypeWAV },
                                    { "it", kAudioTypeIT },         { "xm", kAudioTypeXM },     { "s3m", kAudioTypeS3M },  { "mod", kAudioTypeMOD } };
    for (const Entry& entry : kTypes)
        if (std::strcmp(lower, entry.extension) == 0)
            return entry.type;
    return kAudioTypeUnknown;
}

core::string GetExtensionOfURL(const char* url)
{
    if (url == nullptr)
        return core::string();
    // Walks back from the end and looks at the character before p, so the last one examined is
    // url[0]. "music/a.b/track.ogg" gives "ogg"; "music/a.b/track" stops at the slash and gives an
    // empty string, so a dot in a folder name is not taken for an extension.
    for (const char* p = url + std::strlen(url); p != url; --p)
    {
        if (p[-1] == '/')
            break;
        if (p[-1] == '.')
            return core::string(p);
    }
    return core::string();
}

void DestroyAudioDownloadStream(AudioDownloadStream* stream)
{
    if (stream == nullptr)
        return;
    // The destructor is called by hand and the memory returned separately, so the stream has to
    // come from the kMemAudio allocator rather than plain new.
    stream->~AudioDownloadStream();
    FreeMemory(stream, kMemAudio);
}

bool IsStreamableExtension(const char* extension)
{
    const int32_t type = GetAudioTypeFromExtension(extension);
    return type != kAudioTypeUnknown && type != kAudioTypeMPEG;
}

// ---- SampleClip ---------------------------------------------------------------------------------

SampleClip::SampleClip(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_ModifiedClipNode(this)
{
    m_WeakHolder = WeakPtr<SampleClip>::SharedData::Create(this, kMemAudio);
}

SampleClip::~SampleClip()
{
    if (m_WeakHolder != nullptr)
    {
        m_WeakHolder->Clear();
        m_WeakHolder->Release();
        m_WeakHolder = nullptr;
    }
}

void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedClipNode.Unlink();
    if (m_WeakHolder != nullptr)
    {
        // From now on a kit callback that reaches this clip through a sound finds none, and none
        // still reads it.
        {
            Mutex::AutoLock lock(ClipCallbackLock());
            m_WeakHolder->Clear();
        }
        m_WeakHolder->Release();
        m_WeakHolder = nullptr;
    }
    NamedObject::CleanupBeforeDestroy();
}

SoundHandle::LoadState SampleClip::GetLoadState()
{
    if (AudioIsOff())
        return SoundHandle::kLoadStateNone;
    SoundHandleAPI* sound = m_Sound.operator->();
    return sound != nullptr ? sound->GetLoadState() : SoundHandle::kLoadStateNone;
}

// Computes the FMOD open flags from the clip's fields. The load type used here may differ from the
// stored m_LoadType, so code that needs to know whether the sound streams should test
// FMOD_CREATESTREAM in the result, as GetHandleFlags does.
FMOD_MODE SampleClip::CalculateMode()
{
    FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
    if (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
        mode = FMOD_HARDWARE | FMOD_3D | FMOD_LOOP_NORMAL;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will therefore block the system. Consider "
                              "changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    int32_t loadType = m_LoadType;
    // Works on a local copy, so the stored type is untouched. Six channels with a non-zero format
    // and compressed in memory become streaming; a stereo clip of 0.3 s marked streaming becomes
    // compressed in memory. At exactly 0.5 s it still streams, and a six-channel clip marked
    // streaming does so at any length.
    if (m_Channels >= 3 && m_CompressionFormat != 0 && loadType == kLoadTypeCompressedInMemory)
        loadType = kLoadTypeStreaming;
    else if (m_Channels < 3 && m_Length < 0.5f && loadType == kLoadTypeStreaming)
        loadType = kLoadTypeCompressedInMemory;
    if (loadType == kLoadTypeStreaming)
        mode |= FMOD_CREATESTREAM;
    else if (loadType == kLoadTypeCompressedInMemory)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kLoadTypeDecompressOnLoad)
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

uint32_t SampleClip::GetHandleFlags()
{
    if ((CalculateMode() & FMOD_CREATESTREAM) != 0)
        return SoundHandle::kFlagOneChannel;
    return m_IsTrackerFormat && m_LoadType == kLoadTypeCompressedInMemory ? static_cast<uint32_t>(SoundHandle::kFlagOneChannel) : 0u;
}

// Leaves m_Sound as it was when audio is off or the clip has no resource, so callers must check
// the handle themselves.
void SampleClip::LoadFromResource()
{
    if (AudioIsOff() || m_Resource.m_Source.empty())
        return;
    m_Sound = GetSoundManager()->GetHandle(m_Resource, m_SubsoundIndex, CalculateMode(), GetHandleFlags(), this, false);
}

bool SampleClip::LoadAudioData()
{
    if (AudioIsOff())
        return true;
    LoadFromResource();
    // A clip that does not preload but is loaded now differs from its stored setting, so it is
    // registered as modified; UnloadAudioData does the same for the opposite case.
    if (!m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (AudioIsOff())
        return true;
    if (SoundHandleAPI* sound = m_Sound.operator->())
        if (sound->GetLoadState() != SoundHandle::kLoadStateLoaded && sound->GetLoadState() != SoundHandle::kLoadStateFailed)
            WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing "
                                "too many dynamic load/unload operations which will negatively affect performance.",
                                GetInstanceID());
    GetSoundManager()->UnloadClip(this);
    if (m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

SoundChannel SampleClip::CreateChannel(int32_t paused, uint64_t startTime)
{
    if (AudioIsOff())
        return SoundChannel();
    // Opens the sound on demand, so a clip that was not preloaded can still be played. If no
    // channel comes of it, the null check below skips the delay.
    if (!m_Sound.IsValid())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused != 0);
    // The start time is a 64-bit DSP clock count passed as two halves: 0x100000002 goes in as high
    // 1 and low 2. Zero means no scheduled start, so no delay is set.
    if (SoundChannelInstance* instance = channel.GetInstance(); instance != nullptr && startTime != 0)
        ORVEX_FMOD_REPORT(AudioClip::kSourcePath,
                          instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<uint32_t>(startTime >> 32), static_cast<uint32_t>(startTime)),
                          "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Orvex_HiWord(startTime), Orvex_LoWord(startTime))");
    return channel;
}

void SampleClip::ReloadFromDisk()
{
    m_ModifiedClipNode.Unlink();
    if (IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(*this);
}

// The comparison keeps the clip from dropping a newer sound when the one passed in is no longer
// its own.
void SampleClip::ReleaseSoundIfSame(const SoundHandle& sound)
{
    if (m_Sound == sound)
        m_Sound.Release();
}

// ---- AudioClip ---------------------------------------------------------------------------------

AudioClip::AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : SampleClip(label, mode) {}

// m_LegacyData is kept until here because CleanupBeforeDestroy still reads the download stream
// from it.
AudioClip::~AudioClip()
{
    DeleteAudioRecord(m_LegacyData);
    m_LegacyData = nullptr;
    DeleteAudioRecord(m_PreCreatedSound);
    m_PreCreatedSound = nullptr;
}

void AudioClip::CleanupBeforeDestroy()
{
    // The sounds over a download must go before the download itself, since their file callbacks
    // read it through a raw pointer. This cannot be left to ReleaseSound, which returns early when
    // audio is disabled.
    if (m_LegacyData != nullptr && m_LegacyData->downloadStream != nullptr)
        ReleaseSoundsOverDownload();
    ReleaseSound();
    if (m_LegacyData != nullptr && m_LegacyData->downloadStream != nullptr)
    {
        AudioDownloadStream* stream = m_LegacyData->downloadStream;
        m_LegacyData->downloadStream = nullptr;
        DestroyAudioDownloadStream(stream);
    }
    // A sound opened on the loading thread and never taken over goes with the clip.
    DeleteAudioRecord(m_PreCreatedSound);
    m_PreCreatedSound = nullptr;
    SampleClip::CleanupBeforeDestroy();
}

void AudioClip::ReleaseSoundsOverDownload()
{
    // A stream reads its download through the file hooks for as long as it lives (a sample read
    // all of it at open), and playing channels keep their sound alive: every stream of this
    // clip goes now, its channels stopped, before the download it reads is destroyed. Releasing
    // a kit stream waits for the stream thread's pass, so nothing reads the download afterwards.
    SoundManager* manager = FindSoundManager();
    if (manager == nullptr)
        return;
    m_Sound.Release();
    // The instances are collected first and deleted afterwards, since deleting one while the loop
    // stands on it would break the walk over its list. The disposed list is searched too, because
    // a sound the clip has let go may still be held by a playing channel.
    dynamic_array<SoundHandle::Instance*> sounds(kMemTempAlloc);
    for (AudioList<SoundHandle::Instance>* list : { &manager->GetPendingSounds(), &manager->GetLoadedSounds(), &manager->GetDisposedSounds() })
        for (SoundHandle::Instance& instance : *list)
            if (instance.GetClip() == this && (instance.GetMode() & FMOD_CREATESTREAM) != 0)
                sounds.push_back(&instance);
    for (SoundHandle::Instance* instance : sounds)
        DeleteAudioRecord(instance);
}

// Opens the sound and parks it in m_PreCreatedSound; m_Sound is left for AwakeAfterLoad to set. A
// sound already parked prevents a second open.
void AudioClip::AwakeOnLoadingThread()
{
    AudioManager* manager = FindAudioManager();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    if (!m_PreloadAudioData || m_LoadType == kLoadTypeStreaming || m_Resource.m_Source.empty() || m_PreCreatedSound != nullptr)
        return;
    SoundHandle::Instance* instance = nullptr;
    if (SoundManager::CreateInstance(&instance, m_Resource.m_Source.c_str(), CalculateMode(), this, static_cast<uint32_t>(m_Resource.m_Size),
                                     static_cast<uint32_t>(m_Resource.m_Offset), nullptr) == FMOD_OK)
        m_PreCreatedSound = instance;
}

void AudioClip::AwakeAfterLoad(int32_t awakeMode)
{
    SampleClip::AwakeAfterLoad(awakeMode);
    // Bit 2 set with a parked sound hands it over; bit 2 clear reloads a preloading, non-streaming
    // clip. With the bit set and nothing parked, no sound is opened here, and CreateChannel tries
    // to open one at first play.
    if ((awakeMode & 2) != 0 && m_PreCreatedSound != nullptr)
    {
        SoundHandle::Instance* instance = m_PreCreatedSound;
        // Ownership moves out before the hand-over, so CleanupBeforeDestroy and the destructor
        // cannot delete the instance a second time.
        m_PreCreatedSound = nullptr;
        if (SoundManager* sounds = FindSoundManager())
            m_Sound = sounds->IntegrateFMODSound(instance, m_Resource, GetHandleFlags(), m_SubsoundIndex, SoundHandle::kLoadStateLoadingContainer);
        else
            DeleteAudioRecord(instance);
    }
    else if ((awakeMode & 2) == 0 && m_PreloadAudioData && m_LoadType != kLoadTypeStreaming)
        ReloadSound();
}

void AudioClip::ReleaseSound()
{
    AudioManager* manager = FindAudioManager();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty() && manager != nullptr)
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->UnloadClip(this);
}

// The old sound is released before the new one is made. False means that no valid handle came out,
// which is normal for a download that has not finished.
bool AudioClip::ReloadSound()
{
    if (AudioIsOff())
        return false;
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

// Chooses the source in a fixed order: without legacy data the stored resource, otherwise a
// download, then script, and the resource again for legacy data with neither flag. The download
// wins when both flags are set.
SoundHandle AudioClip::CreateSound()
{
    if (AudioIsOff())
        return SoundHandle();
    if (m_LegacyData == nullptr)
    {
        LoadFromResource();
        return m_Sound;
    }
    LegacyClipData& legacy = *m_LegacyData;
    if (legacy.needsStreamSound)
    {
        if (legacy.downloadStream == nullptr)
            return m_Sound;
        // A sample is read in full at open, so it waits for the finished download; a realtime
        // stream may be opened over a partial one.
        if (!legacy.realtime && !legacy.downloadStream->IsFinished())
            return SoundHandle(); // not ready: the download goes on
        SoundHandle::Instance* instance = CreateStreamSound(legacy.downloadStream, legacy.audioType, legacy.sampleFormat, m_Frequency, m_Channels,
                                                            legacy.realtime, legacy.compressed);
        return GetSoundManager()->GetHandleFromFMODSound(instance, 0, this);
    }
    if (legacy.createdFromScript)
    {
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        // Length in bytes, at four bytes per float: two channels of 44100 samples give 2 * 4 *
        // 44100 = 352800. InitFromScript sets the matching PCMFLOAT format.
        info.length = static_cast<unsigned int>(m_Channels) * 4u * static_cast<unsigned int>(legacy.lengthSamples);
        info.numchannels = m_Channels;
        info.defaultfrequency = m_Frequency;
        info.format = static_cast<FMOD_SOUND_FORMAT>(legacy.sampleFormat);
        info.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(legacy.audioType);
        info.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        info.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        const FMOD_MODE mode = FMOD_OPENUSER | (legacy.stream ? FMOD_CREATESTREAM : FMOD_CREATESAMPLE) | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
        ORVEX_FMOD_REPORT(kSourcePath, GetSoundManager()->CreateSoundInternal(GetName(), mode, &info, m_Sound, 0, this),
                          "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)");
        return m_Sound;
    }
    LoadFromResource();
    return m_Sound;
}

// Opens a kit sound whose file is the download stream. Returns null when there is no FMOD system
// or the open fails; a failed open is also noted as the manager's last error.
SoundHandle::Instance* AudioClip::CreateStreamSound(AudioDownloadStream* stream, int32_t audioType, int32_t sampleFormat, int32_t frequency,
                                                    int32_t channels, bool realtime, bool compressed)
{
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.format = static_cast<FMOD_SOUND_FORMAT>(sampleFormat);
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(audioType);
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.useropen = &AudioClip::StreamFileOpen;
    info.userclose = &AudioClip::StreamFileClose;
    info.userread = &AudioClip::StreamFileRead;
    info.userseek = &AudioClip::StreamFileSeek;
    info.userdata = stream;
    FMOD_MODE mode = audioType == kAudioTypeMPEG ? (FMOD_MPEGSEARCH | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF)
                                                 : (FMOD_IGNORETAGS | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF);
    // Realtime takes precedence: compressed is looked at only for a sample.
    mode |= realtime ? FMOD_CREATESTREAM : (compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE);
    if (audioType == kAudioTypeRaw)
        mode |= FMOD_OPENRAW;
    SoundHandle::Instance* instance = nullptr;
    // The stream pointer is passed where a file name belongs; FMOD hands it on to StreamFileOpen,
    // which casts it back. It must therefore not be read as text on the way.
    const FMOD_RESULT result = SoundManager::CreateInstance(&instance, reinterpret_cast<const char*>(stream), mode, this, 0, 0, &info);
    if (result != FMOD_OK)
    {
        manager->SetLastError(result, FMODErrorText(result));
        return nullptr;
    }
    return instance;
}

void AudioClip::CreateLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = NewAudioRecord<LegacyClipData>();
}

// Accepts a null stream, which leaves just the legacy data. On a false return the stream has not
// been stored, so the clip will not destroy it; otherwise the clip keeps it and destroys it in
// CleanupBeforeDestroy. True does not mean that a sound exists, as the result of ReloadSound is
// not used.
bool AudioClip::InitStream(AudioDownloadStream* stream, const char* url, bool realtime, bool compressed, int32_t audioType)
{
    CreateLegacyData();
    if (stream == nullptr)
        return true;
    int32_t type = audioType;
    if (type == kAudioTypeUnknown)
        type = GetAudioTypeFromExtension(GetExtensionOfURL(url).c_str());
    if (type == kAudioTypeUnknown)
    {
        ErrorStringObject(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.", url != nullptr ? url : "").c_str(),
                          GetInstanceID());
        return false;
    }
    if (realtime && IsTrackerAudioType(type))
    {
        ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.", GetInstanceID());
        return false;
    }
    m_LegacyData->audioType = type;
    m_LegacyData->downloadStream = stream;
    m_LegacyData->needsStreamSound = true;
    m_LegacyData->realtime = realtime;
    m_LegacyData->compressed = compressed;
    ReloadSound();
    return true;
}

bool AudioClip::InitFromScript(const char* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    if (AudioIsOff())
        return false;
    CreateLegacyData();
    ReleaseSound();
    m_Frequency = frequency;
    m_Channels = channels;
    m_BitsPerSample = 32;
    m_LegacyData->createdFromScript = true;
    m_LegacyData->lengthSamples = lengthSamples;
    m_LegacyData->stream = stream;
    m_LegacyData->sampleFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    SetName(name);
    m_LegacyData->scriptDomain = ScriptRuntimeIsStarted() ? ScriptDomainGet() : nullptr;
    if (GetCachedScriptingObject(this) != nullptr && ScriptRuntimeIsStarted())
    {
        const AudioScriptClassTable& table = GetAudioScriptClassTable();
        m_LegacyData->pcmReader = table.AudioClip_InvokePCMReaderCallback_Internal;
        m_LegacyData->positionReader = table.AudioClip_InvokePCMSetPositionCallback_Internal;
    }
    // Comes last because FMOD can call the read callback while it creates a sample, and
    // CreateSound reads the name, format and length set above.
    m_Sound = CreateSound();
    return true;
}

bool AudioClip::SetData(const float* samples, uint32_t frames, uint32_t offset)
{
    if (AudioIsOff())
        return false;
    SoundHandleAPI* sound = m_Sound.operator->();
    if (sound == nullptr || !sound->SetData(samples, frames, offset))
        return false;
    GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

// First half of a pair with RestoreSoundAfterRestart: notes whether the clip had a sound and
// copies the contents of a script-made float sample. When that data cannot be read,
// samplesBeforeRestart stays empty and the restore merely reloads.
void AudioClip::KeepSoundForRestart()
{
    if (m_LegacyData == nullptr)
        return;
    LegacyClipData& legacy = *m_LegacyData;
    legacy.samplesBeforeRestart.clear();
    SoundHandleAPI* sound = m_Sound.GetInstance();
    legacy.soundBeforeRestart = sound != nullptr;
    // Only a sample made from script holds data nothing else can give again: a stream reads its
    // script callback or its download anew.
    if (sound == nullptr || !legacy.createdFromScript || (sound->GetMode() & FMOD_CREATESTREAM) != 0 || sound->GetFMODSound() == nullptr)
        return;
    FMOD::Sound* kitSound = sound->GetFMODSound();
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    unsigned int bytes = 0;
    if (kitSound->getFormat(nullptr, &format, nullptr, nullptr) != FMOD_OK || format != FMOD_SOUND_FORMAT_PCMFLOAT ||
        kitSound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES) != FMOD_OK || bytes == 0)
        return;
    void *first = nullptr, *second = nullptr;
    unsigned int firstLength = 0, secondLength = 0;
    if (!ORVEX_FMOD_REPORT(kSourcePath, kitSound->lock(0, bytes, &first, &second, &firstLength, &secondLength),
                           "sound->lock(0, lengthBytes, &ptr1, &ptr2, &len1, &len2)"))
        return;
    // Rounds down to whole floats: 10 bytes locked in one piece give 2 floats, so kept is 8 and
    // the copy stops there. With pieces of 6 and 6 bytes kept is 12: 6 come from the first, then
    // 12 - 6 = 6 from the second.
    legacy.samplesBeforeRestart.resize_uninitialized((firstLength + secondLength) / sizeof(float));
    uint8_t* out = reinterpret_cast<uint8_t*>(legacy.samplesBeforeRestart.data());
    const unsigned int kept = static_cast<unsigned int>(legacy.samplesBeforeRestart.size() * sizeof(float));
    std::memcpy(out, first, std::min(firstLength, kept));
    if (second != nullptr && kept > firstLength)
        std::memcpy(out + firstLength, second, kept - firstLength);
    kitSound->unlock(first, second, firstLength, secondLength);
}

void AudioClip::RestoreSoundAfterRestart()
{
    if (m_LegacyData == nullptr)
        return;
    LegacyClipData& legacy = *m_LegacyData;
    // The flag is read and reset before the reload, so a second restore without a new
    // KeepSoundForRestart does not reload again.
    const bool hadSound = legacy.soundBeforeRestart;
    legacy.soundBeforeRestart = false;
    // The samples are written after ReloadSound because they need the new sound to go into.
    // SetData counts frames: 8 floats over 2 channels are 4. The channel test guards the division.
    if (hadSound && !AudioIsOff() && ReloadSound() && !legacy.samplesBeforeRestart.empty() && m_Channels > 0)
        m_Sound->SetData(legacy.samplesBeforeRestart.data(), static_cast<uint32_t>(legacy.samplesBeforeRestart.size() / static_cast<size_t>(m_Channels)), 0);
    legacy.samplesBeforeRestart.clear_dealloc();
}

// A clip with legacy data asks its live sound and reports 0 without one; otherwise the stored
// length is used, 2.5 s at 44100 Hz giving 110250. GetChannelCount and GetLengthSeconds choose
// between stored field and sound in the same way.
uint32_t AudioClip::GetSampleCount() const
{
    if (AudioIsOff() || m_LegacyData == nullptr)
    {
        // Stored fields may hold anything: a count past 32 bits holds at the range, one that is
        // not a number or below zero is 0.
        const float count = m_Length * static_cast<float>(m_Frequency);
        if (!(count > 0.0f))
            return 0;
        return count >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(count);
    }
    SoundHandleAPI* sound = m_Sound.operator->();
    return sound != nullptr ? sound->GetLengthPCM() : 0;
}

int32_t AudioClip::GetChannelCount() const
{
    if (AudioIsOff() || m_LegacyData == nullptr)
        return m_Channels;
    SoundHandleAPI* sound = m_Sound.operator->();
    return sound != nullptr ? sound->GetNumChannels() : 0;
}

float AudioClip::GetLengthSeconds() const
{
    if (AudioIsOff() || m_LegacyData == nullptr)
        return m_Length;
    SoundHandleAPI* sound = m_Sound.operator->();
    return sound != nullptr ? sound->GetLengthMS() * 0.001f : 0.0f;
}

// ---- script callbacks --------------------------------------------------------------------------

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* kitSound, void* data, unsigned int length)
{
    const ScriptCallbackTarget found = FindScriptCallbackTarget(kitSound, true, kReadSignature);
    if (!found.found)
        return FMOD_ERR_FILE_EOF;
    // FMOD may call this on a thread of its own, which has to be attached to the clip's script
    // domain before the script runs.
    AudioScriptThreadScope attach(found.domain);
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr || !found.target.Get() || found.method == nullptr)
        return FMOD_OK;
    AudioScratchArrays* arrays = manager->GetScratchArrays();
    // The scratch array belongs to the manager, not to the clip, so the lock is held from fetching
    // it until its contents are copied out. Another read could otherwise overwrite the samples in
    // between. ClipCallbackLock is already released while the script runs.
    Mutex::AutoLock lock(arrays->GetPCMReaderLock());
    const uint32_t floats = length / 4;
    ScriptRef<ScriptArray> array = arrays->GetPCMReaderArray(static_cast<int32_t>(floats));
    if (!array)
        return FMOD_OK;
    ScriptMethodCall call(found.method, found.target.Get());
    call.AddArray(array.Get());
    call.SetInstanceID(found.instanceID);
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    // After an exception the buffer is left as FMOD supplied it. Otherwise a length of 4099 gives
    // 1024 floats: 4096 bytes are copied and the last 3 zeroed.
    if (!exception)
    {
        // Whole samples only: the bytes past the last full one are silence.
        std::memcpy(data, array->Elements(), static_cast<size_t>(floats) * 4);
        std::memset(static_cast<uint8_t*>(data) + static_cast<size_t>(floats) * 4, 0, length - floats * 4);
    }
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* kitSound, int, unsigned int position, FMOD_TIMEUNIT)
{
    const ScriptCallbackTarget found = FindScriptCallbackTarget(kitSound, false, kPositionSignature);
    if (!found.found)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    AudioScriptThreadScope attach(found.domain);
    if (!found.target.Get() || found.method == nullptr)
        return FMOD_OK;
    ScriptMethodCall call(found.method, found.target.Get());
    call.AddInt(static_cast<int32_t>(position));
    call.SetInstanceID(found.instanceID);
    call.SetLogException(true);
    ScriptRef<ScriptException> exception;
    call.Invoke(&exception);
    return FMOD_OK;
}

// ---- download stream files ---------------------------------------------------------------------

FMOD_RESULT AudioClip::StreamFileOpen(const char* name, unsigned int* fileSize, void** handle, void** userData)
{
    AudioDownloadStream* stream = reinterpret_cast<AudioDownloadStream*>(const_cast<char*>(name));
    if (stream == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    StreamLock lock(*stream);
    if (stream->GetData() == nullptr)
        return FMOD_ERR_NOTREADY;
    if (fileSize != nullptr)
        *fileSize = stream->GetTotalSize();
    if (handle != nullptr)
        *handle = stream;
    // Each open gets its own cursor, so several sounds can read one stream at different positions;
    // StreamFileClose frees it. When the caller gives no place to store it, it is freed at once.
    StreamCursor* cursor = NewAudioRecord<StreamCursor>(StreamCursor{ 0, stream->GetTotalSize(), 0 });
    if (userData != nullptr)
        *userData = cursor;
    else
        DeleteAudioRecord(cursor);
    return FMOD_OK;
}

FMOD_RESULT AudioClip::StreamFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Frees the cursor alone: the stream behind handle belongs to the clip and outlives the file.
    DeleteAudioRecord(static_cast<StreamCursor*>(userData));
    return FMOD_OK;
}

FMOD_RESULT AudioClip::StreamFileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    AudioDownloadStream& stream = *static_cast<AudioDownloadStream*>(handle);
    StreamCursor& cursor = *static_cast<StreamCursor*>(userData);
    StreamLock lock(stream);
    const uint64_t available = stream.GetAvailableBytes();
    if (available < cursor.position)
        return FMOD_ERR_NOTREADY;
    // With 1000 bytes available, the position at 900 and 200 asked for, 100 are copied, bytesRead
    // is 100, the position becomes 1000 and the result is FMOD_ERR_FILE_EOF. A full read of 200
    // would return FMOD_OK.
    const uint64_t count = std::min<uint64_t>(available - cursor.position, bytes);
    if (count > 0)
        std::memcpy(buffer, stream.GetData() + cursor.position, static_cast<size_t>(count));
    if (bytesRead != nullptr)
        *bytesRead = static_cast<unsigned int>(count);
    cursor.position += count;
    return count < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioClip::StreamFileSeek(void* handle, unsigned int position, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    AudioDownloadStream& stream = *static_cast<AudioDownloadStream*>(handle);
    StreamCursor& cursor = *static_cast<StreamCursor*>(userData);
    StreamLock lock(stream);
    // The position may equal the available count, which leaves the next read nothing until more
    // arrives. A target not downloaded yet is refused and the cursor stays where it was.
    if (position > stream.GetAvailableBytes() || position > stream.GetTotalSize())
        return FMOD_ERR_FILE_COULDNOTSEEK;
    cursor.position = position;
    return FMOD_OK;
}
