/*
 * Ties a terrain's data and settings to the objects that draw it: one group of splat materials for
 * the terrain, and for each camera a set of ground, tree and detail renderers. AddToManager makes
 * the materials and enters the terrain among the data's users, and RemoveFromManager undoes both.
 * Renderer sets are made when a camera first asks for one and dropped when it is gone or has
 * stopped asking. Data changes are gathered as flags by OnTerrainChanged and worked off together
 * by ApplyPendingChanges. The sets keep copies of the lightmap values, so the lightmap setters
 * write to the terrain and to each set.
 */
#include "Runtime/Terrain/Terrain.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainDetailRenderer.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TerrainTransfer.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderSet.h"
#include "Runtime/Transform/Transform.h"

#include <new>

ORVEX_DEFINE_OBJECT_CLASS(Terrain)

namespace terrain_detail
{
// The lightmap fields' flags in the stored layout.
constexpr uint32_t kLightmapFieldFlags = 0x800001u;

// Without a time manager each call gives 0, so renderer sets stamped with it do not age.
int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace terrain_detail

using namespace terrain_detail;

// The set stores the camera's instance ID and looks the object up on each call, so it holds no
// pointer that could outlive the camera. CollectUnusedCameraRenderers takes a null result to mean
// that the camera is gone.
Camera* TerrainCameraRenderers::GetCamera() const { return dynamic_pptr_cast<Camera>(Object::IDToPointer(camera)); }

Terrain::Terrain(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_CameraRenderers(kMemTerrain)
{
    ResetToDefaults();
}

Terrain::~Terrain()
{
    // Clean-up has already destroyed these objects if it ran; this covers a terrain deleted
    // without it.
    if (!HasRunCleanupBeforeDestroy())
        DestroyOwnedRenderObjects();
}

// The per-camera renderers and the splat materials are engine objects of their own: they are
// destroyed on the main thread, with the terrain's clean-up.
void Terrain::DestroyOwnedRenderObjects()
{
    DestroyCameraRenderers();
    if (m_SplatMaterials != nullptr)
        ORVEX_DELETE(m_SplatMaterials, kMemTerrain);
    // Cleared because this can run after RemoveFromManager, and again by way of the destructor; a
    // null pointer makes the repeat do nothing.
    m_SplatMaterials = nullptr;
}

void Terrain::DestroyQuadMesh()
{
    if (m_QuadMesh != nullptr)
        Object::DestroyAndFree(m_QuadMesh);
    // A null pointer also tells GetQuadMesh to build a new mesh the next time it is asked.
    m_QuadMesh = nullptr;
}

void Terrain::ResetToDefaults()
{
    // The data is dropped through its setter, so a registered terrain leaves the old data's users
    // and the renderer sets made for that data go with it.
    if (!m_TerrainData.IsNull())
        SetTerrainData(PPtr<TerrainData>());
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    m_SplatMapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = 0;
    m_LegacySpecular = Color32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_MaterialTemplate = PPtr<Material>();
    m_LightmapIndex = m_LightmapIndexDynamic = 0xFFFF;
    // Scale 1 and offset 0 leave coordinates as they are. With m_DynamicUVST set the same way
    // below, the combined dynamic value is (1, 1, 0, 0) as well.
    m_LightmapTilingOffset = m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    m_BakeLightProbesForTrees = true;
    m_DynamicUVST = m_ChunkDynamicUVST = Vector4f(1, 1, 0, 0);
    m_CachedPosition = Vector3f(0, 0, 0);
    m_LeftNeighbor = m_RightNeighbor = m_BottomNeighbor = m_TopNeighbor = 0;
    m_TreeLodBiasFactor = 1.0f;
    m_ReleaseUnusedDetailPatches = true;
    m_DrawFlags = kTerrainDrawHeightmap | kTerrainDrawTrees | kTerrainDrawDetails;
    m_PendingChanges = 0;
    DestroyQuadMesh();
}

void Terrain::ResetFromContext() { ResetToDefaults(); }

void Terrain::CleanupBeforeDestroy()
{
    // A terrain destroyed while registered leaves the manager and its data's users now.
    if (m_Registered)
        RemoveFromManager();
    DestroyQuadMesh();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(m_CustomProperties->GetMemLabel());
    m_CustomProperties = nullptr;
    DestroyOwnedRenderObjects();
    // The base class comes last, after the steps above that still read the game object, such as
    // the user ID in RemoveFromManager.
    Behaviour::CleanupBeforeDestroy();
}

// The Behaviour fields, then (version 3): the data, the tree, detail and patch settings, the
// draw switches (aligned), the probe usage, the material choice, the lightmap indices and
// scale-offsets, the trees' light probes (aligned) and the two dynamic scale-offsets. The data
// and the template go through their setters, and only when a read found them.
template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    using namespace terrain_transfer;
    transfer.SetVersion(3);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    // Read into a copy, because SetTerrainData compares the new value with the member. Reading
    // straight into the member would make the two equal, and the setter would return without
    // changing the users or dropping the old renderer sets.
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    if (ReadLastField(transfer))
        SetTerrainData(data);
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.Transfer(m_LegacySpecular, "m_LegacySpecular");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    // A copy for the same reason as the data. The material type is read before this, since
    // SetMaterialTemplate uses it to choose the shader names and to decide whether the template
    // applies.
    PPtr<Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    if (ReadLastField(transfer))
        SetMaterialTemplate(materialTemplate);
    // Before version 3 the template alone chose: custom with one, legacy diffuse without.
    if (StoredVersionAtMost(transfer, 2))
        m_MaterialType = m_MaterialTemplate.IsNull() ? 1 : 3;
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", kLightmapFieldFlags);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", kLightmapFieldFlags);
}
ORVEX_DEFINE_BINARY_TRANSFERS(Terrain)

