// Sections: the lattice tables, one octave of gradient noise in one, two and three
// dimensions, octave sums and the curl, the module's settings, its update and job kernels.
#include "Runtime/ParticleModules/NoiseModule.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace noisemodule_detail
{
// ---- Lattice tables ------------------------------------------------------------------------

// The improved-noise reference permutation of 0..255.
constexpr uint8_t kPermutationOnce[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,  37,  240, 21,  10,
    23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,
    174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
    220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169,
    200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
    221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228,
    251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157,
    184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180,
};

// Builds the one table that the noise functions hash with: the permutation twice in a row, then
// the two 1D gradients. The doubling lets a hash add a lattice index and a corner step without
// wrapping. The largest sum is 255 + 255 + 1 = 511, still inside the 512 entries.
constexpr std::array<uint32_t, kNoisePermutationSize> MakeNoisePermutation()
{
    std::array<uint32_t, kNoisePermutationSize> table{};
    for (int i = 0; i < 512; ++i)
        table[i] = kPermutationOnce[i & 255];
    // Stored as float bits because the table holds integers; Gradient1D casts them back.
    table[kNoiseGradient1D] = std::bit_cast<uint32_t>(1.0f);
    table[kNoiseGradient1D + 1] = std::bit_cast<uint32_t>(-1.0f);
    return table;
}
} // namespace noisemodule_detail

// constinit makes the compiler build the table, so static initialisers elsewhere can't see it half
// made.
constinit const std::array<uint32_t, kNoisePermutationSize> NoisePermutation = noisemodule_detail::MakeNoisePermutation();

// h = 0.70710677, 1 / sqrt(2) rounded to float.
constinit const float NoiseGradients2D[8][2] = { { 1, 0 },
                                                 { -1, 0 },
                                                 { 0, 1 },
                                                 { 0, -1 },
                                                 { 0.70710677f, 0.70710677f },
                                                 { -0.70710677f, 0.70710677f },
                                                 { 0.70710677f, -0.70710677f },
                                                 { -0.70710677f, -0.70710677f } };
// The twelve directions to a cube's edge middles, with four of them repeated to fill 16 rows, so
// that a hash can be cut to a row with & 15 instead of a division.
constinit const float NoiseGradients3D[16][3] = {
    { 1, 1, 0 },  { -1, 1, 0 },  { 1, -1, 0 }, { -1, -1, 0 }, { 1, 0, 1 }, { -1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 },
    { 0, 1, 1 },  { 0, -1, 1 },  { 0, 1, -1 }, { 0, -1, -1 }, { 1, 1, 0 }, { -1, 1, 0 }, { 0, -1, 1 }, { 0, -1, -1 },
};

namespace noisemodule_detail
{
// ---- One octave ----------------------------------------------------------------------------

// One coordinate of four lanes in its lattice cell.
struct Cell4
{
    int32_t index[4]; // lattice index, 0..255; the upper corner is index + 1 (the table is doubled)
    float f[4];       // fraction in [0, 1)
    float u[4];       // fade
    float du[4];      // its derivative
};

// Scales each lane by phi and splits it into a lattice cell and a position inside it. For
// coordinate -1.25 and phi 2, x is -2.5, the cell is -3 (index 253 after the mask), f is 0.5, u is
// 0.5 and du is 1.875.
void MakeCell4(const float coordinate[4], float phi, Cell4& c)
{
    for (int k = 0; k < 4; ++k)
    {
        const float x = coordinate[k] * phi;
        float t = std::trunc(x);
        // trunc rounds towards zero, so a negative x with a fraction needs one more step down to
        // give the floor. Otherwise f would be negative and the fade would leave 0 to 1.
        if (t > x)
            t -= 1.0f;
        // Far outside the int range a float is whole and its low bits no longer matter.
        c.index[k] = std::fabs(t) < 9.0e18f ? static_cast<int32_t>(static_cast<int64_t>(t) & 255) : 0;
        const float f = x - t;
        // Infinity minus infinity is not a number, and such a value compares unequal to itself.
        // The lane then uses fraction 0 in cell 0 instead of spreading the bad value into the
        // velocity.
        c.f[k] = f == f ? f : 0.0f; // an infinite or not-a-number coordinate
    }
    for (int k = 0; k < 4; ++k)
    {
        const float f = c.f[k];
        // The quintic 6f^5 - 15f^4 + 10f^3, whose first and second derivatives are 0 at both ends.
        // The noise derivatives therefore stay continuous from one cell to the next.
        c.u[k] = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
        // The same as 30 f^2 (1 - f)^2, the exact derivative of the line above. The two must be
        // changed together.
        c.du[k] = 30.0f * f * f * (f * f - 2.0f * f + 1.0f);
    }
}

// One coordinate's two corner sides (k = 0, 1): weight 1 - u or u, its derivative -u' or u',
// and the offset f - k to the corner.
struct CornerSides
{
    float w[2][4];
    float dw[2][4];
    float f[2][4];
};

void MakeCornerSides(const Cell4& c, CornerSides& s)
{
    for (int k = 0; k < 4; ++k)
    {
        s.w[0][k] = 1.0f - c.u[k];
        s.w[1][k] = c.u[k];
        s.dw[0][k] = -c.du[k];
        s.dw[1][k] = c.du[k];
        s.f[0][k] = c.f[k];
        s.f[1][k] = c.f[k] - 1.0f;
    }
}

// An even hash gives 1 and an odd one -1.
inline float Gradient1D(uint32_t hash) { return std::bit_cast<float>(NoisePermutation[kNoiseGradient1D + (hash & 1u)]); }
} // namespace noisemodule_detail

