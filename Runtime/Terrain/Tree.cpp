/*
 * Brings a tree renderer's wind shader properties up to date just before it is drawn.
 * OnWillRenderObject takes one of two paths: with a wind asset that resolves, UpdateSpeedTreeWind
 * computes the tree wind, otherwise the wind zones' force goes into the renderer's own sheet.
 * Renderers of one LOD group whose trees use the same asset share one result, held by a master
 * tree whose wind state, local wind and time stamp stand for the group. The first of them to be
 * rendered at a new time does the work and the others reuse it. The local wind belongs to the wind
 * manager and is handed back on cleanup.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Tree)

namespace tree_detail
{
const FastPropertyName& WindQualityName()
{
    static const FastPropertyName name("_WindQuality");
    return name;
}
const FastPropertyName& LegacyWindName()
{
    static const FastPropertyName name("_Wind");
    return name;
}

// Null for a renderer without a game object as well as for one whose object has no Tree.
Tree* TreeOf(const Renderer& renderer)
{
    const GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Tree>() : nullptr;
}

// The renderers of the group whose trees share the asset, in level order, each once.
void CollectSharingRenderers(const LODGroup& group, int32_t assetID, dynamic_array<Renderer*>& out)
{
    for (const LOD& lod : group.GetLODs())
        for (const LODRendererEntry& entry : lod.renderers)
        {
            Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(entry.renderer));
            // A renderer may be listed in more than one level. Searching the output keeps its
            // first place, so the level order holds and its bounds are not counted twice.
            if (renderer == nullptr || std::find(out.begin(), out.end(), renderer) != out.end())
                continue;
            const Tree* tree = TreeOf(*renderer);
            if (tree != nullptr && tree->GetSpeedTreeWindAssetID() == assetID)
                out.push_back(renderer);
        }
}

// The receiver is cast without a check. That relies on InitializeClass registering these handlers
// under Tree's own type.
void OnWillRenderObjectHandler(void* receiver, int32_t, MessageData&) { static_cast<Tree*>(receiver)->OnWillRenderObject(); }
void OnBecameVisibleHandler(void* receiver, int32_t, MessageData&) { static_cast<Tree*>(receiver)->OnBecameVisible(); }
} // namespace tree_detail

Tree::Tree(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) { ResetRendererWindState(m_WindState); }

Tree::~Tree()
{
    // When CleanupBeforeDestroy has run, the local wind is already back with the manager. This
    // covers a tree destroyed without it. With no manager the pointer is simply dropped.
    if (!HasRunCleanupBeforeDestroy())
        if (SpeedTreeWindManager* manager = GetSpeedTreeWindManagerIfExists())
            manager->ReleaseLocalWind(m_LocalWind);
    m_LocalWind = nullptr;
}

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}
ORVEX_DEFINE_BINARY_TRANSFERS(Tree)

void Tree::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kWillRenderObject, &tree_detail::OnWillRenderObjectHandler, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kBecameVisible, &tree_detail::OnBecameVisibleHandler, nullptr);
}

uint32_t Tree::ComputeMessageMask() const { return Messages::kWillRenderObject.GetMaskBit(); }

void Tree::CleanupBeforeDestroy()
{
    if (GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        {
            renderer->ClearPropertyBlock();
            renderer->SetWindActive(false);
        }
    if (SpeedTreeWindManager* manager = GetSpeedTreeWindManagerIfExists())
        manager->ReleaseLocalWind(m_LocalWind);
    // Nulled so that nothing later in the object's life can use or release the returned wind.
    m_LocalWind = nullptr;
    Component::CleanupBeforeDestroy();
}

void Tree::SetSpeedTreeWindAsset(SpeedTreeWindAsset* asset) { m_SpeedTreeWindAsset.SetInstanceID(asset != nullptr ? asset->GetInstanceID() : 0); }

// Resolved anew on each call, so an asset that is gone or of another type gives null and rendering
// falls back on the wind zones.
SpeedTreeWindAsset* Tree::GetSpeedTreeWindAsset() const { return dynamic_pptr_cast<SpeedTreeWindAsset>(Object::IDToPointer(m_SpeedTreeWindAsset.GetInstanceID())); }

void Tree::OnBecameVisible()
{
    // Seen again while playing: the next wind update starts from the record's clocks instead of
    // integrating over the time it was unseen.
    if (IsWorldPlaying())
        m_WindState.resync = true;
}

void Tree::OnWillRenderObject()
{
    using namespace tree_detail;
    GameObject* go = GetGameObjectPtr();
    Renderer* renderer = go != nullptr ? go->QueryComponent<Renderer>() : nullptr;
    if (renderer == nullptr)
        return;
    // Stays false on the wind zone path: the flag passed to the mesh renderer speaks for the tree
    // wind alone.
    bool active = false;
    if (const SpeedTreeWindAsset* asset = GetSpeedTreeWindAsset())
        active = UpdateSpeedTreeWind(*renderer, *asset);
    else
    {
        Vector4f wind = ComputeWindZoneForce(GetWindZoneList(), renderer->GetWorldBounds());
        ShaderPropertySheet* sheet = renderer->GetPropertySheetForWrite();
        // Cleared before the force is tested, so that a vector from an earlier frame does not
        // linger once the wind has dropped to zero.
        sheet->Clear(true);
        if (wind.x != 0.0f || wind.y != 0.0f || wind.z != 0.0f || wind.w != 0.0f)
        {
            const Transform* transform = go->QueryComponent<Transform>();
            // The force is a world direction and is turned into the tree's space. Only x, y and z
            // are rotated; w is passed on as it is.
            const Vector3f local = transform != nullptr ? transform->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z)) : Vector3f(wind.x, wind.y, wind.z);
            const float value[4] = { local.x, local.y, local.z, wind.w };
            sheet->SetVector(LegacyWindName(), value);
        }
        // Comes after the last change, and also runs when the sheet was only cleared, so the hash
        // matches the contents in both cases.
        sheet->ComputeHash();
    }
    if (MeshRenderer* mesh = dynamic_pptr_cast<MeshRenderer>(renderer))
        mesh->SetWindActive(active);
}

bool Tree::UpdateSpeedTreeWind(Renderer& renderer, const SpeedTreeWindAsset& asset)
{
    using namespace tree_detail;
    // Only the first material decides whether the renderer takes part in the wind.
    Material* material = renderer.GetMaterialCount() > 0 ? dynamic_pptr_cast<Material>(Object::IDToPointer(renderer.GetMaterial(0))) : nullptr;
    if (material == nullptr || !material->HasProperty(WindQualityName()) || material->GetFloat(WindQualityName()) == 0.0f)
    {
        // Valid times start at 0, so -1 differs from them all and forces a fresh update once the
        // material asks for wind again.
        m_LastWindTime = -1.0f;
        renderer.ClearPropertyBlock();
        return false;
    }

    // The master: the group's first mesh renderer whose tree shares the asset, else this tree.
    const int32_t assetID = GetSpeedTreeWindAssetID();
    const LODGroup* group = GetRendererLODGroup(renderer);
    dynamic_array<Renderer*> sharing(kMemTempAlloc);
    if (group != nullptr)
        CollectSharingRenderers(*group, assetID, sharing);
    Tree* master = this;
    Renderer* masterRenderer = &renderer;
    // Billboards are passed over. With two mesh levels and a billboard the first mesh level is
    // master for all three; a group that shares only a billboard leaves this tree as its own
    // master.
    for (Renderer* candidate : sharing)
        if (dynamic_pptr_cast<MeshRenderer>(candidate) != nullptr)
        {
            master = TreeOf(*candidate);
            masterRenderer = candidate;
            break;
        }

    const TimeManager* timeManager = GetTimeManagerIfExists();
    // Outside play the time is a constant 0, so after one update the stamp matches and later calls
    // reuse the sheet until the stamp is reset.
    const float time = IsWorldPlaying() && timeManager != nullptr ? float(timeManager->GetCurTime()) : 0.0f;
    // The stamp compared is the master's. If the second level renders first at time 5, it fills
    // the first level's sheet and stamps 5; a billboard rendered next at time 5 skips straight to
    // the copy below.
    if (time != master->m_LastWindTime)
    {
        AABB bounds;
        // The union of the sharing renderers' bounds does not depend on which of them triggered
        // the update.
        if (sharing.empty())
            bounds = renderer.GetWorldBounds();
        else
        {
            MinMaxAABB box;
            for (Renderer* member : sharing)
            {
                const AABB memberBounds = member->GetWorldBounds();
                box.Encapsulate(memberBounds.GetMin());
                box.Encapsulate(memberBounds.GetMax());
            }
            bounds = box.ToAABB();
        }
        master->m_WindState.resync = m_WindState.resync;
        const SpeedTreeWind* wind =
            GetSpeedTreeWindManager().GetWindForRenderer(master->m_WindState, master->m_LocalWind, bounds, asset);
        // True just for a billboard that is its own master. A mesh master gets the full set, from
        // which the billboards' simple sheets are copied further down.
        const bool simple = master == this && dynamic_pptr_cast<BillboardRenderer>(masterRenderer) != nullptr;
        ShaderPropertySheet* sheet = masterRenderer->GetPropertySheetForWrite();
        SetupSpeedTreeWindProperties(*sheet, simple);
        WriteSpeedTreeWindProperties(*sheet, simple, wind, master->m_WindState);
        master->m_LastWindTime = time;
    }

    const ShaderPropertySheet* masterSheet = masterRenderer->GetRendererData().node.customProperties;
    if (masterSheet == nullptr || masterSheet->IsEmpty())
        return false;
    BillboardRenderer* billboard = dynamic_pptr_cast<BillboardRenderer>(&renderer);
    if (master != this)
    {
        // A billboard needs the simple layout, so it gets a sheet of its own. A mesh renderer can
        // use the master's sheet directly.
        if (billboard != nullptr)
        {
            ShaderPropertySheet* own = renderer.GetPropertySheetForWrite();
            CopySpeedTreeWindToSimpleSheet(*own, *masterSheet);
            own->ComputeHash();
        }
        else if (dynamic_pptr_cast<MeshRenderer>(&renderer) != nullptr)
            renderer.SetCustomProperties(const_cast<ShaderPropertySheet*>(masterSheet));
    }
    // Taken from the master's state, since that is the one the update advanced, even when this
    // tree is not the master.
    if (billboard != nullptr)
        billboard->SetWindValue(master->m_WindState.times[0]);
    // The answer is read back from the master's sheet, so renderers that reused the result report
    // the same as the one that computed it.
    return masterSheet->GetFloat(0) == 1.0f;
}
