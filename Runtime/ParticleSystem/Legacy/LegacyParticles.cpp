/*
 * Emits, ages, moves, collides and removes simple particles, and hooks that work into the player
 * loop and scene loading. Active emitters sit in one linked list, and UpdateAllEmitters walks it
 * once per call. Each emitter adds new particles through its ellipsoid or mesh shape, then hands
 * its particle array and info block to the animator, the world collider and finally the renderer's
 * bounds. That order matters: the animator restarts the bounds and moves the particles, and the
 * collider traces back along that move. Four shared random streams, reseeded on scene load, feed
 * the draws, so the number and order of draws shape the results.
 */
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(ParticleEmitter)
ORVEX_DEFINE_OBJECT_CLASS(EllipsoidParticleEmitter)
ORVEX_DEFINE_OBJECT_CLASS(ParticleAnimator)
ORVEX_DEFINE_OBJECT_CLASS(MeshParticleEmitter)
ORVEX_DEFINE_OBJECT_CLASS(WorldParticleCollider)

namespace legacyparticles_detail
{
constexpr float kTwoPi = 6.2831853f;
// Fixed seeds, one per stream, so that the draws after a reseed repeat from run to run.
constexpr uint32_t kSeeds[4] = { 5, 3, 4, 2 };

// Separate streams keep one use from shifting another: an extra animator draw does not change what
// the emitters draw next.
Xorshift128 s_Random[4];
// The emitter list: oldest first, a sentinel closing the ring.
ParticleEmitter* s_First = nullptr;
ParticleEmitter* s_Last = nullptr;

// A random value between a and b drawn as r.
inline float Between(float a, float b, float r) { return a * r + b * (1.0f - r); }

// The rotation alone, without the scale; the mesh emitter brings the scale in as a matrix of its
// own.
Matrix3x3f RotationMatrix(const Transform& t)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(t.GetRotation(), m);
    return m;
}

// A direction uniform on the sphere scaled by the cube root of a draw, per axis.
Vector3f RandomInSphere(Xorshift128& random)
{
    // A height uniform in -1 to 1 together with a uniform angle gives points spread evenly over
    // the sphere, without crowding at the poles.
    const float z = 1.0f - 2.0f * random.NextFloat();
    const float angle = (1.0f - random.NextFloat()) * kTwoPi;
    // The cube root evens out the density over the volume: a draw of 0.125 gives radius 0.5, and
    // the half-radius ball holds an eighth of the volume.
    const float r = std::cbrt(random.NextFloat());
    // Rounding may leave 1 - z * z a little below zero near the poles; the clamp keeps the root
    // from giving NaN.
    const float planar = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3f(planar * std::cos(angle) * r, planar * std::sin(angle) * r, z * r);
}

// Delayed-call target that UpdateAnimator schedules by instance ID. The object may be gone when
// the call comes, hence the null test.
int32_t DestroyLater(Object* object, void*)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object, false);
    return 0;
}
} // namespace legacyparticles_detail

using namespace legacyparticles_detail;

// Leaves an inverted box, minimum above maximum, which stands for "no points yet". The first
// Include then collapses it onto that point, with no special case for the first particle.
void LegacyParticleInfo::ResetBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
}

// Grows the box by a bare point; the particle's size is not part of it and travels separately as
// maxParticleSize. A NaN coordinate fails both comparisons and leaves the bound as it was.
void LegacyParticleInfo::Include(const Vector3f& p)
{
    for (int a = 0; a < 3; ++a)
    {
        boundsMin[a] = std::min(boundsMin[a], p[a]);
        boundsMax[a] = std::max(boundsMax[a], p[a]);
    }
}

// Hands out the shared state itself, so each draw by the caller advances the stream for the next
// one. The index is not checked and must be 0 to 3.
Xorshift128& GetLegacyRandom(int use) { return s_Random[use]; }

// Runs when the emitter class is set up and again on each scene load, so a scene's random draws
// start from the same state.
void ReseedLegacyRandom()
{
    for (int i = 0; i < 4; ++i)
        s_Random[i].Seed(kSeeds[i]);
}

// ---- Emitter ------------------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode), m_Particles(kMemParticles) {}

// The list holds bare pointers, so an emitter has to leave it before its memory goes.
ParticleEmitter::~ParticleEmitter() { Unlink(); }

// The order of these calls is the stored layout, and the derived emitters run this before their
// own fields. Moving or inserting a field changes the layout for both of them.
template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize");
    transfer.Transfer(m_MaxSize, "maxSize");
    transfer.Transfer(m_MinEnergy, "minEnergy");
    transfer.Transfer(m_MaxEnergy, "maxEnergy");
    transfer.Transfer(m_MinEmission, "minEmission");
    transfer.Transfer(m_MaxEmission, "maxEmission");
    transfer.Transfer(m_WorldVelocity, "worldVelocity");
    transfer.Transfer(m_LocalVelocity, "localVelocity");
    transfer.Transfer(m_RndVelocity, "rndVelocity");
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity");
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(m_RndRotation, "rndRotation");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    // No alignment follows these last two flags here. The ellipsoid emitter aligns straight after
    // this call, while the mesh emitter first adds two flags of its own, so the padding belongs to
    // the derived layouts.
    transfer.Transfer(m_OneShot, "m_OneShot");
    // Compiled for the safe read alone, where the stored version is asked for. An old value of 2
    // becomes 0.05.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Version 1 stored the share of the emitter's velocity 40 times larger.
        if (transfer.StoredVersionAtMost(1))
            m_EmitterVelocityScale /= 40.0f;
    }
}

// Appends at the tail, so the update order is the order of activation. Linking a listed emitter
// again does nothing and keeps its place.
void ParticleEmitter::Link()
{
    if (IsListed())
        return;
    // The sentinel is the null before the first: m_Previous of the first points at itself.
    m_Previous = s_Last != nullptr ? s_Last : this;
    m_Next = nullptr;
    if (s_Last != nullptr)
        s_Last->m_Next = this;
    else
        s_First = this;
    s_Last = this;
}

