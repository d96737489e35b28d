/*
 * Checks the matrix helpers against literal orientation tables and against each other, so that
 * composing, inverting and reading back a transform agree. The view test repeats each turn to show
 * that OrientView sets an absolute state instead of adding to the last one. Messages are observed
 * through capture objects created before the call under test.
 */
#include "Classes/UI/OrientationHelpers.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// The matrices come from AffineTransformMakeRotation, so the lookup is tested with sine and cosine
// values that carry rounding error, not with the exact matrices of TransformForOrientation.
TEST(OrientationHelpers, TransformAfterTurnGivesTheTurnedOrientation)
{
    struct Case
    {
        int orientation;
        double degrees;
        int expected;
    };
    const Case cases[] = {
        { 1, 90, 3 }, { 2, 90, 4 }, { 3, 90, 2 }, { 4, 90, 1 },
        { 1, -90, 4 }, { 2, -90, 3 }, { 3, -90, 1 }, { 4, -90, 2 },
        { 1, 180, 2 }, { 2, 180, 1 }, { 3, 180, 4 }, { 4, 180, 3 },
        { 1, -180, 2 }, { 3, -180, 4 },
        { 3, 0, 3 },
        // Float noise around a quarter turn still rounds to the quarter.
        { 1, 90.3, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orientation << " by " << c.degrees);
        const AffineTransform t = AffineTransformMakeRotation(c.degrees * std::numbers::pi / 180);
        EXPECT_EQ(OrientationAfterTransform(c.orientation, t), c.expected);
    }
}

TEST(OrientationHelpers, ZeroTransformAndOddAnglesLeaveTheOrientation)
{
    // atan2(0, 0) is 0, so this takes the no-turn exit before the angle is checked.
    EXPECT_EQ(OrientationAfterTransform(4, AffineTransform{ 0, 0, 0, 0, 0, 0 }), 4);

    LogCapture logs;
    EXPECT_EQ(OrientationAfterTransform(1, AffineTransformMakeRotation(std::numbers::pi / 4)), 1);
    EXPECT_TRUE(logs.Contains("rotDeg == 0 || rotDeg == 90"));

    ConsoleCapture console;
    // The angle is a valid 90 here; it is orientation 5, beyond the lookup tables, that brings the
    // console message and the unchanged result.
    EXPECT_EQ(OrientationAfterTransform(5, AffineTransformMakeRotation(std::numbers::pi / 2)), 5);
    EXPECT_NE(console.Text().find("rotation unhandled: 90\n"), std::string::npos);
}

TEST(OrientationHelpers, NormalizeTurnsFaceUpAndDownIntoPortrait)
{
    struct Case
    {
        int in, out;
    };
    // 0 passes through unchanged because only values above 4 are replaced.
    for (const Case& c : { Case{ 5, 1 }, Case{ 6, 1 }, Case{ 4, 4 }, Case{ 1, 1 }, Case{ 0, 0 } })
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeOrientation(c.in), c.out);
        EXPECT_EQ(ViewControllerOrientation(c.in), c.out);
    }
}

TEST(OrientationHelpers, TransformsBetweenOrientationsComposeToTheTarget)
{
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
        {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            // Applying the between-transform after from's transform lands on to's transform.
            const AffineTransform t = AffineTransformConcat(TransformForOrientation(from), TransformBetweenOrientations(from, to));
            const AffineTransform expected = TransformForOrientation(to);
            EXPECT_NEAR(t.a, expected.a, 1e-9);
            EXPECT_NEAR(t.b, expected.b, 1e-9);
            EXPECT_NEAR(t.c, expected.c, 1e-9);
            EXPECT_NEAR(t.d, expected.d, 1e-9);
            // Reading the angle back ties the matrices to the lookup tables: from 1 to 3 the
            // matrix gives +90, and the +90 table maps 1 to 3.
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to);
        }
    EXPECT_EQ(TransformForOrientation(1), AffineTransform{});
    // Values outside 2 to 4 fall to the default case, which is the identity.
    EXPECT_EQ(TransformForOrientation(7), AffineTransform{});
}

TEST(OrientationHelpers, OrientViewSwapsBoundsForQuarterTurnsOnly)
{
    struct Case
    {
        int controller, target;
        double width, height;
    };
    // The expected size depends on the turn between the two orientations: 6 counts as portrait, so
    // 6 to 4 is a quarter turn and swaps the sides.
    const Case cases[] = {
        { 1, 3, 480, 320 }, { 1, 4, 480, 320 }, { 1, 2, 320, 480 }, { 1, 1, 320, 480 },
        // The controller already in landscape: turning to landscape is no turn at all.
        { 3, 3, 320, 480 }, { 6, 4, 480, 320 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.controller << " -> " << c.target);
        // A fresh view starts with the identity transform and bounds that follow its frame, so no
        // case inherits the turn of the one before.
        TransformedView view(uikit::Rect{ 0, 0, 320, 480 });
        OrientView(c.controller, view, c.target);
        EXPECT_NEAR(view.BoundsWidth(), c.width, 1e-9);
        EXPECT_NEAR(view.BoundsHeight(), c.height, 1e-9);
        // Turning again to the same orientation changes nothing.
        OrientView(c.controller, view, c.target);
        EXPECT_NEAR(view.BoundsWidth(), c.width, 1e-9);
        EXPECT_NEAR(view.BoundsHeight(), c.height, 1e-9);
    }
}

TEST(OrientationHelpers, InvertUndoesATransform)
{
    // A quarter turn scaled by 2 with a translation: the determinant is 4 and the inverse is { 0,
    // -0.5, 0.5, 0, -3.5, 2.5 }, which brings (5, 7) back to the origin.
    const AffineTransform t{ 0, 2, -2, 0, 5, 7 };
    const AffineTransform id = AffineTransformConcat(t, AffineTransformInvert(t));
    EXPECT_NEAR(id.a, 1, 1e-12);
    EXPECT_NEAR(id.b, 0, 1e-12);
    EXPECT_NEAR(id.tx, 0, 1e-12);
    EXPECT_NEAR(id.ty, 0, 1e-12);
}
} // namespace
