/*
 * Stores each transform's local position, rotation and scale, and derives world values by walking
 * parent indices. While a tree has storage, the node's entry in localTRS holds the live values and
 * the m_Local members are their serialized copy; without storage the members are used directly.
 * World getters fold ancestors in from the node up, and the inverses run from the root down.
 * Setters convert to local space, store if the value differs, mark the change, then send messages
 * through SendTransformChanged and queue the hierarchy. Deferred setters stop after marking, and
 * FlushDeferredChanges sends for them later.
 */
#include "Runtime/Transform/Transform.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

ORVEX_DEFINE_OBJECT_CLASS(Transform)

namespace transform_detail
{
// One set of callbacks shared by every transform. A hook may be null: the code below tests the
// pointer before it calls it.
TransformSceneHooks s_SceneHooks;

struct TransferEntry
{
    const RuntimeTypeInfo* type;
    TransformTransferFunctions functions;
};
// Filled from the front and no entry is taken out, so a type already registered is met before the
// first free slot and a second registration replaces its functions. Four transform classes fit.
TransferEntry s_TransferEntries[4];

// The rotation of a unit quaternion applied to v: the product with its standard rotation
// matrix, whose entries are grouped as the diagonal d, the entries e that multiply the next
// axis' component and the entries f that multiply the one after:
// r.x = (d.x vx + e.x vy) + f.x vz, and so on around the axes. The four-lane walk below does
// exactly these operations in this order, so both give the same bits. In a parent walk the
// entries depend only on the ancestor's rotation, which keeps them off the dependent chain:
// that chain is one multiply and two adds per level.
struct RotationEntries
{
    float d[3], e[3], f[3];
};

// Expects a unit quaternion, since nothing here divides by its length. Example: a quarter turn
// about z has z = w = 0.7071, so zz and wz are 1, d becomes (0, 0, 1), e[0] is -1 and f[1] is 1;
// the vector (1, 0, 0) then comes out as (0, 1, 0).
inline RotationEntries RotationMatrixEntries(float x, float y, float z, float w)
{
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    const float xx = x * x2, yy = y * y2, zz = z * z2;
    const float xy = x * y2, xz = x * z2, yz = y * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;
    RotationEntries m;
    m.d[0] = 1.0f - (yy + zz), m.d[1] = 1.0f - (xx + zz), m.d[2] = 1.0f - (xx + yy);
    m.e[0] = xy - wz, m.e[1] = yz - wx, m.e[2] = xz - wy;
    m.f[0] = xz + wy, m.f[1] = xy + wz, m.f[2] = yz + wx;
    return m;
}

inline Vector3f Rot(const Quaternionf& q, const Vector3f& v)
{
    const RotationEntries m = RotationMatrixEntries(q.x, q.y, q.z, q.w);
    return Vector3f(m.d[0] * v.x + m.e[0] * v.y + m.f[0] * v.z, m.d[1] * v.y + m.e[1] * v.z + m.f[1] * v.x,
                    m.d[2] * v.z + m.e[2] * v.x + m.f[2] * v.y);
}

// Reads the sign bit, so -0.0 counts as negative here, while the comparisons in Flip treat it as
// zero.
bool Neg(float f) { return std::signbit(f); }

// Negates the rotation's components whose axis is mirrored by the scale's signs.
Quaternionf Mirror(Quaternionf r, const Vector3f& s)
{
    // Two mirrored axes amount to a half turn and three cancel out, which is why signs are
    // compared in pairs. Scale (-1, 1, 1) negates y and z and keeps x; (-1, -1, 1) negates x and
    // y; (-1, -1, -1) changes nothing. Applying the function twice with the same scale gives the
    // rotation back, and InverseRotationDown relies on that.
    const bool nx = Neg(s.x), ny = Neg(s.y), nz = Neg(s.z);
    if (ny != nz)
        r.x = -r.x;
    if (nx != nz)
        r.y = -r.y;
    if (nx != ny)
        r.z = -r.z;
    return r;
}

// Applies the signs of a scale to a direction and ignores its size, so the length is kept. A zero
// scale leaves the component as it is.
Vector3f Flip(Vector3f d, const Vector3f& s)
{
    if (s.x < 0.0f)
        d.x = -d.x;
    if (s.y < 0.0f)
        d.y = -d.y;
    if (s.z < 0.0f)
        d.z = -d.z;
    return d;
}

// A scale too close to zero has no usable inverse. It is replaced by 1, so the component passes
// through the inverse unscaled instead of becoming infinite.
float Recip(float s) { return std::fabs(s) < 1e-9f ? 1.0f : 1.0f / s; }
Vector3f Recip(const Vector3f& s) { return Vector3f(Recip(s.x), Recip(s.y), Recip(s.z)); }

// Nodes from the root down to node (inclusive), into a small stack buffer.
struct ChainDown
{
    int32_t nodes[256];
    dynamic_array<int32_t> heap = dynamic_array<int32_t>(kMemTempAlloc); // not braces: {label} would be one element
    // Points into the object itself while the chain has at most 256 nodes, so a copied ChainDown
    // would still refer to the first one's buffer. Keep it as a local.
    int32_t* data = nodes;
    int count = 0;

