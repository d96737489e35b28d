/*
 * Builds, combines, inverts and classifies column-major 4x4 matrices that act on column vectors,
 * so in a product the right-hand factor applies first. Translation therefore sits in elements 12
 * to 14. The setters overwrite the matrix and return it for chaining, often starting from a
 * simpler setter and then patching a few elements, which makes their order matter. Full products
 * go through one four-lane kernel, while the affine variants skip the bottom row and assume it is
 * 0, 0, 0, 1. Functions differ in whether the output may be one of the inputs, so check that
 * before passing the same matrix twice.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace matrix4x4_detail
{
// Four-float registers through the compiler's vector extension, so the kernels are the same
// code on x86-64 and arm64: one matrix column per register, multiply and add by broadcast lanes.
typedef float Float4 __attribute__((vector_size(16)));

// Copying through memcpy means p needs no 16-byte alignment, which dereferencing a Float4 pointer
// would demand.
inline Float4 Load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store(float* p, Float4 v) { std::memcpy(p, &v, sizeof(v)); }

// result column j = sum over k of a.column(k) * b(k, j), k in order 0..3.
inline void Multiply(const float* a, const float* b, float* result)
{
    // All of a is in registers before the first store, and column j of b is used up before column
    // j of the result is written. The result may therefore be exactly a or b, though not a partial
    // overlap.
    const Float4 c0 = Load(a);
    const Float4 c1 = Load(a + 4);
    const Float4 c2 = Load(a + 8);
    const Float4 c3 = Load(a + 12);
    for (int j = 0; j < 4; ++j)
    {
        const float* bj = b + j * 4;
        Float4 r = c0 * bj[0];
        r += c1 * bj[1];
        r += c2 * bj[2];
        r += c3 * bj[3];
        Store(result + j * 4, r);
    }
}

// Signed permutations of (0, 1, 2, 3) for the determinant's 24 products.
struct Permutation
{
    // p[r] is the column taken from row r.
    int8_t p[4];
    int8_t sign;
};

// The sign is 1 for an even number of swaps and -1 for an odd one. For example { 1, 0, 2, 3 } is
// one swap from the identity and contributes -(m01 * m10 * m22 * m33).
constexpr Permutation kPermutations[24] = {
    { { 0, 1, 2, 3 }, 1 }, { { 0, 1, 3, 2 }, -1 }, { { 0, 2, 1, 3 }, -1 }, { { 0, 2, 3, 1 }, 1 },
    { { 0, 3, 1, 2 }, 1 }, { { 0, 3, 2, 1 }, -1 }, { { 1, 0, 2, 3 }, -1 }, { { 1, 0, 3, 2 }, 1 },
    { { 1, 2, 0, 3 }, 1 }, { { 1, 2, 3, 0 }, -1 }, { { 1, 3, 0, 2 }, -1 }, { { 1, 3, 2, 0 }, 1 },
    { { 2, 0, 1, 3 }, 1 }, { { 2, 0, 3, 1 }, -1 }, { { 2, 1, 0, 3 }, -1 }, { { 2, 1, 3, 0 }, 1 },
    { { 2, 3, 0, 1 }, 1 }, { { 2, 3, 1, 0 }, -1 }, { { 3, 0, 1, 2 }, -1 }, { { 3, 0, 2, 1 }, 1 },
    { { 3, 1, 0, 2 }, 1 }, { { 3, 1, 2, 0 }, -1 }, { { 3, 2, 0, 1 }, -1 }, { { 3, 2, 1, 0 }, 1 },
};

constexpr float kPI = 3.1415927f;

constexpr float kIdentityData[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
} // namespace matrix4x4_detail

constinit const Matrix4x4f Matrix4x4f::identity(matrix4x4_detail::kIdentityData);

// The second digit runs fastest, so entry i is named by i / 4 and i % 4: entry 6 is "e12". Element
// storage runs down the columns instead, with m_Data[1] at row 1, column 0.
const char* const Matrix4x4f::kSerializedFieldNames[16] = {
    "e00", "e01", "e02", "e03",
    "e10", "e11", "e12", "e13",
    "e20", "e21", "e22", "e23",
    "e30", "e31", "e32", "e33",
};

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    std::memcpy(m_Data, matrix4x4_detail::kIdentityData, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    for (int r = 0; r < 3; ++r)
    {
        // The vectors become columns, so the matrix sends (1, 0, 0) to x.
        Get(r, 0) = x[r];
        Get(r, 1) = y[r];
        Get(r, 2) = z[r];
    }
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    for (int c = 0; c < 3; ++c)
    {
        // Here the vectors become rows. For orthonormal axes that is the inverse of SetBasis: it
        // sends x back to (1, 0, 0).
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // Must come before the position is stored, because SetBasis clears the whole matrix.
    SetBasis(x, y, z);
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslationRotation(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslationRotationScale(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    for (int r = 0; r < 3; ++r)
    {
        // Scaling whole columns is a product with the scale on the right, so a point is scaled
        // along its own axes first, then rotated, then moved.
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    m_Data[12] = pos.x;
    m_Data[13] = pos.y;
    m_Data[14] = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslationRotationInverse(const Vector3f& pos, const Quaternionf& q)
{
    // Negating x, y and z gives the inverse rotation only for a unit quaternion. Translating
    // afterwards multiplies on the right, so a point p becomes the inverse rotation of (p - pos).
    QuaternionToMatrix(Quaternionf(-q.x, -q.y, -q.z, q.w), *this);
    Translate(-pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Each pair of bounds must differ, since the extents are divisors. The view looks down
    // negative z: with zNear 1 and zFar 3, the depth row is -1 * z - 2, taking z = -1 to -1 and z
    // = -3 to 1.
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = zFar - zNear;
    Get(0, 0) = 2.0f / dx;
    Get(0, 3) = -(left + right) / dx;
    Get(1, 1) = 2.0f / dy;
    Get(1, 3) = -(bottom + top) / dy;
    Get(2, 2) = -2.0f / dz;
    Get(2, 3) = -(zNear + zFar) / dz;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    // Half the field of view in radians: 90 degrees gives 45 / 360 * 2 * pi, about 0.785, whose
    // cotangent is 1.
    const float halfAngle = ((fovyDegrees * 0.5f) / 360.0f) * 2.0f * matrix4x4_detail::kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Has to follow SetPerspectiveCotan, which clears the matrix and puts the plain cotangent
    // here. With 90 degrees and aspect 2 the element ends as 0.5.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    // Negative when zFar is beyond zNear. The -1 in the bottom row makes w equal -z, so with zNear
    // 1 and zFar 3 a point at z = -3 gets depth -2 * -3 - 3 = 3 and w = 3, which divides to 1; z =
    // -1 divides to -1.
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    const float dx = right - left;
    const float dy = top - bottom;
    const float dz = zFar - zNear;
    Get(0, 0) = 2.0f * zNear / dx;
    // Zero for a symmetric frustum; otherwise it shifts the centre. With left -1 and right 3 it is
    // 2 / 4 = 0.5.
    Get(0, 2) = (left + right) / dx;
    Get(1, 1) = 2.0f * zNear / dy;
    Get(1, 2) = (bottom + top) / dy;
    Get(2, 2) = -(zNear + zFar) / dz;
    Get(2, 3) = -2.0f * zFar * zNear / dz;
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustumTopBottom(float left, float right, float top, float bottom, float zNear, float zFar)
{
    return SetFrustum(left, right, bottom, top, zNear, zFar);
}

Matrix4x4f& Matrix4x4f::MultiplyInPlace(const Matrix4x4f& other)
{
    Matrix4x4f product;
    MultiplyMatrices4x4(this, &other, &product);
    CopyMatrix4x4f(product.m_Data, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Visits just the pairs above the diagonal; covering the full square would swap each pair
    // twice and undo the transpose.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Equals multiplying by a translation on the right, so t is measured in the matrix's own axes:
    // if column 0 is (2, 0, 0, 0), a t.x of 3 moves the x position by 6. Row 3 is included so that
    // projections also come out right.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::ScaleColumns(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

void Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    // The bottom row tells the two projection kinds apart: the orthographic setter leaves 0, 0, 0,
    // 1 there and the perspective ones 0, 0, -1, 0. The comparison is exact.
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    if (orthographic)
    {
        // Orthographic width and height don't depend on depth, so only the two depth terms are
        // replaced, by the same formulas as in SetOrtho.
        Get(2, 2) = -2.0f / (newFar - newNear);
        Get(2, 3) = -(newNear + newFar) / (newFar - newNear);
        return;
    }

    // Recover the frustum at the old near plane, then scale it to the new one.
    const float width = 2.0f * oldNear / Get(0, 0);
    const float height = 2.0f * oldNear / Get(1, 1);
    // Element (0, 2) is (left + right) / width, so this gives right / width. For left -1 and right
    // 3 the element is 0.5 and gx is 0.75, from which right = 4 * 0.75 = 3 and left = 4 * (0.75 -
    // 1) = -1.
    const float gx = (Get(0, 2) + 1.0f) * 0.5f;
    const float gy = (Get(1, 2) + 1.0f) * 0.5f;
    // The side planes pass through the eye, so their edges grow in proportion to the near
    // distance. Scaling by this ratio keeps the viewing angles and the off-centre shift; oldNear
    // must not be zero.
    const float k = newNear / oldNear;
    const float left = width * (gx - 1.0f) * k;
    const float right = width * gx * k;
    const float top = height * gy * k;
    const float bottom = height * (gy - 1.0f) * k;
    // Comes last because it clears the elements that the lines above read.
    SetFrustumTopBottom(left, right, top, bottom, newNear, newFar);
}

float Matrix4x4f::GetDeterminant() const
{
    // Summed in double because the 24 signed products can largely cancel, which would cost a float
    // sum much of its precision.
    double sum = 0.0;
    for (const matrix4x4_detail::Permutation& perm : matrix4x4_detail::kPermutations)
    {
        double product = perm.sign;
        for (int r = 0; r < 4; ++r)
            product *= static_cast<double>(Get(r, perm.p[r]));
        sum += product;
    }
    return static_cast<float>(sum);
}

bool Matrix4x4f::InvertFull(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Working rows: the matrix row followed by the identity row.
    float rows[4][8];
    // Everything is copied out of source here, so destination may be the same matrix, as
    // Matrix3x3f::Invert relies on.
    for (int k = 0; k < 4; ++k)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[k][c] = source.Get(k, c);
            rows[k][4 + c] = k == c ? 1.0f : 0.0f;
        }
    }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    // On failure destination is zeroed, even when it is also the source, so the caller loses the
    // original matrix.
    auto singular = [&destination]() {
        std::memset(destination.m_Data, 0, sizeof(destination.m_Data));
        return false;
    };
    // Swaps only on strictly greater magnitude, so equal magnitudes keep their order.
    auto pivot = [](float*& lower, float*& upper, int column) {
        if (std::fabs(lower[column]) > std::fabs(upper[column]))
            std::swap(lower, upper);
    };

    // Column 0.
    pivot(r3, r2, 0);
    // Working from the bottom up carries the largest magnitude to r0. Column values 1, 3, 2, 5
    // become 1, 3, 5, 2, then 1, 5, 3, 2, then 5, 1, 3, 2. Only the row pointers move, not the
    // floats.
    pivot(r2, r1, 0);
    pivot(r1, r0, 0);
    // The pivot has the largest magnitude in its column, so zero here means the entire column is
    // zero. The test is exact, without the tolerance that InvertAffine applies.
    if (r0[0] == 0.0f)
        return singular();
    for (float* rk : { r1, r2, r3 })
    {
        // Pivoting keeps this factor at magnitude 1 or less, which limits the growth of rounding
        // errors. The loop below starts at column 1 because the entry being eliminated is never
        // read again.
        const float m = rk[0] / r0[0];
        for (int j = 1; j < 4; ++j)
            rk[j] -= m * r0[j];
        // The right half starts as the identity and still holds many zeros, which would contribute
        // nothing.
        for (int j = 4; j < 8; ++j)
            if (r0[j] != 0.0f)
                rk[j] -= m * r0[j];
    }

    // Column 1.
    pivot(r3, r2, 1);
    pivot(r2, r1, 1);
    if (r1[1] == 0.0f)
        return singular();
    for (float* rk : { r2, r3 })
    {
        const float m = rk[1] / r1[1];
        for (int j = 2; j < 4; ++j)
            rk[j] -= m * r1[j];
        for (int j = 4; j < 8; ++j)
            if (r1[j] != 0.0f)
                rk[j] -= m * r1[j];
    }

    // Column 2.
    pivot(r3, r2, 2);
    if (r2[2] == 0.0f)
        return singular();
    {
        const float m = r3[2] / r2[2];
        for (int j = 3; j < 8; ++j)
            r3[j] -= m * r2[j];
    }
    // One row is left, so there is no other pivot to choose from.
    if (r3[3] == 0.0f)
        return singular();

    // Back substitution on the right halves.
    float s = 1.0f / r3[3];
    for (int j = 4; j < 8; ++j)
        r3[j] *= s;

    // Rows are finished from the bottom up: r3 is final at this point, and r2 needs it to remove
    // its column 3 entry before dividing by its own pivot.
    float m2 = r2[3];
    s = 1.0f / r2[2];
    for (int j = 4; j < 8; ++j)
        r2[j] = s * (r2[j] - r3[j] * m2);

    float m1 = r1[3];
    for (int j = 4; j < 8; ++j)
        r1[j] -= r3[j] * m1;
    float m0 = r0[3];
    for (int j = 4; j < 8; ++j)
        r0[j] -= r3[j] * m0;

    // With r2 final, column 2 can be removed from r1 and r0. Using r2 earlier would have mixed in
    // its unscaled values.
    m1 = r1[2];
    s = 1.0f / r1[1];
    for (int j = 4; j < 8; ++j)
        r1[j] = s * (r1[j] - r2[j] * m1);
    m0 = r0[2];
    for (int j = 4; j < 8; ++j)
        r0[j] -= r2[j] * m0;

    m0 = r0[1];
    s = 1.0f / r0[0];
    for (int j = 4; j < 8; ++j)
        r0[j] = s * (r0[j] - r1[j] * m0);

    // Row k of the inverse is the right half of the working row now in position k.
    const float* const finalRows[4] = { r0, r1, r2, r3 };
    // The identity half travelled with its row through each swap, so no permutation has to be
    // undone here.
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            destination.Get(k, c) = finalRows[k][4 + c];
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Read everything first, so the result is right even when the caller passes one matrix twice.
    const float m00 = source.Get(0, 0), m01 = source.Get(0, 1), m02 = source.Get(0, 2), m03 = source.Get(0, 3);
    const float m10 = source.Get(1, 0), m11 = source.Get(1, 1), m12 = source.Get(1, 2), m13 = source.Get(1, 3);
    const float m20 = source.Get(2, 0), m21 = source.Get(2, 1), m22 = source.Get(2, 2), m23 = source.Get(2, 3);

    // Positive and negative products are summed apart, which loses less precision.
    const float products[6] = {
        m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
        -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12,
    };
    float positive = 0.0f;
    float negative = 0.0f;
    for (float p : products)
    {
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    const float det = positive + negative;
    // Squaring makes the test independent of sign; it rejects determinants below about 3.2e-13 in
    // magnitude. A uniform scale of 0.0001 has determinant 1e-12 and passes, while 0.00005 gives
    // 1.25e-13 and fails.
    if (static_cast<double>(det * det) < 1e-25)
    {
        std::memset(destination.m_Data, 0, sizeof(destination.m_Data));
        return false;
    }

    const float invDet = 1.0f / det;
    float o[3][3];
    // o is the transposed cofactor matrix divided by the determinant: o[r][c] leaves out row c and
    // column r of the source.
    o[0][0] = (m11 * m22 - m21 * m12) * invDet;
    o[1][0] = -(m10 * m22 - m20 * m12) * invDet;
    o[2][0] = (m10 * m21 - m20 * m11) * invDet;
    o[0][1] = -(m01 * m22 - m21 * m02) * invDet;
    o[1][1] = (m00 * m22 - m20 * m02) * invDet;
    o[2][1] = -(m00 * m21 - m20 * m01) * invDet;
    o[0][2] = (m01 * m12 - m11 * m02) * invDet;
    o[1][2] = -(m00 * m12 - m10 * m02) * invDet;
    o[2][2] = (m00 * m11 - m10 * m01) * invDet;

    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            destination.Get(r, c) = o[r][c];
        // The inverse must undo the translation after the inverse 3x3 has acted, hence minus that
        // block times the old translation. A scale of 2 with an x offset of 6 inverts to 0.5 and
        // -3.
        destination.Get(r, 3) = -(m03 * o[r][0] + m13 * o[r][1] + m23 * o[r][2]);
    }
    // The source's bottom row was never read, so the result is the inverse only if that row was 0,
    // 0, 0, 1.
    destination.Get(3, 0) = 0.0f;
    destination.Get(3, 1) = 0.0f;
    destination.Get(3, 2) = 0.0f;
    destination.Get(3, 3) = 1.0f;
    return true;
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result)
{
    matrix4x4_detail::Multiply(a->m_Data, b->m_Data, result->m_Data);
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& result)
{
    // Rows of result are written while a and b are still being read, so result must be a different
    // matrix from both. Their bottom rows are ignored and taken as 0, 0, 0, 1.
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        result.Get(r, 3) = a.Get(r, 3) + a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3);
    }
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
}

void CopyMatrix4x4f(const float* source, float* destination)
{
    using matrix4x4_detail::Load;
    using matrix4x4_detail::Store;
    // All four columns are loaded before any is stored, so overlapping source and destination
    // still copy correctly.
    const matrix4x4_detail::Float4 c0 = Load(source), c1 = Load(source + 4), c2 = Load(source + 8), c3 = Load(source + 12);
    Store(destination, c0);
    Store(destination + 4, c1);
    Store(destination + 8, c2);
    Store(destination + 12, c3);
}

void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination)
{
    // Needs two distinct matrices: in place, the upper half would be overwritten before the lower
    // half read it. Transpose is the in-place form.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination->Get(r, c) = source->Get(c, r);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        matrix4x4_detail::Multiply(a[i].m_Data, b[i].m_Data, result[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Holding base * a[i] here lets result be the same array as a or b. The base matrix must
        // not lie inside result, because it is read again for each element.
        float temp[16];
        matrix4x4_detail::Multiply(base->m_Data, a[i].m_Data, temp);
        matrix4x4_detail::Multiply(temp, b[i].m_Data, result[i].m_Data);
    }
}

TransformType ComputeTransformType(const Matrix4x4f& m, float tolerance)
{
    // Only the lengths of the three axis columns are examined, so shear and mirroring don't
    // influence the answer.
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = m.Get(0, c) * m.Get(0, c) + m.Get(1, c) * m.Get(1, c) + m.Get(2, c) * m.Get(2, c);
    const float minLength = std::fmin(lengths[0], std::fmin(lengths[1], lengths[2]));
    const float maxLength = std::fmax(lengths[0], std::fmax(lengths[1], lengths[2]));

    // Squared lengths, not lengths, are compared with the tolerance here.
    if (minLength >= 1.0f - tolerance && maxLength <= 1.0f + tolerance)
        return kNoScaleTransform;
    // Avoids dividing by zero below, and classes a matrix with a collapsed axis as non-uniform
    // even if all three axes are zero.
    if (minLength == 0.0f)
        return kNonUniformScaleTransform;
    // This test uses a ratio of true lengths. With tolerance 0.01, a scale of 1.006 on all axes
    // squares to about 1.012 and misses the first test, but its ratio of 1 makes it uniform. The
    // comparison is strict, so a tolerance of 0 never yields uniform.
    if (std::sqrt(maxLength) / std::sqrt(minLength) < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let it
    // through. Two equal infinities also compare as unequal, since their difference is NaN.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

void TransformDirectionArray(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformDirectionArrayStrided(const Matrix4x4f& m, const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count)
{
    const char* in = static_cast<const char*>(source);
    char* out = static_cast<char*>(destination);
    for (int i = 0; i < count; ++i, in += sourceStride, out += destinationStride)
    {
        // Strides are in bytes and may leave the vector unaligned, hence the copies through a
        // local. Only the vector's own bytes are written, so other data interleaved in the
        // destination survives.
        Vector3f v;
        std::memcpy(&v, in, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(out, &v, sizeof(v));
    }
}

void TransformPointArrayStrided(const Matrix4x4f& m, const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count)
{
    const char* in = static_cast<const char*>(source);
    char* out = static_cast<char*>(destination);
    for (int i = 0; i < count; ++i, in += sourceStride, out += destinationStride)
    {
        // The local copy also allows working in place when source and destination share the same
        // start and stride.
        Vector3f p;
        std::memcpy(&p, in, sizeof(p));
        p = m.MultiplyPoint3(p);
        std::memcpy(out, &p, sizeof(p));
    }
}
