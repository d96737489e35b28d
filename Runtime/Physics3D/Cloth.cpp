/*
 * Simulates cloth on skinned meshes with the physics kit. Cloth builds a kit cloth from the
 * renderer's welded mesh, feeds it the skinned vertices as targets and limits, and writes the
 * simulated particles back into the same vertex stream. ClothModule3D owns the separate cloth
 * scene and runs the frame: on the main thread it collects and skins the renderers, then a job
 * simulates and writes back, and the end of the frame waits for that job before the results are
 * uploaded. The renderer is reached through a table of hooks, installed at the end, and a lock
 * keeps the job apart from releases that take it.
 */
#include "Runtime/Physics3D/Cloth.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Physics3D/CapsuleCollider.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsKitGlue.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/SphereCollider.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace physx;

namespace Orvex
{
ORVEX_DEFINE_OBJECT_CLASS(Cloth)

namespace
{
// The largest float, used as "no limit". Distances at this value are left unscaled, since
// multiplying them could overflow to infinity.
constexpr float kUnlimited = 3.4028235e38f;

// The hooks are null until installed, so code here tests a hook before calling it and falls back
// to the component's own Transform or to doing nothing.
ClothRendererHooks s_Hooks;
ClothModule3D s_Module;

// Guards releasing cloth actors and the cloth scene against the frame job.
std::recursive_mutex& ClothLock()
{
    // A function-local static is built on the first call, and the language makes that first call
    // thread-safe.
    static std::recursive_mutex s_Lock;
    return s_Lock;
}

// The cloth's own random numbers (xorshift-128, seeded from 1).
struct ClothRandom
{
    uint32_t x = 1, y, z, w;
    // Each word is derived from the one before, so the state is the same at every start and the
    // sequence repeats from run to run.
    ClothRandom()
    {
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    float Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // Keeps the low 23 bits and divides by 2 to the 23rd, which a float holds exactly. The
        // result is at least 0 and below 1: 4194304 gives 0.5.
        return float(w & 0x7FFFFF) * (1.0f / 8388608.0f);
    }
};
// Shared by the cloths, so the numbers one cloth draws depend on how many the others drew before
// it.
ClothRandom s_Random;

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

void ReleaseKitCloth(PxCloth*& cloth)
{
    if (cloth == nullptr)
        return;
    // The fabric is fetched first, because the cloth can't be asked for it once released. Both
    // references are dropped here, and the caller's pointer is cleared so that a second call does
    // nothing.
    PxClothFabric* fabric = cloth->getFabric();
    cloth->release();
    fabric->release();
    cloth = nullptr;
}

// The simulation frame is the renderer's root when it has one, else the component's own Transform.
// Building, feeding and collision updates must agree on it, as particle positions are relative to
// this frame.
Transform* RootOf(GameObject& go)
{
    if (s_Hooks.findRenderer != nullptr && s_Hooks.rootTransform != nullptr)
        if (Component* renderer = s_Hooks.findRenderer(go))
            if (Transform* root = s_Hooks.rootTransform(*renderer))
                return root;
    return go.FindTransform();
}

// The root's world position, rotation and lossy scale: from the renderer's per-frame cache while
// the frame has one (the frame's job reads no Transform), else from the root transform.
struct ClothRootValues
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f lossyScale;
};
// Runs on the main thread and, through the feed, possibly elsewhere, hence the cache comes first.
// Callers get plain values and need not know where they came from.
ClothRootValues RootValuesOf(GameObject& go)
{
    ClothRootValues values;
    if (s_Hooks.findRenderer != nullptr && s_Hooks.transformCache != nullptr)
        if (Component* renderer = s_Hooks.findRenderer(go))
            if (const SkinnedClothTransformCache* cache = s_Hooks.transformCache(*renderer))
            {
                values.position = cache->position;
                values.rotation = cache->rotation;
                values.lossyScale = cache->lossyScale;
                return values;
            }
    Transform& root = *RootOf(go);
    root.GetPositionAndRotation(values.position, values.rotation);
    values.lossyScale = root.GetLossyScale();
    return values;
}

// A sphere collider's world centre (its m_Center through its transform) and its radius, from the
// collider itself, so that a collider with no kit shape at the moment still counts; false when
// the ID names no existing sphere collider.
bool SphereOf(int32_t instanceID, PxVec3& centre, float& radius)
{
    const SphereCollider* collider = PPtr<SphereCollider>::Dereference(instanceID);
    if (collider == nullptr)
        return false;
    // The centre goes through the full transform, scale included, and the radius comes from the
    // collider's own method, so neither needs further scaling by the caller.
    centre = ToKit(collider->GetTransformPtr()->TransformPoint(collider->GetCenter()));
    radius = collider->SphereRadius();
    return true;
}
// A capsule collider's shape pose in the world (its axis the pose's x axis) and scaled
// dimensions; false when the ID names no existing capsule collider.
bool CapsuleOf(int32_t instanceID, PxTransform& pose, CapsuleDimensions& dimensions)
{
    const CapsuleCollider* collider = PPtr<CapsuleCollider>::Dereference(instanceID);
    if (collider == nullptr)
        return false;
    Vector3f position;
    Quaternionf rotation;
    collider->GetShapeWorldPose(position, rotation);
    pose = PxTransform(ToKit(position), ToKit(rotation));
    dimensions = collider->GetDimensions();
    return true;
}

// Plain functions, since the player loop's callbacks and the job system take no object. They
// forward to the single module.
void BeginClothFrameSlot() { s_Module.BeginClothFrame(); }
void EndClothFrameSlot() { s_Module.EndClothFrameIfRendering(); }
void ClothSimulationJob(void* scene) { s_Module.RunFrameJob(static_cast<PxScene*>(scene)); }
} // namespace

void SetClothRendererHooks(const ClothRendererHooks& hooks) { s_Hooks = hooks; }
const ClothRendererHooks& GetClothRendererHooks() { return s_Hooks; }
ClothModule3D& GetClothModule3D() { return s_Module; }

