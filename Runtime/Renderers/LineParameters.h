// The shared, copy-on-write parameters of a line (and of a trail): width along the line, colour
// gradient, corner and cap vertex counts, alignment and texture mode. Geometry jobs read a
// record through their own reference while the main thread may change its owner; owners write
// only a record nobody else holds (Unshare copies it first). Any thread may read and release.
#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <type_traits>

enum LineAlignment : int32_t
{
    kLineAlignView = 0,      // the ribbon faces the camera
    kLineAlignTransformZ = 1, // the ribbon lies in the XY plane of the transform
};

enum LineTextureMode : int32_t
{
    kLineTextureStretch = 0,
    kLineTextureTile = 1,
    kLineTextureDistributePerSegment = 2,
    kLineTextureRepeatPerSegment = 3,
};

class LineParameters : public ThreadSharedObject
{
public:
    static constexpr int32_t kMaxCornerOrCapVertices = 90;

    // Count 1, defaults, under label (the owner's; Release names it again).
    static LineParameters* Create(MemLabelIdentifier label);
    // The record itself when its caller holds the only reference; otherwise a copy (count 1)
    // while the caller's reference on the original is released.
    static LineParameters* Unshare(LineParameters* parameters);
    void Release() { ThreadSharedObject::Release(m_Label); }

    void ResetToDefaults();
    // Width below 0 or NaN to 0, corner and cap vertex counts into [0, 90].
    void Clamp();

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(widthMultiplier, "widthMultiplier");
        transfer.Transfer(widthCurve, "widthCurve");
        transfer.Transfer(colorGradient, "colorGradient");
        transfer.Transfer(numCornerVertices, "numCornerVertices");
        transfer.Transfer(numCapVertices, "numCapVertices");
        transfer.Transfer(alignment, "alignment");
        transfer.Transfer(textureMode, "textureMode");
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
            if (transfer.StoredVersionAtMost(1))
            {
                // Version 1 kept two widths and two colours.
                float startWidth = 1.0f, endWidth = 1.0f;
                Color32 startColor(255, 255, 255, 255), endColor(255, 255, 255, 255);
                transfer.Transfer(startWidth, "startWidth");
                transfer.Transfer(endWidth, "endWidth");
                transfer.Transfer(startColor, "m_StartColor");
                transfer.Transfer(endColor, "m_EndColor");
                SetFromWidths(startWidth, endWidth);
                SetFromColors(&startColor, 2);
            }
    }

    // Old data's widths: the multiplier is the larger width when above 1 (else 1) and the curve
    // runs from the start to the end width over it.
    void SetFromWidths(float startWidth, float endWidth);
    // Old data's colours: count keys of colour and alpha spread evenly over [0, 1].
    void SetFromColors(const Color32* colors, int count);

    // The first gradient key (colour key 0's RGB, alpha key 0's alpha).
    void SetStartColor(const ColorRGBA& color);
    // The last keys, the gradient first completed to two colour and two alpha keys (the second
    // at time 1).
    void SetEndColor(const ColorRGBA& color);

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = kLineAlignView;
    int32_t textureMode = kLineTextureStretch;

private:
    explicit LineParameters(MemLabelIdentifier label);
    LineParameters(const LineParameters& other, MemLabelIdentifier label);
    ~LineParameters() override = default;
    friend class ThreadSharedObject;

    MemLabelIdentifier m_Label;
};
