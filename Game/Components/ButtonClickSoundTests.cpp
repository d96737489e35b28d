/*
 * Drives the component through real click events and counts what the sound controller played. One
 * test switches it on and off; the other covers an object that has no button.
 */
#include "Game/Components/ButtonClickSound.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Services/SoundController.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

namespace buttonclicksoundtests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

TEST(ButtonClickSound, FindsItsButtonAndHoldsOneListenerOnlyWhileEnabled)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Deal");
    ScriptRef<ui::Button> button = go->AddComponent<ui::Button>();
    ScriptRef<ButtonClickSound> sound = Add<ButtonClickSound>(go.Get(), "ButtonClickSound");
    EXPECT_EQ(sound->button.Get(), button.Get()) << "the empty field takes the object's button";
    SoundController* controller = SoundController::GetInstance();
    // Adding the component has already enabled it, so the first step changes nothing and must
    // still give one sound. The later returns to true would give two if disabling had left a
    // listener behind.
    const struct
    {
        bool enabled;
        int32_t soundsPerClick;
    } steps[] = { { true, 1 }, { false, 0 }, { true, 1 }, { false, 0 }, { false, 0 }, { true, 1 } };
    for (const auto& s : steps)
    {
        sound->set_enabled(s.enabled);
        // The controller's count runs on between steps, so only the difference matters.
        const int32_t before = controller->played;
        button->get_onClick()->Invoke();
        EXPECT_EQ(controller->played - before, s.soundsPerClick) << "enabled " << s.enabled;
        if (s.soundsPerClick > 0)
        {
            EXPECT_EQ(controller->lastSound, 1);
        }
    }
}

TEST(ButtonClickSound, AnObjectWithoutAButtonIsASceneError)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Label");
    // While the object is inactive, adding the component does not call OnEnable; the test calls it
    // itself, where the error can be caught.
    go->SetActive(false);
    ScriptRef<ButtonClickSound> sound = Add<ButtonClickSound>(go.Get(), "ButtonClickSound");
    const bindingstest::Raised raised = bindingstest::Catch([&] { sound->OnEnable(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    sound->OnDisable(); // nothing to leave: no failure
}
} // namespace buttonclicksoundtests