Vector3f Terrain::GetPosition() const
{
    // A terrain without a game object or transform counts as standing at the origin, so this can
    // be called at any stage of its life.
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

int32_t Terrain::GetLayer() const { return GetGameObjectPtr() != nullptr ? int32_t(GetGameObject().GetLayer()) : 0; }

void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetTerrainManager())
        manager->AddTerrain(*this);
    // Set even when there is no manager, because SetTerrainData goes by this flag when it decides
    // whether to move the user entry from the old data to the new.
    m_Registered = true;
    if (m_SplatMaterials == nullptr)
    {
        // The template is passed on for type 3 only. The other types get a null one, even if a
        // template is still stored.
        m_SplatMaterials = ORVEX_NEW(SplatMaterials, kMemTerrain)(m_TerrainData, m_MaterialType == 3 ? m_MaterialTemplate : PPtr<Material>(),
                                                                  GetSplatShaderNames(m_MaterialType), m_LegacySpecular, m_LegacyShininess);
        m_SplatMaterials->FindShaders();
        m_SplatMaterials->Update();
    }
    // The user is known by the game object's instance ID, or 0 without one. RemoveFromManager and
    // SetTerrainData work the ID out the same way, so the entry made here is the one they remove.
    if (TerrainData* data = m_TerrainData)
        data->AddUser(GetGameObjectPtr() != nullptr ? GetGameObject().GetInstanceID() : 0);
}

void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetTerrainManager())
        manager->RemoveTerrain(*this);
    m_Registered = false;
    // The data is still the one AddToManager signed on to, or the one SetTerrainData has moved the
    // entry to since, so this takes out the matching entry.
    if (TerrainData* data = m_TerrainData)
        data->RemoveUser(GetGameObjectPtr() != nullptr ? GetGameObject().GetInstanceID() : 0);
    if (m_SplatMaterials != nullptr)
        ORVEX_DELETE(m_SplatMaterials, kMemTerrain);
    m_SplatMaterials = nullptr;
    // The sets go too, so a terrain that is registered again starts with fresh ones.
    DestroyCameraRenderers();
}

void Terrain::SetTerrainData(PPtr<TerrainData> data)
{
    // Setting the same data again is free: the renderer sets survive and the user list is not
    // touched.
    if (data == m_TerrainData)
        return;
    // An unregistered terrain is not among the data's users, so it only stores the pointer;
    // AddToManager signs it on later.
    if (m_Registered)
    {
        const int32_t user = GetGameObjectPtr() != nullptr ? GetGameObject().GetInstanceID() : 0;
        if (TerrainData* old = m_TerrainData)
            old->RemoveUser(user);
        if (TerrainData* now = data)
            now->AddUser(user);
        // The materials keep their own reference to the data, so they are pointed at the new one
        // and refreshed at once.
        if (m_SplatMaterials != nullptr && m_SplatMaterials->GetTerrainData() != data)
        {
            m_SplatMaterials->SetTerrainData(data);
            m_SplatMaterials->Update();
        }
    }
    m_TerrainData = data;
    // The sets are made again for the new data on the next render.
    DestroyCameraRenderers();
}

