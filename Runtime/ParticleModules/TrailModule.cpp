/*
 * Records, expires and counts the points behind particles, and stores, clamps and exposes the
 * settings that steer this. A particle owns a ring in the storage's trails: index[0] is its newest
 * slot, index[1] its oldest and index[2] the number it holds. Update drops points at the old end
 * and adds them at the new end, stamped with trailClock; CountVertices turns the held counts into
 * a vertex total, so it has to run after Update to be current. Transfer reaches Update through
 * clearRequested, which carries a change of space to the next step. The bindings at the end map an
 * index to one of the same settings.
 */
#include "Runtime/ParticleModules/TrailModule.h"

#include <algorithm>

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

namespace trailmodule_detail
{
// Ratio and lifetime draw from the same particle seed, so each has its own salt; with a shared
// one, the particles picked by a low ratio would also be those with low lifetime draws.
constexpr uint32_t kTrailRatioSalt = 0x8ABFF360u;
constexpr uint32_t kTrailLifetimeSalt = 0x34BBAB1Bu;
// Ages run from 0 to 100, a percentage of the particle's life; Update scales them by 0.01 to get
// the curve time.
constexpr float kTrailDeadAge = 100.0f;
} // namespace trailmodule_detail

TrailModule::TrailModule()
{
    // The fields have no initialisers in the class, so a field added there needs its line in Reset
    // or it starts undefined.
    Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    // 1 is the whole of the particle's start lifetime, which is also the most that Validate
    // allows.
    lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.Reset(kMinMaxGradientSingleColor);
    widthOverTrail.Reset(kMinMaxCurveScalar, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientSingleColor);
    clearRequested = false;
    trailClock = 0.0f;
    trailVertexCount = 0;
}

void TrailModule::Validate()
{
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
    // the negatives; std::min alone would not promise that.
    ratio = !(ratio >= 0.0f) ? 0.0f : std::min(ratio, 1.0f);
    const float life = lifetime.GetScalar();
    lifetime.SetScalar(!(life >= 0.0f) ? 0.0f : std::min(life, 1.0f)); // rebuilds the fast form
    if (!(minVertexDistance >= 0.0f))
        minVertexDistance = 0.0f;
    // The scalar is set even when it is already in range, because setting it is what rebuilds the
    // curve's fast form after a transfer. Widths have no upper limit: 2 stays 2, -2 becomes 0.
    widthOverTrail.SetScalar(std::max(widthOverTrail.GetScalar(), 0.0f));
}

template<class TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    // Taken before the fields are transferred, since a read overwrites worldSpace. A write leaves
    // it alone, so saving a module requests no clear.
    const bool worldSpaceBefore = worldSpace;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(lifetime, "lifetime");
    transfer.Transfer(minVertexDistance, "minVertexDistance");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(worldSpace, "worldSpace");
    transfer.Transfer(dieWithParticles, "dieWithParticles");
    transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
    transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
    transfer.Transfer(inheritParticleColor, "inheritParticleColor");
    // Five one-byte flags come just before this; the padding brings the gradient that follows back
    // to a four-byte boundary. Moving a flag or this call changes the stored layout.
    transfer.Align();
    transfer.Transfer(colorOverLifetime, "colorOverLifetime");
    transfer.Transfer(widthOverTrail, "widthOverTrail");
    transfer.Transfer(colorOverTrail, "colorOverTrail");
    // Points recorded in the other space would join the new ones wrongly.
    if (worldSpace != worldSpaceBefore)
        clearRequested = true;
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(TrailModule)

void TrailModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, float dt)
{
    using namespace trailmodule_detail;
    // Trail storage is made on the first update that needs it, and must exist before the reset and
    // the ring accesses below.
    if (!storage.HasTrails())
        storage.SetTrails(true);
    if (clearRequested)
    {
        // Cleared before the loop, so points laid in this same step are already in the new space
        // and survive.
        storage.ResetTrails();
        clearRequested = false;
    }
    // Advances by dt once per call, whatever from is, and before the loop, so a point laid now is
    // stamped with the end of the step.
    trailClock += dt;
    // Only a locally simulated system needs the matrix; in a world space system the positions are
    // already in world space. Without settings or state the points stay in simulation space.
    const bool toWorld = worldSpace && job.settings != nullptr && !job.settings->SimulatesInWorldSpace() && job.state != nullptr;
    // Squared once here so that the distance test below needs no square root.
    const float minDistance2 = minVertexDistance * minVertexDistance;
    const bool sizes3D = storage.Has3DSize();
    const size_t count = storage.GetCount();
    for (size_t i = from; i < count; ++i)
    {
        ParticleTrailData& trails = storage.trails; // the rings may grow below
        const uint32_t seed = storage.randomSeed[i];
        float life = lifetime.Evaluate(storage.age[i] * 0.01f, ParticleRandom01(seed, kTrailLifetimeSalt));
        if (sizeAffectsLifetime)
        {
            // The largest axis scales the lifetime; y and z are read only when the storage keeps
            // 3D sizes. Sizes 1, 3 and 2 triple the life of the points.
            float largest = storage.size[0][i];
            if (sizes3D)
                largest = std::max(largest, std::max(storage.size[1][i], storage.size[2][i]));
            life *= largest;
        }
        // Dividing by the inverse start lifetime gives seconds: a life of 0.5 with an inverse of
        // 0.25 (a 4 s particle) is 2 s.
        const float span = life / storage.invStartLifetime[i];
        // Stamps rise from oldest to newest and share one span, so the loop can stop at the first
        // point still alive. The count is tested first because an empty ring has no oldest point
        // to read. A point exactly at its limit stays.
        while (trails.index[2][i] > 0 && trailClock > trails.pointTimes[trails.Slot(i, trails.index[1][i])] + span)
        {
            trails.index[1][i] = (trails.index[1][i] + 1) % trails.stride;
            --trails.index[2][i];
        }
        // Comes after expiry, so particles that lay nothing still lose their old points. Ratio 0
        // has its own test because a random draw of exactly 0 is not greater than 0 and would
        // pass.
        if (ratio == 0.0f || ParticleRandom01(seed, kTrailRatioSalt) > ratio || storage.age[i] >= kTrailDeadAge)
            continue;
        Vector3f p(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
        if (toWorld)
            p = job.state->emitterMatrix.MultiplyPoint3(p);
        // An empty ring skips the distance test, so a particle gets a point at birth, and again
        // once its last one has expired, even if it stands still.
        if (trails.index[2][i] > 0)
        {
            const Vector3f d = p - trails.points[trails.Slot(i, trails.index[0][i])];
            // The distance must be strictly greater, so with a minimum of 0 a resting particle
            // still adds no points.
            if (!(Dot(d, d) > minDistance2))
                continue;
        }
        // Growth has to come before the slot is chosen: in a full ring the next slot is the oldest
        // point, which would be overwritten.
        if (trails.index[2][i] == trails.stride)
            storage.ResizeTrailRings(trails.stride * 2);
        // The reference is taken after the resize, which rewrites the indices. A full ring of four
        // that doubles gets its oldest in slot 0, and the new point then goes to slot 4.
        int32_t& newest = trails.index[0][i];
        newest = (newest + 1) % trails.stride;
        trails.points[trails.Slot(i, newest)] = p;
        trails.pointTimes[trails.Slot(i, newest)] = trailClock;
        ++trails.index[2][i];
    }
}

void TrailModule::CountVertices(const ParticleStorage& storage)
{
    // Zeroed before the early return, so storage without trails leaves no stale total behind.
    trailVertexCount = 0;
    if (!storage.HasTrails())
        return;
    for (size_t i = 0; i < storage.GetCount(); ++i)
    {
        const int32_t held = storage.trails.index[2][i];
        // Head pair, a pair per point and the two repeated ends that join the strips.
        if (held > 0)
            trailVertexCount += 2u * static_cast<uint64_t>(held) + 4u;
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace trailmodule_bindings
{
// The position in this table is the property index, and GetField's cases have to follow the same
// order: entry 16 is the width scalar, as is case 16. A name put in the middle shifts all the
// cases after it.
const char* const kNames[] = {
    "TrailModule.enabled",
    "TrailModule.ratio",
    "TrailModule.lifetime.scalar",
    "TrailModule.minVertexDistance",
    "TrailModule.dieWithParticles",
    "TrailModule.sizeAffectsWidth",
    "TrailModule.sizeAffectsLifetime",
    "TrailModule.inheritParticleColor",
    "TrailModule.colorOverLifetime.minColor.r",
    "TrailModule.colorOverLifetime.minColor.g",
    "TrailModule.colorOverLifetime.minColor.b",
    "TrailModule.colorOverLifetime.minColor.a",
    "TrailModule.colorOverLifetime.maxColor.r",
    "TrailModule.colorOverLifetime.maxColor.g",
    "TrailModule.colorOverLifetime.maxColor.b",
    "TrailModule.colorOverLifetime.maxColor.a",
    "TrailModule.widthOverTrail.scalar",
    "TrailModule.colorOverTrail.minColor.r",
    "TrailModule.colorOverTrail.minColor.g",
    "TrailModule.colorOverTrail.minColor.b",
    "TrailModule.colorOverTrail.minColor.a",
    "TrailModule.colorOverTrail.maxColor.r",
    "TrailModule.colorOverTrail.maxColor.g",
    "TrailModule.colorOverTrail.maxColor.b",
    "TrailModule.colorOverTrail.maxColor.a",
};
} // namespace trailmodule_bindings

int32_t TrailModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof trailmodule_bindings::kNames / sizeof trailmodule_bindings::kNames[0]); }

// The index is not checked here; it must lie between 0 and GetPropertyCount() - 1.
core::string TrailModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(trailmodule_bindings::kNames[index]); }

