// What the velocity and force modules share: the module-space conversion of four vectors, the
// displacement box turned by a matrix, and the single or double integrals over normalised age
// of a three-curve set (x rules the mode), built once per call on the stack and evaluated four
// particles at a time for batch rebuilds.
#pragma once

#include "Runtime/ParticleSystem/MinMaxCurve.h"

struct ModuleSpaceConversion;
class Matrix4x4f;
struct Vector3f;

namespace particlecurves
{
// v := M * v for four vectors stored by axis.
void Convert4(const ModuleSpaceConversion& m, float v[3][4]);
// The box (lo, hi) through the matrix without its translation.
void TransformBox(const Matrix4x4f& matrix, Vector3f& lo, Vector3f& hi);

class CurveSetIntegrals
{
public:
    // The integrals of x, y and z from age 0; twice: the double integrals.
    CurveSetIntegrals(const MinMaxCurve* const curves[3], bool twice);

    // The integrals at four normalised ages, each axis between its min and max entries by its
    // random values (constants: the exact c * t or c * t^2 / 2).
    void Integral4(const float t[4], const float r[3][4], float out[3][4]) const;

private:
    enum Form
    {
        kConstant,   // c * t (or c * t^2 / 2) of the lerped constants
        kFast,       // the two-segment polynomials
        kPiecewise,  // up to eight segments
        kNumeric,    // a curve of more segments: integrated by Simpson's rule
    };
    const MinMaxCurve* m_Curves[3];
    MinMaxFastPolynomials m_Fast[3];
    MinMaxPiecewisePolynomials m_Piecewise[3];
    Form m_Form[3];
    bool m_Twice;
};
} // namespace particlecurves