    ChainDown(const TransformHierarchy& h, int32_t node)
    {
        // The parent links only lead upwards, so one walk counts the nodes and a second fills the
        // array from its end. For node 7 under 3 under root 0, count is 3 and data becomes 0, 3,
        // 7. A negative node gives an empty chain.
        for (int32_t k = node; k >= 0; k = h.parentIndices[k])
            ++count;
        if (count > 256)
        {
            heap.resize_uninitialized(static_cast<size_t>(count));
            data = heap.data();
        }
        int i = count;
        for (int32_t k = node; k >= 0; k = h.parentIndices[k])
            data[--i] = k;
    }
};

Vector3f InversePointDown(const TransformHierarchy& h, int32_t node, Vector3f v)
{
    // The root's transform was applied last on the way up, so it has to be undone first; this is
    // why the chain is needed in root-first order.
    ChainDown chain(h, node);
    for (int i = 0; i < chain.count; ++i)
    {
        const TransformTRS& k = h.localTRS[chain.data[i]];
        // Undoes p = P + rot(Q, S * p) in reverse: take off the position, turn back with the
        // conjugate, then divide by the scale. The conjugate is the inverse only for a unit
        // quaternion.
        v = Scale(Rot(Conjugate(k.GetRotation()), v - k.GetPosition()), Recip(k.GetScale()));
    }
    return v;
}

Quaternionf InverseRotationDown(const TransformHierarchy& h, int32_t node, Quaternionf q)
{
    ChainDown chain(h, node);
    for (int i = 0; i < chain.count; ++i)
    {
        const TransformTRS& k = h.localTRS[chain.data[i]];
        // Inverts one step of WorldRotation, r = Q * Mirror(r, S): the conjugate removes Q and the
        // second mirroring cancels the first. The scale of the last node is included, so passing a
        // father yields a rotation local to that father's children.
        q = Mirror(Conjugate(k.GetRotation()) * q, k.GetScale());
    }
    return q;
}

// One step of a point up the chain, p = P + rot(Q, S * p), with the scale folded into the
// rotation's entries (they depend on the node alone) and the position added beside the
// product: r.x = (d.x s.x px + P.x) + (e.x s.y py + f.x s.z pz), and so on around the axes.
// The dependent chain is then a multiply and two adds per level. The four-lane form below does
// the same operations in the same order, so both give the same bits.
inline Vector3f PointStep(const TransformTRS& k, const Vector3f& p)
{
    // Assumes the rotation is stored as x, y, z, w. Each entry is multiplied by the scale of the
    // component it will meet, so e[0], which multiplies p.y, takes s[1].
    const RotationEntries m = RotationMatrixEntries(k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]);
    const float* s = k.scale;
    const float* t = k.position;
    const float d0 = m.d[0] * s[0], d1 = m.d[1] * s[1], d2 = m.d[2] * s[2];
    const float e0 = m.e[0] * s[1], e1 = m.e[1] * s[2], e2 = m.e[2] * s[0];
    const float f0 = m.f[0] * s[2], f1 = m.f[1] * s[0], f2 = m.f[2] * s[1];
    return Vector3f((d0 * p.x + t[0]) + (e0 * p.y + f0 * p.z), (d1 * p.y + t[1]) + (e1 * p.z + f1 * p.x),
                    (d2 * p.z + t[2]) + (e2 * p.x + f2 * p.y));
}

#if defined(__SSE2__)
// Lanes 0 to 2 of the result take source lanes a, b and c, and lane 3 stays in place. The fourth
// lane of a position or scale therefore never leaks into the three that count.
#define ORVEX_SHUF(v, a, b, c) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(3, (c), (b), (a)))
inline __m128 PointStep4(const TransformTRS& k, __m128 p)
{
    // The aligned loads need rotation, scale and position each on a 16-byte boundary with four
    // readable floats.
    const __m128 q = _mm_load_ps(k.rotation);
    const __m128 s = _mm_load_ps(k.scale);
    const __m128 q2 = _mm_add_ps(q, q);
    const __m128 squares = _mm_mul_ps(q, q2);                                       // xx, yy, zz
    // The products come out in the order xy, xz, yz, not in the order of e and f. withW is
    // arranged to match, so sum holds f[1], f[0], f[2] and diff holds e[0], e[2], e[1]; the
    // shuffles at es and fs put them back in axis order.
    const __m128 mixed = _mm_mul_ps(ORVEX_SHUF(q, 0, 0, 1), ORVEX_SHUF(q2, 1, 2, 2)); // xy, xz, yz
    const __m128 withW = ORVEX_SHUF(_mm_mul_ps(ORVEX_SHUF(q, 3, 3, 3), q2), 2, 1, 0); // wz, wy, wx
    const __m128 sum = _mm_add_ps(mixed, withW);
    const __m128 diff = _mm_sub_ps(mixed, withW);
    const __m128 d = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_add_ps(ORVEX_SHUF(squares, 1, 0, 0), ORVEX_SHUF(squares, 2, 2, 1)));
    const __m128 ds = _mm_mul_ps(d, s);
    const __m128 es = _mm_mul_ps(ORVEX_SHUF(diff, 0, 2, 1), ORVEX_SHUF(s, 1, 2, 0));
    const __m128 fs = _mm_mul_ps(ORVEX_SHUF(sum, 1, 0, 2), ORVEX_SHUF(s, 2, 0, 1));
    // The position is added to the diagonal product before the cross terms are, as in PointStep.
    // Floating-point addition is not associative, so regrouping these sums would break the bit
    // equality of the two forms.
    const __m128 near = _mm_add_ps(_mm_mul_ps(ds, p), _mm_load_ps(k.position));
    const __m128 across = _mm_add_ps(_mm_mul_ps(es, ORVEX_SHUF(p, 1, 2, 0)), _mm_mul_ps(fs, ORVEX_SHUF(p, 2, 0, 1)));
    return _mm_add_ps(near, across);
}
#undef ORVEX_SHUF

// Inlined into GetPosition even in the lightly optimised test build: the call and the result's
// trip through memory cost about as much as a short walk.
__attribute__((always_inline)) inline Vector3f WorldPosition(const TransformHierarchy& h, uint32_t node)
{
    const TransformTRS* trs = h.localTRS;
    const int32_t* parents = h.parentIndices;
    // Starts from the node's own position and steps through its ancestors alone: a node's rotation
    // and scale do not move its own origin.
    __m128 p = _mm_load_ps(trs[node].position);
    for (int32_t a = parents[node]; a >= 0; a = parents[a])
        p = PointStep4(trs[a], p);
    // Out through one 16-byte store and a copy of its first 12 bytes: built lane by lane, the
    // result went through two 4-byte stores and an 8-byte load, which cannot be forwarded.
    alignas(16) float out[4];
    _mm_store_ps(out, p);
    Vector3f result;
    static_assert(sizeof(Vector3f) == 12);
    std::memcpy(&result, out, sizeof(result));
    return result;
}
#else
Vector3f WorldPosition(const TransformHierarchy& h, uint32_t node)
{
    // Same walk without SSE2. The node's position is already in its father's space, so the first
    // step applies the father.
    Vector3f p = h.localTRS[node].GetPosition();
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
        p = PointStep(h.localTRS[a], p);
    return p;
}
#endif

Quaternionf WorldRotation(const TransformHierarchy& h, uint32_t node)
{
    // The node's own scale plays no part. The scale signs of an ancestor mirror the rotation
    // gathered so far before that ancestor's rotation is put in front of it.
    Quaternionf r = h.localTRS[node].GetRotation();
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& k = h.localTRS[a];
        r = k.GetRotation() * Mirror(r, k.GetScale());
    }
    return r;
}

