/*
 * Holds the baked lightmaps, light probes and realtime GI mapping of the loaded scenes and keeps
 * them consistent as scenes come and go. Scene callbacks drive it: an additive load shifts the new
 * renderers' lightmap indices past the current tables and then appends the loaded data, while an
 * unload cuts out the scene's run and moves higher indices down. Renderers refer to lightmaps by
 * position, so tables, per-scene ranges and indices have to change together. Texture IDs live in a
 * reference-counted record that is cloned before a write if someone else holds it.
 */
#include "Runtime/Renderers/LightmapSettings.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/LightProbeGroup.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <new>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(LightmapSettings)

namespace lightmapsettings_detail
{
// Nested values see the streamed readers' base classes.
template<class TF>
constexpr bool kIsRead = std::is_same_v<TF, transfer::SafeRead> || std::is_base_of_v<transfer::StreamedReadBase<false>, TF> ||
                         std::is_base_of_v<transfer::StreamedReadBase<true>, TF>;

// The two additive modes of the scene loader.
bool IsAdditiveLoad(int32_t loadMode) { return loadMode == 1 || loadMode == 5; }

// A 16-bit index moved by delta when it is a lightmap index in [threshold, 0xFFFD].
uint16_t ShiftIndex(uint16_t index, const LightmapIndexShift& shift)
{
    // Indices below the threshold lie in front of the removed run or inside it and keep their
    // value, as do 0xFFFE and 0xFFFF, which are not table positions. With threshold 5 and delta
    // -2, index 6 becomes 4 while index 4 stays 4.
    if (shift.delta == 0 || shift.threshold < 0 || index > 0xFFFD || index < shift.threshold)
        return index;
    return static_cast<uint16_t>(index + shift.delta);
}

LightmapSettings* ManagerOfScene(SceneHandle handle)
{
    if (handle == 0)
        return nullptr;
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    OrvexScene* scene = scenes.GetSceneByHandle(handle);
    if (scene == nullptr)
        return nullptr;
    // Level managers are counted from the occlusion culling slot, so the global slot number is
    // made relative to it. The cast gives null if the slot holds no LightmapSettings.
    return dynamic_pptr_cast<LightmapSettings>(scenes.GetLevelManager(scene, kLightmapSettingsSlot - kOcclusionCullingSettingsSlot));
}

template<class T>
void EraseRange(dynamic_array<T>& array, size_t first, size_t count)
{
    // Both values are clamped, so a range that reaches past the end erases just what exists. In an
    // array of 5, first 3 and count 10 erase elements 3 and 4, and first 7 erases nothing.
    first = std::min(first, array.size());
    count = std::min(count, array.size() - first);
    array.erase(array.begin() + first, array.begin() + first + count);
}
// Stays null until a GI runtime registers its query; GetRealtimeLightmapDecodeValues then uses the
// fallback scale.
RealtimeLightmapsRGB9e5Query s_RealtimeRGB9e5 = nullptr;
} // namespace lightmapsettings_detail

using namespace lightmapsettings_detail;

// ---- Serialized value types ----

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    bool renamed = false;
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        renamed = transfer.StoredVersionAtMost(1);
    // Version 1 called the directional map the indirect one.
    transfer.Transfer(m_DirLightmap, renamed ? "m_IndirectLightmap" : "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
}

template<class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Version 1 stored a bool in place of the lighting mode. This runs after the normal
        // transfer so that its result wins: a stored false gives mode 1, while a stored true or an
        // absent property gives mode 0.
        if (transfer.StoredVersionAtMost(1))
        {
            bool dynamicEnvironment = false;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = transfer.DidReadLastProperty() && !dynamicEnvironment ? 1u : 0u;
        }
    }
}

template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

// ---- Scene mapping ----

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemRenderer), m_Systems(kMemRenderer), m_Probesets(kMemRenderer), m_SystemSceneRanges(kMemRenderer),
      m_SystemAtlases(kMemRenderer), m_TerrainChunks(kMemRenderer), m_RendererLookup(kMemRenderer)
{
}

// The scene ranges are not serialized: they depend on which scenes are loaded and are set by
// SetSingleScene and Append. The renderer lookup is derived data, so a read rebuilds it from the
// renderers just loaded.
template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    if constexpr (kIsRead<TransferFunction>)
        RebuildRendererLookup();
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SystemSceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererLookup.clear();
}

// Builds pairs of instance ID and renderer index, sorted by ID for the binary search in
// FindRendererIndex. It has to run again after m_Renderers changes, or lookups return stale
// positions. The stable sort keeps entries with the same ID in index order, so the search lands on
// the lowest index.
void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i)));
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
}

int32_t EnlightenSceneMapping::FindRendererIndex(int32_t instanceID) const
{
    const std::pair<int32_t, int32_t>* found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), instanceID,
                                                                [](const std::pair<int32_t, int32_t>& e, int32_t id) { return e.first < id; });
    // lower_bound gives the first entry that is not less than the ID, which may be a different ID
    // or the end, so both are checked before the index is used.
    return found != m_RendererLookup.end() && found->first == instanceID ? found->second : -1;
}

