/*
 * Turns the prefabs of a terrain's tree prototypes into records that can be drawn, and keeps the
 * placed instances consistent with the prototype list. PreparePrototypes rebuilds the records,
 * Prepare fills each from its prefab, and the owner then tells its users. Records and prototypes
 * run parallel, so a refused prefab keeps its record, marked kTreeKindNone, and an instance's
 * index means the same in both lists. The records hold raw pointers to material copies, which have
 * to be destroyed explicitly before a record is freed.
 */
#include "Runtime/Terrain/TreeCollection.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace treecollection_detail
{
// The format must contain exactly one %s, which receives the prefab's name. The prefab's ID goes
// along as the context of the message.
void WarnAboutPrefab(const char* format, const GameObject& prefab)
{
    const core::string message = FormatString(format, prefab.GetName());
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeScriptingWarning, prefab.GetInstanceID());
}

// A renderer's material list: none, or an entry that does not resolve, refuses the tree.
bool ValidateMaterials(const Renderer& renderer, const GameObject& prefab)
{
    // Tested apart from the loop, which would accept an empty list.
    if (renderer.GetMaterialCount() == 0)
    {
        WarnAboutPrefab("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    // Stops at the first material that does not resolve, so a renderer causes at most one warning.
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
        if (PPtr<Material>::Dereference(renderer.GetMaterial(i)) == nullptr)
        {
            WarnAboutPrefab("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    return true;
}

// Takes the pointer by reference and nulls it, so that destroying the same slot again does
// nothing. ReleasePreparedMaterials followed by DestroyPreparedPrototypes depends on this.
void DestroyMaterialCopy(Material*& material)
{
    if (material != nullptr)
        Object::DestroyAndFree(material);
    material = nullptr;
}

// Material i's billboard set-up: its base colour and cut-off, fresh copies for the renderers and
// for the imposter atlas (the latter on the shader's billboard shader); false when the shader has
// none.
bool SetupBillboardMaterial(PreparedTreePrototype& prepared, size_t i, Material& material)
{
    // Prepare sizes the arrays before calling. An index beyond them has nothing to fill and counts
    // as success.
    if (i >= prepared.materials.size())
        return true;
    static const FastPropertyName kColor("_Color"), kCutoff("_Cutoff"), kHalfOverCutoff("_HalfOverCutoff"), kBendTree("_TerrainEngineBendTree");
    prepared.baseColors[i] = material.HasProperty(kColor) ? material.GetColor(kColor) : ColorRGBA(1, 1, 1, 1);
    // A cut-off of 0.25 gives 0.5 / 0.25 = 2. Without the property the value is 1, the same as for
    // a cut-off of 0.5.
    prepared.halfOverCutoff[i] = material.HasProperty(kCutoff) ? 0.5f / material.GetFloat(kCutoff) : 1.0f;
    // The slot is emptied before it is overwritten, otherwise an earlier copy would leak.
    DestroyMaterialCopy(prepared.materials[i]);
    prepared.materials[i] = Material::CreateMaterialFromMaterial(&material, kHideAndDontSave);
    DestroyMaterialCopy(prepared.imposterMaterials[i]);
    prepared.imposterMaterials[i] = Material::CreateMaterialFromMaterial(&material, kHideAndDontSave);
    Shader* shader = material.GetShader();
    Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    // Both copies exist by now, so a material without a billboard shader still leaves something to
    // draw with. Its imposter copy keeps the source's shader.
    if (billboard == nullptr || prepared.imposterMaterials[i] == nullptr)
        return false;
    Material& imposter = *prepared.imposterMaterials[i];
    imposter.SetShader(billboard);
    // Written explicitly because the source material may lack these properties, in which case the
    // defaults chosen above, white and 1, have to reach the imposter.
    imposter.SetColor(kColor, prepared.baseColors[i]);
    imposter.SetFloat(kHalfOverCutoff, prepared.halfOverCutoff[i]);
    Matrix4x4f identity;
    identity.SetIdentity();
    imposter.SetMatrix(kBendTree, identity);
    return true;
}
} // namespace treecollection_detail

using namespace treecollection_detail;

template<class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(prefab, "prefab");
    transfer.Transfer(bendFactor, "bendFactor");
}
TERRAIN_INSTANTIATE_TRANSFER(TreePrototype)

template<class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(widthScale, "widthScale");
    transfer.Transfer(heightScale, "heightScale");
    transfer.Transfer(rotation, "rotation");
    // The colours keep their byte order in data of the other byte order.
    transfer.Transfer(color, "color");
    transfer.Transfer(lightmapColor, "lightmapColor");
    transfer.Transfer(index, "index");
}
TERRAIN_INSTANTIATE_TRANSFER(TreeInstance)

void PreparedTreePrototype::DestroyMaterials()
{
    // The arrays keep their sizes and are left with null entries, so a reader has to test the
    // pointer and not just the index.
    for (Material*& material : imposterMaterials)
        DestroyMaterialCopy(material);
    for (Material*& material : materials)
        DestroyMaterialCopy(material);
}

// The owner may be null: messages then carry 0 as their context and no users are told.
TreeCollection::TreeCollection(TerrainData* owner)
    : m_Owner(owner), m_TreePrototypes(kMemTerrain), m_TreeInstances(kMemTerrain), m_PreparedPrototypes(kMemTerrain)
{
}

TreeCollection::~TreeCollection() { DestroyPreparedPrototypes(); }

template<class TransferFunction>
void TreeCollection::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_TreeInstances, "m_TreeInstances");
    transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
}
// The template's body is in this source file, so each transfer type used elsewhere needs its
// instantiation here. A new type without one fails to link.
template void TreeCollection::TransferFields(transfer::StreamedWrite& transfer);
template void TreeCollection::TransferFields(transfer::StreamedRead& transfer);
template void TreeCollection::TransferFields(transfer::StreamedReadSwapped& transfer);
template void TreeCollection::TransferFields(transfer::RemapPPtr& transfer);
template void TreeCollection::TransferFields(transfer::TypeTree& transfer);
template void TreeCollection::TransferFields(transfer::SafeRead& transfer);