Cloth::Cloth(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Coefficients(label), m_CapsuleColliders(label), m_SphereColliders(label), m_LateNode(this)
{
}

// Takes the lock because the frame job may be simulating this actor. The renderer is not told
// here: that is the part of BeforeComponentDestroyed, which needs the game object.
Cloth::~Cloth()
{
    std::lock_guard<std::recursive_mutex> lock(ClothLock());
    ReleaseKitCloth(m_Cloth);
    m_ParticleCount = m_MeshVertexCount = 0;
}

void Cloth::ResetToDefaults()
{
    m_StretchingStiffness = 1.0f;
    m_BendingStiffness = 0.0f;
    m_UseTethers = m_UseGravity = true;
    m_Damping = 0.0f;
    m_ExternalAcceleration = m_RandomAcceleration = Vector3f(0, 0, 0);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0.0f;
    m_UseContinuousCollision = m_UseVirtualParticles = true;
    m_SolverFrequency = 120.0f;
    m_SleepThreshold = 0.1f;
}

void Cloth::AddToManager()
{
    if (BaseBehaviourManager* manager = GetLateBehaviourManager())
        manager->AddBehaviour(m_LateNode, -1);
    // The skin may have moved far while the cloth was out of the manager. The next feed places the
    // particles on it instead of letting the constraints pull them across.
    m_TeleportOnNextFeed = true;
}

void Cloth::RemoveFromManager()
{
    if (BaseBehaviourManager* manager = GetLateBehaviourManager())
        manager->RemoveBehaviour(m_LateNode);
}

// Clears the renderer's pointer to this cloth, which would otherwise outlive it. ReleaseCloth uses
// it too, so it must tolerate a missing game object, renderer or hook.
void Cloth::BeforeComponentDestroyed()
{
    if (GetGameObjectPtr() != nullptr && s_Hooks.findRenderer != nullptr && s_Hooks.setCloth != nullptr)
        if (Component* renderer = s_Hooks.findRenderer(GetGameObject()))
            s_Hooks.setCloth(*renderer, nullptr);
}

void Cloth::ReleaseCloth()
{
    ReleaseKitCloth(m_Cloth);
    BeforeComponentDestroyed();
    m_ParticleCount = m_MeshVertexCount = 0;
}

// Makes the kit cloth, or revives the one that exists. It can stop at several points and leave
// m_Cloth null, and the other methods accept that state: setters then just store their value, and
// feeding and writing back return at once.
void Cloth::CreateCloth()
{
    if (m_Cloth != nullptr)
    {
        PxScene* scene = s_Module.GetScene();
        m_Cloth->userData = this;
        // A kept actor may have been taken out of its scene, so it is put back before it is woken.
        if (m_Cloth->getScene() == nullptr && scene != nullptr)
            scene->addActor(*m_Cloth);
        if (m_Cloth->isSleeping())
            m_Cloth->wakeUp();
        return;
    }
    ReleaseCloth();
    Component* renderer = s_Hooks.findRenderer != nullptr ? s_Hooks.findRenderer(GetGameObject()) : nullptr;
    if (renderer == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", GetInstanceID());
        return;
    }
    // The renderer learns of the cloth before the mesh is looked at. A cloth that stops below for
    // want of a mesh is still found through its renderer, and RecreateIfMeshChanged can build it
    // once a mesh is set.
    if (s_Hooks.setCloth != nullptr)
        s_Hooks.setCloth(*renderer, this);
    const int32_t mesh = s_Hooks.sharedMeshID != nullptr ? s_Hooks.sharedMeshID(*renderer) : 0;
    if (mesh == 0)
        return;
    Transform& root = *RootOf(GetGameObject());
    // The length is near zero just when all three scales are. A scale of (0, 1, 1) passes.
    if (Magnitude(root.GetLossyScale()) < 1.1920929e-7f)
    {
        WarningStringObject("Cannot initialise Cloth: scale is zero!", GetInstanceID());
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    root.GetPositionAndRotation(position, rotation);
    // Without this, the first LateUpdate would take the distance from an old position as one
    // frame's motion and blow the cloth away.
    m_LastRootPosition = position;
    // Coefficients painted for a source mesh that still exists belong to it: another mesh on the
    // renderer, or the source with another vertex count now, makes them void. A source mesh
    // that is gone tells nothing, and they stay. They are emptied only once the new mesh has
    // been read (below).
    const Mesh* source = m_SourceMesh != 0 ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(m_SourceMesh)) : nullptr;
    const bool coefficientsVoid =
        source != nullptr && (mesh != m_SourceMesh || (m_MeshVertexCount != 0 && m_MeshVertexCount != uint32_t(source->GetVertexCount())));
    ClothWeldedMesh welded;
    const bool extracted = s_Hooks.weldedMesh != nullptr && s_Hooks.weldedMesh(*renderer, welded);
    if (!extracted)
    {
        // Nothing is known of the mesh: the coefficients painted for it stay for the next try.
        ErrorStringObject("Cannot initialize Cloth: Unable to extract collision mesh", GetInstanceID());
        return;
    }
    if (coefficientsVoid)
        m_Coefficients.clear();
    // The whole world scale, shear of a rotated child under a non-uniform parent included.
    BuildFromWeldedMesh(std::move(welded), root.GetWorldScaleMatrix(), rotation, position);
}

// Turns the welded mesh into particles, a fabric and an actor. Welding merges mesh vertices that
// share a position, so there are two index spaces: triangles and coefficients use particle
// indices, while the renderer's streams use mesh vertices, led to particles by m_VertexMap.
void Cloth::BuildFromWeldedMesh(ClothWeldedMesh mesh, const Matrix3x3f& rootScale, const Quaternionf& rootRotation, const Vector3f& rootPosition)
{
    m_SourceMesh = mesh.meshInstanceID;
    // The sizes are read before the vectors are moved from. The mesh ID and vertex count are what
    // RecreateIfMeshChanged compares later, so they are set even if no actor comes of it.
    m_ParticleCount = uint32_t(mesh.positions.size());
    m_MeshVertexCount = uint32_t(mesh.vertexMap.size());
    m_VertexMap = std::move(mesh.vertexMap);
    m_Triangles = std::move(mesh.triangles);
    m_ParticlePositions = std::move(mesh.positions);
    m_BoundsExtentLength = mesh.boundsExtentLength;
    // A triangle with two equal corners goes; the last triangle takes its place.
    for (size_t t = 0; t + 3 <= m_Triangles.size();)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        if (a == b || b == c || a == c)
        {
            std::copy(m_Triangles.end() - 3, m_Triangles.end(), m_Triangles.begin() + std::ptrdiff_t(t));
            // The position t does not advance after a removal, so the triangle moved into the gap
            // is tested as well. With triangles A, B, C and A degenerate, C lands in A's place and
            // is checked next.
            m_Triangles.resize(m_Triangles.size() - 3);
        }
        else
            t += 3;
    }
    ComputeParticleNormals();
    PxScene* scene = s_Module.GetScene();
    const PxVec3 gravity = scene != nullptr ? scene->getGravity() : PxVec3(0, -9.81f, 0);
    m_Coefficients.resize(m_ParticleCount);
    m_HasFixedParticles = false;
    std::vector<PxClothParticle> particles(m_ParticleCount);
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        // The scale is baked into the particles, because the kit's pose holds just a rotation and
        // a position.
        m_ParticlePositions[i] = rootScale.MultiplyVector3(m_ParticlePositions[i]);
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        // The weight is an inverse mass: 0 makes a particle immovable to the solver, so a maximum
        // distance of 0 pins it to the skin.
        particles[i] = PxClothParticle(ToKit(m_ParticlePositions[i]), free ? 1.0f : 0.0f);
        m_HasFixedParticles |= !free;
        anyFree |= free;
    }
    // Also catches a mesh with no particles, which protects the addresses of particles[0] taken
    // below.
    if (!anyFree)
    {
        LogMessage("All cloth particles are fixed so the Cloth component is not initialized", 0, "", __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    PxClothMeshDesc desc;
    // Positions and inverse weights lie interleaved in one array, so both descriptions step by the
    // size of a whole particle. A triangle is three 16-bit indices, 6 bytes.
    desc.points = PxBoundedData{ &particles[0].pos, sizeof(PxClothParticle), m_ParticleCount };
    desc.invMasses = PxBoundedData{ &particles[0].invWeight, sizeof(PxClothParticle), m_ParticleCount };
    desc.triangles = PxBoundedData{ m_Triangles.data(), 6, PxU32(m_Triangles.size() / 3) };
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    PxPhysics* physics = GetPhysicsObject();
    // Gravity is turned into the cloth's own frame, where the particles are. A root rolled by 180
    // degrees about x sees a world gravity of (0, -9.81, 0) as (0, 9.81, 0).
    PxClothFabric* fabric = physics != nullptr ? PxClothFabricCreate(*physics, desc, ToKit(rootRotation).rotateInv(gravity), true) : nullptr;
    if (fabric == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
        return;
    }
    // The component keeps the fabric's first reference: ReleaseKitCloth drops it after the cloth.
    m_Cloth = physics->createCloth(PxTransform(), *fabric, particles.data(), 0);
    if (m_Cloth == nullptr)
    {
        fabric->release();
        return;
    }
    // The pose is set before the collision shapes, and before the actor enters the scene, so that
    // it does not appear at the origin and then jump.
    m_Cloth->setGlobalPose(PxTransform(ToKit(rootPosition), ToKit(rootRotation)));
    SetupCollisionShapes();
    m_Cloth->userData = this;
    if (scene != nullptr)
        scene->addActor(*m_Cloth);
    // Stream pointers from an earlier actor must not survive. WriteBackVertices does nothing until
    // the next feed sets them.
    m_OutPositions = m_OutNormals = nullptr;
    m_OutStride = 0;
    RefreshBounds();
    // Comes last, since the setters pass values to the kit just when the actor exists, and virtual
    // particles and tethers depend on the triangles and on m_HasFixedParticles.
    ApplyParameters();
}

void Cloth::RefreshBounds()
{
    if (m_Cloth == nullptr)
        return;
    // A factor of 1 leaves the kit's box uninflated. The AABB wants a centre and half sizes: 1 to
    // 5 on an axis becomes centre 3, extent 2.
    const PxBounds3 b = m_Cloth->getWorldBounds(1.0f);
    m_Bounds = AABB((FromKit(b.minimum) + FromKit(b.maximum)) * 0.5f, (FromKit(b.maximum) - FromKit(b.minimum)) * 0.5f);
}

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = Clamp01(value);
    if (m_Cloth == nullptr)
        return;
    // The configuration is read, changed and written back, so that its other values stay as the
    // kit has them.
    PxClothStretchConfig config = m_Cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    m_StretchingStiffness = value <= 0.0f ? 0.0f : std::min(value, 1.0f);
    if (m_Cloth == nullptr)
        return;
    // Stretching covers both thread directions of the fabric, so the two phases get the same
    // stiffness.
    for (PxClothFabricPhaseType::Enum type : { PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL })
    {
        PxClothStretchConfig config = m_Cloth->getStretchConfig(type);
        config.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(type, config);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    // Tethers hold free particles near fixed ones, so without a fixed particle they are given
    // stiffness 0 whatever the setting says. The stored setting keeps the user's choice.
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(PxClothTetherConfig(value && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetDamping(float value)
{
    m_Damping = Clamp01(value);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

// Adds one collision sample in the middle of each triangle, so that a small collider can't slip
// between particles. Passing an empty list turns the samples off.
void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    const PxVec3 weight(0.33333334f, 0.33333334f, 0.33333334f);
    std::vector<PxU32> indices;
    if (value)
        for (size_t t = 0; t + 3 <= m_Triangles.size(); t += 3)
            indices.insert(indices.end(), { PxU32(m_Triangles[t]), PxU32(m_Triangles[t + 1]), PxU32(m_Triangles[t + 2]), 0u });
    m_Cloth->setVirtualParticles(PxU32(indices.size() / 4), indices.data(), 1, &weight);
}

// Brings the stored settings into range and hands them to the kit. Loaded data goes straight into
// the fields without passing a setter, so the limits have to be applied here as well. Safe to call
// without an actor: the fields are still clamped.
void Cloth::ApplyParameters()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    m_Damping = Clamp01(m_Damping);
    m_Friction = Clamp01(m_Friction);
    m_CollisionMassScale = std::max(m_CollisionMassScale, 0.0f);
    m_SolverFrequency = std::max(m_SolverFrequency, 1.0f);
    m_SleepThreshold = std::max(m_SleepThreshold, 0.0f);
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    SetDamping(m_Damping);
    if (m_Cloth == nullptr)
    {
        SetUseVirtualParticles(m_UseVirtualParticles);
        return;
    }
    m_Cloth->setLinearInertiaScale(PxVec3(m_WorldAccelerationScale, m_WorldAccelerationScale, m_WorldAccelerationScale));
    m_Cloth->setAngularInertiaScale(PxVec3(m_WorldAccelerationScale, m_WorldAccelerationScale, m_WorldAccelerationScale));
    m_Cloth->setFrictionCoefficient(m_Friction);
    m_Cloth->setCollisionMassScale(m_CollisionMassScale);
    m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    m_Cloth->setSolverFrequency(m_SolverFrequency);
    m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::ComputeParticleNormals()
{
    m_ParticleNormals.assign(m_ParticlePositions.size(), Vector3f(0, 0, 0));
    for (size_t t = 0; t + 3 <= m_Triangles.size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        // Triangles that name a particle outside the array are skipped, not read.
        if (a >= m_ParticlePositions.size() || b >= m_ParticlePositions.size() || c >= m_ParticlePositions.size())
            continue;
        // Not normalised: larger triangles weigh more.
        const Vector3f n = Cross(m_ParticlePositions[b] - m_ParticlePositions[a], m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] = m_ParticleNormals[a] + n;
        m_ParticleNormals[b] = m_ParticleNormals[b] + n;
        m_ParticleNormals[c] = m_ParticleNormals[c] + n;
    }
    for (Vector3f& n : m_ParticleNormals)
        if (SqrMagnitude(n) > 0.0f)
            n = Normalize(n);
}

// Runs once a frame after the other behaviours' updates: it sets the acceleration for the coming
// step, moves the fade along and carries out a wake that AwakeAfterLoad asked for.
void Cloth::LateUpdate()
{
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_Cloth != nullptr)
    {
        Vector3f a = m_ExternalAcceleration;
        // The random factor lies above -1 and goes up to 1, so the acceleration swings both ways
        // about the external one.
        for (int k = 0; k < 3; ++k)
            a[k] += m_RandomAcceleration[k] * (1.0f - 2.0f * s_Random.Next());
        const Vector3f p = RootOf(GetGameObject())->GetPosition();
        if (m_HasFixedParticles)
        {
            // Points against the root's motion, like wind felt by something carried along, and
            // grows with the square of the speed. A root moving 1 along x in 0.1 seconds gives v =
            // -10, and with a scale of 0.5 adds -10 * 10 * 0.5 = -50 on x. A zero time step gives
            // no wind instead of a division by zero.
            const Vector3f v = (m_LastRootPosition - p) * (dt > 0.0f ? 1.0f / dt : 0.0f);
            a = a + v * Magnitude(v) * m_WorldVelocityScale;
        }
        m_LastRootPosition = p;
        m_Cloth->setExternalAcceleration(ToKit(a));
    }
    if (m_Blend != m_BlendTarget)
    {
        // A zero fade time jumps to the target, which also avoids the division below. With a fade
        // time of 0.1 and frames of 0.02 the blend moves by 0.2 a frame and is clamped so it can't
        // overshoot.
        if (m_FadeTime == 0.0f)
            m_Blend = m_BlendTarget;
        else if (m_Blend > m_BlendTarget)
            m_Blend = std::max(m_Blend - dt / m_FadeTime, m_BlendTarget);
        else
            m_Blend = std::min(m_Blend + dt / m_FadeTime, m_BlendTarget);
    }
    if (m_Cloth != nullptr && m_WakeOnNextUpdate && !m_PutToSleep)
        m_Cloth->wakeUp();
    m_WakeOnNextUpdate = false;
}

// Hands the frame's skinned vertices to the kit and remembers the stream for WriteBackVertices.
// The buffers must therefore stay valid until the write-back is done. The positions are taken as
// lying in the root's frame, the same as the particles.
void Cloth::SetSkinnedVertices(void* positions, void* normals, int32_t stride)
{
    if (m_Cloth == nullptr || positions == nullptr)
        return;
    const ClothRootValues root = RootValuesOf(GetGameObject());
    const PxTransform pose(ToKit(root.position), ToKit(root.rotation));
    m_Cloth->setTargetPose(pose);
    // The stream may hold other data between the vectors, so elements are reached by a byte
    // stride.
    auto at = [stride](void* base, uint32_t i) { return reinterpret_cast<Vector3f*>(static_cast<unsigned char*>(base) + size_t(i) * size_t(stride)); };
    const uint32_t n = std::min<uint32_t>(m_MeshVertexCount, uint32_t(m_VertexMap.size()));
    // Puts the particles right on the skin. The same array is passed as current and previous
    // positions, so they have no velocity, and clearing the interpolation stops the change of pose
    // from counting as motion. Copying the particles first keeps their inverse weights.
    if (m_TeleportOnNextFeed || !IsWorldPlaying())
    {
        m_TeleportOnNextFeed = false;
        std::vector<PxClothParticle> copy(m_Cloth->getNbParticles());
        if (PxClothParticleData* data = m_Cloth->lockParticleData())
        {
            std::copy(data->particles, data->particles + copy.size(), copy.begin());
            data->unlock();
        }
        for (uint32_t i = 0; i < n; ++i)
            if (m_VertexMap[i] < copy.size())
                copy[m_VertexMap[i]].pos = ToKit(*at(positions, i));
        m_Cloth->setParticles(copy.data(), copy.data());
        m_Cloth->setGlobalPose(pose);
        m_Cloth->clearInterpolation();
    }
    const Vector3f lossy = root.lossyScale;
    // The limits are spheres, which can't follow a non-uniform scale, so the mean is used: scales
    // (1, 2, 3) give 2, and a maximum distance of 0.1 becomes 0.2.
    const float s = (lossy.x + lossy.y + lossy.z) / 3.0f;
    std::vector<PxClothParticleMotionConstraint> motion(m_Cloth->getNbParticles());
    bool limited = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint16_t k = m_VertexMap[i];
        if (k >= motion.size() || k >= m_Coefficients.size())
            continue;
        // Several mesh vertices may lead to one particle. The last one written decides.
        motion[k].pos = ToKit(*at(positions, i));
        float radius = m_Coefficients[k].maxDistance;
        if (radius < kUnlimited)
        {
            radius *= s;
            limited = true;
        }
        motion[k].radius = radius;
    }
    // During a fade the constraints are set even if no distance is limited, because
    // WriteBackVertices reads the skinned positions back from them.
    if (limited || m_Blend != 1.0f)
        m_Cloth->setMotionConstraints(motion.data());
    else if (m_Cloth->getNbMotionConstraints() != 0)
        m_Cloth->setMotionConstraints(nullptr);
    bool active = false;
    if (normals != nullptr)
    {
        std::vector<PxClothParticleSeparationConstraint> separation(motion.size());
        for (size_t k = 0; k < motion.size(); ++k)
            separation[k] = PxClothParticleSeparationConstraint{ motion[k].pos, motion[k].radius };
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint16_t k = m_VertexMap[i];
            if (k >= separation.size() || k >= m_Coefficients.size())
                continue;
            // A limit on how far a particle may sink behind the skin, made from a large sphere it
            // must stay outside of. With bounds 5, maximum distance 0.2 and sphere distance 0.05,
            // r is 0.4 and g is 0.45. At scale 1 the sphere's centre is 0.45 behind the skin and
            // its surface 0.05 behind it.
            const float r = std::min(m_BoundsExtentLength, 2.0f * m_Coefficients[k].maxDistance);
            const float g = m_Coefficients[k].collisionSphereDistance + r;
            separation[k].pos = separation[k].pos - ToKit(*at(normals, i)) * g;
            if (g < kUnlimited)
            {
                separation[k].radius = s * r;
                active = true;
            }
            else
                separation[k].radius = r;
        }
        if (active)
            m_Cloth->setSeparationConstraints(separation.data());
    }
    // Constraints left from an earlier feed would go on holding the particles to old positions, so
    // they are removed when this feed has none.
    if ((normals == nullptr || !active) && m_Cloth->getNbSeparationConstraints() != 0)
        m_Cloth->setSeparationConstraints(nullptr);
    m_OutPositions = positions;
    m_OutNormals = normals;
    m_OutStride = stride;
}

// Copies the particles into the stream of the last feed. It runs in the frame job after a
// simulation, or straight after the feed when the module is told to finish at once. A disabled
// cloth leaves the skinned vertices as they are.
void Cloth::WriteBackVertices()
{
    if (m_OutPositions == nullptr || m_Cloth == nullptr || !GetEnabled())
        return;
    PxClothParticleData* data = m_Cloth->lockParticleData();
    if (data == nullptr)
        return;
    std::vector<PxClothParticleMotionConstraint> motion;
    if (m_Blend != 1.0f && m_Cloth->getNbMotionConstraints() != 0)
    {
        motion.resize(m_Cloth->getNbMotionConstraints());
        m_Cloth->getMotionConstraints(motion.data());
    }
    auto at = [this](void* base, uint32_t i) { return reinterpret_cast<Vector3f*>(static_cast<unsigned char*>(base) + size_t(i) * size_t(m_OutStride)); };
    m_ParticlePositions.resize(m_Cloth->getNbParticles());
    const uint32_t n = std::min<uint32_t>(m_MeshVertexCount, uint32_t(m_VertexMap.size()));
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint16_t k = m_VertexMap[i];
        if (k >= m_ParticlePositions.size())
            continue;
        Vector3f p = FromKit(data->particles[k].pos);
        if (!motion.empty())
            p = p * m_Blend + FromKit(motion[k].pos) * (1.0f - m_Blend);
        m_ParticlePositions[k] = p;
        *at(m_OutPositions, i) = p;
    }
    if (m_OutNormals != nullptr)
    {
        // Uses the positions just stored, blend included, so the normals fit the surface that is
        // drawn.
        ComputeParticleNormals();
        for (uint32_t i = 0; i < n; ++i)
            if (m_VertexMap[i] < m_ParticleNormals.size())
                *at(m_OutNormals, i) = m_ParticleNormals[m_VertexMap[i]];
    }
    data->unlock();
    // The stream belongs to the renderer's frame: a later step (the renderer not listed, or gone)
    // writes nothing until the next frame hands a stream again.
    m_OutPositions = m_OutNormals = nullptr;
    RefreshBounds();
}

