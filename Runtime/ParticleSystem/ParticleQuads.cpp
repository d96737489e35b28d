// The quad generators: four vertices per particle for the billboard, stretched, horizontal and
// vertical modes. One generator per combination of render mode, facing alignment, 3D rotation
// and pivot form (template parameters), so the per-particle loop tests no mode.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace particlequads_detail
{
constexpr uint32_t kFlipUSalt = 693089735u;
constexpr uint32_t kFlipVSalt = 13945730u;

enum QuadKind
{
    kQuadBillboard,
    kQuadFacing,
    kQuadStretched,
    kQuadHorizontal,
    kQuadVertical,
};

// Four floats, one per particle of a group, with the few operations the lane steps below use;
// each is the scalar operation lane by lane (NaNs included), so the lanes give the bytes one
// particle at a time would.
#if defined(__SSE2__)
struct Lane4
{
    __m128 v;
    Lane4() = default;
    explicit Lane4(__m128 x) : v(x) {}
    Lane4(float x) : v(_mm_set1_ps(x)) {} // NOLINT: a constant in a lane formula
};
inline Lane4 Load4(const float* p) { return Lane4(_mm_loadu_ps(p)); }
inline Lane4 Set4(const float x[4]) { return Lane4(_mm_setr_ps(x[0], x[1], x[2], x[3])); }
inline void Store4(float* p, Lane4 a) { _mm_storeu_ps(p, a.v); }
inline Lane4 operator+(Lane4 a, Lane4 b) { return Lane4(_mm_add_ps(a.v, b.v)); }
inline Lane4 operator-(Lane4 a, Lane4 b) { return Lane4(_mm_sub_ps(a.v, b.v)); }
inline Lane4 operator*(Lane4 a, Lane4 b) { return Lane4(_mm_mul_ps(a.v, b.v)); }
inline Lane4 operator/(Lane4 a, Lane4 b) { return Lane4(_mm_div_ps(a.v, b.v)); }
// std::max(a, b) is (a < b ? b : a), which is maxps with the operands swapped; likewise min.
inline Lane4 Max(Lane4 a, Lane4 b) { return Lane4(_mm_max_ps(b.v, a.v)); }
inline Lane4 Min(Lane4 a, Lane4 b) { return Lane4(_mm_min_ps(b.v, a.v)); }
inline Lane4 Abs(Lane4 a) { return Lane4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
inline Lane4 Less(Lane4 a, Lane4 b) { return Lane4(_mm_cmplt_ps(a.v, b.v)); }
inline Lane4 LessEqual(Lane4 a, Lane4 b) { return Lane4(_mm_cmple_ps(a.v, b.v)); }
inline Lane4 GreaterEqual(Lane4 a, Lane4 b) { return Lane4(_mm_cmpge_ps(a.v, b.v)); }
inline Lane4 Select(Lane4 mask, Lane4 a, Lane4 b) { return Lane4(_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))); }
// Toward zero through a 32-bit integer (the caller keeps the value in range).
inline Lane4 TruncateToInt(Lane4 a) { return Lane4(_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))); }
#else
struct Lane4
{
    float v[4];
    Lane4() = default;
    Lane4(float x) : v{ x, x, x, x } {} // NOLINT: a constant in a lane formula
};
template<class Op>
inline Lane4 EachLane(Lane4 a, Lane4 b, Op op)
{
    Lane4 r;
    for (int l = 0; l < 4; ++l)
        r.v[l] = op(a.v[l], b.v[l]);
    return r;
}
inline Lane4 Load4(const float* p)
{
    Lane4 r;
    std::memcpy(r.v, p, sizeof(r.v));
    return r;
}
inline Lane4 Set4(const float x[4]) { return Load4(x); }
inline void Store4(float* p, Lane4 a) { std::memcpy(p, a.v, sizeof(a.v)); }
inline Lane4 operator+(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x + y; }); }
inline Lane4 operator-(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x - y; }); }
inline Lane4 operator*(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x * y; }); }
inline Lane4 operator/(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x / y; }); }
inline Lane4 Max(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return std::max(x, y); }); }
inline Lane4 Min(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return std::min(x, y); }); }
inline Lane4 Abs(Lane4 a) { return EachLane(a, a, [](float x, float) { return std::fabs(x); }); }
// Masks hold 1 or 0 per lane here.
inline Lane4 Less(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x < y ? 1.0f : 0.0f; }); }
inline Lane4 LessEqual(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x <= y ? 1.0f : 0.0f; }); }
inline Lane4 GreaterEqual(Lane4 a, Lane4 b) { return EachLane(a, b, [](float x, float y) { return x >= y ? 1.0f : 0.0f; }); }
inline Lane4 Select(Lane4 mask, Lane4 a, Lane4 b)
{
    Lane4 r;
    for (int l = 0; l < 4; ++l)
        r.v[l] = mask.v[l] != 0.0f ? a.v[l] : b.v[l];
    return r;
}
inline Lane4 TruncateToInt(Lane4 a) { return EachLane(a, a, [](float x, float) { return static_cast<float>(static_cast<int32_t>(x)); }); }
#endif

