/*
 * Draws a terrain's trees for a camera: plain mesh trees as bent, tinted meshes up close and as
 * billboards from an atlas farther out, and LOD trees through scene nodes of their own. TreeCells
 * sorts the mesh trees into a binary tree of cells, and each cull splits them into mesh trees,
 * single billboards and whole billboard leaves. InjectTrees runs first for a camera: it brings the
 * renderers up to date, culls, draws the billboards and writes the per-tree shader values.
 * CollectCullingNodes then hands the surviving nodes to the scene cull, and UpdateVisibleTreeWind
 * refreshes the wind of what that cull found visible. The instance index ties it all together,
 * because cells, cull lists, renderers and m_InstanceNode refer to a tree by it; a change to the
 * instance list therefore calls for RebuildCells.
 */
#include "Runtime/Terrain/TreeRenderSet.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/BillboardAsset.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeCollection.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace treerenderset_detail
{
// A cell with more trees than this is split, so it also bounds how many quads one leaf's billboard
// mesh normally holds. Trees that no plane can separate may still leave a larger leaf.
constexpr size_t kTreeLeafLimit = 500;
// Marks a node whose instance has a width or height scale of zero. It shares the flags word with
// the LOD group index, so it must stay outside kSceneNodeLODGroupMask.
constexpr uint32_t kTreeNodeDisabled = 1u << 29;
constexpr float kTreePi = 3.14159265358979f;

struct TreeSheetNames
{
    FastPropertyName bend{ "_TerrainEngineBendTree" };
    FastPropertyName color{ "_TreeInstanceColor" };
    FastPropertyName scale{ "_TreeInstanceScale" };
    FastPropertyName squashNormal{ "_SquashPlaneNormal" };
    FastPropertyName squashAmount{ "_SquashAmount" };
    FastPropertyName wind{ "_Wind" };
    FastPropertyName lightDirections{ "_TerrainTreeLightDirections" };
    FastPropertyName lightColors{ "_TerrainTreeLightColors" };
    FastPropertyName mainTex{ "_MainTex" };
    FastPropertyName windQuality{ "_WindQuality" };
};
// The names are built on the first call and not at program start, so no static initialisation
// order matters; later calls return the same object.
const TreeSheetNames& TreeSheetPropertyNames()
{
    static const TreeSheetNames names;
    return names;
}

// The pool's block: the largest of the tree renderers.
constexpr size_t kTreeRendererBlock =
    std::max({ sizeof(LegacyTreeInstanceRenderer), sizeof(LODTreeInstanceRenderer), sizeof(BillboardTreeInstanceRenderer) });

// A material that animates its tree by the wind: it has "_WindQuality" and it is not 0.
bool HasWindQuality(int32_t materialID)
{
    // An ID that resolves to no material counts as no wind, as does a material without the
    // property.
    Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(materialID));
    const FastPropertyName quality = TreeSheetPropertyNames().windQuality;
    return material != nullptr && material->HasProperty(quality) && material->GetFloat(quality) != 0.0f;
}

// The wind asset of an LOD tree's group: level by level, the first renderer whose game object
// has a Tree names it; the first non-zero one counts.
int32_t FindLODWindAsset(const LODGroup& group)
{
    for (const LOD& lod : group.GetLODs())
        for (const LODRendererEntry& listed : lod.renderers)
        {
            const Component* renderer = dynamic_pptr_cast<Component>(Object::IDToPointer(listed.renderer));
            const GameObject* go = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
            const Tree* tree = go != nullptr ? go->QueryComponent<Tree>() : nullptr;
            if (tree == nullptr)
                continue;
            if (tree->GetSpeedTreeWindAssetID() != 0)
                return tree->GetSpeedTreeWindAssetID();
            // Leaves only the inner loop. If the first Tree in level 0 names no wind asset, the
            // rest of level 0 is skipped and level 1 is searched next.
            break;
        }
    return 0;
}

// The constructor asks this first. Without a single usable prototype it leaves m_Collection unset,
// and the methods that test it then do nothing.
bool HasUsableTreePrototype(const TreeCollection& trees)
{
    for (const PreparedTreePrototype* prepared : trees.GetPreparedPrototypes())
        if (prepared != nullptr && prepared->kind != kTreeKindNone)
            return true;
    return false;
}

const PreparedTreePrototype* PreparedPrototypeOf(const TreeCollection& trees, const TreeInstance& instance)
{
    const auto& prepared = trees.GetPreparedPrototypes();
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    // The result may also be null for an index in range, because the prepared list can hold null
    // entries.
    return instance.index >= 0 && size_t(instance.index) < prepared.size() ? prepared[size_t(instance.index)] : nullptr;
}

bool IsMeshTree(const TreeCollection& trees, const TreeInstance& instance)
{
    const PreparedTreePrototype* prepared = PreparedPrototypeOf(trees, instance);
    return prepared != nullptr && prepared->kind == kTreeKindMesh;
}

// The instance's box: the prepared bounds scaled by its width and height at its place.
AABB TreeInstanceBox(const PreparedTreePrototype& prepared, const TreeInstance& instance, const Vector3f& world)
{
    // Width scales both x and z. With width 0.5 and height 2, an extent of (2, 5, 2) becomes (1,
    // 10, 1) and a centre of (0, 5, 0) becomes (0, 10, 0). The instance's rotation plays no part.
    const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
    return AABB(world + Scale(prepared.bounds.m_Center, s), Scale(prepared.bounds.m_Extent, s));
}

// Squared distance on the ground plane from a point to a box, zero when the point is above, below
// or inside it. For a box spanning x 10 to 20 and z 0 to 10, a point at x 4, z 18 gives dx 6, dz 8
// and so 100.
float CellHorizontalSqrDistance(const Vector3f& p, const MinMaxAABB& box)
{
    const float dx = std::max({ box.m_Min.x - p.x, 0.0f, p.x - box.m_Max.x });
    const float dz = std::max({ box.m_Min.z - p.z, 0.0f, p.z - box.m_Max.z });
    return dx * dx + dz * dz;
}

// A hidden mesh for billboard quads, destroyed by its owner.
Mesh* MakeBillboardMesh(const char* name)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kHideAndDontSave);
    mesh->SetName(name);
    return mesh;
}

// Smoothstep for t in 0 to 1, flat at both ends so a fade starts and stops without a jump in
// speed: 0.25 gives 0.15625 and 0.5 gives 0.5. Callers clamp t first.
float TreeSmooth(float t) { return t * t * (3.0f - 2.0f * t); }

// The angle is in radians and the axis must have length 1, otherwise the result is not a unit
// quaternion and would scale what it rotates.
Quaternionf TreeAxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}
} // namespace treerenderset_detail

// ---- Cells ------------------------------------------------------------------------------------

TreeCell::~TreeCell()
{
    // A cell owns its batch mesh and both children, so deleting the root frees the whole tree by
    // recursion.
    DestroyBatchMesh();
    if (left != nullptr)
        ORVEX_DELETE(left, kMemTerrain);
    if (right != nullptr)
        ORVEX_DELETE(right, kMemTerrain);
}

void TreeCell::DestroyBatchMesh()
{
    if (batchMesh != nullptr)
        Object::DestroyAndFree(batchMesh);
    // Cleared so that a second call, for instance from the destructor, finds nothing left to
    // destroy.
    batchMesh = nullptr;
}

TreeCells::~TreeCells()
{
    if (m_Root != nullptr)
        ORVEX_DELETE(m_Root, kMemTerrain);
}

Vector3f TreeCells::WorldPosition(const TreeCollection& trees, uint32_t instance) const
{
    // Instance positions are fractions of the terrain's size: (0.5, 0.1, 0.25) on a terrain of
    // 1000 by 600 by 1000 is (500, 60, 250) from the terrain's corner. The size and place are
    // those given to the last Build.
    return Scale(trees.GetTreeInstances()[instance].position, m_TerrainSize) + m_TerrainPosition;
}

