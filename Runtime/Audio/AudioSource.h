// The audio source (82): the component through which a scene is heard. It plays its clip on a
// main channel, any number of one-shot clips, a script filter as a sound of its own and the audio
// tracks of videos (sample feeds), all through a private pair of kit groups ("ASrcDryGroup",
// "ASrcWetGroup") routed to the audio manager's listener groups; its filter components' units
// sit in the wet group. Every frame (or fixed step) it places each channel in 3D and derives
// attenuation, blend, spread, pan, reverb send and Doppler pitch from its settings and curves.
// Main thread, except the sample feeds' read callback (the kit's mixer thread).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <atomic>
#include <cstdint>

struct AudioSpatializerData;

// One audio track of a video played through a source: a ring of interleaved floats that video
// playback writes and the "Video Audio" unit drains on the mixer thread. Counters only grow
// (wrapping at 2^32); a position is a counter masked with capacity - 1. Single producer, single
// consumer, no lock.
struct SampleFeed
{
    AudioListNode<SampleFeed> node;
    FMOD::DSP* dsp = nullptr;
    SoundChannel channel;
    uint8_t* storage = nullptr;
    bool ownsStorage = true;
    MemLabelIdentifier label = kMemVideo;
    uint32_t capacity = 0; // bytes, a power of two
    std::atomic<uint32_t> readCounter{ 0 };
    std::atomic<uint32_t> writeCounter{ 0 };
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    // Set on the main thread when the source goes, read by the writer on its own thread.
    std::atomic<bool> detached{ false };

    SampleFeed() : node(this) {}
    uint32_t FrameBytes() const { return channels * 4u; }
};

// The ring size of a feed: the largest power of two not above channels x rate x 8 - 1 bytes; 0
// when there is no such ring (no channels or no rate, or a size past 32 bits).
uint32_t ComputeSampleFeedCapacity(uint32_t channels, uint32_t sampleRate);
// The consumer side: fills frames x channels floats from the ring and zeros after what it held.
void ReadSampleFeed(SampleFeed& feed, float* output, uint32_t frames, uint32_t outChannels);
// The producer side (video playback): appends whole frames; answers the frames written. A
// detached feed takes nothing; frames that do not fit are dropped with a warning.
uint32_t WriteSampleFeed(SampleFeed& feed, const float* samples, uint32_t frames);
// Frees a feed's record (not its storage): the record is the video playback's memory, under its label.
void DeleteSampleFeedRecord(SampleFeed* feed);