// Decides the numbering of the collision spheres and adds the capsules that join them by index. It
// adds without removing, so it is meant for a newly made cloth.
void Cloth::SetupCollisionShapes()
{
    m_SphereColliderIDs.clear();
    std::vector<std::pair<PxU32, PxU32>> capsules;
    PxVec3 centre;
    float radius = 0.0f;
    auto indexOf = [this](int32_t id) {
        return PxU32(std::find(m_SphereColliderIDs.begin(), m_SphereColliderIDs.end(), id) - m_SphereColliderIDs.begin());
    };
    // A sphere used by several pairs is stored once. Pairs (A, B) and (B, C) give spheres A 0, B
    // 1, C 2 and capsules 0-1 and 1-2. A pair with one live member, or the same collider twice,
    // gives a lone sphere and no capsule.
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const int32_t firstID = pair.first.GetInstanceID(), secondID = pair.second.GetInstanceID();
        const bool firstLive = SphereOf(firstID, centre, radius);
        const PxU32 first = indexOf(firstID);
        if (firstLive && first == m_SphereColliderIDs.size())
            m_SphereColliderIDs.push_back(firstID);
        const bool secondLive = SphereOf(secondID, centre, radius);
        const PxU32 second = indexOf(secondID);
        if (secondLive && second == m_SphereColliderIDs.size())
            m_SphereColliderIDs.push_back(secondID);
        if (firstLive && secondLive && firstID != secondID)
            capsules.emplace_back(first, second);
    }
    PxU32 next = PxU32(m_SphereColliderIDs.size());
    PxTransform pose;
    CapsuleDimensions capsule;
    for (const PPtr<CapsuleCollider>& collider : m_CapsuleColliders)
        if (CapsuleOf(collider.GetInstanceID(), pose, capsule))
        {
            // A capsule collider becomes two spheres, one at each end, numbered after the sphere
            // colliders. With three of those, the first capsule joins 3 and 4.
            capsules.emplace_back(next, next + 1);
            next += 2;
        }
    // The spheres are set first, as a capsule refers to spheres that must already be there.
    UpdateCollisionSpheres();
    for (const auto& [a, b] : capsules)
        m_Cloth->addCollisionCapsule(a, b);
}