// Differentiates the blend of g0 * f and g1 * (f - 1) directly, without computing the noise value.
// Only coordinate[0] is read, and db is 0 because nothing varies along a second coordinate.
void GradientNoiseDerivatives1D(const float coordinate[3][4], float phi, float da[4], float db[4])
{
    using namespace noisemodule_detail;
    Cell4 x;
    MakeCell4(coordinate[0], phi, x);
    float g0[4], g1[4];
    for (int k = 0; k < 4; ++k)
    {
        g0[k] = Gradient1D(NoisePermutation[x.index[k]]);
        g1[k] = Gradient1D(NoisePermutation[x.index[k] + 1]);
    }
    // phi comes from the chain rule, as the derivative is taken by the unscaled coordinate. The 2
    // makes up for a blend that peaks at 0.5. At a lattice point u and du are 0, so phi 0.5 gives
    // just g0, 1 or -1.
    const float scale = 2.0f * phi;
    for (int k = 0; k < 4; ++k)
    {
        const float d = g0[k] + x.u[k] * (g1[k] - g0[k]) + x.du[k] * (g1[k] * (x.f[k] - 1.0f) - g0[k] * x.f[k]);
        da[k] = scale * d;
        db[k] = 0.0f;
    }
}

// Sums over the four corners of the cell. Each corner adds its weight times its gradient plus the
// weight's derivative times v, which is the product rule applied to weight * v.
void GradientNoiseDerivatives2D(const float coordinate[3][4], float phi, float da[4], float db[4])
{
    using namespace noisemodule_detail;
    Cell4 x, y;
    MakeCell4(coordinate[0], phi, x);
    MakeCell4(coordinate[1], phi, y);
    CornerSides sx, sy;
    MakeCornerSides(x, sx);
    MakeCornerSides(y, sy);
    float sa[4] = {}, sb[4] = {};
    for (int kx = 0; kx < 2; ++kx)
        for (int ky = 0; ky < 2; ++ky)
        {
            float gx[4], gy[4];
            for (int k = 0; k < 4; ++k)
            {
                // The x corner is hashed first and y is added to the result, so the gradient
                // depends on both. Neighbouring cells reach the same entry for a corner they
                // share, which keeps the field continuous.
                const float* g = NoiseGradients2D[NoisePermutation[NoisePermutation[x.index[k] + kx] + y.index[k] + ky] & 7];
                gx[k] = g[0];
                gy[k] = g[1];
            }
            for (int k = 0; k < 4; ++k)
            {
                const float v = gx[k] * sx.f[kx][k] + gy[k] * sy.f[ky][k];
                sa[k] += sx.w[kx][k] * sy.w[ky][k] * gx[k] + sx.dw[kx][k] * sy.w[ky][k] * v;
                sb[k] += sx.w[kx][k] * sy.w[ky][k] * gy[k] + sy.dw[ky][k] * sx.w[kx][k] * v;
            }
        }
    // The gradients have length 1 and the middle of a cell is 0.707 from its corners, so the blend
    // can reach 0.707 there; the square root of 2 scales that to 1. phi is the chain rule factor
    // again.
    const float scale = 1.4142135f * phi;
    for (int k = 0; k < 4; ++k)
    {
        da[k] = scale * sa[k];
        db[k] = scale * sb[k];
    }
}

