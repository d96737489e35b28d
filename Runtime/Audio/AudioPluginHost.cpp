/*
 * Wraps effect definitions supplied by native plug-ins as kit units. A factory reference checks a
 * definition and copies it into a counted factory, whose kit description points at the static
 * callbacks here. Instantiation allocates an effect state, retains the factory and hands the state
 * to the kit as user data; each callback then finds it there, forwards to the plug-in's function
 * and translates the result. The release callback frees the state and drops its factory reference,
 * so a factory can outlive its place in the audio manager's list. That list is brought up to date
 * with the registered plug-ins on every query.
 */
#include "Runtime/Audio/AudioPluginHost.h"

#include "Runtime/Settings/NativePluginEvents.h"

#include <cstring>

namespace audiopluginhost_detail
{
// Finds the state through the unit's user data rather than plugindata, which is still unset when
// the create callback runs. A null return comes with a result other than FMOD_OK, so callers can
// pass the result straight back to the kit.
AudioEffectState* StateOf(FMOD_DSP_STATE* kitState, FMOD_RESULT* result)
{
    void* data = nullptr;
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(kitState != nullptr ? kitState->instance : nullptr);
    if (dsp == nullptr)
    {
        *result = FMOD_ERR_INVALID_HANDLE;
        return nullptr;
    }
    *result = dsp->getUserData(&data);
    if (*result != FMOD_OK)
        return nullptr;
    // The kit can succeed and still hand back null, for instance after the release callback has
    // cleared the user data; that becomes an error so no caller sees success without a state.
    if (data == nullptr)
        *result = FMOD_ERR_INVALID_HANDLE;
    return static_cast<AudioEffectState*>(data);
}

// The values every callback sees fresh: flags bits 0-1, the tick, the rate and the buffer size.
void Refresh(AudioEffectState& state)
{
    const AudioPluginHostInfo& host = GetAudioPluginHostInfo();
    // Only bits 0-1 come from the host. The side-chain target bit (8) set at instantiation
    // survives: state flags 8 with host flags 1 give 9.
    state.flags = (state.flags & ~3u) | (host.flags.load(std::memory_order_relaxed) & 3u);
    state.currentDSPTick = host.dspTick.load(std::memory_order_relaxed);
    state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferSize = host.dspBufferSize.load(std::memory_order_relaxed);
}

// Plug-ins report 0 for success; whatever other number they return reaches the kit as the same
// error, so the plug-in's own code is lost here.
FMOD_RESULT FromPlugin(int32_t result)
{
    return result != 0 ? FMOD_ERR_UNSUPPORTED : FMOD_OK;
}

// Needs state.factory, which is set before the kit is asked for the unit and stays valid until the
// state gives up its reference.
bool IsSpatializer(const AudioEffectState& state)
{
    return (state.factory->definition.flags & kAudioEffectFlagSpatializer) != 0;
}

// Starts with both matrices as identity and everything else zero, so a plug-in that reads the
// record before a source has filled it finds valid transforms and a null attenuation callback.
AudioSpatializerData* NewSpatializerData()
{
    AudioSpatializerData* data = static_cast<AudioSpatializerData*>(AllocateMemory(sizeof(AudioSpatializerData), 16, kMemAudio, 0, __FILE__, __LINE__));
    std::memset(data, 0, sizeof(*data));
    for (int i = 0; i < 4; ++i)
    {
        // In a 4x4 matrix stored as 16 floats, i * 5 gives 0, 5, 10 and 15: the diagonal.
        data->listenerMatrix[i * 5] = 1.0f;
        data->sourceMatrix[i * 5] = 1.0f;
    }
    return data;
}

// Runs while createDSP is still at work, so it completes the state before the plug-in's own create
// sees it.
FMOD_RESULT CreateCallback(FMOD_DSP_STATE* kitState)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    // Instantiate has not yet received the unit's pointer at this point, so it is taken from the
    // kit's state for the plug-in's create to find.
    state->dsp = reinterpret_cast<FMOD::DSP*>(kitState->instance);
    Refresh(*state);
    // Must precede the plug-in's create, which may already want the record.
    if (IsSpatializer(*state))
        state->spatializerData = NewSpatializerData();
    if (state->factory->definition.create != nullptr)
        result = FromPlugin(state->factory->definition.create(state));
    kitState->plugindata = state;
    return result;
}

