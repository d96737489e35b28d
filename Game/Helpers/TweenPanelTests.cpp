// The panels' fade: the panel shown opaque at once, an earlier fade of it ended, the values only
// after the delay, falling to 0 by the end.
#include "Game/Helpers/GameUtility.h"

#include "Game/Testing/GameTestSupport.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace tweenpaneltests
{
using namespace Game;
namespace api = OrvexEngine;

// The second fade starts while the first is still running on the same panel, so one pass covers
// the reset to full opacity, the ending of the older fade and the new delay.
TEST(TweenPanel, ShowsThePanelOpaqueAndFadesAfterTheDelayReplacingAnEarlierFade)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> panel = scope.MakeObject("Banner");
    ScriptRef<api::UI::Image> image = panel->AddComponent<api::UI::Image>();
    image->set_color(api::Color(0.2f, 0.4f, 0.6f, 0.02f)); // where an earlier fade left it
    panel->SetActive(false);

    std::vector<float> earlier, values;
    ASSERT_TRUE(GameUtility::TweenPanel(panel.Get(), [&](float v) { earlier.push_back(v); }, 0.0f, 10.0f));
    // Five frames of 0.02 s make 0.1 s of a 10 s fade, so the earlier fade is far from finished
    // when the second one begins.
    for (int i = 0; i < 5; ++i)
        scope.Frame(0.02);
    ASSERT_FALSE(earlier.empty());
    // The count is taken before the second fade starts. An earlier fade left running would still
    // have seconds to go at the end of the test and would raise it.
    const size_t earlierSteps = earlier.size();
    image->set_color(api::Color(0.2f, 0.4f, 0.6f, 0.3f));
    panel->SetActive(false);

    ASSERT_TRUE(GameUtility::TweenPanel(panel.Get(), [&](float v) { values.push_back(v); }, 4.0f, 1.0f));
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_EQ(image->get_color(), api::Color(0.2f, 0.4f, 0.6f, 1.0f));
    for (int i = 0; i < 190; ++i) // 3.8 s
        scope.Frame(0.02);
    EXPECT_TRUE(values.empty()) << "nothing before the delay";
    for (int i = 0; i < 80; ++i) // to 5.4 s
        scope.Frame(0.02);
    EXPECT_EQ(earlier.size(), earlierSteps) << "the earlier fade was ended";
    ASSERT_GE(values.size(), 2u);
    EXPECT_LE(values.front(), 1.0f);
    EXPECT_EQ(values.back(), 0.0f);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i], values[i - 1]) << i;
}

TEST(TweenPanel, AGonePanelFadesNothing)
{
    gametest::GameScope scope;
    int steps = 0;
    EXPECT_FALSE(GameUtility::TweenPanel(nullptr, [&](float) { ++steps; }, 0.0f, 1.0f));
    // A destroyed object is a separate case from a null pointer, because the reference still holds
    // the object that was destroyed.
    ScriptRef<api::GameObject> panel = scope.MakeObject("Banner");
    api::Object::DestroyImmediate(panel.Get());
    EXPECT_FALSE(GameUtility::TweenPanel(panel.Get(), [&](float) { ++steps; }, 0.0f, 1.0f));
    // With no delay, one frame of half a second would be enough for a running fade to hand over a
    // value.
    scope.Frame(0.5);
    EXPECT_EQ(steps, 0);
}
} // namespace tweenpaneltests
