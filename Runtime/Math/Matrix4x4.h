// Matrix4x4f: the engine's column-major 4x4 float matrix (element (row r, column c) at index
// c*4 + r; columns 0-2 the basis, column 3 the translation) acting on column vectors, so a
// product A*B applies B first. Construction, products, inverses, projections and the array
// kernels. No operation allocates, locks or logs; all are safe on any thread.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class Matrix3x3f;

enum TransformType : int32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    // Sixteen floats in memory (column-major) order.
    explicit constexpr Matrix4x4f(const float (&columnMajor)[16])
        : m_Data{}
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = columnMajor[i];
    }
    // The 3x3 in the upper left, zero translation, m(3,3) = 1.
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // Affine transforms (row 3 ignored): point with translation, direction without.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(
            m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
            m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
            m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(
            m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    // Construction: each overwrites all sixteen elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTranslationRotation(const Vector3f& pos, const Quaternionf& q);
    Matrix4x4f& SetTranslationRotationScale(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);
    // The inverse of SetTranslationRotation for a unit q.
    Matrix4x4f& SetTranslationRotationInverse(const Vector3f& pos, const Quaternionf& q);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // The SetFrustum matrix with the vertical bounds given top first.
    Matrix4x4f& SetFrustumTopBottom(float left, float right, float top, float bottom, float zNear, float zFar);

    // this = this * other.
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& other);
    Matrix4x4f& Transpose();
    // this = this * T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    // this = this * S(s).
    Matrix4x4f& ScaleColumns(const Vector3f& s);
    // Rebuilds a projection for new clip planes.
    void AdjustDepthRange(float oldNear, float newNear, float newFar);
    // Full determinant, summed in double.
    float GetDeterminant() const;

    // General inverse by Gauss-Jordan elimination; only an exactly zero pivot fails, and then
    // the destination is all zeros. source and destination may be the same matrix.
    static bool InvertFull(const Matrix4x4f& source, Matrix4x4f& destination);
    // Inverse of a matrix whose row 3 is (0, 0, 0, 1); all zeros and false when the squared
    // determinant is below 1e-25. source and destination must differ.
    static bool InvertAffine(const Matrix4x4f& source, Matrix4x4f& destination);

    // Serialized as sixteen "float" fields "e00" ... "e33" in row-by-row name order ("eRC" is
    // row R, column C), although memory is column-major.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kSerializedFieldNames[row * 4 + column]);
    }
    static const char* const kSerializedFieldNames[16];

    static const Matrix4x4f identity;
};

static_assert(sizeof(Matrix4x4f) == 64);

// result = a * b; result must not overlap a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result);
// Affine product of the 3x4 parts; row 3 of the result is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& result);
void CopyMatrix4x4f(const float* source, float* destination);
// destination = transpose(source), distinct buffers.
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// result[i] = a[i] * b[i].
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
// result[i] = (base * a[i]) * b[i].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);

inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&a, &b, &result);
    return result;
}

// Scale classification of a world matrix (the engine passes tolerance 1e-5).
TransformType ComputeTransformType(const Matrix4x4f& m, float tolerance);
// Every element differs by at most tolerance.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);

// out[i] = upper 3x3 of m times in[i]; count <= 0 does nothing.
void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// Strided forms: only the 12 bytes of each Vector3f are read and written.
void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count);
void TransformPointArrayStrided(const Matrix4x4f& m, const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count);
