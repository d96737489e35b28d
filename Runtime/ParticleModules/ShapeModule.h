// ShapeModule: where new particles start and in which direction: the emission shape, its radius and arc parameters and the mesh sources.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Objects/Object.h"

class ShapeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr int kSerializeVersion = 4;

    ShapeModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Positions and unit directions of the count new particles from firstIndex.
    void PlaceNewParticles(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& storage, EmissionState& emission,
                           const Matrix4x4f& emitter, size_t firstIndex, bool newlyEmitted, size_t count);
    // The per-step advance of the radius and arc phases.
    void AdvancePhases(ParticleUpdateJob& job, float dt);
    // Main thread, before a step: the mesh source's data for this update.
    void PrepareMeshSource(const Matrix4x4f& worldToLocal);
    // The end of an update: what the mesh source held for it goes.
    void ReleaseMeshSource();
    // Widens a procedural box (min, max corners) by the shape's extent.
    void ComputeBounds(Vector3f& boxMin, Vector3f& boxMax) const;
    // The system's clean-up, and the hooks of a changed or deleted mesh.
    void ForgetMesh();
    void RebuildTriangleTable();
    void UnlinkFromMesh();
    void Reseed(const ParticleSystemSettings& settings);

    // A parameter of the shape ("radius", "arc") and how each particle picks its value.
    struct MultiModeParameter
    {
        float value;
        int32_t mode; // 0 random, 1 wrap, 2 bounce, 3 even
        float spread;
        MinMaxCurve speed;
    };
    enum
    {
        kMeshRendererSource = 13,
        kSkinnedMeshRendererSource = 14,
    };

    int32_t type;
    MultiModeParameter radius;
    MultiModeParameter arc;
    bool alignToDirection;
    // The renderers the mesh shapes read (their transform is then the emitter's).
    PPtr<Object> meshRenderer;
    PPtr<Object> skinnedMeshRenderer;
    Xorshift128x4 random;
};
