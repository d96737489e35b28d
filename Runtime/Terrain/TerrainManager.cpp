/*
 * Keeps the list of active terrains and drives their per-camera drawing, and also answers queries
 * about terrains handed in as plain objects. CullAllTerrains does the main work: it picks the
 * terrains a camera sees, links neighbouring renderers, evens out their detail levels, then
 * submits patches, details and trees. CollectTreeSceneNodes gathers tree nodes for culling and
 * sizes a flag array, which OnCullingResults later passes to the tree wind update. The module
 * functions at the end create one manager, publish it through SetTerrainManager and withdraw it
 * again before it is deleted.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SceneCullingJobs.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainDetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderSet.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace terrainmanager_detail
{
// Gives null when the object is not a Terrain. The query methods below rely on this to return a
// neutral value instead of failing on other object types.
Terrain* AsTerrain(Object& object) { return dynamic_pptr_cast<Terrain>(&object); }
const Terrain* AsTerrain(const Object& object) { return dynamic_pptr_cast<Terrain>(&object); }

// Details need their draw flag, the shared trees-and-foliage switch and a usable distance, all at
// once. Clearing the switch therefore stops details and trees together, whatever the flags say.
bool DrawsDetails(const Terrain& terrain)
{
    // The distance is compared as a double, so a float set to 0.001f, which is stored slightly
    // above 0.001, still passes, while 0 or a negative distance turns details off.
    return (terrain.GetDrawFlags() & kTerrainDrawDetails) != 0 && terrain.GetDrawTreesAndFoliage() && double(terrain.GetDetailObjectDistance()) > 0.001;
}
bool DrawsTrees(const Terrain& terrain)
{
    return (terrain.GetDrawFlags() & kTerrainDrawTrees) != 0 && terrain.GetDrawTreesAndFoliage() && double(terrain.GetTreeDistance()) > 0.001;
}

// The baked light-probe range of a terrain's trees: the scene mapping names the terrain's probe
// set by its instance hash, and the probe set keeps the trees' probes out of the
// tetrahedralization under that hash. (-1, 0) when either has no entry.
void FindBakedTreeProbeRange(const Terrain& terrain, int32_t& first, int32_t& count)
{
    // Both outputs are written before the first early return, so a caller gets the empty range
    // even if there are no lightmap settings, no probes or no valid hash.
    first = -1;
    count = 0;
    LightmapSettings* lightmaps = GetLightmapSettings();
    const LightProbes* probes = GetCurrentLightProbes();
    if (lightmaps == nullptr || probes == nullptr)
        return;
    const Hash128 hash = lightmaps->GetSceneMapping().GetInstanceHash(terrain.GetInstanceID());
    if (!hash.IsValid())
        return;
    probes->FindNonTetrahedralizedProbeSet(hash, first, count);
}

// A 16-bit lightmap index moved by the shift (threshold low, delta high) when it lies in
// [threshold, 0xFFFD].
uint16_t ShiftIndex(uint16_t index, uint64_t shift)
{
    // Both halves are reinterpreted as signed. A low half with its top bit set becomes a negative
    // threshold, which switches the shift off; a high half of 0xFFFFFFFF is a delta of -1.
    const int32_t threshold = int32_t(uint32_t(shift & 0xFFFFFFFFu));
    const int32_t delta = int32_t(uint32_t(shift >> 32));
    if (threshold < 0 || index > 0xFFFD || index < threshold)
        return index;
    // With threshold 5 and delta 2, index 7 becomes 9 and index 4 is returned unchanged. The sum
    // is cut back to 16 bits. 0xFFFE and 0xFFFF never get here, so those two values survive every
    // shift.
    return uint16_t(index + delta);
}

// Indexed by side in the order left, top, right, bottom. The arrays of names and links in
// CullAllTerrains use the same order, so they must change together.
const char* const kDifferentResolution[4] = {
    "Left neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Top neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Right neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Bottom neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
};

// The instance this module owns. It is kept apart from the pointer published through
// SetTerrainManager, so that DestroyTerrainManager can tell whether the published one is still its
// own.
TerrainManager* s_Manager = nullptr;
void NothingToRegister() {}
} // namespace terrainmanager_detail

using namespace terrainmanager_detail;

// ---- TerrainList --------------------------------------------------------------------------------

bool TerrainList::Contains(const Terrain& terrain) const { return std::find(m_Terrains.begin(), m_Terrains.end(), &terrain) != m_Terrains.end(); }

// Adding a terrain twice leaves one entry, so a terrain is not culled or shifted twice in a pass.
// The check is a linear search.
void TerrainList::Add(Terrain& terrain)
{
    if (!Contains(terrain))
        m_Terrains.push_back(&terrain);
}

// Removing a terrain that is not in the list does nothing. The array changes in place, so this
// must not run inside a loop that walks the list directly.
void TerrainList::Remove(Terrain& terrain)
{
    const auto at = std::find(m_Terrains.begin(), m_Terrains.end(), &terrain);
    if (at != m_Terrains.end())
        m_Terrains.erase(at);
}

// ---- TerrainManager -----------------------------------------------------------------------------

TerrainManager::TerrainManager() : m_HandledSceneNodes(kMemTerrain) { GetGlobalCallbacks().cullingResultsReady.Register(nullptr, &TerrainManager::OnCullingResults, this); }

// Uses the same function and user pointer as the constructor's registration. Without this the
// callback would still be called with a pointer to a destroyed manager.
TerrainManager::~TerrainManager() { GetGlobalCallbacks().cullingResultsReady.Unregister(&TerrainManager::OnCullingResults, this); }

// Static callback: the manager arrives as the user pointer given at registration, as const void,
// hence the casts.
void TerrainManager::OnCullingResults(const void* manager, const SceneCullingOutput&, const SceneNodeLists&, const CulledRendererLists& others)
{
    TerrainManager& self = *static_cast<TerrainManager*>(const_cast<void*>(manager));
    // Wind is updated only while the world is playing, and only by the manager that is currently
    // published.
    if (GetTerrainManager() != &self || !IsWorldPlaying())
        return;
    // The flags passed last are the ones CollectTreeSceneNodes sized and zeroed, one byte per
    // collected node, so that method has to run before culling results arrive.
    UpdateVisibleTreeWind(others.treeNodes, size_t(others.treeNodeCount), others.visibleTreeNodes, size_t(others.visibleTreeNodeCount), self.m_HandledSceneNodes);
}

// Creates the physics height field on first request and reuses it afterwards. The getter is called
// again at the end because the first call may have returned null.
void* TerrainManager::GetPhysicsHeightField(Heightmap& heightmap)
{
    if (heightmap.GetPhysicsHeightField() == nullptr)
        heightmap.CreatePhysicsHeightField();
    return heightmap.GetPhysicsHeightField();
}

Vector3f TerrainManager::GetHeightmapSize(const Heightmap& heightmap) const { return heightmap.GetSize(); }

// Turns a world point into 0..1 coordinates over the heightmap and adds the interpolated height to
// the terrain's own y. For a terrain at x = 100 with size 500, a point at x = 350 gives u = 0.5.
// The point's y is ignored, and height is left untouched when the result is false.
bool TerrainManager::SampleHeight(Object* object, const Vector3f& terrainPosition, const Vector3f& point, float& height) const
{
    const TerrainData* data = dynamic_pptr_cast<TerrainData>(object);
    if (data == nullptr)
        return false;
    const Heightmap& heightmap = data->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    const float u = (point.x - terrainPosition.x) / size.x;
    const float v = (point.z - terrainPosition.z) / size.z;
    // Both edges count as inside. The test is written as a negated range so that NaN, for example
    // from 0 / 0 on a terrain of zero size, is rejected too.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = terrainPosition.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

// Builds a temporary renderer that lives only for this call, so no camera or active terrain is
// needed. True means that the object was terrain data; it does not promise that any mesh was
// added.
bool TerrainManager::CreatePatchMeshes(Object* object, const Vector3f& position, dynamic_array<Mesh*>& out)
{
    const TerrainData* data = dynamic_pptr_cast<TerrainData>(object);
    if (data == nullptr)
        return false;
    TerrainRenderer renderer(data->GetInstanceID(), position);
    renderer.CreatePatchMeshes(out);
    return true;
}

bool TerrainManager::CollectPatchMeshData(Object* object, const Vector3f& position, dynamic_array<SharedMeshData*>& out, const AABB& box)
{
    const TerrainData* data = dynamic_pptr_cast<TerrainData>(object);
    if (data == nullptr)
        return false;
    TerrainRenderer renderer(data->GetInstanceID(), position);
    renderer.CollectPatchMeshData(out, box);
    return true;
}

// The work is split into separate loops because each step needs the previous one finished for all
// terrains: links need every renderer's updated levels, and patches need the restricted ones. Only
// terrains that pass selection enter the work list.
void TerrainManager::CullAllTerrains(Camera& camera, const CameraCullingParameters& parameters)
{
    struct Entry
    {
        Terrain* terrain;
        TerrainCameraRenderers* set;
    };
    dynamic_array<Entry> work(kMemTempAlloc);
    work.reserve(m_ActiveTerrains.size());
    // A terrain's pending changes or material updates never join or leave the list, but walk a
    // copy all the same: the list is not the passes' to keep.
    dynamic_array<Terrain*> terrains(kMemTempAlloc);
    terrains.assign(m_ActiveTerrains.begin(), m_ActiveTerrains.end());

    // 1. Selection.
    for (Terrain* terrain : terrains)
    {
        // The layer picks one bit of the camera's mask: layer 8 tests 0x100. Masking with 31 keeps
        // the shift inside the 32-bit range.
        if ((parameters.cullingMask & (1u << (uint32_t(terrain->GetLayer()) & 31u))) == 0)
            continue;
        const Vector3f position = terrain->GetPosition();
        // Renderers are tied to the position they were built with, so a move discards the sets of
        // all cameras. The request further down then obtains a set for this camera at the new
        // position.
        if (position != terrain->GetCachedPosition())
        {
            terrain->SetCachedPosition(position);
            terrain->DestroyCameraRenderers();
        }
        terrain->CollectUnusedCameraRenderers();
        // Runs before the renderer set is fetched, so the LOD update and drawing below work on the
        // changed terrain.
        terrain->ApplyPendingChanges();
        TerrainCameraRenderers* set = terrain->GetCameraRenderers(camera, true);
        if (set == nullptr)
            continue;
        TerrainData* data = terrain->GetTerrainData();
        const Vector3f size = data->GetHeightmap().GetSize();
        // A terrain without extent in x or z is left out of every later step, including details
        // and trees.
        if (size.x == 0.0f || size.z == 0.0f)
            continue;
        work.push_back(Entry{ terrain, set });
        SplatDatabase& splats = data->GetSplatDatabase();
        // The base map is refreshed here, ahead of the last loop, which hands its material to the
        // patches.
        if (splats.IsBaseMapDirty())
            splats.GenerateBaseMap(false);
        if (terrain->DrawsHeightmap())
        {
            // An exact comparison, not a bit test: when the heightmap is the only thing drawn, the
            // base-map distance becomes unlimited. With any other flag set as well, the terrain's
            // own distance applies.
            const float baseMapDistance = terrain->GetDrawFlags() == kTerrainDrawHeightmap ? std::numeric_limits<float>::max() : terrain->GetSplatMapDistance();
            set->terrainRenderer->UpdateLOD(camera, terrain->GetHeightmapMaximumLOD(), terrain->GetHeightmapPixelError(), baseMapDistance);
        }
    }

    // 2. Links: each terrain to the terrains it names, when they draw for this camera with the
    // same level count.
    for (const Entry& entry : work)
    {
        if (!entry.terrain->DrawsHeightmap())
            continue;
        const int32_t named[4] = { entry.terrain->GetLeftNeighbor(), entry.terrain->GetTopNeighbor(), entry.terrain->GetRightNeighbor(),
                                   entry.terrain->GetBottomNeighbor() };
        TerrainRenderer* links[4] = {};
        for (int side = 0; side < 4; ++side)
        {
            // Neighbours are stored as instance IDs, so one that was destroyed or is not a terrain
            // comes back as null and the side stays unlinked.
            Terrain* neighbour = dynamic_pptr_cast<Terrain>(Object::IDToPointer(named[side]));
            TerrainCameraRenderers* set = neighbour != nullptr && neighbour->DrawsHeightmap() ? neighbour->GetCameraRenderers(camera, false) : nullptr;
            if (set == nullptr)
                continue;
            // Trees with different level counts cannot be matched node for node, so the side is
            // left open and a warning is logged once against this terrain.
            if (set->terrainRenderer->levels != entry.set->terrainRenderer->levels)
            {
                LogMessageOnce(core::string(kDifferentResolution[side]), kLogModeScriptingWarning, entry.terrain->GetInstanceID());
                continue;
            }
            links[side] = set->terrainRenderer;
        }
        // Called even when all four links are null, so that links from an earlier frame do not
        // stay behind when a neighbour goes away.
        entry.set->terrainRenderer->SetNeighbors(links[0], links[1], links[2], links[3]);
    }

    // 3. Restriction, once every tree is selected and linked (it may split neighbours' nodes).
    for (const Entry& entry : work)
        if (entry.terrain->DrawsHeightmap() && !entry.set->terrainRenderer->nodes.empty())
            entry.set->terrainRenderer->RestrictLODDifference(entry.set->terrainRenderer->GetRoot());

    // 4. Patches, details and trees, terrain by terrain.
    for (const Entry& entry : work)
    {
        Terrain& terrain = *entry.terrain;
        const int32_t layer = terrain.GetLayer();
        if (terrain.DrawsHeightmap() && !entry.set->terrainRenderer->nodes.empty())
        {
            // The render parameters hold only a pointer to this local array, so it has to outlive
            // the Render call below.
            Material* passes[SplatMaterials::kMaxPassMaterials] = {};
            TerrainRenderParameters render;
            render.renderers = &camera.GetIntermediateRenderers();
            render.layer = layer;
            render.castShadows = terrain.GetCastShadows();
            render.reflectionProbeUsage = terrain.GetReflectionProbeUsage();
            // The transform is passed as probe anchor only when reflection probes are in use; a
            // usage of 0 leaves the anchor null.
            render.probeAnchor = terrain.GetReflectionProbeUsage() >= 1 ? terrain.GetTransformPtr() : nullptr;
            if (SplatMaterials* materials = terrain.GetSplatMaterials())
            {
                render.passMaterialCount = materials->GetPassMaterials(passes);
                render.baseMapMaterial = materials->GetBaseMapMaterial();
            }
            render.passMaterials = passes;
            // The splat and base-map passes read the scene's ambient from the built-in vectors.
            if (const RenderSettings* settings = GetRenderSettings())
                settings->SetupAmbient();
            entry.set->terrainRenderer->Render(entry.set->terrainRenderer->GetRoot(), terrain.GetTerrainData()->GetHeightmap(), render);
        }
        // Details and trees are tested apart from the heightmap, so they are still drawn when the
        // heightmap is switched off.
        if (DrawsDetails(terrain))
            entry.set->detailRenderer->Render(camera, layer, terrain.GetReleaseUnusedDetailPatches(), terrain.GetDetailObjectDistance(),
                                              terrain.GetDetailObjectDensity());
        if (DrawsTrees(terrain))
        {
            // Starts as the empty range and is handed over in every case, so a range set in an
            // earlier frame is cleared once baking is turned off or the probes are gone.
            int32_t first = -1, count = 0;
            if (terrain.GetBakeLightProbesForTrees() && terrain.GetTerrainData() != nullptr && GetCurrentLightProbes() != nullptr)
                FindBakedTreeProbeRange(terrain, first, count);
            entry.set->treeRenderer->SetBakedLightProbeRange(first, count);
            dynamic_array<Light*> lights(kMemTempAlloc);
            for (Light* light : GetLightsOfTypeInLayer(1, layer))
                lights.push_back(light);
            entry.set->treeRenderer->InjectTrees(camera, lights, terrain.GetTreeMaximumFullLODCount(), layer, terrain.GetTreeDistance(),
                                                 terrain.GetTreeBillboardDistance(), terrain.GetTreeCrossFadeLength());
        }
    }
}

// Searches all loaded Terrain objects, not just the active list, so inactive terrains are reset as
// well. Persistent objects are skipped and keep their stored values.
void TerrainManager::ResetLightmaps()
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(Terrain::GetTypeStatic(), all);
    for (Object* object : all)
    {
        if (object->IsPersistent())
            continue;
        Terrain& terrain = *static_cast<Terrain*>(object);
        terrain.SetLightmapIndices((terrain.GetLightmapIndices() & 0xFFFF0000u) | 0xFFFFu);
        // Puts 0xFFFF in both halves, the baked index in the low 16 bits and the realtime index in
        // the high 16 bits. The offset and shift methods below leave that value alone.
        terrain.SetLightmapIndices(0xFFFFFFFFu);
        // Scale 1 and offset 0 leave lightmap coordinates unchanged, for both slots.
        terrain.SetLightmapScaleOffset(Vector4f(1, 1, 0, 0), 0);
        terrain.SetLightmapScaleOffset(Vector4f(1, 1, 0, 0), 1);
    }
}

void TerrainManager::AddTerrain(Terrain& terrain) { m_ActiveTerrains.Add(terrain); }

void TerrainManager::RemoveTerrain(Terrain& terrain) { m_ActiveTerrains.Remove(terrain); }

// Add appends to the end, so this is the terrain that has been in the list longest, not one chosen
// by position or camera.
Terrain* TerrainManager::GetFirstActiveTerrain() { return m_ActiveTerrains.front(); }

// Covers the renderer sets of every camera for each active terrain. The sets themselves stay in
// place; only the buffers of their heightmap renderers are released.
void TerrainManager::ReleaseRendererBuffers()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const TerrainCameraRenderers& set : terrain->GetCameraRendererSets())
            set.terrainRenderer->ReleaseBuffers();
}

void TerrainManager::NoOperation()
{
    for (Terrain* terrain : m_ActiveTerrains)
        (void)terrain;
}

// Null covers two cases: the object is not a terrain, or the terrain has no splat materials.
Material* TerrainManager::GetBaseMapMaterial(Object& object)
{
    const Terrain* terrain = AsTerrain(object);
    const SplatMaterials* materials = terrain != nullptr ? terrain->GetSplatMaterials() : nullptr;
    return materials != nullptr ? materials->GetBaseMapMaterial() : nullptr;
}

// An object that is not a terrain gets an empty box at the origin. A caller that must tell this
// from real bounds should ask IsTerrain first.
AABB TerrainManager::GetWorldBounds(Object& object)
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetWorldBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

AABB TerrainManager::GetProbeBounds(const Object& object) const
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetWorldBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

TerrainData* TerrainManager::GetTerrainData(Object& object)
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetTerrainData() : nullptr;
}

Vector3f TerrainManager::GetTerrainPosition(Object& object)
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetPosition() : Vector3f(0, 0, 0);
}

Mesh* TerrainManager::GetQuadMesh(Object& object)
{
    Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetQuadMesh() : nullptr;
}

// Appends the tree nodes and bounds of each active terrain that draws trees and already has
// renderers for this camera.
void TerrainManager::CollectTreeSceneNodes(Camera& camera, dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        if (TerrainCameraRenderers* set = terrain->GetCameraRenderers(camera, false))
            set->treeRenderer->CollectCullingNodes(nodes, bounds);
    }
    // Clearing first makes the resize fill every entry with 0; resizing alone would keep old
    // flags. The count is taken from the whole node array, including nodes that were there before
    // the call, so flag and node indices agree.
    m_HandledSceneNodes.clear();
    m_HandledSceneNodes.resize(nodes.size(), uint8_t(0));
}

// Fills a table indexed by each manager's source index. With length 4, source index 2 is written
// to slot 2, while -1 and 4 are dropped. Slots without a matching manager are not touched, so the
// caller has to initialise the table.
void TerrainManager::CollectTreeLODGroups(Camera& camera, LODGroupManager** managers, int32_t length)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        TerrainCameraRenderers* set = terrain->GetCameraRenderers(camera, false);
        LODGroupManager* manager = set != nullptr ? set->treeRenderer->GetLODGroupManager() : nullptr;
        if (manager != nullptr && manager->GetSourceIndex() >= 0 && manager->GetSourceIndex() < length)
            managers[manager->GetSourceIndex()] = manager;
    }
}

// Moves the lightmap indices of terrains found in the load queue, so terrains outside it keep
// theirs. Queue items that are not terrains are skipped.
void TerrainManager::OffsetLightmapIndices(const AwakeFromLoadQueue& sceneObjects, int32_t staticOffset, int32_t dynamicOffset)
{
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : sceneObjects.GetBucket(bucket))
        {
            Terrain* terrain = dynamic_pptr_cast<Terrain>(Object::IDToPointer(item.instanceID));
            if (terrain == nullptr)
                continue;
            const uint32_t packed = terrain->GetLightmapIndices();
            uint16_t baked = uint16_t(packed & 0xFFFF), realtime = uint16_t(packed >> 16);
            // 0xFFFE and 0xFFFF are not ordinary indices here and stay as they are. With an offset
            // of 3, index 2 becomes 5 and 0xFFFF remains 0xFFFF.
            if (baked < 0xFFFE)
                baked = uint16_t(baked + staticOffset);
            if (realtime < 0xFFFE)
                realtime = uint16_t(realtime + dynamicOffset);
            terrain->SetLightmapIndices(uint32_t(baked) | (uint32_t(realtime) << 16));
        }
}

// Unlike OffsetLightmapIndices, this walks the active terrains and moves only indices at or above
// a threshold. If both shifts have threshold 5 and delta 2, packed 0x00040007 becomes 0x00040009:
// baked 7 moves to 9, realtime 4 stays.
void TerrainManager::ShiftLightmapIndices(uint64_t staticShift, uint64_t dynamicShift)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        const uint32_t packed = terrain->GetLightmapIndices();
        const uint16_t baked = ShiftIndex(uint16_t(packed & 0xFFFF), staticShift);
        const uint16_t realtime = ShiftIndex(uint16_t(packed >> 16), dynamicShift);
        terrain->SetLightmapIndices(uint32_t(baked) | (uint32_t(realtime) << 16));
    }
}

// Returns null only when the object itself could not be created. The collider is added only if a
// physics module is present, so callers must not assume there is one.
GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* terrainData)
{
    GameObject* go = CreateGameObjectWithHideFlags("Terrain", true, 0, "Transform", "Terrain", nullptr);
    if (go == nullptr)
        return nullptr;
    if (Terrain* terrain = go->QueryComponent<Terrain>())
        terrain->SetTerrainData(PPtr<TerrainData>(terrainData));
    if (ITerrainPhysics* physics = GetTerrainPhysicsModule())
        physics->CreateTerrainCollider(*go, terrainData);
    return go;
}

bool TerrainManager::IsTerrain(int32_t instanceID) const { return dynamic_pptr_cast<Terrain>(Object::IDToPointer(instanceID)) != nullptr; }

// The fallback is the identity transform, scale 1 and offset 0, so an object that is not a terrain
// leaves its coordinates unchanged.
Vector4f TerrainManager::GetGIScaleOffset(Object& object)
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetDynamicUVST() : Vector4f(1, 1, 0, 0);
}

ShaderPropertySheet* TerrainManager::GetPropertyOverrides(Object& object)
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetCustomProperties() : nullptr;
}

Vector4f TerrainManager::GetLightmapScaleOffset(Object& object, int32_t which)
{
    const Terrain* terrain = AsTerrain(object);
    return terrain != nullptr ? terrain->GetLightmapScaleOffset(which) : Vector4f(1, 1, 0, 0);
}

// ---- The module ---------------------------------------------------------------------------------

void CreateTerrainManager()
{
    // A repeated call keeps the existing manager instead of leaking it and registering a second
    // culling callback.
    if (s_Manager != nullptr)
        return;
    s_Manager = ORVEX_NEW(TerrainManager, kMemTerrain)();
    SetTerrainManager(s_Manager);
}

void DestroyTerrainManager()
{
    if (s_Manager == nullptr)
        return;
    // The published pointer is cleared only if it is still this manager, so another one set in the
    // meantime is kept. This comes before the delete so that nobody can fetch a manager that is
    // already gone.
    if (GetTerrainManager() == s_Manager)
        SetTerrainManager(nullptr);
    ORVEX_DELETE(s_Manager, kMemTerrain);
    // Allows a later CreateTerrainManager to build a new one, and makes a second destroy do
    // nothing.
    s_Manager = nullptr;
}

// Only registers the hooks. The manager comes into being when the engine runs the initialize
// callbacks and goes away with the cleanup callbacks.
void RegisterTerrainModuleCallbacks()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NothingToRegister);
    callbacks.initializeModules.Register(&CreateTerrainManager);
    callbacks.cleanupModules.Register(&DestroyTerrainManager);
}
