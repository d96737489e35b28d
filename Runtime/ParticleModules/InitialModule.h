// InitialModule: what every new particle starts with (lifetime, speed, colour, size, rotation),
// the particle budget and the gravity modifier; called whether enabled or not. Every draw of
// its four-lane generator gives the four particles of a group one value each; the order and
// number of draws per group are fixed (the same seed gives the same particles).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Math/Color.h"

class InitialModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr int kSerializeVersion = 3;

    InitialModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Start values of the particles from firstIndex to the storage's count (emission with
    // explicit parameters: normal and sub-emitter births).
    // (The storage's arrays hold the count rounded up to 4: a group may write the padding.)
    void StartEmitted(const ParticleSystemSettings& settings, ParticleStorage& storage, const Matrix4x4f& emitter, size_t firstIndex, float time);
    // Start values of one recorded batch, appended at createdCount (batch rebuilds).
    void StartBatch(const ParticleSystemSettings& settings, ParticleStorage& storage, const Matrix4x4f& emitter, const Vector3f& emitterVelocity,
                    const DeferredEmissionBatch& batch, size_t& createdCount);
    // The head of the velocity stage: gravity, per-step velocities cleared.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4], bool rotationModulesEnabled);
    // What a sub-emitter's new particles take from their parent particle, set around its emission.
    void SetInheritedParameters(const Color32& color, const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& axis);
    void ClearInheritedParameters();
    // The gravity the modifier scales: none with a modifier scalar of 0, else the physics
    // module's, else (logged once per process) the default (0, -9.81, 0).
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state) const;
    void Reseed(const ParticleSystemSettings& settings);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    MinMaxCurve gravityModifier;
    // Only older data carries it; the system turns it into the inherit velocity module.
    float inheritVelocity;
    Xorshift128x4 random;
    Color32 inheritedColor;
    Vector3f inheritedSizeScale;
    Vector3f inheritedRotationOffset;
    Vector3f inheritedAxis;

private:
    void DrawSizes(ParticleStorage& storage, size_t i, float t, const Vector3f& scale);
    void DrawRotations(ParticleStorage& storage, size_t i, float t, const float sign[4], const Vector3f& offset);
};

// Its animatable properties: three of the system's main settings ("looping", "simulationSpeed",
// "startDelay", read and written through the system's main-setting accessors without waiting for
// its job), then the start values.
class InitialModulePropertyBindings : public ParticleModuleTableBindings
{
public:
    int32_t GetPropertyCount() const override;
    core::string GetPropertyName(int32_t index) const override;
    ParticlePropertyField GetField(ParticleSystem* system, int32_t index) const override;
    float ReadProperty(ParticleSystem& system, int32_t index) override;
    void WriteProperty(ParticleSystem& system, int32_t index, float value) override;
};
