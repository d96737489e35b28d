// A native plug-in for the audio tests: one effect that scales what passes through it by its one
// parameter ("Gain", 1 until set), published as a mixer effect or, with the spatializer flag, as a
// spatializer that tells its source the distance costs nothing. Registered for a scope, together
// with a second plug-in that publishes the same definition names. Header only.
#pragma once

#include "Runtime/Audio/AudioPluginHost.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Settings/NativePluginEvents.h"

#include <cstdio>
#include <vector>

namespace testeffectplugin
{
inline int32_t ScaleCreate(AudioEffectState* state)
{
    float* gain = static_cast<float*>(AllocateMemory(sizeof(float), 16, kMemAudio, 0, __FILE__, __LINE__));
    *gain = 1.0f;
    state->effectData = gain;
    if (state->spatializerData != nullptr)
        state->spatializerData->distanceAttenuation = [](AudioEffectState*, float, float, float* attenuationOut) {
            *attenuationOut = 1.0f;
            return 0;
        };
    return 0;
}
inline int32_t ScaleRelease(AudioEffectState* state)
{
    FreeMemory(state->effectData, kMemAudio);
    state->effectData = nullptr;
    return 0;
}
inline int32_t ScaleProcess(AudioEffectState* state, float* input, float* output, uint32_t frames, int32_t inChannels, int32_t)
{
    const float gain = *static_cast<const float*>(state->effectData);
    for (uint32_t i = 0; i < frames * static_cast<uint32_t>(inChannels); ++i)
        output[i] = input[i] * gain;
    return 0;
}
inline int32_t ScaleSetParameter(AudioEffectState* state, int32_t index, float value)
{
    if (index == 0)
        *static_cast<float*>(state->effectData) = value;
    return 0;
}

inline AudioEffectDefinition MakeScaleDefinition(const char* name, uint64_t flags)
{
    static AudioEffectParameterDefinition gain{ "Gain", "", "Scale of the signal", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0 };
    AudioEffectDefinition definition{};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    definition.parameterCount = 1;
    definition.flags = flags;
    std::snprintf(definition.name, sizeof(definition.name), "%s", name);
    definition.create = &ScaleCreate;
    definition.release = &ScaleRelease;
    definition.process = &ScaleProcess;
    definition.parameters = &gain;
    definition.setFloatParameter = &ScaleSetParameter;
    return definition;
}

// "Scale" (a mixer effect) and "Scale Spatializer", published by two plug-ins each.
class TestEffectPlugins
{
public:
    TestEffectPlugins()
    {
        NativePluginRecord record;
        record.getAudioEffectDefinitions = &Definitions;
        RegisterNativePlugin(record);
        RegisterNativePlugin(record);
    }
    ~TestEffectPlugins() { ClearNativePlugins(); }
    TestEffectPlugins(const TestEffectPlugins&) = delete;
    TestEffectPlugins& operator=(const TestEffectPlugins&) = delete;

private:
    static int32_t Definitions(void** out)
    {
        static AudioEffectDefinition scale = MakeScaleDefinition("Scale", 0);
        static AudioEffectDefinition spatializer = MakeScaleDefinition("Scale Spatializer", kAudioEffectFlagSpatializer);
        static AudioEffectDefinition* definitions[] = { &scale, &spatializer };
        *out = definitions;
        return 2;
    }
};
} // namespace testeffectplugin