// A small matrix for the scale computation, in row and column order. It carries rotation, scale
// and shear but no translation.
struct M3
{
    float m[3][3]; // row, column
    static M3 Identity()
    {
        M3 r{};
        r.m[0][0] = r.m[1][1] = r.m[2][2] = 1.0f;
        return r;
    }
    static M3 FromRotation(const Quaternionf& q)
    {
        M3 r{};
        for (int c = 0; c < 3; ++c)
        {
            // Column c of a rotation matrix is the image of axis c, so rotating the three unit
            // axes yields the whole matrix with the same arithmetic as Rot.
            const Vector3f col = Rot(q, Vector3f(c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f));
            r.m[0][c] = col.x, r.m[1][c] = col.y, r.m[2][c] = col.z;
        }
        return r;
    }
    static M3 RotationScale(const Quaternionf& q, const Vector3f& s)
    {
        // Multiplying the columns by the scale gives R * S, meaning the scale acts first and the
        // rotation after it.
        M3 r = FromRotation(q);
        for (int row = 0; row < 3; ++row)
            r.m[row][0] *= s.x, r.m[row][1] *= s.y, r.m[row][2] *= s.z;
        return r;
    }
    M3 operator*(const M3& o) const
    {
        M3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        return r;
    }
    M3 Transposed() const
    {
        M3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[j][i];
        return r;
    }
    // The values are passed one column after another, although m is indexed by row first.
    Matrix3x3f ToMatrix() const { return Matrix3x3f(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]); }
};

// Multiplies the rotation and scale of the whole chain and then strips the world rotation from the
// left. What remains is the scale seen along the node's own axes, with off-diagonal shear when a
// non-uniform ancestor scale meets a rotation that is not aligned with it.
M3 WorldScaleMatrix(const TransformHierarchy& h, uint32_t node)
{
    M3 w = M3::RotationScale(h.localTRS[node].GetRotation(), h.localTRS[node].GetScale());
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
        w = M3::RotationScale(h.localTRS[a].GetRotation(), h.localTRS[a].GetScale()) * w;
    return M3::FromRotation(WorldRotation(h, node)).Transposed() * w;
}

Matrix4x4f LocalMatrix(const TransformTRS& k)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(k.GetPosition(), k.GetRotation(), k.GetScale());
    // These four elements are the bottom row. Setting them outright to 0, 0, 0, 1 keeps the
    // products along the chain affine.
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return m;
}

Matrix4x4f InverseLocalMatrix(const TransformTRS& k)
{
    // scale(recip S) * rotate(conj Q) * translate(-P)
    Matrix4x4f r;
    r.SetTranslationRotationInverse(k.GetPosition(), k.GetRotation());
    const Vector3f s = Recip(k.GetScale());
    // Scaling the rows applies the reciprocal scale after the rigid inverse. The fourth column has
    // to be included, because the translation must be divided by the scale as well.
    for (int c = 0; c < 4; ++c)
    {
        r.Get(0, c) *= s.x;
        r.Get(1, c) *= s.y;
        r.Get(2, c) *= s.z;
    }
    return r;
}

// The polynomial sine of the setters, in turns: f(u) for u = a quarter turn minus the
// distance to the nearest whole turn.
float RoundTurns(float x)
{
    // At 2^23 neighbouring floats are 1 apart, so adding it rounds the fraction away and
    // subtracting it leaves the nearest whole number, with ties going to even. For x = 1.3 the sum
    // is 8388609 and the result 1. The sign is copied so that negative values round the same way.
    const float big = std::copysign(8388608.0f, x);
    // volatile forces the sum to be rounded to a float and stored; otherwise the compiler could be
    // allowed to simplify the two operations back to x.
    volatile float t = x + big;
    return t - big;
}

// Approximates the sine of u turns and is meant for u between -0.25 and 0.25, the range SinCosHalf
// passes in.
float TurnPoly(float u)
{
    const float u2 = u * u;
    const float u4 = u2 * u2;
    return u * (6.283185f - 41.34166f * u2 + u4 * (81.60182f - 76.56862f * u2) + 39.657032f * (u4 * u4));
}

void SinCosHalf(float h, float& s, float& c)
{
    // h is an angle in radians that the caller has already halved; nothing is halved here. The
    // factor converts it to turns.
    const float x = h * 0.15915494f;
    // The cosine depends only on the distance to the nearest whole turn, which lies between 0 and
    // 0.5, and the sine is the cosine a quarter turn later. For h = pi/2, x is 0.25 and c is
    // TurnPoly(0) = 0, while y is 0 and s is TurnPoly(0.25), about 1.
    c = TurnPoly(0.25f - std::fabs(x - RoundTurns(x)));
    const float y = x - 0.25f;
    s = TurnPoly(0.25f - std::fabs(y - RoundTurns(y)));
}

// Exact comparison, with no tolerance. The opposite quaternion -q counts as different although it
// means the same rotation, and a NaN equals nothing, so storing one is reported as a change.
bool SameRotation(const TransformTRS& k, const Quaternionf& q)
{
    return k.rotation[0] == q.x && k.rotation[1] == q.y && k.rotation[2] == q.z && k.rotation[3] == q.w;
}

bool SameVector(const float* a, const Vector3f& v) { return a[0] == v.x && a[1] == v.y && a[2] == v.z; }

// A message waiting to be sent. SendTransformChanged collects these first so that no handler runs
// while it is still walking the storage.
struct ChangeRecord
{
    Transform* transform;
    int32_t bits;
};

// Non-finite floats (all exponent bits set) become 0.
void ZeroNonFinite(float& f)
{
    uint32_t bits;
    // Copies the bits out instead of casting the pointer, which would break the aliasing rules.
    std::memcpy(&bits, &f, 4);
    if ((bits & 0x7F800000u) == 0x7F800000u)
        f = 0.0f;
}
} // namespace transform_detail

using namespace transform_detail;

void SetTransformSceneHooks(const TransformSceneHooks& hooks) { s_SceneHooks = hooks; }
const TransformSceneHooks& GetTransformSceneHooks() { return s_SceneHooks; }

void SetTransformTransferFunctions(const RuntimeTypeInfo* type, const TransformTransferFunctions& functions)
{
    for (TransferEntry& e : s_TransferEntries)
        if (e.type == type || e.type == nullptr)
        {
            e.type = type;
            e.functions = functions;
            return;
        }
    assert(false && "too many transform classes with transfer functions");
}

const TransformTransferFunctions* GetTransformTransferFunctions(const RuntimeTypeInfo* type)
{
    // Returns a pointer into the static table, so a later registration for the same type shows
    // through it.
    for (const TransferEntry& e : s_TransferEntries)
        if (e.type == type)
            return &e.functions;
    return nullptr;
}

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v) { return Rot(q, v); }

Quaternionf NormalizeTransformRotation(const Quaternionf& q)
{
    // l is the squared length. A quaternion of nearly zero length cannot be normalized and becomes
    // identity; so does one with a NaN component, because the comparison is then false.
    const float l = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (l > 1e-30f)
        return q * (1.0f / std::sqrt(l));
    return Quaternionf::Identity();
}

