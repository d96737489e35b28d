// ShapeModule: where new particles start and in which direction: the emission shape, its radius and arc parameters and the mesh sources.
// Sphere, box, cone, disc and line shapes place new particles from their parameters; the mesh
// shapes place them on the triangles of a mesh, of a mesh renderer's mesh or of a skinned mesh
// renderer's mesh in its current pose, tinted by the mesh's colours or its materials' colours.
// Every random number of the placement comes from the module's four-lane generator, in a fixed
// number and order of draws per group of four particles.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"

class Mesh;
class ObjectUserLink;
class SharedMeshData;
struct SkinSnapshot;

// One triangle of a mesh source: its area and corners, and the position of its submesh among
// the selected ones (the index of its colour).
struct MeshTriangle
{
    float area;
    uint16_t index0, index1, index2;
    uint16_t slot;
};
static_assert(sizeof(MeshTriangle) == 12, "a triangle record is twelve bytes");

// Sorts the records by area, largest first, in place; records of equal area end in no set order.
void SortMeshTrianglesByArea(MeshTriangle* triangles, size_t count);

// What a mesh source holds while the system runs: the resolved mesh and the owner's link into
// its user list, the triangle table and the submesh colours, and what one update holds (the
// mesh's shared data, the skinned pose). Never copied: a copy starts unresolved and an
// assignment keeps the target's own.
struct ShapeMeshSource
{
    ShapeMeshSource();
    ShapeMeshSource(const ShapeMeshSource&);
    ShapeMeshSource& operator=(const ShapeMeshSource&) { return *this; }
    ~ShapeMeshSource();

    Mesh* resolvedMesh;
    ParticleSystem* owner;
    ObjectUserLink* userLink; // the owner's; null for a module outside a system
    dynamic_array<MeshTriangle> triangleTable;
    float totalTriangleArea;
    dynamic_array<Color32> submeshColors;
    // The vertex count of the data the table was built from: a mesh's data with fewer vertices
    // is not read.
    uint32_t tableVertexCount;
    SharedMeshData* meshData;
    SkinSnapshot* skinSnapshot;
};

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
    // The system wakes after loading: the owner and its link into a source mesh's user list,
    // the source resolved and its tables built, the generator seeded.
    void ReseedOnAwake(ParticleSystem& system, ObjectUserLink& userLink, const ParticleSystemSettings& settings);
    // The system the module belongs to and its link for a source mesh's user list.
    void SetMeshSourceOwner(ParticleSystem& system, ObjectUserLink& userLink);
    // The source's mesh and box found again, the owner linked to the mesh, the material index
    // clamped to the mesh's submeshes, the tables rebuilt (main thread).
    void ResolveMeshSource();
    // The selected submeshes' colours from the source renderer's materials (main thread).
    void UpdateSubmeshColors();
    bool IsMeshShape() const { return type == kMeshAsset || type == kMeshRendererSource || type == kSkinnedMeshRendererSource; }
    // Whether new particles are placed on the mesh this update.
    bool IsMeshSourceReady() const { return meshSource.resolvedMesh != nullptr && meshSource.meshData != nullptr && !meshSource.triangleTable.empty(); }
    const ShapeMeshSource& GetMeshSource() const { return meshSource; }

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

private:
    // The material index kept within the resolved source's submeshes; nothing while unresolved.
    void ClampMaterialIndex();

    ShapeMeshSource meshSource;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(ShapeModulePropertyBindings)