// Assigns the whole mapping to one scene, as after a non-additive load. Without systems no range
// is recorded, so FindSceneRange gives -1 for the scene and its unload leaves the mapping alone.
void EnlightenSceneMapping::SetSingleScene(SceneHandle scene)
{
    m_SystemSceneRanges.clear();
    if (m_Systems.empty())
        return;
    LightmapSceneRange range;
    range.scene = scene;
    range.count = static_cast<int32_t>(m_Systems.size());
    m_SystemSceneRanges.push_back(range);
}

// Adds another scene's mapping behind the present one. Its indices count from its own arrays, so
// they are rebased by the sizes those arrays had here beforehand. The loops work on copies and
// leave the source unchanged.
void EnlightenSceneMapping::Append(SceneHandle scene, const EnlightenSceneMapping& other)
{
    // The sizes are taken before the first push_back, since the loops below grow these arrays.
    // With 40 renderers, 6 systems and 2 atlases present, an incoming system with rendererIndex 3
    // and atlasIndex 0 is stored with 43 and 2, and an incoming systemId 1 becomes 7.
    const int32_t renderers = static_cast<int32_t>(m_Renderers.size());
    const int32_t systems = static_cast<int32_t>(m_Systems.size());
    const int32_t atlases = static_cast<int32_t>(m_SystemAtlases.size());
    LightmapSceneRange range;
    range.scene = scene;
    range.firstIndex = systems;
    range.count = static_cast<int32_t>(other.m_Systems.size());
    m_SystemSceneRanges.push_back(range);
    for (EnlightenRendererInformation info : other.m_Renderers)
    {
        info.systemId += systems;
        m_Renderers.push_back(info);
    }
    for (EnlightenSystemInformation info : other.m_Systems)
    {
        info.rendererIndex += static_cast<uint32_t>(renderers);
        info.atlasIndex += atlases;
        m_Systems.push_back(info);
    }
    for (EnlightenSystemAtlasInformation info : other.m_SystemAtlases)
    {
        info.firstSystemId += systems;
        m_SystemAtlases.push_back(info);
    }
    for (EnlightenTerrainChunksInformation info : other.m_TerrainChunks)
    {
        info.firstSystemId += systems;
        m_TerrainChunks.push_back(info);
    }
    RebuildRendererLookup();
}

int32_t EnlightenSceneMapping::FindSceneRange(SceneHandle scene) const
{
    for (size_t i = 0; i < m_SystemSceneRanges.size(); ++i)
        if (m_SystemSceneRanges[i].scene == scene)
            return static_cast<int32_t>(i);
    return -1;
}