// The same operations on one float, so that one formula serves a particle and a group of four.
inline float Max(float a, float b) { return std::max(a, b); }
inline float Min(float a, float b) { return std::min(a, b); }
inline float Abs(float a) { return std::fabs(a); }
inline bool Less(float a, float b) { return a < b; }
inline bool LessEqual(float a, float b) { return a <= b; }
inline bool GreaterEqual(float a, float b) { return a >= b; }
inline float Select(bool mask, float a, float b) { return mask ? a : b; }
inline float TruncateToInt(float a) { return static_cast<float>(static_cast<int32_t>(a)); }

// Sine and cosine of one odd polynomial over turns, branch-free.
template<class F>
[[gnu::always_inline]] inline F PolySin01(F t)
{
    const F t2 = t * t;
    return t * (F(6.283185f) + t2 * (F(-41.34166f) + t2 * (F(81.60182f) + t2 * (F(-76.56862f) + t2 * F(39.657032f)))));
}
// The nearest whole number by truncation (no library call on any target); ties may go either
// way, which the sine below does not see. From 2^23 on a float holds no fraction.
template<class F>
[[gnu::always_inline]] inline F NearestWhole(F a)
{
    const auto small = Less(Abs(a), F(8388608.0f));
    const F clamped = Select(small, a, F(0.0f));
    const F t = TruncateToInt(clamped);
    const F d = clamped - t;
    const F r = Select(GreaterEqual(d, F(0.5f)), t + F(1.0f), Select(LessEqual(d, F(-0.5f)), t - F(1.0f), t));
    return Select(small, r, a);
}

template<class F>
[[gnu::always_inline]] inline void SinCos(F angle, F& s, F& c)
{
    const F a = angle * F(0.15915494f);
    c = PolySin01(F(0.25f) - Abs(a - NearestWhole(a)));
    const F b = a - F(0.25f);
    s = PolySin01(F(0.25f) - Abs(b - NearestWhole(b)));
    // sin(x) = cos(x - quarter turn)
}

// A reciprocal square root estimate good to 12 bits, as the processors' estimate instruction is:
// the exact value cut to 12 mantissa bits. The instruction's own bits differ between processor
// makers, and the quads drawn (and the pictures they are checked against) must be the same on
// every machine, so the estimate is made of correctly rounded operations.
constexpr uint32_t kEstimateCut = ~0x7FFu;

inline float ReciprocalSqrtEstimate(float x)
{
    const float exact = 1.0f / std::sqrt(x);
    uint32_t bits;
    std::memcpy(&bits, &exact, 4);
    bits &= kEstimateCut;
    float cut;
    std::memcpy(&cut, &bits, 4);
    return cut;
}

// The estimate refined by two Newton steps: close to the exact value at a fraction of a divide.
inline float ReciprocalSqrt(float x)
{
    float y = ReciprocalSqrtEstimate(x);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

// The same four lanes at a time (the same bits as the single one, lane by lane).
inline Lane4 ReciprocalSqrt(Lane4 x)
{
#if defined(__SSE2__)
    const __m128 exact = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(x.v));
    Lane4 y(_mm_and_ps(exact, _mm_castsi128_ps(_mm_set1_epi32(int32_t(kEstimateCut)))));
#else
    Lane4 y;
    for (int l = 0; l < 4; ++l)
        y.v[l] = ReciprocalSqrtEstimate(x.v[l]);
#endif
    y = y * (Lane4(1.5f) - Lane4(0.5f) * x * y * y);
    y = y * (Lane4(1.5f) - Lane4(0.5f) * x * y * y);
    return y;
}

inline Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    const float l2 = Dot(v, v);
    return l2 > 1e-5f ? v * ReciprocalSqrt(l2) : fallback;
}

inline Vector3f Column(const Matrix4x4f& m, int c) { return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c)); }

