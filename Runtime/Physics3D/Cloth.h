// Cloth: a Behaviour that simulates the mesh of the skinned renderer on its game object as kit
// cloth, and the cloth module that runs all cloth in one kit scene of its own, once per rendered
// frame on a worker job (slot 108 schedules it, slot 109 waits for it). The renderer reaches the
// cloth through the ClothModule interface; the cloth reaches the renderer through the hook
// table below, which the renderer library installs. Main thread, except WriteBackVertices, which
// runs on the frame's cloth job.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>
#include <vector>

class CapsuleCollider;
class SphereCollider;
class Transform;
struct SkinnedClothTransformCache;

namespace Orvex
{
struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;
    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

// Two sphere colliders whose spheres the cloth joins into a capsule ("first" and "second").
struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A renderer's mesh welded by position: particle positions (in the mesh's space), three particle
// indices per triangle, and for each mesh vertex its particle.
struct ClothWeldedMesh
{
    int32_t meshInstanceID = 0;
    uint32_t meshVertexCount = 0;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> triangles;
    std::vector<uint16_t> vertexMap;
    float boundsExtentLength = 0.0f; // the length of the mesh's local bounds' extents
};

// What the cloth asks of the skinned mesh renderer (installed by the renderer library; absent,
// no game object has a skinned renderer).
struct ClothRendererHooks
{
    Component* (*findRenderer)(GameObject& gameObject) = nullptr;
    void (*setCloth)(Component& renderer, Cloth* cloth) = nullptr;
    // The renderer's shared mesh, 0 without one.
    int32_t (*sharedMeshID)(Component& renderer) = nullptr;
    uint32_t (*meshVertexCount)(Component& renderer) = nullptr;
    // The renderer's mesh's local bounds; false without a mesh.
    bool (*meshLocalBounds)(Component& renderer, AABB& out) = nullptr;
    bool (*weldedMesh)(Component& renderer, ClothWeldedMesh& out) = nullptr;
    Transform* (*rootTransform)(Component& renderer) = nullptr;
    // The root's values taken at the frame's begin, while the frame has them; else null (the
    // root transform is read instead).
    const SkinnedClothTransformCache* (*transformCache)(Component& renderer) = nullptr;
    // The frame's duties: list the renderers with a cloth, skin them, finish them (main thread).
    void (*collectFrameList)(std::vector<Component*>& list) = nullptr;
    void (*skinFrameList)(const std::vector<Component*>& list) = nullptr;
    void (*finishFrameList)(const std::vector<Component*>& list) = nullptr;
};
void SetClothRendererHooks(const ClothRendererHooks& hooks);
const ClothRendererHooks& GetClothRendererHooks();
// The hooks over SkinnedMeshRenderer: its cloth link, mesh, root, transform cache, and the frame
// list of the renderers with a cloth that its manager updates this frame (the cache filled and
// the collision spheres sent as each is listed, the cache dropped when the frame is finished).
// The listed renderers are skinned into their cloth streams as the frame begins (on the main
// thread, their skin jobs waited for) and handed to their cloths; the frame's job writes the
// simulation back into the streams; finishing uploads them and bounds the renderers by the cloths.
void InstallSkinnedMeshRendererClothHooks();
// Takes them out again: a cloth then finds no renderer.
void UninstallSkinnedMeshRendererClothHooks();

