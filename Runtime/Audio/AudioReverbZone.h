// Reverb: the table of the kit's 27 reverb presets, AudioReverbZone (167), a sphere of the
// kit's 3D reverb around its game object with inner and outer radii, and AudioReverbFilter
// (164), an audio filter over the kit's SFX reverb unit. Both take their values from a preset,
// or with preset 27 (user, and any number outside 0-26) from their own fields. The audio
// manager keeps the active zones, moves them every frame and re-creates their kit reverbs
// after a kit restart. Main thread.
#pragma once

#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/AudioFilter.h"

#include <cstdint>

constexpr int32_t kReverbPresetCount = 27;
constexpr int32_t kReverbPresetUser = 27;

// The record of a preset 0-26; null for any other number (user).
const FMOD_REVERB_PROPERTIES* GetReverbPreset(int32_t preset);

class AudioReverbZone : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
public:
    static constexpr int32_t kClassID = 167;

    explicit AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioReverbZone() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Every frame from the audio manager: the sphere follows the transform.
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // The properties handed to the kit: the preset's record, or the off record carrying the
    // zone's own thirteen values.
    FMOD_REVERB_PROPERTIES GetReverbProperties() const;
    void CopyPresetFields();
    void Apply();
    // The enable steps (after a kit restart): make the kit reverb, activate and apply it.
    void Activate();
    void ReleaseReverb();
    FMOD::Reverb* GetReverb() const { return m_KitReverb; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = 0;
    int32_t m_RoomHF = 0;
    int32_t m_RoomLF = 0;
    float m_DecayTime = 0.0f;
    float m_DecayHFRatio = 0.0f;
    int32_t m_Reflections = 0;
    float m_ReflectionsDelay = 0.0f;
    int32_t m_Reverb = 0;
    float m_ReverbDelay = 0.0f;
    float m_HFReference = 0.0f;
    float m_LFReference = 0.0f;
    float m_Diffusion = 0.0f;
    float m_Density = 0.0f;

private:
    AudioListNode<AudioReverbZone> m_Node;
    FMOD::Reverb* m_KitReverb = nullptr;
};

class AudioReverbFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
public:
    static constexpr int32_t kClassID = 164;

    explicit AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Applies the preset (twelve fields revert to it), then pushes the fourteen parameters.
    void Update() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // In the order of the unit's parameters 0-13.
    float m_DryLevel = 0.0f;
    float m_Room = 0.0f;
    float m_RoomHF = 0.0f;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    float m_ReflectionsLevel = -10000.0f;
    float m_ReflectionsDelay = 0.0f;
    float m_ReverbLevel = 0.0f;
    float m_ReverbDelay = 0.04f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_HFReference = 5000.0f;
    float m_RoomLF = 0.0f;
    float m_LFReference = 250.0f;
    int32_t m_ReverbPreset = kReverbPresetUser;
};

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    // Stored after the LF reference, out of the parameter order.
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