// Takes the emitter out in constant time and may be called on one that is not listed.
void ParticleEmitter::Unlink()
{
    if (!IsListed())
        return;
    // The first emitter's pointer to itself is turned back into null, so the code below can treat
    // "no predecessor" in the usual way.
    ParticleEmitter* previous = m_Previous == this ? nullptr : m_Previous;
    if (previous != nullptr)
        previous->m_Next = m_Next;
    else
        s_First = m_Next;
    // A successor that becomes the first must point at itself. With A then B listed, removing A
    // makes s_First B and B's m_Previous B.
    if (m_Next != nullptr)
        m_Next->m_Previous = previous != nullptr ? previous : m_Next;
    else
        s_Last = previous;
    // Clearing both marks the emitter as unlisted. A walk that stands on this emitter therefore
    // has to have read m_Next beforehand.
    m_Previous = m_Next = nullptr;
}

// Being listed depends on the game object alone. An emitter that is disabled or has stopped
// emitting stays in the list; the latter still needs its remaining particles updated.
void ParticleEmitter::LinkByActivity()
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Link();
    else
        Unlink();
}

// The emitter's place in particle space: its world position when simulating in world space, and
// the origin when the particles live in the emitter's own space.
Vector3f ParticleEmitter::CurrentPosition() const
{
    if (!m_UseWorldSpace || GetGameObjectPtr() == nullptr)
        return Vector3f(0, 0, 0);
    return GetTransformPtr()->GetPosition();
}

// Making both positions equal erases the movement, so the next emission is neither spread along a
// jump nor given speed from it.
void ParticleEmitter::ResetEmitterPosition()
{
    m_EmitterPosition = m_PreviousEmitterPosition = CurrentPosition();
}

void ParticleEmitter::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        ResetEmitterPosition();
    // A one-shot emitter fires only into an empty array, so emptying it here lets the burst happen
    // again after waking.
    if (m_OneShot)
        ClearParticles();
    LinkByActivity();
}

// Forgetting hasEmitted means that a reactivated emitter must emit again before switching emission
// off can count towards its destruction. The particles themselves are kept.
void ParticleEmitter::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    m_Info.hasEmitted = false;
    Unlink();
}

// Empties the particles but keeps the fractional emission carried over from earlier frames.
void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    LinkByActivity();
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    LinkByActivity();
    // The positions are not followed while emission is off. Without this reset, the first frame
    // back on would smear particles over the whole distance travelled meanwhile.
    if (emit)
        ResetEmitterPosition();
}

void ParticleEmitter::UpdateAllEmitters()
{
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // A paused or nearly still clock, or a world that is not playing, skips the whole step;
    // nothing ages and nothing is emitted.
    if (dt < 0.0001f || !IsWorldPlaying())
        return;
    for (ParticleEmitter* e = s_First; e != nullptr;)
    {
        // Read before the update, because collision receivers run inside it and may unlink this
        // emitter, which clears its m_Next.
        ParticleEmitter* next = e->m_Next;
        e->UpdateEmitter(dt);
        e = next;
    }
}

// One emitter's frame: refresh the info block, emit, animate, collide, then tell the renderer.
// Nothing happens for an inactive game object or a disabled emitter, so its particles stay frozen.
void ParticleEmitter::UpdateEmitter(float dt)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !m_Enabled)
        return;
    // Both sizes start from the emitter's setting. The animator later replaces maxParticleSize
    // with the value that allows for growth.
    m_Info.emitterMaxSize = m_Info.maxParticleSize = m_MaxSize;
    // Limited the same way as each particle's start energy, so it stays an upper bound for them
    // and a finite exponent for the animator.
    m_Info.maxEnergy = std::clamp(m_MaxEnergy, 0.0f, 1e20f);
    m_Info.useWorldSpace = m_UseWorldSpace;
    // Sticky until Deactivate, so it still holds after emission has been switched off.
    if (m_Emit)
        m_Info.hasEmitted = true;
    m_Info.isEmitting = m_Emit;
    ParticleAnimator* animator = GetGameObject().QueryComponent<ParticleAnimator>();
    // A one-shot that is due for destruction must not refill itself. Its first burst goes through
    // while m_Autodestruct is 1; the animator then sets it to 2, and once the array runs empty
    // this test blocks a new burst so that the animator finds it empty.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_Info)))
        Emit(dt);
    // The animator must run before the collider: it moves each particle by velocity times dt, and
    // the collider steps back by the same amount to find where the particle came from.
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, dt);
    if (WorldParticleCollider* collider = GetGameObject().QueryComponent<WorldParticleCollider>())
        collider->UpdateParticleCollider(m_Particles, m_Info, dt);
    // Comes last, when the positions and the bounds in the info block are final for this frame.
    if (ParticleRenderer* renderer = GetGameObject().QueryComponent<ParticleRenderer>())
        renderer->MarkBoundsDirty();
}

