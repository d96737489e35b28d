/*
 * Shares twist between neighbouring limb bones, and bends a posed human towards a look-at target
 * and limb goals. Local rotations are the result; global ones are working values, refreshed along
 * a chain before they are read, because a turn leaves those below it stale. The common step is to
 * set a global rotation and derive the local one from it. The solve runs clamp, body, head, eyes,
 * limb positions and then goal rotations, each stage building on the pose left by the one before.
 * The twist steps overwrite the global rotation above their chain, so globals need recomputing
 * afterwards.
 */
#include "Runtime/AnimationEvaluation/HumanIK.h"

#include "Runtime/AnimationEvaluation/HumanRetarget.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"

#include <algorithm>
#include <cmath>

namespace vudarav
{
namespace humanik_detail
{
using namespace human;

// Null when the node has no axes, that is, an id that is negative or past the axes array. The node
// index itself must be valid.
const Axes* IKAxesOfNode(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}
// Identity stands in for missing axes, so products with the result leave the bone's own rotation
// unchanged.
float4 PostQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = IKAxesOfNode(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : QuaternionIdentity();
}
float4 PreQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = IKAxesOfNode(skeleton, node);
    return axes != nullptr ? axes->m_PreQ : QuaternionIdentity();
}
// Makes the globals computed below the node relative to its parent, so the twist steps do not
// depend on the pose above. The parent's true global rotation is lost until it is recomputed; a
// root node needs no change.
void IdentityAboveNode(const Skeleton& skeleton, SkeletonPose& global, int32_t node)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent >= 0)
        global.m_X[parent].q = QuaternionIdentity();
}
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A bone's turn of the look-at pass: its global rotation turned by the delta, its local
// rotation derived from it, the globals below recomputed down to the head.
void ApplyTurn(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t head, const float4& delta)
{
    // Multiplying from the left turns the bone about the global axes.
    global.m_X[node].q = normalize(qmul(delta, global.m_X[node].q));
    SkeletonPoseComputeLocalQ(skeleton, global, local, node, node);
    // The eyes pass -1 here, since no later look-at turn reads anything below them.
    if (head >= 0)
        SkeletonPoseComputeGlobal(skeleton, local, global, head, node);
}

struct Eyes
{
    const Human& human;
    const Skeleton& skeleton;
    int32_t head, left, right;

    // The head's rotation taken into its axes frame, whose negative y axis is the look direction.
    float4 HeadFrame(const SkeletonPose& global) const { return normalize(qmul(global.m_X[head].q, PostQ(skeleton, head))); }
    float4 EyePoint(const SkeletonPose& global) const
    {
        const xform& h = global.m_X[head];
        // With either eye missing, the head's own position serves as the eye point.
        if (left < 0 || right < 0)
            return xyz0(h.t);
        const SkeletonPose& reference = *human.m_SkeletonPose;
        // The eyes' reference translations are used as offsets in the head's space, so the point
        // follows the head's scale and rotation but not the current eye pose.
        const float4 middle = (reference.m_X[left].t + reference.m_X[right].t) * 0.5f;
        return xyz0(h.t + rotate(h.q, h.s * middle));
    }
};

// Removing the pre and post rotations leaves the turn in the bone's axes frame, where the x
// tangent is the tangent of half the twist. The result is in degrees and unsigned: a tangent of
// 0.5 gives 2 * atan(0.5), about 53.13.
float TwistAngle(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4 l = normalize(qmul(qmul(conj(PreQ(skeleton, node)), local.m_X[node].q), PostQ(skeleton, node)));
    return std::fabs(2.0f * std::atan(QuaternionTangent(l).x)) * 57.29578f;
}
} // namespace humanik_detail

using namespace humanik_detail;

// Scales the parent's twist by the fraction and lets the child absorb the difference. With 0.5, a
// twist muscle of 0.6 becomes 0.3. Nothing changes if either bone is missing or the parent has no
// axes; the child may lack them.
void TwistSolve(const Human& h, SkeletonPose& local, SkeletonPose& global, int32_t parentBone, int32_t childBone, float fraction)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    const int32_t p = HumanBoneNode(h, parentBone);
    const int32_t c = HumanBoneNode(h, childBone);
    if (p < 0 || c < 0 || IKAxesOfNode(skeleton, p) == nullptr)
        return;
    IdentityAboveNode(skeleton, global, p);
    SkeletonPoseComputeGlobalQ(skeleton, local, global, c, p);
    // Taken before the parent changes; this is the orientation the child must end with.
    const float4 keep = global.m_X[c].q;
    const float4 incoming = local.m_X[p].q;
    float4 muscles = GetMuscleValues(skeleton, local, p);
    muscles.x *= fraction;
    SetMuscleValues(skeleton, local, muscles, p);
    local.m_X[p].q = normalize(local.m_X[p].q);
    // Rebuilding the rotation from muscles can shift the bone's direction; this turns the axis
    // back to where it pointed, so the child joint stays in place.
    AlignBoneAxis(skeleton, incoming, local.m_X[p].q, p);
    SkeletonPoseComputeGlobalQ(skeleton, local, global, c, p);
    // Writing the old orientation back over the recomputed one makes the derived local rotation
    // carry the twist the parent gave up.
    global.m_X[c].q = keep;
    SkeletonPoseComputeLocalQ(skeleton, global, local, c, c);
}

