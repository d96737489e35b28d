/*
 * Ties the filter components to the kit's built-in units. The base class makes the unit on demand
 * from the type each derived constructor sets, switches its bypass as the component is enabled and
 * disabled, and releases it before destruction. The derived filters supply defaults, legal ranges
 * and an Update that pushes their fields through SetParameter, which does nothing while there is
 * no unit. The low-pass filter also keeps a level curve, whose key times may need one rescaling
 * after loading.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(AudioFilter)
ORVEX_DEFINE_OBJECT_CLASS(AudioChorusFilter)
ORVEX_DEFINE_OBJECT_CLASS(AudioDistortionFilter)
ORVEX_DEFINE_OBJECT_CLASS(AudioEchoFilter)
ORVEX_DEFINE_OBJECT_CLASS(AudioHighPassFilter)
ORVEX_DEFINE_OBJECT_CLASS(AudioLowPassFilter)

namespace audiofilter_detail
{
// Both bounds are inclusive: 150 held to 0.1..100 gives 100, and a value equal to a bound is kept.
float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace audiofilter_detail

using audiofilter_detail::Clamp;

AudioFilter::AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void AudioFilter::CleanupBeforeDestroy()
{
    // Done while the component is still whole; the base cleanup follows.
    ReleaseDSP();
    Behaviour::CleanupBeforeDestroy();
}

void AudioFilter::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Reaches the derived filter's Update, so freshly loaded fields go to a unit that already
    // exists. Without one nothing happens here, and AddToManager pushes them later.
    Update();
}

void AudioFilter::Init()
{
    AudioManager* manager = FindActiveAudioManager();
    // An existing unit is kept, so calling Init again neither leaks nor replaces it.
    if (manager == nullptr || manager->GetFMODSystem() == nullptr || m_DSP != nullptr || m_DSPType == kNoDSPType)
        return;
    // A unit the kit will not make leaves the filter without one; it is asked again later.
    manager->GetFMODSystem()->createDSPByType(static_cast<FMOD_DSP_TYPE>(m_DSPType), &m_DSP);
    // A chain may ask for the unit while the filter is disabled; it then starts bypassed and
    // AddToManager opens it.
    if (m_DSP != nullptr)
        m_DSP->setBypass(!GetEnabled());
}

// May answer null, when there is no active manager, no kit system, no unit type or the kit
// refused; callers have to check.
FMOD::DSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    // Back to null, so that a later GetOrCreateDSP makes a fresh unit instead of handing out the
    // released one.
    m_DSP = nullptr;
}

void AudioFilter::AddToManager()
{
    if (FindActiveAudioManager() == nullptr)
        return;
    if (m_DSP == nullptr)
        Init();
    // A unit just made holds the kit's own parameter values until the fields are pushed; for an
    // older unit this carries over fields changed since the last push.
    Update();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit stays in its chain, bypassed.
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

// ---- chorus ----------------------------------------------------------------------------------------

AudioChorusFilter::AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_CHORUS;
}

// Sets the fields only; the unit hears of them at the next Update. The values match the member
// initialisers in the header, and the two should be changed together.
void AudioChorusFilter::ResetToDefaults()
{
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    m_DryMix = Clamp(m_DryMix, 0.0f, 1.0f);
    m_WetMix1 = Clamp(m_WetMix1, 0.0f, 1.0f);
    m_WetMix2 = Clamp(m_WetMix2, 0.0f, 1.0f);
    m_WetMix3 = Clamp(m_WetMix3, 0.0f, 1.0f);
    // The lower bound is 0.1, not 0, so a stored delay of 0 becomes 0.1 ms.
    m_Delay = Clamp(m_Delay, 0.1f, 100.0f);
    m_Rate = Clamp(m_Rate, 0.0f, 20.0f);
    m_Depth = Clamp(m_Depth, 0.0f, 1.0f);
}

void AudioChorusFilter::Update()
{
    SetParameter(FMOD_DSP_CHORUS_DRYMIX, m_DryMix);
    SetParameter(FMOD_DSP_CHORUS_WETMIX1, m_WetMix1);
    SetParameter(FMOD_DSP_CHORUS_WETMIX2, m_WetMix2);
    SetParameter(FMOD_DSP_CHORUS_WETMIX3, m_WetMix3);
    SetParameter(FMOD_DSP_CHORUS_DELAY, m_Delay);
    SetParameter(FMOD_DSP_CHORUS_RATE, m_Rate);
    SetParameter(FMOD_DSP_CHORUS_DEPTH, m_Depth);
}

// ---- distortion ----------------------------------------------------------------------------------

AudioDistortionFilter::AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_DISTORTION;
}

void AudioDistortionFilter::ResetToDefaults()
{
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    m_DistortionLevel = Clamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    SetParameter(FMOD_DSP_DISTORTION_LEVEL, m_DistortionLevel);
}

// ---- echo ----------------------------------------------------------------------------------------

AudioEchoFilter::AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_ECHO;
}

void AudioEchoFilter::ResetToDefaults()
{
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = 1.0f;
    m_WetMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    // Compared as a signed value: a stored delay of 2^31 or more counts as negative.
    const int32_t delay = static_cast<int32_t>(m_Delay);
    // Example: 4294967295 reads as -1 and becomes 10, and 6000 becomes 5000.
    m_Delay = static_cast<uint32_t>(std::clamp(delay, 10, 5000));
    m_DecayRatio = Clamp(m_DecayRatio, 0.0f, 1.0f);
    m_DryMix = Clamp(m_DryMix, 0.0f, 1.0f);
    m_WetMix = Clamp(m_WetMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    // The kit takes parameters as floats; a delay within 10 to 5000 converts exactly.
    SetParameter(FMOD_DSP_ECHO_DELAY, static_cast<float>(m_Delay));
    SetParameter(FMOD_DSP_ECHO_DECAYRATIO, m_DecayRatio);
    SetParameter(FMOD_DSP_ECHO_DRYMIX, m_DryMix);
    SetParameter(FMOD_DSP_ECHO_WETMIX, m_WetMix);
}

// ---- high-pass -----------------------------------------------------------------------------------

AudioHighPassFilter::AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_HIGHPASS;
}

void AudioHighPassFilter::ResetToDefaults()
{
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    // Cutoff in hertz; the upper bound of 22000 is also the highest value CutoffForLevel of the
    // low-pass filter can give.
    m_CutoffFrequency = Clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = Clamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    SetParameter(FMOD_DSP_HIGHPASS_CUTOFF, m_CutoffFrequency);
    SetParameter(FMOD_DSP_HIGHPASS_RESONANCE, m_HighpassResonanceQ);
}

// ---- low-pass ------------------------------------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode)
    : AudioFilter(label, mode), m_LowpassLevelCustomCurve(kMemAudio)
{
    m_DSPType = FMOD_DSP_TYPE_LOWPASS;
    // The curve starts with one key, and CheckConsistency restores that key whenever the curve is
    // found empty, so there is a level to evaluate.
    m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultLevel));
}

float AudioLowPassFilter::CutoffForLevel(float level)
{
    // Level 0 gives 10 Hz, 0.5 gives 10005 Hz, and 1 or more gives 22000 Hz.
    return level < 0.0f ? 10.0f : 10.0f + 21990.0f * std::min(level, 1.0f);
}

void AudioLowPassFilter::ResetToDefaults()
{
    m_LowpassResonanceQ = 1.0f;
    // The default curve needs no rescaling, so a request left over from older data is dropped with
    // the old keys.
    m_NeedsCurveNormalization = false;
    m_LowpassLevelCustomCurve.Assign(nullptr, nullptr);
    // Must follow the emptying of the curve: it is this call that puts the default key back.
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    m_LowpassResonanceQ = Clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultLevel));
}

void AudioLowPassFilter::AwakeAfterLoad(int32_t awakeMode)
{
    // The base pushes the resonance first; the early returns below concern only the curve.
    AudioFilter::AwakeAfterLoad(awakeMode);
    if (!m_NeedsCurveNormalization || GetGameObjectPtr() == nullptr)
        return;
    const AudioSource* source = GetGameObject().QueryComponent<AudioSource>();
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones. The flag stays set here, so a later awake can still do the conversion.
    if (source == nullptr || !(source->GetMaxDistance() > 0.0f))
        return;
    // Older data keeps key times at distances; the curve is evaluated at distance / maximum.
    const float scale = 1.0f / source->GetMaxDistance();
    // Slopes are value per time, so they are divided by the factor that multiplies the times,
    // which keeps the curve's shape. With a maximum distance of 500 the factor is 0.002: a key at
    // 250 moves to 0.5, and a slope of -0.001 becomes -0.5.
    for (Keyframe& key : m_LowpassLevelCustomCurve)
    {
        key.time *= scale;
        key.inSlope /= scale;
        key.outSlope /= scale;
    }
    // The keys were changed in place, so anything the curve cached from the old times is out of
    // date.
    m_LowpassLevelCustomCurve.InvalidateCache();
    // Once: every activation awakes the filter again, and the keys are normalised now.
    m_NeedsCurveNormalization = false;
}

void AudioLowPassFilter::Update()
{
    // Only the resonance is pushed here. The cutoff is not a field of this filter; it reaches the
    // unit through SetCutoffFrequency.
    SetParameter(FMOD_DSP_LOWPASS_RESONANCE, m_LowpassResonanceQ);
}
