// The ticker: where a pass starts and ends for each direction, the passes and the clearing after
// the last one, an empty text stopping it at once, a new text restarting it, a missing label.
#include "Game/Tables/PokerScreen/TickerText.h"

#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace table2tickertests
{
namespace api = OrvexEngine;
using Game::TableViews::TickerText;

// A ticker with a 400 wide viewport and a 600 wide scroller, which makes the reach 300 + 200 = 500
// while the viewport is at x 0. The root starts hidden, so a test that finds it shown knows that
// Play showed it.
struct TickerFixture
{
    gametest::GameScope scope;
    TickerText* ticker = nullptr;
    // The objects Rect creates directly instead of through the scope; the destructor destroys
    // them.
    std::vector<ScriptRef<api::GameObject>> made;

    explicit TickerFixture(bool withLabel = true)
    {
        // The tests count the runner's tweens: none an earlier test left running.
        GameKits::KillAllTweens();
        ticker = scope.AddScript<TickerText>(Game::TableViews::TickerTextClass());
        ScriptRef<api::GameObject> root = scope.MakeObject("Root");
        root->SetActive(false);
        ticker->tickerRoot = root->get_transform();
        ticker->viewport = Rect("Viewport", 400);
        ticker->scroller = Rect("Scroller", 600);
        if (withLabel)
            ticker->label = scope.MakeObject("Label")->AddComponent<api::UI::Text>();
    }
    ~TickerFixture()
    {
        // This body runs before the members are destroyed, so these objects go while the scope
        // still exists. Those already destroyed are skipped.
        for (const auto& go : made)
            if (api::Object::op_Implicit(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    ScriptRef<api::RectTransform> Rect(const char* name, float width)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        // The object is created with a RectTransform, which is what makes the cast of its
        // transform below valid.
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        made.push_back(managed);
        ScriptRef<api::RectTransform> rect(static_cast<api::RectTransform*>(managed->get_transform().Get()));
        rect->set_sizeDelta(api::Vector2(width, 40));
        return rect;
    }
    // The test's only tweens are the ticker's.
    size_t ScrollsRunning() { return GameKits::ActiveTweenCount(); }
    bool Shown() { return ticker->tickerRoot->get_gameObject()->get_activeSelf(); }
    float X() { return ticker->scroller->get_localPosition().x; }
    void RunFor(float seconds, float step = 0.25f)
    {
        // Runs whole frames until the time is reached, so it can overshoot by part of a step; the
        // tolerances and margins in the tests allow for that.
        const float until = api::Time::get_time() + seconds;
        while (api::Time::get_time() < until)
            scope.Frame(step);
    }
};

TEST(Table2TickerText, APassRunsFromJustOutsideOneSideToJustOutsideTheOther)
{
    struct Case
    {
        int32_t direction;
        float viewportX;
        float start, end;
    };
    // Directions 0 and 1 give the same result because only 2 is told apart. In the last case the
    // viewport's x joins the reach: 300 + 200 + 100 = 600.
    const Case cases[] = { { 2, 0, 500, -500 }, { 0, 0, -500, 500 }, { 1, 0, -500, 500 }, { 2, 100, 600, -600 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " at " << c.viewportX);
        TickerFixture f;
        f.ticker->direction = c.direction;
        f.ticker->viewport->set_position(api::Vector3(c.viewportX, 0, 0));
        EXPECT_FLOAT_EQ(f.ticker->GetStartX(), c.start);
        EXPECT_FLOAT_EQ(f.ticker->GetEndX(), c.end);
    }
    TickerFixture missing;
    // The scroller is still set here: one missing reference is enough for both ends to be 0.
    missing.ticker->viewport = nullptr;
    EXPECT_EQ(missing.ticker->GetStartX(), 0.0f);
    EXPECT_EQ(missing.ticker->GetEndX(), 0.0f);
}

TEST(Table2TickerText, ATextScrollsFourPassesOfTenSecondsAndThenClearsItself)
{
    TickerFixture f;
    f.ticker->direction = 2;
    f.ticker->SetText("big win at table 4");
    EXPECT_TRUE(f.Shown());
    // One frame takes the coroutine past its end-of-frame wait, so the tween exists from here on.
    f.scope.Frame(0.02f);
    EXPECT_NEAR(f.X(), 500.0f, 30.0f) << "the scroll begins at the start";
    f.RunFor(5.0f);
    // A pass covers 1000 units in 10 seconds, or 100 a second, so after 5 seconds the strip has
    // gone from 500 to about 0. One 0.25 second step is 25 units, inside the tolerance of 40.
    EXPECT_NEAR(f.X(), 0.0f, 40.0f) << "half a pass";
    // Brings the total to about 39.5 seconds, just short of the 40 that four passes take; the
    // further second below crosses that mark.
    f.RunFor(34.5f);
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.ticker->GetText(), "big win at table 4");
    f.RunFor(1.0f);
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(f.ticker->GetText(), "");
}

TEST(Table2TickerText, AnEmptyTextHidesItAtOnceAndStopsTheScroll)
{
    TickerFixture f;
    f.ticker->SetText("notice");
    f.RunFor(3.0f);
    f.ticker->SetText("");
    EXPECT_FALSE(f.Shown());
    // Stop does not move the strip back, so an unchanged x after two more seconds shows that no
    // tween is writing to it.
    const float stopped = f.X();
    f.RunFor(2.0f);
    EXPECT_EQ(f.X(), stopped) << "the scroll was killed";
    EXPECT_FALSE(f.Shown());
}

TEST(Table2TickerText, ANewTextStartsANewScrollAtTheEndOfTheFrame)
{
    TickerFixture f;
    // A single pass lasts 10 seconds, so the first scroll is still halfway when the second text
    // arrives.
    f.ticker->passes = 1;
    f.ticker->SetText("first");
    f.RunFor(5.0f);
    f.ticker->SetText("second");
    // A non-empty text goes to Play, which kills nothing and only starts the coroutine. The count
    // therefore stays at 1 until the frame below lets the coroutine create its own tween.
    EXPECT_EQ(f.ScrollsRunning(), 1u) << "the new scroll waits for the end of the frame";
    f.scope.Frame(0.02f);
    EXPECT_EQ(f.ScrollsRunning(), 2u) << "the running scroll is not killed";
    EXPECT_EQ(f.ticker->GetText(), "second");
    EXPECT_TRUE(f.Shown());
}

TEST(Table2TickerText, WithoutALabelSettingATextDoesNothing)
{
    TickerFixture f(false);
    f.ticker->SetText("nobody sees this");
    f.scope.Frame(0.02f);
    // SetText returned at its label check, so the root is still hidden as the fixture left it, and
    // GetText reads a missing label as an empty string.
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(f.ticker->GetText(), "");
}
} // namespace table2tickertests