void ParticleEmitter::Emit(float dt)
{
    // Converting a negative float or NaN to an unsigned integer is undefined, so both become 0
    // here.
    auto toCount = [](float v) { return v > 0.0f ? static_cast<uint32_t>(v) : 0u; };
    // A one-shot needs room for one rounded burst. A steady emitter needs rate times lifetime, the
    // number alive at once: 3.4 a second living 3 seconds gives 10.2, and the added fraction makes
    // that 11.
    const uint32_t capacity = m_OneShot ? toCount(std::min(m_MaxEmission, float(kLegacyMaxParticles)) + 0.5f)
                                        : toCount(std::min(m_MaxEmission * m_MaxEnergy, float(kLegacyMaxParticles)) + 0.99999994f);
    // Reserving up front keeps the array from growing step by step as the population builds up.
    m_Particles.reserve(capacity);
    // Particles per second for a steady emitter, particles in the burst for a one-shot. The draw
    // is made on each call, even when nothing comes out.
    float d = Between(m_MinEmission, m_MaxEmission, GetLegacyRandom(kLegacyRandomEmission).NextFloat());
    if (float(capacity) < d)
        d = float(capacity);
    uint32_t n = 0;
    if (m_OneShot)
        n = m_Particles.empty() ? toCount(d + 0.5f) : 0u;
    else
    {
        // The fraction is carried over so that low rates still emit. At 30 a second and dt 0.02,
        // the first frame gives 0.6 and no particle; the next gives 1.2, emits one and keeps 0.2.
        const float a = d * dt + m_EmissionAccumulator;
        n = toCount(a);
        m_EmissionAccumulator = a - float(n);
    }
    // The comparison avoids unsigned wrap-around when the settings were lowered and more particles
    // live than now fit. Particles that find no room are dropped, since the accumulator has
    // already counted them.
    const uint32_t room = capacity > m_Particles.size() ? capacity - static_cast<uint32_t>(m_Particles.size()) : 0u;
    n = std::min(n, room);
    // The two positions move on even when no particle is due, so that their difference covers one
    // frame and not the time since the last particle.
    m_PreviousEmitterPosition = m_UseWorldSpace ? m_EmitterPosition : Vector3f(0, 0, 0);
    m_EmitterPosition = CurrentPosition();
    if (n > 0)
        EmitParticles(n, dt > 0.00001f ? 1.0f / dt : 1.0f);
}

// Appends the particles zeroed, works out the velocity they share and lets the derived class fill
// in the new tail from the old size onwards.
void ParticleEmitter::EmitParticles(uint32_t count, float invDt)
{
    // Before the first emission the stored positions may not match the transform, and particles
    // would be strewn between the two.
    if (m_FirstEmission)
    {
        ResetEmitterPosition();
        m_FirstEmission = false;
    }
    const size_t old = m_Particles.size();
    // The final limit on the array, whatever count was asked for.
    const size_t total = std::min<size_t>(old + count, kLegacyMaxParticles);
    if (total == old)
        return;
    m_Particles.resize_initialized(total, LegacyParticle{});
    const Transform& transform = *GetTransformPtr();
    Matrix3x3f rotation;
    Vector3f base;
    if (m_UseWorldSpace)
    {
        m_EmitterPosition = transform.GetPosition();
        rotation = RotationMatrix(transform);
        // The emitter's own speed is its movement times invDt. A move of 0.1 in 0.02 seconds is 5
        // a second, and a scale of 0.05 passes on 0.25 of it.
        base = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity + (m_EmitterPosition - m_PreviousEmitterPosition) * (invDt * m_EmitterVelocityScale);
    }
    else
    {
        // Particle space is the emitter's own space here, so the local velocity is used as it is
        // and the world velocity is brought in. The emitter's movement gives no share, as the
        // particles travel with it.
        rotation.SetIdentity();
        base = m_LocalVelocity + transform.InverseTransformDirection(m_WorldVelocity);
    }
    SetupParticles(m_Particles, old, base, rotation);
}

// Fills one new particle. The shape is called at three points: Pick before the position is drawn,
// the call operator to offset the position and set the velocity, and AfterRandomVelocity for what
// comes on top. Reordering the steps changes which random draw each value gets.
template<class Shape>
void ParticleEmitter::StartParticle(LegacyParticle& p, Xorshift128& random, float dt, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation, Shape& shape)
{
    // Zero to a very large finite number, so the colour ramp's division by it is not fed a
    // negative or infinite value.
    p.startEnergy = std::clamp(Between(m_MinEnergy, m_MaxEnergy, random.NextFloat()), 0.0f, 1e20f);
    // The animator takes dt off again in the same frame.
    p.energy = p.startEnergy + dt + 0.001f;
    shape.Pick();
    // Spreads the particles as if born at different moments of the frame: each has already flown
    // for a random part of dt. Otherwise a fast stream would show one clump per frame.
    p.position = m_PreviousEmitterPosition + baseVelocity * ((1.0f - random.NextFloat()) * dt);
    // A second, independent draw places the birth along the emitter's path in this frame, closing
    // the gaps behind a moving emitter.
    p.position += (m_EmitterPosition - m_PreviousEmitterPosition) * random.NextFloat();
    // The shape assigns the velocity and does not add to it, so the random part must come after
    // this call.
    const Vector3f offset = shape(p);
    p.velocity += emissionRotation.MultiplyVector3(Scale(RandomInSphere(random), m_RndVelocity));
    shape.AfterRandomVelocity(p, offset);
    p.rotation = m_RndRotation ? (1.0f - random.NextFloat()) * kTwoPi : 0.0f;
    // Settings are in degrees per second, particles turn in radians: 90 without a random part
    // becomes about 1.571. The random part reaches both ways, from minus to plus its setting.
    p.angularVelocity = (m_AngularVelocity + m_RndAngularVelocity * (1.0f - 2.0f * random.NextFloat())) * kTwoPi / 360.0f;
    p.color = Color32(255, 255, 255, 255);
    p.size = Between(m_MinSize, m_MaxSize, random.NextFloat());
    // Where an animator runs it rebuilds the box in the same frame; without one, this is what
    // makes the box cover new particles.
    m_Info.Include(p.position);
}

// ---- Ellipsoid ----------------------------------------------------------------------------------

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
EllipsoidParticleEmitter::~EllipsoidParticleEmitter() = default;

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid");
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

ORVEX_DEFINE_BINARY_TRANSFERS(EllipsoidParticleEmitter)

namespace legacyparticles_detail
{
// Holds references to the caller's values and the emitter's fields, so it must not outlive the
// SetupParticles call that builds it.
struct EllipsoidShape
{
    Xorshift128& random;
    const Vector3f& radius;
    float minRange;
    const Vector3f& baseVelocity;
    const Vector3f& tangent;
    const Matrix3x3f& rotation;