// Replaces the whole cell tree. Pointers to old cells, such as those in a cull result, dangle
// afterwards and must be dropped by the caller. If there are no mesh trees the root stays null.
void TreeCells::Build(TreeCollection& trees, const Vector3f& terrainSize, const Vector3f& terrainPosition, size_t leafLimit)
{
    using namespace treerenderset_detail;
    if (m_Root != nullptr)
        ORVEX_DELETE(m_Root, kMemTerrain);
    m_Root = nullptr;
    // Stored before the early return below, because WorldPosition is also used for LOD trees and
    // must work when no cell is built.
    m_TerrainSize = terrainSize;
    m_TerrainPosition = terrainPosition;
    const auto& instances = trees.GetTreeInstances();
    TreeCell* root = ORVEX_NEW(TreeCell, kMemTerrain)();
    // Only mesh trees enter the cells; LOD trees go to the scene cull as nodes. What is stored is
    // the index into the full instance list, not a count of mesh trees.
    for (size_t i = 0; i < instances.size(); ++i)
        if (IsMeshTree(trees, instances[i]))
            root->instances.push_back(uint32_t(i));
    if (root->instances.empty())
    {
        ORVEX_DELETE(root, kMemTerrain);
        return;
    }
    m_Root = root;
    Split(trees, *root, leafLimit);
}

// Computes the bounds of a cell and halves it until it fits the limit. Two boxes are kept:
// cell.bounds covers the scaled trees and serves culling, while positions covers only their roots
// and serves to place the plane, so a wide crown does not shift the split.
void TreeCells::Split(TreeCollection& trees, TreeCell& cell, size_t leafLimit)
{
    using namespace treerenderset_detail;
    const auto& instances = trees.GetTreeInstances();
    cell.bounds.Init();
    MinMaxAABB positions;
    for (uint32_t i : cell.instances)
    {
        const Vector3f world = WorldPosition(trees, i);
        const AABB box = TreeInstanceBox(*PreparedPrototypeOf(trees, instances[i]), instances[i], world);
        cell.bounds.Encapsulate(box.GetMin());
        cell.bounds.Encapsulate(box.GetMax());
        positions.Encapsulate(world);
    }
    if (cell.instances.empty())
        cell.bounds = MinMaxAABB(m_TerrainPosition, m_TerrainPosition);
    if (cell.instances.size() <= leafLimit)
        return;
    const Vector3f half = positions.GetExtent();
    if (half.x <= 1e-6f && half.z <= 1e-6f)
        return; // all at one x and z: no plane separates them
    // Splits across the longer horizontal side at the middle of the roots. For x from 0 to 100 and
    // z from 0 to 40 the normal is (1, 0, 0) and the distance -50: a tree at x 70 gives 20 and
    // goes left, one at exactly 50 gives 0 and goes right.
    cell.splitNormal = half.x > half.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    cell.splitDistance = -Dot(cell.splitNormal, positions.GetCenter());
    TreeCell* left = ORVEX_NEW(TreeCell, kMemTerrain)();
    TreeCell* right = ORVEX_NEW(TreeCell, kMemTerrain)();
    for (uint32_t i : cell.instances)
        (Dot(cell.splitNormal, WorldPosition(trees, i)) + cell.splitDistance > 0.0f ? left : right)->instances.push_back(i);
    // Rounding at large coordinates can put the centre on the largest position, so that one side
    // gets nothing. The cell then stays a leaf above the limit; splitting on would repeat the same
    // result without end.
    if (left->instances.empty() || right->instances.empty())
    {
        ORVEX_DELETE(left, kMemTerrain);
        ORVEX_DELETE(right, kMemTerrain);
        return;
    }
    // Only leaves keep indices. The list is replaced and not just cleared, and this must come
    // after the loop that deals its entries out to the children.
    cell.instances = dynamic_array<uint32_t>(kMemTerrain);
    cell.left = left;
    cell.right = right;
    Split(trees, *left, leafLimit);
    Split(trees, *right, leafLimit);
}

void TreeCells::Cull(TreeCollection& trees, const Vector3f& camera, const Plane planes[6], float fadeEndSq, float treeDistanceSq, TreeCullResult& out) const
{
    // The lists are emptied even when there is no root, so a result never carries over trees from
    // an earlier cull.
    out.meshTrees.clear();
    out.singleBillboards.clear();
    out.billboardLeaves.clear();
    if (m_Root != nullptr)
        CullCell(trees, *m_Root, camera, planes, fadeEndSq, treeDistanceSq, out);
}

// Sorts by horizontal distance in squared units. A cell beyond the tree distance is dropped, a
// leaf entirely past the fade band becomes one billboard batch, and a nearer leaf is decided tree
// by tree. It writes to the cells and instances even though the method is const.
void TreeCells::CullCell(TreeCollection& trees, TreeCell& cell, const Vector3f& camera, const Plane planes[6], float fadeEndSq, float treeDistanceSq,
                         TreeCullResult& out) const
{
    using namespace treerenderset_detail;
    const float d2 = CellHorizontalSqrDistance(camera, cell.bounds);
    if (d2 > treeDistanceSq)
        return;
    if (!cell.IsLeaf())
    {
        // The far side first, so that what is drawn back to front needs no sort per leaf.
        const bool rightIsFar = Dot(cell.splitNormal, camera) + cell.splitDistance > 0.0f;
        // The left child holds the positive side of the plane. With the plane at x 50 and the
        // camera at x 70 the value is positive, so the right child is the far one and goes first.
        CullCell(trees, rightIsFar ? *cell.right : *cell.left, camera, planes, fadeEndSq, treeDistanceSq, out);
        CullCell(trees, rightIsFar ? *cell.left : *cell.right, camera, planes, fadeEndSq, treeDistanceSq, out);
        return;
    }
    if (d2 > fadeEndSq)
    {
        if (AABBInsideFrustumPlanes(cell.bounds.ToAABB(), planes))
        {
            // The sector depends on the camera, so it is taken anew on each cull that lists the
            // leaf, before InjectTrees passes the cell on to ReorderCellBatch.
            cell.sector = ComputeTreeViewSector(camera, cell.bounds.m_Min, cell.bounds.m_Max);
            out.billboardLeaves.push_back(&cell);
        }
        return;
    }
    auto& instances = trees.GetTreeInstances();
    for (uint32_t i : cell.instances)
    {
        if (i >= instances.size())
            continue; // the trees changed and the cells are not built again yet
        TreeInstance& instance = instances[i];
        const Vector3f world = WorldPosition(trees, i);
        const float dx = world.x - camera.x, dz = world.z - camera.z;
        // Kept on the instance because InjectTrees reads it later to sort the billboards, drop
        // trees past the band and weigh the fade. It holds for the camera of the latest cull only.
        instance.sqrCameraDistance = dx * dx + dz * dz;
        // Written as a negated less-than so that a distance that is not a number is dropped too.
        if (!(instance.sqrCameraDistance < treeDistanceSq))
            continue;
        // A tree past the band but out of view falls into the mesh list as well; InjectTrees takes
        // it out again by its distance. Mesh trees get no frustum test here, since their nodes go
        // through the scene cull later.
        if (instance.sqrCameraDistance >= fadeEndSq && AABBInsideFrustumPlanes(TreeInstanceBox(*PreparedPrototypeOf(trees, instance), instance, world), planes))
            out.singleBillboards.push_back(i);
        else
            out.meshTrees.push_back(i);
    }
}

// ---- The mesh tree renderer -------------------------------------------------------------------

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderSet& set, const TreeCollection& trees, Mesh* mesh, uint32_t instance)
    : TreeIntermediateRenderer(kLegacy, set, instance), m_Trees(trees), m_Mesh(mesh)
{
    m_Sheet = ShaderPropertySheet::Create(kMemTerrain);
    // The base renderer takes its own reference, so the one from Create can be given up on the
    // next line. m_Sheet is then a plain pointer that lives only as long as this sheet stays the
    // custom properties; setting another one would leave it dangling.
    SetCustomProperties(m_Sheet);
    m_Sheet->Release(m_Sheet->GetMemLabel()); // the renderer's reference is the only one
}

LegacyTreeInstanceRenderer::~LegacyTreeInstanceRenderer() = default;

const PreparedTreePrototype* LegacyTreeInstanceRenderer::GetPrototype() const
{
    const auto& instances = m_Trees.GetTreeInstances();
    // Looked up through the live instance list on each call and not cached, so a list that has
    // become shorter gives null, and with it no materials, instead of a read past the end.
    return GetInstance() < instances.size() ? treerenderset_detail::PreparedPrototypeOf(m_Trees, instances[GetInstance()]) : nullptr;
}

int32_t LegacyTreeInstanceRenderer::GetMaterialCount() const
{
    const PreparedTreePrototype* prototype = GetPrototype();
    return prototype != nullptr ? int32_t(prototype->materials.size()) : 0;
}

