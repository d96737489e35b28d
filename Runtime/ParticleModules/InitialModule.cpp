#include "Runtime/ParticleModules/InitialModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"

InitialModule::InitialModule()
{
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

void InitialModule::Validate() {}

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(InitialModule)

void InitialModule::StartEmitted(const ParticleSystemSettings&, ParticleStorage&, const Matrix4x4f&, size_t, float) {}
void InitialModule::StartBatch(const ParticleSystemSettings&, ParticleStorage&, const Matrix4x4f&, const Vector3f&, const DeferredEmissionBatch&, size_t&) {}
void InitialModule::Update(ParticleUpdateJob&, ParticleStorage&, size_t, size_t, const float*, bool) {}

void InitialModule::SetInheritedParameters(const Color32& color, const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& axis)
{
    inheritedColor = color;
    inheritedSizeScale = sizeScale;
    inheritedRotationOffset = rotationOffset;
    inheritedAxis = axis;
}

void InitialModule::ClearInheritedParameters()
{
    inheritedColor = Color32(255, 255, 255, 255);
    inheritedSizeScale = Vector3f(1.0f, 1.0f, 1.0f);
    inheritedRotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    inheritedAxis = Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings&, const ParticleSystemRuntimeState&) const { return Vector3f(0.0f, 0.0f, 0.0f); }
void InitialModule::Reseed(const ParticleSystemSettings&) {}
