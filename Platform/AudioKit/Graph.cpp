// The unit graph: units, their connections and mix levels, group chains, and the DSP,
// DSPConnection, ChannelGroup and Reverb calls.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace akit
{
namespace
{
// Depth-first walk along outputs. A unit counts as feeding itself, so Connect also refuses to join
// a unit to itself. The recursion has no visited set and ends only because the graph holds no
// loop, which is the rule Connect keeps by calling this before it links anything.
bool Feeds(DSPImpl* from, DSPImpl* to)
{
    // Is `to` reachable downstream of `from` (would from -> ... -> to close a loop)?
    if (from == to)
        return true;
    for (ConnectionImpl* c : from->outputs)
        if (Feeds(c->output, to))
            return true;
    return false;
}

// Closes the gap by moving later entries down, so the order of the remaining connections holds.
// That order is visible through the index in DSP::getInput and DSP::getOutput. A connection that
// is not in the list changes nothing.
void EraseConnection(Vector<ConnectionImpl*>& list, ConnectionImpl* connection)
{
    list.erase(std::remove(list.begin(), list.end(), connection), list.end());
}

// Truncates to size - 1 characters and terminates the result; a null name becomes an empty one.
// Passing the name as an argument to "%s" keeps a percent sign in it from being read as a format.
void CopyName(char* destination, size_t size, const char* name)
{
    std::snprintf(destination, size, "%s", name ? name : "");
}
} // namespace

int DSPImpl::GeneratorChannels() const
{
    // Only a custom unit that declares a positive channel count uses its own number. A custom unit
    // with 0 channels, or a built-in one, follows the system's output channel count. Both cases
    // are then capped at kMaxSourceChannels.
    int channels = custom && description.channels > 0 ? description.channels : system->outputChannels.load();
    return std::min(channels, static_cast<int>(kMaxSourceChannels));
}

// Sound flows from input to output, so the unit that reads comes first in the argument list. Two
// units may be joined more than once: the loop test looks only in the opposite direction, and each
// call makes its own connection. On failure out is not written.
FMOD_RESULT Connect(DSPImpl* output, DSPImpl* input, float mix, ConnectionImpl** out)
{
    if (output == nullptr || input == nullptr || output->system != input->system)
        return FMOD_ERR_INVALID_PARAM;
    // input feeds output: refused when output already feeds input.
    if (Feeds(output, input))
        return FMOD_ERR_DSP_CONNECTION;
    // For a chain A -> B -> C, asking A to read C arrives here as output A and input C. Feeds(A,
    // C) is true, so the call has already been refused and no connection is allocated.
    ConnectionImpl* connection = New<ConnectionImpl>();
    if (connection == nullptr)
        return FMOD_ERR_MEMORY;
    connection->input = input;
    connection->output = output;
    // Both levels start equal, so a new connection has no pending level change.
    // DSPConnection::setMix later writes mix alone.
    connection->mix = connection->appliedMix = mix;
    // The connection is listed at both ends, in the reader's inputs and the source's outputs.
    // Disconnect relies on this pairing to take it out of both.
    output->inputs.push_back(connection);
    input->outputs.push_back(connection);
    if (out)
        *out = connection;
    return FMOD_OK;
}

// Unlinks the connection from both units before freeing it, since either list would otherwise keep
// a dangling pointer. It edits the inputs and outputs lists, so a caller looping over one of them
// must loop over a copy. A DSPConnection pointer held by the user is invalid afterwards.
void Disconnect(ConnectionImpl* connection)
{
    EraseConnection(connection->output->inputs, connection);
    EraseConnection(connection->input->outputs, connection);
    Delete(connection);
}

void DisconnectAll(DSPImpl* unit, bool inputs, bool outputs)
{
    // Disconnect shortens this very list by removing the entry passed to it, which is what ends
    // the loop. Taking the last entry also means that nothing has to be moved down in it.
    while (inputs && !unit->inputs.empty())
        Disconnect(unit->inputs.back());
    while (outputs && !unit->outputs.empty())
        Disconnect(unit->outputs.back());
}

// Takes a unit out of the graph and closes the gap it leaves. It also works on a unit that belongs
// to no group chain: the neighbours are joined in the same way and no group head changes. The unit
// itself stays alive with no connections.
void RemoveFromChain(DSPImpl* unit)
{
    // The units below it are joined to the units above it, with the levels it was read at.
    Vector<std::pair<DSPImpl*, float>> above;
    // The neighbours and levels are copied first because DisconnectAll frees the connections they
    // are read from.
    for (ConnectionImpl* c : unit->outputs)
        above.push_back({ c->output, c->mix });
    Vector<DSPImpl*> below;
    for (ConnectionImpl* c : unit->inputs)
        below.push_back(c->input);
    ChannelGroupImpl* group = unit->chainOf;
    DisconnectAll(unit, true, true);
    // Each reader above is joined to each source below, so 2 readers and 3 sources give 6
    // connections. The level comes from the reader's side: if the unit was read at 0.5, its
    // sources are now read at 0.5, and the levels at which the unit read them are dropped.
    for (auto& [output, mix] : above)
        for (DSPImpl* input : below)
            Connect(output, input, mix, nullptr);
    // The head is the unit that the parent group reads, so it must not go on naming a unit that
    // left the chain. It moves to the unit's first input, or to the group's mixer when the unit
    // had no inputs.
    if (group && group->head == unit)
        group->head = below.empty() ? group->mixer : below.front();
    unit->chainOf = nullptr;
}

// Builds either a custom unit from a description or a built-in one from its type, and adds it to
// the system's list with no connections. On failure the unit is freed and out is left unwritten.
FMOD_RESULT SystemImpl::CreateUnit(FMOD_DSP_TYPE type, const FMOD_DSP_DESCRIPTION* description, DSPImpl** out)
{
    DSPImpl* unit = New<DSPImpl>();
    if (unit == nullptr)
        return FMOD_ERR_MEMORY;
    unit->system = this;
    unit->type = type;
    unit->in.type = unit->out.type = FMOD_MEMORY_DSP_BUFFER;
    // The static_cast comes first so that the handle holds the address of the FMOD::DSP base,
    // which Impl later casts back to DSPImpl. Reinterpreting the DSPImpl pointer directly would be
    // wrong if the base did not sit at offset zero.
    unit->state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<FMOD::DSP*>(unit));
    if (description)
    {
        unit->custom = true;
        unit->description = *description;
        // Copies the whole fixed-size array, so the terminator is set by hand in case the
        // description's name fills it.
        std::memcpy(unit->name, description->name, sizeof(unit->name));
        unit->name[sizeof(unit->name) - 1] = '\0';
        unit->userData.store(description->userdata);
    }
    else
    {
        // Indexed by the FMOD_DSP_TYPE value, so the position of each entry matters: index 3 is
        // "Lowpass" and index 12 is "Chorus". The empty strings hold the places of types that get
        // no name here.
        static const char* const kNames[] = { "Unknown", "Mixer", "", "Lowpass", "", "Highpass", "Echo", "", "Distortion", "", "",
                                              "", "Chorus", "", "", "", "", "SFX Reverb" };
        CopyName(unit->name, sizeof(unit->name), type >= 0 && type <= FMOD_DSP_TYPE_SFXREVERB ? kNames[type] : "");
        int count = BuiltinParameterCount(type);
        const ParameterRange* ranges = BuiltinParameters(type);
        for (int i = 0; i < count; ++i)
            unit->parameters.push_back(ranges[i].defaultValue);
        unit->effect = CreateBuiltinEffect(type);
        // A mixer is the one built-in type that may go without an effect object. For the other
        // types a null effect fails the creation.
        if (type != FMOD_DSP_TYPE_MIXER && unit->effect == nullptr)
        {
            Delete(unit);
            return FMOD_ERR_MEMORY;
        }
    }
    // Before the system is initialized the unit gets no buffers here, and PrepareUnit still has to
    // run for it before it can process audio.
    if (initialized && !PrepareUnit(unit))
    {
        Delete(unit->effect);
        Delete(unit);
        return FMOD_ERR_MEMORY;
    }
    dsps.push_back(unit);
    // The callback runs last, when the state, user data and any buffers are in place and the unit
    // is already listed, so it can use the instance handle it receives.
    if (unit->custom && description->create)
    {
        FMOD_RESULT result = description->create(&unit->state);
        if (result != FMOD_OK)
        {
            // The unit was pushed just above, so it is the last entry. The release callback is not
            // called for a unit whose create failed. There is no effect to free, because custom
            // units do not have one.
            dsps.pop_back();
            Delete(unit);
            return result;
        }
    }
    *out = unit;
    return FMOD_OK;
}

