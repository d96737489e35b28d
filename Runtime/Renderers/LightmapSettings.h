// LightmapSettings (class 157, level game manager slot 27): the baked lighting of the open
// scenes: lightmaps by index, the lightmaps mode, the current LightProbes, the GI switches,
// the shadow-mask mode and the realtime GI kit's scene mapping. Additive loads append a
// scene's lightmaps and shift its renderers' indices; unloads remove a scene's share and
// compact the indices; a new active scene takes the state over. Render jobs read the lightmap
// texture table through the copy-on-write SharedLightmapSettingsData. Main thread; the shared
// record may be read and released on any thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class AwakeFromLoadQueue;
class LightProbes;
class Texture;
class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    // The environment goes through the realtime solver.
    bool UsesRealtimeOnlyPath() const { return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps); }

    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The run of an array that one open scene contributed.
struct LightmapSceneRange
{
    uint8_t identifier[16] = {}; // always zero here
    SceneHandle scene = 0;
    int32_t firstIndex = 0;
    int32_t count = 0;
};

// Lightmap indices at or above `threshold` (and below 0xFFFE) move by `delta`; threshold -1:
// no shift.
struct LightmapIndexShift
{
    int32_t threshold = -1;
    int32_t delta = 0;
    // Delta in the high 32 bits.
    uint64_t Pack() const { return (static_cast<uint64_t>(static_cast<uint32_t>(delta)) << 32) | static_cast<uint32_t>(threshold); }
};

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The realtime GI kit's view of the open scenes, produced by the baking tools: which system
// lights each renderer and where in the system's image, the systems with their atlas places,
// the atlases, the terrains split into chunk systems, and the probe sets. Each open scene owns
// one contiguous run of systems (its scene range); additive loading appends a scene's mapping
// and unloading removes it, re-basing every index that points past the removed entries.
class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // One range of all systems for the scene, or none when there are no systems.
    void SetSingleScene(SceneHandle scene);
    // Appends another scene's renderers, systems, atlases and terrain chunks with their cross
    // indices moved past this mapping's entries, and a range for the scene. The probe-set
    // hashes are not merged.
    void Append(SceneHandle scene, const EnlightenSceneMapping& other);
    // Removes range k with its systems, their renderers and atlases and the terrain chunks of
    // those systems. The shift: (-1, 0) when k was the last range, otherwise (the atlas index
    // after the removed atlases, minus their count), for the renderers' realtime lightmap
    // indices.
    LightmapIndexShift RemoveScene(int32_t rangeIndex);
    // -1 when the scene has no range.
    int32_t FindSceneRange(SceneHandle scene) const;
    void RebuildRendererLookup();
    void Clear();

    // The m_Renderers index of the renderer of that instance ID, -1 when it has none.
    int32_t FindRendererIndex(int32_t instanceID) const;
    const EnlightenRendererInformation* FindRenderer(int32_t instanceID) const;
    // A terrain's hash is that of its chunk group's first renderer; others from the lookup.
    Hash128 GetInstanceHash(int32_t instanceID) const;
    // Zero when the renderer has no system.
    Hash128 GetInputSystemHash(int32_t instanceID) const;
    const EnlightenRendererInformation* GetSystemFirstRenderer(int32_t systemIndex) const;
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    dynamic_array<Hash128> GetRadiositySystemHashes() const;
    dynamic_array<Hash128> GetProbesetHashes() const;
    // The system whose input hash (kit identifier) it is: its index (-1), record and atlas
    // record (null when absent).
    int32_t FindSystemByInputHash(const Hash128& inputHash, const EnlightenSystemInformation** system = nullptr,
                                  const EnlightenSystemAtlasInformation** atlas = nullptr) const;
    bool FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t& chunksX, int32_t& chunksY) const;
    bool FindTerrainChunksByInputHash(const Hash128& inputHash, int32_t& chunksX, int32_t& chunksY) const;
    // (1/x, 1/y, column/x, row/y) of the terrain's chunk whose system has the input hash.
    bool GetTerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& chunkInputHash, Vector4f& scaleOffset) const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<LightmapSceneRange> m_SystemSceneRanges; // not serialized
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<std::pair<int32_t, int32_t>> m_RendererLookup; // sorted by instance ID; not serialized

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A system's own test of whether it takes a renderer's lightmap place in its own terms (the
// realtime GI runtime installs it); null: no system does.
class EnlightenSystemPlacement
{
public:
    virtual bool AcceptsRenderer(const EnlightenRendererInformation& renderer) const = 0;
    virtual Vector4f GetSystemScaleOffset() const = 0;

protected:
    ~EnlightenSystemPlacement() = default;
};
// The renderer's place in the system: its own scale and offset unless the system accepts it,
// then (a/sx, b/sy, c - ox a/sx, d - oy b/sy) with the system's scale and offset.
Vector4f GetDynamicLightmapSTInSystem(const EnlightenSystemPlacement* system, const EnlightenRendererInformation& renderer);

// The texture IDs of one lightmap index (or realtime atlas).
struct LightmapTextureRecord
{
    TextureID lightmap;
    TextureID directional;
    TextureID shadowMask;
};

class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    static SharedLightmapSettingsData* Create(MemLabelIdentifier label);
    SharedLightmapSettingsData* Clone() const;
    void Release() { ThreadSharedObject::Release(m_Label); }

    int32_t legacyModeWord = 1; // never serialized; the render loops skip directional lightmaps while it is 2
    int32_t m_LightmapsMode = 1; // 0 non-directional, 1 directional
    bool hasShadowMasks = false;
    dynamic_array<LightmapTextureRecord> lightmapTextures;
    dynamic_array<LightmapTextureRecord> realtimeLightmapTextures;

private:
    explicit SharedLightmapSettingsData(MemLabelIdentifier label) : lightmapTextures(label), realtimeLightmapTextures(label), m_Label(label) {}
    ~SharedLightmapSettingsData() override = default;
    friend class ThreadSharedObject;
    MemLabelIdentifier m_Label;
};

class LightmapSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
public:
    static constexpr int32_t kClassID = 157;
    // Indices 0xFFFE and 0xFFFF mean "no lightmap" to renderers.
    static constexpr int32_t kMaxLightmaps = 65533;

    explicit LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightmapSettings() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override {}
    void ResetToDefaults() override;

    // Version 9.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    const SharedLightmapSettingsData& GetSharedData();
    // One more reference for the caller, who releases it.
    SharedLightmapSettingsData* AcquireSharedData();
    // Replaces a record someone else also holds by a private copy.
    void UnshareSharedData();

    void RebuildLightmapTable();
    void SetRealtimeLightmapTable(const LightmapTextureRecord* records, size_t count);
    // The realtime GI runtime's lightmaps: one (irradiance, directionality, RGBX copy) triple of
    // texture instance IDs per realtime lightmap (0: none); an empty list clears them.
    void SetRealtimeLightmaps(const int32_t (*triples)[3], size_t count);
    struct RealtimeLightmapIDs
    {
        int32_t textures[3];
    };
    const dynamic_array<RealtimeLightmapIDs>& GetRealtimeLightmapIDs() const { return m_RealtimeLightmapIDs; }
    void AppendLightmaps(SceneHandle scene, const dynamic_array<LightmapData>& lightmaps);
    LightmapIndexShift RemoveSceneLightmaps(SceneHandle scene);
    void ResetSceneRanges(SceneHandle scene);
    // An additively loaded scene's lightmaps, realtime mapping and probes join the current
    // manager; the loaded renderers' indices move past the current ones.
    static void MergeAdditiveScene(SceneHandle scene, const AwakeFromLoadQueue& loaded);

    LightProbes* GetLightProbes() const;
    void SetLightProbesID(int32_t id) { m_LightProbes.SetInstanceID(id); }
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const dynamic_array<LightmapSceneRange>& GetBakedSceneRanges() const { return m_BakedSceneRanges; }
    EnlightenSceneMapping& GetSceneMapping() { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettingsForWrite() { return m_GISettings; }
    int32_t GetLightmapsMode() const { return m_SharedData->m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    int32_t GetShadowMaskMode() const { return m_ShadowMaskMode; }

    void GetLightmapDecodeValues(float out[4]) const;
    void GetRealtimeLightmapDecodeValues(float out[4]) const;

    static void InitializeClass();
    static void CleanupClass();

    // The scene hooks the class registers.
    static void OnSceneLoaded(SceneHandle scene, AwakeFromLoadQueue& loaded, int32_t loadMode);
    static void OnSceneUnloaded(SceneHandle scene);
    static void OnActiveSceneChanged(SceneHandle previous, SceneHandle next);

private:
    SharedLightmapSettingsData* m_SharedData;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<LightmapSceneRange> m_BakedSceneRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_ShadowMaskMode = 2;
    dynamic_array<RealtimeLightmapIDs> m_RealtimeLightmapIDs{ kMemRenderer };
};

// The current manager (game manager slot 27); null when none is installed.
LightmapSettings* GetLightmapSettings();
LightmapSettings* FindLightmapSettings();

// The GI settings of the current lightmap settings; the defaults without any.
const GISettings& GetGISettings();

// Whether the realtime GI runtime stores its lightmaps in texture format 22 (shared-exponent
// high dynamic range) rather than the 8-bit fallback; installed by that runtime while it
// exists (null: no runtime, the fallback).
typedef bool (*RealtimeLightmapsRGB9e5Query)();
void SetRealtimeLightmapsRGB9e5Query(RealtimeLightmapsRGB9e5Query query);
RealtimeLightmapsRGB9e5Query GetRealtimeLightmapsRGB9e5Query();

// The texture's ID, or the built-in black texture's for null.
TextureID GetTextureIDOrBlack(const Texture* texture);
// "Non-Directional" (0), "Directional" (1).
const char* GetLightmapsModeName(int32_t mode);

// LightmapSettings, LightProbes, LightProbeProxyVolume and LightProbeGroup.
void RegisterLightmapClasses();
