// Audio mixer assets: AudioMixer (240) submixes sounds through a tree of groups described by its
// compiled constant and played by its runtime; AudioMixerGroup (273) is the object an audio
// source sends its output into; AudioMixerSnapshot (272) names a set of parameter values. A
// mixer sits in the audio manager's list from its load, builds its runtime on first use
// (evaluating mute and solo and routing its master into another mixer's group or the manager's
// effects group), is updated every frame, applies snapshots and exposed parameter overrides,
// suspends itself when silent and wakes when a source plays into it. Main thread.
#pragma once

#include "Runtime/AnimationEvaluation/Allocator.h"
#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/mixer/AudioMixerGUID.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

namespace audiomixer
{
struct AudioMixerConstant;
struct AudioMixerRuntime;
} // namespace audiomixer

class AudioMixer;
class AudioMixerSnapshot;

// The six transfer operations, defined with the field lists in AudioMixer.cpp.
#define ORVEX_DECLARE_MIXER_TRANSFERS()                                        \
    void TransferSafeRead(transfer::SafeRead& t) override;                     \
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;                   \
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;           \
    void TransferStreamedRead(transfer::StreamedRead& t) override;             \
    void TransferTypeTree(transfer::TypeTree& t) override;                     \
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

class AudioMixerGroup : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
public:
    static constexpr int32_t kClassID = 273;

    explicit AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    // Made or instantiated at run time: a fresh identity.
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_MIXER_TRANSFERS()

    dynamic_array<PPtr<AudioMixerGroup>> m_Children;
    PPtr<AudioMixer> m_AudioMixer;
    audiomixer::MixerGUID m_GroupID;
};

class AudioMixerSnapshot : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
public:
    static constexpr int32_t kClassID = 272;

    explicit AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void AwakeAfterLoad(int32_t awakeMode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_MIXER_TRANSFERS()

    PPtr<AudioMixer> m_AudioMixer;
    audiomixer::MixerGUID m_SnapshotID;
};

class AudioMixer : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
public:
    static constexpr int32_t kClassID = 240;

    explicit AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioMixer() override;

    void CleanupBeforeDestroy() override;
    // (Re)joins the front of the audio manager's mixer list.
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_MIXER_TRANSFERS()

    // ---- the mixer's own operations ---------------------------------------------------------
    virtual void OnSnapshotApplied(AudioMixerSnapshot* snapshot);
    // Overrides an exposed parameter from the next update on; false (with a warning) for an
    // unknown name.
    virtual bool SetExposedFloat(const char* name, float value);
    virtual bool ClearExposedFloat(const char* name);
    virtual bool AllowExposedWrites();
    virtual void EmptyHook();
    virtual int32_t GetStartSnapshotIndex();
    virtual void OnRuntimeCreated();
    virtual void ResetToStartSnapshot();
    virtual void ClearAllExposedFloats();
    // Constants come only from serialized data: null.
    virtual audiomixer::AudioMixerConstant* GenerateConstant();

    // True when the runtime exists or was built now (audio on, a sound constant).
    bool EnsureRuntime();
    // Per frame from the audio manager, with the scaled or unscaled frame time (update mode).
    void Update(float deltaTime);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    // The kit group a source outputs into for a group of this mixer: the mute group when that
    // group is muted, null for a GUID the constant does not know.
    FMOD::ChannelGroup* GetGroupChannelGroup(const audiomixer::MixerGUID& group);
    // Resumes this mixer and every mixer down its output chain.
    void WakeUp();
    // A transition of time 0 to the snapshot.
    void ApplySnapshot(const PPtr<AudioMixerSnapshot>& snapshot);
    int32_t FindSnapshotIndex(AudioMixerSnapshot* snapshot);
    void ReleaseRuntime();
    void Unload();
    // Unloads every listed mixer whose output group belongs to `mixer`.
    static void UnloadDependentMixers(AudioMixer& mixer);
    void UpdateMuteSolo();
    void UpdateOutputChain();
    void RouteOutput();
    void RerouteSources();

    audiomixer::AudioMixerConstant* GetConstant() const { return m_Constant; }
    audiomixer::AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    // Hands the mixer a constant made in code (the mixer owns it from now on; it must come from
    // GetAllocator()); the check of a loaded constant runs on it.
    void SetConstant(audiomixer::AudioMixerConstant* constant);
    vudarav::memory::Allocator& GetAllocator() { return m_Allocator; }

    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = 0;

private:
    // Whether the audio manager says audio is off (or there is no kit): every runtime operation
    // is then silent and inert.
    bool IsInert() const;
    // EnsureRuntime, logging "Mixer is not initialized" when audio is on and it fails.
    bool NeedRuntime();
    // Whether following the output groups from this mixer comes back to it.
    bool OutputLoopsBack() const;
    void CheckConstant();

    vudarav::memory::VudaravAllocator m_Allocator;
    audiomixer::AudioMixerConstant* m_Constant = nullptr;
    audiomixer::AudioMixerRuntime* m_Runtime = nullptr;
    AudioListNode<AudioMixer> m_Node;
    bool m_ConstantSound = false;
    bool m_Unloading = false;
};