// The 2D sum taken over eight corners. Only the derivatives along the first two coordinates are
// returned, since the curl needs no third; the third coordinate still shapes the value through its
// weights and the hash.
void GradientNoiseDerivatives3D(const float coordinate[3][4], float phi, float da[4], float db[4])
{
    using namespace noisemodule_detail;
    Cell4 x, y, z;
    MakeCell4(coordinate[0], phi, x);
    MakeCell4(coordinate[1], phi, y);
    MakeCell4(coordinate[2], phi, z);
    CornerSides sx, sy, sz;
    MakeCornerSides(x, sx);
    MakeCornerSides(y, sy);
    MakeCornerSides(z, sz);
    float sa[4] = {}, sb[4] = {};
    for (int kx = 0; kx < 2; ++kx)
        for (int ky = 0; ky < 2; ++ky)
            for (int kz = 0; kz < 2; ++kz)
            {
                float gx[4], gy[4], gz[4];
                for (int k = 0; k < 4; ++k)
                {
                    const uint32_t xy = NoisePermutation[NoisePermutation[x.index[k] + kx] + y.index[k] + ky];
                    // xy is at most 255, so adding the z index and corner stays within the doubled
                    // table.
                    const float* g = NoiseGradients3D[NoisePermutation[xy + z.index[k] + kz] & 15];
                    gx[k] = g[0];
                    gy[k] = g[1];
                    gz[k] = g[2];
                }
                for (int k = 0; k < 4; ++k)
                {
                    const float v = gx[k] * sx.f[kx][k] + gy[k] * sy.f[ky][k] + gz[k] * sz.f[kz][k];
                    // The weight products of the other two coordinates.
                    const float yz = sy.w[ky][k] * sz.w[kz][k], xz = sx.w[kx][k] * sz.w[kz][k];
                    sa[k] += sx.w[kx][k] * yz * gx[k] + sx.dw[kx][k] * yz * v;
                    sb[k] += sy.w[ky][k] * xz * gy[k] + sy.dw[ky][k] * xz * v;
                }
            }
    for (int k = 0; k < 4; ++k)
    {
        da[k] = phi * sa[k];
        db[k] = phi * sb[k];
    }
}

// ---- Octaves and the curl ------------------------------------------------------------------

void SampleNoiseOctaves(const NoiseOctaves& octaves, const float coordinate[3][4], float da[4], float db[4])
{
    // The first octave has weight 1 and is written, not added, so da and db need no clearing and
    // an octave count below 1 still gives one octave.
    float phi = octaves.frequency, w = 1.0f, total = 1.0f;
    octaves.noise(coordinate, phi, da, db);
    for (int o = 1; o < octaves.octaves; ++o)
    {
        // With frequency 0.5, scale 2, multiplier 0.5 and three octaves, phi runs 0.5, 1, 2 and w
        // runs 1, 0.5, 0.25, with a total of 1.75. Derivatives grow with phi, so here the finer
        // octaves count as much as the first.
        phi *= octaves.octaveScale;
        w *= octaves.octaveMultiplier;
        float a[4], b[4];
        octaves.noise(coordinate, phi, a, b);
        for (int k = 0; k < 4; ++k)
        {
            da[k] += w * a[k];
            db[k] += w * b[k];
        }
        total += w;
    }
    for (int k = 0; k < 4; ++k)
    {
        // Dividing by the summed weights keeps the strength from growing with the octave count.
        // The total is at least 1 for a multiplier of 0 or more.
        da[k] /= total;
        db[k] /= total;
    }
}

