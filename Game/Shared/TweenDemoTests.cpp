// The tween demonstration: its start sets both objects moving by the same offset each second for
// good, each play going on from the last; it starts nothing for a missing first object.
#include "Game/Shared/TweenDemo.h"

#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/GameObject.h"

#include <gtest/gtest.h>

namespace tweendemotests
{
namespace api = OrvexEngine;

struct DemoScope : gametest::GameScope
{
    DemoScope() { GameKits::KillAllTweens(); }
    ~DemoScope() { GameKits::KillAllTweens(); }
};

TEST(TweenDemo, BothObjectsMoveByTheOffsetEverySecondAndNeverStop)
{
    DemoScope scope;
    ::GameObject* demoObject = nullptr;
    Game::TweenDemo* demo = scope.AddScript<Game::TweenDemo>(Game::TweenDemoClass(), false, &demoObject);
    ScriptRef<api::GameObject> first = scope.MakeObject("First");
    ScriptRef<api::GameObject> second = scope.MakeObject("Second");
    first->get_transform()->set_position(api::Vector3(1.0f, 0.0f, 0.0f));
    second->get_transform()->set_position(api::Vector3(0.0f, 3.0f, 1.0f));
    demo->firstMoved = first->get_transform();
    demo->secondMoved = second->get_transform();
    demoObject->SetActive(true);
    // The start step; the frame may also step the new tweens by a moment.
    scope.Frame(0.0);
    ASSERT_EQ(GameKits::ActiveTweenCount(), 2u) << "both started in the one start step";
    for (int play = 1; play <= 3; ++play)
    {
        SCOPED_TRACE(play);
        GameKits::StepTweens(1.0f, 0.0f);
        const api::Vector3 a = first->get_transform()->get_position();
        const api::Vector3 b = second->get_transform()->get_position();
        EXPECT_NEAR(a.x, 1.0f - 2.0f * float(play), 1e-3f);
        EXPECT_NEAR(a.y, 2.0f * float(play), 1e-3f);
        EXPECT_NEAR(b.x, -2.0f * float(play), 1e-3f);
        EXPECT_NEAR(b.y, 3.0f + 2.0f * float(play), 1e-3f);
        EXPECT_NEAR(b.z, 1.0f, 1e-3f);
    }
    EXPECT_EQ(GameKits::ActiveTweenCount(), 2u) << "endless";
    EXPECT_EQ(GameKits::KillTweensOf(second->get_transform().Get()), 1) << "the value tween belongs to the second object";
}
} // namespace tweendemotests
