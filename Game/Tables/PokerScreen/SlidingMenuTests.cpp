// The sliding menu: the slide mode's closed place, opening in half a second with the icon
// turned, a click during an animation, the fan mode's items flying home one after another, and
// a toggle without a button.
#include "Game/Tables/PokerScreen/SlidingMenu.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

namespace table2slidingmenutests
{
namespace api = OrvexEngine;
using Game::TableViews::SlidingMenu;

// Builds a menu with its toggle, content and optional fan items, activates it once the fields are
// set, and then steps time by hand. Mode 0 is the slide and mode 1 the fan in these tests.
struct MenuFixture
{
    gametest::GameScope scope;
    SlidingMenu* menu = nullptr;
    std::vector<ScriptRef<api::GameObject>> made;
    std::vector<ScriptRef<api::RectTransform>> items;

    explicit MenuFixture(int32_t mode, bool withButton = true, int32_t itemCount = 0)
    {
        // The menu is activated only further down, so its start code already finds the button, the
        // content and the items in place.
        menu = scope.AddScript<SlidingMenu>(Game::TableViews::SlidingMenuClass(), false);
        ScriptRef<api::RectTransform> toggle = Rect("Toggle");
        toggle->set_position(api::Vector3(40, -20, 0));
        if (withButton)
            toggle->get_gameObject()->AddComponent<api::UI::Button>();
        menu->toggleButton = ScriptRef<api::Transform>(toggle.Get());
        menu->content = Rect("Content");
        menu->mode = mode;
        for (int32_t i = 0; i < itemCount; ++i)
        {
            ScriptRef<api::RectTransform> item = Rect("Item");
            item->SetParent(menu->content.Get(), false);
            // Three items end up at x 100, 200 and 300, all at y 50, so each has its own place to
            // be checked against.
            item->set_anchoredPosition(api::Vector2(100.0f * float(i + 1), 50));
            items.push_back(item);
        }
        menu->get_gameObject()->SetActive(true);
        scope.Frame(0.02f); // Start
    }
    ~MenuFixture()
    {
        // Goes backwards so that the items go before the content that parents them. The liveness
        // check skips objects that a test or a parent's destruction has already removed.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (api::Object::op_Implicit(it->Get()))
                api::Object::DestroyImmediate(it->Get());
    }
    ScriptRef<api::RectTransform> Rect(const char* name)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        made.push_back(managed);
        return ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(managed->get_transform().Get()));
    }
    void Click() { menu->toggleButton->GetComponent<api::UI::Button>()->get_onClick()->Invoke(); }
    float X() { return menu->content->get_anchoredPosition().x; }
    bool Shown(api::Component* c) { return c->get_gameObject()->get_activeSelf(); }
    float Turn() { return menu->toggleButton->get_eulerAngles().z; }
    void RunFor(float seconds, float step = 0.05f)
    {
        // The millisecond taken off keeps float rounding from adding a frame: 0.25 s in steps of
        // 0.05 s ends after five frames, because 0.25 is already past 0.249.
        const float until = api::Time::get_time() + seconds - 0.001f;
        while (api::Time::get_time() < until)
            scope.Frame(step);
    }
};

TEST(Table2SlidingMenu, TheSlidePanelWaitsAtItsDistanceAndAClickBringsItToZeroInHalfASecond)
{
    MenuFixture f(0);
    // The fixture sets no distance, so the 300 comes from the menu itself.
    EXPECT_FLOAT_EQ(f.X(), 300.0f);
    EXPECT_FALSE(f.Shown(f.menu->content.Get()));
    EXPECT_FALSE(f.menu->isOpen);
    f.Click();
    EXPECT_TRUE(f.menu->isOpen);
    EXPECT_TRUE(f.Shown(f.menu->content.Get()));
    // Halfway through the half second, so the panel must be strictly between its two ends.
    f.RunFor(0.25f);
    EXPECT_GT(f.X(), 1.0f) << "on its way";
    EXPECT_LT(f.X(), 299.0f);
    // 0.25 and 0.3 make 0.55 s, just past the end of the opening.
    f.RunFor(0.3f);
    EXPECT_NEAR(f.X(), 0.0f, 0.01f);
    EXPECT_NEAR(f.Turn(), 180.0f, 0.5f);
}