    void Pick() const {}
    Vector3f operator()(LegacyParticle& p) const
    {
        const float z = 1.0f - 2.0f * random.NextFloat();
        const float angle = (1.0f - random.NextFloat()) * kTwoPi;
        const float u = random.NextFloat();
        // The share minRange of the volume stays empty inside. At 0 the whole ellipsoid is filled,
        // at 1 only its surface is used, and at 0.125 the radius runs from 0.5 to 1 of the full
        // one.
        const float shell = std::cbrt(minRange * u + (1.0f - u));
        const float planar = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vector3f o(planar * std::cos(angle) * radius.x * shell, planar * std::sin(angle) * radius.y * shell, z * radius.z * shell);
        p.position += rotation.MultiplyVector3(o);
        p.velocity = baseVelocity;
        // Returned unrotated, because the tangent velocities are worked out around the ellipsoid's
        // own axes and rotated afterwards.
        return o;
    }
    void AfterRandomVelocity(LegacyParticle& p, const Vector3f& o) const
    {
        // Circling the local y axis, circling the local z axis, and straight out.
        const float xz = std::sqrt(o.x * o.x + o.z * o.z);
        // Dividing by the distance makes the speed equal the setting wherever the particle starts:
        // offset (0, 0, 2) with tangent.x 3 gives (3, 0, 0). Points on the axis have no such
        // direction and are skipped.
        if (xz > 0.00001f)
            p.velocity += rotation.MultiplyVector3(Vector3f(o.z, 0.0f, -o.x) * (tangent.x / xz));
        const float xy = std::sqrt(o.x * o.x + o.y * o.y);
        if (xy > 0.00001f)
            p.velocity += rotation.MultiplyVector3(Vector3f(-o.y, o.x, 0.0f) * (tangent.y / xy));
        const float l = Magnitude(o);
        if (l > 0.00001f)
            p.velocity += rotation.MultiplyVector3(o * (tangent.z / l));
    }
};
} // namespace legacyparticles_detail

// New particles start at firstIndex; the older ones before it are left alone.
void EllipsoidParticleEmitter::SetupParticles(LegacyParticleArray& particles, size_t firstIndex, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation)
{
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    Xorshift128& random = GetLegacyRandom(kLegacyRandomEllipsoid);
    EllipsoidShape shape{ random, m_Ellipsoid, m_MinEmitterRange, baseVelocity, m_TangentVelocity, emissionRotation };
    for (size_t i = firstIndex; i < particles.size(); ++i)
        StartParticle(particles[i], random, dt, baseVelocity, emissionRotation, shape);
}

// ---- Mesh ---------------------------------------------------------------------------------------

MeshParticleEmitter::MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
MeshParticleEmitter::~MeshParticleEmitter() = default;

void MeshParticleEmitter::ResetToDefaults()
{
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    ParticleEmitter::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

ORVEX_DEFINE_BINARY_TRANSFERS(MeshParticleEmitter)

namespace legacyparticles_detail
{
// A mesh's float positions, normals (may be absent) and sub-mesh 0's 16-bit indices.
struct MeshSource
{
    // Borrowed from the mesh's own buffers, so a source is good only while the mesh data stays
    // unchanged; it is built afresh for each emission.
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* normals = nullptr;
    uint32_t normalStride = 0;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int32_t topology = 0;

    Vector3f Position(uint32_t v) const
    {
        Vector3f r;
        // Copied bytewise, as interleaved vertex data need not be aligned for a Vector3f.
        std::memcpy(&r, positions + static_cast<size_t>(v) * positionStride, sizeof(r));
        return r;
    }
    Vector3f Normal(uint32_t v) const
    {
        // A mesh without normals yields zero, which ends up as no normal speed.
        if (normals == nullptr)
            return Vector3f(0, 0, 0);
        Vector3f r;
        std::memcpy(&r, normals + static_cast<size_t>(v) * normalStride, sizeof(r));
        return r;
    }
    // The argument is the window's last index and must be at least 2. A repeated index makes a
    // triangle without area, as strips use to join separate pieces.
    bool Degenerate(uint32_t e) const { return indices[e - 2] == indices[e - 1] || indices[e - 1] == indices[e] || indices[e - 2] == indices[e]; }
};

// Accepts plain floats with three or more components, since the readers copy three floats; other
// formats count as absent, and the stride is then left unset.
const uint8_t* FloatChannel(const VertexData& data, int channel, uint32_t* stride)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.dimension < 3 || info.format != kChannelFormatFloat)
        return nullptr;
    return data.GetChannelPointer(channel, 0, stride);
}

// Whether the mesh is usable: a sub-mesh with indices and vertex data with float positions.
bool ReadMeshSource(const Mesh* mesh, MeshSource& out)
{
    // A zero vertex count is refused here because Pick takes remainders by it.
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount == 0 || mesh->GetVertexCount() == 0)
        return false;
    const VertexData& data = mesh->GetMeshData().m_VertexData;
    out.positions = FloatChannel(data, kShaderChannelVertex, &out.positionStride);
    if (out.positions == nullptr)
        return false;
    // Missing normals do not make the mesh unusable, unlike missing positions.
    out.normals = FloatChannel(data, kShaderChannelNormal, &out.normalStride);
    out.vertexCount = mesh->GetVertexCount();
    out.indices = mesh->GetSubMeshIndexPointer(0);
    out.indexCount = mesh->GetSubMesh(0).indexCount;
    out.topology = mesh->GetSubMesh(0).topology;
    return out.indices != nullptr;
}

