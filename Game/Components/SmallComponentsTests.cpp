/*
 * Drives the small components through real buttons, toggles, images and tweens on a stepped frame
 * clock. Components are added to an inactive object where their references must be in place before
 * OnEnable or Start runs, then the object is activated. The pulse is checked by the colour it
 * writes and by the runner's count of active tweens, which all tests share, so counts are compared
 * with one taken earlier in the same test.
 */
#include "Game/Components/SmallComponents.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/MeshEffects.h"

#include <gtest/gtest.h>

namespace smallcomponentstests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

TEST(ToggleImageButton, ShowsItsStateAndClicksOnlyWhileEnabled)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("NoticeBadge");
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    ScriptRef<ui::Button> button = go->AddComponent<ui::Button>();
    // Inactive while the fields are filled: OnEnable would otherwise run inside Add, find no
    // button and add no listener.
    go->SetActive(false);
    ScriptRef<ToggleImageButton> badge = Add<ToggleImageButton>(go.Get(), "ToggleImageButton");
    badge->image = image;
    badge->button = button;
    // Two separate objects, so comparing pointers tells which sprite is shown.
    badge->spriteOn = api::NewScriptObject<api::Sprite>();
    badge->spriteOff = api::NewScriptObject<api::Sprite>();
    go->SetActive(true);

    // Each state is set twice, so both directions of the change are covered.
    for (bool state : { true, false, true, false })
    {
        badge->SetState(state);
        EXPECT_EQ(badge->GetState(), state);
        EXPECT_EQ(image->get_sprite().Get(), (state ? badge->spriteOn : badge->spriteOff).Get());
    }

    int clicks = 0;
    button->get_onClick()->Invoke();
    EXPECT_EQ(clicks, 0) << "no callback set: nothing";
    badge->onClick = [&] { ++clicks; };
    button->get_onClick()->Invoke();
    EXPECT_EQ(clicks, 1);
    badge->set_enabled(false);
    button->get_onClick()->Invoke();
    EXPECT_EQ(clicks, 1) << "disabled: its listener is off the button";
    // A count of 3 below would mean the earlier listener had stayed on the button.
    badge->set_enabled(true);
    button->get_onClick()->Invoke();
    EXPECT_EQ(clicks, 2) << "enabled again: one listener, the callback kept";
}

// An item wired to an image, an outline and a toggle that is off, already started and with nothing
// selected. The sprites handed to onSelected are collected in order.
struct ItemFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Avatar");
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    ScriptRef<ui::Outline> outline = go->AddComponent<ui::Outline>();
    ScriptRef<ui::Toggle> toggle = go->AddComponent<ui::Toggle>();
    ScriptRef<SelectableImageItem> item;
    std::vector<api::Sprite*> selected;

    ItemFixture()
    {
        // The tests count the runner's tweens: none an earlier test left running.
        GameKits::KillAllTweens();
        // Inactive until the toggle is assigned, as Start hooks it only once.
        go->SetActive(false);
        item = Add<SelectableImageItem>(go.Get(), "SelectableImageItem");
        item->image = image;
        item->outline = outline;
        item->toggle = toggle;
        item->onSelected = [this](api::Sprite* sprite) { selected.push_back(sprite); };
        // Off at first, so that switching it on in a test is a change and reaches the listener.
        toggle->set_isOn(false);
        // Red, green and blue all differ, so a mixed-up channel would show, and the alpha of 1.0
        // is where the pulse starts.
        outline->set_effectColor(api::Color(0.2f, 0.4f, 0.6f, 1.0f));
        outline->set_enabled(false);
        go->SetActive(true);
        // A frame of no length lets Start run and add the toggle listener before a test uses the
        // toggle.
        scope.Frame(0.0);
        scope.FakeFrameClock(0.05f);
    }
};

