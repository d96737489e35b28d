// The sound manager and the sound handles: opening kit sounds, integrating loads, handing out
// channels, writing samples, releasing sounds.
#include "Runtime/Audio/sound/SoundManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cmath>
#include <cstring>

namespace soundmanager_detail
{
// Stands in for the source path in each kit failure report made from this file.
constexpr const char* kManagerSourcePath = "Runtime/Audio/sound/SoundManager";

// Gives 0 when the clip is already gone, so a message about a sound that outlived its clip can
// still be logged, just without an object to point at.
int32_t InstanceIDOf(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// f scaled and truncated toward zero, stored as the low bits of a signed value (two's complement).
int32_t ToFixed(float value, float scale)
{
    // For example -0.3 at scale 128 gives -38.4, truncated to -38, and the caller keeps the low
    // byte 0xDA. The product must fit an int32: at the 24-bit scale of 8388608 that means a value
    // below 256 in magnitude.
    return static_cast<int32_t>(static_cast<double>(value) * scale);
}

// Writes one sample at any address: the 2 and 4 byte cases go through memcpy and the others byte
// by byte, so the destination needs no alignment. SetData has already limited the formats to 8, 16
// and 24 bit integers and floats.
void WriteSample(uint8_t* destination, float value, int32_t bytesPerSample)
{
    switch (bytesPerSample)
    {
        case 1:
            destination[0] = static_cast<uint8_t>(ToFixed(value, 128.0f));
            break;
        case 2:
        {
            // The sign survives the unsigned cast as two's complement: 0.5 becomes 16384 (0x4000)
            // and -0.5 becomes -16384 (0xC000).
            const uint16_t v = static_cast<uint16_t>(ToFixed(value, 32768.0f));
            std::memcpy(destination, &v, 2);
            break;
        }
        case 3:
        {
            // Little-endian, the low 24 bits.
            const uint32_t v = static_cast<uint32_t>(ToFixed(value, 8388608.0f));
            destination[0] = static_cast<uint8_t>(v);
            destination[1] = static_cast<uint8_t>(v >> 8);
            destination[2] = static_cast<uint8_t>(v >> 16);
            break;
        }
        // Of the formats SetData lets through, the float format is the one with four bytes, so the
        // value is copied unscaled.
        case 4:
            std::memcpy(destination, &value, 4);
            break;
        default:
            break;
    }
}
} // namespace soundmanager_detail

using namespace soundmanager_detail;

// The checked entry point for main-thread callers. Code that may run elsewhere or during teardown
// uses FindSoundManager, which makes no check. Both give null when there is no audio manager.
SoundManager* GetSoundManager()
{
    CheckAudioMainThread("SoundManager *GetSoundManager()");
    return FindSoundManager();
}

SoundManager* FindSoundManager()
{
    AudioManager* manager = FindAudioManager();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// Has no main-thread check because CreateInstance calls it on the loading thread. Callers must
// handle null, which means there is no audio manager or it has no kit system.
FMOD::System* GetAudioKitSystem()
{
    AudioManager* manager = FindAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// ---- SoundHandle --------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance) : m_Data(instance != nullptr ? instance->GetWeakRecord() : nullptr)
{
    // An instance that went through Dispose has no weak record any more, so a handle made from it
    // is simply empty.
    if (m_Data != nullptr)
        m_Data->Retain();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Retain comes before Drop so that assigning a handle to itself, or to another handle of the
    // same sound, cannot dispose of the sound. With a sole handle the count goes 2, 3, 2; the
    // other order would pass through 1, which ReleaseIfNotReferenced takes as unused.
    if (other.m_Data != nullptr)
        other.m_Data->Retain();
    Drop();
    m_Data = other.m_Data;
    return *this;
}

SoundHandle::~SoundHandle()
{
    Drop();
}

// Gives up this handle's reference and lets the instance check whether it was the last one. It is
// the single path by which the destructor and assignment let go of a sound.
void SoundHandle::Drop()
{
    if (m_Data == nullptr)
        return;
    // The member is emptied first, so the handle already reads empty if the release leads back to
    // it. The instance is read before Release, since this reference may be the last one keeping
    // the record alive.
    SharedData* data = m_Data;
    m_Data = nullptr;
    Instance* instance = static_cast<Instance*>(data->Get());
    data->Release();
    // The instance keeps its own reference while it lives, so the record is still there.
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

// An empty handle yields null here, so callers test IsValid before using the arrow.
SoundHandleAPI* SoundHandle::operator->() const
{
    CheckAudioMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    return GetInstance();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    CheckAudioMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->GetLoadState() == kLoadStateFailed)
        return SoundChannel();
    // The caller's own handle goes along because a one-channel sound that is already playing
    // replaces it with a handle to a newly opened sound.
    return instance->CreateChannel(*this, paused);
}

// ---- SoundHandleAPI ------------------------------------------------------------------------------

uint32_t SoundHandleAPI::GetLengthPCM() const
{
    CheckAudioMainThread("unsigned int SoundHandleAPI::GetLengthPCM() const");
    // Both tests are needed: while loading, m_Sound is null or a subsound that is not ready, and a
    // failed sound may still hold a kit pointer.
    if (m_LoadState != SoundHandle::kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    unsigned int length = 0;
    if (!ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM), "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)"))
        return 0;
    return length;
}

float SoundHandleAPI::GetLengthMS() const
{
    CheckAudioMainThread("float SoundHandleAPI::GetLengthMS() const");
    if (m_LoadState != SoundHandle::kLoadStateLoaded || m_Sound == nullptr)
        return 0.0f;
    unsigned int length = 0;
    if (!ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->getLength(&length, FMOD_TIMEUNIT_MS), "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)"))
        return 0.0f;
    return static_cast<float>(length);
}

int32_t SoundHandleAPI::GetNumChannels() const
{
    CheckAudioMainThread("int SoundHandleAPI::GetNumChannels() const");
    if (m_LoadState != SoundHandle::kLoadStateLoaded || m_Sound == nullptr)
        return 0;
    int channels = 0;
    if (!ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->getFormat(nullptr, nullptr, &channels, nullptr), "instance->m_Sound->getFormat(NULL, NULL, &channels, NULL)"))
        return 0;
    return channels;
}

