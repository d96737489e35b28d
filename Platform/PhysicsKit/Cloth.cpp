// The kit's cloth: a small position-based solver (Bullet's soft bodies are not used) and the
// fabric cooker that makes its distance phases and tethers. Everything is in the cloth's own
// frame; the frame's motion reaches the particles through the inertia scale.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace physx
{
namespace
{
// Holds two particles at a distance. The indices are below the fabric's particle count, which the
// cooker checks before it stores any, so the solver uses them unchecked. The rest length is taken
// from the mesh as it was cooked.
struct DistanceConstraint
{
    PxU32 a, b;
    float rest;
};
// Ties a free particle to a fixed one. It limits the distance in one direction only: the particle
// may come closer than rest without being pushed away.
struct Tether
{
    PxU32 particle, anchor;
    float rest;
};

// The cooked fabric is filled once by PxClothFabricCreate and then read by each cloth made from
// it. It is reference counted, and a cloth holds its own reference, so the creator may release the
// fabric while cloths still use it.
class KitClothFabric final : public PxClothFabric, public kit::RefCounted
{
public:
    void release() override { DropRef(); }
    PxU32 getNbParticles() const override { return particleCount; }
    PxU32 getNbPhases() const override { return PxU32(phases.size()); }
    PxClothFabricPhaseType::Enum getPhaseType(PxU32 phase) const override
    {
        // A phase past the end gives eINVALID, and the constraint count below gives 0, so callers
        // may probe without knowing the number of phases.
        return phase < phases.size() ? phases[phase].first : PxClothFabricPhaseType::eINVALID;
    }
    PxU32 getNbConstraints(PxU32 phase) const override { return phase < phases.size() ? PxU32(phases[phase].second.size()) : 0; }
    PxU32 getNbTethers() const override { return PxU32(tethers.size()); }

    PxU32 particleCount = 0;
    // Solved in the order stored. The type next to each list selects the cloth's stretch
    // configuration, which lets cloths sharing one fabric differ in stiffness.
    std::vector<std::pair<PxClothFabricPhaseType::Enum, std::vector<DistanceConstraint>>> phases;
    std::vector<Tether> tethers;
    std::vector<PxU32> triangles;
};

// The stride is in bytes and may leave gaps between triangles: with a stride of 12, triangle 2
// starts at byte 24. The index width only decides how the three corners at that place are read.
// The result is not range checked; the cooker does that.
PxU32 IndexAt(const PxBoundedData& triangles, bool sixteen, PxU32 triangle, int corner)
{
    const unsigned char* base = static_cast<const unsigned char*>(triangles.data) + size_t(triangle) * triangles.stride;
    return sixteen ? PxU32(reinterpret_cast<const uint16_t*>(base)[corner]) : reinterpret_cast<const PxU32*>(base)[corner];
}


// Blends two rotations linearly and scales the result back to unit length. A quaternion and its
// negative are the same rotation, so b is negated when the dot product is below zero; otherwise
// the blend would take the long way round. A sum of zero length becomes the identity instead of a
// division by zero.
PxQuat Nlerp(const PxQuat& a, PxQuat b, float t)
{
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
        b = PxQuat(-b.x, -b.y, -b.z, -b.w);
    PxQuat q(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    const float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return m > 0.0f ? PxQuat(q.x / m, q.y / m, q.z / m, q.w / m) : PxQuat();
}

class KitCloth;

// A view onto the cloth's own arrays and not a copy: what is written through its pointers takes
// effect directly. The cloth embeds one such object and hands it out again for every lock.
class KitParticleData final : public PxClothParticleData
{
public:
    void unlock() override;
    KitCloth* owner = nullptr;
};

class KitCloth final : public kit::KitClothBase
{
public:
    // The initial array must hold as many particles as the fabric has, since that count is copied
    // from it. Starting with previous equal to current means the cloth starts at rest, because
    // speed is the difference between the two.
    KitCloth(KitClothFabric& f, const PxTransform& pose, const PxClothParticle* initial, PxU32 clothFlags)
        : fabric(&f), globalPose(pose), targetPose(pose), flags(clothFlags)
    {
        fabric->AddRef();
        current.assign(initial, initial + fabric->particleCount);
        previous = current;
        lockData.owner = this;
        stretch[PxClothFabricPhaseType::eVERTICAL] = stretch[PxClothFabricPhaseType::eHORIZONTAL] = stretch[PxClothFabricPhaseType::eBENDING] =
            stretch[PxClothFabricPhaseType::eSHEARING] = PxClothStretchConfig();
    }
    // Gives back the reference taken in the constructor; the fabric may disappear here if this was
    // the last one.
    ~KitCloth() override { fabric->release(); }

    PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
    PxScene* getScene() const override { return scene; }
    void release() override
    {
        // The cloth takes itself out of the scene and then out of the physics object's list before
        // it is deleted, so neither keeps a pointer to freed memory. Nothing may touch the cloth
        // after this call.
        if (scene != nullptr)
            scene->removeActor(*this);
        if (physics != nullptr)
            physics->cloths.erase(std::find(physics->cloths.begin(), physics->cloths.end(), this));
        delete this;
    }
    PxClothFabric* getFabric() const override { return fabric; }
    PxU32 getNbParticles() const override { return PxU32(current.size()); }
    // Each array given must hold one entry per particle. With cur alone, previous takes the same
    // values and the cloth stops moving; with prev alone only the stored motion changes; with both
    // null nothing happens.
    void setParticles(const PxClothParticle* cur, const PxClothParticle* prev) override
    {
        if (cur != nullptr)
            std::copy(cur, cur + current.size(), current.begin());
        const PxClothParticle* from = prev != nullptr ? prev : cur;
        if (from != nullptr)
            std::copy(from, from + previous.size(), previous.begin());
    }
    // Only one lock can be held at a time: a second call returns null until unlock is called on
    // the first.
    PxClothParticleData* lockParticleData() override
    {
        if (locked)
            return nullptr;
        locked = true;
        lockData.particles = current.data();
        lockData.previousParticles = previous.data();
        return &lockData;
    }
    void Unlock() { locked = false; }
    // Null removes the constraints. Otherwise exactly one per particle is copied, and the solver
    // relies on that by indexing this list with the particle number. The separation constraints
    // follow the same rule.
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) override
    {
        if (constraints == nullptr)
            motion.clear();
        else
            motion.assign(constraints, constraints + current.size());
    }
    // Returns false and leaves the output untouched when no constraints are set; otherwise the
    // caller provides room for one per particle.
    bool getMotionConstraints(PxClothParticleMotionConstraint* out) const override
    {
        if (motion.empty())
            return false;
        std::copy(motion.begin(), motion.end(), out);
        return true;
    }
    PxU32 getNbMotionConstraints() const override { return PxU32(motion.size()); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) override
    {
        if (constraints == nullptr)
            separation.clear();
        else
            separation.assign(constraints, constraints + current.size());
    }
    PxU32 getNbSeparationConstraints() const override { return PxU32(separation.size()); }
    bool getSeparationConstraints(PxClothParticleSeparationConstraint* constraints) const override
    {
        if (separation.empty() || constraints == nullptr)
            return false;
        std::copy(separation.begin(), separation.end(), constraints);
        return true;
    }
    void setCollisionSpheres(const PxClothCollisionSphere* list, PxU32 count) override { spheres.assign(list, list + count); }
    PxU32 getNbCollisionSpheres() const override { return PxU32(spheres.size()); }
    void addCollisionCapsule(PxU32 first, PxU32 second) override { capsules.emplace_back(first, second); }
    PxU32 getNbCollisionCapsules() const override { return PxU32(capsules.size()); }
    // Each virtual particle takes four indices: three particles and the weight triple to mix them
    // with. They are stored as given, and Collide checks their range when it uses them.
    void setVirtualParticles(PxU32 count, const PxU32* indices, PxU32 weightCount, const PxVec3* weightList) override
    {
        virtuals.assign(indices, indices + size_t(count) * 4);
        weights.assign(weightList, weightList + weightCount);
    }
    PxU32 getNbVirtualParticles() const override { return PxU32(virtuals.size() / 4); }
    // The type is used as an array index, so values outside the enum's range are ignored here and
    // answered with a default configuration by the getter.
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        if (type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT)
            stretch[type] = config;
    }
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT ? stretch[type] : PxClothStretchConfig();
    }
    void setTetherConfig(const PxClothTetherConfig& config) override { tether = config; }
    PxClothTetherConfig getTetherConfig() const override { return tether; }
    void setDampingCoefficient(const PxVec3& d) override { damping = d; }
    PxVec3 getDampingCoefficient() const override { return damping; }
    void setFrictionCoefficient(float f) override { friction = f; }
    float getFrictionCoefficient() const override { return friction; }
    void setCollisionMassScale(float s) override { collisionMassScale = s; }
    float getCollisionMassScale() const override { return collisionMassScale; }
    void setLinearInertiaScale(const PxVec3& s) override { linearInertia = s; }
    void setAngularInertiaScale(const PxVec3& s) override { angularInertia = s; }
    void setExternalAcceleration(const PxVec3& a) override { external = a; }
    PxVec3 getExternalAcceleration() const override { return external; }
    // A floor of 1 keeps zero or negative rates out of the step count in Step.
    void setSolverFrequency(float f) override { frequency = std::max(f, 1.0f); }
    float getSolverFrequency() const override { return frequency; }
    void setSleepLinearVelocity(float v) override { sleepVelocity = v; }
    float getSleepLinearVelocity() const override { return sleepVelocity; }
    bool isSleeping() const override { return sleeping; }
    // The counter has to be cleared as well: if it stayed at 10, one more slow step would put the
    // cloth straight back to sleep.
    void wakeUp() override
    {
        sleeping = false;
        quietSteps = 0;
    }
    void putToSleep() override { sleeping = true; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override { flags = value ? (flags | flag) : (flags & ~PxU32(flag)); }
    PxU32 getClothFlags() const override { return flags; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override { actorFlags = value ? (actorFlags | flag) : (actorFlags & ~PxU32(flag)); }
    PxU32 getActorFlags() const override { return actorFlags; }
    // Setting both poses makes this a jump: the next step sees no frame motion, so the particles
    // are carried along without being stirred. setTargetPose instead leaves a distance that Step
    // covers gradually.
    void setGlobalPose(const PxTransform& pose) override { globalPose = targetPose = pose; }
    PxTransform getGlobalPose() const override { return globalPose; }
    void setTargetPose(const PxTransform& pose) override { targetPose = pose; }
    void clearInterpolation() override { targetPose = globalPose; }
    // Transforms the particles to world space and scales the box around its centre. The inflation
    // is a factor and not a margin: 1 leaves the box as it is, and 1.1 turns a half size of 2 into
    // 2.2. With no particles the result is a single point at the pose.
    PxBounds3 getWorldBounds(float inflation) const override
    {
        PxBounds3 b;
        if (current.empty())
        {
            b.minimum = b.maximum = globalPose.p;
            return b;
        }
        b.minimum = b.maximum = globalPose.transform(current[0].pos);
        for (const PxClothParticle& p : current)
        {
            const PxVec3 w = globalPose.transform(p.pos);
            for (int k = 0; k < 3; ++k)
            {
                b.minimum[k] = std::min(b.minimum[k], w[k]);
                b.maximum[k] = std::max(b.maximum[k], w[k]);
            }
        }
        const PxVec3 centre = (b.minimum + b.maximum) * 0.5f, half = (b.maximum - b.minimum) * (0.5f * inflation);
        b.minimum = centre - half;
        b.maximum = centre + half;
        return b;
    }

    void Step(float dt, const PxVec3& gravity) override;

private:
    void Integrate(float h, const PxVec3& acceleration);
    void SolveDistances();
    void SolveTethers();
    void SolveMotionAndSeparation();
    void Collide();
    // Pushes p out of the spheres and capsules; returns the correction.
    PxVec3 CollisionCorrection(const PxVec3& p) const;

    KitClothFabric* fabric;
    // Parallel arrays, sized once in the constructor and not resized afterwards, which keeps the
    // pointers given out by lockParticleData valid.
    std::vector<PxClothParticle> current, previous;
    std::vector<PxClothParticleMotionConstraint> motion;
    std::vector<PxClothParticleSeparationConstraint> separation;
    std::vector<PxClothCollisionSphere> spheres;
    // Pairs of indices into spheres. The sphere list can be replaced after a capsule was added, so
    // the indices are checked at each use and not on entry.
    std::vector<std::pair<PxU32, PxU32>> capsules;
    std::vector<PxU32> virtuals;
    std::vector<PxVec3> weights;
    PxClothStretchConfig stretch[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig tether;
    PxVec3 damping, linearInertia{ 1, 1, 1 }, angularInertia{ 1, 1, 1 }, external;
    float friction = 0.0f, collisionMassScale = 0.0f, frequency = 60.0f, sleepVelocity = 0.0f;
    PxTransform globalPose, targetPose;
    PxU32 flags = 0, actorFlags = 0;
    bool sleeping = false, locked = false;
    int quietSteps = 0;
    KitParticleData lockData;
};

// Defined down here because it needs the full definition of KitCloth, which is only declared where
// this class appears.
void KitParticleData::unlock() { owner->Unlock(); }

// Advances free particles by Verlet integration. No velocity is stored; the way travelled since
// the last step stands for it, so whatever later moves current or previous also changes the speed.
void KitCloth::Integrate(float h, const PxVec3& acceleration)
{
    // The share of the motion kept per axis, with damping clamped to 0 to 1. A damping of 0.1
    // keeps 0.9, so a particle that moved 0.02 in the last step carries 0.018 into this one.
    const PxVec3 keep(1.0f - std::min(std::max(damping.x, 0.0f), 1.0f), 1.0f - std::min(std::max(damping.y, 0.0f), 1.0f),
                      1.0f - std::min(std::max(damping.z, 0.0f), 1.0f));
    const PxVec3 push = acceleration * (h * h);
    const size_t n = current.size();
    PxClothParticle* cur = current.data();
    PxClothParticle* prev = previous.data();
    for (size_t i = 0; i < n; ++i)
    {
        if (cur[i].invWeight <= 0.0f)
        {
            // A fixed particle has its previous position pulled along, so a change made to it from
            // outside does not remain as stored speed to be let loose once it is given weight.
            prev[i].pos = cur[i].pos;
            continue;
        }
        const PxVec3 p = cur[i].pos;
        const PxVec3 v = p - prev[i].pos;
        prev[i].pos = p;
        cur[i].pos = PxVec3(p.x + v.x * keep.x + push.x, p.y + v.y * keep.y + push.y, p.z + v.z * keep.z + push.z);
    }
}

// Makes one pass over the phases and corrects positions in place, so a constraint already sees
// what the ones before it changed. One pass leaves some stretch behind, which the tethers then
// limit.
void KitCloth::SolveDistances()
{
    PxClothParticle* p = current.data();
    for (const auto& [type, constraints] : fabric->phases)
    {
        const PxClothStretchConfig& config = stretch[type];
        const float stiffness = std::min(std::max(config.stiffness * config.stiffnessMultiplier, 0.0f), 1.0f);
        if (stiffness <= 0.0f)
            continue;
        for (const DistanceConstraint& c : constraints)
        {
            const float wa = p[c.a].invWeight, wb = p[c.b].invWeight;
            const float w = wa + wb;
            // Two fixed ends cannot move, and their weight sum of zero would be a divisor below.
            if (w <= 0.0f)
                continue;
            const PxVec3 d = p[c.b].pos - p[c.a].pos;
            const float length = std::sqrt(d.dot(d));
            // Coinciding particles give no direction to push them apart in, and the length is
            // divided by below.
            if (length < 1e-9f)
                continue;
            // Lengths between the two limits are left alone. With rest 1, compression limit 0.9
            // and stretch limit 1.1, a length of 1.05 is its own target, 1.3 aims for 1.1 and 0.5
            // aims for 0.9. A stretch limit under 1 counts as 1.
            const float target = std::min(std::max(length, c.rest * config.compressionLimit), c.rest * std::max(config.stretchLimit, 1.0f));
            // The error is shared by inverse weight. At full stiffness with length 1.3, target 1.1
            // and both weights 1, k is 0.2 / 2.6 and each end moves 0.1. If b is fixed the sum is
            // 1 and a covers the whole 0.2.
            const float k = stiffness * (length - target) / (length * w);
            if (k == 0.0f)
                continue;
            const PxVec3 correction = d * k;
            p[c.a].pos = p[c.a].pos + correction * wa;
            p[c.b].pos = p[c.b].pos - correction * wb;
        }
    }
}

// Pulls particles back that have drifted too far from their anchor. The anchor stays put, as the
// cooker picks only fixed particles. For example, rest 2 and stretch limit 1.1 allow 2.2; at
// length 2.5 with stiffness 0.5 the particle moves in by 0.15.
void KitCloth::SolveTethers()
{
    if (tether.stiffness <= 0.0f)
        return;
    PxClothParticle* p = current.data();
    for (const Tether& t : fabric->tethers)
    {
        if (p[t.particle].invWeight <= 0.0f)
            continue;
        const PxVec3 d = p[t.particle].pos - p[t.anchor].pos;
        const float length = d.magnitude();
        const float limit = t.rest * tether.stretchLimit;
        if (length > limit && length > 0.0f)
            p[t.particle].pos = p[t.particle].pos - d * (tether.stiffness * (length - limit) / length);
    }
}

// Keeps each free particle inside its motion sphere and outside its separation sphere. Separation
// comes second, so it wins where the two contradict each other.
void KitCloth::SolveMotionAndSeparation()
{
    PxClothParticle* p = current.data();
    if (!motion.empty())
        for (size_t i = 0; i < current.size(); ++i)
        {
            if (p[i].invWeight <= 0.0f)
                continue;
            const PxClothParticleMotionConstraint& c = motion[i];
            // A radius of zero leaves one possible place, so the particle is set on the centre
            // directly and needs no direction from it.
            if (c.radius <= 0.0f)
            {
                p[i].pos = c.pos;
                continue;
            }
            const PxVec3 d = p[i].pos - c.pos;
            const float length = d.magnitude();
            // Scales the offset down to the sphere's surface: at distance 2 with radius 0.5 the
            // factor is 0.25. Particles already inside are not touched.
            if (length > c.radius)
                p[i].pos = c.pos + d * (c.radius / length);
        }
    if (!separation.empty())
        for (size_t i = 0; i < current.size(); ++i)
        {
            if (p[i].invWeight <= 0.0f)
                continue;
            const PxClothParticleSeparationConstraint& c = separation[i];
            const PxVec3 d = p[i].pos - c.pos;
            const float length = d.magnitude();
            // A particle at the very centre has no direction to leave by and stays where it is.
            if (length < c.radius && length > 1e-9f)
                p[i].pos = c.pos + d * (c.radius / length);
        }
}

// Works on a moving copy: each shape pushes the point that earlier shapes have already moved, and
// the total shift is returned. A later push can lead back into an earlier shape, as there is only
// one pass.
PxVec3 KitCloth::CollisionCorrection(const PxVec3& p) const
{
    PxVec3 q = p;
    for (const PxClothCollisionSphere& s : spheres)
    {
        const PxVec3 d = q - s.pos;
        const float length = d.magnitude();
        if (length < s.radius && length > 1e-9f)
            q = s.pos + d * (s.radius / length);
    }
    for (const auto& [i, j] : capsules)
    {
        if (i >= spheres.size() || j >= spheres.size())
            continue;
        const PxClothCollisionSphere& a = spheres[i];
        const PxClothCollisionSphere& b = spheres[j];
        const PxVec3 axis = b.pos - a.pos;
        const float lengthSquared = axis.dot(axis);
        // The nearest place on the capsule's axis, clamped so that points past the ends meet the
        // end spheres. If both spheres share a centre, t stays 0 and the first one is used.
        const float t = lengthSquared > 0.0f ? std::min(std::max((q - a.pos).dot(axis) / lengthSquared, 0.0f), 1.0f) : 0.0f;
        const PxVec3 centre = a.pos + axis * t;
        // The radius runs evenly from one end to the other, so spheres of 0.2 and 0.4 give 0.3
        // halfway.
        const float radius = a.radius + (b.radius - a.radius) * t;
        const PxVec3 d = q - centre;
        const float length = d.magnitude();
        if (length < radius && length > 1e-9f)
            q = centre + d * (radius / length);
    }
    return q - p;
}

void KitCloth::Collide()
{
    // Capsules are made of spheres, so without spheres there is nothing to hit.
    if (spheres.empty())
        return;
    const float keep = 1.0f - std::min(std::max(friction, 0.0f), 1.0f);
    PxClothParticle* p = current.data();
    PxClothParticle* prev = previous.data();
    for (size_t i = 0; i < current.size(); ++i)
    {
        if (p[i].invWeight <= 0.0f)
            continue;
        const PxVec3 correction = CollisionCorrection(p[i].pos);
        // An untouched point comes back with a difference of exactly zero, so comparing with zero
        // is a reliable test for contact.
        if (correction.dot(correction) == 0.0f)
            continue;
        p[i].pos = p[i].pos + correction;
        // Friction takes away part of the motion along the surface.
        const PxVec3 n = kit::SafeNormal(correction);
        const PxVec3 v = p[i].pos - prev[i].pos;
        const PxVec3 tangential = v - n * v.dot(n);
        // Moving the previous position forward shortens the implied velocity without moving the
        // particle. With friction 0.25 and 0.04 of sliding, previous advances by 0.01 and 0.03 of
        // the sliding remains.
        prev[i].pos = prev[i].pos + tangential * (1.0f - keep);
    }
    // Points inside the triangles collide too and move their three particles.
    for (size_t v = 0; v + 4 <= virtuals.size(); v += 4)
    {
        const PxU32 a = virtuals[v], b = virtuals[v + 1], c = virtuals[v + 2], wi = virtuals[v + 3];
        if (a >= current.size() || b >= current.size() || c >= current.size() || wi >= weights.size())
            continue;
        const PxVec3& w = weights[wi];
        const PxVec3 q = p[a].pos * w.x + p[b].pos * w.y + p[c].pos * w.z;
        const PxVec3 correction = CollisionCorrection(q);
        if (correction.dot(correction) == 0.0f)
            continue;
        // Dividing by the sum of squared weights makes the mixed point move by the full correction
        // when all three particles are free. With weights of one third each, the sum is 1/3, each
        // particle moves by the whole correction, and so does their mix. Fixed corners stay, and
        // the point then moves less.
        const float norm = w.x * w.x + w.y * w.y + w.z * w.z;
        if (norm <= 0.0f)
            continue;
        const PxU32 ids[3] = { a, b, c };
        const float ws[3] = { w.x, w.y, w.z };
        for (int k = 0; k < 3; ++k)
            if (p[ids[k]].invWeight > 0.0f)
                p[ids[k]].pos = p[ids[k]].pos + correction * (ws[k] / norm);
    }
}

void KitCloth::Step(float dt, const PxVec3& gravity)
{
    // A sleeping cloth still follows its target pose, with its particles unchanged in the local
    // frame. Writing the test as !(dt > 0) also turns away a dt that is not a number.
    if (sleeping || !(dt > 0.0f) || current.empty())
    {
        globalPose = targetPose;
        return;
    }
    // Splits the time into steps of at most about 1 / frequency. The small subtraction absorbs
    // rounding: 1/60 s at 60 Hz may come out a hair above 1 and would otherwise cost a second
    // step. At 1/30 s there are two.
    const int steps = std::max(1, int(std::ceil(dt * frequency - 1e-4f)));
    const float h = dt / float(steps);
    const PxTransform start = globalPose, end = targetPose;
    PxTransform frame = start;
    float fastest = 0.0f;
    for (int s = 1; s <= steps; ++s)
    {
        const float t = float(s) / float(steps);
        // Spreads the frame's movement evenly over the steps, so a large change of pose does not
        // reach the particles in a single jolt.
        const PxTransform next(start.p + (end.p - start.p) * t, Nlerp(start.q, end.q, t));
        // A world-still point seen from the moved frame; the inertia scale says how much of that
        // the particles keep.
        const PxTransform shift = next.getInverse() * frame;
        // At 0 the particles ride rigidly with the frame; at 1 they stay where they were in the
        // world. If the frame moves 1 along x, a still point shifts by -1 in the local frame, and
        // with 0.25 the particles shift by -0.25.
        const float inertia = linearInertia.x;
        if (inertia != 0.0f && (shift.p.dot(shift.p) > 0.0f || shift.q.w < 1.0f))
            for (size_t i = 0; i < current.size(); ++i)
                if (current[i].invWeight > 0.0f)
                {
                    current[i].pos = current[i].pos + (shift.transform(current[i].pos) - current[i].pos) * inertia;
                    // The previous position goes through the same blend as the current one. Moving
                    // only one of the two would turn the frame's displacement into particle speed.
                    previous[i].pos = previous[i].pos + (shift.transform(previous[i].pos) - previous[i].pos) * inertia;
                }
        frame = next;
        // Gravity and the external acceleration are given in world directions and are turned into
        // the frame reached by this step, as the particles live in local coordinates.
        const PxVec3 g = (actorFlags & PxActorFlag::eDISABLE_GRAVITY) ? PxVec3() : frame.q.rotateInv(gravity);
        // Distances, tethers, sphere limits and collisions follow the integration in this order.
        // Collisions come last, so their corrections are not undone by another constraint within
        // the same step.
        Integrate(h, g + frame.q.rotateInv(external));
        SolveDistances();
        SolveTethers();
        SolveMotionAndSeparation();
        Collide();
        // Speed is measured only after the last step's constraints, when the remaining difference
        // between the two positions is what the next call will carry on.
        if (s == steps)
            for (size_t i = 0; i < current.size(); ++i)
                if (current[i].invWeight > 0.0f)
                    fastest = std::max(fastest, (current[i].pos - previous[i].pos).magnitude() / h);
    }
    globalPose = end;
    // Quiet for a while: asleep until woken.
    quietSteps = fastest < sleepVelocity ? quietSteps + 1 : 0;
    // Counts calls of Step in a row, not the smaller steps inside, and one faster call starts it
    // again from zero. With the default sleep velocity of 0 no speed is below the limit, so the
    // cloth does not fall asleep by itself.
    if (quietSteps >= 10)
        sleeping = true;
}
} // namespace

// Cooks a triangle mesh into distance phases and tethers. Edges are gathered first and then sorted
// by direction, neighbouring triangles give bending pairs, and fixed points become anchors. The
// caller gets the new fabric with a reference to release, or null after a reported error.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDirection, bool)
{
    if (desc.points.data == nullptr || desc.points.count == 0 || desc.points.stride < sizeof(PxVec3))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxClothFabricCreate: no points");
        return nullptr;
    }
    const PxU32 n = desc.points.count;
    std::vector<PxVec3> points(n);
    // Points count as free unless the mesh gives an inverse mass; a value of zero or less marks a
    // fixed point.
    std::vector<float> invMass(n, 1.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        points[i] = *reinterpret_cast<const PxVec3*>(static_cast<const unsigned char*>(desc.points.data) + size_t(i) * desc.points.stride);
        if (desc.invMasses.data != nullptr)
            invMass[i] = *reinterpret_cast<const float*>(static_cast<const unsigned char*>(desc.invMasses.data) + size_t(i) * desc.invMasses.stride);
    }
    const bool sixteen = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    KitClothFabric* fabric = new KitClothFabric();
    fabric->particleCount = n;
    // Edges with the corners opposite them: a shared edge gives a bending pair.
    std::map<std::pair<PxU32, PxU32>, std::vector<PxU32>> edges;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        PxU32 v[3];
        for (int k = 0; k < 3; ++k)
        {
            v[k] = IndexAt(desc.triangles, sixteen, t, k);
            // Checked before the index is stored or used to read a point. On failure the partly
            // filled fabric is dropped so that it does not leak.
            if (v[k] >= n)
            {
                PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxClothFabricCreate: a triangle index is out of range");
                fabric->DropRef();
                return nullptr;
            }
        }
        for (int k = 0; k < 3; ++k)
            fabric->triangles.push_back(v[k]);
        for (int k = 0; k < 3; ++k)
        {
            // Each side is paired with the corner that faces it: triangle (0, 1, 2) gives side 0-1
            // with 2, side 1-2 with 0 and side 2-0 with 1. A side whose ends are the same point
            // has no length and is left out.
            const PxU32 a = v[k], b = v[(k + 1) % 3], opposite = v[(k + 2) % 3];
            if (a == b)
                continue;
            // The smaller index goes first, so neighbours that run along the side in opposite
            // directions meet under one key. Triangles (0, 1, 2) and (2, 1, 3) both file under
            // 1-2, with opposite corners 0 and 3.
            edges[{ std::min(a, b), std::max(a, b) }].push_back(opposite);
        }
    }
    const PxVec3 down = kit::SafeNormal(gravityDirection);
    std::vector<DistanceConstraint> vertical, horizontal, bending;
    for (const auto& [edge, opposites] : edges)
    {
        const PxVec3 d = points[edge.second] - points[edge.first];
        const float rest = d.magnitude();
        // An edge is vertical if it lies within 45 degrees of gravity, 0.70710677 being the cosine
        // of that angle. The absolute value makes upward and downward edges equal. If down is a
        // zero vector, every edge is put in the horizontal list.
        const bool alongGravity = down.dot(down) > 0.0f && std::fabs(kit::SafeNormal(d).dot(down)) > 0.70710677f;
        (alongGravity ? vertical : horizontal).push_back(DistanceConstraint{ edge.first, edge.second, rest });
        // Keeps the far corners of neighbouring triangles at their cooked distance, which resists
        // folding along the shared side. A border edge has one corner and gives no pair, while
        // three triangles on one edge give up to three.
        for (size_t i = 0; i < opposites.size(); ++i)
            for (size_t j = i + 1; j < opposites.size(); ++j)
                if (opposites[i] != opposites[j])
                    bending.push_back(DistanceConstraint{ opposites[i], opposites[j], (points[opposites[j]] - points[opposites[i]]).magnitude() });
    }
    // The phases are added even if their lists are empty, so a cooked fabric has the same three in
    // the same order. The lists are moved from and must not be read after this.
    fabric->phases.emplace_back(PxClothFabricPhaseType::eVERTICAL, std::move(vertical));
    fabric->phases.emplace_back(PxClothFabricPhaseType::eHORIZONTAL, std::move(horizontal));
    fabric->phases.emplace_back(PxClothFabricPhaseType::eBENDING, std::move(bending));
    // Tethers: each free particle to its nearest fixed one (straight-line distance).
    std::vector<PxU32> fixed;
    for (PxU32 i = 0; i < n; ++i)
        if (invMass[i] <= 0.0f)
            fixed.push_back(i);
    // Without a fixed point there is nothing to hang from, and the fabric gets no tethers.
    if (!fixed.empty())
        for (PxU32 i = 0; i < n; ++i)
        {
            if (invMass[i] <= 0.0f)
                continue;
            PxU32 best = fixed[0];
            float bestDistance = (points[i] - points[best]).magnitude();
            for (PxU32 f : fixed)
            {
                const float d = (points[i] - points[f]).magnitude();
                // The strict comparison keeps the first of several equally near anchors, so the
                // lowest index wins and the same mesh gives the same tethers each time.
                if (d < bestDistance)
                {
                    bestDistance = d;
                    best = f;
                }
            }
            fabric->tethers.push_back(Tether{ i, best, bestDistance });
        }
    return fabric;
}

namespace kit
{
// The fabric must come from PxClothFabricCreate, since it is cast without a check, and particles
// must hold as many entries as that fabric has points. Each refusal reports an error and returns
// null before anything is allocated.
PxCloth* KitPhysics::createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags)
{
    if (particles == nullptr || !pose.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createCloth: no particles or an invalid pose");
        return nullptr;
    }
    if (!clothRegistered)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_OPERATION, "PxPhysics::createCloth: the cloth feature is not registered");
        return nullptr;
    }
    KitCloth* cloth = new KitCloth(static_cast<KitClothFabric&>(fabric), pose, particles, flags);
    // Sets the link back to this object and adds the cloth to its list; release relies on both
    // when it looks the cloth up there and erases it.
    cloth->physics = this;
    cloths.push_back(cloth);
    return cloth;
}
} // namespace kit
} // namespace physx
