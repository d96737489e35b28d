/*
 * Computes how far a clip moves its character in one step and which part of the root transform
 * stays in the pose. Both times become a cycle position and a whole-cycle count; the motion is
 * then read from the motion curves or, failing those, from the root curves with the bake options
 * applied. The step's delta is taken between the two resulting transforms and carried across loop
 * boundaries. Mirroring, velocities and foot speeds build on that delta, so the numbered steps
 * depend on their order. Results go only into the MotionOutput, and nothing is kept between calls.
 */
#include "Runtime/AnimationEvaluation/ClipRootMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vudarav
{
namespace rootmotion_detail
{
// Reads seven consecutive channels as translation x, y, z and quaternion x, y, z, w. A channel
// without a curve gives 0, or 1 for w, so a wholly unbound group comes out as the identity.
template<class ValueOf>
xform GroupX(const ClipMuscleConstant& constant, int first, ValueOf valueOf)
{
    float lanes[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[first + i];
        lanes[i] = index == -1 ? (i == 6 ? 1.0f : 0.0f) : valueOf(index);
    }
    return xform(float4(lanes[0], lanes[1], lanes[2], 0.0f), normalize(float4(lanes[3], lanes[4], lanes[5], lanes[6])),
                 float4(1.0f, 1.0f, 1.0f, 1.0f));
}

// One bound channel is enough: a group with only a translation x curve counts as present.
bool AnyChannel(const ClipMuscleConstant& constant, int first)
{
    for (int i = 0; i < 7; ++i)
        if (constant.m_IndexArray[first + i] != -1)
            return true;
    return false;
}

// The rotation about +Y left of q once its tilt (the turn taking +Y onto q's +Y) is removed.
float4 YawOnly(const float4& q)
{
    const float4 up(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 tilt = QuaternionFromTo(up, rotate(q, up));
    float4 t = qmul(conj(tilt), q);
    // The tilt already accounts for where q sends +Y, so the remainder maps +Y to itself and its x
    // and z are zero but for rounding.
    t.x = 0.0f;
    t.z = 0.0f;
    return normalize(t);
}

// P composed with itself k times (k ≥ 0), by squaring.
xform RigidPower(const xform& p, uint32_t k)
{
    xform result;
    xform base(p.t, p.q, float4(1.0f, 1.0f, 1.0f, 1.0f));
    // For k = 5 (binary 101) the result takes P, the base becomes P² and then P⁴, and the result
    // takes P⁴, giving P⁵. With k = 0 the loop is skipped and the identity is returned.
    while (k != 0)
    {
        if (k & 1u)
            result = MulRigid(result, base);
        base = MulRigid(base, base);
        k >>= 1;
    }
    return result;
}

// Works on the tangent form of a rotation: with x and z cleared only a turn about Y is left, and
// with y cleared too there is no rotation at all.
float4 RotationOnlyY(float4 tangent, bool keepY)
{
    tangent.x = 0.0f;
    tangent.z = 0.0f;
    if (!keepY)
        tangent.y = 0.0f;
    return tangent;
}

struct CyclePoint
{
    float position;
    int32_t whole;
};

// The sign test uses the input's current time even when the previous time is passed in, so both
// ends of a step are converted under the same setting.
CyclePoint Cycle(const ClipMuscleConstant& constant, const ClipInput& input, float time)
{
    CyclePoint point;
    ComputeClipTime(constant.m_LoopTime, input.m_Time < 0.0f, time, 0.0f, 1.0f, constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed,
                    point.position, point.whole);
    return point;
}

// Takes each axis as 2·atan(component / w) and divides the length by dt, which must not be zero. A
// 60° turn about Y in 0.5 s gives 1.047 / 0.5, about 2.09 radians per second.
float FootAngularSpeed(const float4& q, float dt)
{
    float w = q.w;
    // At a half turn w reaches zero; holding it at least 1e-6 from zero, with its sign kept,
    // avoids the division by zero.
    if (std::fabs(w) < 1e-6f)
        w = w < 0.0f ? -1e-6f : 1e-6f;
    const float4 v(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f);
    return length3(v) / dt;
}
} // namespace rootmotion_detail

using namespace rootmotion_detail;

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyChannel(constant, kMotionChannel);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyChannel(constant, kRootChannel);
}

xform GetClipGroupX(const ClipMuscleConstant& constant, const float* values, int first)
{
    return GroupX(constant, first, [values](int32_t index) { return values[index]; });
}

// The deltas are indexed by the same output positions as the sampled values, so the delta array
// must cover each position the group's channels name.
xform GetClipGroupStartX(const ClipMuscleConstant& constant, int first)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    return GroupX(constant, first, [deltas](int32_t index) { return deltas[index].m_Start; });
}

