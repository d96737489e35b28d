// The built-in units: low-pass and high-pass (resonant biquads), echo, distortion, chorus and
// the SFX reverb (early reflections and a four-line feedback delay network), their parameter
// tables, and the blend of the 3D reverb spheres at the listener.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <algorithm>
#include <cmath>

namespace akit
{
namespace
{
const float kPi = 3.14159265358979f;

const ParameterRange kLowpass[] = { { 10, 22000, 5000, "Cutoff freq", "Hz" }, { 1, 10, 1, "Resonance", "" } };
const ParameterRange kHighpass[] = { { 10, 22000, 5000, "Cutoff freq", "Hz" }, { 1, 10, 1, "Resonance", "" } };
const ParameterRange kEcho[] = { { 10, 5000, 500, "Delay", "ms" },
                                 { 0, 1, 0.5f, "Decay ratio", "" },
                                 { 0, 16, 0, "Max channels", "" },
                                 { 0, 1, 1, "Dry mix", "" },
                                 { 0, 1, 1, "Wet mix", "" } };
const ParameterRange kDistortion[] = { { 0, 1, 0.5f, "Level", "" } };
const ParameterRange kChorus[] = { { 0, 1, 0.5f, "Dry mix", "" },    { 0, 1, 0.5f, "Wet mix tap 1", "" }, { 0, 1, 0.5f, "Wet mix tap 2", "" },
                                   { 0, 1, 0.5f, "Wet mix tap 3", "" }, { 0.1f, 100, 40, "Delay", "ms" }, { 0, 20, 0.8f, "Rate", "Hz" },
                                   { 0, 1, 0.03f, "Depth", "" } };
const ParameterRange kReverb[] = { { -10000, 0, 0, "Dry level", "mB" },
                                   { -10000, 0, -10000, "Room", "mB" },
                                   { -10000, 0, 0, "Room HF", "mB" },
                                   { 0.1f, 20, 1, "Decay time", "s" },
                                   { 0.1f, 2, 0.5f, "Decay HF ratio", "" },
                                   { -10000, 1000, -10000, "Reflections", "mB" },
                                   { 0, 0.3f, 0.02f, "Reflect delay", "s" },
                                   { -10000, 2000, 0, "Reverb", "mB" },
                                   { 0, 0.1f, 0.04f, "Reverb delay", "s" },
                                   { 0, 100, 100, "Diffusion", "%" },
                                   { 0, 100, 100, "Density", "%" },
                                   { 20, 20000, 5000, "HF reference", "Hz" },
                                   { -10000, 0, 0, "Room LF", "mB" },
                                   { 20, 1000, 250, "LF reference", "Hz" } };

// A delay line of whole frames for `channels` interleaved channels.
struct DelayLine
{
    FloatBuffer buffer;
    uint32_t length = 0; // frames
    uint32_t write = 0;
    int channels = 0;
    bool Prepare(uint32_t frames, int ch)
    {
        if (frames < 1)
            frames = 1;
        if (frames == length && ch == channels && buffer.data)
            return true;
        length = 0;
        if (!buffer.Resize(static_cast<size_t>(frames) * ch))
            return false;
        length = frames;
        channels = ch;
        write = 0;
        return true;
    }
    float* At(uint32_t delay) // the frame written `delay` frames ago (1 .. length)
    {
        uint32_t index = write >= delay ? write - delay : write + length - delay;
        return buffer.data + static_cast<size_t>(index) * channels;
    }
    float* Current() { return buffer.data + static_cast<size_t>(write) * channels; }
    void Advance() { write = write + 1 == length ? 0 : write + 1; }
};

// ---- filters ------------------------------------------------------------------------------------------
class BiquadEffect : public Effect
{
public:
    explicit BiquadEffect(bool high) : m_High(high) {}
    void Prepare(int r, int channels, uint32_t) override
    {
        rate = r;
        m_Channels = channels;
        ParametersChanged();
    }
    void Reset() override { std::memset(m_State, 0, sizeof(m_State)); }
    void ParametersChanged() override
    {
        float cutoff = std::min(values[0], rate * 0.49f);
        float q = values[1] / std::sqrt(2.0f); // resonance 1 is a flat (Butterworth) response
        float w = 2.0f * kPi * cutoff / static_cast<float>(rate);
        float alpha = std::sin(w) / (2.0f * q);
        float c = std::cos(w);
        float a0 = 1.0f + alpha;
        if (m_High)
        {
            m_B0 = (1.0f + c) / 2.0f / a0;
            m_B1 = -(1.0f + c) / a0;
        }
        else
        {
            m_B0 = (1.0f - c) / 2.0f / a0;
            m_B1 = (1.0f - c) / a0;
        }
        m_B2 = m_B0;
        m_A1 = -2.0f * c / a0;
        m_A2 = (1.0f - alpha) / a0;
    }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        for (int ch = 0; ch < channels && ch < kMaxOutputChannels; ++ch)
        {
            float* s = m_State[ch];
            for (uint32_t i = 0; i < frames; ++i)
            {
                float x = in[i * channels + ch];
                float y = m_B0 * x + m_B1 * s[0] + m_B2 * s[1] - m_A1 * s[2] - m_A2 * s[3];
                s[1] = s[0];
                s[0] = x;
                s[3] = s[2];
                s[2] = y;
                out[i * channels + ch] = y;
            }
        }
    }

private:
    bool m_High;
    int m_Channels = 2;
    float m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    float m_State[kMaxOutputChannels][4] = {};
};

class EchoEffect : public Effect
{
public:
    void Prepare(int r, int channels, uint32_t) override
    {
        rate = r;
        m_Channels = channels;
        ParametersChanged();
    }
    void Reset() override { m_Line.buffer.Zero(); }
    void ParametersChanged() override
    {
        uint32_t frames = static_cast<uint32_t>(values[0] * 0.001f * rate);
        if (!m_Line.Prepare(frames, m_Channels))
            m_Line.length = 0;
    }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (m_Line.length == 0 || m_Line.channels != channels)
        {
            std::memcpy(out, in, sizeof(float) * frames * channels);
            return;
        }
        const float decay = values[1], dry = values[3], wet = values[4];
        for (uint32_t i = 0; i < frames; ++i)
        {
            float* line = m_Line.Current(); // written `length` frames ago: the echo
            for (int c = 0; c < channels; ++c)
            {
                float x = in[i * channels + c];
                float delayed = line[c];
                out[i * channels + c] = x * dry + delayed * wet;
                line[c] = x + delayed * decay;
            }
            m_Line.Advance();
        }
    }

private:
    int m_Channels = 2;
    DelayLine m_Line;
};

