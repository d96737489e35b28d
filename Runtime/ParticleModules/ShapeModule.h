// ShapeModule: where new particles start and in which direction: the emission shape, its radius and arc parameters and the mesh sources.
// Sphere, box, cone, disc and line shapes place new particles; the mesh shapes keep their
// settings and references but place nothing yet (their particles keep the initial module's
// start, and their bounds are the unresolved source's empty box).
// Every random number of the placement comes from the module's four-lane generator, in a fixed
// number and order of draws per group of four particles.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector.h"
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
    // The box (in the system's local space) that covers the shape scaled by scale and what a
    // particle covers along its start direction: travel holds the signed near and far distances.
    // The incoming box is kept only for a type outside the shapes.
    void ComputeBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, const float travel[2]) const;
    // The system's clean-up, and the hooks of a changed or deleted mesh.
    void ForgetMesh();
    void RebuildTriangleTable();
    void UnlinkFromMesh();
    void Reseed(const ParticleSystemSettings& settings);

    // A parameter of the shape ("radius", "arc") and how each particle picks its value.
    struct MultiModeParameter
    {
        static const char* GetTypeString() { return "MultiModeParameter"; }
        // "value", "mode", "spread", "speed"; no alignment inside.
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);

        float value;
        int32_t mode; // 0 random, 1 wrap, 2 bounce, 3 even
        float spread;
        MinMaxCurve speed;
    };
    enum EmitterShape
    {
        kSolidSphere = 0,
        kSphereSurface = 1,
        kSolidHalfSphere = 2,
        kHalfSphereSurface = 3,
        kConeBase = 4,
        kSolidBox = 5,
        kMeshAsset = 6,
        kConeBaseRim = 7,
        kConeBody = 8,
        kConeBodyRim = 9,
        kDisc = 10,
        kDiscRim = 11,
        kLine = 12,
        kMeshRendererSource = 13,
        kSkinnedMeshRendererSource = 14,
        kBoxSurface = 15,
        kBoxEdges = 16,
    };
    enum ParameterMode
    {
        kModeRandom = 0,
        kModeWrap = 1,
        kModeBounce = 2,
        kModeEven = 3, // and every other value
    };

    int32_t type;
    MultiModeParameter radius;
    MultiModeParameter arc;
    float angle;  // cone half-angle, degrees
    float length; // cone body depth
    float boxX, boxY, boxZ;
    int32_t placementMode;
    float randomDirectionAmount;
    float sphericalDirectionAmount;
    bool alignToDirection;
    // Running phases at the end and at the start of the last step: radius in length units, arc
    // in turns. Never wrapped; back to 0 only by a reseed or reset.
    float radiusPhase, radiusPhasePrev;
    float arcPhase, arcPhasePrev;
    // The mesh sources: a mesh, or the renderers whose mesh the shape reads (their transform is
    // then the emitter's). Stored as "PPtr<Mesh>", "PPtr<MeshRenderer>", "PPtr<SkinnedMeshRenderer>".
    PPtr<Object> mesh;
    PPtr<Object> meshRenderer;
    PPtr<Object> skinnedMeshRenderer;
    int32_t meshMaterialIndex;
    float meshNormalOffset;
    float meshScale;
    bool useMeshMaterialIndex;
    bool useMeshColors;
    // The resolved source's bounds in its own space (centre, extent); zero while unresolved.
    Vector3f resolvedMeshCenter;
    Vector3f resolvedMeshExtent;
    Xorshift128x4 random;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(ShapeModulePropertyBindings)