int32_t LegacyTreeInstanceRenderer::GetMaterial(int32_t index) const
{
    const PreparedTreePrototype* prototype = GetPrototype();
    // Zero stands for no material, both for an index out of range and for an empty slot.
    if (prototype == nullptr || index < 0 || size_t(index) >= prototype->materials.size())
        return 0;
    const Material* material = prototype->materials[size_t(index)];
    return material != nullptr ? material->GetInstanceID() : 0;
}

// Returns the index of the filled node, or a negative value when there is nothing to draw. The
// flags are added only after the fill, as the index is not known before.
int32_t LegacyTreeInstanceRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_Mesh == nullptr)
        return -1;
    const int32_t index = FillMeshRenderNode(*this, nodes, record, *m_Mesh, nullptr, 0);
    if (index >= 0)
        nodes[index].drawFlags |= kRenderNodeMayBatch | kRenderNodeMayInstance;
    return index;
}

// ---- The render set ---------------------------------------------------------------------------

TreeRenderSet::TreeRenderSet(TreeCollection& trees, const Vector3f& terrainPosition) : m_Trees(trees), m_TerrainPosition(terrainPosition)
{
    using namespace treerenderset_detail;
    // Leaves without an atlas, cells or renderers, which is why the destructor tests each pointer.
    if (!HasUsableTreePrototype(trees))
        return;
    m_ColorSpace = GetColorSpace();
    m_Collection = &trees;
    if (const TerrainData* data = trees.GetOwner())
        m_TerrainSize = data->GetHeightmap().GetSize();
    m_Atlas = ORVEX_NEW(TreeImposterAtlas, kMemTerrain)(trees);
    Shader* shader = FindMappedShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        ErrorStringObject("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.",
                          trees.GetOwner() != nullptr ? trees.GetOwner()->GetInstanceID() : 0);
        shader = FindMappedShader("Diffuse");
    }
    m_BillboardMaterial = Material::CreateMaterial(shader, kHideAndDontSave);
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(TreeSheetPropertyNames().mainTex))
        m_BillboardMaterial->SetTexture(TreeSheetPropertyNames().mainTex, m_Atlas->GetCurrentTexture());
    // The cells must be built before the renderers: CreateRenderers places its trees with
    // m_Cells.WorldPosition, which relies on the size and position that Build stores.
    m_Cells.Build(trees, m_TerrainSize, m_TerrainPosition, kTreeLeafLimit);
    CreateRenderers();
}

TreeRenderSet::~TreeRenderSet()
{
    // The renderers go first, because DestroyRenderers still clears the LOD group manager that is
    // deleted further down. The billboard meshes must also go while m_Cells lives, as they are
    // reached through pointers to its cells; the member itself is destroyed after this body.
    DestroyRenderers();
    DestroyBillboardMeshes();
    if (m_BillboardMaterial != nullptr)
        Object::DestroyAndFree(m_BillboardMaterial);
    if (m_LODGroupManager != nullptr)
        ORVEX_DELETE(m_LODGroupManager, kMemTerrain);
    if (m_Atlas != nullptr)
        ORVEX_DELETE(m_Atlas, kMemTerrain);
    if (m_BillboardProperties != nullptr)
        m_BillboardProperties->Release(m_BillboardProperties->GetMemLabel());
}

// Call after the instances or the terrain's size change. The cells are rebuilt at once, but the
// renderers only at the next InjectTrees, so several changes in one frame cost one rebuild of the
// renderers.
void TreeRenderSet::RebuildCells()
{
    using namespace treerenderset_detail;
    if (m_Collection != nullptr)
    {
        if (const TerrainData* data = m_Collection->GetOwner())
            m_TerrainSize = data->GetHeightmap().GetSize();
        m_Cells.Build(*m_Collection, m_TerrainSize, m_TerrainPosition, kTreeLeafLimit);
    }
    m_Cull.meshTrees.clear();
    m_Cull.singleBillboards.clear();
    // These pointers name cells that Build has just deleted. Left in place, the next InjectTrees
    // would copy them as last frame's batches and write to freed memory.
    m_Cull.billboardLeaves.clear();
    m_RecreateRenderers = true;
}

// Builds the renderers and nodes for all instances from nothing. It expects the lists to be empty,
// so on a set that already has renderers DestroyRenderers has to run before it.
void TreeRenderSet::CreateRenderers()
{
    using namespace treerenderset_detail;
    if (m_Collection == nullptr)
        return;
    const auto& instances = m_Collection->GetTreeInstances();
    BuildPrototypeDrawData();
    bool anyLOD = false;
    for (const TreePrototypeDrawData& draw : m_DrawData)
        anyLOD = anyLOD || draw.isLODTree;
    if (anyLOD && m_LODGroupManager == nullptr)
        m_LODGroupManager = ORVEX_NEW(LODGroupManager, kMemTerrain)(kMemTerrain);
    if (m_LODGroupManager != nullptr)
    {
        m_LODGroupManager->Clear();
        // An instance adds at most one group. The one extra leaves room beside group index 0,
        // which the nodes treat as having no group.
        m_LODGroupManager->Reserve(instances.size() + 1);
    }
    m_InstanceNode.clear();
    // An entry of -1 means the instance has no node. Other values index m_LegacyNodes for mesh
    // trees and m_LODNodes for LOD trees, so a value means nothing without the kind of the tree.
    m_InstanceNode.resize(instances.size(), -1);
    if (m_RendererPool == nullptr)
        m_RendererPool = ORVEX_NEW(PoolAllocator, kMemTerrain)(kMemTerrain, false, "TreeRenderers", uint32_t(kTreeRendererBlock), 8192,
                                                                uint32_t(alignof(LODTreeInstanceRenderer)));
    for (size_t j = 0; j < instances.size(); ++j)
    {
        const PreparedTreePrototype* prepared = PreparedPrototypeOf(*m_Collection, instances[j]);
        if (prepared == nullptr)
            continue;
        // A non-null prototype proves that the index is in range here too, because
        // BuildPrototypeDrawData gives m_DrawData the same length as the prepared list.
        const TreePrototypeDrawData& draw = m_DrawData[size_t(instances[j].index)];
        if (prepared->kind == kTreeKindLOD)
        {
            if (LODGroup* group = dynamic_pptr_cast<LODGroup>(Object::IDToPointer(prepared->lodGroup)))
                CreateLODRenderers(uint32_t(j), *group);
        }
        else if (prepared->kind == kTreeKindMesh && draw.mesh != nullptr)
            CreateLegacyRenderer(uint32_t(j), *draw.mesh);
    }
    for (TreeWindInstance& wind : m_WindInstances)
    {
        // Only an empty sheet is set up, so one that already holds wind properties keeps them. The
        // changing values are written later by WindSheet.
        if (wind.meshSheet != nullptr && wind.meshSheet->IsEmpty())
            SetupSpeedTreeWindProperties(*wind.meshSheet, false);
        if (wind.billboardSheet != nullptr && wind.billboardSheet->IsEmpty())
            SetupSpeedTreeWindProperties(*wind.billboardSheet, true);
    }
}

