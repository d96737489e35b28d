#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"


ORVEX_DEFINE_OBJECT_CLASS(ParticleSystemRenderer)

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem), m_RenderMode(kParticleRenderBillboard), m_VelocityScale(0.0f), m_LengthScale(2.0f),
      m_Pivot(0.0f, 0.0f, 0.0f), m_MeshExtent(0.0f), m_ParticleBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::ResetToDefaults()
{
    Renderer::ResetToDefaults();
    m_RenderMode = kParticleRenderBillboard;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_MeshExtent = 0.0f;
}

void ParticleSystemRenderer::TransferSafeRead(transfer::SafeRead& t) { Renderer::TransferSafeRead(t); }
void ParticleSystemRenderer::TransferRemapPPtr(transfer::RemapPPtr& t) { Renderer::TransferRemapPPtr(t); }
void ParticleSystemRenderer::TransferStreamedWrite(transfer::StreamedWrite& t) { Renderer::TransferStreamedWrite(t); }
void ParticleSystemRenderer::TransferStreamedRead(transfer::StreamedRead& t) { Renderer::TransferStreamedRead(t); }
void ParticleSystemRenderer::TransferTypeTree(transfer::TypeTree& t) { Renderer::TransferTypeTree(t); }
void ParticleSystemRenderer::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Renderer::TransferStreamedReadSwapped(t); }

// -1: no node filled.
int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNode*, const VisibleRendererRecord&) { return -1; }

ParticleSystem* ParticleSystemRenderer::GetSystem() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::NotifyVisible()
{
    Renderer::NotifyVisible();
    if (ParticleSystem* system = GetSystem())
        system->OnBecameVisible();
}

void ParticleSystemRenderer::NotifyInvisible()
{
    Renderer::NotifyInvisible();
    if (ParticleSystem* system = GetSystem())
        system->OnBecameInvisible();
}

void ParticleSystemRenderer::SetParticleBounds(const AABB& worldBox)
{
    m_ParticleBounds = worldBox;
    m_RendererData.worldAABB = worldBox;
    if (IsInScene())
        GetRendererKindUpdateTable().MarkTransformDirty(*this);
}

void ParticleSystemRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    const Matrix4x4f world = GetRenderWorldMatrix();
    ApplyWorldMatrix(world, data.frame);
    // The particles' box is already in world space.
    SetWorldAndLocalBounds(m_ParticleBounds, world);
    StoreNodeBounds(data);
}

void ParticleSystemRenderer::PrepareParticleRenderers(BaseRenderer* const*, uint32_t, Camera*, const Matrix4x4f&) {}

void ParticleSystemRenderer::InitializeClass() {}
void ParticleSystemRenderer::CleanupClass() {}
