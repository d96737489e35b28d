/*
 * Compares matrix results with hand-computed cases, with a separately written calculation or with
 * another route to the same matrix. Test matrices are mostly written in paper order through
 * FromRows or built by the setters, and results go through the two ExpectNear overloads, where
 * tolerance 0 demands equal values. Several tests loop over a table of named cases, with
 * SCOPED_TRACE adding the case name to a failure. Some outputs are filled with a marker first, so
 * that a missing or surplus write shows up.
 */
#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace matrix4x4tests_detail
{
// Builds a matrix from its rows as written on paper.
Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    // Value i goes to row i / 4, column i % 4: i = 6 lands in (1, 2), memory index 9. m starts
    // uninitialised, so the list must hold exactly sixteen values; fewer leave elements unset and
    // more write past the array.
    Matrix4x4f m;
    int i = 0;
    for (float v : rowMajor)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element (" << i % 4 << ", " << i / 4 << ")";
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Applies a 4x4 matrix to a homogeneous point, independently of the class's own helpers.
Vector4f Apply(const Matrix4x4f& m, const Vector4f& p)
{
    // The loop accumulates into r, so it must start from zero. Row 3 is included, which gives
    // callers the w for a perspective divide.
    Vector4f r(0, 0, 0, 0);
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r[row] += m.Get(row, c) * p[c];
    return r;
}

Quaternionf AxisAngle(Vector3f axis, float radians)
{
    // The axis is normalised here, so callers may pass (1, 1, 0). The quaternion holds the sine
    // and cosine of half the angle: a quarter turn gives 0.7071 for both.
    axis = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

struct RecordingTransfer
{
    std::vector<std::pair<std::string, float>> fields;
    void Transfer(float& value, const char* name) { fields.emplace_back(name, value); }
};

TEST(Matrix4x4f, StorageIsColumnMajorAndSerializedRowByRow)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Column 1 = (1, 2, 3, 4): memory indices 4..7.
    m[4] = 1;
    m[5] = 2;
    m[6] = 3;
    m[7] = 4;
    EXPECT_EQ(m.Get(0, 1), 1.0f);
    EXPECT_EQ(m.Get(3, 1), 4.0f);

    RecordingTransfer transfer;
    m.Transfer(transfer);
    ASSERT_EQ(transfer.fields.size(), 16u);
    const char* const expectedOrder[16] = { "e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                            "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33" };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transfer.fields[i].first, expectedOrder[i]);
    // The -1 for a missing name matches none of the values expected below, so an absent field
    // fails too.
    auto field = [&](const char* name) {
        for (auto& f : transfer.fields)
            if (f.first == name)
                return f.second;
        return -1.0f;
    };
    EXPECT_EQ(field("e01"), 1.0f);
    EXPECT_EQ(field("e11"), 2.0f);
    EXPECT_EQ(field("e21"), 3.0f);
    EXPECT_EQ(field("e31"), 4.0f);
    // (1, 0) is still 0 from the identity. With row and column swapped in the names, e10 would
    // deliver the 1 stored at (0, 1).
    EXPECT_EQ(field("e10"), 0.0f);
}

TEST(Matrix4x4f, ProductAppliesRightFactorFirst)
{
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(1, 0, 0));
    scale.SetScale(Vector3f(2, 2, 2));

    const Matrix4x4f ts = translate * scale; // scale first, then translate
    const Matrix4x4f st = scale * translate; // translate first, then scale
    // ts takes (1, 1, 1) to (2, 2, 2) and then (3, 2, 2); st takes it to (2, 1, 1) and then (4, 2,
    // 2). These values are exact in float, hence tolerance 0.
    ExpectNear(ts.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 2, 2), 0);
    ExpectNear(st.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(4, 2, 2), 0);

    Matrix4x4f inPlace = translate;
    // inPlace is left factor and destination at once, an overlap that MultiplyMatrices4x4 itself
    // does not allow.
    inPlace.MultiplyInPlace(scale);
    ExpectNear(inPlace, ts, 0);

    // A general (non-affine) product against the textbook row-times-column sum.
    const Matrix4x4f a = FromRows({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
    const Matrix4x4f b = FromRows({ 2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1 });
    Matrix4x4f expected;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            expected.Get(r, c) = sum;
        }
    ExpectNear(a * b, expected, 0);
}

TEST(Matrix4x4f, AffineProductMatchesFullProductForAffineInputs)
{
    Matrix4x4f a, b, full, affine;
    a.SetTranslationRotationScale(Vector3f(1, 2, 3), AxisAngle(Vector3f(1, 1, 0), 0.7f), Vector3f(1, 2, 3));
    b.SetTranslationRotationScale(Vector3f(-4, 0.5f, 2), AxisAngle(Vector3f(0, 1, 1), -1.1f), Vector3f(0.5f, 0.5f, 2));
    MultiplyMatrices4x4(&a, &b, &full);
    // Garbage in row 3 of the result must be overwritten.
    std::memset(affine.m_Data, 0xFF, sizeof(affine.m_Data));
    // Bytes of 0xFF make each float a NaN, and EXPECT_NEAR fails on NaN, so an element the product
    // leaves unwritten cannot pass.
    MultiplyMatrices3x4(a, b, affine);
    ExpectNear(affine, full, 1e-5f);
    EXPECT_EQ(affine.Get(3, 3), 1.0f);
    EXPECT_EQ(affine.Get(3, 0), 0.0f);
}

TEST(Matrix4x4f, ArrayProductsTouchExactlyCountMatrices)
{
    Matrix4x4f a[2], b[2], result[3], base;
    a[0].SetTranslate(Vector3f(1, 2, 3));
    b[0].SetScale(Vector3f(2, 3, 4));
    base.SetScale(Vector3f(-1, 1, 1));
    const Matrix4x4f sentinel = FromRows({ 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 });
    // The second inputs hold 7 throughout, so a kernel running one element too far would write 4 *
    // 7 * 7 = 196 where the sentinel 7 is expected.
    a[1] = b[1] = sentinel;
    result[0] = result[1] = result[2] = sentinel;

    MultiplyMatrixArray4x4(a, b, result, 1);
    ExpectNear(result[0], a[0] * b[0], 0);
    ExpectNear(result[1], sentinel, 0);

    MultiplyMatrixArray4x4(a, b, result + 2, 0);
    ExpectNear(result[2], sentinel, 0);

    // Output starts at result[1] this time, so result[2] is the guard behind it. The mirroring
    // base exposes a forgotten left factor: the x translation of a[0] must turn from 1 into -1.
    MultiplyMatrixArrayWithBase4x4(&base, a, b, result + 1, 1);
    ExpectNear(result[1], (base * a[0]) * b[0], 0);
    ExpectNear(result[2], sentinel, 0);
}

TEST(Matrix4x4f, TranslateAndScaleColumnsMultiplyOnTheRight)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(Vector3f(1, -2, 3), AxisAngle(Vector3f(0, 0, 1), 0.5f), Vector3f(2, 1, 1));
    m.Get(3, 0) = 0.25f; // a projective row must be carried along too

    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(4, 5, 6));
    s.SetScale(Vector3f(3, -1, 0.5f));

    Matrix4x4f translated = m;
    translated.Translate(Vector3f(4, 5, 6));
    // Row 3 of the translation column becomes 0.25 * 4 + 1 = 2. An update limited to the first
    // three rows would leave 1 there.
    ExpectNear(translated, m * t, 1e-5f);

    Matrix4x4f scaled = m;
    scaled.ScaleColumns(Vector3f(3, -1, 0.5f));
    ExpectNear(scaled, m * s, 1e-6f);
}

