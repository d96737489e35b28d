/*
 * Checks PerlinNoise2D with inputs a float holds exactly, so results are compared for equality
 * rather than within a tolerance. Lattice points come first, then range, folding and period
 * between them, and last non-finite and very large inputs.
 */
#include "Runtime/Terrain/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PerlinNoise, LatticeFoldingAndPeriod)
{
    for (float x : { 0.0f, 1.0f, 17.0f, 255.0f, 256.0f, 1000.0f })
        for (float y : { 0.0f, 3.0f, 99.0f })
        {
            SCOPED_TRACE(x * 1000.0f + y);
            EXPECT_EQ(0.0f, PerlinNoise2D(x, y));
        }
    struct Case { float x, y; };
    // Binary fractions, so that adding the period keeps them exact.
    const Case cases[] = { { 0.25f, 0.125f }, { 1.625f, 2.875f }, { 12.25f, 77.5f }, { 100.5f, 0.75f }, { 3.125f, 200.375f } };
    // A function that returned 0 everywhere would pass each comparison in the loop; this flag
    // rules it out.
    bool anyNonZero = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x * 1000.0f + c.y);
        const float n = PerlinNoise2D(c.x, c.y);
        anyNonZero |= n != 0.0f;
        EXPECT_LE(std::fabs(n), 1.0f);
        EXPECT_EQ(n, PerlinNoise2D(-c.x, c.y));
        EXPECT_EQ(n, PerlinNoise2D(c.x, -c.y));
        EXPECT_EQ(n, PerlinNoise2D(std::fabs(c.x), std::fabs(c.y)));
        // Fractions that stay exact after adding 256 repeat exactly.
        EXPECT_EQ(n, PerlinNoise2D(c.x + 256.0f, c.y));
        EXPECT_EQ(n, PerlinNoise2D(c.x, c.y + 512.0f));
    }
    EXPECT_TRUE(anyNonZero);
    EXPECT_EQ(PerlinNoise2D(0.0f, 0.5f), PerlinNoise2D(std::numeric_limits<float>::quiet_NaN(), 0.5f));
    EXPECT_EQ(PerlinNoise2D(0.0f, 0.5f), PerlinNoise2D(std::numeric_limits<float>::infinity(), 0.5f));
    // 3.0e9 lies beyond the int32 limit of 2147483647, so its lattice cell does not fit a 32-bit
    // int.
    EXPECT_TRUE(std::isfinite(PerlinNoise2D(3.0e9f, 0.5f)));
}
