/*
 * Does the per-sample work of the mixer's own units and wraps each as an effect definition for the
 * plug-in host. MakeMixerUnitDefinition picks the callbacks, InstantiateMixerUnit passes them on
 * with a record, and each callback casts effectData to the state it needs before calling a Process
 * function. A send adds into a side-chain buffer that a receive or ducker reads, so both ends must
 * hold the same slice. Ramps, envelopes and levels carry over between blocks in those records.
 */
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audiomixer
{
// Turns the whole part of y into the exponent bits of a float and runs the fraction through a
// quadratic. The quadratic gives 1 at 0 and about 2 at 1, so neighbouring octaves join without a
// step. For y = 1.5, 1.4206 * 2 gives about 2.841, against a true 2.828.
float FastPow2(float y)
{
    // Below -127 (and NaN) the result is 0; above 128 the largest power (values from data may
    // be anything, and the integer part must fit).
    if (!(y > -127.0f))
        y = -127.0f;
    y = std::min(y, 128.0f);
    const float whole = std::floor(y);
    const float f = y - whole;
    const int32_t exponent = static_cast<int32_t>(whole) + 127;
    float scale = 0.0f;
    if (exponent > 0)
    {
        // The exponent field stops at 254 because 255 encodes infinity; y = 128 therefore yields
        // 2^127.
        const uint32_t bits = static_cast<uint32_t>(std::min(exponent, 254)) << 23;
        std::memcpy(&scale, &bits, sizeof(scale));
    }
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * scale;
}

// Reads the exponent from the float's bits and approximates the log of the mantissa with a cubic.
// For 6 that is 2 plus 0.585, from a mantissa of 1.5. The sign bit is masked away, and 0 gives
// -127, which FastPow2 turns back into 0.
float FastLog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa = 1.0f;
    std::memcpy(&mantissa, &bits, sizeof(mantissa));
    const float d = mantissa - 1.0f;
    return d * 1.4379071f + d * d * (d * 0.19438113f - 0.6322882f) + static_cast<float>(exponent);
}

float FastPow10(float x)
{
    return FastPow2(x * 3.322996f);
}

// The floor is an exact 0, which WantsBypass relies on when it compares a level with 0.0f. 0 dB
// gives exactly 1 and -6 dB about 0.501.
float DecibelToGain(float decibels)
{
    return decibels <= -80.0f ? 0.0f : FastPow10(decibels * 0.05f);
}

// The factor for a one-pole smoother that covers the fraction a of a step within n updates: each
// update leaves 1 - c of the distance, so (1 - c)^n must equal 1 - a.
float SmoothingCoefficient(float a, float n)
{
    if (n <= 0.0f)
        return 1.0f;
    return 1.0f - FastPow2(FastLog2(1.0f - a) / n);
}

void InitFaderLevelCoefficients(MixerFaderState& state, float sampleRate)
{
    // ProcessFader updates the level once per frame, so n is in frames: at 48000 Hz it takes 14400
    // updates to cover 99% of a change.
    state.levelCoefficient = SmoothingCoefficient(0.99f, 0.3f * sampleRate);
}

void ProcessDuckVolume(DuckVolumeState& state, const float* input, float* output, const float* sideChain, uint32_t frames, int32_t channels,
                       uint32_t sampleRate)
{
    const float threshold = state.parameters[0];
    const float ratio = state.parameters[1];
    const float attack = state.parameters[2];
    const float release = state.parameters[3];
    const float makeup = state.parameters[4];
    const float knee = state.parameters[5];
    const float mix = state.parameters[6];
    // The envelope advances once per interleaved sample, hence the factor of channels. A time of 0
    // gives 1, which follows the signal at once.
    const auto coefficient = [&](float time) {
        const double n = static_cast<double>(channels) * time * sampleRate;
        return n <= 0.0 ? 1.0f : static_cast<float>(1.0 - std::pow(0.01, 1.0 / n));
    };
    const float a = coefficient(attack);
    const float r = coefficient(release);
    const float g0 = std::pow(10.0f, makeup / 20.0f);
    // The envelope is a power, so decibels are divided by 10 and not 20. Multiplying by t puts the
    // threshold at level 1, and the knee spans k to 1/k around it: 0.1 to 10 for a knee of 10 dB.
    const float t = std::pow(10.0f, -threshold / 10.0f);
    const float k = std::pow(10.0f, -knee / 10.0f);
    const float w = knee > 0.0f ? knee : 1.0f;
    // Halved because level is a power while the gain scales amplitude. At ratio 2, s is -0.25, so
    // beyond the knee a level of 100 (20 dB over) gets a gain of 0.316, or -10 dB.
    const float s = (1.0f / ratio - 1.0f) * 0.5f;
    float e = state.envelope;
    float gain = state.gain;
    const uint32_t n = frames * static_cast<uint32_t>(channels);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = input[i];
        const float c = sideChain != nullptr ? sideChain[i] : 0.0f;
        const float d = x + (c - x) * mix;
        const float p = d * d + 1e-11f;
        // Rising power uses the attack factor, falling power the release factor. The tiny
        // constants keep the envelope from decaying into denormal floats.
        e += (p - e) * (p > e ? a : r) + 1e-16f;
        const float level = t * e;
        if (level < k)
            gain = g0;
        else if (level < 1.0f / k)
        {
            // u runs from 0 to twice the knee. At the upper end the exponent becomes knee * s /
            // 10, the same gain as level^s there, so the two branches meet.
            const float u = 10.0f * std::log10(level) + knee;
            gain = g0 * std::pow(10.0f, u * (s * 0.025f / w) * u);
        }
        else
            gain = g0 * std::pow(level, s);
        output[i] = x * gain;
    }
    state.envelope = e;
    state.gain = gain;
}

