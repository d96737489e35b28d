/*
 * Pins the quarter-turn arithmetic, the aspect rule and the mask bits to literal tables.
 */
#include "Classes/UI/OrientationSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(OrientationSupport, TurningMatchesTheRotationTable)
{
    // Quarter turn clockwise (+1), anticlockwise (-1) and half turn from each orientation.
    struct Case
    {
        int32_t from;
        int32_t plusQuarter, minusQuarter, half;
    };
    // The last row shows that a value above 4 turns just as portrait does.
    const Case cases[] = { { 1, 3, 4, 2 }, { 2, 4, 3, 1 }, { 3, 2, 1, 4 }, { 4, 1, 2, 3 }, { 7, 3, 4, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(OrientationTurnedBy(c.from, 1), c.plusQuarter);
        EXPECT_EQ(OrientationTurnedBy(c.from, -1), c.minusQuarter);
        EXPECT_EQ(OrientationTurnedBy(c.from, 2), c.half);
        EXPECT_EQ(OrientationTurnedBy(c.from, -2), c.half);
        // Four quarters make a full circle, which still normalises the value: 7 comes back as 1.
        EXPECT_EQ(OrientationTurnedBy(c.from, 4), NormalizedOrientation(c.from));
        // Feeding each difference back into OrientationTurnedBy must reach the target, so both
        // functions have to agree on the direction of a turn.
        for (int32_t to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationTurnedBy(c.from, QuarterTurnsBetweenOrientations(c.from, to)), to) << to;
    }
    // Without its early return for unknown, OrientationTurnedBy would count 0 as portrait and give
    // 3 here.
    EXPECT_EQ(OrientationTurnedBy(0, 1), 0);
}

TEST(OrientationSupport, AnOrientationAgainstTheAspectIsCorrected)
{
    struct Case
    {
        uint32_t w, h;
        int32_t given, kept;
    };
    // Square sizes keep the given orientation, and unknown is kept even on a wide surface because
    // it matches neither portrait value.
    const Case cases[] = {
        { 480, 320, 1, 3 }, { 480, 320, 2, 4 }, { 480, 320, 3, 3 }, { 480, 320, 4, 4 },
        { 320, 480, 3, 2 }, { 320, 480, 4, 1 }, { 320, 480, 1, 1 }, { 320, 480, 2, 2 },
        { 400, 400, 1, 1 }, { 400, 400, 3, 3 }, { 480, 320, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.given);
        EXPECT_EQ(OrientationForAspect(c.w, c.h, c.given), c.kept);
    }
}

TEST(OrientationSupport, MaskBitsAndNormalising)
{
    EXPECT_EQ(OrientationMaskBit(1), 2);
    EXPECT_EQ(OrientationMaskBit(2), 4);
    EXPECT_EQ(OrientationMaskBit(3), 8);
    EXPECT_EQ(OrientationMaskBit(4), 16);
    // 9 becomes portrait before the shift, so the bit is 1 << 1.
    EXPECT_EQ(OrientationMaskBit(9), 2);
    EXPECT_EQ(OrientationMaskBit(0), 0);
    EXPECT_EQ(NormalizedOrientation(5), 1);
    EXPECT_EQ(NormalizedOrientation(-1), 0);
}
} // namespace
