// ParticleStorage: the live particles of one system as a structure of arrays, processed four
// particles at a time: every present array holds the particle count rounded up to 4 elements
// (the slots past the count are padding a block may read or write), and capacities are
// reserved in multiples of 32. Optional attributes exist while a module or the render mode
// needs them. The storage and the system's modules are shared with renderer jobs in flight
// through the storage's atomic reference count; the last release frees both.
// One thread at a time: the system's update job, or the main thread after SyncJob.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ParticleModuleSet;

// One particle as the lights module, the trigger lists and the renderer read it.
struct ParticleSnapshot
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f emitterVelocity;   // zero when absent
    Vector3f axisOfRotation;    // (0, 1, 0) when absent
    Vector3f rotation;          // x and y zero unless 3D
    Vector3f angularVelocity;   // zero when absent
    Vector3f size;              // y and z equal x unless 3D
    Color32 color;
    uint32_t randomSeed;
    float remainingLifetime;    // (1 - age * 0.01) / inverse start lifetime
    float startLifetime;        // 1 / inverse start lifetime
    float emitAccumulator[2];   // zero when absent
};

// A collision of one particle this update, in world space. The receiver is the component that
// gets the collision message (the collider's body, or the collider itself); the events are kept
// sorted by it, stably, and one message goes out per run of the same receiver.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};

// Orders the collision events by ascending receiver, keeping the order of each receiver's events.
void SortCollisionEvents(dynamic_array<ParticleCollisionEvent>& events);

// The trail module's per-particle record: three indices (a new particle gets stride - 1, 0, 0):
// index[0] the ring slot of the newest recorded point, index[1] the slot of the oldest, index[2]
// the number of points held. Each particle owns stride ring slots of points (simulation space,
// or world space for a world-space trail of a local system) and of their time stamps (the
// trail module's clock when the point was laid). The rings start at four points and grow.
struct ParticleTrailData
{
    static constexpr int32_t kInitialPointsPerParticle = 4;

    dynamic_array<int32_t> index[3];
    dynamic_array<Vector3f> points;
    dynamic_array<float> pointTimes;
    int32_t pointCount = 0;
    int32_t stride = 1;

    ParticleTrailData();
    // Particle i's slot s.
    size_t Slot(size_t i, int32_t s) const { return i * static_cast<size_t>(stride) + static_cast<size_t>(s); }
};

class ParticleStorage
{
public:
    enum TriggerList
    {
        kTriggerInside = 0,
        kTriggerOutside = 1,
        kTriggerEnter = 2,
        kTriggerExit = 3,
        kTriggerListCount = 4,
    };

    // One reference, held by the owning system.
    explicit ParticleStorage(ParticleModuleSet* modules);
    ~ParticleStorage() = default;
    ParticleStorage(const ParticleStorage&) = delete;
    ParticleStorage& operator=(const ParticleStorage&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the module set and then the storage (both made under the particles
    // label).
    static void Release(ParticleStorage* storage);
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    ParticleModuleSet* GetModules() const { return m_Modules; }

    size_t GetCount() const { return m_Count; }
    size_t GetPaddedCount() const { return (m_Count + 3) & ~size_t(3); }
    size_t GetCapacity() const { return m_Capacity; }
    // Every present array to the count rounded up to 4 (new slots zero).
    void Resize(size_t count);
    // At least this many particles without reallocating (rounded up to 32); never shrinks.
    void Reserve(size_t count);
    // The particle at from (every present attribute, bits and trail data) copied to to.
    void CopyParticle(size_t from, size_t to);
    // The last particle copied into each slot from count up to the next multiple of 4: blocks
    // then read valid values (position, velocity, animated velocity, size, rotation, age).
    void PadToBlock();

    // Optional attributes: turning one on sizes it and fills it with its initial value.
    bool Has3DRotation() const { return m_Has3DRotation; }
    bool Has3DSize() const { return m_Has3DSize; }
    bool HasAngularVelocity() const { return m_HasAngularVelocity; }
    bool HasAxisOfRotation() const { return m_HasAxisOfRotation; }
    bool HasEmitterVelocity() const { return m_HasEmitterVelocity; }
    bool HasLightBits() const { return m_HasLightBits; }
    bool HasTriggerBits() const { return m_HasTriggerBits; }
    bool HasTrails() const { return m_HasTrails; }
    bool HasCustomData(int stream) const { return m_HasCustomData[stream]; }
    void Set3DRotation(bool on);
    void Set3DSize(bool on);
    void SetAngularVelocity(bool on);
    void SetAxisOfRotation(bool on);
    void SetEmitterVelocity(bool on);
    void SetLightBits(bool on);
    void SetTriggerMaskEnabled(bool on);
    void SetTrails(bool on);
    void SetCustomData(int stream, bool on);
    int GetEmitAccumulatorCount() const { return m_EmitAccumulatorCount; }
    // 0 to 2 arrays; new ones zero.
    void SetEmitAccumulatorCount(int count);

    // The trails' record of every particle back to (stride - 1, 0, 0).
    void ResetTrails();
    // Rings of pointsPerParticle slots (no fewer than the most points a particle holds), each
    // particle's points kept in order from the oldest, which moves to slot 0.
    void ResizeTrailRings(int32_t pointsPerParticle);
    // Every particle array to length 0 (capacities kept), with the collision events and the
    // trigger lists emptied and the trigger bits cleared.
    void Clear();

    // count snapshots from particle first on.
    void ReadParticles(ParticleSnapshot* snapshots, size_t count, size_t first) const;

    // Attributes (x, y, z arrays where three); only the present arrays have the padded length.
    dynamic_array<float> position[3];
    dynamic_array<float> velocity[3];
    dynamic_array<float> animatedVelocity[3]; // rewritten by modules each step
    dynamic_array<float> emitterVelocity[3];  // optional: the emitter velocity at birth
    dynamic_array<float> axisOfRotation[3];   // optional (mesh particles)
    dynamic_array<float> rotation[3];         // z always; x and y with 3D rotation
    dynamic_array<float> angularVelocity[3];  // optional; z only unless 3D rotation
    dynamic_array<float> size[3];             // x always; y and z with 3D size
    dynamic_array<Color32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> age;                 // percent of life used; dead above 100
    dynamic_array<float> invStartLifetime;
    dynamic_array<float> emitAccumulator[2];
    DynamicBitSet lightBits;
    DynamicBitSet triggerBits;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<ParticleSnapshot> triggerLists[kTriggerListCount];
    ParticleTrailData trails;
    dynamic_array<float> customData[2][4];

private:
    template<class F>
    void ForEachPresentArray(F f);

    ParticleModuleSet* m_Modules;
    std::atomic<int32_t> m_RefCount;
    size_t m_Count = 0;
    size_t m_Capacity = 0;
    int m_EmitAccumulatorCount = 0;
    bool m_Has3DRotation = false;
    bool m_Has3DSize = false;
    bool m_HasAngularVelocity = false;
    bool m_HasAxisOfRotation = false;
    bool m_HasEmitterVelocity = false;
    bool m_HasLightBits = false;
    bool m_HasTriggerBits = false;
    bool m_HasTrails = false;
    bool m_HasCustomData[2] = { false, false };
};