// Euler turn of a corner vector: z first, then x, then y, each by the negated angle.
inline Vector3f Rotate3D(const Vector3f& v, float rx, float ry, float rz)
{
    float s, c;
    SinCos(-rz, s, c);
    Vector3f r(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
    SinCos(-rx, s, c);
    r = Vector3f(r.x, r.y * c - r.z * s, r.y * s + r.z * c);
    SinCos(-ry, s, c);
    return Vector3f(r.x * c + r.z * s, r.y, -r.x * s + r.z * c);
}

// One particle's corners and the two directions its normals bend along (corners 2 and 3 bend
// along their mirror images); the normals, the tangent and the texture coordinates are made
// from them only where the vertex holds them.
struct Corners
{
    Vector3f position[4];
    Vector3f axis0, axis1;
};

struct CornerUVs
{
    float uv0[4][2];
    float uv1[4][2];
};

struct Context
{
    const ParticleGeometryJob& job;
    const ParticleStorage& st;
    const ParticleRenderArrays& arrays;
    const float* sx;
    const float* sy;
    Vector3f frameX, frameY, frameZ;   // scaled alignment frame (billboards)
    Vector3f camX, camY, camZ;         // scaled camera frame (flat modes)
    Vector3f cameraPosition, cameraUp;
    uint32_t tilesX, tilesY;
    bool worldSimulation; // the simulation-to-world matrix is the identity
};

inline Vector3f ScaleXZY(const Vector3f& v, const Vector3f& s) { return Vector3f(v.x * s.x, v.y * s.z, v.z * s.y); }

// Half extents of step "clamp": the larger size drives the clamp, the aspect ratio is kept.
template<class F>
inline void HalfExtentsOf(const ParticleGeometryJob& job, F px, F py, F pz, F sizeX, F sizeY, F age, F& hx, F& hy)
{
    const F m = Max(Max(sizeX, sizeY), F(1e-6f));
    const float* d = job.depthRow;
    const F depth = F(d[0]) * px + F(d[1]) * py + F(d[2]) * pz + F(d[3]);
    const F lo = F(job.clamp[0]) * depth + F(job.clamp[2]);
    const F hi = F(job.clamp[1]) * depth + F(job.clamp[3]);
    F half = Select(Less(lo, F(0.0f)), F(0.0f), Max(m, lo) * F(0.5f));
    half = Select(GreaterEqual(hi, F(0.0f)), Min(half, hi * F(0.5f)), half);
    const F ratio = half / m;
    const auto alive = Less(age, F(100.0f));
    hx = Select(alive, sizeX * ratio, F(0.0f));
    hy = Select(alive, sizeY * ratio, F(0.0f));
}

inline void HalfExtents(const Context& x, size_t i, const Vector3f& simPosition, float& hx, float& hy)
{
    HalfExtentsOf(x.job, simPosition.x, simPosition.y, simPosition.z, x.sx[i], x.sy[i], x.st.age[i], hx, hy);
}

// Four particles' centres, turned corners and bent normals, worked out together in four lanes.
struct QuadLanes
{
    size_t index[4];
    float cx[4], cy[4], cz[4];
    float corner[4][3][4]; // corner, axis, lane
    float normal[4][3][4]; // bent normals, when they bend
};

inline void SheetCorners(const Context& x, float U, float out[4][2])
{
    const float tx = static_cast<float>(x.tilesX);
    const float row = std::floor(U / tx);
    const float column = std::floor(U) - tx * row;
    const float uLeft = column * x.job.invTilesX, uRight = uLeft + x.job.invTilesX;
    const float vBottom = 1.0f - x.job.invTilesY - row * x.job.invTilesY, vTop = vBottom + x.job.invTilesY;
    const float c[4][2] = { { uLeft, vTop }, { uRight, vTop }, { uRight, vBottom }, { uLeft, vBottom } };
    std::memcpy(out, c, sizeof(c));
}

void TextureCoordinates(const Context& x, size_t i, CornerUVs& q)
{
    static const float kCorner[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    float uv0[4][2], uv1[4][2];
    std::memcpy(uv0, kCorner, sizeof(uv0));
    std::memcpy(uv1, kCorner, sizeof(uv1));
    const uint32_t flags = x.job.flags;
    if ((flags & kParticleJobHasFrames) && !x.arrays.data.sheetPositions.empty())
    {
        const float U = x.arrays.data.sheetPositions[i] * x.job.frameCount;
        if (flags & (1u << kParticleJobUVMaskShift))
            SheetCorners(x, U, uv0);
        if ((flags & (2u << kParticleJobUVMaskShift)) && x.job.settings.useCustomVertexStreams)
            SheetCorners(x, U + 1.0f, uv1);
    }
    int perm[4] = { 0, 1, 2, 3 };
    if (flags & kParticleJobFlips)
    {
        const uint32_t seed = x.st.randomSeed[i];
        const bool fu = x.job.flipU > ParticleRandom01(seed, kFlipUSalt);
        const bool fv = x.job.flipV > ParticleRandom01(seed, kFlipVSalt);
        static const int kPerms[4][4] = { { 0, 1, 2, 3 }, { 1, 0, 3, 2 }, { 3, 2, 1, 0 }, { 2, 3, 0, 1 } };
        std::memcpy(perm, kPerms[(fu ? 1 : 0) + (fv ? 2 : 0)], sizeof(perm));
    }
    for (int k = 0; k < 4; ++k)
    {
        q.uv0[k][0] = uv0[perm[k]][0];
        q.uv0[k][1] = uv0[perm[k]][1];
        q.uv1[k][0] = uv1[perm[k]][0];
        q.uv1[k][1] = uv1[perm[k]][1];
    }
}

// Normals from the two corner directions (mirrored for corners 2 and 3). The flat and billboard
// modes bend along the corner directions, the stretched mode along its (world) side vector.
template<int Kind>
inline void BentNormals(const Context& x, const Corners& q, Vector3f normal[4])
{
    const Vector3f zero(0, 0, 0);
    Vector3f u0 = q.axis0, u1 = q.axis1;
    if constexpr (Kind != kQuadStretched)
    {
        u0 = NormalizeOr(u0, zero);
        u1 = NormalizeOr(u1, zero);
    }
    const float k = x.job.normalFactor;
    const Vector3f& b = x.job.normalBase;
    normal[0] = b + u0 * k;
    normal[1] = b + u1 * k;
    normal[2] = b - u0 * k;
    normal[3] = b - u1 * k;
}

// A billboard's corners turned in its frame (X, Y, Z: the scaled frame), the pivot offset
// included.
template<bool Pivot>
inline void TurnedCorners(const Context& x, const Vector3f& X, const Vector3f& Y, const Vector3f& Z, const Vector3f& centre, float hx,
                                              float hy, float sizeX, float sizeY, float s, float co, Corners& q)
{
    const Vector3f pv = Pivot ? x.job.settings.pivot : Vector3f(0, 0, 0);
    const float a = pv.x * sizeX, b = pv.y * sizeY;
    const Vector3f Xr = X * co - Y * s;
    const Vector3f Yr = X * s + Y * co;
    const Vector3f base = Pivot ? centre + Z * (pv.z * sizeX) : centre;
    q.position[0] = base + Xr * (a - hx) + Yr * (b + hy);
    q.position[1] = base + Xr * (a + hx) + Yr * (b + hy);
    q.position[2] = base + Xr * (a + hx) + Yr * (b - hy);
    q.position[3] = base + Xr * (a - hx) + Yr * (b - hy);
    q.axis0 = q.position[0] - centre;
    q.axis1 = q.position[1] - centre;
}

template<bool Pivot>
inline void LoadQuadLanes(const Context& x, bool sorted, bool bent, size_t slot, QuadLanes& L)
{
    const ParticleStorage& st = x.st;
    Lane4 px, py, pz, sx, sy, age, theta;
    for (int l = 0; l < 4; ++l)
        L.index[l] = sorted ? x.arrays.order[slot + size_t(l)].index : slot + size_t(l);
    if (!sorted)
    {
        px = Load4(&st.position[0][slot]);
        py = Load4(&st.position[1][slot]);
        pz = Load4(&st.position[2][slot]);
        sx = Load4(x.sx + slot);
        sy = Load4(x.sy + slot);
        age = Load4(&st.age[slot]);
        theta = Load4(&st.rotation[2][slot]);
    }
    else
    {
        // Sorted draws read their particles through the order table.
        float g[7][4];
        for (int l = 0; l < 4; ++l)
        {
            const size_t i = L.index[l];
            g[0][l] = st.position[0][i];
            g[1][l] = st.position[1][i];
            g[2][l] = st.position[2][i];
            g[3][l] = x.sx[i];
            g[4][l] = x.sy[i];
            g[5][l] = st.age[i];
            g[6][l] = st.rotation[2][i];
        }
        px = Set4(g[0]);
        py = Set4(g[1]);
        pz = Set4(g[2]);
        sx = Set4(g[3]);
        sy = Set4(g[4]);
        age = Set4(g[5]);
        theta = Set4(g[6]);
    }
    const Matrix4x4f& m = x.job.simulationToWorld;
    if (x.worldSimulation)
    {
        Store4(L.cx, px);
        Store4(L.cy, py);
        Store4(L.cz, pz);
    }
    else
    {
        Store4(L.cx, Lane4(m.Get(0, 0)) * px + Lane4(m.Get(0, 1)) * py + Lane4(m.Get(0, 2)) * pz + Lane4(m.Get(0, 3)));
        Store4(L.cy, Lane4(m.Get(1, 0)) * px + Lane4(m.Get(1, 1)) * py + Lane4(m.Get(1, 2)) * pz + Lane4(m.Get(1, 3)));
        Store4(L.cz, Lane4(m.Get(2, 0)) * px + Lane4(m.Get(2, 1)) * py + Lane4(m.Get(2, 2)) * pz + Lane4(m.Get(2, 3)));
    }
    Lane4 hx, hy, s, c;
    HalfExtentsOf(x.job, px, py, pz, sx, sy, age, hx, hy);
    SinCos(theta, s, c);
    // The turned corners in the billboard frame, each the formula TurnedCorners gives one
    // particle, the pivot offset included.
    const Vector3f pv = Pivot ? x.job.settings.pivot : Vector3f(0, 0, 0);
    const Lane4 a = Lane4(pv.x) * sx, b = Lane4(pv.y) * sy;
    const Lane4 left = a - hx, right = a + hx, top = b + hy, bottom = b - hy;
    const float* centre[3] = { L.cx, L.cy, L.cz };
    for (int d = 0; d < 3; ++d)
    {
        const Lane4 X(x.frameX[d]), Y(x.frameY[d]);
        const Lane4 xr = X * c - Y * s;
        const Lane4 yr = X * s + Y * c;
        const Lane4 base = Pivot ? Load4(centre[d]) + Lane4(x.frameZ[d]) * (Lane4(pv.z) * sx) : Load4(centre[d]);
        Store4(L.corner[0][d], base + xr * left + yr * top);
        Store4(L.corner[1][d], base + xr * right + yr * top);
        Store4(L.corner[2][d], base + xr * right + yr * bottom);
        Store4(L.corner[3][d], base + xr * left + yr * bottom);
    }
    if (!bent)
        return;
    // The normals bent along the unit directions of corners 0 and 1 (mirrored for 2 and 3), as
    // BentNormals bends one particle's.
    const Lane4 k(x.job.normalFactor);
    const Vector3f& bendBase = x.job.normalBase;
    for (int m = 0; m < 2; ++m)
    {
        Lane4 axis[3];
        for (int d = 0; d < 3; ++d)
            axis[d] = Load4(L.corner[m][d]) - Load4(centre[d]);
        const Lane4 l2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
        const Lane4 r = ReciprocalSqrt(l2);
        const Lane4 keep = Less(Lane4(1e-5f), l2);
        for (int d = 0; d < 3; ++d)
        {
            const Lane4 u = Select(keep, axis[d] * r, Lane4(0.0f));
            Store4(L.normal[m][d], Lane4(bendBase[d]) + u * k);
            Store4(L.normal[m + 2][d], Lane4(bendBase[d]) - u * k);
        }
    }
}

template<int Kind, bool Rot3D, bool Pivot>
inline void BuildCorners(const Context& x, size_t i, Corners& q)
{
    const ParticleStorage& st = x.st;
    const Vector3f p(st.position[0][i], st.position[1][i], st.position[2][i]);
    const Vector3f centre = x.worldSimulation ? p : x.job.simulationToWorld.MultiplyPoint3(p);
    float hx, hy;
    HalfExtents(x, i, p, hx, hy);
    const float sizeX = x.sx[i], sizeY = x.sy[i];
    const Vector3f pv = Pivot ? x.job.settings.pivot : Vector3f(0, 0, 0);
    const float theta = st.rotation[2][i];
    if constexpr (Kind == kQuadBillboard || Kind == kQuadFacing)
    {
        Vector3f X = x.frameX, Y = x.frameY, Z = x.frameZ;
        if constexpr (Kind == kQuadFacing)
        {
            Z = NormalizeOr(centre - x.cameraPosition, Vector3f(0, 0, 1));
            X = NormalizeOr(Cross(x.cameraUp, Z), Vector3f(1, 0, 0));
            Y = Cross(Z, X);
        }
        if constexpr (Rot3D)
        {
            const float a = pv.x * sizeX, b = pv.y * sizeY, c = pv.z * sizeX;
            const float cx[4] = { a - hx, a + hx, a + hx, a - hx };
            const float cy[4] = { b + hy, b + hy, b - hy, b - hy };
            const float rx = st.Has3DRotation() ? st.rotation[0][i] : 0.0f;
            const float ry = st.Has3DRotation() ? st.rotation[1][i] : 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                const Vector3f r = Rotate3D(Vector3f(cx[k], cy[k], c), rx, ry, theta);
                q.position[k] = centre + X * r.x + Y * r.y + Z * r.z;
            }
            q.axis0 = q.position[0] - centre;
            q.axis1 = q.position[1] - centre;
        }
        else
        {
            float s, co;
            SinCos(theta, s, co);
            TurnedCorners<Pivot>(x, X, Y, Z, centre, hx, hy, sizeX, sizeY, s, co, q);
        }
    }
    else if constexpr (Kind == kQuadHorizontal || Kind == kQuadVertical)
    {
        float s, co;
        SinCos(theta + 0.7853982f, s, co);
        const Vector3f& A1 = x.job.firstAxis;
        const Vector3f& A2 = x.job.secondAxis;
        const Vector3f v0 = A1 * (hx * co) + A2 * (hy * s);
        const Vector3f v1 = A2 * (hy * co) - A1 * (hx * s);
        // View space to world through the scaled camera frame.
        const Vector3f o0 = x.camX * v0.x + x.camY * v0.y + x.camZ * v0.z;
        const Vector3f o1 = x.camX * v1.x + x.camY * v1.y + x.camZ * v1.z;
        Vector3f offset(0, 0, 0);
        if constexpr (Pivot)
        {
            float ts, tc;
            SinCos(theta, ts, tc);
            const float a = pv.x * sizeX, b = pv.y * sizeY, c = pv.z * sizeX;
            if constexpr (Kind == kQuadVertical)
                offset = x.camX * (a * tc + b * ts) + x.camY * (b * tc - a * ts) + x.camZ * c;
            else
                offset = x.camX * a + x.camZ * (b * tc + c * ts) + x.camY * (c * tc - b * ts);
        }
        const Vector3f base = centre + offset;
        q.position[0] = base + o0;
        q.position[1] = base + o1;
        q.position[2] = base - o0;
        q.position[3] = base - o1;
        q.axis0 = o0;
        q.axis1 = o1;
    }
    else // stretched, in camera space
    {
        const Matrix4x4f& sv = x.job.simulationToView;
        const Vector3f pc = sv.MultiplyPoint3(p);
        const Vector3f vel(st.velocity[0][i] + st.animatedVelocity[0][i], st.velocity[1][i] + st.animatedVelocity[1][i],
                           st.velocity[2][i] + st.animatedVelocity[2][i]);
        const Vector3f v = sv.MultiplyVector3(vel) - x.job.cameraVelocity * (x.job.settings.cameraVelocityScale * x.job.systemScale.x);
        const float l2 = Dot(v, v);
        // The bare estimate times 1.0019569, unrefined: a stretch is a length the eye does not
        // measure, and a refinement would cost more than the rest of the step.
        const float inv = l2 > 1e-5f ? ReciprocalSqrtEstimate(l2) * 1.0019569f : 0.0f;
        Vector3f head = pc + v * (pv.y * sizeY * inv);
        const float length = x.job.settings.velocityScale + x.job.settings.lengthScale * x.job.systemScale.x * sizeY * inv;
        Vector3f tail = head - v * length;
        const Vector3f n = Cross(head, tail);
        const float n2 = n.x * n.x + n.y * n.y;
        Vector3f sideUnit(0, 0, 0);
        if (n2 > 1e-5f)
        {
            const float r = ReciprocalSqrt(n2);
            sideUnit = Vector3f(-n.x * r, -n.y * r, 0.0f);
        }
        const Vector3f side = sideUnit * hx;
        if constexpr (Pivot)
        {
            head += sideUnit * (pv.x * sizeX);
            tail += sideUnit * (pv.x * sizeX);
        }
        const Matrix4x4f& toWorld = x.job.inverseView;
        q.position[0] = toWorld.MultiplyPoint3(head + side);
        q.position[1] = toWorld.MultiplyPoint3(tail + side);
        q.position[2] = toWorld.MultiplyPoint3(tail - side);
        q.position[3] = toWorld.MultiplyPoint3(head - side);
        q.axis0 = q.axis1 = toWorld.MultiplyVector3(sideUnit);
    }
}

inline uint8_t* Put(uint8_t* out, const void* data, size_t bytes)
{
    std::memcpy(out, data, bytes);
    return out + bytes;
}

// The vertex without custom streams: position, normal, colour, texture coordinates.
struct DefaultQuadVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(DefaultQuadVertex) == 36, "the default particle vertex is 36 bytes");