// Sends the current sphere positions, in the cloth's frame. The order, sphere colliders first and
// then two for each capsule collider, must match the numbering in SetupCollisionShapes, because
// the kit's capsules keep their indices.
void Cloth::UpdateCollisionSpheres()
{
    if (m_Cloth == nullptr)
        return;
    const ClothRootValues root = RootValuesOf(GetGameObject());
    const PxTransform toCloth = PxTransform(ToKit(root.position), ToKit(root.rotation)).getInverse();
    std::vector<PxClothCollisionSphere> spheres;
    PxVec3 centre;
    float radius = 0.0f;
    for (int32_t id : m_SphereColliderIDs)
        if (SphereOf(id, centre, radius))
            spheres.push_back(PxClothCollisionSphere{ toCloth.transform(centre), radius });
    PxTransform pose;
    CapsuleDimensions capsule;
    for (const PPtr<CapsuleCollider>& collider : m_CapsuleColliders)
        if (CapsuleOf(collider.GetInstanceID(), pose, capsule))
        {
            // The capsule's shape frame has its axis along x.
            const PxTransform m = toCloth * pose;
            const PxVec3 axis = m.q.rotate(PxVec3(1, 0, 0));
            // The ends lie half the length from the middle: a length of 1.4 puts the sphere
            // centres at +0.7 and -0.7 on the axis.
            spheres.push_back(PxClothCollisionSphere{ m.p + axis * (capsule.length * 0.5f), capsule.radius });
            spheres.push_back(PxClothCollisionSphere{ m.p - axis * (capsule.length * 0.5f), capsule.radius });
        }
    m_Cloth->setCollisionSpheres(spheres.data(), PxU32(spheres.size()));
}

