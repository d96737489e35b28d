/*
 * Keeps a system's per-particle arrays at one common padded length while attributes come and go.
 * The presence flags drive everything: ForEachPresentArray walks the arrays they select, and
 * Resize, Reserve and CopyParticle act through it, handling trail rings and bit sets separately.
 * The Set functions flip a flag and bring the arrays behind it to the current padded count, so
 * they can be called in any order relative to Resize. Callers fill the slots that Resize makes,
 * then call PadToBlock before work that reads whole blocks of four.
 */
#include "Runtime/ParticleSystem/ParticleStorage.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"

#include <algorithm>

// The arrays only get their memory label here and stay empty; SetTrails gives the stride its
// working value and sizes them.
ParticleTrailData::ParticleTrailData()
    : index{ dynamic_array<int32_t>(kMemParticles), dynamic_array<int32_t>(kMemParticles), dynamic_array<int32_t>(kMemParticles) }, points(kMemParticles),
      pointTimes(kMemParticles)
{
}

namespace particlestorage_detail
{
// Elements already held keep their values; only those added beyond the old length receive the
// value.
template<class Array>
void SizeTo(Array& array, size_t count, const typename Array::value_type& value)
{
    array.resize_initialized(count, value);
}

// Turns the arrays first to last, both inclusive, on or off. Component ranges let callers leave
// alone the ones that are always present, such as z of rotation.
template<class Array>
void Switch(Array* arrays, int first, int last, bool on, size_t count, size_t capacity, float value)
{
    for (int i = first; i <= last; ++i)
    {
        if (on)
        {
            arrays[i].reserve(capacity);
            // Emptying first makes the resize write the value into every element, not just into
            // added ones.
            arrays[i].clear();
            arrays[i].resize_initialized(count, value);
        }
        else
            arrays[i].clear();
    }
}
} // namespace particlestorage_detail

using namespace particlestorage_detail;

// Receivers 7, 3, 7 become 3, 7, 7, with the earlier 7 still ahead of the later one; an unstable
// sort could swap those two.
void SortCollisionEvents(dynamic_array<ParticleCollisionEvent>& events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const ParticleCollisionEvent& x, const ParticleCollisionEvent& y) { return x.receiverInstanceID < y.receiverInstanceID; });
}

