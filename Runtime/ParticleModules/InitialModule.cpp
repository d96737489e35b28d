/*
 * Gives new particles their start values and opens each simulation step with gravity. StartEmitted
 * fills particles that already have a place in the storage, while StartBatch appends those of a
 * deferred batch and ages them to the present; both draw from the module's generator, so the order
 * of the draws decides the result for a given seed. Update adds gravity to the velocity and then
 * clears the animated and angular velocities, so modules that add to those must run after it.
 * Inherited parameters affect StartEmitted alone and stay set until cleared. The bindings also
 * reach three settings of the system itself.
 */
#include "Runtime/ParticleModules/InitialModule.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

namespace initialmodule_detail
{
// Each property drawn from the particle's seed has its own salt, so that the rotation sign and the
// gravity blend do not follow one another.
constexpr uint32_t kRotationDirectionSalt = kParticleRandomRotationDirection;
constexpr uint32_t kGravityModifierSalt = 0xE2B7C3C3u;
// Keeps the reciprocal of a lifetime finite: at this floor it is 100000.
constexpr float kShortestLifetime = 0.00001f;

// Shared by all systems and atomic, since several threads may ask for gravity at once.
std::atomic<bool> s_GravityDefaultLogged{ false };

float ClampScalar(float v, float lo, float hi)
{
    // NaN passes unchanged.
    return v < lo ? lo : (v > hi ? hi : v);
}

// Limits the scalar alone. Values drawn from a curve can still fall outside the range, which is
// why lifetimes and sizes are floored again when particles start.
void ClampCurve(MinMaxCurve& curve, float lo, float hi)
{
    const float s = curve.GetScalar();
    curve.SetScalar(ClampScalar(s, lo, hi)); // rebuilds the fast form
}

// 1 / x from an estimate refined by two Newton steps (the estimate here is the division
// itself; the steps keep the result within an ulp).
float Reciprocal(float x) { return 1.0f / x; }

Vector3f StartDirection(const Matrix4x4f& emitter)
{
    const Vector3f d = emitter.GetAxisZ();
    const float lengthSq = Dot(d, d);
    // The test is on the squared length, so an axis shorter than about 0.00316 gives a zero
    // direction instead of a division by almost zero. Written with a negation, it also catches
    // NaN.
    if (!(lengthSq > 0.00001f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return d * (1.0f / std::sqrt(lengthSq));
}

// Reads the seeds, so DrawSeeds must have run for the group. With a probability of 0.25 a draw of
// 0.2 gives -1 and one of 0.3 gives 1.
void RotationSigns(const ParticleStorage& storage, size_t i, float probability, float sign[4])
{
    for (int k = 0; k < 4; ++k)
        sign[k] = ParticleRandom01(storage.randomSeed[i + k], kRotationDirectionSalt) > probability ? 1.0f : -1.0f;
}

void DrawSeeds(Xorshift128x4& random, ParticleStorage& storage, size_t i)
{
    uint32_t bits[4];
    random.NextUInt32(bits);
    for (int k = 0; k < 4; ++k)
        storage.randomSeed[i + k] = bits[k];
}

// curve(t, r) for the four lanes, with a fresh draw of r.
void DrawCurve(Xorshift128x4& random, const MinMaxCurve& curve, float t, float out[4])
{
    float r[4];
    // The draw is taken whatever the curve's mode, so switching between a constant and a curve
    // does not shift the numbers that later properties get.
    particlekernels::DrawFloats(random, r);
    const float ts[4] = { t, t, t, t };
    curve.Evaluate4(ts, r, out);
}

// What a new particle carries besides the start values: cleared optional data.
void ClearOptionalData(ParticleStorage& storage, size_t i)
{
    // These streams are cleared for the whole group, padding lanes included; the bits below stop
    // at the particle count.
    for (int stream = 0; stream < 2; ++stream)
        if (storage.HasCustomData(stream))
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    storage.customData[stream][c][i + k] = 0.0f;
    for (int a = 0; a < storage.GetEmitAccumulatorCount(); ++a)
        for (int k = 0; k < 4; ++k)
            storage.emitAccumulator[a][i + k] = 0.0f;
    const size_t count = storage.GetCount();
    for (int k = 0; k < 4 && i + k < count; ++k)
    {
        if (storage.HasLightBits())
            storage.lightBits.Set(i + k, false);
        if (storage.HasTriggerBits())
            storage.triggerBits.Set(i + k, false);
    }
}
} // namespace initialmodule_detail

InitialModule::InitialModule()
{
    // A fixed starting state until Reseed supplies the system's seed. Reset does not touch the
    // generator.
    random.SeedEqualLanes(0);
    Reset();
}

void InitialModule::Reset()
{
    enabled = true;
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    startColor.Reset(kMinMaxGradientSingleColor);
    startSize.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeZ.Reset(kMinMaxCurveScalar, 1.0f);
    startRotationX.Reset(kMinMaxCurveScalar, 0.0f);
    startRotationY.Reset(kMinMaxCurveScalar, 0.0f);
    startRotation.Reset(kMinMaxCurveScalar, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    inheritVelocity = 0.0f;
    ClearInheritedParameters();
}

// Rotations have no range here. A negative particle limit becomes 0, and a start lifetime scalar
// of 0 becomes 0.05, well above the floor used when particles start.
void InitialModule::Validate()
{
    using namespace initialmodule_detail;
    ClampCurve(startLifetime, 0.05f, 100000.0f);
    ClampCurve(startSpeed, -100000.0f, 100000.0f);
    ClampCurve(startSize, 0.0f, 100000.0f);
    ClampCurve(startSizeY, 0.0f, 100000.0f);
    ClampCurve(startSizeZ, 0.0f, 100000.0f);
    ClampCurve(gravityModifier, -100000.0f, 100000.0f);
    maxNumParticles = std::max(maxNumParticles, int32_t(0));
    randomizeRotationDirection = ClampScalar(randomizeRotationDirection, 0.0f, 1.0f);
}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // Known at compile time, so the version checks below exist only in the reader that copes with
    // older data.
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, transfer::SafeRead>;
    // The module is always on; older data may still say otherwise and is read as stored.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    // The flags before this point may leave the position unaligned, and the gravity curve follows.
    transfer.Align();
    if constexpr (kSafeRead)
    {
        // Data of version 1 or lower takes this branch and the next one.
        if (transfer.StoredVersionAtMost(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        // Up to version 2 gravity was a single number under the same name. It becomes a constant
        // curve, and the return keeps the field from being read a second time as a curve.
        if (transfer.StoredVersionAtMost(2))
        {
            float modifier = 0.0f;
            transfer.Transfer(modifier, "gravityModifier");
            gravityModifier.Reset(kMinMaxCurveScalar, modifier);
            return;
        }
    }
    transfer.Transfer(gravityModifier, "gravityModifier");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(InitialModule)

// Sizes of the group at i, times the scale: x, then y and z from their own curves with
// "size3D" (else x's value), only when the storage has three-axis sizes.
void InitialModule::DrawSizes(ParticleStorage& storage, size_t i, float t, const Vector3f& scale)
{
    using namespace initialmodule_detail;
    float x[4], y[4], z[4];
    DrawCurve(random, startSize, t, x);
    // A curve may dip below zero, so the value is floored before scaling: -0.2 gives a size of 0.
    for (int k = 0; k < 4; ++k)
        storage.size[0][i + k] = scale.x * std::max(0.0f, x[k]);
    if (!storage.Has3DSize())
        return;
    // Without separate axes no number is drawn and x's unscaled value is reused, but each axis
    // keeps its own scale: a value of 2 with a scale of (1, 3, 1) gives 2, 6 and 2.
    if (size3D)
        DrawCurve(random, startSizeY, t, y);
    else
        std::copy(x, x + 4, y);
    if (size3D)
        DrawCurve(random, startSizeZ, t, z);
    else
        std::copy(x, x + 4, z);
    for (int k = 0; k < 4; ++k)
    {
        storage.size[1][i + k] = scale.y * std::max(0.0f, y[k]);
        storage.size[2][i + k] = scale.z * std::max(0.0f, z[k]);
    }
}

// Rotations of the group at i with the offset, each turned by its sign: z, then x and y with
// "rotation3D" (else 0), only when the storage has three-axis rotations.
void InitialModule::DrawRotations(ParticleStorage& storage, size_t i, float t, const float sign[4], const Vector3f& offset)
{
    using namespace initialmodule_detail;
    float v[4];
    DrawCurve(random, startRotation, t, v);
    // The offset is added before the sign, so it is turned as well: an offset of 10 and a value of
    // 20 with sign -1 give -30.
    for (int k = 0; k < 4; ++k)
        storage.rotation[2][i + k] = sign[k] * (offset.z + v[k]);
    if (!storage.Has3DRotation())
        return;
    for (int a = 0; a < 2; ++a)
    {
        // Without three-axis rotation v still holds the z values here; the choice below then
        // writes 0 and ignores them.
        if (rotation3D)
            DrawCurve(random, a == 0 ? startRotationX : startRotationY, t, v);
        for (int k = 0; k < 4; ++k)
            storage.rotation[a][i + k] = rotation3D ? sign[k] * (offset[a] + v[k]) : 0.0f;
    }
}

// Fills the particles from firstIndex up to the storage's count. The main streams are written in
// whole groups: with firstIndex 4 and a count of 10, the second group writes lanes 8 to 11, so the
// arrays need that room.
void InitialModule::StartEmitted(const ParticleSystemSettings& settings, ParticleStorage& storage, const Matrix4x4f& emitter, size_t firstIndex, float time)
{
    using namespace initialmodule_detail;
    const size_t count = storage.GetCount();
    if (firstIndex >= count)
        return;
    // Start curves run over the system's duration and not over the particle's life: 1.5 s into a
    // length of 5 s reads them at 0.3. The length must not be zero.
    const float t = time / settings.lengthInSec;
    const Vector3f position = emitter.GetPosition();
    const Vector3f direction = StartDirection(emitter);
    const bool rotations3D = storage.Has3DRotation();
    const bool angular = storage.HasAngularVelocity();
    const bool axisPresent = storage.HasAxisOfRotation();
    // A zero inherited axis, as ClearInheritedParameters leaves it, means that none was given, and
    // z takes its place.
    const Vector3f axis = SqrMagnitude(inheritedAxis) > 0.00001f ? inheritedAxis : Vector3f(0.0f, 0.0f, 1.0f);
    const float ts[4] = { t, t, t, t };
    float v[4], r[4], sign[4];
    Color32 colors[4];
    for (size_t i = firstIndex; i < count; i += 4)
    {
        // The seeds come first because the signs are computed from them.
        DrawSeeds(random, storage, i);
        RotationSigns(storage, i, randomizeRotationDirection, sign);
        for (int k = 0; k < 4; ++k)
        {
            for (int a = 0; a < 3; ++a)
            {
                storage.position[a][i + k] = position[a];
                // This is a unit direction, or zero for a degenerate emitter axis; the start speed
                // is not multiplied in here.
                storage.velocity[a][i + k] = direction[a];
                storage.animatedVelocity[a][i + k] = 0.0f;
            }
            storage.age[i + k] = 0.0f;
        }
        DrawCurve(random, startLifetime, t, v);
        for (int k = 0; k < 4; ++k)
            storage.invStartLifetime[i + k] = Reciprocal(std::max(kShortestLifetime, v[k]));

        DrawSizes(storage, i, t, inheritedSizeScale);
        DrawRotations(storage, i, t, sign, inheritedRotationOffset);
        for (int k = 0; k < 4; ++k)
        {
            // Without three-axis rotation z is the sole axis in use, so the loop starts at 2.
            if (angular)
                for (int a = rotations3D ? 0 : 2; a < 3; ++a)
                    storage.angularVelocity[a][i + k] = 0.0f;
            if (storage.HasEmitterVelocity())
                for (int a = 0; a < 3; ++a)
                    storage.emitterVelocity[a][i + k] = 0.0f;
        }

        particlekernels::DrawFloats(random, r);
        startColor.Evaluate4(ts, r, colors);
        for (int k = 0; k < 4; ++k)
            storage.color[i + k] = particlekernels::MultiplyColors(colors[k], inheritedColor);

        if (axisPresent)
            for (int k = 0; k < 4; ++k)
                for (int a = 0; a < 3; ++a)
                    storage.axisOfRotation[a][i + k] = axis[a];
        // Trail indices are written for real particles alone, unlike the streams above, which also
        // fill the padding.
        if (storage.HasTrails())
            for (int k = 0; k < 4 && i + k < count; ++k)
            {
                storage.trails.index[0][i + k] = storage.trails.stride - 1;
                storage.trails.index[1][i + k] = 0;
                storage.trails.index[2][i + k] = 0;
            }
        ClearOptionalData(storage, i);
    }
}

// Appends the batch's particles from createdCount on and advances that count. The storage may end
// up larger than createdCount, so the caller has to go by createdCount for the number of real
// particles.
void InitialModule::StartBatch(const ParticleSystemSettings& settings, ParticleStorage& storage, const Matrix4x4f& emitter, const Vector3f& emitterVelocity,
                               const DeferredEmissionBatch& batch, size_t& createdCount)
{
    using namespace initialmodule_detail;
    const float t = batch.time / settings.lengthInSec;
    const Vector3f position = emitter.GetPosition();
    const Vector3f direction = StartDirection(emitter);
    const bool rotations3D = storage.Has3DRotation();
    const float ts[4] = { t, t, t, t };
    float v[4], r[4], sign[4], life[4], remaining[4];
    Color32 colors[4];
    for (int64_t g = 0; g < batch.count; g += 4)
    {
        // The lifetime is drawn before anything else, as it decides whether the group is kept; a
        // skipped group uses up just this one draw.
        DrawCurve(random, startLifetime, t, v);
        bool anyAlive = false;
        for (int k = 0; k < 4; ++k)
        {
            const int64_t particle = g + k;
            life[k] = std::max(kShortestLifetime, v[k]);
            // The first rateCount particles were emitted one after another, the others all at the
            // same moment. With a spacing of 0.1 and an accumulator of 0.5, particle 2 gets 0.25;
            // with a lifetime of 2 and a batch age of 1 it has 0.75 left.
            const float spread = particle < batch.rateCount ? batch.spacing * (batch.accumulator + float(particle)) : 0.0f;
            remaining[k] = life[k] - batch.age - spread;
            anyAlive |= remaining[k] > 0.0f;
        }
        // A group is dropped only when all four lanes have expired. In a group that is kept, an
        // expired lane gets an age of 100 or more.
        if (!anyAlive)
            continue;
        const size_t i = createdCount;
        // Counts the real particles: in a batch of 6 the group at 4 has two, so from an empty
        // start the storage grows to 8 while createdCount ends at 6.
        const size_t lanes = size_t(std::min<int64_t>(4, batch.count - g));
        // The group's spare lanes land in the padding or are overwritten by the next group.
        if (storage.GetCount() < i + 4)
        {
            storage.Reserve(i + 4);
            storage.Resize(i + 4);
        }
        createdCount += lanes;

        DrawSeeds(random, storage, i);
        RotationSigns(storage, i, randomizeRotationDirection, sign);
        for (int k = 0; k < 4; ++k)
        {
            for (int a = 0; a < 3; ++a)
            {
                storage.position[a][i + k] = position[a];
                storage.velocity[a][i + k] = direction[a];
                storage.animatedVelocity[a][i + k] = 0.0f;
            }
            // Age is the percentage of life already spent: 0.75 left of 2 gives 62.5.
            storage.age[i + k] = (1.0f - remaining[k] / life[k]) * 100.0f;
            storage.invStartLifetime[i + k] = Reciprocal(life[k]);
        }
        // Neutral scale and offset: particles of a batch ignore the inherited parameters.
        DrawSizes(storage, i, t, Vector3f(1.0f, 1.0f, 1.0f));
        DrawRotations(storage, i, t, sign, Vector3f(0.0f, 0.0f, 0.0f));
        for (int k = 0; k < 4; ++k)
        {
            if (storage.HasAngularVelocity())
                for (int a = rotations3D ? 0 : 2; a < 3; ++a)
                    storage.angularVelocity[a][i + k] = 0.0f;
            if (storage.HasEmitterVelocity())
                for (int a = 0; a < 3; ++a)
                    storage.emitterVelocity[a][i + k] = emitterVelocity[a];
            if (storage.HasAxisOfRotation())
                for (int a = 0; a < 3; ++a)
                    storage.axisOfRotation[a][i + k] = a == 2 ? 1.0f : 0.0f;
        }
        particlekernels::DrawFloats(random, r);
        startColor.Evaluate4(ts, r, colors);
        for (int k = 0; k < 4; ++k)
            storage.color[i + k] = colors[k];
        ClearOptionalData(storage, i);
    }
}

// Velocities accumulate from step to step, while the animated and angular ones are rebuilt from
// zero, so this has to come before the modules that add to them.
void InitialModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float* dt, bool rotationModulesEnabled)
{
    using namespace initialmodule_detail;
    const ParticleSystemSettings& settings = *job.settings;
    const ParticleSystemRuntimeState& state = *job.state;
    const float t = state.playbackTime / settings.lengthInSec;
    const MinMaxCurveMode mode = gravityModifier.GetMode();
    const Vector3f g = GetGravity(settings, state);
    // Gravity is given in world space, so for each simulation space other than world it is turned
    // by the inverse emitter matrix.
    const bool intoLocal = settings.moveWithTransform != kParticleSimulationWorld;
    const auto toSystem = [&](const Vector3f& v) { return intoLocal ? state.inverseEmitterMatrix.MultiplyVector3(v) : v; };
    // These two modes give one value for the whole system at a given time, so the curve is
    // evaluated once and not per particle.
    if (mode == kMinMaxCurveScalar || mode == kMinMaxCurveCurve)
    {
        if (SqrMagnitude(g) > 9.999999e-9f)
        {
            const float m = gravityModifier.Evaluate(t, 1.0f);
            for (size_t i = from; i < to; i += 4)
                for (int k = 0; k < 4; ++k)
                {
                    // Each lane has its own step time. A modifier of 2 with gravity -9.81 and a
                    // step of 0.02 changes the velocity by -0.3924.
                    const Vector3f delta = toSystem(g * (m * dt[k]));
                    for (int a = 0; a < 3; ++a)
                        storage.velocity[a][i + k] += delta[a];
                }
        }
    }
    else
    {
        const float ts[4] = { t, t, t, t };
        for (size_t i = from; i < to; i += 4)
        {
            float r[4], m[4];
            // Taken from the seed and not from the generator, so a particle keeps its blend
            // between the two bounds at each step.
            for (int k = 0; k < 4; ++k)
                r[k] = ParticleRandom01(storage.randomSeed[i + k], kGravityModifierSalt);
            gravityModifier.Evaluate4(ts, r, m);
            for (int k = 0; k < 4; ++k)
            {
                const Vector3f delta = toSystem(g * dt[k]) * m[k];
                for (int a = 0; a < 3; ++a)
                    storage.velocity[a][i + k] += delta[a];
            }
        }
    }
    for (size_t i = from; i < to; i += 4)
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                storage.animatedVelocity[a][i + k] = 0.0f;
    // When no rotation module runs, the stored angular velocity is left as it is.
    if (rotationModulesEnabled && storage.HasAngularVelocity())
        for (size_t i = from; i < to; i += 4)
            for (int a = storage.Has3DRotation() ? 0 : 2; a < 3; ++a)
                for (int k = 0; k < 4; ++k)
                    storage.angularVelocity[a][i + k] = 0.0f;
}

// Call before StartEmitted, which reads these values, and clear them afterwards, or later
// particles would take them over too.
void InitialModule::SetInheritedParameters(const Color32& color, const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& axis)
{
    inheritedColor = color;
    inheritedSizeScale = sizeScale;
    inheritedRotationOffset = rotationOffset;
    inheritedAxis = axis;
}

// These values change nothing in StartEmitted: a scale of 1, no offset, a white tint and no axis
// of its own.
void InitialModule::ClearInheritedParameters()
{
    inheritedColor = Color32(255, 255, 255, 255);
    inheritedSizeScale = Vector3f(1.0f, 1.0f, 1.0f);
    inheritedRotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    inheritedAxis = Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings&, const ParticleSystemRuntimeState&) const
{
    using namespace initialmodule_detail;
    // A zero scalar ends here, so a system without gravity neither asks for the physics module nor
    // logs the message.
    if (gravityModifier.GetScalar() == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (PhysicsModule* physics = GetPhysicsModule())
        return physics->GetGravity();
    // The exchange returns the previous value, so of several threads arriving together just one
    // logs.
    if (!s_GravityDefaultLogged.exchange(true))
        LogMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec for gravity. "
                   "Disable stripping in Player Settings to fix this.",
                   0, "", 53, kLogModeScriptingWarning);
    return Vector3f(0.0f, -9.81f, 0.0f);
}

void InitialModule::Reseed(const ParticleSystemSettings& settings) { random.Seed(settings.randomSeed); }

// ---- Animatable properties -------------------------------------------------------------------

namespace initialmodule_bindings
{
// The order fixes the indices: 0 to 2 belong to the system's settings, 3 to 10 are curves, 11 to
// 18 color channels, then the rotation probability and gravity. GetField relies on these ranges,
// so an insertion means renumbering there.
const char* const kNames[] = {
    "looping",
    "simulationSpeed",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier.scalar",
};
constexpr int32_t kMainSettings = 3;
} // namespace initialmodule_bindings

int32_t InitialModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof initialmodule_bindings::kNames / sizeof initialmodule_bindings::kNames[0]); }

core::string InitialModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(initialmodule_bindings::kNames[index]); }

ParticlePropertyField InitialModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    ParticleSystemSettings* s = system != nullptr ? &system->GetSettings() : nullptr;
    // Same order as names 3 to 10. Without a system the entries are null, and the field returned
    // still tells its type.
    MinMaxCurve* const curves[8] = { m ? &m->initial.startLifetime : nullptr, m ? &m->initial.startSpeed : nullptr, m ? &m->initial.startSize : nullptr,
                                     m ? &m->initial.startSizeY : nullptr,    m ? &m->initial.startSizeZ : nullptr, m ? &m->initial.startRotationX : nullptr,
                                     m ? &m->initial.startRotationY : nullptr, m ? &m->initial.startRotation : nullptr };
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(s, s->looping, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(s, s->simulationSpeed, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(s, s->startDelay, kParticlePropertyCurveScalar);
        case 19:
            return ORVEX_PARTICLE_FIELD(m, m->initial.randomizeRotationDirection, kParticlePropertyFloat);
        case 20:
            return ORVEX_PARTICLE_FIELD(m, m->initial.gravityModifier, kParticlePropertyCurveScalar);
        default:
            break;
    }
    if (index >= 3 && index < 11)
        return ParticlePropertyField{ curves[index - 3], kParticlePropertyCurveScalar };
    if (index >= 11 && index < 19)
    {
        // Index 16 gives c = 5, which is channel 1, green, of maxColor. Stepping from r works only
        // while r, g, b and a are adjacent floats.
        const int32_t c = index - 11;
        ColorRGBA* color = m ? (c < 4 ? &m->initial.startColor.minColor : &m->initial.startColor.maxColor) : nullptr;
        return ParticlePropertyField{ color != nullptr ? static_cast<void*>(&(&color->r)[c % 4]) : nullptr, kParticlePropertyFloat };
    }
    return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
}

// The three main settings are read through the system's own methods; the others go through the
// shared table code.
float InitialModulePropertyBindings::ReadProperty(ParticleSystem& system, int32_t index)
{
    switch (index)
    {
        case 0:
            return system.ReadMainLooping() ? 1.0f : 0.0f;
        case 1:
            return system.ReadMainSimulationSpeed();
        case 2:
            return system.ReadMainStartDelay();
        default:
            return ParticleModuleTableBindings::ReadProperty(system, index);
    }
}

void InitialModulePropertyBindings::WriteProperty(ParticleSystem& system, int32_t index, float value)
{
    // The main settings are stored at once; the start values after the system's jobs.
    switch (index)
    {
        case 0:
            // Animated values arrive as floats, so the flag is converted first.
            system.WriteMainLooping(ParticlePropertyToBool(value, kParticlePropertyBool));
            return;
        case 1:
            system.WriteMainSimulationSpeed(value);
            return;
        case 2:
            system.WriteMainStartDelay(value);
            return;
        default:
            ParticleModuleTableBindings::WriteProperty(system, index, value);
            return;
    }
}
