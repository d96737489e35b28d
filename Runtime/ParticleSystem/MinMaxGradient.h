// MinMaxGradient: the colour source of the particle modules: a constant colour, a gradient over
// normalised time, or a per-particle random choice between two colours, between two gradients,
// or along one gradient. Gradient records are made on first use under the particles label and
// kept until the value goes. Evaluation only reads; changes happen on the main thread after the
// owning system's update work has completed.
#pragma once

#include "Runtime/Math/Gradient.h"

#include <cstdint>

enum MinMaxGradientMode : uint16_t
{
    kMinMaxGradientSingleColor = 0,
    kMinMaxGradientSingleGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomFromGradient = 4,
};

// The optimized forms of the gradients a mode uses.
struct OptimizedMinMaxGradient
{
    OptimizedGradient max;
    OptimizedGradient min;
};

class MinMaxGradient
{
public:
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr int kSerializeVersion = 2;

    // White, mode SingleColor, no gradient records.
    MinMaxGradient();
    ~MinMaxGradient();
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);

    // Both colours white, existing gradients back to the default, then SetMode.
    void Reset(MinMaxGradientMode mode);
    // Stores the mode and makes the records it uses (modes 1, 3 and 4 the max gradient, mode 3
    // also the min gradient).
    void SetMode(MinMaxGradientMode mode);
    MinMaxGradientMode GetMode() const { return static_cast<MinMaxGradientMode>(minMaxState); }

    Gradient& GetOrCreateMaxGradient();
    Gradient& GetOrCreateMinGradient();
    const Gradient* GetMaxGradient() const { return m_MaxGradient; }
    const Gradient* GetMinGradient() const { return m_MinGradient; }

    // Modes 1 and 4 build the max gradient's form, mode 3 both; other modes leave out as it is.
    void BuildOptimizedGradients(OptimizedMinMaxGradient& out) const;

    // Four particles' colours at four times with four random factors, the variant chosen by the
    // (max, min) gradients' step modes once per batch.
    template<bool kMaxSteps, bool kMinSteps>
    void Evaluate4(const float times[4], const float randoms[4], Color32 out[4]) const;
    // Picks the variant from the gradients' modes.
    void Evaluate4(const float times[4], const float randoms[4], Color32 out[4]) const;

    // "MinMaxGradient" version 2: "minMaxState", align, "minColor", "maxColor", "maxGradient",
    // "minGradient". Both gradients are always written; reads fill only the records the mode
    // uses. Defined for the six binary back ends.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBA minColor;
    ColorRGBA maxColor;
    uint16_t minMaxState;

private:
    void FreeRecords();

    Gradient* m_MinGradient;
    Gradient* m_MaxGradient;
};
