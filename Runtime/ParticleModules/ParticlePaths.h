// The paths of one step that the collision and trigger modules hand to the physics queries:
// four particles a group, from where each was before the step to where it is (or a fixed
// look-ahead along its motion), as spheres of its size times a factor.
#pragma once

#include <cstddef>

class Matrix4x4f;
class ParticleStorage;
struct ParticleSweepBlock;

// Fills blocks[0 .. ceil((end - from) / 4)) for the particles [from, end): start = position -
// (velocity + animatedVelocity) x dt, end = position, or with a lookAhead start plus that
// distance along the motion, whatever its sign (start itself for a particle that hardly moves,
// or for a look-ahead of 0); radius = the
// particle's size (the largest of three-axis sizes) x radiusFactor. toWorld, when given, takes
// both points into world space. Lanes past end repeat lane 0 with the index end.
void FillParticlePaths(const ParticleStorage& storage, size_t from, size_t end, float dt, float radiusFactor, const float* lookAhead, const Matrix4x4f* toWorld,
                       ParticleSweepBlock* blocks);
// The largest of a particle's sizes.
float ParticleCollisionSize(const ParticleStorage& storage, size_t i);
