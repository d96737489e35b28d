/*
 * Tests the bubble's scroll from start to hiding, the click on toggle changes and the scene
 * button, by stepping frames of a fixed length. The bubble tests share a fixture whose sizes give
 * round positions: the text travels from -150 to 150, at 30 units a second with the default
 * duration. Tweens and the sound controller outlive a single test, so the fixture kills all tweens
 * at its end and the sound test compares the play count with its starting value.
 */
#include "Game/UIFramework/Components/BubbleView.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"

#include <gtest/gtest.h>

namespace bubbleviewtests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// A bubble whose 200-wide viewport sits at x 0 and whose text is 100 wide.
struct BubbleFixture
{
    // The initialisers run in the order of declaration, and each one uses members above it, so the
    // scope has to come first and the objects before their components.
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> bubbleObject = scope.MakeRectObject("Bubble");
    ScriptRef<api::GameObject> viewportObject = scope.MakeRectObject("Viewport", bubbleObject.Get());
    ScriptRef<api::GameObject> textObject = scope.MakeRectObject("Text", viewportObject.Get());
    ScriptRef<ui::Text> label = textObject->AddComponent<ui::Text>();
    ScriptRef<BubbleView> view = componenttest::ComponentScope::AddGameComponent<BubbleView>(bubbleObject.Get(), "BubbleView");
    ScriptRef<api::RectTransform> textRect = Rect(textObject.Get());

    static ScriptRef<api::RectTransform> Rect(api::GameObject* go)
    {
        return ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(go->get_transform().Get()));
    }
    BubbleFixture()
    {
        // The root is the transform of the object that carries the view itself, so Shown reads the
        // object that the scroll switches on and off.
        view->root = ScriptRef<api::Component>(bubbleObject->get_transform().Get());
        view->viewport = Rect(viewportObject.Get());
        view->textRect = textRect;
        view->label = label;
        // These widths give 200 / 2 + 100 / 2 = 150 as the distance from the centre at either end
        // of a pass.
        RectLayout::SetSize(view->viewport.Get(), 200.0f, 40.0f);
        RectLayout::SetSize(textRect.Get(), 100.0f, 40.0f);
        // Starts hidden, so a bubble seen later was shown by SetText.
        bubbleObject->SetActive(false);
    }
    // A tween left running would move into the next test and upset its count of active tweens.
    ~BubbleFixture() { GameKits::KillAllTweens(); }
    bool Shown() const { return bubbleObject->get_activeSelf(); }
    float TextX() const { return textRect->get_localPosition().x; }
};

TEST(BubbleView, ScrollsItsPassesThenHides)
{
    BubbleFixture f;
    EXPECT_EQ(f.view->duration, 10.0f);
    EXPECT_EQ(f.view->loops, 4);
    // The direction has not been set and is not 2, so the pass starts on the negative side.
    EXPECT_FLOAT_EQ(f.view->StartX(), -150.0f);
    EXPECT_FLOAT_EQ(f.view->EndX(), 150.0f);

    f.view->SetText(ScriptStringNew("Nice hand!").Get());
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(scriptapitest::Utf8(f.view->GetText()), "Nice hand!");
    // The coroutine waits for the end of the first frame, so the text has moved for about a tenth
    // of a second, or 3 units, which is within the tolerance of 5.
    f.scope.Frames(2, 0.1);
    EXPECT_NEAR(f.TextX(), -150.0f, 5.0f) << "the pass starts outside the viewport";
    f.scope.Frames(50, 0.1); // 5 seconds
    EXPECT_NEAR(f.TextX(), 0.0f, 5.0f) << "half a pass at an even speed";
    // That makes 2 + 50 + 340 = 392 frames or 39.2 seconds, just short of the 40 that four passes
    // take. The 15 frames after it pass that mark with room for the first frame's wait.
    f.scope.Frames(340, 0.1); // 39 seconds in all
    EXPECT_TRUE(f.Shown()) << "still in its fourth pass";
    f.scope.Frames(15, 0.1);
    EXPECT_FALSE(f.Shown()) << "hidden after four passes of ten seconds";
    // The empty text comes from the tween's completion, which ends the scroll through SetText.
    EXPECT_EQ(scriptapitest::Utf8(f.view->GetText()), "");
}