class DistortionEffect : public Effect
{
public:
    void Prepare(int r, int, uint32_t) override { rate = r; }
    void Reset() override {}
    void ParametersChanged() override {}
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        const float level = std::min(values[0], 0.999f);
        const float k = 2.0f * level / (1.0f - level);
        const size_t n = static_cast<size_t>(frames) * channels;
        for (size_t i = 0; i < n; ++i)
        {
            float x = in[i];
            out[i] = (1.0f + k) * x / (1.0f + k * std::fabs(x));
        }
    }
};

class ChorusEffect : public Effect
{
public:
    void Prepare(int r, int channels, uint32_t) override
    {
        rate = r;
        // Room for the longest delay with full depth on either side.
        if (!m_Line.Prepare(static_cast<uint32_t>(0.2f * r) + 4, channels))
            m_Line.length = 0;
    }
    void Reset() override
    {
        m_Line.buffer.Zero();
        m_Phase = 0.0f;
    }
    void ParametersChanged() override {}
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (m_Line.length == 0 || m_Line.channels != channels)
        {
            std::memcpy(out, in, sizeof(float) * frames * channels);
            return;
        }
        const float dry = values[0];
        const float wet[3] = { values[1], values[2], values[3] };
        const float base = values[4] * 0.001f * rate;
        const float depth = values[6] * base;
        const float step = values[5] / rate;
        const float maxDelay = static_cast<float>(m_Line.length - 2);
        for (uint32_t i = 0; i < frames; ++i)
        {
            float* now = m_Line.Current();
            for (int c = 0; c < channels; ++c)
                now[c] = in[i * channels + c];
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = in[i * channels + c] * dry;
            for (int tap = 0; tap < 3; ++tap)
            {
                float lfo = std::sin(2.0f * kPi * (m_Phase + tap / 3.0f));
                float delay = std::clamp(base + depth * lfo, 1.0f, maxDelay);
                uint32_t whole = static_cast<uint32_t>(delay);
                float frac = delay - whole;
                float* a = m_Line.At(whole);
                float* b = m_Line.At(whole + 1);
                for (int c = 0; c < channels; ++c)
                    out[i * channels + c] += wet[tap] * (a[c] + (b[c] - a[c]) * frac);
            }
            m_Line.Advance();
            m_Phase += step;
            if (m_Phase >= 1.0f)
                m_Phase -= 1.0f;
        }
    }