void Cloth::ChangeSleepRequests(bool add)
{
    m_SleepRequests += add ? 1 : -1;
    if (m_Cloth == nullptr)
        return;
    if (m_SleepRequests != 0 && !m_Cloth->isSleeping())
    {
        // The flag tells that the sleep was asked for, which keeps LateUpdate from waking the
        // cloth.
        m_PutToSleep = true;
        m_Cloth->putToSleep();
    }
    else if (m_PutToSleep)
    {
        m_PutToSleep = false;
        if (m_Cloth->getScene() != nullptr)
            m_Cloth->wakeUp();
    }
}

void Cloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    ChangeSleepRequests(!enabled);
    if (enabled)
    {
        // The blend starts at 0, the pure skinned pose, and LateUpdate takes it to 1 in a tenth of
        // a second, so switching on shows no jump.
        m_Blend = 0.0f;
        m_BlendTarget = 1.0f;
        m_FadeTime = 0.1f;
        m_TeleportOnNextFeed = true;
        CreateCloth();
    }
    else
    {
        if (m_Cloth != nullptr && m_Cloth->getScene() != nullptr)
            m_Cloth->getScene()->removeActor(*m_Cloth, true);
        ReleaseCloth();
    }
}

void Cloth::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Comes first, so a cloth built further down starts from clamped settings.
    ApplyParameters();
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled())
        ReleaseCloth();
    else if (m_Cloth != nullptr)
        m_WakeOnNextUpdate = true;
    else
        CreateCloth();
    // The count starts afresh from the enabled state. A disabled cloth holds one request, which
    // SetEnabled(true) takes back to 0.
    m_SleepRequests = 0;
    if (!GetEnabled())
        ChangeSleepRequests(true);
}

