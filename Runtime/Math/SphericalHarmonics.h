// SphericalHarmonicsL2: order-2 real spherical harmonics of an RGB signal (27 floats, nine per
// channel in the order r, g, b), accumulated from ambient colours and directional lights and
// packed into the seven shader constants. Plain value; no shared state.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"

class SphericalHarmonicsL2
{
public:
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 27;

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddAmbient(const ColorRGBA& color);
    // direction is a unit vector.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color);
    // A for r, g, b; B for r, g, b; C: the order of the "orvex_SHAr" ... "orvex_SHC" constants.
    void GetShaderConstants(Vector4f out[7]) const;

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    // Serialized as "SphericalHarmonicsL2": "sh[ 0]" ... "sh[26]" ("float" each).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kSerializedFieldNames[i]);
    }
    static const char* const kSerializedFieldNames[kFloatCount];

    float sh[kFloatCount];
};
