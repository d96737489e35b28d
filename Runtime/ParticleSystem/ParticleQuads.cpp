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
#include <cstddef>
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
inline Lane4 operator-(Lane4 a) { return Lane4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
inline Lane4 Abs(Lane4 a) { return Lane4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
inline Lane4 Sqrt(Lane4 a) { return Lane4(_mm_sqrt_ps(a.v)); }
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
inline Lane4 operator-(Lane4 a) { return EachLane(a, a, [](float x, float) { return -x; }); }
inline Lane4 Abs(Lane4 a) { return EachLane(a, a, [](float x, float) { return std::fabs(x); }); }
inline Lane4 Sqrt(Lane4 a) { return EachLane(a, a, [](float x, float) { return std::sqrt(x); }); }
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
inline float Sqrt(float a) { return std::sqrt(a); }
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
inline Lane4 ReciprocalSqrtEstimate(Lane4 x)
{
#if defined(__SSE2__)
    const __m128 exact = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(x.v));
    return Lane4(_mm_and_ps(exact, _mm_castsi128_ps(_mm_set1_epi32(int32_t(kEstimateCut)))));
#else
    Lane4 y;
    for (int l = 0; l < 4; ++l)
        y.v[l] = ReciprocalSqrtEstimate(x.v[l]);
    return y;
#endif
}

inline Lane4 ReciprocalSqrt(Lane4 x)
{
    Lane4 y = ReciprocalSqrtEstimate(x);
    y = y * (Lane4(1.5f) - Lane4(0.5f) * x * y * y);
    y = y * (Lane4(1.5f) - Lane4(0.5f) * x * y * y);
    return y;
}

// Three coordinates of one particle (F = float) or of a group of four (F = Lane4). Every quad
// step below is written once over F, so a group gives the bytes its particles one at a time
// give: the lane operations are the scalar ones lane by lane, in the same order.
template<class F>
struct V3
{
    F x, y, z;
};
template<class F>
inline V3<F> Splat(const Vector3f& v)
{
    return { F(v.x), F(v.y), F(v.z) };
}
template<class F>
inline V3<F> operator+(const V3<F>& a, const V3<F>& b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
template<class F>
inline V3<F> operator-(const V3<F>& a, const V3<F>& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
template<class F>
inline V3<F> operator*(const V3<F>& a, F s)
{
    return { a.x * s, a.y * s, a.z * s };
}
template<class F>
inline F Dot(const V3<F>& a, const V3<F>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template<class F>
inline V3<F> Cross(const V3<F>& a, const V3<F>& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
// Affine transforms (row 3 ignored), in the matrix's own order of operations.
template<class F>
inline V3<F> MultiplyPoint(const Matrix4x4f& m, const V3<F>& p)
{
    return { F(m.Get(0, 0)) * p.x + F(m.Get(0, 1)) * p.y + F(m.Get(0, 2)) * p.z + F(m.Get(0, 3)),
             F(m.Get(1, 0)) * p.x + F(m.Get(1, 1)) * p.y + F(m.Get(1, 2)) * p.z + F(m.Get(1, 3)),
             F(m.Get(2, 0)) * p.x + F(m.Get(2, 1)) * p.y + F(m.Get(2, 2)) * p.z + F(m.Get(2, 3)) };
}
template<class F>
inline V3<F> MultiplyVector(const Matrix4x4f& m, const V3<F>& v)
{
    return { F(m.Get(0, 0)) * v.x + F(m.Get(0, 1)) * v.y + F(m.Get(0, 2)) * v.z,
             F(m.Get(1, 0)) * v.x + F(m.Get(1, 1)) * v.y + F(m.Get(1, 2)) * v.z,
             F(m.Get(2, 0)) * v.x + F(m.Get(2, 1)) * v.y + F(m.Get(2, 2)) * v.z };
}
template<class F>
inline V3<F> NormalizeOr(const V3<F>& v, const Vector3f& fallback)
{
    const F l2 = Dot(v, v);
    const auto keep = Less(F(1e-5f), l2);
    const F r = ReciprocalSqrt(l2);
    return { Select(keep, v.x * r, F(fallback.x)), Select(keep, v.y * r, F(fallback.y)), Select(keep, v.z * r, F(fallback.z)) };
}
// Downward to a whole number by truncation (no library call on any target); from 2^23 on a float
// holds no fraction.
template<class F>
inline F Floor(F a)
{
    const auto small = Less(Abs(a), F(8388608.0f));
    const F clamped = Select(small, a, F(0.0f));
    const F t = TruncateToInt(clamped);
    return Select(small, Select(Less(clamped, t), t - F(1.0f), t), a);
}

inline Vector3f Column(const Matrix4x4f& m, int c) { return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c)); }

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
    Vector3f cameraVelocity;           // the stretch's camera velocity, scaled
    uint32_t tilesX, tilesY;
    bool worldSimulation; // the simulation-to-world matrix is the identity
};

// What a generator's vertices hold beyond the positions, fixed for the whole call.
struct QuadNeeds
{
    bool normals;  // bent normals (else the base direction)
    bool tangent;
    bool frames;   // texture sheet frames
    bool flips;
    bool uvs;      // animated corner coordinates (else the constant corners)
    bool sheetUV1; // UV1 takes the next frame
    bool velocity; // the record's velocity or speed
    bool centre;   // the record's centre
    bool rotation3D;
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

// What one particle, or a group of four, brings to its quad.
template<class F>
struct QuadInput
{
    V3<F> position; // simulation space
    V3<F> velocity; // velocity plus animated velocity
    F sizeX, sizeY, age;
    F rx, ry, rz;
    F frame;
    F randomU, randomV; // the flips' random factors
};

// One particle's quad, or a group's (lane by lane). Made only of F members, so a group's is
// taken apart into its particles' by plain copies (SpreadLanes).
template<class F>
struct QuadResult
{
    V3<F> position[4];
    V3<F> normal[4];
    F uv0[4][2];
    F uv1[4][2];
    V3<F> tangent;
    V3<F> recordCentre;
    V3<F> velocity;
    F speed;
};
constexpr size_t kQuadResultFloats = 4 * 3 + 4 * 3 + 8 + 8 + 3 + 3 + 3 + 1;
static_assert(sizeof(QuadResult<float>) == kQuadResultFloats * sizeof(float), "a particle's quad is floats only");
static_assert(sizeof(QuadResult<Lane4>) == kQuadResultFloats * sizeof(Lane4), "a group's quad is lanes only");

// A particle's quad as floats: value n at f[n * step], from a group's lanes (step 4, the
// particle's lane first) or from one particle's quad (step 1). The writers read the values they
// need straight from there.
struct QuadValues
{
    const float* f;
    size_t step;
    float operator()(size_t n) const { return f[n * step]; }
};
enum : size_t
{
    kValuePosition = 0,
    kValueNormal = 12,
    kValueUV0 = 24,
    kValueUV1 = 32,
    kValueTangent = 40,
    kValueCentre = 43,
    kValueVelocity = 46,
    kValueSpeed = 49,
};
static_assert(offsetof(QuadResult<float>, normal) == kValueNormal * sizeof(float) && offsetof(QuadResult<float>, uv0) == kValueUV0 * sizeof(float) &&
                  offsetof(QuadResult<float>, uv1) == kValueUV1 * sizeof(float) && offsetof(QuadResult<float>, tangent) == kValueTangent * sizeof(float) &&
                  offsetof(QuadResult<float>, recordCentre) == kValueCentre * sizeof(float) &&
                  offsetof(QuadResult<float>, velocity) == kValueVelocity * sizeof(float) && offsetof(QuadResult<float>, speed) == kValueSpeed * sizeof(float),
              "the value numbers follow the quad's fields");

// One particle's inputs.
inline void GatherInput(const Context& x, const QuadNeeds& need, size_t i, QuadInput<float>& in)
{
    const ParticleStorage& st = x.st;
    in.position = { st.position[0][i], st.position[1][i], st.position[2][i] };
    in.velocity = { 0.0f, 0.0f, 0.0f };
    if (need.velocity)
        in.velocity = { st.velocity[0][i] + st.animatedVelocity[0][i], st.velocity[1][i] + st.animatedVelocity[1][i],
                        st.velocity[2][i] + st.animatedVelocity[2][i] };
    in.sizeX = x.sx[i];
    in.sizeY = x.sy[i];
    in.age = st.age[i];
    in.rz = st.rotation[2][i];
    in.rx = need.rotation3D ? st.rotation[0][i] : 0.0f;
    in.ry = need.rotation3D ? st.rotation[1][i] : 0.0f;
    in.frame = need.frames ? x.arrays.data.sheetPositions[i] : 0.0f;
    in.randomU = need.flips ? ParticleRandom01(st.randomSeed[i], kFlipUSalt) : 0.0f;
    in.randomV = need.flips ? ParticleRandom01(st.randomSeed[i], kFlipVSalt) : 0.0f;
}

// A group's inputs: straight loads in storage order, gathered through the sort order.
inline void GatherInput(const Context& x, const QuadNeeds& need, size_t slot, const size_t index[4], bool sorted, QuadInput<Lane4>& in)
{
    const ParticleStorage& st = x.st;
    auto load = [&](const float* a) {
        if (!sorted)
            return Load4(a + slot);
        const float g[4] = { a[index[0]], a[index[1]], a[index[2]], a[index[3]] };
        return Set4(g);
    };
    in.position = { load(st.position[0].data()), load(st.position[1].data()), load(st.position[2].data()) };
    in.velocity = { Lane4(0.0f), Lane4(0.0f), Lane4(0.0f) };
    if (need.velocity)
        in.velocity = { load(st.velocity[0].data()) + load(st.animatedVelocity[0].data()),
                        load(st.velocity[1].data()) + load(st.animatedVelocity[1].data()),
                        load(st.velocity[2].data()) + load(st.animatedVelocity[2].data()) };
    in.sizeX = load(x.sx);
    in.sizeY = load(x.sy);
    in.age = load(st.age.data());
    in.rz = load(st.rotation[2].data());
    in.rx = need.rotation3D ? load(st.rotation[0].data()) : Lane4(0.0f);
    in.ry = need.rotation3D ? load(st.rotation[1].data()) : Lane4(0.0f);
    in.frame = need.frames ? load(x.arrays.data.sheetPositions.data()) : Lane4(0.0f);
    in.randomU = in.randomV = Lane4(0.0f);
    if (need.flips)
    {
        // The random factor is integer arithmetic per particle; the flips it decides are lanes.
        float u[4], v[4];
        for (int l = 0; l < 4; ++l)
        {
            u[l] = ParticleRandom01(st.randomSeed[index[l]], kFlipUSalt);
            v[l] = ParticleRandom01(st.randomSeed[index[l]], kFlipVSalt);
        }
        in.randomU = Set4(u);
        in.randomV = Set4(v);
    }
}

// The corner coordinates of the sheet frame U: left, right, bottom, top.
template<class F>
inline void SheetRect(const Context& x, F U, F& uLeft, F& uRight, F& vBottom, F& vTop)
{
    const F tx(static_cast<float>(x.tilesX));
    const F row = Floor(U / tx);
    const F column = Floor(U) - tx * row;
    const F invX(x.job.invTilesX), invY(x.job.invTilesY);
    uLeft = column * invX;
    uRight = uLeft + invX;
    vBottom = F(1.0f) - invY - row * invY;
    vTop = vBottom + invY;
}

// Corner coordinates (0, 1), (1, 1), (1, 0), (0, 0), or the sheet frame's; a flip of U swaps
// left and right, a flip of V top and bottom (the vertices take the mirrored corners).
template<class F>
inline void TextureCoordinates(const Context& x, const QuadNeeds& need, const QuadInput<F>& in, QuadResult<F>& q)
{
    F l0(0.0f), r0(1.0f), b0(0.0f), t0(1.0f);
    F l1 = l0, r1 = r0, b1 = b0, t1 = t0;
    const uint32_t flags = x.job.flags;
    if (need.frames)
    {
        const F U = in.frame * F(x.job.frameCount);
        if (flags & (1u << kParticleJobUVMaskShift))
            SheetRect(x, U, l0, r0, b0, t0);
        if (need.sheetUV1)
            SheetRect(x, U + F(1.0f), l1, r1, b1, t1);
    }
    if (need.flips)
    {
        const auto fu = Less(in.randomU, F(x.job.flipU));
        const auto fv = Less(in.randomV, F(x.job.flipV));
        auto swap = [](auto mask, F& a, F& b) {
            const F first = Select(mask, b, a);
            b = Select(mask, a, b);
            a = first;
        };
        swap(fu, l0, r0);
        swap(fu, l1, r1);
        swap(fv, b0, t0);
        swap(fv, b1, t1);
    }
    const F u0[4] = { l0, r0, r0, l0 }, v0[4] = { t0, t0, b0, b0 };
    const F u1[4] = { l1, r1, r1, l1 }, v1[4] = { t1, t1, b1, b1 };
    for (int k = 0; k < 4; ++k)
    {
        q.uv0[k][0] = u0[k];
        q.uv0[k][1] = v0[k];
        q.uv1[k][0] = u1[k];
        q.uv1[k][1] = v1[k];
    }
}

// A billboard's corners in its frame (X, Y, Z: the scaled frame or the facing one), turned by
// the z rotation, or by the three rotations, the pivot offset included.
template<bool Rot3D, bool Pivot, class F>
inline void BillboardCorners(const Context& x, const V3<F>& X, const V3<F>& Y, const V3<F>& Z, const V3<F>& centre, const QuadInput<F>& in,
                             F hx, F hy, QuadResult<F>& q)
{
    const Vector3f pv = Pivot ? x.job.settings.pivot : Vector3f(0, 0, 0);
    const F a = F(pv.x) * in.sizeX, b = F(pv.y) * in.sizeY;
    if constexpr (Rot3D)
    {
        // z first, then x, then y, each by the negated angle.
        const F c = F(pv.z) * in.sizeX;
        const F cx[4] = { a - hx, a + hx, a + hx, a - hx };
        const F cy[4] = { b + hy, b + hy, b - hy, b - hy };
        F sz, cz, sx, cxr, sy, cy3;
        SinCos(-in.rz, sz, cz);
        SinCos(-in.rx, sx, cxr);
        SinCos(-in.ry, sy, cy3);
        for (int k = 0; k < 4; ++k)
        {
            const F x1 = cx[k] * cz - cy[k] * sz, y1 = cx[k] * sz + cy[k] * cz, z1 = c;
            const F y2 = y1 * cxr - z1 * sx, z2 = y1 * sx + z1 * cxr;
            const F x3 = x1 * cy3 + z2 * sy, z3 = -x1 * sy + z2 * cy3;
            q.position[k] = centre + X * x3 + Y * y2 + Z * z3;
        }
    }
    else
    {
        F s, co;
        SinCos(in.rz, s, co);
        const V3<F> Xr = X * co - Y * s;
        const V3<F> Yr = X * s + Y * co;
        const V3<F> base = Pivot ? centre + Z * (F(pv.z) * in.sizeX) : centre;
        q.position[0] = base + Xr * (a - hx) + Yr * (b + hy);
        q.position[1] = base + Xr * (a + hx) + Yr * (b + hy);
        q.position[2] = base + Xr * (a + hx) + Yr * (b - hy);
        q.position[3] = base + Xr * (a - hx) + Yr * (b - hy);
    }
}

// The quad of one particle (F = float) or of a group of four (F = Lane4): corners, then the
// normals, the tangent, the texture coordinates and the record's values where they are wanted.
template<int Kind, bool Rot3D, bool Pivot, class F>
inline void BuildQuad(const Context& x, const QuadNeeds& need, const QuadInput<F>& in, QuadResult<F>& q)
{
    const V3<F>& p = in.position;
    const V3<F> centre = x.worldSimulation ? p : MultiplyPoint(x.job.simulationToWorld, p);
    F hx, hy;
    HalfExtentsOf(x.job, p.x, p.y, p.z, in.sizeX, in.sizeY, in.age, hx, hy);
    [[maybe_unused]] const Vector3f pv = Pivot ? x.job.settings.pivot : Vector3f(0, 0, 0);
    // The directions the normals bend along: corners 0 and 1 (mirrored for 2 and 3); unit
    // already for the stretched mode.
    V3<F> axis0, axis1;
    if constexpr (Kind == kQuadBillboard || Kind == kQuadFacing)
    {
        if constexpr (Kind == kQuadFacing)
        {
            const V3<F> Z = NormalizeOr(centre - Splat<F>(x.cameraPosition), Vector3f(0, 0, 1));
            const V3<F> X = NormalizeOr(Cross(Splat<F>(x.cameraUp), Z), Vector3f(1, 0, 0));
            const V3<F> Y = Cross(Z, X);
            BillboardCorners<Rot3D, Pivot>(x, X, Y, Z, centre, in, hx, hy, q);
        }
        else
        {
            BillboardCorners<Rot3D, Pivot>(x, Splat<F>(x.frameX), Splat<F>(x.frameY), Splat<F>(x.frameZ), centre, in, hx, hy, q);
        }
        axis0 = q.position[0] - centre;
        axis1 = q.position[1] - centre;
    }
    else if constexpr (Kind == kQuadHorizontal || Kind == kQuadVertical)
    {
        F s, co;
        SinCos(in.rz + F(0.7853982f), s, co);
        const V3<F> A1 = Splat<F>(x.job.firstAxis), A2 = Splat<F>(x.job.secondAxis);
        const V3<F> v0 = A1 * (hx * co) + A2 * (hy * s);
        const V3<F> v1 = A2 * (hy * co) - A1 * (hx * s);
        // View space to world through the scaled camera frame.
        const V3<F> camX = Splat<F>(x.camX), camY = Splat<F>(x.camY), camZ = Splat<F>(x.camZ);
        const V3<F> o0 = camX * v0.x + camY * v0.y + camZ * v0.z;
        const V3<F> o1 = camX * v1.x + camY * v1.y + camZ * v1.z;
        V3<F> offset = { F(0.0f), F(0.0f), F(0.0f) };
        if constexpr (Pivot)
        {
            F ts, tc;
            SinCos(in.rz, ts, tc);
            const F a = F(pv.x) * in.sizeX, b = F(pv.y) * in.sizeY, c = F(pv.z) * in.sizeX;
            if constexpr (Kind == kQuadVertical)
                offset = camX * (a * tc + b * ts) + camY * (b * tc - a * ts) + camZ * c;
            else
                offset = camX * a + camZ * (b * tc + c * ts) + camY * (c * tc - b * ts);
        }
        const V3<F> base = centre + offset;
        q.position[0] = base + o0;
        q.position[1] = base + o1;
        q.position[2] = base - o0;
        q.position[3] = base - o1;
        axis0 = o0;
        axis1 = o1;
    }
    else // stretched, in camera space
    {
        const Matrix4x4f& sv = x.job.simulationToView;
        const V3<F> pc = MultiplyPoint(sv, p);
        const V3<F> v = MultiplyVector(sv, in.velocity) - Splat<F>(x.cameraVelocity);
        const F l2 = Dot(v, v);
        // The bare estimate times 1.0019569, unrefined: a stretch is a length the eye does not
        // measure, and a refinement would cost more than the rest of the step.
        const F inv = Select(Less(F(1e-5f), l2), ReciprocalSqrtEstimate(l2) * F(1.0019569f), F(0.0f));
        V3<F> head = pc + v * (F(pv.y) * in.sizeY * inv);
        const F length = F(x.job.settings.velocityScale) + F(x.job.settings.lengthScale * x.job.systemScale.x) * in.sizeY * inv;
        V3<F> tail = head - v * length;
        const V3<F> n = Cross(head, tail);
        const F n2 = n.x * n.x + n.y * n.y;
        const auto keep = Less(F(1e-5f), n2);
        const F r = ReciprocalSqrt(n2);
        const V3<F> sideUnit = { Select(keep, -n.x * r, F(0.0f)), Select(keep, -n.y * r, F(0.0f)), F(0.0f) };
        const V3<F> side = sideUnit * hx;
        if constexpr (Pivot)
        {
            // Along the side vector itself (half the width long), so the sideways pivot grows
            // with the size times the clamped half width and vanishes with it.
            const V3<F> shift = side * (F(pv.x) * in.sizeX);
            head = head + shift;
            tail = tail + shift;
        }
        const Matrix4x4f& toWorld = x.job.inverseView;
        q.position[0] = MultiplyPoint(toWorld, head + side);
        q.position[1] = MultiplyPoint(toWorld, tail + side);
        q.position[2] = MultiplyPoint(toWorld, tail - side);
        q.position[3] = MultiplyPoint(toWorld, head - side);
        axis0 = axis1 = MultiplyVector(toWorld, sideUnit);
    }

    const V3<F> base = Splat<F>(x.job.normalBase);
    if (need.normals)
    {
        if constexpr (Kind != kQuadStretched)
        {
            axis0 = NormalizeOr(axis0, Vector3f(0, 0, 0));
            axis1 = NormalizeOr(axis1, Vector3f(0, 0, 0));
        }
        const F k(x.job.normalFactor);
        q.normal[0] = base + axis0 * k;
        q.normal[1] = base + axis1 * k;
        q.normal[2] = base - axis0 * k;
        q.normal[3] = base - axis1 * k;
    }
    else
    {
        q.normal[0] = q.normal[1] = q.normal[2] = q.normal[3] = base;
    }
    const V3<F> zero = { F(0.0f), F(0.0f), F(0.0f) };
    q.tangent = need.tangent ? NormalizeOr(q.position[1] - q.position[0], Vector3f(0, 0, 0)) : zero;
    if (need.uvs)
    {
        TextureCoordinates(x, need, in, q);
    }
    else
    {
        static const float kCorner[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
        for (int k = 0; k < 4; ++k)
        {
            q.uv0[k][0] = q.uv1[k][0] = F(kCorner[k][0]);
            q.uv0[k][1] = q.uv1[k][1] = F(kCorner[k][1]);
        }
    }
    // The record's values: the world centre through the matrix (as the shaders' centre), the
    // world velocity and its length.
    q.recordCentre = need.centre ? MultiplyPoint(x.job.simulationToWorld, p) : zero;
    q.velocity = zero;
    q.speed = F(0.0f);
    if (need.velocity)
    {
        q.velocity = MultiplyVector(x.job.simulationToWorld, in.velocity);
        q.speed = Sqrt(Dot(q.velocity, q.velocity));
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

// Straight to the destination, one value at a time: no vertex assembled in memory and read back
// whole. Normals and coordinates are the constant ones unless they bend or animate.
inline uint8_t* WriteDefaultQuad(uint8_t* out, const QuadNeeds& need, const Vector3f& normalBase, QuadValues q, uint32_t colour)
{
    static const float kCorner[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    for (size_t k = 0; k < 4; ++k)
    {
        PutFloats(out, q(kValuePosition + 3 * k), q(kValuePosition + 3 * k + 1), q(kValuePosition + 3 * k + 2));
        if (need.normals)
            PutFloats(out + 12, q(kValueNormal + 3 * k), q(kValueNormal + 3 * k + 1), q(kValueNormal + 3 * k + 2));
        else
            PutFloats(out + 12, normalBase.x, normalBase.y, normalBase.z);
        std::memcpy(out + 24, &colour, 4);
        const float uv[2] = { need.uvs ? q(kValueUV0 + 2 * k) : kCorner[k][0], need.uvs ? q(kValueUV0 + 2 * k + 1) : kCorner[k][1] };
        std::memcpy(out + 28, uv, 8);
        out += sizeof(DefaultQuadVertex);
    }
    return out;
}

// The custom layout's four vertices: position, then normal, colour, the particle's record with
// the corner's coordinates and index patched in, and tangent, each where listed.
struct CustomLayout
{
    const ParticleStreamRecords& streams;
    uint8_t* records;
    uint32_t recordSize;
    size_t count;
    bool hasNormal, hasColor, hasTangent;
};

inline uint8_t* WriteCustomQuad(uint8_t* out, const CustomLayout& layout, QuadValues q, size_t i, uint32_t colour)
{
    auto put3 = [&](uint8_t* to, size_t n) { PutFloats(to, q(n), q(n + 1), q(n + 2)); };
    const ParticleStreamRecords& streams = layout.streams;
    const ParticleStreamLocations& where = streams.where;
    uint8_t* record = nullptr;
    if (layout.records != nullptr && i < layout.count)
    {
        record = layout.records + i * layout.recordSize;
        if (where.Has(ParticleVertexStream::Center))
            put3(streams.Field(ParticleVertexStream::Center, i), kValueCentre);
        if (where.Has(ParticleVertexStream::Velocity))
            put3(streams.Field(ParticleVertexStream::Velocity, i), kValueVelocity);
        if (where.Has(ParticleVertexStream::Speed))
        {
            const float speed = q(kValueSpeed);
            std::memcpy(streams.Field(ParticleVertexStream::Speed, i), &speed, 4);
        }
    }
    const float tangent[4] = { q(kValueTangent), q(kValueTangent + 1), q(kValueTangent + 2), -1.0f };
    for (size_t k = 0; k < 4; ++k)
    {
        put3(out, kValuePosition + 3 * k);
        out += 12;
        if (layout.hasNormal)
        {
            put3(out, kValueNormal + 3 * k);
            out += 12;
        }
        if (layout.hasColor)
            out = Put(out, &colour, 4);
        if (record != nullptr)
        {
            for (int id = ParticleVertexStream::UV0; id <= ParticleVertexStream::UV3; ++id)
                if (where.Has(id))
                {
                    const size_t n = (id == ParticleVertexStream::UV1 ? kValueUV1 : kValueUV0) + 2 * k;
                    const float uv[2] = { q(n), q(n + 1) };
                    std::memcpy(streams.Field(id, i), uv, 8);
                }
            if (where.Has(ParticleVertexStream::CornerIndex))
            {
                const float corner = static_cast<float>(k);
                std::memcpy(streams.Field(ParticleVertexStream::CornerIndex, i), &corner, 4);
            }
            out = Put(out, record, layout.recordSize);
        }
        else if (layout.recordSize != 0)
        {
            // Padding particles past the count: defined bytes.
            std::memset(out, 0, layout.recordSize);
            out += layout.recordSize;
        }
        if (layout.hasTangent)
            out = Put(out, tangent, 16);
    }
    return out;
}

// Whole groups of four through the lanes, a shortened reservation's tail one by one; each
// particle's quad goes to write(quad, particle index) in slot order.
template<int Kind, bool Rot3D, bool Pivot, class Write>
inline void WalkQuads(const Context& x, const QuadNeeds& need, size_t quads, bool sorted, Write&& write)
{
    const ParticleRenderArrays& arrays = x.arrays;
    size_t slot = 0;
    for (; slot + 4 <= quads; slot += 4)
    {
        size_t index[4];
        for (size_t l = 0; l < 4; ++l)
            index[l] = sorted ? arrays.order[slot + l].index : slot + l;
        QuadInput<Lane4> in;
        GatherInput(x, need, slot, index, sorted, in);
        QuadResult<Lane4> group;
        BuildQuad<Kind, Rot3D, Pivot>(x, need, in, group);
        alignas(16) float lanes[kQuadResultFloats * 4];
        std::memcpy(lanes, &group, sizeof(lanes));
        for (size_t l = 0; l < 4; ++l)
            write(QuadValues{ lanes + l, 4 }, index[l]);
    }
    for (; slot < quads; ++slot)
    {
        const size_t i = sorted ? arrays.order[slot].index : slot;
        QuadInput<float> in;
        GatherInput(x, need, i, in);
        QuadResult<float> one;
        BuildQuad<Kind, Rot3D, Pivot>(x, need, in, one);
        float values[kQuadResultFloats];
        std::memcpy(values, &one, sizeof(values));
        write(QuadValues{ values, 1 }, i);
    }
}

template<int Kind, bool Rot3D, bool Pivot>
void Generate(const ParticleGeometryJob& job, const ParticleRenderArrays& arrays, uint8_t* out)
{
    const ParticleStorage& st = *job.storage;
    const size_t count = st.GetCount();
    const ParticleRenderData& rd = arrays.data;
    Context x{ job, st, arrays, rd.sizes[0].data(), rd.sizes3D ? rd.sizes[1].data() : rd.sizes[0].data(), {}, {}, {}, {}, {}, {}, {}, {}, {}, 1, 1, false };
    const Vector3f& scale = job.systemScale;
    x.frameX = ScaleXZY(Column(job.alignment, 0), scale);
    x.frameY = ScaleXZY(Column(job.alignment, 1), scale);
    x.frameZ = ScaleXZY(Column(job.alignment, 2), scale);
    x.camX = ScaleXZY(Column(job.inverseView, 0), scale);
    x.camY = ScaleXZY(Column(job.inverseView, 1), scale);
    x.camZ = ScaleXZY(Column(job.inverseView, 2), scale);
    x.cameraPosition = job.inverseView.GetPosition();
    x.cameraUp = Column(job.inverseView, 1);
    x.cameraVelocity = job.cameraVelocity * (job.settings.cameraVelocityScale * scale.x);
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
    const bool custom = job.settings.useCustomVertexStreams;
    const uint32_t* colours = reinterpret_cast<const uint32_t*>(rd.colors.data());

    QuadNeeds need{};
    need.frames = (job.flags & kParticleJobHasFrames) && !rd.sheetPositions.empty();
    need.flips = (job.flags & kParticleJobFlips) != 0;
    need.sheetUV1 = custom && (job.flags & (2u << kParticleJobUVMaskShift));
    need.rotation3D = Rot3D && st.Has3DRotation();
    // Normals bend only with a normal direction below 1; at 1 they are the base direction.
    const bool bent = std::fabs(job.normalFactor) > 1e-6f;
    const bool animatedUVs = need.frames || need.flips;
    // The stretch always reads the velocity; the records read it when they hold it.
    need.velocity = Kind == kQuadStretched;

    if (!custom)
    {
        need.normals = bent;
        need.uvs = animatedUVs;
        WalkQuads<Kind, Rot3D, Pivot>(x, need, quads, sorted, [&](QuadValues q, size_t i) { out = WriteDefaultQuad(out, need, job.normalBase, q, colours[i]); });
        return;
    }
    const ParticleStreamRecords streams(job, rd, Rot3D ? 1u : 0u);
    const ParticleStreamLocations& where = streams.where;
    const CustomLayout layout{ streams, streams.Data(), streams.Size(), count, where.Has(ParticleVertexStream::Normal),
                               where.Has(ParticleVertexStream::Color), where.Has(ParticleVertexStream::Tangent) };
    bool hasUV = false;
    for (int id = ParticleVertexStream::UV0; id <= ParticleVertexStream::UV3; ++id)
        hasUV = hasUV || where.Has(id);
    const bool records = layout.records != nullptr;
    need.normals = layout.hasNormal && bent;
    need.tangent = layout.hasTangent;
    need.uvs = hasUV && animatedUVs;
    need.centre = records && where.Has(ParticleVertexStream::Center);
    need.velocity = need.velocity || (records && (where.Has(ParticleVertexStream::Velocity) || where.Has(ParticleVertexStream::Speed)));
    WalkQuads<Kind, Rot3D, Pivot>(x, need, quads, sorted, [&](QuadValues q, size_t i) { out = WriteCustomQuad(out, layout, q, i, colours[i]); });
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