// Sizes the unit's two buffers for the current output format and resets its effect. It depends on
// outputChannels, bufferLength and rate, so those must be set beforehand. A false return means
// that a buffer could not be sized.
bool SystemImpl::PrepareUnit(DSPImpl* unit)
{
    // The buffers must hold the wider of the system output and what the unit itself generates.
    // With 6 output channels, a generator of 1 channel and a buffer length of 1024, each buffer
    // gets 1024 * 6 = 6144 values.
    const int width = std::max(outputChannels.load(), unit->GeneratorChannels());
    const size_t values = static_cast<size_t>(bufferLength.load()) * width;
    if (!unit->in.Resize(values) || !unit->out.Resize(values))
        return false;
    if (unit->effect)
    {
        // Prepare comes before Reset so that the state being reset already has the size for this
        // rate, channel count and block length.
        unit->effect->Prepare(rate.load(), outputChannels.load(), bufferLength.load());
        unit->effect->Reset();
    }
    unit->stamp = 0;
    return true;
}

// Frees a unit after cutting every tie to it: voices, group chain, connections and the system's
// list. Callers hold the system lock and must not touch the unit afterwards.
void SystemImpl::DestroyUnit(DSPImpl* unit)
{
    // A voice that ended keeps its unit until the voice is freed: every voice naming the unit
    // lets go of it, not only the one playing it now, or freeing that voice later reads the
    // deleted unit.
    for (Voice& voice : voices)
        if (voice.dsp == unit)
        {
            if (unit->playingVoice == voice.index)
                EndVoice(voice, true);
            voice.dsp = nullptr;
        }
    // This has to come before DisconnectAll. RemoveFromChain reads the unit's connections to join
    // its neighbours, and with those already gone the group's chain would be left broken at this
    // point.
    if (unit->chainOf)
        RemoveFromChain(unit);
    DisconnectAll(unit, true, true);
    // The user's release callback runs while the state is still valid but after the unit has left
    // the graph.
    if (unit->custom && unit->description.release)
        unit->description.release(&unit->state);
    dsps.erase(std::remove(dsps.begin(), dsps.end(), unit), dsps.end());
    Delete(unit->effect);
    Delete(unit);
}

