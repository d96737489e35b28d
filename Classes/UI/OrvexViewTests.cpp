// The game view as it is made: touch handling, scale and what assistive technologies see.
#include "Classes/UI/OrvexView.h"

#include <gtest/gtest.h>

TEST(OrvexView, TheGameViewTakesTouchesDirectlyAtItsScale)
{
    OrvexView view(uikit::Rect{ 0, 0, 320, 480 }, 2.0);
    EXPECT_TRUE(view.MultipleTouchEnabled());
    EXPECT_TRUE(view.ExclusiveTouch());
    EXPECT_EQ(view.ContentScaleFactor(), 2.0);
    EXPECT_TRUE(view.IsAccessibilityElement());
    EXPECT_EQ(view.AccessibilityTraits() & uikit::kAccessibilityTraitAllowsDirectInteraction, uikit::kAccessibilityTraitAllowsDirectInteraction);
}
