// Effect plug-ins: the binary effect definition that native plug-ins (and the engine's own
// units) describe an effect with, the effect factory built from a definition (a kit unit
// description whose callbacks forward to the definition's), instantiation with a per-unit effect
// state, the factory list of the registered plug-ins and the spatializer lookup. The records
// below are binary interfaces: plug-ins are compiled against them. Main thread, except the
// units' callbacks (the kit's mixer thread).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct AudioEffectState;

typedef int32_t (*AudioEffectCallback)(AudioEffectState* state);
typedef int32_t (*AudioEffectProcessCallback)(AudioEffectState* state, float* input, float* output, uint32_t frames, int32_t inChannels,
                                              int32_t outChannels);
typedef int32_t (*AudioEffectSetPositionCallback)(AudioEffectState* state, uint32_t position);
typedef int32_t (*AudioEffectSetFloatParameterCallback)(AudioEffectState* state, int32_t index, float value);
typedef int32_t (*AudioEffectGetFloatParameterCallback)(AudioEffectState* state, int32_t index, float* value, char* valueText);
typedef int32_t (*AudioEffectDistanceAttenuationCallback)(AudioEffectState* state, float distance, float attenuationIn, float* attenuationOut);

enum : uint64_t
{
    kAudioEffectFlagSideChainTarget = 1,
    kAudioEffectFlagSpatializer = 2,
};
enum : uint32_t
{
    kAudioEffectDefinitionSize = 136,
    kAudioEffectParameterDefinitionSize = 64,
    kAudioEffectStateSize = 80,
    kAudioEffectHostAPIVersion = 0x10300,
    kAudioEffectStateFlagSideChainTarget = 8,
};

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;    // read by the mixer's own effects only
    float displayExponent;
    uint32_t padding;
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "a parameter definition is 64 bytes");

struct AudioEffectDefinition
{
    uint32_t structSize;          // 136
    uint32_t parameterStructSize; // 64
    uint32_t reserved[3];         // copied, never read
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    void* unused; // never called
};
static_assert(sizeof(AudioEffectDefinition) == 136, "an effect definition is 136 bytes");
static_assert(offsetof(AudioEffectDefinition, name) == 32 && offsetof(AudioEffectDefinition, create) == 64 &&
                  offsetof(AudioEffectDefinition, parameters) == 104 && offsetof(AudioEffectDefinition, unused) == 128,
              "the definition's fields lie where plug-ins put them");

// Made with a spatializer's unit; the source that uses it fills it while it plays.
struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix; // not written here
    float spread;        // degrees
    float stereoPan;
    AudioEffectDistanceAttenuationCallback distanceAttenuation;
};
static_assert(sizeof(AudioSpatializerData) == 152, "the spatializer record is 152 bytes");

struct AudioPluginFactory;

// The per-unit record every callback receives; plug-ins see the first 80 bytes.
struct AudioEffectState
{
    uint32_t structSize; // 80
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t padding;
    AudioPluginHostInfo* hostInfo;
    AudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;
    uint64_t reserved;
    // The host's own part.
    AudioPluginFactory* factory;
    FMOD::DSP* dsp;
    uint8_t hostReserved[32];
};
static_assert(sizeof(AudioEffectState) == 128, "the effect state is 128 bytes");
static_assert(offsetof(AudioEffectState, hostInfo) == 48 && offsetof(AudioEffectState, dspBufferSize) == 64 &&
                  offsetof(AudioEffectState, factory) == 80,
              "the plug-in's view of the state is its first 80 bytes");

// One per definition in use: the kit unit description, the definition, the kit parameter records
// made from it and a copy of its parameters. Destroyed when its last reference goes (the list's
// and one per unit made from it); not thread-safe, main thread only.
struct AudioPluginFactory
{
    FMOD_DSP_DESCRIPTION description;
    AudioEffectDefinition definition;
    FMOD_DSP_PARAMETERDESC* kitParameters;
    AudioEffectParameterDefinition* parameters;
    int32_t referenceCount;

    static FMOD::DSP* Instantiate(struct AudioPluginFactoryRef& reference, FMOD::System* system, void* effectData, float* sideChainBuffer,
                                  AudioSpatializerData** outSpatializerData);
    void Retain() { ++referenceCount; }
    void Release();
};
// The host's own record (no plug-in sees it): its fields take 292 bytes, 296 with the padding to
// the pointers' alignment; a 280-byte record could not hold both 136-byte copies and the rest.
static_assert(sizeof(AudioPluginFactory) == 296, "a factory is 296 bytes");

struct AudioPluginFactoryRef
{
    AudioPluginFactory* factory = nullptr;
    bool invalid = false;
    bool present = false;
    int32_t builtinDSPType = 0; // non-zero: instantiation makes the kit's own unit of that type

    AudioPluginFactoryRef() = default;
    // Builds a factory from the definition; invalid when the definition's sizes are not ours.
    explicit AudioPluginFactoryRef(const AudioEffectDefinition& definition);
    ~AudioPluginFactoryRef() { Reset(); }
    AudioPluginFactoryRef(const AudioPluginFactoryRef&) = delete;
    AudioPluginFactoryRef& operator=(const AudioPluginFactoryRef&) = delete;

    void Reset();
    const char* GetName() const { return factory != nullptr ? factory->definition.name : ""; }
};
static_assert(sizeof(AudioPluginFactoryRef) == 16, "a factory reference is 16 bytes");

// The factories of the registered plug-ins, refreshed (null and 0 with audio disabled or none).
AudioPluginFactoryRef** GetAudioPluginFactories(int32_t* count);
// Appends every listed factory of a spatializer definition.
void GetSpatializerFactories(dynamic_array<AudioPluginFactoryRef*>& out);