// Resolves per prototype what its instances share, so the lookups run once per prototype and not
// per tree. Entry p belongs to prepared prototype p; a null prototype keeps a default entry so
// that the indices stay aligned.
void TreeRenderSet::BuildPrototypeDrawData()
{
    using namespace treerenderset_detail;
    const auto& prepared = m_Collection->GetPreparedPrototypes();
    m_DrawData.clear();
    m_DrawData.resize(prepared.size());
    for (size_t p = 0; p < prepared.size(); ++p)
    {
        const PreparedTreePrototype* prototype = prepared[p];
        TreePrototypeDrawData& draw = m_DrawData[p];
        if (prototype == nullptr)
            continue;
        if (prototype->kind == kTreeKindMesh)
            draw.mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(prototype->mesh));
        if (prototype->kind != kTreeKindLOD)
            continue;
        draw.isLODTree = true;
        if (const LODGroup* group = dynamic_pptr_cast<LODGroup>(Object::IDToPointer(prototype->lodGroup)))
        {
            const dynamic_array<LOD>& lods = group->GetLODs();
            for (size_t level = 0; level < lods.size(); ++level)
                for (const LODRendererEntry& listed : lods[level].renderers)
                {
                    const MeshRenderer* renderer = dynamic_pptr_cast<MeshRenderer>(Object::IDToPointer(listed.renderer));
                    if (renderer == nullptr)
                        continue;
                    TreeLODRendererEntry* entry = nullptr;
                    // A renderer listed in several levels gets one entry whose mask collects those
                    // levels, and so one tree renderer per instance. Listed in levels 0 and 2 it
                    // ends with mask 1 | 4 = 5.
                    for (TreeLODRendererEntry& e : draw.lodRenderers)
                        if (e.renderer == renderer->GetInstanceID())
                            entry = &e;
                    if (entry == nullptr)
                    {
                        TreeLODRendererEntry added;
                        added.renderer = renderer->GetInstanceID();
                        const GameObject* go = renderer->GetGameObjectPtr();
                        const Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
                        // Only the object's own local transform is taken, not that of parents
                        // between it and the prototype's root. CreateLODRenderers puts the
                        // instance's matrix in front of it.
                        if (t != nullptr)
                            added.local.SetTranslationRotationScale(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
                        else
                            added.local.SetIdentity();
                        draw.lodRenderers.push_back(added);
                        entry = &draw.lodRenderers.back();
                    }
                    // The remainder keeps the shift below 32, beyond which it would be undefined.
                    entry->mask |= 1u << (level % 32);
                }
            draw.windAssetID = FindLODWindAsset(*group);
        }
        if (const BillboardRenderer* board = dynamic_pptr_cast<BillboardRenderer>(Object::IDToPointer(prototype->billboardRenderer)))
            draw.billboardAssetID = board->GetBillboardID();
        // Both the ID and the resolved pointer are kept: RefreshPrototypeDrawData resolves the ID
        // again and compares it with the pointer to notice an asset that was unloaded or replaced.
        draw.windAsset = dynamic_pptr_cast<SpeedTreeWindAsset>(Object::IDToPointer(draw.windAssetID));
        draw.billboardAsset = dynamic_pptr_cast<BillboardAsset>(Object::IDToPointer(draw.billboardAssetID));
    }
}

// Runs on each InjectTrees that does not recreate the renderers. Wind instances, billboard
// renderers and legacy renderers hold raw asset pointers, which would dangle once an asset is
// gone. LOD renderers need no update, as they keep IDs and resolve them when used.
void TreeRenderSet::RefreshPrototypeDrawData()
{
    bool windChanged = false, billboardChanged = false, meshChanged = false;
    const auto& prepared = m_Collection->GetPreparedPrototypes();
    for (size_t p = 0; p < m_DrawData.size() && p < prepared.size(); ++p)
    {
        TreePrototypeDrawData& draw = m_DrawData[p];
        SpeedTreeWindAsset* wind = dynamic_pptr_cast<SpeedTreeWindAsset>(Object::IDToPointer(draw.windAssetID));
        BillboardAsset* board = dynamic_pptr_cast<BillboardAsset>(Object::IDToPointer(draw.billboardAssetID));
        Mesh* mesh = prepared[p] != nullptr && prepared[p]->kind == kTreeKindMesh ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(prepared[p]->mesh)) : nullptr;
        // The comparisons must come before the assignments below, which overwrite the old
        // pointers. Each flag covers all prototypes, so one changed asset updates every user of
        // that kind.
        windChanged = windChanged || wind != draw.windAsset;
        billboardChanged = billboardChanged || board != draw.billboardAsset;
        meshChanged = meshChanged || mesh != draw.mesh;
        draw.windAsset = wind;
        draw.billboardAsset = board;
        draw.mesh = mesh;
    }
    if (windChanged)
        for (TreeWindInstance& wind : m_WindInstances)
            wind.asset = m_DrawData[wind.prototype].windAsset;
    if (!billboardChanged && !meshChanged)
        return;
    const auto& instances = m_Collection->GetTreeInstances();
    for (TreeIntermediateRenderer* renderer : m_Renderers)
    {
        const int32_t prototype = instances[renderer->GetInstance()].index;
        if (renderer->GetKind() == TreeIntermediateRenderer::kBillboard && billboardChanged)
            static_cast<BillboardTreeInstanceRenderer*>(renderer)->SetAsset(m_DrawData[size_t(prototype)].billboardAsset);
        else if (renderer->GetKind() == TreeIntermediateRenderer::kLegacy && meshChanged)
            static_cast<LegacyTreeInstanceRenderer*>(renderer)->SetMesh(m_DrawData[size_t(prototype)].mesh);
    }
}

void TreeRenderSet::CreateLegacyRenderer(uint32_t j, Mesh& mesh)
{
    using namespace treerenderset_detail;
    const TreeInstance& instance = m_Collection->GetTreeInstances()[j];
    const PreparedTreePrototype& prepared = *PreparedPrototypeOf(*m_Collection, instance);
    // Taken before the node is appended, so it is the slot the node is about to get. A mesh tree
    // has exactly one node, and m_LegacyBounds must grow along with m_LegacyNodes to keep the same
    // index valid for both.
    m_InstanceNode[j] = int32_t(m_LegacyNodes.size());
    const Vector3f world = m_Cells.WorldPosition(*m_Collection, j);
    Matrix4x4f matrix;
    // The matrix only moves the tree. Its scale reaches the shader through the property sheet that
    // InjectTrees fills, while the bounds have to be scaled here for culling.
    matrix.SetTranslate(world);
    const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
    const AABB local(Scale(prepared.bounds.m_Center, s), Scale(prepared.bounds.m_Extent, s));
    // Built in place in pool memory, so nothing may delete it; DestroyRenderers calls the
    // destructor by hand and then frees the pool.
    LegacyTreeInstanceRenderer* renderer = new (m_RendererPool->Allocate()) LegacyTreeInstanceRenderer(*this, *m_Collection, &mesh, j);
    renderer->Initialize(matrix, local, renderer->GetMaterial(0), 0, 1, true);
    renderer->SetTreeLayer(std::max(m_Layer, 0));
    renderer->GetRendererData().node.SetLightProbeUsage(1);
    renderer->GetRendererData().node.SetReflectionProbeUsage(1);
    // Has to follow SetLightProbeUsage, since it returns early for a renderer with probe usage 0.
    ApplyBakedProbe(*renderer);
    m_Renderers.push_back(renderer);
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.flags = (instance.widthScale == 0.0f || instance.heightScale == 0.0f) ? kTreeNodeDisabled : 0u;
    node.SetCastShadows(renderer->GetRendererData().node.GetShadowCastingMode());
    m_LegacyNodes.push_back(node);
    // Moves the scaled local box to the tree's place: a centre of (0, 5, 0) for a tree at (100,
    // 20, 50) becomes (100, 25, 50), with the extent unchanged.
    m_LegacyBounds.push_back(AABB(local.m_Center + world, local.m_Extent));
}