// Cuts one scene's systems, renderers, atlases and terrain chunks out of the mapping and closes
// the gaps in the indices that remain. The result tells the caller how to move the dynamic
// lightmap indices held by renderers and terrains. An invalid range index changes nothing and
// gives a default shift.
LightmapIndexShift EnlightenSceneMapping::RemoveScene(int32_t rangeIndex)
{
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SystemSceneRanges.size())
        return LightmapIndexShift();
    // Copied by value, because the range's own entry is erased further down.
    const LightmapSceneRange range = m_SystemSceneRanges[static_cast<size_t>(rangeIndex)];
    const bool wasLast = static_cast<size_t>(rangeIndex) + 1 == m_SystemSceneRanges.size();
    const int32_t systemFirst = std::max(range.firstIndex, 0);
    // Clamped to the systems that exist, and never below systemFirst, so the count derived from it
    // cannot be negative.
    const int32_t systemEnd = std::max(systemFirst, std::min(range.firstIndex + range.count, static_cast<int32_t>(m_Systems.size())));

    // The scene's systems own one run of renderers and one run of atlases.
    int64_t rendererFirst = INT64_MAX, rendererEnd = 0, atlasFirst = INT64_MAX, atlasEnd = 0;
    // Finds the lowest start and highest end over the scene's systems. Two systems with renderers
    // 10 to 13 and 14 to 15 give first 10 and end 16. The sums are 64-bit so that a large index
    // plus size cannot wrap.
    for (int32_t s = systemFirst; s < systemEnd; ++s)
    {
        const EnlightenSystemInformation& info = m_Systems[static_cast<size_t>(s)];
        rendererFirst = std::min<int64_t>(rendererFirst, info.rendererIndex);
        rendererEnd = std::max<int64_t>(rendererEnd, static_cast<int64_t>(info.rendererIndex) + info.rendererSize);
        // A negative index means the system has no atlas; counting it would pull the start of the
        // run below zero.
        if (info.atlasIndex >= 0)
        {
            atlasFirst = std::min<int64_t>(atlasFirst, info.atlasIndex);
            atlasEnd = std::max<int64_t>(atlasEnd, static_cast<int64_t>(info.atlasIndex) + 1);
        }
    }
    rendererEnd = std::min<int64_t>(rendererEnd, static_cast<int64_t>(m_Renderers.size()));
    atlasEnd = std::min<int64_t>(atlasEnd, static_cast<int64_t>(m_SystemAtlases.size()));
    const int32_t systemCount = systemEnd - systemFirst;
    // If no system was visited, first is still INT64_MAX and lies above end, which gives a count
    // of 0 and skips the erase.
    const int32_t rendererCount = rendererFirst < rendererEnd ? static_cast<int32_t>(rendererEnd - rendererFirst) : 0;
    const int32_t atlasCount = atlasFirst < atlasEnd ? static_cast<int32_t>(atlasEnd - atlasFirst) : 0;

    // Remaining systems are corrected while the ends still describe the arrays before the erase.
    // Entries past the removed run move down by its length; those in front of it stay as they are.
    // The scene's own systems may be visited too, but they are erased right after.
    for (EnlightenSystemInformation& info : m_Systems)
    {
        if (rendererCount != 0 && static_cast<int64_t>(info.rendererIndex) >= rendererEnd)
            info.rendererIndex -= static_cast<uint32_t>(rendererCount);
        if (atlasCount != 0 && info.atlasIndex >= atlasEnd)
            info.atlasIndex -= atlasCount;
    }
    EraseRange(m_Systems, static_cast<size_t>(systemFirst), static_cast<size_t>(systemCount));
    if (rendererCount != 0)
        EraseRange(m_Renderers, static_cast<size_t>(rendererFirst), static_cast<size_t>(rendererCount));
    if (atlasCount != 0)
        EraseRange(m_SystemAtlases, static_cast<size_t>(atlasFirst), static_cast<size_t>(atlasCount));
    // Renderers and atlases point back at systems, so references behind the removed systems move
    // down by the same amount. If systems 2 to 4 went, systemId 6 becomes 3.
    for (EnlightenRendererInformation& info : m_Renderers)
        if (info.systemId >= systemEnd)
            info.systemId -= systemCount;
    for (EnlightenSystemAtlasInformation& info : m_SystemAtlases)
        if (info.firstSystemId >= systemEnd)
            info.firstSystemId -= systemCount;
    // Runs from the back so that an erase does not make the loop skip the element that slides into
    // the freed place.
    for (size_t i = m_TerrainChunks.size(); i-- > 0;)
    {
        EnlightenTerrainChunksInformation& chunk = m_TerrainChunks[i];
        if (chunk.firstSystemId >= systemFirst && chunk.firstSystemId < systemEnd)
            m_TerrainChunks.erase(m_TerrainChunks.begin() + i);
        else if (chunk.firstSystemId >= systemEnd)
            chunk.firstSystemId -= systemCount;
    }
    m_SystemSceneRanges.erase(m_SystemSceneRanges.begin() + rangeIndex);
    // Ranges behind the removed one start earlier by the systems it held, which keeps them in step
    // with m_Systems.
    for (size_t i = static_cast<size_t>(rangeIndex); i < m_SystemSceneRanges.size(); ++i)
        m_SystemSceneRanges[i].firstIndex -= systemCount;
    RebuildRendererLookup();
    LightmapIndexShift shift;
    // If the scene was last, no later atlas has moved and the default shift is returned. Otherwise
    // the shift starts at the old end of the atlas run: removing atlases 2 and 3 gives threshold 4
    // and delta -2, so a renderer using atlas 5 goes to 3.
    if (!wasLast)
    {
        shift.threshold = static_cast<int32_t>(atlasCount != 0 ? atlasEnd : 0);
        shift.delta = -atlasCount;
    }
    return shift;
}

// The pointer refers into m_Renderers, so it is valid until that array next changes.
const EnlightenRendererInformation* EnlightenSceneMapping::FindRenderer(int32_t instanceID) const
{
    const int32_t index = FindRendererIndex(instanceID);
    return index >= 0 ? &m_Renderers[static_cast<size_t>(index)] : nullptr;
}