void Terrain::SetMaterialTemplate(PPtr<Material> materialTemplate)
{
    if (materialTemplate == m_MaterialTemplate)
        return;
    m_MaterialTemplate = materialTemplate;
    // Without materials there is nothing to tell: AddToManager will read the stored template when
    // it makes them.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplate(m_MaterialType == 3 ? m_MaterialTemplate : PPtr<Material>(), GetSplatShaderNames(m_MaterialType));
}

void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    // Neighbours are kept as instance IDs, with 0 for none, so destroying one leaves no dangling
    // pointer here.
    m_LeftNeighbor = left != nullptr ? left->GetInstanceID() : 0;
    m_TopNeighbor = top != nullptr ? top->GetInstanceID() : 0;
    m_RightNeighbor = right != nullptr ? right->GetInstanceID() : 0;
    m_BottomNeighbor = bottom != nullptr ? bottom->GetInstanceID() : 0;
}

// ---- Per-camera renderer sets -------------------------------------------------------------------

void Terrain::DestroySet(TerrainCameraRenderers& set)
{
    // Each pointer is tested because GetCameraRenderers also passes sets that were only partly
    // built.
    if (set.treeRenderer != nullptr)
        ORVEX_DELETE(set.treeRenderer, kMemTerrain);
    if (set.terrainRenderer != nullptr)
        ORVEX_DELETE(set.terrainRenderer, kMemTerrain);
    if (set.detailRenderer != nullptr)
        ORVEX_DELETE(set.detailRenderer, kMemTerrain);
    set.treeRenderer = nullptr;
    set.terrainRenderer = nullptr;
    set.detailRenderer = nullptr;
}

void Terrain::DestroyCameraRenderers()
{
    // Sets are plain records that are copied into the list, and removing one does not free its
    // renderers. They have to be destroyed before the list is cleared.
    for (TerrainCameraRenderers& set : m_CameraRenderers)
        DestroySet(set);
    m_CameraRenderers.clear();
}

// Finds the camera's set or, if create is true, makes it. The result is null when the camera does
// not see the terrain's layer, when there is no data to build from, or when building fails. The
// pointer leads into the list, so it must not be kept across calls that add or remove sets.
TerrainCameraRenderers* Terrain::GetCameraRenderers(Camera& camera, bool create)
{
    // A terrain on layer 5 needs bit 5, value 32, in the camera's mask. Masking the layer with 31
    // keeps the shift within the 32 bits. A camera that fails here does not refresh its set's
    // frame, so the set ages and is collected in time.
    if ((camera.GetCullingMask() & (1u << (uint32_t(GetLayer()) & 31u))) == 0)
        return nullptr;
    const int32_t frame = CurrentFrame();
    for (TerrainCameraRenderers& set : m_CameraRenderers)
        if (set.camera == camera.GetInstanceID())
        {
            // Finding a set counts as using it, also when the caller did not ask for one to be
            // made.
            set.lastUsedFrame = frame;
            return &set;
        }
    TerrainData* data = m_TerrainData;
    if (!create || data == nullptr)
        return nullptr;
    const Vector3f position = GetPosition();
    TerrainCameraRenderers set;
    set.camera = camera.GetInstanceID();
    // A renderer that cannot be had leaves the camera without a set this frame: the ones made
    // before it go again, and the next frame tries afresh.
    set.terrainRenderer = ORVEX_NEW(TerrainRenderer, kMemTerrain)(data->GetInstanceID(), position);
    if (set.terrainRenderer != nullptr)
        set.treeRenderer = ORVEX_NEW(TreeRenderSet, kMemTerrain)(data->GetTreeDatabase(), position);
    if (set.treeRenderer != nullptr)
        set.detailRenderer = ORVEX_NEW(TerrainDetailRenderer, kMemTerrain)(data->GetInstanceID(), position);
    // Each step above runs only if the one before it succeeded, so a null detail renderer stands
    // for a failure of any of the three.
    if (set.detailRenderer == nullptr)
    {
        DestroySet(set);
        return nullptr;
    }
    // The setters reach only sets already in the list, so a new one has to take over the current
    // values here.
    set.terrainRenderer->customProperties = m_CustomProperties;
    const uint32_t indices = GetLightmapIndices();
    // The low 16 bits are the first index and the high 16 the dynamic one: 0x00050002 gives 2 and
    // 5.
    set.terrainRenderer->lightmapIndex[0] = uint16_t(indices & 0xFFFF);
    set.terrainRenderer->lightmapIndex[1] = uint16_t(indices >> 16);
    set.detailRenderer->SetLightmapIndices(indices);
    for (int32_t which = 0; which < 2; ++which)
    {
        set.terrainRenderer->lightmapScaleOffset[which] = GetLightmapScaleOffset(which);
        set.detailRenderer->SetLightmapScaleOffset(which, GetLightmapScaleOffset(which));
    }
    set.treeRenderer->SetLODBiasFactor(m_TreeLodBiasFactor);
    set.lastUsedFrame = frame;
    // The size is remembered because it is how a failed push_back is noticed: it stays the same.
    const size_t sets = m_CameraRenderers.size();
    m_CameraRenderers.push_back(set);
    if (m_CameraRenderers.size() == sets)
    {
        // The list could not grow to hold the set: it goes with its renderers.
        DestroySet(set);
        return nullptr;
    }
    return &m_CameraRenderers.back();
}

