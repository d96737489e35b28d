// MinMaxCurve: the value source of every animatable particle setting: a constant, a curve over
// normalised time times a multiplier, or a per-particle random choice between two constants or
// two curves. Curve records (the curve and its scaled fast polynomial) are made on first use
// under the particles label. Evaluation and range queries only read; a change (reset, setter,
// load) happens on the main thread after the owning system's update work has completed.
#pragma once

#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include <cstdint>

enum MinMaxCurveMode : uint16_t
{
    kMinMaxCurveScalar = 0,     // scalar
    kMinMaxCurveCurve = 1,      // max curve(t) * scalar
    kMinMaxCurveTwoCurves = 2,  // between min curve(t) * scalar and max curve(t) * scalar by r
    kMinMaxCurveTwoScalars = 3, // between minScalar and scalar by r
};

class MinMaxCurve
{
public:
    // One curve and, behind it, its fast polynomial scaled by the multiplier.
    struct CurveRecord
    {
        AnimationCurve curve;
        FastCurvePolynomial polynomial;
    };

    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr int kSerializeVersion = 2;

    // The constant 1, no curve records.
    MinMaxCurve();
    ~MinMaxCurve();
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);

    // Mode and both constants; existing curves become flat, and the curve modes get the ramp
    // from (0, 0) to (1, 1). Returns the new fast-form flag.
    bool Reset(MinMaxCurveMode mode, float value);

    MinMaxCurveMode GetMode() const { return static_cast<MinMaxCurveMode>(m_State); }
    // Makes the records the mode uses and rebuilds the fast form.
    void SetMode(MinMaxCurveMode mode);
    float GetScalar() const { return m_Scalar; }
    void SetScalar(float value);
    float GetMinScalar() const { return m_MinScalar; }
    void SetMinScalar(float value);
    bool IsFastFormBuilt() const { return m_FastForm; }

    // The records, made on first use (a new record holds the flat curve of its constant).
    AnimationCurve& GetOrCreateMaxCurve();
    AnimationCurve& GetOrCreateMinCurve();
    const AnimationCurve* GetMaxCurve() const { return m_MaxCurve != nullptr ? &m_MaxCurve->curve : nullptr; }
    const AnimationCurve* GetMinCurve() const { return m_MinCurve != nullptr ? &m_MinCurve->curve : nullptr; }
    const FastCurvePolynomial* GetMaxPolynomial() const { return m_MaxCurve != nullptr ? &m_MaxCurve->polynomial : nullptr; }
    const FastCurvePolynomial* GetMinPolynomial() const { return m_MinCurve != nullptr ? &m_MinCurve->polynomial : nullptr; }

    // Builds the fast polynomials of the curves the mode uses and stores whether all of them
    // qualify (false for the constant modes). Call after editing a curve.
    bool RebuildFastForm();
    // Constant modes, or every used curve within the piecewise form's eight segments.
    bool SupportsPiecewiseForm() const;

    // The value at normalised time t with random factor r in [0, 1].
    float Evaluate(float t, float r) const;
    void Evaluate4(const float t[4], const float r[4], float out[4]) const;

    // (minimum, maximum) over t in [0, 1] of the value, its integral and its double integral.
    FloatRange FindValueRange() const;
    FloatRange FindIntegralRange() const;
    FloatRange FindDoubleIntegralRange() const;

    // "MinMaxCurve" version 2: "minMaxState", align, "scalar", "minScalar", "maxCurve",
    // "minCurve". Both curves are always written; reads fill only the records the mode uses.
    // Defined for the six binary back ends.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    CurveRecord* CreateRecord(float constant) const;
    void FreeRecords();
    float EvaluateCurve(const CurveRecord* record, float t) const;

    CurveRecord* m_MinCurve;
    CurveRecord* m_MaxCurve;
    float m_Scalar;
    float m_MinScalar;
    uint16_t m_State;
    bool m_FastForm;
};

// A whole MinMaxCurve in one polynomial form: the max member and, in mode TwoCurves, the min
// member (otherwise a copy of the max).
struct MinMaxFastPolynomials
{
    FastCurvePolynomial max;
    FastCurvePolynomial min;

    // The curve's fast form must be built.
    void Build(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
};

struct MinMaxPiecewisePolynomials
{
    PiecewiseCurvePolynomial max;
    PiecewiseCurvePolynomial min;

    // The curve must support the piecewise form.
    void Build(const MinMaxCurve& curve);
    void Integrate();
    void DoubleIntegrate();
};
