/*
 * Keeps the mesh reference of a game object and copies its instance ID into the MeshRenderer
 * beside it. Loading, the arrival of another component and SetSharedMesh push the ID across;
 * removal of the filter pushes 0. With a game object present, each path ends by sending
 * kMeshFilterChanged, after the renderer was updated, so receivers already find the new mesh
 * there.
 */
#include "Runtime/Meshes/Renderers/MeshFilter.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/SafeReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(MeshFilter)

namespace meshfilter_detail
{
MeshRenderer* RendererOf(const MeshFilter& filter)
{
    const GameObject* go = filter.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<MeshRenderer>() : nullptr;
}

// Which component was added is not looked at: AssignMeshToRenderer finds the renderer itself and
// leaves one that already has the right ID alone.
void OnDidAddComponent(void* receiver, int32_t, MessageData&) { static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer(); }
} // namespace meshfilter_detail

MeshFilter::MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

void MeshFilter::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(Mesh* mesh) { SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0); }

void MeshFilter::SetSharedMesh(int32_t meshID)
{
    m_Mesh.SetInstanceID(meshID);
    // Without a game object the ID is only stored; a later AssignMeshToRenderer delivers it.
    if (GetGameObjectPtr() == nullptr)
        return;
    if (MeshRenderer* renderer = meshfilter_detail::RendererOf(*this))
        renderer->SetSharedMesh(meshID);
    SendMessage(Messages::kMeshFilterChanged);
}

void MeshFilter::AssignMeshToRenderer()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    MeshRenderer* renderer = meshfilter_detail::RendererOf(*this);
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    SendMessage(Messages::kMeshFilterChanged);
}

void MeshFilter::BeforeComponentDestroyed()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    MeshRenderer* renderer = meshfilter_detail::RendererOf(*this);
    if (renderer != nullptr && renderer->GetSharedMeshID() != 0)
        renderer->SetSharedMesh(0);
    SendMessage(Messages::kMeshFilterChanged);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh;
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, *this);
    // An unchanged pointer, as on a second call, leaves nothing to hand over.
    if (instance == shared)
        return instance;
    MeshRenderer* renderer = meshfilter_detail::RendererOf(*this);
    if (renderer == nullptr)
    {
        SetSharedMesh(instance);
        return instance;
    }
    // The instance keeps the submesh layout of the mesh it copies.
    const uint16_t first = renderer->GetStaticBatchFirstSubMesh(), count = renderer->GetStaticBatchSubMeshCount();
    // The renderer sees a new mesh pointer here and clears its batch range, which is why the range
    // was read beforehand. Its bounds are then those of the whole mesh, so they are computed again
    // once the range is back.
    SetSharedMesh(instance);
    renderer->SetStaticBatchInfo(first, count);
    renderer->UpdateLocalAABB();
    return instance;
}

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    // The unused-asset collection reads the filter's mesh, not its serialized data.
    RegisterUnusedAssetMarkFunction(GetTypeStatic(), [](Object& object, GenericSlowGarbageCollector& collector) {
        MarkInstanceID(static_cast<const MeshFilter&>(object).GetSharedMeshID(), collector);
    });
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidAddComponent, &meshfilter_detail::OnDidAddComponent,
                                                Component::GetTypeStatic());
}
