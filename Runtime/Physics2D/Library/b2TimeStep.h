// What one solve of the 2D world hands its solvers: the time step, the per-body position and
// velocity records of an island (indexed by the body's island index), and the step profile.
#pragma once

#include "Runtime/Physics2D/Library/b2ValueTypes.h"

// Milliseconds of the last step; the solve times are sums over that step's islands.
struct b2Profile
{
    float step;
    float collide;
    float solve;
    float solveInit;
    float solveVelocity;
    float solvePosition;
    float broadphase;
    float solveTOI;
};

struct b2TimeStep
{
    float dt;
    float inv_dt;  // 0 when dt <= 0
    float dtRatio; // previous inverse dt times dt: scales the warm-start impulses
    int32_t velocityIterations;
    int32_t positionIterations;
    bool warmStarting;
};

// Centre of mass and angle.
struct b2Position
{
    b2Vec2 c;
    float a;
};

struct b2Velocity
{
    b2Vec2 v;
    float w;
};

struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
};
