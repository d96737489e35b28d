// ParticleModuleSet: the 22 modules of one particle system, held by value in their fixed
// order (constructed in it, destroyed in reverse), each built with its members and reset to its
// defaults. Lives as long as its system's particle storage (renderer jobs may outlive the
// component, Runtime/ParticleSystem/ParticleStorage.h).
#pragma once

#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/CustomDataModule.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleModules/TriggerModule.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleModules/VelocityModule.h"

struct ParticleModuleSet
{
    InitialModule initial;
    ShapeModule shape;
    EmissionModule emission;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    InheritVelocityModule inheritVelocity;
    ForceModule force;
    ExternalForcesModule externalForces;
    ClampVelocityModule clampVelocity;
    NoiseModule noise;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    TrailModule trail;
    TriggerModule trigger;
    SubModule sub;
    LightsModule lights;
    CustomDataModule customData;

    static constexpr int kModuleCount = 22;

    // Every module back to its defaults, in the system's reset order (the serialized one).
    void Reset();
};