// The count starts at 1 for the creator, who gives it up through Release. The defaulted destructor
// does not free the module set, so destroying a storage by another route would leave the modules
// allocated.
ParticleStorage::ParticleStorage(ParticleModuleSet* modules)
    : position{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      velocity{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      animatedVelocity{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      emitterVelocity{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      axisOfRotation{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      rotation{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      angularVelocity{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      size{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      color(kMemParticles), randomSeed(kMemParticles), age(kMemParticles), invStartLifetime(kMemParticles),
      emitAccumulator{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) }, lightBits(kMemParticles),
      triggerBits(kMemParticles), collisionEvents(kMemParticles),
      triggerLists{ dynamic_array<ParticleSnapshot>(kMemParticles), dynamic_array<ParticleSnapshot>(kMemParticles),
                    dynamic_array<ParticleSnapshot>(kMemParticles), dynamic_array<ParticleSnapshot>(kMemParticles) },
      m_Modules(modules), m_RefCount(1)
{
    // These arrays are default-constructed, so the label is set here, before SetCustomData can
    // allocate through them.
    for (auto& stream : customData)
        for (dynamic_array<float>& component : stream)
            component.set_memory_label(kMemParticles);
}

void ParticleStorage::Release(ParticleStorage* storage)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder.
    // Acquire-release ordering makes the other holders' earlier writes visible to the thread that
    // frees.
    if (storage == nullptr || storage->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The module pointer lives inside the storage, so the modules go first. Explicit destructor
    // calls paired with FreeMemory return both blocks under the label they were made with.
    if (ParticleModuleSet* modules = storage->m_Modules)
    {
        modules->~ParticleModuleSet();
        FreeMemory(modules, kMemParticles);
    }
    storage->~ParticleStorage();
    FreeMemory(storage, kMemParticles);
}

// The single list of what counts as present: an optional array missing here would keep its old
// length on Resize and its old value on CopyParticle. Trail points and times are left out because
// they hold stride elements per particle, and the bit sets because they are not arrays.
template<class F>
void ParticleStorage::ForEachPresentArray(F f)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        f(position[axis]);
        f(velocity[axis]);
        f(animatedVelocity[axis]);
        if (m_HasEmitterVelocity)
            f(emitterVelocity[axis]);
        if (m_HasAxisOfRotation)
            f(axisOfRotation[axis]);
    }
    f(rotation[2]);
    if (m_Has3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
    }
    // Angular velocity x and y need both flags; with only this one on, z alone is sized.
    if (m_HasAngularVelocity)
    {
        f(angularVelocity[2]);
        if (m_Has3DRotation)
        {
            f(angularVelocity[0]);
            f(angularVelocity[1]);
        }
    }
    f(size[0]);
    if (m_Has3DSize)
    {
        f(size[1]);
        f(size[2]);
    }
    f(color);
    f(randomSeed);
    f(age);
    f(invStartLifetime);
    for (int i = 0; i < m_EmitAccumulatorCount; ++i)
        f(emitAccumulator[i]);
    if (m_HasTrails)
        for (dynamic_array<int32_t>& index : trails.index)
            f(index);
    for (int stream = 0; stream < 2; ++stream)
        if (m_HasCustomData[stream])
            for (dynamic_array<float>& component : customData[stream])
                f(component);
}

// Only slots beyond the old padded length are initialised. Going from 5 to 9 particles moves the
// padded length from 8 to 12 and resets slots 8 to 11, while slots 5 to 7 keep what the padding
// held, so the caller writes each new particle in full.
void ParticleStorage::Resize(size_t count)
{
    // Taken before the count changes, since it marks where the new trail records begin.
    const size_t before = GetPaddedCount();
    m_Count = count;
    const size_t padded = GetPaddedCount();
    ForEachPresentArray([padded](auto& array) { SizeTo(array, padded, typename std::decay_t<decltype(array)>::value_type{}); });
    if (m_HasTrails)
    {
        // Overwrites the zeros just written with the empty-ring record. When shrinking, before is
        // not below padded and the loop does nothing.
        for (size_t i = before; i < padded; ++i)
        {
            trails.index[0][i] = trails.stride - 1;
            trails.index[1][i] = 0;
            trails.index[2][i] = 0;
        }
        // Rings lie one after another by particle, so with an unchanged stride, growing appends
        // slots and leaves the existing rings in place.
        const size_t slots = padded * static_cast<size_t>(trails.stride);
        trails.points.resize_initialized(slots, Vector3f(0, 0, 0));
        trails.pointTimes.resize_initialized(slots, 0.0f);
    }
    if (m_HasLightBits)
        lightBits.Resize(padded);
    if (m_HasTriggerBits)
        triggerBits.Resize(padded);
}

void ParticleStorage::Reserve(size_t count)
{
    // 33 particles give a capacity of 64. Attributes turned on later reserve this same stored
    // capacity in their own Set function.
    const size_t capacity = (count + 31) & ~size_t(31);
    if (capacity <= m_Capacity)
        return;
    m_Capacity = capacity;
    ForEachPresentArray([capacity](auto& array) { array.reserve(capacity); });
}

// The target's old contents are lost and the source stays as it was; the count does not change.
void ParticleStorage::CopyParticle(size_t from, size_t to)
{
    ForEachPresentArray([from, to](auto& array) { array[to] = array[from]; });
    if (m_HasTrails && from != to)
    {
        // The whole ring is copied slot for slot, so the index values copied above still point at
        // the right points. With from equal to to, source and destination would be the same range.
        std::copy_n(trails.points.begin() + trails.Slot(from, 0), trails.stride, trails.points.begin() + trails.Slot(to, 0));
        std::copy_n(trails.pointTimes.begin() + trails.Slot(from, 0), trails.stride, trails.pointTimes.begin() + trails.Slot(to, 0));
    }
    if (m_HasLightBits)
        lightBits.Set(to, lightBits.Test(from));
    if (m_HasTriggerBits)
        triggerBits.Set(to, triggerBits.Test(from));
}

void ParticleStorage::PadToBlock()
{
    // With no particles there is no last one, and the unsigned subtraction below would wrap round.
    if (m_Count == 0)
        return;
    const size_t last = m_Count - 1;
    const size_t padded = GetPaddedCount();
    // With 6 particles, slots 6 and 7 take the values of slot 5. Attributes not listed here keep
    // whatever their padding held. A changed count calls for a new pass.
    for (size_t i = m_Count; i < padded; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            position[axis][i] = position[axis][last];
            velocity[axis][i] = velocity[axis][last];
            animatedVelocity[axis][i] = animatedVelocity[axis][last];
        }
        size[0][i] = size[0][last];
        if (m_Has3DSize)
        {
            size[1][i] = size[1][last];
            size[2][i] = size[2][last];
        }
        rotation[2][i] = rotation[2][last];
        if (m_Has3DRotation)
        {
            rotation[0][i] = rotation[0][last];
            rotation[1][i] = rotation[1][last];
        }
        age[i] = age[last];
    }
}

// Switches only x and y, as z exists either way. Angular velocity x and y follow, so enabling the
// two attributes in either order ends with the same arrays.
void ParticleStorage::Set3DRotation(bool on)
{
    if (on == m_Has3DRotation)
        return;
    m_Has3DRotation = on;
    Switch(rotation, 0, 1, on, GetPaddedCount(), m_Capacity, 0.0f);
    if (m_HasAngularVelocity)
        Switch(angularVelocity, 0, 1, on, GetPaddedCount(), m_Capacity, 0.0f);
}

void ParticleStorage::Set3DSize(bool on)
{
    if (on == m_Has3DSize)
        return;
    m_Has3DSize = on;
    Switch(size, 1, 2, on, GetPaddedCount(), m_Capacity, 0.0f);
    // Starts y and z from x: a uniform particle of size 2 becomes (2, 2, 2) instead of (2, 0, 0).
    if (on)
        for (int axis = 1; axis < 3; ++axis)
            std::copy(size[0].begin(), size[0].end(), size[axis].begin());
}

void ParticleStorage::SetAngularVelocity(bool on)
{
    if (on == m_HasAngularVelocity)
        return;
    m_HasAngularVelocity = on;
    // With 3D rotation the three components switch together; without it x and y are already empty.
    Switch(angularVelocity, m_Has3DRotation ? 0 : 2, 2, on, GetPaddedCount(), m_Capacity, 0.0f);
}

void ParticleStorage::SetAxisOfRotation(bool on)
{
    if (on == m_HasAxisOfRotation)
        return;
    m_HasAxisOfRotation = on;
    // Three calls because the components differ: the initial axis is (0, 1, 0), the value
    // ReadParticles reports when the attribute is absent.
    Switch(axisOfRotation, 0, 0, on, GetPaddedCount(), m_Capacity, 0.0f);
    Switch(axisOfRotation, 1, 1, on, GetPaddedCount(), m_Capacity, 1.0f);
    Switch(axisOfRotation, 2, 2, on, GetPaddedCount(), m_Capacity, 0.0f);
}

void ParticleStorage::SetEmitterVelocity(bool on)
{
    if (on == m_HasEmitterVelocity)
        return;
    m_HasEmitterVelocity = on;
    Switch(emitterVelocity, 0, 2, on, GetPaddedCount(), m_Capacity, 0.0f);
}

void ParticleStorage::SetLightBits(bool on)
{
    if (on == m_HasLightBits)
        return;
    m_HasLightBits = on;
    // Dropping to zero length first means the resize below starts every bit at false.
    lightBits.Resize(0);
    if (on)
        lightBits.Resize(GetPaddedCount(), false);
}

void ParticleStorage::SetTriggerMaskEnabled(bool on)
{
    if (on == m_HasTriggerBits)
        return;
    m_HasTriggerBits = on;
    triggerBits.Resize(0);
    if (on)
        triggerBits.Resize(GetPaddedCount(), false);
}

void ParticleStorage::SetTrails(bool on)
{
    if (on == m_HasTrails)
        return;
    m_HasTrails = on;
    for (dynamic_array<int32_t>& index : trails.index)
        index.clear();
    trails.points.clear();
    trails.pointTimes.clear();
    if (on)
    {
        // The stride must be set before the slot count and before ResetTrails, which both use it.
        // With 8 padded particles there are 32 slots, and each newest index becomes 3.
        trails.stride = ParticleTrailData::kInitialPointsPerParticle;
        for (dynamic_array<int32_t>& index : trails.index)
        {
            index.reserve(m_Capacity);
            index.resize_initialized(GetPaddedCount(), 0);
        }
        const size_t slots = GetPaddedCount() * static_cast<size_t>(trails.stride);
        trails.points.resize_initialized(slots, Vector3f(0, 0, 0));
        trails.pointTimes.resize_initialized(slots, 0.0f);
        ResetTrails();
    }
}

// Can grow or shrink the rings, but never below the fullest one, so no point is dropped. Does
// nothing without trails or for a size of zero or less.
void ParticleStorage::ResizeTrailRings(int32_t pointsPerParticle)
{
    if (!m_HasTrails || pointsPerParticle <= 0)
        return;
    const size_t padded = GetPaddedCount();
    int32_t most = 0;
    for (size_t i = 0; i < padded; ++i)
        most = std::max(most, trails.index[2][i]);
    pointsPerParticle = std::max(pointsPerParticle, most);
    const size_t slots = padded * static_cast<size_t>(pointsPerParticle);
    dynamic_array<Vector3f> points(kMemParticles);
    dynamic_array<float> times(kMemParticles);
    points.resize_initialized(slots, Vector3f(0, 0, 0));
    times.resize_initialized(slots, 0.0f);
    const size_t oldStride = static_cast<size_t>(trails.stride);
    const size_t newStride = static_cast<size_t>(pointsPerParticle);
    for (size_t i = 0; i < padded; ++i)
    {
        // Unrolls the ring from its oldest point. With an old stride of 4, oldest slot 2 and 3
        // points held, slots 2, 3 and 0 move to 0, 1 and 2, and the newest index becomes 2.
        const int32_t held = trails.index[2][i];
        for (int32_t k = 0; k < held; ++k)
        {
            const size_t from = i * oldStride + static_cast<size_t>((trails.index[1][i] + k) % trails.stride);
            points[i * newStride + static_cast<size_t>(k)] = trails.points[from];
            times[i * newStride + static_cast<size_t>(k)] = trails.pointTimes[from];
        }
        trails.index[1][i] = 0;
        // An empty ring gets the last slot as newest, so that one step on, wrapped, is slot 0.
        trails.index[0][i] = held > 0 ? held - 1 : pointsPerParticle - 1;
    }
    trails.points.swap(points);
    trails.pointTimes.swap(times);
    // Updated last, because the loop above still wraps by the old stride.
    trails.stride = pointsPerParticle;
}

// Points and times stay in memory; a held count of 0 is what marks them as unused.
void ParticleStorage::ResetTrails()
{
    if (!m_HasTrails)
        return;
    std::fill(trails.index[0].begin(), trails.index[0].end(), trails.stride - 1);
    std::fill(trails.index[1].begin(), trails.index[1].end(), 0);
    std::fill(trails.index[2].begin(), trails.index[2].end(), 0);
}

void ParticleStorage::SetCustomData(int stream, bool on)
{
    if (on == m_HasCustomData[stream])
        return;
    m_HasCustomData[stream] = on;
    Switch(customData[stream], 0, 3, on, GetPaddedCount(), m_Capacity, 0.0f);
}

void ParticleStorage::SetEmitAccumulatorCount(int count)
{
    count = std::clamp(count, 0, 2);
    // At most one of the two loops runs. Going from 1 to 2 zeroes only the second array and keeps
    // the first one's values.
    for (int i = m_EmitAccumulatorCount; i < count; ++i)
    {
        emitAccumulator[i].reserve(m_Capacity);
        emitAccumulator[i].clear();
        emitAccumulator[i].resize_initialized(GetPaddedCount(), 0.0f);
    }
    for (int i = count; i < m_EmitAccumulatorCount; ++i)
        emitAccumulator[i].clear();
    m_EmitAccumulatorCount = count;
}

// Attribute flags and the trail stride survive, so rings that have grown keep their size for the
// next particles.
void ParticleStorage::Clear()
{
    Resize(0);
    collisionEvents.clear();
    for (dynamic_array<ParticleSnapshot>& list : triggerLists)
        list.clear();
    triggerBits.ClearAll();
}

// Does no range check: first + count must stay within the arrays' length, and the inverse start
// lifetimes read must not be zero.
void ParticleStorage::ReadParticles(ParticleSnapshot* snapshots, size_t count, size_t first) const
{
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        ParticleSnapshot& s = snapshots[k];
        s.position = Vector3f(position[0][i], position[1][i], position[2][i]);
        s.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
        s.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
        s.emitterVelocity = m_HasEmitterVelocity ? Vector3f(emitterVelocity[0][i], emitterVelocity[1][i], emitterVelocity[2][i]) : Vector3f(0, 0, 0);
        s.axisOfRotation = m_HasAxisOfRotation ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i]) : Vector3f(0, 1, 0);
        s.rotation = m_Has3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i]) : Vector3f(0, 0, rotation[2][i]);
        if (!m_HasAngularVelocity)
            s.angularVelocity = Vector3f(0, 0, 0);
        else
            s.angularVelocity = m_Has3DRotation ? Vector3f(angularVelocity[0][i], angularVelocity[1][i], angularVelocity[2][i])
                                                : Vector3f(0, 0, angularVelocity[2][i]);
        s.size = m_Has3DSize ? Vector3f(size[0][i], size[1][i], size[2][i]) : Vector3f(size[0][i], size[0][i], size[0][i]);
        s.color = color[i];
        s.randomSeed = randomSeed[i];
        // Age is a percentage: age 25 with an inverse lifetime of 0.5 gives 0.75 / 0.5 = 1.5 left
        // of 2. Past 100 the result is negative.
        s.remainingLifetime = (1.0f - age[i] * 0.01f) / invStartLifetime[i];
        s.startLifetime = 1.0f / invStartLifetime[i];
        for (int a = 0; a < 2; ++a)
            s.emitAccumulator[a] = a < m_EmitAccumulatorCount ? emitAccumulator[a][i] : 0.0f;
    }
}