inline void PutFloats(uint8_t* out, float a, float b, float c)
{
    std::memcpy(out, &a, 4);
    std::memcpy(out + 4, &b, 4);
    std::memcpy(out + 8, &c, 4);
}

const CornerUVs kPlainCornerUVs = { { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } }, { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } } };

// Writes the custom-stream fields that stay the same for the particle's four corners into its
// record.
void WriteParticleRecordFields(const ParticleGeometryJob& job, const ParticleStorage& st, const ParticleStreamRecords& streams, size_t i)
{
    const ParticleStreamLocations& where = streams.where;
    if (where.Has(ParticleVertexStream::Center))
    {
        const Vector3f c = job.simulationToWorld.MultiplyPoint3(Vector3f(st.position[0][i], st.position[1][i], st.position[2][i]));
        std::memcpy(streams.Field(ParticleVertexStream::Center, i), &c, 12);
    }
    if (where.Has(ParticleVertexStream::Velocity) || where.Has(ParticleVertexStream::Speed))
    {
        const Vector3f v = job.simulationToWorld.MultiplyVector3(Vector3f(st.velocity[0][i] + st.animatedVelocity[0][i],
                                                                          st.velocity[1][i] + st.animatedVelocity[1][i],
                                                                          st.velocity[2][i] + st.animatedVelocity[2][i]));
        if (where.Has(ParticleVertexStream::Velocity))
            std::memcpy(streams.Field(ParticleVertexStream::Velocity, i), &v, 12);
        if (where.Has(ParticleVertexStream::Speed))
        {
            const float speed = Magnitude(v);
            std::memcpy(streams.Field(ParticleVertexStream::Speed, i), &speed, 4);
        }
    }
}

