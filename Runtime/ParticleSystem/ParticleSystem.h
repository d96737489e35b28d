// The particle system component: one particle effect with its stored settings, its 22 modules,
// its runtime state and the storage of its live particles. Here: construction and destruction
// (the storage and modules outlive the component while a renderer job reads them), load,
// reset, activation and the messages it handles, the transform state, and playback control
// (play, stop, clear, the alive test, start delay and looping, Simulate and prewarm, culling).
// The frame update is ParticleSystemUpdater.h (scheduling) and ParticleSystemUpdate.h (the step
// of one system). Main thread; every main-thread access to the particle data goes through
// SyncJob first.
//
// Sections of ParticleSystem.cpp: construction and records, stored form, load and reset,
// messages, transform state. ParticleSystemPlayback.cpp: playback control.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class Matrix4x4f;
class ParticleStorage;
class ParticleSystemRenderer;
class Transform;
struct ParticleModuleSet;
struct ParticleSnapshot;
struct ParticleSystemRuntimeState;
struct ParticleSystemSettings;
struct Vector3f;

enum ParticleSystemStopBehavior : int32_t
{
    kParticleStopAndClear = 0,
    kParticleStopEmitting = 1, // also what every other value means
};

// Simulate's flags.
enum ParticleSimulateFlags : uint32_t
{
    kParticleSimulateFixedStep = 1, // steps of the fixed timestep (0.02 s while the world is not playing)
    kParticleSimulateRestart = 2,   // restart and prewarm first
};

// A module's vectors carried into the simulation space: the 3x3 block of the emitter matrix
// (system in world space, module local) or of its inverse (module in world space, system not)
// as three columns of four floats (the fourth 0). False and the identity when both or neither
// are in world space.
struct ModuleSpaceConversion
{
    float columns[3][4];
};
bool GetModuleSpaceConversion(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& emitter, const Matrix4x4f& inverseEmitter,
                              ModuleSpaceConversion& out);
// The same first matrix and the other block as the second (both the identity when false).
bool GetModuleSpaceConversionPair(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& emitter, const Matrix4x4f& inverseEmitter,
                                  ModuleSpaceConversion& first, ModuleSpaceConversion& second);