TEST(Matrix4x4f, ConstructionFromPoseTransformsPoints)
{
    const Vector3f pos(1, 2, 3);
    const Quaternionf q = AxisAngle(Vector3f(0, 0, 1), 1.5707964f); // quarter turn about z
    const Vector3f s(2, 3, 4);

    Matrix4x4f trs;
    trs.SetTranslationRotationScale(pos, q, s);
    // (1, 0, 0) scaled to (2, 0, 0), turned onto (0, 2, 0), moved by pos.
    ExpectNear(trs.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(1, 4, 3), 1e-5f);
    // (0, 1, 0) is scaled to (0, 3, 0), turned onto (-3, 0, 0) and moved to (-2, 2, 3). Turning
    // before scaling would give x = -1 instead.
    ExpectNear(trs.MultiplyPoint3(Vector3f(0, 1, 0)), Vector3f(-2, 2, 3), 1e-5f);

    Matrix4x4f tr, inverse;
    tr.SetTranslationRotation(pos, q);
    inverse.SetTranslationRotationInverse(pos, q);
    Matrix4x4f identity;
    identity.SetIdentity();
    ExpectNear(inverse * tr, identity, 1e-6f);

    Matrix4x4f basis;
    // The vectors are the images of the axes under the quarter turn and form the columns: x goes
    // to (0, 1, 0), y to (-1, 0, 0).
    basis.SetPositionAndOrthoNormalBasis(pos, Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1));
    ExpectNear(basis, tr, 1e-6f);

    Matrix4x4f transposedBasis;
    transposedBasis.SetBasisTransposed(Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1));
    // Here the vectors become rows. As columns they would give both elements the opposite sign.
    EXPECT_EQ(transposedBasis.Get(0, 1), 1.0f);
    EXPECT_EQ(transposedBasis.Get(1, 0), -1.0f);

    const Matrix3x3f upper(trs);
    const Matrix4x4f back(upper);
    EXPECT_EQ(back.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(back.Get(3, 3), 1.0f);
    EXPECT_EQ(back.Get(1, 0), trs.Get(1, 0));
}