// Called before a renderer is skinned for the frame, so that the vertex map and the coming stream
// have the same length. Returns true when a rebuild was tried, which does not mean that a kit
// cloth exists afterwards.
bool Cloth::RecreateIfMeshChanged(Component& renderer)
{
    const int32_t mesh = s_Hooks.sharedMeshID != nullptr ? s_Hooks.sharedMeshID(renderer) : 0;
    const uint32_t vertices = s_Hooks.meshVertexCount != nullptr ? s_Hooks.meshVertexCount(renderer) : 0;
    if (mesh == m_SourceMesh && vertices == m_MeshVertexCount)
    {
        // The separation limit follows the mesh's bounds as they are now (a script may set them),
        // read here on the main thread for the feed that follows on the worker.
        AABB bounds;
        if (s_Hooks.meshLocalBounds != nullptr && s_Hooks.meshLocalBounds(renderer, bounds))
            m_BoundsExtentLength = Magnitude(bounds.m_Extent);
        return false;
    }
    // An actor made from the old mesh keeps its particle map, which no longer fits the renderer's
    // vertices (a shorter stream would be written past its end): it is made again from the new one.
    if (m_Cloth != nullptr)
    {
        std::lock_guard<std::recursive_mutex> lock(ClothLock());
        ReleaseCloth();
        m_TeleportOnNextFeed = true;
    }
    CreateCloth();
    return true;
}

// The order of the fields and of the Align calls is the layout of the binary data. Moving one
// would misread what is already saved. The alignment follows groups of bools, which need not end
// on a boundary.
template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency", 0x800000);
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}
ORVEX_DEFINE_BINARY_TRANSFERS(Cloth)

// ---- The cloth module and the frame pipeline --------------------------------------------------------
namespace
{
bool FrameRendersOnValidDevice()
{
    if (!IsRenderingFrame())
        return false;
    const PlayerLoopServices& services = GetPlayerLoopServices();
    // A service that is not provided counts as a valid device.
    return services.isDeviceStateValid == nullptr || services.isDeviceStateValid();
}
} // namespace

