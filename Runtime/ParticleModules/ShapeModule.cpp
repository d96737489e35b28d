// Sections: numeric rules, parameter values, the finishing step, the shape samplers, the mesh
// samplers, dispatch.
#include "Runtime/ParticleModules/ShapeModule.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinSnapshot.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace shapemodule_detail
{
// The sine and cosine below work in turns rather than radians, so the last constant is 1 / (2 pi):
// half a turn, 3.1415927, becomes 0.5.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTurnsPerRadian = 0.15915494f;

// ---- Numeric rules ---------------------------------------------------------------------------
// The placement's own polynomials: the same values on every platform.

float Range(float lo, float hi, float u) { return lo * u + hi * (1.0f - u); }

// Truncation rounds towards zero, so a negative value with a fraction ends up one too high and is
// stepped down: -1.5 truncates to -1, which is greater than -1.5, and gives -2.
float Floor(float v)
{
    const float t = std::trunc(v);
    return t > v ? t - 1.0f : t;
}

// Approximates sin(2 pi t) for t in turns. The fit holds for a quarter turn either side of zero,
// so Cos and Sin fold their angle into -0.25..0.25 before calling it.
float SinePolynomial(float t)
{
    const float t2 = t * t;
    return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
}

float Cos(float radians)
{
    // The distance to the nearest whole turn lies in 0..0.5, so a quarter minus it stays in the
    // polynomial's range, and sin of a quarter turn minus d is cos of d. For pi: x is 0.5, the
    // distance 0.5, the argument -0.25 and the result about -1.
    const float x = radians * kTurnsPerRadian;
    return SinePolynomial(0.25f - std::fabs(x - std::nearbyint(x)));
}

float Sin(float radians)
{
    // A sine is a cosine a quarter turn later, so the angle is shifted back by 0.25 turns and then
    // folded as in Cos.
    const float x = radians * kTurnsPerRadian - 0.25f;
    return SinePolynomial(0.25f - std::fabs(x - std::nearbyint(x)));
}

float DegreesToRadians(float degrees) { return (degrees / 360.0f) * 2.0f * kPi; }

// Takes an approximate base-2 logarithm, divides it by three and raises two to the result. The
// sign bit is masked away, so a negative input gives the root of its magnitude, and zero gives a
// tiny positive number rather than 0.
float CubeRoot(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The biased exponent field gives the whole part of the logarithm. The mantissa, rebuilt with
    // exponent 0, is a number m in 1..2 that supplies the fraction.
    const int e = int((bits >> 23) & 0xFFu) - 127;
    uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const float f = m - 1.0f;
    // The polynomial in f is 0 at f = 0 and 1 at f = 1, so the approximated logarithm has no jump
    // where the exponent changes. For 0.125, e is -3 and f is 0, so l is -3.
    const float l = float(e) + 1.4379071f * f + f * f * (0.19438113f * f - 0.6322882f);
    const float y = std::max(l * 0.33333334f, -127.0f);
    // Splitting y into a whole n and a fraction g in 0..1 lets ldexp do the power exactly, with
    // the quadratic covering just the fraction. It runs from 1 at g = 0 to 2 at g = 1. For 0.125,
    // y is -1, g is 0 and the result 0.5.
    const float n = Floor(y);
    const float g = y - n;
    return (1.0f + 0.6822701f * g + 0.31772992f * g * g) * std::ldexp(1.0f, int(n));
}

// Fitted for s in 0..1; Atan2 turns larger ratios into their reciprocal before calling it.
float ArctanPolynomial(float s)
{
    const float s2 = s * s;
    return s * (0.99999946f + s2 * (-0.3332646f + s2 * (0.19881524f + s2 * (-0.13487266f + s2 * (0.08387136f + s2 * (-0.037013143f + s2 * 0.007862508f))))));
}

float Atan2(float y, float x)
{
    // Only the ratio's magnitude enters the polynomial; the quadrant is restored from the signs
    // afterwards. With x zero and y not, the ratio is infinite, its reciprocal 0 and the result a
    // quarter turn. Both being zero gives not-a-number.
    const float a = std::fabs(y / x);
    float r = a <= 1.0f ? ArctanPolynomial(a) : 1.5707964f - ArctanPolynomial(1.0f / a);
    // The sign bit is tested instead of x < 0, so -0 counts as negative: y = +0 and x = -1 give
    // pi, while y = -0 gives -pi through the copied sign.
    if (std::signbit(x))
        r = kPi - r;
    return std::copysign(r, y);
}

// ---- Parameter values ------------------------------------------------------------------------

struct ParameterInputs
{
    // The parameter runs from 0 to this: radians for an arc, the radius for a line.
    float extent;    // E
    // Zero means no stepping; Quantise and the random mode both test for that before dividing by
    // it.
    float step;      // S = E * spread
    // Phases are in the same unit as the extent, already converted by the caller.
    float phase;     // now
    float phasePrev; // at the step's start
    float interval;  // of the timing record
    // How far the first particle of the batch is offset, counted in particles; PhaseAtBirth adds
    // the particle's position in the batch to it.
    float fraction;
    float evenScale; // 1 / divisor of the even mode
};

// Rounds down to a multiple of the step: 0.7 with step 0.25 gives 0.5, and -0.1 gives -0.25. A
// step of 0 or less returns v unchanged and avoids the division.
float Quantise(float v, float step) { return step > 0.0f ? step * Floor(v / step) : v; }

// Gives each particle the phase of its own moment within the step, so that a batch spreads along
// the path instead of sharing one point.
float PhaseAtBirth(const ParameterInputs& in, size_t k)
{
    // tau runs backwards in time: 0 is the end of the step, 1 its start. With interval 0.25,
    // fraction 0.5 and k = 1 it is 0.375, so phases 2 now and 1 before give 1.625. The clamp keeps
    // late particles from reaching past the step's start.
    const float tau = std::clamp(in.interval * (in.fraction + float(k)), 0.0f, 1.0f);
    return Quantise(in.phase + (in.phasePrev - in.phase) * tau, in.step);
}

// The extent must be above zero, which PickParameter checks first.
void PickWrapped(const ParameterInputs& in, size_t k0, float out[4])
{
    for (int j = 0; j < 4; ++j)
    {
        const float p = PhaseAtBirth(in, k0 + j);
        // The remainder takes the sign of p, so a phase running backwards needs one extent added.
        // With extent 4, p = 9 gives 1, and p = -1 gives -1 and then 3.
        float v = p - in.extent * std::trunc(p / in.extent);
        if (v < 0.0f)
            v += in.extent;
        out[j] = v;
    }
}

// Goes up and down over a period of two extents; needs an extent above zero, as PickWrapped does.
void PickBounced(const ParameterInputs& in, size_t k0, float out[4])
{
    for (int j = 0; j < 4; ++j)
    {
        const float x = PhaseAtBirth(in, k0 + j) * (1.0f / in.extent);
        // h is the position in the two-extent period, 0..2, with negative phases mirrored by the
        // absolute value. The first half rises; the second is folded back, so x = 1.25 gives about
        // 0.75.
        float h = std::fabs(x - 2.0f * std::trunc(x / 2.0f));
        // The small subtraction matters at the turning point: at x = 1 exactly h would stay 1, and
        // h - Floor(h) below would drop the particle to 0 instead of the far end.
        if (h >= 1.0f)
            h = 2.0f - h - 0.000001f;
        out[j] = in.extent * (h - Floor(h));
    }
}

// One value per lane; k0 the first lane's position within the call. Random mode draws once.
template<int kMode>
void PickParameter(const ParameterInputs& in, Xorshift128x4& random, size_t k0, float out[4])
{
    // The mode is a template argument, so the branches cost nothing per group. Random mode takes
    // four values from the generator and the others none, so changing the mode also shifts the
    // draws that follow.
    if constexpr (kMode == ShapeModule::kModeRandom)
    {
        float u[4];
        particlekernels::DrawFloats(random, u);
        for (int j = 0; j < 4; ++j)
        {
            if (in.step > 0.0f)
            {
                // The number of steps is rounded up so that a partial last step is as likely as a
                // full one. Extent 1 with step 0.4 has ratio 2.5 and n = 3, which gives the values
                // 0, 0.4 and 0.8.
                const float ratio = in.extent / in.step;
                float n = std::trunc(ratio);
                if (ratio > n)
                    n += 1.0f;
                out[j] = in.step * Floor(Range(0.0f, in.step * n, u[j]) / in.step);
            }
            else
                out[j] = Range(0.0f, in.extent, u[j]);
        }
    }
    else if constexpr (kMode != ShapeModule::kModeEven)
    {
        // Wrap and bounce divide by the extent: an empty range has its one value, 0.
        if (!(in.extent > 0.0f))
        {
            // Without this, dividing by a zero extent would put not-a-number into the positions.
            // An arc of 0 degrees is a valid setting and gets here.
            for (int j = 0; j < 4; ++j)
                out[j] = 0.0f;
            return;
        }
        if constexpr (kMode == ShapeModule::kModeWrap)
            PickWrapped(in, k0, out);
        else
            PickBounced(in, k0, out);
    }
    else
    {
        // Particle k gets k * evenScale of the extent. For a line of radius 2 and a batch of 5 the
        // scale is 0.25, so the values are 0, 0.5, 1, 1.5 and 2 before any stepping.
        for (int j = 0; j < 4; ++j)
            out[j] = Quantise(in.extent * (float(k0 + j) * in.evenScale), in.step);
    }
}

// ---- The finishing step ----------------------------------------------------------------------

struct Placement
{
    // Both pointers are borrowed for one PlaceNewParticles call. The generator is the module's
    // own, so its state carries on from one batch to the next.
    ParticleStorage* storage;
    Xorshift128x4* random;
    // Translation is left out, so the finishing step turns and scales offsets but does not move
    // them to the emitter's position.
    float m[3][3]; // the emitter matrix' upper 3x3, m[column][row]
    Vector3f scale;
    // Zero for the two cone base shapes, whose sampler mixes the randomness in itself.
    float randomWeight;
    float sphericalWeight;
    // This flag and the next take effect only if the storage also carries the arrays they write
    // to.
    bool align;
    bool computeAxis;
};

// Four directions spread evenly over the unit sphere, laid out as q[axis][lane]. A uniform height
// z with a uniform angle gives equal areas equal chances.
void RandomUnitVector(Xorshift128x4& random, float q[3][4])
{
    float u1[4], u2[4];
    particlekernels::DrawFloats(random, u1);
    particlekernels::DrawFloats(random, u2);
    for (int j = 0; j < 4; ++j)
    {
        // Range weights its first bound by u, so a draw of 0 gives the upper bound, here z = 1,
        // and a draw of 1 the lower.
        const float z = Range(-1.0f, 1.0f, u1[j]);
        const float theta = Range(0.0f, kTwoPi, u2[j]);
        // The maximum keeps rounding near the poles from putting a negative number under the root.
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        q[0][j] = r * Cos(theta);
        q[1][j] = r * Sin(theta);
        q[2][j] = z;
    }
}

// Multiplies by the 3x3 matrix stored as m[column][row]; out must not overlap v, because each row
// reads the whole of v.
void Transform(const float m[3][3], const float v[3], float out[3])
{
    for (int a = 0; a < 3; ++a)
        out[a] = m[0][a] * v[0] + m[1][a] * v[1] + m[2][a] * v[2];
}

// Turns one group's shape-space points and directions into stored positions and velocities. The
// order is fixed: normalise, mix in the random direction, mix in the outward direction, then scale
// and transform. Both mixes expect a unit direction to start from.
void FinishPlacement(const Placement& pl, size_t i, float p[3][4], float d[3][4])
{
    ParticleStorage& storage = *pl.storage;
    for (int j = 0; j < 4; ++j)
    {
        // A direction too short to normalise, such as the zero normal of a mesh without normals,
        // becomes +x instead of causing a division by zero.
        const float dd = d[0][j] * d[0][j] + d[1][j] * d[1][j] + d[2][j] * d[2][j];
        if (dd > 0.00001f)
        {
            const float inverse = 1.0f / std::sqrt(dd);
            for (int a = 0; a < 3; ++a)
                d[a][j] *= inverse;
        }
        else
        {
            d[0][j] = 1.0f;
            d[1][j] = d[2][j] = 0.0f;
        }
    }
    if (pl.randomWeight > 0.0f)
    {
        // Draws are made only when the weight is above zero, so switching the random direction on
        // changes the later random sequence. The mix is not normalised again: halfway between
        // (1,0,0) and (0,1,0) is (0.5,0.5,0), which leaves about 0.71 of the speed.
        float q[3][4];
        RandomUnitVector(*pl.random, q);
        for (int a = 0; a < 3; ++a)
            for (int j = 0; j < 4; ++j)
                d[a][j] += (q[a][j] - d[a][j]) * pl.randomWeight;
    }
    if (pl.sphericalWeight > 0.0f)
        for (int j = 0; j < 4; ++j)
        {
            // The outward direction is taken from the unscaled shape-space point, with +x for a
            // point at the origin. As this mix comes second, a weight of 1 replaces the random
            // direction entirely.
            const float pp = p[0][j] * p[0][j] + p[1][j] * p[1][j] + p[2][j] * p[2][j];
            float n[3] = { 1.0f, 0.0f, 0.0f };
            if (pp > 0.00001f)
            {
                const float inverse = 1.0f / std::sqrt(pp);
                for (int a = 0; a < 3; ++a)
                    n[a] = p[a][j] * inverse;
            }
            for (int a = 0; a < 3; ++a)
                d[a][j] += (n[a] - d[a][j]) * pl.sphericalWeight;
        }
    const bool rotations3D = storage.Has3DRotation() && pl.align;
    const bool axis = storage.HasAxisOfRotation() && pl.computeAxis;
    for (int j = 0; j < 4; ++j)
    {
        const size_t particle = i + size_t(j);
        // The shape's scale works along its own axes, so it has to be applied before the emitter
        // matrix turns them.
        const float scaled[3] = { p[0][j] * pl.scale.x, p[1][j] * pl.scale.y, p[2][j] * pl.scale.z };
        float offset[3];
        Transform(pl.m, scaled, offset);
        // The velocity already stored supplies just the speed; its direction is replaced. Start
        // speeds must therefore be written before placement, and a particle with zero speed stays
        // at rest.
        const float vx = storage.velocity[0][particle], vy = storage.velocity[1][particle], vz = storage.velocity[2][particle];
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const float dir[3] = { d[0][j] * speed, d[1][j] * speed, d[2][j] * speed };
        float velocity[3];
        Transform(pl.m, dir, velocity);
        for (int a = 0; a < 3; ++a)
        {
            // The offset is added to the stored position, whereas the velocity is overwritten.
            storage.position[a][particle] += offset[a];
            storage.velocity[a][particle] = velocity[a];
        }
        if (rotations3D)
        {
            // Uses the shape-space direction, before the emitter matrix. The angles are in radians
            // and are added to the start rotation.
            const float dx = d[0][j], dy = d[1][j], dz = d[2][j];
            const float h2 = dx * dx + dz * dz;
            float c = 0.0f, s = dy;
            if (h2 > 0.00001f)
            {
                const float h = std::sqrt(h2);
                c = dz / h;
                s = -dx / h;
            }
            // With c = dz / h and s = -dx / h this comes to h, the horizontal length, so the first
            // angle is the pitch and the second the heading. Direction +z gives pitch 0 and
            // heading pi; +x gives heading pi / 2.
            const float along = dz * c - dx * s;
            storage.rotation[0][particle] += Atan2(-dy, along);
            storage.rotation[1][particle] += Atan2(-s, -c);
        }
        if (axis)
        {
            // The axis is the direction turned a quarter turn in the xy plane. The limit is on the
            // squared length, so a direction with less than 0.1 of sideways component falls
            // through to the next choice.
            float ax = -d[1][j], ay = d[0][j];
            if (ax * ax + ay * ay <= 0.01f)
            {
                // Second choice: the same quarter turn applied to the particle's transformed
                // offset from the shape's origin.
                ax = -offset[1];
                ay = offset[0];
            }
            const float aa = ax * ax + ay * ay;
            if (aa <= 0.01f)
            {
                // Neither vector is usable, for instance at the centre of a shape that emits along
                // z, so the y axis is taken.
                storage.axisOfRotation[0][particle] = 0.0f;
                storage.axisOfRotation[1][particle] = 1.0f;
            }
            else
            {
                const float inverse = 1.0f / std::sqrt(aa);
                storage.axisOfRotation[0][particle] = ax * inverse;
                storage.axisOfRotation[1][particle] = ay * inverse;
            }
            storage.axisOfRotation[2][particle] = 0.0f;
        }
    }
}

// ---- The shape samplers ----------------------------------------------------------------------
// Each fills the group's shape-space positions and directions from its draws.

template<class Sampler>
void PlaceGroups(const Placement& pl, size_t start, size_t count, Sampler sample)
{
    // Works in whole groups of four, and the last group may run up to three particles past count.
    // The storage arrays must have room for those lanes, and the generator advances by whole
    // groups as well.
    for (size_t i = start; i < count; i += 4)
    {
        float p[3][4], d[3][4];
        // The sampler gets the position within the batch, not in the storage, because the even,
        // wrapping and bouncing modes count from the batch's first particle.
        sample(i - start, p, d);
        FinishPlacement(pl, i, p, d);
    }
}

// The settings in the form the samplers need, worked out once per batch: half box sizes, and sine
// and cosine in place of the angle. The last field is read by the cone base shapes alone.
struct ShapeValues
{
    float radius;
    float hx, hy, hz;
    float sinAngle, cosAngle;
    float length;
    float randomDirection;
};

// Scales a random unit vector by the radius, and for a solid shape by a random depth as well.
template<bool kSolid, bool kHalf>
void PlaceSphere(const Placement& pl, const ShapeValues& v, size_t start, size_t count)
{
    PlaceGroups(pl, start, count, [&](size_t, float p[3][4], float d[3][4]) {
        float q[3][4];
        RandomUnitVector(*pl.random, q);
        float c[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        if constexpr (kSolid)
        {
            // Volume grows with the cube of the radius, so the cube root spreads the points evenly
            // through the ball. The lower bound of 0.005 keeps them off the centre: its cube root
            // is about 0.17 of the radius.
            float u[4];
            particlekernels::DrawFloats(*pl.random, u);
            for (int j = 0; j < 4; ++j)
                c[j] = CubeRoot(Range(0.005f, 1.0f, u[j]));
        }
        for (int j = 0; j < 4; ++j)
        {
            for (int a = 0; a < 3; ++a)
                p[a][j] = v.radius * c[j] * q[a][j];
            // Mirroring the lower half upwards keeps the spread even and uses the same number of
            // draws as the full sphere.
            if constexpr (kHalf)
                p[2][j] = std::fabs(p[2][j]);
            // The position doubles as the outward direction; FinishPlacement brings it to unit
            // length.
            for (int a = 0; a < 3; ++a)
                d[a][j] = p[a][j];
        }
    });
}

// 0: solid, 1: faces, 2: edges.
template<int kBox>
void PlaceBox(const Placement& pl, const ShapeValues& v, size_t start, size_t count)
{
    PlaceGroups(pl, start, count, [&](size_t, float p[3][4], float d[3][4]) {
        // Starts from a point inside the box in every variant; faces and edges are then reached by
        // moving coordinates to the nearer-signed side.
        const float h[3] = { v.hx, v.hy, v.hz };
        for (int a = 0; a < 3; ++a)
        {
            float u[4];
            particlekernels::DrawFloats(*pl.random, u);
            for (int j = 0; j < 4; ++j)
                p[a][j] = Range(-h[a], h[a], u[j]);
        }
        if constexpr (kBox != 0)
        {
            uint32_t bits[4];
            pl.random->NextUInt32(bits);
            for (int j = 0; j < 4; ++j)
            {
                // The axis is chosen with equal chance whatever the box's proportions, so large
                // faces do not get more particles than small ones.
                const uint32_t axis = bits[j] % 3u;
                // Faces push just the chosen axis out to its side, edges push the other two. With
                // half sizes (1,2,3), point (0.2,-0.5,1) and axis 1, a face gives (0.2,-2,1) and
                // an edge (1,-0.5,3).
                for (uint32_t a = 0; a < 3; ++a)
                    if ((kBox == 1) == (a == axis))
                        p[a][j] = std::signbit(p[a][j]) ? -h[a] : h[a];
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            d[0][j] = d[1][j] = 0.0f;
            d[2][j] = 1.0f;
        }
    });
}

// Cone shapes: 0 base, 1 base rim, 2 body, 3 body rim.
template<int kCone, int kMode>
void PlaceCone(const Placement& pl, const ShapeValues& v, const ParameterInputs& arcInputs, size_t start, size_t count)
{
    constexpr bool kRim = kCone == 1 || kCone == 3;
    constexpr bool kBody = kCone >= 2;
    // The order of the draws, angle, radius, then lean or depth, decides which random numbers each
    // one gets, so reordering them changes the result for a given seed.
    PlaceGroups(pl, start, count, [&](size_t k0, float p[3][4], float d[3][4]) {
        float theta[4], r[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        PickParameter<kMode>(arcInputs, *pl.random, k0, theta);
        if constexpr (!kRim)
        {
            // Area grows with the square of the radius, so the square root spreads the points
            // evenly over the disc. The smallest factor is about 0.07, and the rim variants keep 1
            // without drawing.
            float u[4];
            particlekernels::DrawFloats(*pl.random, u);
            for (int j = 0; j < 4; ++j)
                r[j] = std::sqrt(Range(0.005f, 1.0f, u[j]));
        }
        float bx[4], by[4];
        for (int j = 0; j < 4; ++j)
        {
            // bx and by are a point in the unit disc that serves twice: times the radius it is the
            // position, times the sine of the angle it is the sideways lean. A particle at the
            // centre therefore goes straight ahead and one on the rim leans by the full angle.
            bx[j] = r[j] * Cos(theta[j]);
            by[j] = r[j] * Sin(theta[j]);
            p[0][j] = v.radius * bx[j];
            p[1][j] = v.radius * by[j];
            p[2][j] = 0.0f;
        }
        if constexpr (!kBody)
        {
            // Randomness here moves the lean towards another point of the unit disc, so the
            // direction stays inside the cone. The position was taken from bx and by above and
            // must not see this change.
            if (v.randomDirection > 0.0f)
            {
                float u1[4], u2[4];
                particlekernels::DrawFloats(*pl.random, u1);
                particlekernels::DrawFloats(*pl.random, u2);
                for (int j = 0; j < 4; ++j)
                {
                    const float a = Range(0.0f, kTwoPi, u1[j]);
                    const float rr = std::sqrt(Range(0.005f, 1.0f, u2[j]));
                    bx[j] += (rr * Cos(a) - bx[j]) * v.randomDirection;
                    by[j] += (rr * Sin(a) - by[j]) * v.randomDirection;
                }
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            d[0][j] = v.sinAngle * bx[j];
            d[1][j] = v.sinAngle * by[j];
            d[2][j] = v.cosAngle;
        }
        if constexpr (kBody)
        {
            // Body shapes slide the base point along its own direction by a random part of the
            // length.
            float u[4];
            particlekernels::DrawFloats(*pl.random, u);
            for (int j = 0; j < 4; ++j)
            {
                const float depth = v.length * u[j];
                const float dd = d[0][j] * d[0][j] + d[1][j] * d[1][j] + d[2][j] * d[2][j];
                if (dd > 0.00001f)
                {
                    // Dividing by the direction's length makes depth a distance along the slanted
                    // path, not a height: length 5 at 25 degrees on the rim rises at most about
                    // 4.53.
                    const float scale = depth / std::sqrt(dd);
                    for (int a = 0; a < 3; ++a)
                        p[a][j] += d[a][j] * scale;
                }
            }
        }
    });
}

// Places points in the xy plane and sends them outwards from the centre.
template<bool kRim, int kMode>
void PlaceDisc(const Placement& pl, const ShapeValues& v, const ParameterInputs& arcInputs, size_t start, size_t count)
{
    PlaceGroups(pl, start, count, [&](size_t k0, float p[3][4], float d[3][4]) {
        float theta[4], rho[4] = { v.radius, v.radius, v.radius, v.radius };
        PickParameter<kMode>(arcInputs, *pl.random, k0, theta);
        if constexpr (!kRim)
        {
            float u[4];
            particlekernels::DrawFloats(*pl.random, u);
            // The distance is uniform in the radius, with no square root as in the cone base, so
            // points lie denser towards the centre.
            for (int j = 0; j < 4; ++j)
                rho[j] = Range(0.005f, v.radius, u[j]);
        }
        for (int j = 0; j < 4; ++j)
        {
            // Direction and position share the same values; the direction is normalised in the
            // finishing step.
            p[0][j] = d[0][j] = rho[j] * Cos(theta[j]);
            p[1][j] = d[1][j] = rho[j] * Sin(theta[j]);
            p[2][j] = d[2][j] = 0.0f;
        }
    });
}

template<int kMode>
void PlaceLine(const Placement& pl, const ShapeValues& v, const ParameterInputs& radiusInputs, size_t start, size_t count)
{
    PlaceGroups(pl, start, count, [&](size_t k0, float p[3][4], float d[3][4]) {
        float t[4];
        PickParameter<kMode>(radiusInputs, *pl.random, k0, t);
        for (int j = 0; j < 4; ++j)
        {
            // Maps the parameter's 0..radius onto -radius..radius along x, so the line is twice
            // the radius long. With radius 2, t = 0.5 lands at -1.
            p[0][j] = 2.0f * t[j] - v.radius;
            p[1][j] = p[2][j] = 0.0f;
            d[0][j] = d[2][j] = 0.0f;
            d[1][j] = 1.0f;
        }
    });
}

// ---- The mesh samplers ------------------------------------------------------------------------
// Four points per group on the source's triangles: a corner, a point on an edge or a point
// inside, each with the normal there and the mesh's colour.

struct MeshInputs
{
    // The pointers are borrowed from the mesh source and hold for one batch. A stride of 0 makes
    // every vertex read the same element, which is how a missing channel is replaced by a
    // constant.
    const uint8_t* positions;
    uint32_t positionStride;
    const uint8_t* normals;
    uint32_t normalStride;
    const uint8_t* colors;
    // Zero also tells the samplers to take the submesh's colour instead of a vertex colour.
    uint32_t colorStride;
    const MeshTriangle* triangles;
    size_t triangleCount;
    float totalArea;
    const Color32* submeshColors;
    float normalOffset;
    float scale;
    // Null for a source that is not skinned.
    const SkinSnapshot* skin;
};

// One triangle corner for each of the four lanes. The lanes are independent and usually belong to
// different triangles; a blend uses three of these, one per corner.
struct MeshCorners
{
    Vector3f position[4];
    Vector3f normal[4];
    Color32 color[4];
};

// Reads three floats whatever the channel's declared format, so the channel must hold at least
// that.
inline Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    const float* f = reinterpret_cast<const float*>(base + size_t(vertex) * stride);
    return Vector3f(f[0], f[1], f[2]);
}

// The blended bone matrix of a vertex (element-wise weighted sum of its bones' matrices).
Matrix4x4f SkinMatrix(const SkinSnapshot& skin, uint32_t vertex)
{
    const Matrix4x4f* bones = skin.boneMatrices.data();
    // With one bone per vertex the skin data is a plain array of bone indices, without weights.
    if (skin.bonesPerVertex == 1)
        return bones[static_cast<const int32_t*>(skin.skin)[vertex]];
    Matrix4x4f m;
    if (skin.bonesPerVertex == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(skin.skin)[vertex];
        const Matrix4x4f &b0 = bones[b.boneIndex[0]], &b1 = bones[b.boneIndex[1]];
        for (int e = 0; e < 16; ++e)
            m[e] = b.weight[0] * b0[e] + b.weight[1] * b1[e];
        return m;
    }
    // Any count other than 1 or 2 is read as four influences per vertex; FetchMeshCorners rules
    // out 0 beforehand.
    const BoneInfluence4& b = static_cast<const BoneInfluence4*>(skin.skin)[vertex];
    const Matrix4x4f &b0 = bones[b.boneIndex[0]], &b1 = bones[b.boneIndex[1]], &b2 = bones[b.boneIndex[2]], &b3 = bones[b.boneIndex[3]];
    for (int e = 0; e < 16; ++e)
        m[e] = b.weight[0] * b0[e] + b.weight[1] * b1[e] + b.weight[2] * b2[e] + b.weight[3] * b3[e];
    return m;
}

// One corner of one triangle per lane, skinned when the source is a skinned pose.
template<bool kFloatColors>
void FetchMeshCorners(const MeshInputs& in, const uint32_t triangle[4], const uint32_t corner[4], MeshCorners& out)
{
    // The vertex indices are kept for the blend shapes and the bones, which are looked up by
    // vertex after the plain values are read.
    uint32_t vertex[4];
    for (int j = 0; j < 4; ++j)
    {
        const MeshTriangle& t = in.triangles[triangle[j]];
        const uint32_t v = corner[j] == 0 ? t.index0 : (corner[j] == 1 ? t.index1 : t.index2);
        vertex[j] = v;
        out.position[j] = ReadVector(in.positions, in.positionStride, v);
        out.normal[j] = ReadVector(in.normals, in.normalStride, v);
        const uint8_t* c = in.colors + size_t(v) * in.colorStride;
        if constexpr (kFloatColors)
        {
            const float* f = reinterpret_cast<const float*>(c);
            // Float colours are brought to 8 bits per channel here, so everything after this works
            // on one colour type.
            out.color[j] = ToColor32(ColorRGBA(f[0], f[1], f[2], f[3]));
        }
        else
            out.color[j] = Color32(c[0], c[1], c[2], c[3]);
    }
    if (in.skin == nullptr)
        return;
    // Blend shapes change the unposed vertex, so they come before the bone matrices. They are
    // applied even if the mesh has no bones.
    ApplySkinSnapshotBlendShapes(*in.skin, vertex, out.position, out.normal);
    if (in.skin->boneCount == 0 || in.skin->bonesPerVertex == 0)
        return;
    for (int j = 0; j < 4; ++j)
    {
        const Matrix4x4f m = SkinMatrix(*in.skin, vertex[j]);
        out.position[j] = m.MultiplyPoint3(out.position[j]);
        out.normal[j] = m.MultiplyVector3(out.normal[j]);
    }
}

// The group's positions and directions after the scale and the normal offset.
void FinishMeshSample(const MeshInputs& in, const Vector3f position[4], const Vector3f normal[4], float p[3][4], float d[3][4])
{
    for (int j = 0; j < 4; ++j)
        for (int a = 0; a < 3; ++a)
        {
            // The mesh scale affects the position but not the normal offset. The normal is not
            // normalised here, so a blended normal shorter than 1 gives a smaller offset, and a
            // missing one gives none.
            p[a][j] = in.scale * position[j][a] + in.normalOffset * normal[j][a];
            d[a][j] = normal[j][a];
        }
}

// Per lane the first record at which the running area reaches a target drawn over the total;
// the last record when rounding leaves every sum short.
void ChooseTrianglesByArea(const MeshInputs& in, Xorshift128x4& random, uint32_t triangle[4])
{
    // One pass over the table serves all four lanes and ends once each has its triangle. With
    // areas 1 and 3, a target of 2 is not reached by the sum 1 but is by 4, so the second triangle
    // is taken, in proportion to its share.
    float u[4], target[4];
    particlekernels::DrawFloats(random, u);
    bool found[4] = { false, false, false, false };
    for (int j = 0; j < 4; ++j)
        target[j] = Range(0.0f, in.totalArea, u[j]);
    int missing = 4;
    float sum = 0.0f;
    for (size_t k = 0; k < in.triangleCount && missing > 0; ++k)
    {
        sum += in.triangles[k].area;
        for (int j = 0; j < 4; ++j)
            if (!found[j] && sum >= target[j])
            {
                found[j] = true;
                triangle[j] = uint32_t(k);
                --missing;
            }
    }
    for (int j = 0; j < 4; ++j)
        if (!found[j])
            triangle[j] = uint32_t(in.triangleCount - 1);
}

// Corners weighted by w (per lane): position, normal and, from a colour channel, the colour.
void BlendCorners(const MeshInputs& in, const MeshCorners corners[3], const uint32_t triangle[4], const float w[3][4], Vector3f position[4], Vector3f normal[4],
                  Color32 color[4])
{
    for (int j = 0; j < 4; ++j)
    {
        position[j] = corners[0].position[j] * w[0][j] + corners[1].position[j] * w[1][j] + corners[2].position[j] * w[2][j];
        normal[j] = corners[0].normal[j] * w[0][j] + corners[1].normal[j] * w[1][j] + corners[2].normal[j] * w[2][j];
        // Without vertex colours there is nothing to blend: the triangle's slot picks one colour
        // for its submesh.
        if (in.colorStride == 0)
        {
            color[j] = in.submeshColors[in.triangles[triangle[j]].slot];
            continue;
        }
        uint32_t q[3];
        // The weights become bytes by truncation, so together they can fall short of 255: 0.5,
        // 0.25 and 0.25 give 127, 63 and 63.
        for (int k = 0; k < 3; ++k)
            q[k] = uint32_t(std::clamp(w[k][j] * 255.0f, 0.0f, 255.0f));
        // Walks the four channels from the address of r, which relies on Color32 keeping its
        // channels as consecutive bytes.
        uint8_t* out = &color[j].r;
        for (int ch = 0; ch < 4; ++ch)
        {
            const uint32_t c0 = (&corners[0].color[j].r)[ch], c1 = (&corners[1].color[j].r)[ch], c2 = (&corners[2].color[j].r)[ch];
            // The sums are capped at 255 so that a bright blend cannot wrap round to a dark value.
            const uint32_t first = std::min(255u, uint32_t(particlekernels::MultiplyBytes(c0, q[0])) + particlekernels::MultiplyBytes(c1, q[1]));
            out[ch] = uint8_t(std::min(255u, first + particlekernels::MultiplyBytes(c2, q[2])));
        }
    }
}

// Takes a random triangle and a random corner of it. Triangles count equally here, whatever their
// area, so a vertex shared by many triangles is chosen more often.
template<bool kFloatColors>
void SampleMeshVertices(const MeshInputs& in, Xorshift128x4& random, float p[3][4], float d[3][4], Color32 color[4])
{
    uint32_t triangle[4], corner[4];
    random.NextUInt32(triangle);
    // The table must hold at least one triangle, or this would be a remainder by zero.
    for (int j = 0; j < 4; ++j)
        triangle[j] %= uint32_t(in.triangleCount);
    random.NextUInt32(corner);
    for (int j = 0; j < 4; ++j)
        corner[j] %= 3u;
    MeshCorners c;
    FetchMeshCorners<kFloatColors>(in, triangle, corner, c);
    for (int j = 0; j < 4; ++j)
        color[j] = in.colorStride == 0 ? in.submeshColors[in.triangles[triangle[j]].slot] : c.color[j];
    FinishMeshSample(in, c.position, c.normal, p, d);
}

// Fetches the same corner number for all lanes, three times over, each lane reading from its own
// triangle.
template<bool kFloatColors>
void FetchTriangles(const MeshInputs& in, const uint32_t triangle[4], MeshCorners corners[3])
{
    for (uint32_t k = 0; k < 3; ++k)
    {
        const uint32_t corner[4] = { k, k, k, k };
        FetchMeshCorners<kFloatColors>(in, triangle, corner, corners[k]);
    }
}

inline float Clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

// The triangle is chosen by area, but its three edges are equally likely whatever their length.
template<bool kFloatColors>
void SampleMeshEdges(const MeshInputs& in, Xorshift128x4& random, float p[3][4], float d[3][4], Color32 color[4])
{
    uint32_t triangle[4];
    ChooseTrianglesByArea(in, random, triangle);
    MeshCorners corners[3];
    FetchTriangles<kFloatColors>(in, triangle, corners);
    float u[4], w[3][4];
    particlekernels::DrawFloats(random, u);
    for (int j = 0; j < 4; ++j)
    {
        // e walks round the outline, one unit per edge, and the clamps turn it into corner weights
        // that sum to 1. At e = 1.25 the weights are 0, 0.75 and 0.25, a quarter of the way from
        // the second corner to the third.
        const float e = Range(0.0f, 3.0f, u[j]);
        w[0][j] = Clamp01(e - 2.0f) + Clamp01(1.0f - e);
        w[1][j] = Clamp01(e) - Clamp01(e - 1.0f);
        w[2][j] = Clamp01(e - 1.0f) - Clamp01(e - 2.0f);
    }
    Vector3f position[4], normal[4];
    BlendCorners(in, corners, triangle, w, position, normal, color);
    FinishMeshSample(in, position, normal, p, d);
}

template<bool kFloatColors>
void SampleMeshTriangles(const MeshInputs& in, Xorshift128x4& random, float p[3][4], float d[3][4], Color32 color[4])
{
    uint32_t triangle[4];
    ChooseTrianglesByArea(in, random, triangle);
    MeshCorners corners[3];
    FetchTriangles<kFloatColors>(in, triangle, corners);
    float a[4], b[4], w[3][4];
    particlekernels::DrawFloats(random, a);
    particlekernels::DrawFloats(random, b);
    for (int j = 0; j < 4; ++j)
    {
        // Two uniform draws cover a square, of which half lies outside the triangle. Folding that
        // half back keeps the spread even: 0.8 and 0.6 become 0.2 and 0.4, leaving 0.4 for the
        // third weight.
        if (a[j] + b[j] > 1.0f)
        {
            a[j] = 1.0f - a[j];
            b[j] = 1.0f - b[j];
        }
        w[0][j] = a[j];
        w[1][j] = b[j];
        w[2][j] = 1.0f - a[j] - b[j];
    }
    Vector3f position[4], normal[4];
    BlendCorners(in, corners, triangle, w, position, normal, color);
    FinishMeshSample(in, position, normal, p, d);
}

template<bool kFloatColors>
void PlaceOnMeshGroups(const Placement& pl, const MeshInputs& in, int32_t placementMode, size_t start, size_t count)
{
    using Sampler = void (*)(const MeshInputs&, Xorshift128x4&, float[3][4], float[3][4], Color32[4]);
    // The sampler is picked once and called through a pointer for each group. A placement mode
    // outside 0..2 leaves the particles with their start values.
    Sampler sample = nullptr;
    switch (placementMode)
    {
    case 0: sample = &SampleMeshVertices<kFloatColors>; break;
    case 1: sample = &SampleMeshEdges<kFloatColors>; break;
    case 2: sample = &SampleMeshTriangles<kFloatColors>; break;
    default: return;
    }
    ParticleStorage& storage = *pl.storage;
    for (size_t i = start; i < count; i += 4)
    {
        float p[3][4], d[3][4];
        Color32 tint[4];
        sample(in, *pl.random, p, d, tint);
        FinishPlacement(pl, i, p, d);
        // The tint multiplies the colour already stored, so start colours have to be written
        // before placement.
        for (size_t j = 0; j < 4; ++j)
            storage.color[i + j] = particlekernels::MultiplyColors(storage.color[i + j], tint[j]);
    }
}

// The source's channels opened once for the batch; the float or the 8-bit colour kernels by the
// colour channel's format.
void PlaceOnMesh(const ShapeModule& shape, const Placement& pl, size_t start, size_t count)
{
    // Constants read in place of channels the mesh lacks, each with a stride of 0. A zero normal
    // gives no normal offset and lets FinishPlacement fall back to +x.
    static const float kNoNormal[3] = { 0.0f, 0.0f, 0.0f };
    static const float kWhiteFloats[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    static const uint32_t kWhitePacked = 0xFFFFFFFFu;
    const ShapeMeshSource& source = shape.GetMeshSource();
    const VertexData& vertices = source.meshData->m_VertexData;
    // A table built from data with more vertices than this update's is not read.
    if (vertices.GetVertexCount() < source.tableVertexCount)
        return;
    MeshInputs in;
    in.positions = vertices.GetChannelPointer(kShaderChannelVertex, 0, &in.positionStride);
    if (in.positions == nullptr)
        return;
    in.normals = vertices.GetChannelPointer(kShaderChannelNormal, 0, &in.normalStride);
    if (in.normals == nullptr)
    {
        in.normals = reinterpret_cast<const uint8_t*>(kNoNormal);
        in.normalStride = 0;
    }
    // The format picks the colour kernel even when mesh colours are switched off, so the white
    // constant below must match it: four floats or four bytes.
    const bool floatColors = vertices.GetChannel(kShaderChannelColor).format == kChannelFormatFloat;
    in.colors = shape.useMeshColors ? vertices.GetChannelPointer(kShaderChannelColor, 0, &in.colorStride) : nullptr;
    if (in.colors == nullptr)
    {
        in.colors = floatColors ? reinterpret_cast<const uint8_t*>(kWhiteFloats) : reinterpret_cast<const uint8_t*>(&kWhitePacked);
        // This is what sends the samplers to the submesh colours. With mesh colours switched off
        // it is also the first value the stride gets.
        in.colorStride = 0;
    }
    in.triangles = source.triangleTable.data();
    in.triangleCount = source.triangleTable.size();
    in.totalArea = source.totalTriangleArea;
    in.submeshColors = source.submeshColors.data();
    in.normalOffset = shape.meshNormalOffset;
    in.scale = shape.meshScale;
    in.skin = source.skinSnapshot;
    if (floatColors)
        PlaceOnMeshGroups<true>(pl, in, shape.placementMode, start, count);
    else
        PlaceOnMeshGroups<false>(pl, in, shape.placementMode, start, count);
}

// The routine of a moded shape for the parameter's mode, chosen once per batch.
template<template<int> class Routine, class... Args>
void ByMode(int32_t mode, Args&&... args)
{
    // Validate does not limit the mode, so an unknown number read from data ends up in the default
    // and behaves as the even mode.
    switch (mode)
    {
    case ShapeModule::kModeRandom: Routine<ShapeModule::kModeRandom>::Run(args...); break;
    case ShapeModule::kModeWrap: Routine<ShapeModule::kModeWrap>::Run(args...); break;
    case ShapeModule::kModeBounce: Routine<ShapeModule::kModeBounce>::Run(args...); break;
    default: Routine<ShapeModule::kModeEven>::Run(args...); break;
    }
}

// ByMode accepts a template with the mode as its single argument. The outer struct fixes the cone
// variant first, so that Of is such a template.
template<int kCone>
struct ConeRoutine
{
    template<int kMode>
    struct Of
    {
        static void Run(const Placement& pl, const ShapeValues& v, const ParameterInputs& in, size_t start, size_t count)
        {
            PlaceCone<kCone, kMode>(pl, v, in, start, count);
        }
    };
};
// Fixes the rim choice in the same way for the disc.
template<bool kRim>
struct DiscRoutine
{
    template<int kMode>
    struct Of
    {
        static void Run(const Placement& pl, const ShapeValues& v, const ParameterInputs& in, size_t start, size_t count)
        {
            PlaceDisc<kRim, kMode>(pl, v, in, start, count);
        }
    };
};
// A line has no variant to fix, so it is handed to ByMode directly.
template<int kMode>
struct LineRoutine
{
    static void Run(const Placement& pl, const ShapeValues& v, const ParameterInputs& in, size_t start, size_t count) { PlaceLine<kMode>(pl, v, in, start, count); }
};

// On a full circle the first and last angle coincide, so the divisor is the count: four particles
// stand at 0, 90, 180 and 270 degrees. An open range uses count - 1 so that the last one reaches
// the end: over 180 degrees they stand at 0, 60, 120 and 180. A single particle divides by 1, not
// by 0.
float EvenScale(size_t batchCount, bool fullCircle)
{
    const float divisor = fullCircle ? float(batchCount) : (batchCount <= 1 ? 1.0f : float(batchCount - 1));
    return 1.0f / divisor;
}

// Below lo (or not a number) lo, otherwise at most hi.
float ClampRange(float v, float lo, float hi) { return !(v >= lo) ? lo : std::min(v, hi); }

// Speed is left alone and may be negative; the wrapping and bouncing modes handle phases that run
// backwards.
void ClampParameter(ShapeModule::MultiModeParameter& parameter) { parameter.spread = ClampRange(parameter.spread, 0.0f, 1.0f); }
} // namespace shapemodule_detail

ShapeModule::ShapeModule()
{
    // Reset does not touch the generator, so it needs a defined state here until Reseed supplies
    // the system's own seed.
    random.SeedEqualLanes(0);
    Reset();
}

// Restores the defaults in place. The random generator keeps its state, so a reset alone does not
// repeat a sequence.
void ShapeModule::Reset()
{
    enabled = true;
    type = kConeBase;
    radius.value = 1.0f;
    radius.mode = kModeRandom;
    radius.spread = 0.0f;
    radius.speed.Reset(kMinMaxCurveScalar, 1.0f);
    arc.value = 360.0f;
    arc.mode = kModeRandom;
    arc.spread = 0.0f;
    arc.speed.Reset(kMinMaxCurveScalar, 1.0f);
    angle = 25.0f;
    length = 5.0f;
    boxX = boxY = boxZ = 1.0f;
    placementMode = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    alignToDirection = false;
    // The three references stay; what was resolved from them is let go and found again by the
    // next preparation (the shared data and the skinned pose are not held between updates).
    ReleaseMeshSource();
    meshSource.resolvedMesh = nullptr;
    meshSource.totalTriangleArea = 0.0f;
    meshMaterialIndex = 0;
    meshNormalOffset = 0.0f;
    meshScale = 1.0f;
    useMeshMaterialIndex = false;
    useMeshColors = true;
    // Zero extents make the bounds of a mesh shape a single point until a mesh is resolved.
    resolvedMeshCenter = resolvedMeshExtent = Vector3f(0.0f, 0.0f, 0.0f);
    radiusPhase = radiusPhasePrev = arcPhase = arcPhasePrev = 0.0f;
}

void ShapeModule::Validate()
{
    using namespace shapemodule_detail;
    // The range ends at kBoxEdges, which PlaceNewParticles also uses as its upper limit; a shape
    // added after it needs both places changed.
    type = std::clamp(type, int32_t(0), int32_t(kBoxEdges));
    placementMode = std::clamp(placementMode, int32_t(0), int32_t(2));
    angle = ClampRange(angle, 0.0f, 90.0f);
    // Written as a negated comparison so that not-a-number is caught as well. The minimum keeps
    // the radius, which is the extent of the line's parameter, from being a zero divisor.
    if (!(radius.value > 0.01f))
        radius.value = 0.01f;
    ClampParameter(radius);
    // Negative sizes and not-a-number become 0, which is allowed: a box may be flat and a cone
    // body may have no depth.
    for (float* positive : { &length, &boxX, &boxY, &boxZ })
        *positive = *positive > 0.0f ? *positive : 0.0f;
    arc.value = ClampRange(arc.value, 0.0f, 360.0f);
    ClampParameter(arc);
    randomDirectionAmount = ClampRange(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampRange(sphericalDirectionAmount, 0.0f, 1.0f);
    ClampMaterialIndex();
}

template<class TransferFunction>
void ShapeModule::MultiModeParameter::Transfer(TransferFunction& transfer)
{
    // One routine serves both reading and writing, so these names and their order define the
    // stored form.
    transfer.Transfer(value, "value");
    transfer.Transfer(mode, "mode");
    transfer.Transfer(spread, "spread");
    transfer.Transfer(speed, "speed");
}
ORVEX_INSTANTIATE_VALUE_TRANSFERS(ShapeModule::MultiModeParameter)

template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    using namespace shapemodule_detail;
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, transfer::SafeRead>;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    bool parametersRead = false;
    if constexpr (kSafeRead)
    {
        // Older data has no mode, spread or speed under these names, so the values go through
        // plain floats and the remaining fields are set by hand.
        if (transfer.StoredVersionAtMost(3))
        {
            // Plain numbers then: each becomes a parameter of the random mode at constant speed.
            float radiusValue = 1.0f, arcValue = 360.0f;
            transfer.Transfer(radiusValue, "radius");
            transfer.Transfer(arcValue, "arc");
            for (MultiModeParameter* p : { &radius, &arc })
            {
                p->mode = kModeRandom;
                p->spread = 0.0f;
                p->speed.Reset(kMinMaxCurveScalar, 1.0f);
            }
            radius.value = radiusValue;
            arc.value = arcValue;
            parametersRead = true;
        }
    }
    // Exactly one of the two forms is transferred, since both use the same names.
    if (!parametersRead)
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
    transfer.Transfer(placementMode, "placementMode");
    // In memory the references stay plain objects; their stored type names are the sources'.
    PPtr<Mesh> storedMesh(mesh.GetInstanceID());
    PPtr<MeshRenderer> storedMeshRenderer(meshRenderer.GetInstanceID());
    PPtr<SkinnedMeshRenderer> storedSkinnedMeshRenderer(skinnedMeshRenderer.GetInstanceID());
    transfer.Transfer(storedMesh, "m_Mesh");
    transfer.Transfer(storedMeshRenderer, "m_MeshRenderer");
    transfer.Transfer(storedSkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    // The identifiers are copied back after the transfer: a read brings in the stored ones, while
    // a write returns the same values.
    mesh.SetInstanceID(storedMesh.GetInstanceID());
    meshRenderer.SetInstanceID(storedMeshRenderer.GetInstanceID());
    skinnedMeshRenderer.SetInstanceID(storedSkinnedMeshRenderer.GetInstanceID());
    transfer.Transfer(meshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(meshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(meshScale, "m_MeshScale");
    transfer.Transfer(useMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(useMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    // Three flags precede this point, so the position is aligned again before the floats that
    // follow.
    transfer.Align();
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    if constexpr (kSafeRead)
    {
        // The old on/off flag is read after the amount and overrides it, turning into full or no
        // randomness. Data this old also takes the plain-number branch above.
        if (transfer.StoredVersionAtMost(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(ShapeModule)

void ShapeModule::PlaceNewParticles(const ParticleSystemSettings&, const ParticleSystemRuntimeState& state, ParticleStorage& storage, EmissionState& emission,
                                    const Matrix4x4f& emitter, size_t firstIndex, bool computeAxis, size_t batchCount)
{
    using namespace shapemodule_detail;
    // The new particles are those from firstIndex to the end of the storage, so they must already
    // have been appended, with their start values, before this call.
    const size_t count = storage.GetCount();
    // A mesh shape whose source is not ready this update keeps the start values.
    if ((IsMeshShape() && !IsMeshSourceReady()) || type < 0 || type > kBoxEdges || firstIndex >= count)
        return;

    Placement pl;
    pl.storage = &storage;
    pl.random = &random;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            pl.m[c][r] = emitter.Get(r, c);
    pl.scale = state.shapeScale;
    pl.sphericalWeight = sphericalDirectionAmount;
    pl.align = alignToDirection;
    pl.computeAxis = computeAxis;
    // Cone bases receive the random amount through ShapeValues instead; giving them both would
    // apply it twice and let directions leave the cone.
    const bool coneBase = type == kConeBase || type == kConeBaseRim;
    pl.randomWeight = coneBase ? 0.0f : randomDirectionAmount;

    ShapeValues v;
    v.radius = radius.value;
    v.hx = boxX * 0.5f;
    v.hy = boxY * 0.5f;
    v.hz = boxZ * 0.5f;
    // Uses this module's own sine and cosine, so the placement does not depend on the platform's
    // maths library.
    const float a = DegreesToRadians(angle);
    v.sinAngle = Sin(a);
    v.cosAngle = Cos(a);
    v.length = length;
    v.randomDirection = randomDirectionAmount;

    ParameterInputs arcInputs;
    arcInputs.extent = DegreesToRadians(arc.value);
    // Spread is a fraction of the extent: 0.25 on a full circle gives steps of a quarter turn.
    arcInputs.step = arcInputs.extent * arc.spread;
    // The arc's phase counts whole turns and is converted to radians here, while the radius phase
    // further down is used as a plain length.
    arcInputs.phase = arcPhase * kPi * 2.0f;
    arcInputs.phasePrev = arcPhasePrev * kPi * 2.0f;
    arcInputs.interval = emission.interval;
    arcInputs.fraction = emission.accumulator;
    // The exact comparison works because Validate limits the arc to 360, so a full circle holds
    // precisely that value.
    arcInputs.evenScale = EvenScale(batchCount, arc.value == 360.0f);
    // The copy takes over the timing fields, which are the same for both parameters; the other
    // fields are then replaced one by one.
    ParameterInputs radiusInputs = arcInputs;
    radiusInputs.extent = radius.value;
    radiusInputs.step = radius.value * radius.spread;
    radiusInputs.phase = radiusPhase;
    radiusInputs.phasePrev = radiusPhasePrev;
    // A line has two distinct ends, so it never counts as a circle.
    radiusInputs.evenScale = EvenScale(batchCount, false);

    const size_t start = firstIndex;
    switch (type)
    {
    // The three mesh sources share one path, because by now they have been resolved to the same
    // mesh data and triangle table.
    case kMeshAsset:
    case kMeshRendererSource:
    case kSkinnedMeshRendererSource: PlaceOnMesh(*this, pl, start, count); break;
    case kSolidSphere: PlaceSphere<true, false>(pl, v, start, count); break;
    case kSphereSurface: PlaceSphere<false, false>(pl, v, start, count); break;
    case kSolidHalfSphere: PlaceSphere<true, true>(pl, v, start, count); break;
    case kHalfSphereSurface: PlaceSphere<false, true>(pl, v, start, count); break;
    case kSolidBox: PlaceBox<0>(pl, v, start, count); break;
    case kBoxSurface: PlaceBox<1>(pl, v, start, count); break;
    case kBoxEdges: PlaceBox<2>(pl, v, start, count); break;
    case kConeBase: ByMode<ConeRoutine<0>::Of>(arc.mode, pl, v, arcInputs, start, count); break;
    case kConeBaseRim: ByMode<ConeRoutine<1>::Of>(arc.mode, pl, v, arcInputs, start, count); break;
    case kConeBody: ByMode<ConeRoutine<2>::Of>(arc.mode, pl, v, arcInputs, start, count); break;
    case kConeBodyRim: ByMode<ConeRoutine<3>::Of>(arc.mode, pl, v, arcInputs, start, count); break;
    case kDisc: ByMode<DiscRoutine<false>::Of>(arc.mode, pl, v, arcInputs, start, count); break;
    case kDiscRim: ByMode<DiscRoutine<true>::Of>(arc.mode, pl, v, arcInputs, start, count); break;
    case kLine: ByMode<LineRoutine>(radius.mode, pl, v, radiusInputs, start, count); break;
    default: break;
    }
}

// Moves the wrap and bounce positions on by one step. It must run once per step and before that
// step's placement, since PhaseAtBirth interpolates between the two stored phases.
void ShapeModule::AdvancePhases(ParticleUpdateJob& job, float dt)
{
    // The speed curves are evaluated over the system's length, so t is playback time as a fraction
    // of it.
    const float t = job.state->playbackTime / job.settings->lengthInSec;
    radiusPhasePrev = radiusPhase;
    radiusPhase += dt * radius.speed.Evaluate(t, 1.0f);
    arcPhasePrev = arcPhase;
    // The phase is not wrapped here; the pick functions reduce it to the extent. At speed 1, a dt
    // of 0.5 moves the arc by half a turn.
    arcPhase += dt * arc.speed.Evaluate(t, 1.0f);
}

void ShapeModule::ComputeBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, const float travel[2]) const
{
    using namespace shapemodule_detail;
    const float r = radius.value;
    const float A = DegreesToRadians(angle);
    const float s = std::sin(A);
    // An unknown type keeps the box that was passed in as its starting point.
    Vector3f lo = boxMin, hi = boxMax;
    switch (type)
    {
        case kSolidSphere:
        case kSphereSurface:
            lo = Vector3f(-r, -r, -r);
            hi = Vector3f(r, r, r);
            break;
        case kSolidHalfSphere:
        case kHalfSphereSurface:
            lo = Vector3f(-r, -r, 0.0f);
            hi = Vector3f(r, r, r);
            break;
        case kConeBase:
        case kConeBaseRim:
            lo = Vector3f(-r, -r, 0.0f);
            hi = Vector3f(r, r, 0.0f);
            break;
        case kConeBody:
        case kConeBodyRim:
        {
            // The rim at the far end lies wider by the length times the sine: radius 1, length 5
            // and 25 degrees give about 3.11, at a height of about 4.53.
            const float R = r + length * s;
            lo = Vector3f(-R, -R, 0.0f);
            hi = Vector3f(R, R, length * std::cos(A));
            break;
        }
        case kDisc:
        case kDiscRim:
            // Flat and thin shapes get 0.1 of margin so that their box has some thickness.
            lo = Vector3f(-r, -r, -0.1f);
            hi = Vector3f(r, r, 0.1f);
            break;
        case kLine:
            lo = Vector3f(-r, -0.1f, -0.1f);
            hi = Vector3f(r, 0.1f, 0.1f);
            break;
        case kSolidBox:
        case kBoxSurface:
        case kBoxEdges:
            hi = Vector3f(0.5f * boxX, 0.5f * boxY, 0.5f * boxZ);
            lo = -hi;
            break;
        case kMeshAsset:
        case kMeshRendererSource:
        case kSkinnedMeshRendererSource:
            lo = resolvedMeshCenter - resolvedMeshExtent;
            hi = resolvedMeshCenter + resolvedMeshExtent;
            break;
        default:
            break;
    }
    for (int a = 0; a < 3; ++a)
    {
        lo[a] *= scale[a];
        hi[a] *= scale[a];
    }

    // The range of direction components each shape can emit; the default allows every direction
    // and the cases below narrow it.
    Vector3f dMin(-1.0f, -1.0f, -1.0f), dMax(1.0f, 1.0f, 1.0f);
    float nearTravel = travel[0], farTravel = travel[1];
    const bool cone = type == kConeBase || type == kConeBaseRim || type == kConeBody || type == kConeBodyRim;
    if (randomDirectionAmount > 0.0f)
    {
        if (type == kConeBase || type == kConeBaseRim)
        {
            // A cone base stays within its cone even at full randomness, matching the mixing done
            // in PlaceCone.
            dMin = Vector3f(-s, -s, 0.0f);
            dMax = Vector3f(s, s, 1.0f);
        }
        else
        {
            // With any direction possible, travelling backwards reaches as far as forwards, so
            // just the distance counts.
            nearTravel = std::fabs(nearTravel);
            farTravel = std::fabs(farTravel);
        }
    }
    else if (type == kSolidHalfSphere || type == kHalfSphereSurface)
        dMin.z = 0.0f;
    else if (cone)
    {
        dMin = Vector3f(-s, -s, 0.0f);
        dMax = Vector3f(s, s, 1.0f);
    }
    else if (type == kSolidBox || type == kBoxSurface || type == kBoxEdges)
    {
        // Boxes emit along +z and nowhere else, so their box grows on that axis alone.
        dMin = Vector3f(0.0f, 0.0f, 0.0f);
        dMax = Vector3f(0.0f, 0.0f, 1.0f);
    }
    else if (type == kLine)
    {
        dMin = Vector3f(0.0f, 0.0f, 0.0f);
        dMax = Vector3f(0.0f, 1.0f, 0.0f);
    }
    for (int a = 0; a < 3; ++a)
    {
        // The minimum and maximum let travel enlarge the box but never shrink it, even if it is
        // negative. A line's top at 0.1 with a far travel of 5 moves to 5.1.
        lo[a] = std::min(lo[a], lo[a] + dMin[a] * farTravel);
        hi[a] = std::max(hi[a], hi[a] + dMax[a] * farTravel);
        // The near travel is taken around the shape's origin.
        const float n0 = dMin[a] * nearTravel, n1 = dMax[a] * nearTravel;
        // Both products are compared because a negative near travel swaps them: for a solid box,
        // -2 gives 0 and -2 along z, and the lower side must take the -2.
        lo[a] = std::min(lo[a], std::min(n0, n1));
        hi[a] = std::max(hi[a], std::max(n0, n1));
    }
    boxMin = lo;
    boxMax = hi;
}

// Restarting the generator and the phases together makes a replay with the same seed and steps
// place its particles alike.
void ShapeModule::Reseed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
    radiusPhase = radiusPhasePrev = arcPhase = arcPhasePrev = 0.0f;
}

// ---- Animatable properties -------------------------------------------------------------------

namespace shapemodule_bindings
{
// The position in this list is the property's index and must match the case of the same number in
// GetField. A new entry has to go into both at the same place.
const char* const kNames[] = {
    "ShapeModule.enabled",
    "ShapeModule.radius.value",
    "ShapeModule.radius.spread",
    "ShapeModule.radius.speed.scalar",
    "ShapeModule.angle",
    "ShapeModule.length",
    "ShapeModule.boxX",
    "ShapeModule.boxY",
    "ShapeModule.boxZ",
    "ShapeModule.arc.value",
    "ShapeModule.arc.spread",
    "ShapeModule.arc.speed.scalar",
    "ShapeModule.m_MeshMaterialIndex",
    "ShapeModule.m_MeshNormalOffset",
    "ShapeModule.m_MeshScale",
    "ShapeModule.alignToDirection",
    "ShapeModule.randomDirectionAmount",
    "ShapeModule.sphericalDirectionAmount",
    "ShapeModule.m_UseMeshMaterialIndex",
    "ShapeModule.m_UseMeshColors",
};
} // namespace shapemodule_bindings

int32_t ShapeModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof shapemodule_bindings::kNames / sizeof shapemodule_bindings::kNames[0]); }

// The index is not checked here, so it must lie between 0 and the property count minus one.
core::string ShapeModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(shapemodule_bindings::kNames[index]); }

ParticlePropertyField ShapeModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    // Without a system m stays null, and the macro receives it in that state.
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->shape.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->shape.radius.value, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->shape.radius.spread, kParticlePropertyFloat);
        case 3:
            // This entry hands over the whole speed curve with the curve-scalar kind, not a plain
            // float; the arc's speed does the same.
            return ORVEX_PARTICLE_FIELD(m, m->shape.radius.speed, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->shape.angle, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->shape.length, kParticlePropertyFloat);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->shape.boxX, kParticlePropertyFloat);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->shape.boxY, kParticlePropertyFloat);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->shape.boxZ, kParticlePropertyFloat);
        case 9:
            return ORVEX_PARTICLE_FIELD(m, m->shape.arc.value, kParticlePropertyFloat);
        case 10:
            return ORVEX_PARTICLE_FIELD(m, m->shape.arc.spread, kParticlePropertyFloat);
        case 11:
            return ORVEX_PARTICLE_FIELD(m, m->shape.arc.speed, kParticlePropertyCurveScalar);
        case 12:
            return ORVEX_PARTICLE_FIELD(m, m->shape.meshMaterialIndex, kParticlePropertySigned);
        case 13:
            return ORVEX_PARTICLE_FIELD(m, m->shape.meshNormalOffset, kParticlePropertyFloat);
        case 14:
            return ORVEX_PARTICLE_FIELD(m, m->shape.meshScale, kParticlePropertyFloat);
        case 15:
            return ORVEX_PARTICLE_FIELD(m, m->shape.alignToDirection, kParticlePropertyBool);
        case 16:
            return ORVEX_PARTICLE_FIELD(m, m->shape.randomDirectionAmount, kParticlePropertyFloat);
        case 17:
            return ORVEX_PARTICLE_FIELD(m, m->shape.sphericalDirectionAmount, kParticlePropertyFloat);
        case 18:
            return ORVEX_PARTICLE_FIELD(m, m->shape.useMeshMaterialIndex, kParticlePropertyBool);
        case 19:
            return ORVEX_PARTICLE_FIELD(m, m->shape.useMeshColors, kParticlePropertyBool);
        default:
            // An index outside the list yields a null field, so callers have to check the pointer
            // before using it.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