template<int Kind, bool Rot3D, bool Pivot>
void Generate(const ParticleGeometryJob& job, const ParticleRenderArrays& arrays, uint8_t* out)
{
    const ParticleStorage& st = *job.storage;
    const size_t count = st.GetCount();
    const ParticleRenderData& rd = arrays.data;
    Context x{ job, st, arrays, rd.sizes[0].data(), rd.sizes3D ? rd.sizes[1].data() : rd.sizes[0].data(), {}, {}, {}, {}, {}, {}, {}, {}, 1, 1, false };
    const Vector3f& scale = job.systemScale;
    x.frameX = ScaleXZY(Column(job.alignment, 0), scale);
    x.frameY = ScaleXZY(Column(job.alignment, 1), scale);
    x.frameZ = ScaleXZY(Column(job.alignment, 2), scale);
    x.camX = ScaleXZY(Column(job.inverseView, 0), scale);
    x.camY = ScaleXZY(Column(job.inverseView, 1), scale);
    x.camZ = ScaleXZY(Column(job.inverseView, 2), scale);
    x.cameraPosition = job.inverseView.GetPosition();
    x.cameraUp = Column(job.inverseView, 1);
    x.tilesX = std::max(job.flags & kParticleJobTilesXMask, 1u);
    x.tilesY = std::max((job.flags >> kParticleJobTilesYShift) & kParticleJobTilesXMask, 1u);
    Matrix4x4f identity;
    identity.SetIdentity();
    x.worldSimulation = std::memcmp(&job.simulationToWorld, &identity, sizeof(identity)) == 0;

    // Whole groups of four: the storage, the render arrays and the sort order hold the padded
    // count, and the reservation is four vertices per padded particle. Never past the job's
    // reservation when it has one (the count it was made for).
    size_t quads = st.GetPaddedCount();
    if (job.vertexCount != 0)
        quads = std::min(quads, static_cast<size_t>(job.vertexCount / 4));
    const bool sorted = !arrays.order.empty();
    const bool animatedUVs = ((job.flags & kParticleJobHasFrames) && !rd.sheetPositions.empty()) || (job.flags & kParticleJobFlips);
    // Normals bend only with a normal direction below 1; at 1 they are the base direction.
    const bool bent = std::fabs(job.normalFactor) > 1e-6f;
    const Vector3f zero(0, 0, 0);
    const uint32_t* colours = reinterpret_cast<const uint32_t*>(rd.colors.data());
    Corners q;
    CornerUVs animated;
    Vector3f normal[4] = { job.normalBase, job.normalBase, job.normalBase, job.normalBase };

    if (!job.settings.useCustomVertexStreams)
    {
        QuadLanes lanes;
        for (size_t slot = 0; slot < quads; ++slot)
        {
            size_t i;
            bool laneNormals = false;
            if constexpr (Kind == kQuadBillboard && !Rot3D)
            {
                // Whole groups of four through the lanes, a shortened reservation's tail one by one.
                const size_t lane = slot & 3u;
                if (slot + 4 - lane <= quads)
                {
                    if (lane == 0)
                        LoadQuadLanes<Pivot>(x, sorted, bent, slot, lanes);
                    i = lanes.index[lane];
                    for (int k = 0; k < 4; ++k)
                        q.position[k] = Vector3f(lanes.corner[k][0][lane], lanes.corner[k][1][lane], lanes.corner[k][2][lane]);
                    const Vector3f centre(lanes.cx[lane], lanes.cy[lane], lanes.cz[lane]);
                    q.axis0 = q.position[0] - centre;
                    q.axis1 = q.position[1] - centre;
                    if (bent)
                    {
                        for (int k = 0; k < 4; ++k)
                            normal[k] = Vector3f(lanes.normal[k][0][lane], lanes.normal[k][1][lane], lanes.normal[k][2][lane]);
                        laneNormals = true;
                    }
                }
                else
                {
                    i = sorted ? arrays.order[slot].index : slot;
                    BuildCorners<Kind, Rot3D, Pivot>(x, i, q);
                }
            }
            else
            {
                i = sorted ? arrays.order[slot].index : slot;
                BuildCorners<Kind, Rot3D, Pivot>(x, i, q);
            }
            if (bent && !laneNormals)
                BentNormals<Kind>(x, q, normal);
            const CornerUVs* uv = &kPlainCornerUVs;
            if (animatedUVs)
            {
                TextureCoordinates(x, i, animated);
                uv = &animated;
            }
            const uint32_t colour = colours[i];
            // Straight to the destination, one value at a time: no vertex assembled in memory
            // and read back whole.
            for (int k = 0; k < 4; ++k)
            {
                PutFloats(out, q.position[k].x, q.position[k].y, q.position[k].z);
                PutFloats(out + 12, normal[k].x, normal[k].y, normal[k].z);
                std::memcpy(out + 24, &colour, 4);
                std::memcpy(out + 28, &uv->uv0[k][0], 4);
                std::memcpy(out + 32, &uv->uv0[k][1], 4);
                out += sizeof(DefaultQuadVertex);
            }
        }
        return;
    }

    const ParticleStreamRecords streams(job, rd, Rot3D ? 1u : 0u);
    const ParticleStreamLocations& where = streams.where;
    uint8_t* records = streams.Data();
    const uint32_t recordSize = streams.Size();
    const bool hasNormal = where.Has(ParticleVertexStream::Normal);
    const bool hasColor = where.Has(ParticleVertexStream::Color);
    const bool hasTangent = where.Has(ParticleVertexStream::Tangent);
    bool hasUV = false;
    for (int id = ParticleVertexStream::UV0; id <= ParticleVertexStream::UV3; ++id)
        hasUV = hasUV || where.Has(id);
    for (size_t slot = 0; slot < quads; ++slot)
    {
        const size_t i = sorted ? arrays.order[slot].index : slot;
        BuildCorners<Kind, Rot3D, Pivot>(x, i, q);
        if (hasNormal && bent)
            BentNormals<Kind>(x, q, normal);
        const CornerUVs* uv = &kPlainCornerUVs;
        if (hasUV && animatedUVs)
        {
            TextureCoordinates(x, i, animated);
            uv = &animated;
        }
        const uint32_t colour = colours[i];
        uint8_t* record = nullptr;
        if (records != nullptr && i < count)
        {
            record = records + i * recordSize;
            WriteParticleRecordFields(job, st, streams, i);
        }
        float tangent[4] = { 0, 0, 0, -1.0f };
        if (hasTangent)
        {
            const Vector3f t = NormalizeOr(q.position[1] - q.position[0], zero);
            tangent[0] = t.x;
            tangent[1] = t.y;
            tangent[2] = t.z;
        }
        for (int k = 0; k < 4; ++k)
        {
            out = Put(out, &q.position[k], 12);
            if (hasNormal)
                out = Put(out, &normal[k], 12);
            if (hasColor)
                out = Put(out, &colour, 4);
            if (record != nullptr)
            {
                for (int id = ParticleVertexStream::UV0; id <= ParticleVertexStream::UV3; ++id)
                    if (where.Has(id))
                        std::memcpy(streams.Field(id, i), id == ParticleVertexStream::UV1 ? uv->uv1[k] : uv->uv0[k], 8);
                if (where.Has(ParticleVertexStream::CornerIndex))
                {
                    const float corner = static_cast<float>(k);
                    std::memcpy(streams.Field(ParticleVertexStream::CornerIndex, i), &corner, 4);
                }
                out = Put(out, record, recordSize);
            }
            else if (recordSize != 0)
            {
                // Padding particles past the count: defined bytes.
                std::memset(out, 0, recordSize);
                out += recordSize;
            }
            if (hasTangent)
                out = Put(out, tangent, 16);
        }
    }
}

