// Mixer constants made in code for the tests and benchmarks: groups (group i's volume is parameter
// 2i in decibels, its pitch 2i + 1), effects, snapshots with their transitions, exposed
// parameters, plug-in names and side-chain buffers, allocated as a read would allocate them.
// Header only.
#pragma once

#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include <string>
#include <utility>
#include <vector>

namespace audiomixerfixture
{
using namespace audiomixer;

// The plan structs are plain test input that MakeConstant copies without checking indices, so a
// test can also describe a broken mixer.
struct GroupPlan
{
    // Signed, unlike the other indices in these plans, and copied as it stands into
    // parentConstantIndex.
    int32_t parent;
    const char* name;
    bool mute = false;
    bool solo = false;
};
struct EffectPlan
{
    int32_t type;
    uint32_t group;
    uint32_t sendTarget = kNoIndex;
    // A parameter index like those in parameters; kNoIndex means that the effect names no wet
    // level.
    uint32_t wet = kNoIndex;
    std::vector<uint32_t> parameters = {};
};
struct SnapshotPlan
{
    const char* name;
    // Position p holds the value of parameter p, so a hand-written list follows the group layout:
    // volume, pitch, volume, pitch, then the extra parameters.
    std::vector<float> values;
    std::vector<std::pair<uint32_t, uint32_t>> transitions = {}; // parameter, type
};
struct ConstantPlan
{
    std::vector<GroupPlan> groups;
    std::vector<EffectPlan> effects = {};
    // Empty: one snapshot "Snapshot" with every volume 0 dB and pitch 1.
    std::vector<SnapshotPlan> snapshots = {};
    // Name and parameter index. Only the hash of the name reaches the constant.
    std::vector<std::pair<const char*, uint32_t>> exposed = {};
    std::vector<std::string> plugins = {};
    uint32_t sideChainBuffers = 0;
    // Read only while the default snapshot is built; snapshots given in the plan set their own
    // length through values.
    uint32_t extraParameters = 0;
    // Matters only when snapshots is empty: it then leaves the constant with no snapshot at all
    // instead of the default one.
    bool withoutSnapshots = false;
};

// The group number goes in with 1 added, so group 0 has a non-zero first word and groups differ
// from each other in that word.
inline MixerGUID GroupGUID(uint32_t group)
{
    MixerGUID guid;
    guid.data[0] = group + 1;
    guid.data[1] = 0xA;
    return guid;
}

// Sizes a blob array and its count together and returns the raw elements for filling. Take the
// pointer again if the same array is resized later.
template<class T>
T* Array(uint32_t& count, vudarav::OffsetPtr<T>& data, size_t n, vudarav::memory::Allocator& allocator)
{
    vudarav::ResizeBlobArray(count, data, static_cast<uint32_t>(n), allocator);
    return data.Get();
}

inline void FillNames(uint32_t& size, vudarav::OffsetPtr<char>& buffer, const std::vector<std::string>& names, vudarav::memory::Allocator& allocator)
{
    // Each name keeps its own terminator: "A" and "Bc" become the five bytes A, 0, B, c, 0. An
    // empty list gives size 0 and the loop writes nothing.
    std::string joined;
    for (const std::string& name : names)
        joined += name + '\0';
    char* bytes = Array(size, buffer, joined.size(), allocator);
    for (size_t i = 0; i < joined.size(); ++i)
        bytes[i] = joined[i];
}

// Group i's volume is parameter 2i (dB), its pitch 2i + 1; extra parameters follow.
inline AudioMixerConstant* MakeConstant(const ConstantPlan& plan, vudarav::memory::Allocator& allocator)
{
    // The constant and its arrays all come from this allocator, which must therefore outlive the
    // result. Nothing here frees it; that is left to the caller.
    AudioMixerConstant* c = CreateMixerConstant(allocator);
    const size_t groups = plan.groups.size();
    GroupConstant* g = Array(c->groupCount, c->groups, groups, allocator);
    MixerGUID* guids = Array(c->groupGUIDCount, c->groupGUIDs, groups, allocator);
    std::vector<std::string> names;
    for (size_t i = 0; i < groups; ++i)
    {
        g[i].parentConstantIndex = plan.groups[i].parent;
        g[i].volumeIndex = static_cast<uint32_t>(2 * i);
        g[i].pitchIndex = static_cast<uint32_t>(2 * i + 1);
        g[i].mute = plan.groups[i].mute;
        g[i].solo = plan.groups[i].solo;
        guids[i] = GroupGUID(static_cast<uint32_t>(i));
        names.push_back(plan.groups[i].name);
    }
    FillNames(c->groupNameBufferSize, c->groupNameBuffer, names, allocator);
    FillNames(c->pluginEffectNameBufferSize, c->pluginEffectNameBuffer, plan.plugins, allocator);
    EffectConstant* e = Array(c->effectCount, c->effects, plan.effects.size(), allocator);
    // Sized to match the effects, but no GUID values are written here.
    Array(c->effectGUIDCount, c->effectGUIDs, plan.effects.size(), allocator);
    for (size_t i = 0; i < plan.effects.size(); ++i)
    {
        e[i].type = plan.effects[i].type;
        e[i].groupConstantIndex = plan.effects[i].group;
        e[i].sendTargetEffectIndex = plan.effects[i].sendTarget;
        e[i].wetMixLevelIndex = plan.effects[i].wet;
        uint32_t* parameters = Array(e[i].parameterCount, e[i].parameterIndices, plan.effects[i].parameters.size(), allocator);
        for (size_t k = 0; k < plan.effects[i].parameters.size(); ++k)
            parameters[k] = plan.effects[i].parameters[k];
    }
    std::vector<SnapshotPlan> snapshots = plan.snapshots;
    if (snapshots.empty() && !plan.withoutSnapshots)
    {
        SnapshotPlan plain{ "Snapshot", {} };
        for (size_t i = 0; i < groups; ++i)
            plain.values.insert(plain.values.end(), { 0.0f, 1.0f });
        // With three groups and one extra parameter the list has 3 * 2 + 1 = 7 values, and the
        // extra one sits at index 6 with value 0.
        plain.values.resize(plain.values.size() + plan.extraParameters, 0.0f);
        snapshots.push_back(plain);
    }
    SnapshotConstant* s = Array(c->snapshotCount, c->snapshots, snapshots.size(), allocator);
    Array(c->snapshotGUIDCount, c->snapshotGUIDs, snapshots.size(), allocator);
    std::vector<std::string> snapshotNames;
    for (size_t i = 0; i < snapshots.size(); ++i)
    {
        s[i].nameHash = MixerNameHash(snapshots[i].name);
        snapshotNames.push_back(snapshots[i].name);
        float* values = Array(s[i].valueCount, s[i].values, snapshots[i].values.size(), allocator);
        for (size_t p = 0; p < snapshots[i].values.size(); ++p)
            values[p] = snapshots[i].values[p];
        // The pairs are split into two parallel arrays: entry j of the types belongs to entry j of
        // the indices, so both need the same length.
        uint32_t* types = Array(s[i].transitionTypeCount, s[i].transitionTypes, snapshots[i].transitions.size(), allocator);
        uint32_t* indices = Array(s[i].transitionIndexCount, s[i].transitionIndices, snapshots[i].transitions.size(), allocator);
        for (size_t j = 0; j < snapshots[i].transitions.size(); ++j)
        {
            indices[j] = snapshots[i].transitions[j].first;
            types[j] = snapshots[i].transitions[j].second;
        }
    }
    FillNames(c->snapshotNameBufferSize, c->snapshotNameBuffer, snapshotNames, allocator);
    // Parallel arrays again: the hash at position i belongs to the parameter index at position i.
    uint32_t* exposedNames = Array(c->exposedNameCount, c->exposedParameterNames, plan.exposed.size(), allocator);
    uint32_t* exposedIndices = Array(c->exposedIndexCount, c->exposedParameterIndices, plan.exposed.size(), allocator);
    for (size_t i = 0; i < plan.exposed.size(); ++i)
    {
        exposedNames[i] = MixerNameHash(plan.exposed[i].first);
        exposedIndices[i] = plan.exposed[i].second;
    }
    c->numSideChainBuffers = plan.sideChainBuffers;
    return c;
}

} // namespace audiomixerfixture