class ParticleSystem : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
public:
    static constexpr int32_t kClassID = 198;
    static constexpr int kSerializeVersion = 5;

    explicit ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystem() override;

    // ---- Object and component
    void AwakeAfterLoad(int32_t awakeMode) override;
    // The shape and lights modules release what they hold.
    void CleanupBeforeDestroy() override;
    // A renderer when the game object has none, the default settings with a drawn seed, every
    // module back to its defaults.
    void ResetFromContext() override;
    // Stops and clears, and leaves the active list.
    void Deactivate(int32_t operation) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    // The component's fields, the settings, then the 22 modules under their class names
    // (trigger, sub-emitters and lights before trails), each validated after its field.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    // ---- Playback (each first completes the pending update work)
    // allowPrewarm: 1 from scripts, 0 from Simulate's restart.
    void Play(bool allowPrewarm);
    void Stop(ParticleSystemStopBehavior behavior);
    void Clear();
    // Not stopped, or particles left (a culled system past its last particle's life: false).
    bool IsAlive();
    // Advances the system now by time seconds and leaves it Paused (ParticleSimulateFlags).
    void Simulate(uint32_t flags, float time);
    // One update of this system on the calling thread (flag bit 0: fixed steps).
    void SimulateNow(uint32_t flags, float time);
    // Whether the cycle, or the stop, still leaves particles alive at world time t.
    bool StillAliveAt(double t) const;
    bool IsPlayingNow() const;
    // Invisible: off the active list until visible again (only while the world plays).
    void Cull();

    // ---- Settings
    float GetStartDelayScalar() const;
    void SetStartDelayScalar(float value);
    bool GetLooping() const;
    void SetLooping(bool looping);
    float GetLengthInSec() const;
    void SetLengthInSec(float seconds);
    uint32_t GetRandomSeed() const;
    void SetRandomSeed(uint32_t seed);
    float GetSimulationSpeed() const;
    void SetSimulationSpeed(float speed);
    // The emission module's switch; a change makes the next update read the modules again. It
    // neither starts nor stops the system.
    bool GetEmissionEnabled() const;
    void SetEmissionEnabled(bool enabled);

    // ---- Records (main thread after SyncJob, or the system's job)
    ParticleStorage& GetStorage() const { return *m_Storage; }
    ParticleSystemSettings& GetSettings() const { return *m_Settings; }
    ParticleSystemRuntimeState& GetState() const { return *m_State; }
    ParticleModuleSet& GetModules() const { return *m_Modules; }
    size_t GetParticleCount() const;
    void ReadParticles(ParticleSnapshot* snapshots, size_t count, size_t first) const;
    ParticleSystemRenderer* GetRenderer() const;
    // The main settings that animation drives. None of them waits for the system's job: the
    // job reads "looping" and "simulationSpeed" only as whole values and never the start delay.
    bool ReadMainLooping() const;
    void WriteMainLooping(bool looping);
    float ReadMainSimulationSpeed() const;
    void WriteMainSimulationSpeed(float speed);
    // The start delay curve's scalar; a write rebuilds the curve's fast form.
    float ReadMainStartDelay() const;
    void WriteMainStartDelay(float delay);

    // ---- Transform state
    // The emitter's matrices, rotation, scales and position into state (the system's own or a
    // temporary), from the game object's transform (or the shape's renderer) by the scaling
    // mode and the simulation space. The caller refreshes the inverse emitter matrix.
    void UpdateTransformState(ParticleSystemRuntimeState& state) const;
    static void RefreshInverseEmitterMatrix(ParticleSystemRuntimeState& state);
    // "OnTransformChanged": a new parent passes the topmost system's play-on-awake down; the
    // renderer's bounds follow the emitter.
    void OnTransformChanged(uint32_t flags);
    // The particles' box in world space (moved by the emitter matrix unless in world space).
    AABB GetWorldBounds() const;

    // ---- Update (ParticleSystemUpdater)
    // Completes the pending update job and runs its main-thread completion; with
    // waitForRenderJobs also waits for the renderer's last geometry jobs.
    void SyncJob(bool waitForRenderJobs);
    // Before the job: the transform state and the carrying body's velocity.
    void PrepareUpdateMainThread();
    // After the job: messages, the renderer's bounds, the transform mark, the lights callback.
    void CompleteUpdateMainThread();
    int32_t GetActiveListIndex() const { return m_ListIndex; }
    bool IsUpdateJobScheduled() const { return m_JobScheduled != 0; }
    // The renderer's visibility (when invisible a procedural system is culled; visible again it
    // is fast-forwarded).
    void OnBecameVisible();
    void OnBecameInvisible();

    // ---- Playback internals, for the step and the tests
    // The upper end of the chain of sub-emitters' start lifetimes beyond base.
    float MaxSubEmitterChainLifetime(float base) const;
    // Whether the system can be simulated from its bounds alone while invisible.
    bool ComputeSupportsProcedural() const;
    // (success, simulated time) of a prewarm over t seconds; the emission bookkeeping of the
    // skipped window is replayed.
    std::pair<bool, float> ComputePrewarmTime(float t);
    // Capacity for the emission expected over one lifetime (at most maxNumParticles and 50000).
    void ReserveCapacity();
    // The per-play state of this system's modules and of its sub-emitters'.
    void ResetModuleState();

private:
    friend class ParticleSystemUpdater;

    void PrewarmIfNeeded();
    // The shape module's renderer transform for the mesh shapes, else the game object's.
    const Transform* GetEmitterTransform() const;

    ParticleStorage* m_Storage;
    ParticleSystemSettings* m_Settings;
    ParticleSystemRuntimeState* m_State;
    ParticleModuleSet* m_Modules;
    // The collision ray budget: last quality seen, frame-skip interval, countdown, rays granted.
    int32_t m_CollisionQuality;
    int32_t m_CollisionInterval;
    int32_t m_CollisionCountdown;
    int32_t m_CollisionRays;
    int32_t m_ListIndex; // in the updater's active list, -1 when not listed
    uint8_t m_JobScheduled;
    JobFence m_JobFence;
    // The last job of this system's sub-emitter tree: once it is done, no job of the tree
    // writes this system's particles any more.
    JobFence m_TreeFence;
    // The shape module's entry in its source mesh's user list: the mesh's changes and its
    // deletion reach this system.
    ObjectUserLink m_MeshUser{ this };
};

// Registers ParticleSystem, ParticleSystemRenderer and the legacy particle classes (after Renderer).
void RegisterParticleSystemClasses();
// The particle module's engine callbacks (the particle interface for the camera manager).
void RegisterParticlesModule();
