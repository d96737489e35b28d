// ParticleSystemRenderer: the renderer of a particle system's game object, as far as the
// particle update reaches it: its world bounds (set from the system's bounds after every
// update), its visibility, which culls and wakes its system, and the settings the update reads
// (render mode, stretch scales, pivot, mesh extent). Main thread.
//
// Done here: bounds, visibility, the settings the step reads with their defaults.
// Not done here: drawing (no render node: nothing is drawn yet), the stored settings and
// meshes, vertex streams and the geometry jobs.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Renderers/Renderer.h"

class ParticleSystem;

enum ParticleSystemRenderMode : int32_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

class ParticleSystemRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
public:
    // No description of the renderer gives its class ID; it takes the free one after the system's.
    static constexpr int32_t kClassID = 199;

    explicit ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystemRenderer() override;

    void ResetToDefaults() override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- BaseRenderer
    // Nothing is drawn yet.
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    // Also tell the system on the game object.
    void NotifyVisible() override;
    void NotifyInvisible() override;
    void ApplyTransformUpdate(const RendererUpdateData& data) override;

    // The system's particles' box in world space; the renderer's bounds follow it.
    void SetParticleBounds(const AABB& worldBox);
    const AABB& GetParticleBounds() const { return m_ParticleBounds; }

    static void InitializeClass();
    static void CleanupClass();
    // The render loop's batch preparation for a camera's visible particle renderers (nothing
    // to prepare while nothing is drawn).
    static void PrepareParticleRenderers(BaseRenderer* const* renderers, uint32_t count, Camera* camera, const Matrix4x4f& worldToCamera);

    int32_t m_RenderMode;    // ParticleSystemRenderMode
    float m_VelocityScale;   // stretched particles
    float m_LengthScale;
    Vector3f m_Pivot;
    float m_MeshExtent;      // the largest extent of the particle meshes; 0 none

private:
    ParticleSystem* GetSystem() const;

    AABB m_ParticleBounds;
};
