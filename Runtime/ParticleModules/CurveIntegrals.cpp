#include "Runtime/ParticleModules/CurveIntegrals.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>

namespace particlecurves
{
void Convert4(const ModuleSpaceConversion& m, float v[3][4])
{
    for (int k = 0; k < 4; ++k)
    {
        const float x = v[0][k], y = v[1][k], z = v[2][k];
        for (int a = 0; a < 3; ++a)
            v[a][k] = x * m.columns[0][a] + y * m.columns[1][a] + z * m.columns[2][a];
    }
}

void TransformBox(const Matrix4x4f& matrix, Vector3f& lo, Vector3f& hi)
{
    Matrix4x4f rotation = matrix;
    rotation[12] = rotation[13] = rotation[14] = 0.0f;
    const MinMaxAABB box = TransformMinMaxAABB(MinMaxAABB(lo, hi), rotation);
    lo = box.m_Min;
    hi = box.m_Max;
}

namespace
{
// Simpson's rule over [0, t] in 16 intervals: the rare curve of more than eight segments.
float NumericIntegral(const MinMaxCurve& curve, float t, float r, bool twice)
{
    constexpr int kIntervals = 16;
    const float h = t / kIntervals;
    float sum = 0.0f;
    for (int i = 0; i <= kIntervals; ++i)
    {
        const float s = h * float(i);
        // The double integral from 0 to t is the integral of (t - s) * f(s).
        const float f = curve.Evaluate(s, r) * (twice ? t - s : 1.0f);
        const float weight = (i == 0 || i == kIntervals) ? 1.0f : ((i & 1) != 0 ? 4.0f : 2.0f);
        sum += weight * f;
    }
    return sum * h / 3.0f;
}
} // namespace

CurveSetIntegrals::CurveSetIntegrals(const MinMaxCurve* const curves[3], bool twice) : m_Twice(twice)
{
    const MinMaxCurveMode mode = curves[0]->GetMode();
    // The two-segment integrals serve only a set whose three curves all have their fast form;
    // otherwise every curve takes the piecewise integral of its keys.
    bool allFast = true;
    for (int a = 0; a < 3; ++a)
        allFast = allFast && curves[a]->IsFastFormBuilt();
    for (int a = 0; a < 3; ++a)
    {
        m_Curves[a] = curves[a];
        const MinMaxCurve& c = *curves[a];
        // Read as the x curve's mode says (see particlekernels::EvaluateAxis4): constant modes
        // take the axis' own constants, curve modes its own curves, and an axis holding no
        // curve under an x curve its own constant.
        if (particlekernels::IsConstantMode(mode) || particlekernels::IsConstantMode(c.GetMode()))
            m_Form[a] = kConstant;
        else if (allFast)
        {
            m_Form[a] = kFast;
            m_Fast[a].Build(c);
            // A single x curve with every fast form built reads the max polynomial alone.
            if (mode == kMinMaxCurveCurve)
                m_Fast[a].min = m_Fast[a].max;
            if (twice)
                m_Fast[a].DoubleIntegrate();
            else
                m_Fast[a].Integrate();
        }
        else if (c.SupportsPiecewiseForm())
        {
            m_Form[a] = kPiecewise;
            m_Piecewise[a].Build(c);
            if (twice)
                m_Piecewise[a].DoubleIntegrate();
            else
                m_Piecewise[a].Integrate();
        }
        else
            m_Form[a] = kNumeric;
    }
}

void CurveSetIntegrals::Integral4(const float t[4], const float r[3][4], float out[3][4]) const
{
    const MinMaxCurveMode mode = m_Curves[0]->GetMode();
    for (int a = 0; a < 3; ++a)
    {
        const MinMaxCurve& c = *m_Curves[a];
        switch (m_Form[a])
        {
        case kConstant:
            for (int k = 0; k < 4; ++k)
            {
                float value = c.GetScalar();
                // Two constants, by x's mode or (under an x curve) by the axis' own.
                const MinMaxCurveMode constants = particlekernels::IsConstantMode(mode) ? mode : c.GetMode();
                if (constants == kMinMaxCurveTwoScalars)
                    value = c.GetMinScalar() + r[a][k] * (c.GetScalar() - c.GetMinScalar());
                out[a][k] = m_Twice ? value * t[k] * t[k] * 0.5f : value * t[k];
            }
            break;
        case kFast:
            for (int k = 0; k < 4; ++k)
            {
                const FastCurvePolynomial& hi = m_Fast[a].max;
                const FastCurvePolynomial& lo = m_Fast[a].min;
                const float h = m_Twice ? hi.EvaluateDoubleIntegral(t[k]) : hi.EvaluateIntegral(t[k]);
                const float l = m_Twice ? lo.EvaluateDoubleIntegral(t[k]) : lo.EvaluateIntegral(t[k]);
                out[a][k] = l + r[a][k] * (h - l);
            }
            break;
        case kPiecewise:
        {
            float h[4], l[4];
            if (m_Twice)
            {
                m_Piecewise[a].max.EvaluateDoubleIntegral4(t, h);
                m_Piecewise[a].min.EvaluateDoubleIntegral4(t, l);
            }
            else
            {
                m_Piecewise[a].max.EvaluateIntegral4(t, h);
                m_Piecewise[a].min.EvaluateIntegral4(t, l);
            }
            for (int k = 0; k < 4; ++k)
                out[a][k] = l[k] + r[a][k] * (h[k] - l[k]);
            break;
        }
        case kNumeric:
            for (int k = 0; k < 4; ++k)
                out[a][k] = NumericIntegral(c, t[k], r[a][k], m_Twice);
            break;
        }
    }
}
} // namespace particlecurves
