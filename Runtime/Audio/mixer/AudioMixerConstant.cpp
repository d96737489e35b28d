/*
 * Resolves names and GUIDs to indices in a mixer constant, cuts strings out of its packed name
 * buffers, verifies its cross-references, and creates and frees it. Snapshots and exposed
 * parameters are found by name hash, groups by GUID. The lookups bound themselves by the
 * constant's own counts but do not verify the indices stored inside it; CheckMixerConstant does
 * that, stopping at the first fault. Nothing here keeps state between calls, and creation and
 * destruction must be given the same allocator.
 */
#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/StringUtilities.h"

#include <cstring>

namespace audiomixer
{
// The terminating NUL is not hashed. The name must not be null, since strlen reads it.
uint32_t MixerNameHash(const char* name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

int32_t FindSnapshotByName(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    // Hashes alone are compared, so two names with the same CRC cannot be told apart and the lower
    // index is returned.
    for (uint32_t i = 0; i < constant.GetSnapshotCount(); ++i)
        if (constant.snapshots[i].nameHash == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// The result is a position in the exposed arrays, not a parameter index. If it is 2, the parameter
// itself is exposedParameterIndices[2].
int32_t FindExposedParameterByName(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    for (uint32_t i = 0; i < constant.GetExposedCount(); ++i)
        if (constant.exposedParameterNames[i] == hash)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FindGroupByGUID(const AudioMixerConstant& constant, const MixerGUID& guid)
{
    for (uint32_t i = 0; i < constant.GetGroupCount(); ++i)
        if (constant.groupGUIDs[i] == guid)
            return static_cast<int32_t>(i);
    return -1;
}

// Walks the buffer from its start on each call, so the cost grows with the index. In the four
// bytes A, NUL, B, NUL, index 1 skips one NUL, stops at position 2 and yields "B".
core::string GetBufferString(const char* buffer, uint32_t size, uint32_t index)
{
    uint32_t position = 0;
    for (uint32_t skipped = 0; skipped < index && position < size; ++position)
        if (buffer[position] == 0)
            ++skipped;
    // The size bounds this scan as well as the NUL, so a last string without a terminator ends at
    // the buffer's end.
    uint32_t end = position;
    while (end < size && buffer[end] != 0)
        ++end;
    if (position >= size)
        return core::string();
    return core::string(buffer + position, static_cast<size_t>(end - position));
}

core::string GetGroupName(const AudioMixerConstant& constant, uint32_t group)
{
    return GetBufferString(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, group);
}

core::string GetPluginEffectName(const AudioMixerConstant& constant, int32_t type)
{
    // Only plug-in types have a string here: 999 gives an empty name, 1000 string 0 and 1002
    // string 2.
    if (type < kMixerEffectFirstPlugin)
        return core::string();
    return GetBufferString(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                           static_cast<uint32_t>(type - kMixerEffectFirstPlugin));
}

namespace audiomixerconstant_detail
{
// Counts as GetBufferString splits: a, b, NUL, c holds two strings, one closed by its NUL and one
// by the end of the buffer.
uint32_t CountStrings(const char* buffer, uint32_t size)
{
    uint32_t strings = 0;
    for (uint32_t i = 0; i < size; ++i)
        if (buffer[i] == 0)
            ++strings;
    // A last string without its NUL still counts.
    if (size != 0 && buffer[size - 1] != 0)
        ++strings;
    return strings;
}

// Returns false so that a check can report and leave in one statement. A volume index of 40 in
// group 2 reads "the volume of group 2 names 40".
bool Fail(core::string& fault, const char* what, uint32_t element, uint64_t value)
{
    fault = FormatString("%s %u names %llu", what, element, static_cast<unsigned long long>(value));
    return false;
}
} // namespace audiomixerconstant_detail

bool CheckMixerConstant(const AudioMixerConstant& constant, core::string& fault)
{
    using audiomixerconstant_detail::Fail;
    const uint32_t groups = constant.GetGroupCount();
    const uint32_t effects = constant.GetEffectCount();
    // This is the first snapshot's value count. Without snapshots it is 0, and the volume test of
    // group 0 then fails, so a constant needs at least one snapshot with values to pass.
    const uint32_t parameters = constant.GetParameterCount();
    if (groups == 0)
    {
        fault = "the constant has no master group";
        return false;
    }
    for (uint32_t i = 0; i < groups; ++i)
    {
        const GroupConstant& group = constant.groups[i];
        // Group 0 must be the only one with a negative parent. A parent of -1 on a later group is
        // reported as 4294967295, because the value is cast to unsigned.
        if ((i == 0) != (group.parentConstantIndex < 0))
            return Fail(fault, "the parent of group", i, static_cast<uint32_t>(group.parentConstantIndex));
        if (i != 0 && static_cast<uint32_t>(group.parentConstantIndex) >= groups)
            return Fail(fault, "the parent of group", i, static_cast<uint32_t>(group.parentConstantIndex));
        if (group.volumeIndex >= parameters)
            return Fail(fault, "the volume of group", i, group.volumeIndex);
        if (group.pitchIndex >= parameters)
            return Fail(fault, "the pitch of group", i, group.pitchIndex);
    }
    // Every parent chain reaches the master: no loops. Each group is walked once (1 on the
    // chain being walked, 2 known to reach the master).
    dynamic_array<uint8_t> reaches(kMemTempAlloc);
    // The walk below indexes by parent without a range test, so it has to come after the loop that
    // has checked every parent.
    reaches.resize_initialized(groups, 0);
    reaches[0] = 2;
    for (uint32_t i = 1; i < groups; ++i)
    {
        uint32_t at = i;
        while (reaches[at] == 0)
        {
            reaches[at] = 1;
            at = static_cast<uint32_t>(constant.groups[at].parentConstantIndex);
        }
        // Meeting a 1 means the walk ran into its own chain. With group 1 under 2 and group 2
        // under 1, the walk from 1 marks both and returns to 1.
        if (reaches[at] == 1)
            return Fail(fault, "the parent chain of group", i, static_cast<uint32_t>(constant.groups[i].parentConstantIndex));
        // Turns this chain's marks to 2, so a later walk that joins it stops there and does not
        // mistake it for a loop.
        for (at = i; reaches[at] == 1; at = static_cast<uint32_t>(constant.groups[at].parentConstantIndex))
            reaches[at] = 2;
    }
    const uint32_t pluginNames = audiomixerconstant_detail::CountStrings(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize);
    for (uint32_t i = 0; i < effects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        // The owning group is mandatory, so kNoIndex fails here, while the send target, previous
        // effect and wet level may be left unset with it.
        if (effect.groupConstantIndex >= groups)
            return Fail(fault, "the group of effect", i, effect.groupConstantIndex);
        if (effect.sendTargetEffectIndex != kNoIndex && effect.sendTargetEffectIndex >= effects)
            return Fail(fault, "the send target of effect", i, effect.sendTargetEffectIndex);
        if (effect.prevEffectIndex != kNoIndex && effect.prevEffectIndex >= effects)
            return Fail(fault, "the previous effect of effect", i, effect.prevEffectIndex);
        if (effect.wetMixLevelIndex != kNoIndex && effect.wetMixLevelIndex >= parameters)
            return Fail(fault, "the wet level of effect", i, effect.wetMixLevelIndex);
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
            if (effect.parameterIndices[k] >= parameters)
                return Fail(fault, "a parameter of effect", i, effect.parameterIndices[k]);
        // The type is compared first, so the subtraction is only made for plug-in types. Type 1002
        // needs at least three names in the buffer.
        if (effect.type >= kMixerEffectFirstPlugin && static_cast<uint32_t>(effect.type - kMixerEffectFirstPlugin) >= pluginNames)
            return Fail(fault, "the plug-in name of effect", i, static_cast<uint32_t>(effect.type - kMixerEffectFirstPlugin));
    }
    // Each side-chain buffer serves one effect that takes a slice (a duck or a receive): a count
    // past the effects would size the runtime's side-chain memory for buffers nothing uses.
    if (constant.numSideChainBuffers > effects)
    {
        fault = FormatString("the constant names %u side-chain buffers for %u effects", constant.numSideChainBuffers, effects);
        return false;
    }
    for (uint32_t i = 0; i < constant.GetSnapshotCount(); ++i)
    {
        const SnapshotConstant& snapshot = constant.snapshots[i];
        // A snapshot may hold more values than the first one but not fewer, so any index below the
        // parameter count is valid in every snapshot.
        if (snapshot.valueCount < parameters)
            return Fail(fault, "the value count of snapshot", i, snapshot.valueCount);
        for (uint32_t j = 0; j < snapshot.GetTransitionCount(); ++j)
            if (snapshot.transitionIndices[j] >= parameters)
                return Fail(fault, "a transition of snapshot", i, snapshot.transitionIndices[j]);
    }
    for (uint32_t i = 0; i < constant.GetExposedCount(); ++i)
        if (constant.exposedParameterIndices[i] >= parameters)
            return Fail(fault, "exposed parameter", i, constant.exposedParameterIndices[i]);
    return true;
}

AudioMixerConstant* CreateMixerConstant(vudarav::memory::Allocator& allocator)
{
    return allocator.Construct<AudioMixerConstant>();
}

void DestroyMixerConstant(AudioMixerConstant* constant, vudarav::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The blobs held by effects and snapshots go first, because their pointers live inside the
    // arrays freed further down.
    for (uint32_t i = 0; i < constant->effectCount; ++i)
        vudarav::DeallocateBlob(constant->effects[i].parameterIndices, allocator);
    for (uint32_t i = 0; i < constant->snapshotCount; ++i)
    {
        SnapshotConstant& snapshot = constant->snapshots[i];
        vudarav::DeallocateBlob(snapshot.values, allocator);
        vudarav::DeallocateBlob(snapshot.transitionTypes, allocator);
        vudarav::DeallocateBlob(snapshot.transitionIndices, allocator);
    }
    vudarav::DeallocateBlob(constant->groups, allocator);
    vudarav::DeallocateBlob(constant->groupGUIDs, allocator);
    vudarav::DeallocateBlob(constant->effects, allocator);
    vudarav::DeallocateBlob(constant->effectGUIDs, allocator);
    vudarav::DeallocateBlob(constant->snapshots, allocator);
    vudarav::DeallocateBlob(constant->snapshotGUIDs, allocator);
    vudarav::DeallocateBlob(constant->groupNameBuffer, allocator);
    vudarav::DeallocateBlob(constant->snapshotNameBuffer, allocator);
    vudarav::DeallocateBlob(constant->pluginEffectNameBuffer, allocator);
    vudarav::DeallocateBlob(constant->exposedParameterNames, allocator);
    vudarav::DeallocateBlob(constant->exposedParameterIndices, allocator);
    // The constant goes last, since the pointers to all its arrays are stored in it.
    allocator.Deallocate(constant);
}
} // namespace audiomixer
