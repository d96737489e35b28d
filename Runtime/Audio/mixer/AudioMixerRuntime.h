// A mixer's live signal graph on the kit, built from its constant: one channel group per mixer
// group under a muted parking group, each group's effect units, the gain units, the side-chain
// buffers and the wet/dry connections around effects with a wet level. Evaluated once per frame:
// the snapshot transition with its curves, exposed overrides, group volumes and pitches, wet
// levels, effect bypass and parameters (only what changed reaches the kit), and suspension of a
// silent mixer. Main thread; the units process on the kit's mixer thread.
#pragma once

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

#include <cstdint>

namespace audiomixer
{
enum TransitionType : uint32_t
{
    kTransitionLinear = 0,
    kTransitionSmoothstep = 1,
    kTransitionSquared = 2,
    kTransitionSquareRoot = 3,
    kTransitionJumpAtStart = 4,
    kTransitionJumpAtEnd = 5,
};
// The value between s and v at progress t for a transition type (0 for an unknown type).
float TransitionValue(uint32_t type, float s, float v, float t);

struct AudioMixerRuntime
{
    FMOD::ChannelGroup** groupChannelGroups = nullptr;
    FMOD::DSP** vuFaderUnits = nullptr;
    MixerFaderState* embeddedFaders = nullptr;
    MixerFaderState* vuFaders = nullptr;
    MixerEffectUnit* effectUnits = nullptr;
    uint64_t parameterCount = 0;
    float* startValues = nullptr;
    float* currentValues = nullptr;
    float* lastAppliedValues = nullptr;
    uint8_t* changed = nullptr;
    float* exposedOverrides = nullptr;
    float progress = 1.0f;
    float duration = 0.0f;
    int32_t targetSnapshot = 0;
    uint8_t* groupMuted = nullptr;
    FMOD::ChannelGroup* muteGroup = nullptr;
    float* sideChainMemory = nullptr;
    const AudioMixerConstant* constant = nullptr;
    uint32_t groupCount = 0;
    uint32_t effectCount = 0;
    uint32_t exposedCount = 0;
};

// The constant must have passed CheckMixerConstant. Always answers a runtime; kit failures are
// printed and skipped.
AudioMixerRuntime* BuildMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system, vudarav::memory::Allocator& allocator,
                                     int32_t startSnapshot, bool suspensionEnabled);
void UpdateMixerRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, FMOD::System* system, float deltaTime,
                        float suspendThreshold);
// A null system makes no kit calls (the kit already released what it made).
void DestroyMixerRuntime(AudioMixerRuntime* runtime, const AudioMixerConstant& constant, FMOD::System* system,
                         vudarav::memory::Allocator& allocator);
void StartSnapshotTransition(AudioMixerRuntime& runtime, int32_t snapshot, float duration);
void SetExposedValue(AudioMixerRuntime& runtime, int32_t exposed, float value);
void ClearExposedValue(AudioMixerRuntime& runtime, int32_t exposed);
void ClearExposedValues(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
FMOD::ChannelGroup* GetGroupChannelGroupByGUID(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, const MixerGUID& guid);
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t group, bool muted);
void ApplyEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
void AttachMixerOutput(AudioMixerRuntime& runtime, FMOD::ChannelGroup* parent);
void SetMixerSuspended(AudioMixerRuntime& runtime, bool suspended);
bool IsAnyChannelPlaying(FMOD::ChannelGroup* group);
} // namespace audiomixer
