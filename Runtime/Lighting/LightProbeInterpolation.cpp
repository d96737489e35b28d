/*
 * Walks from a hinted cell towards a point, one face at a time, until no weight of the current
 * cell is negative. FindEnclosingTetrahedron weighs inner cells with their matrix and hands outer
 * cells to GetOuterCellWeights, which solves for t, moves the hull triangle along its rays by t
 * and weighs the point there. InterpolateLightProbes stores cell and weights in a
 * LightProbeSample, which the two blend functions later turn into harmonics and occlusion. They
 * look the corners up again by cell number, so a sample belongs to the probe data it was taken
 * from.
 */
#include "Runtime/Lighting/LightProbeInterpolation.h"

#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>

namespace lightprobeinterpolation_detail
{
// Twice the signed area of the triangle (p1, p2, p3) in the plane of coordinates u and v.
inline float Area2(float u1, float v1, float u2, float v2, float u3, float v3) { return (u2 - u1) * (v3 - v1) - (u3 - u1) * (v2 - v1); }

// The affine coefficient of row r of an outer cell's matrix at p.
inline float OuterCoefficient(const Matrix3x4f& m, int row, const Vector3f& p)
{
    // The fourth column is the constant term; inner cells do not use it.
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

// t^3 + a t^2 + b t + c = 0: the smallest root that is not negative, else the largest root.
double SolveOuterCellCubic(double a, double b, double c)
{
    const double kOneThird = 0.3333333333333333;
    const double A = a / 3.0;
    // Substituting t = y - A removes the square term and leaves y^3 + 3By + 2D = 0. A positive B^3
    // + D^2 means one real root. A has to be subtracted again from each y found.
    const double B = b / 3.0 - A * A;
    const double D = A * A * A - A * b / 2.0 + c / 2.0;
    const double delta = B * B * B + D * D;
    if (delta > 0.0)
    {
        const double q = std::sqrt(delta) - D;
        // std::pow gives NaN for a negative base with a fractional exponent, so the root is taken
        // of the magnitude and the sign put back. For a = b = 0, c = -1: D = -0.5, q = 1, E = 1,
        // root 1.
        const double E = q > 0.0 ? std::pow(q, kOneThird) : -std::pow(-q, kOneThird);
        return E - A - B / E;
    }
    const double r = std::sqrt(-B * B * B);
    // Three real roots in cosine form, with k twice the square root of -B. For a = -1.5, b = -5.5,
    // c = 3: A = -0.5, D = 0, theta is a right angle, k is about 2.887, and the loop yields 3, -2
    // and 0.5, of which 0.5 is returned.
    const double theta = std::acos(-D / r);
    const double m = std::pow(r, kOneThird);
    const double k = m - B / m;
    // 2 pi and 4 pi as the single-precision constants widened.
    const double phases[3] = { 0.0, static_cast<double>(6.2831854820251465f), static_cast<double>(12.566370964050293f) };
    double smallestNonNegative = 0.0;
    bool haveNonNegative = false;
    double largest = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        const double root = k * std::cos((theta + phases[i]) / 3.0) - A;
        // The first root seeds largest: with roots -3, -2 and -1 the initial 0.0 would otherwise
        // win over -1.
        if (i == 0 || root > largest)
            largest = root;
        if (root >= 0.0 && (!haveNonNegative || root < smallestNonNegative))
        {
            smallestNonNegative = root;
            haveNonNegative = true;
        }
    }
    return haveNonNegative ? smallestNonNegative : largest;
}

// Takes the root with the plus sign before the square root: 2t^2 - 8 = 0 has delta 64 and gives
// 0.25 * 8 = 2. A tiny a is treated as linear, because dividing by it would blow up. Without a
// usable b or a real root t is 0, which leaves the hull triangle in place.
float SolveOuterCellQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float delta = b * b - 4.0f * a * c;
    if (delta < 0.0f)
        return 0.0f;
    return (0.5f / a) * (std::sqrt(delta) - b);
}

// A weight that is not a number counts as negative.
inline bool AllNonNegative(const float w[4]) { return w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f; }

// The probe index of corner i when the sample's cell is one of the data's, else -1.
inline int32_t CornerProbe(const LightProbeData& data, const LightProbeSample& sample, int corner, size_t arraySize)
{
    // A failed sample carries -1 and an old one may name a cell past the present count; for both
    // the blends add nothing.
    if (sample.tetrahedronIndex < 0 || static_cast<uint32_t>(sample.tetrahedronIndex) >= data.GetTetrahedronCount())
        return -1;
    const int32_t index = data.m_Tetrahedralization.m_Tetrahedra[sample.tetrahedronIndex].indices[corner];
    // A negative index, such as an outer cell's fourth, drops the corner. The limit is the size of
    // the array the caller reads next, not the probe count.
    return index >= 0 && static_cast<size_t>(index) < arraySize ? index : -1;
}