Quaternionf EulerDegreesToTransformRotation(const Vector3f& degrees, RotationOrder order)
{
    float sx, cx, sy, cy, sz, cz;
    SinCosHalf(degrees.x * 0.017453292f * 0.5f, sx, cx);
    SinCosHalf(degrees.y * 0.017453292f * 0.5f, sy, cy);
    SinCosHalf(degrees.z * 0.017453292f * 0.5f, sz, cz);
    // a and b hold the two half-angle products that make up x, y, z and w. The rotation order
    // changes nothing but the signs they are added with, taken from kA and kB. For (90, 0, 0) the
    // terms in b vanish, because each contains sy, and the result is (0.7071, 0, 0, 0.7071) in all
    // six orders.
    const float a[4] = { cy * cz * sx, cy * sx * sz, cx * cy * sz, cx * cy * cz };
    const float b[4] = { sy * cx * sz, sy * cx * cz, sy * cz * sx, sy * sx * sz };
    static const float kA[6][4] = { { 1, 1, 1, 1 }, { 1, 1, 1, 1 }, { 1, -1, 1, 1 }, { 1, 1, 1, 1 }, { 1, -1, 1, 1 }, { 1, -1, 1, 1 } };
    static const float kB[6][4] = { { -1, 1, -1, 1 }, { 1, 1, -1, -1 }, { -1, 1, 1, 1 }, { -1, 1, 1, -1 }, { 1, 1, -1, 1 }, { 1, 1, 1, -1 } };
    // An order outside 0 to 5 uses the first row of signs, which also keeps the table index in
    // range.
    const int o = order >= 0 && order <= 5 ? order : 0;
    Quaternionf q(kA[o][0] * a[0] + kB[o][0] * b[0], kA[o][1] * a[1] + kB[o][1] * b[1], kA[o][2] * a[2] + kB[o][2] * b[2],
                  kA[o][3] * a[3] + kB[o][3] * b[3]);
    return NormalizeTransformRotation(q);
}

void SendTransformChanged(TransformHierarchy& h, uint32_t node, uint32_t bits)
{
    // The per-node flags are one byte and take the low six bits. Higher bits reach the receivers
    // through the message data, where the full value of bits is added.
    h.changeFlags[node] |= static_cast<uint8_t>(bits & 0x3F);
    const uint32_t count = h.deepChildCounts[node];
    int32_t d = h.nextIndices[node];
    // The child count includes the node itself, hence left > 1. The walk relies on parents coming
    // before their children in nextIndices, as each node reads the flags its parent was just
    // given.
    for (uint32_t left = count; left > 1 && d >= 0; --left)
    {
        const uint8_t own = h.changeFlags[d];
        // A descendant inherits its parent's flags plus 0x11, and loses 0x10 again if it had flags
        // of its own. Under a parent with 0x02, an unmarked child becomes 0x13, and a child
        // already marked 0x04 becomes 0x07.
        uint8_t r = static_cast<uint8_t>(own | h.changeFlags[h.parentIndices[d]] | 0x11);
        if (own != 0)
            r &= static_cast<uint8_t>(~0x10);
        h.changeFlags[d] = r;
        d = h.nextIndices[d];
    }
    ChangeRecord stack[124];
    dynamic_array<ChangeRecord> heap(kMemTempAlloc);
    ChangeRecord* records = stack;
    // Sized for the whole subtree, since every node in it might carry the message bit.
    if (count > 124)
    {
        heap.resize_uninitialized(count);
        records = heap.data();
    }
    uint32_t recorded = 0;
    // Reads and clears the flags of the whole subtree in one pass, including nodes that send
    // nothing. A mark left behind would be sent again with the next change.
    ForEachNodeInSubtree(h, node, [&](uint32_t n) {
        if (h.HasMessageBit(n))
            records[recorded++] = ChangeRecord{ h.transforms[n], static_cast<int32_t>(h.changeFlags[n] | bits) };
        h.changeFlags[n] = 0;
    });
    // The flags are already clear when the first handler runs, so a handler that moves a transform
    // starts a fresh change instead of mixing with this one.
    for (uint32_t i = 0; i < recorded; ++i)
        if (GameObject* go = records[i].transform->GetGameObjectPtr())
        {
            MessageData data(&BuiltinTypes::Int, records[i].bits);
            go->SendMessage(Messages::kTransformChanged, data);
        }
}

// Follows SendTransformChanged and QueueChangedHierarchy for a node alone in its hierarchy: the
// change marks it sets are cleared again at once (nothing changes when there were none), a
// message goes out only when the node carries the message bit and a component would take it,
// and the hierarchy is queued only when a change system not always present marked it.
Transform::ChangeDispatchPreview Transform::PreviewChangeDispatch(const RuntimeTypeInfo* silencedType) const
{
    const TransformHierarchy* h = m_Access.hierarchy;
    if (h == nullptr)
        return kChangeDispatchNothing;
    // The short cut holds just for a root without descendants or pending marks. For anything else
    // the answer is a full dispatch, without looking further.
    if (m_Access.index != 0 || h->deepChildCounts[0] != 1 || h->changeFlags[0] != 0)
        return kChangeDispatchFull;
    if (h->HasMessageBit(0))
        if (const GameObject* go = GetGameObjectPtr())
        {
            const MessageHandler& handler = GetMessageHandler();
            const uint32_t silenced = silencedType != nullptr ? silencedType->runtimeTypeIndex : ~0u;
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
            {
                const uint32_t type = go->GetComponentTypeIndexAtIndex(i);
                // One enabled receiver is enough to need the full dispatch. The silenced type is
                // skipped, so a change that would reach nobody but that type does not count.
                if (go->GetComponentPtrAtIndex(i) != nullptr && type != silenced && handler.HasMessageCallback(type, Messages::kTransformChanged) &&
                    handler.IsMessageEnabled(type, Messages::kTransformChanged))
                    return kChangeDispatchFull;
            }
        }
    const TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch != nullptr && h->dispatchListIndex == -1 && (h->changedSystemsAny & ~dispatch->GetPermanentSystems()) != 0)
        return kChangeDispatchQueueOnly;
    return kChangeDispatchNothing;
}

// A new transform has no storage. Its values live in the m_Local members until the hierarchy is
// built for its tree.
Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalRotation(Quaternionf::Identity()), m_LocalPosition(0, 0, 0), m_LocalScale(1, 1, 1), m_Children(label),
      m_Father(nullptr), m_Scene(nullptr), m_LoadedChildIDs(label), m_LoadedFatherID(0), m_LoadedGameObjectID(0), m_HasLoadedLinks(false)
{
    m_SceneRootLink.owner = this;
}

// May run on the deletion thread: touches nothing but its own members. The tree, the storage
// and the scene's root list were let go on the main thread (CleanupBeforeDestroy); a root
// freed directly, without that step (on the main thread), leaves its scene's list here.
Transform::~Transform()
{
    m_SceneRootLink.Unlink();
}

