// SubModule: the other particle systems that emit on behalf of this system's particles, at a
// particle's birth (continuously, from every live particle), collision or death, each with what
// the new particles take from the parent particle. Its listing turns the entries into the live
// systems of each kind.
// Stored as "subEmitters" (version 2); version-1 data held six fixed references, two per kind.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

enum SubEmitterKind : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};

// What a sub-emitter's particles take from the parent particle.
enum SubEmitterInheritFlags : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
};

struct SubEmitterData
{
    static const char* GetTypeString() { return "SubEmitterData"; }
    // "emitter", "type", "properties".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<ParticleSystem> emitter;
    int32_t type;       // SubEmitterKind
    int32_t properties; // SubEmitterInheritFlags
};

class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    static constexpr int kSerializeVersion = 2;

    SubModule();

    // Disabled, no entries (their storage kept).
    void Reset();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The entries, except that one entry whose system does not resolve counts 0; callers size
    // their output arrays with it.
    int GetSubEmitterCount() const;
    // The live sub-emitter systems (resolving to a ParticleSystem on an active game object),
    // sorted by kind and then instance ID, repeats of one system and kind dropped; properties
    // may be null. Nothing while the module is disabled. Returns their number.
    int GetSubEmitters(ParticleSystem** systems, int32_t* properties, int& birthCount, int& collisionCount, int& deathCount) const;

    // After integration (and for each block of new particles, with the part of the step they
    // lived): the birth sub-emitters' emission from particles [from, count), each particle a
    // moving emitter while its age less the child's start delay lies within the child's
    // duration. The first two birth sub-emitters carry each particle's emission fraction.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t count, const float dt[4]);

    dynamic_array<SubEmitterData> subEmitters;
};