namespace noisemodule_detail
{
// The module's values in the form the sampler wants, gathered once per kernel run and then only
// read.
struct FieldSettings
{
    NoiseOctaves octaves;
    int scrolled; // the coordinate the scroll moves along
    float scroll;
};

// The curl of the potential (psi1, psi2, psi3) sampled along A = (z, y, x), B = (x + 100, z, y)
// and C = (y, x + 100, z) of the offset point.
void Curl4At(const FieldSettings& s, const float position[3][4], const float offsets[3], float out[3][4])
{
    float q[3][4];
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 4; ++k)
            q[a][k] = position[a][k] + 100.0f * offsets[a];
    float A[3][4], B[3][4], C[3][4];
    for (int k = 0; k < 4; ++k)
    {
        // The shift of 100 in B and C keeps the potentials apart. Without it, a point with x = y =
        // z would sample the same place three times.
        A[0][k] = q[2][k];
        A[1][k] = q[1][k];
        A[2][k] = q[0][k];
        B[0][k] = q[0][k] + 100.0f;
        B[1][k] = q[2][k];
        B[2][k] = q[1][k];
        C[0][k] = q[1][k];
        C[1][k] = q[0][k] + 100.0f;
        C[2][k] = q[2][k];
    }
    // Scrolling moves the last coordinate the noise function reads: the first in 1D, the second in
    // 2D, the third in 3D. Moving a later one would have no effect.
    for (float(*triple)[4] : { A, B, C })
        for (int k = 0; k < 4; ++k)
            triple[s.scrolled][k] += s.scroll;
    float Aa[4], Ab[4], Ba[4], Bb[4], Ca[4], Cb[4];
    SampleNoiseOctaves(s.octaves, A, Aa, Ab);
    SampleNoiseOctaves(s.octaves, B, Ba, Bb);
    SampleNoiseOctaves(s.octaves, C, Ca, Cb);
    for (int k = 0; k < 4; ++k)
    {
        // The suffix a is the derivative along a triple's first coordinate and b along its second.
        // So Ca is psi3 by y and Bb is psi2 by z, which gives the curl's x component; the other
        // two follow the same pattern. A curl has no divergence, so the field swirls rather than
        // drawing particles to a point. In 1D the b terms are 0.
        out[0][k] = Ca[k] - Bb[k];
        out[1][k] = Aa[k] - Cb[k];
        out[2][k] = Ba[k] - Ab[k];
    }
}

// dimension must be 1, 2 or 3, as it indexes the function table without a check.
FieldSettings MakeFieldSettings(const NoiseModule& m, int dimension)
{
    static constexpr NoiseDerivativesFunction kFunctions[3] = { &GradientNoiseDerivatives1D, &GradientNoiseDerivatives2D, &GradientNoiseDerivatives3D };
    FieldSettings s;
    s.octaves.noise = kFunctions[dimension - 1];
    // Also a frequency written past validation never divides by 0.
    s.octaves.frequency = m.frequency > 0.00001f ? m.frequency : 0.00001f;
    s.octaves.octaves = m.octaves;
    s.octaves.octaveScale = m.octaveScale;
    s.octaves.octaveMultiplier = m.octaveMultiplier;
    s.scrolled = dimension - 1;
    s.scroll = m.scrollOffset;
    return s;
}

// ---- Settings ------------------------------------------------------------------------------

// Below lo (or not a number) lo, above hi hi.
float ClampFloat(float v, float lo, float hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }

// A straight line from -1 at 0 to 1 at 1, with tangents of 2 to match. It undoes the kernel's
// mapping of the curl onto 0 to 1, so turning remap on with default curves changes nothing for
// curls within 2 * frequency.
void ResetRemap(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    const Keyframe keys[2] = { Keyframe(0.0f, -1.0f, 2.0f, 2.0f), Keyframe(1.0f, 1.0f, 2.0f, 2.0f) };
    curve.GetOrCreateMaxCurve().Assign(keys, keys + 2);
    curve.GetOrCreateMinCurve().Assign(keys, keys + 2);
    // Has to follow the key changes, because the fast form is derived from the keys.
    curve.RebuildFastForm();
}

// ---- Jobs ----------------------------------------------------------------------------------

constexpr uint32_t kNoiseSalt = 0x3EDCBA94u;
// A multiple of 4, so SplitJobs can round a share up to whole groups without passing it.
constexpr size_t kMaxParticlesPerJob = 500;

// One job's record; the kernel reads the rest from the module.
struct NoiseJob
{
    const NoiseModule* module;
    ParticleStorage* storage;
    size_t first;
    // One past the last particle; first is the start.
    size_t end;
    float offsets[3];
};