// Pairs a module field with the kind that says how its value is read and written. The two curves
// are passed whole with the curve scalar kind, not as plain floats, because a new scalar must also
// refresh what Evaluate uses.
ParticlePropertyField TrailModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->trail.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->trail.ratio, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->trail.lifetime, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->trail.minVertexDistance, kParticlePropertyFloat);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->trail.dieWithParticles, kParticlePropertyBool);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->trail.sizeAffectsWidth, kParticlePropertyBool);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->trail.sizeAffectsLifetime, kParticlePropertyBool);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->trail.inheritParticleColor, kParticlePropertyBool);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.minColor.r, kParticlePropertyFloat);
        case 9:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.minColor.g, kParticlePropertyFloat);
        case 10:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.minColor.b, kParticlePropertyFloat);
        case 11:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.minColor.a, kParticlePropertyFloat);
        case 12:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.maxColor.r, kParticlePropertyFloat);
        case 13:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.maxColor.g, kParticlePropertyFloat);
        case 14:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.maxColor.b, kParticlePropertyFloat);
        case 15:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverLifetime.maxColor.a, kParticlePropertyFloat);
        case 16:
            return ORVEX_PARTICLE_FIELD(m, m->trail.widthOverTrail, kParticlePropertyCurveScalar);
        case 17:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.minColor.r, kParticlePropertyFloat);
        case 18:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.minColor.g, kParticlePropertyFloat);
        case 19:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.minColor.b, kParticlePropertyFloat);
        case 20:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.minColor.a, kParticlePropertyFloat);
        case 21:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.maxColor.r, kParticlePropertyFloat);
        case 22:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.maxColor.g, kParticlePropertyFloat);
        case 23:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.maxColor.b, kParticlePropertyFloat);
        case 24:
            return ORVEX_PARTICLE_FIELD(m, m->trail.colorOverTrail.maxColor.a, kParticlePropertyFloat);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
