/*
 * Tests the particles' paths over a step against chosen 2D and 3D colliders, then ignores, kills
 * or reports those inside, outside, entering or leaving. PrepareUpdate has to run first: it
 * resolves the stored references into the collider arrays and counts that Update reads. Update
 * folds the results of both physics systems into one inside bit per particle and compares it with
 * the storage's trigger bits, which remember the step before. Reports are snapshots added to the
 * storage's trigger lists; a kill only raises the age, so particle indices hold throughout the
 * update.
 */
#include "Runtime/ParticleModules/TriggerModule.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticlePaths.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <algorithm>

namespace triggermodule_detail
{
// A kill: the end of life, which the age test removes.
constexpr float kKilledAge = 100.0f;

// Stores a copy of the particle as it is now, so a list entry keeps its values when the particle
// is later changed or removed.
void Append(ParticleStorage& storage, int list, size_t particle)
{
    ParticleSnapshot snapshot;
    storage.ReadParticles(&snapshot, 1, particle);
    storage.triggerLists[list].push_back(snapshot);
}
} // namespace triggermodule_detail

// The collider arrays and counts are set here because Reset leaves them, and the chosen shapes,
// alone.
TriggerModule::TriggerModule() : colliders{}, colliders2D{}, colliderCount(0), collider2DCount(0)
{
    Reset();
}