class Cloth : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Cloth, Behaviour)
public:
    static constexpr int32_t kClassID = 183;

    explicit Cloth(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Cloth() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void BeforeComponentDestroyed() override;
    void SetEnabled(bool enabled) override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CreateCloth();
    void ReleaseCloth();
    // Steps 9-22 of the creation from the renderer's welded mesh, in the root's frame.
    void BuildFromWeldedMesh(ClothWeldedMesh mesh, const Matrix3x3f& rootScale, const Quaternionf& rootRotation, const Vector3f& rootPosition);
    void ApplyParameters();
    void SetStretchingStiffness(float value);
    void SetBendingStiffness(float value);
    void SetUseTethers(bool value);
    void SetDamping(float value);
    void SetUseVirtualParticles(bool value);
    void SetSkinnedVertices(void* positions, void* normals, int32_t stride);
    void WriteBackVertices();
    void ComputeParticleNormals();
    // Makes the cloth again when the renderer's mesh changed; otherwise takes the source mesh's
    // current bounds for this frame's feed (main thread, as the renderer is listed).
    bool RecreateIfMeshChanged(Component& renderer);
    void ChangeSleepRequests(bool add);
    // The distinct sphere colliders of the pairs, then a capsule per pair of two and per capsule
    // collider, on a new kit cloth.
    void SetupCollisionShapes();
    // The spheres of the sphere colliders, then two per capsule collider, in the cloth frame.
    void UpdateCollisionSpheres();
    void RefreshBounds();

    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    int32_t GetSleepRequests() const { return m_SleepRequests; }
    float GetBlend() const { return m_Blend; }
    const std::vector<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    // The kit cloth's world bounds, taken after its creation and after every write-back.
    const AABB& GetBounds() const { return m_Bounds; }

    // Serialized settings.
    float m_StretchingStiffness = 1.0f;
    float m_BendingStiffness = 0.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    Vector3f m_ExternalAcceleration = Vector3f(0, 0, 0);
    Vector3f m_RandomAcceleration = Vector3f(0, 0, 0);
    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = true;
    bool m_UseVirtualParticles = true;
    float m_SolverFrequency = 120.0f;
    float m_SleepThreshold = 0.1f;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    // Colliders with a capsule shape, and pairs of colliders with a sphere shape.
    dynamic_array<PPtr<CapsuleCollider>> m_CapsuleColliders;
    dynamic_array<ClothSphereColliderPair> m_SphereColliders;

private:
    physx::PxCloth* m_Cloth = nullptr;
    int32_t m_SourceMesh = 0;
    uint32_t m_ParticleCount = 0;
    uint32_t m_MeshVertexCount = 0;
    std::vector<uint16_t> m_VertexMap;
    std::vector<uint16_t> m_Triangles;
    std::vector<Vector3f> m_ParticlePositions;
    std::vector<Vector3f> m_ParticleNormals;
    std::vector<int32_t> m_SphereColliderIDs; // the distinct sphere colliders of the pairs
    float m_BoundsExtentLength = 0.0f;
    AABB m_Bounds{ Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
    void* m_OutPositions = nullptr;
    void* m_OutNormals = nullptr;
    int32_t m_OutStride = 0;
    float m_Blend = 0.0f;
    float m_BlendTarget = 1.0f;
    float m_FadeTime = 0.1f;
    int32_t m_SleepRequests = 0;
    bool m_PutToSleep = false;
    bool m_WakeOnNextUpdate = false;
    bool m_TeleportOnNextFeed = true;
    bool m_HasFixedParticles = false;
    Vector3f m_LastRootPosition = Vector3f(0, 0, 0);
    BehaviourManagerNode m_LateNode;
};

// The cloth module (installed by the 3D physics module).
class ClothModule3D final : public ClothModule
{
public:
    physx::PxScene* GetScene() override;
    void SetGravity(const Vector3f& gravity) override;
    void SetSkinnedVertices(Cloth& cloth, void* positions, void* normals, void* tangents, int32_t stride, bool finishNow) override;
    bool RecreateIfMeshChanged(Cloth& cloth, Component& renderer) override;
    void EndClothFrame() override;
    void UpdateCollisionSpheres(Cloth& cloth) override { cloth.UpdateCollisionSpheres(); }
    void Initialize() override;
    void ForgetScene() override;
    void ReleaseScene() override;

    // Slot 108's work: schedule the frame's cloth job (when the frame renders on a valid device).
    void BeginClothFrame();
    // Slot 109's work, with its conditions.
    void EndClothFrameIfRendering();
    float GetSmoothedStep() const { return m_SmoothedStep; }
    physx::PxScene* PeekScene() const { return m_Scene; }
    // The job's work (on the worker) on the cloth scene it was scheduled with, public for the
    // pipeline's entry point; a scene released since is left alone.
    void RunFrameJob(physx::PxScene* scene);

private:
    void SimulateClothScene();

    physx::PxScene* m_Scene = nullptr;
    float m_SmoothedStep = 0.0f;
    // The frame's own delta time: a frame of no time (the game paused) steps nothing, however
    // long the smoothed step still is.
    float m_FrameDeltaTime = 0.0f;
    std::vector<Component*> m_FrameList;
    JobFence m_Fence;
};
ClothModule3D& GetClothModule3D();
} // namespace Orvex