void Transform::InitializeClass() { CreateTransformDispatchers(); }
void Transform::CleanupClass() { DestroyTransformDispatchers(); }

void Transform::CleanupBeforeDestroy()
{
    Component::CleanupBeforeDestroy();
    // The order matters: the scene's root list and the father are left first, and after that a
    // node at index 0 is the root of its storage and may destroy it.
    LeaveSceneRoots();
    // Still linked: the destroyer did not take the subtree out of the tree first.
    if (m_Father != nullptr)
        DetachFromParent(true);
    TransformHierarchy* h = m_Access.hierarchy;
    if (h != nullptr && m_Access.index == 0)
    {
        // Transforms below that are still alive and linked keep their values and lose the
        // storage with it.
        int32_t n = h->nextIndices[0];
        for (uint32_t left = h->deepChildCounts[0]; left > 1 && n >= 0; --left)
        {
            Transform* t = h->transforms[n];
            if (t != nullptr && t->m_Access.hierarchy == h)
            {
                // The values must be copied out before m_Access is reset, because that is the link
                // through which they are found.
                t->WriteBackToSerialized();
                t->m_Access = TransformAccess{};
            }
            n = h->nextIndices[n];
        }
        DestroyTransformHierarchy(h);
    }
    m_Access = TransformAccess{};
    // Children outlive this object, so their father pointer must not keep pointing at it. A child
    // that already has another father is left alone.
    for (Transform* child : m_Children)
        if (child->m_Father == this)
            child->m_Father = nullptr;
    m_Children.clear();
}

void Transform::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    ResolveLoadedLinks();
    if (!HasHierarchy())
        BuildHierarchyForTree(*this);
    if (!HasHierarchy() && m_Father != nullptr)
    {
        // The tree is built from the root down: a father that does not list this transform
        // yet (its own links still being read) gets it, as the consistency check would do.
        m_Father->m_Children.push_back(this);
        BuildHierarchyForTree(*this);
    }
    // Copies the loaded values into the storage and reports them as a complete change. With other
    // awake modes the storage keeps the values it has.
    if (awakeMode == kDefaultAwakeFromLoad)
    {
        TransformHierarchy& h = *m_Access.hierarchy;
        TransformTRS& k = NodeTRS();
        k.SetPosition(m_LocalPosition);
        k.SetRotation(m_LocalRotation);
        k.SetScale(m_LocalScale);
        // Has to follow SetScale, because the kind is worked out from the scale in the storage.
        UpdateScaleKind(h, m_Access.index);
        MarkTransformChanged(h, m_Access.index, kTransformChangeAllKinds);
        SendTransformChanged(h, m_Access.index, kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged | kTransformFromSerializedOrLayout);
        QueueChangedHierarchy(h);
    }
    // Only a loaded root joins a scene here, and only if it is not persistent and not yet in a
    // root list. Children find their scene through their root.
    if (!IsInSceneRootList() && m_Father == nullptr && !IsPersistent() && s_SceneHooks.sceneForLoadedRoot != nullptr)
        JoinSceneRoots(s_SceneHooks.sceneForLoadedRoot());
}

void Transform::ResolveLoadedLinks()
{
    if (!m_HasLoadedLinks)
        return;
    // Cleared before the dereferences, which may load other transforms and lead back here; a
    // nested call then returns at once.
    m_HasLoadedLinks = false;
    if (GetGameObjectPtr() == nullptr && m_LoadedGameObjectID != 0)
        SetGameObjectInternal(PPtr<GameObject>::Dereference(m_LoadedGameObjectID));
    // A dereference may load and wake the referenced transform, which walks its tree: the
    // links are set only once all of them are known, never half-filled.
    Transform* father = PPtr<Transform>::Dereference(m_LoadedFatherID);
    // Uses the transform's own memory label, so that after the swap m_Children still owns memory
    // from the same label.
    dynamic_array<Transform*> children(GetMemoryLabel());
    children.resize_uninitialized(m_LoadedChildIDs.size());
    // An ID that cannot be resolved leaves a null entry in the list. CheckConsistency removes
    // those.
    for (size_t i = 0; i < m_LoadedChildIDs.size(); ++i)
        children[i] = PPtr<Transform>::Dereference(m_LoadedChildIDs[i]);
    m_Father = father;
    m_Children.swap(children);
    m_LoadedChildIDs.clear_dealloc();
}

void Transform::CheckConsistency()
{
    ResolveLoadedLinks();
    Component::CheckConsistency();
    // Runs before the length is taken: a single NaN or infinite component would spoil the length
    // and with it the other three components.
    for (float* f : { &m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w, &m_LocalPosition.x, &m_LocalPosition.y,
                      &m_LocalPosition.z, &m_LocalScale.x, &m_LocalScale.y, &m_LocalScale.z })
        ZeroNonFinite(*f);
    const float length = Magnitude(m_LocalRotation);
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf::Identity();
    else
        m_LocalRotation = Quaternionf(m_LocalRotation.x / length, m_LocalRotation.y / length, m_LocalRotation.z / length, m_LocalRotation.w / length);
    // The father pointer decides the relation. A father that does not list this transform gets it
    // appended, and a child that names another father is dropped from the list below.
    if (m_Father != nullptr)
    {
        dynamic_array<Transform*>& siblings = m_Father->m_Children;
        if (std::find(siblings.begin(), siblings.end(), this) == siblings.end())
            siblings.push_back(this);
    }
    dynamic_array<Transform*> reported(kMemTempAlloc);
    // i advances only past entries that are kept; after an erase the next entry has moved into the
    // same slot.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // Searches just the entries before i, so the first occurrence stays. For A, B, A, A the
        // list ends as A, B with a single error, because reported remembers that A was named.
        if (std::find(m_Children.begin(), m_Children.begin() + i, child) != m_Children.begin() + i)
        {
            if (std::find(reported.begin(), reported.end(), child) == reported.end())
            {
                reported.push_back(child);
                ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                                  child->GetInstanceID());
            }
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        ++i;
    }
}

void Transform::ResetToDefaults()
{
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalScale = Vector3f(1, 1, 1);
}

// Non-zero only if the game object would handle the changed message. ApplyMessageMask turns the
// result into the node's message bit, which SendTransformChanged tests instead of asking the
// object.
uint32_t Transform::ComputeMessageMask() const
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !Messages::kTransformChanged.IsMasked())
        return 0;
    return go->WillHandleMessage(Messages::kTransformChanged) ? Messages::kTransformChanged.GetMaskBit() : 0;
}

void Transform::ApplyMessageMask(uint32_t mask)
{
    if (!HasHierarchy())
        return;
    const bool on = Messages::kTransformChanged.IsMasked() && (mask & Messages::kTransformChanged.GetMaskBit()) != 0;
    m_Access.hierarchy->SetMessageBit(m_Access.index, on);
}