// Undoes both Instantiate and CreateCallback. The order matters: the plug-in's release still needs
// the state, the spatializer test still needs the factory, and the state holds the pointer to the
// factory, so it is freed last. A refusal by the plug-in is reported but stops none of the
// freeing.
FMOD_RESULT ReleaseCallback(FMOD_DSP_STATE* kitState)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    // Cut the link first: a later lookup on this unit then fails with an invalid handle instead of
    // reaching freed memory.
    reinterpret_cast<FMOD::DSP*>(kitState->instance)->setUserData(nullptr);
    if (state->factory->definition.release != nullptr)
        result = FromPlugin(state->factory->definition.release(state));
    if (state->spatializerData != nullptr && IsSpatializer(*state))
        FreeMemory(state->spatializerData, kMemAudio);
    // Gives back the reference taken in Instantiate. It may destroy the factory, so the definition
    // must not be touched after this.
    state->factory->Release();
    FreeMemory(state, kMemAudio);
    kitState->plugindata = nullptr;
    return result;
}

// This and the position and parameter callbacks below treat a function the definition leaves null
// as success: such callbacks are optional.
FMOD_RESULT ResetCallback(FMOD_DSP_STATE* kitState)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    return state->factory->definition.reset != nullptr ? FromPlugin(state->factory->definition.reset(state)) : FMOD_OK;
}

// The kit's mixer thread. Allocates nothing.
FMOD_RESULT ReadCallback(FMOD_DSP_STATE* kitState, float* input, float* output, unsigned int frames, int inChannels, int outChannels)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    Refresh(*state);
    bool clearAfter = false;
    // Needs both the buffer and the flag. The buffer must hold frames * inChannels floats, since
    // that many are cleared.
    if (state->sideChainBuffer != nullptr && (state->flags & kAudioEffectStateFlagSideChainTarget) != 0)
    {
        // A block that follows the last one directly keeps what the senders wrote for it; after
        // a gap (the unit was bypassed, say) the buffer holds stale samples.
        if (state->currentDSPTick - state->previousDSPTick == frames)
            clearAfter = true;
        else
            std::memset(state->sideChainBuffer, 0, sizeof(float) * frames * static_cast<size_t>(inChannels));
    }
    // previousDSPTick still holds the tick of the last block here, so the plug-in can detect a gap
    // itself; it moves on only after the call. With 1024 frames, ticks 4096 then 5120 are
    // consecutive, while 4096 then 8192 are a gap.
    if (state->factory->definition.process != nullptr)
        result = FromPlugin(state->factory->definition.process(state, input, output, frames, inChannels, outChannels));
    state->previousDSPTick = state->currentDSPTick;
    // The block's side-chain input has been consumed; without this, senders that add to the buffer
    // would pile the next block on top of it.
    if (clearAfter)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * frames * static_cast<size_t>(inChannels));
    return result;
}

FMOD_RESULT SetPositionCallback(FMOD_DSP_STATE* kitState, unsigned int position)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    return state->factory->definition.setPosition != nullptr ? FromPlugin(state->factory->definition.setPosition(state, position)) : FMOD_OK;
}

FMOD_RESULT SetParameterCallback(FMOD_DSP_STATE* kitState, int index, float value)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    return state->factory->definition.setFloatParameter != nullptr ? FromPlugin(state->factory->definition.setFloatParameter(state, index, value))
                                                                   : FMOD_OK;
}

FMOD_RESULT GetParameterCallback(FMOD_DSP_STATE* kitState, int index, float* value, char* valueText)
{
    FMOD_RESULT result = FMOD_OK;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    return state->factory->definition.getFloatParameter != nullptr
               ? FromPlugin(state->factory->definition.getFloatParameter(state, index, value, valueText))
               : FMOD_OK;
}

// Returns an owned, terminated copy, and an empty string for null, so the factory's clean-up can
// free each description the same way.
char* CopyText(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(AllocateMemory(length + 1, 16, kMemAudio, 0, __FILE__, __LINE__));
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// A plug-in's list of parameters is bounded: a count past this is taken for a broken record.
constexpr uint32_t kMaxParameters = 1024;
} // namespace audiopluginhost_detail

using namespace audiopluginhost_detail;

// One zero-initialised record shared by all units. Its address goes into every state, and the
// mixer thread reads its atomics through Refresh.
AudioPluginHostInfo& GetAudioPluginHostInfo()
{
    static AudioPluginHostInfo info{};
    return info;
}