TEST(BubbleView, TheEmptyTextHidesAndStopsTheScroll)
{
    BubbleFixture f;
    f.view->SetText(ScriptStringNew("Hi").Get());
    f.scope.Frames(5, 0.1);
    // Proves that a tween is running, without which the count of 0 below would say nothing.
    ASSERT_EQ(GameKits::ActiveTweenCount(), 1u);
    f.view->SetText(ScriptStringNew("").Get());
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(GameKits::ActiveTweenCount(), 0u);
    // Compared exactly afterwards, since nothing may move the text once its tween is gone.
    const float stopped = f.TextX();
    f.scope.Frames(5, 0.1);
    EXPECT_EQ(f.TextX(), stopped);
}

TEST(BubbleView, TheDirectionsRunOppositeWaysOverOneDistance)
{
    BubbleFixture f;
    // Outside the in-view mode the viewport's world x is added to the distance, which makes 150 +
    // 30 = 180; in view it is left out and the distance is 150 - 12 = 138.
    f.viewportObject->get_transform()->set_position(api::Vector3(30, 0, 0));
    // Within the view the pass ignores where the viewport lies and keeps the last kInView of the
    // text inside its edges: the field never stands empty between two passes.
    const float inView = 150.0f - BubbleView::kInView;
    // Directions 0 and 1 give the same pass, and only 2 reverses it.
    const struct
    {
        int32_t direction;
        bool scrollsInView;
        float start;
        float end;
    } cases[] = { { 0, false, -180.0f, 180.0f }, { 2, false, 180.0f, -180.0f }, { 1, false, -180.0f, 180.0f },
                  { 0, true, -inView, inView },  { 2, true, inView, -inView } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.direction) + (c.scrollsInView ? " in view" : ""));
        f.view->direction = c.direction;
        f.view->scrollsInView = c.scrollsInView;
        EXPECT_FLOAT_EQ(f.view->StartX(), c.start);
        EXPECT_FLOAT_EQ(f.view->EndX(), c.end);
    }
    f.view->scrollsInView = false;
    f.view->viewport = {};
    EXPECT_EQ(f.view->StartX(), 0.0f);
    // The label still takes the text, but StartScroll returns before it switches the root on.
    f.view->SetText(ScriptStringNew("x").Get());
    EXPECT_FALSE(f.Shown()) << "no scroll without a viewport";
}

TEST(ToggleClickSound, ClicksOnEveryChangeWhileEnabled)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Mute");
    ScriptRef<ui::Toggle> toggle = go->AddComponent<ui::Toggle>();
    // Set before the sound component exists, so this is not counted and the first change below
    // really is one.
    toggle->set_isOn(false);
    ScriptRef<ToggleClickSound> sound = componenttest::ComponentScope::AddGameComponent<ToggleClickSound>(go.Get(), "ToggleClickSound");
    EXPECT_EQ(sound->toggle.Get(), toggle.Get()) << "its object's toggle";
    SoundController* controller = SoundController::GetInstance();
    // The controller is shared, so only the difference from this count is meaningful.
    const int32_t before = controller->played;
    toggle->set_isOn(true);
    toggle->set_isOn(false);
    EXPECT_EQ(controller->played, before + 2);
    EXPECT_EQ(controller->lastSound, 1);
    sound->set_enabled(false);
    // A real change from off to on that must stay silent, as disabling has removed the listener.
    toggle->set_isOn(true);
    EXPECT_EQ(controller->played, before + 2);
    sound->set_enabled(true);
    // The toggle is on at this point, so this is a change again. A listener left over from the
    // first enabling would add 2 here and not 1.
    toggle->set_isOn(false);
    EXPECT_EQ(controller->played, before + 3) << "one listener after enabling again";
}

TEST(SceneButton, LoadsItsScene)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Back");
    ScriptRef<SceneButton> button = componenttest::ComponentScope::AddGameComponent<SceneButton>(go.Get(), "SceneButton");
    {
        // The recorder lives only around the call, and the list of requested scenes is read after
        // its end.
        const gametest::SceneLoadsRecorded sceneLoads;
        button->Load();
    }
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ GameLiterals::UIFramework::kSceneButtonScene });
}
} // namespace bubbleviewtests