TEST(SelectableImageItem, SelectingPulsesTheOutlineAlphaAndHandsOverTheSprite)
{
    ItemFixture f;
    ScriptRef<api::Sprite> sprite = api::NewScriptObject<api::Sprite>();
    f.item->SetSprite(sprite.Get());
    EXPECT_EQ(f.item->GetSprite(), sprite.Get());

    const size_t tweensBefore = GameKits::ActiveTweenCount();
    f.toggle->set_isOn(true); // the toggle's change selects
    EXPECT_TRUE(f.outline->get_enabled());
    EXPECT_EQ(f.selected, std::vector<api::Sprite*>{ sprite.Get() });
    EXPECT_EQ(GameKits::ActiveTweenCount(), tweensBefore + 1);

    float lowest = 1.0f;
    bool rose = false;
    float last = 1.0f;
    // 20 frames of 0.05 s make 1 s; at 0.3 s a pass, or 6 frames, that is a little over three
    // passes.
    for (int i = 0; i < 20; ++i) // 1 second: three passes and more
    {
        f.scope.Frame(0.05);
        const api::Color c = f.outline->get_effectColor();
        EXPECT_FLOAT_EQ(c.r, 0.2f);
        EXPECT_FLOAT_EQ(c.b, 0.6f);
        // The small margin allows for float rounding at the low end of 0.2.
        EXPECT_GE(c.a, 0.2f - 1e-5f);
        lowest = std::min(lowest, c.a);
        // Within a pass the alpha falls from 1.0 towards 0.2, so a rise of more than 0.1 between
        // two frames can only be a restart.
        rose = rose || c.a > last + 0.1f;
        last = c.a;
    }
    EXPECT_LT(lowest, 0.5f);
    EXPECT_TRUE(rose) << "each pass starts again from the captured alpha";

    // Called directly, as the toggle is already on.
    f.item->Select();
    EXPECT_EQ(GameKits::ActiveTweenCount(), tweensBefore + 2) << "a second select starts a second pulse";
    f.toggle->set_isOn(false);
    EXPECT_FALSE(f.outline->get_enabled());
    EXPECT_EQ(GameKits::ActiveTweenCount(), tweensBefore + 2) << "the pulse is not stopped, only undrawn";
}

TEST(SelectableImageItem, WithoutAnImageNeitherPulsesNorCallsBack)
{
    ItemFixture f;
    // Only the image is taken away; the outline is still there, so the checks below show that
    // Select needs both.
    f.item->image = ScriptRef<ui::Image>();
    const size_t tweensBefore = GameKits::ActiveTweenCount();
    f.item->Select();
    EXPECT_FALSE(f.outline->get_enabled());
    EXPECT_TRUE(f.selected.empty());
    EXPECT_EQ(GameKits::ActiveTweenCount(), tweensBefore);
    EXPECT_EQ(f.item->GetSprite(), nullptr);
    f.item->SetSprite(api::NewScriptObject<api::Sprite>().Get()); // nothing to set: no failure
}

TEST(TableTweenStarter, PunchesTheScaleBriefly)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Chip");
    ScriptRef<TableTweenStarter> starter = Add<TableTweenStarter>(go.Get(), "TableTweenStarter");
    scope.FakeFrameClock(0.02f);
    starter->Run();
    bool grew = false;
    // 10 frames of 0.02 s make 0.2 s, twice the length of the punch, so it is over when the loop
    // ends.
    for (int i = 0; i < 10; ++i)
    {
        scope.Frame(0.02);
        // The growth is looked for in every frame because the scale is back at 1 by the end.
        grew = grew || go->get_transform()->get_localScale().x > 1.01f;
    }
    EXPECT_TRUE(grew);
    // The stop call returns how many tweens it stopped on the object, so 0 means none was left.
    EXPECT_EQ(GameKits::TableTweenStop(go.Get()), 0) << "over after its 0.1 seconds";
    EXPECT_NEAR(go->get_transform()->get_localScale().x, 1.0f, 1e-4f);
}
} // namespace smallcomponentstests
