/*
 * Serializes baked light probes, checks them after a read and finds probe sets by hash. A transfer
 * walks from the asset through its nested data down to cells, hull rays and matrices; a read then
 * sorts the probe set map and validates all the indices before listeners are told of the change.
 * The hash lookups are binary searches, so they depend on that sort or on the one made when a
 * lookup table is built. Damaged data keeps its probes but loses its tetrahedra.
 */
#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(LightProbes)

namespace lightprobes_detail
{
// Nested values see the streamed readers' base classes.
template<class TF>
constexpr bool kIsRead = std::is_same_v<TF, transfer::SafeRead> || std::is_base_of_v<transfer::StreamedReadBase<false>, TF> ||
                         std::is_base_of_v<transfer::StreamedReadBase<true>, TF>;

// A "staticvector" of four slots: written with count 4; a read keeps at most four entries and
// leaves the slots the data does not supply at their default.
template<class TF, class T>
void TransferStaticVector(TF& transfer, T (&slots)[LightProbeOcclusion::kSlotCount], const char* name, T defaultValue)
{
    // A read starts from an empty array, while the other passes, the type tree's included, start
    // from the four slots.
    dynamic_array<T> values(kMemTempAlloc);
    if constexpr (!kIsRead<TF>)
        values.assign(slots, slots + LightProbeOcclusion::kSlotCount);
    transfer.TransferSTLStyleArray(values, name, "staticvector");
    // With the default -1, stored values 5 and 9 give 5, 9, -1, -1; of five stored values the
    // fifth is dropped.
    if constexpr (kIsRead<TF>)
        for (int i = 0; i < LightProbeOcclusion::kSlotCount; ++i)
            slots[i] = static_cast<size_t>(i) < values.size() ? values[i] : defaultValue;
}

// Must order keys the same way as the comparison in FindProbeSetOffset, or its binary search
// misses entries.
bool HashLess(const ProbeSetLookupEntry& a, const ProbeSetLookupEntry& b) { return a.key < b.key; }
} // namespace lightprobes_detail

using namespace lightprobes_detail;

template<class TransferFunction>
void Matrix3x4f::Transfer(TransferFunction& transfer)
{
    // The names run row by row, the same order in which the loops visit the elements. Row 1,
    // column 2 takes name 6, "e12", and memory element 3 * 2 + 1 = 7.
    static const char* const kNames[12] = { "e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23" };
    // Stored row by row although memory holds the matrix column by column.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(m[3 * column + row], kNames[row * 4 + column]);
}

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    // Corners and neighbours are stored as eight separately named fields, not as two arrays, so
    // these strings are part of the stored layout.
    static const char* const kIndexNames[4] = { "indices[0]", "indices[1]", "indices[2]", "indices[3]" };
    static const char* const kNeighborNames[4] = { "neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]" };
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

template<class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
}

template<class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void ProbeSetMapEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

template<class TransferFunction>
void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    // Stored as a map but kept as a flat array. FindNonTetrahedralizedProbeSet searches it by
    // halves, so a read sorts it by hash; the stable sort keeps equal hashes in stored order,
    // which makes the first stored one the one found.
    transfer.TransferSTLStyleArray(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap", "map");
    if constexpr (kIsRead<TransferFunction>)
        std::stable_sort(m_NonTetrahedralizedProbeSetIndexMap.begin(), m_NonTetrahedralizedProbeSetIndexMap.end(),
                         [](const ProbeSetMapEntry& a, const ProbeSetMapEntry& b) { return a.first < b.first; });
}

template<class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    // Missing slots become -1 for the light and the channel, and 1 for the occlusion, which means
    // unoccluded.
    TransferStaticVector(transfer, m_ProbeOcclusionLightIndex, "m_ProbeOcclusionLightIndex", int32_t(-1));
    TransferStaticVector(transfer, m_Occlusion, "m_Occlusion", 1.0f);
    TransferStaticVector(transfer, m_OcclusionMaskChannel, "m_OcclusionMaskChannel", int8_t(-1));
}

// Instantiated for every back end: tests and tools transfer the entry on its own.
template void LightProbeOcclusion::Transfer(transfer::StreamedWrite&);
template void LightProbeOcclusion::Transfer(transfer::StreamedRead&);
template void LightProbeOcclusion::Transfer(transfer::StreamedReadSwapped&);
template void LightProbeOcclusion::Transfer(transfer::SafeRead&);
template void LightProbeOcclusion::Transfer(transfer::TypeTree&);