// Copies the definition, its parameter array and the kit's texts, but the callbacks remain
// pointers into the plug-in, whose code must stay loaded while units use them. Present starts true
// so that a reference made during a list refresh survives the sweep at its end.
AudioPluginFactoryRef::AudioPluginFactoryRef(const AudioEffectDefinition& definition) : present(true)
{
    // A record of another layout, or one whose parameter list is missing, cannot be read safely.
    if (definition.structSize != kAudioEffectDefinitionSize || definition.parameterStructSize != kAudioEffectParameterDefinitionSize ||
        definition.parameterCount > kMaxParameters || (definition.parameterCount > 0 && definition.parameters == nullptr))
    {
        // The factory stays null, so an invalid reference owns nothing and its destructor has
        // nothing to release.
        invalid = true;
        return;
    }
    AudioPluginFactory* made = static_cast<AudioPluginFactory*>(AllocateMemory(sizeof(AudioPluginFactory), 16, kMemAudio, 0, __FILE__, __LINE__));
    std::memset(made, 0, sizeof(*made));
    std::memcpy(&made->definition, &definition, sizeof(definition));
    // Terminated before the kit's copy is taken, as a plug-in may fill the whole field.
    made->definition.name[sizeof(made->definition.name) - 1] = '\0';
    FMOD_DSP_DESCRIPTION& kit = made->description;
    std::memcpy(kit.name, made->definition.name, sizeof(kit.name));
    const uint32_t count = definition.parameterCount;
    kit.numparameters = static_cast<int>(count);
    kit.create = &CreateCallback;
    kit.release = &ReleaseCallback;
    kit.reset = &ResetCallback;
    kit.read = &ReadCallback;
    kit.setposition = &SetPositionCallback;
    kit.setparameter = &SetParameterCallback;
    kit.getparameter = &GetParameterCallback;
    if (count > 0)
    {
        made->kitParameters = static_cast<FMOD_DSP_PARAMETERDESC*>(AllocateMemory(sizeof(FMOD_DSP_PARAMETERDESC) * count, 16, kMemAudio, 0, __FILE__, __LINE__));
        std::memset(made->kitParameters, 0, sizeof(FMOD_DSP_PARAMETERDESC) * count);
        made->parameters = static_cast<AudioEffectParameterDefinition*>(
            AllocateMemory(sizeof(AudioEffectParameterDefinition) * count, 16, kMemAudio, 0, __FILE__, __LINE__));
        std::memcpy(made->parameters, definition.parameters, sizeof(AudioEffectParameterDefinition) * count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const AudioEffectParameterDefinition& p = made->parameters[i];
            FMOD_DSP_PARAMETERDESC& k = made->kitParameters[i];
            k.min = p.min;
            k.max = p.max;
            k.defaultval = p.defaultValue;
            // Name and label are cut to what the kit's fields hold, with the last byte given up to
            // the terminator.
            std::memcpy(k.name, p.name, sizeof(k.name));
            k.name[sizeof(k.name) - 1] = '\0';
            std::memcpy(k.label, p.unit, sizeof(k.label));
            k.label[sizeof(k.label) - 1] = '\0';
            k.description = CopyText(p.description);
        }
    }
    kit.paramdesc = made->kitParameters;
    // Points the copied definition at the factory's own array instead of the plug-in's; with no
    // parameters it becomes null.
    made->definition.parameters = made->parameters;
    // This first reference belongs to the factory reference being built; Reset gives it back.
    made->referenceCount = 1;
    factory = made;
}

void AudioPluginFactoryRef::Reset()
{
    if (factory != nullptr)
        factory->Release();
    factory = nullptr;
}

// The count is a plain integer, so calls must stay on the main thread. The last release frees the
// descriptions first, because they are reached through kitParameters, and the factory itself last.
void AudioPluginFactory::Release()
{
    if (--referenceCount > 0)
        return;
    for (uint32_t i = 0; i < definition.parameterCount && kitParameters != nullptr; ++i)
        FreeMemory(const_cast<char*>(kitParameters[i].description), kMemAudio);
    FreeMemory(kitParameters, kMemAudio);
    FreeMemory(parameters, kMemAudio);
    FreeMemory(this, kMemAudio);
}

