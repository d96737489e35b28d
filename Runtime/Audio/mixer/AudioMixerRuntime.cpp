/*
 * Builds a live mixer from its constant, keeps it in step with snapshots and overrides, and tears
 * it down. BuildMixerRuntime makes a channel group per mixer group, then the effect and fader
 * units, and ends with a first update. UpdateMixerRuntime blends the start values towards the
 * target snapshot, lays exposed overrides on top and passes on what differs from the values last
 * applied. Faders and sends get their targets through records in the runtime's arrays, which the
 * process callbacks read, so the arrays must outlast the units. StartSnapshotTransition and
 * SetExposedValue only store state for the next update.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace audiomixer
{
namespace audiomixerruntime_detail
{
constexpr const char* kRuntimeSource = "Runtime/Audio/mixer/audiomixerruntime.cpp";

// The runtime's kit failures go to the console, not the log.
void CheckKit(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        PrintToConsole("FMOD error in %s line %d: code=%s (%d)\n", kRuntimeSource, line, FMODErrorText(result), static_cast<int>(result));
}
// A macro so that __LINE__ is the line of the call. The name is fully qualified because functions
// outside the detail namespace use it too.
#define ORVEX_MIXER_CHECK(call) ::audiomixer::audiomixerruntime_detail::CheckKit((call), __LINE__)

// Memory for plain data whose all-zero bytes are a valid start, since no constructor runs. A count
// of 0 and a failed allocation both give null, so a null array may simply be an empty one.
template<class T>
T* NewZeroed(vudarav::memory::Allocator& allocator, uint64_t count)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

template<class T>
void Release(T*& block, vudarav::memory::Allocator& allocator)
{
    vudarav::memory::ReleaseBlock(block, allocator);
}

// Tells whether an effect needs a side-chain slice, and resolves plug-ins on the way. Types from
// kMixerEffectFirstPlugin up are looked up by name, and the first factory with that name wins.
// found is set for a matching plug-in even when the answer is false; BuildMixerRuntime later
// instantiates from it.
bool IsSideChainTarget(const AudioMixerConstant& constant, const EffectConstant& effect, AudioPluginFactoryRef** factories, int32_t factoryCount,
                       AudioPluginFactoryRef** found)
{
    *found = nullptr;
    if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive)
        return true;
    if (effect.type < kMixerEffectFirstPlugin)
        return false;
    const core::string name = GetPluginEffectName(constant, effect.type);
    for (int32_t i = 0; i < factoryCount; ++i)
        if (factories[i] != nullptr && name == factories[i]->GetName())
        {
            *found = factories[i];
            return (factories[i]->factory->definition.flags & kAudioEffectFlagSideChainTarget) != 0;
        }
    return false;
}

// Decides whether a unit may be switched out. Types of 0 and up are bypassed by a zero level, by
// their group or by their own flag. A send is bypassed by a zero level only, so one at -79 dB
// keeps feeding its receiver even when its group bypasses effects. The mixer's other own units are
// not switched out here.
bool WantsBypass(const AudioMixerConstant& constant, const EffectConstant& effect, float level)
{
    const bool silent = level == 0.0f || constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass;
    return silent && (effect.type >= 0 || (effect.type == kMixerEffectSend && level == 0.0f));
}

// Writes the bypass state only when it differs from what the unit reports, so repeated updates
// cost one read. If the read fails, the unit counts as not bypassed.
void ApplyBypass(FMOD::DSP* unit, bool wanted)
{
    bool bypass = false;
    ORVEX_MIXER_CHECK(unit->getBypass(&bypass));
    if (bypass != wanted)
        ORVEX_MIXER_CHECK(unit->setBypass(wanted));
}

// The group's channel group must exist; BuildMixerRuntime skips effects whose group could not be
// created before it gets here.
void AddUnit(AudioMixerRuntime& runtime, const EffectConstant& effect, FMOD::DSP* unit)
{
    ORVEX_MIXER_CHECK(runtime.groupChannelGroups[effect.groupConstantIndex]->addDSP(unit, nullptr));
}
} // namespace audiomixerruntime_detail

// Value at progress t on the way from s to v. From -80 to 0 at t = 0.25, linear gives -60,
// smoothstep -67.5, squared -75 and square root -40. Only smoothstep clamps t itself; the other
// curves rely on UpdateMixerRuntime capping progress at 1.
float TransitionValue(uint32_t type, float s, float v, float t)
{
    // Equal ends return exactly v, so a value that does not move picks up no rounding and is not
    // flagged as changed. This also comes before the unknown-type case, which gives 0.
    if (s == v)
        return v;
    switch (type)
    {
        case kTransitionLinear: return s + t * (v - s);
        case kTransitionSmoothstep:
        {
            const float c = std::clamp(t, 0.0f, 1.0f);
            return s + (3.0f * c * c - 2.0f * c * c * c) * (v - s);
        }
        case kTransitionSquared: return s + t * t * (v - s);
        case kTransitionSquareRoot: return s + std::sqrt(t) * (v - s);
        case kTransitionJumpAtStart: return t > 1e-9f ? v : s;
        case kTransitionJumpAtEnd: return t >= 1.0f ? v : s;
        default: return 0.0f;
    }
}

// Creates the kit objects in dependent steps: groups, side-chain slices, effect units, faders, wet
// and dry connections, then values. A unit that cannot be made leaves a null entry and the rest
// goes on; null is returned only when the runtime object itself cannot be allocated.
AudioMixerRuntime* BuildMixerRuntime(const AudioMixerConstant& constant, FMOD::System* system, vudarav::memory::Allocator& allocator,
                                     int32_t startSnapshot, bool suspensionEnabled)
{
    using namespace audiomixerruntime_detail;
    AudioMixerRuntime* runtime = allocator.Construct<AudioMixerRuntime>();
    if (runtime == nullptr)
        return nullptr;
    const uint32_t groups = constant.GetGroupCount();
    const uint32_t effects = constant.GetEffectCount();
    // Kept as a pointer, so the constant has to outlive the runtime.
    runtime->constant = &constant;
    runtime->groupCount = groups;
    runtime->effectCount = effects;
    runtime->exposedCount = constant.GetExposedCount();
    runtime->groupChannelGroups = NewZeroed<FMOD::ChannelGroup*>(allocator, groups);
    runtime->vuFaderUnits = NewZeroed<FMOD::DSP*>(allocator, groups);
    runtime->embeddedFaders = NewZeroed<MixerFaderState>(allocator, groups);
    runtime->vuFaders = NewZeroed<MixerFaderState>(allocator, groups);
    runtime->groupMuted = NewZeroed<uint8_t>(allocator, groups);
    runtime->effectUnits = NewZeroed<MixerEffectUnit>(allocator, effects);

    // A group that is permanently muted. GetGroupChannelGroupByGUID hands it out in place of a
    // muted group, and the master hangs under it until AttachMixerOutput is called.
    ORVEX_MIXER_CHECK(system->createChannelGroup("MuteGroup", &runtime->muteGroup));
    if (runtime->muteGroup != nullptr)
        ORVEX_MIXER_CHECK(runtime->muteGroup->setMute(true));

    int sampleRate = 48000;
    int outputChannels = 8;
    if (system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr) != FMOD_OK)
    {
        sampleRate = 48000;
        outputChannels = 8;
    }
    unsigned int bufferLength = 0;
    int bufferCount = 0;
    // A length of 0 makes the slice size 0. The side-chain memory is then null, so no receive,
    // ducker or send is created.
    if (system->getDSPBufferSize(&bufferLength, &bufferCount) != FMOD_OK)
        bufferLength = 0;

    for (uint32_t i = 0; i < groups; ++i)
    {
        // Only the master's VU fader measures a level, so it alone needs the coefficient.
        if (i == 0)
            InitFaderLevelCoefficients(runtime->vuFaders[0], static_cast<float>(sampleRate));
        // Each group starts with its VU fader applying the volume; an embedded fader among its
        // effects takes that job over further down.
        runtime->vuFaders[i].flags |= kMixerFaderApplyGain;
        const core::string name = GetGroupName(constant, i);
        ORVEX_MIXER_CHECK(system->createChannelGroup(name.c_str(), &runtime->groupChannelGroups[i]));
    }
    // Parks the master under the muted group, so the mixer is silent until AttachMixerOutput moves
    // it to a real parent.
    if (runtime->muteGroup != nullptr && runtime->groupChannelGroups[0] != nullptr)
        ORVEX_MIXER_CHECK(runtime->muteGroup->addGroup(runtime->groupChannelGroups[0]));
    // A second loop, because a parent may have a higher index than its child and must already
    // exist. Group 0 is the master and is skipped.
    for (uint32_t i = 1; i < groups; ++i)
    {
        FMOD::ChannelGroup* parent = runtime->groupChannelGroups[constant.groups[i].parentConstantIndex];
        if (parent != nullptr && runtime->groupChannelGroups[i] != nullptr)
            ORVEX_MIXER_CHECK(parent->addGroup(runtime->groupChannelGroups[i]));
    }

    // Side-chain memory: one slice of output channels x buffer length floats for each of the
    // constant's side-chain buffers, handed to the targets in effect order; a target past the
    // constant's buffer count gets none (and so no unit).
    int32_t factoryCount = 0;
    AudioPluginFactoryRef** factories = GetAudioPluginFactories(&factoryCount);
    const uint64_t slice = static_cast<uint64_t>(std::max(outputChannels, 0)) * bufferLength;
    dynamic_array<AudioPluginFactoryRef*> pluginOf(kMemTempAlloc);
    dynamic_array<uint8_t> wantsSlice(kMemTempAlloc);
    pluginOf.resize_initialized(effects, nullptr);
    wantsSlice.resize_initialized(effects, 0);
    uint32_t targets = 0;
    for (uint32_t i = 0; i < effects; ++i)
        if (IsSideChainTarget(constant, constant.effects[i], factories, factoryCount, &pluginOf[i]))
        {
            wantsSlice[i] = 1;
            ++targets;
        }
    // With 3 targets and 2 buffers, 2 slices are given and the third target stays without one.
    const uint32_t slices = std::min(targets, constant.numSideChainBuffers);
    runtime->sideChainMemory = NewZeroed<float>(allocator, slice * constant.numSideChainBuffers);
    uint32_t slicesGiven = 0;
    // Slices are handed out before any unit is made, since a send may come earlier in the list
    // than its receiver. With 8 channels and 1024 frames a slice is 8192 floats, so the second
    // target starts at float 8192.
    for (uint32_t i = 0; i < effects; ++i)
        if (wantsSlice[i] != 0 && slicesGiven < slices && runtime->sideChainMemory != nullptr)
            runtime->effectUnits[i].sideChainBuffer = runtime->sideChainMemory + slice * slicesGiven++;

    // In this loop continue leaves an effect out without the general message at the end, while
    // break goes on to it and reports a unit that is still null.
    for (uint32_t i = 0; i < effects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        MixerEffectUnit& record = runtime->effectUnits[i];
        FMOD::ChannelGroup* group = runtime->groupChannelGroups[effect.groupConstantIndex];
        if (group == nullptr)
            continue;
        int32_t kitType = 0;
        switch (effect.type)
        {
            case kMixerEffectDuckVolume:
            case kMixerEffectReceive:
                // A side-chain target without a slice of its own is left out.
                if (record.sideChainBuffer == nullptr)
                    continue;
                // The unit gets the address of this record, so effectUnits must neither move nor
                // be freed while the unit exists.
                record.unit = InstantiateMixerUnit(effect.type == kMixerEffectDuckVolume ? kMixerUnitDuckVolume : kMixerUnitReceive, system,
                                                   &record, record.sideChainBuffer);
                if (record.unit != nullptr)
                {
                    // The mixer's own units stay bypassed while the graph is being built; the
                    // bypass is lifted for all of them together near the end.
                    ORVEX_MIXER_CHECK(record.unit->setBypass(true));
                    AddUnit(*runtime, effect, record.unit);
                }
                break;
            case kMixerEffectSend:
                // A send without a target, or whose target got no slice, has nowhere to write and
                // is left out.
                if (effect.sendTargetEffectIndex == kNoIndex || runtime->effectUnits[effect.sendTargetEffectIndex].sideChainBuffer == nullptr)
                    continue;
                // The send writes into the receiver's slice and has no memory of its own, so this
                // pointer is shared and is not freed separately.
                record.sideChainBuffer = runtime->effectUnits[effect.sendTargetEffectIndex].sideChainBuffer;
                record.unit = InstantiateMixerUnit(kMixerUnitSend, system, &record, record.sideChainBuffer);
                if (record.unit != nullptr)
                {
                    ORVEX_MIXER_CHECK(record.unit->setBypass(true));
                    AddUnit(*runtime, effect, record.unit);
                }
                break;
            case kMixerEffectEmbeddedFader:
            {
                // Fader state belongs to the group and not to the effect, so the unit gets the
                // group's entry instead of the effect record.
                MixerFaderState& embedded = runtime->embeddedFaders[effect.groupConstantIndex];
                record.unit = InstantiateMixerUnit(kMixerUnitEmbeddedFader, system, &embedded, nullptr);
                InitFaderLevelCoefficients(embedded, static_cast<float>(sampleRate));
                embedded.flags |= kMixerFaderApplyGain;
                // Takes the volume away from the VU fader. With both flags set, the gain would be
                // applied twice.
                runtime->vuFaders[effect.groupConstantIndex].flags &= ~kMixerFaderApplyGain;
                if (record.unit != nullptr)
                {
                    ORVEX_MIXER_CHECK(record.unit->setBypass(true));
                    AddUnit(*runtime, effect, record.unit);
                }
                break;
            }
            default:
                // Types from 1 up to the first plug-in type are passed to the kit as its own
                // effect type. A kitType of 0 marks a plug-in here, and other negative types fall
                // back to 1.
                kitType = effect.type < 0 ? 1 : (effect.type < kMixerEffectFirstPlugin ? effect.type : 0);
                if (effect.type == 0)
                    break; // no kit type and no plug-in name: refused below
                if (kitType != 0)
                {
                    if (system->createDSPByType(static_cast<FMOD_DSP_TYPE>(kitType), &record.unit) != FMOD_OK || record.unit == nullptr)
                    {
                        record.unit = nullptr;
                        ErrorString("Could not initialise internal audio effect");
                    }
                    else
                        AddUnit(*runtime, effect, record.unit);
                }
                else
                {
                    // Resolved earlier by IsSideChainTarget, which stores the factory whether or
                    // not the plug-in uses a side chain.
                    AudioPluginFactoryRef* reference = pluginOf[i];
                    if (reference == nullptr)
                    {
                        const core::string name = GetPluginEffectName(constant, effect.type);
                        ErrorString(FormatString("Audio effect %s could not be found. Check that the project contains the correct native audio "
                                                 "plugin libraries and that the importer settings are set up correctly.",
                                                 name.c_str())
                                        .c_str());
                        continue;
                    }
                    // A side-chain plug-in past the buffer count is left out like the mixer's own.
                    if (wantsSlice[i] != 0 && record.sideChainBuffer == nullptr)
                        continue;
                    record.unit = AudioPluginFactory::Instantiate(*reference, system, nullptr, record.sideChainBuffer, nullptr);
                    if (record.unit == nullptr)
                        ErrorString(FormatString("Audio effect %s could not be found. Check that the project contains the correct native audio "
                                                 "plugin libraries and that the importer settings are set up correctly.",
                                                 reference->GetName())
                                        .c_str());
                    else
                        AddUnit(*runtime, effect, record.unit);
                }
                break;
        }
        if (record.unit == nullptr)
            ErrorString(FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                                     kitType)
                            .c_str());
    }

    // Runs after the effects because they decide which groups still need a VU fader. A group with
    // an embedded fader gets none, except the master: its VU unit is also what measures the level
    // for suspension.
    for (uint32_t i = 0; i < groups; ++i)
    {
        if (i != 0 && (runtime->vuFaders[i].flags & kMixerFaderApplyGain) == 0)
            continue;
        if (runtime->groupChannelGroups[i] == nullptr)
            continue;
        FMOD::DSP* unit = InstantiateMixerUnit(kMixerUnitVUFader, system, &runtime->vuFaders[i], nullptr);
        runtime->vuFaderUnits[i] = unit;
        if (unit != nullptr)
        {
            ORVEX_MIXER_CHECK(unit->setBypass(true));
            ORVEX_MIXER_CHECK(runtime->groupChannelGroups[i]->addDSP(unit, nullptr));
        }
    }

    // Gives effects with a wet level a second path around them: the unit's input is also connected
    // straight to its output, and the two connections are mixed as wet and dry. This waits until
    // all units are in the chain, because it reads the neighbours each unit has at that moment.
    for (uint32_t i = 0; i < effects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        MixerEffectUnit& record = runtime->effectUnits[i];
        record.wetConnection = nullptr;
        record.dryConnection = nullptr;
        // Fully wet until the first update sets the real level.
        record.wetLevel = record.unit != nullptr ? 1.0f : 0.0f;
        // A send uses its wet level inside ProcessSend, as the amount it adds to the receiver, so
        // it needs no dry path; the ducker and receive get none either.
        if (record.unit == nullptr || effect.wetMixLevelIndex == kNoIndex || effect.type == kMixerEffectDuckVolume ||
            effect.type == kMixerEffectReceive || effect.type == kMixerEffectSend)
            continue;
        FMOD::DSP* input = nullptr;
        FMOD::DSP* output = nullptr;
        ORVEX_MIXER_CHECK(record.unit->getInput(0, &input, nullptr));
        ORVEX_MIXER_CHECK(record.unit->getOutput(0, &output, &record.wetConnection));
        if (input != nullptr && output != nullptr)
            ORVEX_MIXER_CHECK(output->addInput(input, &record.dryConnection));
    }

    const uint32_t snapshots = constant.GetSnapshotCount();
    // Out-of-range starts are pulled in: with 3 snapshots, 7 becomes 2, and a negative index
    // becomes 0.
    runtime->targetSnapshot = startSnapshot < 0 || snapshots == 0 ? 0 : std::min<int32_t>(startSnapshot, static_cast<int32_t>(snapshots) - 1);
    runtime->parameterCount = constant.GetParameterCount();
    runtime->startValues = NewZeroed<float>(allocator, runtime->parameterCount);
    runtime->currentValues = NewZeroed<float>(allocator, runtime->parameterCount);
    runtime->lastAppliedValues = NewZeroed<float>(allocator, runtime->parameterCount);
    runtime->changed = NewZeroed<uint8_t>(allocator, runtime->parameterCount);
    runtime->exposedOverrides = NewZeroed<float>(allocator, runtime->exposedCount);
    for (uint64_t p = 0; p < runtime->parameterCount; ++p)
    {
        runtime->startValues[p] = constant.snapshots[0].values[p];
        // No finite value equals minus infinity, so the first update sees each such parameter as
        // changed and sends it to the kit.
        runtime->lastAppliedValues[p] = -std::numeric_limits<float>::infinity();
    }
    for (uint32_t e = 0; e < runtime->exposedCount; ++e)
        runtime->exposedOverrides[e] = -std::numeric_limits<float>::infinity();
    runtime->progress = 1.0f;
    runtime->duration = 0.0f;

    for (uint32_t i = 0; i < effects; ++i)
        if (runtime->effectUnits[i].unit != nullptr)
            ORVEX_MIXER_CHECK(runtime->effectUnits[i].unit->setBypass(false));
    for (uint32_t i = 0; i < groups; ++i)
        if (runtime->vuFaderUnits[i] != nullptr)
            ORVEX_MIXER_CHECK(runtime->vuFaderUnits[i]->setBypass(false));
    // Without this flag the master's level is not measured and UpdateMixerRuntime does not suspend
    // the mixer.
    if (suspensionEnabled)
        runtime->vuFaders[0].flags |= kMixerFaderMeasureLevel;
    // Pushes the starting values straight away, since a duration of 0 sets progress to 1. With
    // suspension enabled, the high threshold and a measured level of 0 also suspend a mixer that
    // has nothing playing yet.
    UpdateMixerRuntime(constant, *runtime, system, 0.0f, 10000.0f);
    return runtime;
}

// Works in a fixed order: progress, blended values, exposed overrides, change flags, then the kit.
// Suspension is checked last, and also when there are no parameters.
void UpdateMixerRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, FMOD::System*, float deltaTime, float suspendThreshold)
{
    using namespace audiomixerruntime_detail;
    // With a duration of 2 s, a step of 0.5 s adds 0.25. A duration of 0 or less jumps to the end
    // and avoids the division.
    runtime.progress = runtime.duration <= 0.0f ? 1.0f : std::min(runtime.progress + deltaTime / runtime.duration, 1.0f);
    const uint64_t parameters = runtime.parameterCount;
    if (parameters != 0)
    {
        const SnapshotConstant& target = constant.snapshots[runtime.targetSnapshot];
        const float t = runtime.progress;
        for (uint64_t p = 0; p < parameters; ++p)
            runtime.currentValues[p] = TransitionValue(kTransitionLinear, runtime.startValues[p], target.values[p], t);
        // First everything is blended linearly, then the parameters listed with a transition type
        // are computed again with their own curve. Both passes start from startValues, so the
        // second replaces the first.
        for (uint32_t j = 0; j < target.GetTransitionCount(); ++j)
        {
            const uint32_t p = target.transitionIndices[j];
            runtime.currentValues[p] = TransitionValue(target.transitionTypes[j], runtime.startValues[p], target.values[p], t);
        }
        // Overrides come after the blend and replace it without a transition. Once cleared, the
        // parameter returns to the blended value in the next update.
        for (uint32_t e = 0; e < runtime.exposedCount; ++e)
            if (runtime.exposedOverrides[e] != -std::numeric_limits<float>::infinity())
                runtime.currentValues[constant.exposedParameterIndices[e]] = runtime.exposedOverrides[e];
        // Has to follow the overrides, so that the flags describe the final values. Exact
        // comparison is enough, as lastAppliedValues is a copy of an earlier result.
        for (uint64_t p = 0; p < parameters; ++p)
            runtime.changed[p] = runtime.currentValues[p] != runtime.lastAppliedValues[p] ? 1 : 0;

        for (uint32_t i = 0; i < runtime.groupCount; ++i)
        {
            const GroupConstant& group = constant.groups[i];
            FMOD::ChannelGroup* channelGroup = runtime.groupChannelGroups[i];
            if (channelGroup == nullptr)
                continue;
            if (runtime.changed[group.volumeIndex] != 0)
            {
                const float gain = DecibelToGain(runtime.currentValues[group.volumeIndex]);
                // Either the VU or the embedded fader carries the volume, so the flag picks one of
                // the two. The target is stored for ProcessFader, which ramps to it over a block.
                for (MixerFaderState* fader : { &runtime.vuFaders[i], &runtime.embeddedFaders[i] })
                    if ((fader->flags & kMixerFaderApplyGain) != 0)
                    {
                        fader->targetGain = gain;
                        ORVEX_MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
                    }
            }
            if (runtime.changed[group.pitchIndex] != 0)
                ORVEX_MIXER_CHECK(channelGroup->setPitch(runtime.currentValues[group.pitchIndex]));
        }

        for (uint32_t i = 0; i < runtime.effectCount; ++i)
        {
            const EffectConstant& effect = constant.effects[i];
            MixerEffectUnit& record = runtime.effectUnits[i];
            if (record.unit == nullptr)
                continue;
            if (effect.wetMixLevelIndex != kNoIndex && runtime.changed[effect.wetMixLevelIndex] != 0)
            {
                const float level = DecibelToGain(runtime.currentValues[effect.wetMixLevelIndex]);
                // ProcessSend ramps towards this value, and ApplyEffectBypass reads it again
                // later.
                record.wetLevel = level;
                // Wet and dry add up to 1: at -6 dB the wet path gets about 0.501 and the dry path
                // 0.499.
                if (record.wetConnection != nullptr)
                    ORVEX_MIXER_CHECK(record.wetConnection->setMix(level));
                // The dry path carries what reaches this unit, the earlier units' mix included.
                if (record.dryConnection != nullptr)
                    ORVEX_MIXER_CHECK(record.dryConnection->setMix(1.0f - level));
                ApplyBypass(record.unit, WantsBypass(constant, effect, level));
            }
            for (uint32_t k = 0; k < effect.parameterCount; ++k)
            {
                // k is the unit's own parameter number, while p is the position in the mixer-wide
                // value array.
                const uint32_t p = effect.parameterIndices[k];
                if (runtime.changed[p] == 0)
                    continue;
                const FMOD_RESULT result = record.unit->setParameter(static_cast<int>(k), runtime.currentValues[p]);
                // Result 35 is passed over silently; other failures are printed and the loop goes
                // on.
                if (result != 35)
                    ORVEX_MIXER_CHECK(result);
            }
        }
        // Copied after groups and effects have used the flags; the next update compares against
        // these values.
        std::memcpy(runtime.lastAppliedValues, runtime.currentValues, sizeof(float) * parameters);
    }

    FMOD::ChannelGroup* master = runtime.groupChannelGroups != nullptr ? runtime.groupChannelGroups[0] : nullptr;
    if (master == nullptr)
        return;
    // Called on each update while something plays. That keeps refilling the countdown, so its time
    // runs only from when the last sound stops.
    if (IsAnyChannelPlaying(master))
        SetMixerSuspended(runtime, false);
    else
    {
        MixerFaderState& vu = runtime.vuFaders[0];
        // Suspends once the level has sunk below the threshold and the countdown has reached
        // exactly 0. The level is a squared amplitude, so the threshold has to be one as well.
        if ((vu.flags & kMixerFaderMeasureLevel) != 0 && suspendThreshold > vu.level && vu.countdown == 0)
        {
            // -1 is neither 0 nor counted down by ProcessFader, so the mixer is not suspended
            // again until it has been woken and the countdown refilled.
            vu.countdown = -1;
            SetMixerSuspended(runtime, true);
        }
    }
}

// Releases the units first, then the groups, then the memory. The records and side-chain slices
// are read by the units' callbacks, so freeing them before the units are released would leave
// those callbacks with dangling pointers. A null runtime is accepted.
void DestroyMixerRuntime(AudioMixerRuntime* runtime, const AudioMixerConstant&, FMOD::System* system, vudarav::memory::Allocator& allocator)
{
    using namespace audiomixerruntime_detail;
    if (runtime == nullptr)
        return;
    // Without a system the kit has already released every unit and group it made.
    for (uint32_t i = 0; system != nullptr && i < runtime->effectCount; ++i)
        if (runtime->effectUnits[i].unit != nullptr)
            ORVEX_MIXER_CHECK(runtime->effectUnits[i].unit->release());
    for (uint32_t i = 0; system != nullptr && i < runtime->groupCount; ++i)
        if (runtime->vuFaderUnits[i] != nullptr)
            ORVEX_MIXER_CHECK(runtime->vuFaderUnits[i]->release());
    for (uint32_t i = 0; system != nullptr && i < runtime->groupCount; ++i)
        if (runtime->groupChannelGroups[i] != nullptr)
            ORVEX_MIXER_CHECK(runtime->groupChannelGroups[i]->release());
    if (system != nullptr && runtime->muteGroup != nullptr)
        ORVEX_MIXER_CHECK(runtime->muteGroup->release());
    if (system != nullptr)
        ORVEX_MIXER_CHECK(system->update());
    Release(runtime->groupChannelGroups, allocator);
    Release(runtime->vuFaderUnits, allocator);
    Release(runtime->embeddedFaders, allocator);
    Release(runtime->vuFaders, allocator);
    Release(runtime->effectUnits, allocator);
    Release(runtime->startValues, allocator);
    Release(runtime->currentValues, allocator);
    Release(runtime->lastAppliedValues, allocator);
    Release(runtime->changed, allocator);
    Release(runtime->exposedOverrides, allocator);
    Release(runtime->groupMuted, allocator);
    Release(runtime->sideChainMemory, allocator);
    // Ends the object made by allocator.Construct in BuildMixerRuntime: the destructor is called
    // by hand and the block then goes back to the same allocator.
    runtime->~AudioMixerRuntime();
    allocator.Deallocate(runtime);
}

// Starts from the current values, so a transition that is interrupted halfway goes on from there
// without a jump. The index is not checked here and is used directly on the constant's snapshots
// in the next update, so it must be valid.
void StartSnapshotTransition(AudioMixerRuntime& runtime, int32_t snapshot, float duration)
{
    if (snapshot != runtime.targetSnapshot)
    {
        if (runtime.parameterCount != 0)
            std::memcpy(runtime.startValues, runtime.currentValues, sizeof(float) * runtime.parameterCount);
        runtime.progress = 0.0f;
        runtime.targetSnapshot = snapshot;
    }
    // For the snapshot already targeted, only the duration changes: at progress 0.5, a new
    // duration of 4 s leaves 2 s to go.
    runtime.duration = duration;
}

// Stores the override for the next update; an index out of range is ignored. Minus infinity as the
// value means the same as clearing it.
void SetExposedValue(AudioMixerRuntime& runtime, int32_t exposed, float value)
{
    if (exposed >= 0 && static_cast<uint32_t>(exposed) < runtime.exposedCount)
        runtime.exposedOverrides[exposed] = value;
}

void ClearExposedValue(AudioMixerRuntime& runtime, int32_t exposed)
{
    SetExposedValue(runtime, exposed, -std::numeric_limits<float>::infinity());
}

void ClearExposedValues(const AudioMixerConstant&, AudioMixerRuntime& runtime)
{
    for (uint32_t e = 0; e < runtime.exposedCount; ++e)
        runtime.exposedOverrides[e] = -std::numeric_limits<float>::infinity();
}

// Answers which channel group sounds for this mixer group should go to: the group itself, the mute
// group while it is muted, or null for an unknown GUID. Sounds already playing are not moved.
FMOD::ChannelGroup* GetGroupChannelGroupByGUID(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, const MixerGUID& guid)
{
    const int32_t group = FindGroupByGUID(constant, guid);
    if (group < 0)
        return nullptr;
    return runtime.groupMuted[group] != 0 ? runtime.muteGroup : runtime.groupChannelGroups[group];
}

// Records the mute for GetGroupChannelGroupByGUID and passes it to the group's effects as a bit in
// their state flags. The mixer's own units (negative types) are skipped, and child groups are not
// touched.
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t group, bool muted)
{
    if (group >= runtime.groupCount)
        return;
    runtime.groupMuted[group] = muted ? 1 : 0;
    for (uint32_t i = 0; i < runtime.effectCount; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        FMOD::DSP* unit = runtime.effectUnits[i].unit;
        if (effect.groupConstantIndex != group || effect.type < 0 || unit == nullptr)
            continue;
        // Starts as null, so a unit without user data, or a failed query, is passed over.
        void* data = nullptr;
        unit->getUserData(&data);
        if (AudioEffectState* state = static_cast<AudioEffectState*>(data))
            state->flags = muted ? (state->flags | 4u) : (state->flags & ~4u);
    }
}

// Applies the bypass rules again with the last wet levels. UpdateMixerRuntime does so only when a
// wet level changes, so a changed group or effect bypass flag needs this call to take effect.
void ApplyEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    using namespace audiomixerruntime_detail;
    for (uint32_t i = 0; i < runtime.effectCount; ++i)
        if (runtime.effectUnits[i].unit != nullptr)
            ApplyBypass(runtime.effectUnits[i].unit, WantsBypass(constant, constant.effects[i], runtime.effectUnits[i].wetLevel));
}

// Moves the master from the mute group to the given parent, which is what makes the mixer audible.
// With a null parent it stays where it is.
void AttachMixerOutput(AudioMixerRuntime& runtime, FMOD::ChannelGroup* parent)
{
    if (parent != nullptr && runtime.groupChannelGroups != nullptr && runtime.groupChannelGroups[0] != nullptr)
        ORVEX_MIXER_CHECK(parent->addGroup(runtime.groupChannelGroups[0]));
}

// Switches the master's head unit on or off, which stops or resumes the processing behind it. Does
// nothing if the master or its head is missing.
void SetMixerSuspended(AudioMixerRuntime& runtime, bool suspended)
{
    FMOD::ChannelGroup* master = runtime.groupChannelGroups != nullptr ? runtime.groupChannelGroups[0] : nullptr;
    FMOD::DSP* head = nullptr;
    if (master == nullptr || master->getDSPHead(&head) != FMOD_OK || head == nullptr)
        return;
    bool active = false;
    head->getActive(&active);
    // Waking a mixer that is already active refills the countdown with one second of frames, the
    // sample rate. ProcessFader then counts it down, so silence must last that long before the
    // next suspension.
    if (active && !suspended)
    {
        FMOD::System* system = nullptr;
        int rate = 0;
        if (head->getSystemObject(&system) == FMOD_OK && system != nullptr &&
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == FMOD_OK)
            runtime.vuFaders[0].countdown = rate;
    }
    head->setActive(!suspended);
}

// Searches the group and then its child groups, depth first, and stops at the first playing
// channel. Counts start at 0, so a failed query reads as an empty group.
bool IsAnyChannelPlaying(FMOD::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        FMOD::Channel* channel = nullptr;
        bool playing = false;
        if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr && channel->isPlaying(&playing) == FMOD_OK && playing)
            return true;
    }
    int groups = 0;
    group->getNumGroups(&groups);
    for (int i = 0; i < groups; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD_OK && IsAnyChannelPlaying(child))
            return true;
    }
    return false;
}
} // namespace audiomixer