// One instance is shared by all batches, which only read it; through out each batch writes its own
// range and no other.
struct JobSampling
{
    const LightProbes* probes;
    const Vector3f* positions;
    LightProbeSample* out;
    size_t count;
    int32_t startHint;
};

void SampleBatchJob(void* userData, unsigned batch)
{
    const JobSampling& job = *static_cast<const JobSampling*>(userData);
    const size_t first = static_cast<size_t>(batch) * kLightProbeSampleBatchSize;
    const size_t end = std::min(job.count, first + kLightProbeSampleBatchSize);
    // Starting from startHint rather than from the previous batch's last cell keeps the results
    // independent of the order in which batches run.
    int32_t hint = job.startHint;
    for (size_t i = first; i < end; ++i)
    {
        InterpolateLightProbes(job.probes, job.positions[i], hint, job.out[i]);
        hint = job.out[i].tetrahedronIndex;
    }
}
} // namespace lightprobeinterpolation_detail

using namespace lightprobeinterpolation_detail;

// Drops the coordinate in which the normal is largest, so d is zero only if the whole normal is.
// Each of the first two weights is the area with that corner replaced by p, divided by d; the
// third is the remainder, so the sum stays 1.
void TriangleBarycentrics(const float tri[9], const Vector3f& p, float out[3])
{
    const Vector3f a(tri[0], tri[1], tri[2]);
    const Vector3f b(tri[3], tri[4], tri[5]);
    const Vector3f c(tri[6], tri[7], tri[8]);
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two coordinates kept and the signed doubled area of (a, b, c) in their plane.
    int u, v;
    float d;
    if (ax >= ay && ax >= az)
    {
        u = 1, v = 2, d = n.x;
    }
    else if (ay >= az)
    {
        // The area in x and z has the opposite sign to the normal's y, hence the minus.
        u = 0, v = 2, d = -n.y;
    }
    else
    {
        u = 0, v = 1, d = n.z;
    }
    // Indexing from x relies on Vector3f holding x, y and z one after another.
    const float* A = &a.x;
    const float* B = &b.x;
    const float* C = &c.x;
    const float* P = &p.x;
    out[0] = Area2(P[u], P[v], B[u], B[v], C[u], C[v]) / d;
    out[1] = Area2(A[u], A[v], P[u], P[v], C[u], C[v]) / d;
    out[2] = 1.0f - out[0] - out[1];
}

void GetOuterCellWeights(const Vector3f corners[3], const dynamic_array<Vector3f>& hullRays, const Vector3f& p, const Tetrahedron& cell,
                         float weights[4], float& t)
{
    // Not normalised, since only the sign of s decides the side. The order of the corners fixes
    // which side counts as outer.
    const Vector3f n = Cross(corners[2] - corners[0], corners[1] - corners[0]);
    const float s = Dot(p - corners[0], n);
    t = s;
    if (s < 0.0f)
    {
        // On the inner side of the hull face: leave through face 3 into the tetrahedron behind it.
        weights[0] = weights[1] = weights[2] = 0.0f;
        // The lone negative weight makes the walk reject this cell and choose neighbors[3].
        weights[3] = -1.0f;
        return;
    }
    const float a = OuterCoefficient(cell.matrix, 0, p);
    const float b = OuterCoefficient(cell.matrix, 1, p);
    const float c = OuterCoefficient(cell.matrix, 2, p);
    if (cell.indices[3] == -1)
        t = static_cast<float>(SolveOuterCellCubic(a, b, c));
    else
        t = SolveOuterCellQuadratic(a, b, c);
    float moved[9];
    for (int i = 0; i < 3; ++i)
    {
        // Rays are looked up by probe number, not corner number, so hullRays needs an entry for
        // each hull probe a cell names.
        const Vector3f q = corners[i] + hullRays[cell.indices[i]] * t;
        moved[3 * i + 0] = q.x;
        moved[3 * i + 1] = q.y;
        moved[3 * i + 2] = q.z;
    }
    TriangleBarycentrics(moved, p, weights);
    // Zero passes the walk's test, so the three triangle weights alone decide whether it stops
    // here.
    weights[3] = 0.0f;
}