private:
    DelayLine m_Line;
    float m_Phase = 0.0f;
};

// ---- the SFX reverb -----------------------------------------------------------------------------------
// One-pole low-pass coefficient whose gain at `frequency` is `gain` (gain >= 1: no filtering).
float OnePoleForGain(float gain, float frequency, int rate)
{
    if (gain >= 0.9999f)
        return 0.0f;
    gain = std::max(gain, 0.0001f);
    float c = std::cos(2.0f * kPi * std::min(frequency, rate * 0.49f) / rate);
    float g2 = gain * gain;
    float a = 1.0f - g2;
    float b = 1.0f - g2 * c;
    float disc = b * b - a * a;
    if (disc < 0.0f)
        disc = 0.0f;
    return std::clamp((b - std::sqrt(disc)) / a, 0.0f, 0.9999f);
}

class ReverbEffect : public Effect
{
public:
    enum
    {
        kLines = 4,
        kTaps = 6,
    };
    void Prepare(int r, int, uint32_t) override
    {
        rate = r;
        bool ok = m_Pre.Prepare(static_cast<uint32_t>(0.45f * r) + 2, 1);
        for (int i = 0; i < kLines && ok; ++i)
            ok = m_Lines[i].Prepare(static_cast<uint32_t>(kLineSeconds[i] * r) + 2, 1);
        for (int i = 0; i < 2 && ok; ++i)
            ok = m_Diffusers[i].Prepare(static_cast<uint32_t>(kDiffuserSeconds[i] * r) + 2, 1);
        m_Ready = ok;
        ParametersChanged();
    }
    void Reset() override
    {
        m_Pre.buffer.Zero();
        for (auto& line : m_Lines)
            line.buffer.Zero();
        for (auto& d : m_Diffusers)
            d.buffer.Zero();
        std::memset(m_Damp, 0, sizeof(m_Damp));
        m_InHF = m_InLF = 0.0f;
    }
    void ParametersChanged() override
    {
        if (!m_Ready)
            return;
        m_Dry = MillibelsToGain(values[0]);
        m_Room = MillibelsToGain(values[1]);
        m_RoomHF = OnePoleForGain(MillibelsToGain(values[2]), values[11], rate);
        m_RoomLFGain = MillibelsToGain(values[12]);
        m_LFCoefficient = std::exp(-2.0f * kPi * values[13] / rate);
        const float decay = std::max(values[3], 0.1f);
        const float decayHF = decay * values[4];
        // Density shortens the lines (a denser tail); each line decays by 60 dB over the decay time.
        const float scale = 0.6f + 0.4f * (values[10] / 100.0f);
        for (int i = 0; i < kLines; ++i)
        {
            m_Delay[i] = std::max<uint32_t>(1, std::min<uint32_t>(m_Lines[i].length - 1, static_cast<uint32_t>(kLineSeconds[i] * scale * rate)));
            float seconds = static_cast<float>(m_Delay[i]) / rate;
            m_Feedback[i] = std::pow(10.0f, -3.0f * seconds / decay);
            float hfGain = std::pow(10.0f, -3.0f * seconds / decayHF) / m_Feedback[i];
            m_DampCoefficient[i] = OnePoleForGain(std::min(hfGain, 1.0f), values[11], rate);
        }
        m_Reflections = MillibelsToGain(values[5]);
        m_Late = MillibelsToGain(values[7]);
        m_ReflectionsDelay = static_cast<uint32_t>(values[6] * rate);
        m_LateDelay = m_ReflectionsDelay + static_cast<uint32_t>(values[8] * rate);
        m_Diffusion = 0.7f * values[9] / 100.0f;
        for (int i = 0; i < 2; ++i)
            m_DiffuserDelay[i] = std::max<uint32_t>(1, m_Diffusers[i].length - 1);
    }
    void Process(const float* in, float* out, uint32_t frames, int channels) override
    {
        if (!m_Ready)
        {
            std::memcpy(out, in, sizeof(float) * frames * channels);
            return;
        }
        const bool silentWet = m_Room == 0.0f || (m_Reflections == 0.0f && m_Late == 0.0f);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float* x = in + static_cast<size_t>(i) * channels;
            float* y = out + static_cast<size_t>(i) * channels;
            float mono = 0.0f;
            for (int c = 0; c < channels; ++c)
                mono += x[c];
            mono /= static_cast<float>(channels);
            // Room HF and room LF shape what enters the room.
            m_InHF = mono + (m_InHF - mono) * m_RoomHF;
            float shaped = m_InHF;
            m_InLF = shaped + (m_InLF - shaped) * m_LFCoefficient;
            shaped += (m_RoomLFGain - 1.0f) * m_InLF;
            *m_Pre.Current() = shaped;
            float early = 0.0f;
            for (int t = 0; t < kTaps; ++t)
                early += kTapGains[t] * *m_Pre.At(std::min(m_Pre.length - 1, m_ReflectionsDelay + 1 + static_cast<uint32_t>(kTapSeconds[t] * rate)));
            float lateIn = *m_Pre.At(std::min(m_Pre.length - 1, m_LateDelay + 1));
            m_Pre.Advance();
            for (int d = 0; d < 2; ++d)
            {
                float delayed = *m_Diffusers[d].At(m_DiffuserDelay[d]);
                float v = lateIn + m_Diffusion * delayed;
                *m_Diffusers[d].Current() = v;
                m_Diffusers[d].Advance();
                lateIn = delayed - m_Diffusion * v;
            }
            float taps[kLines];
            for (int l = 0; l < kLines; ++l)
            {
                float v = *m_Lines[l].At(m_Delay[l]);
                m_Damp[l] = v + (m_Damp[l] - v) * m_DampCoefficient[l];
                taps[l] = m_Damp[l] * m_Feedback[l];
            }
            // Householder mixing keeps the network's energy while spreading it over the lines.
            float sum = 0.5f * (taps[0] + taps[1] + taps[2] + taps[3]);
            for (int l = 0; l < kLines; ++l)
            {
                *m_Lines[l].Current() = lateIn + taps[l] - sum;
                m_Lines[l].Advance();
            }
            float left = early * m_Reflections + (taps[0] + taps[2]) * m_Late;
            float right = early * m_Reflections * 0.9f + (taps[1] + taps[3]) * m_Late;
            left *= m_Room;
            right *= m_Room;
            if (silentWet)
                left = right = 0.0f;
            for (int c = 0; c < channels; ++c)
                y[c] = x[c] * m_Dry + (channels == 1 ? 0.5f * (left + right) : (c % 2 == 0 ? left : right));
        }
    }

