/*
 * Checks the accumulation, the shader packing and the serialized names of the harmonics through
 * small inputs whose results can be worked out by hand. Each test clears or fills its objects
 * first, because construction leaves the floats unset.
 */
#include "Runtime/Math/SphericalHarmonics.h"

#include <gtest/gtest.h>

TEST(SphericalHarmonics, AmbientFillsOnlyTheConstantTerm)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddAmbient(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    for (int i = 0; i < 27; ++i)
    {
        // The three channels start at 0, 9 and 18; the colour's alpha of 1 must not show up
        // anywhere.
        const float expected = i == 0 ? 1.0f : i == 9 ? 0.5f : i == 18 ? 0.25f : 0.0f;
        EXPECT_EQ(sh.sh[i], expected) << i;
    }
    Vector4f constants[7];
    sh.GetShaderConstants(constants);
    // Coefficient 6 is zero for pure ambient light, so w is the ambient colour itself.
    EXPECT_EQ(constants[0].w, 1.0f);
    EXPECT_EQ(constants[1].w, 0.5f);
    EXPECT_EQ(constants[2].w, 0.25f);
    EXPECT_EQ(constants[6], Vector4f(0, 0, 0, 1));
}

TEST(SphericalHarmonics, DirectionalLightUpHasOnlyTheEvenTermsInY)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBA(1, 1, 1, 1));
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        // These terms all have a factor x or z, which is zero for this light. Terms 6 and 8 are
        // not listed: z² - 1/3 and x² - y² stay non-zero.
        for (int i : { 2, 3, 4, 5, 7 })
            EXPECT_EQ(sh.GetCoefficient(c, i), 0.0f) << i;
        EXPECT_GT(sh.GetCoefficient(c, 1), 0.0f);
        EXPECT_NEAR(sh.GetCoefficient(c, 0), 2.956793f * 0.2820948f * 0.28209478f, 1e-6f);
    }
}

TEST(SphericalHarmonics, ShaderConstantsPickTheDocumentedCoefficients)
{
    SphericalHarmonicsL2 sh;
    // Distinct values expose a swapped index: red gives (4, 2, 3, 1 - 7 = -6) and (5, 6, 21, 8).
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = static_cast<float>(i + 1);
    Vector4f k[7];
    sh.GetShaderConstants(k);
    for (int c = 0; c < 3; ++c)
    {
        const float* s = sh.sh + 9 * c;
        EXPECT_EQ(k[c], Vector4f(s[3], s[1], s[2], s[0] - s[6])) << c;
        EXPECT_EQ(k[3 + c], Vector4f(s[4], s[5], 3 * s[6], s[7])) << c;
    }
    EXPECT_EQ(k[6], Vector4f(9, 18, 27, 1));
}

TEST(SphericalHarmonics, AddingTwiceEqualsWeightTwo)
{
    const Vector3f d = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    const ColorRGBA color(0.9f, 0.4f, 0.1f, 1.0f);
    SphericalHarmonicsL2 twice, one, weighted;
    twice.SetZero();
    one.SetZero();
    weighted.SetZero();
    twice.AddDirectionalLight(d, color);
    twice.AddDirectionalLight(d, color);
    one.AddDirectionalLight(d, color);
    // Weighting a zeroed object by 2 must match adding the same light twice.
    weighted.AddWeighted(one, 2.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(twice.sh[i], weighted.sh[i], 1e-6f) << i;
    SphericalHarmonicsL2 summed = one;
    summed += one;
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(summed.sh[i], twice.sh[i]) << i;
    EXPECT_STREQ(SphericalHarmonicsL2::kSerializedFieldNames[0], "sh[ 0]");
    EXPECT_STREQ(SphericalHarmonicsL2::kSerializedFieldNames[26], "sh[26]");
}