// The job kernels, one per dimension and strength form: per-axis strength and remap curves
// (SeparateAxes) or the x curves for all three axes.
template<int Dimension, bool SeparateAxes>
void NoiseCurlKernel(void* userData)
{
    const NoiseJob& job = *static_cast<const NoiseJob*>(userData);
    const NoiseModule& m = *job.module;
    ParticleStorage& storage = *job.storage;
    const FieldSettings field = MakeFieldSettings(m, Dimension);
    const float F = field.octaves.frequency;
    // Curl size grows in step with frequency. Damping divides that out, so raising the frequency
    // gives finer swirls at about the same speed.
    const float W = m.damping ? 1.0f / F : 1.0f;
    const float ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    const MinMaxCurve* const strengths[3] = { &m.strength, &m.strengthY, &m.strengthZ };
    const MinMaxCurve* const remaps[3] = { &m.remap, SeparateAxes ? &m.remapY : &m.remap, SeparateAxes ? &m.remapZ : &m.remap };
    // Groups are always four wide, so the last one can touch up to three slots past end. The
    // storage arrays need room for them.
    for (size_t i = job.first; i < job.end; i += 4)
    {
        float t[4], r[3][4], p[3][4], s[3][4], c[3][4];
        for (int k = 0; k < 4; ++k)
        {
            // Age 50 reads the curves at time 0.5.
            t[k] = storage.age[i + k] * 0.01f;
            // Drawn again from the particle's own seed on each update, so a particle keeps its
            // place between two strength limits instead of flickering. In the shared form only
            // r[0] is filled, and only it is read.
            if constexpr (SeparateAxes)
                particlekernels::SeededRandom3(storage.randomSeed[i + k], kNoiseSalt, r[0][k], r[1][k], r[2][k]);
            else
                r[0][k] = ParticleRandom01(storage.randomSeed[i + k], kNoiseSalt);
        }
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                p[a][k] = storage.position[a][i + k];
        strengths[0]->Evaluate4(t, r[0], s[0]);
        for (int a = 1; a < 3; ++a)
        {
            if constexpr (SeparateAxes)
                strengths[a]->Evaluate4(t, r[a], s[a]);
            else
                for (int k = 0; k < 4; ++k)
                    s[a][k] = s[0][k];
        }
        Curl4At(field, p, job.offsets, c);
        if (m.remapEnabled)
            for (int a = 0; a < 3; ++a)
            {
                float v[4], mapped[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = ClampFloat(0.25f * c[a][k] / F + 0.5f, 0.0f, 1.0f);
                remaps[a]->Evaluate4(v, ones, mapped);
                for (int k = 0; k < 4; ++k)
                    c[a][k] = mapped[k] * 2.0f * F;
            }
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                storage.animatedVelocity[a][i + k] += W * s[a][k] * c[a][k];
    }
}

// By quality (0, 1, 2), then per-axis or shared strengths.
constexpr JobFunc kNoiseCurlKernels[3][2] = {
    { &NoiseCurlKernel<1, false>, &NoiseCurlKernel<1, true> },
    { &NoiseCurlKernel<2, false>, &NoiseCurlKernel<2, true> },
    { &NoiseCurlKernel<3, false>, &NoiseCurlKernel<3, true> },
};
} // namespace noisemodule_detail

NoiseModule::NoiseModule()
{
    Reset();
}

// Also rewinds the scroll, which is run-time state and not a setting.
void NoiseModule::Reset()
{
    using namespace noisemodule_detail;
    enabled = false;
    strength.Reset(kMinMaxCurveScalar, 1.0f);
    strengthY.Reset(kMinMaxCurveScalar, 1.0f);
    strengthZ.Reset(kMinMaxCurveScalar, 1.0f);
    scrollSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    remapEnabled = false;
    scrollOffset = 0.0f;
}