private:
    static constexpr float kLineSeconds[kLines] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };
    static constexpr float kDiffuserSeconds[2] = { 0.0050f, 0.0017f };
    static constexpr float kTapSeconds[kTaps] = { 0.0f, 0.0043f, 0.0097f, 0.0131f, 0.0173f, 0.0229f };
    static constexpr float kTapGains[kTaps] = { 0.5f, 0.35f, 0.3f, 0.25f, 0.2f, 0.15f };
    bool m_Ready = false;
    DelayLine m_Pre, m_Lines[kLines], m_Diffusers[2];
    uint32_t m_Delay[kLines] = {}, m_DiffuserDelay[2] = {};
    float m_Feedback[kLines] = {}, m_DampCoefficient[kLines] = {}, m_Damp[kLines] = {};
    float m_Dry = 1, m_Room = 0, m_RoomHF = 0, m_RoomLFGain = 1, m_LFCoefficient = 0;
    float m_Reflections = 0, m_Late = 0, m_Diffusion = 0;
    uint32_t m_ReflectionsDelay = 0, m_LateDelay = 0;
    float m_InHF = 0, m_InLF = 0;
};
constexpr float ReverbEffect::kLineSeconds[];
constexpr float ReverbEffect::kDiffuserSeconds[];
constexpr float ReverbEffect::kTapSeconds[];
constexpr float ReverbEffect::kTapGains[];
} // namespace

bool IsBuiltinType(FMOD_DSP_TYPE type)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_MIXER:
    case FMOD_DSP_TYPE_LOWPASS:
    case FMOD_DSP_TYPE_HIGHPASS:
    case FMOD_DSP_TYPE_ECHO:
    case FMOD_DSP_TYPE_DISTORTION:
    case FMOD_DSP_TYPE_CHORUS:
    case FMOD_DSP_TYPE_SFXREVERB: return true;
    default: return false;
    }
}

int BuiltinParameterCount(FMOD_DSP_TYPE type)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_LOWPASS: return 2;
    case FMOD_DSP_TYPE_HIGHPASS: return 2;
    case FMOD_DSP_TYPE_ECHO: return 5;
    case FMOD_DSP_TYPE_DISTORTION: return 1;
    case FMOD_DSP_TYPE_CHORUS: return 7;
    case FMOD_DSP_TYPE_SFXREVERB: return 14;
    default: return 0;
    }
}