Hash128 EnlightenSceneMapping::GetInstanceHash(int32_t instanceID) const
{
    // Terrains are tried first: a terrain is recognised by the first renderer of its first chunk
    // system, and that entry's hash stands for the whole terrain. Other renderers go through the
    // sorted lookup, and an unknown ID gives a default hash.
    for (const EnlightenTerrainChunksInformation& chunk : m_TerrainChunks)
        if (const EnlightenRendererInformation* first = GetSystemFirstRenderer(chunk.firstSystemId))
            if (first->renderer.GetInstanceID() == instanceID)
                return first->instanceHash;
    const EnlightenRendererInformation* renderer = FindRenderer(instanceID);
    return renderer != nullptr ? renderer->instanceHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(int32_t instanceID) const
{
    const EnlightenRendererInformation* renderer = FindRenderer(instanceID);
    if (renderer == nullptr || renderer->systemId < 0 || static_cast<size_t>(renderer->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[static_cast<size_t>(renderer->systemId)].inputSystemHash;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemFirstRenderer(int32_t systemIndex) const
{
    // Indices come from serialized data, so both the system index and the renderer index it leads
    // to are checked before use.
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t first = m_Systems[static_cast<size_t>(systemIndex)].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[static_cast<size_t>(systemIndex)].rendererSize;
}

// One hash per system in system order, duplicates included, so a position in the result is also a
// system index.
dynamic_array<Hash128> EnlightenSceneMapping::GetRadiositySystemHashes() const
{
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    for (const EnlightenSystemInformation& system : m_Systems)
        hashes.push_back(system.radiositySystemHash);
    return hashes;
}

dynamic_array<Hash128> EnlightenSceneMapping::GetProbesetHashes() const
{
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    hashes.assign(m_Probesets.begin(), m_Probesets.end());
    return hashes;
}

int32_t EnlightenSceneMapping::FindSystemByInputHash(const Hash128& inputHash, const EnlightenSystemInformation** system,
                                                     const EnlightenSystemAtlasInformation** atlas) const
{
    // Outputs are cleared up front, so a caller sees null and not an old pointer when nothing
    // matches. The atlas can also stay null on success, if the matching system's atlas index is
    // out of range. With equal hashes the first system wins.
    if (system != nullptr)
        *system = nullptr;
    if (atlas != nullptr)
        *atlas = nullptr;
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash != inputHash)
            continue;
        if (system != nullptr)
            *system = &m_Systems[i];
        const int32_t atlasIndex = m_Systems[i].atlasIndex;
        if (atlas != nullptr && atlasIndex >= 0 && static_cast<size_t>(atlasIndex) < m_SystemAtlases.size())
            *atlas = &m_SystemAtlases[static_cast<size_t>(atlasIndex)];
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Matches a terrain by the first renderer of its first chunk system. The outputs are written only
// on success.
bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t& chunksX, int32_t& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunk : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetSystemFirstRenderer(chunk.firstSystemId);
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        firstSystem = chunk.firstSystemId;
        chunksX = chunk.numChunksInX;
        chunksY = chunk.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::FindTerrainChunksByInputHash(const Hash128& inputHash, int32_t& chunksX, int32_t& chunksY) const
{
    const int32_t system = FindSystemByInputHash(inputHash);
    if (system < 0)
        return false;
    // The hash must belong to the terrain's first chunk system; the hash of a later chunk finds no
    // entry here and gives false.
    for (const EnlightenTerrainChunksInformation& chunk : m_TerrainChunks)
        if (chunk.firstSystemId == system)
        {
            chunksX = chunk.numChunksInX;
            chunksY = chunk.numChunksInY;
            return true;
        }
    return false;
}

// Finds the part of a terrain that one chunk covers, as scale in x and y and offset in z and w.
// The chunks' systems are consecutive from the first one, row by row along x. On failure
// scaleOffset is left as it was.
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& chunkInputHash, Vector4f& scaleOffset) const
{
    int32_t first = 0, x = 0, y = 0;
    if (!FindTerrainChunks(terrainInstanceID, first, x, y) || x <= 0 || y <= 0)
        return false;
    for (int32_t j = 0; j < x * y; ++j)
    {
        const size_t system = static_cast<size_t>(first + j);
        if (system >= m_Systems.size() || m_Systems[system].inputSystemHash != chunkInputHash)
            continue;
        // With 4 by 2 chunks, chunk 5 lies in column 1 of row 1: the scale is (0.25, 0.5) and the
        // offset is (0.25, 0.5).
        scaleOffset = Vector4f(1.0f / static_cast<float>(x), 1.0f / static_cast<float>(y), static_cast<float>(j % x) / static_cast<float>(x),
                               static_cast<float>(j / x) / static_cast<float>(y));
        return true;
    }
    return false;
}

// Takes the system's own scale and offset out of the renderer's, so that applying the system's
// transform and then the result equals the stored one. Without a system, or if it does not accept
// the renderer, the stored value is returned as it is.
Vector4f GetDynamicLightmapSTInSystem(const EnlightenSystemPlacement* system, const EnlightenRendererInformation& renderer)
{
    const Vector4f& st = renderer.dynamicLightmapSTInSystem;
    if (system == nullptr || !system->AcceptsRenderer(renderer))
        return st;
    const Vector4f s = system->GetSystemScaleOffset();
    // The scale is divided out first because the offset needs the result. In x, a stored scale
    // 0.25 and offset 0.5 with a system scale 0.5 and offset 0.25 give scale 0.5 and offset 0.5 -
    // 0.25 * 0.5 = 0.375. A system scale of zero must not get here.
    const float ax = st.x / s.x, by = st.y / s.y;
    return Vector4f(ax, by, st.z - s.z * ax, st.w - s.w * by);
}

// ---- Shared record ----

SharedLightmapSettingsData* SharedLightmapSettingsData::Create(MemLabelIdentifier label)
{
    // The record is built by placement new in memory from the given label, so it must not be
    // released with a plain delete; owners give it up through Release.
    void* block = AllocateMemory(sizeof(SharedLightmapSettingsData), alignof(SharedLightmapSettingsData), label, 0, __FILE__, __LINE__);
    return new (block) SharedLightmapSettingsData(label);
}

// Copies the contents but not the reference count, since the copy starts with its own owner. A
// field added to the record has to be added here too, or it is lost the next time a shared record
// is written.
SharedLightmapSettingsData* SharedLightmapSettingsData::Clone() const
{
    SharedLightmapSettingsData* copy = Create(m_Label);
    copy->legacyModeWord = legacyModeWord;
    copy->m_LightmapsMode = m_LightmapsMode;
    copy->hasShadowMasks = hasShadowMasks;
    copy->lightmapTextures.assign(lightmapTextures.begin(), lightmapTextures.end());
    copy->realtimeLightmapTextures.assign(realtimeLightmapTextures.begin(), realtimeLightmapTextures.end());
    return copy;
}

// ---- The manager ----

LightmapSettings::LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_SharedData(SharedLightmapSettingsData::Create(kMemRenderer)), m_Lightmaps(kMemRenderer),
      m_BakedSceneRanges(kMemRenderer)
{
}

LightmapSettings::~LightmapSettings()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

// The texture ID table is not serialized, so it is derived from m_Lightmaps once the object has
// loaded.
void LightmapSettings::AwakeAfterLoad(int32_t awakeMode)
{
    LevelGameManager::AwakeAfterLoad(awakeMode);
    RebuildLightmapTable();
}

void LightmapSettings::ResetToDefaults()
{
    m_ShadowMaskMode = 2;
    m_GISettings = GISettings();
}

// Creates the record if there is none, so callers can use the reference without a null check. The
// reference may go stale once a setter swaps the record; use AcquireSharedData to hold on to it.
const SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = SharedLightmapSettingsData::Create(kMemRenderer);
    return *m_SharedData;
}

// The caller receives a reference of its own and has to Release it. Later writes by the manager
// then go to a clone, so the acquired record keeps its contents.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    GetSharedData();
    m_SharedData->Retain();
    return m_SharedData;
}

// Has to come before a write to the record. With one owner the record is changed in place;
// otherwise the manager moves to a private copy and the other holders keep the old one. A missing
// record stays missing, which is why writers call GetSharedData next.
void LightmapSettings::UnshareSharedData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // Cloned before the release, because the manager's reference may be the one that keeps the
    // source alive.
    SharedLightmapSettingsData* copy = m_SharedData->Clone();
    m_SharedData->Release();
    m_SharedData = copy;
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareSharedData();
    GetSharedData();
    m_SharedData->m_LightmapsMode = mode;
}

