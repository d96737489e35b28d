/*
 * Maps bone rotations to muscle values and back, and stretches, bends and aims three-node limbs.
 * The limb functions read positions from the global pose, which must be current on entry, and
 * leave their result in the local pose; SkeletonPoseComputeGlobal has to run again before the
 * limb's new global positions are read. SolveTwoBoneLimb passes the middle joint through
 * GetMuscleValues and SetMuscleValues, so that node's axes shape its result.
 */
#include "Runtime/AnimationEvaluation/MuscleSpace.h"

#include <algorithm>
#include <cmath>

namespace vudarav
{
namespace musclespace_detail
{
const Axes* AxesOf(const Skeleton& skeleton, int32_t a)
{
    const int32_t id = skeleton.m_Node[a].m_AxesId;
    return id >= 0 && static_cast<uint32_t>(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

// A negative maximum or a positive minimum marks the angle as unscaled, while a limit of 0 locks
// that direction. An angle of 0.3 gives 0.5 for a maximum of 0.6, 0.3 for -1, and 0 for 0, from
// which ScaleFromLimit cannot recover it.
float ScaleToLimit(float angle, float minimum, float maximum)
{
    if (angle >= 0.0f)
        return maximum > 0.0f ? angle / maximum : (maximum < 0.0f ? angle : 0.0f);
    return minimum < 0.0f ? angle / -minimum : (minimum > 0.0f ? angle : 0.0f);
}

float ScaleFromLimit(float value, float minimum, float maximum)
{
    if (value < 0.0f)
        return minimum < 0.0f ? value * -minimum : (minimum > 0.0f ? value : 0.0f);
    return maximum > 0.0f ? value * maximum : (maximum < 0.0f ? value : 0.0f);
}

// l = q_z ⊗ q_y ⊗ q_x: about x first, then y, then z.
float4 EulerAnglesOf(const float4& l)
{
    const float x = l.x, y = l.y, z = l.z, w = l.w;
    const float s = 2.0f * (x * z - y * w);
    // s is minus the sine of the y angle. Near a quarter turn about y, the x and z turns share one
    // line and cannot be told apart, so the second return puts the whole turn into x and sets z to
    // 0.
    if (s * s < 0.99999595f)
        return float4(Atan2Polynomial(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z), -std::asin(s),
                      Atan2Polynomial(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z), 0.0f);
    const float yz = y * y + z * z;
    return float4(Atan2Polynomial(8.0f * x * w * yz, 4.0f * (w * w - x * x) * yz), -std::asin(std::clamp(s, -1.0f, 1.0f)), 0.0f, 0.0f);
}

float4 RotationFromEuler(const float4& angles)
{
    float4 s, c;
    SinCos(angles * 0.5f, s, c);
    const float4 qx(s.x, 0.0f, 0.0f, c.x);
    const float4 qy(0.0f, s.y, 0.0f, c.y);
    const float4 qz(0.0f, 0.0f, s.z, c.z);
    return qmul(qz, qmul(qy, qx));
}

float4 AxisRotation(const float4& axis, float angle)
{
    float s, c;
    SinCos(angle * 0.5f, s, c);
    const float4 u = normalize3(axis) * s;
    return float4(u.x, u.y, u.z, c);
}

// The bone axis of a unit quaternion: the x column of its rotation.
float4 XColumn(const float4& q)
{
    return float4(2.0f * (q.w * q.w + q.x * q.x - 0.5f), 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y), 0.0f);
}

// Law of cosines for the inner angle at the middle joint; both lengths must be above 0. For two
// bones of length 1, a reach of 3 gives -3.5, clamped to -1: a straight limb instead of an
// undefined angle.
float LimbAngle(float l1, float l2, float reach)
{
    return AcosPolynomial(std::clamp((l1 * l1 + l2 * l2 - reach * reach) / (2.0f * l1 * l2), -1.0f, 1.0f));
}

// (1 − w)^4 through the fast base-2 exponent and logarithm, the logarithm clamped at −127.
float FourthPowerOfRest(float w)
{
    const float rest = 1.0f - w;
    if (!(rest > 0.0f))
        return 0.0f;
    return Exp2Fast(4.0f * std::max(Log2Fast(rest), -127.0f));
}

float4 BlendRotation(const float4& from, const float4& to, float t)
{
    return normalize(from + (AlignedToHemisphere(to, from) - from) * t);
}
} // namespace musclespace_detail

using namespace musclespace_detail;

float4 GetMuscleValues(const Skeleton& skeleton, const SkeletonPose& local, int32_t a)
{
    const float4& q = local.m_X[a].q;
    const Axes* axes = AxesOf(skeleton, a);
    if (axes == nullptr)
        return QuaternionTangent(q);
    const float4 l = normalize(qmul(qmul(conj(axes->m_PreQ), q), axes->m_PostQ));
    float4 angles;
    if (axes->m_Type == kEulerAxes)
        angles = EulerAnglesOf(l);
    else
    {
        const float4 y = QuaternionTangent(l);
        float4 w = y;
        // Solves the equations by which SetMuscleValues mixes twist into the swings; d is at least
        // 1, so it can divide. Tangents (1, 0.5, 0) are built there into (1, 0.5, -0.5), and here
        // y returns as (0.5 + 0.5) / 2 = 0.5 and z as (-0.5 + 0.5) / 2 = 0.
        const float d = 1.0f + y.x * y.x;
        if (axes->m_Type == kSwingTwistAxes)
            w = float4(y.x, (y.y - y.x * y.z) / d, (y.z + y.x * y.y) / d, 0.0f);
        else if (axes->m_Type == kTwistSwingAxes)
            w = float4(y.x, (y.y + y.x * y.z) / d, (y.z - y.x * y.y) / d, 0.0f);
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * std::atan(axes->m_Sgn[i] < 0.0f ? -w[i] : w[i]);
        angles.w = 0.0f;
    }
    float4 values;
    for (int i = 0; i < 3; ++i)
        values[i] = ScaleToLimit(angles[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
    return values;
}

float4 SetMuscleValues(const Skeleton& skeleton, SkeletonPose& local, const float4& values, int32_t a)
{
    const Axes* axes = AxesOf(skeleton, a);
    if (axes == nullptr)
    {
        const float4 q = QuaternionFromTangent(values);
        local.m_X[a].q = q;
        return q;
    }
    float4 l;
    if (axes->m_Type == kEulerAxes)
        l = RotationFromEuler(xyz0(values));
    else
    {
        float4 t;
        for (int i = 0; i < 3; ++i)
        {
            const float tangent = HalfAngleTangent(ScaleFromLimit(values[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]));
            t[i] = axes->m_Sgn[i] < 0.0f ? -tangent : tangent;
        }
        if (axes->m_Type == kSwingTwistAxes)
            l = normalize(float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f));
        else if (axes->m_Type == kTwistSwingAxes)
            l = normalize(float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f));
        else
            l = normalize(float4(t.x, t.y, t.z, 1.0f));
    }
    local.m_X[a].q = normalize(qmul(qmul(axes->m_PreQ, l), conj(axes->m_PostQ)));
    return l;
}

// Matches only the x columns; the shortest rotation between them, applied on the left, adds no
// turn about the bone itself.
void AlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& q, int32_t a)
{
    const Axes* axes = AxesOf(skeleton, a);
    if (axes == nullptr)
        return;
    const float4 from = XColumn(normalize(qmul(q, axes->m_PostQ)));
    const float4 to = XColumn(normalize(qmul(reference, axes->m_PostQ)));
    q = normalize(qmul(QuaternionFromTo(from, to), q));
}

// Multiplies the local offsets it finds, so a repeated call stretches again unless they are
// restored first.
void StretchLimb(SkeletonPose& local, const SkeletonPose& global, int32_t a, int32_t b, int32_t c, const float4& goal, float stretch)
{
    if (!(stretch > 0.0f))
        return;
    const float4& ta = global.m_X[a].t;
    const float4& tb = global.m_X[b].t;
    const float4& tc = global.m_X[c].t;
    const float length = length3(tb - ta) + length3(tc - tb);
    if (!(length > 0.0f))
        return;
    const float d = length3(goal - ta) / length;
    if (!(d > 1.0f - stretch))
        return;
    // The ramp runs from 1 - stretch to 1 + stretch of the limb's length, and the square lets it
    // start gently. For length 2 and stretch 0.1, a goal at 2.0 gives t = 0.5 and f = 1.025; from
    // 2.2 on f stays 1.1.
    const float t = std::clamp((d - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float f = 1.0f + stretch * t * t;
    local.m_X[b].t *= f;
    local.m_X[c].t *= f;
}

// Bends the middle joint until the end is as far from the top as the goal, then swings the top to
// point the end there.
void SolveTwoBoneLimb(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, int32_t c, const float4& goal,
                      float weight)
{
    const float4 incomingA = local.m_X[a].q;
    const float4 incomingB = local.m_X[b].q;

    // The middle bone keeps its twist, loses its first swing and keeps 90 % of the second.
    SetMuscleValues(skeleton, local, GetMuscleValues(skeleton, local, b) * float4(1.0f, 0.0f, 0.9f, 0.0f), b);
    SkeletonPoseComputeGlobal(skeleton, local, global, c, b);

    const float4 ta = global.m_X[a].t;
    const float4 tb = global.m_X[b].t;
    const float4 tc = global.m_X[c].t;
    const float l1 = length3(tb - ta);
    const float l2 = length3(tc - tb);
    if (l1 > 0.0f && l2 > 0.0f)
    {
        const float current = LimbAngle(l1, l2, length3(tc - ta));
        const float target = LimbAngle(l1, l2, length3(goal - ta));
        // A smaller inner angle means more bend, hence current minus target: going from 120 to 90
        // degrees turns the lower bone 30 degrees further.
        const float4 bend = AxisRotation(cross(tb - ta, tc - tb), current - target);
        global.m_X[b].q = normalize(qmul(bend, global.m_X[b].q));
        SkeletonPoseComputeLocalQ(skeleton, global, local, b, b);
    }
    local.m_X[b].q = BlendRotation(incomingB, local.m_X[b].q, weight);
    // The aim below must start from where the blended middle joint puts the end, not from the
    // fully solved position.
    SkeletonPoseComputeGlobal(skeleton, local, global, c, b);

    const float4 aim = QuaternionFromTo(global.m_X[c].t - global.m_X[a].t, goal - global.m_X[a].t);
    global.m_X[a].q = normalize(qmul(aim, global.m_X[a].q));
    SkeletonPoseComputeLocalQ(skeleton, global, local, a, a);
    const float4 solved = local.m_X[a].q;
    // The incoming share falls as a fourth power: at weight 0.5 it is 0.0625, so the top aims
    // almost fully while the middle is half blended. At weight 0 the incoming rotation returns.
    local.m_X[a].q = normalize(solved + (AlignedToHemisphere(incomingA, solved) - solved) * FourthPowerOfRest(weight));
}

// Turns the top about the top-to-end line, so the end stays in place while the middle joint swings
// towards the hint. m and n are the parts of middle and hint at right angles to that line; if
// either is 0 there is no direction to turn.
void SolveBendPlane(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, int32_t c, const float4& hint,
                    float weight, float threshold)
{
    const float4 ta = global.m_X[a].t;
    const float4 ab = global.m_X[b].t - ta;
    const float4 ac = global.m_X[c].t - ta;
    const float reach = length3(ac);
    if (reach == 0.0f)
        return;
    const float4 u = ac * (1.0f / reach);
    const float4 m = ab - u * dot3(ab, u);
    const float4 ah = hint - ta;
    const float4 n = ah - u * dot3(ah, u);
    const float lm = length3(m);
    const float ln = length3(n);
    if (lm == 0.0f || ln == 0.0f)
        return;
    const float e = threshold * (length3(ab) + length3(global.m_X[c].t - global.m_X[b].t));
    if (!(lm > e))
        return;
    // Fades in between e and 2e, so a limb that is almost straight does not snap round. For length
    // 2 and threshold 0.05, e is 0.1 and an offset of 0.15 gets half the weight.
    const float strength = lm > 2.0f * e ? weight : weight * (1.0f - (2.0f * e - lm) / e);
    const float4 axis = cross(m, n) * strength;
    // At strength 1 this turns m fully onto n. Strength scales the tangent of the half angle, so
    // 0.5 on a quarter turn gives about 53 degrees, not 45.
    const float4 turn = normalize(float4(axis.x, axis.y, axis.z, dot3(m, n) + lm * ln));
    global.m_X[a].q = normalize(qmul(turn, global.m_X[a].q));
    SkeletonPoseComputeLocalQ(skeleton, global, local, a, a);
}
} // namespace vudarav
