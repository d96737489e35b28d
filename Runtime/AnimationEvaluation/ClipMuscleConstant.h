// The muscle clip constant an animation clip is evaluated from (ClipMuscleConstant): the
// clip's delta pose, start, stop and feet transforms, its baked curves (Clip), timing and loop
// settings, the humanoid channel index and each curve's start, stop and reference values.
// Fields in their stored order with their defaults, and the field list every back end runs
// (class version 3; the safe read repairs versions 1 and 2); read-only once built.
#pragma once

#include "Runtime/AnimationEvaluation/Clip.h"
#include "Runtime/AnimationEvaluation/HumanPose.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"

namespace vudarav
{
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_Start, "m_Start");
        t.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float4 m_AverageSpeed = float4(0.0f, 0.0f, 0.0f, 0.0f);
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    // The clip output position of each humanoid channel, -1 when the clip has no such curve.
    int32_t m_IndexArray[kHumanoidChannelCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    static constexpr int kSerializeVersion = 3;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_DeltaPose, "m_DeltaPose");
        t.Transfer(m_StartX, "m_StartX");
        t.Transfer(m_StopX, "m_StopX");
        t.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        t.Transfer(m_RightFootStartX, "m_RightFootStartX");
        t.TransferFloat3(m_AverageSpeed, "m_AverageSpeed");
        t.Transfer(m_Clip, "m_Clip");
        t.Transfer(m_StartTime, "m_StartTime");
        t.Transfer(m_StopTime, "m_StopTime");
        t.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        t.Transfer(m_Level, "m_Level");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        t.TransferStaticArray(m_IndexArray, "m_IndexArray");
        t.TransferArray(m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
        t.TransferArray(m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
        t.Transfer(m_Mirror, "m_Mirror");
        t.Transfer(m_LoopTime, "m_LoopTime");
        t.Transfer(m_LoopBlend, "m_LoopBlend");
        // Version 1 had no loop-time flag of its own: looping followed the loop blend.
        if (t.StoredVersionAtMost(1))
            m_LoopTime = m_LoopBlend;
        t.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        t.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        t.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        t.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
        t.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        t.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        t.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        t.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        t.Align();
        // Version 2 lacked three channels before entry 52: the later entries move up by three.
        if (t.StoredVersionAtMost(2))
            for (int k = kHumanoidChannelCount - 1; k >= 52; --k)
                m_IndexArray[k] = m_IndexArray[k - 3];
    }
};
} // namespace vudarav