xform GetClipGroupStopX(const ClipMuscleConstant& constant, int first)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    return GroupX(constant, first, [deltas](int32_t index) { return deltas[index].m_Stop; });
}

// Reflects across the YZ plane: a yaw of 30° becomes -30°, a turn about X is unchanged, and
// mirroring twice restores the input.
xform MirrorX(const xform& x)
{
    return xform(float4(-x.t.x, x.t.y, x.t.z, x.t.w), float4(x.q.x, -x.q.y, -x.q.z, x.q.w), x.s);
}

// The two value arrays must be the clip's samples at the previous and the current time of the
// input, since positions and cycle counts are derived from those times separately.
void ComputeClipRootMotion(const ClipMuscleConstant& constant, const ClipInput& input, const float* previousValues, const float* currentValues,
                           MotionOutput& output, bool humanoid)
{
    // Done before the early return, so a clip without any root motion still leaves a defined
    // output.
    ResetMotionOutput(output);
    const bool motionCurves = HasMotionCurves(constant);
    if (!motionCurves && !HasRootCurves(constant) && !humanoid)
        return;

    // 2. Cycle positions and whole cycles of both times.
    const CyclePoint previousCycle = Cycle(constant, input, input.m_PreviousTime);
    const CyclePoint currentCycle = Cycle(constant, input, input.m_Time);

    // 3. The root group and, for humanoid clips, the feet goals at both times.
    const xform previousRoot = GetClipGroupX(constant, previousValues, kRootChannel);
    const xform currentRoot = GetClipGroupX(constant, currentValues, kRootChannel);
    const int leftFootGroup = kGoalChannel + 7 * human::kLeftFootGoal;
    const int rightFootGroup = kGoalChannel + 7 * human::kRightFootGoal;
    xform previousLeft, previousRight, currentLeft, currentRight;
    if (humanoid)
    {
        previousLeft = GetClipGroupX(constant, previousValues, leftFootGroup);
        previousRight = GetClipGroupX(constant, previousValues, rightFootGroup);
        currentLeft = GetClipGroupX(constant, currentValues, leftFootGroup);
        currentRight = GetClipGroupX(constant, currentValues, rightFootGroup);
    }

    // 4. The motion source.
    xform start, stop, previous, current;
    // Motion curves win over root curves and are used as they are; the bake options below touch
    // root-curve motion only.
    if (motionCurves)
    {
        start = GetClipGroupStartX(constant, kMotionChannel);
        stop = GetClipGroupStopX(constant, kMotionChannel);
        previous = GetClipGroupX(constant, previousValues, kMotionChannel);
        current = GetClipGroupX(constant, currentValues, kMotionChannel);
    }
    else
    {
        start = GetClipGroupStartX(constant, kRootChannel);
        stop = GetClipGroupStopX(constant, kRootChannel);
        // These are copies: previousRoot and currentRoot keep their tilt and height, and step 6
        // uses them to find what the baking left out of the motion.
        previous = previousRoot;
        current = currentRoot;

        // 5. Bake options of root-curve motion.
        start.q = YawOnly(start.q);
        stop.q = YawOnly(stop.q);
        previous.q = YawOnly(previous.q);
        current.q = YawOnly(current.q);

        if (humanoid && constant.m_HeightFromFeet)
        {
            const xform unitGoal0(constant.m_DeltaPose.m_GoalArray[0].m_X.t, constant.m_DeltaPose.m_GoalArray[0].m_X.q, float4(1, 1, 1, 1));
            const xform unitGoal1(constant.m_DeltaPose.m_GoalArray[1].m_X.t, constant.m_DeltaPose.m_GoalArray[1].m_X.q, float4(1, 1, 1, 1));
            const xform startLeft = mul(constant.m_StartX, constant.m_LeftFootStartX);
            const xform startRight = mul(constant.m_StartX, constant.m_RightFootStartX);
            // Feet are stored for the clip's start only, so the stop feet are rebuilt by placing
            // the start feet under the stop root and taking out the delta pose's goal transform.
            const xform stopLeft = mul(mul(constant.m_StopX, constant.m_LeftFootStartX), InverseRigid(unitGoal0));
            const xform stopRight = mul(mul(constant.m_StopX, constant.m_RightFootStartX), InverseRigid(unitGoal1));
            auto footY = [](const xform& root, const xform& foot) { return (root.t + rotate(root.q, foot.t)).y; };
            // The height becomes the lowest of root and feet: a root at 1.0 with feet at 0.10 and
            // 0.15 gives 0.10. All four transforms get the same treatment so that their
            // differences stay comparable.
            start.t.y = std::fmin(start.t.y, std::fmin(startLeft.t.y, startRight.t.y));
            stop.t.y = std::fmin(stop.t.y, std::fmin(stopLeft.t.y, stopRight.t.y));
            current.t.y = std::fmin(current.t.y, std::fmin(footY(currentRoot, currentLeft), footY(currentRoot, currentRight)));
            previous.t.y = std::fmin(previous.t.y, std::fmin(footY(previousRoot, previousLeft), footY(previousRoot, previousRight)));
        }

        // With the flag set the start height is taken out, so the start lands on m_Level: start
        // 0.9 and level 0.2 give an offset of -0.7. With it clear the level is simply added,
        // giving 1.1.
        const float yOffset = constant.m_Level - (constant.m_KeepOriginalPositionY ? start.t.y : 0.0f);
        const float4 offset = constant.m_KeepOriginalPositionXZ ? float4(-start.t.x, yOffset, -start.t.z, 0.0f) : float4(0.0f, yOffset, 0.0f, 0.0f);
        start.t += offset;
        stop.t += offset;
        current.t += offset;
        previous.t += offset;

        // The factor is π/180, so the stored offset is in degrees: 90 becomes about 1.5708.
        float4 orientation = QuaternionFromTangent(float4(0.0f, HalfAngleTangent(constant.m_OrientationOffsetY * 0.017453292f), 0.0f, 0.0f));
        // Cancelling the start's yaw makes start.q equal to the plain offset, with the other three
        // measured from it. It has to be folded in before start.q is overwritten below.
        if (constant.m_KeepOriginalOrientation)
            orientation = normalize(qmul(orientation, conj(start.q)));
        start.q = normalize(qmul(orientation, start.q));
        stop.q = normalize(qmul(orientation, stop.q));
        current.q = normalize(qmul(orientation, current.q));
        previous.q = normalize(qmul(orientation, previous.q));

        // Making a component equal in all four transforms removes it from the motion; step 6 then
        // finds its change in the pose instead.
        if (constant.m_LoopBlendOrientation)
            stop.q = current.q = previous.q = start.q;
        if (constant.m_LoopBlendPositionY)
            stop.t.y = current.t.y = previous.t.y = start.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            stop.t.x = current.t.x = previous.t.x = start.t.x;
            stop.t.z = current.t.z = previous.t.z = start.t.z;
            output.m_PivotWeight = 0.0f;
        }
        else
            output.m_PivotWeight = 1.0f;
    }

    // 6. What stays in the pose, relative to the motion; the feet in motion space.
    xform rootX = InvMulRigid(current, currentRoot);
    // Chosen so that motion times rootX gives back the sampled root: whatever the motion lacks,
    // such as tilt or a baked height, ends up here.
    xform previousRootX = InvMulRigid(previous, previousRoot);
    if (humanoid)
    {
        currentLeft = mul(rootX, currentLeft);
        currentRight = mul(rootX, currentRight);
        previousLeft = mul(previousRootX, previousLeft);
        previousRight = mul(previousRootX, previousRight);
    }

    // 7. The loop pose error spread over the cycle.
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        const xform startMismatch = InvMulRigid(start, constant.m_StartX);
        const xform stopMismatch = InvMulRigid(stop, constant.m_StopX);
        // Satisfies stopMismatch · error = startMismatch, so applying the full error at the end of
        // the cycle brings the pose root back to its offset at the start.
        const xform error = InvMulRigid(stopMismatch, startMismatch);
        auto correct = [&](xform& x, float p) {
            // The translation must use x.q before the next line turns it. At position 0 nothing is
            // added; at 0.5 an error of 0.02 adds 0.01.
            x.t += rotate(x.q, error.t * p);
            x.q = qmul(x.q, WeightedRotation(error.q, p));
        };
        correct(previousRootX, previousCycle.position);
        correct(rootX, currentCycle.position);
        if (humanoid)
        {
            auto correctFoot = [&](xform& foot, int goal, float p) {
                const xform& g = constant.m_DeltaPose.m_GoalArray[goal].m_X;
                foot = MulRigid(foot, xform(g.t * p, WeightedRotation(g.q, p), float4(1.0f, 1.0f, 1.0f, 1.0f)));
            };
            correctFoot(currentLeft, human::kLeftFootGoal, currentCycle.position);
            correctFoot(currentRight, human::kRightFootGoal, currentCycle.position);
            correctFoot(previousLeft, human::kLeftFootGoal, previousCycle.position);
            correctFoot(previousRight, human::kRightFootGoal, previousCycle.position);
        }
    }

    // 8. The step's delta transform, carried over the loop boundaries.
    xform delta;
    xform motionX = current;
    if (constant.m_LoopTime)
    {
        // Widened first, because the difference of two 32-bit counts can exceed 32 signed bits.
        const int64_t cycles = static_cast<int64_t>(currentCycle.whole) - previousCycle.whole;
        xform carried = current;
        if (cycles != 0)
        {
            const bool backward = (cycles < 0) != (input.m_Speed < 0.0f);
            // stop · start⁻¹ moves a transform on by one cycle, and its inverse moves it back.
            // With start z = 0 and stop z = 2, a step from 1.8 over the boundary to 0.2 is carried
            // to 2.2, so the delta is 0.4 and not -1.6.
            const xform perCycle = backward ? MulRigid(start, InverseRigid(stop)) : MulRigid(stop, InverseRigid(start));
            carried = MulRigid(RigidPower(perCycle, static_cast<uint32_t>(std::min<int64_t>(std::llabs(cycles), 0xFFFFFFFF))), current);
        }
        delta = xform(rotate(conj(previous.q), carried.t - previous.t) * SafeReciprocal(previous.s), qmul(conj(previous.q), carried.q),
                      float4(1.0f, 1.0f, 1.0f, 1.0f));
        if (input.m_AccumulateCycles)
        {
            // Here the count is measured from cycle zero, not from the previous time: with the
            // same clip, whole = 3 puts a current z of 0.2 at 6.2, and whole = -1 puts it at -1.8.
            const bool negative = currentCycle.whole < 0;
            const xform perCycle = negative ? MulRigid(start, InverseRigid(stop)) : MulRigid(stop, InverseRigid(start));
            motionX = MulRigid(RigidPower(perCycle, static_cast<uint32_t>(std::llabs(static_cast<int64_t>(currentCycle.whole)))), current);
        }
    }
    else if (input.m_Time != input.m_PreviousTime)
        delta = InvMulRigid(previous, current);

    // Without a loop and with equal times, delta is still the identity here. Root-curve motion
    // keeps at most its yaw, while motion curves keep their full rotation.
    float4 tangent = QuaternionTangent(delta.q);
    if (!motionCurves)
    {
        tangent = RotationOnlyY(tangent, !constant.m_LoopBlendOrientation);
        // Baked axes were already made equal, so this clears only what rounding left in the
        // carried transform.
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0f;
            delta.t.z = 0.0f;
        }
    }
    delta.q = QuaternionFromTangent(tangent);

    // 9. Mirror.
    if (humanoid && (constant.m_Mirror != input.m_Mirror))
    {
        // Mirrored only after the delta is complete, so the loop arithmetic above works in the
        // clip's own sides throughout.
        delta = MirrorX(delta);
        current = MirrorX(current);
        motionX = MirrorX(motionX);
        start = MirrorX(start);
        stop = MirrorX(stop);
        rootX = MirrorX(rootX);
        // The feet in the frames the mirrored pose gives its foot goals (HumanPoseMirror): the
        // avatar step carries those goals by these feet's deltas.
        const xform left = currentLeft, previousLeftCopy = previousLeft;
        // Each foot is built from the opposite one, and this line overwrites the left foot the
        // next line needs, hence the copies.
        currentLeft = MirrorGoalX(currentRight, human::kLeftFootGoal);
        currentRight = MirrorGoalX(left, human::kRightFootGoal);
        previousLeft = MirrorGoalX(previousRight, human::kLeftFootGoal);
        previousRight = MirrorGoalX(previousLeftCopy, human::kRightFootGoal);
    }

    // 10. Delta time and velocities.
    const float speed = std::fabs(input.m_Speed);
    // Input times are fractions of the clip: going from 0.5 to 0.75 in a 2 s clip is 0.5 s at
    // speed 1 and 0.25 s at speed 2 or -2. At speed 0 the result is 0, which also skips the feet
    // in step 12.
    output.m_DeltaTime = speed != 0.0f ? (input.m_Time - input.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / speed : 0.0f;
    SetMotionVelocitiesFromDelta(output, delta);

    // 11. The transforms.
    output.m_RootX = rootX;
    if (input.m_RelativeToStart)
    {
        // Measured from the start transform, the start itself becomes the identity.
        output.m_MotionX = InvMulRigid(start, motionX);
        output.m_MotionStartX = xform();
        output.m_MotionStopX = InvMulRigid(start, stop);
    }
    else
    {
        output.m_MotionX = motionX;
        output.m_MotionStartX = start;
        output.m_MotionStopX = stop;
    }

    // 12. The feet.
    if (humanoid && output.m_DeltaTime != 0.0f)
    {
        const float dt = output.m_DeltaTime;
        // Delta brings the current foot into the previous step's motion frame before the two are
        // compared. A planted foot thus yields no movement: the body advances 0.1 while the foot
        // slips back 0.1 relative to it.
        output.m_LeftFootDeltaX = InvMulRigid(previousLeft, MulRigid(delta, currentLeft));
        output.m_RightFootDeltaX = InvMulRigid(previousRight, MulRigid(delta, currentRight));
        output.m_LeftFootSpeedT = length3(output.m_LeftFootDeltaX.t) / dt;
        output.m_RightFootSpeedT = length3(output.m_RightFootDeltaX.t) / dt;
        output.m_LeftFootSpeedQ = FootAngularSpeed(output.m_LeftFootDeltaX.q, dt);
        output.m_RightFootSpeedQ = FootAngularSpeed(output.m_RightFootDeltaX.q, dt);
    }
}
} // namespace vudarav
