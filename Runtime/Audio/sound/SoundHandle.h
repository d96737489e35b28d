// Sound handles: counted references to one kit sound the sound manager tracks. A handle is one
// pointer to the instance's weak record; it reads empty once the instance is gone. The instance
// holds the container sound it opened (m_FSB) and the sound that plays (m_Sound: a subsound of
// the container, or the opened sound), its load state, the clip it was opened for and the
// channels playing it. Main thread, except SoundManager::CreateInstance (any thread).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Threads/WeakPtr.h"

#include <cstdint>

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundHandleAPI;

class SoundHandle
{
public:
    enum LoadState : int32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingContainer = 1, // the container sound opens without blocking
        kLoadStateLoading = 2,          // the subsound is not ready yet
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    // Handle flags: bit 0 several GetHandle requests may share the sound; bit 1 one channel at a
    // time plays it (a second play opens another kit sound).
    enum : uint32_t
    {
        kFlagShared = 1,
        kFlagOneChannel = 2,
    };

    class Instance;
    typedef WeakPtr<Instance>::SharedData SharedData;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // The main-thread check, then the instance (null when empty).
    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const { return m_Data != nullptr ? static_cast<Instance*>(m_Data->Get()) : nullptr; }
    bool IsValid() const { return GetInstance() != nullptr; }
    bool operator==(const SoundHandle& other) const { return m_Data == other.m_Data; }
    bool operator!=(const SoundHandle& other) const { return m_Data != other.m_Data; }

    // A channel of the sound, created paused (empty for an empty handle or a failed sound).
    SoundChannel CreateChannel(bool paused);
    void Release() { *this = SoundHandle(); }

private:
    void Drop();
    SharedData* m_Data = nullptr;
};

// What callers do with a sound: its state, its length and channel count, its samples.
class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const { return m_LoadState; }
    // 0 unless loaded; a failed kit call gives 0.
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    int32_t GetNumChannels() const;
    // count frames of interleaved floats written at frame offset; false with the refusal logged.
    bool SetData(const float* samples, uint32_t count, uint32_t offset);

    FMOD::Sound* GetFMODSound() const { return m_Sound; }
    FMOD::Sound* GetFMODContainer() const { return m_FSB; }
    FMOD_MODE GetMode() const { return m_Mode; }
    uint32_t GetHandleFlags() const { return m_HandleFlags; }
    int32_t GetSubsoundIndex() const { return m_SubsoundIndex; }
    const StreamedResource& GetResource() const { return m_Resource; }
    SampleClip* GetClip() const { return m_Clip != nullptr ? static_cast<SampleClip*>(m_Clip->Get()) : nullptr; }
    bool IsDisposed() const { return m_Disposed; }
    AudioList<SoundChannelInstance>& GetChannels() { return m_Channels; }
    AudioList<SoundChannelInstance>& GetDeferredChannels() { return m_DeferredChannels; }
    const SoundUserDataGeneric& GetUserData() const { return m_UserData; }

protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;

    AudioListNode<SoundHandle::Instance> m_ManagerNode; // pending, loaded or disposed list
    SoundUserDataGeneric m_UserData;
    int32_t m_SubsoundIndex = -1;
    AudioList<SoundChannelInstance> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    SoundHandle::LoadState m_LoadState = SoundHandle::kLoadStateNone;
    FMOD_MODE m_Mode = 0;
    WeakPtrSharedData* m_Clip = nullptr; // a counted reference to the clip's weak record
    uint32_t m_HandleFlags = 0;
    StreamedResource m_Resource;
    AudioList<SoundChannelInstance> m_DeferredChannels;
    bool m_Disposed = false;
    SoundHandle::SharedData* m_WeakRecord = nullptr;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    // The load state of a non-blocking or blocking open, the mode and the clip (may be null).
    Instance(FMOD_MODE mode, SampleClip* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void UpdateLoadState();
    // A channel of this sound; `handle` (the caller's) may be pointed at another instance when
    // a one-channel sound is already playing.
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void ReleaseIfNotReferenced();
    // Forced: stops every channel and empties every handle at once.
    void Dispose();

    SoundHandle::SharedData* GetWeakRecord() const { return m_WeakRecord; }

private:
    friend class SoundManager;
    // The subsound to play of a loaded container (null when it has none).
    FMOD::Sound* SelectSubsound();
};
