// TriggerModule: tests the particles against up to six collider shapes and, for those inside,
// outside, entering and exiting, ignores them, kills them (age 100) or lists them for the trigger
// message. Whether a particle was inside at the last test lives in the storage's trigger bits.
// The shapes and their colliders are resolved on the main thread before the update job, which
// only reads the result (the job must not walk the live-object map while the main thread
// creates and destroys objects).
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"

class Collider;
class Collider2D;

class TriggerModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TriggerModule"; }
    static constexpr int kMaxShapes = 6;

    TriggerModule();

    // The defaults.
    void Reset();
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Main thread, before the update job: the shapes' 3D and 2D colliders.
    void PrepareUpdate(ParticleUpdateJob& job);
    // After integration: fills the storage's trigger lists, kills, and updates the trigger bits.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt);

    int GetColliderCount() const { return colliderCount; }
    int GetCollider2DCount() const { return collider2DCount; }

    enum Action
    {
        kIgnore = 0,
        kKill = 1,
        kCallback = 2,
    };

    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;
    PPtr<Object> collisionShape[kMaxShapes]; // stored as "PPtr<Component>"

private:
    // What PrepareUpdate resolved for the next update.
    Collider* colliders[kMaxShapes];
    Collider2D* colliders2D[kMaxShapes];
    int32_t colliderCount;
    int32_t collider2DCount;
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(TriggerModulePropertyBindings)