// Creates one renderer per mesh renderer of the prototype, plus one for its billboard if it has
// one. They share a wind record and an LOD group, so the levels of a tree switch and sway
// together.
void TreeRenderSet::CreateLODRenderers(uint32_t j, LODGroup& group)
{
    using namespace treerenderset_detail;
    const TreeInstance& instance = m_Collection->GetTreeInstances()[j];
    const PreparedTreePrototype& prepared = *PreparedPrototypeOf(*m_Collection, instance);
    const TreePrototypeDrawData& draw = m_DrawData[size_t(instance.index)];
    // The first of this instance's nodes; the others follow it directly, because they are appended
    // before the next instance is handled. GetFirstLODNode hands this value out.
    m_InstanceNode[j] = int32_t(m_LODNodes.size());
    const Vector3f world = m_Cells.WorldPosition(*m_Collection, j);
    // The renderers use the instance's scale times the prototype's, while the bounds below use the
    // instance's scale alone, as TreeInstanceBox does.
    const Vector3f s(instance.widthScale * prepared.scale.x, instance.heightScale * prepared.scale.y, instance.widthScale * prepared.scale.z);
    const Vector3f boxScale(instance.widthScale, instance.heightScale, instance.widthScale);
    const AABB bounds(Scale(prepared.bounds.m_Center, boxScale), Scale(prepared.bounds.m_Extent, boxScale));
    const bool disabled = instance.widthScale == 0.0f || instance.heightScale == 0.0f;
    const BillboardRenderer* sourceBoard = dynamic_pptr_cast<BillboardRenderer>(Object::IDToPointer(prepared.billboardRenderer));
    const bool hasBillboard = draw.billboardAssetID != 0 && sourceBoard != nullptr;

    int32_t windIndex = -1;
    if (draw.windAssetID != 0)
    {
        TreeWindInstance wind;
        wind.prototype = uint16_t(instance.index);
        wind.bounds = AABB(bounds.m_Center + world, bounds.m_Extent);
        wind.asset = draw.windAsset;
        // The billboard takes up the last level. Four levels with a billboard leave three for
        // meshes; a single level that is the billboard leaves none, and then no mesh sheet is
        // made.
        const int32_t meshLevels = int32_t(group.GetLODs().size()) - (hasBillboard ? 1 : 0);
        if (meshLevels > 0)
            wind.meshSheet = ShaderPropertySheet::Create(kMemShader);
        if (hasBillboard)
            wind.billboardSheet = ShaderPropertySheet::Create(kMemShader);
        windIndex = int32_t(m_WindInstances.size());
        // The copy in the array holds the sheet references from Create, which DestroyRenderers
        // releases. The renderers keep only the index, so the array may grow and move its entries.
        m_WindInstances.push_back(wind);
    }

    LODGroupDescription description;
    group.FillDescription(description);
    // The group's size grows with the largest scaled side. Size 10, width 1.2, height 2 and a
    // prototype scale of (1, 1, 1.5) give 10 * max(1.8, 2) = 20.
    const float size = group.GetSize() * std::max(instance.widthScale * std::max(prepared.scale.x, prepared.scale.z), instance.heightScale * prepared.scale.y);
    const uint32_t groupIndex = m_LODGroupManager != nullptr ? m_LODGroupManager->Add(&group, description, world, size) : 0;

    Matrix4x4f instanceMatrix;
    // The rotation is in radians about the vertical axis.
    instanceMatrix.SetTranslationRotationScale(world, TreeAxisAngle(Vector3f(0, 1, 0), instance.rotation), s);
    // Shared by the mesh and billboard renderers. It reads the world box, the shadow mode and the
    // probe usage from the renderer, so Initialize and the probe settings must be done before it
    // is called.
    const auto appendNode = [&](TreeIntermediateRenderer& renderer, uint32_t mask) {
        ApplyBakedProbe(renderer);
        m_Renderers.push_back(&renderer);
        SceneNode node;
        node.renderer = &renderer;
        node.layer = renderer.GetLayer();
        node.lodDataIndex = m_LODGroupManager != nullptr ? uint16_t(m_LODGroupManager->GetSourceIndex()) : 0;
        // Without a group the mask is zero as well, so the node is not tied to any level.
        node.lodMask = groupIndex != 0 ? uint8_t(mask) : 0;
        node.flags = (groupIndex & kSceneNodeLODGroupMask) | (disabled ? kTreeNodeDisabled : 0u);
        node.SetCastShadows(renderer.GetRendererData().node.GetShadowCastingMode());
        m_LODNodes.push_back(node);
        m_LODBounds.push_back(renderer.GetRendererData().worldAABB);
    };

    for (const TreeLODRendererEntry& entry : draw.lodRenderers)
    {
        const MeshRenderer* source = dynamic_pptr_cast<MeshRenderer>(Object::IDToPointer(entry.renderer));
        if (source == nullptr)
            continue;
        const Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(source->GetSharedMeshID()));
        LODTreeInstanceRenderer* renderer = new (m_RendererPool->Allocate()) LODTreeInstanceRenderer(*this, j, entry.renderer, source->GetSharedMeshID());
        const RendererNodeBlock& from = source->GetRendererData().node;
        // The renderer's own transform applies first, then the scale, rotation and place of the
        // instance. A missing mesh gives an empty box, and the renderer is still made because it
        // resolves the mesh by ID when drawn.
        renderer->Initialize(instanceMatrix * entry.local, mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
                             renderer->GetMaterial(0), 0, from.GetShadowCastingMode(), (from.flags & kRendererReceiveShadows) != 0);
        renderer->SetTreeLayer(std::max(m_Layer, 0));
        // Any probe usage other than 0 becomes 1 here, while the billboard below keeps only usage
        // 1: a source with usage 2 gives 1 for a mesh and 0 for a billboard.
        renderer->GetRendererData().node.SetLightProbeUsage(from.GetLightProbeUsage() != 0 ? 1 : 0);
        renderer->GetRendererData().node.SetReflectionProbeUsage(from.GetReflectionProbeUsage());
        renderer->SetWindIndex(windIndex);
        // The first material alone decides, and only at creation. A renderer without materials has
        // its wind turned off.
        renderer->SetWindDisabled(!HasWindQuality(source->GetMaterialCount() > 0 ? source->GetMaterial(0) : 0));
        appendNode(*renderer, entry.mask);
    }
    if (hasBillboard)
    {
        Matrix4x4f matrix;
        // No rotation goes into the matrix; the renderer receives the angle separately and passes
        // it on with the billboard's parameters.
        matrix.SetTranslationRotationScale(world, Quaternionf(0, 0, 0, 1), s);
        BillboardTreeInstanceRenderer* renderer = new (m_RendererPool->Allocate())
            BillboardTreeInstanceRenderer(*this, j, draw.billboardAsset, instance.widthScale * prepared.scale.x, instance.heightScale * prepared.scale.y,
                                          instance.rotation);
        const RendererNodeBlock& from = sourceBoard->GetRendererData().node;
        renderer->Initialize(matrix, bounds, draw.billboardAsset != nullptr ? draw.billboardAsset->GetMaterialID() : 0, 0, from.GetShadowCastingMode(),
                             (from.flags & kRendererReceiveShadows) != 0);
        renderer->SetTreeLayer(std::max(m_Layer, 0));
        renderer->GetRendererData().node.SetLightProbeUsage(from.GetLightProbeUsage() == 1 ? 1 : 0);
        renderer->SetWindIndex(windIndex);
        const size_t levels = group.GetLODs().size();
        // The billboard shows in the last level only: with four levels the mask is 1 << 3 = 8.
        appendNode(*renderer, levels > 0 ? 1u << ((levels - 1) % 8) : 0u);
    }
}

// Takes down what CreateRenderers built and leaves the set ready for it to run again. The node
// lists go first because they point to the renderers.
void TreeRenderSet::DestroyRenderers()
{
    m_LegacyNodes.clear();
    m_LegacyBounds.clear();
    m_LODNodes.clear();
    m_LODBounds.clear();
    m_InstanceNode.clear();
    for (TreeWindInstance& wind : m_WindInstances)
    {
        if (SpeedTreeWindManager* manager = GetSpeedTreeWindManagerIfExists())
            manager->ReleaseLocalWind(wind.localWind);
        // Gives back the reference from Create. A sheet still set on a renderer depends on the
        // renderer's own reference, which is why the renderers can be destroyed after this.
        for (ShaderPropertySheet* sheet : { wind.meshSheet, wind.billboardSheet })
            if (sheet != nullptr)
                sheet->Release(sheet->GetMemLabel());
    }
    m_WindInstances.clear();
    // The destructors have to run before the pool is deleted, since the pool only frees its blocks
    // and knows nothing of the objects in them.
    for (TreeIntermediateRenderer* renderer : m_Renderers)
        renderer->~TreeIntermediateRenderer();
    m_Renderers.clear();
    if (m_RendererPool != nullptr)
        ORVEX_DELETE(m_RendererPool, kMemTerrain);
    m_RendererPool = nullptr;
    if (m_LODGroupManager != nullptr)
        m_LODGroupManager->Clear();
}

LegacyTreeInstanceRenderer* TreeRenderSet::GetRenderer(uint32_t instance) const
{
    const SceneNode* node = GetNode(instance);
    // The cast holds because GetNode returns nodes from m_LegacyNodes only, and
    // CreateLegacyRenderer is what fills that list.
    return node != nullptr ? static_cast<LegacyTreeInstanceRenderer*>(node->renderer) : nullptr;
}

// Null for LOD trees as well: their value in m_InstanceNode indexes the other node list, so the
// kind must be checked before it is used. The pointer is good until the renderers are recreated.
const SceneNode* TreeRenderSet::GetNode(uint32_t instance) const
{
    if (m_Collection == nullptr || instance >= m_InstanceNode.size() || m_InstanceNode[instance] < 0 ||
        !treerenderset_detail::IsMeshTree(*m_Collection, m_Collection->GetTreeInstances()[instance]))
        return nullptr;
    return &m_LegacyNodes[size_t(m_InstanceNode[instance])];
}

