// Sound channels: the engine's record of one kit voice (a sound, a custom unit or a video's
// audio), held by callers through SoundChannel, a weak handle that reads empty the moment the
// record goes. The record exists before its kit channel does: until the sound manager hands it
// one, every parameter set is buffered and replayed onto the kit channel in one fixed order. The
// record owns the volume and pitch factors of its source, receives the kit's end callback and
// destroys itself when its kit channel ends. Main thread only.
#pragma once

#include "Runtime/Audio/sound/SoundHandle.h"

#include <cstdint>

class AudioSource;

// Test hook: called before every kit call the channel layer makes, with the call's name (the
// kit's method name, "setMute", ...). Null in the program.
typedef void (*KitChannelCallTrace)(FMOD::Channel* channel, const char* call);
void SetKitChannelCallTrace(KitChannelCallTrace trace);

class SoundChannelSharedDefs
{
public:
    virtual ~SoundChannelSharedDefs() = default;
};

class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    // Values set while no kit channel is assigned, replayed when one is.
    struct ParameterBuffer
    {
        // mask3D bits
        enum : uint16_t
        {
            k3DPosition = 1 << 0,
            k3DVelocity = 1 << 1,
            k3DConeOrientation = 1 << 2,
            k3DDopplerLevel = 1 << 6,
            k3DMinDistance = 1 << 7,
            k3DMaxDistance = 1 << 8,
            k3DPanLevel = 1 << 9,
            k3DSpread = 1 << 10,
            k3DChannelGroup = 1 << 12,
        };
        // mask bits (delay high words of types 0-3 in bits 0-3, low words in bits 4-7)
        enum : uint16_t
        {
            kDelayHigh = 1 << 0,
            kDelayLow = 1 << 4,
            kPan = 1 << 8,
            kPositionPCM = 1 << 9,
            kPriority = 1 << 11,
            kReverbProperties = 1 << 12,
            kMute = 1 << 13,
            kLoop = 1 << 14,
            kPending = 1 << 15,
        };

        FMOD_VECTOR position;
        FMOD_VECTOR velocity;
        FMOD_VECTOR coneOrientation;
        float dopplerLevel;
        float minDistance;
        float maxDistance;
        float panLevel;
        float spread;
        FMOD::ChannelGroup* channelGroup;
        uint32_t delayHigh[4];
        uint32_t delayLow[4];
        float pan;
        uint32_t positionPCM;
        int32_t priority;
        FMOD_REVERB_CHANNELPROPERTIES reverbProperties;
        bool mute;
        bool loop;
        uint16_t mask3D;
        uint16_t mask;

        // Replays every marked value onto the kit channel in the fixed order and clears the
        // marks (failures are reported and cleared all the same).
        void Apply(FMOD::Channel* channel);
    };

    enum : uint32_t
    {
        kFlagOneShot = 1, // the one-shot volume scale applies
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    ~SoundChannelInstance() override;
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // Parameter operations: stored, then sent to the kit channel when there is one (its result
    // answered, a failure reported), else marked for the replay (0 answered).
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT set3DConeOrientation(const FMOD_VECTOR* orientation);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, uint32_t high, uint32_t low);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int32_t priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetPositionPCM(uint32_t samples);
    FMOD_RESULT SetLoop(bool loop);

    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, uint32_t* high, uint32_t* low) const;
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);

    void SetFMODChannel(FMOD::Channel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();

    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }
    // Waiting in its sound's deferred list.
    bool IsDeferred() const { return m_DeferredNode.IsLinked(); }
    bool IsStopRequested() const { return m_StopRequested; }
    WeakPtr<SoundChannelInstance>::SharedData* GetWeakRecord() const { return m_WeakRecord; }

    // Set by the owner, which then calls the matching update.
    float m_Volume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    AudioSource* m_Owner = nullptr;
    uint32_t m_Flags = 0;

private:
    friend class SoundManager;
    friend class SoundHandle;

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;

public:
    // The sound's channel list, its deferred list and the sound manager's list of all channels.
    AudioListNode<SoundChannelInstance> m_HandleNode;
    AudioListNode<SoundChannelInstance> m_DeferredNode;
    AudioListNode<SoundChannelInstance> m_ManagerNode;

private:
    bool m_StopRequested = false;
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakRecord = nullptr;
};

// A weak handle to a channel record.
class SoundChannel
{
public:
    typedef WeakPtr<SoundChannelInstance>::SharedData SharedData;

    SoundChannel() = default;
    explicit SoundChannel(SharedData* data);
    SoundChannel(const SoundChannel& other) : SoundChannel(other.m_Data) {}
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    // A new record for the sound (empty handle for units and video), created paused or not.
    static SoundChannel Create(const SoundHandle& sound, bool paused);

    // The main-thread check, then the record (null once it is gone).
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Data != nullptr ? static_cast<SoundChannelInstance*>(m_Data->Get()) : nullptr; }
    bool IsValid() const { return GetInstance() != nullptr; }
    explicit operator bool() const { return IsValid(); }
    bool operator==(const SoundChannel& other) const { return m_Data == other.m_Data; }
    bool operator!=(const SoundChannel& other) const { return m_Data != other.m_Data; }
    SharedData* GetSharedData() const { return m_Data; }

    // Abandons the record: every handle to it reads empty from now on.
    void ClearInstance();
    void Release() { *this = SoundChannel(); }

private:
    SharedData* m_Data = nullptr;
};