void DistributeTwist(const Human& h, SkeletonPose& local, SkeletonPose& global)
{
    // In each limb the lower pair comes before the upper one. In the other order, the twist an
    // upper arm hands to the lower arm would be shared out again and partly reach the hand.
    const struct
    {
        int32_t parent, child;
        float fraction;
    } pairs[] = {
        { kLeftLowerArm, kLeftHand, h.m_ForeArmTwist },    { kLeftUpperArm, kLeftLowerArm, h.m_ArmTwist },
        { kRightLowerArm, kRightHand, h.m_ForeArmTwist },  { kRightUpperArm, kRightLowerArm, h.m_ArmTwist },
        { kLeftLowerLeg, kLeftFoot, h.m_LegTwist },        { kLeftUpperLeg, kLeftLowerLeg, h.m_UpperLegTwist },
        { kRightLowerLeg, kRightFoot, h.m_LegTwist },      { kRightUpperLeg, kRightLowerLeg, h.m_UpperLegTwist },
    };
    for (const auto& pair : pairs)
        TwistSolve(h, local, global, pair.parent, pair.child, pair.fraction);
}

// Finds the point the frame now looks at, at the target's distance along the negative axis, and
// turns it onto the target as seen from the pivot. With pivot and eye at the origin, an identity
// frame, axis y and target (2, 0, 0), that point is (0, -2, 0) and full weight turns 90 degrees.
// Weight 0.5 gives about 53.13 degrees, not 45, because only the quaternion's vector part is
// scaled.
float4 LookAtDelta(const float4& pivot, const float4& eye, const float4& frame, const float4& axis, const float4& target, float weight)
{
    const float d = length3(target - eye);
    const float4 look = eye - rotate(frame, axis * d);
    return WeightedRotation(QuaternionFromTo(xyz0(look - pivot), xyz0(target - pivot)), weight);
}

// The hint is the position of the limb's middle joint, or zero if that bone is missing. For legs
// it is moved along the foot frame's negative y axis by a quarter of the human's scale.
float4 ComputeGoalHint(const Human& h, const SkeletonPose& global, int32_t goal)
{
    const GoalBones& bones = GetGoalBones(goal);
    const int32_t middle = HumanBoneNode(h, bones.middle);
    if (middle < 0)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float4 position = xyz0(global.m_X[middle].t);
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return position;
    const int32_t foot = HumanBoneNode(h, bones.end);
    if (foot < 0)
        return position;
    const float4 frame = normalize(qmul(global.m_X[foot].q, PostQ(*h.m_Skeleton, foot)));
    return position - xyz0(rotate(frame, float4(0.0f, 1.0f, 0.0f, 0.0f))) * (0.25f * h.m_Scale);
}

void TransferLimbTwist(const Human& h, SkeletonPose& local, SkeletonPose& global, int32_t m, int32_t e, int iterations, float threshold)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    // The middle bone can only take the twist about its own bone axis: without axes its incoming
    // direction could not be restored, and turning it would pull the limb off its position goal.
    if (IKAxesOfNode(skeleton, m) == nullptr)
        return;
    IdentityAboveNode(skeleton, global, m);
    SkeletonPoseComputeGlobalQ(skeleton, local, global, e, m);
    const float4 keep = global.m_X[e].q;
    const float4 incoming = local.m_X[m].q;
    float previous = 0.0f;
    for (int i = 0; i < iterations; ++i)
    {
        const float angle = TwistAngle(skeleton, local, e);
        // The angle is in degrees. Growth ends the loop only from the third pass on, because the
        // first pass resets both bones and may change the angle either way.
        if (angle < threshold || (i >= 2 && angle > previous))
            break;
        previous = angle;
        if (i == 0)
        {
            // With this rotation the pre and post parts cancel in TwistAngle, so both bones start
            // from zero twist.
            local.m_X[m].q = normalize(qmul(PreQ(skeleton, m), conj(PostQ(skeleton, m))));
            local.m_X[e].q = normalize(qmul(PreQ(skeleton, e), conj(PostQ(skeleton, e))));
        }
        else
        {
            float4 muscles = GetMuscleValues(skeleton, local, e);
            muscles.x = 0.0f;
            SetMuscleValues(skeleton, local, muscles, e);
        }
        SkeletonPoseComputeGlobalQ(skeleton, local, global, e, m);
        const float4 v = global.m_X[e].q;
        // keep * conj(v) is the turn that would bring the end bone back to its kept orientation.
        // It can be applied to the middle bone's local rotation because the parent's global
        // rotation is identity here.
        local.m_X[m].q = normalize(qmul(qmul(keep, conj(v)), local.m_X[m].q));
        // Restoring the bone axis leaves only the twist part of that turn in the middle bone, so
        // the end joint does not move; the end bone takes up the rest below.
        AlignBoneAxis(skeleton, incoming, local.m_X[m].q, m);
        SkeletonPoseComputeGlobalQ(skeleton, local, global, e, m);
        global.m_X[e].q = keep;
        SkeletonPoseComputeLocalQ(skeleton, global, local, e, e);
    }
}