typedef void (*Generator)(const ParticleGeometryJob&, const ParticleRenderArrays&, uint8_t*);

// The family's members: the pivot form turns a pivot and three-axis sizes in, the uniform form
// serves a zero pivot and one size; facing quads always take the pivot form, and the two flat
// modes share one uniform body (their plane axes differ).
constexpr Generator GenerateBillboardQuads = &Generate<kQuadBillboard, false, true>;
constexpr Generator GenerateBillboardQuadsUniform = &Generate<kQuadBillboard, false, false>;
constexpr Generator GenerateBillboardQuads3D = &Generate<kQuadBillboard, true, true>;
constexpr Generator GenerateBillboardQuads3DUniform = &Generate<kQuadBillboard, true, false>;
constexpr Generator GenerateFacingQuads = &Generate<kQuadFacing, false, true>;
constexpr Generator GenerateFacingQuads3D = &Generate<kQuadFacing, true, true>;
constexpr Generator GenerateStretchedQuads = &Generate<kQuadStretched, false, true>;
constexpr Generator GenerateStretchedQuadsUniform = &Generate<kQuadStretched, false, false>;
constexpr Generator GenerateHorizontalQuads = &Generate<kQuadHorizontal, false, true>;
constexpr Generator GenerateVerticalQuads = &Generate<kQuadVertical, false, true>;
constexpr Generator GenerateFlatQuadsUniform[2] = { &Generate<kQuadHorizontal, false, false>, &Generate<kQuadVertical, false, false> };
} // namespace particlequads_detail