void TreeCollection::ValidateInstances()
{
    // Collects the distinct bad indices in ascending order. With three prototypes, trees of index
    // 7, -1 and 7 are all removed, but there are two errors, for -1 and then 7.
    std::set<int32_t> removed;
    const int32_t prototypeCount = int32_t(m_TreePrototypes.size());
    // The index advances only past a tree that stays. An erase moves the next tree into the same
    // slot, and stepping on would skip it.
    for (size_t i = 0; i < m_TreeInstances.size();)
    {
        TreeInstance& tree = m_TreeInstances[i];
        // Written so that a NaN component becomes 0.
        for (int axis = 0; axis < 3; ++axis)
            tree.position[axis] = tree.position[axis] > 0.0f ? (tree.position[axis] < 1.0f ? tree.position[axis] : 1.0f) : 0.0f;
        // With no prototypes at all every index is out of range, so the whole list is emptied.
        if (tree.index < 0 || tree.index >= prototypeCount)
        {
            // Recorded before the erase, after which the reference names another tree or nothing.
            removed.insert(tree.index);
            m_TreeInstances.erase(m_TreeInstances.begin() + i);
            continue;
        }
        ++i;
    }
    const int32_t context = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    for (int32_t index : removed)
    {
        const core::string message = FormatString("Tree removed: invalid prototype %d", index);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, context);
    }
}

void TreeCollection::DestroyPreparedPrototypes()
{
    for (PreparedTreePrototype* prepared : m_PreparedPrototypes)
    {
        // Deleting the record frees its arrays but not the materials they point to, so these go
        // first.
        prepared->DestroyMaterials();
        ORVEX_DELETE(prepared, kMemTerrain);
    }
    m_PreparedPrototypes.clear();
}

void TreeCollection::ReleasePreparedMaterials()
{
    // The records stay, with their kind, bounds and proportions. The copies come back with the
    // next PreparePrototypes.
    for (PreparedTreePrototype* prepared : m_PreparedPrototypes)
        prepared->DestroyMaterials();
}

void TreeCollection::PreparePrototypes()
{
    DestroyPreparedPrototypes();
    const int32_t context = m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
    // All records are created before any is filled, so the list has its full length even where a
    // prefab is missing. Such a record keeps its defaults: prefab 0 and kTreeKindNone.
    for (size_t j = 0; j < m_TreePrototypes.size(); ++j)
        m_PreparedPrototypes.push_back(ORVEX_NEW(PreparedTreePrototype, kMemTerrain)());
    for (size_t j = 0; j < m_TreePrototypes.size(); ++j)
    {
        const TreePrototype& prototype = m_TreePrototypes[j];
        GameObject* prefab = prototype.prefab;
        if (prefab == nullptr)
        {
            LogMessage("A tree couldn't be loaded because the prefab is missing.", 0, __FILE__, __LINE__, kLogModeError, context);
            continue;
        }
        Prepare(*m_PreparedPrototypes[j], *prefab, m_IgnorePrefabScale, prototype.bendFactor);
    }
    // Comes last, when the new records are complete. The old ones were deleted above, so whatever
    // a user derived from them is stale, also when the new list is empty.
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(kFlushAllRenderers);
}