// Picks the mesh point of each new particle, then places it and gives it its normal speed.
struct MeshShape
{
    // The first mode has no branch in Pick: the point stays at the origin, so an emitter without a
    // usable mesh emits from its transform's position.
    enum Mode
    {
        kSingleVertex,
        kTriangles,
        kRandomVertex,
        kSystematic,
    };
    Xorshift128& random;
    const MeshSource& source;
    Mode mode;
    // Refers to the emitter's own counter, so the walk over the vertices continues from one
    // emission to the next.
    int32_t& systematicIndex;
    const Matrix3x3f& scale;
    const Matrix3x3f& normalMatrix;
    const Matrix3x3f& rotation;
    const Vector3f& baseVelocity;
    float minNormalSpeed, maxNormalSpeed;
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);

    // A strip window e (its last index) that is not degenerate: a random one, else walking
    // forward from fresh random starts; a strip of degenerate windows only ends the search.
    uint32_t PickStripWindow()
    {
        // An index count of 5 has 3 windows, whose last indices are 2, 3 and 4. A count below 3
        // would wrap around; HasTriangle rules that out.
        const uint32_t windows = source.indexCount - 2;
        uint32_t e = random.NextUInt32() % windows + 2;
        for (int attempt = 0; attempt < 16 && source.Degenerate(e); ++attempt)
            for (e = random.NextUInt32() % windows + 2; e < source.indexCount && source.Degenerate(e); ++e)
            {
            }
        // The last resort walks from the front. It finds a window because HasTriangle saw one
        // before this mode was chosen.
        if (e >= source.indexCount || source.Degenerate(e))
            for (e = 2; e < source.indexCount && source.Degenerate(e); ++e)
            {
            }
        return e;
    }

    void Pick()
    {
        // Cleared first, so that a triangle with bad indices does not inherit the previous
        // particle's point.
        point = normal = Vector3f(0, 0, 0);
        if (mode == kTriangles)
        {
            uint32_t a, b, c;
            if (source.topology == kPrimitiveTriangleStrip)
            {
                const uint32_t e = PickStripWindow();
                a = source.indices[e - 2], b = source.indices[e - 1], c = source.indices[e];
            }
            else
            {
                // Each triangle is equally likely, whatever its area, so finely divided regions
                // emit more. The division gives at least 1 because HasTriangle asked for three
                // indices.
                const uint32_t t = random.NextUInt32() % (source.indexCount / 3);
                a = source.indices[3 * t], b = source.indices[3 * t + 1], c = source.indices[3 * t + 2];
            }
            float r1 = random.NextFloat(), r2 = random.NextFloat();
            // Folds the far half of the unit square back onto the triangle, keeping the spread
            // even: 0.75 and 0.5 become 0.25 and 0.5, leaving 0.25 for the third corner.
            if (r1 + r2 > 1.0f)
            {
                r1 = 1.0f - r1;
                r2 = 1.0f - r2;
            }
            const float r3 = 1.0f - r1 - r2;
            // Indices past the vertex data (a damaged mesh) read as the origin.
            const uint32_t n = source.vertexCount;
            if (a < n && b < n && c < n)
            {
                point = source.Position(a) * r1 + source.Position(b) * r2 + source.Position(c) * r3;
                normal = source.Normal(a) * r1 + source.Normal(b) * r2 + source.Normal(c) * r3;
            }
        }
        else if (mode == kRandomVertex)
        {
            const uint32_t v = random.NextUInt32() % source.vertexCount;
            point = source.Position(v);
            normal = source.Normal(v);
        }
        else if (mode == kSystematic)
        {
            // The counter may come from an earlier mesh with more vertices; it then starts over.
            if (systematicIndex < 0 || static_cast<uint32_t>(systematicIndex) >= source.vertexCount)
                systematicIndex = 0;
            const uint32_t v = static_cast<uint32_t>(systematicIndex);
            point = source.Position(v);
            normal = source.Normal(v);
            // Wraps after the last vertex: with 4 vertices, 3 is followed by 0.
            systematicIndex = static_cast<int32_t>((v + 1) % source.vertexCount);
        }
    }
    Vector3f operator()(LegacyParticle& p) const
    {
        // Scale first, then rotation. In local simulation the rotation is the identity, so the
        // point gets just the scale.
        const Vector3f offset = rotation.MultiplyVector3(scale.MultiplyVector3(point));
        p.position += offset;
        Vector3f n = normalMatrix.MultiplyVector3(normal);
        const float l = Magnitude(n);
        // A zero, missing or non-finite normal gives no direction, so the particle keeps the base
        // velocity alone.
        n = l > 0.0f && std::isfinite(l) ? n * (1.0f / l) : Vector3f(0, 0, 0);
        p.velocity = baseVelocity + n * Between(minNormalSpeed, maxNormalSpeed, random.NextFloat());
        return offset;
    }
    // Nothing to add: the normal speed was already given together with the position.
    void AfterRandomVelocity(LegacyParticle&, const Vector3f&) const {}
};

// Whether the sub-mesh has a triangle to emit from (a list of at least one, a strip with a
// window that is not degenerate).
bool HasTriangle(const MeshSource& source)
{
    // Guards what Pick relies on in triangle mode: without it, the remainder could be taken by
    // zero or the strip search could find nothing. Other topologies are turned down.
    if (source.topology == kPrimitiveTriangles)
        return source.indexCount >= 3;
    if (source.topology != kPrimitiveTriangleStrip || source.indexCount < 3)
        return false;
    for (uint32_t e = 2; e < source.indexCount; ++e)
        if (!source.Degenerate(e))
            return true;
    return false;
}
} // namespace legacyparticles_detail

