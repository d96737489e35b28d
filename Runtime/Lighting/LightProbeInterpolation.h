// The probe walk: finds the cell of a probe tetrahedralization that holds a point by stepping
// across faces from a start cell, and the weights of the cell's corner probes (four inside the
// hull, three in the open outer cells beyond it); blending of the corners' harmonics and
// occlusion with those weights; and batched sampling of many points on the job system. Pure
// functions over read-only probe data: any thread, no locks; the start cell is the caller's.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/Vector.h"

struct LightProbeInterpolation
{
    float weights[4] = { 0, 0, 0, 0 };
    float t = 0.0f; // outer cells only
    int32_t tetrahedronIndex = -1;
};

// startIndex carries the start cell in (reset to 0 when outside the tetrahedra) and the last
// cell out. With no tetrahedra nothing but the index changes.
void FindEnclosingTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& startIndex, float weights[4], float& t);

// The outer-cell solve for the hull triangle corners[0..2] of the cell.
void GetOuterCellWeights(const Vector3f corners[3], const dynamic_array<Vector3f>& hullRays, const Vector3f& position, const Tetrahedron& cell,
                         float weights[4], float& t);

// Weights of A, B and C (the triangle as nine floats) for the point projected onto the plane
// the triangle's normal points at most.
void TriangleBarycentrics(const float triangle[9], const Vector3f& position, float out[3]);

// The render loops' entry: false (index -1, weights untouched) without probes or tetrahedra;
// otherwise walks from the hint and stores the cell found.
bool InterpolateLightProbes(const LightProbes* probes, const Vector3f& position, int32_t hint, LightProbeSample& out);

// Sum of the corner probes' baked (plus realtime, scaled) coefficients with the weights; zero
// when the sample found no cell.
void BlendLightProbeCoefficients(const LightProbes& probes, const LightProbeSample& sample, float realtimeScale, SphericalHarmonicsL2& out);
// The corners' occlusion per shadow-mask channel with the weights, from (1, 1, 1, 1): a channel no
// light writes to stays 1.
void BlendLightProbeOcclusion(const LightProbes& probes, const LightProbeSample& sample, float out[4]);

// Samples count positions on the job system in batches of kLightProbeSampleBatchSize: each
// batch walks from startHint and starts every further walk in the cell the previous one found.
// Waits for the jobs; runs inline without a job queue.
constexpr int kLightProbeSampleBatchSize = 64;
void InterpolateLightProbesInJobs(const LightProbes& probes, const Vector3f* positions, size_t count, int32_t startHint, LightProbeSample* out);
