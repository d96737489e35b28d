/*
 * Puts each module of a set back to its defaults in place; a module added to the struct needs its
 * own call here.
 */
#include "Runtime/ParticleModules/ParticleModuleSet.h"

void ParticleModuleSet::Reset()
{
    initial.Reset();
    shape.Reset();
    emission.Reset();
    size.Reset();
    rotation.Reset();
    color.Reset();
    uv.Reset();
    velocity.Reset();
    inheritVelocity.Reset();
    force.Reset();
    externalForces.Reset();
    clampVelocity.Reset();
    noise.Reset();
    sizeBySpeed.Reset();
    rotationBySpeed.Reset();
    colorBySpeed.Reset();
    collision.Reset();
    trigger.Reset();
    sub.Reset();
    lights.Reset();
    // Trail is reset after lights, though the struct declares it right after collision.
    trail.Reset();
    customData.Reset();
}