TEST(Matrix4x4f, InvertFullInvertsRegularMatrices)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
    };
    Matrix4x4f perspective, trs;
    // Row 3 of a perspective matrix is (0, 0, -1, 0), so this case is outside what InvertAffine
    // accepts and needs the general elimination.
    perspective.SetPerspective(60, 1.5f, 0.3f, 1000);
    trs.SetTranslationRotationScale(Vector3f(5, -3, 2), AxisAngle(Vector3f(1, 2, 3), 0.9f), Vector3f(0.5f, 2, 3));
    const Case cases[] = {
        { "perspective", perspective },
        { "affine pose", trs },
        // Zero in (0, 0): elimination must pivot.
        { "permutation", FromRows({ 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1 }) },
        { "general", FromRows({ 0, 2, 1, 3, 4, 0, 1, 1, 1, 1, 0, 2, 2, 0, 3, 0 }) },
        { "needs pivot in column 2", FromRows({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0 }) },
    };
    Matrix4x4f identity;
    identity.SetIdentity();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::InvertFull(c.m, inverse));
        ExpectNear(c.m * inverse, identity, 2e-5f);
        ExpectNear(inverse * c.m, identity, 2e-5f);

        // Source and destination may be one matrix.
        Matrix4x4f same = c.m;
        ASSERT_TRUE(Matrix4x4f::InvertFull(same, same));
        // Tolerance 0: the in-place call must give the same values as a separate destination, so
        // no source element may be overwritten before its last use.
        ExpectNear(same, inverse, 0);
    }
}