// One function serves reading, writing and reference remapping. Transfers that may change the
// object unshare the record first, so holders of the old record see no change. The order of the
// fields is the stored layout for the streamed formats and must not be altered.
template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(9);
    constexpr bool writesBack = kIsRead<TransferFunction> || std::is_same_v<TransferFunction, transfer::RemapPPtr>;
    if constexpr (writesBack)
        UnshareSharedData();
    GetSharedData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    // Goes through a local copy, so a writing transfer cannot touch a record that others share.
    // Reads store it back after the version upgrades below.
    int32_t mode = m_SharedData->m_LightmapsMode;
    transfer.Transfer(mode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_ShadowMaskMode, "m_ShadowMaskMode");
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Data up to version 3 gets mode 1 whatever was stored. Versions 4 to 8 keep 0 and 1 but
        // lower anything higher, so a stored 2 becomes 1. Version 1 also turns baked lightmaps on
        // and realtime ones off, which must follow the transfer of m_GISettings or it would be
        // overwritten.
        if (transfer.StoredVersionAtMost(3))
            mode = 1;
        if (transfer.StoredVersionAtMost(8) && mode > 1)
            mode = 1;
        if (transfer.StoredVersionAtMost(1))
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
    if constexpr (kIsRead<TransferFunction>)
        m_SharedData->m_LightmapsMode = mode;
    if (m_SharedData->legacyModeWord == 2)
    {
        if constexpr (writesBack)
        {
            // Setting the word to 1 makes this a one-time step; otherwise later transfers would
            // force the two flags again. A writing transfer leaves both the word and the flags
            // alone.
            m_SharedData->legacyModeWord = 1;
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(LightmapSettings)

void LightmapSettings::RebuildLightmapTable()
{
    // Rebuilds the texture ID table from m_Lightmaps and must follow a change to that array. One
    // record is written per entry, even when textures are missing, because a renderer's
    // lightmapIndex is the position in this table.
    UnshareSharedData();
    GetSharedData();
    SharedLightmapSettingsData& shared = *m_SharedData;
    shared.lightmapTextures.clear();
    shared.lightmapTextures.reserve(m_Lightmaps.size());
    bool hasShadowMasks = false;
    for (const LightmapData& entry : m_Lightmaps)
    {
        Texture2D* shadowMask = entry.m_ShadowMask;
        hasShadowMasks = hasShadowMasks || shadowMask != nullptr;
        // A missing texture is replaced by the black one, so the record still names a texture to
        // bind.
        shared.lightmapTextures.push_back(
            LightmapTextureRecord{ GetTextureIDOrBlack(entry.m_Lightmap), GetTextureIDOrBlack(entry.m_DirLightmap), GetTextureIDOrBlack(shadowMask) });
    }
    shared.hasShadowMasks = hasShadowMasks;
}

// Replaces the realtime table. The records must not point into this manager's own table, which is
// cleared before they are copied. A count of 0 leaves the table empty and does not read the
// pointer, so it may be null.
void LightmapSettings::SetRealtimeLightmapTable(const LightmapTextureRecord* records, size_t count)
{
    UnshareSharedData();
    GetSharedData();
    m_SharedData->realtimeLightmapTextures.clear();
    if (count != 0)
        m_SharedData->realtimeLightmapTextures.assign(records, records + count);
}

// Resolves triples of texture instance IDs into records and keeps the IDs beside them, in the same
// order. An ID that does not resolve to a Texture gives a default TextureID, not the black texture
// used for baked lightmaps.
void LightmapSettings::SetRealtimeLightmaps(const int32_t (*triples)[3], size_t count)
{
    dynamic_array<LightmapTextureRecord> records(kMemTempAlloc);
    const auto idOf = [](int32_t instanceID) {
        const Texture* texture = dynamic_pptr_cast<Texture>(Object::IDToPointer(instanceID));
        return texture != nullptr ? texture->GetTextureID() : TextureID();
    };
    for (size_t i = 0; i < count; ++i)
        records.push_back(LightmapTextureRecord{ idOf(triples[i][0]), idOf(triples[i][1]), idOf(triples[i][2]) });
    SetRealtimeLightmapTable(records.data(), records.size());
    m_RealtimeLightmapIDs.clear();
    for (size_t i = 0; i < count; ++i)
        m_RealtimeLightmapIDs.push_back(RealtimeLightmapIDs{ { triples[i][0], triples[i][1], triples[i][2] } });
}

// Adds a scene's baked lightmaps at the end and records their run. With 3 lightmaps present, 2 new
// ones get the range starting at 3 with count 2.
void LightmapSettings::AppendLightmaps(SceneHandle scene, const dynamic_array<LightmapData>& lightmaps)
{
    const int32_t n = static_cast<int32_t>(lightmaps.size());
    const int32_t m = static_cast<int32_t>(m_Lightmaps.size());
    if (n <= 0)
        return;
    // All or nothing: past the limit neither lightmaps nor a range are added, so the scene's later
    // unload finds no range and removes nothing. The sum is 64-bit so that it cannot overflow.
    if (static_cast<int64_t>(n) + m > kMaxLightmaps)
    {
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", n, kMaxLightmaps).c_str());
        return;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    LightmapSceneRange range;
    range.scene = scene;
    range.firstIndex = m;
    range.count = n;
    m_BakedSceneRanges.push_back(range);
    RebuildLightmapTable();
}

// Erases a scene's run of baked lightmaps and returns how later indices move. With runs of 3, 2
// and 4 lightmaps, removing the second moves the third's start from 5 to 3 and gives threshold 5
// and delta -2. An unknown scene changes nothing.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(SceneHandle scene)
{
    size_t index = 0;
    while (index < m_BakedSceneRanges.size() && m_BakedSceneRanges[index].scene != scene)
        ++index;
    if (index == m_BakedSceneRanges.size())
        return LightmapIndexShift();
    const LightmapSceneRange range = m_BakedSceneRanges[index];
    EraseRange(m_Lightmaps, static_cast<size_t>(std::max(range.firstIndex, 0)), static_cast<size_t>(std::max(range.count, 0)));
    m_BakedSceneRanges.erase(m_BakedSceneRanges.begin() + index);
    for (size_t i = index; i < m_BakedSceneRanges.size(); ++i)
        m_BakedSceneRanges[i].firstIndex -= range.count;
    RebuildLightmapTable();
    // After the erase, index equals the size just when the removed range was the last, so there is
    // nothing behind it to move.
    if (index == m_BakedSceneRanges.size())
        return LightmapIndexShift(); // the erased range was the last one
    LightmapIndexShift shift;
    shift.threshold = range.firstIndex + range.count;
    shift.delta = -range.count;
    return shift;
}

// After a non-additive load the manager holds a single scene's data, so one range covers the lot.
// The handle is recorded here because OnSceneUnloaded finds the data by it.
void LightmapSettings::ResetSceneRanges(SceneHandle scene)
{
    m_EnlightenSceneMapping.SetSingleScene(scene);
    if (!m_Lightmaps.empty())
    {
        LightmapSceneRange range;
        range.scene = scene;
        range.count = static_cast<int32_t>(m_Lightmaps.size());
        m_BakedSceneRanges.clear();
        m_BakedSceneRanges.push_back(range);
    }
}

void LightmapSettings::MergeAdditiveScene(SceneHandle scene, const AwakeFromLoadQueue& loaded)
{
    // The loaded scene brings its own settings object, which is looked up among the objects still
    // in the load queue. The break leaves just the inner loop; the outer one ends through its
    // source test.
    LightmapSettings* source = nullptr;
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount && source == nullptr; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : loaded.GetBucket(bucket))
            if ((source = dynamic_pptr_cast<LightmapSettings>(Object::IDToPointer(item.instanceID))) != nullptr)
                break;
    if (source == nullptr)
        return;
    LightmapSettings* current = GetLightmapSettings();
    // Without current settings there is nothing to merge into, and merging an object with itself
    // would append its arrays to themselves.
    if (current == nullptr || current == source)
        return;

    if (!source->m_Lightmaps.empty() || !source->m_EnlightenSceneMapping.m_Systems.empty())
    {
        if (current->GetLightmapsMode() != source->GetLightmapsMode())
            WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                                       GetLightmapsModeName(current->GetLightmapsMode()), GetLightmapsModeName(source->GetLightmapsMode()),
                                       GetLightmapsModeName(current->GetLightmapsMode()))
                              .c_str());
        // Both counts are taken before the append, since they are the positions at which the new
        // lightmaps and atlases will start.
        const int32_t baked = static_cast<int32_t>(current->m_Lightmaps.size());
        const int32_t realtime = static_cast<int32_t>(current->m_EnlightenSceneMapping.m_SystemAtlases.size());
        // With both tables empty the new indices are already right and the walk over the loaded
        // objects is skipped.
        if (baked != 0 || realtime != 0)
        {
            for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
                for (const AwakeFromLoadQueue::Item& item : loaded.GetBucket(bucket))
                {
                    Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(item.instanceID));
                    if (renderer == nullptr)
                        continue;
                    RendererNodeBlock& node = renderer->GetRendererData().node;
                    // 0xFFFE and 0xFFFF are not table positions and must keep their value. With 3
                    // baked lightmaps present, a loaded index 1 becomes 4. Just the objects in the
                    // load queue are touched, so renderers of earlier scenes keep their indices.
                    if (node.lightmapIndex < 0xFFFE)
                        node.lightmapIndex = static_cast<uint16_t>(node.lightmapIndex + baked);
                    if (node.dynamicLightmapIndex < 0xFFFE)
                        node.dynamicLightmapIndex = static_cast<uint16_t>(node.dynamicLightmapIndex + realtime);
                }
            // The scene's terrains follow their renderers.
            if (ITerrainManager* terrains = GetTerrainManager())
                terrains->OffsetLightmapIndices(loaded, baked, realtime);
        }
        // A refused append leaves the renderers shifted: the render loops read an empty record
        // for an index beyond the table.
        current->AppendLightmaps(scene, source->m_Lightmaps);
        const EnlightenSceneMapping& loadedMapping = source->m_EnlightenSceneMapping;
        if (!loadedMapping.m_Systems.empty())
            current->m_EnlightenSceneMapping.Append(scene, loadedMapping);
    }
    // The probes of the last loaded scene that has any win; probes are not merged.
    if (source->HasLightProbes())
        current->m_LightProbes = source->m_LightProbes;
}