void MeshParticleEmitter::SetupParticles(LegacyParticleArray& particles, size_t firstIndex, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation)
{
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    Xorshift128& random = GetLegacyRandom(kLegacyRandomMesh);
    const Matrix3x3f scale = GetTransformPtr()->GetWorldScaleMatrix();
    // Normals need the inverse transpose to stay perpendicular under uneven scale: with x doubled,
    // a normal along (1, 1, 0) turns to (0.5, 1, 0). Its length changes too, so the shape
    // normalizes it.
    Matrix3x3f normalMatrix = emissionRotation;
    normalMatrix *= scale;
    normalMatrix.InvertTranspose();
    MeshSource source;
    MeshShape::Mode mode = MeshShape::kSingleVertex;
    if (ReadMeshSource(m_Mesh, source))
    {
        // Walking the vertices in order wins when both options are set.
        if (m_Systematic)
            mode = MeshShape::kSystematic;
        else if (m_InterpolateTriangles)
        {
            // No triangle to emit from: the new particles stay as the array made them (zero),
            // and the animator removes them in this frame.
            if (!HasTriangle(source))
                return;
            mode = MeshShape::kTriangles;
        }
        else
            mode = MeshShape::kRandomVertex;
    }
    MeshShape shape{ random, source, mode, m_VertexIndex, scale, normalMatrix, emissionRotation, baseVelocity, m_MinNormalVelocity, m_MaxNormalVelocity };
    for (size_t i = firstIndex; i < particles.size(); ++i)
        StartParticle(particles[i], random, dt, baseVelocity, emissionRotation, shape);
}

// Follows the mesh filter on the same game object. Comparing IDs first avoids fetching and
// assigning a mesh that is already set.
void MeshParticleEmitter::OnMeshFilterChanged()
{
    const MeshFilter* filter = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<MeshFilter>() : nullptr;
    if (filter != nullptr && filter->GetSharedMeshID() != m_Mesh.GetInstanceID())
        m_Mesh = filter->GetSharedMesh();
}

namespace legacyparticles_detail
{
// The cast holds because the callback is registered for the mesh emitter's type.
void OnMeshFilterChangedMessage(void* receiver, int32_t, MessageData&) { static_cast<MeshParticleEmitter*>(receiver)->OnMeshFilterChanged(); }
} // namespace legacyparticles_detail

void MeshParticleEmitter::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kMeshFilterChanged, &OnMeshFilterChangedMessage, nullptr);
}

void MeshParticleEmitter::CleanupClass()
{
    // At shutdown the message handler may already be gone, and then there is nothing to take back.
    if (GetMessageHandler().IsInitialized())
        GetMessageHandler().UnregisterMessageCallback(GetTypeStatic(), Messages::kMeshFilterChanged);
}

// ---- World collider -----------------------------------------------------------------------------

WorldParticleCollider::WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
WorldParticleCollider::~WorldParticleCollider() = default;

void WorldParticleCollider::ResetToDefaults()
{
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    // The mask travels as a BitField through a local copy; the copy back matters when reading and
    // changes nothing when writing.
    BitField mask{ m_CollidesWith };
    transfer.Transfer(mask, "m_CollidesWith");
    m_CollidesWith = mask.m_Bits;
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

ORVEX_DEFINE_BINARY_TRANSFERS(WorldParticleCollider)

void WorldParticleCollider::UpdateParticleCollider(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt)
{
    // Without a ray caster or a transform the particles fly on unhindered.
    PhysicsRaycast* raycast = GetPhysXRaycast();
    if (raycast == nullptr || GetTransformPtr() == nullptr)
        return;
    const float minKill2 = m_MinKillVelocity * m_MinKillVelocity;
    const bool local = !info.useWorldSpace;
    Matrix4x4f toWorld;
    toWorld.SetIdentity();
    if (local)
        toWorld = GetTransformPtr()->GetLocalToWorldMatrix();
    // Kept so that, after a message, the ID can tell whether this collider still exists without
    // touching its fields.
    const int32_t selfID = GetInstanceID();
    // Receivers run inside the walk: they may destroy objects only later.
    const uint32_t forbidden = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);
    // The index advances only when a particle stays. A removal puts the last particle in this
    // slot, and that one still has to be tested.
    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        Vector3f position = p.position, step = p.velocity * dt, velocity = p.velocity;
        if (local)
        {
            position = toWorld.MultiplyPoint3(position);
            step = toWorld.MultiplyVector3(step);
            velocity = toWorld.MultiplyVector3(velocity);
        }
        const float length = Magnitude(step);
        RaycastHit hit{};
        // The ray starts where the particle was before this frame's move and reaches half its size
        // beyond the present position: a move of 0.5 at size 0.2 casts 0.6. Written as a negation,
        // the length test also skips NaN; near-motionless particles are skipped too, since they
        // give no direction.
        if (!(length >= 0.00001f) || !raycast->Raycast(position - step, step * (1.0f / length), p.size * 0.5f + length, m_CollidesWith, 0, hit))
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.normal;
        // Mirrors the velocity at the surface and scales all of it. With normal (0, 1, 0) and
        // factor 0.5, (1, -2, 0) becomes (0.5, 1, 0).
        velocity = (velocity - n * (2.0f * Dot(velocity, n))) * m_BounceFactor;
        // Slightly more than half the size, so the particle's edge ends just clear of the surface.
        position = hit.point + n * (p.size * 0.51f);
        if (local)
        {
            // Back by the transpose of the rotation-and-scale part, as the older scenes expect.
            Matrix3x3f back(toWorld);
            back.Transpose();
            velocity = back.MultiplyVector3(velocity);
            position = back.MultiplyVector3(position - toWorld.GetPosition());
        }
        // Stored before any message goes out, so receivers that look at the particles see the
        // state after the bounce.
        p.velocity = velocity;
        p.position = position;
        if (m_SendCollisionMessage)
        {
            GameObject* other = raycast->GetHitGameObject(hit);
            if (GameObject* self = GetGameObjectPtr())
            {
                MessageData toSelf(GameObject::GetTypeStatic(), reinterpret_cast<intptr_t>(other));
                self->SendMessage(Messages::kParticleCollision, toSelf);
            }
            // The first message may have led to this collider's destruction, so it is looked up
            // again before its game object is used.
            if (other != nullptr && Object::IDToPointer(selfID) == this)
            {
                MessageData toOther(GameObject::GetTypeStatic(), reinterpret_cast<intptr_t>(GetGameObjectPtr()));
                other->SendMessage(Messages::kParticleCollision, toOther);
            }
            // The receivers may have cleared or changed the array: read it again.
            if (i >= particles.size())
                break;
        }
        // Fetched anew, since a receiver may have made the array move and the earlier reference
        // would dangle.
        LegacyParticle& q = particles[i];
        q.energy -= m_CollisionEnergyLoss;
        // Spent or too slow particles go. A minimum speed of 0 removes none by speed, as a square
        // is not below zero.
        if (q.energy <= 0.0f || SqrMagnitude(q.velocity) < minKill2)
        {
            q = particles.back();
            particles.pop_back();
            continue;
        }
        // The bounce may have put the particle outside the box the animator built, which is
        // extended and not rebuilt.
        info.Include(q.position);
        ++i;
    }
    // Puts back the earlier state instead of clearing it, so an outer caller's own ban stays in
    // force. The early break comes through here as well.
    SetImmediateDestroyForbidden(forbidden);
}