// Each of the six generated methods looks up the functions registered for the object's runtime
// type and forwards to one of them. A type without an entry, or an entry without that function,
// transfers nothing.
#define ORVEX_TRANSFORM_TRANSFER(Slot, Member, Back)                                   \
    void Transform::Slot(transfer::Back& t)                                            \
    {                                                                                  \
        if (const TransformTransferFunctions* f = GetTransformTransferFunctions(GetRuntimeType())) \
            if (f->Member != nullptr)                                                  \
                f->Member(*this, t);                                                   \
    }
ORVEX_TRANSFORM_TRANSFER(TransferStreamedWrite, streamedWrite, StreamedWrite)
ORVEX_TRANSFORM_TRANSFER(TransferStreamedRead, streamedRead, StreamedRead)
ORVEX_TRANSFORM_TRANSFER(TransferRemapPPtr, remapPPtr, RemapPPtr)
ORVEX_TRANSFORM_TRANSFER(TransferTypeTree, typeTree, TypeTree)
ORVEX_TRANSFORM_TRANSFER(TransferStreamedReadSwapped, streamedReadSwapped, StreamedReadSwapped)
ORVEX_TRANSFORM_TRANSFER(TransferSafeRead, safeRead, SafeRead)
#undef ORVEX_TRANSFORM_TRANSFER

void Transform::WriteBackToSerialized()
{
    // Without storage the members are the live values already, so there is nothing to copy.
    if (!HasHierarchy())
        return;
    const TransformTRS& k = NodeTRS();
    m_LocalPosition = k.GetPosition();
    m_LocalRotation = k.GetRotation();
    m_LocalScale = k.GetScale();
}

// The members can be out of date while storage exists, because the setters then write to the
// storage alone. Read local values through these getters.
Vector3f Transform::GetLocalPosition() const { return HasHierarchy() ? NodeTRS().GetPosition() : m_LocalPosition; }
Quaternionf Transform::GetLocalRotation() const { return HasHierarchy() ? NodeTRS().GetRotation() : m_LocalRotation; }
Vector3f Transform::GetLocalScale() const { return HasHierarchy() ? NodeTRS().GetScale() : m_LocalScale; }
Vector3f Transform::GetLocalEulerAngles(RotationOrder order) const { return QuaternionToEuler(GetLocalRotation(), order); }

// World queries build the tree's storage first when it has none.
#define ORVEX_TRANSFORM_STORAGE()                                      \
    if (m_Access.hierarchy == nullptr)                                \
        const_cast<Transform*>(this)->EnsureHierarchy();              \
    const TransformHierarchy& h = *m_Access.hierarchy;                \
    const uint32_t node = m_Access.index

Vector3f Transform::GetPosition() const
{
    ORVEX_TRANSFORM_STORAGE();
    return WorldPosition(h, node);
}

Quaternionf Transform::GetRotation() const
{
    ORVEX_TRANSFORM_STORAGE();
    return WorldRotation(h, node);
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    ORVEX_TRANSFORM_STORAGE();
    // One walk serves both results. The position step takes the ancestor's rotation and scale from
    // storage, so it does not matter which of the two is updated first.
    position = h.localTRS[node].GetPosition();
    rotation = h.localTRS[node].GetRotation();
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
    {
        const TransformTRS& k = h.localTRS[a];
        position = PointStep(k, position);
        rotation = k.GetRotation() * Mirror(rotation, k.GetScale());
    }
}

Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    ORVEX_TRANSFORM_STORAGE();
    return WorldScaleMatrix(h, node).ToMatrix();
}

Vector3f Transform::GetLossyScale() const
{
    ORVEX_TRANSFORM_STORAGE();
    const M3 w = WorldScaleMatrix(h, node);
    // Keeps the diagonal and drops the shear. Under a parent scaled (2, 1, 1), a child turned a
    // quarter about z with unit scale reports (1, 2, 1), since its y axis lies along the parent's
    // x.
    return Vector3f(w.m[0][0], w.m[1][1], w.m[2][2]);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    ORVEX_TRANSFORM_STORAGE();
    Matrix4x4f m = LocalMatrix(h.localTRS[node]);
    // Ancestors are multiplied on the left, so the node's own transform acts on a point first.
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
        m = LocalMatrix(h.localTRS[a]) * m;
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    ORVEX_TRANSFORM_STORAGE();
    Matrix4x4f m = InverseLocalMatrix(h.localTRS[node]);
    // The inverse of a product reverses the order, so the ancestors' inverses go on the right and
    // act on a point first.
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
        m = m * InverseLocalMatrix(h.localTRS[a]);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f p;
    Quaternionf r;
    // The scale is missing from the matrix itself, but ancestor scales still affect the world
    // position and their signs the rotation.
    GetPositionAndRotation(p, r);
    Matrix4x4f m;
    m.SetTranslationRotation(p, r);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f p;
    Quaternionf r;
    GetPositionAndRotation(p, r);
    Matrix4x4f m;
    m.SetTranslationRotationInverse(p, r);
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& v) const
{
    ORVEX_TRANSFORM_STORAGE();
    Vector3f p = v;
    // Starts at the node itself, unlike the walk in WorldPosition, because the point lies in the
    // node's own space and its rotation and scale apply too.
    for (int32_t k = static_cast<int32_t>(node); k >= 0; k = h.parentIndices[k])
        p = PointStep(h.localTRS[k], p);
    return p;
}

Vector3f Transform::TransformVector(const Vector3f& v) const
{
    ORVEX_TRANSFORM_STORAGE();
    Vector3f p = v;
    // Leaves out the positions, so the vector is rotated and scaled but does not shift with the
    // transform.
    for (int32_t k = static_cast<int32_t>(node); k >= 0; k = h.parentIndices[k])
        p = Rot(h.localTRS[k].GetRotation(), Scale(h.localTRS[k].GetScale(), p));
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& v) const
{
    ORVEX_TRANSFORM_STORAGE();
    // Lengths are kept: ancestors contribute the signs of their scale, not its size. The node's
    // own scale is left out altogether, sign included.
    Vector3f d = Rot(h.localTRS[node].GetRotation(), v);
    for (int32_t a = h.parentIndices[node]; a >= 0; a = h.parentIndices[a])
        d = Rot(h.localTRS[a].GetRotation(), Flip(d, h.localTRS[a].GetScale()));
    return d;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& v) const
{
    ORVEX_TRANSFORM_STORAGE();
    return InversePointDown(h, static_cast<int32_t>(node), v);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& v) const
{
    ORVEX_TRANSFORM_STORAGE();
    ChainDown chain(h, static_cast<int32_t>(node));
    Vector3f d = v;
    for (int i = 0; i < chain.count; ++i)
    {
        const TransformTRS& k = h.localTRS[chain.data[i]];
        d = Rot(Conjugate(k.GetRotation()), d);
        // Mirrors TransformDirection, which ignores the node's own scale. Flipping here as well
        // would stop the two from undoing each other for a negatively scaled node.
        if (chain.data[i] != static_cast<int32_t>(node))
            d = Flip(d, k.GetScale());
    }
    return d;
}

