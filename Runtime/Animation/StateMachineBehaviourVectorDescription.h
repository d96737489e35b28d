// Which state-machine behaviours belong to which state: ranges of an index list keyed by
// (state full-path ID, layer index), the index list into the controller's behaviour list, and
// the lookup the behaviour sender uses. The ranges keep their stored order (sorted data is
// searched by halving, anything else linearly); a range passing the end of the index list is
// cut to it. Main thread, or read-only from jobs once loaded.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
    // State IDs as unsigned numbers, then layers as signed ones.
    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const { return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex; }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateRangePair
{
    StateKey first;
    StateRange second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
static_assert(sizeof(StateRangePair) == 16, "four 32-bit words, as streamed");

class StateMachineBehaviourVectorDescription
{
public:
    StateMachineBehaviourVectorDescription();

    // "m_StateMachineBehaviourRanges" (a "map" of "pair") and "m_StateMachineBehaviourIndices".
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges", "map");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
        if (transfer.IsReading())
            UpdateRangesSorted();
    }

    // The positions [begin, end) of the index list that belong to the key; (0, 0) when none.
    void FindRange(uint32_t stateID, int32_t layerIndex, uint32_t& begin, uint32_t& end) const;
    // Appends to out the behaviour list entries of the key, skipping indices at or past
    // behaviourCount.
    void CollectBehaviourIndices(uint32_t stateID, int32_t layerIndex, uint32_t behaviourCount, dynamic_array<uint32_t>& out) const;

    void Clear();
    // To be called after the ranges were changed in place.
    void UpdateRangesSorted();
    bool AreRangesSorted() const { return m_RangesSorted; }

    dynamic_array<StateRangePair> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices;

private:
    bool m_RangesSorted = true;
};