// Makes one unit, or returns null on failure. For a built-in type the kit makes its own unit, and
// the effect data, side-chain buffer and spatializer output go unused. The effect data and
// side-chain buffer are stored as pointers and not freed here, so they must outlive the unit.
FMOD::DSP* AudioPluginFactory::Instantiate(AudioPluginFactoryRef& reference, FMOD::System* system, void* effectData, float* sideChainBuffer,
                                           AudioSpatializerData** outSpatializerData)
{
    if (system == nullptr)
        return nullptr;
    FMOD::DSP* dsp = nullptr;
    if (reference.builtinDSPType != 0)
        return system->createDSPByType(static_cast<FMOD_DSP_TYPE>(reference.builtinDSPType), &dsp) == FMOD_OK ? dsp : nullptr;
    AudioPluginFactory* factory = reference.factory;
    if (factory == nullptr)
        return nullptr;
    AudioEffectState* state = static_cast<AudioEffectState*>(AllocateMemory(sizeof(AudioEffectState), 16, kMemAudio, 0, __FILE__, __LINE__));
    std::memset(state, 0, sizeof(*state));
    // Reports the 80 bytes a plug-in may see, though the allocation is 128 with the host's own
    // part behind them.
    state->structSize = kAudioEffectStateSize;
    state->effectData = effectData;
    state->factory = factory;
    // Taken before createDSP so that the release callback, whenever the kit runs it, has a
    // reference to give back.
    factory->Retain();
    state->sideChainBuffer = sideChainBuffer;
    state->hostInfo = &GetAudioPluginHostInfo();
    state->hostAPIVersion = kAudioEffectHostAPIVersion;
    if ((factory->definition.flags & kAudioEffectFlagSideChainTarget) != 0)
        state->flags |= kAudioEffectStateFlagSideChainTarget;
    // The kit gives the new unit the description's user data; instantiation is main-thread only,
    // so the shared slot cannot be overwritten meanwhile.
    factory->description.userdata = state;
    const FMOD_RESULT result = system->createDSP(&factory->description, &dsp);
    factory->description.userdata = nullptr;
    if (result != FMOD_OK || dsp == nullptr)
    {
        // A unit that was made and then refused releases the state through its release callback;
        // one never made leaves the state here.
        if (dsp == nullptr)
        {
            if (state->spatializerData != nullptr)
                FreeMemory(state->spatializerData, kMemAudio);
            factory->Release();
            FreeMemory(state, kMemAudio);
        }
        return nullptr;
    }
    state->dsp = dsp;
    // The state keeps ownership: the caller's pointer dies with the unit. The output is left as it
    // was when the effect is not a spatializer.
    if (outSpatializerData != nullptr && state->spatializerData != nullptr)
        *outSpatializerData = state->spatializerData;
    return dsp;
}

// Refreshes by mark and sweep: clear the marks, mark or add what the plug-ins define now, then
// drop the rest. The returned array is the manager's own, so it and its entries hold only until
// the list next changes.
AudioPluginFactoryRef** GetAudioPluginFactories(int32_t* count)
{
    *count = 0;
    AudioManager* manager = FindAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<AudioPluginFactoryRef*>& list = manager->GetPluginFactories();
    if (list.capacity() == 0)
        list.reserve(1024);
    // Built-in entries belong to no plug-in and would never be found below, so they are marked at
    // once.
    for (AudioPluginFactoryRef* reference : list)
        reference->present = reference->builtinDSPType != 0;
    const int32_t plugins = GetNativePluginCount();
    for (int32_t i = 0; i < plugins; ++i)
    {
        void* definitions = nullptr;
        const int32_t n = GetNativePluginAudioEffectDefinitions(i, &definitions);
        AudioEffectDefinition** entries = static_cast<AudioEffectDefinition**>(definitions);
        for (int32_t d = 0; d < n && entries != nullptr; ++d)
        {
            const AudioEffectDefinition* definition = entries[d];
            if (definition == nullptr)
                continue;
            AudioPluginFactoryRef* found = nullptr;
            // Effects are identified by name alone: when two plug-ins define the same name, the
            // first listed is kept and the later definition is ignored.
            for (AudioPluginFactoryRef* reference : list)
                if (reference->factory != nullptr &&
                    std::strncmp(reference->factory->definition.name, definition->name, sizeof(definition->name)) == 0)
                {
                    found = reference;
                    break;
                }
            if (found != nullptr)
            {
                found->present = true;
                continue;
            }
            AudioPluginFactoryRef* made = NewAudioRecord<AudioPluginFactoryRef>(*definition);
            if (made->invalid)
                DeleteAudioRecord(made);
            else
                list.push_back(made);
        }
    }
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->present)
        {
            ++i;
            continue;
        }
        // Drops only the list's reference; units already made keep the factory through theirs.
        DeleteAudioRecord(list[i]);
        // The last entry fills the gap and i stays put so that it is checked too: with A gone, [A,
        // B, C] becomes [C, B] and C is looked at next. List order is therefore not stable.
        list[i] = list.back();
        list.pop_back();
    }
    *count = static_cast<int32_t>(list.size());
    return list.empty() ? nullptr : list.data();
}

// Refreshes the whole list as a side effect. The appended pointers still belong to that list, and
// a later refresh may delete them.
void GetSpatializerFactories(dynamic_array<AudioPluginFactoryRef*>& out)
{
    int32_t count = 0;
    AudioPluginFactoryRef** list = GetAudioPluginFactories(&count);
    for (int32_t i = 0; i < count; ++i)
        if (list[i]->factory != nullptr && (list[i]->factory->definition.flags & kAudioEffectFlagSpatializer) != 0)
            out.push_back(list[i]);
}
