// WorldContactFilter2D: the 2D world's contact filter. A pair of fixtures may touch when both
// colliders are enabled, at least one body is dynamic (or a kinematic body asks for full
// kinematic contacts, or either is a trigger), the effectors' collider masks (when one is in
// use) or else the layer collision matrix accept them, and the pair is not ignored. Runs
// inside the world step.
#pragma once

#include "Runtime/Physics2D/Library/b2WorldCallbacks.h"

class WorldContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