void FindEnclosingTetrahedron(const LightProbeData& data, const Vector3f& p, int32_t& index, float weights[4], float& t)
{
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    const uint32_t cellCount = static_cast<uint32_t>(cells.size());
    const uint32_t probeCount = data.GetProbeCount();
    if (index < 0 || static_cast<uint32_t>(index) >= cellCount)
        index = 0;
    if (cellCount == 0)
        return;
    int32_t oneBack = -1, twoBack = -1;
    int32_t current = index;
    uint32_t iterations = 0;
    do
    {
        const Tetrahedron& cell = cells[current];
        Vector3f corners[4] = { Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0) };
        // The cast turns a negative index into a huge number, so an outer cell's fourth corner
        // stays at the origin, unread.
        for (int i = 0; i < 4; ++i)
            if (static_cast<uint32_t>(cell.indices[i]) < probeCount)
                corners[i] = data.m_Positions[cell.indices[i]];
        if (cell.IsOuterCell())
            GetOuterCellWeights(corners, data.m_Tetrahedralization.m_HullRays, p, cell, weights, t);
        else
        {
            // The 3x3 block maps the offset from corner 3 to the first three weights. A negative
            // weight i puts the point beyond the face opposite corner i.
            const Vector3f d = p - corners[3];
            const Matrix3x4f& m = cell.matrix;
            weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        if (AllNonNegative(weights))
            return;
        // Tested after the weights are computed, so index and weights describe the same cell here.
        if (current == twoBack)
            return; // oscillating between two cells
        const float* w = weights;
        int face;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            face = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            face = 1;
        else if (w[2] < w[3])
            face = 2;
        else
            face = 3;
        // Must be a valid cell number, since it indexes cells on the next pass.
        const int32_t next = cell.neighbors[face];
        index = next;
        twoBack = oneBack;
        oneBack = current;
        current = next;
        // The limit also ends cycles longer than two cells, which twoBack does not notice.
        ++iterations;
    } while (iterations < cellCount);
}

bool InterpolateLightProbes(const LightProbes* probes, const Vector3f& position, int32_t hint, LightProbeSample& out)
{
    // Checked before the walk, which would reset the hint to 0 and so report a cell that does not
    // exist.
    if (probes == nullptr || probes->GetData().GetTetrahedronCount() == 0)
    {
        out.tetrahedronIndex = -1;
        return false;
    }
    float t = 0.0f;
    // hint is a local copy that the walk overwrites with the cell it ends in; t is dropped.
    FindEnclosingTetrahedron(probes->GetData(), position, hint, out.weights, t);
    out.tetrahedronIndex = hint;
    return true;
}

void BlendLightProbeCoefficients(const LightProbes& probes, const LightProbeSample& sample, float realtimeScale, SphericalHarmonicsL2& out)
{
    out.SetZero();
    const dynamic_array<SphericalHarmonicsL2>& baked = probes.GetBakedCoefficients();
    const dynamic_array<SphericalHarmonicsL2>* realtime = probes.GetRealtimeCoefficients();
    for (int corner = 0; corner < 4; ++corner)
    {
        const int32_t probe = CornerProbe(probes.GetData(), sample, corner, baked.size());
        if (probe < 0)
            continue;
        out.AddWeighted(baked[probe], sample.weights[corner]);
        // The realtime set may be absent or shorter than the baked one, so it has its own bounds
        // check.
        if (realtime != nullptr && static_cast<size_t>(probe) < realtime->size())
            out.AddWeighted((*realtime)[probe], sample.weights[corner] * realtimeScale);
    }
}

void BlendLightProbeOcclusion(const LightProbes& probes, const LightProbeSample& sample, float out[4])
{
    // Each entry adds its weighted occlusion to its own channel: a corner without an entry on a
    // channel adds nothing there, and a light's share of the object stays its share.
    float sums[4] = { 0, 0, 0, 0 };
    // Tells a channel whose sum is 0 from one that no entry named, which must read 1.
    bool written[4] = { false, false, false, false };
    const dynamic_array<LightProbeOcclusion>& occlusion = probes.GetBakedLightOcclusion();
    for (int corner = 0; corner < 4; ++corner)
    {
        const int32_t probe = CornerProbe(probes.GetData(), sample, corner, occlusion.size());
        if (probe < 0)
            continue;
        const float w = sample.weights[corner];
        const LightProbeOcclusion& entry = occlusion[probe];
        for (int slot = 0; slot < LightProbeOcclusion::kSlotCount; ++slot)
        {
            const int channel = entry.m_OcclusionMaskChannel[slot];
            if (channel >= 0 && channel < 4)
            {
                sums[channel] += w * entry.m_Occlusion[slot];
                written[channel] = true;
            }
        }
    }
    for (int channel = 0; channel < 4; ++channel)
        out[channel] = written[channel] ? sums[channel] : 1.0f;
}

void InterpolateLightProbesInJobs(const LightProbes& probes, const Vector3f* positions, size_t count, int32_t startHint, LightProbeSample* out)
{
    if (count == 0)
        return;
    JobSampling job{ &probes, positions, out, count, startHint };
    // Rounds up: 1000 positions give 1063 / 64 = 16 batches, the last with 40.
    const int batches = static_cast<int>((count + kLightProbeSampleBatchSize - 1) / kLightProbeSampleBatchSize);
    JobFence fence;
    ScheduleJobForEach(fence, &SampleBatchJob, &job, batches, nullptr);
    // The batches read job through a pointer to this stack frame, so the wait has to come before
    // the return.
    CompleteJobFence(fence);
}
