// The engine's 2D rigid-body library: a world of static, kinematic and dynamic bodies carrying
// circle, edge, polygon, chain and capsule fixtures, a dynamic-tree broad-phase, contact
// manifolds with friction, restitution and warm starting, islands that sleep, continuous
// collision for bullet bodies, and eleven joint kinds. Stands on the core memory manager only
// (label kMemPhysics2D). One thread uses a world; callbacks run synchronously inside Step.
#pragma once

#include "Runtime/Physics2D/Library/b2Joint.h"
#include "Runtime/Physics2D/Library/b2JointKinds.h"
#include "Runtime/Physics2D/Library/b2World.h"
