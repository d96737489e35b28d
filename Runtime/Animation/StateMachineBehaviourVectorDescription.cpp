/*
 * Resolves a state and layer to a slice of one shared index list and copies out the entries that
 * fit the caller's behaviour count. Collection goes through FindRange, which picks its search by a
 * cached sorted flag. Reading and Clear refresh that flag; after other edits to the public ranges
 * it can be stale, and halving may then miss a key.
 */
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"

#include <algorithm>

StateMachineBehaviourVectorDescription::StateMachineBehaviourVectorDescription()
    : m_StateMachineBehaviourRanges(kMemAnimation), m_StateMachineBehaviourIndices(kMemAnimation)
{
}

void StateMachineBehaviourVectorDescription::Clear()
{
    m_StateMachineBehaviourRanges.clear_dealloc();
    m_StateMachineBehaviourIndices.clear_dealloc();
    m_RangesSorted = true;
}

// Compares keys only; equal neighbours still count as sorted.
void StateMachineBehaviourVectorDescription::UpdateRangesSorted()
{
    const auto& ranges = m_StateMachineBehaviourRanges;
    m_RangesSorted = std::is_sorted(ranges.begin(), ranges.end(), [](const StateRangePair& a, const StateRangePair& b) { return a.first < b.first; });
}

void StateMachineBehaviourVectorDescription::FindRange(uint32_t stateID, int32_t layerIndex, uint32_t& begin, uint32_t& end) const
{
    begin = end = 0;
    const StateKey key{ stateID, layerIndex };
    const StateRangePair* found = nullptr;
    const StateRangePair* first = m_StateMachineBehaviourRanges.begin();
    const StateRangePair* last = m_StateMachineBehaviourRanges.end();
    if (m_RangesSorted)
    {
        // Lands on the first key not less than the wanted one, so an absent key needs the equality
        // test below. Among duplicates both searches pick the first.
        const StateRangePair* at = std::lower_bound(first, last, key, [](const StateRangePair& p, const StateKey& k) { return p.first < k; });
        if (at != last && at->first == key)
            found = at;
    }
    else
    {
        // Stored out of order: halving could miss the key, so look at every entry.
        const StateRangePair* at = std::find_if(first, last, [&key](const StateRangePair& p) { return p.first == key; });
        if (at != last)
            found = at;
    }
    if (found == nullptr)
        return;
    const uint64_t indexCount = m_StateMachineBehaviourIndices.size();
    begin = static_cast<uint32_t>(std::min<uint64_t>(found->second.m_StartIndex, indexCount));
    // Summed in 64 bits because a 32-bit sum could wrap and put end before begin. With 10 indices,
    // start 8 and count 5 give [8, 10); start 12 gives the empty [10, 10).
    end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(found->second.m_StartIndex) + found->second.m_Count, indexCount));
}

void StateMachineBehaviourVectorDescription::CollectBehaviourIndices(uint32_t stateID, int32_t layerIndex, uint32_t behaviourCount,
                                                                     dynamic_array<uint32_t>& out) const
{
    uint32_t begin = 0, end = 0;
    FindRange(stateID, layerIndex, begin, end);
    // An unknown key yields (0, 0), leaving out unchanged; stored order and repeats are kept.
    for (uint32_t i = begin; i < end; ++i)
        if (m_StateMachineBehaviourIndices[i] < behaviourCount)
            out.push_back(m_StateMachineBehaviourIndices[i]);
}
