// The mixer's own signal units, written as effect definitions and made through the plug-in
// host: the side-chain ducking compressor "Duck Volume", the side-chain pair "Send" and
// "Receive", and the gain units "EmbeddedFader" and "VUFader" that apply a group's volume (and
// the master's measure its level for suspension). The records they share with the runtime, and
// the fast decibel conversions. Definitions are built on the caller's stack; the process
// callbacks run on the kit's mixer thread and read the runtime's targets through single 32-bit
// loads.
#pragma once

#include "Runtime/Audio/AudioPluginHost.h"

#include <cstdint>

namespace audiomixer
{
enum MixerFaderFlags : uint32_t
{
    kMixerFaderApplyGain = 1,
    kMixerFaderMeasureLevel = 4,
};

// One per group and kind (embedded, VU).
struct MixerFaderState
{
    float targetGain;
    float currentGain;
    float levelCoefficient;
    float level;
    uint32_t flags;
    int32_t countdown; // frames
};

// One per effect of the constant.
struct MixerEffectUnit
{
    FMOD::DSP* unit;
    FMOD::DSPConnection* wetConnection;
    FMOD::DSPConnection* dryConnection;
    float wetLevel;
    float sendRampLevel;
    float* sideChainBuffer;
};

// 2^y from a quadratic of the fraction, y clamped at -127; 10^x as 2^(x × 3.322996).
float FastPow2(float y);
float FastLog2(float x);
float FastPow10(float x);
// A level in decibels as a linear gain: 0 at -80 and below.
float DecibelToGain(float decibels);
// 1 - (1 - a)^(1/n), 1 for n of 0 or less.
float SmoothingCoefficient(float a, float n);
void InitFaderLevelCoefficients(MixerFaderState& state, float sampleRate);

enum MixerUnitKind
{
    kMixerUnitDuckVolume,
    kMixerUnitReceive,
    kMixerUnitSend,
    kMixerUnitEmbeddedFader,
    kMixerUnitVUFader,
};
// Fills a definition of one of the five units; the parameter table it points at is static.
void MakeMixerUnitDefinition(MixerUnitKind kind, AudioEffectDefinition& definition);
// Instantiates the unit with its user record and side-chain slice (null when the kit refuses).
FMOD::DSP* InstantiateMixerUnit(MixerUnitKind kind, FMOD::System* system, void* record, float* sideChain);

// The processing itself, for the tests: the callbacks forward here.
struct DuckVolumeState
{
    float envelope;
    float gain;
    float parameters[7]; // threshold, ratio, attack, release, make-up gain, knee, side-chain mix
};
void ProcessDuckVolume(DuckVolumeState& state, const float* input, float* output, const float* sideChain, uint32_t frames, int32_t channels,
                       uint32_t sampleRate);
void ProcessSend(MixerEffectUnit& record, const float* input, float* output, float* sideChain, uint32_t frames, int32_t channels);
void ProcessReceive(const float* input, float* output, const float* sideChain, uint32_t frames, int32_t channels);
void ProcessFader(MixerFaderState& state, const float* input, float* output, uint32_t frames, int32_t channels);
} // namespace audiomixer