// ---- Animator -----------------------------------------------------------------------------------

ParticleAnimator::ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode)
{
    // Fades in and out over a particle's life; entry 0 is the colour at birth and entry 4 the one
    // at death.
    const uint8_t alphas[5] = { 10, 180, 255, 180, 10 };
    for (int k = 0; k < 5; ++k)
        m_ColorAnimation[k] = Color32(255, 255, 255, alphas[k]);
}

ParticleAnimator::~ParticleAnimator() = default;

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kNames[5] = { "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]", "colorAnimation[4]" };
    for (int k = 0; k < 5; ++k)
        transfer.Transfer(m_ColorAnimation[k], kNames[k]);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow");
    transfer.Transfer(m_RndForce, "rndForce");
    transfer.Transfer(m_Force, "force");
    transfer.Transfer(m_Damping, "damping");
    transfer.Transfer(m_StopSimulation, "stopSimulation", kHideInEditorMask);
    // Stored as a plain flag, though in memory it has three states. Reading "on" keeps a 2, so a
    // reload does not forget that particles have already been seen.
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
        m_Autodestruct = autodestruct ? (m_Autodestruct == 2 ? 2 : 1) : 0;
    // Kept to [0, 1] after every transfer (the remap too); NaN as 0.
    m_Damping = m_Damping > 0.0f ? std::min(m_Damping, 1.0f) : 0.0f;
}

void ParticleAnimator::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void ParticleAnimator::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void ParticleAnimator::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void ParticleAnimator::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void ParticleAnimator::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void ParticleAnimator::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

// State 2 means the animator has seen particles; in state 1 it takes an emitter that has emitted
// and is now off. Callers check for themselves that no particles are left.
bool ParticleAnimator::ShouldAutodestruct(const LegacyParticleInfo& info) const
{
    return m_Autodestruct != 0 && IsWorldPlaying() && (m_Autodestruct == 2 || (info.hasEmitted && !info.isEmitting));
}

void ParticleAnimator::UpdateAnimator(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt)
{
    // An animator that a damaged file left without its game object acts on nothing.
    if (GetTransformPtr() == nullptr)
        return;
    if (particles.empty())
    {
        // Destruction is put off because the emitter list and this emitter's own update are still
        // running on the object. The call takes an ID, so an object that goes earlier does no
        // harm.
        if (ShouldAutodestruct(info))
            if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
                calls->CallDelayed(&DestroyLater, GetGameObject().GetInstanceID(), nullptr, nullptr, kDelayedCallAfterUpdate, -100.0f, 0.0f);
        return;
    }
    // Arms the destruction as soon as particles are seen, even while the simulation is stopped.
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (m_StopSimulation)
        return;
    // Must come before the walk, which includes each surviving particle; the box then shrinks as
    // well as grows.
    info.ResetBounds();
    UpdateParticles(particles, info, dt);
    // The largest size over the longest life: size 1 growing by 0.5 for 2 seconds gives 2.25. With
    // shrinking particles the size at birth is the largest.
    info.maxParticleSize = m_SizeGrow < 0.0f ? info.emitterMaxSize : info.emitterMaxSize * std::pow(1.0f + m_SizeGrow, info.maxEnergy);
}