// A group starts as a single mixer unit that is also its head. It has no parent and is not
// connected to anything until AttachGroup is called.
FMOD_RESULT SystemImpl::CreateGroup(const char* name, ChannelGroupImpl** out)
{
    ChannelGroupImpl* group = New<ChannelGroupImpl>();
    if (group == nullptr)
        return FMOD_ERR_MEMORY;
    group->system = this;
    CopyName(group->name, sizeof(group->name), name);
    DSPImpl* mixer = nullptr;
    FMOD_RESULT result = CreateUnit(FMOD_DSP_TYPE_MIXER, nullptr, &mixer);
    if (result != FMOD_OK)
    {
        Delete(group);
        return result;
    }
    CopyName(mixer->name, sizeof(mixer->name), name);
    // mixerOf marks the unit as owned by the group. DSP::release, DSP::remove and
    // ChannelGroup::addDSP refuse a unit that has it set.
    mixer->mixerOf = group;
    group->mixer = group->head = mixer;
    groups.push_back(group);
    *out = group;
    return FMOD_OK;
}

void SystemImpl::DestroyGroup(ChannelGroupImpl* group, bool reparent)
{
    // Its channels and child groups move to the master group (none when the system closes).
    for (int index : Vector<int>(group->voices))
    {
        Voice& voice = voices[static_cast<size_t>(index)];
        if (reparent && master && master != group)
            SetVoiceGroup(voice, master);
        else
        {
            EndVoice(voice, true);
            SetVoiceGroup(voice, nullptr);
        }
    }
    // A copy again, since AttachGroup takes the child out of group->children.
    for (ChannelGroupImpl* child : Vector<ChannelGroupImpl*>(group->children))
    {
        if (reparent && master && master != group)
            AttachGroup(master, child);
        else
        {
            // Without a new parent, only the links from the child's head to this group's mixer are
            // cut. Other outputs that the user gave the head stay. The child group itself is not
            // destroyed here.
            for (ConnectionImpl* c : Vector<ConnectionImpl*>(child->head->outputs))
                if (c->output == group->mixer)
                    Disconnect(c);
            child->parent = nullptr;
        }
    }
    group->children.clear();
    if (group->parent)
    {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    // The units the user added stay alive, out of the graph.
    while (group->head != group->mixer)
        RemoveFromChain(group->head);
    DSPImpl* mixer = group->mixer;
    // The chain is empty by now, so DestroyUnit has only the mixer's own connections to cut,
    // including the one through which the parent read it.
    mixer->mixerOf = nullptr;
    DestroyUnit(mixer);
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    if (master == group)
        master = nullptr;
    Delete(group);
}

// Puts child under parent, moving it from its present parent if it has one. The master group
// cannot become a child. Attaching to the same parent again is allowed and moves the child to the
// end of the list.
FMOD_RESULT AttachGroup(ChannelGroupImpl* parent, ChannelGroupImpl* child)
{
    if (child == parent || child == parent->system->master)
        return FMOD_ERR_INVALID_PARAM;
    // Walks from the parent up to the root. The check comes before the child is detached, so a
    // refused move leaves the groups as they were.
    for (ChannelGroupImpl* up = parent; up; up = up->parent)
        if (up == child)
            return FMOD_ERR_DSP_CONNECTION; // a group cannot go under its own descendant
    if (child->parent)
    {
        // Copied because Disconnect edits head->outputs. Only the links to the old parent's mixer
        // are cut, so connections the user made from the head to other units survive the move.
        for (ConnectionImpl* c : Vector<ConnectionImpl*>(child->head->outputs))
            if (c->output == child->parent->mixer)
                Disconnect(c);
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
        child->parent = nullptr;
    }
    // The parent reads the child's head rather than its mixer, so that units added to the child's
    // chain are heard. RemoveFromChain and addDSP keep this link on the head when the chain
    // changes.
    FMOD_RESULT result = Connect(parent->mixer, child->head, 1.0f, nullptr);
    if (result != FMOD_OK)
        return result;
    child->parent = parent;
    parent->children.push_back(child);
    return FMOD_OK;
}

// Moves a voice between the groups' index lists; a null group leaves it in none. No unit
// connection is changed. Erasing before appending means that setting the same group again makes no
// duplicate, though the voice moves to the end.
void SystemImpl::SetVoiceGroup(Voice& voice, ChannelGroupImpl* group)
{
    int index = voice.index;
    if (voice.group)
    {
        auto& list = voice.group->voices;
        list.erase(std::remove(list.begin(), list.end(), index), list.end());
    }
    voice.group = group;
    if (group)
        group->voices.push_back(index);
}
} // namespace akit

