// The compiled form of a mixer, read from its "m_MixerConstant" field: the group tree, every
// group's effects, the snapshots with their parameter values, the GUIDs that tie groups and
// snapshots to their asset objects, the name buffers and the exposed parameters. A blob: one
// owner (the mixer), arrays of structures held in place, everything allocated from the mixer's
// allocator. Read-only at run time, except the check made once after a read. Main thread.
#pragma once

#include "Runtime/AnimationEvaluation/BlobTransfer.h"
#include "Runtime/Audio/mixer/AudioMixerGUID.h"
#include "Runtime/Core/CoreString.h"

#include <cstdint>

namespace audiomixer
{
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

struct GroupConstant
{
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;

    static const char* GetTypeString() { return "GroupConstant"; }
    template<class TF>
    void Transfer(vudarav::BlobTransfer<TF>& t)
    {
        t.Transfer(parentConstantIndex, "parentConstantIndex");
        t.Transfer(volumeIndex, "volumeIndex");
        t.Transfer(pitchIndex, "pitchIndex");
        t.Transfer(mute, "mute");
        t.Transfer(solo, "solo");
        t.Transfer(bypassEffects, "bypassEffects");
        t.Align();
    }
};

// Effect types below 0 are the mixer's own units (and -1 and other negatives the kit's type 1);
// 1-999 the kit's built-in effects; 1000 on the plug-in named by string (type - 1000).
enum MixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectFirstPlugin = 1000,
};

struct alignas(8) EffectConstant
{
    int32_t type = -1;
    uint32_t groupConstantIndex = kNoIndex;
    uint32_t sendTargetEffectIndex = kNoIndex;
    uint32_t wetMixLevelIndex = kNoIndex;
    uint32_t prevEffectIndex = kNoIndex;
    bool bypass = false;
    uint32_t parameterCount = 0;
    vudarav::OffsetPtr<uint32_t> parameterIndices;

    static const char* GetTypeString() { return "EffectConstant"; }
    template<class TF>
    void Transfer(vudarav::BlobTransfer<TF>& t)
    {
        t.Transfer(type, "type");
        t.Transfer(groupConstantIndex, "groupConstantIndex");
        t.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        t.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        t.Transfer(prevEffectIndex, "prevEffectIndex");
        t.Transfer(bypass, "bypass");
        t.Align();
        t.TransferArray(parameterCount, parameterIndices, "parameterIndices");
    }
};

struct alignas(8) SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t valueCount = 0;
    vudarav::OffsetPtr<float> values;
    uint32_t transitionTypeCount = 0;
    vudarav::OffsetPtr<uint32_t> transitionTypes;
    uint32_t transitionIndexCount = 0;
    vudarav::OffsetPtr<uint32_t> transitionIndices;

    static const char* GetTypeString() { return "SnapshotConstant"; }
    // transitionTypes and transitionIndices share one count: the one read last.
    uint32_t GetTransitionCount() const { return transitionIndexCount; }
    template<class TF>
    void Transfer(vudarav::BlobTransfer<TF>& t);
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0;
    vudarav::OffsetPtr<GroupConstant> groups;
    uint32_t groupGUIDCount = 0;
    vudarav::OffsetPtr<MixerGUID> groupGUIDs;
    uint32_t effectCount = 0;
    vudarav::OffsetPtr<EffectConstant> effects;
    uint32_t effectGUIDCount = 0;
    vudarav::OffsetPtr<MixerGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    vudarav::OffsetPtr<SnapshotConstant> snapshots;
    uint32_t snapshotGUIDCount = 0;
    vudarav::OffsetPtr<MixerGUID> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    vudarav::OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    vudarav::OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    vudarav::OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedNameCount = 0;
    vudarav::OffsetPtr<uint32_t> exposedParameterNames;
    uint32_t exposedIndexCount = 0;
    vudarav::OffsetPtr<uint32_t> exposedParameterIndices;

    static const char* GetTypeString() { return "AudioMixerConstant"; }

    // The counts of arrays that pair up: the array read later decides.
    uint32_t GetGroupCount() const { return groupGUIDCount; }
    uint32_t GetEffectCount() const { return effectGUIDCount; }
    uint32_t GetSnapshotCount() const { return snapshotGUIDCount; }
    uint32_t GetExposedCount() const { return exposedIndexCount; }
    // The length of the first snapshot's values; 0 without snapshots.
    uint32_t GetParameterCount() const { return GetSnapshotCount() != 0 ? snapshots[0].valueCount : 0; }

    template<class TF>
    void Transfer(vudarav::BlobTransfer<TF>& t);
};

