// Matrix3x3f: a column-major 3x3 float matrix (element (row r, column c) at index c*3 + r),
// acting on column vectors. Plain value type, safe on any thread.
#pragma once

#include "Runtime/Math/Vector.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    // Nine floats in memory (column-major) order.
    constexpr Matrix3x3f(float m00, float m10, float m20, float m01, float m11, float m21, float m02, float m12, float m22)
        : m_Data{ m00, m10, m20, m01, m11, m21, m02, m12, m22 } {}
    // The upper-left 3x3 of a 4x4 matrix.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(
            Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
            Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
            Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& Transpose();
    // this = this * other.
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    // False for a singular matrix, which then becomes all zeros.
    bool Invert();
    // Invert, then transpose whatever Invert produced; returns Invert's result.
    bool InvertTranspose();

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};