// Ramps from the level where the last block ended to wetLevel, so a change does not click. Going
// from 0 to 1 over 4 samples uses 0.25, 0.5, 0.75 and 1.
void ProcessSend(MixerEffectUnit& record, const float* input, float* output, float* sideChain, uint32_t frames, int32_t channels)
{
    const uint32_t n = frames * static_cast<uint32_t>(channels);
    float level = record.sendRampLevel;
    const float target = record.wetLevel;
    const float step = n != 0 ? (target - level) / static_cast<float>(n) : 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        level += step;
        const float x = input[i];
        // Adding instead of storing lets several sends share one receiver's buffer.
        if (sideChain != nullptr)
            sideChain[i] += level * x;
        output[i] = x;
    }
    record.sendRampLevel = level;
}

void ProcessReceive(const float* input, float* output, const float* sideChain, uint32_t frames, int32_t channels)
{
    const uint32_t n = frames * static_cast<uint32_t>(channels);
    for (uint32_t i = 0; i < n; ++i)
        output[i] = input[i] + (sideChain != nullptr ? sideChain[i] : 0.0f);
}

void ProcessFader(MixerFaderState& state, const float* input, float* output, uint32_t frames, int32_t channels)
{
    const uint32_t n = frames * static_cast<uint32_t>(channels);
    const float target = state.targetGain;
    if ((state.flags & kMixerFaderApplyGain) == 0 || std::fabs(target - 1.0f) <= 0.001f)
    {
        if (input != output)
            std::memcpy(output, input, sizeof(float) * n);
    }
    else
    {
        float gain = state.currentGain;
        const float step = frames != 0 ? (target - gain) / static_cast<float>(frames) : 0.0f;
        for (uint32_t frame = 0; frame < frames; ++frame)
        {
            for (int32_t c = 0; c < channels; ++c)
                output[frame * channels + c] = input[frame * channels + c] * gain;
            // Stepping after the multiply keeps one gain for the whole frame and starts the block
            // on the old gain.
            gain += step;
        }
        state.currentGain = gain;
    }
    if ((state.flags & kMixerFaderMeasureLevel) == 0)
        return;
    float level = state.level;
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        // Taken from the output, so after the gain. The level smooths the square of the loudest
        // channel: a steady peak of 0.1 settles near 0.01.
        float m = 0.0f;
        for (int32_t c = 0; c < channels; ++c)
            m = std::max(m, std::fabs(output[frame * channels + c]));
        level += (m * m - level) * state.levelCoefficient + 1e-16f;
    }
    state.level = level;
    // Only a positive countdown runs; the -1 that UpdateMixerRuntime sets on suspending stays as
    // it is.
    if (state.countdown > 0)
        state.countdown = std::max<int32_t>(0, state.countdown - static_cast<int32_t>(frames));
}