// The counterpart of GetNode for trees that are not mesh trees. It is an index into m_LODNodes, or
// -1 for a mesh tree or an instance without a node.
int32_t TreeRenderSet::GetFirstLODNode(uint32_t instance) const
{
    if (m_Collection == nullptr || instance >= m_InstanceNode.size() || treerenderset_detail::IsMeshTree(*m_Collection, m_Collection->GetTreeInstances()[instance]))
        return -1;
    return m_InstanceNode[instance];
}

void TreeRenderSet::ApplyBakedProbe(TreeIntermediateRenderer& renderer) const
{
    RendererNodeBlock& node = renderer.GetRendererData().node;
    if (node.GetLightProbeUsage() == 0)
        return;
    // Instance i uses probe first + i. With first 200 and count 50, instance 7 gets 207, while
    // instance 50 is out of range and loses both the hint and the flag. The 64-bit comparison
    // keeps a negative count from turning into a large unsigned one.
    if (m_BakedLightProbeFirst >= 0 && int64_t(renderer.GetInstance()) < int64_t(m_BakedLightProbeCount))
    {
        node.lightProbeHint = m_BakedLightProbeFirst + int32_t(renderer.GetInstance());
        node.flags |= kRendererOwnProbeSample;
    }
    else
    {
        node.lightProbeHint = -1;
        node.flags &= ~kRendererOwnProbeSample;
    }
}

void TreeRenderSet::SetBakedLightProbeRange(int32_t first, int32_t count)
{
    // Skips the walk over the renderers when nothing changed. Renderers made later pick the range
    // up as they are created.
    if (first == m_BakedLightProbeFirst && count == m_BakedLightProbeCount)
        return;
    m_BakedLightProbeFirst = first;
    m_BakedLightProbeCount = count;
    for (TreeIntermediateRenderer* renderer : m_Renderers)
        ApplyBakedProbe(*renderer);
}

// Copies the global LOD settings to the set's own manager, which holds only tree groups. A global
// bias of 2 with a factor of 0.5 gives 1; with no global manager the bias counts as 1.
void TreeRenderSet::UpdateLODParameters(int32_t layer)
{
    if (m_LODGroupManager != nullptr)
    {
        const LODGroupManager* global = ::GetLODGroupManager();
        const float bias = global != nullptr ? global->GetLODBias() : 1.0f;
        m_LODGroupManager->SetLODBias(bias * m_LODBiasFactor);
        if (global != nullptr)
        {
            m_LODGroupManager->SetMaximumLODLevel(global->GetMaximumLODLevel());
            m_LODGroupManager->SetFadeDuration(global->GetFadeDuration());
        }
    }
    if (layer == m_Layer)
        return;
    for (TreeIntermediateRenderer* renderer : m_Renderers)
        renderer->SetTreeLayer(layer);
    // The legacy nodes are left out, since InjectTrees sets the layer on the ones it keeps
    // visible.
    for (SceneNode& node : m_LODNodes)
        node.layer = layer;
    // Remembered so that renderers created later start on this layer; the early return above would
    // otherwise skip them.
    m_Layer = layer;
}

void TreeRenderSet::InjectTrees(Camera& camera, const dynamic_array<Light*>& directionalLights, int32_t, int32_t layer, float treeDistance,
                                float billboardDistance, float crossFadeLength)
{
    using namespace treerenderset_detail;
    if (m_Collection == nullptr)
        return;
    // Handled before the test for cells, because a terrain with LOD trees alone has no cells but
    // still needs its renderers.
    if (m_RecreateRenderers)
    {
        DestroyRenderers();
        CreateRenderers();
        m_RecreateRenderers = false;
    }
    else
        RefreshPrototypeDrawData();
    UpdateLODParameters(layer);
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    if (m_Cells.GetRoot() == nullptr)
    {
        m_Cull.meshTrees.clear();
        return;
    }
    // With tree distance 200, billboard distance 50 and fade length 20, meshes are full up to 50
    // and gone at 70. With billboard distance 190 the fade is cut to 10 and ends at 200, so the
    // band never reaches past the tree distance.
    const float billboardStart = std::min(treeDistance, billboardDistance);
    const float crossFade = crossFadeLength < 0.0f ? 0.0f : std::min(crossFadeLength, treeDistance - billboardStart);
    const float fadeEnd = billboardStart + crossFade;
    const Transform* eye = camera.GetGameObjectPtr() != nullptr ? camera.GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    const Vector3f cameraPosition = eye != nullptr ? eye->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f cameraForward = eye != nullptr ? eye->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);

    // The billboard meshes' colours follow the project's colour space.
    if (GetColorSpace() != m_ColorSpace)
    {
        // Has to come before the leaves are copied below: it frees their meshes and empties the
        // list, so the cells are built again in the new colour space.
        DestroyBillboardMeshes();
        m_ColorSpace = GetColorSpace();
    }
    // Last frame's batched leaves keep their meshes only when they are batched again now.
    dynamic_array<TreeCell*> lastBatches(kMemTempAlloc);
    // A copy, because Cull clears the list. A leaf from last frame is marked -1; AddCellBatch sets
    // it back to 1 if it is listed again, and a leaf still at -1 after that loses its mesh.
    lastBatches.assign(m_Cull.billboardLeaves.begin(), m_Cull.billboardLeaves.end());
    for (TreeCell* cell : lastBatches)
        if (cell->inBatch == 1)
            cell->inBatch = -1;
    m_Cells.Cull(*m_Collection, cameraPosition, planes, fadeEnd * fadeEnd, treeDistance * treeDistance, m_Cull);
    for (TreeCell* cell : m_Cull.billboardLeaves)
    {
        AddCellBatch(*cell);
        // Must follow AddCellBatch, because a mesh that has just been built gets its triangles
        // only here.
        m_Atlas->ReorderCellBatch(*cell);
    }
    for (TreeCell* cell : lastBatches)
        if (cell->inBatch == -1)
        {
            cell->DestroyBatchMesh();
            cell->inBatch = 0;
        }
    // Farthest first, so that nearer quads blend over those behind them. The cells give only a
    // rough order, and the stable sort keeps it for equal distances.
    std::stable_sort(m_Cull.singleBillboards.begin(), m_Cull.singleBillboards.end(), [this](uint32_t a, uint32_t b) {
        const auto& instances = m_Collection->GetTreeInstances();
        return instances[a].sqrCameraDistance > instances[b].sqrCameraDistance;
    });

    // The first four directional lights of the terrain's layer light the trees.
    const TreeSheetNames& names = TreeSheetPropertyNames();
    if (ShaderPropertySheet* globals = FindGlobalPropertySheet())
    {
        // Slots without a light stay zero and all four are sent, so no light from an earlier
        // camera remains.
        Vector4f directions[4] = {}, colors[4] = {};
        for (size_t i = 0; i < std::min<size_t>(4, directionalLights.size()); ++i)
        {
            const Light* light = directionalLights[i];
            const Transform* t = light->GetGameObjectPtr() != nullptr ? light->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
            const Vector3f forward = t != nullptr ? t->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
            // Points from the tree towards the light, hence the negated forward axis; w is 0 for a
            // direction.
            directions[i] = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
            // The light's final colour: linear, with its intensity and colour temperature.
            const ColorRGBA& c = light->GetLightData().m_FinalColor;
            colors[i] = Vector4f(c.r, c.g, c.b, c.a);
        }
        globals->SetArray(names.lightDirections, kShaderPropVector, directions, 4);
        globals->SetArray(names.lightColors, kShaderPropVector, colors, 4);
    }
    DrawBillboards(camera, layer, treeDistance);

    // Mesh trees beyond the band, or without a renderer, leave the list (order kept).
    const auto& instances = m_Collection->GetTreeInstances();
    const float fadeEndSq = fadeEnd * fadeEnd;
    auto& visible = m_Cull.meshTrees;
    // From here on, the trees in the list all have a node. The loop below and CollectCullingNodes
    // index with m_InstanceNode unchecked and depend on this.
    visible.erase(std::remove_if(visible.begin(), visible.end(),
                                 [&](uint32_t i) { return i >= m_InstanceNode.size() || m_InstanceNode[i] < 0 || instances[i].sqrCameraDistance >= fadeEndSq; }),
                  visible.end());

    const TimeManager* time = GetTimeManagerIfExists();
    const float now = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    // Read after DrawBillboards, which updates the atlas for this camera.
    const float squashFactor = m_Atlas->ViewParameters().squashFactor;
    for (uint32_t i : visible)
    {
        const TreeInstance& instance = instances[i];
        const PreparedTreePrototype& p = *PreparedPrototypeOf(*m_Collection, instance);
        SceneNode& node = m_LegacyNodes[size_t(m_InstanceNode[i])];
        LegacyTreeInstanceRenderer& renderer = *static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        const Vector3f world = m_Cells.WorldPosition(*m_Collection, i);

        float w = 1.0f;
        // The weight is 1 at the start of the band and 0 at its end. With a band from 50 to 70, a
        // tree at 60 gets 0.5 and one at 65 gets smoothstep(0.25) = 0.156. Without a fade it stays
        // 1, which also avoids dividing by zero.
        if (std::fabs(crossFade) > 1e-6f)
            w = TreeSmooth(std::clamp((fadeEnd - std::sqrt(instance.sqrCameraDistance)) / crossFade, 0.0f, 1.0f));
        // Multiplies two bytes so that a light of 255 leaves the colour unchanged: 200 * 256 >> 8
        // is 200, and with a light of 127 it is 200 * 128 >> 8 = 100. The result is then brought
        // to 0 to 1.
        const auto channel = [](uint8_t c, uint8_t l) { return float((uint32_t(c) * (uint32_t(l) + 1u)) >> 8) / 255.0f; };
        const float color[4] = { channel(instance.color.r, instance.lightmapColor.r), channel(instance.color.g, instance.lightmapColor.g),
                                 channel(instance.color.b, instance.lightmapColor.b), channel(instance.color.a, instance.lightmapColor.a) };
        const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
        const Vector4f wind = ComputeWindZoneForce(GetWindZoneList(), AABB(world, Scale(p.bounds.m_Extent, s)));
        const float k = std::sqrt(wind.x * wind.x + wind.z * wind.z);

        // Bend: a sway from noise scaled by the turbulence, then a lean along the wind.
        const float bend = w * p.bendFactor;
        // The tree's place chooses the part of the noise, so neighbours sway differently, and the
        // time moves the sample along.
        const float nx = PerlinNoise2D(world.x * 0.22f - now * 4.7f, world.x * 9.005f);
        const float nz = PerlinNoise2D(world.z * 0.22f - now * 4.3f, world.z * 9.005f);
        const float a = bend * (kTreePi / 180.0f) * wind.w;
        // The offset and divisor map noise from -0.69 to 0.793 onto 0 to 1, so the sway goes one
        // way from upright, by at most 0.7 of the amplitude about x and 0.5 about z for noise in
        // that range.
        Quaternionf rotation = EulerToQuaternion(Vector3f((nx + 0.69f) / 1.483f * 0.7f * a, 0.0f, (nz + 0.69f) / 1.483f * 0.5f * a), kOrderZXY);
        // The axis is horizontal and at right angles to the wind, so the top leans downwind.
        // Dividing by k gives it the unit length TreeAxisAngle needs, and the test keeps still air
        // from dividing by zero. With bend 1 and a wind of 0.5 the lean is 3.5 degrees.
        if (k > 1e-5f)
            rotation = TreeAxisAngle(Vector3f(wind.z / k, 0.0f, -wind.x / k), bend * 7.0f * (kTreePi / 180.0f) * k) * rotation;
        Matrix4x4f bendMatrix;
        bendMatrix.SetTranslationRotationScale(Vector3f(0, 0, 0), rotation, Vector3f(1, 1, 1));

        ShaderPropertySheet& sheet = renderer.GetSheet();
        sheet.Clear(true);
        // Matches the six values set below; adding one means raising this count. The sheet is
        // refilled completely each time, so nothing from the last camera stays.
        sheet.ReserveProperties(6);
        sheet.SetMatrix(names.bend, bendMatrix);
        sheet.SetVector(names.color, color, kSheetGammaColor);
        const float scale[4] = { instance.widthScale * p.scale.x, instance.heightScale * p.scale.y, instance.widthScale * p.scale.z, 1.0f };
        sheet.SetVector(names.scale, scale);
        const float squash[4] = { cameraForward.x, cameraForward.y, cameraForward.z, p.treeWidth * instance.widthScale * 0.5f * squashFactor };
        sheet.SetVector(names.squashNormal, squash);
        // Never reaches zero, so a tree is not flattened completely: weight 1 gives 1, 0.5 gives
        // 0.52 and 0 gives 0.04.
        sheet.SetFloat(names.squashAmount, w + (1.0f - w) * 0.04f);
        const float windValue[4] = { wind.x, wind.y, wind.z, wind.w };
        sheet.SetVector(names.wind, windValue);
        // Comes last, since a value set afterwards would not be part of the hash.
        sheet.ComputeHash();

        // Only trees at full weight cast and receive shadows.
        RendererNodeBlock& block = renderer.GetRendererData().node;
        const uint32_t casting = w >= 1.0f ? 1u : 0u;
        block.flags = (block.flags & ~(kRendererShadowCastingMask | kRendererReceiveShadows)) | (casting << kRendererShadowCastingShift) |
                      (w >= 1.0f ? kRendererReceiveShadows : 0u);
        // The node has its own copy of the shadow mode, which must agree with the renderer's,
        // because CollectCullingNodes hands out the node.
        node.SetCastShadows(casting);
        node.layer = layer;
    }
}