void TriggerModule::Reset()
{
    enabled = false;
    inside = kKill;
    outside = kIgnore;
    enter = kIgnore;
    exit = kIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::Validate()
{
    // The negated test also catches NaN. The floor is above zero, so a scale of 0 becomes 0.01.
    if (!(radiusScale >= 0.01f))
        radiusScale = 0.01f;
}

template<class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // One name per shape slot: if kMaxShapes grows, this table must grow with it, or the new slots
    // would be transferred with a null name.
    static const char* const kNames[kMaxShapes] = { "collisionShape0", "collisionShape1", "collisionShape2",
                                                    "collisionShape3", "collisionShape4", "collisionShape5" };
    for (int i = 0; i < kMaxShapes; ++i)
    {
        // In memory a plain object; stored under the component reference type.
        PPtr<Component> stored(collisionShape[i].GetInstanceID());
        transfer.Transfer(stored, kNames[i]);
        // Copied back whatever the direction: a read brings in the new ID, a write puts back the
        // one it had.
        collisionShape[i].SetInstanceID(stored.GetInstanceID());
    }
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(TriggerModule)

void TriggerModule::PrepareUpdate(ParticleUpdateJob&)
{
    // Both counts restart at zero, so pointers left in the arrays from an earlier call are not
    // used again.
    colliderCount = collider2DCount = 0;
    const RuntimeTypeInfo* colliderType = GetTypeRegistry().FindTypeByClassID(Collider::kClassID);
    int32_t ids[kMaxShapes];
    int32_t idCount = 0;
    for (const PPtr<Object>& shape : collisionShape)
    {
        const Component* component = dynamic_pptr_cast<Component>(Object::IDToPointer(shape.GetInstanceID()));
        // Empty or dead references are skipped and the lists stay packed, so a count can be lower
        // than the number of slots.
        if (component == nullptr)
            continue;
        // The ID is noted before the 3D checks, so a component with no 3D collider, or a build
        // with no registered collider type, still reaches the 2D lookup.
        ids[idCount++] = component->GetInstanceID();
        const GameObject* go = component->GetGameObjectPtr();
        if (go == nullptr || colliderType == nullptr)
            continue;
        // The particle library does not link the 3D physics: the collider goes to its queries
        // as the component it is (Collider derives from Component alone, at its start).
        if (Component* collider = go->FindComponentOfType(colliderType))
            colliders[colliderCount++] = reinterpret_cast<Collider*>(collider);
    }
    if (IPhysics2D* physics2D = GetPhysics2DManager(); physics2D != nullptr && idCount > 0)
        collider2DCount = std::min(physics2D->GetCollidersFromInstanceIDs(ids, idCount, colliders2D), int32_t(kMaxShapes));
}

void TriggerModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt)
{
    using namespace triggermodule_detail;
    // Inside and outside describe the current step alone, so they are emptied before any early
    // return. The enter and exit lists are not emptied here; new entries join what they hold.
    storage.triggerLists[ParticleStorage::kTriggerInside].clear();
    storage.triggerLists[ParticleStorage::kTriggerOutside].clear();
    const size_t count = storage.GetCount();
    if (from >= count)
        return;
    if (inside == kIgnore && outside == kIgnore && enter == kIgnore && exit == kIgnore)
        return;
    // The bits are needed only where the last step matters. Enter with kKill does without them: a
    // particle that enters is inside, so killing all that are inside covers it.
    const bool keepMask = enter == kCallback || exit == kKill || exit == kCallback;
    if (keepMask != storage.HasTriggerBits())
        storage.SetTriggerMaskEnabled(keepMask);

    if (colliderCount == 0 && collider2DCount == 0)
    {
        // Nothing to be inside: only the particles that were inside leave.
        if (storage.HasTriggerBits())
        {
            // Runs over the whole storage and not from from. Without colliders the outside action
            // is not applied, so outside set to kKill removes nothing here.
            for (size_t i = 0; i < count; ++i)
            {
                if (!storage.triggerBits.Test(i))
                    continue;
                if (exit == kCallback)
                    Append(storage, ParticleStorage::kTriggerExit, i);
                else if (exit == kKill)
                    storage.age[i] = kKilledAge;
            }
            for (size_t i = 0; i < count; ++i)
                storage.triggerBits.Set(i, false);
        }
        return;
    }

    // The paths of the step, four lanes a group, in world space.
    const size_t n = count - from;
    // Rounds up to whole groups: 5 particles take 2 groups and 8 result slots. The spare lanes are
    // tested too, but their results are not read.
    const size_t groups = (n + 3) / 4;
    dynamic_array<ParticleSweepBlock> blocks(kMemTempAlloc);
    blocks.resize_uninitialized(groups);
    // The colliders are in world space, so local positions go through the emitter matrix; world
    // space ones get no matrix. Settings must be set in the job, and state as well for a local
    // system.
    const bool local = !job.settings->SimulatesInWorldSpace();
    FillParticlePaths(storage, from, count, dt, radiusScale * 0.5f, nullptr, local ? &job.state->emitterMatrix : nullptr, blocks.data());

    dynamic_array<int32_t> results(kMemTempAlloc);
    // Starts at zero because either physics system may be absent; a particle that nobody tests
    // then counts as outside.
    results.resize_initialized(groups * 4, 0);
    if (colliderCount > 0)
        if (PhysicsRaycast* physics = GetPhysXRaycast())
            physics->TestParticlesInColliders(blocks.data(), int32_t(groups), results.data(), colliders, colliderCount);
    if (collider2DCount > 0)
        if (IPhysics2D* physics2D = GetPhysics2DManager())
        {
            dynamic_array<ParticleSegments2D> segments(kMemTempAlloc);
            segments.resize_uninitialized(groups);
            for (size_t g = 0; g < groups; ++g)
                for (int lane = 0; lane < 4; ++lane)
                {
                    // The 2D test takes the x and y of the path and drops z.
                    segments[g].previousX[lane] = blocks[g].startX[lane];
                    segments[g].previousY[lane] = blocks[g].startY[lane];
                    segments[g].nextX[lane] = blocks[g].endX[lane];
                    segments[g].nextY[lane] = blocks[g].endY[lane];
                    segments[g].collided[lane] = false;
                }
            physics2D->TestParticleCollisions(segments.data(), groups, colliders2D, collider2DCount);
            for (size_t g = 0; g < groups; ++g)
                for (int lane = 0; lane < 4; ++lane)
                    if (segments[g].collided[lane])
                        results[g * 4 + size_t(lane)] |= 1;
        }

    const bool hasMask = storage.HasTriggerBits();
    const auto isInside = [&](size_t i) { return (results[i - from] & 1) != 0; };
    // Checks for the mask first, so the bits are not read when the storage keeps none.
    const auto wasInside = [&](size_t i) { return hasMask && storage.triggerBits.Test(i); };
    // Reports come before the kills, so a snapshot still has the particle's real age and not the
    // kill value.
    if (inside == kCallback)
        for (size_t i = from; i < count; ++i)
            if (isInside(i))
                Append(storage, ParticleStorage::kTriggerInside, i);
    if (outside == kCallback)
        for (size_t i = from; i < count; ++i)
            if (!isInside(i))
                Append(storage, ParticleStorage::kTriggerOutside, i);
    // With the old bit clear and the new result set the particle enters; the reverse is an exit.
    // Staying inside or outside gives neither.
    if (enter == kCallback)
        for (size_t i = from; i < count; ++i)
            if (isInside(i) && !wasInside(i))
                Append(storage, ParticleStorage::kTriggerEnter, i);
    if (exit == kCallback)
        for (size_t i = from; i < count; ++i)
            if (!isInside(i) && wasInside(i))
                Append(storage, ParticleStorage::kTriggerExit, i);
    if (exit == kKill)
        for (size_t i = from; i < count; ++i)
            if (!isInside(i) && wasInside(i))
                storage.age[i] = kKilledAge;
    // Must follow the enter and exit tests. Stored earlier, the new state would equal the
    // remembered one and no particle would ever seem to enter or leave.
    if (hasMask)
        for (size_t i = from; i < count; ++i)
            storage.triggerBits.Set(i, isInside(i));
    if (inside == kKill || enter == kKill)
        for (size_t i = from; i < count; ++i)
            if (isInside(i))
                storage.age[i] = kKilledAge;
    if (outside == kKill)
        for (size_t i = from; i < count; ++i)
            if (!isInside(i))
                storage.age[i] = kKilledAge;
}

// ---- Animatable properties -------------------------------------------------------------------

namespace triggermodule_bindings
{
// The order has to match the cases in GetField. The four actions and the shapes have no entry, so
// they cannot be animated through these bindings.
const char* const kNames[] = {
    "TriggerModule.enabled",
    "TriggerModule.radiusScale",
};
} // namespace triggermodule_bindings

int32_t TriggerModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof triggermodule_bindings::kNames / sizeof triggermodule_bindings::kNames[0]); }

core::string TriggerModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(triggermodule_bindings::kNames[index]); }

ParticlePropertyField TriggerModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->trigger.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->trigger.radiusScale, kParticlePropertyFloat);
        // An index outside the table gives a null field pointer with the float kind.
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