// Checks run from cheap to costly: stream mode, sharing, sample format, then length. After them
// the region is locked, converted sample by sample from float to the sound's own format and
// unlocked. Count and offset are in frames, so a stereo sound reads two floats per frame.
bool SoundHandleAPI::SetData(const float* samples, uint32_t count, uint32_t offset)
{
    CheckAudioMainThread("bool SoundHandleAPI::SetData(const float *, unsigned int, unsigned int)");
    if (m_Sound == nullptr)
        return false;
    const int32_t clipID = InstanceIDOf(GetClip());
    if ((m_Mode & FMOD_CREATESTREAM) != 0)
    {
        ErrorStringObject("Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read callback was "
                          "provided, the 'stream' argument must be false. For a disk-based AudioClip changing the load type to DecompressOnLoad "
                          "on the AudioClip will allow modification of the data.",
                          clipID);
        return false;
    }
    // A shared kit sound may be in use through several GetHandle requests, and writing to it would
    // change what each of them plays.
    if ((m_HandleFlags & SoundHandle::kFlagShared) != 0)
    {
        ErrorStringObject("Cannot set data on shared sample", clipID);
        return false;
    }
    // The default matters: if getFormat fails, the failure is only reported, format stays NONE and
    // the next test refuses the write.
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, bits = 0;
    ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->getFormat(nullptr, &format, &channels, &bits),
                      "instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample)");
    if (format != FMOD_SOUND_FORMAT_PCM8 && format != FMOD_SOUND_FORMAT_PCM16 && format != FMOD_SOUND_FORMAT_PCM24 &&
        format != FMOD_SOUND_FORMAT_PCMFLOAT)
    {
        ErrorStringObject("Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.", clipID);
        return false;
    }
    // Starts at 0 so that a failed getLength cuts the count to 0 instead of comparing against
    // garbage.
    unsigned int length = 0;
    ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM), "instance->m_Sound->getLength(&clipSampleCount, FMOD_TIMEUNIT_PCM)");
    if (count > length)
    {
        const SampleClip* clip = GetClip();
        WarningStringObject(FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded", clip != nullptr ? clip->GetName() : "[UNLOADED]",
                                         static_cast<int>(count - length))
                                .c_str(),
                            clipID);
        count = length;
    }
    // For example 16 bits give 2 bytes. The next test also protects the divisions by
    // bytesPerSample in the write loops.
    const int32_t bytesPerSample = bits / 8;
    if (bytesPerSample <= 0 || channels <= 0)
        return false;
    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstLength = 0, secondLength = 0;
    // Frames to bytes: offset 100 in a stereo 16-bit sound is 100 * 2 * 2 = 400 bytes. The product
    // is formed in 64 bits.
    const uint64_t offsetBytes = static_cast<uint64_t>(offset) * channels * bytesPerSample;
    const uint64_t lengthBytes = static_cast<uint64_t>(count) * channels * bytesPerSample;
    // The kit answers with two regions when the range runs past the end of the buffer, the second
    // starting at the sound's beginning. In a mono 16-bit sound of 1000 frames, offset 900 and
    // count 200 give 200 bytes at the end and 200 at the start.
    if (!ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->lock(static_cast<unsigned int>(offsetBytes), static_cast<unsigned int>(lengthBytes), &first, &second, &firstLength, &secondLength),
                           "result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)"))
        return false;
    // Counts single samples, not frames. The variable written runs on through both loops, so the
    // second region continues in the input where the first one stopped, and neither loop reads
    // past total.
    const size_t total = static_cast<size_t>(count) * channels;
    size_t written = 0;
    for (size_t i = 0; i < firstLength / bytesPerSample && written < total; ++i, ++written)
        WriteSample(static_cast<uint8_t*>(first) + i * bytesPerSample, samples[written], bytesPerSample);
    if (second != nullptr)
        for (size_t i = 0; i < secondLength / bytesPerSample && written < total; ++i, ++written)
            WriteSample(static_cast<uint8_t*>(second) + i * bytesPerSample, samples[written], bytesPerSample);
    // The kit needs exactly the pointers and lengths lock returned. A failure here is reported,
    // yet the call still answers true because the samples were written.
    ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->unlock(first, second, firstLength, secondLength), "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
    return true;
}