namespace FMOD
{
namespace
{
using akit::ChannelGroupImpl;
using akit::ConnectionImpl;
using akit::DSPImpl;
using akit::ReverbImpl;
// The public classes are the base classes of the implementation types, so a handle given to the
// user is the object's own address as its base and these casts recover the full object without a
// lookup.
DSPImpl* Impl(DSP* dsp) { return static_cast<DSPImpl*>(dsp); }
ChannelGroupImpl* Impl(ChannelGroup* group) { return static_cast<ChannelGroupImpl*>(group); }
ConnectionImpl* Impl(DSPConnection* connection) { return static_cast<ConnectionImpl*>(connection); }
ReverbImpl* Impl(Reverb* reverb) { return static_cast<ReverbImpl*>(reverb); }
} // namespace

// ---- DSP ------------------------------------------------------------------------------------------------
FMOD_RESULT DSP::release()
{
    DSPImpl* unit = Impl(this);
    // Fetched before the unit is destroyed. The lock lives in the system, so it can still be
    // released after the unit is gone.
    akit::SystemImpl* system = unit->system;
    Mutex::AutoLock lock(system->m_Lock);
    if (unit->mixerOf || unit->isOutputUnit || unit->isReverbUnit)
        return FMOD_ERR_BADCOMMAND; // units the kit owns
    system->DestroyUnit(unit);
    return FMOD_OK;
}

// Takes the unit out of the graph but keeps it alive, so it can be added again. The group's own
// mixer and the output unit are refused, because the graph would lose a fixed point without them.
FMOD_RESULT DSP::remove()
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    if (unit->mixerOf || unit->isOutputUnit)
        return FMOD_ERR_BADCOMMAND;
    akit::RemoveFromChain(unit);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    ConnectionImpl* made = nullptr;
    // This unit becomes the reader and target the source, at full level. A null target is passed
    // on as null, which Connect refuses with FMOD_ERR_INVALID_PARAM.
    FMOD_RESULT result = akit::Connect(unit, target ? Impl(target) : nullptr, 1.0f, &made);
    if (connection)
        *connection = result == FMOD_OK ? made : nullptr;
    return result;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    // A null target means every connection of this unit, in both directions.
    if (target == nullptr)
    {
        akit::DisconnectAll(unit, true, true);
        return FMOD_OK;
    }
    DSPImpl* other = Impl(target);
    // Both directions are searched and each matching connection is cut, since the same two units
    // can be joined more than once. The copies are needed because Disconnect edits the lists.
    // Finding no match still returns FMOD_OK.
    for (ConnectionImpl* c : akit::Vector<ConnectionImpl*>(unit->inputs))
        if (c->input == other)
            akit::Disconnect(c);
    for (ConnectionImpl* c : akit::Vector<ConnectionImpl*>(unit->outputs))
        if (c->output == other)
            akit::Disconnect(c);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    akit::DisconnectAll(unit, inputs, outputs);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    DSPImpl* unit = Impl(this);
    if (numinputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(unit->system->m_Lock);
    *numinputs = static_cast<int>(unit->inputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    DSPImpl* unit = Impl(this);
    if (numoutputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(unit->system->m_Lock);
    *numoutputs = static_cast<int>(unit->outputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    // An index out of range also clears the outputs that were given, so the caller is not left
    // with an old pointer. Indices shift down when an earlier connection is removed.
    if (index < 0 || index >= static_cast<int>(unit->inputs.size()))
    {
        if (input)
            *input = nullptr;
        if (inputconnection)
            *inputconnection = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    ConnectionImpl* c = unit->inputs[static_cast<size_t>(index)];
    if (input)
        *input = c->input;
    if (inputconnection)
        *inputconnection = c;
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    if (index < 0 || index >= static_cast<int>(unit->outputs.size()))
    {
        if (output)
            *output = nullptr;
        if (outputconnection)
            *outputconnection = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    ConnectionImpl* c = unit->outputs[static_cast<size_t>(index)];
    if (output)
        *output = c->output;
    if (outputconnection)
        *outputconnection = c;
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    unit->active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    DSPImpl* unit = Impl(this);
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(unit->system->m_Lock);
    *active = unit->active;
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    unit->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    DSPImpl* unit = Impl(this);
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(unit->system->m_Lock);
    *bypass = unit->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    // A custom unit checks its own values: after the index test the value goes to the callback as
    // it is. Without a setparameter callback the call succeeds and does nothing.
    if (unit->custom)
    {
        if (index < 0 || index >= unit->description.numparameters)
            return FMOD_ERR_INVALID_PARAMINDEX;
        return unit->description.setparameter ? unit->description.setparameter(&unit->state, index, value) : FMOD_OK;
    }
    if (index < 0 || index >= static_cast<int>(unit->parameters.size()))
        return FMOD_ERR_INVALID_PARAMINDEX;
    // This must come before the range test, because a NaN compares false with both limits and
    // would pass it.
    if (!std::isfinite(value))
        return FMOD_ERR_INVALID_FLOAT;
    const akit::ParameterRange& range = akit::BuiltinParameters(unit->type)[index];
    if (value < range.min || value > range.max)
        return FMOD_ERR_INVALID_PARAM;
    // The value is kept twice: getParameter reads this copy, and the effect works from its own.
    // Both are written under the same lock so that they agree.
    unit->parameters[static_cast<size_t>(index)] = value;
    if (unit->effect)
    {
        unit->effect->values[index] = value;
        unit->effect->ParametersChanged();
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    if (unit->custom)
    {
        if (index < 0 || index >= unit->description.numparameters)
            return FMOD_ERR_INVALID_PARAMINDEX;
        char text[32] = {};
        float v = 0.0f;
        // The callback fills a local buffer, and the text is then cut to the caller's length
        // below. Without a callback the value is 0 and the text empty.
        FMOD_RESULT result = unit->description.getparameter ? unit->description.getparameter(&unit->state, index, &v, text) : FMOD_OK;
        if (value)
            *value = v;
        if (valuestr && valuestrlen > 0)
            std::snprintf(valuestr, static_cast<size_t>(valuestrlen), "%s", text);
        return result;
    }
    if (index < 0 || index >= static_cast<int>(unit->parameters.size()))
        return FMOD_ERR_INVALID_PARAMINDEX;
    float v = unit->parameters[static_cast<size_t>(index)];
    if (value)
        *value = v;
    // The length includes the terminator: 22000 prints as "22000.00", and with a length of 5 the
    // caller gets "2200".
    if (valuestr && valuestrlen > 0)
        std::snprintf(valuestr, static_cast<size_t>(valuestrlen), "%.2f", v);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    DSPImpl* unit = Impl(this);
    if (numparams == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numparams = unit->custom ? unit->description.numparameters : static_cast<int>(unit->parameters.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DSPImpl* unit = Impl(this);
    // Copies the whole array and not just the text, so the caller's buffer must be at least as
    // large as the unit's name field.
    if (name)
        std::memcpy(name, unit->name, sizeof(unit->name));
    if (version)
        *version = unit->custom ? unit->description.version : 0x10000;
    if (channels)
        *channels = unit->custom ? unit->description.channels : 0;
    if (configwidth)
        *configwidth = unit->custom ? unit->description.configwidth : 0;
    if (configheight)
        *configheight = unit->custom ? unit->description.configheight : 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    if (type == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *type = Impl(this)->type;
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    DSPImpl* unit = Impl(this);
    Mutex::AutoLock lock(unit->system->m_Lock);
    // Only one of the two steps applies to a given unit, because CreateUnit gives an effect to
    // built-in units only.
    if (unit->effect)
        unit->effect->Reset();
    if (unit->custom && unit->description.reset)
        return unit->description.reset(&unit->state);
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    // An atomic store takes the place of the system lock here. Release pairs with the acquire in
    // getUserData, so a thread that reads the pointer also sees what was written to its target
    // before this call.
    Impl(this)->userData.store(userdata, std::memory_order_release);
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load(std::memory_order_acquire);
    return FMOD_OK;
}

// ---- DSPConnection ----------------------------------------------------------------------------------------
FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    if (input == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *input = Impl(this)->input;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = Impl(this)->output;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::setMix(float volume)
{
    ConnectionImpl* connection = Impl(this);
    // Only non-finite levels are refused. Negative levels and levels above 1 are stored as given.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    Mutex::AutoLock lock(connection->output->system->m_Lock);
    connection->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    ConnectionImpl* connection = Impl(this);
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(connection->output->system->m_Lock);
    *volume = connection->mix;
    return FMOD_OK;
}

// ---- ChannelGroup ---------------------------------------------------------------------------------------
FMOD_RESULT ChannelGroup::release()
{
    ChannelGroupImpl* group = Impl(this);
    akit::SystemImpl* system = group->system;
    Mutex::AutoLock lock(system->m_Lock);
    // The master group is where DestroyGroup sends the voices and children of a released group, so
    // the user may not release it.
    if (group == system->master)
        return FMOD_ERR_BADCOMMAND;
    system->DestroyGroup(group, true);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    ChannelGroupImpl* group = Impl(this);
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    return akit::AttachGroup(group, Impl(child));
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    ChannelGroupImpl* group = Impl(this);
    if (parent == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *parent = group->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    ChannelGroupImpl* group = Impl(this);
    if (numgroups == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *numgroups = static_cast<int>(group->children.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    ChannelGroupImpl* group = Impl(this);
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    if (index < 0 || index >= static_cast<int>(group->children.size()))
    {
        *child = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    *child = group->children[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    ChannelGroupImpl* group = Impl(this);
    if (numchannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *numchannels = static_cast<int>(group->voices.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    ChannelGroupImpl* group = Impl(this);
    if (channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    if (index < 0 || index >= static_cast<int>(group->voices.size()))
    {
        *channel = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    *channel = akit::SystemImpl::HandleOf(group->system, group->system->voices[static_cast<size_t>(group->voices[static_cast<size_t>(index)])]);
    return FMOD_OK;
}

// Puts a unit at the top of the group's chain, between the old head and whatever read it. The unit
// added last is therefore the last to process the group's sound.
FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    ChannelGroupImpl* group = Impl(this);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DSPImpl* unit = Impl(dsp);
    Mutex::AutoLock lock(group->system->m_Lock);
    if (unit->mixerOf || unit->isOutputUnit || unit->system != group->system)
        return FMOD_ERR_INVALID_PARAM;
    // The unit is first taken out of wherever it was, which may be this same chain. That can
    // change group->head, so the head is read only after this step.
    if (unit->chainOf || !unit->inputs.empty() || !unit->outputs.empty())
        akit::RemoveFromChain(unit);
    // The new unit reads the old head and takes its place towards the head's outputs.
    DSPImpl* head = group->head;
    // The readers and their levels are saved before the head's outputs are cut, as cutting frees
    // the connections.
    akit::Vector<std::pair<DSPImpl*, float>> above;
    for (ConnectionImpl* c : head->outputs)
        above.push_back({ c->output, c->mix });
    akit::DisconnectAll(head, false, true);
    ConnectionImpl* made = nullptr;
    // The unit reads the old head at full level, while the readers above keep their former levels.
    // If the parent read the head at 0.5, it now reads the unit at 0.5.
    FMOD_RESULT result = akit::Connect(unit, head, 1.0f, &made);
    // When the first connection fails, the readers are joined to the old head again, so that the
    // group stays audible and its head stays correct.
    for (auto& [output, mix] : above)
        akit::Connect(output, result == FMOD_OK ? unit : head, mix, nullptr);
    if (result != FMOD_OK)
        return result;
    unit->chainOf = group;
    group->head = unit;
    if (connection)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    ChannelGroupImpl* group = Impl(this);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *dsp = group->head;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    ChannelGroupImpl* group = Impl(this);
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    Mutex::AutoLock lock(group->system->m_Lock);
    // Negative volumes become 0: -0.5 is stored as 0. The finite check above is needed because
    // std::max(volume, 0.0f) would return a NaN unchanged.
    group->volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    ChannelGroupImpl* group = Impl(this);
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *volume = group->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    ChannelGroupImpl* group = Impl(this);
    if (!std::isfinite(factor))
        return FMOD_ERR_INVALID_FLOAT;
    Mutex::AutoLock lock(group->system->m_Lock);
    group->audibilityFactor = std::max(factor, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    ChannelGroupImpl* group = Impl(this);
    Mutex::AutoLock lock(group->system->m_Lock);
    // Mute is kept apart from the volume, so unmuting brings back the volume that was set.
    group->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    ChannelGroupImpl* group = Impl(this);
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *mute = group->mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    ChannelGroupImpl* group = Impl(this);
    // A negative pitch is refused and not raised to 0 as a volume is, and a non-finite one gives
    // the same error code. Zero is accepted.
    if (!std::isfinite(pitch) || pitch < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    group->pitch = pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    ChannelGroupImpl* group = Impl(this);
    if (pitch == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *pitch = group->pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::stop()
{
    ChannelGroupImpl* group = Impl(this);
    akit::SystemImpl* system = group->system;
    Mutex::AutoLock lock(system->m_Lock);
    // The group and its descendants are visited with an explicit stack in place of recursion. Each
    // group has a single parent and AttachGroup refuses loops, so a group is visited once.
    akit::Vector<ChannelGroupImpl*> pending{ group };
    while (!pending.empty())
    {
        ChannelGroupImpl* g = pending.back();
        pending.pop_back();
        // Walks the list in place, so it relies on EndVoice leaving group->voices unchanged. The
        // voices remain listed in their groups after this loop.
        for (int index : g->voices)
            system->EndVoice(system->voices[static_cast<size_t>(index)], true);
        pending.insert(pending.end(), g->children.begin(), g->children.end());
    }
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // Cuts the name to namelen - 1 characters and terminates it: "Music" with a namelen of 4 gives
    // "Mus".
    std::snprintf(name, static_cast<size_t>(namelen), "%s", Impl(this)->name);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    ChannelGroupImpl* group = Impl(this);
    Mutex::AutoLock lock(group->system->m_Lock);
    group->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    ChannelGroupImpl* group = Impl(this);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(group->system->m_Lock);
    *userdata = group->userData;
    return FMOD_OK;
}

// ---- Reverb ---------------------------------------------------------------------------------------------
FMOD_RESULT Reverb::release()
{
    ReverbImpl* reverb = Impl(this);
    akit::SystemImpl* system = reverb->system;
    Mutex::AutoLock lock(system->m_Lock);
    // Taken out of the system's list before it is freed, under the lock, so that code walking the
    // list with the lock held does not meet a deleted reverb.
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), reverb), system->reverbs.end());
    akit::Delete(reverb);
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    ReverbImpl* reverb = Impl(this);
    if (!akit::FiniteOrNull(position))
        return FMOD_ERR_INVALID_FLOAT;
    // Equal distances are accepted, but a maximum below the minimum is not: 5 and 5 pass, 10 and 5
    // fail. The arguments are checked before anything is stored, so a failed call changes nothing.
    if (!std::isfinite(mindistance) || !std::isfinite(maxdistance) || mindistance < 0.0f || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(reverb->system->m_Lock);
    // A null position keeps the stored one, so the distances can be changed alone.
    if (position)
        reverb->position = *position;
    reverb->minDistance = mindistance;
    reverb->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    ReverbImpl* reverb = Impl(this);
    Mutex::AutoLock lock(reverb->system->m_Lock);
    if (position)
        *position = reverb->position;
    if (mindistance)
        *mindistance = reverb->minDistance;
    if (maxdistance)
        *maxdistance = reverb->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    ReverbImpl* reverb = Impl(this);
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The sphere's values feed the reverb's feedback network: a value that is not a number
    // would stay in its tail for ever.
    const float values[] = { properties->EnvDiffusion, properties->DecayTime, properties->DecayHFRatio, properties->DecayLFRatio,
                             properties->ReflectionsDelay, properties->ReverbDelay, properties->ModulationTime, properties->ModulationDepth,
                             properties->HFReference, properties->LFReference, properties->Diffusion, properties->Density };
    for (float value : values)
        if (!std::isfinite(value))
            return FMOD_ERR_INVALID_FLOAT;
    // The lock is taken only once the values have passed, and the structure is replaced as a whole
    // under it, so a reader holding the lock does not see a mix of old and new values.
    Mutex::AutoLock lock(reverb->system->m_Lock);
    reverb->properties = *properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    ReverbImpl* reverb = Impl(this);
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(reverb->system->m_Lock);
    *properties = reverb->properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool active)
{
    ReverbImpl* reverb = Impl(this);
    Mutex::AutoLock lock(reverb->system->m_Lock);
    reverb->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    ReverbImpl* reverb = Impl(this);
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(reverb->system->m_Lock);
    *active = reverb->active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setUserData(void* userdata)
{
    ReverbImpl* reverb = Impl(this);
    Mutex::AutoLock lock(reverb->system->m_Lock);
    reverb->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getUserData(void** userdata)
{
    ReverbImpl* reverb = Impl(this);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(reverb->system->m_Lock);
    *userdata = reverb->userData;
    return FMOD_OK;
}
} // namespace FMOD