TEST(Table2SlidingMenu, ASecondClickClosesFromWhereTheOpeningStoppedAndHidesOnlyAtTheEnd)
{
    MenuFixture f(0);
    f.Click();
    f.RunFor(0.25f);
    const float stopped = f.X();
    f.Click();
    EXPECT_FALSE(f.menu->isOpen);
    f.scope.Frame(0.02f);
    // A steady slide of 300 units in half a second covers 12 in one 0.02 s frame, so 20 leaves
    // room for that first step but not for a jump to either end.
    EXPECT_NEAR(f.X(), stopped, 20.0f) << "the closing starts where the opening stopped";
    EXPECT_TRUE(f.Shown(f.menu->content.Get()));
    // The closing has now run 0.42 s of its half second; the next 0.2 s take it past the end.
    f.RunFor(0.4f);
    EXPECT_TRUE(f.Shown(f.menu->content.Get())) << "still sliding";
    f.RunFor(0.2f);
    EXPECT_FALSE(f.Shown(f.menu->content.Get()));
    EXPECT_FLOAT_EQ(f.X(), 300.0f);
    EXPECT_NEAR(f.Turn(), 0.0f, 0.5f);
}

TEST(Table2SlidingMenu, TheFanItemsFlyOutToTheirPlacesAndHomeOneAfterAnother)
{
    MenuFixture f(1, true, 3);
    // The places are remembered from the layout made by the fixture, before the items are gathered
    // on the toggle.
    ASSERT_EQ(f.menu->fanPositions.size(), 3u);
    EXPECT_EQ(f.menu->fanPositions[1].x, 200.0f);
    for (auto& item : f.items)
        EXPECT_FALSE(f.Shown(item.Get())) << "waiting on the toggle";
    f.Click();
    f.RunFor(0.35f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(f.Shown(f.items[i].Get()));
        EXPECT_NEAR(f.items[i]->get_anchoredPosition().x, 100.0f * float(i + 1), 0.01f);
    }
    f.Click();
    // Home in 0.3, 0.15 and 0.1 s: the third first, the first last.
    f.RunFor(0.125f, 0.01f);
    // The small step matters here: steps of 0.05 s would run on to 0.15 s and bring the second
    // item home too.
    EXPECT_FALSE(f.Shown(f.items[2].Get()));
    EXPECT_TRUE(f.Shown(f.items[1].Get()));
    // Now at 0.175 s, past the second item's 0.15 but short of the first one's 0.3.
    f.RunFor(0.05f, 0.01f);
    EXPECT_FALSE(f.Shown(f.items[1].Get()));
    EXPECT_TRUE(f.Shown(f.items[0].Get()));
    f.RunFor(0.15f);
    EXPECT_FALSE(f.Shown(f.items[0].Get()));
    // 40 is the x the fixture gave the toggle: home is the toggle's position, not the item's own
    // place.
    EXPECT_NEAR(f.items[0]->get_position().x, 40.0f, 0.01f);
}

TEST(Table2SlidingMenu, AToggleWithoutAButtonWarnsOnceAndTheMenuStaysAsItWas)
{
    // Must exist before the fixture, whose constructor runs the frame in which the warning is
    // logged.
    LogCapture log;
    MenuFixture f(0, false);
    EXPECT_EQ(log.Count(GameLiterals::TableViews::kMenuNoButton), 1u);
    EXPECT_TRUE(f.Shown(f.menu->content.Get())) << "not even closed";
    EXPECT_FALSE(f.menu->isOpen);
}

TEST(Table2SlidingMenu, WithoutAClosedMarkerOrAContentNothingBreaks)
{
    MenuFixture f(0);
    f.menu->closedMarker = nullptr;
    f.Click();
    f.RunFor(0.55f);
    EXPECT_NEAR(f.X(), 0.0f, 0.01f);
    f.menu->content = nullptr;
    // Called directly, without the button, so that each entry point meets the missing content.
    f.menu->ToggleOpen();
    f.menu->SlideOpen();
    f.menu->FanClose();
    f.menu->CloseNow();
    EXPECT_FALSE(f.menu->isOpen);
}
} // namespace table2slidingmenutests