// Makes the cloth scene on first use, so a world without cloth has none. Null without the kit's
// physics object or when the scene can't be made, and then the next call tries again.
PxScene* ClothModule3D::GetScene()
{
    if (m_Scene != nullptr)
        return m_Scene;
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr)
        return nullptr;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, 0, 0);
    desc.flags = 0;
    // The kit refuses a scene description without a dispatcher and a filter shader.
    desc.cpuDispatcher = &GetPhysicsJobDispatcher();
    desc.filterShader = &PxDefaultSimulationFilterShader;
    m_Scene = physics->createScene(desc);
    if (m_Scene != nullptr)
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        m_Scene->setGravity(ToKit(manager != nullptr ? manager->GetGravity() : Vector3f(0, -9.81f, 0)));
    }
    return m_Scene;
}

// Reaches just a scene that exists. One made later takes its gravity from the physics manager in
// GetScene.
void ClothModule3D::SetGravity(const Vector3f& gravity)
{
    if (m_Scene != nullptr)
        m_Scene->setGravity(ToKit(gravity));
}

void ClothModule3D::SetSkinnedVertices(Cloth& cloth, void* positions, void* normals, void*, int32_t stride, bool finishNow)
{
    cloth.SetSkinnedVertices(positions, normals, stride);
    // Finishing at once writes the particles back without a simulation step, for a caller that
    // can't wait for the frame's job.
    if (finishNow)
        cloth.WriteBackVertices();
}

bool ClothModule3D::RecreateIfMeshChanged(Cloth& cloth, Component& renderer) { return cloth.RecreateIfMeshChanged(renderer); }

void ClothModule3D::Initialize()
{
    // The kit makes no cloth until its feature is registered.
    if (PxPhysics* physics = GetPhysicsObject())
        physics->registerCloth();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks[kPlayerLoopClothBeginUpdate] = &BeginClothFrameSlot;
    callbacks[kPlayerLoopClothEndUpdate] = &EndClothFrameSlot;
}

// Drops the pointer without releasing the scene. A ReleaseScene afterwards finds nothing to do.
void ClothModule3D::ForgetScene() { m_Scene = nullptr; }

void ClothModule3D::ReleaseScene()
{
    // Waits for a job that is inside the simulation. A job that gets the lock later sees that its
    // scene is no longer m_Scene and leaves.
    std::lock_guard<std::recursive_mutex> lock(ClothLock());
    if (m_Scene == nullptr)
        return;
    m_Scene->fetchResults(false);
    m_Scene->release();
    m_Scene = nullptr;
}

// First half of the frame, on the main thread. The smoothed step is kept up to date even without a
// scene, so that the first cloth doesn't start from an old value.
void ClothModule3D::BeginClothFrame()
{
    if (!FrameRendersOnValidDevice())
        return;
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Evens out uneven frame times, as sudden changes of the step make cloth jitter. The first
    // frame takes its time as it is. After 0.02, a frame of 0.03 gives 0.03 * 0.7 + 0.02 * 0.3 =
    // 0.027.
    m_SmoothedStep = m_SmoothedStep == 0.0f ? dt : dt * 0.7f + m_SmoothedStep * 0.3f;
    m_FrameDeltaTime = dt;
    if (m_Scene == nullptr)
        return;
    // The last frame's job is done before its list is touched again.
    CompleteJobFence(m_Fence);
    m_FrameList.clear();
    if (s_Hooks.collectFrameList != nullptr)
        s_Hooks.collectFrameList(m_FrameList);
    // The listed renderers are skinned here, on the main thread (their skin jobs on job
    // threads, waited for), and their streams handed over before the simulation starts.
    if (!m_FrameList.empty() && s_Hooks.skinFrameList != nullptr)
        s_Hooks.skinFrameList(m_FrameList);
    // Must follow the hand-over of the streams: from here on the job owns the particles and the
    // streams until the fence is completed.
    ScheduleJob(m_Fence, &ClothSimulationJob, m_Scene);
}