// ---- SoundHandle::Instance -------------------------------------------------------------------

SoundHandle::Instance::Instance(FMOD_MODE mode, SampleClip* clip)
{
    // The list node must know its owner before the manager links it, because walking the lists
    // goes from node to instance.
    m_ManagerNode.SetOwner(this);
    m_UserData = MakeSoundUserData(kSoundUserDataHandleInstance, this);
    m_Mode = mode;
    // For a blocking open the state is provisional: IntegrateFMODSound overwrites it once the
    // instance reaches the main thread.
    m_LoadState = (mode & FMOD_NONBLOCKING) != 0 ? SoundHandle::kLoadStateLoadingContainer : SoundHandle::kLoadStateLoading;
    // Holds the clip's weak record, not the clip, so a sound never keeps its clip alive. Once the
    // clip is destroyed GetClip reads null, while the record stays valid until the release in the
    // destructor.
    if (clip != nullptr && clip->GetWeakHolder() != nullptr)
    {
        m_Clip = clip->GetWeakHolder();
        m_Clip->Retain();
    }
    // The reference this creates is the instance's own. A count of 1 therefore means that no
    // handle is left.
    m_WeakRecord = SoundHandle::SharedData::Create(this, kMemAudio);
}

// Also on the loading thread, for an instance whose open failed there (it has no channel then).
SoundHandle::Instance::~Instance()
{
    // Handles read empty first, so that the channels going below do not hand this instance back.
    if (m_WeakRecord != nullptr)
        m_WeakRecord->Clear();
    // Takes the first node afresh each round because deleting the record changes the list. A
    // channel whose stop was already requested is not stopped again, only deleted.
    while (AudioListNode<SoundChannelInstance>* node = m_Channels.FirstNode())
    {
        SoundChannelInstance* channel = node->GetOwner();
        if (!channel->IsStopRequested())
        {
            channel->Stop();
            // The kit tells of the end only in its next update: the record goes now, and the end
            // callback of the stopped kit channel finds no record.
            if (FMOD::Channel* kit = channel->GetFMODChannel())
                kit->setUserData(nullptr);
        }
        DeleteAudioRecord(channel);
    }
    // Null here if Dispose ran before, which cleared the record and gave the reference back.
    if (m_WeakRecord != nullptr)
        m_WeakRecord->Release();
    m_WeakRecord = nullptr;
    // One release is enough and two would be wrong: while m_FSB is set, m_Sound is a subsound
    // owned by that container and goes with it. m_Sound is released directly only when it is the
    // opened sound itself.
    if (m_FSB != nullptr)
        ORVEX_FMOD_REPORT(kManagerSourcePath, m_FSB->release(), "m_FSB->release()");
    else if (m_Sound != nullptr)
        ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->release(), "m_Sound->release()");
    m_FSB = m_Sound = nullptr;
    m_ManagerNode.Unlink();
    m_Channels.clear();
    m_DeferredChannels.clear();
    if (m_Clip != nullptr)
        m_Clip->Release();
    m_Clip = nullptr;
}

