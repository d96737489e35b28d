/*
 * Blends root motion under a mask and converts between velocities and per-step deltas. A weighted
 * mix has a fixed order: ClearMotionOutputForAccumulation once, AccumulateMotionOutput for each
 * input, then NormalizeMotionOutput with the sum of the weights, because the quaternions are plain
 * sums until that last call. LerpMotionOutput instead blends one source straight into a finished
 * destination. The masked operations derive their Gate from the flags and mask they are given, so
 * a mix must pass the same ones throughout.
 */
#include "Runtime/AnimationEvaluation/MotionOutput.h"

#include <algorithm>

namespace vudarav
{
namespace motionoutput_detail
{
// Which parts of a motion output an operation touches.
struct Gate
{
    bool main = false;     // velocities, gravity weight and the four main transforms
    bool target = false;   // target X
    bool leftFoot = false;
    bool rightFoot = false;
    bool pivot = false;
};

// Generic motion alone opens the main group and ignores the mask. Humanoid motion tests the root
// bit for main and target and the goals for the feet, but opens the pivot untested, so a mask with
// just the left foot goal yields leftFoot and pivot. With both flags false no group is open.
Gate GateFor(bool generic, bool humanoid, const HumanPoseMask& mask)
{
    Gate gate;
    if (!generic && !humanoid)
        return gate;
    gate.main = generic || mask.Test(human::kMaskRootIndex);
    if (!humanoid)
        return gate;
    gate.target = mask.Test(human::kMaskRootIndex);
    gate.leftFoot = HumanPoseMaskHasLeftFootGoal(mask);
    gate.rightFoot = HumanPoseMaskHasRightFootGoal(mask);
    gate.pivot = true;
    return gate;
}

// Adds without normalising, so q is no rotation until NormalizeMotionOutput has run. The source is
// first brought to the destination's hemisphere, since q and -q are the same rotation but would
// cancel in a sum. The scale is not accumulated.
void AccumulateX(xform& destination, const xform& source, float weight)
{
    destination.t += source.t * weight;
    destination.q += AlignedToHemisphere(source.q, destination.q) * weight;
}

// Normalises after each blend, so the result can be used at once; unlike AccumulateX it blends the
// scale too.
void LerpX(xform& destination, const xform& source, float factor)
{
    destination.t = destination.t + (source.t - destination.t) * factor;
    destination.q = normalize(destination.q + (AlignedToHemisphere(source.q, destination.q) - destination.q) * factor);
    destination.s = destination.s + (source.s - destination.s) * factor;
}

template<class Operation>
void ForEachMainX(MotionOutput& output, Operation operation)
{
    operation(output.m_RootX);
    operation(output.m_MotionX);
    operation(output.m_MotionStartX);
    operation(output.m_MotionStopX);
}
// The feet the gate lets through: their transforms combined, their speeds the larger of both.
template<class CombineX>
void CombineFeet(MotionOutput& destination, const MotionOutput& source, const Gate& gate, CombineX combine)
{
    if (gate.leftFoot)
    {
        combine(destination.m_LeftFootDeltaX, source.m_LeftFootDeltaX);
        // Speeds ignore the blend weight: 1 and 3 combine to 3 whether the source counts 0.1 or
        // 0.9.
        destination.m_LeftFootSpeedT = std::max(destination.m_LeftFootSpeedT, source.m_LeftFootSpeedT);
        destination.m_LeftFootSpeedQ = std::max(destination.m_LeftFootSpeedQ, source.m_LeftFootSpeedQ);
    }
    if (gate.rightFoot)
    {
        combine(destination.m_RightFootDeltaX, source.m_RightFootDeltaX);
        destination.m_RightFootSpeedT = std::max(destination.m_RightFootSpeedT, source.m_RightFootSpeedT);
        destination.m_RightFootSpeedQ = std::max(destination.m_RightFootSpeedQ, source.m_RightFootSpeedQ);
    }
}
} // namespace motionoutput_detail

using namespace motionoutput_detail;

void ResetMotionOutput(MotionOutput& output)
{
    output = MotionOutput();
}

void ClearMotionOutputForAccumulation(MotionOutput& output)
{
    // Saved across the reset, which would set it to 0 and with it the deltas derived from the
    // velocities.
    const float deltaTime = output.m_DeltaTime;
    output = MotionOutput();
    output.m_DeltaTime = deltaTime;
    const float4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    // The sums must start from zero quaternions; any other start value would enter the mix as an
    // extra, unweighted input.
    ForEachMainX(output, [&](xform& x) { x.q = zero; });
    output.m_LeftFootDeltaX.q = zero;
    output.m_RightFootDeltaX.q = zero;
    output.m_TargetX.q = zero;
}

// Fields outside the gate keep the destination's values, and m_DeltaTime is not copied under any
// gate.
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    const Gate gate = GateFor(generic, humanoid, mask);
    if (gate.main)
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
        destination.m_RootX = source.m_RootX;
        destination.m_MotionX = source.m_MotionX;
        destination.m_MotionStartX = source.m_MotionStartX;
        destination.m_MotionStopX = source.m_MotionStopX;
    }
    if (gate.target)
        destination.m_TargetX = source.m_TargetX;
    if (gate.leftFoot)
    {
        destination.m_LeftFootDeltaX = source.m_LeftFootDeltaX;
        destination.m_LeftFootSpeedT = source.m_LeftFootSpeedT;
        destination.m_LeftFootSpeedQ = source.m_LeftFootSpeedQ;
    }
    if (gate.rightFoot)
    {
        destination.m_RightFootDeltaX = source.m_RightFootDeltaX;
        destination.m_RightFootSpeedT = source.m_RightFootSpeedT;
        destination.m_RightFootSpeedQ = source.m_RightFootSpeedQ;
    }
    if (gate.pivot)
        destination.m_PivotWeight = source.m_PivotWeight;
}

void AccumulateMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask,
                            float weight)
{
    const Gate gate = GateFor(generic, humanoid, mask);
    if (gate.main)
    {
        destination.m_Velocity += source.m_Velocity * weight;
        destination.m_AngularVelocity += source.m_AngularVelocity * weight;
        destination.m_GravityWeight += source.m_GravityWeight * weight;
        AccumulateX(destination.m_RootX, source.m_RootX, weight);
        AccumulateX(destination.m_MotionX, source.m_MotionX, weight);
        AccumulateX(destination.m_MotionStartX, source.m_MotionStartX, weight);
        AccumulateX(destination.m_MotionStopX, source.m_MotionStopX, weight);
    }
    if (gate.target)
        AccumulateX(destination.m_TargetX, source.m_TargetX, weight);
    CombineFeet(destination, source, gate, [weight](xform& x, const xform& s) { AccumulateX(x, s, weight); });
    if (gate.pivot)
        destination.m_PivotWeight += source.m_PivotWeight * weight;
}

// Weights that sum to less than 1 are topped up with the identity rotation: at 0.6 the fill adds
// 0.4 to w, and at 0 a cleared quaternion becomes the identity. Velocities and translations stay
// as summed and so shrink with the missing weight, while the gravity and pivot weights are divided
// into averages.
void NormalizeMotionOutput(MotionOutput& output, bool generic, bool humanoid, const HumanPoseMask& mask, float weightSum)
{
    const Gate gate = GateFor(generic, humanoid, mask);
    const float4 fill(0.0f, 0.0f, 0.0f, std::clamp(1.0f - weightSum, 0.0f, 1.0f));
    auto complete = [&](xform& x) { x.q = normalize(x.q + fill); };
    if (gate.main)
    {
        if (weightSum > 0.0f)
            output.m_GravityWeight /= weightSum;
        ForEachMainX(output, complete);
    }
    if (gate.target)
        complete(output.m_TargetX);
    if (gate.leftFoot)
        complete(output.m_LeftFootDeltaX);
    if (gate.rightFoot)
        complete(output.m_RightFootDeltaX);
    if (gate.pivot && weightSum > 0.0f)
        output.m_PivotWeight /= weightSum;
}

void LerpMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask,
                      float factor)
{
    // A full factor differs from a lerp: the foot speeds are replaced instead of taking the
    // larger, and a factor above 1 cannot overshoot.
    if (factor >= 1.0f)
    {
        CopyMotionOutput(destination, source, generic, humanoid, mask);
        return;
    }
    const Gate gate = GateFor(generic, humanoid, mask);
    auto lerp = [factor](float& v, float s) { v = v + (s - v) * factor; };
    if (gate.main)
    {
        destination.m_Velocity = destination.m_Velocity + (source.m_Velocity - destination.m_Velocity) * factor;
        destination.m_AngularVelocity = destination.m_AngularVelocity + (source.m_AngularVelocity - destination.m_AngularVelocity) * factor;
        lerp(destination.m_GravityWeight, source.m_GravityWeight);
        LerpX(destination.m_RootX, source.m_RootX, factor);
        LerpX(destination.m_MotionX, source.m_MotionX, factor);
        LerpX(destination.m_MotionStartX, source.m_MotionStartX, factor);
        LerpX(destination.m_MotionStopX, source.m_MotionStopX, factor);
    }
    if (gate.target)
        LerpX(destination.m_TargetX, source.m_TargetX, factor);
    CombineFeet(destination, source, gate, [factor](xform& x, const xform& s) { LerpX(x, s, factor); });
    if (gate.pivot)
        lerp(destination.m_PivotWeight, source.m_PivotWeight);
}

float4 GetMotionDeltaPosition(const MotionOutput& output)
{
    return output.m_Velocity * output.m_DeltaTime;
}

float4 GetMotionDeltaRotation(const MotionOutput& output)
{
    const float4 a = xyz0(output.m_AngularVelocity * output.m_DeltaTime);
    const float angle = length3(a);
    if (angle == 0.0f)
        return QuaternionIdentity();
    float s, c;
    SinCos(angle * 0.5f, s, c);
    const float4 axis = a * (s / angle);
    return float4(axis.x, axis.y, axis.z, c);
}

xform GetMotionDeltaX(const MotionOutput& output)
{
    return xform(GetMotionDeltaPosition(output), GetMotionDeltaRotation(output), float4(1.0f, 1.0f, 1.0f, 1.0f));
}

// Undoes GetMotionDeltaX for translation and rotation; m_DeltaTime must be set first, and a step
// of 0 gives zero velocities. A delta of y = 0.479, w = 0.878 over 0.5 has r = 0.479 and angle 1,
// so y becomes 0.479 · 1 / (0.479 · 0.5) = 2.
void SetMotionVelocitiesFromDelta(MotionOutput& output, const xform& delta)
{
    const float dt = output.m_DeltaTime;
    output.m_Velocity = dt != 0.0f ? xyz0(delta.t) * (1.0f / dt) : float4(0.0f, 0.0f, 0.0f, 0.0f);
    // r below serves as the sine of half the angle, which holds only for a unit quaternion.
    const float4 q = normalize(delta.q);
    const float r = length3(q);
    if (r == 0.0f || dt == 0.0f)
    {
        output.m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // 2·atan(r / sqrt(1 − r²)), that is 2·asin(r); the sign of w is not used.
    const float rest = std::max(1.0f - r * r, 0.0f);
    // At r = 1 the quotient would divide by zero, so the half turn is given directly.
    const float angle = rest > 0.0f ? 2.0f * AtanPolynomial(r / std::sqrt(rest)) : 3.1415927f;
    output.m_AngularVelocity = xyz0(q) * (angle / (r * dt));
}
} // namespace vudarav
