// ParticleUpdateJob: what one system's update needs while it runs, on a worker thread or on the
// calling thread (Simulate): the system and its records, the frame values captured on the main
// thread (the step never reads the time manager itself), and the sub-emitter lists its
// preparation gathered. The record and its lists come from the job-temporary allocator; the
// job frees them when its step ends.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class ParticleSystem;
class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemRuntimeState;
struct ParticleModuleSet;
struct EmissionState;
struct ParticleForceSource;
struct CollisionPlane;

// What the step reads of the system's renderer, taken on the main thread.
struct ParticleRendererSettings
{
    bool present = false;
    int32_t renderMode = 0; // ParticleRenderMode
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
    float meshExtent = 0.0f;
};

// The system's renderer's settings now (none without a renderer). Main thread.
ParticleRendererSettings GetRendererSettings(const ParticleSystem& system);

// One sub-emitter of the job's system.
struct SubEmitterEntry
{
    float startLifetime; // the child's start lifetime scalar
    float startDelay;    // the child's start delay, evaluated with its seed's first draw
    float duration;      // the child's lengthInSec, the largest float when it loops
    ParticleSystem* child;
    int32_t inheritFlags; // SubEmitterInheritFlags
};

// What a parent particle hands a sub-emitter when it fires.
struct SubEmitterEmitParams
{
    EmissionState* emission;
    Vector3f position; // world space
    Vector3f velocity; // world space
    Color32 color;
    Vector3f size;
    Vector3f rotation;
    Vector3f axisOfRotation;
    uint64_t count;
    uint64_t rateCount;
    int32_t entryIndex;
    float emissionTime;
    float emissionLength;
    float parentTimeLeft; // of the parent's accumulated time still to simulate
    ParticleSystem* child;
};

struct ParticleUpdateJob
{
    ParticleSystem* system;
    ParticleSystemSettings* settings;
    ParticleSystemRuntimeState* state;
    ParticleStorage* storage;
    ParticleModuleSet* modules;

    // Births first, then collisions, then deaths.
    SubEmitterEntry* subEmitters;
    int32_t birthCount;
    int32_t collisionCount;
    int32_t deathCount;
    int32_t subEmitterTotal;

    // The wind zones and the collision planes of this update, taken on the main thread by
    // their modules (job-temporary memory). A catch-up pass of a sub-emitter's births has
    // neither: it was never prepared.
    ParticleForceSource* forceSources = nullptr;
    int32_t forceSourceCount = 0;
    float forceTime = 0.0f;
    CollisionPlane* planes = nullptr;
    int32_t planeCount = 0;

    float deltaTime;
    int32_t rays;
    // The frame values the step reads, taken on the main thread.
    float fixedDeltaTime;
    float maximumParticleDeltaTime;
    bool worldPlaying;
    double now; // world time
    ParticleRendererSettings renderer;

    // The system's records and the current frame values; no sub-emitters. Main thread.
    void Init(ParticleSystem& owner, ParticleSystemSettings& mainSettings, ParticleSystemRuntimeState& runtimeState);
    // For a sub-emitter fed from a parent's job: the child's records with the parent job's
    // frame values, no sub-emitters and no renderer (the catch-up only simulates). Any thread.
    void InitForChild(const ParticleUpdateJob& parent, ParticleSystem& child);
    // Releases the sub-emitter lists, the planes and the wind zones. Safe to call again.
    void Free();
    // The sub-emitter module's gather: the live sub-emitters of the system by kind, each
    // prepared for receiving particles (its optional arrays, stop emitting and the marks that
    // keep it from emitting on its own, its shape's mesh source). Main thread.
    void PrepareSubEmitters();

    const SubEmitterEntry* Births() const { return subEmitters; }
    const SubEmitterEntry* Collisions() const { return subEmitters + birthCount; }
    const SubEmitterEntry* Deaths() const { return subEmitters + birthCount + collisionCount; }
};