LightProbes* LightmapSettings::GetLightProbes() const { return m_LightProbes; }

// An existing LightProbes object may hold no probes, so the count is tested as well.
// MergeAdditiveScene relies on this to keep the current probes when a scene brings an empty set.
bool LightmapSettings::HasLightProbes() const
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetProbeCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetTetrahedronCount() > 0;
}

void LightmapSettings::GetLightmapDecodeValues(float out[4]) const
{
    // The first lightmap decides for the whole table, so lightmaps with a different encoding
    // cannot be told apart here. If there is none, the values for usage mode 0 are returned.
    Texture2D* first = m_Lightmaps.empty() ? nullptr : static_cast<Texture2D*>(m_Lightmaps[0].m_Lightmap);
    if (first == nullptr)
    {
        GetTextureDecodeValues(0, false, out);
        return;
    }
    GetTextureDecodeValues(first->GetUsageMode(), GetColorSpace() == 1 && first->GetStoredColorSpace() != 0, out);
}

void SetRealtimeLightmapsRGB9e5Query(RealtimeLightmapsRGB9e5Query query) { s_RealtimeRGB9e5 = query; }
RealtimeLightmapsRGB9e5Query GetRealtimeLightmapsRGB9e5Query() { return s_RealtimeRGB9e5; }