void GenerateParticleQuads(const ParticleGeometryJob& job, const ParticleRenderArrays& arrays, uint8_t* vertices)
{
    using namespace particlequads_detail;
    const ParticleStorage& st = *job.storage;
    const bool pivotForm = Dot(job.settings.pivot, job.settings.pivot) > 1e-5f || st.Has3DSize();
    const bool facing = job.settings.renderAlignment == ParticleRenderAlignment::Facing;
    const bool rot3D = st.Has3DRotation();
    Generator g = nullptr;
    switch (job.settings.renderMode)
    {
    case ParticleRenderMode::Stretch:
        g = pivotForm ? GenerateStretchedQuads : GenerateStretchedQuadsUniform;
        break;
    case ParticleRenderMode::HorizontalBillboard:
        g = pivotForm ? GenerateHorizontalQuads : GenerateFlatQuadsUniform[0];
        break;
    case ParticleRenderMode::VerticalBillboard:
        g = pivotForm ? GenerateVerticalQuads : GenerateFlatQuadsUniform[1];
        break;
    default:
        if (facing)
            g = rot3D ? GenerateFacingQuads3D : GenerateFacingQuads;
        else if (rot3D)
            g = pivotForm ? GenerateBillboardQuads3D : GenerateBillboardQuads3DUniform;
        else
            g = pivotForm ? GenerateBillboardQuads : GenerateBillboardQuadsUniform;
        break;
    }
    g(job, arrays, vertices);
}
