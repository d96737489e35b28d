#include "Runtime/Renderers/Renderer.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Renderer)

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    // The slots keep instance IDs; the stored form is a list of material references.
    dynamic_array<PPtr<Material>> materials(kMemTempAlloc);
    materials.resize_initialized(m_Materials.size(), PPtr<Material>());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i].SetInstanceID(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials");
    m_Materials.resize_initialized(materials.size(), 0);
    for (size_t i = 0; i < materials.size(); ++i)
        m_Materials[i] = materials[i].GetInstanceID();
}
ORVEX_DEFINE_BINARY_TRANSFERS(Renderer)

Renderer::Renderer(MemLabelIdentifier label, ObjectCreationMode mode, RendererType type)
    : Component(label, mode), BaseRenderer(type), m_Materials(label)
{
    // Renderer components blend probes and use reflection probes unless told otherwise.
    m_RendererData.node.SetReflectionProbeUsage(1);
    m_RendererData.node.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    m_RendererData.worldMatrix.SetIdentity();
    m_RendererData.previousWorldMatrix.SetIdentity();
}

Renderer::~Renderer()
{
    // Normally gone already (deactivated before destruction); no messages from a dying object.
    if (IsInScene())
        GetRendererScene().Remove(*this);
}

void Renderer::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    UpdateSceneMembership();
}

void Renderer::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    RemoveFromScene();
}

void Renderer::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UpdateSceneMembership();
}

void Renderer::UpdateSceneMembership()
{
    if (m_Enabled && IsActive())
        AddToScene();
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    if (IsInScene())
        return;
    UpdateTransformInfo();
    GetRendererScene().Add(*this);
    OnAddedToScene();
}

void Renderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    if (IsVisible())
        RendererBecameInvisible();
    GetRendererScene().Remove(*this);
    OnRemovedFromScene();
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    if (GetGameObjectPtr() != nullptr)
        SendMessage(Messages::kBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    if (GetGameObjectPtr() != nullptr)
        SendMessage(Messages::kBecameInvisible);
}

int32_t Renderer::GetLayer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<int32_t>(go->GetLayer()) : 0;
}

int32_t Renderer::GetSubsetIndex(int32_t materialIndex) const
{
    const RendererNodeBlock& block = m_RendererData.node;
    if (block.staticBatchSubMeshCount == 0)
        return materialIndex;
    return block.staticBatchFirstSubMesh + std::min<int32_t>(materialIndex, block.staticBatchSubMeshCount - 1);
}

void Renderer::ResizeMaterials(int32_t count)
{
    m_Materials.resize_initialized(static_cast<size_t>(std::max(count, 0)), 0);
}

void Renderer::SetMaterial(Material* material, int32_t index) { SetMaterialID(material != nullptr ? material->GetInstanceID() : 0, index); }

void Renderer::SetMaterialID(int32_t materialID, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return;
    m_Materials[index] = materialID;
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_RendererData.node.staticBatchFirstSubMesh = firstSubMesh;
    m_RendererData.node.staticBatchSubMeshCount = subMeshCount;
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_RendererData.localAABB = bounds;
    if (m_HasTransformInfo)
        m_RendererData.worldAABB = TransformAABB(bounds, m_RendererData.worldMatrix);
}

void Renderer::UpdateTransformInfo()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    Matrix4x4f world;
    if (transform != nullptr)
        world = transform->GetLocalToWorldMatrix();
    else
        world.SetIdentity();
    SetWorldMatrices(world, m_HasTransformInfo ? m_RendererData.worldMatrix : world);
    m_HasTransformInfo = true;
}

void RegisterRendererClasses()
{
    RegisterObjectClass<Renderer>("Renderer", Renderer::kClassID, ObjectClassOptions{ .isAbstract = true });
}