uint32_t Transform::GetWorldScaleKind() const
{
    const_cast<Transform*>(this)->EnsureHierarchy();
    // The leading :: selects the free function; without it the name would resolve to this method.
    return ::GetWorldScaleKind(m_Access);
}
#undef ORVEX_TRANSFORM_STORAGE

// Needs storage. Returns whether the value differed, and sends nothing: the caller decides between
// dispatching and deferring.
bool Transform::StoreLocalPosition(const Vector3f& position)
{
    TransformTRS& k = NodeTRS();
    if (SameVector(k.position, position))
        return false;
    k.SetPosition(position);
    MarkTransformChanged(*m_Access.hierarchy, m_Access.index, kTransformChangePositionBit);
    return true;
}

bool Transform::StoreLocalRotation(const Quaternionf& rotation) { return StoreNormalizedLocalRotation(NormalizeTransformRotation(rotation)); }

// The caller has applied the storage rule already: a second pass can move the last bit.
bool Transform::StoreNormalizedLocalRotation(const Quaternionf& q)
{
    TransformTRS& k = NodeTRS();
    if (SameRotation(k, q))
        return false;
    k.SetRotation(q);
    // The position is marked as well, since turning a node moves the nodes below it.
    MarkTransformChanged(*m_Access.hierarchy, m_Access.index, kTransformChangePositionBit | kTransformChangeRotationBit);
    return true;
}

bool Transform::StoreLocalScale(const Vector3f& scale)
{
    TransformTRS& k = NodeTRS();
    if (SameVector(k.scale, scale))
        return false;
    k.SetScale(scale);
    // A scale affects more than size: it moves the nodes below, and its signs mirror their
    // rotations. So the kind is refreshed and all kinds are marked.
    UpdateScaleKind(*m_Access.hierarchy, m_Access.index);
    MarkTransformChanged(*m_Access.hierarchy, m_Access.index, kTransformChangeAllKinds);
    return true;
}