// Returns null when the data is consistent, otherwise the first problem found, worded to follow
// "the data" in the message of CheckAndRepair.
const char* CheckLightProbeData(const LightProbeData& data, size_t coefficientCount, size_t occlusionCount)
{
    const size_t probes = data.m_Positions.size();
    const size_t cells = data.m_Tetrahedralization.m_Tetrahedra.size();
    const size_t hullRays = data.m_Tetrahedralization.m_HullRays.size();
    if (coefficientCount != probes)
        return "has another number of baked coefficients than probe positions";
    // No occlusion entries at all is valid; otherwise there must be one for each probe.
    if (occlusionCount != 0 && occlusionCount != probes)
        return "has another number of light occlusion entries than probe positions";
    for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
    {
        // All four neighbours must name a cell, in outer cells as well; a negative index is not
        // accepted as "none".
        for (int32_t neighbor : cell.neighbors)
            if (neighbor < 0 || static_cast<size_t>(neighbor) >= cells)
                return "has a neighbour index outside its tetrahedra";
        for (int i = 0; i < 3; ++i)
            if (cell.indices[i] < 0 || static_cast<size_t>(cell.indices[i]) >= probes)
                return "has a corner index outside its probe positions";
        // Unlike the first three, the fourth corner may be negative, so only its upper end is
        // checked.
        if (cell.indices[3] >= 0 && static_cast<size_t>(cell.indices[3]) >= probes)
            return "has a corner index outside its probe positions";
        // An outer cell's first three corners also index the hull rays. The cast needs no sign
        // check, as negative corners were rejected above.
        if (cell.IsOuterCell())
            for (int i = 0; i < 3; ++i)
                if (static_cast<size_t>(cell.indices[i]) >= hullRays)
                    return "has an outer cell whose corner has no hull ray";
    }
    // The sum is made in 64 bits, because 2147483647 + 1 would overflow an int32_t and could pass.
    // Negative values are rejected first, since the cast would turn them into huge ones. An empty
    // set at the very end is accepted.
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        if (set.m_Offset < 0 || set.m_Size < 0 || static_cast<uint64_t>(set.m_Offset) + static_cast<uint64_t>(set.m_Size) > probes)
            return "has a probe set outside its probe positions";
    for (const ProbeSetMapEntry& entry : data.m_NonTetrahedralizedProbeSetIndexMap)
        if (entry.second < 0 || static_cast<size_t>(entry.second) >= data.m_ProbeSets.size())
            return "has a non-tetrahedralized probe set entry that names no probe set";
    return nullptr;
}

LightProbes::LightProbes(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BakedCoefficients(kMemRenderer), m_BakedLightOcclusion(kMemRenderer)
{
}

// Returns true for consistent data. Otherwise it reports the problem and clears the tetrahedra,
// whichever check failed; positions, coefficients, hull rays and probe sets stay.
bool LightProbes::CheckAndRepair()
{
    const char* why = CheckLightProbeData(m_Data, m_BakedCoefficients.size(), m_BakedLightOcclusion.size());
    if (why == nullptr)
        return true;
    // Probe walks on job threads follow these indices without checks: the data is kept for
    // its probes, but nothing is interpolated from it.
    ErrorStringObject(FormatString("The light probes '%s' are damaged: the data %s. They are kept without tetrahedra.", GetName(), why).c_str(),
                      GetInstanceID());
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
    return false;
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    // The probe data holds numbers and hashes but no object references, so a pass that remaps
    // references has nothing to do in it.
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
        transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    }
    // Comes after all three arrays, because the check compares their counts, and before the
    // callback, so listeners see the data already repaired.
    if constexpr (kIsRead<TransferFunction>)
        CheckAndRepair();
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

ORVEX_DEFINE_BINARY_TRANSFERS(LightProbes)

void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    // An array of another length is ignored: the previous one stays in use and nobody is notified.
    // Null is accepted and removes the current array.
    if (coefficients != nullptr && coefficients->size() != m_Data.GetProbeCount())
        return;
    // Render jobs may still read the previous array.
    if (GfxDevice* device = GetMainGfxDevice())
        device->WaitForAsyncJobs();
    // Only the pointer is kept, so the caller's array must outlive its use here.
    m_RealtimeCoefficients = coefficients;
    GetGlobalCallbacks().lightProbesChanged.Invoke();
}

void LightProbes::FindNonTetrahedralizedProbeSet(const Hash128& hash, int32_t& offset, int32_t& size) const
{
    // Set before the search, so each early return below reports "not found" as offset -1 and size
    // 0.
    offset = -1;
    size = 0;
    const dynamic_array<ProbeSetMapEntry>& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    const ProbeSetMapEntry* found =
        std::lower_bound(map.begin(), map.end(), hash, [](const ProbeSetMapEntry& entry, const Hash128& key) { return entry.first < key; });
    // lower_bound gives the first entry not less than the hash, which may be a different one, so
    // equality has to be tested as well.
    if (found == map.end() || found->first != hash)
        return;
    // Checked again here because CheckAndRepair leaves the map and the probe sets in place even
    // when such an index was the reason for its report.
    if (found->second < 0 || static_cast<size_t>(found->second) >= m_Data.m_ProbeSets.size())
        return;
    const ProbeSetIndex& set = m_Data.m_ProbeSets[found->second];
    offset = set.m_Offset;
    size = set.m_Size;
}

// Replaces the table's contents with copies of the probe sets, sorted by hash. The table does not
// follow later changes to the data and has to be built again after them.
void BuildProbeSetLookup(const LightProbeData& data, ProbeSetLookup& table)
{
    table.clear();
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        table.push_back(ProbeSetLookupEntry{ set.m_Hash, set });
    std::sort(table.begin(), table.end(), &HashLess);
}

// Expects a table sorted by BuildProbeSetLookup. An unknown hash or an empty table gives -1, which
// no valid set has as its offset.
int32_t FindProbeSetOffset(const ProbeSetLookup& table, const Hash128& hash)
{
    const ProbeSetLookupEntry* found =
        std::lower_bound(table.begin(), table.end(), hash, [](const ProbeSetLookupEntry& entry, const Hash128& key) { return entry.key < key; });
    if (found == table.end() || found->key != hash)
        return -1;
    return found->value.m_Offset;
}

// Goes through the lightmap settings on each call instead of caching, so a change of settings
// takes effect at once. The result is null when there are no settings.
LightProbes* GetCurrentLightProbes()
{
    LightmapSettings* settings = FindLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

void RegisterLightProbesClass() { RegisterObjectClass<LightProbes>("LightProbes", LightProbes::kClassID); }