void Terrain::CollectUnusedCameraRenderers()
{
    const uint32_t frame = uint32_t(CurrentFrame());
    // The index moves on only when a set stays. Erasing shifts the next set into place i, which
    // must be looked at too.
    for (size_t i = 0; i < m_CameraRenderers.size();)
    {
        TerrainCameraRenderers& set = m_CameraRenderers[i];
        // The age is an unsigned difference, so it stays right when the frame count wraps. A set
        // last used in frame 90 is 10 frames old in frame 100, and goes only once its age exceeds
        // kUnusedRendererFrames.
        if (set.GetCamera() == nullptr || frame - uint32_t(set.lastUsedFrame) > kUnusedRendererFrames)
        {
            // The renderers are destroyed before the erase, after which the reference no longer
            // names this set.
            DestroySet(set);
            m_CameraRenderers.erase(m_CameraRenderers.begin() + i);
            continue;
        }
        ++i;
    }
}

// ---- Change notification ------------------------------------------------------------------------

void Terrain::OnTerrainChanged(int32_t flags)
{
    // Dirty detail patches are removed at once and do not wait for ApplyPendingChanges.
    if ((flags & kRemoveDirtyDetails) != 0)
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.detailRenderer->RemoveDirtyPatchMeshes();
    if ((flags & kFlushAllRenderers) != 0)
    {
        // With the sets gone there is nothing left to update, so these flags are not recorded. New
        // sets are built from the data as it then is.
        DestroyCameraRenderers();
        return;
    }
    // Flags add up until the next ApplyPendingChanges, so many edits in between cost one rebuild.
    m_PendingChanges |= flags;
}

void Terrain::ApplyPendingChanges()
{
    // Without data the sets have nothing to draw. Once they are destroyed the loops below run over
    // an empty list.
    if (static_cast<TerrainData*>(m_TerrainData) == nullptr)
        DestroyCameraRenderers();
    if ((m_PendingChanges & kHeightmapChangedDeferred) != 0)
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.terrainRenderer->RefreshNodeErrors();
    // A height change rebuilds the tree cells as well as a tree change does. With
    // kTreeInstancesChanged alone this is the only rebuild; kHeightmapChanged goes on to the
    // detail patches and the ground nodes below.
    if ((m_PendingChanges & (kHeightmapChanged | kTreeInstancesChanged)) != 0)
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.treeRenderer->RebuildCells();
    if ((m_PendingChanges & kHeightmapChanged) != 0)
    {
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.detailRenderer->FlushPatchMeshes();
        for (TerrainCameraRenderers& set : m_CameraRenderers)
            set.terrainRenderer->RebuildNodes();
    }
    // Runs on each call, whatever the flags, since changes to the splat data or the materials need
    // not have set one.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Update();
    m_PendingChanges = 0;
}

// ---- Lightmaps ----------------------------------------------------------------------------------

void Terrain::SetLightmapIndices(uint32_t packed)
{
    if (packed == GetLightmapIndices())
        return;
    m_LightmapIndex = uint16_t(packed & 0xFFFF);
    m_LightmapIndexDynamic = uint16_t(packed >> 16);
    // The sets hold their own copies, so each one is updated; a set made later reads the stored
    // indices instead.
    for (TerrainCameraRenderers& set : m_CameraRenderers)
    {
        set.terrainRenderer->lightmapIndex[0] = m_LightmapIndex;
        set.terrainRenderer->lightmapIndex[1] = m_LightmapIndexDynamic;
        set.detailRenderer->SetLightmapIndices(packed);
    }
}