namespace audiomixereffects_detail
{
// Gives the ducker its own zeroed block in effectData, in place of any record there.
// DuckVolumeState takes 36 of the 64 bytes, and its parameters stay 0 until DuckSetParameter fills
// them.
int32_t DuckCreate(AudioEffectState* state)
{
    void* memory = AllocateMemory(64, 16, kMemAudio, 0, __FILE__, __LINE__);
    std::memset(memory, 0, 64);
    state->effectData = memory;
    return 0;
}

int32_t DuckRelease(AudioEffectState* state)
{
    if (state->effectData != nullptr)
        FreeMemory(state->effectData, kMemAudio);
    state->effectData = nullptr;
    return 0;
}

// The index follows the row order of DuckParameters. One outside 0 to 6 is ignored, and the call
// still returns 0.
int32_t DuckSetParameter(AudioEffectState* state, int32_t index, float value)
{
    if (state->effectData != nullptr && index >= 0 && index < 7)
        static_cast<DuckVolumeState*>(state->effectData)->parameters[index] = value;
    return 0;
}

int32_t DuckProcess(AudioEffectState* state, float* input, float* output, uint32_t frames, int32_t inChannels, int32_t)
{
    if (state->effectData != nullptr)
        ProcessDuckVolume(*static_cast<DuckVolumeState*>(state->effectData), input, output, state->sideChainBuffer, frames, inChannels,
                          state->sampleRate);
    return 0;
}

int32_t ReceiveProcess(AudioEffectState* state, float* input, float* output, uint32_t frames, int32_t inChannels, int32_t)
{
    ProcessReceive(input, output, state->sideChainBuffer, frames, inChannels);
    return 0;
}

int32_t SendProcess(AudioEffectState* state, float* input, float* output, uint32_t frames, int32_t inChannels, int32_t)
{
    ProcessSend(*static_cast<MixerEffectUnit*>(state->effectData), input, output, state->sideChainBuffer, frames, inChannels);
    return 0;
}

int32_t FaderProcess(AudioEffectState* state, float* input, float* output, uint32_t frames, int32_t, int32_t outChannels)
{
    ProcessFader(*static_cast<MixerFaderState*>(state->effectData), input, output, frames, outChannels);
    return 0;
}

// Copying at most size - 1 characters into a zeroed struct leaves both strings terminated. The
// description is kept as a pointer, so it must outlive the definition.
AudioEffectParameterDefinition MakeParameter(const char* name, const char* unit, const char* description, float min, float max, float defaultValue,
                                             float scale, float exponent)
{
    AudioEffectParameterDefinition parameter{};
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
    parameter.description = description;
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = defaultValue;
    parameter.displayScale = scale;
    parameter.displayExponent = exponent;
    return parameter;
}

// Static because definitions keep a pointer to the table. The row order must match the indices
// ProcessDuckVolume reads.
AudioEffectParameterDefinition* DuckParameters()
{
    static AudioEffectParameterDefinition parameters[7] = {
        MakeParameter("Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f),
        MakeParameter("Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f),
        MakeParameter("Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f),
        MakeParameter("Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f),
        MakeParameter("Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f),
        MakeParameter("Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f),
        MakeParameter("Sidechain Mix", "%",
                      "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f, 1.0f,
                      100.0f, 1.0f),
    };
    return parameters;
}
} // namespace audiomixereffects_detail

void MakeMixerUnitDefinition(MixerUnitKind kind, AudioEffectDefinition& definition)
{
    using namespace audiomixereffects_detail;
    // Zeroing first leaves the callbacks a unit lacks null and the copied name terminated.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    const char* name = "";
    switch (kind)
    {
        case kMixerUnitDuckVolume:
            name = "Duck Volume";
            definition.flags = kAudioEffectFlagSideChainTarget;
            definition.parameterCount = 7;
            definition.parameters = DuckParameters();
            definition.create = &DuckCreate;
            definition.release = &DuckRelease;
            definition.process = &DuckProcess;
            definition.setFloatParameter = &DuckSetParameter;
            break;
        case kMixerUnitReceive:
            name = "Receive";
            definition.flags = kAudioEffectFlagSideChainTarget;
            definition.process = &ReceiveProcess;
            break;
        case kMixerUnitSend:
            name = "Send";
            definition.process = &SendProcess;
            break;
        case kMixerUnitEmbeddedFader:
            name = "EmbeddedFader";
            definition.process = &FaderProcess;
            break;
        case kMixerUnitVUFader:
            name = "VUFader";
            definition.process = &FaderProcess;
            break;
    }
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
}

// The definition ends with this call, but the record must last as long as the unit, whose
// callbacks go on reading it.
FMOD::DSP* InstantiateMixerUnit(MixerUnitKind kind, FMOD::System* system, void* record, float* sideChain)
{
    AudioEffectDefinition definition;
    MakeMixerUnitDefinition(kind, definition);
    AudioPluginFactoryRef reference(definition);
    return AudioPluginFactory::Instantiate(reference, system, record, sideChain, nullptr);
}
} // namespace audiomixer
