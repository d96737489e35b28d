// The sound manager: the layer between audio clips and the kit's sounds. It opens kit sounds
// from resource files and memory, follows their non-blocking loads, hands out counted handles,
// starts the channels that waited for a sound to load, releases a sound some time after its
// last handle went, and puts clips that scripts loaded or unloaded back as they were stored when
// play mode ends. One per running kit, made and deleted by the audio manager. Main thread, except
// CreateInstance, which the clips' loading-thread step calls.
#pragma once

#include "Runtime/Audio/sound/SoundChannel.h"

class SampleClip;

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int32_t subsoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip, bool forceNew);
    FMOD_RESULT CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, SoundHandle& out, uint32_t flags,
                                    SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    // Opens a kit sound into a new instance (any thread: it touches no list). Without creation
    // info a zeroed record with the length, the offset and, for a blocking mode, the suggested
    // container type is used; an unsupported format is tried once more without a suggestion.
    static FMOD_RESULT CreateInstance(SoundHandle::Instance** out, const char* nameOrData, FMOD_MODE mode, SampleClip* clip, uint32_t length,
                                      uint32_t offset, FMOD_CREATESOUNDEXINFO* info);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int32_t subsoundIndex,
                                   SoundHandle::LoadState state);

    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();

    void RegisterModifiedClip(SampleClip* clip);
    void UnloadClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    AudioList<SoundChannelInstance>& GetChannels() { return m_Channels; }
    AudioList<SoundHandle::Instance>& GetPendingSounds() { return m_Pending; }
    AudioList<SoundHandle::Instance>& GetLoadedSounds() { return m_Loaded; }
    AudioList<SoundHandle::Instance>& GetDisposedSounds() { return m_Disposed; }
    AudioList<SampleClip>& GetModifiedClips() { return m_ModifiedClips; }

    // A kit sound with its user data, the first attempt of a play; shared by the two places that
    // start a channel on a loaded sound.
    static FMOD_RESULT PlayPaused(FMOD::Sound* sound, FMOD::Channel** channel);
    // The warning or error of a failed play (10: out of channels; 54: streaming overload).
    static void ReportPlayFailure(FMOD_RESULT result, int32_t clipInstanceID);

private:
    AudioList<SoundChannelInstance> m_Channels;
    AudioList<SoundHandle::Instance> m_Pending;
    AudioList<SoundHandle::Instance> m_Loaded;
    AudioList<SoundHandle::Instance> m_Disposed;
    AudioList<SampleClip> m_ModifiedClips;
};

// The audio manager's sound manager (null while the kit is stopped); the main-thread check.
SoundManager* GetSoundManager();
// The same without the check (for records that exist only while the kit runs).
SoundManager* FindSoundManager();
// The running kit system, or null.
FMOD::System* GetAudioKitSystem();