TEST(Matrix4x4f, SingularMatricesGiveZerosAndFalse)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
    };
    // InvertFull fails only on an exactly zero pivot, so these rows must cancel without a rounding
    // residue. Equal rows go through equal arithmetic, and doubling is exact in binary floating
    // point, so 2, 4, 6, 8 stays twice 1, 2, 3, 4.
    const Case cases[] = {
        { "zero column", FromRows({ 1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 1 }) },
        { "equal rows", FromRows({ 1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 1, 5, 0, 2, 1 }) },
        { "dependent row", FromRows({ 1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1 }) },
        { "zero last pivot", FromRows({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0 }) },
        { "all zeros", FromRows({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
    };
    const Matrix4x4f zeros = FromRows({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The nines show that a failure clears the destination rather than leaving it alone.
        Matrix4x4f out = FromRows({ 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9 });
        EXPECT_FALSE(Matrix4x4f::InvertFull(c.m, out));
        ExpectNear(out, zeros, 0);
    }
}

TEST(Matrix4x4f, InvertAffine)
{
    Matrix4x4f trs, inverse, identity;
    identity.SetIdentity();
    // The determinant is 0.25 * 4 * 2 = 2, far above the singular limit. The scales differ from 1,
    // so a mere transpose of the 3x3 would not pass as the inverse.
    trs.SetTranslationRotationScale(Vector3f(1, 2, 3), AxisAngle(Vector3f(-1, 2, 0.5f), 2.0f), Vector3f(0.25f, 4, 2));
    ASSERT_TRUE(Matrix4x4f::InvertAffine(trs, inverse));
    ExpectNear(inverse * trs, identity, 1e-5f);
    ExpectNear(trs * inverse, identity, 1e-5f);

    struct Case
    {
        const char* name;
        Vector3f scale;
        bool invertible;
    };
    // The 1e-25 limit is on the squared determinant. Scale 1e-3 gives determinant 1e-9 and square
    // 1e-18, which passes; the mirror has determinant -1, and squaring removes the sign.
    const Case cases[] = {
        { "uniform 1e-7: det^2 ~ 1e-42", Vector3f(1e-7f, 1e-7f, 1e-7f), false },
        { "flat axis", Vector3f(1, 0, 1), false },
        { "small but regular", Vector3f(1e-3f, 1e-3f, 1e-3f), true },
        { "mirror", Vector3f(-1, 1, 1), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f m, out;
        m.SetScale(c.scale);
        m.Get(0, 3) = 5; // translation does not matter for invertibility
        EXPECT_EQ(Matrix4x4f::InvertAffine(m, out), c.invertible);
        if (!c.invertible)
        {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(out[i], 0.0f);
        }
    }
}

TEST(Matrix4x4f, Determinant)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        float expected;
    };
    const Case cases[] = {
        { "identity", FromRows({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }), 1 },
        { "scale", FromRows({ 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1 }), 24 },
        { "one swap", FromRows({ 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }), -1 },
        { "singular", FromRows({ 1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1 }), 0 },
        { "general", FromRows({ 0, 2, 1, 3, 4, 0, 1, 1, 1, 1, 0, 2, 2, 0, 3, 0 }), 2 },
        { "translation only", FromRows({ 1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1 }), 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_FLOAT_EQ allows four units in the last place, which around an expected 0 is next
        // to nothing, so the singular case has to cancel practically exactly.
        EXPECT_FLOAT_EQ(c.m.GetDeterminant(), c.expected);
    }
}

TEST(Matrix4x4f, ComputeTransformType)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        TransformType expected;
    };
    // Signs do not count, so -2 on all axes is uniform. A scale of 0.01 is also uniform: its axes
    // agree with each other but are far from 1.
    const Case cases[] = {
        { "unit", Vector3f(1, 1, 1), kNoScaleTransform },
        { "uniform 2", Vector3f(2, 2, 2), kUniformScaleTransform },
        { "non-uniform", Vector3f(1, 1, 2), kNonUniformScaleTransform },
        { "squared length 1.000008 is within 1e-5", Vector3f(1.000004f, 1.000004f, 1.000004f), kNoScaleTransform },
        { "uniform mirror", Vector3f(-2, -2, -2), kUniformScaleTransform },
        { "flat axis", Vector3f(1, 0, 1), kNonUniformScaleTransform },
        { "uniform tiny", Vector3f(0.01f, 0.01f, 0.01f), kUniformScaleTransform },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f m;
        // The rotation spreads each scale over a whole column, so reading the diagonal would not
        // give the answer, and the translation must not affect it.
        m.SetTranslationRotationScale(Vector3f(3, 4, 5), AxisAngle(Vector3f(1, 1, 1), 1.0f), c.scale);
        EXPECT_EQ(ComputeTransformType(m, 1e-5f), c.expected);
    }
}

TEST(Matrix4x4f, ProjectionsMapTheViewVolumeOntoClipSpace)
{
    // Divides by w to get normalised coordinates. w is 1 for the orthographic matrix and -z for
    // the perspective ones, so points with z = 0 cannot be used with those.
    auto project = [](const Matrix4x4f& m, Vector3f p) {
        const Vector4f clip = Apply(m, Vector4f(p.x, p.y, p.z, 1));
        return Vector3f(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
    };

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10);
    // The view looks down negative z: the near plane 0.5 lies at z = -0.5 and maps to depth -1,
    // the far plane at z = -10 maps to 1.
    ExpectNear(project(ortho, Vector3f(-2, -1, -0.5f)), Vector3f(-1, -1, -1), 1e-6f);
    ExpectNear(project(ortho, Vector3f(6, 3, -10)), Vector3f(1, 1, 1), 1e-6f);

    Matrix4x4f frustum;
    frustum.SetFrustum(-1, 2, -0.5f, 1.5f, 1, 100);
    ExpectNear(project(frustum, Vector3f(-1, -0.5f, -1)), Vector3f(-1, -1, -1), 1e-5f);
    // The far corner is the near corner (2, 1.5) scaled by far / near = 100.
    ExpectNear(project(frustum, Vector3f(200, 150, -100)), Vector3f(1, 1, 1), 1e-4f);

    Matrix4x4f topFirst;
    topFirst.SetFrustumTopBottom(-1, 2, 1.5f, -0.5f, 1, 100);
    ExpectNear(topFirst, frustum, 0);

    // 90 degrees vertically: the near plane's top edge is at y = near.
    Matrix4x4f perspective;
    perspective.SetPerspective(90, 2, 0.5f, 50);
    // Half the near plane's height is 0.5 * tan(45 degrees) = 0.5, and aspect 2 makes half its
    // width 1, so this is its top right corner.
    ExpectNear(project(perspective, Vector3f(1, 0.5f, -0.5f)), Vector3f(1, 1, -1), 1e-5f);
    EXPECT_NEAR(project(perspective, Vector3f(0, 0, -50)).z, 1, 1e-5f);
    EXPECT_EQ(perspective.Get(3, 2), -1.0f);
    EXPECT_EQ(perspective.Get(3, 3), 0.0f);

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(1, 0.5f, 50);
    // The depth terms depend on the clip planes alone, so both matrices agree. The cotangent of 45
    // degrees is 1 and, with no aspect argument, reaches (0, 0) undivided.
    EXPECT_EQ(cotan.Get(2, 2), perspective.Get(2, 2));
    EXPECT_EQ(cotan.Get(0, 0), 1.0f);
}

TEST(Matrix4x4f, AdjustDepthRange)
{
    Matrix4x4f m, expected;
    m.SetFrustum(-1, 2, -0.5f, 1.5f, 1, 100);
    // The first argument must be the near plane the matrix was built with. Moving it from 1 to 2
    // doubles the cone's cross-section, so the bounds -1 and 2 become -2 and 4.
    m.AdjustDepthRange(1, 2, 50);
    // The same view cone cut at the new planes.
    expected.SetFrustum(-2, 4, -1, 3, 2, 50);
    ExpectNear(m, expected, 1e-5f);

    Matrix4x4f ortho, orthoExpected;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10);
    // Side bounds of a parallel projection do not depend on depth, so they stay unchanged.
    ortho.AdjustDepthRange(0.5f, 1, 20);
    orthoExpected.SetOrtho(-2, 6, -1, 3, 1, 20);
    ExpectNear(ortho, orthoExpected, 1e-6f);
}

