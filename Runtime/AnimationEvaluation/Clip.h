// The baked curves of a clip (Clip): a streamed part (per-key cubic polynomials in a
// time-ordered stream of 32-bit words), a dense part (frames sampled at a fixed rate) and a
// constant part (one value per curve), with the value constant that binds them. Fields in
// their stored order with their defaults, and the field list every back end runs; read-only
// once built, shared by every playable.
#pragma once

#include "Runtime/AnimationEvaluation/ValueArray.h"

namespace vudarav
{
// The key stream: frames of (time as float, key count K ≥ 1, K keys of (curve index, a, b,
// c, d)), times strictly ascending; a frame occupies 8 + 20·K bytes.
struct StreamedClip
{
    uint32_t m_DataCount = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_DataCount, data, "data");
        t.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArrayCount = 0;
    OffsetPtr<float> m_SampleArray; // m_FrameCount frames of m_CurveCount values

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_FrameCount, "m_FrameCount");
        t.Transfer(m_CurveCount, "m_CurveCount");
        t.Transfer(m_SampleRate, "m_SampleRate");
        t.Transfer(m_BeginTime, "m_BeginTime");
        t.TransferArray(m_SampleArrayCount, m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClip
{
    uint32_t m_DataCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_DataCount, data, "data");
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_StreamedClip, "m_StreamedClip");
        t.Transfer(m_DenseClip, "m_DenseClip");
        t.Transfer(m_ConstantClip, "m_ConstantClip");
        t.Transfer(m_Binding, "m_Binding");
    }
};
} // namespace vudarav