void TreeCollection::Prepare(PreparedTreePrototype& prepared, GameObject& prefab, bool useUnitScale, float bendFactor)
{
    // Written first so that each early return below leaves a record that names its prefab but is
    // unusable. Other fields are not reset here, so callers pass a fresh record.
    prepared.prefab = prefab.GetInstanceID();
    prepared.kind = kTreeKindNone;
    MeshFilter* filter = prefab.QueryComponent<MeshFilter>();
    Renderer* renderer = prefab.QueryComponent<Renderer>();
    LODGroup* lodGroup = prefab.QueryComponent<LODGroup>();
    // An LODGroup takes precedence: a prefab that also has a mesh filter and renderer is still
    // prepared as an LOD tree.
    if (lodGroup != nullptr)
    {
        int32_t billboard = 0;
        const dynamic_array<LOD>& lods = lodGroup->GetLODs();
        for (size_t level = 0; level < lods.size(); ++level)
            for (const LODRendererEntry& entry : lods[level].renderers)
            {
                // An entry that does not resolve matches neither cast below and so refuses the
                // tree, just like a renderer of a foreign type.
                Object* object = DereferenceInstanceID(entry.renderer);
                if (MeshRenderer* mesh = dynamic_pptr_cast<MeshRenderer>(object))
                {
                    if (!ValidateMaterials(*mesh, prefab))
                        return;
                }
                else if (BillboardRenderer* board = dynamic_pptr_cast<BillboardRenderer>(object))
                {
                    // With three levels only level 2 passes, as 2 + 1 = 3.
                    if (level + 1 != lods.size())
                    {
                        WarnAboutPrefab("The tree %s couldn't be instanced because billboard can only appear as the last LOD.", prefab);
                        return;
                    }
                    // If the last level lists several billboards, the last one listed is recorded.
                    billboard = board->GetInstanceID();
                }
                else
                {
                    WarnAboutPrefab("The tree %s couldn't be instanced because one of its LODs contains renderer of type other than MeshRenderer and "
                                    "BillboardRenderer.",
                                    prefab);
                    return;
                }
            }
        const MinMaxAABB box = lodGroup->CalculateBounds();
        const float inf = std::numeric_limits<float>::infinity();
        // A box that has taken in no point is still inverted, with its minimum at plus infinity
        // and its maximum at minus infinity. It has no finite centre, so it must not reach ToAABB.
        const bool empty = (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
                           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
        if (empty)
        {
            WarnAboutPrefab("The tree %s couldn't be instanced because bounds could not be determined.", prefab);
            return;
        }
        prepared.bounds = box.ToAABB();
        // Set only after every check has passed. An LOD tree gets no material copies and keeps the
        // default proportions and bend factor.
        prepared.kind = kTreeKindLOD;
        prepared.lodGroup = lodGroup->GetInstanceID();
        prepared.billboardRenderer = billboard;
    }
    else
    {
        Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
        if (filter == nullptr || renderer == nullptr || mesh == nullptr)
        {
            WarnAboutPrefab("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.", prefab);
            return;
        }
        if (!ValidateMaterials(*renderer, prefab))
            return;
        prepared.kind = kTreeKindMesh;
        prepared.mesh = mesh->GetInstanceID();
        const size_t count = size_t(renderer->GetMaterialCount());
        // The four arrays get the same length, so one index names the same material in each of
        // them.
        prepared.halfOverCutoff.resize(count, 1.0f);
        prepared.materials.resize(count, nullptr);
        prepared.baseColors.resize(count, ColorRGBA(1, 1, 1, 1));
        prepared.imposterMaterials.resize(count, nullptr);
        // A material without a billboard shader brings a warning, but the tree stays usable and
        // the remaining materials are still set up.
        for (size_t i = 0; i < count; ++i)
            if (Material* material = PPtr<Material>::Dereference(renderer->GetMaterial(int32_t(i))); material != nullptr &&
                                                                                                       !SetupBillboardMaterial(prepared, i, *material))
                WarnAboutPrefab("The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.", prefab);
        const AABB& bounds = mesh->GetBounds();
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        prepared.bounds = bounds;
        // The top is measured from the prefab's origin, the height from the bottom of the box. A
        // box with centre y 6 and half height 5 has its top at 11 but a height of 10.
        prepared.treeTop = c.y + e.y;
        prepared.treeHeight = 2.0f * e.y;
        // The farthest the box reaches from the vertical axis through the origin. With centre x 1
        // and half width 2 the sides lie at -1 and 3, so the reach is 3, more than the half width.
        const float reachX = std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x));
        const float reachZ = std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z));
        // The larger reach counts, so the width holds for either horizontal direction. A reach of
        // 3 gives 5.7, slightly less than the full 6.
        prepared.treeWidth = 1.9f * std::max(reachX, reachZ);
        prepared.treeAspect = prepared.treeWidth / prepared.treeHeight;
        prepared.bendFactor = bendFactor;
    }
    const Transform* transform = prefab.QueryComponent<Transform>();
    prepared.scale = useUnitScale || transform == nullptr ? Vector3f(1, 1, 1) : transform->GetLossyScale();
    // The scale is applied here, for both kinds of tree, after the proportions were taken. Those
    // therefore stay in the mesh's own units.
    prepared.bounds.m_Center = Scale(prepared.bounds.m_Center, prepared.scale);
    prepared.bounds.m_Extent = Scale(prepared.bounds.m_Extent, prepared.scale);
}