TEST(Matrix4x4f, TransposeAndCopy)
{
    const Matrix4x4f a = FromRows({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
    Matrix4x4f t;
    TransposeMatrix4x4(&a, &t);
    Matrix4x4f inPlace = a;
    inPlace.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(t.Get(r, c), a.Get(c, r));
            EXPECT_EQ(inPlace.Get(r, c), a.Get(c, r));
        }
    Matrix4x4f copy;
    CopyMatrix4x4f(a.GetPtr(), copy.GetPtr());
    EXPECT_EQ(std::memcmp(&copy, &a, sizeof(a)), 0);

    EXPECT_TRUE(CompareApproximately(a, a, 0));
    Matrix4x4f b = a;
    // The element is 12, where neighbouring floats are about 1e-6 apart, so the added 2e-5
    // survives rounding and falls between the two tolerances.
    b.Get(2, 3) += 2e-5f;
    EXPECT_FALSE(CompareApproximately(a, b, 1e-5f));
    EXPECT_TRUE(CompareApproximately(a, b, 1e-4f));
}

TEST(Matrix4x4f, StridedTransformsWriteOnlyTheVectors)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(Vector3f(10, 20, 30), AxisAngle(Vector3f(0, 0, 1), 1.5707964f), Vector3f(1, 1, 1));

    // Records of four floats: a Vector3f and a marker the kernels must not touch.
    float source[3][4] = { { 1, 0, 0, 111 }, { 0, 1, 0, 222 }, { 0, 0, 1, 333 } };
    float points[3][4], directions[3][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            points[i][j] = directions[i][j] = -1;

    TransformPointArrayStrided(m, source, 16, points, 16, 2);
    TransformDirectionArrayStrided(m, source, 16, directions, 16, 2);
    // The quarter turn takes (1, 0, 0) to (0, 1, 0). Points then gain (10, 20, 30); directions do
    // not.
    ExpectNear(Vector3f(points[0][0], points[0][1], points[0][2]), Vector3f(10, 21, 30), 1e-5f);
    ExpectNear(Vector3f(directions[0][0], directions[0][1], directions[0][2]), Vector3f(0, 1, 0), 1e-6f);
    ExpectNear(Vector3f(directions[1][0], directions[1][1], directions[1][2]), Vector3f(-1, 0, 0), 1e-6f);
    EXPECT_EQ(points[0][3], -1);
    EXPECT_EQ(points[2][0], -1); // count 2: the third record is untouched
    EXPECT_EQ(directions[2][0], -1);

    Vector3f in[2] = { Vector3f(1, 0, 0), Vector3f(0, 0, 2) };
    Vector3f out[2] = { Vector3f(-1, -1, -1), Vector3f(-1, -1, -1) };
    TransformDirectionArray(m, in, out, 0);
    EXPECT_EQ(out[0], Vector3f(-1, -1, -1));
    TransformDirectionArray(m, in, out, 2);
    ExpectNear(out[1], Vector3f(0, 0, 2), 1e-6f);
}

TEST(Matrix4x4f, StaticConstants)
{
    EXPECT_EQ(Matrix4x4f::identity.Get(0, 0), 1.0f);
    EXPECT_EQ(Matrix4x4f::identity.Get(3, 3), 1.0f);
    EXPECT_EQ(Matrix4x4f::identity.Get(0, 3), 0.0f);
    for (int i = 0; i < 9; ++i)
    {
        // The diagonal of nine elements sits at 0, 4 and 8, the multiples of 4.
        EXPECT_EQ(Matrix3x3f::identity[i], i % 4 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(Matrix3x3f::zero[i], 0.0f);
    }
}

TEST(Matrix3x3f, InvertAndProducts)
{
    Matrix3x3f m(2, 0, 0, 1, 3, 0, 0, 0, 4); // columns (2,0,0), (1,3,0), (0,0,4)
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m;
    product *= inverse;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], Matrix3x3f::identity[i], 1e-6f);

    // this = this * other: applying the product applies other first.
    Matrix3x3f a(0, 1, 0, -1, 0, 0, 0, 0, 1); // quarter turn about z
    Matrix3x3f b(2, 0, 0, 0, 1, 0, 0, 0, 1);  // stretch x
    Matrix3x3f ab = a;
    ab *= b;
    // b stretches (1, 0, 0) to (2, 0, 0), then a turns it onto (0, 2, 0). In the opposite order
    // the stretch would miss the turned vector and v.y would be 1.
    const Vector3f v = ab.MultiplyVector3(Vector3f(1, 0, 0));
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);

    Matrix3x3f invT = m;
    ASSERT_TRUE(invT.InvertTranspose());
    // The inverse has -1/6 at (0, 1) and 0 at (1, 0), so leaving out the transposition fails here.
    EXPECT_NEAR(invT.Get(1, 0), inverse.Get(0, 1), 1e-7f);

    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
    // A fresh matrix is needed because the failed Invert has already set singular to zeros.
    Matrix3x3f singularT(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singularT.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singularT[i], 0.0f);
}

} // namespace matrix4x4tests_detail