// Sends the messages first and queues the hierarchy for the change systems after that. Without
// storage it does nothing, so setters on such a transform are silent.
void Transform::SetChangedAndDispatch(uint32_t bits)
{
    if (!HasHierarchy())
        return;
    SendTransformChanged(*m_Access.hierarchy, m_Access.index, bits);
    QueueChangedHierarchy(*m_Access.hierarchy);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (!HasHierarchy())
    {
        m_LocalPosition = position;
        return;
    }
    if (StoreLocalPosition(position))
        SetChangedAndDispatch(kTransformPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (!HasHierarchy())
    {
        m_LocalRotation = NormalizeTransformRotation(rotation);
        return;
    }
    if (StoreLocalRotation(rotation))
        SetChangedAndDispatch(kTransformRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (!HasHierarchy())
    {
        m_LocalScale = scale;
        return;
    }
    if (StoreLocalScale(scale))
        SetChangedAndDispatch(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // Normalized twice, and then stored without a further pass. The last bit can depend on the
    // number of passes, and SameRotation compares exactly.
    const Quaternionf q = NormalizeTransformRotation(NormalizeTransformRotation(rotation));
    if (!HasHierarchy())
    {
        m_LocalPosition = position, m_LocalRotation = q, m_LocalScale = scale;
        return;
    }
    // The three stores run before any dispatch, so receivers get a single message and see the
    // final values together. A changed scale reports all three kinds; otherwise a changed position
    // or rotation reports both.
    const bool p = StoreLocalPosition(position);
    const bool r = StoreNormalizedLocalRotation(q);
    const bool s = StoreLocalScale(scale);
    if (s)
        SetChangedAndDispatch(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
    else if (p || r)
        SetChangedAndDispatch(kTransformPositionChanged | kTransformRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order)
{
    const Quaternionf q = EulerDegreesToTransformRotation(degrees, order);
    if (!HasHierarchy())
    {
        m_LocalRotation = q;
        return;
    }
    // EulerDegreesToTransformRotation has normalized the result already, so it goes to the store
    // that does not do so again.
    if (StoreNormalizedLocalRotation(q))
        SetChangedAndDispatch(kTransformRotationChanged);
}

bool Transform::SetPositionSilently(const Vector3f& position)
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_Access.hierarchy;
    const int32_t father = h.parentIndices[m_Access.index];
    // The inverse runs down to the father, not to the node, because a local position is expressed
    // in the father's space. A root has no such space, and its world position is its local one.
    const Vector3f local = m_Access.index == 0 || father < 0 ? position : InversePointDown(h, father, position);
    return StoreLocalPosition(local);
}

bool Transform::SetRotationSilently(const Quaternionf& rotation)
{
    EnsureHierarchy();
    const TransformHierarchy& h = *m_Access.hierarchy;
    const int32_t father = h.parentIndices[m_Access.index];
    // The father's chain includes the mirroring by its scale signs, so GetRotation returns the
    // requested rotation again up to rounding and the sign of the quaternion.
    const Quaternionf local = m_Access.index == 0 || father < 0 ? rotation : InverseRotationDown(h, father, rotation);
    return StoreLocalRotation(local);
}

bool Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    // Kept as two statements: joining the calls with || would skip the rotation whenever the
    // position had changed.
    const bool p = SetPositionSilently(position);
    const bool r = SetRotationSilently(rotation);
    return p || r;
}

void Transform::SetPosition(const Vector3f& position)
{
    if (SetPositionSilently(position))
        SetChangedAndDispatch(kTransformPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    if (SetRotationSilently(rotation))
        SetChangedAndDispatch(kTransformRotationChanged);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    if (SetPositionAndRotationSilently(position, rotation))
        SetChangedAndDispatch(kTransformPositionChanged | kTransformRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    const float l2 = SqrMagnitude(worldAxis);
    // The axis may have any length; v points along it with the length of the angle. A negative
    // angle reverses v, so theta is never negative and the direction carries the sign. An axis of
    // nearly zero length gives no rotation.
    const Vector3f v = l2 > 1e-30f ? worldAxis * (radians / std::sqrt(l2)) : Vector3f(0, 0, 0);
    const float theta = Magnitude(v);
    Quaternionf axisRotation = Quaternionf::Identity();
    if (theta != 0.0f)
    {
        float s, c;
        SinCosHalf(theta * 0.5f, s, c);
        const Vector3f a = v / theta * s;
        axisRotation = Quaternionf(a.x, a.y, a.z, c);
    }
    // Multiplying on the left turns about the axis in world space. The position is untouched, so
    // the axis effectively runs through the transform's own origin.
    if (SetRotationSilently(axisRotation * GetRotation()))
        SetChangedAndDispatch(kTransformRotationChanged);
}

void Transform::SetPositionForLocalPoint(const Vector3f& worldPoint, const Vector3f& localPoint)
{
    // Moves the transform by the distance the local point is off. If that point is now at x = 3,
    // should be at 5, and the transform is at 1, the new position is 5 - 3 + 1 = 3.
    SetPosition(worldPoint - TransformPoint(localPoint) + GetPosition());
}

void Transform::SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetPositionAndRotation(position, rotation);
    // Converts the wanted world scale to a local one by dividing by the father's: a wanted 6 under
    // a father of 2 becomes 3. Where the father's component is 0 the wanted value is used
    // unchanged. Pose and scale are dispatched separately, so up to two messages can go out.
    const Vector3f parentScale = m_Father != nullptr ? m_Father->GetLossyScale() : Vector3f(1, 1, 1);
    auto divide = [](float a, float b) { return b != 0.0f ? a / b : a; };
    SetLocalScale(Vector3f(divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)));
}

void Transform::SetLocalPositionDeferred(const Vector3f& position)
{
    if (!HasHierarchy())
    {
        m_LocalPosition = position;
        return;
    }
    // The value takes effect at once and just the sending waits. The flag stays on the node until
    // FlushDeferredChanges, or another change sent over this subtree, picks it up. Without storage
    // there is nothing to flush later.
    if (StoreLocalPosition(position))
        m_Access.hierarchy->changeFlags[m_Access.index] |= kTransformPositionChanged;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation)
{
    if (!HasHierarchy())
    {
        m_LocalRotation = NormalizeTransformRotation(rotation);
        return;
    }
    if (StoreLocalRotation(rotation))
        m_Access.hierarchy->changeFlags[m_Access.index] |= kTransformRotationChanged;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale)
{
    if (!HasHierarchy())
    {
        m_LocalScale = scale;
        return;
    }
    if (StoreLocalScale(scale))
        m_Access.hierarchy->changeFlags[m_Access.index] |= kTransformScaleChanged;
}

void Transform::FlushDeferredChanges(uint32_t extraBits)
{
    if (!HasHierarchy())
        return;
    TransformHierarchy& h = *m_Access.hierarchy;
    QueueChangedHierarchy(h);
    int32_t n = static_cast<int32_t>(m_Access.index);
    uint32_t left = h.deepChildCounts[m_Access.index];
    while (left > 0 && n >= 0)
    {
        // Unmarked nodes are stepped over one at a time. A marked node is sent together with
        // everything below it, so its subtree can be skipped afterwards.
        const uint8_t c = h.changeFlags[n];
        if (c == 0)
        {
            n = h.nextIndices[n];
            --left;
            continue;
        }
        const uint32_t size = h.deepChildCounts[n];
        // Found before sending, because a handler may rearrange the tree and change these links.
        const int32_t after = h.nextIndices[GetLastDescendantIndex(h, n)];
        // Of the caller's extra bits, those in 0x3C0 are added. They lie above the six that the
        // node flags can hold.
        SendTransformChanged(h, static_cast<uint32_t>(n), (extraBits & 0x3C0) | c);
        n = after;
        // Example: with 6 nodes, an unmarked root and a marked first child whose subtree has 3,
        // left goes from 6 to 5 at the root and to 2 after the send.
        left = left > size ? left - size : 0;
    }
}

void Transform::SendChangeAndParentMessages(uint32_t bits)
{
    SetChangedAndDispatch(bits);
    // A parent change takes precedence: with both bits set, the father's object gets no
    // children-changed message from here. These messages go out even if the transform has no
    // storage.
    if (bits & kTransformParentChanged)
    {
        if (GameObject* go = GetGameObjectPtr())
            go->RefreshActivation();
        BroadcastToSubtree(Messages::kTransformParentChanged);
    }
    else if (bits & kTransformSiblingOrderChanged)
    {
        if (m_Father != nullptr)
            if (GameObject* go = m_Father->GetGameObjectPtr())
                go->SendMessage(Messages::kTransformChildrenChanged);
    }
}

void Transform::BroadcastToSubtree(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessage(message, data);
    // Follows the m_Children lists, so it works without storage, and sends to a parent before its
    // children. The size is read again on each pass, so children appended by a handler are reached
    // too.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->BroadcastToSubtree(message, data);
}

Transform* Transform::GetRoot()
{
    // Climbs the father pointers and not the storage, so it works before a hierarchy is built.
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

const Transform* Transform::GetRoot() const
{
    const Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

Transform* Transform::EnsureHierarchy() { return &EnsureTransformHierarchy(*this); }

void Transform::RebuildHierarchy() { BuildHierarchyForTree(*this); }

// True if other is this transform or one of its ancestors. A null other gives false.
bool Transform::IsChildOrSameTransform(const Transform* other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == other)
            return true;
    return false;
}

// Asks the root, since scenes list roots; a child's own m_Scene does not answer the question.
OrvexScene* Transform::GetOwningScene() const { return GetRoot()->m_Scene; }

void Transform::JoinSceneRoots(OrvexScene* scene)
{
    // Leaving first keeps a transform in one root list at most. A null scene therefore just
    // removes it. m_Scene is not assigned here.
    LeaveSceneRoots();
    if (scene != nullptr && s_SceneHooks.joinRoots != nullptr)
        s_SceneHooks.joinRoots(scene, *this);
}

void Transform::TakeSceneRootPlaceOf(Transform& old)
{
    // Remembered before anything else, because LeaveSceneRoots clears old.m_Scene in the fallback
    // below. That fallback swaps the two roots, but the place in the list is then up to the join
    // hook.
    OrvexScene* scene = old.m_Scene;
    if (scene == nullptr || &old == this)
        return;
    LeaveSceneRoots();
    if (s_SceneHooks.replaceRoot != nullptr)
        s_SceneHooks.replaceRoot(scene, old, *this);
    else
    {
        old.LeaveSceneRoots();
        JoinSceneRoots(scene);
    }
}

void Transform::LeaveSceneRoots()
{
    // The hook runs while the link and m_Scene are still intact, so it can see where the transform
    // was. Calling this again is harmless: with m_Scene null the hook is skipped, and the
    // destructor unlinks a second time in the same way.
    if (m_Scene != nullptr && s_SceneHooks.leaveRoots != nullptr)
        s_SceneHooks.leaveRoots(m_Scene, *this);
    m_SceneRootLink.Unlink();
    m_Scene = nullptr;
}