void ParticleAnimator::UpdateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt)
{
    const Transform& transform = *GetTransformPtr();
    // The rotation axis in particle space: whichever of the two axes is given in the other space
    // is converted before they are added.
    const Vector3f axis = info.useWorldSpace ? m_WorldRotationAxis + transform.TransformDirection(m_LocalRotationAxis)
                                             : transform.InverseTransformDirection(m_WorldRotationAxis) + m_LocalRotationAxis;
    // Damping is the share of velocity kept per second, so the power makes it independent of the
    // frame rate: 0.25 over half a second keeps 0.5.
    const float damp = std::pow(m_Damping, dt);
    const float grow = std::pow(1.0f + m_SizeGrow, dt);
    // Reversed, because the ramp is looked up by remaining energy, which falls from birth to
    // death.
    uint32_t keys[5];
    for (int k = 0; k < 5; ++k)
        std::memcpy(&keys[k], &m_ColorAnimation[4 - k], 4);
    Xorshift128& random = GetLegacyRandom(kLegacyRandomAnimator);
    for (size_t i = 0; i < particles.size();)
    {
        LegacyParticle& p = particles[i];
        p.energy -= dt;
        // A particle whose energy is not a number would never run out: it goes with the spent ones.
        if (!(p.energy > 0.0f))
        {
            // The last particle fills the gap, so removal is cheap but the order is not kept. The
            // index stays to process the moved one.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (m_DoesAnimateColor)
        {
            // A start energy of zero, below zero or not a number gives no place on the colour
            // ramp: such a particle takes the last colour rather than an index off the ramp.
            float t = p.energy * 4.0f / p.startEnergy;
            // Staying below 4 keeps k + 1 within the five keys; a newborn has slightly more than
            // its start energy and would pass it. With start 2 and energy 1.5, t is 3, which is
            // entry 1 of the colour settings.
            t = t >= 0.0f ? std::min(t, 3.99999f) : 0.0f;
            const uint32_t k = static_cast<uint32_t>(t);
            const uint32_t f = static_cast<uint32_t>((t - static_cast<float>(k)) * 255.0f + 0.5f);
            const uint32_t a = keys[k], b = keys[k + 1];
            // Blends two channels at once, with the other two in the next line. At f 128 a channel
            // going from 0 to 255 gets 127. Falling channels wrap in unsigned arithmetic, and the
            // mask drops what spills into the neighbouring bytes.
            const uint32_t low = ((a & 0x00FF00FFu) + ((f * ((b & 0x00FF00FFu) - (a & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
            const uint32_t high = ((a & 0xFF00FF00u) + f * (((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
            const uint32_t c = low | high;
            std::memcpy(&p.color, &c, 4);
        }
        // Drawn even when the random force is zero, so the setting does not change how far the
        // stream advances.
        const float r1 = random.NextFloat(), r2 = random.NextFloat(), r3 = random.NextFloat();
        // Only the old velocity is damped; this frame's forces come in at full strength. A draw of
        // 0.25 gives half the random force, one of 0.75 minus half.
        p.velocity = p.velocity * damp + m_Force * dt +
                     Vector3f(m_RndForce.x * dt * (1.0f - 2.0f * r1), m_RndForce.y * dt * (1.0f - 2.0f * r2), m_RndForce.z * dt * (1.0f - 2.0f * r3));
        // A small-step turn about the axis, whose length sets the rate in radians per second.
        p.velocity += Cross(axis * dt, p.velocity);
        // Uses the velocity just updated. The collider depends on this: position minus velocity
        // times dt must be where the particle stood before.
        p.position += p.velocity * dt;
        p.size *= grow;
        info.Include(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

// ---- Registration -------------------------------------------------------------------------------

namespace legacyparticles_detail
{
void OnSceneLoaded() { ReseedLegacyRandom(); }
} // namespace legacyparticles_detail

void LegacyParticlesUpdate() { ParticleEmitter::UpdateAllEmitters(); }

void ParticleEmitter::InitializeClass() { ReseedLegacyRandom(); }
void ParticleEmitter::CleanupClass() {}

namespace legacyparticles_detail
{
void LegacyParticlesModuleTypes() {}
// The module's second registration: its three hooks have nothing to do.
void LegacyParticlesSecondModuleTypes() {}
void LegacyParticlesSecondModuleInitialize() {}
void LegacyParticlesSecondModuleCleanup() {}
} // namespace legacyparticles_detail

void InitializeLegacyParticlesModule()
{
    // Takes out earlier registrations first, so that a second call does not leave the callbacks
    // registered twice.
    CleanupLegacyParticlesModule();
    GetGlobalCallbacks().didLoadScene.Register(&OnSceneLoaded);
    GetPlayerLoopCallbacks()[kPlayerLoopLegacyParticleUpdate] = &LegacyParticlesUpdate;
    // A freshly integrated scene's emitters take their first step at once, as the particle
    // systems take theirs from the same list.
    GetGlobalCallbacks().didIntegrateScene.Register(&LegacyParticlesUpdate);
}

void CleanupLegacyParticlesModule()
{
    GetGlobalCallbacks().didIntegrateScene.Unregister(&LegacyParticlesUpdate);
    GetGlobalCallbacks().didLoadScene.Unregister(&OnSceneLoaded);
    // Cleared only if the slot still holds this module's function, leaving a replacement set by
    // others alone.
    if (GetPlayerLoopCallbacks()[kPlayerLoopLegacyParticleUpdate] == &LegacyParticlesUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopLegacyParticleUpdate] = nullptr;
}

// Registers the hooks and runs none of them; the update starts when the engine calls the
// initialize hook.
void RegisterLegacyParticlesModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&LegacyParticlesModuleTypes);
    callbacks.initializeModules.Register(&InitializeLegacyParticlesModule);
    callbacks.cleanupModules.Register(&CleanupLegacyParticlesModule);
    callbacks.moduleTypeRegistration.Register(&LegacyParticlesSecondModuleTypes);
    callbacks.initializeModules.Register(&LegacyParticlesSecondModuleInitialize);
    callbacks.cleanupModules.Register(&LegacyParticlesSecondModuleCleanup);
}

void ParticleAnimator::InitializeClass() {}
void ParticleAnimator::CleanupClass() {}

void RegisterLegacyParticleClasses()
{
    // Marked abstract, since the emitters that can be created are the ellipsoid and mesh ones. Its
    // class setup gives the random streams their first seeds.
    RegisterObjectClass<ParticleEmitter>("ParticleEmitter", ParticleEmitter::kClassID,
                                         ObjectClassOptions{ .isAbstract = true, .initializeClass = &ParticleEmitter::InitializeClass,
                                                             .cleanupClass = &ParticleEmitter::CleanupClass });
    RegisterObjectClass<EllipsoidParticleEmitter>("EllipsoidParticleEmitter", EllipsoidParticleEmitter::kClassID);
    RegisterObjectClass<MeshParticleEmitter>("MeshParticleEmitter", MeshParticleEmitter::kClassID,
                                             ObjectClassOptions{ .initializeClass = &MeshParticleEmitter::InitializeClass,
                                                                 .cleanupClass = &MeshParticleEmitter::CleanupClass });
    RegisterObjectClass<ParticleAnimator>("ParticleAnimator", ParticleAnimator::kClassID);
    RegisterObjectClass<WorldParticleCollider>("WorldParticleCollider", WorldParticleCollider::kClassID);
    RegisterLegacyParticleRendererClass();
}