void LightmapSettings::GetRealtimeLightmapDecodeValues(float out[4]) const
{
    // 1 for the runtime's shared-exponent store; 5 for the 8-bit fallback (and without a runtime).
    out[0] = s_RealtimeRGB9e5 != nullptr && s_RealtimeRGB9e5() ? 1.0f : 5.0f;
    out[1] = GetColorSpace() == 1 ? 1.0f : 0.45454547f;
    out[2] = 0.0f;
    out[3] = 0.0f;
}

// ---- Scene hooks ----

void LightmapSettings::OnSceneLoaded(SceneHandle scene, AwakeFromLoadQueue& loaded, int32_t loadMode)
{
    if (IsAdditiveLoad(loadMode))
        MergeAdditiveScene(scene, loaded);
    else if (LightmapSettings* current = GetLightmapSettings())
        current->ResetSceneRanges(scene);
    // Told last, so the GI runtime finds the mapping with the scene's data and range already in
    // it.
    if (IEnlighten* gi = GetGIRuntimeManager())
        gi->SceneLoaded(scene);
}

// Removes the scene's GI mapping and baked lightmaps, then moves the indices of the remaining
// renderers and terrains to match. The two tables are independent: a scene may have a range in
// one, in both or in neither.
void LightmapSettings::OnSceneUnloaded(SceneHandle scene)
{
    LightmapSettings* current = GetLightmapSettings();
    if (current == nullptr)
        return;
    LightmapIndexShift dynamicShift;
    const int32_t range = current->m_EnlightenSceneMapping.FindSceneRange(scene);
    if (range >= 0)
    {
        dynamicShift = current->m_EnlightenSceneMapping.RemoveScene(range);
        // Runs after RemoveScene, so the runtime updates against the reduced mapping.
        if (IEnlighten* gi = GetGIRuntimeManager())
            gi->UpdateSceneGIData(core::string());
    }
    const LightmapIndexShift bakedShift = current->RemoveSceneLightmaps(scene);
    // If the scene owned nothing or was last in both tables, no index changes and the search
    // through the renderers is saved.
    if (bakedShift.delta == 0 && dynamicShift.delta == 0)
        return;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(Renderer::GetTypeStatic(), renderers);
    for (Object* object : renderers)
    {
        // Persistent objects belong to stored assets, not to a scene, so their indices are left as
        // they are.
        if (object->IsPersistent())
            continue;
        RendererNodeBlock& node = static_cast<Renderer*>(object)->GetRendererData().node;
        // Both shifts are applied in one pass and exactly once per renderer; applying one again
        // would move an index a second time.
        node.lightmapIndex = ShiftIndex(node.lightmapIndex, bakedShift);
        node.dynamicLightmapIndex = ShiftIndex(node.dynamicLightmapIndex, dynamicShift);
    }
    // Terrains keep their own lightmap indices, so they get the same two shifts in packed form.
    if (ITerrainManager* terrains = GetTerrainManager())
        terrains->ShiftLightmapIndices(bakedShift.Pack(), dynamicShift.Pack());
}