// inBatch is 0 for a leaf without a mesh, 1 for one in the batch and -1 for one left from last
// frame. Only 0 builds a mesh, so a leaf that stays in view keeps its own and changed trees show
// only after the cells are rebuilt.
void TreeRenderSet::AddCellBatch(TreeCell& cell)
{
    if (cell.inBatch == 0)
    {
        cell.DestroyBatchMesh();
        cell.batchMesh = treerenderset_detail::MakeBillboardMesh("tree billboard");
        m_Atlas->BuildBillboardMesh(m_Cells, m_ColorSpace == 1, *cell.batchMesh, cell.instances.data(), cell.instances.size(), false);
        cell.previousSector = -1; // the triangles are set by the reorder that follows
    }
    cell.inBatch = 1;
}

void TreeRenderSet::DestroyBillboardMeshes()
{
    // Walking the last list is enough: InjectTrees frees the mesh of any leaf that drops out of
    // it, so no other cell holds one.
    for (TreeCell* cell : m_Cull.billboardLeaves)
        if (cell->inBatch != 0)
        {
            cell->DestroyBatchMesh();
            cell->inBatch = 0;
        }
    m_Cull.billboardLeaves.clear();
    if (m_SingleBillboardMesh != nullptr)
        Object::DestroyAndFree(m_SingleBillboardMesh);
    m_SingleBillboardMesh = nullptr;
}

// Draws the leaf batches in the cull's far to near order, then the single billboards as one sorted
// mesh.
void TreeRenderSet::DrawBillboards(Camera& camera, int32_t layer, float treeDistance)
{
    using namespace treerenderset_detail;
    // Update stands first in the condition so that it runs even when there is no material to give
    // the texture to.
    if (m_Atlas->Update(camera) && m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(TreeSheetPropertyNames().mainTex))
        m_BillboardMaterial->SetTexture(TreeSheetPropertyNames().mainTex, m_Atlas->GetCurrentTexture());
    if (m_BillboardProperties == nullptr)
        m_BillboardProperties = ShaderPropertySheet::Create(kMemShader);
    const Transform* eye = camera.GetTransformPtr();
    m_Atlas->SetBillboardCameraParameters(*m_BillboardProperties, eye != nullptr ? eye->GetPosition() : Vector3f(0, 0, 0), treeDistance * treeDistance);
    for (TreeCell* cell : m_Cull.billboardLeaves)
        if (cell->batchMesh != nullptr)
            DrawTreeBillboardMesh(*cell->batchMesh, m_BillboardMaterial, layer, camera, *m_BillboardProperties);
    if (m_Cull.singleBillboards.empty())
        return;
    if (m_SingleBillboardMesh == nullptr)
    {
        m_SingleBillboardMesh = MakeBillboardMesh("");
        // This mesh is refilled whenever single billboards are drawn, unlike the leaf meshes,
        // which last for several frames.
        m_SingleBillboardMesh->MarkDynamic();
    }
    // Takes the indices in the order InjectTrees sorted them.
    m_Atlas->BuildBillboardMesh(m_Cells, m_ColorSpace == 1, *m_SingleBillboardMesh, m_Cull.singleBillboards.data(), m_Cull.singleBillboards.size(),
                                true);
    DrawTreeBillboardMesh(*m_SingleBillboardMesh, m_BillboardMaterial, layer, camera, *m_BillboardProperties);
}