// Runs on a job thread. The scene comes as an argument, so that after waiting for the lock it can
// be compared with the module's present one.
void ClothModule3D::RunFrameJob(PxScene* scene)
{
    if (m_FrameList.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(ClothLock());
    if (scene == nullptr || scene != m_Scene)
        return;
    if (m_Scene->getNbActors(PxActorTypeFlag::eCLOTH) != 0)
        SimulateClothScene();
    else
    {
        // The last cloth is gone: the next creation makes a new scene.
        m_Scene->release();
        m_Scene = nullptr;
    }
}

void ClothModule3D::SimulateClothScene()
{
    // Paused or with no time passed, the step is left out, but the particles are still written
    // back below, so the cloth keeps its shape on screen.
    if (IsWorldPlaying() && m_FrameDeltaTime > 0.0f)
    {
        static CompletionTask s_Task;
        CompletionTask& task = s_Task;
        task.Init(*m_Scene);
        m_Scene->simulate(m_SmoothedStep, &task);
        // The task starts with a reference of its own, so it can't complete before simulate has
        // taken hold of it. Giving that up lets it finish with the simulation, and the wait runs
        // other jobs meanwhile, so this thread doesn't block work the kit needs.
        task.removeReference();
        task.WaitHelping();
    }
    m_Scene->fetchResults(true);
    // The actor list stays on the stack below 2,000 bytes; only a crowd of cloths allocates.
    constexpr size_t kStackActors = 2000 / sizeof(PxActor*);
    PxActor* stackActors[kStackActors];
    std::vector<PxActor*> heapActors;
    const PxU32 count = m_Scene->getNbActors(PxActorTypeFlag::eCLOTH);
    PxActor** actors = stackActors;
    // With 8-byte pointers 249 actors take 1,992 bytes and stay on the stack, while 250 take
    // exactly 2,000 and go to the heap.
    if (size_t(count) * sizeof(PxActor*) >= 2000)
    {
        heapActors.resize(count);
        actors = heapActors.data();
    }
    const PxU32 got = m_Scene->getActors(PxActorTypeFlag::eCLOTH, actors, count);
    for (PxU32 i = 0; i < got && i < count; ++i)
        if (Cloth* cloth = static_cast<Cloth*>(actors[i]->userData))
            cloth->WriteBackVertices();
}

void ClothModule3D::EndClothFrame()
{
    if (m_FrameList.empty())
        return;
    // The job writes into the vertex streams, so they may not be uploaded before it is done.
    // Clearing the list afterwards makes a second call in the same frame do nothing.
    CompleteJobFence(m_Fence);
    if (s_Hooks.finishFrameList != nullptr)
        s_Hooks.finishFrameList(m_FrameList);
    m_FrameList.clear();
}

void ClothModule3D::EndClothFrameIfRendering()
{
    // The same test as at the frame's beginning, so the two halves normally run or are skipped
    // together.
    if (FrameRendersOnValidDevice())
        EndClothFrame();
}

namespace
{
// The cast is unchecked. It holds because the findRenderer hook and the frame list supply skinned
// mesh renderers.
SkinnedMeshRenderer& SkinnedRendererOf(Component& renderer) { return static_cast<SkinnedMeshRenderer&>(renderer); }

bool WeldedMeshOfSkinnedRenderer(Component& renderer, ClothWeldedMesh& out)
{
    Mesh* mesh = SkinnedRendererOf(renderer).GetCachedMesh();
    if (mesh == nullptr)
        return false;
    // The extraction fills temporary arrays, and the results are copied into the output's own
    // vectors because the output is kept beyond this call.
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    dynamic_array<uint16_t> vertexMap(kMemTempAlloc);
    if (!ExtractCollisionMesh(*mesh, positions, triangles, vertexMap))
        return false;
    out.meshInstanceID = mesh->GetInstanceID();
    out.meshVertexCount = mesh->GetVertexCount();
    out.positions.assign(positions.begin(), positions.end());
    out.triangles.assign(triangles.begin(), triangles.end());
    out.vertexMap.assign(vertexMap.begin(), vertexMap.end());
    out.boundsExtentLength = Magnitude(mesh->GetBounds().m_Extent);
    return true;
}

// The renderers with a cloth that their manager updates this frame, each brought up to date
// for the frame as it is listed (main thread).
void CollectSkinnedRenderersWithCloth(std::vector<Component*>& list)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    ClothModule* module = GetClothModule();
    if (manager == nullptr || module == nullptr)
        return;
    std::vector<SkinnedMeshRenderer*> renderers;
    manager->CollectRenderersToSkin(renderers);
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        if (renderer->GetCloth() == nullptr)
            continue;
        Cloth& cloth = static_cast<Cloth&>(*renderer->GetCloth());
        // The order matters. A changed mesh is rebuilt before the skinning is prepared, so the
        // stream fits the new vertex map, and the spheres come last, when the cloth they are sent
        // to is the final one.
        module->RecreateIfMeshChanged(cloth, *renderer);
        renderer->PrepareClothSkinning(); // skinned as the frame begins, once the list is made
        module->UpdateCollisionSpheres(cloth);
        list.push_back(renderer);
    }
}

// Main thread, as the frame begins: the skinned renderers' cloth path skins the renderers it
// prepared (the same the list holds) and hands their streams to their cloths.
void SkinSkinnedRenderersWithCloth(const std::vector<Component*>&)
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
}

void FinishSkinnedRenderersWithCloth(const std::vector<Component*>& list)
{
    std::vector<SkinnedMeshRenderer*> renderers;
    renderers.reserve(list.size());
    for (Component* component : list)
        renderers.push_back(&SkinnedRendererOf(*component));
    SkinnedMeshRenderer::UploadClothResults(renderers.data(), renderers.size());
}

bool BoundsOfClothWithKitCloth(const Cloth& cloth, AABB& worldBounds)
{
    // Returning false leaves worldBounds untouched, so the caller can keep using bounds of its
    // own.
    if (cloth.GetKitCloth() == nullptr)
        return false;
    worldBounds = cloth.GetBounds();
    return true;
}
} // namespace

// Connects the cloth code to the skinned mesh renderer. The table is filled locally and then set
// in one go, so no half-filled table is ever in use.
void InstallSkinnedMeshRendererClothHooks()
{
    ClothRendererHooks hooks;
    hooks.findRenderer = [](GameObject& go) -> Component* { return go.QueryComponent<SkinnedMeshRenderer>(); };
    hooks.setCloth = [](Component& renderer, Cloth* cloth) { SkinnedRendererOf(renderer).SetCloth(cloth, cloth); };
    hooks.sharedMeshID = [](Component& renderer) {
        Mesh* mesh = SkinnedRendererOf(renderer).GetCachedMesh();
        // A missing mesh is reported as 0, which CreateCloth takes as "nothing to build yet" and
        // not as an error.
        return mesh != nullptr ? mesh->GetInstanceID() : int32_t(0);
    };
    hooks.meshVertexCount = [](Component& renderer) {
        Mesh* mesh = SkinnedRendererOf(renderer).GetCachedMesh();
        return mesh != nullptr ? uint32_t(mesh->GetVertexCount()) : uint32_t(0);
    };
    hooks.meshLocalBounds = [](Component& renderer, AABB& out) {
        const SkinnedMeshRenderer& r = SkinnedRendererOf(renderer);
        if (r.GetCachedMesh() == nullptr)
            return false;
        out = r.GetMeshLocalBounds();
        return true;
    };
    hooks.weldedMesh = &WeldedMeshOfSkinnedRenderer;
    hooks.rootTransform = [](Component& renderer) { return SkinnedRendererOf(renderer).GetActualRootBone(); };
    hooks.transformCache = [](Component& renderer) { return SkinnedRendererOf(renderer).GetClothTransformCache(); };
    hooks.collectFrameList = &CollectSkinnedRenderersWithCloth;
    hooks.skinFrameList = &SkinSkinnedRenderersWithCloth;
    hooks.finishFrameList = &FinishSkinnedRenderersWithCloth;
    SetClothRendererHooks(hooks);
    SkinnedMeshRenderer::SetClothBoundsQuery(&BoundsOfClothWithKitCloth);
}

void UninstallSkinnedMeshRendererClothHooks()
{
    // An empty table turns the hooks off: frames then list no renderers, and root lookups fall
    // back to the component's own Transform.
    SetClothRendererHooks(ClothRendererHooks());
    SkinnedMeshRenderer::SetClothBoundsQuery(nullptr);
}
} // namespace Orvex