void NoiseModule::Validate()
{
    using namespace noisemodule_detail;
    // Limits only the scalar; a curve's keys and the lower scalar of a two-value mode stay as they
    // were. A value that is not a number becomes -100000.
    const auto clampScalar = [](MinMaxCurve& curve) { curve.SetScalar(ClampFloat(curve.GetScalar(), -100000.0f, 100000.0f)); };
    clampScalar(strength);
    clampScalar(strengthY);
    clampScalar(strengthZ);
    // The lower limit stays above 0 because the kernels divide by the frequency.
    frequency = ClampFloat(frequency, 0.0001f, 100000.0f);
    // Each group of four particles costs three noise calls per octave, so this limit also bounds
    // the work.
    octaves = octaves < 1 ? 1 : (octaves > 4 ? 4 : octaves);
    octaveMultiplier = ClampFloat(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampFloat(octaveScale, 1.0f, 4.0f);
    // Quality picks a row of the kernel table, which has rows 0 to 2.
    quality = quality < 0 ? 0 : (quality > 2 ? 2 : quality);
    clampScalar(scrollSpeed);
    clampScalar(remap);
    clampScalar(remapY);
    clampScalar(remapZ);
}

// The order and names here are the stored layout. scrollOffset is left out because it belongs to a
// running system.
template<class TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(strength, "strength");
    transfer.Transfer(strengthY, "strengthY");
    transfer.Transfer(strengthZ, "strengthZ");
    transfer.Transfer(separateAxes, "separateAxes");
    // Pads after the single-byte flag so that the float behind it starts on an aligned position.
    transfer.Align();
    transfer.Transfer(frequency, "frequency");
    transfer.Transfer(damping, "damping");
    transfer.Align();
    transfer.Transfer(octaves, "octaves");
    transfer.Transfer(octaveMultiplier, "octaveMultiplier");
    transfer.Transfer(octaveScale, "octaveScale");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(scrollSpeed, "scrollSpeed");
    transfer.Transfer(remap, "remap");
    transfer.Transfer(remapY, "remapY");
    transfer.Transfer(remapZ, "remapZ");
    transfer.Transfer(remapEnabled, "remapEnabled");
}
// Transfer's body is only in this source file, so the versions used elsewhere have to be
// instantiated here.
ORVEX_INSTANTIATE_MODULE_TRANSFERS(NoiseModule)

void NoiseModule::SplitJobs(size_t n, size_t& jobs, size_t& step)
{
    using namespace noisemodule_detail;
    // Rounds up at each stage. 1201 particles give 3 jobs, a share of 401 and a step of 404, so
    // the jobs take 404, 404 and 393. The step never passes 500 and n is above 500 * (jobs - 1),
    // so the last job is never empty.
    jobs = (n + kMaxParticlesPerJob - 1) / kMaxParticlesPerJob;
    // No particles means no jobs, and the division below would be by 0.
    if (jobs == 0)
    {
        step = 0;
        return;
    }
    const size_t per = (n + jobs - 1) / jobs;
    // Whole groups of four keep one job's last group out of the next job's particles, which would
    // otherwise be written by two threads.
    step = (per + 3) & ~size_t(3);
}

void NoiseModule::Curl4(const float position[3][4], const float offsets[3], int dimension, float out[3][4]) const
{
    using namespace noisemodule_detail;
    // Gives the bare field by the same path as the kernels, without strength, damping or remap.
    Curl4At(MakeFieldSettings(*this, dimension), position, offsets, out);
}

void NoiseModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4], float cycleTime, bool fullStep)
{
    using namespace noisemodule_detail;
    // Done before the early returns, so the scroll moves on even when there are no particles to
    // update. Calls that are not a full step leave it alone, or the field would scroll more than
    // once.
    if (fullStep)
    {
        const float u = cycleTime / job.settings->lengthInSec;
        const float t[4] = { u, u, u, u }, ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float speed[4];
        scrollSpeed.Evaluate4(t, ones, speed);
        // The only use of dt here: the kernels add a velocity, not a distance, so they need no
        // time step.
        scrollOffset += dt[0] * speed[0];
    }
    // Checked again because quality indexes the kernel table below and may have been set since
    // Validate.
    if (quality < 0 || quality > 2)
    {
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    // The sizes are unsigned, so to - from would wrap to a huge count if to were smaller.
    if (to <= from)
        return;

    const JobFunc kernel = kNoiseCurlKernels[quality][separateAxes ? 1 : 0];
    Xorshift128 systemRandom;
    // Seeded afresh from the system's seed on each call, so the offsets come out the same every
    // time and the field doesn't jump between updates.
    systemRandom.Seed(job.settings->randomSeed);
    NoiseJob base{ this, &storage, 0, 0, {} };
    for (float& offset : base.offsets)
        offset = systemRandom.NextFloat();

    size_t jobs, step;
    SplitJobs(to - from, jobs, step);
    // Runs the whole range on this thread, even above 500 particles when there is no job queue.
    if (jobs == 1 || !HasJobQueue())
    {
        base.first = from;
        base.end = to;
        kernel(&base);
        return;
    }
    // Records and pairs on the stack while each block (with 7 bytes of alignment slack) fits
    // in 1999 bytes, as the other scoped temporaries.
    constexpr size_t kStackRecords = (1999 - 7) / sizeof(NoiseJob);
    constexpr size_t kStackPairs = (1999 - 7) / sizeof(JobDescriptor);
    NoiseJob stackRecords[kStackRecords];
    JobDescriptor stackPairs[kStackPairs];
    dynamic_array<NoiseJob> heapRecords(kMemTempAlloc);
    dynamic_array<JobDescriptor> heapPairs(kMemTempAlloc);
    NoiseJob* records = stackRecords;
    JobDescriptor* pairs = stackPairs;
    // Records and pairs move to the heap separately, since their sizes and so their stack limits
    // can differ. Leaving the memory uninitialised is fine because the loop below fills each entry
    // used.
    if (jobs > kStackRecords)
    {
        heapRecords.resize_uninitialized(jobs);
        records = heapRecords.data();
    }
    if (jobs > kStackPairs)
    {
        heapPairs.resize_uninitialized(jobs);
        pairs = heapPairs.data();
    }
    for (size_t k = 0; k < jobs; ++k)
    {
        records[k] = base;
        records[k].first = from + k * step;
        // The last job is cut at to, since rounding the step up can carry it past the end.
        records[k].end = std::min(from + (k + 1) * step, to);
        // Holds a pointer into records, so that array must stay where it is until the jobs are
        // done.
        pairs[k] = JobDescriptor{ kernel, &records[k] };
    }
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, pairs, static_cast<int>(jobs));
    // Waiting here keeps the records and pairs alive for as long as the jobs read them, and means
    // the velocities are complete when Update returns.
    CompleteJobFence(fence);
}

void NoiseModule::ResetState() { scrollOffset = 0.0f; }

// ---- Animatable properties -------------------------------------------------------------------

namespace noisemodule_bindings
{
// The position of a name is its property index and must match the case number in GetField. A new
// name needs a new case there.
const char* const kNames[] = {
    "NoiseModule.enabled",
    "NoiseModule.strength.scalar",
    "NoiseModule.strengthY.scalar",
    "NoiseModule.strengthZ.scalar",
    "NoiseModule.frequency",
    "NoiseModule.damping",
    "NoiseModule.octaveMultiplier",
    "NoiseModule.octaveScale",
    "NoiseModule.scrollSpeed.scalar",
    "NoiseModule.remap.scalar",
    "NoiseModule.remapY.scalar",
    "NoiseModule.remapZ.scalar",
};
} // namespace noisemodule_bindings

// Taken from the table, so the count follows when a name is added.
int32_t NoiseModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof noisemodule_bindings::kNames / sizeof noisemodule_bindings::kNames[0]); }

// The index isn't checked; it must be from 0 to GetPropertyCount() - 1.
core::string NoiseModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(noisemodule_bindings::kNames[index]); }

ParticlePropertyField NoiseModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->noise.enabled, kParticlePropertyBool);
        case 1:
            // Curve properties expose only the curve's scalar, as the names ending in .scalar say;
            // keys can't be animated through this.
            return ORVEX_PARTICLE_FIELD(m, m->noise.strength, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->noise.strengthY, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->noise.strengthZ, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->noise.frequency, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->noise.damping, kParticlePropertyNonZeroBool);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->noise.octaveMultiplier, kParticlePropertyFloat);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->noise.octaveScale, kParticlePropertyFloat);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->noise.scrollSpeed, kParticlePropertyCurveScalar);
        case 9:
            return ORVEX_PARTICLE_FIELD(m, m->noise.remap, kParticlePropertyCurveScalar);
        case 10:
            return ORVEX_PARTICLE_FIELD(m, m->noise.remapY, kParticlePropertyCurveScalar);
        case 11:
            return ORVEX_PARTICLE_FIELD(m, m->noise.remapZ, kParticlePropertyCurveScalar);
        default:
            // An index outside the table gives a null field, so callers can tell it from a real
            // property.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