// Finds the subsound at m_SubsoundIndex, which must be set beforehand; m_FSB must not be null.
// Null tells the caller to play the opened sound itself. That covers a sound without subsounds and
// an index the kit refuses, and the latter is not reported.
FMOD::Sound* SoundHandle::Instance::SelectSubsound()
{
    int subsounds = 0;
    ORVEX_FMOD_REPORT(kManagerSourcePath, m_FSB->getNumSubSounds(&subsounds), "sound->getNumSubSounds(&numSubSounds)");
    if (subsounds <= 0)
        return nullptr;
    FMOD::Sound* subsound = nullptr;
    if (m_FSB->getSubSound(m_SubsoundIndex, &subsound) != FMOD_OK)
        return nullptr;
    return subsound;
}

// Advances the load by at most one state per call. A container with a subsound needs two calls,
// container to subsound and subsound to loaded; a plain sound needs one. A failed state query
// changes nothing, so the next call asks again.
void SoundHandle::Instance::UpdateLoadState()
{
    if (m_LoadState == SoundHandle::kLoadStateLoading)
    {
        if (m_Sound == nullptr)
            return;
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        if (m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // The subsound is a kit object of its own and does not carry the user data given when
            // the container was opened, so it is set once the subsound is ready.
            ORVEX_FMOD_REPORT(kManagerSourcePath, m_Sound->setUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
            m_LoadState = SoundHandle::kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = SoundHandle::kLoadStateFailed;
    }
    else if (m_LoadState == SoundHandle::kLoadStateLoadingContainer)
    {
        if (m_FSB == nullptr)
            return;
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        if (m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // With a subsound, the container stays in m_FSB as its owner and the subsound must
            // become ready in turn. Without one, the opened sound moves to m_Sound and m_FSB is
            // emptied, which keeps the destructor's choice of what to release right.
            if (FMOD::Sound* subsound = SelectSubsound())
            {
                m_Sound = subsound;
                m_LoadState = SoundHandle::kLoadStateLoading;
            }
            else
            {
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = SoundHandle::kLoadStateLoaded;
            }
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = SoundHandle::kLoadStateFailed;
    }
}

// Three outcomes: a loaded sound starts a paused kit channel at once; a loading one gets a record
// in the deferred list, which SoundManager::Update starts later; a one-channel sound already in
// use hands the request to a second instance. A record is linked into m_Channels in each case
// where it is returned.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == SoundHandle::kLoadStateFailed)
        return SoundChannel();
    SoundManager* manager = FindSoundManager();
    if (m_Disposed || manager == nullptr)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SampleClip* clip = GetClip();
    if ((m_HandleFlags & SoundHandle::kFlagOneChannel) != 0 && !m_Channels.empty())
    {
        // The one-channel sound is playing: the next channel plays a kit sound of its own.
        SoundHandle other = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_HandleFlags, clip, true);
        SoundHandle::Instance* instance = other.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        if (instance->GetLoadState() == SoundHandle::kLoadStateFailed)
        {
            manager->DisposeSound(instance);
            return SoundChannel();
        }
        // Repoints the caller's handle so that it refers to the sound its new channel plays, not
        // the one still busy.
        handle = other;
        // This recursion ends after one step: the new instance has no channels yet, so the
        // one-channel branch is not taken again.
        if (instance->GetLoadState() == SoundHandle::kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        // The record must hold the new sound, so it is created from the handle after the switch.
        // It waits in both lists: one to be started after loading, one so that stopping or
        // destroying the sound reaches it.
        SoundChannel waiting = SoundChannel::Create(handle, paused);
        SoundChannelInstance* record = waiting.GetInstance();
        instance->m_DeferredChannels.push_back(record->m_DeferredNode);
        instance->m_Channels.push_back(record->m_HandleNode);
        return waiting;
    }
    // Gives the channel record a handle to this sound to be created with; the caller's handle is
    // left as it is.
    SoundHandle self(this);
    if (m_LoadState == SoundHandle::kLoadStateLoaded)
    {
        SoundChannel channel = SoundChannel::Create(self, paused);
        SoundChannelInstance* record = channel.GetInstance();
        FMOD::Channel* kit = nullptr;
        const FMOD_RESULT result = SoundManager::PlayPaused(m_Sound, &kit);
        if (result == FMOD_OK && kit != nullptr)
        {
            record->SetFMODChannel(kit);
            m_Channels.push_back(record->m_HandleNode);
            return channel;
        }
        SoundManager::ReportPlayFailure(result, InstanceIDOf(clip));
        if (result == FMOD_ERR_NOTREADY)
        {
            m_DeferredChannels.push_back(record->m_DeferredNode);
            m_Channels.push_back(record->m_HandleNode);
            return channel;
        }
        // The record was never linked to this sound or given a kit channel, so it is destroyed at
        // once and the caller receives an empty handle.
        DeleteAudioRecord(record);
        return SoundChannel();
    }
    SoundChannel waiting = SoundChannel::Create(self, paused);
    SoundChannelInstance* record = waiting.GetInstance();
    m_DeferredChannels.push_back(record->m_DeferredNode);
    m_Channels.push_back(record->m_HandleNode);
    return waiting;
}

// Called after a handle is dropped. With a single handle the count is 2; dropping it leaves 1, the
// instance's own reference, and the sound is handed to the manager for disposal.
void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    if (m_WeakRecord == nullptr || m_WeakRecord->GetRefCount() != 1)
        return;
    // A sound that is still opening is left in the pending list, where Update goes on polling it.
    if (m_LoadState != SoundHandle::kLoadStateLoaded && m_LoadState != SoundHandle::kLoadStateFailed)
        return;
    if (SoundManager* manager = FindSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    CheckAudioMainThread("void SoundHandle::Instance::Dispose()");
    // Keeps the count above 1 while the channels stop, so a handle dropped on the way does not
    // start a second disposal. When it goes out of scope the record is already cleared, so its
    // Drop finds no instance.
    SoundHandle keep(this);
    for (SoundChannelInstance& channel : m_Channels)
        channel.Stop();
    if (m_WeakRecord != nullptr)
    {
        // Every handle reads empty from now on; the instance drops its own reference.
        m_WeakRecord->Clear();
        m_WeakRecord->Release();
        m_WeakRecord = nullptr;
    }
    // The instance itself lives on in the disposed list; Update deletes it once its load has
    // finished or failed.
    if (SoundManager* manager = FindSoundManager())
        manager->DisposeSound(this);
}

// ---- SoundManager -----------------------------------------------------------------------------

SoundManager::SoundManager()
{
    // The callback list keeps a plain function, so a static method is registered and finds the
    // manager itself. The destructor must unregister the same function.
    GetGlobalCallbacks().spareHook34.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().spareHook34.Unregister(&SoundManager::OnExitPlayModeStatic);
    FMOD::System* system = GetAudioKitSystem();
    // Sounds still opening are driven to an end first: each round moves the load states on and
    // lets the kit work. Without a kit system no load can finish, so one round is enough.
    while (!m_Pending.empty())
    {
        Update();
        if (system != nullptr)
            system->update();
        if (system == nullptr)
            break;
    }
    // Disposing moves the current instance out of m_Loaded during the walk. The flush that follows
    // does the actual deletion, before the lists are cleared.
    for (SoundHandle::Instance& instance : m_Loaded)
        DisposeSound(&instance);
    FlushDisposedSounds();
    m_Channels.clear();
    m_ModifiedClips.clear();
    m_Pending.clear();
    m_Loaded.clear();
}

// Opens a kit sound and wraps it in an instance that is in no list yet. On success the caller owns
// it and must pass it to the manager on the main thread; on failure the record is deleted, out
// stays null and the kit's error is returned.
FMOD_RESULT SoundManager::CreateInstance(SoundHandle::Instance** out, const char* nameOrData, FMOD_MODE mode, SampleClip* clip, uint32_t length,
                                         uint32_t offset, FMOD_CREATESOUNDEXINFO* info)
{
    // No main-thread check: the loading thread opens the sounds of preloaded clips here. Nothing
    // of the manager's lists is touched until the main thread integrates the instance.
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    FMOD::System* system = GetAudioKitSystem();
    if (system == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    FMOD_CREATESOUNDEXINFO local{};
    // Length and offset count only when no info is given; a caller with its own info puts them
    // there. That info is written to below, so it cannot be shared between threads.
    if (info == nullptr)
    {
        local.cbsize = sizeof(local);
        local.length = length;
        local.fileoffset = offset;
        if ((mode & FMOD_NONBLOCKING) == 0)
            local.suggestedsoundtype = FMOD_SOUND_TYPE_CONTAINER;
        info = &local;
    }
    SoundHandle::Instance* instance = NewAudioRecord<SoundHandle::Instance>(mode, clip);
    info->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(nameOrData, mode, info, &sound);
    // The suggested type was a guess to speed up the open. If the format does not match, a second
    // attempt lets the kit detect the type by itself.
    if (result == FMOD_ERR_FORMAT)
    {
        info->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(nameOrData, mode, info, &sound);
    }
    if (result != FMOD_OK)
    {
        // The name of a sound opened from memory or a stream is not text.
        const bool nameIsText = (mode & (FMOD_OPENMEMORY | FMOD_OPENUSER)) == 0 && info->useropen == nullptr;
        ErrorString(FormatString("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", nameIsText && nameOrData != nullptr ? nameOrData : "(memory)",
                                 FMODErrorText(result))
                        .c_str());
        // No sound was made: nothing of the kit to release, no channel, no list.
        DeleteAudioRecord(instance);
        return result;
    }
    // The opened sound is first stored as a container whatever it is. Whether a subsound or the
    // sound itself plays is settled during integration or loading.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return FMOD_OK;
}

// Takes an instance from CreateInstance into the manager's lists, main thread only. A blocking
// open is resolved here straight to loaded; a non-blocking one goes to the pending list for Update
// to poll.
SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int32_t subsoundIndex,
                                             SoundHandle::LoadState state)
{
    CheckAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    if (instance == nullptr)
        return SoundHandle();
    // Must come before SelectSubsound, which reads the index from the instance.
    instance->m_SubsoundIndex = subsoundIndex;
    if (state == SoundHandle::kLoadStateLoadingContainer && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        FMOD::Sound* subsound = instance->m_FSB != nullptr ? instance->SelectSubsound() : nullptr;
        if (subsound != nullptr)
            instance->m_Sound = subsound;
        else
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_HandleFlags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        ORVEX_FMOD_REPORT(kManagerSourcePath, instance->m_Sound->setUserData(&instance->m_UserData), "instance->m_Sound->setUserData(&instance->m_UserData)");
    if (state == SoundHandle::kLoadStateLoaded)
        m_Loaded.push_back(instance->m_ManagerNode);
    else
        m_Pending.push_back(instance->m_ManagerNode);
    // The loop end is shifted by the same 2112 frames as the start: a clip of 2 s at 44100 Hz has
    // 88200 frames and loops from 2112 to 90312.
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound != nullptr)
        if (SampleClip* clip = instance->GetClip(); clip != nullptr && clip->GetCompressionFormat() == 7)
            // The codec's first 2112 frames are its priming: playback skips them.
            sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, static_cast<unsigned int>(clip->m_Length * static_cast<float>(clip->m_Frequency) + 2112.0f),
                                 FMOD_TIMEUNIT_PCM);
    // The returned handle brings the count to 2. If the caller ignores it, a loaded sound is
    // disposed of right away.
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int32_t subsoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
    // Reuse needs the same resource, subsound index and mode, plus the shared flag; the clip is
    // not compared. Sounds still pending are not searched. forceNew skips the search, which a busy
    // one-channel sound relies on to get a kit sound of its own.
    if (!forceNew)
        for (SoundHandle::Instance& instance : m_Loaded)
            if (instance.m_Resource == resource && instance.m_SubsoundIndex == subsoundIndex && instance.m_Mode == mode &&
                (instance.m_HandleFlags & SoundHandle::kFlagShared) != 0)
                return SoundHandle(&instance);
    SoundHandle::Instance* instance = nullptr;
    if (CreateInstance(&instance, resource.m_Source.c_str(), mode, clip, static_cast<uint32_t>(resource.m_Size), static_cast<uint32_t>(resource.m_Offset),
                       nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subsoundIndex, SoundHandle::kLoadStateLoadingContainer);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, SoundHandle& out, uint32_t flags,
                                              SampleClip* clip)
{
    CheckAudioMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = CreateInstance(&instance, nameOrData, mode, clip, 0, 0, info);
    if (result != FMOD_OK)
    {
        out = SoundHandle();
        return result;
    }
    // The opened sound is what plays, so it moves to m_Sound and no subsound is looked for; the
    // index is -1 and the state is loaded from the start.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return FMOD_OK;
}

// Takes over the instance in every case where it holds a kit sound: it is either integrated or
// deleted, so the caller must use the returned handle and not the pointer afterwards.
SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    (void)clip;
    if (instance == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    for (SoundHandle::Instance& loaded : m_Loaded)
        if (loaded.m_LoadState == SoundHandle::kLoadStateLoaded && loaded.m_Sound == sound)
        {
            // The kit sound belongs to the instance found: the given record goes without it.
            instance->m_FSB = instance->m_Sound = nullptr;
            DeleteAudioRecord(instance);
            return SoundHandle(&loaded);
        }
    // Puts the sound back in the container slot, whichever slot it came from, because integration
    // looks for subsounds through m_FSB.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingContainer);
}

FMOD_RESULT SoundManager::PlayPaused(FMOD::Sound* sound, FMOD::Channel** channel)
{
    FMOD::System* system = GetAudioKitSystem();
    if (system == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    // Starts paused so that volume, position and other parameters can be set before anything is
    // heard.
    return system->playSound(FMOD_CHANNEL_FREE, sound, true, channel);
}

// Running out of channels and a busy stream are warnings, since they depend on load; anything else
// is an error.
void SoundManager::ReportPlayFailure(FMOD_RESULT result, int32_t clipInstanceID)
{
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", clipInstanceID);
    else if (result == FMOD_ERR_NOTREADY)
        WarningStringObject(FormatString("Streaming system overload -- deferring playback. FMOD Error: %s", FMODErrorText(result)).c_str(), clipInstanceID);
    else
        ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", FMODErrorText(result)).c_str(), clipInstanceID);
}

void SoundManager::UpdateChannels()
{
    CheckAudioMainThread("void SoundManager::UpdateChannels()");
    for (SoundChannelInstance& channel : m_Channels)
        channel.Update();
}

// One step of the manager: update the channels, advance pending loads and start their waiting
// channels, then delete disposed sounds whose load has ended. The loops move or delete the element
// they stand on, so the list walk must tolerate that.
void SoundManager::Update()
{
    CheckAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    for (SoundHandle::Instance& instance : m_Pending)
    {
        instance.UpdateLoadState();
        if (instance.m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            if (!instance.m_DeferredChannels.empty())
            {
                // Stays false when each waiting channel was stopped before the load finished.
                // Nobody wants to hear the sound then, and it is disposed of below.
                bool wanted = false;
                for (SoundChannelInstance& channel : instance.m_DeferredChannels)
                {
                    if (channel.IsStopRequested())
                    {
                        channel.m_DeferredNode.Unlink();
                        continue;
                    }
                    wanted = true;
                    FMOD::Channel* kit = nullptr;
                    const FMOD_RESULT result = PlayPaused(instance.m_Sound, &kit);
                    if (result == FMOD_OK && kit != nullptr)
                    {
                        // The kit channel must be assigned first, as the replay needs it. The
                        // pause state comes last, so the channel is not heard before its buffered
                        // values and volume are in place.
                        channel.SetFMODChannel(kit);
                        channel.ApplyBufferedParameters();
                        channel.UpdateVolume();
                        channel.UpdatePauseState();
                        channel.m_DeferredNode.Unlink();
                    }
                    else
                        ReportPlayFailure(result, InstanceIDOf(instance.GetClip()));
                }
                if (!wanted)
                {
                    DisposeSound(&instance);
                    // Skips the push below, which would pull the sound back out of the disposed
                    // list.
                    continue;
                }
            }
            m_Loaded.push_back(instance.m_ManagerNode);
        }
        else if (instance.m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(&instance);
    }
    // A disposed sound that is still loading is polled on, not deleted. Starting from a ready
    // container with a ready subsound it takes three passes: to the subsound, to loaded, then
    // deletion.
    for (SoundHandle::Instance& instance : m_Disposed)
    {
        if (instance.m_LoadState == SoundHandle::kLoadStateLoaded || instance.m_LoadState == SoundHandle::kLoadStateFailed)
            DeleteAudioRecord(&instance);
        else
            instance.UpdateLoadState();
    }
}

// Only marks and moves the sound; Update deletes it. An instance has one manager node, so linking
// it here takes it out of the pending or loaded list. The flag makes a second call harmless.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    CheckAudioMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance == nullptr || instance->m_Disposed)
        return;
    m_Disposed.push_back(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

void SoundManager::FlushDisposedSounds()
{
    CheckAudioMainThread("void SoundManager::FlushDisposedSounds()");
    if (m_Disposed.empty())
        return;
    // One pass comes first without sleeping, which is enough when the disposed sounds have already
    // loaded or failed.
    FMOD::System* system = GetAudioKitSystem();
    Update();
    if (system != nullptr)
        system->update();
    // Blocks the main thread until the list is empty, polling about every 10 ms while the kit
    // finishes its opens. Without a kit system it does not wait, as no load could end.
    while (!m_Disposed.empty() && system != nullptr)
    {
        SleepSeconds(0.01);
        Update();
        system->update();
    }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    CheckAudioMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    // The clip itself carries the list node, so registering allocates nothing, and UnloadClip
    // unlinks it.
    if (clip != nullptr)
        m_ModifiedClips.push_back(clip->GetModifiedClipNode());
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    CheckAudioMainThread("void SoundManager::UnloadClip(SampleClip *)");
    if (clip == nullptr)
        return;
    for (AudioList<SoundHandle::Instance>* list : { &m_Pending, &m_Loaded })
        for (SoundHandle::Instance& instance : *list)
        {
            SampleClip* owner = instance.GetClip();
            // A sound whose clip object is gone is matched by its resource instead, so it does not
            // keep the same data open.
            if (owner == clip || (owner == nullptr && instance.m_Resource == clip->GetResource()))
                instance.Dispose();
        }
    // Waits until the kit sounds are really released, not just marked. This covers sounds disposed
    // of earlier for other clips too.
    FlushDisposedSounds();
    clip->GetModifiedClipNode().Unlink();
}

// Replaces the audio data of the registered clips: those that preload read theirs again, the
// others just drop it.
void SoundManager::OnExitPlayMode()
{
    CheckAudioMainThread("void SoundManager::OnExitPlayMode()");
    for (SampleClip& clip : m_ModifiedClips)
    {
        if (clip.m_PreloadAudioData)
            clip.ReloadFromDisk();
        else
            clip.UnloadAudioData();
    }
}

// The registered callback has no object, so it looks the manager up and does nothing if there is
// none.
void SoundManager::OnExitPlayModeStatic()
{
    CheckAudioMainThread("static void SoundManager::OnExitPlayModeStatic()");
    if (SoundManager* manager = FindSoundManager())
        manager->OnExitPlayMode();
}