Vector4f Terrain::GetLightmapScaleOffset(int32_t which) const
{
    if (which == 0)
        return m_LightmapTilingOffset;
    const Vector4f& st = m_LightmapTilingOffsetDynamic;
    const Vector4f& uv = m_DynamicUVST;
    // Applies m_DynamicUVST first and the stored tiling and offset to its result, folded into one
    // scale and offset. With st = (0.5, 0.5, 0.25, 0) and uv = (0.5, 0.5, 0.5, 0) the scale is
    // 0.25 and the x offset 0.25 + 0.5 * 0.5 = 0.5.
    return Vector4f(st.x * uv.x, st.y * uv.y, st.z + st.x * uv.z, st.w + st.y * uv.w);
}

void Terrain::SetLightmapScaleOffset(const Vector4f& scaleOffset, int32_t which)
{
    Vector4f& slot = which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    // Compared with the stored value, not the combined one that GetLightmapScaleOffset returns for
    // the dynamic slot.
    if (slot.x == scaleOffset.x && slot.y == scaleOffset.y && slot.z == scaleOffset.z && slot.w == scaleOffset.w)
        return;
    slot = scaleOffset;
    const int32_t index = which == 0 ? 0 : 1;
    // Read back after the slot is written, so the sets receive the dynamic value with
    // m_DynamicUVST already applied.
    const Vector4f applied = GetLightmapScaleOffset(index);
    for (TerrainCameraRenderers& set : m_CameraRenderers)
    {
        set.terrainRenderer->lightmapScaleOffset[index] = applied;
        set.detailRenderer->SetLightmapScaleOffset(index, applied);
    }
}

// ---- Bounds and the quad mesh -------------------------------------------------------------------

AABB Terrain::GetWorldBounds() const
{
    const Vector3f position = GetPosition();
    const TerrainData* data = m_TerrainData;
    // Without data the bounds are a point at the terrain's position.
    if (data == nullptr)
        return AABB(position, Vector3f(0, 0, 0));
    const Heightmap& heightmap = data->GetHeightmap();
    // The patch at (0, 0) on the topmost level spans the whole heightmap, so its bounds are those
    // of the terrain.
    AABB bounds = heightmap.GetPatchBounds(0, 0, heightmap.GetLevels());
    // Only the centre moves. The transform's rotation and scale play no part in the bounds.
    bounds.m_Center += position;
    return bounds;
}

Mesh* Terrain::GetQuadMesh()
{
    // Built on the first request and shared by later ones. The terrain owns the mesh until
    // DestroyQuadMesh, so callers must not destroy it.
    if (m_QuadMesh != nullptr)
        return m_QuadMesh;
    Mesh* mesh = Object::Produce<Mesh>(0, kMemTerrain);
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(4);
    // The mesh is a helper made at run time, so it is hidden and kept out of saved scenes.
    mesh->SetHideFlags(kHideAndDontSave);
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1) };
    const float uvs[8] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    // Two triangles share the edge from corner 1 to corner 2 and wind the same way, so the unit
    // square in the xz plane faces one side throughout.
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    mesh->SetVertices(positions, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->UploadMeshData(false);
    m_QuadMesh = mesh;
    return mesh;
}

// ---- Registration -------------------------------------------------------------------------------

void RegisterTerrainClasses()
{
    // The options carry hooks that act for a class as a whole, not for an object. TerrainData has
    // one for set-up and one for clean-up, Tree only the first, and the other classes here are
    // registered without options.
    ObjectClassOptions data;
    data.initializeClass = &TerrainData::InitializeClass;
    data.cleanupClass = &TerrainData::CleanupClass;
    RegisterObjectClass<TerrainData>("TerrainData", TerrainData::kClassID, data);
    RegisterObjectClass<Terrain>("Terrain", Terrain::kClassID);
    ObjectClassOptions tree;
    tree.initializeClass = &Tree::InitializeClass;
    RegisterObjectClass<Tree>("Tree", Tree::kClassID, tree);
    RegisterObjectClass<WindZone>("WindZone", WindZone::kClassID);
    RegisterObjectClass<SpeedTreeWindAsset>("SpeedTreeWindAsset", SpeedTreeWindAsset::kClassID);
}