const ParameterRange* BuiltinParameters(FMOD_DSP_TYPE type)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_LOWPASS: return kLowpass;
    case FMOD_DSP_TYPE_HIGHPASS: return kHighpass;
    case FMOD_DSP_TYPE_ECHO: return kEcho;
    case FMOD_DSP_TYPE_DISTORTION: return kDistortion;
    case FMOD_DSP_TYPE_CHORUS: return kChorus;
    case FMOD_DSP_TYPE_SFXREVERB: return kReverb;
    default: return nullptr;
    }
}

Effect* CreateBuiltinEffect(FMOD_DSP_TYPE type)
{
    Effect* effect = nullptr;
    switch (type)
    {
    case FMOD_DSP_TYPE_LOWPASS: effect = New<BiquadEffect>(false); break;
    case FMOD_DSP_TYPE_HIGHPASS: effect = New<BiquadEffect>(true); break;
    case FMOD_DSP_TYPE_ECHO: effect = New<EchoEffect>(); break;
    case FMOD_DSP_TYPE_DISTORTION: effect = New<DistortionEffect>(); break;
    case FMOD_DSP_TYPE_CHORUS: effect = New<ChorusEffect>(); break;
    case FMOD_DSP_TYPE_SFXREVERB: effect = New<ReverbEffect>(); break;
    default: return nullptr;
    }
    if (effect)
    {
        const ParameterRange* ranges = BuiltinParameters(type);
        for (int i = 0; i < BuiltinParameterCount(type); ++i)
            effect->values[i] = ranges[i].defaultValue;
    }
    return effect;
}

void ApplyReverbSpheres(SystemImpl* system)
{
    // Kit lock held. The weight of a sphere: 1 inside its minimum distance, falling linearly to 0
    // at its maximum distance.
    DSPImpl* unit = system->reverbUnit;
    if (unit == nullptr || unit->effect == nullptr)
        return;
    double weights = 0.0;
    double sum[14] = {};
    for (ReverbImpl* reverb : system->reverbs)
    {
        if (!reverb->active)
            continue;
        float dx = system->listenerPosition.x - reverb->position.x;
        float dy = system->listenerPosition.y - reverb->position.y;
        float dz = system->listenerPosition.z - reverb->position.z;
        float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        float w = d <= reverb->minDistance ? 1.0f
                  : d >= reverb->maxDistance ? 0.0f
                                              : (reverb->maxDistance - d) / std::max(reverb->maxDistance - reverb->minDistance, 1e-6f);
        if (w <= 0.0f)
            continue;
        const FMOD_REVERB_PROPERTIES& p = reverb->properties;
        const float v[14] = { -10000.0f, static_cast<float>(p.Room), static_cast<float>(p.RoomHF), p.DecayTime, p.DecayHFRatio,
                              static_cast<float>(p.Reflections), p.ReflectionsDelay, static_cast<float>(p.Reverb), p.ReverbDelay,
                              p.Diffusion, p.Density, p.HFReference, static_cast<float>(p.RoomLF), p.LFReference };
        for (int i = 0; i < 14; ++i)
            sum[i] += w * v[i];
        weights += w;
    }
    if (weights <= 0.0)
    {
        system->reverbWetScale = 0.0f;
        unit->active = false; // nothing to hear: the unit and its sends are not run
        return;
    }
    const ParameterRange* ranges = BuiltinParameters(FMOD_DSP_TYPE_SFXREVERB);
    bool changed = false;
    for (int i = 0; i < 14; ++i)
    {
        float value = std::clamp(static_cast<float>(sum[i] / weights), ranges[i].min, ranges[i].max);
        if (unit->effect->values[i] != value)
        {
            unit->effect->values[i] = value;
            unit->parameters[static_cast<size_t>(i)] = value;
            changed = true;
        }
    }
    if (changed)
        unit->effect->ParametersChanged();
    system->reverbWetScale = static_cast<float>(std::min(weights, 1.0));
    const bool wasActive = unit->active;
    unit->active = system->reverbWetScale > 0.0f && unit->effect->values[1] > -10000.0f;
    // A room entered again starts quiet, not with the tail it had when it was left.
    if (unit->active && !wasActive)
        unit->effect->Reset();
}
} // namespace akit
