#include "Game/UIFramework/Components/FillToggle.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace filltoggletests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

struct FillToggleFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> panel = scope.MakeRectObject("Panel");
    ScriptRef<ui::Image> image = panel->AddComponent<ui::Image>();
    ScriptRef<api::GameObject> owner = scope.MakeRectObject("Toggle");
    ScriptRef<FillToggle> toggle = componenttest::ComponentScope::AddGameComponent<FillToggle>(owner.Get(), "FillToggle");

    FillToggleFixture() { toggle->target = ScriptRef<api::Component>(image.Get()); }
    ~FillToggleFixture() { GameKits::KillAllTweens(); }
    static void Step(float seconds, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            GameKits::StepTweens(seconds, seconds);
    }
};

TEST(FillToggle, ResetMakesAnEmptyVerticalFillFromTheTop)
{
    FillToggleFixture f;
    f.image->set_fillAmount(0.7f);
    f.toggle->shown = true;
    f.toggle->Reset();
    EXPECT_EQ(f.image->get_type(), ui::Image::Type::Filled);
    EXPECT_EQ(f.image->get_fillMethod(), ui::Image::FillMethod::Vertical);
    EXPECT_EQ(f.image->get_fillOrigin(), 1);
    EXPECT_EQ(f.image->get_fillAmount(), 0.0f);
    EXPECT_FALSE(f.toggle->shown);
}

TEST(FillToggle, TogglesThroughTheAnimationAndTurnsBackFromWhereItStopped)
{
    FillToggleFixture f;
    f.toggle->Reset();
    f.toggle->Toggle();
    EXPECT_TRUE(f.toggle->shown);
    ASSERT_TRUE(f.toggle->fillTween);
    EXPECT_FLOAT_EQ(f.toggle->fillTween->Duration(), kFillToggleSeconds);
    f.Step(0.1f); // starts
    f.Step(0.1f);
    const float reached = f.image->get_fillAmount();
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 1.0f);

    // A second toggle right away stops the first animation and runs back from the amount reached.
    GameKits::TweenHandle first = f.toggle->fillTween;
    f.toggle->Toggle();
    EXPECT_FALSE(f.toggle->shown);
    EXPECT_FALSE(first->IsActive()) << "the first animation is stopped";
    EXPECT_FALSE(first->IsComplete()) << "stopped where it was, not jumped to its end";
    EXPECT_EQ(f.image->get_fillAmount(), reached);
    f.Step(0.05f); // starts from the amount reached
    f.Step(0.05f);
    const float back = f.image->get_fillAmount();
    EXPECT_LT(back, reached);
    EXPECT_GT(back, 0.0f);
    f.Step(0.1f, 10);
    EXPECT_EQ(f.image->get_fillAmount(), 0.0f);

    f.toggle->Toggle();
    f.Step(0.1f, 10);
    EXPECT_EQ(f.image->get_fillAmount(), 1.0f);
    EXPECT_TRUE(f.toggle->shown);
}

TEST(FillToggle, DoesNothingWithoutATargetImage)
{
    FillToggleFixture f;
    ScriptRef<api::GameObject> bare = f.scope.MakeRectObject("No image");
    f.toggle->target = ScriptRef<api::Component>(bare->get_transform().Get());
    f.toggle->Toggle();
    EXPECT_FALSE(f.toggle->shown);
    EXPECT_FALSE(f.toggle->fillTween);
    f.toggle->shown = true;
    f.toggle->Reset();
    EXPECT_FALSE(f.toggle->shown) << "reset without an image still hides";

    f.toggle->target = {};
    f.toggle->Toggle();
    EXPECT_FALSE(f.toggle->shown);
    EXPECT_FALSE(f.toggle->GetImage());
}

// The animation looks the image up on each step: a target that loses its image mid-way is no
// failure, and a destroyed toggle ends its animation.
TEST(FillToggle, AnimationSurvivesALostImageAndEndsWithItsToggle)
{
    FillToggleFixture f;
    f.toggle->Reset();
    f.toggle->Toggle();
    f.Step(0.1f);
    api::Object::DestroyImmediate(f.image.Get());
    f.Step(0.1f, 5);
    EXPECT_FALSE(f.toggle->GetImage());

    ScriptRef<ui::Image> second = f.owner->AddComponent<ui::Image>();
    f.toggle->target = ScriptRef<api::Component>(second.Get());
    f.toggle->Reset();
    f.toggle->Toggle();
    f.Step(0.1f);
    GameKits::TweenHandle running = f.toggle->fillTween;
    api::Object::DestroyImmediate(f.toggle.Get());
    f.Step(0.1f);
    EXPECT_FALSE(running->IsActive());
}
} // namespace filltoggletests
