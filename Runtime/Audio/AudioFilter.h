// Audio filters: components that put one of the kit's built-in effects into the signal path of
// their game object (a source's channels, or the listener's mix). AudioFilter (181, abstract)
// owns the kit unit and follows the enabled flag with its bypass; the five simple filters
// (chorus, distortion, echo, high-pass, low-pass) clamp their fields and push them as the unit's
// parameters. The source and the listener ask for the unit and put it into their chains; the
// filter never takes it out. Main thread.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>

// Base of the filters and sole owner of the kit unit. A derived constructor picks the unit type,
// Init or GetOrCreateDSP makes the unit when it is first needed, and ReleaseDSP ends it during
// cleanup. The unit pointer can be null for as long as no active manager exists, so code using it
// must cope with that.
class AudioFilter : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioFilter, Behaviour)
public:
    static constexpr int32_t kClassID = 181;
    // The kit's marker for "no unit": a filter of this type makes none.
    static constexpr int32_t kNoDSPType = 0x10000;

    explicit AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Pushes the fields to the unit (each filter its own parameters).
    void Update() override {}

    // The component's own fields come first, then those of Behaviour. The closing alignment lets
    // the fields of a derived filter start on an aligned position, so derived Transfer methods
    // call this one before their own fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
        Behaviour::Transfer(transfer);
        transfer.Align();
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    void Init();
    // Makes the unit if needed but does not push the fields; that is left to Update.
    FMOD::DSP* GetOrCreateDSP();
    // Only looks: it answers null where GetOrCreateDSP would try to make a unit.
    FMOD::DSP* GetDSP() const { return m_DSP; }
    void ReleaseDSP();
    int32_t GetDSPType() const { return m_DSPType; }

protected:
    // Without a unit the value is dropped, not queued. That is harmless for serialized fields,
    // because AddToManager runs Update again once it has asked for the unit.
    void SetParameter(int index, float value)
    {
        if (m_DSP != nullptr)
            m_DSP->setParameter(index, value);
    }

    // Set once in the derived constructor and read by Init; while it holds the marker, Init
    // returns without asking the kit.
    int32_t m_DSPType = kNoDSPType;
    // Owned here. The getters hand out the bare pointer, which is stale after ReleaseDSP.
    FMOD::DSP* m_DSP = nullptr;
};

// Chorus with one dry level and three separate wet levels, each held to 0..1 by CheckConsistency.
class AudioChorusFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
public:
    static constexpr int32_t kClassID = 166;
    explicit AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    float m_DryMix = 0.5f;
    float m_WetMix1 = 0.5f;
    float m_WetMix2 = 0.5f;
    float m_WetMix3 = 0.5f;
    float m_Delay = 40.0f; // ms
    float m_Rate = 0.8f;   // Hz
    // Held to 0..1.
    float m_Depth = 0.03f;
};

// Distortion with a single strength, held to 0..1.
class AudioDistortionFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
public:
    static constexpr int32_t kClassID = 170;
    explicit AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    float m_DistortionLevel = 0.5f;
};

// Echo whose delay is a whole number of milliseconds, held to 10..5000; the decay ratio and both
// mix levels are held to 0..1.
class AudioEchoFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
public:
    static constexpr int32_t kClassID = 168;
    explicit AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    uint32_t m_Delay = 500; // ms
    float m_DecayRatio = 0.5f;
    float m_DryMix = 1.0f;
    float m_WetMix = 1.0f;
};

// High-pass with a cutoff held to 10..22000 Hz and a resonance held to 1..10.
class AudioHighPassFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
public:
    static constexpr int32_t kClassID = 165;
    explicit AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Update() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    float m_CutoffFrequency = 5000.0f;
    float m_HighpassResonanceQ = 1.0f;
};

// Low-pass whose cutoff is not stored as a number: the filter keeps a curve of levels over
// distance divided by the source's maximum distance, and CutoffForLevel turns a level into hertz.
// Only the resonance is an ordinary field that Update pushes.
class AudioLowPassFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
public:
    static constexpr int32_t kClassID = 169;
    // Equals 5/22, which CutoffForLevel turns into about 5008 Hz (10 + 21990 x 0.22727273).
    static constexpr float kDefaultLevel = 0.22727273f;
    explicit AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Update() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // The cutoff of a low-pass level: 10 Hz below 0, else 10 + 21990 x min(level, 1) Hz.
    static float CutoffForLevel(float level);
    // The frequency goes straight to the unit and is not remembered, so it has to be set again
    // after a new unit is made.
    void SetCutoffFrequency(float hertz) { SetParameter(FMOD_DSP_LOWPASS_CUTOFF, hertz); }
    // Hands out the curve itself, so changes made through the reference change this filter.
    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }
    // While this is true, the key times are still distances and do not fit an evaluation at
    // distance / maximum.
    bool NeedsCurveNormalization() const { return m_NeedsCurveNormalization; }

    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.0f;

private:
    // Raised by Transfer when data of version 2 or lower is read; lowered by AwakeAfterLoad after
    // the rescaling, or by ResetToDefaults.
    bool m_NeedsCurveNormalization = false;
};

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    // The wet level goes before the dry one, the reverse of their declaration. The order of these
    // calls is the order of the stored data, so it must not be tidied to match the class.
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    // Versions up to 2 kept the curve's key times as distances; version 3 keeps them as fractions
    // of the maximum distance.
    transfer.SetVersion(3);
    AudioFilter::Transfer(transfer);
    // Only this reader is asked for a stored version; for other transfer types the test is not
    // compiled at all. The rescaling itself waits for AwakeAfterLoad, because it needs the maximum
    // distance from the AudioSource on the same game object.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        if (transfer.StoredVersionAtMost(2))
            m_NeedsCurveNormalization = true;
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // The stored name has no member prefix, unlike the others. A reader that matches fields by
    // name depends on this spelling.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}