// The desired rotation is global, so the parent's global rotation must be current on entry.
// Afterwards the rotation above the middle bone may have been replaced by identity.
void SetGoalRotation(const Human& h, const float4& desired, int32_t goal, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    const GoalBones& bones = GetGoalBones(goal);
    const int32_t node = HumanBoneNode(h, bones.goal);
    if (node < 0)
        return;
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : QuaternionIdentity();
    local.m_X[node].q = normalize(qmul(conj(parentQ), desired));
    const int32_t middle = HumanBoneNode(h, bones.middle);
    const int32_t end = HumanBoneNode(h, bones.end);
    if (middle >= 0 && end >= 0)
        TransferLimbTwist(h, local, global, middle, end, 1, 0.05f);
}

// The look-at weights are x for the clamp, y for the body, z for the head and w for the eyes. The
// globals must match the locals on entry, since the look-at part reads them before computing any.
void SolveLookAtAndGoals(const Human& h, HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    const float4 w(Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y), Clamp01(pose.m_LookAtWeight.z), Clamp01(pose.m_LookAtWeight.w));
    const Eyes eyes{ h, skeleton, HumanBoneNode(h, kHead), HumanBoneNode(h, kLeftEye), HumanBoneNode(h, kRightEye) };
    float4 target = xyz0(pose.m_LookAtPosition);
    const float4 up(0.0f, 1.0f, 0.0f, 0.0f);
    if (eyes.head >= 0)
    {
        if (w.x > 0.0f)
        {
            const float4 e = eyes.EyePoint(global);
            const float d = length3(target - e);
            const float4 v = -rotate(eyes.HeadFrame(global), up * d);
            float4 r = QuaternionFromTo(v, target - e);
            // q and -q are the same rotation; a non-negative w makes the comparison with c one of
            // half angles up to 90 degrees.
            if (r.w < 0.0f)
                r = -r;
            float s, c;
            // c is the cosine of half the allowed angle: a clamp of 0.5 allows 90 degrees, so c is
            // about 0.707, and a clamp of 1 gives c = 1.
            SinCos((1.0f - w.x) * 180.0f * 0.017453292f * 0.5f, s, c);
            if (r.w < c)
            {
                // Reached only when c exceeds a non-negative r.w, so the divisor is positive. With
                // a clamp of 1 and a target 90 degrees away, t is 0.293, the vector part shrinks
                // from 0.707 to 0.5 and rw is 1, which puts the new target at atan(2), about 63.4
                // degrees. The quaternion is not unit length, so the target's distance changes
                // too.
                const float t = (c - r.w) / c;
                const float4 u(r.x * (1.0f - t), r.y * (1.0f - t), r.z * (1.0f - t), 0.0f);
                const float rw = c + (1.0f - c) * t;
                const float4 uv = cross(u, v);
                target = e + v + uv * (2.0f * rw) + cross(u, uv) * 2.0f;
            }
        }
        if (w.y > 0.0f)
        {
            const bool chest = HumanBoneNode(h, kChest) >= 0;
            const bool upperChest = HumanBoneNode(h, kUpperChest) >= 0;
            const struct
            {
                // A bone takes half the weight if the next one up exists, leaving the remainder to
                // it. With all three and w.y = 1, the spine takes about half, the chest half of
                // what remains and the upper chest the rest.
                int32_t bone;
                float weight;
            } turns[] = { { kSpine, chest ? 0.5f * w.y : w.y }, { kChest, upperChest ? 0.5f * w.y : w.y }, { kUpperChest, w.y } };
            for (const auto& turn : turns)
            {
                const int32_t node = HumanBoneNode(h, turn.bone);
                if (node < 0)
                    continue;
                const float4 delta = LookAtDelta(xyz0(global.m_X[node].t), xyz0(global.m_X[eyes.head].t), eyes.HeadFrame(global), up, target, turn.weight);
                ApplyTurn(skeleton, local, global, node, eyes.head, delta);
            }
        }
        if (w.z > 0.0f)
        {
            if (const int32_t neck = HumanBoneNode(h, kNeck); neck >= 0)
                ApplyTurn(skeleton, local, global, neck, eyes.head,
                          LookAtDelta(xyz0(global.m_X[neck].t), eyes.EyePoint(global), eyes.HeadFrame(global), up, target, 0.5f * w.z));
            // The eye point lies off the head's pivot, so one turn does not aim exactly; each pass
            // measures the remaining error again. The weight is squared: w.z = 0.5 gives 0.25 per
            // pass.
            for (int pass = 0; pass < 3; ++pass)
                ApplyTurn(skeleton, local, global, eyes.head, eyes.head,
                          LookAtDelta(xyz0(global.m_X[eyes.head].t), eyes.EyePoint(global), eyes.HeadFrame(global), up, target, w.z * w.z));
        }
        if (w.w > 0.0f)
            for (int32_t eye : { eyes.left, eyes.right })
            {
                if (eye < 0)
                    continue;
                const float4 position = xyz0(global.m_X[eye].t);
                const float4 frame = normalize(qmul(global.m_X[eye].q, PostQ(skeleton, eye)));
                // Pivot and eye coincide, so one turn is enough. LookAtDelta looks along the
                // negated axis, which makes this the positive x axis of the eye's frame.
                ApplyTurn(skeleton, local, global, eye, -1, LookAtDelta(position, position, frame, float4(-1.0f, 0.0f, 0.0f, 0.0f), target, w.w));
            }
    }
    const int32_t hips = HumanBoneNode(h, kHips);
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const GoalBones& bones = GetGoalBones(g);
        const int32_t top = HumanBoneNode(h, bones.top), middle = HumanBoneNode(h, bones.middle), end = HumanBoneNode(h, bones.end);
        if (hips < 0 || top < 0 || middle < 0 || end < 0)
            continue;
        if (goal.m_WeightT > 0.0f)
        {
            const float weight = Clamp01(goal.m_WeightT);
            // The look-at turns refreshed the globals only down to the head, so those of the arms
            // may be stale until this.
            SkeletonPoseComputeGlobal(skeleton, local, global, end, hips);
            const float4 endPosition = xyz0(global.m_X[end].t);
            const float4 goalPosition = xyz0(goal.m_X.t);
            // The stretch aims at the weighted position, while the two-bone solver gets the full
            // goal and applies the weight itself.
            const float4 aim = endPosition + (goalPosition - endPosition) * weight;
            const float stretch = g < kLeftHandGoal ? h.m_LegStretch : h.m_ArmStretch;
            StretchLimb(local, global, top, middle, end, aim, weight * stretch);
            // The solver must see the limb as the stretch left it.
            SkeletonPoseComputeGlobal(skeleton, local, global, end, top);
            SolveTwoBoneLimb(skeleton, local, global, top, middle, end, goalPosition, weight);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            SkeletonPoseComputeGlobal(skeleton, local, global, end, top);
            SolveBendPlane(skeleton, local, global, top, middle, end, xyz0(goal.m_HintT), Clamp01(goal.m_HintWeightT), 0.05f);
        }
    }
    // Rotations wait until all the limbs are placed, because bending a limb would turn its end
    // again.
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f) || hips < 0)
            continue;
        const int32_t node = HumanBoneNode(h, GetGoalBones(g).goal);
        if (node < 0)
            continue;
        // Starting again from the hips also replaces the identity rotation that an earlier goal's
        // twist step may have left in the globals.
        SkeletonPoseComputeGlobal(skeleton, local, global, node, hips);
        const float4 post = PostQ(skeleton, node);
        const float4 current = normalize(qmul(global.m_X[node].q, post));
        float4 wanted = goal.m_X.q;
        // Flipping to the same hemisphere makes the blend take the shorter way round.
        if (dot(wanted, current) < 0.0f)
            wanted = -wanted;
        const float4 aim = normalize(current + (wanted - current) * Clamp01(goal.m_WeightR));
        // The goal rotation is given in the bone's axes frame, like current, so the post rotation
        // is taken off again to get the bone's own rotation.
        SetGoalRotation(h, normalize(qmul(aim, conj(post))), g, local, global);
    }
}
} // namespace vudarav