class AudioSource : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
public:
    static constexpr int32_t kClassID = 82;
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioSource";
    static constexpr const char* kDisabledWarning = "Can not play a disabled audio source";

    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    explicit AudioSource(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioSource() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // Registers the "OnDidAddComponent" handler (the class's set-up).
    static void InitializeClass();

    // ---- playing ----------------------------------------------------------------------------------
    // time 0: at the next audio update; negative: that many seconds later.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;

    // ---- settings ---------------------------------------------------------------------------------
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t priority);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    bool GetSpatialize() const { return m_Spatialize; }
    void SetSpatialize(bool spatialize);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int32_t mode) { m_RolloffMode = mode; }
    float GetPan2D() const { return m_Pan2D; }
    void SetPan2D(float pan) { m_Pan2D = pan; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    AnimationCurve& GetCustomCurve(int32_t which); // 0 rolloff, 1 pan level, 2 spread, 3 reverb-zone mix

    // ---- what the manager and the channels call ---------------------------------------------------
    void UpdatePauseState();
    void UpdateAllChannels3D();
    void UpdateChannel3D(SoundChannel& channel);
    void UpdateEffectActivity(bool force);
    // Into the output mixer group when one resolves (waking its mixer), else the manager's group.
    void ApplyOutputRouting();
    const PPtr<Object>& GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    void SetOutputAudioMixerGroup(const PPtr<Object>& group) { m_OutputAudioMixerGroup = group; }
    void RemoveChannel(const SoundChannel& channel);
    void SetupGroups();
    void ReleaseGroups();
    void AssignDSPs();
    void ApplyParameters();
    void CleanupIfSilent(bool ignoreFeeds);

    // Distance attenuation (clamped 0..1) at a distance, and at the current listener distance.
    float EvaluateRolloff(float distance) const;
    float ComputeDistanceAttenuation() const;
    static float RolloffCallback(FMOD_CHANNEL* channel, float distance);
    // A source curve at the listener distance d: its single key's value, or the value at d /
    // MaxDistance (the first key when MaxDistance is not above 0).
    float EvaluateCurveAtDistance(const AnimationCurve& curve, float distance) const;
    // The reverb room level of a reverb-zone mix value.
    static int32_t ReverbRoomLevel(float mix);
    // The Doppler pitch factor of a blend at a listener (position, velocity) for this source.
    float ComputeDopplerFactor(float blend, const Vector3f& position, const Vector3f& velocity, const Vector3f& listenerPosition,
                               const Vector3f& listenerVelocity) const;

    // ---- sample feeds (video playback) ------------------------------------------------------------
    SampleFeed* CreateSampleFeed(uint32_t channels, uint32_t sampleRate);
    void DestroySampleFeed(SampleFeed* feed);
    AudioList<SampleFeed>& GetSampleFeeds() { return m_SampleFeeds; }

    // ---- the manager's lists ----------------------------------------------------------------------
    AudioListNode<AudioSource>& GetPlayingNode() { return m_PlayingNode; }
    AudioListNode<AudioSource>& GetScheduledNode() { return m_ScheduledNode; }
    double GetScheduledTime() const { return m_ScheduledTime; }
    void SetScheduledTime(double time) { m_ScheduledTime = time; }
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    void SetHasScheduledStart(bool scheduled) { m_HasScheduledStart = scheduled; }
    SoundChannel& GetMainChannel() { return m_Channel; }
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    const AudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    bool IsLegacyData() const { return m_Legacy; }

    // Version-1 data keeps volume limits and a rolloff factor; the curve is rebuilt from them.
    void RebuildLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);

private:
    struct OneShot
    {
        AudioListNode<OneShot> node;
        SoundChannel channel;
        OneShot() : node(this) {}
    };

    bool IsActiveAndEnabledForAudio() const;
    void CollectFilterDSPs(dynamic_array<FMOD::DSP*>& out, bool create);
    bool PlayCustomFilter();
    void ForEachLiveChannel(void (*visit)(SoundChannelInstance& channel, void* context), void* context, bool withFeeds);
    void NormalizeCurveTimes(float scale);
    Vector3f GetWorldPosition() const;

public:
    // Serialized fields, in transfer order.
    PPtr<Object> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

private:
    void LeaveAudioLists();
    AudioList<OneShot> m_OneShots;
    AudioListNode<AudioSource> m_PlayingNode;
    SoundChannel m_Channel;
    AudioListNode<AudioSource> m_ScheduledNode;
    double m_ScheduledTime = 0.0;
    FMOD::ChannelGroup* m_DryGroup = nullptr;
    FMOD::ChannelGroup* m_WetGroup = nullptr;
    // The audibility factor the dry group last took (none yet: below every real factor).
    static constexpr float kAudibilityUnknown = -1.0f;
    float m_DryGroupAudibility = kAudibilityUnknown;
    bool m_HasScheduledStart = false;
    int32_t m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition;
    uint64_t m_PauseClock = 0;
    uint32_t m_StartSample = 0;
    bool m_UserPause = true;
    FMOD::DSP* m_PlayingDSP = nullptr;
    FMOD::DSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    AudioList<SampleFeed> m_SampleFeeds;
    bool m_Legacy = false;
};

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(4);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        if (!transfer.StoredVersionIsCurrent())
            m_Legacy = true;
        if (transfer.StoredVersionIs(1))
        {
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Align();
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            transfer.Align();
            RebuildLegacyRolloff(rolloffFactor, minVolume, maxVolume);
            m_RolloffMode = kRolloffCustom;
            return;
        }
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        if (transfer.StoredVersionIs(2) && m_MaxDistance > 0.0f)
            NormalizeCurveTimes(1.0f / m_MaxDistance);
}