// Gives a pair of arrays the later one's count: the first grows (its kept elements copied, the
// rest defaults) or keeps its storage with the shorter count.
template<class T>
void MatchArrayCount(uint32_t& count, vudarav::OffsetPtr<T>& data, uint32_t wanted, vudarav::memory::Allocator& allocator)
{
    if (count >= wanted)
    {
        count = wanted;
        if (wanted == 0)
            data.Set(nullptr);
        return;
    }
    T* grown = allocator.ConstructArray<T>(wanted);
    if (grown == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        grown[i] = data[i];
    vudarav::DeallocateBlob(data, allocator);
    data.Set(grown);
    count = wanted;
}

template<class TF>
void SnapshotConstant::Transfer(vudarav::BlobTransfer<TF>& t)
{
    t.Transfer(nameHash, "nameHash");
    t.TransferArray(valueCount, values, "values");
    t.TransferArray(transitionTypeCount, transitionTypes, "transitionTypes");
    t.TransferArray(transitionIndexCount, transitionIndices, "transitionIndices");
    if (t.IsReading())
        MatchArrayCount(transitionTypeCount, transitionTypes, transitionIndexCount, t.GetAllocator());
}

template<class TF>
void AudioMixerConstant::Transfer(vudarav::BlobTransfer<TF>& t)
{
    t.TransferArray(groupCount, groups, "groups");
    t.TransferArray(groupGUIDCount, groupGUIDs, "groupGUIDs");
    t.TransferArray(effectCount, effects, "effects");
    t.TransferArray(effectGUIDCount, effectGUIDs, "effectGUIDs");
    t.Transfer(numSideChainBuffers, "numSideChainBuffers");
    t.TransferArray(snapshotCount, snapshots, "snapshots");
    t.TransferArray(snapshotGUIDCount, snapshotGUIDs, "snapshotGUIDs");
    t.TransferArray(groupNameBufferSize, groupNameBuffer, "groupNameBuffer");
    t.Align();
    t.TransferArray(snapshotNameBufferSize, snapshotNameBuffer, "snapshotNameBuffer");
    t.Align();
    t.TransferArray(pluginEffectNameBufferSize, pluginEffectNameBuffer, "pluginEffectNameBuffer");
    t.Align();
    t.TransferArray(exposedNameCount, exposedParameterNames, "exposedParameterNames");
    t.TransferArray(exposedIndexCount, exposedParameterIndices, "exposedParameterIndices");
    if (t.IsReading())
    {
        vudarav::memory::Allocator& allocator = t.GetAllocator();
        MatchArrayCount(groupCount, groups, groupGUIDCount, allocator);
        MatchArrayCount(effectCount, effects, effectGUIDCount, allocator);
        MatchArrayCount(snapshotCount, snapshots, snapshotGUIDCount, allocator);
        MatchArrayCount(exposedNameCount, exposedParameterNames, exposedIndexCount, allocator);
    }
}

// ---- lookups: a 0-based index, -1 when nothing matches, the first match wins ----------------------
// The CRC-32 every mixer name is known by.
uint32_t MixerNameHash(const char* name);
int32_t FindSnapshotByName(const AudioMixerConstant& constant, const char* name);
int32_t FindExposedParameterByName(const AudioMixerConstant& constant, const char* name);
int32_t FindGroupByGUID(const AudioMixerConstant& constant, const MixerGUID& guid);
// String `index` of a NUL-separated buffer; "" past its end.
core::string GetBufferString(const char* buffer, uint32_t size, uint32_t index);
core::string GetGroupName(const AudioMixerConstant& constant, uint32_t group);
// For a type of 1000 or above, string (type - 1000) of the plug-in name buffer.
core::string GetPluginEffectName(const AudioMixerConstant& constant, int32_t type);

// Whether every index inside the constant names an element of its array (groups, parents
// without a loop, effects, send targets, snapshots' values, parameters, plug-in names). The
// authoring tools make sound constants, but a damaged file must not make the runtime read or
// write outside its arrays. Answers false with the first fault in `fault`.
bool CheckMixerConstant(const AudioMixerConstant& constant, core::string& fault);

// A fresh empty constant from the allocator; its arrays and itself go back to it on destroy.
AudioMixerConstant* CreateMixerConstant(vudarav::memory::Allocator& allocator);
void DestroyMixerConstant(AudioMixerConstant* constant, vudarav::memory::Allocator& allocator);
} // namespace audiomixer