// The merged data lives in the active scene's manager, so it is handed to the next one when the
// active scene changes. If either manager is missing, as for a handle of 0, or both are the same,
// nothing is copied.
void LightmapSettings::OnActiveSceneChanged(SceneHandle previous, SceneHandle next)
{
    LightmapSettings* from = ManagerOfScene(previous);
    LightmapSettings* to = ManagerOfScene(next);
    if (from == nullptr || to == nullptr || from == to)
        return;
    to->m_LightProbes = from->m_LightProbes;
    to->m_Lightmaps = from->m_Lightmaps;
    to->m_BakedSceneRanges = from->m_BakedSceneRanges;
    to->m_EnlightenSceneMapping = from->m_EnlightenSceneMapping;
    // The baked table is derived again from the copied lightmaps. The realtime table has no such
    // source in the copied fields, so its records are copied over directly.
    to->RebuildLightmapTable();
    const dynamic_array<LightmapTextureRecord>& realtime = from->GetSharedData().realtimeLightmapTextures;
    to->SetRealtimeLightmapTable(realtime.data(), realtime.size());
}

void LightmapSettings::InitializeClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterLoadedObjectsAwake.Register(&LightmapSettings::OnSceneLoaded);
    callbacks.willUnloadScene.Register(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

// Mirrors InitializeClass: a callback registered there has to be removed here, or it would still
// be called after the class is gone.
void LightmapSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterLoadedObjectsAwake.Unregister(&LightmapSettings::OnSceneLoaded);
    callbacks.willUnloadScene.Unregister(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
}

const GISettings& GetGISettings()
{
    // Gives callers a valid reference when there is no settings object. Otherwise the reference
    // points into the current manager and must not be kept beyond its lifetime.
    static const GISettings kDefaults;
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetGISettings() : kDefaults;
}

// Looked up on each call and not cached, because the object in the slot can change with the scene.
// The result may be null.
LightmapSettings* GetLightmapSettings() { return dynamic_pptr_cast<LightmapSettings>(GetGameManager(kLightmapSettingsSlot)); }
LightmapSettings* FindLightmapSettings() { return GetLightmapSettings(); }

TextureID GetTextureIDOrBlack(const Texture* texture) { return texture != nullptr ? texture->GetTextureID() : GetBlackTextureID(); }

// Mode 0 is the one non-directional mode; other values, unknown ones included, read as
// directional.
const char* GetLightmapsModeName(int32_t mode) { return mode == 0 ? "Non-Directional" : "Directional"; }

void RegisterLightmapClasses()
{
    RegisterObjectClass<LightmapSettings>("LightmapSettings", LightmapSettings::kClassID,
                                          ObjectClassOptions{ .initializeClass = &LightmapSettings::InitializeClass,
                                                              .cleanupClass = &LightmapSettings::CleanupClass });
    RegisterLightProbesClass();
    RegisterLightProbeProxyVolumeClass();
    RegisterLightProbeGroupClass();
}