// Appends to both arrays in step, so that entry i of one belongs to entry i of the other. It must
// follow InjectTrees, which filters the mesh list and sets the shadows and layer of the nodes
// copied here. LOD nodes are all added, near or far.
void TreeRenderSet::CollectCullingNodes(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds)
{
    nodes.reserve(nodes.size() + m_Cull.meshTrees.size() + m_LODNodes.size());
    bounds.reserve(bounds.size() + m_Cull.meshTrees.size() + m_LODBounds.size());
    for (uint32_t i : m_Cull.meshTrees)
    {
        const size_t at = size_t(m_InstanceNode[i]);
        nodes.push_back(m_LegacyNodes[at]);
        bounds.push_back(m_LegacyBounds[at]);
    }
    nodes.insert(nodes.end(), m_LODNodes.begin(), m_LODNodes.end());
    bounds.insert(bounds.end(), m_LODBounds.begin(), m_LODBounds.end());
    for (TreeWindInstance& wind : m_WindInstances)
    {
        // Starts a new round of wind updates. A second call with no wind refresh in between would
        // clear lastFlags too, and the trees would then resync as if they had not been drawn.
        wind.lastFlags = wind.flags;
        wind.flags = 0;
    }
}

// Returns the sheet a renderer should use and updates the tree's wind on the first request of a
// round. Later requests from other levels of the same tree reuse the result, so its clocks advance
// once. An index of -1 or a missing asset gives null and valid false.
ShaderPropertySheet* TreeRenderSet::WindSheet(int32_t index, bool billboard, bool& valid)
{
    valid = false;
    if (index < 0 || size_t(index) >= m_WindInstances.size() || m_WindInstances[size_t(index)].asset == nullptr)
        return nullptr;
    TreeWindInstance& wind = m_WindInstances[size_t(index)];
    if ((wind.flags & TreeWindInstance::kUpdated) == 0)
    {
        wind.flags |= TreeWindInstance::kUpdated;
        // A tree that was not drawn last frame takes the record's clocks instead of advancing.
        if ((wind.lastFlags & TreeWindInstance::kUpdated) == 0)
            wind.state.resync = true;
        const SpeedTreeWind* record = GetSpeedTreeWindManager().GetWindForRenderer(wind.state, wind.localWind, wind.bounds, *wind.asset);
        if (record != nullptr)
            wind.flags |= TreeWindInstance::kValid;
        // Both sheets are written together, whichever was asked for, because the update will not
        // run again in this round.
        if (wind.meshSheet != nullptr)
            WriteSpeedTreeWindProperties(*wind.meshSheet, false, record, wind.state);
        if (wind.billboardSheet != nullptr)
            WriteSpeedTreeWindProperties(*wind.billboardSheet, true, record, wind.state);
    }
    valid = (wind.flags & TreeWindInstance::kValid) != 0;
    // May be null even when valid is true, for a tree that has no level of that sort.
    return billboard ? wind.billboardSheet : wind.meshSheet;
}

// Gives a visible renderer its wind sheet for this frame. Legacy trees match neither branch: their
// sheet carries its own wind value, set in InjectTrees.
void TreeRenderSet::RefreshWind(TreeIntermediateRenderer& renderer)
{
    using namespace treerenderset_detail;
    bool valid = false;
    if (renderer.GetKind() == TreeIntermediateRenderer::kLOD)
    {
        LODTreeInstanceRenderer& lod = static_cast<LODTreeInstanceRenderer&>(renderer);
        // No sheet (wind off, no asset) takes the last one away: its frozen values must not draw.
        lod.SetCustomProperties(WindSheet(lod.IsWindDisabled() ? -1 : lod.GetWindIndex(), false, valid));
        // AddAsRenderNode reads this flag to decide on batching, so the wind has to be refreshed
        // before the node is added.
        lod.SetWindActive(valid);
    }
    else if (renderer.GetKind() == TreeIntermediateRenderer::kBillboard)
    {
        BillboardTreeInstanceRenderer& board = static_cast<BillboardTreeInstanceRenderer&>(renderer);
        Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(board.GetMaterial(0)));
        const FastPropertyName quality = TreeSheetPropertyNames().windQuality;
        // Read from the material on each refresh, so a change shows at once; LOD mesh renderers
        // settle this when they are created.
        if (material != nullptr && material->HasProperty(quality))
            board.SetWindQualityOff(material->GetFloat(quality) == 0.0f);
        else
            board.SetWindQualityOff(true);
        const int32_t index = board.IsWindQualityOff() ? -1 : board.GetWindIndex();
        board.SetCustomProperties(WindSheet(index, true, valid));
        // Taken after WindSheet, which may just have moved the clocks on.
        if (board.GetWindIndex() >= 0 && size_t(board.GetWindIndex()) < m_WindInstances.size())
            board.SetWindValue(m_WindInstances[size_t(board.GetWindIndex())].state.times[0]);
    }
}

void UpdateVisibleTreeWind(const SceneNode* nodes, size_t nodeCount, const uint32_t* visible, size_t visibleCount, dynamic_array<uint8_t>& done)
{
    // The array only grows and is never reset here. Several visible lists over the same nodes can
    // share it, so a node seen in more than one is refreshed once; the caller has to clear it for
    // a new round.
    if (done.size() < nodeCount)
        done.resize(nodeCount, uint8_t(0));
    for (size_t k = 0; k < visibleCount; ++k)
    {
        const uint32_t i = visible[k];
        if (i >= nodeCount || done[i] != 0 || nodes[i].renderer == nullptr)
            continue;
        // Every node the terrains give the cull is a tree renderer of some render set.
        TreeIntermediateRenderer& renderer = *static_cast<TreeIntermediateRenderer*>(nodes[i].renderer);
        // Goes through the renderer's own set, so the nodes of several terrains can be mixed in
        // one list.
        renderer.GetSet().RefreshWind(renderer);
        done[i] = 1;
    }
}

// ---- The LOD tree renderers -------------------------------------------------------------------

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderSet& set, uint32_t instance, int32_t sourceRenderer, int32_t mesh)
    : TreeIntermediateRenderer(kLOD, set, instance), m_Source(sourceRenderer), m_MeshID(mesh)
{
}

int32_t LODTreeInstanceRenderer::GetMaterialCount() const
{
    // Resolved from the ID on each call, so a source renderer that has been destroyed gives no
    // materials instead of a dangling pointer.
    const MeshRenderer* source = dynamic_pptr_cast<MeshRenderer>(Object::IDToPointer(m_Source));
    return source != nullptr ? source->GetMaterialCount() : 0;
}

int32_t LODTreeInstanceRenderer::GetMaterial(int32_t index) const
{
    const MeshRenderer* source = dynamic_pptr_cast<MeshRenderer>(Object::IDToPointer(m_Source));
    return source != nullptr && index >= 0 && index < source->GetMaterialCount() ? source->GetMaterial(index) : 0;
}

int32_t LODTreeInstanceRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(m_MeshID));
    if (mesh == nullptr)
        return -1;
    const int32_t index = FillMeshRenderNode(*this, nodes, record, *mesh, nullptr, 0);
    // A tree with active wind may still be instanced but not batched; without wind both are
    // allowed.
    if (index >= 0)
        nodes[index].drawFlags |= kRenderNodeMayInstance | (m_WindActive ? 0u : uint32_t(kRenderNodeMayBatch));
    return index;
}

BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderSet& set, uint32_t instance, BillboardAsset* asset, float width, float height,
                                                             float rotation)
    : TreeIntermediateRenderer(kBillboard, set, instance), m_Asset(asset), m_Width(width), m_Height(height), m_Rotation(rotation)
{
}

int32_t BillboardTreeInstanceRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    // As the billboard renderer: nothing to draw without an asset or with geometry refused at load.
    if (m_Asset == nullptr || !m_Asset->GetData().IsDrawable())
        return -1;
    // The order is fixed by what FillBillboardRenderNode receives: width, height, rotation, then
    // the wind clock that RefreshWind stored.
    const float params[4] = { m_Width, m_Height, m_Rotation, m_WindValue };
    const int32_t index = FillBillboardRenderNode(*this, nodes, record, *m_Asset, params, 0);
    if (index >= 0)
        nodes[index].drawFlags |= kRenderNodeMayBatch;
    return index;
}
